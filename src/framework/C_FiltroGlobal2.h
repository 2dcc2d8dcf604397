#pragma once
// The criteria filter of the generation-5 lists: rows of connector, field, operator and one
// or two values, turned into the WHERE clause of the list's SQL between its marker lines.
//
// The criterion can only ever filter: the field is one of the list's own, written quoted;
// the operator is one of the dialog's list; a value is written by the field's type, a text
// in apostrophes with its own apostrophes doubled, a date as TO_DATE of the date read, a
// number as the number read. Anything else refuses the whole filtering.
//
// The same marker lines drive sorting on a column title (OrdenaPorMarcadores).

#include "platform/data/DataSource.h"
#include "platform/data/Query.h"
#include "platform/data/UpdateSql.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Form.h"

#include "framework/C_FiltroGlobal.h"

#include <stdexcept>

namespace framework {

// The marker lines of generation-5 SQL.
inline const QString kClausulaWhere = QStringLiteral("/* Clausula WHERE */");
inline const QString kClausulaOrderBy = QStringLiteral("/* Clausula ORDER BY */");

// The index of the last line holding the marker, or -1; a marker on the first line counts
// as absent.
int UltimaLinhaMarcador(const QStringList& Linhas, const QString& Marcador);

// Sorts the query by one of its own fields: everything from the last ORDER BY marker line on
// becomes that marker and "ORDER BY" the quoted field, followed by Direcao when given. A WHERE
// marker line is added before it when the text holds none (WhereSeAusente) or, otherwise,
// whenever the ORDER BY marker was missing. A name that is no field of the query's result
// changes nothing. Reopens the query, under the SQL-wait cursor.
void OrdenaPorMarcadores(platform::data::Query& Query, const QString& Campo, const QString& Direcao,
                         bool WhereSeAusente);

// The one-row shape of the criteria rows; the rows live in the query's cache only.
QString SqlCriterios();
void PreparaCriterios(platform::data::Query& Criterios, platform::data::UpdateSql& Upd);

// A criterion that cannot be written. DataInvalida: a value that is no date.
struct TCriterioInvalido : std::runtime_error {
    TCriterioInvalido(const QString& texto, bool dataInvalida)
        : std::runtime_error(texto.toStdString()), DataInvalida(dataInvalida) {}
    bool DataInvalida;
};

// The WHERE lines of the criteria rows over the fields of Lista: the WHERE marker, "WHERE "
// and one line per row; nothing without rows. Raises TCriterioInvalido.
QStringList MontaClausulaWhere(platform::data::DataSet& Criterios, const platform::data::DataSet& Lista);

// The operators of the dialog, in the order the list shows them (sorted).
QStringList OperadoresCriterio();

class TF_FiltroGlobal2 : public platform::ui::Form {
    Q_OBJECT
public:
    explicit TF_FiltroGlobal2(QObject* owner = nullptr, const QString& name = QStringLiteral("F_FiltroGlobal2"));

    // Shows the dialog on MTable; on OK writes the criteria into MTable's SQL between the
    // markers, tries it, reopens the list with its parameter values and sets OK.
    void Filtro(platform::data::Query& MTable);
    // Whether the statement in Query opens once "1 = 0" is added to it.
    bool TestaCriterio(platform::data::Query& Query);

    TParametrosFiltro ParametersValues;
    QString CampoDefault;
    bool OK = false;

    platform::data::UpdateSql& Upd_Criterio = Own<platform::data::UpdateSql>("Upd_Criterio");
    platform::data::Query& Q_Criterio = Own<platform::data::Query>("Q_Criterio");
    platform::data::DataSource& DS_Criterio = Own<platform::data::DataSource>("DS_Criterio", &Q_Criterio);
    platform::data::Query& QryTeste = Own<platform::data::Query>("QryTeste");

    platform::ui::Panel* Panel2;
    platform::ui::ToolBar* DBNavigator1;
    platform::ui::SpeedButton* B_InsereCriterio;
    platform::ui::SpeedButton* B_ExcluiCriterio;
    platform::ui::Panel* DBCtrlGrid1;
    platform::ui::DBComboBox* DBComboBox3;
    platform::ui::DBComboBox* DBComboBox1;
    platform::ui::DBComboBox* DBComboBox2;
    platform::ui::DBEdit* DBEdit1;
    platform::ui::DBEdit* DBEdit2;
    platform::ui::DBGrid* DBGrid_Criterios;
    platform::ui::ToolBar* ToolBar1;
    platform::ui::SpeedButton* B_OK;
    platform::ui::SpeedButton* B_Cancela;

    void B_OK1Click(QObject* Sender);
    void B_Cancela1Click(QObject* Sender);
    void Q_CriterioAfterInsert(platform::data::DataSet& DataSet);
    void DBEdit1Click(QObject* Sender);
    void DBEdit2Click(QObject* Sender);
    void DBComboBox2Change(QObject* Sender);
};

}  // namespace framework
