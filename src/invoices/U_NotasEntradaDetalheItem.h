#pragma once
// One material or service item of the invoice detail's item query.
// A record-edit form over the detail's cached item row: every data control is bound to the
// detail's DS_Item_Entrada, so the form changes the detail's own row and its save posts and
// applies it. Created once by the detail and reused for every item it opens.
//
// Here: layout, opening, closing, quantities, money values and the two roundings. The tax
// tabs, batches, cost distribution and look-ups fill in their members in their own files.

#include "framework/C_DetailGrid2.h"

#include "platform/data/DataSource.h"
#include "platform/data/Query.h"
#include "platform/data/UpdateSql.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/PageControl.h"

#include <QGroupBox>

#include <initializer_list>
#include <vector>

namespace invoices {

class TF_NotasEntradaDetalhe;
class TF_NotasEntradaDetalheItemObjetoCustoDetalhe;

class TF_NotasEntradaDetalheItem : public framework::TF_DetailGrid2 {
    Q_OBJECT
public:
    explicit TF_NotasEntradaDetalheItem(QObject* owner = nullptr);
    ~TF_NotasEntradaDetalheItem() override;

    // Rounds in the database (halves away from zero on the decimal value).
    double Redonda(double VR, int casasDecimais);
    // Rounds on the client: ties to even on the double value.
    static double RedondaValores(double Vr, unsigned char Casas);

    void Valor_Total_Item(QObject* Sender);
    void Valor_Total(QObject* Sender);
    void Valor_Unitario_Item(QObject* Sender);
    void Valor_Unitario(QObject* Sender);
    void configurarDief(const QString& p_operacao, const QString& p_localOperacao, double p_valorImposto);
    void verifica_situacao(const QString& sit_icms, const QString& sit_ipi, const QString& sit_pis_cofins,
                           bool pergunta, bool atualiza_base, bool atualiza_valor_imposto, bool atualiza_base_ipi,
                           bool atualiza_valor_ipi, bool atualiza_base_pis_cofins, bool atualiza_base_iss,
                           bool atualiza_valor_pis, bool atualiza_valor_cofins, bool atualiza_valor_iss,
                           bool atualiza_valor_desoneracao);
    void Verifica_Rateio();
    // One invoice's cost of the item row `row`; adds its stock quantity to Quantidade. The
    // invoice totals come from `totais` (the invoice row) when given, else from the row's copies.
    double CalculaCustoItem(const platform::data::DataSet& row, double& Quantidade,
                            const platform::data::DataSet* totais = nullptr);
    void Verifica_Insercao_Automatica();

    // Binds every data control to the item source (the detail's DS_Item_Entrada).
    void LigaFonteItem(platform::data::DataSource* ds);
    // The detail's item is saved together with the header and the regenerated taxes.
    void Grava() override;

    double ValorAntigo = 0;
    // The entry category's objeto_custo_item_nota_entrada, read on opening.
    int objetoCustoCategoria_ = 0;
    bool ClickAdiciona = false;

    // ---- queries ----
    platform::data::Query& Q_Unidade = Own<platform::data::Query>("Q_Unidade");
    platform::data::DataSource& DS_Unidade = Own<platform::data::DataSource>("DS_Unidade", &Q_Unidade);
    platform::data::Query& Q_UndEquivalente = Own<platform::data::Query>("Q_UndEquivalente");
    platform::data::DataSource& DS_UndEquivalente = Own<platform::data::DataSource>("DS_UndEquivalente", &Q_UndEquivalente);
    platform::data::Query& Q_FormatoICMSSTRetido = Own<platform::data::Query>("Q_FormatoICMSSTRetido");
    platform::data::DataSource& DS_FormatoICMSSTRetido =
        Own<platform::data::DataSource>("DS_FormatoICMSSTRetido", &Q_FormatoICMSSTRetido);
    platform::data::Query& qryDief = Own<platform::data::Query>("qryDief");
    platform::data::DataSource& dsDief = Own<platform::data::DataSource>("dsDief", &qryDief);
    platform::data::Query& Q_Objeto_Custo_Empenho = Own<platform::data::Query>("Q_Objeto_Custo_Empenho");
    platform::data::UpdateSql& UPD_Objeto_Custo_Empenho = Own<platform::data::UpdateSql>("UPD_Objeto_Custo_Empenho");
    platform::data::DataSource& DS_Objeto_Custo_Empenho =
        Own<platform::data::DataSource>("DS_Objeto_Custo_Empenho", &Q_Objeto_Custo_Empenho);
    platform::data::Query& Q_Total_Custo = Own<platform::data::Query>("Q_Total_Custo");
    platform::data::Query& Q_LoteValidade = Own<platform::data::Query>("Q_LoteValidade");
    platform::data::UpdateSql& Upd_LoteValidade = Own<platform::data::UpdateSql>("Upd_LoteValidade");
    platform::data::DataSource& DS_LoteValidade = Own<platform::data::DataSource>("DS_LoteValidade", &Q_LoteValidade);
    platform::data::Query& Q_TotalLote = Own<platform::data::Query>("Q_TotalLote");
    platform::data::Query& Q_NF_Complementar = Own<platform::data::Query>("Q_NF_Complementar");
    platform::data::Query& Q_NF_Origem = Own<platform::data::Query>("Q_NF_Origem");
    platform::data::Query& Q_NF_Item = Own<platform::data::Query>("Q_NF_Item");
    platform::data::Query& Q_BaseCreditoCFOP = Own<platform::data::Query>("Q_BaseCreditoCFOP");
    platform::data::Query& Q_Bloqueado = Own<platform::data::Query>("Q_Bloqueado");

    // ---- top panel ----
    platform::ui::Panel* Panel1 = nullptr;
    platform::ui::Label* Label1 = nullptr;
    platform::ui::DBEdit* DBEdit11 = nullptr;
    platform::ui::SpeedButton* b_almoxarifado = nullptr;
    platform::ui::DBText* DBText3 = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    platform::ui::DBText* DBText1 = nullptr;
    platform::ui::CheckBox* CheckBox1 = nullptr;
    platform::ui::Panel* pnlCodigoMaterial = nullptr;
    platform::ui::DBEdit* DBEdit1 = nullptr;
    platform::ui::SpeedButton* b_fornecedor = nullptr;
    platform::ui::Panel* pnlNotaSaida = nullptr;
    platform::ui::DBEdit* edtNotaRemessa = nullptr;
    platform::ui::SpeedButton* btnNotaRemessa = nullptr;
    platform::ui::Panel* pnlFabricante = nullptr;
    platform::ui::Edit* Edit1 = nullptr;

    // ---- pages ----
    platform::ui::PageControl* PageControl1 = nullptr;
    platform::ui::TabSheet* TabSheet1 = nullptr;       // "Entrada"
    platform::ui::TabSheet* TabSheet2 = nullptr;       // "Distribuição Financeira"
    platform::ui::TabSheet* TabLoteValidade = nullptr;
    platform::ui::DBGrid* DBGrid1 = nullptr;           // distribution rows
    platform::ui::SpeedButton* b_ModificaLote = nullptr;

    // group "Estoque"
    QGroupBox* GroupBox2 = nullptr;
    platform::ui::Label *Label6 = nullptr, *Label7 = nullptr, *Label8 = nullptr, *Label9 = nullptr, *Label10 = nullptr;
    platform::ui::DBEdit *DBEdit6 = nullptr, *DBEdit7 = nullptr, *DBEdit8 = nullptr, *DBEdit9 = nullptr, *DBEdit10 = nullptr;
    platform::ui::DBCheckBox *cbIcms = nullptr, *cbIpi = nullptr, *cbPis = nullptr, *cbCofins = nullptr, *CBICMSST = nullptr;

    // group "Tributação"
    QGroupBox* GroupBox4 = nullptr;
    platform::ui::DBEdit* DBEdit22 = nullptr;
    platform::ui::SpeedButton* b_cfop = nullptr;
    platform::ui::DBText* DBText5 = nullptr;
    platform::ui::DBEdit* DBEdit24 = nullptr;
    platform::ui::PageControl* PageControl2 = nullptr;
    platform::ui::TabSheet* TabSheet3 = nullptr;       // "ICMS"
    platform::ui::TabSheet* TabMonofasica = nullptr;   // "Tributação Monofásica"
    platform::ui::TabSheet* TabSheet4 = nullptr;       // "ICMS ST"
    platform::ui::TabSheet* TabSheet5 = nullptr;       // "IPI"
    platform::ui::TabSheet* TabSheet6 = nullptr;       // "PIS/COFINS"
    platform::ui::TabSheet* TabSheet7 = nullptr;       // "ISS"
    platform::ui::TabSheet* TabIVA = nullptr;          // "IVA"
    platform::ui::TabSheet* TabDifal = nullptr;        // "DIFAL"
    platform::ui::DBEdit* DBEdit23 = nullptr;          // ICMS situation
    platform::ui::DBEdit* DBEdit25 = nullptr;          // exemption rate
    platform::ui::DBEdit* DBEdit26 = nullptr;          // exemption value
    platform::ui::DBEdit* DBEdit38 = nullptr;          // IPI situation
    platform::ui::DBEdit* DBEdit51 = nullptr;          // PIS/COFINS situation
    // The tax values; their enter and exit rules come with each tab's own logic.
    // ICMS: base, rate, reduction, value
    platform::ui::DBEdit *DBEdit4 = nullptr, *DBEdit18 = nullptr, *DBEdit20 = nullptr, *DBEdit5 = nullptr;
    // ICMS ST with credit: base, rate, value
    QGroupBox* GBAproveitamentoCreditoICMSST = nullptr;
    platform::ui::DBEdit *DbEdtBaseCalculoAproveitamentoICMSST = nullptr, *DbEdtAliquotaAproveitamentoICMSST = nullptr,
                         *DbEdtValorAproveitamentoICMSST = nullptr, *DbEdtAliquotaRedAproveitamentoICMSST = nullptr,
                         *DBEdtANULACAO_PROPORCIONAL = nullptr;
    // ICMS ST retained earlier, without credit: base, rate, reduction, value
    QGroupBox* GBSemAproveitamentoCreditoICMSST = nullptr;
    platform::ui::DBEdit *DbEdtBaseCalculoSAproveitamentoICMSST = nullptr, *DbEdtAliquotaSAproveitamentoICMSST = nullptr,
                         *DbEdtAliquotaRedSAproveitamentoICMSST = nullptr, *DbEdtValorSAproveitamentoICMSST = nullptr;
    // ICMS deferral; DIFAL rate difference; the IPI situation's search
    platform::ui::DBEdit *edtIcmsDiferido = nullptr, *DBEdit45 = nullptr;
    platform::ui::SpeedButton* SpeedButton11 = nullptr;
    // the ICMS situation's search and description
    platform::ui::SpeedButton* b_STributaria = nullptr;
    platform::ui::DBText* DBText6 = nullptr;
    // IPI: base, rate, value
    platform::ui::DBEdit *DBEdit47 = nullptr, *DBEdit21 = nullptr, *DBEdit48 = nullptr;
    // PIS/COFINS: credit base and type with their descriptions; PIS base, rate, value;
    // COFINS base, rate, value
    platform::ui::DBEdit *DBEdit49 = nullptr, *DBEdit50 = nullptr;
    platform::ui::DBText *DBText14 = nullptr, *DBText15 = nullptr;
    platform::ui::DBEdit *DBEdit52 = nullptr, *DBEdit53 = nullptr, *DBEdit56 = nullptr;
    platform::ui::DBEdit *Edt_BaseCalculoCofins = nullptr, *DBEdit54 = nullptr, *DBEdit57 = nullptr;
    // ISS: base, rate, value
    platform::ui::DBEdit *DBEdit58 = nullptr, *DBEdit59 = nullptr, *DBEdit60 = nullptr;
    // DIFAL: the internal rate
    platform::ui::DBEdit* DBEdit37 = nullptr;
    platform::ui::DBCheckBox *chkLiberadaBaseICMS = nullptr, *chkLiberadoICMS = nullptr, *chkLiberadoIPI = nullptr,
                             *chkLiberadoPIS = nullptr, *chkLiberadoCOFINS = nullptr, *chkLiberadoISS = nullptr,
                             *chkliberadifaliq = nullptr, *chkLiberadaValorDesoneracao = nullptr;
    platform::ui::CheckBox *ckbBaseICMSPauta = nullptr, *ckbBaseICMSSTPauta = nullptr;
    platform::ui::DBLookupComboBox* lkpcb_Dief = nullptr;
    platform::ui::DBLookupComboBox* DBLCBFormatoICMSST = nullptr;

    // quantities and values
    platform::ui::Panel* Panel5 = nullptr;
    platform::ui::Label* Label23 = nullptr;
    platform::ui::DBEdit* DBEdit19 = nullptr;   // QUANTIDADE_CAIXA
    platform::ui::DBEdit* DBEdit13 = nullptr;   // QUANTIDADE_CONVERSAO
    platform::ui::DBLookupComboBox* DBLookupComboBox1 = nullptr;
    platform::ui::DBEdit* DBEdit2 = nullptr;    // QUANTIDADE_UND
    platform::ui::DBLookupComboBox* DBLookupComboBox2 = nullptr;
    platform::ui::DBEdit* DBEdit3 = nullptr;    // VALOR_UNITARIO_ITEM
    platform::ui::DBEdit* DBEdit12 = nullptr;   // PERCENTUAL_DESCONTO_ITEM
    platform::ui::DBEdit* DBEdit17 = nullptr;   // VALOR_DESCONTO_ITEM
    platform::ui::DBEdit* DBEdit14 = nullptr;   // VALOR_MERCADORIA
    platform::ui::DBEdit* DBEdit15 = nullptr;   // VALOR_IPI
    platform::ui::DBEdit* DBEdit16 = nullptr;   // VALOR_FRETE

    // ---- handlers ----
    void FormCreate(QObject* Sender);
    void FormShow(QObject* Sender);
    void FormClose(QObject* Sender, platform::ui::CloseAction& Action);
    void FormDestroy(QObject* Sender);
    void B_GravaClick(QObject* Sender);
    void CheckBox1Click(QObject* Sender);
    void DBEdit2Enter(QObject* Sender);
    void DBEdit2Exit(QObject* Sender);
    void DBEdit3Exit(QObject* Sender);
    void DBEdit6Exit(QObject* Sender);
    void DBEdit7Exit(QObject* Sender);
    void DBEdit8Exit(QObject* Sender);
    void DBEdit9Exit(QObject* Sender);
    void DBEdit12Exit(QObject* Sender);
    void DBEdit14Exit(QObject* Sender);
    void DBEdit15Exit(QObject* Sender);
    void DBEdit17Exit(QObject* Sender);
    void DBLookupComboBox1Exit(QObject* Sender);
    void DBLookupComboBox2Exit(QObject* Sender);
    void PageControl1Change(QObject* Sender);
    void Q_TotalLoteAfterOpen(platform::data::DataSet& DataSet);
    // the tax tabs
    void DBEdit12Enter(QObject* Sender);
    void DBEdit14Enter(QObject* Sender);
    void DBEdit19Enter(QObject* Sender);
    void DBEdit19Exit(QObject* Sender);
    void DBEdit18Enter(QObject* Sender);
    void DBEdit18Exit(QObject* Sender);
    void DBEdit20Enter(QObject* Sender);
    void DBEdit20Exit(QObject* Sender);
    void DBEdit21Enter(QObject* Sender);
    void DBEdit21Exit(QObject* Sender);
    void DBEdit47Enter(QObject* Sender);
    void DBEdit47Exit(QObject* Sender);
    void DBEdit58Enter(QObject* Sender);
    void DBEdit58Exit(QObject* Sender);
    void DBEdit59Enter(QObject* Sender);
    void DBEdit59Exit(QObject* Sender);
    void DBEdit38Enter(QObject* Sender);
    void SpeedButton11Click(QObject* Sender);
    void DbEdtValorAproveitamentoICMSSTExit(QObject* Sender);
    void cbIcmsClick(QObject* Sender);
    void cbIpiClick(QObject* Sender);
    void cbPisClick(QObject* Sender);
    void cbCofinsClick(QObject* Sender);
    void CBICMSSTClick(QObject* Sender);
    void b_STributariaClick(QObject* Sender);
    void DBEdit25Enter(QObject* Sender);
    void DBEdit25Exit(QObject* Sender);
    void DBEdit22Enter(QObject* Sender);
    void DBEdit22Exit(QObject* Sender);
    void b_cfopClick(QObject* Sender);
    // Abandons the caller after its message when the new ICMS situation leaves its kind.
    void VerificaAlteracaoSituacaoMonofasica();
    bool ExisteObservacaoImposto(double Empresa, double CFOP, double TipoImposto);
    void RetornaOperacaoDief(QString& Operacao);
    void DBEdit4Exit(QObject* Sender);
    void DBEdit5Exit(QObject* Sender);
    void edtIcmsDiferidoExit(QObject* Sender);
    void edtNotaRemessaExit(QObject* Sender);
    void btnNotaRemessaClick(QObject* Sender);
    // The item's stock quantity in the taxable unit of its product.
    double ConverteQuantidadeTributavel(double CodigoMaterial);
    void b_fornecedorClick(QObject* Sender);
    void DBEdit1Exit(QObject* Sender);
    void Edit1Exit(QObject* Sender);
    void b_almoxarifadoClick(QObject* Sender);
    void DBEdit11Exit(QObject* Sender);
    void DBLookupComboBox1Click(QObject* Sender);
    // Draws a blocked material in red in the material search.
    void CorGridPesquisa(platform::ui::CellPaint& Cell);
    static double QuantidadeTributavel(const QString& Unidade, const QString& UnidadeTributavel, double Quantidade);
    void DBEdit23Exit(QObject* Sender);
    void DBEdit38Exit(QObject* Sender);
    void DBEdit51Exit(QObject* Sender);
    void chkLiberadoICMSClick(QObject* Sender);
    void chkliberadifaliqClick(QObject* Sender);
    void PosicionaPaineisMaterial();
    void HabilitaIcmsDestacado(int Tipo);
    void HabilitaDesoneracao(platform::ui::DBEdit* Aliquota, platform::ui::DBEdit* Valor, double PossuiRegimeEspecial);
    void HabilitaAbaDifal();
    void AtualizaIcmsDestacado();
    void ConfiguraTributacaoMonofasica(bool Monofasica);
    double RetornaSequencialProduto(double CodigoMaterial);

    // ---- exemption, DIFAL, monophasic fuel ICMS, PIS/COFINS and IVA tabs ----
    // group "Diferencial de Alíquota" of the ICMS tab, and the highlighted ICMS
    QGroupBox* GroupBox5 = nullptr;
    platform::ui::DBEdit *Edt_AliquotaEstadoOrigem = nullptr, *DBEditbasedif = nullptr,
                         *Edt_ValorDiferencialAliquota = nullptr, *Edt_ValorIcmsDestacadoNfe = nullptr;
    platform::ui::DBCheckBox* cbxDifAliquota = nullptr;
    // the DIFAL tab
    platform::ui::DBEdit *edtDifaBaseCalcUFTermino = nullptr, *edtDifaAliquotaUFDestino = nullptr,
                         *edtAliquotaReducaoUfDest = nullptr, *edtDifaPercentualPartilha = nullptr,
                         *edtDifaAliquotaInterEstadual = nullptr, *edtDifaValorICMSInicio = nullptr,
                         *edtDifaValorICMSDestino = nullptr, *edtDifaPercentualPobreza = nullptr,
                         *edtDifaValorCombatePobreza = nullptr;
    platform::ui::Button* btnCalculoDifal = nullptr;
    // the "Tributação Monofásica" tab
    QGroupBox *GB_SujeitoRetencao = nullptr, *GB_RetidoAnteriormente = nullptr;
    platform::ui::DBEdit *BEdt_qBCMonoReten = nullptr, *Edt_PercentualDestino = nullptr, *BEdt_adRemICMSReten = nullptr,
                         *Edt_vICMSMonoReten = nullptr, *Edt_qBCMonoRet = nullptr, *Edt_adRemICMSRet = nullptr,
                         *Edt_vICMSMonoRet = nullptr;
    platform::ui::DBCheckBox *CkB_Libera_qBCMonoReten = nullptr, *CkB_LiberavICMSMonoReten = nullptr,
                             *CkB_LiberaqBCMonoRet = nullptr, *CkB_LiberavICMSMonoRet = nullptr;
    platform::ui::DBRadioGroup* RdG_MotivoReducaoAdRem = nullptr;
    // the PIS/COFINS tab's searches, situation description and presumed credit
    platform::ui::SpeedButton *b_base_credito = nullptr, *b_tipo_credito = nullptr, *b_sit_pis_cofins = nullptr;
    platform::ui::DBText* DBText16 = nullptr;
    platform::ui::DBEdit* DBEdit55 = nullptr;
    // the IVA tab
    platform::ui::DBEdit *DBEditRubro = nullptr, *DBEditAliquotaIVA = nullptr, *DBEditBaseIVA = nullptr,
                         *DBEditImpostoIVA = nullptr, *DBEditInciso = nullptr, *DBEditCasilla = nullptr;
    platform::ui::SpeedButton* B_Rubro = nullptr;
    platform::ui::DBText* DBText20 = nullptr;
    // Set while the highlighted ICMS follows the ICMS value, whose own writes change the edit.
    bool AtualizandoIcmsDestacado = false;

    void Edt_ValorIcmsDestacadoNfeExit(QObject* Sender);
    void DBEdit5Change(QObject* Sender);
    void Edt_BaseCalculoCofinsExit(QObject* Sender);
    void Edt_AliquotaEstadoOrigemExit(QObject* Sender);
    void Edt_qBCMonoRetExit(QObject* Sender);
    void Edt_adRemICMSRetExit(QObject* Sender);
    void Edt_PercentualDestinoExit(QObject* Sender);
    void Edt_vICMSMonoRetExit(QObject* Sender);
    void Edt_vICMSMonoRetenExit(QObject* Sender);
    void edtDifaValorCombatePobrezaExit(QObject* Sender);
    void DBLCBFormatoICMSSTCloseUp(QObject* Sender);
    void DBLCBFormatoICMSSTExit(QObject* Sender);
    void CkB_Libera_qBCMonoRetenClick(QObject* Sender);
    bool EmpresaPossuiBeneficioIcms(const QString& Situacao, double Empresa);
    void RetornaAjusteIcmsDesonerado(const QString& UF, QString& Codigo, double Categoria);
    void AtualizaDiferencialAliquota();
    // exemption
    void CalculaValorDesoneracao();
    // DIFAL
    void CalculaDiferencialAliquotaItem();
    void RecalculaDiferencialAliquota();
    // An interstate or import CFOP that is not a service taxed by the ISSQN (x933) owes DIFAL.
    bool DifalAplicavel();
    // A changed ICMS situation or rate is the origin state's rate: the rate difference and the
    // DIFAL follow it.
    void AcompanhaAliquotaOrigem();
    void CalculaDifalPartilha();
    void btnCalculoDifalClick(QObject* Sender);
    void DBEditbasedifExit(QObject* Sender);
    void DBEdit37Exit(QObject* Sender);
    void DBEdit45Exit(QObject* Sender);
    void cbxDifAliquotaClick(QObject* Sender);
    // monophasic fuel ICMS
    // "002", "015", "053" and "061" are the monophasic fuel situations.
    static bool SituacaoMonofasica(const QString& Situacao);
    void AjustaRotulosMonofasico(bool Monofasica);
    void HabilitaCamposMonofasico(const QString& Codigo);
    void CarregaParametrosMonofasico();
    void CalculaIcmsMonofasico();
    void BEdt_qBCMonoRetenExit(QObject* Sender);
    void BEdt_adRemICMSRetenExit(QObject* Sender);
    // PIS/COFINS
    void DeduzIcmsBasePisCofins(double Mercadoria, double Despesas, double Desconto, double Extra);
    void DBEdit52Exit(QObject* Sender);
    void DBEdit53Exit(QObject* Sender);
    void DBEdit54Exit(QObject* Sender);
    void b_base_creditoClick(QObject* Sender);
    void DBEdit49Exit(QObject* Sender);
    void b_tipo_creditoClick(QObject* Sender);
    void DBEdit50Exit(QObject* Sender);
    void b_sit_pis_cofinsClick(QObject* Sender);
    // IVA
    void B_RubroClick(QObject* Sender);
    void DBEditRubroExit(QObject* Sender);
    void DBEditBaseIVAExit(QObject* Sender);
    void DBEditAliquotaIVAExit(QObject* Sender);
    void DBEditImpostoIVAExit(QObject* Sender);

    // ---- private fields (public for the tab units and the tests) ----
    double Qtde_Conv = 0;
    double Qtde_Old = 0;
    double valor_total_Old = 0, valor_total_New = 0, desconto_Old = 0, desconto_New = 0;
    double qtde_caixas_Old = 0, qtde_caixas_New = 0, base_Old = 0, base_New = 0, aliq_Old = 0, aliq_New = 0;
    double aliq_red_Old = 0, aliq_red_New = 0, aliq_Desoneracao_Old = 0, aliq_Desoneracao_New = 0;
    double aliq_estado_origem_old = 0, aliq_estado_origem_new = 0, aliq_icms_interno_old = 0, aliq_icms_interno_new = 0;
    double base_pis_cofins_old = 0, base_pis_cofins_new = 0, aliq_pis_old = 0, aliq_pis_new = 0;
    double aliq_cofins_old = 0, aliq_cofins_new = 0, base_iss_old = 0, base_iss_new = 0, aliq_iss_old = 0, aliq_iss_new = 0;
    double aliq_IPI_Old = 0, aliq_IPI_New = 0, base_ipi_old = 0, base_ipi_New = 0;
    double Base_Calculo_Cofins_old = 0, Base_Calculo_Cofins_new = 0;
    double Valor_Icms_Destacado_Nfe_Old = 0, Valor_Icms_Destacado_Nfe_New = 0, PercentualDestino_Old = 0, PercentualDestino_New = 0;
    double qBCMonoReten_Old = 0, qBCMonoReten_New = 0, adRemICMSReten_Old = 0, adRemICMSReten_New = 0;
    double vICMSMonoReten_Old = 0, vICMSMonoReten_New = 0, qBCMonoRet_Old = 0, qBCMonoRet_New = 0;
    double adRemICMSRet_Old = 0, adRemICMSRet_New = 0, vICMSMonoRet_Old = 0, vICMSMonoRet_New = 0;
    double Cfop_Old = 0;
    QString sit_trib_Old, sit_trib_New, sitTribIPIOld, sitTribIPINew, sit_trib_pis_cofins_old, sit_trib_pis_cofins_new;
    int V_CodigoTipoTributacao = -1;
    int V_Codigo_TipoTributacao = 0, V_Diferimento = 0, V_CodigoTipoReducao = 0;
    QString V_CodigoSituacaoTributaria;
    double V_Valor_ICMS = 0, V_Valor_Desonerado = 0;
    bool V_TributacaoMonofasica = false;
    bool Old_SituacaoTributariaIcms_015 = false;
    int plano_contas_unificado = 0;
    int LoteValidadeCompra = 0;

    // ---- batches and validity (tab "Lote Validade") ----
    platform::data::Query& Q_Verifica_Lote_Compra = Own<platform::data::Query>("Q_Verifica_Lote_Compra");
    platform::data::DataSource& DS_TotalLote = Own<platform::data::DataSource>("DS_TotalLote", &Q_TotalLote);
    platform::ui::DBGrid* DBGrid2 = nullptr;
    platform::ui::DBText* DBText2 = nullptr;
    platform::ui::PopupMenu* PopupMenu3 = nullptr;
    void b_ModificaLoteClick(QObject* Sender);
    void b_AdicionaLoteClick(QObject* Sender);
    void b_ExcluiLoteClick(QObject* Sender);
    // Column runs from the column left.
    void DBGrid2ColExit(int Coluna);
    void Q_LoteValidadeAfterOpen(platform::data::DataSet& DataSet);
    void Q_LoteValidadeBeforePost(platform::data::DataSet& DataSet);
    void Q_LoteValidadeAfterPost(platform::data::DataSet& DataSet);
    double ContaProdutosCaixaUnitaria();
    // The tab shows for a batch-controlled item of an invoice that is no transfer and is
    // neither cancelled nor denied.
    bool UsaLoteValidade() const;
    // Opening: the batches and their total, and the batch update statement by the origin.
    void AbreLotes();
    void MontaModificaLote();
    // Closing: false (after its message) when the batches do not make the item's quantity.
    bool VerificaLotes();

    // ---- cost distribution (U_NotasEntradaDetalheItem_Distribuicao.cpp) ----
    platform::data::DataSource& DS_Total_Custo = Own<platform::data::DataSource>("DS_Total_Custo", &Q_Total_Custo);
    platform::ui::Panel* PanelDistribuicao = nullptr;
    platform::ui::SpeedButton* b_modify_obj_custo_empenho = nullptr;
    void b_modify_obj_custo_empenhoClick(QObject* Sender);
    void DBGrid1DblClick(QObject* Sender);
    void Modifica1Click(QObject* Sender);
    void Adiciona1Click(QObject* Sender);
    void Q_Objeto_Custo_EmpenhoAfterInsert(platform::data::DataSet& DataSet);
    void Q_Objeto_Custo_EmpenhoAfterOpen(platform::data::DataSet& DataSet);
    void Q_Objeto_Custo_EmpenhoBeforePost(platform::data::DataSet& DataSet);
    void Q_Total_CustoAfterOpen(platform::data::DataSet& DataSet);
    // Opens the item's distribution rows and their totals (the form's opening).
    void AbreDistribuicao();
    // The tab's grid, button, statements and handlers; run once by the constructor.
    void LigaDistribuicao();

private:
    void MontaLote();
    void ReabreLotes();
    // The batches' total in stock units had the current row its new quantity.
    double TotalLoteCom(const platform::data::DataSet& Lote);

    void MontaLayout();
    void MontaSituacaoTributaria();
    void MontaCustoMedio();
    void MontaIcmsCfop();
    void MontaValores();
    void MontaPesquisas();
    // the exemption, DIFAL, monophasic, PIS/COFINS and IVA units' controls and handlers
    void MontaDifal();
    void MontaMonofasica();
    void MontaPisCofins();
    void MontaIva();
    // Credit boxes from a PIS/COFINS situation row (type 1 and entering the cost), both disabled.
    void CreditoPisCofins(double Tipo, double IncideCusto);
    // The same from the situation typed in the PIS/COFINS situation edit.
    void CreditoPisCofinsDaSituacao();
    void PoeTexto(const char* Campo, const QString& Valor);
    // A captioned, item-bound edit (caption above it when given) and an item-bound 0/1 box.
    platform::ui::DBEdit* NovoEdit(QWidget* Pai, const char* Nome, const char* Campo, int l, int t, int w,
                                   const char* Rotulo = nullptr, int LarguraRotulo = 0);
    platform::ui::DBCheckBox* NovaCaixa(QWidget* Pai, const char* Nome, const char* Rotulo, const char* Campo, int l,
                                        int t, int w);
    // A rate that would make a gross-up divide by zero: the message, and false.
    bool RecusaDivisor(double Percentual, const QString& Mensagem);
    QString FormaCalculoDifal();
    // The item's product is a monophasic fuel.
    bool ProdutoMonofasico();
    // The ICMS situation search into the item, with the focus on `Edit`; false when none was chosen.
    bool EscolheSituacaoIcms(QWidget* Edit);
    void UnidadeCompra();
    void ReabreUnidades();
    bool EmEdicao() const;
    // Writes a number into the item row, putting it into edit state, unless it already holds it.
    void PoeValor(const char* Campo, double Valor);
    double CustoDestaNota(double& Quantidade);
    void Credito(platform::ui::DBCheckBox* box);
    void LigaF3(platform::ui::DBEdit* Edit, platform::ui::SpeedButton* Botao);
    QVariant Pesquisa5(const QString& Sql, int Coluna);
    void ReiniciaSeMudou(double Old, double New, std::initializer_list<platform::ui::DBCheckBox*> boxes);
    // verifica_situacao on the item's own three situations.
    void ReavaliaSituacao(bool pergunta = false, bool atualiza_base = false, bool atualiza_valor_imposto = false,
                          bool atualiza_base_ipi = false, bool atualiza_valor_ipi = false,
                          bool atualiza_base_pis_cofins = false, bool atualiza_base_iss = false,
                          bool atualiza_valor_pis = false, bool atualiza_valor_cofins = false,
                          bool atualiza_valor_iss = false, bool atualiza_valor_desoneracao = false);
    // The item row, the invoice (the list's row) and the detail.
    platform::data::Query& Item() const;
    platform::data::DataSet* Nota() const;
    TF_NotasEntradaDetalhe* Detalhe() const;
    double num(const char* field) const;
    // A number (0 when null or missing) and a text of the invoice row.
    double numNota(const char* field) const;
    QString strNota(const char* field) const;
    QString str(const char* field) const;
    void EditaItem();
    void PassoTributario(double Old, double New, bool desoneracao);
    void ReiniciaLiberacao(platform::ui::DBCheckBox* box);
    int CategoriaInt(const QString& sql, const QString& param, const QString& column, bool* found = nullptr);

    std::vector<platform::ui::DataControl*> itemControls_;
    // While the form opens or a box is reset by code, a box holding the focus was not clicked
    // by the user (Qt moves the focus onto it when the focused edit gets locked).
    int semUsuario_ = 0;
    bool CliquePeloUsuario(const QWidget* box) const { return semUsuario_ == 0 && ActiveControl() == box; }
};

extern TF_NotasEntradaDetalheItem* F_NotasEntradaDetalheItem;

}  // namespace invoices
