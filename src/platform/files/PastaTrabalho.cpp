/*
 * Keeps the program's files private to the current user: a temporary work folder for the process,
 * a preferences folder that outlives it, and reads and writes that check what they touch. Names
 * are validated before they are joined to a folder, and subfolders are checked one level at a
 * time. The work folder is the one piece of shared state, created on first use under a mutex.
 * Failures are thrown as EArquivo, except in reading, which answers with an empty optional.
 */
#include "platform/files/PastaTrabalho.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::files {
namespace {

std::string nativo(const QString& p) { return QFile::encodeName(p).toStdString(); }

// The error number is passed in because cleanup calls made before this one may change errno.
[[noreturn]] void falha(const QString& oque, const QString& caminho, int erro)
{
    throw EArquivo(QStringLiteral("Não foi possível %1 \"%2\": %3")
                       .arg(oque, caminho, QString::fromLocal8Bit(std::strerror(erro)))
                       .toStdString());
}

// Accepts a single path component, so joining it to a folder cannot lead outside. A NUL is refused
// because it would cut the name short in the C calls.
void exigeNome(const QString& nome)
{
    if (nome.isEmpty() || nome == QLatin1String(".") || nome == QLatin1String("..") || nome.contains(QLatin1Char('/')) ||
        nome.contains(QLatin1Char('\\')) || nome.contains(QChar(0)))
        throw EArquivo(QStringLiteral("Nome de arquivo inválido: \"%1\"").arg(nome).toStdString());
}

// A folder of our own, not a link: made 0700 when absent.
void exigePasta(const QString& caminho)
{
    const std::string p = nativo(caminho);
    // An existing entry is not yet an error; the checks below decide whether it can be used.
    if (::mkdir(p.c_str(), 0700) != 0 && errno != EEXIST) falha(QStringLiteral("criar a pasta"), caminho, errno);
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) falha(QStringLiteral("criar a pasta"), caminho, errno);
    // lstat does not follow links, so a link fails the directory test. The mask rejects any group
    // or other permission: 0750 leaves 050.
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
        throw EArquivo(QStringLiteral("A pasta \"%1\" não é uma pasta privada deste usuário.").arg(caminho).toStdString());
}

}  // namespace

// The static QTemporaryDir owns the folder and removes it when destroyed at normal exit. The path
// can change if the folder is recreated, so ask again rather than keep it.
QString PastaTrabalho()
{
    static std::mutex m;
    static std::unique_ptr<QTemporaryDir> pasta;
    std::lock_guard<std::mutex> l(m);
    // A folder removed under a running process (a cleaner of old temporary files) is made
    // anew rather than every later write failing.
    if (!pasta || !QFileInfo(pasta->path()).isDir()) {
        // mkdtemp: a new name, made 0700 by this process alone.
        auto p = std::make_unique<QTemporaryDir>(QDir(QDir::tempPath()).filePath(QStringLiteral("norva-XXXXXX")));
        if (!p->isValid())
            throw EArquivo(QStringLiteral("Não foi possível criar a pasta de trabalho: %1").arg(p->errorString()).toStdString());
        pasta = std::move(p);
    }
    return pasta->path();
}

// Empty parts are dropped, so "a//b" equals "a/b" and an empty argument returns the work folder
// itself.
QString SubpastaTrabalho(const QString& relativo)
{
    QString caminho = PastaTrabalho();
    for (const QString& parte : relativo.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        exigeNome(parte);
        caminho = QDir(caminho).filePath(parte);
        exigePasta(caminho);
    }
    return caminho;
}

QString ArquivoTrabalho(const QString& nome)
{
    exigeNome(nome);
    return QDir(PastaTrabalho()).filePath(nome);
}

// Creates an empty file and leaves it for the caller to fill. The random part goes before the last
// extension: "nota.pdf" becomes "nota-XXXXXX.pdf" with the X's replaced. A leading dot does not
// start an extension.
QString NovoArquivoTrabalho(const QString& nome)
{
    exigeNome(nome);
    const int ponto = nome.lastIndexOf(QLatin1Char('.'));
    const QString extensao = ponto > 0 ? nome.mid(ponto) : QString();
    const QString base = ponto > 0 ? nome.left(ponto) : nome;
    // mkostemps counts the suffix in bytes, so it is measured after encoding, not in QString
    // characters.
    const std::string sufixo = nativo(extensao);
    std::string modelo = nativo(QDir(PastaTrabalho()).filePath(base + QStringLiteral("-XXXXXX") + extensao));
    // mkostemps: O_EXCL under a random name, 0600.
    const int fd = ::mkostemps(modelo.data(), int(sufixo.size()), O_CLOEXEC);
    if (fd < 0) falha(QStringLiteral("criar o arquivo"), nome, errno);
    ::close(fd);
    // The call wrote the chosen name over the X's in modelo.
    return QFile::decodeName(QByteArray::fromStdString(modelo));
}

QString ArquivoPreferencias(const QString& nome)
{
    exigeNome(nome);
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty() || !QDir().mkpath(base))
        throw EArquivo(QStringLiteral("Não foi possível localizar a pasta de configuração do usuário.").toStdString());
    const QString pasta = QDir(base).filePath(QStringLiteral("norva"));
    exigePasta(pasta);
    return QDir(pasta).filePath(nome);
}

void ProtegeArquivo(const QString& caminho)
{
    if (::chmod(nativo(caminho).c_str(), 0600) != 0) falha(QStringLiteral("proteger o arquivo"), caminho, errno);
}

// The temporary file sits in the destination's folder so that rename stays within one file system
// and swaps the content in one step: a reader finds the old file or the whole new one.
void GravaArquivo(const QString& caminho, const QByteArray& dados)
{
    // A new file of our own next to the name (O_EXCL, 0600), renamed over it: rename replaces
    // a link at the name rather than writing where it points.
    const QFileInfo destino(caminho);
    std::string modelo = nativo(QDir(destino.absolutePath()).filePath(QStringLiteral(".norva-XXXXXX")));
    const int fd = ::mkostemp(modelo.data(), O_CLOEXEC);
    if (fd < 0) falha(QStringLiteral("gravar o arquivo"), caminho, errno);
    qsizetype feito = 0;
    while (feito < dados.size()) {
        const ssize_t n = ::write(fd, dados.constData() + feito, size_t(dados.size() - feito));
        // A write may be interrupted or take just part of the data; the loop resumes from feito.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int e = errno;
            ::close(fd);
            ::unlink(modelo.c_str());
            falha(QStringLiteral("gravar o arquivo"), caminho, e);
        }
        feito += n;
    }
    // The order matters: the mode is set while the descriptor is open, and an error reported by
    // close stops the rename, leaving the old file in place.
    if (::fchmod(fd, 0600) != 0 || ::close(fd) != 0 || ::rename(modelo.c_str(), nativo(caminho).c_str()) != 0) {
        const int e = errno;
        ::unlink(modelo.c_str());
        falha(QStringLiteral("gravar o arquivo"), caminho, e);
    }
}

// An empty file gives an empty array, distinct from nullopt, which means it could not be opened or
// was refused. A size equal to maximo is accepted.
std::optional<QByteArray> LeArquivo(const QString& caminho, qint64 maximo)
{
    // O_NOFOLLOW refuses a link as the last component, and O_NONBLOCK keeps a FIFO from hanging
    // the open before its type is checked.
    const int fd = ::open(nativo(caminho).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    // Checked on the open descriptor, so the file examined is the one read, even if the name is
    // replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_size > maximo) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray dados;
    dados.resize(qsizetype(st.st_size));
    qsizetype lido = 0;
    while (lido < dados.size()) {
        const ssize_t n = ::read(fd, dados.data() + lido, size_t(dados.size() - lido));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        lido += n;
    }
    ::close(fd);
    // A file that shrank after fstat ends the loop early; the unread tail is cut off.
    dados.truncate(lido);
    return dados;
}

}  // namespace platform::files
