// The outside services around a romaneio's send: romaneio 9301's note in typing, whose order
// 9301 was paid by card through the checkout's payment link and bought on a Supplier Pay
// pre-authorisation, is sent from the manager's romaneio tab to the demo's tax authority. The
// progress box shows the revalidation before the send, then the invoicing, the boletos and
// the card capture after the authorisation, and the SafeTrace send of the load; the
// database's side of each is checked. The card acquirer and SafeTrace are the demo's fakes
// on loopback; Supplier Pay is the demo database's package.

#include "walk/Walks.h"

#include "walk/GerenciadorDemo.h"

#include "erp/seed/SeedIntegracoes.h"
#include "fakes/checkout/FakeCheckout.h"
#include "fakes/safetrace/FakeSafeTrace.h"
#include "framework/U_NORVA.h"
#include "integrations/Cielo.API.Checkout.h"

#include <QTextEdit>

namespace host::walk {

// Resets one note and its order in the demo database, queues interface steps, runs them, then
// judges the outcome from three sources: the text of the progress box, the database rows and the
// requests the card acquirer's fake received. Setup, steps and checks share one connection, so the
// fakes' addresses have to be stored through it before a step calls them. The steps are only
// queued by then() and do their work inside walk.run, so whatever they capture has to live until
// that returns. The result is false on a missing seed, an authority that does not start, a stopped
// walk or a failed check.
bool servicosExternosWalk(Context& c)
{
    using edoc_manager::TF_eDoc_Nativo;
    using platform::data::Value;
    SessaoDemo sessao(c);
    platform::data::Connection& conn = c.conn;
    const Value nota(erp::kVendaCartaoNota);
    // Checked before the first write: without the seeded note the updates below would match no row
    // of it, and the walk would stop much later with a less telling message.
    if (erp::scalar(conn, "SELECT COUNT(*) FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {nota}).toDouble() == 0) {
        std::fprintf(stderr, "The demo database has no card sale on romaneio 9301: delete %s/erp-demo.db to seed it anew.\n",
                     qPrintable(c.demoDir));
        return false;
    }
    // The note in typing again and the order's payment and hand-overs of an earlier run gone.
    erp::exec(conn, "UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = 'D', FORMA_EMISSAO = 1, NUMERO_PROTOCOLO = NULL, "
                    "DATA_AUTORIZACAO = NULL, NUMERO_RECIBO = NULL, ARQUIVO_NFE = NULL WHERE ID_NOTA_FISCAL = :1",
              {nota});
    // With the link columns empty, the ID_LINK read back in the payment step is the one this run
    // created.
    erp::exec(conn, "UPDATE NORVA_VEN.PEDIDO SET ID_LINK = NULL, ORDER_NUMBER_LINK = NULL, CARTAO_SITUACAO = NULL "
                    "WHERE SEQUENCIAL_PEDIDO = 9301");
    erp::exec(conn, "DELETE FROM NORVA_VEN.HISTORICO_TRANSACAO_CARTAO WHERE SEQUENCIAL_PEDIDO = 9301");
    // The checks at the end compare exact counts, so this note's calls from an earlier run have to
    // go; one left-over "R" row would turn the expected "1110" into "2110".
    erp::exec(conn, "DELETE FROM NORVA_VEN.SUPPLIER_PAY_HISTORICO WHERE ID_NOTA_FISCAL = :1", {nota});
    // Both tables are emptied for this load, so a SITUACAO of 'E' found at the end can only come
    // from this run.
    erp::exec(conn, "DELETE FROM NORVA_VEN.SAFETRACE_PEDIDO WHERE SEQUENCIAL_PEDIDO = 9301");
    erp::exec(conn, "DELETE FROM NORVA_VEN.SAFETRACE WHERE SEQUENCIAL_ROMANEIO = 9301");

    auto adquirente = std::make_shared<fakes::checkout::FakeCheckout>("demo-cliente", "demo-segredo-checkout");
    auto rastreio = std::make_shared<fakes::safetrace::FakeSafeTrace>("demo-rastreio", "demo-segredo-rastreio");
    // The address comes from the running fake, so it is written anew on each run, ahead of the
    // payment step that creates the link.
    erp::exec(conn, "UPDATE NORVA_MAT.INTEGRACAO_API SET URL = :1 WHERE ID_INTEGRACAO_API = 40", {Value(adquirente->url())});
    erp::exec(conn, "UPDATE NORVA_VEN.PARAMETROS SET URL_SAFE_TRACE = :1 WHERE CODIGO_EMPRESA = 1",
              {Value(rastreio->url() + "/safetrace/envio")});

    auto autoridade = std::make_shared<AutoridadeDemo>();
    if (!autoridade->inicia(conn, c.demoDir)) {
        std::fprintf(stderr, "The outside-services walk could not start the demo's tax authority.\n");
        return false;
    }
    // The form is made and the NF-e component configured only after the authority has started,
    // since starting it is what prepares the configuration that points the component at loopback.
    auto* manager = platform::ui::CreateForm<TF_eDoc_Nativo>(nullptr);
    edoc_control::CarregarParametrosEdoc(1);
    edoc_control::ConfigurarComponenteNFe(manager->spdNFe());
    std::shared_ptr<GerenciadorDemo> demo(new GerenciadorDemo{manager, autoridade});

    Walk& walk = c.walk;
    // The order of the three calls matters: creating the link stores its ID_LINK on the order,
    // that identifier tells the fake which link to report as paid, and only then does the query
    // find a payment.
    walk.then("the customer pays order 9301's payment link", [adquirente, &conn] {
        integrations::TCieloCheckout checkout;
        QString retorno;
        if (checkout.CriarLinkPagamento(QStringLiteral("9301"), retorno) != QLatin1String("OK")) return false;
        adquirente->desfecho(erp::scalar(conn, "SELECT ID_LINK FROM NORVA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = 9301").toString(),
                             fakes::checkout::Desfecho::Pago);
        return checkout.ConsultarPagamentoIDLink(QStringLiteral("9301"), retorno) == QLatin1String("OK");
    });
    // List 14 carries the key the manager opens on. It is cleared first so that 9301 is its only
    // entry. The opening itself goes through later(), which lets this step return and the next one
    // look for the window.
    walk.then("open the manager on romaneio 9301", [manager] {
        U_NORVA::LimpaClausulaIn(14);
        U_NORVA::InsereClausulaIn(14, 9301);
        later([manager] { manager->gerenciarRomaneio(); });
        return true;
    });
    walk.then("the romaneio tab shows", [manager] {
        return window("F_eDoc_Nativo") != nullptr && manager->PageControl1->ActivePage() == manager->TabSheetRomaneio &&
               manager->Q_Romaneio.Active() && !manager->Q_Romaneio.IsEmpty();
    });
    // Writes SEL on every row, 1 for the card sale's note and 0 for the others, so ticks already
    // present cannot send a second note. The cursor goes back to the first row before the click.
    walk.then("tick the card sale's note and send it", [manager] {
        platform::data::Query& q = manager->Q_Romaneio;
        for (q.First(); !q.Eof(); q.Next()) {
            q.Edit();
            q.FieldByName("SEL").SetAsInteger(q.FieldByName("ID_NOTA_FISCAL").AsInteger() == erp::kVendaCartaoNota ? 1 : 0);
            q.Post();
        }
        q.First();
        later([manager] { manager->btnEnvia->Click(); });
        return true;
    });
    // Shared with the step below, so the text can still be read after the manager has been closed.
    auto progresso = std::make_shared<QString>();
    // Either line ends the wait. Only "Envio do XML Concluído!" counts as success, and that is
    // decided by the list of required lines after the run.
    walk.then("the progress box ends the SafeTrace send", [manager, progresso] {
        *progresso = manager->RichProgresso->toPlainText();
        return progresso->contains(QStringLiteral("Envio do XML Concluído!")) ||
               progresso->contains(QStringLiteral("Safe Trace do Romaneio"));
    });
    c.shot("romaneio-servicos-externos");
    fechaGerenciador(walk);
    // The result is kept rather than returned at once, so that the text is copied and the demo
    // manager let go whether or not the walk got through.
    const bool andou = walk.run(60000);
    const QString texto = *progresso;
    demo.reset();
    if (!andou) return false;

    // From here a failed check clears ok and goes on, so one run reports everything that is wrong.
    bool ok = true;
    auto valor = [&conn](const char* sql) { return erp::scalar(conn, sql).toString(); };
    const QString situacao = erp::scalar(conn, "SELECT SITUACAO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {nota}).toString();
    if (situacao != QLatin1String("A")) {
        std::fprintf(stderr, "The card sale's note was not authorised (%s):\n%s\n", qPrintable(situacao), qPrintable(texto));
        ok = false;
    }
    for (const char* linha : {"Supplier Pay - Pré-Autorizações - Ok", "Supplier Pay - Faturamento OK", "Supplier Pay - Boletos Ok",
                              "Integração Vendas Cartão - Transação OK", "Envio do XML Concluído!"})
        if (!texto.contains(QString::fromUtf8(linha))) {
            std::fprintf(stderr, "The progress box lacks \"%s\":\n%s\n", linha, qPrintable(texto));
            ok = false;
        }
    // Joins the four counts in the order R, F, B, C. One revalidation, one invoicing, one request
    // for boletos and no cancellation read "1110"; a cancellation would make it "1111".
    QString supplier;
    for (const char* operacao : {"R", "F", "B", "C"})
        supplier += QString::number(erp::scalar(conn, "SELECT COUNT(*) FROM NORVA_VEN.SUPPLIER_PAY_HISTORICO WHERE OPERACAO = :1",
                                                {Value(operacao)})
                                        .toInt64());
    if (supplier != QLatin1String("1110")) {
        std::fprintf(stderr, "Supplier Pay calls (revalidation, invoicing, boletos, cancellation) were %s, not one of each of the first three.\n", qPrintable(supplier));
        ok = false;
    }
    // Counts the requests whose path ends in "/capture". Zero means the card was never charged
    // after the authorisation, two that it was charged twice; both fail.
    int capturas = 0;
    for (const auto& r : adquirente->requisicoes()) capturas += r.caminho.endsWith(QLatin1String("/capture")) ? 1 : 0;
    if (capturas != 1) {
        std::fprintf(stderr, "The card payment was captured %d times.\n", capturas);
        ok = false;
    }
    if (valor("SELECT SITUACAO FROM NORVA_VEN.SAFETRACE WHERE SEQUENCIAL_ROMANEIO = 9301") != QLatin1String("E")) {
        std::fprintf(stderr, "Load list 9301 was not marked sent to SafeTrace.\n");
        ok = false;
    }
    if (ok) std::printf("Romaneio 9301's card sale sent: Supplier Pay revalidated, invoiced and asked for boletos; card captured; "
                        "load sent to SafeTrace\n");
    return ok;
}

}  // namespace host::walk
