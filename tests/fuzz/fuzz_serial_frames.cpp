// What a serial bar-code reader sends, split into packets by the start and stop strings. Input:
// a byte choosing the start and stop strings, a byte choosing the buffer limit and the size
// of the reads, then the bytes. A packet never holds its stop string, what waits stays within
// the limit, and no more characters come out than went in; a crash or sanitizer report is a
// finding too.

#include "platform/serial/ComPort.h"


#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) return 0;
    using namespace platform::serial;
    static const char* const inicios[] = {"", "\x02", "]C", "ab"};
    static const char* const fins[] = {"\r\n", "\r", "", "\x03", "bb"};
    static const int limites[] = {4, 16, 64, 4096};
    const QString inicio = QString::fromLatin1(inicios[data[0] % 4]);
    const QString fim = QString::fromLatin1(fins[(data[0] / 4) % 5]);
    const int limite = limites[data[1] % 4];
    const std::size_t leitura = std::size_t(data[1] / 4 % 16) + 1;

    TComPort porta;
    TComDataPacket pacote(&porta);
    pacote.StartString = inicio;
    pacote.StopString = fim;
    pacote.MaxBuffer = limite;
    qsizetype saiu = 0;
    pacote.OnPacket = [&](QObject*, const QString& p) {
        if (!fim.isEmpty() && p.contains(fim)) std::abort();
        saiu += p.size();
    };
    const char* bytes = reinterpret_cast<const char*>(data + 2);
    const std::size_t total = size - 2;
    for (std::size_t i = 0; i < total; i += leitura) {
        pacote.Receive(QByteArray(bytes + i, qsizetype(std::min(leitura, total - i))));
        if (pacote.Pending().size() > std::max<qsizetype>(limite, inicio.size())) std::abort();
    }
    if (saiu + pacote.Pending().size() > qsizetype(total)) std::abort();
    return 0;
}
