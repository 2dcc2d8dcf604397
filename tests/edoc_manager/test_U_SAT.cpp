// A point of sale's coupon as a CF-e through its station's SAT, against a stand-in of the
// station's SAT server on 127.0.0.1 and a point-of-sale database of its own handed to the
// manager: the coupon's text, the requests as the server gets them, the replies applied to
// the coupon, the station checks, the failures, the re-send and the cancellation.

#include "invoices/FormFixture.h"

#include "U_SAT.h"
#include "U_eDoc.h"
#include "U_eDoc_Nativo.h"
#include "erp/seed/SeedPdv.h"
#include "fakes/manager/FakeManagerServer.h"
#include "platform/data/Errors.h"
#include "platform/files/PastaTrabalho.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QUuid>

using namespace invoicetest;
using namespace edoc_manager;
using fakes::manager::FakeManagerServer;
using fakes::manager::Resposta;
using U_NORVA::TRetornoManager;

namespace {

const char* const kAmbienteSat[] = {"NORVA_SAT_CNPJ", "NORVA_SAT_GRUPO", "NORVA_SAT_USUARIO", "NORVA_SAT_SENHA"};

class Sat : public SeededFixture {
protected:
    Sat()
        : SeededFixture(20),
          senha(QStringLiteral("sat-") + QUuid::createUuid().toString(QUuid::Id128).left(10)),
          loginSat{QStringLiteral("16716114000172"), QStringLiteral("SAT"), QStringLiteral("caixa01"), senha},
          manager({erp::cnpjPontoDeVenda(), QStringLiteral("LOJA"), QStringLiteral("caixa"), senha}),
          servidorSat(loginSat)
    {
        oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", tmp.path().toUtf8());
        const QString valores[] = {loginSat.cnpj, loginSat.grupo, loginSat.usuario, loginSat.senha};
        for (int i = 0; i < 4; ++i) qputenv(kAmbienteSat[i], valores[i].toUtf8());
        pdv.AdoptHandle(pdvConn.get());
        erp::seedPontoDeVenda(*pdvConn, {QStringLiteral("http://127.0.0.1"), QString::number(manager.porta()), QStringLiteral("LOJA"),
                                         QStringLiteral("caixa"), senha, QStringLiteral("|"),
                                         QString::number(servidorSat.porta())});
        form = ui::CreateForm<TF_eDoc_Nativo>(nullptr);
        form->setarParametrosEDocNFCe(1, TTipoConexao::tcDBE, 1, TOrigemEnvio_Log::oePDV);
        fita = new ui::ProgressLog(nullptr, QStringLiteral("mmFita"));
    }
    ~Sat() override
    {
        delete fita;
        delete form;
        pdv.ReleaseHandle();
        for (const char* v : kAmbienteSat) qunsetenv(v);
        qputenv("TMPDIR", oldTmp);
    }
    QString cupom(const char* coluna)
    {
        return erp::scalar(*pdvConn, std::string("SELECT ") + coluna + " FROM NORVA_PDV.CUPOM WHERE ID_CUPOM = 7002").toString();
    }
    void sql(const std::string& s) { erp::exec(*pdvConn, s); }
    QString naFita() const { return fita->Lines().join('\n'); }
    TRetornoManager envia()
    {
        TFormaEmissao normal;
        normal.descricao = QStringLiteral("Normal");
        return form->EnviarCFeSAT(fita, normal, TTipoEnvioNFCe::TeCFE, erp::kSeedCupomSat);
    }
    void cancela() { form->CancelarCFe(cupom("CHAVE_ACESSO"), "Cliente desistiu", TTipoEnvioNFCe::TeCFE, "CAIXA", fita, 7002); }
    QStringList texto()
    {
        TSAT sat(erp::kSeedCupomSat, TTipoConexao::tcDBE);
        TNFCe n;
        n.id_NFCe = erp::kSeedCupomSat;
        sat.GerarTX2Sat(0, n, nullptr, sat.parametros());
        return n.NFCe;
    }

    QTemporaryDir tmp;
    QByteArray oldTmp;
    ui::ScriptedDialogs dialogs;
    ui::DialogsScope scope{dialogs};
    QString senha;
    fakes::manager::Login loginSat;
    FakeManagerServer manager;
    FakeManagerServer servidorSat;
    std::unique_ptr<data::Connection> pdvConn = erp::openDatabase(":memory:");
    data::Database pdv{QString::fromLatin1(BancoPontoDeVenda)};
    TF_eDoc_Nativo* form = nullptr;
    ui::ProgressLog* fita = nullptr;
};

}  // namespace

TEST_F(Sat, TheCouponTextComesFromTheColumnsOfItsTagQueries)
{
    const QStringList esperado = {
        "Formato=tx2", "IdIntegracao=7002", "INCLUIR",
        // Homologation: the SAT's test CNPJs and registration.
        "versaoDadosEnt_A03=0.08", "CNPJ_B11=22222222222222", "signAC_B12=SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT",
        "numeroCaixa_B14=001", "CNPJ_C02=11111111111111", "IE_C12=111111111111", "IM_C13=", "cRegTribISSQN_C15=",
        "indRatISSQN_C16=N", "CNPJ_E02=", "CPF_E03=12345678909", "XNOME_E04=JOAO DA SILVA", "xLgr_G02=RUA DAS FLORES",
        "nro_G03=12", "xBairro_G05=JARDIM", "xMun_G06=Sao Paulo", "UF_G07=SP", "vCFeLei12741_W22=34.30",
        "INCLUIRITEM", "nItem_H02=1", "cProd_I02=10", "xProd_I04=RACAO BOVINOS 25KG", "NCM_I05=23099010", "CFOP_I06=5102",
        "uCom_I07=SC", "qCom_I08=2.0000", "vUnCom_I09=74.90", "indRegra_I11=A", "vDesc_I12=2.50", "VITEM12741_M02=30.10",
        "Orig_N06=0", "CST_N07=00", "pICMS_N08=18.00", "CST_Q07=01", "vBC_Q08=147.30", "pPIS_Q09=0.0165", "CST_S07=01",
        "vBC_S08=147.30", "pCOFINS_S09=0.0760", "SALVARITEM",
        // Accents and ordinal marks as the SAT takes them; origin 9 as 0; quantity-based COFINS.
        "INCLUIRITEM", "nItem_H02=2", "cProd_I02=12", "xProd_I04=RACAO AGUA E SAL N. 2", "NCM_I05=23099090",
        "CEST_I05C=1701200", "CFOP_I06=5102", "uCom_I07=UN", "qCom_I08=1.5000", "vUnCom_I09=15.07", "indRegra_I11=A",
        "vOutro_I13=1.00", "VITEM12741_M02=4.20", "Orig_N06=0", "CST_N07=60", "CST_Q07=06", "CST_S07=03", "qBCProd_S11=1.50",
        "vAliqProd_S12=0.71", "SALVARITEM",
        // The card confirmed at the terminal, the typed card, the cash with the change; the
        // card cancelled at the terminal is not there.
        "INCLUIRPARTE=PAGAMENTO", "cMP_WA03=03", "vMP_WA04=100.00", "SALVARPARTE=PAGAMENTO",
        "INCLUIRPARTE=PAGAMENTO", "cMP_WA03=04", "vMP_WA04=20.00", "SALVARPARTE=PAGAMENTO",
        "INCLUIRPARTE=PAGAMENTO", "cMP_WA03=01", "vMP_WA04=60.00", "SALVARPARTE=PAGAMENTO",
        "Impressora=Termica Caixa 01", "SALVAR"};
    EXPECT_EQ(texto(), esperado);

    // Production: the company's own values; no printer line unless the server prints.
    sql("UPDATE NORVA_PDV.PARAMETROS SET IDENTIFICACAO_AMBIENTE_NFCE = 1");
    sql("UPDATE NORVA_PDV.PDV SET FORMA_IMPRESSAO = 'L'");
    QStringList t = texto();
    for (const char* linha : {"CNPJ_B11=16716114000172", "CNPJ_C02=12345678000195", "IE_C12=110042490114"})
        EXPECT_TRUE(t.contains(linha)) << linha;
    EXPECT_FALSE(t.join('\n').contains("Impressora="));
    sql("UPDATE NORVA_PDV.EMPRESA SET INSCRICAO_ESTADUAL = NULL");
    EXPECT_TRUE(texto().contains("IE_C12="));

    // No customer: a blank CNPJ line and nothing of a CPF or an address.
    sql("UPDATE NORVA_PDV.CUPOM SET CPF = '00000000000' WHERE ID_CUPOM = 7002");
    t = texto();
    EXPECT_TRUE(t.contains("CNPJ_E02="));
    for (const char* chave : {"CPF_E03=", "xLgr_G02=", "nro_G03=", "xBairro_G05=", "xMun_G06=", "UF_G07="})
        EXPECT_FALSE(t.join('\n').contains(chave)) << chave;

    // A company as customer, and a rural property with its own CNPJ and address.
    sql("UPDATE NORVA_PDV.CUPOM SET CPF = '98765432000198' WHERE ID_CUPOM = 7002");
    t = texto();
    EXPECT_TRUE(t.contains("CNPJ_E02=98765432000198"));
    EXPECT_FALSE(t.join('\n').contains("CPF_E03="));
    sql("INSERT INTO NORVA_PDV.PROPRIEDADE_RURAL VALUES (5, 'FAZENDA BOA VISTA', '11.222.333/0001-81', 'ESTRADA VICINAL KM 12', "
        "NULL, 'ZONA RURAL', '01002000')");
    sql("UPDATE NORVA_PDV.CUPOM SET CPF = '12345678909', ID_PROPRIEDADE_RURAL = 5 WHERE ID_CUPOM = 7002");
    t = texto();
    for (const char* linha : {"CNPJ_E02=11222333000181", "xLgr_G02=ESTRADA VICINAL KM 12", "nro_G03=S/N", "xBairro_G05=ZONA RURAL"})
        EXPECT_TRUE(t.contains(linha)) << linha;
    EXPECT_FALSE(t.join('\n').contains("CPF_E03="));
}

TEST_F(Sat, TheTextRoutinesOfTheDataForm)
{
    EXPECT_EQ(TF_SAT::ReplaceCaracteres("Ração ãõ Nº 1ª ËÜ ÁÇÉ ñ"), "Racao ao N. 1. eu ACE ñ");
    data::Query q(QString::fromLatin1(BancoPontoDeVenda));
    q.SQL.Add("SELECT ' ' \"Vazio\", NULL \"Nulo\", 'linha 1' || CHR(10) || '  linha 2 ' \"Texto\", 'x' \"fim\", 'y' \"Depois\" "
              "FROM DUAL");
    q.Open();
    QStringList linhas{"INCLUIR"};
    TF_SAT::GerarTags(linhas, q);
    EXPECT_EQ(linhas, (QStringList{"INCLUIR", "Vazio=", "Texto=linha 1 linha 2"}));
}

TEST_F(Sat, TheRequestsGoToTheStationsSatWithItsLoginAndTheRepliesReachTheCoupon)
{
    const TRetornoManager r = envia();
    const QString chave = servidorSat.chaveSat("7002");
    ASSERT_EQ(chave.size(), 44);
    EXPECT_EQ(r.situacao, "A");
    EXPECT_EQ(r.codigoRetorno, "100");
    // What happened to the coupon, with the SAT's number and key, not an NF-e's authorisation.
    const QString emitido = "CF-e emitido nº 000001, chave " + chave + ".";
    EXPECT_EQ(r.descricaoRetorno, emitido);
    EXPECT_EQ(cupom("SITUACAO"), "A");
    EXPECT_EQ(cupom("CHAVE_ACESSO"), chave);
    EXPECT_EQ(cupom("NUMERO_DOCUMENTO"), "000001");
    EXPECT_EQ(cupom("SERIE_NFE"), "900004019");
    // The emission date the SAT wrote year-month-day, read day/month/year.
    EXPECT_EQ(erp::scalar(*pdvConn, "SELECT TO_CHAR(DATA_AUTORIZACAO, 'YYYY-MM-DD') FROM NORVA_PDV.CUPOM WHERE ID_CUPOM = 7002")
                  .toString(),
              QDate::currentDate().toString("yyyy-MM-dd"));
    EXPECT_EQ(cupom("TXT2"), texto().join("\r\n"));
    EXPECT_TRUE(naFita().contains("Início do Envio da CFe ao SAT\n    \n      Enviando arquivo...\n      Aguardando retorno do SAT...\n"
                                  "      Processando retorno do SAT...\n      " + emitido + "\n    \n"
                                  "   Término do Envio da CFe ao SAT"))
        << qPrintable(naFita());
    EXPECT_TRUE(cupom("LOG_OPERACAO_VENDA").contains("Início do Envio da CFe ao SAT"));

    const auto pedidos = servidorSat.requisicoes();
    ASSERT_EQ(pedidos.size(), 3u);
    for (const auto& p : pedidos) EXPECT_EQ(p.cookie, fakes::manager::cookieLogin(loginSat));
    // The text is the whole body, encoded in one piece.
    EXPECT_EQ(pedidos[0].alvo, "/ManagerAPIWeb/nfce/envia");
    EXPECT_EQ(QString::fromUtf8(QByteArray::fromPercentEncoding(pedidos[0].corpo)), cupom("TXT2"));
    for (const char c : {'\n', ' ', '='}) EXPECT_FALSE(pedidos[0].corpo.contains(c)) << c;
    EXPECT_EQ(pedidos[1].caminho, "/ManagerAPIWeb/nfce/consultaoffline");
    EXPECT_EQ(pedidos[1].consulta, (fakes::manager::Campos{{"consulta", "sat"}, {"filtro", "idintegracao=7002"}}));
    // The station prints through its server ("E"), on its printer.
    EXPECT_EQ(pedidos[2].caminho, "/ManagerAPIWeb/nfce/imprime");
    EXPECT_EQ(pedidos[2].consulta, (fakes::manager::Campos{{"ChaveNota", chave},
                                                           {"Url", "0"},
                                                           {"ModoImpressao", "impressora"},
                                                           {"Impressora", "Termica Caixa 01"},
                                                           {"quantidade", "1"}}));
    EXPECT_TRUE(manager.requisicoes().empty());

    // A second consultation changes no row.
    sql("UPDATE NORVA_PDV.CUPOM SET SERIE_NFE = 'outra' WHERE ID_CUPOM = 7002");
    TSAT(erp::kSeedCupomSat, TTipoConexao::tcDBE).ConsultarCFeSAT();
    EXPECT_EQ(cupom("SERIE_NFE"), "outra");

    // The cancellation: the key alone goes, the justification stays here.
    servidorSat.limpaRequisicoes();
    fita->Clear();
    cancela();
    EXPECT_EQ(cupom("SITUACAO"), "C");
    EXPECT_EQ(cupom("CANCELAMENTO_MOTIVO"), "Cliente desistiu");
    EXPECT_EQ(cupom("CANCELAMENTO_USER"), "CAIXA");
    EXPECT_EQ(cupom("SITUACAO_WS_OFFLINE"), "P");
    EXPECT_FALSE(pdv.InTransaction());
    ASSERT_EQ(servidorSat.requisicoes().size(), 1u);
    EXPECT_EQ(servidorSat.requisicoes()[0].caminho, "/ManagerAPIWeb/nfce/cancela");
    EXPECT_EQ(servidorSat.requisicoes()[0].formulario, (fakes::manager::Campos{{"chavenota", chave}}));
    const QString cancelado = "CF-e cancelado nº 000001, chave " + chave + ".";
    EXPECT_TRUE(naFita().contains("   Cancelando CFe...\n      " + cancelado)) << qPrintable(naFita());
    // The SAT's word on it afterwards: cancelled.
    const TRetornoManager c = TSAT(erp::kSeedCupomSat, TTipoConexao::tcDBE).ConsultarCFeSAT();
    EXPECT_EQ(c.situacao, "C");
    EXPECT_EQ(c.codigoRetorno, "101");
    EXPECT_EQ(c.descricaoRetorno, cancelado);
    // Nothing of it reached the main database's coupons.
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_PDV.CUPOM WHERE ID_CUPOM = 7002"), 0);
}

TEST_F(Sat, AStationWithoutWhatTheSatNeedsIsRefused)
{
    struct Caso {
        const char* sql;
        const char* mensagem;
    };
    // Each case adds its lack to the ones before, so the order of the checks shows.
    const Caso casos[] = {
        {"UPDATE NORVA_PDV.CLIENTE SET ENDERECO = NULL",
         "O endereço do cliente não foi informado. Por favor verifique se o endereço está informado no cadastro do cliente."},
        {"UPDATE NORVA_PDV.CLIENTE SET BAIRRO = NULL",
         "O bairro do cliente não foi informado. Por favor verifique se o bairro está informado no cadastro do cliente."},
        {"UPDATE NORVA_PDV.CIDADE SET DESCRICAO = NULL",
         "O município do cliente não foi informado. Por favor verifique se o município está informado no cadastro do cliente."},
        {"DELETE FROM NORVA_PDV.CEP",
         "A UF do cliente não foi informada. Por favor verifique se o CEP do cliente está cadastrado."},
        {"UPDATE NORVA_PDV.PDV SET SAT_SIGN_AC = '  '", "A assinatura do SAT não está parametrizada."},
        {"UPDATE NORVA_PDV.PARAMETRO_EMPRESA SET SAT_ID_MODELO_DOCUMENTO = NULL",
         "O modelo de documento utilizado para o SAT não está parametrizado."},
        {"UPDATE NORVA_PDV.PDV SET SAT_VERSAO = NULL", "A versão do SAT utilizado não está parametrizada."},
        {"UPDATE NORVA_PDV.PARAMETROS SET CNPJ_SOFTWARE_HOUSE = NULL", "O CNPJ da Software House não está parametrizado."},
        {"UPDATE NORVA_PDV.PARAMETROS SET SAT_DELIMITADOR = NULL",
         "O delimitador de campo utilizado na leitura do arquivo de retorno não está configurado na norva_pdv.parametros "
         "campo sat_delimitador."},
        {"UPDATE NORVA_PDV.PDV SET SAT_PORTA = NULL",
         "Os parâmetros de comunicação do SAT não estão informados na Tela Parametros de PDV, aba SAT."},
    };
    for (const Caso& c : casos) {
        sql(c.sql);
        try {
            TSAT sat(erp::kSeedCupomSat, TTipoConexao::tcDBE);
            ADD_FAILURE() << "accepted after " << c.sql;
        } catch (const data::DataError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.mensagem)) << c.sql;
        }
    }
    // The address alone is what a station's client checks.
    EXPECT_THROW(TSAT{1.0}, data::DataError);
    sql("UPDATE NORVA_PDV.PDV SET SAT_PORTA = '4001'");
    EXPECT_NO_THROW(TSAT{1.0});
    sql("UPDATE NORVA_PDV.PDV SET SAT_IP = NULL");
    EXPECT_THROW(TSAT{1.0}, data::DataError);

    // Without a buyer no address is asked for.
    sql("UPDATE NORVA_PDV.PDV SET SAT_IP = 'http://127.0.0.1', SAT_SIGN_AC = 'AC'");
    sql("UPDATE NORVA_PDV.PARAMETROS SET SAT_DELIMITADOR = '|', CNPJ_SOFTWARE_HOUSE = '16716114000172'");
    sql("UPDATE NORVA_PDV.PDV SET SAT_VERSAO = '0.08'");
    sql("UPDATE NORVA_PDV.PARAMETRO_EMPRESA SET SAT_ID_MODELO_DOCUMENTO = 59");
    sql("UPDATE NORVA_PDV.CUPOM SET CPF = '00000000000'");
    EXPECT_NO_THROW({ TSAT sat(erp::kSeedCupomSat, TTipoConexao::tcDBE); });
    // The module's own database has no such coupon; the point of sale has no coupon 9999.
    EXPECT_THROW({ TSAT sat(erp::kSeedCupomSat, TTipoConexao::tcBDE); }, data::DataError);
    EXPECT_THROW({ TSAT sat(9999, TTipoConexao::tcDBE); }, data::DataError);
    // A send from such a station goes nowhere and says why to the caller, before any line or
    // change of the coupon.
    sql("UPDATE NORVA_PDV.PDV SET SAT_PORTA = NULL");
    try {
        envia();
        ADD_FAILURE() << "no error";
    } catch (const data::DataError& e) {
        EXPECT_TRUE(e.message().contains("Os parâmetros de comunicação do SAT não estão informados")) << qPrintable(e.message());
    }
    EXPECT_TRUE(naFita().isEmpty()) << qPrintable(naFita());
    EXPECT_EQ(cupom("SITUACAO"), "D");
    EXPECT_TRUE(servidorSat.requisicoes().empty());
}

// The station's server is sent the SAT login's password: plain http reaches only a station on
// this computer, or one the setting lets through with a warning; no scheme means https.
TEST_F(Sat, PlainHttpReachesOnlyAStationOnThisComputerUnlessTheSettingAllowsIt)
{
    const struct {
        const char* ip;
        bool permite;
        const char* erro;  // the start of the refusal; null: accepted
        bool aviso;
    } casos[] = {
        {"http://192.0.2.10", false, "Servidor do SAT: O endereço \"http://192.0.2.10\" usa http", false},
        {"ftp://192.0.2.10", true, "Servidor do SAT: O endereço \"ftp://192.0.2.10\" não usa https", false},
        {"http://192.0.2.10", true, nullptr, true},
        {"https://192.0.2.10", false, nullptr, false},
        {"http://localhost", false, nullptr, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.ip) + (c.permite ? " allowed" : ""));
        sql(std::string("UPDATE NORVA_PDV.PDV SET SAT_IP = '") + c.ip + "'");
        if (c.permite) qputenv("NORVA_SAT_PERMITE_HTTP", "1");
        else qunsetenv("NORVA_SAT_PERMITE_HTTP");
        try {
            TSAT sat(erp::kSeedCupomSat, TTipoConexao::tcDBE);
            EXPECT_EQ(c.erro, nullptr);
            EXPECT_EQ(!sat.avisoEndereco().isEmpty(), c.aviso) << qPrintable(sat.avisoEndereco());
        } catch (const data::DataError& e) {
            ASSERT_NE(c.erro, nullptr) << qPrintable(e.message());
            EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(c.erro))) << qPrintable(e.message());
        }
    }

    // The warning reaches the tape (a coupon not authorised: the SAT is not asked).
    sql("UPDATE NORVA_PDV.PDV SET SAT_IP = 'http://192.0.2.10'");
    qputenv("NORVA_SAT_PERMITE_HTTP", "1");
    servidorSat.limpaRequisicoes();
    fita->Clear();
    cancela();
    const QString aviso = "Servidor do SAT: Atenção! O endereço \"http://192.0.2.10\" usa http";
    EXPECT_TRUE(naFita().contains(aviso)) << qPrintable(naFita());
    EXPECT_TRUE(servidorSat.requisicoes().empty());
    qunsetenv("NORVA_SAT_PERMITE_HTTP");

    // Without a scheme the station is spoken to over https: the plain-http server never reads a
    // request, and the coupon is not issued.
    sql("UPDATE NORVA_PDV.PDV SET SAT_IP = '127.0.0.1'");
    fita->Clear();
    EXPECT_NE(envia().situacao, "A");
    EXPECT_TRUE(servidorSat.requisicoes().empty());
    EXPECT_NE(cupom("SITUACAO"), "A");
}

TEST_F(Sat, ACouponTheSatDoesNotKnowRaisesItsOwnError)
{
    TSAT sat(erp::kSeedCupomSat, TTipoConexao::tcDBE);
    try {
        sat.ConsultarCFeSAT();
        ADD_FAILURE() << "no error";
    } catch (const TRegistroNaoEncontrado& e) {
        EXPECT_EQ(e.message(), "O Cupom Consultado não foi encontrado no SAT.");
    }
    EXPECT_EQ(cupom("SITUACAO"), "D");
}

TEST_F(Sat, FailedSendsLeaveTheCouponUnauthorised)
{
    using Falha = FakeManagerServer::FalhaSat;
    struct Caso {
        const char* nome;
        std::function<void()> prepara;
        const char* naFita;
    };
    const QString prefixo = "Ocorreu um erro ao enviar o CF-e ao SAT. Segue abaixo o erro retornado.\r";
    const Caso casos[] = {
        {"exception", [&] { servidorSat.proximaFalhaSat(Falha::Excecao); }, " O equipamento SAT não respondeu."},
        {"refused",
         [&] { servidorSat.proxima("POST", "/ManagerAPIWeb/nfce/envia", Resposta{200, "1|x|06010|Erro de validação do conteúdo"}); },
         "Problema ao Enviar CFe ao SAT: 1|x|06010|Erro de validação do conteúdo"},
        {"empty", [&] { servidorSat.proxima("POST", "/ManagerAPIWeb/nfce/envia", Resposta{200, ""}); },
         "Problema ao Enviar CFe ao SAT: O retorno não foi preenchido pelo SAT"},
        {"another delimiter",
         [&] {
             sql("UPDATE NORVA_PDV.PARAMETROS SET SAT_DELIMITADOR = ';'");
             servidorSat.proxima("POST", "/ManagerAPIWeb/nfce/envia", Resposta{200, "1|x|06000|Emitido com sucesso"});
         },
         "O Delimitador de arquivo, para documentos do tipo CFE, configurado no sitema está diferente do Delimitador"},
        {"server down", [&] { servidorSat.proxima("POST", "/ManagerAPIWeb/nfce/envia", Resposta{503, "down"}); },
         "respondeu com o erro HTTP 503"},
        {"no login", [&] { qunsetenv("NORVA_SAT_SENHA"); }, "O acesso ao servidor do SAT não está configurado"},
        // Last: the SAT issued it, only the reply was lost on the way.
        {"cut short", [&] { servidorSat.proximaFalhaSat(Falha::Cortada); }, "Problema ao Enviar CFe ao SAT: 13524"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        fita->Clear();
        c.prepara();
        const TRetornoManager r = envia();
        EXPECT_NE(r.situacao, "A");
        EXPECT_TRUE(r.descricaoRetorno.startsWith(prefixo)) << qPrintable(r.descricaoRetorno);
        EXPECT_TRUE(r.descricaoRetorno.contains(QString::fromUtf8(c.naFita))) << qPrintable(r.descricaoRetorno);
        EXPECT_TRUE(naFita().contains(QString::fromUtf8(c.naFita)));
        EXPECT_TRUE(naFita().endsWith("Término do Envio da CFe ao SAT\n   ----------------------------------------"));
        // It went to processing before the send; a re-send takes it from there.
        EXPECT_EQ(cupom("SITUACAO"), "P");
        EXPECT_TRUE(cupom("CHAVE_ACESSO").isEmpty());
        sql("UPDATE NORVA_PDV.PARAMETROS SET SAT_DELIMITADOR = '|'");
        qputenv("NORVA_SAT_SENHA", senha.toUtf8());
    }
    // The cut-short send was issued all the same: the re-send finds it at the SAT and sends
    // nothing again.
    servidorSat.limpaRequisicoes();
    fita->Clear();
    EXPECT_TRUE(form->ReenviarCFe(fita, {}, TTipoEnvioNFCe::TeCFE, "CAIXA", erp::kSeedCupomSat));
    EXPECT_EQ(cupom("SITUACAO"), "A");
    EXPECT_EQ(cupom("CHAVE_ACESSO"), servidorSat.chaveSat("7002"));
    EXPECT_TRUE(naFita().contains("Atualização realizada!\n   CF-e emitido nº 000001, chave " + servidorSat.chaveSat("7002") + "."))
        << qPrintable(naFita());
    ASSERT_EQ(servidorSat.requisicoes().size(), 1u);
    EXPECT_EQ(servidorSat.requisicoes()[0].caminho, "/ManagerAPIWeb/nfce/consultaoffline");

    // A consultation cut short before the emission date records nothing.
    sql("UPDATE NORVA_PDV.CUPOM SET SITUACAO = 'D', DATA_AUTORIZACAO = NULL WHERE ID_CUPOM = 7002");
    servidorSat.proximaFalhaSat(Falha::Cortada);
    try {
        TSAT(erp::kSeedCupomSat, TTipoConexao::tcDBE).ConsultarCFeSAT();
        ADD_FAILURE() << "no error";
    } catch (const data::DataError& e) {
        EXPECT_TRUE(e.message().startsWith("Falha ao atualizar o cupom! ")) << qPrintable(e.message());
    }
    EXPECT_EQ(cupom("SITUACAO"), "D");
}

TEST_F(Sat, ACouponTheSatDoesNotHaveIsSentAgain)
{
    // Left in processing by an earlier attempt: back to typing, then sent.
    sql("UPDATE NORVA_PDV.CUPOM SET SITUACAO = 'P' WHERE ID_CUPOM = 7002");
    EXPECT_TRUE(form->ReenviarCFe(fita, {}, TTipoEnvioNFCe::TeCFE, "CAIXA", erp::kSeedCupomSat));
    EXPECT_EQ(cupom("SITUACAO"), "A");
    EXPECT_TRUE(naFita().contains("O Cupom Consultado não foi encontrado no SAT.")) << qPrintable(naFita());
    EXPECT_TRUE(naFita().contains("   CF-e emitido nº 000001, chave " + servidorSat.chaveSat("7002") + "."))
        << qPrintable(naFita());
    // A SAT that refuses it leaves the re-send false.
    sql("UPDATE NORVA_PDV.CUPOM SET SITUACAO = 'D' WHERE ID_CUPOM = 7002");
    servidorSat.proxima("GET", "/ManagerAPIWeb/nfce/consultaoffline", Resposta{200, "Nenhum registro foi encontrado"});
    servidorSat.proximaFalhaSat(FakeManagerServer::FalhaSat::Excecao);
    EXPECT_FALSE(form->ReenviarCFe(fita, {}, TTipoEnvioNFCe::TeCFE, "CAIXA", erp::kSeedCupomSat));
    EXPECT_EQ(cupom("SITUACAO"), "P");
    // Any other failure of the consultation reaches the caller.
    servidorSat.proxima("GET", "/ManagerAPIWeb/nfce/consultaoffline", Resposta{200, "1|EspdManSATException|Sem SAT"});
    EXPECT_THROW(form->ReenviarCFe(fita, {}, TTipoEnvioNFCe::TeCFE, "CAIXA", erp::kSeedCupomSat), data::DataError);
}

TEST_F(Sat, ACancellationTheSatRefusesIsRolledBack)
{
    ASSERT_EQ(envia().situacao, "A");
    servidorSat.proxima("POST", "/ManagerAPIWeb/nfce/cancela", Resposta{200, "|07007|Tempo limite de cancelamento excedido"});
    fita->Clear();
    cancela();
    EXPECT_EQ(cupom("SITUACAO"), "A");
    EXPECT_TRUE(cupom("CANCELAMENTO_DATA").isEmpty());
    EXPECT_TRUE(cupom("CANCELAMENTO_MOTIVO").isEmpty());
    EXPECT_FALSE(pdv.InTransaction());
    EXPECT_TRUE(naFita().contains("Problema ao Cancelar CFe pelo SAT.")) << qPrintable(naFita());
    EXPECT_TRUE(naFita().contains("07007: Tempo limite de cancelamento excedido"));
    EXPECT_FALSE(naFita().contains("CF-e cancelado"));

    // Inside the point of sale's own transaction: only the booking is taken back, the caller's
    // write stays and so does its transaction.
    pdv.StartTransaction();
    sql("UPDATE NORVA_PDV.CUPOM SET EMAIL = 'caixa@loja.example' WHERE ID_CUPOM = 7002");
    servidorSat.proxima("POST", "/ManagerAPIWeb/nfce/cancela", Resposta{200, "|07007|Tempo limite de cancelamento excedido"});
    cancela();
    ASSERT_TRUE(pdv.InTransaction());
    pdv.Commit();
    EXPECT_EQ(cupom("SITUACAO"), "A");
    EXPECT_TRUE(cupom("CANCELAMENTO_DATA").isEmpty());
    EXPECT_EQ(cupom("EMAIL"), "caixa@loja.example");

    // A closed cash register: the SAT is not asked.
    sql("INSERT INTO NORVA_PDV.FECHAMENTO VALUES (1, 1, SYSDATE)");
    servidorSat.limpaRequisicoes();
    cancela();
    EXPECT_EQ(cupom("SITUACAO"), "A");
    EXPECT_TRUE(servidorSat.requisicoes().empty());
    EXPECT_TRUE(dialogs.Texts().join('\n').contains("Ocorreu um erro durante o cancelamento do Cupom! Fechamento de caixa já realizado."));

    // A coupon not authorised is not cancelled.
    sql("DELETE FROM NORVA_PDV.FECHAMENTO");
    sql("UPDATE NORVA_PDV.CUPOM SET SITUACAO = 'D' WHERE ID_CUPOM = 7002");
    cancela();
    EXPECT_TRUE(servidorSat.requisicoes().empty());
    EXPECT_TRUE(dialogs.Texts().join('\n').contains("Somente é permitido cancelar um CFe-SAT na situação \"Autorizada\"!"));
}

TEST_F(Sat, ThePdfOfAStationThatPrintsHereComesFromItsOwnServer)
{
    sql("UPDATE NORVA_PDV.PDV SET FORMA_IMPRESSAO = 'L', NFCE_IMPRESSORA = NULL");
    // The stand-in has no PDF for it yet: the print fails after the coupon was recorded.
    const TRetornoManager r = envia();
    const QString chave = servidorSat.chaveSat("7002");
    EXPECT_EQ(cupom("SITUACAO"), "A");
    EXPECT_TRUE(r.descricaoRetorno.contains("erro HTTP 404")) << qPrintable(r.descricaoRetorno);

    servidorSat.arquivo(chave + ".pdf", "%PDF-1.4 cupom");
    servidorSat.limpaRequisicoes();
    TSAT sat(erp::kSeedCupomSat, TTipoConexao::tcDBE);
    EXPECT_EQ(sat.ImprimirCFE(chave), servidorSat.urlArquivo(chave + ".pdf"));
    EXPECT_EQ(servidorSat.requisicoes()[0].consulta,
              (fakes::manager::Campos{{"ChaveNota", chave}, {"Url", "1"}, {"ModoImpressao", "PDF"}}));
    // Downloaded into the module's private folder, never the shared temporary one.
    EXPECT_FALSE(QFile::exists(QDir(tmp.path()).filePath(chave + ".pdf")));
    QFile pdf(platform::files::ArquivoTrabalho(chave + ".pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_EQ(pdf.readAll(), "%PDF-1.4 cupom");
    // An address of another server is not fetched.
    servidorSat.proxima("GET", "/ManagerAPIWeb/nfce/imprime", Resposta{200, manager.urlArquivo(chave + ".pdf").toUtf8()});
    EXPECT_THROW(sat.ImprimirCFE(chave), data::DataError);
    EXPECT_TRUE(manager.requisicoes().empty());
}

TEST_F(Sat, ClientsAtTheSameTimeShareTheDataForm)
{
    auto primeiro = std::make_unique<TSAT>(erp::kSeedCupomSat, TTipoConexao::tcDBE);
    TF_SAT* formulario = F_SAT;
    ASSERT_NE(formulario, nullptr);
    {
        TSAT segundo(erp::kSeedCupomSat, TTipoConexao::tcDBE);
        EXPECT_EQ(F_SAT, formulario);
    }
    // The first client still has its form after the second was freed, and the other way round.
    EXPECT_EQ(F_SAT, formulario);
    EXPECT_THROW(primeiro->ConsultarCFeSAT(), TRegistroNaoEncontrado);
    primeiro.reset();
    EXPECT_EQ(F_SAT, nullptr);
}

// ---- the document-server manager's CF-e operations ----

namespace {
// The server form, handed the point-of-sale connection by a point of sale's caller.
struct FormServidorSat {
    FormServidorSat() : form(ui::CreateForm<TF_eDoc>(nullptr))
    {
        form->setarConexaoCupom(TTipoConexao::tcDBE, TOrigemEnvio_Log::oePDV);
    }
    ~FormServidorSat() { delete form; }
    TF_eDoc* form;
};
}  // namespace

TEST_F(Sat, TheServerFormSendsTheCouponThroughTheSatWithItsWholeTape)
{
    FormServidorSat s;
    TFormaEmissao normal;
    normal.codigo = 1;
    const TRetornoManager r = s.form->EnviarCFeSAT(erp::kSeedCupomSat, fita, normal, TTipoEnvioNFCe::TeCFE);
    EXPECT_EQ(r.situacao, "A");
    EXPECT_EQ(cupom("SITUACAO"), "A");
    const QString traco(40, '-');
    const QStringList esperado{"   ",
                               "   " + traco,
                               "   Início do Envio da CFe ao SAT",
                               "    ",
                               "      Enviando arquivo...",
                               "      Aguardando retorno do SAT...",
                               "      Processando retorno do SAT...",
                               "      CF-e emitido nº 000001, chave " + servidorSat.chaveSat("7002") + ".",
                               "    ",
                               "   Término do Envio da CFe ao SAT",
                               "   " + traco};
    EXPECT_EQ(fita->Lines(), esperado) << qPrintable(naFita());
    EXPECT_TRUE(cupom("LOG_OPERACAO_VENDA").contains("Processando retorno do SAT..."));
    // The SAT's server got the coupon's text; the document server nothing.
    const auto pedidos = servidorSat.requisicoes();
    ASSERT_FALSE(pedidos.empty());
    EXPECT_EQ(pedidos[0].caminho, "/ManagerAPIWeb/nfce/envia");
    EXPECT_EQ(pedidos[0].cookie, fakes::manager::cookieLogin(loginSat));
    EXPECT_EQ(QString::fromUtf8(QByteArray::fromPercentEncoding(pedidos[0].corpo)), cupom("TXT2"));
    EXPECT_TRUE(manager.requisicoes().empty());

    // Already authorised at the SAT: recorded, nothing sent again.
    servidorSat.limpaRequisicoes();
    fita->Clear();
    EXPECT_TRUE(s.form->ReenviarCFe(erp::kSeedCupomSat, fita, normal, "CAIXA", TTipoEnvioNFCe::TeCFE));
    EXPECT_TRUE(naFita().contains("Atualização realizada!\n   CF-e emitido nº 000001, chave " + servidorSat.chaveSat("7002") + "."))
        << qPrintable(naFita());
    ASSERT_EQ(servidorSat.requisicoes().size(), 1u);
    EXPECT_EQ(servidorSat.requisicoes()[0].caminho, "/ManagerAPIWeb/nfce/consultaoffline");
}

// The colour of the tape's first line holding `texto`; invalid when there is none.
QColor corNaFita(ui::ProgressLog& log, const QString& texto)
{
    for (QTextBlock b = log.document()->begin(); b.isValid(); b = b.next())
        if (b.text().contains(texto)) return b.begin().fragment().charFormat().foreground().color();
    return {};
}

// A coupon the SAT issued but reports cancelled ("C") when consulted: written green in a
// contingency emission, red in the normal one; an authorised one is green either way.
TEST_F(Sat, TheServerFormWritesACouponHeldBackInContingencyInGreen)
{
    using Falha = FakeManagerServer::FalhaSat;
    const struct {
        const char* caso;
        std::int16_t codigo;
        Falha falha;
        const char* situacao;
        const char* linha;
        ui::Color cor;
    } casos[] = {
        {"cancelled, normal emission", 1, Falha::EmitidoCancelado, "C", "   CF-e cancelado nº 000001, chave ", ui::clRed},
        {"cancelled, FS-DA", 5, Falha::EmitidoCancelado, "C", "   CF-e cancelado nº 000001, chave ", ui::clGreen},
        {"authorised, FS-DA", 5, Falha::Nenhuma, "A", "   CF-e emitido nº 000001, chave ", ui::clGreen},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        servidorSat.esqueceCuponsSat();
        sql("UPDATE NORVA_PDV.CUPOM SET SITUACAO = 'D' WHERE ID_CUPOM = 7002");
        fita->Clear();
        FormServidorSat s;
        TFormaEmissao forma;
        forma.codigo = c.codigo;
        servidorSat.proximaFalhaSat(c.falha);
        const TRetornoManager r = s.form->EnviarCFeSAT(erp::kSeedCupomSat, fita, forma, TTipoEnvioNFCe::TeCFE);
        EXPECT_EQ(r.situacao, c.situacao);
        const QStringList linhas = fita->Lines();
        ASSERT_GE(linhas.size(), 8) << qPrintable(naFita());
        const QString linha = QString::fromUtf8(c.linha) + servidorSat.chaveSat("7002") + ".";
        EXPECT_EQ(linhas[7], "   " + linha) << qPrintable(naFita());
        EXPECT_EQ(corNaFita(*fita, linha), ui::toQColor(c.cor)) << qPrintable(naFita());
    }
}

TEST_F(Sat, TheServerFormSendsAgainACouponLeftInProcessingThatTheSatDoesNotKnow)
{
    FormServidorSat s;
    sql("UPDATE NORVA_PDV.CUPOM SET SITUACAO = 'P' WHERE ID_CUPOM = 7002");
    EXPECT_TRUE(s.form->ReenviarCFe(erp::kSeedCupomSat, fita, {}, "CAIXA", TTipoEnvioNFCe::TeCFE));
    EXPECT_EQ(cupom("SITUACAO"), "A");
    const auto pedidos = servidorSat.requisicoes();
    ASSERT_GE(pedidos.size(), 2u);
    EXPECT_EQ(pedidos[0].caminho, "/ManagerAPIWeb/nfce/consultaoffline");
    EXPECT_EQ(pedidos[1].caminho, "/ManagerAPIWeb/nfce/envia");
}

TEST_F(Sat, TheServerFormCancelsOnlyWhatTheSatCancelsAndNeverAfterTheCashClosing)
{
    FormServidorSat s;
    ASSERT_EQ(envia().situacao, "A");
    const QString chave = cupom("CHAVE_ACESSO");
    sql("INSERT INTO NORVA_PDV.FECHAMENTO VALUES (1, 1, SYSDATE)");
    servidorSat.limpaRequisicoes();
    s.form->CancelarCFe(erp::kSeedCupomSat, chave, "Cliente desistiu", fita, "CAIXA", TTipoEnvioNFCe::TeCFE);
    EXPECT_EQ(cupom("SITUACAO"), "A");
    EXPECT_TRUE(cupom("CANCELAMENTO_MOTIVO").isEmpty());
    EXPECT_TRUE(servidorSat.requisicoes().empty());
    EXPECT_FALSE(pdv.InTransaction());
    EXPECT_TRUE(dialogs.Texts().contains("Ocorreu um erro durante o cancelamento do Cupom! Fechamento de caixa já realizado."))
        << qPrintable(dialogs.Texts().join('|'));

    sql("DELETE FROM NORVA_PDV.FECHAMENTO");
    fita->Clear();
    s.form->CancelarCFe(erp::kSeedCupomSat, chave, "Cliente desistiu", fita, "CAIXA", TTipoEnvioNFCe::TeCFE);
    EXPECT_EQ(cupom("SITUACAO"), "C");
    EXPECT_EQ(cupom("CANCELAMENTO_MOTIVO"), "Cliente desistiu");
    ASSERT_EQ(servidorSat.requisicoes().size(), 1u);
    EXPECT_EQ(servidorSat.requisicoes()[0].formulario, (fakes::manager::Campos{{"chavenota", chave}}));
    EXPECT_TRUE(naFita().contains("   CF-e cancelado nº 000001, chave " + chave + ".")) << qPrintable(naFita());

    // A coupon no longer authorised is refused with the warning, nothing sent.
    servidorSat.limpaRequisicoes();
    s.form->CancelarCFe(erp::kSeedCupomSat, chave, "Cliente desistiu", fita, "CAIXA", TTipoEnvioNFCe::TeCFE);
    EXPECT_TRUE(servidorSat.requisicoes().empty());
    EXPECT_TRUE(dialogs.Texts().join('\n').contains("Somente é permitido cancelar um CFe-SAT na situação \"Autorizada\"!"));

    // The booking alone, as the NFC-e operations call it: on the point-of-sale connection.
    sql("UPDATE NORVA_PDV.CUPOM SET SITUACAO = 'A', CANCELAMENTO_MOTIVO = NULL WHERE ID_CUPOM = 7002");
    s.form->registrarCancelamentoCupom("06/03/2024 09:15:00", "Outro motivo", "GERENTE", erp::kSeedCupomSat);
    EXPECT_EQ(cupom("SITUACAO"), "C");
    EXPECT_EQ(cupom("CANCELAMENTO_USER"), "GERENTE");
    EXPECT_EQ(cupom("CANCELAMENTO_DATA"), "06/03/2024 09:15:00");
}
