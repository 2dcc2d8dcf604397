#include "fakes/monitoramento/FakeRavex.h"
#include "framework/U_NORVA.h"
#include "integrations/IntegracaoConsole.h"
#include "integrations/IntegracaoFixture.h"
#include "integrations/U_IntegracaoPedidosRoteirizacao.h"
#include "platform/ui/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <ctime>
#include <memory>
#include <tuple>

using fakes::rest::Requisicao;
using integrations::TF_IntegracaoPedidosRoteirizacao;

namespace {

// Company 1 on Ravex (API 9) with its registers and route resources. Vehicle 5 (plate QWE1A23,
// wheel set 05, fleet type 7 of 30 m³ and 900 kg, owner 4 with a CNPJ) and vehicle 6 of the same
// type. The addresses of the route fixture, from the depot at Goiânia (-16.68, -49.25): order
// 8003 and 8005 at customer 40, 3 km away; 8002 at customer 42, 9 km; 8001 at customer 41's
// delivery place in Anápolis, 55 km; 8004 at customer 43, who has no coordinates.
class Roteirizacao : public testsupport::IntegracaoFixture {
protected:
    Roteirizacao()
    {
        exec("INSERT INTO NORVA_FIN.CIDADE (ID_CIDADE, DESCRICAO, UF) VALUES (2, 'Goiania', 'GO')");
        exec("INSERT INTO NORVA_FIN.CIDADE (ID_CIDADE, DESCRICAO, UF) VALUES (3, 'Anapolis', 'GO')");
        exec("INSERT INTO NORVA_VEN.PARAMETROS (CODIGO_EMPRESA, LAYOUT_INTEGRACAO, ID_API_RAVEX, ID_EMPRESA_RAVEX, ID_EMBARCADOR_RAVEX, "
             "FRETE_PADRAO) VALUES (1, 'X', 9, 31, 77, 2)");
        api(9, "Ravex", ravex.url(), "usuario-rvx", "senha-secreta-rvx");
        int id = 90;
        for (const auto& [nome, caminho] :
             {std::pair{"Authenticate", "/token"},
              {"enviarTipoVeiculo", "/tipos-veiculo"},
              {"localizarTransportadora", "/transportadoras/cnpj/"},
              {"enviarVeiculo", "/veiculos"},
              {"enviarGrupoReferencia", "/grupos-referencia"},
              {"obterEstado", "/estados?sigla=:sigla&pais=:pais"},
              {"obterCidade", "/cidades?estadoId=:estadoId&nome=:nome"},
              {"enviarPontoReferencia", "/pontos-referencia"},
              {"enviarProdutos", "/produtos"},
              {"enviarPedido", "/pedidos"},
              {"enviarItensPedido", "/pedidos/:id_pedido/itens"},
              {"obterRotas", "/rotas?"},
              {"obterItensRota", "/rotas/:id_rota/itens"},
              {"cancelarRota", "/rotas/:roteiro_integracao_ravex/cancelar"},
              {"cancelarPedido", "/rotas/:roteiro_integracao_ravex/pedidos/cancelar"}})
            recurso(++id, 9, nome, caminho);

        exec("INSERT INTO NORVA_FRO.TIPO_FROTA (CODIGO_TIPO, DESCRICAO, CAPACIDADE_M3, CAPACIDADE_KG) VALUES (7, 'TRUCK', 30, 900)");
        exec("INSERT INTO NORVA_FRO.PROPRIETARIO (CODIGO_PROPRIETARIO, DESCRICAO, CNPJ_CPF) VALUES (4, 'Transportes Rapido', '44555666000177')");
        for (const auto& [bem, placa, tara, rodado] : {std::tuple{5, "QWE1A23", 7500.5, "05"}, {6, "ASD2B34", 8000.0, "03"}})
            exec("INSERT INTO NORVA_FRO.EQUIPAMENTO (ID_BEM, CODIGO_EQUIPAMENTO, NUMERO_PLACA, ATIVO_INATIVO, CODIGO_PROPRIETARIO, TIPO_FROTA, "
                 "NUMERO_PATRIMONIO, TARA_KG, CODIGO_RODADO) VALUES (:1, :1, :2, 'A', 4, 7, 'F-' || :1, :3, :4)",
                 {bem, QString::fromLatin1(placa), tara, QString::fromLatin1(rodado)});

        exec("INSERT INTO NORVA_VEN.ENTIDADE (ID_ENTIDADE, NOME, FONE) VALUES (400, 'Acougue Central', '(62) 3333-4444')");
        exec("INSERT INTO NORVA_FIN.TIPO_CLIENTE (SEQUENCIAL_TIPO_CLIENTE, DESCRICAO) VALUES (1, 'Varejo')");
        exec("INSERT INTO NORVA_FIN.TIPO_CLIENTE (SEQUENCIAL_TIPO_CLIENTE, DESCRICAO) VALUES (2, 'Atacado')");
        for (const auto& [cliente, nome, lat, lon] : {std::tuple{40, "Acougue Central", "-16.70", "-49.27"},
                                                      {41, "Mercado Norte", "-16.60", "-49.20"},
                                                      {42, "Casa de Carnes", "-16.75", "-49.30"},
                                                      {43, "Emporio Sem Mapa", "", ""}})
            exec("INSERT INTO NORVA_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, CGC, INSCRICAO_ESTADUAL, UF, ID_CIDADE, ENDERECO, NUMERO, "
                 "BAIRRO, CEP, LATITUDE, LONGITUDE, SEQUENCIAL_TIPO_CLIENTE, E_MAIL, CONTATO, ID_ENTIDADE) VALUES (:1, :2, CASE WHEN :1 = 43 "
                 "THEN '123.456.789-09' ELSE '1234567800019' || (:1 - 40) END, '10.20.30', 'GO', 2, 'Rua 7', '120', NULL, '74.000-100', :3, :4, CASE WHEN :1 = 42 THEN 2 ELSE 1 END, "
                 "'compras@cliente.demo', 'Ana', "
                 "CASE WHEN :1 = 40 THEN 400 END)",
                 {cliente, QString::fromLatin1(nome), QString::fromLatin1(lat), QString::fromLatin1(lon)});
        exec("INSERT INTO NORVA_FIN.LOCAL_ENTREGA (ID_LOCAL_ENTREGA, CODIGO_CLIENTE, ENDERECO, NUMERO, BAIRRO, ID_CIDADE, CEP, LATITUDE, "
             "LONGITUDE) VALUES (1, 41, 'Av Brasil', '1500', 'Distrito Agroindustrial', 3, '75.100-000', '-16.33', '-48.95')");
        exec("INSERT INTO NORVA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO_FATURAMENTO, DESCRICAO, UNIDADE_MEDIDA_INDEA, "
             "PESO_LIQUIDO, PESO_BRUTO) VALUES (1, 101, 'Picanha', 'Picanha', 'KG', 1.5, 1.6)");
        exec("INSERT INTO NORVA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO_FATURAMENTO, DESCRICAO, UNIDADE_MEDIDA_INDEA, "
             "PESO_LIQUIDO, PESO_BRUTO) VALUES (2, 102, 'Alcatra', 'Alcatra', 'CX', 20, 21)");
        for (const auto& [pedido, cliente, local] :
             {std::tuple{8001, 41, 1}, {8002, 42, 0}, {8003, 40, 0}, {8004, 43, 0}, {8005, 40, 0}})
            exec("INSERT INTO NORVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, SITUACAO, DATA_EMISSAO, "
                 "DATA_ENTREGA, VALOR, OBSERVACAO, ID_LOCAL_ENTREGA) VALUES (:1, :1, 1, :2, 'D', "
                 "TO_DATE('2026-12-16 09:30:00', 'YYYY-MM-DD HH24:MI:SS'), TO_DATE('2026-12-18', 'YYYY-MM-DD'), 1234.5, 'Entregar cedo', :3)",
                 {pedido, cliente, local ? platform::data::Value(local) : platform::data::Value()});
        // Order 8002 carries the same product twice.
        int item = 0;
        for (const auto& [pedido, produto, quantidade] :
             {std::tuple{8001, 1, 10.0}, {8001, 2, 3.0}, {8002, 1, 4.0}, {8002, 1, 2.5}, {8003, 2, 1.0}, {8004, 1, 1.0}, {8005, 1, 2.0}})
            exec("INSERT INTO NORVA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, QUANTIDADE, "
                 "VALOR_UNITARIO) VALUES (:1, :2, :3, :4, 50.5)",
                 {++item, pedido, produto, quantidade});

        ravex.estado("GO", "52");
        ravex.cidade("52", "Goiania", "5208707");
        ravex.cidade("52", "Anapolis", "5201108");
    }

    std::unique_ptr<TF_IntegracaoPedidosRoteirizacao> planejador(int veiculo = 5)
    {
        auto f = std::make_unique<TF_IntegracaoPedidosRoteirizacao>(nullptr, 1);
        f->FormShow(nullptr);
        for (f->Q_Veiculos.First(); !f->Q_Veiculos.Eof(); f->Q_Veiculos.Next())
            if (f->Q_Veiculos.FieldByName("CODIGO").AsInteger() == veiculo) break;
        return f;
    }
    // As the user does with Ctrl+A on the orders' grid.
    static void selecionaTodos(TF_IntegracaoPedidosRoteirizacao& f)
    {
        f.Q_Pedidos.RecordCount();
        f.grdPedidos->selectAll();
    }
    static QString log(const TF_IntegracaoPedidosRoteirizacao& f) { return f.monitoramento->memoRetorno->toPlainText(); }
    QString texto(const std::string& sql, const std::vector<platform::data::Value>& a = {}) { return scalar(sql, a).toString(); }
    std::int64_t numero(const std::string& sql) { return scalar(sql).toInt64(); }
    // The requests after the login, as "METHOD target".
    QStringList rotas()
    {
        QStringList s;
        for (const Requisicao& r : ravex.requisicoes())
            if (r.caminho != "/token") s << QString::fromUtf8(r.metodo + " " + r.alvo);
        return s;
    }
    std::vector<Requisicao> com(const QByteArray& metodo, const QByteArray& caminho)
    {
        std::vector<Requisicao> s;
        for (const Requisicao& r : ravex.requisicoes())
            if (r.metodo == metodo && r.caminho == caminho) s.push_back(r);
        return s;
    }
    static QJsonObject corpo(const Requisicao& r) { return QJsonDocument::fromJson(r.corpo).object(); }
    // Everything the orders' send writes in the ERP.
    std::int64_t idsPedidos()
    {
        return numero("SELECT (SELECT COUNT(*) FROM NORVA_VEN.PEDIDO WHERE ID_INTEGRACAO_RAVEX IS NOT NULL) + "
                      "(SELECT COUNT(*) FROM NORVA_VEN.ITEM_PEDIDO WHERE ID_INTEGRACAO_RAVEX IS NOT NULL) + "
                      "(SELECT COUNT(*) FROM NORVA_VEN.PRODUTO WHERE ID_INTEGRACAO_RAVEX IS NOT NULL) + "
                      "(SELECT COUNT(*) FROM NORVA_FIN.CLIENTE WHERE ID_INTEGRACAO_RAVEX IS NOT NULL) + "
                      "(SELECT COUNT(*) FROM NORVA_VEN.PEDIDO_INTEGRACAO WHERE SITUACAO_INTEGRACAO = 'E') FROM DUAL");
    }
    // What a route processing writes.
    std::int64_t linhasRota()
    {
        return numero("SELECT (SELECT COUNT(*) FROM NORVA_VEN.RETORNO_ROTEIRIZADOR) + (SELECT COUNT(*) FROM NORVA_VEN.ROMANEIO) + "
                      "(SELECT COUNT(*) FROM NORVA_VEN.RETORNO_ROTEIRIZADOR_PEDIDO) + "
                      "(SELECT COUNT(*) FROM NORVA_VEN.PEDIDO WHERE SEQUENCIAL_ROMANEIO IS NOT NULL) FROM DUAL");
    }
    QString ponteiroRotas() { return texto("SELECT NVL(PONTEIRO_INTEGRACAO, '-') FROM NORVA_MAT.INTEGRACAO_RECURSO WHERE NOME_RECURSO = 'obterRotas'"); }
    // A route of the orders waiting, planned at a moment of the server's clock (the clock the
    // module reads its windows by), `segundos` from now.
    QString planeja(qint64 segundos = 0, int ajusteMetros = 0, const QString& distancia = {}, const QString& placa = "QWE1A23")
    {
        return ravex.planejaRota(placa, -16.68, -49.25, ajusteMetros, distancia, U_NORVA::RetornaDataServidor().addSecs(segundos));
    }

    fakes::ravex::FakeRavex ravex{"usuario-rvx", "senha-secreta-rvx"};
    platform::ui::ScriptedDialogs dialogos;
    platform::ui::DialogsScope escopo{dialogos};
};

// "Envia Carga": the fleet type, then the carrier looked up by the owner's CNPJ; the vehicle is
// sent only when Ravex does not know the carrier.
TEST_F(Roteirizacao, EnviaCargaTipoTransportadoraEVeiculo)
{
    struct Caso {
        int veiculo;
        bool transportadoraConhecida;
        const char* eixos;   // of the vehicle sent; none when it is not sent
    };
    for (const Caso& c : {Caso{5, false, "2"}, Caso{6, false, "3"}, Caso{5, true, nullptr}}) {
        exec("UPDATE NORVA_FRO.TIPO_FROTA SET ID_INTEGRACAO_RAVEX = NULL");
        exec("UPDATE NORVA_FRO.EQUIPAMENTO SET ID_INTEGRACAO_RAVEX = NULL");
        exec("UPDATE NORVA_FRO.PROPRIETARIO SET ID_INTEGRACAO_RAVEX = NULL");
        ravex.servidor().limpaRequisicoes();
        if (c.transportadoraConhecida) ravex.transportadora("44555666000177", "3301");
        auto f = planejador(c.veiculo);
        f->btnEnviaCargaClick(nullptr);
        const std::string nome = std::to_string(c.veiculo) + (c.transportadoraConhecida ? " conhecida" : "");
        const QString tipo = texto("SELECT ID_INTEGRACAO_RAVEX FROM NORVA_FRO.TIPO_FROTA WHERE CODIGO_TIPO = 7");
        ASSERT_FALSE(tipo.isEmpty()) << nome << log(*f).toStdString();

        QStringList esperado{"POST /tipos-veiculo", "GET /transportadoras/cnpj/44555666000177"};
        if (c.eixos) esperado << "POST /veiculos";
        EXPECT_EQ(rotas(), esperado) << nome << log(*f).toStdString();
        const QJsonObject t = corpo(com("POST", "/tipos-veiculo").at(0));
        // The type's kilograms go as its weight and its cubic metres as its volume; the tare is the type's largest.
        EXPECT_EQ(QString::fromUtf8(com("POST", "/tipos-veiculo").at(0).corpo),
                  R"({"nome":"Transportes Rapido","peso":"900","cubagem":"30","tara":"8000","descricao":"","ehCavalo":false})")
            << nome;
        const QString veiculo = texto("SELECT ID_INTEGRACAO_RAVEX FROM NORVA_FRO.EQUIPAMENTO WHERE CODIGO_EQUIPAMENTO = :1", {c.veiculo});
        if (c.eixos) {
            const QJsonObject v = corpo(com("POST", "/veiculos").at(0));
            EXPECT_EQ(v.value("eixos"), QString::fromLatin1(c.eixos)) << nome;
            EXPECT_EQ(v.value("tipoVeiculoId"), tipo) << nome;
            EXPECT_EQ(v.value("transportadoraId"), "") << nome;
            EXPECT_EQ(v.value("tara"), c.veiculo == 5 ? "7500.5" : "8000") << nome;
            EXPECT_EQ(v.value("placa"), c.veiculo == 5 ? "QWE1A23" : "ASD2B34") << nome;
            EXPECT_FALSE(veiculo.isEmpty()) << nome;
            EXPECT_TRUE(log(*f).contains(QStringLiteral("Transportadora não localizada"))) << nome;
        } else {
            EXPECT_TRUE(veiculo.isEmpty()) << nome;
            EXPECT_EQ(texto("SELECT ID_INTEGRACAO_RAVEX FROM NORVA_FRO.PROPRIETARIO WHERE CODIGO_PROPRIETARIO = 4"), "3301") << nome;
            EXPECT_FALSE(log(*f).contains(QStringLiteral("Transportadora não localizada"))) << nome;
            EXPECT_EQ(texto("SELECT IDENTIFICADOR FROM NORVA_MAT.INTEGRACAO_LOG WHERE ID_INTEGRACAO_RECURSO = 93"),
                      QStringLiteral("3301 INCLUSÃO"));
        }
        // A second send: everything has its id but the carrier, which is looked up again.
        ravex.servidor().limpaRequisicoes();
        f->btnEnviaCargaClick(nullptr);
        EXPECT_EQ(rotas(), QStringList{"GET /transportadoras/cnpj/44555666000177"}) << nome << log(*f).toStdString();
    }
}

// A refused or failed vehicle-type send writes no id, sends nothing after it and records the
// failure row under the button's key.
TEST_F(Roteirizacao, EnviaCargaRecusadaNadaGrava)
{
    for (const int status : {400, 503}) {
        ravex.servidor().limpaRequisicoes();
        ravex.recusa("tipoVeiculo", QStringLiteral("Tipo recusado"), 1, status);
        const auto antes = linhasLog();
        auto f = planejador();
        f->btnEnviaCargaClick(nullptr);
        EXPECT_EQ(rotas(), QStringList{"POST /tipos-veiculo"}) << status;
        EXPECT_EQ(com("POST", "/veiculos").size(), 0u);
        EXPECT_EQ(texto("SELECT NVL(ID_INTEGRACAO_RAVEX, '-') FROM NORVA_FRO.TIPO_FROTA"), "-");
        EXPECT_TRUE(log(*f).contains(QStringLiteral("Atenção! Falha no Envio do Tipo Veículo - "))) << log(*f).toStdString();
        // The failure row comes last, after the login's.
        ASSERT_GT(linhasLog(), antes) << status;
        EXPECT_EQ(logTexto("IDENTIFICADOR", int(linhasLog())), QStringLiteral("Envio de Tipo Veículo Pendente INCLUSÃO")) << status;
    }
}

// "Envia Pedidos": per selected order the customer group, state and city, reference point,
// products, the order and its items, each register once; a second send sends nothing.
TEST_F(Roteirizacao, EnviaPedidosCadastraTudoUmaVez)
{
    auto f = planejador();
    selecionaTodos(*f);
    f->btnEnviaPedidosClick(nullptr);
    const QString texto1 = log(*f);
    ASSERT_EQ(numero("SELECT COUNT(*) FROM NORVA_VEN.PEDIDO WHERE ID_INTEGRACAO_RAVEX IS NOT NULL"), 5) << texto1.toStdString();
    // Each customer type under its own name, whichever order row the planner had current.
    const auto grupos = com("POST", "/grupos-referencia");
    ASSERT_EQ(grupos.size(), 2u);
    EXPECT_EQ(QString::fromUtf8(grupos.at(0).corpo), R"({"nome":"Varejo"})");
    EXPECT_EQ(QString::fromUtf8(grupos.at(1).corpo), R"({"nome":"Atacado"})");
    EXPECT_EQ(texto("SELECT ID_INTEGRACAO_RAVEX FROM NORVA_FIN.TIPO_CLIENTE WHERE SEQUENCIAL_TIPO_CLIENTE = 2"),
              ravex.cadastros("grupo").lastKey());

    // A state and a city per place (8005's customer has them from 8003); four points; two
    // products.
    EXPECT_EQ(com("GET", "/estados").size(), 4u) << texto1.toStdString();
    EXPECT_EQ(com("GET", "/cidades").size(), 4u);
    EXPECT_EQ(com("POST", "/pontos-referencia").size(), 4u);
    EXPECT_EQ(com("POST", "/produtos").size(), 2u) << texto1.toStdString();
    EXPECT_EQ(com("POST", "/pedidos").size(), 5u);
    EXPECT_EQ(ravex.cadastros("itemPedido").size(), 7);

    // The delivery place's state and city go on the place; its customer keeps none.
    EXPECT_EQ(texto("SELECT ID_UF_RAVEX || '/' || ID_CIDADE_RAVEX FROM NORVA_FIN.LOCAL_ENTREGA WHERE ID_LOCAL_ENTREGA = 1"), "52/5201108");
    EXPECT_EQ(texto("SELECT NVL(ID_UF_RAVEX, '-') FROM NORVA_FIN.CLIENTE WHERE CODIGO_CLIENTE = 41"), "-");
    EXPECT_EQ(texto("SELECT ID_CIDADE_RAVEX FROM NORVA_FIN.CLIENTE WHERE CODIGO_CLIENTE = 40"), "5208707");
    EXPECT_EQ(com("GET", "/estados").at(0).alvo, "/estados?sigla=GO&pais=Brasil");
    EXPECT_EQ(com("GET", "/cidades").at(0).alvo, "/cidades?estadoId=52&nome=Anapolis");

    const QJsonObject ponto = corpo(com("POST", "/pontos-referencia").at(0));
    EXPECT_EQ(ponto.value("codigo"), "41");
    EXPECT_EQ(ponto.value("tipoPessoa"), "J");   // a 14-digit CNPJ: a company
    EXPECT_EQ(ponto.value("endereco"), "Av Brasil, 1500");
    EXPECT_EQ(ponto.value("cep"), "75100000");
    EXPECT_EQ(ponto.value("contato"), "Ana");   // the contact person, not the e-mail
    EXPECT_EQ(ponto.value("cidadeId"), "5201108");
    EXPECT_EQ(ponto.value("latitude"), "-16.33");
    const auto pontos = com("POST", "/pontos-referencia");
    const auto central = std::find_if(pontos.begin(), pontos.end(), [](const Requisicao& r) { return corpo(r).value("codigo") == "40"; });
    ASSERT_NE(central, pontos.end());
    EXPECT_EQ(corpo(*central).value("telefone"), "6233334444");
    EXPECT_EQ(corpo(*central).value("bairro"), " ");
    const auto semMapa = std::find_if(pontos.begin(), pontos.end(), [](const Requisicao& r) { return corpo(r).value("codigo") == "43"; });
    ASSERT_NE(semMapa, pontos.end());
    EXPECT_EQ(corpo(*semMapa).value("latitude"), "0");
    EXPECT_EQ(corpo(*semMapa).value("tipoPessoa"), "F");   // an 11-digit CPF: a person

    const QJsonObject pedido = corpo(com("POST", "/pedidos").at(0));
    EXPECT_EQ(pedido.value("numero"), "8001");
    EXPECT_EQ(pedido.value("estimativaEntrega"), "2026-12-18T00:00:00.000Z");
    EXPECT_EQ(pedido.value("dataPedido"), "2026-12-16T09:30:00.000Z");
    EXPECT_EQ(pedido.value("pesoBruto"), "13.00");   // every product row: 10 of product 1 and 3 of product 2
    EXPECT_EQ(pedido.value("valorPedido"), "1234.5");
    EXPECT_EQ(pedido.value("unidadeId"), "31");
    EXPECT_EQ(pedido.value("pontoReferenciaId"), texto("SELECT ID_INTEGRACAO_RAVEX FROM NORVA_FIN.CLIENTE WHERE CODIGO_CLIENTE = 41"));
    const QString idPedido = texto("SELECT ID_INTEGRACAO_RAVEX FROM NORVA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = 8001");
    EXPECT_EQ(com("POST", ("/pedidos/" + idPedido + "/itens").toUtf8()).size(), 2u);
    EXPECT_EQ(QString::fromUtf8(com("POST", ("/pedidos/" + idPedido + "/itens").toUtf8()).at(0).corpo),
              QStringLiteral(R"({"quantidade":"10","valorUnitario":"50.5","produtoId":"%1"})")
                  .arg(texto("SELECT ID_INTEGRACAO_RAVEX FROM NORVA_VEN.PRODUTO WHERE SEQUENCIAL_PRODUTO = 1")));
    EXPECT_EQ(numero("SELECT COUNT(*) FROM NORVA_VEN.PEDIDO_INTEGRACAO WHERE SITUACAO_INTEGRACAO = 'E' AND NOME_ARQUIVO = 'API'"), 5);
    EXPECT_TRUE(texto1.contains(QStringLiteral("Pedido 8005 integrado com sucesso...")));
    EXPECT_TRUE(texto1.contains(QStringLiteral("Cidade e Estado já parametrizados...")));
    const auto ids = idsPedidos();

    // The same selection again: nothing to send, every record still 'E'.
    ravex.servidor().limpaRequisicoes();
    selecionaTodos(*f);
    f->btnEnviaPedidosClick(nullptr);
    EXPECT_TRUE(rotas().isEmpty()) << rotas().join('\n').toStdString();
    EXPECT_EQ(idsPedidos(), ids);
    EXPECT_EQ(numero("SELECT COUNT(*) FROM NORVA_VEN.PEDIDO_INTEGRACAO"), 5);
}

// A refusal or an outage part-way: what Ravex did not accept has no id, nothing after it is
// sent, and the next send completes the order.
TEST_F(Roteirizacao, EnviaPedidosFalhaNaoDeixaMeioGravado)
{
    struct Caso {
        const char* operacao;
        int status;
        const char* linha;
        std::int64_t pedidosComId;   // after the failing send
    };
    for (const Caso& c : {Caso{"ponto", 400, "Atenção! Falha no Envio do Ponto de Referência - ", 0},
                          Caso{"pedido", 500, "Atenção! Falha no Envio do Pedido - ", 0},
                          Caso{"produto", 503, "Atenção! Falha no Envio do Produto - ", 0},
                          Caso{"itemPedido", 400, "Enviando Item: 1", 1}}) {
        ravex.servidor().limpaRequisicoes();
        ravex.recusa(QString::fromLatin1(c.operacao), QStringLiteral("Recusado pelo teste"), 1, c.status);
        auto f = planejador();
        exec("DELETE FROM NORVA.CLAUSULA_IN");
        f->grdPedidos->selectRow(0);   // order 8001 alone
        f->btnEnviaPedidosClick(nullptr);
        const std::string nome = c.operacao;
        EXPECT_TRUE(log(*f).contains(QString::fromUtf8(c.linha))) << nome << log(*f).toStdString();
        EXPECT_EQ(numero("SELECT COUNT(*) FROM NORVA_VEN.PEDIDO WHERE ID_INTEGRACAO_RAVEX IS NOT NULL"), c.pedidosComId) << nome;
        EXPECT_EQ(numero("SELECT COUNT(*) FROM NORVA_VEN.PEDIDO_INTEGRACAO"), 0) << nome;
        EXPECT_EQ(numero("SELECT COUNT(*) FROM NORVA_VEN.ITEM_PEDIDO WHERE ID_INTEGRACAO_RAVEX IS NOT NULL"), 0) << nome;
        EXPECT_FALSE(log(*f).contains(QStringLiteral("Enviando Item: 2"))) << nome;
        EXPECT_FALSE(log(*f).contains(QStringLiteral("integrado com sucesso"))) << nome;

        f->grdPedidos->selectRow(0);
        f->btnEnviaPedidosClick(nullptr);
        EXPECT_EQ(numero("SELECT COUNT(*) FROM NORVA_VEN.PEDIDO_INTEGRACAO WHERE SITUACAO_INTEGRACAO = 'E'"), 1) << nome << log(*f).toStdString();
        EXPECT_EQ(numero("SELECT COUNT(*) FROM NORVA_VEN.ITEM_PEDIDO WHERE SEQUENCIAL_PEDIDO = 8001 AND ID_INTEGRACAO_RAVEX IS NULL"), 0) << nome;
        for (const char* limpa : {"UPDATE NORVA_VEN.PEDIDO SET ID_INTEGRACAO_RAVEX = NULL", "UPDATE NORVA_VEN.ITEM_PEDIDO SET ID_INTEGRACAO_RAVEX = NULL",
                                  "UPDATE NORVA_VEN.PRODUTO SET ID_INTEGRACAO_RAVEX = NULL", "UPDATE NORVA_FIN.CLIENTE SET ID_INTEGRACAO_RAVEX = NULL",
                                  "DELETE FROM NORVA_VEN.PEDIDO_INTEGRACAO"})
            exec(limpa);
    }
}

// Dates go to Ravex in UTC whatever the machine's zone: the order's dates of a clerk three
// hours behind UTC are three hours later in the request.
TEST_F(Roteirizacao, DatasEmUtc)
{
    const QByteArray zona = qgetenv("TZ");
    qputenv("TZ", "<-03>3");
    tzset();
    auto f = planejador();
    f->grdPedidos->selectRow(0);   // order 8001
    f->btnEnviaPedidosClick(nullptr);
    if (zona.isNull()) qunsetenv("TZ");
    else qputenv("TZ", zona);
    tzset();
    ASSERT_EQ(com("POST", "/pedidos").size(), 1u) << log(*f).toStdString();
    const QJsonObject pedido = corpo(com("POST", "/pedidos").at(0));
    EXPECT_EQ(pedido.value("estimativaEntrega"), "2026-12-18T03:00:00.000Z");
    EXPECT_EQ(pedido.value("dataPedido"), "2026-12-16T12:30:00.000Z");
}

// A city Ravex does not know: the city lookup reports it, and the reference point is not sent.
TEST_F(Roteirizacao, CidadeDesconhecidaNaoEnviaPonto)
{
    exec("UPDATE NORVA_FIN.CIDADE SET DESCRICAO = 'Nova Veneza' WHERE ID_CIDADE = 3");
    auto f = planejador();
    f->grdPedidos->selectRow(0);
    f->btnEnviaPedidosClick(nullptr);
    EXPECT_TRUE(log(*f).contains(QStringLiteral("Cidade não encontrada"))) << log(*f).toStdString();
    EXPECT_TRUE(log(*f).contains(QStringLiteral("cidadeId não encontrada, verifique se a cidade informada do cliente possui cadastro na "
                                                "plataforma Ravex e envie novamente.")));
    EXPECT_TRUE(com("POST", "/pontos-referencia").empty());
    EXPECT_EQ(texto("SELECT NVL(ID_INTEGRACAO_RAVEX, '-') FROM NORVA_FIN.CLIENTE WHERE CODIGO_CLIENTE = 41"), "-");
    EXPECT_TRUE(com("POST", "/pedidos").empty());
}

// "Processa Retorno": the route Ravex planned becomes a load with its stops in Ravex's order,
// nearest first from the depot, equal distances by order number, the place without coordinates
// last; the pointer moves so that the next processing reads after it.
TEST_F(Roteirizacao, ProcessaRetornoCriaRomaneioNaOrdemDasParadas)
{
    auto f = planejador();
    selecionaTodos(*f);
    f->btnEnviaPedidosClick(nullptr);
    const QString rota = planeja(0, 345);
    ASSERT_FALSE(rota.isEmpty()) << log(*f).toStdString();
    const QStringList esperado{"8003", "8005", "8002", "8001", "8004"};
    ASSERT_EQ(ravex.paradas(rota), esperado);

    f->btnProcessaRetornoClick(nullptr);
    const QString registro = log(*f);
    ASSERT_EQ(f->Q_Paradas.RecordCount(), 5) << registro.toStdString() << rotas().join(QLatin1Char('\n')).toStdString();
    QStringList paradas;
    for (f->Q_Paradas.First(); !f->Q_Paradas.Eof(); f->Q_Paradas.Next()) paradas << f->Q_Paradas.FieldByName("SEQUENCIAL_PEDIDO").AsString();
    EXPECT_EQ(paradas, esperado);

    const double romaneio = f->monitoramento->vSequencialRomaneio;
    EXPECT_GT(romaneio, 20000);
    const auto km = scalar("SELECT KM_FINAL FROM NORVA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = :1", {romaneio}).toDouble();
    EXPECT_DOUBLE_EQ(km, double(ravex.distancia(rota)) / 1000);
    EXPECT_EQ(texto("SELECT ID_INTEGRACAO_RAVEX || '|' || CODIGO_VEICULO || '|' || CODIGO_MODALIDADE_FRETE || '|' || TIPO_TRANSPORTE || '|' "
                    "|| FRETE || '|' || LIBERADO FROM NORVA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = :1",
                    {romaneio}),
              rota + "|5|2|PR|E|1");
    EXPECT_EQ(numero("SELECT COUNT(*) FROM NORVA_VEN.PEDIDO WHERE SEQUENCIAL_ROMANEIO IS NOT NULL AND USUARIO_INCLUSAO_ROMANEIO IS NOT NULL"), 5);
    EXPECT_EQ(texto("SELECT NOME_ARQUIVO FROM NORVA_VEN.RETORNO_ROTEIRIZADOR"), QStringLiteral("Retorno Integração RAVEX"));
    EXPECT_TRUE(registro.contains(QStringLiteral("Roteirização id: ") + rota + QStringLiteral(" concluída..."))) << registro.toStdString();
    EXPECT_NE(ponteiroRotas(), "-");

    // Read again (the pointer's second may still hold it), the route makes nothing twice.
    const auto linhas = linhasRota();
    f->btnProcessaRetornoClick(nullptr);
    EXPECT_EQ(linhasRota(), linhas) << log(*f).toStdString();

    // Cancelling the route shown cancels it and its orders at Ravex; the ERP keeps its load.
    f->btnCancelaRotaClick(nullptr);
    EXPECT_TRUE(ravex.rotaCancelada(rota)) << log(*f).toStdString();
    EXPECT_EQ(com("PUT", ("/rotas/" + rota + "/cancelar").toUtf8()).size(), 1u);
    EXPECT_TRUE(log(*f).contains(QStringLiteral("Roteirização Cancelada com sucesso...")));
    EXPECT_EQ(linhasRota(), linhas);
}

// A processing that fails leaves nothing of the route written and the pointer where it was.
TEST_F(Roteirizacao, ProcessaRetornoFalhaNaoDeixaMeioGravado)
{
    struct Caso {
        const char* nome;
        int ajuste;
        const char* distancia;
        const char* recusa;
        int status;
    };
    // The route whose distance cannot be read fails every processing: it comes last.
    for (const Caso& c : {Caso{"itens fora do ar", 0, "", "itensRota", 503}, Caso{"itens recusados", 0, "", "itensRota", 400},
                          Caso{"rotas fora do ar", 0, "", "rotas", 500}, Caso{"distância com ponto", 0, "12345.6", "", 0}}) {
        exec("DELETE FROM NORVA.CLAUSULA_IN");
        exec("UPDATE NORVA_VEN.PEDIDO SET ID_INTEGRACAO_RAVEX = NULL");
        auto f = planejador();
        f->grdPedidos->selectRow(1);   // order 8002
        f->btnEnviaPedidosClick(nullptr);
        const QString rota = planeja(0, c.ajuste, QString::fromLatin1(c.distancia));
        ASSERT_FALSE(rota.isEmpty()) << c.nome << log(*f).toStdString();
        if (*c.recusa) ravex.recusa(QString::fromLatin1(c.recusa), QStringLiteral("Fora do ar"), 1, c.status);
        const auto antes = linhasRota();
        const QString ponteiro = ponteiroRotas();
        f->btnProcessaRetornoClick(nullptr);
        EXPECT_TRUE(log(*f).contains(QStringLiteral("Atenção! Falha na Atualização de Rotas"))) << c.nome << log(*f).toStdString();
        EXPECT_EQ(linhasRota(), antes) << c.nome;
        EXPECT_EQ(ponteiroRotas(), ponteiro) << c.nome;
        EXPECT_EQ(f->Q_Paradas.RecordCount(), 0) << c.nome;
        ravex.recusa(QString::fromLatin1(c.recusa), {}, 0);
        // The route waits for the next processing, which makes it once.
        f->btnProcessaRetornoClick(nullptr);
        if (*c.distancia == 0) {
            EXPECT_EQ(f->Q_Paradas.RecordCount(), 1) << c.nome << log(*f).toStdString();
        }
        // The next case starts afresh: this route gone at Ravex, its order free again.
        ravex.cancelaRotas();
        ravex.servidor().limpaRequisicoes();
        exec("UPDATE NORVA_VEN.PEDIDO SET SEQUENCIAL_ROMANEIO = NULL");
    }
}

// An order of the route already in a load is reported and skipped; the others are linked and
// kept, and the pointer stays so that the period is read again.
TEST_F(Roteirizacao, PedidoJaEmRomaneioInterrompeProcessamento)
{
    auto f = planejador();
    selecionaTodos(*f);
    f->btnEnviaPedidosClick(nullptr);
    const QString rota = planeja();
    ASSERT_FALSE(rota.isEmpty());
    exec("INSERT INTO NORVA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, NUMERO_ROMANEIO, CODIGO_EMPRESA) VALUES (801, 801, 1)");
    exec("UPDATE NORVA_VEN.PEDIDO SET SEQUENCIAL_ROMANEIO = 801 WHERE SEQUENCIAL_PEDIDO = 8002");
    const QString ponteiro = ponteiroRotas();
    f->btnProcessaRetornoClick(nullptr);
    EXPECT_TRUE(log(*f).contains(QStringLiteral("Pedido já está vinculado a um romaneio"))) << log(*f).toStdString();
    EXPECT_EQ(numero("SELECT COUNT(*) FROM NORVA_VEN.RETORNO_ROTEIRIZADOR_PEDIDO"), 4);
    EXPECT_EQ(texto("SELECT SEQUENCIAL_ROMANEIO FROM NORVA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = 8002"), "801");
    EXPECT_EQ(ponteiroRotas(), ponteiro);
    EXPECT_EQ(numero("SELECT COUNT(*) FROM NORVA_MAT.INTEGRACAO_LOG WHERE IDENTIFICADOR LIKE 'Atualização de Ítens Rotas Pendente%'"), 1);
    // Read again, the route keeps its one load.
    f->btnProcessaRetornoClick(nullptr);
    EXPECT_EQ(numero("SELECT COUNT(*) FROM NORVA_VEN.ROMANEIO WHERE ID_INTEGRACAO_RAVEX IS NOT NULL"), 1) << log(*f).toStdString();
    EXPECT_EQ(ponteiroRotas(), ponteiro);
    // Once the order is free, the next reading completes the route's load and moves on.
    exec("UPDATE NORVA_VEN.PEDIDO SET SEQUENCIAL_ROMANEIO = NULL WHERE SEQUENCIAL_PEDIDO = 8002");
    f->btnProcessaRetornoClick(nullptr);
    EXPECT_EQ(numero("SELECT COUNT(*) FROM NORVA_VEN.ROMANEIO WHERE ID_INTEGRACAO_RAVEX IS NOT NULL"), 1) << log(*f).toStdString();
    EXPECT_EQ(numero("SELECT COUNT(*) FROM NORVA_VEN.RETORNO_ROTEIRIZADOR_PEDIDO"), 5);
    EXPECT_EQ(texto("SELECT R.ID_INTEGRACAO_RAVEX FROM NORVA_VEN.PEDIDO P JOIN NORVA_VEN.ROMANEIO R "
                    "ON R.SEQUENCIAL_ROMANEIO = P.SEQUENCIAL_ROMANEIO WHERE P.SEQUENCIAL_PEDIDO = 8002"),
              rota);
    EXPECT_NE(ponteiroRotas(), ponteiro);
}

// An order a user took off the route's load stays off when the route is read again (an
// overlapping window, or the pointer's second still holding it); only orders the route never
// linked (a reading cut short) complete its load.
TEST_F(Roteirizacao, UmPedidoRetiradoDoRomaneioNaoVoltaQuandoARotaELidaDeNovo)
{
    auto f = planejador();
    selecionaTodos(*f);
    f->btnEnviaPedidosClick(nullptr);
    const QString rota = planeja();
    ASSERT_FALSE(rota.isEmpty()) << log(*f).toStdString();
    const QString ponteiro = ponteiroRotas();
    f->btnProcessaRetornoClick(nullptr);
    const double romaneio = f->monitoramento->vSequencialRomaneio;
    ASSERT_EQ(texto("SELECT COUNT(*) FROM NORVA_VEN.PEDIDO WHERE SEQUENCIAL_ROMANEIO = :1", {romaneio}), "5") << log(*f).toStdString();

    exec("UPDATE NORVA_VEN.PEDIDO SET SEQUENCIAL_ROMANEIO = NULL WHERE SEQUENCIAL_PEDIDO = 8003");
    exec("UPDATE NORVA_MAT.INTEGRACAO_RECURSO SET PONTEIRO_INTEGRACAO = :1 WHERE NOME_RECURSO = 'obterRotas'", {ponteiro});
    f->btnProcessaRetornoClick(nullptr);
    EXPECT_TRUE(log(*f).contains(QStringLiteral("já importada no Romaneio"))) << log(*f).toStdString();
    EXPECT_EQ(texto("SELECT NVL(SEQUENCIAL_ROMANEIO, 0) FROM NORVA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = 8003"), "0");
    EXPECT_EQ(texto("SELECT COUNT(*) FROM NORVA_VEN.PEDIDO WHERE SEQUENCIAL_ROMANEIO = :1", {romaneio}), "4");
    EXPECT_EQ(numero("SELECT COUNT(*) FROM NORVA_VEN.ROMANEIO WHERE ID_INTEGRACAO_RAVEX IS NOT NULL"), 1);
    EXPECT_EQ(numero("SELECT COUNT(*) FROM NORVA_VEN.RETORNO_ROTEIRIZADOR_PEDIDO"), 5);
}

// After a pause of days the routes are read a day at a time up to the server's now, none
// skipped; the pointer ends at the end of what was read.
TEST_F(Roteirizacao, ProcessaRetornoDepoisDeUmaPausaLeDiaADia)
{
    auto f = planejador();
    f->grdPedidos->selectRow(1);
    f->btnEnviaPedidosClick(nullptr);
    const QString antiga = planeja(-60 * 60 * 60);   // two and a half days ago
    f->grdPedidos->selectRow(2);
    f->btnEnviaPedidosClick(nullptr);
    const QString recente = planeja(-60 * 60);   // an hour ago
    ASSERT_FALSE(antiga.isEmpty());
    ASSERT_FALSE(recente.isEmpty());
    exec("UPDATE NORVA_MAT.INTEGRACAO_RECURSO SET PONTEIRO_INTEGRACAO = :1 WHERE NOME_RECURSO = 'obterRotas'",
         {integrations::TextoPonteiro(U_NORVA::RetornaDataServidor().addDays(-3))});
    ravex.servidor().limpaRequisicoes();
    const QDateTime antes = U_NORVA::RetornaDataServidor();
    f->btnProcessaRetornoClick(nullptr);
    const QDateTime depois = U_NORVA::RetornaDataServidor();
    EXPECT_EQ(texto("SELECT GROUP_CONCAT(ID_INTEGRACAO_RAVEX, ',') FROM (SELECT ID_INTEGRACAO_RAVEX FROM NORVA_VEN.ROMANEIO "
                    "WHERE ID_INTEGRACAO_RAVEX IS NOT NULL ORDER BY SEQUENCIAL_ROMANEIO)"),
              antiga + "," + recente)
        << log(*f).toStdString();
    EXPECT_EQ(com("GET", "/rotas").size(), 3u);   // three days, each read once
    const QDateTime ponteiro = integrations::LePonteiro(ponteiroRotas());
    EXPECT_GE(ponteiro, antes);
    EXPECT_LE(ponteiro, depois);
}

// A route whose vehicle the ERP does not know: the reading is undone, but the console keeps
// the inconsistency and the call's log rows.
TEST_F(Roteirizacao, VeiculoDesconhecidoDesfazOMasGuardaAInconsistenciaEOLog)
{
    auto f = planejador();
    f->grdPedidos->selectRow(1);
    f->btnEnviaPedidosClick(nullptr);
    ASSERT_FALSE(planeja(0, 0, {}, "ZZZ9Z99").isEmpty());
    const auto antes = linhasRota();
    const auto logs = linhasLog();
    const QString ponteiro = ponteiroRotas();
    f->btnProcessaRetornoClick(nullptr);
    EXPECT_TRUE(log(*f).contains(QStringLiteral("Atenção! Veículo não cadastrado, verifique no console de integração"))) << log(*f).toStdString();
    EXPECT_EQ(linhasRota(), antes);
    EXPECT_EQ(ponteiroRotas(), ponteiro);
    EXPECT_EQ(texto("SELECT DESCRICAO_INCONSISTENCIA || '|' || PLACA FROM NORVA_VEN.RETORNO_ROTEIRIZADOR_INCONSIS"),
              QStringLiteral("Veículo não cadastrado.|ZZZ9Z99"));
    EXPECT_GT(linhasLog(), logs);
    EXPECT_EQ(numero("SELECT COUNT(*) FROM NORVA_MAT.INTEGRACAO_LOG WHERE IDENTIFICADOR LIKE 'Atualização de Rotas Pendente%'"), 1);
    EXPECT_FALSE(db.InTransaction());
}

}  // namespace
