/*
 * Wires the form under test to the fake server through data alone: the constructor seeds an
 * in-memory database with the server's port and login, then creates the form and gives it its
 * coupon parameters. A test calls `envia`, then checks the result from three sides: the coupon's
 * row, the progress lines and the requests the server recorded. The destructor frees the form
 * before letting go of the connection.
 */
#pragma once
// A point of sale's coupons against the fake document server on 127.0.0.1, with a
// point-of-sale database of their own handed to the manager form `Form` (either manager serves
// a point of sale): the coupon's columns, the requests by path and the send.

#include "invoices/FormFixture.h"

#include "U_eDoc_Gerenciador.h"
#include "erp/seed/SeedPdv.h"
#include "fakes/manager/FakeManagerServer.h"

#include <QTemporaryDir>
#include <QUuid>

namespace pdvtest {

using namespace edoc_manager;
using fakes::manager::FakeManagerServer;

template <class Form>
class PontoDeVendaFixture : public invoicetest::SeededFixture {
protected:
    // The password is "pdv-" plus the first 10 of a UUID's 32 hex digits, 14 characters in all,
    // new for each fixture.
    PontoDeVendaFixture()
        : invoicetest::SeededFixture(20),
          senha(QStringLiteral("pdv-") + QUuid::createUuid().toString(QUuid::Id128).left(10)),
          servidor({erp::cnpjPontoDeVenda(), QStringLiteral("LOJA"), QStringLiteral("caixa"), senha})
    {
        oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", tmp.path().toUtf8());
        // The point-of-sale program's own database, handed over open.
        pdv.AdoptHandle(pdvConn.get());
        // Must use the same login the server was built with, and the port can only be read from
        // the running server.
        erp::seedPontoDeVenda(*pdvConn, {QStringLiteral("http://127.0.0.1"), QString::number(servidor.porta()), QStringLiteral("LOJA"),
                                         QStringLiteral("caixa"), senha});
        form = ui::CreateForm<Form>(nullptr);
        form->setarParametrosEDocNFCe(1, TTipoConexao::tcDBE, 1, TOrigemEnvio_Log::oePDV);
        fita = new ui::ProgressLog(nullptr, QStringLiteral("mmFita"));
        chave = erp::chaveCupomSeed(301);
    }
    ~PontoDeVendaFixture() override
    {
        delete fita;
        delete form;
        // `pdvConn` still owns the connection, so `pdv` gives it up here before the members are
        // destroyed.
        pdv.ReleaseHandle();
        qputenv("TMPDIR", oldTmp);
    }
    QString cupom(const char* coluna)
    {
        return erp::scalar(*pdvConn, std::string("SELECT ") + coluna + " FROM NORVA_PDV.CUPOM WHERE ID_CUPOM = 7001").toString();
    }
    // Copies the requests whose path equals `caminho` exactly, in recorded order; empty when none
    // match.
    std::vector<fakes::manager::Requisicao> pedidos(const QByteArray& caminho)
    {
        std::vector<fakes::manager::Requisicao> out;
        for (const auto& r : servidor.requisicoes())
            if (r.caminho == caminho) out.push_back(r);
        return out;
    }
    QString naFita() const { return fita->Lines().join('\n'); }
    bool envia(std::int16_t forma = 1, const QString& descricao = QStringLiteral("Normal"),
               TTipoEnvioNFCe tipo = TTipoEnvioNFCe::teNFCE)
    {
        TFormaEmissao f;
        f.codigo = forma;
        f.descricao = descricao;
        // Form 1 goes without a contingency reason; another code, such as 9, carries this one.
        f.MotivoContingencia = forma == 1 ? QString() : QStringLiteral("Sem internet");
        return form->EnviarNFCe(erp::kSeedCupom, fita, f, tipo);
    }

    QTemporaryDir tmp;
    QByteArray oldTmp;
    ui::ScriptedDialogs dialogs;
    ui::DialogsScope scope{dialogs};
    // Declared before `servidor`, whose initialiser reads it.
    QString senha;
    FakeManagerServer servidor;
    std::unique_ptr<data::Connection> pdvConn = erp::openDatabase(":memory:");
    data::Database pdv{QString::fromLatin1(BancoPontoDeVenda)};
    Form* form = nullptr;
    ui::ProgressLog* fita = nullptr;
    QString chave;
};

}  // namespace pdvtest
