#pragma once
// The free-text filter dialog of the browse forms: the user writes (or composes with the
// operator buttons) a criterion over the list's columns and picks a sort order; the
// dialog returns the list's SQL wrapped with that WHERE and ORDER BY, after proving it on a
// query of its own. It never changes the caller's query.
//
// The criterion is the user's own SQL, so it is held to being one condition: it is
// checked token by token (no statement separator, comment, subquery, set operator,
// statement keyword or call of a routine that may write, parentheses balanced) before it
// goes into the wrapped SELECT, and a refused criterion is reported like one that does
// not run. Values composed with the
// buttons are written as literals with their quotes doubled.

#include "platform/data/Query.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "platform/ui/PageControl.h"

#include <QListWidget>

#include <vector>

namespace framework {

// A column name as SQL writes it from a field name: in double quotes, inner ones doubled.
QString NomeColunaSQL(const QString& FieldName);

// One parameter of a query as the filter carries it between queries: value, name, type.
struct TParametroFiltro {
    platform::data::Value Valor;
    QString Nome;
    platform::data::FieldType Tipo = platform::data::FieldType::Unknown;
    bool Atribuido = false;   // the caller gave it a value
};
using TParametrosFiltro = std::vector<TParametroFiltro>;
TParametrosFiltro SalvaParametros(platform::data::Query& Query);
// By name, type first, then value; names the query does not hold are skipped.
void RestauraParametros(platform::data::Query& Query, const TParametrosFiltro& Parametros);

// A list as one line of comma-separated items, the way the browse forms keep their sort
// list: items holding a blank, a comma or a double quote are written in double quotes
// (inner ones doubled); FromCommaText reads such a line back.
QString CommaText(const QStringList& Itens);
QStringList FromCommaText(const QString& Texto);

class TF_FiltroGlobal : public platform::ui::Form {
    Q_OBJECT
public:
    explicit TF_FiltroGlobal(QObject* owner = nullptr, const QString& name = QStringLiteral("F_FiltroGlobal"));

    // Fills the dialog from the caller's query and either shows it or, Oculto, runs the
    // OK action at once. Returns the SQL to use: the accepted text, or the query's own text
    // when the user cancels. A hidden call that fails raises (silently, after the message).
    QString Filtro(platform::data::Query& MTable, bool Oculto);
    // One comparison on the selected field with a value asked for; empty when there is
    // no field or no value.
    QString Expressao(const QString& titulo, const QString& operador);
    // A LIKE on the selected field: 1 begins with, 2 contains, 3 ends with.
    QString ExpressaoLike(int opcao);

    platform::data::Query* MTable = nullptr;
    QString SQL_MAINTABLE;
    QString CONDICAO_EXTRA;
    QString StrWhere;
    QString ResultCommand;
    int ParametersCount = 0;
    TParametrosFiltro ParametersValues;

    platform::data::Query& Query1 = Own<platform::data::Query>("Query1");

    platform::ui::Panel* Panel_ToolBar;
    platform::ui::ToolBar* ToolBar1;
    platform::ui::SpeedButton* B_OK;
    platform::ui::SpeedButton* B_Cancela;
    platform::ui::PageControl* PageControl1;
    platform::ui::TabSheet* TabSheet1;
    platform::ui::TabSheet* TabSheet2;
    QListWidget* ListFieldWhere;
    platform::ui::Memo* MemoWhere;
    platform::ui::SpeedButton* SpeedButton1;    // &Limpar
    platform::ui::SpeedButton* SpeedButton2;    // &Restaurar
    platform::ui::SpeedButton* SpeedButton3;    // =
    platform::ui::SpeedButton* SpeedButton4;    // (
    platform::ui::SpeedButton* SpeedButton5;    // )
    platform::ui::SpeedButton* SpeedButton6;    // <>
    platform::ui::SpeedButton* SpeedButton7;    // Iniciado por
    platform::ui::SpeedButton* SpeedButton8;    // OU
    platform::ui::SpeedButton* SpeedButton9;    // E
    platform::ui::SpeedButton* SpeedButton10;   // Finalizado por
    platform::ui::SpeedButton* SpeedButton11;   // Contendo
    platform::ui::SpeedButton* SpeedButton12;   // Período
    platform::ui::SpeedButton* SpeedButton13;   // <=
    platform::ui::SpeedButton* SpeedButton14;   // <
    platform::ui::SpeedButton* SpeedButton15;   // >=
    platform::ui::SpeedButton* SpeedButton16;   // >
    QListWidget* ListFieldOrder;
    QListWidget* ListFieldOrderSelect;
    platform::ui::SpeedButton* B_adiciona;
    platform::ui::SpeedButton* B_Remove;
    platform::ui::CheckBox* ckDesc;

    void B_OKClick(QObject* Sender);
    void B_CancelaClick(QObject* Sender);
    void SpeedButton1Click(QObject* Sender);
    void SpeedButton2Click(QObject* Sender);
    void SpeedButton12Click(QObject* Sender);
    void B_adicionaClick(QObject* Sender);
    void B_RemoveClick(QObject* Sender);

private:
    QString campoSelecionado() const;
    void acrescenta(const QString& texto);
    QString AjustaOrderByDesc(const QString& texto) const;
    QString FormataValor(const QString& valor);
    QString criterioConferido() const;
    QString ordemConferida() const;
};

}  // namespace framework
