// Creation, opening, closing and destruction of the item form.

#include "invoices/U_NotasEntradaDetalheItem.h"

#include "invoices/U_NotasEntrada.h"
#include "invoices/U_NotasEntradaDetalhe.h"
#include "invoices/U_NotasEntradaDetalheItemObjetoCustoDetalhe.h"

#include "framework/U_NORVA.h"

#include "platform/ui/Application.h"
#include "platform/ui/Color.h"

namespace invoices {

namespace data = platform::data;
namespace ui = platform::ui;

namespace {


// Prepares the item form when it is created, loads one invoice item into it each time it shows,
// and decides whether it may close. FormCreate sets the query texts and creates the cost
// distribution row form, which FormDestroy frees. FormShow binds the item, fills in defaults,
// copies the row into the old/new pairs, and then derives tabs, locks and layout from the item,
// the invoice, its category and the configuration. The form is set up afresh on every showing, so
// settings that depend on a condition are mostly written for both outcomes. FormClose runs the
// distribution and batch checks before the base class closes the form.
QString campo(const data::DataSet* ds, const char* name)
{
    const data::Field* f = ds ? ds->FindField(QString::fromLatin1(name)) : nullptr;
    return f ? f->AsString() : QString();
}

// A null dataset, a missing column and a null value all read as 0, so a caller cannot tell them
// from a stored zero.
double numero(const data::DataSet* ds, const char* name)
{
    const data::Field* f = ds ? ds->FindField(QString::fromLatin1(name)) : nullptr;
    return f && !f->IsNull() ? f->AsFloat() : 0.0;
}

}  // namespace

void TF_NotasEntradaDetalheItem::FormCreate(QObject* Sender)
{
    TF_DetailGrid2::FormCreate(Sender);
    // This form is the owner, and the global pointer is how the rest of the module reaches the row
    // form; FormDestroy clears it.
    F_NotasEntradaDetalheItemObjetoCustoDetalhe = ui::CreateForm<TF_NotasEntradaDetalheItemObjetoCustoDetalhe>(this);
    // The value and type pick the codes: 'DE' with value 0 offers 3, 4 and 5, 'FE' with value 0
    // also offers 2, and a value above 0 offers only 1. The NULL row comes with them as the empty
    // choice. The outer WHERE covers the whole union, so an operation other than 'E' returns no
    // row at all, not even the NULL one.
    qryDief.SQL.SetText(QStringLiteral(
        "SELECT * FROM (SELECT NULL CODIGO, 'NULL' DESCRITIVO FROM DUAL"
        " UNION ALL SELECT CODIGO, CODIGO || ' - ' || DESCRICAO DESCRITIVO FROM NORVA_FIS.V_OP_ST_DIEF_ENTRADA"
        " WHERE (:p_tipo = 'DE' AND :p_valor > 0 AND CODIGO = 1)"
        " OR (:p_tipo = 'DE' AND :p_valor = 0 AND CODIGO IN (3, 4, 5))"
        " OR (:p_tipo = 'FE' AND :p_valor > 0 AND CODIGO = 1)"
        " OR (:p_tipo = 'FE' AND :p_valor = 0 AND CODIGO IN (2, 3, 4, 5))) WHERE :p_operacao = 'E'"));
    Q_Unidade.SQL.SetText(QStringLiteral(
        "SELECT /*PRG# 6775*/ Unidade_Medida.Codigo_Unidade_Medida, Unidade_Medida.Descricao"
        "  FROM NORVA_MAT.Unidade_Medida"
        "  JOIN NORVA_MAT.Conversao_Unidade ON Conversao_Unidade.Unidade_Medida_Conversao = Unidade_Medida.Codigo_Unidade_Medida"
        " WHERE Conversao_Unidade.Codigo_Material = :material"
        " ORDER BY Unidade_Medida.Codigo_Unidade_Medida"));
    // UNION ALL keeps duplicates, so a unit registered both as an equivalent and as a conversion
    // of the material is listed twice.
    Q_UndEquivalente.SQL.SetText(QStringLiteral(
        "SELECT E.CODIGO_UNIDADE_MEDIDA, U.DESCRICAO FROM NORVA_MAT.UNIDADE_EQUIVALENTE E"
        "  JOIN NORVA_MAT.UNIDADE_MEDIDA U ON U.CODIGO_UNIDADE_MEDIDA = E.CODIGO_UNIDADE_MEDIDA"
        " WHERE E.CODIGO_MATERIAL = :CODIGO_MATERIAL"
        " UNION ALL"
        " SELECT C.UNIDADE_MEDIDA_CONVERSAO CODIGO_UNIDADE_MEDIDA, U.DESCRICAO FROM NORVA_MAT.CONVERSAO_UNIDADE C"
        "  JOIN NORVA_MAT.UNIDADE_MEDIDA U ON U.CODIGO_UNIDADE_MEDIDA = C.UNIDADE_MEDIDA_CONVERSAO"
        " WHERE C.CODIGO_MATERIAL = :CODIGO_MATERIAL"
        " ORDER BY CODIGO_UNIDADE_MEDIDA"));
    Q_FormatoICMSSTRetido.SQL.SetText(QStringLiteral(
        "SELECT NULL CODIGO, '' DESCRICAO FROM DUAL UNION ALL SELECT CODIGO, DESCRICAO FROM NORVA_FIS.VW_FORMATO_ICMS_ST_RETIDO"));
    // The batches' total in the material's stock unit: the item's own batches and those
    // passed on to it.
    Q_TotalLote.SQL.SetText(QStringLiteral(
        "SELECT /*PRG# 6775*/ SUM(QUANTIDADE) QUANTIDADE FROM ("
        "SELECT NORVA_VEN.PKG_CONTA_CORRENTE_PRODUTO.QUANTIDADE_CONVERTIDA(LV.SEQUENCIAL_PRODUTO, LV.QUANTIDADE) QUANTIDADE"
        "  FROM NORVA_MAT.LOTE_VALIDADE LV"
        " WHERE LV.SEQUENCIAL_ITEM_ENTRADA = :SEQUENCIAL_ITEM_ENTRADA"
        " UNION ALL "
        "SELECT NORVA_VEN.PKG_CONTA_CORRENTE_PRODUTO.QUANTIDADE_CONVERTIDA(LV.SEQUENCIAL_PRODUTO, LVT.QUANTIDADE) QUANTIDADE"
        "  FROM NORVA_MAT.LOTE_VALIDADE LV"
        "  JOIN NORVA_MAT.LOTE_VALIDADE_TRANSFERENCIA LVT ON LVT.ID_LOTE_VALIDADE = LV.ID_LOTE_VALIDADE"
        " WHERE LVT.SEQUENCIAL_ITEM_ENTRADA = :SEQUENCIAL_ITEM_ENTRADA)"));
    // The sum has no GROUP BY, so the query returns one row even when the item has no batches,
    // with QUANTIDADE null.
    Q_TotalLote.AfterOpen = [this](data::DataSet& ds) { Q_TotalLoteAfterOpen(ds); };
}

void TF_NotasEntradaDetalheItem::Q_TotalLoteAfterOpen(data::DataSet& DataSet)
{
    if (data::Field* f = DataSet.FindField(QStringLiteral("QUANTIDADE"))) f->DisplayFormat = QStringLiteral("###,###,##0.000");
}

void TF_NotasEntradaDetalheItem::FormDestroy(QObject*)
{
    if (F_NotasEntradaDetalheItemObjetoCustoDetalhe) {
        auto* f = F_NotasEntradaDetalheItemObjetoCustoDetalhe;
        // The global is cleared before the form is freed, so code that runs during its destruction
        // finds null and not a half-destroyed form.
        F_NotasEntradaDetalheItemObjetoCustoDetalhe = nullptr;
        f->Free();
    }
}

// Runs a one-parameter query keyed by the invoice's entry category and returns one column as an
// integer. No row, a null column and a stored 0 all return 0; found, when given, separates the
// missing category from the other two.
int TF_NotasEntradaDetalheItem::CategoriaInt(const QString& sql, const QString& param, const QString& column, bool* found)
{
    data::Query q;
    q.SQL.SetText(sql);
    q.ParamByName(param).SetAsFloat(numero(Nota(), "SEQUENCIAL_CATEGORIA_ENTRADA"));
    q.Open();
    if (found) *found = !q.IsEmpty();
    if (q.IsEmpty()) return 0;
    const data::Field& f = q.FieldByName(column);
    return f.IsNull() ? 0 : f.AsInteger();
}

void TF_NotasEntradaDetalheItem::FormShow(QObject* Sender)
{
    // Keeps semUsuario_ raised for the whole of FormShow and lowers it on every way out,
    // exceptions included. The pre-increment yields the counter itself, so n refers to the member
    // and not to a copy. Being a count, it also survives nesting.
    struct Abrindo {
        int& n;
        explicit Abrindo(int& c) : n(++c) {}
        ~Abrindo() { --n; }
    } abrindo{semUsuario_};
    if (TF_NotasEntradaDetalhe* d = Detalhe()) LigaFonteItem(&d->DS_Item_Entrada);
    data::Query& item = Item();
    data::DataSet* nota = Nota();
    // Without the invoice form the country is 0, which selects the layout without IVA further
    // down.
    const int pais = F_NotasEntrada ? static_cast<int>(numero(&F_NotasEntrada->Q_ConfigNorva, "CODIGO_PAIS_EMPRESA")) : 0;
    const bool inserindo = item.State() == data::DataSetState::Insert;

    const QString sit = str("CODIGO_SITUACAO_TRIBUTARIA");
    // The codes are compared as three-character text, so the leading zeros matter: "015" matches
    // and "15" does not.
    V_TributacaoMonofasica = sit == "002" || sit == "015" || sit == "053" || sit == "061";
    Old_SituacaoTributariaIcms_015 = sit == "015";

    TabSheet1->setEnabled(true);
    PageControl1->SetActivePage(TabSheet1);

    configurarDief(str("OPERACAO"), str("TIPO_NATUREZA"), num("VALOR_ICMS_ST"));
    Q_FormatoICMSSTRetido.Close();
    Q_FormatoICMSSTRetido.Open();

    DBEdit1->setEnabled(true);
    if (!inserindo) {
        DBEdit11->setEnabled(false);
        ui::setColor(DBEdit11, ui::clMenu);
        b_almoxarifado->setEnabled(false);
    }
    // A missing setting converts to 0 and therefore counts as "not 1", which leaves DBEdit1 and
    // its button open. With 1, both are locked for an item that already exists.
    const QVariant grade = U_NORVA::RetornaConfiguracao(QStringLiteral("compra_grade"));
    if (grade.toInt() != 1) {
        DBEdit1->setEnabled(true);
        ui::setColor(DBEdit1, ui::clWindow);
        b_fornecedor->setEnabled(true);
        // Still the box-quantity visibility of the previous opening.
        FirstTabField = DBEdit19->isVisible() ? static_cast<QWidget*>(DBEdit19) : DBEdit13;
    } else if (!inserindo) {
        DBEdit1->setEnabled(false);
        ui::setColor(DBEdit1, ui::clMenu);
        b_fornecedor->setEnabled(false);
        FirstTabField = DBEdit11;
    }

    // ALIQUOTAESTADOORIGEM, without underscores, is a separate column that supplies the starting
    // rate when ALIQUOTA_ESTADO_ORIGEM is blank: a blank rate beside 12 becomes 12. This has to
    // come before the old/new copies below, or they would hold the blank value.
    if (data::Field* origem = item.FindField(QStringLiteral("ALIQUOTAESTADOORIGEM"));
        origem && str("ALIQUOTA_ESTADO_ORIGEM").trimmed().isEmpty() && origem->AsFloat() > 0) {
        EditaItem();
        item.FieldByName(QStringLiteral("ALIQUOTA_ESTADO_ORIGEM")).SetAsFloat(origem->AsFloat());
    }

    // Each pair starts equal, so opening the item leaves no difference between old and new. A
    // default that should count as part of the opening values must be written to the row before
    // its pair is taken.
    valor_total_Old = valor_total_New = num("VALOR_MERCADORIA");
    desconto_Old = desconto_New = num("PERCENTUAL_DESCONTO_ITEM");
    qtde_caixas_Old = qtde_caixas_New = num("QUANTIDADE_CAIXA");
    base_Old = base_New = num("BASE_CALCULO_ICMS");
    aliq_Old = aliq_New = num("ICMS");
    aliq_red_Old = aliq_red_New = num("REDUCAO_ICMS");
    sit_trib_Old = sit_trib_New = str("CODIGO_SITUACAO_TRIBUTARIA");
    sitTribIPIOld = sitTribIPINew = str("SITUACAO_TRIBUTARIA_IPI");
    sit_trib_pis_cofins_old = sit_trib_pis_cofins_new = str("SITUACAO_TRIBUTARIA_PIS");
    aliq_Desoneracao_Old = aliq_Desoneracao_New = num("ALIQUOTA_DESONERACAO");
    aliq_estado_origem_old = aliq_estado_origem_new = num("ALIQUOTA_ESTADO_ORIGEM");
    aliq_icms_interno_old = aliq_icms_interno_new = num("ALIQUOTA_ICMS_INTERNO");

    // -1 stands for an item with no tax situation yet, whatever CODIGO_TIPO_TRIBUTACAO holds, and
    // keeps that case apart from type 0.
    V_CodigoTipoTributacao = sit_trib_Old.trimmed().isEmpty() ? -1 : static_cast<int>(num("CODIGO_TIPO_TRIBUTACAO"));
    HabilitaIcmsDestacado(V_CodigoTipoTributacao);
    // The state is read again here instead of using inserindo, and an item being inserted skips
    // this check.
    if (item.State() == data::DataSetState::Edit)
        verifica_situacao(str("CODIGO_SITUACAO_TRIBUTARIA"), str("SITUACAO_TRIBUTARIA_IPI"),
                          str("SITUACAO_TRIBUTARIA_PIS"), false, false, false, false, false, false, false, false, false,
                          false, false);

    qBCMonoReten_Old = qBCMonoReten_New = num("QBCMONORETEN");
    adRemICMSReten_Old = adRemICMSReten_New = num("ADREMICMSRETEN");
    vICMSMonoReten_Old = vICMSMonoReten_New = num("VICMSMONORETEN");
    qBCMonoRet_Old = qBCMonoRet_New = num("QBCMONORET");
    adRemICMSRet_Old = adRemICMSRet_New = num("ADREMICMSRET");
    vICMSMonoRet_Old = vICMSMonoRet_New = num("VICMSMONORET");
    PercentualDestino_Old = PercentualDestino_New = num("PERCENTUAL_DESTINO");

    TF_DetailGrid2::FormShow(Sender);

    if (str("UTILIZACAO").isEmpty()) {
        EditaItem();
        item.FieldByName(QStringLiteral("UTILIZACAO")).SetAsString(QStringLiteral("C"));
    }
    ReabreUnidades();
    // Held at four decimals, so 1.23456 is kept as 1.2346; a quantity compared with it has to be
    // rounded the same way.
    Qtde_Old = Redonda(num("QUANTIDADE_CONVERSAO"), 4);
    AbreDistribuicao();

    ValorAntigo = 0;
    LoteValidadeCompra = 0;

    objetoCustoCategoria_ = CategoriaInt(
        QStringLiteral("Select /*PRG# 6775*/ objeto_custo_item_nota_entrada from norva_mat.categoria_nota_entrada c"
                       " where c.sequencial_categoria_entrada = :categoria_entrada"),
        QStringLiteral("categoria_entrada"), QStringLiteral("objeto_custo_item_nota_entrada"));
    TabSheet2->SetTabVisible(objetoCustoCategoria_ != 0 || CheckBox1->Checked());

    const QString situacao = campo(nota, "SITUACAO");
    // Batches are offered only for an item that uses them, on an invoice that is not a transfer
    // and whose status is neither C nor R. A null TRANSFERENCIA reads as 0 and so counts as no
    // transfer.
    TabLoteValidade->SetTabVisible(str("UTILIZA_LOTE_VALIDADE") == "S" && numero(nota, "TRANSFERENCIA") == 0 &&
                                   situacao != "C" && situacao != "R");
    AbreLotes();
    ClickAdiciona = false;

    bool achou = false;
    const int caixas = CategoriaInt(
        QStringLiteral(" select /*PRG# 6775*/ utiliza_quantidade_caixa from norva_mat.categoria_nota_entrada "
                       "  where sequencial_categoria_entrada = :sequencial_categoria_entrada   "),
        QStringLiteral("sequencial_categoria_entrada"), QStringLiteral("utiliza_quantidade_caixa"), &achou);
    Label23->setVisible(achou && caixas == 1);
    DBEdit19->setVisible(achou && caixas == 1);

    // The box is not data-bound: setting it runs its click only when the state changes.
    const bool direta = num("APLICACAO_DIRETA") == 1;
    if (CheckBox1->Checked() != direta) {
        CheckBox1->SetChecked(direta);
        CheckBox1Click(CheckBox1);
    }

    const bool naoRetorno = campo(nota, "ORIGEM") != "R";
    // Disabling a container disables its children whatever their own state, so an invoice of
    // origin R cannot be edited through these panels. Other origins switch them on again, because
    // the form may have last shown an R invoice.
    for (QWidget* w : {static_cast<QWidget*>(Panel1), static_cast<QWidget*>(TabSheet1), static_cast<QWidget*>(TabSheet2),
                       static_cast<QWidget*>(b_ModificaLote)})
        w->setEnabled(naoRetorno);

    plano_contas_unificado = U_NORVA::RetornaConfiguracao(QStringLiteral("plano_contas_unificado")).toInt();
    if (DBGrid1->Columns().size() > 2)
        DBGrid1->Columns()[2].Title = plano_contas_unificado == 1 ? QStringLiteral("Conta Contábil") : QStringLiteral("Empenho");
    DBGrid1->ColumnsChanged();
    MontaModificaLote();

    PageControl2->SetActivePageIndex(pais != 5860 ? 0 : 5);

    // The groups are locked first; the calls that follow run afterwards, so whatever they enable
    // is not undone here.
    U_NORVA::HabilitaControles(GroupBox3, false);
    U_NORVA::HabilitaControles(Panel1, false);
    U_NORVA::HabilitaControles(Panel5, false);

    HabilitaDesoneracao(DBEdit25, DBEdit26, Detalhe() ? Detalhe()->V_PossuiRegimeEspecial : 0);
    // The click handlers are called by hand so that the controls follow the boxes as loaded,
    // without waiting for the user to click.
    for (ui::DBCheckBox* c :
         {chkLiberadaBaseICMS, chkLiberadoICMS, chkLiberadoIPI, chkLiberadoPIS, chkLiberadoCOFINS, chkLiberadoISS})
        chkLiberadoICMSClick(c);
    chkliberadifaliqClick(chkliberadifaliq);
    chkLiberadoICMSClick(chkLiberadaValorDesoneracao);

    // These exit handlers are called with a null Sender, so they must not depend on it.
    DBEdit23Exit(nullptr);
    DBEdit38Exit(nullptr);
    DBEdit51Exit(nullptr);

    const bool iva = pais == 5860;
    for (QWidget* w : std::initializer_list<QWidget*>{cbIcms, cbIpi, cbPis, cbCofins, CBICMSST, Label6, DBEdit6, Label9,
                                                      DBEdit7, Label8, DBEdit8, Label7, DBEdit9})
        w->setVisible(!iva);
    // With the tax boxes hidden, the remaining label and edit move up from 116 and 113 to 19 and
    // 15, and the group shrinks from 166 to 45. Both sets of numbers are applied on each opening,
    // so either layout can follow the other.
    Label10->move(Label10->x(), iva ? 19 : 116);
    DBEdit10->move(DBEdit10->x(), iva ? 15 : 113);
    GroupBox2->resize(GroupBox2->width(), iva ? 45 : 166);
    for (ui::TabSheet* t : {TabSheet3, TabSheet4, TabSheet5, TabSheet6, TabSheet7}) t->SetTabVisible(!iva);
    TabIVA->SetTabVisible(iva);
    // Chosen after the tabs' visibility is settled, this page replaces the one selected by index
    // earlier.
    PageControl2->SetActivePage(iva ? TabIVA : TabSheet3);

    HabilitaAbaDifal();
    AtualizaIcmsDestacado();
    PosicionaPaineisMaterial();

    const bool pauta = numero(nota, "SOLICITAR_BOLETIM_OCORRENCIA") == 1;
    for (ui::CheckBox* c : {ckbBaseICMSPauta, ckbBaseICMSSTPauta}) {
        c->setVisible(pauta);
        // The boxes only display their state: they stay disabled even when the invoice's category
        // of settings makes them visible.
        c->setEnabled(false);
    }

    // Only the colours are set here, not whether the edit is enabled; they come after the calls
    // above so that these are the ones that remain.
    if (chkLiberadaValorDesoneracao->Checked()) {
        ui::setColor(DBEdit26, kDigitavel);
        ui::setFontColor(DBEdit26, ui::clBlack);
    } else {
        ui::setColor(DBEdit26, ui::clBtnFace);
        ui::setFontColor(DBEdit26, ui::clGray);
    }

    ConfiguraTributacaoMonofasica(
        U_NORVA::ProdutoTributacaoMonofasica(QStringLiteral("P"), RetornaSequencialProduto(num("CODIGO_MATERIAL"))) == 1);
}

void TF_NotasEntradaDetalheItem::FormClose(QObject* Sender, ui::CloseAction& Action)
{
    const int objetoCusto = CategoriaInt(
        QStringLiteral("select /*PRG# 6775*/ * from norva_mat.categoria_nota_entrada"
                       " where sequencial_categoria_entrada = :sequencial_categoria_entrada"),
        QStringLiteral("sequencial_categoria_entrada"), QStringLiteral("objeto_custo_item_nota_entrada"));
    // The result of Verifica_Rateio is not used, so it can stop the closing only by throwing. It
    // runs before the batch check and before the base class closes the form.
    if (objetoCusto == 1 || CheckBox1->Checked()) Verifica_Rateio();
    if (!VerificaLotes()) {
        // The form stays open, so the base close is skipped and V_TributacaoMonofasica keeps its
        // value for the item still being edited.
        Action = ui::CloseAction::None;
        return;
    }
    TF_DetailGrid2::FormClose(Sender, Action);
    V_TributacaoMonofasica = false;
}

}  // namespace invoices
