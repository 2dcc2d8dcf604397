#pragma once
// The browse form of the first generation: a toolbar over a list query, with the session's
// insert, update and delete rights, the free-text filter, sorting by a column title, a
// listing of the grid and the refresh of one cached row. Heirs put their grid and query on
// the form, set MainTable (and Grid or a grid view to print) in their creation handler,
// bind their own new/change/delete handlers and call the inherited ones.

#include "platform/data/Query.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Form.h"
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

class TF_EntryGrid2 : public platform::ui::Form {
    Q_OBJECT
public:
    explicit TF_EntryGrid2(QObject* owner = nullptr, const QString& name = QStringLiteral("F_EntryGrid2"));

    void SetMaintableFiltro(platform::data::Query* Query) { MainTableFiltro = Query; }
    QString GetCriterioFiltro() const { return ULTIMO_CRITERIO_Filtro; }
    QString GetSQLPrincipal() const { return SQL_INICIAL_Filtro; }
    // Applies the last filter again, without the dialog, with Condicao as the extra
    // condition.
    void AplicaFiltro(const QString& Condicao);
    // Reads the current row of MainTable again from the database by its unique key column
    // and puts the values into the cached row without writing the row's table.
    void AtualizaValueFields(const QString& pChaveUnica);

    QString SQL_INICIAL_Filtro;
    QString ULTIMO_CRITERIO_Filtro;
    QString ULTIMO_ORDER_BY_Filtro;
    QString ULTIMA_CONDICAO_EXTRA;
    bool NO_Insert = false;
    bool NO_Update = false;
    bool NO_Delete = false;
    platform::data::Query* MainTableFiltro = nullptr;
    platform::report::Report* Report = nullptr;
    platform::ui::DBGrid* Grid = nullptr;
    platform::ui::GridTableView* cxGridTV = nullptr;
    platform::ui::GridBandedTableView* cxGridBandTV = nullptr;
    platform::data::Query* MainTable = nullptr;
    QStringList ReportFields;
    QString Log_Norva;

    platform::ui::Panel* Panel_ToolBar;
    platform::ui::Bevel* Bevel_Panel;
    platform::ui::Panel* Panel_TopToolBar;
    platform::ui::ToolBar* ToolBar1;
    platform::ui::SpeedButton* B_Novo;
    platform::ui::SpeedButton* B_Altera;
    platform::ui::SpeedButton* B_Exclui;
    platform::ui::Divider* ToolButton5;
    platform::ui::SpeedButton* B_Filtro;
    platform::ui::SpeedButton* B_Print;
    platform::ui::Divider* ToolButton6;
    platform::ui::SpeedButton* B_Sair;
    platform::ui::PopupMenu* PopupMenu1;
    platform::ui::MenuItem* Novo1;
    platform::ui::MenuItem* Altera1;
    platform::ui::MenuItem* Exclui1;
    platform::ui::MenuItem* Filtro1;
    platform::ui::MenuItem* Imprime1;
    platform::ui::MenuItem* Sair1;
    platform::ui::MenuItem* Permisses1;

    void FormCreate(QObject* Sender);
    void FormShow(QObject* Sender);
    void FormDestroy(QObject* Sender);
    void FormKeyPress(QObject* Sender, QChar& Key);
    void B_SairClick(QObject* Sender);
    void B_PrintClick(QObject* Sender);
    void B_FiltroClick(QObject* Sender);
    void B_AlteraClick(QObject* Sender);
    void B_ExcluiClick(QObject* Sender);
    void Novo1Click(QObject* Sender);
    void Altera1Click(QObject* Sender);
    void Exclui1Click(QObject* Sender);
    void Filtro1Click(QObject* Sender);
    void Imprime1Click(QObject* Sender);
    void Sair1Click(QObject* Sender);
    // A title click of the heir's grid: sorts by that column, and a second click on the
    // same column reverses the order.
    void OnCliqueTitulo(platform::ui::GridColumn& Column);

private:
    void filtra(bool oculto, const QString* condicao);
};

// Sorts the query behind the grid by the clicked column, always ascending; the list keeps
// its WHERE. The first sort wraps the SQL once; later ones replace only what follows the
// ORDER BY marker. A browse form filtering that query remembers the column.
void OrdenaGridPorColuna(platform::ui::DataGridView& Grid, const platform::ui::GridColumn& Column);

}  // namespace framework
