// Grid export read back from the workbook, PDF merging checked page by page, file names,
// opening through the desktop, and the company's name and logo.

#include "FormsTest.h"
#include "XlsxReader.h"
#include "platform/ui/MemoryDataSet.h"

#include "framework/U_NORVA.h"

#include "platform/data/DataSource.h"
#include "platform/data/Errors.h"
#include "platform/files/PastaTrabalho.h"
#include "platform/ui/GridViews.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QUrl>

// Must stand before the first qpdf header, which reads it. The value 4 selects std::shared_ptr and
// drops the older PointerHolder type.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <gtest/gtest.h>

using namespace U_NORVA;
namespace ui = platform::ui;
namespace data = platform::data;

namespace {

// A file that cannot be opened gives a null string, so a comparison with the expected contents
// fails instead of stopping the test.
QString readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// ---- grid export ----

class Export : public ::testing::Test {
protected:
    // The rows have gaps on purpose: Bisteca has no date and Costela no value. The sheet then has
    // the headings in row 1, the data in rows 2 to 4 and the footer in row 5, with 10.5 + 20 =
    // 30.5 as the sum.
    Export()
        : rows({uitest::column("NOME", data::FieldType::String, 30), uitest::column("VALOR", data::FieldType::Float),
                uitest::column("DATA", data::FieldType::Date)},
               {{"Alcatra", 10.5, QDate(2025, 12, 15)}, {"Bisteca", 20.0, data::Value()}, {"Costela", data::Value(), QDate(2026, 1, 2)}}),
          source(&rows)
    {
        // The format is for display; the exported cell must still hold the plain number.
        rows.SetFieldSetup("VALOR", [](data::Field& f) { f.DisplayFormat = ",0.00"; });
        grid.SetDataSource(&source);
        grid.CreateColumn("colNome", "NOME", "Nome");
        grid.CreateColumn("colValor", "VALOR", "Valor");
        grid.CreateColumn("colData", "DATA", "Data");
        grid.SetShowFooter(true);
        // The 0 in a summary format is the place of the digits, so three rows read "Total: 3".
        grid.SetSummary("colNome", ui::SummaryKind::Count, "Total: 0");
        grid.SetSummary("colValor", ui::SummaryKind::Sum, ",0.00");
        rows.Open();
    }
    QString path(const QString& name) const { return dir.filePath(name); }

    ui::ScriptedDialogs dialogs;
    ui::DialogsScope scope{dialogs};
    QTemporaryDir dir;
    // The order matters at the end: the grid is destroyed first, then its source, then the rows.
    uitest::MemoryDataSet rows;
    data::DataSource source;
    ui::GridTableView grid;
};

TEST_F(Export, WritesTheGridToXlsxWithNumbersAndDatesAsSuch)
{
    // The path that the save dialog will return, queued before the export asks for it.
    dialogs.AnswerText(path("dados.xlsx"));
    ExportaGridExcel(grid);
    EXPECT_EQ(dialogs.Texts(), QStringList{"Exportação do grid concluída."});

    const auto cells = formstest::XlsxReader(path("dados.xlsx")).sheet();
    // Both helpers accept an absent cell, giving an empty text or false, so a missing cell fails
    // its own expectation instead of throwing from at().
    auto text = [&](const char* ref) { return cells.count(ref) ? cells.at(ref).text : QString(); };
    auto number = [&](const char* ref) { return cells.count(ref) && cells.at(ref).number; };
    EXPECT_EQ(text("A1"), "Nome");
    EXPECT_EQ(text("B1"), "Valor");
    EXPECT_EQ(text("C1"), "Data");
    EXPECT_EQ(text("A2"), "Alcatra");
    EXPECT_FALSE(number("A2"));
    EXPECT_TRUE(number("B2"));
    EXPECT_DOUBLE_EQ(text("B2").toDouble(), 10.5);
    // Dates are day numbers of the same calendar as the spreadsheet's.
    EXPECT_TRUE(number("C2"));
    // Day 0 is 30 December 1899, so 15 December 2025 is stored as 46006.
    EXPECT_EQ(text("C2"), QString::number(QDate(1899, 12, 30).daysTo(QDate(2025, 12, 15))));
    EXPECT_EQ(cells.count("C3"), 0u);   // no date, no cell
    EXPECT_EQ(text("A4"), "Costela");
    // The footer row.
    EXPECT_EQ(text("A5"), "Total: 3");
    EXPECT_TRUE(number("B5"));
    EXPECT_DOUBLE_EQ(text("B5").toDouble(), 30.5);
    // A finished export may leave no file under the .partial name beside it.
    EXPECT_FALSE(QFile::exists(path("dados.xlsx.partial")));
}

struct BadName {
    const char* file;
    const char* message;
};

TEST_F(Export, RefusesOtherFormatsAndWritesNothing)
{
    // A name without an extension and one with a foreign extension share a message. The upper-case
    // XLS shows that case does not matter and that this format has an explanation of its own.
    for (const BadName& c : {BadName{"dados", "Extensão de arquivo não suportada!"},
                             BadName{"dados.csv", "Extensão de arquivo não suportada!"},
                             BadName{"dados.XLS", "Exportação no formato XLS não disponível; escolha o formato XLSX."}}) {
        dialogs.AnswerText(path(c.file));
        try {
            ExportaGridExcel(grid);
            // Reached only when nothing was thrown. ADD_FAILURE lets the loop go on to the other
            // names.
            ADD_FAILURE() << c.file << " was exported";
        } catch (const data::DataError& e) {
            // The expected texts are UTF-8 literals with accents, so they are converted before the
            // comparison.
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
    }
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    EXPECT_TRUE(dialogs.Texts().isEmpty());
}

TEST_F(Export, AnExistingFileIsReplacedOnlyWhenTheUserSaysYes)
{
    QFile old(path("dados.xlsx"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("antigo");
    old.close();

    // Each round needs two answers: the path for the save dialog, then the reply about the
    // existing file.
    dialogs.AnswerText(path("dados.xlsx"));
    dialogs.Answer(ui::mrNo);
    ExportaGridExcel(grid);
    EXPECT_EQ(readAll(path("dados.xlsx")), "antigo");
    EXPECT_EQ(dialogs.Texts(), QStringList{"Arquivo já existe. Deseja substituí-lo?"});

    // Drops what the first round left, so that the second starts with its own answers.
    dialogs.Clear();
    dialogs.AnswerText(path("dados.xlsx"));
    dialogs.Answer(ui::mrYes);
    ExportaGridExcel(grid);
    // The old six bytes are too short for a ZIP file and would make the reader throw, so finding
    // A2 proves that the file was replaced.
    EXPECT_EQ(formstest::XlsxReader(path("dados.xlsx")).sheet().at("A2").text, "Alcatra");
}

TEST_F(Export, GivingUpTheDialogExportsNothing)
{
    // Giving up is no error: no file, no message and no exception.
    dialogs.AnswerCancel();
    ExportaGridExcel(grid);
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    EXPECT_TRUE(dialogs.Texts().isEmpty());
}

// ---- PDF ----

// A PDF whose pages all have one size.
void writePdf(const QString& path, int pages, QPageSize::PageSizeId size)
{
    QPdfWriter w(path);
    w.setPageSize(QPageSize(size));
    // Declared after the writer and so destroyed before it, which completes the PDF by the time
    // the function returns.
    QPainter p(&w);
    for (int i = 0; i < pages; ++i) {
        // The painter opens the first page itself; calling newPage() for i = 0 too would give one
        // page too many.
        if (i)
            w.newPage();
        p.drawText(100, 100, QString("Página %1").arg(i + 1));
    }
}

// The width of each page, in points.
std::vector<int> pageWidths(const QString& path)
{
    QPDF pdf;
    pdf.processFile(QFile::encodeName(path).constData());
    std::vector<int> widths;
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        QPDFObjectHandle box = page.getAttribute("/MediaBox", false);
        // The box holds left, bottom, right and top, so items 2 and 0 give the width. Rounding
        // turns the fraction of an A4 page, about 595.28 points, into 595; a Letter page gives
        // 612.
        widths.push_back(int(std::lround(box.getArrayItem(2).getNumericValue() - box.getArrayItem(0).getNumericValue())));
    }
    return widths;
}

class Merge : public ::testing::Test {
protected:
    Merge()
    {
        // One A4 page and two Letter pages differ in width and in number, so the list of widths
        // tells which file each page came from.
        writePdf(dir.filePath("a4.pdf"), 1, QPageSize::A4);
        writePdf(dir.filePath("carta.pdf"), 2, QPageSize::Letter);
    }
    // What the private folder holds under the merge's name.
    QStringList juntados() const
    {
        return QDir(platform::files::PastaTrabalho()).entryList({QStringLiteral("juntos-*")}, QDir::Files | QDir::Hidden);
    }

    QTemporaryDir dir;
    const QString name = QStringLiteral("juntos.pdf");
};

TEST_F(Merge, PutsEveryPageInListOrderIntoANewPrivateFileEachTime)
{
    const QString out = JuntaArquivosPDF({dir.filePath("carta.pdf"), dir.filePath("a4.pdf")}, name);
    EXPECT_EQ(QFileInfo(out).absolutePath(), platform::files::PastaTrabalho());
    // The name asked for is only the pattern: juntos.pdf becomes "juntos-", a part that differs
    // from call to call, and ".pdf".
    EXPECT_TRUE(QFileInfo(out).fileName().startsWith(QStringLiteral("juntos-"))) << out.toStdString();
    EXPECT_TRUE(out.endsWith(QStringLiteral(".pdf"))) << out.toStdString();
    // The mask leaves out the owner's bits, so an empty result means that nobody else can read or
    // write the merged document.
    EXPECT_EQ(QFileInfo(out).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                                              QFileDevice::WriteOther),
              QFileDevice::Permissions{});
    // Nothing may appear under the plain name in the shared temporary folder.
    EXPECT_FALSE(QFileInfo::exists(QDir(QDir::tempPath()).filePath(name)));
    EXPECT_EQ(pageWidths(out), (std::vector<int>{612, 612, 595}));

    // A second merge of the same name is a file of its own: the first one is left as it was.
    const QString second = JuntaArquivosPDF({dir.filePath("a4.pdf")}, name);
    EXPECT_NE(second, out);
    EXPECT_EQ(pageWidths(second), std::vector<int>{595});
    EXPECT_EQ(pageWidths(out), (std::vector<int>{612, 612, 595}));
    // The private folder is not the test's temporary one and is not removed with it, so the
    // results are deleted by hand.
    QFile::remove(out);
    QFile::remove(second);
}

TEST_F(Merge, AnInputCanBeTheOutputOfAnEarlierMerge)
{
    // Both merges ask for the same name. With a fixed output name the second would overwrite the
    // file it is reading.
    const QString out = JuntaArquivosPDF({dir.filePath("a4.pdf")}, name);
    const QString again = JuntaArquivosPDF({out, dir.filePath("carta.pdf")}, name);
    EXPECT_EQ(pageWidths(again), (std::vector<int>{595, 612, 612}));
    QFile::remove(out);
    QFile::remove(again);
}

TEST_F(Merge, RefusesNamesOfOtherFoldersAnEmptyListAndMissingFilesLeavingNothing)
{
    // The private folder may hold files of other runs, so the listing is compared with the one
    // from before rather than with an empty one.
    const QStringList antes = juntados();
    const QStringList files{dir.filePath("a4.pdf")};
    // A parent folder, a subfolder, the parent alone and no name at all: the name has to be a
    // plain file name.
    for (const char* bad : {"../juntos.pdf", "sub/juntos.pdf", "..", ""})
        EXPECT_THROW(JuntaArquivosPDF(files, bad), data::DataError) << bad;
    EXPECT_THROW(JuntaArquivosPDF({}, name), data::DataError);
    EXPECT_THROW(JuntaArquivosPDF({dir.filePath("nenhum.pdf")}, name), data::DataError);
    EXPECT_EQ(juntados(), antes);
}

// ---- files and the desktop ----

TEST(LimpaNomeArquivo, ReplacesWhatFileNamesMayNotHold)
{
    // Each forbidden character becomes one hyphen, so the length stays the same; the blank between
    // date and time is kept.
    EXPECT_EQ(LimpaNomeArquivo("15/12/2025 18:40:05"), "15-12-2025 18-40-05");
    EXPECT_EQ(LimpaNomeArquivo("a\"b*c<d>e?f\\g|h.pdf"), "a-b-c-d-e-f-g-h.pdf");
    EXPECT_EQ(LimpaNomeArquivo("NF-e 123 ção.xml"), "NF-e 123 ção.xml");
}

// Qt calls a URL handler by the name of its slot, so the class needs Q_OBJECT, and the .moc file
// has to be included at the end of this source.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

TEST(AbreArquivo, OpensAnExistingFileThroughTheDesktop)
{
    UrlCatcher catcher;
    // Takes the place of the desktop for file URLs, so no viewer is started.
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    QTemporaryDir dir;
    const QString file = dir.filePath("nota fiscal.pdf");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();

    EXPECT_TRUE(AbreArquivo(file));
    EXPECT_FALSE(AbreArquivo(dir.filePath("nenhum.pdf")));
    EXPECT_FALSE(AbreArquivo(dir.path()));   // a folder is no file
    EXPECT_FALSE(ImprimeArquivo(dir.filePath("nenhum.pdf")));
    // The handler refers to the local catcher, so it is removed before that goes out of scope.
    QDesktopServices::unsetUrlHandler("file");
    // Exactly one URL: the refused paths never got as far as the desktop, and the blank in the
    // name survived the conversion.
    EXPECT_EQ(catcher.opened, QList<QUrl>{QUrl::fromLocalFile(file)});
}

TEST(WindowsOnlyRoutines, SayTheyCannotRatherThanPretend)
{
    ui::ScriptedDialogs dialogs;
    ui::DialogsScope scope(dialogs);
    EXPECT_FALSE(ExecutaComoAdministrador("regsvr32", "/s PDFSplitMerge.DLL"));
    EXPECT_EQ(LocalizaRegsvr32(), "");
}

TEST(RegistraDLL, EndsSilentlyForAFileThatCannotBeLoaded)
{
    ui::ScriptedDialogs dialogs;
    ui::DialogsScope scope(dialogs);
    QTemporaryDir dir;
    QFile notALibrary(dir.filePath("PDFSplitMerge.DLL"));
    ASSERT_TRUE(notALibrary.open(QIODevice::WriteOnly));
    notALibrary.write("MZ not really");
    notALibrary.close();
    // An absent file and one whose contents are no library are each tried with the last argument
    // both ways; a load failure stays silent even when messages are wanted.
    for (const QString& dll : {QString("/opt/norva/PDFSplitMerge.DLL"), notALibrary.fileName()})
        for (const bool avisa : {false, true})
            RegistraDLL("", dll, true, avisa);
    EXPECT_TRUE(dialogs.Shown().empty());
}

TEST(RegistraDLL, AServerCannotBeRegisteredHereAndSaysSo)
{
    ui::ScriptedDialogs dialogs;
    ui::DialogsScope scope(dialogs);
    // The last argument is false and the error is shown all the same: it holds back the message of
    // success, as the next test shows, not this one.
    RegistraDLL("", TEST_COM_SERVER, true, false);
    ASSERT_EQ(dialogs.Shown().size(), 1u);
    EXPECT_EQ(dialogs.Shown()[0].type, ui::MsgDlgType::Error);
    EXPECT_EQ(dialogs.Shown()[0].text, QString("Atenção não foi possível registrar a DLL ") + TEST_COM_SERVER
                                           + "\rEste sistema não registra servidores COM.");
}

TEST(RegistraDLL, ALibraryThatIsNoServerNeedsNothing)
{
    ui::ScriptedDialogs dialogs;
    ui::DialogsScope scope(dialogs);
    // zlib is a real library that has no DllRegisterServer, so it loads and there is nothing to
    // register. That counts as success, told only when asked for.
    RegistraDLL("", "libz.so.1", true, false);
    EXPECT_TRUE(dialogs.Shown().empty());
    RegistraDLL("", "libz.so.1", true, true);
    ASSERT_EQ(dialogs.Shown().size(), 1u);
    EXPECT_EQ(dialogs.Shown()[0].type, ui::MsgDlgType::Information);
    EXPECT_EQ(dialogs.Shown()[0].text, "DLL libz.so.1 registrada com sucesso!");
}

// ---- the company ----

TEST(RetornaNomeEmpresa, AllCompaniesNeedNoDatabase)
{
    // No database exists here: a query would fail.
    EXPECT_EQ(RetornaNomeEmpresa(0), "<Todas>");
    EXPECT_EQ(RetornaNomeEmpresa(-1), "<Todas>");
}

class Empresa : public formstest::FormsFixture {
protected:
    Empresa()
    {
        // The company starts without a logo, which the logo test relies on for its second step.
        exec("INSERT INTO NORVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, ID_PAIS) VALUES (7, 'Frigorífico Boa Vista Ltda', 1)");
    }
    // Stores the bytes as they are, so a test can also give the company something that is no
    // picture.
    void setLogo(const QByteArray& bytes)
    {
        exec("UPDATE NORVA_FIS.EMPRESA SET LOGOTIPO = :1 WHERE CODIGO_EMPRESA = 7", {data::Value(data::Blob{bytes})});
    }
    static QByteArray image(const char* format)
    {
        // The sides differ, so a size with width and height exchanged would be noticed.
        QImage img(4, 3, QImage::Format_RGB32);
        img.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        img.save(&buffer, format);
        return bytes;
    }
};

TEST_F(Empresa, NameInUpperCaseOrEmpty)
{
    // The accented letter has to change as well, from í to Í. A code without a company gives an
    // empty name, not an error.
    EXPECT_EQ(RetornaNomeEmpresa(7), "FRIGORÍFICO BOA VISTA LTDA");
    EXPECT_EQ(RetornaNomeEmpresa(8), "");
}

TEST_F(Empresa, LogoOfTheSessionsCompanyWhenItIsABitmap)
{
    EXPECT_TRUE(RetornaLogotipoEmpresa().isNull());   // no company in the session
    // From here each step removes one reason for an empty result: first the missing company, then
    // the missing logo.
    erp::setSessionValue(*conn, "EMPRESA", data::Value(7.0));
    EXPECT_TRUE(RetornaLogotipoEmpresa().isNull());   // no logo
    setLogo(image("BMP"));
    EXPECT_EQ(RetornaLogotipoEmpresa().size(), QSize(4, 3));
    // A sound picture of the same size in another format is turned down just like broken bytes.
    setLogo(image("PNG"));
    EXPECT_TRUE(RetornaLogotipoEmpresa().isNull());
    setLogo("not a picture");
    EXPECT_TRUE(RetornaLogotipoEmpresa().isNull());
    // Having no logo, or one that is no bitmap, is told to nobody.
    EXPECT_TRUE(dialogs.Texts().isEmpty());
}

TEST_F(Empresa, AFailingQueryIsReportedAndGivesNoLogo)
{
    erp::setSessionValue(*conn, "EMPRESA", data::Value(7.0));
    // Without the column the query itself fails, which differs from a company that merely has no
    // logo: this time the user is told.
    exec("ALTER TABLE NORVA_FIS.EMPRESA DROP COLUMN LOGOTIPO");
    EXPECT_TRUE(RetornaLogotipoEmpresa().isNull());
    ASSERT_EQ(dialogs.Texts().size(), 1);
    // The message has to carry the database's own text, which names the column.
    EXPECT_TRUE(dialogs.Texts().first().contains("LOGOTIPO")) << dialogs.Texts().first().toStdString();
}

TEST(RetornaLogotipoEmpresa, NeverRaises)
{
    ui::ScriptedDialogs dialogs;
    ui::DialogsScope scope{dialogs};
    EXPECT_TRUE(RetornaLogotipoEmpresa().isNull());   // no database at all
    // The missing database is reported once, in a message instead of an exception.
    EXPECT_EQ(dialogs.Texts().size(), 1);
}

}  // namespace

#include "test_U_NORVA_Arquivos.moc"
