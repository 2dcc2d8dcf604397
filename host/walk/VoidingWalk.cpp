// The voiding of an NF-e number range: the manager's "Inutiliza" opens the voiding dialog, the
// range is typed and confirmed, the demo's tax authority grants it and the dialog's history
// lists it with its protocol.

#include "walk/AutoridadeDemo.h"
#include "walk/Walks.h"

#include "erp/Erp.h"

#include <cstdio>
#include <memory>

namespace host::walk {

namespace {

using platform::data::Value;

// The bounds, both inclusive, are typed into the dialog and queried again by the closing check, so
// those two stay in step. The step's title spells the numbers out by hand and has to be changed
// along with them.
constexpr int kInicio = 90001, kFim = 90003;

}  // namespace

// Only queues steps and one check; nothing here touches a window until Walk::run polls the steps.
// The lambdas therefore hold the authority by shared pointer, while the connection is held by
// reference and must outlive the walk.
void voidingWalk(Context& c)
{
    Walk& walk = c.walk;
    platform::data::Connection& conn = c.conn;
    auto autoridade = AutoridadeDemo::partilhada();
    walk.then("start the demo's tax authority for the voiding", [autoridade, &conn, dir = c.demoDir] {
        return autoridade->inicia(conn, dir);
    });
    walk.then("press the e-document button (Ctrl+E)", [] {
        QWidget* l = Context::list();
        later([l] { press(l, Qt::Key_E, Qt::ControlModifier); });
        return l != nullptr;
    });
    // A pointer to the lookup function, not to a window: each step searches afresh and gets null
    // once the manager has closed.
    auto manager = &Context::manager;
    walk.then("the manager shows; press \"Inutiliza\"", [manager] {
        QWidget* m = manager();
        if (!m) return false;
        later([m] { click(m, "btnInutiliza"); });
        return true;
    });
    walk.then("the voiding dialog: series 1, numbers 90001 to 90003 and the reason", [] {
        QWidget* d = window("F_Inutilizacao_eDoc");
        if (!d) return false;
        typeInto(d, "edtSerie", QStringLiteral("1"));
        typeInto(d, "edtFaixaInicial", QString::number(kInicio));
        typeInto(d, "edtFaixaFinal", QString::number(kFim));
        typeInto(d, "edtMotivo", QStringLiteral("Numeracao pulada por falha na emissao"));
        return true;
    });
    c.shot("voiding-dialog");
    auto texto = std::make_shared<QString>();
    walk.then("press \"Inutilizar\" and confirm", [&walk] {
        QWidget* d = window("F_Inutilizacao_eDoc");
        if (!d) return false;
        // Has to be set before the click, because the poll answers No to a confirmation otherwise.
        // The next message box uses it up, whatever it asks.
        walk.yesToNext();
        later([d] { click(d, "B_Grava"); });
        return true;
    });
    walk.then("the history lists the range granted", [autoridade] {
        QWidget* d = window("F_Inutilizacao_eDoc");
        // False only means "ask again at the next poll", so this step waits for the grant until
        // the walk's timeout.
        if (!d || autoridade->sefaz.inutilizadas().empty()) return false;
        std::printf("Voided: %lld to %lld, protocol %s\n", autoridade->sefaz.inutilizadas().back().inicio,
                    autoridade->sefaz.inutilizadas().back().fim, qPrintable(autoridade->sefaz.inutilizadas().back().nProt));
        return true;
    });
    c.shot("voiding-history");
    walk.then("close the dialog (Esc) and the manager (Esc)", [manager] {
        // Both windows are looked up when the timer fires, the dialog first. The step itself is
        // done at once; the one after it waits until both are gone.
        later([manager] {
            if (QWidget* d = window("F_Inutilizacao_eDoc")) press(d, Qt::Key_Escape);
            if (QWidget* m = manager()) press(m, Qt::Key_Escape);
        });
        return true;
    });
    walk.then("back on the list", [manager] { return manager() == nullptr && window("F_Inutilizacao_eDoc") == nullptr; });
    // Compares the protocol stored in the database with the one the authority handed out last. The
    // emptiness test comes first because back() on an empty list is undefined.
    c.check([&conn, autoridade] {
        const QString protocolo =
            erp::scalar(conn, "SELECT NUMERO_PROTOCOLO FROM NORVA_MAT.INUTILIZACAO_NFE WHERE NUMERO_INICIAL = :1 "
                              "AND NUMERO_FINAL = :2 AND CODIGO_EMPRESA = 1",
                        {Value(kInicio), Value(kFim)})
                .toString();
        const bool ok = !autoridade->sefaz.inutilizadas().empty() && protocolo == autoridade->sefaz.inutilizadas().back().nProt;
        if (!ok) std::printf("Voiding row: protocol \"%s\"\n", qPrintable(protocolo));
        return ok;
    });
}

}  // namespace host::walk
