/*
 * Runs an httplib server on its own thread and sends the five routed methods, on any path, to
 * atende. atende records the request, then takes the first reply it finds: the gate's refusal, the
 * next queued reply, the standing reply, or the fake's own handler. m_ guards the script, the gate
 * and the log, while the gate and the handler run without it. parada_ wakes delayed replies when
 * the server is being destroyed.
 */
#include "fakes/rest/ConexoesAceitas.h"
#include "fakes/rest/FakeRestServer.h"

#include <httplib.h>
#include <openssl/pem.h>

#include <chrono>
#include <stdexcept>

namespace fakes::rest {

// A missing header and an empty one both give an empty array.
QByteArray Requisicao::cabecalho(const QByteArray& nome) const
{
    for (const auto& h : cabecalhos)
        if (h.first.compare(nome, Qt::CaseInsensitive) == 0) return h.second;
    return {};
}

// Splits at the first colon, so a password may contain more: "ana:a:b" gives "ana" and "a:b". A
// value without a colon gives nullopt.
std::optional<QPair<QString, QString>> Requisicao::basic() const
{
    const QByteArray a = cabecalho("Authorization");
    if (!a.startsWith("Basic ")) return std::nullopt;
    const QByteArray par = QByteArray::fromBase64(a.mid(6));
    const int p = par.indexOf(':');
    if (p < 0) return std::nullopt;
    return QPair<QString, QString>(QString::fromUtf8(par.left(p)), QString::fromUtf8(par.mid(p + 1)));
}

QByteArray Requisicao::bearer() const
{
    const QByteArray a = cabecalho("Authorization");
    return a.startsWith("Bearer ") ? a.mid(7) : QByteArray();
}

FakeRestServer::FakeRestServer(Tratador tratador)
    : tratador_(std::move(tratador)), servidor_(std::make_unique<httplib::Server>())
{
    inicia();
}

FakeRestServer::FakeRestServer(Tratador tratador, const CertificadoServidor& tls)
    : tratador_(std::move(tratador)), https_(true)
{
    BIO* bc = BIO_new_mem_buf(tls.certificado.constData(), int(tls.certificado.size()));
    X509* cert = PEM_read_bio_X509(bc, nullptr, nullptr, nullptr);
    BIO_free(bc);
    BIO* bk = BIO_new_mem_buf(tls.chave.constData(), int(tls.chave.size()));
    EVP_PKEY* chave = PEM_read_bio_PrivateKey(bk, nullptr, nullptr, nullptr);
    BIO_free(bk);
    // The OpenSSL free functions accept null, so whichever of the two was read is released before
    // the throw.
    if (!cert || !chave) {
        X509_free(cert);
        EVP_PKEY_free(chave);
        throw std::runtime_error("fake rest server: unreadable certificate or key");
    }
    servidor_ = std::make_unique<httplib::SSLServer>(cert, chave);
    // The server's TLS context holds its own references to both, so the local ones can go.
    X509_free(cert);
    EVP_PKEY_free(chave);
    inicia();
}

void FakeRestServer::inicia()
{
    auto h = [this](const httplib::Request& req, httplib::Response& res) { atende(req, res); };
    servidor_->Get(".*", h);
    servidor_->Post(".*", h);
    servidor_->Put(".*", h);
    servidor_->Delete(".*", h);
    servidor_->Patch(".*", h);
    // A small request is answered at once, not after the peer's delayed ACK.
    servidor_->set_tcp_nodelay(true);
    // Binding before the thread starts makes the port known, and a failure to bind throws from the
    // constructor instead of being lost on the thread.
    porta_ = servidor_->bind_to_any_port("127.0.0.1");
    if (porta_ <= 0) throw std::runtime_error("fake rest server: no port on 127.0.0.1");
    thread_ = std::thread([this] { servidor_->listen_after_bind(); });
    while (!servidor_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The order matters. parando_ is set under the lock so that a delayed reply cannot miss the
// wake-up between checking the flag and going to sleep. Then the listener stops, the open
// connections are shut down so that idle keep-alive clients do not hold the thread, and only then
// is it joined.
FakeRestServer::~FakeRestServer()
{
    {
        std::lock_guard<std::mutex> l(m_);
        parando_ = true;
    }
    parada_.notify_all();
    servidor_->stop();
    fakes::encerraConexoesAceitas(porta_);
    if (thread_.joinable()) thread_.join();
}

QString FakeRestServer::url() const
{
    return QStringLiteral("%1://127.0.0.1:%2").arg(https_ ? "https" : "http").arg(porta_);
}

void FakeRestServer::proxima(Resposta r)
{
    std::lock_guard<std::mutex> l(m_);
    fila_.append(std::move(r));
}

void FakeRestServer::sempre(Resposta r)
{
    std::lock_guard<std::mutex> l(m_);
    fixa_ = std::move(r);
}

void FakeRestServer::porteiro(Porteiro p)
{
    std::lock_guard<std::mutex> l(m_);
    porteiro_ = std::move(p);
}

// Clears the replies only; the gate and the recorded requests stay.
void FakeRestServer::limpaRoteiro()
{
    std::lock_guard<std::mutex> l(m_);
    fila_.clear();
    fixa_.reset();
}

std::vector<Requisicao> FakeRestServer::requisicoes() const
{
    std::lock_guard<std::mutex> l(m_);
    return log_;
}

void FakeRestServer::limpaRequisicoes()
{
    std::lock_guard<std::mutex> l(m_);
    log_.clear();
}

void FakeRestServer::atende(const httplib::Request& req, httplib::Response& res)
{
    Requisicao r;
    r.metodo = QByteArray::fromStdString(req.method);
    r.caminho = QByteArray::fromStdString(req.path);
    r.alvo = QByteArray::fromStdString(req.target);
    const auto q = req.target.find('?');
    if (q != std::string::npos) r.consulta = QByteArray::fromStdString(req.target.substr(q + 1));
    r.corpo = QByteArray::fromStdString(req.body);
    for (const auto& [k, v] : req.headers) r.cabecalhos.append({QByteArray::fromStdString(k), QByteArray::fromStdString(v)});

    Porteiro porteiro;
    {
        // Logged before the gate decides, so refused requests are recorded too. The gate is copied
        // so that it can run unlocked and call this server's methods.
        std::lock_guard<std::mutex> l(m_);
        log_.push_back(r);
        porteiro = porteiro_;
    }
    // A refused request does not use up a scripted reply.
    std::optional<Resposta> roteiro = porteiro ? porteiro(r) : std::nullopt;
    if (!roteiro) {
        std::lock_guard<std::mutex> l(m_);
        // Taken and removed under one lock, so two simultaneous requests cannot get the same
        // queued reply.
        if (!fila_.isEmpty()) roteiro = fila_.takeFirst();
        else if (fixa_) roteiro = fixa_;
    }
    const Resposta resposta = roteiro ? *roteiro : tratador_(r);
    // Waiting on parada_ instead of sleeping lets the destructor cut a long delay short, and m_ is
    // released during the wait so that other requests go on.
    if (resposta.atrasoMs > 0) {
        std::unique_lock<std::mutex> l(m_);
        parada_.wait_for(l, std::chrono::milliseconds(resposta.atrasoMs), [this] { return parando_; });
    }
    res.status = resposta.status;
    for (const auto& [nome, valor] : resposta.cabecalhos) res.set_header(nome.toStdString(), valor.toStdString());
    // The provider fails on its first call, so the client gets the status and headers, then a
    // connection that ends before the body is complete. corpo is not sent.
    if (resposta.derrubar) {
        res.set_chunked_content_provider(resposta.tipo.toStdString(), [](size_t, httplib::DataSink&) { return false; });
        return;
    }
    res.set_content(resposta.corpo.toStdString(), resposta.tipo.toStdString());
}

}  // namespace fakes::rest
