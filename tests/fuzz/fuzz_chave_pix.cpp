// The PIX key check on arbitrary keys of every type, and the BR code check. A key it takes
// is taken again as it was stored, within its type's limit, and a BR code it takes closes
// with the CRC of everything before it.

#include "payables/U_Titulo_Pagar_Detalhe_Modalidade.h"

#include <cstdint>
#include <cstdlib>

namespace {

void exige(bool condicao)
{
    if (!condicao) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return 0;
    const int tipo = int(data[0] % 6) - 1;   // -1 (none) to 4 (bank data)
    const QString chave = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    const payables::TChavePix r = payables::VerificaChavePix(tipo, chave);
    if (r.Valida) {
        const payables::TChavePix outra = payables::VerificaChavePix(tipo, r.Chave);
        exige(outra.Valida && outra.Chave == r.Chave);
        if (tipo >= 0 && tipo <= 3) exige(r.Chave.size() <= 77);
    } else {
        exige(!r.Mensagem.isEmpty());
    }
    if (payables::VerificaBRCode(chave).isEmpty() && !chave.isEmpty()) {
        bool ok = false;
        const uint crc = chave.right(4).toUInt(&ok, 16);
        exige(ok && payables::Crc16BRCode(chave.left(chave.size() - 4).toUtf8()) == crc);
    }
    return 0;
}
