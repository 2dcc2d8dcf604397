#pragma once
// Keeps the files the boleto form hands to the desktop: nothing is opened.

#include <QDesktopServices>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <functional>

class ArquivosAbertos : public QObject {
    Q_OBJECT
public:
    ArquivosAbertos() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "abrir"); }
    ~ArquivosAbertos() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QStringList arquivos;
    // Runs as each file is handed over, while the action that hands it is still on.
    std::function<void()> aoAbrir;
public slots:
    void abrir(const QUrl& url)
    {
        arquivos << url.toLocalFile();
        if (aoAbrir) aoAbrir();
    }
};
