// The outside services a romaneio's send and resolve hand over to: Supplier Pay (through its
// sales package), the card payment-link checkout and SafeTrace, each against its stand-in.

#include "EnvioNFeFixture.h"

#include "fakes/checkout/FakeCheckout.h"
#include "fakes/safetrace/FakeSafeTrace.h"
#include "erp/seed/SeedIntegracoes.h"
#include "integrations/Cielo.API.Checkout.h"

#include <gtest/gtest.h>

namespace {

namespace data = platform::data;
using fakes::checkout::Desfecho;
using fakes::rest::Resposta;
constexpr int kNota = erp::kVendaCartaoNota;

// The seeded card sale: note kVendaCartaoNota invoices order 9301 of romaneio 9301, whose
// customer 9301 buys on a Supplier Pay pre-authorisation and is followed by SafeTrace; the
// order is paid through the checkout's payment link. The company's services point at the
// stand-ins.
class ServicosExternos : public edoctest::EnvioNFeFixture {
protected:
    ServicosExternos()
    {
        exec("UPDATE NORVA_VEN.PARAMETROS SET UTILIZA_MONITORAMENTO_VIAGEM = 0, URL_SAFE_TRACE = :1 WHERE CODIGO_EMPRESA = 1",
             {data::Value(safetrace.url() + "/safetrace/envio")});
        exec("UPDATE NORVA_MAT.INTEGRACAO_API SET URL = :1 WHERE ID_INTEGRACAO_API = 40", {data::Value(checkout.url())});
        // The sale's payment link, paid by the customer.
        integrations::TCieloCheckout link;
        QString json;
        EXPECT_EQ(link.CriarLinkPagamento("9301", json), "OK");
        checkout.desfecho(scalar("SELECT ID_LINK FROM NORVA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = 9301").toString(), Desfecho::Pago);
        EXPECT_EQ(link.ConsultarPagamentoIDLink("9301", json), "OK");
        checkout.servidor().limpaRequisicoes();
        U_NORVA::InsereClausulaIn(14, 9301);
    }

    // Ticks the note on the romaneio tab and runs `acao` (the send by default).
    void romaneio(const std::function<void()>& acao = {})
    {
        bool shown = false;
        dialogs.OnModal("F_eDoc_Nativo", [&](platform::ui::Form&) {
            shown = true;
            marcaSomente(form->Q_Romaneio, kNota);
            if (acao) acao();
            else form->btnEnvia->Click();
            progresso = form->RichProgresso->Lines();
            html = form->RichProgresso->toHtml();
        });
        form->gerenciarRomaneio();
        ASSERT_TRUE(shown);
    }
    // The lines the outside services wrote, in order.
    QStringList servicos() const
    {
        QStringList r;
        for (const QString& l : progresso)
            if (l.startsWith("Supplier Pay") || l.startsWith("Integração Vendas Cartão") || l.contains("Safe Trace") ||
                l.startsWith("A Pré Autorização") || l.startsWith("O Valor da Nota") || l.startsWith("Envio do XML") ||
                l.startsWith("Pré-autorização") || l.startsWith("Erro"))
                r << l;
        return r;
    }
    // The colour of the line holding `texto`.
    QString cor(const QString& texto) const
    {
        const qsizetype at = html.indexOf(texto.toHtmlEscaped());
        if (at < 0) return {};
        const qsizetype c = html.lastIndexOf(QLatin1String("color:"), at);
        return c < 0 ? QString() : html.mid(c + 6, 7);
    }
    QString historico() const
    {
        QStringList r;
        data::Query q(QStringLiteral("Data_Base"));
        q.SQL.Add("SELECT OPERACAO FROM NORVA_VEN.SUPPLIER_PAY_HISTORICO ORDER BY ID_SUPPLIER_PAY_HISTORICO");
        q.Open();
        for (q.First(); !q.Eof(); q.Next()) r << q.FieldByName("OPERACAO").AsString();
        return r.join("");
    }
    std::vector<QString> pedidosCheckout() const
    {
        std::vector<QString> r;
        for (const auto& x : checkout.requisicoes())
            if (x.caminho != "/api/token") r.push_back(x.metodo + " " + x.caminho);
        return r;
    }
    QString documento()
    {
        // The species and the number as the user reads them ("NFE 10941").
        return scalar("SELECT ESPECIE FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {data::Value(kNota)}).toString() + " " +
               QString::number(qint64(number("SELECT NUMERO_DOCUMENTO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1",
                                             {data::Value(kNota)})));
    }

    // What a note's authorisation hands over when every service agrees.
    static QStringList aposAutorizacao(const QString& doc)
    {
        return {"Supplier Pay - Enviando Faturamento ..." + doc,
                "Supplier Pay - Faturamento OK",
                "Supplier Pay - Solicitando Boletos ..." + doc,
                "Supplier Pay - Boletos Ok",
                "Integração Vendas Cartão - Atualizando valor da transação ..." + doc,
                "Integração Vendas Cartão - Transação OK"};
    }

    fakes::checkout::FakeCheckout checkout{"demo-cliente", "demo-segredo-checkout"};
    fakes::safetrace::FakeSafeTrace safetrace{"demo-rastreio", "demo-segredo-rastreio"};
    QString html;
};

// Before the send the pre-authorisation is revalidated; once the note is authorised it is
// invoiced, its boletos asked for and the card payment captured, and afterwards the
// romaneio goes to SafeTrace.
TEST_F(ServicosExternos, TheSendHandsTheNoteOverInOrder)
{
    const QString emDigitacao = documento();
    romaneio();
    ASSERT_EQ(estado(kNota).situacao, "A") << progresso.join('\n').toStdString();
    const QString doc = documento();
    const QStringList esperadas = QStringList{"Supplier Pay - Validando Pré-Autorizações..." + emDigitacao,
                                              "Supplier Pay - Pré-Autorizações - Ok"} +
                                  aposAutorizacao(doc) +
                                  QStringList{"Iniciando o envio do XML da Safe Trace... Romaneio: 9301", "Envio do XML Concluído!"};
    EXPECT_EQ(servicos(), esperadas)
        << progresso.join('\n').toStdString();
    // The revalidation came before the note was sent, the rest after its authorisation.
    EXPECT_LT(progresso.indexOf("Supplier Pay - Pré-Autorizações - Ok"), progresso.indexOf("Montando lote de envio NFe..."));
    EXPECT_EQ(cor("Supplier Pay - Faturamento OK"), "#008000");
    EXPECT_EQ(cor("Integração Vendas Cartão - Transação OK"), "#008000");
    EXPECT_EQ(historico(), "RFB");
    EXPECT_EQ(pedidosCheckout(), (std::vector<QString>{"PUT /api/orders/O1X/capture"}));
    ASSERT_EQ(safetrace.requisicoes().size(), 1u);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM NORVA_VEN.SAFETRACE_PEDIDO WHERE SEQUENCIAL_PEDIDO = 9301").toInt64(), 1);
}

// A pre-authorisation the service no longer holds stops the send before anything reaches the
// authority: the note stays in typing.
TEST_F(ServicosExternos, AnExpiredPreAuthorisationStopsTheSend)
{
    exec("UPDATE NORVA_VEN.PEDIDO SET SUPPLIER_SITUACAO = 'E' WHERE SEQUENCIAL_PEDIDO = 9301");
    romaneio();
    EXPECT_EQ(estado(kNota).situacao, "D");
    EXPECT_EQ(pedidos("NFeAutorizacao"), 0);
    EXPECT_TRUE(progresso.contains("Pré-autorização SP-2026-9301 expirada no Supplier Pay")) << progresso.join('\n').toStdString();
    EXPECT_EQ(cor("Pré-autorização SP-2026-9301 expirada no Supplier Pay"), "#ff0000");
    EXPECT_EQ(historico(), "");
    EXPECT_TRUE(pedidosCheckout().empty());
    EXPECT_TRUE(safetrace.requisicoes().empty());
}

// A note the authority refused is handed to nobody after the send.
TEST_F(ServicosExternos, NothingIsHandedOverForANoteThatWasNotAuthorised)
{
    const QString emDigitacao = documento();
    sefaz.setResultadoNota(int(number("SELECT NUMERO_DOCUMENTO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {data::Value(kNota)})), 301);
    romaneio();
    ASSERT_NE(estado(kNota).situacao, "A") << progresso.join('\n').toStdString();
    EXPECT_EQ(servicos().mid(0, 2), (QStringList{"Supplier Pay - Validando Pré-Autorizações..." + emDigitacao,
                                                 "Supplier Pay - Pré-Autorizações - Ok"}));
    EXPECT_FALSE(progresso.join('\n').contains("Faturamento")) << progresso.join('\n').toStdString();
    EXPECT_FALSE(progresso.join('\n').contains("Integração Vendas Cartão")) << progresso.join('\n').toStdString();
    EXPECT_FALSE(progresso.join('\n').contains("Safe Trace")) << progresso.join('\n').toStdString();
    EXPECT_EQ(historico(), "R");
    EXPECT_TRUE(pedidosCheckout().empty());
    EXPECT_TRUE(safetrace.requisicoes().empty());
}

// Services failing after the authorisation: each failure is one red line, the next step
// goes on, and the note stays authorised with its protocol.
TEST_F(ServicosExternos, AFailingServiceIsRedAndLeavesTheNoteAuthorised)
{
    exec("UPDATE NORVA_VEN.PEDIDO SET SUPPLIER_SITUACAO = 'B' WHERE SEQUENCIAL_PEDIDO = 9301");
    safetrace.servidor().sempre(Resposta::erroServidor());
    romaneio();
    const Estado e = estado(kNota);
    EXPECT_EQ(e.situacao, "A") << progresso.join('\n').toStdString();
    EXPECT_EQ(e.protocolo.size(), 15);
    const QString boletos = QStringLiteral("Supplier Pay recusou os boletos da transação SP-2026-9301");
    const QString rastreio = QStringLiteral("Falha ao enviar o XML da Safe Trace do Romaneio: 9301. Erro: ");
    const QStringList s = servicos();
    const int i = int(s.indexOf("Supplier Pay - Solicitando Boletos ..." + documento()));
    ASSERT_GE(i, 0) << s.join('\n').toStdString();
    EXPECT_EQ(s.mid(i + 1, 3), (QStringList{boletos, "Integração Vendas Cartão - Atualizando valor da transação ..." + documento(),
                                            "Integração Vendas Cartão - Transação OK"}))
        << s.join('\n').toStdString();
    EXPECT_TRUE(s.last().startsWith(rastreio)) << s.join('\n').toStdString();
    EXPECT_FALSE(s.contains("Envio do XML Concluído!"));
    EXPECT_EQ(cor(boletos), "#ff0000");
    EXPECT_EQ(cor(rastreio), "#ff0000");
    EXPECT_EQ(historico(), "RF");
    EXPECT_EQ(scalar("SELECT SITUACAO FROM NORVA_VEN.SAFETRACE WHERE SEQUENCIAL_ROMANEIO = 9301").toString(), "P");
}

// The card capture refused: the note stays authorised with its protocol and the refusal is
// red; its resolve (an authorised note may be resolved) runs the steps after the
// authorisation again, which now capture it.
TEST_F(ServicosExternos, ARefusedCaptureLeavesTheNoteAuthorisedAndItsResolveCapturesIt)
{
    checkout.statusCaptura(6);
    Estado e;
    QStringList envio;
    QString corRecusa;
    const QString recusa = QStringLiteral("Erro ao capturar a transação: Transação em processamento");
    romaneio([&] {
        form->btnEnvia->Click();
        e = estado(kNota);
        envio = form->RichProgresso->Lines();
        html = form->RichProgresso->toHtml();
        corRecusa = cor(recusa);
        checkout.statusCaptura(2);
        checkout.servidor().limpaRequisicoes();
        form->btnResolve->Click();
    });
    EXPECT_EQ(e.situacao, "A") << envio.join('\n').toStdString();
    EXPECT_EQ(e.protocolo.size(), 15);
    EXPECT_TRUE(envio.contains(recusa)) << envio.join('\n').toStdString();
    EXPECT_EQ(corRecusa, "#ff0000");

    EXPECT_EQ(estado(kNota).situacao, "A") << progresso.join('\n').toStdString() << "\n" << errors.join('\n').toStdString();
    EXPECT_EQ(estado(kNota).protocolo, e.protocolo);
    EXPECT_EQ(servicos(), aposAutorizacao(documento())) << progresso.join('\n').toStdString();
    EXPECT_EQ(pedidosCheckout(), (std::vector<QString>{"PUT /api/orders/O1X/capture"}));
    // The service was told of the invoicing and the boletos once.
    EXPECT_EQ(historico(), "RFB");
}

// Supplier Pay out of reach when an authorised note's steps run again: the invoicing and the
// boletos are red, the capture still goes, and the note keeps its authorisation.
TEST_F(ServicosExternos, AnInvoicingOutOfReachIsRedAndTheNoteStaysAuthorised)
{
    Estado enviada;
    romaneio([&] {
        form->btnEnvia->Click();
        enviada = estado(kNota);
        exec("UPDATE NORVA_VEN.PEDIDO SET SUPPLIER_SITUACAO = 'X' WHERE SEQUENCIAL_PEDIDO = 9301");
        exec("DELETE FROM NORVA_VEN.SUPPLIER_PAY_HISTORICO");
        form->btnResolve->Click();
    });
    ASSERT_EQ(enviada.situacao, "A");
    const Estado e = estado(kNota);
    EXPECT_EQ(e.situacao, "A") << progresso.join('\n').toStdString();
    EXPECT_EQ(e.protocolo, enviada.protocolo);
    const QString fora = QStringLiteral("Supplier Pay indisponível no momento, tente novamente mais tarde");
    const QStringList s = servicos();
    const int i = int(s.indexOf("Supplier Pay - Enviando Faturamento ..." + documento()));
    ASSERT_GE(i, 0) << progresso.join('\n').toStdString();
    EXPECT_TRUE(s.value(i + 1).contains(fora)) << s.join('\n').toStdString();
    EXPECT_FALSE(s.contains("Supplier Pay - Faturamento OK"));
    EXPECT_EQ(cor(s.value(i + 1)), "#ff0000");
    EXPECT_TRUE(s.contains("Integração Vendas Cartão - Transação OK")) << s.join('\n').toStdString();
    EXPECT_EQ(historico(), "");
}

}  // namespace
