// The MDF-e tab: the demo's road manifest 401 sent to the demo's tax authority and authorised,
// given a driver chosen among the drivers' employees ("Inserir Condutor", the event 110114),
// then closed ("Encerra") in the issuer's municipality; manifest 402 sent and cancelled with a
// justification; the DAMDFE of 401 previewed from its stored mdfeProc, the first page written
// as a PNG. Like the CT-e walk, the host shows the manager itself before it loads the module;
// the MDF-e component is pointed at the authority through the host program's mdfeConfig.ini,
// taken out again at the end.

#include "walk/Walks.h"

#include "walk/AutoridadeDemo.h"
#include "walk/ConfigDemo.h"
#include "walk/GerenciadorDemo.h"

#include "U_eDoc_Nativo.h"
#include "erp/Erp.h"
#include "erp/PkiTeste.h"
#include "fakes/smtp/FakeSmtp.h"
#include "erp/seed/SeedMDFe.h"
#include "framework/C_PesquisaGlobal5.h"
#include "framework/U_NORVA.h"
#include "platform/data/Database.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTextEdit>

#include <cstdio>
#include <memory>

namespace host::walk {

namespace {

using platform::data::Value;

// Read after the run, so the verdict comes from the manifest's row and not from the progress box.
QString situacaoMDFe(platform::data::Connection& conn, int id)
{
    return erp::scalar(conn, "SELECT SITUACAO_MDFE FROM NORVA_FIS.MDFE WHERE ID_MDFE = :1", {Value(id)}).toString();
}

}  // namespace

// Resets the two manifests, starts the tax authority and the mail server, builds the manager
// against them and only then lists the steps that walk.run plays. The order of the locals counts:
// they are destroyed in reverse, so the guard around the manager goes before the mail server, the
// configuration and this function's hold on the authority.
bool mdfeWalk(Context& c)
{
    using edoc_manager::TF_eDoc_Nativo;
    constexpr int kRodo = erp::kMDFeRodoviario, kOutro = erp::kMDFeContratante;
    SessaoDemo sessao(c);
    // Files opened before this walk are in the same list; the DAMDFE step looks for growth beyond
    // this count.
    const int abertosAntes = int(openedFiles().size());
    // Both manifests are needed, so exactly two rows must match; one alone stops the walk before
    // anything is changed.
    if (erp::scalar(c.conn, "SELECT COUNT(*) FROM NORVA_FIS.MDFE WHERE ID_MDFE IN (:1, :2)", {Value(kRodo), Value(kOutro)})
            .toDouble() != 2) {
        std::fprintf(stderr, "The demo database has no MDF-e %d and %d: delete %s/erp-demo.db to seed it anew.\n", kRodo,
                     kOutro, qPrintable(c.demoDir));
        return false;
    }
    // The driver has to exist beforehand, since the walk picks him through the search and later
    // looks for his code among the manifest's drivers.
    if (erp::scalar(c.conn, "SELECT COUNT(*) FROM NORVA_RH.FUNCIONARIO WHERE CODIGO_FUNCIONARIO = :1",
                    {Value(erp::kCondutorMDFe)})
            .toDouble() != 1) {
        std::fprintf(stderr, "The demo database has no driver %d for the MDF-e: delete %s/erp-demo.db to seed it anew.\n",
                     erp::kCondutorMDFe, qPrintable(c.demoDir));
        return false;
    }
    // A database walked before: both manifests are typed again, without the driver included.
    erp::exec(c.conn, "DELETE FROM NORVA_FIS.MDFE_MOTORISTA WHERE ID_MDFE = :1 AND ID_ENTIDADE = :2",
              {Value(kRodo), Value(erp::kCondutorMDFe)});
    // Protocols, dates and stored XML are cleared along with the state, so nothing of an earlier
    // sending, closing or cancelling can be taken for this run's.
    erp::exec(c.conn, "UPDATE NORVA_FIS.MDFE SET SITUACAO_MDFE = 'D', FORMA_EMISSAO = 1, NUMERO_PROTOCOLO = NULL, "
                      "DATA_AUTORIZACAO = NULL, ARQUIVO_MDFE = NULL, DATA_ENCERRAMENTO = NULL, "
                      "NUMERO_PROTOCOLO_ENCERRAMENTO = NULL, DATA_CANCELAMENTO = NULL, NUMERO_PROTOCOLO_CANCELAMENTO = NULL, "
                      "JUSTIFICATIVA_CANCELAMENTO = NULL WHERE ID_MDFE IN (:1, :2)",
              {Value(kRodo), Value(kOutro)});
    // A CT-e the CT-e walk cancelled no longer travels: a manifest carrying it would be refused.
    erp::exec(c.conn, "DELETE FROM NORVA_FIS.MDFE_DOCUMENTO WHERE ID_MDFE IN (:1, :2) AND ID_CTE IN "
                      "(SELECT ID_CTE FROM NORVA_FIS.CTE WHERE SITUACAO = 'C')",
              {Value(kRodo), Value(kOutro)});
    // Emptied first, so that the tab lists just these two manifests; a later step insists on
    // exactly two rows.
    U_NORVA::LimpaClausulaIn(16);
    U_NORVA::InsereClausulaIn(16, double(kRodo));
    U_NORVA::InsereClausulaIn(16, double(kOutro));

    auto autoridade = std::make_shared<AutoridadeDemo>();
    ConfigDemo config("mdfeConfig.ini");
    const fakes::FakeSefaz& sefaz = autoridade->sefaz;
    // The authorised manifest's e-mail goes to a mail server of the walk's own, whose authority
    // the component trusts beside the tax authority's.
    const QString bundle = QDir(c.demoDir).filePath(QStringLiteral("ca_mdfe.pem"));
    // Held in the function's scope so that the mail server stays up during the whole run; it
    // remains null if the authority does not start.
    std::unique_ptr<fakes::smtp::FakeSmtp> smtp;
    bool confia = autoridade->inicia(c.conn, c.demoDir);
    // Comes after the authority's start because it is given that authority's certificate bundle,
    // which goes into the file the component is to trust.
    if (confia) smtp = servidorSmtpDemo(c.conn, sefaz.caBundle(), bundle, QStringLiteral("faturamento@norva.example"));
    confia = confia && smtp;
    // The configuration is written only when both servers are up; the || skips escreve otherwise.
    if (!confia ||
        !config.escreve(c.demoDir, "MDFe", {"MS", "SP", "RS"},
                        {"MDFeRecepcaoSinc", "MDFeRecepcaoEvento", "MDFeConsulta", "MDFeStatusServico"},
                        [&sefaz](const QString& servico) { return sefaz.urlMDFe(servico); }, bundle, "xml-mdfe")) {
        std::fprintf(stderr, "The MDF-e walk could not start the demo's tax authority.\n");
        return false;
    }
    // Created once the configuration file is written, and handed to the guard a few lines below.
    auto* manager = platform::ui::CreateForm<TF_eDoc_Nativo>(nullptr);
    // Its MDF-e component configured for company 1, as the manager factory does.
    edoc_control::CarregarParametrosEdoc(1);
    // The parameters of company 1 must be loaded before this call, which sets up the component
    // from them.
    edoc_control::ConfigurarComponenteMDFe(manager->spdMDFe());
    GerenciadorDemo frees{manager, autoridade};
    // Reads the box afresh on each call and gives empty text if it is not found. It is also called
    // after the run, when the guard still holds the form.
    const auto caixa = [manager] {
        auto* box = child<QTextEdit>(manager, "RichProgresso");
        return box ? box->toPlainText() : QString();
    };
    // Only `id` ticked on the tab.
    const auto marca = [manager](int id) {
        // Writes 1 or 0 to every row: with two manifests listed, marca(kRodo) leaves 1 on that one
        // and 0 on the other, whatever was ticked before.
        platform::data::Query& q = manager->Q_MDFe;
        for (q.First(); !q.Eof(); q.Next()) {
            q.Edit();
            q.FieldByName("SEL").SetAsInteger(q.FieldByName("ID_MDFE").AsInteger() == id ? 1 : 0);
            q.Post();
        }
    };

    Walk& walk = c.walk;
    // Each step keeps its own copy, yet one step starts the action and the next asks whether it is
    // over, so the copies have to share their state.
    LaterAction acao;
    walk.then("open the manager's MDF-e tab on manifests 401 and 402 in typing", [manager] {
        later([manager] { manager->gerenciarMDFe(); });
        return true;
    });
    walk.then("the MDF-e tab lists both in typing; only 401 stays ticked", [manager, marca] {
        // Besides the window and the open query, exactly two rows are required, which shows the
        // filter took both manifests and no other.
        if (!window("F_eDoc_Nativo") || !manager->Q_MDFe.Active() || manager->Q_MDFe.RecordCount() != 2) return false;
        marca(kRodo);
        return true;
    });
    walk.then("press \"Envia\"", [manager, acao] {
        // Started through acao and not through later, so the next step can tell when the button's
        // handler has returned.
        acao.start([manager] { manager->btnEnvia->Click(); });
        return true;
    });
    walk.then("the send is over and the progress box shows 401 authorised", [caixa, acao] {
        // The text alone is not enough: the box may show it while the send is still going on, and
        // the next button must wait for its end.
        return acao.over() && caixa().contains(QStringLiteral("MDFe: 401 : Resultado: 100  Autorizado o uso do MDF-e"));
    });
    c.shot("mdfe-authorised");
    walk.then("tick 401 again and press \"Inserir Condutor\"", [manager, marca, acao] {
        // Ticked anew before each button, so a step does not depend on what the previous action
        // left in the list.
        marca(kRodo);
        acao.start([manager] { manager->btnInserirCondutor->Click(); });
        return true;
    });
    walk.then("the driver search offers the drivers; search \"MARCOS\" by name", [] {
        auto* d = dynamic_cast<framework::TF_PesquisaGlobal5*>(window("F_PesquisaGlobal5"));
        if (!d) return false;
        // The field and the comparison are set together with the text, so the search does not
        // depend on the dialog's initial choices.
        d->ComboBox1->SetText(QStringLiteral("Nome"));
        d->ComboBox2->SetText(QStringLiteral("Contendo"));
        d->Word_Search->SetText(QStringLiteral("MARCOS"));
        return true;
    });
    c.shot("mdfe-driver-search");
    walk.then("search: the one hit is chosen", [] {
        QWidget* d = window("F_PesquisaGlobal5");
        if (!d) return false;
        // Deferred, because the search closes the dialog on its single hit and the step should
        // have returned by then.
        later([d] { click(d, "B_Localiza"); });
        return true;
    });
    walk.then("the progress box shows the driver's event registered", [caixa, acao] {
        return acao.over() && !window("F_PesquisaGlobal5") && caixa().contains(QStringLiteral("Carregando dados Condutor...")) &&
               caixa().contains(QStringLiteral("Evento registrado e vinculado a MDF-e"));
    });
    c.shot("mdfe-driver-included");
    walk.then("tick 401 again and press \"Encerra\", confirming", [manager, marca, &walk, acao] {
        marca(kRodo);
        // Armed before the action starts, since the confirmation appears inside the button's
        // handler.
        walk.yesToNext();
        acao.start([manager] { manager->btnEncerra->Click(); });
        return true;
    });
    walk.then("the progress box shows the closing confirmed (132)", [caixa, acao] {
        return acao.over() && caixa().contains(QStringLiteral("Resultado: 132  Encerramento de MDF-e homologado"));
    });
    c.shot("mdfe-closed");
    walk.then("tick 402 and press \"Envia\"", [manager, marca, acao] {
        marca(kOutro);
        acao.start([manager] { manager->btnEnvia->Click(); });
        return true;
    });
    walk.then("the send is over and the progress box shows 402 authorised", [caixa, acao] {
        return acao.over() && caixa().contains(QStringLiteral("MDFe: 402 : Resultado: 100  Autorizado o uso do MDF-e"));
    });
    // Only 402 is cancelled; 401 has been closed by now and has to stay in state E for the final
    // check.
    walk.then("tick 402 again and press \"Cancela\", confirming", [manager, marca, &walk, acao] {
        marca(kOutro);
        walk.yesToNext();
        acao.start([manager] { manager->btnCancela->Click(); });
        return true;
    });
    walk.then("the cancellation dialog asks for the justification", [] {
        QWidget* d = window("F_eDocNFeCancelamento");
        if (!d) return false;
        typeInto(d, "MemoJustificativaCancelamento", QStringLiteral("Manifesto emitido com o veiculo errado."), true);
        return true;
    });
    c.shot("mdfe-cancel-justification");
    walk.then("confirm the justification (OK)", [] {
        QWidget* d = window("F_eDocNFeCancelamento");
        if (!d) return false;
        later([d] { click(d, "B_Sair"); });
        return true;
    });
    walk.then("the progress box shows the cancellation registered", [caixa, acao] {
        // The driver's event was answered with this same sentence, so it is read only after the
        // cancel action is over and its dialog has gone.
        return acao.over() && !window("F_eDocNFeCancelamento") && caixa().contains(QStringLiteral("Evento registrado e vinculado a MDF-e"));
    });
    c.shot("mdfe-cancelled");
    walk.then("tick 401 and preview its DAMDFE", [manager, marca] {
        marca(kRodo);
        // later is enough here: the next step watches the opened files and has no need to know
        // when the handler returns.
        later([manager] { manager->btnPreview->Click(); });
        return true;
    });
    walk.then("the DAMDFE was opened", [abertosAntes] {
        // The count is compared first, so back() is not called on an empty list; the name prefix
        // then tells the DAMDFE from another file.
        return int(openedFiles().size()) > abertosAntes && QFileInfo(openedFiles().back()).fileName().startsWith("Damdfe");
    });
    // Adds the steps that close the manager, so it has to be the last thing before the run.
    fechaGerenciador(walk);
    const bool andou = walk.run(90000);
    // Taken before the outcome is looked at, because both failure messages below print it.
    const QString texto = caixa();
    if (!andou) {
        std::fprintf(stderr, "The MDF-e walk stopped; its progress box read:\n%s\n", qPrintable(texto));
        return false;
    }
    const QString rodo = situacaoMDFe(c.conn, kRodo), outro = situacaoMDFe(c.conn, kOutro);
    const double incluido = erp::scalar(c.conn, "SELECT COUNT(*) FROM NORVA_FIS.MDFE_MOTORISTA WHERE ID_MDFE = :1 AND ID_ENTIDADE = :2",
                                        {Value(kRodo), Value(erp::kCondutorMDFe)})
                                .toDouble();
    // E is the closed state and C the cancelled one. The driver's row was deleted at the start, so
    // a count of one shows this run put it there.
    if (rodo != QLatin1String("E") || outro != QLatin1String("C") || incluido != 1) {
        std::fprintf(stderr, "MDF-e 401 is %s (closed expected, with its new driver: %d) and 402 is %s (cancelled expected):\n%s\n",
                     qPrintable(rodo), int(incluido), qPrintable(outro), qPrintable(texto));
        return false;
    }
    // The last step before closing required the newest opened file to be the DAMDFE, so the list
    // is not empty here.
    const QString damdfe = openedFiles().back();
    // Unlike the optional picture in the server manager's walk, a first page that cannot be made
    // fails this one.
    if (!primeiraPaginaPng(c, damdfe, "mdfe-damdfe-page1", "DAMDFE")) return false;
    std::printf("MDF-e 401 authorised, given a driver and closed, 402 authorised and cancelled; the DAMDFE %s\n",
                qPrintable(damdfe));
    return true;
}

}  // namespace host::walk
