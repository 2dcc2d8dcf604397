/*
 * Checks boletos from the digits of the bar code to the printed page. Tests of titles start from
 * titulo(), which fills a title for one bank, change the fields under test and then ask the title
 * for its bar code, its printed nosso número, a drawing or a PDF. Digits are compared with known
 * values. Drawings go to small Pincel recorders that keep the texts, or to a real painter. PDFs
 * are read back with pdftoppm, pdftotext and pdffonts, so those programs must be installed, as a
 * missing one gives empty text and a failed check. Two tests change the process-wide TMPDIR around
 * GerarPDF.
 */
#include "platform/boleto/gbCobBarras.h"
#include "platform/boleto/gbCobLayout.h"
#include "platform/boleto/gbCobranca.h"
#include "platform/files/PastaTrabalho.h"
#include "platform/data/Errors.h"
#include "platform/report/PageRenderer.h"
#include "platform/report/TextMetrics.h"
#include "support/LeituraCodigos.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

using namespace platform::boleto;

// Works on a copy, so the caller's text keeps its dots and spaces.
QString digitos(const QString& t) { return QString(t).remove(QRegularExpression(QStringLiteral("[^0-9]"))); }

// The typed line's digits as the bar code they stand for.
QString codigoDaLinha(const QString& linha)
{
    // The typed line has 47 digits: three fields that each end in a check digit of their own
    // (positions 9, 20 and 31), then the general check digit (32) and the 14 digits of due date
    // factor and value.
    const QString d = digitos(linha);
    // Moves the general digit and the 14 digits forward and drops the three field digits, which
    // the bar code does not have: 4 + 1 + 14 + 5 + 10 + 10 = 44. For example 00190.00009
    // 01238.798977 77700.168188 3 37690000013500 gives 0019, 3, 37690000013500, 00000, 0123879897
    // and 7770016818.
    return d.mid(0, 4) + d.mid(32, 1) + d.mid(33, 14) + d.mid(4, 5) + d.mid(10, 10) + d.mid(21, 10);
}

// Runs a program to its end and returns what it wrote to standard output. A program that cannot
// start, takes over 30 seconds or ends with a nonzero code gives a null string, so callers see a
// failed comparison and not an exception.
QString executa(const QString& programa, const QStringList& argumentos)
{
    QProcess p;
    p.start(programa, argumentos);
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The Interleaved 2 of 5 symbols zbar reads on the PDF's first page at 300 dpi.
QStringList codigosDoPdf(const QString& pdf)
{
    // The picture is written beside the PDF. With -singlefile pdftoppm adds no page number to the
    // name, which is why the file can be found as pagina.png.
    const QString base = QFileInfo(pdf).absolutePath() + QStringLiteral("/pagina");
    // pdftoppm writes its result to a file and says nothing on standard output, so an empty answer
    // alone does not prove failure. Only an empty answer together with an absent picture ends here
    // with no codes.
    if (executa(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("300"),
                                             QStringLiteral("-singlefile"), pdf, base})
            .isNull() &&
        !QFileInfo::exists(base + QStringLiteral(".png")))
        return {};
    // Only Interleaved 2 of 5 is asked for, so symbols of other kinds would not enter the list.
    return testsupport::decodificaCodigos(QImage(base + QStringLiteral(".png")), zbar::ZBAR_I25);
}

// A title of each bank with a free field here, as a form fills it.
TgbTitulo titulo(const QString& banco)
{
    // Every value set here is a default that a test may replace before it asks for the bar code or
    // the form. Several tests rely on these exact values, so a change here must be matched in
    // their expectations.
    TgbTitulo t;
    t.Cedente.ContaBancaria.Banco.setCodigo(banco);
    t.Cedente.ContaBancaria.CodigoAgencia = QStringLiteral("3381");
    t.Cedente.ContaBancaria.NumeroConta = QStringLiteral("12345");
    t.Cedente.ContaBancaria.DigitoConta = QStringLiteral("6");
    t.Cedente.Nome = QStringLiteral("Norva Alimentos S.A.");
    t.Cedente.TipoInscricao = TTipoInscricao::tiPessoaJuridica;
    t.Cedente.NumeroCPFCGC = QStringLiteral("61585865000151");
    t.Cedente.EnderecoCedente = QStringLiteral("Rua das Indústrias, 100 - Distrito Industrial - 86000-000 - Londrina/PR");
    t.Cedente.CodigoCedente = QStringLiteral("123456");
    t.Cedente.CodigoConvenio = QStringLiteral("1234567");
    t.Sacado.Nome = QStringLiteral("Mercado Boa Vista Ltda");
    t.Sacado.TipoInscricao = TTipoInscricao::tiPessoaJuridica;
    t.Sacado.NumeroCPFCGC = QStringLiteral("11222333000181");
    t.Sacado.Endereco = {QStringLiteral("Av. Brasil, 2000"), QString(), QStringLiteral("Centro"), QStringLiteral("Maringá"),
                         QStringLiteral("PR"), QStringLiteral("87000000")};
    // Itaú's portfolios have three digits in these tests and the others' two, so one default
    // cannot serve both.
    t.Carteira = banco == QLatin1String("341") ? QStringLiteral("109") : QStringLiteral("09");
    if (banco == QLatin1String("399")) {
        // HSBC prints here only its unregistered collection, with a 7-digit beneficiary code.
        t.CobrancaRegistrada = 0;
        t.Carteira = QStringLiteral("CNR");
        t.Cedente.CodigoCedente = QStringLiteral("001234567");
    }
    // The PDF test looks for this number and the next one in the file's name, as Tit1000 followed
    // by 10901-1.
    t.NossoNumero = QStringLiteral("1000");
    t.NumeroDocumento = QStringLiteral("10901/1");
    t.DataDocumento = QDate(2026, 12, 16);
    t.DataProcessamento = QDateTime(QDate(2026, 12, 16), QTime(10, 0));
    // Falls after the factor's restart of 2025-02-22. It is 692 days later, so the factor is 1000
    // + 692 = 1692.
    t.DataVencimento = QDate(2027, 1, 15);
    t.ValorDocumento = 1234.56;
    // The only instruction, and so the whole of what the PDF test expects to find in its message
    // list after printing.
    t.Instrucoes << QStringLiteral("Após o vencimento cobrar multa de 2,00%.");
    return t;
}

// The factor counts days from 1000 on 2000-07-03. 2025-02-21 is 8999 days later and takes the last
// four-digit value, 9999, and the next day starts again at 1000. The same factor therefore stands
// for two dates. 1999-01-01 lies before the first 1000 and is refused, not given a smaller factor.
TEST(CodigoBarras, DueDateFactorRestartsAfter9999)
{
    EXPECT_EQ(FatorVencimento(QDate(2000, 7, 3)), 1000);
    EXPECT_EQ(FatorVencimento(QDate(2025, 2, 21)), 9999);
    EXPECT_EQ(FatorVencimento(QDate(2025, 2, 22)), 1000);
    EXPECT_EQ(FatorVencimento(QDate(2025, 2, 23)), 1001);
    EXPECT_THROW(FatorVencimento(QDate(1999, 1, 1)), platform::data::DataError);
}

// Published vectors of each bank's layout, worked by other boleto libraries (brcobranca's,
// python-boleto's and openboleto's test suites) from the banks' manuals. Each row is a title as
// those suites give it; the bar code, typed line, free field and printed nosso número are theirs.
struct Vetor {
    // Names the row in failure messages, since one loop runs the whole table.
    const char* origem;
    const char* banco;
    const char* convenio;      // Banco do Brasil's agreement
    const char* beneficiario;  // CAIXA's and HSBC's beneficiary code, Itaú's client code
    const char* agencia;
    const char* conta;
    const char* digitoConta;
    const char* carteira;
    const char* nossoNumero;
    const char* documento;  // Itaú's "seu número"
    // Copied into CobrancaRegistrada. It must agree with the portfolio: the HSBC rows pair 0 with
    // CNR and 1 with CSB.
    int registrada;
    bool sete;  // CAIXA's 7-digit beneficiary
    QDate vencimento;
    double valor;
    const char* codigo;  // null where the source gives only the typed line or the free field
    const char* linha;
    // The last 25 digits of the bar code, the part each bank lays out in its own way. Null skips
    // the check.
    const char* livre;
    // Compared without dots, slashes, spaces and hyphens. Null skips the check.
    const char* impresso;
};

// A null expectation means that check is skipped, so a row may test only the printed number. The
// first row reads as bank 001, currency 9, check digit 3, factor 3769, value 0000013500, then the
// free field: six zeros, agreement 12387989, nosso número 777700168 and portfolio 18. Its factor
// is 1000 plus the 2769 days from 2000-07-03 to 2008-02-01.
const Vetor kVetores[] = {
    // Banco do Brasil, agreements of 8, 7, 6 (nosso número of 5 and of 17) and 4 digits.
    {"brcobranca bb 8", "001", "12387989", "", "4042", "61900", "", "18", "777700168", "", 1, false, QDate(2008, 2, 1), 135.00,
     "00193376900000135000000001238798977770016818", "00190.00009 01238.798977 77700.168188 3 37690000013500", nullptr,
     "12387989777700168-7"},
    {"brcobranca bb 8b", "001", "12387989", "", "4042", "61900", "", "18", "7700168", "", 1, false, QDate(2008, 2, 2), 135.00,
     "00193377000000135000000001238798900770016818", "00190.00009 01238.798902 07700.168185 3 37700000013500", nullptr, nullptr},
    {"brcobranca bb 8 nn", "001", "12387989", "", "4042", "61900", "", "18", "4042", "", 1, false, QDate(2008, 2, 1), 1,
     nullptr, nullptr, nullptr, "12387989000004042-4"},
    {"brcobranca bb 8 nn2", "001", "12387989", "", "4042", "61900", "", "18", "719", "", 1, false, QDate(2008, 2, 1), 1,
     nullptr, nullptr, nullptr, "12387989000000719-2"},
    {"brcobranca bb 7", "001", "1238798", "", "4042", "61900", "", "18", "7777700168", "", 1, false, QDate(2008, 2, 3), 135.00,
     "00193377100000135000000001238798777770016818", "00190.00009 01238.798779 77700.168188 3 37710000013500", nullptr,
     "12387987777700168"},
    {"brcobranca bb 7b", "001", "1238798", "", "4042", "61900", "", "18", "7777700168", "", 1, false, QDate(2008, 2, 1), 723.56,
     "00194376900000723560000001238798777770016818", "00190.00009 01238.798779 77700.168188 4 37690000072356", nullptr, nullptr},
    {"brcobranca bb 6", "001", "123879", "", "4042", "61900", "", "18", "1234", "", 1, false, QDate(2008, 2, 1), 135.00,
     "00192376900000135001238790123440420006190018", "00191.23876 90123.440423 00061.900189 2 37690000013500", nullptr, nullptr},
    {"brcobranca bb 6/17", "001", "123879", "", "4042", "61900", "", "16", "1234567899", "", 1, false, QDate(2008, 2, 1), 135.00,
     "00199376900000135001238790000000123456789921", "00191.23876 90000.000126 34567.899215 9 37690000013500", nullptr, nullptr},
    {"brcobranca bb 4", "001", "1238", "", "4042", "61900", "", "18", "123456", "", 1, false, QDate(2008, 2, 1), 135.00,
     "00191376900000135001238012345640420006190018", "00191.23801 12345.640424 00061.900189 1 37690000013500", nullptr, nullptr},
    // Banestes: unregistered collection (type 2) and registered (type 4).
    {"brcobranca banestes 2", "021", "", "", "274", "1454204", "7", "11", "69240101", "", 0, false, QDate(2015, 6, 26), 1278.90,
     "02199647100001278906924010100014542047202193", "02196.92407 10100.014546 20472.021938 9 64710000127890", nullptr,
     "69240101-68"},
    {"brcobranca banestes 4", "021", "", "", "274", "2720129", "2", "11", "00000032", "", 1, false, QDate(2016, 12, 26), 80.00,
     "02191702000000080000000003200027201292402179", nullptr, nullptr, nullptr},
    {"brcobranca banestes 4b", "021", "", "", "274", "2720129", "2", "11", "00000033", "", 1, false, QDate(2016, 12, 16), 99.99,
     "02199701000000099990000003300027201292402165", nullptr, nullptr, nullptr},
    {"brcobranca banestes nn", "021", "", "", "274", "1454204", "7", "11", "00000337", "", 0, false, QDate(2015, 6, 26), 1,
     nullptr, nullptr, nullptr, "00000337-90"},
    {"brcobranca banestes nn2", "021", "", "", "274", "1454204", "7", "11", "00000484", "", 0, false, QDate(2015, 6, 26), 1,
     nullptr, nullptr, nullptr, "00000484-70"},
    {"brcobranca banestes nn3", "021", "", "", "274", "1454204", "7", "11", "00000281", "", 0, false, QDate(2015, 6, 26), 1,
     nullptr, nullptr, nullptr, "00000281-00"},
    // CAIXA SIGCB: unregistered, registered, and a 7-digit beneficiary.
    {"openboleto caixa SR", "104", "", "433756", "0501", "", "", "SR", "5000000061", "", 0, false, QDate(2014, 3, 18), 810.94,
     nullptr, "10494.33756 65000.200546 00000.006106 8 60060000081094", nullptr, "24000005000000061-2"},
    {"openboleto caixa 7", "104", "", "1242119", "3454", "", "", "RG", "157460299", "", 1, true, QDate(2024, 11, 4), 20.00,
     nullptr, "10491.24215 19000.100040 15746.029915 1 98900000002000", nullptr, "14000000157460299-6"},
    {"brcobranca caixa", "104", "", "245274", "1825", "", "", "RG", "1", "", 1, false, QDate(2024, 11, 4), 10.00, nullptr,
     nullptr, "2452740000100040000000017", "14000000000000001-4"},
    // Bradesco, portfolios 06 and 03, and its "P" digit.
    {"brcobranca bradesco 06", "237", "", "", "1172", "0403005", "", "06", "75896452", "", 1, false, QDate(2009, 4, 30), 2952.95,
     "23795422300002952951172060007589645204030050", "23791.17209 60007.589645 52040.300502 5 42230000295295", nullptr, nullptr},
    {"brcobranca bradesco 03", "237", "", "", "4042", "61900", "", "03", "777700168", "", 1, false, QDate(2008, 2, 2), 135.00,
     "23791377000000135004042030077770016800619000", "23794.04201 30077.770011 68006.190000 1 37700000013500", nullptr, nullptr},
    {"brcobranca bradesco P", "237", "", "", "4042", "61900", "", "06", "525", "", 1, false, QDate(2008, 2, 2), 1, nullptr,
     nullptr, nullptr, "06/00000000525-P"},
    {"brcobranca bradesco 19/1", "237", "", "", "4042", "61900", "", "19", "1", "", 1, false, QDate(2008, 2, 2), 1, nullptr,
     nullptr, nullptr, "19/00000000001-P"},
    {"brcobranca bradesco 09/1", "237", "", "", "4042", "61900", "", "09", "1", "", 1, false, QDate(2008, 2, 2), 1, nullptr,
     nullptr, nullptr, "09/00000000001-1"},
    {"brcobranca bradesco 19/2", "237", "", "", "4042", "61900", "", "19", "2", "", 1, false, QDate(2008, 2, 2), 1, nullptr,
     nullptr, nullptr, "19/00000000002-8"},
    {"brcobranca bradesco 19/6", "237", "", "", "4042", "61900", "", "19", "6", "", 1, false, QDate(2008, 2, 2), 1, nullptr,
     nullptr, nullptr, "19/00000000006-0"},
    // Itaú: 175, 168, 109 (a due date after the factor's restart), and 196 with "seu número".
    {"brcobranca itau 175", "341", "", "12387", "0810", "53678", "", "175", "12345678", "", 1, false, QDate(2009, 8, 14), 0,
     "34191432900000000001751234567840810536789000", "34191.75124 34567.840813 05367.890000 1 43290000000000", nullptr,
     "175/12345678-4"},
    {"brcobranca itau 175b", "341", "", "12387", "0810", "53678", "", "175", "258281", "", 1, false, QDate(2008, 2, 2), 135.00,
     "34191377000000135001750025828170810536789000", "34191.75009 25828.170818 05367.890000 1 37700000013500", nullptr, nullptr},
    {"brcobranca itau 168", "341", "", "12387", "0810", "53678", "", "168", "258281", "", 1, false, QDate(2004, 9, 5), 135.00,
     "34194252500000135001680025828120810536789000", "34191.68004 25828.120813 05367.890000 4 25250000013500", nullptr, nullptr},
    {"brcobranca itau 196", "341", "", "12345", "0810", "53678", "", "196", "258281", "1234567", 1, false, QDate(2004, 9, 5),
     135.00, "34191252500000135001960025828112345671234550", "34191.96005 25828.112349 56712.345505 1 25250000013500", nullptr,
     nullptr},
    {"brcobranca itau 196b", "341", "", "12345", "0810", "53678", "", "196", "258281", "123456", 1, false, QDate(2004, 9, 5),
     135.00, "34192252500000135001960025828101234561234550", "34191.96005 25828.101235 45612.345509 2 25250000013500", nullptr,
     nullptr},
    {"brcobranca itau 196c", "341", "", "1234", "0810", "53678", "", "196", "258281", "123456", 1, false, QDate(2004, 9, 5),
     135.00, "34192252500000135001960025828101234560123440", "34191.96005 25828.101235 45601.234409 2 25250000013500", nullptr,
     nullptr},
    {"brcobranca itau 109", "341", "", "12387", "1248", "02124", "", "109", "00010152", "00010152", 1, false, QDate(2029, 5, 20),
     6757.87, "34194254800006757871090001015271248021246000", "34191.09008 01015.271248 80212.460002 4 25480000675787", nullptr,
     nullptr},
    {"brcobranca itau 143 nn", "341", "", "12387", "0607", "15255", "", "143", "12345678", "", 1, false, QDate(2009, 8, 14), 1,
     nullptr, nullptr, nullptr, "143/12345678-2"},
    // HSBC: unregistered (CNR) with the Julian due date, and registered (CSB).
    {"brcobranca hsbc cnr", "399", "", "1122334", "4042", "", "", "CNR", "12345678", "", 0, false, QDate(2009, 4, 8), 2952.95,
     "39998420100002952951122334000001234567809892", "39991.12232 34000.001239 45678.098927 8 42010000295295", nullptr, nullptr},
    {"brcobranca hsbc cnr b", "399", "", "0016324", "1234", "", "", "CNR", "07778899", "", 0, false, QDate(2004, 9, 3), 934.23,
     "39993252300000934230016324000000777889924742", "39990.01633 24000.000778 78899.247429 3 25230000093423", nullptr, nullptr},
    {"brcobranca hsbc cnr nn", "399", "", "1122334", "4042", "", "", "CNR", "12345678", "", 0, false, QDate(2000, 7, 9), 1,
     nullptr, nullptr, nullptr, "0000012345678942"},
    {"brcobranca hsbc cnr nn2", "399", "", "351202", "4042", "", "", "CNR", "39104766", "", 0, false, QDate(2000, 7, 4), 1,
     nullptr, nullptr, nullptr, "0000039104766340"},
    {"brcobranca hsbc cnr nn3", "399", "", "351202", "4042", "", "", "CNR", "39104766", "", 0, false, QDate(2009, 4, 3), 1,
     nullptr, nullptr, nullptr, "0000039104766346"},
    {"python-boleto hsbc csb", "399", "", "", "0141", "50002", "52", "CSB", "1716057195", "", 1, false, QDate(2010, 11, 6),
     335.85, "39991477800000335851716057195001415000252001", "39991.71600 57195.001417 50002.520018 1 47780000033585", nullptr,
     "1716057195-0"},
};

// The printed nosso número without its separators, as the sources write them in different ways.
QString semSeparadores(const QString& t) { return QString(t).remove(QRegularExpression(QStringLiteral("[./ -]"))); }

// Runs each row through the same steps. The checks are EXPECT and not ASSERT, so a wrong bank does
// not hide the rows after it, and each failure carries the row's origin.
TEST(CodigoBarras, PublishedVectorsOfEachBank)
{
    for (const Vetor& v : kVetores) {
        // titulo() supplies the names and addresses. The agreement, beneficiary, account,
        // portfolio, numbers, date and value are then all overwritten, so that none of its
        // defaults leaks into a published vector.
        TgbTitulo t = titulo(QString::fromLatin1(v.banco));
        TgbContaBancaria& cb = t.Cedente.ContaBancaria;
        t.Cedente.CodigoConvenio = QString::fromLatin1(v.convenio);
        t.Cedente.CodigoCedente = QString::fromLatin1(v.beneficiario);
        t.Cedente.Cedente7posicoes = v.sete;
        cb.CodigoAgencia = QString::fromLatin1(v.agencia);
        cb.NumeroConta = QString::fromLatin1(v.conta);
        cb.DigitoConta = QString::fromLatin1(v.digitoConta);
        t.Carteira = QString::fromLatin1(v.carteira);
        t.NossoNumero = QString::fromLatin1(v.nossoNumero);
        t.NumeroDocumento = QString::fromLatin1(v.documento);
        t.CobrancaRegistrada = v.registrada;
        // Gives the factor for every bank. In HSBC's CNR rows it also appears near the end of the
        // free field as the day of the year and the year's last digit: 2009-04-08 is day 98, hence
        // 0989.
        t.DataVencimento = v.vencimento;
        t.ValorDocumento = v.valor;
        t.DataJuliana.clear();
        // Rows that give only a printed number never build a bar code, so their made-up value of 1
        // and their date are not put to that test.
        if (v.codigo || v.linha || v.livre) {
            const TgbCodigoBarra c = t.CodigoBarra();
            if (v.codigo) {
                EXPECT_EQ(c.Codigo, QString::fromLatin1(v.codigo)) << v.origem;
            }
            if (v.linha) {
                EXPECT_EQ(c.LinhaDigitavel, QString::fromLatin1(v.linha)) << v.origem;
                // Rebuilds the bar code from the published typed line. For a row without a bar
                // code, such as CAIXA's openboleto ones, this is what checks all 44 digits.
                EXPECT_EQ(c.Codigo, codigoDaLinha(QString::fromLatin1(v.linha))) << v.origem;
            }
            if (v.livre) {
                // The free field starts at 19, after bank (3), currency (1), check digit (1),
                // factor (4) and value (10), and runs to the end.
                EXPECT_EQ(c.Codigo.mid(19), QString::fromLatin1(v.livre)) << v.origem;
            }
        }
        if (v.impresso) {
            // Both sides lose their separators, so 175/12345678-4 is compared as 175123456784.
            // Letters stay, and Bradesco's P still has to match.
            EXPECT_EQ(semSeparadores(t.NossoNumeroImpresso()), semSeparadores(QString::fromLatin1(v.impresso))) << v.origem;
        }
    }
}

// The beneficiary's agency and code as CAIXA prints them: six digits with their check digit,
// seven without one.
TEST(CodigoBarras, CaixaBeneficiaryCodeOfSixAndSevenDigits)
{
    // The six-digit codes' check digits agree with modulus 11, weights 2 to 7 from the right. For
    // 654321 the sum is 112, the remainder 2 and the digit 11 - 2 = 9. For 245274 the sum is 100
    // and the remainder 1, and the resulting 10 is printed as 0. For 123456 the remainder is 0 and
    // the digit is 0 too.
    const struct {
        const char* agencia;
        const char* codigo;
        bool sete;
        const char* impresso;
    } casos[] = {
        {"1825", "245274", false, "1825/245274-0"},
        {"1825", "123456", false, "1825/123456-0"},
        {"2030", "654321", false, "2030/654321-9"},
        {"3454", "1242119", true, "3454/1242119"},
    };
    for (const auto& k : casos) {
        TgbTitulo t = titulo(QStringLiteral("104"));
        t.Cedente.ContaBancaria.CodigoAgencia = QString::fromLatin1(k.agencia);
        t.Cedente.CodigoCedente = QString::fromLatin1(k.codigo);
        // Says how the code's length is to be read. It is set from the row and not worked out from
        // the code, so the two must agree.
        t.Cedente.Cedente7posicoes = k.sete;
        // Stands in for a painter and keeps the texts in drawing order. The test needs no image or
        // PDF, only the words the form would write.
        struct Textos : Pincel {
            QStringList textos;
            void linha(double, double, double, double, double) override {}
            void texto(const QRectF&, const QString& t, double, bool, Qt::Alignment, bool) override { textos << t; }
            void barra(const QRectF&) override {}
            void imagem(const QRectF&, const QImage&) override {}
        } pincel;
        t.Desenhar(pincel);
        // Looks for a whole text equal to the expected one, so the agency and the code must be
        // written in a single call.
        EXPECT_TRUE(pincel.textos.contains(QString::fromLatin1(k.impresso))) << k.impresso;
    }
    // A 7-digit code read as six is too long, and is refused rather than cut.
    TgbTitulo t = titulo(QStringLiteral("104"));
    // Cedente7posicoes keeps the value titulo() leaves it with, while the last row above sets it
    // for this same code.
    t.Cedente.CodigoCedente = QStringLiteral("1242119");
    EXPECT_THROW(t.CodigoBarra(), platform::data::DataError);
}

// What no layout can carry is refused with a message, never turned into a bar code that pays
// someone else: a bank without a layout, a Banco do Brasil agreement of 5 or 9 digits, a
// 17-digit nosso número outside portfolios 16 and 18, a field longer than its place.
TEST(CodigoBarras, TitlesNoLayoutCarriesAreRefused)
{
    // A try block is used because the message itself is checked, which EXPECT_THROW does not do.
    // FAIL covers the case where nothing is thrown.
    try {
        TgbTitulo t = titulo(QStringLiteral("756"));
        t.CodigoBarra();
        FAIL() << "bank 756 has no free field here";
    } catch (const platform::data::DataError& e) {
        EXPECT_STREQ(e.what(), "O banco 756 não está disponível");
    }
    // After the three agreements of wrong length come numbers one step past what fits. The fourth
    // row's number is accepted under portfolio 16 in kVetores but not under 17. A four-digit
    // agreement leaves 7 places and gets 8 digits, Bradesco has 11 and gets 12, HSBC's CSB has 10
    // and gets 11, and Itaú has 8 and gets 9.
    const struct {
        const char* banco;
        const char* convenio;
        const char* carteira;
        const char* nossoNumero;
        const char* conta;
    } casos[] = {
        {"001", "12345", "18", "1", "61900"},
        {"001", "123456789", "18", "1", "61900"},
        {"001", "", "18", "1", "61900"},
        {"001", "123879", "17", "1234567899", "61900"},
        {"001", "1238", "18", "12345678", "61900"},
        {"237", "", "06", "123456789012", "61900"},
        {"399", "", "CSB", "12345678901", "12345"},
        {"341", "", "109", "123456789", "53678"},
    };
    for (const auto& k : casos) {
        TgbTitulo t = titulo(QString::fromLatin1(k.banco));
        t.Cedente.CodigoConvenio = QString::fromLatin1(k.convenio);
        t.Carteira = QString::fromLatin1(k.carteira);
        t.NossoNumero = QString::fromLatin1(k.nossoNumero);
        t.Cedente.ContaBancaria.NumeroConta = QString::fromLatin1(k.conta);
        // titulo() marks HSBC as unregistered, but portfolio CSB is the registered one. Without
        // this the row might be refused for that mismatch and prove nothing about the number's
        // length.
        t.CobrancaRegistrada = QLatin1String(k.carteira) == QLatin1String("CSB") ? 1 : t.CobrancaRegistrada;
        EXPECT_THROW(t.CodigoBarra(), platform::data::DataError) << k.banco << " " << k.convenio << " " << k.nossoNumero;
    }
}

// The value is rounded to the cent: 1,15 held as a double just under it is 115 centavos.
TEST(CodigoBarras, ValueIsRoundedToTheCent)
{
    // In doubles 0.29 * 100 comes out just under 29 and 4.35 * 100 just under 435, so cutting the
    // fraction would lose a cent. The last value fills all ten digits, the most the field can
    // hold.
    for (const auto& [valor, centavos] : {std::pair{1.15, "0000000115"}, std::pair{0.29, "0000000029"},
                                          std::pair{4.35, "0000000435"}, std::pair{99999999.99, "9999999999"}}) {
        TgbTitulo t = titulo(QStringLiteral("237"));
        t.ValorDocumento = valor;
        // The value starts at 9, after bank, currency, check digit and factor, and is padded with
        // zeros to ten digits.
        EXPECT_EQ(t.CodigoBarra().Codigo.mid(9, 10), QString::fromLatin1(centavos)) << valor;
    }
}

// Widths alternate bar and space, 1 for narrow and 3 for wide. Digit 1 gives bars 3 1 1 1 3 and
// digit 2 gives spaces 1 3 1 1 3, which are interleaved as 3 1 1 3 1 1 1 1 3 3 between the start 1
// 1 1 1 and the stop 3 1 1.
TEST(CodigoBarras, Interleaved2of5HasStartPairsAndStop)
{
    // Start, the pair "12" (bars of 1, spaces of 2), stop.
    EXPECT_EQ(Intercalado2de5(QStringLiteral("12")), (QVector<int>{1, 1, 1, 1, 3, 1, 1, 3, 1, 1, 1, 1, 3, 3, 3, 1, 1}));
    const QVector<Barra> barras = BarrasIntercalado2de5(QStringLiteral("12"));
    // Two bars of the start, five of the pair and two of the stop. ASSERT ends the test here on a
    // wrong count, before front() and back() are used on a list that may be empty.
    ASSERT_EQ(barras.size(), 9);
    EXPECT_EQ(barras.front().inicio, 0);
    // The end of the last bar is the symbol's width: 4 + 18 + 5 = 27 modules.
    EXPECT_EQ(barras.back().inicio + barras.back().largura, 27);
    // 44 digits: 4 start + 22 pairs of 18 + 5 stop modules.
    const QVector<Barra> b44 = BarrasIntercalado2de5(QString(44, QLatin1Char('7')));
    // 405 modules in all, the full width of a boleto's bar code.
    EXPECT_EQ(b44.back().inicio + b44.back().largura, 4 + 22 * 18 + 5);
    // An odd count leaves a digit without its pair, an empty text has nothing to encode, and a
    // letter has no pattern. Each is refused.
    for (const char* ruim : {"123", "", "12a4"})
        EXPECT_THROW(BarrasIntercalado2de5(QString::fromLatin1(ruim)), platform::data::DataError) << ruim;
}

TEST(Boleto, EachBanksPdfCarriesItsBarCodeAndTypedLine)
{
    QTemporaryDir dir;
    // Kept so that the variable can be put back after the loop.
    const QByteArray tmp = qgetenv("TMPDIR");
    // Sends temporary files to a folder of this test's own, so that the listing at the end shows
    // only what printing left there.
    qputenv("TMPDIR", dir.path().toLocal8Bit());
    // "399R": HSBC's registered collection.
    for (const char* banco : {"001", "021", "104", "237", "341", "399", "399R"}) {
        // Cuts 399R to the bank's number. The R only selects the registered collection below and
        // appears in failure messages.
        TgbTitulo t = titulo(QString::fromLatin1(banco).left(3));
        if (QLatin1String(banco) == QLatin1String("399R")) {
            t.CobrancaRegistrada = 1;
            t.Carteira = QStringLiteral("CSB");
        }
        const TgbCodigoBarra c = t.CodigoBarra();
        ASSERT_EQ(c.Codigo.size(), 44) << banco;
        // Starts with a text of its own to show that GerarPDF replaces the list and does not add
        // to it.
        QStringList mensagem{QStringLiteral("antes")};
        const QString pdf = t.GerarPDF(QStringLiteral("X"), QStringLiteral("A"), mensagem);
        // The module's private folder, a file of its own: never the shared temporary folder.
        EXPECT_EQ(QFileInfo(pdf).absolutePath(), platform::files::PastaTrabalho()) << banco;
        // The document number 10901/1 appears with a hyphen, because a slash would be read as a
        // folder in the path.
        EXPECT_TRUE(QFileInfo(pdf).fileName().startsWith(QStringLiteral("Tit1000") + QStringLiteral("10901-1"))) << banco;
        // A boleto names its payer and the amount due, so neither the group nor other users may
        // read or write the file.
        EXPECT_EQ(QFileInfo(pdf).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                                                  QFileDevice::WriteOther),
                  QFileDevice::Permissions{})
            << banco;
        EXPECT_EQ(mensagem, QStringList{QStringLiteral("Após o vencimento cobrar multa de 2,00%.")}) << banco;
        // The strongest check of the print: the bars are read back from the page's picture.
        // Comparing whole lists also requires exactly one symbol, so a second or an unreadable bar
        // code fails.
        EXPECT_EQ(codigosDoPdf(pdf), QStringList{c.Codigo}) << banco;
        const QString texto = executa(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf,
                                                                    QStringLiteral("-")});
        // Exactly once: a count of 0 means that the line is missing or was split into pieces, and
        // 2 that it was printed twice.
        EXPECT_EQ(texto.count(c.LinhaDigitavel), 1) << banco << texto.toStdString();
        EXPECT_TRUE(texto.contains(NomeBanco(t.Cedente.ContaBancaria.Banco.Codigo()))) << banco;
        EXPECT_TRUE(texto.contains(QStringLiteral("Distrito Industrial"))) << banco;
        // Comparing two truths checks both ways: the text must be on CAIXA's form and must be
        // absent from the others'.
        EXPECT_EQ(texto.contains(QStringLiteral("SAC CAIXA")), QLatin1String(banco) == QLatin1String("104")) << banco;
        // Likewise for Banestes alone, whose form also prints the 25 digits of the free field
        // after this label.
        EXPECT_EQ(texto.contains(QStringLiteral("Chave ASBACE: ") + c.Codigo.mid(19)), QLatin1String(banco) == QLatin1String("021"))
            << banco;
        EXPECT_TRUE(texto.contains(t.NossoNumeroImpresso())) << banco;
    }
    // The shared temporary folder holds nothing of the prints but, at most, the private folder.
    const QStringList deixados = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_TRUE(deixados.isEmpty() ||
                (deixados.size() == 1 && QDir(dir.path()).filePath(deixados.front()) == platform::files::PastaTrabalho()))
        << deixados.join(' ').toStdString();
    // qgetenv gives an empty value for a variable that was not set, so empty is put back by
    // removing it.
    if (tmp.isEmpty()) qunsetenv("TMPDIR");
    else qputenv("TMPDIR", tmp);
}

// The form's faces are the ones embedded, by the report and straight on a painter alike; their
// words read back as typed (no ligature glyphs), and a letter outside the faces still prints.
TEST(Boleto, PdfEmbedsTheBoletoFacesAndReadsBackAsTyped)
{
    QTemporaryDir dir;
    TgbTitulo t = titulo(QStringLiteral("237"));
    // Letters beyond Portuguese, which must come back from pdftotext like the rest.
    t.Sacado.Nome = QStringLiteral("Ωmega Łódź Comércio Ltda");
    QStringList mensagem;
    const QByteArray tmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", dir.path().toLocal8Bit());
    const QString peloRelatorio = t.GerarPDF(QStringLiteral("X"), QStringLiteral("A"), mensagem);
    // Put back at once, as only GerarPDF needs the changed folder. The other PDF goes to dir by
    // its full path.
    if (tmp.isEmpty()) qunsetenv("TMPDIR");
    else qputenv("TMPDIR", tmp);
    const QString direto = dir.filePath(QStringLiteral("direto.pdf"));
    {
        // The inner block matters: the painter and then the writer are destroyed at its end, which
        // completes the file. Read any earlier, the PDF would be unfinished.
        QPdfWriter w(direto);
        w.setPageSize(QPageSize(QPageSize::A4));
        QPainter p(&w);
        // Turns dots per inch into dots per millimetre, the scale the form is drawn at. At 1200
        // dots per inch it is about 47.2.
        PincelPainter pincel(p, w.resolution() / 25.4, QPointF(0, 0));
        t.Desenhar(pincel);
    }
    for (const QString& pdf : {peloRelatorio, direto}) {
        const QString fontes = executa(QStringLiteral("pdffonts"), {pdf});
        // The space required after the name keeps NorvaBoletoSans-Bold from passing for the
        // regular face. The word boundary before it allows the subset prefix and plus sign that
        // PDF font names may carry.
        EXPECT_TRUE(fontes.contains(QRegularExpression(QStringLiteral("\\bNorvaBoletoSans\\s")))) << fontes.toStdString();
        EXPECT_TRUE(fontes.contains(QStringLiteral("NorvaBoletoSans-Bold"))) << fontes.toStdString();
        const QString texto = executa(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf,
                                                                    QStringLiteral("-")});
        // Beneficiário holds the letters fi, which a ligature glyph could turn into something else
        // when the text is read back.
        for (const char* palavra : {"Agência/Código do Beneficiário", "Instruções (Texto de responsabilidade do beneficiário)",
                                    "Ωmega Łódź Comércio Ltda", "Corte na linha pontilhada"})
            EXPECT_TRUE(texto.contains(QString::fromUtf8(palavra))) << palavra << " in " << texto.toStdString();
    }
}

// Instructions break at each line end however it is written and at the field's width; the
// beneficiary's address, when the account gives none of its own, joins the parts that have text.
TEST(Boleto, InstructionLinesAndTheBeneficiarysAddress)
{
    TgbTitulo t = titulo(QStringLiteral("237"));
    // One item with three kinds of line end, an empty item, and a word of 90 letters too wide to
    // share a line with the words before it.
    t.Instrucoes = QStringList{QStringLiteral("um\r\ndois\rtrês\nquatro"), QString(),
                               QStringLiteral("Sujeito a protesto ") + QString(90, QLatin1Char('x'))};
    // Must be empty for the address to be composed from the separate parts below.
    t.Cedente.EnderecoCedente.clear();
    // The part made only of spaces and the empty postal code count as having no text, so no
    // doubled or trailing hyphen appears.
    t.Cedente.Endereco = {QStringLiteral("Rua A, 1"), QStringLiteral("  "), QStringLiteral("Centro"),
                          QStringLiteral("Londrina"), QStringLiteral("PR"), QString()};
    struct Textos : Pincel {
        QStringList textos;
        void linha(double, double, double, double, double) override {}
        void texto(const QRectF&, const QString& t, double, bool, Qt::Alignment, bool) override { textos << t; }
        void barra(const QRectF&) override {}
        void imagem(const QRectF&, const QImage&) override {}
    } pincel;
    QStringList linhas;
    // The second argument receives the instruction lines as broken, which the recorder alone could
    // not tell apart from the form's other texts.
    t.Desenhar(pincel, &linhas);
    // CR and LF together make one break, so no blank line follows "um", while the empty item keeps
    // its blank line. The long item breaks at its space, which is dropped, and the 90 letters stay
    // whole.
    EXPECT_EQ(linhas, (QStringList{QStringLiteral("um"), QStringLiteral("dois"), QStringLiteral("três"),
                                   QStringLiteral("quatro"), QString(), QStringLiteral("Sujeito a protesto"),
                                   QString(90, QLatin1Char('x'))}));
    EXPECT_TRUE(pincel.textos.contains(QStringLiteral("Rua A, 1 - Centro - Londrina - PR"))) << pincel.textos.join('|').toStdString();
}

// The report paints a line of the form's type as Qt itself sets it, in each style, letters the
// face lacks (taken from a fallback face) and combining accents included.
TEST(Boleto, ReportLinesLookAsQtSetsThem)
{
    namespace report = platform::report;
    for (const QString& linha : {QStringLiteral("Agência/Código do Beneficiário 0123456789 fi"),
                                 QStringLiteral("Ωmega Łódź Comércio"), QStringLiteral("Fonética: \u0259 \u0283 \u0292"),
                                 QStringLiteral("Cafe\u0301 na\u0303o")}) {
        // Style 0 is plain, 1 bold and 2 underlined, never two at once.
        for (int estilo = 0; estilo < 3; ++estilo) {
            report::TextItem t;
            t.font.family = FamiliaBoleto();
            t.font.pointSize = 9;
            t.font.bold = estilo == 1;
            t.font.underline = estilo == 2;
            t.rect = QRectF(5, 5, 150, 10);
            t.lines = QStringList{linha};
            t.lineHeight = report::TextMetrics::lineHeight(t.font);
            report::Page pagina;
            pagina.items.emplace_back(t);
            // In millimetres: at 300 dpi the page is about 1890 by 236 pixels.
            const report::PageFormat formato{QSizeF(160, 20)};
            const double dpi = 300;
            const QImage pintada = report::renderPageImage(pagina, formato, dpi);

            // The reference image must match the report's in size and pixel format, since the two
            // are compared pixel by pixel.
            QImage qt(pintada.size(), QImage::Format_RGB32);
            // Set before the painter opens, because Qt turns points into pixels by the image's
            // resolution. At 300 dpi 9 points are 37.5 pixels, and at another resolution the
            // letters would differ in size.
            qt.setDotsPerMeterX(pintada.dotsPerMeterX());
            qt.setDotsPerMeterY(pintada.dotsPerMeterY());
            qt.fill(Qt::white);
            {
                QPainter p(&qt);
                p.setRenderHint(QPainter::Antialiasing);
                p.setRenderHint(QPainter::TextAntialiasing);
                p.setFont(t.font.toFont());
                p.setPen(Qt::black);
                const double pxPorMm = dpi / report::kMmPerInch;
                // drawText with a point takes the baseline and not the top of the line. The ascent
                // is therefore added to the box's top edge of 5 mm before the change to pixels.
                p.drawText(QPointF(5 * pxPorMm, (5 + report::TextMetrics::ascent(t.font)) * pxPorMm), linha);
            }
            int diferentes = 0, tinta = 0;
            for (int y = 0; y < qt.height(); ++y)
                for (int x = 0; x < qt.width(); ++x) {
                    diferentes += pintada.pixel(x, y) != qt.pixel(x, y);
                    // Counts the dark pixels of the reference, to prove that something was drawn.
                    tinta += qGray(qt.pixel(x, y)) < 128;
                }
            // Two blank images would also be equal, so this guards the comparison that follows.
            EXPECT_GT(tinta, 500) << linha.toStdString();
            // No tolerance: one pixel of another shade, even at a letter's smoothed edge, is a
            // failure.
            EXPECT_EQ(diferentes, 0) << linha.toStdString() << " style " << estilo;
        }
    }
}

TEST(Boleto, LogoTakesTheNamesPlace)
{
    TgbTitulo t = titulo(QStringLiteral("237"));
    // A plain red picture, so that a single pixel is enough to recognise it on the page.
    QImage logo(60, 20, QImage::Format_RGB32);
    logo.fill(Qt::red);
    t.Cedente.ContaBancaria.Banco.Logotipo = logo;
    // Both forms drawn straight on an image: the logo's red is on the page, the name is not
    // written.
    struct Conta : Pincel {
        QStringList textos;
        int imagens = 0;
        void linha(double, double, double, double, double) override {}
        void texto(const QRectF&, const QString& t, double, bool, Qt::Alignment, bool) override { textos << t; }
        void barra(const QRectF&) override {}
        void imagem(const QRectF&, const QImage&) override { ++imagens; }
    } pincel;
    t.Desenhar(pincel);
    // One logo for each of the two forms on the page.
    EXPECT_EQ(pincel.imagens, 2);
    // Compares whole texts, so it fails only if the name is written by itself, as it would be in
    // the logo's place.
    EXPECT_FALSE(pincel.textos.contains(QStringLiteral("Bradesco")));
    QImage pagina(800, 1200, QImage::Format_RGB32);
    pagina.fill(Qt::white);
    {
        QPainter p(&pagina);
        // Four pixels to the millimetre, with the page's corner at the image's corner. The block
        // closes the painter before the pixels are read.
        PincelPainter direto(p, 4, QPointF(0, 0));
        t.Desenhar(direto);
    }
    // Pixel (10, 10) is 2.5 mm from the top and left edges, inside the area the logo covers.
    EXPECT_EQ(pagina.pixelColor(10, 10), QColor(Qt::red));
}

}  // namespace
