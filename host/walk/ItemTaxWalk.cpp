// The item's tax situation: an untaxed ICMS situation zeroes and locks the ICMS value; back on
// its own situation, the value typed under its liberation box survives saving and reopening.

#include "walk/Walks.h"

#include "erp/Erp.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QLocale>

#include <cstdio>
#include <memory>

namespace host::walk {

// Takes an item through three states: its own ICMS situation, an untaxed one, and its own again
// with a freed value. The first step records the original fields in shared strings, which the
// second types back. The freed value is the one invoiceWalk left in the context, read when this
// function is called, so that walk must be queued first. The item is saved, reopened and saved
// again before the closing check, which therefore sees what the second save kept.
void itemTaxWalk(Context& c) {
    Walk& walk = c.walk;
    // The invoice walk's value: typed again once the situation change has recomputed it.
    const double icmsLiberado = c.walkIcms;
    // The Brazilian format writes a decimal comma, so 175.2 is typed as "175,20".
    const QString typedLiberado =
        QLocale(QLocale::Portuguese, QLocale::Brazil).toString(icmsLiberado, 'f', 2);
    // Still empty while the steps are being queued. Sharing the strings lets the restoring step
    // see what the first step reads later; plain copies would stay empty.
    auto situacaoOriginal = std::make_shared<QString>();
    auto aliquotaOriginal = std::make_shared<QString>();
    // The untaxed situation also clears the ICMS-ST base and rate: they are typed back.
    auto stOriginal = std::make_shared<QStringList>();
    // A cancelled invoice opens read-only: the walk takes a closed supply invoice with items.
    platform::data::Connection& conn = c.conn;
    // The list gives only a number, so two counts decide: at least one closed supply invoice of
    // company 1 with items must carry it, and no invoice of that company in another state may. A
    // number shared by a closed and a cancelled invoice is refused, since the wrong one could be
    // opened.
    c.chooseInvoice("choose a closed supply invoice with items", [&conn](double n) {
        const platform::data::Value numero(n);
        return erp::scalar(conn,
                           "SELECT COUNT(*) FROM NORVA_MAT.NOTA_ENTRADA NE WHERE NE.NOTA_ENTRADA = :1 AND NE.CODIGO_EMPRESA = 1 "
                           "AND NE.SITUACAO = 'F' AND NE.ORIGEM = 'M' AND NE.SEQUENCIAL_CATEGORIA_ENTRADA = 1 "
                           "AND EXISTS (SELECT 1 FROM NORVA_MAT.ITEM_ENTRADA I WHERE I.SEQUENCIAL_NOTA_ENTRADA = NE.SEQUENCIAL_NOTA_ENTRADA)",
                           {numero}).toDouble() > 0
               && erp::scalar(conn,
                              "SELECT COUNT(*) FROM NORVA_MAT.NOTA_ENTRADA NE WHERE NE.NOTA_ENTRADA = :1 AND NE.CODIGO_EMPRESA = 1 "
                              "AND NE.SITUACAO <> 'F'",
                              {numero}).toDouble() == 0;
    });
    c.openItem();
    walk.then("an untaxed ICMS situation (040)", [situacaoOriginal, aliquotaOriginal, stOriginal] {
        QWidget* item = Context::itemForm();
        showTab(item, "PageControl2", "TabSheet3");
        // The fields are read only while nothing is recorded yet. If the step runs again after 040
        // was typed, reading the situation anew would record 040 as the original.
        if (situacaoOriginal->isEmpty())
            if (auto* e = child<QLineEdit>(item, "DBEdit23")) *situacaoOriginal = e->text();
        if (aliquotaOriginal->isEmpty())
            if (auto* e = child<QLineEdit>(item, "DBEdit18")) *aliquotaOriginal = e->text();
        // The base is stored first and the rate second; the restoring step goes through its names
        // in the same order and pairs them by position.
        if (stOriginal->isEmpty())
            for (const char* n : {"DbEdtBaseCalculoAproveitamentoICMSST", "DbEdtAliquotaAproveitamentoICMSST"})
                if (auto* e = child<QLineEdit>(item, n)) *stOriginal << e->text();
        typeInto(item, "DBEdit23", "040");
        auto* valor = child<QLineEdit>(item, "DBEdit5");
        // The value field turning read-only is the sign that the form has taken the untaxed
        // situation.
        return valor && valor->isReadOnly();
    });
    c.shot("item-icms-untaxed");
    walk.then("its own ICMS situation, rate and ICMS-ST again",
              [situacaoOriginal, aliquotaOriginal, stOriginal] {
        QWidget* item = Context::itemForm();
        // The situation goes back first, because changing it recomputes values that are typed
        // afterwards.
        typeInto(item, "DBEdit23", *situacaoOriginal);
        typeInto(item, "DBEdit18", *aliquotaOriginal);
        showTab(item, "PageControl2", "TabSheet4");
        const char* st[] = {"DbEdtBaseCalculoAproveitamentoICMSST", "DbEdtAliquotaAproveitamentoICMSST"};
        // The loop stops at the shorter of the two lists, so nothing recorded means nothing typed,
        // and a disabled field is skipped.
        for (int i = 0; i < stOriginal->size() && i < 2; ++i)
            if (auto* e = child<QLineEdit>(item, st[i]); e && e->isEnabled()) typeInto(item, st[i], stOriginal->at(i));
        // Back to the tab that holds the liberation box and the ICMS value, which the next step
        // needs.
        showTab(item, "PageControl2", "TabSheet3");
        return true;
    });
    walk.then("free the ICMS value and type it", [typedLiberado] {
        QWidget* item = Context::itemForm();
        auto* box = child<QAbstractButton>(item, "chkLiberadoICMS");
        if (!box) return false;
        // Moving the focus makes the field edited last lose it before the box changes.
        box->setFocus();
        if (!box->isChecked()) box->click();
        typeInto(item, "DBEdit5", typedLiberado);
        // Asked after typing, so the step passes only if the box is still checked once the value
        // is in.
        return box->isChecked();
    });
    c.shot("item-icms-freed");
    c.saveItem();
    c.leave(false);
    c.openItem();
    walk.then("the reopened item keeps its box and value", [] {
        showTab(Context::itemForm(), "PageControl2", "TabSheet3");
        auto* box = child<QAbstractButton>(Context::itemForm(), "chkLiberadoICMS");
        // Only the box is tested on screen; the value itself is left to the closing check.
        return box && box->isChecked();
    });
    c.shot("item-reopened");
    c.saveItem();
    c.leave(false);

    c.check([&c, icmsLiberado, typedLiberado] {
        const platform::data::Value freed = erp::scalar(c.conn,
            "SELECT MAX(SEQUENCIAL_ITEM_ENTRADA) FROM NORVA_MAT.ITEM_ENTRADA "
            "WHERE ABS(VALOR_ICMS_NFE - :1) < 0.005 AND LIBERADO_VALOR_ICMS_NFE = 1",
            {platform::data::Value(icmsLiberado)});
        // The value must lie within half a cent and the flag must be 1 in the same row: for
        // 175.20, a stored 175.20 with the flag at 0 does not count, and null is the result.
        if (freed.isNull()) {
            std::fprintf(stderr, "The item's freed ICMS value %s and its box were not kept.\n", qPrintable(typedLiberado));
            return false;
        }
        std::printf("Item %lld: freed ICMS value %s and its box kept after reopening.\n",
                    static_cast<long long>(freed.toDouble()), qPrintable(typedLiberado));
        return true;
    });
}

}  // namespace host::walk
