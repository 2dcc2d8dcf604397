#pragma once
// What tells a file's contents apart without reading them: its identity, size and times to
// the nanosecond. Files the engine reads once and keeps (the servers table, the client
// certificate) are read again when their stamp changes; taking one costs a stat, no date
// conversion.

#include <QString>

#include <cstdint>

namespace platform::fiscal {

struct TCarimboArquivo {
    bool existe = false;
    std::uint64_t dispositivo = 0, inode = 0;
    std::int64_t tamanho = -1;
    std::int64_t modificado = 0, alterado = 0;   // ns since the epoch: contents, then inode

    static TCarimboArquivo De(const QString& caminho);
    friend bool operator==(const TCarimboArquivo&, const TCarimboArquivo&) = default;
};

}  // namespace platform::fiscal
