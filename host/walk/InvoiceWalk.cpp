// The invoice detail: looked at, something noted on it and saved; then the first item's ICMS
// value typed by hand and saved, which saves the invoice and regenerates its taxes from the
// items.

#include "walk/Walks.h"

#include "erp/Erp.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QLocale>
#include <QWidget>

#include <cstdio>

namespace host::walk {

// Queues its steps on the walk instead of acting at once, so the note, the ICMS value and its
// typed text are worked out here and copied into the lambdas. Steps that open a form are followed
// by one that reports whether it shows, and the closing check looks for the typed value in the
// database. The value is also left in the context while queuing, so itemTaxWalk has to be called
// after this function. closeListWalk leaves no list behind and belongs after the steps that use
// it.
void invoiceWalk(Context& c) {
    Walk& walk = c.walk;
    const QDateTime now = QDateTime::currentDateTime();
    const QString note = QString("Conferida em %1").arg(now.toString("dd/MM/yyyy hh:mm"));
    c.shot("list");
    c.openInvoice();
    c.shot("detail");
    c.leave(false);
    c.openInvoice();
    walk.then("note something", [note] {
        typeInto(Context::detail(), "DBMemo1", note, true);
        return true;
    });
    c.shot("detail-edited");
    c.leave(true);
    c.shot("list-after-save");
    c.openInvoice();
    c.shot("detail-saved");
    c.leave(false);

    // The seconds of the day give a value from 100.00 to 189.99 that changes each second and
    // repeats after 9000 seconds. At 14:35:20 it is 52520 % 9000 = 7520, then 17520 / 100 =
    // 175.20, typed as "175,20".
    const double icms = (10000 + (now.time().msecsSinceStartOfDay() / 1000) % 9000) / 100.0;
    const QString typed = QLocale(QLocale::Portuguese, QLocale::Brazil).toString(icms, 'f', 2);
    c.openInvoice();
    walk.then("the items tab", [] {
        showTab(Context::detail(), "PageControl1", "TabSheet2");
        if (QWidget* grid = child(Context::detail(), "DBGrid3")) grid->setFocus();
        return true;
    });
    c.shot("detail-items");
    walk.then("change the item", [] {
        later([] { click(Context::detail(), "b_modifica_item"); });
        return true;
    });
    walk.then("the item form shows", [] { return Context::itemForm() != nullptr; });
    walk.then("type the item's ICMS value", [typed] {
        QWidget* item = Context::itemForm();
        showTab(item, "PageControl2", "TabSheet3");
        // A click toggles the box, so one that is already checked is left alone.
        if (auto* box = child<QAbstractButton>(item, "chkLiberadoICMS"); box && !box->isChecked()) box->click();
        typeInto(item, "DBEdit5", typed);
        return true;
    });
    c.shot("item-edited");
    c.saveItem();
    walk.then("the taxes tab", [] {
        showTab(Context::detail(), "PageControl1", "TabSheet3");
        return true;
    });
    c.shot("detail-taxes-regenerated");
    c.leave(false);

    c.check([&c, icms, typed] {
        const platform::data::Value stored = erp::scalar(c.conn,
            "SELECT MAX(IE.SEQUENCIAL_ITEM_ENTRADA) FROM NORVA_MAT.ITEM_ENTRADA IE "
            "JOIN NORVA_MAT.TRIBUTACAO_ITEM_ENTRADA T ON T.SEQUENCIAL_ITEM_ENTRADA = IE.SEQUENCIAL_ITEM_ENTRADA "
            "AND T.CODIGO_TIPO_IMPOSTO = 1 WHERE ABS(IE.VALOR_ICMS_NFE - :1) < 0.005 AND ABS(T.VALOR_IMPOSTO - :1) < 0.005",
            {platform::data::Value(icms)});
        // MAX over no rows gives null, so null means no item holds the value both in its own
        // column and in its tax row, each within half a cent.
        if (stored.isNull()) {
            std::fprintf(stderr, "The item's ICMS value %s was not stored and regenerated.\n", qPrintable(typed));
            return false;
        }
        std::printf("Item %lld: ICMS value %s typed, stored and regenerated into its tax row.\n",
                    static_cast<long long>(stored.toDouble()), qPrintable(typed));
        return true;
    });
    // The item-tax walk types the same value again under its liberation box.
    c.walkIcms = icms;
}

// The close goes through later(), which looks the list up again when it runs; the second step
// passes once the list is gone.
void closeListWalk(Context& c) {
    c.walk.then("close the list", [] {
        later([] {
            if (QWidget* l = Context::list()) l->close();
        });
        return true;
    });
    c.walk.then("the list closes", [] { return Context::list() == nullptr; });
}

}  // namespace host::walk
