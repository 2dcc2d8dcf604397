#pragma once
// The export dialog: a path and a format ("Excel" for the query, "PDF" for the report),
// saved by the report-parameter form's export operations.

#include "framework/C_Consult_Form5.h"

#include "platform/data/DataSet.h"
#include "platform/report/Report.h"

namespace framework {

class TF_RelatorioExportar : public TF_Consult_Form5 {
    Q_OBJECT
public:
    explicit TF_RelatorioExportar(QObject* owner = nullptr);

    platform::ui::Label* Label1 = nullptr;
    platform::ui::Edit* caminho = nullptr;
    platform::ui::SpeedButton* b_arquivo = nullptr;
    platform::ui::Label* Label2 = nullptr;
    platform::ui::ComboBox* cxComboFormaExportar = nullptr;
    platform::ui::FileDialogOptions SaveDialog1;

    platform::data::DataSet* Q_Registro = nullptr;
    platform::report::Report* ppRelatorio = nullptr;
    int NumeroTotalColunas = 0;

    void FormCreate(QObject* Sender) override;
    void FormShow(QObject* Sender) override;
    void FormDestroy(QObject* Sender) override;
    void b_arquivoClick(QObject* Sender);
    void B_LocalizaClick(QObject* Sender);
};

extern TF_RelatorioExportar* F_RelatorioExportar;

}  // namespace framework
