#pragma once
// The listing of the fifth generation: the same building on the fifth generation's frame,
// from a data grid or from a grid view.

#include "framework/U_Listagem.h"
#include "framework/U_Relatorio_Default5.h"

namespace platform::ui {
class GridTableView;
class GridBandedTableView;
}

namespace framework {

class TF_Listagem5 : public TF_Relatorio_Default5 {
public:
    TF_Listagem5();

    platform::report::Band& ColumnHeaderBand1;
    platform::report::Band& DetailBand1;

    // Every column of the grid, hidden ones too; numbers right-aligned.
    void CriaRelatorio(platform::ui::DBGrid& Grid);
    // Every column of the view, hidden ones too; texts, numbers and dates right-aligned.
    void CriaRelatorio(platform::ui::GridTableView& cxGridTV);
    // The visible columns of the banded view, aligned as the table view's.
    void CriaRelatorio(platform::ui::GridBandedTableView& cxGridBDTV);
};

// The listing being shown, while a browse form previews it.
extern TF_Listagem5* F_Listagem5;

}  // namespace framework
