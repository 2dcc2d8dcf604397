// The item's cost distribution: the "Distribuição Financeira" tab with the item's rows over
// budgets and cost objects, their totals, the checks before a row is posted, and the check
// that keeps the item form open while the rows do not add up to the item's value.

#include "invoices/U_NotasEntradaDetalheItem.h"

#include "invoices/U_NotasEntradaDetalhe.h"
#include "invoices/U_NotasEntradaDetalheItemObjetoCustoDetalhe.h"

#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/data/Field.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Menus.h"

#include <cmath>

namespace invoices {

namespace data = platform::data;
namespace ui = platform::ui;

namespace {

// Turns an amount into whole cents, rounding to the nearest, so that two sums can be compared
// exactly. 0.1 + 0.2 is 0.30000000000000004 as a double and differs from 0.3, but both give 30
// here.
std::int64_t centavos(double v) { return std::llround(v * 100.0); }

}  // namespace

// Builds the tab's controls, SQL and event handlers and opens no query. The parameters are bound
// and the queries opened in AbreDistribuicao, so this has to run before it.
void TF_NotasEntradaDetalheItem::LigaDistribuicao()
{
    PanelDistribuicao = new ui::Panel(TabSheet2, QStringLiteral("PanelDistribuicao"));
    ui::setAlign(PanelDistribuicao, ui::Align::Right, 100);
    b_modify_obj_custo_empenho = new ui::SpeedButton(PanelDistribuicao, QStringLiteral("b_modify_obj_custo_empenho"),
                                                     QStringLiteral("Modifica"), QStringLiteral("Edita o registro corrente"));
    ui::setBounds(b_modify_obj_custo_empenho, 6, 6, 88, 26);
    b_modify_obj_custo_empenho->OnClick = ui::method(this, &TF_NotasEntradaDetalheItem::b_modify_obj_custo_empenhoClick);

    // The columns are cleared first, so the grid shows just the six added here, in this order.
    auto& colunas = DBGrid1->Columns();
    colunas.clear();
    DBGrid1->AddColumn(QStringLiteral("CODIGO_OBJETO_CUSTO"), QStringLiteral("Objeto Custo"), 80).Alignment = Qt::AlignRight;
    DBGrid1->AddColumn(QStringLiteral("DESCRICAO_OBJETO_CUSTO"), QStringLiteral("Descrição"), 170);
    DBGrid1->AddColumn(QStringLiteral("CODIGO_EMPENHO"), QStringLiteral("Empenho"), 80);
    DBGrid1->AddColumn(QStringLiteral("DESCRICAO_EMPENHO"), QStringLiteral("Descrição"), 170);
    DBGrid1->AddColumn(QStringLiteral("CODIGO_BEM"), QStringLiteral("Bem"), 60);
    DBGrid1->AddColumn(QStringLiteral("VALOR"), QStringLiteral("Valor"), 90);
    DBGrid1->ColumnsChanged();
    // The grid only displays. A row is changed through the dialog, which a double click, the popup
    // menu and the button all reach.
    DBGrid1->SetReadOnly(true);
    DBGrid1->OnDblClick = ui::method(this, &TF_NotasEntradaDetalheItem::DBGrid1DblClick);
    Modifica1->OnClick = ui::method(this, &TF_NotasEntradaDetalheItem::Modifica1Click);
    // The only way to a first row: a category that asks for the distribution keeps the form
    // open until the rows add up to the item.
    Adiciona1->OnClick = ui::method(this, &TF_NotasEntradaDetalheItem::Adiciona1Click);
    ui::setPopupMenu(DBGrid1, PopupMenu2);

    // The budget is joined with an inner join, so a row whose CODIGO_EMPENHO has no match in
    // EMPENHO is not listed. Cost object and asset use left joins and may be missing. Ordering by
    // the row's id keeps the rows in a fixed order between openings.
    Q_Objeto_Custo_Empenho.SQL.SetText(QStringLiteral(R"(SELECT /*PRG# 6775*/ X.* FROM (
SELECT ocie.*, emp.descricao descricao_empenho, oc.descricao descricao_objeto_custo, b.codigo_bem, b.descricao descricao_bem
  FROM norva_mat.objeto_custo_item_entrada ocie
  JOIN norva_ger.empenho emp ON emp.codigo_empenho = ocie.codigo_empenho
  LEFT JOIN norva_ger.objeto_custo oc ON oc.codigo_objeto_custo = ocie.codigo_objeto_custo
  LEFT JOIN norva_fis.bem b ON b.id_bem = ocie.id_bem
 WHERE ocie.codigo_material = :material
   AND ocie.codigo_almoxarifado = :almoxarifado
   AND ocie.sequencial_nota_entrada = :sequencial_nota_entrada) X
 ORDER BY X.id_objeto_custo_item_entrada)"));
    // The joined select brings columns of four tables, while only objeto_custo_item_entrada is to
    // be written. The three statements of UPD_Objeto_Custo_Empenho do that, so a new stored column
    // has to be added to both the update and the insert text.
    Q_Objeto_Custo_Empenho.CachedUpdates = true;
    Q_Objeto_Custo_Empenho.UpdateObject = &UPD_Objeto_Custo_Empenho;
    // The WHERE clause uses the old_ value of the id, the one the row had when it was read,
    // because the id itself is among the columns being set.
    UPD_Objeto_Custo_Empenho.ModifySQL.SetText(QStringLiteral(
        "UPDATE /*PRG# 6775*/ norva_mat.objeto_custo_item_entrada SET id_objeto_custo_item_entrada = :id_objeto_custo_item_entrada, "
        "codigo_material = :codigo_material, codigo_almoxarifado = :codigo_almoxarifado, "
        "sequencial_nota_entrada = :sequencial_nota_entrada, codigo_objeto_custo = :codigo_objeto_custo, "
        "codigo_empenho = :codigo_empenho, valor = :valor, km_atual = :km_atual, id_bem = :id_bem "
        "WHERE id_objeto_custo_item_entrada = :old_id_objeto_custo_item_entrada"));
    // An inserted row carries its asset as a changed one does.
    UPD_Objeto_Custo_Empenho.InsertSQL.SetText(QStringLiteral(
        "INSERT /*PRG# 6775*/ INTO norva_mat.objeto_custo_item_entrada (id_objeto_custo_item_entrada, codigo_material, "
        "codigo_almoxarifado, sequencial_nota_entrada, codigo_objeto_custo, codigo_empenho, valor, km_atual, id_bem) VALUES "
        "(:id_objeto_custo_item_entrada, :codigo_material, :codigo_almoxarifado, :sequencial_nota_entrada, :codigo_objeto_custo, "
        ":codigo_empenho, :valor, :km_atual, :id_bem)"));
    UPD_Objeto_Custo_Empenho.DeleteSQL.SetText(QStringLiteral(
        "DELETE /*PRG# 6775*/ FROM norva_mat.objeto_custo_item_entrada WHERE ID_OBJETO_CUSTO_ITEM_ENTRADA = "
        ":OLD_ID_OBJETO_CUSTO_ITEM_ENTRADA"));
    // Opening sets the display formats and the button state, inserting fills in the item's keys
    // and the remaining value, and posting completes and checks the row.
    Q_Objeto_Custo_Empenho.AfterOpen = [this](data::DataSet& ds) { Q_Objeto_Custo_EmpenhoAfterOpen(ds); };
    Q_Objeto_Custo_Empenho.AfterInsert = [this](data::DataSet& ds) { Q_Objeto_Custo_EmpenhoAfterInsert(ds); };
    Q_Objeto_Custo_Empenho.BeforePost = [this](data::DataSet& ds) { Q_Objeto_Custo_EmpenhoBeforePost(ds); };

    // The item's own discount decides whether the invoice discount is apportioned to it.
    Q_Total_Custo.SQL.SetText(QStringLiteral(R"(SELECT /*PRG #6775*/ Y.VALOR_DISTRIBUIDO, Y.A_DISTRIBUIR_, Y.VALOR_TOTAL, Y.VALOR_MERCADORIA,
       NVL(ROUND(CASE WHEN Y.PERC_DESCONTO = 0 THEN Y.VALOR_TOTAL + Y.VALOR_FRETE
                      ELSE (Y.VALOR_TOTAL + Y.VALOR_FRETE) - Y.DESCONTO_NOTA END, 2) - Y.VALOR_DISTIBUIDO, 0) A_DISTRIBUIR,
       Y.VLR_AUX
  FROM (SELECT B.DIST VALOR_DISTRIBUIDO, B.DIST VALOR_DISTIBUIDO,
               NVL(ROUND((B.VALOR_TOTAL + NVL(B.DESPESAS_ACESSORIAS, 0) + NVL(B.VALOR_FRETE, 0))
                         - CASE WHEN B.TP > 0 THEN NVL(B.NDESC, 0) * ((B.VALOR_TOTAL * 100 / B.TP) / 100) ELSE 0 END, 2) - B.DIST, 0) A_DISTRIBUIR_,
               CASE WHEN NVL(B.TP, 0) = 0 THEN 0 ELSE NVL(B.NDESC, 0) * 100 / B.TP END PERC_DESCONTO,
               B.VALOR_TOTAL + NVL(B.DESPESAS_ACESSORIAS, 0) VALOR_TOTAL,
               NVL(B.VALOR_FRETE, 0) VALOR_FRETE,
               B.VALOR_MERCADORIA,
               B.VALOR_TOTAL + NVL(B.DESPESAS_ACESSORIAS, 0)
                 - CASE WHEN B.TP > 0 THEN NVL(B.NDESC, 0) * ((B.VALOR_TOTAL * 100 / B.TP) / 100) ELSE 0 END VLR_AUX,
               CASE WHEN B.DESC_OUTROS + :valor_desconto > 0 THEN 0
                    WHEN NVL(B.TP, 0) = 0 THEN 0
                    ELSE ROUND(NVL(B.NDESC, 0) * ((B.VALOR_MERCADORIA * 100 / B.TP) / 100), 2) END DESCONTO_NOTA
          FROM (SELECT I.VALOR_TOTAL, I.DESPESAS_ACESSORIAS, I.VALOR_FRETE, I.VALOR_MERCADORIA,
                       N.DESCONTOS NDESC, NVL(N.TOTAL_PRODUTOS, 0) + NVL(N.VALOR_SERVICO, 0) TP,
                       (SELECT NVL(SUM(O.VALOR), 0) FROM NORVA_MAT.OBJETO_CUSTO_ITEM_ENTRADA O
                         WHERE O.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA AND O.CODIGO_MATERIAL = I.CODIGO_MATERIAL) DIST,
                       (SELECT NVL(SUM(I2.VALOR_DESCONTO_ITEM), 0) FROM NORVA_MAT.ITEM_ENTRADA I2
                         WHERE I2.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA
                           AND I2.SEQUENCIAL_ITEM_ENTRADA <> I.SEQUENCIAL_ITEM_ENTRADA) DESC_OUTROS
                  FROM NORVA_MAT.ITEM_ENTRADA I
                  JOIN NORVA_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA = I.SEQUENCIAL_NOTA_ENTRADA
                 WHERE I.CODIGO_MATERIAL = :material
                   AND N.SEQUENCIAL_NOTA_ENTRADA = :nota_entrada) B) Y)"));
    Q_Total_Custo.AfterOpen = [this](data::DataSet& ds) { Q_Total_CustoAfterOpen(ds); };
}

// Binds both queries to the current item and opens them again. Rows are selected by material,
// warehouse and invoice. The total query also gets the item's own discount. Adiciona1Click calls
// this after the dialog, and Q_Objeto_Custo_EmpenhoAfterInsert relies on the total parameters left
// bound here.
void TF_NotasEntradaDetalheItem::AbreDistribuicao()
{
    Q_Objeto_Custo_Empenho.Close();
    Q_Objeto_Custo_Empenho.ParamByName(QStringLiteral("almoxarifado")).SetAsFloat(num("CODIGO_ALMOXARIFADO"));
    Q_Objeto_Custo_Empenho.ParamByName(QStringLiteral("material")).SetAsFloat(num("CODIGO_MATERIAL"));
    Q_Objeto_Custo_Empenho.ParamByName(QStringLiteral("sequencial_nota_entrada")).SetAsFloat(num("SEQUENCIAL_NOTA_ENTRADA"));
    Q_Objeto_Custo_Empenho.Open();
    Q_Total_Custo.Close();
    // The discount is passed from the dataset, so a value not yet stored already counts. If it, or
    // a discount on another item of the invoice, is above zero, no share of the invoice discount
    // is deducted. Otherwise the share is proportional: goods of 200 on an invoice base of 1000
    // with a discount of 50 give 50 * (200 * 100 / 1000) / 100 = 10. With an item total of 200, no
    // extra expenses, freight of 5 and 95 already distributed, A_DISTRIBUIR is 200 + 5 - 10 - 95 =
    // 100.
    Q_Total_Custo.ParamByName(QStringLiteral("valor_desconto")).SetAsFloat(num("VALOR_DESCONTO_ITEM"));
    Q_Total_Custo.ParamByName(QStringLiteral("material")).SetAsFloat(num("CODIGO_MATERIAL"));
    Q_Total_Custo.ParamByName(QStringLiteral("nota_entrada")).SetAsFloat(num("SEQUENCIAL_NOTA_ENTRADA"));
    // The distributed amount is summed by the database, so it counts stored rows and not a row
    // that is still only in the cache of Q_Objeto_Custo_Empenho.
    Q_Total_Custo.Open();
}

void TF_NotasEntradaDetalheItem::b_modify_obj_custo_empenhoClick(QObject*)
{
    // The enabled state is tested again here. It is set by Q_Objeto_Custo_EmpenhoAfterOpen and is
    // false while there is no row, so the dialog is not asked to change a row that does not exist.
    if (!b_modify_obj_custo_empenho->isEnabled() || !F_NotasEntradaDetalheItemObjetoCustoDetalhe) return;
    F_NotasEntradaDetalheItemObjetoCustoDetalhe->AlteraRegistro(Q_Objeto_Custo_Empenho);
}

// A new row through the same dialog, offered what is still to distribute.
void TF_NotasEntradaDetalheItem::Adiciona1Click(QObject*)
{
    // Needs the dialog to exist and the rows to be open, but not a row to be present, as this is
    // how the first one comes in.
    if (!F_NotasEntradaDetalheItemObjetoCustoDetalhe || !Q_Objeto_Custo_Empenho.Active()) return;
    F_NotasEntradaDetalheItemObjetoCustoDetalhe->NovoRegistro(Q_Objeto_Custo_Empenho);
    // Reads rows and totals again however the dialog ended. The reopening also runs the AfterOpen
    // handler, which enables the change button once a first row exists.
    AbreDistribuicao();
}

// Gives a new row the three keys that tie it to the item and proposes the amount still to be
// distributed as its value.
void TF_NotasEntradaDetalheItem::Q_Objeto_Custo_EmpenhoAfterInsert(data::DataSet& DataSet)
{
    DataSet.FieldByName(QStringLiteral("CODIGO_MATERIAL")).SetAsFloat(num("CODIGO_MATERIAL"));
    DataSet.FieldByName(QStringLiteral("CODIGO_ALMOXARIFADO")).SetAsFloat(num("CODIGO_ALMOXARIFADO"));
    DataSet.FieldByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).SetAsFloat(num("SEQUENCIAL_NOTA_ENTRADA"));
    // Reopened without binding, so it runs with the parameters of the last AbreDistribuicao. The
    // reopening is what brings in rows stored since then.
    Q_Total_Custo.Close();
    Q_Total_Custo.Open();
    const data::Field* resto = Q_Total_Custo.FindField(QStringLiteral("A_DISTRIBUIR"));
    // Only a positive remainder is proposed. With 195 to cover and 120 distributed the row starts
    // at 75. With 195 or more distributed VALOR is left as the insert made it.
    if (resto && !resto->IsNull() && resto->AsFloat() > 0) DataSet.FieldByName(QStringLiteral("VALOR")).SetAsFloat(resto->AsFloat());
}

// Double click and menu go through the button's Click, so all three ways share one handler and its
// enabled test.
void TF_NotasEntradaDetalheItem::DBGrid1DblClick(QObject*) { b_modify_obj_custo_empenho->Click(); }
void TF_NotasEntradaDetalheItem::Modifica1Click(QObject*) { b_modify_obj_custo_empenho->Click(); }

// Runs at each opening, because both the formats and the button state depend on the dataset just
// opened.
void TF_NotasEntradaDetalheItem::Q_Objeto_Custo_EmpenhoAfterOpen(data::DataSet& DataSet)
{
    struct Formato { const char* campo; const char* mascara; };
    // FindField gives null for a column the query does not have, and such a format is skipped, so
    // a mask may be listed here without the column being selected.
    for (const Formato& f : {Formato{"Valor", ",0.00"}, Formato{"quantidade_combustivel", "##,###,##0.00"}, Formato{"km_atual", "##,###,##0"}})
        if (data::Field* campo = DataSet.FindField(QString::fromLatin1(f.campo))) campo->DisplayFormat = QString::fromLatin1(f.mascara);
    b_modify_obj_custo_empenho->setEnabled(!DataSet.IsEmpty());
}

// Formats the two totals with thousands separators and two decimals. Only the display changes, and
// the values used for the proposed remainder keep their precision.
void TF_NotasEntradaDetalheItem::Q_Total_CustoAfterOpen(data::DataSet& DataSet)
{
    for (const char* c : {"Valor_Distribuido", "A_Distribuir"})
        if (data::Field* f = DataSet.FindField(QString::fromLatin1(c))) f->DisplayFormat = QStringLiteral(",0.00");
}

// Completes the row and then checks it, in this order: id and item keys, cost object against the
// account, budget, and finally the asset. A refusal shows its message and throws Abort, which
// leaves the handler before the row is posted.
void TF_NotasEntradaDetalheItem::Q_Objeto_Custo_EmpenhoBeforePost(data::DataSet& DataSet)
{
    auto f = [&DataSet](const char* c) -> data::Field& { return DataSet.FieldByName(QString::fromLatin1(c)); };
    // Null and 0 are treated alike, as a key that has not been filled in.
    auto zero = [&f](const char* c) { return f(c).IsNull() || f(c).AsFloat() == 0; };
    auto recusa = [](const QString& m) {
        ui::MessageDlg(m, ui::MsgDlgType::Error, ui::mbOK);
        throw data::Abort();
    };
    // The id is drawn only if the row has none. A row refused further down keeps the id it was
    // given, so posting it again does not draw a second one.
    if (zero("ID_OBJETO_CUSTO_ITEM_ENTRADA"))
        f("ID_OBJETO_CUSTO_ITEM_ENTRADA").SetAsFloat(U_NORVA::ProximoValorSequencia(QStringLiteral("norva_mat.sq_objeto_custo_item_entrada")));
    // The material counts as missing when it is null or blank text. Unlike the two keys below, a
    // material code of 0 is kept.
    if (f("CODIGO_MATERIAL").IsNull() || f("CODIGO_MATERIAL").AsString().trimmed().isEmpty())
        f("CODIGO_MATERIAL").SetAsFloat(num("codigo_material"));
    if (zero("Codigo_Almoxarifado")) f("Codigo_Almoxarifado").SetAsFloat(num("codigo_almoxarifado"));
    if (zero("SEQUENCIAL_NOTA_ENTRADA")) f("SEQUENCIAL_NOTA_ENTRADA").SetAsFloat(num("sequencial_nota_entrada"));

    TF_NotasEntradaDetalheItemObjetoCustoDetalhe* dlg = F_NotasEntradaDetalheItemObjetoCustoDetalhe;
    // The account and budget checks apply only under the unified chart of accounts. Without the
    // dialog or with another setting the code goes straight on to the asset.
    if (dlg && dlg->plano_contas_unificado == 1) {
        // Has to come before Q_ContaContabil is read, as the tests below work on the account of
        // this row's budget. A row without a budget is looked up with 0.
        dlg->verifica_conta_contabil(f("CODIGO_EMPENHO").IsNull() ? 0.0 : f("CODIGO_EMPENHO").AsFloat());
        data::Query& conta = dlg->Q_ContaContabil;
        // A closed or empty account query reads as 0 for every column. With no account found the
        // cost object is therefore not checked against a list, and it is cleared further down,
        // because possui_centro_custo is 0 too.
        auto valorConta = [&conta](const char* c) {
            return conta.Active() && !conta.IsEmpty() ? conta.FieldByName(QString::fromLatin1(c)).AsFloat() : 0.0;
        };
        // If the account has a list of cost objects, the row's object must be active and linked to
        // that account.
        if (valorConta("possui_objeto_custo") >= 1) {
            data::Query q;
            q.SQL.SetText(QStringLiteral("SELECT /*PRG# 6775*/ 1 FROM NORVA_GER.OBJETO_CUSTO O "
                                         "JOIN norva_fis.conta_contabil_objeto_custo CO ON CO.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO "
                                         "WHERE O.ATIVO = 1 AND CO.CODIGO_CONTA_CONTABIL = :codigo_conta_contabil "
                                         "AND O.codigo_objeto_custo = :codigo_objeto_custo"));
            q.ParamByName(QStringLiteral("codigo_conta_contabil")).SetAsFloat(valorConta("codigo_conta_contabil"));
            // The raw value is passed so that a missing cost object stays null. Null equals
            // nothing in SQL, so the query is empty and the row is refused instead of being looked
            // up as object 0.
            q.ParamByName(QStringLiteral("codigo_objeto_custo")).setValue(f("codigo_objeto_custo").value());
            q.Open();
            if (q.IsEmpty()) recusa(QStringLiteral("Objeto de Custo não permitido para esta Conta Contábil! Verificar Tabela de Rateio! "));
        }
        // An account without cost centres takes no cost object, so one that was entered is removed
        // without a message. This comes after the check above, which has to see the object as
        // entered.
        if (valorConta("possui_centro_custo") == 0 && !f("codigo_objeto_custo").IsNull()) f("codigo_objeto_custo").Clear();
        // A given budget must be active, of financial type 1, in a group of type D or I, and have
        // an account for which POSSUI_FILHOS returns 0. That account must belong to the invoice's
        // company or to a company that has it as a branch. A row without a budget skips this
        // check.
        if (!f("CODIGO_EMPENHO").IsNull()) {
            data::Query q;
            q.SQL.SetText(QStringLiteral(R"(SELECT /*PRG# 6775*/ 1
  FROM NORVA_GER.EMPENHO E
  JOIN NORVA_GER.GRUPO_EMPENHO G ON G.CODIGO_GRUPO_EMPENHO = E.CODIGO_GRUPO_EMPENHO
  JOIN norva_fis.conta_contabil cc ON cc.conta = E.CODIGO_EMPENHO
 WHERE E.CODIGO_EMPENHO = :CODIGO_EMPENHO AND E.ATIVO = 1 AND E.TIPO_EMPENHO_FINANCEIRO = 1 AND G.TIPO IN ('D', 'I')
   AND (cc.codigo_empresa = :empresa OR cc.codigo_empresa IN (SELECT F.CODIGO_EMPRESA FROM norva_fis.filial F
                                                               WHERE F.codigo_empresa_filial = :empresa))
   AND NORVA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(cc.codigo_conta_contabil) = 0)"));
            q.ParamByName(QStringLiteral("CODIGO_EMPENHO")).SetAsFloat(f("CODIGO_EMPENHO").AsFloat());
            q.ParamByName(QStringLiteral("empresa")).SetAsFloat(numNota("codigo_empresa"));
            q.Open();
            if (q.IsEmpty())
                recusa(QStringLiteral("Conta Contábil inválida ou não visível no Módulo Financeiro! É necessário configurá-la no "
                                      "cadastro de Plano de Contas! "));
        }
    }
    // The asset is entered by its code, which comes from the joined table, while the row stores
    // id_bem. The code is translated here because the insert and update statements write only the
    // id.
    if (data::Field* bem = DataSet.FindField(QStringLiteral("codigo_bem")); bem && !bem->IsNull() && !bem->AsString().trimmed().isEmpty())
        f("id_bem").SetAsVariant(U_NORVA::BuscaValor(QStringLiteral("norva_fis.bem"), QStringLiteral("id_bem"), QStringLiteral("codigo_bem"),
                                                     QString(), bem->AsString()));
}

// Compares the stored rows with the value the item should distribute. Returning normally means
// that they agree or that the item has no goods value. Otherwise it shows both amounts and throws
// Abort, which stops the caller.
void TF_NotasEntradaDetalheItem::Verifica_Rateio()
{
    if (num("valor_mercadoria") == 0) return;
    // Runs before the item's amounts are read, so the comparison works with the values it leaves
    // in the item.
    Valor_Total(nullptr);
    // The discount share is deducted only if the invoice has a discount and a positive base of
    // products plus services to spread it over.
    const bool semDesconto = numNota("Descontos") <= 0 || numNota("Total_produtos") + numNota("valor_servico") <= 0;
    const double item = semDesconto ? num("VALOR_TOTAL") : num("VALOR_TOTAL") - num("DESCONTO_NOTA");
    // With VALOR_TOTAL 200, a discount share of 10, freight of 5 and extra expenses of 3, the rows
    // must add up to 198. Without an invoice discount they must add up to 208.
    const double esperado = item + num("VALOR_FRETE") + num("DESPESAS_ACESSORIAS");
    const QString mascara = QStringLiteral("##,###,###,##0.00");
    const bool semValor = num("VALOR_TOTAL") == 0;
    const QString textoEsperado = semValor ? QString() : data::formatFloat(mascara, esperado);

    data::Query q;
    q.SQL.Add(QStringLiteral("SELECT /*PRG# 6775*/ NVL(SUM(VALOR),0) TOTAL FROM NORVA_MAT.OBJETO_CUSTO_ITEM_ENTRADA "));
    q.SQL.Add(QStringLiteral(" WHERE SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada"));
    q.SQL.Add(QStringLiteral("  and  codigo_material = :codigo_material"));
    q.SQL.Add(QStringLiteral("  and  codigo_almoxarifado = :codigo_almoxarifado"));
    // The keys for the sum are taken from the current distribution row and not from the item. With
    // no row, or with a null key, 0 is bound.
    const bool linhas = Q_Objeto_Custo_Empenho.Active() && !Q_Objeto_Custo_Empenho.IsEmpty();
    for (const char* p : {"sequencial_nota_entrada", "codigo_material", "codigo_almoxarifado"}) {
        const data::Field* campo = linhas ? Q_Objeto_Custo_Empenho.FindField(QString::fromLatin1(p)) : nullptr;
        q.ParamByName(QString::fromLatin1(p)).SetAsFloat(campo && !campo->IsNull() ? campo->AsFloat() : 0.0);
    }
    q.Open();
    // A SUM without GROUP BY gives exactly one row, and NVL turns the sum of no rows into 0, so
    // TOTAL can be read without testing for an empty result.
    const double distribuido = q.FieldByName(QStringLiteral("TOTAL")).AsFloat();
    // Cents decide; an item without value has no expected text and never matches.
    if (!semValor && centavos(distribuido) == centavos(esperado)) return;
    ui::MessageDlg(QStringLiteral("O total do rateio custo ( ") + data::formatFloat(mascara, distribuido)
                       + QStringLiteral(" ) não confere com o ") + QStringLiteral("\r\n") + QStringLiteral("valor da nota ( ")
                       + textoEsperado + QStringLiteral(" ) !"),
                   ui::MsgDlgType::Error, ui::mbOK);
    // Called before the Abort, since nothing after the throw runs.
    EditaItem();
    throw data::Abort();
}

}  // namespace invoices
