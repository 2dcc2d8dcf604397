#pragma once
// The seeded database with company 1 working through the fake document-manager server, as
// the program sets it up: the company's server parameters, the host program's folder and the
// server form's factory.

#include "ServidorFormFixture.h"

#include <algorithm>

namespace edoctest {

using namespace invoicetest;
using fakes::manager::FakeManagerServer;
using fakes::manager::Resposta;

// The server form's fixture, with the entries of the other tabs and the requests by path.
class ServidorManager : public servidortest::ServidorForm {
protected:
    using servidortest::ServidorForm::pedidos;
    QString cnpj() { return cnpjEmpresa(); }
    // The server form, made by the factory; `entrada` opens it and `acao` runs while it shows.
    void naTela(const std::function<void(edoc_control::IImplementsEdoc&)>& entrada,
                const std::function<void(edoc_manager::TF_eDoc&)>& acao)
    {
        std::shared_ptr<edoc_control::IImplementsEdoc> g = edoc_control::CriarGerenciadorEdoc(0, 1);
        auto* form = dynamic_cast<edoc_manager::TF_eDoc*>(g.get());
        ASSERT_NE(form, nullptr);
        bool mostrado = false;
        dialogs.OnModal("F_eDoc", [&](ui::Form&) {
            mostrado = true;
            acao(*form);
        });
        entrada(*g);
        ASSERT_TRUE(mostrado);
    }
    // The requests of one path ("mdfe/encerra").
    std::vector<fakes::manager::Requisicao> pedidos(const QByteArray& caminho)
    {
        std::vector<fakes::manager::Requisicao> r;
        for (const auto& q : servidor.requisicoes())
            if (q.caminho == "/ManagerAPIWeb/" + caminho) r.push_back(q);
        return r;
    }
    // The requests in the order the server got them, as "GET mdfe/status" (the path past
    // "/ManagerAPIWeb/").
    QStringList ordem()
    {
        QStringList r;
        for (const auto& q : servidor.requisicoes())
            r << QString::fromUtf8(q.metodo + " " + q.caminho.mid(int(sizeof("/ManagerAPIWeb/")) - 1));
        return r;
    }
    // Every row of the list ticked exactly when its id is one of `ids`.
    static void marca(data::Query& q, const char* campoId, const std::vector<int>& ids)
    {
        for (q.First(); !q.Eof(); q.Next()) {
            q.Edit();
            q.FieldByName("SEL").SetAsInteger(std::count(ids.begin(), ids.end(), q.FieldByName(campoId).AsInteger()) ? 1 : 0);
            q.Post();
        }
    }
};

}  // namespace edoctest
