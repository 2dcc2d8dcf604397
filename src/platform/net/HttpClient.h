#pragma once
// The HTTP client the module's outside services speak through: the document-manager server,
// the tax authorities' web services, the mail and payment services. One connection is kept
// between calls; every call has its time-outs; TLS peers are verified unless a setting says
// otherwise; a client certificate travels in memory only.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <stdexcept>

namespace platform::net {

struct TlsOptions {
    bool verifyPeer = true;
    QString caBundle;            // PEM file of the trusted authorities; empty: the system's
    QByteArray clientCertPem;    // client certificate and its key, PEM, never written to a file
    QByteArray clientKeyPem;
};

using Headers = QList<QPair<QByteArray, QByteArray>>;

// Generous for the XML replies and the PDFs the services send; a peer cannot make the
// module hold more than this in memory.
constexpr qint64 kMaxBodyBytes = 64 * 1024 * 1024;

struct HttpRequest {
    QByteArray method = "GET";
    QString url;
    Headers headers;
    QByteArray body;
    int connectTimeoutMs = 10000;
    int timeoutMs = 30000;
    // How long the reply may keep the client waiting once the whole request went out; 0: only
    // the exchange's own limit. A lost reply ends here however long the request took to send.
    int replyTimeoutMs = 0;
    // A reply body beyond this many bytes ends the call with a NetError (TooLarge).
    qint64 maxBodyBytes = kMaxBodyBytes;
    TlsOptions tls;
};

struct HttpResponse {
    long status = 0;
    QByteArray body;
    Headers headers;
    // The first header of that name, compared without case; empty when absent.
    QByteArray header(const QByteArray& name) const;
};

// A failure to reach the peer or to finish the exchange. An HTTP error status is not one: it
// comes back as a response.
class NetError : public std::runtime_error {
public:
    enum class Kind { Timeout, Connect, Tls, TooLarge, Other };
    NetError(Kind kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

class HttpClient {
public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Sends the request and waits for the whole reply, within the request's time-outs.
    // A kept connection the peer closed while idle is found before the request goes out, and
    // the request goes once more on a fresh connection; once the whole request may have been
    // read by the peer it is never sent again (a reply lost then is the caller's to resolve).
    HttpResponse send(const HttpRequest& request);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// UTF-8, every byte but RFC 3986's unreserved ones as %XX.
QByteArray percentEncode(const QString& value);
// An application/x-www-form-urlencoded body.
QByteArray formBody(const QList<QPair<QString, QString>>& fields);

}  // namespace platform::net
