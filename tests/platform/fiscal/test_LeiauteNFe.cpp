// The status request the engine writes and the reply the fake authority answers, checked
// against the published XSD files of the NF-e layout 4.00; documents written out byte for
// byte as libxml2 writes them.

#include "platform/fiscal/ComponenteFiscal.h"
#include "platform/fiscal/LeiauteNFe.h"

#include "NotasTx2.h"

#include "erp/CertificadoTeste.h"
#include "fakes/sefaz/FakeSefaz.h"
#include "fakes/sefaz/ValidacaoLeiaute.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

using namespace platform::fiscal;

namespace {

QByteArray elemento(const QByteArray& texto, const char* nome)
{
    const int a = int(texto.indexOf(QByteArray("<") + nome));
    const QByteArray fim = QByteArray("</") + nome + ">";
    const int b = int(texto.indexOf(fim, a));
    return a < 0 || b < 0 ? QByteArray() : texto.mid(a, b + fim.size() - a);
}

QByteArray textoDaBiblioteca(xmlDocPtr doc)
{
    xmlChar* texto = nullptr;
    int tamanho = 0;
    xmlDocDumpMemoryEnc(doc, &texto, &tamanho, "UTF-8");
    const QByteArray r(reinterpret_cast<const char*>(texto), tamanho);
    xmlFree(texto);
    return r;
}

// The converted notes and documents of other shapes (escapes, characters outside ASCII in
// text and values, prefixes, empty elements, white space kept, comments, sections, a
// declared standalone) come out as libxml2's xmlDocDumpMemoryEnc writes them in UTF-8.
TEST(LeiauteNFe, EveryDocumentIsWrittenOutAsTheLibraryWritesIt)
{
    for (const notas_tx2::Nota& n : notas_tx2::todas()) {
        SCOPED_TRACE(n.nome);
        const TDocumentoXml doc = ConverterTx2ParaDocumento(n.tx2);
        EXPECT_EQ(TextoXml(doc.get()), textoDaBiblioteca(doc.get()));
    }
    const char* const casos[] = {
        "<a/>",
        "<?xml version=\"1.0\"?><r xmlns=\"urn:r\" xmlns:p=\"urn:p\" p:x=\"1\" y=\"2\"><p:e/><e></e><f> </f></r>",
        "<r v=\"&amp;&lt;&gt;&quot;'&#9;&#10;&#13;ção\">&amp;&lt;&gt;\"'&#13;\t\nção €</r>",
        "<r xmlns=\"\"><s xmlns=\"urn:s\"><t xmlns=\"\"/></s></r>",
        "<!-- c --><r><!-- d --><?pi x?><![CDATA[<&>]]></r><?depois?>",
        "<?xml version=\"1.0\" standalone=\"yes\"?><r/>",
        "<!DOCTYPE r [<!ENTITY e \"v\">]><r a=\"&e;\">&e;</r>",
    };
    for (const char* xml : casos) {
        SCOPED_TRACE(xml);
        xmlDocPtr doc = xmlReadMemory(xml, int(strlen(xml)), nullptr, "UTF-8", XML_PARSE_NONET);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(TextoXml(doc), textoDaBiblioteca(doc));
        xmlFreeDoc(doc);
    }
}

TEST(LeiauteNFe, TheStatusRequestAndItsReplyFollowTheLayout)
{
    QTemporaryDir dir;
    erp::CertificadoTeste c;
    c.caminho = dir.filePath("empresa.pfx");
    c.senha = QStringLiteral("s");
    c.cnpj = QStringLiteral("11222333000181");
    ASSERT_TRUE(erp::criaCertificadoTeste(c));
    fakes::FakeSefaz sefaz;
    ASSERT_TRUE(sefaz.confiaPkcs12(c.caminho, c.senha));
    ASSERT_TRUE(sefaz.start());
    QFile f(dir.filePath("servidores.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(("uf MG MG\nws MG 1 NfeStatusServico " + sefaz.urlStatus() + "\n").toUtf8());
    f.close();

    TspdNFe nfe;
    nfe.UF = QStringLiteral("MG");
    nfe.SetAmbiente(TAmbiente::akProducao);
    nfe.CaminhoCertificado = c.caminho;
    nfe.SenhaCertificado = c.senha;
    nfe.CaBundle = sefaz.caBundle();
    nfe.ArquivoServidores = f.fileName();
    const QString resposta = nfe.StatusDoServico();
    ASSERT_EQ(sefaz.requisicoes().size(), 1u);

    const QByteArray pedido = elemento(sefaz.requisicoes()[0].corpo, "consStatServ");
    ASSERT_FALSE(pedido.isEmpty());
    EXPECT_TRUE(pedido.contains("<tpAmb>1</tpAmb><cUF>31</cUF>")) << pedido.toStdString();
    EXPECT_EQ(errosDoLeiaute(pedido, "consStatServ_v4.00.xsd"), QStringList());
    EXPECT_EQ(errosDoLeiaute(resposta.toUtf8(), "retConsStatServ_v4.00.xsd"), QStringList()) << resposta.toStdString();
    // And the check does catch a request out of the layout.
    EXPECT_FALSE(errosDoLeiaute(QByteArray(pedido).replace("<xServ>STATUS</xServ>", "<xServ>ESTADO</xServ>"),
                                "consStatServ_v4.00.xsd")
                     .isEmpty());
}

}  // namespace
