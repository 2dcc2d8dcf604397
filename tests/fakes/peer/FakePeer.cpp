/*
 * Runs a small HTTP/1.1 server on the loopback address, with TLS when given a certificate, and
 * lets a script decide each reply. One thread accepts connections and starts a thread for each;
 * that thread reads requests from a Canal, records them, calls roteiro_ and writes the reply or
 * drops the connection. The mutex m_ guards the recorded requests and the count of closed
 * connections, on which esperaFechamentos waits. Blocking waits for input are cut into 50 ms
 * slices, so that the destructor can stop the threads through parando_.
 */
#include "fakes/peer/FakePeer.h"

#include <QList>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <stdexcept>

namespace fakes {

// Owns the context, so it is also released when the FakePeer constructor throws after creating it.
struct FakePeer::Tls {
    SSL_CTX* ctx = nullptr;
    ~Tls()
    {
        if (ctx) SSL_CTX_free(ctx);
    }
};

namespace {

// One accepted connection, TLS or plain.
class Canal {
public:
    // Takes over the socket even if the handshake fails; ok() is then false and the destructor
    // still closes it. Without a context the channel is plain and ok at once.
    Canal(int s, SSL_CTX* ctx) : s_(s)
    {
        if (!ctx) return;
        ssl_ = SSL_new(ctx);
        SSL_set_fd(ssl_, s_);
        ok_ = SSL_accept(ssl_) == 1;
    }
    ~Canal()
    {
        if (ssl_) {
            SSL_shutdown(ssl_);  // the close alert a server sends when it drops an idle connection
            SSL_free(ssl_);
        }
        ::close(s_);
    }
    bool ok() const { return ok_; }
    // Waits for bytes in slices, so that a stopping server is noticed.
    bool le(QByteArray& buf, const std::atomic<bool>& parando)
    {
        for (;;) {
            if (parando) return false;
            pollfd p{s_, POLLIN, 0};
            // Bytes already decrypted sit inside the SSL object, where poll cannot see them;
            // without SSL_pending the loop could wait for data it already has.
            if ((ssl_ && SSL_pending(ssl_) > 0) || ::poll(&p, 1, 50) > 0) break;
        }
        char b[16384];
        const int n = ssl_ ? SSL_read(ssl_, b, sizeof b) : int(::recv(s_, b, sizeof b, 0));
        // Zero means the peer closed and a negative value an error; both end the connection.
        if (n <= 0) return false;
        buf.append(b, n);
        return true;
    }
    void escreve(const QByteArray& d)
    {
        qsizetype feito = 0;
        // One call may send only part of the data, so the loop continues from feito. On an error
        // it gives up without telling the caller.
        while (feito < d.size()) {
            const int n = ssl_ ? SSL_write(ssl_, d.constData() + feito, int(d.size() - feito))
                               : int(::send(s_, d.constData() + feito, size_t(d.size() - feito), MSG_NOSIGNAL));
            if (n <= 0) return;
            feito += n;
        }
    }

private:
    int s_;
    SSL* ssl_ = nullptr;
    bool ok_ = true;
};

}  // namespace

FakePeer::FakePeer(Roteiro roteiro, QByteArray certificado, QByteArray chave) : roteiro_(std::move(roteiro))
{
    // A client gone before the close alert must not end the test process.
    ::signal(SIGPIPE, SIG_IGN);
    if (!certificado.isEmpty()) {
        tls_ = std::make_unique<Tls>();
        tls_->ctx = SSL_CTX_new(TLS_server_method());
        BIO* bc = BIO_new_mem_buf(certificado.constData(), int(certificado.size()));
        X509* x = PEM_read_bio_X509(bc, nullptr, nullptr, nullptr);
        BIO_free(bc);
        BIO* bk = BIO_new_mem_buf(chave.constData(), int(chave.size()));
        EVP_PKEY* k = PEM_read_bio_PrivateKey(bk, nullptr, nullptr, nullptr);
        BIO_free(bk);
        // The context takes its own references to certificate and key, so both are freed below
        // whatever the result; the free functions accept null.
        const bool ok = x && k && SSL_CTX_use_certificate(tls_->ctx, x) == 1 && SSL_CTX_use_PrivateKey(tls_->ctx, k) == 1;
        X509_free(x);
        EVP_PKEY_free(k);
        if (!ok) throw std::runtime_error("fake peer: certificate");
    }
    escuta_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // The port stays 0, so the system picks a free one and several peers can run side by side;
    // getsockname then reads back which.
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(escuta_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(escuta_, 8) != 0)
        throw std::runtime_error("fake peer: bind");
    socklen_t n = sizeof a;
    ::getsockname(escuta_, reinterpret_cast<sockaddr*>(&a), &n);
    porta_ = ntohs(a.sin_port);
    // Started last, because the thread uses the listening socket and the TLS context set up above.
    thread_ = std::thread([this] { atende(); });
}

FakePeer::~FakePeer()
{
    // The order matters: the flag first, then the accepting thread is joined, and only then is
    // conexoes_ walked, since that thread is the one that adds to it.
    parando_ = true;
    ::shutdown(escuta_, SHUT_RDWR);
    thread_.join();
    ::close(escuta_);
    for (std::thread& t : conexoes_) t.join();
}

QString FakePeer::url() const
{
    return QStringLiteral("%1://127.0.0.1:%2").arg(tls_ ? QStringLiteral("https") : QStringLiteral("http")).arg(porta_);
}

std::vector<FakePeer::Pedido> FakePeer::pedidos() const
{
    std::lock_guard<std::mutex> l(m_);
    return pedidos_;
}

// Counts closures since construction, not since the call, and returns at once if n is already
// reached. False means ten seconds passed without reaching it.
bool FakePeer::esperaFechamentos(int n) const
{
    std::unique_lock<std::mutex> l(m_);
    return mudou_.wait_for(l, std::chrono::seconds(10), [&] { return fechadas_ >= n; });
}

void FakePeer::atende()
{
    int numero = 0;
    while (!parando_) {
        pollfd p{escuta_, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        const int s = ::accept(escuta_, nullptr, nullptr);
        if (s < 0) continue;
        ++numero;
        std::lock_guard<std::mutex> l(m_);
        // Captures by value, so each connection keeps its own number, from 1 in order of
        // acceptance.
        conexoes_.emplace_back([this, s, numero] { conexao(s, numero); });
    }
}

void FakePeer::conexao(int socket, int numero)
{
    {
        // The inner block destroys the Canal, and so closes the socket, before fechadas_ grows;
        // whoever waits for the count finds the connection really closed.
        Canal c(socket, tls_ ? tls_->ctx : nullptr);
        QByteArray buf;
        while (c.ok()) {
            qsizetype fim;
            while ((fim = buf.indexOf("\r\n\r\n")) < 0)
                if (!c.le(buf, parando_)) goto fecha;
            Pedido p;
            p.conexao = numero;
            const QByteArray cabecalho = buf.left(fim);
            const QList<QByteArray> linhas = cabecalho.split('\n');
            const QList<QByteArray> inicio = linhas.value(0).trimmed().split(' ');
            p.metodo = inicio.value(0);
            p.caminho = inicio.value(1);
            qsizetype tamanho = 0;
            // The prefix has 15 characters, and trimmed drops the carriage return left by the
            // split. Without the header the body counts as empty.
            for (const QByteArray& l : linhas)
                if (l.toLower().startsWith("content-length:")) tamanho = l.mid(15).trimmed().toLongLong();
            // With fim at 100 and a body of 12 bytes, the request is complete at 116. Bytes beyond
            // that stay in buf as the start of the next request.
            while (buf.size() < fim + 4 + tamanho)
                if (!c.le(buf, parando_)) goto fecha;
            p.corpo = buf.mid(fim + 4, tamanho);
            buf.remove(0, fim + 4 + tamanho);
            {
                // Recorded before the script runs, so unanswered requests appear in pedidos() too.
                // The lock ends here, so the script may call pedidos(); connections run it in
                // parallel, so state it shares needs its own protection.
                std::lock_guard<std::mutex> l(m_);
                pedidos_.push_back(p);
            }
            const Resposta r = roteiro_(p);
            if (r.semResposta) break;
            c.escreve("HTTP/1.1 " + QByteArray::number(r.status) + " Resposta\r\nContent-Type: " + r.tipo +
                      "\r\nContent-Length: " + QByteArray::number(r.corpo.size()) + "\r\nConnection: keep-alive\r\n\r\n" +
                      r.corpo);
            // The reply has announced keep-alive all the same, so the client meets a connection
            // dropped without notice.
            if (r.fechaDepois) break;
        }
    fecha:;
    }
    std::lock_guard<std::mutex> l(m_);
    ++fechadas_;
    mudou_.notify_all();
}

}  // namespace fakes
