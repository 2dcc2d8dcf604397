/*
 * Turns a string of digits into the bar and space widths of a Code-128 set C code. Each pair of
 * digits becomes a value from 0 to 99 that indexes the width table; the check symbol is computed
 * from those same values, and start, data, check and stop are appended in reading order.
 */
#include "platform/fiscal/Code128.h"

#include "platform/fiscal/Certificado.h"

#include <array>

namespace platform::fiscal {
namespace {

// Bar/space widths of symbols 0..105; each adds up to 11 modules.
constexpr std::array<const char*, 106> kSimbolos = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212",
    "221213", "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221",
    "223211", "221132", "221231", "213212", "223112", "312131", "311222", "321122", "321221",
    "312212", "322112", "322211", "212123", "212321", "232121", "111323", "131123", "131321",
    "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331", "132131",
    "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311", "213131",
    "311123", "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111",
    "111224", "111422", "121124", "121421", "141122", "141221", "112214", "112412", "122114",
    "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111", "111242",
    "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232",
};
constexpr int kInicioC = 105;
// Seven widths where the other symbols have six: the extra one makes the code end with a bar, and
// the symbol takes 13 modules instead of 11.
constexpr const char* kParada = "2331112";

void acrescenta(QVector<int>& barras, const char* larguras)
{
    for (const char* p = larguras; *p; ++p) barras.push_back(*p - '0');
}

}  // namespace

int Code128CheckSymbol(const QVector<int>& values)
{
    // For "1234" the values are 12 and 34: 105 + 12*1 + 34*2 = 185, and 185 mod 103 gives symbol
    // 82.
    int soma = kInicioC;
    for (int i = 0; i < values.size(); ++i) soma += values[i] * (i + 1);
    return soma % 103;
}

QVector<int> Code128C(const QString& digits)
{
    if (digits.isEmpty() || digits.size() % 2 != 0)
        throw EFiscal(QStringLiteral("Código de barras: número de dígitos inválido (%1)").arg(digits.size()));
    QVector<int> valores;
    for (int i = 0; i < digits.size(); i += 2) {
        const QChar a = digits[i], b = digits[i + 1];
        // isDigit also accepts the digits of other scripts; the bound at '9' leaves only ASCII
        // ones, so the value cannot leave the table.
        if (!a.isDigit() || !b.isDigit() || a.unicode() > '9' || b.unicode() > '9')
            throw EFiscal(QStringLiteral("Código de barras: só dígitos são aceitos"));
        valores.push_back((a.unicode() - '0') * 10 + (b.unicode() - '0'));
    }
    // A 44-digit key gives 24 symbols of six widths plus the stop code: 151 entries, 277 modules.
    QVector<int> barras;
    acrescenta(barras, kSimbolos[kInicioC]);
    for (int v : valores) acrescenta(barras, kSimbolos[v]);
    acrescenta(barras, kSimbolos[Code128CheckSymbol(valores)]);
    acrescenta(barras, kParada);
    return barras;
}

}  // namespace platform::fiscal
