#pragma once
// The payable-title detail: the record form on which one title, the list's current cached row,
// is created, changed and saved. Every data control is bound to the list's data source; a
// save posts the row (the list's checks), applies it and regenerates an invoice title's cost
// rows, all in one transaction. The header and "Documento" rules and the computed amounts
// live in U_Titulo_Pagar_Detalhe_Cabecalho.cpp.

#include "framework/C_DetailGrid2.h"

#include "platform/check/CheckDigits.h"
#include "platform/data/DataSource.h"
#include "platform/data/Query.h"
#include "platform/data/UpdateSql.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/PageControl.h"
#include "platform/report/Report.h"

#include <memory>

#include <QDate>
#include <QGroupBox>

namespace payables {

class TF_Titulo_Pagar;
class TF_Titulo_Pagar_Detalhe_Custo;
class TF_Titulo_Pagar_Detalhe_Modalidade;
class TF_GerarParcelasContasPagar;
class TF_Titulo_Pagar_Detalhe_Ocorrencia;
class TF_Titulo_Pagar_Detalhe_Anexos;

// The amounts of a title the net value is computed from.
struct TValoresTitulo {
    double valor = 0, abatimento = 0, multa = 0, moraDiaria = 0, valorJuros = 0, desconto = 0, descontoDiario = 0,
           taxaBoleto = 0;
    QString descTipoDesconto;   // "%" or "$"
    QDate vencimentoOriginal, dataDesconto, dataBaixa;
};

// The net value of a title on a day: 0 once settled; the value less the rebate, plus the fine
// and the daily interest by days late (a Saturday or Sunday due date moved to Monday when
// today is a Monday) and the interest amount, less the dated discount (percent or value)
// while it lasts and the daily discount by days early (only one of the two when there is a
// rebate), plus the boleto fee. Without an original due date no charge or daily discount
// counts: the reference day is unknown.
double CalculaValorLiquido(const TValoresTitulo& t, const QDate& hoje);
// The value rounded to Decimais places, halves to the even neighbour.
double ArredondaValor(int Decimais, double Valor);
// A title number with accented vowels plain and the signs "$@^`~ª´º" as ".".
QString LimpaNumeroTitulo(const QString& Numero);
// Fine or daily interest from its percentage of the value.
inline double ValorPercentual(double Percentual, double Valor) { return Percentual * Valor / 100.0; }

class TF_Titulo_Pagar_Detalhe : public framework::TF_DetailGrid2 {
    Q_OBJECT
public:
    explicit TF_Titulo_Pagar_Detalhe(QObject* owner, TF_Titulo_Pagar* lista);
    ~TF_Titulo_Pagar_Detalhe() override;

    // Public fields callers set before showing the form.
    bool AtivaOuDesativa = false;
    bool altera_distribuicao = false;
    int plano_contas_unificado = 0;
    int gerou_parcela = 0;
    bool nao_gravou = false;
    // Set by a save that reached the database since the form was last shown.
    bool gravou = false;

    platform::data::Query& Q_Custo_Titulo_Pagar = Own<platform::data::Query>("Q_Custo_Titulo_Pagar");
    platform::data::DataSource& DS_Custo_Titulo_Pagar = Own<platform::data::DataSource>("DS_Custo_Titulo_Pagar", &Q_Custo_Titulo_Pagar);
    platform::data::UpdateSql& Upd_Custo_Titulo_Pagar = Own<platform::data::UpdateSql>("Upd_Custo_Titulo_Pagar");
    platform::data::Query& Q_Total_Custo = Own<platform::data::Query>("Q_Total_Custo");
    platform::data::DataSource& DS_Total_Custo = Own<platform::data::DataSource>("DS_Total_Custo", &Q_Total_Custo);
    platform::data::Query& Q_Titulo_Modalidade = Own<platform::data::Query>("Q_Titulo_Modalidade");
    platform::data::DataSource& DS_Titulo_Modalidade = Own<platform::data::DataSource>("DS_Titulo_Modalidade", &Q_Titulo_Modalidade);
    platform::data::UpdateSql& Upd_Titulo_Modalidade = Own<platform::data::UpdateSql>("Upd_Titulo_Modalidade");
    platform::data::Query& Q_Total_Modalidade = Own<platform::data::Query>("Q_Total_Modalidade");
    platform::check::TCheckCPF CheckCPF1;
    platform::check::TCheckCGC CheckCGC1;
    platform::data::Query& Q_Total = Own<platform::data::Query>("Q_Total");
    platform::data::Query& Q_Cotacao = Own<platform::data::Query>("Q_Cotacao");
    platform::data::Query& Q_ValorAtualizado = Own<platform::data::Query>("Q_ValorAtualizado");
    platform::data::Query& Q_NotaEntrada = Own<platform::data::Query>("Q_NotaEntrada");
    platform::data::Query& Q_Parametros = Own<platform::data::Query>("Q_Parametros");
    platform::data::Query& Q_Conversao = Own<platform::data::Query>("Q_Conversao");
    platform::data::Query& Q_Baixa = Own<platform::data::Query>("Q_Baixa");
    platform::data::Query& Q_Aux = Own<platform::data::Query>("Q_Aux");

    platform::ui::Panel* Panel1 = nullptr;
    platform::ui::DBRadioGroup* RG_Origem = nullptr;
    platform::ui::DBEdit* DBEdit13 = nullptr;   // paying company
    platform::ui::SpeedButton* B_Local = nullptr;
    platform::ui::DBText* DBTextLocal = nullptr;
    platform::ui::DBEdit* DBEdit20 = nullptr;   // company
    platform::ui::SpeedButton* b_Empresa = nullptr;
    platform::ui::DBText* DBTextEmpresa = nullptr;
    platform::ui::DBEdit* DBEdit15 = nullptr;   // species
    platform::ui::SpeedButton* B_Especie = nullptr;
    platform::ui::DBText* DBTextEspecie = nullptr;
    platform::ui::DBEdit* DBEdit1 = nullptr;    // number
    platform::ui::DBEdit* DBEdit2 = nullptr;    // supplier
    platform::ui::SpeedButton* b_Fornecedor = nullptr;
    platform::ui::DBText* DBTextFornecedor = nullptr;
    platform::ui::Label* Label40 = nullptr;
    platform::ui::DBEdit* DBEdit18 = nullptr;   // contract
    platform::ui::SpeedButton* B_Contrato = nullptr;
    platform::ui::Label* lblDocumento = nullptr;
    platform::ui::DBEdit* dbdtDocumento = nullptr;
    platform::ui::SpeedButton* b_Matricula = nullptr;
    platform::ui::Label* Label32 = nullptr;
    platform::ui::Label* Label6 = nullptr;

    platform::ui::PageControl* PageControl1 = nullptr;
    platform::ui::TabSheet* TabSheet1 = nullptr;   // Documento
    platform::ui::TabSheet* TabSheet2 = nullptr;   // Distribuição Financeira
    platform::ui::TabSheet* tbFavorecido = nullptr;
    platform::ui::TabSheet* TabSheet4 = nullptr;   // Modalidade Pagamento
    platform::ui::TabSheet* TabSheet6 = nullptr;   // Nota Entrada
    platform::ui::TabSheet* TabSheet3 = nullptr;   // Histórico Pagamento
    platform::ui::TabSheet* TabSheet5 = nullptr;   // Ocorrências
    platform::ui::TabSheet* tabAnexos = nullptr;
    platform::ui::TabSheet* TabSheet7 = nullptr;   // Histórico Cancelamento PagFor
    platform::ui::TabSheet* tbs_Conversao = nullptr;
    platform::ui::TabSheet* tabTitulosAdiantamento = nullptr;
    platform::ui::TabSheet* tbHistoricoCancelamentoBaixa = nullptr;
    platform::ui::TabSheet* tbsHistoricoAprovacao = nullptr;

    // Occurrences (U_Titulo_Pagar_Detalhe_Ocorrencias.cpp).
    platform::data::Query& Q_HistoricoOcorrencia = Own<platform::data::Query>("Q_HistoricoOcorrencia");
    platform::data::DataSource& DS_HistoricoOcorrencia = Own<platform::data::DataSource>("DS_HistoricoOcorrencia", &Q_HistoricoOcorrencia);
    platform::data::UpdateSql& Upd_HistoricoOcorrencia = Own<platform::data::UpdateSql>("Upd_HistoricoOcorrencia");
    platform::data::Query& Q_HistoricoCancelamento = Own<platform::data::Query>("Q_HistoricoCancelamento");
    platform::ui::DBGrid* DBGrid4 = nullptr;
    platform::ui::SpeedButton* b_add_ocorrencia = nullptr;
    platform::ui::SpeedButton* b_del_ocorrencia = nullptr;
    platform::ui::PopupMenu* PopupOcorrencia = nullptr;
    platform::ui::MenuItem* Adiciona2 = nullptr;
    platform::ui::MenuItem* Exclui2 = nullptr;
    platform::ui::DBGrid* dbgHistoricoCancelamento = nullptr;
    void b_add_ocorrenciaClick(QObject* Sender);
    void b_del_ocorrenciaClick(QObject* Sender);
    void Q_HistoricoOcorrenciaAfterInsert();
    void Q_HistoricoOcorrenciaBeforePost();
    void Q_HistoricoOcorrenciaAfterPost();
    void Q_HistoricoOcorrenciaBeforeDelete();
    void DBGrid4CellClick(int Coluna);
    void ReabreOcorrencias(double Chave);

    // Attachments and the invoice views (U_Titulo_Pagar_Detalhe_Arquivos.cpp).
    platform::data::Query& Q_TituloPagarAnexos = Own<platform::data::Query>("Q_TituloPagarAnexos");
    platform::data::DataSource& DS_TituloPagarAnexos = Own<platform::data::DataSource>("DS_TituloPagarAnexos", &Q_TituloPagarAnexos);
    platform::data::UpdateSql& UPD_TituloPagarAnexos = Own<platform::data::UpdateSql>("UPD_TituloPagarAnexos");
    platform::ui::DBGrid* cxGridAnexosDBTV = nullptr;
    platform::ui::SpeedButton* B_AdicionaAnexos = nullptr;
    platform::ui::SpeedButton* B_ExcluiAnexos = nullptr;
    platform::ui::SpeedButton* B_ModificaAnexos = nullptr;
    platform::ui::PopupMenu* PopupAnexos = nullptr;
    platform::ui::MenuItem* MenuItem4 = nullptr;
    platform::ui::MenuItem* MenuItem5 = nullptr;
    platform::ui::MenuItem* MenuItem7 = nullptr;
    platform::ui::SpeedButton* B_AnexosNotaEntrada = nullptr;
    platform::ui::SpeedButton* SpeedButton6 = nullptr;   // the invoice's titles
    void B_AdicionaAnexosClick(QObject* Sender);
    void B_ModificaAnexosClick(QObject* Sender);
    void B_ExcluiAnexosClick(QObject* Sender);
    void cxGridAnexosDBTVNOME_ARQUIVOPropertiesStartClick();
    void B_AnexosNotaEntradaClick(QObject* Sender);
    void SpeedButton6Click(QObject* Sender);
    void tabAnexosShow();
    void ReabreAnexos(double Chave);

    // Payment history, currency summary and information tabs (U_Titulo_Pagar_Detalhe_Historico.cpp).
    platform::data::DataSource& DS_Baixa = Own<platform::data::DataSource>("DS_Baixa", &Q_Baixa);
    platform::data::Query& Q_ConfigNorva = Own<platform::data::Query>("Q_ConfigNorva");
    platform::data::Query& Q_Resumo = Own<platform::data::Query>("Q_Resumo");
    platform::data::DataSource& DS_Resumo = Own<platform::data::DataSource>("DS_Resumo", &Q_Resumo);
    platform::data::Query& Q_CifraMoeda = Own<platform::data::Query>("Q_CifraMoeda");
    platform::data::Query& Q_TipoBaixa = Own<platform::data::Query>("Q_TipoBaixa");
    platform::data::Query& Q_TitulosAdiantamento = Own<platform::data::Query>("Q_TitulosAdiantamento");
    platform::data::Query& Q_HistoricoCancelamentoPagFor = Own<platform::data::Query>("Q_HistoricoCancelamentoPagFor");
    platform::data::Query& Q_HistoricoAprovacao = Own<platform::data::Query>("Q_HistoricoAprovacao");
    platform::data::Query& Q_ConversaoOrigem = Own<platform::data::Query>("Q_ConversaoOrigem");
    platform::data::Query& Q_ConversaoDestino = Own<platform::data::Query>("Q_ConversaoDestino");
    platform::ui::DBGrid* DBGridBaixa = nullptr;
    platform::ui::SpeedButton* b_imprimir = nullptr;
    platform::ui::Panel* Panel3 = nullptr;
    platform::ui::Panel* pLegenda = nullptr;
    platform::ui::Panel* pMoedaNacional = nullptr;
    platform::ui::Panel* pCotacao = nullptr;
    platform::ui::Panel* pMoedaEstrangeira = nullptr;
    platform::ui::Label* lbMoedaNacional = nullptr;
    platform::ui::Label* lbMoedaEstrangeira = nullptr;
    platform::ui::Label* LbNacional = nullptr;
    platform::ui::Label* LbEstrangeira1 = nullptr;
    platform::ui::Label* LbEstrangeira2 = nullptr;
    platform::ui::Label* lbEmAberto = nullptr;
    platform::ui::DBText* DBText11 = nullptr;            // "Em Aberto"
    QGroupBox* gbNotaEntrada = nullptr;
    platform::ui::Panel* pnlBotoesNotaEntrada = nullptr;
    platform::ui::Panel* p_Total = nullptr;               // an advance's balance
    QGroupBox* gbTipoBaixa = nullptr;
    platform::ui::DBGrid* dbgTipoBaixa = nullptr;
    platform::ui::DBGrid* dbgTitulosAdiantamento = nullptr;
    platform::ui::DBGrid* dbgPagFor = nullptr;
    platform::ui::DBGrid* dbgAprovacao = nullptr;
    platform::ui::DBGrid* dbg_Origem = nullptr;
    platform::ui::DBGrid* dbg_Destino = nullptr;
    // The foreign columns of the summary shown or not.
    void ExibePaineisMoeda(bool Estrangeira);
    // The symbol of a currency; empty when none.
    QString RetornaCifraMoeda(const QVariant& Moeda);
    void AjustaResumoMoedas();
    void b_imprimirClick(QObject* Sender);
    // The payment history report as it would print.
    platform::report::Report& MontaRelatorioHistorico();
    void ReabreHistorico(double Chave);
    // What the summary's lines say on screen, in order from the top, visible ones only.
    QStringList LinhasResumo() const;

    platform::ui::DBEdit* DBDateEdit1 = nullptr;   // emission
    platform::ui::DBEdit* DBDateEdit2 = nullptr;   // original due date
    platform::ui::DBEdit* DBDateEdit3 = nullptr;   // current due date
    platform::ui::DBEdit* DBEdit4 = nullptr;       // currency
    platform::ui::SpeedButton* b_indice = nullptr;
    platform::ui::DBText* DBTextIndice = nullptr;
    platform::ui::Label* Label45 = nullptr;
    platform::ui::DBText* DBText28 = nullptr;
    platform::ui::DBEdit* DBEdit7 = nullptr;       // value
    platform::ui::DBEdit* dbMultaPerc = nullptr;
    platform::ui::DBEdit* DBEdit8 = nullptr;       // fine
    platform::ui::DBEdit* dbMoraPerc = nullptr;
    platform::ui::DBEdit* DBEdit9 = nullptr;       // daily interest
    platform::ui::DBEdit* DBEdit12 = nullptr;      // interest amount
    platform::ui::DBEdit* DBEdit16 = nullptr;      // daily discount
    platform::ui::DBEdit* DBEdit10 = nullptr;      // bank
    platform::ui::SpeedButton* b_Banco = nullptr;
    platform::ui::DBText* DBTextBanco = nullptr;
    platform::ui::DBEdit* DBEdit11 = nullptr;      // bank's title number
    platform::ui::DBEdit* DBEdit14 = nullptr;      // expenses
    platform::ui::DBEdit* dbEdtTaxaBoleto = nullptr;
    platform::ui::DBEdit* VelmarDBCalcEdit4 = nullptr;   // discount
    platform::ui::DBComboBox* DBComboBox1 = nullptr;     // discount type
    platform::ui::DBEdit* DBDateEdit4 = nullptr;         // discount deadline
    platform::ui::DBText* DBTextLiquido = nullptr;
    platform::ui::DBText* DBTextAtualizado = nullptr;
    platform::ui::PageControl* pgcObservacao = nullptr;
    platform::ui::DBMemo* edmObservacao = nullptr;
    platform::ui::DBMemo* edmObservacaoPagEletronico = nullptr;
    platform::ui::Panel* pnlFechamentoCambio = nullptr;
    platform::ui::DBEdit* DBEdit3 = nullptr;             // exchange closing value
    platform::ui::DBEdit* DBEditDataCambio = nullptr;
    platform::ui::Panel* pnlOrdemVenda = nullptr;
    platform::ui::Edit* edtOrdemExp = nullptr;
    platform::ui::SpeedButton* btnOrdemVenda = nullptr;
    platform::ui::Label* lblOrdemVenda = nullptr;

    platform::ui::DBGrid* DBGrid1 = nullptr;             // cost rows
    platform::ui::SpeedButton* b_adiciona = nullptr;
    platform::ui::SpeedButton* b_modifica = nullptr;
    platform::ui::SpeedButton* b_exclui = nullptr;
    platform::ui::DBText* DBTextValorTitulo = nullptr;
    platform::ui::DBText* DBTextDistribuido = nullptr;
    platform::ui::DBText* DBText12 = nullptr;            // still to distribute
    platform::ui::Label* lblCustoRegenerado = nullptr;
    // The rate-table import (unified chart only).
    platform::ui::Panel* Panel12 = nullptr;
    platform::ui::Edit* Edit2 = nullptr;
    platform::ui::SpeedButton* SpeedButton4 = nullptr;
    platform::ui::SpeedButton* SpeedButton5 = nullptr;
    platform::ui::Label* Label44 = nullptr;

    platform::ui::DBEdit* edtFavorecido = nullptr;
    platform::ui::SpeedButton* btnFavorecido = nullptr;
    platform::ui::DBText* DBTextRazaoFavorecido = nullptr;
    platform::ui::Label* lblCNPJ = nullptr;
    platform::ui::DBEdit* DBEditCGCFavorecido = nullptr;
    platform::ui::DBText* DBTextBancoFav = nullptr;
    platform::ui::DBText* DBTextAgenciaFav = nullptr;
    platform::ui::DBText* DBTextContaFav = nullptr;

    platform::ui::DBGrid* DBGrid2 = nullptr;             // modality rows
    platform::ui::SpeedButton* SpeedButton1 = nullptr;
    platform::ui::SpeedButton* SpeedButton2 = nullptr;
    platform::ui::SpeedButton* SpeedButton3 = nullptr;

    platform::ui::DBGrid* DBGridNotas = nullptr;         // the title's invoices
    platform::ui::Divider* ToolButton1 = nullptr;
    platform::ui::SpeedButton* b_parcela = nullptr;

    void Grava() override;
    // Posts the query, applies and forgets its cache and puts it back in edit; in edit also
    // when a step fails, the failure raised again. Starts no transaction of its own.
    void Gravar(platform::data::Query& Query);
    void AtivaDesativaControle();
    void desabilita_origem_avulso();
    void habilita_origem_previsao();
    // The invoice title's cost rows again from its invoice's distribution when they are due:
    // inside a save it runs once the title is applied, in the save's transaction. Outside a
    // save the rows are built in a transaction that is rolled back, so that the tab shows
    // them at once, and the save writes them with the title.
    void GeraCustoTituloPagar();
    // The stored (or regenerated) rows against the title's value, in cents, for a species
    // that must be distributed; raises a silent abort after its message.
    void Verifica_Rateio();
    bool VerificaPermissaoDistribuicao(int Acao);
    void b_adicionaClick(QObject* Sender);
    void b_modificaClick(QObject* Sender);
    void b_excluiClick(QObject* Sender);
    void Q_Custo_Titulo_PagarAfterInsert();
    void Q_Custo_Titulo_PagarBeforePost();
    void Q_Custo_Titulo_PagarBeforeDelete();
    void ReabreTotalCusto();
    void SpeedButton4Click(QObject* Sender);
    void SpeedButton5Click(QObject* Sender);
    // The smallest minimum due term of a budget under the company's parameters: of Empenho,
    // or, when it is null, of the budgets of the title's stored cost rows; -1 without one.
    double DiasMinimoEmpenho(double Empresa, double Chave, const QVariant& Empenho);
    // True while the tab shows regenerated rows that only the title's save will write.
    bool CustoRegeneradoPendente() const { return previaCusto_; }
    void ReabreTotal(double Chave);
    // The stored title again in the list's row, the row's cache then forgotten without
    // writing the title back; the header locked as after an occurrence.
    void RecarregaTitulo();

    // Header rules.
    void VerificaEmpresaPermitida(double Empresa, QWidget* Controle);
    void AplicaLocalCobrancaUsuario();
    void AjustaFechamentoCambio();
    double RetornaCotacaoIndice(const QVariant& Indice);
    double CalculaValorLiquidoTitulo();
    void Calcula_Valor_Liquido();
    double TotalBaixadoSemModalidade();
    // The payment history's text as designed, with its "/*FILTRO*/" marker.
    QString sql_baixa;
    void AjustaDataEmissao();
    void ExibeOrdemVenda();

    void DBEdit20Exit(QObject* Sender);
    void DBEdit13Exit(QObject* Sender);
    void DBEdit15Exit(QObject* Sender);
    void DBEdit2Exit(QObject* Sender);
    void DBEdit1Exit(QObject* Sender);
    void DBEdit18Exit(QObject* Sender);
    void DBEdit10Exit(QObject* Sender);
    void DBEdit4Exit(QObject* Sender);
    void DBDateEdit2Exit(QObject* Sender);
    void DBDateEdit3Exit(QObject* Sender);
    void DBEdit8Exit(QObject* Sender);
    void DBEdit7Exit(QObject* Sender);
    void dbMultaPercExit(QObject* Sender);
    void dbMoraPercExit(QObject* Sender);
    void DBEdit9Exit(QObject* Sender);
    void DBEdit12Exit(QObject* Sender);
    void DBEdit16Exit(QObject* Sender);
    void VelmarDBCalcEdit4Exit(QObject* Sender);
    void DBComboBox1Exit(QObject* Sender);
    void dbEdtTaxaBoletoExit(QObject* Sender);
    void edtFavorecidoExit(QObject* Sender);
    void edtOrdemExpExit(QObject* Sender);
    void b_EmpresaClick(QObject* Sender);
    void B_LocalClick(QObject* Sender);
    void B_EspecieClick(QObject* Sender);
    void b_FornecedorClick(QObject* Sender);
    void B_ContratoClick(QObject* Sender);
    void b_indiceClick(QObject* Sender);
    void b_BancoClick(QObject* Sender);
    void btnFavorecidoClick(QObject* Sender);
    void b_MatriculaClick(QObject* Sender);
    void btnOrdemVendaClick(QObject* Sender);

    void FormShow(QObject* Sender);
    void FormClose(QObject* Sender, platform::ui::CloseAction& Action);
    void B_GravaClick(QObject* Sender);
    // Saves the title (its cost rows regenerated when due) and starts the next one.
    void B_NovoClick(QObject* Sender);
    void RG_OrigemEnter(QObject* Sender);
    void RG_OrigemClick(QObject* Sender);
    void RG_OrigemChange();
    void RG_OrigemExit(QObject* Sender);
    void PageControl1Change(QObject* Sender);
    void b_parcelaClick(QObject* Sender);
    // The payment-modality rows: their rules whichever way a row is edited
    // (U_Titulo_Pagar_Detalhe_Modalidade_Regras.cpp) and the tab's three actions.
    void Q_Titulo_ModalidadeAfterOpen(platform::data::DataSet& DataSet);
    void Q_Titulo_ModalidadeAfterInsert(platform::data::DataSet& DataSet);
    void Q_Titulo_ModalidadeBeforePost(platform::data::DataSet& DataSet);
    void ValidaDocumentoFavorecido();
    void ReabreTotalModalidade();
    void SpeedButton1Click(QObject* Sender);
    void SpeedButton2Click(QObject* Sender);
    void SpeedButton3Click(QObject* Sender);

    TF_Titulo_Pagar* Lista() const { return lista_; }

private:
    void FormCreate(QObject* Sender);
    void FormDestroy(QObject* Sender);
    void regraReplicacao();
    void regraEstado();
    void regraDistribuicao();
    void reabreConsultas(double chave);
    void colore(QWidget* w);
    void habilita(std::initializer_list<QWidget*> ws, bool on);
    bool emEdicao() const;
    platform::data::Field& campo(const char* nome) const;
    TValoresTitulo valores() const;
    // Detaches the title from its invoices only when the save goes through.
    void desvinculaNotasPendente();
    // The cost tab: rows, actions, totals and the row checks (U_Titulo_Pagar_Detalhe_Distribuicao.cpp).
    void criaAbaDistribuicao();
    bool custoDevido();
    void mostraCustoRegenerado();
    void salvaTituloParaCusto();
    void verificaTravaNota(bool Exclusao);
    void preparaModalidade();

    TF_Titulo_Pagar* lista_;
    int oldOrigem = -1;
    bool emGravacao_ = false;
    bool custoPendente_ = false;
    bool previaCusto_ = false;
    bool desvincularNotas_ = false;
    // The invoice tab and an advance's balance (U_Titulo_Pagar_Detalhe_NotaEntrada.cpp).
    void criaAbaNotaEntrada();
    void arrumaAbaNotaEntrada(bool adiantamento);
    void criaAbaOcorrencias();
    void criaAbaAnexos();
    void criaAbasHistorico();
    std::unique_ptr<platform::report::Report> relatorioHistorico_;
    // The summary's row tops as designed, so that hiding lines can move "Em Aberto" up.
    int topoLinhaResumo(int linha) const { return 24 + linha * 20; }
};

extern TF_Titulo_Pagar_Detalhe* F_Titulo_Pagar_Detalhe;

}  // namespace payables
