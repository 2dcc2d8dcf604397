/*
 * Holds one login for the document-manager server and runs the HTTP exchanges made with it.
 * configura turns the login into a base address and a ready cookie line; get, post and baixa all
 * go through troca, which sends nothing until that address exists and turns transport failures
 * into DataError. get and post hand back the reply text unjudged, so the caller tests it with
 * validaException. An address named by a reply passes doServidor before baixa fetches it, since
 * the login cookie goes along with the request.
 */
#include "edoc_control/ClienteManager.h"
#include "platform/data/DataSet.h"
#include "platform/files/PastaTrabalho.h"

#include "edoc_control/U_ControleTipoDocumento.h"
#include "platform/net/EnderecoServico.h"
#include "platform/net/HttpClient.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QUrl>

namespace edoc_control {

namespace data = platform::data;
namespace net = platform::net;

namespace {

// The values travel in the cookie line: a line break or another control character there would
// be a header of its own.
bool valorDeCabecalho(const QString& v)
{
    for (const QChar c : v)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
    return true;
}

// The setting that lets plain http reach a server that is not this computer: the environment's
// NORVA_EDOC_PERMITE_HTTP, else [Manager] PermiteHttp of the host program's eDocManager.ini.
bool permiteHttp()
{
    QString v = qEnvironmentVariable("NORVA_EDOC_PERMITE_HTTP");
    // Being set is what counts, not being filled: a variable set to "0", or to nothing, overrides
    // a "1" in the ini file, which is then not read.
    if (!qEnvironmentVariableIsSet("NORVA_EDOC_PERMITE_HTTP")) {
        const QString pasta = PastaProgramaHospedeiro();
        if (!pasta.isEmpty())
            v = QSettings(QDir(pasta).filePath(QStringLiteral("eDocManager.ini")), QSettings::IniFormat)
                    .value(QStringLiteral("Manager/PermiteHttp"))
                    .toString();
    }
    v = v.trimmed();
    return v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

int porta(const QUrl& u) { return u.port(u.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80); }

}  // namespace

TClienteManager::TClienteManager() : http_(std::make_unique<net::HttpClient>()) {}
TClienteManager::~TClienteManager() = default;

void TClienteManager::configura(const TLoginManager& l)
{
    // These checks run before a member is touched, so a refusal leaves the previous session whole.
    // The delimiter is not in the list because it goes into neither the address nor the cookie.
    for (const QString* v : {&l.host, &l.porta, &l.cnpj, &l.grupo, &l.usuario, &l.senha})
        if (!valorDeCabecalho(*v))
            throw data::DataError(QStringLiteral("Atenção! Os parâmetros do Manager e-Doc contêm caracteres inválidos!"));
    const QString h = l.host.trimmed();
    QString base, aviso;
    if (!h.isEmpty()) {
        // The password goes in every request: without a scheme the host is https, plain http only
        // to this computer or where the setting allows it.
        const net::EnderecoServico e = net::VerificaEndereco(h, permiteHttp());
        if (!e.aceito()) throw data::DataError(QStringLiteral("Manager e-Doc: ") + e.erro);
        base = e.url;
        while (base.endsWith(QLatin1Char('/'))) base.chop(1);
        if (!e.aviso.isEmpty()) aviso = QStringLiteral("Manager e-Doc: ") + e.aviso;
    }
    // The members change only from here on, after the last check that can refuse the login. An
    // empty host is no error at this point: it leaves the address empty, and troca refuses the
    // first request instead.
    serverUrl_ = base.isEmpty() ? QString() : base + QLatin1Char(':') + l.porta.trimmed();
    aviso_ = aviso;
    // Each value percent-encoded: a '&', ';' or '=' in a password or group is the value's, not
    // the cookie's own separator.
    cookie_ = "ManagerAPIWeb=cnpj=" + net::percentEncode(l.cnpj) + "&grupo=" + net::percentEncode(l.grupo)
              + "&usuario=" + net::percentEncode(l.usuario) + "&senha=" + net::percentEncode(l.senha) + ";";
    delimitador_ = l.delimitador.isEmpty() ? QStringLiteral("|") : l.delimitador;
    cnpj_ = l.cnpj;
    grupo_ = l.grupo;
    // The reason left by an earlier esquece no longer applies once there is a new login.
    motivo_.clear();
}

void TClienteManager::esquece(const QString& motivo)
{
    serverUrl_.clear();
    // With no delimiter, replies are read as one single field, so until the next configura only
    // the word EXCEPTION marks an error in erroManager.
    delimitador_.clear();
    cnpj_.clear();
    grupo_.clear();
    cookie_.clear();
    aviso_.clear();
    motivo_ = motivo;
}

QString TClienteManager::caminho(const QString& base, const CamposManager& consulta)
{
    QString s = base;
    // Keys go in as they are, only values are encoded: base "/x" with a = "1&2" and b = "3" gives
    // "/x?a=1%262&b=3". An empty query returns the base unchanged.
    for (int i = 0; i < consulta.size(); ++i)
        s += (i == 0 ? QLatin1Char('?') : QLatin1Char('&')) + consulta[i].first + QLatin1Char('=')
             + QString::fromLatin1(net::percentEncode(consulta[i].second));
    return s;
}

net::HttpResponse TClienteManager::troca(const QByteArray& metodo, const QString& url, const QByteArray& corpo)
{
    // Raised once: the caller's catch is where the user is told.
    auto falha = [](const QString& m) { throw data::DataError(m); };
    // falha always throws, so nothing after a call to it runs; here that keeps a request without a
    // server from being sent.
    if (serverUrl_.isEmpty())
        falha(QStringLiteral("Atenção! O servidor do Manager e-Doc não foi configurado para esta empresa.")
              + (motivo_.isEmpty() ? QString() : QLatin1Char(' ') + motivo_));
    net::HttpRequest r;
    r.method = metodo;
    r.url = url;
    r.connectTimeoutMs = TempoConexaoMs;
    r.timeoutMs = TempoRespostaMs;
    r.headers = {{"Accept", "*/*"},
                 {"Accept-Language", "pt-br"},
                 {"Content-Language", "pt-br"},
                 {"User-Agent", "Mozilla/3.0 (compatible; Indy Library)"}};
    if (!cookie_.isEmpty()) r.headers.append(qMakePair(QByteArray("Cookie"), cookie_));
    // The body is used for POST alone; get and baixa pass an empty one.
    if (metodo == "POST") {
        r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/x-www-form-urlencoded")));
        r.body = corpo;
    }
    net::HttpResponse resposta;
    try {
        resposta = http_->send(r);
    } catch (const net::NetError& e) {
        // Rethrown as DataError, so callers have one error type to catch for configuration,
        // transport and status failures.
        falha(QStringLiteral("Falha na comunicação com o Manager e-Doc: ") + QString::fromUtf8(e.what()));
    }
    // A redirection is no reply either: the server's text is not there.
    if (resposta.status >= 300)
        falha(QStringLiteral("O Manager e-Doc em %1 respondeu com o erro HTTP %2.").arg(serverUrl_).arg(resposta.status));
    return resposta;
}

// The body is decoded as UTF-8, which suits text replies only; files go through baixa, which keeps
// the raw bytes.
QString TClienteManager::get(const QString& c) { return QString::fromUtf8(troca("GET", serverUrl_ + c, {}).body); }

QString TClienteManager::post(const QString& c, const QByteArray& corpo)
{
    return QString::fromUtf8(troca("POST", serverUrl_ + c, corpo).body);
}

bool TClienteManager::validaExceptionSemRetornarExcecao(const QString& resposta) const
{
    return ehErroManager(resposta, delimitador_);
}

void TClienteManager::validaException(const QString& resposta) const { validaExceptionManager(resposta, delimitador_); }

QString TClienteManager::doServidor(const QString& endereco) const
{
    // Strict parsing makes a malformed address invalid instead of repairing it. A relative address
    // has no scheme and so fails the comparison below.
    const QUrl url(endereco.trimmed(), QUrl::StrictMode);
    const QUrl servidor(serverUrl_);
    if (serverUrl_.isEmpty() || !url.isValid() || url.scheme().compare(servidor.scheme(), Qt::CaseInsensitive) != 0
        || url.host().compare(servidor.host(), Qt::CaseInsensitive) != 0 || porta(url) != porta(servidor)
        || !url.userInfo().isEmpty())
        throw data::DataError(
            QStringLiteral("O endereço informado pelo Manager e-Doc não pertence ao servidor configurado (%1): %2")
                .arg(serverUrl_, endereco.trimmed().left(200)));
    // Returns the parsed address written out again, so what is fetched is what was checked.
    return url.toString(QUrl::FullyEncoded);
}

QByteArray TClienteManager::baixa(const QString& endereco)
{
    const QString url = doServidor(endereco);
    // The server names the file; its name must be a name and nothing more.
    const QString nome = QUrl(url).fileName(QUrl::FullyDecoded);
    // The name is tested after decoding, so a backslash written as "%5C" is caught too. An address
    // ending in "/" has no file name and is refused.
    bool limpo = !nome.isEmpty() && nome != QLatin1String(".") && nome != QLatin1String("..")
                 && !nome.contains(QLatin1Char('/')) && !nome.contains(QLatin1Char('\\'));
    for (const QChar c : nome) limpo = limpo && c.unicode() >= 0x20 && c.unicode() != 0x7F;
    // The folders count as well as the name: a ".." in any part of the decoded path refuses the
    // address.
    for (const QString& parte : QUrl(url).path(QUrl::FullyDecoded).split(QLatin1Char('/')))
        limpo = limpo && parte != QLatin1String("..");
    if (!limpo)
        throw data::DataError(QStringLiteral("O Manager e-Doc indicou um arquivo de nome inválido: %1").arg(endereco.trimmed().left(200)));
    return troca("GET", url, {}).body;
}

QString TClienteManager::baixaPdf(const QString& endereco, const QString& chave, const QString& pasta)
{
    // The path is worked out before the request, so an error there costs no download.
    const QString arquivo = arquivoDaChave(chave, QStringLiteral(".pdf"), pasta);
    const QByteArray pdf = baixa(endereco);
    // The signature must be the very first bytes. Testing it before the write keeps an error page
    // from being stored as a .pdf.
    if (!pdf.startsWith("%PDF-"))
        throw data::DataError(QStringLiteral("O Manager e-Doc não devolveu um arquivo PDF em %1").arg(endereco.trimmed().left(200)));
    platform::files::GravaArquivo(arquivo, pdf);
    return arquivo;
}

QString TClienteManager::baixaXml(const QString& endereco, const QString& nome, const QString& pasta)
{
    const QString arquivo = arquivoDaChave(nome, QStringLiteral(".xml"), pasta);
    // The download finishes before GravaArquivo is entered, so a failed one writes nothing. Unlike
    // in baixaPdf, the content is not tested here.
    platform::files::GravaArquivo(arquivo, baixa(endereco));
    return arquivo;
}

TLoginManager loginDosParametros(data::DataSet& parametros, const QString& cnpj, const QString& prefixo,
                                 bool exigeDelimitador)
{
    // A closed or empty data set and a missing column all read as an empty string, so they end in
    // the same "não configurado" messages as a blank value.
    const auto valor = [&](const QString& coluna) {
        if (!parametros.Active() || parametros.IsEmpty() || !parametros.FindField(coluna)) return QString();
        return parametros.FieldByName(coluna).AsString();
    };
    // The values are matched by position to the fields of TLoginManager, so their order must
    // follow the struct's. The delimiter column takes no prefix: it is the same for every
    // `prefixo`.
    TLoginManager l{valor(prefixo + QStringLiteral("_HOST")),    valor(prefixo + QStringLiteral("_PORTA")), cnpj,
                    valor(prefixo + QStringLiteral("_GRUPO")),   valor(prefixo + QStringLiteral("_USUARIO")),
                    valor(prefixo + QStringLiteral("_SENHA")),   valor(QStringLiteral("EDOC_DELIMITADOR"))};
    const std::pair<const QString*, const char*> exigidos[] = {
        {&l.host, "Atenção! Host não configurado!"},       {&l.porta, "Atenção! Porta não configurada!"},
        {&l.grupo, "Atenção! Grupo não configurado!"},     {&l.usuario, "Atenção! Usuario não configurado!"},
        {&l.senha, "Atenção! Senha não configurada!"},     {&l.delimitador, "Atenção! Delimitador não configurado!"}};
    // The first blank value in table order is the one reported. The pointer comparison singles out
    // the delimiter, the one entry that may be optional.
    for (const auto& [v, mensagem] : exigidos)
        if (v->trimmed().isEmpty() && (exigeDelimitador || v != &l.delimitador)) throw data::DataError(QString::fromUtf8(mensagem));
    return l;
}

void TClienteManager::configuraSessao(data::DataSet& parametros, const QString& cnpj, const QString& prefixo,
                                      bool exigeDelimitador)
{
    // The parameters are read and checked in full before configura runs, so a missing one leaves
    // the current session as it was.
    configura(loginDosParametros(parametros, cnpj, prefixo, exigeDelimitador));
}

}  // namespace edoc_control
