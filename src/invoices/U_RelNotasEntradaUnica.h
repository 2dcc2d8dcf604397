#pragma once
// The one-invoice report dialog: the current invoice and its company, a destination
// company to print on the report, preview and print.

#include "framework/C_Print_Form.h"

#include "platform/data/Query.h"

class QGroupBox;

namespace invoices {

class TF_NotasEntrada;

class TF_RelNotasEntradaUnica : public framework::TF_Print_Form {
    Q_OBJECT
public:
    explicit TF_RelNotasEntradaUnica(TF_NotasEntrada* Lista);

    QGroupBox* GroupBox1 = nullptr;
    platform::ui::Label* Label1 = nullptr;
    platform::ui::Edit* NotaEntradaID = nullptr;
    platform::ui::Label* Label2 = nullptr;
    platform::ui::Edit* EmpresaOrigemID = nullptr;
    platform::ui::Edit* EmpresaOrigemRazaoSocial = nullptr;
    platform::ui::Label* Label3 = nullptr;
    platform::ui::Edit* EmpresaDestinoID = nullptr;
    platform::ui::SpeedButton* BtnPesquisaEmpresaDestino = nullptr;
    platform::ui::Edit* EmpresaDestinoRazaoSocial = nullptr;
    platform::data::Query& BuscaEmpresa = Own<platform::data::Query>("BuscaEmpresa");

    bool EmpresaDestinoOK = false;

    void FormShow(QObject* Sender) override;
    void FormKeyPress(QObject* Sender, QChar& Key) override;
    void BtnPesquisaEmpresaDestinoClick(QObject* Sender);
    void EmpresaDestinoIDExit(QObject* Sender);
    // Both buttons: the preview from "&Visualiza", the printer (after its dialog) otherwise.
    void B_VisualizaClick(QObject* Sender) override;

private:
    TF_NotasEntrada* lista_;
};

}  // namespace invoices
