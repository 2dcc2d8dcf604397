// The manager's romaneio entry: two notes of the demo romaneio ticked, one in typing and one
// authorised, "Envia" pressed, and its warning refusing the selection shown. Nothing in the
// module opens the romaneio entry yet (the module's way in is the invoice list), so the host
// shows the manager itself before it loads the module, as it does the payable titles.

#include "walk/Walks.h"

#include "U_eDoc_Nativo.h"
#include "erp/Erp.h"
#include "framework/U_NORVA.h"
#include "platform/data/Database.h"
#include "platform/ui/Form.h"

#include <QDir>
#include <QEvent>
#include <QMessageBox>

#include <cstdio>
#include <memory>

namespace host::walk {


bool romaneioWalk(Context& c) {
    using edoc_manager::TF_eDoc_Nativo;
    // Wraps the host's connection without taking it over: the handle is adopted here and released
    // in Frees before db itself is destroyed.
    platform::data::Database db("Data_Base");
    db.AdoptHandle(&c.conn);
    // The company is set before the manager is created and before any of its queries run.
    erp::setSessionValue(c.conn, "EMPRESA", platform::data::Value(1.0));
    auto* manager = platform::ui::CreateForm<TF_eDoc_Nativo>(nullptr);
    // Runs on every return. Declared after db, it is destroyed first, so the manager is freed
    // while its database still holds the connection, and only then is the handle given back.
    struct Frees {
        TF_eDoc_Nativo* f;
        platform::data::Database& db;
        ~Frees() {
            f->Free();
            db.ReleaseHandle();
        }
    } frees{manager, db};

    Walk& walk = c.walk;
    walk.then("open the manager on the demo romaneio", [manager] {
        // Emptying list 14 before adding key 1 leaves that romaneio as the only one; both must
        // precede gerenciarRomaneio.
        U_NORVA::LimpaClausulaIn(14);
        U_NORVA::InsereClausulaIn(14, 1.0);
        later([manager] { manager->gerenciarRomaneio(); });
        return true;
    });
    walk.then("the romaneio tab shows", [manager] {
        return window("F_eDoc_Nativo") != nullptr && manager->PageControl1->ActivePage() == manager->TabSheetRomaneio &&
               manager->Q_Romaneio.Active();
    });
    // Shared between the ticking step and the closing message, which names the ticked notes.
    auto marcadas = std::make_shared<QStringList>();
    walk.then("tick a note in typing and an authorised one", [manager, marcadas] {
        platform::data::Query& q = manager->Q_Romaneio;
        bool digitacao = false, autorizada = false;
        for (q.First(); !q.Eof(); q.Next()) {
            const QString s = q.FieldByName("SITUACAO").AsString();
            // Takes the first note of each kind only: with rows D, D, A, A the first and the third
            // are ticked.
            const bool marca = (s == "D" && !digitacao) || (s == "A" && !autorizada);
            if (!marca) continue;
            (s == "D" ? digitacao : autorizada) = true;
            q.Edit();
            q.FieldByName("SEL").SetAsInteger(1);
            q.Post();
            *marcadas << q.FieldByName("NUMERO_DOCUMENTO").AsString();
        }
        // The loop leaves the cursor past the end, so it returns to the first row before the tab
        // is used again.
        q.First();
        // One kind alone will not do: the refusal under test needs an authorised note in the
        // selection.
        return digitacao && autorizada;
    });
    c.shot("romaneio-ticked");
    auto recusa = std::make_shared<QString>();
    const QString shotFile = QDir(c.demoDir).filePath(c.numbered("romaneio-send-refused") + ".png");
    walk.then("send: the selection check refuses the authorised note", [manager, recusa, shotFile, &c] {
        later([manager, recusa, shotFile, &c] {
            // Must exist before the click and last until it returns, because the warning comes up
            // during the click. Nothing else in this walk fills recusa, so the next step depends
            // on this object having stored the text.
            BoxShot shot(recusa, shotFile, c);
            manager->btnEnvia->Click();
        });
        return true;
    });
    walk.then("the warning was shown", [recusa] { return !recusa->isEmpty(); });
    walk.then("close the manager (Esc)", [manager] {
        later([manager] {
            // The manager may be gone when the callback runs, and then no key is sent.
            if (QWidget* m = window("F_eDoc_Nativo")) press(m, Qt::Key_Escape);
        });
        return true;
    });
    walk.then("the manager closes", [] { return window("F_eDoc_Nativo") == nullptr; });
    if (!walk.run(20000)) return false;
    // Only the opening sentence is compared, so whatever the warning adds after it may vary. A
    // different message fails the walk even though a box was shown.
    if (!recusa->startsWith(QStringLiteral("Atenção! Somente é permitido enviar NFe em Digitação!"))) {
        std::fprintf(stderr, "The romaneio's send did not refuse the authorised note: \"%s\".\n", qPrintable(*recusa));
        return false;
    }
    std::printf("Romaneio 501, notes %s ticked: \"%s\"\n", qPrintable(marcadas->join(", ")), qPrintable(recusa->simplified()));
    return true;
}

}  // namespace host::walk
