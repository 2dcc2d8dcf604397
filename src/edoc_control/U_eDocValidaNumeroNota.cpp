/*
 * Compares the number the user types with v_numero_nota, which the caller sets beforehand, and
 * lets the base confirmation run only when they are equal.
 */
#include "edoc_control/U_eDocValidaNumeroNota.h"

#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Dialogs.h"

#include <QGroupBox>
#include <QLocale>

namespace edoc_control {

namespace data = platform::data;
namespace ui = platform::ui;

TF_eDocValidaNumeroNota::TF_eDocValidaNumeroNota(QObject* owner) : TFilter5(owner, QStringLiteral("F_eDocValidaNumeroNota"))
{
    SetCaption(QStringLiteral("Formulário de Confirmação"));
    Position = ui::FormPosition::ScreenCenter;
    SetClientSize(300, 120);
    auto* grupo = new QGroupBox(QStringLiteral("Informe o Número da Nota"), this);
    grupo->setObjectName(QStringLiteral("GroupBox1"));
    ui::setBounds(grupo, 8, 46, 284, 66);
    auto* l = new ui::Label(grupo, QStringLiteral("Label1"), QStringLiteral("Número"));
    ui::setBounds(l, 10, 28, 50, 16);
    Edit1 = new ui::Edit(grupo, QStringLiteral("Edit1"));
    ui::setBounds(Edit1, 70, 24, 200, 22);
}

void TF_eDocValidaNumeroNota::SpeedButton2Click(QObject* Sender)
{
    const QString texto = Edit1->Text();
    if (texto.trimmed().isEmpty()) {
        ui::MessageDlg(QStringLiteral("É necessário informar o número da Nota!"), ui::MsgDlgType::Error, ui::mbOK);
        Edit1->setFocus();
        return;
    }
    // The user's decimal notation, as the number is shown to them.
    bool ok = false;
    // The system locale decides the separators: under Brazilian settings "1.234" reads as 1234 and
    // "1,5" as 1.5.
    const double numero = QLocale::system().toDouble(texto.trimmed(), &ok);
    // Text that is not a number raises an error instead of showing a message here, and the base
    // confirmation is not reached.
    if (!ok) throw data::DataError(QStringLiteral("'%1' não é um número válido.").arg(texto));
    // Exact comparison works because whole note numbers are represented exactly in a double. The
    // message prints up to 15 significant digits, so 1234567 appears in full and not as
    // 1.23457e+06.
    if (numero != v_numero_nota) {
        ui::MessageDlg(QStringLiteral("O Número de Documento informado (") + texto +
                           QStringLiteral(") não corresponde com a Sequencia correta de Numeração das Notas (") +
                           QString::number(v_numero_nota, 'g', 15) + QStringLiteral("). Por favor, verifique!"),
                       ui::MsgDlgType::Error, ui::mbOK);
        return;
    }
    TFilter5::SpeedButton2Click(Sender);
}

}  // namespace edoc_control
