// The batch send and its receipt against the fake tax authority: what goes out is a valid,
// signed enviNFe; the replies are the layout's; each note authorised or denied comes back as
// its nfeProc file, and a note rejected, a batch in processing, a refused batch and a slow
// authority each give what the caller needs to see.

#include "platform/fiscal/ComponenteFiscal.h"
#include "platform/fiscal/TransporteSoap.h"
#include "platform/net/HttpClient.h"

#include "NotasTx2.h"
#include "VerificacaoAssinatura.h"
#include "fakes/sefaz/FakeSefaz.h"
#include "fakes/sefaz/ValidacaoLeiaute.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform::fiscal;
using fakes::FakeSefaz;
using platform::net::NetError;

namespace {

QString elemento(const QString& xml, const char* nome, int ocorrencia = 0)
{
    const QRegularExpression re(QStringLiteral("<%1>([^<]*)</%1>").arg(QLatin1String(nome)));
    auto it = re.globalMatch(xml);
    for (int i = 0; it.hasNext(); ++i) {
        const auto m = it.next();
        if (i == ocorrencia) return m.captured(1);
    }
    return {};
}

QStringList chaves(const QString& lote)
{
    QStringList r;
    const QRegularExpression re(QStringLiteral("Id=\"NFe([0-9]{44})\""));
    for (auto it = re.globalMatch(lote); it.hasNext();) r << it.next().captured(1);
    return r;
}

class Autorizacao : public ::testing::Test {
protected:
    Autorizacao()
    {
        erp::CertificadoTeste c;
        EXPECT_TRUE(notas_tx2::certificadoEmitente(dir.path(), c));
        EXPECT_TRUE(sefaz.confiaPkcs12(c.caminho, c.senha));
        EXPECT_TRUE(sefaz.start());
        nfe.UF = QStringLiteral("MG");
        nfe.CaminhoCertificado = c.caminho;
        nfe.SenhaCertificado = c.senha;
        nfe.CaBundle = sefaz.caBundle();
        nfe.DiretorioXml = dir.filePath("xml");
        nfe.TempoLimiteMs = 60000;
        nfe.SetAmbiente(TAmbiente::akHomologacao);
        const QString path = dir.filePath("servidores.txt");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("uf MG MG\nws MG 2 NfeAutorizacao " + sefaz.urlAutorizacao() + "\nws MG 2 NfeRetAutorizacao " +
                 sefaz.urlRetAutorizacao() + "\n")
                    .toUtf8());
        nfe.ArquivoServidores = path;
    }
    QString assinado(const QString& tx2) { return nfe.AssinarNota(nfe.ConverterLoteParaXml(tx2)); }
    QString arquivo(const QString& chave)
    {
        QFile f(QDir(nfe.DiretorioXmlDestinatario()).filePath(chave + "-nfe.xml"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QTemporaryDir dir;
    FakeSefaz sefaz;
    TspdNFe nfe;
};

TEST_F(Autorizacao, ABatchIsReceivedThenProcessedAndEachAuthorisedNoteComesBackAsItsNfeProc)
{
    const QString lote = assinado(notas_tx2::vendaSimples() + notas_tx2::devolucao());
    const QStringList ch = chaves(lote);
    ASSERT_EQ(ch.size(), 2);

    const QString envio = nfe.EnviarNF("1", lote);
    EXPECT_TRUE(errosDoLeiaute(envio.toUtf8(), "retEnviNFe_v4.00.xsd").isEmpty()) << envio.toStdString();
    ASSERT_EQ(elemento(envio, "cStat"), "103") << sefaz.ultimaRecusa().toStdString();
    const QString recibo = elemento(envio, "nRec");
    EXPECT_EQ(recibo.size(), 15);
    // What reached the authority was the signed batch, as SOAP 1.2 of the authorisation service.
    const auto reqs = sefaz.requisicoes();
    ASSERT_FALSE(reqs.empty());
    EXPECT_TRUE(reqs.back().contentType.contains("NFeAutorizacao4/nfeAutorizacaoLote"));
    EXPECT_TRUE(reqs.back().corpo.contains("<idLote>1</idLote>"));
    EXPECT_TRUE(sefaz.ultimaRecusa().isEmpty());

    const QString ret = nfe.ConsultarRecibo(recibo);
    EXPECT_TRUE(errosDoLeiaute(ret.toUtf8(), "retConsReciNFe_v4.00.xsd").isEmpty()) << ret.toStdString();
    EXPECT_EQ(elemento(ret, "cStat"), "104");
    EXPECT_EQ(elemento(ret, "chNFe", 0), ch[0]);
    EXPECT_EQ(elemento(ret, "chNFe", 1), ch[1]);
    EXPECT_EQ(elemento(ret, "cStat", 1), "100");
    EXPECT_EQ(elemento(ret, "cStat", 2), "100");
    for (const QString& c : ch) {
        SCOPED_TRACE(c.toStdString());
        const QString proc = arquivo(c);
        ASSERT_FALSE(proc.isEmpty());
        EXPECT_TRUE(errosDoLeiaute(proc.toUtf8(), "procNFe_v4.00.xsd").isEmpty()) << proc.toStdString();
        EXPECT_EQ(elemento(proc, "chNFe"), c);
        EXPECT_EQ(elemento(proc, "cStat"), "100");
        EXPECT_FALSE(elemento(proc, "nProt").isEmpty());
        // The note inside is the one signed, byte for byte from infNFe to its signature.
        const int a = int(lote.indexOf("<infNFe Id=\"NFe" + c)), b = int(lote.indexOf("</Signature>", a));
        EXPECT_TRUE(proc.contains(lote.mid(a, b - a)));
    }
}

TEST_F(Autorizacao, EachNoteGetsTheProtocolScriptedForItAndOnlyFinalOnesGiveAFile)
{
    struct Caso {
        int cStat;
        bool arquivo;
    };
    for (const Caso caso : {Caso{204, false}, Caso{539, false}, Caso{110, true}, Caso{301, true}}) {
        SCOPED_TRACE(caso.cStat);
        sefaz.setResultadoNota(1004, caso.cStat);
        sefaz.esqueceNotas();
        // The same batch each pass; only the scripted return differs.
        const QString lote = assinado(notas_tx2::vendaSimples() + notas_tx2::devolucao());
        const QStringList ch = chaves(lote);
        QDir(nfe.DiretorioXmlDestinatario()).removeRecursively();
        const QString ret = nfe.ConsultarRecibo(elemento(nfe.EnviarNF("1", lote), "nRec"));
        EXPECT_EQ(elemento(ret, "cStat", 1), "100");
        EXPECT_EQ(elemento(ret, "cStat", 2), QString::number(caso.cStat));
        EXPECT_FALSE(arquivo(ch[0]).isEmpty());
        EXPECT_EQ(!arquivo(ch[1]).isEmpty(), caso.arquivo);
        // A rejection carries no protocol number.
        EXPECT_EQ(ret.count("<nProt>"), caso.arquivo ? 2 : 1);
    }
}

TEST_F(Autorizacao, OneNoteIsAnsweredAtOnceAndTheAuthorityRefusesItForSeveral)
{
    const QString lote = assinado(notas_tx2::vendaSimples());
    const QString chave = chaves(lote).value(0);
    const QString envio = nfe.EnviarNF("1", lote);
    EXPECT_TRUE(sefaz.requisicoes().back().corpo.contains("<indSinc>1</indSinc>"));
    EXPECT_TRUE(errosDoLeiaute(envio.toUtf8(), "retEnviNFe_v4.00.xsd").isEmpty()) << envio.toStdString();
    EXPECT_EQ(elemento(envio, "cStat"), "104");
    EXPECT_EQ(elemento(envio, "cStat", 1), "100");
    EXPECT_TRUE(elemento(envio, "nRec").isEmpty());
    // The note's nfeProc at once, and nothing left of its signed copy.
    const QString proc = arquivo(chave);
    EXPECT_TRUE(errosDoLeiaute(proc.toUtf8(), "procNFe_v4.00.xsd").isEmpty()) << proc.toStdString();
    EXPECT_FALSE(QFile::exists(QDir(nfe.DiretorioXmlDestinatario()).filePath(chave + "-nfe-assinada.xml")));
    // Several notes go asynchronously; the authority refuses a synchronous batch of two.
    EXPECT_EQ(elemento(nfe.EnviarNF("1", assinado(notas_tx2::vendaComST() + notas_tx2::devolucao())), "cStat"),
              "103");
    EXPECT_TRUE(sefaz.requisicoes().back().corpo.contains("<indSinc>0</indSinc>"));
    // What the engine never sends, sent by hand: two notes asking for the synchronous answer.
    QString dois = assinado(notas_tx2::exportacao() + notas_tx2::importacao());
    dois.replace("<indSinc>0</indSinc>", "<indSinc>1</indSinc>");
    dois = dois.mid(dois.indexOf("<enviNFe"));
    TTransporteSoap soap;
    TOpcoesTransporte opcoes;
    opcoes.CaBundle = nfe.CaBundle;
    const QString recusa = soap.Enviar(sefaz.urlAutorizacao(), "http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4",
                                       "nfeAutorizacaoLote", dois.toUtf8(),
                                       LerCertificadoPem(nfe.CaminhoCertificado, nfe.SenhaCertificado), opcoes);
    EXPECT_EQ(elemento(recusa, "cStat"), "452") << recusa.toStdString();
}

TEST_F(Autorizacao, ASecondSendOfAnAuthorisedNoteIs204AndAnotherKeyOfItsNumber539)
{
    const QString lote = assinado(notas_tx2::vendaSimples() + notas_tx2::devolucao());
    const QStringList ch = chaves(lote);
    ASSERT_EQ(elemento(nfe.ConsultarRecibo(elemento(nfe.EnviarNF("1", lote), "nRec")), "cStat", 1), "100");
    // The same batch again: both already authorised.
    const QString ret = nfe.ConsultarRecibo(elemento(nfe.EnviarNF("1", lote), "nRec"));
    EXPECT_EQ(elemento(ret, "cStat", 1), "204");
    EXPECT_EQ(elemento(ret, "cStat", 2), "204");
    EXPECT_TRUE(ret.contains("Duplicidade de NF-e [nRec:"));
    // The first note under another key (its code changed): 539 naming the authorised key.
    const QString outra = assinado(QString(notas_tx2::vendaSimples()).replace("cNF_B03=30718254", "cNF_B03=48213975") +
                                   notas_tx2::devolucao());
    const QString r539 = nfe.ConsultarRecibo(elemento(nfe.EnviarNF("1", outra), "nRec"));
    EXPECT_EQ(elemento(r539, "cStat", 1), "539");
    EXPECT_TRUE(r539.contains("[chNFe:" + ch[0] + "]")) << r539.toStdString();
}

TEST_F(Autorizacao, AProtocolSignedByTheAuthorityReachesTheNfeProcAsItCame)
{
    // The authority signs its protocols: the Signature inside protNFe, its namespace its own.
    const QString lote = assinado(notas_tx2::vendaSimples() + notas_tx2::devolucao());
    const QString ret = nfe.ConsultarRecibo(elemento(nfe.EnviarNF("1", lote), "nRec"));
    EXPECT_EQ(ret.count("</infProt><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">"), 2) << ret.toStdString();
    EXPECT_FALSE(ret.contains("default:"));
    const QByteArray emitente = LerCertificadoPem(nfe.CaminhoCertificado, nfe.SenhaCertificado).Certificado;
    const QByteArray autoridade = sefaz.certificadoAssinatura();
    ASSERT_FALSE(autoridade.isEmpty());
    for (const QString& chave : chaves(lote)) {
        SCOPED_TRACE(chave.toStdString());
        const QString proc = arquivo(chave);
        ASSERT_FALSE(proc.isEmpty());
        EXPECT_FALSE(proc.contains("default:")) << proc.toStdString();
        EXPECT_EQ(errosDoLeiaute(proc.toUtf8(), "procNFe_v4.00.xsd").join('\n').toStdString(), "");
        // Both signatures of the stored file still hold: the note's by the issuer, the
        // protocol's by the authority.
        EXPECT_EQ(verificar(proc.toUtf8(), emitente), std::make_pair(2, 1));
        EXPECT_EQ(verificar(proc.toUtf8(), autoridade), std::make_pair(2, 1));
        // A protocol changed after the authority signed it no longer verifies.
        QString alterado = proc;
        alterado.replace("<xMotivo>Autorizado o uso da NF-e</xMotivo>", "<xMotivo>Autorizado o uso da NF-e </xMotivo>");
        ASSERT_NE(alterado, proc);
        EXPECT_EQ(verificar(alterado.toUtf8(), autoridade), std::make_pair(2, 0));
    }
}

TEST_F(Autorizacao, ABatchInProcessingAnswers105UntilItIsProcessed)
{
    sefaz.setConsultasEmProcessamento(2);
    const QString recibo =
        elemento(nfe.EnviarNF("1", assinado(notas_tx2::vendaSimples() + notas_tx2::devolucao())), "nRec");
    EXPECT_EQ(elemento(nfe.ConsultarRecibo(recibo), "cStat"), "105");
    EXPECT_EQ(elemento(nfe.ConsultarRecibo(recibo), "cStat"), "105");
    EXPECT_EQ(elemento(nfe.ConsultarRecibo(recibo), "cStat"), "104");
    // A receipt the authority never gave.
    EXPECT_EQ(elemento(nfe.ConsultarRecibo("311000999999999"), "cStat"), "106");
}

TEST_F(Autorizacao, ABatchWhoseSchemaOrSignatureFailsIsRefusedWithoutAReceipt)
{
    const QString lote = assinado(notas_tx2::vendaSimples());
    // A value changed after signing.
    QString alterado = lote;
    alterado.replace("<xNome>EMPRESA DE TESTE LTDA</xNome>", "<xNome>OUTRA EMPRESA LTDA</xNome>");
    ASSERT_NE(alterado, lote);
    QString envio = nfe.EnviarNF("1", alterado);
    EXPECT_EQ(elemento(envio, "cStat"), "297");
    EXPECT_TRUE(elemento(envio, "nRec").isEmpty());
    EXPECT_TRUE(sefaz.ultimaRecusa().contains("assinatura invalida")) << sefaz.ultimaRecusa().toStdString();
    // An element the layout does not have.
    QString invalido = lote;
    invalido.replace("<natOp>", "<natOpX>x</natOpX><natOp>");
    envio = nfe.EnviarNF("1", invalido);
    EXPECT_EQ(elemento(envio, "cStat"), "225");
    EXPECT_FALSE(sefaz.ultimaRecusa().isEmpty());
    // The engine itself refuses an unsigned batch and a compressed send.
    EXPECT_THROW(nfe.EnviarNF("1", nfe.ConverterLoteParaXml(notas_tx2::vendaSimples())), EFiscal);
    EXPECT_THROW(nfe.ConsultarRecibo("12ab"), EFiscal);
}

TEST_F(Autorizacao, ASlowReceiptAnswerEndsInATimeOutThatNamesNoSecret)
{
    const QString recibo =
        elemento(nfe.EnviarNF("1", assinado(notas_tx2::vendaSimples() + notas_tx2::devolucao())), "nRec");
    sefaz.setAtrasoRetAutorizacaoMs(3000);
    nfe.TempoLimiteMs = 300;
    try {
        nfe.ConsultarRecibo(recibo);
        FAIL() << "no time-out";
    } catch (const NetError& e) {
        EXPECT_EQ(e.kind(), NetError::Kind::Timeout);
        EXPECT_FALSE(QString::fromUtf8(e.what()).contains(nfe.SenhaCertificado));
    }
}

}  // namespace
