// The SOAP transport against a hostile peer on loopback TLS: every reply, a fault included,
// is read with the reply readers' refusal of document types and their size limit.

#include "platform/fiscal/LeituraXml.h"
#include "platform/fiscal/TransporteSoap.h"
#include "platform/net/HttpClient.h"

#include "erp/PkiTeste.h"
#include "fakes/peer/FakePeer.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform::fiscal;
using fakes::FakePeer;
using platform::net::NetError;

namespace {

const QByteArray kEnvelopeInicio = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
const QByteArray kSoap = "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"";

QByteArray falha(const QByteArray& dtd, const QByteArray& motivo)
{
    return kEnvelopeInicio + dtd + "<soap:Envelope " + kSoap + "><soap:Body><soap:Fault><soap:Code><soap:Value>soap:Receiver"
           "</soap:Value></soap:Code><soap:Reason><soap:Text xml:lang=\"pt-BR\">" + motivo +
           "</soap:Text></soap:Reason></soap:Fault></soap:Body></soap:Envelope>";
}

QByteArray resultado(const QByteArray& dtd, const QByteArray& retorno)
{
    return kEnvelopeInicio + dtd + "<soap:Envelope " + kSoap + "><soap:Body><nfeResultMsg xmlns=\"urn:teste\">" + retorno +
           "</nfeResultMsg></soap:Body></soap:Envelope>";
}

// An internal entity referenced 50,000 times, each a kilobyte: 50 MB once expanded.
QByteArray entidades()
{
    QByteArray refs;
    for (int i = 0; i < 50000; ++i) refs += "&a;";
    return falha("<!DOCTYPE soap:Envelope [<!ENTITY a \"" + QByteArray(1024, 'x') + "\">]>", refs);
}

class Transporte : public ::testing::Test {
protected:
    Transporte()
        : peer([this](const FakePeer::Pedido&) {
              FakePeer::Resposta r;
              r.status = status;
              r.tipo = "application/soap+xml; charset=utf-8";
              r.corpo = corpo;
              r.fechaDepois = fechaDepois;
              return r;
          },
              servidor.certificado, servidor.chave)
    {
        QFile f(dir.filePath("ca.pem"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ca.certificado);
        opcoes.CaBundle = f.fileName();
    }
    QString envia() { return t.Enviar(peer.url() + "/ws", "urn:teste", "op", "<consStatServ/>", {}, opcoes); }

    QTemporaryDir dir;
    erp::ParPem ca = erp::criaAutoridadeTeste("Autoridade de Teste");
    erp::ParPem servidor = erp::emiteCertificadoTeste(ca, "127.0.0.1", erp::UsoCertificado::Servidor);
    int status = 200;
    QByteArray corpo;
    bool fechaDepois = false;
    FakePeer peer;
    TTransporteSoap t;
    TOpcoesTransporte opcoes;
};

}  // namespace

TEST_F(Transporte, EveryReplyIsReadWithoutItsDocumentTypeOrEntities)
{
    const struct {
        const char* caso;
        int status;
        QByteArray corpo;
        const char* mensagem;   // what the EFiscal says, empty: the reply element comes back
    } casos[] = {
        {"result", 200, resultado("", "<retConsStatServ><cStat>107</cStat></retConsStatServ>"), ""},
        {"fault", 500, falha("", "Erro interno"), "recusou a requisição: Erro interno"},
        {"fault with entities", 500, entidades(), "(DTD) não é aceita"},
        {"result with an entity", 200,
         resultado("<!DOCTYPE soap:Envelope [<!ENTITY c \"107\">]>", "<retConsStatServ><cStat>&c;</cStat></retConsStatServ>"),
         "(DTD) não é aceita"},
        {"external entity", 200,
         resultado("<!DOCTYPE soap:Envelope SYSTEM \"file:///etc/passwd\">", "<retConsStatServ/>"), "(DTD) não é aceita"},
        {"not XML", 503, "<html>indisponivel", "erro HTTP 503"},
    };
    for (const auto& c : casos) {
        status = c.status;
        corpo = c.corpo;
        try {
            const QString r = envia();
            EXPECT_EQ(std::string(c.mensagem), "") << c.caso << ": " << r.toStdString();
            EXPECT_TRUE(r.contains("<cStat>107</cStat>")) << c.caso;
        } catch (const EFiscal& e) {
            EXPECT_NE(std::string(c.mensagem), "") << c.caso << ": " << e.what();
            EXPECT_NE(QString::fromUtf8(e.what()).indexOf(QString::fromUtf8(c.mensagem)), -1) << c.caso << ": " << e.what();
            EXPECT_EQ(std::string(e.what()).find("xxxxxxxx"), std::string::npos) << c.caso << ": an entity was expanded";
        }
    }
}

// The reply element comes back as the text wrote it, standing on its own: the namespaces it
// takes from the envelope or the result message are declared on it, nothing inside changes.
TEST(RespostaSoap, TheReplyElementKeepsItsBytesAndDeclaresTheNamespacesItTakesFromAbove)
{
    const QByteArray soap = "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"";
    const auto envelope = [&](const QByteArray& antes, const QByteArray& extra, const QByteArray& corpo) {
        return antes + "<soap:Envelope " + soap + extra + "><soap:Body>" + corpo + "</soap:Body></soap:Envelope>";
    };
    const QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    const struct {
        const char* caso;
        QByteArray corpo;
        QString retorno;
    } casos[] = {
        {"own namespace", envelope(kEnvelopeInicio, "", "<r xmlns=\"urn:r\"><ret versao=\"4.00\" xmlns=\"urn:n\"><c>107</c></ret></r>"),
         xml + "<ret versao=\"4.00\" xmlns=\"urn:n\"><c>107</c></ret>"},
        {"default namespace of the result", envelope("", "", "<r xmlns=\"urn:r\"><ret><a>1</a></ret></r>"),
         xml + "<ret xmlns=\"urn:r\"><a>1</a></ret>"},
        {"prefixes of the envelope, on elements and attributes",
         envelope("", " xmlns:n=\"urn:n\" xmlns:q=\"urn:q\"", "<r><n:ret q:at=\"x\"><n:a/><b>2</b></n:ret></r>"),
         xml + "<n:ret xmlns:n=\"urn:n\" xmlns:q=\"urn:q\" q:at=\"x\"><n:a/><b>2</b></n:ret>"},
        {"empty element", envelope("", "", "<r xmlns=\"urn:r\"><ret/></r>"), xml + "<ret xmlns=\"urn:r\"/>"},
        {"markup in comments, CDATA and attributes",
         envelope("", "", "<r xmlns=\"urn:r\"><ret a=\"1 > 0\"><!-- <x> --><![CDATA[</ret>]]><i>&lt;</i></ret><z/></r>"),
         xml + "<ret xmlns=\"urn:r\" a=\"1 > 0\"><!-- <x> --><![CDATA[</ret>]]><i>&lt;</i></ret>"},
        {"xml:lang needs no declaration", envelope("", "", "<r><ret xml:lang=\"pt\">x</ret></r>"),
         xml + "<ret xml:lang=\"pt\">x</ret>"},
        {"declared again inside", envelope("", "", "<r xmlns=\"urn:r\"><ret xmlns=\"urn:x\"><b xmlns=\"urn:y\"/></ret></r>"),
         xml + "<ret xmlns=\"urn:x\"><b xmlns=\"urn:y\"/></ret>"},
        {"byte order mark, blanks and a header",
         envelope("\xEF\xBB\xBF<?xml version=\"1.0\" encoding='UTF-8'?>\n", "",
                  "\n  <r xmlns=\"urn:r\">\n    <ret>\xC3\xA7</ret>\n  </r>\n")
             .replace("<soap:Body>", "<soap:Header xmlns:h=\"urn:h\"><h:x/></soap:Header><soap:Body>"),
         xml + QString::fromUtf8("<ret xmlns=\"urn:r\">\xC3\xA7</ret>")},
        {"single quotes, blanks inside tags, the named references",
         envelope("<?xml version='1.0' encoding='utf-8' standalone='yes'?>", "",
                  "<r xmlns='urn:r'><ret a = 'x \"y\"' ><c>&lt;&amp;&gt;&quot;&apos;</c ></ret ></r>"),
         xml + "<ret xmlns=\"urn:r\" a = 'x \"y\"' ><c>&lt;&amp;&gt;&quot;&apos;</c ></ret >"},
        {"characters of two, three and four bytes",
         envelope("", "", "<r xmlns=\"urn:r\"><ret t=\"\xC3\xA7\">\xC3\xA7\xE2\x82\xAC\xF0\x9D\x84\x9E</ret></r>"),
         xml + QString::fromUtf8("<ret xmlns=\"urn:r\" t=\"\xC3\xA7\">\xC3\xA7\xE2\x82\xAC\xF0\x9D\x84\x9E</ret>")},
    };
    for (const auto& c : casos) {
        try {
            EXPECT_EQ(TTransporteSoap::LerResposta("sefaz.teste", 200, c.corpo).toStdString(), c.retorno.toStdString()) << c.caso;
        } catch (const EFiscal& e) {
            ADD_FAILURE() << c.caso << ": " << e.what();
        }
    }
    // A fault after the result, another status, a reply without its element: the messages of each.
    const struct {
        const char* caso;
        int status;
        QByteArray corpo;
        const char* mensagem;
    } falhas[] = {
        {"fault after the result", 200,
         envelope("", "", "<r><ret/></r><soap:Fault><soap:Reason><soap:Text>Recusado</soap:Text></soap:Reason></soap:Fault>"),
         "recusou a requisição: Recusado"},
        {"an error status", 500, envelope("", "", "<r><ret/></r>"), "Resposta inválida"},
        {"no reply element", 200, envelope("", "", "<r>texto</r>"), "Resposta inválida"},
        {"not the envelope", 200, "<Envelope><Body><r><ret/></r></Body></Envelope>", "Resposta inválida"},
        {"cut short", 200, envelope("", "", "<r><ret></r>"), "Resposta"},
        // Not well-formed XML, each in one way.
        {"another end tag", 200, envelope("", "", "<r><ret></rex></r>"), "Resposta inválida"},
        {"an end tag longer than the name", 200, envelope("", "", "<r><ret></rets></r>"), "Resposta inválida"},
        {"an attribute twice", 200, envelope("", "", "<r><ret a=\"1\" a=\"2\"/></r>"), "Resposta inválida"},
        {"attributes not apart", 200, envelope("", "", "<r><ret a=\"1\"b=\"2\"/></r>"), "Resposta inválida"},
        {"< in a value", 200, envelope("", "", "<r><ret a=\"<\"/></r>"), "Resposta inválida"},
        {"a value without quotes", 200, envelope("", "", "<r><ret a=1/></r>"), "Resposta inválida"},
        {"text after the root", 200, envelope("", "", "<r><ret/></r>") + "x", "Resposta inválida"},
        {"a second root", 200, envelope("", "", "<r><ret/></r>") + "<x/>", "Resposta inválida"},
        {"]]> in text", 200, envelope("", "", "<r><ret>a]]>b</ret></r>"), "Resposta inválida"},
        {"a bare &", 200, envelope("", "", "<r><ret>a & b</ret></r>"), "Resposta inválida"},
        {"an undefined entity", 200, envelope("", "", "<r><ret>&nbsp;</ret></r>"), "Resposta inválida"},
        {"a control character", 200, envelope("", "", "<r><ret>\x01</ret></r>"), "Resposta inválida"},
        {"a broken UTF-8 sequence", 200, envelope("", "", "<r><ret>\xC3\x28</ret></r>"), "Resposta inválida"},
        {"an overlong UTF-8 form", 200, envelope("", "", "<r><ret>\xC0\xAF</ret></r>"), "Resposta inválida"},
        {"a UTF-16 surrogate in UTF-8", 200, envelope("", "", "<r><ret>\xED\xA0\x80</ret></r>"), "Resposta inválida"},
        {"a name starting with a digit", 200, envelope("", "", "<r><1ret/></r>"), "Resposta inválida"},
        {"a declaration of another version", 200,
         envelope("<?xml version=\"2.0\"?>", "", "<r><ret/></r>"), "Resposta inválida"},
    };
    for (const auto& f : falhas) {
        try {
            const QString r = TTransporteSoap::LerResposta("sefaz.teste", f.status, f.corpo);
            ADD_FAILURE() << f.caso << " was read: " << r.toStdString();
        } catch (const EFiscal& e) {
            EXPECT_NE(QString::fromUtf8(e.what()).indexOf(QString::fromUtf8(f.mensagem)), -1) << f.caso << ": " << e.what();
        }
    }
}

TEST_F(Transporte, AReplyLargerThanTheReadersAcceptEndsBeforeItIsRead)
{
    corpo = resultado("", "<retConsStatServ><xMotivo>" + QByteArray(TamanhoMaximoXml, 'x') + "</xMotivo></retConsStatServ>");
    try {
        envia();
        FAIL() << "an oversized reply was read";
    } catch (const NetError& e) {
        EXPECT_EQ(e.kind(), NetError::Kind::TooLarge) << e.what();
    }
}

TEST_F(Transporte, AConnectionTheAuthorityClosedWhileIdleDoesNotFailTheNextCall)
{
    corpo = resultado("", "<retConsStatServ><cStat>107</cStat></retConsStatServ>");
    fechaDepois = true;
    for (int i = 1; i <= 3; ++i) {
        EXPECT_TRUE(envia().contains("107")) << i;
        ASSERT_TRUE(peer.esperaFechamentos(i));
    }
    EXPECT_EQ(peer.pedidos().size(), 3u);
}
