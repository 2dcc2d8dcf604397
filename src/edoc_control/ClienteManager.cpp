#include "edoc_control/ClienteManager.h"
#include "platform/files/PastaTrabalho.h"

#include "platform/net/HttpClient.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QUrl>

namespace edoc_control {

namespace data = platform::data;
namespace net = platform::net;

namespace {

bool valorDeCabecalho(const QString& v)
{
    for (const QChar c : v)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
    return true;
}

}  // namespace

TClienteManager::TClienteManager() : http_(std::make_unique<net::HttpClient>()) {}
TClienteManager::~TClienteManager() = default;

void TClienteManager::configura(const TLoginManager& l)
{
    for (const QString* v : {&l.host, &l.porta, &l.cnpj, &l.grupo, &l.usuario, &l.senha})
        if (!valorDeCabecalho(*v))
            throw data::DataError(QStringLiteral("Atenção! Os parâmetros do Manager e-Doc contêm caracteres inválidos!"));
    const QString h = l.host.trimmed();
    const bool comEsquema = h.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
                            || h.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
    serverUrl_ = h.isEmpty() ? QString() : (comEsquema ? h : QStringLiteral("http://") + h) + QLatin1Char(':') + l.porta.trimmed();
    cookie_ = "ManagerAPIWeb=cnpj=" + l.cnpj.toUtf8() + "&grupo=" + l.grupo.toUtf8() + "&usuario=" + l.usuario.toUtf8()
              + "&senha=" + l.senha.toUtf8() + ";";
    delimitador_ = l.delimitador.isEmpty() ? QStringLiteral("|") : l.delimitador;
}

QString TClienteManager::caminho(const QString& base, const CamposManager& consulta)
{
    QString s = base;
    for (int i = 0; i < consulta.size(); ++i)
        s += (i == 0 ? QLatin1Char('?') : QLatin1Char('&')) + consulta[i].first + QLatin1Char('=')
             + QString::fromLatin1(net::percentEncode(consulta[i].second));
    return s;
}

QByteArray TClienteManager::troca(const QByteArray& metodo, const QString& url, const QByteArray& corpo)
{
    if (serverUrl_.isEmpty())
        throw data::DataError(QStringLiteral("Atenção! O servidor do Manager e-Doc não foi configurado para esta empresa."));
    net::HttpRequest r;
    r.method = metodo;
    r.url = url;
    r.connectTimeoutMs = TempoConexaoMs;
    r.timeoutMs = TempoRespostaMs;
    r.headers = {{"Accept", "*/*"}, {"Accept-Language", "pt-br"}, {"Cookie", cookie_}};
    if (metodo == "POST") {
        r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/x-www-form-urlencoded")));
        r.body = corpo;
    }
    net::HttpResponse resposta;
    try {
        resposta = http_->send(r);
    } catch (const net::NetError& e) {
        throw data::DataError(QStringLiteral("Falha na comunicação com o Manager e-Doc: ") + QString::fromUtf8(e.what()));
    }
    if (resposta.status >= 400)
        throw data::DataError(
            QStringLiteral("O Manager e-Doc em %1 respondeu com o erro HTTP %2.").arg(serverUrl_).arg(resposta.status));
    return resposta.body;
}

QString TClienteManager::get(const QString& c) { return QString::fromUtf8(troca("GET", serverUrl_ + c, {})); }

QString TClienteManager::post(const QString& c, const QByteArray& corpo)
{
    return QString::fromUtf8(troca("POST", serverUrl_ + c, corpo));
}

void TClienteManager::validaException(const QString& resposta) const
{
    if (!resposta.contains(QLatin1String("EXCEPTION"), Qt::CaseInsensitive)) return;
    const QStringList f = resposta.split(delimitador_);
    throw data::DataError(f.size() > 2 ? f.mid(2).join(delimitador_).trimmed() : resposta.trimmed());
}

QString TClienteManager::baixaPdf(const QString& endereco, const QString& chave, const QString& pasta)
{
    static const QRegularExpression digitos(QStringLiteral("^[0-9]{1,60}$"));
    if (!digitos.match(chave).hasMatch())
        throw data::DataError(QStringLiteral("Chave de acesso inválida para o arquivo do documento: ") + chave);
    const QUrl url(endereco.trimmed(), QUrl::StrictMode);
    const QUrl servidor(serverUrl_);
    if (!url.isValid() || url.scheme().compare(servidor.scheme(), Qt::CaseInsensitive) != 0
        || url.host().compare(servidor.host(), Qt::CaseInsensitive) != 0 || url.port(-1) != servidor.port(-1)
        || !url.userInfo().isEmpty())
        throw data::DataError(
            QStringLiteral("O endereço do PDF informado pelo Manager e-Doc não pertence ao servidor configurado (%1).")
                .arg(serverUrl_));
    const QByteArray corpo = troca("GET", url.toString(QUrl::FullyEncoded), {});
    const QString arquivo = QDir(pasta).filePath(chave + QStringLiteral(".pdf"));
    platform::files::GravaArquivo(arquivo, corpo);
    return arquivo;
}

}  // namespace edoc_control
