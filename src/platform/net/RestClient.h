#pragma once
// A REST call over the HttpClient: a base address, a resource under it, a method, a JSON
// body, and the authenticator that signs the request (HTTP Basic or an OAuth2 bearer token).
// The credentials go into the Authorization header only; nothing here writes them anywhere.

#include "platform/net/HttpClient.h"

#include <QString>

namespace platform::net {

class Authenticator {
public:
    virtual ~Authenticator() = default;
    virtual void authenticate(HttpRequest& request) const = 0;
};

class HTTPBasicAuthenticator : public Authenticator {
public:
    QString Username;
    QString Password;
    void ResetToDefaults() { Username.clear(); Password.clear(); }
    void authenticate(HttpRequest& request) const override;
};

class OAuth2Authenticator : public Authenticator {
public:
    QString TokenType = QStringLiteral("bearer");
    QString AccessToken;
    void ResetToDefaults() { TokenType = QStringLiteral("bearer"); AccessToken.clear(); }
    void authenticate(HttpRequest& request) const override;
};

enum class RestMethod { Get, Post, Put, Delete, Patch };

struct RestResponse {
    long StatusCode = 0;
    QByteArray Content;
    QString contentText() const { return QString::fromUtf8(Content); }
};

struct RestOptions {
    int connectTimeoutMs = 10000;
    int timeoutMs = 30000;
    TlsOptions tls;
};

class RestClient {
public:
    QString BaseURL;
    const Authenticator* Auth = nullptr;
    RestOptions Options;
    // Sent on every request after the content type (an application's access code, say).
    Headers ExtraHeaders;

    // Base address + "/" + resource (each joined by exactly one "/"). Transport failures
    // are NetError; an HTTP error status comes back as a response.
    RestResponse Execute(RestMethod method, const QString& resource, const QByteArray& body,
                         const QByteArray& contentType = "application/json");

private:
    HttpClient http_;
};

QByteArray methodName(RestMethod m);

}  // namespace platform::net
