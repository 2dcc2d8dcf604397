#pragma once
// The divergences recorded for an invoice. The caller sets the query's
// SEQUENCIAL_NOTA_ENTRADA and shows the form modally.

#include "framework/C_Form.h"

#include "platform/data/DataSource.h"
#include "platform/data/Query.h"
#include "platform/ui/GridViews.h"

#include <QPointer>

namespace invoices {

class TF_Consulta_Divergencia_Detalhe : public framework::TF_Single_Form {
    Q_OBJECT
public:
    explicit TF_Consulta_Divergencia_Detalhe(QObject* owner = nullptr);

    platform::data::Query& Q_Compra = Own<platform::data::Query>("Q_Compra");
    platform::data::DataSource& DS_Compra = Own<platform::data::DataSource>("DS_Compra", &Q_Compra);
    platform::ui::GridTableView* grdDivergencias = nullptr;

    void FormShow(QObject* Sender) override;
    void grdDivergenciasDBTableView1CustomDrawCell(platform::ui::CellPaint& Cell);
    // The full text of an occurrence, read-only, under the cell.
    void MostraOcorrencia();

    // The occurrence's pop-up while it is shown.
    QWidget* PopupOcorrencia() const { return popup_; }

private:
    // Cleared by Qt when the popup goes, also while the form itself is being destroyed.
    QPointer<QWidget> popup_;
};

}  // namespace invoices
