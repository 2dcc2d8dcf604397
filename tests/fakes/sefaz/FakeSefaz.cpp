#include "fakes/sefaz/FakeSefaz.h"

#include <httplib.h>

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace fakes {
namespace {

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CertPtr = std::unique_ptr<X509, decltype(&X509_free)>;

KeyPtr novaChave() { return KeyPtr(EVP_EC_gen("P-256"), EVP_PKEY_free); }

bool extensao(X509* cert, X509* emissor, int nid, const char* valor)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, emissor, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, valor);
    if (!ext) return false;
    const bool ok = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

// A certificate for `chave`, signed by the issuer's key (itself when the issuer is null).
CertPtr novoCertificado(const char* nome, EVP_PKEY* chave, X509* emissor, EVP_PKEY* chaveEmissor, bool ca, long serie)
{
    CertPtr cert(X509_new(), X509_free);
    if (!cert) return cert;
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serie);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 60L * 60 * 24 * 30);
    X509_set_pubkey(cert.get(), chave);
    X509_NAME* sujeito = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(sujeito, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Autoridade de teste"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(sujeito, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(nome), -1, -1, 0);
    X509* assinante = emissor ? emissor : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(assinante));
    bool ok = extensao(cert.get(), assinante, NID_subject_key_identifier, "hash") &&
              extensao(cert.get(), assinante, NID_authority_key_identifier, "keyid:always");
    if (ca)
        ok = ok && extensao(cert.get(), assinante, NID_basic_constraints, "critical,CA:TRUE") &&
             extensao(cert.get(), assinante, NID_key_usage, "critical,keyCertSign,cRLSign");
    else
        ok = ok && extensao(cert.get(), assinante, NID_basic_constraints, "critical,CA:FALSE") &&
             extensao(cert.get(), assinante, NID_key_usage, "critical,digitalSignature,keyEncipherment") &&
             extensao(cert.get(), assinante, NID_ext_key_usage, "serverAuth") &&
             extensao(cert.get(), assinante, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    if (!ok || X509_sign(cert.get(), chaveEmissor ? chaveEmissor : chave, EVP_sha256()) <= 0) cert.reset();
    return cert;
}

QByteArray pem(X509* cert)
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    char* dados = nullptr;
    const long n = BIO_get_mem_data(bio, &dados);
    QByteArray r(dados, int(n));
    BIO_free(bio);
    return r;
}

QString sujeito(X509* cert)
{
    char linha[512] = {};
    X509_NAME_oneline(X509_get_subject_name(cert), linha, sizeof linha);
    return QString::fromUtf8(linha);
}

QByteArray elemento(const QByteArray& corpo, const char* nome)
{
    const QRegularExpression re(QStringLiteral("<(?:\\w+:)?%1>([^<]*)</").arg(QLatin1String(nome)));
    const auto m = re.match(QString::fromUtf8(corpo));
    return m.hasMatch() ? m.captured(1).toUtf8() : QByteArray();
}

const char* const kEnvelopeInicio =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">"
    "<soap:Body>";
const char* const kEnvelopeFim = "</soap:Body></soap:Envelope>";

std::string falha(const char* texto)
{
    return std::string(kEnvelopeInicio) +
           "<soap:Fault><soap:Code><soap:Value>soap:Receiver</soap:Value></soap:Code>"
           "<soap:Reason><soap:Text xml:lang=\"pt-BR\">" + texto + "</soap:Text></soap:Reason></soap:Fault>" +
           kEnvelopeFim;
}

}  // namespace

struct FakeSefaz::Impl {
    QTemporaryDir pasta;
    KeyPtr chaveCa{nullptr, EVP_PKEY_free};
    CertPtr ca{nullptr, X509_free};
    KeyPtr chaveServidor{nullptr, EVP_PKEY_free};
    CertPtr servidor{nullptr, X509_free};
    std::vector<CertPtr> confiaveis;
    std::unique_ptr<httplib::SSLServer> http;
    std::thread thread;
    int porta = 0;

    mutable std::mutex mutex;
    std::condition_variable parado;
    bool parando = false;
    Status status = Status::EmOperacao;
    int atrasoMs = 0;
    std::vector<Requisicao> log;

    Impl()
    {
        chaveCa = novaChave();
        ca = novoCertificado("Autoridade de teste da SEFAZ simulada", chaveCa.get(), nullptr, nullptr, true, 1);
        chaveServidor = novaChave();
        servidor = novoCertificado("127.0.0.1", chaveServidor.get(), ca.get(), chaveCa.get(), false, 2);
        QFile f(pasta.filePath(QStringLiteral("ca.pem")));
        if (ca && f.open(QIODevice::WriteOnly)) f.write(pem(ca.get()));
    }

    void statusServico(const httplib::Request& req, httplib::Response& res)
    {
        Requisicao r;
        r.caminho = QString::fromStdString(req.path);
        r.contentType = QByteArray::fromStdString(req.get_header_value("Content-Type"));
        r.corpo = QByteArray::fromStdString(req.body);
        if (req.ssl) {
            if (X509* c = SSL_get1_peer_certificate(req.ssl)) {
                r.certificadoCliente = sujeito(c);
                X509_free(c);
            }
        }
        Status s;
        int atraso;
        {
            std::lock_guard<std::mutex> lock(mutex);
            log.push_back(r);
            s = status;
            atraso = atrasoMs;
        }
        if (atraso > 0) {
            std::unique_lock<std::mutex> lock(mutex);
            parado.wait_for(lock, std::chrono::milliseconds(atraso), [this] { return parando; });
        }
        const QByteArray tpAmb = elemento(r.corpo, "tpAmb");
        const QByteArray cUF = elemento(r.corpo, "cUF");
        if (!r.contentType.startsWith("application/soap+xml") || !r.corpo.contains("consStatServ") || tpAmb.isEmpty() ||
            cUF.isEmpty()) {
            res.status = 500;
            res.set_content(falha("Requisicao invalida"), "application/soap+xml; charset=utf-8");
            return;
        }
        if (s == Status::Falha) {
            res.status = 500;
            res.set_content(falha("Erro interno do servidor"), "application/soap+xml; charset=utf-8");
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
        const QByteArray agora = QDateTime::currentDateTime().toOffsetFromUtc(-3 * 3600).toString(Qt::ISODate).toUtf8();
        const std::string corpo =
            std::string(kEnvelopeInicio) +
            "<nfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4\">"
            "<retConsStatServ versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
            "<tpAmb>" + tpAmb.toStdString() + "</tpAmb><verAplic>SEFAZ-SIMULADA-1.0</verAplic>"
            "<cStat>" + cStat + "</cStat><xMotivo>" + xMotivo + "</xMotivo>"
            "<cUF>" + cUF.toStdString() + "</cUF><dhRecbto>" + agora.toStdString() + "</dhRecbto><tMed>1</tMed>"
            "</retConsStatServ></nfeResultMsg>" + kEnvelopeFim;
        res.set_content(corpo, "application/soap+xml; charset=utf-8");
    }
};

FakeSefaz::FakeSefaz() : d(std::make_unique<Impl>()) {}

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
    const bool ok = PKCS12_parse(p12, s.constData(), &chave, &cert, nullptr) == 1 && cert;
    PKCS12_free(p12);
    EVP_PKEY_free(chave);
    if (ok) d->confiaveis.emplace_back(cert, X509_free);
    return ok;
}

bool FakeSefaz::start()
{
    if (d->http) return true;
    if (!d->ca || !d->servidor) return false;
    d->parando = false;
    d->http = std::make_unique<httplib::SSLServer>([this](SSL_CTX& ctx) {
        if (SSL_CTX_use_certificate(&ctx, d->servidor.get()) != 1 ||
            SSL_CTX_use_PrivateKey(&ctx, d->chaveServidor.get()) != 1)
            return false;
        X509_STORE* store = X509_STORE_new();
        for (const CertPtr& c : d->confiaveis) X509_STORE_add_cert(store, c.get());
        SSL_CTX_set_cert_store(&ctx, store);
        // Like the real services: no certificate, no conversation.
        SSL_CTX_set_verify(&ctx, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
        return true;
    });
    if (!d->http->is_valid()) {
        d->http.reset();
        return false;
    }
    d->http->set_keep_alive_max_count(100000);
    d->http->set_keep_alive_timeout(10);
    d->http->Post(R"((?i).*/nfestatusservico4(\.asmx)?)",
                  [this](const httplib::Request& req, httplib::Response& res) { d->statusServico(req, res); });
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
        d->parando = true;
    }
    d->parado.notify_all();
    d->http->stop();
    if (d->thread.joinable()) d->thread.join();
    d->http.reset();
    d->porta = 0;
}

int FakeSefaz::porta() const { return d->porta; }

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

void FakeSefaz::limpaRequisicoes()
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->log.clear();
}

}  // namespace fakes
