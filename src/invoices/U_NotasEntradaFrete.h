#pragma once
// One freight link of a freight invoice, opened by the detail on its own freight query: the
// link is re-pointed at another invoice of the company, named by supplier and invoice number.

#include "framework/C_DetailGrid2.h"

#include "platform/ui/Buttons.h"
#include "platform/ui/DataControls.h"

namespace invoices {

class TF_NotasEntradaDetalhe;

class TF_NotasEntradaFrete : public framework::TF_DetailGrid2 {
    Q_OBJECT
public:
    explicit TF_NotasEntradaFrete(QObject* owner = nullptr);
    ~TF_NotasEntradaFrete() override;

    // Binds the controls to the detail's freight source; the detail calls it before opening.
    void Vincula(TF_NotasEntradaDetalhe& Detalhe);

    platform::ui::DBEdit* DBEdit1 = nullptr;
    platform::ui::SpeedButton* b_fornecedor = nullptr;
    platform::ui::DBText* DBText1 = nullptr;
    platform::ui::DBEdit* DBEdit2 = nullptr;

    void FormShow(QObject* Sender);
    void B_GravaClick(QObject* Sender);
    void b_fornecedorClick(QObject* Sender);
    void DBEdit1Exit(QObject* Sender);
    // The link's invoice: the one invoice of the company with the typed number and the row's
    // supplier. None or several: the user is told and nothing changes.
    void ObtemSequencialNota();

private:
    TF_NotasEntradaDetalhe* detalhe_ = nullptr;
    platform::data::Query& Linha() const;
};

extern TF_NotasEntradaFrete* F_NotasEntradaFrete;

}  // namespace invoices
