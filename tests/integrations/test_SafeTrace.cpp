/*
 * Sends a load's orders to a fake tracing service and checks the XML it receives, the rows left in
 * the database and the notification written on failure. The fixture builds one complete load, 501,
 * holding order 9101 with one box, and each test changes a few rows before calling the sender.
 * Success leaves the load at "E" and the order at "A", and an order at "A" isn't sent again. Tests
 * that send it a second time therefore delete the earlier send's rows first. A failure reaches the
 * test as ESafeTrace and leaves the load at "P".
 */
#include "fakes/safetrace/FakeSafeTrace.h"
#include "integrations/IntegracaoFixture.h"
#include "integrations/U_IntegracaoSafeTrace.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <tuple>

using integrations::ESafeTrace;
using integrations::EnviarRomaneioSafeTrace;
using fakes::rest::Resposta;

namespace {

// The exact body expected for the fixture's order. The order goes by its key 9101, not its number
// 77. The product name is cut to 25 characters, which leaves the space after "Premium", and the
// box number is cut before its final "12". The weight 1012.345 becomes "1,012.345". With no
// slaughter records in the base data, tipoProteina and entradas stay empty.
const char* const kXmlPedido =
    "<?xml version=\"1.0\"?><pedido><tipoProteina/><numeroPedido>9101</numeroPedido>"
    "<emailRetorno>rastreio@frigorifico.example</emailRetorno><sifFrigorifico>1234</sifFrigorifico>"
    "<siglaWebService>SAFETRACE</siglaWebService><entradas/><caixas><caixa><codigoArquivo>2</codigoArquivo>"
    "<numeroPedido>9101</numeroPedido><codigoProduto>7891234567895</codigoProduto><nomeProduto>Picanha Maturada Premium "
    "</nomeProduto><pesoLiquidoProduto>1,012.345</pesoLiquidoProduto><idCaixa>CX0000000000000</idCaixa>"
    "<dataDesossa>2026-12-01 06:30:00 UTC</dataDesossa><loteDesossa><inter>2026-11-28 UTC</inter></loteDesossa>"
    "<sifFrigorifico>4321</sifFrigorifico><numeroNota>55001</numeroNota><palete>88</palete>"
    "<cnpjDestino>12345678000195</cnpjDestino></caixa></caixas></pedido>";

class SafeTrace : public testsupport::IntegracaoFixture {
protected:
    SafeTrace()
    {
        // This SIF, 1234, heads the order in the XML; the box carries a different one, 4321, so a
        // mix-up of the two shows.
        exec("INSERT INTO NORVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, ID_PAIS, SIF) VALUES (1, 'Frigorifico Demo', 1058, '1234')");
        // User and password are stored with spaces around them, and the Authorization header is
        // expected without them. The address is bound as a parameter because the fake's URL is
        // known only at run time.
        exec("INSERT INTO NORVA_VEN.PARAMETROS (CODIGO_EMPRESA, INTEGRA_SAFE_TRACE, URL_SAFE_TRACE, USUARIO_SAFE_TRACE, "
             "SENHA_SAFE_TRACE, DESTINATARIO_SAFE_TRACE, ID_AUTO_TEXTO_SAFE_TRACE) VALUES (1, 1, :1, ' rastreio ', ' senha-st ', "
             "'rastreio@frigorifico.example', 5)",
             {fake.url() + "/safetrace/envio"});
        // The sender of a failure notification comes from this process row, reached through the
        // template's ID_PROCESSO_NOTIFICACAO.
        exec("INSERT INTO NORVA.PROCESSO_NOTIFICACAO (ID_PROCESSO_NOTIFICACAO, DESCRICAO, REMETENTE_DEFAULT) "
             "VALUES (3, 'Rastreabilidade', 'erp@frigorifico.example')");
        // The tag in the message is replaced by the load's key, which gives "Romaneio 501 não
        // enviado."
        exec("INSERT INTO NORVA.AUTO_TEXTO (ID_AUTO_TEXTO, ID_PROCESSO_NOTIFICACAO, ASSUNTO, MENSAGEM) "
             "VALUES (5, 3, 'Falha Safe Trace', 'Romaneio <sequencial_romaneio> não enviado.')");
        // Customer 30 is stored without a participation flag of its own; its CGC_MATRIZ equals the
        // CGC of customer 31, which has the flag set.
        exec("INSERT INTO NORVA_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, CGC, CGC_MATRIZ) VALUES (30, 'Filial', "
             "'12345678000276', '12345678000195')");
        exec("INSERT INTO NORVA_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, CGC, ATIVO_SAFE_TRACE) VALUES (31, 'Matriz', "
             "'12345678000195', 1)");
        // From here the CNPJ is punctuated, so the digits-only cnpjDestino in the XML shows that
        // the punctuation is stripped.
        exec("UPDATE NORVA_FIN.CLIENTE SET CGC = '12.345.678/0001-95' WHERE CODIGO_CLIENTE = 30");
        exec("INSERT INTO NORVA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, NUMERO_ROMANEIO, CODIGO_EMPRESA) VALUES (501, 501, 1)");
        // Key and number differ so that each use can be told apart: the XML carries 9101, the
        // failure texts say "Pedido 77".
        exec("INSERT INTO NORVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, SEQUENCIAL_ROMANEIO) "
             "VALUES (9101, 77, 1, 30, 501)");
        // The barcode "999" must not reach the XML: the code sent is the EAN of the PRODUTO_EAN
        // row below.
        exec("INSERT INTO NORVA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO_FATURAMENTO, CODIGO_BARRAS) "
             "VALUES (10, 1010, 'Picanha Maturada Premium Extra', '999')");
        exec("INSERT INTO NORVA_VEN.PRODUTO_EAN (SEQUENCIAL_PRODUTO, CODIGO_EMPRESA, PADRAO, EAN) VALUES (10, 1, '13', '7891234567895')");
        exec("INSERT INTO NORVA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO) VALUES (1, 9101, 10)");
        // This database only debones (no slaughter records): the box's slaughter date and SIF are
        // its batch's raw material's, production order 60's, not the batch's own.
        exec("INSERT INTO NORVA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, CODIGO_SIF, DATA_ABATE, ID_PALETE, ID_ORDEM_PRODUCAO) "
             "VALUES (40, 9999, TO_DATE('2026-11-27', 'YYYY-MM-DD'), 88, 60)");
        // These are the values expected in the box, 2026-11-28 and 4321; batch 40's own,
        // 2026-11-27 and 9999, must stay out while nothing is slaughtered here.
        exec("INSERT INTO NORVA_PCP.ORDEM_PRODUCAO (ID_ORDEM_PRODUCAO, ID_TABELA_PCP, SEQUENCIAL_PRODUTO, CODIGO_SIF, DATA_ABATE) "
             "VALUES (60, 1, 10, 4321, TO_DATE('2026-11-28', 'YYYY-MM-DD'))");
        exec("INSERT INTO NORVA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, ID_LOTE, PESO, NUMERO_CAIXA, "
             "DATA_PRODUCAO, SEQUENCIAL_PRODUTO) VALUES (1, 1, 40, 1012.345, 'CX000000000000012', "
             "TO_DATE('2026-12-01 06:30:00', 'YYYY-MM-DD HH24:MI:SS'), 10)");
        // The box is sent only once its order has an invoice; without this row caixas is empty.
        exec("INSERT INTO NORVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SEQUENCIAL_PEDIDO) "
             "VALUES (700, 1, 55001, 9101)");
    }

    // 501 and 1 are the load and company stored by the constructor. A failed send leaves here as
    // ESafeTrace, which a test calling this directly does not expect.
    void envia() { EnviarRomaneioSafeTrace(QString(), true, 501, 1); }
    // Runs a send that should fail and returns the failure's text. If nothing is thrown, the fixed
    // text makes the caller's comparison fail with a readable message. Other exception types pass
    // through and fail the test.
    QString falha()
    {
        try {
            envia();
        } catch (const ESafeTrace& e) {
            return e.texto();
        }
        return QStringLiteral("(no failure)");
    }
    // There is no WHERE, so this relies on the table holding a single row, the one for load 501.
    // The column name is pasted into the SQL and may be any expression.
    QString safetrace(const std::string& coluna) { return scalar("SELECT " + coluna + " FROM NORVA_VEN.SAFETRACE").toString(); }

    fakes::safetrace::FakeSafeTrace fake{"rastreio", "senha-st"};
};

TEST_F(SafeTrace, EnviaOPedidoComoOServicoORecebe)
{
    envia();
    const auto r = fake.requisicoes();
    ASSERT_EQ(r.size(), 1u);
    // Reading r[0] is valid only because the ASSERT above ends the test when the count isn't one.
    EXPECT_EQ(r[0].metodo, "POST");
    EXPECT_EQ(r[0].caminho, "/safetrace/envio");
    EXPECT_EQ(r[0].cabecalho("Authorization"), "Basic " + QByteArray("rastreio:senha-st").toBase64());   // trimmed
    EXPECT_EQ(r[0].cabecalho("Content-Type"), "application/xml; charset=windows-1252");
    EXPECT_EQ(r[0].corpo, QByteArray(kXmlPedido));
    EXPECT_EQ(safetrace("SITUACAO"), "E");
    EXPECT_EQ(safetrace("ENVIADO_MANUAL"), "0");
    EXPECT_FALSE(safetrace("DATA_ENVIO").isEmpty());
    // The load's row keeps all its orders inside a pedidos element, while the request and the
    // order's own row hold a single pedido.
    EXPECT_TRUE(safetrace("XML_REMESSA").startsWith("<?xml version=\"1.0\"?><pedidos><pedido>"));
    EXPECT_TRUE(safetrace("XML_REMESSA").endsWith("</pedido></pedidos>")) << safetrace("XML_REMESSA").right(60).toStdString();
    EXPECT_EQ(scalar("SELECT XML_REMESSA FROM NORVA_VEN.SAFETRACE_PEDIDO WHERE SEQUENCIAL_PEDIDO = 9101").toString(),
              QString::fromUtf8(kXmlPedido));
    EXPECT_EQ(scalar("SELECT SITUACAO FROM NORVA_VEN.SAFETRACE_PEDIDO").toString(), "A");   // taken by the service
    // A second send leaves out the order the service took.
    envia();
    // Neither table gains a row and the fake still has one request, so the load stays at "E"
    // although nothing was left to send.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM NORVA_VEN.SAFETRACE").toInt64(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM NORVA_VEN.SAFETRACE_PEDIDO").toInt64(), 1);
    EXPECT_EQ(fake.requisicoes().size(), 1u);
    EXPECT_EQ(safetrace("SITUACAO"), "E");
}

// The codes the service reads as integers keep their leading zeros: the customer's CNPJ and
// the product's EAN go with all their digits. The weight is written as the service reads it
// ('.' for the decimals, ',' between thousands).
TEST_F(SafeTrace, CodigosComZeroAEsquerdaMantidos)
{
    // Read as a number, 01234567000195 would lose its first digit and go out with 13 digits; the
    // EAN below would lose two.
    exec("UPDATE NORVA_FIN.CLIENTE SET CGC = '01.234.567/0001-95' WHERE CODIGO_CLIENTE = 30");
    exec("UPDATE NORVA_VEN.PRODUTO_EAN SET EAN = '0012345678905' WHERE SEQUENCIAL_PRODUTO = 10");
    envia();
    const auto r = fake.requisicoes();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_TRUE(r[0].corpo.contains("<cnpjDestino>01234567000195</cnpjDestino>")) << r[0].corpo.toStdString();
    EXPECT_TRUE(r[0].corpo.contains("<codigoProduto>0012345678905</codigoProduto>")) << r[0].corpo.toStdString();
    EXPECT_TRUE(r[0].corpo.contains("<pesoLiquidoProduto>1,012.345</pesoLiquidoProduto>"));
    EXPECT_EQ(safetrace("SITUACAO"), "E");
}

// Where a box's slaughter date and SIF come from: a slaughtering unit's own batch; a
// deboning-only unit's raw material, its production order's, else its reception item's.
TEST_F(SafeTrace, DataDeAbateESifDaCaixaPorUnidade)
{
    // The reception item gets a date and SIF of its own, so each of the three possible sources
    // gives a different pair and the XML shows which one was read.
    exec("INSERT INTO NORVA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, SEQUENCIAL_PRODUTO, DATA_ABATE, "
         "CODIGO_SIF) VALUES (5, 1, 10, TO_DATE('2026-11-20', 'YYYY-MM-DD'), 5555)");
    exec("UPDATE NORVA_VEN.ITEM_PEDIDO_LOTE SET ID_ITEM_RECEPCAO_PRODUTO = 5");
    struct Caso {
        const char* nome;
        const char* sql;
        const char* inter;
        const char* sif;
    };
    // The cases run in this order on one database and build on each other. The second clears the
    // production order, so the reception item is used. The third adds a slaughter record, which
    // makes this a slaughtering unit, and the box then takes batch 40's own 2026-11-27 and 9999,
    // although the reception item is still there.
    const Caso casos[] = {
        {"desossa: ordem de produção", "UPDATE NORVA_PCP.LOTE_ENTRADA SET ID_ORDEM_PRODUCAO = 60", "2026-11-28 UTC", "4321"},
        {"desossa: recepção", "UPDATE NORVA_PCP.LOTE_ENTRADA SET ID_ORDEM_PRODUCAO = NULL", "2026-11-20 UTC", "5555"},
        {"abatedouro: o próprio lote", "INSERT INTO NORVA_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE) VALUES (1)", "2026-11-27 UTC", "9999"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        exec(c.sql);
        // The order was taken in the case before and would be skipped; with its records gone it is
        // sent afresh.
        exec("DELETE FROM NORVA_VEN.SAFETRACE_PEDIDO");
        exec("DELETE FROM NORVA_VEN.SAFETRACE");
        fake.servidor().limpaRequisicoes();
        envia();
        ASSERT_EQ(fake.requisicoes().size(), 1u);
        const QByteArray corpo = fake.requisicoes().at(0).corpo;
        // Date and SIF are matched as one run of text, because the order's header has a
        // sifFrigorifico element too.
        EXPECT_TRUE(corpo.contains(QByteArray("<loteDesossa><inter>") + c.inter + "</inter></loteDesossa><sifFrigorifico>" + c.sif +
                                   "</sifFrigorifico>"))
            << corpo.toStdString();
    }
}

// The raw material came from unit 2 (production order 60's unit): the quarter deboned here was
// slaughtered there, and its entry is read over unit 2's database link. A link the database
// does not know is not read.
TEST_F(SafeTrace, EntradasPeloLinkDaUnidadeDeOrigem)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const std::string arquivo = (pasta.path() + "/unidade2.db").toStdString();
    {
        // Unit 2's database is a separate file, filled through a handle that ends with this block,
        // before the sender reads the file through the link.
        auto unidade = erp::openDatabase(arquivo);
        erp::exec(*unidade, "INSERT INTO NORVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, CGC, UF, ID_PAIS, SIF) "
                            "VALUES (2, 'Abatedouro Vale', '08.765.432/0001-10', 'SP', 1058, '777')");
        erp::exec(*unidade, "INSERT INTO NORVA_VEN.ENTIDADE (ID_ENTIDADE, NOME, CGC_CPF) VALUES (50, 'Jose Pecuarista', '12345678909')");
        erp::exec(*unidade, "INSERT INTO NORVA_PEC.PROPRIEDADE_RURAL (ID_PROPRIEDADE_RURAL, ID_ENTIDADE, DESCRICAO) "
                            "VALUES (60, 50, 'Fazenda Boa Vista')");
        erp::exec(*unidade, "INSERT INTO NORVA_PEC.ORDEM_COMPRA_GADO (ID_ORDEM_COMPRA_GADO, ID_ENTIDADE_PROPRIETARIO, "
                            "ID_PROPRIEDADE_RURAL) VALUES (70, 50, 60)");
        // The slaughter batch ties the chain together: record 90 points to batch 80, which leads
        // to purchase order 70 and from there to property 60 and owner 50. The entry's farm and
        // owner fields are read along this path.
        erp::exec(*unidade, "INSERT INTO NORVA_PEC.LOTE_ABATE (ID_LOTE_ABATE, DATA_ABATE, SEQUENCIA, ID_ORDEM_COMPRA_GADO, "
                            "CODIGO_EMPRESA) VALUES (80, TO_DATE('2026-11-27 05:00:00', 'YYYY-MM-DD HH24:MI:SS'), 3, 70, 2)");
        erp::exec(*unidade, "INSERT INTO NORVA_PEC.ESPECIE_GADO (ID_ESPECIE_GADO, DESCRICAO, GRUPO) VALUES (1, 'Novilha', 'BOVINO')");
        erp::exec(*unidade, "INSERT INTO NORVA_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE, ID_LOTE_ABATE, SEQUENCIAL_ABATE, SEXO, "
                            "QTDE_DENTES, PESO_1, PESO_2, ID_ESPECIE_GADO) VALUES (90, 80, 12, 'F', 4, 130.5, 118.25, 1)");
    }
    // The link's name, in capitals, ends the variable that says which file stands for it. The
    // company row below spells the same link in small letters.
    qputenv("NORVA_DB_LINK_UNIDADE_ABATE", QByteArray::fromStdString(arquivo));
    // Batch 40, the box's own, now belongs to production table 61. The weighing of batch 41 below
    // names the same table, and that is how the box leads to the quarter.
    exec("UPDATE NORVA_PCP.LOTE_ENTRADA SET ID_TABELA_PCP = 61 WHERE ID_LOTE_ENTRADA = 40");
    // Marks the raw material of production order 60 as coming from unit 2, whose company row holds
    // the link.
    exec("UPDATE NORVA_PCP.ORDEM_PRODUCAO SET CODIGO_EMPRESA_ORIGEM = 2 WHERE ID_ORDEM_PRODUCAO = 60");
    exec("INSERT INTO NORVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, ID_PAIS, DB_LINK) VALUES (2, 'Unidade Vale', 1058, "
         "'unidade_abate')");
    exec("INSERT INTO NORVA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, CODIGO_SIF) VALUES (41, 555)");
    // Slaughter record 90 exists only in unit 2's database; here the quarter has just its number.
    exec("INSERT INTO NORVA_PCP.QUARTEIO (ID_QUARTEIO, ID_REGISTRO_ABATE, BANDA, ID_LOTE_ENTRADA) VALUES (1, 90, 1, 41)");
    exec("INSERT INTO NORVA_PEC.PESAGEM_DESOSSA (ID_PESAGEM_DESOSSA, ID_LOTE_ENTRADA, ID_TABELA_PCP, DATA_PESAGEM) "
         "VALUES (101, 41, 61, TO_DATE('2026-11-29 10:15:00', 'YYYY-MM-DD HH24:MI:SS'))");
    // The unknown link must come first, since the row added for the second pass is not taken back.
    for (const bool conhecido : {false, true}) {
        SCOPED_TRACE(conhecido);
        if (conhecido) exec("INSERT INTO ALL_DB_LINKS (OWNER, DB_LINK) VALUES ('NORVA', 'UNIDADE_ABATE')");
        exec("DELETE FROM NORVA_VEN.SAFETRACE_PEDIDO");
        exec("DELETE FROM NORVA_VEN.SAFETRACE");
        fake.servidor().limpaRequisicoes();
        envia();
        ASSERT_EQ(fake.requisicoes().size(), 1u);
        const QString corpo = QString::fromUtf8(fake.requisicoes().at(0).corpo);
        if (!conhecido) {
            // An unknown link doesn't fail the send: the order goes out with its animal data
            // empty.
            EXPECT_TRUE(corpo.contains("<tipoProteina/>") && corpo.contains("<entradas/>")) << corpo.toStdString();
            continue;
        }
        EXPECT_TRUE(corpo.startsWith("<?xml version=\"1.0\"?><pedido><tipoProteina>BOVINO</tipoProteina>")) << corpo.toStdString();
        // Local and remote data meet in one entry. The table, weighing date and weighing number
        // come from here, the slaughter data and the slaughterhouse from unit 2. The weight is
        // PESO_1, as the quarter is of side 1, and 130.5 is written "130.500". acabamento and
        // nomeQuarto are empty because no carcass quality or family was stored.
        EXPECT_TRUE(corpo.contains("<entradas><entrada><codigoArquivo>1</codigoArquivo><numeroPedido>61</numeroPedido>"
                                   "<dataAbate>2026-11-27 05:00:00 UTC</dataAbate><loteAbate>3</loteAbate>"
                                   "<sequencialAbateLote>12</sequencialAbateLote><sexo>F</sexo><idBanda>1</idBanda>"
                                   "<qtdeDentes>4</qtdeDentes><acabamento/><pesoCarcacaQuente>130.500</pesoCarcacaQuente>"
                                   "<dataDesossa>2026-11-29 10:15:00 UTC</dataDesossa><loteDesossa>101</loteDesossa><nomeQuarto/>"
                                   "<sifFrigorifico>777</sifFrigorifico><razaosocialFrigorifico>Abatedouro Vale"
                                   "</razaosocialFrigorifico><cnpjFrigorifico>08765432000110</cnpjFrigorifico>"))
            << corpo.toStdString();
        // The property has no CNPJ, so the owner's name and document stand in for it, here an
        // 11-digit CPF.
        EXPECT_TRUE(corpo.contains("<nomePropriedade>Fazenda Boa Vista</nomePropriedade><razaoSocialPropriedade>Jose Pecuarista"
                                   "</razaoSocialPropriedade><cnpjPropriedade>12345678909</cnpjPropriedade>"))
            << corpo.toStdString();
        // 555 is the SIF of local batch 41, where the deboning took place, unlike the
        // slaughterhouse's 777 above.
        EXPECT_TRUE(corpo.contains("<sifDesossa>555</sifDesossa></entrada></entradas>")) << corpo.toStdString();
    }
    // The variable belongs to the whole process and names a file in a directory deleted at the end
    // of this test.
    qunsetenv("NORVA_DB_LINK_UNIDADE_ABATE");
}

TEST_F(SafeTrace, EmpresaSemIntegracao)
{
    // Zero and NULL both switch the integration off. The address is cleared as well, so a send
    // that went past the switch would throw for the missing URL instead of returning quietly.
    for (const char* valor : {"0", "NULL"}) {
        exec(std::string("UPDATE NORVA_VEN.PARAMETROS SET INTEGRA_SAFE_TRACE = ") + valor + ", URL_SAFE_TRACE = NULL");
        envia();
    }
    EXPECT_TRUE(fake.requisicoes().empty());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM NORVA_VEN.SAFETRACE").toInt64(), 0);
}

TEST_F(SafeTrace, ParametrosAusentes)
{
    // Each column is paired with the message expected when it alone is missing.
    const std::pair<const char*, QString> casos[] = {
        {"URL_SAFE_TRACE", "URL do webservice não está parametrizado!"},
        {"USUARIO_SAFE_TRACE", "O Usuário do webservice não está parametrizado!"},
        {"SENHA_SAFE_TRACE", "A Senha do webservice não está parametrizado!"},
        {"DESTINATARIO_SAFE_TRACE", "O email do destinatário de Notificação em caso de falha de envio/estrutura não está parametrizado!"},
    };
    for (const auto& [coluna, mensagem] : casos) {
        // The old value is put back after the check; otherwise the next case would have two
        // columns missing and could report the wrong one.
        const auto antes = scalar(std::string("SELECT ") + coluna + " FROM NORVA_VEN.PARAMETROS");
        exec(std::string("UPDATE NORVA_VEN.PARAMETROS SET ") + coluna + " = NULL");
        EXPECT_EQ(falha(), mensagem);
        exec(std::string("UPDATE NORVA_VEN.PARAMETROS SET ") + coluna + " = :1", {antes});
    }
    // The settings are checked before anything goes out: no request is made and, unlike a refused
    // send, no notification is written.
    EXPECT_TRUE(fake.requisicoes().empty());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM NORVA.NOTIFICACAO").toInt64(), 0);
}

// Every kind of refusal or failure: the load list pending, one notification, the failure said.
TEST_F(SafeTrace, RecusasEFalhas)
{
    struct Caso {
        const char* nome;
        Resposta resposta;
        QString inicio;
    };
    // A 200 is no proof of success: a body with "falha" in it, in small letters here, is a
    // refusal, and its text is passed on with the order number. For 401 and 500 the status itself
    // is reported. Only the start of each text is compared.
    const Caso casos[] = {
        {"falha minúscula", Resposta{200, "Registro com falha de estrutura", "text/plain"},
         "Falha no envio do XML. Erro: Registro com falha de estrutura Pedido: 77"},
        {"401", Resposta::naoAutorizado(), "Falha no envio do XML. Erro: FALHA: HTTP 401"},
        {"500", Resposta::erroServidor(), "Falha no envio do XML. Erro: FALHA: HTTP 500"},
        {"tempo esgotado", Resposta::atrasada(10000), "Falha no envio do XML. Erro: Falha na comunicação com o WebService Safe Trace "},
    };
    int n = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // The limit is set on every pass: 400 for the late reply, held back far longer than that,
        // and 20000 for the others, so that they don't time out.
        qputenv("NORVA_INTEGRACAO_TEMPO_LIMITE", c.resposta.atrasoMs ? "400" : "20000");
        // Puts the load back to "E" so that the "P" read below was written by this pass. On the
        // first pass there is no row yet and nothing changes.
        exec("UPDATE NORVA_VEN.SAFETRACE SET SITUACAO = 'E'");
        fake.servidor().proxima(c.resposta);
        const QString f = falha();
        EXPECT_TRUE(f.startsWith(c.inicio)) << f.toStdString();
        EXPECT_EQ(safetrace("SITUACAO"), "P");
        // A refused order isn't marked as taken, so each pass sends it again and adds one
        // notification.
        ASSERT_EQ(scalar("SELECT COUNT(*) FROM NORVA.NOTIFICACAO").toInt64(), ++n);
    }
    // Notification 1 belongs to the first case: the template with its tag filled in, followed by
    // the service's own reply.
    const QString mensagem = scalar("SELECT MENSAGEM FROM NORVA.NOTIFICACAO WHERE ID_NOTIFICACAO = 1").toString();
    EXPECT_EQ(mensagem, QStringLiteral("Romaneio 501 não enviado. Registro com falha de estrutura"));
    EXPECT_EQ(scalar("SELECT ASSUNTO FROM NORVA.NOTIFICACAO WHERE ID_NOTIFICACAO = 1").toString(), "Falha Safe Trace");
    EXPECT_EQ(scalar("SELECT REMETENTE FROM NORVA.NOTIFICACAO WHERE ID_NOTIFICACAO = 1").toString(), "erp@frigorifico.example");
    EXPECT_EQ(scalar("SELECT DESTINATARIO FROM NORVA.NOTIFICACAO WHERE ID_NOTIFICACAO = 1").toString(), "rastreio@frigorifico.example");
    // The notification points back to the load's row through the table name and the key.
    EXPECT_EQ(scalar("SELECT TABELA || '/' || CHAVE FROM NORVA.NOTIFICACAO WHERE ID_NOTIFICACAO = 1").toString(),
              "NORVA_VEN.SAFETRACE/" + safetrace("ID_SAFETRACE"));
    // The password must not leak into a notification, whatever the service answered.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM NORVA.NOTIFICACAO WHERE MENSAGEM LIKE '%senha-st%'").toInt64(), 0);
}

TEST_F(SafeTrace, SemModeloUsaOTextoPadrao)
{
    // With no template set, subject and message fall back to fixed texts, again with the load's
    // key and the service's reply.
    exec("UPDATE NORVA_VEN.PARAMETROS SET ID_AUTO_TEXTO_SAFE_TRACE = NULL");
    fake.servidor().proxima(Resposta{200, "FALHA geral", "text/plain"});
    // The text returned is of no interest here; the helper is used because it catches the failure
    // that a direct send would let out.
    falha();
    EXPECT_EQ(scalar("SELECT MENSAGEM FROM NORVA.NOTIFICACAO").toString(),
              QStringLiteral("Falha ao enviar o XML de Integração Safe Trace para o romanenio 501. FALHA geral"));
    EXPECT_EQ(scalar("SELECT ASSUNTO FROM NORVA.NOTIFICACAO").toString(), QStringLiteral("Falha envio/estrutura Integração Safe Trace"));
}

TEST_F(SafeTrace, PedidoSemCaixas)
{
    // Boxes are read through the invoice, so without one the order is still sent, with caixas
    // empty.
    exec("DELETE FROM NORVA_MAT.NOTA_SAIDA");   // not invoiced yet
    envia();
    const QByteArray corpo = fake.requisicoes().at(0).corpo;
    EXPECT_TRUE(corpo.contains("<tipoProteina/>"));
    EXPECT_TRUE(corpo.contains("<entradas/><caixas/>"));
}

// An order the service cannot take (a box without EAN, a customer without CNPJ) is reported
// and left out; the load's other orders are sent, and the load stays pending until all are.
TEST_F(SafeTrace, PedidoSemEanOuCnpjFicaDeForaEOsOutrosVao)
{
    // Order 9102 of the head office, with a box of its own.
    exec("INSERT INTO NORVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, SEQUENCIAL_ROMANEIO) "
         "VALUES (9102, 78, 1, 31, 501)");
    // The second order reuses product 10, which has an EAN, and belongs to customer 31, so neither
    // way of spoiling order 9101 touches it.
    exec("INSERT INTO NORVA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO) VALUES (2, 9102, 10)");
    exec("INSERT INTO NORVA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, ID_LOTE, PESO, NUMERO_CAIXA, "
         "DATA_PRODUCAO, SEQUENCIAL_PRODUTO) VALUES (2, 2, 40, 20, 'CX000000000000013', "
         "TO_DATE('2026-12-01 06:30:00', 'YYYY-MM-DD HH24:MI:SS'), 10)");
    exec("INSERT INTO NORVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SEQUENCIAL_PEDIDO) "
         "VALUES (701, 1, 55002, 9102)");
    struct Caso {
        const char* nome;
        const char* estraga;   // what leaves order 9101 unsendable
        const char* conserta;
        QString motivo;
    };
    // Each case spoils order 9101 alone and holds the statement that mends it, so the second case
    // starts from sound data. The reason expected names the order by its number, 77, and for a
    // missing EAN also the product's description.
    const Caso casos[] = {
        {"sem CNPJ", "UPDATE NORVA_FIN.CLIENTE SET CGC = NULL WHERE CODIGO_CLIENTE = 30",
         "UPDATE NORVA_FIN.CLIENTE SET CGC = '12.345.678/0001-95' WHERE CODIGO_CLIENTE = 30",
         "Pedido 77: o cliente não tem CNPJ"},
        {"sem EAN", "UPDATE NORVA_VEN.ITEM_PEDIDO_LOTE SET SEQUENCIAL_PRODUTO = 11 WHERE ID_ITEM_PEDIDO_LOTE = 1",
         "UPDATE NORVA_VEN.ITEM_PEDIDO_LOTE SET SEQUENCIAL_PRODUTO = 10 WHERE ID_ITEM_PEDIDO_LOTE = 1",
         "Pedido 77: o produto Costela não tem EAN"},
    };
    // Product 11 gets no EAN row and no barcode; moving box 1 to it is what spoils the order in
    // the second case.
    exec("INSERT INTO NORVA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO_FATURAMENTO) VALUES (11, 1111, 'Costela')");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Forgets which orders were taken, so that both are due again. The load's own row is kept
        // and moves from "E" to "P" and back in the second case.
        exec("DELETE FROM NORVA_VEN.SAFETRACE_PEDIDO");
        // Leaves one notification at most, since the query below reads the message without a
        // WHERE.
        exec("DELETE FROM NORVA.NOTIFICACAO");
        fake.servidor().limpaRequisicoes();
        exec(c.estraga);
        // The send counts as failed even though order 9102 was taken, because one order of the
        // load was left out.
        const QString f = falha();
        EXPECT_TRUE(f.contains(c.motivo)) << f.toStdString();
        ASSERT_EQ(fake.requisicoes().size(), 1u);   // order 9102 only
        EXPECT_TRUE(fake.requisicoes().at(0).corpo.contains("<numeroPedido>9102</numeroPedido>"));
        EXPECT_EQ(safetrace("SITUACAO"), "P");
        EXPECT_TRUE(scalar("SELECT MENSAGEM FROM NORVA.NOTIFICACAO").toString().contains(c.motivo));
        // Mended, the next send sends the order left out, not the one taken, and the load is sent.
        exec(c.conserta);
        // Cleared again so that the count of one covers the second send alone.
        fake.servidor().limpaRequisicoes();
        envia();
        ASSERT_EQ(fake.requisicoes().size(), 1u);
        EXPECT_TRUE(fake.requisicoes().at(0).corpo.contains("<numeroPedido>9101</numeroPedido>"));
        EXPECT_EQ(safetrace("SITUACAO"), "E");
    }
}

TEST_F(SafeTrace, ClienteNaoParticipante)
{
    // Clears the flag of every customer, head office included, so that customer 30 can't take part
    // through it either. The send then ends without a failure and without a request.
    exec("UPDATE NORVA_FIN.CLIENTE SET ATIVO_SAFE_TRACE = 0");
    envia();
    EXPECT_TRUE(fake.requisicoes().empty());
}

// The animals behind the box: a quarter deboned into the box's production table, and a
// weighing of an earlier production's batch traced back to the quarter deboned there.
TEST_F(SafeTrace, EntradasDoAbate)
{
    // Links the box's batch to table 61, where the search for its animals starts.
    exec("UPDATE NORVA_PCP.LOTE_ENTRADA SET ID_TABELA_PCP = 61 WHERE ID_LOTE_ENTRADA = 40");
    // City 1 is the slaughterhouse's and city 2 the farm's. Only the farm's coordinates are sent,
    // so city 1 can do without.
    exec("INSERT INTO NORVA_FIN.CIDADE (ID_CIDADE, DESCRICAO, UF, LATITUDE, LONGITUDE) VALUES (1, 'Barretos', 'SP', NULL, NULL)");
    exec("INSERT INTO NORVA_FIN.CIDADE (ID_CIDADE, DESCRICAO, UF, LATITUDE, LONGITUDE) VALUES (2, 'Jussara', 'GO', '-15.86', '-50.86')");
    // The property has no city of its own: its postal code leads to city 2, which gives the state
    // GO, the town and the coordinates.
    exec("INSERT INTO NORVA_FIN.CEP (CEP, ID_CIDADE) VALUES ('76270000', 2)");
    exec("INSERT INTO NORVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, CGC, UF, ID_CIDADE, ID_PAIS, SIF) "
         "VALUES (2, 'Abatedouro Vale', '98.765.432/0001-10', 'SP', 1, 1058, '777')");
    exec("INSERT INTO NORVA_VEN.ENTIDADE (ID_ENTIDADE, NOME, CGC_CPF) VALUES (50, 'Jose Pecuarista', '12345678909')");
    exec("INSERT INTO NORVA_PEC.PROPRIEDADE_RURAL (ID_PROPRIEDADE_RURAL, ID_ENTIDADE, DESCRICAO, CEP, NIRF, NUMERO_CAR) "
         "VALUES (60, 50, 'Fazenda Boa Vista', '76270000', '1234567', 'GO-5208-ABC')");
    exec("INSERT INTO NORVA_PEC.ORDEM_COMPRA_GADO (ID_ORDEM_COMPRA_GADO, ID_ENTIDADE_PROPRIETARIO, ID_PROPRIEDADE_RURAL) VALUES (70, 50, 60)");
    // Two receptions of the same purchase order, with crossed values: 15 with 9001 and 16 with
    // 8999. The entry is expected to carry invoice 16 and GTA 9001, the higher of each column and
    // not the pair of one row.
    exec("INSERT INTO NORVA_PEC.RECEPCAO_GADO (ID_RECEPCAO_GADO, ID_ORDEM_COMPRA_GADO, NOTA_PRODUTOR, NUMERO_GTA) VALUES (1, 70, 15, 9001)");
    exec("INSERT INTO NORVA_PEC.RECEPCAO_GADO (ID_RECEPCAO_GADO, ID_ORDEM_COMPRA_GADO, NOTA_PRODUTOR, NUMERO_GTA) VALUES (2, 70, 16, 8999)");
    exec("INSERT INTO NORVA_PEC.LOTE_ABATE (ID_LOTE_ABATE, DATA_ABATE, SEQUENCIA, ID_ORDEM_COMPRA_GADO, CODIGO_EMPRESA) "
         "VALUES (80, TO_DATE('2026-11-27 05:00:00', 'YYYY-MM-DD HH24:MI:SS'), 3, 70, 2)");
    exec("INSERT INTO NORVA_PEC.ESPECIE_GADO (ID_ESPECIE_GADO, DESCRICAO, GRUPO) VALUES (1, 'Novilha', 'BOVINO')");
    exec("INSERT INTO NORVA_PEC.QUALIDADE_CARCACA (ID_QUALIDADE_CARCACA, DESCRICAO) VALUES (1, 'Mediana')");
    // The two side weights differ so that the choice by side shows: quarter 1 must carry PESO_1
    // and quarter 2 PESO_2. 1130.5 also needs the thousands comma.
    exec("INSERT INTO NORVA_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE, ID_LOTE_ABATE, SEQUENCIAL_ABATE, SEXO, QTDE_DENTES, PESO_1, "
         "PESO_2, ID_QUALIDADE_CARCACA, ID_ESPECIE_GADO) VALUES (90, 80, 12, 'F', 4, 1130.5, 118.25, 1, 1)");
    exec("INSERT INTO NORVA_PCP.FAMILIA_PRODUCAO (ID_FAMILIA_PRODUCAO, DESCRICAO) VALUES (1, 'Traseiro')");
    // Quarter 1 (side 1) deboned into table 61; quarter 2 (side 2) into table 60, which made batch 42,
    // weighed again into table 61.
    exec("INSERT INTO NORVA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, CODIGO_SIF) VALUES (41, 555)");
    exec("INSERT INTO NORVA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, CODIGO_SIF) VALUES (43, 556)");
    // Batch 42 has no quarter; its table, 60, says which earlier production made it.
    exec("INSERT INTO NORVA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, CODIGO_SIF, ID_TABELA_PCP) VALUES (42, 557, 60)");
    exec("INSERT INTO NORVA_PCP.QUARTEIO (ID_QUARTEIO, ID_REGISTRO_ABATE, BANDA, ID_LOTE_ENTRADA, ID_FAMILIA_PRODUCAO) VALUES (1, 90, 1, 41, 1)");
    exec("INSERT INTO NORVA_PCP.QUARTEIO (ID_QUARTEIO, ID_REGISTRO_ABATE, BANDA, ID_LOTE_ENTRADA, ID_FAMILIA_PRODUCAO) VALUES (2, 90, 2, 43, 1)");
    // Weighing 101 takes batch 41 into table 61 and finds quarter 1 directly. Weighing 102 takes
    // batch 42 into the same table, but that batch came out of table 60, where weighing 103 had
    // taken batch 43 with quarter 2. Only the first element names std::tuple, and the type of the
    // braced ones follows from it.
    for (const auto& [id, lote, tabela] : {std::tuple{101, 41, 61}, {102, 42, 61}, {103, 43, 60}})
        exec("INSERT INTO NORVA_PEC.PESAGEM_DESOSSA (ID_PESAGEM_DESOSSA, ID_LOTE_ENTRADA, ID_TABELA_PCP, DATA_PESAGEM) "
             "VALUES (:1, :2, :3, TO_DATE('2026-11-29 10:15:00', 'YYYY-MM-DD HH24:MI:SS'))",
             {id, lote, tabela});
    envia();
    const QString corpo = QString::fromUtf8(fake.requisicoes().at(0).corpo);
    EXPECT_TRUE(corpo.startsWith("<?xml version=\"1.0\"?><pedido><tipoProteina>BOVINO</tipoProteina>")) << corpo.left(80).toStdString();
    // One entry with five gaps: %1 the production table, %2 the side, %3 the weight, %4 the
    // weighing and %5 the deboning batch's SIF. The rest is the same for both quarters, as they
    // come from the same animal.
    const QString entrada =
        "<entrada><codigoArquivo>1</codigoArquivo><numeroPedido>%1</numeroPedido><dataAbate>2026-11-27 05:00:00 UTC</dataAbate>"
        "<loteAbate>3</loteAbate><sequencialAbateLote>12</sequencialAbateLote><sexo>F</sexo><idBanda>%2</idBanda>"
        "<qtdeDentes>4</qtdeDentes><acabamento>Mediana</acabamento><pesoCarcacaQuente>%3</pesoCarcacaQuente>"
        "<dataDesossa>2026-11-29 10:15:00 UTC</dataDesossa><loteDesossa>%4</loteDesossa><nomeQuarto>Traseiro</nomeQuarto>"
        "<sifFrigorifico>777</sifFrigorifico><razaosocialFrigorifico>Abatedouro Vale</razaosocialFrigorifico>"
        "<cnpjFrigorifico>98765432000110</cnpjFrigorifico><ufFrigorifico>SP</ufFrigorifico>"
        "<municipioFrigorifico>Barretos</municipioFrigorifico><nomePropriedade>Fazenda Boa Vista</nomePropriedade>"
        "<razaoSocialPropriedade>Jose Pecuarista</razaoSocialPropriedade><cnpjPropriedade>12345678909</cnpjPropriedade>"
        "<ufPropriedade>GO</ufPropriedade><nirfPropriedade>1234567</nirfPropriedade><municipioPropriedade>Jussara"
        "</municipioPropriedade><latitudePropriedade>-15.86</latitudePropriedade><longitudePropriedade>-50.86"
        "</longitudePropriedade><CAR>GO-5208-ABC</CAR><codPropriedade>60</codPropriedade><nfPropriedade>16</nfPropriedade>"
        "<GTA>9001</GTA><sifDesossa>%5</sifDesossa></entrada>";
    // Two entries are expected, the earlier production first: table 60 with weighing 103 and SIF
    // 556, then table 61 with weighing 101 and SIF 555. Weighing 102 gives no entry of its own, as
    // it only leads back to table 60. The closing tag directly after them rules out a third.
    EXPECT_TRUE(corpo.contains("<entradas>" + entrada.arg("60", "2", "118.250", "103", "556") +
                               entrada.arg("61", "1", "1,130.500", "101", "555") + "</entradas><caixas>"))
        << corpo.toStdString();
    // A property with a CNPJ of its own is its own legal name.
    exec("UPDATE NORVA_PEC.PROPRIEDADE_RURAL SET CNPJ = '11.111.111/0001-91'");
    // The order was taken: it goes again only once its earlier send is gone.
    exec("DELETE FROM NORVA_VEN.SAFETRACE_PEDIDO");
    exec("DELETE FROM NORVA_VEN.SAFETRACE");
    envia();
    // The requests weren't cleared, so the second send is at index 1.
    const QString segundo = QString::fromUtf8(fake.requisicoes().at(1).corpo);
    // In the first send the owner's name and CPF filled these two fields; now the property's
    // description and its own CNPJ, without punctuation, take their place.
    EXPECT_TRUE(segundo.contains("<razaoSocialPropriedade>Fazenda Boa Vista</razaoSocialPropriedade>"
                                 "<cnpjPropriedade>11111111000191</cnpjPropriedade>"));
}

}  // namespace
