// Boleto and utility codes of the modality form: conversions and readings as tables.
#include "payables/U_Titulo_Pagar_Detalhe_Modalidade.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace payables;

// Failures show texts and dates as they read.
QT_BEGIN_NAMESPACE
static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
// Google Test finds these overloads by argument-dependent lookup, so they must stand in the
// namespace of QString and QDate, which the Qt macros open when Qt is built with one. An invalid
// date prints as nothing, because its toString gives an empty text.
static void PrintTo(const QDate& d, std::ostream* os) { *os << d.toString(Qt::ISODate).toStdString(); }
QT_END_NAMESPACE

namespace {

// The expected messages hold accented letters, so their bytes are read as UTF-8 before they are
// compared.
QString L(const char* s) { return QString::fromUtf8(s); }

// Bar code and typed line of the same boleto, built by the banks' layout.
struct Boleto {
    const char* nome;
    // 44 digits: bank (3), currency (1), general check digit (1), factor (4), amount in cents
    // (10), free field (25). The first row reads 237, 9, 8, 9999, 0000015000 and then the free
    // field.
    const char* barras;
    // 47 digits: three fields that each end in their own check digit, then the general digit, the
    // factor and the amount. The free field is spread over the three fields, in the first row as
    // 33812, 6000782713 and 9500006330.
    const char* linha;
    int banco;
    // Four digits that count days. After 9999 the count goes back to 1000, so the number alone
    // does not fix a date and the reader needs a reference day.
    int fator;
    QDate vencimento;   // read on 16/12/2026
    double valor;
};
// Passed in as today, so the results do not depend on the day the tests run.
const QDate kHoje(2026, 12, 16);
// The first two rows are neighbouring days on both sides of the restart: 9999 is 21/02/2025 and
// 1000 is 22/02/2025. Factor 1692 is 692 days after that second date, which gives 15/01/2027.
// Factor 0 stands for no due date and is expected as an invalid QDate.
const Boleto kBoletos[] = {
    {"last day before the restart", "23798999900000150003381260007827139500006330", "23793381286000782713695000063305899990000015000",
     237, 9999, QDate(2025, 2, 21), 150.00},
    {"first day after the restart", "23793100000000150003381260007827139500006330", "23793381286000782713695000063305310000000015000",
     237, 1000, QDate(2025, 2, 22), 150.00},
    {"due next month", "00192169200001234560000001234567890123456717", "00190000090123456789701234567178216920000123456", 1,
     1692, QDate(2027, 1, 15), 1234.56},
    {"no due date, no amount", "34193000000000000001570000123412345678123000", "34191570070012341234856781230000300000000000000",
     341, 0, QDate(), 0},
    {"a due date and the amount left to the payer", "10491169200000000001234567890123456789012345",
     "10491234566789012345767890123457116920000000000", 104, 1692, QDate(2027, 1, 15), 0},
};

}  // namespace

// Each direction is compared with the table and not with the result of the other, so the same
// mistake made in both conversions would still show.
TEST(CodBarBoleto, TypedLineAndBarCodeTurnIntoEachOther)
{
    for (const Boleto& b : kBoletos) {
        EXPECT_EQ(LinhaDigitavelParaCodigoBarras(b.linha), QString(b.barras)) << b.nome;
        EXPECT_EQ(CodigoBarrasParaLinhaDigitavel(b.barras), QString(b.linha)) << b.nome;
    }
    // A code that is not 44 digits has no typed line.
    EXPECT_EQ(CodigoBarrasParaLinhaDigitavel("2379899990000015000338126000782713950000633"), QString());
    // This text has 44 characters, 43 digits and an X, so a check of the length alone would let it
    // through.
    EXPECT_EQ(CodigoBarrasParaLinhaDigitavel("2379899990000015000338126000782713950000633X"), QString());
}

TEST(CodBarBoleto, TheCodeGivesItsBankDueDateAndAmount)
{
    // Both forms of a boleto must give the same reading, so the expectations below are shared by
    // the bar code and the typed line.
    for (const Boleto& b : kBoletos)
        for (const char* codigo : {b.barras, b.linha}) {
            const TCodBarBoleto r = LeCodBarBoleto(codigo, kHoje);
            // A refused code ends the test here, since the fields below mean nothing without a
            // valid reading.
            ASSERT_TRUE(r.Valido) << b.nome << " " << codigo;
            // The typed line is also turned into its bar code, whichever form was given.
            EXPECT_EQ(r.codigoBarra, QString(b.barras)) << b.nome;
            EXPECT_EQ(r.Banco, b.banco) << b.nome;
            EXPECT_EQ(r.Moeda, QString("9")) << b.nome;
            EXPECT_EQ(r.Fator, b.fator) << b.nome;
            EXPECT_EQ(r.DataVencimento, b.vencimento) << b.nome;
            EXPECT_DOUBLE_EQ(r.Valor, b.valor) << b.nome;
            // The free field is the last 25 digits, from index 19 on. It is taken from the bar
            // code because the typed line has check digits in between.
            EXPECT_EQ(r.CampoLivre, QString(b.barras).mid(19)) << b.nome;
        }
}

TEST(CodBarBoleto, WhatIsNoBoletoIsRefused)
{
    const QString bom = kBoletos[0].barras, linha = kBoletos[0].linha;
    struct Caso {
        const char* nome;
        QString codigo;
    };
    // Each copy gets one digit raised by one, with 9 going to 0, so length and character set stay
    // right and just the check digits can refuse it.
    QString geral = bom, campo = linha, valor = bom;
    // Index 4 is the general check digit of the bar code, here 8 turned into 9.
    geral[4] = QLatin1Char(geral.at(4) == '9' ? '0' : char(geral.at(4).toLatin1() + 1));
    // Index 9 closes the first field of the typed line, here 8 turned into 9.
    campo[9] = QLatin1Char(campo.at(9) == '9' ? '0' : char(campo.at(9).toLatin1() + 1));
    // Index 15 lies in the amount: 0000015000 becomes 0000016000, so 150.00 reads as 160.00 and
    // the general digit no longer fits.
    valor[15] = QLatin1Char(valor.at(15) == '9' ? '0' : char(valor.at(15).toLatin1() + 1));
    // The dotted line holds the same digits as the good one, so its punctuation alone must refuse
    // it. Utility codes differ here: their reader takes printed separators.
    const Caso casos[] = {
        {"wrong general check digit", geral},
        {"wrong field check digit of the line", campo},
        {"amount changed, general digit kept", valor},
        {"43 digits", bom.left(43)},
        {"46 digits", linha.left(46)},
        {"a letter", bom.left(43) + "X"},
        {"typed line with its dots and blanks", "23793.38128 60007.827136 95000.063305 8 99990000015000"},
        {"a utility code (first digit 8)", "81610000001234501232027011500000000000001234"},
        {"empty", QString()},
    };
    for (const Caso& c : casos) EXPECT_FALSE(LeCodBarBoleto(c.codigo, kHoje).Valido) << c.nome;
}

namespace {

// Utility and tax codes built by the FEBRABAN layout, with their typed lines.
struct Convenio {
    const char* nome;
    // 44 digits: the first is 8, the third is the value identifier, the fourth the general check
    // digit, and indexes 4 to 14 the amount in cents. In the first row 00000012345 gives 123.45.
    const char* codigo;
    // 48 digits: four blocks of 11 digits from the bar code, each followed by its check digit.
    const char* linha;
    QDate vencimento;   // for a title emitted on 01/12/2026
    double valor;
    bool referencia;    // identifiers 7 and 9: positions 5-15 are a reference, not the amount
};
// A date in the free field that lies before this day is not taken as a due date.
const QDate kEmissao(2026, 12, 1);
// The date is written as year, month, day and may begin at position 20 or 24, counted from 1. In
// the first row 20270115 follows 0123, in the second it follows 12345678. The fourth holds
// 20200101, a real date but earlier than the emission, and the last holds 20261340.
const Convenio kConvenios[] = {
    {"segment 1, modulo 10, date at 20", "81610000001234501232027011500000000000001234", "816100000016234501232024701150000001000000012344",
     QDate(2027, 1, 15), 123.45, false},
    {"segment 6, modulo 11, date at 24", "86840000098765412345678202701150000000001234", "868400000989765412345675820270115000000000012343",
     QDate(2027, 1, 15), 9876.54, false},
    {"identifier 7, no amount, no date", "82700000000000004560000000000000000000000012", "827000000006000004560009000000000000000000000125",
     QDate(), 0, true},
    {"identifier 9: a reference of 555,00 is no amount; a date before the emission is none",
     "85960000005550007892020010100000000000000099", "859600000053550007892029001010000001000000000990", QDate(), 0, true},
    {"identifier 7: a reference of 123,45 is no amount", "81790000001234501232027011500000000000001234",
     "817900000016234501232024701150000001000000012344", QDate(2027, 1, 15), 0, true},
    {"month 13 is no date", "81670000001234501232026134000000000000001234", "816700000010234501232024613400000006000000012344", QDate(),
     123.45, false},
};

}  // namespace

TEST(CodBarFEBRABAN, ACodeIsCutIntoItsBlocksValueAndDueDate)
{
    for (const Convenio& c : kConvenios) {
        TCodBarFEBRABAN r;
        // An empty text means success; otherwise the returned text is the message for the user.
        ASSERT_EQ(DecompoeCodBarFEBRABAN(c.codigo, kEmissao, r), QString()) << c.nome;
        EXPECT_EQ(r.codigoBarra, QString(c.codigo)) << c.nome;
        const QString linha = c.linha;
        EXPECT_EQ(r.linhaDigitavelBloco1, linha.mid(0, 12)) << c.nome;
        EXPECT_EQ(r.linhaDigitavelBloco2, linha.mid(12, 12)) << c.nome;
        EXPECT_EQ(r.linhaDigitavelBloco3, linha.mid(24, 12)) << c.nome;
        EXPECT_EQ(r.linhaDigitavelBloco4, linha.mid(36, 12)) << c.nome;
        EXPECT_EQ(r.DataVencimento, c.vencimento) << c.nome;
        EXPECT_DOUBLE_EQ(r.Valor, c.valor) << c.nome;
        EXPECT_EQ(r.ValorReferencia, c.referencia) << c.nome;
        EXPECT_EQ(PossuiVencimentoCodBarFEBRABAN(c.codigo, kEmissao), c.vencimento.isValid()) << c.nome;
        // Joining the blocks drops the twelfth digit of each, so 4 times 11 digits give back the
        // 44 of the bar code.
        EXPECT_EQ(BlocosParaCodBarFEBRABAN({linha.mid(0, 12), linha.mid(12, 12), linha.mid(24, 12), linha.mid(36, 12)}),
                  QString(c.codigo))
            << c.nome;
        bool aviso = false;
        // The first block goes along with each one because its third digit, the value identifier,
        // tells which modulo checks the block.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(VerificaBlocoFEBRABAN(linha.mid(12 * i, 12), linha.left(12), aviso), QString()) << c.nome;
    }
    // Its typed line, and either as printed (blanks, dots, dashes), are the same code.
    const QString linha = kConvenios[0].linha;
    // Gives 81610000001-6 23450123202-4 and so on, with two blanks before the last block.
    const QString impressa = linha.left(11) + "-" + linha.mid(11, 1) + " " + linha.mid(12, 11) + "-" + linha.mid(23, 1) + " "
                             + linha.mid(24, 11) + "-" + linha.mid(35, 1) + "  " + linha.mid(36, 11) + "-" + linha.mid(47, 1);
    // The third form is the bar code cut after 22 digits by a dot and a blank. Once separators are
    // gone, 44 or 48 digits tell a bar code from a typed line.
    for (const QString& como : {linha, impressa, QString(kConvenios[0].codigo).insert(22, ". ")}) {
        TCodBarFEBRABAN r;
        ASSERT_EQ(DecompoeCodBarFEBRABAN(como, kEmissao, r), QString()) << como.toStdString();
        EXPECT_EQ(r.codigoBarra, QString(kConvenios[0].codigo)) << como.toStdString();
        EXPECT_EQ(r.linhaDigitavelBloco4, linha.mid(36, 12)) << como.toStdString();
        EXPECT_DOUBLE_EQ(r.Valor, 123.45) << como.toStdString();
    }
    // Without an emission date any date in the free field counts.
    EXPECT_TRUE(PossuiVencimentoCodBarFEBRABAN(kConvenios[3].codigo, QDate()));
}

TEST(CodBarFEBRABAN, WrongCodesAndBlocksAreRefusedWithTheirMessages)
{
    const QString bom = kConvenios[0].codigo;   // modulo 10
    const QString bom11 = kConvenios[1].codigo;
    // The text is taken by value, so the good code stays unchanged for the next case. Changing
    // index 10 of the first code turns 123.45 into 223.45.
    auto troca = [](QString s, int i) {
        s[i] = QLatin1Char(s.at(i) == '9' ? '0' : char(s.at(i).toLatin1() + 1));
        return s;
    };
    struct Caso {
        const char* nome;
        QString codigo;
        const char* mensagem;
    };
    // The cases also fix which message wins: ABC is far too short, yet the answer is about
    // characters and not about the count. A typed line with a changed digit gets the message of
    // its block, not that of the general digit.
    const Caso casos[] = {
        {"45 digits", bom + "1", "Atenção! Quantidade de dígitos do Código de Barra Incorreta!"},
        {"wrong check digit, modulo 10", troca(bom, 3), "Atenção! Dígito Verificador não confere!"},
        {"wrong check digit, modulo 11", troca(bom11, 3), "Atenção! Dígito Verificador não confere!"},
        {"a value digit changed", troca(bom, 10), "Atenção! Dígito Verificador não confere!"},
        {"the value identifier changed to modulo 11", "81810000001234501232027011500000000000001234",
         "Atenção! Dígito Verificador não confere!"},
        {"43 digits", bom.left(43), "Atenção! Quantidade de dígitos do Código de Barra Incorreta!"},
        {"40 digits", bom.left(40), "Atenção! Quantidade de dígitos do Código de Barra Incorreta!"},
        {"letters", "ABC", "Atenção! O código deve conter somente números!"},
        {"a letter inside", bom.left(20) + "O" + bom.mid(21), "Atenção! O código deve conter somente números!"},
        {"a boleto's bar code (first digit 0)", "00193373700000001000500940144816060680935031",
         "Atenção! Código de Contas e Tributos deve começar com 8!"},
        {"identifier 5 is none of the four", "81560000001234501232027011500000000000001234",
         "Atenção! Identificador de valor do Código de Barra inválido!"},
        {"typed line with a wrong block digit", troca(kConvenios[0].linha, 23), "Atenção! Dígito Verificardo não confere!"},
        {"typed line with a value digit changed", troca(kConvenios[0].linha, 14), "Atenção! Dígito Verificardo não confere!"},
    };
    for (const Caso& c : casos) {
        TCodBarFEBRABAN r;
        // Set to a value no case expects, so the zero below proves that a refusal clears what an
        // earlier reading left in the result.
        r.Valor = 99;
        EXPECT_EQ(DecompoeCodBarFEBRABAN(c.codigo, kEmissao, r), L(c.mensagem)) << c.nome;
        EXPECT_EQ(r.Valor, 0) << c.nome;
        EXPECT_TRUE(r.linhaDigitavelBloco1.isEmpty()) << c.nome;
    }
    // Without an emission date the 15/01/2027 in this code would count, so false can come just
    // from the refusal of the code itself.
    EXPECT_FALSE(PossuiVencimentoCodBarFEBRABAN(bom.left(43), QDate()));
    EXPECT_FALSE(PossuiVencimentoCodBarFEBRABAN(QString(bom).replace(0, 1, "X"), QDate()));

    const QString linha = kConvenios[0].linha;
    struct Bloco {
        const char* nome;
        QString bloco, bloco1;
        const char* mensagem;
        // True where the block cannot be checked yet, being too short or lacking block 1; false
        // where the digits were checked and do not match.
        bool aviso;
    };
    // The last two rows give the same block two different first blocks: it passes with its own,
    // whose identifier is 8, and fails with one whose identifier is 6.
    const Bloco blocos[] = {
        {"empty block", QString(), linha.left(12), "", true},
        {"11 characters", linha.mid(12, 11), linha.left(12), "Atenção! O Bloco da Linha digitável deverá conter 12 dígitos. Por favor verifique.", true},
        {"block 2 before block 1", linha.mid(12, 12), QString(), "Atenção! O Bloco 1 deve ser preenchido antes de preencher os demais blocos. Por favor verifique.", true},
        {"wrong block digit", troca(linha.mid(12, 12), 11), linha.left(12), "Atenção! Dígito Verificardo não confere!", false},
        {"modulo 11 block checked as 11", QString(kConvenios[1].linha).mid(12, 12), QString(kConvenios[1].linha).left(12), "", false},
        {"modulo 11 block checked as 10", QString(kConvenios[1].linha).mid(12, 12), linha.left(12), "Atenção! Dígito Verificardo não confere!", false},
    };
    for (const Bloco& b : blocos) {
        bool aviso = false;
        EXPECT_EQ(VerificaBlocoFEBRABAN(b.bloco, b.bloco1, aviso), L(b.mensagem)) << b.nome;
        // The flag is compared just for the cases that expect a message.
        if (*b.mensagem) EXPECT_EQ(aviso, b.aviso) << b.nome;
    }
    // One block of 11 digits is enough to get an empty text, even with the other three complete.
    EXPECT_EQ(BlocosParaCodBarFEBRABAN({linha.left(12), linha.mid(12, 12), linha.mid(24, 12), linha.mid(36, 11)}), QString());
}
