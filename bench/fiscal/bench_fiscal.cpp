// One NF-e status exchange on loopback TLS through the NF-e component (its connection kept
// between calls), against a bare libcurl request of the same bytes to the same fake authority
// on one reused handle. Run: bench_fiscal [--benchmark_filter=...]; the ratio is printed at
// the end.

#include "platform/fiscal/ComponenteFiscal.h"
#include "platform/fiscal/TransporteSoap.h"

#include "erp/CertificadoTeste.h"
#include "fakes/sefaz/FakeSefaz.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace fiscal = platform::fiscal;

namespace {

struct Fixture {
    QTemporaryDir dir;
    fakes::FakeSefaz sefaz;
    fiscal::TspdNFe nfe;
    QByteArray envelope;

    Fixture()
    {
        erp::CertificadoTeste c;
        c.caminho = dir.filePath("empresa.pfx");
        c.senha = QStringLiteral("senha-de-teste");
        c.cnpj = QStringLiteral("11222333000181");
        if (!erp::criaCertificadoTeste(c) || !sefaz.confiaPkcs12(c.caminho, c.senha) || !sefaz.start())
            throw std::runtime_error("the fake authority did not start");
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

Fixture& fixture()
{
    static Fixture f;
    return f;
}

std::map<std::string, double> secondsPerIteration;

template <class F> void measure(benchmark::State& state, const char* name, F&& once)
{
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) once();
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    secondsPerIteration[name] = secs / double(state.iterations());
}

void BM_StatusDoServico(benchmark::State& state)
{
    Fixture& f = fixture();
    f.nfe.StatusDoServico();   // the connection is made once, outside the timing
    measure(state, "component", [&] {
        const QString r = f.nfe.StatusDoServico();
        if (!r.contains("<cStat>107</cStat>")) state.SkipWithError("unexpected reply");
        benchmark::DoNotOptimize(r);
    });
}
BENCHMARK(BM_StatusDoServico)->Unit(benchmark::kMicrosecond)->UseRealTime();

size_t collect(char* p, size_t size, size_t n, void* out)
{
    static_cast<std::string*>(out)->append(p, size * n);
    return size * n;
}

void BM_CurlBare(benchmark::State& state)
{
    Fixture& f = fixture();
    const fiscal::TCertificadoPem pem = fiscal::LerCertificadoPem(f.nfe.CaminhoCertificado, f.nfe.SenhaCertificado);
    CURL* c = curl_easy_init();
    const QByteArray url = f.sefaz.urlStatus().toUtf8(), ca = f.sefaz.caBundle().toUtf8();
    curl_slist* headers = curl_slist_append(
        nullptr, "Content-Type: application/soap+xml; charset=utf-8; "
                 "action=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF\"");
    curl_blob cert{const_cast<char*>(pem.Certificado.constData()), size_t(pem.Certificado.size()), CURL_BLOB_COPY};
    curl_blob key{const_cast<char*>(pem.Chave.constData()), size_t(pem.Chave.size()), CURL_BLOB_COPY};
    std::string body;
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, f.envelope.constData());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, long(f.envelope.size()));
    curl_easy_setopt(c, CURLOPT_CAINFO, ca.constData());
    curl_easy_setopt(c, CURLOPT_SSLCERT_BLOB, &cert);
    curl_easy_setopt(c, CURLOPT_SSLCERTTYPE, "PEM");
    curl_easy_setopt(c, CURLOPT_SSLKEY_BLOB, &key);
    curl_easy_setopt(c, CURLOPT_SSLKEYTYPE, "PEM");
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
    curl_easy_perform(c);   // the connection, outside the timing
    measure(state, "curl", [&] {
        body.clear();
        if (curl_easy_perform(c) != CURLE_OK || body.find("<cStat>107</cStat>") == std::string::npos)
            state.SkipWithError("curl failed");
    });
    curl_slist_free_all(headers);
    curl_easy_cleanup(c);
}
BENCHMARK(BM_CurlBare)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto component = secondsPerIteration.find("component");
    const auto curl = secondsPerIteration.find("curl");
    if (component != secondsPerIteration.end() && curl != secondsPerIteration.end())
        std::printf("status exchange through the NF-e component %.3f ms, bare libcurl %.3f ms, ratio %.2f\n",
                    component->second * 1e3, curl->second * 1e3, component->second / curl->second);
    return 0;
}
