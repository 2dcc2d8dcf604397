// The bank register opened from the payment modality ("Cadastrar Bancos") while the title is
// set to Banco Real's cheque: Banco Real's cheque positions placed and saved; Bradesco's
// bar-code type with one of its positions, its copy to Itau, a statement mapping and the
// financial products looked at; then back to the modality. A copy an earlier run made is
// deleted first, so that every run does the same.

#include "walk/Walks.h"

#include "erp/Erp.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QLineEdit>

#include <cstdio>

namespace host::walk {

namespace {

// The list's row of that bank made current, as a click on it would.
bool chooseBank(QWidget* list, int code) {
    // Matches the bank code as text in the first column. Without the grid, its model or the row it
    // returns false and leaves the selection alone, so callers must not press a button after a
    // failure.
    auto* grid = child<QAbstractItemView>(list, "DBGrid1");
    if (!grid || !grid->model()) return false;
    QAbstractItemModel* m = grid->model();
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->index(r, 0).data().toString() == QString::number(code)) {
            grid->setCurrentIndex(m->index(r, 0));
            // Lets the form react to the new row before the caller presses a button that acts on
            // it.
            QApplication::processEvents();
            return true;
        }
    return false;
}

// A dialog opened by a button of `form`, shown, photographed and left with "&Sair".
void dialogShot(Context& c, std::function<QWidget*()> form, const char* button, const char* name, const char* shot) {
    // Queues three things: the click, the wait for the window and the screenshot. The dialog stays
    // open afterwards, so each call needs a matching leave. `form` is a function because the
    // window does not exist yet when the steps are queued; `button` and `name` are kept as bare
    // pointers, so pass string literals.
    c.walk.then(std::string("open ") + name, [form, button] {
        later([form, button] { click(form(), button); });
        return true;
    });
    c.walk.then(std::string(name) + " shows", [name] { return window(name) != nullptr; });
    c.shot(shot);
}

// Queues the click on B_Sair and a check that the window is gone, so that the next step does not
// find the old window under the same name.
void leave(Context& c, const char* name) {
    c.walk.then(std::string("leave ") + name, [name] {
        later([name] { click(window(name), "B_Sair"); });
        return true;
    });
    c.walk.then(std::string(name) + " closes", [name] { return window(name) == nullptr; });
}

}  // namespace

// Only queues steps; nothing is opened or checked until the walk runs. The steps hold `c` by
// reference, so it must outlive that run, while `modality` is copied into the step that uses it.
// The order matters: each step relies on the windows left open by those before it.
void bankRegisterWalk(Context& c, std::function<QWidget*()> modality) {
    Walk& walk = c.walk;
    auto list = [] { return window("F_Banco"); };
    auto detail = [] { return window("F_Banco_Detalhe"); };
    walk.then("remove a bar-code type an earlier run copied to Itau", [&c] {
        // The positions go first, because they are found through the types that the next statement
        // deletes. Ids from 100 up are taken as copies; Itau's types with lower ids stay.
        erp::exec(c.conn, "DELETE FROM NORVA_FIN.CONFIG_BOLETO WHERE ID_TIPO_CODBAR IN (SELECT ID_TIPO_CODBAR FROM NORVA_FIN.TIPO_CODBAR "
                          "WHERE CODIGO_BANCO = 341 AND ID_TIPO_CODBAR >= 100)");
        erp::exec(c.conn, "DELETE FROM NORVA_FIN.TIPO_CODBAR WHERE CODIGO_BANCO = 341 AND ID_TIPO_CODBAR >= 100");
        return true;
    });
    walk.then("open the bank register from the modality", [modality] {
        later([modality] { click(modality(), "SpeedButton7"); });
        return true;
    });
    walk.then("the bank register shows", [list] { return list() != nullptr; });
    c.shot("payables-bank-list");

    // Banco Real's cheque: where its amount goes, and the year's digits.
    walk.then("open Banco Real in the register", [list] {
        // The row must be current before B_Altera is pressed, since the button opens the bank
        // selected in the list.
        if (!chooseBank(list(), 356)) return false;
        later([list] { click(list(), "B_Altera"); });
        return true;
    });
    walk.then("the bank's detail shows", [detail] { return detail() != nullptr; });
    c.shot("payables-bank-detail");
    walk.then("show the cheque page", [detail] {
        showTab(detail(), "PageControl1", "TabSheet2");
        return true;
    });
    c.shot("payables-bank-cheque");
    dialogShot(c, detail, "b_valor", "F_Detalhe_Banco_Cheque_Valores", "payables-bank-cheque-value");
    walk.then("type the amount's line and column", [] {
        QWidget* d = window("F_Detalhe_Banco_Cheque_Valores");
        typeInto(d, "VelmarDBSpinEdit1", "3");
        typeInto(d, "VelmarDBSpinEdit2", "60");
        child(d, "VelmarDBSpinEdit1")->setFocus();
        return true;
    });
    c.shot("payables-bank-cheque-value-typed");
    // The dialog is left with B_Sair, yet the walk expects the typed numbers to be kept until the
    // detail's B_Grava saves them.
    leave(c, "F_Detalhe_Banco_Cheque_Valores");
    dialogShot(c, detail, "b_ano", "F_Detalhe_Banco_Cheque_Ano", "payables-bank-cheque-year");
    leave(c, "F_Detalhe_Banco_Cheque_Ano");
    walk.then("save Banco Real", [detail] {
        later([detail] { click(detail(), "B_Grava"); });
        return true;
    });
    // Waits for the detail to close before the database is read. Bradesco's detail has the same
    // window name, so without this wait the old window could be taken for the new one.
    walk.then("the bank's detail closes", [detail] { return detail() == nullptr; });
    walk.then("Banco Real's cheque prints its amount on line 3, column 60", [&c] {
        // One number checks both columns: 3 * 1000 + 60 = 3060. If either column is null, so is
        // the sum, and the step does not pass.
        const double v = erp::scalar(c.conn, "SELECT LINHA_VALOR * 1000 + COLUNA_VALOR FROM NORVA_FIN.BANCO WHERE CODIGO_BANCO = 356").toDouble();
        if (v != 3060) return false;
        std::printf("Banco Real's cheque: amount on line 3, column 60.\n");
        return true;
    });

    // Bradesco's bar-code types: one with its positions, a position, the copy to Itau.
    walk.then("open Bradesco in the register", [list] {
        if (!chooseBank(list(), 237)) return false;
        later([list] { click(list(), "B_Altera"); });
        return true;
    });
    walk.then("Bradesco's detail shows", [detail] { return detail() != nullptr; });
    walk.then("show the bar-code types", [detail] {
        showTab(detail(), "PageControl1", "TabSheet3");
        return true;
    });
    c.shot("payables-bank-codbar-types");
    dialogShot(c, detail, "bt_ModificaTpCodBar", "F_TipoCodBar", "payables-bank-codbar-type");
    // Opened from the type dialog, not from the bank's detail, so the two are left in reverse
    // order below.
    dialogShot(c, [] { return window("F_TipoCodBar"); }, "bt_Modifica", "F_Config_Boleto", "payables-bank-codbar-position");
    leave(c, "F_Config_Boleto");
    leave(c, "F_TipoCodBar");
    dialogShot(c, detail, "b_copiaTpCodBar", "F_Copia_Config_Boleto", "payables-bank-codbar-copy");
    walk.then("copy the type to Itau", [] {
        QWidget* d = window("F_Copia_Config_Boleto");
        // The label's text is the sign that the bank code was recognised; the copy is confirmed
        // only after it has appeared.
        typeInto(d, "edtBanco", "341");
        auto* nome = child<QLabel>(d, "Label36");
        return nome && !nome->text().isEmpty();
    });
    c.shot("payables-bank-codbar-copy-to");
    walk.then("confirm the copy", [] {
        later([] { click(window("F_Copia_Config_Boleto"), "B_OK"); });
        return true;
    });
    walk.then("the copy dialog closes", [] { return window("F_Copia_Config_Boleto") == nullptr; });
    c.shot("payables-bank-codbar-copied");
    walk.then("Itau has the copy with all its positions", [&c] {
        // Counts the positions of all Itau types with ids from 100 up. The first step removed
        // earlier copies, so the count belongs to this copy alone; a leftover one would make it
        // too high.
        const double n = erp::scalar(c.conn, "SELECT COUNT(*) FROM NORVA_FIN.CONFIG_BOLETO C, NORVA_FIN.TIPO_CODBAR T "
                                             "WHERE C.ID_TIPO_CODBAR = T.ID_TIPO_CODBAR AND T.CODIGO_BANCO = 341 AND T.ID_TIPO_CODBAR >= 100")
                             .toDouble();
        // Type 1 is the one the copy is compared with. The check for zero is needed because two
        // empty types would otherwise count as equal.
        const double origem = erp::scalar(c.conn, "SELECT COUNT(*) FROM NORVA_FIN.CONFIG_BOLETO WHERE ID_TIPO_CODBAR = 1").toDouble();
        if (n == 0 || n != origem) return false;
        std::printf("Bradesco's bar-code type copied to Itau with its %.0f positions.\n", n);
        return true;
    });

    // The statement mappings and the financial products.
    walk.then("show the statement mappings", [detail] {
        // Still Bradesco's detail, which has stayed open since before the copy.
        showTab(detail(), "PageControl1", "TabSheet4");
        return true;
    });
    c.shot("payables-bank-statement");
    dialogShot(c, detail, "b_modifica", "F_Banco_Detalhe_Extrato_Bancario", "payables-bank-statement-mapping");
    leave(c, "F_Banco_Detalhe_Extrato_Bancario");
    walk.then("show the financial products", [detail] {
        showTab(detail(), "PageControl1", "TabSheet5");
        return true;
    });
    c.shot("payables-bank-products");
    // Left without saving, as nothing was typed in this detail itself. It closes before the list
    // it was opened from, which brings the walk back to the modality.
    leave(c, "F_Banco_Detalhe");
    leave(c, "F_Banco");
}

}  // namespace host::walk
