#pragma once
// One row of an item's cost distribution, edited over the item form's distribution query.
// Created once by the item form, which owns it. It checks the row's budget and cost object
// against the user's permissions and the chart of accounts; the item form's before-post
// handler of the distribution query repeats the account rules through verifica_conta_contabil.

#include "framework/C_DetailGrid2.h"

#include "platform/data/DataSource.h"
#include "platform/data/Query.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DataControls.h"

#include <QGroupBox>

namespace invoices {

class TF_NotasEntradaDetalheItem;

class TF_NotasEntradaDetalheItemObjetoCustoDetalhe : public framework::TF_DetailGrid2 {
    Q_OBJECT
public:
    explicit TF_NotasEntradaDetalheItemObjetoCustoDetalhe(QObject* owner = nullptr);
    ~TF_NotasEntradaDetalheItemObjetoCustoDetalhe() override;

    int plano_contas_unificado = 0;
    platform::data::Query& Q_ContaContabil = Own<platform::data::Query>("Q_ContaContabil");
    platform::data::Query& Q_ObjCusto = Own<platform::data::Query>("Q_ObjCusto");
    platform::data::Query& Q_INFORMAR_EQUIPAMENTO = Own<platform::data::Query>("Q_INFORMAR_EQUIPAMENTO");
    // The row: the item form's distribution query, bound when the form shows.
    platform::data::DataSource& DS_Linha = Own<platform::data::DataSource>("DS_Linha");

    platform::ui::DBText* DBTextDistribuido = nullptr;
    platform::ui::DBText* DBTextADistribuir = nullptr;
    platform::ui::DBEdit* DBEdit3 = nullptr;   // value
    QGroupBox* GroupBoxDestino = nullptr;
    platform::ui::Panel* pnlEmpenho = nullptr;
    platform::ui::Label* Label2 = nullptr;     // "Empenho" / "Conta Contábil"
    platform::ui::DBEdit* DBEdit2 = nullptr;
    platform::ui::SpeedButton* b_empenho = nullptr;
    platform::ui::Panel* pnlbem = nullptr;
    platform::ui::DBEdit* DBEdit4 = nullptr;
    platform::ui::SpeedButton* b_equipamento = nullptr;
    platform::ui::Panel* pnlObjetoCusto = nullptr;
    platform::ui::DBEdit* DBEdit1 = nullptr;
    platform::ui::SpeedButton* b_objeto_custo = nullptr;
    QGroupBox* gpbFrotas = nullptr;
    platform::ui::DBEdit* edtKMAtual = nullptr;

    void FormShow(QObject* Sender);
    void b_empenhoClick(QObject* Sender);
    void DBEdit2Exit(QObject* Sender);
    void b_objeto_custoClick(QObject* Sender);
    void DBEdit1Exit(QObject* Sender);
    void DBEdit3Exit(QObject* Sender);
    void b_equipamentoClick(QObject* Sender);
    // The asset: a vehicle or plant object of the invoice's company or its group; its cost
    // object goes into the row when the cost-object edit is writable.
    void DBEdit4Exit(QObject* Sender);

    void Atualiza_Valores();
    void verifica_conta_contabil(double codigo_empenho);
    // The item's distributed total after adding Valor; distribuido gets what is left of it.
    double CalculaTotais(double Valor, double& distribuido);
    bool MaterialCombustivel();
    // Round(10^Casas × Valor) / 100, halves to the even cent.
    static double Arredonda(unsigned char Casas, double Valor);

private:
    TF_NotasEntradaDetalheItem* Item() const;
    platform::data::Query& Linha() const;
    double Empresa() const;
    double Valor(const char* Campo) const;
    double Conta(const char* Coluna) const;
    [[noreturn]] void Recusa(QWidget* Edit, const QString& Mensagem);
    bool Pesquisa(platform::ui::DBEdit* Edit, const QString& Sql, const QString& Campo);
};

extern TF_NotasEntradaDetalheItemObjetoCustoDetalhe* F_NotasEntradaDetalheItemObjetoCustoDetalhe;

}  // namespace invoices
