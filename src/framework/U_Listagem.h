#pragma once
// The listing of a grid as it shows on screen: one title and one data text per grid
// column on the first generation's frame. A page too narrow for the columns turns to
// landscape once; columns that still do not fit are left out.

#include "framework/U_Relatorio_Default.h"

#include "platform/report/GridColumn.h"

#include <vector>

namespace platform::ui {
class DataGridView;
class DBGrid;
}

namespace framework {

// How a listing aligns a column's title and text.
enum class AlinhamentoListagem {
    Grade,          // as the grid: the title's and the column's alignment (numbers right)
    Numeros,        // numbers right, the rest left
    VisaoGrade,     // texts, numbers and date-times right, the rest left
};

// The columns of a grid as a listing takes them, in column order: the visible ones, or
// every one with Ocultas. Widths are those on screen.
std::vector<platform::report::GridColumn> ColunasListagem(platform::ui::DataGridView& Grade, bool Ocultas,
                                                          AlinhamentoListagem Alinhamento);

class TF_Listagem : public TF_Relatorio_Default {
public:
    TF_Listagem();

    platform::report::Band& ColumnHeaderBand1;
    platform::report::Band& DetailBand1;

    // Builds the listing from the grid's visible columns over the grid's dataset; a grid
    // without a dataset gives a listing without columns.
    void CriaRelatorio(platform::ui::DBGrid& Grid);
};

// The listing being shown, while a browse form previews it.
extern TF_Listagem* F_Listagem;

}  // namespace framework
