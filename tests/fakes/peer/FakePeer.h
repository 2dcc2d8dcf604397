#pragma once
// An HTTP/1.1 server on 127.0.0.1 (TLS with the certificate it is given, plain without one)
// whose every answer comes from a script, and which can behave as a flaky or hostile peer
// does: it closes a kept connection after answering while still announcing keep-alive,
// reads a request and closes without a reply, or sends whatever body it is told. It records
// each request it read in full, with the connection it came on.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace fakes {

class FakePeer {
public:
    struct Pedido {
        QByteArray metodo, caminho, corpo;
        int conexao = 0;          // 1 for the first connection accepted, and so on
    };
    struct Resposta {
        int status = 200;
        QByteArray tipo = "text/plain";
        QByteArray corpo;
        bool fechaDepois = false;      // close the connection after the reply (keep-alive still announced)
        bool semResposta = false;      // close at once, the request read and nothing sent
    };
    using Roteiro = std::function<Resposta(const Pedido&)>;

    FakePeer(Roteiro roteiro, QByteArray certificado = {}, QByteArray chave = {});
    ~FakePeer();
    FakePeer(const FakePeer&) = delete;
    FakePeer& operator=(const FakePeer&) = delete;

    int porta() const { return porta_; }
    // "https://127.0.0.1:<port>" (or http without a certificate), no trailing slash.
    QString url() const;
    std::vector<Pedido> pedidos() const;
    // Waits (up to 10 s) until the server has closed `n` connections; false when it has not.
    bool esperaFechamentos(int n) const;

private:
    struct Tls;
    void atende();
    void conexao(int socket, int numero);

    Roteiro roteiro_;
    std::unique_ptr<Tls> tls_;
    int escuta_ = -1;
    int porta_ = 0;
    std::atomic<bool> parando_{false};
    std::thread thread_;
    mutable std::mutex m_;
    mutable std::condition_variable mudou_;
    std::vector<std::thread> conexoes_;
    std::vector<Pedido> pedidos_;
    int fechadas_ = 0;
};

}  // namespace fakes
