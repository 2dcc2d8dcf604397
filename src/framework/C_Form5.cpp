/*
 * Puts the shared exit button, Esc and Enter handling on the second generation's toolbar frame,
 * with Enter left to the memo when one is active.
 */
#include "framework/C_Form5.h"

#include "framework/U_NORVA.h"

#include "platform/ui/Application.h"
#include "platform/ui/Color.h"

namespace framework {

namespace ui = platform::ui;

TF_Single_Form5::TF_Single_Form5(QObject* owner, const QString& name) : TF_Global_Form5(owner, name)
{
    // Overrides the white font set by the base constructor, so it has to run after it.
    ui::setFontColor(this, ui::clBlack);
    bindSingleForm(*this, QStringLiteral("Fechar a tela"), QStringLiteral("&Sair"));
}

void TF_Single_Form5::FormCreate(QObject*)
{
    ui::application().ProcessMessages();
    U_NORVA::FormCriado = true;
}

void TF_Single_Form5::FormShow(QObject*) { U_NORVA::FormAtivo = Name(); }

void TF_Single_Form5::FormDestroy(QObject*) { U_NORVA::FormAtivo.clear(); }

void TF_Single_Form5::Sair1Click(QObject*) { B_Sair->Click(); }

void TF_Single_Form5::FormKeyPress(QObject*, QChar& Key) { EnterMovesOn(*this, Key, EnterInMemo::TypesInMemo); }

}  // namespace framework
