// "Cancela" on the CT-e tab: the checks of the ticked CT-e, the cancellation dialog's
// justification, and each authorised CT-e booked in the CT-e package and cancelled through the
// CT-e component's event 110111. The booking and the authority's answer are committed
// together: a refusal or a failure rolls the booking back and leaves the CT-e in processing,
// from where Resolve reads its real situation.

#include "U_eDoc_Nativo.h"

#include "framework/U_NORVA.h"

#include "platform/data/Database.h"
#include "platform/data/Errors.h"
#include "platform/files/PastaTrabalho.h"
#include "platform/ui/Dialogs.h"

#include <QDir>

#include <functional>
#include <memory>

namespace edoc_manager {

void TF_eDoc_Nativo::cancelarCTeSelecionados()
{
    data::Query& selecionados = *selecionarCTe();
    verificaSelecaoCancelamentoCTe(selecionados);
    if (ui::MessageDlg(QStringLiteral("Deseja realmente Cancelar esta(s) CTe(s)?"), ui::MsgDlgType::Confirmation,
                       ui::mbYesNo) != ui::mrYes)
        return;
    try {
        data::Query* ativo = obterDatasetAtivo();
        Q_ParametrosVendas.Close();
        Q_ParametrosVendas.ParamByName(QStringLiteral("CODIGO_EMPRESA"))
            .SetAsFloat(ativo ? ativo->FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat() : vCodigoEmpresa);
        Q_ParametrosVendas.Open();
        // A CT-e carries no boxes read by the reader: the dialog asks for the justification only.
        auto* dialogo = ui::CreateForm<edoc_control::TF_eDocNFeCancelamento>(
            this, nullptr, &Q_ParametrosVendas, false, [this](edoc_control::TF_eDocNFeCancelamento& d) { InformacoesDoCancelamento(d); });
        dialogoCancelamento = dialogo;
        const std::unique_ptr<edoc_control::TF_eDocNFeCancelamento, std::function<void(edoc_control::TF_eDocNFeCancelamento*)>>
            libera(dialogo, [this](edoc_control::TF_eDocNFeCancelamento* d) {
                dialogoCancelamento = nullptr;
                d->Free();
            });
        RichProgresso->Clear();
        justificativaCancelamento.clear();
        confirmouCancelamento = false;
        habilitarBotoes(false, false);
        gerenciaCancelamentoCTe(selecionados);
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        reselecionarCTe(*selecionarCTe());
        exibirLog(QString::fromUtf8(e.what()), ui::clRed);
        return;
    }
    // The endorsements of the cancelled CT-e are cancelled at the insurer.
    averbarSeguroCTe(selecionados);
}

void TF_eDoc_Nativo::gerenciaCancelamentoCTe(data::Query& query)
{
    dialogoCancelamento->MemoJustificativaCancelamento->clear();
    dialogoCancelamento->validaReimpressao(tipoNotaCancelamento);
    dialogoCancelamento->ShowModal();
    if (!confirmouCancelamento) return;
    std::vector<int> ids;
    for (query.First(); !query.Eof(); query.Next()) ids.push_back(query.FieldByName(QStringLiteral("ID_CTE")).AsInteger());
    for (int id : ids) cancelarCTe(id);
    reselecionarCTe(query);
}



}  // namespace edoc_manager
