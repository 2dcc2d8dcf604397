#pragma once
// A component's configuration file beside the host program pointed at the demo's authority for
// one walk, and put back as it was afterwards: the environment, the authority's CA, an address
// table of the given services at the demo's fake, and an XML folder in the demo's folder.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QString>

#include <functional>
#include <initializer_list>

namespace host::walk {

struct ConfigDemo {
    QString arquivo;
    bool existia;
    QByteArray antes;

    // `nome`: "cteConfig.ini"; the file is saved before anything is written.
    explicit ConfigDemo(const char* nome)
        : arquivo(QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(nome))),
          existia(QFile::exists(arquivo))
    {
        if (!existia) return;
        QFile f(arquivo);
        if (f.open(QIODevice::ReadOnly)) antes = f.readAll();
    }
    ConfigDemo(const ConfigDemo&) = delete;
    ConfigDemo& operator=(const ConfigDemo&) = delete;

    // `secao` "CTe"; `ufs` the states the table routes to the demo's authoriser; `url` the
    // fake's address of a service; `pastaXml` under the demo's folder.
    bool escreve(const QString& demoDir, const char* secao, std::initializer_list<const char*> ufs,
                 std::initializer_list<const char*> servicos, const std::function<QString(const QString&)>& url,
                 const QString& caBundle, const char* pastaXml)
    {
        const QString s = QString::fromLatin1(secao);
        const QString tabela = QDir(demoDir).filePath(QStringLiteral("servidores_%1_demo.txt").arg(s.toLower()));
        QFile f(tabela);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
        for (const char* uf : ufs) f.write(QByteArray("uf ") + uf + " DEMO\n");
        for (const char* servico : servicos)
            f.write(("ws DEMO 2 " + QString::fromLatin1(servico) + " " + url(QString::fromLatin1(servico)) + "\n").toUtf8());
        f.close();
        QSettings ini(arquivo, QSettings::IniFormat);
        ini.setValue(s + QStringLiteral("/Ambiente"), 2);
        ini.setValue(s + QStringLiteral("/CaBundle"), caBundle);
        ini.setValue(s + QStringLiteral("/ArquivoServidores"), tabela);
        ini.setValue(s + QStringLiteral("/DiretorioXml"), QDir(demoDir).filePath(QString::fromLatin1(pastaXml)));
        ini.sync();
        return ini.status() == QSettings::NoError;
    }
    ~ConfigDemo()
    {
        if (!existia) {
            QFile::remove(arquivo);
            return;
        }
        QFile f(arquivo);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(antes);
    }
};

}  // namespace host::walk
