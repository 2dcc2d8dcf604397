#pragma once
// What the detail's tab dialogs share: the global search dialogs as they open them (each
// returns the chosen value, or null when the user cancelled), and whether their row is being
// edited (an exit check of a closed or saved row has nothing to check).

#include "framework/C_PesquisaGlobal.h"
#include "framework/C_PesquisaGlobal2.h"
#include "framework/C_PesquisaGlobal5.h"

#include "platform/data/DataSet.h"
#include "platform/ui/Application.h"
#include "platform/ui/Form.h"

#include <QVariant>

namespace invoices::pesquisa {

inline QVariant Global(const QString& Sql, int Coluna, bool WordSearch)
{
    namespace fw = framework;
    if (!fw::F_PesquisaGlobal) fw::F_PesquisaGlobal = platform::ui::CreateForm<fw::TF_PesquisaGlobal>(&platform::ui::application());
    fw::F_PesquisaGlobal->Query.SQL.SetText(Sql);
    fw::F_PesquisaGlobal->ResultField = Coluna;
    fw::F_PesquisaGlobal->WordSearch = WordSearch;
    return fw::F_PesquisaGlobal->Open();
}

inline QVariant Global2(const QString& Sql, int Coluna, int CampoPadrao, int Operador)
{
    namespace fw = framework;
    if (!fw::F_PesquisaGlobal2)
        fw::F_PesquisaGlobal2 = platform::ui::CreateForm<fw::TF_PesquisaGlobal2>(&platform::ui::application());
    return fw::F_PesquisaGlobal2->Open(Sql, Coluna, CampoPadrao, Operador, fw::pgWordSearch);
}

inline QVariant Global5(const QString& Sql, int Coluna, int CampoPadrao)
{
    namespace fw = framework;
    if (!fw::F_PesquisaGlobal5)
        fw::F_PesquisaGlobal5 = platform::ui::CreateForm<fw::TF_PesquisaGlobal5>(&platform::ui::application());
    return fw::F_PesquisaGlobal5->Open(Sql, Coluna, CampoPadrao, 1, fw::pgWordSearch, QString());
}

inline bool Escolheu(const QVariant& v) { return v.isValid() && !v.isNull(); }

}  // namespace invoices::pesquisa

namespace invoices {

inline bool EmEdicao(const platform::data::DataSet* Linha)
{
    if (!Linha) return false;
    const auto st = Linha->State();
    return st == platform::data::DataSetState::Edit || st == platform::data::DataSetState::Insert;
}

}  // namespace invoices
