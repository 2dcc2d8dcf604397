/*
 * A small modal dialog that takes a justification of limited length. Each change of the memo runs
 * limitaTexto, which trims the excess at once, so OK has only to check that there is text. The
 * buttons do no more than set the modal result.
 */
#include "invoices/U_Consulta_Divergencia_Baixar.h"

#include "platform/data/Errors.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Dialogs.h"

#include <QTextCursor>

#include <algorithm>

namespace invoices {

namespace ui = platform::ui;

TF_Consulta_Divergencia_Baixar::TF_Consulta_Divergencia_Baixar(QObject* owner)
    : TFilter(owner, QStringLiteral("F_Consulta_Divergencia_Baixar"))
{
    SetCaption(QStringLiteral("Informe uma Justificativa..."));
    SetClientSize(460, 200);

    Memo1 = new ui::Memo(this, QStringLiteral("Memo1"));
    ui::setAlign(Memo1, ui::Align::Client);
    QObject::connect(Memo1, &QPlainTextEdit::textChanged, this, ui::guarded([this] { limitaTexto(); }));

    // Esc cancels through a hidden menu item.
    PopupMenu1 = new ui::PopupMenu(this, QStringLiteral("PopupMenu1"));
    Cancela1 = PopupMenu1->Add(QStringLiteral("Cancela1"), QStringLiteral("&Cancela"), QStringLiteral("Esc"),
                               [this](QObject* s) { B_CancelaClick(s); });
    Cancela1->SetVisible(false);
    SetPopupMenu(PopupMenu1);
}

// Whatever goes past the limit is what was just typed or pasted: it is taken back.
void TF_Consulta_Divergencia_Baixar::limitaTexto()
{
    // Removing text fires textChanged again, which would re-enter this method in the middle of the
    // edit.
    if (limiting_) return;
    // Pasting 10 characters into a text of 245 makes 255, so excess is 5 and the 5 characters
    // before the cursor go; text after the cursor stays.
    const int excess = Memo1->toPlainText().size() - MaxLength;
    if (excess <= 0) return;
    limiting_ = true;
    QTextCursor c = Memo1->textCursor();
    const int end = c.position();
    c.setPosition(std::max(0, end - excess));
    c.setPosition(end, QTextCursor::KeepAnchor);
    c.removeSelectedText();
    Memo1->setTextCursor(c);
    limiting_ = false;
}

void TF_Consulta_Divergencia_Baixar::B_OKClick(QObject*)
{
    if (Memo1->toPlainText().isEmpty()) {
        ui::MessageDlg(QStringLiteral("Justificativa inválida !"), ui::MsgDlgType::Error, ui::mbOK);
        SetActiveControl(Memo1);
        // Leaves the modal result unset, so the dialog stays open for another try.
        return;
    }
    SetModalResult(ui::mrOk);
}

void TF_Consulta_Divergencia_Baixar::B_CancelaClick(QObject*) { SetModalResult(ui::mrCancel); }

}  // namespace invoices
