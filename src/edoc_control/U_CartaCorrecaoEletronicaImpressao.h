#pragma once
// The print of a stored correction letter for a company of the document server: on a
// printer the server knows, or the server's PDF (the component's, for a company of the
// components) on the default printer.

#include "framework/C_Form5.h"

#include "platform/ui/Controls.h"

#include <QGroupBox>

namespace edoc_control {

// The printer entries of the server's list ("HP1; HP2;"), trimmed, empty ones left out.
QStringList carregarImpressoras(const QString& texto);

class TF_CartaCorrecaoEletronicaImpressao : public framework::TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_CartaCorrecaoEletronicaImpressao(QObject* owner = nullptr);

    int v_cte = 0;
    int vEmpresa = 0;
    platform::ui::SpeedButton* B_Print = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    platform::ui::CheckBox* CheckUtilizaImpressaoEdoc = nullptr;
    platform::ui::ComboBox* ComboBoxImpressoras = nullptr;

    void FormShow(QObject* Sender) override;
    void CheckUtilizaImpressaoEdocClick(QObject* Sender);
    // Fills the list and selects the saved printer (the first entry without one).
    void carregarImpressoras(const QString& texto, const QString& salva);
    // The chosen printer; empty for the first entry, which is the server's default.
    QString retornaImpressoraSelecionada() const;
    void B_PrintClick(QObject* Sender);
};

extern TF_CartaCorrecaoEletronicaImpressao* F_CartaCorrecaoEletronicaImpressao;

}  // namespace edoc_control
