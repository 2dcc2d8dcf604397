/*
 * Runs the fifth-generation search on a grid view whose columns are bound afresh at each Open, and
 * returns the chosen values as a list of texts. Open wraps and opens the statement, maps fields to
 * columns and shows the form; FormShow then starts the first search, which adds the flag condition
 * from linhaExtraPesquisa. In multiple selection the ticks live in the SEL field of the cached
 * rows, where Open collects them after OK. The search panel, the row painting and the flag
 * condition all depend on campoAtivo_ and painelAtivo_, which Open sets.
 */
#include "framework/C_PesquisaGlobal5Report.h"

#include "framework/C_FiltroGlobal2.h"

#include "platform/data/Errors.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"

#include <QHeaderView>

namespace framework {

namespace data = platform::data;
namespace ui = platform::ui;

TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report = nullptr;

namespace {
const QString kSel = QStringLiteral("SEL");
constexpr int kColunasDados = 9;
}  // namespace

TF_PesquisaGlobal5Report::TF_PesquisaGlobal5Report(QObject* owner, const QString& name) : TF_PesquisaGlobal5(owner, name)
{
    SetClientSize(760, 460);
    // These handlers hide the inherited ones without being virtual, and the base constructor has
    // already wired its own. Without this and the next line the button and the showing of the form
    // would skip the flag check and the first search.
    B_Localiza->OnClick = ui::method(this, &TF_PesquisaGlobal5Report::B_LocalizaClick);
    OnShow = ui::method(this, &TF_PesquisaGlobal5Report::FormShow);
    // Ticks stay in memory.
    Query.CachedUpdates = true;

    pnlAtivo = new ui::Panel(Panel1, QStringLiteral("pnlAtivo"));
    pnlAtivo->setGeometry(330, 32, 220, 26);
    pnlAtivo->SetBevelOuter(ui::BevelKind::None);
    chkAtivos = new ui::CheckBox(pnlAtivo, QStringLiteral("chkAtivos"), QStringLiteral("Ativos"));
    chkAtivos->setGeometry(4, 2, 90, 20);
    chkAtivos->SetChecked(true);
    chkInativos = new ui::CheckBox(pnlAtivo, QStringLiteral("chkInativos"), QStringLiteral("Inativos"));
    chkInativos->setGeometry(100, 2, 90, 20);
    // Either box repeats the search at once, even while B_Localiza is disabled for lack of text.
    // ajustando_ mutes this while FormShow sets both boxes.
    for (ui::CheckBox* c : {chkAtivos, chkInativos})
        c->OnClick = [this](QObject* s) {
            if (!ajustando_)
                B_LocalizaClick(s);
        };

    pnlMultiplasSelecao = new ui::Panel(this, QStringLiteral("pnlMultiplasSelecao"));
    ui::setAlign(pnlMultiplasSelecao, ui::Align::Bottom, 34);
    auto* barra = new ui::ToolBar(pnlMultiplasSelecao, QStringLiteral("ToolBar2"));
    ui::setAlign(barra, ui::Align::Client);
    btnSelecionarTodos = barra->AddButton(QStringLiteral("btnSelecionarTodos"), QStringLiteral("Selecionar Todos"), {},
                                          ui::method(this, &TF_PesquisaGlobal5Report::btnSelecionarTodosClick));
    btnDesmarcarTodos = barra->AddButton(QStringLiteral("btnDesmarcarTodos"), QStringLiteral("Desmarcar Todos"), {},
                                         ui::method(this, &TF_PesquisaGlobal5Report::btnDesmarcarTodosClick));
    btnInverterSelecao = barra->AddButton(QStringLiteral("btnInverterSelecao"), QStringLiteral("Inverter Seleção"), {},
                                          ui::method(this, &TF_PesquisaGlobal5Report::btnInverterSelecaoClick));

    // The grid view takes the plain grid's place.
    DBGrid1->setVisible(false);
    cxGrid1DBTableView1 = new ui::GridTableView(this, QStringLiteral("cxGrid1DBTableView1"));
    ui::setAlign(cxGrid1DBTableView1, ui::Align::Client);
    cxGrid1DBTableView1->SetDataSource(&DataSource1);
    // Open relies on this order: index 0 is the check column, 1 to 9 hold data, and the last,
    // index 10, holds the flag.
    cxGrid1DBTableView1->CreateColumn(QStringLiteral("grdColunSelecionado"), {}, {}, 30);
    for (int i = 1; i <= kColunasDados; ++i)
        cxGrid1DBTableView1->CreateColumn(QStringLiteral("grdColuna%1").arg(i), {});
    cxGrid1DBTableView1->CreateColumn(QStringLiteral("grdAtivo"), {}).Visible = false;
    cxGrid1DBTableView1->ColumnsChanged();
    cxGrid1DBTableView1->Table().SetReadOnly(true);
    ui::setPopupMenu(&cxGrid1DBTableView1->Table(), PopupMenu1);
    cxGrid1DBTableView1->OnCellDblClick = ui::method(this, &TF_PesquisaGlobal5Report::cxGrid1DBTableView1DblClick);
    cxGrid1DBTableView1->OnCustomDrawCell = [this](ui::CellPaint& c) {
        // The check column shows its tick rather than the 0/1 of SEL.
        if (c.Col && c.Col->Name == QLatin1String("grdColunSelecionado") && !c.Col->FieldName.isEmpty())
            c.Text = c.CellValue().toString() == QLatin1String("1") ? QStringLiteral("\u2611") : QStringLiteral("\u2610");
        // The highlight is tested first, so a selected inactive row shows white text, not red.
        if (c.Selected || c.CurrentRow) {
            c.Background = ui::Color{6956042u};
            c.FontColor = ui::clWhite;
        } else if (painelAtivo_ && c.Value(campoAtivo_).toString() != QLatin1String("1")) {
            c.FontColor = ui::clRed;
        } else {
            c.FontColor = ui::clBlack;
        }
    };
}

// Sql is cleared too, so the caller must fill the parameters again before each Open.
void TF_PesquisaGlobal5Report::reinicia() { parametrosPesquisa = TParametrosPesquisa(); }

std::unique_ptr<QStringList> TF_PesquisaGlobal5Report::Open()
{
    // Declared outside the try block, so the query is closed on each way out, after the values
    // have been copied into the result.
    struct Fecha {
        data::Query& q;
        ~Fecha() { q.Close(); }
    } fecha{Query};
    try {
        // A copy, so that reinicia can reset the member without touching the values in use here.
        const TParametrosPesquisa p = parametrosPesquisa;
        const bool multipla = p.utilizaMultiplasSelecao;
        pnlMultiplasSelecao->setVisible(multipla);

        campoAtivo_ = p.nomeCampoAtivo.trimmed();
        // Without a given name, the text ATIVO anywhere in the statement, in any case, selects a
        // field of that name. The check after opening turns a name the result lacks into an error,
        // and so into a null result.
        if (campoAtivo_.isEmpty() && p.Sql.toUpper().contains(QStringLiteral("ATIVO")))
            campoAtivo_ = QStringLiteral("ATIVO");

        Query.Close();
        // As a derived table, the caller's statement can have its own joins and WHERE; the search
        // conditions then see just its output columns, by name.
        Query.SQL.SetLines({QStringLiteral("SELECT T.*  FROM ("), p.Sql, QStringLiteral(") T "), kClausulaWhere,
                            kClausulaOrderBy});
        Query.Open();
        if (!campoAtivo_.isEmpty() && !Query.FindField(campoAtivo_))
            throw data::DataError(QStringLiteral("Campo de situação inexistente: %1").arg(campoAtivo_));
        painelAtivo_ = !campoAtivo_.isEmpty();
        pnlAtivo->setVisible(painelAtivo_);

        // The searchable columns: the flag has its own boxes and SEL is no data, so both stay out.
        // Fields beyond the grid's last data column are still listed.
        QStringList campos;
        for (int i = 0; i < Query.FieldCount(); ++i) {
            const QString n = Query.Fields(i).FieldName();
            if ((painelAtivo_ && n.compare(campoAtivo_, Qt::CaseInsensitive) == 0) || (multipla && n.compare(kSel, Qt::CaseInsensitive) == 0))
                continue;
            campos << n;
        }
        auto& colunas = cxGrid1DBTableView1->Columns();
        // The view is reused, so bindings left by the previous Open must go first.
        for (ui::GridColumn& c : colunas) {
            c.FieldName.clear();
            c.Visible = false;
        }
        // Field k on column k in multiple selection (SEL on the check column), else on k + 1.
        const int desloca = multipla ? 0 : 1;
        // The limit gives nine fields in single selection (0 to 8 on columns 1 to 9) and ten in
        // multiple (SEL on 0, then 1 to 9). A flag field leaves its column hidden: as field 2 in
        // single selection it leaves column 3 unused.
        for (int i = 0; i < Query.FieldCount() && i + desloca <= kColunasDados; ++i) {
            const QString n = Query.Fields(i).FieldName();
            if (painelAtivo_ && n.compare(campoAtivo_, Qt::CaseInsensitive) == 0)
                continue;
            ui::GridColumn& c = colunas[std::size_t(i + desloca)];
            c.FieldName = n;
            c.Visible = true;
        }
        ui::GridColumn& sel = colunas[0];
        sel.Alignment = Qt::AlignCenter;
        if (multipla)
            sel.Title = QStringLiteral(" ");
        // An empty campoAtivo_ also clears a binding from an earlier use.
        colunas.back().FieldName = campoAtivo_;
        colunas.back().Visible = false;
        cxGrid1DBTableView1->ColumnsChanged();
        QHeaderView* h = cxGrid1DBTableView1->Table().horizontalHeader();
        h->setSectionResizeMode(campos.size() > 3 ? QHeaderView::ResizeToContents : QHeaderView::Stretch);
        if (multipla) {
            // Must follow the call above, which sets the mode of all sections and would undo this
            // one.
            h->setSectionResizeMode(0, QHeaderView::Fixed);
            h->resizeSection(0, 30);
        }

        ComboBox1->SetItems(campos);
        // Positions count within campos, without SEL and the flag: DefaultField 2 is index 1, its
        // second entry.
        ComboBox1->SetItemIndex(p.DefaultField - 1);
        ComboBox2->SetItemIndex(p.DefaultOperator - 1);
        // Makes the inherited FormShow put the focus in the search edit.
        Tag = 1;
        Panel1->setVisible(true);
        B_Localiza->setVisible(true);

        if (ShowModal() != ui::mrOk) {
            reinicia();
            return nullptr;
        }
        auto result = std::make_unique<QStringList>();
        Query.CheckBrowseMode();
        if (multipla) {
            // A search with a single hit confirms at once, before the user could tick it, so a
            // lone row counts as chosen whatever its SEL. Otherwise OK without ticks gives an
            // empty list, not null. ResultField is used unshifted because SEL takes index 0: 1
            // reads the field right after it.
            if (Query.RecordCount() == 1) {
                Query.First();
                *result << Query.Fields(p.ResultField).AsString();
            } else {
                for (Query.First(); !Query.Eof(); Query.Next())
                    if (Query.FieldByName(kSel).AsInteger() == 1)
                        *result << Query.Fields(p.ResultField).AsString();
            }
        } else {
            *result << Query.Fields(p.ResultField - 1).AsString();
        }
        reinicia();
        return result;
    } catch (const std::exception&) {
        // A bad statement or a missing column: nothing, and the next use starts afresh.
        reinicia();
        return nullptr;
    }
}

// The line starts with AND because it continues the search's WHERE line. With both boxes ticked no
// condition is needed; with neither, B_LocalizaClick has already stopped the search. For Ativos
// alone the flag must equal 1.
QString TF_PesquisaGlobal5Report::linhaExtraPesquisa() const
{
    if (!painelAtivo_)
        return QString();
    const QString coluna = NomeColunaSQL(campoAtivo_);
    if (chkAtivos->Checked() && !chkInativos->Checked())
        return " AND " + coluna + " = 1 ";
    if (!chkAtivos->Checked() && chkInativos->Checked())
        return " AND " + coluna + " = 0 ";
    return QStringLiteral("");
}

// Each showing starts with active rows alone. The boxes change while ajustando_ is set, so one
// search runs instead of one per box.
void TF_PesquisaGlobal5Report::FormShow(QObject* Sender)
{
    TF_PesquisaGlobal5::FormShow(Sender);
    ajustando_ = true;
    chkAtivos->SetChecked(true);
    chkInativos->SetChecked(false);
    ajustando_ = false;
    // Must stay last: with two or more rows this call leaves by Abort.
    B_LocalizaClick(Sender);
}

void TF_PesquisaGlobal5Report::B_LocalizaClick(QObject* Sender)
{
    // Unticking the last box also ends up here, through the box's own click. Abort keeps the rows
    // of the previous search.
    if (painelAtivo_ && !chkAtivos->Checked() && !chkInativos->Checked()) {
        ui::MessageDlg(QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !"), ui::MsgDlgType::Information,
                       ui::mbOK);
        throw data::Abort();
    }
    TF_PesquisaGlobal5::B_LocalizaClick(Sender);
}

void TF_PesquisaGlobal5Report::cxGrid1DBTableView1DblClick(QObject*)
{
    if (Query.IsEmpty())
        return;
    // Multiple selection reads ticks, so the clicked row is ticked before confirming; rows ticked
    // earlier stay in the result.
    if (pnlMultiplasSelecao->isVisibleTo(this)) {
        Query.Edit();
        Query.FieldByName(kSel).SetAsInteger(1);
        Query.Post();
    }
    B_OKClick(this);
}

// Walks the rows of the last search and writes back what the rule makes of each SEL. Controls are
// disabled so the grid does not follow the cursor.
void TF_PesquisaGlobal5Report::marca(const std::function<int(int)>& regra)
{
    if (!Query.Active() || Query.IsEmpty())
        return;
    const data::Bookmark atual = Query.GetBookmark();
    Query.DisableControls();
    struct Volta {
        data::Query& q;
        data::Bookmark b;
        // Runs even when the loop throws. The cursor goes back before the controls are enabled, so
        // they resume on the original row.
        ~Volta()
        {
            if (q.BookmarkValid(b))
                q.GotoBookmark(b);
            q.EnableControls();
        }
    } volta{Query, atual};
    for (Query.First(); !Query.Eof(); Query.Next()) {
        data::Field& sel = Query.FieldByName(kSel);
        Query.Edit();
        sel.SetAsInteger(regra(sel.AsInteger()));
        Query.Post();
    }
}

void TF_PesquisaGlobal5Report::btnSelecionarTodosClick(QObject*) { marca([](int) { return 1; }); }
void TF_PesquisaGlobal5Report::btnDesmarcarTodosClick(QObject*) { marca([](int) { return 0; }); }
// Anything other than 1 counts as unticked and becomes 1.
void TF_PesquisaGlobal5Report::btnInverterSelecaoClick(QObject*) { marca([](int v) { return v == 1 ? 0 : 1; }); }
void TF_PesquisaGlobal5Report::B_SairClick(QObject*) { Close(); }
void TF_PesquisaGlobal5Report::B_SairClick2(QObject*) { Close(); }

}  // namespace framework
