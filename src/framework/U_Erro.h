#pragma once
// The module's error form: every exception a handler of the module's forms leaves, other
// than a silent abort, reaches Translate (the application's exception handler once the
// shell installs it). It shows the database's wording of the error in a borderless window
// and keeps the technical text for the clipboard. An error of the online accounting
// posting (its text names CTB_ONLINE) lists the posting's inconsistencies instead.

#include "platform/ui/Buttons.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "platform/ui/Menus.h"

#include <exception>

namespace framework {

class TF_Erro : public platform::ui::Form {
    Q_OBJECT
public:
    explicit TF_Erro(QObject* owner = nullptr, const QString& name = QStringLiteral("F_Erro"));

    platform::ui::Label* Image1 = nullptr;   // the background picture
    platform::ui::Label* Image2 = nullptr;   // the icon
    platform::ui::Memo* Memo1 = nullptr;
    platform::ui::SpeedButton* SpeedButton1 = nullptr;
    platform::ui::PopupMenu* PopupMenu1 = nullptr;
    platform::ui::MenuItem* Copiarinformaestcnicas1 = nullptr;
    platform::ui::MenuItem* Fechar1 = nullptr;

    // The technical text of the last error.
    QString sMensagemTecnica;

    void Translate(QObject* Sender, const std::exception& E);
    void SpeedButton1Click(QObject* Sender);
    void Copiarinformaestcnicas1Click(QObject* Sender);

private:
    QString wording(const QString& message);
    void showInconsistencies();
};

// The module's one error form, from start-up to the library's exit.
extern TF_Erro* F_Erro;

}  // namespace framework
