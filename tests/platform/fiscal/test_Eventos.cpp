// The events of a note and its situation query against the fake tax authority, which checks
// each event against the published schema and its signature on its own.

#include "platform/fiscal/AssinaturaEvento.h"
#include "platform/fiscal/Certificado.h"
#include "platform/fiscal/ComponenteFiscal.h"
#include "platform/fiscal/TransporteSoap.h"
#include "platform/net/HttpClient.h"

#include "ValidacaoLeiaute.h"
#include "VerificacaoAssinatura.h"
#include "erp/CertificadoTeste.h"
#include "fakes/sefaz/FakeSefaz.h"
#include "fakes/sefaz/FakeSefazEventos.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace platform::fiscal;
using fakes::FakeSefaz;
using fakes::FakeSefazEventos;
using platform::net::NetError;

namespace {

// In the 44-digit access key the first two digits are the state (35), digits 7 to 20 the issuer's
// CNPJ and digits 21 and 22 the model (55). The fixture's CNPJ and UF, and the cOrgao expected in
// the request, have to agree with these digits, so a new key means changing them together.
const QString kChave = QStringLiteral("35240311222333000181550010000012341000012345");
const QString kProtocolo = QStringLiteral("135240000001234");

class Eventos : public ::testing::Test {
protected:
    // The certificate is created first, because the fake must trust it before it starts, and the
    // service table is written after the start, with the addresses the running fake gives. The
    // checks are EXPECT because ASSERT returns from the function and cannot be used in a
    // constructor, so a failed step here does not stop the test body from running.
    Eventos()
    {
        c.caminho = dir.filePath("empresa.pfx");
        c.senha = QStringLiteral("senha-da-empresa");
        c.cnpj = QStringLiteral("11222333000181");
        EXPECT_TRUE(erp::criaCertificadoTeste(c));
        EXPECT_TRUE(sefaz.confiaPkcs12(c.caminho, c.senha));
        EXPECT_TRUE(sefaz.start());
        nfe.UF = QStringLiteral("SP");
        // The CNPJ is set with its punctuation on purpose: the first test expects the bare digits
        // 11222333000181 in the request.
        nfe.CNPJ = QStringLiteral("11.222.333/0001-81");
        nfe.CaminhoCertificado = c.caminho;
        nfe.SenhaCertificado = c.senha;
        nfe.CaBundle = sefaz.caBundle();
        nfe.DiretorioXml = dir.filePath("xml");
        const QString path = dir.filePath("servidores.txt");
        // The local file is closed and flushed by its destructor when the constructor ends, so the
        // table is complete on disk before a test body uses the component.
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("uf SP SP\nws SP 2 RecepcaoEvento " + sefaz.urlEvento() + "\nws SP 2 NfeConsultaProtocolo " +
                 sefaz.urlConsulta() + "\n").toUtf8());
        nfe.ArquivoServidores = path;
    }
    // Calls with the same justification produce the same event: same key, type and sequence 1. The
    // date goes in without an offset, which is a separate argument, and the two are joined in the
    // request as 2024-03-05T14:07:09-03:00.
    QString cancela(const QString& justificativa = QStringLiteral("Erro na digitacao do pedido"))
    {
        return nfe.CancelarNFeEvento(kChave, kProtocolo, "1", "-03:00", 1, "2024-03-05T14:07:09", justificativa);
    }
    // Gives the text of the first element of that name at or after depois, or an empty string if
    // there is none. The match needs a start tag without attributes, and entities stay as written.
    // For <cStat>135</cStat> at position 0, the end tag is at 10 and the name has 5 letters, so
    // the text is the 10 - 0 - 5 - 2 = 3 characters from position 7.
    static QString tag(const QString& xml, const QString& nome, int depois = 0)
    {
        const int a = int(xml.indexOf("<" + nome + ">", depois)), b = int(xml.indexOf("</" + nome + ">", a));
        return a < 0 || b < a ? QString() : xml.mid(a + nome.size() + 2, b - a - nome.size() - 2);
    }
    // Must follow the name the component gives the file, the key plus a suffix under DiretorioXml.
    // A wrong path here would make the checks that no file exists pass for nothing, which is why
    // other tests open or find the same path after a success.
    QString arquivoCancelamento() const { return dir.filePath("xml/" + kChave + "-caneve.xml"); }

    // Declared first so that it is destroyed last: the certificate, the service table and the XML
    // folder stay on disk until the component and the fake are gone.
    QTemporaryDir dir;
    erp::CertificadoTeste c;
    FakeSefaz sefaz;
    TspdNFe nfe;
};

TEST_F(Eventos, ARegisteredCancellationGivesItsProtocolAndAValidProcEvento)
{
    const QString reply = cancela();
    // The reply holds a cStat for the batch before the one for the event, so searches start at
    // retEvento to read the event's own result.
    const int ev = int(reply.indexOf("<retEvento"));
    ASSERT_GE(ev, 0) << reply.toStdString();
    EXPECT_EQ(tag(reply, "cStat", ev), "135");
    const auto registrados = sefaz.eventos().registrados(kChave);
    ASSERT_EQ(registrados.size(), 1u);
    EXPECT_EQ(tag(reply, "nProt", ev), registrados[0].nProt);
    EXPECT_EQ(registrados[0].tpEvento, "110111");

    // What went: the event's Id, the date with the state's offset, the protocol.
    const auto log = sefaz.eventos().requisicoes();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].caminho, "/ws/NFeRecepcaoEvento4.asmx");
    const QString corpo = QString::fromUtf8(log[0].corpo);
    // The Id is ID, the event type 110111, the 44 digits of the key and the sequence padded to two
    // digits, so sequence 1 ends in 01.
    EXPECT_TRUE(corpo.contains("Id=\"ID110111" + kChave + "01\"")) << corpo.toStdString();
    EXPECT_EQ(tag(corpo, "dhEvento"), "2024-03-05T14:07:09-03:00");
    EXPECT_EQ(tag(corpo, "cOrgao"), "35");
    EXPECT_EQ(tag(corpo, "CNPJ"), "11222333000181");
    EXPECT_EQ(tag(corpo, "nProt"), kProtocolo);

    QFile f(arquivoCancelamento());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray proc = f.readAll();
    EXPECT_TRUE(proc.contains("<procEventoNFe")) << proc.toStdString();
    EXPECT_EQ(errosDoLeiaute(proc, "procEventoCancNFe_v1.00.xsd"), QStringList());
    // The event signed by the issuer and its registration signed by the authority both still
    // verify in the file kept; a registration changed after signing does not.
    EXPECT_EQ(verificar(proc, LerCertificadoPem(c.caminho, c.senha).Certificado), std::make_pair(2, 1));
    // The pair is the number of signatures found and the number that verify with the given
    // certificate. The file has two signatures by different signers, so either certificate
    // accounts for exactly one of them.
    EXPECT_EQ(verificar(proc, sefaz.certificadoAssinatura()), std::make_pair(2, 1));
    QByteArray alterado = proc;
    // One extra blank is enough, since the signature's digest covers the white space inside a
    // text. The replacement leaves the data as it was if the text is not found, so the next check
    // proves that something did change.
    alterado.replace("<xEvento>Cancelamento registrado</xEvento>", "<xEvento>Cancelamento  registrado</xEvento>");
    ASSERT_NE(alterado, proc);
    EXPECT_EQ(verificar(alterado, sefaz.certificadoAssinatura()), std::make_pair(2, 0));
}

// The refusals are scripted and leave nothing registered, so the same cancellation can be repeated
// in each round without turning into a duplicate by itself. The records and the file are checked
// once after the loop, because a trace left by any round would still be there.
TEST_F(Eventos, EachScriptedRefusalReachesTheCallerAndWritesNoFile)
{
    const struct {
        FakeSefazEventos::Resultado r;
        const char* cStat;
    } casos[] = {{FakeSefazEventos::Resultado::Duplicado, "573"},
                 {FakeSefazEventos::Resultado::JaCancelada, "218"},
                 {FakeSefazEventos::Resultado::ForaDoPrazo, "501"}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.cStat);
        sefaz.eventos().enfileira(caso.r);
        const QString reply = cancela();
        // If the reply had no retEvento, indexOf would give -1, the search would start at the last
        // character and the empty result would fail the comparison.
        EXPECT_EQ(tag(reply, "cStat", int(reply.indexOf("<retEvento"))), caso.cStat);
        EXPECT_TRUE(tag(reply, "nProt").isEmpty());
    }
    EXPECT_TRUE(sefaz.eventos().registrados(kChave).empty());
    EXPECT_FALSE(QFile::exists(arquivoCancelamento()));
}

// The fake's genuine reply passes through a function that alters it before the component gets it,
// so each case differs from a good reply in one respect. The component has to compare the reply
// with the event it sent, not just look for a successful status.
TEST_F(Eventos, AReplyThatIsNotThisEventsRegistrationIsRefusedAndWritesNoFile)
{
    const QString outra = QStringLiteral("35240311222333000181550010000099991000099996");
    const struct {
        const char* caso;
        std::function<QByteArray(const QByteArray&)> altera;
        const char* texto;
    } casos[] = {
        {"another note's key",
         [&](const QByteArray& b) { return QByteArray(b).replace("<chNFe>" + kChave.toUtf8(), "<chNFe>" + outra.toUtf8()); },
         "da chave 35240311222333000181550010000099991000099996"},
        {"another event type",
         [](const QByteArray& b) { return QByteArray(b).replace("<tpEvento>110111</tpEvento>", "<tpEvento>110110</tpEvento>"); },
         "registra o evento 110110"},
        {"a batch-level 135 without its event",
         [](const QByteArray& b) {
             QByteArray r = b;
             const int a = int(r.indexOf("<retEvento")), z = int(r.indexOf("</retEvento>"));
             // The 12 is the length of the end tag </retEvento>, so the whole element goes. The
             // batch status is then raised from 128 to 135, leaving a success code with no event
             // behind it.
             r.remove(a, z + 12 - a);
             return r.replace("<cStat>128</cStat>", "<cStat>135</cStat>");
         },
         "sem o retorno do evento"},
        {"a registration without its protocol",
         [](const QByteArray& b) {
             QByteArray r = b;
             const int a = int(r.indexOf("<nProt>")), z = int(r.indexOf("</nProt>"));
             // The 8 is the length of </nProt>; the event keeps its status 135 but loses the
             // protocol.
             return r.remove(a, z + 8 - a);
         },
         "sem o número do protocolo"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // The previous round's event has to be forgotten, otherwise the same cancellation could be
        // answered as a duplicate, 573, and the case would fail for another reason than the one
        // under test.
        sefaz.eventos().limpa();
        sefaz.setAlteracaoResposta(QStringLiteral("RecepcaoEvento"), c.altera);
        try {
            cancela();
            ADD_FAILURE() << "accepted";
        } catch (const EFiscal& e) {
            // The message is checked as well as the exception type, so that a case refused for
            // some other reason does not pass. The expected text goes through fromUtf8 because one
            // of them has an accented letter.
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.texto))) << e.message().toStdString();
        }
        EXPECT_FALSE(QFile::exists(arquivoCancelamento()));
    }
    // Without the change the same event is registered.
    sefaz.setAlteracaoResposta(QStringLiteral("RecepcaoEvento"), {});
    // Clearing the records again lets the identical event be registered, which shows that the
    // refusals above came from the altered replies and not from the request.
    sefaz.eventos().limpa();
    EXPECT_TRUE(cancela().contains("<cStat>135</cStat>"));
    EXPECT_TRUE(QFile::exists(arquivoCancelamento()));
}

// No answer is scripted here, so the results come from what the fake has registered. The sequence
// is part of the event's Id: repeating sequence 1 repeats the Id and gives 573, while sequence 2
// is a different event that meets the cancelled note and gives 218.
TEST_F(Eventos, TheAuthorityAnswersASecondCancellationByItsOwnRules)
{
    cancela();
    // The same event again is a duplicate.
    QString reply = cancela();
    EXPECT_EQ(tag(reply, "cStat", int(reply.indexOf("<retEvento"))), "573");
    // Another sequence on a cancelled note: already cancelled.
    reply = nfe.CancelarNFeEvento(kChave, kProtocolo, "1", "-03:00", 2, "2024-03-05T14:07:09",
                                  QStringLiteral("Erro na digitacao do pedido"));
    EXPECT_EQ(tag(reply, "cStat", int(reply.indexOf("<retEvento"))), "218");
    EXPECT_EQ(sefaz.eventos().registrados(kChave).size(), 1u);
}

TEST_F(Eventos, TheJustificationGoesOnOneLineEscapedAndIsRefusedBelow15)
{
    // Outer blanks are dropped and the run of line break and blank in the middle becomes one
    // space. The length rule applies to the text after this: Nota and errada, joined by one space,
    // make 11 characters, below the minimum of 15.
    cancela(QStringLiteral("  Cliente <desistiu>\r\n & pediu outro  "));
    const auto log = sefaz.eventos().requisicoes();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(tag(QString::fromUtf8(log[0].corpo), "xJust"), "Cliente &lt;desistiu&gt; &amp; pediu outro");
    EXPECT_EQ(sefaz.eventos().registrados(kChave).size(), 1u);

    // Fifteen characters with blanks and line breaks are fewer once they are on one line.
    EXPECT_THROW(cancela(QStringLiteral("Nota\r\n\r\nerrada  ")), EFiscal);
    // The protocol 123 is too short; the valid one used elsewhere has 15 digits.
    EXPECT_THROW(nfe.CancelarNFeEvento(kChave, "123", "1", "-03:00", 1, "2024-03-05T14:07:09",
                                       QStringLiteral("Erro na digitacao do pedido")),
                 EFiscal);
    // Still the single request of the first call, so both refusals happened before anything was
    // sent.
    EXPECT_EQ(sefaz.eventos().requisicoes().size(), 1u);
}

// Calls the signing function and the transport directly, without the component, so that the test
// decides exactly which bytes reach the authority, including ones that were changed after signing
// or never signed.
TEST_F(Eventos, TheAuthorityRefusesATamperedOrMalformedEvent)
{
    const TCertificadoPem pem = LerCertificadoPem(c.caminho, c.senha);
    const QByteArray env =
        "<envEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><idLote>1</idLote><evento versao=\"1.00\">"
        "<infEvento Id=\"ID110111" + kChave.toLatin1() + "01\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ>"
        "<chNFe>" + kChave.toLatin1() + "</chNFe><dhEvento>2024-03-05T14:07:09-03:00</dhEvento><tpEvento>110111</tpEvento>"
        "<nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\"><descEvento>Cancelamento</descEvento>"
        "<nProt>" + kProtocolo.toLatin1() + "</nProt><xJust>Erro na digitacao do pedido</xJust></detEvento></infEvento>"
        "</evento></envEvento>";
    QByteArray assinado = AssinarInfEvento(env, pem);
    // The signed message goes inside the SOAP body, where an XML declaration is not allowed
    // because it may stand only at the start of a document. This step relies on the signed text
    // beginning with one.
    assinado = assinado.mid(assinado.indexOf("?>") + 2);
    TTransporteSoap t;
    TOpcoesTransporte o;
    o.CaBundle = sefaz.caBundle();
    const QString wsdl = QStringLiteral("http://www.portalfiscal.inf.br/nfe/wsdl/NFeRecepcaoEvento4");
    // Signed as it is: registered.
    const QString aceito = t.Enviar(sefaz.urlEvento(), wsdl, "nfeRecepcaoEvento", assinado, pem, o);
    EXPECT_EQ(tag(aceito, "cStat", int(aceito.indexOf("<retEvento"))), "135");
    // A word changed after signing.
    QByteArray alterado = assinado;
    // A change of case keeps the message valid against the schema, so the refusal comes from the
    // signature, 297, and not from the layout, 215. Here the first cStat of the reply is read: an
    // accepted batch has 128 there, so these codes refuse the batch as a whole.
    alterado.replace("Erro na digitacao", "Erro na digitacaO");
    EXPECT_EQ(tag(t.Enviar(sefaz.urlEvento(), wsdl, "nfeRecepcaoEvento", alterado, pem, o), "cStat"), "297");
    // No signature at all is outside the schema.
    EXPECT_EQ(tag(t.Enviar(sefaz.urlEvento(), wsdl, "nfeRecepcaoEvento", env, pem, o), "cStat"), "215");
    EXPECT_EQ(sefaz.eventos().registrados(kChave).size(), 1u);
}

// Uses the general event call, which takes the type and the detail fields from the caller. Unlike
// the cancellation call, it gets the date with its offset already joined.
TEST_F(Eventos, ACorrectionLetterIsAcceptedAndListedInTheConsultation)
{
    TspdNFe::TEventoNFe e;
    e.chNFe = kChave;
    e.tpEvento = QStringLiteral("110110");
    e.dhEvento = QStringLiteral("2024-03-05T14:07:09-03:00");
    // The text of xCondUso is fixed by the published layout, so it has to be kept letter by
    // letter; rewording it would get the event refused by the schema check.
    e.detEvento = {{"descEvento", "Carta de Correcao"},
                   {"xCorrecao", "Endereco de entrega: Rua das Flores, 100"},
                   {"xCondUso", "A Carta de Correcao e disciplinada pelo paragrafo 1o-A do art. 7o do Convenio S/N, de 15 de "
                                "dezembro de 1970 e pode ser utilizada para regularizacao de erro ocorrido na emissao de "
                                "documento fiscal, desde que o erro nao esteja relacionado com: I - as variaveis que "
                                "determinam o valor do imposto tais como: base de calculo, aliquota, diferenca de preco, "
                                "quantidade, valor da operacao ou da prestacao; II - a correcao de dados cadastrais que "
                                "implique mudanca do remetente ou do destinatario; III - a data de emissao ou de saida."}};
    const TspdNFe::TResultadoEvento r = nfe.EnviarEvento(e);
    EXPECT_EQ(r.cStat, "135") << r.retEnvEvento.toStdString();
    EXPECT_TRUE(r.registrado());
    EXPECT_FALSE(r.procEventoNFe.isEmpty());

    const QString consulta = nfe.ConsultarNF(kChave);
    // No note was set up in the fake, and an unknown key gives 217, so the 100 here depends on the
    // letter having been accepted first.
    EXPECT_EQ(tag(consulta, "cStat"), "100");
    EXPECT_TRUE(consulta.contains("<procEventoNFe")) << consulta.toStdString();
    EXPECT_TRUE(consulta.contains("<tpEvento>110110</tpEvento>"));
}

// Follows one key through three states of the authority: unknown (217), authorised (100) and
// cancelled (101). The order matters, since each consultation reads what the step before left in
// the fake.
TEST_F(Eventos, TheConsultationAnswersTheNoteAndItsCancellation)
{
    EXPECT_EQ(tag(nfe.ConsultarNF(kChave), "cStat"), "217");
    FakeSefazEventos::Nota n;
    n.nProt = kProtocolo;
    sefaz.eventos().setNota(kChave, n);
    QString consulta = nfe.ConsultarNF(kChave);
    EXPECT_EQ(tag(consulta, "cStat"), "100");
    EXPECT_EQ(tag(consulta, "nProt"), kProtocolo);
    EXPECT_EQ(errosDoLeiaute(consulta.toUtf8(), "retConsSitNFe_v4.00.xsd"), QStringList());

    cancela();
    consulta = nfe.ConsultarNF(kChave);
    EXPECT_EQ(tag(consulta, "cStat"), "101");
    EXPECT_TRUE(consulta.contains("<tpEvento>110111</tpEvento>"));
    EXPECT_EQ(errosDoLeiaute(consulta.toUtf8(), "retConsSitNFe_v4.00.xsd"), QStringList()) << consulta.toStdString();
    const auto log = sefaz.eventos().requisicoes();
    ASSERT_FALSE(log.empty());
    // The log keeps requests in order of arrival across services, so the first entry is the
    // consultation and not the cancellation sent later.
    EXPECT_EQ(log[0].caminho, "/ws/NFeConsultaProtocolo4.asmx");
    EXPECT_TRUE(log[0].corpo.contains("<xServ>CONSULTAR</xServ><chNFe>" + kChave.toLatin1() + "</chNFe>"));
}

TEST_F(Eventos, ASlowAuthorityEndsInATimeOutAndNothingIsWritten)
{
    // The delay is ten times the component's limit of 300 ms, which leaves a wide margin on a slow
    // machine. The failure arrives as a NetError with its kind, not as the EFiscal used for
    // refused data.
    sefaz.eventos().setAtrasoMs(3000);
    nfe.TempoLimiteMs = 300;
    try {
        cancela();
        ADD_FAILURE() << "no time-out";
    } catch (const NetError& e) {
        EXPECT_EQ(e.kind(), NetError::Kind::Timeout) << e.what();
    }
    EXPECT_FALSE(QFile::exists(arquivoCancelamento()));
}

}  // namespace

TEST_F(Eventos, AConsumerNoteIsCancelledAndQueriedAtItsOwnServices)
{
    // Digits 21 and 22 are 65 here instead of 55, which is what tells a consumer note's key from
    // the other one.
    const QString chaveNFCe = QStringLiteral("35240311222333000181650010000012341000012346");
    // Its table names only the consumer-note services: the NF-e's would not be found.
    const QString path = dir.filePath("servidores_nfce.txt");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(("uf SP SP\nws SP 2 NFCe/RecepcaoEvento " + sefaz.urlEvento() + "\nws SP 2 NFCe/NfeConsultaProtocolo " +
             sefaz.urlConsulta() + "\n").toUtf8());
    // Closed explicitly because the file object lives until the end of the test, and unflushed
    // lines would be missing when the component reads the table.
    f.close();
    TspdNFCe nfce;
    nfce.UF = nfe.UF;
    nfce.CNPJ = nfe.CNPJ;
    nfce.CaminhoCertificado = nfe.CaminhoCertificado;
    nfce.SenhaCertificado = nfe.SenhaCertificado;
    nfce.CaBundle = nfe.CaBundle;
    nfce.DiretorioXml = dir.filePath("xml-nfce");
    nfce.ArquivoServidores = path;

    // A key of another model is refused before anything is sent.
    EXPECT_THROW(nfce.CancelarNF(kChave, kProtocolo, "1", "-03:00", 1, "2024-03-05T14:07:09", "Erro na digitacao do pedido"),
                 EFiscal);
    EXPECT_TRUE(sefaz.eventos().requisicoes().empty());

    const QString reply =
        nfce.CancelarNF(chaveNFCe, kProtocolo, "1", "-03:00", 1, "2024-03-05T14:07:09", "Erro na digitacao do pedido");
    EXPECT_EQ(tag(reply, "cStat", int(reply.indexOf("<retEvento"))), "135") << reply.toStdString();
    ASSERT_EQ(sefaz.eventos().registrados(chaveNFCe).size(), 1u);
    QFile proc(dir.filePath("xml-nfce/" + chaveNFCe + "-caneve.xml"));
    ASSERT_TRUE(proc.open(QIODevice::ReadOnly));
    EXPECT_EQ(errosDoLeiaute(proc.readAll(), "procEventoCancNFe_v1.00.xsd"), QStringList());
    // This succeeds with the right password just before it is changed, so the next query fails
    // only if the component takes up the new setting instead of staying with the certificate
    // already loaded.
    EXPECT_TRUE(nfce.ConsultarNF(chaveNFCe).contains("<cStat>101</cStat>"));
    // The settings are the component's own: a changed certificate password reaches the engine.
    nfce.SenhaCertificado = QStringLiteral("outra");
    EXPECT_ANY_THROW(nfce.ConsultarNF(chaveNFCe));
}
