#pragma once
// Bar codes read back from a rendered page through zbar, for the tests and the walk.

#include <QImage>
#include <QStringList>

#include <zbar.h>

namespace testsupport {

// Every symbol of the given kind zbar finds on the image.
inline QStringList decodificaCodigos(const QImage& image, zbar::zbar_symbol_type_t kind)
{
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    QByteArray bytes;
    for (int y = 0; y < gray.height(); ++y)
        bytes.append(reinterpret_cast<const char*>(gray.constScanLine(y)), gray.width());
    zbar::ImageScanner scanner;
    scanner.set_config(zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
    scanner.set_config(kind, zbar::ZBAR_CFG_ENABLE, 1);
    zbar::Image z(gray.width(), gray.height(), "Y800", bytes.constData(), bytes.size());
    scanner.scan(z);
    QStringList found;
    for (auto s = z.symbol_begin(); s != z.symbol_end(); ++s) found << QString::fromStdString(s->get_data());
    z.set_data(nullptr, 0);
    return found;
}

}  // namespace testsupport
