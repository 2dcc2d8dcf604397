/*
 * Shows an occurrence's observation in a small form whose one control, a read-only memo, is
 * aligned to fill the client area. The constructor builds the window and memo, and FormCreate then
 * empties the memo.
 */
#pragma once
// One occurrence's observation, read-only, in a window of its own.

#include "framework/C_Form5.h"

#include "platform/ui/AlignLayout.h"
#include "platform/ui/Controls.h"

namespace payables {

class TF_Titulo_Pagar_Ocorrencia : public framework::TF_Single_Form5 {
public:
    explicit TF_Titulo_Pagar_Ocorrencia(QObject* owner = nullptr) : TF_Single_Form5(owner, QStringLiteral("F_Titulo_Pagar_Ocorrencia"))
    {
        SetCaption(QString::fromUtf8("Observação"));
        SetClientSize(520, 260);
        mObservacao = new platform::ui::Memo(this, QStringLiteral("mObservacao"));
        mObservacao->setReadOnly(true);
        platform::ui::setAlign(mObservacao, platform::ui::Align::Client);
    }
    void FormCreate(QObject* Sender) override
    {
        // The base form does its own creation work before the memo is cleared.
        TF_Single_Form5::FormCreate(Sender);
        mObservacao->clear();
    }

    platform::ui::Memo* mObservacao = nullptr;
};

}  // namespace payables
