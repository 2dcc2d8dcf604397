#include "platform/net/EnderecoServico.h"

#include <gtest/gtest.h>

using platform::net::EnderecoServico;
using platform::net::VerificaEndereco;

namespace {

enum class Fim { Aceito, Avisado, Recusado };

}  // namespace

// Loopback is 127.0.0.0/8 and ::1 (RFC 1122, RFC 4291), "localhost" by name (RFC 6761); any
// other host is reached over the network, where http carries the password in clear.
TEST(EnderecoServico, PlainHttpReachesOnlyThisComputerUnlessTheSettingAllowsIt)
{
    const struct {
        const char* endereco;
        bool permiteHttp;
        Fim fim;
        const char* url;  // the address used, when accepted
    } casos[] = {
        {"seguradora.example.com/webservice/ATMWebSvr", false, Fim::Aceito, "https://seguradora.example.com/webservice/ATMWebSvr"},
        {"sat.loja.example:8443", false, Fim::Aceito, "https://sat.loja.example:8443"},
        {"  HTTPS://Seguradora.Example.com/ws  ", false, Fim::Aceito, "https://seguradora.example.com/ws"},
        {"http://seguradora.example.com/ws", false, Fim::Recusado, nullptr},
        {"HTTP://192.168.0.10:8080", false, Fim::Recusado, nullptr},
        {"http://127.0.0.1:8080/ws", false, Fim::Aceito, "http://127.0.0.1:8080/ws"},
        {"http://127.10.20.30/ws", false, Fim::Aceito, "http://127.10.20.30/ws"},
        {"http://localhost:9000", false, Fim::Aceito, "http://localhost:9000"},
        {"http://LOCALHOST./x", false, Fim::Aceito, "http://localhost./x"},
        {"http://[::1]:8080/x", false, Fim::Aceito, "http://[::1]:8080/x"},
        // Names that only look local.
        {"http://127.0.0.1.example.com/ws", false, Fim::Recusado, nullptr},
        {"http://localhost.example.com/ws", false, Fim::Recusado, nullptr},
        {"http://128.0.0.1/ws", false, Fim::Recusado, nullptr},
        {"http://127.0.0.256/ws", false, Fim::Recusado, nullptr},
        {"http://seguradora.example.com/ws", true, Fim::Avisado, "http://seguradora.example.com/ws"},
        {"http://127.0.0.1/ws", true, Fim::Aceito, "http://127.0.0.1/ws"},
        {"ftp://seguradora.example.com/ws", true, Fim::Recusado, nullptr},
        {"file:///etc/passwd", true, Fim::Recusado, nullptr},
        {"", false, Fim::Recusado, nullptr},
        {"https://", false, Fim::Recusado, nullptr},
        {"seguradora example", false, Fim::Recusado, nullptr},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.endereco);
        const EnderecoServico e = VerificaEndereco(QString::fromUtf8(c.endereco), c.permiteHttp);
        EXPECT_EQ(e.aceito(), c.fim != Fim::Recusado) << e.erro.toStdString();
        EXPECT_EQ(e.url, c.url ? QString::fromUtf8(c.url) : QString());
        EXPECT_EQ(e.aviso.isEmpty(), c.fim != Fim::Avisado) << e.aviso.toStdString();
        if (c.fim == Fim::Recusado) EXPECT_FALSE(e.erro.isEmpty());
    }
}

TEST(EnderecoServico, TheMessagesNameTheAddressWithoutItsLogin)
{
    const EnderecoServico recusado = VerificaEndereco(QStringLiteral("http://joao:s3nh4@seguradora.example.com/ws?senha=s3nh4"), false);
    EXPECT_TRUE(recusado.erro.contains(QStringLiteral("http://seguradora.example.com/ws"))) << recusado.erro.toStdString();
    EXPECT_TRUE(recusado.erro.contains(QStringLiteral("https"))) << recusado.erro.toStdString();
    EXPECT_FALSE(recusado.erro.contains(QStringLiteral("s3nh4"))) << recusado.erro.toStdString();
    const EnderecoServico avisado = VerificaEndereco(QStringLiteral("http://joao:s3nh4@seguradora.example.com/ws"), true);
    EXPECT_TRUE(avisado.aviso.contains(QStringLiteral("http://seguradora.example.com/ws"))) << avisado.aviso.toStdString();
    EXPECT_FALSE(avisado.aviso.contains(QStringLiteral("s3nh4")));
}
