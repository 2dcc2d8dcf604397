#pragma once
// The instalment dialog of a title: further titles copied from the one the detail has open,
// each with its own key, number, due date, value and origin, and a copy of its cost rows
// that adds up to the instalment's value. All the instalments are written in one
// transaction: they are all made, or none.

#include "framework/C_Form.h"

#include "platform/ui/Buttons.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DataControls.h"

namespace payables {

// The parts of a title number: "12345/01/03" is prefix 12345, instalment 01, suffix 03.
struct TNumeroParcela {
    QString prefixo, parcela, sufixo;
};
// Every "/" read as "-"; the instalment part runs from the first "-" to the second (or to
// the end, at most 100 characters), "1" when empty; without any separator the whole
// number is the instalment part.
TNumeroParcela DecompoeNumeroTitulo(const QString& Numero);
// The number of instalment S: prefix "-" S (S alone without a prefix), then "/" suffix
// when there is one.
QString NumeroDaParcela(const TNumeroParcela& n, int S);

class TF_GerarParcelasContasPagar : public framework::TF_Single_Form {
    Q_OBJECT
public:
    explicit TF_GerarParcelasContasPagar(QObject* owner = nullptr);

    platform::ui::Label* Label1 = nullptr;
    platform::ui::Edit* Edit1 = nullptr;                 // number of instalments
    platform::ui::RadioGroup* VelmarRadioGroup1 = nullptr;   // Data Fixa, Dia Fixo, Projeção Dias
    platform::ui::DateEdit* cxDateEdit1 = nullptr;       // start date
    platform::ui::Label* Label2 = nullptr;
    platform::ui::Edit* Edit2 = nullptr;                 // days between instalments
    platform::ui::Label* Label3 = nullptr;
    platform::ui::Edit* edtDiaFixo = nullptr;
    platform::ui::Label* Label9 = nullptr;
    platform::ui::RadioGroup* cxRadioGroup1 = nullptr;   // keep the origin, or forecast
    platform::ui::Panel* Panel2 = nullptr;
    platform::ui::Edit* EditEmpresaLocal = nullptr;
    platform::ui::SpeedButton* B_Local = nullptr;
    platform::ui::Label* Label10 = nullptr;
    platform::ui::DateEdit* cxDateEdit2 = nullptr;       // emission of a forecast
    platform::ui::Label* Label4 = nullptr;               // "Valor Parcela"
    platform::ui::Label* Label7 = nullptr;               // the instalment value
    platform::ui::Label* Label5 = nullptr;               // contract value labels, hidden by the detail
    platform::ui::Label* Label6 = nullptr;
    platform::ui::Label* Label8 = nullptr;
    platform::ui::Label* DBText1 = nullptr;
    platform::ui::Button* B_OK = nullptr;

    QString v_numero_titulo;
    // The key of the last instalment created; 0 when none or after a failure.
    double v_new_sequencial = 0;

    void FormShow(QObject* Sender) override;
    void VelmarRadioGroup1Click(QObject* Sender);
    void cxRadioGroup1Click(QObject* Sender);
    void B_LocalClick(QObject* Sender);
    void EditEmpresaLocalExit(QObject* Sender);
    void Edit1Exit(QObject* Sender);
    void B_OKClick(QObject* Sender);
    // The source's cost rows for the new title, the last one absorbing the difference to
    // Valor; nothing when the new title has rows already. Written in the caller's transaction.
    void CopiaCustoTituloPagar(double Origem, double Novo, double Valor);
};

extern TF_GerarParcelasContasPagar* F_GerarParcelasContasPagar;

}  // namespace payables
