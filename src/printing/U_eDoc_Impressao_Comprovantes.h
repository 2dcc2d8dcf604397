#pragma once
// "Impressão Comprovantes": which of the delivery receipt and the stub list to produce, and
// whether to preview or print them. The dialog prints nothing itself: the manager that shows
// it reads the two boxes and vVisualiza after OK.

#include "framework/C_Print_Form5.h"

#include "platform/ui/Controls.h"

namespace printing {

class TF_eDoc_Impressao_Comprovantes : public framework::TF_Print_Form5 {
    Q_OBJECT
public:
    explicit TF_eDoc_Impressao_Comprovantes(QObject* owner = nullptr);

    platform::ui::CheckBox* cbxComprovanteEntrega = nullptr;
    platform::ui::CheckBox* cbxRelacaoCanhotos = nullptr;
    bool vVisualiza = false;

    void FormCreate(QObject* Sender) override;
    void FormShow(QObject* Sender) override;
    void B_VisualizaClick(QObject* Sender) override;
    void B_ImprimeClick(QObject* Sender) override;
    void B_SairClick(QObject* Sender) override;

private:
    // At least one box ticked: OK with the choice; otherwise the warning and the dialog stays.
    void confirmaEscolha(bool visualiza);
};

}  // namespace printing
