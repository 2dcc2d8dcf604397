/*
 * Opens the invoice list over a database seeded relative to the real current date and records what
 * its collaborators are asked. ListForm sets the session company and an exception collector,
 * open() registers a detail factory and then creates and shows the form, and the destructor undoes
 * the registrations. doubles() hands out factories whose objects all write into the fixture's one
 * EdocCalls, so a test compares that record with what it clicked. open() does not install those
 * factories, and form, list(), moveTo() and runFor() are usable just after open() has run.
 */
#pragma once
// The invoice list shown on the seeded demo database, today, for the session's company 1,
// with scripted dialogs, e-document doubles and a stand-in for the invoice detail.

#include "ListFixture.h"

#include "edoc_control/U_ControleTipoDocumento.h"
#include "invoices/U_NotasEntrada.h"

#include "platform/data/Errors.h"
#include "platform/ui/Application.h"
#include "platform/ui/ScriptedDialogs.h"

#include <QTest>

namespace invoicetest {

namespace ui = platform::ui;
using namespace edoc_control;

// What the e-document doubles were asked.
struct EdocCalls {
    QStringList managerCnpjs;   // the company values loaded when each manager was made
    int managersFreed = 0;
    QStringList identifiers;
    std::vector<int> managedNotes;
    QStringList letterModes;
    std::vector<int> letterNotes;
    std::vector<double> eventNotes;
    int lettersFreed = 0, eventsFreed = 0;
    // Count that Letters writes to the caller's qtde, unless refuseLetters makes the call abort
    // first.
    std::int16_t lettersReturned = 3;
    bool refuseLetters = false;
};

// Holds a reference to the fixture's record, so a manager must not outlive the fixture. The
// destructor counts itself, which lets a test compare managers made with managers freed.
class Manager : public IGerenciadorNativo {
public:
    explicit Manager(EdocCalls& c) : c_(c) { c_.managerCnpjs << ParametrosEdoc().CNPJ; }
    ~Manager() override { ++c_.managersFreed; }
    TNFe gerenciarNFe(int id) override
    {
        c_.managedNotes.push_back(id);
        // Any id is answered as authorised, so the outcome does not depend on the seeded invoice.
        return TNFe{id, {}, {}, {}, "A", "AUTORIZADA"};
    }
    void fncSetIdentificador(const QString& id) override { c_.identifiers << id; }
    void parametroControleDataFaturamento(int, const QString&, int) override {}
    void gerenciarRomaneio() override {}
    void gerenciarCTe() override {}
    void gerenciarMDFe() override {}
    void gerenciarViagem() override {}
    void gerenciarNFSe(int) override {}
    void gerenciarOrdemCompra(int) override {}
    void fncSetEmitenteCTe(double) override {}
    data::Query* selecionarNFe() override { return nullptr; }
    data::Query* selecionarCTe() override { return nullptr; }
    fiscal::TspdNFe& spdNFe() override { return nfe_; }
    fiscal::TspdCTe& spdCTe() override { return cte_; }
    fiscal::TspdMDFe& spdMDFe() override { return mdfe_; }

private:
    EdocCalls& c_;
    fiscal::TspdNFe nfe_;
    fiscal::TspdCTe cte_;
    fiscal::TspdMDFe mdfe_;
};

class Letters : public IImplementsCCe {
public:
    explicit Letters(EdocCalls& c) : c_(c) {}
    ~Letters() override { ++c_.lettersFreed; }
    void gerenciarCCE(std::int32_t id, std::int16_t& qtde) override
    {
        c_.letterNotes.push_back(id);
        // The note is recorded before the refusal, so a refused call still shows in letterNotes,
        // while qtde keeps the caller's value.
        if (c_.refuseLetters) {
            ui::MessageDlg("Somente é possível gerar carta de correção eletrônica para NFe Autorizada!",
                           ui::MsgDlgType::Warning, ui::mbOK);
            throw data::Abort();
        }
        qtde = c_.lettersReturned;
    }
    void enviarCCE(QObject*) override {}
    void enviarCCE(double, QString&, bool&) override {}
    void EnviarXMLCCeDestinatario(bool) override {}
    void SetParametroMensageiro(const QString&) override {}

private:
    EdocCalls& c_;
};

class Events : public IConsultaEventosNFe {
public:
    explicit Events(EdocCalls& c) : c_(c) {}
    ~Events() override { ++c_.eventsFreed; }
    void ConsultaEventosNFe(double id) override { c_.eventNotes.push_back(id); }

private:
    EdocCalls& c_;
};

// The invoice detail as the list sees it: a record-edit form with the company edit and its
// search button.
class Detalhe : public framework::TF_DetailGrid2 {
public:
    explicit Detalhe(QObject* owner) : TF_DetailGrid2(owner, "F_NotasEntradaDetalhe")
    {
        DBEdit5 = new ui::DBEdit(this, "DBEdit5");
        b_empresa = new ui::SpeedButton(this, "b_empresa");
    }
    ui::DBEdit* DBEdit5;
    ui::SpeedButton* b_empresa;
};

class ListForm : public SeededFixture {
protected:
    ListForm() : SeededFixture(300, QDate::currentDate())
    {
        // The session's company has to be in place before open() creates the form.
        erp::setSessionValue(*conn, "EMPRESA", data::Value(1.0));
        ui::application().OnException = [this](const std::exception& e) { errors << QString::fromUtf8(e.what()); };
    }
    ~ListForm() override
    {
        // The form goes first, while the dialogs, the record and the database it may use still
        // exist: members and bases are destroyed after this body. The handler is cleared because
        // it captures this fixture.
        if (form) form->Free();
        ui::application().OnException = nullptr;
        invoices::RegistraNotasEntradaDetalhe(nullptr);
    }

    // Creates and shows the list; with a detail unless told otherwise.
    invoices::TF_NotasEntrada& open(bool withDetail = true)
    {
        // Registered before the form is created; passing false registers null, which also replaces
        // a factory left by an earlier open().
        invoices::RegistraNotasEntradaDetalhe(
            withDetail ? invoices::TCriaNotasEntradaDetalhe([](QObject* owner) { return ui::CreateForm<Detalhe>(owner); })
                       : nullptr);
        form = ui::CreateForm<invoices::TF_NotasEntrada>(nullptr);
        invoices::F_NotasEntrada = form;
        form->Show();
        return *form;
    }

    data::Query& list() { return form->Q_Nota_Entrada; }

    // Puts the list on the first row that satisfies the test; false when none does.
    template <class Pred>
    bool moveTo(Pred pred)
    {
        // Scans from the first row. On failure the cursor is left at the end, not on the row it
        // started from.
        for (list().First(); !list().Eof(); list().Next())
            if (pred(list())) return true;
        return false;
    }
    bool moveToKey(double key)
    {
        return moveTo([key](data::Query& q) { return q.FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsFloat() == key; });
    }
    // Chooses the combo's company as a user would, and runs the list.
    void runFor(double company)
    {
        form->Combo_Empresa->SetKeyValue(data::Value(company));
        form->b_executa->Click();
    }

    TFabricasEdoc doubles()
    {
        TFabricasEdoc f;
        // The factories capture the fixture, so they must not be called after it is gone. This one
        // gives shared ownership; the other two give the caller sole ownership.
        f.GerenciadorNativo = [this]() -> std::shared_ptr<IGerenciadorNativo> { return std::make_shared<Manager>(calls); };
        f.CartaCorrecao = [this](const QString& modo) -> std::unique_ptr<IImplementsCCe> {
            calls.letterModes << modo;
            return std::make_unique<Letters>(calls);
        };
        f.EventosNFe = [this]() -> std::unique_ptr<IConsultaEventosNFe> { return std::make_unique<Events>(calls); };
        return f;
    }

    EdocCalls calls;
    ui::ScriptedDialogs dialogs;
    // Declared after dialogs, so it is destroyed before the object it refers to.
    ui::DialogsScope scope{dialogs};
    QStringList errors;
    invoices::TF_NotasEntrada* form = nullptr;
};

}  // namespace invoicetest
