// The display masks of numbers and dates and the edit masks of typed text, on arbitrary
// masks and values. Input: a selector byte, then the mask, a NUL, and the value's text.

#include "platform/data/Field.h"
#include "platform/data/Value.h"

#include <cmath>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return 0;
    const char* begin = reinterpret_cast<const char*>(data + 1);
    const std::size_t rest = size - 1;
    const void* nul = std::memchr(begin, 0, rest);
    const std::size_t maskLen = nul ? std::size_t(static_cast<const char*>(nul) - begin) : rest;
    const QString mask = QString::fromUtf8(begin, qsizetype(maskLen));
    const QString text = nul ? QString::fromUtf8(begin + maskLen + 1, qsizetype(rest - maskLen - 1)) : QString();
    bool ok = false;
    double number = text.toDouble(&ok);
    if (!ok || !std::isfinite(number)) number = double(text.size()) * 1234.5678 - 99.5;
    switch (data[0] % 4) {
        case 0: (void)platform::data::formatFloat(mask, number); break;
        case 1: (void)platform::data::formatDateTime(mask, platform::data::DateTime{std::fmod(number, 3000000.0)}); break;
        case 2: (void)platform::data::applyEditMask(mask, text); break;
        case 3: (void)platform::data::stripEditMask(mask, text); break;
    }
    return 0;
}
