// Control and screen routines of the global library: locking and unlocking what a screen
// region lets the user change, focusing a control across tab pages, the deferral edit.

#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/data/Field.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Color.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Form.h"
#include "platform/ui/GridViews.h"
#include "platform/ui/PageControl.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>

#include <typeindex>
#include <typeinfo>
#include <vector>

namespace U_NORVA {

namespace ui = platform::ui;
using platform::data::ConversionError;
using platform::data::DataError;

namespace {

template <class T>
bool is(const QWidget* w)
{
    return qobject_cast<const T*>(w) != nullptr;
}

// A control whose inner widgets are its own parts (the viewport and scroll bars of a memo,
// the buttons of a radio group, the table of a grid view), not controls of the screen.
bool isLeafControl(const QWidget* w)
{
    return is<QLineEdit>(w) || is<QAbstractScrollArea>(w) || is<QComboBox>(w) || is<QAbstractButton>(w)
           || is<QAbstractSpinBox>(w) || is<ui::RadioGroup>(w) || is<ui::GridTableView>(w) || is<QLabel>(w);
}

// The controls a container holds, in creation order: the pages of a page control, nothing
// inside a control's own parts, and no separate windows (menus, popups, dialogs).
std::vector<QWidget*> childControls(QWidget* container)
{
    std::vector<QWidget*> out;
    if (!container || isLeafControl(container))
        return out;
    if (auto* pages = qobject_cast<ui::PageControl*>(container)) {
        for (int i = 0; i < pages->PageCount(); ++i)
            out.push_back(pages->widget(i));
        return out;
    }
    for (QObject* o : container->children())
        if (auto* w = qobject_cast<QWidget*>(o); w && !w->isWindow())
            out.push_back(w);
    return out;
}

// Combo boxes have no read-only state of their own: a locked one ignores the mouse, the
// wheel and the keys that would change it, and keeps its focus and Tab.
class ComboLock : public QObject {
public:
    explicit ComboLock(QObject* parent) : QObject(parent) { setObjectName(QStringLiteral("ComboLock")); }

    static void apply(QComboBox* combo, bool locked)
    {
        auto* lock = combo->findChild<ComboLock*>(QStringLiteral("ComboLock"), Qt::FindDirectChildrenOnly);
        if (locked && !lock) {
            lock = new ComboLock(combo);
            combo->installEventFilter(lock);
            if (QLineEdit* e = combo->lineEdit())
                e->installEventFilter(lock);
        } else if (!locked && lock) {
            delete lock;
        }
        if (QLineEdit* e = combo->lineEdit())
            e->setReadOnly(locked);
        combo->setProperty("readOnly", locked);
    }
    static bool locked(const QComboBox* combo) { return combo->property("readOnly").toBool(); }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            return true;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(e)->key();
            return key != Qt::Key_Tab && key != Qt::Key_Backtab && key != Qt::Key_Return && key != Qt::Key_Enter
                   && key != Qt::Key_Escape;
        }
        default:
            return false;
        }
    }
};

void setReadOnly(QWidget* w, bool r)
{
    if (auto* e = qobject_cast<ui::DBEdit*>(w))
        e->SetReadOnly(r);
    else if (auto* m = qobject_cast<ui::DBMemo*>(w))
        m->SetReadOnly(r);
    else if (auto* l = qobject_cast<QLineEdit*>(w))
        l->setReadOnly(r);
    else if (auto* p = qobject_cast<QPlainTextEdit*>(w))
        p->setReadOnly(r);
    else if (auto* c = qobject_cast<QComboBox*>(w))
        ComboLock::apply(c, r);
}

void setTabStop(QWidget* w, bool on) { w->setFocusPolicy(on ? Qt::StrongFocus : Qt::ClickFocus); }

// The edit classes LiberaEdicaoControle handles, each by its exact class, and whether a
// locked one stays in the tab order (memos do, so that their text can still be scrolled).
// The class is compared as the C++ type, so that an heir without a meta-object of its own
// is not taken for its base.
// The grid library's memo keeps its enabled state and its tab stop whatever the lock.
struct EditRule {
    std::type_index type;
    bool tabStopWhenLocked;
    bool touchesEnabledAndTabStop = true;
};
const EditRule* editRule(const QWidget* w)
{
    static const EditRule rules[] = {
        {typeid(ui::Edit), false},
        {typeid(ui::DBEdit), false},
        {typeid(ui::Memo), true},
        {typeid(ui::DBMemo), true},
        {typeid(ui::DateEdit), false},
        {typeid(ui::DBDateEdit), false},
        {typeid(ui::DBLookupComboBox), false},
        {typeid(ui::DBCalcEdit), false},
        {typeid(ui::DBComboBox), false},
        {typeid(ui::CxDBMemo), false, false},
    };
    const std::type_index type(typeid(*w));
    for (const EditRule& r : rules)
        if (r.type == type)
            return &r;
    return nullptr;
}

// Buttons, check boxes and radio groups that a lock disables.
bool isSwitch(const QWidget* w)
{
    return is<QPushButton>(w) || is<QToolButton>(w) || is<QCheckBox>(w) || is<ui::RadioGroup>(w);
}

}  // namespace

void HabilitaControles(QWidget* Container, bool Habilita)
{
    for (QWidget* child : childControls(Container)) {
        if (!childControls(child).empty())
            HabilitaControles(child, Habilita);
        // The grid library's calculator and memo editors are none of the classes handled.
        if (is<ui::DBCalcEdit>(child) || is<ui::CxDBMemo>(child))
            continue;
        // Date editors are editors of their own kind here, disabled like the other editors.
        if (is<ui::DateEdit>(child) || is<ui::DBDateEdit>(child))
            child->setEnabled(Habilita);
        else if (is<ui::Edit>(child))
            setReadOnly(child, !Habilita);
        else if (is<QPlainTextEdit>(child) || is<QTextEdit>(child))
            child->setEnabled(Habilita);
        else if (isSwitch(child) || is<ui::DBLookupComboBox>(child) || is<ui::GridTableView>(child))
            child->setEnabled(Habilita);
    }
}

void LiberaEdicaoControles(QWidget* Container, int Libera)
{
    for (QWidget* child : childControls(Container)) {
        if (childControls(child).size() > 1)
            LiberaEdicaoControles(child, Libera);
        else if (is<ui::CxDBMemo>(child))
            continue;   // the grid library's memo is locked one by one, never by region
        else if (auto* radio = qobject_cast<ui::DBRadioGroup*>(child))
            radio->SetReadOnly(Libera == 0);   // stays enabled, so that its choice can be read
        else if (is<ui::Edit>(child) || is<QPlainTextEdit>(child) || is<QTextEdit>(child))
            LiberaEdicaoControle(child, Libera == 1);
        else if (isSwitch(child))
            child->setEnabled(Libera == 1);
        else if (is<ui::DBLookupComboBox>(child) || is<ui::DBComboBox>(child))
            LiberaEdicaoControle(child, Libera == 1);
    }
}

void LiberaEdicaoControle(QWidget* Controle, bool Libera)
{
    if (!Controle)
        return;
    const EditRule* rule = editRule(Controle);
    if (!rule)
        return;
    if (Libera) {
        if (rule->touchesEnabledAndTabStop)
            Controle->setEnabled(true);
        setReadOnly(Controle, false);
        if (rule->touchesEnabledAndTabStop)
            setTabStop(Controle, true);
        ui::setColor(Controle, ui::clWhite);
    } else {
        setReadOnly(Controle, true);
        if (rule->touchesEnabledAndTabStop)
            setTabStop(Controle, rule->tabStopWhenLocked);
        ui::setColor(Controle, ui::clMenu);
    }
}

void LiberaEdicaoCampo(QWidget* Controle, bool Libera) { LiberaEdicaoControle(Controle, Libera); }

void FocaControle(QWidget* Controle)
{
    if (!Controle)
        return;
    std::vector<QWidget*> chain;
    for (QWidget* w = Controle; w && !w->isWindow(); w = w->parentWidget())
        chain.push_back(w);
    // Outermost first, so that each page shown makes the next level visible.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (auto* sheet = qobject_cast<ui::TabSheet*>(*it); sheet && sheet->GetPageControl())
            sheet->GetPageControl()->SetActivePage(sheet);
    // Only the control takes the focus: focusing the containers on the way would only run
    // the exit handlers of the control that had it twice.
    if (!ui::canFocus(Controle))
        return;
    if (ui::Form* form = ui::parentForm(Controle))
        form->SetActiveControl(Controle);
    else
        Controle->setFocus();
}

void HabilitaDiferimento(const QString& CST, ui::DBEdit* Edit, int Diferimento)
{
    if (!Edit)
        return;
    if (Diferimento == -1 && !CST.isEmpty()) {
        const QVariant flag = BuscaValor("Norva_fis.Situacao_Tributaria", "diferimento", "codigo_situacao_tributaria",
                                         QString(), CST);
        bool ok = false;
        const double value = flag.isNull() ? 0 : flag.toDouble(&ok);
        if (!ok)
            throw ConversionError(QStringLiteral("Could not convert variant of type (%1) into type (Integer)")
                                      .arg(flag.isNull() ? QStringLiteral("Null") : QString(flag.typeName())));
        Diferimento = int(value);
    }
    if (Diferimento == 1) {
        Edit->setEnabled(true);
        ui::setColor(Edit, ui::clWhite);
        return;
    }
    Edit->setEnabled(false);
    platform::data::Field* field = Edit->Field();
    if (!field)
        throw DataError(QStringLiteral("%1: campo \"%2\" não encontrado").arg(Edit->objectName(), Edit->DataField()));
    // An empty box already holds no deferred ICMS: rewriting it would mark an unchanged record changed
    // (or fail on a record that is only being viewed).
    if (!field->IsNull() && field->AsFloat() != 0)
        field->SetAsFloat(0);
    ui::setColor(Edit, ui::clMenu);
}

QString NomeMes(int Mes)
{
    static const char* const nomes[] = {"Janeiro", "Fevereiro", "Março",    "Abril",   "Maio",     "Junho",
                                        "Julho",   "Agosto",    "Setembro", "Outubro", "Novembro", "Dezembro"};
    if (Mes < 1 || Mes > 12)
        throw DataError(QStringLiteral("Mês inválido: %1").arg(Mes));
    return QString::fromUtf8(nomes[Mes - 1]);
}

}  // namespace U_NORVA
