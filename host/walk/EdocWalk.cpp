// The invoice list's e-document button on an invoice with the company's own NF-e: the
// in-process manager opens on the NF-e tab, an action writes its progress line, and Esc
// closes it back to the list.

#include "walk/Walks.h"

#include "erp/Erp.h"

#include <QAbstractItemModel>
#include <QDate>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>

#include <cstdio>

namespace host::walk {

void edocWalk(Context& c) {
    Walk& walk = c.walk;
    QWidget* list = Context::list();
    platform::data::Connection& conn = c.conn;
    const QDate from = QDate::currentDate().addDays(-90);
    walk.then("list the last three months", [list, from] {
        typeInto(list, "VelmarDateTimeEdit1", from.toString("ddMMyyyy"));
        click(list, "b_executa");
        return true;
    });
    auto ownNfe = [&conn](const QString& number) {
        bool ok = false;
        const double n = QString(number).remove('.').toDouble(&ok);
        return ok && erp::scalar(conn,
                                 "SELECT COUNT(*) FROM NORVA_MAT.NOTA_ENTRADA NE "
                                 "JOIN NORVA_NFE.NOTA_FISCAL N ON N.ID_NOTA_FISCAL = NE.ID_NOTA_FISCAL "
                                 "WHERE N.EMITENTE = 0 AND NE.CODIGO_EMPRESA = 1 AND NE.NOTA_ENTRADA = :1",
                                 {platform::data::Value(n)})
                             .toDouble() > 0;
    };
    walk.then("choose an invoice with the company's own NF-e", [list, ownNfe] {
        auto* grid = child<QTableView>(list, "DBGrid1");
        if (!grid || !grid->model()) return false;
        QAbstractItemModel* m = grid->model();
        for (int c = 0; c < m->columnCount(); ++c) {
            if (m->headerData(c, Qt::Horizontal).toString() != "Documento") continue;
            for (int r = 0; r < m->rowCount(); ++r)
                if (ownNfe(m->index(r, c).data().toString())) {
                    grid->setFocus();
                    grid->setCurrentIndex(m->index(r, c));
                    return true;
                }
        }
        return false;
    });
    walk.then("press the e-document button (Ctrl+E)", [list] {
        later([list] { press(list, Qt::Key_E, Qt::ControlModifier); });
        return true;
    });
    auto manager = [] { return window("F_eDoc_Nativo"); };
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
