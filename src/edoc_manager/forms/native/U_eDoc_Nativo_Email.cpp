// The e-mail of authorised NF-e: the note's XML and its DANFE as PDF to each of the
// recipient's billing ("FA") addresses, through the company's mail server, by the walk the
// CT-e's e-mail shares.
//
// Called after a send, the flow's own progress lines stay quiet, but a note left without its
// mail (no address, the server refusing) always gets its red line: the user must know.

#include "U_eDoc_Nativo_Email.h"

#include "platform/data/Errors.h"
#include "platform/files/PastaTrabalho.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace edoc_manager {

// Walks the caller's rows from first to last, reads each note afresh by its id and hands it to
// enviarEmailNFe. With the flag set, a note whose situation is not A is skipped without a line;
// with it clear there is no such filter and the progress lines are on.
void TF_eDoc_Nativo::gerenciaReenvioemails(data::Query& query, bool pEnviandoAposAutorizacao)
{
    // The rows were read before the send changed the notes: each note is read again.
    data::Query nota(QStringLiteral("Data_Base"));
    nota.SQL.Add("SELECT N.SITUACAO, N.ARQUIVO_NFE, N.CHAVE_ACESSO, N.CODIGO_EMPRESA, N.NOME_DEST,");
    nota.SQL.Add("       N.NUMERO_DOCUMENTO, N.ID_ENTIDADE_DEST");
    nota.SQL.Add("  FROM NORVA_NFE.NOTA_FISCAL N");
    nota.SQL.Add(" WHERE N.ID_NOTA_FISCAL = :ID_NOTA_FISCAL");
    for (query.First(); !query.Eof(); query.Next()) {
        // Closed before the id changes, so that Open runs the query for this note and does not
        // keep the row of the one before.
        nota.Close();
        nota.ParamByName(QStringLiteral("ID_NOTA_FISCAL")).SetAsFloat(query.FieldByName(QStringLiteral("ID_NOTA_FISCAL")).AsFloat());
        nota.Open();
        if (nota.IsEmpty()) continue;
        if (pEnviandoAposAutorizacao && nota.FieldByName(QStringLiteral("SITUACAO")).AsString() != QLatin1String("A"))
            continue;
        // Accepts both line endings. enviarEmailDocumento joins the lines with CR LF, so a text
        // stored as "a\nb" is mailed as "a\r\nb".
        static const QRegularExpression quebra(QStringLiteral("\r?\n"));
        const QStringList xml = nota.FieldByName(QStringLiteral("ARQUIVO_NFE")).AsString().split(quebra);
        enviarEmailNFe(nota.FieldByName(QStringLiteral("CHAVE_ACESSO")).AsString().trimmed(), !pEnviandoAposAutorizacao, xml,
                       nota.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsInteger(),
                       nota.FieldByName(QStringLiteral("NOME_DEST")).AsString(),
                       nota.FieldByName(QStringLiteral("NUMERO_DOCUMENTO")).AsString(),
                       nota.FieldByName(QStringLiteral("ID_ENTIDADE_DEST")).AsFloat());
    }
}

// Reads the row the cursor stands on, so the caller must have placed it on an address first. The
// same settings object serves mail after mail; the two copy lists are emptied so that nothing set
// earlier receives this one.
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

// Writes the two files once, then sends them to each address row. Failures other than Abort stop
// here as a red line instead of reaching the caller, which is why gerenciaReenvioemails goes on to
// the next note after one has failed.
void enviarEmailDocumento(TF_eDoc_Nativo& form, const QString& chave, bool progresso, const QStringList& xml,
                          int codigo_empresa, double id_entidade, const TEmailDocumento& e)
{
    try {
        // The work files are the module's own, in its private folder.
        const QString arquivoXml = edoc_control::arquivoDaChave(chave, QStringLiteral(".xml"), platform::files::PastaTrabalho());
        const QString arquivoPdf = edoc_control::arquivoDaChave(chave, QStringLiteral(".pdf"), platform::files::PastaTrabalho());
        // These bytes feed both the XML file and the PDF export, so the two attachments come from
        // the same text.
        const QByteArray conteudo = xml.join(QStringLiteral("\r\n")).toUtf8();
        platform::files::GravaArquivo(arquivoXml, conteudo);
        // The component's own exception is turned into a DataError carrying its message, as is
        // done for the sending below, so both failures reach the handlers at the end in the same
        // form.
        try {
            e.exportar(QString::fromUtf8(conteudo), arquivoPdf);
            // Has to follow the export, which is what creates the PDF.
            platform::files::ProtegeArquivo(arquivoPdf);
        } catch (const fiscal::EFiscal& f) {
            throw data::DataError(f.message());
        }
        if (progresso) {
            form.exibirLog(QStringLiteral("Configurando envio de email..."), ui::clBlack);
            form.exibirLog(QStringLiteral("Carregando parâmetros..."), ui::clBlack);
        }
        data::Query& enderecos = form.Q_email;
        enderecos.Close();
        enderecos.ParamByName(QStringLiteral("ID_ENTIDADE")).SetAsFloat(id_entidade);
        enderecos.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsInteger(codigo_empresa);
        enderecos.Open();
        // Both files are already on disk here; only the mail is given up, before any mail setting
        // is touched.
        if (enderecos.IsEmpty()) {
            form.exibirLog(e.semEndereco, ui::clRed);
            return;
        }
        // An error leaves the loop: if the second of three addresses is refused, the first has its
        // mail and the third is not tried.
        for (enderecos.First(); !enderecos.Eof(); enderecos.Next()) {
            if (progresso) form.exibirLog(QStringLiteral("Enviando email..."), ui::clBlack);
            TF_eDoc_Nativo::definirEmail(e.configuracao(), enderecos, e.assunto, e.mensagem);
            try {
                e.enviar(arquivoXml, arquivoPdf);
            } catch (const fiscal::EFiscal& f) {
                throw data::DataError(f.message());
            }
            // With progress on this writes the text; with it off, an empty line if
            // linhaPorEndereco asks for one, and otherwise nothing.
            if (progresso || e.linhaPorEndereco)
                form.exibirLog(progresso ? QStringLiteral("Recuperando retorno...") : QString(), ui::clBlack);
            if (progresso) form.exibirLog(e.enviado, ui::clGreen);
        }
    } catch (const data::Abort&) {
        // Must stand before the general handler, so that an Abort passes through without a red
        // line.
        throw;
    } catch (const std::exception& f) {
        form.habilitarBotoes(true, true);
        form.exibirLog(e.prefixoFalha + QString::fromUtf8(f.what()), ui::clRed);
    }
}

// Supplies the NF-e's texts and component calls to the shared walk. The callbacks capture the form
// and are used within this call. prefixoFalha stays empty, so the red line shows the failure's
// text alone.
void TF_eDoc_Nativo::enviarEmailNFe(const QString& chave, bool progresso, const QStringList& xml, int codigo_empresa,
                                    const QString& nome, const QString& numero, double id_entidade)
{
    TEmailDocumento e;
    e.assunto = QStringLiteral("NOTA FISCAL ELETRÔNICA : ") + numero;
    e.mensagem = QStringLiteral("Segue em anexo o XML e o PDF da Nota Fiscal Eletrônica");
    e.semEndereco = QStringLiteral("Não  existe email cadastrado para destinatário: ") + nome + QStringLiteral(", nota :") + numero;
    e.enviado = QStringLiteral("! Nota: ") + numero + QStringLiteral(" ! Destinatário :") + nome;
    e.exportar = [this](const QString& conteudo, const QString& pdf) {
        // The template path is worked out at the first export and kept in the form;
        // anexosTransportadora uses the same field, so a path already set is respected by both.
        if (Caminho_RTM.isEmpty())
            Caminho_RTM = QDir(spdNFe().DiretorioTemplates).filePath(QStringLiteral("Danfe/retrato.rtm"));
        spdNFe().ExportarDanfe(QStringLiteral("1"), conteudo, 0, pdf, 1, Caminho_RTM);
    };
    // The reference return type matters: without it the lambda would return a copy and
    // definirEmail would not fill the component's own settings.
    e.configuracao = [this]() -> fiscal::TspdNFe::TEmailSettings& { return spdNFe().EmailSettings; };
    e.enviar = [this](const QString& arquivoXml, const QString& arquivoPdf) {
        // The component is given the PDF first, the reverse of the callback's own order.
        spdNFe().EnviarNotaDestinatarioAnexos(arquivoPdf, arquivoXml);
    };
    enviarEmailDocumento(*this, chave, progresso, xml, codigo_empresa, id_entidade, e);
}

}  // namespace edoc_manager
