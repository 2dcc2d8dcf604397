#pragma once
// The fifth-generation search dialog: as the second generation, with its own operator
// order, an optional sort column, the search button on the tool bar (enabled only while
// the search edit holds text), a search that confirms a single hit at once, and the ROWID
// column kept out of sight.

#include "framework/C_PesquisaGlobal2.h"

namespace framework {

class TF_PesquisaGlobal5 : public TF_PesquisaPorColuna {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5(QObject* owner = nullptr, const QString& name = QStringLiteral("F_PesquisaGlobal5"));

    // As TF_PesquisaGlobal2::Open; OrderField, when not blank, sorts the list by that
    // column from the start.
    QVariant Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style,
                  const QString& OrderField);

    // 1 while the search panel is in use, 0 otherwise.
    int Tag = 0;
    platform::ui::SpeedButton* B_Localiza;

    void B_LocalizaClick(QObject* Sender);
    void Word_SearchChange(QObject* Sender);
    void FormShow(QObject* Sender);

protected:
    void pesquisa(QObject* Sender) override { B_LocalizaClick(Sender); }
};

// The module-wide instance, created at start-up and freed at unload.
extern TF_PesquisaGlobal5* F_PesquisaGlobal5;

}  // namespace framework
