// The document-server manager on the MD-Fe tab: company 1 works through the document-manager
// server (a fake on loopback) for this walk only. Its certificate expires in twenty days, so
// the entry warns; "Atualiza" shows the MD-Fe service status; the manifest the server's send
// walk had authorised is then closed through the server, for good. The company's parameters
// are put back afterwards for the walks that follow.

#include "walk/Walks.h"

#include "edoc_control/U_ControleTipoDocumento.h"
#include "U_eDoc.h"
#include "erp/Erp.h"
#include "erp/seed/SeedMDFe.h"
#include "fakes/manager/FakeManagerServer.h"
#include "walk/CertificadoDemo.h"
#include "framework/U_NORVA.h"
#include "platform/data/Database.h"

#include <QDate>
#include <QRegularExpression>
#include <QTextEdit>
#include <QUuid>

#include <cstdio>
#include <memory>

namespace host::walk {

namespace {

using platform::data::Value;

// The manifest the server walk sent and had authorised; closed here for good.
constexpr int kMDFe = erp::kMDFeServidor;

// Empty when the box is not found, so the closing step goes on finding none of its texts instead
// of reading through null.
QString progresso(QWidget* manager)
{
    auto* box = child<QTextEdit>(manager, "RichProgresso");
    return box ? box->toPlainText() : QString();
}

// A column name cannot be a bound parameter, so it is joined into the statement; the callers pass
// literals of this file. The id is bound.
QString mdfe(platform::data::Connection& conn, const char* coluna)
{
    return erp::scalar(conn, std::string("SELECT ") + coluna + " FROM NORVA_FIS.MDFE WHERE ID_MDFE = :1", {Value(kMDFe)}).toString();
}

}  // namespace

// Checks that the manifest is authorised, makes it known to a fresh fake, queues the steps and
// runs them. Success then needs both the database and the fake's own record of requests to agree.
bool managerMdfeWalk(Context& c) {
    platform::data::Connection& conn = c.conn;
    platform::data::Database db("Data_Base");
    db.AdoptHandle(&conn);
    erp::setSessionValue(conn, "EMPRESA", Value(1.0));
    if (mdfe(conn, "CHAVE_ACESSO").isEmpty()) {
        std::fprintf(stderr, "The demo database has no MD-Fe %d: delete %s/erp-demo.db to seed it anew.\n", kMDFe,
                     qPrintable(c.demoDir));
        // Restaura does not exist yet, so the early returns release the borrowed handle
        // themselves.
        db.ReleaseHandle();
        return false;
    }
    // The manifest the send walk had authorised, known to this server by its protocol.
    const QString protocolo = mdfe(conn, "NUMERO_PROTOCOLO");
    // This walk leaves the manifest in 'E', so running it twice in a row stops here the second
    // time; the send walk has to reset and authorise the manifest again in between.
    if (mdfe(conn, "SITUACAO_MDFE") != QLatin1String("A") || protocolo.isEmpty()) {
        std::fprintf(stderr, "MD-Fe %d is not authorised: the closing walk needs the server's send walk first.\n", kMDFe);
        db.ReleaseHandle();
        return false;
    }
    // What this walk changes, to be put back.
    const QStringList colunas{"MENSAGEIRO", "EDOC_HOST", "EDOC_PORTA", "EDOC_GRUPO", "EDOC_USUARIO", "EDOC_SENHA", "EDOC_DELIMITADOR"};
    // Same order as colunas, as Restaura matches value to column by index; read before the UPDATE
    // replaces them.
    QList<Value> antes;
    for (const QString& col : colunas)
        antes << erp::scalar(conn, "SELECT " + col.toStdString() + " FROM NORVA_NFE.PARAMETROS WHERE CODIGO_EMPRESA = 1");
    QString cnpj = erp::scalar(conn, "SELECT CGC FROM NORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1").toString();
    cnpj.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    // Sixteen hex digits, new on each run, given both to the fake's login and to EDOC_SENHA so
    // that the login matches.
    const QString senha = QUuid::createUuid().toString(QUuid::Id128).left(16);
    auto servidor = std::make_shared<fakes::manager::FakeManagerServer>(
        fakes::manager::Login{cnpj, QStringLiteral("DEMO"), QStringLiteral("norva"), senha});
    // The server reports this text and a step expects the same text in the form's label, hence one
    // shared copy.
    const auto vencimento = std::make_shared<QString>(vencimentoCertificadoDemo(conn));
    servidor->vencimentoCertificado(*vencimento);
    // Written before the manager is created, with the port the fake really listens on; a step
    // checks later that ServerURL() is the fake's url().
    erp::exec(conn, "UPDATE NORVA_NFE.PARAMETROS SET MENSAGEIRO = 'M', EDOC_HOST = 'http://127.0.0.1', EDOC_PORTA = :1, "
                    "EDOC_GRUPO = 'DEMO', EDOC_USUARIO = 'norva', EDOC_SENHA = :2, EDOC_DELIMITADOR = '|' "
                    "WHERE CODIGO_EMPRESA = 1",
              {Value(servidor->porta()), Value(senha)});
    // This fake is a new one and has not seen the authorisation made in the send walk. The record
    // is fourteen fields joined by '|', the same character as EDOC_DELIMITADOR; the empty strings
    // hold their places, and dropping one would shift the fields after it.
    servidor->documento(mdfe(conn, "CHAVE_ACESSO"),
                        QStringList{protocolo, mdfe(conn, "CHAVE_ACESSO"), "100", "Autorizado o uso do MDF-e", "AUTORIZADA", "N",
                                    "", "", QDateTime::currentDateTime().toString("dd/MM/yyyy HH:mm:ss"), mdfe(conn, "NUMERO_MDFE"),
                                    "1", "", "", ""}
                            .join('|'));

    edoc_manager::InstalaGerenciadorServidor();
    std::shared_ptr<edoc_control::IImplementsEdoc> gerenciador = edoc_control::CriarGerenciadorEdoc(0, 1);
    auto* manager = dynamic_cast<edoc_manager::TF_eDoc*>(gerenciador.get());
    // Undoes the changes on every return below. Its order matters: the manager goes while the fake
    // still exists, the factories are emptied, the parameters are written back through
    // db.Handle(), and the handle is released last.
    struct Restaura {
        std::shared_ptr<edoc_control::IImplementsEdoc>& g;
        platform::data::Database& db;
        const QStringList& colunas;
        const QList<Value>& antes;
        ~Restaura() {
            g.reset();
            edoc_control::InstalaFabricasEdoc({});
            platform::data::Connection& conn = *db.Handle();
            for (int i = 0; i < colunas.size(); ++i)
                erp::exec(conn, "UPDATE NORVA_NFE.PARAMETROS SET " + colunas[i].toStdString() + " = :1 WHERE CODIGO_EMPRESA = 1",
                          {antes[i]});
            db.ReleaseHandle();
        }
    } restaura{gerenciador, db, colunas, antes};
    // Comes after restaura, so the parameters are restored on this return too.
    if (!manager) {
        std::fprintf(stderr, "The factory did not give the document-server manager for company 1.\n");
        return false;
    }

    Walk& walk = c.walk;
    walk.then("open the document-server manager on the MD-Fe tab", [manager] {
        // Clears the ids under key 16 before adding the manifest, so the tab is opened for this
        // one alone.
        U_NORVA::LimpaClausulaIn(16);
        U_NORVA::InsereClausulaIn(16, double(kMDFe));
        later([manager] { manager->gerenciarMDFe(); });
        return true;
    });
    // Waits for the right tab at the right server, and takes a visible pnlAlerta as not fulfilling
    // the step.
    walk.then("the MD-Fe tab shows with the certificate's expiry and no EPEC panel", [manager, servidor, vencimento] {
        return window("F_eDoc") != nullptr && manager->PageControl1->ActivePage() == manager->TabSheetMDFe &&
               manager->ServerURL() == servidor->url() && manager->lblInfoDataCertificado->text() == *vencimento &&
               !manager->pnlAlerta->isVisible();
    });
    walk.then("press \"Atualiza\" for the MD-Fe service status", [manager] {
        later([manager] { manager->btnAtualizaStatus->click(); });
        return true;
    });
    // The button must be disabled as well as the label filled, so a label that already had text
    // does not pass for the answer to this click.
    walk.then("the status panel shows the environment and the service", [manager] {
        return !manager->lblSefaz->text().isEmpty() && !manager->btnAtualizaStatus->isEnabled();
    });
    c.shot("manager-server-mdfe-status");
    walk.then("press \"Encerra\", confirming", [manager, &walk] {
        // Set up before the click is handed on, because the confirmation comes up in the course of
        // that click.
        walk.yesToNext();
        later([manager] { manager->btnEncerra->click(); });
        return true;
    });
    // Keeps the box's last text beyond the closing of the window, for the failure message below.
    auto encerrado = std::make_shared<QString>();
    walk.then("the progress box shows the manifest closed by the server", [manager, encerrado] {
        *encerrado = progresso(manager);
        // The last two texts end the step on a failure as well, so a refusal is not waited out;
        // the checks after the run then turn it into a failed walk.
        return encerrado->contains(QStringLiteral("Encerramento de MDF-e homologado")) ||
               encerrado->contains(QStringLiteral("Ocorreu")) || encerrado->contains(QStringLiteral("Rejeicao"));
    });
    c.shot("manager-server-mdfe-close");
    walk.then("close the manager (Esc)", [] {
        later([] {
            if (QWidget* m = window("F_eDoc")) press(m, Qt::Key_Escape);
        });
        return true;
    });
    walk.then("the manager closes", [] { return window("F_eDoc") == nullptr; });
    // A failed run returns before the checks; restaura puts the parameters back all the same.
    if (!walk.run(60000)) return false;

    const QString situacao = mdfe(conn, "SITUACAO_MDFE");
    // Each comparison adds 0 or 1: one request ending in /mdfe/status and one in /mdfe/encerra
    // give status 1 and encerramentos 1.
    int encerramentos = 0, status = 0;
    for (const auto& r : servidor->requisicoes()) {
        encerramentos += r.caminho.endsWith("/mdfe/encerra");
        status += r.caminho.endsWith("/mdfe/status");
    }
    // Exactly one of each is asked for, so a closing sent twice fails the walk even when the
    // manifest ends in 'E'.
    if (situacao != "E" || encerramentos != 1 || status != 1) {
        std::fprintf(stderr, "MD-Fe %d through the server: situation %s, %d status queries, %d closings.\n%s\n", kMDFe,
                     qPrintable(situacao), status, encerramentos, qPrintable(*encerrado));
        return false;
    }
    std::printf("MD-Fe %d through the document server: status shown, certificate warned, closed (%s)\n", kMDFe,
                qPrintable(mdfe(conn, "NUMERO_PROTOCOLO_ENCERRAMENTO")));
    return true;
}

}  // namespace host::walk
