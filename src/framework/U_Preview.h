#pragma once
// The module's preview window: a maximised form around the report layer's viewer with
// paging buttons, a page-number edit (with keyboard paging and scrolling inside it), the
// zoom list and printing. Callers create it, call Execute with the report and release it.

#include "platform/report/Report.h"
#include "platform/report/ReportViewer.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "platform/ui/Menus.h"
#include "platform/ui/NumEdit.h"

namespace framework {

class TF_Preview : public platform::ui::Form {
    Q_OBJECT
public:
    explicit TF_Preview(QObject* owner = nullptr);

    platform::report::ReportViewer* ppViewer1 = nullptr;
    platform::ui::Panel* Panel1 = nullptr;
    platform::ui::Label* L_Status = nullptr;
    platform::ui::ToolBar* ToolBar1 = nullptr;
    platform::ui::SpeedButton* B_Sair = nullptr;
    platform::ui::SpeedButton* B_Imprime = nullptr;
    platform::ui::SpeedButton* SpeedButton3 = nullptr;
    platform::ui::SpeedButton* SpeedButton4 = nullptr;
    platform::ui::SpeedButton* SpeedButton5 = nullptr;
    platform::ui::SpeedButton* SpeedButton6 = nullptr;
    platform::ui::Label* Label2 = nullptr;
    platform::ui::TNumEdit* NumEdit1 = nullptr;
    platform::ui::Label* Label3 = nullptr;
    platform::ui::ComboBox* VelmarComboBox1 = nullptr;
    platform::ui::PopupMenu* PopupMenu1 = nullptr;
    platform::ui::MenuItem* Imprime1 = nullptr;
    platform::ui::MenuItem* Irparapgina1 = nullptr;
    platform::ui::MenuItem* Zoom1 = nullptr;
    platform::ui::MenuItem* Sair1 = nullptr;

    // The pages were produced for the page edit during this showing.
    bool Executed = false;

    // Lays the report out into the viewer and shows the form modally.
    int Execute(platform::report::Report& Report);
    // Shows pages laid out before.
    int Execute(std::shared_ptr<const platform::report::Document> Pages);

    void FormShow(QObject* Sender);
    void B_ImprimeClick(QObject* Sender);
    void B_SairClick(QObject* Sender);
    // Print and close; the layout binds neither, heirs may.
    void SpeedButton1Click(QObject* Sender);
    void SpeedButton2Click(QObject* Sender);
    void SpeedButton3Click(QObject* Sender);
    void SpeedButton4Click(QObject* Sender);
    void SpeedButton5Click(QObject* Sender);
    void SpeedButton6Click(QObject* Sender);
    void NumEdit1Enter(QObject* Sender);
    void NumEdit1Exit(QObject* Sender);
    void NumEdit1KeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
    void ppViewer1PageChange(int PageNo);
    void ppViewer1StatusChange(const QString& Status);
    void VelmarComboBox1Change(QObject* Sender);
    void Imprime1Click(QObject* Sender);
    void Irparapgina1Click(QObject* Sender);
    void Zoom1Click(QObject* Sender);
    void Sair1Click(QObject* Sender);
};

// The preview being shown, while a report-parameter form previews a report.
extern TF_Preview* F_Preview;

// Creates the preview into F_Preview, shows the report in it and releases it, also when
// the preview fails.
void VisualizaRelatorio(platform::report::Report& Report);

}  // namespace framework
