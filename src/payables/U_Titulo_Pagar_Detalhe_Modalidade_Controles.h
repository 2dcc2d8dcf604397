/*
 * Builds database-bound edits and radio groups ready for use in one call each, and runs the
 * module's one search form. The builders create the control under the given parent, bind it to a
 * data source and column, and return it so the caller can adjust it further. The search reuses a
 * form held in a global.
 */
#pragma once
// The data-bound controls the modality's pages are built from.

#include "framework/C_PesquisaGlobal.h"

#include "platform/data/DataSource.h"
#include "platform/ui/Application.h"
#include "platform/ui/Color.h"
#include "platform/ui/Control.h"
#include "platform/ui/DataControls.h"

#include <QString>
#include <QStringList>

namespace payables::modalidade {

inline platform::ui::DBEdit* edita(QWidget* p, const QString& nome, platform::data::DataSource* ds, const char* campo, int l,
                                   int t, int w)
{
    auto* e = new platform::ui::DBEdit(p, nome);
    e->SetDataSource(ds);
    e->SetDataField(QString::fromLatin1(campo));
    platform::ui::setBounds(e, l, t, w, 22);
    platform::ui::setColor(e, platform::ui::clWindow);
    return e;
}

inline platform::ui::DBRadioGroup* grupo(QWidget* p, const QString& nome, const QString& caption,
                                         platform::data::DataSource* ds, const char* campo, const QStringList& itens,
                                         const QStringList& valores, int colunas)
{
    auto* g = new platform::ui::DBRadioGroup(p, nome, caption);
    g->SetDataSource(ds);
    g->SetDataField(QString::fromLatin1(campo));
    // Values and items are paired by position: valores[i] is what the column stores when itens[i]
    // is chosen, so both lists need the same order and length.
    g->Values = valores;
    g->SetItems(itens);
    g->SetColumns(colunas);
    return g;
}

// The module's search dialog over sql; the chosen row's column resultado (1-based), null when
// the user gave up.
inline QVariant pesquisa(const QString& sql, int resultado, bool palavra)
{
    // The form is created on the first search and kept, so each call must set the SQL, the result
    // column and the word flag again or it would inherit those of the previous search.
    if (!framework::F_PesquisaGlobal)
        framework::F_PesquisaGlobal = platform::ui::CreateForm<framework::TF_PesquisaGlobal>(&platform::ui::application());
    framework::F_PesquisaGlobal->Query.SQL.Clear();
    framework::F_PesquisaGlobal->Query.SQL.SetText(sql);
    framework::F_PesquisaGlobal->ResultField = resultado;
    framework::F_PesquisaGlobal->WordSearch = palavra;
    return framework::F_PesquisaGlobal->Open();
}

}  // namespace payables::modalidade
