// The boleto and utility codes as typed, pasted or read by the serial reader: the boleto
// bar code and typed line, and a utility code with its typed-line blocks. Beyond not
// crashing, what the readers accept must be sound: a boleto they take has a bar code whose
// general digit agrees, its typed line and bar code turn into each other, and a utility
// code they take is 44 digits beginning with 8 whose blocks check.

#include "framework/Rotinas.h"
#include "payables/U_Titulo_Pagar_Detalhe_Modalidade.h"

#include "platform/data/Errors.h"

#include <QDate>

#include <cstdint>
#include <cstdlib>

namespace {

void exige(bool condicao)
{
    if (!condicao) std::abort();
}

bool soDigitos(const QString& t)
{
    for (const QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return !t.isEmpty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString texto = QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size));
    const QDate hoje(2026, 12, 16);

    const payables::TCodBarBoleto b = payables::LeCodBarBoleto(texto, hoje);
    if (b.Valido) {
        exige(b.codigoBarra.size() == 44 && soDigitos(b.codigoBarra));
        exige(Rotinas::ValidaCodigoBarras(b.codigoBarra));
        const QString linha = payables::CodigoBarrasParaLinhaDigitavel(b.codigoBarra);
        exige(linha.size() == 47 && Rotinas::ValidaLinhaDigitavel(linha));
        exige(payables::LinhaDigitavelParaCodigoBarras(linha) == b.codigoBarra);
    }
    // The check routines refuse what is not digits with their conversion error, never more.
    try {
        const bool barra = Rotinas::ValidaCodigoBarras(texto);
        exige(!barra || texto.size() == 44);
        const bool linha = Rotinas::ValidaLinhaDigitavel(texto);
        exige(!linha || (texto.size() == 47 && Rotinas::ValidaCodigoBarras(payables::LinhaDigitavelParaCodigoBarras(texto))));
    } catch (const platform::data::ConversionError&) {
    }
    if (texto.size() == 44 && soDigitos(texto)) {
        const QString linha = payables::CodigoBarrasParaLinhaDigitavel(texto);
        exige(payables::LinhaDigitavelParaCodigoBarras(linha) == texto);
        exige(Rotinas::ValidaLinhaDigitavel(linha) == Rotinas::ValidaCodigoBarras(texto));
    }

    payables::TCodBarFEBRABAN f;
    if (payables::DecompoeCodBarFEBRABAN(texto, QDate(2026, 12, 1), f).isEmpty()) {
        exige(f.codigoBarra.size() == 44 && soDigitos(f.codigoBarra) && f.codigoBarra.at(0) == QLatin1Char('8'));
        exige(f.Valor >= 0 && (!f.ValorReferencia || f.Valor == 0));
        const QStringList blocos = {f.linhaDigitavelBloco1, f.linhaDigitavelBloco2, f.linhaDigitavelBloco3, f.linhaDigitavelBloco4};
        bool aviso = false;
        for (const QString& bloco : blocos) exige(payables::VerificaBlocoFEBRABAN(bloco, blocos.at(0), aviso).isEmpty());
        exige(payables::BlocosParaCodBarFEBRABAN(blocos) == f.codigoBarra);
    }
    (void)payables::PossuiVencimentoCodBarFEBRABAN(texto, QDate(2026, 12, 1));
    bool aviso = false;
    (void)payables::VerificaBlocoFEBRABAN(texto.left(12), texto.mid(12, 12), aviso);
    return 0;
}
