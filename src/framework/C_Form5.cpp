#include "framework/C_Form5.h"

#include "framework/U_NORVA.h"

#include "platform/ui/Application.h"
#include "platform/ui/Color.h"

namespace framework {

namespace ui = platform::ui;

TF_Single_Form5::TF_Single_Form5(QObject* owner, const QString& name) : TF_Global_Form5(owner, name)
{
    ui::setFontColor(this, ui::clBlack);
    const SingleFormParts p = buildSingleForm(*this, *ToolBar1, QStringLiteral("Fechar a tela"), QStringLiteral("&Sair"));
    B_Sair = p.B_Sair;
    PopupMenu3 = p.PopupMenu3;
    Sair1 = p.Sair1;

    OnCreate = [this](QObject* s) { FormCreate(s); };
    OnShow = [this](QObject* s) { FormShow(s); };
    OnDestroy = [this](QObject* s) { FormDestroy(s); };
    OnKeyPress = [this](QObject* s, QChar& k) { FormKeyPress(s, k); };
    B_Sair->OnClick = [this](QObject* s) { B_SairClick(s); };
    Sair1->OnClick = [this](QObject* s) { Sair1Click(s); };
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
