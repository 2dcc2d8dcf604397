#pragma once
// The nosso-número range check: after a number was drawn for a title, the counter of the
// title's bank or account is compared with the end of the account's range and the user is
// told, in a modal window, when the range ran out or (if the account asks) is about to. It
// never stops the caller.

#include "framework/C_Form5.h"

#include <QVariant>

namespace platform::ui {
class Label;
}

namespace printing {

class TF_MensagemNossoNumero : public framework::TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_MensagemNossoNumero(QObject* owner = nullptr);

    platform::ui::Label* lblMensagem = nullptr;
    platform::ui::Label* Label1 = nullptr;
    // The account the message is about.
    QVariant SeqNumeroConta;
};

// Tells the user when the account's range has run out or is about to. True when the number
// just drawn lies past the range's end: the caller makes no boleto with it. An error reading
// the range reaches the caller.
bool VerificaFaixaNossoNumero(const QVariant& CodigoBanco, const QVariant& SeqNumeroConta);
void ExibeMensagemNossoNumero(const QString& Mensagem, const QVariant& SeqNumeroConta);

}  // namespace printing
