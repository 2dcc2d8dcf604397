#pragma once
// The report-parameter form of the fifth generation: the guarded buttons of the first, its
// texts in the session's language, a preview of a report in the module's preview window,
// and the export of a query to a spreadsheet or of a report to PDF.

#include "framework/C_Print_Form.h"

#include "platform/data/DataSet.h"
#include "platform/report/Report.h"
#include "platform/ui/Languages.h"

namespace framework {

class TF_Print_Form5 : public TF_Print_FormBase {
    Q_OBJECT
public:
    explicit TF_Print_Form5(QObject* owner = nullptr, const QString& name = QStringLiteral("F_Print_Form5"));

    platform::ui::SpeedButton* B_Exportar = nullptr;
    platform::ui::SpeedButton* B_Envia = nullptr;
    platform::ui::Divider* ToolButton6 = nullptr;
    platform::ui::LangComponent* siLang_F_Print_Form5 = nullptr;

    // Free for heirs.
    platform::data::DataSet* MainTable = nullptr;
    platform::report::Report* ppRelatorio = nullptr;
    int QuantidadeColunas = 0;
    int forma_exportar = 0;
    QString caminho;

    void ToolButton6Click(QObject* Sender);

    // Shows the report in the preview window and releases the window, also on failure.
    void Preview(QObject* Sender, platform::report::Report& Report);
    // Asks before overwriting; the first NumeroTotalColunas fields (0: all). Errors reach
    // the caller.
    void exportar_excel(platform::data::DataSet& Q_Registro, const QString& caminho, int NumeroTotalColunas);
    // Every field; offers to open the spreadsheet. Errors end in the box for them.
    void exportar_excel2(platform::data::DataSet& Q_Registro, const QString& caminho);
    // Asks before overwriting. Errors reach the caller.
    void exportar_pdf(platform::report::Report& ppRelatorio, const QString& caminho);
    // Asks path and format and exports.
    void exportar_relatorio(platform::data::DataSet* Q_Registro, platform::report::Report* ppRelatorio,
                            int NumeroTotalColunas);
    // Opens a saved spreadsheet with the desktop's program for it.
    void AbrePlanilha(const QString& Arquivo);
};

extern TF_Print_Form5* F_Print_Form5;

}  // namespace framework
