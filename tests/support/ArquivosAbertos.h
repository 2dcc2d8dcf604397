#pragma once
// Keeps the files the boleto form hands to the desktop: nothing is opened.

#include <QDesktopServices>
#include <QObject>
#include <QStringList>
#include <QUrl>

class ArquivosAbertos : public QObject {
    Q_OBJECT
public:
    ArquivosAbertos() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "abrir"); }
    ~ArquivosAbertos() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QStringList arquivos;
public slots:
    void abrir(const QUrl& url) { arquivos << url.toLocalFile(); }
};
