#pragma once
// What the walks that show the in-process manager before the module is loaded share: the
// host's connection adopted as "Data_Base" for company 1, the manager form freed and the demo's
// authority stopped at the end, the steps that close the manager, a PDF's first page kept
// as a PNG among the screenshots, and the walk's own mail server.

#include "walk/AutoridadeDemo.h"
#include "walk/Walk.h"

#include "U_eDoc_Nativo.h"
#include "erp/Erp.h"
#include "erp/PkiTeste.h"
#include "fakes/smtp/FakeSmtp.h"
#include "platform/data/Database.h"

#include <QDateTime>
#include <QFile>

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>
#include <memory>

namespace host::walk {

// A mail server for company 1's e-mails, named with its login in the company's parameters;
// `bundle` is written trusting both the demo's tax authority (started already) and it, for the
// component's CaBundle. Null when the bundle cannot be written.
inline std::unique_ptr<fakes::smtp::FakeSmtp> servidorSmtpDemo(platform::data::Connection& conn, const QString& caBundleSefaz,
                                                               const QString& bundle, const QString& usuario)
{
    const erp::ParPem ca = erp::criaAutoridadeTeste(QStringLiteral("Demo SMTP"));
    const erp::ParPem cert = erp::emiteCertificadoTeste(ca, QStringLiteral("smtp"), erp::UsoCertificado::Servidor);
    const QString senha = QStringLiteral("demo-smtp-") + QString::number(QDateTime::currentMSecsSinceEpoch());
    auto smtp = std::make_unique<fakes::smtp::FakeSmtp>(usuario, senha, cert.certificado, cert.chave);
    QFile b(bundle), s(caBundleSefaz);
    if (!b.open(QIODevice::WriteOnly | QIODevice::Truncate) || !s.open(QIODevice::ReadOnly) ||
        b.write(s.readAll() + "\n" + ca.certificado) <= 0)
        return nullptr;
    erp::exec(conn, "UPDATE NORVA_NFE.PARAMETROS SET SERVIDOR_SMTP = '127.0.0.1', PORTA_SMTP = :1, EMAIL_REMETENTE = :2, "
                    "USUARIO_AUT_SMTP = :2, SENHA_EMAIL = :3 WHERE CODIGO_EMPRESA = 1",
              {platform::data::Value(smtp->porta()), platform::data::Value(usuario), platform::data::Value(senha)});
    return smtp;
}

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
