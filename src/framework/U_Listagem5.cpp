/*
 * Feeds a plain grid, a table view or a banded view to the same report build; the overloads differ
 * in where the dataset sits, whether hidden columns are listed and which alignment rule applies.
 */
#include "framework/U_Listagem5.h"

#include "platform/ui/DBGrid.h"
#include "platform/ui/GridViews.h"

namespace framework {

namespace data = platform::data;
namespace ui = platform::ui;

TF_Listagem5* F_Listagem5 = nullptr;

TF_Listagem5::TF_Listagem5() : ColumnHeaderBand1(ColumnHeader()), DetailBand1(Detail())
{
    QRShape2.Visible = false;
    ShapeRodape.Visible = false;
}

void TF_Listagem5::CriaRelatorio(ui::DBGrid& Grid)
{
    // Without a dataset Build is not reached, and the report stays as it was.
    if (data::DataSet* ds = Grid.Model().DataSet())
        Build(ds, ColunasListagem(Grid, true, AlinhamentoListagem::Numeros), true);
}

void TF_Listagem5::CriaRelatorio(ui::GridTableView& cxGridTV)
{
    if (data::DataSet* ds = cxGridTV.Table().Model().DataSet())
        Build(ds, ColunasListagem(cxGridTV.Table(), true, AlinhamentoListagem::VisaoGrade), true);
}

void TF_Listagem5::CriaRelatorio(ui::GridBandedTableView& cxGridBDTV)
{
    if (data::DataSet* ds = cxGridBDTV.Table().Model().DataSet())
        Build(ds, ColunasListagem(cxGridBDTV.Table(), false, AlinhamentoListagem::VisaoGrade));
}

}  // namespace framework
