// An NF-e issued in EPEC contingency and transmitted later: the manager switched to EPEC,
// "Envia" sends the note's EPEC event to the demo's national environment and leaves the note
// in processing; back in normal mode the red panel's button opens the EPEC dialog, where the
// note is ticked and transmitted, and the demo's authority authorises it. Like the CT-e
// walk, the host shows the manager itself before it loads the module.

#include "walk/Walks.h"

#include "walk/AutoridadeDemo.h"

#include "edoc_control/U_eDocContingenciaEPEC.h"
#include "U_eDoc_Nativo.h"
#include "erp/Erp.h"
#include "erp/seed/SeedTx2.h"
#include "framework/U_NORVA.h"
#include "platform/data/Database.h"

#include <QTextEdit>

#include <cstdio>
#include <memory>

namespace host::walk {

namespace {

using platform::data::Value;

constexpr int kNota = 995990;   // the walk's own sale, number 10990, below the send walk's note that later walks take as the newest authorised

// Gives an empty string when the widget has no RichProgresso box, so a step searching the text for
// a phrase finds nothing and reports false instead of failing on a null pointer.
QString texto(QWidget* w)
{
    auto* box = child<QTextEdit>(w, "RichProgresso");
    return box ? box->toPlainText() : QString();
}

// The mode picked in the selector and confirmed, as the user does.
void escolheModo(edoc_manager::TF_eDoc_Nativo* m, Walk& walk, const QString& modo)
{
    // The yes is prepared before the mode changes, because comboModoCloseUp is what brings up the
    // confirmation. Armed afterwards, it would come too late for that question.
    walk.yesToNext();
    later([m, modo] {
        // Setting the text only selects the entry. The close-up handler is called by hand because
        // no list was dropped down and closed here.
        m->comboModo->setCurrentText(modo);
        m->comboModoCloseUp(m->comboModo);
    });
}

}  // namespace

bool epecWalk(Context& c)
{
    using edoc_manager::TF_eDoc_Nativo;
    namespace fiscal = platform::fiscal;
    platform::data::Database db("Data_Base");
    db.AdoptHandle(&c.conn);
    erp::setSessionValue(c.conn, "EMPRESA", Value(1.0));
    // Declared after db and before the manager's guard. Locals are destroyed in reverse order, so
    // the form goes first, then the adopted connection is released, then db itself ends. It also
    // covers the early return when the authority does not start.
    struct Solta {
        platform::data::Database& db;
        ~Solta() { db.ReleaseHandle(); }
    } solta{db};
    // A count of 0 means the walk's sale was never seeded in this database. Any other count takes
    // the branch that resets the existing row, so the seed does not insert the same id twice.
    if (erp::scalar(c.conn, "SELECT COUNT(*) FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {Value(kNota)}).toDouble() == 0)
        erp::seedTx2VendaSimples(c.conn, kNota);
    else  // a demo database walked before: the note is typed again
        erp::exec(c.conn, "UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = 'D', FORMA_EMISSAO = 1, NUMERO_PROTOCOLO = NULL, "
                          "DATA_AUTORIZACAO = NULL, NUMERO_RECIBO = NULL, ARQUIVO_NFE = NULL WHERE ID_NOTA_FISCAL = :1",
                  {Value(kNota)});

    auto autoridade = std::make_shared<AutoridadeDemo>();
    // Started before the form is created, so a failure here leaves no form to free and only the
    // connection to release.
    if (!autoridade->inicia(c.conn, c.demoDir)) {
        std::fprintf(stderr, "The EPEC walk could not start the demo's tax authority.\n");
        return false;
    }
    auto* manager = platform::ui::CreateForm<TF_eDoc_Nativo>(nullptr);
    // Company 1's parameters are loaded before the NF-e component is configured. The component
    // belongs to the form, so the form has to exist by then.
    edoc_control::CarregarParametrosEdoc(1);
    edoc_control::ConfigurarComponenteNFe(manager->spdNFe());
    // Frees the form before stopping the authority, so the manager is gone before the service it
    // talks to. The steps below hold the form as a raw pointer, which is valid only until this
    // guard runs; they must not be run after the function returns.
    struct Frees {
        TF_eDoc_Nativo* f;
        std::shared_ptr<AutoridadeDemo> a;
        ~Frees()
        {
            f->Free();
            a->termina();
        }
    } frees{manager, autoridade};

    Walk& walk = c.walk;
    walk.then("open the manager on the NF-e in typing", [manager] {
        later([manager] { manager->gerenciarNFe(kNota); });
        return true;
    });
    // An open window is not enough: the query must be active and hold a row, or the steps that
    // follow would have no note to send.
    walk.then("the NF-e tab lists the note", [manager] {
        return window("F_eDoc_Nativo") != nullptr && manager->Q_NFe.Active() && !manager->Q_NFe.IsEmpty();
    });
    walk.then("pick the EPEC mode and confirm", [manager, &walk] {
        escolheModo(manager, walk, QStringLiteral("EPEC"));
        return true;
    });
    // Looks at the component's own mode and not at the combo's text, since the text changes before
    // the confirmation is answered. The first contingency reason is selected before "Envia" is
    // clicked, so the send finds one chosen.
    walk.then("the component is in EPEC; pick the contingency reason and press \"Envia\"", [manager] {
        if (manager->spdNFe().ModoOperacao() != fiscal::TModoOperacao::moEPEC || window("F_eDoc_Nativo") == nullptr)
            return false;
        manager->ComboBoxMotivoContingencia->SetItemIndex(0);
        later([manager] { manager->btnEnvia->Click(); });
        return true;
    });
    // Shared by the progress steps and the error messages after the run. Each reading replaces the
    // one before, so a walk that stops prints the last text seen.
    auto log = std::make_shared<QString>();
    // Both phrases are required: the note reported as issued in EPEC and the mention of its EPEC
    // protocol. One alone leaves the step unfinished.
    walk.then("the progress box shows the note issued in EPEC", [manager, log] {
        *log = texto(manager);
        return log->contains(QStringLiteral("NFe emitida em Contingência EPEC")) &&
               log->contains(QStringLiteral("protocolo do EPEC"));
    });
    c.shot("epec-sent");
    walk.then("back to the normal mode", [manager, &walk] {
        escolheModo(manager, walk, QStringLiteral("Normal"));
        return true;
    });
    // Waits until the component itself is back in moNormal. Pressed earlier, the button would act
    // while the component was still in EPEC mode.
    walk.then("press the EPEC button of the red panel", [manager] {
        if (manager->spdNFe().ModoOperacao() != fiscal::TModoOperacao::moNormal) return false;
        later([manager] { manager->btnContingencia->Click(); });
        return true;
    });
    // The cast gives access to the dialog's query and yields null both when the window is absent
    // and when it is of another class. All notes are unticked first, so other EPEC notes in the
    // demo database are not transmitted along with this one. Repeating the step does no harm,
    // because it starts from the same unticked list.
    walk.then("the EPEC dialog lists the note; only it ticked", [] {
        auto* d = qobject_cast<edoc_control::TF_eDocContingenciaEPEC*>(window("F_eDocContingenciaEPEC"));
        if (!d || !d->Q_Nota.Active()) return false;
        d->b_DesmarcarTodos->Click();
        if (!d->Q_Nota.Locate("ID_NOTA_FISCAL", {Value(kNota)})) return false;
        d->Q_Nota.Edit();
        d->Q_Nota.FieldByName("SEL").SetAsInteger(1);
        d->Q_Nota.Post();
        return true;
    });
    c.shot("epec-dialog");
    walk.then("press \"Transmitir\"", [] {
        QWidget* d = window("F_eDocContingenciaEPEC");
        if (!d) return false;
        later([d] { click(d, "B_Grava"); });
        return true;
    });
    // Reads the dialog's progress box, not the manager's, into the same shared string. The EPEC
    // text of the earlier step is replaced, so the phrases found here come from this transmission.
    walk.then("the dialog's progress ends the run with the authorisation", [log] {
        QWidget* d = window("F_eDocContingenciaEPEC");
        *log = texto(d);
        return log->contains(QStringLiteral("Processo Concluído")) && log->contains(QStringLiteral("Autorizado o uso da NF-e"));
    });
    c.shot("epec-transmitted");
    // Escape goes to the dialog first and then to the manager beneath it. Each window is looked up
    // when its turn comes, so one that has already closed is skipped.
    walk.then("close the dialog (Esc) and the manager (Esc)", [] {
        later([] {
            if (QWidget* d = window("F_eDocContingenciaEPEC")) press(d, Qt::Key_Escape);
            if (QWidget* m = window("F_eDoc_Nativo")) press(m, Qt::Key_Escape);
        });
        return true;
    });
    walk.then("the manager closes", [] { return window("F_eDoc_Nativo") == nullptr; });
    if (!walk.run(60000)) {
        std::fprintf(stderr, "The EPEC walk stopped; the last progress read:\n%s\n", qPrintable(*log));
        return false;
    }
    // The column name is joined into the SQL because a bind parameter can stand only for a value.
    // Pass fixed column names here, as the calls below do; the note's id is still bound.
    const auto coluna = [&](const char* nome) {
        return erp::scalar(c.conn, std::string("SELECT ") + nome + " FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1",
                           {Value(kNota)})
            .toString();
    };
    const double forma =
        erp::scalar(c.conn, "SELECT FORMA_EMISSAO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {Value(kNota)}).toDouble();
    // The form of issue must be 4 although the reset put 1 there and the transmission ran in
    // normal mode: the note has to keep the form it was issued with. Situation A and a filled
    // protocol prove the authorisation, and the reset cleared the protocol, so an earlier run's
    // value cannot pass.
    if (coluna("SITUACAO") != QLatin1String("A") || forma != 4 ||
        coluna("NUMERO_PROTOCOLO").isEmpty()) {
        std::fprintf(stderr, "The EPEC note was not authorised (situation %s, form %g):\n%s\n", qPrintable(coluna("SITUACAO")),
                     forma, qPrintable(*log));
        return false;
    }
    std::printf("NF-e 10990 issued in EPEC and authorised in normal mode, protocol %s\n", qPrintable(coluna("NUMERO_PROTOCOLO")));
    return true;
}

}  // namespace host::walk
