#pragma once
// A tax authority of our own on 127.0.0.1 for the tests and the demo: HTTPS with a server
// certificate of its own test CA (made when it starts), a client certificate required and
// checked against the certificates it was told to trust, the NF-e status service answering
// SOAP 1.2 from a script, and a log of every request it answered.

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

namespace httplib {
class SSLServer;
}

namespace fakes {

class FakeSefazEventos;

class FakeSefaz {
public:
    // What the status service answers.
    enum class Status {
        EmOperacao,           // 107
        Paralisado,           // 108, paralysed for a while
        ParalisadoSemPrevisao,// 109, paralysed with no forecast
        Malformado,           // a body that is no XML
        Falha                 // a SOAP fault (HTTP 500)
    };
    struct Requisicao {
        QString caminho;
        QByteArray contentType;
        QByteArray corpo;
        QString certificadoCliente;   // the subject of the client certificate
        int portaCliente = 0;         // the same port: the same connection
    };

    FakeSefaz();
    ~FakeSefaz();
    FakeSefaz(const FakeSefaz&) = delete;
    FakeSefaz& operator=(const FakeSefaz&) = delete;

    // Client certificates accepted from now on (PEM, or a PKCS#12 file and its password);
    // a client whose certificate is none of these is refused during the handshake. Call
    // before start.
    void confia(const QByteArray& certificadoPem);
    bool confiaPkcs12(const QString& arquivo, const QString& senha);

    // Listens on 127.0.0.1, on a free port; false when it could not.
    bool start();
    void stop();
    int porta() const;
    // https://127.0.0.1:<port>/ws/NFeStatusServico4.asmx
    QString urlStatus() const;
    // The PEM file of the test CA that issued the server certificate.
    QString caBundle() const;

    // The script: the status answered from now on, and a pause before every answer.
    void setStatus(Status s);
    void setAtrasoMs(int ms);

    std::vector<Requisicao> requisicoes() const;
    void limpaRequisicoes();

    // ---- the events of a note and its situation query (FakeSefazEventos.cpp) ----
    FakeSefazEventos& eventos() const { return *eventos_; }
    // https://127.0.0.1:<port>/ws/NFeRecepcaoEvento4.asmx and .../NFeConsultaProtocolo4.asmx
    QString urlEvento() const;
    QString urlConsulta() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    std::unique_ptr<FakeSefazEventos> eventos_;
    // ---- end of events ----
};

}  // namespace fakes
