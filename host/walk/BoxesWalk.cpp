// The shipped-box transfer between two sales orders: both orders typed in, one box of the
// origin chosen and moved to the destination, the database checked. The form is opened only
// from the cancellation of a sale, which the module does not have yet, so the host shows it
// itself before it loads the module, as it does the payable titles.

#include "walk/Walks.h"

#include "edoc_control/U_ExportacaoProdutosExpedidos.h"
#include "erp/Erp.h"
#include "platform/data/Database.h"
#include "platform/ui/Form.h"

#include <QTableView>

#include <cstdio>

namespace host::walk {

bool boxesWalk(Context& c, platform::data::Connection& master) {
    using edoc_control::TF_ExportacaoProdutosExpedidos;
    platform::data::Database db("Data_Base");
    db.AdoptHandle(&c.conn);
    platform::data::Database mestre("MASTER");
    mestre.AdoptHandle(&master);
    auto* form = platform::ui::CreateForm<TF_ExportacaoProdutosExpedidos>(nullptr);
    edoc_control::F_ExportacaoProdutosExpedidos = form;
    struct Frees {
        TF_ExportacaoProdutosExpedidos* f;
        platform::data::Database& db;
        platform::data::Database& mestre;
        ~Frees() {
            f->Free();
            mestre.ReleaseHandle();
            db.ReleaseHandle();
        }
    } frees{form, db, mestre};

    Walk& walk = c.walk;
    const char* caixa = "7891000100011";
    walk.then("open the shipped-box transfer", [form] {
        form->Show();
        return window("F_ExportacaoProdutosExpedidos") != nullptr;
    });
    walk.then("type the origin and destination orders", [form] {
        typeInto(form, "nedtPedOrigem", "9101");
        typeInto(form, "Edt_ItemOrigem", "0");
        typeInto(form, "nedtPedDestino", "9102");
        typeInto(form, "Edt_ItemDestino", "0");
        return form->Q_Origem.Active() && form->Q_Destino.Active();
    });
    c.shot("boxes-orders");
    walk.then("choose the first box of the origin", [form, caixa] {
        if (!form->Q_Origem.Locate("NUMERO_CAIXA", {platform::data::Value(caixa)})) return false;
        form->cxGridOrigem->setFocus();
        form->cxGridOrigem->selectRow(form->Q_Origem.RecNo() - 1);
        return true;
    });
    walk.then("move it to the destination (>)", [form, &walk] {
        walk.yesToNext();
        later([form] { form->btnOrigemDestino->click(); });
        return true;
    });
    walk.then("the destination shows the box", [form] { return form->Q_Destino.Active() && form->Q_Destino.RecordCount() == 1; });
    c.shot("boxes-moved");
    auto lugar = [&c, caixa] {
        return erp::scalar(c.conn, "SELECT SEQUENCIAL_ITEM_PEDIDO FROM NORVA_VEN.ITEM_PEDIDO_LOTE WHERE NUMERO_CAIXA = :1",
                           {platform::data::Value(caixa)})
            .toDouble();
    };
    auto controles = [&c, caixa] {
        return erp::scalar(c.conn, "SELECT COUNT(*) FROM NORVA_VEN.CONTROLE_ETIQUETA WHERE NUMERO_CAIXA = :1",
                           {platform::data::Value(caixa)})
            .toDouble();
    };
    bool movida = false, devolvida = false;
    walk.then("the box belongs to the destination's item, with its control record", [&] {
        movida = lugar() == 91021 && controles() == 1;
        return true;
    });
    // Back again, so that the demo data stays as it was: the control record goes.
    walk.then("move it back (<)", [form, &walk] {
        form->cxGridDestino->setFocus();
        form->cxGridDestino->selectRow(0);
        walk.yesToNext();
        later([form] { form->btnDestinoOrigem->click(); });
        return true;
    });
    walk.then("the origin shows it again", [&] {
        if (form->Q_Origem.RecordCount() != 4) return false;
        devolvida = lugar() == 91011 && controles() == 0;
        return true;
    });
    walk.then("close the transfer", [form] {
        later([form] { form->Close(); });
        return true;
    });
    walk.then("the transfer closes", [] { return window("F_ExportacaoProdutosExpedidos") == nullptr; });
    if (!walk.run(20000)) return false;

    if (!movida || !devolvida) {
        std::fprintf(stderr, "Box %s was not moved to order 9102 with its control record and back.\n", caixa);
        return false;
    }
    std::printf("Box %s moved from order 9101 to order 9102 with its control record, and back.\n", caixa);
    return true;
}

}  // namespace host::walk
