// Signatures of infNFe checked by xmlsec with the certificate's public key: each one holds,
// and a note changed after signing, or a changed signature, does not. The signed bytes are
// those of xmlsec's own signature with the same template, written out by libxml2.

#include "platform/fiscal/AssinaturaNFe.h"
#include "platform/fiscal/ComponenteFiscal.h"

#include "AssinaturaXmlsec.h"
#include "NotasTx2.h"
#include "VerificacaoAssinatura.h"
#include "erp/CertificadoTeste.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform::fiscal;

namespace {

class AssinaturaNFe : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(notas_tx2::certificadoEmitente(dir.path(), c));
        nfe.CaminhoCertificado = c.caminho;
        nfe.SenhaCertificado = c.senha;
        pem = LerCertificadoPem(c.caminho, c.senha).Certificado;
        lote = nfe.ConverterLoteParaXml(notas_tx2::vendaSimples() + notas_tx2::devolucao());
    }
    QTemporaryDir dir;
    erp::CertificadoTeste c;
    TspdNFe nfe;
    QByteArray pem;
    QString lote;
};

TEST_F(AssinaturaNFe, EachNoteOfTheBatchIsSignedAndVerifies)
{
    const QByteArray assinado = nfe.AssinarNota(lote).toUtf8();
    EXPECT_EQ(verificar(assinado, pem), std::make_pair(2, 2));
    // Inside each NFe after its infNFe, referring to it, with the signer's certificate.
    EXPECT_EQ(assinado.count("</infNFe><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">"), 2);
    EXPECT_EQ(assinado.count("<Reference URI=\"#NFe3126121122233300018155001000001001"), 1);
    EXPECT_EQ(assinado.count("<X509Certificate>"), 2);
    const int a = int(pem.indexOf("-----BEGIN CERTIFICATE-----")) + 27;
    const QByteArray base64 = pem.mid(a, pem.indexOf("-----END CERTIFICATE-----") - a).replace("\n", "");
    ASSERT_GT(base64.size(), 100);
    EXPECT_TRUE(assinado.contains("<X509Certificate>" + base64 + "</X509Certificate>")) << assinado.toStdString();
    EXPECT_FALSE(assinado.contains("&#13;"));
}

// The component signs the batch it has just converted from the document it kept: the bytes are
// those of signing the text, and a text changed in between is signed as it was given.
TEST_F(AssinaturaNFe, TheConvertedBatchIsSignedAsItsTextWouldBe)
{
    const TAssinadorNFe assinador(LerCertificadoPem(c.caminho, c.senha));
    const QByteArray peloTexto = assinador.Assinar(lote.toUtf8());
    EXPECT_EQ(nfe.AssinarNota(lote).toUtf8(), peloTexto);
    // Once more: the kept document served one signature, the text is read this time.
    EXPECT_EQ(nfe.AssinarNota(lote).toUtf8(), peloTexto);

    const QString convertido = nfe.ConverterLoteParaXml(notas_tx2::vendaSimples() + notas_tx2::devolucao());
    ASSERT_EQ(convertido, lote);
    QString mudado = convertido;
    mudado.replace(QStringLiteral("<vNF>110.00</vNF>"), QStringLiteral("<vNF>100.00</vNF>"));
    ASSERT_NE(mudado, convertido);
    const QByteArray assinado = nfe.AssinarNota(mudado).toUtf8();
    EXPECT_TRUE(assinado.contains("<vNF>100.00</vNF>"));
    EXPECT_EQ(verificar(assinado, pem), std::make_pair(2, 2));
}

// Every note of the test set alone, and two in one batch, signed through the component (the
// document it converted handed over, its text kept) and from the text: the bytes of xmlsec's.
TEST_F(AssinaturaNFe, EachNoteAndBatchIsSignedByteForByteAsXmlsecSignsIt)
{
    const TAssinadorNFe assinador(LerCertificadoPem(c.caminho, c.senha));
    const AssinaturaXmlsec xmlsec(LerCertificadoPem(c.caminho, c.senha));
    QList<notas_tx2::Nota> casos = notas_tx2::todas();
    casos.append({"lote de duas", notas_tx2::vendaSimples() + notas_tx2::devolucao()});
    for (const notas_tx2::Nota& n : casos) {
        SCOPED_TRACE(n.nome);
        const QString convertido = nfe.ConverterLoteParaXml(n.tx2);
        const QByteArray esperado = xmlsec.assinar(convertido.toUtf8());
        ASSERT_EQ(esperado.count("<SignatureValue>"), convertido.count(QLatin1String("<infNFe ")));
        EXPECT_EQ(nfe.AssinarNota(convertido).toUtf8(), esperado);
        EXPECT_EQ(assinador.Assinar(convertido.toUtf8()), esperado);
    }
}

// Subtrees of shapes the converter never writes: namespaces declared above, prefixed names
// and attributes, escapes, empty elements, comments, instructions and sections, a default
// namespace changed and undone below, xml: attributes above the signed element. Each is
// signed as xmlsec signs it (its canonical form is libxml2's).
TEST_F(AssinaturaNFe, AnyShapeOfSignedElementIsCanonicalisedAsTheLibraryDoes)
{
    const TAssinadorNFe assinador(LerCertificadoPem(c.caminho, c.senha));
    const AssinaturaXmlsec xmlsec(LerCertificadoPem(c.caminho, c.senha));
    const QByteArray inicio = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    const struct {
        const char* caso;
        QByteArray xml;
    } casos[] = {
        {"namespaces above, attributes of three namespaces",
         "<r xmlns:b=\"urn:b\" xmlns:a=\"urn:a\" xmlns:z=\"urn:0\"><NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
         "<infNFe versao=\"4.00\" b:m=\"1\" Id=\"NFe1\" a:m=\"2\" z:a=\"3\" c=\"4\"><x a:k=\"v\" b:k=\"w\">t</x></infNFe></NFe></r>"},
        {"escapes and characters outside ASCII",
         "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe2\" obs=\"a&amp;b &lt;c&gt; &quot;d&quot; 'e'&#9;f&#10;g&#13;h\">"
         "<xNome>Ação &amp; Cia &lt;Ltda&gt; \"x\" 'y'&#13;\tz\n</xNome><e/><f></f></infNFe></NFe>"},
        {"comments, instructions and a section",
         "<!-- antes --><NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe3\"><!-- fora -->"
         "<?alvo dados &#13; aqui?><?vazio?><a><![CDATA[1 < 2 & 3 > 0]]></a></infNFe></NFe>"},
        {"a default namespace changed, repeated and undone below",
         "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe4\"><a xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
         "<b xmlns=\"urn:outro\"><c xmlns=\"http://www.portalfiscal.inf.br/nfe\"/><d xmlns=\"\"><e/></d></b></a>"
         "<f xmlns=\"\"/><p:g xmlns:p=\"urn:p\"><p:h xmlns:p=\"urn:p\" xmlns:q=\"urn:q\" q:i=\"1\"/></p:g></infNFe></NFe>"},
        {"prefixed elements, the apex declaring its own",
         "<n:NFe xmlns:n=\"http://www.portalfiscal.inf.br/nfe\" xmlns=\"urn:padrao\"><n:infNFe xmlns:k=\"urn:k\" Id=\"NFe5\">"
         "<n:a>1</n:a><b/></n:infNFe></n:NFe>"},
        {"xml: attributes above the signed element",
         "<r xml:lang=\"pt\" xml:space=\"preserve\"><NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" xml:lang=\"en\">"
         "<infNFe Id=\"NFe6\"><a>1</a></infNFe></NFe></r>"},
        {"the default namespace undone above the signed element",
         "<r xmlns=\"urn:r\"><s xmlns=\"\"><NFe xmlns:n=\"http://www.portalfiscal.inf.br/nfe\"><n:infNFe Id=\"NFe7\"><a/>"
         "</n:infNFe></NFe></s></r>"},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.caso);
        const QByteArray xml = inicio + k.xml;
        const QByteArray esperado = xmlsec.assinar(xml);
        ASSERT_EQ(esperado.count("<SignatureValue>"), 1);
        EXPECT_EQ(assinador.Assinar(xml), esperado);
    }
    // A relative namespace URI has no canonical form: both refuse it.
    const QByteArray relativo = inicio + "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe8\">"
                                         "<a xmlns:r=\"relativo\"/></infNFe></NFe>";
    EXPECT_THROW(xmlsec.assinar(relativo), std::runtime_error);
    EXPECT_THROW(assinador.Assinar(relativo), EFiscal);
}

TEST_F(AssinaturaNFe, AChangedNoteOrSignatureIsRefused)
{
    const QByteArray assinado = nfe.AssinarNota(lote).toUtf8();
    ASSERT_EQ(verificar(assinado, pem), std::make_pair(2, 2));
    // The first note's total changed after signing: only the second note still holds.
    QByteArray nota = assinado;
    const int i = int(nota.indexOf("<vNF>110.00</vNF>"));
    ASSERT_GT(i, 0);
    nota.replace(i, 17, "<vNF>100.00</vNF>");
    EXPECT_EQ(verificar(nota, pem), std::make_pair(2, 1));
    // A changed signature value.
    QByteArray valor = assinado;
    const int v = int(valor.indexOf("<SignatureValue>")) + 16;
    valor[v] = valor[v] == 'A' ? 'B' : 'A';
    EXPECT_EQ(verificar(valor, pem), std::make_pair(2, 1));
    // Another certificate's key does not verify them.
    erp::CertificadoTeste outro = c;
    outro.caminho = dir.filePath("outro.pfx");
    ASSERT_TRUE(erp::criaCertificadoTeste(outro));
    EXPECT_EQ(verificar(assinado, LerCertificadoPem(outro.caminho, outro.senha).Certificado), std::make_pair(2, 0));
}

TEST_F(AssinaturaNFe, FailuresNeverRepeatThePassword)
{
    EXPECT_THROW(AssinarInfNFe("<a/>", LerCertificadoPem(c.caminho, c.senha)), EFiscal);
    EXPECT_THROW(AssinarInfNFe("não é xml", LerCertificadoPem(c.caminho, c.senha)), EFiscal);
    nfe.SenhaCertificado = QStringLiteral("senha-errada-123");
    try {
        nfe.AssinarNota(lote);
        ADD_FAILURE() << "signed with a wrong password";
    } catch (const EFiscal& e) {
        EXPECT_FALSE(e.message().contains(QLatin1String("senha-errada-123")));
        EXPECT_FALSE(e.message().contains(c.senha));
    }
    // An expired certificate signs nothing.
    erp::CertificadoTeste vencido = c;
    vencido.caminho = dir.filePath("vencido.pfx");
    vencido.validoDesde = QDateTime::currentDateTimeUtc().addYears(-2);
    vencido.vencimento = QDateTime::currentDateTimeUtc().addDays(-1);
    ASSERT_TRUE(erp::criaCertificadoTeste(vencido));
    nfe.CaminhoCertificado = vencido.caminho;
    nfe.SenhaCertificado = vencido.senha;
    EXPECT_THROW(nfe.AssinarNota(lote), EFiscal);
}

}  // namespace
