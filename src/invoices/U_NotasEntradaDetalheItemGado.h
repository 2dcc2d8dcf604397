#pragma once
// One cattle-species item of the invoice.
// A record-edit form over the invoice detail's species query, created once by the detail and
// opened with AlteraRegistro on that query. It corrects the item's NCM, CFOP (checked against
// the invoice's territory), ICMS, IPI and PIS/COFINS; verifica_situacao lets the taxation
// kinds of the three situations decide which tax edits are open and recomputes bases and
// values from the item's total. Its save posts the row, which runs the detail's checks and
// writes.

#include "framework/C_DetailGrid5.h"

#include "platform/ui/Buttons.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/PageControl.h"

#include <QGroupBox>

#include <vector>

namespace invoices {

class TF_NotasEntradaDetalheItemEspecie : public framework::TF_DetailGrid5 {
    Q_OBJECT
public:
    explicit TF_NotasEntradaDetalheItemEspecie(QObject* owner = nullptr);
    ~TF_NotasEntradaDetalheItemEspecie() override;

    void verifica_situacao(const QString& situacao_icms, const QString& situacao_ipi, const QString& situacao_pis_cofins,
                           bool pergunta, bool atualiza, bool atualiza_base_ipi, bool atualiza_valor_ipi,
                           bool atualiza_pis_cofins);

    void FormShow(QObject* Sender);
    void DBEdit1Exit(QObject* Sender);
    void DBEdit2Exit(QObject* Sender);
    void DBEdit3Exit(QObject* Sender);
    void DBEdit4Exit(QObject* Sender);
    void DBEdit5Exit(QObject* Sender);
    void DBEdit6Exit(QObject* Sender);
    void DBEdit16Exit(QObject* Sender);
    void DBEdit18Exit(QObject* Sender);
    void DBEdit20Exit(QObject* Sender);
    void DBEdit38Exit(QObject* Sender);
    void DBEdit49Exit(QObject* Sender);
    void DBEdit50Exit(QObject* Sender);
    void DBEdit51Exit(QObject* Sender);
    void DBEdit52Exit(QObject* Sender);
    void DBEdit53Exit(QObject* Sender);
    void DBEdit54Exit(QObject* Sender);
    void Edt_IcmsDiferidoExit(QObject* Sender);
    void SpeedButton2Click(QObject* Sender);
    void SpeedButton3Click(QObject* Sender);
    void b_cfopClick(QObject* Sender);
    void b_STributariaClick(QObject* Sender);
    void b_pesquisa_st_ipiClick(QObject* Sender);
    void b_base_creditoClick(QObject* Sender);
    void b_tipo_creditoClick(QObject* Sender);
    void b_sit_pis_cofinsClick(QObject* Sender);

    platform::ui::Panel* Panel1 = nullptr;
    platform::ui::DBEdit *DBEdit1 = nullptr, *DBEdit5 = nullptr, *DBEdit2 = nullptr, *DBEdit3 = nullptr, *DBEdit7 = nullptr;
    platform::ui::SpeedButton *SpeedButton2 = nullptr, *SpeedButton3 = nullptr;
    platform::ui::DBText *DBText2 = nullptr, *DBText3 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    platform::ui::DBEdit *DBEdit4 = nullptr, *DBEdit18 = nullptr;
    platform::ui::SpeedButton* b_cfop = nullptr;
    platform::ui::DBText* DBText1 = nullptr;
    platform::ui::PageControl* PageControl4 = nullptr;
    platform::ui::TabSheet *TabSheet10 = nullptr, *TabSheet12 = nullptr, *TabSheet13 = nullptr;
    // ICMS
    platform::ui::DBEdit *DBEdit20 = nullptr, *DBEdit6 = nullptr, *DBEdit43 = nullptr, *DBEdit16 = nullptr,
                         *Edt_IcmsDiferido = nullptr, *DBEdit44 = nullptr;
    platform::ui::SpeedButton* b_STributaria = nullptr;
    platform::ui::DBText* DBText6 = nullptr;
    // IPI
    platform::ui::DBEdit *DBEdit38 = nullptr, *DBEdit8 = nullptr, *DBEdit47 = nullptr, *DBEdit48 = nullptr;
    platform::ui::SpeedButton* b_pesquisa_st_ipi = nullptr;
    platform::ui::DBText* DBText13 = nullptr;
    // PIS/COFINS
    platform::ui::DBEdit *DBEdit49 = nullptr, *DBEdit50 = nullptr, *DBEdit51 = nullptr, *DBEdit52 = nullptr,
                         *DBEdit53 = nullptr, *DBEdit56 = nullptr, *DBEdit54 = nullptr, *DBEdit57 = nullptr,
                         *DBEdit55 = nullptr;
    platform::ui::SpeedButton *b_base_credito = nullptr, *b_tipo_credito = nullptr, *b_sit_pis_cofins = nullptr;
    platform::ui::DBText *DBText14 = nullptr, *DBText15 = nullptr, *DBText16 = nullptr;

    // The ICMS and PIS/COFINS situations the dialog opened with, and the ones last left.
    QString codigo_situacao_tributaria_old, codigo_situacao_tributaria_new;
    QString sit_trib_pis_cofins_old, sit_trib_pis_cofins_new;

private:
    void MontaLayout();
    platform::data::Query& Item() const;
    double num(const char* campo) const;
    QString str(const char* campo) const;
    void poe(const char* campo, double valor);
    // verifica_situacao on the row's own three situations (the callers' first row).
    void Reavalia();
    // Edited and changed since the edit began.
    bool Mudou(const char* campo) const;
    void Lookup(platform::ui::DBEdit* Edit, platform::ui::SpeedButton* Botao, const QString& Sql, int Resultado,
                int Padrao, const char* Campo, bool ComoTexto, void (TF_NotasEntradaDetalheItemEspecie::*Saida)(QObject*));

    std::vector<platform::ui::DataControl*> controles_;
};

extern TF_NotasEntradaDetalheItemEspecie* F_NotasEntradaDetalheItemEspecie;

}  // namespace invoices
