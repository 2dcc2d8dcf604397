// The invoice's due dates and cost distribution: a due date added to a services invoice (the
// title detail opens with the invoice's data and is saved), then the "Financeiro" tab filled
// from an apportionment table. The unified chart of accounts is switched on for the walk, as
// the table panel shows only then, and switched back afterwards.

#include "walk/Walks.h"

#include "erp/Erp.h"

#include <QAbstractItemView>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace host::walk {

namespace {

// A missing grid or model gives -1, which keeps it apart from an empty grid's 0; the "Financeiro"
// step relies on that difference.
int linhas(QWidget* form, const char* grid) {
    auto* g = child<QAbstractItemView>(form, grid);
    return g && g->model() ? g->model()->rowCount() : -1;
}

}  // namespace

// The first step prepares the data in the database and the others work through the windows, except
// the one that switches the chart back. The checks then compare stored sums with the invoice's
// value.
void costsWalk(Context& c) {
    Walk& walk = c.walk;
    // Shared pointers, because the first step finds the values and later steps read them; copies
    // captured now would all stay 0. nota is the internal key, numero the number on the list and
    // antes the count of due dates.
    auto nota = std::make_shared<double>(0);
    auto numero = std::make_shared<double>(0);
    auto antes = std::make_shared<double>(0);
    // The titles and their cost rows are halved together so that they still agree. With a 1000.00
    // invoice and one title of 1000.00, the title becomes 500.00 and 500.00 is left. Splitting
    // changes values, not rows, so antes counts the titles as they stood.
    walk.then("a services invoice, its distribution emptied, under the unified chart", [&c, nota, numero, antes] {
        // Switched on before the invoice is opened.
        erp::exec(c.conn, "UPDATE NORVA.CONFIG_NORVA SET PLANO_CONTAS_UNIFICADO = 1");
        *nota = erp::scalar(c.conn,
            "SELECT MAX(N.SEQUENCIAL_NOTA_ENTRADA) FROM NORVA_MAT.NOTA_ENTRADA N WHERE N.ORIGEM = 'M' AND N.CODIGO_EMPRESA = 1 "
            "AND N.SEQUENCIAL_CATEGORIA_ENTRADA = 3 AND N.SITUACAO = 'F' AND N.VALOR_TOTAL > 0 AND NVL(N.CODIGO_FORNECEDOR, 0) > 0")
                    .toDouble();
        // An invoice whose due dates reach its value takes no further one: the demo's due
        // date is split, half of it left for the one the walk adds.
        for (const char* tabela : {"NORVA_FIN.CUSTO_TITULO_PAGAR", "NORVA_FIN.TITULO_PAGAR"})
            erp::exec(c.conn, std::string("UPDATE ") + tabela + " SET VALOR = ROUND(VALOR / 2, 2) WHERE SEQUENCIAL_TITULO_PAGAR IN "
                      "(SELECT SEQUENCIAL_TITULO_PAGAR FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA = :1)",
                      {platform::data::Value(*nota)});
        // The demo database outlives a walk: an earlier walk's distribution is taken away.
        erp::exec(c.conn, "DELETE FROM NORVA_MAT.NOTA_ENTRADA_CUSTO WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {platform::data::Value(*nota)});
        *antes = erp::scalar(c.conn, "SELECT COUNT(*) FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                             {platform::data::Value(*nota)})
                     .toDouble();
        *numero = erp::scalar(c.conn, "SELECT NOTA_ENTRADA FROM NORVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                              {platform::data::Value(*nota)})
                      .toDouble();
        return *nota > 0;
    });
    c.chooseInvoice("choose that invoice", [numero](double n) { return n == *numero; });
    c.openInvoice();
    walk.then("add a due date", [] {
        // The due dates' tab is brought up before its button is clicked.
        showTab(Context::detail(), "PageControl1", "TabVencimentos");
        later([] { click(Context::detail(), "b_add_vencimento"); });
        return true;
    });
    walk.then("the title detail shows", [] { return window("F_Titulo_Pagar_Detalhe") != nullptr; });
    c.shot("costs-title-detail");
    walk.then("save the title (Ctrl+S)", [] {
        later([] {
            if (QWidget* d = window("F_Titulo_Pagar_Detalhe")) press(d, Qt::Key_S, Qt::ControlModifier);
        });
        return true;
    });
    walk.then("the title detail closes", [] { return window("F_Titulo_Pagar_Detalhe") == nullptr; });
    // Exactly one more row than the database held is expected: with antes at 1 the grid must show
    // 2.
    walk.then("the new due date is listed", [antes] { return linhas(Context::detail(), "DBGridVencimentos") == *antes + 1; });
    c.shot("costs-due-dates");
    walk.then("the \"Financeiro\" tab", [] {
        showTab(Context::detail(), "PageControl1", "TabSheet9");
        // The first step deleted this invoice's distribution, so the grid must be there and empty.
        // Rows found here would make the later count of three meaningless.
        return linhas(Context::detail(), "DBGrid9") == 0;
    });
    c.shot("costs-financeiro");
    walk.then("fill it from apportionment table 1", [&walk] {
        // The table's number is typed and the answer to the confirmation arranged before the
        // button that uses both is clicked.
        typeInto(Context::detail(), "Edit2", "1");
        walk.yesToNext();
        later([] { click(Context::detail(), "SpeedButton12"); });
        return true;
    });
    walk.then("the table's three rows are listed", [] { return linhas(Context::detail(), "DBGrid9") == 3; });
    c.shot("costs-financeiro-filled");
    // The invoice is left before the chart setting changes, so the form is not open across the
    // switch.
    c.leave(false);
    walk.then("the chart of accounts as it was", [&c] {
        erp::exec(c.conn, "UPDATE NORVA.CONFIG_NORVA SET PLANO_CONTAS_UNIFICADO = 0");
        return true;
    });

    c.check([&c, nota, antes] {
        // Yields 1 only if the titles add up to the invoice within half a cent and one of origin
        // 'M' has the expected number. With invoice 123 and antes at 1 the pattern is 123%-2,
        // which 123-2 matches.
        const platform::data::Value titulo = erp::scalar(c.conn,
            std::string("SELECT COUNT(*) FROM NORVA_MAT.NOTA_ENTRADA N WHERE N.SEQUENCIAL_NOTA_ENTRADA = :1 "
            "AND ABS(N.VALOR_TOTAL - (SELECT SUM(T.VALOR) FROM NORVA_FIN.TITULO_PAGAR T "
            "WHERE T.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA)) < 0.005 "
            "AND EXISTS (SELECT 1 FROM NORVA_FIN.TITULO_PAGAR T WHERE T.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA "
            "AND T.ORIGEM = 'M' AND T.NUMERO_TITULO LIKE TO_CHAR(N.NOTA_ENTRADA) || '%-") + std::to_string(std::llround(*antes) + 1) + "')",
            {platform::data::Value(*nota)});
        // Without distribution rows NVL makes the sum 0 and the difference the whole value, so an
        // empty distribution fails. A null means the invoice itself was not found and is tested
        // separately.
        const platform::data::Value diferenca = erp::scalar(c.conn,
            "SELECT ABS(N.VALOR_TOTAL - (SELECT NVL(SUM(C.VALOR), 0) FROM NORVA_MAT.NOTA_ENTRADA_CUSTO C "
            "WHERE C.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA)) FROM NORVA_MAT.NOTA_ENTRADA N "
            "WHERE N.SEQUENCIAL_NOTA_ENTRADA = :1",
            {platform::data::Value(*nota)});
        // Counting again catches a second title stored by the same save, which the query on the
        // number alone would let through.
        const platform::data::Value todos = erp::scalar(c.conn,
            "SELECT COUNT(*) FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {platform::data::Value(*nota)});
        if (titulo.toDouble() < 1 || todos.toDouble() != *antes + 1) {
            std::fprintf(stderr, "Invoice %.0f: no due date taking what the invoice had left was stored.\n", *nota);
            return false;
        }
        if (diferenca.isNull() || diferenca.toDouble() >= 0.005) {
            std::fprintf(stderr, "Invoice %.0f: the table's distribution does not add up to the invoice.\n", *nota);
            return false;
        }
        std::printf("Invoice %.0f: a due date taking what it had left stored; the table's distribution adds up to it.\n", *nota);
        return true;
    });
}

}  // namespace host::walk
