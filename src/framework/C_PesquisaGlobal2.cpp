/*
 * Searches and sorts the result of any statement by one of its columns. montaSQL wraps the
 * caller's SQL as a subquery followed by two marker lines. aplicaPesquisa then replaces the lines
 * between the markers, and ordena those from the second marker on, so a search keeps the sorting
 * and a sort keeps the search. The query must be open before preparaPainel runs, since the column
 * list is read from its fields.
 */
#include "framework/C_PesquisaGlobal2.h"

#include "framework/C_FiltroGlobal.h"

#include "platform/data/Errors.h"
#include "platform/data/SqlTokenizer.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Application.h"
#include "platform/ui/Color.h"

namespace framework {

namespace data = platform::data;
namespace ui = platform::ui;

TF_PesquisaGlobal2* F_PesquisaGlobal2 = nullptr;

// Shares one statement with the caller's SQL, so that SQL must not use a parameter of this name
// for something else.
const QString TF_PesquisaPorColuna::ParametroPesquisa = QStringLiteral("PESQUISA_GLOBAL_VALOR");

namespace {

// Being SQL comments, the markers leave the statement valid before any search or sort. Each must
// stand alone on its line to be found. The generation-5 filter uses the same two texts.
const QString kWhere = QStringLiteral("/* Clausula WHERE */");
const QString kOrderBy = QStringLiteral("/* Clausula ORDER BY */");

// The last line that holds only the marker.
int lastMarker(const data::SqlStrings& sql, const QString& marker)
{
    // Searching from the end finds the wrapper's own markers even when the caller's SQL, which
    // stands above them, holds the same lines.
    for (int i = sql.Count() - 1; i >= 0; --i)
        if (sql[i].trimmed() == marker)
            return i;
    return -1;
}

// An operator of the list as SQL and the value it compares with.
struct Comparacao {
    QString operador;
    QString valor;
};

// Turns the dialog's word into SQL: "Contendo" with " ana " gives LIKE and "%ana%", while ">="
// with " 10 " gives ">=" and "10". The operator goes into the SQL as text, so anything outside the
// known list, including an empty choice, raises DataError.
Comparacao comparacao(const QString& operador, const QString& valor)
{
    const QString v = valor.trimmed();
    if (operador == QLatin1String("Contendo"))
        return {QStringLiteral("LIKE"), '%' + v + '%'};
    if (operador == QLatin1String("Iniciado"))
        return {QStringLiteral("LIKE"), v + '%'};
    if (operador == QLatin1String("Finalizado"))
        return {QStringLiteral("LIKE"), '%' + v};
    static const QStringList comparadores = {"=", "<", "<=", ">", ">=", "<>"};
    if (!comparadores.contains(operador))
        throw data::DataError(QStringLiteral("Operador de pesquisa inválido: %1").arg(operador));
    return {operador, v};
}

}  // namespace

// Writes the value as a quoted literal, for a condition that is text and not a parameter:
// "Iniciado" with "ana" gives LIKE 'ana%' and a trailing blank.
QString TF_PesquisaPorColuna::Predicado(const QString& operador, const QString& valor)
{
    const Comparacao c = comparacao(operador, valor);
    return c.operador + ' ' + QString::fromStdString(data::sql::quoteString(c.valor.toStdString())) + ' ';
}

TF_PesquisaPorColuna::TF_PesquisaPorColuna(QObject* owner, const QString& name, const QStringList& operadores,
                                           const QString& localizarCaption)
    : TF_PesquisaBase(owner, name, 600, 420)
{
    ComboBox1 = new ui::ComboBox(Panel1, QStringLiteral("ComboBox1"));
    ComboBox1->SetStyle(ui::ComboStyle::DropDownList);
    ComboBox1->setGeometry(8, 6, 170, 22);
    ComboBox2 = new ui::ComboBox(Panel1, QStringLiteral("ComboBox2"));
    ComboBox2->SetStyle(ui::ComboStyle::DropDownList);
    ComboBox2->SetItems(operadores);
    ComboBox2->setGeometry(184, 6, 100, 22);
    Word_Search = new ui::Edit(Panel1, QStringLiteral("Word_Search"));
    Word_Search->setGeometry(290, 6, 200, 22);
    RadioMaiuscula = new QRadioButton(QStringLiteral("&Maiúsculas"), Panel1);
    RadioMaiuscula->setObjectName(QStringLiteral("RadioMaiuscula"));
    // The default folds both column and value to capitals, so a search ignores case unless the
    // user picks "Idêntico".
    RadioMaiuscula->setChecked(true);
    RadioMaiuscula->setGeometry(8, 36, 100, 20);
    RadioMinuscula = new QRadioButton(QStringLiteral("Mi&núsculas"), Panel1);
    RadioMinuscula->setObjectName(QStringLiteral("RadioMinuscula"));
    RadioMinuscula->setGeometry(112, 36, 100, 20);
    RadioIdentico = new QRadioButton(QStringLiteral("&Idêntico"), Panel1);
    RadioIdentico->setObjectName(QStringLiteral("RadioIdentico"));
    RadioIdentico->setGeometry(216, 36, 100, 20);

    montaGrade(localizarCaption);
}

void TF_PesquisaPorColuna::Pesquisar1Click(QObject* Sender) { pesquisa(Sender); }

void TF_PesquisaPorColuna::Localizar1Click(QObject* Sender)
{
    pesquisa(Sender);
    // The search may already have settled the dialog's result; the grid takes the focus only while
    // the dialog is still waiting for one.
    if (inModal() && ModalResult() == ui::mrNone)
        ui::focusControl(DBGrid1);
}

void TF_PesquisaPorColuna::DBGrid1TitleClick(ui::GridColumn& Column)
{
    const data::Field* field = Query.FindField(Column.FieldName);
    if (!field || field->Calculated())
        return;
    ui::WaitCursor cursor(ui::Cursor::HourGlass);
    ordena(field->FieldName());
}

void TF_PesquisaPorColuna::montaSQL(const QString& SQL, const QString& linhaOrdem)
{
    Query.Close();
    // The subquery lets WHERE and ORDER BY name the result's columns, aliases included. The line
    // break before the closing parenthesis keeps a line comment at the end of the caller's SQL
    // from swallowing it.
    QString texto = "SELECT * FROM (\n" + SQL + "\n)\n" + kWhere + '\n' + kOrderBy;
    if (!linhaOrdem.isEmpty())
        texto += '\n' + linhaOrdem;
    Query.SQL.SetText(texto);
}

void TF_PesquisaPorColuna::aplicaPesquisa()
{
    const QString coluna = ComboBox1->Text();
    // The column comes from the query's own fields, as the list was filled.
    if (coluna.isEmpty() || !ComboBox1->Items().contains(coluna))
        throw data::DataError(QStringLiteral("Campo de pesquisa inválido: %1").arg(coluna));
    const int where = lastMarker(Query.SQL, kWhere);
    const int order = lastMarker(Query.SQL, kOrderBy);
    // A missing ORDER BY marker gives -1, which is below any valid WHERE index, so this test
    // covers both absences and a wrong order.
    if (where < 0 || order < where)
        throw data::DataError(QStringLiteral("Pesquisa: o SQL não tem as marcas de cláusula."));

    QString expressao = NomeColunaSQL(coluna);
    QString valor = Word_Search->Text();
    if (RadioMaiuscula->isChecked()) {
        expressao = "Upper(" + expressao + ')';
        valor = valor.toUpper();
    } else if (RadioMinuscula->isChecked()) {
        expressao = "Lower(" + expressao + ')';
        valor = valor.toLower();
    }
    // Done before the SQL is touched, so an invalid operator leaves the statement as it was.
    const Comparacao c = comparacao(ComboBox2->Text(), valor);

    QStringList linhas = Query.SQL.Lines();
    linhas.erase(linhas.begin() + where, linhas.begin() + order);
    linhas.insert(where, kWhere);
    linhas.insert(where + 1, "WHERE " + expressao + ' ' + c.operador + " :" + ParametroPesquisa + ' ');
    const QString extra = linhaExtraPesquisa();
    // Only a null string means no extra line; an empty one would still be inserted. It lies
    // between the markers, so the next search erases it and asks for it again.
    if (!extra.isNull())
        linhas.insert(where + 2, extra);
    Query.SQL.SetLines(linhas);
    // The parameter exists only once the new text is set. The bound value needs no quoting, so an
    // apostrophe in it cannot end a literal.
    Query.ParamByName(ParametroPesquisa).SetAsString(c.valor);
    Query.Open();
}

// Drops the last ORDER BY marker and everything after it, then writes both lines again, so a new
// sort replaces the old one. Without the marker they go to the end. No direction is written, so
// the order is ascending on every click.
void TF_PesquisaPorColuna::ordena(const QString& fieldName)
{
    const int order = lastMarker(Query.SQL, kOrderBy);
    QStringList linhas = Query.SQL.Lines();
    if (order >= 0)
        linhas.erase(linhas.begin() + order, linhas.end());
    linhas << kOrderBy << "ORDER BY " + NomeColunaSQL(fieldName);
    // The search value stays bound: the parameter keeps its value across the change.
    Query.SQL.SetLines(linhas);
    Query.Open();
}

void TF_PesquisaPorColuna::preparaPainel(int DefaultField, int DefaultOperator)
{
    QStringList campos;
    for (int i = 0; i < Query.FieldCount(); ++i)
        campos << Query.Fields(i).FieldName();
    ComboBox1->SetItems(campos);
    // Both defaults count from 1, so 1 picks the first entry and 0 becomes index -1. In the list
    // of TF_PesquisaGlobal2, operator 4 is "=".
    ComboBox1->SetItemIndex(DefaultField - 1);
    ComboBox2->SetItemIndex(DefaultOperator - 1);
}

// ---- generation 2 -----------------------------------------------------------------------

TF_PesquisaGlobal2::TF_PesquisaGlobal2(QObject* owner, const QString& name)
    : TF_PesquisaPorColuna(owner, name, {"Contendo", "Iniciado", "Finalizado", "=", "<", "<=", ">", ">=", "<>"},
                           QStringLiteral("&Localizar"))
{
    Position = ui::FormPosition::ScreenCenter;
    B_Pesquisa = new ui::SpeedButton(Panel1, QStringLiteral("B_Pesquisa"), QStringLiteral("&Pesquisar"));
    B_Pesquisa->setGeometry(496, 6, 90, 22);
    B_Pesquisa->OnClick = ui::method(this, &TF_PesquisaGlobal2::B_PesquisaClick);
    OnShow = ui::method(this, &TF_PesquisaGlobal2::FormShow);
}

QVariant TF_PesquisaGlobal2::Open(const QString& SQL, int Resultado, int DefaultField, int DefaultOperator, pgStyle Style)
{
    montaSQL(SQL, {});
    // Opened without a condition, so the dialog starts with the full result and the fields are
    // known to preparaPainel.
    Query.Open();
    const bool painel = Style == pgWordSearch;
    Panel1->setVisible(painel);
    B_Pesquisa->setVisible(painel);
    Pesquisar1->SetEnabled(painel);
    if (painel)
        preparaPainel(DefaultField, DefaultOperator);
    return executa(Resultado);
}

void TF_PesquisaGlobal2::FormShow(QObject*)
{
    // The search edit takes the focus when the panel is shown.
    if (Word_Search->isVisibleTo(this) && Word_Search->isEnabled())
        ui::focusControl(Word_Search);
}

void TF_PesquisaGlobal2::B_PesquisaClick(QObject*)
{
    ui::WaitCursor cursor(ui::Cursor::HourGlass);
    aplicaPesquisa();
}

}  // namespace framework
