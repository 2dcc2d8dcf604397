/*
 * Runs a caller's statement in a search dialog and sorts grids by a clicked title. In the dialog,
 * the typed word becomes a LIKE pattern bound to the WordSearch parameter, and the query is closed
 * and opened again to apply it. Sorting works apart from the dialog: OrdenaGridTitulo rewrites the
 * SQL text behind a grid, keeps its parameter values and goes back to the old text if the new one
 * does not open.
 */
#include "framework/C_PesquisaGlobal.h"

#include "framework/C_FiltroGlobal.h"

#include "platform/data/Errors.h"
#include "platform/data/SqlTokenizer.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Application.h"
#include "platform/ui/Color.h"
#include "platform/ui/Dialogs.h"

#include <string>

namespace framework {

namespace data = platform::data;
namespace ui = platform::ui;

TF_PesquisaGlobal* F_PesquisaGlobal = nullptr;

TF_PesquisaGlobal::TF_PesquisaGlobal(QObject* owner, const QString& name) : TF_PesquisaBase(owner, name, 560, 400)
{
    Position = ui::FormPosition::ScreenCenter;

    Label1 = new ui::Label(Panel1, QStringLiteral("Label1"), QStringLiteral("Modo de Pesquisa:"));
    Label1->setGeometry(8, 6, 110, 18);
    RadioButton1 = new QRadioButton(QStringLiteral("Conteúdo"), Panel1);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton1->setToolTip(QStringLiteral("Considera o conteúdo do campo para executar a pesquisa"));
    RadioButton1->setChecked(true);
    RadioButton1->setGeometry(120, 6, 90, 18);
    RadioButton2 = new QRadioButton(QStringLiteral("Iniciado por"), Panel1);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    RadioButton2->setToolTip(QStringLiteral("Considera o início do campo para executar a pesquisa"));
    RadioButton2->setGeometry(214, 6, 100, 18);
    RadioButton3 = new QRadioButton(QStringLiteral("Finalizado por"), Panel1);
    RadioButton3->setObjectName(QStringLiteral("RadioButton3"));
    RadioButton3->setToolTip(QStringLiteral("Considera o final do campo para executar a pesquisa"));
    RadioButton3->setGeometry(318, 6, 110, 18);
    Word_Search = new ui::Edit(Panel1, QStringLiteral("Word_Search"));
    Word_Search->setGeometry(8, 32, 420, 22);
    B_Pesquisa = new ui::SpeedButton(Panel1, QStringLiteral("B_Pesquisa"), QStringLiteral("&Pesquisar"));
    B_Pesquisa->setGeometry(436, 32, 90, 22);
    B_Pesquisa->OnClick = ui::method(this, &TF_PesquisaGlobal::B_PesquisaClick);

    montaGrade(QStringLiteral("&Localizar"));

    OnShow = ui::method(this, &TF_PesquisaGlobal::FormShow);
}

// Binds the typed word as a pattern in capitals without outer blanks. For " ana " the three modes
// give "%ANA%", "ANA%" and "%ANA". An empty word gives "%%" or "%", which LIKE matches with any
// text that is not null. The statement must hold :WordSearch, and its column side must yield
// capitals for lower-case data to be found.
void TF_PesquisaGlobal::ajustaPalavra()
{
    const QString texto = Word_Search->Text().toUpper().trimmed();
    QString valor = '%' + texto + '%';
    if (RadioButton2->isChecked())
        valor = texto + '%';
    else if (RadioButton3->isChecked())
        valor = '%' + texto;
    Query.ParamByName(QStringLiteral("WordSearch")).SetAsString(valor);
}

void TF_PesquisaGlobal::FormShow(QObject*)
{
    Pesquisar1->SetEnabled(WordSearch);
    Word_Search->SetText(QString());
    Panel1->setVisible(WordSearch);
    // The parameter is touched only when the caller asked for a search word. The edit has just
    // been emptied, so the first opening uses a pattern without any word from an earlier showing.
    if (WordSearch) {
        ui::focusControl(Word_Search);
        ajustaPalavra();
    }
    Query.Close();
    Query.Open();
}

void TF_PesquisaGlobal::B_PesquisaClick(QObject*)
{
    ajustaPalavra();
    Query.Close();
    Query.Open();
}

void TF_PesquisaGlobal::Pesquisar1Click(QObject* Sender) { B_PesquisaClick(Sender); }

void TF_PesquisaGlobal::Localizar1Click(QObject* Sender)
{
    B_PesquisaClick(Sender);
    ui::focusControl(DBGrid1);
}

void TF_PesquisaGlobal::DBGrid1TitleClick(ui::GridColumn& Column) { OrdenaGridTitulo(*DBGrid1, Column); }

QVariant TF_PesquisaGlobal::Open() { return executa(ResultField, &Results); }

// Index 1 is element 0. An index outside the row gives an invalid QVariant instead of failing, as
// QList::value does.
QVariant TF_PesquisaGlobal::GetResults(int Index) const { return Results.value(Index - 1); }

// ---- sorting by a title -----------------------------------------------------------------

namespace {

QString trimmed(const std::string& s) { return QString::fromStdString(s).trimmed(); }

}  // namespace

void OrdenaGridTitulo(ui::DataGridView& Grid, const ui::GridColumn& Column)
{
    data::DataSource* source = Grid.DataSource();
    // A grid without a source, or over a data set that is not a Query, has no SQL text to rewrite.
    auto* query = source ? dynamic_cast<data::Query*>(source->GetDataSet()) : nullptr;
    if (!query)
        return;
    // Only a column of the query's own result is written into its SQL.
    const data::Field* field = query->FindField(Column.FieldName);
    if (!field || field->Calculated())
        return;
    ui::WaitCursor cursor(ui::Cursor::HourGlass);

    const QString antigo = query->SQL.Text();
    // Taken before the text changes, because the values are put back after each SetText, both for
    // the new text and for the old one.
    const TParametrosFiltro parametros = SalvaParametros(*query);

    // The first WHERE and the first ORDER BY after it, as words of the statement (never
    // inside a literal, a quoted name or a comment).
    const std::string text = antigo.toStdString();
    // Token positions count bytes of this std::string, so the cuts below are made on it and not on
    // the QString, where an accented letter would shift them.
    const std::vector<data::sql::Token> tokens = data::sql::significantTokens(text);
    std::size_t where = std::string::npos, whereEnd = 0, order = std::string::npos, orderEnd = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        // A WHERE counts only while no ORDER BY has been met, and the search ends at the first
        // ORDER BY. The condition is therefore the text between the two, or up to the end when
        // there is no ORDER BY.
        if (where == std::string::npos && order == std::string::npos && tokens[i].isWord("WHERE")) {
            where = tokens[i].pos;
            whereEnd = where + tokens[i].text.size();
        } else if (order == std::string::npos && i + 1 < tokens.size() && tokens[i].isWord("ORDER") &&
                   tokens[i + 1].isWord("BY")) {
            order = tokens[i].pos;
            orderEnd = tokens[i + 1].pos + tokens[i + 1].text.size();
            break;
        }
    }
    // npos is the largest size_t, so a missing clause never wins the minimum; with neither clause
    // the whole text is kept.
    const std::size_t cut = std::min({where, order, text.size()});
    QString novo = QString::fromStdString(text.substr(0, cut));
    // Blanks before the clause would pile up click after click; a line break stays, as it
    // may end a line comment.
    while (novo.endsWith(' ') || novo.endsWith('\t'))
        novo.chop(1);
    if (where != std::string::npos) {
        const QString condicao = trimmed(text.substr(whereEnd, (order == std::string::npos ? text.size() : order) - whereEnd));
        if (!condicao.isEmpty())
            novo += " where " + condicao;
    }
    const QString ordenacao = order == std::string::npos ? QString() : trimmed(text.substr(orderEnd));

    const QString Q = NomeColunaSQL(field->FieldName());
    const QString direcao = antigo.contains(" order by " + Q + " ASC /* ORDER ASC */") ? QStringLiteral(" DESC /* ORDER DESC */")
                                                                                      : QStringLiteral(" ASC /* ORDER ASC */");
    if (ordenacao != Q)
        novo += " order by " + Q + direcao;

    try {
        query->SQL.SetText(novo);
        RestauraParametros(*query, parametros);
        query->Close();
        query->Open();
    } catch (const data::Abort&) {
        // An Abort passes on without the error message.
        throw;
    } catch (const std::exception&) {
        // After the message the old text and values are restored and the list is reopened; the
        // Abort then ends the action. Should the reopening itself fail, its own error leaves here
        // instead.
        ui::MessageDlg(QStringLiteral("Erro no filtro!"), ui::MsgDlgType::Error, ui::mbOK);
        query->SQL.SetText(antigo);
        RestauraParametros(*query, parametros);
        query->Close();
        query->Open();
        throw data::Abort();
    }
}

}  // namespace framework
