// The voiding of a number range and the EPEC event against the fake tax authority, which
// checks each request against the published schema and its signature on its own.

#include "platform/fiscal/Certificado.h"
#include "platform/fiscal/ComponenteFiscal.h"

#include "NotasTx2.h"
#include "ValidacaoLeiaute.h"
#include "VerificacaoAssinatura.h"
#include "fakes/sefaz/FakeSefaz.h"
#include "fakes/sefaz/FakeSefazEventos.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform::fiscal;
using fakes::FakeSefaz;

namespace {

// Occurrences count from 0, and too few matches give an empty string. The pattern accepts text
// without child elements and a start tag without attributes. In the reply to a sent batch,
// occurrence 0 of cStat is the batch's status and occurrence 1 the note's.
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

// The message inside the SOAP body, as the authority got it.
QByteArray mensagem(const QByteArray& corpo, const char* raiz)
{
    // The blank after the name keeps longer names with the same beginning from matching, so the
    // root needs an attribute. The length adds 3 for the characters </ and > around the name: 10
    // for inutNFe. The bytes are cut out unchanged, as the signature check needs them.
    const int a = int(corpo.indexOf(QByteArray("<") + raiz + " ")), z = int(corpo.indexOf(QByteArray("</") + raiz + ">"));
    return a < 0 || z < a ? QByteArray() : corpo.mid(a, z + int(qstrlen(raiz)) + 3 - a);
}

class Inutilizacao : public ::testing::Test {
protected:
    // The table sends the state's own event service to an address where the fake does not answer,
    // while the AN entry leads to the fake. An EPEC sent to the issuer's state instead of the
    // national environment would therefore fail to arrive.
    Inutilizacao()
    {
        EXPECT_TRUE(notas_tx2::certificadoEmitente(dir.path(), c));
        EXPECT_TRUE(sefaz.confiaPkcs12(c.caminho, c.senha));
        EXPECT_TRUE(sefaz.start());
        nfe.UF = QStringLiteral("MG");
        nfe.CNPJ = c.cnpj;
        nfe.CaminhoCertificado = c.caminho;
        nfe.SenhaCertificado = c.senha;
        nfe.CaBundle = sefaz.caBundle();
        nfe.DiretorioXml = dir.filePath("xml");
        nfe.TempoLimiteMs = 60000;
        const QString path = dir.filePath("servidores.txt");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("uf MG MG\nuf AN AN\nws MG 2 NfeAutorizacao " + sefaz.urlAutorizacao() + "\nws MG 2 NfeRetAutorizacao " +
                 sefaz.urlRetAutorizacao() + "\nws MG 2 NfeInutilizacao " + sefaz.urlInutilizacao() +
                 "\nws AN 2 RecepcaoEvento " + sefaz.urlEvento() + "\nws MG 2 RecepcaoEvento https://127.0.0.1:1/nao\n")
                    .toUtf8());
        nfe.ArquivoServidores = path;
    }
    QString inutiliza(const QString& ini, const QString& fin, const QString& just = QStringLiteral("Numeracao pulada pelo sistema"))
    {
        // The year 26 is passed explicitly, so the Id expected in the request does not depend on
        // the day the test runs.
        return nfe.InutilizarNF({}, QStringLiteral("26"), c.cnpj, QStringLiteral("55"), QStringLiteral("1"), ini, fin, just);
    }

    QTemporaryDir dir;
    erp::CertificadoTeste c;
    FakeSefaz sefaz;
    TspdNFe nfe;
};

TEST_F(Inutilizacao, ARangeIsVoidedWithASignedRequestValidAgainstTheLayout)
{
    const QString ret = inutiliza(QStringLiteral("10"), QStringLiteral("12"));
    EXPECT_EQ(elemento(ret, "cStat"), "102") << ret.toStdString();
    ASSERT_EQ(sefaz.inutilizadas().size(), 1u);
    // Both ends belong to the range, so 10 to 12 voids three numbers.
    EXPECT_EQ(sefaz.inutilizadas()[0].inicio, 10);
    EXPECT_EQ(sefaz.inutilizadas()[0].fim, 12);
    EXPECT_EQ(elemento(ret, "nProt"), sefaz.inutilizadas()[0].nProt);
    // The reply is the layout's, signed by the authority.
    EXPECT_EQ(errosDoLeiaute(ret.toUtf8(), "retInutNFe_v4.00.xsd"), QStringList());
    EXPECT_EQ(verificar(ret.toUtf8(), sefaz.certificadoAssinatura()), std::make_pair(1, 1));

    const auto log = sefaz.requisicoes();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].caminho, "/ws/NFeInutilizacao4.asmx");
    const QByteArray pedido = mensagem(log[0].corpo, "inutNFe");
    ASSERT_FALSE(pedido.isEmpty()) << log[0].corpo.toStdString();
    EXPECT_EQ(errosDoLeiaute(pedido, "inutNFe_v4.00.xsd"), QStringList());
    // The Id is built from the state 31, the year 26, the CNPJ, the model 55, the series padded to
    // three digits and both numbers padded to nine: series 1 gives 001 and number 10 gives
    // 000000010.
    EXPECT_TRUE(pedido.contains("Id=\"ID31261122233300018155001000000010000000012\"")) << pedido.toStdString();
    const QByteArray pem = LerCertificadoPem(c.caminho, c.senha).Certificado;
    EXPECT_EQ(verificar(pedido, pem), std::make_pair(1, 1));
    // A request changed after signing no longer verifies.
    QByteArray alterado = pedido;
    // The altered number still fits the layout; what fails is the digest, so the signature is
    // found but does not verify.
    alterado.replace("<nNFFin>12</nNFFin>", "<nNFFin>13</nNFFin>");
    EXPECT_EQ(verificar(alterado, pem), std::make_pair(1, 0));
}

TEST_F(Inutilizacao, ARangeHoldingAnAuthorisedOrVoidedNumberIsRefused)
{
    // Note 1001 of series 1 authorised first.
    const QString lote = nfe.AssinarNota(nfe.ConverterLoteParaXml(notas_tx2::vendaSimples()));
    // Index 1 picks the note's own status. ASSERT stops the test here, since without the
    // authorised note 1001 the range below would hold nothing to refuse.
    ASSERT_EQ(elemento(nfe.EnviarNF("1", lote), "cStat", 1), "100");

    QString ret = inutiliza(QStringLiteral("1000"), QStringLiteral("1002"));
    EXPECT_EQ(elemento(ret, "cStat"), "241") << ret.toStdString();
    EXPECT_TRUE(elemento(ret, "nProt").isEmpty());
    // Next to it the range is free.
    EXPECT_EQ(elemento(inutiliza(QStringLiteral("1002"), QStringLiteral("1005")), "cStat"), "102");
    // A range meeting the one voided is refused as well.
    EXPECT_EQ(elemento(inutiliza(QStringLiteral("1005"), QStringLiteral("1007")), "cStat"), "256");
    // Of the three requests just the middle one, 1002 to 1005, was recorded. The first held the
    // authorised note 1001, and the last shares the single number 1005 with the recorded range.
    EXPECT_EQ(sefaz.inutilizadas().size(), 1u);
}

// The cases are a reversed range, a justification of 14 characters, a range starting at 0 and a
// model other than those accepted. The empty log shows that the component refused them itself. The
// closing call sits on the limits: 15 characters, and a range of one number.
TEST_F(Inutilizacao, BadArgumentsAreRefusedBeforeAnythingIsSent)
{
    EXPECT_THROW(inutiliza(QStringLiteral("12"), QStringLiteral("10")), EFiscal);
    EXPECT_THROW(inutiliza(QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("Faltam letras.")), EFiscal);
    EXPECT_THROW(inutiliza(QStringLiteral("0"), QStringLiteral("2")), EFiscal);
    EXPECT_THROW(nfe.InutilizarNF({}, "26", c.cnpj, "57", "1", "1", "2", "Numeracao pulada pelo sistema"), EFiscal);
    EXPECT_TRUE(sefaz.requisicoes().empty());
    // Fifteen characters are enough.
    EXPECT_EQ(elemento(inutiliza(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("Quinze letras.!")), "cStat"),
              "102");
}

TEST_F(Inutilizacao, TheEpecOfANoteInContingencyGoesToTheNationalEnvironment)
{
    QString tx2 = notas_tx2::vendaSimples();
    tx2.replace(QStringLiteral("tpEmis_B22=1"), QStringLiteral("tpEmis_B22=4"));
    const QString nota = nfe.AssinarNota(nfe.ConverterLoteParaXml(tx2));
    const QString chave = QRegularExpression(QStringLiteral("Id=\"NFe([0-9]{44})\"")).match(nota).captured(1);
    // The captured text is empty when the pattern does not match, so the length check also proves
    // that the signed note has an Id.
    ASSERT_EQ(chave.size(), 44);
    // The emission form is the 35th digit of the key, after state, month, CNPJ, model, series and
    // number (2+4+14+2+3+9 = 34), so changing it in the input must show up here.
    ASSERT_EQ(chave.mid(34, 1), "4");

    const TspdNFe::TResultadoEvento r = nfe.EnviarEPEC(nota, QStringLiteral("2026-12-01T10:05:00"), QStringLiteral("-03:00"));
    EXPECT_EQ(r.cStat, "136") << r.retEnvEvento.toStdString();
    EXPECT_FALSE(r.nProt.isEmpty());
    const auto log = sefaz.eventos().requisicoes();
    ASSERT_EQ(log.size(), 1u);
    const QByteArray env = mensagem(log[0].corpo, "envEvento");
    EXPECT_EQ(errosDoLeiaute(env, "envEPEC_v1.00.xsd"), QStringList());
    // cOrgao names the body receiving the event, 91 for the national environment, and cOrgaoAutor
    // the issuer's state, 31 for MG.
    EXPECT_EQ(elemento(QString::fromUtf8(env), "cOrgao"), "91");
    EXPECT_EQ(elemento(QString::fromUtf8(env), "cOrgaoAutor"), "31");
    EXPECT_EQ(elemento(QString::fromUtf8(env), "vNF"), elemento(nota, "vNF"));
    EXPECT_EQ(verificar(env, LerCertificadoPem(c.caminho, c.senha).Certificado), std::make_pair(1, 1));
    // An EPEC is kept in the folder given by DiretorioXmlDestinatario(), not looked up directly in
    // DiretorioXml as the cancellation files are.
    QFile f(QDir(nfe.DiretorioXmlDestinatario()).filePath(chave + "-epec.xml"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("<tpEvento>110140</tpEvento>"));

    // The same EPEC again is a duplicate and writes nothing new.
    const TspdNFe::TResultadoEvento d = nfe.EnviarEPEC(nota, QStringLiteral("2026-12-01T10:06:00"), QStringLiteral("-03:00"));
    // The later time does not make it a new event, because type, key and sequence identify it.
    EXPECT_EQ(d.cStat, "573");
    EXPECT_FALSE(d.registrado());
    // A note in the normal emission form has no EPEC.
    EXPECT_THROW(nfe.EnviarEPEC(nfe.AssinarNota(nfe.ConverterLoteParaXml(notas_tx2::vendaSimples())), "2026-12-01T10:06:00",
                                "-03:00"),
                 EFiscal);
}

TEST_F(Inutilizacao, ANoteIssuedInEpecIsAuthorisedInNormalModeOnlyOnceItsEpecStands)
{
    QString tx2 = notas_tx2::vendaSimples();
    tx2.replace(QStringLiteral("tpEmis_B22=1"), QStringLiteral("tpEmis_B22=4"));
    const QString nota = nfe.AssinarNota(nfe.ConverterLoteParaXml(tx2));
    // Sent before its EPEC: no EPEC for it.
    EXPECT_EQ(elemento(nfe.EnviarNF("1", nota), "cStat", 1), "468");
    // The refused first attempt is cleared from the fake, so the second sending is judged on the
    // EPEC alone.
    sefaz.esqueceNotas();
    // ASSERT, because without a registered EPEC the last sending could only repeat the 468.
    ASSERT_TRUE(nfe.EnviarEPEC(nota, QStringLiteral("2026-12-01T10:05:00"), QStringLiteral("-03:00")).registrado());
    // The same signed note sent again in normal mode is authorised.
    EXPECT_EQ(elemento(nfe.EnviarNF("2", nota), "cStat", 1), "100");
}

}  // namespace
