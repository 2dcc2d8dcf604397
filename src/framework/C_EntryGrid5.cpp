/*
 * Runs a browse window: a toolbar and a popup menu act on MainTable, and the button states follow
 * the session's rights and whether the list has rows. FormShow opens the criteria query, reads the
 * rights and then opens MainTable, whose open, post and delete events lead back to
 * Ativa_Desativa_Botoes. The menu items click the matching buttons, so both routes end in the same
 * handler. The grid pointers start null: printing needs one of them, and CliqueTitulo needs Grid.
 */
#include "framework/C_EntryGrid5.h"

#include "framework/U_Listagem5.h"
#include "framework/U_NORVA.h"

#include "platform/ui/AlignLayout.h"
#include "platform/ui/Application.h"
#include "platform/ui/Color.h"
#include "platform/ui/GridViews.h"

#include <memory>

namespace framework {

namespace data = platform::data;
namespace ui = platform::ui;

void CopiaRegistros(data::DataSet& Destino, data::DataSet& Origem)
{
    // Reopening drops the rows left by an earlier copy; without it they would pile up from one
    // filtering to the next.
    Destino.Close();
    Destino.Open();
    Origem.CheckBrowseMode();
    for (Origem.First(); !Origem.Eof(); Origem.Next()) {
        Destino.Append();
        // Fields pair up by position, not by name, so both datasets need the same column order.
        // With 5 fields in Destino and 3 in Origem, only positions 0 to 2 are written.
        for (int i = 0; i < Destino.FieldCount() && i < Origem.FieldCount(); ++i)
            Destino.Fields(i).setValue(Origem.Fields(i).value());
        Destino.Post();
    }
}

TF_EntryGrid5::TF_EntryGrid5(QObject* owner, const QString& name) : ui::Form(owner, name)
{
    SetCaption(QStringLiteral("EntryGrid5"));
    KeyPreview = true;
    Position = ui::FormPosition::ScreenCenter;

    PreparaCriterios(Q_Criterio_Filtro2, Upd_Criterio);
    MainTable.CachedUpdates = true;
    MainTable.UpdateObject = &UPD_MainTable;
    MainTable.AfterOpen = [this](data::DataSet& d) { MainTableAfterOpen(d); };
    MainTable.AfterPost = [this](data::DataSet& d) { MainTableAfterPost(d); };
    MainTable.AfterDelete = [this](data::DataSet& d) { MainTableAfterDelete(d); };

    Template_Panel1 = new ui::Panel(this, QStringLiteral("Template_Panel1"));
    ui::setAlign(Template_Panel1, ui::Align::Top, 46);
    Template_Panel1->SetBevelOuter(ui::BevelKind::None);
    Panel_ToolBar = new ui::Panel(Template_Panel1, QStringLiteral("Panel_ToolBar"));
    ui::setAlign(Panel_ToolBar, ui::Align::Client);
    ui::setColor(Panel_ToolBar, ui::clWhite);
    Bevel_Panel = new ui::Bevel(Panel_ToolBar, QStringLiteral("Bevel_Panel"));
    ui::setAlign(Bevel_Panel, ui::Align::Bottom, 2);
    Panel_TopToolBar = new ui::Panel(Panel_ToolBar, QStringLiteral("Panel_TopToolBar"));
    ui::setAlign(Panel_TopToolBar, ui::Align::Client);
    ToolBar1 = new ui::ToolBar(Panel_TopToolBar, QStringLiteral("ToolBar1"));
    ui::setAlign(ToolBar1, ui::Align::Client);
    // Without a click argument the button gets an empty handler, as B_Novo does, and an heir has
    // to bind one. Hints are decoded as UTF-8 because of accented letters, as in "relatório".
    auto botao = [this](const char* nm, const char* caption, const char* hint, ui::Notify click = {}) {
        return ToolBar1->AddButton(QString::fromLatin1(nm), QString::fromUtf8(caption), QString::fromUtf8(hint), std::move(click));
    };
    B_Novo = botao("B_Novo", "&Novo", "Cria um novo registro");
    B_Altera = botao("B_Altera", "&Altera", "Altera o registro corrente", ui::method(this, &TF_EntryGrid5::B_AlteraClick));
    B_Exclui = botao("B_Exclui", "&Exclui", "Exclui o registro corrente", ui::method(this, &TF_EntryGrid5::B_ExcluiClick));
    B_Localiza = botao("B_Localiza", "&Localiza", "Localiza um registro", ui::method(this, &TF_EntryGrid5::B_LocalizaClick));
    B_Pesquisa_Principal = botao("B_Pesquisa_Principal", "&Pesquisa", "Localiza um registro");
    B_Pesquisa_Principal->setVisible(false);
    B_Filtro = botao("B_Filtro", "&Filtro", "Filtra os dados", ui::method(this, &TF_EntryGrid5::B_FiltroClick));
    B_Print = botao("B_Print", "&Imprime", "Imprime relatório de conferência", ui::method(this, &TF_EntryGrid5::B_PrintClick));
    B_Sair = botao("B_Sair", "&Sair", "Fechar a janela", ui::method(this, &TF_EntryGrid5::B_SairClick));

    PopupMenu1 = new ui::PopupMenu(this, QStringLiteral("PopupMenu1"));
    Novo1 = PopupMenu1->Add(QStringLiteral("Novo1"), QStringLiteral("&Novo"), QStringLiteral("Ins"), ui::method(this, &TF_EntryGrid5::Novo1Click));
    Altera1 = PopupMenu1->Add(QStringLiteral("Altera1"), QStringLiteral("&Altera"), QStringLiteral("Alt+Enter"),
                              ui::method(this, &TF_EntryGrid5::Altera1Click));
    Exclui1 = PopupMenu1->Add(QStringLiteral("Exclui1"), QStringLiteral("&Exclui"), QStringLiteral("Ctrl+Del"),
                              ui::method(this, &TF_EntryGrid5::Exclui1Click));
    PopupMenu1->AddSeparator(QStringLiteral("N1"));
    Filtro1 = PopupMenu1->Add(QStringLiteral("Filtro1"), QStringLiteral("&Filtro"), QStringLiteral("Ctrl+F"),
                              ui::method(this, &TF_EntryGrid5::Filtro1Click));
    Imprime1 = PopupMenu1->Add(QStringLiteral("Imprime1"), QStringLiteral("&Imprime"), QStringLiteral("Ctrl+P"),
                               ui::method(this, &TF_EntryGrid5::Imprime1Click));
    PopupMenu1->AddSeparator(QStringLiteral("N2"));
    Sair1 = PopupMenu1->Add(QStringLiteral("Sair1"), QStringLiteral("&Sair"), QStringLiteral("Alt+F4"), ui::method(this, &TF_EntryGrid5::Sair1Click));
    SetPopupMenu(PopupMenu1);

    siLang_F_EntryGrid5 = new ui::LangComponent(this, QStringLiteral("siLang_F_EntryGrid5"));
    auto* l = siLang_F_EntryGrid5;
    // The last three texts are Portuguese, Spanish and English, in that order. B_PrintClick reads
    // this entry back by the same key and property.
    l->Add(QStringLiteral("IDS_0"), QStringLiteral("Text"), QStringLiteral("Listagem "), QStringLiteral("Listado"), QStringLiteral("Report"));
    for (const char* c : {"B_Novo", "Novo1"})
        l->Add(QString::fromLatin1(c), QStringLiteral("Caption"), QStringLiteral("&Novo"), QStringLiteral("&Nuevo"), QStringLiteral("&New"));
    for (const char* c : {"B_Altera", "Altera1"})
        l->Add(QString::fromLatin1(c), QStringLiteral("Caption"), QStringLiteral("&Altera"), QStringLiteral("&Edita"), QStringLiteral("&Edit"));
    for (const char* c : {"B_Exclui", "Exclui1"})
        l->Add(QString::fromLatin1(c), QStringLiteral("Caption"), QStringLiteral("&Exclui"), QStringLiteral("&Borra"), QStringLiteral("&Delete"));
    l->Add(QStringLiteral("B_Localiza"), QStringLiteral("Caption"), QStringLiteral("&Localiza"), QStringLiteral("En&contra"), QStringLiteral("&Find"));
    for (const char* c : {"B_Filtro", "Filtro1"})
        l->Add(QString::fromLatin1(c), QStringLiteral("Caption"), QStringLiteral("&Filtro"), QStringLiteral("&Filtro"), QStringLiteral("&Filter"));
    for (const char* c : {"B_Print", "Imprime1"})
        l->Add(QString::fromLatin1(c), QStringLiteral("Caption"), QStringLiteral("&Imprime"), QStringLiteral("&Imprime"), QStringLiteral("&Print"));
    for (const char* c : {"B_Sair", "Sair1"})
        l->Add(QString::fromLatin1(c), QStringLiteral("Caption"), QStringLiteral("&Sair"), QStringLiteral("&Salir"), QStringLiteral("E&xit"));

    OnCreate = ui::method(this, &TF_EntryGrid5::FormCreate);
    OnShow = ui::method(this, &TF_EntryGrid5::FormShow);
    OnClose = [this](QObject* s, ui::CloseAction& a) { FormClose(s, a); };
    OnDestroy = ui::method(this, &TF_EntryGrid5::FormDestroy);
    OnKeyPress = [this](QObject* s, QChar& k) { FormKeyPress(s, k); };
}

void TF_EntryGrid5::FormCreate(QObject*) { U_NORVA::HabilitaLogAuditoria = true; }

void TF_EntryGrid5::FormShow(QObject*)
{
    U_NORVA::FormAtivo = Name();
    // Opened here and closed in FormClose, so the criteria last as long as one showing of the
    // form.
    Q_Criterio_Filtro2.Open();
    ui::application().ProcessMessages();
    // The rights must be in place before MainTable opens: its AfterOpen event already sets the
    // buttons from these flags.
    const U_NORVA::DireitosSessao d = U_NORVA::LeDireitosSessao();
    NO_Insert = d.NO_Insert;
    NO_Update = d.NO_Update;
    NO_Delete = d.NO_Delete;
    MainTable.Open();
    Ativa_Desativa_Botoes();
}

void TF_EntryGrid5::Ativa_Desativa_Botoes()
{
    // Inserting depends on the right alone, since an empty list can still take a first row.
    B_Novo->setEnabled(!NO_Insert);
    const bool linhas = MainTable.Active() && !MainTable.IsEmpty();
    // isVisibleTo asks whether the button would show once its parent does, so the test also works
    // before the window is on screen. A hidden button keeps the enabled state it had.
    auto seVisivel = [](ui::SpeedButton* b, bool e) {
        if (b->isVisibleTo(b->parentWidget()))
            b->setEnabled(e);
    };
    if (linhas) {
        // Changing stays possible without the update right: the change opens read-only.
        seVisivel(B_Altera, true);
        if (!NO_Delete)
            seVisivel(B_Exclui, true);
        seVisivel(B_Print, true);
    } else {
        seVisivel(B_Altera, false);
        seVisivel(B_Exclui, false);
        seVisivel(B_Print, false);
    }
    // Switches the button off rather than just not enabling it, since it may still be enabled from
    // before. With 5 rows and NO_Delete set, visible B_Altera and B_Print end enabled and B_Exclui
    // disabled.
    if (NO_Delete)
        seVisivel(B_Exclui, false);
    // The items copy the final button states, so this has to come after all the changes above.
    Novo1->SetEnabled(B_Novo->isEnabled());
    Altera1->SetEnabled(B_Altera->isEnabled());
    Exclui1->SetEnabled(B_Exclui->isEnabled());
    Imprime1->SetEnabled(B_Print->isEnabled());
}

void TF_EntryGrid5::MainTableAfterOpen(data::DataSet&) { Ativa_Desativa_Botoes(); }
void TF_EntryGrid5::MainTableAfterPost(data::DataSet&) { Ativa_Desativa_Botoes(); }
void TF_EntryGrid5::MainTableAfterDelete(data::DataSet&) { Ativa_Desativa_Botoes(); }

void TF_EntryGrid5::B_FiltroClick(QObject*)
{
    auto* dialogo = ui::CreateForm<TF_FiltroGlobal2>(this);
    F_FiltroGlobal2 = dialogo;
    // Runs on every way out of the method, exceptions included. The member is cleared before the
    // dialog is freed, so F_FiltroGlobal2 is not left pointing to a freed dialog.
    struct Libera {
        TF_EntryGrid5* f;
        ~Libera()
        {
            TF_FiltroGlobal2* d = f->F_FiltroGlobal2;
            f->F_FiltroGlobal2 = nullptr;
            d->Free();
        }
    } libera{this};
    if (!Q_Criterio_Filtro2.Active())
        Q_Criterio_Filtro2.Open();
    // The dialog works on its own copy of the rows, so leaving it without OK keeps the criteria of
    // the last confirmed filtering.
    CopiaRegistros(dialogo->Q_Criterio, Q_Criterio_Filtro2);
    dialogo->Filtro(MainTable);
    if (dialogo->OK)
        CopiaRegistros(Q_Criterio_Filtro2, dialogo->Q_Criterio);
}

void TF_EntryGrid5::B_PrintClick(QObject*)
{
    if (!Grid && !cxGridTV && !cxGridBandTV)
        return;
    auto listagem = std::make_unique<TF_Listagem5>();
    F_Listagem5 = listagem.get();
    // Declared after listagem and therefore destroyed first: the global pointer is cleared while
    // the report form still exists.
    struct Limpa {
        ~Limpa() { F_Listagem5 = nullptr; }
    } limpa;
    // When several are set, Grid goes before cxGridTV and cxGridTV before cxGridBandTV.
    if (Grid)
        listagem->CriaRelatorio(*Grid);
    else if (cxGridTV)
        listagem->CriaRelatorio(*cxGridTV);
    else
        listagem->CriaRelatorio(*cxGridBandTV);
    const int lingua = ui::application().Languages().ActiveLanguage();
    listagem->QRLabel1.Text = siLang_F_EntryGrid5->Text(QStringLiteral("IDS_0"), QStringLiteral("Text"), lingua) + Caption();
    listagem->Preview(this);
}

void TF_EntryGrid5::CliqueTitulo(ui::GridColumn& Column)
{
    if (!Grid)
        return;
    // A dataset that is not a Query is left alone. The empty direction gives SQL's default,
    // ascending, and the sort memory of CliqueTituloCxGrid is not updated.
    if (auto* query = dynamic_cast<data::Query*>(Grid->Model().DataSet()))
        OrdenaPorMarcadores(*query, Column.FieldName, QStringLiteral(""), true);
}

void TF_EntryGrid5::CliqueTituloCxGrid(ui::GridTableView& View, ui::GridColumn*)
{
    // The view of this form that bears the view's name, and its focused column.
    auto* view = FindComponentAs<ui::GridTableView>(View.objectName());
    if (!view)
        view = &View;
    auto* query = dynamic_cast<data::Query*>(view->Table().Model().DataSet());
    const data::Field* campo = view->Table().SelectedField();
    if (!query || !campo)
        return;
    // Only a repeat on the column last sorted ascending gives descending; case is ignored. Three
    // clicks on NOME give ASC, DESC, ASC, and a click on another column after any of them starts
    // at ASC.
    const bool descendente = ordemAscendente_ && ordemCampo_.compare(campo->FieldName(), Qt::CaseInsensitive) == 0;
    OrdenaPorMarcadores(*query, campo->FieldName(), descendente ? QStringLiteral("DESC") : QStringLiteral("ASC"), true);
    ordemCampo_ = campo->FieldName();
    ordemAscendente_ = !descendente;
}

void TF_EntryGrid5::FormKeyPress(QObject*, QChar& Key)
{
    if (Key != QChar('\r'))
        return;
    // Enter in a grid steps to the next column instead of leaving the grid. In both branches the
    // key is cleared first, so that the control does not act on it as well.
    if (auto* grid = qobject_cast<ui::DBGrid*>(ActiveControl())) {
        Key = QChar();
        grid->SelectNextColumn();
        return;
    }
    Key = QChar();
    SelectNext();
}

void TF_EntryGrid5::FormClose(QObject*, ui::CloseAction&) { Q_Criterio_Filtro2.Close(); }

void TF_EntryGrid5::FormDestroy(QObject*) { MainTable.Close(); }

void TF_EntryGrid5::B_AlteraClick(QObject*) {}
void TF_EntryGrid5::B_ExcluiClick(QObject*) {}
// Dropping the focus makes the focused data control write what was typed into its field.
void TF_EntryGrid5::B_LocalizaClick(QObject*) { SetActiveControl(nullptr); }
void TF_EntryGrid5::B_SairClick(QObject*) { Close(); }

// The shortcuts reach the actions through these items: a denied right stops them here.
void TF_EntryGrid5::Novo1Click(QObject*)
{
    U_NORVA::ExigeDireito(NO_Insert, QStringLiteral("incluir"));
    B_Novo->Click();
}
// No rights check here, because a change without the update right opens read-only.
void TF_EntryGrid5::Altera1Click(QObject*) { B_Altera->Click(); }
void TF_EntryGrid5::Exclui1Click(QObject*)
{
    U_NORVA::ExigeDireito(NO_Delete, QStringLiteral("excluir"));
    B_Exclui->Click();
}
void TF_EntryGrid5::Filtro1Click(QObject*) { B_Filtro->Click(); }
void TF_EntryGrid5::Imprime1Click(QObject*) { B_Print->Click(); }
void TF_EntryGrid5::Sair1Click(QObject*) { B_Sair->Click(); }

}  // namespace framework
