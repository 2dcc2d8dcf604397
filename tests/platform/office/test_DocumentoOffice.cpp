#include "platform/office/DocumentoOffice.h"

#include "erp/seed/SeedModelos.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

using platform::office::EDocumentoOffice;
using platform::office::Formato;

namespace {

struct Caso {
    const char* nome;
    Formato formato;
    std::function<QByteArray(const QStringList&)> monta;
    // A paragraph whose placeholder is split over two runs, the second bold.
    QString dividido;
    // The XML that shows the first run kept the replacement and the bold run kept nothing.
    QByteArray marcaPrimeiroTrecho;
};

void PrintTo(const Caso& c, std::ostream* os) { *os << c.nome; }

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

class Preenchimento : public ::testing::TestWithParam<Caso> {};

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
    ASSERT_EQ(platform::office::formatoDoPacote(modelo), c.formato);
    const QByteArray cheio = platform::office::preenche(
        modelo, {{"NUMERO_DOCUMENTO", "712"}, {"SUBCONTRATADO", "TRANSPORTES SÃO JOÃO & FILHOS"}, {"CNPJ", "44555666000172"},
                 {"VAZIO", ""}});
    EXPECT_EQ(platform::office::texto(cheio).toStdString(),
              "CT-e nº 712 emitido\n"
              "Contratado: TRANSPORTES SÃO JOÃO & FILHOS, CNPJ 44555666000172\n"
              "Testemunha: <<TESTEMUNHA>> .");
    // The model itself is untouched.
    EXPECT_EQ(platform::office::texto(modelo).section('\n', 0, 0), "CT-e nº <<NUMERO_DOCUMENTO>> emitido");
}

TEST_P(Preenchimento, TheReplacementTakesTheFormattingOfTheRunWhereThePlaceholderStarts)
{
    const Caso& c = GetParam();
    const QByteArray cheio = platform::office::preenche(c.monta({c.dividido}), {{"NUMERO_DOCUMENTO", "712"}});
    const QString texto = platform::office::texto(cheio);
    EXPECT_EQ(texto, "CT-e nº 712 emitido");
    // The raw XML: the number sits in the first run, the bold run keeps only what followed.
    EXPECT_TRUE(platform::office::corpoXml(cheio).contains(c.marcaPrimeiroTrecho)) << platform::office::corpoXml(cheio).constData();
}

INSTANTIATE_TEST_SUITE_P(Formatos, Preenchimento, ::testing::ValuesIn(kCasos),
                         [](const ::testing::TestParamInfo<Caso>& i) { return std::string(i.param.nome); });

TEST(PacoteInvalido, IsRefusedWithAMessageThatSaysWhy)
{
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
            ADD_FAILURE() << "accepted: " << c.motivo;
        } catch (const EDocumentoOffice& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8(c.motivo))) << e.what() << " / " << c.motivo;
        }
    }
}

TEST(Pacote, OpenDocumentKeepsItsMimetypeFirstAndStored)
{
    const QByteArray odt = platform::office::preenche(erp::odtDeParagrafos({"<text:p>&lt;&lt;A&gt;&gt;</text:p>"}), {{"A", "b"}});
    // A zip's first local header: signature, then the method at offset 8 (0 = stored) and the
    // name at offset 30.
    ASSERT_GT(odt.size(), 38 + 39);
    EXPECT_EQ(odt.left(4), QByteArray("PK\x03\x04", 4));
    EXPECT_EQ(odt.at(8), 0);
    EXPECT_EQ(odt.mid(30, 8), "mimetype");
    EXPECT_EQ(odt.mid(38, 39), "application/vnd.oasis.opendocument.text");
    EXPECT_EQ(platform::office::texto(odt), "b");
}
