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

TF_PesquisaGlobal::TF_PesquisaGlobal(QObject* owner, const QString& name) : ui::Form(owner, name)
{
    SetCaption(QStringLiteral("Pesquisa "));
    Position = ui::FormPosition::ScreenCenter;
    SetClientSize(560, 400);

    Panel_ToolBar = new ui::Panel(this, QStringLiteral("Panel_ToolBar"));
    ui::setAlign(Panel_ToolBar, ui::Align::Top, 42);
    ui::setColor(Panel_ToolBar, ui::clWhite);
    ToolBar1 = new ui::ToolBar(Panel_ToolBar, QStringLiteral("ToolBar1"));
    ui::setAlign(ToolBar1, ui::Align::Client);
    B_OK = ToolBar1->AddButton(QStringLiteral("B_OK"), QStringLiteral("&OK"), {}, ui::method(this, &TF_PesquisaGlobal::B_OKClick));
    B_Cancela = ToolBar1->AddButton(QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"), {},
                                    ui::method(this, &TF_PesquisaGlobal::B_CancelaClick));
    B_Tabela = ToolBar1->AddButton(QStringLiteral("B_Tabela"), QStringLiteral("&Tabela"));
    B_Tabela->setVisible(false);

    Panel1 = new ui::Panel(this, QStringLiteral("Panel1"));
    ui::setAlign(Panel1, ui::Align::Top, 64);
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

    DBGrid1 = new ui::DBGrid(this, QStringLiteral("DBGrid1"));
    ui::setAlign(DBGrid1, ui::Align::Client);
    DBGrid1->SetDataSource(&DataSource1);
    DBGrid1->SetReadOnly(true);
    DBGrid1->OnTitleClick = [this](ui::GridColumn& c) { DBGrid1TitleClick(c); };
    DBGrid1->OnDblClick = ui::method(this, &TF_PesquisaGlobal::B_OKClick);

    // F3, Enter and Esc work from the grid and, through the form, from the search panel;
    // Enter in the panel searches instead.
    PopupMenu1 = new ui::PopupMenu(this, QStringLiteral("PopupMenu1"));
    Pesquisar1 = PopupMenu1->Add(QStringLiteral("Pesquisar1"), QStringLiteral("&Pesquisar"), QStringLiteral("F3"),
                                 ui::method(this, &TF_PesquisaGlobal::Pesquisar1Click));
    N1 = PopupMenu1->AddSeparator(QStringLiteral("N1"));
    OK1 = PopupMenu1->Add(QStringLiteral("OK1"), QStringLiteral("OK"), QStringLiteral("Enter"),
                          ui::method(this, &TF_PesquisaGlobal::B_OKClick));
    Cancela1 = PopupMenu1->Add(QStringLiteral("Cancela1"), QStringLiteral("Cancela"), QStringLiteral("Esc"),
                               ui::method(this, &TF_PesquisaGlobal::B_CancelaClick));
    ui::setPopupMenu(DBGrid1, PopupMenu1);
    SetPopupMenu(PopupMenu1);
    PopupMenu2 = new ui::PopupMenu(this, QStringLiteral("PopupMenu2"));
    Localizar1 = PopupMenu2->Add(QStringLiteral("Localizar1"), QStringLiteral("&Localizar"), QStringLiteral("Enter"),
                                 ui::method(this, &TF_PesquisaGlobal::Localizar1Click));
    ui::setPopupMenu(Panel1, PopupMenu2);

    OnShow = ui::method(this, &TF_PesquisaGlobal::FormShow);
}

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

void TF_PesquisaGlobal::B_OKClick(QObject*) { SetModalResult(ui::mrOk); }

void TF_PesquisaGlobal::B_CancelaClick(QObject*) { SetModalResult(ui::mrCancel); }

void TF_PesquisaGlobal::DBGrid1TitleClick(ui::GridColumn& Column) { OrdenaGridTitulo(*DBGrid1, Column); }

QVariant TF_PesquisaGlobal::Open()
{
    struct Closes {
        data::Query& q;
        ~Closes() { q.Close(); }
    } closes{Query};
    if (ShowModal() != ui::mrOk)
        return {};
    const QVariant result = Query.Fields(ResultField - 1).AsVariant();
    QVariantList row;
    for (int i = 0; i < Query.FieldCount(); ++i)
        row << Query.Fields(i).AsVariant();
    Results = row;
    return result;
}

QVariant TF_PesquisaGlobal::GetResults(int Index) const { return Results.value(Index - 1); }

// ---- sorting by a title -----------------------------------------------------------------

namespace {

QString trimmed(const std::string& s) { return QString::fromStdString(s).trimmed(); }

}  // namespace

void OrdenaGridTitulo(ui::DataGridView& Grid, const ui::GridColumn& Column)
{
    data::DataSource* source = Grid.DataSource();
    auto* query = source ? dynamic_cast<data::Query*>(source->GetDataSet()) : nullptr;
    if (!query)
        return;
    // Only a column of the query's own result is written into its SQL.
    const data::Field* field = query->FindField(Column.FieldName);
    if (!field || field->Calculated())
        return;
    ui::WaitCursor cursor(ui::Cursor::HourGlass);

    const QString antigo = query->SQL.Text();
    const TParametrosFiltro parametros = SalvaParametros(*query);

    // The first WHERE and the first ORDER BY after it, as words of the statement (never
    // inside a literal, a quoted name or a comment).
    const std::string text = antigo.toStdString();
    const std::vector<data::sql::Token> tokens = data::sql::significantTokens(text);
    std::size_t where = std::string::npos, whereEnd = 0, order = std::string::npos, orderEnd = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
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
        throw;
    } catch (const std::exception&) {
        ui::MessageDlg(QStringLiteral("Erro no filtro!"), ui::MsgDlgType::Error, ui::mbOK);
        query->SQL.SetText(antigo);
        RestauraParametros(*query, parametros);
        query->Close();
        query->Open();
        throw data::Abort();
    }
}

}  // namespace framework
