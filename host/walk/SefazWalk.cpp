// The e-document manager with the demo's tax authority running on loopback: the NF-e component
// is pointed at it through its configuration file, the service-state labels show what it
// answered, and the red panel counts the demo's NF-e issued in EPEC and not yet authorised.

#include "walk/AutoridadeDemo.h"
#include "walk/Walks.h"

#include "erp/Erp.h"

#include <QLabel>
#include <QTabWidget>

#include <cstdio>
#include <memory>

namespace host::walk {

void sefazWalk(Context& c)
{
    Walk& walk = c.walk;
    platform::data::Connection& conn = c.conn;
    auto autoridade = std::make_shared<AutoridadeDemo>();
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
