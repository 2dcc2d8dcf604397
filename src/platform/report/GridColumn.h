#pragma once
// What a listing needs to know of a grid column. Grid adapters of the UI layer fill it
// from their views; the report layer knows nothing of grids.

#include <QString>

namespace platform::report {

struct GridColumn {
    QString Title;
    QString FieldName;
    int Width = 64;                   // in grid pixels, 96 to the inch
    Qt::Alignment TitleAlignment = Qt::AlignLeft;
    Qt::Alignment Alignment = Qt::AlignLeft;
    QString DisplayFormat;            // empty: the field's own
    bool Visible = true;
};

}  // namespace platform::report
