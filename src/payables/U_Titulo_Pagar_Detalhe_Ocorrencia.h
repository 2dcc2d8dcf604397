#pragma once
// The occurrence dialog of a title: a dated, user-stamped event of a type from the register
// of occurrence types, with a complement (a date, a text or "."), and an observation. The
// title detail opens it on its occurrence query to add rows; the save stores each one in a
// transaction of its own.

#include "framework/C_DetailGrid2.h"

#include "platform/ui/Buttons.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DataControls.h"

namespace payables {

class TF_Titulo_Pagar_Detalhe_Ocorrencia : public framework::TF_DetailGrid2 {
    Q_OBJECT
public:
    explicit TF_Titulo_Pagar_Detalhe_Ocorrencia(QObject* owner = nullptr);

    platform::ui::DBEdit* VelmarDBDateTimeEdit1 = nullptr;   // DATA
    platform::ui::DBEdit* DBEdit1 = nullptr;                 // the occurrence type
    platform::ui::SpeedButton* b_ocorrencia = nullptr;
    platform::ui::DBText* DBText3 = nullptr;                 // its description
    platform::ui::Edit* VelmarMaskEdit1 = nullptr;           // the complement, copied into the row
    platform::ui::DBMemo* DBMemo1 = nullptr;                 // OBSERVACAO

    void FormShow(QObject* Sender);
    void b_ocorrenciaClick(QObject* Sender);
    void DBEdit1Exit(QObject* Sender);
    void VelmarMaskEdit1Change(QObject* Sender);
    void B_NovoOcorrenciaClick(QObject* Sender);
};

// The occurrence type as the dialog and the save read it; `existe` false when the code names none.
struct TTipoOcorrencia {
    bool existe = false;
    QString tipoComplemento, descricao, campoModificacao;
    int temComplemento = 0;
    int permissao = 0;
};
TTipoOcorrencia LeTipoOcorrencia(const QVariant& Codigo);
// "Operação não permitida! Usuário: "..."..." for a type the user may not use.
QString MensagemSemPermissaoOcorrencia(const QString& Descricao);

extern TF_Titulo_Pagar_Detalhe_Ocorrencia* F_Titulo_Pagar_Detalhe_Ocorrencia;

}  // namespace payables
