#pragma once
// Grabs a widget (a form) to a PNG file, to look at what a test built. Offscreen rendering
// paints the same pixels as on screen.

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace testsupport {

// Writes the grab to path (folders are made); returns the image for pixel checks.
inline QImage grabToPng(QWidget& w, const QString& path)
{
    QCoreApplication::processEvents();
    const QPixmap pix = w.grab();
    QDir().mkpath(QFileInfo(path).absolutePath());
    pix.save(path, "PNG");
    return pix.toImage();
}

// Where a test's pictures go: <build dir>/ui-grabs/<name>.png
inline QString grabPath(const QString& name)
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/ui-grabs/") + name + QStringLiteral(".png");
}

}  // namespace testsupport
