// A reply of the document-manager server as the one reader reads it. Input: a byte choosing the
// tab and the delimiter, a byte choosing the emission mode, then the reply text. Reading never
// fails: a crash, a sanitizer report, an exception or a letter the reader does not know how to
// give is a finding; so is an error line found in a reply whose first line does not begin as one.

#include "edoc_control/RetornoManager.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) return 0;
    using namespace edoc_control;
    static const TAbaRetorno abas[] = {TAbaRetorno::NFe, TAbaRetorno::NFCe, TAbaRetorno::CTe, TAbaRetorno::MDFe};
    static const char* const delimitadores[] = {"|", ";", "#$", ""};
    static const char* const modos[] = {"", "Normal", "FS-DA", "CONTINGENCIA", "DPEC", "EPEC", "OFFLINE", "FSDA"};
    const TAbaRetorno aba = abas[data[0] % 4];
    const QString d = QString::fromLatin1(delimitadores[(data[0] / 4) % 4]);
    const QString modo = QString::fromLatin1(modos[data[1] % 8]);
    const QString resposta = QString::fromUtf8(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));

    const auto erro = erroManager(resposta, d);
    const QStringList linhas = linhasRetornoManager(resposta);
    if (erro) {
        const QString primeira = linhas.value(0).trimmed();
        const QStringList c = camposManager(primeira, d);
        if (!primeira.startsWith(QLatin1String("EXCEPTION"), Qt::CaseInsensitive)
            && !(c.size() >= 2 && c.at(1).contains(QLatin1String("Espd"), Qt::CaseInsensitive))
            && !(c.size() >= 2 && c.at(1).contains(QLatin1String("exception"), Qt::CaseInsensitive)))
            std::abort();
    }
    const TRetornoInutilizacao inut = lerRetornoInutilizacao(resposta, d);
    if (inut.concedida && (erro || inut.codigo != QLatin1String("102"))) std::abort();
    (void)lerStatusManager(resposta);

    for (const QString& linha : linhas) {
        U_NORVA::TRetornoManager r;
        lerLinhaRetornoManager(linha, d, aba, r);
        const QString antes = r.situacao;
        aplicarModoContingencia(linha, modo, aba, r);
        // A letter, or the server's own word left as it came.
        static const QStringList letras = {"A", "C", "G", "D", "P", "E", "R"};
        if (!letras.contains(r.situacao) && r.situacao != antes) std::abort();
        if (!d.isEmpty() && linha.count(d) < 12 && !r.xmlDestinatario.isEmpty()) std::abort();
        if (!r.xmlDestinatario.isEmpty() && !r.xmlDestinatario.endsWith(aba == TAbaRetorno::CTe ? "</cteProc>" : "</nfeProc>")
            && !r.xmlDestinatario.endsWith(QLatin1String("/>")))
            std::abort();
    }
    return 0;
}
