#pragma once
// The payable-titles list on the seeded demo database, created as the invoice actions create
// it (not shown), for the session's company 1, with scripted dialogs.

#include "erp/seed/Seed.h"
#include "support/SeedTemplate.h"
#include "support/ErpFixture.h"

#include "framework/U_NORVA.h"
#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"

#include "platform/data/Errors.h"
#include "platform/ui/Application.h"
#include "platform/ui/ScriptedDialogs.h"

#include <set>

namespace titulotest {

namespace data = platform::data;
namespace ui = platform::ui;

class TituloFixture : public testsupport::ErpFixture {
protected:
    explicit TituloFixture(int invoices = 30)
    {
        erp::SeedOptions o;
        o.today = hoje;
        o.invoices = invoices;
        testsupport::seedDemo(*conn, o);
        erp::setSessionValue(*conn, "EMPRESA", data::Value(1.0));
        hojeDoPrograma = payables::TF_Titulo_Pagar::Hoje;
        payables::TF_Titulo_Pagar::Hoje = [d = hoje] { return d; };
        ui::application().OnException = [this](const std::exception& e) { errors << QString::fromUtf8(e.what()); };
    }
    ~TituloFixture() override
    {
        if (form) form->Free();
        payables::TF_Titulo_Pagar::Hoje = hojeDoPrograma;
        ui::application().OnException = nullptr;
    }

    payables::TF_Titulo_Pagar& create()
    {
        form = ui::CreateForm<payables::TF_Titulo_Pagar>(nullptr);
        payables::F_Titulo_Pagar = form;
        return *form;
    }

    // Opens the list as the invoice actions do: on a key (0 for none), every company or one.
    void openList(double chave, double empresa = 0, const QString& a = "S", const QString& l = "S", const QString& v = "S",
                  double pagfor = 0)
    {
        data::Query& q = form->Q_TituloPagar;
        q.Close();
        form->Q_Empresa.Close();
        form->Q_Empresa.Open();
        q.ParamByName("CHAVE").SetAsFloat(chave);
        q.ParamByName("EMPRESA").SetAsFloat(empresa);
        q.ParamByName("USUARIO").SetAsString(QString::fromStdString(conn->userName()));
        q.ParamByName("ABERTO").SetAsString(a);
        q.ParamByName("LIQUIDADO").SetAsString(l);
        q.ParamByName("VENCIDO").SetAsString(v);
        q.ParamByName("RETORNO_PAGFOR").SetAsFloat(pagfor);
        q.Open();
    }

    std::set<double> keys()
    {
        std::set<double> out;
        data::Query& q = form->Q_TituloPagar;
        for (q.First(); !q.Eof(); q.Next()) out.insert(q.FieldByName("SEQUENCIAL_TITULO_PAGAR").AsFloat());
        return out;
    }

    double number(const std::string& sql, const std::vector<data::Value>& args = {})
    {
        const data::Value v = scalar(sql, args);
        return v.isNull() ? 0.0 : v.toDouble();
    }

    void asUser(const char* user, int uid) { conn->setUserName(user, uid); }

    const QDate hoje = QDate::currentDate();
    // The day the program itself takes for today (the server's), which the fixture replaces
    // with the workstation's date the seed was written for.
    std::function<QDate()> hojeDoPrograma;
    ui::ScriptedDialogs dialogs;
    ui::DialogsScope scope{dialogs};
    QStringList errors;
    payables::TF_Titulo_Pagar* form = nullptr;
};

}  // namespace titulotest
