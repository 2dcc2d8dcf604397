#include "M41826_QL70354.h"

#include "U_Datamodule_Library.h"

#include "framework/C_PesquisaGlobal.h"
#include "framework/C_PesquisaGlobal2.h"
#include "framework/C_PesquisaGlobal5.h"
#include "framework/C_PesquisaGlobal5Report.h"
#include "framework/U_Erro.h"
#include "framework/U_NORVA.h"
#include "edoc_control/U_CartaCorrecaoEletronicaLista.h"
#include "U_eDoc.h"
#include "U_eDoc_Nativo.h"
#include "invoices/U_NotasEntrada.h"
#include "invoices/U_NotasEntradaDetalhe.h"
#include "integrations/WS_CEP.h"
#include "integrations/WS_MDE.h"

#include "platform/data/FormatSettings.h"
#include "platform/data/Value.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"

namespace ui = platform::ui;
namespace data = platform::data;
using framework::F_Erro;
using framework::F_PesquisaGlobal;
using framework::F_PesquisaGlobal2;
using framework::F_PesquisaGlobal5;
using framework::F_PesquisaGlobal5Report;
using framework::TF_Erro;
using framework::TF_PesquisaGlobal;
using framework::TF_PesquisaGlobal2;
using framework::TF_PesquisaGlobal5;
using framework::TF_PesquisaGlobal5Report;
using invoices::F_NotasEntrada;
using invoices::TF_NotasEntrada;

namespace shell {

std::function<QDateTime()> LocalClock = [] { return QDateTime::currentDateTime(); };

bool ClocksAgree(const QDateTime& server, const QDateTime& local) {
    const double s = data::DateTime::fromQDateTime(server).days;
    const double l = data::DateTime::fromQDateTime(local).days;
    return !(s - kMaxClockDifference > l) && !(s + kMaxClockDifference < l);
}

namespace {

template <class T>
void freeForm(T*& global) {
    T* f = global;
    global = nullptr;
    if (f) f->Free();
}

// The start-up block: runs when the host loads the library. The host's application object
// exists by then; the database is not connected yet. A failure here cannot leave the
// loader, so it is kept and raised by the first export.
struct StartUp {
    std::exception_ptr failure;
    StartUp() {
        try {
            ui::Application& app = ui::application();
            F_PesquisaGlobal = ui::CreateForm<TF_PesquisaGlobal>(&app);
            F_PesquisaGlobal2 = ui::CreateForm<TF_PesquisaGlobal2>(&app);
            F_PesquisaGlobal5 = ui::CreateForm<TF_PesquisaGlobal5>(&app);
            // Stays with the application object: LibExit leaves it alone.
            F_PesquisaGlobal5Report = ui::CreateForm<TF_PesquisaGlobal5Report>(&app);
            F_Erro = ui::CreateForm<TF_Erro>(&app);
            // Its creation handler loads the localiser file.
            DataModule_Library = new TDataModule_Library(&app);
            invoices::InstalaNotasEntradaDetalhe();
            edoc_manager::InstalaGerenciadorNativo();
            edoc_manager::InstalaGerenciadorServidor();
            edoc_control::InstalaCartasCorrecao();
            integrations::ws_mde::RegistraWS_MDE();
            integrations::ws_cep::RegistraWS_CEP();
            data::formatSettings().shortDateFormat = "dd/mm/yyyy";
        } catch (...) {
            failure = std::current_exception();
        }
    }
};

StartUp& startUp() {
    static StartUp s;
    return s;
}

#ifdef NORVA_MODULE_LIBRARY
// Loading the library runs the start-up block; unloading it frees the application object
// with what it still owns, while the host's QApplication is still there.
[[maybe_unused]] const bool loaded = (startUp(), true);
struct Unload {
    ~Unload() { ui::Application::shutdown(); }
} unload;
#endif

}  // namespace

void Load() { startUp(); }

void CheckLoaded() {
    if (startUp().failure) std::rethrow_exception(startUp().failure);
}
}  // namespace shell

// Errors while taking over the session reach the host, which called in C++.
extern "C" void DBSync(void*, void* handle, void*) {
    shell::CheckLoaded();
    ui::Application& app = ui::application();
    app.OnException = [](const std::exception& e) { F_Erro->Translate(nullptr, e); };
    DataModule_Library->AdoptHostSession(static_cast<data::Connection*>(handle));
}

extern "C" void Ex_F_NotasEntrada(void*, bool modal) {
    ui::run([modal] {
        shell::CheckLoaded();
        F_NotasEntrada = ui::CreateForm<TF_NotasEntrada>(&ui::application());
        const QDateTime server = U_NORVA::RetornaDataServidor();
        const QDateTime local = shell::LocalClock();
        if (!modal) {
            // Lives under the host's loop; closing it must not end the host's application.
            F_NotasEntrada->setAttribute(Qt::WA_QuitOnClose, false);
            F_NotasEntrada->OnClose = [](QObject*, ui::CloseAction& action) { action = ui::CloseAction::Free; };
            F_NotasEntrada->Show();
            return;
        }
        if (!shell::ClocksAgree(server, local))
            ui::MessageDlg("Data/hora do servidor é muito diferente do computador local.", ui::MsgDlgType::Warning, ui::mbOK);
        else
            F_NotasEntrada->ShowModal();
        shell::freeForm(F_NotasEntrada);
    });
}

extern "C" void LibExit() {
    // A list left open goes while the host's session is still there: freed later, at the
    // library's unloading, it would reach for a database that is gone.
    shell::freeForm(F_NotasEntrada);
    shell::freeForm(F_PesquisaGlobal);
    shell::freeForm(F_PesquisaGlobal2);
    shell::freeForm(F_PesquisaGlobal5);
    shell::freeForm(F_Erro);
    // The handler belonged to the error form.
    ui::application().OnException = nullptr;
    TDataModule_Library* dm = DataModule_Library;
    DataModule_Library = nullptr;
    delete dm;
}
