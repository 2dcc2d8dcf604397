// Printing on pre-printed forms: company 5 issues no NF-e. Its manager shows the printing bar;
// note 501 in typing is printed on its category's graphic layout through the print dialog into
// a PDF (its page as a PNG) after its number is confirmed, and is then printed; note 500,
// already printed, is cancelled whole ("Integral"). Like the expedition walk, the host shows
// the manager itself before it loads the module.

#include "walk/Walks.h"

#include "U_eDoc_Nativo.h"
#include "erp/Erp.h"
#include "erp/seed/SeedImpressaoFormulario.h"
#include "platform/data/Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>

namespace host::walk {

bool formularioWalk(Context& c)
{
    using edoc_manager::TF_eDoc_Nativo;
    using platform::data::Value;
    platform::data::Database db("Data_Base");
    // The host's connection is lent to "Data_Base" and has to be handed back on each way out: by
    // hand in the early return, by Frees afterwards.
    db.AdoptHandle(&c.conn);
    platform::data::Connection& conn = c.conn;
    erp::setSessionValue(conn, "EMPRESA", Value(1.0));
    // Only note 501 is looked for; its absence is taken to mean that the database was seeded
    // without company 5.
    if (erp::scalar(conn, "SELECT COUNT(*) FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {Value(erp::kNotaFormularioGrafico)})
            .toDouble() == 0) {
        std::fprintf(stderr, "The demo database has no company 5 notes: delete %s/erp-demo.db to seed it anew.\n",
                     qPrintable(c.demoDir));
        db.ReleaseHandle();
        return false;
    }
    // Both notes as the seed made them, whatever an earlier run did.
    const auto situacao = [&conn](int id) {
        // Queries the database at each call and keeps nothing, so the steps that hold a copy of
        // this lambda see the situation as it is when they run.
        return erp::scalar(conn, "SELECT SITUACAO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {Value(id)}).toString();
    };
    // Back to D, because the walk later takes A as the sign that the note was printed.
    erp::exec(conn, "UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = 'D' WHERE ID_NOTA_FISCAL = :1", {Value(erp::kNotaFormularioGrafico)});
    // Note 500 has to be in the printed state, with no cancellation data, for "Integral" to have
    // something to cancel. Left at C by an earlier run, it would satisfy the final step without
    // any cancellation. The cancellation rows are deleted below for the same fresh start.
    erp::exec(conn, "UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = 'A', DATA_CANCELAMENTO = NULL, JUSTIFICATIVA_CANCELAMENTO = NULL "
                    "WHERE ID_NOTA_FISCAL = :1",
              {Value(erp::kNotaFormularioImpressa)});
    erp::exec(conn, "DELETE FROM NORVA_NFE.NOTA_FISCAL_CANCELAMENTO WHERE ID_NOTA_FISCAL = :1", {Value(erp::kNotaFormularioImpressa)});

    auto* manager = platform::ui::CreateForm<TF_eDoc_Nativo>(nullptr);
    // The form is freed while the connection is still adopted, and the connection is released
    // after it. No demo authority is started in this walk, so there is none to stop.
    struct Frees {
        TF_eDoc_Nativo* f;
        platform::data::Database& db;
        ~Frees()
        {
            f->Free();
            db.ReleaseHandle();
        }
    } frees{manager, db};

    const QString pdf = QDir(c.demoDir).filePath(QStringLiteral("nota-formulario.pdf"));
    // An old PDF would make the later size test true before this run has printed.
    QFile::remove(pdf);
    Walk& walk = c.walk;
    walk.then("open the manager of company 5 on note 501", [manager] {
        later([manager] { manager->gerenciarNFe(erp::kNotaFormularioGrafico); });
        return true;
    });
    // The two panels are checked together: the printing bar must show and Panel1 must not.
    // isVisible is also false while the parent window is hidden, so the window is tested first.
    walk.then("the printing bar shows", [manager] {
        return window("F_eDoc_Nativo") != nullptr && manager->Pnl_Impressao->isVisible() && !manager->Panel1->isVisible();
    });
    c.shot("formulario-manager");
    walk.then("press Imprime", [manager] {
        later([manager] { manager->btnImprimeNota->Click(); });
        return true;
    });
    // Types the number but leaves the OK to a later step, so that the screenshot in between shows
    // the dialog filled in.
    walk.then("the number confirmation asks for 501", [] {
        QWidget* d = window("F_eDocValidaNumeroNota");
        if (!d) return false;
        typeInto(d, "Edit1", QStringLiteral("501"));
        return true;
    });
    c.shot("formulario-numero");
    walk.then("confirm the number (OK)", [] {
        QWidget* d = window("F_eDocValidaNumeroNota");
        if (!d) return false;
        later([d] { click(d, "SpeedButton2"); });
        return true;
    });
    walk.then("print into a PDF file", [pdf] { return printDialogToPdf(pdf); });
    // Needs both results: a PDF with content and the note moved from D to A. The file alone would
    // not show that the manager recorded the printing.
    walk.then("note 501 is printed", [pdf, situacao] {
        return QFileInfo(pdf).size() > 0 && situacao(erp::kNotaFormularioGrafico) == QLatin1String("A");
    });
    walk.then("close the manager (Esc)", [] {
        later([] {
            if (QWidget* m = window("F_eDoc_Nativo")) press(m, Qt::Key_Escape);
        });
        return true;
    });
    // Waits for the window to go before the same form is opened again on note 500. Closing must
    // leave the form object alive, since the following steps still use the pointer and only Frees
    // destroys it.
    walk.then("the manager closes", [] { return window("F_eDoc_Nativo") == nullptr; });
    walk.then("open the manager on the printed note 500", [manager] {
        later([manager] { manager->gerenciarNFe(erp::kNotaFormularioImpressa); });
        return true;
    });
    // The yes is prepared before the click that raises the question, and only once the manager is
    // open again.
    walk.then("press Integral and confirm", [manager, &walk] {
        if (!window("F_eDoc_Nativo")) return false;
        walk.yesToNext();
        later([manager] { manager->BtnCancelaIntegral->Click(); });
        return true;
    });
    walk.then("the cancellation dialog asks for the justification", [] {
        QWidget* d = window("F_eDocNFeCancelamento");
        if (!d) return false;
        typeInto(d, "MemoJustificativaCancelamento", QStringLiteral("Formulário rasurado na impressão"), true);
        return true;
    });
    c.shot("formulario-cancelamento");
    // In this dialog the button that confirms is B_Sair, whatever its name suggests.
    walk.then("confirm the justification (OK)", [] {
        QWidget* d = window("F_eDocNFeCancelamento");
        if (!d) return false;
        later([d] { click(d, "B_Sair"); });
        return true;
    });
    // The dialog must be closed and the situation must read C. The reset set it to A, so C can
    // only come from this cancellation.
    walk.then("note 500 is cancelled", [situacao] {
        return window("F_eDocNFeCancelamento") == nullptr && situacao(erp::kNotaFormularioImpressa) == QLatin1String("C");
    });
    c.shot("formulario-cancelada");
    walk.then("close the manager again (Esc)", [] {
        later([] {
            if (QWidget* m = window("F_eDoc_Nativo")) press(m, Qt::Key_Escape);
        });
        return true;
    });
    walk.then("the manager closes again", [] { return window("F_eDoc_Nativo") == nullptr; });
    if (!walk.run(90000)) return false;

    // The option -layout keeps the text placed as on the page, and "-" writes it to standard
    // output. When pdftotext does not start, the text is empty and the comparison below reports
    // it.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    const QString pagina = QString::fromUtf8(p.readAllStandardOutput());
    // Number 501 is printed with six digits, as 000501. The amount is searched in Brazilian
    // notation, 1.246,90 for 1246.90, so a change in number formatting fails here too.
    if (!pagina.contains(QStringLiteral("000501")) || !pagina.contains(QStringLiteral("CAIXA DE PAPELAO ONDULADO 40X30")) ||
        !pagina.contains(QStringLiteral("1.246,90"))) {
        std::fprintf(stderr, "Note 501's printed form does not read as expected:\n%s\n", qPrintable(pagina));
        return false;
    }
    // Passed without an extension, since pdftoppm adds ".png" to the name under -singlefile; the
    // same suffix is added when the screenshot is recorded.
    const QString png = QDir(c.demoDir).filePath(c.numbered("formulario-page1"));
    // A result other than 0 covers a conversion error as well as a program that could not be
    // started.
    if (QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("100"),
                                                       QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                       QStringLiteral("1"), QStringLiteral("-singlefile"), pdf, png}) != 0) {
        std::fprintf(stderr, "The printed form's page was not written: %s.png\n", qPrintable(png));
        return false;
    }
    c.addShot(png + QStringLiteral(".png"));
    std::printf("Company 5's note 501 printed on its form to %s and marked printed; note 500 cancelled whole\n", qPrintable(pdf));
    return true;
}

}  // namespace host::walk
