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
