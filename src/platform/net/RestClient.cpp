/*
 * Builds one HTTP request from the client's public fields and the call's arguments, lets the
 * authenticator add its header, and hands it to the HttpClient member, which keeps its connection
 * between calls. Fields are read anew on each call, so a change takes effect on the next one.
 */
#include "platform/net/RestClient.h"

namespace platform::net {

void HTTPBasicAuthenticator::authenticate(HttpRequest& request) const
{
    const QByteArray pair = Username.toUtf8() + ':' + Password.toUtf8();
    request.headers.append(qMakePair(QByteArray("Authorization"), "Basic " + pair.toBase64()));
}

void OAuth2Authenticator::authenticate(HttpRequest& request) const
{
    // The scheme's name as the servers expect it, whatever case it was configured in.
    const QString type = TokenType.compare(QLatin1String("bearer"), Qt::CaseInsensitive) == 0 ? QStringLiteral("Bearer") : TokenType;
    request.headers.append(qMakePair(QByteArray("Authorization"), type.toUtf8() + ' ' + AccessToken.toUtf8()));
}

QByteArray methodName(RestMethod m)
{
    switch (m) {
    case RestMethod::Get: return "GET";
    case RestMethod::Post: return "POST";
    case RestMethod::Put: return "PUT";
    case RestMethod::Delete: return "DELETE";
    case RestMethod::Patch: return "PATCH";
    }
    // Reached only by a value outside the enumerators, each of which returns above.
    return "GET";
}

RestResponse RestClient::Execute(RestMethod method, const QString& resource, const QByteArray& body,
                                 const QByteArray& contentType)
{
    HttpRequest r;
    r.method = methodName(method);
    const QString& base = BaseURL;
    // Base "a" or "a/" with resource "b" gives "a/b"; an empty resource leaves the base as it is.
    r.url = resource.isEmpty() || base.endsWith('/') ? base + resource : base + '/' + resource;
    r.body = body;
    r.headers.append(qMakePair(QByteArray("Content-Type"), contentType));
    r.headers.append(qMakePair(QByteArray("Accept"), QByteArray("application/json")));
    r.headers += ExtraHeaders;
    r.connectTimeoutMs = Options.connectTimeoutMs;
    r.timeoutMs = Options.timeoutMs;
    r.tls = Options.tls;
    // Runs last, so an authenticator sees the complete request. Auth is a borrowed pointer and
    // must outlive the call; null sends no credentials.
    if (Auth) Auth->authenticate(r);
    const HttpResponse h = http_.send(r);
    return RestResponse{h.status, h.body};
}

}  // namespace platform::net
