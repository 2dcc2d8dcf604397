#pragma once
// The seeded database with company 1 working through the fake document-manager server, as
// the program sets it up: the company's server parameters, the host program's folder and the
// server form's factory.

#include "invoices/FormFixture.h"

#include "edoc_manager/U_eDoc.h"
#include "fakes/manager/FakeManagerServer.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>

namespace edoctest {

using namespace invoicetest;
using fakes::manager::FakeManagerServer;
using fakes::manager::Resposta;

class ServidorManager : public SeededFixture {
protected:
    ServidorManager()
        : SeededFixture(20),
          senha(QStringLiteral("S3nh@-") + QUuid::createUuid().toString(QUuid::Id128).left(12)),
          servidor({cnpj(), QStringLiteral("GRUPO 1"), QStringLiteral("norva"), senha})
    {
        edoc_control::DefinePastaProgramaHospedeiro(host.path());
        ui::application().OnException = [this](const std::exception& e) { errors << QString::fromUtf8(e.what()); };
        exec("UPDATE NORVA_NFE.PARAMETROS SET MENSAGEIRO = 'M', EDOC_HOST = '127.0.0.1', EDOC_PORTA = :1, "
             "EDOC_GRUPO = 'GRUPO 1', EDOC_USUARIO = 'norva', EDOC_SENHA = :2, EDOC_DELIMITADOR = '|' "
             "WHERE CODIGO_EMPRESA = 1",
             {data::Value(servidor.porta()), data::Value(senha)});
        edoc_manager::InstalaGerenciadorServidor();
    }
    ~ServidorManager() override
    {
        edoc_control::InstalaFabricasEdoc({});
        edoc_control::DefinePastaProgramaHospedeiro({});
        ui::application().OnException = nullptr;
    }
    QString cnpj()
    {
        QString c = scalar("SELECT CGC FROM NORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1").toString();
        return c.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    }
    QByteArray cookie() { return fakes::manager::cookieLogin({cnpj(), QStringLiteral("GRUPO 1"), QStringLiteral("norva"), senha}); }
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
    // Every row of the list ticked exactly when its id is one of `ids`.
    static void marca(data::Query& q, const char* campoId, const std::vector<int>& ids)
    {
        for (q.First(); !q.Eof(); q.Next()) {
            q.Edit();
            q.FieldByName("SEL").SetAsInteger(std::count(ids.begin(), ids.end(), q.FieldByName(campoId).AsInteger()) ? 1 : 0);
            q.Post();
        }
    }

    QTemporaryDir host;
    QStringList errors;
    ui::ScriptedDialogs dialogs;
    ui::DialogsScope scope{dialogs};
    QString senha;
    FakeManagerServer servidor;
};

}  // namespace edoctest
