/*
 * Edits one of a bank's statement mappings: a text from the statement, tied to a credit history
 * code and a debit one. The controls are bound to the mapping query owned by the bank's detail
 * form, so typing changes that query's row directly. A code arrives by typing or through the
 * search, and both ways end in verificaHistorico, which checks that the code exists and has the
 * right type before its description is filled in. A refused code shows a message and throws, which
 * stops whatever step asked for the check.
 */
#include "payables/U_Banco_Detalhe_Extrato_Bancario.h"

#include "payables/U_Banco_Detalhe.h"
#include "payables/U_Titulo_Pagar_Controles.h"

#include "framework/C_PesquisaGlobal.h"
#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"

namespace payables {

namespace data = platform::data;
namespace ui = platform::ui;
using namespace controles;

namespace {
// Accented captions and messages go through here, because reading their UTF-8 bytes as Latin-1
// would turn each accented letter into two characters.
QString L(const char* s) { return QString::fromUtf8(s); }
}  // namespace

TF_Banco_Detalhe_Extrato_Bancario::TF_Banco_Detalhe_Extrato_Bancario(QObject* owner)
    : TF_DetailGrid2(owner, QStringLiteral("F_Banco_Detalhe_Extrato_Bancario"))
{
    SetCaption(L("Banco Extrato Bancário"));
    SetClientSize(620, 250);
    // The binding depends on the owner being the bank's detail form; with another owner, or none,
    // the cast gives null and the controls get a null data source.
    auto* banco = qobject_cast<TF_Banco_Detalhe*>(owner);
    data::DataSource* ds = banco ? &banco->DS_HistConcBanco : nullptr;
    QWidget* p = this;
    rotulo(p, "Label1", "Descrição", 12, 64, 170);
    DBEdit1 = campoEdit(p, "DBEdit1", ds, "HISTORICO_CORRESPONDENTE", 190, 60, 410);
    DBEdit1->setMaxLength(100);
    rotulo(p, "Label2", "Histórico Bancário Crédito", 12, 92, 170);
    DBEdit2 = campoEdit(p, "DBEdit2", ds, "CODIGO_HISTORICO_BANCARIO", 190, 88, 60);
    b_banco = busca(p, "b_banco", 254, 88);
    DBText1 = texto(p, "DBText1", ds, "DESC_HIST_CRE", 284, 89, 316);
    rotulo(p, "Label3", "Histórico Bancário Débito", 12, 120, 170);
    DBEdit3 = campoEdit(p, "DBEdit3", ds, "CODIGO_HISTORICO_BANCARIO_DEB", 190, 116, 60);
    b_bancoDeb = busca(p, "b_bancoDeb", 254, 116);
    DBText2 = texto(p, "DBText2", ds, "DESC_HIST_DEB", 284, 117, 316);
    DBCheckBox1 = new ui::DBCheckBox(p, QStringLiteral("DBCheckBox1"), QStringLiteral("Atualiza Extrato"));
    DBCheckBox1->SetDataSource(ds);
    DBCheckBox1->SetDataField(QStringLiteral("ATUALIZA_EXTRATO"));
    DBCheckBox1->ValueChecked = QStringLiteral("1");
    DBCheckBox1->ValueUnchecked = QStringLiteral("0");
    ui::setBounds(DBCheckBox1, 190, 146, 160, 20);
    DBRadioGroup1 = new ui::DBRadioGroup(p, QStringLiteral("DBRadioGroup1"), QStringLiteral("Forma Busca"));
    DBRadioGroup1->SetItems({QStringLiteral("Texto Exato"), QStringLiteral("Texto Iniciado Por")});
    // Values pair with the items by position: "Texto Exato" stores 0 and "Texto Iniciado Por"
    // stores 1, so reordering one list means reordering the other.
    DBRadioGroup1->Values = {QStringLiteral("0"), QStringLiteral("1")};
    DBRadioGroup1->SetColumns(2);
    DBRadioGroup1->SetDataSource(ds);
    DBRadioGroup1->SetDataField(QStringLiteral("FORMA_BUSCA_HIST_BANCARIO"));
    ui::setBounds(DBRadioGroup1, 190, 174, 410, 56);

    b_banco->OnClick = ui::method(this, &TF_Banco_Detalhe_Extrato_Bancario::b_bancoClick);
    b_bancoDeb->OnClick = ui::method(this, &TF_Banco_Detalhe_Extrato_Bancario::b_bancoDebClick);
    DBEdit2->OnExit = ui::method(this, &TF_Banco_Detalhe_Extrato_Bancario::DBEdit2Exit);
    DBEdit3->OnExit = ui::method(this, &TF_Banco_Detalhe_Extrato_Bancario::DBEdit3Exit);
    // F3 in a code field acts as a click on its search button. The pointer is copied into each
    // lambda, so each field keeps its own button after the loop ends.
    for (auto [edit, botao] : {std::pair{DBEdit2, b_banco}, std::pair{DBEdit3, b_bancoDeb}})
        edit->OnKeyDown = [b = botao](QObject*, int& k, Qt::KeyboardModifiers) {
            if (k != Qt::Key_F3) return;
            k = 0;
            b->Click();
        };
    B_Novo->OnClick = ui::method(this, &TF_Banco_Detalhe_Extrato_Bancario::B_NovoExtratoClick);
    OnShow = ui::method(this, &TF_Banco_Detalhe_Extrato_Bancario::FormShow);
}

void TF_Banco_Detalhe_Extrato_Bancario::FormShow(QObject* Sender)
{
    TF_DetailGridBase::FormShow(Sender);
    if (ui::canFocus(DBEdit1)) SetActiveControl(DBEdit1);
}

void TF_Banco_Detalhe_Extrato_Bancario::B_NovoExtratoClick(QObject* Sender)
{
    TF_DetailGrid2::B_NovoClick(Sender);
    if (ui::canFocus(DBEdit1)) SetActiveControl(DBEdit1);
}

// Code field, description field and type letter go together as a set: C for credit, D for debit.
// Mixing them would check a code against the wrong type.
void TF_Banco_Detalhe_Extrato_Bancario::b_bancoClick(QObject*) { pesquisaHistorico(DBEdit2, "CODIGO_HISTORICO_BANCARIO", "C"); }
void TF_Banco_Detalhe_Extrato_Bancario::b_bancoDebClick(QObject*) { pesquisaHistorico(DBEdit3, "CODIGO_HISTORICO_BANCARIO_DEB", "D"); }
void TF_Banco_Detalhe_Extrato_Bancario::DBEdit2Exit(QObject*) { verificaHistorico(DBEdit2, "CODIGO_HISTORICO_BANCARIO", "DESC_HIST_CRE", "C"); }
void TF_Banco_Detalhe_Extrato_Bancario::DBEdit3Exit(QObject*) { verificaHistorico(DBEdit3, "CODIGO_HISTORICO_BANCARIO_DEB", "DESC_HIST_DEB", "D"); }

// The search form is created once and shared, so the query, result column and search mode are set
// again on each call. Tipo is joined into the SQL text as it stands; the callers pass just the
// literals "C" and "D".
void TF_Banco_Detalhe_Extrato_Bancario::pesquisaHistorico(ui::DBEdit* Edit, const char* Campo, const char* Tipo)
{
    if (ui::canFocus(Edit)) SetActiveControl(Edit);
    if (!framework::F_PesquisaGlobal) framework::F_PesquisaGlobal = ui::CreateForm<framework::TF_PesquisaGlobal>(&ui::application());
    framework::TF_PesquisaGlobal& p = *framework::F_PesquisaGlobal;
    p.Query.SQL.Clear();
    p.Query.SQL.SetText(L("SELECT hb.DESCRICAO \"Descrição\", hb.CODIGO_HISTORICO_BANCARIO \"Código\"\n"
                          "  FROM norva_fin.historico_bancario hb, norva_fin.especie_movimento esp\n"
                          " WHERE hb.codigo_especie_movimento = esp.codigo_especie_movimento\n"
                          "   AND hb.DESCRICAO like :WordSearch\n   and esp.tipo = '")
                        + QLatin1String(Tipo) + "'\n ORDER BY hb.DESCRICAO");
    // Column 2 is the code; column 1 is the description being searched.
    p.ResultField = 2;
    p.WordSearch = true;
    const QVariant r = p.Open();
    // No result, or no table to write to, leaves the row untouched.
    if (r.isNull() || !r.isValid() || !MainTable) return;
    // The row must be in edit before the field is written, and verificaHistorico fills the
    // description just in that state.
    if (MainTable->State() == data::DataSetState::Browse) MainTable->Edit();
    MainTable->FieldByName(Campo).SetAsVariant(r);
    verificaHistorico(Edit, Campo, Campo == QLatin1String("CODIGO_HISTORICO_BANCARIO") ? "DESC_HIST_CRE" : "DESC_HIST_DEB", Tipo);
}

// An empty code is accepted, and its old description is cleared if the row is being edited. In
// browse state a filled code is still checked, but nothing is written.
void TF_Banco_Detalhe_Extrato_Bancario::verificaHistorico(ui::DBEdit* Edit, const char* Campo, const char* Descricao, const char* Tipo)
{
    if (!MainTable || !MainTable->Active()) return;
    data::Field& codigo = MainTable->FieldByName(Campo);
    const bool edita = MainTable->State() != data::DataSetState::Browse;
    if (codigo.AsString().isEmpty()) {
        if (edita) MainTable->FieldByName(Descricao).Clear();
        return;
    }
    const bool credito = QLatin1String(Tipo) == QLatin1String("C");
    const QVariant descricao = U_NORVA::BuscaValor(QStringLiteral("norva_fin.historico_bancario"), QStringLiteral("DESCRICAO"),
                                                   QStringLiteral("CODIGO_HISTORICO_BANCARIO"), QString(), codigo.AsVariant());
    // Throwing after the message means recusa never returns, so the checks below need no return of
    // their own. Focus goes back to the field first, ready for correction.
    auto recusa = [&](const QString& texto) {
        ui::MessageDlg(texto, ui::MsgDlgType::Information, ui::mbOK);
        if (ui::canFocus(Edit)) SetActiveControl(Edit);
        throw data::Abort();
    };
    if (descricao.isNull()) recusa(L("Histórico Bancário Inexistente."));
    // The type belongs to the movement kind, not to the history itself, hence the join. For
    // example, a code whose kind has type "D" entered in the credit field compares "D" with "C"
    // and is refused. A history with no matching kind gives no row and is refused the same way.
    data::Query q;
    q.SQL.SetText(QStringLiteral("SELECT esp.tipo FROM norva_fin.historico_bancario hb, norva_fin.especie_movimento esp\n"
                                 " WHERE hb.codigo_especie_movimento = esp.codigo_especie_movimento\n"
                                 "   AND hb.CODIGO_HISTORICO_BANCARIO = :CODIGO"));
    q.ParamByName(QStringLiteral("CODIGO")).SetAsFloat(codigo.AsFloat());
    q.Open();
    if (q.IsEmpty() || q.Fields(0).AsString() != QLatin1String(Tipo))
        recusa(credito ? L("Histórico Bancário não é do tipo 'Crédito'.") : L("Histórico Bancário não é do tipo 'Débito'."));
    // Reached once both checks have passed, so the description shown belongs to an accepted code.
    if (edita) MainTable->FieldByName(Descricao).SetAsVariant(descricao);
}

}  // namespace payables
