/*
 * Builds and drives the dialog that corrects one row of the invoice detail's Q_ItemNotaServico.
 * The constructor lays out the controls and wires their events, Vincula then ties them to the
 * detail's data source, and FormShow prepares them for the current row. Leaving a field runs its
 * exit handler, which reads the row through Item and num and writes back totals, tax values or
 * looked-up descriptions. The three tax situations also decide which rate and value edits are
 * open, zeroing those that close. The exit handlers that write to the row return at once unless
 * EmEdicao accepts MainTable. Posting the row is not done here.
 */
#include "invoices/U_NotasEntradaDetalheItemNota.h"

#include "invoices/U_NotasEntradaDetalhe.h"
#include "invoices/U_NotasEntradaDetalheDialogos.h"

#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/ui/Application.h"
#include "platform/ui/Color.h"
#include "platform/ui/Dialogs.h"

namespace invoices {

namespace data = platform::data;
namespace ui = platform::ui;
using U_NORVA::BuscaValor;

// Starts null, and the destructor resets it when the instance it points to goes away.
TF_NotasEntradaDetalheItemNota* F_NotasEntradaDetalheItemNota = nullptr;

namespace {

// Places the label at t and the edit 16 pixels lower, so one call takes 38 pixels of height: with
// t = 86 the label is at 86 and the edit covers 102 to 124. The label is at least 110 wide, which
// lets a caption run past a narrow edit, such as the 50-wide unit code. Both widgets belong to the
// parent, so nothing here deletes them.
ui::DBEdit* campo(QWidget* parent, const char* name, const char* caption, const char* field, int l, int t, int w)
{
    auto* x = new ui::Label(parent, QString::fromLatin1(name) + QStringLiteral("_Label"), QString::fromUtf8(caption));
    ui::setBounds(x, l, t, std::max(w, 110), 16);
    auto* e = new ui::DBEdit(parent, QString::fromLatin1(name));
    e->SetDataField(QString::fromUtf8(field));
    ui::setBounds(e, l, t + 16, w, 22);
    ui::setColor(e, ui::clWhite);
    return e;
}

// Reads the edit's geometry, so the edit must already have its bounds. For DBEdit2, at x 8 and 50
// wide, the button lands at x 60 on the edit's own line.
ui::SpeedButton* botao(QWidget* parent, const char* name, ui::DBEdit* ao_lado)
{
    auto* b = new ui::SpeedButton(parent, QString::fromLatin1(name), QStringLiteral("..."));
    ui::setBounds(b, ao_lado->x() + ao_lado->width() + 2, ao_lado->y(), 24, 22);
    return b;
}

// Chains on from the widget to its left, normally the search button, whose bounds must be set
// first. After SpeedButton1, at x 60 and 24 wide, the text starts at x 88, two pixels lower than
// the button.
ui::DBText* texto(QWidget* parent, const char* name, const char* field, QWidget* ao_lado, int w)
{
    auto* x = new ui::DBText(parent, QString::fromLatin1(name));
    x->SetDataField(QString::fromUtf8(field));
    ui::setBounds(x, ao_lado->x() + ao_lado->width() + 4, ao_lado->y() + 2, w, 20);
    return x;
}

// Changes the enabled state and the colour together, so a closed field also looks closed. Use it
// instead of setEnabled alone in the situation handlers.
void liga(ui::DBEdit* e, bool habilita, ui::Color desligada = ui::clInactiveBorder)
{
    e->setEnabled(habilita);
    ui::setColor(e, habilita ? ui::clWhite : desligada);
}

}  // namespace

// Creates the controls without a data source, so nothing may read the row until Vincula has run.
// Creation order matters inside each group, because buttons and description texts take their
// position from the control before them.
TF_NotasEntradaDetalheItemNota::TF_NotasEntradaDetalheItemNota(QObject* owner)
    : TF_DetailGrid5(owner, QStringLiteral("F_NotasEntradaDetalheItemNota"))
{
    SetCaption(QStringLiteral("Detalhe dos Itens  da Nota de Entrada"));
    B_Novo->setVisible(false);
    Novo1->SetVisible(false);
    resize(640, 500);

    DBEdit1 = campo(this, "DBEdit1", "Produto", "DESCRICAO", 8, 44, 620);
    DBEdit2 = campo(this, "DBEdit2", "Unidade", "CODIGO_UNIDADE_MEDIDA", 8, 86, 50);
    SpeedButton1 = botao(this, "SpeedButton1", DBEdit2);
    DBText2 = texto(this, "DBText2", "DESCRICAO_UNIDADE_MEDIDA", SpeedButton1, 120);
    DBEdit3 = campo(this, "DBEdit3", "Quantidade", "QUANTIDADE", 222, 86, 90);
    DBEdit4 = campo(this, "DBEdit4", "Peso Kg", "PESO", 320, 86, 90);
    DBEdit5 = campo(this, "DBEdit5", "Valor Unitário", "VALOR_UNITARIO", 418, 86, 100);
    auto* lTotal = new ui::Label(this, QStringLiteral("LabelTotal"), QStringLiteral("Valor Total"));
    ui::setBounds(lTotal, 526, 86, 100, 16);
    DBText1 = new ui::DBText(this, QStringLiteral("DBText1"));
    // The field name really contains a space. It is a different field from VALOR_TOTAL_ITEM, and
    // ValorTotalExit keeps the two equal when it recalculates.
    DBText1->SetDataField(QStringLiteral("Valor Total"));
    ui::setBounds(DBText1, 526, 104, 100, 20);
    DBEdit11 = campo(this, "DBEdit11", "Classificação Fiscal", "CODIGO_CLASSIFICACAO_FISCAL", 8, 128, 90);
    b_classificacao_fiscal = botao(this, "b_classificacao_fiscal", DBEdit11);
    DBText13 = texto(this, "DBText13", "DESCRICAO_CLASSIFICACAO_FISCAL", b_classificacao_fiscal, 500);

    gbTributacao = new QGroupBox(this);
    gbTributacao->setObjectName(QStringLiteral("gbTributacao"));
    ui::setCaption(gbTributacao, QStringLiteral("Tributação"));
    ui::setBounds(gbTributacao, 8, 172, 624, 320);
    auto* lCfop = new ui::Label(gbTributacao, QStringLiteral("LabelCfop"), QStringLiteral("CFOP"));
    ui::setBounds(lCfop, 8, 18, 60, 16);
    txtCfop = new ui::DBText(gbTributacao, QStringLiteral("txtCfop"));
    txtCfop->SetDataField(QStringLiteral("NOME_NATUREZA_OPERACAO"));
    ui::setBounds(txtCfop, 8, 36, 400, 20);
    DBEdit12 = campo(gbTributacao, "DBEdit12", "NCM", "NCM", 420, 18, 120);
    pcTrbutacao = new ui::PageControl(gbTributacao, QStringLiteral("pcTrbutacao"));
    ui::setBounds(pcTrbutacao, 6, 62, 612, 252);
    tbsIcms = new ui::TabSheet(pcTrbutacao, QStringLiteral("tbsIcms"), QStringLiteral("ICMS"));
    tbsIpi = new ui::TabSheet(pcTrbutacao, QStringLiteral("tbsIpi"), QStringLiteral("IPI"));
    tbsPisCofins = new ui::TabSheet(pcTrbutacao, QStringLiteral("tbsPisCofins"), QStringLiteral("PIS/COFINS"));

    // Positions are relative to the parent widget, so each tab starts again near 8, 4 whatever the
    // place of the group box on the form.
    DBEdit9 = campo(tbsIcms, "DBEdit9", "Situação Tributária", "CODIGO_SITUACAO_TRIBUTARIA", 8, 4, 50);
    DBEdit9->SetCharCase(ui::CharCase::Upper);
    SpeedButton2 = botao(tbsIcms, "SpeedButton2", DBEdit9);
    DBText3 = texto(tbsIcms, "DBText3", "DESCRICAO_SITUACAO_TRIBUTARIA", SpeedButton2, 480);
    DBEdit6 = campo(tbsIcms, "DBEdit6", "Alíquota %", "ALIQUOTA_ICMS", 8, 48, 80);
    DBEdit7 = campo(tbsIcms, "DBEdit7", "Redução ICMS %", "REDUCAO_ICMS", 118, 48, 90);
    dbeValorIcms = campo(tbsIcms, "dbeValorIcms", "Valor ICMS", "VALOR_ICMS_NFE", 236, 48, 100);
    Edt_IcmsDiferido = campo(tbsIcms, "Edt_IcmsDiferido", "ICMS Diferido %", "ICMS_DIFERIDO", 364, 48, 90);

    DBEdit10 = campo(tbsIpi, "DBEdit10", "Situação Tributária IPI", "SITUACAO_TRIBUTARIA_IPI", 8, 4, 50);
    SpeedButton3 = botao(tbsIpi, "SpeedButton3", DBEdit10);
    DBText4 = texto(tbsIpi, "DBText4", "DESCRICAO_SITUACAO_IPI", SpeedButton3, 480);
    DBEdit8 = campo(tbsIpi, "DBEdit8", "Alíquota IPI %", "aliquota_ipi", 8, 48, 80);
    dbeValorIpi = campo(tbsIpi, "dbeValorIpi", "Valor IPI", "valor_ipi", 118, 48, 100);

    dbeBaseCreditoPisCofins = campo(tbsPisCofins, "dbeBaseCreditoPisCofins", "Base de Crédito", "CODIGO_BASE_CREDITO_PISCOFINS", 8, 4, 50);
    btnBaseCreditoPisCofins = botao(tbsPisCofins, "btnBaseCreditoPisCofins", dbeBaseCreditoPisCofins);
    txtBaseCreditoPisCofins = texto(tbsPisCofins, "txtBaseCreditoPisCofins", "DESC_BASE_CREDITO_PC", btnBaseCreditoPisCofins, 480);
    dbeTipoCreditoPisCofins = campo(tbsPisCofins, "dbeTipoCreditoPisCofins", "Tipo de Crédito", "CODIGO_TIPO_CREDITO_PISCOFINS", 8, 46, 50);
    btnTipoCreditoPisCofins = botao(tbsPisCofins, "btnTipoCreditoPisCofins", dbeTipoCreditoPisCofins);
    txtTipoCreditoPisCofins = texto(tbsPisCofins, "txtTipoCreditoPisCofins", "DESC_TIPO_CREDITO_PC", btnTipoCreditoPisCofins, 480);
    dbeSituacaoTributariaPisCofins =
        campo(tbsPisCofins, "dbeSituacaoTributariaPisCofins", "Situação Tributária", "SITUACAO_TRIBUTARIA_PIS", 8, 88, 50);
    btnSituacaoTributariaPisCofins = botao(tbsPisCofins, "btnSituacaoTributariaPisCofins", dbeSituacaoTributariaPisCofins);
    txtSituacaoTributariaPisCofins =
        texto(tbsPisCofins, "txtSituacaoTributariaPisCofins", "ST_PIS_COFINS", btnSituacaoTributariaPisCofins, 480);
    dbeBaseCalculoPisCofins = campo(tbsPisCofins, "dbeBaseCalculoPisCofins", "Base Cálculo", "BASE_CALCULO_PIS", 8, 130, 100);
    dbeAliquotaPis = campo(tbsPisCofins, "dbeAliquotaPis", "Alíquota PIS %", "ALIQUOTA_PERCENTUAL_PIS", 126, 130, 80);
    dbeAliquotaCofins = campo(tbsPisCofins, "dbeAliquotaCofins", "Alíquota COFINS %", "ALIQUOTA_PERCENTUAL_COFINS", 244, 130, 90);
    dbeCreditoPresumidoPisCofins =
        campo(tbsPisCofins, "dbeCreditoPresumidoPisCofins", "Crédito Presumido %", "CRED_PRESUMIDO_PISCOFINS", 362, 130, 90);
    dbeValorPis = campo(tbsPisCofins, "dbeValorPis", "Valor PIS", "VALOR_PIS_NFE", 8, 172, 100);
    dbeValorCofins = campo(tbsPisCofins, "dbeValorCofins", "Valor COFINS", "VALOR_COFINS_NFE", 126, 172, 100);

    using F = TF_NotasEntradaDetalheItemNota;
    // Quantity, weight and unit price start locked, and FormShow unlocks them for an authorised
    // user. They share one exit handler because the total can depend on each of them.
    for (ui::DBEdit* e : {DBEdit3, DBEdit4, DBEdit5}) {
        e->SetReadOnly(true);
        e->OnExit = ui::method(this, &F::ValorTotalExit);
    }
    DBEdit6->OnExit = ui::method(this, &F::DBEdit6Exit);
    Edt_IcmsDiferido->OnExit = ui::method(this, &F::Edt_IcmsDiferidoExit);
    DBEdit8->OnExit = ui::method(this, &F::DBEdit8Exit);
    dbeAliquotaPis->OnExit = ui::method(this, &F::dbeAliquotaPisExit);
    dbeAliquotaCofins->OnExit = ui::method(this, &F::dbeAliquotaCofinsExit);
    DBEdit2->OnExit = ui::method(this, &F::DBEdit2Exit);
    DBEdit11->OnExit = ui::method(this, &F::DBEdit11Exit);
    DBEdit9->OnExit = ui::method(this, &F::DBEdit9Exit);
    DBEdit10->OnExit = ui::method(this, &F::DBEdit10Exit);
    dbeSituacaoTributariaPisCofins->OnExit = ui::method(this, &F::dbeSituacaoTributariaPisCofinsExit);
    dbeBaseCreditoPisCofins->OnExit = ui::method(this, &F::dbeBaseCreditoPisCofinsExit);
    dbeTipoCreditoPisCofins->OnExit = ui::method(this, &F::dbeTipoCreditoPisCofinsExit);
    pcTrbutacao->OnChange = ui::method(this, &F::pcTrbutacaoChange);

    // The searches: button, its edit, the statement, the result column, the default field and the fields the value goes into.
    struct Busca {
        ui::SpeedButton* botao;
        ui::DBEdit* edit;
        const char* sql;
        int coluna, padrao;
        std::vector<const char*> campos;
    };
    // Adding a search takes one more row here, provided its edit and button already exist. The
    // PIS/COFINS row names two fields, so a chosen code goes into both situations at once; its
    // statement keeps to operacao 'E', the same condition the exit handler uses when it looks up
    // the description.
    const std::vector<Busca> buscas = {
        {SpeedButton1, DBEdit2,
         "SELECT /*PRG# 6975*/ codigo_unidade_medida \"Código\", Descricao \"Unidade de Medida\" FROM norva_mat.unidade_medida",
         2, 1, {"CODIGO_UNIDADE_MEDIDA"}},
        {b_classificacao_fiscal, DBEdit11,
         "SELECT /*PRG# 6975*/ CODIGO_NCM \"Código\", SUBSTR(DESCRICAO, 1, 250) \"Descrição\" FROM Norva_Fis.CLASSIFICACAO_FISCAL",
         1, 2, {"CODIGO_CLASSIFICACAO_FISCAL"}},
        {SpeedButton2, DBEdit9,
         "SELECT /*PRG# 6975*/ CODIGO_SITUACAO_TRIBUTARIA \"Código\", DESCRICAO \"Descrição\" FROM NORVA_FIS.SITUACAO_TRIBUTARIA",
         1, 2, {"CODIGO_SITUACAO_TRIBUTARIA"}},
        {SpeedButton3, DBEdit10,
         "SELECT /*PRG# 6975*/ CODIGO_SITUACAO_IPI \"Código\", DESCRICAO \"Descrição\" FROM NORVA_FIS.SITUACAO_TRIBUTARIA_IPI",
         1, 2, {"SITUACAO_TRIBUTARIA_IPI"}},
        {btnBaseCreditoPisCofins, dbeBaseCreditoPisCofins,
         "SELECT /*PRG #1757*/ codigo_credito \"Código\", descricao \"Descrição\" FROM norva_fis.base_credito_pis_cofins "
         "ORDER BY codigo_credito",
         1, 2, {"CODIGO_BASE_CREDITO_PISCOFINS"}},
        {btnTipoCreditoPisCofins, dbeTipoCreditoPisCofins,
         "SELECT /*PRG #1757*/ codigo_credito \"Código\", descricao \"Descrição\" FROM norva_fis.tipo_credito_pis_cofins "
         "ORDER BY codigo_credito",
         1, 2, {"CODIGO_TIPO_CREDITO_PISCOFINS"}},
        {btnSituacaoTributariaPisCofins, dbeSituacaoTributariaPisCofins,
         "SELECT /*PRG #4489*/ codigo_situacao_pis_cofins \"Código\", SUBSTR(descricao, 1, 254) \"Descrição\" "
         "FROM norva_fis.situacao_tributaria_pis_cofins WHERE operacao = 'E' ORDER BY codigo_situacao_pis_cofins",
         1, 2, {"SITUACAO_TRIBUTARIA_PIS", "SITUACAO_TRIBUTARIA_COFINS"}},
    };
    for (const Busca& b : buscas) {
        // The row is captured by value because buscas is a local that is gone by the time a button
        // is clicked.
        b.botao->OnClick = [this, b](QObject*) {
            if (ui::canFocus(b.edit)) SetActiveControl(b.edit);
            const QVariant r = pesquisa::Global5(QString::fromUtf8(b.sql), b.coluna, b.padrao);
            // A cancelled search returns before the row is touched, so merely opening the search
            // does not put the row in edit.
            if (!pesquisa::Escolheu(r)) return;
            data::Query& q = Item();
            // A row that is only being browsed is switched to edit before the chosen value is
            // written. A row already being edited or inserted keeps its state and its pending
            // changes.
            if (q.State() == data::DataSetState::Browse) q.Edit();
            for (const char* c : b.campos) q.FieldByName(QString::fromLatin1(c)).SetAsVariant(r);
            // Runs the same handler as leaving the edit, since writing the field from code does
            // not do so by itself here. It must come after the writes, because the handler reads
            // the new code from the row to fetch the description and open or close the tax edits.
            if (b.edit->OnExit) b.edit->OnExit(b.edit);
        };
        // F3 in the edit does the same as its button. Setting key to 0 marks the key as used
        // before the search opens.
        b.edit->OnKeyDown = [botao = b.botao](QObject*, int& key, Qt::KeyboardModifiers) {
            if (key != Qt::Key_F3) return;
            key = 0;
            botao->Click();
        };
    }

    // The form's own FormShow takes the event and calls the inherited one itself, so the base
    // behaviour is kept.
    OnShow = ui::method(this, &F::FormShow);
}

TF_NotasEntradaDetalheItemNota::~TF_NotasEntradaDetalheItemNota()
{
    // The check keeps a second instance from clearing the global while it still refers to another
    // one.
    if (F_NotasEntradaDetalheItemNota == this) F_NotasEntradaDetalheItemNota = nullptr;
}

// Must be called before the form is shown or the row is read. It keeps a plain pointer and does
// not own the detail, which therefore has to outlive its use here. The data controls are found by
// walking Components, so a new one added in the constructor is bound without a change here.
void TF_NotasEntradaDetalheItemNota::Vincula(TF_NotasEntradaDetalhe& Detalhe)
{
    detalhe_ = &Detalhe;
    data::DataSource* fonte = &Detalhe.DS_ItemNotaServico;
    for (QObject* c : Components())
        if (auto* d = dynamic_cast<ui::DataControl*>(c)) d->SetDataSource(fonte);
}

// Returns the detail's own query, not a copy, so whatever the handlers write is at once visible to
// the detail. Without a prior Vincula it throws a DataError instead of following a null pointer.
data::Query& TF_NotasEntradaDetalheItemNota::Item() const
{
    if (!detalhe_) throw data::DataError(QStringLiteral("F_NotasEntradaDetalheItemNota: no detail"));
    return detalhe_->Q_ItemNotaServico;
}

// Reads the current row at each call, so a value written a line earlier is already taken into
// account.
double TF_NotasEntradaDetalheItemNota::num(const char* c) const { return Item().FieldByName(QString::fromUtf8(c)).AsFloat(); }

// Runs the inherited step first, then sets the access rights, and then calls the three situation
// handlers directly so that the open edits match the row being shown. Those handlers write as well
// as read: with the row in edit, an item whose ICMS type is not 1 has its rate, value and deferral
// set to zero on opening.
void TF_NotasEntradaDetalheItemNota::FormShow(QObject* Sender)
{
    TF_DetailGrid5::FormShow(Sender);
    // With no detail bound the user counts as not authorised, and the three edits stay read-only.
    const bool autorizado = detalhe_ && detalhe_->usuario_autorizado_alterar_notas();
    for (ui::DBEdit* e : {DBEdit3, DBEdit4, DBEdit5}) {
        e->SetReadOnly(!autorizado);
        ui::setColor(e, autorizado ? ui::clWhite : ui::clMenu);
    }
    DBEdit9Exit(DBEdit9);
    DBEdit10Exit(DBEdit10);
    dbeSituacaoTributariaPisCofinsExit(dbeSituacaoTributariaPisCofins);
    pcTrbutacao->SetActivePage(tbsIcms);
    // Focus is set last, so it ends on the unit even if changing the page moved it to a field of
    // the tab.
    if (ui::canFocus(DBEdit2)) SetActiveControl(DBEdit2);
}

// Multiplies the unit price by the weight when the unit is exactly "KG", and by the quantity for
// any other unit. With price 5, quantity 10 and weight 250, the total is 1250 in KG and 50
// otherwise.
void TF_NotasEntradaDetalheItemNota::ValorTotalExit(QObject*)
{
    if (!EmEdicao(MainTable)) return;
    data::Query& q = Item();
    // Passing through the fields of a row reported as unchanged leaves the stored total alone.
    if (!U_NORVA::RegistroAlterado(&q)) return;
    const bool kg = q.FieldByName(QStringLiteral("CODIGO_UNIDADE_MEDIDA")).AsString() == QLatin1String("KG");
    const double total = num("VALOR_UNITARIO") * (kg ? num("PESO") : num("QUANTIDADE"));
    // This field is the one shown in DBText1 and the one the ICMS, IPI, PIS and COFINS handlers
    // multiply by their rates.
    q.FieldByName(QStringLiteral("Valor Total")).SetAsFloat(total);
    // The stored total is what the regenerated tax lines take as their base.
    q.FieldByName(QStringLiteral("VALOR_TOTAL_ITEM")).SetAsFloat(total);
}

// Starts from the total and the rate each time, never from the previous ICMS value, so leaving the
// field repeatedly does not apply the deferral twice. A total of 1000 at 12% gives 120, and a
// deferral of 25% brings it down to 90.
void TF_NotasEntradaDetalheItemNota::DBEdit6Exit(QObject*)
{
    if (!EmEdicao(MainTable)) return;
    double valor = num("Valor Total") * num("ALIQUOTA_ICMS") / 100;
    // A deferral of 100 gives zero ICMS; zero or a negative one leaves the full value.
    if (num("ICMS_DIFERIDO") > 0) valor = (1 - num("ICMS_DIFERIDO") / 100) * valor;
    Item().FieldByName(QStringLiteral("VALOR_ICMS_NFE")).SetAsFloat(valor);
}

// The deferral is one of the factors of the ICMS value, so leaving it repeats the whole
// calculation.
void TF_NotasEntradaDetalheItemNota::Edt_IcmsDiferidoExit(QObject* Sender) { DBEdit6Exit(Sender); }

// A plain percentage of the total: 1000 at 5% stores 50. A value typed by hand in dbeValorIpi is
// replaced the next time the rate is left.
void TF_NotasEntradaDetalheItemNota::DBEdit8Exit(QObject*)
{
    if (!EmEdicao(MainTable)) return;
    Item().FieldByName(QStringLiteral("valor_ipi")).SetAsFloat(num("Valor Total") * num("aliquota_ipi") / 100);
}

// Follows the IPI pattern on the same total: 1000 at 1.65% stores 16.50. COFINS has its own
// handler, so changing one rate leaves the other value as it was.
void TF_NotasEntradaDetalheItemNota::dbeAliquotaPisExit(QObject*)
{
    if (!EmEdicao(MainTable)) return;
    Item().FieldByName(QStringLiteral("VALOR_PIS_NFE")).SetAsFloat(num("Valor Total") * num("ALIQUOTA_PERCENTUAL_PIS") / 100);
}

void TF_NotasEntradaDetalheItemNota::dbeAliquotaCofinsExit(QObject*)
{
    if (!EmEdicao(MainTable)) return;
    Item().FieldByName(QStringLiteral("VALOR_COFINS_NFE")).SetAsFloat(num("Valor Total") * num("ALIQUOTA_PERCENTUAL_COFINS") / 100);
}

void TF_NotasEntradaDetalheItemNota::DBEdit2Exit(QObject*)
{
    if (!EmEdicao(MainTable)) return;
    data::Query& q = Item();
    const data::Field& unidade = q.FieldByName(QStringLiteral("CODIGO_UNIDADE_MEDIDA"));
    if (unidade.AsString().trimmed().isEmpty()) return;
    // BuscaValor takes the table, the wanted column, the key column, an extra condition and the
    // key value. The empty condition here means that the code alone selects the unit.
    q.FieldByName(QStringLiteral("DESCRICAO_UNIDADE_MEDIDA"))
        .SetAsVariant(BuscaValor(QStringLiteral("NORVA_MAT.UNIDADE_MEDIDA"), QStringLiteral("DESCRICAO"),
                                 QStringLiteral("CODIGO_UNIDADE_MEDIDA"), QString(), unidade.AsString()));
}

void TF_NotasEntradaDetalheItemNota::DBEdit11Exit(QObject*)
{
    if (!EmEdicao(MainTable)) return;
    data::Query& q = Item();
    const QString codigo = q.FieldByName(QStringLiteral("CODIGO_CLASSIFICACAO_FISCAL")).AsString().trimmed();
    // Without a code the description and the ID are cleared together, so the row does not keep the
    // ID of a classification it no longer names.
    if (codigo.isEmpty()) {
        q.FieldByName(QStringLiteral("DESCRICAO_CLASSIFICACAO_FISCAL")).Clear();
        q.FieldByName(QStringLiteral("ID_CLASSIFICACAO_FISCAL")).Clear();
        return;
    }
    const QString tabela = QStringLiteral("NORVA_FIS.CLASSIFICACAO_FISCAL"), chave = QStringLiteral("CODIGO_NCM");
    q.FieldByName(QStringLiteral("DESCRICAO_CLASSIFICACAO_FISCAL"))
        .SetAsVariant(BuscaValor(tabela, QStringLiteral("DESCRICAO"), chave, QString(), codigo));
    // The ID comes from the same table and key as the description; both must be refreshed whenever
    // the code changes.
    q.FieldByName(QStringLiteral("ID_CLASSIFICACAO_FISCAL"))
        .SetAsVariant(BuscaValor(tabela, QStringLiteral("ID_CLASSIFICACAO_FISCAL"), chave, QString(), codigo));
}

// Fetches the description, then reads the situation's type and deferral to decide which ICMS edits
// are open. Type 1 opens the rate and the value; any other type closes them and the deferral, and
// zeroes all three in the row.
void TF_NotasEntradaDetalheItemNota::DBEdit9Exit(QObject*)
{
    if (!EmEdicao(MainTable)) return;
    data::Query& q = Item();
    const QString situacao = q.FieldByName(QStringLiteral("CODIGO_SITUACAO_TRIBUTARIA")).AsString();
    const QVariant descricao = BuscaValor(QStringLiteral("NORVA_FIS.SITUACAO_TRIBUTARIA"), QStringLiteral("DESCRICAO"),
                                          QStringLiteral("CODIGO_SITUACAO_TRIBUTARIA"), QString(), situacao);
    q.FieldByName(QStringLiteral("DESCRICAO_SITUACAO_TRIBUTARIA")).SetAsVariant(descricao);
    // A code without a description stops here, so the edits and amounts stay as the last known
    // situation left them.
    if (descricao.isNull() || descricao.toString().isEmpty()) return;
    data::Query s;
    s.SQL.SetText(QStringLiteral("SELECT /*PRG# 6774*/ codigo_tipo_tributacao, nvl(diferimento,0) diferimento "
                                 "FROM NORVA_FIS.SITUACAO_TRIBUTARIA WHERE CODIGO_SITUACAO_TRIBUTARIA = :situacao"));
    s.ParamByName(QStringLiteral("situacao")).SetAsString(situacao);
    s.Open();
    // A missing row counts as type 0 and deferral 0, which leads to the closing branch below; a
    // null deferral is already turned into 0 by the statement.
    const int tipo = s.IsEmpty() ? 0 : s.FieldByName(QStringLiteral("codigo_tipo_tributacao")).AsInteger();
    const int diferimento = s.IsEmpty() ? 0 : s.FieldByName(QStringLiteral("diferimento")).AsInteger();
    // Has to run before the type is tested: the closing branch switches Edt_IcmsDiferido off
    // afterwards and so has the last word, while for type 1 the result of this call stands.
    U_NORVA::HabilitaDiferimento(situacao, Edt_IcmsDiferido, diferimento);
    if (tipo == 1) {
        liga(DBEdit6, true);
        liga(dbeValorIcms, true);
    } else {
        for (ui::DBEdit* e : {DBEdit6, dbeValorIcms, Edt_IcmsDiferido}) liga(e, false);
        // Disabling an edit does not change its field, so the amounts are zeroed in the row too;
        // otherwise the old ones would be posted from closed fields.
        for (const char* c : {"ALIQUOTA_ICMS", "VALOR_ICMS_NFE", "ICMS_DIFERIDO"}) q.FieldByName(QString::fromLatin1(c)).SetAsFloat(0);
    }
}

void TF_NotasEntradaDetalheItemNota::DBEdit10Exit(QObject*)
{
    if (!EmEdicao(MainTable)) return;
    data::Query& q = Item();
    const QString situacao = q.FieldByName(QStringLiteral("SITUACAO_TRIBUTARIA_IPI")).AsString().trimmed();
    if (!situacao.isEmpty())
        q.FieldByName(QStringLiteral("DESCRICAO_SITUACAO_IPI"))
            .SetAsVariant(BuscaValor(QStringLiteral("NORVA_FIS.SITUACAO_TRIBUTARIA_IPI"), QStringLiteral("DESCRICAO"),
                                     QStringLiteral("CODIGO_SITUACAO_IPI"), QString(), situacao));
    // The test is on the description, not on the code: a code for which the lookup brings no text
    // is refused with a message.
    if (q.FieldByName(QStringLiteral("DESCRICAO_SITUACAO_IPI")).AsString().isEmpty()) {
        ui::MessageDlg(QStringLiteral("Situação Tributária do IPI inválida!"), ui::MsgDlgType::Error, ui::mbOK);
        U_NORVA::FocaControle(DBEdit10);
        // Leaves before the type is read, so the IPI edits and amounts are not changed. The
        // exception also ends the caller, be it a search button's handler or FormShow.
        throw data::Abort();
    }
    const QVariant tipo = BuscaValor(QStringLiteral("NORVA_FIS.SITUACAO_TRIBUTARIA_IPI"), QStringLiteral("codigo_tipo_tributacao"),
                                     QStringLiteral("CODIGO_SITUACAO_IPI"), QString(), situacao);
    // A null type is treated like any type other than 1: the IPI rate and value are closed and
    // zeroed.
    if (!tipo.isNull() && tipo.toInt() == 1) {
        liga(DBEdit8, true);
        liga(dbeValorIpi, true);
    } else {
        liga(DBEdit8, false);
        liga(dbeValorIpi, false);
        q.FieldByName(QStringLiteral("aliquota_ipi")).SetAsFloat(0);
        q.FieldByName(QStringLiteral("valor_ipi")).SetAsFloat(0);
    }
}

// Looks the description up among the situations of operacao 'E', so a code that exists only for
// another operation is not described here. HabilitaPisCofins is called in both cases, with an
// empty string when the code is blank.
void TF_NotasEntradaDetalheItemNota::dbeSituacaoTributariaPisCofinsExit(QObject*)
{
    if (!EmEdicao(MainTable)) return;
    data::Query& q = Item();
    const QString situacao = q.FieldByName(QStringLiteral("SITUACAO_TRIBUTARIA_PIS")).AsString().trimmed();
    if (!situacao.isEmpty()) {
        q.FieldByName(QStringLiteral("ST_PIS_COFINS"))
            .SetAsVariant(BuscaValor(QStringLiteral("NORVA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS"), QStringLiteral("DESCRICAO"),
                                     QStringLiteral("CODIGO_SITUACAO_PIS_COFINS"), QStringLiteral(" OPERACAO = 'E' "), situacao));
    } else {
        // A code of blanks alone arrives here too, because it was trimmed, and is replaced by a
        // real null in the row.
        for (const char* c : {"SITUACAO_TRIBUTARIA_PIS", "SITUACAO_TRIBUTARIA_COFINS", "ST_PIS_COFINS"})
            q.FieldByName(QString::fromLatin1(c)).Clear();
    }
    HabilitaPisCofins(situacao);
}

// Works the other way round from ICMS and IPI: there type 1 is needed to open the edits, here type
// 2 is needed to close them. A blank or unknown situation finds no row and leaves them open. It
// writes to the row without checking for edit mode itself, so the caller must have done so.
void TF_NotasEntradaDetalheItemNota::HabilitaPisCofins(const QString& Situacao)
{
    data::Query s;
    s.SQL.SetText(QStringLiteral("SELECT /*PRG #4489*/ CODIGO_TIPO_TRIBUTACAO FROM NORVA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS "
                                 "WHERE CODIGO_SITUACAO_PIS_COFINS = :situacao"));
    s.ParamByName(QStringLiteral("situacao")).SetAsString(Situacao);
    s.Open();
    const bool isenta = !s.IsEmpty() && s.FieldByName(QStringLiteral("CODIGO_TIPO_TRIBUTACAO")).AsInteger() == 2;
    for (ui::DBEdit* e : {dbeAliquotaPis, dbeValorPis, dbeAliquotaCofins, dbeValorCofins}) liga(e, !isenta);
    if (!isenta) return;
    data::Query& q = Item();
    // The presumed credit is zeroed along with the rates and values, although its edit is not
    // among those switched above.
    for (const char* c : {"ALIQUOTA_PERCENTUAL_PIS", "VALOR_PIS_NFE", "ALIQUOTA_PERCENTUAL_COFINS", "VALOR_COFINS_NFE",
                          "CRED_PRESUMIDO_PISCOFINS"})
        q.FieldByName(QString::fromLatin1(c)).SetAsFloat(0);
}

void TF_NotasEntradaDetalheItemNota::dbeBaseCreditoPisCofinsExit(QObject*)
{
    if (!EmEdicao(MainTable)) return;
    data::Query& q = Item();
    const QString codigo = q.FieldByName(QStringLiteral("CODIGO_BASE_CREDITO_PISCOFINS")).AsString().trimmed();
    if (codigo.isEmpty()) {
        // Clearing the code as well turns a field of mere spaces into null, so the row does not
        // keep a code that looks empty but is not.
        q.FieldByName(QStringLiteral("CODIGO_BASE_CREDITO_PISCOFINS")).Clear();
        q.FieldByName(QStringLiteral("DESC_BASE_CREDITO_PC")).Clear();
        return;
    }
    q.FieldByName(QStringLiteral("DESC_BASE_CREDITO_PC"))
        .SetAsVariant(BuscaValor(QStringLiteral("NORVA_FIS.BASE_CREDITO_PIS_COFINS"), QStringLiteral("DESCRICAO"),
                                 QStringLiteral("CODIGO_CREDITO"), QString(), codigo));
}

// Same steps as for the credit base, against its own table. Both tables name their key
// CODIGO_CREDITO, so the table name is what keeps the two lookups apart.
void TF_NotasEntradaDetalheItemNota::dbeTipoCreditoPisCofinsExit(QObject*)
{
    if (!EmEdicao(MainTable)) return;
    data::Query& q = Item();
    const QString codigo = q.FieldByName(QStringLiteral("CODIGO_TIPO_CREDITO_PISCOFINS")).AsString().trimmed();
    if (codigo.isEmpty()) {
        q.FieldByName(QStringLiteral("CODIGO_TIPO_CREDITO_PISCOFINS")).Clear();
        q.FieldByName(QStringLiteral("DESC_TIPO_CREDITO_PC")).Clear();
        return;
    }
    q.FieldByName(QStringLiteral("DESC_TIPO_CREDITO_PC"))
        .SetAsVariant(BuscaValor(QStringLiteral("NORVA_FIS.TIPO_CREDITO_PIS_COFINS"), QStringLiteral("DESCRICAO"),
                                 QStringLiteral("CODIGO_CREDITO"), QString(), codigo));
}

// Puts the cursor in the first edit of the chosen tab. An unknown page gives a null edit, and an
// edit that cannot take focus is skipped, so the focus then stays where it was.
void TF_NotasEntradaDetalheItemNota::pcTrbutacaoChange(QObject*)
{
    ui::TabSheet* tab = pcTrbutacao->ActivePage();
    ui::DBEdit* e = tab == tbsIcms ? DBEdit9 : tab == tbsIpi ? DBEdit10 : tab == tbsPisCofins ? dbeBaseCreditoPisCofins : nullptr;
    if (e && ui::canFocus(e)) SetActiveControl(e);
}

}  // namespace invoices
