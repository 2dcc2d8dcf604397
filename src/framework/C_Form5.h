#pragma once
// The single window of the second generation: the single window's exit button, Esc and
// Enter on the second generation's toolbar frame, black text; Enter in a memo types a new
// line there.

#include "framework/C_Form.h"
#include "framework/C_Global_Form5.h"

namespace framework {

class TF_Single_Form5 : public TF_Global_Form5, public SingleFormParts {
    Q_OBJECT
public:
    explicit TF_Single_Form5(QObject* owner = nullptr, const QString& name = QStringLiteral("F_Single_Form5"));

    virtual void FormCreate(QObject* Sender);
    virtual void FormShow(QObject* Sender);
    virtual void FormDestroy(QObject* Sender);
    virtual void Sair1Click(QObject* Sender);
    virtual void FormKeyPress(QObject* Sender, QChar& Key);
};

}  // namespace framework
