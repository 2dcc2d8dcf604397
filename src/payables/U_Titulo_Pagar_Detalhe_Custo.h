#pragma once
// The cost-allocation dialog: one row of a title's distribution (its amount, budget or
// account, cost object, observation and accounting history). A record-edit form the title
// detail creates once and opens with NovoRegistro or AlteraRegistro on its cost query; its
// save posts, applies and commits that row in one transaction. The checks before the row
// is posted are the detail's.

#include "framework/C_DetailGrid2.h"

#include "platform/data/DataSource.h"
#include "platform/data/Query.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DataControls.h"

namespace payables {

class TF_Titulo_Pagar_Detalhe_Custo : public framework::TF_DetailGrid2 {
    Q_OBJECT
public:
    explicit TF_Titulo_Pagar_Detalhe_Custo(QObject* owner = nullptr);
    ~TF_Titulo_Pagar_Detalhe_Custo() override;

    int plano_contas_unificado = 0;

    platform::data::Query& Q_ContaContabil = Own<platform::data::Query>("Q_ContaContabil");
    // The row: the detail's cost query, bound when the dialog shows.
    platform::data::DataSource& DS_Linha = Own<platform::data::DataSource>("DS_Linha");

    platform::ui::DBEdit* DBEdit1 = nullptr;        // value
    platform::ui::Label* Label2 = nullptr;          // "Objeto Custo"
    platform::ui::DBEdit* DBEdit2 = nullptr;        // cost object
    platform::ui::SpeedButton* b_objeto = nullptr;
    platform::ui::DBText* DBText1 = nullptr;
    platform::ui::Label* Label3 = nullptr;          // "Empenho" / "Conta Contábil"
    platform::ui::DBEdit* DBEdit3 = nullptr;        // budget or account
    platform::ui::SpeedButton* b_empenho = nullptr;
    platform::ui::DBText* DBText2 = nullptr;
    platform::ui::Label* L_Conta_Contabil = nullptr;
    platform::ui::DBMemo* DBMemo1 = nullptr;        // observation
    platform::ui::Panel* Panelhistorico = nullptr;
    platform::ui::DBEdit* DBEdit4 = nullptr;        // accounting history
    platform::ui::SpeedButton* btn_historico = nullptr;
    platform::ui::DBText* DBText4 = nullptr;
    platform::ui::DBText* DBText13 = nullptr;       // distributed
    platform::ui::DBText* DBText12 = nullptr;       // still to distribute

    void FormShow(QObject* Sender);
    void FormClose(QObject* Sender, platform::ui::CloseAction& Action);
    void B_GravaClick(QObject* Sender);
    void b_objetoClick(QObject* Sender);
    void b_empenhoClick(QObject* Sender);
    void btn_historicoClick(QObject* Sender);
    void DBEdit2Exit(QObject* Sender);
    void DBEdit3Exit(QObject* Sender);
    void DBEdit4Exit(QObject* Sender);
    // The account of the budget (unified chart): fixes, frees or clears the row's cost object.
    void verifica_conta_contabil(double codigo_empenho);
    // A column of the account the last look-up found; 0 without one.
    double ContaContabil(const char* Coluna) const;

private:
    platform::data::Query& Linha() const;
    double Empresa() const;
    double Valor(const char* Campo) const;
    void travaObjeto(bool Travado);
    bool pesquisa(platform::ui::DBEdit* Edit, const QString& Sql, int Coluna, int ColunaPadrao, const char* Campo);
    QString sqlEmpenhos() const;
    QString sqlObjetos() const;
    void mostraConta();
};

extern TF_Titulo_Pagar_Detalhe_Custo* F_Titulo_Pagar_Detalhe_Custo;

}  // namespace payables
