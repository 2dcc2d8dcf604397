#include "platform/files/PastaTrabalho.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace platform::files;

namespace {

mode_t modo(const QString& caminho)
{
    struct stat st {};
    EXPECT_EQ(::lstat(QFile::encodeName(caminho).constData(), &st), 0) << caminho.toStdString();
    return st.st_mode & 0777;
}

QByteArray conteudo(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ausente>");
}

// A name of the temporary folder no other test uses.
QString nomeUnico(const char* extensao) { return QUuid::createUuid().toString(QUuid::Id128) + extensao; }

}  // namespace

TEST(PastaTrabalho, TheWorkFolderIsPrivateAndItsFilesAreTheUsersAlone)
{
    const QString pasta = PastaTrabalho();
    EXPECT_EQ(pasta, PastaTrabalho());
    EXPECT_TRUE(pasta.startsWith(QDir::tempPath()));
    EXPECT_FALSE(QFileInfo(pasta).isSymLink());
    EXPECT_EQ(modo(pasta), 0700u);
    const QString sub = SubpastaTrabalho(QStringLiteral("NFe/XmlDestinatario"));
    EXPECT_EQ(sub, QDir(pasta).filePath(QStringLiteral("NFe/XmlDestinatario")));
    EXPECT_EQ(modo(sub), 0700u);
    EXPECT_EQ(modo(QDir(pasta).filePath(QStringLiteral("NFe"))), 0700u);

    const QString arquivo = ArquivoTrabalho(QStringLiteral("123.xml"));
    GravaArquivo(arquivo, "<a/>");
    EXPECT_EQ(modo(arquivo), 0600u);
    EXPECT_EQ(LeArquivo(arquivo).value_or("<nada>"), "<a/>");
    // Written again: replaced whole.
    GravaArquivo(arquivo, "<b/>");
    EXPECT_EQ(conteudo(arquivo), "<b/>");

    for (const char* nome : {"", ".", "..", "a/b", "../x", "a\\b"})
        EXPECT_THROW(ArquivoTrabalho(QString::fromLatin1(nome)), EArquivo) << nome;
}

TEST(PastaTrabalho, EachPrintGetsANewFileOfItsOwnUnderARandomName)
{
    const QString a = NovoArquivoTrabalho(QStringLiteral("Boletos.pdf"));
    const QString b = NovoArquivoTrabalho(QStringLiteral("Boletos.pdf"));
    EXPECT_NE(a, b);
    for (const QString& c : {a, b}) {
        const QFileInfo i(c);
        EXPECT_EQ(i.absolutePath(), PastaTrabalho());
        EXPECT_TRUE(i.fileName().startsWith(QStringLiteral("Boletos-"))) << c.toStdString();
        EXPECT_TRUE(i.fileName().endsWith(QStringLiteral(".pdf"))) << c.toStdString();
        // Six random characters between the name and its extension.
        EXPECT_EQ(i.fileName().size(), QStringLiteral("Boletos-XXXXXX.pdf").size()) << c.toStdString();
        EXPECT_TRUE(i.isFile() && !i.isSymLink());
        EXPECT_EQ(i.size(), 0);
        EXPECT_EQ(modo(c), 0600u);
    }
    // A name without an extension gets its random part at the end.
    EXPECT_TRUE(QFileInfo(NovoArquivoTrabalho(QStringLiteral("Merge"))).fileName().startsWith(QStringLiteral("Merge-")));
    for (const char* nome : {"", ".", "..", "a/b.pdf", "../x.pdf"})
        EXPECT_THROW(NovoArquivoTrabalho(QString::fromLatin1(nome)), EArquivo) << nome;
}

// A cleaner of old temporary files removes the work folder while the module runs: the next
// file still has a private folder to go to.
TEST(PastaTrabalho, AWorkFolderRemovedUnderTheProcessIsMadeAnew)
{
    const QString antes = PastaTrabalho();
    ASSERT_TRUE(QDir(antes).removeRecursively());
    const QString depois = PastaTrabalho();
    EXPECT_TRUE(QFileInfo(depois).isDir());
    EXPECT_EQ(modo(depois), 0700u);
    const QString arquivo = ArquivoTrabalho(QStringLiteral("depois.xml"));
    GravaArquivo(arquivo, "<a/>");
    EXPECT_EQ(conteudo(arquivo), "<a/>");
}

// The user's settings live in the user's configuration folder, in a folder of their own;
// one that others may read or write is refused, not used.
TEST(PastaTrabalho, PreferencesGoToTheUsersOwnConfigurationFolder)
{
    QTemporaryDir config;
    const QByteArray antes = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    const QString arquivo = ArquivoPreferencias(QStringLiteral("eDOC.ini"));
    EXPECT_EQ(arquivo, QDir(config.path()).filePath(QStringLiteral("norva/eDOC.ini")));
    EXPECT_EQ(modo(QFileInfo(arquivo).path()), 0700u);
    EXPECT_THROW(ArquivoPreferencias(QStringLiteral("../eDOC.ini")), EArquivo);
    ASSERT_EQ(::chmod(QFile::encodeName(QFileInfo(arquivo).path()).constData(), 0777), 0);
    EXPECT_THROW(ArquivoPreferencias(QStringLiteral("eDOC.ini")), EArquivo);
    if (antes.isEmpty()) qunsetenv("XDG_CONFIG_HOME");
    else qputenv("XDG_CONFIG_HOME", antes);
}

// Someone plants a link at the name the module writes: the link is replaced, its target
// neither written nor truncated, and the file is 0600.
TEST(PastaTrabalho, ALinkPlantedAtTheNameIsReplacedNeverFollowed)
{
    QTemporaryDir alvoDir, compartilhada;
    const QString alvo = alvoDir.filePath(QStringLiteral("alheio.txt"));
    {
        QFile f(alvo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("conteudo de outro");
    }
    const QString plantado = compartilhada.filePath(nomeUnico(".pdf"));
    ASSERT_TRUE(QFile::link(alvo, plantado));
    GravaArquivo(plantado, "pdf do usuario");
    EXPECT_FALSE(QFileInfo(plantado).isSymLink());
    EXPECT_EQ(conteudo(plantado), "pdf do usuario");
    EXPECT_EQ(modo(plantado), 0600u);
    EXPECT_EQ(conteudo(alvo), "conteudo de outro");
}

TEST(PastaTrabalho, OnlyARegularFileIsReadBackNeverThroughALink)
{
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("real.xml"));
    GravaArquivo(real, "<nfe/>");
    const QString link = dir.filePath(QStringLiteral("link.xml"));
    ASSERT_TRUE(QFile::link(real, link));
    EXPECT_EQ(LeArquivo(real).value_or("<nada>"), "<nfe/>");
    EXPECT_FALSE(LeArquivo(link).has_value());
    EXPECT_FALSE(LeArquivo(dir.path()).has_value());
    EXPECT_FALSE(LeArquivo(dir.filePath(QStringLiteral("ausente.xml"))).has_value());
    EXPECT_FALSE(LeArquivo(real, 3).has_value());
}
