#pragma once
// "Detalhes Layout Nota Fiscal": one invoice print layout's code and description, and the
// designer ("Gerador de Relatórios") that edits its template over the invoice's header and
// item queries, the ones the managers print it with, and over the VAT-withholding receipt.

#include "framework/C_DetailGrid5.h"

#include "platform/data/DataSource.h"
#include "platform/data/Query.h"
#include "platform/data/UpdateSql.h"
#include "platform/report/ReportTemplate.h"
#include "platform/ui/DataControls.h"

#include <memory>

class QGroupBox;

namespace platform::report {
class LayoutDesigner;
}

namespace printing {

class TF_LayoutNotaFiscal;

// The invoice's header ("RBpp_NotaFiscal", parameter id_nota_fiscal) and items
// ("RBpp_ItemNota") a layout reads: the managers print with these, the designer offers them.
void PreparaConsultasLayoutNota(platform::data::Query& Q_NotaFiscal, platform::data::Query& Q_ItemNota);

class TF_LayoutNotaFiscalDetalhe : public framework::TF_DetailGrid5 {
    Q_OBJECT
public:
    TF_LayoutNotaFiscalDetalhe(QObject* owner, TF_LayoutNotaFiscal& lista);
    ~TF_LayoutNotaFiscalDetalhe() override;

    platform::ui::DBText* DBText1 = nullptr;
    platform::ui::DBEdit* DBEditDescricao = nullptr;
    QGroupBox* GroupBoxLayout = nullptr;
    platform::ui::Button* B_AbrirArquivo = nullptr;

    platform::data::Query& Q_NotaFiscal = Own<platform::data::Query>(QStringLiteral("Q_NotaFiscal"));
    platform::data::DataSource& DS_NotaFiscal = Own<platform::data::DataSource>(QStringLiteral("DS_NotaFiscal"), &Q_NotaFiscal);
    platform::data::Query& Q_ItemNota = Own<platform::data::Query>(QStringLiteral("Q_ItemNota"));
    platform::data::DataSource& DS_ItemNota = Own<platform::data::DataSource>(QStringLiteral("DS_ItemNota"), &Q_ItemNota);
    // The VAT-withholding receipt of :ID_RELACIONAMENTO_RETENCAO_IVA ("RBpp_Imprime_Comprovante_Retencao").
    platform::data::Query& Q_Imprime_Comprovante_Retencao = Own<platform::data::Query>(QStringLiteral("Q_Imprime_Comprovante_Retencao"));
    platform::data::DataSource& DS_Imprime_Comprovante_Retencao =
        Own<platform::data::DataSource>(QStringLiteral("DS_Imprime_Comprovante_Retencao"), &Q_Imprime_Comprovante_Retencao);
    platform::data::UpdateSql& UPD_Reports = Own<platform::data::UpdateSql>(QStringLiteral("UPD_Reports"));
    platform::data::Query& ppQ_Reports = Own<platform::data::Query>(QStringLiteral("ppQ_Reports"));

    // The designer window while it is shown, and the template it edits.
    platform::ui::Form* RB_Designer = nullptr;
    platform::report::LayoutDesigner* Designer = nullptr;
    std::unique_ptr<platform::report::ReportTemplate> CurrentReport;
    // The designer's pipelines by name, rebuilt each time it opens.
    platform::report::Pipelines Pipelines;

    void B_AbrirArquivoClick(QObject* Sender);
    void DesignReport();
    void LoadReport();
    void NewReport();
    void AtualizaQuerysReport();
    void DestroiFonteDados();
    // The designer closing: asks to save a changed template; Cancel keeps it open.
    void DesignerClose(QObject* Sender, bool& CanClose);
    // Writes the designer's template into the layout's row, committed.
    void SalvaTemplate();
    void ppQ_ReportsAfterPost(platform::data::DataSet& DataSet);
    // The template over the designer's pipelines, on the latest note printed with this layout.
    void Visualiza(const platform::report::ReportTemplate& t);

private:
    TF_LayoutNotaFiscal& lista_;
};

}  // namespace printing
