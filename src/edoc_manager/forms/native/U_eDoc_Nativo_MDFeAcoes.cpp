// The MDF-e tab's e-mail of authorised manifests (the XML and the DAMDFE to the billing
// addresses of the recipients of the documents it carries and of its issuer), the export of
// their stored XML and the observations of manifests still in typing.
//
// As the NF-e's, a manifest left without its mail after a send gets its red line: the user must
// know that the carriers and recipients were not told.

#include "U_eDoc_Nativo.h"

#include "platform/data/Errors.h"
#include "platform/files/PastaTrabalho.h"

namespace edoc_manager {

namespace {

void aviso(const QString& texto) { ui::MessageDlg(texto, ui::MsgDlgType::Warning, ui::mbOK); }

QString campo(data::DataSet& q, const char* nome) { return q.FieldByName(QString::fromLatin1(nome)).AsString(); }

// The numbers of the selected rows whose situation is not among `permitidas`.
QStringList recusados(data::DataSet& selecao, std::initializer_list<const char*> permitidas)
{
    // Walks the whole selection and leaves the cursor at the end, so a caller that reads a row
    // afterwards must call First again. An empty selection gives an empty list, the same answer as
    // when every row is allowed; callers therefore test IsEmpty separately.
    QStringList r;
    for (selecao.First(); !selecao.Eof(); selecao.Next()) {
        const QString s = campo(selecao, "SITUACAO_MDFE");
        bool ok = false;
        for (const char* p : permitidas) ok = ok || s == QLatin1String(p);
        if (!ok) r << campo(selecao, "NUMERO_MDFE");
    }
    return r;
}

}  // namespace

// ---- e-mail ----

void TF_eDoc_Nativo::verificaSelecaoReenviarEmailMDFe(data::DataSet& selecao, bool aposAutorizacao)
{
    // After a send there is nothing to refuse: gerenciaReenvioEmailsMDFe skips the rows that are
    // not authorised, so a mixed batch raises no warning.
    if (aposAutorizacao) return;
    const QStringList r = recusados(selecao, {"A"});
    if (!r.isEmpty()) {
        aviso(QStringLiteral("Para a(s) mdfe(s) ") + r.join(QLatin1Char(',')) +
              QStringLiteral(" selecionada(s) não é permitido envio de email! Somente é permitido enviar e-mail de MDFes "
                             "Autorizadas! "));
        // The warning has already been shown, so Abort only stops the action; the handlers in this
        // module rethrow it without logging it.
        throw data::Abort();
    }
    if (selecao.IsEmpty()) {
        aviso(QStringLiteral("Atenção! Selecione uma MDFe para prosseguir! "));
        throw data::Abort();
    }
}

void TF_eDoc_Nativo::gerenciaReenvioEmailsMDFe(data::DataSet& selecao, bool aposAutorizacao)
{
    struct Linha {
        QString chave, numero, xml;
        int id, empresa;
    };
    // The rows are copied before the first mail goes out, so the sending loop does not depend on
    // the cursor of a selection that other code may move or reopen.
    std::vector<Linha> linhas;
    for (selecao.First(); !selecao.Eof(); selecao.Next()) {
        // After a send with situations A, P and A, two mails go out. On a request by the user the
        // rows are not filtered here, as verificaSelecaoReenviarEmailMDFe does the refusing.
        if (aposAutorizacao && campo(selecao, "SITUACAO_MDFE") != QLatin1String("A")) continue;
        linhas.push_back({campo(selecao, "CHAVE_ACESSO").trimmed(), campo(selecao, "NUMERO_MDFE"), campo(selecao, "ARQUIVO_MDFE"),
                          selecao.FieldByName(QStringLiteral("ID_MDFE")).AsInteger(),
                          selecao.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsInteger()});
    }
    // The progress lines are for a mail the user asked for; after a send only a failure is logged.
    for (const Linha& l : linhas) enviarEmailMDFe(l.chave, l.id, l.empresa, l.numero, l.xml, !aposAutorizacao);
}

// Writes the XML and the DAMDFE to work files, then sends both to each address of the manifest. A
// failure other than Abort becomes a red line and is not passed on, so the caller's loop continues
// with the next manifest.
void TF_eDoc_Nativo::enviarEmailMDFe(const QString& chave, int id_mdfe, int codigo_empresa, const QString& numero,
                                     const QString& xml, bool progresso)
{
    try {
        // The work files are the module's own, in its private folder.
        const QString arquivoXml = edoc_control::arquivoDaChave(chave, QStringLiteral(".xml"), platform::files::PastaTrabalho());
        const QString arquivoPdf = edoc_control::arquivoDaChave(chave, QStringLiteral(".pdf"), platform::files::PastaTrabalho());
        // The component takes its attachments as paths, so the stored XML has to be on disk before
        // the send.
        platform::files::GravaArquivo(arquivoXml, xml.toUtf8());
        try {
            spdMDFe_.ExportarMDFe(xml, arquivoPdf);
            platform::files::ProtegeArquivo(arquivoPdf);
        } catch (const fiscal::EFiscal& e) {
            // The component's error is rethrown as the data error the outer handler logs. No mail
            // is sent without the PDF, because the addresses are read only after this step.
            throw data::DataError(e.message());
        }
        const QString assunto = QStringLiteral("Envio de Manifesto Eletrônico de Documentos Fiscais");
        const QString mensagem = QStringLiteral("Segue em anexo o XML e o PDF do Manifesto Eletrônico de Documentos Fiscais");
        if (progresso) {
            exibirLog(QStringLiteral("Configurando envio de email..."), ui::clBlack);
            exibirLog(QStringLiteral("Carregando parâmetros..."), ui::clBlack);
        }
        // The same query serves every manifest in turn, so it is closed before its parameters
        // change and opened again for the new id and company.
        Q_MDFeEmail.Close();
        Q_MDFeEmail.ParamByName(QStringLiteral("ID_MDFE")).SetAsInteger(id_mdfe);
        Q_MDFeEmail.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsInteger(codigo_empresa);
        Q_MDFeEmail.Open();
        if (Q_MDFeEmail.IsEmpty() && progresso)
            exibirLog(QStringLiteral("Não existe email cadastrado para os destinatários da MDFe: ") + numero, ui::clRed);
        for (Q_MDFeEmail.First(); !Q_MDFeEmail.Eof(); Q_MDFeEmail.Next()) {
            const QString endereco = campo(Q_MDFeEmail, "EMAIL");
            if (progresso) exibirLog(QStringLiteral("Enviando email..."), ui::clBlack);
            // The mail settings are filled again from each row before its send, since the row
            // carries more than the address.
            definirEmail(spdMDFe_.EmailSettings, Q_MDFeEmail, assunto, mensagem);
            try {
                spdMDFe_.EnviaEmailXMLMDFe(arquivoXml, arquivoPdf, endereco);
            } catch (const fiscal::EFiscal& e) {
                // A failed address ends this manifest's loop: with three addresses and a failure
                // on the second, the first has its mail and the third is not tried.
                throw data::DataError(e.message());
            }
            if (progresso) {
                exibirLog(QStringLiteral("Recuperando retorno..."), ui::clBlack);
                exibirLog(QStringLiteral("! MDFe: ") + numero + QStringLiteral(" ! Destinatário :") + endereco, ui::clGreen);
            }
        }
    } catch (const data::Abort&) {
        // Must stand before the general handler, or a cancelled action would be logged as a mail
        // failure.
        throw;
    } catch (const std::exception& e) {
        // The buttons are enabled again here because the exception ends its journey in this
        // handler.
        habilitarBotoes(true, true);
        exibirLog(QStringLiteral("MDFe: ") + numero + QStringLiteral(" : ") + QString::fromUtf8(e.what()), ui::clRed);
    }
}

// ---- XML export ----

void TF_eDoc_Nativo::verificaSelecaoExportaXMLMDFe(data::DataSet& selecao)
{
    // Situations A and C may be exported. The empty test is passed on its own, since an empty
    // selection produces no refused numbers.
    verificaSelecaoExportacao(recusados(selecao, {"A", "C"}), selecao.IsEmpty(),
                              QStringLiteral("O(s) MDFe(s) %1 selecionado(s) não podem ser exportados! Somente é permitido exportar "
                                             "XML de MDFes Autorizados ou Cancelados! "),
                              QStringLiteral("Atenção! Selecione uma MDFe para prosseguir! "));
}

void TF_eDoc_Nativo::exportarXmlMDFe(const QString& chave, const QString& pasta, const QString& xml)
{
    exportarXmlGuardado(chave, pasta, xml);
}

// ---- observations ----

bool TF_eDoc_Nativo::validarSelecaoObservacaoMDFe(data::DataSet& selecao)
{
    // Tested first because recusados finds nothing to refuse in an empty selection, which would
    // otherwise pass as valid.
    if (selecao.IsEmpty()) {
        aviso(QStringLiteral("Selecione um mdfe para prosseguir!"));
        return false;
    }
    // One row outside situation D refuses the whole selection: with D, D and A ticked, nothing is
    // opened.
    if (!recusados(selecao, {"D"}).isEmpty()) {
        aviso(QStringLiteral("Somente é permitido alterar observações de MDFe em digitaçao!"));
        return false;
    }
    return true;
}

void TF_eDoc_Nativo::btnObservacaoMDFeClick(QObject*)
{
    data::Query& selecao = *selecionarMDFe();
    if (!validarSelecaoObservacaoMDFe(selecao)) return;
    // The validation has left the cursor past the last row, so it returns to the first. Only that
    // manifest's observations are opened, even when several are ticked.
    selecao.First();
    // The manifest's own row only: an id of another table could be the same number.
    abrirObservacoes(QStringLiteral("SELECT 'mdf' TIPO, INFORMACAO_COMPLEMENTAR OBSERVACOES FROM NORVA_FIS.MDFE WHERE ID_MDFE = :ID_MDFE"),
                     QStringLiteral("ID_MDFE"), data::Value(selecao.FieldByName(QStringLiteral("ID_MDFE")).AsInteger()));
    // The situation comes from the same first row as the id above, so both describe one manifest.
    mostrarObservacoes(campo(selecao, "SITUACAO_MDFE"));
}

}  // namespace edoc_manager
