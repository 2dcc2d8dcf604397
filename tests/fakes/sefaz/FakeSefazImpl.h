#pragma once
// Inside the fake authority: the state its web services share (the server, the certificates
// it trusts, the request log and the scripted pause) and what each service scripts. Each
// service lives in a file of its own (FakeSefaz<Service>.cpp) and registers its handlers
// when the server starts.

#include "fakes/sefaz/FakeSefaz.h"

#include <httplib.h>

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <openssl/evp.h>
#include <openssl/x509.h>

struct _xmlDoc;
struct _xmlNode;

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fakes {

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CertPtr = std::unique_ptr<X509, decltype(&X509_free)>;

// The SOAP 1.2 reply around a result message, and a SOAP fault.
std::string envelopeSefaz(const std::string& corpo);
std::string falhaSefaz(const char* texto);
// The text of the first element of that name (any prefix), empty when there is none.
QByteArray elementoSefaz(const QByteArray& corpo, const char* nome);
// The message inside nfeDadosMsg of a SOAP request when its root is `nome` of the layout's
// namespace, as its text came; empty otherwise.
QByteArray mensagemSefaz(const QByteArray& corpo, const char* nome);
// The authority's clock, in its time zone.
QByteArray agoraSefaz();

struct FakeSefaz::Impl {
    QTemporaryDir pasta;
    CertPtr servidor{nullptr, X509_free};
    KeyPtr chaveServidor{nullptr, EVP_PKEY_free};
    std::vector<CertPtr> confiaveis;
    std::unique_ptr<httplib::SSLServer> http;
    std::thread thread;
    int porta = 0;

    mutable std::mutex mutex;
    std::condition_variable parado;
    bool parando = false;
    Status status = Status::EmOperacao;
    int atrasoMs = 0;
    std::vector<Requisicao> log;
    std::map<QString, std::function<QByteArray(const QByteArray&)>> alteracoes;   // service -> change
    std::map<QString, int> perdidas;                                               // service -> hold, ms
    std::function<bool(const QString&, bool)> aoReceber;
    // Applies the changes and holds of the service the request went to.
    void depois(const httplib::Request& req, httplib::Response& res);

    Impl();
    // Logs the request, then waits the scripted pause (plus `atrasoExtraMs`) unless the
    // server stops; the logged request.
    Requisicao anota(const httplib::Request& req, int atrasoExtraMs = 0);
    void statusServico(const httplib::Request& req, httplib::Response& res);

    // ---- authorisation and receipt (FakeSefazAutorizacao.cpp) ----
    struct NotaRecebida {
        QString chave;
        int nNF = 0;
        QByteArray digVal;
        int cStat = 100;            // decided when the batch is received
        QByteArray xMotivo, nProt, dhRecbto;
    };
    struct Lote {
        std::vector<NotaRecebida> notas;
        QByteArray tpAmb, cUF;
        int consultas = 0;
    };
    std::map<int, std::pair<int, QString>> resultadosNota;   // nNF -> cStat, reason
    int consultasEmProcessamento = 0;
    int atrasoRetAutorizacaoMs = 0;
    long long proximoRecibo = 1;
    int lotesRecebidos = 0;
    std::map<QString, Lote> lotes;                             // receipt -> batch
    std::map<QString, QString> autorizadas;                    // CNPJ, model, series, number -> key authorised
    FakeSefazEventos* eventos = nullptr;                       // the situation query's store
    // Each note's protocol, by the script and by what the store already holds; final ones go
    // into the store.
    void decide(Lote& l, const QByteArray& recibo);
    bool epecRegistrado(const QString& chave) const;
    QString ultimaRecusa;
    void registraAutorizacao();
    void autorizacao(const httplib::Request& req, httplib::Response& res);
    void retAutorizacao(const httplib::Request& req, httplib::Response& res);
    // The reasons why the signatures of the batch do not hold, empty when every one does.
    QString verificaAssinaturas(const QByteArray& lote);
    // Why the signature of `assinado` (an element with an Id, child of `pai`, the Signature
    // beside it) does not hold, empty when it does.
    QString verificaAssinatura(_xmlDoc* doc, _xmlNode* pai, const char* assinado);
    // ---- end of authorisation and receipt ----

    // ---- number-range voiding (FakeSefazInutilizacao.cpp) ----
    struct Faixa {
        QString cnpj, modelo;
        int serie = 0;
        long long inicio = 0, fim = 0;
        QString nProt;
    };
    std::vector<Faixa> inutilizadas;
    int resultadoInutilizacao = 0;   // 0: the authority's own rules
    void registraInutilizacao();
    void inutilizacao(const httplib::Request& req, httplib::Response& res);
    // ---- end of voiding ----
};

}  // namespace fakes
