#include "ReportTestSupport.h"

#include "platform/report/ReportError.h"
#include "platform/report/TextPrinter.h"
#include "platform/report/Transliteration.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform::report;

namespace {

// Lets control codes be given as numbers, zero included; a zero inside a plain string literal
// would end the text there.
QByteArray bytes(std::initializer_list<int> b) {
    QByteArray out;
    for (int c : b) out += char(c);
    return out;
}
const QByteArray CRLF = bytes({13, 10});

// At the 10 characters and 6 lines per inch these tests expect by default, a line is 2" wide. The
// width sums below start from that.
TextPrinter smallPage() {
    TextPrinter tp;
    tp.Lines = 5;
    tp.Columns = 20;
    return tp;
}

}  // namespace

TEST(TextPrinter, EpsonByteStreamOfASmallDocument) {
    TextPrinter tp = smallPage();
    tp.Write(1, 1, QStringLiteral("Nota Fiscal"), TextStyle::Bold);
    tp.Write(1, 15, QStringLiteral("Pág 1"));
    tp.Write(3, 3, QStringLiteral("Ação"), TextStyle::Condensed);
    // The gap before this column is 0.467", or 4.67 normal spaces, and the stream can hold only
    // whole ones, so the expected bytes have five.
    tp.Write(3, 10, QStringLiteral("X"), TextStyle::Expanded);
    tp.NewPage();
    tp.Write(2, 1, QStringLiteral("fim"));

    // The 5 after ESC C is tp.Lines: the printer has to know the page length for the form feed to
    // stop at the next page's top.
    QByteArray expected = bytes({27, '@', 27, '2', 27, 'C', 5, 27, 'P'});
    // line 1: bold text, then three spaces to reach column 15
    expected += bytes({27, 'E'}) + "Nota Fiscal" + bytes({27, 'F'}) + "   Pag 1" + CRLF;
    expected += CRLF;
    // line 3: "Acao" at 17.14 cpi ends at 0.433"; column 10 is at 0.9", five spaces on
    expected += "  " + bytes({15}) + "Acao" + bytes({18}) + "     " + bytes({27, 'W', 1}) + "X" +
                bytes({27, 'W', 0}) + CRLF;
    expected += bytes({12});
    expected += CRLF + "fim" + CRLF + bytes({12});

    EXPECT_EQ(tp.PageCount(), 2);
    EXPECT_EQ(tp.RawBytes(), expected);
}

// The line spacing goes before the page length because the printer measures that length in lines
// of the current spacing. Pitches 17 and 20 are pitches 10 and 12 with the condensed code 15
// added.
TEST(TextPrinter, PageSetupSequencesFollowSpacingAndPitch) {
    struct Case { int lpi, cpi; QByteArray setup; };
    const Case cases[] = {
        {6, 10, bytes({27, '2', 27, 'C', 66, 27, 'P'})},
        {8, 12, bytes({27, '0', 27, 'C', 66, 27, 'M'})},
        {6, 17, bytes({27, '2', 27, 'C', 66, 27, 'P', 15})},
        {8, 20, bytes({27, '0', 27, 'C', 66, 27, 'M', 15})},
    };
    for (const Case& c : cases) {
        TextPrinter tp;
        tp.LinesPerInch = c.lpi;
        tp.CharsPerInch = c.cpi;
        tp.Write(1, 1, QStringLiteral("a"));
        EXPECT_EQ(tp.RawBytes(), bytes({27, '@'}) + c.setup + "a" + CRLF + bytes({12}))
            << c.lpi << " lpi, " << c.cpi << " cpi";
    }
}

TEST(TextPrinter, StylesCombineAndCondensedIsImplicitOnCondensedPitches) {
    TextPrinter tp = smallPage();
    tp.Write(1, 1, QStringLiteral("ab"), TextStyle::Bold | TextStyle::Condensed | TextStyle::Expanded);
    // The styles are switched off in the reverse of the order they were switched on.
    QByteArray line = bytes({27, 'E', 15, 27, 'W', 1}) + "ab" + bytes({27, 'W', 0, 18, 27, 'F'});
    EXPECT_TRUE(tp.RawBytes().contains(line + CRLF));

    TextPrinter condensedBase = smallPage();
    // The page setup has already condensed everything, so the style adds no codes around the text.
    condensedBase.CharsPerInch = 17;
    condensedBase.Write(1, 1, QStringLiteral("ab"), TextStyle::Condensed);
    const QByteArray raw = condensedBase.RawBytes();
    EXPECT_TRUE(raw.endsWith(QByteArray("ab") + CRLF + bytes({12})));
    EXPECT_EQ(raw.count(char(18)), 0) << "no DC2 may cancel the page's own condensed pitch";
}

// With no code to end bold or italic, the printer falls back on the reset, which may disturb the
// pitch as well, so the page's pitch is sent again after it.
TEST(TextPrinter, AModelWithoutOffSequencesResetsAndRestoresThePitch) {
    // A customised Epson model as print managers configure it: switches on, one reset.
    TextPrinterModel m;
    m.init = bytes({27, 64});
    m.reset = bytes({27, 80, 18, 20, 27, 53, 27, 70, 27, 45, 48});
    // Just the start of the sequence: the number of lines is appended to it, giving 27, 67, 5 for
    // this page.
    m.pageLength = bytes({27, 67});
    m.formFeed = bytes({12});
    m.lineSpacing8 = bytes({27, 48});
    m.lineSpacing6 = bytes({27, 50});
    m.boldOn = bytes({27, 69});
    m.italicOn = bytes({27, 52});
    m.underlineOn = bytes({27, 45, 49});
    m.expandedOn = bytes({27, 14});
    m.pitch10 = bytes({18, 27, 80});
    m.pitch12 = bytes({18, 27, 77});
    m.pitch17 = bytes({27, 80, 27, 15});
    m.pitch20 = bytes({27, 77, 27, 15});
    m.lineEnd = CRLF;
    TextPrinter tp = smallPage();
    tp.Model = m;
    tp.Write(1, 1, QStringLiteral("ab"), TextStyle::Bold | TextStyle::Condensed);
    tp.Write(2, 1, QStringLiteral("c"), TextStyle::Italic | TextStyle::Underline);
    tp.Write(2, 3, QStringLiteral("d"));
    const QByteArray pitch10 = m.pitch10;
    QByteArray expected = m.init + m.lineSpacing6 + bytes({27, 67, 5}) + pitch10;
    // The model has no condensed switch, so pitch17 begins the condensed text and pitch10 ends it.
    // The reset then ends bold, and the second pitch10 restores the page.
    expected += m.boldOn + m.pitch17 + "ab" + pitch10 + m.reset + pitch10 + CRLF;
    expected += m.italicOn + m.underlineOn + "c" + m.reset + pitch10 + " d" + CRLF;
    expected += m.formFeed;
    EXPECT_EQ(tp.RawBytes(), expected);
}

TEST(TextPrinter, TextIsCutAtTheLastColumnByItsPhysicalWidth) {
    TextPrinter tp = smallPage();   // 20 columns of 1/10"
    // Columns 18, 19 and 20 are left, so three of the seven letters fit.
    tp.Write(1, 18, QStringLiteral("ABCDEFG"));
    // Double width takes 1/5" a letter, so the 2" line holds ten of the 26.
    tp.Write(2, 1, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), TextStyle::Expanded);   // 1/5" each
    tp.Write(3, 1, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMN"), TextStyle::Condensed);
    const QByteArray raw = tp.RawBytes();
    EXPECT_TRUE(raw.contains(QByteArray(17, ' ') + "ABC" + CRLF));
    EXPECT_TRUE(raw.contains(bytes({27, 'W', 1}) + "ABCDEFGHIJ" + bytes({27, 'W', 0})));
    // 2" at 17.14 cpi hold 34 characters
    EXPECT_TRUE(raw.contains(bytes({15}) + "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGH" + bytes({18})));
}

TEST(TextPrinter, MarginsShiftTheGrid) {
    TextPrinter tp = smallPage();
    tp.TopMargin = 2;
    tp.LeftMargin = 3;
    tp.Write(1, 1, QStringLiteral("x"));
    // The margins count whole lines and columns: two empty lines, then three spaces before the
    // text written at 1, 1.
    EXPECT_TRUE(tp.RawBytes().endsWith(CRLF + CRLF + "   x" + CRLF + bytes({12})));
}

TEST(TextPrinter, TextCannotCarryControlCodes) {
    TextPrinter tp = smallPage();
    tp.Write(1, 1, QString::fromLatin1("a\x1b@b\x0c"));
    // ESC and form feed each become one space, so the text after them keeps its column. An ESC @
    // let through would reset the printer in the middle of the page.
    EXPECT_TRUE(tp.RawBytes().endsWith(QByteArray("a @b ") + CRLF + bytes({12})));
}

TEST(TextPrinter, OutsideThePageOrUnsupportedSettingsRaise) {
    TextPrinter tp = smallPage();
    // Lines and columns count from 1, so on this 5 by 20 page 0, 6 and 21 are the nearest values
    // outside.
    EXPECT_THROW(tp.Write(0, 1, QStringLiteral("x")), ReportError);
    EXPECT_THROW(tp.Write(6, 1, QStringLiteral("x")), ReportError);
    EXPECT_THROW(tp.Write(1, 21, QStringLiteral("x")), ReportError);
    // The settings are plain fields that accept any number, so a bad one shows up when the stream
    // is built. The pitch is put back to 10 before the spacing is tried, so that the second error
    // can come only from the spacing.
    tp.CharsPerInch = 15;
    EXPECT_THROW(tp.RawBytes(), ReportError);
    tp.CharsPerInch = 10;
    tp.LinesPerInch = 7;
    EXPECT_THROW(tp.RawBytes(), ReportError);
}

TEST(Transliteration, AccentsBecomePlainLetters) {
    EXPECT_EQ(transliterate(QStringLiteral("áéíóú ÁÉÍÓÚ àâêô ãõ ÃÕ çÇ üÜ ñÑ")),
              QStringLiteral("aeiou AEIOU aaeo ao AO cC uU nN"));
    // One character can become two, so a text may take more columns than it had letters.
    EXPECT_EQ(transliterate(QStringLiteral("Nº 1ª ß Æ")), QStringLiteral("No 1a ss AE"));
    // With true the result is plain ASCII, and a character without an equivalent becomes a
    // question mark. With false the accented letters stay as single Latin-1 bytes.
    EXPECT_EQ(printerBytes(QStringLiteral("São → €"), true), QByteArray("Sao ? EUR"));
    EXPECT_EQ(printerBytes(QStringLiteral("Ação"), false), QByteArray("A\xe7\xe3o"));
}

TEST(TextPrinter, PdfRenderingKeepsTheGrid) {
    TextPrinter tp = smallPage();
    tp.Write(1, 1, QStringLiteral("Nota"), TextStyle::Bold);
    tp.Write(1, 15, QStringLiteral("Pág 1"));
    tp.Write(3, 3, QStringLiteral("Ação"), TextStyle::Condensed);

    const Document doc = tp.ToDocument();
    ASSERT_EQ(doc.pageCount(), 1);
    const auto& items = doc.pages[0].items;
    ASSERT_EQ(items.size(), 3u);
    const auto& pag = std::get<TextItem>(items[1]);
    EXPECT_EQ(pag.text(), QStringLiteral("Pag 1"));
    // Column 1 to column 15 is 14 steps of 1/10", or 1.4", turned into millimetres.
    EXPECT_NEAR(pag.rect.left() - std::get<TextItem>(items[0]).rect.left(), 1.4 * 25.4, 1e-6);
    const auto& acao = std::get<TextItem>(items[2]);
    EXPECT_NEAR(acao.rect.top() - pag.rect.top(), 2 * 25.4 / 6, 1e-6);
    // A condensed character is 7/120" wide, the same 17.14 per inch as in the raw stream, so four
    // of them take about 5.93 mm.
    EXPECT_NEAR(acao.rect.width(), 4 * 25.4 * 7 / 120, 1e-6);
    EXPECT_LT(acao.hScale, pag.hScale);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.pdf"));
    ASSERT_TRUE(tp.SavePdf(path));
    const QString text = report_test::pdfText(path);
    EXPECT_TRUE(text.contains(QStringLiteral("Nota"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Pag 1")));
    EXPECT_TRUE(text.contains(QStringLiteral("Acao")));
}

class RawQueue : public ::testing::Test {
protected:
    // A stand-in for lp that records its arguments and the job it was given.
    QString fakeLp(int exitCode = 0) {
        const QString path = dir.filePath(QStringLiteral("lp"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        // The script writes one argument per line to "args" and its standard input to "job", then
        // complains on standard error. The first arg call fills %1 and %2 together, which leaves
        // %3 for the exit code; the %s of printf is no placeholder to Qt.
        f.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1'\ncat > '%2'\n"
                               "echo 'lp: queue refused' >&2\nexit %3\n")
                    .arg(dir.filePath(QStringLiteral("args")), dir.filePath(QStringLiteral("job")))
                    .arg(exitCode)
                    .toUtf8());
        // Closing writes out the buffered text, and Linux refuses to run a file that is still open
        // for writing.
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    // A missing file reads as empty, which is how a test can tell that the script did not run.
    QByteArray read(const QString& name) {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir dir;
};

TEST_F(RawQueue, SendsTheRawStreamWithAnArgumentList) {
    TextPrinter tp = smallPage();
    tp.Title = QStringLiteral("Nota; rm -rf /");
    tp.Write(1, 1, QStringLiteral("x"));
    tp.SendToQueue(QStringLiteral("matricial"), 2, fakeLp());
    // The title arrives as one argument, spaces and semicolon included, so no shell has split or
    // run it.
    EXPECT_EQ(read(QStringLiteral("args")), QByteArray("-d\nmatricial\n-n\n2\n-o\nraw\n-t\nNota; rm -rf /\n"));
    // The two copies are left to lp's -n option; the stream itself is sent once.
    EXPECT_EQ(read(QStringLiteral("job")), tp.RawBytes());
}

TEST_F(RawQueue, RefusedNamesNeverStartAProcessAndFailuresRaise) {
    TextPrinter tp = smallPage();
    const QString lp = fakeLp();
    // An empty name, one that lp would read as an option, one with a space and one with a slash.
    // The script exits with 0 here, so the error cannot come from a failed run.
    for (const QString& bad : {QString(), QStringLiteral("-oraw"), QStringLiteral("a b"), QStringLiteral("x/y")})
        EXPECT_THROW(tp.SendToQueue(bad, 1, lp), ReportError) << bad.toStdString();
    EXPECT_TRUE(read(QStringLiteral("args")).isEmpty());

    try {
        // Writes the script again at the same path, this time ending with code 1.
        tp.SendToQueue(QStringLiteral("matricial"), 1, fakeLp(1));
        FAIL() << "a failing lp must raise";
    } catch (const ReportError& e) {
        // What failed in Portuguese, the spooler's own words after it.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("A impressão na fila matricial falhou (código 1): "))) << e.what();
        // The script's message ends in a line break, which must be trimmed for this to match.
        EXPECT_TRUE(e.message().endsWith(QStringLiteral("queue refused"))) << e.what();
    }
    // A program that cannot be started raises the same error type as one that fails.
    EXPECT_THROW(tp.SendToQueue(QStringLiteral("matricial"), 1, dir.filePath(QStringLiteral("missing"))), ReportError);
}
