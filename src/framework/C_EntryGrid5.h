#pragma once
// The browse form of the fifth generation: the first generation's toolbar and shortcuts over
// a list query of its own (MainTable with UPD_MainTable), the session's rights and the
// empty-list rule on the buttons, sorting by the SQL's marker lines and the criteria filter,
// whose rows it keeps from one filtering to the next while it is shown.

#include "framework/C_FiltroGlobal2.h"

#include "platform/data/DataSource.h"
#include "platform/data/Query.h"
#include "platform/data/UpdateSql.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Form.h"
#include "platform/ui/Languages.h"
#include "platform/ui/Menus.h"

#include <QStringList>

namespace platform::report {
class Report;
}
namespace platform::ui {
class GridTableView;
class GridBandedTableView;
}

namespace framework {

// Empties Destino and appends every row of Origem to it, field by field in position order.
void CopiaRegistros(platform::data::DataSet& Destino, platform::data::DataSet& Origem);

class TF_EntryGrid5 : public platform::ui::Form {
    Q_OBJECT
public:
    explicit TF_EntryGrid5(QObject* owner = nullptr, const QString& name = QStringLiteral("F_EntryGrid5"));

    TF_FiltroGlobal2* F_FiltroGlobal2 = nullptr;
    bool NO_Insert = false;
    bool NO_Update = false;
    bool NO_Delete = false;
    platform::report::Report* Report = nullptr;
    platform::ui::DBGrid* Grid = nullptr;
    platform::ui::GridTableView* cxGridTV = nullptr;
    platform::ui::GridBandedTableView* cxGridBandTV = nullptr;
    QStringList ReportFields;
    QString Log_Norva;

    platform::data::UpdateSql& UPD_MainTable = Own<platform::data::UpdateSql>("UPD_MainTable");
    platform::data::Query& MainTable = Own<platform::data::Query>("MainTable");
    platform::data::DataSource& DS_MainTable = Own<platform::data::DataSource>("DS_MainTable", &MainTable);
    platform::data::UpdateSql& Upd_Criterio = Own<platform::data::UpdateSql>("Upd_Criterio");
    platform::data::Query& Q_Criterio_Filtro2 = Own<platform::data::Query>("Q_Criterio_Filtro2");

    platform::ui::Panel* Template_Panel1;
    platform::ui::Panel* Panel_ToolBar;
    platform::ui::Bevel* Bevel_Panel;
    platform::ui::Panel* Panel_TopToolBar;
    platform::ui::ToolBar* ToolBar1;
    platform::ui::SpeedButton* B_Novo;
    platform::ui::SpeedButton* B_Altera;
    platform::ui::SpeedButton* B_Exclui;
    platform::ui::SpeedButton* B_Localiza;
    platform::ui::SpeedButton* B_Pesquisa_Principal;
    platform::ui::SpeedButton* B_Filtro;
    platform::ui::SpeedButton* B_Print;
    platform::ui::SpeedButton* B_Sair;
    platform::ui::PopupMenu* PopupMenu1;
    platform::ui::MenuItem* Novo1;
    platform::ui::MenuItem* Altera1;
    platform::ui::MenuItem* Exclui1;
    platform::ui::MenuItem* Filtro1;
    platform::ui::MenuItem* Imprime1;
    platform::ui::MenuItem* Sair1;
    platform::ui::LangComponent* siLang_F_EntryGrid5;

    void FormCreate(QObject* Sender);
    void FormShow(QObject* Sender);
    void FormClose(QObject* Sender, platform::ui::CloseAction& Action);
    void FormDestroy(QObject* Sender);
    void FormKeyPress(QObject* Sender, QChar& Key);
    void B_AlteraClick(QObject* Sender);
    void B_ExcluiClick(QObject* Sender);
    void B_FiltroClick(QObject* Sender);
    void B_LocalizaClick(QObject* Sender);
    void B_PrintClick(QObject* Sender);
    void B_SairClick(QObject* Sender);
    void Novo1Click(QObject* Sender);
    void Altera1Click(QObject* Sender);
    void Exclui1Click(QObject* Sender);
    void Filtro1Click(QObject* Sender);
    void Imprime1Click(QObject* Sender);
    void Sair1Click(QObject* Sender);
    void MainTableAfterOpen(platform::data::DataSet& DataSet);
    void MainTableAfterPost(platform::data::DataSet& DataSet);
    void MainTableAfterDelete(platform::data::DataSet& DataSet);
    void Ativa_Desativa_Botoes();
    // A title click of a plain grid: ascending by that column.
    void CliqueTitulo(platform::ui::GridColumn& Column);
    // A title click of a grid view: by the view's focused column, descending when the last
    // sort of this form was that column ascending, ascending otherwise.
    void CliqueTituloCxGrid(platform::ui::GridTableView& View, platform::ui::GridColumn* Column);

private:
    QString ordemCampo_;
    bool ordemAscendente_ = false;
};

}  // namespace framework
