/*
 * Runs a browse form over a list query: showing it settles which query is filtered, turns the
 * session's rights into button states and opens the list. Filtering and sorting both rewrite a
 * query's SQL text and reopen it. The filter starts from SQL_INICIAL_Filtro, the statement found
 * at the show, and the ULTIMO_ members carry the last choices into the next round. A title click
 * replaces the sort that follows a marker comment. A single row can be reread through the update
 * cache without writing to the database.
 */
#include "framework/C_EntryGrid2.h"

#include "framework/C_FiltroGlobal.h"
#include "framework/U_Listagem.h"
#include "framework/U_Listagem5.h"
#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/data/SqlTokenizer.h"
#include "platform/data/UpdateSql.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Application.h"
#include "platform/ui/Color.h"
#include "platform/ui/GridViews.h"

#include <memory>

namespace framework {

namespace data = platform::data;
namespace ui = platform::ui;

namespace {

// Written into the statement by one sort and searched for by the next as a whole comment token, so
// its text and spacing must match exactly.
const QString kOrderBy = QStringLiteral("/* Clausula ORDER BY */");

// Frees a form when the scope ends, also on failure.
struct FreesForm {
    ui::Form* form;
    ~FreesForm() { form->Free(); }
};

// Sorts by a column, the direction toggled on repeated clicks when asked.
void ordenaPorColuna(ui::DataGridView& grid, const ui::GridColumn& column, bool alterna)
{
    auto* query = dynamic_cast<data::Query*>(grid.Model().DataSet());
    if (!query)
        return;
    // Only a column of the query's own result is written into its SQL.
    const data::Field* field = query->FindField(column.FieldName);
    // A name that is no field of the result, and a calculated field, which has no column in the
    // SQL, leave the sort as it was.
    if (!field || field->Calculated())
        return;
    ui::WaitCursor cursor;

    const QString Q = NomeColunaSQL(field->FieldName());
    const QString texto = query->SQL.Text();
    // The last marker comment of the statement: what follows it is the sort to replace.
    const std::string s = texto.toStdString();
    // Token positions are byte offsets into the UTF-8 text, in which á takes two bytes, so the cut
    // is made on s and not on the QString. Going through tokens also keeps the marker's text
    // inside a string literal from counting.
    std::size_t marca = std::string::npos;
    for (const data::sql::Token& t : data::sql::tokenize(s))
        if (t.is(data::sql::TokenKind::Comment) && t.text == kOrderBy.toStdString())
            marca = t.pos;
    // Without a marker the statement is wrapped as a subquery, which keeps a sort of its own apart
    // from the new one. The marker added below is found next time, so the wrapping happens once.
    QString base = marca == std::string::npos ? "SELECT * FROM (" + texto + ") X"
                                               : QString::fromStdString(s.substr(0, marca));
    // A line break is put back before the marker; without this cut repeated sorts would pile up
    // empty lines.
    while (base.endsWith('\n') || base.endsWith('\r'))
        base.chop(1);

    QString linha = "ORDER BY " + Q;
    // The direction is read from the statement itself: a first click on a column writes ASC with
    // its tag, the second finds that exact text and writes DESC, the third misses it and writes
    // ASC again. Another column starts at ASC.
    if (alterna)
        linha += texto.contains("ORDER BY " + Q + " ASC /* ORDER ASC */") ? QStringLiteral(" DESC /* ORDER DESC */")
                                                                          : QStringLiteral(" ASC /* ORDER ASC */");
    query->SQL.SetText(base + '\n' + kOrderBy + '\n' + linha);
    query->Open();

    // Each browse form that filters this query remembers the column, so its filter dialog starts
    // with the same sort; the direction is not kept.
    for (ui::Form* f : ui::application().Forms())
        if (auto* browse = qobject_cast<TF_EntryGrid2*>(f))
            if (browse->MainTableFiltro == query)
                browse->ULTIMO_ORDER_BY_Filtro = Q;
}

}  // namespace

// No direction is written, which SQL takes as ascending, and a repeated call keeps it so.
void OrdenaGridPorColuna(ui::DataGridView& Grid, const ui::GridColumn& Column) { ordenaPorColuna(Grid, Column, false); }

TF_EntryGrid2::TF_EntryGrid2(QObject* owner, const QString& name) : ui::Form(owner, name)
{
    SetCaption(QStringLiteral("F_EntryGrid2"));
    KeyPreview = true;
    Position = ui::FormPosition::ScreenCenter;

    Panel_ToolBar = new ui::Panel(this, QStringLiteral("Panel_ToolBar"));
    ui::setAlign(Panel_ToolBar, ui::Align::Top, 46);
    ui::setColor(Panel_ToolBar, ui::clWhite);
    Bevel_Panel = new ui::Bevel(Panel_ToolBar, QStringLiteral("Bevel_Panel"));
    ui::setAlign(Bevel_Panel, ui::Align::Bottom, 2);
    Panel_TopToolBar = new ui::Panel(Panel_ToolBar, QStringLiteral("Panel_TopToolBar"));
    ui::setAlign(Panel_TopToolBar, ui::Align::Client);
    ToolBar1 = new ui::ToolBar(Panel_TopToolBar, QStringLiteral("ToolBar1"));
    ui::setAlign(ToolBar1, ui::Align::Client);
    B_Novo = ToolBar1->AddButton(QStringLiteral("B_Novo"), QStringLiteral("&Novo"), QStringLiteral("Cria um novo registro"));
    B_Altera = ToolBar1->AddButton(QStringLiteral("B_Altera"), QStringLiteral("&Altera"), QStringLiteral("Altera o registro corrente"),
                                   ui::method(this, &TF_EntryGrid2::B_AlteraClick));
    B_Exclui = ToolBar1->AddButton(QStringLiteral("B_Exclui"), QStringLiteral("&Exclui"), QStringLiteral("Exclui o registro corrente"),
                                   ui::method(this, &TF_EntryGrid2::B_ExcluiClick));
    ToolButton5 = ToolBar1->AddDivider(QStringLiteral("ToolButton5"));
    B_Filtro = ToolBar1->AddButton(QStringLiteral("B_Filtro"), QStringLiteral("&Filtro"), QStringLiteral("Filtra os dados"),
                                   ui::method(this, &TF_EntryGrid2::B_FiltroClick));
    B_Print = ToolBar1->AddButton(QStringLiteral("B_Print"), QStringLiteral("&Imprime"),
                                  QStringLiteral("Imprime relatório de conferência"),
                                  ui::method(this, &TF_EntryGrid2::B_PrintClick));
    // Printing starts disabled and FormShow does not touch it, so a form that can print has to
    // enable it.
    B_Print->setEnabled(false);
    ToolButton6 = ToolBar1->AddDivider(QStringLiteral("ToolButton6"));
    B_Sair = ToolBar1->AddButton(QStringLiteral("B_Sair"), QStringLiteral("&Sair"), QStringLiteral("Fechar a tela"),
                                 ui::method(this, &TF_EntryGrid2::B_SairClick));

    PopupMenu1 = new ui::PopupMenu(this, QStringLiteral("PopupMenu1"));
    Novo1 = PopupMenu1->Add(QStringLiteral("Novo1"), QStringLiteral("&Novo"), QStringLiteral("Ins"),
                            ui::method(this, &TF_EntryGrid2::Novo1Click));
    Altera1 = PopupMenu1->Add(QStringLiteral("Altera1"), QStringLiteral("&Altera"), QStringLiteral("Alt+Enter"),
                              ui::method(this, &TF_EntryGrid2::Altera1Click));
    Exclui1 = PopupMenu1->Add(QStringLiteral("Exclui1"), QStringLiteral("&Exclui"), QStringLiteral("Ctrl+Del"),
                              ui::method(this, &TF_EntryGrid2::Exclui1Click));
    Filtro1 = PopupMenu1->Add(QStringLiteral("Filtro1"), QStringLiteral("&Filtro"), QStringLiteral("Ctrl+F"),
                              ui::method(this, &TF_EntryGrid2::Filtro1Click));
    Imprime1 = PopupMenu1->Add(QStringLiteral("Imprime1"), QStringLiteral("&Imprime"), QStringLiteral("Ctrl+P"),
                               ui::method(this, &TF_EntryGrid2::Imprime1Click));
    Sair1 = PopupMenu1->Add(QStringLiteral("Sair1"), QStringLiteral("&Sair"), QStringLiteral("Alt+F4"),
                            ui::method(this, &TF_EntryGrid2::Sair1Click));
    Permisses1 = PopupMenu1->Add(QStringLiteral("Permisses1"), QStringLiteral("Permissões"));
    SetPopupMenu(PopupMenu1);

    OnCreate = ui::method(this, &TF_EntryGrid2::FormCreate);
    OnShow = ui::method(this, &TF_EntryGrid2::FormShow);
    OnDestroy = ui::method(this, &TF_EntryGrid2::FormDestroy);
    OnKeyPress = [this](QObject* s, QChar& k) { FormKeyPress(s, k); };
}

void TF_EntryGrid2::FormCreate(QObject*)
{
    U_NORVA::HabilitaLogAuditoria = true;
    U_NORVA::FormCriado = true;
}

void TF_EntryGrid2::FormShow(QObject*)
{
    // A form that sets no filter query of its own filters its main list. MainTable is still
    // required afterwards, since it is the one opened.
    if (!MainTableFiltro)
        SetMaintableFiltro(MainTable);
    if (!MainTable || !MainTableFiltro)
        throw data::DataError(QStringLiteral("%1: a consulta principal (MainTable) não foi definida.").arg(Name()));
    // Both the filter and the row refresh build on this text, so the SQL must be complete when the
    // form is shown.
    SQL_INICIAL_Filtro = MainTableFiltro->SQL.Text();
    U_NORVA::FormAtivo = Name();
    ui::application().ProcessMessages();

    const U_NORVA::DireitosSessao direitos = U_NORVA::LeDireitosSessao();
    NO_Insert = direitos.NO_Insert;
    NO_Update = direitos.NO_Update;
    NO_Delete = direitos.NO_Delete;

    B_Novo->setEnabled(!NO_Insert);
    // A denied update only changes the caption and leaves the button enabled, whereas a denied
    // insert or delete disables its button.
    B_Altera->SetCaption(NO_Update ? QStringLiteral("&Visualiza") : QStringLiteral("&Altera"));
    B_Exclui->setEnabled(!NO_Delete);
    Novo1->SetEnabled(B_Novo->isEnabled());
    Altera1->SetEnabled(B_Altera->isEnabled());
    Exclui1->SetEnabled(B_Exclui->isEnabled());

    MainTable->Open();
}

void TF_EntryGrid2::FormDestroy(QObject*)
{
    if (MainTable)
        MainTable->Close();
    U_NORVA::FormAtivo.clear();
}

void TF_EntryGrid2::FormKeyPress(QObject*, QChar& Key)
{
    if (Key != QChar('\r'))
        return;
    Key = QChar();
    SelectNext();
}

void TF_EntryGrid2::B_SairClick(QObject*) { Close(); }

void TF_EntryGrid2::B_AlteraClick(QObject*) {}

void TF_EntryGrid2::B_ExcluiClick(QObject*) {}

void TF_EntryGrid2::Novo1Click(QObject*) { B_Novo->Click(); }

void TF_EntryGrid2::Altera1Click(QObject*) { B_Altera->Click(); }

void TF_EntryGrid2::Exclui1Click(QObject*) { B_Exclui->Click(); }

void TF_EntryGrid2::Filtro1Click(QObject*) { B_Filtro->Click(); }

void TF_EntryGrid2::Imprime1Click(QObject*) { B_Print->Click(); }

void TF_EntryGrid2::Sair1Click(QObject*) { B_Sair->Click(); }

void TF_EntryGrid2::B_PrintClick(QObject*)
{
    const QString titulo = QStringLiteral("Listagem ") + Caption();
    // Grid wins over the views, and cxGridTV over cxGridBandTV; with none of them set nothing is
    // printed.
    if (Grid) {
        auto listagem = std::make_unique<TF_Listagem>();
        F_Listagem = listagem.get();
        // Declared after listagem and so destroyed before it: the global is null again by the time
        // the report is freed, also when the preview throws.
        struct Clears {
            ~Clears() { F_Listagem = nullptr; }
        } clears;
        listagem->CriaRelatorio(*Grid);
        listagem->QRLabel1.Text = titulo;
        listagem->Preview(this);
    } else if (cxGridTV || cxGridBandTV) {
        auto listagem = std::make_unique<TF_Listagem5>();
        F_Listagem5 = listagem.get();
        struct Clears {
            ~Clears() { F_Listagem5 = nullptr; }
        } clears;
        if (cxGridTV)
            listagem->CriaRelatorio(*cxGridTV);
        else
            listagem->CriaRelatorio(*cxGridBandTV);
        listagem->QRLabel1.Text = titulo;
        listagem->Preview(this);
    }
}

void TF_EntryGrid2::B_FiltroClick(QObject*) { filtra(false, nullptr); }

void TF_EntryGrid2::AplicaFiltro(const QString& Condicao) { filtra(true, &Condicao); }

void TF_EntryGrid2::filtra(bool oculto, const QString* condicao)
{
    if (!MainTableFiltro)
        SetMaintableFiltro(MainTable);
    if (!MainTableFiltro)
        throw data::DataError(QStringLiteral("%1: a consulta principal (MainTable) não foi definida.").arg(Name()));
    data::Query& alvo = *MainTableFiltro;
    const QString atual = alvo.SQL.Text();

    QString novo, criterio, ordem, extra;
    TParametrosFiltro parametros;
    {
        // The dialog lives only inside this block, so its results are copied out before it is
        // freed and before the list reopens.
        auto* dialogo = ui::CreateForm<TF_FiltroGlobal>(this);
        FreesForm frees{dialogo};
        // The dialog gets the initial statement, not the filtered one, so a new criterion takes
        // the place of the last instead of piling onto it.
        dialogo->SQL_MAINTABLE = SQL_INICIAL_Filtro;
        dialogo->MemoWhere->SetText(ULTIMO_CRITERIO_Filtro);
        // After AplicaFiltro with ATIVO = 1, a later click on the filter button passes that
        // condition again.
        dialogo->CONDICAO_EXTRA = condicao ? *condicao : ULTIMA_CONDICAO_EXTRA;
        dialogo->ListFieldOrderSelect->clear();
        dialogo->ListFieldOrderSelect->addItems(FromCommaText(ULTIMO_ORDER_BY_Filtro));
        novo = dialogo->Filtro(alvo, oculto);
        parametros = dialogo->ParametersValues;
        criterio = dialogo->MemoWhere->Text();
        QStringList itens;
        for (int i = 0; i < dialogo->ListFieldOrderSelect->count(); ++i)
            itens << dialogo->ListFieldOrderSelect->item(i)->text();
        ordem = CommaText(itens);
        extra = dialogo->CONDICAO_EXTRA;
    }
    // The same statement again means no reopening, and the remembered choices stay as they were.
    if (novo.compare(atual, Qt::CaseInsensitive) == 0)
        return;

    ULTIMO_CRITERIO_Filtro = criterio;
    ULTIMO_ORDER_BY_Filtro = ordem;
    if (condicao)
        ULTIMA_CONDICAO_EXTRA = extra;
    ui::WaitCursor cursor;
    alvo.SQL.SetText(novo);
    // The values go in after the new text, to which they belong, and before Open, which needs
    // them.
    RestauraParametros(alvo, parametros);
    alvo.Open();
}

void TF_EntryGrid2::OnCliqueTitulo(ui::GridColumn& Column)
{
    // The grid whose title was clicked, which need not be Grid.
    for (ui::DataGridView* grid : findChildren<ui::DataGridView*>()) {
        if (grid->Model().VisibleIndexOf(&Column) >= 0) {
            ordenaPorColuna(*grid, Column, true);
            return;
        }
    }
}

void TF_EntryGrid2::AtualizaValueFields(const QString& pChaveUnica)
{
    if (!MainTable)
        throw data::DataError(QStringLiteral("%1: a consulta principal (MainTable) não foi definida.").arg(Name()));
    data::Query& tabela = *MainTable;
    if (!tabela.CachedUpdates)
        throw data::DataError(QStringLiteral("%1: a consulta principal não usa atualizações em cache.").arg(Name()));
    // The key is a column of the list itself; its name is written quoted.
    data::Field& chave = tabela.FieldByName(pChaveUnica);

    // The row is refreshed through the cache with a modify statement that writes nothing,
    // so that the list's post handlers run and the table stays as it is.
    std::unique_ptr<data::UpdateSql> semObjeto;
    data::UpdateSql* atualizacao = tabela.UpdateObject;
    if (!atualizacao) {
        semObjeto = std::make_unique<data::UpdateSql>();
        atualizacao = semObjeto.get();
    }
    // A copy, because the statement is emptied further down and must come back for real edits. The
    // guard that refers to it is declared after semObjeto and so runs before that object dies,
    // which keeps UpdateObject from pointing to freed memory.
    const QStringList modificacao = atualizacao->ModifySQL.Lines();
    struct Restores {
        data::Query& tabela;
        data::UpdateSql* atualizacao;
        const QStringList& modificacao;
        bool temporario;
        ~Restores()
        {
            atualizacao->ModifySQL.SetLines(modificacao);
            if (temporario)
                tabela.UpdateObject = nullptr;
        }
    } restores{tabela, atualizacao, modificacao, semObjeto != nullptr};
    if (semObjeto)
        tabela.UpdateObject = semObjeto.get();

    data::Query consulta;
    // The initial statement is used, so a row that no longer meets the current filter can still be
    // found.
    consulta.SQL.Add("SELECT * FROM ( " + SQL_INICIAL_Filtro + " )");
    consulta.SQL.Add(" WHERE " + NomeColunaSQL(chave.FieldName()) + " = :pChaveUnica");
    data::Params& params = consulta.GetParams();
    // The key parameter takes the current row's value; the others are matched by position with the
    // list's, index 0 with index 0, and one beyond the list's count is left unset.
    for (int i = 0; i < params.Count(); ++i) {
        data::Param& p = params[i];
        if (p.Name().compare(QStringLiteral("pChaveUnica"), Qt::CaseInsensitive) == 0) {
            p.DataType = chave.DataType();
            p.setValue(chave.value());
        } else if (i < tabela.ParamCount()) {
            const data::Param& origem = tabela.GetParams()[i];
            p.DataType = origem.DataType;
            p.setValue(origem.value());
        }
    }
    consulta.Open();
    // When the key finds no row, the list's copy stays as it is; the guard still puts the update
    // object back.
    if (consulta.IsEmpty())
        return;

    atualizacao->ModifySQL.Clear();
    tabela.Edit();
    // Values go by position, so both results need the same column order; with 8 fields against 6
    // the first 6 are looked at, and calculated ones are skipped.
    for (int i = 0; i < tabela.FieldCount() && i < consulta.FieldCount(); ++i)
        if (!tabela.Fields(i).Calculated())
            tabela.Fields(i).setValue(consulta.Fields(i).value());
    tabela.ApplyUpdates();
    // Marks the cached change as done, so the refresh is not left pending for a later apply.
    tabela.CommitUpdates();
}

}  // namespace framework
