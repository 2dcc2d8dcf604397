#pragma once
// The tax authorities' web services speak SOAP 1.2 over HTTPS, with the company's certificate
// as the client certificate. One transport keeps its connection between calls.

#include "platform/fiscal/Certificado.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>

namespace platform::net {
class HttpClient;
}

namespace platform::fiscal {

struct TOpcoesTransporte {
    QString CaBundle;                 // PEM file of the authorities trusted; empty: the system's
    int TempoLimiteConexaoMs = 10000;
    int TempoLimiteMs = 30000;
    int TempoLimiteRespostaMs = 0;    // the wait for a reply once the request went out; 0: none of its own
};

class TTransporteSoap {
public:
    TTransporteSoap();
    ~TTransporteSoap();

    // Wraps `mensagem` (one XML element of the layout) in the envelope of the web service
    // whose WSDL namespace is `wsdl`, posts it to `url` as operation `operacao`, and returns
    // the reply element inside the result message, as XML text of its own.
    // A transport failure raises platform::net::NetError; a SOAP fault, an HTTP error or a
    // reply that is no envelope raises EFiscal.
    // `dados` names the body's message element (the CT-e's services take "cteDadosMsg").
    QString Enviar(const QString& url, const QString& wsdl, const QString& operacao, const QByteArray& mensagem,
                   const TCertificadoPem& certificado, const TOpcoesTransporte& opcoes,
                   const QByteArray& dados = QByteArrayLiteral("nfeDadosMsg"));

    // The reply element of a reply body (`resposta`) as `Enviar` reads it (the same failures); `host`
    // names the service in the messages.
    static QString LerResposta(const QString& host, long status, const QByteArray& resposta);

    // The envelope sent for a message (for tests and logs: it carries no secret).
    static QByteArray Envelope(const QString& wsdl, const QByteArray& mensagem,
                               const QByteArray& dados = QByteArrayLiteral("nfeDadosMsg"));

private:
    std::unique_ptr<platform::net::HttpClient> http_;
    QString url_, host_;   // the last service called and its host, parsed once
    struct Servico {
        bool valido = false;
        QString wsdl, operacao;
        QByteArray dados;
        QByteArray antes, depois;   // the envelope before and after the message
        QList<QPair<QByteArray, QByteArray>> cabecalhos;
    } servico_;                     // the last service's envelope and header
};

}  // namespace platform::fiscal
