/*
 * Runs a load through the trip monitoring calls against a fake SOAP service and checks the result
 * from three sides: the request the fake received, the values handed back to the caller, and the
 * load row in the database. The fixture seeds a complete load, and the helpers send it, read
 * elements out of a request body and read a column of the row. The tests share that one row and
 * the fake's request list, so a step that needs a clean start resets them itself. Parameters are
 * read from the database, so a test changes them with an UPDATE before it sends.
 */
#include "fakes/monitoramento/FakeRavexSoap.h"
#include "integrations/IntegracaoFixture.h"
#include "integrations/U_IntegracaoMonitoramento.h"
#include "platform/files/PastaTrabalho.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QXmlStreamReader>

#include <tuple>

using fakes::rest::Resposta;

namespace {

// Load 901 of company 1 on the SOAP trip service: customer 50 at its own address (order 9001),
// customer 51 at delivery place 2 (order 9002) and at its own address (order 9003), and order
// 9004 of customer 52 without a sales representative; each order with one issued invoice.
class RavexSoap : public testsupport::IntegracaoFixture {
protected:
    // The fake is a data member, so it is already constructed when this body runs and its url()
    // can be stored as the service address.
    RavexSoap()
    {
        // Only the company's city gets an IBGE code. The request must carry 5103403 as
        // CodigoOrigem, and city 2, where the customers are, has no code that could be mistaken
        // for it.
        exec("INSERT INTO NORVA_FIN.CIDADE (ID_CIDADE, DESCRICAO, UF, CODIGO_IBGE) VALUES (1, 'Cuiaba', 'MT', '5103403')");
        exec("INSERT INTO NORVA_FIN.CIDADE (ID_CIDADE, DESCRICAO, UF) VALUES (2, 'Goiania', 'GO')");
        exec("INSERT INTO NORVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, CGC, UF, ID_PAIS, ID_CIDADE) VALUES (1, 'Frigorifico Demo', "
             "'11222333000181', 'MT', 1058, 1)");
        // The user and password must equal the ones given to the fake below, or the send is
        // refused. Layout 'R' and the monitoring flag 1 are both needed for anything to be sent,
        // and '55' is the code that a cancellation must carry as Anomalia.
        exec("INSERT INTO NORVA_VEN.PARAMETROS (CODIGO_EMPRESA, UTILIZA_MONITORAMENTO_VIAGEM, LAYOUT_INTEGRACAO, WEB_SERVICE_URL, "
             "WEB_SERVICE_USUARIO, WEB_SERVICE_SENHA, CODIGO_CANCELAMENTO, TIPO_MONITORAMENTO, TEMPERATURA_MINIMA, TEMPERATURA_MAXIMA) "
             "VALUES (1, 1, 'R', :1, 'frigodemo', 'senha-soap-secreta', '55', 'REF', -18, -12)",
             {ravex.url()});
        exec("INSERT INTO NORVA_FIN.REGIAO_VENDA (ID_REGIAO_VENDA, DESCRICAO) VALUES (12, 'Centro-Oeste')");
        exec("INSERT INTO NORVA_PEC.PESAGEM (ID_PESAGEM, PESO_BRUTO) VALUES (3, 18450.5)");
        // The phone is on the entity, not on the employee: the load names employee 9, whose
        // ID_ENTIDADE 90 leads to the number expected in FoneMotorista.
        exec("INSERT INTO NORVA_VEN.ENTIDADE (ID_ENTIDADE, NOME, FONE) VALUES (90, 'Carlos Motorista', '65999990000')");
        exec("INSERT INTO NORVA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, ID_ENTIDADE) VALUES (9, 'Carlos Motorista', 90)");
        exec("INSERT INTO NORVA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, NUMERO_ROMANEIO, CODIGO_EMPRESA, CODIGO_MOTORISTA, PLACA_VEICULO, "
             "ID_REGIAO_VENDA, ID_PESAGEM, SEQUENCIAL_TRANSPORTADORA) VALUES (901, 901, 1, 9, 'QWE1A23', 12, 3, 4)");
        exec("INSERT INTO NORVA_FIN.REPRESENTANTE (CODIGO_REPRESENTANTE, RAZAO_SOCIAL, FONE, E_MAIL) VALUES (1, 'Ana Vendas', '6533330000', "
             "'ana@demo.com.br')");
        // The CGC is built from the customer number, so each customer is recognisable in the
        // request: 50 gives "50000100", which is the first Codigo expected.
        for (const auto& [cliente, nome] : {std::pair{50, "Acougue Central"}, {51, "Mercado Norte"}, {52, "Sem Representante"}})
            exec("INSERT INTO NORVA_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, CGC, UF, ID_CIDADE, ENDERECO, NUMERO, BAIRRO, LATITUDE, "
                 "LONGITUDE) VALUES (:1, :2, :3, 'GO', 2, 'Rua A', '10', 'Centro', '-16.68', '-49.25')",
                 {cliente, QString::fromLatin1(nome), QString::number(cliente) + "000100"});
        exec("INSERT INTO NORVA_FIN.LOCAL_ENTREGA (ID_LOCAL_ENTREGA, CODIGO_CLIENTE, CODIGO_LOCAL, ENDERECO, NUMERO, BAIRRO, ID_CIDADE, "
             "LATITUDE, LONGITUDE) VALUES (2, 51, 'CD-NORTE', 'Rod GO-060', 'km 3', 'Distrito', 2, '-16.61', '-49.33')");
        // A 0 for the delivery place or the representative stands for none and is bound as an
        // empty value below. The loading order deliberately differs from the order of the keys:
        // 9003 is loaded second and 9002 third, so the request must list invoice 55203 before
        // 55202.
        for (const auto& [pedido, cliente, local, representante, ordem, nota, peso] :
             {std::tuple{9001, 50, 0, 1, 1, 55201, 100.0}, {9002, 51, 2, 1, 3, 55202, 12.36}, {9003, 51, 0, 1, 2, 55203, 0.02},
              {9004, 52, 0, 0, 4, 55204, 7.0}}) {
            // Placeholders are reused by number: :1 fills both the key and the order number, so
            // five values serve six positions.
            exec("INSERT INTO NORVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, SEQUENCIAL_ROMANEIO, "
                 "ID_LOCAL_ENTREGA, CODIGO_REPRESENTANTE, ORDEM_CARREGAMENTO, DATA_ENTREGA) VALUES (:1, :1, 1, :2, 901, :3, :4, :5, "
                 "TO_DATE('2026-12-19 10:00:00', 'YYYY-MM-DD HH24:MI:SS'))",
                 {pedido, cliente, local ? platform::data::Value(local) : platform::data::Value(),
                  representante ? platform::data::Value(representante) : platform::data::Value(), ordem});
            // The invoice takes its order's key, and one weight serves as gross and net. At 100.04
            // each, the three invoices that count add up to 300.12; counting the fourth as well
            // would give 400.16.
            exec("INSERT INTO NORVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE, SEQUENCIAL_PEDIDO, SITUACAO, "
                 "PESO_BRUTO, PESO_LIQUIDO, VALOR_TOTAL, OBSERVACOES_CORPO) VALUES (:1, 1, :2, '1', :1, 'I', :3, :3, 100.04, 'Frio')",
                 {pedido, nota, peso});
        }
        exec("INSERT INTO NORVA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO_FATURAMENTO, DESCRICAO) VALUES (1, 101, "
             "'Picanha', 'Picanha')");
        // Only invoice 9001 has an item, 4 x 25.01 = 100.04, so the whole request holds a single
        // Item element.
        exec("INSERT INTO NORVA_VEN.ITEM_SAIDA_PRODUTO (SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_PRODUTO, QUANTIDADE, PESO, VALOR_UNITARIO) "
             "VALUES (9001, 1, 4, 100, 25.01)");
    }

    // What a send hands back: the request copy, the reply, the code and the message. The tests
    // expect a positive code for an accepted trip, 0 when the service refuses, and -1 when the
    // send is not configured or the service fails.
    struct Envio {
        QString envio, retorno, mensagem;
        int codigo = 0;
    };
    Envio envia(bool gravar = true)
    {
        Envio e;
        integrations::EnviarViagemMonitoramento(e.envio, e.retorno, e.codigo, e.mensagem, gravar, 901, 1);
        return e;
    }
    // The name is pasted into the SQL, so pass only column names written in the test. The checks
    // use an empty text to mean that the column is null.
    QString coluna(const std::string& c) { return scalar("SELECT " + c + " FROM NORVA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 901").toString(); }

    // The texts of the elements named `nome`, in document order.
    static QStringList textos(const QByteArray& xml, const QString& nome)
    {
        QStringList s;
        QXmlStreamReader x(xml);
        // The name is compared without its namespace prefix. Reading an element's text also
        // consumes its children, so a container gives one entry with their texts joined, and an
        // empty container gives an empty entry; size() therefore counts elements. Malformed XML
        // ends the loop with the texts collected up to that point.
        while (!x.atEnd())
            if (x.readNext() == QXmlStreamReader::StartElement && x.name() == nome) s << x.readElementText(QXmlStreamReader::IncludeChildElements);
        return s;
    }

    // Holds the credentials the service accepts. The refusal test changes only the database side,
    // so the two stop matching.
    fakes::ravex::FakeRavexSoap ravex{"frigodemo", "senha-soap-secreta"};
};

// Follows one trip through its life on the same row: sent and recorded as 'A', left alone by a
// cancellation for another trip, then cancelled as 'C'. The later steps use the code returned by
// the first send, so their order matters.
TEST_F(RavexSoap, EnviaViagemEGravaNoRomaneio)
{
    const Envio e = envia();
    // Stops the test here if nothing was sent, because the first request is indexed just below.
    ASSERT_EQ(ravex.requisicoes().size(), 1u) << e.mensagem.toStdString();
    // Keeps a copy of the list, so the reference to its first request stays valid while the test
    // goes on calling the service.
    const auto todas = ravex.requisicoes();
    const auto& r = todas[0];
    // The inner quotes are part of the header value, so an unquoted action would fail.
    EXPECT_EQ(r.cabecalho("SOAPAction"), "\"http://tempuri.org/ImportarViagem\"");
    EXPECT_EQ(textos(r.corpo, "Login"), QStringList{"frigodemo"});
    EXPECT_EQ(textos(r.corpo, "Senha"), QStringList{"senha-soap-secreta"});
    // One delivery per place: customer 50, customer 51's place, customer 51 itself; the order
    // without representative brings no invoice.
    EXPECT_EQ(textos(r.corpo, "Codigo").mid(0, 1), QStringList{"50000100"});
    EXPECT_EQ(textos(r.corpo, "Sequencia").mid(0, 2), (QStringList{"1", "1"}));   // delivery 1 and its invoice
    // Four orders give four deliveries, since each goes to a different place: customer 51's two
    // orders are split between its delivery place and its own address.
    EXPECT_EQ(textos(r.corpo, "NotasFiscais").size(), 4);
    EXPECT_EQ(textos(r.corpo, "NotasFiscais").last(), "");   // the order without representative: a delivery without invoices
    const QStringList numeros = textos(r.corpo, "Numero");
    // Each invoice once, under its order's own place: 55203's order has none, so it is the
    // customer's delivery's only.
    EXPECT_EQ(numeros, (QStringList{"55201", "55203", "55202"}));
    // Weight sums with one decimal: 12.36 at the place, 0.02 at the customer.
    const QStringList pesos = textos(r.corpo, "Peso");
    EXPECT_TRUE(pesos.contains(QStringLiteral("12.4"))) << pesos.join(' ').toStdString();
    EXPECT_TRUE(pesos.contains(QStringLiteral("0.0"))) << pesos.join(' ').toStdString();
    EXPECT_EQ(pesos.first(), "18450.5");   // the trip's weighing
    EXPECT_EQ(textos(r.corpo, "Valor").first(), "300.12");   // three invoices of 100.04, to the cent
    EXPECT_EQ(textos(r.corpo, "CodigoOrigem"), QStringList{"5103403"});
    EXPECT_EQ(textos(r.corpo, "Destino"), QStringList{"Centro-Oeste"});
    EXPECT_EQ(textos(r.corpo, "FoneMotorista"), QStringList{"65999990000"});
    EXPECT_EQ(textos(r.corpo, "Item").size(), 1);
    EXPECT_EQ(textos(r.corpo, "EstimativaInicio").first(), "2026-12-19T10:00:00Z");

    // One number ties everything together: the returned code is the prefix of the message, the
    // protocol on the row and the Id in the reply.
    EXPECT_GT(e.codigo, 0);
    EXPECT_EQ(e.mensagem, QString::number(e.codigo) + " - Viagem importada com sucesso");
    EXPECT_EQ(coluna("STATUS_MONITORAMENTO"), "A");
    EXPECT_EQ(coluna("PROTOCOLO_ENVIO_MONI"), QString::number(e.codigo));
    EXPECT_FALSE(coluna("DATA_ENVIO_MONITORAMENTO").isEmpty());
    EXPECT_FALSE(coluna("USUARIO_ENVIO_MONITORAMENTO").isEmpty());
    // The row must hold exactly the two texts handed back to the caller, so what a user sees later
    // is what this send returned.
    EXPECT_EQ(coluna("XML_ENVIO_MONITORAMENTO"), e.envio);
    EXPECT_EQ(coluna("XML_RETORNO_MONITORAMENTO"), e.retorno);

    // The copies: login shown, password never; the reply with its Id.
    EXPECT_TRUE(e.envio.startsWith(R"(<?xml version="1.0" encoding="utf-8"?><soap:Envelope xmlns:soap="schemas.xmlsoap.org/soap/envelope/")"))
        << e.envio.toStdString();
    EXPECT_TRUE(e.envio.contains("<Login>frigodemo</Login><Senha/>")) << e.envio.toStdString();
    EXPECT_FALSE(e.envio.contains("senha-soap-secreta"));
    // The copy is not the bytes that went out: the request carries 2026-12-19T10:00:00Z, the copy
    // the same moment with a blank and no zone. The empty Senha is another such difference, so
    // compare the copy and the request field by field, not as whole texts.
    EXPECT_TRUE(e.envio.contains("<EstimativaInicio>2026-12-19 10:00:00</EstimativaInicio>"));
    EXPECT_TRUE(e.envio.contains("<PossuiOrdemEspecial></PossuiOrdemEspecial>") || e.envio.contains("<PossuiOrdemEspecial/>"));
    EXPECT_TRUE(e.retorno.contains("<ImportarViagemResponse><Id>" + QString::number(e.codigo) + "</Id>")) << e.retorno.toStdString();
    // The last request sent, as a file of the private work folder.
    QFile f(integrations::ArquivoUltimoEnvioViagem());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file equals the returned copy, so the password is absent from it too.
    EXPECT_EQ(QString::fromUtf8(f.readAll()), e.envio);
    EXPECT_TRUE(integrations::ArquivoUltimoEnvioViagem().startsWith(platform::files::PastaTrabalho()));

    // Cancelling: an unknown trip is refused and changes nothing; the sent one is cancelled.
    QString mensagem, retorno;
    int codigo = 0;
    // Trip 1 is meant to be unknown to the fake, so this step depends on the send above having
    // received another number.
    integrations::CancelarViagemMonitoramento(1, "901", {}, mensagem, true, codigo, retorno, 1);
    EXPECT_EQ(codigo, 0);
    EXPECT_EQ(mensagem, "0 - Viagem não encontrada");
    EXPECT_EQ(coluna("STATUS_MONITORAMENTO"), "A");
    EXPECT_EQ(coluna("PROTOCOLO_ENVIO_MONI"), QString::number(e.codigo));
    integrations::CancelarViagemMonitoramento(e.codigo, "901", {}, mensagem, true, codigo, retorno, 1);
    EXPECT_EQ(codigo, e.codigo);
    // The cancellation is the latest request, hence back(); its reason is the parameter row's
    // CODIGO_CANCELAMENTO.
    EXPECT_EQ(textos(ravex.requisicoes().back().corpo, "Anomalia"), QStringList{"55"});
    EXPECT_EQ(coluna("STATUS_MONITORAMENTO"), "C");
    EXPECT_FALSE(coluna("DATA_CANCELAMENTO_MONI").isEmpty());
    EXPECT_TRUE(ravex.abertas().isEmpty());
}

// Refused, not configured, down: the code and the message say it, and the load row is either
// recorded as pending or left as it was.
TEST_F(RavexSoap, RecusaConfiguracaoEForaDoAr)
{
    // Only the password is wrong, so the service does answer, with a refusal. The row then becomes
    // 'P' and keeps the request copy, but gets no protocol because no trip exists.
    exec("UPDATE NORVA_VEN.PARAMETROS SET WEB_SERVICE_SENHA = 'errada'");
    Envio e = envia();
    EXPECT_EQ(e.codigo, 0);
    EXPECT_EQ(e.mensagem, "0 - Usuário ou senha inválidos");
    EXPECT_EQ(coluna("STATUS_MONITORAMENTO"), "P");
    EXPECT_TRUE(coluna("PROTOCOLO_ENVIO_MONI").isEmpty());
    EXPECT_EQ(coluna("XML_ENVIO_MONITORAMENTO"), e.envio);

    // Clears what the refusal just wrote. Without this, the later checks for empty columns could
    // not show that the cases below leave the row untouched.
    exec("UPDATE NORVA_VEN.ROMANEIO SET STATUS_MONITORAMENTO = NULL, XML_ENVIO_MONITORAMENTO = NULL");
    exec("UPDATE NORVA_VEN.PARAMETROS SET WEB_SERVICE_SENHA = 'senha-soap-secreta'");
    // Each adjustment is a SET fragment that breaks one parameter. Another layout or monitoring
    // switched off ends with -1 and no message, while an absent URL, user or password names what
    // is lacking.
    const struct {
        const char* ajuste;
        QString mensagem;
    } casos[] = {
        {"LAYOUT_INTEGRACAO = 'X'", QString()},
        {"UTILIZA_MONITORAMENTO_VIAGEM = 0", QString()},
        {"WEB_SERVICE_URL = NULL", QStringLiteral("URL do webservice não está parametrizado!")},
        {"WEB_SERVICE_USUARIO = NULL", QStringLiteral("O Usuário do webservice não está parametrizado!")},
        {"WEB_SERVICE_SENHA = NULL", QStringLiteral("A Senha do webservice não está parametrizado!")},
    };
    // Drops the refused send from the list, so an empty list after the loop proves that no case
    // reached the service.
    ravex.servidor().limpaRequisicoes();
    for (const auto& c : casos) {
        // Restores every parameter before breaking one. Otherwise the damage would pile up, and
        // the first case's layout 'X' would decide all the others.
        exec("UPDATE NORVA_VEN.PARAMETROS SET UTILIZA_MONITORAMENTO_VIAGEM = 1, LAYOUT_INTEGRACAO = 'R', WEB_SERVICE_URL = :1, "
             "WEB_SERVICE_USUARIO = 'frigodemo', WEB_SERVICE_SENHA = 'senha-soap-secreta'",
             {ravex.url()});
        exec(std::string("UPDATE NORVA_VEN.PARAMETROS SET ") + c.ajuste);
        e = envia();
        EXPECT_EQ(e.codigo, -1) << c.ajuste;
        EXPECT_EQ(e.mensagem, c.mensagem) << c.ajuste;
        QString mensagem, retorno;
        int codigo = 0;
        // Cancelling has to stop on the same checks with the same code and message. The trip
        // number 7 does not matter, since no request goes out.
        integrations::CancelarViagemMonitoramento(7, "901", {}, mensagem, true, codigo, retorno, 1);
        EXPECT_EQ(codigo, -1) << c.ajuste;
        EXPECT_EQ(mensagem, c.mensagem) << c.ajuste;
    }
    EXPECT_TRUE(ravex.requisicoes().empty());
    EXPECT_TRUE(coluna("STATUS_MONITORAMENTO").isEmpty());

    // The last case left the password null, so the parameters are made whole again; otherwise the
    // send would stop before reaching the failing server.
    exec("UPDATE NORVA_VEN.PARAMETROS SET UTILIZA_MONITORAMENTO_VIAGEM = 1, LAYOUT_INTEGRACAO = 'R', WEB_SERVICE_URL = :1, "
         "WEB_SERVICE_USUARIO = 'frigodemo', WEB_SERVICE_SENHA = 'senha-soap-secreta'",
         {ravex.url()});
    // From here every request gets a server error. Unlike a refusal, which records 'P', a failure
    // leaves the state and the request copy on the row null.
    ravex.servidor().sempre(Resposta::erroServidor());
    e = envia();
    EXPECT_EQ(e.codigo, -1);
    EXPECT_TRUE(e.mensagem.startsWith("Falha no envio do XML. Erro: ")) << e.mensagem.toStdString();
    EXPECT_TRUE(coluna("STATUS_MONITORAMENTO").isEmpty());
    EXPECT_TRUE(coluna("XML_ENVIO_MONITORAMENTO").isEmpty());
}

}  // namespace

namespace {

// An item's gross weight from the batches of its invoice's order: the batches' weight and tare
// when a batch was weighed, else the weight shipped; its validity and production from the
// earliest batch.
TEST_F(RavexSoap, ItemResumeOsLotesDoPedido)
{
    // The five packing weights differ, so a wrong one in the sum shows up in the result: the case
    // without batches uses 0.2, 0.5 and 0.3, the one without tare 0.2, 0.5 and 0.1.
    exec("UPDATE NORVA_VEN.PRODUTO SET PESO_EMBALAGEM_INDIVIDUAL = 0.2, QUANTIDADE_EMBALAGEM = 4, PESO_EMBALAGEM = 0.5, "
         "TARA_PRODUCAO = 0.3, PESO_EMBALAGEM_COLETIVA = 0.1 WHERE SEQUENCIAL_PRODUTO = 1");
    // The extra half day keeps the count at 10 whole days while the test runs; an exact 10 would
    // already be slightly short when the send reads it.
    exec("INSERT INTO NORVA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, CODIGO_SIF, DATA_PRODUCAO, DATA_VALIDADE, TARA_TOTAL) VALUES "
         "(71, 2345, TO_DATE('2026-12-01 06:00:00', 'YYYY-MM-DD HH24:MI:SS'), SYSDATE + 10.5, 1.2)");
    // Batch 72 is produced earlier than 71 but expires later, and has no tare. With both batches
    // the item must show 72's production date and 71's 10 days, so each earliest date is taken on
    // its own.
    exec("INSERT INTO NORVA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, CODIGO_SIF, DATA_PRODUCAO, DATA_VALIDADE, TARA_TOTAL) VALUES "
         "(72, 2345, TO_DATE('2026-11-28 06:00:00', 'YYYY-MM-DD HH24:MI:SS'), SYSDATE + 40.5, NULL)");
    struct Caso {
        const char* nome;
        const char* modo;
        const char* classificacao;
        std::vector<std::tuple<int, double, double>> lotes;   // batch, weight, quantity
        const char* pesoBruto;
        const char* dias;   // empty: no batch, no validity
    };
    const Caso casos[] = {
        // 98 shipped + (0.2 x 4 + 0.5 + 0.3) x 4 to invoice
        {"sem lotes", "N", "", {}, "104.4", ""},
        {"embarque por peso bruto", "B", "", {}, "110", ""},
        {"classificação CCO", "N", "CCO", {}, "98", ""},
        // 50 + 49.5 weighed, the tare the one batch's total that has it
        {"lotes com tara", "N", "", {{71, 50, 10}, {72, 49.5, 5}}, "100.7", "10"},
        // no batch has its tare: 10 x 0.2 + 0.5 + 0.1
        {"lote sem tara", "N", "", {{72, 49.5, 10}}, "52.1", "40"},
    };
    for (const Caso& c : casos) {
        // Batches point to the order item, so they are deleted first. Emptying both tables keeps
        // one case's batches out of the next one's sum and lets the same keys be inserted again.
        exec("DELETE FROM NORVA_VEN.ITEM_PEDIDO_LOTE");
        exec("DELETE FROM NORVA_VEN.ITEM_PEDIDO");
        // An empty classification is bound as null, which also removes the 'CCO' left by an
        // earlier case.
        exec("UPDATE NORVA_VEN.PRODUTO SET CLASSIFICACAO_EXPEDICAO = :1 WHERE SEQUENCIAL_PRODUTO = 1",
             {*c.classificacao ? platform::data::Value(QString::fromLatin1(c.classificacao)) : platform::data::Value()});
        // The shipped weight 98, the gross weight 110 and the 4 units to invoice are the same in
        // every case; what changes is the shipping mode, the classification and the batches.
        exec("INSERT INTO NORVA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, QUANTIDADE, MODO_EMBARQUE, "
             "QUANTIDADE_PESO, QUANTIDADE_PESO_BRUTO, QUANTIDADE_FATURAR) VALUES (90011, 9001, 1, 4, :1, 98, 110, 4)",
             {QString::fromLatin1(c.modo)});
        int id = 0;
        // The values in a braced list are evaluated from left to right, so the id is raised before
        // the box number uses it: the first batch gets id 1 and box CX1.
        for (const auto& [lote, peso, quantidade] : c.lotes)
            exec("INSERT INTO NORVA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, ID_LOTE, PESO, NUMERO_CAIXA, "
                 "SEQUENCIAL_PRODUTO, QUANTIDADE) VALUES (:1, 90011, :2, :3, :4, 1, :5)",
                 {++id, lote, peso, QStringLiteral("CX%1").arg(id), quantidade});
        // Leaves exactly one request per case, which the size check and the index below rely on.
        ravex.servidor().limpaRequisicoes();
        const Envio e = envia(false);
        ASSERT_EQ(ravex.requisicoes().size(), 1u) << c.nome << e.mensagem.toStdString();
        const QByteArray corpo = ravex.requisicoes()[0].corpo;
        EXPECT_EQ(textos(corpo, "PesoTotalBruto"), QStringList{QString::fromLatin1(c.pesoBruto)}) << c.nome;
        EXPECT_EQ(textos(corpo, "PesoTotalLiquido"), QStringList{"100"}) << c.nome;   // the invoice item's own weight
        const QStringList dias = textos(corpo, "DiasValidade"), fabricado = textos(corpo, "FabricadoEm");
        if (*c.dias) {
            EXPECT_EQ(dias, QStringList{QString::fromLatin1(c.dias)}) << c.nome;
            EXPECT_EQ(fabricado, QStringList{"2026-11-28T06:00:00Z"}) << c.nome;   // the earliest
            // Repeats the seeded offset: 10 days are 10 x 86400 + 43200 = 907200 seconds, the same
            // as SYSDATE + 10.5. Only the date is compared, because the time of day moves on
            // between the insert and this line.
            EXPECT_TRUE(textos(corpo, "ValidoAte").value(0).startsWith(
                QDateTime::currentDateTime().addSecs(qint64(std::stod(c.dias)) * 86400 + 43200)
                    .toString(QStringLiteral("yyyy-MM-dd"))))
                << c.nome << textos(corpo, "ValidoAte").value(0).toStdString();
        } else {
            // Without batches the days may be absent, empty or "0". value(0) gives an empty text
            // for an empty list, so an absent element does not break the check.
            EXPECT_TRUE(dias.value(0).isEmpty() || dias.value(0) == QLatin1String("0")) << c.nome << dias.join(',').toStdString();
            EXPECT_TRUE(fabricado.value(0).isEmpty()) << c.nome << fabricado.join(',').toStdString();
        }
    }
}

}  // namespace
