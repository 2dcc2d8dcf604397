#pragma once
// The bank register's detail: a bank's identity, electronic-payment set-up and cheque layout
// on the list's row, and the bank's bar-code types, statement mappings and financial
// products, each a cached query of its own keyed by the bank. Types and mappings are saved
// by their own dialogs after the bank is saved; product links are written at once.

#include "framework/C_DetailGrid2.h"

#include "platform/data/DataSource.h"
#include "platform/data/Query.h"
#include "platform/data/UpdateSql.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/PageControl.h"

namespace payables {

class TF_Banco;
class TF_TipoCodBar;
class TF_Banco_Detalhe_Extrato_Bancario;

// Whether an account of an agency of the bank, or an account whose correspondent account is
// one, has a boleto homologation: then the bank's code and name stay as they are.
bool BancoPossuiHomologacaoBoleto(double CodigoBanco);
// Another type of the same bank already marked as its default.
bool ExisteOutroTipoCodBarPadrao(double CodigoBanco, double IdTipoCodBar);

class TF_Banco_Detalhe : public framework::TF_DetailGrid2 {
    Q_OBJECT
public:
    explicit TF_Banco_Detalhe(QObject* owner = nullptr);

    platform::data::Query& Q_TipoCodBar = Own<platform::data::Query>("Q_TipoCodBar");
    platform::data::DataSource& DS_TipoCodBar = Own<platform::data::DataSource>("DS_TipoCodBar", &Q_TipoCodBar);
    platform::data::UpdateSql& Upd_TipoCodBar = Own<platform::data::UpdateSql>("Upd_TipoCodBar");
    platform::data::Query& Q_HistConcBanco = Own<platform::data::Query>("Q_HistConcBanco");
    platform::data::DataSource& DS_HistConcBanco = Own<platform::data::DataSource>("DS_HistConcBanco", &Q_HistConcBanco);
    platform::data::UpdateSql& Upd_HistConcBanco = Own<platform::data::UpdateSql>("Upd_HistConcBanco");
    platform::data::Query& Q_ProdutoFinanceiro = Own<platform::data::Query>("Q_ProdutoFinanceiro");
    platform::data::DataSource& DS_ProdutoFinanceiro = Own<platform::data::DataSource>("DS_ProdutoFinanceiro", &Q_ProdutoFinanceiro);
    platform::data::UpdateSql& Upd_ProdutoFinanceiro = Own<platform::data::UpdateSql>("Upd_ProdutoFinanceiro");
    // The accounts the guaranteed and collection account combos offer (none first).
    platform::data::Query& Q_ContaCorrente = Own<platform::data::Query>("Q_ContaCorrente");
    platform::data::DataSource& DS_ContaCorrente = Own<platform::data::DataSource>("DS_ContaCorrente", &Q_ContaCorrente);

    TF_TipoCodBar* F_TipoCodBar = nullptr;
    TF_Banco_Detalhe_Extrato_Bancario* F_Banco_Detalhe_Extrato_Bancario = nullptr;

    // Header.
    platform::ui::DBEdit* DBEdit1 = nullptr;   // CODIGO_BANCO
    platform::ui::DBEdit* DBEdit2 = nullptr;   // NOME
    platform::ui::DBEdit* DBEdit3 = nullptr;   // HOME_PAGE
    platform::ui::DBCheckBox* DBCheckBox1 = nullptr;   // Banco Correspondente
    platform::ui::PageControl* PageControl1 = nullptr;
    // Electronic payment.
    platform::ui::DBComboBox* cmbLeiautePagfor = nullptr;
    platform::ui::DBEdit* edtCodigoISPB = nullptr;
    // Accounts, cash flow and boleto numbering.
    platform::ui::DBLookupComboBox* cmbContaGarantida = nullptr;     // SEQUENCIAL_CONTA_GARANTIDA
    platform::ui::DBLookupComboBox* cmbContaCobranca = nullptr;      // SEQUENCIAL_CONTA_COBRANCA
    platform::ui::DBCheckBox* chkIncideFluxo = nullptr;              // INCIDE_FLUXO, 1 or 0
    platform::ui::DBRadioGroup* rgTipoNumeracaoBoleto = nullptr;     // "B" bank's counter, "C" account's
    platform::ui::DBRadioGroup* rgNumeroDocumentoBoleto = nullptr;   // "T" title, "N" invoice, "P" order
    // Cheque mock-up.
    platform::ui::SpeedButton* b_valor = nullptr;
    platform::ui::SpeedButton* b_extenso1 = nullptr;
    platform::ui::SpeedButton* b_extenso2 = nullptr;
    platform::ui::SpeedButton* b_nominal = nullptr;
    platform::ui::SpeedButton* b_cidade = nullptr;
    platform::ui::SpeedButton* b_ano = nullptr;
    platform::ui::SpeedButton* btVencimento = nullptr;
    // Bar-code types.
    platform::ui::DBGrid* DBGrid1 = nullptr;
    platform::ui::SpeedButton* bt_AdicionaTpCodBar = nullptr;
    platform::ui::SpeedButton* bt_ModificaTpCodBar = nullptr;
    platform::ui::SpeedButton* bt_ExcluirTpCodBar = nullptr;
    platform::ui::SpeedButton* b_copiaTpCodBar = nullptr;
    // Statement mappings.
    platform::ui::DBGrid* DBGrid2 = nullptr;
    platform::ui::SpeedButton* b_adiciona = nullptr;
    platform::ui::SpeedButton* b_modifica = nullptr;
    platform::ui::SpeedButton* b_exclui = nullptr;
    // Financial products.
    platform::ui::DBGrid* DBGrid3 = nullptr;
    platform::ui::SpeedButton* SpeedButton2 = nullptr;
    platform::ui::SpeedButton* SpeedButton4 = nullptr;

    TF_Banco* Lista() const;
    platform::data::Query& Banco() const;

    void FormCreate(QObject* Sender);
    void FormDestroy(QObject* Sender);
    void FormShow(QObject* Sender);
    void LiberaChaveBanco();
    void DBEdit1Exit(QObject* Sender);
    void edtCodigoISPBKeyPress(QObject* Sender, QChar& Key);
    void edtCodigoISPBChange(QObject* Sender);
    // Cheque positions.
    void b_valorClick(QObject* Sender);
    void b_extenso1Click(QObject* Sender);
    void b_extenso2Click(QObject* Sender);
    void b_nominalClick(QObject* Sender);
    void b_cidadeClick(QObject* Sender);
    void b_anoClick(QObject* Sender);
    void btVencimentoClick(QObject* Sender);
    // Bar-code types.
    void bt_AdicionaTpCodBarClick(QObject* Sender);
    void bt_ModificaTpCodBarClick(QObject* Sender);
    void bt_ExcluirTpCodBarClick(QObject* Sender);
    void b_copiaTpCodBarClick(QObject* Sender);
    void DBGrid1DrawColumnCell(platform::ui::CellPaint& Cell);
    void Q_TipoCodBarAfterInsert(platform::data::DataSet& DataSet);
    void Q_TipoCodBarBeforePost(platform::data::DataSet& DataSet);
    // Statement mappings.
    void b_adicionaClick(QObject* Sender);
    void b_modificaClick(QObject* Sender);
    void b_excluiClick(QObject* Sender);
    void Q_HistConcBancoAfterInsert(platform::data::DataSet& DataSet);
    void Q_HistConcBancoBeforePost(platform::data::DataSet& DataSet);
    // Financial products.
    void SpeedButton2Click(QObject* Sender);
    void SpeedButton4Click(QObject* Sender);
    // The code column's filter-values handler: the row being written takes its product's
    // description. The grid offers no filter list, so adding a product is what runs it.
    void DBGrid3ID_PRODUTO_FINANCEIROGetFilterValues(QObject* Sender);

private:
    // A bank being inserted or edited is saved and put back into edit; a browsed one is put
    // into edit.
    void gravaBancoEmEdicao();
    void reabreSubtabelas();
    void criaCheque(QWidget* aba);
};

extern TF_Banco_Detalhe* F_Banco_Detalhe;

}  // namespace payables
