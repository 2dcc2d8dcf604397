#pragma once
// The invoice detail: edits the invoice list's current row (its MainTable is the list's
// cached-update query) with the header, the item tabs of the five item kinds, the tax
// lines, freight, divergences and the financial cost distribution. It owns the data sets of
// every tab and creates its dialogs once.
//
// The layout rules (which tabs and panels show) follow the invoice's origin, its category's
// flags and the company's country; see MostraFolders.

#include "framework/C_DetailGrid2.h"

#include "platform/data/DataSource.h"
#include "platform/data/Query.h"
#include "platform/data/UpdateSql.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Color.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/PageControl.h"

#include <QGroupBox>
#include <QVariant>

namespace invoices {

// The colour of an edit the user may type into, on the detail and on the item form.
inline constexpr platform::ui::Color kDigitavel{0xAEFFFF};


class TF_Consulta_Divergencia_Detalhe;
class TF_NotasEntradaDetalheItem;

class TF_NotasEntradaDetalhe : public framework::TF_DetailGrid2 {
    Q_OBJECT
public:
    explicit TF_NotasEntradaDetalhe(QObject* owner = nullptr);
    ~TF_NotasEntradaDetalhe() override;

    // ---- state shared with the tab and dialog units ----
    int GERAR_ITEM_ENTRADA = 0;
    bool alterou_tributacao = false;
    bool v_AlterouQuery = false;
    bool v_ConfirmaAlteracao = false;
    int numero_antigo = 0;
    QString Log_Norva;
    QString Usuario;
    QVariant Result;
    double dif_mercadoria = 0;
    double new_descontos = 0;
    double old_descontos = 0;
    double vnotaTransferenciaICMS = 0;
    double V_PossuiRegimeEspecial = 0;
    int plano_contas_unificado = 0;
    int vRealizaApontamentoRetornoNotaRemessa = 0;

    // ---- data sets ----
    // The header controls' source: the list's row (set when the form is shown).
    platform::data::DataSource& DS_Nota_Entrada = Own<platform::data::DataSource>("DS_Nota_Entrada");
    platform::data::Query& Q_Item_Entrada = Own<platform::data::Query>("Q_Item_Entrada");
    platform::data::UpdateSql& Upd_Item_Entrada = Own<platform::data::UpdateSql>("Upd_Item_Entrada");
    platform::data::DataSource& DS_Item_Entrada = Own<platform::data::DataSource>("DS_Item_Entrada", &Q_Item_Entrada);
    platform::data::Query& Q_ItemNFe = Own<platform::data::Query>("Q_ItemNFe");
    platform::data::UpdateSql& UPD_itemNFe = Own<platform::data::UpdateSql>("UPD_itemNFe");
    platform::data::DataSource& DS_ItemNfe = Own<platform::data::DataSource>("DS_ItemNfe", &Q_ItemNFe);
    platform::data::Query& Q_Ordem_Compra_Entregue = Own<platform::data::Query>("Q_Ordem_Compra_Entregue");
    platform::data::UpdateSql& Upd_Ordem_Compra_Entregue = Own<platform::data::UpdateSql>("Upd_Ordem_Compra_Entregue");
    platform::data::DataSource& DS_Ordem_Compra_Entregue =
        Own<platform::data::DataSource>("DS_Ordem_Compra_Entregue", &Q_Ordem_Compra_Entregue);
    platform::data::Query& Q_Compra = Own<platform::data::Query>("Q_Compra");
    platform::data::DataSource& DS_Compra = Own<platform::data::DataSource>("DS_Compra", &Q_Compra);
    platform::data::Query& Q_Grid_Tributacao = Own<platform::data::Query>("Q_Grid_Tributacao");
    platform::data::UpdateSql& UPD_grid_Tributacao = Own<platform::data::UpdateSql>("UPD_grid_Tributacao");
    platform::data::DataSource& ds_grid_tributacao = Own<platform::data::DataSource>("ds_grid_tributacao", &Q_Grid_Tributacao);
    platform::data::Query& Q_Outra_Tributacao = Own<platform::data::Query>("Q_Outra_Tributacao");
    platform::data::UpdateSql& Upd_Outra_Tributacao = Own<platform::data::UpdateSql>("Upd_Outra_Tributacao");
    platform::data::DataSource& DS_Outra_Tributacao = Own<platform::data::DataSource>("DS_Outra_Tributacao", &Q_Outra_Tributacao);
    platform::data::Query& Q_Frete_Nota = Own<platform::data::Query>("Q_Frete_Nota");
    platform::data::UpdateSql& Upd_Frete_Nota = Own<platform::data::UpdateSql>("Upd_Frete_Nota");
    platform::data::DataSource& DS_Frete_Nota = Own<platform::data::DataSource>("DS_Frete_Nota", &Q_Frete_Nota);
    platform::data::Query& Q_ModalidadeFrete = Own<platform::data::Query>("Q_ModalidadeFrete");
    platform::data::DataSource& DS_ModalidadeFrete = Own<platform::data::DataSource>("DS_ModalidadeFrete", &Q_ModalidadeFrete);
    platform::data::Query& Q_ItemNotaServico = Own<platform::data::Query>("Q_ItemNotaServico");
    platform::data::UpdateSql& Upd_ItemNota = Own<platform::data::UpdateSql>("Upd_ItemNota");
    platform::data::DataSource& DS_ItemNotaServico = Own<platform::data::DataSource>("DS_ItemNotaServico", &Q_ItemNotaServico);
    platform::data::Query& Q_ItemEspecieNota = Own<platform::data::Query>("Q_ItemEspecieNota");
    platform::data::UpdateSql& Upd_ItemEspecieNota = Own<platform::data::UpdateSql>("Upd_ItemEspecieNota");
    platform::data::DataSource& DS_ItemEspecieNota = Own<platform::data::DataSource>("DS_ItemEspecieNota", &Q_ItemEspecieNota);
    platform::data::Query& Q_Item_Devolucao = Own<platform::data::Query>("Q_Item_Devolucao");
    platform::data::UpdateSql& Upd_Item_Devolucao = Own<platform::data::UpdateSql>("Upd_Item_Devolucao");
    platform::data::DataSource& DS_Item_Devolucao = Own<platform::data::DataSource>("DS_Item_Devolucao", &Q_Item_Devolucao);
    platform::data::Query& Q_Titulo_Pagar = Own<platform::data::Query>("Q_Titulo_Pagar");
    platform::data::UpdateSql& Upd_Titulo_Pagar = Own<platform::data::UpdateSql>("Upd_Titulo_Pagar");
    platform::data::DataSource& DS_Titulo_Pagar = Own<platform::data::DataSource>("DS_Titulo_Pagar", &Q_Titulo_Pagar);
    platform::data::Query& Q_Vencimentos_Nota = Own<platform::data::Query>("Q_Vencimentos_Nota");
    platform::data::DataSource& ds_vencimentos_nota = Own<platform::data::DataSource>("ds_vencimentos_nota", &Q_Vencimentos_Nota);
    platform::data::Query& Q_Empenho = Own<platform::data::Query>("Q_Empenho");
    platform::data::DataSource& DSQ_Empenho = Own<platform::data::DataSource>("DSQ_Empenho", &Q_Empenho);
    platform::data::Query& Q_DistribuicaoCusto = Own<platform::data::Query>("Q_DistribuicaoCusto");
    platform::data::UpdateSql& Upd_DistribuicaoCusto = Own<platform::data::UpdateSql>("Upd_DistribuicaoCusto");
    platform::data::DataSource& DS_DistribuicaoCusto = Own<platform::data::DataSource>("DS_DistribuicaoCusto", &Q_DistribuicaoCusto);
    platform::data::Query& Q_Total_Custo = Own<platform::data::Query>("Q_Total_Custo");
    platform::data::DataSource& DS_Total_Custo = Own<platform::data::DataSource>("DS_Total_Custo", &Q_Total_Custo);
    platform::data::Query& Q_validaAlteracaoDistribuicao = Own<platform::data::Query>("Q_validaAlteracaoDistribuicao");
    platform::data::Query& Q_ContaContabil = Own<platform::data::Query>("Q_ContaContabil");
    platform::data::Query& Q_UF = Own<platform::data::Query>("Q_UF");
    platform::data::DataSource& DS_UF = Own<platform::data::DataSource>("DS_UF", &Q_UF);
    platform::data::Query& Q_UF_Destino = Own<platform::data::Query>("Q_UF_Destino");
    platform::data::DataSource& DS_UF_Destino = Own<platform::data::DataSource>("DS_UF_Destino", &Q_UF_Destino);
    platform::data::Query& qryTipoLigacao = Own<platform::data::Query>("qryTipoLigacao");
    platform::data::DataSource& dsTipoLigacao = Own<platform::data::DataSource>("dsTipoLigacao", &qryTipoLigacao);
    platform::data::Query& qryGrupoTensao = Own<platform::data::Query>("qryGrupoTensao");
    platform::data::DataSource& dsGrupoTensao = Own<platform::data::DataSource>("dsGrupoTensao", &qryGrupoTensao);
    platform::data::Query& Q_Parametros = Own<platform::data::Query>("Q_Parametros");

    // ---- header panel ----
    platform::ui::Divider* ToolButton1 = nullptr;
    platform::ui::Panel* Panel1 = nullptr;
    platform::ui::Label* Label2 = nullptr;
    platform::ui::DBEdit* DBEdit5 = nullptr;
    platform::ui::SpeedButton* b_empresa = nullptr;
    platform::ui::DBText* DBText2 = nullptr;
    platform::ui::Label* Label4 = nullptr;
    platform::ui::DBEdit* DBEdit28 = nullptr;
    platform::ui::SpeedButton* b_categoria = nullptr;
    platform::ui::DBText* DBText3 = nullptr;
    platform::ui::Label* Label5 = nullptr;
    platform::ui::DBEdit* DBEdit4 = nullptr;
    platform::ui::DBEdit* DBEdit25 = nullptr;
    platform::ui::Label* Label29 = nullptr;
    platform::ui::DBEdit* DBEdit30 = nullptr;
    platform::ui::Label* Label1 = nullptr;
    platform::ui::DBEdit* DBEdit1 = nullptr;
    platform::ui::SpeedButton* b_fornecedor = nullptr;
    platform::ui::DBText* DBText1 = nullptr;
    platform::ui::Label* Label6 = nullptr;
    platform::ui::DBEdit* DBEdit32 = nullptr;
    platform::ui::SpeedButton* SpeedButton5 = nullptr;
    platform::ui::DBText* DBText11 = nullptr;
    platform::ui::Label* Label7 = nullptr;
    platform::ui::DBEdit* DBEdit_ChaveAcessoNFe = nullptr;
    QGroupBox* GroupBox5 = nullptr;
    platform::ui::DBText* DBText6 = nullptr;
    platform::ui::DBText* DBText7 = nullptr;
    platform::ui::Panel* PnlControleTimbrado = nullptr;
    platform::ui::DBEdit* DBETimbrado = nullptr;
    platform::ui::DBText* DBText17 = nullptr;
    platform::ui::DBComboBox* DBComboBox1 = nullptr;

    // ---- tabs ----
    platform::ui::PageControl* PageControl1 = nullptr;
    platform::ui::TabSheet* TabSheet1 = nullptr;
    platform::ui::TabSheet* TabSheet2 = nullptr;
    platform::ui::TabSheet* TabSheet7 = nullptr;
    platform::ui::TabSheet* TabSheet8 = nullptr;
    platform::ui::TabSheet* TabSheet4 = nullptr;
    platform::ui::TabSheet* TabSheet10 = nullptr;
    platform::ui::TabSheet* TabSheet3 = nullptr;
    platform::ui::TabSheet* TabSheet5 = nullptr;
    platform::ui::TabSheet* TabSheet6 = nullptr;
    platform::ui::TabSheet* TabSheet9 = nullptr;

    // "Dados"
    platform::ui::Panel* Panel3 = nullptr;
    platform::ui::DBEdit* DBEdit37 = nullptr;
    platform::ui::DBEdit* DBEdit39 = nullptr;
    platform::ui::DBEdit* DBEdit40 = nullptr;
    platform::ui::DBEdit* DBEdit41 = nullptr;
    platform::ui::DBEdit* DBEdit42 = nullptr;
    platform::ui::DBEdit* DBEdit45 = nullptr;
    platform::ui::DBEdit* DBEdit48 = nullptr;
    platform::ui::DBEdit* DBEdit49 = nullptr;
    platform::ui::DBEdit* DBEdit43 = nullptr;
    platform::ui::DBEdit* DBEdit44 = nullptr;
    platform::ui::DBEdit* DBDateEdit3 = nullptr;
    platform::ui::DBEdit* DBDateEdit5 = nullptr;
    platform::ui::DBEdit* DBEdit50 = nullptr;
    platform::ui::SpeedButton* SpeedButton8 = nullptr;
    platform::ui::DBText* DBText15 = nullptr;
    platform::ui::DBLookupComboBox* DBLookupComboBox2 = nullptr;
    platform::ui::DBEdit* DBEdtModeloDocumento = nullptr;
    platform::ui::SpeedButton* B_ModeloDocumento = nullptr;
    platform::ui::DBText* TxtModeloDocumento = nullptr;
    platform::ui::Label* Label3 = nullptr;
    platform::ui::DBLookupComboBox* DBLookupComboBox1 = nullptr;
    platform::ui::Panel* pnlEmpenho = nullptr;
    platform::ui::Label* Label52 = nullptr;
    platform::ui::DBEdit* DBEdit46 = nullptr;
    platform::ui::SpeedButton* SpeedButton6 = nullptr;
    platform::ui::DBText* DBText12 = nullptr;
    platform::ui::Label* Label53 = nullptr;
    platform::ui::DBEdit* DBEdit47 = nullptr;
    platform::ui::SpeedButton* SpeedButton7 = nullptr;
    platform::ui::DBText* DBText14 = nullptr;
    platform::ui::Panel* pnlNotaEnergiaEletrica = nullptr;
    platform::ui::DBLookupComboBox* cmbTipoLigacao = nullptr;
    platform::ui::DBLookupComboBox* cmbGrupoTensao = nullptr;
    QGroupBox* GroupBoxObs = nullptr;
    platform::ui::DBMemo* DBMemo1 = nullptr;
    QGroupBox* GroupBoxObsLivro = nullptr;
    platform::ui::DBMemo* DBMemoOBSLivro = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    platform::ui::Panel* PnlComplemento = nullptr;
    platform::ui::Label* Label57 = nullptr;
    platform::ui::DBEdit* DBEdit51 = nullptr;
    platform::ui::SpeedButton* SpeedButton9 = nullptr;
    platform::ui::DBEdit* DBEdit54 = nullptr;
    platform::ui::DBEdit* DBEdit56 = nullptr;
    platform::ui::DBEdit* DBEdit53 = nullptr;
    platform::ui::Panel* PnlTransportadora = nullptr;
    platform::ui::Label* Label38 = nullptr;
    platform::ui::DBLookupComboBox* DBLookupComboBox3 = nullptr;
    platform::ui::Label* Label20 = nullptr;
    platform::ui::DBEdit* DBEdit17 = nullptr;
    platform::ui::SpeedButton* b_modalidade = nullptr;
    platform::ui::DBText* DBText19 = nullptr;
    platform::ui::Label* Label58 = nullptr;
    platform::ui::DBEdit* DBEdit52 = nullptr;
    platform::ui::SpeedButton* SpeedButton10 = nullptr;
    platform::ui::DBText* DBText16 = nullptr;
    platform::ui::Label* Label62 = nullptr;
    platform::ui::DBEdit* DBEdit55 = nullptr;
    platform::ui::DBEdit* DBEdit15 = nullptr;
    platform::ui::Label* Label63 = nullptr;
    platform::ui::DBEdit* DBEdit19 = nullptr;
    platform::ui::SpeedButton* btnCidadeOrigem = nullptr;
    platform::ui::DBText* DBText4 = nullptr;
    platform::ui::Label* Label64 = nullptr;
    platform::ui::DBEdit* DBEdit22 = nullptr;
    platform::ui::SpeedButton* btnCidadeDestino = nullptr;
    platform::ui::DBText* DBText20 = nullptr;

    // item tabs
    platform::ui::DBGrid* DBGrid3 = nullptr;
    platform::ui::SpeedButton* b_modifica_item = nullptr;
    platform::ui::DBGrid* DBGrid1 = nullptr;
    platform::ui::SpeedButton* SpeedButton2 = nullptr;
    platform::ui::DBGrid* DBGrid2 = nullptr;
    platform::ui::SpeedButton* SpeedButton3 = nullptr;
    platform::ui::DBGrid* DBGrid8 = nullptr;
    platform::ui::SpeedButton* b_modifica_item_devolucao = nullptr;
    platform::ui::DBGrid* DBGrid10 = nullptr;
    platform::ui::SpeedButton* SpeedButton1 = nullptr;
    // "Impostos"
    QGroupBox* GrIcmsIpi = nullptr;
    platform::ui::DBGrid* DBGrid4 = nullptr;
    platform::ui::SpeedButton* b_update_tributacao = nullptr;
    QGroupBox* GrOutrosImpostos = nullptr;
    platform::ui::DBGrid* DBGrid5 = nullptr;
    platform::ui::SpeedButton* b_adiciona_outros_impostos = nullptr;
    platform::ui::SpeedButton* b_modifica_outros_impostos = nullptr;
    platform::ui::SpeedButton* b_del_tributacao = nullptr;
    // "Rateio de Frete", "Conferência", "Financeiro"
    platform::ui::DBGrid* DBGrid6 = nullptr;
    platform::ui::DBGrid* DBGrid7 = nullptr;
    platform::ui::DBGrid* DBGrid9 = nullptr;
    platform::ui::Panel* Panel18 = nullptr;
    platform::ui::Panel* Panel19 = nullptr;

    // tab grid menus
    platform::ui::PopupMenu* PopupMenu4 = nullptr;
    platform::ui::MenuItem* Modificar2 = nullptr;
    platform::ui::PopupMenu* PopupMenu9 = nullptr;
    platform::ui::MenuItem* Adicionar1 = nullptr;
    platform::ui::MenuItem* Modificar1 = nullptr;
    platform::ui::MenuItem* Excluir1 = nullptr;
    platform::ui::PopupMenu* PopupMenu7 = nullptr;
    platform::ui::MenuItem* Adiciona5 = nullptr;
    platform::ui::MenuItem* Modifica5 = nullptr;
    platform::ui::MenuItem* Exclui5 = nullptr;
    platform::ui::PopupMenu* PopupMenu8 = nullptr;
    platform::ui::PopupMenu* PopupMenu10 = nullptr;
    platform::ui::MenuItem* MenuItem6 = nullptr;
    platform::ui::MenuItem* MenuItem7 = nullptr;
    platform::ui::MenuItem* MenuItem8 = nullptr;
    platform::ui::PopupMenu* PopupMenu6 = nullptr;

    // Created with the form; the divergence dialog's unit keeps no form variable of its own.
    TF_Consulta_Divergencia_Detalhe* F_Consulta_Divergencia_Detalhe = nullptr;

    // ---- opening, tabs and closing ----
    void FormCreate(QObject* Sender);
    void FormShow(QObject* Sender);
    void FormClose(QObject* Sender, platform::ui::CloseAction& Action);
    void FormDestroy(QObject* Sender);
    void MostraFolders();
    void PageControl1Change(QObject* Sender);
    // Makes the items of an invoice that has none from its NF-e's items.
    void GeraItensEntrada();
    void TabSheet2Show(QObject* Sender);
    void ConfiguraNotaEnergiaEletrica();
    void VerificaRateioCusto();
    void SetarNotaSuprimento(bool Suprimento);

    // ---- header fields ----
    void ExibeChaveAcesso();
    void Valida_UF_Destino();
    bool usuario_autorizado_alterar_notas();
    void ExibePlacaVeiculo(bool Visivel);
    void b_empresaClick(QObject* Sender);
    void DBEdit5Exit(QObject* Sender);
    void b_categoriaClick(QObject* Sender);
    void DBEdit28Exit(QObject* Sender);
    void b_fornecedorClick(QObject* Sender);
    void DBEdit1Exit(QObject* Sender);
    void SpeedButton5Click(QObject* Sender);
    void DBEdit32Exit(QObject* Sender);
    void SpeedButton9Click(QObject* Sender);
    void SpeedButton10Click(QObject* Sender);
    void DBEdit52Exit(QObject* Sender);
    void SpeedButton8Click(QObject* Sender);
    void DBEdit50Exit(QObject* Sender);
    void SpeedButton6Click(QObject* Sender);
    void DBEdit46Exit(QObject* Sender);
    void SpeedButton7Click(QObject* Sender);
    void DBEdit47Exit(QObject* Sender);
    void b_modalidadeClick(QObject* Sender);
    void DBEdit17Exit(QObject* Sender);
    void B_ModeloDocumentoClick(QObject* Sender);
    void DBEdtModeloDocumentoExit(QObject* Sender);
    void btnCidadeOrigemClick(QObject* Sender);
    void DBEdit19Exit(QObject* Sender);
    void btnCidadeDestinoClick(QObject* Sender);
    void DBEdit22Exit(QObject* Sender);
    void DBETimbradoExit(QObject* Sender);

    // ---- budget account ----
    void verifica_conta_contabil(double codigo_empenho);

    // ---- saving and totals ----
    void B_GravaClick(QObject* Sender);
    void B_NovoClick(QObject* Sender);
    void DBEdit39Exit(QObject* Sender);
    void Valor_Total(QObject* Sender);
    void rateioValor();
    void CalculaValores();
    void AtualizaValorNota();
    void SpeedButton4Click(QObject* Sender);
    // The save, with the note's update run after its header is written.
    void Grava() override;

    // Switches the tax-line menu's hidden add and delete entries by the invoice's kind, the
    // material-item tab and the current line's origin.
    void HabilitaDesabilitaTributacao();
    void ds_grid_tributacaoDataChange(platform::data::DataSource& Sender, platform::data::Field* Field);

    // ---- items and item taxes ----
    platform::ui::MenuItem* Adiciona4 = nullptr;
    platform::ui::MenuItem* Exclui4 = nullptr;
    void b_modifica_itemClick(QObject* Sender);
    void DBGrid3DblClick(QObject* Sender);
    void Modifica3Click(QObject* Sender);
    void DBGrid3TitleClick(platform::ui::GridColumn& Column);
    void b_add_itemClick(QObject* Sender);
    // Two or more selected rows go in one transaction: all of them or none.
    void b_exclui_itemClick(QObject* Sender);
    void B_SelecionarTodosClick(QObject* Sender);
    void Q_Item_EntradaAfterOpen(platform::data::DataSet& DataSet);
    void Q_Item_EntradaAfterInsert(platform::data::DataSet& DataSet);
    void Q_Item_EntradaBeforePost(platform::data::DataSet& DataSet);
    // Marks the item change as posted; outside the item form's save it writes the item at once.
    void Q_Item_EntradaAfterPost(platform::data::DataSet& DataSet);
    void Q_Item_EntradaAfterScroll(platform::data::DataSet& DataSet);
    void DS_Item_EntradaDataChange(platform::data::DataSource& Sender, platform::data::Field* Field);
    // Defaults of a new size-grid row of the current item; the form holds no size-grid query
    // of its own, so the handler serves whichever one the caller binds it to.
    void Q_Item_Entrada_GradeAfterInsert(platform::data::DataSet& DataSet);
    void validaNcm(const QString& ncm);
    // The list row's ICMS ST: the sum over the invoice's stored items.
    void SOMAICMSST();
    // The item form's save: the item, the header with the note's update and the invoice's
    // regenerated taxes in one transaction. A failure leaves the database as it was and the
    // item's change pending in the form, so that saving again does all of it again.
    void GravaItem(TF_NotasEntradaDetalheItem& Form);
    // Inside GravaItem's transaction: writes the header and regenerates the item taxes; the
    // regeneration's block commits.
    void RegeneraTributacao();
    static QString SqlModificaItemEntrada();
    static QString SqlInsereItemEntrada();

    // ---- tax lines and other taxes, freight links, descriptive items (units _Tributacao, _Frete, _ItemNota) ----
    platform::ui::SpeedButton* b_modifica_frete = nullptr;
    // Columns, buttons and data-set handlers of those tabs; run once the layout exists.
    void LigaAbas();
    void LigaFrete();
    void LigaItemNota();
    void b_update_tributacaoClick(QObject* Sender);
    void DBGrid4DblClick(QObject* Sender);
    void Modificar1Click(QObject* Sender);
    void Q_Grid_TributacaoAfterOpen(platform::data::DataSet& DataSet);
    void Q_Grid_TributacaoAfterInsert(platform::data::DataSet& DataSet);
    void Q_Grid_TributacaoBeforePost(platform::data::DataSet& DataSet);
    QVariant Observacao_Imposto(double CFOP, double Tipo_Imposto, double Tipo_Tributacao, double Codigo_empresa);
    void b_gera_tributacaoClick(QObject* Sender);
    void b_adiciona_outros_impostosClick(QObject* Sender);
    void b_del_tributacaoClick(QObject* Sender);
    void DBGrid5DblClick(QObject* Sender);
    void Modifica5Click(QObject* Sender);
    void Q_Outra_TributacaoAfterOpen(platform::data::DataSet& DataSet);
    void Q_Outra_TributacaoAfterInsert(platform::data::DataSet& DataSet);
    void Q_Outra_TributacaoBeforePost(platform::data::DataSet& DataSet);
    void Q_Frete_NotaAfterOpen(platform::data::DataSet& DataSet);
    void b_modifica_freteClick(QObject* Sender);
    void Q_ModalidadeFreteBeforeOpen(platform::data::DataSet& DataSet);
    void SpeedButton2Click(QObject* Sender);
    void Q_ItemNotaServicoAfterOpen(platform::data::DataSet& DataSet);
    void Q_ItemNotaServicoBeforePost(platform::data::DataSet& DataSet);
    // The descriptive item's save hook: the loose-cattle taxes regenerated inside its transaction.
    void GeraTributacaoGadoAvulsa(int Operacao);
    // The checks of another tax line, shared with its dialog: the type an entry tax of the
    // country allowed for the category; the retention code permitted for the type.
    static QString SqlTipoImpostoEntrada();
    static QString SqlRetencaoPermitida();

    // ---- customer-return items (the return tab and its dialog's checks) ----
    platform::ui::Panel* Panel16 = nullptr;
    platform::ui::MenuItem* MenuItem3 = nullptr;
    platform::ui::MenuItem* MenuItem4 = nullptr;
    platform::ui::MenuItem* MenuItem5 = nullptr;
    void MontaDevolucao();
    // Opens the return-item dialog on the current row; a saved change recalculates the invoice.
    void b_modifica_item_devolucaoClick(QObject* Sender);
    void DBGrid8DblClick(QObject* Sender);
    void MenuItem4Click(QObject* Sender);
    void Q_Item_DevolucaoAfterOpen(platform::data::DataSet& DataSet);
    void Q_Item_DevolucaoBeforePost(platform::data::DataSet& DataSet);
    // Writes the posted row at once, inside the dialog's save.
    void Q_Item_DevolucaoAfterPost(platform::data::DataSet& DataSet);
    static QString SqlItemDevolucao();
    static QString SqlModificaItemDevolucao();
    static QString SqlInsereItemDevolucao();

    // The invoice header: the list's current row.
    platform::data::Query& Nota() const;
    // The invoice was cancelled: the form and its dialogs open read-only.
    bool NotaCancelada() const;
    // Statements of the data sets; shared with the tests.
    static QString SqlContaContabil();
    static QString SqlCategoriaPermitida();

    // ---- cattle-species items, NF-e items, delivered orders and divergences ----
    platform::ui::Panel* Panel6 = nullptr;
    platform::ui::PopupMenu* PopupMenu5 = nullptr;
    platform::ui::MenuItem* Modifica6 = nullptr;
    platform::ui::Panel* Panel14 = nullptr;
    platform::ui::DBMemo* DBMemoJustificativa = nullptr;
    void SpeedButton3Click(QObject* Sender);
    void Modifica6Click(QObject* Sender);
    void Q_ItemEspecieNotaAfterOpen(platform::data::DataSet& DataSet);
    void Q_ItemEspecieNotaBeforePost(platform::data::DataSet& DataSet);
    // Writes the row and regenerates the invoice's tax summary inside the dialog's save; the
    // regeneration's own COMMIT is the save's last step, so a failure leaves both as they were.
    void Q_ItemEspecieNotaAfterPost(platform::data::DataSet& DataSet);
    void Q_ItemNFeAfterOpen(platform::data::DataSet& DataSet);
    void Q_ItemNFeAfterInsert(platform::data::DataSet& DataSet);
    void Q_ItemNFeBeforePost(platform::data::DataSet& DataSet);
    void Q_Ordem_Compra_EntregueAfterOpen(platform::data::DataSet& DataSet);
    void Q_Ordem_Compra_EntregueBeforePost(platform::data::DataSet& DataSet);
    bool validar_emissao_compra();
    void DBGrid7DrawColumnCell(platform::ui::CellPaint& Cell);
    // Writes the divergences off on the header, which the form's save then stores.
    void b_baixarClick(QObject* Sender);
    static QString SqlModificaItemEspecie();
    bool LigaEspecie();
    bool LigaConferencia();

    // ---- due dates and the financial distribution (U_NotasEntradaDetalhe_Titulos.cpp,
    // U_NotasEntradaDetalhe_Financeiro.cpp) ----
    platform::ui::TabSheet* TabVencimentos = nullptr;
    platform::ui::DBGrid* DBGridVencimentos = nullptr;
    platform::ui::SpeedButton* b_add_vencimento = nullptr;
    platform::ui::SpeedButton* b_modifica_vencimento = nullptr;
    platform::ui::SpeedButton* b_exclui_vencimento = nullptr;
    platform::ui::SpeedButton* b_AdicionaCusto = nullptr;
    platform::ui::SpeedButton* b_ModificaCusto = nullptr;
    platform::ui::SpeedButton* b_ExcluiCusto = nullptr;
    platform::ui::Edit* Edit2 = nullptr;
    platform::ui::SpeedButton* SpeedButton11 = nullptr;
    platform::ui::SpeedButton* SpeedButton12 = nullptr;
    platform::ui::Label* Label39 = nullptr;
    void b_add_vencimentoClick(QObject* Sender);
    void b_modifica_vencimentoClick(QObject* Sender);
    // Titles of origin "A" or "T" are unlinked from the invoice, every other one deleted.
    void b_exclui_vencimentoClick(QObject* Sender);
    void Verifica_Vencimento();
    void Q_Titulo_PagarAfterOpen(platform::data::DataSet& DataSet);
    void Q_Titulo_PagarBeforePost(platform::data::DataSet& DataSet);
    void DS_Titulo_PagarStateChange(QObject* Sender);
    // The cost rows of a title made at once: the title's value over the invoice's delivered
    // purchase orders by their shares, in cents adding up exactly.
    void InsereCustoTitulo(double SequencialTitulo);
    void b_AdicionaCustoClick(QObject* Sender);
    void b_ModificaCustoClick(QObject* Sender);
    void b_ExcluiCustoClick(QObject* Sender);
    void MenuItem6Click(QObject* Sender);
    void MenuItem7Click(QObject* Sender);
    void MenuItem8Click(QObject* Sender);
    void DBGrid9DblClick(QObject* Sender);
    void DBGrid9TitleClick(platform::ui::GridColumn& Column);
    void SpeedButton11Click(QObject* Sender);
    void SpeedButton12Click(QObject* Sender);
    void Q_DistribuicaoCustoAfterOpen(platform::data::DataSet& DataSet);
    void Q_DistribuicaoCustoAfterInsert(platform::data::DataSet& DataSet);
    void Q_DistribuicaoCustoAfterScroll(platform::data::DataSet& DataSet);
    void Q_DistribuicaoCustoBeforePost(platform::data::DataSet& DataSet);
    void Q_Total_CustoAfterOpen(platform::data::DataSet& DataSet);
    // The save button's check: with the "Financeiro" tab shown and rows distributed, the
    // distributed total must match the invoice value to the cent, whichever tab is active.
    void VerificaDistribuicaoGravacao();
    // The mismatch message; the "Financeiro" tab shown, the invoice back in edit, a silent end.
    [[noreturn]] void RecusaRateioCusto(double distribuido, double total);
    static QString SqlTituloPagarNota();
    static QString SqlOrdensCompraCusto();
    // The due-date tab, the distribution actions and their data-set handlers; run by the
    // constructor once the layout exists.
    void LigaFinanceiro();
    // The rights and approved-title rules of changing or deleting a distribution row.
    void ExigeDireitoDistribuicao(const QString& Acao);
    void CriaTituloPagar();
    void LiberaTituloPagar();
    void AbreTituloPagar(double Chave);
    void DataSistemaCusto();
    // The chosen apportionment table's description beside its number.
    void MostraTabelaRateio();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void PreparaDataSets();
    void MontaLayout();
    void ReabreNota(platform::data::Query& Q, const QString& Parametro);
    bool EmEdicao() const;
    void EditaNota();
    // Exit checks: the message, the focus back in the edit, and a silent end.
    [[noreturn]] void Recusa(QWidget* Edit, const QString& Mensagem, int Tipo);
    // F3 in a code edit runs its search button.
    void LigaF3(platform::ui::DBEdit* Edit, platform::ui::SpeedButton* Botao, bool ExigeHabilitado = true);
    // Opens a search and writes its result; false when nothing was chosen.
    bool Pesquisa1(QWidget* Edit, const QString& Sql, int Coluna, bool WordSearch, const QString& Campo,
                   bool ComoTexto = false);
    bool Pesquisa5(QWidget* Edit, const QString& Sql, int Coluna, int Operador, int ColunaPadrao, const QString& Campo);
    void ExecutaSaida(platform::ui::DBEdit* Edit);
    void ConfiguraParte(bool Cliente);
    bool suprimento_ = false;
    // Set while GravaItem posts the item; a failed attempt that was to regenerate the taxes
    // keeps regeneracaoPendente_ for the next one.
    bool gravandoItem_ = false;
    bool regeneracaoPendente_ = false;
    // The category the invoice had when the form opened.
    double categoriaAberta_ = 0;
    // The item update object, grids, buttons and handlers; run once the layout exists.
    bool LigaItens();
    // Binds the saving handlers once the base form has built its toolbar; declared last.
    bool LigaGravacao();
    bool gravacaoLigada_ = LigaGravacao();
};

// The module-wide detail, as the list keeps it; null until the list created it.
TF_NotasEntradaDetalhe* NotasEntradaDetalhe();
// Registers the detail as the list's detail form. Safe to call more than once.
void InstalaNotasEntradaDetalhe();

}  // namespace invoices
