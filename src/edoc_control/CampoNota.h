#pragma once
// A read-only field of a note's header panel: its label above, the data edit below.

#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/DocumentText.h"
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

// The note's value in the given format, its access key and the CNPJ or CPF of the field named
// punctuated, as the invoice list shows them; set before the note's query first opens.
inline void formatosNota(platform::data::DataSet& nota, const char* formatoValor, const char* documento)
{
    namespace data = platform::data;
    const QString formato = QString::fromLatin1(formatoValor);
    nota.SetFieldSetup(QStringLiteral("VALOR_TOTAL"), [formato](data::Field& f) { f.DisplayFormat = formato; });
    nota.SetFieldSetup(QStringLiteral("CHAVE_ACESSO"), data::showAsAccessKey);
    nota.SetFieldSetup(QString::fromLatin1(documento), data::showAsCnpjCpf);
}

}  // namespace edoc_control
