#pragma once
// One tax line of the invoice's "Impostos" tab, opened by the detail on its own tax-line query.
// The lines come from the packages: only the observation of an existing line is typed here.

#include "framework/C_DetailGrid5.h"

#include "platform/data/DataSource.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DataControls.h"

namespace invoices {

class TF_NotasEntradaDetalheTributacao : public framework::TF_DetailGrid5 {
    Q_OBJECT
public:
    explicit TF_NotasEntradaDetalheTributacao(QObject* owner = nullptr);
    ~TF_NotasEntradaDetalheTributacao() override;

    // Binds the controls to the detail's tax-line source.
    void Vincula(platform::data::DataSource& Fonte);

    // 1 when the invoice is a customer return (set by the detail before opening).
    double nota_devolucao = 0;

    platform::ui::Panel* PnlTributacao = nullptr;
    platform::ui::DBRadioGroup* cxDBRadioGroup1 = nullptr;
    platform::ui::DBRadioGroup* cx = nullptr;
    platform::ui::DBEdit* DBEdit6 = nullptr;
    platform::ui::DBEdit* DBEdit7 = nullptr;
    platform::ui::DBEdit* DBEdit8 = nullptr;
    platform::ui::DBEdit* DBEdit5 = nullptr;
    platform::ui::DBEdit* DBEdit9 = nullptr;

    void FormShow(QObject* Sender);
    // Rate left: the value is the base times the rate.
    void DBEdit7Exit(QObject* Sender);
};

extern TF_NotasEntradaDetalheTributacao* F_NotasEntradaDetalheTributacao;

}  // namespace invoices
