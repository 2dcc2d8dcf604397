#pragma once
// The frame every search dialog shares: the tool bar with OK, Cancel and the hidden table
// button, the search panel under it (each generation fills it), the read-only grid of the
// query's rows and the two popup menus (F3, Enter and Esc from the grid; Enter from the
// panel). Each generation says what searching, locating and a title click do.

#include "platform/data/DataSource.h"
#include "platform/data/Query.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Form.h"
#include "platform/ui/Menus.h"

#include <QVariant>

namespace framework {

class TF_PesquisaBase : public platform::ui::Form {
    Q_OBJECT
public:
    int ResultField = 1;
    bool WordSearch = false;
    platform::ui::Form* TableForm = nullptr;

    platform::data::Query& Query = Own<platform::data::Query>("Query");
    platform::data::DataSource& DataSource1 = Own<platform::data::DataSource>("DataSource1", &Query);

    platform::ui::Panel* Panel_ToolBar;
    platform::ui::ToolBar* ToolBar1;
    platform::ui::SpeedButton* B_OK;
    platform::ui::SpeedButton* B_Cancela;
    platform::ui::SpeedButton* B_Tabela;
    platform::ui::Panel* Panel1;
    platform::ui::DBGrid* DBGrid1 = nullptr;
    platform::ui::PopupMenu* PopupMenu1 = nullptr;
    platform::ui::MenuItem* Pesquisar1 = nullptr;
    platform::ui::MenuItem* N1 = nullptr;
    platform::ui::MenuItem* OK1 = nullptr;
    platform::ui::MenuItem* Cancela1 = nullptr;
    platform::ui::PopupMenu* PopupMenu2 = nullptr;
    platform::ui::MenuItem* Localizar1 = nullptr;

    void B_OKClick(QObject* Sender);
    void B_CancelaClick(QObject* Sender);
    virtual void Pesquisar1Click(QObject* Sender) = 0;
    virtual void Localizar1Click(QObject* Sender) = 0;
    virtual void DBGrid1TitleClick(platform::ui::GridColumn& Column) = 0;

protected:
    // The tool bar and the still empty search panel.
    TF_PesquisaBase(QObject* owner, const QString& name, int width, int height);

    // The grid and the menus, made after the panel's controls so that the tab order runs
    // from the panel to the grid.
    void montaGrade(const QString& localizarCaption);

    // Shows the dialog. Confirmed: column Resultado (1-based) of the current row, and the
    // whole row into linha when given; otherwise null and linha stays. Closes the query.
    QVariant executa(int Resultado, QVariantList* linha = nullptr);
};

}  // namespace framework
