/*
 * Drives the trip monitoring form against a fake Ravex server and checks both ends: the requests
 * that went out and the ids left in the ERP tables. The fixture's constructor seeds one load and
 * registers the API resources, form() opens the module on that load, and the tests press its send
 * and cancel buttons. They then read back the fake's recorded requests, the stored ids and the
 * form's log. Dialog answers are queued before the click that needs them, and recorded requests
 * are cleared between sends when a test must see one send alone.
 */
#include "fakes/monitoramento/FakeRavex.h"
#include "integrations/IntegracaoConsole.h"
#include "integrations/IntegracaoFixture.h"
#include "integrations/U_IntegracaoMonitoramentoViagens.h"
#include "platform/ui/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <memory>
#include <tuple>

using fakes::rest::Requisicao;
using integrations::TF_IntegracaoMonitoramentoViagens;

namespace {

// Load 801 of company 1 on Ravex (API 9): order 8001 (loading order 1, customer 40 at its own
// address) and order 8002 (loading order 2, customer 41 at a delivery place), each with an
// outgoing invoice and its authorised NF-e; the first NF-e has two items and a CT-e, the
// second one item. The vehicle's owner and the vehicle are Ravex registers.
class Ravex : public testsupport::IntegracaoFixture {
protected:
    // Members are initialised before this body runs, so the fake server already has an address
    // when it is registered as API 9.
    Ravex()
    {
        // City 2 is the city of both customers and city 3 only that of the delivery place, so a
        // delivery showing Anapolis can have taken it from nowhere but the place.
        exec("INSERT INTO NORVA_FIN.CIDADE (ID_CIDADE, DESCRICAO, UF) VALUES (2, 'Goiania', 'GO')");
        exec("INSERT INTO NORVA_FIN.CIDADE (ID_CIDADE, DESCRICAO, UF) VALUES (3, 'Anapolis', 'GO')");
        // The three Ravex numbers are distinct so that each can be recognised in the requests: 31
        // comes back as unidadeId, 77 as embarcadorId and as the invoices' remetenteId.
        exec("INSERT INTO NORVA_VEN.PARAMETROS (CODIGO_EMPRESA, LAYOUT_INTEGRACAO, ID_API_RAVEX, ID_EMPRESA_RAVEX, ID_EMBARCADOR_RAVEX) "
             "VALUES (1, 'X', 9, 31, 77)");
        api(9, "Ravex", ravex.url(), "usuario-rvx", "senha-secreta-rvx");
        // The resources are numbered in list order from 91: the login is 91 and enviarNotasFiscais
        // is 96. The log checks look rows up by those numbers, so a new resource belongs at the
        // end of the list.
        int id = 90;
        for (const auto& [nome, caminho] :
             {std::pair{"Authenticate", "/token"},
              {"localizarViagemFaturadaIdentificador", "/viagens-faturadas/identificador/"},
              {"enviarViagemFaturada", "/viagens-faturadas"},
              {"localizarEntrega", "/viagens-faturadas/:id_viagem_monitoramento/entregas/ponto-referencia/:id_integracao_ravex_pedido"},
              {"enviarEntregas", "/viagens-faturadas/:id_viagem_monitoramento/entregas"},
              {"enviarNotasFiscais", "/viagens-faturadas/:id_viagem_monitoramento/entregas/:id_entrega_monitoramento/notas-fiscais"},
              {"enviarItensNotasFiscais",
               "/viagens-faturadas/:id_viagem_monitoramento/entregas/:id_entrega_monitoramento/notas-fiscais/"
               ":id_integracao_monitoramento_nota/itens"},
              {"cancelarViagemFaturada", "/viagens-faturadas/:id_viagem_monitoramento/cancelar"}})
            recurso(++id, 9, nome, caminho);

        exec("INSERT INTO NORVA_FRO.PROPRIETARIO (CODIGO_PROPRIETARIO, DESCRICAO, CNPJ_CPF, ID_INTEGRACAO_RAVEX) VALUES "
             "(4, 'Transportes Rapido', '44555666000177', '3301')");
        // The vehicle points to owner 4, which is how the trip gets both register ids: 4402 from
        // the vehicle and 3301 from its owner.
        exec("INSERT INTO NORVA_FRO.EQUIPAMENTO (ID_BEM, CODIGO_EQUIPAMENTO, NUMERO_PLACA, ATIVO_INATIVO, CODIGO_PROPRIETARIO, "
             "ID_INTEGRACAO_RAVEX) VALUES (5, 5, 'QWE1A23', 'A', 4, '4402')");
        exec("INSERT INTO NORVA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, NUMERO_ROMANEIO, CODIGO_EMPRESA, CODIGO_VEICULO, KM_FINAL, "
             "DATA_SAIDA) VALUES (801, 801, 1, 5, 412, TO_DATE('2026-12-18', 'YYYY-MM-DD'))");
        exec("INSERT INTO NORVA_FIN.TIPO_CLIENTE (SEQUENCIAL_TIPO_CLIENTE, DESCRICAO) VALUES (1, 'Varejo')");
        exec("INSERT INTO NORVA_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, CGC, UF, ID_CIDADE, BAIRRO, LATITUDE, LONGITUDE, "
             "SEQUENCIAL_TIPO_CLIENTE, ID_INTEGRACAO_RAVEX) VALUES (40, 'Acougue Central', '12345678000195', 'GO', 2, 'Centro', "
             "'-16.68', '-49.25', 1, 'PR-40')");
        // Customer 41 is given no coordinates of its own; the latitude expected in its delivery,
        // -16.33, exists only on the delivery place below.
        exec("INSERT INTO NORVA_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, CGC, UF, ID_CIDADE, BAIRRO, SEQUENCIAL_TIPO_CLIENTE, "
             "ID_INTEGRACAO_RAVEX) VALUES (41, 'Mercado Norte', '98765432000198', 'GO', 2, 'Setor Norte', 1, 'PR-41')");
        exec("INSERT INTO NORVA_FIN.LOCAL_ENTREGA (ID_LOCAL_ENTREGA, CODIGO_CLIENTE, BAIRRO, ID_CIDADE, LATITUDE, LONGITUDE) VALUES "
             "(1, 41, 'Distrito Agroindustrial', 3, '-16.33', '-48.95')");
        // A local of 0 stands for no delivery place and is bound as null. Loading order runs
        // against order number, 8001 first and 8002 second, so a walk by order number and one by
        // descending loading order give different results.
        for (const auto& [pedido, cliente, ordem, local] : {std::tuple{8001, 40, 1, 0}, {8002, 41, 2, 1}})
            exec("INSERT INTO NORVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, SEQUENCIAL_ROMANEIO, "
                 "ORDEM_CARREGAMENTO, ID_LOCAL_ENTREGA) VALUES (:1, :1, 1, :2, 801, :3, :4)",
                 {pedido, cliente, ordem, local ? platform::data::Value(local) : platform::data::Value()});
        // Weights, value and volumes are written alike to the outgoing invoice and its NF-e. The
        // two rows add up to what the trip must show: 12.36 + 0.02 = 12.38 gross, 11.5 + 0.01 =
        // 11.51 net, 1000.25 + 10 = 1010.25 in value and 3 + 3 = 6 boxes.
        for (const auto& [ns, numero, pedido, nf, bruto, liquido, valor] :
             {std::tuple{900, 55101, 8001, 950, 12.36, 11.5, 1000.25}, {901, 55102, 8002, 951, 0.02, 0.01, 10.0}}) {
            exec("INSERT INTO NORVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SEQUENCIAL_PEDIDO, ID_NOTA_FISCAL, "
                 "VALOR_TOTAL, PESO_BRUTO, PESO_LIQUIDO, QUANTIDADE_VOLUMES) VALUES (:1, 1, :2, :3, :4, :5, :6, :7, 3)",
                 {ns, numero, pedido, nf, valor, bruto, liquido});
            exec("INSERT INTO NORVA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SERIE, SITUACAO, PESO_BRUTO, "
                 "PESO_LIQUIDO, VALOR_TOTAL, QUANTIDADE_VOLUMES, SEQUENCIAL_NOTA_SAIDA) VALUES (:1, 1, :2, '1', 'A', :3, :4, :5, 3, :6)",
                 {nf, numero, bruto, liquido, valor, ns});
        }
        exec("INSERT INTO NORVA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO_FATURAMENTO, DESCRICAO, PESO_BRUTO, "
             "ID_INTEGRACAO_RAVEX) VALUES (1, 101, 'Picanha', 'Picanha', 1.25, 'P-101')");
        // Items 960 and 961 share NF-e 950 but differ in unit, which exercises both ways of
        // working out an item's weight; 962 is the single item of NF-e 951.
        for (const auto& [item, nf, unidade, quantidade] :
             {std::tuple{960, 950, "KG", 6.5}, {961, 950, "CX", 2.0}, {962, 951, "KG", 0.02}})
            exec("INSERT INTO NORVA_NFE.ITEM_NOTA (ID_ITEM_NOTA, ID_NOTA_FISCAL, CODIGO_PRODUTO, UNIDADE_MEDIDA, QUANTIDADE, "
                 "VALOR_UNITARIO, QUANTIDADE_VOLUMES) VALUES (:1, :2, 101, :3, :4, 50.5, 1)",
                 {item, nf, QString::fromLatin1(unidade), quantidade});
        exec("INSERT INTO NORVA_FIS.CTE_VIAGEM (ID_CTE_VIAGEM, CODIGO_EMPRESA, SEQUENCIAL_ROMANEIO) VALUES (70, 1, 801)");
        exec("INSERT INTO NORVA_FIS.CTE (ID_CTE, CODIGO_EMPRESA, ID_CTE_VIAGEM, NUMERO_DOCUMENTO, SITUACAO, DATA_EMISSAO, "
             "VALOR_TOTAL_CARGA) VALUES (71, 1, 70, 3344, 'A', TO_DATE('2026-12-16 08:15:00', 'YYYY-MM-DD HH24:MI:SS'), 1000.25)");
        // The CT-e is tied to outgoing invoice 900 alone, so the NF-e of order 8002 must go out
        // without any CT-e field.
        exec("INSERT INTO NORVA_FIS.CTE_VIAGEM_PEDIDO (ID_CTE_VIAGEM, ID_PEDIDO, ID_CTE, SEQUENCIAL_NOTA_SAIDA) VALUES (70, 8001, 71, 900)");
    }

    // The caller owns the form, while the module's global pointer only borrows it. Company and
    // load are set before FormShow so that they are in place when its code runs.
    std::unique_ptr<TF_IntegracaoMonitoramentoViagens> form()
    {
        auto f = std::make_unique<TF_IntegracaoMonitoramentoViagens>();
        integrations::F_IntegracaoMonitoramentoViagens = f.get();
        f->vCodigoEmpresa = 1;
        f->vSequencialRomaneio = 801;
        f->FormShow(nullptr);
        return f;
    }
    QString texto(const std::string& sql) { return scalar(sql).toString(); }
    QString viagem() { return texto("SELECT ID_VIAGEM_MONITORAMENTO FROM NORVA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 801"); }
    QString entrega(int pedido)
    {
        return scalar("SELECT ID_ENTREGA_MONITORAMENTO FROM NORVA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = :1", {pedido}).toString();
    }
    QString idNota(int nf)
    {
        return scalar("SELECT ID_INTEGRACAO_MONITORAMENTO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {nf}).toString();
    }
    QString idItem(int item)
    {
        return scalar("SELECT ID_INTEGRACAO_MONITORAMENTO FROM NORVA_NFE.ITEM_NOTA WHERE ID_ITEM_NOTA = :1", {item}).toString();
    }
    // Counts whole tables with no filter on the load. With this fixture a full send gives 1 trip +
    // 2 deliveries + 2 invoices + 3 items = 8, so any row added to the constructor that gets an id
    // changes the totals the tests expect.
    std::int64_t idsGuardados()
    {
        return scalar("SELECT (SELECT COUNT(*) FROM NORVA_VEN.ROMANEIO WHERE ID_VIAGEM_MONITORAMENTO IS NOT NULL) + "
                      "(SELECT COUNT(*) FROM NORVA_VEN.PEDIDO WHERE ID_ENTREGA_MONITORAMENTO IS NOT NULL) + "
                      "(SELECT COUNT(*) FROM NORVA_NFE.NOTA_FISCAL WHERE ID_INTEGRACAO_MONITORAMENTO IS NOT NULL) + "
                      "(SELECT COUNT(*) FROM NORVA_NFE.ITEM_NOTA WHERE ID_INTEGRACAO_MONITORAMENTO IS NOT NULL) FROM DUAL")
            .toInt64();
    }
    // The requests after the login, as "METHOD path".
    QStringList rotas()
    {
        QStringList s;
        for (const Requisicao& r : ravex.requisicoes())
            if (r.caminho != "/token") s << QString::fromUtf8(r.metodo + " " + r.caminho);
        return s;
    }
    // A body that is not a JSON object yields an empty one, whose values are undefined and
    // therefore fail the equality checks.
    static QJsonObject corpo(const Requisicao& r) { return QJsonDocument::fromJson(r.corpo).object(); }
    // Matches the end of the path, which is enough to tell the nested routes apart: an item
    // request ends in /itens and so is not counted under /notas-fiscais. The result holds copies,
    // in the order the requests were recorded.
    std::vector<Requisicao> com(const QByteArray& metodo, const QByteArray& fim)
    {
        std::vector<Requisicao> s;
        for (const Requisicao& r : ravex.requisicoes())
            if (r.metodo == metodo && r.caminho.endsWith(fim)) s.push_back(r);
        return s;
    }

    fakes::ravex::FakeRavex ravex{"usuario-rvx", "senha-secreta-rvx"};
    platform::ui::ScriptedDialogs dialogos;
    // Declared after dialogos because it refers to it: the scope is built later and destroyed
    // first.
    platform::ui::DialogsScope escopo{dialogos};
};

TEST_F(Ravex, EnviaViagemEntregasNotasEItens)
{
    auto f = form();
    EXPECT_EQ(f->Caption(), QStringLiteral("Integração Monioramento de Viagem - Ravex"));
    f->btn_EnviaClick(nullptr);
    const QString log = f->memoRetorno->toPlainText();
    const auto r = ravex.requisicoes();
    ASSERT_GE(r.size(), 2u) << log.toStdString();
    EXPECT_EQ(r[0].caminho, "/token");
    EXPECT_EQ(r[0].corpo, "password=senha-secreta-rvx&username=usuario-rvx&grant_type=password");
    EXPECT_EQ(r[1].cabecalho("Authorization"), "Bearer rvx-token-1");

    const QString t = viagem();
    ASSERT_FALSE(t.isEmpty()) << log.toStdString();
    // The fake hands out the ids during the send, so the expected paths are built from what the
    // ERP stored. This also proves that each stored id is the one used in the later requests.
    const QString e1 = entrega(8001), e2 = entrega(8002);
    // The highest loading order is the first delivery; each NF-e goes under its own order's.
    EXPECT_EQ(rotas(), (QStringList{"GET /viagens-faturadas/identificador/801", "POST /viagens-faturadas",
                                    "GET /viagens-faturadas/" + t + "/entregas/ponto-referencia/PR-41",
                                    "POST /viagens-faturadas/" + t + "/entregas",
                                    "GET /viagens-faturadas/" + t + "/entregas/ponto-referencia/PR-40",
                                    "POST /viagens-faturadas/" + t + "/entregas",
                                    "POST /viagens-faturadas/" + t + "/entregas/" + e1 + "/notas-fiscais",
                                    "POST /viagens-faturadas/" + t + "/entregas/" + e1 + "/notas-fiscais/" + idNota(950) + "/itens",
                                    "POST /viagens-faturadas/" + t + "/entregas/" + e1 + "/notas-fiscais/" + idNota(950) + "/itens",
                                    "POST /viagens-faturadas/" + t + "/entregas/" + e2 + "/notas-fiscais",
                                    "POST /viagens-faturadas/" + t + "/entregas/" + e2 + "/notas-fiscais/" + idNota(951) + "/itens"}))
        << log.toStdString();

    const QJsonObject v = corpo(com("POST", "/viagens-faturadas").at(0));
    const QStringList chaves = v.keys();
    // Compared as raw text because QJsonObject sorts its keys and would lose the order in which
    // they were sent. The 22 characters cover the opening brace and the whole first pair.
    EXPECT_EQ(QString::fromUtf8(com("POST", "/viagens-faturadas").at(0).corpo).left(22), R"({"identificador":"801")");
    EXPECT_EQ(v.value("pesoBrutoTotal"), "12.38");
    EXPECT_EQ(v.value("pesoLiquidoTotal"), "11.51");
    EXPECT_EQ(v.value("valor"), "1010.25");
    EXPECT_EQ(v.value("kmEstimado"), "412");
    EXPECT_EQ(v.value("quantidadeCaixas"), "6");
    EXPECT_EQ(v.value("tipo"), "DIS");
    EXPECT_EQ(v.value("embarcadorId"), "77");
    EXPECT_EQ(v.value("unidadeId"), "31");
    EXPECT_EQ(v.value("transportadoraId"), "3301");
    EXPECT_EQ(v.value("cooperativaId"), "3301");
    EXPECT_EQ(v.value("veiculoId"), "4402");
    EXPECT_EQ(v.value("possuiOrdemEspecial"), false);
    EXPECT_EQ(v.value("computarIndicador"), true);
    EXPECT_TRUE(v.value("estimativaInicio").toString().endsWith("Z"));
    // The final Z is cut off both texts, so they are parsed alike, and daysTo compares only the
    // dates: the estimated end must fall on the next calendar day.
    EXPECT_EQ(QDateTime::fromString(v.value("estimativaInicio").toString().chopped(1), Qt::ISODateWithMs)
                  .daysTo(QDateTime::fromString(v.value("estimativaFim").toString().chopped(1), Qt::ISODateWithMs)),
              1);

    const auto entregas = com("POST", "/entregas");
    ASSERT_EQ(entregas.size(), 2u);
    const QJsonObject d1 = corpo(entregas[0]), d2 = corpo(entregas[1]);
    // The first delivery is order 8002, with loading order 2, so its weight is the 0.02 of invoice
    // 55102.
    EXPECT_EQ(d1.value("sequencia"), "1");
    EXPECT_EQ(d1.value("cidade"), "Anapolis/GO");   // the delivery place, not the customer
    EXPECT_EQ(d1.value("bairro"), "Distrito Agroindustrial");
    EXPECT_EQ(d1.value("latitude"), "-16.33");
    EXPECT_EQ(d1.value("pesoBruto"), "0.02");
    EXPECT_EQ(d1.value("tipoCliente"), "Varejo");
    // isNull() is false for a missing key, so the field has to be sent with an explicit null.
    EXPECT_TRUE(d1.value("agendamentoDataHora").isNull());
    EXPECT_EQ(d2.value("sequencia"), "2");
    EXPECT_EQ(d2.value("cidade"), "Goiania/GO");
    EXPECT_EQ(d2.value("pesoBruto"), "12.36");
    EXPECT_EQ(d2.value("pontoReferenciaId"), "PR-40");

    const auto notas = com("POST", "/notas-fiscais");
    ASSERT_EQ(notas.size(), 2u);
    const QJsonObject n1 = corpo(notas[0]), n2 = corpo(notas[1]);
    EXPECT_EQ(n1.value("numero"), "55101");
    // The invoices go in the opposite order to the deliveries: 55101 comes first although its
    // order 8001 is the second stop. That is why the delivery id is checked on each one.
    EXPECT_EQ(n1.value("numeroPedido"), e1);   // its own order's delivery
    EXPECT_EQ(n1.value("numeroCte"), "3344");
    EXPECT_EQ(n1.value("dataEmissaoCte"), "2026-12-16T08:15:00.000Z");
    EXPECT_EQ(n1.value("valorCte"), "1000.25");
    EXPECT_EQ(n1.value("remetenteId"), "77");
    EXPECT_EQ(n2.value("numeroPedido"), e2);
    EXPECT_FALSE(n2.contains("numeroCte"));
    EXPECT_FALSE(n2.contains("dataEmissaoCte"));

    const auto itens = com("POST", "/itens");
    ASSERT_EQ(itens.size(), 3u);
    // Item 960 is 6.5 KG and goes unchanged; item 961 is 2 CX of a product of 1.25 each, hence
    // 2.5.
    EXPECT_EQ(corpo(itens[0]).value("pesoBruto"), "6.5");    // kilograms as they are
    EXPECT_EQ(corpo(itens[1]).value("pesoBruto"), "2.5");    // boxes times the product's weight
    EXPECT_EQ(corpo(itens[1]).value("sequencia"), "2");
    EXPECT_EQ(corpo(itens[1]).value("produtoId"), "P-101");
    EXPECT_EQ(corpo(itens[0]).value("valorUnitario"), "50.5");

    // Every id stored; the trip state is not Ravex's.
    EXPECT_EQ(idsGuardados(), 1 + 2 + 2 + 3);
    EXPECT_EQ(texto("SELECT NVL(STATUS_MONITORAMENTO, 'nulo') FROM NORVA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 801"), "nulo");
    EXPECT_TRUE(log.endsWith(QStringLiteral("Notas Fiscal Concluída"))) << log.toStdString();
    EXPECT_EQ(texto("SELECT IDENTIFICADOR FROM NORVA_MAT.INTEGRACAO_LOG WHERE ID_INTEGRACAO_RECURSO = 96"),
              QStringLiteral("Confirmação de Envio de Nota Fiscal Concluído INCLUSÃO"));
    EXPECT_EQ(texto("SELECT JSON_ENVIO FROM NORVA_MAT.INTEGRACAO_LOG WHERE ID_INTEGRACAO_RECURSO = 91"), "{}");
    // Sent and returned texts of all log rows are joined into one string, so the password is
    // looked for in every call and not just in the login's row.
    EXPECT_FALSE(texto("SELECT GROUP_CONCAT(NVL(JSON_ENVIO, '') || NVL(JSON_RETORNO, ''), '|') FROM NORVA_MAT.INTEGRACAO_LOG")
                     .contains("senha-secreta-rvx"));

    // A second send only looks up: everything has its id.
    ravex.servidor().limpaRequisicoes();
    f->btn_EnviaClick(nullptr);
    for (const QString& rota : rotas()) EXPECT_TRUE(rota.startsWith("GET ")) << rota.toStdString();
    EXPECT_EQ(idsGuardados(), 8);

    // Cancel clears every id; the next send sends everything again.
    ravex.servidor().limpaRequisicoes();
    dialogos.Answer(platform::ui::mrYes);
    f->btnCancelaClick(nullptr);
    ASSERT_EQ(com("PUT", "/cancelar").size(), 1u) << f->memoRetorno->toPlainText().toStdString();
    // Uses the id read after the first send, since the cancel has already cleared the one on the
    // load.
    EXPECT_EQ(com("PUT", "/cancelar")[0].caminho, "/viagens-faturadas/" + t.toUtf8() + "/cancelar");
    EXPECT_EQ(com("PUT", "/cancelar")[0].corpo, R"({"motivoId":20020})");
    EXPECT_EQ(idsGuardados(), 0);
    EXPECT_TRUE(ravex.viagensAbertas().isEmpty());
    f->btn_EnviaClick(nullptr);
    EXPECT_EQ(idsGuardados(), 8);
    EXPECT_NE(viagem(), t);
}

// A refusal or an outage at any step: only what Ravex accepted has its id; the next send goes
// on with the rest and ends with everything integrated.
TEST_F(Ravex, RecusaOuForaDoArNaoDeixaIdSemAceite)
{
    struct Caso {
        const char* operacao;
        // status is the HTTP answer, vezes how many requests get it, and depois how many are let
        // through first. With 1 and 1 the first delivery is accepted and the second refused.
        int status, vezes, depois;
        std::int64_t ids;        // ids stored after the failing send
        QString linha;           // in the log
        int notasPedidas;        // invoice requests of the failing send
    };
    const QString recusa = QStringLiteral(R"({"message":"Recusado pelo teste","success":false})");
    // The id counts follow the sending order. A refused second delivery leaves trip + 1 delivery =
    // 2; a refused first NF-e leaves 1 + 2 = 3. Both item cases end at 1 + 2 + 2 + 1 = 6, the last
    // being item 962: with the 500, item 961 is not tried after 960 fails, while with the 400 both
    // are tried and refused.
    const Caso casos[] = {
        {"viagem", 400, 1, 0, 0, recusa, 0},
        {"viagem", 500, 1, 0, 0, QStringLiteral("Atenção! Falha no Envio de Viagem Faturada - "), 0},
        {"entrega", 400, 1, 1, 2, recusa, 0},
        {"entrega", 503, 1, 1, 2, QStringLiteral("Atenção! Falha no Envio de Entrega - "), 0},
        // A refused NF-e ends the walk over the NF-e.
        {"nota", 400, 1, 0, 3, QStringLiteral("Atenção! Falha no Envio de Notas Fiscais - ") + recusa, 1},
        // A failing item ends its NF-e's items; the next NF-e is still sent.
        {"item", 500, 1, 0, 6, QStringLiteral("Atenção! Falha no Envio de Itens da Nota Fiscal - "), 2},
        // Refused items are reported one by one and the next items are sent.
        {"item", 400, 2, 0, 6, recusa + "\nItem Nota Fiscal: 961\n" + recusa, 2},
    };
    for (const Caso& c : casos) {
        // Clears the ids directly, so a case does not depend on the cancel that closed the one
        // before it.
        exec("UPDATE NORVA_VEN.ROMANEIO SET ID_VIAGEM_MONITORAMENTO = NULL");
        exec("UPDATE NORVA_VEN.PEDIDO SET ID_ENTREGA_MONITORAMENTO = NULL");
        exec("UPDATE NORVA_NFE.NOTA_FISCAL SET ID_INTEGRACAO_MONITORAMENTO = NULL");
        exec("UPDATE NORVA_NFE.ITEM_NOTA SET ID_INTEGRACAO_MONITORAMENTO = NULL");
        ravex.servidor().limpaRequisicoes();
        ravex.recusa(QString::fromLatin1(c.operacao), QStringLiteral("Recusado pelo teste"), c.vezes, c.status, c.depois);
        auto f = form();
        f->btn_EnviaClick(nullptr);
        const QString log = f->memoRetorno->toPlainText();
        const std::string nome = std::string(c.operacao) + " " + std::to_string(c.status);
        EXPECT_EQ(idsGuardados(), c.ids) << nome << log.toStdString();
        EXPECT_TRUE(log.contains(c.linha)) << nome << log.toStdString();
        // Has to be counted before the second send, which adds invoice requests of its own.
        EXPECT_EQ(int(com("POST", "/notas-fiscais").size()), c.notasPedidas) << nome;
        // Fewer than 3 ids means the trip or a delivery is missing, so the invoice stage must not
        // be reported as finished.
        if (c.ids < 3) {
            EXPECT_FALSE(log.contains(QStringLiteral("Notas Fiscal Concluída"))) << nome;
        }

        // The failing send has used up the refusals, so this one goes through on the same form and
        // brings the total to 8.
        f->btn_EnviaClick(nullptr);
        EXPECT_EQ(idsGuardados(), 8) << nome << f->memoRetorno->toPlainText().toStdString();
        // Zero times disarms the refusal before the cancel, which closes the trip at the fake so
        // that the next case's lookup of load 801 starts afresh.
        ravex.recusa(QString::fromLatin1(c.operacao), {}, 0);
        dialogos.Answer(platform::ui::mrYes);
        f->btnCancelaClick(nullptr);
    }
}

// The console must hold the resource: a lookup without it logs both checks and sends nothing.
TEST_F(Ravex, RecursoAusenteNadaEnvia)
{
    exec("DELETE FROM NORVA_MAT.INTEGRACAO_RECURSO WHERE NOME_RECURSO = 'localizarViagemFaturadaIdentificador'");
    auto f = form();
    f->btn_EnviaClick(nullptr);
    const QString log = f->memoRetorno->toPlainText();
    EXPECT_TRUE(log.contains(QStringLiteral("Atenção, recurso login não parametrizado no Console de Integração"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Atenção, recurso localizarViagemFaturadaIdentificador não parametrizado na API 9, "
                                            "verifique no console de Integração.")));
    // rotas() leaves out /token, so this speaks only of requests other than the login.
    EXPECT_TRUE(rotas().isEmpty());
    EXPECT_EQ(idsGuardados(), 0);
}

// The trip counts the load's authorised NF-e only; a cancelled load is never sent, and a load
// Ravex never received is not cancelled there.
TEST_F(Ravex, SoNotasAutorizadasECargaCanceladaOuNuncaEnviada)
{
    // With NF-e 951 cancelled, the totals fall to those of 950 alone: 12.36, 1000.25 and 3 boxes.
    exec("UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = 'C' WHERE ID_NOTA_FISCAL = 951");
    auto f = form();
    f->btn_EnviaClick(nullptr);
    ASSERT_EQ(com("POST", "/viagens-faturadas").size(), 1u) << f->memoRetorno->toPlainText().toStdString();
    const QJsonObject v = corpo(com("POST", "/viagens-faturadas").at(0));
    EXPECT_EQ(v.value("pesoBrutoTotal"), "12.36");
    EXPECT_EQ(v.value("valor"), "1000.25");
    EXPECT_EQ(v.value("quantidadeCaixas"), "3");
    EXPECT_EQ(com("POST", "/notas-fiscais").size(), 1u);

    // Never sent: the cancel is refused here and nothing reaches Ravex.
    exec("UPDATE NORVA_VEN.ROMANEIO SET ID_VIAGEM_MONITORAMENTO = NULL");
    ravex.servidor().limpaRequisicoes();
    // The user confirms, and only the trip's id was cleared, so it is that missing id that must
    // stop the cancel, not a refusal in the dialog.
    dialogos.Answer(platform::ui::mrYes);
    f->btnCancelaClick(nullptr);
    EXPECT_TRUE(com("PUT", "/cancelar").empty());
    EXPECT_TRUE(f->memoRetorno->toPlainText().contains(
        QStringLiteral("Atenção! A Viagem do Romaneio 801 não foi enviada ao Ravex: não há o que cancelar")))
        << f->memoRetorno->toPlainText().toStdString();

    // The trip of the first send is still open at Ravex, since no cancel reached it. Lookups are
    // therefore allowed below, but the cancelled load must not get a trip id back.
    exec("UPDATE NORVA_VEN.ROMANEIO SET SITUACAO = 'C'");
    ravex.servidor().limpaRequisicoes();
    auto g = form();
    g->btn_EnviaClick(nullptr);
    for (const QString& rota : rotas()) EXPECT_FALSE(rota.startsWith("POST ")) << rota.toStdString();
    EXPECT_TRUE(viagem().isEmpty());
}

// Ids and documents travel percent-encoded in the address: a stored id with a slash or a space
// stays one segment of the path.
TEST_F(Ravex, IdsCodificadosNoEndereco)
{
    exec("UPDATE NORVA_FIN.CLIENTE SET ID_INTEGRACAO_RAVEX = 'PR/41 A' WHERE CODIGO_CLIENTE = 41");
    auto f = form();
    f->btn_EnviaClick(nullptr);
    bool achou = false;
    // Checks alvo, where the percent codes are still visible: the slash must arrive as %2F and the
    // space as %20.
    for (const Requisicao& r : ravex.requisicoes())
        if (r.alvo.endsWith("/ponto-referencia/PR%2F41%20A")) achou = true;
    EXPECT_TRUE(achou) << f->memoRetorno->toPlainText().toStdString();
}

// A refused cancellation changes no id; the next one tries again.
TEST_F(Ravex, CancelamentoRecusadoMantemIds)
{
    auto f = form();
    f->btn_EnviaClick(nullptr);
    ASSERT_EQ(idsGuardados(), 8) << f->memoRetorno->toPlainText().toStdString();
    // Armed after the send and for one request only, so the first cancel is refused and the second
    // accepted. Each click needs its own queued answer.
    ravex.recusa("cancela", QStringLiteral("Viagem em andamento"), 1);
    dialogos.Answer(platform::ui::mrYes);
    f->btnCancelaClick(nullptr);
    EXPECT_EQ(idsGuardados(), 8);
    EXPECT_TRUE(f->memoRetorno->toPlainText().contains(QStringLiteral(R"({"message":"Viagem em andamento","success":false})")));
    dialogos.Answer(platform::ui::mrYes);
    f->btnCancelaClick(nullptr);
    EXPECT_EQ(idsGuardados(), 0);
}

}  // namespace
