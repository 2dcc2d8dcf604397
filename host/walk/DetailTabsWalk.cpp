// The detail's descriptive items, tax lines and freight links: a descriptive item of the
// loose-cattle invoice gets a taxed ICMS situation and a rate, and its save regenerates the
// invoice's tax lines, which the "Impostos" tab shows; the freight invoice's links are shown
// with one of them opened and left unchanged.

#include "walk/Walks.h"

#include "erp/Erp.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTabWidget>

#include <cstdio>

namespace host::walk {

namespace {

using platform::data::Value;

// The earlier of the invoice's issue and entry dates, so that a list starting there includes it
// whichever date the list filters by. A null result falls back to 365 days before today.
QDate dataDe(platform::data::Connection& conn, const Value& nota) {
    const Value d = erp::scalar(conn, "SELECT LEAST(DATA_EMISSAO, DATA_ENTRADA) FROM NORVA_MAT.NOTA_ENTRADA "
                                      "WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {nota});
    return d.isNull() ? QDate::currentDate().addDays(-365) : d.toDate().toQDateTime().date();
}

}  // namespace

// Queues the steps and the closing check without running them: unlike cteWalk it does not call
// walk.run. The queries at the top, however, run at once, so both invoices are fixed before the
// first step is played.
void detailTabsWalk(Context& c) {
    Walk& walk = c.walk;
    platform::data::Connection& conn = c.conn;
    const Value descritiva = erp::scalar(conn, "SELECT MIN(SEQUENCIAL_NOTA_ENTRADA) FROM NORVA_PEC.ITEM_DESCRICAO_NOTA");
    const Value frete = erp::scalar(conn, "SELECT MIN(SEQUENCIAL_NOTA_FRETE) FROM NORVA_MAT.FRETE_NOTA_ENTRADA");
    // MIN over an empty table gives null. The step queued here can never succeed, so missing demo
    // data makes the walk fail under a telling name instead of passing with nothing done.
    if (descritiva.isNull() || frete.isNull()) {
        walk.then("the demo holds an invoice with descriptive items and a freight invoice", [] { return false; });
        return;
    }
    // One start date serves both invoices: the earlier of the two, less a day. For 10 March and 2
    // March the list starts on 1 March.
    c.listFrom(std::min(dataDe(conn, descritiva), dataDe(conn, frete)).addDays(-1));
    // An invoice of the list by its number, the one with this key among those of that number.
    auto chave = [&conn](const Value& key) {
        // The returned test outlives this call, so the key is captured by value and only the
        // connection by reference.
        return [&conn, key](double numero) {
            // An invoice number alone may belong to several invoices, so the key is matched as
            // well, within company 1.
            return erp::scalar(conn, "SELECT COUNT(*) FROM NORVA_MAT.NOTA_ENTRADA WHERE NOTA_ENTRADA = :1 "
                                     "AND SEQUENCIAL_NOTA_ENTRADA = :2 AND CODIGO_EMPRESA = 1",
                               {Value(numero), key})
                       .toDouble() > 0;
        };
    };

    c.chooseInvoice("choose the invoice with descriptive items", chave(descritiva));
    c.openInvoice();
    walk.then("the descriptive items tab", [] {
        showTab(Context::detail(), "PageControl1", "TabSheet7");
        if (QWidget* grid = child(Context::detail(), "DBGrid1")) grid->setFocus();
        return true;
    });
    c.shot("detail-descriptive-items");
    walk.then("change the first descriptive item", [] {
        later([] { click(Context::detail(), "SpeedButton2"); });
        return true;
    });
    // Looks the window up on each call instead of keeping a pointer, so the same lambda serves to
    // wait for the form and, once it answers null, to see that it has closed.
    auto item = [] { return window("F_NotasEntradaDetalheItemNota"); };
    walk.then("the descriptive item shows", [item] { return item() != nullptr; });
    walk.then("a taxed ICMS situation (000) and a rate of 12 %", [item] {
        typeInto(item(), "DBEdit9", "000");
        auto* rate = child<QLineEdit>(item(), "DBEdit6");
        // The situation is typed first because the rate's field may be disabled until a taxed one
        // is given. While it is, the step answers false and no rate is typed.
        if (!rate || !rate->isEnabled()) return false;
        typeInto(item(), "DBEdit6", "12");
        return true;
    });
    c.shot("descriptive-item-icms");
    walk.then("save the descriptive item (Ctrl+S)", [item] {
        later([item] {
            if (QWidget* w = item()) press(w, Qt::Key_S, Qt::ControlModifier);
        });
        return true;
    });
    walk.then("the descriptive item closes", [item] { return item() == nullptr; });
    walk.then("the regenerated tax lines on the taxes tab", [] {
        showTab(Context::detail(), "PageControl1", "TabSheet3");
        return true;
    });
    c.shot("detail-taxes-regenerated");
    c.leave(false);

    c.chooseInvoice("choose the freight invoice", chave(frete));
    c.openInvoice();
    // The tab rules keep the freight tab hidden; the walk shows it to display the links.
    walk.then("the freight apportionment tab", [] {
        auto* pages = child<QTabWidget>(Context::detail(), "PageControl1");
        QWidget* tab = child(Context::detail(), "TabSheet5");
        if (!pages || !tab) return false;
        // The tab is made visible before it is selected, as a hidden one has no place in the tab
        // bar to show as current.
        pages->setTabVisible(pages->indexOf(tab), true);
        pages->setCurrentWidget(tab);
        return true;
    });
    c.shot("detail-freight");
    walk.then("change the first link", [] {
        later([] { click(Context::detail(), "b_modifica_frete"); });
        return true;
    });
    auto link = [] { return window("F_NotasEntradaFrete"); };
    walk.then("the freight link shows", [link] { return link() != nullptr; });
    c.shot("freight-link");
    walk.then("leave the link unchanged (Esc)", [link] {
        later([link] {
            if (QWidget* w = link()) press(w, Qt::Key_Escape);
        });
        return true;
    });
    walk.then("the freight link closes", [link] { return link() == nullptr; });
    c.leave(false);

    // Looks in the database for what the screen showed: at least one line of tax type 1 and
    // taxation type 1 at the typed rate of 12 on this invoice. The key is captured by value
    // because the check runs after this function has returned.
    c.check([&conn, descritiva] {
        const Value linhas = erp::scalar(conn,
            "SELECT COUNT(*) FROM NORVA_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1 AND CODIGO_TIPO_IMPOSTO = 1 "
            "AND CODIGO_TIPO_TRIBUTACAO = 1 AND ALIQUOTA = 12", {descritiva});
        if (linhas.toDouble() < 1) {
            std::fprintf(stderr, "The descriptive item's save did not regenerate a taxed ICMS line at 12 %%.\n");
            return false;
        }
        std::printf("Invoice %lld: the descriptive item's save regenerated its taxed ICMS line at 12 %%.\n",
                    static_cast<long long>(descritiva.toDouble()));
        return true;
    });
}

}  // namespace host::walk
