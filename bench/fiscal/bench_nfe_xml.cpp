// An NF-e of 50 items from its TX2 text, converted to the layout's XML and signed by the
// engine, against the same conversion followed by an in-process xmlsec signature of the
// same XML with the same template (key read once on both sides). Both signatures are
// checked to be the same bytes before anything is timed. Then batches of 1, 10 and 50 such
// notes signed in one document, each batch's signatures checked against xmlsec's too.

#include "bench_fiscal.h"

#include "platform/fiscal/AssinaturaNFe.h"
#include "platform/fiscal/ComponenteFiscal.h"
#include "platform/fiscal/LeiauteNFe.h"

#include "AssinaturaXmlsec.h"
#include "NotasTx2.h"

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace fiscal = platform::fiscal;

namespace bench {

// Three alternated comparisons run here, each against the same xmlsec baseline: convert and sign,
// the component's path, and signing alone. A separate instrumented loop then splits the engine's
// time into stages. A signature mismatch ends the process with status 1 before the figures it
// would affect. Rounds must be at least 1, since the percentages divide by the accumulated time.
void signing(int rounds)
{
    // Holds the certificate file and is deleted with this object, so it has to outlive the
    // component below, which is given the file's path and not the PEM already read.
    QTemporaryDir dir;
    erp::CertificadoTeste c;
    notas_tx2::certificadoEmitente(dir.path(), c);
    const fiscal::TCertificadoPem pem = fiscal::LerCertificadoPem(c.caminho, c.senha);
    const QString tx2 = notas_tx2::vendaComItens(50);
    const fiscal::TAssinadorNFe ours(pem);   // also starts xmlsec, as the engine sets it up
    const AssinaturaXmlsec theirs(pem);

    const QByteArray xml = fiscal::ConverterTx2ParaXml(tx2);
    // Comparing whole outputs works because the same XML, key and template give the same signature
    // bytes on both sides.
    if (ours.Assinar(xml) != theirs.assinar(xml)) {
        std::fprintf(stderr, "the engine's signature and xmlsec's differ\n");
        std::exit(1);
    }

    // Adding each result's size to a volatile keeps the compiler from discarding the calls being
    // timed.
    volatile qsizetype sink = 0;
    const Alternated both = alternate(
        rounds, 10, [&] { sink = sink + ours.Assinar(fiscal::ConverterTx2ParaXml(tx2)).size(); },
        [&] { sink = sink + theirs.assinar(fiscal::ConverterTx2ParaXml(tx2)).size(); });
    // The program's own path: the component converts and keeps the document, then signs it
    // without reading its text again.
    fiscal::TspdNFe nfe;
    nfe.CaminhoCertificado = c.caminho;
    nfe.SenhaCertificado = c.senha;
    if (nfe.AssinarNota(nfe.ConverterLoteParaXml(tx2)).toUtf8() != theirs.assinar(xml)) {
        std::fprintf(stderr, "the component's signature and xmlsec's differ\n");
        std::exit(1);
    }
    // The xmlsec side is timed again so that it alternates with the component in the same rounds.
    // The conversion to UTF-8 used in the check above is left out of the timed call.
    const Alternated component = alternate(
        rounds, 10, [&] { sink = sink + nfe.AssinarNota(nfe.ConverterLoteParaXml(tx2)).size(); },
        [&] { sink = sink + theirs.assinar(fiscal::ConverterTx2ParaXml(tx2)).size(); });
    // Both sides sign the XML converted once above, so no conversion cost dilutes this ratio.
    const Alternated alone = alternate(
        rounds, 10, [&] { sink = sink + ours.Assinar(xml).size(); }, [&] { sink = sink + theirs.assinar(xml).size(); });
    // Where the engine's time goes, over as many notes again.
    fiscal::TTemposAssinatura t;
    long long converting = 0;
    for (int i = 0; i < rounds * 10; ++i) {
        const auto t0 = Clock::now();
        const QByteArray converted = fiscal::ConverterTx2ParaXml(tx2);
        converting += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0).count();
        // The same t goes into each call, and the shares below read it as a sum over all the
        // notes, in nanoseconds like converting.
        sink = sink + ours.Assinar(converted, t).size();
    }
    // Factors that turn nanoseconds into percentages. With 3,000,000 converting and a Total of
    // 1,000,000, a stage of 500,000 is 12.5% of convert + sign and 50% of signing.
    const double both100 = 100.0 / double(converting + t.Total), sign100 = 100.0 / double(t.Total);
    std::printf("where the engine's convert + sign goes (%% of convert + sign; %% of signing):\n"
                "  conversion %.1f%%; reading the XML %.1f%% (%.1f%%); canonicalisation %.1f%% (%.1f%%); SHA-1 digest %.1f%% "
                "(%.1f%%);\n  RSA signature of SignedInfo %.1f%% (%.1f%%); template, Base64 and writing out %.1f%% (%.1f%%)\n",
                converting * both100, t.Leitura * both100, t.Leitura * sign100, t.Canonicalizacao * both100,
                t.Canonicalizacao * sign100, t.Resumo * both100, t.Resumo * sign100, t.Chave * both100, t.Chave * sign100,
                (t.Total - t.Leitura - t.Canonicalizacao - t.Resumo - t.Chave) * both100,
                (t.Total - t.Leitura - t.Canonicalizacao - t.Resumo - t.Chave) * sign100);

    // Each ratio is the median of the per-round ratios, so it can differ from the quotient of the
    // two medians printed beside it. Rounds of 1, 2, 9 against 1, 4, 3 have medians 2 and 3, yet
    // their ratio is 1.
    std::printf("50-item NF-e, median of %d alternated rounds of 10 notes (wall; CPU of the thread):\n"
                "  convert + sign: engine %.2f ms, convert + xmlsec %.2f ms, ratio %.2f (goal 1.2); CPU ratio %.2f\n"
                "  sign only:      engine %.2f ms, xmlsec %.2f ms, ratio %.2f; CPU ratio %.2f\n"
                "  the component's convert + sign, the document handed over: %.2f ms (goal 2; CPU %.2f ms), "
                "ratio to convert + xmlsec %.2f\n",
                rounds, median(both.ours), median(both.theirs), both.ratio(), both.cpuRatio(), median(alone.ours),
                median(alone.theirs), alone.ratio(), alone.cpuRatio(), median(component.ours), median(component.oursCpu),
                component.ratio());
}

// Only the engine is timed here; xmlsec serves to check each batch. Dividing by the note count
// shows whether a note costs more to sign as the document around it grows.
void batchSigning(int rounds)
{
    QTemporaryDir dir;
    erp::CertificadoTeste c;
    notas_tx2::certificadoEmitente(dir.path(), c);
    const fiscal::TCertificadoPem pem = fiscal::LerCertificadoPem(c.caminho, c.senha);
    // Built before the xmlsec signer, because constructing it is what starts xmlsec.
    const fiscal::TAssinadorNFe ours(pem);
    const AssinaturaXmlsec theirs(pem);
    const QString nota = notas_tx2::vendaComItens(50);

    std::printf("signing a batch of 50-item notes in one document, median of %d rounds (per note; CPU of the thread):\n",
                rounds);
    double alone = 0, aloneCpu = 0;
    // The batch of 1 has to come first: it sets the divisors for the later "times a note alone"
    // figures, which start at zero.
    for (const int n : {1, 10, 50}) {
        QString tx2;
        // Each pass edits a fresh copy of the note, giving the batch consecutive numbers, 3000 to
        // 3049 for 50 notes.
        for (int i = 0; i < n; ++i)
            tx2 += QString(nota).replace(QStringLiteral("nNF_B08=2050\n"), QStringLiteral("nNF_B08=%1\n").arg(3000 + i));
        const QByteArray xml = fiscal::ConverterTx2ParaXml(tx2);
        const QByteArray signedXml = ours.Assinar(xml);
        // The count catches a conversion that lost notes, which both signers would otherwise sign
        // identically.
        if (xml.count("<infNFe ") != n || signedXml != theirs.assinar(xml)) {
            std::fprintf(stderr, "batch of %d: the engine's signatures and xmlsec's differ\n", n);
            std::exit(1);
        }
        std::vector<double> perNote, perNoteCpu;
        volatile qsizetype sink = 0;
        // Gives 50, 5 and 1 repetitions, so a round signs 50 notes whatever the batch size.
        const int times = std::max(1, 50 / n);
        for (int r = 0; r < rounds; ++r) {
            const auto t0 = Clock::now();
            const double c0 = threadCpuMs();
            for (int k = 0; k < times; ++k) sink = sink + ours.Assinar(xml).size();
            perNoteCpu.push_back((threadCpuMs() - c0) / (times * n));
            perNote.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / (times * n));
        }
        const double m = median(perNote), mc = median(perNoteCpu);
        if (n == 1) alone = m, aloneCpu = mc;
        std::printf("  %2d notes: %.2f ms a note, %.2f times a note alone; CPU %.2f ms, %.2f times%s\n", n, m, m / alone, mc,
                    mc / aloneCpu, n == 50 ? " (goal 1.2)" : "");
    }
}

}  // namespace bench
