/*
 * Edits one tax line of an inbound invoice: operation nature, tax type, withholding code, base,
 * rate and value. The controls work on the row of the detail form's query, which Vincula must
 * attach before the form is shown, as reading the row without it throws. Leaving a code edit
 * checks the code in the database and writes its description to the row. The search buttons and F3
 * put the chosen code in the row and then run that same exit, so typed and picked codes meet one
 * set of checks. A refused code shows a message and ends in Abort.
 */
#include "invoices/U_NotasEntradaDetalheOutraTributacao.h"

#include "invoices/U_NotasEntradaDetalhe.h"
#include "invoices/U_NotasEntradaDetalheDialogos.h"

#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/ui/Color.h"
#include "platform/ui/Dialogs.h"

#include <QMenu>
#include <cmath>

namespace invoices {

namespace data = platform::data;
namespace ui = platform::ui;

TF_NotasEntradaDetalheOutraTributacao* F_NotasEntradaDetalheOutraTributacao = nullptr;

namespace {

// Builds a caption with its edit below, so t is the top of the caption and the edit sits 16 lower.
// DBEdit5 with t = 54 has its edit at 70, which is the top given to its button. The caption is at
// least 120 wide so that a long text over a 70 wide edit is not cut.
ui::DBEdit* campo(QWidget* parent, const char* name, const char* caption, const char* field, int l, int t, int w)
{
    auto* x = new ui::Label(parent, QString::fromLatin1(name) + QStringLiteral("_Label"), QString::fromUtf8(caption));
    ui::setBounds(x, l, t, std::max(w, 120), 16);
    auto* e = new ui::DBEdit(parent, QString::fromLatin1(name));
    e->SetDataField(QString::fromLatin1(field));
    ui::setBounds(e, l, t + 16, w, 22);
    ui::setColor(e, ui::clWhite);
    return e;
}

ui::SpeedButton* botao(QWidget* parent, const char* name, int l, int t)
{
    auto* b = new ui::SpeedButton(parent, QString::fromLatin1(name), QStringLiteral("..."));
    ui::setBounds(b, l, t, 24, 22);
    return b;
}

ui::DBText* texto(QWidget* parent, const char* name, const char* field, int l, int t, int w)
{
    auto* x = new ui::DBText(parent, QString::fromLatin1(name));
    x->SetDataField(QString::fromLatin1(field));
    ui::setBounds(x, l, t, w, 20);
    return x;
}

// Shows the message, moves the focus back when an edit is given, and throws. The focus has to move
// before the throw, since nothing after it runs. Callers rely on this never returning: the code
// below a call to it assumes that the check has passed. A null edit leaves the focus alone.
[[noreturn]] void recusa(QWidget* edit, const QString& mensagem, ui::MsgDlgType tipo)
{
    ui::MessageDlg(mensagem, tipo, ui::mbOK);
    if (edit && ui::canFocus(edit)) U_NORVA::FocaControle(edit);
    throw data::Abort();
}

const QString kRetencaoNaoPermitida = QStringLiteral(
    "Atenção! Este tipo de retenção não é permitido para este imposto! Verifique o cadastro de Tipo Imposto!");

}  // namespace

TF_NotasEntradaDetalheOutraTributacao::TF_NotasEntradaDetalheOutraTributacao(QObject* owner)
    : TF_DetailGrid2(owner, QStringLiteral("F_NotasEntradaDetalheOutraTributacao"))
{
    SetCaption(QStringLiteral("Detalhes Imposto"));
    B_Novo->setVisible(false);
    resize(560, 290);

    DBEdit5 = campo(this, "DBEdit5", "Natureza Operação", "CODIGO_NATUREZA_OPERACAO", 8, 54, 70);
    btnNatureza = botao(this, "btnNatureza", 80, 70);
    DBText1 = texto(this, "DBText1", "DESCRICAO_NATUREZA_OPERACAO", 108, 72, 440);
    DBEdit4 = campo(this, "DBEdit4", "Imposto", "CODIGO_TIPO_IMPOSTO", 8, 98, 70);
    b_imposto = botao(this, "b_imposto", 80, 114);
    DBText3 = texto(this, "DBText3", "NOME_IMPOSTO", 108, 116, 440);
    // The withholding edit, its button and its description share a panel so that they appear and
    // disappear together. Their positions are relative to the panel: the edit at 2 + 16 = 18 lies
    // at 158 on the form.
    PanelCodigoRetencao = new ui::Panel(this, QStringLiteral("PanelCodigoRetencao"));
    ui::setBounds(PanelCodigoRetencao, 0, 140, 560, 44);
    DBEdit6 = campo(PanelCodigoRetencao, "DBEdit6", "Código Retenção", "CODIGO_RETENCAO", 8, 2, 70);
    b_CodigoRetencao = botao(PanelCodigoRetencao, "b_CodigoRetencao", 80, 18);
    DBText2 = texto(PanelCodigoRetencao, "DBText2", "DESCRICAO_CODIGO_RETENCAO", 108, 20, 440);
    DBEdit1 = campo(this, "DBEdit1", "Base Cálculo", "BASE_CALCULO", 8, 188, 120);
    DBEdit2 = campo(this, "DBEdit2", "Alíquota %", "ALIQUOTA", 136, 188, 80);
    DBEdit3 = campo(this, "DBEdit3", "Valor", "IMPOSTO_CREDITADO", 224, 188, 120);
    VelmarDBCheckBox1 = new ui::DBCheckBox(this, QStringLiteral("VelmarDBCheckBox1"), QStringLiteral("Destacado"));
    VelmarDBCheckBox1->SetDataField(QStringLiteral("DESTACADO"));
    // The checked and unchecked texts are what the box exchanges with DESTACADO; they agree with
    // the numeric 0 that DBEdit4Exit writes to that field.
    VelmarDBCheckBox1->ValueChecked = QStringLiteral("1");
    VelmarDBCheckBox1->ValueUnchecked = QStringLiteral("0");
    ui::setBounds(VelmarDBCheckBox1, 356, 206, 120, 20);

    DBEdit1->OnExit = ui::method(this, &TF_NotasEntradaDetalheOutraTributacao::DBEdit1Exit);
    DBEdit2->OnExit = ui::method(this, &TF_NotasEntradaDetalheOutraTributacao::DBEdit2Exit);
    DBEdit4->OnExit = ui::method(this, &TF_NotasEntradaDetalheOutraTributacao::DBEdit4Exit);
    DBEdit5->OnExit = ui::method(this, &TF_NotasEntradaDetalheOutraTributacao::DBEdit5Exit);
    DBEdit6->OnExit = ui::method(this, &TF_NotasEntradaDetalheOutraTributacao::DBEdit6Exit);
    b_imposto->OnClick = ui::method(this, &TF_NotasEntradaDetalheOutraTributacao::b_impostoClick);
    btnNatureza->OnClick = ui::method(this, &TF_NotasEntradaDetalheOutraTributacao::btnNaturezaClick);
    b_CodigoRetencao->OnClick = ui::method(this, &TF_NotasEntradaDetalheOutraTributacao::b_CodigoRetencaoClick);
    // F3 in a code edit runs its search; the tax type's only while its button is enabled.
    const std::pair<ui::DBEdit*, ui::SpeedButton*> f3[] = {{DBEdit4, b_imposto}, {DBEdit5, btnNatureza}, {DBEdit6, b_CodigoRetencao}};
    // The button and the tax type flag are copied into each handler, because the loop variables
    // are gone by the time a key is pressed. Setting the key to 0 marks F3 as handled, and other
    // keys pass through untouched.
    for (const auto& [edit, botao] : f3)
        edit->OnKeyDown = [b = botao, tipo = edit == DBEdit4](QObject*, int& key, Qt::KeyboardModifiers) {
            if (key != Qt::Key_F3 || (tipo && !b->isEnabled())) return;
            key = 0;
            b->Click();
        };

    OnShow = ui::method(this, &TF_NotasEntradaDetalheOutraTributacao::FormShow);
}

TF_NotasEntradaDetalheOutraTributacao::~TF_NotasEntradaDetalheOutraTributacao()
{
    // The global is cleared only if it still points to this form, so destroying one instance does
    // not drop the pointer to another.
    if (F_NotasEntradaDetalheOutraTributacao == this) F_NotasEntradaDetalheOutraTributacao = nullptr;
}

// Keeps a plain pointer to the detail form without owning it, so the detail form must outlive the
// use of this one. All bound controls get the same data source, which keeps edits, descriptions
// and checkbox on the same row.
void TF_NotasEntradaDetalheOutraTributacao::Vincula(TF_NotasEntradaDetalhe& Detalhe)
{
    detalhe_ = &Detalhe;
    data::DataSource* fonte = &Detalhe.DS_Outra_Tributacao;
    for (ui::DBEdit* e : {DBEdit1, DBEdit2, DBEdit3, DBEdit4, DBEdit5, DBEdit6}) e->SetDataSource(fonte);
    for (ui::DBText* t : {DBText1, DBText2, DBText3}) t->SetDataSource(fonte);
    VelmarDBCheckBox1->SetDataSource(fonte);
}

// Fails with a data error when Vincula has not run, instead of following a null pointer. Nota does
// the same for the invoice.
data::Query& TF_NotasEntradaDetalheOutraTributacao::Linha() const
{
    if (!detalhe_) throw data::DataError(QStringLiteral("F_NotasEntradaDetalheOutraTributacao: no detail"));
    return detalhe_->Q_Outra_Tributacao;
}

data::Query& TF_NotasEntradaDetalheOutraTributacao::Nota() const
{
    if (!detalhe_) throw data::DataError(QStringLiteral("F_NotasEntradaDetalheOutraTributacao: no detail"));
    return detalhe_->Nota();
}

// The country is taken from the parameter of the tax line query, so the tax search offers types
// for the same country that query is set to.
double TF_NotasEntradaDetalheOutraTributacao::CodigoPais() const
{
    return Linha().ParamByName(QStringLiteral("codigo_pais")).AsFloat();
}

// Sets up the controls for the state of the row. On an insert the highlight checkbox stays hidden
// until a tax type is known; on an edit the row's own retencao_fonte decides. An invoice whose
// origin is DEVOLUCAO has its controls locked in both states. In any other state the enabling is
// left as it was.
void TF_NotasEntradaDetalheOutraTributacao::FormShow(QObject* Sender)
{
    // Set before the inherited FormShow so that the base class already finds the field when it
    // runs.
    FirstTabField = DBEdit5;
    TF_DetailGridBase::FormShow(Sender);
    data::Query& q = Linha();
    PanelCodigoRetencao->setVisible(q.FieldByName(QStringLiteral("codigo_tipo_imposto")).AsFloat() == 5);
    const bool devolucao = Nota().FieldByName(QStringLiteral("DESC_ORIGEM")).AsString() == QLatin1String("DEVOLUCAO");
    if (q.State() == data::DataSetState::Insert) {
        VelmarDBCheckBox1->setVisible(false);
        HabilitaEdicao(!devolucao);
    } else if (q.State() == data::DataSetState::Edit) {
        VelmarDBCheckBox1->setVisible(q.FieldByName(QStringLiteral("retencao_fonte")).AsFloat() == 1);
        HabilitaEdicao(!devolucao);
        // A fixed rate must not be typed over. This has to follow HabilitaEdicao, which enables
        // every DBEdit and would otherwise open the rate again.
        if (q.FieldByName(QStringLiteral("TIPO_ALIQUOTA_IMP_RETENCAO")).AsString() == QLatin1String("F")) {
            DBEdit2->setEnabled(false);
            ui::setColor(DBEdit2, ui::clMenu);
        }
    }
}

// Walks the form's components and switches them by type. The exit button and its menu entry are
// skipped so that a locked form can still be closed. Data edits also change colour, which shows
// the user that they are locked. A control of a type not listed here keeps its state.
void TF_NotasEntradaDetalheOutraTributacao::HabilitaEdicao(bool Habilita)
{
    for (QObject* c : Components()) {
        if (c == B_Sair || c == Sair1) continue;
        if (auto* e = qobject_cast<ui::DBEdit*>(c)) {
            e->setEnabled(Habilita);
            ui::setColor(e, Habilita ? ui::clWhite : ui::clMenu);
        } else if (auto* m = qobject_cast<ui::MenuItem*>(c)) {
            if (!m->isSeparator()) m->SetEnabled(Habilita);
        } else if (qobject_cast<ui::SpeedButton*>(c) || qobject_cast<ui::Edit*>(c) || qobject_cast<QComboBox*>(c)
                   || qobject_cast<QCheckBox*>(c) || qobject_cast<ui::RadioGroup*>(c) || qobject_cast<ui::Memo*>(c)) {
            static_cast<QWidget*>(c)->setEnabled(Habilita);
        }
    }
}

// Tax value from rate and base, rounded to cents: 1.65 percent of 1234.56 is 20.37024 and is
// stored as 20.37. Outside edit mode it returns at once, since leaving the field while only
// viewing must not write to the row.
void TF_NotasEntradaDetalheOutraTributacao::DBEdit1Exit(QObject*)
{
    if (!EmEdicao(MainTable)) return;
    data::Query& q = Linha();
    const double v = q.FieldByName(QStringLiteral("ALIQUOTA")).AsFloat() / 100 * q.FieldByName(QStringLiteral("BASE_CALCULO")).AsFloat();
    q.FieldByName(QStringLiteral("IMPOSTO_CREDITADO")).SetAsFloat(std::round(v * 100) / 100);
}

// A new rate works out the value again from the base: 7.5 percent of 200 gives 15. The display
// format affects only how the number is shown.
void TF_NotasEntradaDetalheOutraTributacao::DBEdit2Exit(QObject*)
{
    if (!EmEdicao(MainTable)) return;
    data::Query& q = Linha();
    data::Field& valor = q.FieldByName(QStringLiteral("IMPOSTO_CREDITADO"));
    valor.SetAsFloat(q.FieldByName(QStringLiteral("ALIQUOTA")).AsFloat() / 100 * q.FieldByName(QStringLiteral("BASE_CALCULO")).AsFloat());
    valor.DisplayFormat = QStringLiteral("###,###,##0.00");
}

// Applies the chosen tax type to the row and the form: name, permission for the invoice's entry
// category, rate, withholding panel and highlight checkbox. An empty code returns without a check,
// and a code the query does not find, which includes types 1 to 4, returns with the row and
// controls as they were.
void TF_NotasEntradaDetalheOutraTributacao::DBEdit4Exit(QObject*)
{
    if (!EmEdicao(MainTable)) return;
    data::Query& q = Linha();
    const data::Field& tipo = q.FieldByName(QStringLiteral("CODIGO_TIPO_IMPOSTO"));
    if (tipo.IsNull()) return;
    data::Query t;
    t.SQL.SetText(QStringLiteral(R"(SELECT /*PRG# 6774*/ TI.DESCRICAO, TI.RETENCAO_FONTE, TI.INCLUIR_DIRF, TI.TIPO_ALIQUOTA_IMP_RETENCAO,
       TI.ALIQUOTA_FIXA_IMP_RETENCAO, NVL(TI.PERMITIR_TODAS_CATEGORIAS, 1) PERMITIR_TODAS_CATEGORIAS,
       CASE WHEN EXISTS (SELECT 1 FROM NORVA_FIS.TIPO_IMPOSTO_CATEGORIA_ENTRADA TC
                          WHERE TC.CODIGO_TIPO_IMPOSTO = TI.CODIGO_TIPO_IMPOSTO
                            AND TC.SEQUENCIAL_CATEGORIA_ENTRADA = :SEQUENCIAL_CATEGORIA_ENTRADA) THEN 1 ELSE 0 END POSSUI_CATEGORIA
  FROM NORVA_FIS.TIPO_IMPOSTO TI
 WHERE TI.CODIGO_TIPO_IMPOSTO = :CODIGO_TIPO_IMPOSTO
   AND TI.CODIGO_TIPO_IMPOSTO NOT IN (1, 2, 3, 4))"));
    t.ParamByName(QStringLiteral("CODIGO_TIPO_IMPOSTO")).SetAsFloat(tipo.AsFloat());
    t.ParamByName(QStringLiteral("SEQUENCIAL_CATEGORIA_ENTRADA"))
        .SetAsFloat(Nota().FieldByName(QStringLiteral("SEQUENCIAL_CATEGORIA_ENTRADA")).AsFloat());
    t.Open();
    if (t.IsEmpty()) return;
    q.FieldByName(QStringLiteral("nome_imposto")).SetAsString(t.FieldByName(QStringLiteral("DESCRICAO")).AsString());
    // A type is refused only when it is not open to all categories and has no entry for this
    // invoice's category. The query reads an unset PERMITIR_TODAS_CATEGORIAS as 1, so types
    // without that setting are allowed.
    if (t.FieldByName(QStringLiteral("PERMITIR_TODAS_CATEGORIAS")).AsFloat() == 0
        && t.FieldByName(QStringLiteral("POSSUI_CATEGORIA")).AsFloat() == 0)
        recusa(nullptr,
               QStringLiteral("Atenção! Este tipo de imposto não é permitido para esta operação de entrada! Verifique o cadastro "
                              "de Tipo Imposto!"),
               ui::MsgDlgType::Warning);
    // A type marked F brings its own rate, which replaces what the row held, and the edit is
    // locked. Any other type unlocks the edit again, because the previous type may have locked it;
    // the rate in the row then stays. IMPOSTO_CREDITADO is not touched here and follows when the
    // base or rate edit is left.
    if (t.FieldByName(QStringLiteral("TIPO_ALIQUOTA_IMP_RETENCAO")).AsString() == QLatin1String("F")) {
        DBEdit2->setEnabled(false);
        ui::setColor(DBEdit2, ui::clMenu);
        q.FieldByName(QStringLiteral("ALIQUOTA")).SetAsFloat(t.FieldByName(QStringLiteral("ALIQUOTA_FIXA_IMP_RETENCAO")).AsFloat());
    } else {
        DBEdit2->setEnabled(true);
        ui::setColor(DBEdit2, ui::clWhite);
    }
    if (t.FieldByName(QStringLiteral("INCLUIR_DIRF")).AsFloat() != 1) {
        PanelCodigoRetencao->setVisible(false);
        // The code is cleared along with hiding the panel, otherwise the row would keep a
        // withholding code the user can no longer see.
        q.FieldByName(QStringLiteral("CODIGO_RETENCAO")).Clear();
        if (ui::canFocus(DBEdit1)) SetActiveControl(DBEdit1);
    } else {
        // The panel is shown before the focus test, because an edit inside a hidden panel cannot
        // take the focus.
        PanelCodigoRetencao->setVisible(true);
        if (ui::canFocus(DBEdit6)) SetActiveControl(DBEdit6);
    }
    if (t.FieldByName(QStringLiteral("RETENCAO_FONTE")).AsFloat() != 1) {
        VelmarDBCheckBox1->setVisible(false);
    } else {
        // The mark starts at 0 on a new row, or when the box was hidden and so the previous type
        // had no such choice. If the box was already showing on an edited row, the user's mark is
        // kept. The test must come before setVisible, which would make isHidden false.
        if (q.State() == data::DataSetState::Insert || VelmarDBCheckBox1->isHidden())
            q.FieldByName(QStringLiteral("destacado")).SetAsFloat(0);
        VelmarDBCheckBox1->setVisible(true);
    }
}

void TF_NotasEntradaDetalheOutraTributacao::b_impostoClick(QObject*)
{
    if (ui::canFocus(DBEdit4)) SetActiveControl(DBEdit4);
    const double pais = CodigoPais();
    // Offers entry taxes of the country and repeats two tests of DBEdit4Exit, the exclusion of
    // types 1 to 4 and the entry category, so that a picked type is not turned down by them
    // straight afterwards.
    QString sql = QStringLiteral(R"(SELECT /*PRG# 6774*/ t.codigo_tipo_imposto "Código", t.descricao "Nome"
  FROM NORVA_FIS.PAIS PA
  JOIN NORVA_FIS.PAIS_TIPO_IMPOSTO PT ON PT.ID_PAIS = PA.ID_PAIS
  JOIN NORVA_FIS.TIPO_IMPOSTO t ON t.CODIGO_TIPO_IMPOSTO = PT.CODIGO_TIPO_IMPOSTO
 WHERE t.entrada = 1
   AND t.codigo_tipo_imposto NOT IN (1, 2, 3, 4)
   AND PA.CODIGO_PAIS = %1
   AND (NVL(t.PERMITIR_TODAS_CATEGORIAS, 1) = 1
        OR EXISTS (SELECT 1 FROM NORVA_FIS.TIPO_IMPOSTO_CATEGORIA_ENTRADA TC
                    WHERE TC.CODIGO_TIPO_IMPOSTO = t.CODIGO_TIPO_IMPOSTO
                      AND TC.SEQUENCIAL_CATEGORIA_ENTRADA = %2)))");
    // Both numbers come from the invoice and the company, written as plain numbers.
    sql = sql.arg(QString::number(pais, 'f', 0),
                  QString::number(Nota().FieldByName(QStringLiteral("SEQUENCIAL_CATEGORIA_ENTRADA")).AsFloat(), 'f', 0));
    const QVariant r = pesquisa::Global(sql, 1, false);
    if (!pesquisa::Escolheu(r)) return;
    data::Query& q = Linha();
    // Only a row in browse state is switched to edit; one being inserted or edited stays as it is.
    // This comes after the cancel test, so closing the search without a choice leaves the row
    // alone.
    if (q.State() == data::DataSetState::Browse) q.Edit();
    q.FieldByName(QStringLiteral("codigo_tipo_imposto")).SetAsVariant(r);
    // Fills in what depends on the new type. A refusal throws from here, so the focus line below
    // runs only for an accepted type. That line is needed because the exit may have moved the
    // focus to the base or the withholding code.
    DBEdit4Exit(DBEdit4);
    if (ui::canFocus(DBEdit4)) SetActiveControl(DBEdit4);
}

void TF_NotasEntradaDetalheOutraTributacao::btnNaturezaClick(QObject*)
{
    if (ui::canFocus(DBEdit5)) SetActiveControl(DBEdit5);
    // Lists the natures used by the invoice's material items. DISTINCT is needed because several
    // items often share one nature and it would otherwise appear once per item.
    const QString sql = QStringLiteral(R"(SELECT /*PRG# 6774*/ DISTINCT n.codigo_natureza_operacao "Código", n.nome "Descrição"
  FROM norva_mat.natureza_operacao n
  JOIN norva_mat.item_entrada i ON i.codigo_natureza_operacao = n.codigo_natureza_operacao
 WHERE i.sequencial_nota_entrada = %1)")
                            .arg(QString::number(Nota().FieldByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).AsFloat(), 'f', 0));
    const QVariant r = pesquisa::Global2(sql, 1, 2, 1);
    if (!pesquisa::Escolheu(r)) return;
    data::Query& q = Linha();
    if (q.State() == data::DataSetState::Browse) q.Edit();
    q.FieldByName(QStringLiteral("codigo_natureza_operacao")).SetAsVariant(r);
    DBEdit5Exit(DBEdit5);
}

// Accepts a nature only if some item of the invoice uses it, and then writes its name to the row.
// Items are looked for in four places: the material items, two norva_pec item tables and the
// customer return linked to the invoice. EXISTS keeps the answer to the nature's own row, however
// many items use it. An empty nature is let through without a check.
void TF_NotasEntradaDetalheOutraTributacao::DBEdit5Exit(QObject*)
{
    if (!EmEdicao(MainTable)) return;
    data::Query& q = Linha();
    const data::Field& natureza = q.FieldByName(QStringLiteral("CODIGO_NATUREZA_OPERACAO"));
    if (natureza.IsNull()) return;
    data::Query n;
    n.SQL.SetText(QStringLiteral(R"(SELECT /*PRG# 6774*/ N.NOME
  FROM NORVA_MAT.NATUREZA_OPERACAO N
 WHERE N.CODIGO_NATUREZA_OPERACAO = :NATUREZA
   AND (EXISTS (SELECT 1 FROM norva_mat.item_entrada I WHERE I.CODIGO_NATUREZA_OPERACAO = N.CODIGO_NATUREZA_OPERACAO
                   AND I.SEQUENCIAL_NOTA_ENTRADA = :NOTA)
        OR EXISTS (SELECT 1 FROM norva_pec.item_especie_nota I WHERE I.CODIGO_NATUREZA_OPERACAO = N.CODIGO_NATUREZA_OPERACAO
                   AND I.SEQUENCIAL_NOTA_ENTRADA = :NOTA)
        OR EXISTS (SELECT 1 FROM norva_pec.item_descricao_nota I WHERE I.CODIGO_NATUREZA_OPERACAO = N.CODIGO_NATUREZA_OPERACAO
                   AND I.SEQUENCIAL_NOTA_ENTRADA = :NOTA)
        OR EXISTS (SELECT 1 FROM norva_ven.devolucao_cliente dc
                     JOIN norva_ven.devolucao_cliente_nota dn ON dn.id_devolucao_cliente = dc.id_devolucao_cliente
                     JOIN norva_ven.devolucao_cliente_item i ON i.id_devolucao_cliente_nota = dn.id_devolucao_cliente_nota
                    WHERE i.codigo_natureza_operacao = N.CODIGO_NATUREZA_OPERACAO
                      AND dc.sequencial_nota_entrada = :NOTA)))"));
    n.ParamByName(QStringLiteral("NATUREZA")).SetAsFloat(natureza.AsFloat());
    n.ParamByName(QStringLiteral("NOTA")).SetAsFloat(Nota().FieldByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).AsFloat());
    n.Open();
    if (n.IsEmpty())
        recusa(DBEdit5, QStringLiteral("Natureza de Operação informada não pertence a nenhum dos itens da nota! Por favor verifique!"),
               ui::MsgDlgType::Error);
    q.FieldByName(QStringLiteral("DESCRICAO_NATUREZA_OPERACAO")).SetAsString(n.FieldByName(QStringLiteral("NOME")).AsString());
}

// Checks the withholding code against the tax type of the row, so a code accepted for one tax can
// be refused after the type changes. Unlike the nature, an empty code is refused here, as are zero
// and negative ones. The SQL comes from the detail form's class, and the description it returns is
// written to the row.
void TF_NotasEntradaDetalheOutraTributacao::DBEdit6Exit(QObject*)
{
    if (!EmEdicao(MainTable)) return;
    data::Query& q = Linha();
    const data::Field& codigo = q.FieldByName(QStringLiteral("CODIGO_RETENCAO"));
    if (codigo.AsString().trimmed().isEmpty() || codigo.AsFloat() <= 0)
        recusa(nullptr, QStringLiteral("Atenção! Código Retenção não localizado. Por favor verifique."), ui::MsgDlgType::Warning);
    data::Query r;
    r.SQL.SetText(TF_NotasEntradaDetalhe::SqlRetencaoPermitida());
    r.ParamByName(QStringLiteral("CODIGO_RETENCAO")).SetAsFloat(codigo.AsFloat());
    r.ParamByName(QStringLiteral("CODIGO_TIPO_IMPOSTO")).SetAsFloat(q.FieldByName(QStringLiteral("CODIGO_TIPO_IMPOSTO")).AsFloat());
    r.Open();
    if (r.IsEmpty()) recusa(nullptr, kRetencaoNaoPermitida, ui::MsgDlgType::Warning);
    q.FieldByName(QStringLiteral("descricao_codigo_retencao")).SetAsString(r.FieldByName(QStringLiteral("DESCRICAO")).AsString());
}

void TF_NotasEntradaDetalheOutraTributacao::b_CodigoRetencaoClick(QObject*)
{
    if (ui::canFocus(DBEdit6)) SetActiveControl(DBEdit6);
    data::Query& q = Linha();
    // Lists only the codes permitted for the tax type now in the row, so the type has to be chosen
    // first.
    const QString sql = QStringLiteral(R"(SELECT /*PRG# 6774*/ TRI.CODIGO_RETENCAO "Código Retenção", TRI.DESCRICAO "Descrição"
  FROM NORVA_FIS.TIPO_RETENCAO_IRRF TRI
  JOIN NORVA_FIS.TIPO_IMPOSTO_RET_PERMITIDO TIRP ON TIRP.ID_TIPO_RETENCAO_IRRF = TRI.ID_TIPO_RETENCAO_IRRF
 WHERE TIRP.CODIGO_TIPO_IMPOSTO = %1
 ORDER BY TRI.CODIGO_RETENCAO)")
                            .arg(QString::number(q.FieldByName(QStringLiteral("CODIGO_TIPO_IMPOSTO")).AsFloat(), 'f', 0));
    const QVariant r = pesquisa::Global(sql, 1, false);
    if (!pesquisa::Escolheu(r)) return;
    if (q.State() == data::DataSetState::Browse) q.Edit();
    q.FieldByName(QStringLiteral("codigo_retencao")).SetAsVariant(r);
    // Runs the check by hand, since setting the field from code is not the same as leaving the
    // edit; it also fills in the description.
    DBEdit6Exit(DBEdit6);
    if (ui::canFocus(DBEdit6)) SetActiveControl(DBEdit6);
}

}  // namespace invoices
