// The correction letters and the NF-e event query: the text rules, the send through the
// document server with its recording and sequences, the letter's e-mail through the
// company's mail server (a fake with STARTTLS), its PDF, and the events stored once.

#include "edoc_control/U_CartaCorrecaoEletronica.h"
#include "edoc_control/U_CartaCorrecaoEletronicaComponente.h"
#include "edoc_control/U_CartaCorrecaoEletronicaDetalhe.h"
#include "edoc_control/U_CartaCorrecaoEletronicaImpressao.h"
#include "edoc_control/U_Consultar_Eventos_NFe.h"
#include "erp/PkiTeste.h"
#include "erp/seed/Seed.h"
#include "support/SeedTemplate.h"
#include "fakes/manager/FakeManagerServer.h"
#include "fakes/smtp/FakeSmtp.h"
#include "support/ErpFixture.h"

#include "platform/data/Errors.h"
#include "platform/files/PastaTrabalho.h"
#include "platform/fiscal/Certificado.h"
#include "platform/net/SmtpClient.h"
#include "platform/ui/Application.h"
#include "platform/ui/LayoutCheck.h"
#include "platform/ui/ScriptedDialogs.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>

using namespace edoc_control;
namespace data = platform::data;
namespace ui = platform::ui;
using fakes::manager::FakeManagerServer;
using fakes::manager::Resposta;

namespace {

// One key ties the fixture together: the seeded note, the document known to the fake server and
// the letter in kXmlCarta carry it. Change it in one place and the others must follow, the
// punctuated and grouped forms in the tests included.
const QString CHAVE = QStringLiteral("35240312345678000195550010000001231000001234");
constexpr int NOTA = 990001;
constexpr int ENTIDADE = 990001;

// The demo data comes first: the fake server's login is the seeded company's.
class Semeado : public testsupport::ErpFixture {
protected:
    Semeado()
    {
        erp::SeedOptions o;
        o.invoices = 5;
        // A fixed day keeps the demo data the same from run to run.
        o.today = QDate(2025, 3, 14);
        testsupport::seedDemo(*conn, o);
    }
};

class Cartas : public Semeado {
protected:
    // Members are initialised in the order they are declared, not in the order written here. senha
    // stands before servidor in the class, so the fake server gets the finished password. cnpj()
    // already queries the database at this point, which works because the base class Semeado has
    // seeded it before any member of Cartas is built.
    Cartas()
        : senha(QStringLiteral("S3nh@-") + QUuid::createUuid().toString(QUuid::Id128).left(12)),
          servidor({cnpj(), QStringLiteral("GRUPO 1"), QStringLiteral("norva"), senha})
    {
        DefinePastaProgramaHospedeiro(host.path());
        oldTmp = qgetenv("TMPDIR");
        // Temporary files go to a folder of this test's own, so a test can check what was or was
        // not left there. The former value is kept for the destructor.
        qputenv("TMPDIR", tmp.path().toUtf8());
        // Errors raised inside a form's event handlers end here instead of reaching the test body,
        // so a test that expects one, or expects none, has to look at errors.
        ui::application().OnException = [this](const std::exception& e) { errors << QString::fromUtf8(e.what()); };
        // SITUACAO 'A' is what lets the letters' list open on this note;
        // ANoteNotAuthorisedGetsNoList changes it to 'C' to see the refusal.
        exec("INSERT INTO NORVA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, TIPO_DOCUMENTO, MODELO, ESPECIE, SERIE, "
             "NUMERO_DOCUMENTO, CHAVE_ACESSO, DATA_EMISSAO, ID_ENTIDADE_DEST, NOME_DEST, VALOR_TOTAL, SITUACAO, EMITENTE, UF) "
             "VALUES (:1, 1, 1, '55', 'NFE', '1', 123, :2, TRUNC(SYSDATE), :3, 'CLIENTE CCE', 100, 'A', 0, 35)",
             {data::Value(NOTA), data::Value(CHAVE), data::Value(ENTIDADE)});
        // Two values fill four places: :1 is the port of both the EDOC_ and the XML_ settings, :2
        // the password of both. Either group of settings therefore leads to the same fake server.
        // The delimiter '|' has to match the one used in the replies the tests prepare.
        exec("UPDATE NORVA_NFE.PARAMETROS SET EDOC_HOST = 'http://127.0.0.1', EDOC_PORTA = :1, EDOC_GRUPO = 'GRUPO 1', "
             "EDOC_USUARIO = 'norva', EDOC_SENHA = :2, EDOC_DELIMITADOR = '|', XML_HOST = 'http://127.0.0.1', XML_PORTA = :1, "
             "XML_GRUPO = 'GRUPO 1', XML_USUARIO = 'norva', XML_SENHA = :2 WHERE CODIGO_EMPRESA = 1",
             {data::Value(servidor.porta()), data::Value(senha)});
        servidor.documento(CHAVE, QStringLiteral("135|") + CHAVE + QStringLiteral("|Autorizado o uso da NF-e|AUTORIZADA|"));
    }
    ~Cartas() override
    {
        // These settings are process-wide and outlive the fixture. The exception handler captures
        // this object, so leaving it installed would have a later error write into a destroyed
        // list.
        DefinePastaProgramaHospedeiro({});
        ui::application().OnException = nullptr;
        qputenv("TMPDIR", oldTmp);
    }
    QString cnpj()
    {
        // The company's number may be stored with punctuation, while the login uses digits alone:
        // "11.222.333/0001-81" becomes "11222333000181".
        QString c = scalar("SELECT CGC FROM NORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1").toString();
        return c.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    }
    // The company's mode decides which twin handles the letters: 'M' goes with the form that sends
    // through the document server, 'N' with the component form. Tests set it before they create
    // the form.
    void modo(const char* m) { exec(std::string("UPDATE NORVA_NFE.PARAMETROS SET MENSAGEIRO = '") + m + "' WHERE CODIGO_EMPRESA = 1"); }
    void email(const char* endereco)
    {
        // The next id is the highest one plus one. NVL turns the null that MAX gives on an empty
        // table into 0, so the first row gets id 1.
        exec("INSERT INTO NORVA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) "
             "VALUES ((SELECT NVL(MAX(ID_ENTIDADE_EMAIL), 0) + 1 FROM NORVA_VEN.ENTIDADE_EMAIL), :1, 'FA', :2)",
             {data::Value(ENTIDADE), data::Value(QString::fromLatin1(endereco))});
    }
    int cartas() { return int(scalar("SELECT COUNT(*) FROM NORVA_NFE.NOTA_FISCAL_CCE WHERE ID_NOTA_FISCAL = :1", {data::Value(NOTA)}).toInt64()); }
    // Opens the server twin's list on the note and sends each text through its dialog.
    QStringList enviaPeloServidor(const QStringList& textos, QString* progresso = nullptr)
    {
        modo("M");
        auto* f = ui::CreateForm<TF_CartaCorrecaoEletronica>(nullptr);
        QStringList status;
        // Nothing in this handler runs until gerenciarCCE below shows the list. For each text it
        // first registers the handler of the detail dialog and then clicks B_Novo, which opens
        // that dialog and runs the inner handler. The order matters: the inner handler must be in
        // place before the click.
        dialogs.OnModal(QStringLiteral("F_CartaCorrecaoEletronica"), [&](ui::Form&) {
            for (const QString& t : textos) {
                dialogs.OnModal(QStringLiteral("F_CartaCorrecaoEletronicaDetalhe"), [&](ui::Form&) {
                    f->dialogo()->cxMemoTextoCorrecao->setPlainText(t);
                    f->dialogo()->B_Grava->Click();
                    // The log is read while the detail dialog is still up, right after the click
                    // that filled it. The lines of several texts are added one after another to
                    // the same string.
                    if (progresso) *progresso += f->dialogo()->logProgresso->Lines().join('\n') + '\n';
                });
                f->B_Novo->Click();
                // One status is added per text, in the order of the texts, so a test can compare
                // the whole list. After a refusal the loop goes on with the next text.
                status << f->getcStat();
            }
        });
        std::int16_t qtde = -1;
        f->gerenciarCCE(NOTA, qtde);
        delete f;
        return status;
    }
    std::vector<fakes::manager::Requisicao> envios()
    {
        std::vector<fakes::manager::Requisicao> out;
        // The fake server records other requests too, such as the e-mail ones, so the sends are
        // picked out by their path. An empty result shows that a letter was refused before it left
        // the module.
        for (const auto& r : servidor.requisicoes())
            if (r.caminho.endsWith("/nfe/envia")) out.push_back(r);
        return out;
    }

    QTemporaryDir host, tmp;
    QByteArray oldTmp;
    QStringList errors;
    ui::ScriptedDialogs dialogs;
    // Declared after dialogs, so it is destroyed before it and does not outlive the object it
    // refers to.
    ui::DialogsScope scope{dialogs};
    QString senha;
    FakeManagerServer servidor;
};

// A complete letter event for CHAVE, type 110110, with its reply. The PDF test looks for its
// street, key and protocol 135240000012345, and the mail test compares the attachment with this
// text byte for byte.
const char* const kXmlCarta = R"(<?xml version="1.0" encoding="UTF-8"?>
<procEventoNFe versao="1.00" xmlns="http://www.portalfiscal.inf.br/nfe"><evento versao="1.00"><infEvento Id="ID1101103524031234567800019555001000000123100000123401">
<cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>12345678000195</CNPJ><chNFe>35240312345678000195550010000001231000001234</chNFe>
<dhEvento>2024-03-05T14:07:09-03:00</dhEvento><tpEvento>110110</tpEvento><nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento>
<detEvento versao="1.00"><descEvento>Carta de Correcao</descEvento><xCorrecao>Endereco do destinatario: Rua das Palmeiras 450</xCorrecao>
<xCondUso>A Carta de Correcao e disciplinada pelo paragrafo 1o-A do art. 7o do Convenio S/N</xCondUso></detEvento></infEvento></evento>
<retEvento versao="1.00"><infEvento><tpAmb>2</tpAmb><cOrgao>35</cOrgao><cStat>135</cStat><xMotivo>Evento registrado e vinculado a NF-e</xMotivo>
<chNFe>35240312345678000195550010000001231000001234</chNFe><tpEvento>110110</tpEvento><nSeqEvento>1</nSeqEvento>
<dhRegEvento>2024-03-05T14:07:10-03:00</dhRegEvento><nProt>135240000012345</nProt></infEvento></retEvento></procEventoNFe>)";

}  // namespace

TEST(CartaCorrecaoTexto, TheTextIsCleanedAsTheEventCarriesIt)
{
    // What is replaced and what is dropped differs by character. A CR LF pair becomes two spaces,
    // but a lone line feed or a tab vanishes, as do the backslash and the apostrophe. The cedilla
    // is lost, while the tilde stays: "AÇÃO" gives "ACÃO". The other signs of the third case pass
    // unchanged.
    const std::pair<QString, QString> casos[] = {
        {QStringLiteral("Endereço:\r\nRua A"), QStringLiteral("Endereco:  Rua A")},
        {QStringLiteral("AÇÃO\tção"), QStringLiteral("ACÃOcão")},
        {QStringLiteral("<x> & \"y\" ´`~^¨ {}[]|/"), QStringLiteral("<x> & \"y\" ´`~^¨ {}[]|/")},
        {QStringLiteral("a\\b'c\nd"), QStringLiteral("abcd")},
    };
    for (const auto& [entrada, esperado] : casos) EXPECT_EQ(removeCaracteresEnter(entrada), esperado) << entrada.toStdString();
    // An offset in hours becomes sign, two-digit hours and minutes: in "-3.5" the half hour gives
    // 30 minutes, so "-03:30". A text already in that form passes through.
    EXPECT_EQ(fusoHorario("-4"), "-04:00");
    EXPECT_EQ(fusoHorario("-3.5"), "-03:30");
    EXPECT_EQ(fusoHorario("-03:00"), "-03:00");
    // A state without one is on the national time.
    EXPECT_EQ(fusoHorario(""), "-03:00");
    EXPECT_EQ(fusoHorario("2"), "+02:00");
}

// The one client of the document-manager server: what it accepts as the server's own
// address, how an error reply reads, and the work files named by a key.
TEST(ClienteManager, OnlyTheConfiguredServersOwnAddressIsFetched)
{
    TClienteManager c;
    EXPECT_THROW(c.doServidor("http://127.0.0.1:8080/a.pdf"), data::DataError);   // no server yet
    // The values are address, port, CNPJ, group, user, password and reply delimiter, in that
    // order.
    c.configura({"http://127.0.0.1", "8080", "1", "g", "u", "s", "|"});
    const std::pair<const char*, bool> casos[] = {
        {"http://127.0.0.1:8080/ManagerAPIWeb/pdf/1.pdf", true},
        {"  http://127.0.0.1:8080/x.pdf\r\n", true},
        {"HTTP://127.0.0.1:8080/x.pdf", true},
        {"http://127.0.0.1:8081/x.pdf", false},
        {"http://127.0.0.1/x.pdf", false},
        {"https://127.0.0.1:8080/x.pdf", false},
        {"http://198.51.100.7:8080/x.pdf", false},
        {"http://u:p@127.0.0.1:8080/x.pdf", false},
        {"file:///etc/passwd", false},
        {"/ManagerAPIWeb/x.pdf", false},
    };
    for (const auto& [endereco, aceito] : casos) {
        SCOPED_TRACE(endereco);
        if (aceito) EXPECT_NO_THROW(c.doServidor(QString::fromLatin1(endereco)));
        else EXPECT_THROW(c.doServidor(QString::fromLatin1(endereco)), data::DataError);
    }
    // The scheme's own port is the same server whether it is written or not.
    c.configura({"https://manager.example", "443", "1", "g", "u", "s", "|"});
    EXPECT_NO_THROW(c.doServidor("https://manager.example/x.pdf"));
    // Same host and same port number, but the scheme differs, and that alone is enough to refuse
    // it.
    EXPECT_THROW(c.doServidor("http://manager.example:443/x.pdf"), data::DataError);
}

TEST(ClienteManager, AnErrorReplyIsReadWithTheCompanysDelimiter)
{
    TClienteManager c;
    c.configura({"127.0.0.1", "1", "1", "g", "u", "s", ";"});
    EXPECT_NO_THROW(c.validaException("OK;100;Autorizado"));
    // Caught by hand, not with EXPECT_THROW, because the parts of the error matter. The second
    // field gives nome(), and the message is that name, a space and the third field, with the line
    // end cut off.
    try {
        c.validaException("x;EspdManNFCeStandByException;Servidor em espera\r\n");
        ADD_FAILURE() << "no error";
    } catch (const EManagerException& e) {
        EXPECT_EQ(e.nome(), "EspdManNFCeStandByException");
        EXPECT_EQ(e.message(), "EspdManNFCeStandByException Servidor em espera");
    }
    // With the company's ";" a line of bars has no second field to name an exception.
    EXPECT_TRUE(c.validaExceptionSemRetornarExcecao("EXCEPTION;EspdManException;m"));
    EXPECT_FALSE(c.validaExceptionSemRetornarExcecao("x|EspdManException|m"));
}

TEST(ClienteManager, TheLoginTravelsPercentEncodedAndAnyStatusFrom300OnIsAnError)
{
    // Separators of the cookie inside the values: each must arrive as the value's own.
    const fakes::manager::Login login{"12345678000195", "G&R=1", "u;x", "a&b;c=d%"};
    // The fake holds the plain values while the client sends them encoded.
    FakeManagerServer servidor(login);
    TClienteManager c;
    c.configura({"http://127.0.0.1", QString::number(servidor.porta()), login.cnpj, login.grupo, login.usuario, login.senha, "|"});
    // RFC 3986: '&' %26, '=' %3D, ';' %3B, '%' %25.
    EXPECT_EQ(c.Cookie(), QByteArray("ManagerAPIWeb=cnpj=12345678000195&grupo=G%26R%3D1&usuario=u%3Bx&senha=a%26b%3Bc%3Dd%25;"));
    const QString status = c.get("/ManagerAPIWeb/nfe/status");
    EXPECT_FALSE(c.validaExceptionSemRetornarExcecao(status)) << status.toStdString();

    // A redirection carries no reply: an error with its status, as a 5xx is.
    for (const long codigo : {301L, 302L, 307L, 500L}) {
        SCOPED_TRACE(codigo);
        // Prepares the reply to the coming request. The path is given without its query, although
        // the request below carries "?Filtro=lote=1".
        servidor.proxima("GET", "/ManagerAPIWeb/nfe/consulta", Resposta{int(codigo), "", "text/html"});
        try {
            c.get("/ManagerAPIWeb/nfe/consulta?Filtro=lote=1");
            ADD_FAILURE() << "no error";
        } catch (const data::DataError& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("HTTP %1").arg(codigo))) << e.what();
        }
    }
}

TEST(ClienteManager, AnAddressWithoutSchemeIsHttpsAndPlainHttpGoesOnlyToThisComputerOrByTheSetting)
{
    // The setting is read from the environment, so a value left on the developer's machine must
    // not decide the first case. It is set or cleared again for each row, and cleared at the end
    // for the tests that follow.
    qunsetenv("NORVA_EDOC_PERMITE_HTTP");
    // The rows separate three questions. A missing scheme becomes https. Plain http is taken for
    // this computer without the setting, and for another host only with it. The setting opens http
    // alone: ftp stays refused although permite is true.
    const struct {
        const char* host;
        bool permite;        // NORVA_EDOC_PERMITE_HTTP=1
        const char* url;     // ServerURL afterwards; null: refused
        bool aviso;          // the warning line
    } casos[] = {
        {"manager.example", false, "https://manager.example:8443", false},
        {"https://manager.example", false, "https://manager.example:8443", false},
        {"http://manager.example", false, nullptr, false},
        {"http://manager.example", true, "http://manager.example:8443", true},
        {"http://127.0.0.1", false, "http://127.0.0.1:8443", false},
        {"http://localhost", false, "http://localhost:8443", false},
        // Someone else's host that merely begins like this computer's.
        {"http://127.0.0.1.example.com", false, nullptr, false},
        {"ftp://manager.example", true, nullptr, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.host);
        if (c.permite) qputenv("NORVA_EDOC_PERMITE_HTTP", "1");
        else qunsetenv("NORVA_EDOC_PERMITE_HTTP");
        TClienteManager cliente;
        cliente.configura({"https://anterior.example", "1", "1", "g", "u", "s", "|"});
        if (!c.url) {
            EXPECT_THROW(cliente.configura({c.host, "8443", "1", "g", "u", "senha", "|"}), data::DataError);
            // The last good login stays.
            EXPECT_EQ(cliente.ServerURL(), "https://anterior.example:1");
            continue;
        }
        cliente.configura({c.host, "8443", "1", "g", "u", "senha", "|"});
        EXPECT_EQ(cliente.ServerURL(), QString::fromLatin1(c.url));
        EXPECT_EQ(cliente.Aviso().contains("sem criptografia"), c.aviso) << cliente.Aviso().toStdString();
    }
    qunsetenv("NORVA_EDOC_PERMITE_HTTP");
}

TEST(ClienteManager, AWorkFileIsNamedByADigitsOnlyKeyInsideItsFolder)
{
    // Four digits are enough to pass, so the rule tested is digits only, not the 44 digits of a
    // full access key. The empty text, a blank, a slash or a letter make it throw, which keeps a
    // key from leading out of the folder.
    EXPECT_EQ(arquivoDaChave("3524", ".pdf", "/tmp/pasta"), QDir("/tmp/pasta").filePath("3524.pdf"));
    for (const char* chave : {"", "../3524", "35 24", "3524/x", "abc"})
        EXPECT_THROW(arquivoDaChave(QString::fromLatin1(chave), ".xml", "/tmp/pasta"), data::DataError) << chave;
}

TEST_F(Cartas, ALetterIsSentStoredAsTypedAndMailedThroughTheServer)
{
    // The recipient's address has to exist before the letters are sent, since the mailing checked
    // below takes its destination from it.
    email("compras@cliente.example");
    QString prog;
    const QStringList status = enviaPeloServidor({QStringLiteral("Endereço:\r\nRua A do centro, 12"),
                                                  QStringLiteral("Segunda correção do endereço")}, &prog);
    EXPECT_EQ(status, QStringList({"135", "135"})) << dialogs.Texts().join("\n").toStdString() << errors.join("\n").toStdString() << prog.toStdString();
    ASSERT_EQ(cartas(), 2);
    // Two forms of the same text exist: the table keeps it as typed, with cedilla and line break,
    // while the request below carries the cleaned form, in which CR LF has become two spaces.
    EXPECT_EQ(scalar("SELECT TEXTO_CORRECAO FROM NORVA_NFE.NOTA_FISCAL_CCE WHERE SEQUENCIAL_EVENTO = 1").toString(),
              QStringLiteral("Endereço:\r\nRua A do centro, 12"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM NORVA_NFE.NOTA_FISCAL_CCE WHERE SEQUENCIAL_EVENTO = 2").toInt64(), 1);
    EXPECT_FALSE(scalar("SELECT NUMERO_PROTOCOLO FROM NORVA_NFE.NOTA_FISCAL_CCE WHERE SEQUENCIAL_EVENTO = 1").isNull());
    // Each letter keeps the protocol of its own reply.
    EXPECT_EQ(scalar("SELECT COUNT(DISTINCT NUMERO_PROTOCOLO) FROM NORVA_NFE.NOTA_FISCAL_CCE").toInt64(), 2);
    EXPECT_FALSE(scalar("SELECT DATA_ULTIMO_EMAIL FROM NORVA_NFE.NOTA_FISCAL_CCE WHERE SEQUENCIAL_EVENTO = 1").isNull());
    // Letters sent through the document server are stored without their XML; the component test
    // further down works from a row that has it.
    EXPECT_TRUE(scalar("SELECT XML FROM NORVA_NFE.NOTA_FISCAL_CCE WHERE SEQUENCIAL_EVENTO = 1").isNull());
    const auto e = envios();
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].campo("correcao"), QStringLiteral("Endereco:  Rua A do centro, 12"));
    EXPECT_EQ(e[0].campo("SeqEvento"), "1");
    EXPECT_EQ(e[1].campo("SeqEvento"), "2");
    EXPECT_EQ(e[0].campo("chavenota"), CHAVE);
    int emails = 0;
    for (const auto& r : servidor.requisicoes())
        if (r.caminho.endsWith("/nfe/email")) {
            ++emails;
            EXPECT_EQ(r.campo("EmailDestinatario"), "compras@cliente.example");
            EXPECT_EQ(r.campo("DOCUMENTO"), "CCE");
        }
    // One mail request per letter, not one for the whole list.
    EXPECT_EQ(emails, 2);
    // The success box of the dialog.
    EXPECT_TRUE(dialogs.Texts().join('\n').contains("Carta de Correção enviada com sucesso!"));
    EXPECT_FALSE(dialogs.Texts().join('\n').contains(senha));
}

TEST_F(Cartas, TheTextMustKeepToTheLayoutsLimits)
{
    // The limits are 15 and 1000 characters, both included, counted after blanks at the ends are
    // removed. The second case has 18 characters as typed but 14 after trimming, so it is refused.
    const std::pair<QString, bool> casos[] = {
        {QString(14, QLatin1Char('a')), false},
        {QStringLiteral("  ") + QString(14, QLatin1Char('a')) + QStringLiteral("\t\n"), false},
        {QString(15, QLatin1Char('a')), true},
        {QString(1000, QLatin1Char('b')), true},
        {QString(1001, QLatin1Char('c')), false},
    };
    int guardadas = 0;
    for (const auto& [texto, aceito] : casos) {
        // The five cases share one fixture. Recorded requests are cleared so that envios() speaks
        // of the current text alone, whereas the stored letters add up, which is why guardadas
        // counts along and ends at 2.
        servidor.limpaRequisicoes();
        QString progresso;
        const QStringList st = enviaPeloServidor({texto}, &progresso);
        if (aceito) ++guardadas;
        EXPECT_EQ(st.value(0) == QLatin1String("135"), aceito) << texto.size();
        EXPECT_EQ(envios().size(), aceito ? 1u : 0u) << texto.size();
        EXPECT_EQ(cartas(), guardadas);
        if (!aceito) EXPECT_TRUE(progresso.contains("de 15 a 1000 caracteres")) << progresso.toStdString();
    }
}

TEST_F(Cartas, NoMoreThanTwentyLettersPerNote)
{
    // Fills sequences 1 to 20 directly in the table, without any send, so that the letter tried
    // below would be the twenty-first.
    for (int i = 1; i <= 20; ++i)
        exec("INSERT INTO NORVA_NFE.NOTA_FISCAL_CCE (ID_NOTA_FISCAL_CCE, ID_NOTA_FISCAL, SEQUENCIAL_EVENTO, TEXTO_CORRECAO) "
             "VALUES (:1, :2, :3, 'texto de correção anterior')",
             {data::Value(880000 + i), data::Value(NOTA), data::Value(i)});
    QString progresso;
    // value(0) gives an empty string when no status came back, so the comparison holds whether the
    // refusal yields another status or none.
    EXPECT_NE(enviaPeloServidor({QStringLiteral("Vigésima primeira correção")}, &progresso).value(0), "135");
    EXPECT_TRUE(envios().empty());
    EXPECT_EQ(cartas(), 20);
    EXPECT_TRUE(progresso.contains("limite de 20 cartas")) << progresso.toStdString();
}

TEST_F(Cartas, AfterADuplicateEventTheRetryTakesANewSequence)
{
    // The first send gets status 573 for a duplicate event; the second finds no prepared reply and
    // is answered in the fake's ordinary way.
    servidor.proxima("POST", "/ManagerAPIWeb/nfe/envia",
                     Resposta{200, "REJEITADA|0|573|Rejeicao: Duplicidade de evento"});
    const QStringList st = enviaPeloServidor({QStringLiteral("Correção do endereço de entrega"),
                                              QStringLiteral("Correção do endereço de entrega")});
    EXPECT_EQ(st, QStringList({"573", "135"}));
    const auto e = envios();
    ASSERT_EQ(e.size(), 2u);
    // No letter was stored after the refusal, so counting stored rows alone would give 1 again.
    // The retry must move on to 2, since the server has just said that 1 is taken.
    EXPECT_EQ(e[0].campo("SeqEvento"), "1");
    EXPECT_EQ(e[1].campo("SeqEvento"), "2");
    // The refused letter was not stored; the accepted one carries the sequence it was sent with.
    EXPECT_EQ(cartas(), 1);
    EXPECT_EQ(scalar("SELECT SEQUENCIAL_EVENTO FROM NORVA_NFE.NOTA_FISCAL_CCE WHERE ID_NOTA_FISCAL = :1", {data::Value(NOTA)}).toInt64(), 2);
}

TEST_F(Cartas, ANoteNotAuthorisedGetsNoList)
{
    exec("UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = 'C' WHERE ID_NOTA_FISCAL = :1", {data::Value(NOTA)});
    auto* f = ui::CreateForm<TF_CartaCorrecaoEletronica>(nullptr);
    // A starting value that no count here would give, so the check after the Abort shows that the
    // caller's variable was left untouched.
    std::int16_t qtde = 7;
    EXPECT_THROW(f->gerenciarCCE(NOTA, qtde), data::Abort);
    EXPECT_EQ(qtde, 7);
    EXPECT_TRUE(dialogs.Texts().join('\n').contains("Somente é possível gerar carta de correção eletrônica para NFe Autorizada!"));
    delete f;
}

// The note's header of the letters' list and of the events' query: the value in its money
// format, the access key and the recipient's CNPJ or CPF punctuated, each fitting its edit.
TEST_F(Cartas, TheNotesHeaderShowsItsValueKeyAndDocumentInTheirFormats)
{
    modo("M");
    struct Caso {
        const char* documento;
        const char* mostrado;
    };
    // The length decides the punctuation: 14 digits are shown as a CNPJ, 11 as a CPF.
    const Caso casos[] = {{"11222333000181", "11.222.333/0001-81"}, {"52998224725", "529.982.247-25"}};
    // The 44 digits of CHAVE cut by meaning: state 35, year and month 2403, the issuer's CNPJ,
    // model 55, series 001, number 000000123, then 100000123 and the check digit 4.
    const QString chave = QStringLiteral("35-2403-12.345.678/0001-95-55-001-000000123-100000123-4");
    const auto texto = [](ui::Form& f, const char* nome) {
        auto* e = f.findChild<QLineEdit*>(QString::fromLatin1(nome));
        // A missing control gives a text that names it, so the comparison fails with a readable
        // message instead of a null pointer being followed.
        return e ? e->text() : QStringLiteral("<no ") + QString::fromLatin1(nome) + QLatin1Char('>');
    };
    const auto cabeCabe = [](ui::Form& f, const char* onde) {
        // The layout check covers the whole form; only faults on the DBEdit controls count here,
        // as the header's values are the subject.
        for (const ui::LayoutFault& x : ui::layoutFaults(f))
            if (x.control.contains(QLatin1String("DBEdit")))
                ADD_FAILURE() << onde << ": " << x.control.toStdString() << " '" << x.text.toStdString() << "' " << x.fault.toStdString();
    };
    for (const Caso& c : casos) {
        exec("UPDATE NORVA_NFE.NOTA_FISCAL SET CNPJ_CPF_DEST = :1, VALOR_TOTAL = 1234.5 WHERE ID_NOTA_FISCAL = :2",
             {data::Value(QString::fromLatin1(c.documento)), data::Value(NOTA)});
        auto* lista = ui::CreateForm<TF_CartaCorrecaoEletronica>(nullptr);
        // The expectations sit inside the dialog's handler. Without this flag the test would pass
        // when the dialog did not open at all.
        bool mostrada = false;
        dialogs.OnModal(QStringLiteral("F_CartaCorrecaoEletronica"), [&](ui::Form& f) {
            mostrada = true;
            EXPECT_EQ(texto(f, "DBEditValor"), QStringLiteral("1.234,50")) << c.documento;
            EXPECT_EQ(texto(f, "DBEditChave"), chave) << c.documento;
            EXPECT_EQ(texto(f, "DBEditCnpj"), QString::fromLatin1(c.mostrado));
            cabeCabe(f, "letters");
        });
        std::int16_t qtde = -1;
        lista->gerenciarCCE(NOTA, qtde);
        delete lista;
        EXPECT_TRUE(mostrada) << dialogs.Texts().join('\n').toStdString() << errors.join('\n').toStdString();
    }
    // Runs on the note as the last pass of the loop left it, with the CPF and the value 1234.5.
    auto* eventos = ui::CreateForm<TF_Consultar_Eventos_NFe>(nullptr);
    bool mostrada = false;
    dialogs.OnModal(QStringLiteral("F_Consultar_Eventos_NFe"), [&](ui::Form& f) {
        mostrada = true;
        EXPECT_EQ(texto(f, "DBEditValor"), QStringLiteral("1.234,50"));
        EXPECT_EQ(texto(f, "DBEditChave"), chave);
        cabeCabe(f, "events");
    });
    eventos->ConsultaEventosNFe(NOTA);
    delete eventos;
    EXPECT_TRUE(mostrada);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST(CartaCorrecaoPdf, ThePdfHoldsTheCorrection)
{
    QTemporaryDir d;
    const QString pdf = d.filePath("carta.pdf");
    platform::fiscal::TspdNFe nfe;
    nfe.ExportarCCe(QString::fromUtf8(kXmlCarta), pdf);
    QProcess p;
    // Needs the pdftotext program on the machine; if it cannot be started, waitForFinished returns
    // false and the test stops. The final "-" sends the text to standard output, where it is read
    // below.
    p.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(p.waitForFinished(20000));
    const QString texto = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(texto.contains("Rua das Palmeiras 450")) << texto.toStdString();
    EXPECT_TRUE(texto.contains("CARTA DE CORREÇÃO ELETRÔNICA"));
    EXPECT_TRUE(texto.contains("135240000012345"));
    // The key in groups of four, as the DANFE prints it.
    EXPECT_TRUE(texto.contains(QStringLiteral("3524 0312 3456 7800 0195 5500 1000 0001 2310 0000 1234"))) << texto.toStdString();
    // Not a letter, and not XML at all.
    EXPECT_THROW(nfe.ExportarCCe(QStringLiteral("<evento><infEvento><tpEvento>110111</tpEvento></infEvento></evento>"), pdf),
                 platform::fiscal::EFiscal);
    // A document type that declares an entity is refused with the same error class as the wrong
    // event type above.
    EXPECT_THROW(nfe.ExportarCCe(QStringLiteral("<!DOCTYPE x [<!ENTITY a \"b\">]><x>&a;</x>"), pdf), platform::fiscal::EFiscal);
}

// The component twin mails the stored letter through the company's server: STARTTLS, the
// login, the XML and the PDF attached.
TEST_F(Cartas, TheComponentMailsTheLetterWithItsXmlAttached)
{
    modo("N");
    // The server's certificate is issued by an authority made for this test. The client has to be
    // told to trust it, so the authority's certificate is written to a file and named in CaBundle
    // before the mail is sent.
    const erp::ParPem ca = erp::criaAutoridadeTeste("CA SMTP");
    const erp::ParPem cert = erp::emiteCertificadoTeste(ca, "smtp", erp::UsoCertificado::Servidor);
    QFile caFile(host.filePath("ca.pem"));
    ASSERT_TRUE(caFile.open(QIODevice::WriteOnly));
    caFile.write(ca.certificado);
    caFile.close();
    const QString senhaSmtp = QStringLiteral("smtp-") + QUuid::createUuid().toString(QUuid::Id128).left(10);
    fakes::smtp::FakeSmtp smtp(QStringLiteral("faturamento@norva.example"), senhaSmtp, cert.certificado, cert.chave);
    exec("UPDATE NORVA_NFE.PARAMETROS SET SERVIDOR_SMTP = '127.0.0.1', PORTA_SMTP = :1, EMAIL_REMETENTE = "
         "'faturamento@norva.example', USUARIO_AUT_SMTP = 'faturamento@norva.example', SENHA_EMAIL = :2 "
         "WHERE CODIGO_EMPRESA = 1",
         {data::Value(smtp.porta()), data::Value(senhaSmtp)});
    email("compras@cliente.example");
    // The letter is put in the table directly, with its XML, so this test covers the mailing alone
    // and not the sending to the tax authority.
    exec("INSERT INTO NORVA_NFE.NOTA_FISCAL_CCE (ID_NOTA_FISCAL_CCE, ID_NOTA_FISCAL, SEQUENCIAL_EVENTO, TEXTO_CORRECAO, XML, "
         "NUMERO_PROTOCOLO) VALUES (1, :1, 1, 'Endereco do destinatario', :2, '135240000012345')",
         {data::Value(NOTA), data::Value(QString::fromUtf8(kXmlCarta))});

    auto* f = ui::CreateForm<TF_CartaCorrecaoEletronicaComponente>(nullptr);
    QString erroSenhaErrada;
    dialogs.OnModal(QStringLiteral("F_CartaCorrecaoEletronicaComponente"), [&](ui::Form&) {
        ASSERT_TRUE(f->spdNFe);
        f->spdNFe->CaBundle = caFile.fileName();
        // The answer is queued before the click that raises the question.
        dialogs.Answer(ui::IDYES);
        f->B_Pesquisa_Principal->Click();
        // A refused login names the server, never the password.
        exec("UPDATE NORVA_NFE.PARAMETROS SET SENHA_EMAIL = 'errada-123456' WHERE CODIGO_EMPRESA = 1");
        try {
            f->EnviarXMLCCeDestinatario(true);
        } catch (const std::exception& e) {
            erroSenhaErrada = QString::fromUtf8(e.what());
        }
    });
    std::int16_t qtde = 0;
    f->gerenciarCCE(NOTA, qtde);
    EXPECT_EQ(qtde, 1);
    delete f;

    const auto m = smtp.mensagens();
    // Two mailings were tried and one message arrived: the refused login delivered nothing.
    ASSERT_EQ(m.size(), 1u);
    EXPECT_TRUE(m[0].tls);
    EXPECT_EQ(m[0].usuario, "faturamento@norva.example");
    EXPECT_EQ(m[0].para, QStringList({"compras@cliente.example"}));
    EXPECT_EQ(m[0].anexos(), QStringList({CHAVE + ".pdf", CHAVE + ".xml"}));
    EXPECT_EQ(m[0].anexo(CHAVE + ".xml"), QByteArray(kXmlCarta));
    EXPECT_TRUE(m[0].anexo(CHAVE + ".pdf").startsWith("%PDF"));
    EXPECT_FALSE(scalar("SELECT DATA_ULTIMO_EMAIL FROM NORVA_NFE.NOTA_FISCAL_CCE WHERE ID_NOTA_FISCAL_CCE = 1").isNull());
    EXPECT_TRUE(dialogs.Texts().join('\n').contains("enviado com sucesso para o Destinatário da NFe!\rEnviada para: compras@cliente.example"));
    EXPECT_EQ(smtp.loginsRecusados(), 1);
    EXPECT_TRUE(erroSenhaErrada.contains("127.0.0.1")) << erroSenhaErrada.toStdString();
    EXPECT_FALSE(erroSenhaErrada.contains("errada-123456"));
    // The password that worked must not turn up either, neither in a message box nor in a
    // collected error.
    EXPECT_FALSE((dialogs.Texts().join('\n') + errors.join('\n')).contains(senhaSmtp));
}

TEST_F(Cartas, ThePasswordIsNeverSentInTheClear)
{
    // A server without STARTTLS: the client refuses to go on.
    const QString senhaSmtp = QStringLiteral("smtp-plain-1");
    // Built without certificate and key, unlike the fake of the component test, so it offers no
    // STARTTLS.
    fakes::smtp::FakeSmtp smtp(QStringLiteral("u"), senhaSmtp);
    platform::fiscal::TspdNFe nfe;
    nfe.EmailSettings.ServidorSmtp = "127.0.0.1";
    nfe.EmailSettings.Porta = smtp.porta();
    nfe.EmailSettings.Usuario = "u";
    nfe.EmailSettings.Senha = senhaSmtp;
    nfe.EmailSettings.EmailRemetente = "a@b.example";
    nfe.EmailSettings.EmailDestinatario = "c@d.example";
    try {
        nfe.EnviarNotaDestinatarioAnexos({}, {});
        ADD_FAILURE() << "sent without TLS";
    } catch (const platform::fiscal::EFiscal& e) {
        EXPECT_FALSE(e.message().contains(senhaSmtp));
    }
    EXPECT_TRUE(smtp.mensagens().empty());
    // Not even a refused login was counted: the client stopped before trying one, so the password
    // did not leave it.
    EXPECT_EQ(smtp.loginsRecusados(), 0);
    // A line break in an address or the subject would be a header of its own.
    platform::net::MensagemEmail m;
    m.remetente = "a@b.example";
    m.destinatarios = {"c@d.example\r\nBcc: todos@x.example"};
    EXPECT_THROW(platform::net::montaMensagem(m), platform::net::SmtpError);
    // A good address again, so that the subject is the one thing left to refuse. Here a lone line
    // feed is enough; the address above had CR LF.
    m.destinatarios = {"c@d.example"};
    m.assunto = "Envio\nBcc: todos@x.example";
    EXPECT_THROW(platform::net::montaMensagem(m), platform::net::SmtpError);
}

TEST_F(Cartas, EventsQueriedTwiceAreStoredOnce)
{
    modo("M");
    // The fields are date, type, protocol, status, reason and XML. The CDATA wrapper belongs to
    // the transport: the table is expected to hold just the XML inside it.
    servidor.evento(CHAVE, QStringLiteral("2024-03-05 14:07:09|Cancelamento|135240000099999|135|Cancelamento homologado|"
                                          "<![CDATA[<procEventoNFe>cancelada</procEventoNFe>]]>"));
    // A missing protocol keeps the later fields in their places.
    servidor.evento(CHAVE, QStringLiteral("2024-03-06 10:00:00|Carta de Correção||135|Evento registrado|<x>cce</x>"));
    auto* f = ui::CreateForm<TF_Consultar_Eventos_NFe>(nullptr);
    dialogs.OnModal(QStringLiteral("F_Consultar_Eventos_NFe"), [&](ui::Form&) {
        f->B_Imprime->Click();
        EXPECT_FALSE(f->B_Imprime->isEnabled());
        // The click was the first query. The button is disabled by now, so the second one goes
        // straight to the method, and the count below must still be 2.
        f->LocalizarEventosManager();
        // Saved under names made from the key and the event.
        dialogs.AnswerText(tmp.path());
        // The events are marked and the answers queued before the export is started, because the
        // export asks while it runs.
        f->marcarEventos(1);
        dialogs.Answer(ui::mrNo);
        f->B_Exportar->Click();
    });
    f->ConsultaEventosNFe(NOTA);
    delete f;
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM NORVA_NFE.NOTA_FISCAL_EVENTOS WHERE ID_NOTA_FISCAL = :1", {data::Value(NOTA)}).toInt64(), 2)
        << dialogs.Texts().join('\n').toStdString() << errors.join('\n').toStdString();
    EXPECT_EQ(scalar("SELECT XML FROM NORVA_NFE.NOTA_FISCAL_EVENTOS WHERE TIPO = 'Cancelamento'").toString(),
              "<procEventoNFe>cancelada</procEventoNFe>");
    EXPECT_EQ(scalar("SELECT SITUACAO FROM NORVA_NFE.NOTA_FISCAL_EVENTOS WHERE TIPO = 'Carta de Correção'").toString(), "135");
    // Sorted by name, which puts "_Cancelamento_" before "_Carta de Correção_" and makes the two
    // indexes below reliable.
    QStringList arquivos = QDir(tmp.path()).entryList({"*.xml"}, QDir::Files, QDir::Name);
    ASSERT_EQ(arquivos.size(), 2);
    EXPECT_TRUE(arquivos[0].startsWith(CHAVE + "_Cancelamento_")) << arquivos[0].toStdString();
    EXPECT_TRUE(arquivos[1].startsWith(CHAVE + "_Carta de Correção_")) << arquivos[1].toStdString();
}

TEST(EventosArquivo, NamesComeFromTheKeyAndTheEventNeverFromTheServersType)
{
    const QString k = CHAVE;
    // Three kinds of type are told apart. A known name is kept, the code 110110 is turned into its
    // name, and anything else becomes "Evento", so no path from the reply gets into the file name.
    // The number at the end keeps events of one type apart.
    EXPECT_EQ(nomeArquivoEvento(k, "Cancelamento", 17), k + "_Cancelamento_17.xml");
    EXPECT_EQ(nomeArquivoEvento(k, "110110", 3), k + "_Carta de Correção_3.xml");
    EXPECT_EQ(nomeArquivoEvento(k, "../../etc/cron.d/x", 4), k + "_Evento_4.xml");
    EXPECT_EQ(nomeArquivoEvento(k, "C:\\Windows\\x", 5), k + "_Evento_5.xml");
    EXPECT_THROW(nomeArquivoEvento("../x", "Cancelamento", 1), data::DataError);
    // A bar inside quotes does not split, and the quotes stay in the field. The empty third field
    // is kept, so the later ones do not move up.
    EXPECT_EQ(separaCamposEvento("1|a||\"b|c\"|d", "|"), QStringList({"1", "a", "", "\"b|c\"", "d"}));
}

TEST_F(Cartas, TheInvoiceListGetsTheFormsOfTheCompanysMode)
{
    // The factories are shared by the whole module. The call installs empty ones and returns those
    // that were there, which the last line puts back. The inner block ends first, so the forms are
    // gone before that happens.
    const TFabricasEdoc antes = InstalaFabricasEdoc({});
    InstalaCartasCorrecao();
    {
        std::unique_ptr<IImplementsCCe> servidorForm = CriarCartaCorrecao(QStringLiteral("M"));
        std::unique_ptr<IImplementsCCe> componente = CriarCartaCorrecao(QStringLiteral("N"));
        // A company without a mode gets the component form, as with 'N'.
        std::unique_ptr<IImplementsCCe> vazio = CriarCartaCorrecao(QString());
        std::unique_ptr<IConsultaEventosNFe> eventos = CriarConsultaEventosNFe();
        EXPECT_NE(dynamic_cast<TF_CartaCorrecaoEletronica*>(servidorForm.get()), nullptr);
        EXPECT_NE(dynamic_cast<TF_CartaCorrecaoEletronicaComponente*>(componente.get()), nullptr);
        EXPECT_NE(dynamic_cast<TF_CartaCorrecaoEletronicaComponente*>(vazio.get()), nullptr);
        EXPECT_NE(dynamic_cast<TF_Consultar_Eventos_NFe*>(eventos.get()), nullptr);
        // The other overload changes nothing.
        QString m = QStringLiteral("x");
        bool erro = true;
        servidorForm->enviarCCE(1.0, m, erro);
        EXPECT_EQ(m, "x");
        EXPECT_TRUE(erro);
    }
    InstalaFabricasEdoc(antes);
}

TEST_F(Cartas, TheServersPrintersListAndTheChosenOne)
{
    // Names are cut at ";" and trimmed, and blank pieces are dropped, so " HP1 ;; HP2;" leaves two
    // entries.
    EXPECT_EQ(carregarImpressoras(" HP1 ;; HP2;"), QStringList({"HP1", "HP2"}));
    auto* f = ui::CreateForm<TF_CartaCorrecaoEletronicaImpressao>(nullptr);
    f->CheckUtilizaImpressaoEdoc->SetChecked(true);
    f->carregarImpressoras(QStringLiteral("HP1;HP2"), QStringLiteral("HP2"));
    EXPECT_EQ(f->ComboBoxImpressoras->Items(), QStringList({"HP1", "HP2"}));
    // The saved HP2 is found at index 1 and its name comes back; index 0 is treated differently,
    // as the next step shows.
    EXPECT_EQ(f->retornaImpressoraSelecionada(), "HP2");
    // The first entry is the server's default printer: no name is sent.
    f->ComboBoxImpressoras->SetItemIndex(0);
    EXPECT_EQ(f->retornaImpressoraSelecionada(), QString());
    // A saved printer the list does not have selects the first entry.
    f->carregarImpressoras(QStringLiteral("HP1;HP2"), QStringLiteral("HP9"));
    EXPECT_EQ(f->ComboBoxImpressoras->ItemIndex(), 0);
    delete f;
}

namespace {
// Stands in for the desktop's file viewer and notes what would have been opened. QDesktopServices
// calls the slot by its name, so the class needs Q_OBJECT and the .moc include at the end.
class Abertos : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void abre(const QUrl& u) { urls << u; }
};
}  // namespace

TEST_F(Cartas, TheServersPdfComesOnlyFromTheConfiguredServerUnderOurOwnName)
{
    modo("M");
    exec("INSERT INTO NORVA_NFE.NOTA_FISCAL_CCE (ID_NOTA_FISCAL_CCE, ID_NOTA_FISCAL, SEQUENCIAL_EVENTO, TEXTO_CORRECAO) "
         "VALUES (1, :1, 1, 'Endereco do destinatario')",
         {data::Value(NOTA)});
    servidor.arquivo(CHAVE + ".pdf", "%PDF-1.4 carta");
    Abertos abertos;
    QDesktopServices::setUrlHandler("file", &abertos, "abre");
    auto* f = ui::CreateForm<TF_CartaCorrecaoEletronica>(nullptr);
    dialogs.OnModal(QStringLiteral("F_CartaCorrecaoEletronica"), [&](ui::Form&) {
        // The first click gets the file that the fake server holds. The second one is answered
        // with an address on another host, and its error goes through the application's handler
        // into errors.
        f->B_Filtro->Click();
        // An address elsewhere is never fetched.
        servidor.proxima("GET", "/ManagerAPIWeb/nfe/imprime", Resposta{200, "http://198.51.100.7/../../etc/passwd"});
        f->B_Filtro->Click();
    });
    std::int16_t qtde = 0;
    f->gerenciarCCE(NOTA, qtde);
    delete f;
    // The handler refers to abertos, a local object, and must be removed before that is destroyed.
    QDesktopServices::unsetUrlHandler("file");
    // Two clicks and one opened file: the foreign address led to nothing being opened.
    ASSERT_EQ(abertos.urls.size(), 1);
    // In the module's private folder, never the shared temporary one.
    EXPECT_EQ(abertos.urls[0].toLocalFile(), platform::files::ArquivoTrabalho(CHAVE + ".pdf"));
    EXPECT_FALSE(QFile::exists(QDir(tmp.path()).filePath(CHAVE + ".pdf")));
    QFile pdf(abertos.urls[0].toLocalFile());
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_EQ(pdf.readAll(), "%PDF-1.4 carta");
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_TRUE(errors.last().contains("não pertence ao servidor configurado")) << errors.join('\n').toStdString();
}

#include "test_CartaCorrecaoEletronica.moc"
