#pragma once
// The payable-titles list the host shows itself (the module has no way into it yet), on its
// own "Data_Base" over the walk's connection, for the demo company; freed with the handle
// given back.

#include "walk/Walk.h"

#include "erp/Erp.h"
#include "payables/U_Titulo_Pagar.h"
#include "platform/data/Database.h"
#include "platform/ui/Form.h"

namespace host::walk {

struct ListaTitulos {
    explicit ListaTitulos(platform::data::Connection& conn) {
        db.AdoptHandle(&conn);
        erp::setSessionValue(conn, "EMPRESA", platform::data::Value(1.0));
        list = platform::ui::CreateForm<payables::TF_Titulo_Pagar>(nullptr);
        payables::F_Titulo_Pagar = list;
    }
    ~ListaTitulos() {
        list->Free();
        payables::F_Titulo_Pagar = nullptr;
        db.ReleaseHandle();
    }
    // As the invoice detail's actions open it: unseen, on one title's key, every company.
    void abreNaChave(double key) {
        platform::data::Query& q = list->Q_TituloPagar;
        q.Close();
        q.ParamByName("CHAVE").SetAsFloat(key);
        q.ParamByName("EMPRESA").SetAsFloat(0);
        for (const char* p : {"ABERTO", "LIQUIDADO", "VENCIDO"}) q.ParamByName(p).SetAsString("S");
        q.Open();
    }
    ListaTitulos(const ListaTitulos&) = delete;
    ListaTitulos& operator=(const ListaTitulos&) = delete;

    platform::data::Database db{"Data_Base"};
    payables::TF_Titulo_Pagar* list = nullptr;
};

// The steps of a save with Ctrl+S on the window `form` finds, and of its closing.
inline void gravaComCtrlS(Walk& walk, const std::string& what, QWidget* (*form)()) {
    walk.then("save " + what + " (Ctrl+S)", [form] {
        later([form] {
            if (QWidget* w = form()) press(w, Qt::Key_S, Qt::ControlModifier);
        });
        return true;
    });
    walk.then(what + " closes", [form] { return form() == nullptr; });
}

}  // namespace host::walk
