#pragma once
// The print-data dialog of an invoice: the customer, the carrier and the rural property
// printed with it, written into the list's current row and saved on OK.

#include "framework/C_Filter.h"

#include "platform/ui/DataControls.h"

namespace invoices {

class TF_NotasEntrada;

class TF_Nota_Entrada_Impressao : public framework::TFilter {
    Q_OBJECT
public:
    explicit TF_Nota_Entrada_Impressao(TF_NotasEntrada* Lista);

    platform::ui::Label* Label2 = nullptr;
    platform::ui::DBEdit* DBEdit1 = nullptr;
    platform::ui::SpeedButton* b_Cliente = nullptr;
    platform::ui::DBText* DBText1 = nullptr;
    platform::ui::Label* Label3 = nullptr;
    platform::ui::DBEdit* DBEdit2 = nullptr;
    platform::ui::SpeedButton* b_transportadora = nullptr;
    platform::ui::Label* Lb_Transportadora = nullptr;
    platform::ui::Label* Label4 = nullptr;
    platform::ui::Edit* Edit_Propriedade = nullptr;
    platform::ui::SpeedButton* b_propriedade = nullptr;
    platform::ui::Label* Lb_Propriedade = nullptr;

    void FormShow(QObject* Sender);
    void B_OKClick(QObject* Sender) override;
    void B_CancelaClick(QObject* Sender) override;
    void b_ClienteClick(QObject* Sender);
    void DBEdit1Exit(QObject* Sender);
    void b_propriedadeClick(QObject* Sender);
    void Edit_PropriedadeExit(QObject* Sender);
    void b_transportadoraClick(QObject* Sender);
    void DBEdit2Exit(QObject* Sender);

private:
    bool metodo(const char* nome) const;
    TF_NotasEntrada* lista_;
    QString calculoFaturamento_;
};

extern TF_Nota_Entrada_Impressao* F_Nota_Entrada_Impressao;

}  // namespace invoices
