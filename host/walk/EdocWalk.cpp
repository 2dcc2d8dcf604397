// The invoice list's e-document button on an invoice with the company's own authorised NF-e:
// the in-process manager opens on the NF-e tab, "Preview" opens the note's DANFE, "Envia"
// refuses the note with its warning (a shot of the box), and Esc closes it back to the list.

#include "walk/Walks.h"

#include "erp/Erp.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QEvent>
#include <QTabWidget>
#include <QTextEdit>

#include <cstdio>
#include <memory>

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
    // The preview opens the note's DANFE: the walk keeps the file instead of a viewer.
    auto opened = std::make_shared<qsizetype>(0);
    walk.then("preview: the DANFE is opened and the progress says so", [manager, opened] {
        *opened = openedFiles().size();
        click(manager(), "btnPreview");
        return true;
    });
    walk.then("the preview's progress line and file", [manager, opened] {
        auto* box = child<QTextEdit>(manager(), "RichProgresso");
        if (!box || openedFiles().size() <= *opened) return false;
        const QString text = box->toPlainText().trimmed();
        std::printf("E-document manager progress: %s\n", qPrintable(text));
        return text.contains(QStringLiteral("Donwload realizado com sucesso, abrindo arquivo ..."));
    });
    c.shot("edoc-progress");
    // The walk answers every message box as soon as it polls: the refusal is taken the moment
    // its box shows, before that.
    auto refused = std::make_shared<QString>();
    const QString shotFile = QDir(c.demoDir).filePath(c.numbered("edoc-send-refused") + ".png");
    walk.then("send the authorised note: the selection check refuses it", [manager, refused, shotFile, &c] {
        later([manager, refused, shotFile, &c] {
            BoxShot shot(refused, shotFile, c);
            click(manager(), "btnEnvia");
        });
        return true;
    });
    walk.then("the warning of the send was shown", [refused] {
        if (refused->isEmpty()) return false;
        std::printf("E-document manager send refused: %s\n", qPrintable(refused->simplified()));
        return refused->startsWith(QStringLiteral("Atenção! Somente é permitido enviar NFe em Digitação!"));
    });
    walk.then("close the manager (Esc)", [manager] {
        later([manager] {
            if (QWidget* m = manager()) press(m, Qt::Key_Escape);
        });
        return true;
    });
    walk.then("back on the list", [manager] { return manager() == nullptr && window("F_NotasEntrada") != nullptr; });
}

}  // namespace host::walk
