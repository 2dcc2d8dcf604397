// The invoice list's e-document button on an invoice with the company's own NF-e: the
// in-process manager opens on the NF-e tab, an action writes its progress line, and Esc
// closes it back to the list.

#include "walk/Walks.h"

#include <QDate>
#include <QTabWidget>
#include <QTextEdit>

#include <cstdio>

namespace host::walk {

void edocWalk(Context& c) {
    Walk& walk = c.walk;
    c.listFrom(QDate::currentDate().addDays(-90));
    c.openEdocManager();
    auto manager = &Context::manager;
    walk.then("the e-document manager shows on the NF-e tab", [manager] {
        QWidget* m = manager();
        auto* pages = child<QTabWidget>(m, "PageControl1");
        return m && pages && pages->currentWidget() == child(m, "TabSheetNFe");
    });
    c.shot("edoc-manager");
    walk.then("send: the action writes its progress line", [manager] {
        click(manager(), "btnEnvia");
        auto* box = child<QTextEdit>(manager(), "RichProgresso");
        if (!box || box->toPlainText().trimmed().isEmpty()) return false;
        std::printf("E-document manager progress: %s\n", qPrintable(box->toPlainText().trimmed()));
        return true;
    });
    c.shot("edoc-progress");
    walk.then("close the manager (Esc)", [manager] {
        later([manager] {
            if (QWidget* m = manager()) press(m, Qt::Key_Escape);
        });
        return true;
    });
    walk.then("back on the list", [manager] { return manager() == nullptr && window("F_NotasEntrada") != nullptr; });
}

}  // namespace host::walk
