#pragma once
// One bar-code type of a bank with the positions of its fields: the bank detail hands it
// its type query, and the positions (NORVA_FIN.CONFIG_BOLETO, read through V_CONFIG_BOLETO)
// are added, changed and deleted one by one in TF_Config_Boleto, each saved on its own.

#include "framework/C_DetailGrid2.h"

#include "platform/data/DataSource.h"
#include "platform/data/Query.h"
#include "platform/data/UpdateSql.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataControls.h"

namespace platform::ui {
class GridGroups;
}

namespace payables {

class TF_Config_Boleto;

// Whether Nome names a column of NORVA_FIN.TITULO_PAGAR_MODALIDADE in the dictionary
// (compared exactly); false also when the dictionary cannot be read.
bool CampoModalidadeValido(const QString& Nome);

class TF_TipoCodBar : public framework::TF_DetailGrid2 {
    Q_OBJECT
public:
    explicit TF_TipoCodBar(QObject* owner = nullptr);

    platform::data::Query& Q_Config_Boleto = Own<platform::data::Query>("Q_Config_Boleto");
    platform::data::DataSource& DS_Config_Boleto = Own<platform::data::DataSource>("DS_Config_Boleto", &Q_Config_Boleto);
    platform::data::UpdateSql& Upd_Config_Boleto = Own<platform::data::UpdateSql>("Upd_Config_Boleto");
    TF_Config_Boleto* F_Config_Boleto = nullptr;

    platform::ui::DBText* DBText1 = nullptr;          // ID_TIPO_CODBAR
    platform::ui::DBEdit* dbDescricaoTipo = nullptr;  // DESCRICAO
    platform::ui::DBCheckBox* Chk_Padrao = nullptr;   // CODIGO_BARRA_PADRAO
    platform::ui::DBGrid* DBTVCfgBoleto = nullptr;
    // The positions grouped by kind (bar code, typed line) under header bands.
    platform::ui::GridGroups* GruposCfgBoleto = nullptr;
    platform::ui::SpeedButton* bt_Adiciona = nullptr;
    platform::ui::SpeedButton* bt_Modifica = nullptr;
    platform::ui::SpeedButton* bt_Excluir = nullptr;

    void FormCreate(QObject* Sender);
    void FormDestroy(QObject* Sender);
    void FormShow(QObject* Sender);
    void ChamaCadastroConfigBoleto(QObject* Sender);
    void Q_Config_BoletoAfterInsert(platform::data::DataSet& DataSet);
    void Q_Config_BoletoBeforePost(platform::data::DataSet& DataSet);

private:
    void reabrePosicoes();
};

extern TF_TipoCodBar* F_TipoCodBar;

}  // namespace payables
