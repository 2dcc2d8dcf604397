#include "platform/net/HttpClient.h"

#include <QUrl>

#include <curl/curl.h>

#include <chrono>
#include <mutex>
#include <optional>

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
    // The wait for the reply, from the moment the whole request went out.
    int replyTimeoutMs = 0;
    std::optional<std::chrono::steady_clock::time_point> sentAt;
    bool replyTimedOut = false;
    // Every byte of the request was handed to the connection: the peer may have read it.
    bool mayHaveBeenRead() const { return headerOut && dataOut >= bodySize; }
};

// curl calls it while the exchange runs (at least once a second while nothing moves): ends a
// wait for a reply beyond its limit.
int watchReply(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* a = static_cast<Attempt*>(user);
    if (a->replyTimeoutMs <= 0 || a->replyIn) return 0;
    if (!a->mayHaveBeenRead()) return 0;
    const auto now = std::chrono::steady_clock::now();
    if (!a->sentAt) a->sentAt = now;
    if (now - *a->sentAt < std::chrono::milliseconds(a->replyTimeoutMs)) return 0;
    a->replyTimedOut = true;
    return 1;
}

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
        a->sentAt.reset();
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
    const QByteArrayView line = QByteArrayView(data, static_cast<qsizetype>(size * count)).trimmed();
    Headers* headers = *static_cast<Headers**>(user);
    if (!headers) return size * count;
    // A new status line (after a redirect or a 100 Continue) starts the headers again.
    if (line.startsWith("HTTP/")) headers->clear();
    const qsizetype colon = line.indexOf(':');
    if (colon > 0) headers->append({line.first(colon).trimmed().toByteArray(), line.sliced(colon + 1).trimmed().toByteArray()});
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

// Whether two byte strings hold the same bytes; a shared copy is told at once.
bool sameBytes(const QByteArray& a, const QByteArray& b) {
    return a.size() == b.size() && (a.constData() == b.constData() || a == b);
}

}  // namespace

// The handle keeps its options from call to call: a request shaped as the last one (same
// method, time-outs, cap and TLS settings) only sets what changed, its URL, headers and body.
// What the callbacks write to lives here, so their options are set once.
struct HttpClient::Impl {
    CURL* curl = nullptr;
    bool shaped = false;
    QByteArray method;
    int connectTimeoutMs = 0, timeoutMs = 0, replyTimeoutMs = 0;
    qint64 maxBodyBytes = 0;
    TlsOptions tls;       // the handle's certificate blobs point into these copies
    QByteArray caFile;
    QString url;
    QByteArray urlBytes;
    Headers headers;
    curl_slist* headerList = nullptr;

    Body body{nullptr, 0};
    Headers* replyHeaders = nullptr;
    Attempt attempt;
    char errorText[CURL_ERROR_SIZE] = {0};

    ~Impl() {
        if (curl) curl_easy_cleanup(curl);
        curl_slist_free_all(headerList);
    }
    bool sameShape(const HttpRequest& r, const QByteArray& m) const {
        return shaped && m == method && r.connectTimeoutMs == connectTimeoutMs && r.timeoutMs == timeoutMs &&
               r.replyTimeoutMs == replyTimeoutMs &&
               r.maxBodyBytes == maxBodyBytes && r.tls.verifyPeer == tls.verifyPeer && r.tls.caBundle == tls.caBundle &&
               sameBytes(r.tls.clientCertPem, tls.clientCertPem) && sameBytes(r.tls.clientKeyPem, tls.clientKeyPem);
    }
    void shape(const HttpRequest& r, const QByteArray& m);
    void setHeaders(const Headers& h);
    HttpResponse perform(const HttpRequest& request, bool freshConnection);
};

// Every option anew, from curl's defaults; the connection cache survives the reset.
void HttpClient::Impl::shape(const HttpRequest& request, const QByteArray& m) {
    CURL* c = curl;
    curl_easy_reset(c);
    shaped = false;
    url.clear();
    urlBytes.clear();
    headers.clear();
    curl_slist_free_all(headerList);
    headerList = nullptr;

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
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &replyHeaders);
    curl_easy_setopt(c, CURLOPT_PREREQFUNCTION, beforeRequest);
    curl_easy_setopt(c, CURLOPT_PREREQDATA, &attempt);
    // The trace only counts bytes (what a resend may rely on); it writes nothing anywhere.
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, watchTraffic);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &attempt);
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    if (request.replyTimeoutMs > 0) {
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, watchReply);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, &attempt);
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    }
    // One connection is kept: the one a next call may find.
    curl_easy_setopt(c, CURLOPT_MAXCONNECTS, 1L);
    // Redirects are not followed: a peer's reply never sends the client elsewhere.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);

    if (m == "GET") {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    } else if (m == "POST") {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
    } else if (m == "HEAD") {
        curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    } else {
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, m.constData());
    }

    tls = request.tls;
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, tls.verifyPeer ? 1L : 0L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, tls.verifyPeer ? 2L : 0L);
    caFile = tls.caBundle.toLocal8Bit();
    if (!caFile.isEmpty()) curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
    if (!tls.clientCertPem.isEmpty()) {
        curl_blob cert{const_cast<char*>(tls.clientCertPem.constData()), static_cast<size_t>(tls.clientCertPem.size()),
                       CURL_BLOB_NOCOPY};
        curl_easy_setopt(c, CURLOPT_SSLCERT_BLOB, &cert);
        curl_easy_setopt(c, CURLOPT_SSLCERTTYPE, "PEM");
        if (!tls.clientKeyPem.isEmpty()) {
            curl_blob key{const_cast<char*>(tls.clientKeyPem.constData()), static_cast<size_t>(tls.clientKeyPem.size()),
                          CURL_BLOB_NOCOPY};
            curl_easy_setopt(c, CURLOPT_SSLKEY_BLOB, &key);
            curl_easy_setopt(c, CURLOPT_SSLKEYTYPE, "PEM");
        }
    }
    method = m;
    connectTimeoutMs = request.connectTimeoutMs;
    timeoutMs = request.timeoutMs;
    replyTimeoutMs = request.replyTimeoutMs;
    maxBodyBytes = request.maxBodyBytes;
    shaped = true;
}

void HttpClient::Impl::setHeaders(const Headers& h) {
    curl_slist* list = nullptr;
    for (const auto& x : h) list = curl_slist_append(list, (x.first + ": " + x.second).constData());
    // Without this curl waits a second for a "100 Continue" on large bodies.
    list = curl_slist_append(list, "Expect:");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    curl_slist_free_all(headerList);
    headerList = list;
    headers = h;
}

HttpResponse HttpClient::Impl::perform(const HttpRequest& request, bool freshConnection) {
    CURL* c = curl;
    const QByteArray m = request.method.toUpper();
    if (!sameShape(request, m)) shape(request, m);
    if (!url.isEmpty() && request.url == url) {
        // the handle has it already
    } else {
        urlBytes = request.url.toUtf8();
        curl_easy_setopt(c, CURLOPT_URL, urlBytes.constData());
        url = request.url;
    }
    if (!headerList || request.headers != headers) setHeaders(request.headers);

    HttpResponse response;
    body = Body{&response.body, request.maxBodyBytes};
    replyHeaders = &response.headers;
    attempt = Attempt{};
    attempt.curl = c;
    attempt.replyTimeoutMs = request.replyTimeoutMs;
    errorText[0] = 0;
    const bool withBody = m != "GET" && m != "HEAD";
    attempt.bodySize = withBody ? request.body.size() : 0;
    if (withBody) {
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.constData());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }
    curl_easy_setopt(c, CURLOPT_FRESH_CONNECT, freshConnection || keptConnectionIsDead(c) ? 1L : 0L);

    const CURLcode rc = curl_easy_perform(c);
    // Nothing of the request (its body) stays referenced by the handle.
    if (withBody) curl_easy_setopt(c, CURLOPT_POSTFIELDS, nullptr);
    body.bytes = nullptr;
    replyHeaders = nullptr;
    if (attempt.replyTimedOut) throw errorOf(CURLE_OPERATION_TIMEDOUT, peerOf(request.url), nullptr);
    if (body.exceeded || rc == CURLE_FILESIZE_EXCEEDED)
        throw NetError(NetError::Kind::TooLarge, "A resposta do servidor " + peerOf(request.url) + " excede o tamanho máximo aceito (" +
                                                     std::to_string(request.maxBodyBytes) + " bytes).");
    if (attempt.refusedResend) throw errorOf(CURLE_GOT_NOTHING, peerOf(request.url), nullptr);
    if (rc != CURLE_OK) throw errorOf(rc, peerOf(request.url), errorText);
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
    return response;
}

QByteArray HttpResponse::header(const QByteArray& name) const {
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
    return {};
}

HttpClient::HttpClient() : d_(std::make_unique<Impl>()) {
    initCurlOnce();
    d_->curl = curl_easy_init();
    if (!d_->curl) throw NetError(NetError::Kind::Other, "Não foi possível iniciar o cliente HTTP.");
}

HttpClient::~HttpClient() = default;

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
    try {
        return d_->perform(request, false);
    } catch (const NetError&) {
        const Attempt& first = d_->attempt;
        const bool resend = first.reused && !first.replyIn && !first.refusedResend &&
                            !first.mayHaveBeenRead();
        if (!resend) throw;
    }
    return d_->perform(request, true);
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
