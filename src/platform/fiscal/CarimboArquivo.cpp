/*
 * Builds a file's stamp from a single stat call; an empty path or a failed stat gives back the
 * default stamp, so two missing files compare equal and a file that appears later compares
 * different.
 */
#include "platform/fiscal/CarimboArquivo.h"

#include <QFile>

#include <sys/stat.h>

namespace platform::fiscal {

TCarimboArquivo TCarimboArquivo::De(const QString& caminho)
{
    TCarimboArquivo c;
    struct stat s {};
    if (caminho.isEmpty() || ::stat(QFile::encodeName(caminho).constData(), &s) != 0) return c;
    c.existe = true;
    c.dispositivo = std::uint64_t(s.st_dev);
    c.inode = std::uint64_t(s.st_ino);
    c.tamanho = std::int64_t(s.st_size);
    c.modificado = std::int64_t(s.st_mtim.tv_sec) * 1000000000 + s.st_mtim.tv_nsec;
    c.alterado = std::int64_t(s.st_ctim.tv_sec) * 1000000000 + s.st_ctim.tv_nsec;
    return c;
}

}  // namespace platform::fiscal
