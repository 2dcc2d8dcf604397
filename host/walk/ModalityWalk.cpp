// The payment modality of a payable title: the title opened again, a new payment instruction
// added on its "Modalidade Pagamento" tab, a boleto's typed line typed for Banco do Brasil (its
// due date and amount read from it), a Bradesco boleto cut into the fields of its bank's bar-code type,
// a DARF through Itau and Banco Real's administrative cheque with the bank register opened for its
// cheque positions (the instruction left unsaved), then Bradesco's PIX chosen and each kind of key typed in
// turn, the last one (a random key) saved, and the row checked in the database. An instruction
// an earlier run saved is deleted first, so that every run does the same.

#include "walk/Walks.h"

#include "erp/Erp.h"
#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>

#include <cstdio>

namespace host::walk {

namespace {

// A payment form picked from a bank's list as the mouse picks it.
bool choose(QWidget* form, const char* combo, const QString& text) {
    auto* formas = child<QComboBox>(form, combo);
    if (!formas || formas->findText(text) < 0) return false;
    const int i = formas->findText(text);
    formas->setCurrentIndex(i);
    Q_EMIT formas->activated(i);
    QApplication::processEvents();
    return true;
}

}  // namespace

void modalityWalk(Context& c, payables::TF_Titulo_Pagar* list, double& key) {
    Walk& walk = c.walk;
    auto detail = [] { return window("F_Titulo_Pagar_Detalhe"); };
    auto modality = [] { return window("F_Titulo_Pagar_Detalhe_Modalidade"); };
    walk.then("open the title again for its payment modality", [list] {
        later([list] { list->B_Altera->Click(); });
        return true;
    });
    walk.then("the title detail shows again", [detail] { return detail() != nullptr; });
    walk.then("show its payment instructions", [detail] {
        showTab(detail(), "PageControl1", "TabSheet4");
        return true;
    });
    c.shot("payables-modality-tab");
    // An instruction an earlier run saved covers the title: it is removed first ("Excl&ui").
    walk.then("remove an instruction an earlier run left", [&c, detail, &key] {
        const double rows = erp::scalar(c.conn, "SELECT COUNT(*) FROM NORVA_FIN.TITULO_PAGAR_MODALIDADE WHERE SEQUENCIAL_TITULO_PAGAR = :1",
                                        {platform::data::Value(key)}).toDouble();
        if (rows > 0) {
            c.walk.yesToNext();
            later([detail] { click(detail(), "SpeedButton3"); });
        }
        return true;
    });
    walk.then("the title has no instruction left", [&c, &key] {
        return erp::scalar(c.conn, "SELECT COUNT(*) FROM NORVA_FIN.TITULO_PAGAR_MODALIDADE WHERE SEQUENCIAL_TITULO_PAGAR = :1",
                           {platform::data::Value(key)}).toDouble() == 0;
    });
    walk.then("add a payment instruction", [detail] {
        later([detail] { click(detail(), "SpeedButton1"); });
        return true;
    });
    walk.then("the payment-modality form shows", [modality] { return modality() != nullptr; });
    c.shot("payables-modality-new");
    // A boleto paid through Banco do Brasil: its typed line gives the due date and amount.
    walk.then("pay a boleto of another bank through Banco do Brasil", [modality] {
        typeInto(modality(), "DBEdit2", "1");
        typeInto(modality(), "dbeFormaLancamento", "31");
        showTab(modality(), "pgFormaLancBB", "TabDupBancariaBB");
        auto* layout = child(modality(), "rgTipoLayoutBB");
        if (!layout) return false;
        if (auto* line = layout->findChildren<QAbstractButton*>().value(1)) line->click();
        typeInto(modality(), "edtCodBarBB", QStringLiteral("00190000090123456789701234567178216920000123456"));
        return true;
    });
    walk.then("the boleto's due date and amount are filled from its typed line", [modality] {
        auto* due = child<QLineEdit>(modality(), "dbeVencimentoBoletoBB");
        auto* amount = child<QLineEdit>(modality(), "dbeValorBoletoBB");
        if (!due || !amount) return false;
        const QString value = amount->text().remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.'));
        if (due->text() != QStringLiteral("15/01/2027") || value != QStringLiteral("1234.56")) return false;
        std::printf("Boleto typed line read: due %s, amount %s.\n", qPrintable(due->text()), qPrintable(amount->text()));
        return true;
    });
    c.shot("payables-modality-boleto");
    // A Bradesco boleto through Bradesco (CNAB 240): the issuing bank brings its bar-code type,
    // Enter cuts the code into the instruction's fields and the grid shows them.
    walk.then("pay a Bradesco boleto through Bradesco (CNAB 240)", [modality] {
        typeInto(modality(), "DBEdit2", "237");
        typeInto(modality(), "dbeFormaLancamento", "31");
        showTab(modality(), "pgFormaLancBradesco", "TabDupBancariaBradesco");
        typeInto(modality(), "dbtCodBancoFornBradesco", "237");
        QWidget* edit = child(modality(), "edtCodBarBradesco");
        if (!edit) return false;
        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("23791150000000123451234090000001234500123450"));
        QTest::keyClick(edit, Qt::Key_Return);
        QApplication::processEvents();
        return true;
    });
    walk.then("the boleto's fields stand in the grid of Bradesco's bar-code type", [modality] {
        auto* tipo = child<QLabel>(modality(), "lblTipoCodBarBradesco");
        auto* grid = child<QAbstractItemView>(modality(), "DBCtrlGridBradesco");
        if (!tipo || !grid || !grid->model() || grid->model()->rowCount() != 7) return false;
        std::printf("Boleto cut by the type \"%s\" into %d fields.\n", qPrintable(tipo->text()), grid->model()->rowCount());
        return tipo->text() == QString::fromUtf8("Bradesco - Cobrança");
    });
    c.shot("payables-modality-codbar-fields");
    // A tax: Itau's DARF with its INSS payment code looked up.
    walk.then("pay a DARF through Itau", [modality] {
        typeInto(modality(), "DBEdit2", "341");
        if (!choose(modality(), "dbFormaLancamentoItau", QStringLiteral("DARF NORMAL"))) return false;
        typeInto(modality(), "dbtCodigoPagamentoItau", "2100");
        return true;
    });
    walk.then("the DARF shows its tax fields and the payment code's description", [modality] {
        auto* codigo = child<QLabel>(modality(), "DBTextCodigoPagamentoItau");
        auto* pages = child<QTabWidget>(modality(), "pgFormaLancItau");
        if (!codigo || !pages || pages->currentWidget()->objectName() != QStringLiteral("TabTributoItau")) return false;
        std::printf("DARF through Itau, payment code described as \"%s\".\n", qPrintable(codigo->text()));
        return codigo->text() == QStringLiteral("Empresas em Geral CNPJ");
    });
    c.shot("payables-modality-tax");
    // A cheque: Banco Real's administrative cheque, which pays no account.
    walk.then("pay by Banco Real's administrative cheque", [modality] {
        typeInto(modality(), "DBEdit2", "356");
        return choose(modality(), "dbFormaLancamentoReal", QStringLiteral("Cheque Pagamento / Administrativo"));
    });
    walk.then("the cheque's credit sub-tab locks the account", [modality] {
        auto* conta = child<QLineEdit>(modality(), "dbeContaReal");
        auto* pages = child<QTabWidget>(modality(), "pgFormaLancReal");
        if (!conta || !pages || pages->currentWidget()->objectName() != QStringLiteral("TabCreditoCCReal")) return false;
        std::printf("Cheque through Banco Real: account edit %s.\n", conta->isEnabled() ? "free" : "locked");
        return !conta->isEnabled();
    });
    c.shot("payables-modality-cheque");
    // The cheque's bank in the register: where its items are printed.
    bankRegisterWalk(c, modality);
    walk.then("leave the boleto instruction unsaved", [modality] {
        later([modality] { click(modality(), "B_Sair"); });
        return true;
    });
    walk.then("the payment-modality form closes unsaved", [modality] { return modality() == nullptr; });
    walk.then("add the payment instruction again", [detail] {
        later([detail] { click(detail(), "SpeedButton1"); });
        return true;
    });
    walk.then("the payment-modality form shows again", [modality] { return modality() != nullptr; });
    walk.then("pay by Bradesco (CNAB 240), PIX transfer", [modality] {
        typeInto(modality(), "DBEdit2", "237");
        typeInto(modality(), "dbeFormaLancamento", "45");
        // The PIX sheet's tab is the only one shown; the user opens it.
        showTab(modality(), "pgFormaLancBradesco", "TabPix");
        return true;
    });
    // Each kind of key typed as a user types it; leaving the key checks and normalises it.
    const std::pair<const char*, const char*> keys[] = {{"Telefone", "11987654321"},
                                                        {"E-mail", "financeiro@fornecedor.com.br"},
                                                        {"CPF/CNPJ", "11222333000181"},
                                                        {"Chave Aleatoria", "123e4567-e89b-12d3-a456-426614174000"}};
    for (int i = 0; i < 4; ++i) {
        walk.then(std::string("choose the key type ") + keys[i].first + " and type its key", [modality, i, k = keys[i].second] {
            QWidget* m = modality();
            auto* type = child(m, "cxDBRG_tipo_chave_pix");
            if (!type) return false;
            if (auto* option = type->findChildren<QAbstractButton*>().value(i)) option->click();
            QWidget* memo = child(m, "DBM_chave_pix");
            memo->setFocus();
            // The key filter of a phone or CPF/CNPJ key takes no Ctrl+A: the old key is selected
            // as the mouse selects it and erased with backspace.
            if (auto* text = qobject_cast<QPlainTextEdit*>(memo)) text->selectAll();
            QTest::keyClick(memo, Qt::Key_Backspace);
            QTest::keyClicks(memo, QString::fromLatin1(k));
            child(m, "DBEditValor")->setFocus();
            QApplication::processEvents();
            return true;
        });
        c.shot((std::string("payables-modality-pix-") + std::to_string(i + 1)).c_str());
    }
    walk.then("save the instruction", [modality] {
        later([modality] { click(modality(), "B_Grava"); });
        return true;
    });
    walk.then("the payment-modality form closes", [modality] { return modality() == nullptr; });
    c.shot("payables-modality-saved");
    walk.then("leave the title", [detail] {
        later([detail] {
            if (QWidget* d = detail()) press(d, Qt::Key_Escape);
        });
        return true;
    });
    walk.then("the title detail closes again", [detail] { return detail() == nullptr; });
    // Checked as a step, while the title's key is still known.
    walk.then("the PIX instruction is stored with its random key in lower case", [&conn = c.conn, &key] {
        const platform::data::Value stored = erp::scalar(conn,
            "SELECT CHAVE_PIX FROM NORVA_FIN.TITULO_PAGAR_MODALIDADE WHERE SEQUENCIAL_TITULO_PAGAR = :1 AND CODIGO_BANCO_MODALIDADE = 237 "
            "AND MODALIDADE_PAGAMENTO = '45' AND TIPO_CHAVE = '04' AND TIPO_CONTA = '01' ORDER BY ID_TITULO_PAGAR_MODALIDADE DESC",
            {platform::data::Value(key)});
        if (stored.toString() != QStringLiteral("123e4567-e89b-12d3-a456-426614174000")) return false;
        std::printf("Title %.0f: PIX instruction stored with the random key %s.\n", key, qPrintable(stored.toString()));
        return true;
    });
}

}  // namespace host::walk
