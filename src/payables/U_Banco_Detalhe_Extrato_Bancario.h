#pragma once
// A text of a bank's statement and the banking histories its credit and debit lines take
// when statements are reconciled; it edits the bank detail's mapping query.

#include "framework/C_DetailGrid2.h"

#include "platform/ui/Buttons.h"
#include "platform/ui/DataControls.h"

namespace payables {

class TF_Banco_Detalhe_Extrato_Bancario : public framework::TF_DetailGrid2 {
    Q_OBJECT
public:
    explicit TF_Banco_Detalhe_Extrato_Bancario(QObject* owner = nullptr);

    platform::ui::DBEdit* DBEdit1 = nullptr;   // HISTORICO_CORRESPONDENTE
    platform::ui::DBEdit* DBEdit2 = nullptr;   // CODIGO_HISTORICO_BANCARIO (credit)
    platform::ui::SpeedButton* b_banco = nullptr;
    platform::ui::DBText* DBText1 = nullptr;   // DESC_HIST_CRE
    platform::ui::DBEdit* DBEdit3 = nullptr;   // CODIGO_HISTORICO_BANCARIO_DEB (debit)
    platform::ui::SpeedButton* b_bancoDeb = nullptr;
    platform::ui::DBText* DBText2 = nullptr;   // DESC_HIST_DEB
    platform::ui::DBCheckBox* DBCheckBox1 = nullptr;     // ATUALIZA_EXTRATO
    platform::ui::DBRadioGroup* DBRadioGroup1 = nullptr; // FORMA_BUSCA_HIST_BANCARIO

    void FormShow(QObject* Sender);
    void B_NovoExtratoClick(QObject* Sender);
    void b_bancoClick(QObject* Sender);
    void b_bancoDebClick(QObject* Sender);
    void DBEdit2Exit(QObject* Sender);
    void DBEdit3Exit(QObject* Sender);

private:
    // Credit ('C') or debit ('D'): the search, and the check on leaving the edit.
    void pesquisaHistorico(platform::ui::DBEdit* Edit, const char* Campo, const char* Tipo);
    void verificaHistorico(platform::ui::DBEdit* Edit, const char* Campo, const char* Descricao, const char* Tipo);
};

}  // namespace payables
