#pragma once
// One descriptive item of a loose-cattle invoice, opened by the detail on its own
// descriptive-item query: unit, weight, quantity and price (when the user may change invoice
// values), fiscal classification, and the ICMS, IPI and PIS/COFINS taxation of the item.

#include "framework/C_DetailGrid5.h"

#include "platform/ui/Buttons.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/PageControl.h"

#include <QGroupBox>

namespace invoices {

class TF_NotasEntradaDetalhe;

class TF_NotasEntradaDetalheItemNota : public framework::TF_DetailGrid5 {
    Q_OBJECT
public:
    explicit TF_NotasEntradaDetalheItemNota(QObject* owner = nullptr);
    ~TF_NotasEntradaDetalheItemNota() override;

    // Binds the controls to the detail's descriptive-item source; the detail calls it before opening.
    void Vincula(TF_NotasEntradaDetalhe& Detalhe);

    platform::ui::DBEdit* DBEdit1 = nullptr;    // product
    platform::ui::DBEdit* DBEdit2 = nullptr;    // unit
    platform::ui::SpeedButton* SpeedButton1 = nullptr;
    platform::ui::DBText* DBText2 = nullptr;
    platform::ui::DBEdit* DBEdit3 = nullptr;    // quantity
    platform::ui::DBEdit* DBEdit4 = nullptr;    // weight
    platform::ui::DBEdit* DBEdit5 = nullptr;    // unit value
    platform::ui::DBText* DBText1 = nullptr;    // total
    platform::ui::DBEdit* DBEdit11 = nullptr;   // fiscal classification
    platform::ui::SpeedButton* b_classificacao_fiscal = nullptr;
    platform::ui::DBText* DBText13 = nullptr;
    QGroupBox* gbTributacao = nullptr;
    platform::ui::DBText* txtCfop = nullptr;
    platform::ui::DBEdit* DBEdit12 = nullptr;   // NCM
    platform::ui::PageControl* pcTrbutacao = nullptr;
    platform::ui::TabSheet* tbsIcms = nullptr;
    platform::ui::TabSheet* tbsIpi = nullptr;
    platform::ui::TabSheet* tbsPisCofins = nullptr;
    platform::ui::DBEdit* DBEdit9 = nullptr;    // ICMS situation
    platform::ui::SpeedButton* SpeedButton2 = nullptr;
    platform::ui::DBText* DBText3 = nullptr;
    platform::ui::DBEdit* DBEdit6 = nullptr;    // ICMS rate
    platform::ui::DBEdit* DBEdit7 = nullptr;    // ICMS reduction
    platform::ui::DBEdit* dbeValorIcms = nullptr;
    platform::ui::DBEdit* Edt_IcmsDiferido = nullptr;
    platform::ui::DBEdit* DBEdit10 = nullptr;   // IPI situation
    platform::ui::SpeedButton* SpeedButton3 = nullptr;
    platform::ui::DBText* DBText4 = nullptr;
    platform::ui::DBEdit* DBEdit8 = nullptr;    // IPI rate
    platform::ui::DBEdit* dbeValorIpi = nullptr;
    platform::ui::DBEdit* dbeBaseCreditoPisCofins = nullptr;
    platform::ui::SpeedButton* btnBaseCreditoPisCofins = nullptr;
    platform::ui::DBText* txtBaseCreditoPisCofins = nullptr;
    platform::ui::DBEdit* dbeTipoCreditoPisCofins = nullptr;
    platform::ui::SpeedButton* btnTipoCreditoPisCofins = nullptr;
    platform::ui::DBText* txtTipoCreditoPisCofins = nullptr;
    platform::ui::DBEdit* dbeSituacaoTributariaPisCofins = nullptr;
    platform::ui::SpeedButton* btnSituacaoTributariaPisCofins = nullptr;
    platform::ui::DBText* txtSituacaoTributariaPisCofins = nullptr;
    platform::ui::DBEdit* dbeBaseCalculoPisCofins = nullptr;
    platform::ui::DBEdit* dbeAliquotaPis = nullptr;
    platform::ui::DBEdit* dbeAliquotaCofins = nullptr;
    platform::ui::DBEdit* dbeCreditoPresumidoPisCofins = nullptr;
    platform::ui::DBEdit* dbeValorPis = nullptr;
    platform::ui::DBEdit* dbeValorCofins = nullptr;

    void FormShow(QObject* Sender);
    // Quantity, weight and unit value: the total again when the row changed.
    void ValorTotalExit(QObject* Sender);
    void DBEdit6Exit(QObject* Sender);
    void Edt_IcmsDiferidoExit(QObject* Sender);
    void DBEdit8Exit(QObject* Sender);
    void dbeAliquotaPisExit(QObject* Sender);
    void dbeAliquotaCofinsExit(QObject* Sender);
    void DBEdit2Exit(QObject* Sender);
    void DBEdit11Exit(QObject* Sender);
    void DBEdit9Exit(QObject* Sender);
    void DBEdit10Exit(QObject* Sender);
    void dbeSituacaoTributariaPisCofinsExit(QObject* Sender);
    void dbeBaseCreditoPisCofinsExit(QObject* Sender);
    void dbeTipoCreditoPisCofinsExit(QObject* Sender);
    void HabilitaPisCofins(const QString& Situacao);
    void pcTrbutacaoChange(QObject* Sender);

private:
    TF_NotasEntradaDetalhe* detalhe_ = nullptr;
    platform::data::Query& Item() const;
    double num(const char* campo) const;
};

extern TF_NotasEntradaDetalheItemNota* F_NotasEntradaDetalheItemNota;

}  // namespace invoices
