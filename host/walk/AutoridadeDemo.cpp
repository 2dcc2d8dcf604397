/*
 * Runs a fake tax authority for the walks and points the NF-e component at it through two files: a
 * server table in the demo folder and an ini file beside the host program. Walks get the shared
 * instance from partilhada and start it with inicia, which does nothing when it already runs. When
 * the last holder lets go, the destructor stops it and undoes the ini entries listed in kChaves.
 */
#include "walk/AutoridadeDemo.h"

#include "erp/Erp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>

namespace host::walk {

namespace {

const char* const kUFs[] = {"AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO", "MA", "MT", "MS", "MG", "PA",
                            "PB", "PR", "PE", "PI", "RJ", "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO"};
// inicia writes these by position and termina removes them by name, so a new entry needs a value
// there too.
const char* const kChaves[] = {"NFe/CaBundle", "NFe/ArquivoServidores", "NFe/DiretorioXml"};

// A weak pointer, so that this record does not keep the authority running after the last walk has
// released it.
std::weak_ptr<AutoridadeDemo>& emUso()
{
    static std::weak_ptr<AutoridadeDemo> a;
    return a;
}

}  // namespace

std::shared_ptr<AutoridadeDemo> AutoridadeDemo::partilhada()
{
    if (auto a = emUso().lock()) return a;
    auto a = std::make_shared<AutoridadeDemo>();
    emUso() = a;
    return a;
}

AutoridadeDemo::~AutoridadeDemo()
{
    if (iniciada_) termina();
}

bool AutoridadeDemo::inicia(platform::data::Connection& conn, const QString& demoDir)
{
    if (iniciada_) return true;
    const QString certificado =
        erp::scalar(conn, "SELECT CAMINHO_CERTIFICADO FROM NORVA_NFE.PARAMETROS WHERE CODIGO_EMPRESA = 1").toString();
    const QString senha = erp::scalar(conn, "SELECT SENHA_CERTIFICADO FROM NORVA_NFE.PARAMETROS WHERE CODIGO_EMPRESA = 1").toString();
    // Failing here leaves iniciada_ false, so a later call tries again.
    if (!sefaz.confiaPkcs12(certificado, senha) || !sefaz.start()) return false;
    const QString tabela = QDir(demoDir).filePath(QStringLiteral("servidores_nfe_demo.txt"));
    QFile f(tabela);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    // Every state maps to the one authority name, as in "uf SP DEMO"; the ws lines below give that
    // name its addresses.
    for (const char* uf : kUFs) f.write(QByteArray("uf ") + uf + " DEMO\n");
    for (const char* a : {"DEMO", "SVC-AN", "SVC-RS"}) {
        // Lines such as "ws DEMO 2 NfeStatusServico" and the address; the 2 matches the
        // NFe/Ambiente value set below.
        const QByteArray ws = QByteArray("ws ") + a + " 2 ";
        f.write(ws + "NfeStatusServico " + sefaz.urlStatus().toUtf8() + "\n");
        f.write(ws + "RecepcaoEvento " + sefaz.urlEvento().toUtf8() + "\n");
        f.write(ws + "NfeConsultaProtocolo " + sefaz.urlConsulta().toUtf8() + "\n");
        f.write(ws + "NfeAutorizacao " + sefaz.urlAutorizacao().toUtf8() + "\n");
        f.write(ws + "NfeRetAutorizacao " + sefaz.urlRetAutorizacao().toUtf8() + "\n");
        f.write(ws + "NfeInutilizacao " + sefaz.urlInutilizacao().toUtf8() + "\n");
    }
    // The national environment takes the EPEC events.
    f.write("uf AN AN\nws AN 2 RecepcaoEvento " + sefaz.urlEvento().toUtf8() + "\n");
    // Closed before the ini file names it, so that the table is complete on disk for its reader.
    f.close();
    config = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("nfeConfig.ini"));
    // Noted before QSettings writes, since the sync below creates a missing file and termina must
    // know whose it was.
    configExistia = QFile::exists(config);
    QSettings ini(config, QSettings::IniFormat);
    ini.setValue(QStringLiteral("NFe/Ambiente"), 2);
    ini.setValue(QString::fromLatin1(kChaves[0]), sefaz.caBundle());
    ini.setValue(QString::fromLatin1(kChaves[1]), tabela);
    // Where the authorised and the cancellation XML files are written.
    ini.setValue(QString::fromLatin1(kChaves[2]), QDir(demoDir).filePath(QStringLiteral("xml")));
    // Writes the keys out now; the component reads the file, not this object.
    ini.sync();
    iniciada_ = true;
    return true;
}

void AutoridadeDemo::termina()
{
    iniciada_ = false;
    sefaz.stop();
    // Still empty when inicia never got as far as the ini file, so there is nothing to undo.
    if (config.isEmpty()) return;
    // A file made by inicia goes entirely; one that was there before only loses the kChaves keys
    // and keeps its other settings.
    if (!configExistia) {
        QFile::remove(config);
        return;
    }
    QSettings ini(config, QSettings::IniFormat);
    for (const char* k : kChaves) ini.remove(QString::fromLatin1(k));
}

}  // namespace host::walk
