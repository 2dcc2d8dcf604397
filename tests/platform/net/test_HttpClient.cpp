#include "platform/net/HttpClient.h"

#include "erp/PkiTeste.h"
#include "fakes/peer/FakePeer.h"
#include "fakes/rest/ConexoesAceitas.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

using namespace platform::net;

namespace {

// A loopback server on a port of its own, run on a thread for the length of a test.
class Server {
public:
    explicit Server(std::unique_ptr<httplib::Server> s) : s_(std::move(s)) {}
    ~Server() {
        s_->stop();
        fakes::encerraConexoesAceitas(port_);
        if (t_.joinable()) t_.join();
    }
    httplib::Server& operator*() { return *s_; }
    httplib::Server* operator->() { return s_.get(); }
    int start() {
        port_ = s_->bind_to_any_port("127.0.0.1");
        t_ = std::thread([this] { s_->listen_after_bind(); });
        while (!s_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return port_;
    }

private:
    std::unique_ptr<httplib::Server> s_;
    std::thread t_;
    int port_ = 0;
};

// Holds a handler until the test lets it answer, so that a time-out is the client's own and
// not a race with the server; open when it goes, so that the server can stop.
class Gate {
public:
    ~Gate() { open(); }
    void open() {
        std::lock_guard<std::mutex> lock(m_);
        open_ = true;
        cv_.notify_all();
    }
    void wait() {
        std::unique_lock<std::mutex> lock(m_);
        cv_.wait(lock, [this] { return open_; });
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool open_ = false;
};

QString write(const QTemporaryDir& dir, const char* name, const QByteArray& text) {
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return path;
}

}  // namespace

TEST(HttpClient, SendsMethodHeadersAndBodyAndReadsTheReply) {
    Server server(std::make_unique<httplib::Server>());
    std::mutex m;
    std::string seenMethod, seenBody, seenHeader;
    std::vector<int> ports;
    server->Post("/eco", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard<std::mutex> lock(m);
        seenMethod = req.method;
        seenBody = req.body;
        seenHeader = req.get_header_value("X-Teste");
        ports.push_back(req.remote_port);
        res.set_header("X-Resposta", "sim");
        res.set_content("recebido", "text/plain");
    });
    server->Get("/falha", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard<std::mutex> lock(m);
        ports.push_back(req.remote_port);
        res.status = 500;
        res.set_content("erro interno", "text/plain");
    });
    const int port = server.start();

    HttpClient client;
    HttpRequest post;
    post.method = "POST";
    post.url = QString("http://127.0.0.1:%1/eco").arg(port);
    post.headers = {{"X-Teste", "valor"}, {"Content-Type", "application/x-www-form-urlencoded"}};
    post.body = formBody({{"nome", "Açúcar & Café"}, {"q", "a=b c"}});
    const HttpResponse r = client.send(post);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "recebido");
    EXPECT_EQ(r.header("x-resposta"), "sim");
    EXPECT_EQ(seenMethod, "POST");
    EXPECT_EQ(seenHeader, "valor");
    EXPECT_EQ(seenBody, "nome=A%C3%A7%C3%BAcar%20%26%20Caf%C3%A9&q=a%3Db%20c");

    // An error status is a reply, not a failure; and the connection is kept between calls.
    HttpRequest get;
    get.url = QString("http://127.0.0.1:%1/falha").arg(port);
    const HttpResponse e = client.send(get);
    EXPECT_EQ(e.status, 500);
    EXPECT_EQ(e.body, "erro interno");
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(ports[0], ports[1]);
}

// One client, calls one after another: each goes out as it was asked, whatever the call
// before it set (the handle keeps its options between calls of the same kind).
TEST(HttpClient, EachCallSendsItsOwnUrlMethodHeadersBodyAndTimeOut) {
    Server server(std::make_unique<httplib::Server>());
    struct Seen {
        std::string method, path, body, header, other;
        int port;
    };
    std::mutex m;
    std::vector<Seen> seen;
    const auto record = [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard<std::mutex> lock(m);
        seen.push_back({req.method, req.path, req.body, req.get_header_value("X-Teste"), req.get_header_value("X-Outro"),
                        req.remote_port});
        res.set_content("ok " + req.path, "text/plain");
    };
    for (const char* path : {"/a", "/b"}) {
        server->Post(path, record);
        server->Get(path, record);
        server->Put(path, record);
    }
    Gate gate;
    server->Get("/lento", [&gate](const httplib::Request&, httplib::Response& res) {
        gate.wait();
        res.set_content("tarde", "text/plain");
    });
    const int port = server.start();
    const QString base = QString("http://127.0.0.1:%1").arg(port);

    struct Step {
        const char* method;
        const char* path;
        Headers headers;
        QByteArray body;
        bool sameConnection;   // as the step before (a call of the same kind keeps it)
    };
    const std::vector<Step> steps = {
        {"POST", "/a", {{"X-Teste", "1"}, {"X-Outro", "x"}}, "primeiro", false},
        {"POST", "/b", {{"X-Teste", "1"}, {"X-Outro", "x"}}, "segundo", true},   // another URL
        {"POST", "/b", {{"X-Teste", "2"}}, "terceiro", true},                    // a header changed, one gone
        {"POST", "/b", {}, "", true},                                            // no header, empty body
        {"GET", "/a", {{"X-Teste", "3"}}, "não vai", false},                     // a GET sends no body
        {"put", "/a", {{"X-Teste", "4"}}, "quarto", false},
        {"POST", "/a", {{"X-Teste", "5"}}, "quinto", false},
    };
    HttpClient client;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        HttpRequest r;
        r.method = s.method;
        r.url = base + s.path;
        r.headers = s.headers;
        r.body = s.body;
        const HttpResponse reply = client.send(r);
        EXPECT_EQ(reply.body, QByteArray("ok ") + s.path) << i;
        std::lock_guard<std::mutex> lock(m);
        ASSERT_EQ(seen.size(), i + 1);
        const Seen& got = seen.back();
        EXPECT_EQ(got.method, QByteArray(s.method).toUpper().toStdString()) << i;
        EXPECT_EQ(got.path, s.path) << i;
        EXPECT_EQ(got.body, QByteArray(s.method) == "GET" ? std::string() : s.body.toStdString()) << i;
        const auto header = [&](const char* name) {
            for (const auto& h : s.headers)
                if (h.first == name) return h.second.toStdString();
            return std::string();
        };
        EXPECT_EQ(got.header, header("X-Teste")) << i;
        EXPECT_EQ(got.other, header("X-Outro")) << i;
        if (i > 0 && s.sameConnection) EXPECT_EQ(got.port, seen[i - 1].port) << i;
    }

    // A shorter time-out after calls with a long one holds.
    HttpRequest slow;
    slow.url = base + "/lento";
    slow.timeoutMs = 200;
    EXPECT_THROW(client.send(slow), NetError);
    // And the long one again lets the reply come.
    gate.open();
    slow.timeoutMs = 20000;
    EXPECT_EQ(client.send(slow).body, "tarde");
}

TEST(HttpClient, RefusesHeadersThatWouldSplitTheRequestAndSchemesOtherThanHttp) {
    HttpClient client;
    HttpRequest r;
    r.url = "http://127.0.0.1:9/";
    r.headers = {{"X-Teste", "a\r\nX-Injetado: 1"}};
    EXPECT_THROW(client.send(r), NetError);
    r.headers.clear();
    r.url = "file:///etc/passwd";
    EXPECT_THROW(client.send(r), NetError);
}

TEST(HttpClient, ATimeOutOrAnAbsentPeerIsAClearErrorNamingOnlyThePeer) {
    Server server(std::make_unique<httplib::Server>());
    Gate gate;
    server->Get("/lento", [&gate](const httplib::Request&, httplib::Response& res) {
        gate.wait();
        res.set_content("tarde", "text/plain");
    });
    const int port = server.start();
    HttpClient client;
    HttpRequest r;
    r.url = QString("http://127.0.0.1:%1/lento?senha=segredo").arg(port);
    r.timeoutMs = 200;
    try {
        client.send(r);
        FAIL() << "no time-out";
    } catch (const NetError& e) {
        EXPECT_EQ(e.kind(), NetError::Kind::Timeout);
        EXPECT_NE(std::string(e.what()).find("127.0.0.1"), std::string::npos) << e.what();
        EXPECT_EQ(std::string(e.what()).find("segredo"), std::string::npos) << e.what();
    }

    // Nothing listens on the port of a stopped server.
    int closed = 0;
    {
        Server gone(std::make_unique<httplib::Server>());
        closed = gone.start();
    }
    r.url = QString("http://127.0.0.1:%1/").arg(closed);
    try {
        client.send(r);
        FAIL() << "no connection error";
    } catch (const NetError& e) {
        EXPECT_EQ(e.kind(), NetError::Kind::Connect) << e.what();
    }
}

// A reply withheld once the peer read the whole request ends at the reply's own limit, long
// before the exchange's; a reply that comes is read whatever that limit.
TEST(HttpClient, AWithheldReplyEndsAtTheReplyLimitOnceTheRequestWentOut) {
    std::atomic<bool> fim{false};
    std::atomic<int> lidos{0};
    Server server(std::make_unique<httplib::Server>());
    server->Post("/perdida", [&](const httplib::Request& req, httplib::Response& res) {
        if (req.body == "lote") ++lidos;
        while (!fim) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        res.set_content("tarde", "text/plain");
    });
    server->Post("/pronta", [](const httplib::Request& req, httplib::Response& res) { res.set_content(req.body, "text/plain"); });
    const int port = server.start();
    struct Libera {
        std::atomic<bool>& fim;
        ~Libera() { fim = true; }
    } libera{fim};
    HttpClient client;
    HttpRequest r;
    r.method = "POST";
    r.body = "lote";
    r.timeoutMs = 60000;
    r.replyTimeoutMs = 300;
    r.url = QString("http://127.0.0.1:%1/perdida").arg(port);
    const auto inicio = std::chrono::steady_clock::now();
    try {
        client.send(r);
        FAIL() << "no time-out";
    } catch (const NetError& e) {
        EXPECT_EQ(e.kind(), NetError::Kind::Timeout) << e.what();
    }
    // Ended by the reply's limit, not the exchange's minute; the peer had the request.
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(30));
    EXPECT_EQ(lidos, 1);

    r.url = QString("http://127.0.0.1:%1/pronta").arg(port);
    r.body = "outro";
    r.replyTimeoutMs = 60000;
    EXPECT_EQ(client.send(r).body, "outro");
}

TEST(HttpClient, TlsPeersAreVerifiedAndAClientCertificateIsPresentedWhenGiven) {
    QTemporaryDir dir;
    const erp::ParPem ca = erp::criaAutoridadeTeste("Autoridade de Teste");
    const erp::ParPem servidor = erp::emiteCertificadoTeste(ca, "127.0.0.1", erp::UsoCertificado::Servidor);
    const erp::ParPem cliente = erp::emiteCertificadoTeste(ca, "EMPRESA DE TESTE:12345678000195", erp::UsoCertificado::Cliente);
    const erp::ParPem estranha = erp::criaAutoridadeTeste("Outra Autoridade");
    const QString caFile = write(dir, "ca.pem", ca.certificado);
    const QString otherCa = write(dir, "outra.pem", estranha.certificado);
    const QByteArray certFile = write(dir, "srv.pem", servidor.certificado).toLocal8Bit();
    const QByteArray keyFile = write(dir, "srv.key", servidor.chave).toLocal8Bit();
    const QByteArray caPath = caFile.toLocal8Bit();

    // The server asks for a client certificate of the authority.
    Server server(std::make_unique<httplib::SSLServer>(certFile.constData(), keyFile.constData(), caPath.constData()));
    ASSERT_TRUE(server->is_valid());
    server->Get("/status", [](const httplib::Request&, httplib::Response& res) { res.set_content("107", "text/plain"); });
    const int port = server.start();

    HttpClient client;
    HttpRequest r;
    r.url = QString("https://127.0.0.1:%1/status").arg(port);
    r.timeoutMs = 5000;
    r.tls.caBundle = caFile;
    r.tls.clientCertPem = cliente.certificado;
    r.tls.clientKeyPem = cliente.chave;
    EXPECT_EQ(client.send(r).body, "107");

    // A server certificate of an authority not trusted is refused.
    HttpRequest unknown = r;
    unknown.tls.caBundle = otherCa;
    try {
        client.send(unknown);
        FAIL() << "an untrusted server was accepted";
    } catch (const NetError& e) {
        EXPECT_EQ(e.kind(), NetError::Kind::Tls) << e.what();
    }

    // Without the client certificate the server refuses the handshake.
    HttpRequest anonymous = r;
    anonymous.tls.clientCertPem.clear();
    anonymous.tls.clientKeyPem.clear();
    EXPECT_THROW(client.send(anonymous), NetError);
}

TEST(HttpClient, PercentEncodingKeepsOnlyTheUnreservedCharacters) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"abcXYZ019-._~", "abcXYZ019-._~"},
        {"a b", "a%20b"},
        {"a&b=c", "a%26b%3Dc"},
        {"São João", "S%C3%A3o%20Jo%C3%A3o"},
        {"/?#+%", "%2F%3F%23%2B%25"},
    };
    for (const auto& c : cases) EXPECT_EQ(percentEncode(QString::fromUtf8(c.in)), QByteArray(c.out)) << c.in;
}

TEST(HttpClient, AReplyBodyBeyondTheCapIsAClearErrorWhetherAnnouncedOrStreamed) {
    Server server(std::make_unique<httplib::Server>());
    const std::string grande(4096, 'x');
    server->Get("/anunciado", [&](const httplib::Request&, httplib::Response& res) { res.set_content(grande, "text/plain"); });
    // Chunked: no length announced, the cap holds while the body is collected.
    server->Get("/em-partes", [&](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/plain", [&](size_t, httplib::DataSink& sink) {
            for (int i = 0; i < 4; ++i) sink.write(grande.data(), grande.size());
            sink.done();
            return true;
        });
    });
    const int port = server.start();
    HttpClient client;
    for (const char* caminho : {"/anunciado", "/em-partes"}) {
        HttpRequest r;
        r.url = QString("http://127.0.0.1:%1%2").arg(port).arg(caminho);
        r.maxBodyBytes = 4095;
        try {
            client.send(r);
            ADD_FAILURE() << caminho << ": a reply beyond the cap was accepted";
        } catch (const NetError& e) {
            EXPECT_EQ(e.kind(), NetError::Kind::TooLarge) << caminho << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find("4095 bytes"), std::string::npos) << e.what();
        }
        // At the cap it is a reply; and the default cap is generous.
        r.maxBodyBytes = std::string(caminho) == "/anunciado" ? 4096 : 4 * 4096;
        EXPECT_EQ(client.send(r).body.size(), r.maxBodyBytes) << caminho;
        EXPECT_GE(HttpRequest().maxBodyBytes, 64 * 1024 * 1024);
    }
}

namespace {

struct PeerTls {
    QTemporaryDir dir;
    erp::ParPem ca = erp::criaAutoridadeTeste("Autoridade de Teste");
    erp::ParPem servidor = erp::emiteCertificadoTeste(ca, "127.0.0.1", erp::UsoCertificado::Servidor);
    QString caFile = write(dir, "ca.pem", ca.certificado);
};

}  // namespace

// The peer drops a kept connection while it is idle (it answered and closed, keep-alive
// announced): the next call goes on a fresh connection, over TLS and plain.
TEST(HttpClient, AKeptConnectionThePeerClosedWhileIdleIsReplacedBeforeTheRequestGoes) {
    for (const bool tls : {true, false}) {
        PeerTls pki;
        fakes::FakePeer peer(
            [](const fakes::FakePeer::Pedido& p) {
                fakes::FakePeer::Resposta r;
                r.corpo = "ok " + p.corpo;
                r.fechaDepois = true;
                return r;
            },
            tls ? pki.servidor.certificado : QByteArray(), tls ? pki.servidor.chave : QByteArray());
        HttpClient client;
        HttpRequest r;
        r.method = "POST";
        r.url = peer.url() + "/ws";
        r.timeoutMs = 10000;
        r.tls.caBundle = pki.caFile;
        for (int i = 1; i <= 3; ++i) {
            r.body = "pedido " + QByteArray::number(i);
            const HttpResponse resposta = client.send(r);
            EXPECT_EQ(resposta.body, "ok " + r.body) << (tls ? "tls" : "plain");
            ASSERT_TRUE(peer.esperaFechamentos(i));
        }
        const auto pedidos = peer.pedidos();
        ASSERT_EQ(pedidos.size(), 3u) << (tls ? "tls" : "plain");
        for (int i = 0; i < 3; ++i) EXPECT_EQ(pedidos[size_t(i)].conexao, i + 1);
    }
}

// Once the peer may have read the request, the request is never sent again: a kept
// connection closed after the request was read is a failure, as is a fresh one.
TEST(HttpClient, ARequestThePeerMayHaveReadIsNeverSentAgain) {
    PeerTls pki;
    fakes::FakePeer peer(
        [](const fakes::FakePeer::Pedido& p) {
            fakes::FakePeer::Resposta r;
            r.corpo = "ok";
            r.semResposta = p.corpo == "perdido";
            return r;
        },
        pki.servidor.certificado, pki.servidor.chave);
    HttpClient client;
    HttpRequest r;
    r.method = "POST";
    r.url = peer.url() + "/ws";
    r.tls.caBundle = pki.caFile;
    r.body = "primeiro";
    EXPECT_EQ(client.send(r).body, "ok");
    r.body = "perdido";
    try {
        client.send(r);
        FAIL() << "a reply that never came was taken for one";
    } catch (const NetError& e) {
        EXPECT_EQ(e.kind(), NetError::Kind::Connect) << e.what();
        EXPECT_NE(std::string(e.what()).find("sem resposta"), std::string::npos) << e.what();
    }
    ASSERT_TRUE(peer.esperaFechamentos(1));
    // On a fresh connection as well.
    EXPECT_THROW(client.send(r), NetError);
    const auto pedidos = peer.pedidos();
    ASSERT_EQ(pedidos.size(), 3u);
    EXPECT_EQ(pedidos[1].corpo, "perdido");
    EXPECT_EQ(pedidos[1].conexao, 1);
    EXPECT_GT(pedidos[2].conexao, 1);
}
