// The status request the engine writes and the reply the fake authority answers, checked
// against the published XSD files of the NF-e layout 4.00.

#include "platform/fiscal/ComponenteFiscal.h"

#include "erp/CertificadoTeste.h"
#include "fakes/sefaz/FakeSefaz.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

using namespace platform::fiscal;

namespace {

// The schema errors of the document, empty when it is valid.
QStringList errosDoLeiaute(const QByteArray& xml, const char* xsd)
{
    QStringList erros;
    const QByteArray caminho = QByteArray(NORVA_TEST_DATA "/xsd/nfe/") + xsd;
    xmlSchemaParserCtxtPtr pc = xmlSchemaNewParserCtxt(caminho.constData());
    xmlSchemaPtr schema = xmlSchemaParse(pc);
    xmlSchemaFreeParserCtxt(pc);
    if (!schema) return {QStringLiteral("schema %1 unreadable").arg(QString::fromUtf8(caminho))};
    xmlDocPtr doc = xmlReadMemory(xml.constData(), int(xml.size()), nullptr, nullptr, XML_PARSE_NONET);
    if (!doc) {
        erros << QStringLiteral("not XML");
    } else {
        xmlSchemaValidCtxtPtr vc = xmlSchemaNewValidCtxt(schema);
        xmlSchemaSetValidStructuredErrors(
            vc, [](void* ctx, xmlErrorPtr e) { static_cast<QStringList*>(ctx)->append(QString::fromUtf8(e->message).trimmed()); },
            &erros);
        if (xmlSchemaValidateDoc(vc, doc) != 0 && erros.isEmpty()) erros << QStringLiteral("invalid");
        xmlSchemaFreeValidCtxt(vc);
        xmlFreeDoc(doc);
    }
    xmlSchemaFree(schema);
    return erros;
}

QByteArray elemento(const QByteArray& texto, const char* nome)
{
    const int a = int(texto.indexOf(QByteArray("<") + nome));
    const QByteArray fim = QByteArray("</") + nome + ">";
    const int b = int(texto.indexOf(fim, a));
    return a < 0 || b < 0 ? QByteArray() : texto.mid(a, b + fim.size() - a);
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
