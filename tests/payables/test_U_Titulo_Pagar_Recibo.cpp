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

class Recibo : public TituloFixture {
protected:
    Recibo()
    {
        create();
        chave = number("SELECT SEQUENCIAL_TITULO_PAGAR FROM NORVA_FIN.TITULO_PAGAR WHERE NUMERO_TITULO = 'D-1001'");
        exec("INSERT INTO NORVA_FIN.TIPO_BAIXA (ID_TIPO_BAIXA, DESCRICAO, TIPO, PAGAR) VALUES (901, 'PAGAMENTO EM CHEQUE', 'B', 1)");
    }
    void paga(double id, double valor, const QDate& dia)
    {
        exec("INSERT INTO NORVA_FIN.PAGAMENTO_TITULO (ID_PAGAMENTO_TITULO, SEQUENCIAL_TITULO_PAGAR, DATA_PAGAMENTO, VALOR_BRUTO, VALOR_LIQUIDO, "
             "CODIGO_TIPO_BAIXA) VALUES (:1, :2, :3, :4, :4, 901)",
             {id, chave, dia, valor});
    }
    void layout(const char* l) { exec("UPDATE NORVA.CONFIG_NORVA SET IMPRIME_RECIBO_PAGAR = :1", {data::Value(l)}); }
    // The receipt button on the list's current row, selected; the texts of the preview's pages.
    QStringList imprime(bool seleciona = true)
    {
        QStringList t;
        imprimeEm(&t, seleciona);
        return t;
    }
    void imprimeEm(QStringList* saida, bool seleciona)
    {
        if (seleciona) {
            openList(chave);
            form->DBGrid1->selectRow(0);
        } else {
            // Another row selected, the current one not.
            openList(0);
            ASSERT_TRUE(form->Q_TituloPagar.Locate("SEQUENCIAL_TITULO_PAGAR", {data::Value(chave)}));
            const int outra = form->Q_TituloPagar.RecNo() == 1 ? 1 : 0;
            form->DBGrid1->selectionModel()->select(form->DBGrid1->model()->index(outra, 0),
                                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        QStringList textos;
        dialogs.OnModal("F_Preview", [&](ui::Form&) {
            platform::report::Report* r = form->F_Titulo_Pagar_DataPagamento->UltimoRecibo();
            ASSERT_NE(r, nullptr);
            const platform::report::Document doc = r->Generate();
            for (const auto& p : doc.pages) textos << p.texts();
        });
        form->B_ReciboClick(form->B_Recibo);
        *saida = textos;
    }
    double chave = 0;
};

}  // namespace

TEST_F(Recibo, WithoutTheCurrentRowSelectedNothingPrints)
{
    layout("LAYOUT_B");
    paga(9501, 10, QDate::currentDate());
    EXPECT_TRUE(imprime(false).isEmpty());
    EXPECT_EQ(dialogs.Texts().back(), QString::fromUtf8("ATENÇÃO: É necessário selecionar o(s) Título(s) !"));
}

TEST_F(Recibo, LayoutBPrintsWhatWasPaidTwiceWithTheTitlesValueInWords)
{
    layout("LAYOUT_B");
    paga(9501, 1.50, QDate::currentDate());
    const QStringList t = imprime();
    ASSERT_FALSE(t.isEmpty()) << dialogs.Texts().join(" | ").toStdString();
    EXPECT_EQ(t.count(QString::fromUtf8("1ª Via")), 1);
    EXPECT_TRUE(t.contains(QString::fromUtf8("2ª Via")));
    EXPECT_TRUE(t.contains("1,50"));
    const double valor = number("SELECT VALOR FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1", {chave});
    const QString extenso = "(" + platform::extenso::TExtenso().GetExtenso(valor) + ")";
    EXPECT_TRUE(t.contains(extenso)) << extenso.toStdString() << " in " << t.join(" | ").toStdString();
    EXPECT_TRUE(t.contains("D-1001"));
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA.CLAUSULA_IN WHERE CHAVE = 0 AND NUMERO = :1", {chave}), 1);
}

TEST_F(Recibo, NoPaymentIsRefusedAndLayoutAPrintsWithoutACheck)
{
    layout("LAYOUT_B");
    EXPECT_TRUE(imprime().isEmpty());
    EXPECT_EQ(dialogs.Texts().back(), QString::fromUtf8("Não existe pagamento para o título D-1001!"));
    layout("");
    const QStringList t = imprime();
    EXPECT_TRUE(t.contains("R E C I B O")) << t.join(" | ").toStdString();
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
    exec("UPDATE NORVA_FIN.TITULO_PAGAR SET DATA_BAIXA = :1 WHERE SEQUENCIAL_TITULO_PAGAR = :2", {hoje, chave});
    dialogs.OnModal("F_Titulo_Pagar_DataPagamento", [](ui::Form& f) {
        auto& p = static_cast<payables::TF_Titulo_Pagar_DataPagamento&>(f);
        EXPECT_EQ(p.data_pagamento->Date(), QDate::currentDate());   // the latest payment
        p.B_OKClick(nullptr);
    });
    QStringList t = imprime();
    EXPECT_TRUE(t.contains("referente ao pagamento final do(s):")) << t.join(" | ").toStdString() << dialogs.Texts().join(" | ").toStdString();
    EXPECT_TRUE(t.contains("60,00"));
    dialogs.OnModal("F_Titulo_Pagar_DataPagamento", [ontem](ui::Form& f) {
        auto& p = static_cast<payables::TF_Titulo_Pagar_DataPagamento&>(f);
        p.data_pagamento->SetDate(ontem);
        p.B_OKClick(nullptr);
    });
    t = imprime();
    EXPECT_TRUE(t.contains("referente ao pagamento parcial do(s):")) << t.join(" | ").toStdString();
}

TEST(SolicitacaoCheque, TheStatementNamesTheSelectedKeys)
{
    const QString sql = payables::TF_Relatorio_Solicitacao_Cheque::SqlSolicitacao("12,15");
    EXPECT_TRUE(sql.contains("WHERE (SEQUENCIAL_TITULO_PAGAR IN (12,15))")) << sql.toStdString();
}
