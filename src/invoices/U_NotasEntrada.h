#pragma once
// The incoming-invoice list: the closed, cancelled and denied invoices of one company, or of
// every company the user may see, whose book date lies in a period. It is the way into the
// rest of the subsystem: the invoice detail edits the list's own current row (cached
// updates), and the toolbar opens the e-document manager, the correction letters, the
// document's events and the change history.

#include "framework/C_DetailGrid2.h"
#include "framework/C_EntryGrid2.h"

#include "platform/data/DataSource.h"
#include "platform/data/Query.h"
#include "platform/data/StoredProc.h"
#include "platform/data/UpdateSql.h"
#include "platform/report/TextPrinter.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataControls.h"

#include <functional>
#include <stdexcept>

namespace invoices {

class TF_NotasEntrada : public framework::TF_EntryGrid2 {
    Q_OBJECT
public:
    explicit TF_NotasEntrada(QObject* owner = nullptr);
    ~TF_NotasEntrada() override;

    // Used by the print dialogs.
    double id_propriedade = 0;
    QString situacao_impressao;

    platform::data::Query& Q_Nota_Entrada = Own<platform::data::Query>("Q_Nota_Entrada");
    platform::data::UpdateSql& Upd_Nota_Entrada = Own<platform::data::UpdateSql>("Upd_Nota_Entrada");
    platform::data::DataSource& DS_Nota_Entrada = Own<platform::data::DataSource>("DS_Nota_Entrada", &Q_Nota_Entrada);
    platform::data::Query& Q_Empresa = Own<platform::data::Query>("Q_Empresa");
    platform::data::DataSource& DSEmpresa = Own<platform::data::DataSource>("DSEmpresa", &Q_Empresa);
    platform::data::Query& Q_Categoria = Own<platform::data::Query>("Q_Categoria");
    platform::data::StoredProc& SP_DESCRICAO_SITUACAO_TELAS = Own<platform::data::StoredProc>("SP_DESCRICAO_SITUACAO_TELAS");
    platform::data::Query& Q_ConfigNorva = Own<platform::data::Query>("Q_ConfigNorva");
    platform::data::Query& Q_NotaEntradaParametro = Own<platform::data::Query>("Q_NotaEntradaParametro");
    // The text printer the configured print routines of an invoice write to.
    platform::report::TextPrinter& RDprint = Own<platform::report::TextPrinter>("RDprint");

    platform::ui::Panel* Panel1 = nullptr;
    platform::ui::Label* Label1 = nullptr;
    platform::ui::DBLookupComboBox* Combo_Empresa = nullptr;
    platform::ui::Label* Label2 = nullptr;
    platform::ui::DateEdit* VelmarDateTimeEdit1 = nullptr;
    platform::ui::Label* Label3 = nullptr;
    platform::ui::DateEdit* VelmarDateTimeEdit2 = nullptr;
    platform::ui::CheckBox* CkbCanceladas = nullptr;
    platform::ui::CheckBox* CkbDenegadas = nullptr;
    platform::ui::CheckBox* CkbFechadas = nullptr;
    platform::ui::SpeedButton* b_executa = nullptr;
    platform::ui::DBGrid* DBGrid1 = nullptr;
    platform::ui::Divider* ToolButton7 = nullptr;
    platform::ui::SpeedButton* BtneDoc = nullptr;
    platform::ui::SpeedButton* btnCartaCorrecao = nullptr;
    platform::ui::SpeedButton* btnHistorico = nullptr;
    platform::ui::SpeedButton* btnEventos = nullptr;
    platform::ui::SpeedButton* BtnImprime1 = nullptr;
    platform::ui::MenuItem* eDoc1 = nullptr;
    platform::ui::MenuItem* CartaCorreo1 = nullptr;
    platform::ui::MenuItem* Histrico1 = nullptr;
    platform::ui::MenuItem* ExecutaConsulta1 = nullptr;

    void FormCreate(QObject* Sender);
    void FormShow(QObject* Sender);
    void FormDestroy(QObject* Sender);
    void Q_Nota_EntradaBeforeOpen(platform::data::DataSet& DataSet);
    void Q_Nota_EntradaAfterOpen(platform::data::DataSet& DataSet);
    void Q_Nota_EntradaAfterScroll(platform::data::DataSet& DataSet);
    // Header checks before a post, and the database's update of the note after it.
    void Q_Nota_EntradaBeforePost(platform::data::DataSet& DataSet);
    void Q_Nota_EntradaAfterPost(platform::data::DataSet& DataSet);
    // A save that writes the header inside its own transaction sets this before posting and
    // calls ExecutaAtualizacaoPendente once the header is applied, so that the update reads
    // the header as saved and not as it was.
    bool AdiaAtualizacaoNota = false;
    void ExecutaAtualizacaoPendente();
    // NORVA_MAT.ATUALIZA_NOTA_ENTRADA for one note.
    static void AtualizaNotaEntrada(double Sequencial);
    void DBGrid1DblClick(QObject* Sender);
    void DBGrid1TitleClick(platform::ui::GridColumn& Column);
    void DBGrid1DrawColumnCell(platform::ui::CellPaint& Cell);
    void B_AlteraClick(QObject* Sender);
    void B_PrintClick(QObject* Sender);
    void b_executaClick(QObject* Sender);
    void BtneDocClick(QObject* Sender);
    void btnCartaCorrecaoClick(QObject* Sender);
    void btnHistoricoClick(QObject* Sender);
    void btnEventosClick(QObject* Sender);
    void eDoc1Click(QObject* Sender);
    void CartaCorreo1Click(QObject* Sender);
    void Histrico1Click(QObject* Sender);
    void ExecutaConsulta1Click(QObject* Sender);
    // The current invoice printed by the routine the configuration names, after the
    // print-data dialog.
    void b_imprime_notaClick(QObject* Sender);
    // Cancels the current invoice; needs the right to change invoices.
    void b_cancela_notaClick(QObject* Sender);
    // The one-invoice report dialog.
    void BtnImprime1Click(QObject* Sender);
    // Posts the current row (the header checks and the update of the note run), applies
    // and commits it; a failure cancels the cached updates and passes on.
    void GravaNotaCorrente();

private:
    bool TemHistorico(double sequencial);
    double atualizacaoPendente_ = 0;
};

// The print routines of an invoice the configuration value imprime_nota_entrada may name:
// a fixed table of the module's own routines, never an arbitrary symbol. The module offers
// none of its own; a layout is registered under its name.
using TRotinaImpressaoNota = std::function<void(TF_NotasEntrada& Lista, platform::report::TextPrinter& RDprint,
                                                double SequencialNota)>;
// Registers (or, with an empty routine, removes) the routine of that name; names are
// compared trimmed and without regard to case.
void RegistraRotinaImpressaoNota(const QString& Nome, TRotinaImpressaoNota Rotina);
// The routine of that name; empty when there is none.
TRotinaImpressaoNota RotinaImpressaoNota(const QString& Nome);

// Raised inside the print action when the configured routine cannot be found.
class ErroCarregandoDll : public std::runtime_error {
public:
    ErroCarregandoDll() : std::runtime_error("erro tratado") {}
};

// The list the host opened; the detail and its dialogs read and edit its current row.
extern TF_NotasEntrada* F_NotasEntrada;
// The invoice detail, created with the list and freed with it.
extern framework::TF_DetailGrid2* F_NotasEntradaDetalhe;

// How the list creates its invoice detail (owner: the application). Until the detail is part
// of the module nothing is registered, and opening an invoice says so.
using TCriaNotasEntradaDetalhe = std::function<framework::TF_DetailGrid2*(QObject* Owner)>;
// Returns the creator registered before.
TCriaNotasEntradaDetalhe RegistraNotasEntradaDetalhe(TCriaNotasEntradaDetalhe Cria);
extern const char* const MsgDetalheIndisponivel;

// The list's statements, shared by the form and the benchmark.
QString SqlNotaEntrada();
QString SqlEmpresa();
// The update object's statements: an edited row goes back to NORVA_MAT.NOTA_ENTRADA.
void PreparaUpdNotaEntrada(platform::data::UpdateSql& Upd);

}  // namespace invoices
