/*
 * Shows the divergences recorded for one incoming invoice in a read-only grid. The constructor
 * prepares the query and the columns, and the key has to be bound and the query opened before rows
 * appear. The drawing handler colours cells by the row's TIPO, and a double click on the
 * description opens its full text in a popup under the cell.
 */
#include "invoices/U_Consulta_Divergencia_Detalhe.h"

#include "platform/ui/AlignLayout.h"
#include "platform/ui/Color.h"

#include <QHeaderView>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace invoices {

namespace data = platform::data;
namespace ui = platform::ui;

namespace {
constexpr int kLarguraMemo = 643;
}

TF_Consulta_Divergencia_Detalhe::TF_Consulta_Divergencia_Detalhe(QObject* owner)
    : TF_Single_Form(owner, QStringLiteral("F_Consulta_Divergencia_Detalhe"))
{
    SetCaption(QStringLiteral("Detalhes Divergências"));
    SetClientSize(760, 360);

    // DESCRICAO is renamed to OCORRENCIA, the name that the grid column, the double-click test and
    // the popup all use.
    Q_Compra.SQL.SetText(QStringLiteral("SELECT DESCRICAO OCORRENCIA, VALOR_A, VALOR_B, TIPO\n"
                                        "  FROM NORVA_MAT.NOTA_ENTRADA_DIVERGENCIA\n"
                                        " WHERE SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA"));
    Q_Compra.ParamByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).DataType = data::FieldType::Float;

    grdDivergencias = new ui::GridTableView(this, QStringLiteral("grdDivergencias"));
    ui::setAlign(grdDivergencias, ui::Align::Client);
    grdDivergencias->SetDataSource(&DS_Compra);
    grdDivergencias->CreateColumn(QStringLiteral("grdDivergenciasDBTableView1TIPO"), QStringLiteral("TIPO"),
                                  QStringLiteral("Tipo"), 40);
    grdDivergencias->CreateColumn(QStringLiteral("grdDivergenciasDBTableView1OCORRENCIA"), QStringLiteral("OCORRENCIA"),
                                  QStringLiteral("Ocorrência"), 420);
    grdDivergencias->CreateColumn(QStringLiteral("grdDivergenciasDBTableView1VALOR_A"), QStringLiteral("VALOR_A"),
                                  QStringLiteral("Valor A"), 110);
    grdDivergencias->CreateColumn(QStringLiteral("grdDivergenciasDBTableView1VALOR_B"), QStringLiteral("VALOR_B"),
                                  QStringLiteral("Valor B"), 110);
    for (ui::GridColumn& c : grdDivergencias->Columns()) c.ReadOnly = true;
    // The loop changes the column objects directly, so the grid is told afterwards.
    grdDivergencias->ColumnsChanged();
    grdDivergencias->Table().SetReadOnly(true);
    grdDivergencias->OnCustomDrawCell = [this](ui::CellPaint& c) { grdDivergenciasDBTableView1CustomDrawCell(c); };
    grdDivergencias->OnCellDblClick = [this](QObject*) { MostraOcorrencia(); };
}

void TF_Consulta_Divergencia_Detalhe::FormShow(QObject* Sender)
{
    TF_Single_Form::FormShow(Sender);
    // Set after the base handler has run, so that this choice of focus is the one that stands.
    SetActiveControl(&grdDivergencias->Table());
}

void TF_Consulta_Divergencia_Detalhe::grdDivergenciasDBTableView1CustomDrawCell(ui::CellPaint& Cell)
{
    // The current row returns early, so its colours win over the colouring by type and the text
    // stays readable on the dark background.
    if (Cell.CurrentRow) {
        Cell.FontColor = ui::clWhite;
        Cell.Background = ui::Color{0x6A240A};
        return;
    }
    // Any TIPO other than "O", an empty one included, is drawn in red.
    Cell.FontColor = Cell.Value(QStringLiteral("TIPO")).toString() == QLatin1String("O") ? ui::clBlack : ui::clRed;
}

void TF_Consulta_Divergencia_Detalhe::MostraOcorrencia()
{
    ui::DataGridView& grid = grdDivergencias->Table();
    const int column = grid.SelectedIndex();
    // The order of the tests matters: the column index is known not to be negative before
    // VisibleColumn is asked for it.
    if (!Q_Compra.Active() || Q_Compra.IsEmpty() || column < 0
        || grid.VisibleColumn(column).FieldName != QLatin1String("OCORRENCIA"))
        return;
    // At most one popup exists: an earlier one that is still there is destroyed before the next is
    // made.
    delete popup_.data();
    popup_ = new QWidget(this, Qt::Popup);
    popup_->setObjectName(QStringLiteral("PopupOcorrencia"));
    // Closing the popup also destroys it, together with the layout and the memo, which are its
    // children.
    popup_->setAttribute(Qt::WA_DeleteOnClose);
    auto* box = new QVBoxLayout(popup_);
    box->setContentsMargins(0, 0, 0, 0);
    auto* memo = new QPlainTextEdit(popup_);
    memo->setReadOnly(true);
    memo->setPlainText(Q_Compra.FieldByName(QStringLiteral("OCORRENCIA")).AsString());
    box->addWidget(memo);
    popup_->resize(kLarguraMemo, 120);
    const QModelIndex cell = grid.currentIndex();
    const QRect r = grid.visualRect(cell);
    // visualRect gives viewport coordinates while a popup is placed in screen coordinates, hence
    // the mapping through the viewport.
    popup_->move(grid.viewport()->mapToGlobal(r.bottomLeft()));
    popup_->show();
}

}  // namespace invoices
