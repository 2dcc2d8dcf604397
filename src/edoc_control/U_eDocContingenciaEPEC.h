#pragma once
// "Documentos em Contingência EPEC não Autorizados": the NF-e issued in EPEC (emission form 4)
// that are not authorised yet. The user ticks them, optionally has the database regenerate
// their NF-e data, and hands them to the manager that opened the dialog, which transmits
// them in normal mode; the counters follow the run and the manager's log is copied below.

#include "framework/C_DetailGrid5.h"

#include "platform/data/DataSource.h"
#include "platform/data/Query.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Color.h"
#include "platform/ui/Controls.h"
#include "platform/ui/GridViews.h"

#include <functional>

namespace edoc_control {

// What the dialog needs of the manager that opens it.
struct TGerenciadorEPEC {
    // The manager's selected-document list (it reads NORVA.CLAUSULA_IN key 1).
    platform::data::Query* Q_NFeSelecionada = nullptr;
    // The manager's progress box, copied into the dialog after the run.
    platform::ui::ProgressLog* RichProgresso = nullptr;
    // The manager's resolution of the list, given positioned on its first row.
    std::function<void(platform::data::Query&)> resolverNFeFacade;
    // The manager's company, whose notes it can transmit (0: every company's).
    double codigoEmpresa = 0;
};

class TF_eDocContingenciaEPEC : public framework::TF_DetailGrid5 {
    Q_OBJECT
public:
    TF_eDocContingenciaEPEC(QObject* owner, TGerenciadorEPEC gerenciador);

    void FormCreate(QObject* Sender);
    void FormShow(QObject* Sender);
    void B_GravaClick(QObject* Sender);
    void b_ResolverClick(QObject* Sender);
    void b_localizaClick(QObject* Sender);
    void b_SelecionarTodosClick(QObject* Sender);
    void b_DesmarcarTodosClick(QObject* Sender);
    void b_InverterSelecaoClick(QObject* Sender);
    void btnExportaRomaneioExcelClick(QObject* Sender);
    void B_SairClick(QObject* Sender);
    void Q_NotaAfterOpen(platform::data::DataSet& DataSet);
    void Q_NotaAfterScroll(platform::data::DataSet& DataSet);

    platform::data::Query& Q_Nota = Own<platform::data::Query>("Q_Nota");
    platform::data::DataSource& DS_Nota = Own<platform::data::DataSource>("DS_Nota", &Q_Nota);

    platform::ui::SpeedButton *b_Resolver = nullptr, *b_localiza = nullptr, *b_Sair = nullptr;
    platform::ui::Label *lblEnviados = nullptr, *lblAutorizados = nullptr, *lblErros = nullptr;
    platform::ui::GridTableView* cxGridNotas = nullptr;
    platform::ui::ProgressLog* RichProgresso = nullptr;
    platform::ui::SpeedButton *b_SelecionarTodos = nullptr, *b_DesmarcarTodos = nullptr, *b_InverterSelecao = nullptr,
                              *btnExportaRomaneioExcel = nullptr;

    bool vEnviandoSefaz = false;
    int qtdEnvio = 0;

private:
    void processarNotas(bool regenerar);
    void gerarNFeContingencia(double id_nota_fiscal);
    // 0 unticks, 1 ticks, 2 inverts every row of the grid.
    void marcarNotas(int modo);
    void habilitarControles(bool habilitar);
    void registrarProgresso(const QString& texto, platform::ui::Color cor);
    void copiarProgressoGerenciador();
    void abrirNotas();
    void mostrarEnviados();

    TGerenciadorEPEC gerenciador_;
    int total_ = 0;
};

}  // namespace edoc_control
