#pragma once
// One customer-return item of the invoice.
// A record-edit form over the detail's return-item query: every data control is bound to the
// detail's DS_Item_Devolucao, so the form changes the detail's own row, and the detail's
// before-post and after-post handlers check and write it. Created once by the detail and
// opened with AlteraRegistro on that query; it only changes rows.
//
// Here: layout, opening, the value, CFOP, situation, rate and credit exits and the searches.
// The two tax operations that keep the row's taxes consistent are in
// U_NotasEntradaDetalheItemDevolucao_Tributacao.cpp.

#include "framework/C_DetailGrid5.h"

#include "platform/data/DataSource.h"
#include "platform/data/Query.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/PageControl.h"

#include <QGroupBox>

namespace invoices {

class TF_NotasEntradaDetalhe;

class TF_NotasEntradaDetalheItemDevolucao : public framework::TF_DetailGrid5 {
    Q_OBJECT
public:
    explicit TF_NotasEntradaDetalheItemDevolucao(QObject* owner = nullptr);
    ~TF_NotasEntradaDetalheItemDevolucao() override;

    // Binds every data control to the return-item source (the detail's DS_Item_Devolucao).
    void LigaFonte(platform::data::DataSource* Fonte);

    // ---- queries ----
    platform::data::Query& Q_BaseCreditoCFOP = Own<platform::data::Query>("Q_BaseCreditoCFOP");
    platform::data::Query& Q_AliquotaPisCofins = Own<platform::data::Query>("Q_AliquotaPisCofins");
    platform::data::Query& Q_RateioFrete = Own<platform::data::Query>("Q_RateioFrete");
    platform::data::Query& Q_parametros_empresa = Own<platform::data::Query>("Q_parametros_empresa");

    // ---- top panel ----
    platform::ui::Panel* Panel1 = nullptr;
    platform::ui::DBEdit* DBEdit1 = nullptr;
    platform::ui::SpeedButton* b_produto = nullptr;
    platform::ui::DBText* DBText2 = nullptr;
    platform::ui::DBEdit* DBEdit3 = nullptr;
    platform::ui::DBEdit* DBEdit2 = nullptr;
    platform::ui::DBEdit* DBEdit7 = nullptr;
    platform::ui::DBEdit* DBEdit4 = nullptr;
    platform::ui::DBText* DBText1 = nullptr;

    // ---- "Tributação" ----
    platform::ui::Panel* Panel2 = nullptr;
    QGroupBox* GroupBox4 = nullptr;
    platform::ui::DBEdit* DBEdit5 = nullptr;
    platform::ui::DBEdit* DBEditCFOP = nullptr;
    platform::ui::SpeedButton* btn_cfop = nullptr;
    platform::ui::DBText* DBText5 = nullptr;
    platform::ui::DBEdit* DBEditSeguro = nullptr;
    platform::ui::DBEdit* DBEditFrete = nullptr;
    platform::ui::PageControl* PageControl2 = nullptr;
    platform::ui::TabSheet* TabSheet3 = nullptr;   // "ICMS"
    platform::ui::TabSheet* TabSheet4 = nullptr;   // "ICMS ST"
    platform::ui::TabSheet* TabSheet5 = nullptr;   // "IPI"
    platform::ui::TabSheet* TabSheet6 = nullptr;   // "PIS/COFINS"
    platform::ui::DBEdit* DBEdtSTributariaICMS = nullptr;
    platform::ui::SpeedButton* btn_STributaria = nullptr;
    platform::ui::DBText* DBText6 = nullptr;
    platform::ui::DBEdit* DBEdtAliquotaICMS = nullptr;
    platform::ui::DBEdit* DBEdtBCICMS = nullptr;
    platform::ui::DBEdit* DBEdtReducaoICMS = nullptr;
    platform::ui::DBEdit* edtIcmsDiferido = nullptr;
    platform::ui::DBEdit* DBEdtValorICMS = nullptr;
    platform::ui::DBEdit* DBEdtBCICMSST = nullptr;
    platform::ui::DBEdit* DBEdtAliquotaICMSST = nullptr;
    platform::ui::DBEdit* DBEdtReducaoICMSST = nullptr;
    platform::ui::DBEdit* DBEdtValorICMSST = nullptr;
    platform::ui::DBEdit* DBEditSTributariaIPI = nullptr;
    platform::ui::SpeedButton* Btn_STributariaIPI = nullptr;
    platform::ui::DBText* DBText13 = nullptr;
    platform::ui::DBEdit* DBEdtAliquotaIPI = nullptr;
    platform::ui::DBEdit* DBEdtBCIPI = nullptr;
    platform::ui::DBEdit* DBEdtValorImpostoIPI = nullptr;
    platform::ui::DBEdit* DBEdit49 = nullptr;
    platform::ui::SpeedButton* b_base_credito = nullptr;
    platform::ui::DBText* DBText14 = nullptr;
    platform::ui::DBEdit* DBEdit50 = nullptr;
    platform::ui::SpeedButton* b_tipo_credito = nullptr;
    platform::ui::DBText* DBText15 = nullptr;
    platform::ui::DBEdit* DBEdit51 = nullptr;
    platform::ui::SpeedButton* b_sit_pis_cofins = nullptr;
    platform::ui::DBText* DBText16 = nullptr;
    platform::ui::DBEdit* DBEdit52 = nullptr;
    platform::ui::DBEdit* DBEdit53 = nullptr;
    platform::ui::DBEdit* DBEdit56 = nullptr;
    platform::ui::DBEdit* DBEdit54 = nullptr;
    platform::ui::DBEdit* DBEdit57 = nullptr;

    // ---- what the edits kept (they live from one opening to the next) ----
    double aliq_Old = 0, aliq_New = 0, aliq_red_Old = 0, aliq_red_New = 0, base_Old = 0, base_New = 0, CFOP_Old = 0;
    QString sit_trib_Old, sit_trib_New, sit_trib_IPI_Old, sit_trib_IPI_New, aliq_IPI_Old, aliq_IPI_New;
    QString aliq_icms_st_Old, aliq_icms_st_New, aliq_red_icms_st_Old, aliq_red_icms_st_New;
    QString qtde_Old, qtde_New, peso_Old, peso_New, valor_seguro_Old, valor_seguro_New, valor_frete_Old, valor_frete_New;
    // The quantity on entering its edit: a changed count of boxes carries its weight along.
    double quantidadeAntes_ = 0;
    QString sit_trib_PIS_Old, sit_trib_PIS_New, aliq_PIS_Old, aliq_PIS_New;
    QString sit_trib_COFINS_Old, sit_trib_COFINS_New, aliq_COFINS_Old, aliq_COFINS_New;
    // The activity sector of the connection's current company.
    QString ramoAtividade;

    // ---- opening and values ----
    void FormShow(QObject* Sender);
    void Valor_Total();
    void DBEdit1Exit(QObject* Sender);
    void DBEdit3Enter(QObject* Sender);
    void DBEdit3Exit(QObject* Sender);
    void DBEdit2Enter(QObject* Sender);
    void DBEdit2Exit(QObject* Sender);
    void DBEdit4Exit(QObject* Sender);
    void DBEditSeguroEnter(QObject* Sender);
    void DBEditSeguroExit(QObject* Sender);
    void DBEditFreteEnter(QObject* Sender);
    void DBEditFreteExit(QObject* Sender);

    // ---- CFOP, situations, rates and credit ----
    void DBEditCFOPEnter(QObject* Sender);
    void DBEditCFOPExit(QObject* Sender);
    void DBEdtSTributariaICMSEnter(QObject* Sender);
    void DBEdtSTributariaICMSExit(QObject* Sender);
    void DBEditSTributariaIPIEnter(QObject* Sender);
    void DBEditSTributariaIPIExit(QObject* Sender);
    void DBEdit51Exit(QObject* Sender);
    void DBEdtAliquotaICMSEnter(QObject* Sender);
    void DBEdtAliquotaICMSExit(QObject* Sender);
    void DBEdtReducaoICMSEnter(QObject* Sender);
    void DBEdtReducaoICMSExit(QObject* Sender);
    void DBEdtBCICMSEnter(QObject* Sender);
    void DBEdtAliquotaIPIEnter(QObject* Sender);
    void DBEdtAliquotaIPIExit(QObject* Sender);
    void DBEdtAliquotaICMSSTEnter(QObject* Sender);
    void DBEdtAliquotaICMSSTExit(QObject* Sender);
    void DBEdtReducaoICMSSTEnter(QObject* Sender);
    void DBEdtReducaoICMSSTExit(QObject* Sender);
    void edtIcmsDiferidoExit(QObject* Sender);
    void DBEdit53Exit(QObject* Sender);
    void DBEdit54Exit(QObject* Sender);
    void DBEdit49Exit(QObject* Sender);
    void DBEdit50Exit(QObject* Sender);

    // ---- searches ----
    void b_produtoClick(QObject* Sender);
    void btn_cfopClick(QObject* Sender);
    void btn_STributariaClick(QObject* Sender);
    void Btn_STributariaIPIClick(QObject* Sender);
    void b_base_creditoClick(QObject* Sender);
    void b_tipo_creditoClick(QObject* Sender);
    void b_sit_pis_cofinsClick(QObject* Sender);

    // ---- separate PIS and COFINS actions (no control of the layout is bound to them) ----
    void DBEditSTributariaPISEnter(QObject* Sender);
    void DBEditSTributariaPISExit(QObject* Sender);
    void DBEditSTributariaPISKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
    void DBEdtAliquotaPISEnter(QObject* Sender);
    void DBEdtAliquotaPISExit(QObject* Sender);
    void Btn_STributariaPISClick(QObject* Sender);
    void DBEditSTributariaCOFINSEnter(QObject* Sender);
    void DBEditSTributariaCOFINSExit(QObject* Sender);
    void DBEditSTributariaCOFINSKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
    void DBEdtAliquotaCOFINSEnter(QObject* Sender);
    void DBEdtAliquotaCOFINSExit(QObject* Sender);
    void Btn_STributariaCofinsClick(QObject* Sender);

    // ---- the row's taxes ----
    // Reads the taxation types of the four situations, switches the ICMS, ICMS-ST and
    // deferral edits and zeroes what a situation does not tax; ReescreveBases lets it reset
    // the IPI and PIS/COFINS bases and values to the item total.
    void AplicaSituacaoTributaria(const QString& SituacaoICMS, const QString& SituacaoIPI, const QString& SituacaoPIS,
                                  const QString& SituacaoCOFINS, bool ReescreveBases);
    // Recomputes the item total and, each under its switch, the taxes' bases and values.
    void CalculaImpostos(bool ICMS, bool ICMSST, bool IPI, bool PIS, bool COFINS);

private:
    platform::data::Query& Item() const;
    platform::data::Query& Nota() const;
    double num(const char* Campo) const;
    QString str(const char* Campo) const;
    double numNota(const char* Campo) const;
    QString strNota(const char* Campo) const;
    // Writes a field of the row, putting it into edit state first.
    void poe(const char* Campo, const QVariant& Valor);
    // New := the value; whether it differs from what the edit kept on entering.
    static bool Mudou(const QString& Old, QString& New, const QString& Valor);
    void SaidaSituacaoPisCofins(bool Cofins);
    // The search of the separate PIS and COFINS situation buttons.
    static QString SqlSituacaoPisCofins();
    // The message, the focus back in the edit (its tab shown), and a silent end.
    [[noreturn]] void Recusa(QWidget* Edit, const QString& Mensagem);
    // A refused tax check: its tab shown, the focus in the edit, and a silent end.
    [[noreturn]] void RecusaNaAba(platform::ui::TabSheet* Aba, QWidget* Edit);
    // Opens the search and writes a non-null result into the field; false when nothing came.
    bool Pesquisa(QWidget* Edit, const QString& Sql, int Resultado, int Padrao, const char* Campo, bool ComoTexto = false,
                  double CFOP = 0);
    void MontaLayout();
    void LigaEventos();
    platform::data::DataSource* fonte_ = nullptr;
};

extern TF_NotasEntradaDetalheItemDevolucao* F_NotasEntradaDetalheItemDevolucao;

}  // namespace invoices
