/*
 * Builds a print-preview window around a report viewer and offers a single call that creates the
 * window, shows a report in it and frees it. A report is first laid out into a document, the
 * document goes to the viewer, and only then does the window open modally. Paging buttons and keys
 * act on the viewer alone; its signals bring the page number back to the edit and the status text
 * to the bottom label. The page edit also handles the keyboard paging and scrolling, so the focus
 * returns to it after a zoom choice.
 */
#include "framework/U_Preview.h"

#include "platform/ui/AlignLayout.h"
#include "platform/ui/Application.h"
#include "platform/ui/Guard.h"

#include <QScrollBar>

namespace framework {

namespace ui = platform::ui;
namespace report = platform::report;
using Zoom = report::ReportViewer::ZoomMode;

TF_Preview* F_Preview = nullptr;

// Builds the whole window before there is a document; Execute supplies the pages later, so nothing
// here may depend on a page being loaded.
TF_Preview::TF_Preview(QObject* owner) : Form(owner, QStringLiteral("F_Preview"))
{
    SetCaption(QStringLiteral("Visualização"));
    Position = ui::FormPosition::ScreenCenter;
    SetClientSize(1024, 720);

    auto* bar = new ui::Panel(this, QStringLiteral("Panel_ToolBar"));
    bar->SetBevelOuter(ui::BevelKind::None);
    // The strip is 54 high to hold the 50-high buttons set below.
    ui::setAlign(bar, ui::Align::Top, 54);
    ToolBar1 = new ui::ToolBar(bar, QStringLiteral("ToolBar1"));
    ui::setAlign(ToolBar1, ui::Align::Client);
    ToolBar1->SetButtonSize(87, 50);
    B_Sair = ToolBar1->AddButton(QStringLiteral("B_Sair"), QStringLiteral("&Sair"), QStringLiteral("Fechar a janela"),
                                 [this](QObject* s) { B_SairClick(s); });
    B_Imprime = ToolBar1->AddButton(QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                                    QStringLiteral("Imprimir o relatório"), [this](QObject* s) { B_ImprimeClick(s); });
    ToolBar1->AddDivider(QStringLiteral("ToolButton1"));
    SpeedButton3 = ToolBar1->AddButton(QStringLiteral("SpeedButton3"), QStringLiteral("|<"),
                                       QStringLiteral("Primeira página"), [this](QObject* s) { SpeedButton3Click(s); });
    SpeedButton4 = ToolBar1->AddButton(QStringLiteral("SpeedButton4"), QStringLiteral("<"),
                                       QStringLiteral("Página anterior"), [this](QObject* s) { SpeedButton4Click(s); });
    SpeedButton5 = ToolBar1->AddButton(QStringLiteral("SpeedButton5"), QStringLiteral(">"),
                                       QStringLiteral("Próxima página"), [this](QObject* s) { SpeedButton5Click(s); });
    SpeedButton6 = ToolBar1->AddButton(QStringLiteral("SpeedButton6"), QStringLiteral(">|"),
                                       QStringLiteral("Última página"), [this](QObject* s) { SpeedButton6Click(s); });

    Label2 = new ui::Label(ToolBar1, QStringLiteral("Label2"), QStringLiteral("Paginação"));
    ToolBar1->Add(Label2);
    NumEdit1 = new ui::TNumEdit(ToolBar1, QStringLiteral("NumEdit1"));
    NumEdit1->SetAlignment(Qt::AlignHCenter);
    NumEdit1->SetDecimals(0);
    NumEdit1->SetShowSeparator(true);
    NumEdit1->setToolTip(QStringLiteral("Ir para a página ..."));
    NumEdit1->setFixedWidth(50);
    // Leaving the edit performs the jump to the typed page; Enter and the paging keys are handled
    // in NumEdit1KeyDown while the focus stays in it.
    NumEdit1->OnEnter = [this](QObject* s) { NumEdit1Enter(s); };
    NumEdit1->OnExit = [this](QObject* s) { NumEdit1Exit(s); };
    NumEdit1->OnKeyDown = [this](QObject* s, int& k, Qt::KeyboardModifiers m) { NumEdit1KeyDown(s, k, m); };
    ToolBar1->Add(NumEdit1);

    Label3 = new ui::Label(ToolBar1, QStringLiteral("Label3"), QStringLiteral("Zoom"));
    ToolBar1->Add(Label3);
    VelmarComboBox1 = new ui::ComboBox(ToolBar1, QStringLiteral("VelmarComboBox1"));
    // VelmarComboBox1Change compares these texts literally, so a reworded entry must be changed
    // there too. A new percentage needs no extra code as long as it ends in %. The first entry has
    // to remain the page width, because FormShow selects index 0.
    VelmarComboBox1->SetItems({QStringLiteral("Largura da Página"), QStringLiteral("Página Inteira"),
                               QStringLiteral("Tamanho Normal"), QStringLiteral("10%"), QStringLiteral("25%"),
                               QStringLiteral("50%"), QStringLiteral("75%"), QStringLiteral("100%"),
                               QStringLiteral("150%")});
    VelmarComboBox1->setToolTip(QStringLiteral("Zoom"));
    // Room for the longest choice with the arrow, whatever the style's own hint.
    VelmarComboBox1->setMinimumWidth(VelmarComboBox1->fontMetrics().horizontalAdvance(QStringLiteral("Largura da Página")) + 36);
    VelmarComboBox1->OnChange = [this](QObject* s) { VelmarComboBox1Change(s); };
    ToolBar1->Add(VelmarComboBox1);

    Panel1 = new ui::Panel(this, QStringLiteral("Panel1"));
    ui::setAlign(Panel1, ui::Align::Bottom, 22);
    L_Status = new ui::Label(Panel1, QStringLiteral("L_Status"), QStringLiteral("..."));
    ui::setAlign(L_Status, ui::Align::Client);

    ppViewer1 = new report::ReportViewer(this);
    ppViewer1->setObjectName(QStringLiteral("ppViewer1"));
    ppViewer1->setDeadSpace(30);
    // Must agree with the entry FormShow selects, otherwise the list would name a zoom the viewer
    // does not have.
    ppViewer1->setZoomMode(Zoom::PageWidth);
    ui::setAlign(ppViewer1, ui::Align::Client);
    // Connected before Execute hands over any pages, so the edit and the status label follow the
    // viewer from its first signal on.
    connect(ppViewer1, &report::ReportViewer::pageChanged, this,
            ui::guarded([this](int p) { ppViewer1PageChange(p); }));
    connect(ppViewer1, &report::ReportViewer::statusChanged, this,
            ui::guarded([this](const QString& s) { ppViewer1StatusChange(s); }));

    PopupMenu1 = new ui::PopupMenu(this, QStringLiteral("PopupMenu1"));
    // Menu entries reuse the button handlers or just move the focus: Ctrl+G goes to the page edit
    // and Ctrl+Z to the zoom list, where the user then makes the choice.
    Imprime1 = PopupMenu1->Add(QStringLiteral("Imprime1"), QStringLiteral("Imprime"), QStringLiteral("Ctrl+P"),
                               [this](QObject* s) { Imprime1Click(s); });
    PopupMenu1->AddSeparator(QStringLiteral("N1"));
    Irparapgina1 = PopupMenu1->Add(QStringLiteral("Irparapgina1"), QStringLiteral("Ir para página ..."),
                                   QStringLiteral("Ctrl+G"), [this](QObject* s) { Irparapgina1Click(s); });
    Zoom1 = PopupMenu1->Add(QStringLiteral("Zoom1"), QStringLiteral("Zoom"), QStringLiteral("Ctrl+Z"),
                            [this](QObject* s) { Zoom1Click(s); });
    PopupMenu1->AddSeparator(QStringLiteral("N2"));
    Sair1 = PopupMenu1->Add(QStringLiteral("Sair1"), QStringLiteral("Sair"), QStringLiteral("Esc"),
                            [this](QObject* s) { Sair1Click(s); });
    SetPopupMenu(PopupMenu1);

    OnShow = [this](QObject* s) { FormShow(s); };
    setWindowState(Qt::WindowMaximized);
}

void VisualizaRelatorio(report::Report& Report)
{
    F_Preview = ui::CreateForm<TF_Preview>(&ui::application());
    // The local guard runs on a normal return and on an exception alike. It frees through the
    // global pointer and then clears it, so F_Preview must still refer to this form when Execute
    // ends.
    struct Libera {
        ~Libera()
        {
            F_Preview->Free();
            F_Preview = nullptr;
        }
    } libera;
    F_Preview->Execute(Report);
}

// Generate finishes before the window is shown, so an error during the layout leaves this method
// without a modal window having opened.
int TF_Preview::Execute(report::Report& Report)
{
    return Execute(std::make_shared<const report::Document>(Report.Generate()));
}

int TF_Preview::Execute(std::shared_ptr<const report::Document> Pages)
{
    ppViewer1->setDocument(std::move(Pages));
    // Repeats the constructor's setting so that a form shown a second time opens maximised even if
    // the user had restored its size.
    setWindowState(Qt::WindowMaximized);
    return ShowModal();
}

void TF_Preview::FormShow(QObject*)
{
    Executed = false;
    // The viewer starts at the page width, the list's first entry.
    VelmarComboBox1->SetItemIndex(0);
}

void TF_Preview::B_ImprimeClick(QObject*) { ppViewer1->print(); }
void TF_Preview::B_SairClick(QObject*) { Close(); }
void TF_Preview::SpeedButton1Click(QObject*) { ppViewer1->print(); }
void TF_Preview::SpeedButton2Click(QObject*) { Close(); }
void TF_Preview::SpeedButton3Click(QObject*) { ppViewer1->firstPage(); }
void TF_Preview::SpeedButton4Click(QObject*) { ppViewer1->priorPage(); }
void TF_Preview::SpeedButton5Click(QObject*) { ppViewer1->nextPage(); }
void TF_Preview::SpeedButton6Click(QObject*) { ppViewer1->lastPage(); }

void TF_Preview::NumEdit1Enter(QObject*)
{
    // Every page is laid out before the viewer gets the document, so the page count is
    // known already; the flag only records that the edit was entered in this showing.
    Executed = true;
}

// Also called for Enter. The viewer reports the resulting page through ppViewer1PageChange, which
// rewrites the edit.
void TF_Preview::NumEdit1Exit(QObject*) { ppViewer1->gotoPage(int(NumEdit1->Value())); }

// Turns the page edit into the viewer's keyboard control. Keys handled here are set to 0 at the
// end, while the default branch returns with the key untouched, so digits and editing keys still
// work in the edit.
void TF_Preview::NumEdit1KeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift)
{
    QScrollBar* v = ppViewer1->verticalScrollBar();
    QScrollBar* h = ppViewer1->horizontalScrollBar();
    // Only the four listed modifiers are compared, so the keypad flag Qt adds for numeric-pad keys
    // does not matter: Ctrl+Home on the keypad counts as Ctrl, Ctrl+Shift+Home does not.
    const bool ctrl = (Shift & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier))
                      == Qt::ControlModifier;
    switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        NumEdit1->SetValue(NumEdit1->Value());
        NumEdit1Exit(Sender);
        break;
    case Qt::Key_PageUp:
        // Scrolls ten steps up within the page first; Qt clamps the value, so with a step of 20 a
        // position of 150 becomes 150 - 200 = -50 and ends at a minimum of 0. The next press finds
        // the bar at its minimum and moves to the bottom of the previous page. On page 1 nothing
        // moves, yet the key still counts as handled.
        if (v->value() > v->minimum())
            v->setValue(v->value() - 10 * v->singleStep());
        else if (ppViewer1->absolutePageNo() > 1) {
            ppViewer1->priorPage();
            // Has to follow priorPage, so that the position set is that of the page just reached.
            v->setValue(v->maximum());
        }
        break;
    case Qt::Key_PageDown:
        // When the page fits the window the bar's minimum and maximum are equal, so the key goes
        // straight to the page change instead of scrolling.
        if (v->value() < v->maximum())
            v->setValue(v->value() + 10 * v->singleStep());
        else {
            ppViewer1->nextPage();
            v->setValue(v->minimum());
        }
        break;
    case Qt::Key_Home:
        if (ctrl) ppViewer1->firstPage();
        else v->setValue(v->minimum());
        break;
    case Qt::Key_End:
        if (ctrl) ppViewer1->lastPage();
        else v->setValue(v->maximum());
        break;
    case Qt::Key_Up: v->setValue(v->value() - v->singleStep()); break;
    case Qt::Key_Down: v->setValue(v->value() + v->singleStep()); break;
    case Qt::Key_Left: h->setValue(h->value() - h->singleStep()); break;
    case Qt::Key_Right: h->setValue(h->value() + h->singleStep()); break;
    default: return;
    }
    Key = 0;
}

// Buttons, keys and typed jumps all end here through the viewer's signal, which is why their
// handlers do not update the edit themselves. Setting the value does not run the exit handler, so
// no new jump follows.
void TF_Preview::ppViewer1PageChange(int PageNo) { NumEdit1->SetValue(PageNo); }

void TF_Preview::ppViewer1StatusChange(const QString& Status) { L_Status->setText(Status); }

// Maps the chosen text to a zoom: the two fitting modes by name, the normal size as 100, and a
// percentage by dropping its last character, so "75%" gives "75" and then 75. A text that matches
// no branch leaves the zoom as it is.
void TF_Preview::VelmarComboBox1Change(QObject*)
{
    const QString z = VelmarComboBox1->Text();
    if (z == QStringLiteral("Largura da Página"))
        ppViewer1->setZoomMode(Zoom::PageWidth);
    else if (z == QStringLiteral("Página Inteira"))
        ppViewer1->setZoomMode(Zoom::WholePage);
    else if (z == QLatin1String("Tamanho Normal"))
        ppViewer1->setZoomPercent(100);
    else if (z.endsWith(QLatin1Char('%')))
        ppViewer1->setZoomPercent(z.chopped(1).toInt());
    // Puts the paging and scrolling keys back to work at once, since they are handled only while
    // the page edit has the focus.
    NumEdit1->setFocus();
}

void TF_Preview::Imprime1Click(QObject* s) { B_ImprimeClick(s); }
void TF_Preview::Irparapgina1Click(QObject*) { NumEdit1->setFocus(); }
void TF_Preview::Zoom1Click(QObject*) { VelmarComboBox1->setFocus(); }
void TF_Preview::Sair1Click(QObject* s) { B_SairClick(s); }

}  // namespace framework
