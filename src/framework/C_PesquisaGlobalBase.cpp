/*
 * Builds the common frame of the search dialogs and runs it modally. The constructor makes the
 * tool bar and the empty panel, a derived constructor fills the panel and then calls montaGrade,
 * and executa shows the form and reads the chosen row. The OK and Cancel handlers merely set the
 * modal result, which ends ShowModal and tells executa whether to read anything. The query has to
 * be open before executa, which closes it.
 */
#include "framework/C_PesquisaGlobalBase.h"

#include "platform/ui/AlignLayout.h"
#include "platform/ui/Color.h"

namespace framework {

namespace data = platform::data;
namespace ui = platform::ui;

// The grid and menu pointers stay null until montaGrade has run, so a derived constructor must not
// use them earlier.
TF_PesquisaBase::TF_PesquisaBase(QObject* owner, const QString& name, int width, int height) : ui::Form(owner, name)
{
    SetCaption(QStringLiteral("Pesquisa "));
    SetClientSize(width, height);

    Panel_ToolBar = new ui::Panel(this, QStringLiteral("Panel_ToolBar"));
    ui::setAlign(Panel_ToolBar, ui::Align::Top, 42);
    ui::setColor(Panel_ToolBar, ui::clWhite);
    ToolBar1 = new ui::ToolBar(Panel_ToolBar, QStringLiteral("ToolBar1"));
    ui::setAlign(ToolBar1, ui::Align::Client);
    B_OK = ToolBar1->AddButton(QStringLiteral("B_OK"), QStringLiteral("&OK"), {}, ui::method(this, &TF_PesquisaBase::B_OKClick));
    B_Cancela = ToolBar1->AddButton(QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"), {},
                                    ui::method(this, &TF_PesquisaBase::B_CancelaClick));
    B_Tabela = ToolBar1->AddButton(QStringLiteral("B_Tabela"), QStringLiteral("&Tabela"));
    B_Tabela->setVisible(false);

    Panel1 = new ui::Panel(this, QStringLiteral("Panel1"));
    ui::setAlign(Panel1, ui::Align::Top, 64);
}

void TF_PesquisaBase::montaGrade(const QString& localizarCaption)
{
    DBGrid1 = new ui::DBGrid(this, QStringLiteral("DBGrid1"));
    ui::setAlign(DBGrid1, ui::Align::Client);
    DBGrid1->SetDataSource(&DataSource1);
    DBGrid1->SetReadOnly(true);
    // The lambdas here and in the menus call pure virtual methods when the event comes, so the
    // derived class's version runs.
    DBGrid1->OnTitleClick = [this](ui::GridColumn& c) { DBGrid1TitleClick(c); };
    DBGrid1->OnDblClick = ui::method(this, &TF_PesquisaBase::B_OKClick);

    // F3, Enter and Esc work from the grid and, through the form, from the search panel;
    // Enter in the panel searches instead.
    PopupMenu1 = new ui::PopupMenu(this, QStringLiteral("PopupMenu1"));
    // Kept in a member so that a generation can disable searching when its panel is hidden.
    Pesquisar1 = PopupMenu1->Add(QStringLiteral("Pesquisar1"), QStringLiteral("&Pesquisar"), QStringLiteral("F3"),
                                 [this](QObject* s) { Pesquisar1Click(s); });
    N1 = PopupMenu1->AddSeparator(QStringLiteral("N1"));
    OK1 = PopupMenu1->Add(QStringLiteral("OK1"), QStringLiteral("OK"), QStringLiteral("Enter"),
                          ui::method(this, &TF_PesquisaBase::B_OKClick));
    Cancela1 = PopupMenu1->Add(QStringLiteral("Cancela1"), QStringLiteral("Cancela"), QStringLiteral("Esc"),
                               ui::method(this, &TF_PesquisaBase::B_CancelaClick));
    ui::setPopupMenu(DBGrid1, PopupMenu1);
    // The form's menu gives the keys to controls without a menu of their own; Panel1 gets
    // PopupMenu2 below, which turns Enter into a search there.
    SetPopupMenu(PopupMenu1);
    PopupMenu2 = new ui::PopupMenu(this, QStringLiteral("PopupMenu2"));
    Localizar1 = PopupMenu2->Add(QStringLiteral("Localizar1"), localizarCaption, QStringLiteral("Enter"),
                                 [this](QObject* s) { Localizar1Click(s); });
    ui::setPopupMenu(Panel1, PopupMenu2);
}

void TF_PesquisaBase::B_OKClick(QObject*) { SetModalResult(ui::mrOk); }

void TF_PesquisaBase::B_CancelaClick(QObject*) { SetModalResult(ui::mrCancel); }

QVariant TF_PesquisaBase::executa(int Resultado, QVariantList* linha)
{
    // Closes the query on cancel, on success and when a read throws. The values are copied out
    // first, as the fields need the open query.
    struct Closes {
        data::Query& q;
        ~Closes() { q.Close(); }
    } closes{Query};
    if (ShowModal() != ui::mrOk)
        return {};
    // Resultado counts from 1 and Fields from 0, so 2 reads Fields(1).
    const QVariant result = Query.Fields(Resultado - 1).AsVariant();
    if (linha) {
        // Filled apart and assigned at the end, so linha stays untouched if reading a field
        // throws.
        QVariantList row;
        for (int i = 0; i < Query.FieldCount(); ++i)
            row << Query.Fields(i).AsVariant();
        *linha = row;
    }
    return result;
}

}  // namespace framework
