#pragma once
// One line of the invoice's other taxes and withholdings, opened by the detail on its own
// other-tax query: the tax type by the company's country and the invoice's entry category, the
// nature of operation of one of the invoice's items, and a retention code permitted for the type.

#include "framework/C_DetailGrid2.h"

#include "platform/ui/Buttons.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DataControls.h"

namespace invoices {

class TF_NotasEntradaDetalhe;

class TF_NotasEntradaDetalheOutraTributacao : public framework::TF_DetailGrid2 {
    Q_OBJECT
public:
    explicit TF_NotasEntradaDetalheOutraTributacao(QObject* owner = nullptr);
    ~TF_NotasEntradaDetalheOutraTributacao() override;

    // Binds the controls to the detail's other-tax source; the detail calls it before opening.
    void Vincula(TF_NotasEntradaDetalhe& Detalhe);

    platform::ui::DBEdit* DBEdit5 = nullptr;
    platform::ui::SpeedButton* btnNatureza = nullptr;
    platform::ui::DBText* DBText1 = nullptr;
    platform::ui::DBEdit* DBEdit4 = nullptr;
    platform::ui::SpeedButton* b_imposto = nullptr;
    platform::ui::DBText* DBText3 = nullptr;
    platform::ui::Panel* PanelCodigoRetencao = nullptr;
    platform::ui::DBEdit* DBEdit6 = nullptr;
    platform::ui::SpeedButton* b_CodigoRetencao = nullptr;
    platform::ui::DBText* DBText2 = nullptr;
    platform::ui::DBEdit* DBEdit1 = nullptr;
    platform::ui::DBEdit* DBEdit2 = nullptr;
    platform::ui::DBEdit* DBEdit3 = nullptr;
    platform::ui::DBCheckBox* VelmarDBCheckBox1 = nullptr;

    void FormShow(QObject* Sender);
    void HabilitaEdicao(bool Habilita);
    void DBEdit1Exit(QObject* Sender);
    void DBEdit2Exit(QObject* Sender);
    void DBEdit4Exit(QObject* Sender);
    void b_impostoClick(QObject* Sender);
    void btnNaturezaClick(QObject* Sender);
    void DBEdit5Exit(QObject* Sender);
    void DBEdit6Exit(QObject* Sender);
    void b_CodigoRetencaoClick(QObject* Sender);

private:
    TF_NotasEntradaDetalhe* detalhe_ = nullptr;
    platform::data::Query& Linha() const;
    platform::data::Query& Nota() const;
    double CodigoPais() const;
};

extern TF_NotasEntradaDetalheOutraTributacao* F_NotasEntradaDetalheOutraTributacao;

}  // namespace invoices
