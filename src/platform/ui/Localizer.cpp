/*
 * Reads translation files into one name-to-text table per section and lets at most one localiser
 * at a time supply texts. The process-wide pointer activeLocalizer is what the static Translate
 * consults, so a loaded file has no effect until SetLanguage picks a section and SetActive(true)
 * is called. When the active localiser, the language or the name is lacking, Translate returns the
 * caller's built-in text. The second half applies this to the edit menu: an event filter builds
 * Qt's standard menu on a context menu event, renames its actions through Translate and runs it.
 */
#include "platform/ui/Localizer.h"

#include "platform/data/Errors.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QStringDecoder>

namespace platform::ui {

using data::DataError;

namespace {
// Not owned. The destructor clears it when the active localiser goes away, so Translate does not
// follow a dangling pointer.
GridLocalizer* activeLocalizer = nullptr;

QString decodeText(const QByteArray& bytes)
{
    // A byte-order mark decides the encoding. Without one the bytes are tried as UTF-8, and a
    // decoding error sends them on to the single-byte fallback.
    if (auto enc = QStringConverter::encodingForData(bytes)) return QStringDecoder(*enc).decode(bytes);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError()) return text;
    // Files written by the original tools are in the Windows code page.
    return QString::fromLatin1(bytes);
}
}  // namespace

GridLocalizer::~GridLocalizer()
{
    if (activeLocalizer == this) activeLocalizer = nullptr;
}

// The sections are built in a local list and moved in at the end, so a file that cannot be opened
// leaves the loaded texts as they were. A successful load resets the language to none, because the
// old index might lie beyond the new sections; SetLanguage has to be called again afterwards.
void GridLocalizer::LoadFromFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw DataError(QString("Não foi possível abrir o arquivo \"%1\". %2").arg(fileName, file.errorString()));
    std::vector<Section> sections;
    for (QString line : decodeText(file.readAll()).split(QRegularExpression("\r\n|\r|\n"))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(';')) continue;
        if (line.startsWith('[') && line.endsWith(']')) {
            sections.push_back({line.mid(1, line.size() - 2).trimmed(), {}});
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        // Lines without a name, without "=" or ahead of the first section are dropped.
        if (eq <= 0 || sections.empty()) continue;
        // Only the first "=" splits, so "a=b=c" stores "b=c" under "a". A name repeated in a
        // section keeps its last text.
        sections.back().texts.insert(line.left(eq).trimmed(), line.mid(eq + 1));
    }
    sections_ = std::move(sections);
    language_ = 0;
}

QStringList GridLocalizer::Languages() const
{
    QStringList names;
    for (const Section& s : sections_) names << s.name;
    return names;
}

void GridLocalizer::SetLanguage(int index)
{
    language_ = index >= 1 && index <= int(sections_.size()) ? index : 0;
}

bool GridLocalizer::Active() const { return activeLocalizer == this; }

void GridLocalizer::SetActive(bool active)
{
    if (active)
        activeLocalizer = this;
    else if (activeLocalizer == this)
        activeLocalizer = nullptr;
}

QString GridLocalizer::Translate(const QString& name, const QString& builtIn)
{
    const GridLocalizer* l = activeLocalizer;
    if (!l || l->language_ < 1) return builtIn;
    // The index is 1-based and stays in range because SetLanguage turns a bad one into 0 and
    // LoadFromFile resets it.
    const auto& texts = l->sections_[std::size_t(l->language_ - 1)].texts;
    const auto it = texts.constFind(name);
    return it == texts.constEnd() ? builtIn : *it;
}

// ---- the editors' menu ----

namespace {

// The standard edit actions, by the name or the text Qt gives them, with the localiser's
// names.
struct EditAction {
    const char* objectName;
    const char* qtText;
    const char* textName;
};
constexpr EditAction kEditActions[] = {
    {"edit-undo", "&Undo", "cxSMenuItemCaptionUndo"},
    {"edit-redo", "&Redo", "cxSMenuItemCaptionRedo"},
    {"edit-cut", "Cu&t", "cxSMenuItemCaptionCut"},
    {"edit-copy", "&Copy", "cxSMenuItemCaptionCopy"},
    {"edit-paste", "&Paste", "cxSMenuItemCaptionPaste"},
    {"edit-delete", "Delete", "cxSMenuItemCaptionDelete"},
    {"select-all", "Select All", "cxSMenuItemCaptionSelectAll"},
};

class EditMenu : public QObject {
public:
    explicit EditMenu(QObject* parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::ContextMenu)
            return false;
        QMenu* menu = nullptr;
        if (auto* line = qobject_cast<QLineEdit*>(o))
            menu = line->createStandardContextMenu();
        else if (auto* text = qobject_cast<QPlainTextEdit*>(o))
            menu = text->createStandardContextMenu();
        if (!menu)
            return false;
        // The menu is a child of the editor, so it may already be destroyed when exec returns, if
        // an action closed the form. The guard is then null and the delete does nothing.
        QPointer<QMenu> guard(menu);
        translateEditMenu(*menu);
        menu->exec(static_cast<QContextMenuEvent*>(e)->globalPos());
        delete guard.data();
        return true;
    }
};

}  // namespace

void translateEditMenu(QMenu& menu)
{
    for (QAction* a : menu.actions()) {
        // The shortcut Qt appends after a tab stays.
        const QString text = a->text();
        const qsizetype tab = text.indexOf(QLatin1Char('\t'));
        const QString caption = tab < 0 ? text : text.left(tab);
        for (const EditAction& ea : kEditActions)
            if (a->objectName() == QLatin1String(ea.objectName) || caption == QLatin1String(ea.qtText)) {
                // The tab and what follows are put back: "Cu&t\tCtrl+X" has the caption "Cu&t",
                // and only those four characters are replaced.
                a->setText(GridLocalizer::Translate(QLatin1String(ea.textName), caption) + text.mid(caption.size()));
                break;
            }
    }
}

void localizeEditMenu(QWidget* editor)
{
    editor->installEventFilter(new EditMenu(editor));
}

}  // namespace platform::ui
