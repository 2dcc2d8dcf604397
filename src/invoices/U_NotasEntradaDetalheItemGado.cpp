/*
 * Runs the dialog that edits one cattle-species item of an incoming invoice and keeps its ICMS,
 * IPI and PIS/COFINS rates, bases and values in step. The constructor creates the controls with
 * field names only; FormShow then connects them to the detail window's data source, locks the
 * species panel and recalculates. Exit handlers fill in descriptions, check codes and, when
 * something relevant changed, call verifica_situacao, which reads the tax types from the database,
 * opens or closes edits and writes the amounts. Search buttons and F3 go through Lookup, which
 * stores the chosen code and runs the exit handler that a typed code would run. The handlers share
 * the current row of MainTable, the invoice row of the list form and the situation codes
 * remembered when the dialog was shown.
 */
#include "invoices/U_NotasEntradaDetalheItemGado.h"

#include "invoices/U_NotasEntrada.h"
#include "invoices/U_NotasEntradaDetalhe.h"

#include "framework/C_PesquisaGlobal5.h"
#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Application.h"
#include "platform/ui/Color.h"
#include "platform/ui/Dialogs.h"

namespace invoices {

namespace data = platform::data;
namespace ui = platform::ui;
using U_NORVA::BuscaValor;

// Points to the current dialog, if there is one; the destructor resets it.
TF_NotasEntradaDetalheItemEspecie* F_NotasEntradaDetalheItemEspecie = nullptr;

namespace {

// Labels are 16 high, so an edit placed 16 below its label's top touches it: the pairs in
// MontaLayout sit at 4 and 20, 46 and 62, 88 and 104. Captions are read as UTF-8 because they
// carry accents.
ui::Label* rotulo(QWidget* p, const char* caption, int l, int t)
{
    auto* x = new ui::Label(p, QString(), QString::fromUtf8(caption));
    ui::setBounds(x, l, t, 100, 16);
    return x;
}

ui::SpeedButton* botao(QWidget* p, const char* name, int l, int t)
{
    auto* b = new ui::SpeedButton(p, QString::fromLatin1(name), QStringLiteral("..."), QString());
    ui::setBounds(b, l, t, 24, 22);
    return b;
}

// Enabled state and colour change together here, so a closed edit also looks closed.
// verifica_situacao later copies both from one edit to others.
void cor(QWidget* w, bool habilita, ui::Color c)
{
    w->setEnabled(habilita);
    ui::setColor(w, c);
}

}  // namespace

TF_NotasEntradaDetalheItemEspecie::TF_NotasEntradaDetalheItemEspecie(QObject* owner)
    : TF_DetailGrid5(owner, QStringLiteral("F_NotasEntradaDetalheItemEspecie"))
{
    SetCaption(QStringLiteral("Detalhes dos Itens da Nota de Entrada"));
    resize(640, 440);
    // The species tab adds no rows: nothing would key a new item or tie it to its NF-e item.
    B_Novo->setVisible(false);
    Novo1->SetVisible(false);
    Novo1->SetEnabled(false);
    // The layout has to exist before the form is shown, since FormShow walks the list of controls
    // that it fills.
    MontaLayout();
    OnShow = ui::method(this, &TF_NotasEntradaDetalheItemEspecie::FormShow);
}

TF_NotasEntradaDetalheItemEspecie::~TF_NotasEntradaDetalheItemEspecie()
{
    // Only the instance the global points to clears it; destroying another one must not drop the
    // pointer to a dialog still in use.
    if (F_NotasEntradaDetalheItemEspecie == this) F_NotasEntradaDetalheItemEspecie = nullptr;
}

// Creates the controls and then wires them through two tables, one for exits and one for searches.
// A new data edit should be made with the edit helper below, or FormShow will not connect it to
// the item.
void TF_NotasEntradaDetalheItemEspecie::MontaLayout()
{
    auto edit = [this](QWidget* p, const char* name, const char* field, int l, int t, int w) {
        auto* e = new ui::DBEdit(p, QString::fromLatin1(name));
        e->SetDataField(QString::fromLatin1(field));
        ui::setBounds(e, l, t, w, 22);
        // Collected so that FormShow can set the data source in one loop; until then the control
        // knows its field name but no data.
        controles_.push_back(e);
        return e;
    };
    auto texto = [this](QWidget* p, const char* name, const char* field, int l, int t, int w) {
        auto* x = new ui::DBText(p, QString::fromLatin1(name));
        x->SetDataField(QString::fromLatin1(field));
        ui::setBounds(x, l, t, w, 18);
        controles_.push_back(x);
        return x;
    };

    Panel1 = new ui::Panel(this, QStringLiteral("Panel1"));
    ui::setAlign(Panel1, ui::Align::Top, 96);
    rotulo(Panel1, "Espécie Gado", 8, 4);
    DBEdit1 = edit(Panel1, "DBEdit1", "ID_ESPECIE_GADO", 8, 20, 60);
    SpeedButton2 = botao(Panel1, "SpeedButton2", 70, 20);
    DBText3 = texto(Panel1, "DBText3", "DESCRICAO", 98, 23, 200);
    rotulo(Panel1, "Unidade", 320, 4);
    DBEdit5 = edit(Panel1, "DBEdit5", "CODIGO_UNIDADE_MEDIDA", 320, 20, 50);
    SpeedButton3 = botao(Panel1, "SpeedButton3", 372, 20);
    DBText2 = texto(Panel1, "DBText2", "DESC_UNIDADE_MEDIDA", 400, 23, 220);
    rotulo(Panel1, "Quantidade", 8, 48);
    DBEdit2 = edit(Panel1, "DBEdit2", "QUANTIDADE", 8, 64, 100);
    rotulo(Panel1, "Valor Unitário", 120, 48);
    DBEdit3 = edit(Panel1, "DBEdit3", "VALOR_UNITARIO", 120, 64, 100);
    rotulo(Panel1, "Valor Total", 232, 48);
    DBEdit7 = edit(Panel1, "DBEdit7", "VALOR_TOTAL", 232, 64, 110);
    // These start read-only. FormShow may open quantity and unit price for an authorised user,
    // while the total stays closed because DBEdit2Exit computes it as quantity times unit price.
    for (ui::DBEdit* e : {DBEdit2, DBEdit3, DBEdit7}) {
        e->SetReadOnly(true);
        ui::setColor(e, ui::clMenu);
    }

    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    ui::setCaption(GroupBox1, QStringLiteral("Tributação"));
    // Panel1 takes the top 96 pixels and this group fills what is left of the form.
    ui::setAlign(GroupBox1, ui::Align::Client);
    rotulo(GroupBox1, "NCM", 8, 18);
    DBEdit4 = edit(GroupBox1, "DBEdit4", "NCM", 8, 34, 100);
    rotulo(GroupBox1, "CFOP", 120, 18);
    DBEdit18 = edit(GroupBox1, "DBEdit18", "CODIGO_NATUREZA_OPERACAO", 120, 34, 60);
    b_cfop = botao(GroupBox1, "b_cfop", 182, 34);
    DBText1 = texto(GroupBox1, "DBText1", "DESCRICAO_NATUREZA_OPERACAO", 210, 37, 400);
    PageControl4 = new ui::PageControl(GroupBox1, QStringLiteral("PageControl4"));
    ui::setBounds(PageControl4, 6, 62, 616, 200);
    TabSheet10 = new ui::TabSheet(PageControl4, QStringLiteral("TabSheet10"), QStringLiteral("ICMS"));
    TabSheet12 = new ui::TabSheet(PageControl4, QStringLiteral("TabSheet12"), QStringLiteral("IPI"));
    TabSheet13 = new ui::TabSheet(PageControl4, QStringLiteral("TabSheet13"), QStringLiteral("PIS/COFINS"));

    rotulo(TabSheet10, "Sit. Tributária ICMS", 8, 4);
    DBEdit20 = edit(TabSheet10, "DBEdit20", "CODIGO_SITUACAO_TRIBUTARIA", 8, 20, 50);
    b_STributaria = botao(TabSheet10, "b_STributaria", 60, 20);
    DBText6 = texto(TabSheet10, "DBText6", "DESCRICAO_SITUACAO_TRIBUTARIA", 88, 23, 500);
    rotulo(TabSheet10, "Alíquota", 8, 46);
    DBEdit6 = edit(TabSheet10, "DBEdit6", "ALIQUOTA_ICMS", 8, 62, 80);
    rotulo(TabSheet10, "Base Cálculo", 100, 46);
    DBEdit43 = edit(TabSheet10, "DBEdit43", "BASE_CALCULO_ICMS", 100, 62, 100);
    rotulo(TabSheet10, "Alíquota Redução", 212, 46);
    DBEdit16 = edit(TabSheet10, "DBEdit16", "REDUCAO_BASE_ICMS", 212, 62, 90);
    rotulo(TabSheet10, "ICMS Diferido", 314, 46);
    Edt_IcmsDiferido = edit(TabSheet10, "Edt_IcmsDiferido", "ICMS_DIFERIDO", 314, 62, 80);
    rotulo(TabSheet10, "Valor Imposto", 406, 46);
    DBEdit44 = edit(TabSheet10, "DBEdit44", "VALOR_ICMS_NFE", 406, 62, 100);
    ui::setColor(DBEdit44, ui::clWhite);

    rotulo(TabSheet12, "Sit. Tributária", 8, 4);
    DBEdit38 = edit(TabSheet12, "DBEdit38", "SITUACAO_TRIBUTARIA_IPI", 8, 20, 50);
    b_pesquisa_st_ipi = botao(TabSheet12, "b_pesquisa_st_ipi", 60, 20);
    DBText13 = texto(TabSheet12, "DBText13", "DESCRICAO_SITUACAO_IPI", 88, 23, 500);
    rotulo(TabSheet12, "Alíquota", 8, 46);
    DBEdit8 = edit(TabSheet12, "DBEdit8", "ALIQUOTA_IPI_NFE", 8, 62, 80);
    rotulo(TabSheet12, "Base Cálculo", 100, 46);
    DBEdit47 = edit(TabSheet12, "DBEdit47", "BASE_CALCULO_IPI", 100, 62, 100);
    rotulo(TabSheet12, "Valor Imposto", 212, 46);
    DBEdit48 = edit(TabSheet12, "DBEdit48", "VALOR_IPI_NFE", 212, 62, 100);
    ui::setColor(DBEdit48, ui::clWhite);

    rotulo(TabSheet13, "Base de Crédito", 8, 4);
    DBEdit49 = edit(TabSheet13, "DBEdit49", "CODIGO_BASE_CREDITO_PISCOFINS", 8, 20, 50);
    b_base_credito = botao(TabSheet13, "b_base_credito", 60, 20);
    DBText14 = texto(TabSheet13, "DBText14", "DESCRICAO_BASE_CREDITO", 88, 23, 200);
    rotulo(TabSheet13, "Tipo de Crédito", 300, 4);
    DBEdit50 = edit(TabSheet13, "DBEdit50", "CODIGO_TIPO_CREDITO_PISCOFINS", 300, 20, 50);
    b_tipo_credito = botao(TabSheet13, "b_tipo_credito", 352, 20);
    DBText15 = texto(TabSheet13, "DBText15", "DESCRICAO_TIPO_CREDITO", 380, 23, 220);
    rotulo(TabSheet13, "Situação Tributária", 8, 46);
    DBEdit51 = edit(TabSheet13, "DBEdit51", "SITUACAO_TRIBUTARIA_PIS", 8, 62, 50);
    b_sit_pis_cofins = botao(TabSheet13, "b_sit_pis_cofins", 60, 62);
    DBText16 = texto(TabSheet13, "DBText16", "DESCRICAO_SITUACAO_PIS_COFINS", 88, 65, 200);
    rotulo(TabSheet13, "Base Cálculo", 300, 46);
    DBEdit52 = edit(TabSheet13, "DBEdit52", "BASE_CALCULO_PIS", 300, 62, 100);
    rotulo(TabSheet13, "Crédito Presumido", 412, 46);
    DBEdit55 = edit(TabSheet13, "DBEdit55", "CRED_PRESUMIDO_PISCOFINS", 412, 62, 100);
    rotulo(TabSheet13, "Alíquota PIS", 8, 88);
    DBEdit53 = edit(TabSheet13, "DBEdit53", "ALIQUOTA_PERCENTUAL_PIS", 8, 104, 80);
    rotulo(TabSheet13, "Valor PIS", 100, 88);
    DBEdit56 = edit(TabSheet13, "DBEdit56", "VALOR_PIS_NFE", 100, 104, 100);
    rotulo(TabSheet13, "Alíquota COFINS", 212, 88);
    DBEdit54 = edit(TabSheet13, "DBEdit54", "ALIQUOTA_PERCENTUAL_COFINS", 212, 104, 90);
    rotulo(TabSheet13, "Valor COFINS", 314, 88);
    DBEdit57 = edit(TabSheet13, "DBEdit57", "VALOR_COFINS_NFE", 314, 104, 100);

    using F = TF_NotasEntradaDetalheItemEspecie;
    // Pairs an edit with the handler that runs when focus leaves it. A handler may serve more than
    // one edit, so a change to DBEdit18Exit also affects leaving the NCM.
    const std::pair<ui::DBEdit*, void (F::*)(QObject*)> saidas[] = {
        {DBEdit1, &F::DBEdit1Exit},   {DBEdit5, &F::DBEdit5Exit},   {DBEdit2, &F::DBEdit2Exit},
        {DBEdit3, &F::DBEdit3Exit},   {DBEdit4, &F::DBEdit18Exit},  {DBEdit18, &F::DBEdit18Exit},
        {DBEdit20, &F::DBEdit20Exit}, {DBEdit6, &F::DBEdit6Exit},   {DBEdit16, &F::DBEdit16Exit},
        {Edt_IcmsDiferido, &F::Edt_IcmsDiferidoExit},               {DBEdit38, &F::DBEdit38Exit},
        {DBEdit8, &F::DBEdit5Exit},   {DBEdit49, &F::DBEdit49Exit}, {DBEdit50, &F::DBEdit50Exit},
        {DBEdit51, &F::DBEdit51Exit}, {DBEdit52, &F::DBEdit52Exit}, {DBEdit53, &F::DBEdit53Exit},
        {DBEdit54, &F::DBEdit54Exit}};
    for (const auto& [e, saida] : saidas) e->OnExit = ui::method(this, saida);

    // Pairs a search button with the edit whose F3 presses it. b_cfop is listed twice so that F3
    // also works from the NCM edit; the null handler in that row leaves the button's click as the
    // row before set it.
    const std::tuple<ui::SpeedButton*, ui::DBEdit*, void (F::*)(QObject*)> botoes[] = {
        {SpeedButton2, DBEdit1, &F::SpeedButton2Click},
        {SpeedButton3, DBEdit5, &F::SpeedButton3Click},
        {b_cfop, DBEdit18, &F::b_cfopClick},
        {b_cfop, DBEdit4, nullptr},
        {b_STributaria, DBEdit20, &F::b_STributariaClick},
        {b_pesquisa_st_ipi, DBEdit38, &F::b_pesquisa_st_ipiClick},
        {b_base_credito, DBEdit49, &F::b_base_creditoClick},
        {b_tipo_credito, DBEdit50, &F::b_tipo_creditoClick},
        {b_sit_pis_cofins, DBEdit51, &F::b_sit_pis_cofinsClick}};
    for (const auto& [b, e, click] : botoes) {
        if (click) b->OnClick = ui::method(this, click);
        // F3 runs the search only where its button is open: the locked species and unit
        // would otherwise be changed through it.
        e->OnKeyDown = [b = b](QObject*, int& key, Qt::KeyboardModifiers) {
            // The button is captured by an initialiser because C++17 does not let a lambda capture
            // a structured binding by its plain name. The copied pointer also stays valid after
            // the loop ends.
            if (key != Qt::Key_F3 || !b->isEnabled()) return;
            // The key is passed by reference, so the caller sees 0 instead of F3 once the search
            // has been taken on.
            key = 0;
            b->Click();
        };
    }
}

// ---- helpers ----------------------------------------------------------------------------------

data::Query& TF_NotasEntradaDetalheItemEspecie::Item() const
{
    // The helpers below reach the item through here, so without a dataset they end in this error
    // instead of dereferencing a null pointer.
    if (!MainTable) throw data::DataError(QStringLiteral("F_NotasEntradaDetalheItemEspecie: no item"));
    return *MainTable;
}

// A missing field, a null one and a stored 0 all give 0.0. Code that has to tell null from zero
// must ask the field itself, as DBEdit50Exit does.
double TF_NotasEntradaDetalheItemEspecie::num(const char* campo) const
{
    const data::Field* f = Item().FindField(QString::fromLatin1(campo));
    return f && !f->IsNull() ? f->AsFloat() : 0.0;
}

QString TF_NotasEntradaDetalheItemEspecie::str(const char* campo) const
{
    // A field the query does not have gives an empty string here, where FieldByName is used
    // elsewhere for fields that must exist.
    const data::Field* f = Item().FindField(QString::fromLatin1(campo));
    return f ? f->AsString() : QString();
}

// Writes a number and opens the row for editing first when it is only being browsed. A row already
// in edit or insert state is written as it is, so several calls in a row share one edit.
void TF_NotasEntradaDetalheItemEspecie::poe(const char* campo, double valor)
{
    data::Query& q = Item();
    if (q.State() == data::DataSetState::Browse) q.Edit();
    q.FieldByName(QString::fromLatin1(campo)).SetAsFloat(valor);
}

// Tells whether the field differs from the value the row had before the edit began, not from its
// value when the control got the focus. Leaving an edit a second time therefore still counts as a
// change until the row is saved or cancelled. Outside edit state, which includes a row being
// inserted, the answer is false.
bool TF_NotasEntradaDetalheItemEspecie::Mudou(const char* campo) const
{
    const data::Query& q = Item();
    if (q.State() != data::DataSetState::Edit) return false;
    const data::Field& f = q.FieldByName(QString::fromLatin1(campo));
    return !(f.value() == f.OldValue());
}

// The full recalculation without a question: ICMS base and value, IPI base and value, and
// PIS/COFINS are worked out again from VALOR_TOTAL and the rates. Use verifica_situacao directly
// where an ICMS base already filled in has to be kept.
void TF_NotasEntradaDetalheItemEspecie::Reavalia()
{
    verifica_situacao(str("CODIGO_SITUACAO_TRIBUTARIA"), str("SITUACAO_TRIBUTARIA_IPI"), str("SITUACAO_TRIBUTARIA_PIS"), false,
                      true, true, true, true);
}

namespace {

// The invoice: the list's current row.
const data::DataSet* notaDaLista()
{
    // Null while the list form does not exist; daNota turns that into an empty string, so callers
    // need no test of their own.
    return F_NotasEntrada ? &F_NotasEntrada->Q_Nota_Entrada : nullptr;
}

// Reads from the invoice's row, not the item's: company and states belong to the invoice.
QString daNota(const char* campo)
{
    const data::DataSet* n = notaDaLista();
    const data::Field* f = n ? n->FindField(QString::fromLatin1(campo)) : nullptr;
    return f ? f->AsString() : QString();
}

}  // namespace

// ---- opening ----------------------------------------------------------------------------------

void TF_NotasEntradaDetalheItemEspecie::FormShow(QObject* Sender)
{
    // Without a detail window the controls get no data source here.
    if (TF_NotasEntradaDetalhe* d = NotasEntradaDetalhe())
        for (ui::DataControl* c : controles_) c->SetDataSource(&d->DS_ItemEspecieNota);
    // The base form's creation took the control focused then; the dialog starts on the NCM.
    FirstTabField = DBEdit4;
    TF_DetailGridBase::FormShow(Sender);
    PageControl4->SetActivePage(TabSheet10);

    // Locks species and unit, whose searches then also refuse F3 because their buttons are closed.
    U_NORVA::HabilitaControles(Panel1, false);
    const bool autorizado = NotasEntradaDetalhe() && NotasEntradaDetalhe()->usuario_autorizado_alterar_notas();
    // Quantity and unit price can be typed only by a user the detail window reports as authorised
    // to change invoices. With no detail window the flag is false and both stay read-only.
    for (ui::DBEdit* e : {DBEdit2, DBEdit3}) {
        e->SetReadOnly(!autorizado);
        ui::setColor(e, autorizado ? ui::clWindow : ui::clMenu);
    }

    // The tax edits have to match the item's situations from the start. Because this writes
    // through poe, an item that was only being browsed is already in edit state when the dialog
    // appears.
    Reavalia();

    // These are the codes at opening. DBEdit51Exit and DBEdit20Exit compare with them to tell a
    // real change of situation from merely passing through the edit.
    sit_trib_pis_cofins_new = sit_trib_pis_cofins_old = str("SITUACAO_TRIBUTARIA_PIS");
    codigo_situacao_tributaria_new = codigo_situacao_tributaria_old = str("CODIGO_SITUACAO_TRIBUTARIA");
}

// ---- the taxation kinds -------------------------------------------------------------------------

void TF_NotasEntradaDetalheItemEspecie::verifica_situacao(const QString& situacao_icms, const QString& situacao_ipi,
                                                          const QString& situacao_pis_cofins, bool pergunta, bool atualiza,
                                                          bool atualiza_base_ipi, bool atualiza_valor_ipi,
                                                          bool atualiza_pis_cofins)
{
    // A situation that is not found leaves its type at 0. Since only type 1 is treated as taxed
    // below, an unknown or empty code closes the edits and zeroes the rates just as an untaxed one
    // does.
    double tipoIcms = 0, tipoReducao = 0, tipoIpi = 0, tipoPisCofins = 0;
    int diferimento = 0;
    {
        // One query object serves the three lookups in turn: it is closed, given a new text and
        // bound again. The block ends its life before the item is written.
        data::Query q;
        q.SQL.Add(QStringLiteral(" select /*PRG #6775*/ st.codigo_tipo_tributacao tipo_tributacao_icms, "));
        q.SQL.Add(QStringLiteral("        st.substituicao_tributaria, "));
        q.SQL.Add(QStringLiteral("        st.codigo_tipo_reducao tipo_reducao_icms, "));
        // nvl turns a null deferral flag into 0, so AsInteger below always has a number to read
        // when a row exists.
        q.SQL.Add(QStringLiteral("        nvl(st.diferimento,0)diferimento "));
        q.SQL.Add(QStringLiteral("   from norva_fis.situacao_tributaria st "));
        q.SQL.Add(QStringLiteral(" where st.codigo_situacao_tributaria = :situacao_icms "));
        q.ParamByName(QStringLiteral("situacao_icms")).SetAsString(situacao_icms);
        q.Open();
        if (!q.IsEmpty()) {
            tipoIcms = q.FieldByName(QStringLiteral("tipo_tributacao_icms")).AsFloat();
            tipoReducao = q.FieldByName(QStringLiteral("tipo_reducao_icms")).AsFloat();
            diferimento = q.FieldByName(QStringLiteral("diferimento")).AsInteger();
        }
        q.Close();
        q.SQL.SetText(QStringLiteral("select /*PRG #6775*/ st.codigo_tipo_tributacao tipo_tributacao_ipi "
                                     "from norva_fis.situacao_tributaria_ipi st where st.codigo_situacao_ipi = :situacao_ipi"));
        q.ParamByName(QStringLiteral("situacao_ipi")).SetAsString(situacao_ipi);
        q.Open();
        if (!q.IsEmpty()) tipoIpi = q.FieldByName(QStringLiteral("tipo_tributacao_ipi")).AsFloat();
        q.Close();
        q.SQL.SetText(QStringLiteral(
            "select /*PRG #6775*/ st.codigo_tipo_tributacao tipo_tributacao_pis_cofins "
            "from norva_fis.situacao_tributaria_pis_cofins st where st.codigo_situacao_pis_cofins = :codigo_situacao_pis_cofins"));
        q.ParamByName(QStringLiteral("codigo_situacao_pis_cofins")).SetAsString(situacao_pis_cofins);
        q.Open();
        if (!q.IsEmpty()) tipoPisCofins = q.FieldByName(QStringLiteral("tipo_tributacao_pis_cofins")).AsFloat();
    }

    // Deferral is settled before the amounts, because the ICMS value below reads ICMS_DIFERIDO
    // back from the item.
    U_NORVA::HabilitaDiferimento(str("CODIGO_SITUACAO_TRIBUTARIA"), Edt_IcmsDiferido, diferimento);

    // Read once, since nothing in this method changes VALOR_TOTAL. It is the starting point of the
    // three taxes.
    const double total = num("VALOR_TOTAL");
    if (tipoIcms == 1) {
        if (tipoReducao != 0) {
            cor(DBEdit16, true, ui::clWindow);
        } else {
            cor(DBEdit16, false, ui::clInactiveBorder);
            // A percentage left from an earlier situation would otherwise still lower the base a
            // few lines down.
            poe("REDUCAO_BASE_ICMS", 0);
        }
        cor(DBEdit6, true, ui::clWindow);
        cor(DBEdit43, true, ui::clWindow);
        // An empty or zero base is filled without asking, and atualiza forces the calculation. In
        // the remaining case an existing base is replaced only if pergunta is set and the user
        // answers yes; otherwise both base and value stay.
        bool recalcula = Item().FieldByName(QStringLiteral("BASE_CALCULO_ICMS")).IsNull() || num("BASE_CALCULO_ICMS") == 0 || atualiza;
        if (!recalcula && pergunta)
            recalcula = ui::MessageDlg(QStringLiteral("Este item sofreu alterações que poderão refletir nos campos Base de Cálculo "
                                                      "de ICMS e Valor Imposto! Deseja reprocessar o valor destes campos? "),
                                       ui::MsgDlgType::Confirmation, ui::mbYes | ui::mbNo)
                        == ui::mrYes;
        if (recalcula) {
            // A total of 1000 with a reduction of 10% gives a base of 900; at 12% the tax is 108,
            // and with 50% deferred the value stored is 54.
            const double base = total - num("REDUCAO_BASE_ICMS") * total / 100;
            poe("BASE_CALCULO_ICMS", base);
            const double valor = num("ALIQUOTA_ICMS") * base / 100;
            poe("VALOR_ICMS_NFE", valor * (1 - num("ICMS_DIFERIDO") / 100));
        }
    } else {
        cor(DBEdit6, false, ui::clInactiveBorder);
        cor(DBEdit16, false, ui::clInactiveBorder);
        // Outside type 1 the rate, the reduction and the value go to 0 whatever the flags say. The
        // base still follows the total, but one already filled in is kept unless atualiza is set.
        poe("ALIQUOTA_ICMS", 0);
        poe("REDUCAO_BASE_ICMS", 0);
        if (Item().FieldByName(QStringLiteral("BASE_CALCULO_ICMS")).IsNull() || num("BASE_CALCULO_ICMS") == 0 || atualiza)
            poe("BASE_CALCULO_ICMS", total);
        poe("VALOR_ICMS_NFE", 0);
    }

    if (tipoIpi == 1) {
        cor(DBEdit8, true, ui::clWindow);
        cor(DBEdit48, true, ui::clWindow);
        // The base must be written before the value, which reads it back from the item. If only
        // the value is to be updated, it is computed on the base the item already has: 1200 at 5%
        // gives 60, whatever the total is.
        if (atualiza_base_ipi) poe("BASE_CALCULO_IPI", total);
        if (atualiza_valor_ipi) poe("VALOR_IPI_NFE", num("ALIQUOTA_IPI_NFE") * num("BASE_CALCULO_IPI") / 100);
    } else {
        cor(DBEdit8, false, ui::clInactiveBorder);
        cor(DBEdit48, false, ui::clInactiveBorder);
        poe("ALIQUOTA_IPI_NFE", 0);
        if (atualiza_base_ipi) poe("BASE_CALCULO_IPI", num("VALOR_IPI_NFE") + total);
        if (atualiza_valor_ipi) poe("VALOR_IPI_NFE", 0);
    }

    const bool pisTributado = tipoPisCofins == 1;
    cor(DBEdit53, pisTributado, pisTributado ? ui::clWindow : ui::clInactiveBorder);
    // The other four edits copy state and colour from DBEdit53, so the line above has to come
    // first. Adding an edit to this list is enough to make it follow the PIS/COFINS situation.
    for (ui::DBEdit* e : {DBEdit54, DBEdit55, DBEdit56, DBEdit57}) cor(e, DBEdit53->isEnabled(), ui::color(DBEdit53));
    if (atualiza_pis_cofins) {
        // The base takes the total for untaxed situations as well; these lose their rates,
        // presumed credit and values.
        poe("BASE_CALCULO_PIS", total);
        if (pisTributado) {
            // PIS and COFINS are both computed on the total: 2000 with rates of 1.65 and 7.6 gives
            // 33 and 152.
            poe("VALOR_PIS_NFE", num("ALIQUOTA_PERCENTUAL_PIS") * total / 100);
            poe("VALOR_COFINS_NFE", num("ALIQUOTA_PERCENTUAL_COFINS") * total / 100);
        } else {
            for (const char* c : {"ALIQUOTA_PERCENTUAL_PIS", "ALIQUOTA_PERCENTUAL_COFINS", "CRED_PRESUMIDO_PISCOFINS",
                                  "VALOR_PIS_NFE", "VALOR_COFINS_NFE"})
                poe(c, 0);
        }
    }
}

// ---- exits ------------------------------------------------------------------------------------

void TF_NotasEntradaDetalheItemEspecie::DBEdit1Exit(QObject*)
{
    data::Query& q = Item();
    // An empty code ends the handler before the lookup, and the description is left as it was.
    if (q.FieldByName(QStringLiteral("ID_ESPECIE_GADO")).IsNull()) return;
    const QVariant d = BuscaValor(QStringLiteral("NORVA_PEC.ESPECIE_GADO"), QStringLiteral("DESCRICAO"),
                                  QStringLiteral("ID_ESPECIE_GADO"), QString(), num("ID_ESPECIE_GADO"));
    // A browsed row does not take a write, so it is opened just before the description is set.
    if (q.State() == data::DataSetState::Browse) q.Edit();
    q.FieldByName(QStringLiteral("DESCRICAO")).SetAsVariant(d);
}

void TF_NotasEntradaDetalheItemEspecie::DBEdit5Exit(QObject*)
{
    data::Query& q = Item();
    if (q.FieldByName(QStringLiteral("CODIGO_UNIDADE_MEDIDA")).IsNull()) return;
    // The unit's code is searched as text, unlike the species' numeric id above.
    const QVariant d = BuscaValor(QStringLiteral("NORVA_MAT.UNIDADE_MEDIDA"), QStringLiteral("DESCRICAO"),
                                  QStringLiteral("CODIGO_UNIDADE_MEDIDA"), QString(), str("CODIGO_UNIDADE_MEDIDA"));
    if (q.State() == data::DataSetState::Browse) q.Edit();
    q.FieldByName(QStringLiteral("DESC_UNIDADE_MEDIDA")).SetAsVariant(d);
}

void TF_NotasEntradaDetalheItemEspecie::DBEdit2Exit(QObject*)
{
    data::Query& q = Item();
    // The total is rebuilt only if the record was altered, so passing through an untouched item
    // does not replace its stored total. With 10 head at 250 it becomes 2500.
    if (U_NORVA::RegistroAlterado(&q)) poe("VALOR_TOTAL", num("QUANTIDADE") * num("VALOR_UNITARIO"));
    // The taxes depend on the total, so they are recalculated only when it really differs from the
    // saved one. Swapping 10 at 250 for 5 at 500 gives 2500 again and leaves them alone.
    if (Mudou("VALOR_TOTAL")) Reavalia();
}

// Either factor leads to the same product, so the unit price shares the quantity's handler.
void TF_NotasEntradaDetalheItemEspecie::DBEdit3Exit(QObject* Sender) { DBEdit2Exit(Sender); }

// Published; no control uses it.
void TF_NotasEntradaDetalheItemEspecie::DBEdit4Exit(QObject*) {}

void TF_NotasEntradaDetalheItemEspecie::DBEdit6Exit(QObject*)
{
    // A changed rate needs the value again. Reavalia also rebuilds the base from the total, so a
    // base typed by hand does not survive this.
    if (Mudou("ALIQUOTA_ICMS")) Reavalia();
}

void TF_NotasEntradaDetalheItemEspecie::DBEdit16Exit(QObject*)
{
    // The reduction changes the base and, through it, the value; both are written in the same
    // pass.
    if (Mudou("REDUCAO_BASE_ICMS")) Reavalia();
}

void TF_NotasEntradaDetalheItemEspecie::Edt_IcmsDiferidoExit(QObject*)
{
    // This tests the row's state and not its own field, so any pending edit of the item triggers
    // the recalculation when focus leaves here.
    if (Item().State() == data::DataSetState::Edit) Reavalia();
}

void TF_NotasEntradaDetalheItemEspecie::DBEdit52Exit(QObject*)
{
    if (Mudou("BASE_CALCULO_PIS")) Reavalia();
}

void TF_NotasEntradaDetalheItemEspecie::DBEdit53Exit(QObject*)
{
    // The value follows the rate: on a total of 1000 a change from 1.65 to 0.65 takes the PIS from
    // 16.50 to 6.50.
    if (Mudou("ALIQUOTA_PERCENTUAL_PIS")) Reavalia();
}

void TF_NotasEntradaDetalheItemEspecie::DBEdit54Exit(QObject*)
{
    // Works like the PIS rate, and the recalculation refreshes both contributions together.
    if (Mudou("ALIQUOTA_PERCENTUAL_COFINS")) Reavalia();
}

void TF_NotasEntradaDetalheItemEspecie::DBEdit20Exit(QObject*)
{
    data::Query& q = Item();
    codigo_situacao_tributaria_new = str("codigo_situacao_tributaria").trimmed();
    // The description is looked up only for a code that is filled in and differs from the one at
    // opening.
    if (codigo_situacao_tributaria_new != codigo_situacao_tributaria_old && !codigo_situacao_tributaria_new.isEmpty()) {
        // The code as typed: the situation's key is a text with its leading zeros.
        const QVariant d = BuscaValor(QStringLiteral("Norva_fis.Situacao_tributaria"), QStringLiteral("descricao"),
                                      QStringLiteral("codigo_situacao_tributaria"), QString(), codigo_situacao_tributaria_new);
        if (q.State() == data::DataSetState::Browse) q.Edit();
        q.FieldByName(QStringLiteral("descricao_situacao_tributaria")).SetAsString(d.toString());
    }
    if (DBEdit20->Text().trimmed().isEmpty()) {
        ui::MessageDlg(QStringLiteral("Informe uma situação tributária válida"), ui::MsgDlgType::Error, ui::mbOK);
        U_NORVA::FocaControle(DBEdit20);
    }
    // Here pergunta is true and atualiza false: a taxed item whose ICMS base is already filled
    // asks the user before base and value are replaced. IPI and PIS/COFINS are recalculated
    // without a question.
    if (codigo_situacao_tributaria_new != codigo_situacao_tributaria_old)
        verifica_situacao(str("CODIGO_SITUACAO_TRIBUTARIA"), str("SITUACAO_TRIBUTARIA_IPI"), str("SITUACAO_TRIBUTARIA_PIS"),
                          true, false, true, true, true);
}

void TF_NotasEntradaDetalheItemEspecie::DBEdit38Exit(QObject*)
{
    const QString situacao = str("SITUACAO_TRIBUTARIA_IPI").trimmed();
    if (situacao.isEmpty()) return;
    data::Query q;
    q.SQL.Add(QStringLiteral(" SELECT CODIGO_SITUACAO_IPI,"));
    q.SQL.Add(QStringLiteral("        DESCRICAO, "));
    q.SQL.Add(QStringLiteral("        CODIGO_TIPO_TRIBUTACAO "));
    q.SQL.Add(QStringLiteral("   FROM NORVA_FIS.SITUACAO_TRIBUTARIA_IPI "));
    q.SQL.Add(QStringLiteral("  WHERE CODIGO_SITUACAO_IPI = :CODIGO_SITUACAO_IPI "));
    // Only situations whose OPERACAO is 'E' are found, so a code that exists for another operation
    // is refused like an unknown one.
    q.SQL.Add(QStringLiteral("    AND OPERACAO = 'E' "));
    q.ParamByName(QStringLiteral("CODIGO_SITUACAO_IPI")).SetAsString(situacao);
    q.Open();
    if (q.IsEmpty()) {
        ui::MessageDlg(QStringLiteral("Informe uma situação tributária válida"), ui::MsgDlgType::Error, ui::mbOK);
        U_NORVA::FocaControle(DBEdit38);
        // Leaves before the description and the taxes are touched; the focus has been sent back to
        // the edit.
        return;
    }
    data::Query& item = Item();
    if (item.State() == data::DataSetState::Browse) item.Edit();
    item.FieldByName(QStringLiteral("descricao_situacao_ipi")).SetAsString(q.FieldByName(QStringLiteral("descricao")).AsString());
    // With pergunta and atualiza both false, an ICMS base already filled in stays without a
    // question, because a new IPI situation gives no reason to change it. The IPI and PIS/COFINS
    // amounts are written again.
    verifica_situacao(str("CODIGO_SITUACAO_TRIBUTARIA"), str("SITUACAO_TRIBUTARIA_IPI"), str("SITUACAO_TRIBUTARIA_PIS"), false,
                      false, true, true, true);
}

void TF_NotasEntradaDetalheItemEspecie::DBEdit51Exit(QObject*)
{
    data::Query& item = Item();
    data::Field& descricao = item.FieldByName(QStringLiteral("descricao_situacao_pis_cofins"));
    if (item.FieldByName(QStringLiteral("SITUACAO_TRIBUTARIA_PIS")).IsNull()) {
        // An emptied code also empties its description. The test for an existing description keeps
        // a browsed row out of edit state when there is nothing to clear.
        if (!descricao.IsNull()) {
            if (item.State() == data::DataSetState::Browse) item.Edit();
            descricao.Clear();
        }
        return;
    }
    const QString situacao = str("SITUACAO_TRIBUTARIA_PIS");
    const QVariant d = BuscaValor(QStringLiteral("NORVA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS"), QStringLiteral("Descricao"),
                                  QStringLiteral("CODIGO_SITUACAO_PIS_COFINS"), QStringLiteral(" OPERACAO = 'E' "), situacao);
    if (item.State() == data::DataSetState::Browse) item.Edit();
    descricao.SetAsVariant(d);

    sit_trib_pis_cofins_new = situacao;
    // Leaving with the code the dialog opened with stops here. Going on would replace rates
    // adjusted by hand with the situation's defaults.
    if (sit_trib_pis_cofins_new == sit_trib_pis_cofins_old) return;
    data::Query q;
    q.SQL.Add(QStringLiteral("SELECT S.CODIGO_TIPO_TRIBUTACAO, "));
    q.SQL.Add(QStringLiteral("       S.INCIDE_CUSTO_MEDIO, "));
    // Incidence 1, or none filled in, picks the non-cumulative rates; any other value picks the
    // cumulative ones. PIS and COFINS follow the same test, so the two rates come from the same
    // regime.
    q.SQL.Add(QStringLiteral("       CASE WHEN NVL(E.INCIDENCIA_TRIB_PIS_COFINS, 1) = 1 THEN S.ALIQ_PIS_NAO_CUMULATIVO "
                             "ELSE S.ALIQ_PIS_CUMULATIVO END ALIQ_PIS_DEFAULT, "));
    q.SQL.Add(QStringLiteral("       CASE WHEN NVL(E.INCIDENCIA_TRIB_PIS_COFINS, 1) = 1 THEN S.ALIQ_COFINS_NAO_CUMULATIVO "
                             "ELSE S.ALIQ_COFINS_CUMULATIVO END ALIQ_COFINS_DEFAULT "));
    q.SQL.Add(QStringLiteral("  FROM NORVA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS S, NORVA_FIS.EMPRESA E "));
    q.SQL.Add(QStringLiteral(" WHERE S.CODIGO_SITUACAO_PIS_COFINS = :CODIGO "));
    q.SQL.Add(QStringLiteral("   AND E.CODIGO_EMPRESA = :CODIGO_EMPRESA "));
    q.ParamByName(QStringLiteral("CODIGO")).SetAsString(situacao);
    // The regime is that of the invoice's company, taken from the list row.
    q.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(daNota("CODIGO_EMPRESA").toDouble());
    q.Open();
    // Without a row for this situation and company there are no default rates, so the current ones
    // stay and nothing is recalculated.
    if (q.IsEmpty()) return;
    // Both rates have to be on the item before verifica_situacao runs, since it computes the
    // values from them. If the situation turns out not to be taxed, that call sets them back to 0.
    poe("ALIQUOTA_PERCENTUAL_PIS", q.FieldByName(QStringLiteral("ALIQ_PIS_DEFAULT")).AsFloat());
    poe("ALIQUOTA_PERCENTUAL_COFINS", q.FieldByName(QStringLiteral("ALIQ_COFINS_DEFAULT")).AsFloat());
    verifica_situacao(str("CODIGO_SITUACAO_TRIBUTARIA"), str("SITUACAO_TRIBUTARIA_IPI"), situacao, false, true, true, true,
                      true);
}

void TF_NotasEntradaDetalheItemEspecie::DBEdit49Exit(QObject*)
{
    data::Query& item = Item();
    const QVariant d = BuscaValor(QStringLiteral("NORVA_FIS.BASE_CREDITO_PIS_COFINS"), QStringLiteral("Descricao"),
                                  QStringLiteral("codigo_credito"), QString(), num("CODIGO_BASE_CREDITO_PISCOFINS"));
    if (item.State() == data::DataSetState::Browse) item.Edit();
    item.FieldByName(QStringLiteral("descricao_Base_credito")).SetAsVariant(d);
}

void TF_NotasEntradaDetalheItemEspecie::DBEdit50Exit(QObject*)
{
    data::Query& item = Item();
    data::Field& descricao = item.FieldByName(QStringLiteral("descricao_tipo_credito"));
    const bool vazio = item.FieldByName(QStringLiteral("CODIGO_TIPO_CREDITO_PISCOFINS")).IsNull();
    // An empty code skips the lookup and yields a null variant, which clears the description when
    // it is written below.
    const QVariant d = vazio ? QVariant()
                             : BuscaValor(QStringLiteral("NORVA_FIS.TIPO_CREDITO_PIS_COFINS"), QStringLiteral("Descricao"),
                                          QStringLiteral("codigo_credito"), QString(), num("CODIGO_TIPO_CREDITO_PISCOFINS"));
    // Code and description are both empty, so there is nothing to write and the row need not enter
    // edit state.
    if (vazio && descricao.IsNull()) return;
    if (item.State() == data::DataSetState::Browse) item.Edit();
    descricao.SetAsVariant(d);
}

void TF_NotasEntradaDetalheItemEspecie::DBEdit18Exit(QObject*)
{
    data::Query& item = Item();
    data::Field& cfop = item.FieldByName(QStringLiteral("CODIGO_NATUREZA_OPERACAO"));
    data::Field& nome = item.FieldByName(QStringLiteral("DESCRICAO_NATUREZA_OPERACAO"));
    // An item without a CFOP passes unchecked; only a leftover description is removed.
    if (cfop.IsNull()) {
        if (!nome.IsNull()) {
            if (item.State() == data::DataSetState::Browse) item.Edit();
            nome.Clear();
        }
        return;
    }
    data::Query q;
    q.SQL.Add(QStringLiteral(" SELECT n.nome "));
    q.SQL.Add(QStringLiteral("       ,n.tipo_natureza "));
    q.SQL.Add(QStringLiteral("   FROM norva_mat.natureza_operacao n "));
    q.SQL.Add(QStringLiteral("  WHERE n.codigo_natureza_operacao = :codigo_natureza_operacao "));
    q.ParamByName(QStringLiteral("codigo_natureza_operacao")).SetAsFloat(cfop.AsFloat());
    q.Open();
    const QString tipo = q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("tipo_natureza")).AsString();
    const QString ufEmpresa = daNota("uf_empresa"), ufParte = daNota("uf_cliente_fornecedor");
    // Shows the reason, returns the focus to the CFOP and throws, so the checks after it and the
    // write of the name do not run.
    auto recusa = [this](const QString& m) {
        ui::MessageDlg(m, ui::MsgDlgType::Error, ui::mbOK);
        U_NORVA::FocaControle(DBEdit18);
        throw data::Abort();
    };
    // The CFOP's kind must fit the two states: DE when company and party share a state, EI when
    // the party is EX, FE otherwise. A company in SP with a party in MG needs FE. A CFOP that was
    // not found has an empty kind and always fails one of the three checks, so the name below is
    // read only from an existing row.
    if (ufEmpresa == ufParte && tipo != QLatin1String("DE"))
        recusa(QStringLiteral("Não pode utilizar esta CFOP, pois não é de Dentro do Estado!"));
    if (ufParte == QLatin1String("EX") && tipo != QLatin1String("EI"))
        recusa(QStringLiteral("Não pode utilizar esta CFOP, pois não é Exportação/Importação !"));
    if (ufEmpresa != ufParte && tipo != QLatin1String("FE") && ufParte != QLatin1String("EX"))
        recusa(QStringLiteral("Não pode utilizar esta CFOP, pois não é Fora do Estado!"));
    if (item.State() == data::DataSetState::Browse) item.Edit();
    nome.SetAsString(q.FieldByName(QStringLiteral("nome")).AsString());
}

// ---- searches ---------------------------------------------------------------------------------

void TF_NotasEntradaDetalheItemEspecie::Lookup(ui::DBEdit* Edit, ui::SpeedButton* Botao, const QString& Sql, int Resultado,
                                               int Padrao, const char* Campo, bool ComoTexto,
                                               void (TF_NotasEntradaDetalheItemEspecie::*Saida)(QObject*))
{
    // The common path of the searches: focus the edit, let the user choose, store the code, run
    // the edit's exit handler. Resultado is the position of the code column in the SELECT, counted
    // from 1, so it has to change if the columns are reordered.
    if (ui::canFocus(Edit)) SetActiveControl(Edit);
    // The search window is created on first use and then shared through the global, with the
    // application as its owner.
    if (!framework::F_PesquisaGlobal5)
        framework::F_PesquisaGlobal5 = ui::CreateForm<framework::TF_PesquisaGlobal5>(&ui::application());
    const QVariant r = framework::F_PesquisaGlobal5->Open(Sql, Resultado, Padrao, 1, framework::pgWordSearch, QString());
    // No choice made: the item keeps its code, the row is not opened for editing and the exit
    // handler does not run.
    if (!r.isValid() || r.isNull()) return;
    data::Query& item = Item();
    if (item.State() == data::DataSetState::Browse) item.Edit();
    data::Field& f = item.FieldByName(QString::fromLatin1(Campo));
    // ComoTexto is for codes whose key is text, where leading zeros count. Numeric keys take the
    // variant as it comes. The exit handler after this reads the field, so the code must already
    // be stored by then.
    if (ComoTexto) f.SetAsString(r.toString());
    else f.SetAsVariant(r);
    (this->*Saida)(Botao);
}

void TF_NotasEntradaDetalheItemEspecie::SpeedButton2Click(QObject*)
{
    // The code is the first column, hence the 1, and is stored as a number.
    Lookup(DBEdit1, SpeedButton2,
           QStringLiteral("SELECT /*PRG# 6976*/ ID_ESPECIE_GADO \"Código\", DESCRICAO \"Espécie Gado\", SEXO \"Sexo\" "
                          "FROM NORVA_PEC.ESPECIE_GADO"),
           1, 1, "ID_ESPECIE_GADO", false, &TF_NotasEntradaDetalheItemEspecie::DBEdit1Exit);
}

void TF_NotasEntradaDetalheItemEspecie::SpeedButton3Click(QObject*)
{
    // Same column order as the species search, but the unit's code is kept as text to match the
    // lookup in DBEdit5Exit.
    Lookup(DBEdit5, SpeedButton3,
           QStringLiteral("SELECT /*PRG# 6975*/ codigo_unidade_medida \"Código\", Descricao \"Unidade de Medida\" "
                          "FROM norva_mat.unidade_medida"),
           1, 2, "CODIGO_UNIDADE_MEDIDA", true, &TF_NotasEntradaDetalheItemEspecie::DBEdit5Exit);
}

void TF_NotasEntradaDetalheItemEspecie::b_cfopClick(QObject*)
{
    const QString ufEmpresa = daNota("uf_empresa"), ufParte = daNota("uf_cliente_fornecedor");
    // The list is limited by the same comparison of states that DBEdit18Exit makes, so the two
    // rules must be changed together. For a company in SP and a party in SP it offers only DE
    // codes.
    const QString tipo = ufEmpresa == ufParte ? QStringLiteral("DE")
                         : ufParte == QLatin1String("EX") ? QStringLiteral("EI")
                                                          : QStringLiteral("FE");
    // The name comes first in this list and the code second, so the result is taken from column 2.
    Lookup(DBEdit18, b_cfop,
           QStringLiteral("SELECT /*PRG# 6775*/ NOME \"Descrição\", CODIGO_NATUREZA_OPERACAO \"Código\" "
                          "FROM NORVA_MAT.NATUREZA_OPERACAO WHERE TIPO_NATUREZA = '%1' ORDER BY NOME")
               .arg(tipo),
           2, 1, "CODIGO_NATUREZA_OPERACAO", false, &TF_NotasEntradaDetalheItemEspecie::DBEdit18Exit);
}

void TF_NotasEntradaDetalheItemEspecie::b_STributariaClick(QObject*)
{
    // The chosen code is stored as text and DBEdit20Exit then treats it as typed, including the
    // question about an ICMS base already filled in.
    Lookup(DBEdit20, b_STributaria,
           QStringLiteral("SELECT /*PRG# 6775*/ Descricao \"Descrição\", Codigo_situacao_tributaria \"Código\" "
                          "FROM NORVA_FIS.Situacao_Tributaria ORDER BY Descricao"),
           2, 1, "CODIGO_SITUACAO_TRIBUTARIA", true, &TF_NotasEntradaDetalheItemEspecie::DBEdit20Exit);
}

void TF_NotasEntradaDetalheItemEspecie::b_pesquisa_st_ipiClick(QObject*)
{
    // DBEdit38Exit checks the chosen code again and, if it accepts it, fills in the description
    // and recalculates.
    Lookup(DBEdit38, b_pesquisa_st_ipi,
           QStringLiteral("SELECT /*PRG #1757*/ Descricao \"Descrição\", Codigo_situacao_ipi \"Código\" "
                          "FROM NORVA_FIS.Situacao_Tributaria_ipi ORDER BY Descricao"),
           2, 1, "SITUACAO_TRIBUTARIA_IPI", true, &TF_NotasEntradaDetalheItemEspecie::DBEdit38Exit);
}

void TF_NotasEntradaDetalheItemEspecie::b_base_creditoClick(QObject*)
{
    // Sorted by the alias of the first column, so renaming that heading means changing the ORDER
    // BY as well.
    Lookup(DBEdit49, b_base_credito,
           QStringLiteral("SELECT /*PRG #1757*/ codigo_credito \"Código\", descricao \"Descrição\" "
                          "FROM norva_fis.base_credito_pis_cofins ORDER BY \"Código\""),
           1, 2, "CODIGO_BASE_CREDITO_PISCOFINS", false, &TF_NotasEntradaDetalheItemEspecie::DBEdit49Exit);
}

void TF_NotasEntradaDetalheItemEspecie::b_tipo_creditoClick(QObject*)
{
    // The numeric code goes to DBEdit50Exit, which only fetches the description; the credit type
    // does not alter any amount.
    Lookup(DBEdit50, b_tipo_credito,
           QStringLiteral("SELECT /*PRG #1757*/ t.codigo_credito \"Código\", t.descricao \"Descrição\" "
                          "FROM norva_fis.tipo_credito_pis_cofins t ORDER BY t.codigo_credito"),
           1, 2, "CODIGO_TIPO_CREDITO_PISCOFINS", false, &TF_NotasEntradaDetalheItemEspecie::DBEdit50Exit);
}

void TF_NotasEntradaDetalheItemEspecie::b_sit_pis_cofinsClick(QObject*)
{
    // Limited to OPERACAO 'E', the same condition DBEdit51Exit uses to find the description. The
    // choice may also bring in the situation's default rates, because that handler loads them when
    // the code differs from the one at opening.
    Lookup(DBEdit51, b_sit_pis_cofins,
           QStringLiteral("SELECT /*PRG #1757*/ s.codigo_situacao_pis_cofins \"Código\", s.descricao \"Descrição\" "
                          "FROM norva_fis.situacao_tributaria_pis_cofins s WHERE s.operacao = 'E' "
                          "ORDER BY s.codigo_situacao_pis_cofins"),
           1, 2, "SITUACAO_TRIBUTARIA_PIS", true, &TF_NotasEntradaDetalheItemEspecie::DBEdit51Exit);
}

}  // namespace invoices
