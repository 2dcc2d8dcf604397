#pragma once
// A data grid's cell as it is drawn: the text, colours and weight its drawing hook leaves.
// The grid paints from it and the layout check measures it.

#include "platform/ui/DBGrid.h"

namespace platform::ui {

CellPaint paintedCell(const DataGridView& grid, const QModelIndex& index, bool selected = false);

}  // namespace platform::ui
