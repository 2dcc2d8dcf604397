/*
 * Runs a local HTTP or HTTPS server that answers as the document server does, with replies a test
 * can script. Each request enters through atende, which parses and logs it, then picks the reply:
 * a registered file, a 404 for an unknown route, a login exception, the next queued reply, a fixed
 * reply, or the canned one from enlatada. The test thread changes documents, files and scripts
 * while server threads read them, so both sides take m_. That mutex is not recursive, so the
 * canned handlers, which lock it themselves, must be entered with it free.
 */
#include "fakes/rest/ConexoesAceitas.h"
#include "fakes/manager/FakeManagerServer.h"

#include <httplib.h>

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace fakes::manager {

namespace {

// The trailing slash matters: rotas() appends bare paths to this prefix, and enlatada cuts off
// exactly its length.
const QByteArray RAIZ = "/ManagerAPIWeb/";

// The plus signs go first, so that an encoded %2B survives as a real plus.
QString decodifica(QByteArray s)
{
    s.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(s));
}

// The text is split before it is decoded, so an encoded & or = stays inside its value. Only the
// first = separates: "Filtro=chave=3524" gives the name Filtro and the value "chave=3524". A name
// with no = is kept with an empty value, which is how a bare "?getconfig" can be noticed.
Campos campos(const QByteArray& texto)
{
    Campos out;
    for (const QByteArray& par : texto.split('&')) {
        if (par.isEmpty()) continue;
        const qsizetype igual = par.indexOf('=');
        if (igual < 0) out.append({decodifica(par), QString()});
        else out.append({decodifica(par.left(igual)), decodifica(par.mid(igual + 1))});
    }
    return out;
}

// A body of name=value pairs, or a whole text of name=value lines encoded as one.
Campos formulario(const QByteArray& corpo)
{
    // A raw = means ordinary pairs. In a text encoded as one piece each = arrives as %3D, so that
    // body is decoded first and split into lines afterwards.
    if (corpo.contains('=')) return campos(corpo);
    Campos out;
    static const QRegularExpression quebra(QStringLiteral("\r\n|\n|\r"));
    for (const QString& linha : decodifica(corpo).split(quebra, Qt::SkipEmptyParts)) {
        const qsizetype igual = linha.indexOf(QLatin1Char('='));
        // With no = in the line, left(-1) returns the whole line, which becomes a name with an
        // empty value.
        out.append({linha.left(igual), igual < 0 ? QString() : linha.mid(igual + 1)});
    }
    return out;
}

// The first match wins, whatever its case. A missing name and an empty value look the same, so
// callers that must tell them apart search the list themselves.
QString valorDe(const Campos& c, const QString& nome)
{
    for (const auto& [n, v] : c)
        if (n.compare(nome, Qt::CaseInsensitive) == 0) return v;
    return {};
}

Resposta texto(const QString& t) { return Resposta{200, t.toUtf8()}; }

}  // namespace

QByteArray Requisicao::cabecalho(const QByteArray& nome) const
{
    for (const auto& [n, v] : cabecalhos)
        if (n.compare(nome, Qt::CaseInsensitive) == 0) return v;
    return {};
}

QString Requisicao::campo(const QString& nome) const { return valorDe(formulario, nome); }
QString Requisicao::parametro(const QString& nome) const { return valorDe(consulta, nome); }

QByteArray cookieLogin(const Login& l)
{
    return "ManagerAPIWeb=cnpj=" + l.cnpj.toUtf8() + "&grupo=" + l.grupo.toUtf8() + "&usuario=" + l.usuario.toUtf8()
           + "&senha=" + l.senha.toUtf8() + ";";
}

// This is the cookie in its encoded form. A password "a&b" goes as "a%26b", so it cannot be taken
// for a cookie separator. loginConfere compares against the unencoded cookieLogin.
QByteArray cookieEnviado(const Login& l)
{
    const auto v = [](const QString& s) { return s.toUtf8().toPercentEncoding(); };
    return "ManagerAPIWeb=cnpj=" + v(l.cnpj) + "&grupo=" + v(l.grupo) + "&usuario=" + v(l.usuario) + "&senha=" + v(l.senha) + ";";
}

// Entries are "METHOD /ManagerAPIWeb/path" and must equal the route built in atende, case
// included. A path not listed gets a 404 even if a reply was scripted for it with proxima or
// sempre, so a new route has to be added here first.
const std::vector<QByteArray>& FakeManagerServer::rotas()
{
    static const std::vector<QByteArray> r = [] {
        std::vector<QByteArray> out;
        auto add = [&](const char* metodo, std::initializer_list<const char*> caminhos) {
            for (const char* c : caminhos) out.push_back(QByteArray(metodo) + " " + RAIZ + c);
        };
        add("POST", {"nfce/envia", "nfe/envia", "nfse/envia", "nfe/resolve", "nfce/resolve", "nfse/resolve",
                     "nfe/descarta", "nfce/descarta", "nfse/descarta", "nfe/cancela", "nfce/cancela", "nfe/inutiliza",
                     "nfce/inutiliza", "nfse/inutiliza", "cte/inutiliza", "nfe/email", "nfce/email", "nfse/email",
                     "printmanager", "nfse/exportaxml", "mdfe/inccond", "mdfe/encerra", "cte/cancela", "mdfe/cancela", "nfse/cancela",
                     "cte/envia", "cte/resolve", "cte/descarta", "mdfe/envia", "mdfe/resolve", "mdfe/descarta"});
        add("GET", {"nfe/consulta", "nfce/consulta", "nfse/consulta", "nfce/consultaoffline", "nfe/status",
                    "nfce/status", "nfe/modo", "nfce/modo", "cte/modo", "mdfe/modo", "nfe/imprime", "nfce/imprime",
                    "nfse/imprime", "cte/imprime", "nfe/xml", "cte/status", "mdfe/status", "nfse/modo", "mdfe/consulta", "cte/consulta"});
        add("GET", {"mdfe/imprime", "cte/xml", "mdfe/xml"});
        add("POST", {"cte/email", "mdfe/email"});
        return out;
    }();
    return r;
}

FakeManagerServer::FakeManagerServer(Login login, QString delimitador)
    : login_(std::move(login)), delimitador_(std::move(delimitador)), servidor_(std::make_unique<httplib::Server>())
{
    inicia();
}

// servidor_ stays empty until the certificate and key have been read, since the TLS server needs
// both to be built.
FakeManagerServer::FakeManagerServer(Login login, const CertificadoServidor& tls, QString delimitador)
    : login_(std::move(login)), delimitador_(std::move(delimitador)), https_(true)
{
    auto le = [](const QByteArray& pem) {
        // The BIO reads the bytes in place without copying them, so the PEM must outlive it.
        BIO* b = BIO_new_mem_buf(pem.constData(), int(pem.size()));
        return b;
    };
    BIO* bc = le(tls.certificado);
    X509* cert = PEM_read_bio_X509(bc, nullptr, nullptr, nullptr);
    BIO_free(bc);
    BIO* bk = le(tls.chave);
    EVP_PKEY* chave = PEM_read_bio_PrivateKey(bk, nullptr, nullptr, nullptr);
    BIO_free(bk);
    // Either one may have been read when the other failed. Both are released before the throw, and
    // freeing a null pointer does nothing.
    if (!cert || !chave) {
        X509_free(cert);
        EVP_PKEY_free(chave);
        throw std::runtime_error("fake manager server: unreadable certificate or key");
    }
    servidor_ = std::make_unique<httplib::SSLServer>(cert, chave);
    // The TLS context holds its own references, so the local ones are released here.
    X509_free(cert);
    EVP_PKEY_free(chave);
    inicia();
}

// Both constructors call this last, because the server thread uses the members as soon as it
// starts.
void FakeManagerServer::inicia()
{
    auto h = [this](const httplib::Request& req, httplib::Response& res) { atende(req, res); };
    // One handler takes every GET and POST path. Routes are judged in atende, so unknown paths are
    // logged too.
    servidor_->Get(".*", h);
    servidor_->Post(".*", h);
    servidor_->set_keep_alive_max_count(100);
    // A small request is answered at once, not after the peer's delayed ACK.
    servidor_->set_tcp_nodelay(true);
    // An idle connection is closed after two seconds, as a busy server does, and the client
    // opens a fresh one.
    servidor_->set_keep_alive_timeout(2);
    // The system picks a free port, so several servers can run side by side. Binding comes before
    // the thread starts, so url() has its port once construction ends.
    porta_ = servidor_->bind_to_any_port("127.0.0.1");
    if (porta_ <= 0) throw std::runtime_error("fake manager server: no port on 127.0.0.1");
    thread_ = std::thread([this] { servidor_->listen_after_bind(); });
    while (!servidor_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The order matters: the flag and the notification release replies still waiting out a delay, then
// the server stops, and the thread is joined before the members it uses are destroyed.
FakeManagerServer::~FakeManagerServer()
{
    {
        // Setting the flag under the mutex keeps a waiting reply from missing the wake-up between
        // its test of the flag and its sleep.
        std::lock_guard<std::mutex> l(m_);
        parando_ = true;
    }
    parada_.notify_all();
    servidor_->stop();
    fakes::encerraConexoesAceitas(porta_);
    if (thread_.joinable()) thread_.join();
}

QString FakeManagerServer::url() const
{
    return QStringLiteral("%1://127.0.0.1:%2").arg(https_ ? "https" : "http").arg(porta_);
}

// Queued replies are used once each, in the order added, and come before one set with sempre. The
// path must be the full one, with the /ManagerAPIWeb/ prefix and no query.
void FakeManagerServer::proxima(const QByteArray& metodo, const QByteArray& caminho, Resposta r)
{
    std::lock_guard<std::mutex> l(m_);
    fila_[metodo + " " + caminho].append(std::move(r));
}

// A later call for the same route replaces the reply, which holds until limpaRoteiro.
void FakeManagerServer::sempre(const QByteArray& metodo, const QByteArray& caminho, Resposta r)
{
    std::lock_guard<std::mutex> l(m_);
    fixa_[metodo + " " + caminho] = std::move(r);
}

void FakeManagerServer::modoOperacao(const QString& modo)
{
    std::lock_guard<std::mutex> l(m_);
    modoOperacao_ = modo;
}

// Documents, files, the request log and the mode of operation are kept.
void FakeManagerServer::limpaRoteiro()
{
    std::lock_guard<std::mutex> l(m_);
    fila_.clear();
    fixa_.clear();
}

// The row is stored as given, so it must already be joined with this server's delimiter. The
// consult takes field 12 onwards as the XML.
void FakeManagerServer::documento(const QString& chave, const QString& linhaConsulta)
{
    std::lock_guard<std::mutex> l(m_);
    documentos_[chave] = linhaConsulta;
}

void FakeManagerServer::arquivo(const QString& nome, const QByteArray& conteudo)
{
    std::lock_guard<std::mutex> l(m_);
    arquivos_[nome] = conteudo;
}

// The name goes into the address as it is and atende looks it up without decoding, so it must be
// one that needs no percent-encoding.
QString FakeManagerServer::urlArquivo(const QString& nome) const
{
    return url() + QString::fromLatin1(RAIZ) + QStringLiteral("arquivos/") + nome;
}

// Returns a copy, so a test can walk through it while more requests arrive.
std::vector<Requisicao> FakeManagerServer::requisicoes() const
{
    std::lock_guard<std::mutex> l(m_);
    return log_;
}

void FakeManagerServer::limpaRequisicoes()
{
    std::lock_guard<std::mutex> l(m_);
    log_.clear();
}

// Apart from outer spaces the match is exact, including the order of the fields and the closing
// semicolon.
bool FakeManagerServer::loginConfere(const QByteArray& cookie) const
{
    // The HTTP library hands every header over with its %XX already decoded: what arrives is
    // the login's own values between the cookie's separators.
    return cookie.trimmed() == cookieLogin(login_);
}

void FakeManagerServer::atende(const httplib::Request& req, httplib::Response& res)
{
    Requisicao r;
    r.metodo = QByteArray::fromStdString(req.method);
    r.alvo = QByteArray::fromStdString(req.target);
    const qsizetype interrogacao = r.alvo.indexOf('?');
    r.caminho = interrogacao < 0 ? r.alvo : r.alvo.left(interrogacao);
    if (interrogacao >= 0) r.consulta = campos(r.alvo.mid(interrogacao + 1));
    r.corpo = QByteArray::fromStdString(req.body);
    for (const auto& [n, v] : req.headers) r.cabecalhos.append({QByteArray::fromStdString(n), QByteArray::fromStdString(v)});
    r.cookie = r.cabecalho("Cookie");
    if (r.metodo == "POST") r.formulario = formulario(r.corpo);

    const QByteArray rota = r.metodo + " " + r.caminho;
    Resposta resposta;
    bool arquivo = false;
    {
        std::lock_guard<std::mutex> l(m_);
        // Logging comes before any check, so requests refused for their route or login also appear
        // in requisicoes().
        log_.push_back(r);
        // Files need neither a listed route nor a login cookie.
        if (r.metodo == "GET" && r.caminho.startsWith(RAIZ + "arquivos/")) {
            // The 9 is the length of "arquivos/".
            const QString nome = QString::fromUtf8(r.caminho.mid(RAIZ.size() + 9));
            arquivo = true;
            resposta = arquivos_.contains(nome) ? Resposta{200, arquivos_.value(nome), "application/octet-stream"}
                                                : Resposta{404, "Not Found"};
        }
    }
    if (!arquivo) {
        const bool conhecida = std::find(rotas().begin(), rotas().end(), rota) != rotas().end();
        // The login is checked before the script, so a request with a bad cookie leaves the queued
        // reply for the next one.
        std::unique_lock<std::mutex> l(m_);
        if (!conhecida) resposta = Resposta{404, "Not Found"};
        else if (!loginConfere(r.cookie))
            resposta = texto(QStringLiteral("EXCEPTION") + delimitador_ + QStringLiteral("EspdManLoginException")
                             + delimitador_ + QStringLiteral("Usuário, senha ou grupo inválidos."));
        else if (!fila_.value(rota).isEmpty()) resposta = fila_[rota].takeFirst();
        else if (fixa_.contains(rota)) resposta = fixa_.value(rota);
        else {
            // The lock must be released here: the canned handlers lock m_ again and would
            // otherwise deadlock.
            l.unlock();
            resposta = enlatada(r);
        }
    }
    if (resposta.atrasoMs > 0) {
        std::unique_lock<std::mutex> l(m_);
        // Waiting on the condition frees m_, so other requests go on being answered, and the
        // destructor can end the delay early.
        parada_.wait_for(l, std::chrono::milliseconds(resposta.atrasoMs), [this] { return parando_; });
    }
    res.status = resposta.status;
    if (resposta.derrubar) {
        // The head goes out, then the connection closes before any of the body.
        res.set_chunked_content_provider(resposta.tipo.toStdString(), [](size_t, httplib::DataSink&) { return false; });
        return;
    }
    res.set_content(resposta.corpo.toStdString(), resposta.tipo.toStdString());
}

// The first handler that answers wins, and the general endings below catch what the specific ones
// let pass. Changing the order can change the reply, since several handlers look at the same
// paths, such as /nfce/envia.
Resposta FakeManagerServer::enlatada(const Requisicao& r) const
{
    const QString d = delimitador_;
    const QByteArray c = r.caminho.mid(RAIZ.size());
    if (std::optional<Resposta> nfse = enlatadaNFSe(r)) return *nfse;
    if (std::optional<Resposta> status = enlatadaStatus(r)) return *status;
    if (std::optional<Resposta> mdfe = enlatadaMDFe(r)) return *mdfe;
    if (std::optional<Resposta> dfe = enlatadaDFe(r)) return *dfe;
    if (std::optional<Resposta> cce = enlatadaCce(r)) return *cce;
    if (std::optional<Resposta> cancelamento = enlatadaCancelamento(r)) return *cancelamento;
    if (std::optional<Resposta> cupom = enlatadaPdv(r)) return *cupom;
    if (std::optional<Resposta> lote = enlatadaLote(r)) return *lote;
    if (std::optional<Resposta> sat = enlatadaSat(r)) return *sat;
    if (std::optional<Resposta> impressao = enlatadaImpressao(r)) return *impressao;
    const QString nenhum = QStringLiteral("Nenhum registro encontrado");
    if (c.endsWith("/consulta")) {
        // Filtro=chave=<key>, possibly followed by " and situacao=AUTORIZADA".
        QString filtro = r.parametro(QStringLiteral("Filtro"));
        if (!filtro.startsWith(QLatin1String("chave="), Qt::CaseInsensitive)) return texto(nenhum);
        // Takes the text after "chave=" up to the first space: "chave=3524 and
        // situacao=AUTORIZADA" gives 3524.
        const QString chave = filtro.mid(6).section(QLatin1Char(' '), 0, 0);
        std::lock_guard<std::mutex> l(m_);
        if (!documentos_.contains(chave)) return texto(nenhum);
        const QString linha = documentos_.value(chave);
        // Reads from field 12 to the end, so an XML that happens to contain the delimiter comes
        // back whole.
        if (r.parametro(QStringLiteral("Campos")) == QLatin1String("xmldestinatario"))
            return texto(linha.section(d, 12));
        // The server answers the fields asked, no more.
        const qsizetype pedidos = r.parametro(QStringLiteral("Campos")).count(QLatin1Char(',')) + 1;
        // The names asked for are counted, not looked up: "a,b,c" has two commas, so fields 0 to 2
        // are returned in stored order. With no Campos the count is 1.
        return texto(linha.section(d, 0, int(pedidos) - 1));
    }
    if (c.endsWith("/status"))
        return texto(QStringLiteral("[Status]\r\nAMBIENTE=2 - Homologação|MODOATUAL=Normal|SCAN=Desativado   |"
                                    "Inoperante|NORMAL=Ativado      |Em operação|\r\n[Estatística]\r\nEnviadas=0"));
    if (c.endsWith("/cancela"))
        return texto(QStringLiteral("135240000009999") + d + QStringLiteral("135") + d
                     + QStringLiteral("Evento registrado e vinculado a NF-e"));
    if (c == "cte/inutiliza") {
        // The CT-e voiding names every field of the range and the issuer that logged in.
        const auto excecao = [&](const QString& m) {
            return texto(QStringLiteral("EXCEPTION") + d + QStringLiteral("EspdManInutilizacaoException") + d + m);
        };
        // The first empty field in this order is the one reported. A request that passes these
        // checks goes on to the shared /inutiliza answer below.
        for (const char* k : {"Ano", "cnpj", "Serie", "CTIni", "CTFin", "Justificativa", "arquivo"})
            if (r.campo(QString::fromLatin1(k)).isEmpty()) return excecao(QStringLiteral("Campo %1 nao informado").arg(k));
        if (r.campo(QStringLiteral("cnpj")) != login_.cnpj) return excecao(QStringLiteral("CNPJ diferente do login"));
    }
    if (c.endsWith("/inutiliza"))
        return texto(QStringLiteral("135240000008888") + d + QStringLiteral("102") + d
                     + QStringLiteral("Inutilizacao de numero homologado"));
    if (c.endsWith("/email")) return texto(QStringLiteral("OK,E-mail enviado"));
    if (c.endsWith("/modo")) {
        // "?getconfig" asks for the whole configuration: the mode of operation and the environment.
        const bool configuracao = std::any_of(r.consulta.begin(), r.consulta.end(),
                                              [](const auto& k) { return k.first == QLatin1String("getconfig"); });
        const QString unidade = r.parametro(QStringLiteral("ImprimirUnidadeTributada"));
        const bool pedeUnidade = std::any_of(r.consulta.begin(), r.consulta.end(),
                                             [](const auto& k) { return k.first == QLatin1String("ImprimirUnidadeTributada"); });
        // Presence is tested apart from the value, so an empty ImprimirUnidadeTributada is refused
        // too. "nfce/modo" does not end in "nfe/modo" and is not checked.
        if (c.endsWith("nfe/modo") && pedeUnidade && unidade != QLatin1String("0") && unidade != QLatin1String("1"))
            return texto(QStringLiteral("EXCEPTION") + d + QStringLiteral("EspdManConfigException") + d +
                         QStringLiteral("ImprimirUnidadeTributada invalido: ") + unidade);
        if (configuracao) {
            std::lock_guard<std::mutex> l(m_);
            return texto(QStringLiteral("ModoOperacao=") + modoOperacao_ + QStringLiteral("\r\nAmbiente=2\r\n"));
        }
        // The flag above matches lower-case "getconfig" alone, while this lookup ignores case:
        // "GetConfig=1" gets the short configuration, and an empty or missing value gets OK.
        return texto(r.parametro(QStringLiteral("GetConfig")).isEmpty() ? QStringLiteral("OK")
                                                                         : QStringLiteral("Modo=Normal\r\nNumeroAutomatico=0"));
    }
    if (c.endsWith("/imprime")) {
        const QString chave = r.parametro(QStringLiteral("ChaveNota"));
        // The link leads to a file only if the test registered "<key>.pdf" with arquivo();
        // otherwise fetching it gives a 404.
        if (r.parametro(QStringLiteral("url")) == QLatin1String("1")) return texto(urlArquivo(chave + QStringLiteral(".pdf")));
        return texto(QStringLiteral("OK"));
    }
    // Listed routes that nothing above claimed end here with a plain OK.
    return texto(QStringLiteral("OK"));
}

}  // namespace fakes::manager
