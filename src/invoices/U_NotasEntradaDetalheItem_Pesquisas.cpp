// The item form's look-ups: the material (by name or code, or by the supplier's own code),
// the warehouse and the units, with blocked materials drawn in red in the material search.

#include "invoices/U_NotasEntradaDetalheItem.h"

#include "invoices/U_NotasEntrada.h"

#include "framework/C_PesquisaGlobal.h"
#include "framework/C_PesquisaGlobal5.h"
#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"

namespace invoices {

namespace data = platform::data;
namespace ui = platform::ui;

// The blocked-material query gets its text once and is reused for the cells painted by
// CorGridPesquisa, with only the parameter changing.
void TF_NotasEntradaDetalheItem::MontaPesquisas()
{
    Q_Bloqueado.SQL.SetText(QStringLiteral(
        "SELECT /*PRG# 6775*/ NORVA.VERIFICA_BLOQUEIO(:CODIGO_MATERIAL, 'M') BLOQUEADO FROM DUAL"));
    b_fornecedor->OnClick = ui::method(this, &TF_NotasEntradaDetalheItem::b_fornecedorClick);
    LigaF3(DBEdit1, b_fornecedor);
    DBEdit1->OnExit = ui::method(this, &TF_NotasEntradaDetalheItem::DBEdit1Exit);
    Edit1->OnExit = ui::method(this, &TF_NotasEntradaDetalheItem::Edit1Exit);
    b_almoxarifado->OnClick = ui::method(this, &TF_NotasEntradaDetalheItem::b_almoxarifadoClick);
    LigaF3(DBEdit11, b_almoxarifado);
    DBEdit11->OnExit = ui::method(this, &TF_NotasEntradaDetalheItem::DBEdit11Exit);
}

// Runs while the search grid paints, querying the database for the row's material, so anything
// added here is paid for on each repaint. The focused selected cell turns white before the query
// and thus does not show the blocked colour.
void TF_NotasEntradaDetalheItem::CorGridPesquisa(ui::CellPaint& Cell)
{
    if (Cell.Selected && Cell.Focused) {
        Cell.FontColor = ui::clWhite;
        return;
    }
    if (!Cell.DataSet) return;
    // The column is found by its alias, so a search statement shown with this painter must name
    // the material code "Código"; otherwise the cell keeps its normal colour.
    const data::Field* codigo = Cell.DataSet->FindField(QStringLiteral("Código"));
    if (!codigo || codigo->IsNull()) return;
    Q_Bloqueado.Close();
    Q_Bloqueado.ParamByName(QStringLiteral("CODIGO_MATERIAL")).SetAsFloat(codigo->AsFloat());
    Q_Bloqueado.Open();
    if (!Q_Bloqueado.IsEmpty() && Q_Bloqueado.FieldByName(QStringLiteral("BLOQUEADO")).AsString() == QLatin1String("B"))
        Cell.FontColor = ui::clRed;
}

// Picks a material in the shared search form and hands the choice to DBEdit1Exit, which fills in
// the dependent fields. The supplier version of the statement is used when the setting is 1 and
// the note has a supplier.
void TF_NotasEntradaDetalheItem::b_fornecedorClick(QObject*)
{
    SetActiveControl(DBEdit1);
    const data::DataSet* nota = Nota();
    const data::Field* fornecedor = nota ? nota->FindField(QStringLiteral("CODIGO_FORNECEDOR")) : nullptr;
    QString sql = QStringLiteral("SELECT /*PRG# 6775*/ M.NOME_MATERIAL \"Nome\", M.Codigo_Material \"Código\" FROM NORVA_MAT.Material M");
    if (U_NORVA::RetornaConfiguracao(QStringLiteral("utiliza_material_fornecedor")).toInt() == 1 && fornecedor &&
        !fornecedor->AsString().trimmed().isEmpty()) {
        // The supplier's code goes in as a formatted number only.
        const QString s = QString::number(fornecedor->AsFloat(), 'f', 0);
        sql = QStringLiteral("SELECT /*PRG# 6775*/ M.NOME_MATERIAL \"Nome\", M.CODIGO_MATERIAL \"Código\","
                             " MF.CODIGO_MATERIAL_FORNECEDOR \"Código Fornecedor\""
                             "  FROM NORVA_MAT.MATERIAL M"
                             "  LEFT JOIN NORVA_MAT.MATERIAL_FORNECEDOR MF ON MF.CODIGO_MATERIAL = M.CODIGO_MATERIAL"
                             " WHERE NVL(MF.CODIGO_FORNECEDOR, %1) = %1")
                  .arg(s);
    }
    if (!framework::F_PesquisaGlobal5)
        framework::F_PesquisaGlobal5 = ui::CreateForm<framework::TF_PesquisaGlobal5>(&ui::application());
    ui::DBGrid* grade = framework::F_PesquisaGlobal5->DBGrid1;
    // The search form is shared and outlives this one, while the painter captures this form. The
    // previous handler is therefore put back on both the normal and the exception path; otherwise
    // a later search would call into a form that may be gone.
    const ui::CellPaintEvent antes = grade->OnDrawColumnCell;
    grade->OnDrawColumnCell = [this](ui::CellPaint& c) { CorGridPesquisa(c); };
    QVariant escolha;
    try {
        escolha = framework::F_PesquisaGlobal5->Open(sql, 2, 1, 1, framework::pgWordSearch, QString());
    } catch (...) {
        grade->OnDrawColumnCell = antes;
        throw;
    }
    grade->OnDrawColumnCell = antes;
    data::Field& material = Item().FieldByName(QStringLiteral("CODIGO_MATERIAL"));
    // Tested before EditaItem, so a cancelled search or a read-only material does not put the item
    // into edit mode.
    if (!escolha.isValid() || escolha.isNull() || material.ReadOnly) return;
    EditaItem();
    material.SetAsVariant(escolha);
    // Setting the field from code does not leave the edit, so the exit handler is called directly
    // to load the name, units and fiscal classification.
    DBEdit1Exit(b_fornecedor);
}

// Asks the database for the purchase unit of this note and material. It reads CODIGO_MATERIAL from
// the item, so the material must be set before the call.
void TF_NotasEntradaDetalheItem::UnidadeCompra()
{
    try {
        data::Query q;
        q.SQL.SetText(QStringLiteral("SELECT NORVA_MAT.F_UNIDADE_COMPRA(:SEQUENCIAL_NOTA_ENTRADA, :CODIGO_MATERIAL) RESULT FROM DUAL"));
        q.ParamByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"))
            .SetAsInteger(static_cast<int>(numNota("SEQUENCIAL_NOTA_ENTRADA")));
        q.ParamByName(QStringLiteral("CODIGO_MATERIAL")).SetAsInteger(static_cast<int>(num("CODIGO_MATERIAL")));
        q.Open();
        if (!q.IsEmpty()) {
            EditaItem();
            Item().FieldByName(QStringLiteral("CODIGO_UNIDADE_MEDIDA")).SetAsString(q.Fields(0).AsString());
        }
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception&) {
        // Without a purchase unit the item keeps its own.
    }
}

// Reopens both unit queries for the item's current material. A query has to be closed and opened
// again for a new parameter to take effect, so this follows any change of material.
void TF_NotasEntradaDetalheItem::ReabreUnidades()
{
    const int material = static_cast<int>(num("CODIGO_MATERIAL"));
    Q_Unidade.Close();
    Q_Unidade.ParamByName(QStringLiteral("material")).SetAsInteger(material);
    Q_Unidade.Open();
    Q_UndEquivalente.Close();
    Q_UndEquivalente.ParamByName(QStringLiteral("CODIGO_MATERIAL")).SetAsInteger(material);
    Q_UndEquivalente.Open();
}

// Completes the item after its material changes. An empty code or an unaltered record returns at
// once, so merely tabbing through the edit neither queries the database nor overwrites a unit.
void TF_NotasEntradaDetalheItem::DBEdit1Exit(QObject*)
{
    if (str("CODIGO_MATERIAL").trimmed().isEmpty() || !U_NORVA::RegistroAlterado(&Item())) return;
    const QString tabela = QStringLiteral("NORVA_MAT.Material");
    const QString chave = QStringLiteral("Codigo_Material");
    const double codigo = num("CODIGO_MATERIAL");
    const auto busca = [&](const char* campo) {
        return U_NORVA::BuscaValor(tabela, QString::fromLatin1(campo), chave, QString(), codigo);
    };
    EditaItem();
    data::Query& item = Item();
    // The name and the fiscal classification are optional in the item's query and skipped when
    // absent, whereas UNIDADE_ENTRADA is fetched with FieldByName and is expected to be there.
    if (data::Field* f = item.FindField(QStringLiteral("NOME_MATERIAL"))) f->SetAsString(busca("NOME_MATERIAL").toString());
    item.FieldByName(QStringLiteral("UNIDADE_ENTRADA")).SetAsString(busca("Codigo_Unidade_Medida").toString());
    if (data::Field* f = item.FindField(QStringLiteral("ID_CLASSIFICACAO_FISCAL")))
        f->SetAsVariant(busca("ID_CLASSIFICACAO_FISCAL"));
    UnidadeCompra();
    ReabreUnidades();
    // Focus moves only while the first page is showing, so the user is not pulled away from
    // another tab.
    if (PageControl1->ActivePage() == TabSheet1) SetActiveControl(DBEdit19->isVisible() ? DBEdit19 : DBEdit13);
}

// Finds the material through the supplier's own code, matched together with the note's supplier
// because two suppliers may use the same code. The steps after the branch run whether or not a
// material was found.
void TF_NotasEntradaDetalheItem::Edit1Exit(QObject*)
{
    const QString codigoFornecedor = Edit1->Text();
    if (codigoFornecedor.isEmpty()) return;
    data::Query& item = Item();
    data::Query q;
    q.SQL.SetText(QStringLiteral(
        "SELECT /*PRG# 6775*/ M.NOME_MATERIAL NOME, M.CODIGO_MATERIAL FROM NORVA_MAT.MATERIAL M"
        "  JOIN NORVA_MAT.MATERIAL_FORNECEDOR MF ON MF.CODIGO_MATERIAL = M.CODIGO_MATERIAL"
        " WHERE MF.CODIGO_FORNECEDOR = :CODIGO_FORNECEDOR AND MF.CODIGO_MATERIAL_FORNECEDOR = :CODIGO_MATERIAL_FORNECEDOR"));
    q.ParamByName(QStringLiteral("CODIGO_FORNECEDOR")).SetAsFloat(numNota("CODIGO_FORNECEDOR"));
    q.ParamByName(QStringLiteral("CODIGO_MATERIAL_FORNECEDOR")).SetAsString(codigoFornecedor);
    q.Open();
    EditaItem();
    data::Field* proprio = item.FindField(QStringLiteral("CODIGO_MATERIAL_FORNECEDOR"));
    if (!q.IsEmpty()) {
        data::Field& material = item.FieldByName(QStringLiteral("CODIGO_MATERIAL"));
        // On a read-only material neither code nor name changes, so the two cannot drift apart;
        // the supplier's code is still stored.
        if (!material.ReadOnly) {
            if (data::Field* f = item.FindField(QStringLiteral("NOME_MATERIAL")))
                f->SetAsString(q.FieldByName(QStringLiteral("NOME")).AsString());
            material.SetAsFloat(q.FieldByName(QStringLiteral("CODIGO_MATERIAL")).AsFloat());
        }
        if (proprio) proprio->SetAsString(codigoFornecedor);
        SetActiveControl(DBEdit19->isVisible() ? DBEdit19 : DBEdit13);
    } else {
        ui::MessageDlg(QStringLiteral("Código Material Fornecedor não Cadastrado !"), ui::MsgDlgType::Error, ui::mbOK);
        SetActiveControl(DBEdit1);
    }
    // Uses the material now on the item: the one just found, or the earlier one when the search
    // failed or the field is read-only.
    item.FieldByName(QStringLiteral("UNIDADE_ENTRADA"))
        .SetAsString(U_NORVA::BuscaValor(QStringLiteral("NORVA_MAT.Material"), QStringLiteral("Codigo_Unidade_Medida"),
                                         QStringLiteral("Codigo_Material"), QString(), num("CODIGO_MATERIAL"))
                         .toString());
    if (proprio) proprio->SetAsString(codigoFornecedor);
    UnidadeCompra();
    ReabreUnidades();
}

// Offers the warehouses of the note's company and passes the choice to DBEdit11Exit, which checks
// it and loads the name.
void TF_NotasEntradaDetalheItem::b_almoxarifadoClick(QObject*)
{
    SetActiveControl(DBEdit11);
    if (!framework::F_PesquisaGlobal)
        framework::F_PesquisaGlobal = ui::CreateForm<framework::TF_PesquisaGlobal>(&ui::application());
    framework::TF_PesquisaGlobal& dlg = *framework::F_PesquisaGlobal;
    dlg.Query.SQL.SetText(QStringLiteral("SELECT /*PRG# 6775*/ nome \"Nome\", Codigo_Almoxarifado \"Código\""
                                         "  FROM NORVA_MAT.v_Almoxarifado WHERE Codigo_Empresa = :empresa"));
    dlg.Query.ParamByName(QStringLiteral("empresa")).SetAsInteger(static_cast<int>(numNota("CODIGO_EMPRESA")));
    // The warehouse code is the second column of the select, so reordering the columns would
    // change what is returned.
    dlg.ResultField = 2;
    dlg.WordSearch = false;
    const QVariant escolha = dlg.Open();
    if (!escolha.isValid() || escolha.isNull()) return;
    EditaItem();
    Item().FieldByName(QStringLiteral("CODIGO_ALMOXARIFADO")).SetAsVariant(escolha);
    DBEdit11Exit(b_almoxarifado);
}

// A code of 0 counts as no warehouse and is accepted. An unknown code is reported, cleared from
// the item so that it cannot be saved, and Abort then stops whatever the caller would do next.
void TF_NotasEntradaDetalheItem::DBEdit11Exit(QObject*)
{
    const double codigo = num("CODIGO_ALMOXARIFADO");
    if (codigo == 0) return;
    const QVariant nome = U_NORVA::BuscaValor(QStringLiteral("NORVA_MAT.v_Almoxarifado"), QStringLiteral("Nome"),
                                              QStringLiteral("Codigo_Almoxarifado"), QString(), codigo);
    // Needed on both paths below, since one clears the code and the other writes the name.
    EditaItem();
    data::Query& item = Item();
    if (nome.isNull() || !nome.isValid()) {
        ui::MessageDlg(QStringLiteral("Almoxarifado não cadastrado ou inativo no Sistema !"), ui::MsgDlgType::Error,
                       ui::mbOK);
        item.FieldByName(QStringLiteral("CODIGO_ALMOXARIFADO")).Clear();
        throw data::Abort();
    }
    if (data::Field* f = item.FindField(QStringLiteral("NOME_ALMOXARIFADO"))) f->SetAsString(nome.toString());
}

void TF_NotasEntradaDetalheItem::DBLookupComboBox1Click(QObject*) { ReabreUnidades(); }

// Converts the typed quantity from the entry unit through the stock package and stores it as
// QUANTIDADE. If the query gives no row, QUANTIDADE_CONVERSAO is used instead.
void TF_NotasEntradaDetalheItem::DBLookupComboBox2Exit(QObject*)
{
    data::Query q;
    q.SQL.SetText(QStringLiteral("SELECT /*PRG# 6775*/ NORVA_MAT.PKG_CONTA_CORRENTE_ESTOQUE.QUANTIDADE_CONVERTIDA(:MATERIAL,"
                                 ":QUANTIDADE,:UNIDADE) QTDE FROM DUAL "));
    q.ParamByName(QStringLiteral("MATERIAL")).SetAsFloat(num("CODIGO_MATERIAL"));
    q.ParamByName(QStringLiteral("QUANTIDADE")).SetAsFloat(num("QUANTIDADE_UND"));
    q.ParamByName(QStringLiteral("UNIDADE")).SetAsString(str("UNIDADE_ENTRADA"));
    q.Open();
    EditaItem();
    Item().FieldByName(QStringLiteral("QUANTIDADE"))
        .SetAsFloat(!q.IsEmpty() ? q.FieldByName(QStringLiteral("QTDE")).AsFloat() : num("QUANTIDADE_CONVERSAO"));
    // Comes last so that the item total is worked out after the converted quantity is in place.
    Valor_Total_Item(this);
}

}  // namespace invoices
