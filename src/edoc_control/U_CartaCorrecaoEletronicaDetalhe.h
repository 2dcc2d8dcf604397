#pragma once
// The correction-text dialog of both correction-letter lists, with the progress box of the
// send. "&OK" sends the text through the list that showed it.

#include "framework/C_DetailGrid5.h"

#include "platform/ui/Controls.h"

namespace edoc_control {

class TF_CartaCorrecaoEletronicaLista;

class TF_CartaCorrecaoEletronicaDetalhe : public framework::TF_DetailGrid5 {
    Q_OBJECT
public:
    TF_CartaCorrecaoEletronicaDetalhe(QObject* owner, TF_CartaCorrecaoEletronicaLista& lista);

    platform::ui::Memo* cxMemoTextoCorrecao = nullptr;
    platform::ui::ProgressLog* logProgresso = nullptr;
    int vEmpresa = 0;

    void limparFormulario();
    void habilitarControles(bool habilita);
    void exibirLog(const QString& texto, platform::ui::Color cor);
    void B_GravaClick(QObject* Sender);

private:
    TF_CartaCorrecaoEletronicaLista& lista_;
};

}  // namespace edoc_control
