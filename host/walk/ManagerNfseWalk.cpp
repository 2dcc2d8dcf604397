// NFS-e through the document-manager server (a fake on loopback) on the document-server form:
// company 1 works through the server for this walk only. One RPS in typing is sent (the key
// dialog shown and left), resolved and consulted by its handle and authorised; another, left in
// processing, is resolved by its integration id; the authorised one is then cancelled. After the
// send the authorised RPS's receivable (Bradesco's boleto) gets its boleto generated, stored and
// merged, and the merged PDF's first page is written as a PNG. The company's parameters are put
// back afterwards for the walks that follow.

#include "walk/Walks.h"

#include "walk/GerenciadorDemo.h"

#include "edoc_control/U_ControleTipoDocumento.h"
#include "U_eDoc.h"
#include "erp/Erp.h"
#include "erp/seed/SeedNFSe.h"
#include "fakes/manager/FakeManagerServer.h"
#include "walk/CertificadoDemo.h"
#include "framework/U_NORVA.h"
#include "platform/data/Database.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QTextEdit>
#include <QUuid>

#include <cstdio>
#include <memory>

namespace host::walk {

namespace {

using platform::data::Value;

// The RPS numbers are these ids less 996700, so 997201 is RPS 501 and 997202 is RPS 502. The
// seeding, the fake and the texts looked for below all rely on that offset.
constexpr int kEnvio = 997201, kResolve = 997202;
// The key under which the ids are listed for the form; the same value is passed to gerenciarNFSe.
constexpr int kChave = 31;

// Without the box the text is empty, and the steps that search it are not fulfilled.
QString progresso(QWidget* manager)
{
    auto* box = child<QTextEdit>(manager, "RichProgresso");
    return box ? box->toPlainText() : QString();
}

// Used after the run, to judge both RPS by what the database holds.
QString situacao(platform::data::Connection& conn, int id)
{
    return erp::scalar(conn, "SELECT SITUACAO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {Value(id)}).toString();
}

// Only `id` ticked on the NFS-e tab.
bool marcaSo(edoc_manager::TF_eDoc* f, int id)
{
    // Writes each row, ticked or not, so a tick left by an earlier step is cleared: asked for
    // 997202 in a list of 997201 and 997202, it posts 0 and 1 and returns true.
    platform::data::Query& q = f->Q_NFSe;
    // A list not open yet counts as not found, and the calling step then returns false without
    // pressing its button.
    if (!q.Active()) return false;
    bool achou = false;
    for (q.First(); !q.Eof(); q.Next()) {
        const bool esta = q.FieldByName("ID_NOTA_FISCAL").AsInteger() == id;
        // Remembers a hit across the rest of the loop, which must go on to the end to untick the
        // remaining rows.
        achou = achou || esta;
        q.Edit();
        q.FieldByName("SEL").SetAsInteger(esta ? 1 : 0);
        q.Post();
    }
    return achou;
}

}  // namespace

// Brings the two RPS to a known start, sets up the fake, the parameters and the city names, then
// queues and runs the steps. The result is checked in three places: the opened boleto file, its
// first page, and the situations in the database.
bool managerNfseWalk(Context& c)
{
    platform::data::Connection& conn = c.conn;
    platform::data::Database db("Data_Base");
    db.AdoptHandle(&conn);
    erp::setSessionValue(conn, "EMPRESA", Value(1.0));
    // An exception from these statements is reported as a database that has to be seeded anew,
    // instead of leaving the walk.
    try {
        // Seeds only an RPS that is missing; one left by an earlier run is brought back by the
        // UPDATEs below.
        for (int id : {kEnvio, kResolve})
            if (erp::scalar(conn, "SELECT COUNT(*) FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {Value(id)}).toInt64() == 0)
                erp::seedNFSe(conn, id, id - 996700, "D");
        erp::exec(conn, "UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = 'D', NUMERO_PROTOCOLO = NULL, DATA_CANCELAMENTO = NULL, "
                        "NUMERO_PROTOCOLO_CANCELAMENTO = NULL WHERE ID_NOTA_FISCAL = :1",
                  {Value(kEnvio)});
        // An earlier run leaves this RPS in 'A', so it is returned to 'P' for "Resolve" to have
        // something to do.
        erp::exec(conn, "UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = 'P' WHERE ID_NOTA_FISCAL = :1", {Value(kResolve)});
        // The same earlier run has cancelled the sent RPS, so its cancellation record goes as well
        // as its situation.
        erp::exec(conn, "DELETE FROM NORVA_NFE.NOTA_FISCAL_CANCELAMENTO WHERE ID_NOTA_FISCAL = :1", {Value(kEnvio)});
        // The sent RPS's receivable charged by Bradesco's boleto, without a boleto yet.
        erp::exec(conn, "UPDATE NORVA_FIN.TITULO_RECEBER SET CODIGO_BANCO = 237, ID_ESPECIE_COBRANCA = 1, SITUACAO_APROVACAO = 'A', "
                        "NUMERO_TITULO_BANCO = NULL, LINHA_DIGITAVEL_BOLETO = NULL WHERE SEQUENCIAL_TITULO_RECEBER = :1",
                  {Value(kEnvio * 10 + 1)});
        // The receivable's key is the RPS id times ten plus one: 997201 gives 9972011. The stored
        // boleto is removed so that this run has to generate one.
        erp::exec(conn, "DELETE FROM NORVA_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER = :1", {Value(kEnvio * 10 + 1)});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "The demo database cannot hold the NFS-e (%s): delete %s/erp-demo.db to seed it anew.\n", e.what(),
                     qPrintable(c.demoDir));
        // Nothing restores by itself yet at this point, so the handle is released by hand.
        db.ReleaseHandle();
        return false;
    }
    const QStringList colunas{"MENSAGEIRO", "EDOC_HOST", "EDOC_PORTA", "EDOC_GRUPO", "EDOC_USUARIO", "EDOC_SENHA", "EDOC_DELIMITADOR"};
    // The old values, in step with colunas by index, taken before the parameters are overwritten.
    QList<Value> antes;
    for (const QString& col : colunas)
        antes << erp::scalar(conn, "SELECT " + col.toStdString() + " FROM NORVA_NFE.PARAMETROS WHERE CODIGO_EMPRESA = 1");

    QString cnpj = erp::scalar(conn, "SELECT CGC FROM NORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1").toString();
    cnpj.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    // One random value serves both the fake's login and EDOC_SENHA; the two must be equal for the
    // manager to get in.
    const QString senha = QUuid::createUuid().toString(QUuid::Id128).left(16);
    auto servidor = std::make_shared<fakes::manager::FakeManagerServer>(
        fakes::manager::Login{cnpj, QStringLiteral("DEMO"), QStringLiteral("norva"), senha});
    // Also given an expiry, though no step of this walk checks the label for it.
    servidor->vencimentoCertificado(vencimentoCertificadoDemo(conn));
    // The RPS left in processing is authorised at the server already.
    servidor->rpsNFSe(QString::number(kResolve), QString::number(kResolve - 996700), QStringLiteral("A1"), QStringLiteral("AUTORIZADA"));
    // Has to precede the creation of the manager, which a step below expects to find at this
    // fake's url().
    erp::exec(conn, "UPDATE NORVA_NFE.PARAMETROS SET MENSAGEIRO = 'M', EDOC_HOST = 'http://127.0.0.1', EDOC_PORTA = :1, "
                    "EDOC_GRUPO = 'DEMO', EDOC_USUARIO = 'norva', EDOC_SENHA = :2, EDOC_DELIMITADOR = '|' "
                    "WHERE CODIGO_EMPRESA = 1",
              {Value(servidor->porta()), Value(senha)});
    // The city names the server knows the company's city by.
    const QString ini = QDir(edoc_control::PastaProgramaHospedeiro()).filePath(QStringLiteral("eDocManager.ini"));
    // Put in for this walk only when the settings do not name them.
    struct Cidades {
        QString ini;
        QStringList postas;
        // Removes just the keys listed in postas, so city names that were in the settings before
        // stay as they were. Being declared before restaura, this runs after it, when the manager
        // is already gone.
        ~Cidades()
        {
            QSettings s(ini, QSettings::IniFormat);
            for (const QString& k : postas) s.remove(k);
        }
    } cidades{ini, {}};
    {
        // The inner block matters: QSettings writes its changes out at the latest when it is
        // destroyed, so the names are in the file before the manager is created.
        QSettings s(ini, QSettings::IniFormat);
        for (const auto& [chave, valor] : {std::pair{"NFSe/NomeCidadeResolve", "campinas-sp"}, std::pair{"NFSe/NomeCidadeDescarte", "Campinas"}})
            if (!s.contains(QString::fromLatin1(chave))) {
                s.setValue(QString::fromLatin1(chave), QString::fromLatin1(valor));
                // Noted only when the key was absent and has been written here; this list is what
                // the destructor goes by.
                cidades.postas << QString::fromLatin1(chave);
            }
    }

    // Installed before the factory call on the next line, and taken out again by Restaura.
    edoc_manager::InstalaGerenciadorServidor();
    std::shared_ptr<edoc_control::IImplementsEdoc> gerenciador = edoc_control::CriarGerenciadorEdoc(0, 1);
    auto* manager = dynamic_cast<edoc_manager::TF_eDoc*>(gerenciador.get());
    // Runs on every return below. The manager is dropped while the fake is still there, and the
    // handle is released only after the UPDATEs that use it.
    struct Restaura {
        std::shared_ptr<edoc_control::IImplementsEdoc>& g;
        platform::data::Database& db;
        const QStringList& colunas;
        const QList<Value>& antes;
        ~Restaura()
        {
            g.reset();
            edoc_control::InstalaFabricasEdoc({});
            platform::data::Connection& conn = *db.Handle();
            for (int i = 0; i < colunas.size(); ++i)
                erp::exec(conn, "UPDATE NORVA_NFE.PARAMETROS SET " + colunas[i].toStdString() + " = :1 WHERE CODIGO_EMPRESA = 1",
                          {antes[i]});
            db.ReleaseHandle();
        }
    } restaura{gerenciador, db, colunas, antes};
    // With restaura already in place, this return puts the parameters back too.
    if (!manager) {
        std::fprintf(stderr, "The factory did not give the document-server manager for company 1.\n");
        return false;
    }

    Walk& walk = c.walk;
    // The last text read from the progress box, shared by the steps so that it can still be
    // printed when the run stops halfway.
    auto texto = std::make_shared<QString>();
    walk.then("open the document-server manager on the NFS-e tab", [manager] {
        // Emptied first so that the tab lists these two RPS and no others; the next step insists
        // on exactly two rows.
        U_NORVA::LimpaClausulaIn(kChave);
        for (int id : {kEnvio, kResolve}) U_NORVA::InsereClausulaIn(kChave, double(id));
        later([manager] { manager->gerenciarNFSe(kChave); });
        return true;
    });
    walk.then("the NFS-e tab shows its two RPS", [manager, servidor] {
        return window("F_eDoc") != nullptr && manager->PageControl1->ActivePage() == manager->TabSheetNFSe &&
               manager->ServerURL() == servidor->url() && manager->Q_NFSe.Active() && manager->Q_NFSe.RecordCount() == 2;
    });
    c.shot("manager-server-nfse-tab");
    walk.then("tick the RPS in typing and press \"Envia\"", [manager] {
        // Ticks at once and hands on only the click; while the RPS is not in the list the step
        // returns false and nothing is pressed.
        if (!marcaSo(manager, kEnvio)) return false;
        later([manager] { manager->btnEnvia->Click(); });
        return true;
    });
    // Returns false as long as the dialog is not up, and leaves it by "Cancela" without typing a
    // key.
    walk.then("the NFS-e key dialog shows the RPS number; leave it (Cancela)", [] {
        QWidget* d = window("F_eDocSetaChaveNFSe");
        if (!d) return false;
        later([d] { click(d, "B_Cancela"); });
        return true;
    });
    // Taken while the steps are still being queued, so it is the count from before the first of
    // them runs.
    const int abertosAntes = int(openedFiles().size());   // catches the merged boletos from here on
    walk.then("the progress box shows the NFS-e authorised and its boletos generated", [manager, texto] {
        // The text is not read while the key dialog is still open.
        if (window("F_eDocSetaChaveNFSe")) return false;
        *texto = progresso(manager);
        // Needs the line of RPS 501 and also one of the three endings of the boletos, since the
        // boletos come after the authorisation. Two of those endings and "Exception" are failures:
        // they end the step quickly and leave the verdict to the checks after the run.
        return (texto->contains(QStringLiteral("NFS-e: %1 :").arg(kEnvio - 996700)) &&
                (texto->contains(QStringLiteral("Geração dos Boletos Concluída...")) ||
                 texto->contains(QStringLiteral("Falha no Envio dos Boletos!")) ||
                 texto->contains(QStringLiteral("Operation aborted")))) ||
               texto->contains(QStringLiteral("Exception"));
    });
    c.shot("manager-server-nfse-send");
    walk.then("tick the RPS in processing and press \"Resolve\"", [manager] {
        if (!marcaSo(manager, kResolve)) return false;
        later([manager] { manager->btnResolve->Click(); });
        return true;
    });
    walk.then("the progress box shows the NFS-e found by its integration id", [manager, texto] {
        *texto = progresso(manager);
        // Looks for RPS 502, so the line of 501 that the send wrote does not satisfy it.
        return texto->contains(QStringLiteral("NFS-e: %1 :").arg(kResolve - 996700));
    });
    c.shot("manager-server-nfse-resolve");
    walk.then("tick the authorised NFS-e and press \"Cancela\", confirming", [manager, &walk] {
        // Ticks the sent RPS and unticks the resolved one, which must stay authorised for the
        // final check.
        if (!marcaSo(manager, kEnvio)) return false;
        // Arranged before the click, because the question appears while the click is being
        // handled.
        walk.yesToNext();
        later([manager] { manager->btnCancela->Click(); });
        return true;
    });
    walk.then("the cancellation dialog asks for the justification", [] {
        QWidget* d = window("F_eDocCancelamento");
        if (!d) return false;
        typeInto(d, "MemoJustificativaCancelamento", QStringLiteral("Servico faturado em duplicidade."), true);
        return true;
    });
    walk.then("confirm the justification (OK)", [] {
        // Looked up afresh, as each step stands alone and the dialog found by the one before is
        // not handed over.
        QWidget* d = window("F_eDocCancelamento");
        if (!d) return false;
        later([d] { click(d, "B_Sair"); });
        return true;
    });
    walk.then("the progress box shows the NFS-e cancelled", [manager, texto] {
        // Waits for the dialog to go before reading the box; "Ocorreu" ends the step on a failed
        // cancellation too.
        if (window("F_eDocCancelamento")) return false;
        *texto = progresso(manager);
        return texto->contains(QStringLiteral("Cancelamento de NFSe feito com sucesso!")) || texto->contains(QStringLiteral("Ocorreu"));
    });
    c.shot("manager-server-nfse-cancel");
    walk.then("close the manager (Esc)", [] {
        later([] {
            if (QWidget* m = window("F_eDoc")) press(m, Qt::Key_Escape);
        });
        return true;
    });
    walk.then("the manager closes", [] { return window("F_eDoc") == nullptr; });
    // On a stop, the last text read tells how far the walk had come.
    if (!walk.run(60000)) {
        std::fprintf(stderr, "The NFS-e walk stopped; its progress box read:\n%s\n", qPrintable(*texto));
        return false;
    }
    // The size is compared first: being greater than an earlier count it cannot be zero, so back()
    // is not reached on an empty list.
    if (openedFiles().size() <= abertosAntes || !QFileInfo(openedFiles().back()).fileName().startsWith(QStringLiteral("Boletos-"))) {
        std::fprintf(stderr, "The boletos of the sent NFS-e were not merged and opened:\n%s\n", qPrintable(*texto));
        return false;
    }
    // Takes the file opened last, which the test above has just shown to be the merged boletos.
    if (!primeiraPaginaPng(c, openedFiles().back(), "manager-server-nfse-boletos-page1", "merged boletos")) return false;
    const QString enviada = situacao(conn, kEnvio), resolvida = situacao(conn, kResolve);
    // The sent RPS is expected in 'C', not 'A', because the walk cancels it after its
    // authorisation; the resolved one stays in 'A'.
    if (enviada != QLatin1String("C") || resolvida != QLatin1String("A")) {
        std::fprintf(stderr, "NFS-e through the server: the sent one is %s (C expected), the resolved one %s (A expected).\n%s\n",
                     qPrintable(enviada), qPrintable(resolvida), qPrintable(*texto));
        return false;
    }
    std::printf("NFS-e through the document server: sent, resolved by its integration id and cancelled\n");
    return true;
}

}  // namespace host::walk
