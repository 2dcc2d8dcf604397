/*
 * Builds a bank slip from a title: the 44-digit bar code, the 47-digit typed line, the printed
 * form and its PDF, print or preview. What differs between banks sits in the kBancos table, whose
 * rows point to the functions for the free field, the printed number, the filling and the
 * instructions. PreencheBanco looks a row up by bank number and stores the code of the bank that
 * prints; CodigoBarra and Desenhar later find the layout by that code and the collection type, so
 * the filling comes first. GerarPDF, Imprimir and Visualizar start from Relatorio, which draws
 * through Desenhar. Values that do not fit their field raise a DataError.
 */
#include "platform/boleto/gbCobranca.h"

#include "platform/boleto/gbCobBarras.h"
#include "platform/boleto/gbCobLayout.h"
#include "platform/check/CheckDigits.h"
#include "platform/data/Errors.h"
#include "platform/data/Field.h"
#include "platform/files/PastaTrabalho.h"
#include "platform/report/Report.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cmath>

namespace platform::boleto {

namespace report = platform::report;
using platform::data::DataError;

namespace {

// Drops punctuation, so "12.345-6" becomes "123456". A text without digits gives an empty string,
// which campo then turns into a field of zeros; a value that must be present needs its own check,
// as CodigoBarra does for the nosso número.
QString soDigitos(const QString& texto)
{
    QString r;
    for (const QChar c : texto)
        if (c.isDigit()) r += c;
    return r;
}

// Pads but does not cut: "7" in 3 places is "007", while a text already longer than n comes back
// unchanged. Callers that need an exact width must limit the value first.
QString zeros(const QString& d, int n) { return d.size() >= n ? d : QString(n - d.size(), QLatin1Char('0')) + d; }

// The digits right-aligned in a field of n, zeros on the left; more digits than the field
// holds are an error rather than a bar code that pays someone else.
QString campo(const QString& texto, int n, const char* nome)
{
    // Leading zeros are given up only while the text is too long. For 4 places "01234" becomes
    // "1234", "12" becomes "0012", and "12345" raises the error.
    QString d = soDigitos(texto);
    while (d.size() > n && d.startsWith(QLatin1Char('0'))) d.remove(0, 1);
    if (d.size() > n)
        throw DataError(QStringLiteral("Boleto: %1 \"%2\" tem mais de %3 dígitos").arg(QString::fromUtf8(nome), texto).arg(n));
    return zeros(d, n);
}

// Weights 2 to 9 from the right; 0 for a remainder of 0 or 1.
int modulo11(const QString& numero) { return platform::check::DigitoModulo11(numero, 9); }
QString dv11(const QString& numero) { return QString::number(modulo11(numero)); }

// Weights 2 and 1 from the right, the digits of each product added.
int modulo10(const QString& numero)
{
    // For "79" the 9 weighs 2, giving 18 and so 1 + 8 = 9, and the 7 weighs 1; the sum 16 gives
    // the digit 10 - 6 = 4. A sum ending in 0 gives 0, since 10 would not be a single digit.
    int soma = 0, peso = 2;
    for (qsizetype i = numero.size() - 1; i >= 0; --i) {
        const int p = (numero.at(i).unicode() - '0') * peso;
        soma += p / 10 + p % 10;
        peso = 3 - peso;
    }
    return soma % 10 == 0 ? 0 : 10 - soma % 10;
}
QString dv10(const QString& numero) { return QString::number(modulo10(numero)); }

// Bradesco's nosso-número digit: weights 2 to 7, remainder 1 prints "P".
QString dvBradesco(const QString& numero)
{
    // A remainder of 1 would ask for the digit 10, hence the letter. Portfolio 19 with number
    // 00000000001 sums to 2 + 63 + 2 = 67, which leaves 1 and prints "P"; with number 00000000002
    // the sum is 69, the remainder 3 and the digit 8.
    const int r = platform::check::Modulo11Resto(numero, 7);
    if (r == 0) return QStringLiteral("0");
    if (r == 1) return QStringLiteral("P");
    return QString::number(11 - r);
}

}  // namespace

namespace {

// The 17 digits of CAIXA's nosso número: the collection ("1" registered, "2" not), "4" for a
// title the beneficiary issues, then the 15 of the title.
QString nossoNumeroCaixa(const TgbTitulo& t)
{
    // The two constants are read again one by one in livreCaixa, so they must stay at the front.
    // Number 123 in registered collection gives 14000000000000123; a CobrancaRegistrada other than
    // 0 counts as registered.
    return (t.CobrancaRegistrada == 0 ? QStringLiteral("24") : QStringLiteral("14")) + campo(t.NossoNumero, 15, "nosso número");
}

// CAIXA's beneficiary code: six digits and their check digit, or from 1.100.000 on seven
// digits that carry none.
QString beneficiarioCaixa(const TgbTitulo& t)
{
    // Both branches return seven digits, a width livreCaixa relies on for its 25. Code 123456 sums
    // to 77 with weights 2 to 7, leaves no remainder and becomes 1234560.
    if (t.Cedente.Cedente7posicoes) return campo(t.Cedente.CodigoCedente, 7, "código do beneficiário");
    const QString ben = campo(t.Cedente.CodigoCedente, 6, "código do beneficiário");
    return ben + QString::number(platform::check::DigitoModulo11(ben, 9));
}

// HSBC's unregistered collection (CNR): the due date as day of the year and the year's last
// digit, "0000" when the nosso número is not tied to the due date (identifier 5).
QString julianoCnr(const TgbTitulo& t)
{
    // The cases go from the strongest to the weakest: identifier 5 ignores the dates, a
    // DataJuliana of exactly four digits is taken as given, and otherwise the value comes from the
    // due date. 15 February 2024 is day 46, so the result is "0464".
    if (t.TipoIdentificadorBoleto == 5) return QStringLiteral("0000");
    if (soDigitos(t.DataJuliana).size() == 4) return soDigitos(t.DataJuliana);
    return zeros(QString::number(t.DataVencimento.dayOfYear()), 3) + QString::number(t.DataVencimento.year() % 10);
}

// The agreement's digits without leading zeros: its size picks the layout.
QString convenioBancoBrasil(const TgbTitulo& t)
{
    // Zeros are stripped before the size is tested, so an agreement stored as "0001234567" counts
    // as one of 7 digits. The callers derive the width of the nosso número from this size, which
    // makes the check below a precondition for them.
    QString c = soDigitos(t.Cedente.CodigoConvenio);
    while (c.startsWith(QLatin1Char('0'))) c.remove(0, 1);
    if (c.size() < 4 || c.size() > 8 || c.size() == 5)
        throw DataError(QStringLiteral("Boleto: convênio \"%1\" do Banco do Brasil deve ter 4, 6, 7 ou 8 dígitos")
                            .arg(t.Cedente.CodigoConvenio));
    return c;
}

// A 6-digit agreement with a nosso número over 5 digits takes the 17-digit form of service
// "21", which the bank allows only in portfolios 16 and 18.
bool bancoBrasilNossoNumero17(const TgbTitulo& t, const QString& convenio)
{
    // Padding must not count as length: "0000012345" has 5 digits and still fits the 11-digit
    // form, where a 6-digit agreement leaves 11 - 6 = 5 places. The portfolio is checked only once
    // the long form is really needed.
    QString nn = soDigitos(t.NossoNumero);
    while (nn.startsWith(QLatin1Char('0'))) nn.remove(0, 1);
    if (convenio.size() != 6 || nn.size() <= 5) return false;
    const QString car = campo(t.Carteira, 2, "carteira");
    if (car != QLatin1String("16") && car != QLatin1String("18"))
        throw DataError(QStringLiteral("Boleto: nosso número de 17 dígitos do Banco do Brasil só nas carteiras 16 e 18 (carteira %1)")
                            .arg(t.Carteira));
    return true;
}

// Agreements of 7 and 8 digits: six zeros, agreement and nosso número in 17, portfolio.
// Of 4 and 6: agreement and nosso número in 11, agency (4), account (8), portfolio.
QString livreBancoBrasil(const TgbTitulo& t)
{
    // The three forms each add up to 25 digits: 6 + 17 + 2 for agreements of 7 or 8, 6 + 17 + 2
    // for the long number of a 6-digit agreement, and 11 + 4 + 8 + 2 for the rest. The agreement
    // takes its share of the 17 or 11, so 7 digits leave 10 for the nosso número and 4 digits
    // leave 7.
    const QString conv = convenioBancoBrasil(t);
    const TgbContaBancaria& cb = t.Cedente.ContaBancaria;
    if (conv.size() >= 7)
        return QStringLiteral("000000") + conv + campo(t.NossoNumero, 17 - conv.size(), "nosso número") +
               campo(t.Carteira, 2, "carteira");
    if (bancoBrasilNossoNumero17(t, conv)) return conv + campo(t.NossoNumero, 17, "nosso número") + QStringLiteral("21");
    return conv + campo(t.NossoNumero, 11 - conv.size(), "nosso número") + campo(cb.CodigoAgencia, 4, "agência") +
           campo(cb.NumeroConta, 8, "conta") + campo(t.Carteira, 2, "carteira");
}

// The beneficiary (7), then the nosso número's digits 3-5, its first constant, digits 6-8,
// its second constant, digits 9-17, and the modulo 11 digit of those 24.
QString livreCaixa(const TgbTitulo& t)
{
    const QString nn = nossoNumeroCaixa(t);
    // Positions count from 0 here, so mid(2, 3) is digits 3 to 5. From 14000000000000123 the parts
    // after the beneficiary are 000, 1, 000, 4 and 000000123. The length is 7 + 3 + 1 + 3 + 1 + 9
    // = 24, and the check digit makes it 25.
    const QString sem = beneficiarioCaixa(t) + nn.mid(2, 3) + nn.at(0) + nn.mid(5, 3) + nn.at(1) + nn.mid(8, 9);
    return sem + dv11(sem);
}

// Agency 4, portfolio 2, nosso número 11, account 7 and a closing zero make the 25 digits. The
// account goes in without its check digit.
QString livreBradesco(const TgbTitulo& t)
{
    const TgbContaBancaria& cb = t.Cedente.ContaBancaria;
    return campo(cb.CodigoAgencia, 4, "agência") + campo(t.Carteira, 2, "carteira") + campo(t.NossoNumero, 11, "nosso número") +
           campo(cb.NumeroConta, 7, "conta") + QStringLiteral("0");
}

// Portfolios that carry the beneficiary's own number for the title ("seu número", 7) and the
// client code (5) in place of agency and account.
bool itauSeuNumero(const QString& carteira)
{
    // The comparison is on text, so the caller must pass the portfolio already padded to three
    // digits, as livreItau does.
    static const QStringList kCarteiras{QStringLiteral("106"), QStringLiteral("107"), QStringLiteral("122"),
                                        QStringLiteral("142"), QStringLiteral("143"), QStringLiteral("195"),
                                        QStringLiteral("196"), QStringLiteral("198")};
    return kCarteiras.contains(carteira);
}

QString livreItau(const TgbTitulo& t)
{
    const TgbContaBancaria& cb = t.Cedente.ContaBancaria;
    const QString car = campo(t.Carteira, 3, "carteira"), nn = campo(t.NossoNumero, 8, "nosso número");
    // The special portfolios give 3 + 8 + 7 + 5 and two closing digits, the others 3 + 8 + 1 + 4 +
    // 5 + 1 + 3; both make 25.
    if (itauSeuNumero(car)) {
        const QString base = car + nn + campo(t.NumeroDocumento, 7, "seu número") +
                             campo(t.Cedente.CodigoCedente, 5, "código do cliente");
        return base + dv10(base) + QStringLiteral("0");
    }
    const QString ag = campo(cb.CodigoAgencia, 4, "agência"), ct = campo(cb.NumeroConta, 5, "conta");
    // The first check digit covers agency, account, portfolio and number, in an order different
    // from the one they are written in. nnItau computes the same digit for print, so the two must
    // change together.
    return car + nn + dv10(ag + ct + car + nn) + ag + ct + dv10(ag + ct) + QStringLiteral("000");
}

// Beneficiary code (7), nosso número (13), Julian due date (4), product "2" (CNR).
QString livreHsbcCnr(const TgbTitulo& t)
{
    // The widths 7 + 13 + 4 + 1 make 25, which is why julianoCnr must return exactly four digits.
    return campo(t.Cedente.CodigoCedente, 7, "código do beneficiário") + campo(t.NossoNumero, 13, "nosso número") +
           julianoCnr(t) + QStringLiteral("2");
}

// HSBC's registered collection (CSB): nosso número with its digit (11), agency (4), account
// with its two digits (7), portfolio "00" and the collection's application code "1".
QString livreHsbcCsb(const TgbTitulo& t)
{
    const TgbContaBancaria& cb = t.Cedente.ContaBancaria;
    const QString nn = campo(t.NossoNumero, 10, "nosso número");
    // The account and its digits are joined before padding, so the zeros go in front of both:
    // account 12345 with digits 67 becomes 1234567. The lengths are 10 + 1 + 4 + 7 + 3 = 25.
    return nn + QString::number(platform::check::DigitoModulo11(nn, 7)) + campo(cb.CodigoAgencia, 4, "agência") +
           campo(cb.NumeroConta + cb.DigitoConta, 7, "conta") + QStringLiteral("001");
}

// Banestes' ASBACE key: nosso número (8), account with its digit (11), collection type
// (4 registered, 2 unregistered), bank "021", then its two check digits: modulo 10, and
// modulo 11 with weights 2 to 7, where a remainder of 1 moves the first digit on by one.
QString livreBanestes(const TgbTitulo& t)
{
    const TgbContaBancaria& cb = t.Cedente.ContaBancaria;
    const QString base = campo(t.NossoNumero, 8, "nosso número") + campo(cb.NumeroConta + cb.DigitoConta, 11, "conta") +
                         (t.CobrancaRegistrada == 0 ? QStringLiteral("2") : QStringLiteral("4")) + QStringLiteral("021");
    // The base has 8 + 11 + 1 + 3 = 23 digits, and the two check digits bring it to 25.
    int d1 = modulo10(base);
    for (;;) {
        const int r = platform::check::Modulo11Resto(base + QString::number(d1), 7);
        if (r != 1) return base + QString::number(d1) + QString::number(r == 0 ? 0 : 11 - r);
        // The first digit weighs 2, so raising it by one turns a remainder of 1 into 3 and the
        // second digit into 8. Going from 9 back to 0 takes 18 off the sum, which leaves 5 and
        // gives 6. Either way the next round ends the loop.
        d1 = (d1 + 1) % 10;
    }
}

// Banco do Brasil's digit: weights 9 down to 2 from the right, the remainder itself, 10 is "X".
QString dvBancoBrasil(const QString& numero)
{
    // For "123" the sum is 3*9 + 2*8 + 1*7 = 50, which leaves 6. For "6" it is 54, which leaves 10
    // and prints "X". After weight 2 the weights start again at 9.
    int soma = 0, peso = 9;
    for (qsizetype i = numero.size() - 1; i >= 0; --i) {
        soma += (numero.at(i).unicode() - '0') * peso;
        peso = peso == 2 ? 9 : peso - 1;
    }
    return soma % 11 == 10 ? QStringLiteral("X") : QString::number(soma % 11);
}

// A 7-digit agreement prints its 17 digits alone; the others carry the digit.
QString nnBancoBrasil(const TgbTitulo& t)
{
    // The branches follow livreBancoBrasil, so the number printed is the one in the bar code. The
    // 17-digit number of a 6-digit agreement also returns without a check digit. In the last form
    // an agreement of 8 leaves 9 places, one of 6 leaves 5 and one of 4 leaves 7.
    const QString conv = convenioBancoBrasil(t);
    if (conv.size() == 7) return conv + campo(t.NossoNumero, 10, "nosso número");
    if (bancoBrasilNossoNumero17(t, conv)) return campo(t.NossoNumero, 17, "nosso número");
    const QString nn = conv + campo(t.NossoNumero, (conv.size() == 8 ? 17 : 11) - conv.size(), "nosso número");
    return nn + QLatin1Char('-') + dvBancoBrasil(nn);
}

QString nnCaixa(const TgbTitulo& t)
{
    const QString nn = nossoNumeroCaixa(t);
    return nn + QLatin1Char('-') + dv11(nn);
}

QString nnBradesco(const TgbTitulo& t)
{
    const QString car = campo(t.Carteira, 2, "carteira"), nn = campo(t.NossoNumero, 11, "nosso número");
    // The check digit covers the portfolio as well as the number, so the same number has another
    // digit in another portfolio.
    return car + QLatin1Char('/') + nn + QLatin1Char('-') + dvBradesco(car + nn);
}

QString nnItau(const TgbTitulo& t)
{
    const TgbContaBancaria& cb = t.Cedente.ContaBancaria;
    const QString car = campo(t.Carteira, 3, "carteira"), nn = campo(t.NossoNumero, 8, "nosso número");
    // Agency and account enter the check digit although they are not printed here; the order must
    // stay that of livreItau.
    return car + QLatin1Char('/') + nn + QLatin1Char('-') +
           dv10(campo(cb.CodigoAgencia, 4, "agência") + campo(cb.NumeroConta, 5, "conta") + car + nn);
}

// The 13 digits, their modulo 11 digit, the identifier (4 tied to the due date, 5 not) and a
// second digit over the sum of those 15 digits, the beneficiary code and the due date (ddmmyy).
QString nnHsbcCnr(const TgbTitulo& t)
{
    const QString nn = campo(t.NossoNumero, 13, "nosso número");
    const QString ident = t.TipoIdentificadorBoleto == 5 ? QStringLiteral("5") : QStringLiteral("4");
    const QString base = nn + QString::number(modulo11(nn)) + ident;
    // The 15 digits and the 7-digit code are added as whole numbers, in 64 bits because 15 digits
    // do not fit in 32. The due date joins as a number too: 4 July 2010 is "040710" and adds
    // 40710. With identifier 5 the date stays out, in line with the "0000" that julianoCnr
    // returns.
    qulonglong soma = base.toULongLong() + campo(t.Cedente.CodigoCedente, 7, "código do beneficiário").toULongLong();
    if (ident == QLatin1String("4")) soma += t.DataVencimento.toString(QStringLiteral("ddMMyy")).toULongLong();
    return base + QString::number(modulo11(QString::number(soma)));
}

// The 10 digits of the bank's range and sequence, and their digit by weights 2 to 7.
QString nnHsbcCsb(const TgbTitulo& t)
{
    const QString nn = campo(t.NossoNumero, 10, "nosso número");
    // The same digit stands after these ten in the free field of livreHsbcCsb; a change of weights
    // here belongs there too.
    return nn + QLatin1Char('-') + QString::number(platform::check::DigitoModulo11(nn, 7));
}

// Banestes: the 8 digits and two modulo 11 digits, each with weights 2 to 9, the second over
// the 8 digits and the first.
QString nnBanestes(const TgbTitulo& t)
{
    const QString nn = campo(t.NossoNumero, 8, "nosso número");
    // The second digit depends on the first, so the order of these two steps is fixed. They are
    // separate from the two check digits that livreBanestes puts at the end of the bar code key.
    const QString d1 = QString::number(modulo11(nn));
    return nn + QLatin1Char('-') + d1 + QString::number(platform::check::DigitoModulo11(nn + d1, 9));
}

QString codigoCaixa(const TgbTitulo& t)
{
    const QString ben = beneficiarioCaixa(t);
    // A 6-digit code is shown with its check digit split off, so agency 1234 and code 123456 print
    // as 1234/123456-0. The 7-digit kind has no check digit to split.
    return campo(t.Cedente.ContaBancaria.CodigoAgencia, 4, "agência") + QLatin1Char('/') +
           (t.Cedente.Cedente7posicoes ? ben : ben.left(6) + QLatin1Char('-') + ben.right(1));
}

QString codigoHsbcCnr(const TgbTitulo& t) { return campo(t.Cedente.CodigoCedente, 7, "código do beneficiário"); }

QString rodapeCaixa(const TgbCodigoBarra&)
{
    return QStringLiteral("SAC CAIXA: 0800 726 0101 (informações, reclamações, sugestões e elogios)");
}

// The first 19 digits are bank 3, currency 1, check digit 1, due date factor 4 and amount 10; what
// follows is the 25-digit free field.
QString rodapeBanestes(const TgbCodigoBarra& c) { return QStringLiteral("Chave ASBACE: ") + c.Codigo.mid(19); }

// Which collection a layout serves: a bank with both has one row for each.
enum class Cobranca { Ambas, Registrada, SemRegistro };

// The fraction of the double is cut off, not rounded, before padding.
QString numeroZeros(double v, int n) { return zeros(QString::number(qint64(v)), n); }

// ---- each bank's own filling and instructions ----

void preencheSantander(TgbTitulo& t, const TgbDadosBanco& d)
{
    // The laser print keeps the code already in the title. For the other print a code of up to 7
    // characters is replaced by its numeric form padded to 7, and a longer one is left alone.
    if (!d.Laser && d.CodigoCedente.size() <= 7) t.Cedente.CodigoCedente = numeroZeros(d.CodigoCedenteNumero, 7);
}

// CAIXA's beneficiary codes from 1.100.000 on have seven positions.
void preencheCaixa(TgbTitulo& t, const TgbDadosBanco& d) { t.Cedente.Cedente7posicoes = d.CodigoCedente.size() == 7; }

void preencheDaycoval(TgbTitulo& t, const TgbDadosBanco& d)
{
    // The laser print keeps the beneficiary code, digit and agreement the title came with.
    if (d.Laser) return;
    t.Cedente.CodigoCedente = numeroZeros(d.CodigoCedenteDaycoval, 9);
    t.Cedente.DigitoCodigoCedente = d.DigitoCedenteDaycoval;
    t.Cedente.CodigoConvenio = d.OperacaoDaycoval;
}

void preencheOperacao(TgbTitulo& t, const TgbDadosBanco& d)
{
    if (!d.Laser) t.Cedente.CodigoConvenio = d.OperacaoDaycoval;
}

void preencheConvenioPagamento(TgbTitulo& t, const TgbDadosBanco& d) { t.Cedente.CodigoConvenio = d.CodigoConvenioPagamento; }

void preencheBeneficiario(TgbTitulo& t, const TgbDadosBanco& d)
{
    if (!d.Laser) t.Cedente.Nome = d.NomeBeneficiario;
}

// The contract's type, number and digit are positions 5-6, 7-13 and 14 of the company's
// identification.
void preencheContrato(TgbTitulo& t, const TgbDadosBanco& d)
{
    TgbContaBancaria& conta = t.Cedente.ContaBancaria;
    // Positions count from 0, so an identification of 00001234567890 gives type 12, number 3456789
    // and digit 0. A text that is too short gives empty parts, not an error.
    conta.TipoContrato = d.IdentificacaoEmpresa.mid(4, 2);
    conta.NumeroContrato = d.IdentificacaoEmpresa.mid(6, 7);
    conta.DigitoContrato = d.IdentificacaoEmpresa.mid(13, 1);
    if (d.CarteiraImpressaoNula) t.Carteira = QStringLiteral("CS-46");
}

// HSBC: the registered collection is CSB, the other CNR, whose beneficiary address is the
// account's own.
void preencheHsbc(TgbTitulo& t, const TgbDadosBanco& d)
{
    // The address is replaced before the portfolio is settled; registered titles keep the one they
    // came with.
    if (d.CobrancaRegistrada == 0) {
        t.Cedente.Endereco.Rua = d.EnderecoCedente;
        t.Cedente.Endereco.Complemento = d.ComplementoCedente;
    }
    // A missing print portfolio comes first and is filled from the collection, where a value other
    // than 1 counts as CNR. If a print portfolio exists, it is overwritten only when the
    // collection type is missing; otherwise the title keeps its own.
    if (d.CarteiraImpressaoNula) t.Carteira = d.CobrancaRegistrada == 1 ? QStringLiteral("CSB") : QStringLiteral("CNR");
    else if (d.SemTipoCobranca && d.CobrancaRegistrada == 1) t.Carteira = QStringLiteral("CSB");
    else if (d.SemTipoCobranca && d.CobrancaRegistrada == 0) t.Carteira = QStringLiteral("CNR");
}

void preencheCarteira19(TgbTitulo& t, const TgbDadosBanco&) { t.Carteira = QStringLiteral("19"); }

void preencheCarteiraMetodoH(TgbTitulo& t, const TgbDadosBanco& d)
{
    if (d.CarteiraImpressaoNula && d.MetodoFaturamento == QLatin1String("METODO_H")) t.Carteira = QStringLiteral("02");
}

// Runs for the correspondent bank's row, not for the title's own bank, and after the latter has
// done its filling.
void correspondenteRazaoSocial(TgbTitulo& t, const TgbDadosBanco& d) { t.Cedente.RazaoSocial = d.CedenteEmpresa; }

bool semObservacaoMetodoE(const TgbDadosBanco& d)
{
    // An observation of the title's own switches the method's standard wording off.
    return d.MetodoFaturamento == QLatin1String("METODO_E") && !d.PossuiObservacao;
}

// Banco do Brasil prints no general line of method E (the laser print does).
bool instrucoesBancoBrasil(TgbTitulo& t, const TgbDadosBanco& d)
{
    // True with no instruction added is a valid result here: the title has been handled and its
    // kind set to invoice. On false the title has not been changed.
    if (!semObservacaoMetodoE(d) || d.Laser || d.CorrespondenteSemInstrucoes) return false;
    t.EspecieDocumento = TEspecieDocumento::edFatura;
    return true;
}

bool instrucoesContrato(TgbTitulo& t, const TgbDadosBanco& d)
{
    if (!semObservacaoMetodoE(d)) return false;
    // Option 2 leaves out the late charge line, but the protest line and the document kind are
    // still set.
    if (d.OpcaoValor != 2) t.Instrucoes << QStringLiteral("Apos o vencimento cobrar ") + d.Multa + QStringLiteral("%");
    t.Instrucoes << QStringLiteral("Sujeito a protesto apos 05 dias do vencimento");
    t.EspecieDocumento = TEspecieDocumento::edFatura;
    return true;
}

// Method H: the daily amount is MULTA % of the value; the credit is pledged to BBM.
bool instrucoesBbm(TgbTitulo& t, const TgbDadosBanco& d)
{
    if (d.MetodoFaturamento != QLatin1String("METODO_H")) return false;
    // With a percentage of 0.2 and a value of 1500 the daily amount is 0.2 * 1500 / 100 = 3.00.
    // Option 2 drops this line and keeps the pledge line.
    if (d.OpcaoValor != 2)
        t.Instrucoes << QStringLiteral("Após o vencimento cobrar R$") +
                            platform::data::formatFloat(QStringLiteral(",0.00"), d.PercentualMulta * d.Valor / 100) +
                            QStringLiteral(" diários, referentes a mora.");
    t.Instrucoes << QStringLiteral("Crédito empenhado ao banco BBM o pagamento somente pode ser feito por este boleto.");
    t.EspecieDocumento = TEspecieDocumento::edFatura;
    return true;
}

// Everything that differs from bank to bank; everything else is the one form and the one
// filling every bank shares. A bank without a free field of its own prints through the bank
// its code names, or not at all ("O banco %1 não está disponível").
struct BancoBoleto {
    int numero;                                       // the title's bank
    const char* codigo;                               // the bank the form prints
    const char* nome;
    Cobranca cobranca;
    QString (*campoLivre)(const TgbTitulo&);          // the 25 digits after the value; null: no form of its own
    QString (*nossoNumero)(const TgbTitulo&);         // as printed
    QString (*codigoBeneficiario)(const TgbTitulo&);  // null: agency and account
    QString (*rodape)(const TgbCodigoBarra&);         // null: no line above the bar code
    const char* localPagamento;                       // null: the general instruction
    // Null when the shared filling is enough. PreencheBanco calls it after storing the bank code.
    void (*preenche)(TgbTitulo&, const TgbDadosBanco&);
    // Adds the bank's own instruction lines and document kind; false means it did not apply. Null
    // counts as false.
    bool (*instrucoes)(TgbTitulo&, const TgbDadosBanco&);
    // Called when this bank is the correspondent of another bank's title.
    void (*comoCorrespondente)(TgbTitulo&, const TgbDadosBanco&);
    bool correspondenteSemInstrucoes;
};

// The values are positional, so they must follow the field order of BancoBoleto. A row with a free
// field also needs a nossoNumero function, since NossoNumeroImpresso calls it without a test.
// Banks 107 and 741 carry the code 237 and therefore print on that bank's form. Bank 399 has one
// row for each collection; both name the same filling function, because a lookup by number stops
// at the first.
const BancoBoleto kBancos[] = {
    {1, "001", "Banco do Brasil", Cobranca::Ambas, livreBancoBrasil, nnBancoBrasil, nullptr, nullptr, nullptr, nullptr,
     instrucoesBancoBrasil, nullptr, false},
    {21, "021", "Banestes", Cobranca::Ambas, livreBanestes, nnBanestes, nullptr, rodapeBanestes, nullptr, nullptr, nullptr, nullptr,
     false},
    {33, "033", "Santander", Cobranca::Ambas, nullptr, nullptr, nullptr, nullptr, nullptr, preencheSantander, nullptr, nullptr, false},
    {104, "104", "CAIXA", Cobranca::Ambas, livreCaixa, nnCaixa, codigoCaixa, rodapeCaixa, nullptr, preencheCaixa, nullptr, nullptr,
     false},
    {107, "237", "BBM", Cobranca::Ambas, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, instrucoesBbm, nullptr, false},
    {224, "224", "Fibra", Cobranca::Ambas, nullptr, nullptr, nullptr, nullptr, nullptr, preencheOperacao, nullptr, nullptr, false},
    {237, "237", "Bradesco", Cobranca::Ambas, livreBradesco, nnBradesco, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, false},
    {246, "246", "ABC Brasil", Cobranca::Ambas, nullptr, nullptr, nullptr, nullptr, nullptr, preencheConvenioPagamento, nullptr,
     nullptr, false},
    {320, "320", "China Construction Bank", Cobranca::Ambas, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
     correspondenteRazaoSocial, true},
    {341, "341", "Itaú", Cobranca::Ambas, livreItau, nnItau, nullptr, nullptr, "APÓS O VENCIMENTO PAGUE SOMENTE NO ITAÚ", nullptr,
     nullptr, nullptr, false},
    {399, "399", "HSBC", Cobranca::SemRegistro, livreHsbcCnr, nnHsbcCnr, codigoHsbcCnr, nullptr, nullptr, preencheHsbc, nullptr,
     nullptr, false},
    {399, "399", "HSBC", Cobranca::Registrada, livreHsbcCsb, nnHsbcCsb, nullptr, nullptr, nullptr, preencheHsbc, nullptr, nullptr,
     false},
    {422, "422", "Safra", Cobranca::Ambas, nullptr, nullptr, nullptr, nullptr, nullptr, preencheCarteiraMetodoH, nullptr, nullptr,
     false},
    {453, "453", "Rural", Cobranca::Ambas, nullptr, nullptr, nullptr, nullptr, nullptr, preencheContrato, instrucoesContrato, nullptr,
     false},
    {604, "604", "Industrial do Brasil", Cobranca::Ambas, nullptr, nullptr, nullptr, nullptr, nullptr, preencheBeneficiario, nullptr,
     nullptr, false},
    {643, "643", "Pine", Cobranca::Ambas, nullptr, nullptr, nullptr, nullptr, nullptr, preencheConvenioPagamento, nullptr, nullptr,
     false},
    {707, "707", "Daycoval", Cobranca::Ambas, nullptr, nullptr, nullptr, nullptr, nullptr, preencheDaycoval, nullptr, nullptr, false},
    {741, "237", "Ribeirão Preto", Cobranca::Ambas, nullptr, nullptr, nullptr, nullptr, nullptr, preencheCarteira19, nullptr, nullptr,
     false},
};

// The bank's row for the title's bank number; null for a bank the table does not carry.
const BancoBoleto* bancoDoTitulo(int numero)
{
    // The first row wins, so for 399 this is the unregistered row whatever the title's collection.
    // Use it for what both rows share, and layoutBanco for the form itself.
    for (const BancoBoleto& b : kBancos)
        if (b.numero == numero) return &b;
    return nullptr;
}

// The row whose form prints a title of this bank code and collection.
const BancoBoleto* layoutBanco(const QString& codigo, int cobrancaRegistrada)
{
    // Rows without a free field are skipped, so code 237 finds the bank's own row and not that of
    // 107, which comes earlier. For 399 the collection decides: with CobrancaRegistrada 1 the
    // unregistered row fails the comparison and the next one matches.
    for (const BancoBoleto& b : kBancos)
        if (b.campoLivre && codigo == QLatin1String(b.codigo) &&
            (b.cobranca == Cobranca::Ambas || (b.cobranca == Cobranca::SemRegistro) == (cobrancaRegistrada == 0)))
            return &b;
    return nullptr;
}

const BancoBoleto& layoutDisponivel(const TgbTitulo& t)
{
    // Works on the code PreencheBanco stored, not on the title's original bank number. A bank that
    // is in the table but has no form under its code, such as 033, ends in the error just like an
    // unknown one.
    const QString codigo = t.Cedente.ContaBancaria.Banco.Codigo();
    const BancoBoleto* b = layoutBanco(codigo, t.CobrancaRegistrada);
    if (!b) throw DataError(QStringLiteral("O banco %1 não está disponível").arg(codigo));
    return *b;
}

}  // namespace

void PreencheBanco(int banco, TgbTitulo& titulo, const TgbDadosBanco& dados)
{
    const BancoBoleto* b = bancoDoTitulo(banco);
    // Bank 741 is stored as 237, the bank whose form it uses. A number missing from the table is
    // kept as it is, so the error comes later, when the layout is looked up.
    titulo.Cedente.ContaBancaria.Banco.setCodigo(b ? QString::fromLatin1(b->codigo) : QString::number(banco));
    if (b && b->preenche) b->preenche(titulo, dados);
    bool ok = false;
    // An empty or non-numeric correspondent means there is none. This step comes last, so its
    // values replace those the title's own bank has filled in.
    const int correspondente = titulo.Cedente.ContaBancaria.BancoCorrespondente.toInt(&ok);
    const BancoBoleto* c = ok ? bancoDoTitulo(correspondente) : nullptr;
    if (c && c->comoCorrespondente) c->comoCorrespondente(titulo, dados);
}

QString LocalPagamentoBanco(int banco)
{
    const BancoBoleto* b = bancoDoTitulo(banco);
    return b && b->localPagamento ? QString::fromUtf8(b->localPagamento) : QStringLiteral("PAGÁVEL EM QUALQUER BANCO ATÉ O VENCIMENTO");
}

bool CorrespondenteSemInstrucoes(const QString& correspondente)
{
    bool ok = false;
    const int n = correspondente.toInt(&ok);
    const BancoBoleto* c = ok ? bancoDoTitulo(n) : nullptr;
    // False for an empty, non-numeric or unknown correspondent as well as for a known one that
    // allows instructions.
    return c && c->correspondenteSemInstrucoes;
}

bool InstrucoesBanco(int banco, TgbTitulo& titulo, const TgbDadosBanco& dados)
{
    // The lookup uses the title's own bank number, so 107 gets its own wording although its form
    // is printed under 237.
    const BancoBoleto* b = bancoDoTitulo(banco);
    return b && b->instrucoes && b->instrucoes(titulo, dados);
}

QList<int> BancosConhecidos()
{
    QList<int> l;
    for (const BancoBoleto& b : kBancos)
        if (!l.contains(b.numero)) l << b.numero;
    return l;
}

QString NomeBanco(const QString& codigo)
{
    // Goes by the printed code, so a title of bank 107 shows the name of 237. A code without a
    // form of its own gives an empty name.
    for (const BancoBoleto& b : kBancos)
        if (b.campoLivre && codigo == QLatin1String(b.codigo)) return QString::fromUtf8(b.nome);
    return QString();
}

namespace {

QString dinheiro(double v) { return platform::data::formatFloat(QStringLiteral(",0.00"), v); }

QString especie(TEspecieDocumento e)
{
    switch (e) {
    case TEspecieDocumento::edDuplicataMercantil: return QStringLiteral("DM");
    case TEspecieDocumento::edDuplicataMercantialIndicacao: return QStringLiteral("DMI");
    case TEspecieDocumento::edFatura: return QStringLiteral("FAT");
    case TEspecieDocumento::edRecibo: return QStringLiteral("RC");
    }
    return QString();
}

QString documentoPessoa(const TgbPessoa& p)
{
    const QString d = soDigitos(p.NumeroCPFCGC);
    if (d.isEmpty()) return QString();
    const bool fisica = p.TipoInscricao == TTipoInscricao::tiPessoaFisica;
    // A person's number of up to 11 digits is padded to 11: 1234567890 prints as CPF:
    // 012.345.678-90. With more digits it falls through to the company format even if the type
    // says person.
    if (fisica && d.size() <= 11) {
        const QString c = zeros(d, 11);
        return QStringLiteral("CPF: %1.%2.%3-%4").arg(c.mid(0, 3), c.mid(3, 3), c.mid(6, 3), c.mid(9, 2));
    }
    // Of more than 14 digits the last 14 are kept; fewer are padded with zeros on the left.
    const QString c = d.size() > 14 ? d.right(14) : zeros(d, 14);
    return QStringLiteral("CNPJ: %1.%2.%3/%4-%5").arg(c.mid(0, 2), c.mid(2, 3), c.mid(5, 3), c.mid(8, 4), c.mid(12, 2));
}

// The instruction lines broken to the width of the printed field.
QStringList linhasInstrucao(const QStringList& instrucoes)
{
    QStringList r;
    for (QString bloco : instrucoes) {
        // The pair is replaced before the single carriage return, or each Windows line end would
        // become two breaks and print an empty line.
        bloco.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        for (QString linha : bloco.split(QLatin1Char('\n'))) {
            if (linha.isEmpty()) {
                r << QString();
                continue;
            }
            while (linha.size() > TgbTitulo::kLarguraInstrucao) {
                // The search runs backwards from the limit itself, so a word that ends exactly
                // there stays on the line. With a limit of 10, "pagar no banco" breaks at position
                // 8 into "pagar no" and "banco".
                int corte = linha.lastIndexOf(QLatin1Char(' '), TgbTitulo::kLarguraInstrucao);
                // Without a usable space the word is cut at the limit. A cut at 0 would take
                // nothing off the line and the loop would not end.
                if (corte <= 0) corte = TgbTitulo::kLarguraInstrucao;
                r << linha.left(corte).trimmed();
                linha = linha.mid(corte).trimmed();
            }
            r << linha;
        }
    }
    return r;
}

// The form's boxes through a pen.
class Desenho {
public:
    // Keeps a reference, so the pen must outlive this object.
    explicit Desenho(Pincel& p) : p_(p) {}

    void linha(double x1, double y1, double x2, double y2, double w = 0.2) { p_.linha(x1, y1, x2, y2, w); }
    void texto(double x, double y, double w, double h, const QString& t, double pt, bool negrito = false,
               Qt::Alignment a = Qt::AlignLeft | Qt::AlignVCenter, bool quebra = false)
    {
        p_.texto(QRectF(x, y, w, h), t, pt, negrito, a, quebra);
    }
    // A labelled box: its caption at the top, the value below, the box's left and bottom rules.
    void caixa(double x, double y, double w, double h, const QString& legenda, const QString& valor,
               Qt::Alignment a = Qt::AlignLeft, bool negrito = false)
    {
        linha(x, y + h, x + w, y + h);
        // A box at the left edge gets no left rule, which leaves the form open on that side.
        if (x > 0.01) linha(x, y, x, y + h);
        texto(x + 0.8, y + 0.2, w - 1.6, 2.6, legenda, 5);
        // The caption takes the top 2.6 mm and the value the rest: in a box 8 mm high that is 5.2
        // mm, ending 0.2 mm above the bottom rule.
        texto(x + 0.8, y + 2.6, w - 1.6, h - 2.8, valor, 8, negrito, a | Qt::AlignVCenter);
    }
    void barras(double x, double y, double altura, double modulo, const QVector<Barra>& barras)
    {
        // Modules become millimetres only here. A bar starting at module 4 and 3 wide, at 0.254
        // mm, begins 1.016 mm from x and is 0.762 mm wide.
        for (const Barra& b : barras) p_.barra(QRectF(x + b.inicio * modulo, y, b.largura * modulo, altura));
    }
    // The bank's logo area: its logo when it has one, else its name.
    void logo(double x, double y, double w, double h, const TgbBanco& banco)
    {
        if (!banco.Logotipo.isNull()) {
            // The logo keeps its proportions within the area. A 400 by 100 image in 40 by 7 mm has
            // the ratio 4, so it is drawn 24 mm wide and 6 mm high; a very wide one is held to the
            // area's width and gets lower instead.
            const double ar = double(banco.Logotipo.width()) / std::max(1, banco.Logotipo.height());
            const double lw = std::min(w, (h - 1) * ar);
            p_.imagem(QRectF(x, y + 0.5, lw, lw / ar), banco.Logotipo);
        } else {
            // A long name in a smaller type, to stay inside the area.
            const QString nome = NomeBanco(banco.Codigo());
            texto(x, y, w, h, nome, nome.size() > 10 ? 10 : 13, true);
        }
    }

private:
    Pincel& p_;
};

constexpr double kLargura = kLarguraBoleto;
// A digit has two wide and three narrow elements, 2 * 3 + 3 = 9 modules, so 44 digits take 396;
// the start code adds 4 and the stop code 5.
constexpr double kModulo = 0.254;         // narrow element, mm: 405 modules fill 103 mm

}  // namespace

void TgbBanco::setCodigo(const QString& codigo)
{
    const QString d = codigo.trimmed();
    bool ok = false;
    const int n = d.toInt(&ok);
    // Layouts are found by comparing three-digit text, so "1" must become "001". Zero gives an
    // empty code, and a text that is not a number is kept, trimmed.
    codigo_ = ok ? (n == 0 ? QString() : zeros(QString::number(n), 3)) : d;
}

TgbTitulo::TgbTitulo() = default;
TgbTitulo::~TgbTitulo() = default;

int FatorVencimento(const QDate& vencimento)
{
    // The factor has exactly four digits, which the bar code counts on. 3 July 2000 is day 1000
    // and 21 February 2025 day 9999; the next day is 10000 and starts again at (10000 - 10000) %
    // 9000 + 1000 = 1000. From then on the cycle repeats after 9000 days, so a factor alone no
    // longer identifies one date.
    const qint64 dias = QDate(1997, 10, 7).daysTo(vencimento);
    if (dias < 1000) throw DataError(QStringLiteral("Boleto: vencimento %1 fora da faixa do código de barras")
                                         .arg(vencimento.toString(QStringLiteral("dd/MM/yyyy"))));
    return dias <= 9999 ? int(dias) : int((dias - 10000) % 9000 + 1000);
}

TgbCodigoBarra TgbTitulo::CodigoBarra() const
{
    // The bank is checked first, so a bank without a form is reported ahead of missing data in the
    // title.
    const BancoBoleto& layout = layoutDisponivel(*this);
    const QString banco = QString::fromLatin1(layout.codigo);
    if (soDigitos(NossoNumero).isEmpty()) throw DataError(QStringLiteral("Boleto: nosso número não informado"));
    if (!DataVencimento.isValid()) throw DataError(QStringLiteral("Boleto: data de vencimento não informada"));
    // Rounded because binary fractions fall short: 19.99 * 100 is slightly below 1999, and cutting
    // it off would lose a cent. The limit below is what ten digits can hold.
    const qint64 centavos = std::llround(ValorDocumento * 100);
    if (centavos < 0 || centavos > 9999999999LL) throw DataError(QStringLiteral("Boleto: valor do documento inválido"));
    const QString livre = layout.campoLivre(*this);

    // 43 digits: bank 3, currency 1, factor 4, amount 10 and free field 25. The check digit is
    // computed over these and then inserted as the fifth digit.
    const QString semDv = banco + QStringLiteral("9") + QString::number(FatorVencimento(DataVencimento)) +
                          zeros(QString::number(centavos), 10) + livre;
    const int dv = modulo11(semDv);
    TgbCodigoBarra r;
    // This position does not allow 0, so a computed 0 is written as 1.
    r.Codigo = semDv.left(4) + QString::number(dv == 0 ? 1 : dv) + semDv.mid(4);
    // The typed line orders the digits differently: bank and currency with the first 5 of the free
    // field, then 10 and 10 more. With their modulo 10 digits the fields are 10, 11 and 11 long,
    // and the general check digit, factor and amount add 1 + 14, which makes 47.
    const QString c1 = r.Codigo.left(4) + livre.left(5), c2 = livre.mid(5, 10), c3 = livre.mid(15, 10);
    const QString f1 = c1 + dv10(c1), f2 = c2 + dv10(c2), f3 = c3 + dv10(c3);
    const QString digitos = f1 + f2 + f3 + r.Codigo.mid(4, 1) + r.Codigo.mid(5, 14);
    // Catches a free field that is not 25 digits long, before a code with shifted positions could
    // be drawn.
    if (r.Codigo.size() != 44 || digitos.size() != 47)
        throw DataError(QStringLiteral("Boleto: código de barras inconsistente (%1)").arg(r.Codigo));
    r.LinhaDigitavel = f1.left(5) + QLatin1Char('.') + f1.mid(5) + QLatin1Char(' ') + f2.left(5) + QLatin1Char('.') +
                       f2.mid(5) + QLatin1Char(' ') + f3.left(5) + QLatin1Char('.') + f3.mid(5) + QLatin1Char(' ') +
                       r.Codigo.mid(4, 1) + QLatin1Char(' ') + r.Codigo.mid(5, 14);
    return r;
}

QString TgbTitulo::NossoNumeroImpresso() const
{
    // Does not raise for a bank without a form but returns the number as entered, unlike
    // CodigoBarra. Data that does not fit its field can still raise from the bank's function.
    const BancoBoleto* b = layoutBanco(Cedente.ContaBancaria.Banco.Codigo(), CobrancaRegistrada);
    return b ? b->nossoNumero(*this) : NossoNumero;
}

void TgbTitulo::Desenhar(Pincel& pincel, QStringList* MensagemInstrucao) const
{
    // Comes before the first stroke, so a title that cannot be encoded raises with nothing drawn.
    const TgbCodigoBarra cb = CodigoBarra();
    const TgbContaBancaria& conta = Cedente.ContaBancaria;
    const BancoBoleto& layout = layoutDisponivel(*this);
    const QString banco = conta.Banco.Codigo();
    // The bank code carries its own modulo 11 digit: for 237 the sum is 14 + 9 + 8 = 31, the
    // remainder 9 and the digit 2, printed as 237-2.
    const QString codigoBanco = banco + QLatin1Char('-') + dv11(banco);
    const QString agenciaCodigo =
        layout.codigoBeneficiario
            ? layout.codigoBeneficiario(*this)
            : conta.CodigoAgencia + (conta.DigitoAgencia.isEmpty() ? QString() : QLatin1Char('-') + conta.DigitoAgencia) +
                  QLatin1Char('/') + conta.NumeroConta +
                  (conta.DigitoConta.isEmpty() ? QString() : QLatin1Char('-') + conta.DigitoConta);
    const QString nossoNumero = NossoNumeroImpresso();
    const QString vencimento = DataVencimento.toString(QStringLiteral("dd/MM/yyyy"));
    const QString valor = dinheiro(ValorDocumento);
    const QString beneficiario = Cedente.Nome + (documentoPessoa(Cedente).isEmpty() ? QString() : QStringLiteral(" - ") + documentoPessoa(Cedente));
    const QString pagador = Sacado.Nome + QStringLiteral(" - ") + documentoPessoa(Sacado);
    const QString enderecoPagador = Sacado.Endereco.Rua + QStringLiteral(" - ") + Sacado.Endereco.Bairro +
                                    QStringLiteral(" - CEP: ") + Sacado.Endereco.CEP + QStringLiteral(" - ") +
                                    Sacado.Endereco.Cidade + QLatin1Char('/') + Sacado.Endereco.Estado;
    const QStringList instrucoes = linhasInstrucao(Instrucoes);
    // The caller gets the lines as wrapped for print, not the original texts; null means it does
    // not want them.
    if (MensagemInstrucao) *MensagemInstrucao = instrucoes;

    Desenho d(pincel);

    // Payer's receipt.
    double y = 0;
    // From here on y is the top of the current row and grows by that row's height, so a change in
    // one height moves everything below it.
    d.logo(0, y, 40, 7, conta.Banco);
    d.texto(42, y, 20, 7, codigoBanco, 13, true, Qt::AlignCenter);
    d.linha(41, y, 41, y + 7, 0.5);
    d.linha(63, y, 63, y + 7, 0.5);
    d.texto(64, y, kLargura - 64, 7, QStringLiteral("Recibo do Pagador"), 9, true, Qt::AlignRight | Qt::AlignVCenter);
    d.linha(0, y + 7, kLargura, y + 7, 0.5);
    y += 7;
    d.caixa(0, y, 110, 8, QStringLiteral("Beneficiário"), beneficiario);
    d.caixa(110, y, 40, 8, QStringLiteral("Agência/Código do Beneficiário"), agenciaCodigo);
    d.caixa(150, y, 40, 8, QStringLiteral("Vencimento"), vencimento, Qt::AlignRight, true);
    y += 8;
    d.caixa(0, y, 110, 8, QStringLiteral("Pagador"), pagador);
    d.caixa(110, y, 40, 8, QStringLiteral("Nosso Número"), nossoNumero);
    d.caixa(150, y, 40, 8, QStringLiteral("(=) Valor do Documento"), valor, Qt::AlignRight, true);
    y += 8;
    d.caixa(0, y, 110, 8, QStringLiteral("Número do Documento"), NumeroDocumento);
    d.caixa(110, y, 80, 8, QStringLiteral("Autenticação Mecânica"), QString());
    y += 8;
    // The optional typed line pushes the cut line and the whole slip down by 6 mm.
    if (Cedente.LinhaDigitavelRecibPagador == 1) {
        d.texto(0, y + 1, kLargura, 5, cb.LinhaDigitavel, 9, true, Qt::AlignRight | Qt::AlignVCenter);
        y += 6;
    }
    y += 6;
    // Dashes of 1.5 mm start 3 mm apart; the last starts at 189 and is cut at the form's edge,
    // 190.
    for (double x = 0; x < kLargura; x += 3) d.linha(x, y, std::min(x + 1.5, kLargura), y, 0.2);
    d.texto(0, y + 0.5, kLargura, 3, QStringLiteral("Corte na linha pontilhada"), 5, false, Qt::AlignRight | Qt::AlignTop);
    y += 8;

    // The compensation slip.
    d.logo(0, y, 40, 8, conta.Banco);
    d.texto(42, y, 20, 8, codigoBanco, 13, true, Qt::AlignCenter);
    d.linha(41, y, 41, y + 8, 0.5);
    d.linha(63, y, 63, y + 8, 0.5);
    d.texto(64, y, kLargura - 64, 8, cb.LinhaDigitavel, 10, true, Qt::AlignRight | Qt::AlignVCenter);
    d.linha(0, y + 8, kLargura, y + 8, 0.5);
    y += 8;
    // The slip has a left part of 140 mm and a right column of 50. The boxes of a left row must
    // add up to 140, as 26 + 38 + 22 + 14 + 40 do.
    const double dir = 140, larg = kLargura - dir;
    d.caixa(0, y, dir, 8, QStringLiteral("Local de Pagamento"), LocalPagamento);
    d.caixa(dir, y, larg, 8, QStringLiteral("Vencimento"), vencimento, Qt::AlignRight, true);
    y += 8;
    // The beneficiary's address goes under its name where the account prints one.
    QString enderecoBeneficiario = Cedente.EnderecoCedente;
    // A ready-made address wins. Otherwise it is joined from its parts, and blank ones are skipped
    // so that no stray hyphens appear between the rest.
    if (enderecoBeneficiario.isEmpty()) {
        QStringList partes;
        for (const QString& parte : {Cedente.Endereco.Rua, Cedente.Endereco.Complemento, Cedente.Endereco.Bairro,
                                     Cedente.Endereco.CEP, Cedente.Endereco.Cidade, Cedente.Endereco.Estado})
            if (!parte.trimmed().isEmpty()) partes << parte;
        enderecoBeneficiario = partes.join(QStringLiteral(" - "));
    }
    // The row grows from 8 to 11 mm for the address line. The right column's box takes the same
    // height, so the rules of both sides still meet.
    const double alturaBeneficiario = enderecoBeneficiario.isEmpty() ? 8 : 11;
    // Drawn with an empty value because the box would centre the name in its full height and run
    // into the address; the name is placed separately below.
    d.caixa(0, y, dir, alturaBeneficiario, QStringLiteral("Beneficiário"), QString());
    d.texto(0.8, y + 2.6, dir - 1.6, 5.2, beneficiario, 8);
    if (!enderecoBeneficiario.isEmpty()) d.texto(0.8, y + 7.4, dir - 1.6, 3.4, enderecoBeneficiario, 6.5);
    d.caixa(dir, y, larg, alturaBeneficiario, QStringLiteral("Agência/Código do Beneficiário"), agenciaCodigo, Qt::AlignRight);
    y += alturaBeneficiario;
    d.caixa(0, y, 26, 8, QStringLiteral("Data do Documento"), DataDocumento.toString(QStringLiteral("dd/MM/yyyy")));
    d.caixa(26, y, 38, 8, QStringLiteral("Número do Documento"), NumeroDocumento);
    d.caixa(64, y, 22, 8, QStringLiteral("Espécie Doc."), especie(EspecieDocumento));
    d.caixa(86, y, 14, 8, QStringLiteral("Aceite"), AceiteDocumento == TAceiteDocumento::adSim ? QStringLiteral("S") : QStringLiteral("N"));
    d.caixa(100, y, 40, 8, QStringLiteral("Data do Processamento"),
            DataProcessamento.date().toString(QStringLiteral("dd/MM/yyyy")));
    d.caixa(dir, y, larg, 8, QStringLiteral("Nosso Número"), nossoNumero, Qt::AlignRight);
    y += 8;
    d.caixa(0, y, 26, 8, QStringLiteral("Uso do Banco"), conta.UsoBanco);
    d.caixa(26, y, 20, 8, QStringLiteral("Carteira"), Carteira);
    d.caixa(46, y, 18, 8, QStringLiteral("Espécie"), QStringLiteral("R$"));
    d.caixa(64, y, 36, 8, QStringLiteral("Quantidade"), QString());
    d.caixa(100, y, 40, 8, QStringLiteral("Valor"), QString());
    d.caixa(dir, y, larg, 8, QStringLiteral("(=) Valor do Documento"), valor, Qt::AlignRight, true);
    y += 8;
    // Equal to the five right-hand boxes of 8 mm beside it; a change in their number or height
    // must be made here too.
    const double alturaInstrucoes = 40;
    d.texto(0.8, y + 0.2, dir - 1.6, 2.6,
            QStringLiteral("Instruções (Texto de responsabilidade do beneficiário)"), 5);
    d.texto(0.8, y + 3, dir - 1.6, alturaInstrucoes - 3.2, instrucoes.join(QLatin1Char('\n')), 6.5, false,
            Qt::AlignLeft | Qt::AlignTop, true);
    d.linha(0, y + alturaInstrucoes, dir, y + alturaInstrucoes);
    // Three separate reductions are printed as one amount; at zero the box stays empty instead of
    // showing 0,00.
    const double desconto = ValorDesconto + ValorAbatimento + DescontoAbatimento;
    const QString linhasDir[5][2] = {
        {QStringLiteral("(-) Desconto/Abatimento"), desconto > 0 ? dinheiro(desconto) : QString()},
        {QStringLiteral("(-) Outras Deduções"), QString()},
        {QStringLiteral("(+) Mora/Multa"), QString()},
        {QStringLiteral("(+) Outros Acréscimos"), QString()},
        {QStringLiteral("(=) Valor Cobrado"), QString()}};
    for (int i = 0; i < 5; ++i) d.caixa(dir, y + i * 8, larg, 8, linhasDir[i][0], linhasDir[i][1], Qt::AlignRight);
    y += alturaInstrucoes;
    d.texto(0.8, y + 0.2, 30, 2.6, QStringLiteral("Pagador"), 5);
    d.texto(12, y + 0.5, kLargura - 13, 3.5, pagador, 7.5);
    d.texto(12, y + 4, kLargura - 13, 3.5, enderecoPagador, 7.5);
    // Without a guarantor's name the field stays blank; the test keeps a lone hyphen from being
    // printed.
    const QString avalista = SacadoAvalista.Nome.isEmpty()
                                 ? QString()
                                 : SacadoAvalista.Nome + QStringLiteral(" - ") + documentoPessoa(SacadoAvalista);
    d.texto(0.8, y + 8, 30, 3, QStringLiteral("Sacador/Avalista"), 5);
    d.texto(20, y + 7.8, kLargura - 21, 3.5, avalista, 7);
    d.linha(0, y + 12, kLargura, y + 12, 0.5);
    y += 12;
    d.texto(kLargura - 70, y + 0.5, 70, 3, QStringLiteral("Autenticação Mecânica - Ficha de Compensação"), 5, false,
            Qt::AlignRight | Qt::AlignTop);
    // The footer may use 120 mm, which is just where the right-aligned text begins: 190 - 70 =
    // 120.
    if (layout.rodape) d.texto(0, y + 0.5, 120, 3, layout.rodape(cb), 5, false, Qt::AlignLeft | Qt::AlignTop);
    // With the taller beneficiary row and the optional typed line the bars end 163.5 mm from the
    // top, well within the band's height of 270.
    d.barras(0, y + 4.5, 13, kModulo, BarrasIntercalado2de5(cb.Codigo));
}

std::unique_ptr<report::Report> TgbTitulo::Relatorio(QStringList* MensagemInstrucao) const
{
    auto r = std::make_unique<report::Report>();
    r->Title = QStringLiteral("Boleto ") + NossoNumeroImpresso();
    // The 190 mm form and two margins of 10 fill the 210 mm width of an A4 page; its 270 mm and
    // the same margins need 290 of the 297.
    r->Margins = QMarginsF(10, 10, 10, 10);
    report::Band& band = r->Detail();
    band.Height = kAlturaBoleto;
    PincelBanda pincel(band);
    Desenhar(pincel, MensagemInstrucao);
    return r;
}

QString TgbTitulo::GerarPDF(const QString& Operacao, const QString& OrigemGeracao, QStringList& MensagemInstrucao)
{
    Q_UNUSED(OrigemGeracao);
    // Emptied at the start and filled only once the file is written, so after an exception the
    // caller sees no instructions.
    MensagemInstrucao.clear();
    QStringList linhas;
    std::unique_ptr<report::Report> r = Relatorio(&linhas);
    // Characters other than letters, digits and hyphens become hyphens, so document 123/A gives
    // 123-A and its slash does not end up in the file name.
    const QString nome = QStringLiteral("Tit") + soDigitos(NossoNumero) +
                         QString(NumeroDocumento).replace(QRegularExpression(QStringLiteral("[^0-9A-Za-z-]")), QStringLiteral("-")) +
                         QStringLiteral(".pdf");
    // A new file of the module's private folder under a random name (0600), never a name
    // of the shared temporary folder someone could have planted a link at.
    QString caminho;
    try {
        caminho = platform::files::NovoArquivoTrabalho(nome);
    } catch (const platform::files::EArquivo& e) {
        // Turned into a DataError, the type this module uses for its other failures.
        throw DataError(QString::fromUtf8(e.what()));
    }
    bool gravado = false;
    try {
        gravado = r->ExportPdf(caminho);
    } catch (...) {
        // An export that fails halfway may leave a partial file, so it is removed before the
        // exception goes on; the false result below is treated alike.
        QFile::remove(caminho);
        throw;
    }
    if (!gravado) {
        QFile::remove(caminho);
        throw DataError(QStringLiteral("Não foi possível gravar o boleto em ") + caminho);
    }
    MensagemInstrucao = linhas;
    // "I" prints and "V" previews from the report already built; another value just writes the
    // file. The file stays in place in each case and its path is returned.
    if (Operacao == QLatin1String("I")) {
        r->Device = report::Report::DeviceType::Printer;
        r->Print();
    } else if (Operacao == QLatin1String("V")) {
        r->Preview();
    }
    return caminho;
}

void TgbTitulo::Imprimir()
{
    std::unique_ptr<report::Report> r = Relatorio();
    r->Device = report::Report::DeviceType::Printer;
    r->Print();
}

// The temporary report lives until the end of this statement, so it is destroyed as soon as
// Preview returns.
void TgbTitulo::Visualizar() { Relatorio()->Preview(); }

}  // namespace printing
