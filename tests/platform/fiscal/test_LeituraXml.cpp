// Reading a peer's XML: short texts (which the reader pads with blanks after the root) read
// the same as they are written, in every encoding a peer may send, and their faults and their
// lines are still named.

#include "platform/fiscal/LeituraXml.h"

#include <libxml/tree.h>
#include <libxml/dict.h>

#include <gtest/gtest.h>

#include <string>

using namespace platform::fiscal;

namespace {

QByteArray utf16le(const QString& s)
{
    QByteArray r("\xFF\xFE", 2);
    for (const QChar c : s) {
        r += char(c.unicode() & 0xFF);
        r += char(c.unicode() >> 8);
    }
    return r;
}

std::string conteudo(xmlNodePtr n)
{
    xmlChar* t = xmlNodeGetContent(n);
    const std::string r = t ? reinterpret_cast<const char*>(t) : "";
    xmlFree(t);
    return r;
}

}  // namespace

namespace {

struct Case {
        const char* what;
        QByteArray texto;
        RecusaXml recusa;
        const char* raiz;       // the root's name when read
        const char* conteudo;   // its text, UTF-8
        const char* motivo;     // part of the reason when refused
};

const Case cases[] = {
        {"plain", "<a><b>x</b></a>", RecusaXml::Nenhuma, "a", "x", ""},
        {"declared UTF-8 with a BOM", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>\xC3\xA7</a>",
         RecusaXml::Nenhuma, "a", "\xC3\xA7", ""},
        {"declared ISO-8859-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE7\xE3o</a>", RecusaXml::Nenhuma, "a",
         "\xC3\xA7\xC3\xA3o", ""},
        {"UTF-16 with its BOM", utf16le(QStringLiteral("<a>ação</a>")), RecusaXml::Nenhuma, "a", "a\xC3\xA7\xC3\xA3o", ""},
        {"cut short on line 3", "<a>\n<b>x</b>\n<c>", RecusaXml::Malformado, nullptr, nullptr, "(linha 3)"},
        {"a second root", "<a/><b/>", RecusaXml::Malformado, nullptr, nullptr, "Extra content"},
        {"text after the root", "<a/>resto", RecusaXml::Malformado, nullptr, nullptr, "Extra content"},
        {"blanks only", "   \n ", RecusaXml::Malformado, nullptr, nullptr, ""},
        {"nothing", "", RecusaXml::Malformado, nullptr, nullptr, ""},
        {"a document type", "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>", RecusaXml::Dtd, nullptr, nullptr, "DTD"},
};

void confere(const Case& c, const std::string& depois = {})
{
    SCOPED_TRACE(depois);
    const TXmlLido lido = LeXmlSeguro(c.texto);
    EXPECT_EQ(lido.recusa(), c.recusa) << c.what << ": " << lido.motivo().toStdString();
    EXPECT_TRUE(lido.motivo().contains(QString::fromUtf8(c.motivo))) << c.what << ": " << lido.motivo().toStdString();
    if (!c.raiz) {
        EXPECT_EQ(lido.doc(), nullptr) << c.what;
        return;
    }
    ASSERT_NE(lido.raiz(), nullptr) << c.what;
    EXPECT_STREQ(reinterpret_cast<const char*>(lido.raiz()->name), c.raiz) << c.what;
    EXPECT_EQ(conteudo(lido.raiz()), c.conteudo) << c.what;
    // Nothing the reader added stays in the tree.
    EXPECT_EQ(lido.raiz()->next, nullptr) << c.what;
}

}  // namespace

TEST(LeituraXml, AShortTextReadsAsItIsWrittenAndItsFaultsKeepTheirLine)
{
    for (const Case& c : cases) confere(c);
}

// The reader keeps its parser from read to read: a refused text (a document type stops the
// parser) leaves nothing that changes how the next one reads.
TEST(LeituraXml, EachReadIsFreeOfTheOneBefore)
{
    for (const Case& antes : cases)
        for (const Case& c : cases) {
            (void)LeXmlSeguro(antes.texto);
            confere(c, std::string("after ") + antes.what);
        }
}

// A peer sending ever new names does not make the kept parser's name dictionary grow without
// end, and a tree read earlier outlives the dictionary being replaced.
TEST(LeituraXml, ATreeOutlivesTheParserItCameFrom)
{
    const TXmlLido primeiro = LeXmlSeguro("<primeiro><nome>valor</nome></primeiro>");
    ASSERT_NE(primeiro.raiz(), nullptr);
    for (int i = 0; i < 6000; ++i) {
        const QByteArray nome = "e" + QByteArray::number(i);
        ASSERT_EQ(LeXmlSeguro("<" + nome + "/>").recusa(), RecusaXml::Nenhuma) << i;
    }
    EXPECT_STREQ(reinterpret_cast<const char*>(primeiro.raiz()->name), "primeiro");
    EXPECT_STREQ(reinterpret_cast<const char*>(primeiro.raiz()->children->name), "nome");
    EXPECT_EQ(conteudo(primeiro.raiz()), "valor");
    // The names are not gathered without end.
    const TXmlLido depois = LeXmlSeguro("<depois/>");
    ASSERT_NE(depois.doc(), nullptr);
    ASSERT_NE(depois.doc()->dict, nullptr);
    EXPECT_LT(xmlDictSize(depois.doc()->dict), 5000);
}
