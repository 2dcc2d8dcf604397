/*
 * Runs a TLS server on a local port that plays the tax authority, with its own certificate and a
 * list of client certificates it trusts. Starting it builds the TLS context, registers the status
 * service and those of the other modules, then listens on a thread of its own. A status request is
 * logged, perhaps delayed, answered from the script and passed through a last step that may alter
 * or hold the reply. The log and the script are shared with the test's thread under one mutex, and
 * stopping wakes held replies through a condition variable.
 */
#include "fakes/rest/ConexoesAceitas.h"
#include "fakes/sefaz/FakeSefazImpl.h"
#include "fakes/sefaz/FakeSefazCTe.h"
#include "fakes/sefaz/FakeSefazMDFe.h"
#include "fakes/sefaz/FakeSefazServico.h"
#include "fakes/sefaz/FakeSefazEventos.h"
#include "fakes/sefaz/AssinaturaSefaz.h"

#include "erp/PkiTeste.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace fakes {
namespace {

// Null when the PEM holds no certificate, which makes start return false. The BIO reads pem in
// place, without a copy.
CertPtr lerCertificado(const QByteArray& pem)
{
    BIO* bio = BIO_new_mem_buf(pem.constData(), int(pem.size()));
    CertPtr c(PEM_read_bio_X509(bio, nullptr, nullptr, nullptr), X509_free);
    BIO_free(bio);
    return c;
}

KeyPtr lerChave(const QByteArray& pem)
{
    BIO* bio = BIO_new_mem_buf(pem.constData(), int(pem.size()));
    KeyPtr k(PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr), EVP_PKEY_free);
    BIO_free(bio);
    return k;
}

QString sujeito(X509* cert)
{
    char linha[512] = {};
    X509_NAME_oneline(X509_get_subject_name(cert), linha, sizeof linha);
    return QString::fromUtf8(linha);
}

const char* const kEnvelopeInicio =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">"
    "<soap:Body>";
const char* const kEnvelopeFim = "</soap:Body></soap:Envelope>";

}  // namespace

std::string envelopeSefaz(const std::string& corpo) { return kEnvelopeInicio + corpo + kEnvelopeFim; }

std::string falhaSefaz(const char* texto)
{
    return envelopeSefaz(std::string("<soap:Fault><soap:Code><soap:Value>soap:Receiver</soap:Value></soap:Code>"
                                     "<soap:Reason><soap:Text xml:lang=\"pt-BR\">") +
                         texto + "</soap:Text></soap:Reason></soap:Fault>");
}

// Finds the first element of that name, with or without a prefix but without attributes, and gives
// its raw text: nfe:tpAmb holding 2 gives "2". An element with children does not match. Missing
// and empty look the same to the caller. nome becomes part of the pattern, so it must be a plain
// name.
QByteArray elementoSefaz(const QByteArray& corpo, const char* nome)
{
    const QRegularExpression re(QStringLiteral("<(?:\\w+:)?%1>([^<]*)</").arg(QLatin1String(nome)));
    const auto m = re.match(QString::fromUtf8(corpo));
    return m.hasMatch() ? m.captured(1).toUtf8() : QByteArray();
}

// Fixed at three hours behind UTC whatever the machine's zone: 15:00 UTC is written as
// 12:00:00-03:00.
QByteArray agoraSefaz() { return QDateTime::currentDateTime().toOffsetFromUtc(-3 * 3600).toString(Qt::ISODate).toUtf8(); }

FakeSefaz::Impl::Impl()
{
    // A new authority each time: no test trusts another's server by accident.
    const erp::ParPem ca = erp::criaAutoridadeTeste(QStringLiteral("Autoridade de teste da SEFAZ simulada"));
    const erp::ParPem s = erp::emiteCertificadoTeste(ca, QStringLiteral("127.0.0.1"), erp::UsoCertificado::Servidor);
    servidor = lerCertificado(s.certificado);
    chaveServidor = lerChave(s.chave);
    QFile f(pasta.filePath(QStringLiteral("ca.pem")));
    if (f.open(QIODevice::WriteOnly)) f.write(ca.certificado);
}

// Logs the request before any pause, so a test can see it while its answer is still held. The
// pause is the general one plus the service's extra: 200 and 300 make 500 ms.
FakeSefaz::Requisicao FakeSefaz::Impl::anota(const httplib::Request& req, int atrasoExtraMs)
{
    Requisicao r;
    r.caminho = QString::fromStdString(req.path);
    r.contentType = QByteArray::fromStdString(req.get_header_value("Content-Type"));
    r.corpo = QByteArray::fromStdString(req.body);
    r.portaCliente = req.remote_port;
    if (req.ssl) {
        if (X509* c = SSL_get1_peer_certificate(req.ssl)) {
            r.certificadoCliente = sujeito(c);
            X509_free(c);
        }
    }
    int atraso;
    {
        std::lock_guard<std::mutex> lock(mutex);
        log.push_back(r);
        atraso = atrasoMs + atrasoExtraMs;
    }
    if (atraso > 0) {
        std::unique_lock<std::mutex> lock(mutex);
        // The wait lets go of the mutex, so other requests go on, and it ends early once stop sets
        // parando.
        parado.wait_for(lock, std::chrono::milliseconds(atraso), [this] { return parando; });
    }
    return r;
}

void FakeSefaz::Impl::statusServico(const httplib::Request& req, httplib::Response& res)
{
    const Requisicao r = anota(req);
    Status s;
    {
        // Read after the pause in anota, so a status set while the request is held is the one
        // answered.
        std::lock_guard<std::mutex> lock(mutex);
        s = status;
    }
    const QByteArray tpAmb = elementoSefaz(r.corpo, "tpAmb");
    const QByteArray cUF = elementoSefaz(r.corpo, "cUF");
    // An unusable request gets its fault before the script is looked at, even when the service is
    // scripted as paralysed.
    if (!r.contentType.startsWith("application/soap+xml") || !r.corpo.contains("consStatServ") || tpAmb.isEmpty() ||
        cUF.isEmpty()) {
        res.status = 500;
        res.set_content(falhaSefaz("Requisicao invalida"), "application/soap+xml; charset=utf-8");
        return;
    }
    if (s == Status::Falha) {
        res.status = 500;
        res.set_content(falhaSefaz("Erro interno do servidor"), "application/soap+xml; charset=utf-8");
        return;
    }
    if (s == Status::Malformado) {
        res.set_content("<html><body>Servico indisponivel", "text/html");
        return;
    }
    const char* cStat = s == Status::EmOperacao ? "107" : s == Status::Paralisado ? "108" : "109";
    const char* xMotivo = s == Status::EmOperacao   ? "Servico em Operacao"
                          : s == Status::Paralisado ? "Servico Paralisado Momentaneamente (curto prazo)"
                                                    : "Servico Paralisado sem Previsao";
    const std::string corpo =
        "<nfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4\">"
        "<retConsStatServ versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
        "<tpAmb>" + tpAmb.toStdString() + "</tpAmb><verAplic>SEFAZ-SIMULADA-1.0</verAplic>"
        "<cStat>" + cStat + "</cStat><xMotivo>" + xMotivo + "</xMotivo>"
        "<cUF>" + cUF.toStdString() + "</cUF><dhRecbto>" + agoraSefaz().toStdString() + "</dhRecbto><tMed>1</tMed>"
        "</retConsStatServ></nfeResultMsg>";
    res.set_content(envelopeSefaz(corpo), "application/soap+xml; charset=utf-8");
}

FakeSefaz::FakeSefaz()
    : cte_(std::make_unique<FakeSefazCTe>()), d(std::make_unique<Impl>()), eventos_(std::make_unique<FakeSefazEventos>())
{
    // One store: what the authorisation decides, the situation query answers.
    d->eventos = eventos_.get();
    // It signs its event registrations and protocols with its own certificate.
    eventos_->setAssinador([this](const QByteArray& e) { return assinaSefaz(e, d->servidor.get(), d->chaveServidor.get()); });
    mdfe_ = std::make_unique<FakeSefazMDFe>();
}

QByteArray FakeSefaz::certificadoAssinatura() const
{
    if (!d->servidor) return {};
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, d->servidor.get());
    char* dados = nullptr;
    const long n = BIO_get_mem_data(bio, &dados);
    const QByteArray r(dados, int(n));
    BIO_free(bio);
    return r;
}

// Stopping joins the thread while the members its handlers use still exist.
FakeSefaz::~FakeSefaz() { stop(); }

void FakeSefaz::confia(const QByteArray& certificadoPem)
{
    BIO* bio = BIO_new_mem_buf(certificadoPem.constData(), int(certificadoPem.size()));
    while (X509* c = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) d->confiaveis.emplace_back(c, X509_free);
    BIO_free(bio);
}

bool FakeSefaz::confiaPkcs12(const QString& arquivo, const QString& senha)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray der = f.readAll();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.constData());
    PKCS12* p12 = d2i_PKCS12(nullptr, &p, long(der.size()));
    if (!p12) return false;
    EVP_PKEY* chave = nullptr;
    X509* cert = nullptr;
    const QByteArray s = senha.toUtf8();
    // Parsing can succeed on a file with no certificate, hence the second test. The key is freed
    // unused, since trusting a client takes its certificate only.
    const bool ok = PKCS12_parse(p12, s.constData(), &chave, &cert, nullptr) == 1 && cert;
    PKCS12_free(p12);
    EVP_PKEY_free(chave);
    if (ok) d->confiaveis.emplace_back(cert, X509_free);
    return ok;
}

// Returns true at once when already running. The routes are all registered before listening, so no
// request meets a half-built server. When setup or binding fails, http is reset so that a later
// start can try again.
bool FakeSefaz::start()
{
    if (d->http) return true;
    if (!d->servidor || !d->chaveServidor) return false;
    d->parando = false;
    d->http = std::make_unique<httplib::SSLServer>([this](SSL_CTX& ctx) {
        if (SSL_CTX_use_certificate(&ctx, d->servidor.get()) != 1 ||
            SSL_CTX_use_PrivateKey(&ctx, d->chaveServidor.get()) != 1)
            return false;
        X509_STORE* store = X509_STORE_new();
        // The store is filled here, once per start, so a certificate added later would pass
        // confiavel but not count in the handshake until the next start.
        for (const CertPtr& c : d->confiaveis) X509_STORE_add_cert(store, c.get());
        SSL_CTX_set_cert_store(&ctx, store);
        // Like the real services: no certificate, no conversation.
        SSL_CTX_set_verify(&ctx, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
        // A client coming back on a new connection resumes its session, as with the real
        // services (without a context OpenSSL refuses the resumption with an internal error).
        static const unsigned char contexto[] = "fake_sefaz";
        SSL_CTX_set_session_id_context(&ctx, contexto, sizeof contexto - 1);
        return true;
    });
    if (!d->http->is_valid()) {
        d->http.reset();
        return false;
    }
    d->http->set_tcp_nodelay(true);
    d->http->set_keep_alive_max_count(100000);
    // An idle connection is closed after two seconds, as a busy authority does; the client
    // opens a fresh one then.
    d->http->set_keep_alive_timeout(2);
    d->http->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        std::function<bool(const QString&, bool)> aviso;
        {
            // The callback is copied under the lock and called outside it, so it may call this
            // class's setters without a deadlock.
            std::lock_guard<std::mutex> lock(d->mutex);
            aviso = d->aoReceber;
        }
        if (!aviso || !aviso(QString::fromStdString(req.path), false)) return httplib::Server::HandlerResponse::Unhandled;
        // No route handler runs after this, so a dropped status request is neither logged nor told
        // of a second time.
        res.status = 503;
        return httplib::Server::HandlerResponse::Handled;
    });
    // Accepts any path prefix, the .asmx ending or none, and either case at the bracketed letters:
    // /nfestatusservico4 fits too.
    d->http->Post(R"(.*/[Nn][Ff][Ee][Ss]tatus[Ss]ervico4(\.asmx)?)",
                  [this](const httplib::Request& req, httplib::Response& res) {
                      d->statusServico(req, res);
                      d->depois(req, res);
                  });
    d->registraAutorizacao();
    d->registraInutilizacao();
    eventos_->registra(*d->http, [this](const httplib::Request& req, httplib::Response& res) { d->depois(req, res); });
    cte_->registra(
        *d->http, [this](const httplib::Request& req) { d->anota(req); },
        [this](const httplib::Request& req, httplib::Response& res) { d->depois(req, res); },
        [this](const QByteArray& der) { return confiavel(der); });
    mdfe_->registra(
        *d->http, [this](const httplib::Request& req) { d->anota(req); },
        [this](const httplib::Request& req, httplib::Response& res) { d->depois(req, res); },
        [this](const QByteArray& der) { return confiavel(der); });
    // Binding here, before the thread exists, gives the port and any failure to the caller.
    // Listening starts on the thread, and the loop below waits until it runs.
    d->porta = d->http->bind_to_any_port("127.0.0.1");
    if (d->porta <= 0) {
        d->http.reset();
        return false;
    }
    d->thread = std::thread([this] { d->http->listen_after_bind(); });
    while (!d->http->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void FakeSefaz::stop()
{
    if (!d->http) return;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        // Set under the mutex so that a handler about to wait cannot miss the wake-up. Held
        // replies must end before the join, or it would wait out their whole delay.
        d->parando = true;
    }
    eventos_->para();
    d->parado.notify_all();
    d->http->stop();
    fakes::encerraConexoesAceitas(d->porta);
    // The thread uses http, so it is joined before the reset.
    if (d->thread.joinable()) d->thread.join();
    d->http.reset();
    d->porta = 0;
}

int FakeSefaz::porta() const { return d->porta; }

// Each start binds a free port anew, so ask for the address after start and again after a restart.
QString FakeSefaz::urlStatus() const
{
    return QStringLiteral("https://127.0.0.1:%1/ws/NFeStatusServico4.asmx").arg(d->porta);
}

QString FakeSefaz::caBundle() const { return d->pasta.filePath(QStringLiteral("ca.pem")); }

void FakeSefaz::setStatus(Status s)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->status = s;
}

void FakeSefaz::setAtrasoMs(int ms)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->atrasoMs = ms;
}

std::vector<FakeSefaz::Requisicao> FakeSefaz::requisicoes() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->log;
}

void FakeSefaz::Impl::depois(const httplib::Request& req, httplib::Response& res)
{
    const QString caminho = QString::fromStdString(req.path);
    std::function<QByteArray(const QByteArray&)> altera;
    std::function<bool(const QString&, bool)> aviso;
    int espera = 0;
    {
        std::lock_guard<std::mutex> lock(mutex);
        aviso = aoReceber;
        // A key may stand anywhere in the path, in any case: Autorizacao4 fits both
        // NFeAutorizacao4 and NFeRetAutorizacao4, while NFeAutorizacao4 fits the first alone. When
        // several keys fit, the last one visited wins.
        for (const auto& [servico, f] : alteracoes)
            if (caminho.contains(servico, Qt::CaseInsensitive)) altera = f;
        for (const auto& [servico, ms] : perdidas)
            if (caminho.contains(servico, Qt::CaseInsensitive)) espera = ms;
    }
    // The body is altered first, then the test is told, and only then is the reply held, so the
    // notice marks the end of processing and not the sending.
    if (altera) res.body = altera(QByteArray::fromStdString(res.body)).toStdString();
    if (aviso) aviso(caminho, true);
    if (espera > 0) {
        std::unique_lock<std::mutex> lock(mutex);
        parado.wait_for(lock, std::chrono::milliseconds(espera), [this] { return parando; });
    }
}

void FakeSefaz::setAoReceber(std::function<bool(const QString&, bool)> aviso)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->aoReceber = std::move(aviso);
}

void FakeSefaz::setAlteracaoResposta(const QString& servico, std::function<QByteArray(const QByteArray&)> altera)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    if (altera) d->alteracoes[servico] = std::move(altera);
    else d->alteracoes.erase(servico);
}

void FakeSefaz::setRespostaPerdida(const QString& servico, int ms)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    if (ms > 0) d->perdidas[servico] = ms;
    else d->perdidas.erase(servico);
}

void FakeSefaz::limpaRequisicoes()
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->log.clear();
}

}  // namespace fakes

namespace fakes {

QString FakeSefaz::urlCTe(const QString& servico) const
{
    return QStringLiteral("https://127.0.0.1:%1/ws/%2V4.asmx").arg(d->porta).arg(servico);
}


// Compares with each trusted certificate itself, without following a chain: one merely issued by a
// trusted authority gives false, as does DER that cannot be read.
bool FakeSefaz::confiavel(const QByteArray& der) const
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.constData());
    CertPtr cert(d2i_X509(nullptr, &p, long(der.size())), X509_free);
    for (const CertPtr& c : d->confiaveis)
        if (cert && X509_cmp(c.get(), cert.get()) == 0) return true;
    return false;
}

QString FakeSefaz::urlMDFe(const QString& servico) const
{
    return QStringLiteral("https://127.0.0.1:%1/ws/%2.asmx").arg(d->porta).arg(servico);
}

// Adds a POST route that keeps its own copies of the three functions, so the caller's may go out
// of scope. trata gets the request body and returns the complete reply; an empty one, like a
// Content-Type not starting with application/soap+xml, becomes a 500 fault. anota runs first in
// both cases and is called untested, so it must be set; depois may be empty.
void registraServicoSefaz(httplib::SSLServer& http, const char* caminho, const AnotaSefaz& anota,
                          const DepoisSefaz& depois, std::function<QByteArray(const QByteArray&)> trata)
{
    http.Post(caminho, [anota, depois, trata](const httplib::Request& req, httplib::Response& res) {
        anota(req);
        const char* tipo = "application/soap+xml; charset=utf-8";
        const QByteArray r = req.get_header_value("Content-Type").rfind("application/soap+xml", 0) == 0
                                 ? trata(QByteArray::fromStdString(req.body))
                                 : QByteArray();
        if (r.isEmpty()) {
            res.status = 500;
            res.set_content(falhaSefaz("Requisicao invalida"), tipo);
        } else {
            res.set_content(r.toStdString(), tipo);
        }
        if (depois) depois(req, res);
    });
}

}  // namespace fakes
