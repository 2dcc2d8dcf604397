#pragma once
// The grid library's localiser: the texts of its grids, editors and dialog buttons,
// replaced from a translation file with one section per language and "name=text" lines.
// Each of those controls asks Translate for its built-in texts when it shows them, so a
// localiser made active later applies to what is shown from then on.

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

class QMenu;
class QWidget;

namespace platform::ui {

class GridLocalizer {
public:
    // Reads the file; raises a DataError when it exists but cannot be read.
    void LoadFromFile(const QString& fileName);
    // The languages the file defines (its section names), in file order.
    QStringList Languages() const;
    // 1-based index into Languages(); 0 when none is selected.
    int Language() const { return language_; }
    void SetLanguage(int index);
    bool Active() const;
    void SetActive(bool active);

    // The active localiser's text for a name, or the built-in text.
    static QString Translate(const QString& name, const QString& builtIn);

    ~GridLocalizer();

private:
    struct Section {
        QString name;
        QHash<QString, QString> texts;
    };
    std::vector<Section> sections_;
    int language_ = 0;
};

// The names of the texts, with the built-in text each stands for.
namespace gridtexts {
inline constexpr const char* NoDataInfoText = "scxGridNoDataInfoText";   // "<No data to display>"
}

// The editor shows the localised edit menu (undo, cut, copy, paste, delete, select all) on
// a right click. For the grid library's editors.
void localizeEditMenu(QWidget* editor);
// Renames the standard edit actions of a menu by their localised texts.
void translateEditMenu(QMenu& menu);

}  // namespace platform::ui
