/*
 * Builds a WHERE clause from rows of criteria the user edits in a dialog and puts it into the
 * caller's query, using marker lines in the SQL text to know which part may be replaced. Filtro
 * leads the work: it shows the form, cuts the old clause and ordering at their markers, has
 * MontaClausulaWhere turn the rows into conditions, and proves the result on a separate query
 * through TestaCriterio. The caller's query is rewritten and reopened only once that test passes.
 * OrdenaPorMarcadores uses the same markers to replace the ordering, so filter and sort can change
 * independently.
 */
#include "framework/C_FiltroGlobal2.h"

#include "platform/data/Errors.h"
#include "platform/data/FormatSettings.h"
#include "platform/data/SqlTokenizer.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Application.h"
#include "platform/ui/Color.h"
#include "platform/ui/Dialogs.h"

#include <QDate>
#include <QRegularExpression>

namespace framework {

namespace data = platform::data;
namespace ui = platform::ui;

// Searches from the end, so with repeated markers the last one counts. Index 0 is not examined: a
// result is either -1 or at least 1, and cutting the text there keeps its first line.
int UltimaLinhaMarcador(const QStringList& Linhas, const QString& Marcador)
{
    for (int i = int(Linhas.size()) - 1; i > 0; --i)
        if (Linhas[i].contains(Marcador))
            return i;
    return -1;
}

// Replaces everything from the last ORDER BY marker onward with a new marker and clause, then
// opens the query. An unknown or calculated field leaves the query as it was. Direcao is written
// into the SQL as given, so callers must pass only a sort keyword or nothing.
void OrdenaPorMarcadores(data::Query& Query, const QString& Campo, const QString& Direcao, bool WhereSeAusente)
{
    // Only a column of the query's own result is written into its SQL.
    const data::Field* field = Query.FindField(Campo);
    if (!field || field->Calculated())
        return;
    ui::WaitCursor cursor;
    QStringList linhas = Query.SQL.Lines();
    const bool tinhaWhere = linhas.join('\n').contains(kClausulaWhere);
    const int ordem = UltimaLinhaMarcador(linhas, kClausulaOrderBy);
    if (ordem >= 0)
        linhas.erase(linhas.begin() + ordem, linhas.end());
    // With WhereSeAusente the WHERE marker is added only if the text had none; without it,
    // whenever no ORDER BY marker was found. It must go in before the ordering, because Filtro
    // puts its conditions ahead of the ORDER BY marker.
    if (WhereSeAusente ? !tinhaWhere : ordem < 0)
        linhas << kClausulaWhere;
    QString sort = "ORDER BY " + NomeColunaSQL(field->FieldName());
    if (!Direcao.isEmpty())
        sort += ' ' + Direcao;
    linhas << kClausulaOrderBy << sort;
    Query.SQL.SetLines(linhas);
    Query.Open();
}

QString SqlCriterios()
{
    // Returns no rows, only the shape of the criteria list: the rpad lengths set the column
    // widths, so an operator name must fit in 15 characters and a value in 40. The column names
    // are the ones the editors, the grid and MontaClausulaWhere look up.
    return QStringLiteral("select rpad(' ',2) conector, rpad(' ',30) campo, rpad(' ',15) operador, "
                          "rpad(' ',40) valor1, rpad(' ',40) valor2 from dual where 1 = 0");
}

// Makes the criteria query editable although it selects from dual: changes are held as cached
// updates, and the three update statements contain nothing but a comment. Criterios keeps a
// pointer to Upd, so Upd must live as long as it is in use.
void PreparaCriterios(data::Query& Criterios, data::UpdateSql& Upd)
{
    Upd.ModifySQL.SetText(QStringLiteral("/* inserido para permitir alterar */"));
    Upd.InsertSQL.SetText(QStringLiteral("/* inserido para permitir inserir */"));
    Upd.DeleteSQL.SetText(QStringLiteral("/* inserido para permitir excluir */"));
    Criterios.SQL.SetText(SqlCriterios());
    Criterios.CachedUpdates = true;
    Criterios.UpdateObject = &Upd;
}

namespace {

// One operator the user can choose: the name shown and stored in OPERADOR, the SQL it becomes, and
// how the row's values are turned into its right-hand side.
struct Operador {
    const char* nome;
    const char* sql;
    // Um takes one value and Entre two; Inicio, Fim and Meio place the % after, before or around
    // the value; Nada takes none; Lista splits the first value at its commas.
    enum Valor { Um, Entre, Inicio, Fim, Meio, Nada, Lista } valor;
};

// Names are compared exactly. IGUAL, ENTRE and NULO are also spelled out in the form's event
// handlers, so renaming one here means changing it there too.
const Operador kOperadores[] = {
    {"IGUAL", "=", Operador::Um},          {"DIFERENTE", "<>", Operador::Um},
    {"MAIOR", ">", Operador::Um},          {"MAIOR IGUAL", ">=", Operador::Um},
    {"MENOR", "<", Operador::Um},          {"MENOR IGUAL", "<=", Operador::Um},
    {"ENTRE", "BETWEEN", Operador::Entre}, {"INICIADO", "LIKE", Operador::Inicio},
    {"FINALIZADO", "LIKE", Operador::Fim}, {"CONTENDO", "LIKE", Operador::Meio},
    {"NULO", "IS NULL", Operador::Nada},   {"DENTRO", "IN", Operador::Lista},
};

// Returns a pointer into the constant table, or null for an unknown name, which MontaClausulaWhere
// reports as an invalid criterion.
const Operador* operador(const QString& nome)
{
    for (const Operador& o : kOperadores)
        if (nome == QLatin1String(o.nome))
            return &o;
    return nullptr;
}

QString erroCriterio() { return QStringLiteral("Erro no Critério de Seleção!"); }

// A value as SQL writes it for a field of this type.
QString literal(const QString& valor, const data::Field& campo)
{
    switch (campo.DataType()) {
        case data::FieldType::String:
        case data::FieldType::Memo:
            return QString::fromStdString(data::sql::quoteString(valor.toStdString()));
        case data::FieldType::Date:
        case data::FieldType::DateTime: {
            // Day and month may have one digit, but the year needs four: 5/3/2024 becomes
            // TO_DATE('05/03/2024', 'DD-MM-YYYY'). A LIKE operator on a date field ends here as an
            // invalid date, since the added % does not parse.
            const QDate d = QDate::fromString(valor, QStringLiteral("d/M/yyyy"));
            if (!d.isValid())
                throw TCriterioInvalido(QStringLiteral("Data Inválida!"), true);
            return "TO_DATE('" + d.toString(QStringLiteral("dd/MM/yyyy")) + "', 'DD-MM-YYYY')";
        }
        default: {
            // The user's number format: digits, a sign and the session's decimal separator.
            const QChar sep = data::formatSettings().decimalSeparator;
            // The pattern accepts either separator, and the next test refuses the one the session
            // does not use. With a decimal comma, 1,5 is written as 1.5, while 1.5 and 1.234,5 are
            // refused. An empty value or one carrying a % fails as well.
            static const QRegularExpression digitos(QStringLiteral("^[+-]?\\d+([.,]\\d+)?$"));
            if (!digitos.match(valor).hasMatch() || (valor.contains(sep == '.' ? ',' : '.')))
                throw TCriterioInvalido(erroCriterio(), false);
            QString n = valor;
            n.replace(sep, '.');
            bool ok = false;
            const double d = n.toDouble(&ok);
            if (!ok)
                throw TCriterioInvalido(erroCriterio(), false);
            // The number is written again from the parsed double, with up to 15 significant
            // digits, so the user's own text does not reach the SQL.
            return QString::number(d, 'g', 15);
        }
    }
}

}  // namespace

QStringList OperadoresCriterio()
{
    QStringList nomes;
    for (const Operador& o : kOperadores)
        nomes << QString::fromLatin1(o.nome);
    nomes.sort();
    return nomes;
}

// Returns the marker, a WHERE line and one line per criterion, or an empty list when there are no
// rows. For example, NOME INICIADO AN followed by E and IDADE MAIOR 30 gives "NOME" LIKE 'AN%' and
// then AND "IDADE" > 30. The first bad row throws TCriterioInvalido, so a partial clause is not
// returned. The walk moves the cursor of Criterios.
QStringList MontaClausulaWhere(data::DataSet& Criterios, const data::DataSet& Lista)
{
    QStringList linhas;
    Criterios.CheckBrowseMode();
    for (Criterios.First(); !Criterios.Eof(); Criterios.Next()) {
        const QString nomeCampo = Criterios.FieldByName(QStringLiteral("CAMPO")).AsString().trimmed();
        const data::Field* campo = Lista.FindField(nomeCampo);
        // The field must exist in the list's own result and not be calculated, because the
        // database has no column for a calculated one.
        if (!campo || campo->Calculated())
            throw TCriterioInvalido(erroCriterio(), false);
        const Operador* op = operador(Criterios.FieldByName(QStringLiteral("OPERADOR")).AsString().trimmed());
        if (!op)
            throw TCriterioInvalido(erroCriterio(), false);
        QString conector;
        // The connector of the first row is ignored, since nothing precedes it; later rows must
        // hold E or OU.
        if (!linhas.isEmpty()) {
            const QString c = Criterios.FieldByName(QStringLiteral("CONECTOR")).AsString().trimmed();
            if (c == QLatin1String("E"))
                conector = QStringLiteral("AND");
            else if (c == QLatin1String("OU"))
                conector = QStringLiteral("OR");
            else
                throw TCriterioInvalido(erroCriterio(), false);
        }
        const QString v1 = Criterios.FieldByName(QStringLiteral("VALOR1")).AsString().trimmed();
        const QString v2 = Criterios.FieldByName(QStringLiteral("VALOR2")).AsString().trimmed();
        QString valor;
        switch (op->valor) {
            case Operador::Um: valor = literal(v1, *campo); break;
            case Operador::Entre: valor = literal(v1, *campo) + " AND " + literal(v2, *campo); break;
            case Operador::Inicio: valor = literal(v1 + '%', *campo); break;
            case Operador::Fim: valor = literal('%' + v1, *campo); break;
            case Operador::Meio: valor = literal('%' + v1 + '%', *campo); break;
            case Operador::Nada: break;
            case Operador::Lista: {
                QStringList itens;
                // For a text field, SP, RJ becomes ('SP','RJ'). Each item is trimmed and checked
                // on its own, so one bad item refuses the whole criterion.
                for (const QString& item : v1.split(','))
                    itens << literal(item.trimmed(), *campo);
                valor = '(' + itens.join(',') + ')';
                break;
            }
        }
        // The heading waits until the first row has been accepted; until then the empty list is
        // also what marks that row as the first.
        if (linhas.isEmpty())
            linhas << kClausulaWhere << QStringLiteral("WHERE ");
        linhas << conector + "  " + NomeColunaSQL(campo->FieldName()) + ' ' + QLatin1String(op->sql) + ' ' + valor;
    }
    return linhas;
}

// Prepares the criteria query, builds the controls, binds them and opens the query last. The
// insert handler reads DBComboBox1, so no row may be inserted before that control exists.
TF_FiltroGlobal2::TF_FiltroGlobal2(QObject* owner, const QString& name) : ui::Form(owner, name)
{
    SetCaption(QStringLiteral("Filtro"));
    SetBorderStyle(ui::BorderStyle::Dialog);
    Position = ui::FormPosition::ScreenCenter;
    SetClientSize(640, 330);

    PreparaCriterios(Q_Criterio, Upd_Criterio);
    Q_Criterio.AfterInsert = [this](data::DataSet& d) { Q_CriterioAfterInsert(d); };

    ToolBar1 = new ui::ToolBar(this, QStringLiteral("ToolBar1"));
    ui::setAlign(ToolBar1, ui::Align::Top, 40);
    ui::setColor(ToolBar1, ui::clWhite);
    B_OK = ToolBar1->AddButton(QStringLiteral("B_OK"), QStringLiteral("&OK"), {}, ui::method(this, &TF_FiltroGlobal2::B_OK1Click));
    B_Cancela = ToolBar1->AddButton(QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"), {},
                                    ui::method(this, &TF_FiltroGlobal2::B_Cancela1Click));

    Panel2 = new ui::Panel(this, QStringLiteral("Panel2"));
    ui::setAlign(Panel2, ui::Align::Top, 46);
    // Each header label over its column of editors.
    auto label = [this](const QString& nm, const QString& text, int left, int top, int width) {
        auto* l = new ui::Label(Panel2, nm, text);
        l->setGeometry(left, top, width, 16);
    };
    label(QStringLiteral("Label1"), QStringLiteral("Critério de Seleção"), 8, 4, 220);
    label(QStringLiteral("Label2"), QStringLiteral("Campo"), 64, 26, 164);
    label(QStringLiteral("Label3"), QStringLiteral("Operador"), 234, 26, 120);
    label(QStringLiteral("Label4"), QStringLiteral("Valor"), 360, 26, 134);
    DBNavigator1 = new ui::ToolBar(Panel2, QStringLiteral("DBNavigator1"));
    DBNavigator1->setGeometry(570, 4, 66, 24);
    // Rows are inserted and deleted without asking.
    B_InsereCriterio = DBNavigator1->AddButton(QStringLiteral("B_InsereCriterio"), QStringLiteral("+"),
                                               QStringLiteral("Inserir critério"), [this](QObject*) { Q_Criterio.Insert(); });
    B_ExcluiCriterio = DBNavigator1->AddButton(QStringLiteral("B_ExcluiCriterio"), QStringLiteral("-"),
                                               QStringLiteral("Excluir critério"), [this](QObject*) {
                                                   if (!Q_Criterio.IsEmpty())
                                                       Q_Criterio.Delete();
                                               });

    // The current criterion's row of editors above the list of every criterion.
    DBCtrlGrid1 = new ui::Panel(this, QStringLiteral("DBCtrlGrid1"));
    ui::setAlign(DBCtrlGrid1, ui::Align::Top, 34);
    DBComboBox3 = new ui::DBComboBox(DBCtrlGrid1, QStringLiteral("DBComboBox3"));
    DBComboBox3->SetItems({QStringLiteral("E"), QStringLiteral("OU")});
    DBComboBox3->setGeometry(8, 6, 50, 22);
    DBComboBox1 = new ui::DBComboBox(DBCtrlGrid1, QStringLiteral("DBComboBox1"));
    DBComboBox1->setGeometry(64, 6, 164, 22);
    DBComboBox2 = new ui::DBComboBox(DBCtrlGrid1, QStringLiteral("DBComboBox2"));
    DBComboBox2->SetItems(OperadoresCriterio());
    DBComboBox2->setGeometry(234, 6, 120, 22);
    DBComboBox2->OnChange = ui::method(this, &TF_FiltroGlobal2::DBComboBox2Change);
    DBEdit1 = new ui::DBEdit(DBCtrlGrid1, QStringLiteral("DBEdit1"));
    DBEdit1->setGeometry(360, 6, 134, 22);
    DBEdit1->OnClick = ui::method(this, &TF_FiltroGlobal2::DBEdit1Click);
    DBEdit2 = new ui::DBEdit(DBCtrlGrid1, QStringLiteral("DBEdit2"));
    DBEdit2->setGeometry(500, 6, 134, 22);
    // Matches the initial operator IGUAL, which has no use for a second value; DBEdit2Click
    // changes the cursor when ENTRE is chosen.
    DBEdit2->setCursor(Qt::ForbiddenCursor);
    DBEdit2->OnClick = ui::method(this, &TF_FiltroGlobal2::DBEdit2Click);
    DBEdit2->OnDblClick = ui::method(this, &TF_FiltroGlobal2::DBEdit2Click);
    DBEdit2->OnEnter = ui::method(this, &TF_FiltroGlobal2::DBEdit2Click);
    const std::pair<ui::DataControl*, const char*> campos[] = {
        {DBComboBox3, "CONECTOR"}, {DBComboBox1, "CAMPO"}, {DBComboBox2, "OPERADOR"}, {DBEdit1, "VALOR1"}, {DBEdit2, "VALOR2"}};
    for (const auto& [c, f] : campos) {
        c->SetDataSource(&DS_Criterio);
        c->SetDataField(QString::fromLatin1(f));
    }

    DBGrid_Criterios = new ui::DBGrid(this, QStringLiteral("DBGrid_Criterios"));
    ui::setAlign(DBGrid_Criterios, ui::Align::Client);
    DBGrid_Criterios->SetDataSource(&DS_Criterio);
    DBGrid_Criterios->AddColumn(QStringLiteral("CONECTOR"), QStringLiteral(" "), 50);
    DBGrid_Criterios->AddColumn(QStringLiteral("CAMPO"), QStringLiteral("Campo"), 170);
    DBGrid_Criterios->AddColumn(QStringLiteral("OPERADOR"), QStringLiteral("Operador"), 120);
    DBGrid_Criterios->AddColumn(QStringLiteral("VALOR1"), QStringLiteral("Valor"), 140);
    DBGrid_Criterios->AddColumn(QStringLiteral("VALOR2"), QStringLiteral("Valor"), 140);
    // The grid only shows and selects rows; values are changed in the editors above it, which
    // share its data source.
    DBGrid_Criterios->SetReadOnly(true);

    Q_Criterio.Open();
}

// Runs the dialog and applies the result to MTable. OK becomes true only after MTable has reopened
// with the new text; cancelling, a refused criterion or an exception leaves it false.
void TF_FiltroGlobal2::Filtro(data::Query& MTable)
{
    QStringList campos;
    for (int i = 0; i < MTable.FieldCount(); ++i)
        if (!MTable.Fields(i).Calculated())
            campos << MTable.Fields(i).FieldName();
    DBComboBox1->SetItems(campos);
    CampoDefault = MTable.FieldCount() > 0 ? MTable.Fields(0).FieldName() : QString();
    ParametersValues = SalvaParametros(MTable);
    // Clears the saved parameters on every way out, including the early returns and the
    // exceptions.
    struct Limpa {
        TParametrosFiltro& p;
        ~Limpa() { p.clear(); }
    } limpa{ParametersValues};

    QStringList texto = MTable.SQL.Lines();
    QStringList ordem;
    // Opened only if closed, so criteria entered in an earlier call are still listed when the
    // dialog comes back.
    if (!Q_Criterio.Active())
        Q_Criterio.Open();
    Q_Criterio.First();
    OK = false;

    if (ShowModal() != ui::mrOk)
        return;

    Q_Criterio.CheckBrowseMode();
    Q_Criterio.First();
    const int where = UltimaLinhaMarcador(texto, kClausulaWhere);
    const int orderBy = UltimaLinhaMarcador(texto, kClausulaOrderBy);
    if (orderBy >= 0) {
        ordem = texto.mid(orderBy);
        texto.erase(texto.begin() + orderBy, texto.end());
    }
    if (where >= 0 && where < texto.size())
        texto.erase(texto.begin() + where, texto.end());

    try {
        // With no criteria nothing is appended, so accepting an empty list removes the previous
        // filter.
        texto << MontaClausulaWhere(Q_Criterio, MTable);
    } catch (const TCriterioInvalido& e) {
        if (e.DataInvalida) {
            ui::MessageDlg(QStringLiteral("Data Inválida!\n\rFormato válido : DD/MM/AAAA"), ui::MsgDlgType::Error, ui::mbOK);
            // A bad date leaves by exception after its message, whereas other criterion errors
            // just return; callers have to expect both.
            throw data::Abort();
        }
        ui::MessageDlg(erroCriterio(), ui::MsgDlgType::Error, ui::mbOK);
        return;
    }

    QryTeste.SQL.SetLines(texto);
    if (!TestaCriterio(QryTeste)) {
        ui::MessageDlg(erroCriterio(), ui::MsgDlgType::Error, ui::mbOK);
        return;
    }
    ui::WaitCursor cursor;
    // The ordering, left out of the test, goes back after the new clause. Parameters are restored
    // once the text is in place and before opening, so the query runs with the caller's values.
    MTable.SQL.SetLines(texto + ordem);
    RestauraParametros(MTable, ParametersValues);
    MTable.Open();
    OK = true;
}

// Tells whether the statement runs, by opening it with an added false condition. The line is added
// to Query's own SQL, so the text Filtro later gives to the caller does not contain it.
bool TF_FiltroGlobal2::TestaCriterio(data::Query& Query)
{
    // Without criteria there is no built clause to extend, so the line starts one; otherwise it
    // continues the clause. This relies on Q_Criterio still holding the rows the clause was built
    // from.
    Query.SQL.Add(Q_Criterio.IsEmpty() ? QStringLiteral("WHERE 1 = 0") : QStringLiteral("AND 1 = 0"));
    RestauraParametros(Query, ParametersValues);
    bool aberta = false;
    try {
        Query.Open();
        // Read before the Close below, which would otherwise make the answer false each time.
        aberta = Query.Active();
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception&) {
        // A statement that does not run is the answer, not an error.
    }
    Query.Close();
    return aberta;
}

void TF_FiltroGlobal2::B_OK1Click(QObject*) { SetModalResult(ui::mrOk); }

void TF_FiltroGlobal2::B_Cancela1Click(QObject*) { SetModalResult(ui::mrCancel); }

// Gives a new row a usable start: connector E and operator IGUAL. The first field of the list is
// filled in only when the field combo has nothing selected.
void TF_FiltroGlobal2::Q_CriterioAfterInsert(data::DataSet& d)
{
    d.FieldByName(QStringLiteral("CONECTOR")).SetAsString(QStringLiteral("E"));
    d.FieldByName(QStringLiteral("OPERADOR")).SetAsString(QStringLiteral("IGUAL"));
    if (DBComboBox1->ItemIndex() < 0)
        d.FieldByName(QStringLiteral("CAMPO")).SetAsString(CampoDefault);
}

namespace {
// Keeps the read-only state and the cursor in step, so the pointer shows whether the editor
// accepts typing.
void liberaValor(ui::DBEdit* e, bool libera)
{
    e->SetReadOnly(!libera);
    e->setCursor(libera ? Qt::IBeamCursor : Qt::ForbiddenCursor);
}
}  // namespace

// The first value is locked only for NULO, the one operator that takes no value.
void TF_FiltroGlobal2::DBEdit1Click(QObject*) { liberaValor(DBEdit1, DBComboBox2->Text().trimmed() != QLatin1String("NULO")); }

// The second value opens only for ENTRE. Click, double click and focus all lead here, so the state
// is refreshed however the editor is entered.
void TF_FiltroGlobal2::DBEdit2Click(QObject*) { liberaValor(DBEdit2, DBComboBox2->Text().trimmed() == QLatin1String("ENTRE")); }

// Removes values the new operator does not use: both for NULO, the second for the others except
// ENTRE. Going from ENTRE 10 and 20 to MAIOR keeps 10 and drops 20.
void TF_FiltroGlobal2::DBComboBox2Change(QObject*)
{
    if (!Q_Criterio.Active() || Q_Criterio.IsEmpty())
        return;
    const QString op = DBComboBox2->Text().trimmed();
    if (op == QLatin1String("NULO")) {
        DBEdit1->SetText(QString());
        DBEdit2->SetText(QString());
        // The row is put in edit mode before its fields are cleared; the editors' text is emptied
        // separately, so screen and row agree.
        Q_Criterio.Edit();
        Q_Criterio.FieldByName(QStringLiteral("VALOR1")).Clear();
        Q_Criterio.FieldByName(QStringLiteral("VALOR2")).Clear();
    } else if (op != QLatin1String("ENTRE")) {
        DBEdit2->SetText(QString());
        Q_Criterio.Edit();
        Q_Criterio.FieldByName(QStringLiteral("VALOR2")).Clear();
    }
}

}  // namespace framework
