#pragma once
// The seeded database's invoice list opened as the host opens it, with the invoice detail it
// creates; errors that reach the application are collected instead of shown.

#include "ListFixture.h"

#include "invoices/U_NotasEntrada.h"
#include "invoices/U_NotasEntradaDetalhe.h"

#include "platform/ui/Application.h"
#include "platform/ui/ScriptedDialogs.h"

#include <functional>

namespace invoicetest {

class DetailFixture : public SeededFixture {
public:   // case tables outside the fixture drive the forms too
    explicit DetailFixture(const std::string& path = ":memory:") : SeededFixture(300, kToday, path)
    {
        erp::setSessionValue(*conn, "EMPRESA", data::Value(1.0));
        platform::ui::application().OnException = [this](const std::exception& e) {
            errors << QString::fromUtf8(e.what());
        };
        invoices::InstalaNotasEntradaDetalhe();
        list = platform::ui::CreateForm<invoices::TF_NotasEntrada>(nullptr);
        invoices::F_NotasEntrada = list;
        list->Q_ConfigNorva.Open();
        // The list's own before-open handler reads the period from its date edits.
        list->VelmarDateTimeEdit1->SetDate(kToday.addDays(-365));
        list->VelmarDateTimeEdit2->SetDate(kToday);
        openList(list->Q_Nota_Entrada);
        detail = invoices::NotasEntradaDetalhe();
    }
    ~DetailFixture() override
    {
        list->Free();
        invoices::F_NotasEntrada = nullptr;
        platform::ui::application().OnException = nullptr;
    }

    data::Query& nota() { return list->Q_Nota_Entrada; }
    // Puts the list on the first row `pred` accepts; false when none does.
    bool moveTo(const std::function<bool(data::Query&)>& pred)
    {
        for (nota().First(); !nota().Eof(); nota().Next())
            if (pred(nota())) return true;
        return false;
    }

    platform::ui::ScriptedDialogs dialogs;
    platform::ui::DialogsScope scope{dialogs};
    QStringList errors;
    invoices::TF_NotasEntrada* list = nullptr;
    invoices::TF_NotasEntradaDetalhe* detail = nullptr;
};

}  // namespace invoicetest
