// Payment receipts: the selection they need, the layouts by configuration, the amount paid
// and its words, and the cheque-request statement.
#include "TituloFixture.h"

#include "payables/U_Relatorio_Solicitacao_Cheque.h"
#include "payables/U_Titulo_Pagar_DataPagamento.h"

#include "platform/report/PageModel.h"
#include "platform/report/Report.h"

#include <QItemSelectionModel>

using namespace titulotest;

namespace {

// Prints payment receipts and the cheque request for payable titles and checks the texts of the
// generated pages against rows put in the database. The fixture holds one title, D-1001, whose key
// is chave; a test stores the layout with layout() and payments with paga(), then imprime()
// selects the row, runs the receipt button's handler and returns the page texts. The preview
// window is intercepted, so an empty list means it never opened and the refusal is in
// dialogs.Texts(). Layouts C and D first ask for a date, and the answer must be registered before
// printing.
class Recibo : public TituloFixture {
protected:
    // Settlement type 901 has to exist before any payment is inserted, as every payment in these
    // tests refers to it. Its description, PAGAMENTO EM CHEQUE, is also what later tests count on
    // the pages.
    Recibo()
    {
        create();
        chave = number("SELECT SEQUENCIAL_TITULO_PAGAR FROM NORVA_FIN.TITULO_PAGAR WHERE NUMERO_TITULO = 'D-1001'");
        exec("INSERT INTO NORVA_FIN.TIPO_BAIXA (ID_TIPO_BAIXA, DESCRICAO, TIPO, PAGAR) VALUES (901, 'PAGAMENTO EM CHEQUE', 'B', 1)");
    }
    // The same amount goes in as gross and net, which describes a payment without additions or
    // deductions. The caller picks the id and gives each payment its own.
    void paga(double id, double valor, const QDate& dia)
    {
        exec("INSERT INTO NORVA_FIN.PAGAMENTO_TITULO (ID_PAGAMENTO_TITULO, SEQUENCIAL_TITULO_PAGAR, DATA_PAGAMENTO, VALOR_BRUTO, VALOR_LIQUIDO, "
             "CODIGO_TIPO_BAIXA) VALUES (:1, :2, :3, :4, :4, 901)",
             {id, chave, dia, valor});
    }
    // The statement has no WHERE, so it sets every configuration row. The tests of layout A pass
    // an empty string.
    void layout(const char* l) { exec("UPDATE NORVA.CONFIG_NORVA SET IMPRIME_RECIBO_PAGAR = :1", {data::Value(l)}); }
    // The receipt button on the list's current row, selected; the texts of the preview's pages.
    QStringList imprime(bool seleciona = true)
    {
        QStringList t;
        imprimeEm(&t, seleciona);
        return t;
    }
    // Kept apart from imprime because ASSERT_* can only be used in a function returning void. If
    // one stops it early, saida stays as it was and imprime returns an empty list.
    void imprimeEm(QStringList* saida, bool seleciona)
    {
        if (seleciona) {
            openList(chave);
            form->DBGrid1->selectRow(0);
        } else {
            // Another row selected, the current one not.
            openList(0);
            ASSERT_TRUE(form->Q_TituloPagar.Locate("SEQUENCIAL_TITULO_PAGAR", {data::Value(chave)}));
            // RecNo counts from 1 and grid rows from 0. If the title is record 1 (row 0), row 1 is
            // taken; for any other record, row 0 is a different title.
            const int outra = form->Q_TituloPagar.RecNo() == 1 ? 1 : 0;
            form->DBGrid1->selectionModel()->select(form->DBGrid1->model()->index(outra, 0),
                                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        QStringList textos;
        dialogs.OnModal("F_Preview", [&](ui::Form&) {
            // The pages are generated again from the last receipt report, so the test reads texts
            // from the document model and not from the preview window.
            platform::report::Report* r = form->F_Titulo_Pagar_DataPagamento->UltimoRecibo();
            ASSERT_NE(r, nullptr);
            const platform::report::Document doc = r->Generate();
            for (const auto& p : doc.pages) textos << p.texts();
        });
        form->B_ReciboClick(form->B_Recibo);
        *saida = textos;
    }
    // Several titles selected in the whole list, the last one current; the preview's texts.
    QStringList imprimeVarios(const std::vector<double>& chaves)
    {
        openList(0);
        for (double c : chaves) {
            EXPECT_TRUE(form->Q_TituloPagar.Locate("SEQUENCIAL_TITULO_PAGAR", {data::Value(c)}));
            // Record 3 is grid row 2, hence the minus one. The Select flag adds to the selection
            // without clearing it, so the titles of earlier turns stay selected.
            form->DBGrid1->selectionModel()->select(form->DBGrid1->model()->index(form->Q_TituloPagar.RecNo() - 1, 0),
                                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        QStringList textos;
        dialogs.OnModal("F_Preview", [&](ui::Form&) {
            const platform::report::Document doc = form->F_Titulo_Pagar_DataPagamento->UltimoRecibo()->Generate();
            for (const auto& p : doc.pages) textos << p.texts();
        });
        form->B_ReciboClick(form->B_Recibo);
        return textos;
    }
    // Accepts the payment date the prompt offers. It only registers the answer, so it has to come
    // before the print that opens the prompt.
    void confirmaData()
    {
        dialogs.OnModal("F_Titulo_Pagar_DataPagamento", [](ui::Form& f) { static_cast<payables::TF_Titulo_Pagar_DataPagamento&>(f).B_OKClick(nullptr); });
    }
    double chave = 0;
};

// Counts a fragment anywhere in the texts, whereas QStringList::count matches whole strings only.
// The line break between texts keeps a match from running from one into the next.
int conta(const QStringList& textos, const QString& parte)
{
    return int(textos.join('\n').count(parte));
}

}  // namespace

TEST_F(Recibo, WithoutTheCurrentRowSelectedNothingPrints)
{
    layout("LAYOUT_B");
    // The title does have a payment, so the missing selection is the only reason left for the
    // refusal.
    paga(9501, 10, QDate::currentDate());
    EXPECT_TRUE(imprime(false).isEmpty());
    EXPECT_EQ(dialogs.Texts().back(), QString::fromUtf8("ATENÇÃO: É necessário selecionar o(s) Título(s) !"));
}

// The amount in words is the amount the receipt shows, not the title's value.
TEST_F(Recibo, LayoutBPrintsWhatWasPaidTwiceWithThatAmountInWords)
{
    layout("LAYOUT_B");
    exec("UPDATE NORVA_FIN.TITULO_PAGAR SET VALOR = 1234.56 WHERE SEQUENCIAL_TITULO_PAGAR = :1", {chave});
    // 1.50 is far from the title's 1234.56, so a receipt that took the wrong amount would show it
    // both in figures and in words.
    paga(9501, 1.50, QDate::currentDate());
    const QStringList t = imprime();
    ASSERT_FALSE(t.isEmpty()) << dialogs.Texts().join(" | ").toStdString();
    EXPECT_EQ(t.count(QString::fromUtf8("1ª Via")), 1);
    EXPECT_TRUE(t.contains(QString::fromUtf8("2ª Via")));
    EXPECT_TRUE(t.contains("1,50"));
    EXPECT_EQ(t.count("(um real e cinquenta centavos)"), 2) << t.join(" | ").toStdString();
    // "mil duzentos" is how 1234.56 would begin in words.
    EXPECT_EQ(conta(t, "mil duzentos"), 0);
    EXPECT_TRUE(t.contains("D-1001"));
    // The selected key must be in CLAUSULA_IN exactly once, under CHAVE 0.
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA.CLAUSULA_IN WHERE CHAVE = 0 AND NUMERO = :1", {chave}), 1);
}

// Layout A receipts the title's latest payment: its gross, additions, deductions and net, the
// net in words, dated the day it was paid; an earlier payment and a reversal play no part,
// nor the title's value or open balance.
TEST_F(Recibo, LayoutAPrintsTheLatestPaymentDatedTheDayItWasPaid)
{
    layout("");
    exec("UPDATE NORVA_FIN.TITULO_PAGAR SET VALOR = 1234.56 WHERE SEQUENCIAL_TITULO_PAGAR = :1", {chave});
    paga(9511, 100, QDate(2026, 1, 10));
    // Gives each column its own share so that the sums can be recognised: 2 + 0.5 = 2.50 added, 1
    // + 0.25 = 1.25 deducted, and 500 + 2.50 - 1.25 = 501.25 net.
    exec("INSERT INTO NORVA_FIN.PAGAMENTO_TITULO (ID_PAGAMENTO_TITULO, SEQUENCIAL_TITULO_PAGAR, DATA_PAGAMENTO, VALOR_BRUTO, "
         "ACRESCIMO1, ACRESCIMO2, DESCONTO1, DESCONTO2, VALOR_LIQUIDO, CODIGO_TIPO_BAIXA) "
         "VALUES (9512, :1, :2, 500, 2, 0.5, 1, 0.25, 501.25, 901)",
         {chave, QDate(2026, 2, 14)});
    // The reversal is dated after the real payment, so a choice by latest date alone would pick it
    // instead of the one of 14 February.
    exec("INSERT INTO NORVA_FIN.PAGAMENTO_TITULO (ID_PAGAMENTO_TITULO, SEQUENCIAL_TITULO_PAGAR, DATA_PAGAMENTO, VALOR_BRUTO, "
         "VALOR_LIQUIDO, ESTORNO, CODIGO_TIPO_BAIXA) VALUES (9513, :1, :2, 100, 100, 1, 901)",
         {chave, QDate(2026, 3, 1)});
    const QStringList t = imprime();
    ASSERT_TRUE(t.contains("R E C I B O")) << t.join(" | ").toStdString() << dialogs.Texts().join(" | ").toStdString();
    for (const char* valor : {"500,00", "2,50", "1,25", "501,25"}) EXPECT_TRUE(t.contains(valor)) << valor << " in " << t.join(" | ").toStdString();
    EXPECT_TRUE(t.contains("(quinhentos e um reais e vinte e cinco centavos)")) << t.join(" | ").toStdString();
    // The date is matched as a fragment starting at the comma, which leaves open what is printed
    // before it.
    EXPECT_EQ(conta(t, ", 14 de Fevereiro de 2026"), 1) << t.join(" | ").toStdString();
    EXPECT_EQ(conta(t, "1.234,56"), 0);
    EXPECT_EQ(conta(t, "mil duzentos"), 0);
    EXPECT_TRUE(t.contains("D-1001"));
}

TEST_F(Recibo, NoPaymentIsRefusedInEveryLayout)
{
    for (const char* l : {"LAYOUT_B", ""}) {
        SCOPED_TRACE(l);
        layout(l);
        // Clears the messages of the previous layout, so the last text found below belongs to this
        // one.
        dialogs.Clear();
        EXPECT_TRUE(imprime().isEmpty());
        ASSERT_FALSE(dialogs.Texts().isEmpty());
        EXPECT_EQ(dialogs.Texts().back(), QString::fromUtf8("Não existe pagamento para o título D-1001!"));
    }
    // A reversal alone is no payment to receipt.
    exec("INSERT INTO NORVA_FIN.PAGAMENTO_TITULO (ID_PAGAMENTO_TITULO, SEQUENCIAL_TITULO_PAGAR, DATA_PAGAMENTO, VALOR_BRUTO, "
         "VALOR_LIQUIDO, ESTORNO, CODIGO_TIPO_BAIXA) VALUES (9521, :1, :2, 100, 100, 1, 901)",
         {chave, QDate::currentDate()});
    // The loop ended on the empty setting, so the lone reversal is tried with layout A.
    dialogs.Clear();
    EXPECT_TRUE(imprime().isEmpty());
}

TEST_F(Recibo, LayoutCAsksTheDateAndWritesThePaymentPhrase)
{
    layout("LAYOUT_C");
    // Nothing paid: refused before the prompt.
    EXPECT_TRUE(imprime().isEmpty());
    EXPECT_EQ(dialogs.Texts().back(), QString::fromUtf8("Não existe Pagamento nesta data!"));
    const QDate ontem = QDate::currentDate().addDays(-1), hoje = QDate::currentDate();
    paga(9601, 40, ontem);
    paga(9602, 60, hoje);
    // The settlement date is today, which makes today's payment of 60 the final one and
    // yesterday's 40 a partial one.
    exec("UPDATE NORVA_FIN.TITULO_PAGAR SET DATA_BAIXA = :1 WHERE SEQUENCIAL_TITULO_PAGAR = :2", {hoje, chave});
    dialogs.OnModal("F_Titulo_Pagar_DataPagamento", [](ui::Form& f) {
        auto& p = static_cast<payables::TF_Titulo_Pagar_DataPagamento&>(f);
        EXPECT_EQ(p.data_pagamento->Date(), QDate::currentDate());   // the latest payment
        p.B_OKClick(nullptr);
    });
    QStringList t = imprime();
    EXPECT_TRUE(t.contains("referente ao pagamento final do(s):")) << t.join(" | ").toStdString() << dialogs.Texts().join(" | ").toStdString();
    // Only the payment of the chosen date is receipted: 60,00, not the 100,00 that both days add
    // up to.
    EXPECT_TRUE(t.contains("60,00"));
    dialogs.OnModal("F_Titulo_Pagar_DataPagamento", [ontem](ui::Form& f) {
        auto& p = static_cast<payables::TF_Titulo_Pagar_DataPagamento&>(f);
        // Replaces the offered date with yesterday's, so that the receipt covers the 40 paid
        // before the settlement date and its phrase changes to partial.
        p.data_pagamento->SetDate(ontem);
        p.B_OKClick(nullptr);
    });
    t = imprime();
    EXPECT_TRUE(t.contains("referente ao pagamento parcial do(s):")) << t.join(" | ").toStdString();
}

TEST_F(Recibo, FivePaymentsOnTheDatePrintFourPerCopyInCAndAllInOneCopyOfD)
{
    const QDate hoje = QDate::currentDate();
    // Creates ids 9701 to 9705 with amounts 10 to 14, one more payment than layout C lists per
    // copy.
    for (int i = 0; i < 5; ++i) paga(9701 + i, 10 + i, hoje);
    exec("UPDATE NORVA_FIN.TITULO_PAGAR SET DATA_BAIXA = :1 WHERE SEQUENCIAL_TITULO_PAGAR = :2", {hoje, chave});
    layout("LAYOUT_C");
    confirmaData();
    QStringList t = imprime();
    // Two copies with four payment lines each make 8. The total below still covers all five
    // payments; the four listed ones alone would give at most 50.
    EXPECT_EQ(conta(t, "PAGAMENTO EM CHEQUE"), 2 * 4) << t.join(" | ").toStdString();
    EXPECT_EQ(conta(t, QString::fromUtf8("2ª Via")), 1);
    EXPECT_TRUE(t.contains("60,00"));   // 10 + 11 + 12 + 13 + 14
    layout("LAYOUT_D");
    // Layout D asks for the date as well, so the answer is registered again for the second print.
    confirmaData();
    t = imprime();
    // A single copy holds all five lines, and the absence of a second copy is checked two lines
    // further down.
    EXPECT_EQ(conta(t, "PAGAMENTO EM CHEQUE"), 5) << t.join(" | ").toStdString();
    EXPECT_EQ(conta(t, QString::fromUtf8("1ª Via")), 1);
    EXPECT_EQ(conta(t, QString::fromUtf8("2ª Via")), 0);
    EXPECT_TRUE(t.contains("referente ao pagamento final do(s):"));
}

// Two titles of one supplier, one liquidated and one open, give one receipt each in B, E and F.
TEST_F(Recibo, APayeeGetsAReceiptPerLiquidationStateInLayoutsBEAndF)
{
    const double outro = number("SELECT MIN(SEQUENCIAL_TITULO_PAGAR) FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR <> :1", {chave});
    // Gives the other title the same supplier and company, removes its client and leaves it
    // without a settlement date. Payee and company then match, and the liquidation state is what
    // separates the two receipts.
    exec("UPDATE NORVA_FIN.TITULO_PAGAR SET CODIGO_FORNECEDOR = (SELECT CODIGO_FORNECEDOR FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1), "
         "CODIGO_CLIENTE = NULL, CODIGO_EMPRESA = (SELECT CODIGO_EMPRESA FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1), "
         "DATA_BAIXA = NULL WHERE SEQUENCIAL_TITULO_PAGAR = :2",
         {chave, outro});
    const QDate hoje = QDate::currentDate();
    paga(9801, 25, hoje);
    // The open title needs a payment of its own, because a title with none is refused.
    exec("INSERT INTO NORVA_FIN.PAGAMENTO_TITULO (ID_PAGAMENTO_TITULO, SEQUENCIAL_TITULO_PAGAR, DATA_PAGAMENTO, VALOR_BRUTO, VALOR_LIQUIDO, "
         "CODIGO_TIPO_BAIXA) VALUES (9802, :1, :2, 5, 5, 901)", {outro, hoje});
    exec("UPDATE NORVA_FIN.TITULO_PAGAR SET DATA_BAIXA = :1 WHERE SEQUENCIAL_TITULO_PAGAR = :2", {hoje, chave});
    // Both sentences end in a space that belongs to the text: they are compared as whole strings,
    // and without it the counts would be 0.
    const QString quitacao = QString::fromUtf8("Por ser verdade, firmo o presente recibo, dando ampla, geral e irrevogável quitação, nada mais tendo a receber. ");
    const QString parcial = QString::fromUtf8("Por ser verdade, firmo o presente recibo. ");
    for (const char* l : {"LAYOUT_B", "LAYOUT_E", "LAYOUT_F"}) {
        SCOPED_TRACE(l);
        layout(l);
        const QStringList t = imprimeVarios({outro, chave});
        ASSERT_FALSE(t.isEmpty()) << dialogs.Texts().join(" | ").toStdString();
        EXPECT_EQ(conta(t, QString::fromUtf8("1ª Via")), 2);
        // Two receipts with two copies each make 4, and only layout E prints this label.
        EXPECT_EQ(conta(t, QString::fromUtf8("Vencimento(s):")), std::string(l) == "LAYOUT_E" ? 4 : 0);
        if (std::string(l) == "LAYOUT_F") {
            EXPECT_EQ(conta(t, QString::fromUtf8("DECLARO, para os devidos fins de direito, ter recebido da empresa ")), 4);
            EXPECT_EQ(conta(t, QString::fromUtf8("Através das formas de Pagamento:")), 4);
            // The liquidated one gives full discharge, the open one only the receipt.
            EXPECT_EQ(t.count(quitacao), 2);
            EXPECT_EQ(t.count(parcial), 2);
            EXPECT_GE(conta(t, "Tipo: "), 4) << t.join(" | ").toStdString();
        } else {
            // Layouts B and E print the full discharge on all four copies, for the open title as
            // well.
            EXPECT_EQ(t.count(quitacao), 4);
        }
    }
}

// The cheque request: cancelled, nothing is marked; printed (here without a printer, so the
// printing fails), the failure is reported and no title is marked as requested.
TEST_F(Recibo, TheChequeRequestMarksNoTitleWhenPrintingFails)
{
    // Reads the mark afresh at each call, with NVL turning an unset one into 0 so that it compares
    // as a number.
    const auto pedido = [&] { return number("SELECT NVL(PEDIDO_CHEQUE, 0) FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1", {chave}); };
    // Resets every title, so that the count over the whole table at the end starts from zero.
    exec("UPDATE NORVA_FIN.TITULO_PAGAR SET PEDIDO_CHEQUE = 0");
    openList(chave);
    form->DBGrid1->selectRow(0);
    // Cancel is tried first, while the mark is still 0; the second click then confirms, with a
    // printer name that leads to the failure.
    dialogs.AnswerCancel();
    form->b_solicitacaoClick(nullptr);
    EXPECT_EQ(pedido(), 0);
    dialogs.Answer(ui::mrOk);
    dialogs.PrintResult.PrinterName = QStringLiteral("sem-impressora");
    EXPECT_ANY_THROW(form->b_solicitacaoClick(nullptr));
    EXPECT_EQ(pedido(), 0);
    // Counts all titles, since a mark placed on a title other than the selected one would go
    // unseen by pedido().
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_FIN.TITULO_PAGAR WHERE PEDIDO_CHEQUE = 1"), 0);
    // The request read the selection from the list table.
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA.CLAUSULA_IN WHERE CHAVE = 0 AND NUMERO = :1", {chave}), 1);
}

TEST_F(Recibo, TheChequeRequestPageListsTheTitlesWithTheirTotal)
{
    auto* f = ui::CreateForm<payables::TF_Relatorio_Solicitacao_Cheque>(nullptr);
    f->Q_Relatorio.Close();
    // Format 'f' with no decimals writes the key in plain digits. The default format keeps six
    // significant digits and would turn 1234567 into 1.23457e+06.
    f->Q_Relatorio.SQL.SetText(payables::TF_Relatorio_Solicitacao_Cheque::SqlSolicitacao(QString::number(chave, 'f', 0)));
    f->Q_Relatorio.Open();
    exec("UPDATE NORVA_FIN.TITULO_PAGAR SET VALOR = 1234.5 WHERE SEQUENCIAL_TITULO_PAGAR = :1", {chave});
    // The query was opened before the value changed, so it is closed and opened again to fetch
    // 1234.5.
    f->Q_Relatorio.Close();
    f->Q_Relatorio.Open();
    const platform::report::Document doc = f->MontaRelatorio().Generate();
    QStringList t;
    for (const auto& p : doc.pages) t << p.texts();
    EXPECT_TRUE(t.contains("D-1001")) << t.join(" | ").toStdString();
    EXPECT_EQ(t.count("1.234,50"), 2);   // the line and the total
    // The form was created without an owner, so the test releases it itself.
    f->Free();
}

// Needs neither fixture nor form: SqlSolicitacao is static and only builds text, placing the
// comma-separated keys inside the IN list as given.
TEST(SolicitacaoCheque, TheStatementNamesTheSelectedKeys)
{
    const QString sql = payables::TF_Relatorio_Solicitacao_Cheque::SqlSolicitacao("12,15");
    EXPECT_TRUE(sql.contains("WHERE (SEQUENCIAL_TITULO_PAGAR IN (12,15))")) << sql.toStdString();
}
