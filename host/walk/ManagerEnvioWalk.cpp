// The document-server manager sending: company 1 works through the document-manager server (a
// fake on loopback) for this walk only. The road CT-e, typed again, is sent from the CT-e tab as
// a lot, authorised by the server and endorsed at the demo insurer; the server's own MD-Fe 403,
// in typing, is sent from the MD-Fe tab and authorised (the closing walk closes it afterwards). Then trip 9701 opens on the trip tab, logged
// in for its issuer, with the CT-e certificate's warning (it expires in twenty days) and the
// server's CT-e mode, and "Atualiza" there shows the CT-e service status. The company's parameters are put back afterwards for the walks that follow.

#include "walk/Walks.h"

#include "edoc_control/U_ControleTipoDocumento.h"
#include "U_eDoc.h"
#include "erp/Erp.h"
#include "erp/seed/SeedCTe.h"
#include "erp/seed/SeedMDFe.h"
#include "erp/seed/SeedViagem.h"
#include "fakes/averbacao/FakeAverbacao.h"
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

// The closing walk takes up the same erp::kMDFeServidor, so the manifest authorised here is the
// one it closes; a different manifest here would leave that walk without its authorised document.
constexpr int kCTe = erp::kCTeRodoviario, kMDFe = erp::kMDFeServidor;

// A missing box gives an empty text rather than a null access, so a step that looks for words in
// it simply stays unfulfilled.
QString progresso(QWidget* manager)
{
    auto* box = child<QTextEdit>(manager, "RichProgresso");
    return box ? box->toPlainText() : QString();
}

// Every row of the tab's list ticked (the entry lists only the walk's document).
void marcaTodos(edoc_manager::TF_eDoc* manager, int chave)
{
    // 15 picks the CT-e list and anything else the MD-Fe list, so another family needs its own
    // case here.
    platform::data::Query& q = chave == 15 ? manager->Q_Cte : manager->Q_MDFe;
    for (q.First(); !q.Eof(); q.Next()) {
        // A row ticked already is passed over, which spares it an Edit and a Post that would
        // change nothing.
        if (q.FieldByName("SEL").AsInteger() == 1) continue;
        q.Edit();
        q.FieldByName("SEL").SetAsInteger(1);
        q.Post();
    }
}

// Reads one column of one document, the id bound as :1. The callers take an empty text to mean
// that the document or its value is not there.
QString valor(platform::data::Connection& conn, const char* sql, int id)
{
    return erp::scalar(conn, sql, {Value(id)}).toString();
}

}  // namespace

// Prepares the database and the two fakes, queues the steps with walk.then, runs them together in
// walk.run and then judges the outcome by the database, not by the screen.
bool managerEnvioWalk(Context& c)
{
    platform::data::Connection& conn = c.conn;
    // Both access keys are checked before anything is changed, so this return has nothing to put
    // back.
    if (valor(conn, "SELECT CHAVE_ACESSO FROM NORVA_FIS.CTE WHERE ID_CTE = :1", kCTe).isEmpty() ||
        valor(conn, "SELECT CHAVE_ACESSO FROM NORVA_FIS.MDFE WHERE ID_MDFE = :1", kMDFe).isEmpty()) {
        std::fprintf(stderr, "The demo database has no CT-e %d or MD-Fe %d: delete %s/erp-demo.db to seed it anew.\n", kCTe, kMDFe,
                     qPrintable(c.demoDir));
        return false;
    }
    platform::data::Database db("Data_Base");
    // The handle is borrowed from the walk's connection; Restaura releases it as its last act,
    // after the statements that still need it.
    db.AdoptHandle(&conn);
    erp::setSessionValue(conn, "EMPRESA", Value(1.0));
    const QStringList colunas{"MENSAGEIRO", "EDOC_HOST", "EDOC_PORTA", "EDOC_GRUPO", "EDOC_USUARIO", "EDOC_SENHA", "EDOC_DELIMITADOR"};
    // Holds the old values in the order of colunas, since Restaura pairs the two lists by index.
    // They have to be read before the UPDATE below overwrites them.
    QList<Value> antes;
    for (const QString& col : colunas)
        antes << erp::scalar(conn, "SELECT " + col.toStdString() + " FROM NORVA_NFE.PARAMETROS WHERE CODIGO_EMPRESA = 1");

    QString cnpj = erp::scalar(conn, "SELECT CGC FROM NORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1").toString();
    // Keeps the digits only: 12.345.678/0001-95 would become 12345678000195, the form the fake's
    // login is given.
    cnpj.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    // Id128 writes the UUID as 32 hex digits without braces or hyphens, and the first 16 are kept.
    // The same value goes to the fake's login and to EDOC_SENHA, so the two agree on each run.
    const QString senha = QUuid::createUuid().toString(QUuid::Id128).left(16);
    auto servidor = std::make_shared<fakes::manager::FakeManagerServer>(
        fakes::manager::Login{cnpj, QStringLiteral("DEMO"), QStringLiteral("norva"), senha});
    // Shared because a later step compares the form's label with this very text, the one the
    // server is told to report.
    const auto vencimento = std::make_shared<QString>(vencimentoCertificadoDemo(conn));
    servidor->vencimentoCertificado(*vencimento);
    auto seguradora = std::make_shared<fakes::averbacao::FakeAverbacao>(
        fakes::averbacao::Login{erp::kAverbacaoUsuario, erp::kAverbacaoSenha, erp::kAverbacaoCodigoAtm});
    // Points the endorsement at the fake insurer before anything is sent; Restaura unsets the
    // variable again.
    qputenv("NORVA_AVERBACAO_URL", seguradora->url().toUtf8());
    // The port is known only once the fake exists, so it is bound here. The row must be written
    // before the factory is asked for company 1's managers, which have to end up at this server.
    erp::exec(conn, "UPDATE NORVA_NFE.PARAMETROS SET MENSAGEIRO = 'M', EDOC_HOST = 'http://127.0.0.1', EDOC_PORTA = :1, "
                    "EDOC_GRUPO = 'DEMO', EDOC_USUARIO = 'norva', EDOC_SENHA = :2, EDOC_DELIMITADOR = '|' "
                    "WHERE CODIGO_EMPRESA = 1",
              {Value(servidor->porta()), Value(senha)});
    // A database walked before: both documents are typed again, the CT-e's insurance not endorsed.
    erp::exec(conn, "UPDATE NORVA_FIS.CTE SET SITUACAO = 'D', FECHADO = 1, FORMA_EMISSAO = 1, NUMERO_PROTOCOLO = NULL, "
                    "DATA_AUTORIZACAO = NULL, ARQUIVO_CTE = NULL, DATA_CANCELAMENTO = NULL, NUMERO_PROTOCOLO_CANCELAMENTO = NULL "
                    "WHERE ID_CTE = :1",
              {Value(kCTe)});
    // Back to 'P' with no endorsement number, so that the endorsement has to happen again in this
    // run instead of being found from an earlier one.
    erp::exec(conn, "UPDATE NORVA_FIS.CTE_SEGURO SET SITUACAO_AVERBACAO = 'P', NUMERO_AVERBACAO = NULL, XML_RETORNO_AVERBACAO = NULL "
                    "WHERE ID_CTE = :1",
              {Value(kCTe)});
    // The closing walk leaves this manifest in 'E' with a closing protocol. The closing columns
    // are therefore wiped along with the authorisation, or a second run would start from a closed
    // manifest.
    erp::exec(conn, "UPDATE NORVA_FIS.MDFE SET SITUACAO_MDFE = 'D', FORMA_EMISSAO = 1, NUMERO_PROTOCOLO = NULL, "
                    "DATA_AUTORIZACAO = NULL, ARQUIVO_MDFE = NULL, DATA_ENCERRAMENTO = NULL, NUMERO_PROTOCOLO_ENCERRAMENTO = NULL "
                    "WHERE ID_MDFE = :1",
              {Value(kMDFe)});

    // The factory has to be installed before CriarGerenciadorEdoc is called.
    edoc_manager::InstalaGerenciadorServidor();
    // One manager for each of the three tabs visited, so the CT-e's and the MD-Fe's progress boxes
    // can both still be read for the failure message at the end.
    std::shared_ptr<edoc_control::IImplementsEdoc> cte = edoc_control::CriarGerenciadorEdoc(0, 1);
    std::shared_ptr<edoc_control::IImplementsEdoc> mdfe = edoc_control::CriarGerenciadorEdoc(0, 1);
    std::shared_ptr<edoc_control::IImplementsEdoc> viagem = edoc_control::CriarGerenciadorEdoc(0, 1);
    // The cast gives null when the factory hands out another implementation; that is tested below,
    // once Restaura stands guard.
    auto* managerCTe = dynamic_cast<edoc_manager::TF_eDoc*>(cte.get());
    auto* managerMDFe = dynamic_cast<edoc_manager::TF_eDoc*>(mdfe.get());
    auto* managerViagem = dynamic_cast<edoc_manager::TF_eDoc*>(viagem.get());
    // Puts the world back on every return from here on. It holds references, so what it refers to
    // must be declared before it and thus outlive it.
    struct Restaura {
        std::shared_ptr<edoc_control::IImplementsEdoc>& a;
        std::shared_ptr<edoc_control::IImplementsEdoc>& b;
        std::shared_ptr<edoc_control::IImplementsEdoc>& v;
        platform::data::Database& db;
        const QStringList& colunas;
        const QList<Value>& antes;
        ~Restaura()
        {
            // The managers go first, while the fakes they talk to still exist; the raw pointers
            // taken from them must not be used after this.
            a.reset();
            b.reset();
            v.reset();
            edoc_control::InstalaFabricasEdoc({});
            qunsetenv("NORVA_AVERBACAO_URL");
            for (int i = 0; i < colunas.size(); ++i)
                erp::exec(*db.Handle(), "UPDATE NORVA_NFE.PARAMETROS SET " + colunas[i].toStdString() + " = :1 WHERE CODIGO_EMPRESA = 1",
                          {antes[i]});
            // Last, because the UPDATEs above run through db.Handle().
            db.ReleaseHandle();
        }
    } restaura{cte, mdfe, viagem, db, colunas, antes};
    // Tested after restaura is built, so that this return also restores the parameters.
    if (!managerCTe || !managerMDFe || !managerViagem) {
        std::fprintf(stderr, "The factory did not give the document-server manager for company 1.\n");
        return false;
    }

    Walk& walk = c.walk;
    // Queues the closing and the wait for it. The window is looked up by name alone, so one
    // manager must be gone before the next is opened, or the steps could not tell them apart.
    const auto fecha = [&] {
        walk.then("close the manager (Esc)", [] {
            later([] {
                if (QWidget* m = window("F_eDoc")) press(m, Qt::Key_Escape);
            });
            return true;
        });
        walk.then("the manager closes", [] { return window("F_eDoc") == nullptr; });
    };
    // One tab, one button, one outcome: the two families walk the same steps.
    const auto envia = [&](edoc_manager::TF_eDoc* manager, const char* familia, int chave, int id, const char* fim,
                           const char* tela) {
        // The steps run long after envia has returned, so they copy its parameters with [=];
        // references to them would dangle by then.
        walk.then(QStringLiteral("open the document-server manager on the %1 tab").arg(familia).toStdString(), [=] {
            // The list of ids under this key is emptied first, otherwise documents put there
            // earlier would be listed, and ticked, along with this one.
            U_NORVA::LimpaClausulaIn(chave);
            U_NORVA::InsereClausulaIn(chave, double(id));
            later([=] {
                if (chave == 15) manager->gerenciarCTe();
                else manager->gerenciarMDFe();
            });
            return true;
        });
        walk.then(QStringLiteral("the %1 tab shows, logged in at the server").arg(familia).toStdString(), [=] {
            return window("F_eDoc") != nullptr && manager->ServerURL() == servidor->url();
        });
        // Ticking and clicking share one deferred call, so the rows are ticked by the time the
        // button is pressed.
        walk.then("tick the document and press \"Envia\"", [=] {
            later([=] {
                marcaTodos(manager, chave);
                manager->btnEnvia->click();
            });
            return true;
        });
        // Text and button must hold together: a result line written while "Envia" is still
        // disabled does not end the step.
        walk.then(QStringLiteral("the progress box shows the %1's result").arg(familia).toStdString(),
                  [=] { return progresso(manager).contains(QString::fromUtf8(fim)) && manager->btnEnvia->isEnabled(); });
        c.shot(tela);
        fecha();
    };
    // "Resultado:" tells only that a result has come, not which one; whether the document was
    // authorised is read from the database after the run.
    envia(managerCTe, "CT-e", 15, kCTe, "Resultado:", "manager-server-cte-send");
    envia(managerMDFe, "MD-Fe", 16, kMDFe, "Resultado:", "manager-server-mdfe-send");
    walk.then("open the document-server manager on trip 9701", [=] {
        U_NORVA::LimpaClausulaIn(14);
        U_NORVA::InsereClausulaIn(14, double(erp::kViagem));
        later([=] { managerViagem->gerenciarViagem(); });
        return true;
    });
    // The list must hold exactly four rows, so a change to the seeded trip's CT-e has to be
    // followed here. The expiry is compared as text with what the fake was given.
    walk.then("the trip tab lists the trip's CT-e with the certificate's expiry", [=] {
        return window("F_eDoc") != nullptr && managerViagem->PageControl1->ActivePage() == managerViagem->TabSheetViagem &&
               managerViagem->Q_Viagem.Active() && managerViagem->Q_Viagem.RecordCount() == 4 &&
               managerViagem->lblInfoDataCertificado->text() == *vencimento && managerViagem->comboModo->Items().contains("SVC-SP");
    });
    walk.then("press \"Atualiza\" for the CT-e service status", [=] {
        later([=] { managerViagem->btnAtualizaStatus->click(); });
        return true;
    });
    // An empty label means that the status has not come in yet.
    walk.then("the status panel shows the CT-e service", [=] { return !managerViagem->lblSefaz->text().isEmpty(); });
    c.shot("manager-server-trip");
    fecha();
    // Up to here the steps were only queued. When the run fails, restaura still does its work on
    // the way out.
    if (!walk.run(90000)) return false;

    const QString situacaoCTe = valor(conn, "SELECT SITUACAO FROM NORVA_FIS.CTE WHERE ID_CTE = :1", kCTe);
    const QString situacaoMDFe = valor(conn, "SELECT SITUACAO_MDFE FROM NORVA_FIS.MDFE WHERE ID_MDFE = :1", kMDFe);
    // Both must have reached 'A'. Otherwise the two progress boxes are printed, which is why the
    // managers are kept alive until now.
    if (situacaoCTe != "A" || situacaoMDFe != "A") {
        std::fprintf(stderr, "Sent through the server: CT-e %d in %s, MD-Fe %d in %s.\n%s\n%s\n", kCTe, qPrintable(situacaoCTe), kMDFe,
                     qPrintable(situacaoMDFe), qPrintable(progresso(managerCTe)), qPrintable(progresso(managerMDFe)));
        return false;
    }
    std::printf("CT-e %d and MD-Fe %d sent through the document server and authorised (%s, %s)\n", kCTe, kMDFe,
                qPrintable(valor(conn, "SELECT NUMERO_PROTOCOLO FROM NORVA_FIS.CTE WHERE ID_CTE = :1", kCTe)),
                qPrintable(valor(conn, "SELECT NUMERO_PROTOCOLO FROM NORVA_FIS.MDFE WHERE ID_MDFE = :1", kMDFe)));
    return true;
}

}  // namespace host::walk
