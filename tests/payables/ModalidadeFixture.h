#pragma once
// Title D-1001 open in its detail, and the payment-modality form shown on a new row of it.

#include "TituloFixture.h"

#include "payables/U_Titulo_Pagar_Detalhe_Modalidade.h"

#include <functional>

namespace titulotest {

using payables::TF_Titulo_Pagar_Detalhe;
using payables::TF_Titulo_Pagar_Detalhe_Modalidade;

// Title D-1001 open in its detail, as the list's change action shows it.
class Modalidade : public TituloFixture {
protected:
    Modalidade()
    {
        create();
        chave = number("SELECT SEQUENCIAL_TITULO_PAGAR FROM NORVA_FIN.TITULO_PAGAR WHERE NUMERO_TITULO = 'D-1001'");
        openList(chave);
    }

    // fn runs with the detail shown; what it left unsaved is dropped afterwards.
    void noDetalhe(const std::function<void(TF_Titulo_Pagar_Detalhe&)>& fn)
    {
        dialogs.OnModal("F_Titulo_Pagar_Detalhe", [&](ui::Form& f) {
            auto& d = static_cast<TF_Titulo_Pagar_Detalhe&>(f);
            fn(d);
            if (d.Q_Titulo_Modalidade.State() != data::DataSetState::Browse) d.Q_Titulo_Modalidade.Cancel();
            d.Q_Titulo_Modalidade.CancelUpdates();
            d.Cancela();
        });
        form->B_Altera->Click();
    }

    // fn runs with the modality form shown on a new row of the title.
    void naModalidade(const std::function<void(TF_Titulo_Pagar_Detalhe&, TF_Titulo_Pagar_Detalhe_Modalidade&)>& fn)
    {
        noDetalhe([&](TF_Titulo_Pagar_Detalhe& d) {
            dialogs.OnModal("F_Titulo_Pagar_Detalhe_Modalidade", [&](ui::Form& f) {
                auto& m = static_cast<TF_Titulo_Pagar_Detalhe_Modalidade&>(f);
                fn(d, m);
                if (d.Q_Titulo_Modalidade.State() != data::DataSetState::Browse) d.Q_Titulo_Modalidade.Cancel();
                m.Cancela();
            });
            ASSERT_TRUE(d.SpeedButton1->isEnabled());
            d.SpeedButton1Click(d.SpeedButton1);
        });
    }

    data::Field& f(const char* n) { return form->Q_TituloPagar.FieldByName(n); }
    double linhas() { return number("SELECT COUNT(*) FROM NORVA_FIN.TITULO_PAGAR_MODALIDADE WHERE SEQUENCIAL_TITULO_PAGAR = :1", {data::Value(chave)}); }

    double chave = 0;
};

}  // namespace titulotest
