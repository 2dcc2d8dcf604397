#include "platform/net/HttpClient.h"

#include <QUrl>

#include <curl/curl.h>

#include <mutex>

#include <poll.h>

namespace platform::net {

namespace {

void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Body {
    QByteArray* bytes;
    qint64 max;
    bool exceeded = false;
};

size_t collectBody(char* data, size_t size, size_t count, void* user) {
    auto* b = static_cast<Body*>(user);
    const qint64 n = static_cast<qint64>(size * count);
    if (b->bytes->size() + n > b->max) {
        b->exceeded = true;
        return 0;  // curl ends the transfer with a write error
    }
    b->bytes->append(data, static_cast<qsizetype>(n));
    return size * count;
}

// What one call saw of its connection, for deciding whether the request may go again.
struct Attempt {
    CURL* curl = nullptr;
    qint64 bodySize = 0;
    int prepared = 0;          // times curl was about to send the request
    bool reused = false;       // the first try went on a kept connection
    bool refusedResend = false;
    bool headerOut = false;
    qint64 dataOut = 0;
    bool replyIn = false;
    // Every byte of the request was handed to the connection: the peer may have read it.
    bool mayHaveBeenRead() const { return headerOut && dataOut >= bodySize; }
};

// Called when the connection is ready, before any byte of the request is written.
int beforeRequest(void* user, char*, char*, int, int) {
    auto* a = static_cast<Attempt*>(user);
    if (++a->prepared > 1) {
        // curl sends again by itself when a kept connection gave no reply; not once the whole
        // request went out.
        if (a->mayHaveBeenRead()) {
            a->refusedResend = true;
            return CURL_PREREQFUNC_ABORT;
        }
        a->headerOut = false;
        a->dataOut = 0;
        return CURL_PREREQFUNC_OK;
    }
    long connects = 0;
    curl_easy_getinfo(a->curl, CURLINFO_NUM_CONNECTS, &connects);
    a->reused = connects == 0;
    return CURL_PREREQFUNC_OK;
}

// An idle HTTP connection has nothing to read: anything there (an end of stream, a TLS close
// alert, a late reply to an abandoned call) means the peer is done with it.
bool keptConnectionIsDead(CURL* c) {
    curl_socket_t s = CURL_SOCKET_BAD;
    if (curl_easy_getinfo(c, CURLINFO_ACTIVESOCKET, &s) != CURLE_OK || s == CURL_SOCKET_BAD) return false;
    pollfd p{s, POLLIN, 0};
    return poll(&p, 1, 0) != 0;
}

// Counts what went out and whether anything came back; the bytes themselves are not kept.
int watchTraffic(CURL*, curl_infotype type, char*, size_t size, void* user) {
    auto* a = static_cast<Attempt*>(user);
    switch (type) {
    case CURLINFO_HEADER_OUT: a->headerOut = true; break;
    case CURLINFO_DATA_OUT: a->dataOut += static_cast<qint64>(size); break;
    case CURLINFO_HEADER_IN:
    case CURLINFO_DATA_IN: a->replyIn = true; break;
    default: break;
    }
    return 0;
}

size_t collectHeader(char* data, size_t size, size_t count, void* user) {
    const QByteArray line = QByteArray(data, static_cast<qsizetype>(size * count)).trimmed();
    auto* headers = static_cast<Headers*>(user);
    // A new status line (after a redirect or a 100 Continue) starts the headers again.
    if (line.startsWith("HTTP/")) headers->clear();
    const qsizetype colon = line.indexOf(':');
    if (colon > 0) headers->append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    return size * count;
}

// The peer as the error texts name it: scheme, host and port, never a path or a query that
// could carry a value.
std::string peerOf(const QString& url) {
    const QUrl u(url);
    return u.isValid() && !u.host().isEmpty() ? u.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveUserInfo |
                                                          QUrl::RemoveFragment)
                                                    .toString()
                                                    .toStdString()
                                              : std::string("(endereço inválido)");
}

NetError errorOf(CURLcode code, const std::string& peer, const char* detail) {
    using K = NetError::Kind;
    K kind = K::Other;
    std::string what;
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        kind = K::Timeout;
        what = "O servidor " + peer + " não respondeu no tempo limite.";
        break;
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        kind = K::Connect;
        what = "Não foi possível conectar ao servidor " + peer + ".";
        break;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_USE_SSL_FAILED:
        kind = K::Tls;
        what = "Falha na conexão segura com o servidor " + peer + ".";
        break;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
        kind = K::Connect;
        what = "O servidor " + peer + " encerrou a conexão sem resposta completa.";
        break;
    default:
        what = "Falha na comunicação com o servidor " + peer + ".";
        break;
    }
    // curl's own detail names the cause (a certificate, a refused handshake); it carries no
    // request data.
    if (detail && *detail) what += std::string(" (") + detail + ")";
    return NetError(kind, what);
}

HttpResponse perform(CURL* c, const HttpRequest& request, bool freshConnection, Attempt& attempt) {
    // Options are set anew for every request; the connection cache survives the reset.
    curl_easy_reset(c);
    const QByteArray url = request.url.toUtf8();

    HttpResponse response;
    Body body{&response.body, request.maxBodyBytes};
    attempt.curl = c;
    attempt.bodySize = request.body.size();
    char errorText[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connectTimeoutMs));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeoutMs));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collectBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
    // A length announced beyond the cap is refused before the body comes.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBodyBytes));
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, collectHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &response.headers);
    curl_easy_setopt(c, CURLOPT_PREREQFUNCTION, beforeRequest);
    curl_easy_setopt(c, CURLOPT_PREREQDATA, &attempt);
    // The trace only counts bytes (what a resend may rely on); it writes nothing anywhere.
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, watchTraffic);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &attempt);
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    // One connection is kept: the one a next call may find.
    curl_easy_setopt(c, CURLOPT_MAXCONNECTS, 1L);
    if (freshConnection || keptConnectionIsDead(c)) curl_easy_setopt(c, CURLOPT_FRESH_CONNECT, 1L);
    // Redirects are not followed: a peer's reply never sends the client elsewhere.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);

    const QByteArray method = request.method.toUpper();
    if (method == "GET") {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    } else if (method == "POST") {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
    } else if (method == "HEAD") {
        curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    } else {
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method.constData());
    }
    if (method != "GET" && method != "HEAD") {
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.constData());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    } else {
        attempt.bodySize = 0;
    }

    curl_slist* headers = nullptr;
    for (const auto& h : request.headers) headers = curl_slist_append(headers, (h.first + ": " + h.second).constData());
    // Without this curl waits a second for a "100 Continue" on large bodies.
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    struct FreeHeaders {
        curl_slist* h;
        ~FreeHeaders() { curl_slist_free_all(h); }
    } freeHeaders{headers};

    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, request.tls.verifyPeer ? 1L : 0L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, request.tls.verifyPeer ? 2L : 0L);
    const QByteArray ca = request.tls.caBundle.toLocal8Bit();
    if (!ca.isEmpty()) curl_easy_setopt(c, CURLOPT_CAINFO, ca.constData());
    curl_blob cert{const_cast<char*>(request.tls.clientCertPem.constData()),
                   static_cast<size_t>(request.tls.clientCertPem.size()), CURL_BLOB_NOCOPY};
    curl_blob key{const_cast<char*>(request.tls.clientKeyPem.constData()),
                  static_cast<size_t>(request.tls.clientKeyPem.size()), CURL_BLOB_NOCOPY};
    if (!request.tls.clientCertPem.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_SSLCERT_BLOB, &cert);
        curl_easy_setopt(c, CURLOPT_SSLCERTTYPE, "PEM");
        if (!request.tls.clientKeyPem.isEmpty()) {
            curl_easy_setopt(c, CURLOPT_SSLKEY_BLOB, &key);
            curl_easy_setopt(c, CURLOPT_SSLKEYTYPE, "PEM");
        }
    }

    const CURLcode rc = curl_easy_perform(c);
    // Nothing of the request (its body, the client key) stays referenced by the handle.
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(c, CURLOPT_PREREQDATA, nullptr);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, nullptr);
    if (body.exceeded || rc == CURLE_FILESIZE_EXCEEDED)
        throw NetError(NetError::Kind::TooLarge, "A resposta do servidor " + peerOf(request.url) + " excede o tamanho máximo aceito (" +
                                                     std::to_string(request.maxBodyBytes) + " bytes).");
    if (attempt.refusedResend) throw errorOf(CURLE_GOT_NOTHING, peerOf(request.url), nullptr);
    if (rc != CURLE_OK) throw errorOf(rc, peerOf(request.url), errorText);
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
    return response;
}

}  // namespace

QByteArray HttpResponse::header(const QByteArray& name) const {
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
    return {};
}

struct HttpClient::Impl {
    CURL* curl = nullptr;
};

HttpClient::HttpClient() : d_(std::make_unique<Impl>()) {
    initCurlOnce();
    d_->curl = curl_easy_init();
    if (!d_->curl) throw NetError(NetError::Kind::Other, "Não foi possível iniciar o cliente HTTP.");
}

HttpClient::~HttpClient() {
    if (d_->curl) curl_easy_cleanup(d_->curl);
}

HttpResponse HttpClient::send(const HttpRequest& request) {
    // The scheme is read from the text: a URL parse per request costs more than the rest of
    // the client's own work on a kept connection.
    const QString u = request.url.trimmed();
    if (!u.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) &&
        !u.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        throw NetError(NetError::Kind::Other, "Endereço não suportado: " + peerOf(request.url) + ".");
    for (const auto& h : request.headers)
        if (h.first.contains('\n') || h.first.contains('\r') || h.second.contains('\n') || h.second.contains('\r'))
            throw NetError(NetError::Kind::Other, "Cabeçalho HTTP inválido.");
    // A kept connection found dead before the call is not used (see perform); one that dies
    // under the request before the whole of it went out gets one more try on a fresh one.
    Attempt first;
    try {
        return perform(d_->curl, request, false, first);
    } catch (const NetError&) {
        const bool resend = first.reused && !first.replyIn && !first.refusedResend &&
                            !first.mayHaveBeenRead();
        if (!resend) throw;
    }
    Attempt second;
    return perform(d_->curl, request, true, second);
}

QByteArray percentEncode(const QString& value) { return value.toUtf8().toPercentEncoding(); }

QByteArray formBody(const QList<QPair<QString, QString>>& fields) {
    QByteArray body;
    for (const auto& f : fields) {
        if (!body.isEmpty()) body += '&';
        body += percentEncode(f.first) + '=' + percentEncode(f.second);
    }
    return body;
}

}  // namespace platform::net
