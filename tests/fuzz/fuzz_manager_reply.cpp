// A consultation reply of the document-manager server as the manager reads it. Input: a byte
// choosing the tab and the delimiter, a byte choosing the emission mode, then the reply text.
// Reading never fails: a crash, a sanitizer report, an exception or a letter the reader does
// not know how to give is a finding.

#include "U_eDoc_RetornoManager.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) return 0;
    using namespace edoc_manager;
    static const TAbaRetorno abas[] = {TAbaRetorno::NFe, TAbaRetorno::NFSe, TAbaRetorno::CTe, TAbaRetorno::MDFe};
    static const char* const delimitadores[] = {"|", ";", "#$", ""};
    static const char* const modos[] = {"", "Normal", "FS-DA", "CONTINGENCIA", "DPEC", "EPEC"};
    const TAbaRetorno aba = abas[data[0] % 4];
    const QString d = QString::fromLatin1(delimitadores[(data[0] / 4) % 4]);
    const QString modo = QString::fromLatin1(modos[data[1] % 6]);
    const QString resposta = QString::fromUtf8(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
    for (const QString& linha : linhasRetornoManager(resposta)) {
        U_NORVA::TRetornoManager r;
        lerLinhaRetornoManager(linha, d, aba, r);
        const QString antes = r.situacao;
        aplicarModoContingencia(linha, modo, r);
        // A letter, or the server's own word left as it came.
        static const QStringList letras = {"A", "C", "G", "D", "P", "E"};
        if (!letras.contains(r.situacao) && r.situacao != antes) std::abort();
        if (!d.isEmpty() && linha.count(d) < 12 && !r.xmlDestinatario.isEmpty()) std::abort();
        if (!r.xmlDestinatario.isEmpty() && !r.xmlDestinatario.endsWith(aba == TAbaRetorno::CTe ? "</cteProc>" : "</nfeProc>"))
            std::abort();
    }
    return 0;
}
