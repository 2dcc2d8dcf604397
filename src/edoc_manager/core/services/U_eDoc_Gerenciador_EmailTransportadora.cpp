// The carriers' e-mail after a romaneio's notes were sent or their e-mails re-sent, for both
// managers: one message per romaneio, in parts of at most ten notes, from the carrier's own
// text with its placeholders, queued for each of the carrier's addresses with what the form
// attaches (the in-process form the XML and DANFE of the part's notes in the selection, the
// document-server form nothing). The ERP's notification service sends them.

#include "U_eDoc_Gerenciador.h"

#include "framework/U_NORVA.h"
#include "framework/U_Notify.h"

#include "platform/data/Errors.h"
#include "platform/files/PastaTrabalho.h"

#include <QDir>
#include <QFile>

#include <optional>

namespace edoc_manager {

namespace {

// The carrier query repeats this key as the literal 15 in both of its CLAUSULA_IN subselects, so
// the constant and the SQL text must change together.
constexpr int kChaveAutorizadas = 15;
// A romaneio of 23 notes therefore becomes three messages, of 10, 10 and 3 notes.
constexpr int kNotasPorMensagem = 10;

// Goes through the floating value and cuts any fraction, so 1234.0 gives "1234". The loop below
// also uses this text to tell one romaneio from the next.
QString inteiro(data::Field& f) { return QString::number(qint64(f.AsFloat())); }

}  // namespace

// Sets up the SQL of the three queries that EnviarEmailTransportadora opens, so it has to run
// before that method. The lines are appended without clearing what is there, so a second call on
// the same object would double each statement.
void TF_eDoc_Gerenciador::criarEmailTransportadora()
{
    Q_Transportadora.DatabaseName = QStringLiteral("Data_Base");
    Q_Transportadora.SQL.Add("SELECT R.SEQUENCIAL_ROMANEIO, T.SEQUENCIAL_TRANSPORTADORA, T.ID_AUTO_TEXTO, NS.SEQUENCIAL_PEDIDO,");
    Q_Transportadora.SQL.Add("       NS.NOTA_SAIDA, N.DATA_EMISSAO, N.CHAVE_ACESSO, N.PESO_BRUTO, N.VALOR_TOTAL, R.PLACA_VEICULO,");
    Q_Transportadora.SQL.Add("       NVL(ET.NOME, T.RAZAO_SOCIAL) RAZAO_SOCIAL, N.ID_NOTA_FISCAL, N.CODIGO_EMPRESA,");
    // DA_EXECUCAO tells the notes put in the list by this run (1) from the romaneio's other notes
    // (0). It decides which note the notification is tied to.
    Q_Transportadora.SQL.Add("       CASE WHEN N.ID_NOTA_FISCAL IN (SELECT CI.NUMERO FROM NORVA.CLAUSULA_IN CI WHERE CI.CHAVE = 15)");
    Q_Transportadora.SQL.Add("            THEN 1 ELSE 0 END DA_EXECUCAO");
    Q_Transportadora.SQL.Add("  FROM NORVA_NFE.NOTA_FISCAL N");
    Q_Transportadora.SQL.Add("  JOIN NORVA_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_NOTA_SAIDA = N.SEQUENCIAL_NOTA_SAIDA");
    Q_Transportadora.SQL.Add("  JOIN NORVA_VEN.ROMANEIO R ON R.SEQUENCIAL_ROMANEIO = N.SEQUENCIAL_ROMANEIO");
    Q_Transportadora.SQL.Add("  JOIN NORVA_VEN.TRANSPORTADORA T ON T.SEQUENCIAL_TRANSPORTADORA = R.SEQUENCIAL_TRANSPORTADORA");
    Q_Transportadora.SQL.Add("  LEFT JOIN NORVA_VEN.ENTIDADE ET ON ET.ID_ENTIDADE = T.ID_ENTIDADE");
    Q_Transportadora.SQL.Add(" WHERE NVL(T.ENVIAR_EMAIL_TRANSPORTADORA, 0) = 1");
    // Takes each romaneio that holds at least one listed note and returns all its notes, so the
    // message describes the whole load even when one of its notes was selected.
    Q_Transportadora.SQL.Add("   AND N.SEQUENCIAL_ROMANEIO IN (SELECT N2.SEQUENCIAL_ROMANEIO FROM NORVA_NFE.NOTA_FISCAL N2");
    Q_Transportadora.SQL.Add("        WHERE N2.ID_NOTA_FISCAL IN (SELECT CI.NUMERO FROM NORVA.CLAUSULA_IN CI WHERE CI.CHAVE = 15))");
    // The loop detects a new romaneio by comparing neighbouring rows, so a romaneio's notes must
    // stay together. The note id settles equal document numbers and keeps the split into parts
    // stable.
    Q_Transportadora.SQL.Add(" ORDER BY R.SEQUENCIAL_ROMANEIO DESC, N.NUMERO_DOCUMENTO, N.ID_NOTA_FISCAL");

    qryAutoTexto.DatabaseName = QStringLiteral("Data_Base");
    qryAutoTexto.SQL.Add("SELECT A.ASSUNTO, A.MENSAGEM, A.ID_PROCESSO_NOTIFICACAO FROM NORVA.AUTO_TEXTO A");
    qryAutoTexto.SQL.Add(" WHERE A.ID_AUTO_TEXTO = :ID_AUTO_TEXTO");

    Q_DadosEmailTransp.DatabaseName = QStringLiteral("Data_Base");
    // DISTINCT keeps an address registered twice for the carrier from getting the message twice.
    // The join to the addresses is an inner one, so a carrier without any gives no row at all.
    Q_DadosEmailTransp.SQL.Add("SELECT DISTINCT EE.EMAIL DESTINO, E.MAIL_FATURAMENTO_SAIDA REMETENTE, E.RAZAO_SOCIAL,");
    Q_DadosEmailTransp.SQL.Add("       E.SMTP, E.PORTA, E.UTILIZA_AUTENTICACAO_SERVIDOR, E.POSSUI_CONEXAO_SEGURA_SSL");
    Q_DadosEmailTransp.SQL.Add("  FROM NORVA_VEN.TRANSPORTADORA T");
    Q_DadosEmailTransp.SQL.Add("  JOIN NORVA_VEN.ENTIDADE_EMAIL EE ON EE.ID_ENTIDADE = T.ID_ENTIDADE");
    Q_DadosEmailTransp.SQL.Add("  JOIN NORVA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = :CODIGO_EMPRESA");
    Q_DadosEmailTransp.SQL.Add(" WHERE T.SEQUENCIAL_TRANSPORTADORA = :SEQUENCIAL_TRANSPORTADORA");
    Q_DadosEmailTransp.SQL.Add(" ORDER BY 1");
}

void TF_eDoc_Gerenciador::EnviarEmailTransportadora(data::Query& selecao)
{
    // Closed before the list is refilled, because the rows depend on the CLAUSULA_IN content at
    // the moment of Open.
    Q_Transportadora.Close();
    // Without this, ids left under the key by an earlier run would bring their romaneios back into
    // the mail.
    U_NORVA::LimpaClausulaIn(kChaveAutorizadas);
    for (selecao.First(); !selecao.Eof(); selecao.Next())
        if (selecao.FieldByName(QStringLiteral("SITUACAO")).AsString().trimmed() == QLatin1String("A"))
            U_NORVA::InsereClausulaIn(kChaveAutorizadas, selecao.FieldByName(QStringLiteral("ID_NOTA_FISCAL")).AsFloat());
    Q_Transportadora.Open();
    // No authorised note in the selection, or no carrier that wants the mail: leaves without a
    // word in the log.
    if (Q_Transportadora.IsEmpty()) return;
    exibirLog(QStringLiteral("Enviando e-mail para Transportadora ..."), ui::clBlack);

    QString assunto, mensagem, notas, romaneio, transportadora;
    QStringList chaves;
    // The notification belongs to a note it lists, with that note's company: the last one of
    // the part this run sent, else the part's first.
    data::Value chaveNotificacao, empresa;
    int quantidade = 0;
    bool aberto = false;
    // Reads the row the cursor stands on. After the Next inside the loop it already shows the
    // following note, so whatever belongs to the current one has to be copied before that.
    const auto campo = [this](const char* nome) -> data::Field& { return Q_Transportadora.FieldByName(QString::fromLatin1(nome)); };

    // The loop header has no step: the body advances once per note, then looks at the new row to
    // decide whether the part is complete.
    for (Q_Transportadora.First(); !Q_Transportadora.Eof();) {
        // Runs on the first note of each part and loads the text afresh, since the previous part
        // has already used up the list placeholder in its copy.
        if (!aberto) {
            qryAutoTexto.Close();
            qryAutoTexto.ParamByName(QStringLiteral("ID_AUTO_TEXTO")).setValue(campo("ID_AUTO_TEXTO").value());
            qryAutoTexto.Open();
            Q_DadosEmailTransp.Close();
            Q_DadosEmailTransp.ParamByName(QStringLiteral("SEQUENCIAL_TRANSPORTADORA")).setValue(campo("SEQUENCIAL_TRANSPORTADORA").value());
            // The sender is the company of the romaneio's notes.
            Q_DadosEmailTransp.ParamByName(QStringLiteral("CODIGO_EMPRESA")).setValue(campo("CODIGO_EMPRESA").value());
            Q_DadosEmailTransp.Open();
            assunto = qryAutoTexto.IsEmpty() ? QString() : qryAutoTexto.FieldByName(QStringLiteral("ASSUNTO")).AsString();
            mensagem = qryAutoTexto.IsEmpty() ? QString() : qryAutoTexto.FieldByName(QStringLiteral("MENSAGEM")).AsString();
            // A value the data lacks is written as nothing.
            const std::pair<const char*, QString> marcas[] = {
                {"<placa_veiculo>", campo("PLACA_VEICULO").AsString().trimmed()},
                {"<sequencial_romaneio>", inteiro(campo("SEQUENCIAL_ROMANEIO"))},
                {"<razao_social_empresa>",
                 Q_DadosEmailTransp.IsEmpty() ? QString() : Q_DadosEmailTransp.FieldByName(QStringLiteral("RAZAO_SOCIAL")).AsString()},
                {"<razao_social_transportadora>", campo("RAZAO_SOCIAL").AsString()}};
            for (const auto& [marca, valor] : marcas) {
                assunto.replace(QString::fromLatin1(marca), valor, Qt::CaseInsensitive);
                mensagem.replace(QString::fromLatin1(marca), valor, Qt::CaseInsensitive);
            }
            aberto = true;
        }
        notas += QStringLiteral("     Pedido: ") + campo("SEQUENCIAL_PEDIDO").AsString() + QStringLiteral("\r\n") +
                 QStringLiteral("     Nota: ") + campo("NOTA_SAIDA").AsString() + QStringLiteral("\r\n") +
                 QStringLiteral("     Data: ") + campo("DATA_EMISSAO").AsDateTime().toString(QStringLiteral("dd/MM/yyyy")) +
                 QStringLiteral("\r\n") + QStringLiteral("     Chave de Acesso: ") + campo("CHAVE_ACESSO").AsString() +
                 QStringLiteral("\r\n") + QStringLiteral("     Peso Bruto: ") + campo("PESO_BRUTO").AsString() +
                 QStringLiteral(" Kg ") + QStringLiteral("\r\n") + QStringLiteral("     Valor Total: R$ ") +
                 campo("VALOR_TOTAL").AsString() + QStringLiteral("\r\n") + QStringLiteral("\r\n");
        romaneio = inteiro(campo("SEQUENCIAL_ROMANEIO"));
        transportadora = inteiro(campo("SEQUENCIAL_TRANSPORTADORA"));
        chaves << campo("CHAVE_ACESSO").AsString().trimmed();
        // The first note is taken as a fallback and each later note of this run replaces it. With
        // flags 0, 1, 0 the second note stays; with 0, 0, 0 the first does.
        if (quantidade == 0 || campo("DA_EXECUCAO").AsInteger() == 1) {
            chaveNotificacao = campo("ID_NOTA_FISCAL").value();
            empresa = campo("CODIGO_EMPRESA").value();
        }
        ++quantidade;
        Q_Transportadora.Next();

        const bool fim = Q_Transportadora.Eof();
        // The end is tested first so that no field is read past the last row.
        const bool outroRomaneio = !fim && inteiro(campo("SEQUENCIAL_ROMANEIO")) != romaneio;
        // The part stays open while the same romaneio goes on and has fewer than ten notes in it.
        if (!fim && !outroRomaneio && quantidade < kNotasPorMensagem) continue;
        // Marks a part that was cut by the limit. A romaneio of exactly ten notes ends at the
        // tenth, so its single message does not get the mark.
        if (!fim && !outroRomaneio) notas += QStringLiteral("CONTINUE...");
        // Done last because the list is complete only here. A text without this placeholder goes
        // out without the notes' data.
        mensagem.replace(QStringLiteral("<lista_dados_notas>"), notas, Qt::CaseInsensitive);

        // A missing text or address is logged and the part dropped, while the loop goes on with
        // the next one. The line appears once per part, so three times for 23 notes.
        if (qryAutoTexto.IsEmpty()) {
            exibirLog(QStringLiteral("Texto de E-mail da Transportadora (") + transportadora + QStringLiteral(") não configurado!"),
                      ui::clBlack);
        } else if (Q_DadosEmailTransp.IsEmpty()) {
            exibirLog(QStringLiteral("Nenhum e-mail da Transportadora (") + transportadora + QStringLiteral(") configurado!"),
                      ui::clBlack);
        } else {
            // What the form attaches, made once for every address.
            std::optional<std::vector<std::shared_ptr<framework::TAnexo>>> anexos;
            // Handed to anexosTransportadora; the paths it holds after the address loop are
            // deleted there.
            QStringList arquivos;
            const auto prepara = [&]() { return anexosTransportadora(selecao, chaves, arquivos); };
            int enviados = 0;
            for (Q_DadosEmailTransp.First(); !Q_DadosEmailTransp.Eof(); Q_DadosEmailTransp.Next()) {
                try {
                    // Made inside the try, so a failure counts as this address's error. The
                    // optional then stays empty and the next address tries again; once made, the
                    // same attachments serve the rest.
                    if (!anexos) anexos = prepara();
                    framework::TNotificacoes n;
                    n.idProcesso = qryAutoTexto.FieldByName(QStringLiteral("ID_PROCESSO_NOTIFICACAO")).AsFloat();
                    n.remetente = Q_DadosEmailTransp.FieldByName(QStringLiteral("REMETENTE")).AsString();
                    n.destinatario = Q_DadosEmailTransp.FieldByName(QStringLiteral("DESTINO")).AsString();
                    n.assunto = assunto;
                    n.mensagem = mensagem;
                    n.tabela = QStringLiteral("NORVA_NFE.NOTA_FISCAL");
                    n.chave = chaveNotificacao.isNull() ? QString() : QString::number(qint64(chaveNotificacao.toDouble()));
                    n.codigoEmpresa = empresa.toDouble();
                    framework::TF_Notify::GravaNotificacao(n, *anexos);
                    ++enviados;
                } catch (const data::Abort&) {
                    // Abort leaves the method and with it the remaining addresses and romaneios,
                    // whereas the errors caught below cost one address.
                    throw;
                } catch (const std::exception&) {
                    exibirLog(QStringLiteral("Erro ao enviar email. Verifique os dados do Remetente e/ou Destinatário"), ui::clBlack);
                }
            }
            // Waits for the last address, because all of them share the same files.
            for (const QString& a : arquivos) QFile::remove(a);
            // One queued address is enough for this line, so it can follow an error line about
            // another address.
            if (enviados > 0)
                exibirLog(QStringLiteral("E-mail do Romaneio (") + romaneio + QStringLiteral(") enviado para Transportadora (") +
                              transportadora + QStringLiteral(")."),
                          ui::clBlack);
        }
        // The keys must go too, or the next part would ask for the attachments of these notes. The
        // notification's note and company need no reset, since a count of zero makes the next row
        // overwrite them.
        notas.clear();
        chaves.clear();
        quantidade = 0;
        aberto = false;
    }
    exibirLog(QStringLiteral("Envio de email para Transportadora finalizado."), ui::clBlack);
}

}  // namespace edoc_manager
