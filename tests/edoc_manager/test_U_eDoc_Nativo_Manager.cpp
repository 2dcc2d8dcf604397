// The manager form's client of the document-manager server, against the fake server on
// 127.0.0.1: what each request sends, how each reply is read, time-outs and dropped
// connections, the parameters and the login.

#include "invoices/FormFixture.h"

#include "U_eDoc_Nativo.h"
#include "erp/PkiTeste.h"
#include "erp/seed/SeedTx2.h"
#include "platform/files/PastaTrabalho.h"
#include "platform/data/Errors.h"
#include "fakes/manager/FakeManagerServer.h"

#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>

using namespace invoicetest;
using namespace edoc_manager;
using fakes::manager::FakeManagerServer;
using fakes::manager::Resposta;
using U_NORVA::TRetornoManager;

namespace {

// Digits only, as the printing test needs: a key with other characters gives no file name. Its
// last digit, 4, is what the consult test expects in digitoChaveAcesso.
const QString CHAVE = QStringLiteral("35240312345678000195550010000001231000001234");
// The names are in the order in which a reply line carries its values, so cstat is read from the
// third place, situacao from the fifth and serie from the eleventh. The consult test compares this
// text whole, so moving a name here without moving the reading fails.
const QString CAMPOS = QStringLiteral(
    "nprotenvio,chave,cstat,xmotivo,situacao,envemail,email,dtCancelamento,dtAutorizacao,nnf,serie,nprotcanc,"
    "xmldestinatario");

// Records the files the client hands to the desktop.
class Abertos : public QObject {
    Q_OBJECT
public:
    // Kept in order of arrival. The printing test checks that the count stays at 1 after the
    // refused addresses, which shows that nothing more was opened.
    QList<QUrl> urls;
public slots:
    // QDesktopServices finds this slot by the text "abre", at run time. A new name or another
    // parameter type would still compile, but the call would no longer arrive.
    void abre(const QUrl& u) { urls << u; }
};

// Puts a seeded database, a fake server on a port of its own and the manager form together for
// each test. The parameter row of company 1 holds the fake's address and login, but the form takes
// them only when carrega() runs. Dialog texts, application errors and the progress box are
// collected so that a test can search all three for the password.
class ManagerClient : public SeededFixture {
protected:
    // The password is random for each test, so finding it in a text the user sees cannot be a
    // chance match. senha is declared before servidor because members are built in order of
    // declaration and the server is given the finished password.
    ManagerClient()
        : SeededFixture(20),
          senha(QStringLiteral("S3nh@-") + QUuid::createUuid().toString(QUuid::Id128).left(12)),
          servidor({cnpjEmpresa(), QStringLiteral("GRUPO 1"), QStringLiteral("norva"), senha})
    {
        edoc_control::DefinePastaProgramaHospedeiro(host.path());
        // Errors that reach the application's handler are kept as text instead of being shown. The
        // lambda holds this fixture's address, which is why the destructor takes it off again.
        ui::application().OnException = [this](const std::exception& e) { errors << QString::fromUtf8(e.what()); };
        oldTmp = qgetenv("TMPDIR");
        // Set before the form is created, so that a file written to the shared temporary folder
        // would land in tmp, where the printing test looks for it.
        qputenv("TMPDIR", tmp.path().toUtf8());
        // The port is known only once the fake server runs, so it is bound as a value. Group, user
        // and password must equal those given to servidor, or it refuses the login.
        exec("UPDATE NORVA_NFE.PARAMETROS SET EDOC_HOST = 'http://127.0.0.1', EDOC_PORTA = :1, EDOC_GRUPO = 'GRUPO 1', "
             "EDOC_USUARIO = 'norva', EDOC_SENHA = :2, EDOC_DELIMITADOR = '|' WHERE CODIGO_EMPRESA = 1",
             {data::Value(servidor.porta()), data::Value(senha)});
        form = ui::CreateForm<TF_eDoc_Nativo>(nullptr);
    }
    ~ManagerClient() override
    {
        // The form goes first, while the server, the dialogs and the folders it may still use
        // exist: members are destroyed only after this body ends.
        delete form;
        edoc_control::DefinePastaProgramaHospedeiro({});
        ui::application().OnException = nullptr;
        qputenv("TMPDIR", oldTmp);
    }
    // Leaves only the digits of the registered number, so 98.765.432/0001-10 would become
    // 98765432000110. The constructor calls it while servidor is not yet built, so it may use
    // nothing but the base fixture's database.
    QString cnpjEmpresa()
    {
        QString c = scalar("SELECT CGC FROM NORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1").toString();
        return c.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    }
    // Reads the row of company 1 into the form. A test calls it before its first request and once
    // more after each UPDATE of the row that a later request has to follow.
    void carrega() { form->setarParametrosEDocNFCe(1, TTipoConexao::tcBDE, 0, TOrigemEnvio_Log::oeGerenciadoreDOC); }
    // Returns a copy, because the list it comes from is local. With an empty list the failure is
    // recorded and an empty request returned, since back() on an empty list is undefined and the
    // test goes on after ADD_FAILURE.
    fakes::manager::Requisicao ultima()
    {
        const auto r = servidor.requisicoes();
        if (r.empty()) {
            ADD_FAILURE() << "the server received nothing";
            return {};
        }
        return r.back();
    }
    QString progresso() const { return form->RichProgresso->Lines().join('\n'); }
    // What the user may see: the progress box, the boxes shown and the errors.
    QString tudoQueAparece() const { return progresso() + '\n' + dialogs.Texts().join('\n') + '\n' + errors.join('\n'); }

    QTemporaryDir host, tmp;
    QByteArray oldTmp;
    QStringList errors;
    ui::ScriptedDialogs dialogs;
    // Declared after dialogs, whose reference it holds, so it is destroyed before it.
    ui::DialogsScope scope{dialogs};
    QString senha;
    FakeManagerServer servidor;
    // Owned here: created without a parent and deleted in the destructor.
    TF_eDoc_Nativo* form = nullptr;
};

}  // namespace

TEST_F(ManagerClient, ParametersSetTheAddressTheLoginAndTheDelimiter)
{
    // Creating the form reads no parameters, so there is no address until the first load.
    EXPECT_TRUE(form->ServerURL().isEmpty());
    form->setarParametrosEDocNFCe(1, TTipoConexao::tcBDE, 0, TOrigemEnvio_Log::oePDV);
    EXPECT_EQ(form->ServerURL(), servidor.url());
    EXPECT_EQ(form->delimitador(), "|");
    EXPECT_EQ(form->fOrigemEnvioNota, TOrigemEnvio_Log::oePDV);
    // The cookie carries the company's digits as well as the three login values of the row, so a
    // wrong company shows here too.
    EXPECT_EQ(form->IdHTTP1.Cookie(), fakes::manager::cookieEnviado({cnpjEmpresa(), "GRUPO 1", "norva", senha}));

    // An address written with its scheme keeps it.
    exec("UPDATE NORVA_NFE.PARAMETROS SET EDOC_HOST = 'https://manager.example' WHERE CODIGO_EMPRESA = 1");
    carrega();
    // The port still comes from its own column and is appended to the host, whichever scheme the
    // host is written with.
    EXPECT_EQ(form->ServerURL(), QStringLiteral("https://manager.example:%1").arg(servidor.porta()));

    // A company without a parameter row changes nothing.
    const QString antes = form->ServerURL();
    form->setarParametrosEDocNFCe(999, TTipoConexao::tcBDE, 0, TOrigemEnvio_Log::oeThreadEnvio);
    EXPECT_EQ(form->ServerURL(), antes);
    // The origin passed with company 999 is not taken either: this is the one carrega() set
    // before.
    EXPECT_EQ(form->fOrigemEnvioNota, TOrigemEnvio_Log::oeGerenciadoreDOC);
}

TEST_F(ManagerClient, ThePointOfSaleConnectionGivesItsOwnServer)
{
    // The point-of-sale database the caller of the coupon operations supplies.
    auto pdvConn = erp::openDatabase(":memory:");
    // pdvConn is declared first and so outlives this object, which works on the same handle.
    data::Database pdv{QString::fromLatin1(BancoPontoDeVenda)};
    pdv.AdoptHandle(pdvConn.get());
    // Two points of sale share one parameter row but differ in printer and printing form, so only
    // the sequence number passed can explain which of these values the form ends up with.
    for (const char* sql :
         {"INSERT INTO NORVA_PDV.EMPRESA (CODIGO_EMPRESA, CGC) VALUES (1, '98.765.432/0001-10')",
          "INSERT INTO NORVA_PDV.PARAMETROS (CODIGO_EMPRESA, EDOC_HOST, EDOC_PORTA, EDOC_GRUPO, EDOC_USUARIO, EDOC_SENHA, "
          "EDOC_DELIMITADOR, VERSAO_XML_NFCE, VERSAO_XML) VALUES (1, 'localhost', 8099, 'LOJA', 'caixa', 'x', ';', '4.00', '4.00')",
          "INSERT INTO NORVA_PDV.PDV (CODIGO_EMPRESA, SEQUENCIAL_PDV, NFCE_IMPRESSORA, FORMA_IMPRESSAO, SERIE_NOTA) "
          "VALUES (1, 3, 'Termica', 'E', '2')",
          "INSERT INTO NORVA_PDV.PDV (CODIGO_EMPRESA, SEQUENCIAL_PDV, NFCE_IMPRESSORA, FORMA_IMPRESSAO, SERIE_NOTA) "
          "VALUES (1, 4, 'Outra', 'L', '3')"})
        erp::exec(*pdvConn, sql);
    // tcDBE makes the form read the NORVA_PDV tables instead of the NORVA_NFE ones, and 3 picks
    // the point of sale. The address, delimiter and login expected below differ from those of the
    // seeded company.
    form->setarParametrosEDocNFCe(1, TTipoConexao::tcDBE, 3, TOrigemEnvio_Log::oePDV);
    EXPECT_EQ(form->FtipoConexao, TTipoConexao::tcDBE);
    // Written without a scheme: https.
    EXPECT_EQ(form->ServerURL(), "https://localhost:8099");
    EXPECT_EQ(form->delimitador(), ";");
    // The company number comes from the point-of-sale table, not from the seeded company, and
    // loses its punctuation: 98.765.432/0001-10 is sent as 98765432000110.
    EXPECT_EQ(form->IdHTTP1.Cookie(), "ManagerAPIWeb=cnpj=98765432000110&grupo=LOJA&usuario=caixa&senha=x;");
    EXPECT_EQ(form->formaImpressaoNFCe, "E");
    EXPECT_EQ(form->impressoraNFCe, "Termica");
    form->setarParametrosEDocNFCe(1, TTipoConexao::tcDBE, 4, TOrigemEnvio_Log::oePDV);
    EXPECT_EQ(form->formaImpressaoNFCe, "L");
    // Point of sale 0: any of the company's.
    form->setarParametrosEDocNFCe(1, TTipoConexao::tcDBE, 0, TOrigemEnvio_Log::oePDV);
    EXPECT_EQ(form->ServerURL(), "https://localhost:8099");
    // The form lives until the fixture ends, but pdv and pdvConn end with this test, so the query
    // must let go of them first.
    form->Q_Parametros_NFCe_DBE.Close();
}

TEST_F(ManagerClient, EachMissingParameterStopsWithItsMessageInOrder)
{
    // The table follows the order of the checks. In the first round only the delimiter is NULL and
    // its message comes; in the last all six are NULL and the host's message must win. Another
    // order of checks would bring a later column's message in one of the rounds.
    const std::pair<const char*, const char*> casos[] = {
        {"EDOC_HOST", "Atenção! Host não configurado!"},       {"EDOC_PORTA", "Atenção! Porta não configurada!"},
        {"EDOC_GRUPO", "Atenção! Grupo não configurado!"},     {"EDOC_USUARIO", "Atenção! Usuario não configurado!"},
        {"EDOC_SENHA", "Atenção! Senha não configurada!"},     {"EDOC_DELIMITADOR", "Atenção! Delimitador não configurado!"}};
    // Emptied from the last to the first, so that each case has only the earlier ones set.
    for (auto it = std::rbegin(casos); it != std::rend(casos); ++it) {
        SCOPED_TRACE(it->first);
        exec("UPDATE NORVA_NFE.PARAMETROS SET " + std::string(it->first) + " = NULL WHERE CODIGO_EMPRESA = 1");
        try {
            form->setarParametrosEDocNFCe(1, TTipoConexao::tcBDE, 0, TOrigemEnvio_Log::oePDV);
            ADD_FAILURE() << "no error";
        } catch (const data::DataError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(it->second));
        }
        // A load that fails takes nothing over: no address, no cookie, and not the oePDV just
        // passed. A half-taken row would let later requests go out with mixed settings.
        EXPECT_TRUE(form->ServerURL().isEmpty());
        EXPECT_TRUE(form->IdHTTP1.Cookie().isEmpty());
        EXPECT_EQ(form->fOrigemEnvioNota, TOrigemEnvio_Log::oeGerenciadoreDOC);
    }
    // A blank value is missing too, and a line break cannot reach the cookie.
    exec("UPDATE NORVA_NFE.PARAMETROS SET EDOC_HOST = 'http://127.0.0.1', EDOC_PORTA = 1, EDOC_GRUPO = 'g', "
         "EDOC_USUARIO = 'u', EDOC_SENHA = '   ', EDOC_DELIMITADOR = '|' WHERE CODIGO_EMPRESA = 1");
    // Only the password is wrong here, three blanks, so the refusal can come from nothing else.
    // The row is filled again first because the loop left all six columns NULL.
    EXPECT_THROW(carrega(), data::DataError);
    // Put into a header as it stands, this value would end the Cookie line and begin a header of
    // its own.
    exec("UPDATE NORVA_NFE.PARAMETROS SET EDOC_SENHA = :1 WHERE CODIGO_EMPRESA = 1", {data::Value("x\r\nX-Injetado: 1")});
    try {
        carrega();
        ADD_FAILURE() << "no error";
    } catch (const data::DataError& e) {
        // The refused value is a password, so the message must not quote it.
        EXPECT_FALSE(e.message().contains("Injetado"));
    }
}

TEST_F(ManagerClient, ConsultOfOneDocumentAsSentAndRead)
{
    carrega();
    // Thirteen fields in the order of CAMPOS. The two empty ones, the cancellation date and the
    // cancellation protocol, must keep their places, or every later value would move one field to
    // the left.
    servidor.documento(CHAVE, QStringLiteral("135240000000001|%1|100|Autorizado o uso da NF-e|AUTORIZADA|S|a@b.com|"
                                             "|05/03/2024 14:07:09|123|1||<nfeProc/>")
                                  .arg(CHAVE));
    TRetornoManager r;
    form->consultarDocumentoManager(CHAVE, TTipoEnvioNFCe::TeNFE, r, 77);
    // Taken as a copy, so later requests do not change what is checked here.
    const auto q = ultima();
    EXPECT_EQ(q.metodo, "GET");
    EXPECT_EQ(q.caminho, "/ManagerAPIWeb/nfe/consulta");
    EXPECT_EQ(q.parametro("limite"), "1");
    // The whole list is compared, because the reader finds each value by its position and not by a
    // name.
    EXPECT_EQ(q.parametro("Campos"), CAMPOS);
    EXPECT_EQ(q.parametro("Visao"), "TspdNFe");
    EXPECT_EQ(q.parametro("Filtro"), "chave=" + CHAVE);
    EXPECT_EQ(q.cookie, fakes::manager::cookieLogin({cnpjEmpresa(), "GRUPO 1", "norva", senha}));
    EXPECT_EQ(q.cabecalho("User-Agent"), "Mozilla/3.0 (compatible; Indy Library)");
    EXPECT_EQ(q.cabecalho("Accept"), "*/*");

    // The id does not travel to the server: the record gets back the 77 the caller passed.
    EXPECT_EQ(r.id_documento, 77);
    EXPECT_EQ(r.protocolo, "135240000000001");
    EXPECT_EQ(r.chaveAcesso, CHAVE);
    EXPECT_EQ(r.digitoChaveAcesso, "4");
    EXPECT_EQ(r.codigoRetorno, "100");
    EXPECT_EQ(r.descricaoRetorno, "Autorizado o uso da NFe");
    // Callers get a single letter here, while the server's own word stays in descricaoSituacao.
    EXPECT_EQ(r.situacao, "A");
    EXPECT_EQ(r.descricaoSituacao, "AUTORIZADA");
    EXPECT_EQ(r.eMailEnviado, "S");
    EXPECT_EQ(r.destinatariosEmail, "a@b.com");
    EXPECT_TRUE(r.dataCancelamento.isEmpty());
    EXPECT_EQ(r.dataAutorizacao, "05/03/2024 14:07:09");
    EXPECT_EQ(r.numero_documento, "123");
    EXPECT_EQ(r.serie_documento, "1");
    EXPECT_TRUE(r.protocoloCancelamento.isEmpty());
    EXPECT_EQ(r.xmlDestinatario, "<nfeProc/>");

    // NFC-e: its own path and view; 150 is authorised out of time.
    servidor.documento(CHAVE, QStringLiteral("1|%1|150|x|AUTORIZADA|N||||1|1|").arg(CHAVE));
    TRetornoManager c;
    form->consultarDocumentoManager(CHAVE, TTipoEnvioNFCe::teNFCE, c, 5);
    EXPECT_EQ(ultima().caminho, "/ManagerAPIWeb/nfce/consulta");
    EXPECT_EQ(ultima().parametro("Visao"), "TspdNFCe");
    // The reply's motive is only "x", so this text is made from the code 150 and the kind of
    // document, not copied from the server.
    EXPECT_EQ(c.descricaoRetorno, QStringLiteral("Autorizado o uso da NFCe, Autorização Fora Do Prazo"));
    servidor.documento(CHAVE, QStringLiteral("1|%1|100|x|AUTORIZADA|N||||1|1|").arg(CHAVE));
    // The same record is used again, so the wording for 150 must be replaced and not kept or added
    // to.
    form->consultarDocumentoManager(CHAVE, TTipoEnvioNFCe::teNFCE, c, 5);
    EXPECT_EQ(c.descricaoRetorno, "Autorizado o uso da NFCe");

    // A document the server does not know.
    TRetornoManager n;
    form->consultarDocumentoManager(QStringLiteral("1"), TTipoEnvioNFCe::TeNFE, n, 1);
    // No error is raised for an unknown key. The server's sentence lands in the protocol field,
    // and the empty situation is what tells a caller that there is no document.
    EXPECT_EQ(n.protocolo, "Nenhum registro encontrado");
    EXPECT_TRUE(n.situacao.isEmpty());
    EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join('\n').toStdString();
}

TEST_F(ManagerClient, ConsultLineSituationWordsAndMotives)
{
    carrega();
    // The situation word gives the letter, but some motives override it. REJEITADA is D with
    // "falha no schema" and P with "Duplicidade de NF-e", "Consumo indevido" or a time-out. A NULL
    // motive turns REGISTRADA into P but leaves AUTORIZADA at A and CANCELADA at C, while an empty
    // motive leaves REGISTRADA as it is. Words without a letter come back unchanged.
    const struct {
        const char* situacao;
        const char* motivo;
        const char* esperado;
    } casos[] = {
        {"AUTORIZADA", "Autorizado", "A"},
        {"autorizada", "Autorizado", "A"},
        {"CANCELADA", "Cancelamento homologado", "C"},
        {"DENEGADA", "Uso denegado", "G"},
        {"REJEITADA", "Rejeição: falha no schema", "D"},
        {"INUTILIZADA", "", "D"},
        {"REGISTRADA", "", "REGISTRADA"},
        {"ENVIADA", "", "ENVIADA"},
        {"RECEBIDA", "", "RECEBIDA"},
        {"REJEITADA", "Rejeição: Duplicidade de NF-e", "P"},
        {"REJEITADA", "Consumo indevido", "P"},
        {"REJEITADA", "Rejeição: existe nfe ja autorizado com essa numeração", "P"},
        {"REJEITADA", "Lote em processamento", "P"},
        {"REJEITADA", "InvalidContentType", "P"},
        {"REJEITADA", "Operation timed out", "P"},
        {"REJEITADA", "NF-e não consta na base de dados da SEFAZ", "P"},
        {"REJEITADA", "NF-e nao consta na base de dados da SEFAZ", "P"},
        {"REGISTRADA", "Documento enviado", "P"},
        {"AUTORIZADA", "motivo NULL", "A"},
        {"CANCELADA", "null", "C"},
        {"REGISTRADA", "NULL", "P"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.situacao) + " / " + c.motivo);
        TRetornoManager r;
        // The code is 999 in each case, so the result can depend only on the word and the motive.
        // The line is handed straight to the reader, without a request.
        form->lerRetornoConsultaManager(QStringLiteral("p|%1|999|%2|%3|N||||9|1||").arg(CHAVE, QString::fromUtf8(c.motivo),
                                                                                       QString::fromUtf8(c.situacao)),
                                        r, 1, TTipoEnvioNFCe::teNFCE);
        EXPECT_EQ(r.situacao, QString::fromUtf8(c.esperado));
    }
    // A line that ends after the series takes the series from the rest of the line.
    TRetornoManager s;
    // Here d is the ninth field, 9 the tenth and 001 the eleventh, with no delimiter after it. The
    // series stays text, so its leading zeros are kept, and the two fields that would follow are
    // left empty.
    form->lerRetornoConsultaManager(QStringLiteral("p|%1|100|ok|AUTORIZADA|N|||d|9|001").arg(CHAVE), s, 1, TTipoEnvioNFCe::teNFCE);
    EXPECT_EQ(s.numero_documento, "9");
    EXPECT_EQ(s.serie_documento, "001");
    EXPECT_TRUE(s.protocoloCancelamento.isEmpty());
    EXPECT_TRUE(s.xmlDestinatario.isEmpty());
    // Another delimiter, the one configured.
    form->IdHTTP1.configura({{}, {}, {}, {}, {}, {}, QStringLiteral(";;")});
    TRetornoManager o;
    // With ";;" configured, the single bar in "ok|x" is ordinary text. The line stops at the fifth
    // field, and the situation is still read from it.
    form->lerRetornoConsultaManager(QStringLiteral("p;;%1;;100;;ok|x;;CANCELADA").arg(CHAVE), o, 1, TTipoEnvioNFCe::teNFCE);
    EXPECT_EQ(o.descricaoRetorno, "ok|x");
    EXPECT_EQ(o.situacao, "C");
    EXPECT_EQ(o.descricaoSituacao, "CANCELADA");
}

TEST_F(ManagerClient, ErrorRepliesRaiseWithTheirName)
{
    carrega();
    for (const char* nome : {"EspdManNFCeStandByException", "EspdManNFCeHandleNotFoundException",
                             "EspdManNFeHandleNotFoundException", "EspdManNFSeJaExiste"}) {
        SCOPED_TRACE(nome);
        // The name is the second field and the message is all that follows it, so the bar before
        // "com barra" belongs to the message and must survive.
        const QString r = QStringLiteral("EXCEPTION|%1|Mensagem do servidor|com barra").arg(QString::fromLatin1(nome));
        // The same test of the reply without the throw, for callers that want to decide for
        // themselves. Both methods have to agree on what an error line is.
        EXPECT_TRUE(form->validaExceptionSemRetornarExcecao(r));
        try {
            form->validaException(r);
            ADD_FAILURE() << "no error";
        } catch (const EManagerException& e) {
            EXPECT_EQ(e.nome(), nome);
            EXPECT_EQ(e.message(), QString::fromLatin1(nome) + " Mensagem do servidor|com barra");
        }
    }
    // The first field may be anything when the second names the server's exception; a reply
    // whose text merely holds the word is no error line.
    EXPECT_THROW(form->validaException("qualquer|EspdManException|erro: exception no servidor"), EManagerException);
    EXPECT_FALSE(form->validaExceptionSemRetornarExcecao("x|y|uma exception"));
    // Anything else passes untouched.
    EXPECT_NO_THROW(form->validaException("135|102|Inutilizacao homologada"));
    EXPECT_FALSE(form->validaExceptionSemRetornarExcecao("OK"));

    // Discarding: the server's exception inside the manager's own message.
    servidor.proxima("POST", "/ManagerAPIWeb/nfe/descarta",
                     Resposta{200, "EXCEPTION|EspdManNFeHandleNotFoundException|Documento nao encontrado"});
    QString resposta;
    try {
        form->descartarDocumentoManager(CHAVE, TTipoEnvioNFCe::TeNFE, resposta);
        ADD_FAILURE() << "no error";
    } catch (const data::DataError& e) {
        // The name and the message are joined by a blank, as validaException does, and then put
        // after the operation's own sentence, so the user sees which step failed and why.
        EXPECT_EQ(e.message(), "Problemas ao descartar no Manager e-Doc! EspdManNFeHandleNotFoundException Documento nao "
                               "encontrado");
    }
    EXPECT_EQ(ultima().campo("chaveNota"), CHAVE);
}

TEST_F(ManagerClient, DocumentRequestsSendTheirFieldsEncoded)
{
    carrega();
    // Values with "&", "=", blanks and accents arrive intact, whatever the request.
    const QString justificativa = QStringLiteral("Erro de digitação & valor=errado; preço 100%");
    TRetornoManager c;
    form->cancelarDocumentoManager(CHAVE, justificativa, c, TTipoEnvioNFCe::teNFCE, 3);
    auto q = ultima();
    EXPECT_EQ(q.metodo, "POST");
    EXPECT_EQ(q.caminho, "/ManagerAPIWeb/nfce/cancela");
    // The whole form is compared, so a field too many or too few fails just as a wrong value does.
    EXPECT_EQ(q.formulario, (fakes::manager::Campos{{"ChaveNota", CHAVE},
                                                     {"Justificativa", justificativa},
                                                     {"CNPJ", cnpjEmpresa()},
                                                     {"Grupo", "GRUPO 1"}}));
    EXPECT_FALSE(q.corpo.contains(' '));
    // The "=" inside the value must arrive escaped. Sent as it stands, the text after "&" would be
    // read as a second field with the value "errado; preço 100%".
    EXPECT_FALSE(q.corpo.contains("valor=errado"));
    EXPECT_EQ(q.cabecalho("Content-Type"), "application/x-www-form-urlencoded");
    // For a cancellation the first field of the reply goes to the cancellation protocol, not to
    // the protocol of the authorisation.
    EXPECT_EQ(c.protocoloCancelamento, "135240000009999");
    EXPECT_EQ(c.codigoRetorno, "135");
    EXPECT_EQ(c.descricaoRetorno, "Evento registrado e vinculado a NF-e");

    // Voiding: the server year's last two digits.
    QString resposta;
    TRetornoManager v;
    // The first two values are the series and the first number; the last number, "12", comes only
    // after the motive. All of them are text, so a swap would compile.
    form->inutilizarDocumentoManager("1", "10", resposta, TTipoEnvioNFCe::TeNFE, justificativa, "12", &v);
    q = ultima();
    EXPECT_EQ(q.caminho, "/ManagerAPIWeb/nfe/inutiliza");
    // Built as the client has to build it: 2005 % 100 is 5, padded to "05". The date is the
    // database server's, because this machine's clock could already be in another year.
    const QString ano = QString::number(U_NORVA::RetornaDataServidor().date().year() % 100).rightJustified(2, '0');
    EXPECT_EQ(q.formulario, (fakes::manager::Campos{{"Ano", ano}, {"Serie", "1"}, {"NFIni", "10"}, {"NFFin", "12"},
                                                     {"CNPJ", cnpjEmpresa()}, {"Justificativa", justificativa}}));
    EXPECT_EQ(v.protocolo, "135240000008888");
    EXPECT_EQ(v.codigoRetorno, "102");
    EXPECT_EQ(v.descricaoRetorno, "Inutilizacao de numero homologado");
    // The record also keeps the raw reply, the same text that comes back through resposta.
    EXPECT_EQ(v.retorno_completo, resposta);

    // E-mail: the whole text of its lines encoded as one.
    const QString emails = QStringLiteral("joão@exemplo.com.br; compras&fiscal@exemplo.com");
    form->enviarEmailDocumentoManager(emails, CHAVE, resposta, TTipoEnvioNFCe::TeNFE);
    q = ultima();
    EXPECT_EQ(q.caminho, "/ManagerAPIWeb/nfe/email");
    // Even the signs between names and values are escaped here, unlike in the cancellation, where
    // only the values are. Encoding field by field would leave a plain "=" in the body.
    EXPECT_FALSE(q.corpo.contains('='));
    EXPECT_FALSE(q.corpo.contains('&'));
    EXPECT_EQ(q.formulario, (fakes::manager::Campos{{"EmailDestinatario", emails}, {"ChaveNota", CHAVE}}));
    EXPECT_EQ(resposta, "OK,E-mail enviado");

    // Resolve: the reply returned unread, even an error one.
    servidor.proxima("POST", "/ManagerAPIWeb/nfce/resolve", Resposta{200, "EXCEPTION|EspdManNFCeStandByException|espera"});
    form->resolverDocumentoManager(CHAVE, TTipoEnvioNFCe::teNFCE, resposta);
    EXPECT_EQ(ultima().caminho, "/ManagerAPIWeb/nfce/resolve");
    EXPECT_EQ(ultima().campo("chaveNota"), CHAVE);
    // No error is raised for a reply that validaException would refuse, so a caller of this method
    // has to check the text itself.
    EXPECT_EQ(resposta, "EXCEPTION|EspdManNFCeStandByException|espera");

    // A key with URL characters cannot change the query.
    TRetornoManager r;
    // Without encoding, "&" would add a second Visao to the query and "#" would cut off what
    // follows it. The filter checked below must hold the key letter for letter.
    form->consultarDocumentoManager(QStringLiteral("1&Visao=Outra#x"), TTipoEnvioNFCe::TeNFE, r, 1);
    EXPECT_EQ(ultima().parametro("Visao"), "TspdNFe");
    EXPECT_EQ(ultima().parametro("Filtro"), "chave=1&Visao=Outra#x");
}

TEST_F(ManagerClient, VoidingRepliesWithTheCallerAskingForErrors)
{
    carrega();
    QString resposta;
    // Granted (102) is a success, even with an exception word in the reply.
    servidor.proxima("POST", "/ManagerAPIWeb/nfce/inutiliza",
                     Resposta{200, "135240000000001|102|Inutilizacao homologada (exception ignorada)"});
    // The last argument, true, asks for errors to be raised. The code 102 has to be looked at
    // before the word "exception" is searched for, or a granted voiding would be reported as
    // failed.
    EXPECT_NO_THROW(form->inutilizarDocumentoManager("1", "1", resposta, TTipoEnvioNFCe::teNFCE, "m", "1", nullptr, true));
    // A rejection raises without its first two fields.
    servidor.proxima("POST", "/ManagerAPIWeb/nfce/inutiliza", Resposta{200, "0|241|Rejeicao: Um numero da faixa ja foi utilizado"});
    try {
        form->inutilizarDocumentoManager("1", "1", resposta, TTipoEnvioNFCe::teNFCE, "m", "1", nullptr, true);
        ADD_FAILURE() << "no error";
    } catch (const data::DataError& e) {
        // "0|241|" is dropped and only the server's sentence is left for the user.
        EXPECT_EQ(e.message(), "Rejeicao: Um numero da faixa ja foi utilizado");
    }
    servidor.proxima("POST", "/ManagerAPIWeb/nfce/inutiliza", Resposta{200, "EXCEPTION|EspdManException|falhou"});
    EXPECT_THROW(form->inutilizarDocumentoManager("1", "1", resposta, TTipoEnvioNFCe::teNFCE, "m", "1", nullptr, true),
                 data::DataError);
    // Not asked: the reply comes back for the caller to read.
    servidor.proxima("POST", "/ManagerAPIWeb/nfce/inutiliza", Resposta{200, "EXCEPTION|EspdManException|falhou"});
    // The last two arguments are left to their defaults: no record is filled and no error is
    // raised, for the same reply that raised just above.
    EXPECT_NO_THROW(form->inutilizarDocumentoManager("1", "1", resposta, TTipoEnvioNFCe::teNFCE, "m", "1"));
    EXPECT_EQ(resposta, "EXCEPTION|EspdManException|falhou");
}

TEST_F(ManagerClient, AuthorisedXmlComesOutOfItsCdata)
{
    carrega();
    // The reply wraps the document twice: in the CDATA marks and with a line-end mark of two
    // backslashes and "linedelimiter" before the closing one. Both must go, since either would
    // spoil the XML.
    servidor.proxima("GET", "/ManagerAPIWeb/nfe/consulta",
                     Resposta{200, "<![CDATA[<nfeProc versao=\"4.00\"><NFe/></nfeProc>\\\\linedelimiter]]>"});
    QString xml;
    form->buscarXmlDocumentoManager(CHAVE, TTipoEnvioNFCe::TeNFE, xml);
    EXPECT_EQ(xml, "<nfeProc versao=\"4.00\"><NFe/></nfeProc>");
    const auto q = ultima();
    EXPECT_EQ(q.parametro("Campos"), "xmldestinatario");
    // Only an authorised document is asked for, so a rejected one under the same key does not give
    // its XML.
    EXPECT_EQ(q.parametro("Filtro"), "chave=" + CHAVE + " and situacao=AUTORIZADA");
    EXPECT_EQ(q.parametro("Limite"), "100");
    EXPECT_EQ(q.parametro("Inicio"), "0");
    EXPECT_EQ(q.parametro("Ordem"), "handle desc");
    // The filter and the order both hold blanks, and a blank ends the address in an HTTP request
    // line. They must be escaped, or the server would read a shorter address.
    EXPECT_FALSE(q.alvo.contains(' '));

    servidor.proxima("GET", "/ManagerAPIWeb/nfce/consulta", Resposta{200, "EXCEPTION|EspdManNFCeHandleNotFoundException|nada"});
    EXPECT_THROW(form->buscarXmlDocumentoManager(CHAVE, TTipoEnvioNFCe::teNFCE, xml), EManagerException);
    EXPECT_EQ(ultima().caminho, "/ManagerAPIWeb/nfce/consulta");
}

TEST_F(ManagerClient, ASlowADroppedAndAnAbsentServerAreClearErrorsInTheProgressBox)
{
    carrega();
    // The limit is 300 ms and the reply comes after 3000. The 2500 checked below lies between the
    // two, so passing it proves that the client gave up by itself and did not wait for the reply.
    form->IdHTTP1.TempoRespostaMs = 300;
    servidor.proxima("GET", "/ManagerAPIWeb/nfe/status", Resposta{200, "tarde demais", "text/html", 3000});
    // The client raises; telling the user is the caller's, once.
    const auto falha = [&](const QString& caminho) {
        try {
            form->getManager(caminho);
        } catch (const data::DataError& e) {
            return QString::fromUtf8(e.what());
        }
        ADD_FAILURE() << "no error for " << caminho.toStdString();
        return QString();
    };
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(falha("/ManagerAPIWeb/nfe/status").startsWith("Falha na comunicação com o Manager e-Doc: "));
    EXPECT_LT(t.elapsed(), 2500);
    EXPECT_TRUE(form->RichProgresso->Lines().filter("Falha na comunicação").isEmpty()) << progresso().toStdString();

    // Raised again so that the dropped connection ends the next request, and not the time limit.
    form->IdHTTP1.TempoRespostaMs = 5000;
    servidor.proxima("POST", "/ManagerAPIWeb/nfe/resolve", Resposta{200, "", "text/html", 0, true});
    QString resposta;
    EXPECT_THROW(form->resolverDocumentoManager(CHAVE, TTipoEnvioNFCe::TeNFE, resposta), data::DataError);

    // The same client goes on after a failure.
    EXPECT_EQ(form->getManager("/ManagerAPIWeb/nfe/modo?GetConfig=1"), "Modo=Normal\r\nNumeroAutomatico=0");

    // An HTTP error status, and a server that is not there.
    EXPECT_TRUE(falha("/ManagerAPIWeb/nada").contains("HTTP 404"));
    const int porta = servidor.porta();
    exec("UPDATE NORVA_NFE.PARAMETROS SET EDOC_PORTA = 1 WHERE CODIGO_EMPRESA = 1");
    // The new port counts only after this reload; without it the request would still go to the
    // running server.
    carrega();
    EXPECT_THROW(form->getManager("/ManagerAPIWeb/nfe/status"), data::DataError);
    // Makes sure the fake server was not itself on port 1, so the failure above really is that of
    // an absent server.
    EXPECT_NE(porta, 1);
    // Nothing of the login reached the user.
    EXPECT_FALSE(tudoQueAparece().contains(senha));
    EXPECT_FALSE(tudoQueAparece().contains("ManagerAPIWeb=cnpj"));
}

TEST_F(ManagerClient, AnHttpsAddressIsSpokenWithTheServerCertificateVerified)
{
    // A server whose certificate no authority of this machine signed.
    const erp::ParPem ac = erp::criaAutoridadeTeste(QStringLiteral("AC de teste"));
    const erp::ParPem cert = erp::emiteCertificadoTeste(ac, QStringLiteral("127.0.0.1"), erp::UsoCertificado::Servidor);
    FakeManagerServer seguro({cnpjEmpresa(), QStringLiteral("GRUPO 1"), QStringLiteral("norva"), senha},
                             fakes::manager::CertificadoServidor{cert.certificado, cert.chave});
    exec("UPDATE NORVA_NFE.PARAMETROS SET EDOC_HOST = 'https://127.0.0.1', EDOC_PORTA = :1 WHERE CODIGO_EMPRESA = 1",
         {data::Value(seguro.porta())});
    carrega();
    EXPECT_EQ(form->ServerURL(), seguro.url());
    EXPECT_THROW(form->getManager("/ManagerAPIWeb/nfe/status"), data::DataError);
    // The check belongs to the TLS handshake, before any HTTP is sent. An empty log shows that the
    // cookie with the password never left the client.
    EXPECT_TRUE(seguro.requisicoes().empty()) << "nothing may reach an unverified server";
    EXPECT_FALSE(tudoQueAparece().contains(senha));
}

TEST_F(ManagerClient, TheServerRefusesAnotherLoginAndKnowsEveryRoute)
{
    carrega();
    for (const QByteArray& rota : FakeManagerServer::rotas()) {
        SCOPED_TRACE(rota.toStdString());
        // A route is a method, a blank and a path: "GET /ManagerAPIWeb/cte/modo" is cut after its
        // first blank.
        const QString caminho = QString::fromLatin1(rota.mid(rota.indexOf(' ') + 1));
        // A single field with a meaningless name is enough to reach a route, but not to satisfy
        // the ones that check their fields. Those are told apart below.
        const QString r = rota.startsWith("GET") ? form->getManager(caminho) : form->postManager(caminho, "a=1");
        // The CT-e voiding checks its fields as the real server does: a known route all the same.
        if (rota.endsWith("/cte/inutiliza")) {
            EXPECT_TRUE(r.contains(QStringLiteral("nao informado"))) << r.toStdString();
            continue;
        }
        // So do the CT-e and MD-Fe events, sends, resolutions, discards and mode changes:
        // refused, not unknown. The NFS-e paths check their fields too (the export aside,
        // which is a 200 with the file's address).
        static const QRegularExpression dfe(QStringLiteral("/(cte|mdfe)/(envia|resolve|descarta)$"));
        // Three NFS-e routes, voiding, printing and mode, are left out of the group expected to
        // refuse and must answer without an error, as checked at the end of the loop.
        const bool nfse = rota.contains("/nfse/") && !rota.endsWith("/nfse/inutiliza") && !rota.endsWith("/nfse/imprime") &&
                          !rota.endsWith("/nfse/modo");
        if (nfse || rota.endsWith("/mdfe/encerra") || rota.endsWith("/cte/cancela") || rota.endsWith("/mdfe/cancela") ||
            dfe.match(QString::fromLatin1(rota)).hasMatch() ||
            rota == "GET /ManagerAPIWeb/cte/modo" || rota == "GET /ManagerAPIWeb/mdfe/modo") {
            // A refusal names one of the server's exceptions, while an unknown path would say "Not
            // Found". Checking both keeps the two cases apart.
            EXPECT_TRUE(r.contains(QStringLiteral("EspdMan"))) << r.toStdString();
            EXPECT_FALSE(r.contains(QStringLiteral("Not Found"))) << r.toStdString();
            continue;
        }
        EXPECT_FALSE(form->validaExceptionSemRetornarExcecao(r)) << r.toStdString();
    }
    exec("UPDATE NORVA_NFE.PARAMETROS SET EDOC_SENHA = 'outra' WHERE CODIGO_EMPRESA = 1");
    carrega();
    // A refused login is an ordinary reply: getManager returns it without raising, and only
    // validaException turns it into an error. Code that skips that check would take the refusal
    // for data.
    const QString r = form->getManager("/ManagerAPIWeb/nfe/status");
    EXPECT_THROW(form->validaException(r), EManagerException);
    EXPECT_FALSE(tudoQueAparece().contains(senha));
}

TEST_F(ManagerClient, StatusRepliesOfNfeAndNfce)
{
    // Each situation comes as the service's code and its text, whatever the code's width.
    const QString nfe = QStringLiteral("[Status]\r\nAMBIENTE=2 - Homologação|MODOATUAL=SVCAN|SCAN=108|"
                                       "Inoperante|NORMAL=107|Em operação|\r\n[Estatística]\r\nx=1");
    const TStatusNFCe s = form->ValidarStatusNFeParametros(nfe);
    EXPECT_EQ(s.Ambiente, "2 - Homologação");
    EXPECT_EQ(s.SitScan, "Inoperante");
    EXPECT_EQ(s.SitSefaz, "Em operação");
    EXPECT_EQ(s.Modo, 4);

    // Each reply read fresh: a word the table does not know leaves the mode at 0.
    const struct {
        const char* palavra;
        int nfe, nfce;
    } modos[] = {{"Normal", 0, 0}, {"FSDA", 1, 1}, {"FS", 1, 1}, {"DPEC", 2, 2}, {"SCAN", 3, 3},
                 {"SVCAN", 4, 0},  {"EPEC", 4, 0}, {"SVCRS", 5, 0}, {"Outro", 0, 0}};
    for (const auto& m : modos) {
        SCOPED_TRACE(m.palavra);
        const QString w = QString::fromLatin1(m.palavra);
        // The codes here have twelve digits where the reply above has three, so a reader that
        // skipped a fixed number of characters would go wrong on one of them.
        EXPECT_EQ(form->ValidarStatusNFeParametros("AMBIENTE=1|MODOATUAL=" + w +
                                                   "|SCAN=123456789012|X|NORMAL=123456789012|Y|[Estatística]")
                      .Modo,
                  m.nfe);
        EXPECT_EQ(form->ValidarStatusNFCe("AMBIENTE=1|MODOATUAL=" + w + "|NORMAL=abc|SCAN=abc|X|NORMAL=abc|Y|[Estatística]")
                      .Modo,
                  m.nfce);
    }
    // NORMAL= stands here twice. Taking the first would give "SCAN=1" as the service's text, so
    // the one after SCAN must be used. The environment ends at a semicolon here, not at a bar.
    const TStatusNFCe c = form->ValidarStatusNFCe("AMBIENTE=1 - Produção;MODOATUAL=FS|NORMAL=107|SCAN=1|Ativo|NORMAL=1070|Ok|[Estatística]");
    EXPECT_EQ(c.Ambiente, "1 - Produção");
    EXPECT_EQ(c.SitScan, "Ativo");
    EXPECT_EQ(c.SitSefaz, "Ok");
    // A reply without the markers gives empty values and no error.
    const TStatusNFCe v = form->ValidarStatusNFCe("Servidor em manutenção");
    EXPECT_TRUE(v.Ambiente.isEmpty());
    EXPECT_EQ(v.Modo, 0);
}

TEST_F(ManagerClient, ExpiredCertificateShowsThePanelAndDisablesTheButtons)
{
    const QString r = QStringLiteral("EXCEPTION|EspdManException|Certificado vencido em 01/02/2024 - renove o certificado");
    // Does more than answer: the same call switches the panel, the two groups and the buttons.
    EXPECT_TRUE(form->verificarCertificadoVencido(r));
    // The form is never shown in this test, so isVisible() would be false for each of its parts.
    // isVisibleTo tells whether the part would show once the form did.
    EXPECT_TRUE(form->pnlStatusComunicacaoManager->isVisibleTo(form));
    EXPECT_FALSE(form->GroupBoxProgresso->isVisibleTo(form));
    EXPECT_FALSE(form->GroupBoxEdoc->isVisibleTo(form));
    EXPECT_FALSE(form->btnEnvia->isEnabled());
    // The exception's first two fields are gone and the text begins at "Certificado vencido". The
    // expected text also stops before "o certificado", and the blank at its end counts in the
    // comparison.
    EXPECT_EQ(form->MemoMensagemFalhaComunicacao->Text(), "\n\nAtenção! Certificado vencido em 01/02/2024 - renove ");
    EXPECT_TRUE(form->MemoMensagemFalhaComunicacao->font().bold());

    // An ordinary reply undoes all of it, so the form recovers with the next good answer and needs
    // no restart.
    EXPECT_FALSE(form->verificarCertificadoVencido("[Status] AMBIENTE=2"));
    EXPECT_FALSE(form->pnlStatusComunicacaoManager->isVisibleTo(form));
    EXPECT_TRUE(form->GroupBoxProgresso->isVisibleTo(form));
    EXPECT_TRUE(form->btnEnvia->isEnabled());
}

TEST_F(ManagerClient, PrintingFetchesThePdfOnlyFromTheConfiguredServer)
{
    carrega();
    Abertos abertos;
    // The recorder stands in for the desktop, so no viewer starts. The setting holds for the whole
    // process and is taken off again before the end of this test.
    QDesktopServices::setUrlHandler("file", &abertos, "abre");
    servidor.arquivo(CHAVE + ".pdf", "%PDF-1.4 danfe");
    // An empty result means success here; errors come as exceptions.
    EXPECT_EQ(form->ImprimirNFe_NFCeManagerEdoc("9", CHAVE, TTipoEnvioNFCe::TeNFE, "I"), "");
    const auto log = servidor.requisicoes();
    // Asserted, because the two entries are read by index below. The first request asks for the
    // document's address and the second fetches the file from it.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].caminho, "/ManagerAPIWeb/nfe/imprime");
    EXPECT_EQ(log[0].parametro("chavenota"), CHAVE);
    EXPECT_EQ(log[0].parametro("url"), "1");
    EXPECT_EQ(log[0].parametro("ModoImpressao"), "PDF");
    EXPECT_EQ(log[1].caminho, "/ManagerAPIWeb/arquivos/" + CHAVE.toLatin1() + ".pdf");
    // In the module's private folder, never the shared temporary one.
    const QString arquivo = platform::files::ArquivoTrabalho(CHAVE + ".pdf");
    // The constructor pointed TMPDIR at tmp, so a copy in the shared temporary folder would show
    // up here.
    EXPECT_FALSE(QFile::exists(QDir(tmp.path()).filePath(CHAVE + ".pdf")));
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "%PDF-1.4 danfe");
    ASSERT_EQ(abertos.urls.size(), 1);
    EXPECT_EQ(abertos.urls[0].toLocalFile(), QFileInfo(arquivo).absoluteFilePath());
    f.close();
    // Removed so that the loop below starts without the file; a leftover would look like one
    // written from a refused address.
    QFile::remove(arquivo);

    // An address elsewhere is not fetched and nothing is written.
    // (localhost is this very server under another name: a fetch there would show in its log.)
    for (const QString& fora : {QStringLiteral("http://localhost:%1/ManagerAPIWeb/arquivos/%2.pdf").arg(servidor.porta()).arg(CHAVE),
                                QStringLiteral("https://127.0.0.1:%1/ManagerAPIWeb/arquivos/%2.pdf").arg(servidor.porta()).arg(CHAVE),
                                QStringLiteral("file:///etc/passwd"),
                                QStringLiteral("http://usuario@127.0.0.1:%1/x.pdf").arg(servidor.porta())}) {
        // Each address breaks the rule in its own way: another host name, another scheme, a local
        // file, and a user name in front of the right host. The port is the right one in the three
        // that have one, so a matching port alone must not be enough.
        SCOPED_TRACE(fora.toStdString());
        // With the log emptied, the single request expected below is the print request itself, and
        // a second one would be the forbidden fetch.
        servidor.limpaRequisicoes();
        servidor.proxima("GET", "/ManagerAPIWeb/nfe/imprime", Resposta{200, fora.toUtf8()});
        EXPECT_THROW(form->ImprimirNFe_NFCeManagerEdoc("9", CHAVE, TTipoEnvioNFCe::TeNFE, "I"), data::DataError);
        EXPECT_EQ(servidor.requisicoes().size(), 1u);
        EXPECT_FALSE(QFile::exists(arquivo));
    }
    // A key that is not digits makes no file name.
    servidor.proxima("GET", "/ManagerAPIWeb/nfe/imprime", Resposta{200, servidor.urlArquivo("x.pdf").toUtf8()});
    // The address in this reply is on the configured server, so only the key can be the reason for
    // refusing. Used as a file name, "../../x" would lead out of the folder.
    EXPECT_THROW(form->ImprimirNFe_NFCeManagerEdoc("9", "../../x", TTipoEnvioNFCe::TeNFE, "I"), data::DataError);
    EXPECT_EQ(abertos.urls.size(), 1);
    QDesktopServices::unsetUrlHandler("file");

    // Nothing for an empty key.
    servidor.limpaRequisicoes();
    EXPECT_EQ(form->ImprimirNFe_NFCeManagerEdoc("9", "", TTipoEnvioNFCe::TeNFE, "I"), "");
    // An empty key ends the call before the first request, with the same empty result as a
    // success.
    EXPECT_TRUE(servidor.requisicoes().empty());
}

TEST_F(ManagerClient, CouponReprintsByThePointOfSalePrintingForm)
{
    carrega();
    // Stands for what loading a point of sale would fill in. carrega() reads the company's own
    // row, so the test sets the printing form by hand.
    form->formaImpressaoNFCe = "E";
    EXPECT_EQ(form->ImprimirNFe_NFCeManagerEdoc("1", CHAVE, TTipoEnvioNFCe::teNFCE, "R"), "OK");
    auto q = ultima();
    EXPECT_EQ(q.caminho, "/ManagerAPIWeb/nfce/imprime");
    // No printer is named yet, and the whole query is compared, so the Impressora parameter must
    // be left out and not sent empty.
    EXPECT_EQ(q.consulta, (fakes::manager::Campos{{"ChaveNota", CHAVE},
                                                   {"Url", "0"},
                                                   {"ModoImpressao", "impressora"},
                                                   {"quantidade", "1"},
                                                   {"TextoLivre", "SEGUNDA VIA"}}));
    form->impressoraNFCe = QStringLiteral("Caixa 1 & térmica");
    form->ImprimirNFe_NFCeManagerEdoc("1", CHAVE, TTipoEnvioNFCe::teNFCE, "R");
    EXPECT_EQ(ultima().parametro("Impressora"), "Caixa 1 & térmica");

    // With P the server does not print at once: the coupon goes by POST to the print manager, with
    // the company and group as fields of the form.
    form->formaImpressaoNFCe = "P";
    EXPECT_EQ(form->ImprimirNFe_NFCeManagerEdoc("1", CHAVE, TTipoEnvioNFCe::teNFCE, "R"), "OK");
    q = ultima();
    EXPECT_EQ(q.caminho, "/ManagerAPIWeb/printmanager");
    EXPECT_EQ(q.formulario, (fakes::manager::Campos{{"chave", CHAVE}, {"Visao", "TspdNFCe"}, {"sincronizadopm", "0"},
                                                     {"cnpj", cnpjEmpresa()}, {"grupo", "GRUPO 1"}}));

    // The server prints by itself right after authorisation.
    servidor.limpaRequisicoes();
    // "I" instead of "R" is the only difference from the calls above. "X", a printing form not
    // used before, shows that the answer does not depend on the form.
    for (const char* forma : {"E", "P", "X"}) {
        form->formaImpressaoNFCe = forma;
        EXPECT_EQ(form->ImprimirNFe_NFCeManagerEdoc("1", CHAVE, TTipoEnvioNFCe::teNFCE, "I"), "");
    }
    EXPECT_TRUE(servidor.requisicoes().empty());
}

#include "test_U_eDoc_Nativo_Manager.moc"

namespace {

// With no environment on the form, the NF-e text's payment step asks the document server:
// its homologation reply makes the payment codes' date of the homologation environment
// the one that counts.
TEST_F(ManagerClient, TheNFeTextTakesItsEnvironmentFromTheServerWhenTheFormHasNone)
{
    carrega();
    // An empty label is the only case tested here in which the environment has to be asked for;
    // with "Produção" in it, further down, the same note goes through.
    form->lblAmbiente->setText(QString());
    exec("UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = 'P' WHERE ID_NOTA_FISCAL = :1", {data::Value(erp::kTx2Combustivel)});
    exec("UPDATE NORVA_NFE.NOTA_FISCAL_PAGAMENTO SET TIPO_PAGAMENTO = 17 WHERE ID_NOTA_FISCAL = :1",
         {data::Value(erp::kTx2Combustivel)});
    // Counted from today, so the homologation date still lies ahead whenever the test runs. That
    // makes the answer depend on the environment: payment type 17 is stopped for homologation and
    // goes through for production.
    exec("UPDATE NORVA_PDV.NOTA_TECNICA_VIGENCIA SET DATA_VIGENCIA = TRUNC(SYSDATE) + 10 "
         "WHERE CODIGO = '2020.006' AND AMBIENTE = 'H'");
    edoc_control::TNFe nfe;
    nfe.id_nota = erp::kTx2Combustivel;
    // The step ends with Abort, which carries no text of its own to check. The reason is looked
    // for in the progress box instead.
    EXPECT_THROW(form->montarTx2NFe(nfe), data::Abort);
    EXPECT_TRUE(form->RichProgresso->toPlainText().contains("para o ambiente de Homologação."))
        << qPrintable(form->RichProgresso->toPlainText());
    bool pediu = false;
    // The question goes to the NFC-e status route although the document is an NF-e. Without this
    // check, an environment taken from elsewhere would pass too.
    for (const auto& r : servidor.requisicoes()) pediu = pediu || r.caminho == "/ManagerAPIWeb/nfce/status";
    EXPECT_TRUE(pediu);

    // Production's date has come: with the form's own environment the same note goes.
    form->lblAmbiente->setText(QStringLiteral("Produção"));
    // Put back to P so that the second attempt starts from the same situation as the first, with a
    // new record that carries nothing over.
    exec("UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = 'P' WHERE ID_NOTA_FISCAL = :1", {data::Value(erp::kTx2Combustivel)});
    edoc_control::TNFe outra;
    outra.id_nota = erp::kTx2Combustivel;
    EXPECT_NO_THROW(form->montarTx2NFe(outra));
}

}  // namespace

// A point-of-sale caller asks the server's NF-e status and changes its NF-e mode: the mode
// as the server reads it, the status of the new mode, a refusal shown and not taken; an
// expired certificate gives an unfilled status and the failure panel.
TEST_F(ManagerClient, TheServersNFeModeChangesAndItsStatusFollows)
{
    carrega();
    const struct {
        const char* modo;      // as the caller gives it
        const char* servidor;  // what the server then holds
        const char* caixa;
        int codigo;            // the status record's mode
    } casos[] = {
        {"FS-DA", "FSDA", "Modo de Emissão alterado com sucesso para Contingência FS-DA\r", 1},
        {"SVCAN", "SVCAN", "Modo de Emissão alterado com sucesso para Contingência SVCAN\r", 4},
        {"Normal", "Normal", "Modo de Emissão alterado com sucesso para Normal", 0},
        {"SCAN", "Normal", "Problemas ao alterar Modo!\r", 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.modo);
        // Emptied for each row, so that the single box expected below is the one this change
        // produced.
        dialogs.Clear();
        form->AlterarModoNFeParametros(QString::fromUtf8(c.modo));
        EXPECT_EQ(servidor.modoFamilia("nfe"), QString::fromUtf8(c.servidor));
        ASSERT_EQ(dialogs.Texts().size(), 1);
        // Only the beginning is compared, because the box may go on after the line break.
        EXPECT_TRUE(dialogs.Texts().front().startsWith(QString::fromUtf8(c.caixa))) << dialogs.Texts().front().toStdString();
        // Asked from the server again, so the mode is the one it really holds and not the one the
        // caller wished for.
        EXPECT_EQ(form->ConsultarStatusNFe(nullptr).Modo, c.codigo);
        EXPECT_TRUE(form->ConsultarStatusNFeParametros().contains(QStringLiteral("MODOATUAL=") + QString::fromUtf8(c.servidor)));
    }
    // No mode: nothing is asked.
    const auto antes = servidor.requisicoes().size();
    form->AlterarModoNFeParametros(QString());
    // The count must not move at all, so an empty mode does not even ask for the status.
    EXPECT_EQ(servidor.requisicoes().size(), antes);

    servidor.proxima("GET", "/ManagerAPIWeb/nfe/status",
                     fakes::manager::Resposta{200, "EXCEPTION|EspdManException|Certificado vencido em 01/01/2024 00:00:00"});
    const TStatusNFCe st = form->ConsultarStatusNFe(nullptr);
    // The reply is recognised as an expired certificate and no field is taken from it. A caller
    // must read an empty environment as "no status", because the mode's 0 also stands for Normal.
    EXPECT_TRUE(st.Ambiente.isEmpty());
    EXPECT_TRUE(form->pnlStatusComunicacaoManager->isVisibleTo(form));
    EXPECT_TRUE(form->MemoMensagemFalhaComunicacao->Text().contains("Certificado vencido em 01/01/2024"));
}
