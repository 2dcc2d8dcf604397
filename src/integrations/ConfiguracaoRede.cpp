/*
 * Looks up each setting again on every call and turns the results into the options that the REST,
 * plain HTTP and SOAP clients send with. Nothing is cached, so a changed setting counts from the
 * next request, or from the next SOAP client prepared. Peer verification is switched on here in
 * code, and no setting reaches it.
 */
#include "integrations/ConfiguracaoRede.h"

#include <QCoreApplication>
#include <QSettings>

namespace integrations {

namespace {

QString ajusteEm(const QByteArray& ambiente, const QString& chave)
{
    // A variable that is set wins even when it is empty: it hides the value in the file, and a
    // time-out then takes its default.
    if (qEnvironmentVariableIsSet(ambiente.constData())) return qEnvironmentVariable(ambiente.constData());
    QString arquivo = qEnvironmentVariable("NORVA_SETTINGS_FILE");
    if (arquivo.isEmpty()) arquivo = QCoreApplication::applicationDirPath() + QStringLiteral("/norva.ini");
    QSettings s(arquivo, QSettings::IniFormat);
    return s.value(chave).toString();
}

QString ajuste(const char* ambiente, const char* chave)
{
    return ajusteEm(ambiente, QStringLiteral("Integracao/") + QLatin1String(chave));
}

int milissegundos(const char* ambiente, const char* chave, int padrao)
{
    bool ok = false;
    const int v = ajuste(ambiente, chave).trimmed().toInt(&ok);
    // "15000" gives 15000; "15s", "0", a negative number and an empty text all give padrao.
    return ok && v > 0 ? v : padrao;
}

}  // namespace

QString ArquivoLinkBanco(const QString& nome)
{
    // " vendas " is looked up as NORVA_DB_LINK_VENDAS, then as VENDAS in the file; with neither,
    // the result is empty.
    const QString n = nome.trimmed().toUpper();
    return ajusteEm("NORVA_DB_LINK_" + n.toLatin1(), QStringLiteral("DatabaseLinks/") + n).trimmed();
}

platform::net::RestOptions OpcoesRede()
{
    platform::net::RestOptions o;
    o.connectTimeoutMs = milissegundos("NORVA_INTEGRACAO_TEMPO_LIMITE_CONEXAO", "TempoLimiteConexao", 10000);
    o.timeoutMs = milissegundos("NORVA_INTEGRACAO_TEMPO_LIMITE", "TempoLimite", 30000);
    o.tls.verifyPeer = true;
    o.tls.caBundle = ajuste("NORVA_INTEGRACAO_CA_BUNDLE", "CaBundle").trimmed();
    return o;
}

platform::net::RestResponse ClienteRest::Execute(platform::net::RestMethod method, const QString& resource, const QByteArray& body,
                                                 const QByteArray& contentType)
{
    // Replaces whatever the caller had put in Options.
    Options = OpcoesRede();
    return RestClient::Execute(method, resource, body, contentType);
}

platform::net::HttpResponse ClienteHttp::send(platform::net::HttpRequest r)
{
    const platform::net::RestOptions o = OpcoesRede();
    r.connectTimeoutMs = o.connectTimeoutMs;
    r.timeoutMs = o.timeoutMs;
    r.tls = o.tls;
    return http_.send(r);
}

void PreparaClienteSoap(platform::soap::THTTPRIO& rio, const QString& url)
{
    const platform::net::RestOptions o = OpcoesRede();
    rio.URL = url;
    rio.TempoLimiteConexaoMs = o.connectTimeoutMs;
    rio.TempoLimiteMs = o.timeoutMs;
    rio.Tls = o.tls;
}

}  // namespace integrations
