// The return tab of a customer-return invoice: the return-item query with its update object,
// the grid and the action that opens the return-item dialog, the checks and the write of a
// posted row, and the invoice's recalculation after a saved change.

#include "invoices/U_NotasEntradaDetalhe.h"

#include "invoices/U_NotaEntradaRotinas.h"
#include "invoices/U_NotasEntradaDetalheItemDevolucao.h"

#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Application.h"

namespace invoices {

namespace data = platform::data;
namespace ui = platform::ui;
namespace rotinas = U_NotaEntradaRotinas;

// The return header, its invoices and its items are inner joins, so a return item appears once its
// product and the outgoing invoice's item for that product are found; the descriptions, the
// material and the electronic-invoice item are left joins and may be null. DI.* brings the stored
// columns under their own names, which the update object's parameters rely on.
QString TF_NotasEntradaDetalhe::SqlItemDevolucao()
{
    // VALOR_TOTAL is worked out in the query and is in neither write statement. For a product in
    // KG with weight 12.5, quantity 10 and unit price 4.00 it is 12.5 * 4.00 = 50.00; when the
    // weight is null or 0 the DECODE falls back to the quantity and gives 40.00. Other units use
    // the quantity whatever the weight.
    return QStringLiteral(R"(SELECT /*PRG# 6774*/ DI.*,
       ROUND(CASE WHEN PR.CODIGO_UNIDADE_MEDIDA = 'KG'
                  THEN DECODE(NVL(DI.PESO, 0), 0, DI.QUANTIDADE, DI.PESO) * DI.VALOR_UNITARIO
                  ELSE DI.QUANTIDADE * DI.VALOR_UNITARIO END, 2) VALOR_TOTAL,
       PR.CODIGO_PRODUTO, PR.DESCRICAO_FATURAMENTO DESCRICAO_PRODUTO, PR.CODIGO_UNIDADE_MEDIDA,
       PR.CLASSIFICACAO_FISCAL, PR.CODIGO_MATERIAL, PR.TIPO_FRETE, PR.ID_CLASSIFICACAO_FISCAL,
       NS.NOTA_SAIDA, MA.UTILIZA_LOTE_VALIDADE,
       NP.NOME DESCRICAO_NATUREZA_OPERACAO,
       ST.DESCRICAO DESCRICAO_SITUACAO_TRIBUTARIA, ST.SUBSTITUICAO_TRIBUTARIA,
       ST.CODIGO_TIPO_TRIBUTACAO CODIGO_TIPO_TRIBUTACAO_ICMS,
       SI.DESCRICAO DESCRICAO_SITUACAO_IPI, SI.CODIGO_TIPO_TRIBUTACAO CODIGO_TIPO_TRIBUTACAO_IPI,
       STP.DESCRICAO DESCRICAO_SITUACAO_PIS, STC.DESCRICAO DESCRICAO_SITUACAO_COFINS,
       STP.CODIGO_TIPO_TRIBUTACAO CODIGO_TIPO_TRIBUTACAO_PIS, STC.CODIGO_TIPO_TRIBUTACAO CODIGO_TIPO_TRIBUTACAO_COFINS,
       DC.ID_DEVOLUCAO_CLIENTE, BPC.DESCRICAO DESCRICAO_BASE_CREDITO, TPC.DESCRICAO DESCRICAO_TIPO_CREDITO,
       NVL(DI.NCM, ITEM.NCM) NCM
  FROM NORVA_VEN.DEVOLUCAO_CLIENTE DC
  JOIN NORVA_VEN.DEVOLUCAO_CLIENTE_NOTA DN ON DN.ID_DEVOLUCAO_CLIENTE = DC.ID_DEVOLUCAO_CLIENTE
  JOIN NORVA_VEN.DEVOLUCAO_CLIENTE_ITEM DI ON DI.ID_DEVOLUCAO_CLIENTE_NOTA = DN.ID_DEVOLUCAO_CLIENTE_NOTA
  JOIN NORVA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = DI.SEQUENCIAL_PRODUTO
  LEFT JOIN NORVA_MAT.MATERIAL MA ON MA.CODIGO_MATERIAL = PR.CODIGO_MATERIAL
  JOIN NORVA_VEN.ITEM_SAIDA_PRODUTO IP ON IP.SEQUENCIAL_NOTA_SAIDA = DN.SEQUENCIAL_NOTA_SAIDA
                                      AND IP.SEQUENCIAL_PRODUTO = DI.SEQUENCIAL_PRODUTO
  JOIN NORVA_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_NOTA_SAIDA = IP.SEQUENCIAL_NOTA_SAIDA
  LEFT JOIN NORVA_FIS.BASE_CREDITO_PIS_COFINS BPC ON BPC.CODIGO_CREDITO = DI.CODIGO_BASE_CREDITO
  LEFT JOIN NORVA_FIS.TIPO_CREDITO_PIS_COFINS TPC ON TPC.CODIGO_CREDITO = DI.CODIGO_TIPO_CREDITO
  LEFT JOIN NORVA_MAT.NATUREZA_OPERACAO NP ON NP.CODIGO_NATUREZA_OPERACAO = DI.CODIGO_NATUREZA_OPERACAO
  LEFT JOIN NORVA_FIS.SITUACAO_TRIBUTARIA ST ON ST.CODIGO_SITUACAO_TRIBUTARIA = DI.SITUACAO_TRIBUTARIA_ICMS
  LEFT JOIN NORVA_FIS.SITUACAO_TRIBUTARIA_IPI SI ON SI.CODIGO_SITUACAO_IPI = DI.SITUACAO_TRIBUTARIA_IPI
  LEFT JOIN NORVA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS STP ON STP.CODIGO_SITUACAO_PIS_COFINS = DI.SITUACAO_TRIBUTARIA_PIS
  LEFT JOIN NORVA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS STC ON STC.CODIGO_SITUACAO_PIS_COFINS = DI.SITUACAO_TRIBUTARIA_COFINS
  LEFT JOIN NORVA_NFE.ITEM_NOTA ITEM ON ITEM.ID_ITEM_NOTA = DI.ID_ITEM_NOTA
 WHERE DC.SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada
 ORDER BY DI.ID_DEVOLUCAO_CLIENTE_ITEM, PR.DESCRICAO_FATURAMENTO)");
}

namespace {

// The return-item columns both statements of the update object write from their parameters.
const char* const kColunasItemDevolucao[] = {
    "ID_DEVOLUCAO_CLIENTE_ITEM", "ID_DEVOLUCAO_CLIENTE_NOTA", "SEQUENCIAL_PRODUTO", "QUANTIDADE", "VALOR_UNITARIO",
    "CODIGO_ALMOXARIFADO", "PESO", "CODIGO_NATUREZA_OPERACAO", "SITUACAO_TRIBUTARIA_ICMS", "ALIQUOTA_ICMS_NFE",
    "BASE_CALCULO_ICMS", "REDUCAO_BASE_ICMS", "VALOR_ICMS_NFE", "BASE_CALCULO_ICMS_ST", "ALIQUOTA_ICMS_ST",
    "ALIQUOTA_REDUCAO_ICMS_ST", "VALOR_ICMS_ST", "SITUACAO_TRIBUTARIA_IPI", "ALIQUOTA_IPI_NFE", "BASE_CALCULO_IPI",
    "VALOR_IPI_NFE", "SITUACAO_TRIBUTARIA_PIS", "ALIQUOTA_PERCENTUAL_PIS", "ALIQUOTA_PERCENTUAL_COFINS",
    "BASE_CALCULO_PIS", "VALOR_PIS_NFE", "VALOR_COFINS_NFE", "VALOR_FRETE", "VALOR_SEGURO",
    "ALIQUOTA_DESCONTO_ICMS_ISENTO", "CODIGO_BASE_CREDITO", "CODIGO_TIPO_CREDITO", "ICMS_DIFERIDO"};

}  // namespace

// Built from the shared column list, so a column added there reaches the update and the insert
// together. Each parameter bears the name of its column, which is how the row's values find their
// place.
QString TF_NotasEntradaDetalhe::SqlModificaItemDevolucao()
{
    QStringList sets;
    // One arg() call replaces both %1 marks: PESO gives "PESO = :PESO".
    for (const char* c : kColunasItemDevolucao) sets << QStringLiteral("       %1 = :%1").arg(QLatin1String(c));
    // These stay out of the shared list because the insert writes them from other parameters,
    // rounds them or does not write them.
    sets << QStringLiteral("       NCM = :NCM")
         // One situation and one base serve PIS and COFINS.
         << QStringLiteral("       SITUACAO_TRIBUTARIA_COFINS = :SITUACAO_TRIBUTARIA_PIS")
         << QStringLiteral("       BASE_CALCULO_COFINS = :BASE_CALCULO_PIS")
         << QStringLiteral("       VALOR_DESCONTO_ICMS_ISENTO = ROUND(:VALOR_DESCONTO_ICMS_ISENTO, 2)")
         << QStringLiteral("       BASE_ICMS_ISENTAS_OUTRAS = ROUND(:BASE_ICMS_ISENTAS_OUTRAS, 2)");
    // The SET list also writes the key, so the row is found through the separate OLD_ parameter,
    // not through the new key value.
    return QStringLiteral("UPDATE /*PRG# 6774*/ NORVA_VEN.DEVOLUCAO_CLIENTE_ITEM SET\n") + sets.join(QStringLiteral(",\n"))
           + QStringLiteral("\n WHERE ID_DEVOLUCAO_CLIENTE_ITEM = :OLD_ID_DEVOLUCAO_CLIENTE_ITEM");
}

// Column names and values are collected in two parallel lists and matched by position only, so
// whatever is appended to one must be appended to the other at the same place.
QString TF_NotasEntradaDetalhe::SqlInsereItemDevolucao()
{
    QStringList colunas, valores;
    for (const char* c : kColunasItemDevolucao) {
        colunas << QLatin1String(c);
        valores << QStringLiteral(":%1").arg(QLatin1String(c));
    }
    // Unlike the update, the insert takes the COFINS situation and base from parameters of their
    // own.
    colunas << QStringLiteral("SITUACAO_TRIBUTARIA_COFINS") << QStringLiteral("BASE_CALCULO_COFINS")
            << QStringLiteral("VALOR_DESCONTO_ICMS_ISENTO");
    // Same order as the three columns above; swapping two entries would still be valid SQL but
    // would store values in the wrong columns.
    valores << QStringLiteral(":SITUACAO_TRIBUTARIA_COFINS") << QStringLiteral(":BASE_CALCULO_COFINS")
            << QStringLiteral("ROUND(:VALOR_DESCONTO_ICMS_ISENTO, 2)");
    return QStringLiteral("INSERT /*PRG# 6774*/ INTO NORVA_VEN.DEVOLUCAO_CLIENTE_ITEM (") + colunas.join(QStringLiteral(", "))
           + QStringLiteral(")\nVALUES (") + valores.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// Wires the query, the update object, the grid, the button and the menu. Nothing is opened here:
// the statements and handlers only have to be in place before the query is first opened.
void TF_NotasEntradaDetalhe::MontaDevolucao()
{
    Q_Item_Devolucao.SQL.SetText(SqlItemDevolucao());
    // With cached updates a post stays in memory until it is applied, which
    // Q_Item_DevolucaoAfterPost does straight away.
    Q_Item_Devolucao.CachedUpdates = true;
    // The query joins many tables, so the write statements are given explicitly and touch
    // DEVOLUCAO_CLIENTE_ITEM alone.
    Q_Item_Devolucao.UpdateObject = &Upd_Item_Devolucao;
    Upd_Item_Devolucao.ModifySQL.SetText(SqlModificaItemDevolucao());
    // No action inserts or deletes a return item; the update object keeps the two statements.
    Upd_Item_Devolucao.InsertSQL.SetText(SqlInsereItemDevolucao());
    Upd_Item_Devolucao.DeleteSQL.SetText(QStringLiteral(
        "DELETE /*PRG# 6774*/ FROM NORVA_VEN.DEVOLUCAO_CLIENTE_ITEM WHERE ID_DEVOLUCAO_CLIENTE_ITEM = :OLD_ID_DEVOLUCAO_CLIENTE_ITEM"));
    // BeforePost refuses a row by throwing, which keeps it from being posted; AfterPost then sends
    // an accepted row to the database.
    Q_Item_Devolucao.AfterOpen = [this](data::DataSet& ds) { Q_Item_DevolucaoAfterOpen(ds); };
    Q_Item_Devolucao.BeforePost = [this](data::DataSet& ds) { Q_Item_DevolucaoBeforePost(ds); };
    Q_Item_Devolucao.AfterPost = [this](data::DataSet& ds) { Q_Item_DevolucaoAfterPost(ds); };

    // The tab: the read-only grid and, at its right, the change button.
    DBGrid8 = new ui::DBGrid(TabSheet4, QStringLiteral("DBGrid8"));
    // The same data source is handed to the dialog later, so the dialog edits the row selected in
    // this grid.
    DBGrid8->SetDataSource(&DS_Item_Devolucao);
    DBGrid8->SetReadOnly(true);
    Panel16 = new ui::Panel(TabSheet4, QStringLiteral("Panel16"));
    // A width of 96 holds the 88 wide button with a margin of 4 on both sides.
    ui::setAlign(Panel16, ui::Align::Right, 96);
    ui::setAlign(DBGrid8, ui::Align::Client);
    b_modifica_item_devolucao = new ui::SpeedButton(Panel16, QStringLiteral("b_modifica_item_devolucao"),
                                                    QStringLiteral("Modifica"), QStringLiteral("Modifica registro "));
    ui::setBounds(b_modifica_item_devolucao, 4, 4, 88, 26);
    // One grid column: the field name in the query, the heading and the width.
    struct Coluna {
        const char* campo;
        const char* titulo;
        int largura;
    };
    const Coluna colunas[] = {{"CODIGO_PRODUTO", "Produto", 60},        {"DESCRICAO_PRODUTO", "Descrição", 224},
                              {"QUANTIDADE", "Quantidade", 90},         {"PESO", "Peso", 80},
                              {"CODIGO_UNIDADE_MEDIDA", "Unid", 40},    {"VALOR_UNITARIO", "Valor Unitário", 90},
                              {"VALOR_TOTAL", "Valor Total", 96}};
    for (const Coluna& c : colunas) {
        // Headings such as "Descrição" hold accents and are read as UTF-8; the field names are
        // plain ASCII.
        auto& coluna = DBGrid8->AddColumn(QString::fromLatin1(c.campo), QString::fromUtf8(c.titulo), c.largura);
        if (QLatin1String(c.campo) == QLatin1String("VALOR_TOTAL")) coluna.Background = ui::Color{14286077};
    }
    // Called once after the loop, when the whole set of columns is in place.
    DBGrid8->ColumnsChanged();

    PopupMenu8 = new ui::PopupMenu(this, QStringLiteral("PopupMenu8"));
    MenuItem3 = PopupMenu8->Add(QStringLiteral("MenuItem3"), QStringLiteral("A&diciona"), QStringLiteral("Ins"));
    MenuItem4 = PopupMenu8->Add(QStringLiteral("MenuItem4"), QStringLiteral("&Modifica"), QStringLiteral("Return"),
                                ui::method(this, &TF_NotasEntradaDetalhe::MenuItem4Click));
    MenuItem5 = PopupMenu8->Add(QStringLiteral("MenuItem5"), QStringLiteral("&Exclui"), QStringLiteral("Ctrl+Del"));
    // Adding and deleting have no click handler, so both entries are hidden and disabled and only
    // the change is offered.
    for (ui::MenuItem* m : {MenuItem3, MenuItem5}) {
        m->SetVisible(false);
        m->SetEnabled(false);
    }
    ui::setPopupMenu(DBGrid8, PopupMenu8);
    b_modifica_item_devolucao->OnClick = ui::method(this, &TF_NotasEntradaDetalhe::b_modifica_item_devolucaoClick);
    DBGrid8->OnDblClick = ui::method(this, &TF_NotasEntradaDetalhe::DBGrid8DblClick);
}

// Goes through the button instead of calling its handler, so the mouse, the menu and the button
// share one path with one set of conditions.
void TF_NotasEntradaDetalhe::DBGrid8DblClick(QObject*) { b_modifica_item_devolucao->Click(); }

void TF_NotasEntradaDetalhe::MenuItem4Click(QObject*) { b_modifica_item_devolucao->Click(); }

// Runs the dialog on the current row, learns through a temporary OnCommit hook whether something
// was saved, and recalculates the invoice only in that case.
void TF_NotasEntradaDetalhe::b_modifica_item_devolucaoClick(QObject*)
{
    // Needed because the double click and the menu entry also arrive here through Click().
    if (!b_modifica_item_devolucao->isEnabled()) return;
    // With no row to change the action ends without a message of its own; a missing dialog, below,
    // is reported as an error with text.
    if (!Q_Item_Devolucao.Active() || Q_Item_Devolucao.IsEmpty()) throw data::Abort();
    TF_NotasEntradaDetalheItemDevolucao* dialogo = F_NotasEntradaDetalheItemDevolucao;
    if (!dialogo) throw data::DataError(QStringLiteral("F_NotasEntradaDetalheItemDevolucao: not created"));
    // Connected before AlteraRegistro, so the dialog's controls already show this query when
    // editing starts.
    dialogo->LigaFonte(&DS_Item_Devolucao);
    // Only a saved change is carried into the invoice: a cancelled dialog leaves the invoice
    // and the database as they were.
    bool gravou = false;
    // Keeps a copy of the dialog's own callback and puts it back on leaving the function, also
    // when AlteraRegistro throws. The temporary callback refers to the local gravou, so leaving it
    // in the dialog, which outlives this call, would leave a dangling reference.
    struct Devolve {
        framework::TOnCommit& gancho;
        framework::TOnCommit dono;
        ~Devolve() { gancho = std::move(dono); }
    } devolve{dialogo->OnCommit, dialogo->OnCommit};
    // The callback that was there before still runs, and runs first; if it throws, gravou stays
    // false and no recalculation follows.
    dialogo->OnCommit = [&gravou, dono = devolve.dono](int Operacao) {
        if (dono) dono(Operacao);
        gravou = true;
    };
    // The flag is read right after this call, so the call has to last until the dialog is
    // finished.
    dialogo->AlteraRegistro(Q_Item_Devolucao);
    if (gravou) CalculaValores();
}

// Display formats belong to the field objects, so they are set after each opening. They change
// only what is shown, not the stored value.
void TF_NotasEntradaDetalhe::Q_Item_DevolucaoAfterOpen(data::DataSet& ds)
{
    // A column that the query does not return is skipped instead of raising an error.
    const auto formata = [&ds](std::initializer_list<const char*> campos, const char* formato) {
        for (const char* c : campos)
            if (data::Field* f = ds.FindField(QString::fromLatin1(c))) f->DisplayFormat = QString::fromLatin1(formato);
    };
    formata({"VALOR_TOTAL", "VALOR_UNITARIO", "ALIQUOTA_ICMS_NFE", "BASE_CALCULO_ICMS", "REDUCAO_BASE_ICMS", "VALOR_ICMS_NFE",
             "BASE_CALCULO_ICMS_ST", "ALIQUOTA_ICMS_ST", "ALIQUOTA_REDUCAO_ICMS_ST", "VALOR_ICMS_ST", "ALIQUOTA_IPI_NFE",
             "BASE_CALCULO_IPI", "VALOR_IPI_NFE", "VALOR_SEGURO", "BASE_CALCULO_PIS", "VALOR_PIS_NFE", "VALOR_COFINS_NFE"},
            ",0.00");
    // Four decimals, so that a deferral such as 33.3333 is not shown cut to 33.33.
    formata({"VALOR_FRETE", "ALIQUOTA_PERCENTUAL_PIS", "ALIQUOTA_PERCENTUAL_COFINS", "ICMS_DIFERIDO"}, ",0.0000");
    formata({"QUANTIDADE"}, "###,###,##0.0000");
    formata({"PESO"}, ",0.000");
}

// Checks the row in a fixed order and throws Abort at the first refusal, so later checks can count
// on the earlier ones. Only after the tax checks does it change the row, by setting the product
// key.
void TF_NotasEntradaDetalhe::Q_Item_DevolucaoBeforePost(data::DataSet& ds)
{
    // Null reads as 0, so an empty ICMS_DIFERIDO passes both limits below.
    const auto num = [&ds](const char* c) {
        const data::Field& f = ds.FieldByName(QString::fromLatin1(c));
        return f.IsNull() ? 0.0 : f.AsFloat();
    };
    const auto str = [&ds](const char* c) {
        const data::Field& f = ds.FieldByName(QString::fromLatin1(c));
        return f.IsNull() ? QString() : f.AsString();
    };
    // The dialog may not exist; the checks still run then, with null in place of its controls.
    TF_NotasEntradaDetalheItemDevolucao* d = F_NotasEntradaDetalheItemDevolucao;
    const double cfop = num("codigo_natureza_operacao");
    // Comes first because both credit checks further down judge their codes against this same
    // operation code.
    if (!rotinas::ValidaCFOPEntrada(cfop)) throw data::Abort();

    // Does not return: it shows the message and throws, so the callers need no return after it.
    const auto atencao = [](const QString& texto) {
        ui::application().MessageBox(texto, QStringLiteral("Atenção"), ui::MB_OK | ui::MB_ICONERROR);
        throw data::Abort();
    };
    // Both limits are inclusive: 0 and 100 are accepted, 100.01 and -0.01 are refused.
    if (num("ICMS_DIFERIDO") > 100)
        atencao(QStringLiteral("Atenção! Porcentagem de ICMS Diferido não pode ser maior 100%. Por favor verifique!"));
    if (num("ICMS_DIFERIDO") < 0)
        atencao(QStringLiteral("Atenção! Porcentagem de ICMS Diferido não pode ser Menor que 0(zero)%. Por favor verifique!"));

    // The two credit codes are checked separately against the operation code; a null code is
    // passed as 0.
    if (!rotinas::ValidaBaseCreditoCFOP(d ? d->DBText14 : nullptr, cfop, num("CODIGO_Base_CREDITO"))) throw data::Abort();
    if (!rotinas::ValidaTipoCreditoCFOP(d ? d->DBText15 : nullptr, cfop, num("CODIGO_TIPO_CREDITO"))) throw data::Abort();

    if (!rotinas::ValidaSituacaoTributariaICMS(str("SITUACAO_TRIBUTARIA_ICMS"), true, d ? d->DBEdtAliquotaICMS : nullptr,
                                               vnotaTransferenciaICMS, d ? d->DBEdtValorICMS : nullptr, nullptr, QString(),
                                               V_PossuiRegimeEspecial))
        throw data::Abort();
    if (!rotinas::ValidaSituacaoTributariaIPI(str("SITUACAO_TRIBUTARIA_IPI"), true, d ? d->DBEdtAliquotaIPI : nullptr,
                                              d ? d->DBEdtValorImpostoIPI : nullptr, nullptr))
        throw data::Abort();
    // Only the PIS situation is checked, because the update writes that same value to COFINS as
    // well.
    if (!rotinas::ValidaSituacaoTributariaPisCofins(str("SITUACAO_TRIBUTARIA_PIS"), true, d ? d->DBEdit53 : nullptr,
                                                    d ? d->DBEdit56 : nullptr, d ? d->DBEdit54 : nullptr,
                                                    d ? d->DBEdit57 : nullptr, nullptr, nullptr))
        throw data::Abort();

    // Looks up the internal product key for the product code in the row, since the table stores
    // the key and not the code.
    const QVariant produto = U_NORVA::BuscaValor(QStringLiteral("NORVA_VEN.Produto"), QStringLiteral("Sequencial_Produto"),
                                                 QStringLiteral("Codigo_Produto"), QString(), QVariant(str("codigo_produto")));
    // A code without a product keeps the row's own product rather than a key of 0.
    if (!produto.isNull()) ds.FieldByName(QStringLiteral("sequencial_produto")).SetAsFloat(produto.toDouble());
    // No result is tested here, so the NCM check can stop the post only by throwing.
    validaNcm(str("NCM"));
}

void TF_NotasEntradaDetalhe::Q_Item_DevolucaoAfterPost(data::DataSet& ds)
{
    // Written at once, inside the dialog's save; the save's own apply finds nothing pending.
    ds.ApplyUpdates();
    // Reached only when ApplyUpdates did not throw; after a failed write the change is therefore
    // not marked as done.
    ds.CommitUpdates();
}

}  // namespace invoices
