/*
 * Wraps the caller's statement with marker lines, opens it to learn its fields, sets up the panel
 * and runs the dialog modally. A search rewrites the WHERE section, reopens the query and lets the
 * row count decide what follows. Tag carries the panel choice from Open to FormShow.
 */
#include "framework/C_PesquisaGlobal5.h"

#include "framework/C_FiltroGlobal.h"

#include "platform/data/Errors.h"
#include "platform/ui/Application.h"

namespace framework {

namespace data = platform::data;
namespace ui = platform::ui;

TF_PesquisaGlobal5* F_PesquisaGlobal5 = nullptr;

namespace {
const QString kRowId = QStringLiteral("ROWID");
}

TF_PesquisaGlobal5::TF_PesquisaGlobal5(QObject* owner, const QString& name)
    : TF_PesquisaPorColuna(owner, name, {"Iniciado", "Finalizado", "Contendo", "=", "<", "<=", ">", ">=", "<>"},
                           QStringLiteral("Localizar"))
{
    B_Localiza = ToolBar1->AddButton(QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"),
                                     QStringLiteral("Localiza um registro"),
                                     ui::method(this, &TF_PesquisaGlobal5::B_LocalizaClick));
    B_Localiza->setEnabled(false);
    Word_Search->OnChange = ui::method(this, &TF_PesquisaGlobal5::Word_SearchChange);
    // Every time the query opens, its ROWID column stays out of the grid.
    Query.SetFieldSetup(kRowId, [](data::Field& f) { f.Visible = false; });
    OnShow = ui::method(this, &TF_PesquisaGlobal5::FormShow);
}

QVariant TF_PesquisaGlobal5::Open(const QString& SQL, int Resultado, int DefaultField, int DefaultOperator,
                                  pgStyle Style, const QString& OrderField)
{
    const QString ordem = OrderField.trimmed();
    // A blank OrderField adds no line, so the caller's own order stands.
    montaSQL(SQL, ordem.isEmpty() ? QString() : "ORDER BY " + NomeColunaSQL(ordem));
    Query.Open();
    const bool painel = Style == pgWordSearch;
    Panel1->setVisible(painel);
    B_Localiza->setVisible(painel);
    Pesquisar1->SetEnabled(painel);
    Tag = painel ? 1 : 0;
    if (painel) {
        // The query must be open by now, as the column list comes from its fields. ROWID is still
        // in the list here, so DefaultField counts it; the loop below runs backwards because
        // removing an item shifts the later ones.
        preparaPainel(DefaultField, DefaultOperator);
        for (int i = ComboBox1->count() - 1; i >= 0; --i)
            if (ComboBox1->itemText(i).toUpper() == kRowId)
                ComboBox1->removeItem(i);
    }
    return executa(Resultado);
}

void TF_PesquisaGlobal5::FormShow(QObject*)
{
    if (Tag == 1) {
        ui::focusControl(Word_Search);
        Word_Search->selectAll();
    } else {
        ui::focusControl(DBGrid1);
    }
}

void TF_PesquisaGlobal5::Word_SearchChange(QObject*) { B_Localiza->setEnabled(!Word_Search->Text().isEmpty()); }

void TF_PesquisaGlobal5::B_LocalizaClick(QObject* Sender)
{
    {
        // The block ends the wait cursor before the result is acted on.
        ui::WaitCursor cursor(ui::Cursor::HourGlass);
        aplicaPesquisa();
    }
    // No hit leaves the dialog open on an empty grid. With two or more, Abort skips whatever a
    // caller has after this call.
    const int linhas = Query.RecordCount();
    if (linhas == 1) {
        B_OKClick(Sender);
    } else if (linhas > 1) {
        Query.First();
        throw data::Abort();
    }
}

}  // namespace framework
