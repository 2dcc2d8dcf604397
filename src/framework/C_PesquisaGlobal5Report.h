#pragma once
// The search dialog of report filters: the fifth-generation search over a caller's SQL, its
// rows in a grid view of up to ten columns, an optional filter on an active flag, and,
// when asked, several rows ticked at once. The result is a list of texts. The caller fills
// parametrosPesquisa before Open; the parameters go back to their defaults after each use.

#include "framework/C_PesquisaGlobal5.h"

#include "platform/ui/GridViews.h"

#include <memory>

namespace framework {

struct TParametrosPesquisa {
    QString Sql;                       // in multiple selection its first column is SEL (0/1)
    int ResultField = 1;               // single: 1-based among all columns; multiple: after SEL
    int DefaultField = 2;              // 1-based item of the column list
    int DefaultOperator = 3;           // 1-based item of the operator list
    QString nomeCampoAtivo;            // the active-flag column (1 active, 0 inactive)
    pgStyle Style = pgWordSearch;      // kept for the caller; the search panel is always shown
    bool utilizaMultiplasSelecao = false;
};

class TF_PesquisaGlobal5Report : public TF_PesquisaGlobal5 {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5Report(QObject* owner = nullptr,
                                      const QString& name = QStringLiteral("F_PesquisaGlobal5Report"));

    TParametrosPesquisa parametrosPesquisa;

    // The chosen values as texts; null when the user cancels or anything fails.
    std::unique_ptr<QStringList> Open();

    platform::ui::Panel* pnlAtivo;
    platform::ui::CheckBox* chkAtivos;
    platform::ui::CheckBox* chkInativos;
    platform::ui::Panel* pnlMultiplasSelecao;
    platform::ui::SpeedButton* btnSelecionarTodos;
    platform::ui::SpeedButton* btnDesmarcarTodos;
    platform::ui::SpeedButton* btnInverterSelecao;
    platform::ui::GridTableView* cxGrid1DBTableView1;

    void B_LocalizaClick(QObject* Sender);
    void FormShow(QObject* Sender);
    void cxGrid1DBTableView1DblClick(QObject* Sender);
    void btnSelecionarTodosClick(QObject* Sender);
    void btnDesmarcarTodosClick(QObject* Sender);
    void btnInverterSelecaoClick(QObject* Sender);
    void B_SairClick(QObject* Sender);
    void B_SairClick2(QObject* Sender);

protected:
    void pesquisa(QObject* Sender) override { B_LocalizaClick(Sender); }
    QString linhaExtraPesquisa() const override;

private:
    void reinicia();
    // Sets SEL of every row by the rule, back on the row that was current.
    void marca(const std::function<int(int atual)>& regra);
    QString campoAtivo_;
    bool painelAtivo_ = false;
    bool ajustando_ = false;
};

// The module-wide instance, created at start-up; it stays with the application object.
extern TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report;

}  // namespace framework
