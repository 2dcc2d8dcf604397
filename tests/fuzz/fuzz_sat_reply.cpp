// A station's SAT server reply as the SAT client reads it. Input: a byte choosing the
// operation and the delimiter, then the reply text. A reply either raises DataError (no
// delimiter) or is read; a crash, a sanitizer report, another exception
// or a field that is not a piece of the reply is a finding.

#include "U_SAT_Retorno.h"

#include "platform/data/Errors.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return 0;
    using namespace edoc_manager;
    static const TOperacaoSAT operacoes[] = {TOperacaoSAT::Envio, TOperacaoSAT::Consulta, TOperacaoSAT::Cancelamento};
    static const char* const delimitadores[] = {"|", ";", "#$", ""};
    const TOperacaoSAT operacao = operacoes[data[0] % 3];
    const QString d = QString::fromLatin1(delimitadores[(data[0] / 3) % 4]);
    const QString retorno = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    try {
        const TRetornoSAT r = LerRetornoSAT(retorno, d, operacao);
        if (d.isEmpty() || !retorno.contains(d)) std::abort();
        // Every field is a piece of the reply (the date only rearranged).
        for (const QString* campo : {&r.chave, &r.protocolo, &r.stat, &r.horaEmissao, &r.numeroCupom, &r.descricao})
            if (!retorno.contains(*campo)) std::abort();
        if (operacao == TOperacaoSAT::Consulta && r.dataEmissao.count(QLatin1Char('/')) < 2) std::abort();
    } catch (const platform::data::DataError&) {
    }
    return 0;
}
