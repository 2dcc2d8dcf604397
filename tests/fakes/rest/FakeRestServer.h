#pragma once
// The loopback HTTP(S) server the integration fakes stand on: every request is recorded as it
// arrived (method, path, query, headers, body); replies come from a script (replies queued
// for the next requests first, then a standing reply) and else from the fake's own handler.
// A fake's gate (its authentication and shape checks) answers before the script does: a
// request the real service would refuse is refused whatever the script holds.
// A reply can be late (answered after a delay: a client's time-out), dropped (the connection
// closed in the middle), or any status and body (401, 500, a malformed body).

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
}

namespace fakes::rest {

struct Requisicao {
    QByteArray metodo;
    QByteArray caminho;   // without the query, decoded
    QByteArray alvo;      // path and query exactly as sent
    QByteArray consulta;  // the query as sent, without "?"
    QByteArray corpo;
    QList<QPair<QByteArray, QByteArray>> cabecalhos;
    QByteArray cabecalho(const QByteArray& nome) const;   // first of that name, any case
    // The user and password of a Basic Authorization header, or nullopt.
    std::optional<QPair<QString, QString>> basic() const;
    // The token of a Bearer Authorization header, or empty.
    QByteArray bearer() const;
};

struct Resposta {
    int status = 200;
    QByteArray corpo;
    QByteArray tipo = "application/json";
    int atrasoMs = 0;
    bool derrubar = false;
    std::vector<std::pair<QByteArray, QByteArray>> cabecalhos;   // sent besides the content type

    static Resposta json(int status, const QByteArray& corpo) { return Resposta{status, corpo}; }
    static Resposta naoAutorizado() { return Resposta{401, R"({"error":"unauthorized"})"}; }
    static Resposta erroServidor() { return Resposta{500, R"({"error":"internal"})"}; }
    static Resposta malformado() { return Resposta{200, R"({"status": "OK", "message": )"}; }
    static Resposta atrasada(int ms) { Resposta r; r.atrasoMs = ms; r.corpo = "{}"; return r; }
};

struct CertificadoServidor {
    QByteArray certificado, chave;   // PEM
};

class FakeRestServer {
public:
    using Tratador = std::function<Resposta(const Requisicao&)>;
    // The refusal of a request the service would not take, or nullopt.
    using Porteiro = std::function<std::optional<Resposta>(const Requisicao&)>;

    explicit FakeRestServer(Tratador tratador);
    FakeRestServer(Tratador tratador, const CertificadoServidor& tls);
    ~FakeRestServer();
    FakeRestServer(const FakeRestServer&) = delete;
    FakeRestServer& operator=(const FakeRestServer&) = delete;

    int porta() const { return porta_; }
    // "http://127.0.0.1:<port>" (https with a certificate).
    QString url() const;

    // The reply to the next request, whatever its route (queued in order).
    void proxima(Resposta r);
    // The reply to every request from now on, until cleared.
    void sempre(Resposta r);
    void limpaRoteiro();
    // The checks a request passes before the script or the handler answers it.
    void porteiro(Porteiro p);

    std::vector<Requisicao> requisicoes() const;
    void limpaRequisicoes();

private:
    void inicia();
    void atende(const httplib::Request& req, httplib::Response& res);

    Tratador tratador_;
    Porteiro porteiro_;
    std::unique_ptr<httplib::Server> servidor_;
    std::thread thread_;
    int porta_ = 0;
    bool https_ = false;

    mutable std::mutex m_;
    std::condition_variable parada_;
    bool parando_ = false;
    std::vector<Requisicao> log_;
    QList<Resposta> fila_;
    std::optional<Resposta> fixa_;
};

}  // namespace fakes::rest
