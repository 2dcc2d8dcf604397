#include "platform/boleto/gbCobBarras.h"
#include "platform/boleto/gbCobLayout.h"
#include "platform/boleto/gbCobranca.h"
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

QString digitos(const QString& t) { return QString(t).remove(QRegularExpression(QStringLiteral("[^0-9]"))); }

// The typed line's digits as the bar code they stand for.
QString codigoDaLinha(const QString& linha)
{
    const QString d = digitos(linha);
    return d.mid(0, 4) + d.mid(32, 1) + d.mid(33, 14) + d.mid(4, 5) + d.mid(10, 10) + d.mid(21, 10);
}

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
    const QString base = QFileInfo(pdf).absolutePath() + QStringLiteral("/pagina");
    if (executa(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("300"),
                                             QStringLiteral("-singlefile"), pdf, base})
            .isNull() &&
        !QFileInfo::exists(base + QStringLiteral(".png")))
        return {};
    return testsupport::decodificaCodigos(QImage(base + QStringLiteral(".png")), zbar::ZBAR_I25);
}

// A title of each bank with a free field here, as a form fills it.
TgbTitulo titulo(const QString& banco)
{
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
    t.Carteira = banco == QLatin1String("341") ? QStringLiteral("109") : QStringLiteral("09");
    if (banco == QLatin1String("399")) {
        // HSBC prints here only its unregistered collection, with a 7-digit beneficiary code.
        t.CobrancaRegistrada = 0;
        t.Carteira = QStringLiteral("CNR");
        t.Cedente.CodigoCedente = QStringLiteral("001234567");
    }
    t.NossoNumero = QStringLiteral("1000");
    t.NumeroDocumento = QStringLiteral("10901/1");
    t.DataDocumento = QDate(2026, 12, 16);
    t.DataProcessamento = QDateTime(QDate(2026, 12, 16), QTime(10, 0));
    t.DataVencimento = QDate(2027, 1, 15);
    t.ValorDocumento = 1234.56;
    t.Instrucoes << QStringLiteral("Após o vencimento cobrar multa de 2,00%.");
    return t;
}

TEST(CodigoBarras, DueDateFactorRestartsAfter9999)
{
    EXPECT_EQ(FatorVencimento(QDate(2000, 7, 3)), 1000);
    EXPECT_EQ(FatorVencimento(QDate(2025, 2, 21)), 9999);
    EXPECT_EQ(FatorVencimento(QDate(2025, 2, 22)), 1000);
    EXPECT_EQ(FatorVencimento(QDate(2025, 2, 23)), 1001);
    EXPECT_THROW(FatorVencimento(QDate(1999, 1, 1)), platform::data::DataError);
}

TEST(CodigoBarras, BradescoFieldsCheckDigitsAndTypedLine)
{
    TgbTitulo t = titulo(QStringLiteral("237"));
    t.Cedente.ContaBancaria.NumeroConta = QStringLiteral("0012345");
    t.NossoNumero = QStringLiteral("1000");
    t.DataVencimento = QDate(2026, 1, 15);
    t.ValorDocumento = 120;
    const TgbCodigoBarra c = t.CodigoBarra();
    // Bank, currency, factor, value, then Bradesco's free field.
    EXPECT_EQ(c.Codigo.left(4), QStringLiteral("2379"));
    EXPECT_EQ(c.Codigo.mid(5, 4), QString::number(FatorVencimento(t.DataVencimento)));
    EXPECT_EQ(c.Codigo.mid(9, 10), QStringLiteral("0000012000"));
    EXPECT_EQ(c.Codigo.mid(19), QStringLiteral("3381") + QStringLiteral("09") + QStringLiteral("00000001000") +
                                    QStringLiteral("0012345") + QStringLiteral("0"));
    // The general digit: weights 2 to 9 from the right over the other 43.
    const QString semDv = c.Codigo.left(4) + c.Codigo.mid(5);
    int soma = 0, peso = 2;
    for (qsizetype i = semDv.size() - 1; i >= 0; --i) {
        soma += (semDv.at(i).unicode() - '0') * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int dv = 11 - soma % 11;
    EXPECT_EQ(c.Codigo.mid(4, 1), QString::number(dv == 0 || dv > 9 ? 1 : dv));
    EXPECT_EQ(codigoDaLinha(c.LinhaDigitavel), c.Codigo);
    // First field "237933810", weights 2,1 from the right, products' digits added:
    // 0+1+7+3+6+9+5+3+4 = 38, digit 2.
    EXPECT_EQ(c.LinhaDigitavel.left(11), QStringLiteral("23793.38102"));
    // Weights 2 to 7 over "0900000001000": 1 x 5 + 9 x 7 = 68, remainder 2, digit 9.
    EXPECT_EQ(t.NossoNumeroImpresso(), QStringLiteral("09/00000001000-9"));

    t.Cedente.ContaBancaria.Banco.setCodigo(QStringLiteral("756"));
    try {
        t.CodigoBarra();
        FAIL() << "bank 756 has no free field here";
    } catch (const platform::data::DataError& e) {
        EXPECT_STREQ(e.what(), "O banco 756 não está disponível");
    }
}

TEST(CodigoBarras, HsbcUnregisteredAndBanestesFreeFieldsAndNossoNumero)
{
    struct Caso {
        const char* banco;
        const char* nossoNumero;
        int identificador;
        const char* juliana;
        const char* livre;
        const char* impresso;
    };
    // HSBC CNR: code 1234567, 13 digits, due date 15/01/2027 as day 015 of a year ending in 7,
    // product 2. Printed: digit of "...1000" (weights 2 to 5: 5, digit 6), identifier 4, then
    // the digit of 100064 + 1234567 + 150127 = 1484758 (163, remainder 9, digit 2).
    // Identifier 5: no due date in the free field nor in the second digit
    // (100065 + 1234567 = 1334632: 104, remainder 5, digit 6).
    // Banestes: 8 digits, account 12345-6 in 11, type 2, "021", modulo 10 digit 8 and
    // modulo 11 digit 9; for 1008 the first digit 0 leaves remainder 1, so it becomes 1.
    const Caso casos[] = {
        {"399", "1000", 4, "", "1234567000000000100001572", "0000000001000642"},
        {"399", "1000", 4, "0157", "1234567000000000100001572", "0000000001000642"},
        {"399", "1000", 5, "", "1234567000000000100000002", "0000000001000656"},
        {"021", "1000", 4, "", "0000100000000123456202189", "00001000.64"},
        {"021", "1008", 4, "", "0000100800000123456202118", nullptr},
    };
    for (const Caso& k : casos) {
        TgbTitulo t = titulo(QString::fromLatin1(k.banco));
        t.NossoNumero = QString::fromLatin1(k.nossoNumero);
        t.TipoIdentificadorBoleto = k.identificador;
        t.DataJuliana = QString::fromLatin1(k.juliana);
        const TgbCodigoBarra c = t.CodigoBarra();
        EXPECT_EQ(c.Codigo.left(3), QString::fromLatin1(k.banco));
        EXPECT_EQ(c.Codigo.mid(19), QString::fromLatin1(k.livre)) << k.banco << " " << k.nossoNumero;
        EXPECT_EQ(codigoDaLinha(c.LinhaDigitavel), c.Codigo) << k.banco;
        if (k.impresso) EXPECT_EQ(t.NossoNumeroImpresso(), QString::fromLatin1(k.impresso)) << k.banco << " " << k.identificador;
    }
}

TEST(CodigoBarras, HsbcRegisteredFreeFieldAndNossoNumero)
{
    struct Caso {
        const char* nossoNumero;
        const char* conta;
        const char* digito;
        const char* livre;
        const char* impresso;
    };
    // CSB: the 10 digits and their digit (weights 2 to 7, 0 for a remainder of 0 or 1), agency
    // 3381, account with its two digits in 7, portfolio "00", application "1".
    // 1000: 1 x 5 = 5, digit 6. 6: 6 x 2 = 12, remainder 1, digit 0. 31: 1 x 2 + 3 x 3 = 11,
    // remainder 0, digit 0. 1234500002: 2x2 + 5x7 + 4x2 + 3x3 + 2x4 + 1x5 = 69, remainder 3,
    // digit 8.
    const Caso casos[] = {
        {"1000", "12345", "67", "0000001000633811234567001", "0000001000-6"},
        {"6", "12345", "67", "0000000006033811234567001", "0000000006-0"},
        {"31", "345", "8", "0000000031033810003458001", "0000000031-0"},
        {"1234500002", "34567", "89", "1234500002833813456789001", "1234500002-8"},
    };
    for (const Caso& k : casos) {
        TgbTitulo t = titulo(QStringLiteral("399"));
        t.CobrancaRegistrada = 1;
        t.Carteira = QStringLiteral("CSB");
        t.NossoNumero = QString::fromLatin1(k.nossoNumero);
        t.Cedente.ContaBancaria.NumeroConta = QString::fromLatin1(k.conta);
        t.Cedente.ContaBancaria.DigitoConta = QString::fromLatin1(k.digito);
        const TgbCodigoBarra c = t.CodigoBarra();
        EXPECT_EQ(c.Codigo.left(4), QStringLiteral("3999"));
        EXPECT_EQ(c.Codigo.mid(19), QString::fromLatin1(k.livre)) << k.nossoNumero;
        EXPECT_EQ(codigoDaLinha(c.LinhaDigitavel), c.Codigo) << k.nossoNumero;
        EXPECT_EQ(t.NossoNumeroImpresso(), QString::fromLatin1(k.impresso)) << k.nossoNumero;
    }
    // The same title unregistered takes the CNR field; a nosso número or account too long
    // for the registered field is refused rather than cut.
    TgbTitulo t = titulo(QStringLiteral("399"));
    EXPECT_EQ(t.CodigoBarra().Codigo.mid(19), QStringLiteral("1234567000000000100001572"));
    t.CobrancaRegistrada = 1;
    t.NossoNumero = QStringLiteral("12345678901");
    EXPECT_THROW(t.CodigoBarra(), platform::data::DataError);
    t.NossoNumero = QStringLiteral("1000");
    t.Cedente.ContaBancaria.NumeroConta = QStringLiteral("1234567");
    t.Cedente.ContaBancaria.DigitoConta = QStringLiteral("89");
    EXPECT_THROW(t.CodigoBarra(), platform::data::DataError);
}

TEST(CodigoBarras, Interleaved2of5HasStartPairsAndStop)
{
    // Start, the pair "12" (bars of 1, spaces of 2), stop.
    EXPECT_EQ(Intercalado2de5(QStringLiteral("12")), (QVector<int>{1, 1, 1, 1, 3, 1, 1, 3, 1, 1, 1, 1, 3, 3, 3, 1, 1}));
    const QVector<Barra> barras = BarrasIntercalado2de5(QStringLiteral("12"));
    ASSERT_EQ(barras.size(), 9);
    EXPECT_EQ(barras.front().inicio, 0);
    EXPECT_EQ(barras.back().inicio + barras.back().largura, 27);
    // 44 digits: 4 start + 22 pairs of 18 + 5 stop modules.
    const QVector<Barra> b44 = BarrasIntercalado2de5(QString(44, QLatin1Char('7')));
    EXPECT_EQ(b44.back().inicio + b44.back().largura, 4 + 22 * 18 + 5);
    for (const char* ruim : {"123", "", "12a4"})
        EXPECT_THROW(BarrasIntercalado2de5(QString::fromLatin1(ruim)), platform::data::DataError) << ruim;
}

TEST(Boleto, EachBanksPdfCarriesItsBarCodeAndTypedLine)
{
    QTemporaryDir dir;
    const QByteArray tmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", dir.path().toLocal8Bit());
    // "399R": HSBC's registered collection.
    for (const char* banco : {"001", "021", "104", "237", "341", "399", "399R"}) {
        TgbTitulo t = titulo(QString::fromLatin1(banco).left(3));
        if (QLatin1String(banco) == QLatin1String("399R")) {
            t.CobrancaRegistrada = 1;
            t.Carteira = QStringLiteral("CSB");
        }
        const TgbCodigoBarra c = t.CodigoBarra();
        ASSERT_EQ(c.Codigo.size(), 44) << banco;
        QStringList mensagem{QStringLiteral("antes")};
        const QString pdf = t.GerarPDF(QStringLiteral("X"), QStringLiteral("A"), mensagem);
        EXPECT_EQ(QFileInfo(pdf).absolutePath(), QDir(dir.path()).absolutePath()) << banco;
        EXPECT_TRUE(QFileInfo(pdf).fileName().startsWith(QStringLiteral("Tit1000") + QStringLiteral("10901-1"))) << banco;
        EXPECT_EQ(mensagem, QStringList{QStringLiteral("Após o vencimento cobrar multa de 2,00%.")}) << banco;
        EXPECT_EQ(codigosDoPdf(pdf), QStringList{c.Codigo}) << banco;
        const QString texto = executa(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf,
                                                                    QStringLiteral("-")});
        EXPECT_EQ(texto.count(c.LinhaDigitavel), 1) << banco << texto.toStdString();
        EXPECT_TRUE(texto.contains(NomeBanco(t.Cedente.ContaBancaria.Banco.Codigo()))) << banco;
        EXPECT_TRUE(texto.contains(QStringLiteral("Distrito Industrial"))) << banco;
        EXPECT_EQ(texto.contains(QStringLiteral("SAC CAIXA")), QLatin1String(banco) == QLatin1String("104")) << banco;
        EXPECT_EQ(texto.contains(QStringLiteral("Chave ASBACE: ") + c.Codigo.mid(19)), QLatin1String(banco) == QLatin1String("021"))
            << banco;
        EXPECT_TRUE(texto.contains(t.NossoNumeroImpresso())) << banco;
    }
    if (tmp.isEmpty()) qunsetenv("TMPDIR");
    else qputenv("TMPDIR", tmp);
}

// The form's faces are the ones embedded, by the report and straight on a painter alike; their
// words read back as typed (no ligature glyphs), and a letter outside the faces still prints.
TEST(Boleto, PdfEmbedsTheBoletoFacesAndReadsBackAsTyped)
{
    QTemporaryDir dir;
    TgbTitulo t = titulo(QStringLiteral("237"));
    t.Sacado.Nome = QStringLiteral("Ωmega Łódź Comércio Ltda");
    QStringList mensagem;
    const QByteArray tmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", dir.path().toLocal8Bit());
    const QString peloRelatorio = t.GerarPDF(QStringLiteral("X"), QStringLiteral("A"), mensagem);
    if (tmp.isEmpty()) qunsetenv("TMPDIR");
    else qputenv("TMPDIR", tmp);
    const QString direto = dir.filePath(QStringLiteral("direto.pdf"));
    {
        QPdfWriter w(direto);
        w.setPageSize(QPageSize(QPageSize::A4));
        QPainter p(&w);
        PincelPainter pincel(p, w.resolution() / 25.4, QPointF(0, 0));
        t.Desenhar(pincel);
    }
    for (const QString& pdf : {peloRelatorio, direto}) {
        const QString fontes = executa(QStringLiteral("pdffonts"), {pdf});
        EXPECT_TRUE(fontes.contains(QRegularExpression(QStringLiteral("\\bNorvaBoletoSans\\s")))) << fontes.toStdString();
        EXPECT_TRUE(fontes.contains(QStringLiteral("NorvaBoletoSans-Bold"))) << fontes.toStdString();
        const QString texto = executa(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf,
                                                                    QStringLiteral("-")});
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
    t.Instrucoes = QStringList{QStringLiteral("um\r\ndois\rtrês\nquatro"), QString(),
                               QStringLiteral("Sujeito a protesto ") + QString(90, QLatin1Char('x'))};
    t.Cedente.EnderecoCedente.clear();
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
    t.Desenhar(pincel, &linhas);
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
            const report::PageFormat formato{QSizeF(160, 20)};
            const double dpi = 300;
            const QImage pintada = report::renderPageImage(pagina, formato, dpi);

            QImage qt(pintada.size(), QImage::Format_RGB32);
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
                p.drawText(QPointF(5 * pxPorMm, (5 + report::TextMetrics::ascent(t.font)) * pxPorMm), linha);
            }
            int diferentes = 0, tinta = 0;
            for (int y = 0; y < qt.height(); ++y)
                for (int x = 0; x < qt.width(); ++x) {
                    diferentes += pintada.pixel(x, y) != qt.pixel(x, y);
                    tinta += qGray(qt.pixel(x, y)) < 128;
                }
            EXPECT_GT(tinta, 500) << linha.toStdString();
            EXPECT_EQ(diferentes, 0) << linha.toStdString() << " style " << estilo;
        }
    }
}

TEST(Boleto, LogoTakesTheNamesPlace)
{
    TgbTitulo t = titulo(QStringLiteral("237"));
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
    EXPECT_EQ(pincel.imagens, 2);
    EXPECT_FALSE(pincel.textos.contains(QStringLiteral("Bradesco")));
    QImage pagina(800, 1200, QImage::Format_RGB32);
    pagina.fill(Qt::white);
    {
        QPainter p(&pagina);
        PincelPainter direto(p, 4, QPointF(0, 0));
        t.Desenhar(direto);
    }
    EXPECT_EQ(pagina.pixelColor(10, 10), QColor(Qt::red));
}

}  // namespace
