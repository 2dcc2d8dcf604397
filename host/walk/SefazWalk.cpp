// The e-document manager with the demo's tax authority running on loopback: the NF-e component
// is pointed at it through its configuration file, the service-state labels show what it
// answered, and the red panel counts the demo's NF-e issued in EPEC and not yet authorised.

#include "walk/Walks.h"

#include "erp/Erp.h"
#include "fakes/sefaz/FakeSefaz.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSettings>
#include <QTabWidget>

#include <cstdio>
#include <memory>

namespace host::walk {

namespace {

const char* const kUFs[] = {"AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO", "MA", "MT", "MS", "MG", "PA",
                            "PB", "PR", "PE", "PI", "RJ", "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO"};

// What the walk changed in the host program's folder, undone when it ends.
struct Autoridade {
    fakes::FakeSefaz sefaz;
    QString config;
    bool configExistia = false;

    bool inicia(platform::data::Connection& conn, const QString& demoDir)
    {
        const QString certificado = erp::scalar(conn, "SELECT CAMINHO_CERTIFICADO FROM NORVA_NFE.PARAMETROS "
                                                      "WHERE CODIGO_EMPRESA = 1").toString();
        const QString senha = erp::scalar(conn, "SELECT SENHA_CERTIFICADO FROM NORVA_NFE.PARAMETROS "
                                                "WHERE CODIGO_EMPRESA = 1").toString();
        if (!sefaz.confiaPkcs12(certificado, senha) || !sefaz.start()) return false;
        // Every state, normal and in contingency, answered by the demo's authority.
        const QString tabela = QDir(demoDir).filePath(QStringLiteral("servidores_nfe_demo.txt"));
        QFile f(tabela);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
        for (const char* uf : kUFs) f.write(QByteArray("uf ") + uf + " DEMO\n");
        for (const char* a : {"DEMO", "SVC-AN", "SVC-RS"})
            f.write(QByteArray("ws ") + a + " 2 NfeStatusServico " + sefaz.urlStatus().toUtf8() + "\n");
        f.close();
        config = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("nfeConfig.ini"));
        configExistia = QFile::exists(config);
        QSettings ini(config, QSettings::IniFormat);
        ini.setValue(QStringLiteral("NFe/Ambiente"), 2);
        ini.setValue(QStringLiteral("NFe/CaBundle"), sefaz.caBundle());
        ini.setValue(QStringLiteral("NFe/ArquivoServidores"), tabela);
        ini.sync();
        return true;
    }
    void termina()
    {
        sefaz.stop();
        if (config.isEmpty()) return;
        if (!configExistia) {
            QFile::remove(config);
            return;
        }
        QSettings ini(config, QSettings::IniFormat);
        ini.remove(QStringLiteral("NFe/CaBundle"));
        ini.remove(QStringLiteral("NFe/ArquivoServidores"));
    }
};

}  // namespace

void sefazWalk(Context& c)
{
    Walk& walk = c.walk;
    platform::data::Connection& conn = c.conn;
    auto autoridade = std::make_shared<Autoridade>();
    walk.then("start the demo's tax authority on loopback", [autoridade, &conn, dir = c.demoDir] {
        if (!autoridade->inicia(conn, dir)) {
            std::printf("The demo's tax authority did not start.\n");
            return false;
        }
        std::printf("Demo tax authority: %s\n", qPrintable(autoridade->sefaz.urlStatus()));
        return true;
    });
    c.listFrom(QDate::currentDate().addDays(-90));
    c.openEdocManager();
    auto manager = &Context::manager;
    walk.then("the manager shows the status the authority answered", [manager] {
        QWidget* m = manager();
        auto* sefaz = child<QLabel>(m, "lblSefaz");
        if (!sefaz || sefaz->text() != QStringLiteral("Serviço em operação")) return false;
        std::printf("Service status: %s / %s\n", qPrintable(sefaz->text()),
                    qPrintable(child<QLabel>(m, "lblScan")->text()));
        return true;
    });
    walk.then("the alert panel counts the demo's EPEC notes", [manager] {
        QWidget* m = manager();
        QWidget* painel = child(m, "pnlAlerta");
        auto* texto = child<QLabel>(m, "lblTextoDocumentosPendentes");
        if (!painel || !painel->isVisible() || !texto) return false;
        std::printf("EPEC panel: %s\n", qPrintable(texto->text()));
        return texto->text() == QStringLiteral("Documentos em Contingência não Autorizados: 2 (Transmitir)");
    });
    c.shot("sefaz-status");
    walk.then("close the manager (Esc)", [manager] {
        later([manager] {
            if (QWidget* m = manager()) press(m, Qt::Key_Escape);
        });
        return true;
    });
    walk.then("back on the list; the authority stopped", [manager, autoridade] {
        if (manager() != nullptr || window("F_NotasEntrada") == nullptr) return false;
        std::printf("Requests the demo's tax authority answered: %zu\n", autoridade->sefaz.requisicoes().size());
        const bool ok = !autoridade->sefaz.requisicoes().empty();
        autoridade->termina();
        return ok;
    });
    c.check([&conn] {
        // The walk only looked: the EPEC notes wait as they did.
        const double n = erp::scalar(conn, "SELECT COUNT(*) FROM NORVA_NFE.NOTA_FISCAL WHERE FORMA_EMISSAO = 4 "
                                           "AND SITUACAO = 'P' AND CODIGO_EMPRESA = 1").toDouble();
        if (n != 2) std::printf("EPEC notes after the walk: %g, expected 2\n", n);
        return n == 2;
    });
}

}  // namespace host::walk
