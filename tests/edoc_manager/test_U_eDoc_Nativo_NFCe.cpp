// A point of sale's coupons through the document-manager server, against the fake server on
// 127.0.0.1 and a point-of-sale database of their own handed to the manager: the send and
// its bookkeeping, the coupon's text, the failures, the cancellation and the modes.

#include "PontoDeVendaFixture.h"

#include "U_eDoc_Nativo.h"
#include "erp/seed/SeedPdv.h"
#include "fakes/manager/FakeManagerServer.h"
#include "platform/data/Errors.h"
#include "platform/files/PastaTrabalho.h"
#include "platform/fiscal/ComponenteFiscal.h"

#include "NotasTx2.h"
#include "fakes/sefaz/ValidacaoLeiaute.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>

#include <optional>

using namespace invoicetest;
using namespace edoc_manager;
using fakes::manager::FakeManagerServer;
using fakes::manager::Resposta;
using U_NORVA::TRetornoManager;

namespace {

// Binds the shared point-of-sale fixture to the TF_eDoc_Nativo form, so each test drives that form
// as `form` and then judges it from four sides: the coupon's row on pdvConn, the requests kept by
// `servidor`, the lines on the tape `fita`, and the texts in `dialogs`. Most tests first bring the
// seeded coupon 7001 into a state by SQL or by a send, script the server's next reply where
// needed, and only then call the form.
class PontoDeVenda : public pdvtest::PontoDeVendaFixture<TF_eDoc_Nativo> {};

}  // namespace

// Follows one accepted send through its traces in order: the coupon's columns, the tape, the main
// database, the requests, and finally a repeated send. The later parts depend on the first send
// having succeeded, which is why it is an ASSERT.
TEST_F(PontoDeVenda, ASentCouponIsAuthorisedOnThePointOfSaleConnectionOnly)
{
    ASSERT_TRUE(envia());
    EXPECT_EQ(cupom("SITUACAO"), "A");
    EXPECT_TRUE(cupom("NUMERO_PROTOCOLO").startsWith("13524"));
    EXPECT_EQ(cupom("CHAVE_ACESSO"), chave);
    // The reply's document without its CDATA wrapping; the whole reply beside it.
    EXPECT_EQ(cupom("XML_SEFAZ"), "<nfeProc><NFe><chNFe>" + chave + "</chNFe></NFe></nfeProc>");
    // RETORNO_SEFAZ keeps the status as a field between bars, so the bars are part of the check; a
    // bare word in some message would not satisfy it.
    EXPECT_TRUE(cupom("RETORNO_SEFAZ").contains("|AUTORIZADA|"));
    // The stored batch is a header (format, batch number) followed by the coupon's own lines, and
    // the key goes in with the NFCE prefix. The same text is compared below with what the server
    // received, so TXT2 has to be written exactly as sent.
    EXPECT_TRUE(cupom("TXT2").startsWith("Formato=tx2\r\nNumLote=1\r\nINCLUIR\r\nID_A03=NFCE" + chave));
    EXPECT_TRUE(cupom("LOG_OPERACAO_VENDA").contains("Início do Envio da NFCe a SEFAZ"));
    // The tape names the key and protocol the coupon got.
    EXPECT_TRUE(naFita().contains("   Autorizado o uso da NFCe\n      Chave de acesso: " + chave + " - Protocolo: " +
                                  cupom("NUMERO_PROTOCOLO")))
        << qPrintable(naFita());
    // Nothing of it reaches the main database's coupon table.
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_PDV.CUPOM WHERE ID_CUPOM = 7001"), 0);

    // The requests as the server received them, each with the point of sale's login.
    const auto todos = servidor.requisicoes();
    ASSERT_GE(todos.size(), 3u);
    for (const auto& r : todos)
        EXPECT_EQ(r.cookie, fakes::manager::cookieLogin({erp::cnpjPontoDeVenda(), "LOJA", "caixa", senha}));
    // The mode is read before anything is posted, so the order matters here and not only the
    // presence of the request.
    EXPECT_EQ(todos[0].alvo, "/ManagerAPIWeb/nfce/modo?GetConfig=1");
    const auto envios = pedidos("/ManagerAPIWeb/nfce/envia");
    ASSERT_EQ(envios.size(), 1u);
    // The fake server decodes the form field, so this compares the decoded batch with TXT2, while
    // the two checks after it look at the raw body.
    EXPECT_EQ(envios[0].campo("arquivo"), cupom("TXT2"));
    // The batch travels encoded: its line breaks and blanks never appear raw in the body.
    EXPECT_FALSE(envios[0].corpo.contains('\n'));
    EXPECT_FALSE(envios[0].corpo.contains(' '));
    const auto consultas = pedidos("/ManagerAPIWeb/nfce/consulta");
    ASSERT_EQ(consultas.size(), 1u);
    // The consult after the posting filters by the coupon's key and asks for the highest handle
    // first, so when the server holds more than one record for a key the latest one decides the
    // coupon's state.
    EXPECT_EQ(consultas[0].parametro("Filtro"), "chave=" + chave);
    EXPECT_EQ(consultas[0].parametro("Ordem"), "handle desc");
    EXPECT_EQ(consultas[0].parametro("Visao"), "TspdNFCe");
    // The server prints an authorised coupon itself when the point of sale says "E".
    EXPECT_TRUE(pedidos("/ManagerAPIWeb/nfce/imprime").empty());

    // A second send of the authorised coupon is refused before anything goes out.
    servidor.limpaRequisicoes();
    // The coupon is now in 'A' and only typing can be sent. Clearing the recorded requests first
    // makes the empty list below mean that not even the mode query went out.
    EXPECT_FALSE(envia());
    EXPECT_TRUE(servidor.requisicoes().empty());
    EXPECT_TRUE(dialogs.Texts().join('\n').contains("Somente é permitido enviar NFCe em Digitação"));
}

// Checks the text generator alone, without a send: gerarTx2NFCe reads the coupon by id_NFCe and
// fills n.NFCe, one line per list entry. Lines are looked up by content, so only the first, the
// last and the counts fix the structure.
TEST_F(PontoDeVenda, TheCouponTextComesFromItsTables)
{
    TNFCe n;
    n.id_NFCe = erp::kSeedCupom;
    form->gerarTx2NFCe(n, fita);
    const QStringList& t = n.NFCe;
    ASSERT_FALSE(t.isEmpty());
    EXPECT_EQ(t.first(), "INCLUIR");
    EXPECT_EQ(t.last(), "SALVAR");
    // The amounts tie together: items of 149.80 and 22.60 give VPROD_W07 172.40, and the 180.00
    // paid less 172.40 gives the change of 7.60. CDV_B23 is the last digit of the access key. One
    // product description is replaced by the homologation text while the other keeps its own name.
    for (const QString linha :
         {QStringLiteral("ID_A03=NFCE") + chave, QStringLiteral("VERSAO_A02=4.00"), QStringLiteral("MOD_B06=65"),
          QStringLiteral("NNF_B08=301"), QStringLiteral("CDV_B23=") + chave.right(1),
          QStringLiteral("NATOP_B04=5102 VENDA DE MERCADORIA ADQUIRIDA DE TERCEIROS"), QStringLiteral("CNPJ_C02=12345678000195"),
          QStringLiteral("CPF_E03=12345678909"),
          QStringLiteral("XNOME_E04=NFC-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL"),
          QStringLiteral("XPROD_I04=NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL"),
          QStringLiteral("XPROD_I04=SAL MINERAL 5KG"), QStringLiteral("NCM_I05=23099010"), QStringLiteral("QCOM_I10=2.0000"),
          QStringLiteral("VPROD_W07=172.40"), QStringLiteral("VBC_W03=149.80"), QStringLiteral("tPag_YA02=01"),
          QStringLiteral("vPag_YA03=180.00"), QStringLiteral("vTroco_YA09=7.60"), QStringLiteral("Impressora=Termica Caixa 01")})
        EXPECT_TRUE(t.contains(linha)) << qPrintable(linha);
    // Two items but a single payment part: the seeded coupon has one receipt, which the payment
    // tests below split and extend.
    EXPECT_EQ(t.count("INCLUIRITEM"), 2);
    EXPECT_EQ(t.count("INCLUIRPARTE=YA"), 1);
    // A null column gives no line, and the row's key never becomes one.
    EXPECT_FALSE(t.join('\n').contains("CNPJ_E02="));
    EXPECT_FALSE(t.join('\n').contains("ID_CUPOM="));
    EXPECT_FALSE(t.join('\n').contains("VDESC_I17="));

    // An anonymous customer: no name or address lines.
    erp::exec(*pdvConn, "UPDATE NORVA_PDV.CUPOM SET CPF = '00000000000' WHERE ID_CUPOM = 7001");
    // The same record is used again, so the generator has to replace the previous text. If it
    // appended, the CPF_E03 and XNOME_E04 lines of the first run would still be there and the next
    // two checks would fail.
    form->gerarTx2NFCe(n, fita);
    EXPECT_FALSE(n.NFCe.join('\n').contains("XNOME_E04="));
    EXPECT_FALSE(n.NFCe.join('\n').contains("CPF_E03="));
}

// The payment parts: the terminal's card receipts first (a cancelled one left out), then the
// typed ones; a typed receipt carries card data only for a card payment form; the brand by
// the operator's or administrator's name; the intermediary while its note is in force.
TEST_F(PontoDeVenda, TheCouponsPaymentsCarryTheirCardsAndIntermediary)
{
    // Returns the text from the first payment part to the end, joined with bars. That lets one
    // comparison check the order and adjacency of lines, so an extra or missing line inside a part
    // breaks the match.
    const auto pagamentos = [this]() {
        TNFCe n;
        n.id_NFCe = erp::kSeedCupom;
        form->gerarTx2NFCe(n, fita);
        const QStringList& t = n.NFCe;
        return t.mid(t.indexOf("INCLUIRPARTE=YA")).join('|');
    };
    // Type 3 turns payment forms 2 and 3 into card forms. Form 1 stays as it is, so receipt 24 can
    // show that an operator and an authorisation on a non-card form are not written out.
    erp::exec(*pdvConn, "UPDATE NORVA_PDV.FORMA_PAGAMENTO SET TIPO_PAGAMENTO = 3 WHERE ID_FORMA_PAGAMENTO IN (2, 3)");
    erp::exec(*pdvConn, "INSERT INTO NORVA_PDV.OPERADORA_CARTAO (ID_OPERADORA_CARTAO, DESCRICAO, CPF_CNPJ) "
                        "VALUES (1, 'Rede Visa Electron', '01.027.058/0001-91')");
    erp::exec(*pdvConn, "INSERT INTO NORVA_PDV.ADMINISTRADORA_CARTAO (ID_ADMINISTRADORA_CARTAO, NOME) VALUES (1, 'HIPERCARD BANCO')");
    // Lowered so the receipts that count still cover the coupon: 52.40 + 60.00 + 40.00 + 20.00 =
    // 172.40. Receipt 22 is outside that sum because it is cancelled.
    erp::exec(*pdvConn, "UPDATE NORVA_PDV.CUPOM_RECEBIMENTO SET VALOR = 52.40 WHERE ID_CUPOM_RECEBIMENTO = 1");
    // Recebimentos 21-24: by the terminal, by the terminal and cancelled there, typed on a card form,
    // typed on a form that is not a card's.
    const char* const recebimentos[] = {
        "(21, 7001, 2, 60.00, 'T', 1, 'AUT123')", "(22, 7001, 2, 60.00, 'T', 1, 'AUT999')",
        "(23, 7001, 3, 40.00, 'M', NULL, 'AUT456')", "(24, 7001, 1, 20.00, NULL, 1, 'AUT000')"};
    for (const char* r : recebimentos)
        erp::exec(*pdvConn, std::string("INSERT INTO NORVA_PDV.CUPOM_RECEBIMENTO (ID_CUPOM_RECEBIMENTO, ID_CUPOM, "
                                        "ID_FORMA_PAGAMENTO, VALOR, ORIGEM, ID_OPERADORA_CARTAO, AUTORIZACAO) VALUES ") + r);
    erp::exec(*pdvConn, "UPDATE NORVA_PDV.CUPOM_RECEBIMENTO SET ID_ADMINISTRADORA_CARTAO = 1 WHERE ID_CUPOM_RECEBIMENTO = 23");
    // Receipt 22 gets both a CRT and a CNC row, receipt 21 only a CRT. The CNC row is what removes
    // a terminal receipt; the receipt's own row looks the same in both cases.
    erp::exec(*pdvConn, "INSERT INTO NORVA_PDV.TEF_OPERACAO (ID_TEF_OPERACAO, ID_CUPOM_RECEBIMENTO, TIPO_OPERACAO) "
                        "VALUES (21, 21, 'CRT'), (22, 22, 'CRT'), (23, 22, 'CNC')");

    const QString semIntermediador = pagamentos();
    // Four parts from five receipts: 21, 23, 1 and 24. The missing AUT999 below confirms that the
    // one left out is the cancelled receipt 22.
    EXPECT_EQ(semIntermediador.count("INCLUIRPARTE=YA"), 4) << qPrintable(semIntermediador);
    EXPECT_FALSE(semIntermediador.contains("AUT999"));
    // startsWith pins the terminal's receipt to the front although receipt 1 has a lower id. The
    // CNPJ loses its punctuation, tpIntegra_YA04a is 1 for the terminal and 2 for a typed receipt,
    // and brand 01 comes from the Visa in the operator's description.
    EXPECT_TRUE(semIntermediador.startsWith(
        "INCLUIRPARTE=YA|tPag_YA02=03|vPag_YA03=60.00|tpIntegra_YA04a=1|CNPJ_YA05=01027058000191|tBand_YA06=01|"
        "cAut_YA07=AUT123|SALVARPARTE=YA|"))
        << qPrintable(semIntermediador);
    // Typed on the debit card form without an operator: the administrator's brand, no CNPJ.
    EXPECT_TRUE(semIntermediador.contains(
        "|INCLUIRPARTE=YA|tPag_YA02=04|vPag_YA03=40.00|tpIntegra_YA04a=2|tBand_YA06=07|cAut_YA07=AUT456|SALVARPARTE=YA|"))
        << qPrintable(semIntermediador);
    // Cash keeps only its value and the change.
    EXPECT_TRUE(semIntermediador.contains("|INCLUIRPARTE=YA|tPag_YA02=01|vPag_YA03=60.00|vTroco_YA09=7.60|SALVARPARTE=YA|"))
        << qPrintable(semIntermediador);
    EXPECT_FALSE(semIntermediador.contains("YB"));

    // A sale through an intermediary: its CNPJ on every payment and its group after them.
    exec("INSERT INTO NORVA_PDV.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, CNPJ_INTERMEDIADOR, "
         "IDENTIFICACAO_PERFIL) VALUES (77, 'MARKETPLACE', '11222333000181', 'LOJA-4471')");
    // Two columns work together: the indicator marks the sale as made through an intermediary, and
    // the category number 77 leads to the CNPJ and the profile identification inserted above.
    erp::exec(*pdvConn, "UPDATE NORVA_PDV.CUPOM SET INDICADOR_INTERMEDIADOR = 1, SEQUENCIAL_CATEGORIA_PEDIDO = 77 "
                        "WHERE ID_CUPOM = 7001");
    const QString comIntermediador = pagamentos();
    // All four parts carry the intermediary's CNPJ, cash included. The terminal's card payment
    // shows it too, in place of the operator's CNPJ it had in the first text.
    EXPECT_EQ(comIntermediador.count("CNPJ_YA05=11222333000181"), 4) << qPrintable(comIntermediador);
    EXPECT_TRUE(comIntermediador.contains(
        "SALVARPARTE=YA|INCLUIRPARTE=YB|CNPJ_YB02=11222333000181|idCadIntTran_YB03=LOJA-4471|SALVARPARTE=YB|Impressora="))
        << qPrintable(comIntermediador);

    // Before the technical note is in force: no indicator line, no intermediary anywhere.
    erp::exec(*pdvConn, "UPDATE NORVA_PDV.NOTA_TECNICA_VIGENCIA SET DATA_VIGENCIA = SYSDATE + 30 WHERE MODELO = '65'");
    // The text is generated directly here instead of through the lambda, because the indicator
    // line has to be looked for in the whole coupon and not only from the payments on.
    TNFCe n;
    n.id_NFCe = erp::kSeedCupom;
    form->gerarTx2NFCe(n, fita);
    const QString antes = n.NFCe.join('|');
    EXPECT_FALSE(antes.contains("indIntermed_b25c=", Qt::CaseInsensitive));
    EXPECT_FALSE(antes.contains("11222333000181"));
    EXPECT_FALSE(antes.contains("YB"));
}

// The brand is searched in the operator's name by a list of patterns, so their order is part of
// the result. The single seeded receipt is turned into a card receipt with operator 1, and only
// the operator's name changes from case to case.
TEST_F(PontoDeVenda, TheCardBrandIsTheFirstPatternTheNameMatches)
{
    erp::exec(*pdvConn, "UPDATE NORVA_PDV.FORMA_PAGAMENTO SET TIPO_PAGAMENTO = 3 WHERE ID_FORMA_PAGAMENTO = 1");
    erp::exec(*pdvConn, "INSERT INTO NORVA_PDV.OPERADORA_CARTAO (ID_OPERADORA_CARTAO, DESCRICAO) VALUES (1, NULL)");
    erp::exec(*pdvConn, "UPDATE NORVA_PDV.CUPOM_RECEBIMENTO SET ID_OPERADORA_CARTAO = 1 WHERE ID_CUPOM_RECEBIMENTO = 1");
    // HIPERCARD gives 07 and HIPER alone 17, so the longer name has to be tried first or it would
    // be taken for the shorter one. AMERICAN BANK EXPRESS matches with a word in between, lower
    // case matches too, and an unknown or null name falls back to 99.
    const std::pair<const char*, const char*> casos[] = {
        {"Mastercard Maestro", "02"}, {"AMERICAN BANK EXPRESS", "03"}, {"diners international club", "05"},
        {"HIPERCARD", "07"}, {"HIPER", "17"}, {"TICKET", "27"}, {"VR BENEFICIOS", "26"},
        {"BANCO DO NORTE", "99"}, {nullptr, "99"}};
    for (const auto& [nome, codigo] : casos) {
        // A null pointer in the table becomes an empty data::Value, which is bound as NULL. It
        // must not reach QString::fromUtf8, or the column would hold text instead of no name.
        erp::exec(*pdvConn, "UPDATE NORVA_PDV.OPERADORA_CARTAO SET DESCRICAO = :1 WHERE ID_OPERADORA_CARTAO = 1",
                  {nome ? data::Value(QString::fromUtf8(nome)) : data::Value()});
        TNFCe n;
        n.id_NFCe = erp::kSeedCupom;
        form->gerarTx2NFCe(n, fita);
        EXPECT_TRUE(n.NFCe.contains(QStringLiteral("tBand_YA06=") + codigo)) << (nome ? nome : "(none)");
    }
}

// The coupon's whole text, converted by the layout's table as the server converts it and
// signed, is a valid document of the published 4.00 schema: for the NFC-e and the point of
// sale's NF-e, in the normal and the simple regime, with FCP, ST, FCP ST, an exemption, PIS
// and COFINS by rate, the customer's registrations and the technical responsible.
TEST_F(PontoDeVenda, TheCouponsTextIsAValidDocumentOfTheLayout)
{
    // Shortens the many set-up statements; all of them go to the point of sale's connection, where
    // gerarTx2NFCe reads.
    const auto pdv = [this](const char* sql) { erp::exec(*pdvConn, sql); };
    pdv("UPDATE NORVA_PDV.EMPRESA SET COMPLEMENTO = 'LOJA 2'");
    pdv("UPDATE NORVA_PDV.CLIENTE SET COMPLEMENTO = 'CASA 3', FONE = '(11) 3333-5555', INSCRICAO_ESTADUAL = '110.042.490.114', "
        "INSCRICAO_SUFRAMA = '123456789'");
    // Series 5 and number 4711 belong to the NF-e only. The NFC-e cases must go on using series 1
    // and number 301, so a mix-up of the two numberings shows in the checks below.
    pdv("UPDATE NORVA_PDV.CUPOM SET OBSERVACAO = 'Entrega na loja', SERIE_NFE = '5', NUMERO_DOCUMENTO = '4711'");
    pdv("UPDATE NORVA_PDV.PARAMETROS SET RESP_TECNICO_CNPJ = '16.716.114/0001-72', RESP_TECNICO_CONTATO = 'SUPORTE NORVA', "
        "RESP_TECNICO_EMAIL = 'suporte@norva.com.br', RESP_TECNICO_FONE = '(11) 4000-1000'");
    // Item 1: ICMS 00 with FCP; item 2: ICMS 40 exempted; item 3: ICMS 10 with ST and FCP ST.
    pdv("UPDATE NORVA_PDV.CUPOM_ITEM SET FCP_BASE = 149.80, FCP_ALIQUOTA = 2, FCP_VALOR = 3.00, PIS_BASE = 149.80, "
        "PIS_ALIQUOTA = 1.65, PIS_VALOR = 2.47, COFINS_BASE = 149.80, COFINS_ALIQUOTA = 7.6, COFINS_VALOR = 11.38 "
        "WHERE ID_CUPOM_ITEM = 1");
    // The PIS and COFINS here are 1.65% and 7.6% of 22.60, rounded to 0.37 and 1.72. Together with
    // item 1 they give the totals expected below: 2.47 + 0.37 = 2.84 and 11.38 + 1.72 = 13.10.
    pdv("UPDATE NORVA_PDV.CUPOM_ITEM SET ICMS_VALOR_DESONERADO = 4.07, ICMS_MOTIVO_DESONERACAO = '9', PIS_BASE = 22.60, "
        "PIS_ALIQUOTA = 1.65, PIS_VALOR = 0.37, COFINS_BASE = 22.60, COFINS_ALIQUOTA = 7.6, COFINS_VALOR = 1.72 "
        "WHERE ID_CUPOM_ITEM = 2");
    // The ST figures follow from the row itself: 50 plus the 30% margin gives a base of 65, 18% of
    // that is 11.70, and less the item's own ICMS of 9 leaves 2.70. FCP ST is 2% of 65, or 1.30.
    // The values are stored, so a changed rate needs its value changed with it.
    pdv("INSERT INTO NORVA_PDV.CUPOM_ITEM (ID_CUPOM_ITEM, ID_CUPOM, SEQUENCIAL_INS, CODIGO_PRODUTO, QUANTIDADE, VALOR_UNITARIO, "
        "VALOR_TOTAL, VALOR_DESCONTO, CODIGO_NATUREZA_OPERACAO, ICMS_CST, ICMS_ALIQUOTA, ICMS_BASE, ICMS_VALOR, PIS_CST, "
        "COFINS_CST, ORIGEM, VALOR_TOTAL_TRIBUTOS, ICMS_ST_MVA, ICMS_ST_BASE, ICMS_ST_ALIQUOTA, ICMS_ST_VALOR, FCP_ST_BASE, "
        "FCP_ST_ALIQUOTA, FCP_ST_VALOR) VALUES (3, 7001, 3, 10, 1, 50, 50, 0, 5102, '010', 18, 50, 9, '04', '04', 0, 10, "
        "30, 65, 18, 2.70, 65, 2, 1.30)");
    // 1.25% of 50 is 0.625, stored as 0.63. Both columns stay filled in all three cases, and the
    // generator must write the credit only in the simple regime.
    pdv("UPDATE NORVA_PDV.CUPOM_ITEM SET SN_CREDITO_ALIQUOTA = 1.25, SN_CREDITO_VALOR = 0.63 WHERE ID_CUPOM_ITEM = 3");

    erp::CertificadoTeste certificado;
    QTemporaryDir pasta;
    // The certificate has to exist before the component is given its path and password, since the
    // signing in each case below depends on it. The file lives in the temporary folder `pasta`,
    // which must outlast the loop.
    ASSERT_TRUE(notas_tx2::certificadoEmitente(pasta.path(), certificado));
    platform::fiscal::TspdNFe componente;
    componente.CaminhoCertificado = certificado.caminho;
    componente.SenhaCertificado = certificado.senha;
    // The lines the server reads for itself (printer, e-mail) and the key it makes are left
    // to it; the rest is the document.
    const QRegularExpression doServidor(
        QStringLiteral("^(ID_A03|CDV_B23|Impressora|EmailDestinatario|Assunto|Texto|AnexaPDF)="));

    // The simple regime has no FCP and no exemption of its own, and its CSOSN 201 item no ICMS
    // of its own: 222.40 of products plus 2.70 of ST and 1.30 of FCP ST.
    const struct {
        const char* caso;
        TTipoEnvioNFCe tipo;
        int regime;
        // The expected totals that depend on the regime. In the normal regime vNF is 222.40 - 4.07
        // + 2.70 + 1.30 = 222.33 and vBC is 149.80 + 50.00 = 199.80; in the simple one nothing is
        // exempted, giving 226.40, and item 3 has no base of its own, leaving 149.80.
        const char *vNF, *deson, *fcp, *vBC;
    } casos[] = {{"NFC-e", TTipoEnvioNFCe::teNFCE, 3, "222.33", "4.07", "3.00", "199.80"},
                 {"NF-e", TTipoEnvioNFCe::TeNFE, 3, "222.33", "4.07", "3.00", "199.80"},
                 {"NFC-e, simple regime", TTipoEnvioNFCe::teNFCE, 1, "226.40", "0.00", "0.00", "149.80"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // The regime selects three things that have to agree: the company's REGIME_TRIBUTARIO, the
        // items' codes, and the ICMS of item 3. Each case sets all of them again, so the cases do
        // not depend on their order.
        const bool simples = c.regime == 1;
        erp::exec(*pdvConn, "UPDATE NORVA_PDV.EMPRESA SET REGIME_TRIBUTARIO = :1", {data::Value(c.regime)});
        // The same column holds either kind of code: three digits with the origin in front for the
        // normal regime (040 comes out as CST_N12=40), or a CSOSN for the simple one (102 comes
        // out as CSOSN_N12a=102).
        erp::exec(*pdvConn, "UPDATE NORVA_PDV.CUPOM_ITEM SET ICMS_CST = CASE ID_CUPOM_ITEM WHEN 1 THEN :1 WHEN 2 THEN :2 ELSE :3 END",
                  simples ? std::vector<data::Value>{data::Value("900"), data::Value("102"), data::Value("201")}
                          : std::vector<data::Value>{data::Value("000"), data::Value("040"), data::Value("010")});
        // Only item 3 changes here. Its ST base and value stay, which is why the ST totals are the
        // same in all three cases.
        erp::exec(*pdvConn, "UPDATE NORVA_PDV.CUPOM_ITEM SET ICMS_BASE = :1, ICMS_VALOR = :2 WHERE ID_CUPOM_ITEM = 3",
                  {data::Value(simples ? 0 : 50), data::Value(simples ? 0 : 9)});
        TNFCe n;
        n.id_NFCe = erp::kSeedCupom;
        n.TipoEnvio = c.tipo;
        form->gerarTx2NFCe(n, fita);
        const QStringList& t = n.NFCe;
        const bool nfe = c.tipo == TTipoEnvioNFCe::TeNFE;
        // The totals as the authority adds them: 222.40 of products, less 4.07 exempted, plus
        // 2.70 of ST and 1.30 of FCP ST.
        for (const QString& linha : {QStringLiteral("VNF_W16=") + c.vNF, QStringLiteral("vICMSDeson_W04a=") + c.deson,
                                     QStringLiteral("VFCP_W04H=") + c.fcp, QStringLiteral("VBC_W03=") + c.vBC})
            EXPECT_TRUE(t.contains(linha)) << qPrintable(linha);
        // Totals and registration data that must not vary with the document type or regime.
        // Punctuation is dropped on the way: (11) 3333-5555 becomes 1133335555 and the
        // responsible's CNPJ keeps only its digits.
        for (const char* linha : {"VPROD_W07=222.40", "VBCST_W05=65.00", "VST_W06=2.70", "VFCPST_W06A=1.30", "VFCPSTRET_W06B=0.00",
                                  "VIPIDEVOL_W12A=0.00", "VPIS_W13=2.84", "VCOFINS_W14=13.10", "XCPL_C08=LOJA 2",
                                  "XCPL_E08=CASA 3", "FONE_E16=1133335555", "ISUF_E18=123456789",
                                  "INFCPL_Z03=Entrega na loja", "CNPJ_ZD02=16716114000172", "EMAIL_ZD05=suporte@norva.com.br"})
            EXPECT_TRUE(t.contains(QString::fromLatin1(linha))) << linha;
        // The numeric code is the coupon's id 7001 padded with zeros to eight digits, the same for
        // both document types.
        EXPECT_TRUE(t.contains("CNF_B03=00007001"));
        // Comparing the presence with a flag checks both directions: the line must be there in the
        // simple regime and must be absent in the other.
        EXPECT_EQ(t.contains("vCredICMSSN_N30=0.63"), simples);
        EXPECT_TRUE(t.contains(nfe ? "SERIE_B07=5" : "SERIE_B07=1"));
        EXPECT_TRUE(t.contains(nfe ? "NNF_B08=4711" : "NNF_B08=301"));
        // Only the NF-e names the customer's state registration.
        EXPECT_EQ(t.contains("IE_E17=110042490114"), nfe);
        // This indicator has to agree with the registration line checked just above: 1 goes with a
        // stated registration on the NF-e, 9 with the NFC-e, which leaves it out.
        EXPECT_TRUE(t.contains(nfe ? "INDIEDEST_E16A=1" : "INDIEDEST_E16A=9"));
        EXPECT_EQ(t.contains("CSOSN_N12a=102"), c.regime == 1);
        EXPECT_EQ(t.contains("CST_N12=40"), c.regime != 1);

        // Drops the lines the server handles itself before the conversion. The pattern is anchored
        // at the start and ends in the equals sign, so only whole field names match and a value
        // containing such a word stays.
        QStringList documento;
        for (const QString& l : t)
            if (!doServidor.match(l).hasMatch()) documento << l;
        // Conversion comes first and signing second, because the signature covers the finished
        // XML. The schema check that follows runs on the signed result.
        const QByteArray xml = componente.AssinarNota(componente.ConverterLoteParaXml(documento.join('\n'))).toUtf8();
        // Compares the joined error list with an empty string instead of testing a flag, so a
        // failure prints each schema error, followed by the XML that caused it.
        EXPECT_EQ(errosDoLeiaute(xml, "enviNFe_v4.00.xsd").join('\n').toStdString(), "") << xml.toStdString();
        EXPECT_TRUE(xml.contains(nfe ? "<mod>55</mod>" : "<mod>65</mod>"));
    }
}

// The same coupon is generated twice with code 17, first with the technical note in force and then
// with its date moved into the future, so only the date can explain the different outcome.
TEST_F(PontoDeVenda, PaymentCodesBeforeTheirNoteStopTheCouponsText)
{
    erp::exec(*pdvConn, "UPDATE NORVA_PDV.FORMA_PAGAMENTO SET CODIGO_FORMA_PGTO_SEFAZ = '17' WHERE ID_FORMA_PAGAMENTO = 1");
    TNFCe n;
    n.id_NFCe = erp::kSeedCupom;
    EXPECT_NO_THROW(form->gerarTx2NFCe(n, fita));
    EXPECT_TRUE(n.NFCe.contains("tPag_YA02=17"));

    // A future date alone does not stop the text: the intermediary test above also moves it ahead
    // and still gets a coupon, because its payments use none of the codes 16 to 19.
    erp::exec(*pdvConn, "UPDATE NORVA_PDV.NOTA_TECNICA_VIGENCIA SET DATA_VIGENCIA = TRUNC(SYSDATE) + 10 WHERE MODELO = '65'");
    // The generator stops with Abort, and its explanation goes to the form's own progress box, not
    // to the tape passed in. That is why the next check reads RichProgresso.
    EXPECT_THROW(form->gerarTx2NFCe(n, fita), data::Abort);
    EXPECT_TRUE(form->RichProgresso->Lines().join('\n').contains(
        "Atenção! Os Códigos de Meio de Pagamento (16, 17, 18 e 19) só estarão válidos a partir do dia "));
}

// A rejection is a regular reply, not a communication failure: the coupon returns to 'D', which
// can be sent again, and the refused document is discarded at the server by its key.
TEST_F(PontoDeVenda, ARejectedCouponIsDiscardedAndGoesBackToTyping)
{
    servidor.resultadoEnvioCupom("REJEITADA", "225", "Rejeicao: Falha no Schema XML da NFC-e");
    EXPECT_FALSE(envia());
    EXPECT_EQ(cupom("SITUACAO"), "D");
    EXPECT_TRUE(cupom("NUMERO_PROTOCOLO").isEmpty());
    const auto descartes = pedidos("/ManagerAPIWeb/nfce/descarta");
    ASSERT_EQ(descartes.size(), 1u);
    EXPECT_EQ(descartes[0].campo("chaveNota"), chave);
    EXPECT_TRUE(naFita().contains("   Rejeicao: Falha no Schema XML da NFC-e"));
    EXPECT_FALSE(naFita().contains("Autorizado"));
}

TEST_F(PontoDeVenda, FailuresShowInRedAndNothingIsWrittenAsAuthorised)
{
    // One failure: how to provoke it, a fragment the tape must then show, and the value
    // exceptionStandBy must have afterwards.
    struct Caso {
        const char* nome;
        std::function<void()> prepara;
        const char* naFita;
        bool standBy;
    };
    const Caso casos[] = {
        {"exception reply",
         [&] {
             // Error replies arrive with HTTP 200, so the status code alone does not reveal them.
             // The exception's class is the second field and its message the third; the tape shows
             // both with a blank in between.
             servidor.proxima("POST", "/ManagerAPIWeb/nfce/envia",
                              Resposta{200, "1|EspdManNFCeStandByException|O ManagerEdoc está em stand-by"});
             // The consult is scripted as well, with no record found, so the coupon's state cannot
             // be settled by a document the server might know.
             servidor.proxima("GET", "/ManagerAPIWeb/nfce/consulta", Resposta{200, "Nenhum registro encontrado"});
         },
         "EspdManNFCeStandByException O ManagerEdoc está em stand-by", true},
        {"time-out",
         [&] {
             // The client waits 150 ms while the reply takes 3000 ms, so the time-out is certain
             // without slowing the test much. The setting is not restored, so the case after it
             // runs with the short wait too.
             form->IdHTTP1.TempoRespostaMs = 150;
             servidor.proxima("POST", "/ManagerAPIWeb/nfce/envia", Resposta{200, "1|x|OK", "text/html", 3000});
         },
         "Falha na comunicação com o Manager e-Doc", false},
        {"server down", [&] { servidor.proxima("GET", "/ManagerAPIWeb/nfce/modo", Resposta{503, "down"}); },
         "respondeu com o erro HTTP 503", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Puts the coupon back to an unsent state before each case. Without it, leftovers of one
        // case could pass for the result of the next or block its send.
        erp::exec(*pdvConn, "UPDATE NORVA_PDV.CUPOM SET SITUACAO = 'D', NUMERO_PROTOCOLO = NULL, XML_SEFAZ = NULL");
        fita->Clear();
        // Replies queued but not fetched by the previous case would be served in this one. They
        // are cleared first, and only then does prepara queue its own.
        servidor.limpaRoteiro();
        c.prepara();
        EXPECT_FALSE(envia());
        EXPECT_NE(cupom("SITUACAO"), "A");
        EXPECT_TRUE(cupom("NUMERO_PROTOCOLO").isEmpty());
        EXPECT_TRUE(cupom("XML_SEFAZ").isEmpty());
        EXPECT_TRUE(naFita().contains(QString::fromUtf8(c.naFita))) << qPrintable(naFita());
        EXPECT_FALSE(naFita().contains("Autorizado"));
        // The first case sets the flag and the others expect it false on the same form, so every
        // send has to start with the flag cleared.
        EXPECT_EQ(form->exceptionStandBy, c.standBy);
        // The closing lines must also be written on the failure path, so the tape shows where a
        // failed attempt ended.
        EXPECT_TRUE(naFita().endsWith("Término do Envio da NFCe a SEFAZ\n   ----------------------------------------"));
    }
}

TEST_F(PontoDeVenda, ACancelledCouponKeepsTheServersProtocol)
{
    ASSERT_TRUE(envia());
    fita->Clear();
    // No result is checked from the call, so the outcome is read from the coupon's row, the
    // request and the tape.
    form->CancelarNFCe(erp::kSeedCupom, chave, "Cliente desistiu da compra", fita, "CAIXA", TTipoEnvioNFCe::teNFCE);
    EXPECT_EQ(cupom("SITUACAO"), "C");
    EXPECT_EQ(cupom("CANCELAMENTO_MOTIVO"), "Cliente desistiu da compra");
    EXPECT_EQ(cupom("CANCELAMENTO_USER"), "CAIXA");
    EXPECT_EQ(cupom("SITUACAO_WS_OFFLINE"), "P");
    const auto cancelamentos = pedidos("/ManagerAPIWeb/nfce/cancela");
    ASSERT_EQ(cancelamentos.size(), 1u);
    // Compares the whole form, fields and order, so an additional field would fail the test as
    // well. The company is identified by CNPJ and group, next to the key and the reason.
    EXPECT_EQ(cancelamentos[0].formulario, (fakes::manager::Campos{{"ChaveNota", chave},
                                                                    {"Justificativa", "Cliente desistiu da compra"},
                                                                    {"CNPJ", erp::cnpjPontoDeVenda()},
                                                                    {"Grupo", "LOJA"}}));
    EXPECT_FALSE(cupom("CANCELAMENTO_PROTOCOLO").isEmpty());
    // The cancellation has a protocol of its own. Storing the authorisation's number again would
    // pass the check for a filled column, hence the comparison of the two.
    EXPECT_NE(cupom("CANCELAMENTO_PROTOCOLO"), cupom("NUMERO_PROTOCOLO"));
    EXPECT_TRUE(naFita().contains("   Evento Registrado e Vinculado a NFCe!"));
}

// Three rounds with one coupon: refused without a transaction, refused inside the caller's
// transaction, and confirmed inside it. The first two must leave the coupon in 'A', as the next
// round needs it there.
TEST_F(PontoDeVenda, ACancellationTheServerDoesNotConfirmIsRolledBack)
{
    ASSERT_TRUE(envia());
    // The server answers without error, but its consult still says authorised.
    servidor.proxima("POST", "/ManagerAPIWeb/nfce/cancela", Resposta{200, "|217|Rejeicao: NFC-e nao consta na base"});
    fita->Clear();
    form->CancelarNFCe(erp::kSeedCupom, chave, "Cliente desistiu da compra", fita, "CAIXA", TTipoEnvioNFCe::teNFCE);
    EXPECT_EQ(cupom("SITUACAO"), "A");
    EXPECT_TRUE(cupom("CANCELAMENTO_DATA").isEmpty());
    EXPECT_TRUE(cupom("CANCELAMENTO_MOTIVO").isEmpty());
    EXPECT_TRUE(naFita().contains("   Rejeicao: NFC-e nao consta na base"));
    EXPECT_FALSE(naFita().contains("Evento Registrado"));
    // Without a transaction of the caller's, the method has to end the one it used itself; one
    // left open here would also disturb the StartTransaction below.
    EXPECT_FALSE(pdv.InTransaction());

    // Inside the point of sale's own transaction: the refusal takes back the booking only; the
    // caller's own write stays and its transaction stays open for it to end.
    pdv.StartTransaction();
    // An unrelated write of the caller's, made before the cancellation in the same transaction. It
    // serves as the marker: a full rollback by the method would take it away too.
    erp::exec(*pdvConn, "UPDATE NORVA_PDV.CUPOM SET EMAIL = 'caixa@loja.example' WHERE ID_CUPOM = 7001");
    // A scripted reply is used up by one request, so the refusal is queued again here, and the
    // third round, which queues none, gets the server's normal confirmation.
    servidor.proxima("POST", "/ManagerAPIWeb/nfce/cancela", Resposta{200, "|217|Rejeicao: NFC-e nao consta na base"});
    form->CancelarNFCe(erp::kSeedCupom, chave, "Cliente desistiu da compra", fita, "CAIXA", TTipoEnvioNFCe::teNFCE);
    // An ASSERT because the Commit that follows makes sense only while the caller's transaction is
    // still open.
    ASSERT_TRUE(pdv.InTransaction());
    pdv.Commit();
    EXPECT_EQ(cupom("SITUACAO"), "A");
    EXPECT_TRUE(cupom("CANCELAMENTO_DATA").isEmpty());
    EXPECT_TRUE(cupom("CANCELAMENTO_USER").isEmpty());
    EXPECT_EQ(cupom("EMAIL"), "caixa@loja.example");

    // Confirmed inside it: booked, and the caller's transaction is still the caller's to end.
    pdv.StartTransaction();
    form->CancelarNFCe(erp::kSeedCupom, chave, "Cliente desistiu da compra", fita, "CAIXA", TTipoEnvioNFCe::teNFCE);
    ASSERT_TRUE(pdv.InTransaction());
    EXPECT_EQ(cupom("SITUACAO"), "C");
    // The coupon reads 'C' before this rollback and 'A' after it, which shows that the booking was
    // written inside the caller's transaction and was not committed by the method.
    pdv.Rollback();
    EXPECT_EQ(cupom("SITUACAO"), "A");
}

// The closing of the cash register is looked up before the server is asked, so a refused
// cancellation leaves the server and the database alike. Moving the same closing to another point
// of sale then lets the cancellation through.
TEST_F(PontoDeVenda, ACouponOfAClosedCashRegisterIsNotCancelled)
{
    ASSERT_TRUE(envia());
    erp::exec(*pdvConn, "INSERT INTO NORVA_PDV.FECHAMENTO VALUES (1, 1, SYSDATE)");
    servidor.limpaRequisicoes();
    form->CancelarNFCe(erp::kSeedCupom, chave, "Cliente desistiu da compra", fita, "CAIXA", TTipoEnvioNFCe::teNFCE);
    EXPECT_EQ(cupom("SITUACAO"), "A");
    EXPECT_TRUE(cupom("CANCELAMENTO_MOTIVO").isEmpty());
    // The absence of the request matters as much as the unchanged row: a cancellation accepted by
    // the server could not be undone by refusing it locally afterwards.
    EXPECT_TRUE(pedidos("/ManagerAPIWeb/nfce/cancela").empty());
    EXPECT_TRUE(dialogs.Texts().join('\n').contains("Ocorreu um erro durante o cancelamento do Cupom! Fechamento de caixa já realizado."));
    // Another point of sale's closing does not count.
    erp::exec(*pdvConn, "UPDATE NORVA_PDV.FECHAMENTO SET SEQUENCIAL_PDV = 2");
    form->CancelarNFCe(erp::kSeedCupom, chave, "Cliente desistiu da compra", fita, "CAIXA", TTipoEnvioNFCe::teNFCE);
    EXPECT_EQ(cupom("SITUACAO"), "C");
}

TEST_F(PontoDeVenda, TheServerModeOfThePointOfSale)
{
    // The emission type is translated into the server's own mode value: 1 stays 1, 5 becomes FSDA,
    // 9 becomes 10, and 2, which has no counterpart here, is sent with an empty value instead of
    // being refused.
    const std::pair<const char*, const char*> casos[] = {{"1", "modo=1"}, {"5", "modo=FSDA"}, {"9", "modo=10"}, {"2", "modo="}};
    for (const auto& [codigo, consulta] : casos) {
        form->SetarModoManagerNFCe(codigo);
        // The newest request belongs to the call just made, so the list needs no clearing between
        // cases.
        const auto r = servidor.requisicoes().back();
        EXPECT_EQ(r.alvo, QByteArray("/ManagerAPIWeb/nfce/modo?") + consulta) << codigo;
    }
    // The status reply read into its record.
    const TStatusNFCe st = form->ConsultarStatusNFCe(fita);
    EXPECT_EQ(st.Ambiente, "2 - Homologação");
    EXPECT_EQ(st.Modo, 0);
    EXPECT_TRUE(naFita().contains("Consultando Status do Serviço..."));
}

TEST_F(PontoDeVenda, TheAddressIsNamedAsSentOnlyAfterAReplyThatIsNoError)
{
    // The second and third cases differ in how the failure arrives: as an exception text under
    // HTTP 200, or as the status 500. Both have to raise the same DataError and both have to leave
    // their reason on the tape.
    const struct {
        const char* caso;
        std::optional<Resposta> resposta;  // none: the server's own
        bool enviado;
        const char* linha;  // the reply's line on the tape
    } casos[] = {
        {"accepted", std::nullopt, true, "   OK,E-mail enviado"},
        {"an error reply", Resposta{200, "x|EspdManEmailException|Destinatario invalido"}, false, "Destinatario invalido"},
        {"an HTTP error", Resposta{500, "Internal Server Error"}, false, "500"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        fita->Clear();
        // Only scripted cases queue a reply; the accepted one takes the fake server's normal
        // answer.
        if (c.resposta) servidor.proxima("POST", "/ManagerAPIWeb/nfce/email", *c.resposta);
        bool falhou = false;
        try {
            form->EnviarEmailNFCe(erp::kSeedCupom, "cliente@exemplo.com", chave, fita, TTipoEnvioNFCe::teNFCE);
        } catch (const data::DataError&) {
            falhou = true;
        }
        EXPECT_EQ(falhou, !c.enviado);
        EXPECT_EQ(naFita().contains("E-mail enviado para:"), c.enviado) << qPrintable(naFita());
        EXPECT_TRUE(naFita().contains(QString::fromUtf8(c.linha))) << qPrintable(naFita());
        // The request went out in all three cases, so its fields are checked in the failed ones
        // too: the failure has to come from the reply and not from a send that never happened.
        const auto r = servidor.requisicoes().back();
        EXPECT_EQ(r.campo("EmailDestinatario"), "cliente@exemplo.com");
        EXPECT_EQ(r.campo("ChaveNota"), chave);
    }
}

TEST_F(PontoDeVenda, ACouponInProcessingStaysThereAndContingencyCountsAsSent)
{
    servidor.resultadoEnvioCupom("RECEBIDA", "105", "Lote em processamento");
    EXPECT_FALSE(envia());
    // Received is neither authorised nor rejected, so the coupon waits in 'P'. A discard here
    // would drop a document the authority may still authorise, hence the check that none was sent.
    EXPECT_EQ(cupom("SITUACAO"), "P");
    EXPECT_TRUE(pedidos("/ManagerAPIWeb/nfce/descarta").empty());
    EXPECT_TRUE(naFita().contains("   Lote em processamento"));

    // In FS-DA contingency any reply counts as issued in contingency: the coupon waits in
    // processing under its new emission type, and the send reports success.
    erp::exec(*pdvConn, "UPDATE NORVA_PDV.CUPOM SET SITUACAO = 'D'");
    // The two arguments are the emission code and its description. Success is reported although
    // the coupon is only in 'P', unlike the normal emission above, where the same state counts as
    // not sent.
    EXPECT_TRUE(envia(5, QStringLiteral("FSDA")));
    EXPECT_EQ(cupom("SITUACAO"), "P");
    EXPECT_EQ(cupom("TIPO_EMISSAO_NFCE"), "5");
    // Without a reason the contingency send is refused.
    erp::exec(*pdvConn, "UPDATE NORVA_PDV.CUPOM SET SITUACAO = 'D'");
    // Built by hand because this record must lack the reason; code and description alone are
    // otherwise the same contingency as before.
    TFormaEmissao semMotivo;
    semMotivo.codigo = 5;
    semMotivo.descricao = QStringLiteral("FSDA");
    servidor.limpaRequisicoes();
    EXPECT_FALSE(form->EnviarNFCe(erp::kSeedCupom, fita, semMotivo, TTipoEnvioNFCe::teNFCE));
    EXPECT_TRUE(pedidos("/ManagerAPIWeb/nfce/envia").empty());
    EXPECT_TRUE(dialogs.Texts().join('\n').contains("Informe o motivo da Contingência"));
}

// ---- after the send: resolve, re-send, XML, the points of sale's emission type ----

namespace {
// Builds one record as the server's consult returns it: thirteen fields joined by bars, where
// position gives the meaning. The first is the protocol that a re-send must store, the fifth the
// situation, the eighth the cancellation date, empty by default. A field added or dropped in the
// middle would shift all that follow.
QString linhaServidor(const QString& chave, const char* situacao, const char* cstat, const char* motivo,
                      const char* dataCancelamento = "")
{
    return QStringList{QStringLiteral("135240000000077"), chave, QString::fromLatin1(cstat), QString::fromUtf8(motivo),
                       QString::fromLatin1(situacao), QStringLiteral("Nao"), QString(), QString::fromLatin1(dataCancelamento),
                       QStringLiteral("05/03/2024 14:07:09"), QStringLiteral("301"), QStringLiteral("1"),
                       QStringLiteral("135240000000078"), QString()}
        .join('|');
}
}  // namespace

// Needs a coupon really left in 'P', so it starts with a send answered as received. The resolve
// then finds the document at the server, asks for it to be finished, and consults again to learn
// the new state.
TEST_F(PontoDeVenda, ACouponLeftInProcessingIsResolvedOnTheServer)
{
    servidor.resultadoEnvioCupom("RECEBIDA", "105", "Lote em processamento");
    EXPECT_FALSE(envia());
    ASSERT_EQ(cupom("SITUACAO"), "P");
    fita->Clear();
    servidor.limpaRequisicoes();

    const QString resposta = form->ResolverNFCe(erp::kSeedCupom, chave, fita, TTipoEnvioNFCe::teNFCE);
    // The server's raw reply is returned to the caller, while the coupon's state comes from the
    // second consult and not from this text.
    EXPECT_EQ(resposta, "OK|Documento resolvido");
    EXPECT_EQ(cupom("SITUACAO"), "A");
    EXPECT_TRUE(cupom("NUMERO_PROTOCOLO").startsWith("13524"));
    const auto resolves = pedidos("/ManagerAPIWeb/nfce/resolve");
    ASSERT_EQ(resolves.size(), 1u);
    EXPECT_EQ(resolves[0].formulario, (fakes::manager::Campos{{"chaveNota", chave}}));
    EXPECT_EQ(resolves[0].cookie, fakes::manager::cookieLogin({erp::cnpjPontoDeVenda(), "LOJA", "caixa", senha}));
    // Consulted before and after the resolve.
    EXPECT_EQ(pedidos("/ManagerAPIWeb/nfce/consulta").size(), 2u);
    EXPECT_TRUE(naFita().contains("Consultando a NFCe...\n   Resolvendo..."));
    EXPECT_TRUE(naFita().contains("   Autorizado o uso da NFCe"));

    // An authorised coupon is not resolved again.
    servidor.limpaRequisicoes();
    fita->Clear();
    // An empty result marks a refusal. The tape names the situations that can be resolved, and no
    // resolve request goes out.
    EXPECT_TRUE(form->ResolverNFCe(erp::kSeedCupom, chave, fita, TTipoEnvioNFCe::teNFCE).isEmpty());
    EXPECT_TRUE(pedidos("/ManagerAPIWeb/nfce/resolve").empty());
    EXPECT_TRUE(naFita().contains("Somente os Cupons com a situação em: Processamento, Registrado, Enviado ou Recebido"));
}

// Whatever the failure, the coupon ends in 'D' and can be sent again. The cases differ in the side
// effects: only a failure that is neither a missing handle nor a stand-by also discards the
// document at the server.
TEST_F(PontoDeVenda, AResolveThatFailsReturnsTheCouponToTyping)
{
    struct Caso {
        const char* nome;
        const char* resposta;
        bool descarta, standBy;
    };
    const Caso casos[] = {
        {"other failure", "EXCEPTION|EspdManSefazException|Falha na SEFAZ", true, false},
        {"no handle", "EXCEPTION|EspdManNFCeHandleNotFoundException|Handle inexistente", false, false},
        {"stand-by", "EXCEPTION|EspdManNFCeStandByException|Em stand-by", false, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Registered anew for each case, since the first one discards the document and the next
        // would otherwise find nothing to resolve.
        servidor.documento(chave, linhaServidor(chave, "RECEBIDA", "105", "Lote em processamento"));
        erp::exec(*pdvConn, "UPDATE NORVA_PDV.CUPOM SET SITUACAO = 'P'");
        servidor.limpaRequisicoes();
        fita->Clear();
        servidor.proxima("POST", "/ManagerAPIWeb/nfce/resolve", Resposta{200, c.resposta});
        form->ResolverNFCe(erp::kSeedCupom, chave, fita, TTipoEnvioNFCe::teNFCE);
        EXPECT_EQ(cupom("SITUACAO"), "D");
        EXPECT_TRUE(cupom("NUMERO_PROTOCOLO").isEmpty());
        // With no handle there is nothing at the server to discard, and a server in stand-by is
        // only flagged, so both expect zero requests.
        EXPECT_EQ(pedidos("/ManagerAPIWeb/nfce/descarta").size(), c.descarta ? 1u : 0u);
        EXPECT_EQ(form->exceptionStandBy, c.standBy);
        // Derives the expected line from the reply: the leading EXCEPTION field is cut off and the
        // remaining bar becomes a blank, as in "EspdManSefazException Falha na SEFAZ".
        EXPECT_TRUE(naFita().contains(QString::fromUtf8(c.resposta).section('|', 1).replace('|', ' ')));
        EXPECT_TRUE(naFita().endsWith("----------------------------------------"));
    }
    // The server down: the coupon goes back to typing as well, nothing authorised.
    erp::exec(*pdvConn, "UPDATE NORVA_PDV.CUPOM SET SITUACAO = 'P'");
    // Here the first consult fails, so the resolve is never reached; the coupon still may not stay
    // in 'P'.
    servidor.proxima("GET", "/ManagerAPIWeb/nfce/consulta", Resposta{503, "down"});
    form->ResolverNFCe(erp::kSeedCupom, chave, fita, TTipoEnvioNFCe::teNFCE);
    EXPECT_EQ(cupom("SITUACAO"), "D");
    EXPECT_TRUE(naFita().contains("HTTP 503"));
}

// A re-send consults the server before sending, and its answer decides: authorised and cancelled
// are only booked, unknown is sent or annulled, waiting is resolved. The steps share one coupon,
// so each sets the document at the server and the local state it needs.
TEST_F(PontoDeVenda, TheReSendFirstAppliesWhatTheServerKnows)
{
    TFormaEmissao normal;
    normal.codigo = 1;
    normal.descricao = QStringLiteral("Normal");
    // The argument is passed through as the last parameter of ReenviarNFCe; only the final step
    // uses 1, for a coupon with offline retries still pending.
    auto reenvia = [&](int pendente = 0) {
        return form->ReenviarNFCe(erp::kSeedCupom, fita, normal, "CAIXA", TTipoEnvioNFCe::teNFCE, pendente);
    };

    // Authorised at the server, in processing here: recorded, nothing sent.
    servidor.documento(chave, linhaServidor(chave, "AUTORIZADA", "100", "Autorizado o uso da NFC-e"));
    erp::exec(*pdvConn, "UPDATE NORVA_PDV.CUPOM SET SITUACAO = 'P'");
    EXPECT_TRUE(reenvia());
    EXPECT_EQ(cupom("SITUACAO"), "A");
    EXPECT_EQ(cupom("NUMERO_PROTOCOLO"), "135240000000077");
    EXPECT_TRUE(pedidos("/ManagerAPIWeb/nfce/envia").empty());
    EXPECT_TRUE(naFita().contains("O Cupom está AUTORIZADO na SEFAZ e no sistema não."));

    // Cancelled at the server: the cancellation booked with the server's date; not a success.
    servidor.documento(chave, linhaServidor(chave, "CANCELADA", "135", "Cancelamento homologado", "06/03/2024 09:15:00"));
    // Returns false although the booking succeeded, because the result tells whether the coupon is
    // authorised and not whether the call did its work.
    EXPECT_FALSE(reenvia());
    EXPECT_EQ(cupom("SITUACAO"), "C");
    EXPECT_EQ(cupom("CANCELAMENTO_MOTIVO"), "Cancelamento da NFCe");
    EXPECT_EQ(cupom("CANCELAMENTO_USER"), "CAIXA");
    EXPECT_EQ(cupom("CANCELAMENTO_DATA"), "06/03/2024 09:15:00");

    // Unknown to the server and left in processing: back to typing and sent again.
    form->DescartarNFCe(erp::kSeedCupom, chave, nullptr, TTipoEnvioNFCe::teNFCE);
    // The document was just discarded, so the consult finds none. The cleared protocol completes
    // the picture of a coupon that never reached the authority, and only then is a second posting
    // right.
    erp::exec(*pdvConn, "UPDATE NORVA_PDV.CUPOM SET SITUACAO = 'P', NUMERO_PROTOCOLO = NULL");
    servidor.limpaRequisicoes();
    EXPECT_TRUE(reenvia());
    EXPECT_EQ(pedidos("/ManagerAPIWeb/nfce/envia").size(), 1u);
    EXPECT_EQ(cupom("SITUACAO"), "A");

    // Unknown, and a coupon the point of sale marked to be ignored: annulled, not sent.
    form->DescartarNFCe(erp::kSeedCupom, chave, nullptr, TTipoEnvioNFCe::teNFCE);
    // The same unknown document leads to 'B' instead of a send, because the coupon is in 'I' with
    // its ignored mark at 'N'.
    erp::exec(*pdvConn, "UPDATE NORVA_PDV.CUPOM SET SITUACAO = 'I', SITUACAO_CUPOM_IGNORADO = 'N'");
    servidor.limpaRequisicoes();
    EXPECT_FALSE(reenvia());
    EXPECT_EQ(cupom("SITUACAO"), "B");
    EXPECT_TRUE(pedidos("/ManagerAPIWeb/nfce/envia").empty());
    EXPECT_TRUE(naFita().contains("Documento Não encontrado. Cupom foi ANULADA"));

    // Waiting at the server: resolved there; a late emission ends the offline retries.
    servidor.documento(chave, linhaServidor(chave, "RECEBIDA", "105", "Lote em processamento"));
    erp::exec(*pdvConn, "UPDATE NORVA_PDV.CUPOM SET SITUACAO = 'P', RESOLVER_CONTINGENCIA_OFFLINE = 1");
    servidor.proxima("POST", "/ManagerAPIWeb/nfce/resolve",
                     Resposta{200, "EXCEPTION|EspdManNFCeStandByException|Rejeição: Data-Hora de Emissão atrasada"});
    // The scripted resolve fails with a late emission, which no repetition can cure, so the
    // offline flag set to 1 just before has to drop to 0.
    EXPECT_FALSE(reenvia(1));
    EXPECT_EQ(cupom("RESOLVER_CONTINGENCIA_OFFLINE"), "0");
}

TEST_F(PontoDeVenda, TheRejectionsThatEndTheOfflineRetries)
{
    // The flag is decided from the reply's text, without regard to case: the late-emission message
    // or the stand-by class anywhere in it gives 0. A schema rejection leaves the 1 in place, so
    // that coupon remains among the retries.
    const std::pair<const char*, const char*> casos[] = {{"Rejeicao: DATA-HORA DE EMISSAO ATRASADA", "0"},
                                                         {"x|espdmannfcestandbyexception|y", "0"},
                                                         {"Rejeicao: Falha no Schema", "1"}};
    for (const auto& [resposta, esperado] : casos) {
        // Set back to 1 for each case; otherwise the 0 from the case before would hide a reply
        // that fails to clear it.
        erp::exec(*pdvConn, "UPDATE NORVA_PDV.CUPOM SET RESOLVER_CONTINGENCIA_OFFLINE = 1");
        form->TratarRejeicaoManagerNFCe(resposta, erp::kSeedCupom);
        EXPECT_EQ(cupom("RESOLVER_CONTINGENCIA_OFFLINE"), esperado) << resposta;
    }
}

TEST_F(PontoDeVenda, TheAuthorisedXmlIsRecoveredIntoTheWorkFolder)
{
    ASSERT_TRUE(envia());
    fita->Clear();
    servidor.limpaRequisicoes();
    // Queued before the call, because the method asks whether to open the file as soon as it is
    // written, and the answer has to be waiting by then.
    dialogs.Answer(ui::mrNo);
    const QString arquivo = form->RecuperarXMLNFCe(chave, fita, erp::kSeedCupom, TTipoEnvioNFCe::teNFCE);
    // In the module's private folder, never the shared temporary one.
    EXPECT_EQ(arquivo, platform::files::ArquivoTrabalho(chave + ".xml"));
    EXPECT_FALSE(QFile::exists(QDir(tmp.path()).filePath(chave + ".xml")));
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file must hold exactly the document's bytes, without the reply's other fields or its
    // CDATA wrapping.
    EXPECT_EQ(f.readAll(), "<nfeProc><NFe><chNFe>" + chave.toUtf8() + "</chNFe></NFe></nfeProc>");
    EXPECT_TRUE(naFita().contains("   Arquivo xml gerado em: " + arquivo));
    EXPECT_TRUE(dialogs.Texts().join('\n').contains("Deseja visualizar o arquivo XML referente ao cupom nº 7001?"));
    const auto consulta = servidor.requisicoes().back();
    EXPECT_EQ(consulta.parametro("Campos"), "xmldestinatario");
    // The filter also asks for the authorised situation, so the XML of a rejected or pending
    // document with the same key is not recovered.
    EXPECT_EQ(consulta.parametro("Filtro"), "chave=" + chave + " and situacao=AUTORIZADA");

    // A key the server does not know: a line, no file.
    const QString outra = erp::chaveCupomSeed(999);
    EXPECT_TRUE(form->RecuperarXMLNFCe(outra, fita, erp::kSeedCupom, TTipoEnvioNFCe::teNFCE).isEmpty());
    EXPECT_FALSE(QFile::exists(QDir(tmp.path()).filePath(outra + ".xml")));
    EXPECT_TRUE(naFita().contains("  Não foi possível recuperar o xml."));
    // A key that would name another folder is refused before any request.
    servidor.limpaRequisicoes();
    // The key becomes part of the file name, so its form is checked before it is used in a request
    // or a path. This one raises an error, while an unknown key and a blank one return an empty
    // name.
    EXPECT_THROW(form->RecuperarXMLNFCe("../../etc/x", fita, erp::kSeedCupom, TTipoEnvioNFCe::teNFCE), data::DataError);
    EXPECT_TRUE(servidor.requisicoes().empty());
    // No key: nothing at all.
    const int linhas = fita->Lines().size();
    // Two blanks count as no key. The unchanged line count shows that this case stays silent,
    // unlike the unknown key, which leaves a message on the tape.
    EXPECT_TRUE(form->RecuperarXMLNFCe("  ", fita, erp::kSeedCupom, TTipoEnvioNFCe::teNFCE).isEmpty());
    EXPECT_EQ(fita->Lines().size(), linhas);
}

TEST_F(PontoDeVenda, TheEmissionTypeOfThePointsOfSaleAndItsLog)
{
    // An inactive third point of sale beside the seeded 1 and 2. It proves that both the update
    // and the log reach the active ones only.
    erp::exec(*pdvConn, "INSERT INTO NORVA_PDV.PDV (SEQUENCIAL_PDV, CODIGO_EMPRESA, DESCRICAO, ATIVO, MODO_INTEGRACAO, "
                        "TIPO_EMISSAO) VALUES (3, 1, 'Caixa inativo', 0, 'ONLINE', '1')");
    const QDateTime quando(QDate(2024, 3, 5), QTime(10, 30, 0));
    form->AtualizarTipoEmissaoPDVs("9", TTipoConexao::tcDBE, 1, "Sem internet", quando);
    auto pdvCampo = [&](int seq, const char* coluna) {
        return erp::scalar(*pdvConn, std::string("SELECT ") + coluna + " FROM NORVA_PDV.PDV WHERE SEQUENCIAL_PDV = "
                                         + std::to_string(seq))
            .toString();
    };
    for (int seq : {1, 2}) {
        EXPECT_EQ(pdvCampo(seq, "TIPO_EMISSAO"), "9");
        EXPECT_EQ(pdvCampo(seq, "CONTINGENCIA_MOTIVO"), "Sem internet");
        EXPECT_EQ(pdvCampo(seq, "CONTINGENCIA_DATA"), "05/03/2024 10:30:00");
    }
    EXPECT_EQ(pdvCampo(3, "TIPO_EMISSAO"), "1");
    // Back to normal without a date: none stored.
    form->AtualizarTipoEmissaoPDVs("1", TTipoConexao::tcDBE, 1, "", QDateTime());
    EXPECT_EQ(pdvCampo(1, "TIPO_EMISSAO"), "1");
    // An invalid QDateTime has to be stored as NULL; the date left by the contingency before must
    // not survive the return to normal.
    EXPECT_TRUE(pdvCampo(1, "CONTINGENCIA_DATA").isEmpty());
    // It went to the point of sale's database only.
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_PDV.PDV"), 0);

    // Longer than the limit for the other points of sale, so the cut shows. The prefix up to
    // "Motivo: " has 42 characters; 42 + 300 is 342, cut to 256, which leaves 214 of the 300.
    const QString motivo(300, QLatin1Char('m'));
    form->InserirLogTipoEmissao(1, 9, 42, 1, motivo, "CAIXA", "OFFLINE", TTipoConexao::tcDBE);
    auto log = [&](int seq, const char* coluna) {
        return erp::scalar(*pdvConn, std::string("SELECT ") + coluna
                                         + " FROM NORVA_PDV.PDV_LOG_TIPO_EMISSAO WHERE SEQUENCIAL_PDV = " + std::to_string(seq))
            .toString();
    };
    // One row for each active point of sale, each with its own id. A shared id would make the
    // distinct count 1.
    EXPECT_EQ(erp::scalar(*pdvConn, "SELECT COUNT(DISTINCT ID_PDV_LOG_TIPO_EMISSAO) FROM NORVA_PDV.PDV_LOG_TIPO_EMISSAO").toInt64(), 2);
    // The point of sale that made the change keeps the reason as typed, in full; only the rows of
    // the others get the prefix naming it and the cut.
    EXPECT_EQ(log(1, "MOTIVO"), motivo);
    const QString outros = log(2, "MOTIVO");
    EXPECT_EQ(outros.size(), 256);
    EXPECT_TRUE(outros.startsWith("Tipo Emissão Alterado pelo PDV: 1 Motivo: mmm"));
    EXPECT_EQ(log(2, "TIPO_EMISSAO"), "9");
    EXPECT_EQ(log(2, "USUARIO"), "CAIXA");
    EXPECT_EQ(log(2, "ID_USUARIO"), "42");
    EXPECT_EQ(log(2, "CONTINGENCIA_FORMA"), "OFFLINE");
    EXPECT_FALSE(log(2, "DATA").isEmpty());
    // No row exists for the inactive one, and the lookup then gives an empty text.
    EXPECT_TRUE(log(3, "MOTIVO").isEmpty());
    // A quote in the reason is stored as typed.
    form->AtualizarTipoEmissaoPDVs("9", TTipoConexao::tcDBE, 1, "Queda d'agua", quando);
    // The apostrophe would end a quoted SQL text early if the reason were pasted into the
    // statement, so this check protects the binding of the value.
    EXPECT_EQ(pdvCampo(1, "CONTINGENCIA_MOTIVO"), "Queda d'agua");
}

TEST_F(PontoDeVenda, TheContingencyReasonsOfTheCompany)
{
    ui::ComboBox combo(nullptr, QStringLiteral("cbMotivo"));
    // An entry present beforehand shows that the loading appends: it must stay at the first place,
    // with the company's reasons after it.
    combo.addItem(QStringLiteral("Outro"));
    form->CarregarMotivosContingenciaNFCe(&combo);
    // An ASSERT, as the texts below are read by position: the one entry from before plus two
    // reasons.
    ASSERT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.itemText(0), "Outro");
    EXPECT_EQ(combo.itemText(1), "Sem internet");
    EXPECT_EQ(combo.itemText(2), "Servidor da SEFAZ fora do ar");
    // Nothing is preselected, so a reason is recorded only when the operator has picked one.
    EXPECT_EQ(combo.currentIndex(), -1);
}
