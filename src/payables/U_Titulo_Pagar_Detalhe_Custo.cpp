/*
 * Edits one cost row of a payable title: amount, budget or account, cost object, note and history.
 * The constructor lays out the controls on DS_Linha, and FormShow binds that source to the row and
 * sets what may be changed. A code reaches the row by typing or by a search button; both ways end
 * in the same exit handler, which checks it with the very query the search offers and fills in the
 * description. With the unified chart, verifica_conta_contabil must run before the cost object's
 * list is built, because Q_ContaContabil holds the account that list depends on.
 */
#include "payables/U_Titulo_Pagar_Detalhe_Custo.h"

#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_Controles.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"

#include "framework/C_PesquisaGlobal2.h"
#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/data/Field.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Application.h"
#include "platform/ui/Color.h"
#include "platform/ui/Dialogs.h"

namespace payables {

namespace data = platform::data;
namespace ui = platform::ui;

namespace {

// The literals carry accented UTF-8 text; read as Latin-1, each accented letter would turn into
// two characters.
QString L(const char* s) { return QString::fromUtf8(s); }

// An exit's refusal: the warning, the focus back in the edit, a silent end.
[[noreturn]] void recusa(QWidget* edit, const QString& texto)
{
    ui::MessageDlg(texto, ui::MsgDlgType::Warning, ui::mbOK);
    if (edit) U_NORVA::FocaControle(edit);
    // Callers rely on this not returning: after an empty check query they go straight on to read
    // its first row.
    throw data::Abort();
}

const char* const kMsgEmpenho = "Este empenho pode não estar cadastrado ou então não permitido para o usuário, pode não estar ativo ou "
                                "não ser um empenho financeiro! Verifique no cadastro de empenho!";
const char* const kMsgConta = "Esta conta contábil pode não estar cadastrada, pode não estar ativa ou não estar marcada como visível "
                              "para o módulo financeiro! Verifique o cadastro de Conta Contábil!";
const char* const kMsgObjetoEmpenho = "Este objeto de custo pode não estar cadastrado ou então não permitido para o usuário, pode não "
                                      "estar ativo ou não pertencer a este empenho! Verifique no cadastro de empenho!";
const char* const kMsgObjetoConta = "Este objeto de custo pode não estar cadastrado ou então não permitido para o usuário, pode não "
                                    "estar ativo ou não pertencer a esta conta contábil! Verifique no cadastro de Conta Contábil!";

// "(code) description", as the cost query shows a code.
QString descricao(const QVariant& codigo, const QString& texto)
{
    // The detour through qint64 keeps long codes readable: QString::number on a double gives six
    // significant digits, so 1234567 would show as 1.23457e+06. Code 1234567 with "Energia " gives
    // "(1234567) Energia". Decimals are dropped and a null code prints as 0.
    return QStringLiteral("(") + QString::number(qint64(codigo.toDouble())) + QStringLiteral(") ") + texto.trimmed();
}

}  // namespace

using namespace controles;

// Only builds and wires the controls. The fields stay unbound until FormShow gives DS_Linha its
// data set, so nothing here may read the row.
TF_Titulo_Pagar_Detalhe_Custo::TF_Titulo_Pagar_Detalhe_Custo(QObject* owner)
    : TF_DetailGrid2(owner, QStringLiteral("F_Titulo_Pagar_Detalhe_Custo"))
{
    SetCaption(L("Distribuição Financeira"));
    SetClientSize(600, 360);
    data::DataSource* ds = &DS_Linha;

    auto* corpo = new ui::Panel(this, QStringLiteral("Panel1"));
    ui::setAlign(corpo, ui::Align::Client);
    rotulo(corpo, "Label1", "Valor", 8, 8, 140);
    DBEdit1 = campoEdit(corpo, "DBEdit1", ds, "VALOR", 8, 24, 120);
    Label3 = rotulo(corpo, "Label3", "Empenho", 8, 52, 140);
    DBEdit3 = campoEdit(corpo, "DBEdit3", ds, "CODIGO_EMPENHO", 8, 68, 80);
    b_empenho = busca(corpo, "b_empenho", 90, 68);
    DBText2 = texto(corpo, "DBText2", ds, "DESCRICAO_EMPENHO", 118, 69, 470);
    L_Conta_Contabil = rotulo(corpo, "L_Conta_Contabil", "", 118, 92, 470);
    Label2 = rotulo(corpo, "Label2", "Objeto Custo", 8, 112, 140);
    DBEdit2 = campoEdit(corpo, "DBEdit2", ds, "CODIGO_OBJETO_CUSTO", 8, 128, 80);
    b_objeto = busca(corpo, "b_objeto", 90, 128);
    DBText1 = texto(corpo, "DBText1", ds, "DESCRICAO_OBJETO_CUSTO", 118, 129, 470);
    rotulo(corpo, "Label4", "Observaçâo", 8, 156, 140);
    DBMemo1 = new ui::DBMemo(corpo, QStringLiteral("DBMemo1"));
    DBMemo1->SetDataSource(ds);
    DBMemo1->SetDataField(QStringLiteral("OBSERVACAO"));
    ui::setBounds(DBMemo1, 8, 172, 580, 56);
    Panelhistorico = new ui::Panel(corpo, QStringLiteral("Panelhistorico"));
    ui::setBounds(Panelhistorico, 0, 232, 600, 44);
    rotulo(Panelhistorico, "Label5", "Histórico Contábil", 8, 0, 140);
    DBEdit4 = campoEdit(Panelhistorico, "DBEdit4", ds, "CODIGO_HISTORICO", 8, 16, 80);
    btn_historico = busca(Panelhistorico, "btn_historico", 90, 16);
    DBText4 = texto(Panelhistorico, "DBText4", ds, "DESCRICAO_HISTORICO", 118, 17, 470);
    rotulo(corpo, "Label6", "Distribuído", 8, 286, 90);
    // Created without a data source because the totals belong to the title detail; FormShow
    // attaches them.
    DBText13 = texto(corpo, "DBText13", nullptr, "VALOR_DISTRIBUIDO", 100, 285, 140);
    auto* falta = rotulo(corpo, "Label7", "A Distribuir", 300, 286, 90);
    DBText12 = texto(corpo, "DBText12", nullptr, "A_DISTRIBUIR", 392, 285, 140);
    ui::setFontColor(falta, ui::clRed);
    ui::setFontColor(DBText12, ui::clRed);

    b_empenho->OnClick = ui::method(this, &TF_Titulo_Pagar_Detalhe_Custo::b_empenhoClick);
    b_objeto->OnClick = ui::method(this, &TF_Titulo_Pagar_Detalhe_Custo::b_objetoClick);
    btn_historico->OnClick = ui::method(this, &TF_Titulo_Pagar_Detalhe_Custo::btn_historicoClick);
    DBEdit2->OnExit = ui::method(this, &TF_Titulo_Pagar_Detalhe_Custo::DBEdit2Exit);
    DBEdit3->OnExit = ui::method(this, &TF_Titulo_Pagar_Detalhe_Custo::DBEdit3Exit);
    DBEdit4->OnExit = ui::method(this, &TF_Titulo_Pagar_Detalhe_Custo::DBEdit4Exit);
    // F3 runs the search beside the edit; the cost object's and the history's only while enabled.
    const std::pair<ui::DBEdit*, std::pair<ui::SpeedButton*, bool>> f3[] = {
        {DBEdit3, {b_empenho, false}}, {DBEdit2, {b_objeto, true}}, {DBEdit4, {btn_historico, true}}};
    // The handlers outlive this local table, so each lambda copies the button pointer and the flag
    // and does not hold a reference into f3. Setting key to 0 marks F3 as handled.
    for (const auto& [edit, b] : f3) {
        ui::SpeedButton* botao = b.first;
        const bool exigeHabilitado = b.second;
        edit->OnKeyDown = [botao, exigeHabilitado](QObject*, int& key, Qt::KeyboardModifiers) {
            if (key != Qt::Key_F3 || (exigeHabilitado && !botao->isEnabled())) return;
            key = 0;
            botao->Click();
        };
    }

    // The account whose number is the budget code, of the company or of its head company.
    Q_ContaContabil.SQL.SetText(QStringLiteral(R"(SELECT /*PRG #4046*/ CC.CODIGO_CONTA_CONTABIL, CC.CONTA,
       NVL(CC.CENTRO_CUSTO, 0) POSSUI_CENTRO_CUSTO, NVL(L.QUANTOS, 0) POSSUI_OBJETO_CUSTO,
       CASE WHEN L.QUANTOS = 1 THEN L.OBJETO END CODIGO_OBJETO_CUSTO, OC.DESCRICAO
  FROM NORVA_FIS.CONTA_CONTABIL CC
  LEFT JOIN (SELECT CO.CODIGO_CONTA_CONTABIL CONTA_LIGADA, COUNT(*) QUANTOS, MIN(CO.CODIGO_OBJETO_CUSTO) OBJETO
               FROM NORVA_FIS.CONTA_CONTABIL_OBJETO_CUSTO CO GROUP BY CO.CODIGO_CONTA_CONTABIL) L
         ON L.CONTA_LIGADA = CC.CODIGO_CONTA_CONTABIL
  LEFT JOIN NORVA_GER.OBJETO_CUSTO OC ON OC.CODIGO_OBJETO_CUSTO = L.OBJETO AND L.QUANTOS = 1
 WHERE CC.CONTA = :CODIGO_EMPENHO
   AND (CC.CODIGO_EMPRESA = :CODIGO_EMPRESA
        OR EXISTS (SELECT 1 FROM NORVA_FIS.FILIAL FI WHERE FI.CODIGO_EMPRESA = CC.CODIGO_EMPRESA
                      AND FI.CODIGO_EMPRESA_FILIAL = :CODIGO_EMPRESA))
 ORDER BY CASE WHEN CC.CODIGO_EMPRESA = :CODIGO_EMPRESA THEN 0 ELSE 1 END)"));
    // POSSUI_OBJETO_CUSTO is a count, not a flag. With cost objects 10 and 20 linked, the count is
    // 2 and MIN gives 10, but the CASE returns null because there is a choice to make; with 10
    // alone the count is 1 and 10 comes back. The account of the title's own company sorts first,
    // and that matters because the readers look at the first row only.
    Q_ContaContabil.ParamByName(QStringLiteral("CODIGO_EMPENHO")).DataType = data::FieldType::Float;
    Q_ContaContabil.ParamByName(QStringLiteral("CODIGO_EMPRESA")).DataType = data::FieldType::Float;

    FirstTabField = DBEdit1;
    B_Grava->OnClick = ui::method(this, &TF_Titulo_Pagar_Detalhe_Custo::B_GravaClick);
    OnShow = ui::method(this, &TF_Titulo_Pagar_Detalhe_Custo::FormShow);
    OnClose = [this](QObject* s, ui::CloseAction& a) { FormClose(s, a); };
}

TF_Titulo_Pagar_Detalhe_Custo::~TF_Titulo_Pagar_Detalhe_Custo()
{
    // The title detail tests this global for null before using the dialog, so it must not be left
    // pointing at a destroyed form. The comparison spares a different instance that has been
    // registered meanwhile.
    if (F_Titulo_Pagar_Detalhe_Custo == this) F_Titulo_Pagar_Detalhe_Custo = nullptr;
}

// Gives the row or throws DataError. That is not the Abort which FormShow catches, so a dialog
// shown without a row fails visibly.
data::Query& TF_Titulo_Pagar_Detalhe_Custo::Linha() const
{
    if (!MainTable) throw data::DataError(QStringLiteral("F_Titulo_Pagar_Detalhe_Custo: no row"));
    return *MainTable;
}

// The company comes from the title, not from the cost row. Without an open title it is 0, and the
// look-ups then search for company 0.
double TF_Titulo_Pagar_Detalhe_Custo::Empresa() const
{
    TF_Titulo_Pagar_Detalhe* d = F_Titulo_Pagar_Detalhe;
    if (!d || !d->MainTable || !d->MainTable->Active() || d->MainTable->IsEmpty()) return 0;
    const data::Field& f = d->MainTable->FieldByName(QStringLiteral("CODIGO_EMPRESA"));
    return f.IsNull() ? 0.0 : f.AsFloat();
}

// Null and 0 come back alike. Where the difference matters, as in the save and exit checks, the
// callers test IsNull on the field first.
double TF_Titulo_Pagar_Detalhe_Custo::Valor(const char* Campo) const
{
    const data::Field& f = Linha().FieldByName(QString::fromLatin1(Campo));
    return f.IsNull() ? 0.0 : f.AsFloat();
}

double TF_Titulo_Pagar_Detalhe_Custo::ContaContabil(const char* Coluna) const
{
    // A closed query counts as no account, so after FormShow closes it the values of the previous
    // row can't leak into the next one.
    if (!Q_ContaContabil.Active() || Q_ContaContabil.IsEmpty()) return 0;
    const data::Field& f = Q_ContaContabil.FieldByName(QString::fromLatin1(Coluna));
    return f.IsNull() ? 0.0 : f.AsFloat();
}

// Locks by read-only and not by disabling, and other code depends on the difference: DBEdit2Exit
// skips its check for a read-only edit, while mostraConta picks its query by whether the edit is
// enabled.
void TF_Titulo_Pagar_Detalhe_Custo::travaObjeto(bool Travado)
{
    DBEdit2->SetReadOnly(Travado);
    ui::setColor(DBEdit2, Travado ? ui::clMenu : ui::clWindow);
    b_objeto->setEnabled(!Travado);
}

// ---- show and close ----------------------------------------------------------------------------

void TF_Titulo_Pagar_Detalhe_Custo::FormShow(QObject* Sender)
{
    DS_Linha.SetDataSet(MainTable);
    if (TF_Titulo_Pagar_Detalhe* d = F_Titulo_Pagar_Detalhe) {
        DBText13->SetDataSource(&d->DS_Total_Custo);
        // The totals query groups by title and so has no row while nothing is distributed. In that
        // case the whole title value is what is left, and it is shown from the title itself.
        const bool vazio = !d->Q_Total_Custo.Active() || d->Q_Total_Custo.IsEmpty();
        DBText12->SetDataSource(vazio ? &d->Lista()->DS_TituloPagar : &d->DS_Total_Custo);
        DBText12->SetDataField(vazio ? QStringLiteral("VALOR") : QStringLiteral("A_DISTRIBUIR"));
    }
    FirstTabField = DBEdit1;
    TF_DetailGrid2::FormShow(Sender);
    B_Grava->setEnabled(true);
    Grava1->SetEnabled(true);
    B_Novo->setEnabled(true);
    // Read again on every show; a missing setting counts as 0, meaning budgets apart from the
    // chart of accounts.
    const QVariant unificado = U_NORVA::RetornaConfiguracao(QStringLiteral("plano_contas_unificado"));
    plano_contas_unificado = unificado.isNull() || !unificado.isValid() ? 0 : unificado.toInt();

    data::Query& linha = Linha();
    // A row of origin "A" keeps its budget and cost object.
    const bool livre = linha.FieldByName(QStringLiteral("ORIGEM")).AsString() != "A";
    for (QWidget* w : std::initializer_list<QWidget*>{DBEdit3, b_empenho, DBEdit2, b_objeto}) w->setEnabled(livre);
    // Undoes a lock that travaObjeto may have left from the row shown before. It has to come
    // before DBEdit2Exit below, which would skip its check on a read-only edit.
    DBEdit2->SetReadOnly(false);
    ui::setColor(DBEdit2, livre ? ui::clWindow : ui::clBtnFace);
    ui::setColor(DBEdit3, livre ? ui::clWindow : ui::clBtnFace);
    Q_ContaContabil.Close();
    if (linha.State() == data::DataSetState::Insert) {
        L_Conta_Contabil->SetCaption(QString());
    } else {
        try {
            // Runs the exit by hand to check the stored cost object and fill the account label. It
            // does nothing on a row in browse state.
            DBEdit2Exit(DBEdit2);
            if (plano_contas_unificado == 1 && linha.State() == data::DataSetState::Edit) verifica_conta_contabil(Valor("CODIGO_EMPENHO"));
        } catch (const data::Abort&) {
            // The row opens all the same, to be corrected.
        }
    }
    Label3->SetCaption(plano_contas_unificado == 1 ? L("Conta Contábil") : QStringLiteral("Empenho"));
    L_Conta_Contabil->setVisible(plano_contas_unificado != 1);
    const QVariant historico = U_NORVA::BuscaValor(QStringLiteral("NORVA_FIS.PARAMETRO_CONTABIL"), QStringLiteral("VALOR_N"),
                                                   QStringLiteral("NOME"), QString(), QStringLiteral("p$_visualiza_historico_titulo_pagar"));
    // The history panel shows only when the parameter is exactly 1; a missing parameter hides it.
    Panelhistorico->setVisible(!historico.isNull() && historico.isValid() && historico.toDouble() == 1);
}

void TF_Titulo_Pagar_Detalhe_Custo::FormClose(QObject* Sender, ui::CloseAction& Action)
{
    TF_DetailGrid2::FormClose(Sender, Action);
    // The base handler can refuse the close by setting None. The dialog then stays open and the
    // totals need no refresh.
    if (Action == ui::CloseAction::None) return;
    if (F_Titulo_Pagar_Detalhe) F_Titulo_Pagar_Detalhe->ReabreTotalCusto();
}

void TF_Titulo_Pagar_Detalhe_Custo::B_GravaClick(QObject* Sender)
{
    // Brings text still sitting in the focused control into the row. Without it the null test
    // below could refuse a budget that has just been typed.
    if (Linha().State() != data::DataSetState::Browse) Linha().UpdateRecord();
    if (Linha().FieldByName(QStringLiteral("CODIGO_EMPENHO")).IsNull()) {
        ui::MessageDlg(L("Cadastre um empenho válido!"), ui::MsgDlgType::Information, ui::mbOK);
        U_NORVA::FocaControle(DBEdit3);
        throw data::Abort();
    }
    TF_DetailGrid2::B_GravaClick(Sender);
}

// ---- the account of the budget -----------------------------------------------------------------

void TF_Titulo_Pagar_Detalhe_Custo::verifica_conta_contabil(double codigo_empenho)
{
    // Closed first so that the new parameters take effect on Open.
    Q_ContaContabil.Close();
    Q_ContaContabil.ParamByName(QStringLiteral("CODIGO_EMPENHO")).SetAsFloat(codigo_empenho);
    Q_ContaContabil.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(Empresa());
    Q_ContaContabil.Open();
    data::Query& linha = Linha();
    // The branches below write to the row, so a browsed row is put into edit. During a post it is
    // already in insert or edit and is left as it is.
    if (linha.State() == data::DataSetState::Browse) linha.Edit();
    const double centro = ContaContabil("possui_centro_custo");
    // One linked cost object leaves nothing to choose: it replaces whatever the row held and the
    // edit is locked.
    if (centro == 1 && ContaContabil("possui_objeto_custo") == 1) {
        const QVariant objeto = Q_ContaContabil.FieldByName(QStringLiteral("CODIGO_OBJETO_CUSTO")).AsVariant();
        linha.FieldByName(QStringLiteral("CODIGO_OBJETO_CUSTO")).SetAsVariant(objeto);
        linha.FieldByName(QStringLiteral("DESCRICAO_OBJETO_CUSTO"))
            .SetAsString(descricao(objeto, Q_ContaContabil.FieldByName(QStringLiteral("DESCRICAO")).AsString()));
        travaObjeto(true);
    } else if (centro != 0) {
        // Several linked objects, or none, leave the choice to the user. A row of origin "A" is
        // not unlocked, since FormShow keeps its cost object fixed.
        if (linha.FieldByName(QStringLiteral("ORIGEM")).AsString() != "A") travaObjeto(false);
    } else {
        // Reached when the account takes no cost centre, and also when no account was found,
        // because ContaContabil then returns 0. The row loses its cost object in both cases.
        linha.FieldByName(QStringLiteral("CODIGO_OBJETO_CUSTO")).Clear();
        linha.FieldByName(QStringLiteral("DESCRICAO_OBJETO_CUSTO")).Clear();
        travaObjeto(true);
    }
}

// ---- searches and exits ------------------------------------------------------------------------

QString TF_Titulo_Pagar_Detalhe_Custo::sqlEmpenhos() const
{
    const QString empresa = QString::number(qint64(Empresa()));
    // Unified chart: budgets whose code is an account number of the company or its head company,
    // limited to accounts without children. The arg call fills both places where %1 stands.
    if (plano_contas_unificado == 1)
        return QStringLiteral(
                   "SELECT /*PRG #4046*/ DISTINCT EMP.DESCRICAO \"Descrição\", EMP.CODIGO_EMPENHO \"Conta Contábil\" "
                   "FROM NORVA_GER.EMPENHO EMP JOIN NORVA_GER.GRUPO_EMPENHO GE ON GE.CODIGO_GRUPO_EMPENHO = EMP.CODIGO_GRUPO_EMPENHO "
                   "JOIN NORVA_FIS.CONTA_CONTABIL CTA ON CTA.CONTA = EMP.CODIGO_EMPENHO "
                   "WHERE GE.TIPO IN ('D', 'I') AND EMP.ATIVO = 1 AND EMP.TIPO_EMPENHO_FINANCEIRO = 1 "
                   "AND (CTA.CODIGO_EMPRESA = %1 OR CTA.CODIGO_EMPRESA IN (SELECT FI.CODIGO_EMPRESA FROM NORVA_FIS.FILIAL FI "
                   "WHERE FI.CODIGO_EMPRESA_FILIAL = %1)) AND NORVA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(CTA.CODIGO_CONTA_CONTABIL) = 0")
            .arg(empresa);
    // Separate budgets: only those linked, in this company, to a cost object of the current
    // database user. DBEdit3Exit filters on the quoted column titles, so a title renamed here must
    // be renamed there.
    return QStringLiteral(
               "SELECT /*PRG #4046*/ DISTINCT EMP.DESCRICAO \"Descrição\", EMP.CODIGO_EMPENHO \"Código Empenho\" "
               "FROM NORVA_GER.EMPENHO EMP JOIN NORVA_GER.GRUPO_EMPENHO GE ON GE.CODIGO_GRUPO_EMPENHO = EMP.CODIGO_GRUPO_EMPENHO "
               "WHERE GE.TIPO IN ('D', 'I') AND EMP.ATIVO = 1 AND EMP.TIPO_EMPENHO_FINANCEIRO = 1 "
               "AND EXISTS (SELECT 1 FROM NORVA_GER.EMPENHO_CONTA EC JOIN NORVA_GER.OBJETO_CUSTO_FUNCIONARIO OF "
               "ON OF.CODIGO_OBJETO_CUSTO = EC.CODIGO_OBJETO_CUSTO JOIN NORVA_RH.FUNCIONARIO FU ON FU.CODIGO_FUNCIONARIO = OF.CODIGO_FUNCIONARIO "
               "WHERE FU.USERNAME = USER AND EC.CODIGO_EMPRESA = %1 AND EC.CODIGO_EMPENHO = EMP.CODIGO_EMPENHO)")
        .arg(empresa);
}

// Starts from the user's active cost objects and narrows them. Separate budgets need a link to the
// row's budget and company. In the unified chart the list is narrowed only when the account has
// more than one object: with 3 linked only those 3 can appear, with 1 or 0 the user's full list
// remains.
QString TF_Titulo_Pagar_Detalhe_Custo::sqlObjetos() const
{
    QString sql = QStringLiteral(
        "SELECT /*PRG #4046*/ DISTINCT OC.DESCRICAO \"Descrição\", OC.CODIGO_OBJETO_CUSTO \"Código\" FROM NORVA_GER.OBJETO_CUSTO OC "
        "JOIN NORVA_GER.OBJETO_CUSTO_FUNCIONARIO OF ON OF.CODIGO_OBJETO_CUSTO = OC.CODIGO_OBJETO_CUSTO "
        "JOIN NORVA_RH.FUNCIONARIO FU ON FU.CODIGO_FUNCIONARIO = OF.CODIGO_FUNCIONARIO WHERE FU.USERNAME = USER AND OC.ATIVO = 1");
    const qint64 empenho = qint64(Valor("CODIGO_EMPENHO"));
    if (plano_contas_unificado != 1)
        sql += QStringLiteral(" AND EXISTS (SELECT 1 FROM NORVA_GER.EMPENHO_CONTA EC WHERE EC.CODIGO_OBJETO_CUSTO = OC.CODIGO_OBJETO_CUSTO "
                              "AND EC.CODIGO_EMPENHO = %1 AND EC.CODIGO_EMPRESA = %2)")
                   .arg(empenho)
                   .arg(qint64(Empresa()));
    else if (ContaContabil("possui_objeto_custo") > 1)
        sql += QStringLiteral(" AND EXISTS (SELECT 1 FROM NORVA_FIS.CONTA_CONTABIL_OBJETO_CUSTO CO WHERE CO.CODIGO_OBJETO_CUSTO = "
                              "OC.CODIGO_OBJETO_CUSTO AND CO.CODIGO_CONTA_CONTABIL = %1)")
                   .arg(qint64(ContaContabil("codigo_conta_contabil")));
    return sql;
}

// Coluna is the position, counted from 1, of the code in the select list: 2 for budgets and cost
// objects, 1 for histories. The result is true only when a value was chosen and written to Campo.
bool TF_Titulo_Pagar_Detalhe_Custo::pesquisa(ui::DBEdit* Edit, const QString& Sql, int Coluna, int ColunaPadrao, const char* Campo)
{
    if (ui::canFocus(Edit)) SetActiveControl(Edit);
    if (!framework::F_PesquisaGlobal2)
        framework::F_PesquisaGlobal2 = ui::CreateForm<framework::TF_PesquisaGlobal2>(&ui::application());
    const QVariant r = framework::F_PesquisaGlobal2->Open(Sql, Coluna, ColunaPadrao, 1, framework::pgWordSearch);
    // A search left without a choice returns before the row is touched, so it isn't put into edit
    // for nothing.
    if (!r.isValid() || r.isNull()) return false;
    data::Query& linha = Linha();
    if (linha.State() == data::DataSetState::Browse) linha.Edit();
    linha.FieldByName(QString::fromLatin1(Campo)).SetAsVariant(r);
    return true;
}

void TF_Titulo_Pagar_Detalhe_Custo::b_empenhoClick(QObject*)
{
    // Writing the field from code does not leave the edit, so the exit is called directly to check
    // the choice and fill the description.
    if (pesquisa(DBEdit3, sqlEmpenhos(), 2, 1, "CODIGO_EMPENHO")) DBEdit3Exit(DBEdit3);
}

void TF_Titulo_Pagar_Detalhe_Custo::b_objetoClick(QObject*)
{
    // Refreshes the account first, because sqlObjetos reads its count and key from
    // Q_ContaContabil.
    if (plano_contas_unificado == 1) verifica_conta_contabil(Valor("CODIGO_EMPENHO"));
    if (pesquisa(DBEdit2, sqlObjetos(), 2, 1, "CODIGO_OBJETO_CUSTO")) DBEdit2Exit(DBEdit2);
}

void TF_Titulo_Pagar_Detalhe_Custo::btn_historicoClick(QObject*)
{
    if (!pesquisa(DBEdit4, QString::fromUtf8(" SELECT /*PRG #6101*/ codigo_historico \"Código\", descricao \"Descrição\" FROM "
                                             "norva_fis.historico order by descricao"),
                  1, 2, "CODIGO_HISTORICO"))
        return;
    // The row stores the history by key while the user picks it by code, so the key is looked up
    // here and once more before the post.
    Linha().FieldByName(QStringLiteral("ID_HISTORICO"))
        .SetAsVariant(U_NORVA::BuscaValor(QStringLiteral("NORVA_FIS.HISTORICO"), QStringLiteral("ID_HISTORICO"),
                                          QStringLiteral("CODIGO_HISTORICO"), QString(), Valor("CODIGO_HISTORICO")));
    DBEdit4Exit(DBEdit4);
}

void TF_Titulo_Pagar_Detalhe_Custo::DBEdit3Exit(QObject*)
{
    // Only a row being edited is checked: closing the dialog leaves the edit too.
    if (!MainTable || MainTable->State() == data::DataSetState::Browse || !DBEdit3->isEnabled()) return;
    MainTable->UpdateRecord();
    // An empty budget may be left behind while editing; B_GravaClick is where it stops the save.
    if (MainTable->FieldByName(QStringLiteral("CODIGO_EMPENHO")).IsNull()) return;
    const bool unificado = plano_contas_unificado == 1;
    if (unificado) verifica_conta_contabil(Valor("CODIGO_EMPENHO"));
    data::Query q;
    // Wraps the search's own statement, so a typed code passes exactly when the search would have
    // offered it. The arg call binds to the last literal alone and puts in the column title.
    q.SQL.SetText(QStringLiteral("SELECT X.* FROM (") + sqlEmpenhos() + QStringLiteral(") X WHERE X.%1 = :EMPENHO")
                      .arg(unificado ? L("\"Conta Contábil\"") : L("\"Código Empenho\"")));
    q.ParamByName(QStringLiteral("EMPENHO")).SetAsFloat(Valor("CODIGO_EMPENHO"));
    q.Open();
    if (q.IsEmpty()) recusa(DBEdit3, unificado ? L(kMsgConta) : L(kMsgEmpenho));
    Linha().FieldByName(QStringLiteral("DESCRICAO_EMPENHO")).SetAsString(descricao(Valor("CODIGO_EMPENHO"), q.Fields(0).AsString()));
    mostraConta();
}

void TF_Titulo_Pagar_Detalhe_Custo::DBEdit2Exit(QObject*)
{
    if (!MainTable || MainTable->State() == data::DataSetState::Browse) return;
    MainTable->UpdateRecord();
    // A disabled, locked or empty cost object is not checked; only the account label is refreshed.
    if (DBEdit2->isEnabled() && !DBEdit2->ReadOnly() && !MainTable->FieldByName(QStringLiteral("CODIGO_OBJETO_CUSTO")).IsNull()) {
        const bool unificado = plano_contas_unificado == 1;
        // Can itself change or clear the cost object, so the code to check is read from the row
        // afterwards.
        if (unificado) verifica_conta_contabil(Valor("CODIGO_EMPENHO"));
        data::Query q;
        q.SQL.SetText(QStringLiteral("SELECT X.* FROM (") + sqlObjetos() + QStringLiteral(") X WHERE X.\"Código\" = :OBJETO"));
        q.ParamByName(QStringLiteral("OBJETO")).SetAsFloat(Valor("CODIGO_OBJETO_CUSTO"));
        q.Open();
        if (q.IsEmpty()) recusa(DBEdit2, unificado ? L(kMsgObjetoConta) : L(kMsgObjetoEmpenho));
        Linha().FieldByName(QStringLiteral("DESCRICAO_OBJETO_CUSTO")).SetAsString(descricao(Valor("CODIGO_OBJETO_CUSTO"), q.Fields(0).AsString()));
    }
    mostraConta();
}

void TF_Titulo_Pagar_Detalhe_Custo::mostraConta()
{
    // The account the row posts to: number " - " description.
    data::Query q;
    // For an editable cost object the database function finds the account. When the edit is
    // disabled, as for origin "A", the account comes from the exact link of budget, company and
    // cost object.
    if (DBEdit2->isEnabled())
        q.SQL.SetText(QStringLiteral("SELECT /*PRG #4046*/ CC.CONTA, CC.DESCRICAO FROM NORVA_FIS.CONTA_CONTABIL CC "
                                     "WHERE CC.CONTA = NORVA_FIN.PROCURA_CONTA_EMPENHO(:EMPENHO, :EMPRESA, :OBJETO)"));
    else
        q.SQL.SetText(QStringLiteral("SELECT /*PRG #4046*/ CC.CONTA, CC.DESCRICAO FROM NORVA_GER.EMPENHO_CONTA EC "
                                     "JOIN NORVA_FIS.CONTA_CONTABIL CC ON CC.CODIGO_CONTA_CONTABIL = EC.CODIGO_CONTA_CONTABIL "
                                     "WHERE EC.CODIGO_EMPENHO = :EMPENHO AND EC.CODIGO_EMPRESA = :EMPRESA AND EC.CODIGO_OBJETO_CUSTO = :OBJETO"));
    q.ParamByName(QStringLiteral("EMPENHO")).SetAsFloat(Valor("CODIGO_EMPENHO"));
    q.ParamByName(QStringLiteral("EMPRESA")).SetAsFloat(Empresa());
    q.ParamByName(QStringLiteral("OBJETO")).SetAsFloat(Valor("CODIGO_OBJETO_CUSTO"));
    q.Open();
    // No match blanks the label, so the account of an earlier code doesn't stay on screen.
    L_Conta_Contabil->SetCaption(q.IsEmpty() ? QString()
                                             : QString::number(qint64(q.Fields(0).AsFloat())) + QStringLiteral(" - ") + q.Fields(1).AsString());
}

void TF_Titulo_Pagar_Detalhe_Custo::DBEdit4Exit(QObject*)
{
    if (!MainTable || MainTable->State() == data::DataSetState::Browse) return;
    MainTable->UpdateRecord();
    const data::Field& codigo = Linha().FieldByName(QStringLiteral("CODIGO_HISTORICO"));
    // An empty code clears the description. A code that isn't found raises no refusal here.
    const QVariant texto = codigo.IsNull() ? QVariant()
                                           : U_NORVA::BuscaValor(QStringLiteral("NORVA_FIS.HISTORICO"), QStringLiteral("DESCRICAO"),
                                                                 QStringLiteral("CODIGO_HISTORICO"), QString(), codigo.AsFloat());
    Linha().FieldByName(QStringLiteral("DESCRICAO_HISTORICO")).SetAsVariant(texto.isValid() ? texto : QVariant());
}

}  // namespace payables
