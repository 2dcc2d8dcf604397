// The NF-e engine against the plain libraries, each pair run in turn in one process:
//  1. one status exchange on loopback mutual TLS through the NF-e component (its connection
//     kept between calls) against a bare libcurl request of the same bytes to the same fake
//     authority on one reused handle;
//  2. a 50-item NF-e from its TX2 text converted and signed by the engine against the same
//     conversion and an in-process xmlsec signature of the same XML (bench_nfe_xml.cpp);
//  3. a CT-e of 50 carried documents converted and signed, per CT-e (bench_cte_xml.cpp), on its own.
// Each round times a batch of one side, then of the other (which goes first alternates);
// the figures are medians over the rounds, the ratio the median of the rounds' ratios.

#include "bench_fiscal.h"

#include "platform/fiscal/ComponenteFiscal.h"
#include "platform/fiscal/TransporteSoap.h"

#include "erp/CertificadoTeste.h"
#include "fakes/sefaz/FakeSefaz.h"

#include <QFile>
#include <QTemporaryDir>

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include <time.h>

namespace fiscal = platform::fiscal;

namespace bench {

double median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

namespace {

double medianRatio(const std::vector<double>& a, const std::vector<double>& b)
{
    std::vector<double> r;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) r.push_back(a[i] / b[i]);
    return median(r);
}

}  // namespace

Alternated alternate(int rounds, int batch, const std::function<void()>& ours, const std::function<void()>& theirs)
{
    Alternated a;
    const auto run = [batch](const std::function<void()>& f, std::vector<double>& wall, std::vector<double>& cpu) {
        const double c0 = threadCpuMs();
        const auto t0 = Clock::now();
        for (int i = 0; i < batch; ++i) f();
        wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / batch);
        cpu.push_back((threadCpuMs() - c0) / batch);
    };
    for (int r = 0; r < rounds; ++r) {
        if (r % 2) {
            run(theirs, a.theirs, a.theirsCpu);
            run(ours, a.ours, a.oursCpu);
        } else {
            run(ours, a.ours, a.oursCpu);
            run(theirs, a.theirs, a.theirsCpu);
        }
    }
    return a;
}

double Alternated::ratio() const { return medianRatio(ours, theirs); }
double Alternated::cpuRatio() const { return medianRatio(oursCpu, theirsCpu); }

}  // namespace bench

namespace {

struct Status {
    QTemporaryDir dir;
    fakes::FakeSefaz sefaz;
    fiscal::TspdNFe nfe;
    QByteArray envelope;

    Status()
    {
        erp::CertificadoTeste c;
        c.caminho = dir.filePath("empresa.pfx");
        c.senha = QStringLiteral("senha-de-teste");
        c.cnpj = QStringLiteral("11222333000181");
        if (!erp::criaCertificadoTeste(c) || !sefaz.confiaPkcs12(c.caminho, c.senha) || !sefaz.start())
            throw std::runtime_error("the fake authority did not start");
        // The component reads its servers from a file, as a configured installation does.
        const QString tabela = dir.filePath("servidores.txt");
        QFile f(tabela);
        f.open(QIODevice::WriteOnly);
        f.write(("uf SP SP\nws SP 2 NfeStatusServico " + sefaz.urlStatus() + "\n").toUtf8());
        f.close();
        nfe.UF = QStringLiteral("SP");
        nfe.CaminhoCertificado = c.caminho;
        nfe.SenhaCertificado = c.senha;
        nfe.CaBundle = sefaz.caBundle();
        nfe.ArquivoServidores = tabela;
        envelope = fiscal::TTransporteSoap::Envelope(
            QStringLiteral("http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4"),
            "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb><cUF>35</cUF>"
            "<xServ>STATUS</xServ></consStatServ>");
    }
};

size_t collect(char* p, size_t size, size_t n, void* out)
{
    static_cast<std::string*>(out)->append(p, size * n);
    return size * n;
}

// The same request on one libcurl handle kept from call to call.
struct Curl {
    CURL* c = curl_easy_init();
    curl_slist* headers = nullptr;
    QByteArray url, ca, certificado, chave;
    std::string body;

    explicit Curl(Status& s)
    {
        const fiscal::TCertificadoPem pem = fiscal::LerCertificadoPem(s.nfe.CaminhoCertificado, s.nfe.SenhaCertificado);
        url = s.sefaz.urlStatus().toUtf8();
        ca = s.sefaz.caBundle().toUtf8();
        certificado = pem.Certificado;
        chave = pem.Chave;
        headers = curl_slist_append(
            nullptr, "Content-Type: application/soap+xml; charset=utf-8; "
                     "action=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF\"");
        curl_blob cert{certificado.data(), size_t(certificado.size()), CURL_BLOB_COPY};
        curl_blob key{chave.data(), size_t(chave.size()), CURL_BLOB_COPY};
        curl_easy_setopt(c, CURLOPT_URL, url.constData());
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, s.envelope.constData());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, long(s.envelope.size()));
        curl_easy_setopt(c, CURLOPT_CAINFO, ca.constData());
        curl_easy_setopt(c, CURLOPT_SSLCERT_BLOB, &cert);
        curl_easy_setopt(c, CURLOPT_SSLCERTTYPE, "PEM");
        curl_easy_setopt(c, CURLOPT_SSLKEY_BLOB, &key);
        curl_easy_setopt(c, CURLOPT_SSLKEYTYPE, "PEM");
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
    }
    ~Curl()
    {
        curl_slist_free_all(headers);
        curl_easy_cleanup(c);
    }
    [[gnu::noinline]] void once()   // a frame of its own, for profilers
    {
        body.clear();
        if (curl_easy_perform(c) != CURLE_OK || body.find("<cStat>107</cStat>") == std::string::npos) {
            std::fprintf(stderr, "curl: the status request failed\n");
            std::exit(1);
        }
    }
};

void statusExchange(int rounds)
{
    Status s;
    Curl curl(s);
    const auto component = [&] {
        if (!s.nfe.StatusDoServico().contains(QLatin1String("<cStat>107</cStat>"))) {
            std::fprintf(stderr, "component: unexpected reply\n");
            std::exit(1);
        }
    };
    // Both connections are made outside the timing.
    component();
    curl.once();
    const bench::Alternated a = bench::alternate(rounds, 100, component, [&] { curl.once(); });
    std::printf("status exchange over loopback mutual TLS, median of %d alternated rounds of 100 calls:\n"
                "  wall: NF-e component %.3f ms, bare libcurl %.3f ms, ratio %.2f (goal 1.2)\n"
                "  CPU of the calling thread: component %.3f ms, libcurl %.3f ms, ratio %.2f (goal 1.3)\n",
                rounds, bench::median(a.ours), bench::median(a.theirs), a.ratio(), bench::median(a.oursCpu),
                bench::median(a.theirsCpu), a.cpuRatio());
}

}  // namespace

int main(int argc, char** argv)
{
    // bench_fiscal [status|assinatura|lote|cte] [rounds]
    const std::string only = argc > 1 ? argv[1] : "";
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 21;
    if (only.empty() || only == "status") statusExchange(rounds);
    if (only.empty() || only == "assinatura") bench::signing(rounds);
    if (only.empty() || only == "lote") bench::batchSigning(std::min(rounds, 9));
    if (only.empty() || only == "cte") bench::cte(rounds);
    return 0;
}
