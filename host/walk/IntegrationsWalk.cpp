// The outside-service integrations on the demo's fakes (https on loopback, their certificates
// issued by a test authority the module is told to trust): a payment link created for
// order 9301 at the card acquirer and its payment read, then load list 9301 sent to the
// traceability service, and the console's call log shown. The host drives the clients itself
// before it loads the module, as it does the payable titles; the managers' romaneio send
// calls them too (ServicosExternosWalk.cpp).

#include "walk/Walks.h"

#include "erp/Erp.h"
#include "erp/PkiTeste.h"
#include "fakes/checkout/FakeCheckout.h"
#include "fakes/safetrace/FakeSafeTrace.h"
#include "integrations/Cielo.API.Checkout.h"
#include "integrations/U_IntegracaoSafeTrace.h"
#include "platform/data/Database.h"
#include "platform/data/Field.h"
#include "platform/data/Query.h"
#include "platform/ui/Controls.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>

namespace host::walk {

namespace {

// The console's call log as a table, with the progress box of the traceability send below.
class LogIntegracao : public QWidget {
public:
    // The label, table and progress box are created as children of this widget, so Qt deletes them
    // with it and the two public pointers are valid as long as it lives. The progress box can be
    // written to before the window is shown.
    LogIntegracao()
    {
        setObjectName(QStringLiteral("F_LogIntegracao"));
        setWindowTitle(QStringLiteral("Integrações - Log de chamadas"));
        auto* l = new QVBoxLayout(this);
        auto* titulo = new QLabel(QStringLiteral("Log de integração (norva_mat.integracao_log)"), this);
        titulo->setObjectName(QStringLiteral("lblTitulo"));
        l->addWidget(titulo);
        tabela = new QTableWidget(this);
        tabela->setObjectName(QStringLiteral("grdLog"));
        tabela->verticalHeader()->hide();
        l->addWidget(tabela);
        progresso = new platform::ui::ProgressLog(this, QStringLiteral("reProgresso"));
        progresso->setMinimumHeight(110);
        l->addWidget(progresso);
    }

    // Fills the table with the newest calls and then fits the window to it. It reads the log once,
    // so rows written afterwards appear only on another call.
    void carrega()
    {
        platform::data::Query q;
        q.SQL.Add("select l.id_integracao_log, r.nome_recurso, l.timestamp_log, l.identificador, l.chave, l.situacao,");
        // The answer is cut to its first 60 characters, because the columns are later widened to
        // their contents and a whole JSON would stretch the window.
        q.SQL.Add("       substr(l.json_retorno, 1, 60) retorno");
        q.SQL.Add("  from norva_mat.integracao_log l");
        q.SQL.Add("  join norva_mat.integracao_recurso r on r.id_integracao_recurso = l.id_integracao_recurso");
        // Newest first, so the limit of eight rows below keeps the latest calls and drops the
        // oldest.
        q.SQL.Add(" order by l.id_integracao_log desc");
        q.Open();
        // Seven headings for the seven selected columns, matched by position alone. A column added
        // to or moved in the query needs the same change here.
        const QStringList titulos = {"Id", "Recurso", "Momento", "Operação", "Chave", "Situação", "Retorno"};
        tabela->setColumnCount(int(titulos.size()));
        tabela->setHorizontalHeaderLabels(titulos);
        int linha = 0;
        // The row count grows with the rows read: 3 log rows give 3 lines, 12 give 8. setItem
        // needs the row to exist, so the count is raised first. The table takes ownership of the
        // items.
        for (; !q.Eof() && linha < 8; q.Next(), ++linha) {
            tabela->setRowCount(linha + 1);
            for (int c = 0; c < q.FieldCount(); ++c)
                tabela->setItem(linha, c, new QTableWidgetItem(q.Fields(c).AsString()));
        }
        tabela->resizeColumnsToContents();
        tabela->resizeRowsToContents();
        // Measured after the columns and rows are fitted, since the header lengths are then the
        // real totals. With columns adding up to 1000 and a frame of 1, the table gets 1000 + 2 +
        // 24 = 1026 and the window 1050; narrower tables still get a window of 900. The 200 added
        // to the height leaves room for the title and the progress box.
        const int largura = tabela->horizontalHeader()->length() + 2 * tabela->frameWidth() + 24;
        const int altura = tabela->horizontalHeader()->height() + tabela->verticalHeader()->length() + 2 * tabela->frameWidth() + 4;
        tabela->setMinimumSize(largura, altura);
        resize(std::max(largura + 24, 900), altura + 200);
    }

    QTableWidget* tabela;
    platform::ui::ProgressLog* progresso;
};

}  // namespace

bool integrationsWalk(Context& c) {
    platform::data::Database db("Data_Base");
    db.AdoptHandle(&c.conn);
    // Runs on each return. Besides giving the connection back, it removes the environment
    // variable, so trust in the test authority does not outlast the walk in this process.
    struct Solta {
        platform::data::Database& db;
        ~Solta() {
            db.ReleaseHandle();
            qunsetenv("NORVA_INTEGRACAO_CA_BUNDLE");
        }
    } solta{db};

    // The fakes' certificates, and the authority the module trusts for them.
    const erp::ParPem ac = erp::criaAutoridadeTeste(QStringLiteral("Autoridade de teste das integracoes"));
    const erp::ParPem servidor = erp::emiteCertificadoTeste(ac, QStringLiteral("127.0.0.1"), erp::UsoCertificado::Servidor);
    const QString bundle = QDir(c.demoDir).filePath(QStringLiteral("integracoes-ca.pem"));
    QFile f(bundle);
    // Comparing the number of bytes written also catches a partial write, which would leave a
    // bundle that cannot be parsed.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(ac.certificado) != ac.certificado.size()) {
        std::fprintf(stderr, "Cannot write %s.\n", qPrintable(bundle));
        return false;
    }
    // Closing writes out what QFile still holds in its buffer. The clients open the bundle by its
    // path, so it has to be complete before the variable names it.
    f.close();
    qputenv("NORVA_INTEGRACAO_CA_BUNDLE", QFile::encodeName(bundle));
    const fakes::rest::CertificadoServidor tls{servidor.certificado, servidor.chave};
    // Both secrets begin with "demo-segredo", the text that the check of the call log searches for
    // at the end. A secret without that beginning would escape the check.
    auto adquirente = std::make_shared<fakes::checkout::FakeCheckout>("demo-cliente", "demo-segredo-checkout", &tls);
    auto rastreio = std::make_shared<fakes::safetrace::FakeSafeTrace>("demo-rastreio", "demo-segredo-rastreio", &tls);
    // The console and the company's settings point at the fakes, as an administrator sets them.
    erp::exec(c.conn, "UPDATE NORVA_MAT.INTEGRACAO_API SET URL = :1 WHERE ID_INTEGRACAO_API = 40",
              {platform::data::Value(adquirente->url())});
    erp::exec(c.conn, "UPDATE NORVA_VEN.PARAMETROS SET URL_SAFE_TRACE = :1 WHERE CODIGO_EMPRESA = 1",
              {platform::data::Value(rastreio->url() + "/safetrace/envio")});

    auto log = std::make_shared<LogIntegracao>();
    // Collects one entry for each operation, in order: link created, payment read, load list sent.
    // They are judged together after the run.
    auto resultados = std::make_shared<QStringList>();
    Walk& walk = c.walk;
    // The order matters: creating the link stores its id in the order, that id tells the acquirer
    // which link to mark as paid, and only then is the payment read. Asked before the outcome was
    // set, the acquirer would not yet report it as paid.
    walk.then("create the payment link of order 9301 at the acquirer", [resultados, adquirente] {
        integrations::TCieloCheckout checkout;
        QString retorno;
        *resultados << checkout.CriarLinkPagamento(QStringLiteral("9301"), retorno);
        const QString link = erp::scalar(*platform::data::Database::find("Data_Base")->Handle(),
                                         "SELECT ID_LINK FROM NORVA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = 9301")
                                 .toString();
        adquirente->desfecho(link, fakes::checkout::Desfecho::Pago);   // the customer pays
        *resultados << checkout.ConsultarPagamentoIDLink(QStringLiteral("9301"), retorno);
        return true;
    });
    // Writes the progress into the log window before it is shown, so the text is already there
    // when it opens.
    walk.then("send load list 9301 to the traceability service", [resultados, log] {
        using namespace platform::ui;
        integrations::ExibirLogRichEdit(log->progresso, QString(), clBlack);
        integrations::ExibirLogRichEdit(log->progresso, QStringLiteral("Iniciando o envio do XML da Safe Trace... Romaneio: 9301"),
                                        clBlack);
        // An ESafeTrace becomes a red line and an entry in the results, and the step still returns
        // true. The walk thus goes on to show the call log, and the failure is reported after the
        // run, when the entry differs from "OK".
        try {
            integrations::EnviarRomaneioSafeTrace(QString(), true, 9301, 1);
            integrations::ExibirLogRichEdit(log->progresso, QStringLiteral("Envio do XML Concluído!"), clGreen);
            *resultados << QStringLiteral("OK");
        } catch (const integrations::ESafeTrace& e) {
            integrations::ExibirLogRichEdit(log->progresso, e.texto(), clRed);
            *resultados << e.texto();
        }
        return true;
    });
    // Comes after both services were called, so their rows are in the log. The table is filled
    // before show, so the window opens at its final size.
    walk.then("show the call log", [log] {
        log->carrega();
        log->show();
        return log->isVisible();
    });
    c.shot("integracoes-log");
    // Closing only hides the window, as it is not set to delete itself; the shared pointer keeps
    // it for the visibility test.
    walk.then("close the call log", [log] {
        log->close();
        return !log->isVisible();
    });
    if (!walk.run(30000)) return false;

    auto valor = [&c](const char* sql) { return erp::scalar(c.conn, sql).toString(); };
    // The whole list is compared, so a missing or extra entry fails like a wrong one. From here on
    // a failure only clears ok, and the remaining checks still run and print their own messages.
    bool ok = *resultados == QStringList{"OK", "OK", "OK"};
    if (!ok) std::fprintf(stderr, "The integrations did not all succeed: %s\n", qPrintable(resultados->join(" | ")));
    // Four columns joined by slashes, as in ID/URL/A/A. The URL has slashes of its own, so only
    // the two ends are read: the closing "/A/A" for the situations and the first section for the
    // link's id.
    const QString pedido = valor("SELECT ID_LINK || '/' || URL_LINK || '/' || SITUACAO || '/' || CARTAO_SITUACAO "
                                 "FROM NORVA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = 9301");
    if (!pedido.endsWith(QStringLiteral("/A/A"))) {
        std::fprintf(stderr, "Order 9301 was not paid by card: %s\n", qPrintable(pedido));
        ok = false;
    }
    if (valor("SELECT SITUACAO FROM NORVA_VEN.SAFETRACE WHERE SEQUENCIAL_ROMANEIO = 9301") != QLatin1String("E")) {
        std::fprintf(stderr, "Load list 9301 was not marked sent to the traceability service.\n");
        ok = false;
    }
    // The emptiness test comes first because back() on an empty container is undefined. The last
    // request must carry both the box's id and its protein type, which shows that the order's data
    // went out and not just an empty envelope.
    if (rastreio->requisicoes().empty() || !rastreio->requisicoes().back().corpo.contains("<idCaixa>7891000930011</idCaixa>") ||
        !rastreio->requisicoes().back().corpo.contains("<tipoProteina>BOVINO</tipoProteina>")) {
        std::fprintf(stderr, "The traceability service did not receive order 9301's boxes.\n");
        ok = false;
    }
    // Looks for the common beginning of both secrets in the data sent, the data returned and the
    // message. The count is compared as text, so "0" is the one result that passes.
    if (valor("SELECT COUNT(*) FROM NORVA_MAT.INTEGRACAO_LOG WHERE JSON_RETORNO LIKE '%demo-segredo%' "
              "OR JSON_ENVIO LIKE '%demo-segredo%' OR MENSAGEM_RETORNO LIKE '%demo-segredo%'") != QLatin1String("0")) {
        std::fprintf(stderr, "A secret reached the call log.\n");
        ok = false;
    }
    if (ok)
        std::printf("Order 9301: payment link %s paid; load list 9301 sent to the traceability service (%d log rows)\n",
                    qPrintable(pedido.section('/', 0, 0)), valor("SELECT COUNT(*) FROM NORVA_MAT.INTEGRACAO_LOG").toInt());
    return ok;
}

}  // namespace host::walk
