// Trip monitoring on the demo's fakes (https on loopback, their certificates issued by a test
// authority the module is told to trust): load 9302 sent to PathFind and its release
// resolved, load 9303 registered as an SMP at ApisulLog, load 9304 registered as a trip at
// Trafegus (its vehicle, driver, assistant and carrier first), load 9305 sent to Ravex as an
// invoiced trip (its deliveries, NF-e and items) and then through Ravex's SOAP trip service, and
// a route planned at Ravex for the orders waiting for a load read back as a new load and sent as
// a trip, each through its own trip-monitoring form, which is shown with its progress. The host drives the form as the
// e-document managers do after a send: FormShow, then the send.

#include "walk/Walks.h"

#include "erp/Erp.h"
#include "erp/PkiTeste.h"
#include "fakes/monitoramento/FakeApisul.h"
#include "fakes/monitoramento/FakePathFind.h"
#include "fakes/monitoramento/FakeRavex.h"
#include "fakes/monitoramento/FakeRavexSoap.h"
#include "fakes/monitoramento/FakeTrafegus.h"
#include "integrations/U_IntegracaoMonitoramento.h"
#include "integrations/U_IntegracaoMonitoramentoViagens.h"
#include "integrations/U_IntegracaoPedidosRoteirizacao.h"
#include "integrations/U_IntegracaoSafeTrace.h"
#include "platform/data/Database.h"

#include <QDir>
#include <QItemSelectionModel>
#include <QFile>

#include <cstdio>
#include <memory>

namespace host::walk {

// Issues test certificates, starts the fakes and points the database at them, queues the steps and
// runs them, then judges the result by what the database holds. An unwritable certificate file or
// a failed run returns false at once; after that every check runs, so one pass reports all the
// failures.
bool monitoramentoWalk(Context& c) {
    platform::data::Database db("Data_Base");
    db.AdoptHandle(&c.conn);
    struct Solta {
        platform::data::Database& db;
        // Runs on each return path: the connection goes back before db is destroyed, and the
        // variable is unset so that later code in this process does not go on using the test
        // authority.
        ~Solta() {
            db.ReleaseHandle();
            qunsetenv("NORVA_INTEGRACAO_CA_BUNDLE");
        }
    } solta{db};

    const erp::ParPem ac = erp::criaAutoridadeTeste(QStringLiteral("Autoridade de teste do monitoramento"));
    const erp::ParPem servidor = erp::emiteCertificadoTeste(ac, QStringLiteral("127.0.0.1"), erp::UsoCertificado::Servidor);
    const QString bundle = QDir(c.demoDir).filePath(QStringLiteral("monitoramento-ca.pem"));
    QFile f(bundle);
    // Truncating removes the authority of an earlier run, since a new one is made each time. A
    // short write counts as a failure, because a partial PEM would only surface later as a failed
    // connection.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(ac.certificado) != ac.certificado.size()) {
        std::fprintf(stderr, "Cannot write %s.\n", qPrintable(bundle));
        return false;
    }
    f.close();
    // Set after the file is closed, so its content is flushed before the path is given out, and
    // before any form sends.
    qputenv("NORVA_INTEGRACAO_CA_BUNDLE", QFile::encodeName(bundle));
    const fakes::rest::CertificadoServidor tls{servidor.certificado, servidor.chave};
    auto pathfind = std::make_shared<fakes::pathfind::FakePathFind>("OP-DEMO", "demo-pathfind", "demo-segredo-pathfind", &tls);
    auto apisul = std::make_shared<fakes::apisul::FakeApisul>(7301, &tls);
    auto trafegus = std::make_shared<fakes::trafegus::FakeTrafegus>("demo-trafegus", "demo-segredo-trafegus", "347", &tls);
    auto ravex = std::make_shared<fakes::ravex::FakeRavex>("demo-ravex", "demo-segredo-ravex", &tls);
    auto ravexSoap = std::make_shared<fakes::ravex::FakeRavexSoap>("demo-ravex", "demo-segredo-ravex-soap", &tls);
    // The same "4401" is passed to libera in the first step; the two must stay equal for the
    // release to concern this route.
    pathfind->rota(QStringLiteral("4401"));
    // The console points at the fakes, as an administrator sets it.
    erp::exec(c.conn, "UPDATE NORVA_MAT.INTEGRACAO_API SET URL = :1 WHERE ID_INTEGRACAO_API = 50", {platform::data::Value(pathfind->url())});
    // Only this address is stored with a slash added; the others are the fakes' URLs as they come.
    erp::exec(c.conn, "UPDATE NORVA_MAT.INTEGRACAO_API SET URL = :1 WHERE ID_INTEGRACAO_API = 51",
              {platform::data::Value(apisul->url() + "/")});
    erp::exec(c.conn, "UPDATE NORVA_MAT.INTEGRACAO_API SET URL = :1 WHERE ID_INTEGRACAO_API = 52", {platform::data::Value(trafegus->url())});
    erp::exec(c.conn, "UPDATE NORVA_MAT.INTEGRACAO_API SET URL = :1 WHERE ID_INTEGRACAO_API = 53", {platform::data::Value(ravex->url())});
    // The SOAP service's address lives in the company's parameters and not in INTEGRACAO_API, so
    // Ravex has two addresses here: this one and row 53 for REST.
    erp::exec(c.conn, "UPDATE NORVA_VEN.PARAMETROS SET WEB_SERVICE_URL = :1 WHERE CODIGO_EMPRESA = 1",
              {platform::data::Value(ravexSoap->url())});

    using integrations::TF_IntegracaoMonitoramentoViagens;
    // Company and load are set before FormShow, which is called by hand, so they are in place when
    // it runs. The global only points at the newest form and does not own it; the caller must keep
    // the returned pointer. The form is not made visible here: each step calls Show itself.
    auto cria = [](double romaneio) {
        auto form = std::make_shared<TF_IntegracaoMonitoramentoViagens>();
        integrations::F_IntegracaoMonitoramentoViagens = form.get();
        form->vCodigoEmpresa = 1;
        form->vSequencialRomaneio = romaneio;
        form->FormShow(nullptr);
        return form;
    };
    // A shared box around the form pointer. The steps capture the box by value, so a form that one
    // step puts in is seen by the next step and by the checks after the run; capturing the inner
    // pointer would copy it while still null.
    auto formPathFind = std::make_shared<std::shared_ptr<TF_IntegracaoMonitoramentoViagens>>();
    auto formApisul = std::make_shared<std::shared_ptr<TF_IntegracaoMonitoramentoViagens>>();
    auto formTrafegus = std::make_shared<std::shared_ptr<TF_IntegracaoMonitoramentoViagens>>();
    auto formRavex = std::make_shared<std::shared_ptr<TF_IntegracaoMonitoramentoViagens>>();
    Walk& walk = c.walk;
    // Order matters: the load is sent, the fake then grants the release, and only then does
    // btnCorrigeClick go and resolve it. The check after the run expects state 3. No layout is set
    // here, so the step uses the one in the database, the 'P' to which later steps return it.
    walk.then("send load 9302 to PathFind and resolve its release", [=, &c] {
        *formPathFind = cria(9302);
        (*formPathFind)->btn_EnviaClick(nullptr);
        pathfind->libera(QStringLiteral("4401"));   // PathFind grants the release
        (*formPathFind)->btnCorrigeClick(nullptr);
        (*formPathFind)->Show();
        return (*formPathFind)->isVisible();
    });
    c.shot("monitoramento-pathfind");
    walk.then("register load 9303 at ApisulLog", [=, &c] {
        (*formPathFind)->close();
        // The layout letter must be in the database before the form is created and the send
        // pressed, and it goes back to 'P' straight after, so that the next step starts from the
        // same state.
        erp::exec(c.conn, "UPDATE NORVA_VEN.PARAMETROS SET LAYOUT_INTEGRACAO = 'A' WHERE CODIGO_EMPRESA = 1");
        *formApisul = cria(9303);
        (*formApisul)->btn_EnviaClick(nullptr);
        erp::exec(c.conn, "UPDATE NORVA_VEN.PARAMETROS SET LAYOUT_INTEGRACAO = 'P' WHERE CODIGO_EMPRESA = 1");
        (*formApisul)->Show();
        return (*formApisul)->isVisible();
    });
    c.shot("monitoramento-apisul");
    walk.then("register load 9304 as a trip at Trafegus", [=, &c] {
        (*formApisul)->close();
        erp::exec(c.conn, "UPDATE NORVA_VEN.PARAMETROS SET LAYOUT_INTEGRACAO = 'T' WHERE CODIGO_EMPRESA = 1");
        *formTrafegus = cria(9304);
        (*formTrafegus)->btn_EnviaClick(nullptr);
        erp::exec(c.conn, "UPDATE NORVA_VEN.PARAMETROS SET LAYOUT_INTEGRACAO = 'P' WHERE CODIGO_EMPRESA = 1");
        (*formTrafegus)->Show();
        return (*formTrafegus)->isVisible();
    });
    c.shot("monitoramento-trafegus");
    walk.then("send load 9305 to Ravex as an invoiced trip", [=, &c] {
        (*formTrafegus)->close();
        // 'X' is left standing when this step ends; the SOAP step overwrites it with 'R' and
        // finishes on 'P'.
        erp::exec(c.conn, "UPDATE NORVA_VEN.PARAMETROS SET LAYOUT_INTEGRACAO = 'X' WHERE CODIGO_EMPRESA = 1");
        *formRavex = cria(9305);
        (*formRavex)->btn_EnviaClick(nullptr);
        (*formRavex)->Show();
        return (*formRavex)->isVisible();
    });
    c.shot("monitoramento-ravex");
    walk.then("send load 9305 through Ravex's SOAP trip service", [=, &c] {
        // As the managers do after a send: the trip sender's lines in the progress box.
        const platform::data::Value usa =
            erp::scalar(c.conn, "SELECT UTILIZA_MONITORAMENTO_VIAGEM FROM NORVA_VEN.PARAMETROS WHERE CODIGO_EMPRESA = 1");
        // Changes two settings at once. The old monitoring flag was read into usa just above, and
        // has to be, because this statement overwrites it.
        erp::exec(c.conn, "UPDATE NORVA_VEN.PARAMETROS SET LAYOUT_INTEGRACAO = 'R', UTILIZA_MONITORAMENTO_VIAGEM = 1 WHERE CODIGO_EMPRESA = 1");
        // Reuses the progress box of the form still open from the REST send. Clearing it leaves
        // only the SOAP exchange in the screenshot.
        platform::ui::ProgressLog* log = (*formRavex)->memoRetorno;
        log->Clear();
        integrations::ExibirLogRichEdit(log, QStringLiteral(" "), platform::ui::clBlack);
        integrations::ExibirLogRichEdit(log, QStringLiteral("Iniciando o envio do XML da Viagem... Romaneio: 9305"), platform::ui::clBlack);
        QString envio, retorno, mensagem;
        // Starts as a failure: if the send leaves the code untouched, -1 falls under codigo <= 0.
        // Zero counts as an error too; only a positive code passes.
        int codigo = -1;
        integrations::EnviarViagemMonitoramento(envio, retorno, codigo, mensagem, true, 9305, 1);
        if (codigo <= 0) {
            integrations::ExibirLogRichEdit(log, QStringLiteral("Erro: ") + mensagem, platform::ui::clRed);
        } else {
            integrations::ExibirLogRichEdit(log, QStringLiteral("Envio do XML Concluído!"), platform::ui::clGreen);
            integrations::ExibirLogRichEdit(log, mensagem, platform::ui::clGreen);
        }
        // Reached on both outcomes, before the step reports its result, so a refused send does not
        // leave the SOAP layout or the forced flag behind.
        erp::exec(c.conn, "UPDATE NORVA_VEN.PARAMETROS SET LAYOUT_INTEGRACAO = 'P', UTILIZA_MONITORAMENTO_VIAGEM = :1 WHERE CODIGO_EMPRESA = 1",
                  {usa});
        return codigo > 0;
    });
    c.shot("monitoramento-ravex-soap");
    // The route planner: vehicle 9301 and the orders waiting for a load sent to Ravex, the route
    // Ravex plans read back as a new load, whose trip is then sent.
    auto planejador = std::make_shared<std::unique_ptr<integrations::TF_IntegracaoPedidosRoteirizacao>>();
    // Filled only after planning, because the load it shows does not exist until the route has
    // been read back.
    auto formRota = std::make_shared<std::shared_ptr<TF_IntegracaoMonitoramentoViagens>>();
    // Runs the whole exchange in one step: old ids cleared, the fake's records registered, the
    // vehicle sent, the orders sent, a route planned, and the answer read back. Each part relies
    // on the ones before it.
    walk.then("plan a route at Ravex for the orders waiting for a load", [=, &c] {
        (*formRavex)->close();
        // Stays in force beyond this step, since the new load is sent under the same layout; the
        // next step puts 'P' back after that send.
        erp::exec(c.conn, "UPDATE NORVA_VEN.PARAMETROS SET LAYOUT_INTEGRACAO = 'X' WHERE CODIGO_EMPRESA = 1");
        // A demo database kept from an earlier walk: its orders waiting again, and without the ids
        // an earlier stand-in gave.
        for (const char* sql : {"UPDATE NORVA_VEN.PEDIDO SET SEQUENCIAL_ROMANEIO = NULL, ID_INTEGRACAO_RAVEX = NULL, ID_ENTREGA_MONITORAMENTO = NULL "
                                "WHERE SEQUENCIAL_PEDIDO BETWEEN 9307 AND 9309",
                                "UPDATE NORVA_VEN.ITEM_PEDIDO SET ID_INTEGRACAO_RAVEX = NULL WHERE SEQUENCIAL_PEDIDO BETWEEN 9307 AND 9309",
                                "UPDATE NORVA_FIN.CLIENTE SET ID_INTEGRACAO_RAVEX = NULL, ID_UF_RAVEX = NULL, ID_CIDADE_RAVEX = NULL "
                                "WHERE CODIGO_CLIENTE IN (9302, 9303)",
                                "UPDATE NORVA_FIN.TIPO_CLIENTE SET ID_INTEGRACAO_RAVEX = NULL WHERE SEQUENCIAL_TIPO_CLIENTE = 9301",
                                "UPDATE NORVA_FRO.TIPO_FROTA SET ID_INTEGRACAO_RAVEX = NULL WHERE CODIGO_TIPO = 3",
                                "DELETE FROM NORVA_VEN.ROMANEIO WHERE ID_INTEGRACAO_RAVEX IS NOT NULL"})
            erp::exec(c.conn, sql);
        // The fake's own records are registered before anything is sent, so that the sends below
        // can find them.
        ravex->transportadora(QStringLiteral("44555666000177"), QStringLiteral("3301"));
        // Ravex knows the plant's state and city, where the seeded customers are.
        const auto daCidade = [&c](const char* coluna) {
            // The column name is joined into the SQL text, as a bind variable cannot stand for a
            // column; pass only fixed names such as "UF". The value comes from the city of company
            // 1.
            return erp::scalar(c.conn, std::string("SELECT C.") + coluna +
                                           " FROM NORVA_FIS.EMPRESA E JOIN NORVA_FIN.CIDADE C ON C.ID_CIDADE = E.ID_CIDADE "
                                           "WHERE E.CODIGO_EMPRESA = 1")
                .toString();
        };
        ravex->estado(daCidade("UF"), QStringLiteral("51"));
        // The first argument repeats the "51" given to the state above; change both together.
        ravex->cidade(QStringLiteral("51"), daCidade("DESCRICAO"), QStringLiteral("5103403"));
        ravex->registra(QStringLiteral("produto"), QStringLiteral("P-9305"));   // the seeded product's id
        *planejador = std::make_unique<integrations::TF_IntegracaoPedidosRoteirizacao>(nullptr, 1);
        auto& p = **planejador;
        p.Show();
        p.FormShow(nullptr);
        // Leaves the cursor on vehicle 9301, or at Eof if it is not listed. The send that follows
        // is pressed with the cursor where this loop stops.
        for (p.Q_Veiculos.First(); !p.Q_Veiculos.Eof() && p.Q_Veiculos.FieldByName("CODIGO").AsInteger() != 9301;) p.Q_Veiculos.Next();
        p.btnEnviaCargaClick(nullptr);
        // The seeded orders 9307 to 9309 ticked in the orders' grid.
        const int linhas = p.Q_Pedidos.RecordCount(), campo = p.Q_Pedidos.FieldByName("SEQUENCIAL_PEDIDO").Index();
        // The grid's model loads its rows in portions. Until all are fetched, index(i, 0) for a
        // later row is invalid, and selecting it would do nothing.
        QAbstractItemModel* modelo = p.grdPedidos->model();
        while (modelo->canFetchMore(QModelIndex())) modelo->fetchMore(QModelIndex());   // scrolled to the end
        p.grdPedidos->clearSelection();
        for (int i = 0; i < linhas; ++i) {
            // The number i serves as both query row and grid row, so this relies on the grid
            // showing the query's order. Both bounds are inclusive: 9307, 9308 and 9309 are
            // selected, 9306 and 9310 are not. The Select flag adds each row to those already
            // chosen.
            const double pedido = p.Q_Pedidos.RowValue(i, campo).toDouble();
            if (pedido >= 9307 && pedido <= 9309)
                p.grdPedidos->selectionModel()->select(modelo->index(i, 0),
                                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        // The orders must reach the fake before planejaRota is called, and the route must exist
        // before btnProcessaRetornoClick reads it.
        p.btnEnviaPedidosClick(nullptr);
        // Ravex plans the route from the plant.
        ravex->planejaRota(QStringLiteral("RTA4B21"), -15.60, -56.10);
        p.btnProcessaRetornoClick(nullptr);
        // Three orders were selected, so three stops must come back; fewer or more fails the step
        // and prints the exchange.
        const bool planejou = p.isVisible() && p.Q_Paradas.RecordCount() == 3;
        if (!planejou) std::fprintf(stderr, "The route planner's exchange with Ravex:\n%s\n", qPrintable(p.monitoramento->memoRetorno->toPlainText()));
        return planejou;
    });
    c.shot("roteirizacao-ravex");
    walk.then("send the route's new load to Ravex as an invoiced trip", [=, &c] {
        // The new load's number is not fixed by the seed, so it is taken from the planner's own
        // monitoring form, before the planner is closed.
        const double romaneio = (*planejador)->monitoramento->vSequencialRomaneio;
        (*planejador)->close();
        *formRota = cria(romaneio);
        (*formRota)->btn_EnviaClick(nullptr);
        (*formRota)->Show();
        // The last change of layout in the walk, so the database is left on 'P'.
        erp::exec(c.conn, "UPDATE NORVA_VEN.PARAMETROS SET LAYOUT_INTEGRACAO = 'P' WHERE CODIGO_EMPRESA = 1");
        return (*formRota)->isVisible();
    });
    c.shot("roteirizacao-ravex-viagem");
    walk.then("close the trip-monitoring form", [=] {
        (*formRota)->close();
        return !(*formRota)->isVisible();
    });
    // The checks below need every step done. The forms are closed but still held, so their
    // progress text can go into the error messages.
    if (!walk.run(30000)) return false;

    auto valor = [&c](const char* sql) { return erp::scalar(c.conn, sql).toString(); };
    bool ok = true;
    const QString pf = valor("SELECT STATUS_MONITORAMENTO FROM NORVA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 9302");
    if (pf != QLatin1String("3")) {
        std::fprintf(stderr, "Load 9302 was not released by PathFind (state %s): %s\n", qPrintable(pf),
                     qPrintable((*formPathFind)->memoRetorno->toPlainText()));
        ok = false;
    }
    const QString smp = valor("SELECT STATUS_MONITORAMENTO || ' ' || ID_INTEGRACAO_APISUL FROM NORVA_VEN.ROMANEIO "
                              "WHERE SEQUENCIAL_ROMANEIO = 9303");
    // The value is the state, a blank and the id, such as "7 4512". The blank in the prefix keeps
    // a state like "71" from passing, and mid(2) in the closing message then leaves "4512".
    if (!smp.startsWith(QLatin1String("7 "))) {
        std::fprintf(stderr, "Load 9303 has no SMP at ApisulLog (%s): %s\n", qPrintable(smp),
                     qPrintable((*formApisul)->memoRetorno->toPlainText()));
        ok = false;
    }
    const QString viagem = valor("SELECT STATUS_MONITORAMENTO || ' ' || ID_VIAGEM_TRAFEGUS FROM NORVA_VEN.ROMANEIO "
                                 "WHERE SEQUENCIAL_ROMANEIO = 9304");
    if (!viagem.startsWith(QLatin1String("2 "))) {
        std::fprintf(stderr, "Load 9304 is no active trip at Trafegus (%s): %s\n", qPrintable(viagem),
                     qPrintable((*formTrafegus)->memoRetorno->toPlainText()));
        ok = false;
    }
    // Adds three counts into one number: 1 for the load itself and, to reach 5, 4 more among its
    // orders and invoices. A lower sum tells that an id is lacking but not where; the progress
    // text printed with it helps there.
    const QString ravexIds = valor("SELECT (SELECT COUNT(*) FROM NORVA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 9305 AND "
                                   "ID_VIAGEM_MONITORAMENTO IS NOT NULL) + (SELECT COUNT(*) FROM NORVA_VEN.PEDIDO WHERE SEQUENCIAL_ROMANEIO = 9305 "
                                   "AND ID_ENTREGA_MONITORAMENTO IS NOT NULL) + (SELECT COUNT(*) FROM NORVA_NFE.NOTA_FISCAL WHERE "
                                   "SEQUENCIAL_ROMANEIO = 9305 AND ID_INTEGRACAO_MONITORAMENTO IS NOT NULL) FROM DUAL");
    if (ravexIds != QLatin1String("5")) {
        std::fprintf(stderr, "Load 9305 is not all at Ravex (%s ids of 5): %s\n", qPrintable(ravexIds),
                     qPrintable((*formRavex)->memoRetorno->toPlainText()));
        ok = false;
    }
    // Reads the same load as the check above, but the state and protocol that the SOAP send leaves
    // on it.
    const QString soap = valor("SELECT STATUS_MONITORAMENTO || ' ' || PROTOCOLO_ENVIO_MONI FROM NORVA_VEN.ROMANEIO "
                               "WHERE SEQUENCIAL_ROMANEIO = 9305");
    if (!soap.startsWith(QLatin1String("A "))) {
        std::fprintf(stderr, "Load 9305 was not accepted by Ravex's SOAP trip service (%s)\n", qPrintable(soap));
        ok = false;
    }
    // Gives load, Ravex id, trip id and number of orders with a delivery id, as in "9400 77 812
    // 3". A missing trip id turns into "-" and is caught as " - ". The blank in " 3" keeps 13 from
    // passing. Loads with a Ravex id from earlier runs were deleted in the planning step, so the
    // new one is the row expected.
    const QString rota = valor("SELECT R.SEQUENCIAL_ROMANEIO || ' ' || R.ID_INTEGRACAO_RAVEX || ' ' || NVL(R.ID_VIAGEM_MONITORAMENTO, '-') || ' ' || "
                               "(SELECT COUNT(*) FROM NORVA_VEN.PEDIDO P WHERE P.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO AND "
                               "P.ID_ENTREGA_MONITORAMENTO IS NOT NULL) FROM NORVA_VEN.ROMANEIO R WHERE R.ID_INTEGRACAO_RAVEX IS NOT NULL");
    if (rota.isEmpty() || rota.contains(QLatin1String(" - ")) || !rota.endsWith(QLatin1String(" 3"))) {
        std::fprintf(stderr, "The route planned at Ravex is not a load sent as a trip (%s): %s\n", qPrintable(rota),
                     *formRota ? qPrintable((*formRota)->memoRetorno->toPlainText()) : "");
        ok = false;
    }
    // The secrets handed to the fakes all contain "demo-segredo", so one pattern finds any of
    // them. A secret added for another fake must contain it too, or this check and the next will
    // miss it.
    if (valor("SELECT COUNT(*) FROM NORVA_VEN.ROMANEIO WHERE XML_ENVIO_MONITORAMENTO LIKE '%demo-segredo%'") != QLatin1String("0")) {
        std::fprintf(stderr, "A secret reached the stored trip request.\n");
        ok = false;
    }
    // The same search over the call log, in the request, the answer and the message, since a
    // secret could be echoed in each of them.
    if (valor("SELECT COUNT(*) FROM NORVA_MAT.INTEGRACAO_LOG WHERE JSON_RETORNO LIKE '%demo-segredo%' "
              "OR JSON_ENVIO LIKE '%demo-segredo%' OR MENSAGEM_RETORNO LIKE '%demo-segredo%'") != QLatin1String("0")) {
        std::fprintf(stderr, "A secret reached the call log.\n");
        ok = false;
    }
    if (ok)
        std::printf("Load 9302 released by PathFind; load 9303 registered at ApisulLog as SMP %s; load 9304 active at Trafegus as "
                    "trip %s; load 9305 at Ravex (REST) and accepted by its SOAP trip service as trip %s; route planned at Ravex read as load %s "
                    "and sent as a trip\n",
                    qPrintable(smp.mid(2)), qPrintable(viagem.mid(2)), qPrintable(soap.mid(2)), qPrintable(rota.section(QLatin1Char(' '), 0, 0)));
    // The queued steps hold copies of these boxes, so the forms would otherwise outlive this
    // function. Emptying the boxes destroys them here, while db still has its connection.
    formPathFind->reset();
    formApisul->reset();
    formTrafegus->reset();
    formRavex->reset();
    formRota->reset();
    planejador->reset();
    return ok;
}

}  // namespace host::walk
