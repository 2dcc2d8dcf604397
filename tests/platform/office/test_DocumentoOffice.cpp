/*
 * Tests the filling of <<NAME>> placeholders in DOCX and ODT packages, the refusal of broken
 * packages and of those with macros, and the byte layout of a written ODT. The Preenchimento tests
 * run once per format over kCasos, whose rows hold all that differs between the two. Models are
 * built in memory, filled by preenche and read back through texto for the words or corpoXml for
 * the markup. A refusal shows as EDocumentoOffice, and its message is checked too, so that a
 * package refused for the wrong reason does not pass.
 */
#include "platform/office/DocumentoOffice.h"

#include "erp/seed/SeedModelos.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

using platform::office::EDocumentoOffice;
using platform::office::Formato;

namespace {

// One format's share of the tests: how to build a model, and the same split paragraph before and
// after filling, in that format's own XML.
struct Caso {
    const char* nome;
    Formato formato;
    // Takes each paragraph as finished XML, so the placeholder's angle brackets must already be
    // written as &lt; and &gt;.
    std::function<QByteArray(const QStringList&)> monta;
    // A paragraph whose placeholder is split over two runs, the second bold.
    QString dividido;
    // The XML that shows the first run kept the replacement and the bold run kept nothing.
    QByteArray marcaPrimeiroTrecho;
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// Caso; otherwise a failure prints the parameter as raw bytes.
void PrintTo(const Caso& c, std::ostream* os) { *os << c.nome; }

// In both rows "<<NUMERO_" ends the first run and "DOCUMENTO>>" begins the second. After filling,
// the first holds "CT-e nº 712" and the second " emitido". The DOCX run gains xml:space="preserve"
// because its text now starts with a blank, which Word would otherwise drop.
const Caso kCasos[] = {
    {"docx", Formato::Docx, erp::docxDeParagrafos,
     "<w:p><w:r><w:t xml:space=\"preserve\">CT-e nº &lt;&lt;NUMERO_</w:t></w:r>"
     "<w:r><w:rPr><w:b/></w:rPr><w:t>DOCUMENTO&gt;&gt; emitido</w:t></w:r></w:p>",
     "<w:t xml:space=\"preserve\">CT-e nº 712</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\"> emitido</w:t>"},
    {"odt", Formato::Odt, erp::odtDeParagrafos,
     "<text:p>CT-e nº &lt;&lt;NUMERO_<text:span text:style-name=\"T1\">DOCUMENTO&gt;&gt; emitido</text:span></text:p>",
     "<text:p>CT-e nº 712<text:span text:style-name=\"T1\"> emitido</text:span></text:p>"},
};

}  // namespace

// Has no state of its own; it only makes the current row available through GetParam.
class Preenchimento : public ::testing::TestWithParam<Caso> {};

// Covers a split placeholder, two in one paragraph, a value with an ampersand, a name without a
// value and a name with an empty one. The last two differ: TESTEMUNHA is not in the map and stays
// visible, while VAZIO is replaced by nothing, leaving "<<TESTEMUNHA>> .".
TEST_P(Preenchimento, ReplacesSplitPlaceholdersKeepsMissingOnesAndAccents)
{
    const Caso& c = GetParam();
    const QByteArray modelo = c.monta({c.dividido, c.formato == Formato::Docx
                                                       ? "<w:p><w:r><w:t>Contratado: &lt;&lt;SUBCONTRATADO&gt;&gt;, "
                                                         "CNPJ &lt;&lt;CNPJ&gt;&gt;</w:t></w:r></w:p>"
                                                       : "<text:p>Contratado: &lt;&lt;SUBCONTRATADO&gt;&gt;, "
                                                         "CNPJ &lt;&lt;CNPJ&gt;&gt;</text:p>",
                                       c.formato == Formato::Docx ? "<w:p><w:r><w:t>Testemunha: &lt;&lt;TESTEMUNHA&gt;&gt; "
                                                                    "&lt;&lt;VAZIO&gt;&gt;.</w:t></w:r></w:p>"
                                                                  : "<text:p>Testemunha: &lt;&lt;TESTEMUNHA&gt;&gt; "
                                                                    "&lt;&lt;VAZIO&gt;&gt;.</text:p>"});
    // The format is recognised from the package's content alone; nothing here tells the library
    // which of the two it is.
    ASSERT_EQ(platform::office::formatoDoPacote(modelo), c.formato);
    // Values are given as plain text. The ampersand has to be escaped on the way into the XML, or
    // reading the filled document back would fail.
    const QByteArray cheio = platform::office::preenche(
        modelo, {{"NUMERO_DOCUMENTO", "712"}, {"SUBCONTRATADO", "TRANSPORTES SÃO JOÃO & FILHOS"}, {"CNPJ", "44555666000172"},
                 {"VAZIO", ""}});
    // texto gives one line per paragraph and joins the runs within it.
    EXPECT_EQ(platform::office::texto(cheio).toStdString(),
              "CT-e nº 712 emitido\n"
              "Contratado: TRANSPORTES SÃO JOÃO & FILHOS, CNPJ 44555666000172\n"
              "Testemunha: <<TESTEMUNHA>> .");
    // The model itself is untouched.
    EXPECT_EQ(platform::office::texto(modelo).section('\n', 0, 0), "CT-e nº <<NUMERO_DOCUMENTO>> emitido");
}

// The joined text is the same wherever the number lands, so it can't show which run received it;
// that is why the XML is compared as well.
TEST_P(Preenchimento, TheReplacementTakesTheFormattingOfTheRunWhereThePlaceholderStarts)
{
    const Caso& c = GetParam();
    const QByteArray cheio = platform::office::preenche(c.monta({c.dividido}), {{"NUMERO_DOCUMENTO", "712"}});
    const QString texto = platform::office::texto(cheio);
    EXPECT_EQ(texto, "CT-e nº 712 emitido");
    // The raw XML: the number sits in the first run, the bold run keeps only what followed.
    EXPECT_TRUE(platform::office::corpoXml(cheio).contains(c.marcaPrimeiroTrecho)) << platform::office::corpoXml(cheio).constData();
}

// The row's nome becomes the end of the test name, so it must be unique and hold only letters,
// digits and underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(Formatos, Preenchimento, ::testing::ValuesIn(kCasos),
                         [](const ::testing::TestParamInfo<Caso>& i) { return std::string(i.param.nome); });

TEST(PacoteInvalido, IsRefusedWithAMessageThatSaysWhy)
{
    // The rows fail at successive stages: no zip at all, a zip without entries, a zip without a
    // document body, and a body in either format whose XML is not well formed.
    const struct {
        QByteArray pacote;
        const char* motivo;
    } casos[] = {
        {QByteArray("{\\rtf1 Contrato antigo em RTF}"), "não é um pacote zip"},
        // An empty file is an empty zip to the library: still no document.
        {QByteArray(), "não é um documento DOCX nem ODT"},
        {platform::office::montaPacote({{"leiame.txt", "sem documento"}}), "não tem o corpo do documento"},
        {platform::office::montaPacote({{"word/document.xml", "<w:document><w:body>"}}), "malformado"},
        {platform::office::montaPacote({{"content.xml", "<?xml version=\"1.0\"?><a>&lt;&lt;X&gt;&gt;</b>"}}), "malformado"},
    };
    for (const auto& c : casos) {
        try {
            platform::office::preenche(c.pacote, {{"X", "1"}});
            // Not fatal, so one package wrongly accepted does not hide the rows after it.
            ADD_FAILURE() << "accepted: " << c.motivo;
        } catch (const EDocumentoOffice& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8(c.motivo))) << e.what() << " / " << c.motivo;
        }
    }
}

// Each package is a minimal model with one way of carrying macros, as Word and LibreOffice
// write them; the same package without it is accepted.
TEST(PacoteComMacros, IsRefusedWhateverCarriesThem)
{
    using Entradas = std::vector<std::pair<QString, QByteArray>>;
    // Declares the main part with the plain DOCX type. The macro-enabled row below changes only
    // this declaration and adds no part.
    const QByteArray tipos = "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                             "<Override PartName=\"/word/document.xml\" ContentType=\"application/vnd.openxmlformats-"
                             "officedocument.wordprocessingml.document.main+xml\"/></Types>";
    const QByteArray corpoDocx = "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>"
                                 "<w:p><w:r><w:t>&lt;&lt;A&gt;&gt;</w:t></w:r></w:p></w:body></w:document>";
    const QByteArray manifesto = "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">"
                                 "<manifest:file-entry manifest:full-path=\"/\" "
                                 "manifest:media-type=\"application/vnd.oasis.opendocument.text\"/></manifest:manifest>";
    // The argument goes in ahead of office:body, where the event row puts its listeners. The
    // script and xlink prefixes are declared in each body, so the inserted markup stays well
    // formed and can't be refused as broken XML.
    const auto corpoOdt = [](const QByteArray& antesDoCorpo) {
        return "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
               "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
               "xmlns:script=\"urn:oasis:names:tc:opendocument:xmlns:script:1.0\" xmlns:xlink=\"http://www.w3.org/1999/xlink\">" +
               antesDoCorpo + "<office:body><office:text><text:p>&lt;&lt;A&gt;&gt;</text:p></office:text></office:body>"
                              "</office:document-content>";
    };
    // Starts from the two parts a minimal DOCX needs here and appends the row's extra entries, so
    // a row differs from the accepted package only in what it passes.
    const auto docx = [&](const Entradas& extra, const QByteArray& t) {
        Entradas e{{"[Content_Types].xml", t}, {"word/document.xml", corpoDocx}};
        e.insert(e.end(), extra.begin(), extra.end());
        return platform::office::montaPacote(e);
    };
    // The mimetype entry comes first, as OpenDocument requires; extra entries go to the end so
    // that they can't displace it.
    const auto odt = [&](const Entradas& extra, const QByteArray& antesDoCorpo) {
        Entradas e{{"mimetype", "application/vnd.oasis.opendocument.text"}, {"META-INF/manifest.xml", manifesto},
                   {"content.xml", corpoOdt(antesDoCorpo)}};
        e.insert(e.end(), extra.begin(), extra.end());
        return platform::office::montaPacote(e);
    };
    // Both bare packages must be accepted before the refusals mean anything; if one were refused
    // for another fault, the rows below would prove nothing about macros.
    ASSERT_NO_THROW(platform::office::preenche(docx({}, tipos), {{"A", "1"}}));
    ASSERT_NO_THROW(platform::office::preenche(odt({}, {}), {{"A", "1"}}));
    // Macros are recognised by more than added files: the macro-enabled row changes a content
    // type, and the event row only puts a listener into content.xml.
    const struct {
        const char* caso;
        QByteArray pacote;
    } casos[] = {
        {"the VBA project", docx({{"word/vbaProject.bin", QByteArray("\xd0\xcf\x11\xe0", 4)}}, tipos)},
        {"the VBA project's data", docx({{"word/vbaData.xml", "<wne:vbaSuppData/>"}}, tipos)},
        {"a macro-enabled main part",
         docx({}, QByteArray(tipos).replace("officedocument.wordprocessingml.document.main+xml",
                                            "ms-word.document.macroEnabled.main+xml"))},
        {"a Basic library", odt({{"Basic/Standard/Module1.xml", "<script:module/>"}}, {})},
        {"a script library", odt({{"Scripts/python/macro.py", "import os"}}, {})},
        {"an event bound to a macro",
         odt({}, "<office:event-listeners><script:event-listener script:language=\"ooo:script\" script:event-name=\"dom:load\" "
                 "xlink:href=\"vnd.sun.star.script:Standard.Module1.Main?language=Basic&amp;location=document\"/>"
                 "</office:event-listeners>")},
    };
    for (const auto& c : casos) {
        // Names the row in the output of each assertion in this pass, including those without a
        // message of their own.
        SCOPED_TRACE(c.caso);
        try {
            platform::office::preenche(c.pacote, {{"A", "1"}});
            ADD_FAILURE() << "accepted";
        } catch (const EDocumentoOffice& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains("macros")) << e.what();
        }
        // Asking only for the format refuses the package as well, so a caller learns of the macros
        // before filling anything.
        EXPECT_THROW(platform::office::formatoDoPacote(c.pacote), EDocumentoOffice);
    }
}

TEST(Pacote, OpenDocumentKeepsItsMimetypeFirstAndStored)
{
    // The package is looked at after preenche, since it is the rewritten zip that must keep this
    // layout.
    const QByteArray odt = platform::office::preenche(erp::odtDeParagrafos({"<text:p>&lt;&lt;A&gt;&gt;</text:p>"}), {{"A", "b"}});
    // A zip's first local header: signature, then the method at offset 8 (0 = stored) and the
    // name at offset 30.
    ASSERT_GT(odt.size(), 38 + 39);
    EXPECT_EQ(odt.left(4), QByteArray("PK\x03\x04", 4));
    // The method field has two bytes, low byte first; this is the low one.
    EXPECT_EQ(odt.at(8), 0);
    EXPECT_EQ(odt.mid(30, 8), "mimetype");
    // The header's fixed part is 30 bytes and the name 8, so the content starts at 38, provided no
    // extra field lies between. The media type is 39 characters long and readable there because it
    // is stored.
    EXPECT_EQ(odt.mid(38, 39), "application/vnd.oasis.opendocument.text");
    EXPECT_EQ(platform::office::texto(odt), "b");
}
