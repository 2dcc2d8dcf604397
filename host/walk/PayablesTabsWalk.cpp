// A payable title's further tabs: a walk-made title opened for a change, three instalments
// generated from it, an occurrence and an attachment added to the last one, a payment of it
// given a receipt (previewed, written to a PDF and its page to a PNG), and its payment
// history shown; the rows checked in the database.

#include "walk/ListaTitulos.h"
#include "walk/Walks.h"

#include "erp/Erp.h"
#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_DataPagamento.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "platform/data/Database.h"
#include "platform/report/Report.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Form.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>

#include <cmath>
#include <cstdio>

namespace host::walk {

namespace {
using platform::data::Value;
// A NULL result is turned into 0, so an aggregate such as SUM over no matching rows, which SQL
// gives as NULL, can be compared as a plain number by the steps and by the closing checks.
double numero(platform::data::Connection& conn, const char* sql, std::vector<Value> args = {}) {
    const Value v = erp::scalar(conn, sql, args);
    return v.isNull() ? 0 : v.toDouble();
}
}  // namespace

// The calls to walk.then set up the steps, and walk.run near the end carries them out. The lambdas
// hold references and pointers to locals of this function, so these must stay alive until the run
// returns. The checks after it read the database directly instead of trusting what the forms
// displayed.
bool payablesTabsWalk(Context& c) {
    platform::data::Connection& conn = c.conn;
    // Each run starts from its own source title PARC-1, copied from D-1001, with none of its instalments.
    for (const char* sql : {"DELETE FROM NORVA_FIN.HISTORICO_OCORRENCIA WHERE SEQUENCIAL_TITULO_PAGAR IN "
                            "(SELECT SEQUENCIAL_TITULO_PAGAR FROM NORVA_FIN.TITULO_PAGAR WHERE NUMERO_TITULO LIKE 'PARC-%')",
                            "DELETE FROM NORVA_FIN.TITULO_PAGAR_ANEXOS WHERE SEQUENCIAL_TITULO_PAGAR IN "
                            "(SELECT SEQUENCIAL_TITULO_PAGAR FROM NORVA_FIN.TITULO_PAGAR WHERE NUMERO_TITULO LIKE 'PARC-%')",
                            "DELETE FROM NORVA_FIN.PAGAMENTO_TITULO WHERE SEQUENCIAL_TITULO_PAGAR IN "
                            "(SELECT SEQUENCIAL_TITULO_PAGAR FROM NORVA_FIN.TITULO_PAGAR WHERE NUMERO_TITULO LIKE 'PARC-%')",
                            "DELETE FROM NORVA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR IN "
                            "(SELECT SEQUENCIAL_TITULO_PAGAR FROM NORVA_FIN.TITULO_PAGAR WHERE NUMERO_TITULO LIKE 'PARC-%')",
                            "DELETE FROM NORVA_FIN.TITULO_PAGAR WHERE NUMERO_TITULO LIKE 'PARC-%'"})
        erp::exec(conn, sql);
    // One above the highest key in the table, read after the deletions: with 57 as the highest,
    // the source title gets 58. On an empty table NVL makes it 1.
    const double source = numero(conn, "SELECT NVL(MAX(SEQUENCIAL_TITULO_PAGAR), 0) + 1 FROM NORVA_FIN.TITULO_PAGAR");
    // The company, supplier and title kind come from D-1001, while the number, value and dates are
    // set here. Without a D-1001 the INSERT succeeds with no row, and the walk has no PARC-1 to
    // open. The value 1234.56 is repeated in cents in the last check, so the two must change
    // together.
    erp::exec(conn,
              "INSERT INTO NORVA_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, CODIGO_EMPRESA_LOCAL, CODIGO_FORNECEDOR, "
              "SEQUENCIAL_ESPECIE_TITULO, NUMERO_TITULO, VALOR, ORIGEM, CODIGO_INDICE, DATA_EMISSAO, DATA_VENCIMENTO_ORIGINAL, "
              "DATA_VENCIMENTO, SITUACAO_APROVACAO) SELECT :1, CODIGO_EMPRESA, CODIGO_EMPRESA_LOCAL, CODIGO_FORNECEDOR, "
              "SEQUENCIAL_ESPECIE_TITULO, 'PARC-1', 1234.56, 'D', 1, TRUNC(SYSDATE), TRUNC(SYSDATE) + 30, TRUNC(SYSDATE) + 30, 'N' "
              "FROM NORVA_FIN.TITULO_PAGAR WHERE NUMERO_TITULO = 'D-1001'",
              {Value(source)});
    // The sequence past every key, the walk's source included.
    while (numero(conn, "SELECT NORVA_FIN.SQ_TITULO_PAGAR.NEXTVAL FROM DUAL") <= source) {}

    ListaTitulos titulos(conn);
    payables::TF_Titulo_Pagar* list = titulos.list;
    // One detail object serves both openings of the title. Steps use d to read its queries, and
    // detail() to find out whether its window is showing.
    payables::TF_Titulo_Pagar_Detalhe* d = list->F_Titulo_Pagar_Detalhe;
    auto detail = [] { return window("F_Titulo_Pagar_Detalhe"); };
    Walk& walk = c.walk;
    auto shot = [&](const char* step) { c.shot(step); };
    const QString anexo = c.demoDir + "/anexo-titulo.txt";
    {
        // The inner block destroys f, which closes the file and writes out its 38 bytes before a
        // step attaches it.
        QFile f(anexo);
        if (f.open(QIODevice::WriteOnly)) f.write("Comprovante de entrega do fornecedor.\n");
    }
    // The click goes through later() instead of being made inside the step, because a click that
    // runs a modal dialog does not return until that dialog closes. The step after it waits for
    // the window.
    auto open = [list, &titulos](double key) {
        titulos.abreNaChave(key);
        later([list] { list->B_Altera->Click(); });
        return true;
    };
    walk.then("open title PARC-1 for a change", [open, source] { return open(source); });
    walk.then("the title detail shows", [detail] { return detail() != nullptr; });
    walk.then("press \"Gerar Parcelas\"", [detail] {
        later([detail] { click(detail(), "b_parcela"); });
        return true;
    });
    walk.then("the instalment dialog shows", [] { return window("F_GerarParcelasContasPagar") != nullptr; });
    walk.then("ask for three instalments", [] {
        typeInto(window("F_GerarParcelasContasPagar"), "Edit1", "3");
        return true;
    });
    shot("payables-instalments-dialog");
    walk.then("generate them (OK, confirmed)", [&walk] {
        // The yes is arranged before the click, so that it is already in place when the
        // confirmation comes up.
        walk.yesToNext();
        later([] { click(window("F_GerarParcelasContasPagar"), "B_OK"); });
        return true;
    });
    // The new titles continue the numbering of PARC-1, so the source itself is left out of the
    // count. The database is asked, not the dialog.
    walk.then("three instalments are stored", [&conn] {
        return numero(conn, "SELECT COUNT(*) FROM NORVA_FIN.TITULO_PAGAR WHERE NUMERO_TITULO IN ('PARC-2', 'PARC-3', 'PARC-4')") == 3;
    });
    walk.then("close the instalment dialog", [] {
        // The step asks for the close and returns false while the window is there. It returns true
        // when a later look finds no window, so the following steps do not start behind an open
        // dialog.
        if (QWidget* w = window("F_GerarParcelasContasPagar")) {
            later([w] { click(w, "B_Sair"); });
            return false;
        }
        return true;
    });
    // The detail was opened on PARC-1 and must have moved to PARC-4 by now. The occurrence and the
    // attachment are added to whichever title it is on, and the closing checks look for them under
    // PARC-4.
    walk.then("the detail shows the last instalment", [d] {
        return d->MainTable && d->MainTable->FieldByName("NUMERO_TITULO").AsString() == "PARC-4";
    });
    walk.then("show its occurrences", [detail] {
        showTab(detail(), "PageControl1", "TabSheet5");
        later([detail] { click(detail(), "b_add_ocorrencia"); });
        return true;
    });
    walk.then("the occurrence dialog shows", [] { return window("F_Titulo_Pagar_Detalhe_Ocorrencia") != nullptr; });
    walk.then("type an occurrence: contact with the supplier", [] {
        QWidget* o = window("F_Titulo_Pagar_Detalhe_Ocorrencia");
        typeInto(o, "DBEdit1", "2");
        typeInto(o, "DBMemo1", QString::fromUtf8("Fornecedor avisado das parcelas."), true);
        return true;
    });
    shot("payables-occurrence-dialog");
    // The unary plus turns the lambda into a plain function pointer. This compiles as long as the
    // lambda captures nothing.
    gravaComCtrlS(walk, "the occurrence", +[] { return window("F_Titulo_Pagar_Detalhe_Ocorrencia"); });
    walk.then("the tab lists the occurrence", [d] { return d->Q_HistoricoOcorrencia.RecordCount() == 1; });
    shot("payables-occurrences-tab");
    walk.then("show its attachments and add one", [detail] {
        showTab(detail(), "PageControl1", "tabAnexos");
        later([detail] { click(detail(), "B_AdicionaAnexos"); });
        return true;
    });
    walk.then("the attachment dialog shows", [] { return window("F_Titulo_Pagar_Detalhe_Anexos") != nullptr; });
    walk.then("choose the file", [] {
        later([] { click(window("F_Titulo_Pagar_Detalhe_Anexos"), "B_Anexo"); });
        return true;
    });
    walk.then("pick it in the file dialog", [anexo] {
        // The cast gives null when no modal widget is active or when it is another kind of dialog,
        // and the step then returns false without touching anything.
        auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dlg) return false;
        // Typed into the dialog's file-name box, as a user would.
        dlg->setDirectory(QFileInfo(anexo).absolutePath());
        // The bare file name is enough here because the directory was set just before. A dialog
        // without a child of this name skips the typing and relies on selectFile.
        if (auto* nome = dlg->findChild<QLineEdit*>("fileNameEdit")) nome->setText(QFileInfo(anexo).fileName());
        dlg->selectFile(anexo);
        // Queued, so accept runs from the event loop after this step has returned.
        QMetaObject::invokeMethod(dlg, "accept", Qt::QueuedConnection);
        return true;
    });
    walk.then("describe it", [d] {
        QWidget* a = window("F_Titulo_Pagar_Detalhe_Anexos");
        // The description waits until the file dialog is no longer the active modal widget and the
        // chosen file's name has reached the query.
        if (!a || qobject_cast<QFileDialog*>(QApplication::activeModalWidget())
            || d->Q_TituloPagarAnexos.FieldByName("NOME_ARQUIVO").AsString().isEmpty())
            return false;
        typeInto(a, "edtDescricao", QString::fromUtf8("Comprovante de entrega"), true);
        return true;
    });
    shot("payables-attachment-dialog");
    gravaComCtrlS(walk, "the attachment", +[] { return window("F_Titulo_Pagar_Detalhe_Anexos"); });
    walk.then("the tab lists the attachment", [d] { return d->Q_TituloPagarAnexos.RecordCount() == 1; });
    shot("payables-attachments-tab");
    walk.then("leave the title (Sair)", [detail] {
        later([detail] { click(detail(), "B_Sair"); });
        return true;
    });
    walk.then("the title detail closes", [detail] { return detail() == nullptr; });

    // A payment of the last instalment, and its receipt.
    auto last = std::make_shared<double>(0);
    // The key is looked up when the step runs, since PARC-4 does not exist while the steps are
    // being set up. The detail is closed at this point, and its next opening shows the payment.
    walk.then("the last instalment is paid 500,00 (by the bank, as the ERP would)", [&conn, last] {
        *last = numero(conn, "SELECT SEQUENCIAL_TITULO_PAGAR FROM NORVA_FIN.TITULO_PAGAR WHERE NUMERO_TITULO = 'PARC-4'");
        // MAX without GROUP BY yields one row even from an empty table, so the first payment gets
        // id 1. The amounts agree: 500 plus 2.50 makes 502.50.
        erp::exec(conn,
                  "INSERT INTO NORVA_FIN.PAGAMENTO_TITULO (ID_PAGAMENTO_TITULO, SEQUENCIAL_TITULO_PAGAR, DATA_PAGAMENTO, VALOR_BRUTO, "
                  "ACRESCIMO1, VALOR_LIQUIDO, CODIGO_INDICE, USUARIO, DATA_CRIACAO) "
                  "SELECT NVL(MAX(ID_PAGAMENTO_TITULO), 0) + 1, :1, TRUNC(SYSDATE), 500, 2.5, 502.5, 1, USER, SYSDATE "
                  "FROM NORVA_FIN.PAGAMENTO_TITULO",
                  {Value(*last)});
        return *last > 0;
    });
    walk.then("select it in the list and press \"Recibo\"", [list, &titulos, last] {
        titulos.abreNaChave(*last);
        // The list was just opened on the key of PARC-4, so its first row is taken as that title.
        list->DBGrid1->selectRow(0);
        later([list] { list->B_ReciboClick(list->B_Recibo); });
        return true;
    });
    walk.then("the receipt preview shows", [] { return window("F_Preview") != nullptr; });
    const QString pdf = c.demoDir + "/recibo-titulo.pdf";
    // The path has no extension because pdftoppm adds .png itself, as the addShot call below
    // expects.
    const QString page1 = c.demoDir + "/" + c.numbered("payables-receipt-page1");
    walk.then("write the receipt to a PDF and its page to a PNG", [list, pdf, page1, &c] {
        platform::report::Report* r = list->F_Titulo_Pagar_DataPagamento->UltimoRecibo();
        if (!r || !r->ExportPdf(pdf)) return false;
        QProcess png;
        // Page 1 alone is drawn, at 80 dpi. With -singlefile no page number is added to the output
        // name, so the picture's path is known beforehand.
        png.start("pdftoppm", {"-png", "-r", "80", "-f", "1", "-l", "1", "-singlefile", pdf, page1});
        // waitForFinished also returns false when the program could not be started, so a missing
        // pdftoppm fails the step just as a timeout of 30 seconds does.
        if (!png.waitForFinished(30000) || png.exitCode() != 0) return false;
        c.addShot(page1 + ".png");
        std::printf("Receipt of PARC-4: %s\n", qPrintable(pdf));
        return true;
    });
    walk.then("close the preview", [] {
        if (QWidget* p = window("F_Preview")) {
            later([p] { press(p, Qt::Key_Escape); });
            return false;
        }
        return true;
    });
    // The pointer is captured, not the number: the value is still 0 during set-up and is filled in
    // by the payment step.
    walk.then("open the last instalment again", [open, last] { return open(*last); });
    walk.then("the title detail shows again", [detail] { return detail() != nullptr; });
    walk.then("show its payment history", [detail, d] {
        showTab(detail(), "PageControl1", "TabSheet3");
        // The one payment expected is the row inserted above, as payments of earlier PARC titles
        // were deleted at the start.
        return d->Q_Baixa.RecordCount() == 1;
    });
    shot("payables-payment-history");
    walk.then("leave the title (Sair) again", [detail] {
        later([detail] { click(detail(), "B_Sair"); });
        return true;
    });
    walk.then("the title detail closes again", [detail] { return detail() == nullptr; });
    if (!walk.run(30000)) return false;

    const double occurrences = numero(conn, "SELECT COUNT(*) FROM NORVA_FIN.HISTORICO_OCORRENCIA WHERE SEQUENCIAL_TITULO_PAGAR = :1", {Value(*last)});
    const Value bytes = erp::scalar(conn, "SELECT ARQUIVO FROM NORVA_FIN.TITULO_PAGAR_ANEXOS WHERE SEQUENCIAL_TITULO_PAGAR = :1", {Value(*last)});
    const double instalments = numero(conn, "SELECT SUM(VALOR) FROM NORVA_FIN.TITULO_PAGAR WHERE NUMERO_TITULO IN ('PARC-2', 'PARC-3', 'PARC-4')");
    // Each instalment carries the full value of PARC-1, not a third of it: 3 times 1234.56 is
    // 3703.68, or 370368 cents. Rounding to whole cents keeps binary fractions from upsetting the
    // comparison.
    if (occurrences != 1 || bytes.isNull() || bytes.toBytes().isEmpty() || std::llround(instalments * 100) != 3 * 123456) {
        std::fprintf(stderr, "PARC-4: %g occurrence(s), attachment %s, instalments adding up to %.2f.\n", occurrences,
                     bytes.isNull() ? "missing" : "stored", instalments);
        return false;
    }
    // The cast makes the size match %lld whatever integer type size() returns.
    std::printf("PARC-1: three instalments generated; PARC-4 has an occurrence, an attachment (%lld bytes) and a receipt.\n",
                static_cast<long long>(bytes.toBytes().size()));
    return true;
}

}  // namespace host::walk
