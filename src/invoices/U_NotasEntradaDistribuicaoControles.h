#pragma once
// The controls the two cost-distribution dialogs (the invoice's and the item's) are laid out
// with: a caption, a typeable data edit, a data text and a search button.

#include "invoices/U_NotasEntradaDetalhe.h"

#include "platform/ui/AlignLayout.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Color.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/Dialogs.h"

#include "framework/U_NORVA.h"
#include "platform/data/Errors.h"
#include "platform/data/Field.h"

namespace invoices::distribuicao {

inline platform::ui::Label* rotulo(QWidget* parent, const char* caption, int l, int t, int w = 120)
{
    auto* x = new platform::ui::Label(parent, QString(), QString::fromUtf8(caption));
    platform::ui::setBounds(x, l, t, w, 16);
    return x;
}

inline platform::ui::DBEdit* campo(QWidget* parent, const char* name, platform::data::DataSource* ds, const char* field, int l,
                                   int t, int w)
{
    auto* e = new platform::ui::DBEdit(parent, QString::fromLatin1(name));
    e->SetDataSource(ds);
    e->SetDataField(QString::fromLatin1(field));
    platform::ui::setBounds(e, l, t, w, 22);
    platform::ui::setColor(e, kDigitavel);
    platform::ui::setFontColor(e, platform::ui::clBlack);
    return e;
}

inline platform::ui::DBText* texto(QWidget* parent, const char* name, platform::data::DataSource* ds, const char* field, int l,
                                   int t, int w)
{
    auto* x = new platform::ui::DBText(parent, QString::fromLatin1(name));
    x->SetDataSource(ds);
    x->SetDataField(QString::fromLatin1(field));
    platform::ui::setBounds(x, l, t, w, 20);
    return x;
}

inline platform::ui::SpeedButton* botao(QWidget* parent, const char* name, int l, int t)
{
    auto* b = new platform::ui::SpeedButton(parent, QString::fromLatin1(name), QStringLiteral("..."));
    platform::ui::setBounds(b, l, t, 24, 22);
    return b;
}

// The account's company condition: the company or its head company, on the alias CC.
inline QString empresaOuMatriz(const QString& empresa)
{
    return QStringLiteral("(CC.CODIGO_EMPRESA = %1 OR CC.CODIGO_EMPRESA IN (SELECT F.CODIGO_EMPRESA FROM NORVA_FIS.FILIAL F "
                          "WHERE F.CODIGO_EMPRESA_FILIAL = %1))")
        .arg(empresa);
}

// The dialog's row: its MainTable.
inline platform::data::Query& linha(platform::data::Query* MainTable, const char* form)
{
    if (!MainTable) throw platform::data::DataError(QString::fromLatin1(form) + QStringLiteral(": no row"));
    return *MainTable;
}

// A number of the current row of a data set; 0 when null, or when the set is closed or empty.
inline double numero(const platform::data::DataSet& q, const char* campo)
{
    if (!q.Active() || q.IsEmpty()) return 0.0;
    const platform::data::Field& f = q.FieldByName(QString::fromLatin1(campo));
    return f.IsNull() ? 0.0 : f.AsFloat();
}

// The invoice's company: the detail's header row.
inline double empresaNota()
{
    TF_NotasEntradaDetalhe* d = NotasEntradaDetalhe();
    return d && d->MainTable ? numero(d->Nota(), "CODIGO_EMPRESA") : 0.0;
}

// An exit check's refusal: the warning, the focus back in the edit, a silent end.
[[noreturn]] inline void recusa(QWidget* Edit, const QString& Mensagem)
{
    platform::ui::MessageDlg(Mensagem, platform::ui::MsgDlgType::Warning, platform::ui::mbOK);
    if (Edit) U_NORVA::FocaControle(Edit);
    throw platform::data::Abort();
}

}  // namespace invoices::distribuicao
