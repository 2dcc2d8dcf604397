// The e-mail of authorised NF-e: the note's XML and its DANFE as PDF to each of the
// recipient's billing ("FA") addresses, through the company's mail server.
//
// Called after a send, the flow's own progress lines stay quiet, but a note left without its
// mail (no address, the server refusing) always gets its red line: the user must know.

#include "edoc_manager/U_eDoc_Nativo.h"

#include "platform/data/Errors.h"
#include "platform/files/PastaTrabalho.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace edoc_manager {

// The flag decides two things: after a send, notes not in situation A are skipped and the progress
// lines are kept quiet; on a resend asked for by the user, the situation is not tested here. Each
// note is handled on its own, and enviarEmailNFe logs its failures, so one note does not stop the
// rest.
void TF_eDoc_Nativo::gerenciaReenvioemails(data::Query& query, bool pEnviandoAposAutorizacao)
{
    // The rows were read before the send changed the notes: each note is read again.
    data::Query nota(QStringLiteral("Data_Base"));
    // One statement serves all rows: it is closed, given the next id and reopened in the loop.
    nota.SQL.Add("SELECT N.SITUACAO, N.ARQUIVO_NFE, N.CHAVE_ACESSO, N.CODIGO_EMPRESA, N.NOME_DEST,");
    nota.SQL.Add("       N.NUMERO_DOCUMENTO, N.ID_ENTIDADE_DEST");
    nota.SQL.Add("  FROM NORVA_NFE.NOTA_FISCAL N");
    nota.SQL.Add(" WHERE N.ID_NOTA_FISCAL = :ID_NOTA_FISCAL");
    for (query.First(); !query.Eof(); query.Next()) {
        nota.Close();
        nota.ParamByName(QStringLiteral("ID_NOTA_FISCAL")).SetAsFloat(query.FieldByName(QStringLiteral("ID_NOTA_FISCAL")).AsFloat());
        nota.Open();
        // A note that can no longer be found is passed over without a line in the progress field.
        if (nota.IsEmpty()) continue;
        if (pEnviandoAposAutorizacao && nota.FieldByName(QStringLiteral("SITUACAO")).AsString() != QLatin1String("A"))
            continue;
        // Splits at both CRLF and LF, and enviarEmailNFe joins with CRLF. A text "a\nb\r\nc"
        // becomes three lines and is written with the same line end throughout.
        static const QRegularExpression quebra(QStringLiteral("\r?\n"));
        const QStringList xml = nota.FieldByName(QStringLiteral("ARQUIVO_NFE")).AsString().split(quebra);
        enviarEmailNFe(nota.FieldByName(QStringLiteral("CHAVE_ACESSO")).AsString().trimmed(), !pEnviandoAposAutorizacao, xml,
                       nota.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsInteger(),
                       nota.FieldByName(QStringLiteral("NOME_DEST")).AsString(),
                       nota.FieldByName(QStringLiteral("NUMERO_DOCUMENTO")).AsString(),
                       nota.FieldByName(QStringLiteral("ID_ENTIDADE_DEST")).AsFloat());
    }
}

// Fills the component's settings from the current row of the address query, so server, login and
// recipient come from the same row. The settings object is reused between messages, which is why
// the copy lists are emptied.
void TF_eDoc_Nativo::definirEmail(fiscal::TspdNFe::TEmailSettings& s, data::DataSet& enderecos, const QString& assunto,
                                  const QString& mensagem)
{
    const auto campo = [&](const char* n) { return enderecos.FieldByName(QString::fromLatin1(n)).AsString(); };
    s.ServidorSmtp = campo("SERVIDOR_SMTP");
    s.Porta = enderecos.FieldByName(QStringLiteral("PORTA_SMTP")).AsInteger();
    s.EmailRemetente = campo("EMAIL_REMETENTE");
    s.Usuario = campo("USUARIO_AUT_SMTP");
    s.Senha = campo("SENHA_EMAIL");
    s.EmailDestinatario = campo("EMAIL");
    s.CC.clear();
    s.CCo.clear();
    s.Assunto = assunto;
    s.Mensagem = mensagem;
}

// Writes the XML, exports the PDF, then sends both to each address. A standard exception ends in a
// red line and a normal return, so the caller goes on to the next note; Abort passes through. A
// failure at one address also ends the remaining addresses of this note.
void TF_eDoc_Nativo::enviarEmailNFe(const QString& chave, bool progresso, const QStringList& xml, int codigo_empresa,
                                    const QString& nome, const QString& numero, double id_entidade)
{
    try {
        const QString arquivoXml = edoc_control::arquivoDaChave(chave, QStringLiteral(".xml"), platform::files::PastaTrabalho());
        const QString arquivoPdf = edoc_control::arquivoDaChave(chave, QStringLiteral(".pdf"), platform::files::PastaTrabalho());
        const QByteArray conteudo = xml.join(QStringLiteral("\r\n")).toUtf8();
        platform::files::GravaArquivo(arquivoXml, conteudo);
        // The default template is used when no path is set, and it stays in the member for later
        // notes.
        if (Caminho_RTM.isEmpty())
            Caminho_RTM = QDir(spdNFe().DiretorioTemplates).filePath(QStringLiteral("Danfe/retrato.rtm"));
        try {
            spdNFe().ExportarDanfe(QStringLiteral("1"), QString::fromUtf8(conteudo), 0, arquivoPdf, 1, Caminho_RTM);
            platform::files::ProtegeArquivo(arquivoPdf);
        } catch (const fiscal::EFiscal& e) {
            // The component's exception becomes a DataError so that its message reaches the
            // handler at the end, which logs it.
            throw data::DataError(e.message());
        }

        const QString assunto = QStringLiteral("NOTA FISCAL ELETRÔNICA : ") + numero;
        const QString mensagem = QStringLiteral("Segue em anexo o XML e o PDF da Nota Fiscal Eletrônica");
        if (progresso) {
            exibirLog(QStringLiteral("Configurando envio de email..."), ui::clBlack);
            exibirLog(QStringLiteral("Carregando parâmetros..."), ui::clBlack);
        }
        Q_email.Close();
        Q_email.ParamByName(QStringLiteral("ID_ENTIDADE")).SetAsFloat(id_entidade);
        Q_email.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsInteger(codigo_empresa);
        Q_email.Open();
        if (Q_email.IsEmpty()) {
            exibirLog(QStringLiteral("Não  existe email cadastrado para destinatário: ") + nome + QStringLiteral(", nota :") + numero,
                      ui::clRed);
            return;
        }
        // Each address gets its own message instead of sharing one recipient list, so the settings
        // are filled again before each send.
        for (Q_email.First(); !Q_email.Eof(); Q_email.Next()) {
            if (progresso) exibirLog(QStringLiteral("Enviando email..."), ui::clBlack);
            definirEmail(spdNFe().EmailSettings, Q_email, assunto, mensagem);
            try {
                spdNFe().EnviarNotaDestinatarioAnexos(arquivoPdf, arquivoXml);
            } catch (const fiscal::EFiscal& e) {
                throw data::DataError(e.message());
            }
            if (progresso) {
                exibirLog(QStringLiteral("Recuperando retorno..."), ui::clBlack);
                exibirLog(QStringLiteral("! Nota: ") + numero + QStringLiteral(" ! Destinatário :") + nome, ui::clGreen);
            }
        }
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        // The buttons are enabled again on failure, since the exception skipped the rest of the
        // flow.
        habilitarBotoes(true, true);
        exibirLog(QString::fromUtf8(e.what()), ui::clRed);
    }
}

}  // namespace edoc_manager
