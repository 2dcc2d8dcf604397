#pragma once
// A read-only field of a note's header panel: its label above, the data edit below.

#include "platform/data/DataSource.h"
#include "platform/ui/Control.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DataControls.h"

namespace edoc_control {

inline platform::ui::Label* campoNota(QWidget* parent, platform::data::DataSource* fonte, const char* nome,
                                      const char* rotulo, const char* campo, int l, int t, int w)
{
    namespace ui = platform::ui;
    auto* x = new ui::Label(parent, QString::fromLatin1(nome) + QStringLiteral("_Label"), QString::fromUtf8(rotulo));
    ui::setBounds(x, l, t, w, 16);
    auto* e = new ui::DBEdit(parent, QString::fromLatin1(nome));
    e->SetDataSource(fonte);
    e->SetDataField(QString::fromLatin1(campo));
    e->SetReadOnly(true);
    ui::setBounds(e, l, t + 16, w, 22);
    return x;
}

}  // namespace edoc_control
