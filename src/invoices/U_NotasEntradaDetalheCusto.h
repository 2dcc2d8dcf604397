#pragma once
// One row of the invoice's financial cost distribution.
// A record-edit form over the detail's distribution query, created once by the detail and
// opened with NovoRegistro or AlteraRegistro on that query. It checks the row's budget, cost
// object and account against the user's permissions and the chart of accounts; the checks
// before the row is posted are the detail's (Q_DistribuicaoCustoBeforePost).

#include "framework/C_DetailGrid2.h"

#include "platform/data/DataSource.h"
#include "platform/data/Query.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DataControls.h"

namespace invoices {

class TF_NotasEntradaDetalheCusto : public framework::TF_DetailGrid2 {
    Q_OBJECT
public:
    explicit TF_NotasEntradaDetalheCusto(QObject* owner = nullptr);
    ~TF_NotasEntradaDetalheCusto() override;

    int plano_contas_unificado = 0;
    // The exits of the budget, cost-object and account edits check only while it is set.
    bool vchecaFormShow = false;

    platform::data::Query& Q_ContaContabil = Own<platform::data::Query>("Q_ContaContabil");
    platform::data::Query& Q_ConsultaConta = Own<platform::data::Query>("Q_ConsultaConta");
    // The row: the detail's distribution query, bound when the form shows.
    platform::data::DataSource& DS_Linha = Own<platform::data::DataSource>("DS_Linha");

    platform::ui::Label* Label1 = nullptr;   // "Empenho" / "Conta Contábil"
    platform::ui::DBEdit* DBEdit2 = nullptr;
    platform::ui::SpeedButton* b_empenho = nullptr;
    platform::ui::DBText* DBText2 = nullptr;
    platform::ui::DBEdit* DBEdit1 = nullptr;
    platform::ui::SpeedButton* b_ObjetoCusto = nullptr;
    platform::ui::DBText* DBText1 = nullptr;
    platform::ui::Panel* Panel1 = nullptr;
    platform::ui::DBEdit* DBEdit3 = nullptr;
    platform::ui::SpeedButton* b_ContaContabil = nullptr;
    platform::ui::DBText* DBText3 = nullptr;
    platform::ui::DBEdit* DBEdit4 = nullptr;
    platform::ui::DBText* DBTextDistribuido = nullptr;
    platform::ui::DBText* DBTextADistribuir = nullptr;

    void FormShow(QObject* Sender);
    void b_empenhoClick(QObject* Sender);
    void DBEdit2Exit(QObject* Sender);
    void b_ObjetoCustoClick(QObject* Sender);
    void DBEdit1Exit(QObject* Sender);
    void b_ContaContabilClick(QObject* Sender);
    void DBEdit3Exit(QObject* Sender);
    // The row's budget account under the unified chart: fixes, frees or clears its cost object.
    void verifica_conta_contabil(double codigo_empenho);

private:
    platform::data::Query& Linha() const;
    double Empresa() const;
    double Valor(const char* Campo) const;
    double Conta(const char* Coluna) const;
    [[noreturn]] void Recusa(QWidget* Edit, const QString& Mensagem);
    bool Pesquisa(platform::ui::DBEdit* Edit, const QString& Sql, int Coluna, int ColunaPadrao, const QString& Campo);
    // The budget's default account, written into the row with the account's exit check.
    void ContaPadrao();
};

extern TF_NotasEntradaDetalheCusto* F_NotasEntradaDetalheCusto;

}  // namespace invoices
