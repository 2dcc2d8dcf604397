#pragma once
// The base of the read-only consultation forms of the fifth generation: the single window
// with a search, a detail, a print and a (hidden) chart button; title clicks of its grids
// sort by the SQL's marker lines.

#include "framework/C_Form5.h"

#include "platform/ui/DBGrid.h"

namespace framework {

class TF_Consult_Form5 : public TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_Consult_Form5(QObject* owner = nullptr, const QString& name = QStringLiteral("F_Consult_Form5"));

    platform::ui::Divider* ToolButton1;
    platform::ui::SpeedButton* B_Localiza;
    platform::ui::SpeedButton* b_detalhe;
    platform::ui::SpeedButton* b_imprime;
    platform::ui::SpeedButton* b_grafico;

    // The focused edit hands its value over; heirs add the search itself.
    void B_LocalizaClick(QObject* Sender);
    // Sorts the query behind the clicked column's grid by that column, ascending.
    void CliqueTitulo(platform::ui::GridColumn& Column);
};

}  // namespace framework
