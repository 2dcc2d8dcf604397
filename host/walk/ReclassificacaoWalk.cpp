// The undo of a romaneio's invoicing where the reclassification webhook is configured: romaneio
// 501's note in typing ticked on the manager's romaneio tab and "Desfazer Faturamento" pressed.
// Its order shipped a box of another stock product, so the service (the demo's fake on
// loopback) is told of the reclassification before the undo; the undo then goes through. The
// order, its box and the console's webhook API are the walk's own, and the note is invoiced
// again afterwards so that a later run finds the romaneio as it was.

#include "walk/Walks.h"

#include "walk/GerenciadorDemo.h"

#include "erp/Erp.h"
#include "fakes/webhook/FakeWebhook.h"
#include "framework/U_NORVA.h"

#include <cstdio>
#include <memory>

namespace host::walk {

namespace {

// Keys of the order, the outgoing note and the webhook API. They are doubles because they are
// bound as Value and compared with AsFloat; whole numbers of this size are exact in a double, so
// testing them with == holds.
constexpr double kPedido = 600003, kNotaSaida = 700003, kApi = 60;

// Order 600003 of romaneio 501 (the note in typing's) asked for product 9601 and shipped a box
// of product 9602; the console points its webhook API at the fake.
void preparaDados(platform::data::Connection& conn, const QString& url)
{
    using platform::data::Value;
    // The keys are fixed, so rows left by an earlier run are removed before they are inserted
    // again. The order goes from the box through its item and order to the products, so that no
    // row is deleted while another still refers to it.
    erp::exec(conn, "DELETE FROM NORVA_VEN.ITEM_PEDIDO_LOTE WHERE SEQUENCIAL_ITEM_PEDIDO = 6000031");
    erp::exec(conn, "DELETE FROM NORVA_VEN.ITEM_PEDIDO WHERE SEQUENCIAL_ITEM_PEDIDO = 6000031");
    erp::exec(conn, "DELETE FROM NORVA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = :1", {Value(kPedido)});
    erp::exec(conn, "DELETE FROM NORVA_VEN.PRODUTO WHERE SEQUENCIAL_PRODUTO IN (9601, 9602)");
    // The resource goes before the API it belongs to. Both are written anew because the address
    // comes from the fake service started for this run.
    erp::exec(conn, "DELETE FROM NORVA_MAT.INTEGRACAO_RECURSO WHERE ID_INTEGRACAO_API = :1", {Value(kApi)});
    erp::exec(conn, "DELETE FROM NORVA_MAT.INTEGRACAO_API WHERE ID_INTEGRACAO_API = :1", {Value(kApi)});
    // The product the order asks for. The check at the end looks for its code, 961, and not for
    // its key, 9601.
    erp::exec(conn, "INSERT INTO NORVA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO_FATURAMENTO, TIPO_ITEM_FISCAL) "
                    "VALUES (9601, 961, 'CONTRAFILE BOVINO CX 20KG', '04')");
    erp::exec(conn, "INSERT INTO NORVA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO_FATURAMENTO, TIPO_ITEM_FISCAL) "
                    "VALUES (9602, 962, 'CONTRAFILE BOVINO B CX 20KG', '04')");
    // The single bound value fills both the key and the order number, so both read 600003.
    // Romaneio key 1 is the one the walk opens the manager on.
    erp::exec(conn, "INSERT INTO NORVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, SEQUENCIAL_ROMANEIO, "
                    "DATA_EMISSAO) VALUES (:1, :1, 1, 1, TRUNC(SYSDATE))",
              {Value(kPedido)});
    erp::exec(conn, "INSERT INTO NORVA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, QUANTIDADE) "
                    "VALUES (6000031, :1, 9601, 1)",
              {Value(kPedido)});
    // The box holds product 9602 while its item asks for 9601, and this difference is what makes a
    // reclassification necessary. Its own key comes from a sequence, so the delete above finds the
    // box through its item instead.
    erp::exec(conn, "INSERT INTO NORVA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, NUMERO_CAIXA, "
                    "SEQUENCIAL_PRODUTO, PESO, QUANTIDADE, CODIGO_ALMOXARIFADO) "
                    "VALUES (NORVA_VEN.SQ_ITEM_PEDIDO_LOTE.NEXTVAL, 6000031, '7891000300014', 9602, 20.4, 1, 3)");
    // User and password must equal the pair given to the FakeWebhook constructor in
    // reclassificacaoWalk.
    erp::exec(conn, "INSERT INTO NORVA_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL, USUARIO, SENHA) "
                    "VALUES (:1, 'QuilloraWebhooks', :2, 'demo-webhook', 'demo-segredo-webhook')",
              {Value(kApi), Value(url)});
    // The STORED_PROCEDURE column carries the path of the call here: the request is later expected
    // at "/webhooks/reclassificacao". Resource and API share the key 60, which is bound once.
    erp::exec(conn, "INSERT INTO NORVA_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, NOME_RECURSO, "
                    "STORED_PROCEDURE) VALUES (:1, :1, 'Reclassificacao', 'webhooks/reclassificacao')",
              {Value(kApi)});
    // Puts the note in the invoiced state, with its order copied to the invoiced order. The undo
    // has to clear this column, and desfeito tests for that.
    erp::exec(conn, "UPDATE NORVA_MAT.NOTA_SAIDA SET SEQUENCIAL_PEDIDO_FATURADO = SEQUENCIAL_PEDIDO WHERE SEQUENCIAL_NOTA_SAIDA = :1",
              {Value(kNotaSaida)});
}

// Counts the note only when it exists and its invoiced order is null, so a missing note gives 0
// and is not taken for an undone one.
bool desfeito(platform::data::Connection& conn)
{
    return erp::scalar(conn, "SELECT COUNT(*) FROM NORVA_MAT.NOTA_SAIDA WHERE SEQUENCIAL_NOTA_SAIDA = :1 "
                             "AND SEQUENCIAL_PEDIDO_FATURADO IS NULL",
                       {platform::data::Value(kNotaSaida)})
               .toDouble() == 1;
}

}  // namespace

// The order of setup matters: the service must be up before the data, which stores its address,
// and the data must be there before a step opens the romaneio. The request and the call log are
// examined only after the steps have run.
bool reclassificacaoWalk(Context& c)
{
    using edoc_manager::TF_eDoc_Nativo;
    // Declared before libera and so destroyed after it: the manager is freed and the data restored
    // while the session still stands.
    SessaoDemo sessao(c);
    platform::data::Connection& conn = c.conn;
    // Shared, because a step of the walk keeps its own reference to the service.
    auto servico = std::make_shared<fakes::webhook::FakeWebhook>("demo-webhook", "demo-segredo-webhook");
    preparaDados(conn, servico->url());
    auto* manager = platform::ui::CreateForm<TF_eDoc_Nativo>(nullptr);
    // Cleans up on every way out of the function, the early failing returns included. The manager
    // is freed first, so the form is gone when the rows are put back.
    struct Libera {
        TF_eDoc_Nativo* f;
        platform::data::Connection& conn;
        ~Libera()
        {
            f->Free();
            // Invoiced again, and the webhook no longer configured for the walks after this one.
            erp::exec(conn, "UPDATE NORVA_MAT.NOTA_SAIDA SET SEQUENCIAL_PEDIDO_FATURADO = SEQUENCIAL_PEDIDO "
                            "WHERE SEQUENCIAL_NOTA_SAIDA = :1",
                      {platform::data::Value(kNotaSaida)});
            // The rows themselves stay, without an address; the next run deletes and inserts them
            // again.
            erp::exec(conn, "UPDATE NORVA_MAT.INTEGRACAO_API SET URL = NULL WHERE ID_INTEGRACAO_API = :1",
                      {platform::data::Value(kApi)});
        }
    } libera{manager, conn};

    Walk& walk = c.walk;
    walk.then("open the manager on romaneio 501 again", [manager] {
        // List 14 is emptied before key 1 goes in, so no key from an earlier walk remains, and
        // both calls come before gerenciarRomaneio opens the romaneio.
        U_NORVA::LimpaClausulaIn(14);
        U_NORVA::InsereClausulaIn(14, 1.0);
        later([manager] { manager->gerenciarRomaneio(); });
        return true;
    });
    walk.then("the romaneio tab shows", [manager] {
        // An open query is not enough, since the next step needs rows to go through.
        return window("F_eDoc_Nativo") != nullptr && manager->PageControl1->ActivePage() == manager->TabSheetRomaneio &&
               manager->Q_Romaneio.Active() && !manager->Q_Romaneio.IsEmpty();
    });
    walk.then("tick the note in typing", [manager] {
        platform::data::Query& q = manager->Q_Romaneio;
        // Stays false when note 700003 is not among the rows, and the step then does not succeed.
        bool marcada = false;
        for (q.First(); !q.Eof(); q.Next()) {
            if (q.FieldByName("SEQUENCIAL_NOTA_SAIDA").AsFloat() != kNotaSaida) continue;
            q.Edit();
            q.FieldByName("SEL").SetAsInteger(1);
            q.Post();
            marcada = true;
        }
        // The loop ends past the last row, so the cursor is brought back to a real one.
        q.First();
        return marcada;
    });
    c.shot("romaneio-undo-ticked");
    walk.then("\"Desfazer Faturamento\", confirmed", [manager, &walk] {
        // The answer is arranged before the click, because the confirmation comes up while the
        // click is still being handled.
        walk.yesToNext();
        later([manager] { manager->btnDesfazer->Click(); });
        return true;
    });
    walk.then("the service heard of the reclassification and the invoicing is undone", [servico, &conn] {
        // Both halves are needed: a request alone does not show that the undo went through, nor
        // does the cleared note show that the service was told.
        return !servico->requisicoes().empty() && desfeito(conn);
    });
    fechaGerenciador(walk);
    if (!walk.run(20000)) return false;

    const auto r = servico->requisicoes();
    // Exactly one request is expected, for the one box. The body is compared as raw text, so the
    // order of its first three fields and the absence of spaces count. The origin is the shipped
    // product, 962, and the destination the ordered one, 961.
    const bool postou = r.size() == 1 && r[0].metodo == "POST" && r[0].caminho == "/webhooks/reclassificacao" &&
                        r[0].corpo.contains(R"("documento":"Reclassificacao","operacao":"delete","id_integracao":1,)") &&
                        r[0].corpo.contains(R"("codigo_produto_origem":962)") && r[0].corpo.contains(R"("codigo_produto_destino":961)");
    if (!postou) {
        // With no request there is no r[0] to read, hence the substitute text.
        std::fprintf(stderr, "The undo of romaneio 501's invoicing did not post its reclassification as expected: %s\n",
                     r.empty() ? "(no request)" : r[0].corpo.constData());
        return false;
    }
    // Earlier runs leave entries in the log too, so the highest key among those of API 60 is read,
    // reached through the resource each entry names.
    const QString situacao = erp::scalar(conn, "SELECT SITUACAO FROM NORVA_MAT.INTEGRACAO_LOG WHERE ID_INTEGRACAO_LOG = "
                                               "(SELECT MAX(L.ID_INTEGRACAO_LOG) FROM NORVA_MAT.INTEGRACAO_LOG L "
                                               "JOIN NORVA_MAT.INTEGRACAO_RECURSO R ON R.ID_INTEGRACAO_RECURSO = L.ID_INTEGRACAO_RECURSO "
                                               "WHERE R.ID_INTEGRACAO_API = :1)",
                                         {platform::data::Value(kApi)})
                                 .toString();
    // Compared letter for letter, accents included.
    if (situacao != QStringLiteral("Integração Concluida")) {
        std::fprintf(stderr, "The reclassification's call log reads \"%s\".\n", qPrintable(situacao));
        return false;
    }
    std::printf("Romaneio 501's invoicing undone: the reclassification of its box posted to the webhook first (%s)\n",
                qPrintable(situacao));
    return true;
}

}  // namespace host::walk
