#include "walk/AutoridadeDemo.h"

#include "erp/Erp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>

namespace host::walk {

bool AutoridadeDemo::inicia(platform::data::Connection& conn, const QString& demoDir, const QString& arquivo,
                            const std::function<QByteArray(const fakes::FakeSefaz&)>& tabela,
                            const std::vector<std::pair<QString, QVariant>>& chaves)
{
    const QString certificado =
        erp::scalar(conn, "SELECT CAMINHO_CERTIFICADO FROM NORVA_NFE.PARAMETROS WHERE CODIGO_EMPRESA = 1").toString();
    const QString senha =
        erp::scalar(conn, "SELECT SENHA_CERTIFICADO FROM NORVA_NFE.PARAMETROS WHERE CODIGO_EMPRESA = 1").toString();
    if (!sefaz.confiaPkcs12(certificado, senha) || !sefaz.start()) return false;
    const QString caminho = QDir(demoDir).filePath(arquivo);
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    f.write(tabela(sefaz));
    f.close();
    config_ = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("nfeConfig.ini"));
    configExistia_ = QFile::exists(config_);
    QSettings ini(config_, QSettings::IniFormat);
    ini.setValue(QStringLiteral("NFe/Ambiente"), 2);
    std::vector<std::pair<QString, QVariant>> todas = {{QStringLiteral("CaBundle"), sefaz.caBundle()},
                                                       {QStringLiteral("ArquivoServidores"), caminho}};
    todas.insert(todas.end(), chaves.begin(), chaves.end());
    for (const auto& [chave, valor] : todas) {
        ini.setValue(QStringLiteral("NFe/") + chave, valor);
        escritas_ << QStringLiteral("NFe/") + chave;
    }
    ini.sync();
    return true;
}

void AutoridadeDemo::termina()
{
    sefaz.stop();
    if (config_.isEmpty()) return;
    if (!configExistia_) {
        QFile::remove(config_);
        return;
    }
    QSettings ini(config_, QSettings::IniFormat);
    for (const QString& k : escritas_) ini.remove(k);
}

}  // namespace host::walk
