/*
 * Posts an order's XML over HTTP and hands back the reply text. configura stores the settings
 * shared by all calls, and envioXML works on its own copy of them. Callers convert text with
 * paraAnsi before sending and with deAnsi afterwards, since envioXML sends the bytes unchanged.
 */
#include "platform/safetrace/DLLSafeTrace.h"

#include "platform/net/HttpClient.h"

#include <QStringConverter>

#include <mutex>

namespace platform::safetrace {

namespace {

std::mutex& guarda()
{
    static std::mutex m;
    return m;
}

Configuracao& configuracao()
{
    static Configuracao c;
    return c;
}

}  // namespace

void configura(const Configuracao& c)
{
    std::lock_guard<std::mutex> l(guarda());
    configuracao() = c;
}

QByteArray paraAnsi(const QString& texto)
{
    QStringEncoder enc("windows-1252");
    // Falls back to Latin-1 when Qt has no Windows-1252 converter; characters such as the euro
    // sign are then not kept.
    if (!enc.isValid()) return texto.toLatin1();
    return enc.encode(texto);
}

QString deAnsi(const QByteArray& texto)
{
    QStringDecoder dec("windows-1252");
    if (!dec.isValid()) return QString::fromLatin1(texto);
    return dec.decode(texto);
}

QByteArray envioXML(const QByteArray& url, const QByteArray& xml, const QByteArray& usuario, const QByteArray& senha)
{
    Configuracao c;
    {
        // The lock covers only the copy, so a slow request does not hold up configura; new
        // settings apply from the next call.
        std::lock_guard<std::mutex> l(guarda());
        c = configuracao();
    }
    platform::net::HttpRequest r;
    r.method = "POST";
    r.url = QString::fromLatin1(url);
    r.body = xml;
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/xml; charset=windows-1252")));
    r.headers.append(qMakePair(QByteArray("Authorization"), "Basic " + (usuario + ":" + senha).toBase64()));
    r.connectTimeoutMs = c.tempoLimiteConexaoMs;
    r.timeoutMs = c.tempoLimiteMs;
    r.tls.caBundle = c.caBundle;
    platform::net::HttpResponse resp;
    try {
        platform::net::HttpClient http;
        resp = http.send(r);
    } catch (const std::exception& e) {
        throw EDLLSafeTrace(e.what());
    }
    // A redirect status that gets this far counts as a refusal too. A 401 without a body gives
    // "FALHA: HTTP 401".
    if (resp.status < 200 || resp.status > 299)
        return "FALHA: HTTP " + QByteArray::number(qlonglong(resp.status)) + (resp.body.isEmpty() ? QByteArray() : " - " + resp.body);
    return resp.body;
}

}  // namespace platform::safetrace
