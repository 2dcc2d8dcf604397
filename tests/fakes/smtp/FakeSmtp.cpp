/*
 * Runs a small SMTP server on the loopback address, in a thread of its own, and keeps the messages
 * it is sent. The constructor opens the socket and starts the thread; atende then accepts one
 * client at a time and hands it to sessao, which answers commands line by line through a Canal
 * until the client leaves or quits. Login, STARTTLS and the scripted failure change what sessao
 * replies. Messages pass from that thread to the reader through a list guarded by a mutex, and
 * anexos and anexo pick the attachments out of the raw text.
 */
#include "fakes/smtp/FakeSmtp.h"

#include <QRegularExpression>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace fakes::smtp {

namespace {

// One client connection, plain or after STARTTLS.
class Canal {
public:
    // The socket is borrowed: atende closes it after sessao returns, by which time the destructor
    // has ended the TLS session over it.
    explicit Canal(int s) : s_(s) {}
    ~Canal()
    {
        if (ssl_) {
            SSL_shutdown(ssl_);
            SSL_free(ssl_);
        }
        if (ctx_) SSL_CTX_free(ctx_);
    }
    bool tls() const { return ssl_ != nullptr; }

    void envia(const QByteArray& linha)
    {
        // On the plain path MSG_NOSIGNAL makes a write to a client that has gone fail instead of
        // raising SIGPIPE, which would end the whole process by default.
        const QByteArray l = linha + "\r\n";
        if (ssl_) SSL_write(ssl_, l.constData(), int(l.size()));
        else ::send(s_, l.constData(), size_t(l.size()), MSG_NOSIGNAL);
    }
    // A line without its CRLF; false when the client went away.
    bool linha(QByteArray& out)
    {
        // One read may bring several lines or part of one. The buffer keeps what follows the first
        // CRLF, so "A\r\nB\r\n" gives A now and B on the next call without touching the socket.
        for (;;) {
            const qsizetype fim = buffer_.indexOf("\r\n");
            if (fim >= 0) {
                out = buffer_.left(fim);
                buffer_.remove(0, fim + 2);
                return true;
            }
            pollfd p{s_, POLLIN, 0};
            // Bytes that OpenSSL has already decrypted do not show up in poll, so they are asked
            // for first; otherwise a line already received could wait out the 10 seconds. Silence
            // for that long counts as the client leaving.
            if (!(ssl_ && SSL_pending(ssl_) > 0) && ::poll(&p, 1, 10000) <= 0) return false;
            char b[4096];
            const int n = ssl_ ? SSL_read(ssl_, b, sizeof b) : int(::recv(s_, b, sizeof b, 0));
            if (n <= 0) return false;
            buffer_.append(b, n);
        }
    }
    bool iniciaTls(const QByteArray& cert, const QByteArray& chave)
    {
        // Kept in the member at once, so the destructor frees it even when the certificate or key
        // does not load.
        ctx_ = SSL_CTX_new(TLS_server_method());
        BIO* bc = BIO_new_mem_buf(cert.constData(), int(cert.size()));
        X509* x = PEM_read_bio_X509(bc, nullptr, nullptr, nullptr);
        BIO_free(bc);
        BIO* bk = BIO_new_mem_buf(chave.constData(), int(chave.size()));
        EVP_PKEY* k = PEM_read_bio_PrivateKey(bk, nullptr, nullptr, nullptr);
        BIO_free(bk);
        const bool ok = x && k && SSL_CTX_use_certificate(ctx_, x) == 1 && SSL_CTX_use_PrivateKey(ctx_, k) == 1;
        // The context holds its own references to both, so these can be released whether or not
        // loading worked.
        X509_free(x);
        EVP_PKEY_free(k);
        if (!ok) return false;
        ssl_ = SSL_new(ctx_);
        SSL_set_fd(ssl_, s_);
        // What was read before the switch belongs to the plain session.
        buffer_.clear();
        return SSL_accept(ssl_) == 1;
    }

private:
    int s_;
    SSL_CTX* ctx_ = nullptr;
    SSL* ssl_ = nullptr;
    QByteArray buffer_;
};

QString semColchetes(QByteArray v)
{
    v = v.trimmed();
    // Takes what lies between the first < and the last >: in "Nome <abc>" they are at 5 and 9, so
    // 3 characters from 6 give "abc". Without such a pair the trimmed text is returned whole.
    const qsizetype a = v.indexOf('<'), f = v.lastIndexOf('>');
    if (a >= 0 && f > a) v = v.mid(a + 1, f - a - 1);
    return QString::fromUtf8(v);
}

}  // namespace

QStringList MensagemRecebida::anexos() const
{
    QStringList out;
    // The header must be written exactly like this, on one line and with the name in quotes, to be
    // found.
    static const QRegularExpression nome(QStringLiteral("Content-Disposition: attachment; filename=\"([^\"]*)\""));
    auto it = nome.globalMatch(QString::fromUtf8(dados));
    while (it.hasNext()) out << it.next().captured(1);
    return out;
}

QByteArray MensagemRecebida::anexo(const QString& n) const
{
    const QString texto = QString::fromUtf8(dados);
    const qsizetype p = texto.indexOf(QStringLiteral("filename=\"") + n + QLatin1Char('"'));
    if (p < 0) return {};
    // The content starts after the blank line that ends the part's headers, 4 characters on from
    // where it is found, and stops before the CRLF of the next line starting with "--". It is
    // taken to be Base64, whose line breaks are removed before decoding.
    const qsizetype corpo = texto.indexOf(QStringLiteral("\r\n\r\n"), p);
    const qsizetype fim = texto.indexOf(QStringLiteral("\r\n--"), corpo);
    if (corpo < 0 || fim < 0) return {};
    return QByteArray::fromBase64(texto.mid(corpo + 4, fim - corpo - 4).remove(QStringLiteral("\r\n")).toLatin1());
}

FakeSmtp::FakeSmtp(QString usuario, QString senha, QByteArray certificado, QByteArray chave)
    : usuario_(std::move(usuario)), senha_(std::move(senha)), certificado_(std::move(certificado)), chave_(std::move(chave))
{
    escuta_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int um = 1;
    ::setsockopt(escuta_, SOL_SOCKET, SO_REUSEADDR, &um, sizeof um);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free one, so several servers can run side by side;
    // getsockname then tells which it was.
    a.sin_port = 0;
    if (::bind(escuta_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(escuta_, 4) != 0)
        throw std::runtime_error("fake smtp: bind");
    socklen_t l = sizeof a;
    ::getsockname(escuta_, reinterpret_cast<sockaddr*>(&a), &l);
    porta_ = ntohs(a.sin_port);
    // Started last, when the socket is listening and the port is known.
    thread_ = std::thread([this] { atende(); });
}

FakeSmtp::~FakeSmtp()
{
    // The order matters: the flag ends the loop, join waits for it, and only then is the socket
    // closed, so the thread never polls a descriptor that is gone. A session in progress is waited
    // for as well.
    parando_ = true;
    thread_.join();
    ::close(escuta_);
}

std::vector<MensagemRecebida> FakeSmtp::mensagens() const
{
    // The list is copied under the lock, so the caller can read it while further messages arrive.
    std::lock_guard<std::mutex> l(m_);
    return mensagens_;
}

void FakeSmtp::atende()
{
    while (!parando_) {
        pollfd p{escuta_, POLLIN, 0};
        // The short timeout is what lets the loop notice parando_ when no one connects.
        if (::poll(&p, 1, 50) <= 0) continue;
        const int s = ::accept(escuta_, nullptr, nullptr);
        if (s < 0) continue;
        sessao(s);
        ::close(s);
    }
}

// Silence until the client gives up and closes its end.
void FakeSmtp::esperaSaida(int s) const
{
    while (!parando_) {
        pollfd p{s, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        char b[4096];
        if (::recv(s, b, sizeof b, 0) <= 0) return;
    }
}

void FakeSmtp::sessao(int s)
{
    // Each connection is counted, but only the first is left without a greeting; a client that
    // tries again is served normally.
    if (++conexoes_ == 1 && falha_ == FalhaSmtp::SilencioNaSaudacao) return esperaSaida(s);
    Canal c(s);
    c.envia("220 127.0.0.1 ESMTP fake");
    MensagemRecebida atual;
    QString logado;
    QByteArray linha;
    while (c.linha(linha)) {
        // The verb is the text up to the first space, or the whole line if there is none, in
        // capitals: "mail FROM:<a>" gives MAIL and "quit" gives QUIT.
        const QByteArray verbo = linha.left(linha.indexOf(' ') < 0 ? linha.size() : linha.indexOf(' ')).toUpper();
        if (verbo == "EHLO" || verbo == "HELO") {
            // A hyphen after the code says that more lines follow; the last line has a space.
            // STARTTLS is offered only with a certificate and before TLS is on.
            c.envia("250-127.0.0.1");
            if (!certificado_.isEmpty() && !c.tls()) c.envia("250-STARTTLS");
            c.envia("250 AUTH PLAIN LOGIN");
        } else if (verbo == "STARTTLS" && !certificado_.isEmpty() && !c.tls()) {
            c.envia("220 Ready to start TLS");
            if (!c.iniciaTls(certificado_, chave_)) return;
        } else if (verbo == "AUTH") {
            const QList<QByteArray> partes = linha.split(' ');
            QString u, p;
            if (partes.value(1).toUpper() == "PLAIN") {
                QByteArray dado = partes.value(2);
                // The credentials may come on the AUTH line itself; if not, an empty challenge
                // asks for them.
                if (dado.isEmpty()) {
                    c.envia("334 ");
                    if (!c.linha(dado)) return;
                }
                // The decoded text is an identity, the user and the password separated by zero
                // bytes. An empty identity still takes position 0, so the user is at 1 and the
                // password at 2; value() gives empty for a part that is missing.
                const QList<QByteArray> v = QByteArray::fromBase64(dado).split('\0');
                u = QString::fromUtf8(v.value(1));
                p = QString::fromUtf8(v.value(2));
            } else {
                // Any mechanism other than PLAIN is handled as LOGIN. The name may already be on
                // the AUTH line, in which case only the password is asked for.
                QByteArray a = partes.value(2), b;
                if (a.isEmpty()) {
                    c.envia("334 VXNlcm5hbWU6");
                    if (!c.linha(a)) return;
                }
                c.envia("334 UGFzc3dvcmQ6");
                if (!c.linha(b)) return;
                u = QString::fromUtf8(QByteArray::fromBase64(a));
                p = QString::fromUtf8(QByteArray::fromBase64(b));
            }
            if (u == usuario_ && p == senha_) {
                logado = u;
                c.envia("235 Authentication successful");
            } else {
                ++recusados_;
                c.envia("535 Authentication failed");
            }
        } else if (verbo == "MAIL") {
            // Login is required only when the server was set up with a user name.
            if (!usuario_.isEmpty() && logado.isEmpty()) {
                c.envia("530 Authentication required");
                continue;
            }
            // Each MAIL starts from an empty message, so recipients of the previous one do not
            // carry over.
            atual = MensagemRecebida{};
            // Only the part up to the first space is used: "MAIL FROM:<a> SIZE=10" gives "<a>",
            // and then "a".
            atual.de = semColchetes(linha.mid(linha.indexOf(':') + 1).split(' ').value(0));
            c.envia("250 OK");
        } else if (verbo == "RCPT") {
            // No extension is offered: anything after the path is refused, as a server does.
            const QByteArray caminho = linha.mid(linha.indexOf(':') + 1).trimmed();
            const qsizetype f = caminho.indexOf('>');
            if (!caminho.startsWith('<') || f < 0 || !caminho.mid(f + 1).trimmed().isEmpty()) {
                c.envia("555 5.5.4 Parameters not recognized");
                continue;
            }
            atual.para << semColchetes(caminho);
            c.envia("250 OK");
        } else if (verbo == "DATA") {
            c.envia("354 End data with <CR><LF>.<CR><LF>");
            // A line with just a dot ends the data, so the client doubles a leading dot and one is
            // taken off here: "..x" is stored as ".x". The CRLF that linha removed is put back,
            // because anexo searches for it.
            QByteArray dados, l;
            while (c.linha(l) && l != ".") dados += (l.startsWith("..") ? l.mid(1) : l) + "\r\n";
            atual.dados = dados;
            atual.tls = c.tls();
            atual.usuario = logado;
            {
                // Stored before the reply, so a client that has its answer will find the message
                // in the list, and refused or unanswered ones are kept too. The block releases the
                // lock before the wait below, during which mensagens() must still work.
                std::lock_guard<std::mutex> g(m_);
                mensagens_.push_back(atual);
            }
            if (falha_ == FalhaSmtp::SilencioAposDados) return esperaSaida(s);
            c.envia(falha_ == FalhaSmtp::RecusaAposDados ? "554 5.7.1 Message rejected" : "250 OK queued");
        } else if (verbo == "RSET" || verbo == "NOOP") {
            c.envia("250 OK");
        } else if (verbo == "QUIT") {
            c.envia("221 Bye");
            return;
        } else {
            c.envia("502 Command not implemented");
        }
    }
}

}  // namespace fakes::smtp
