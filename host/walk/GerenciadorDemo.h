#pragma once
// What the walks that show the in-process manager before the module is loaded share: the
// host's connection adopted as "Data_Base" for company 1, the manager form freed and the demo's
// authority stopped at the end, the steps that close the manager, and a PDF's first page kept
// as a PNG among the screenshots.

#include "walk/AutoridadeDemo.h"
#include "walk/Walk.h"

#include "edoc_manager/U_eDoc_Nativo.h"
#include "erp/Erp.h"
#include "platform/data/Database.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>
#include <memory>

namespace host::walk {

struct SessaoDemo {
    platform::data::Database db{"Data_Base"};
    explicit SessaoDemo(Context& c)
    {
        db.AdoptHandle(&c.conn);
        erp::setSessionValue(c.conn, "EMPRESA", platform::data::Value(1.0));
    }
    ~SessaoDemo() { db.ReleaseHandle(); }
    SessaoDemo(const SessaoDemo&) = delete;
    SessaoDemo& operator=(const SessaoDemo&) = delete;
};

struct GerenciadorDemo {
    edoc_manager::TF_eDoc_Nativo* form;
    std::shared_ptr<AutoridadeDemo> autoridade;
    ~GerenciadorDemo()
    {
        form->Free();
        autoridade->termina();
    }
};

inline void fechaGerenciador(Walk& walk)
{
    walk.then("close the manager (Esc)", [] {
        later([] {
            if (QWidget* m = window("F_eDoc_Nativo")) press(m, Qt::Key_Escape);
        });
        return true;
    });
    walk.then("the manager closes", [] { return window("F_eDoc_Nativo") == nullptr; });
}

// `pdf`'s first page as `nome`.png in the demo's folder, recorded as a screenshot.
inline bool primeiraPaginaPng(Context& c, const QString& pdf, const char* nome, const char* documento)
{
    const QString png = QDir(c.demoDir).filePath(c.numbered(nome));
    if (QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("110"),
                                                       QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                       QStringLiteral("1"), QStringLiteral("-singlefile"), pdf, png}) != 0 ||
        !QFileInfo::exists(png + QStringLiteral(".png"))) {
        std::fprintf(stderr, "The %s's first page was not written: %s.png\n", documento, qPrintable(png));
        return false;
    }
    c.addShot(png + QStringLiteral(".png"));
    return true;
}

}  // namespace host::walk
