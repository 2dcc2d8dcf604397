// The routines unit: texts, numbers, check digits, SHA-1, the six-bit encoding and the
// module's own path.

#include "framework/Rotinas.h"

#include "platform/check/CheckDigits.h"
#include "platform/data/Errors.h"
#include "platform/data/FormatSettings.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <openssl/evp.h>

#include <dlfcn.h>

#include <cmath>

namespace Rotinas {

using platform::data::ConversionError;

namespace {

// Compares against '0' to '9' directly, so digits of other scripts are refused too. The index must
// lie inside the text: callers check the length or take it from their loop.
int digitAt(const QString& text, qsizetype i)
{
    const QChar c = text.at(i);
    if (c < QLatin1Char('0') || c > QLatin1Char('9'))
        throw ConversionError(QStringLiteral("'%1' is not a valid integer value").arg(c));
    return c.unicode() - '0';
}

// One byte per character; a character that has none is refused instead of guessed.
QByteArray singleBytes(const QString& text)
{
    // The check has to come before toLatin1, which would replace an unsupported character without
    // reporting it. Code 255 still passes and 256 throws; a character stored as a surrogate pair
    // throws as well, since both halves lie above 255.
    for (const QChar c : text)
        if (c.unicode() > 255)
            throw ConversionError(QStringLiteral("O caractere '%1' não pode ser convertido em um byte").arg(c));
    return text.toLatin1();
}

// Modulo 10 of a typed-line field: weights 2 1 from the right, digits of each product added.
int fieldDigit(const QString& line, qsizetype from, qsizetype count)
{
    int sum = 0;
    int weight = 2;
    for (qsizetype i = from + count - 1; i >= from; --i) {
        // A product has at most two digits, 18 being the largest, so p / 10 + p % 10 adds them.
        // For "18": 8 * 2 = 16 gives 7, 1 * 1 gives 1, the sum is 8 and the digit 2.
        const int p = digitAt(line, i) * weight;
        sum += p > 9 ? p / 10 + p % 10 : p;
        weight = weight == 2 ? 1 : 2;
    }
    // The outer % 10 turns the 10 that a sum ending in 0 would give into 0.
    return (10 - sum % 10) % 10;
}

}  // namespace

// ---- filling and trimming ----

QString Replica(QChar Caractere, int Quantidade)
{
    return Quantidade > 0 ? QString(Quantidade, Caractere) : QString();
}

QString RetiraEspacosEsquerda(const QString& Texto)
{
    qsizetype i = 0;
    while (i < Texto.size() && Texto.at(i) == QLatin1Char(' ')) ++i;
    return Texto.mid(i);
}

QString RetiraEspacosDireita(const QString& Texto)
{
    qsizetype n = Texto.size();
    while (n > 0 && Texto.at(n - 1) == QLatin1Char(' ')) --n;
    return Texto.left(n);
}

QString RetiraEspacos(const QString& Texto)
{
    return RetiraEspacosEsquerda(RetiraEspacosDireita(Texto));
}

QString CompletaEspacos(const QString& Texto, int Tamanho)
{
    return Replica(QLatin1Char(' '), Tamanho - int(Texto.size())) + RetiraEspacos(Texto);
}

QString CompletaZeros(const QString& Texto, int Tamanho)
{
    // As the count comes from the untrimmed text, blanks make the result shorter than Tamanho: "
    // 12" with 5 gets two zeros and gives "0012".
    return Replica(QLatin1Char('0'), Tamanho - int(Texto.size())) + RetiraEspacos(Texto);
}

QString ApagaTrecho(const QString& Texto, int Posicao, int Quantidade)
{
    // Position 0 has to be stopped here, because remove would take the resulting -1 as counting
    // from the end. A Quantidade running past the end is cut by remove: "abc" from 2 with 9 gives
    // "a".
    if (Posicao < 1 || Posicao > Texto.size() || Quantidade <= 0) return Texto;
    QString result = Texto;
    result.remove(Posicao - 1, Quantidade);
    return result;
}

QString TrocaCaractere(const QString& Texto, QChar De, QChar Para)
{
    QString result = Texto;
    result.replace(De, Para);
    return result;
}

// ---- numbers and dates ----

TDataHora DecompoeDataHora(const QDateTime& DataHora)
{
    TDataHora p;
    // An invalid date and time gives the default structure, with every part 0.
    if (!DataHora.isValid()) return p;
    const QDate d = DataHora.date();
    const QTime t = DataHora.time();
    p.Ano = std::uint16_t(d.year());
    p.Mes = std::uint16_t(d.month());
    p.Dia = std::uint16_t(d.day());
    p.Hora = std::uint16_t(t.hour());
    p.Minuto = std::uint16_t(t.minute());
    p.Segundo = std::uint16_t(t.second());
    p.Milissegundo = std::uint16_t(t.msec());
    return p;
}

QString FormataNumero15(const QString& Texto)
{
    QString digits;
    for (const QChar c : Texto)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits += c;
    // Kept as digits rather than read into a number, so no length can overflow.
    qsizetype first = 0;
    while (first < digits.size() - 1 && digits.at(first) == QLatin1Char('0')) ++first;
    // Leading zeros go first, so a long text padded with zeros can shrink back to 15 digits; more
    // than 15 significant digits are kept whole. The loop above stops before the last character,
    // so "000" keeps one zero, and an empty text does not enter it.
    digits = digits.mid(first);
    return Replica(QLatin1Char('0'), 15 - int(digits.size())) + digits;
}

double TextoParaReal(const QString& Texto, double Padrao)
{
    const auto& fs = platform::data::formatSettings();
    QString work = Texto;
    // With equal separators, removing one would also remove the decimal mark, so the step is
    // skipped. With "." for thousands and "," for decimals, "1.234,5" becomes "1234,5" and later
    // 1234.5. Grouping is not checked: "1.2" reads as 12.
    if (fs.thousandSeparator != fs.decimalSeparator) work.remove(fs.thousandSeparator);
    work = work.trimmed();
    const QString dec = QRegularExpression::escape(QString(fs.decimalSeparator));
    // The compiled pattern is kept per thread and rebuilt only when the decimal separator changes.
    // lastDec starts empty, which differs from the escaped separator, so the first call builds it.
    static thread_local QString lastDec;
    static thread_local QRegularExpression number;
    if (lastDec != dec) {
        number = QRegularExpression("^[+-]?([0-9]+(" + dec + "[0-9]*)?|" + dec + "[0-9]+)([eE][+-]?[0-9]+)?$");
        lastDec = dec;
    }
    if (!number.match(work).hasMatch()) return Padrao;
    work.replace(fs.decimalSeparator, QLatin1Char('.'));
    bool ok = false;
    const double value = work.toDouble(&ok);
    // A text can fit the pattern and still be too large for a double, such as "1e999"; it gives
    // Padrao as well.
    return ok && std::isfinite(value) ? value : Padrao;
}

// ---- check digits ----

bool ValidaCodigoBarras(const QString& Codigo)
{
    if (Codigo.size() != 44) return false;
    int sum = 0;
    int weight = 2;
    for (qsizetype i = 43; i >= 0; --i) {
        // Index 4 holds the check digit itself. It is left out of the sum and uses up no weight,
        // so the other 43 digits get weights 2 to 9, repeating from the right.
        if (i == 4) continue;
        sum += digitAt(Codigo, i) * weight;
        weight = weight == 9 ? 2 : weight + 1;
    }
    const int r = sum % 11;
    // For remainders 0 and 1 the subtraction would give 11 or 10, which are not single digits, so
    // 1 stands in; the digit is therefore never 0. A sum of 25 leaves 3 and gives 8.
    const int digit = (r == 0 || r == 1 || r == 10) ? 1 : 11 - r;
    return digit == digitAt(Codigo, 4);
}

bool ValidaLinhaDigitavel(const QString& Linha)
{
    // Dropping the three field digits from 47 leaves the 44 digits that the last step puts back
    // into bar code order.
    if (Linha.size() != 47) return false;
    // Every digit is read, so that a non-digit anywhere is reported alike.
    for (qsizetype i = 0; i < Linha.size(); ++i) digitAt(Linha, i);
    if (fieldDigit(Linha, 0, 9) != digitAt(Linha, 9) || fieldDigit(Linha, 10, 10) != digitAt(Linha, 20)
        || fieldDigit(Linha, 21, 10) != digitAt(Linha, 31))
        return false;
    // The field digits leave the due factor and amount unguarded: the general digit of the
    // bar code the line stands for covers them.
    return ValidaCodigoBarras(Linha.mid(0, 4) + Linha.mid(32, 15) + Linha.mid(4, 5) + Linha.mid(10, 10) + Linha.mid(21, 10));
}

QString CalculaDigito7(const QString& Numero)
{
    const QString n = CompletaZeros(Numero, 7);
    // CompletaZeros pads but does not cut, so this check stops longer input before the loop reads
    // exactly seven digits.
    if (n.size() != 7)
        throw ConversionError(QStringLiteral("'%1' tem mais de 7 dígitos").arg(Numero));
    static constexpr int kWeights[7] = {2, 7, 6, 5, 4, 3, 2};
    int sum = 0;
    // For "12345" the padded text is "0012345"; the products 6, 10, 12, 12 and 10 add up to 50,
    // the remainder by 11 is 6 and the digit is 5.
    for (int i = 0; i < 7; ++i) sum += digitAt(n, i) * kWeights[i];
    const int r = sum % 11;
    return QString::number(r <= 1 ? 0 : 11 - r);
}

QString Modulo11(const QString& Numero, int PesoMaximo, bool Resto)
{
    return QString::number(Resto ? platform::check::Modulo11Resto(Numero, PesoMaximo)
                                 : platform::check::DigitoModulo11(Numero, PesoMaximo));
}

int DigitoModulo(const QString& Numero, int Modulo)
{
    int sum = 0;
    int weight = 2;
    for (qsizetype i = Numero.size() - 1; i >= 0; --i) {
        const QChar c = Numero.at(i);
        // The skip comes before the weight changes, so separators do not shift it. "12-3" with
        // modulo 11 sums 3 * 2 + 2 * 3 + 1 * 4 = 16, which leaves 5 and gives 6.
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) continue;
        const int p = (c.unicode() - '0') * weight;
        if (Modulo == 10) {
            sum += p / 10 + p % 10;
            weight = weight == 2 ? 1 : 2;
        } else {
            sum += p;
            weight = weight == 9 ? 2 : weight + 1;
        }
    }
    // Tested before the remainder is taken, so a Modulo of 0 raises the error instead of reaching
    // a division by zero. It applies to a text without digits too.
    if (Modulo != 10 && Modulo != 11)
        throw ConversionError(QStringLiteral("Módulo %1 não suportado").arg(Modulo));
    const int r = sum < 1 ? 0 : sum % Modulo;
    if (Modulo == 10) return r == 0 ? 0 : 10 - r;
    return r <= 1 ? 0 : 11 - r;
}

QDate DataFatorVencimento(int Fator, const QDate& Hoje)
{
    if (Fator < 1000 || Fator > 9999 || !Hoje.isValid()) return {};
    static const QDate kBase(1997, 10, 7);
    constexpr qint64 kVolta = 9000, kAtras = 3000;
    const qint64 primeiro = Fator;   // days from the base of the factor's first turn
    const qint64 inicio = kBase.daysTo(Hoje) - kAtras;
    qint64 voltas = 0;
    // Rounds up to the fewest whole turns that bring the date to inicio or later. With Hoje 10000
    // days after the base, inicio is 7000: factor 1000 needs one turn and lands on day 10000,
    // while factor 9000 needs none.
    if (inicio > primeiro) voltas = (inicio - primeiro + kVolta - 1) / kVolta;
    return kBase.addDays(primeiro + voltas * kVolta);
}

// ---- hashes and encodings ----

TSha1Digest Sha1Texto(const QString& Texto)
{
    const QByteArray bytes = singleBytes(Texto);
    TSha1Digest digest{};
    unsigned int size = 0;
    // EVP_Digest returns 1 on success. The size must also equal the array's 20 bytes, so a partly
    // filled digest is not returned.
    if (EVP_Digest(bytes.constData(), std::size_t(bytes.size()), digest.data(), &size, EVP_sha1(), nullptr) != 1
        || size != digest.size())
        throw platform::data::DataError(QStringLiteral("Falha ao calcular o SHA-1"));
    return digest;
}

QString Sha1Hex(const TSha1Digest& Digest)
{
    static constexpr char kHex[] = "0123456789abcdef";
    QString out;
    out.reserve(40);
    for (const std::uint8_t b : Digest) {
        // The high half of the byte comes first, and each byte gives two digits even when small:
        // 10 becomes "0a".
        out += QLatin1Char(kHex[b >> 4]);
        out += QLatin1Char(kHex[b & 0x0F]);
    }
    return out;
}

QString Base64Codifica(const QString& Texto)
{
    static constexpr char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz+/";
    const QByteArray bytes = singleBytes(Texto);
    QString out;
    std::uint32_t acc = 0;
    int bits = 0;
    for (const char ch : bytes) {
        // The cast keeps bytes above 127 from being sign-extended, which would set the upper bits
        // of acc.
        acc = (acc << 8) | std::uint8_t(ch);
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out += QLatin1Char(kAlphabet[(acc >> bits) & 0x3F]);
            // Removes the bits already written, so acc holds only the 0, 2 or 4 bits left over and
            // does not grow with the text.
            acc &= (1u << bits) - 1;
        }
    }
    // Leftover bits are moved to the top of a last group and filled with zeros. "A" is 01000001:
    // 010000 gives "G", and the remaining 01 becomes 010000, a second "G".
    if (bits > 0) out += QLatin1Char(kAlphabet[(acc << (6 - bits)) & 0x3F]);
    return out;
}

// ---- the module ----

QString RetornaCaminhoModulo()
{
    Dl_info info{};
    // dladdr finds the loaded object containing this function's own address, which is why a
    // library gets its own file rather than the program's. It returns 0 on failure, and the path
    // is then empty.
    if (dladdr(reinterpret_cast<const void*>(&RetornaCaminhoModulo), &info) == 0 || info.dli_fname == nullptr)
        return {};
    const QString name = QString::fromLocal8Bit(info.dli_fname);
    // The loader names the main program as it was started; ask the kernel for its path.
    if (name.isEmpty() || !QFileInfo(name).isAbsolute()) return QFileInfo("/proc/self/exe").canonicalFilePath();
    // Symbolic links in a library's path are kept here, whereas the branch above has to resolve
    // one, since /proc/self/exe is itself a link.
    return QFileInfo(name).absoluteFilePath();
}

}  // namespace Rotinas
