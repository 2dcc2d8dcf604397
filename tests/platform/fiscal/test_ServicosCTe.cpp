// The CT-e services against the fake tax authority: the synchronous reception takes the signed
// CTe compressed in cteDadosMsg and answers its protocol; authorised and denied CT-e come back
// as their cteProc files, a rejected one does not; the protocol query answers from the same
// store, and resolves a reply lost on the way without a second send; a slow authority is a
// time-out; the status answers; the cancellation event is registered once, within the time
// limit and for the CT-e's own protocol.

#include "platform/fiscal/ComponenteFiscal.h"
#include "platform/fiscal/ServidoresNFe.h"
#include "platform/net/HttpClient.h"

#include "CTeTx2.h"
#include "NotasTx2.h"
#include "fakes/sefaz/FakeSefaz.h"
#include "fakes/sefaz/FakeSefazCTe.h"
#include "fakes/sefaz/ValidacaoLeiaute.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace platform::fiscal;
using fakes::FakeSefaz;

namespace platform::fiscal {
extern const char* const kServidoresCTe;
}

namespace {

QString elemento(const QString& xml, const char* nome)
{
    const QRegularExpression re(QStringLiteral("<%1>([^<]*)</%1>").arg(QLatin1String(nome)));
    return re.match(xml).captured(1);
}

class ServicosCTe : public ::testing::Test {
protected:
    ServicosCTe()
    {
        erp::CertificadoTeste c;
        EXPECT_TRUE(notas_tx2::certificadoEmitente(dir.path(), c));
        EXPECT_TRUE(sefaz.confiaPkcs12(c.caminho, c.senha));
        EXPECT_TRUE(sefaz.start());
        cte.UF = QStringLiteral("MG");
        // The issuer of the test CT-e, as its key names it: the author of its events.
        cte.CNPJ = ctes_tx2::chave(201).mid(6, 14);
        cte.CaminhoCertificado = c.caminho;
        cte.SenhaCertificado = c.senha;
        cte.CaBundle = sefaz.caBundle();
        cte.DiretorioXml = dir.filePath("xml");
        cte.TempoLimiteMs = 5000;
        const QString path = dir.filePath("servidores_cte.txt");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        for (const char* s : {"CTeRecepcaoSinc", "CTeRecepcaoOS", "CTeConsulta", "CTeStatusServico", "CTeRecepcaoEvento"})
            f.write(("ws SVRS 2 " + QString::fromLatin1(s) + " " + sefaz.urlCTe(QString::fromLatin1(s)) + "\n").toUtf8());
        f.write("uf MG SVRS\n");
        f.close();
        cte.ArquivoServidores = path;
    }
    QString assinadoOS(int numero) { return cte.AssinarCT(cte.GerarXMLporTX2(ctes_tx2::servico(numero))); }
    QString assinado(int numero) { return cte.AssinarCT(cte.GerarXMLporTX2(ctes_tx2::rodoviario(numero))); }
    QString arquivo(const QString& chave, const char* sufixo = "-cte.xml")
    {
        QFile f(QDir(cte.DiretorioXmlTomadorServico()).filePath(chave + QLatin1String(sufixo)));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QTemporaryDir dir;
    FakeSefaz sefaz;
    TspdCTe cte;
};

// The built-in table: every state reaches its authority, and the two contingency authorities
// answer every service in both environments (SVC-RS on the SVRS hosts, SVC-SP on São Paulo's).
TEST(ServidoresCTe, BuiltInTableNamesEveryStatesAuthorityAndBothContingencyServices)
{
    const TServidoresNFe t = TServidoresNFe::DoTexto(QString::fromUtf8(kServidoresCTe), QStringLiteral("servidores_cte.txt"));
    const char* const ufs[] = {"AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO", "MA", "MT", "MS", "MG", "PA",
                               "PB", "PR", "PE", "PI", "RJ", "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO"};
    for (const char* uf : ufs)
        for (TAmbiente a : {TAmbiente::akProducao, TAmbiente::akHomologacao})
            for (TModoOperacao m : {TModoOperacao::moNormal, TModoOperacao::moSVCRS, TModoOperacao::moSVCSP})
                for (const char* s : {"CTeRecepcaoSinc", "CTeRecepcaoOS", "CTeConsulta", "CTeStatusServico", "CTeRecepcaoEvento"})
                    EXPECT_NO_THROW(t.Endereco(QLatin1String(uf), a, m, QLatin1String(s))) << uf << " " << s;
    EXPECT_EQ(t.Endereco(QStringLiteral("MG"), TAmbiente::akHomologacao, TModoOperacao::moSVCRS, QStringLiteral("CTeRecepcaoSinc")),
              QStringLiteral("https://cte-homologacao.svrs.rs.gov.br/ws/CTeRecepcaoSincV4/CTeRecepcaoSincV4.asmx"));
    EXPECT_EQ(t.Endereco(QStringLiteral("RS"), TAmbiente::akProducao, TModoOperacao::moSVCSP, QStringLiteral("CTeRecepcaoEvento")),
              QStringLiteral("https://nfe.fazenda.sp.gov.br/CTeWS/WS/CTeRecepcaoEventoV4.asmx"));
}

TEST_F(ServicosCTe, AuthorisedCTeIsAnsweredWithItsProtocolAndFiledAsCteProc)
{
    const QString chave = ctes_tx2::chave(201);
    const QString xml = assinado(201);
    const QString r = cte.EnviarCTSincrono(xml);
    EXPECT_TRUE(r.contains(QStringLiteral("<retCTe"))) << r.toStdString();
    EXPECT_EQ(elemento(r, "cStat"), QStringLiteral("100")) << sefaz.cte().ultimaRecusa().toStdString();
    EXPECT_EQ(elemento(r, "chCTe"), chave);
    const QString nProt = elemento(r, "nProt");
    EXPECT_EQ(nProt.size(), 15);
    // What went out: SOAP 1.2 with the CTe gzip-compressed in cteDadosMsg.
    const auto reqs = sefaz.requisicoes();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_TRUE(reqs[0].contentType.startsWith("application/soap+xml"));
    EXPECT_TRUE(reqs[0].corpo.contains("<cteDadosMsg xmlns=\"http://www.portalfiscal.inf.br/cte/wsdl/CTeRecepcaoSincV4\">H4sI"));
    const QString proc = arquivo(chave);
    EXPECT_TRUE(proc.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><cteProc xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"4.00\"><CTe")));
    EXPECT_TRUE(proc.contains(QStringLiteral("</CTe><protCTe ")));
    EXPECT_TRUE(proc.contains(QStringLiteral("<nProt>") + nProt));
    EXPECT_TRUE(arquivo(chave, "-cte-assinado.xml").isEmpty());
    // The query answers from the same store.
    const QString consulta = cte.ConsultarCT(chave);
    EXPECT_EQ(elemento(consulta, "cStat"), QStringLiteral("100"));
    EXPECT_EQ(elemento(consulta, "nProt"), nProt);
    // Sent again: a duplicate, and the file stays.
    EXPECT_EQ(elemento(cte.EnviarCTSincrono(xml), "cStat"), QStringLiteral("204"));
    EXPECT_FALSE(arquivo(chave).isEmpty());
}

TEST_F(ServicosCTe, CTeOSGoesToItsOwnReceptionAndIsFiledAsCteOSProc)
{
    const QString chave = ctes_tx2::chave(310, 47182093, 1, 67);
    const QString r = cte.EnviarCTSincrono(assinadoOS(310));
    EXPECT_TRUE(r.contains(QStringLiteral("<retCTeOS"))) << r.toStdString();
    EXPECT_EQ(elemento(r, "cStat"), QStringLiteral("100")) << sefaz.cte().ultimaRecusa().toStdString();
    const auto reqs = sefaz.requisicoes();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_TRUE(reqs[0].caminho.endsWith(QStringLiteral("/CTeRecepcaoOSV4.asmx"))) << reqs[0].caminho.toStdString();
    EXPECT_TRUE(reqs[0].corpo.contains("<cteDadosMsg xmlns=\"http://www.portalfiscal.inf.br/cte/wsdl/CTeRecepcaoOSV4\">H4sI"));
    const QString proc = arquivo(chave);
    EXPECT_TRUE(proc.contains(QStringLiteral("<cteOSProc xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"4.00\"><CTeOS")))
        << proc.left(300).toStdString();
    EXPECT_TRUE(proc.contains(QStringLiteral("</CTeOS><protCTe ")));
    // The query answers the CT-e OS from the same store.
    EXPECT_EQ(elemento(cte.ConsultarCT(chave), "nProt"), elemento(r, "nProt"));
}

TEST_F(ServicosCTe, EachReceptionRefusesTheOtherOnesDocument)
{
    // A table that swaps the two receptions: each document reaches the other's service.
    const QString path = dir.filePath("servidores_trocados.txt");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(("ws SVRS 2 CTeRecepcaoSinc " + sefaz.urlCTe(QStringLiteral("CTeRecepcaoOS")) + "\nws SVRS 2 CTeRecepcaoOS " +
             sefaz.urlCTe(QStringLiteral("CTeRecepcaoSinc")) + "\nuf MG SVRS\n").toUtf8());
    f.close();
    const QString os = assinadoOS(311), rodo = assinado(312);
    // A CT-e OS that says it is of model 57 (signed so), on its own service.
    const QString modelo57 = cte.AssinarCT(cte.GerarXMLporTX2(ctes_tx2::servico(313)).replace(QStringLiteral("<mod>67</mod>"),
                                                                                            QStringLiteral("<mod>57</mod>")));
    const struct {
        QString xml;
        bool trocado;
        const char* motivo;
    } casos[] = {
        {os, true, "raiz nao e CTe do namespace"},
        {rodo, true, "raiz nao e CTeOS do namespace"},
        {modelo57, false, "modelo 57 em CTeOS"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.motivo);
        cte.ArquivoServidores = c.trocado ? path : dir.filePath("servidores_cte.txt");
        const QString r = cte.EnviarCTSincrono(c.xml);
        EXPECT_EQ(elemento(r, "cStat"), QStringLiteral("215")) << r.toStdString();
        EXPECT_TRUE(sefaz.cte().ultimaRecusa().contains(QLatin1String(c.motivo))) << sefaz.cte().ultimaRecusa().toStdString();
    }
    EXPECT_EQ(sefaz.cte().recebidos(), 0);
}

TEST_F(ServicosCTe, DeniedIsFiledRejectedIsNotAndUnknownKeyIsAnsweredNotFound)
{
    sefaz.cte().setResultado(202, 301);
    sefaz.cte().setResultado(203, 539, QStringLiteral("Rejeicao: CNPJ do remetente invalido"));
    const QString negada = cte.EnviarCTSincrono(assinado(202));
    EXPECT_EQ(elemento(negada, "cStat"), QStringLiteral("301"));
    EXPECT_FALSE(arquivo(ctes_tx2::chave(202)).isEmpty());
    const QString rejeitada = cte.EnviarCTSincrono(assinado(203));
    EXPECT_EQ(elemento(rejeitada, "cStat"), QStringLiteral("539"));
    EXPECT_EQ(elemento(rejeitada, "xMotivo"), QStringLiteral("Rejeicao: CNPJ do remetente invalido"));
    EXPECT_TRUE(elemento(rejeitada, "nProt").isEmpty());
    EXPECT_TRUE(arquivo(ctes_tx2::chave(203)).isEmpty());
    // Kept for a later query, which finds nothing.
    EXPECT_FALSE(arquivo(ctes_tx2::chave(203), "-cte-assinado.xml").isEmpty());
    EXPECT_EQ(elemento(cte.ConsultarCT(ctes_tx2::chave(203)), "cStat"), QStringLiteral("217"));
}

TEST_F(ServicosCTe, AuthorityRefusesATamperedSignatureAWrongKeyAndAnUnknownCertificate)
{
    const QString xml = assinado(204);
    EXPECT_EQ(elemento(cte.EnviarCTSincrono(QString(xml).replace(QStringLiteral("<vTPrest>1500.00</vTPrest>"),
                                                                  QStringLiteral("<vTPrest>15.00</vTPrest>"))),
                       "cStat"),
              QStringLiteral("297"));
    EXPECT_TRUE(sefaz.cte().ultimaRecusa().contains(QStringLiteral("assinatura invalida")));
    // The number changed before signing: the Id no longer is the fields' key.
    const QString outroNumero =
        cte.AssinarCT(cte.GerarXMLporTX2(ctes_tx2::rodoviario(204)).replace(QStringLiteral("<nCT>204</nCT>"), QStringLiteral("<nCT>205</nCT>")));
    EXPECT_EQ(elemento(cte.EnviarCTSincrono(outroNumero), "cStat"), QStringLiteral("502"));
    EXPECT_EQ(sefaz.cte().recebidos(), 0);
    EXPECT_FALSE(sefaz.cte().protocolo(ctes_tx2::chave(204)).has_value());
    // An unsigned CT-e is not sent at all.
    EXPECT_THROW(cte.EnviarCTSincrono(cte.GerarXMLporTX2(ctes_tx2::rodoviario(204))), EFiscal);
    EXPECT_EQ(sefaz.requisicoes().size(), 2u);
}

TEST_F(ServicosCTe, LostReplyIsResolvedByTheQueryWithoutASecondSend)
{
    // The exchange's limit covers the connection and the request: long enough for a busy machine
    // to deliver the CT-e. The reply's own limit counts from there, and only the withheld
    // reply runs into it.
    cte.TempoLimiteMs = 60000;
    cte.TempoLimiteRespostaMs = 1000;
    sefaz.setRespostaPerdida(QStringLiteral("CTeRecepcaoSinc"), 60000);
    const QString chave = ctes_tx2::chave(206);
    EXPECT_THROW(cte.EnviarCTSincrono(assinado(206)), platform::net::NetError);
    EXPECT_TRUE(arquivo(chave).isEmpty());
    // However long the authority took to read it, the CT-e is decided by now or soon.
    for (int i = 0; i < 6000 && sefaz.cte().recebidos() == 0; ++i) QThread::msleep(5);
    ASSERT_TRUE(sefaz.cte().protocolo(chave).has_value());
    sefaz.setRespostaPerdida(QStringLiteral("CTeRecepcaoSinc"), 0);
    cte.TempoLimiteRespostaMs = 0;
    const QString consulta = cte.ConsultarCT(chave);
    EXPECT_EQ(elemento(consulta, "cStat"), QStringLiteral("100"));
    EXPECT_EQ(sefaz.cte().recebidos(), 1);
    // The cteProc is made from the CT-e kept on disk and the query's protocol.
    const QString proc = arquivo(chave);
    EXPECT_TRUE(proc.contains(QStringLiteral("<nProt>") + sefaz.cte().protocolo(chave)->nProt));
    EXPECT_TRUE(proc.contains(QStringLiteral("Id=\"CTe") + chave));
}

TEST_F(ServicosCTe, SlowAuthorityIsATimeOutAndNothingIsFiled)
{
    cte.TempoLimiteMs = 300;
    sefaz.setAtrasoMs(3000);
    EXPECT_THROW(cte.EnviarCTSincrono(assinado(207)), platform::net::NetError);
    EXPECT_TRUE(arquivo(ctes_tx2::chave(207)).isEmpty());
    EXPECT_FALSE(arquivo(ctes_tx2::chave(207), "-cte-assinado.xml").isEmpty());
}

TEST_F(ServicosCTe, StatusOfTheServiceIsAnswered)
{
    const QString r = cte.StatusDoServico();
    EXPECT_TRUE(r.contains(QStringLiteral("<retConsStatServCTe")));
    EXPECT_EQ(elemento(r, "cStat"), QStringLiteral("107"));
    EXPECT_EQ(elemento(r, "cUF"), QStringLiteral("31"));
    const auto reqs = sefaz.requisicoes();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_TRUE(reqs[0].corpo.contains("<cteDadosMsg xmlns=\"http://www.portalfiscal.inf.br/cte/wsdl/CTeStatusServicoV4\">"
                                       "<consStatServCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"4.00\">"));
}

TEST_F(ServicosCTe, CancellationEventIsRegisteredAndFiledAndTheQueryAnswersCancelled)
{
    const QString chave = ctes_tx2::chave(210);
    const QString nProt = elemento(cte.EnviarCTSincrono(assinado(210)), "nProt");
    ASSERT_EQ(nProt.size(), 15);
    const QString r = cte.CancelarCTEvento(chave, nProt, QStringLiteral("1"), QStringLiteral("2026-12-16T10:00:00-03:00"),
                                           QStringLiteral("  Frete lancado\r\nem duplicidade  "));
    EXPECT_TRUE(r.contains(QStringLiteral("<retEventoCTe"))) << r.toStdString();
    EXPECT_EQ(elemento(r, "cStat"), QStringLiteral("135")) << sefaz.cte().ultimaRecusa().toStdString();
    EXPECT_EQ(elemento(r, "nProt"), sefaz.cte().cancelamento(chave));
    // What went out: one eventoCTe 4.00, no batch, the sequence in the three digits its schema's Id takes.
    const auto reqs = sefaz.requisicoes();
    const QByteArray corpo = reqs.back().corpo;
    EXPECT_TRUE(corpo.contains("<cteDadosMsg xmlns=\"http://www.portalfiscal.inf.br/cte/wsdl/CTeRecepcaoEventoV4\">"));
    EXPECT_TRUE(corpo.contains("<eventoCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"4.00\"><infEvento Id=\"ID110111" +
                               chave.toLatin1() + "001\">"))
        << corpo.toStdString();
    EXPECT_TRUE(corpo.contains("<detEvento versaoEvento=\"4.00\"><evCancCTe><descEvento>Cancelamento</descEvento><nProt>" +
                               nProt.toLatin1() + "</nProt><xJust>Frete lancado em duplicidade</xJust></evCancCTe></detEvento>"));
    const QString proc = arquivo(chave, "-caneve.xml");
    EXPECT_TRUE(proc.contains(QStringLiteral("<procEventoCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"4.00\"><eventoCTe")))
        << proc.toStdString();
    EXPECT_TRUE(proc.contains(QStringLiteral("</eventoCTe><retEventoCTe")));
    // The event filed with its reply: valid against the proc's schema and the cancellation's own.
    EXPECT_EQ(errosDoLeiaute(proc.toUtf8(), "cte/procEventoCTe_v4.00.xsd").join('\n').toStdString(), "");
    EXPECT_EQ(errosDoEventoDFe(proc.toUtf8()).join('\n').toStdString(), "");
    EXPECT_EQ(elemento(cte.ConsultarCT(chave), "cStat"), QStringLiteral("101"));
    // Once cancelled, cancelled again is refused.
    EXPECT_EQ(elemento(cte.CancelarCTEvento(chave, nProt, QStringLiteral("1"), QStringLiteral("2026-12-16T10:00:00-03:00"),
                                            QStringLiteral("Frete lancado em duplicidade")),
                       "cStat"),
              QStringLiteral("218"));
}

TEST_F(ServicosCTe, CancellationIsRefusedOutsideTheTimeLimitOrForAnotherProtocolAndFilesNothing)
{
    const QString chave = ctes_tx2::chave(211);
    const QString nProt = elemento(cte.EnviarCTSincrono(assinado(211)), "nProt");
    const auto cancela = [&](const QString& protocolo) {
        return cte.CancelarCTEvento(chave, protocolo, QStringLiteral("1"), QStringLiteral("2026-12-16T10:00:00-03:00"),
                                    QStringLiteral("Frete lancado em duplicidade"));
    };
    EXPECT_EQ(elemento(cancela(QStringLiteral("131999999999999")), "cStat"), QStringLiteral("222"));
    sefaz.cte().setPrazoCancelamentoHoras(0);
    const QString r = cancela(nProt);
    EXPECT_EQ(elemento(r, "cStat"), QStringLiteral("220"));
    EXPECT_EQ(elemento(r, "xMotivo"), QStringLiteral("Rejeicao: CT-e autorizado ha mais de 7 dias (168 horas)"));
    EXPECT_TRUE(sefaz.cte().cancelamento(chave).isEmpty());
    EXPECT_TRUE(arquivo(chave, "-caneve.xml").isEmpty());
    EXPECT_EQ(elemento(cte.ConsultarCT(chave), "cStat"), QStringLiteral("100"));
}

TEST_F(ServicosCTe, BadCancellationArgumentsAreRefusedBeforeAnythingIsSent)
{
    const QString chave = ctes_tx2::chave(212);
    const struct {
        const char *protocolo, *justificativa;
    } casos[] = {{"131260000000001", "Frete lancado"},   // 13 characters
                 {"131260000000001", "   Frete  lancado\r\n  "},   // 13 once its blanks are one
                 {"13126", "Frete lancado em duplicidade"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.justificativa);
        EXPECT_THROW(cte.CancelarCTEvento(chave, QString::fromLatin1(c.protocolo), QStringLiteral("1"),
                                          QStringLiteral("2026-12-16T10:00:00-03:00"), QString::fromLatin1(c.justificativa)),
                     EFiscal);
    }
    EXPECT_TRUE(sefaz.requisicoes().empty());
}

}  // namespace
