// A reply of the boleto registration service as the client reads it. Input: a byte choosing
// the reply (inclusion, consultation, print request, PDF fetch, a value for the URL), then the
// reply's bytes. A reply that is not the service's is refused with data::DataError; a crash, a
// sanitizer report, another exception or a value that could leave its URL segment is a finding.

#include "printing/U_PlugBoleto.h"

#include "platform/data/Errors.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return 0;
    const QByteArray corpo(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    try {
        switch (data[0] % 5) {
        case 0: {
            const printing::RespostaInclusao r = printing::LeRespostaInclusao(corpo);
            if (r.erro.contains(QLatin1Char('{')) || r.erro.contains(QLatin1Char('}'))) std::abort();
            break;
        }
        case 1: {
            const printing::RespostaConsulta r = printing::LeRespostaConsulta(corpo);
            if (!r.encontrado && (!r.situacao.isEmpty() || !r.motivo.isEmpty())) std::abort();
            break;
        }
        case 2: printing::LeRespostaImpressao(corpo); break;
        case 3:
            if (printing::CorpoEPdf(corpo) != corpo.startsWith("%PDF-")) std::abort();
            break;
        case 4: {
            // What a reply names goes into a URL as one segment: nothing that ends it or climbs.
            const QString s = printing::SegmentoUrl(QString::fromUtf8(corpo));
            for (const QChar c : s)
                if (c == QLatin1Char('/') || c == QLatin1Char('?') || c == QLatin1Char('#') || c.unicode() > 0x7e ||
                    c.unicode() < 0x21)
                    std::abort();
            if (s == QLatin1String(".") || s == QLatin1String("..")) std::abort();
            const QString m = printing::MascaraSegredo(QString::fromUtf8(corpo), QStringLiteral("0123456789abcdef"));
            if (m.contains(QLatin1String("0123456789abcdef"))) std::abort();
            break;
        }
        }
    } catch (const platform::data::DataError&) {
    }
    return 0;
}
