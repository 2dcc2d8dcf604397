// The item's average unit cost: what the item costs in stock over the whole chain of
// complementary invoices, and the credit boxes that decide which taxes leave the cost.

#include "invoices/U_NotasEntradaDetalheItem.h"

#include "invoices/U_NotasEntrada.h"

#include "framework/U_NORVA.h"

#include "platform/ui/Dialogs.h"

#include <set>

namespace invoices {

namespace data = platform::data;
namespace ui = platform::ui;

namespace {

// Computes the item's VALOR_UNITARIO as total cost divided by total quantity over a chain of
// complementary invoices. MontaCustoMedio must run first, since it sets the queries and the box
// handlers. A click on a credit box goes through Credito, which stores the flag in the row and
// calls Valor_Unitario. That method walks forward to the end of the chain, then back, adding each
// invoice's cost through CalculaCustoItem. The invoice on screen is costed from the row being
// edited, the others from the database. Missing and null columns count as 0 throughout.
double valor(const data::DataSet& ds, const char* name)
{
    const data::Field* f = ds.FindField(QString::fromLatin1(name));
    return f && !f->IsNull() ? f->AsFloat() : 0.0;
}

// The chain's step from one invoice: the next (or previous) invoice's key, company, party and
// return flag.
struct Elo {
    // cliFor depends on devolucao: it is the supplier when the flag is 0 and the customer
    // otherwise, so the two must be replaced together.
    double sequencial = 0, empresa = 0, cliFor = 0, devolucao = 0;
};

}  // namespace

void TF_NotasEntradaDetalheItem::MontaCustoMedio()
{
    // Here ne is the current invoice and ne2 the complements that name its number and series. The
    // :devolucao parameter, from the current invoice, chooses which party column is compared,
    // while cod_cli_for follows the category of the invoice found.
    Q_NF_Complementar.SQL.SetText(QStringLiteral(
        "select ne2.sequencial_nota_entrada, ne2.codigo_empresa, ne2.nota_entrada, ne2.serie,"
        "       ne2.codigo_fornecedor, ne2.codigo_cliente,"
        "       case when nvl(c.devolucao, 0) = 0 then ne2.codigo_fornecedor else ne2.codigo_cliente end cod_cli_for,"
        "       nvl(c.devolucao, 0) devolucao"
        "  from norva_mat.nota_entrada ne, norva_mat.nota_entrada ne2, norva_mat.categoria_nota_entrada c"
        " where ne.sequencial_nota_entrada = :sequencial_nota_entrada"
        "   and ne.codigo_empresa = :empresa"
        "   and ne2.nota_complemento = ne.nota_entrada"
        "   and ne2.serie_complemento = ne.serie"
        "   and c.sequencial_categoria_entrada = ne2.sequencial_categoria_entrada"
        "   and (case when :devolucao = 0 then ne2.codigo_fornecedor else ne2.codigo_cliente end) = :cli_for"
        " order by ne2.sequencial_nota_entrada"));
    // The reverse step: ne2 is now the current invoice and ne the one it complements. The output
    // columns Elo needs have the same names as in the forward query, so one function can read
    // both.
    Q_NF_Origem.SQL.SetText(QStringLiteral(
        "select ne.sequencial_nota_entrada, ne.codigo_empresa, ne.nota_entrada, ne.serie,"
        "       case when nvl(c.devolucao, 0) = 0 then ne.codigo_fornecedor else ne.codigo_cliente end cod_cli_for,"
        "       nvl(c.devolucao, 0) devolucao"
        "  from norva_mat.nota_entrada ne, norva_mat.nota_entrada ne2, norva_mat.categoria_nota_entrada c"
        " where ne2.sequencial_nota_entrada = :sequencial_nota_entrada"
        "   and ne2.codigo_empresa = :empresa"
        "   and ne.nota_entrada = ne2.nota_complemento"
        "   and ne.serie = ne2.serie_complemento"
        "   and c.sequencial_categoria_entrada = ne.sequencial_categoria_entrada"
        "   and (case when :devolucao = 0 then ne.codigo_fornecedor else ne.codigo_cliente end) = :cli_for"
        " order by ne.sequencial_nota_entrada"));
    // The _nota aliases are the names CalculaCustoItem reads when it takes the invoice's totals
    // from the row, so renaming one turns that total into 0 without an error.
    Q_NF_Item.SQL.SetText(QStringLiteral(
        "select ne.codigo_indice, ne.data_emissao, ne.codigo_empresa, ne.total_produtos total_produtos_nota,"
        "       ne.descontos descontos_nota, ne.despesas_acessorias despesas_acessorias_nota, ne.frete frete_nota, ie.*"
        "  from norva_mat.nota_entrada ne"
        "  join norva_mat.item_entrada ie on ie.sequencial_nota_entrada = ne.sequencial_nota_entrada"
        " where ne.sequencial_nota_entrada = :sequencial_nota_entrada"
        "   and ie.codigo_material = :codigo_material"));

    cbIcms->SetCaption(QStringLiteral("ICMS(-)"));
    cbIpi->SetCaption(QStringLiteral("IPI(+)"));
    cbPis->SetCaption(QStringLiteral("PIS(-)"));
    cbCofins->SetCaption(QStringLiteral("COFINS(-)"));
    CBICMSST->SetCaption(QStringLiteral("ICMS ST(+)"));
    cbIcms->OnClick = ui::method(this, &TF_NotasEntradaDetalheItem::cbIcmsClick);
    cbIpi->OnClick = ui::method(this, &TF_NotasEntradaDetalheItem::cbIpiClick);
    cbPis->OnClick = ui::method(this, &TF_NotasEntradaDetalheItem::cbPisClick);
    cbCofins->OnClick = ui::method(this, &TF_NotasEntradaDetalheItem::cbCofinsClick);
    CBICMSST->OnClick = ui::method(this, &TF_NotasEntradaDetalheItem::CBICMSSTClick);
}

// Returns the row's total cost, not its unit cost, and adds its quantity to Quantidade instead of
// replacing it, so that the caller can divide once after the whole chain.
double TF_NotasEntradaDetalheItem::CalculaCustoItem(const data::DataSet& row, double& Quantidade,
                                                    const data::DataSet* totais)
{
    // The invoice's totals: the row's own copies, or the invoice row itself for this invoice.
    const auto total = [&](const char* daLinha, const char* daNota) {
        return totais ? valor(*totais, daNota) : valor(row, daLinha);
    };
    Quantidade += valor(row, "QUANTIDADE_UND");
    const double mercadoria = valor(row, "VALOR_MERCADORIA");
    const double produtos = total("TOTAL_PRODUTOS_NOTA", "TOTAL_PRODUTOS");
    // The item's percentage of the invoice's goods, used to share out invoice-level amounts: 200
    // out of 1000 gives 20, so an invoice discount of 50 costs this item 10. A zero goods total
    // gives a share of 0 and avoids the division.
    const double s = produtos != 0 ? mercadoria * 100 / produtos : 0.0;
    const double d = total("DESCONTOS_NOTA", "DESCONTOS") * s / 100;
    const double a = total("DESPESAS_ACESSORIAS_NOTA", "DESPESAS_ACESSORIAS") * s / 100;
    const double f = total("FRETE_NOTA", "FRETE") * s / 100;
    const double percDesconto = valor(row, "PERCENTUAL_DESCONTO");
    // A percentage takes precedence over the stored amount: 5% on 200 gives 10 whatever
    // VALOR_DESCONTO holds. The surcharge below follows the same rule.
    const double r = percDesconto != 0 ? percDesconto * mercadoria / 100 : valor(row, "VALOR_DESCONTO");
    const double percAcrescimo = valor(row, "PERCENTUAL_ACRESCIMO");
    const double g = percAcrescimo != 0 ? percAcrescimo * mercadoria / 100 : valor(row, "VALOR_ACRESCIMO");
    const double i = valor(row, "CREDITA_IPI") == 1 ? mercadoria * valor(row, "IPI") / 100 : 0.0;
    double icms = 0;
    if (valor(row, "CREDITA_ICMS") == 1 && valor(row, "LIBERADO_VALOR_ICMS_NFE") == 1) {
        // A value freed and typed by hand is the ICMS of the purchase: that one is credited.
        icms = valor(row, "VALOR_ICMS_NFE");
    } else if (valor(row, "CREDITA_ICMS") == 1) {
        // The base is the goods less both discounts plus the surcharge; freight and other expenses
        // stay out of it. With goods 200 and discounts of 10 and 10, N is 180; a reduction of 50
        // leaves B at 90, and a rate of 18 gives 16.2.
        const double N = mercadoria - d - r + g;
        const double B = N - N * valor(row, "REDUCAO_ICMS") / 100;
        icms = B != 0 ? valor(row, "ICMS") * B / 100 : N * valor(row, "ICMS") / 100;
    }
    // PIS and COFINS are taken as the amounts stored in the row; the flags only decide whether
    // they leave the cost.
    const double pis = valor(row, "CREDITA_PIS") == 1 ? valor(row, "VALOR_PIS_NFE") : 0.0;
    const double cofins = valor(row, "CREDITA_COFINS") == 1 ? valor(row, "VALOR_COFINS_NFE") : 0.0;
    // The ICMS-ST enters the cost only while its box "ICMS ST(+)" is ticked.
    const double t = valor(row, "CREDITA_ICMS_ST") == 1 ? valor(row, "VALOR_ICMS_ST") : 0.0;
    // The DIFAL as the row holds it.
    const double v = valor(row, "CREDITA_DIFERENCIAL_ALIQUOTA") == 1 ? valor(row, "VALOR_DIFERENCIAL_ALIQUOTA") : 0.0;
    // Credits and discounts lower the cost; surcharge, expenses, freight, ICMS-ST and DIFAL raise
    // it. With goods 200, IPI 20 not credited, ICMS 16.2, discounts 10 and 10 and expenses 5, the
    // result is 188.8.
    return valor(row, "VALOR_IPI") + mercadoria - i - icms - pis - cofins + g - r - d + a + f + t + v;
}

void TF_NotasEntradaDetalheItem::Valor_Unitario(QObject*)
{
    data::Query& item = Item();
    const data::DataSet* nota = Nota();
    // The invoice is dereferenced from here on, also inside CustoDestaNota, which relies on this
    // check.
    if (!nota || !item.Active()) return;
    const auto estado = item.State();
    if (estado != data::DataSetState::Edit && estado != data::DataSetState::Insert) return;

    const double S0 = valor(*nota, "SEQUENCIAL_NOTA_ENTRADA");
    const QVariant dev = U_NORVA::BuscaValor(QStringLiteral("Norva_Mat.Categoria_Nota_Entrada"),
                                             QStringLiteral("nvl(Devolucao,0)"),
                                             QStringLiteral("Sequencial_Categoria_Entrada"), QString(),
                                             valor(*nota, "SEQUENCIAL_CATEGORIA_ENTRADA"));
    Elo elo{S0, valor(*nota, "CODIGO_EMPRESA"), 0, dev.isNull() ? 0.0 : dev.toDouble()};
    elo.cliFor = elo.devolucao != 0 ? valor(*nota, "CODIGO_CLIENTE") : valor(*nota, "CODIGO_FORNECEDOR");

    // Moves elo one invoice along, using the query's first row, the lowest sequence number. When
    // nothing is found elo is left untouched, so after the forward walk it still points at the
    // last invoice, where the way back begins.
    const auto passo = [&elo](data::Query& q) {
        q.Close();
        q.ParamByName(QStringLiteral("empresa")).SetAsFloat(elo.empresa);
        q.ParamByName(QStringLiteral("sequencial_nota_entrada")).SetAsFloat(elo.sequencial);
        q.ParamByName(QStringLiteral("devolucao")).SetAsFloat(elo.devolucao);
        q.ParamByName(QStringLiteral("cli_for")).SetAsFloat(elo.cliFor);
        q.Open();
        if (q.IsEmpty()) return false;
        elo = Elo{valor(q, "SEQUENCIAL_NOTA_ENTRADA"), valor(q, "CODIGO_EMPRESA"), valor(q, "COD_CLI_FOR"),
                  valor(q, "DEVOLUCAO")};
        return true;
    };
    // An invoice met a second time means the chain closes on itself: the walk stops there.
    const auto ciclo = [](double sequencial) {
        ui::MessageDlg(QStringLiteral("A cadeia de notas complementares volta à nota de sequencial %1. O custo médio "
                                      "considera as notas até esse ponto.")
                           .arg(sequencial, 0, 'f', 0),
                       ui::MsgDlgType::Warning, ui::mbOK);
    };

    // Forward to the last complement of the chain.
    std::set<double> vistas{S0};
    for (;;) {
        // Kept so that a loop can be undone: in 10, 11, 12, 10 the second 10 stops the walk and
        // elo returns to 12, the last invoice not seen before.
        const Elo antes = elo;
        if (!passo(Q_NF_Complementar)) break;
        if (!vistas.insert(elo.sequencial).second) {
            ciclo(elo.sequencial);
            elo = antes;
            break;
        }
    }

    // Back again, adding up every invoice's row of this material.
    double C = 0, Q = 0;
    bool contouEsta = false;
    // The way back passes through the same invoices, so the marks of the forward walk would stop
    // it at its first step.
    vistas.clear();
    for (;;) {
        vistas.insert(elo.sequencial);
        // The invoice on screen is not read from the table, because its row may hold values that
        // have not been saved yet.
        if (elo.sequencial != S0) {
            Q_NF_Item.Close();
            Q_NF_Item.ParamByName(QStringLiteral("sequencial_nota_entrada")).SetAsFloat(elo.sequencial);
            Q_NF_Item.ParamByName(QStringLiteral("codigo_material")).SetAsFloat(num("CODIGO_MATERIAL"));
            Q_NF_Item.Open();
            // An invoice without this material adds neither cost nor quantity, but the walk
            // continues through it.
            if (!Q_NF_Item.IsEmpty()) C += CalculaCustoItem(Q_NF_Item, Q);
            Q_NF_Item.Close();
        } else {
            C += CustoDestaNota(Q);
            contouEsta = true;
        }
        // The walk does not end at the starting invoice: it goes on to the invoices that one
        // complements.
        if (!passo(Q_NF_Origem)) break;
        if (vistas.count(elo.sequencial)) {
            ciclo(elo.sequencial);
            break;
        }
    }
    // A chain whose way back misses this invoice still costs this item.
    if (!contouEsta) C += CustoDestaNota(Q);

    // With no quantity the total itself becomes the unit cost, which avoids a division by zero.
    // Otherwise a cost of 188.8 over 4 units gives 47.2.
    if (Q == 0) Q = 1;
    PoeValor("VALOR_UNITARIO", C / Q);
}

double TF_NotasEntradaDetalheItem::CustoDestaNota(double& Quantidade)
{
    const data::DataSet* nota = Nota();
    data::Query& item = Item();
    const std::pair<const char*, const char*> copia[] = {{"CODIGO_EMPRESA", "CODIGO_EMPRESA"},
                                                         {"TOTAL_PRODUTOS_NOTA", "TOTAL_PRODUTOS"},
                                                         {"DESCONTOS_NOTA", "DESCONTOS"},
                                                         {"DESPESAS_ACESSORIAS_NOTA", "DESPESAS_ACESSORIAS"},
                                                         {"FRETE_NOTA", "FRETE"}};
    // Copies the invoice's totals into the item row where it has such columns. The calculation
    // below does not depend on these copies, since it receives the invoice itself.
    for (const auto& [destino, origem] : copia)
        if (item.FindField(QString::fromLatin1(destino))) PoeValor(destino, valor(*nota, origem));
    // The DIFAL added to the cost is the one of the item's values now, not the last one stored.
    if (valor(item, "CREDITA_DIFERENCIAL_ALIQUOTA") == 1) CalculaDiferencialAliquotaItem();
    return CalculaCustoItem(item, Quantidade, nota);
}

// ---- credit boxes -------------------------------------------------------------------------------

void TF_NotasEntradaDetalheItem::Credito(ui::DBCheckBox* box)
{
    data::Query& item = Item();
    if (!item.Active()) return;
    const auto estado = item.State();
    if (estado != data::DataSetState::Edit && estado != data::DataSetState::Insert) return;
    // The flag must be in the row before the cost is recalculated, because CalculaCustoItem reads
    // the row and not the box. The column name comes from the box's own binding.
    PoeValor(box->DataField().toLatin1().constData(), box->Checked() ? 1 : 0);
    Valor_Unitario(box);
}

void TF_NotasEntradaDetalheItem::cbIcmsClick(QObject*) { Credito(cbIcms); }
void TF_NotasEntradaDetalheItem::cbIpiClick(QObject*) { Credito(cbIpi); }
void TF_NotasEntradaDetalheItem::CBICMSSTClick(QObject*) { Credito(CBICMSST); }

void TF_NotasEntradaDetalheItem::cbPisClick(QObject*)
{
    Credito(cbPis);
    // Credito returns silently when the item is not being edited, so the state is tested again
    // before the rate is written. The rate can follow the recalculation because the cost does not
    // use ALIQUOTA_PIS.
    if (!EmEdicao()) return;
    PoeValor("ALIQUOTA_PIS", num("CREDITA_PIS") == 1 ? num("ALIQUOTA_PERCENTUAL_PIS") : 0.0);
}

void TF_NotasEntradaDetalheItem::cbCofinsClick(QObject*)
{
    Credito(cbCofins);
    if (!EmEdicao()) return;
    // An unticked box sets the rate to 0; ticking it again restores it from
    // ALIQUOTA_PERCENTUAL_COFINS, which is left unchanged here.
    PoeValor("ALIQUOTA_COFINS", num("CREDITA_COFINS") == 1 ? num("ALIQUOTA_PERCENTUAL_COFINS") : 0.0);
}

bool TF_NotasEntradaDetalheItem::EmEdicao() const
{
    const data::Query& item = Item();
    return item.Active() &&
           (item.State() == data::DataSetState::Edit || item.State() == data::DataSetState::Insert);
}

}  // namespace invoices
