// The NF-e component's service status against the fake tax authority on loopback TLS, and the
// web-service address table it finds the service in.

#include "platform/fiscal/ComponenteFiscal.h"
#include "platform/fiscal/ServidoresNFe.h"
#include "platform/fiscal/TransporteSoap.h"
#include "platform/net/HttpClient.h"

#include "erp/CertificadoTeste.h"
#include "fakes/sefaz/FakeSefaz.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform::fiscal;
using fakes::FakeSefaz;
using platform::net::NetError;

namespace {

// Drives the NF-e component's status call over loopback TLS against a fake authority that logs
// what reaches it, then checks the address table that call looks services up in. The fixture makes
// a company certificate, has the fake trust it, starts the fake and points the component at a
// small table naming the fake's address. Tests then change one setting, such as the mode, the
// certificate, the trusted authority or the scripted reply, and read both the answer and the
// fake's log. An EFiscal marks a failure the component names itself, a NetError one from the
// connection. The ServidoresNFe tests need no server: they read the compiled-in table, temporary
// files or plain text.
class Status : public ::testing::Test {
protected:
    // The order matters: the certificate file must exist before the fake can be told to trust it,
    // and the fake is started before its address goes into the table. The checks are EXPECT
    // because an ASSERT, which returns from its function, does not compile in a constructor.
    Status()
    {
        erp::CertificadoTeste c;
        c.caminho = dir.filePath("empresa.pfx");
        c.senha = QStringLiteral("senha-da-empresa");
        c.cnpj = QStringLiteral("11222333000181");
        EXPECT_TRUE(erp::criaCertificadoTeste(c));
        EXPECT_TRUE(sefaz.confiaPkcs12(c.caminho, c.senha));
        EXPECT_TRUE(sefaz.start());
        nfe.UF = QStringLiteral("SP");
        nfe.CaminhoCertificado = c.caminho;
        nfe.SenhaCertificado = c.senha;
        nfe.CaBundle = sefaz.caBundle();
        nfe.ArquivoServidores = tabela(sefaz);
        // The table from tabela() has lines for environment 2 alone, and the request test expects
        // tpAmb 2, so the component has to be in homologation.
        nfe.SetAmbiente(TAmbiente::akHomologacao);
    }
    // A table that sends SP, normal and in SVC-AN, to the fake.
    QString tabela(const FakeSefaz& s)
    {
        // The name is the same at each call, so a second call rewrites the table the component
        // already uses instead of adding another.
        const QString path = dir.filePath("servidores.txt");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // A uf line gives a state its authoriser; a ws line gives authoriser, environment, service
        // and address. The ?svc makes the contingency address a different text while its path
        // stays the same.
        f.write(("uf SP SP\nws SP 2 NfeStatusServico " + s.urlStatus() + "\nws SVC-AN 2 NfeStatusServico " +
                 s.urlStatus() + "?svc\n")
                    .toUtf8());
        return path;
    }
    static QString cStat(const QString& reply)
    {
        // The 7 is the length of the opening tag. In <cStat>107</cStat> a is 0 and b is 10, so
        // mid(7, 3) gives 107. A missing closing tag makes b -1, below a, and yields an empty
        // text, as does a missing opening tag.
        const int a = int(reply.indexOf("<cStat>")), b = int(reply.indexOf("</cStat>"));
        return a < 0 || b < a ? QString() : reply.mid(a + 7, b - a - 7);
    }

    // Members are destroyed in reverse order: the component goes first, then the server it talks
    // to, and last the directory holding the certificate and the table.
    QTemporaryDir dir;
    FakeSefaz sefaz;
    TspdNFe nfe;
};

TEST_F(Status, TheStatusRequestGoesAsSoap12WithTheCompanysCertificate)
{
    const QString reply = nfe.StatusDoServico();
    EXPECT_EQ(cStat(reply), "107");
    EXPECT_TRUE(reply.contains("<xMotivo>Servico em Operacao</xMotivo>"));
    // The reply stands alone: its namespace goes with it.
    EXPECT_TRUE(reply.contains("<retConsStatServ")) << reply.toStdString();
    // The namespace has to be on the extracted element itself, since the SOAP envelope around it
    // is gone.
    EXPECT_TRUE(reply.contains("xmlns=\"http://www.portalfiscal.inf.br/nfe\""));
    EXPECT_FALSE(reply.contains("Envelope"));

    const auto log = sefaz.requisicoes();
    // Fatal, because the lines below index log[0].
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].caminho, "/ws/NFeStatusServico4.asmx");
    EXPECT_EQ(log[0].contentType, "application/soap+xml; charset=utf-8; "
                                  "action=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF\"");
    EXPECT_TRUE(log[0].corpo.contains("<soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\">"));
    // Matched as one unbroken text, so element order and the absence of blanks count too. cUF 35
    // follows from the fixture's UF of SP.
    EXPECT_TRUE(log[0].corpo.contains(
        "<nfeDadosMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4\">"
        "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
        "<tpAmb>2</tpAmb><cUF>35</cUF><xServ>STATUS</xServ></consStatServ></nfeDadosMsg>"))
        << log[0].corpo.toStdString();
    // The certificate the fake saw in the handshake is recognised by the CNPJ it was made with.
    EXPECT_TRUE(log[0].certificadoCliente.contains("11222333000181")) << log[0].certificadoCliente.toStdString();
    EXPECT_FALSE(log[0].corpo.contains("senha-da-empresa"));
}

TEST_F(Status, EachScriptedReplyReachesTheCaller)
{
    // An empty cStat selects the failure branch, where erro is looked for in the exception's
    // message; otherwise erro is not read.
    struct Case {
        FakeSefaz::Status status;
        const char* cStat;        // the code read, or empty when the call must fail
        const char* erro;         // part of the error text
    };
    const Case cases[] = {
        {FakeSefaz::Status::EmOperacao, "107", ""},
        {FakeSefaz::Status::Paralisado, "108", ""},
        {FakeSefaz::Status::ParalisadoSemPrevisao, "109", ""},
        {FakeSefaz::Status::Malformado, "", "Resposta inválida do serviço da SEFAZ em 127.0.0.1"},
        {FakeSefaz::Status::Falha, "", "recusou a requisição: Erro interno do servidor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cStat[0] ? c.cStat : c.erro);
        sefaz.setStatus(c.status);
        if (c.cStat[0]) {
            EXPECT_EQ(cStat(nfe.StatusDoServico()), c.cStat);
        } else {
            try {
                nfe.StatusDoServico();
                // Reached only if the call returned. It records a failure without throwing, so the
                // handler below does not swallow it.
                ADD_FAILURE() << "no error";
            } catch (const EFiscal& e) {
                EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.erro))) << e.what();
            }
        }
    }
    // One connection for all of them.
    const auto log = sefaz.requisicoes();
    // The two failing cases count as well: their requests did arrive, and it was the reply that
    // made the call fail.
    ASSERT_EQ(log.size(), std::size(cases));
    // The same client port on each request means the connection was reused, even after a malformed
    // or a fault reply.
    for (const auto& r : log) EXPECT_EQ(r.portaCliente, log[0].portaCliente);
}

TEST_F(Status, ASlowAuthorityEndsInATimeOut)
{
    // The delay is ten times the limit set next, so the reply cannot come in time.
    sefaz.setAtrasoMs(3000);
    nfe.TempoLimiteMs = 300;
    try {
        nfe.StatusDoServico();
        ADD_FAILURE() << "no time-out";
    } catch (const NetError& e) {
        // The kind is checked because a refused certificate is a NetError too.
        EXPECT_EQ(e.kind(), NetError::Kind::Timeout) << e.what();
    }
}

TEST_F(Status, TheAuthorityRefusesAClientWithoutItsCertificate)
{
    // The plain HTTP client is used here so that a request can go out with no client certificate
    // at all.
    platform::net::HttpClient http;
    platform::net::HttpRequest r;
    r.method = "POST";
    r.url = sefaz.urlStatus();
    r.headers = {{"Content-Type", "application/soap+xml; charset=utf-8"}};
    r.body = TTransporteSoap::Envelope("http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4",
                                       "<consStatServ><tpAmb>2</tpAmb><cUF>35</cUF></consStatServ>");
    // The server's authority is trusted, which leaves the absent client certificate as the reason
    // for the refusal.
    r.tls.caBundle = sefaz.caBundle();
    r.timeoutMs = 5000;
    EXPECT_THROW(http.send(r), NetError);

    // A certificate it was not told to trust fares no better.
    erp::CertificadoTeste outro;
    outro.caminho = dir.filePath("outro.pfx");
    outro.senha = QStringLiteral("outra");
    outro.cnpj = QStringLiteral("99888777000166");
    ASSERT_TRUE(erp::criaCertificadoTeste(outro));
    nfe.CaminhoCertificado = outro.caminho;
    nfe.SenhaCertificado = outro.senha;
    EXPECT_THROW(nfe.StatusDoServico(), NetError);
    // Neither attempt got as far as a logged request.
    EXPECT_TRUE(sefaz.requisicoes().empty());
}

TEST_F(Status, AServerOfAnUnknownAuthorityIsRefused)
{
    // Never started: it serves just as the source of a CA bundle that does not cover the running
    // fake.
    FakeSefaz outra;
    nfe.CaBundle = outra.caBundle();   // trusts another test authority only
    try {
        nfe.StatusDoServico();
        ADD_FAILURE() << "no error";
    } catch (const NetError& e) {
        EXPECT_EQ(e.kind(), NetError::Kind::Tls) << e.what();
    }
    EXPECT_TRUE(sefaz.requisicoes().empty());
}

TEST_F(Status, AnExpiredCertificateIsRefusedBeforeAnyCall)
{
    erp::CertificadoTeste velho;
    velho.caminho = dir.filePath("velho.pfx");
    velho.senha = QStringLiteral("v");
    velho.cnpj = QStringLiteral("11222333000181");
    // Valid from two years ago until yesterday, so it is the end of the validity that has passed,
    // not a start still to come.
    velho.validoDesde = QDateTime::currentDateTimeUtc().addYears(-2);
    velho.vencimento = QDateTime::currentDateTimeUtc().addDays(-1);
    ASSERT_TRUE(erp::criaCertificadoTeste(velho));
    nfe.CaminhoCertificado = velho.caminho;
    nfe.SenhaCertificado = velho.senha;
    // EFiscal and not NetError: the component itself turns the certificate down, and the empty log
    // confirms that no request went out.
    EXPECT_THROW(nfe.StatusDoServico(), EFiscal);
    EXPECT_TRUE(sefaz.requisicoes().empty());
}

TEST_F(Status, TheContingencyModeAsksTheVirtualAuthoriser)
{
    // The state remains SP; the mode alone moves the lookup from the SP line to the SVC-AN one.
    nfe.SetModoOperacao(TModoOperacao::moSVCAN);
    EXPECT_EQ(cStat(nfe.StatusDoServico()), "107");
    const auto log = sefaz.requisicoes();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].caminho.endsWith("NFeStatusServico4.asmx"));
    // SVC-RS has no line in this table.
    nfe.SetModoOperacao(TModoOperacao::moSVCRS);
    // With no address for the mode the call fails; it does not fall back to the state's normal
    // authoriser.
    EXPECT_THROW(nfe.StatusDoServico(), EFiscal);
}

// The certificate is read once and kept from call to call; a file replaced under the same
// name is read again, and the next call goes with the new certificate.
// The certificate is read once and kept from call to call; a file replaced under the same
// name is read again, and the next call goes with the new certificate. (The servers table
// rewritten to name another authority is followed at once too.)
TEST_F(Status, ACertificateReplacedInItsFileIsReadAgain)
{
    erp::CertificadoTeste outro;
    outro.caminho = dir.filePath("outro.pfx");
    // The password must equal the fixture's, because this file later takes the place of the first
    // one while SenhaCertificado stays as it is.
    outro.senha = nfe.SenhaCertificado;
    outro.cnpj = QStringLiteral("99888777000166");
    ASSERT_TRUE(erp::criaCertificadoTeste(outro));
    // Trusting both certificates lets either call succeed, so which one was presented has to be
    // read from the log.
    FakeSefaz ambas;   // trusts both
    ASSERT_TRUE(ambas.confiaPkcs12(nfe.CaminhoCertificado, nfe.SenhaCertificado));
    ASSERT_TRUE(ambas.confiaPkcs12(outro.caminho, outro.senha));
    ASSERT_TRUE(ambas.start());
    ASSERT_EQ(cStat(nfe.StatusDoServico()), "107");
    // The table keeps its file name, so the component must notice the new content to reach the
    // second fake.
    nfe.ArquivoServidores = tabela(ambas);
    nfe.CaBundle = ambas.caBundle();
    ASSERT_EQ(cStat(nfe.StatusDoServico()), "107");
    ASSERT_EQ(cStat(nfe.StatusDoServico()), "107");
    // QFile::copy does not overwrite an existing file, hence the removal first.
    ASSERT_TRUE(QFile::remove(nfe.CaminhoCertificado));
    ASSERT_TRUE(QFile::copy(outro.caminho, nfe.CaminhoCertificado));
    EXPECT_EQ(cStat(nfe.StatusDoServico()), "107");
    EXPECT_EQ(sefaz.requisicoes().size(), 1u);
    const auto log = ambas.requisicoes();
    // Two calls before the swap and one after it: log[1] must carry the old certificate and log[2]
    // the new one. The very first call went to the other fake.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_TRUE(log[1].certificadoCliente.contains("11222333000181")) << log[1].certificadoCliente.toStdString();
    EXPECT_TRUE(log[2].certificadoCliente.contains("99888777000166")) << log[2].certificadoCliente.toStdString();
    // Gone: said so, not the one kept.
    ASSERT_TRUE(QFile::remove(nfe.CaminhoCertificado));
    EXPECT_THROW(nfe.StatusDoServico(), EFiscal);
}

TEST(ServidoresNFe, TheCompiledTableAnswersByStateEnvironmentAndMode)
{
    const TServidoresNFe& t = TServidoresNFe::Padrao();
    struct Case {
        const char* uf;
        TAmbiente ambiente;
        TModoOperacao modo;
        const char* autorizador;
        const char* endereco;
    };
    // The rows cover a state in lower case, EPEC, which stays with the state's normal authoriser,
    // and the two SVC modes, which lead to the contingency authoriser instead of the state's own.
    const Case cases[] = {
        {"SP", TAmbiente::akHomologacao, TModoOperacao::moNormal, "SP",
         "https://homologacao.nfe.fazenda.sp.gov.br/ws/nfestatusservico4.asmx"},
        {"sp", TAmbiente::akProducao, TModoOperacao::moNormal, "SP", "https://nfe.fazenda.sp.gov.br/ws/nfestatusservico4.asmx"},
        {"MA", TAmbiente::akProducao, TModoOperacao::moNormal, "SVAN",
         "https://www.sefazvirtual.fazenda.gov.br/NFeStatusServico4/NFeStatusServico4.asmx"},
        {"SC", TAmbiente::akHomologacao, TModoOperacao::moEPEC, "SVRS",
         "https://nfe-homologacao.svrs.rs.gov.br/ws/NfeStatusServico/NfeStatusServico4.asmx"},
        {"RS", TAmbiente::akProducao, TModoOperacao::moSVCAN, "SVC-AN",
         "https://www.svc.fazenda.gov.br/NFeStatusServico4/NFeStatusServico4.asmx"},
        {"PR", TAmbiente::akHomologacao, TModoOperacao::moSVCRS, "SVC-RS",
         "https://nfe-homologacao.svrs.rs.gov.br/ws/NfeStatusServico/NfeStatusServico4.asmx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uf);
        EXPECT_EQ(t.Autorizador(c.uf, c.modo), c.autorizador);
        EXPECT_EQ(t.Endereco(c.uf, c.ambiente, c.modo, "NfeStatusServico"), c.endereco);
    }
    // Every state has an authoriser with both environments.
    for (const char* uf : {"AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO", "MA", "MT", "MS", "MG", "PA",
                           "PB", "PR", "PE", "PI", "RJ", "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO"})
        for (TAmbiente a : {TAmbiente::akProducao, TAmbiente::akHomologacao})
            EXPECT_NO_THROW(t.Endereco(uf, a, TModoOperacao::moNormal, "NfeStatusServico")) << uf;
    // An unknown state and an unknown service both throw, so a caller never gets an empty address
    // to send to.
    EXPECT_THROW(t.Endereco("XX", TAmbiente::akProducao, TModoOperacao::moNormal, "NfeStatusServico"), EFiscal);
    EXPECT_THROW(t.Endereco("SP", TAmbiente::akProducao, TModoOperacao::moNormal, "NfeInexistente"), EFiscal);
}

// The table a configuration names is kept once read and read again when its file changes,
// even to the same size; a file that fails to read is not kept, and a blank name is the
// compiled-in table.
TEST(ServidoresNFe, AConfiguredFileIsReadAgainWhenItChanges)
{
    QTemporaryDir dir;
    const QString caminho = dir.filePath("servidores.txt");
    // A failed ASSERT in here leaves the lambda only, not the test.
    const auto escreve = [&](const QByteArray& texto) {
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(texto);
    };
    // Goes through DaConfiguracao each time, so each call is a fresh chance to notice a changed
    // file.
    const auto endereco = [&] {
        return TServidoresNFe::DaConfiguracao(caminho).Endereco("SP", TAmbiente::akHomologacao, TModoOperacao::moNormal,
                                                                 "NfeStatusServico");
    };
    escreve("uf SP SP\nws SP 2 NfeStatusServico https://a.example/ws\n");
    EXPECT_EQ(endereco(), "https://a.example/ws");
    EXPECT_EQ(endereco(), "https://a.example/ws");
    // Just one letter differs from the first text, so the file size cannot reveal the change.
    escreve("uf SP SP\nws SP 2 NfeStatusServico https://b.example/ws\n");
    EXPECT_EQ(endereco(), "https://b.example/ws");
    // Environment 9 is not accepted, and again the size is unchanged.
    escreve("uf SP SP\nws SP 9 NfeStatusServico https://c.example/ws\n");
    EXPECT_THROW(endereco(), EFiscal);
    // The second call must throw as well: neither the failed read nor the earlier good table may
    // answer in its place.
    EXPECT_THROW(endereco(), EFiscal);
    escreve("uf SP SP\nws SP 2 NfeStatusServico https://d.example/ws\n");
    EXPECT_EQ(endereco(), "https://d.example/ws");
    // A file that disappears is an error too, not a reason to go on with the last table read.
    ASSERT_TRUE(QFile::remove(caminho));
    EXPECT_THROW(endereco(), EFiscal);
    EXPECT_EQ(TServidoresNFe::DaConfiguracao(QStringLiteral("  ")).Endereco("SP", TAmbiente::akHomologacao,
                                                                             TModoOperacao::moNormal, "NfeStatusServico"),
              TServidoresNFe::Padrao().Endereco("SP", TAmbiente::akHomologacao, TModoOperacao::moNormal, "NfeStatusServico"));
}

TEST(ServidoresNFe, EachStateGoesToTheAuthoriserOfThePublicList)
{
    const TServidoresNFe& t = TServidoresNFe::Padrao();
    // The states with an authoriser of their own, the one on the national virtual authoriser,
    // and every other on the Rio Grande do Sul one.
    const QStringList proprios = {"AM", "BA", "CE", "GO", "MG", "MS", "MT", "PE", "PR", "RS", "SP"};
    const QStringList svrs = {"AC", "AL", "AP", "DF", "ES", "PA", "PB", "PI", "RJ", "RN", "RO", "RR", "SC", "SE", "TO"};
    // A state with its own authoriser uses its own abbreviation as the authoriser's name.
    for (const QString& uf : proprios) EXPECT_EQ(t.Autorizador(uf, TModoOperacao::moNormal), uf);
    for (const QString& uf : svrs) EXPECT_EQ(t.Autorizador(uf, TModoOperacao::moNormal), "SVRS") << uf.toStdString();
    EXPECT_EQ(t.Autorizador("MA", TModoOperacao::moNormal), "SVAN");
    // 11 and 15 and MA make 27, the 26 states and the Federal District, so an entry dropped from
    // either list shows.
    EXPECT_EQ(proprios.size() + svrs.size() + 1, 27);
    // Each authoriser answers every NF-e service the engine calls, in both environments.
    for (const QString& uf : proprios + svrs + QStringList{"MA"})
        for (const char* servico : {"NfeStatusServico", "NfeAutorizacao", "NfeRetAutorizacao", "NfeConsultaProtocolo",
                                    "RecepcaoEvento"})
            for (TAmbiente a : {TAmbiente::akProducao, TAmbiente::akHomologacao})
                EXPECT_TRUE(t.Endereco(uf, a, TModoOperacao::moNormal, servico).startsWith("https://"))
                    << uf.toStdString() << " " << servico;
    EXPECT_EQ(t.Endereco("CE", TAmbiente::akProducao, TModoOperacao::moNormal, "NfeAutorizacao"),
              "https://nfe.sefaz.ce.gov.br/nfe4/services/NFeAutorizacao4");
    // The national environment's services.
    EXPECT_EQ(t.Endereco("AN", TAmbiente::akProducao, TModoOperacao::moNormal, "RecepcaoEvento"),
              "https://www.nfe.fazenda.gov.br/NFeRecepcaoEvento4/NFeRecepcaoEvento4.asmx");
    // AN is not a state, yet it is looked up through the same parameter and needs no special mode.
    EXPECT_EQ(t.Endereco("AN", TAmbiente::akHomologacao, TModoOperacao::moNormal, "NFeDistribuicaoDFe"),
              "https://hom1.nfe.fazenda.gov.br/NFeDistribuicaoDFe/NFeDistribuicaoDFe.asmx");
}

TEST(ServidoresNFe, ALineOutOfTheFormatIsNamed)
{
    // In turn: a uf line without its authoriser, an environment that is neither 1 nor 2, an
    // address that is not https, and an unknown first word.
    for (const char* texto : {"uf SP\n", "ws SP 3 NfeStatusServico https://x\n", "ws SP 1 NfeStatusServico http://x\n",
                              "servidor SP\n"}) {
        try {
            // The comment and the blank line put the bad one third, which shows that skipped lines
            // still count in the number reported.
            TServidoresNFe::DoTexto(QStringLiteral("# comentário\n\n") + texto, "t.txt");
            ADD_FAILURE() << texto;
        } catch (const EFiscal& e) {
            EXPECT_TRUE(e.message().startsWith("Linha 3 inválida em t.txt")) << e.what();
        }
    }
    // A named file that does not exist throws instead of giving an empty table.
    EXPECT_THROW(TServidoresNFe::DoArquivo("/nao/existe.txt"), EFiscal);
}

}  // namespace
