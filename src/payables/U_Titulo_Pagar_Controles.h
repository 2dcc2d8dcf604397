/*
 * Small inline builders that each create one control on a given parent, caption it or bind it to a
 * data field, place it at the left and top given, and return it for the caller to keep or adjust.
 */
#pragma once
// The controls the title forms are laid out with: a caption, a typeable data edit, a data
// text and a search button.

#include "platform/data/DataSource.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Color.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DataControls.h"

namespace payables::controles {

// texto is decoded as UTF-8, so captions may carry accents; nome is decoded as Latin-1, which
// suits plain ASCII names.
inline platform::ui::Label* rotulo(QWidget* p, const char* nome, const char* texto, int l, int t, int w = 110)
{
    auto* x = new platform::ui::Label(p, QString::fromLatin1(nome), QString::fromUtf8(texto));
    platform::ui::setBounds(x, l, t, w, 16);
    return x;
}

// The edit is 22 high like the button of busca, so both line up when given the same t.
inline platform::ui::DBEdit* campoEdit(QWidget* p, const char* nome, platform::data::DataSource* ds, const char* campo, int l, int t,
                                       int w)
{
    auto* e = new platform::ui::DBEdit(p, QString::fromLatin1(nome));
    e->SetDataSource(ds);
    e->SetDataField(QString::fromLatin1(campo));
    platform::ui::setBounds(e, l, t, w, 22);
    platform::ui::setColor(e, platform::ui::clWindow);
    return e;
}

inline platform::ui::DBText* texto(QWidget* p, const char* nome, platform::data::DataSource* ds, const char* campo, int l, int t, int w)
{
    auto* x = new platform::ui::DBText(p, QString::fromLatin1(nome));
    x->SetDataSource(ds);
    x->SetDataField(QString::fromLatin1(campo));
    platform::ui::setBounds(x, l, t, w, 20);
    return x;
}

inline platform::ui::SpeedButton* busca(QWidget* p, const char* nome, int l, int t)
{
    auto* b = new platform::ui::SpeedButton(p, QString::fromLatin1(nome), QStringLiteral("..."), QStringLiteral("Pesquisa (F3)"));
    platform::ui::setBounds(b, l, t, 24, 22);
    return b;
}

}  // namespace payables::controles
