// The correction letter as an event of the NF-e component, against the fake tax authority:
// registered with its event file written, and refused as a duplicate.

#include "platform/fiscal/ComponenteFiscal.h"

#include "erp/CertificadoTeste.h"
#include "fakes/sefaz/FakeSefaz.h"
#include "fakes/sefaz/FakeSefazEventos.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform::fiscal;
using fakes::FakeSefaz;
using fakes::FakeSefazEventos;

namespace {

// Sends correction letters with EnviarCCe to a fake authority and looks at both ends: the reply
// text and the events the authority recorded. The fixture makes a certificate, has the authority
// trust it and start, and only then writes the server table that points the component at its
// addresses. The tests share one access key, so what tells letters apart at one authority is their
// sequence number. The key carries the CNPJ 11222333000181, the same as the certificate and the
// component.
const QString CHAVE = QStringLiteral("35240311222333000181550010000001231000001234");

class CartaEvento : public ::testing::Test {
protected:
    CartaEvento()
    {
        erp::CertificadoTeste c;
        c.caminho = dir.filePath("empresa.pfx");
        c.senha = QStringLiteral("senha-da-empresa");
        c.cnpj = QStringLiteral("11222333000181");
        // ASSERT_ macros cannot be used in a constructor, so a set-up failure is only recorded and
        // the test body still runs after it.
        EXPECT_TRUE(erp::criaCertificadoTeste(c));
        EXPECT_TRUE(sefaz.confiaPkcs12(c.caminho, c.senha));
        EXPECT_TRUE(sefaz.start());
        nfe.UF = QStringLiteral("SP");
        nfe.CNPJ = c.cnpj;
        nfe.CaminhoCertificado = c.caminho;
        nfe.SenhaCertificado = c.senha;
        nfe.CaBundle = sefaz.caBundle();
        nfe.DiretorioXml = dir.filePath("xml");
        const QString tabela = dir.filePath("servidores.txt");
        QFile f(tabela);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // One uf line for the state, then one ws line for each service: state, environment number,
        // service name, address. The 2 goes with akHomologacao, set below.
        f.write(("uf SP SP\nws SP 2 RecepcaoEvento " + sefaz.urlEvento() + "\nws SP 2 NfeConsultaProtocolo " +
                 sefaz.urlConsulta() + "\n").toUtf8());
        f.close();
        nfe.ArquivoServidores = tabela;
        nfe.SetAmbiente(TAmbiente::akHomologacao);
    }
    // Declared first, so the folder is removed last, after the component and the authority that
    // use its files are gone.
    QTemporaryDir dir;
    FakeSefaz sefaz;
    TspdNFe nfe;
};

}  // namespace

TEST_F(CartaEvento, ALetterIsRegisteredAndItsEventFileWritten)
{
    // The characters <, > and & are there on purpose: they must come out escaped in the file
    // checked below.
    const QString texto = QStringLiteral("Endereco de entrega: Rua das Palmeiras, 450 <galpao 3> & fundos");
    const QString r = nfe.EnviarCCe(CHAVE, texto, "2024-03-05T14:07:09", "35", "0", 1, "-03:00");
    EXPECT_TRUE(r.startsWith("<retornoCCe>")) << r.toStdString();
    EXPECT_TRUE(r.contains("<cStat>135</cStat>")) << r.toStdString();
    const auto reg = sefaz.eventos().registrados(CHAVE);
    ASSERT_EQ(reg.size(), 1u);
    // 110110 is the layout's event type for a correction letter.
    EXPECT_EQ(reg[0].tpEvento, "110110");
    EXPECT_EQ(reg[0].nSeqEvento, 1);
    QFile f(QDir(nfe.DiretorioXml).filePath(CHAVE + "-cce.xml"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString proc = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(proc.contains("procEventoNFe"));
    // The file holds the registered letter as sent.
    EXPECT_TRUE(proc.contains("Rua das Palmeiras, 450 &lt;galpao 3&gt; &amp; fundos")) << proc.toStdString();
    EXPECT_TRUE(proc.contains(reg[0].nProt));
}

// Two letters never share a protocol: not two of one authority, nor one of an authority
// started afresh (a new run of the demo on the database the last one left).
TEST_F(CartaEvento, EveryLetterHasAProtocolOfItsOwnAcrossAuthorities)
{
    ASSERT_TRUE(nfe.EnviarCCe(CHAVE, QStringLiteral("Primeira correcao do endereco"), "2024-03-05T14:07:09", "35", "0", 1,
                              "-03:00").contains("<cStat>135</cStat>"));
    // Sequence 2, because this authority already holds 1 for the key and would answer 573.
    ASSERT_TRUE(nfe.EnviarCCe(CHAVE, QStringLiteral("Segunda correcao do endereco"), "2024-03-05T14:08:09", "35", "0", 2,
                              "-03:00").contains("<cStat>135</cStat>"));
    // It knows nothing of the two letters above, so it accepts sequence 1 of the same key again.
    FakeSefaz outra;
    ASSERT_TRUE(outra.confiaPkcs12(dir.filePath("empresa.pfx"), QStringLiteral("senha-da-empresa")));
    ASSERT_TRUE(outra.start());
    // The same component goes on, so its next send has to take up the rewritten table and the new
    // CA bundle.
    QFile f(nfe.ArquivoServidores);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(("uf SP SP\nws SP 2 RecepcaoEvento " + outra.urlEvento() + "\n").toUtf8());
    // f lives until the end of the test; unless closed here, the text could still sit in its
    // buffer when EnviarCCe reads the file.
    f.close();
    nfe.CaBundle = outra.caBundle();
    ASSERT_TRUE(nfe.EnviarCCe(CHAVE, QStringLiteral("Correcao de outra execucao"), "2024-03-05T14:09:09", "35", "0", 1,
                              "-03:00").contains("<cStat>135</cStat>"));
    auto reg = sefaz.eventos().registrados(CHAVE);
    const auto deOutra = outra.eventos().registrados(CHAVE);
    ASSERT_EQ(reg.size(), 2u);
    ASSERT_EQ(deOutra.size(), 1u);
    reg.push_back(deOutra[0]);
    // A set drops repeats: with two equal protocols among the three letters its size would be 2.
    QSet<QString> protocolos;
    for (const auto& e : reg) {
        // The authority's layout: 15 digits.
        EXPECT_EQ(e.nProt.size(), 15) << e.nProt.toStdString();
        protocolos.insert(e.nProt);
    }
    EXPECT_EQ(protocolos.size(), 3) << reg[0].nProt.toStdString() << " " << reg[1].nProt.toStdString() << " "
                                    << reg[2].nProt.toStdString();
}

TEST_F(CartaEvento, LineBreaksOfTheTextCollapseIntoSingleBlanks)
{
    // Blanks at both ends go; the \r\n, the \n\n\t and the three spaces each become one blank.
    const QString texto = QStringLiteral("  Endereco de entrega:\r\nRua das Palmeiras, 450\n\n\tgalpao   3  ");
    const QString r = nfe.EnviarCCe(CHAVE, texto, "2024-03-05T14:07:09", "35", "0", 1, "-03:00");
    ASSERT_TRUE(r.contains("<cStat>135</cStat>")) << r.toStdString();
    const auto reg = sefaz.eventos().registrados(CHAVE);
    ASSERT_EQ(reg.size(), 1u);
    EXPECT_TRUE(reg[0].evento.contains("<xCorrecao>Endereco de entrega: Rua das Palmeiras, 450 galpao 3</xCorrecao>"))
        << reg[0].evento.toStdString();
    // Only blanks and breaks around 15 characters are not enough.
    EXPECT_THROW(nfe.EnviarCCe(CHAVE, QStringLiteral("curta\n\n\n\n\n\n\n\n\n\n\n"), "2024-03-05T14:09:09", "35", "0", 2,
                               "-03:00"),
                 EFiscal);
}

TEST_F(CartaEvento, TheSameSequenceAgainIsADuplicateAndNoFileIsWritten)
{
    nfe.EnviarCCe(CHAVE, QStringLiteral("Primeira correcao do endereco"), "2024-03-05T14:07:09", "35", "0", 1, "-03:00");
    // The first letter's file goes away, so a file found after the second send could only come
    // from that send.
    QFile::remove(QDir(nfe.DiretorioXml).filePath(CHAVE + "-cce.xml"));
    // Text and time differ from the first letter; the same key and sequence are enough for a
    // duplicate.
    const QString r = nfe.EnviarCCe(CHAVE, QStringLiteral("Outra correcao do endereco"), "2024-03-05T14:08:09", "35", "0", 1, "-03:00");
    EXPECT_TRUE(r.contains("<cStat>573</cStat>")) << r.toStdString();
    EXPECT_FALSE(QFile::exists(QDir(nfe.DiretorioXml).filePath(CHAVE + "-cce.xml")));
    // Texts the layout refuses are refused before any call.
    const size_t antes = sefaz.eventos().requisicoes().size();
    EXPECT_THROW(nfe.EnviarCCe(CHAVE, QStringLiteral("curta"), "2024-03-05T14:09:09", "35", "0", 2, "-03:00"), EFiscal);
    // One character above the 1000 the layout admits.
    EXPECT_THROW(nfe.EnviarCCe(CHAVE, QString(1001, 'x'), "2024-03-05T14:09:09", "35", "0", 2, "-03:00"), EFiscal);
    // The text is long enough, so only the sequence, above the layout's limit of 20, can be the
    // cause.
    EXPECT_THROW(nfe.EnviarCCe(CHAVE, QStringLiteral("Correcao de numero 21"), "2024-03-05T14:09:09", "35", "0", 21, "-03:00"), EFiscal);
    // An unchanged count shows that the refusals came from the component, before the authority was
    // reached.
    EXPECT_EQ(sefaz.eventos().requisicoes().size(), antes);
}
