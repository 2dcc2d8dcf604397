#pragma once
// A mail server on 127.0.0.1 that records what it receives: it offers STARTTLS (with the
// certificate it is given) and AUTH PLAIN/LOGIN, accepts the one login it is told, and
// keeps each message with its envelope. One client at a time.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace fakes::smtp {

struct MensagemRecebida {
    QString de;                 // MAIL FROM, without the brackets
    QStringList para;           // RCPT TO, in order
    QByteArray dados;           // the message as sent after DATA
    bool tls = false;           // whether the session had switched to TLS
    QString usuario;            // the login used, empty without one
    // The attachments' file names and decoded contents, read from the MIME parts.
    QStringList anexos() const;
    QByteArray anexo(const QString& nome) const;
};

// How the server misbehaves, to test the client's limits.
enum class FalhaSmtp {
    Nenhuma,
    SilencioNaSaudacao,   // the first connection gets no greeting; the later ones are served
    SilencioAposDados,    // the message is kept but its end is never answered
    RecusaAposDados       // the message's end is answered 554
};

class FakeSmtp {
public:
    // certificado and chave (PEM) enable STARTTLS; empty: plain only.
    FakeSmtp(QString usuario, QString senha, QByteArray certificado = {}, QByteArray chave = {});
    ~FakeSmtp();
    FakeSmtp(const FakeSmtp&) = delete;
    FakeSmtp& operator=(const FakeSmtp&) = delete;

    int porta() const { return porta_; }
    std::vector<MensagemRecebida> mensagens() const;
    // The login attempts that were refused.
    int loginsRecusados() const { return recusados_; }
    void falha(FalhaSmtp f) { falha_ = f; }
    int conexoes() const { return conexoes_; }

private:
    void atende();
    void sessao(int socket);
    void esperaSaida(int socket) const;

    QString usuario_, senha_;
    QByteArray certificado_, chave_;
    int escuta_ = -1;
    int porta_ = 0;
    std::atomic<bool> parando_{false};
    std::atomic<int> recusados_{0};
    std::atomic<int> conexoes_{0};
    std::atomic<FalhaSmtp> falha_{FalhaSmtp::Nenhuma};
    std::thread thread_;
    mutable std::mutex m_;
    std::vector<MensagemRecebida> mensagens_;
};

}  // namespace fakes::smtp
