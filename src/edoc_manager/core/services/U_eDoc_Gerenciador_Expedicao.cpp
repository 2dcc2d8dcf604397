// The expedition files after a romaneio's NF-e are sent: for each note whose customer asks for
// one, the layout is checked, its data query built from the layout's fields, the file written
// in the layout's kind and queued as the attachment of an e-mail notification to each of the
// customer's invoice addresses. Problems go red into the progress box and skip the note; the
// send itself is never affected.
//
// The file is written in the module's private work folder (it lives only until it is queued).

#include "U_eDoc_Gerenciador.h"
#include "U_eDoc_Gerenciador_Expedicao.h"

#include "framework/U_Notify.h"
#include "platform/data/Database.h"
#include "platform/data/Errors.h"
#include "platform/files/PastaTrabalho.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace edoc_manager {

namespace {

// Used twice: as the process of the queued notification and as a filter on the automatic text,
// which must be registered under the same process.
constexpr int kProcessoExpedicao = 7;

// Pads with blanks on the right up to the width and leaves longer text uncut. In the SQL built
// below the blanks have no effect on the result.
QString padded(const QString& s, int largura) { return s.leftJustified(largura); }

QString campoTexto(data::DataSet& q, const char* nome) { return q.FieldByName(QString::fromLatin1(nome)).AsString(); }

}  // namespace

// Gives an empty string for an unknown layout as well as for a blank format. The trim matters to
// the caller, which accepts a kind only when it is exactly one character long.
QString TF_eDoc_Gerenciador::obterTipoLayout(double id_layout)
{
    data::Query q;
    q.DatabaseName = QStringLiteral("Data_Base");
    q.SQL.SetText(QStringLiteral(" SELECT FORMATO FROM NORVA_VEN.LAYOUT_ARQUIVO_EXP_REC WHERE ID_LAYOUT_ARQUIVO_EXP_REC = :PARAMETRO"));
    q.ParamByName(QStringLiteral("PARAMETRO")).SetAsFloat(id_layout);
    q.Open();
    return q.IsEmpty() ? QString() : q.Fields(0).AsString().trimmed();
}

QStringList TF_eDoc_Gerenciador::formatosLayout(double id_layout)
{
    // The n-th field's format, numbered by the fields' order.
    data::Query q;
    q.DatabaseName = QStringLiteral("Data_Base");
    // Joined to the same view of available fields and sorted by the same column as
    // Q_LayoutArquivoCampos, so that a format's position matches its column in the data query. A
    // filter or order changed in one of them would shift the formats.
    q.SQL.SetText(QStringLiteral("SELECT LC.FORMATO FROM NORVA_VEN.LAYOUT_EXP_REC_CAMPOS LC "
                                 "JOIN NORVA_VEN.V_EXP_EXPEDICAO_CAMPOS_DISP CD ON CD.CAMPO = LC.CAMPO "
                                 "WHERE LC.ID_LAYOUT_ARQUIVO_EXP_REC = :ID_LAYOUT ORDER BY LC.ORDEM"));
    q.ParamByName(QStringLiteral("ID_LAYOUT")).SetAsFloat(id_layout);
    QStringList formatos;
    // A field without a format still adds its entry, which keeps the later positions in step.
    for (q.Open(); !q.Eof(); q.Next()) formatos << q.Fields(0).AsString();
    return formatos;
}

// Goes through the notes and passes over those that need no file, then leaves the building and
// queuing to gerarArquivoLayoutExpedicao. It moves the cursor of notas to the end, and the rows
// must carry the note, its number and company, and the recipient's entity and name.
void TF_eDoc_Gerenciador::enviarArquivosExpedicao(data::Query& notas)
{
    // The SQL is written on the first call and kept. The test looks at one query but guards both,
    // so they must go on being filled together.
    if (Q_VerificaLayoutExp.SQL.Text().isEmpty()) {
        Q_VerificaLayoutExp.DatabaseName = QStringLiteral("Data_Base");
        Q_VerificaLayoutExp.SQL.Add("SELECT C.ENVIAR_ARQUIVO_EXPEDICAO_EMAIL, C.ID_LAYOUT_ARQUIVO_EXP_REC, L.ATIVO, L.EXPEDICAO");
        Q_VerificaLayoutExp.SQL.Add("  FROM NORVA_FIN.CLIENTE C");
        Q_VerificaLayoutExp.SQL.Add("  JOIN NORVA_VEN.ENTIDADE E ON E.ID_ENTIDADE = C.ID_ENTIDADE");
        // A left join, so that a customer without a layout still returns a row; its layout id is
        // then null and the note is passed over further down.
        Q_VerificaLayoutExp.SQL.Add("  LEFT JOIN NORVA_VEN.LAYOUT_ARQUIVO_EXP_REC L");
        Q_VerificaLayoutExp.SQL.Add("    ON L.ID_LAYOUT_ARQUIVO_EXP_REC = C.ID_LAYOUT_ARQUIVO_EXP_REC");
        Q_VerificaLayoutExp.SQL.Add(" WHERE C.ID_ENTIDADE = :ID_ENTIDADE");
        // Only the first row is read, so a customer that wants the file wins over others of the
        // same entity, then the lowest code. NVL is needed because Oracle puts nulls first in a
        // descending order.
        Q_VerificaLayoutExp.SQL.Add(" ORDER BY NVL(C.ENVIAR_ARQUIVO_EXPEDICAO_EMAIL, 0) DESC, C.CODIGO_CLIENTE");
        Q_LayoutArquivoCampos.DatabaseName = QStringLiteral("Data_Base");
        Q_LayoutArquivoCampos.SQL.Add("SELECT A.CAMPO, A.DESCRICAO, A.FORMATO");
        Q_LayoutArquivoCampos.SQL.Add("  FROM NORVA_VEN.V_ARQUIVO_EXPEDICAO A");
        Q_LayoutArquivoCampos.SQL.Add("  JOIN NORVA_VEN.V_EXP_EXPEDICAO_CAMPOS_DISP CD ON CD.CAMPO = A.CAMPO");
        Q_LayoutArquivoCampos.SQL.Add(" WHERE A.ID_LAYOUT_ARQUIVO_EXP_REC = :ID_LAYOUT");
        Q_LayoutArquivoCampos.SQL.Add(" ORDER BY A.ORDEM");
    }
    // The two progress lines wait for the first note that really needs a file, so a run without
    // any stays quiet.
    bool primeiro = true;
    for (notas.First(); !notas.Eof(); notas.Next()) {
        FcontrolaExibicaoMSGExpedicao = 0;
        // Only a note the authority authorised was shipped with its invoice.
        {
            // The status is read again from the database instead of from the rows in notas, so a
            // change made since those were opened counts.
            data::Query situacao;
            situacao.DatabaseName = QStringLiteral("Data_Base");
            situacao.SQL.SetText(QStringLiteral("SELECT SITUACAO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID"));
            situacao.ParamByName(QStringLiteral("ID")).SetAsFloat(notas.FieldByName(QStringLiteral("ID_NOTA_FISCAL")).AsFloat());
            situacao.Open();
            if (situacao.IsEmpty() || situacao.Fields(0).AsString() != QLatin1String("A")) continue;
        }
        const double entidade = notas.FieldByName(QStringLiteral("ID_ENTIDADE_DEST")).AsFloat();
        Q_VerificaLayoutExp.Close();
        Q_VerificaLayoutExp.ParamByName(QStringLiteral("ID_ENTIDADE")).SetAsFloat(entidade);
        Q_VerificaLayoutExp.Open();
        if (Q_VerificaLayoutExp.IsEmpty()) continue;
        const data::Field& layout = Q_VerificaLayoutExp.FieldByName(QStringLiteral("ID_LAYOUT_ARQUIVO_EXP_REC"));
        const QString inicio = QStringLiteral("Arquivo Expedição não enviado porque o Layout ") + layout.AsString() +
                               QStringLiteral(" parametrizado nas Preferências do Cliente ") +
                               notas.FieldByName(QStringLiteral("ID_ENTIDADE_DEST")).AsString();
        // With no layout there is nothing to test here, and the condition after this block passes
        // over the note without a message.
        if (!layout.IsNull()) {
            if (Q_VerificaLayoutExp.FieldByName(QStringLiteral("ATIVO")).AsInteger() == 0) {
                exibirLog(inicio + QStringLiteral(" não está Ativo."), ui::clRed);
                continue;
            }
            if (Q_VerificaLayoutExp.FieldByName(QStringLiteral("EXPEDICAO")).AsInteger() == 0) {
                exibirLog(inicio + QStringLiteral(" não é do tipo Expedição."), ui::clRed);
                continue;
            }
        }
        if (Q_VerificaLayoutExp.FieldByName(QStringLiteral("ENVIAR_ARQUIVO_EXPEDICAO_EMAIL")).AsInteger() != 1 || layout.IsNull())
            continue;
        if (primeiro) {
            exibirLog(QStringLiteral("Configurando Layout Da Expedição para envio de email..."), ui::clBlack);
            exibirLog(QStringLiteral("Carregando parâmetros..."), ui::clBlack);
            primeiro = false;
        }
        const double idLayout = layout.AsFloat();
        Q_LayoutArquivoCampos.Close();
        Q_LayoutArquivoCampos.ParamByName(QStringLiteral("ID_LAYOUT")).SetAsFloat(idLayout);
        Q_LayoutArquivoCampos.Open();
        // A layout with no available field would leave the SELECT built from it without columns.
        if (Q_LayoutArquivoCampos.IsEmpty()) continue;
        gerarArquivoLayoutExpedicao(Q_LayoutArquivoCampos, campoTexto(notas, "NUMERO_DOCUMENTO"),
                                    notas.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat(), campoTexto(notas, "NOME_DEST"),
                                    idLayout, notas.FieldByName(QStringLiteral("ID_NOTA_FISCAL")).AsFloat(), entidade);
    }
    if (FcontrolaExibicaoMSGExpedicao == 1 && vExisteAutoTexto)
        exibirLog(QStringLiteral("Envio de email com o Layout da Expedição finalizado."), ui::clBlack);
}

// Builds the data query from the layout's fields, writes the file, queues it for each address and
// deletes it. Failures from opening the data onward are logged here and not passed on, Abort
// excepted, so the caller can go on to the next note.
void TF_eDoc_Gerenciador::gerarArquivoLayoutExpedicao(data::Query& campos, const QString& numero_documento, double codigo_empresa,
                                                 const QString&, double id_layout, double id_nota_fiscal,
                                                 double id_entidade_dest)
{
    // Opened before the file is made. Its rows drive the queuing loop below, and its emptiness is
    // reported after that loop.
    Q_email.Close();
    Q_email.ParamByName(QStringLiteral("ID_ENTIDADE")).SetAsFloat(id_entidade_dest);
    Q_email.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(codigo_empresa);
    Q_email.Open();

    // The data query: each layout field as a column named by its description. The names
    // come from the layout table and are put between double quotes, so a quote inside one is
    // refused rather than let it end the name.
    QStringList sql{padded(QStringLiteral("SELECT"), 40)};
    // Keeps the field names in the row order of campos, so that an index here can be turned back
    // into a layout row when the query fails.
    QStringList nomes;
    bool primeiroCampo = true;
    for (campos.First(); !campos.Eof(); campos.Next()) {
        const QString campo = campos.FieldByName(QStringLiteral("CAMPO")).AsString().trimmed();
        const QString descricao = campos.FieldByName(QStringLiteral("DESCRICAO")).AsString();
        static const QRegularExpression identificador(QStringLiteral("^[A-Za-z][A-Za-z0-9_$#]*$"));
        // The field name goes into the SQL without quotes, so it must be a plain identifier:
        // PESO_1 passes, while 1PESO or A.B is refused.
        if (!identificador.match(campo).hasMatch() || descricao.contains(QLatin1Char('"')))
            throw data::DataError(QStringLiteral("Campo de layout inválido: ") + campo);
        // The first column has no comma and the others lead with one. Fields X1 "Pedido" and X2
        // "Peso" give TMP.X1 AS "Pedido" and then ,TMP.X2 AS "Peso".
        sql << (primeiroCampo ? QStringLiteral("  TMP.") : QStringLiteral(" ,TMP.")) + campo + QStringLiteral(" AS \"") +
                   descricao + QStringLiteral("\"");
        nomes << campo;
        primeiroCampo = false;
    }
    // The inner select narrows the view to the one note through a bound parameter, and TMP is the
    // alias the columns above refer to.
    sql << padded(QStringLiteral(" FROM ( SELECT V.*"), 60) << padded(QStringLiteral("          FROM NORVA_VEN.V_DADOS_LAYOUT_ARQUIVO_EXP_REC V "), 60)
        << padded(QStringLiteral("         WHERE V.ID_NOTA_FISCAL = :ID_NOTA_FISCAL "), 60) << padded(QStringLiteral("        ) TMP"), 60);

    // Declared outside the try so that the handlers can see it. While it is empty no file has been
    // named and there is nothing to remove.
    QString arquivo;
    // A member that outlives the call and is printed in the error line, so a field left over from
    // the previous note must not remain in it.
    campoLayoutAtual.clear();
    try {
        data::Query& dados = Q_DadosLayoutExpedicao;
        // Closed first because the same query object gets a different statement for each layout.
        dados.Close();
        dados.DatabaseName = QStringLiteral("Data_Base");
        dados.SQL.SetText(sql.join(QLatin1Char('\n')));
        dados.ParamByName(QStringLiteral("ID_NOTA_FISCAL")).SetAsFloat(id_nota_fiscal);
        try {
            dados.Open();
        } catch (const std::exception&) {
            // Name the first layout field the data does not have.
            data::Query todas;
            todas.DatabaseName = QStringLiteral("Data_Base");
            // The false condition brings no rows but still describes the view's columns, which is
            // all FindField needs.
            todas.SQL.SetText(QStringLiteral("SELECT V.* FROM NORVA_VEN.V_DADOS_LAYOUT_ARQUIVO_EXP_REC V WHERE 1 = 0"));
            todas.Open();
            for (int i = 0; i < nomes.size(); ++i)
                if (!todas.FindField(nomes[i])) {
                    // Walks campos back to the row of the missing field to get its description.
                    // The position is shown counting from one: index 2 is reported as "3 - " and
                    // the description.
                    campos.First();
                    for (int k = 0; k < i; ++k) campos.Next();
                    campoLayoutAtual = QString::number(i + 1) + QStringLiteral(" - ") +
                                       campos.FieldByName(QStringLiteral("DESCRICAO")).AsString();
                    break;
                }
            // Passes on the original error of Open to the outer handler, which logs it together
            // with the field just found.
            throw;
        }
        // Returns before a file is named, so there is nothing to clean up.
        if (dados.IsEmpty()) {
            exibirLog(QStringLiteral("Arquivo Layout Da Expedição não foi gerado, pois não existe dados de Expedição por Leitora "
                                     "para envio do Arquivo por E-mail!"),
                      ui::clRed);
            FcontrolaExibicaoMSGExpedicao = 0;
            return;
        }
        // Holds 1 once the note has data; the branch without addresses and the error handler put
        // it back to 0. enviarArquivosExpedicao tests it together with vExisteAutoTexto for its
        // closing line.
        FcontrolaExibicaoMSGExpedicao = 1;
        const QString tipo = obterTipoLayout(id_layout);
        const QChar letra = tipo.isEmpty() ? QChar() : tipo.front();
        // Stays empty for a kind that is not a single letter. The name then falls back to .txt,
        // but no file is written, since the block below requires an extension.
        const QString ext = tipo.size() == 1 ? expedicao::extensao(letra) : QString();
        arquivo = platform::files::ArquivoTrabalho(QStringLiteral("EXPEDICAO_NF") + numero_documento +
                                                   (ext.isEmpty() ? QStringLiteral(".txt") : ext));
        // The name depends only on the document number, so a file from an earlier attempt at the
        // same document would have the same path.
        QFile::remove(arquivo);
        if (!ext.isEmpty()) {
            // Every kind ends in expedicao::gravarArquivo with the layout's formats.
            // campoLayoutAtual goes along because the handler below names the field from it.
            if (letra == QLatin1Char('J') || letra == QLatin1Char('E'))
                platform::files::GravaArquivo(arquivo, expedicao::gravarArquivo(dados, letra, formatosLayout(id_layout),
                                                                                campoLayoutAtual));
            else
                gravarArquivoLayoutTexto(dados, tipo, id_layout, arquivo);
            // The result is not used: a failed address has already logged its own line, and the
            // others still get theirs.
            for (Q_email.First(); !Q_email.Eof(); Q_email.Next())
                gerarNotificacaoExpedicao(arquivo, Q_email.FieldByName(QStringLiteral("EMAIL")).AsString(), codigo_empresa,
                                          numero_documento, QString::number(qint64(id_nota_fiscal)));
            // Comes after the last address, since each notification is queued from this same path.
            QFile::remove(arquivo);
        }
        // With no address the loop above ran zero times and the file is already gone; what remains
        // is to tell the user.
        if (Q_email.IsEmpty()) {
            exibirLog(QStringLiteral("Este cliente não possui email parametrizado no cadastro de entidade, para o recebimento do "
                                     "documento ") +
                          numero_documento + QStringLiteral("!"),
                      ui::clRed);
            FcontrolaExibicaoMSGExpedicao = 0;
        }
    } catch (const data::Abort&) {
        // Abort goes on to the caller, but the work file is removed first.
        if (!arquivo.isEmpty()) QFile::remove(arquivo);
        throw;
    } catch (const std::exception& e) {
        // The removal covers a failure while writing as well as one while queuing. The error ends
        // here, so the remaining notes are still handled.
        if (!arquivo.isEmpty()) QFile::remove(arquivo);
        exibirLog(QStringLiteral("Este cliente está configurado para enviar arquivo da Expedição por e-mail e o Layout configurado "
                                 "possui o campo ") +
                      campoLayoutAtual + QStringLiteral(" com problema de formato.") +
                      QStringLiteral(" Por favor, verifique o Cadastro de Layout de Arquivo Expedição/Recepção! ") +
                      QString::fromUtf8(e.what()),
                  ui::clRed);
        FcontrolaExibicaoMSGExpedicao = 0;
    }
}

void TF_eDoc_Gerenciador::gravarArquivoLayoutTexto(data::DataSet& dados, const QString& tipo, double id_layout, const QString& arquivo)
{
    // An empty kind is passed on as a null character. The caller above never sends one, since it
    // requires an extension first.
    platform::files::GravaArquivo(arquivo, expedicao::gravarArquivo(dados, tipo.isEmpty() ? QChar() : tipo.front(),
                                                                    formatosLayout(id_layout), campoLayoutAtual));
}

// Returns true when the notification was queued, and false after logging when the text is missing
// or queuing failed. It also sets vExisteAutoTexto, which enviarArquivosExpedicao reads at its
// end.
bool TF_eDoc_Gerenciador::gerarNotificacaoExpedicao(const QString& arquivo, const QString& email, double codigo_empresa,
                                               const QString& numero_documento, const QString& id_nota_fiscal)
{
    data::Query texto;
    texto.DatabaseName = QStringLiteral("Data_Base");
    // The inner joins return a row only if the company's parameters name a text that exists and
    // belongs to the expedition process. Any of these missing counts as a text not configured.
    texto.SQL.SetText(QStringLiteral(
        "SELECT AT.MENSAGEM, AT.ASSUNTO, PN.REMETENTE_DEFAULT"
        "  FROM NORVA_VEN.PARAMETROS P"
        "  JOIN NORVA.AUTO_TEXTO AT ON AT.ID_AUTO_TEXTO = P.ID_AUTO_TEXTO_EXPED_FAT_EMAIL"
        "  JOIN NORVA.PROCESSO_NOTIFICACAO PN ON PN.ID_PROCESSO_NOTIFICACAO = AT.ID_PROCESSO_NOTIFICACAO"
        " WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA AND AT.ID_PROCESSO_NOTIFICACAO = :PROCESSO"));
    texto.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(codigo_empresa);
    texto.ParamByName(QStringLiteral("PROCESSO")).SetAsFloat(kProcessoExpedicao);
    texto.Open();
    vExisteAutoTexto = !texto.IsEmpty();
    if (!vExisteAutoTexto) {
        exibirLog(QStringLiteral("Não foi possível enviar o arquivo da Expedição por E-mail, porque o Auto Texto não foi "
                                 "configurado! Por favor, verifique os Parâmetros Comerciais, aba Faturamento / Arquivo "
                                 "Expedição!"),
                  ui::clRed);
        return false;
    }
    // The order the note invoiced (the romaneio's rows are the notes, each of its own order).
    data::Query pedido;
    pedido.DatabaseName = QStringLiteral("Data_Base");
    // MAX without grouping always returns one row, so the field can be read without testing for an
    // empty result. Should the note have several orders, the highest number is used.
    pedido.SQL.SetText(QStringLiteral("SELECT MAX(P.NUMERO_PEDIDO) FROM NORVA_MAT.NOTA_SAIDA S "
                                      "JOIN NORVA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = S.SEQUENCIAL_PEDIDO "
                                      "WHERE S.ID_NOTA_FISCAL = :ID_NOTA_FISCAL"));
    pedido.ParamByName(QStringLiteral("ID_NOTA_FISCAL")).SetAsFloat(id_nota_fiscal.toDouble());
    pedido.Open();
    const QString numeroPedido = pedido.Fields(0).AsString();

    framework::TNotificacoes n;
    n.idProcesso = kProcessoExpedicao;
    n.remetente = texto.FieldByName(QStringLiteral("REMETENTE_DEFAULT")).AsString();
    n.destinatario = email;
    // The placeholder is matched in any letter case, in the subject and in the message alike.
    n.assunto = texto.FieldByName(QStringLiteral("ASSUNTO")).AsString().replace(QStringLiteral("<NUMERO_PEDIDO>"), numeroPedido,
                                                                                Qt::CaseInsensitive);
    n.mensagem = texto.FieldByName(QStringLiteral("MENSAGEM")).AsString().replace(QStringLiteral("<NUMERO_PEDIDO>"), numeroPedido,
                                                                                  Qt::CaseInsensitive);
    n.tabela = QStringLiteral("NORVA_NFE.NOTA_FISCAL");
    n.chave = id_nota_fiscal;
    n.codigoEmpresa = codigo_empresa;
    n.nome = numero_documento;
    auto anexo = std::make_shared<framework::TAnexo>();
    // The attachment is named by the file name alone, while the full path says where its content
    // lies.
    anexo->nomeArquivo = QFileInfo(arquivo).fileName();
    anexo->caminhoArquivo = arquivo;
    try {
        framework::TF_Notify::GravaNotificacao(n, {anexo});
        return true;
    } catch (const data::Abort&) {
        // Abort travels on through gerarArquivoLayoutExpedicao, whose own handler deletes the work
        // file.
        throw;
    } catch (const std::exception& e) {
        exibirLog(QStringLiteral("ocorreu um erro e não foi possível gerar na Notificação o Layout da Expedição Verifique: ") +
                      QString::fromUtf8(e.what()),
                  ui::clRed);
        return false;
    }
}

}  // namespace edoc_manager
