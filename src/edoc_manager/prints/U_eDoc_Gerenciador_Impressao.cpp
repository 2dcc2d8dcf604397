// The CT-e's and MD-Fe's preview, the same on both managers: the transport gives each
// document's PDF, the core merges and opens them and sends what cannot print yet to the
// conference copy.

#include "U_eDoc_Gerenciador.h"
#include "U_eDoc_Gerenciador_Impressao.h"

#include "framework/U_NORVA.h"
#include "platform/data/Errors.h"
#include "platform/ui/Dialogs.h"

namespace edoc_manager {

namespace {

using impressao::BotoesDesligados;
using impressao::kChaveConferencia;
using impressao::kChaveConferenciaManual;
using impressao::kNenhumSelecionado;

using impressao::agora;
using impressao::campo;
using impressao::inteiro;
using impressao::mdfeImprimivel;


}  // namespace

// Sorts the selected documents into those with a PDF to open and those without, and handles each
// group. previewCTe and previewMDFe gather the PDFs row by row, merge them and open the merged
// file once. CT-e that do not qualify go to the database lists behind previewDacteConferencia,
// while MDF-e that do not are only named in a warning by mensagemImpressao.
void TF_eDoc_Gerenciador::mensagemImpressao(const QStringList& naoImpressos, int impressos)
{
    if (naoImpressos.isEmpty()) {
        ui::MessageDlg(QStringLiteral("Documentos impressos na impressora padrão!"), ui::MsgDlgType::Information, ui::mbOK);
        return;
    }
    QString texto = QStringLiteral("Os Documentos ") + naoImpressos.join(QStringLiteral(", ")) +
                    QStringLiteral(" não serão impressos pois não se encontram Autorizados, Cancelados ou Denegados!");
    if (impressos > 0) texto += QStringLiteral("\nOS outros Documentos Selecionados foram impressos!");
    ui::MessageDlg(texto, ui::MsgDlgType::Warning, ui::mbOK);
}

void TF_eDoc_Gerenciador::previewCTe()
{
    // Both lists are emptied first, so that the conference copies show this selection and not an
    // earlier one.
    U_NORVA::LimpaClausulaIn(kChaveConferencia);
    U_NORVA::LimpaClausulaIn(kChaveConferenciaManual);
    // Holds the buttons off until the method ends, by return or by exception.
    BotoesDesligados botoes(*this);
    data::Query& q = *selecionarCTe();
    if (q.IsEmpty()) {
        ui::MessageDlg(QString::fromUtf8(kNenhumSelecionado), ui::MsgDlgType::Warning, ui::mbOK);
        return;
    }
    QStringList dactes;
    bool conferencia = false, conferenciaManual = false;
    try {
        for (q.First(); !q.Eof(); q.Next()) {
            const QString s = campo(q, "SITUACAO");
            // Situation A or C, or FORMA_EMISSAO 5, gets a PDF. Another situation with
            // FORMA_EMISSAO 1 goes to a conference list and skips the transport.
            if (s != QLatin1String("A") && s != QLatin1String("C") && inteiro(q, "FORMA_EMISSAO") != 5) {
                const bool manual = inteiro(q, "DOCUMENTO_MANUAL") != 0;
                U_NORVA::InsereClausulaIn(manual ? kChaveConferenciaManual : kChaveConferencia,
                                          q.FieldByName(QStringLiteral("ID_CTE")).AsFloat());
                (manual ? conferenciaManual : conferencia) = true;
                continue;
            }
            dactes << transporte().pdfDocumento(TAbaRetorno::CTe, q);
        }
        // With only conference copies selected there is nothing to merge, so no file is opened.
        if (!dactes.isEmpty())
            U_NORVA::AbreArquivo(U_NORVA::JuntaArquivosPDF(dactes, QStringLiteral("Dactes") + agora() + QStringLiteral(".pdf")));
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        // Only logged, so the previews below still run for the CT-e already listed; an Abort
        // leaves the method before them.
        exibirLog(QString::fromUtf8(e.what()), ui::clRed);
    }
    // The CT-e not authorised yet are shown from the database.
    if (conferencia) previewDacteConferencia(0);
    // Runs after the first preview because both use Q_DacteConferencia, which is reopened here for
    // the manual list.
    if (conferenciaManual) previewDacteConferencia(1);
}

void TF_eDoc_Gerenciador::previewMDFe()
{
    BotoesDesligados botoes(*this);
    data::Query& q = *selecionarMDFe();
    if (q.IsEmpty()) {
        ui::MessageDlg(QString::fromUtf8(kNenhumSelecionado), ui::MsgDlgType::Warning, ui::mbOK);
        return;
    }
    QStringList damdfes, naoImpressos;
    try {
        for (q.First(); !q.Eof(); q.Next()) {
            if (!mdfeImprimivel(q)) {
                // Left out by number, so the user can tell which MDF-e have no PDF.
                naoImpressos << campo(q, "NUMERO_MDFE");
                continue;
            }
            damdfes << transporte().pdfDocumento(TAbaRetorno::MDFe, q);
        }
        if (!damdfes.isEmpty())
            U_NORVA::AbreArquivo(U_NORVA::JuntaArquivosPDF(damdfes, QStringLiteral("Damdfe") + agora() + QStringLiteral(".pdf")));
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        exibirLog(QString::fromUtf8(e.what()), ui::clRed);
    }
    // No message is shown when all the selected MDF-e could be printed.
    if (!naoImpressos.isEmpty()) mensagemImpressao(naoImpressos, int(damdfes.size()));
}

}  // namespace edoc_manager
