#pragma once
// The payable-titles list. Its query is the title row the whole subsystem edits: the title
// detail edits the list's current cached row in place, and the list's dataset handlers carry
// the title's rules (key and defaults of a new title, the checks before a save, the cost
// regeneration after it, what an edit starts from, when a title may be deleted).

#include "framework/C_EntryGrid2.h"

#include "platform/data/DataSource.h"
#include "platform/data/Query.h"
#include "platform/data/UpdateSql.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataControls.h"
#include "platform/report/Report.h"

#include <memory>

#include <QDate>
#include <QImage>
#include <QVariant>

#include <utility>
#include <vector>

namespace payables {

class TF_Titulo_Pagar_Detalhe;
class TF_Titulo_Pagar_DataPagamento;

class TF_Titulo_Pagar : public framework::TF_EntryGrid2 {
    Q_OBJECT
public:
    explicit TF_Titulo_Pagar(QObject* owner = nullptr);
    ~TF_Titulo_Pagar() override;

    platform::data::Query& Q_TituloPagar = Own<platform::data::Query>("Q_TituloPagar");
    platform::data::UpdateSql& UpdateSQL1 = Own<platform::data::UpdateSql>("UpdateSQL1");
    platform::data::DataSource& DS_TituloPagar = Own<platform::data::DataSource>("DS_TituloPagar", &Q_TituloPagar);
    platform::data::Query& Q_Empresa = Own<platform::data::Query>("Q_Empresa");
    platform::data::DataSource& DS_Empresa = Own<platform::data::DataSource>("DS_Empresa", &Q_Empresa);
    platform::data::Query& Q_BloqueiaAlteracaoTitulo = Own<platform::data::Query>("Q_BloqueiaAlteracaoTitulo");
    platform::data::Query& Q_Ocorrencias = Own<platform::data::Query>("Q_Ocorrencias");
    platform::data::Query& Q_ValidaEmpresa = Own<platform::data::Query>("Q_ValidaEmpresa");

    platform::ui::Panel* Panel1 = nullptr;
    platform::ui::Label* Label1 = nullptr;
    platform::ui::DBLookupComboBox* Combo_Empresa = nullptr;
    platform::ui::Label* Label2 = nullptr;
    platform::ui::ComboBox* ComboBox1 = nullptr;
    platform::ui::Label* Label3 = nullptr;
    platform::ui::ComboBox* ComboBox2 = nullptr;
    platform::ui::Label* Label4 = nullptr;
    platform::ui::Edit* Word_Search = nullptr;
    platform::ui::RadioGroup* GroupCaixa = nullptr;   // RadioMaiuscula, RadioMinuscula, RadioIdentico
    platform::ui::CheckBox* CheckBox1 = nullptr;      // Abertos
    platform::ui::CheckBox* CheckBox2 = nullptr;      // Liquidados
    platform::ui::CheckBox* CheckBox3 = nullptr;      // Vencidos
    platform::ui::CheckBox* CheckBox4 = nullptr;      // PagFor
    platform::ui::SpeedButton* B_Pesquisa = nullptr;
    platform::ui::DBGrid* DBGrid1 = nullptr;
    platform::ui::Divider* ToolButton7 = nullptr;
    platform::ui::SpeedButton* B_Recibo = nullptr;
    platform::ui::SpeedButton* b_solicitacao = nullptr;
    // The listing of the titles on the list, built on first use.
    std::unique_ptr<platform::report::Report> ppRelatorio;

    // The list SQL as designed; every search starts from it again.
    QString sql_titulo_pagar;
    // "O" from creation until the form is shown, "T" afterwards.
    QString v_origem;
    bool v_atualiza_modalidade = false;
    // 1: the title detail puts its payment instructions into insert or edit itself and shows
    // the modality form over them, instead of the record-edit protocol's opening.
    int utiliza_devolucao = 0;
    // Set by the invoice detail before it inserts a title.
    bool titulo = false;

    TF_Titulo_Pagar_Detalhe* F_Titulo_Pagar_Detalhe = nullptr;
    TF_Titulo_Pagar_DataPagamento* F_Titulo_Pagar_DataPagamento = nullptr;

    void FormCreate(QObject* Sender);
    void FormShow(QObject* Sender);
    void FormDestroy(QObject* Sender);
    void FormKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
    void FormKeyPress(QObject* Sender, QChar& Key);
    void B_PesquisaClick(QObject* Sender);
    void Combo_EmpresaCloseUp(QObject* Sender);
    void CheckBox2Click(QObject* Sender);
    void CheckBox4Click(QObject* Sender);
    void ComboBox1Change(QObject* Sender);
    void B_NovoClick(QObject* Sender);
    void B_AlteraClick(QObject* Sender);
    void B_ExcluiClick(QObject* Sender);
    void B_PrintClick(QObject* Sender);
    // The receipt of the selected titles in the configured layout (a preview for the receipt
    // button, the printer otherwise).
    void B_ReciboClick(QObject* Sender);
    // The keys of the selected rows, in list order.
    std::vector<double> ChavesSelecionadas();
    void b_solicitacaoClick(QObject* Sender);
    void DBGrid1DrawColumnCell(platform::ui::CellPaint& Cell);
    // A mouse button released over the grid (cells or titles): the PagFor column back to 40.
    void DBGrid1MouseUp(QObject* Sender);
    // The listing laid out over the list as it stands, with the status boxes of the panel.
    platform::report::Report& MontaRelatorio();

    // Emission-date window of a loose title being inserted.
    bool habilitarDataEmissao(platform::data::DataSet& dataSet);
    int DiasEmissaoTituloAvulso();
    bool ValidaDataEmissao(platform::data::DataSet& dataSet);
    bool RestringeUsuarioCriacao();
    void AtualizaTipoDesconto();
    // Writes one audit record when auditing is on, then empties the text.
    void Registra_Log_Norva(QString& log, const QString& action, const QString& form);
    // The audit text of the current title: its key, dates and values (the number first for
    // a deletion, the paying company last otherwise).
    QString textoAuditoria(bool exclusao);

    void Q_TituloPagarBeforeOpen(platform::data::DataSet& DataSet);
    void Q_TituloPagarAfterOpen(platform::data::DataSet& DataSet);
    void Q_TituloPagarAfterInsert(platform::data::DataSet& DataSet);
    void Q_TituloPagarAfterEdit(platform::data::DataSet& DataSet);
    void Q_TituloPagarBeforePost(platform::data::DataSet& DataSet);
    void Q_TituloPagarAfterPost(platform::data::DataSet& DataSet);
    void Q_TituloPagarBeforeDelete(platform::data::DataSet& DataSet);
    void Q_TituloPagarAfterScroll(platform::data::DataSet& DataSet);

    // The server's date (every workstation dates titles alike); tests fix it.
    static std::function<QDate()> Hoje;

private:
    // The day the grid colours overdue titles against, read when the list opens.
    QDate hojeGrade_ = QDate::currentDate();
    QImage logotipo_;
    bool logotipoLido_ = false;
    void regrasOrigem();
    void parametrosStatus();
};

extern TF_Titulo_Pagar* F_Titulo_Pagar;

// One value of a statement with named parameters, in a query of its own; null without a row.
using ParametrosConsulta = std::vector<std::pair<QString, platform::data::Value>>;
QVariant ValorConsulta(const QString& Sql, const ParametrosConsulta& Parametros = {});

// The list's statements, shared by the form and its tests.
QString SqlTituloPagar();
QString SqlEmpresaTitulo();
// The update object's statements: a title row goes back to NORVA_FIN.TITULO_PAGAR.
void PreparaUpdateTituloPagar(platform::data::UpdateSql& Upd);
// The switchable sections of the list, by name.
QStringList SecoesTituloPagar();
// The sections the status boxes switch on when no key is given: "S"/"N" each.
QStringList SecoesStatus(const QString& Aberto, const QString& Liquidado, const QString& Vencido);
// The search value as the case mode and operator make it (0 upper, 1 lower, 2 as typed).
QString ValorPesquisa(const QString& Texto, int Caixa, const QString& Operador);

// Messages of the checks, shown as they stand.
namespace msg {
inline const char* const FornecedorInexistente = "Fornecedor inexistente ou inativo!";
inline const char* const MatriculaOutraEmpresa = "A matrícula informada não pertence a mesma empresa do título!";
inline const char* const FornecedorInativo = "ATENÇÃO: Este fornecedor está inativo !";
inline const char* const EntidadeInativa =
    "Atenção! Esse Fornecedor encontra-se inativado no Sistema. Verificar o Cadastro de Entidades! ";
inline const char* const InformeContrato = "É necessário informar o contrato !";
inline const char* const ContratoOutroFornecedor = "Este contrato não pertence a este fornecedor !";
inline const char* const EmpresaNaoPermitida = "Empresa não permitida para este usuário! ";
inline const char* const LocalNaoPermitido = "Local de Cobrança não permitido para este usuário! ";
inline const char* const DescontoSemData =
    "Foi informado Desconto para este Título mas não foi informado a Data Limite do Desconto. Por favor, verifique!";
inline const char* const EspecieNaoPermitida = "Espécie de título não permitida para o usuário! Por favor, verifique!";
inline const char* const FavorecidoAprovado =
    "Atenção! O Favorecido não pode ser alterado com o Título Aprovado, caso necessário desfaça o processo de aprovação!";
inline const char* const ExclusaoOrigem = "Atenção! Só é permitido excluir Títulos de Origem Notas de Entrada, Contratos, "
                                          "Adiantamentos e Conversão por suas respectivas Telas!";
inline const char* const ExclusaoAprovado = "Atenção! Não é permitido excluir um título já aprovado!";
inline const char* const ExclusaoVistado = "Atenção! Não é permitido excluir um título já vistado!";
inline const char* const ExclusaoReprovado = "Atenção! Não é permitido excluir um título reprovado!";
}  // namespace msg

}  // namespace payables
