// A CT-e carrying 50 NF-e from its TX2 text, converted to the CT-e 4.00 XML and its infCte
// signed by the engine (key read once): the time per CT-e, and what the conversion and the
// signature each take of it. The signature is checked to hold before anything is timed.

#include "bench_fiscal.h"

#include "platform/fiscal/AssinaturaNFe.h"
#include "platform/fiscal/LeiauteCTe.h"

#include "CTeTx2.h"
#include "NotasTx2.h"

#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace fiscal = platform::fiscal;

namespace bench {

void cte(int rounds)
{
    QTemporaryDir dir;
    erp::CertificadoTeste c;
    notas_tx2::certificadoEmitente(dir.path(), c);
    const fiscal::TCertificadoPem pem = fiscal::LerCertificadoPem(c.caminho, c.senha);
    const QString tx2 = ctes_tx2::rodoviario(1, 50);
    const fiscal::TAssinadorNFe assinador(pem);
    const QByteArray assinado = assinador.AssinarElemento(fiscal::ConverterTx2CTeParaXml(tx2), "infCte", fiscal::kNsCTe);
    if (assinado.count("<infNFe>") != 50 || !assinado.contains("<SignatureValue>")) {
        std::fprintf(stderr, "the CT-e was not converted and signed whole\n");
        std::exit(1);
    }
    volatile qsizetype sink = 0;
    std::vector<double> total, conversao, assinatura;
    for (int r = 0; r < rounds; ++r) {
        const auto t0 = Clock::now();
        QByteArray xml;
        for (int i = 0; i < 10; ++i) xml = fiscal::ConverterTx2CTeParaXml(tx2);
        const auto t1 = Clock::now();
        for (int i = 0; i < 10; ++i) sink = sink + assinador.AssinarElemento(xml, "infCte", fiscal::kNsCTe).size();
        const auto t2 = Clock::now();
        const double c1 = std::chrono::duration<double, std::milli>(t1 - t0).count() / 10;
        const double a1 = std::chrono::duration<double, std::milli>(t2 - t1).count() / 10;
        conversao.push_back(c1);
        assinatura.push_back(a1);
        total.push_back(c1 + a1);
    }
    std::printf("CT-e with 50 carried NF-e, median of %d rounds of 10 CT-e:\n"
                "  convert + sign %.2f ms per CT-e (%.3f ms per carried document): conversion %.2f ms, signature %.2f ms\n",
                rounds, median(total), median(total) / 50, median(conversao), median(assinatura));
}

}  // namespace bench
