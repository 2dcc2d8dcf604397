#pragma once
// The oldest search dialog: the caller writes the whole statement (with the text
// parameter :WordSearch when the user may type a search word), picks the column to return
// and shows the dialog; the confirmed row's column comes back. One instance serves the
// whole module.
//
// The unit also sorts any grid's query by a clicked title (OrdenaGridTitulo), toggling
// between ascending and descending on repeated clicks of one column.

#include "framework/C_PesquisaGlobalBase.h"

#include <QRadioButton>
#include <QVariant>

namespace framework {

class TF_PesquisaGlobal : public TF_PesquisaBase {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal(QObject* owner = nullptr, const QString& name = QStringLiteral("F_PesquisaGlobal"));

    // Shows the dialog over Query (filled by the caller). Confirmed: column ResultField
    // (1-based) of the current row, and Results holds the whole row; otherwise null and
    // Results stays. The query is closed either way.
    QVariant Open();
    // Element Index (1-based) of Results.
    QVariant GetResults(int Index) const;

    QVariantList Results;

    platform::ui::Label* Label1;
    QRadioButton* RadioButton1;
    QRadioButton* RadioButton2;
    QRadioButton* RadioButton3;
    platform::ui::Edit* Word_Search;
    platform::ui::SpeedButton* B_Pesquisa;

    void FormShow(QObject* Sender);
    void B_PesquisaClick(QObject* Sender);
    void Pesquisar1Click(QObject* Sender) override;
    void Localizar1Click(QObject* Sender) override;
    void DBGrid1TitleClick(platform::ui::GridColumn& Column) override;

private:
    void ajustaPalavra();
};

// The module-wide instance, created at start-up and freed at unload.
extern TF_PesquisaGlobal* F_PesquisaGlobal;

// Sorts the query behind the grid by the clicked column: the first click ascending, the
// next on the same column descending, and so on; a WHERE condition stays. Grids over
// anything but a query are left alone. When the new text does not open, the old one is
// put back, "Erro no filtro!" is shown and the action ends silently.
void OrdenaGridTitulo(platform::ui::DataGridView& Grid, const platform::ui::GridColumn& Column);

}  // namespace framework
