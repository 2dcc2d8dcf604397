// The ICMS tab's base, value and deferral exits, the remittance-note field and the taxable
// quantity of a material.

#include "invoices/U_NotasEntradaDetalheItem.h"

#include "invoices/U_NotasEntrada.h"
#include "invoices/U_NotasEntradaDetalhe.h"

#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/ui/Dialogs.h"

namespace invoices {

namespace data = platform::data;
namespace ui = platform::ui;

namespace {

// The outgoing storage remittances of the invoice's supplier that carry the item's material.
const char* const kRemessas = "NORVA_MAT.NOTA_SAIDA NS, NORVA_VEN.CATEGORIA_PEDIDO CP, NORVA_FIN.CLIENTE CL, "
                              "NORVA_MAT.FORNECEDOR FR, NORVA_VEN.ITEM_SAIDA_PRODUTO I, NORVA_VEN.PRODUTO PR ";
// An outgoing note is addressed to a customer, while the inbound invoice knows only a supplier.
// The two meet through ID_ENTIDADE, so a note counts only when its customer and the invoice's
// supplier are the same entity. The typed lookup binds :FORNECEDOR and :MATERIAL as parameters,
// and the search button replaces the same two names in the text, so renaming one here means
// changing both places.
const char* const kCondicaoRemessa =
    "NS.SITUACAO = 'I' AND CP.SEQUENCIAL_CATEGORIA_PEDIDO = NS.SEQUENCIAL_CATEGORIA_PEDIDO"
    " AND CP.REMESSA_ARMAZENAGEM = 1 AND CL.CODIGO_CLIENTE = NS.CODIGO_CLIENTE"
    " AND FR.CODIGO_FORNECEDOR = :FORNECEDOR AND CL.ID_ENTIDADE = FR.ID_ENTIDADE"
    " AND I.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA AND PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO"
    " AND PR.CODIGO_MATERIAL = :MATERIAL";

}  // namespace

void TF_NotasEntradaDetalheItem::MontaValores()
{
    // The base is remembered on entry because DBEdit4Exit compares it with the value found on
    // leaving. Without this step the exit would compare against the base of an earlier visit.
    DBEdit4->OnEnter = [this](QObject*) { base_Old = num("BASE_CALCULO_ICMS"); };
    DBEdit4->OnExit = ui::method(this, &TF_NotasEntradaDetalheItem::DBEdit4Exit);
    DBEdit5->OnExit = ui::method(this, &TF_NotasEntradaDetalheItem::DBEdit5Exit);
    edtIcmsDiferido->OnExit = ui::method(this, &TF_NotasEntradaDetalheItem::edtIcmsDiferidoExit);
    edtNotaRemessa->OnExit = ui::method(this, &TF_NotasEntradaDetalheItem::edtNotaRemessaExit);
    btnNotaRemessa->OnClick = ui::method(this, &TF_NotasEntradaDetalheItem::btnNotaRemessaClick);
    LigaF3(edtNotaRemessa, btnNotaRemessa);
    DBLCBFormatoICMSST->OnChange = ui::method(this, &TF_NotasEntradaDetalheItem::DBLCBFormatoICMSSTCloseUp);
}

void TF_NotasEntradaDetalheItem::DBLCBFormatoICMSSTCloseUp(QObject*) { ReavaliaSituacao(); }
void TF_NotasEntradaDetalheItem::DBLCBFormatoICMSSTExit(QObject*) { ReavaliaSituacao(); }

// Copies the grid rows of the purchase order lines to the invoice item with a single INSERT ...
// SELECT. The orders are those linked to the invoice in ordem_compra_entregue, narrowed to lines
// of the item's material. Each copied row draws its own key from the sequence, and when no order
// line matches, nothing is inserted. The item needs its SEQUENCIAL_ITEM_ENTRADA beforehand, as the
// new rows point to it.
void TF_NotasEntradaDetalheItem::Verifica_Insercao_Automatica()
{
    data::Query q;
    q.SQL.SetText(QStringLiteral(
        "INSERT /*PRG# 6775*/ INTO norva_mat.item_entrada_grade (id_item_entrada_grade, sequencial_item_entrada,"
        " t1, t2, t3, t4, t5, t6, t7, t8, t9, t10, destino, tipo)"
        " SELECT norva_mat.sq_item_entrada_grade.nextval, :sequencial_item_entrada,"
        "        icg.t1, icg.t2, icg.t3, icg.t4, icg.t5, icg.t6, icg.t7, icg.t8, icg.t9, icg.t10, icg.destino, icg.tipo"
        "   FROM norva_mat.item_compra_grade icg, norva_mat.item_compra ic, norva_mat.ordem_compra_entregue oc"
        "  WHERE icg.id_item_compra = ic.id_item_compra"
        "    AND ic.numero_ordem_compra = oc.numero_ordem_compra"
        "    AND ic.ano_ordem_compra = oc.ano_ordem_compra"
        "    AND ic.codigo_material = :codigo_material"
        "    AND oc.sequencial_nota_entrada = :sequencial_nota_entrada"));
    q.ParamByName(QStringLiteral("sequencial_item_entrada")).SetAsFloat(num("SEQUENCIAL_ITEM_ENTRADA"));
    q.ParamByName(QStringLiteral("codigo_material")).SetAsFloat(num("CODIGO_MATERIAL"));
    q.ParamByName(QStringLiteral("sequencial_nota_entrada")).SetAsFloat(num("SEQUENCIAL_NOTA_ENTRADA"));
    q.ExecSQL();
}

void TF_NotasEntradaDetalheItem::DBEdit4Exit(QObject*)
{
    Valor_Unitario(this);
    base_New = num("BASE_CALCULO_ICMS");
    ReiniciaSeMudou(base_Old, base_New, {chkLiberadoICMS});
    // The checkbox is read only after ReiniciaSeMudou has been handed it together with the old and
    // new base, so the third argument reflects its state after that call. Moving this line up
    // would evaluate the situation with the earlier tick.
    ReavaliaSituacao(false, false, !chkLiberadoICMS->Checked());
    // The rate differential is recalculated only while the item is being edited and its own base
    // has not been released, that is, while LIBERA_BASE_DIF_ALIQUOTA is 0.
    if (num("LIBERA_BASE_DIF_ALIQUOTA") == 0 && EmEdicao()) CalculaDiferencialAliquotaItem();
}

void TF_NotasEntradaDetalheItem::DBEdit5Exit(QObject*)
{
    Valor_Unitario(this);
    AtualizaIcmsDestacado();
}

void TF_NotasEntradaDetalheItem::edtIcmsDiferidoExit(QObject*)
{
    ReavaliaSituacao(false, false, !chkLiberadoICMS->Checked());
}

// Converts by unit pair: 2500 KG become 2.5 TON, 3 KG become 3000 G, and MC to KG keeps the
// number. In these three pairs a zero or negative quantity gives 0. A pair not listed returns the
// quantity unchanged, so a new unit needs its own line here. Only the item's unit is upper-cased;
// the taxable unit is compared as it comes.
double TF_NotasEntradaDetalheItem::QuantidadeTributavel(const QString& Unidade, const QString& UnidadeTributavel,
                                                        double Quantidade)
{
    const QString u = Unidade.toUpper();
    // The item already in the taxable unit: its quantity needs no conversion (not 0).
    if (u == UnidadeTributavel) return Quantidade;
    if (UnidadeTributavel == QLatin1String("TON") && u == QLatin1String("KG")) return Quantidade > 0 ? Quantidade / 1000 : 0;
    if (UnidadeTributavel == QLatin1String("G") && u == QLatin1String("KG")) return Quantidade > 0 ? Quantidade * 1000 : 0;
    if (UnidadeTributavel == QLatin1String("KG") && u == QLatin1String("MC")) return Quantidade > 0 ? Quantidade : 0;
    return Quantidade;
}

// The taxable unit belongs to the product, so the material code is first turned into the product's
// key. The item supplies its own unit and QUANTIDADE_UND.
double TF_NotasEntradaDetalheItem::ConverteQuantidadeTributavel(double CodigoMaterial)
{
    const QString tributavel = U_NORVA::RetornaUnidadeTributavel(RetornaSequencialProduto(CodigoMaterial));
    return QuantidadeTributavel(str("CODIGO_UNIDADE_MEDIDA"), tributavel, num("QUANTIDADE_UND"));
}

// Resolves the typed note number into SEQUENCIAL_NOTA_SAIDA, the key the item keeps. A number that
// matches no remittance of this supplier and material clears the key, and Abort then stops the
// exit.
void TF_NotasEntradaDetalheItem::edtNotaRemessaExit(QObject*)
{
    data::Query& item = Item();
    data::Field& saida = item.FieldByName(QStringLiteral("SEQUENCIAL_NOTA_SAIDA"));
    const QString numero = edtNotaRemessa->Text().trimmed();
    if (numero.isEmpty()) {
        // An empty number drops the link, but the item enters edit mode only if there is a key to
        // clear. Tabbing through an empty field therefore changes nothing.
        if (!saida.IsNull()) {
            EditaItem();
            saida.Clear();
        }
        return;
    }
    const data::DataSet* nota = Nota();
    const data::Field* fornecedor = nota ? nota->FindField(QStringLiteral("CODIGO_FORNECEDOR")) : nullptr;
    // A missing invoice or supplier goes in as 0, so the parameter has a value in every case.
    const QVariant chave = U_NORVA::BuscaValor(
        QString::fromLatin1(kRemessas), QStringLiteral("NS.SEQUENCIAL_NOTA_SAIDA"), QStringLiteral("NS.NOTA_SAIDA"),
        QString::fromLatin1(kCondicaoRemessa), numero,
        {{QStringLiteral("FORNECEDOR"), fornecedor && !fornecedor->IsNull() ? fornecedor->AsFloat() : 0.0},
         {QStringLiteral("MATERIAL"), num("CODIGO_MATERIAL")}});
    EditaItem();
    if (chave.isNull() || !chave.isValid()) {
        ui::MessageDlg(QStringLiteral("Atenção! Nota Remessa não localizada. Por favor verifique."),
                       ui::MsgDlgType::Information, ui::mbOK);
        saida.Clear();
        throw data::Abort();
    }
    saida.SetAsFloat(chave.toDouble());
}

void TF_NotasEntradaDetalheItem::btnNotaRemessaClick(QObject*)
{
    if (!btnNotaRemessa->isEnabled()) return;
    SetActiveControl(edtNotaRemessa);
    const data::DataSet* nota = Nota();
    const data::Field* fornecedor = nota ? nota->FindField(QStringLiteral("CODIGO_FORNECEDOR")) : nullptr;
    // The search dialog takes SQL text only: the two codes go in as formatted numbers.
    QString condicao = QString::fromLatin1(kCondicaoRemessa);
    // Format 'f' with no decimals keeps long codes whole: 1234567 stays 1234567, where the default
    // format of QString::number would write 1.23457e+06 into the SQL.
    condicao.replace(QStringLiteral(":FORNECEDOR"),
                     QString::number(fornecedor && !fornecedor->IsNull() ? fornecedor->AsFloat() : 0.0, 'f', 0));
    condicao.replace(QStringLiteral(":MATERIAL"), QString::number(num("CODIGO_MATERIAL"), 'f', 0));
    const QVariant escolha = Pesquisa5(
        QStringLiteral("SELECT DISTINCT NS.NOTA_SAIDA \"Nota Saída\", NS.DATA_SAIDA \"Data Saída\" FROM ") +
            QString::fromLatin1(kRemessas) + QStringLiteral(" WHERE ") + condicao + QStringLiteral(" ORDER BY DATA_SAIDA"),
        1);
    // A cancelled search leaves before EditaItem, so the item is not put into edit mode for
    // nothing.
    if (!escolha.isValid() || escolha.isNull()) return;
    EditaItem();
    if (data::Field* f = Item().FindField(QStringLiteral("NOTA_REMESSA"))) f->SetAsVariant(escolha);
    // The exit is run by hand so that a picked note goes through the same lookup as a typed one
    // and can be refused in the same way.
    edtNotaRemessaExit(btnNotaRemessa);
}

}  // namespace invoices
