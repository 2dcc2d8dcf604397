/*
 * Builds and runs the form for one tax line of an invoice. The constructor creates the controls
 * with their field names but no data source. Vincula then attaches them to the caller's source, so
 * it has to run before the form shows data. On show, the first enabled edit becomes the starting
 * tab stop, and for a customer return in edit state the tax fields are locked again. Leaving the
 * rate field recalculates the tax value on MainTable.
 */
#include "invoices/U_NotasEntradaDetalheTributacao.h"

#include "invoices/U_NotasEntradaDetalheDialogos.h"

#include "platform/ui/AlignLayout.h"
#include "platform/ui/Color.h"

namespace invoices {

namespace data = platform::data;
namespace ui = platform::ui;

TF_NotasEntradaDetalheTributacao* F_NotasEntradaDetalheTributacao = nullptr;

namespace {

// Puts the label at the top and the edit 16 pixels below it, so t is the label's position: a t of
// 100 places the edit at 116. The label is 30 wider than the edit to give long captions room.
ui::DBEdit* valor(QWidget* parent, const char* name, const char* caption, const char* field, int l, int t, int w)
{
    auto* x = new ui::Label(parent, QString::fromLatin1(name) + QStringLiteral("_Label"), QString::fromUtf8(caption));
    ui::setBounds(x, l, t, w + 30, 16);
    auto* e = new ui::DBEdit(parent, QString::fromLatin1(name));
    e->SetDataField(QString::fromLatin1(field));
    ui::setBounds(e, l, t + 16, w, 22);
    return e;
}

}  // namespace

TF_NotasEntradaDetalheTributacao::TF_NotasEntradaDetalheTributacao(QObject* owner)
    : TF_DetailGrid5(owner, QStringLiteral("F_NotasEntradaDetalheTributacao"))
{
    SetCaption(QStringLiteral("Nota Entrada Tributacão  Detalhes"));
    // The update object stores observations only: no new lines are offered here.
    B_Novo->setVisible(false);
    Novo1->SetVisible(false);
    Novo1->SetEnabled(false);

    PnlTributacao = new ui::Panel(this, QStringLiteral("PnlTributacao"));
    // Below the toolbar; the detail sizes the form to the panel before opening it.
    ui::setBounds(PnlTributacao, 0, 40, 520, 200);
    cxDBRadioGroup1 = new ui::DBRadioGroup(PnlTributacao, QStringLiteral("cxDBRadioGroup1"), QStringLiteral("Tipo Imposto"));
    cxDBRadioGroup1->SetItems({QStringLiteral("ICMS"), QStringLiteral("IPI"), QStringLiteral("PIS"), QStringLiteral("COFINS"),
                               QStringLiteral("ISS")});
    // Values pairs with the items by position and holds what is stored in the field. The codes are
    // not consecutive: the fifth item, ISS, stores 11, so both lists must change together.
    cxDBRadioGroup1->Values = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                               QStringLiteral("11")};
    cxDBRadioGroup1->SetColumns(3);
    cxDBRadioGroup1->SetDataField(QStringLiteral("CODIGO_TIPO_IMPOSTO"));
    ui::setBounds(cxDBRadioGroup1, 8, 4, 250, 70);
    cx = new ui::DBRadioGroup(PnlTributacao, QStringLiteral("cx"), QStringLiteral("Tipo"));
    cx->SetItems({QStringLiteral("Tributado"), QStringLiteral("Isentas"), QStringLiteral("Outras"), QStringLiteral("Difirença"),
                  QStringLiteral("Substituição Tributária")});
    cx->Values = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5")};
    cx->SetColumns(2);
    cx->SetDataField(QStringLiteral("CODIGO_TIPO_TRIBUTACAO"));
    ui::setBounds(cx, 264, 4, 250, 90);
    DBEdit6 = valor(PnlTributacao, "DBEdit6", "Base Cálculo", "BASE_CALCULO", 8, 100, 110);
    DBEdit7 = valor(PnlTributacao, "DBEdit7", "Alíquota %", "ALIQUOTA", 126, 100, 80);
    DBEdit8 = valor(PnlTributacao, "DBEdit8", "Valor Imposto", "IMPOSTO_CREDITADO", 214, 100, 110);
    DBEdit5 = valor(PnlTributacao, "DBEdit5", "Alíquota Correspondente %", "ALIQUOTA_ICMS_CORRESP", 332, 100, 110);
    DBEdit9 = valor(PnlTributacao, "DBEdit9", "Observações", "OBSERVACOES", 8, 150, 504);
    // DBEdit9 is left out of this list on purpose of the form's rule: it is the one edit that
    // stays enabled.
    for (QWidget* w : std::initializer_list<QWidget*>{cxDBRadioGroup1, cx, DBEdit6, DBEdit7, DBEdit8, DBEdit5}) {
        w->setEnabled(false);
        ui::setColor(w, ui::clMenu);
    }
    DBEdit7->OnExit = ui::method(this, &TF_NotasEntradaDetalheTributacao::DBEdit7Exit);
    resize(520, PnlTributacao->height() + 80);


    OnShow = ui::method(this, &TF_NotasEntradaDetalheTributacao::FormShow);
}

TF_NotasEntradaDetalheTributacao::~TF_NotasEntradaDetalheTributacao()
{
    // The global is cleared only when it points to this form, so destroying another instance
    // leaves it intact.
    if (F_NotasEntradaDetalheTributacao == this) F_NotasEntradaDetalheTributacao = nullptr;
}

void TF_NotasEntradaDetalheTributacao::Vincula(data::DataSource& Fonte)
{
    cxDBRadioGroup1->SetDataSource(&Fonte);
    cx->SetDataSource(&Fonte);
    for (ui::DBEdit* e : {DBEdit6, DBEdit7, DBEdit8, DBEdit5, DBEdit9}) e->SetDataSource(&Fonte);
}

void TF_NotasEntradaDetalheTributacao::FormShow(QObject* Sender)
{
    FirstTabField = nullptr;
    // With the constructor's settings the first four edits are disabled, so the loop ends on
    // DBEdit9.
    for (ui::DBEdit* e : {DBEdit6, DBEdit7, DBEdit8, DBEdit5, DBEdit9})
        if (e->isEnabled()) {
            FirstTabField = e;
            break;
        }
    TF_DetailGrid5::FormShow(Sender);
    // Done after the base FormShow so that these settings are the last ones applied.
    if (nota_devolucao == 1 && MainTable && MainTable->State() == data::DataSetState::Edit) {
        for (QWidget* w : std::initializer_list<QWidget*>{cxDBRadioGroup1, cx, DBEdit6, DBEdit7, DBEdit8, DBEdit5}) {
            w->setEnabled(false);
            ui::setColor(w, ui::clMenu);
        }
        DBEdit9->setEnabled(true);
    }
}

void TF_NotasEntradaDetalheTributacao::DBEdit7Exit(QObject*)
{
    if (!EmEdicao(MainTable)) return;
    if (!MainTable) return;
    data::Query& q = *MainTable;
    // ALIQUOTA is a percentage, hence the division by 100: a base of 1000 at 18 gives 180. The
    // product is stored without rounding.
    q.FieldByName(QStringLiteral("IMPOSTO_CREDITADO"))
        .SetAsFloat(q.FieldByName(QStringLiteral("BASE_CALCULO")).AsFloat() * q.FieldByName(QStringLiteral("ALIQUOTA")).AsFloat() / 100);
}

}  // namespace invoices
