/*
 * Edits one row of an invoice's cost distribution: a budget code, a cost object, a ledger account
 * and an amount, held in the current row of MainTable. Each code has an edit and a search button;
 * a picked value is written to the row and then goes through the same exit handler as a typed one,
 * which checks it in the database and fills in the description. FormShow must run first, as it
 * binds the row, reads plano_contas_unificado and turns the exit checks on. In unified mode the
 * budget code is also the account number and Q_ContaContabil decides whether a cost object may be
 * entered; otherwise ContaPadrao proposes the account.
 */
#include "invoices/U_NotasEntradaDetalheCusto.h"

#include "invoices/U_NotasEntradaDetalhe.h"
#include "invoices/U_NotasEntradaDistribuicaoControles.h"

#include "framework/C_PesquisaGlobal2.h"
#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/data/Field.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Application.h"
#include "platform/ui/Color.h"
#include "platform/ui/Dialogs.h"

namespace invoices {

namespace data = platform::data;
namespace ui = platform::ui;

TF_NotasEntradaDetalheCusto* F_NotasEntradaDetalheCusto = nullptr;

using namespace distribuicao;

// Budgets the row may take; `empresa` is the company as a number or a parameter name.
static QString sqlEmpenhos(bool unificado, const QString& empresa)
{
    // Both variants return the description first and the code second: b_empenhoClick asks for
    // column 2 and DBEdit2Exit reads Fields(0). Both also end inside the WHERE clause, because
    // DBEdit2Exit appends another AND; an ORDER BY added here would break that query.
    if (unificado)
        return QStringLiteral(
                   "SELECT /*PRG# 8781*/ DISTINCT p.descricao \"Descrição\", p.Codigo_Empenho \"Conta Contábil\" "
                   "FROM NORVA_GER.EMPENHO p JOIN norva_ger.grupo_empenho g ON g.codigo_grupo_empenho = p.codigo_grupo_empenho "
                   "JOIN NORVA_FIS.CONTA_CONTABIL cc ON cc.conta = p.codigo_empenho "
                   "WHERE p.ativo = 1 AND p.tipo_empenho_financeiro = 1 AND g.tipo IN ('D', 'I') AND %1 "
                   "AND NORVA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(cc.codigo_conta_contabil) = 0")
            .arg(empresaOuMatriz(empresa));
    // Separate budgets are limited to those linked, for the company, to a cost object assigned to
    // the logged-in database user. A budget can be reached through several cost objects, so
    // DISTINCT keeps it to one line in the search.
    return QStringLiteral(
               "SELECT /*PRG# 8781*/ DISTINCT p.descricao \"Descrição\", E.Codigo_Empenho \"Código Empenho\" "
               "FROM norva_ger.empenho_conta E JOIN NORVA_GER.EMPENHO p ON p.codigo_empenho = E.codigo_empenho "
               "JOIN norva_ger.grupo_empenho g ON g.codigo_grupo_empenho = p.codigo_grupo_empenho "
               "JOIN NORVA_GER.OBJETO_CUSTO_FUNCIONARIO C ON C.codigo_objeto_custo = E.codigo_objeto_custo "
               "JOIN NORVA_RH.FUNCIONARIO F ON F.codigo_funcionario = C.codigo_funcionario "
               "WHERE F.username = USER AND E.codigo_empresa = %1 AND p.ativo = 1 AND p.tipo_empenho_financeiro = 1 "
               "AND g.tipo IN ('D', 'I')")
        .arg(empresa);
}

// Builds the controls and wires their events, but leaves DS_Linha without a dataset until
// FormShow.
TF_NotasEntradaDetalheCusto::TF_NotasEntradaDetalheCusto(QObject* owner) : TF_DetailGrid2(owner, QStringLiteral("F_NotasEntradaDetalheCusto"))
{
    SetCaption(QStringLiteral("Detalhes Distribuição Financeira"));
    B_Novo->setVisible(false);
    resize(560, 250);
    data::DataSource* ds = &DS_Linha;

    auto* corpo = new ui::Panel(this, QStringLiteral("Panel2"));
    ui::setAlign(corpo, ui::Align::Client);
    Label1 = rotulo(corpo, "Empenho", 8, 8);
    DBEdit2 = campo(corpo, "DBEdit2", ds, "CODIGO_EMPENHO", 8, 24, 80);
    b_empenho = botao(corpo, "b_empenho", 90, 24);
    DBText2 = texto(corpo, "DBText2", ds, "DESCRICAO_EMPENHO", 118, 26, 420);
    rotulo(corpo, "Objeto Custo", 8, 50);
    DBEdit1 = campo(corpo, "DBEdit1", ds, "CODIGO_OBJETO_CUSTO", 8, 66, 80);
    b_ObjetoCusto = botao(corpo, "b_ObjetoCusto", 90, 66);
    DBText1 = texto(corpo, "DBText1", ds, "DESCRICAO_OBJETO_CUSTO", 118, 68, 420);
    // The account controls share a panel of their own so that FormShow can hide them with one call
    // in unified mode.
    Panel1 = new ui::Panel(corpo, QStringLiteral("Panel1"));
    ui::setBounds(Panel1, 0, 92, 550, 44);
    rotulo(Panel1, "Conta Contábil", 8, 0);
    DBEdit3 = campo(Panel1, "DBEdit3", ds, "CONTA", 8, 16, 80);
    b_ContaContabil = botao(Panel1, "b_ContaContabil", 90, 16);
    DBText3 = texto(Panel1, "DBText3", ds, "DESCRICAO_CONTA_CONTABIL", 118, 18, 420);
    rotulo(corpo, "Valor", 8, 138);
    DBEdit4 = campo(corpo, "DBEdit4", ds, "VALOR", 8, 154, 110);
    rotulo(corpo, "Distribuído R$ ", 200, 138);
    // The two totals start with no data source because they come from DS_Total_Custo on the detail
    // form, which FormShow attaches when that form exists.
    DBTextDistribuido = texto(corpo, "DBTextDistribuido", nullptr, "VALOR_DISTRIBUIDO", 200, 156, 110);
    auto* aDistribuir = rotulo(corpo, "A Distribuir R$ ", 340, 138);
    DBTextADistribuir = texto(corpo, "DBTextADistribuir", nullptr, "A_DISTRIBUIR", 340, 156, 110);
    ui::setFontColor(aDistribuir, ui::clRed);
    ui::setFontColor(DBTextADistribuir, ui::clRed);

    b_empenho->OnClick = ui::method(this, &TF_NotasEntradaDetalheCusto::b_empenhoClick);
    b_ObjetoCusto->OnClick = ui::method(this, &TF_NotasEntradaDetalheCusto::b_ObjetoCustoClick);
    b_ContaContabil->OnClick = ui::method(this, &TF_NotasEntradaDetalheCusto::b_ContaContabilClick);
    DBEdit2->OnExit = ui::method(this, &TF_NotasEntradaDetalheCusto::DBEdit2Exit);
    DBEdit1->OnExit = ui::method(this, &TF_NotasEntradaDetalheCusto::DBEdit1Exit);
    DBEdit3->OnExit = ui::method(this, &TF_NotasEntradaDetalheCusto::DBEdit3Exit);
    // F3 runs the edit's search while its button is enabled.
    for (auto [e, b] : {std::pair{DBEdit2, b_empenho}, std::pair{DBEdit1, b_ObjetoCusto}, std::pair{DBEdit3, b_ContaContabil}}) {
        // A lambda cannot capture a structured binding before C++20, so the button is copied into
        // an ordinary pointer first.
        ui::SpeedButton* botaoF3 = b;
        e->OnKeyDown = [botaoF3](QObject*, int& key, Qt::KeyboardModifiers) {
            if (key != Qt::Key_F3 || !botaoF3->isEnabled()) return;
            key = 0;
            botaoF3->Click();
        };
    }
    // The SQL text is shared with TF_NotasEntradaDetalhe. This form depends on its CODIGO_EMPENHO
    // and CODIGO_EMPRESA parameters and on the columns possui_centro_custo, possui_objeto_custo,
    // codigo_objeto_custo, codigo_conta_contabil and descricao.
    Q_ContaContabil.SQL.SetText(TF_NotasEntradaDetalhe::SqlContaContabil());
    // ORDEM ranks the candidates, and ContaPadrao takes only the first row. Rank 0 is the account
    // set on the budget itself, rank 1 the one linked to budget, company and cost object, used
    // only if the budget has none, and rank 2 the account whose number equals the budget code. For
    // budget 310 with no account of its own, a link to account 4120 and an existing account 310,
    // the rows are 4120 (rank 1) and 310 (rank 2), so 4120 wins.
    Q_ConsultaConta.SQL.SetText(QStringLiteral(R"(SELECT /*PRG# 8781*/ X.CODIGO_CONTA_CONTABIL, X.CONTA FROM (
SELECT CC.CODIGO_CONTA_CONTABIL, CC.CONTA, 0 ORDEM
  FROM NORVA_GER.EMPENHO E JOIN NORVA_FIS.CONTA_CONTABIL CC ON CC.CODIGO_CONTA_CONTABIL = E.CODIGO_CONTA_CONTABIL
 WHERE E.CODIGO_EMPENHO = :codigo_empenho
UNION
SELECT CC.CODIGO_CONTA_CONTABIL, CC.CONTA, 1 ORDEM
  FROM NORVA_GER.EMPENHO_CONTA EC JOIN NORVA_FIS.CONTA_CONTABIL CC ON CC.CODIGO_CONTA_CONTABIL = EC.CODIGO_CONTA_CONTABIL
 WHERE EC.CODIGO_EMPRESA = :codigo_empresa AND EC.CODIGO_EMPENHO = :codigo_empenho AND EC.CODIGO_OBJETO_CUSTO = :codigo_objeto_custo
   AND NOT EXISTS (SELECT 1 FROM NORVA_GER.EMPENHO E2 WHERE E2.CODIGO_EMPENHO = :codigo_empenho AND E2.CODIGO_CONTA_CONTABIL IS NOT NULL)
UNION
SELECT CC.CODIGO_CONTA_CONTABIL, CC.CONTA, 2 ORDEM FROM NORVA_FIS.CONTA_CONTABIL CC WHERE CC.CONTA = :codigo_empenho) X
 ORDER BY X.ORDEM, X.CODIGO_CONTA_CONTABIL)"));
    FirstTabField = DBEdit4;
    OnShow = ui::method(this, &TF_NotasEntradaDetalheCusto::FormShow);
}

TF_NotasEntradaDetalheCusto::~TF_NotasEntradaDetalheCusto()
{
    // Only the instance the global points to clears it, so destroying another instance does not
    // lose the pointer to a live form.
    if (F_NotasEntradaDetalheCusto == this) F_NotasEntradaDetalheCusto = nullptr;
}

data::Query& TF_NotasEntradaDetalheCusto::Linha() const { return linha(MainTable, "F_NotasEntradaDetalheCusto"); }
double TF_NotasEntradaDetalheCusto::Empresa() const { return empresaNota(); }
double TF_NotasEntradaDetalheCusto::Valor(const char* Campo) const { return numero(Linha(), Campo); }
// Reads the result left open by the last verifica_conta_contabil call, so that method must have
// run for the current budget before this is used.
double TF_NotasEntradaDetalheCusto::Conta(const char* Coluna) const { return numero(Q_ContaContabil, Coluna); }
void TF_NotasEntradaDetalheCusto::Recusa(QWidget* Edit, const QString& Mensagem) { recusa(Edit, Mensagem); }

// Opens the global search and stores the chosen value in Campo, returning false if nothing was
// chosen. Column positions count from 1: in the callers here Coluna is the code to store and
// ColunaPadrao the description.
bool TF_NotasEntradaDetalheCusto::Pesquisa(ui::DBEdit* Edit, const QString& Sql, int Coluna, int ColunaPadrao, const QString& Campo)
{
    if (ui::canFocus(Edit)) SetActiveControl(Edit);
    // The search form is created on first use, with the application as its owner, and then reused.
    if (!framework::F_PesquisaGlobal2)
        framework::F_PesquisaGlobal2 = ui::CreateForm<framework::TF_PesquisaGlobal2>(&ui::application());
    const QVariant r = framework::F_PesquisaGlobal2->Open(Sql, Coluna, ColunaPadrao, 1, framework::pgWordSearch);
    // Leaving before the row is touched means a search without a result does not put it into edit
    // state.
    if (!r.isValid() || r.isNull()) return false;
    data::Query& linha = Linha();
    // Besides allowing the write, leaving Browse matters because the exit handlers return at once
    // in that state. A row already being inserted or edited stays as it is.
    if (linha.State() == data::DataSetState::Browse) linha.Edit();
    linha.FieldByName(Campo).SetAsVariant(r);
    // Runs after the field is written, since the handler reads the code back from the row. It is
    // called directly because picking a value does not make the user leave the edit.
    if (Edit->OnExit) Edit->OnExit(Edit);
    return true;
}

void TF_NotasEntradaDetalheCusto::FormShow(QObject* Sender)
{
    DS_Linha.SetDataSet(MainTable);
    if (TF_NotasEntradaDetalhe* d = NotasEntradaDetalhe()) {
        DBTextDistribuido->SetDataSource(&d->DS_Total_Custo);
        DBTextADistribuir->SetDataSource(&d->DS_Total_Custo);
    }
    FirstTabField = DBEdit4;
    // Focus moves to the amount on the first show only. The flag is set after the move, so an exit
    // event raised by it finds the checks still off.
    if (!vchecaFormShow) {
        if (ui::canFocus(DBEdit4)) SetActiveControl(DBEdit4);
        vchecaFormShow = true;
    }
    TF_DetailGrid2::FormShow(Sender);
    const QVariant unificado = U_NORVA::RetornaConfiguracao(QStringLiteral("plano_contas_unificado"));
    // A missing setting counts as 0, and toInt also gives 0 for text that is not a number. Only
    // the value 1 selects unified mode.
    plano_contas_unificado = unificado.isNull() ? 0 : unificado.toInt();
    // The cost object lock lives in the controls and not in the row, so it has to be worked out
    // again when an existing row is opened for editing.
    if (MainTable && MainTable->State() == data::DataSetState::Edit && plano_contas_unificado == 1)
        verifica_conta_contabil(Valor("CODIGO_EMPENHO"));
    // In unified mode the first edit already holds the account, so it takes that caption and the
    // separate account panel disappears.
    Label1->SetCaption(plano_contas_unificado == 1 ? QStringLiteral("Conta Contábil") : QStringLiteral("Empenho"));
    Panel1->setVisible(plano_contas_unificado != 1);
}

// Used in unified mode to copy the budget code to CONTA and set the cost object by what the
// account requires. With possui_centro_custo 1 and possui_objeto_custo 1, the single object is
// filled in and locked; with 1 and 3, the user chooses and the row's present object is kept; with
// possui_centro_custo 0, the object is cleared and locked.
void TF_NotasEntradaDetalheCusto::verifica_conta_contabil(double codigo_empenho)
{
    data::Query& linha = Linha();
    if (linha.State() == data::DataSetState::Browse) linha.Edit();
    // The account number is the budget code.
    linha.FieldByName(QStringLiteral("CONTA")).SetAsFloat(codigo_empenho);
    // Closing first makes Open run the query again with the new parameters. The result stays open
    // on return because the cost object handlers read it through Conta.
    Q_ContaContabil.Close();
    Q_ContaContabil.ParamByName(QStringLiteral("CODIGO_EMPENHO")).SetAsFloat(codigo_empenho);
    Q_ContaContabil.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(Empresa());
    Q_ContaContabil.Open();
    const double centro = Conta("possui_centro_custo");
    const double objetos = Conta("possui_objeto_custo");
    // Disabling the button also switches off F3 for the edit, as the key handler tests the button,
    // so a locked cost object can be neither typed nor searched.
    auto trava = [this](bool travado) {
        b_ObjetoCusto->setEnabled(!travado);
        DBEdit1->SetReadOnly(travado);
        ui::setColor(DBEdit1, travado ? ui::clMenu : ui::clWindow);
    };
    if (centro == 1 && objetos == 1) {
        linha.FieldByName(QStringLiteral("CODIGO_OBJETO_CUSTO")).SetAsFloat(Conta("codigo_objeto_custo"));
        linha.FieldByName(QStringLiteral("DESCRICAO_OBJETO_CUSTO")).SetAsString(Q_ContaContabil.FieldByName(QStringLiteral("descricao")).AsString());
        trava(true);
    } else if (centro != 0) {
        trava(false);
    } else {
        linha.FieldByName(QStringLiteral("CODIGO_OBJETO_CUSTO")).Clear();
        linha.FieldByName(QStringLiteral("DESCRICAO_OBJETO_CUSTO")).Clear();
        trava(true);
    }
}

// Proposes the account when budgets and accounts are separate. It runs after either the budget or
// the cost object changes, because the rank 1 candidate depends on both, and a candidate found
// replaces an account typed earlier.
void TF_NotasEntradaDetalheCusto::ContaPadrao()
{
    Q_ConsultaConta.Close();
    Q_ConsultaConta.ParamByName(QStringLiteral("codigo_empenho")).SetAsFloat(Valor("CODIGO_EMPENHO"));
    Q_ConsultaConta.ParamByName(QStringLiteral("codigo_empresa")).SetAsFloat(Empresa());
    Q_ConsultaConta.ParamByName(QStringLiteral("codigo_objeto_custo")).SetAsFloat(Valor("CODIGO_OBJETO_CUSTO"));
    Q_ConsultaConta.Open();
    // With no candidate the account already in the row is kept.
    if (Q_ConsultaConta.IsEmpty()) return;
    Linha().FieldByName(QStringLiteral("CONTA")).SetAsFloat(Q_ConsultaConta.FieldByName(QStringLiteral("CONTA")).AsFloat());
    // Completes the proposal by checking the account and filling in its key and description.
    DBEdit3Exit(DBEdit3);
}

void TF_NotasEntradaDetalheCusto::b_empenhoClick(QObject*)
{
    // The company goes into the SQL as text here, since the search receives only a statement and
    // no parameters. The cast to an integer keeps all digits: QString::number on the double
    // 1234567 would give 1.23457e+06.
    const QString empresa = QString::number(qint64(Empresa()));
    Pesquisa(DBEdit2, sqlEmpenhos(plano_contas_unificado == 1, empresa), 2, 1, QStringLiteral("CODIGO_EMPENHO"));
}

void TF_NotasEntradaDetalheCusto::DBEdit2Exit(QObject*)
{
    // Only a row being edited is checked (closing the form leaves the edit too).
    if (!vchecaFormShow || !MainTable || MainTable->State() == data::DataSetState::Browse || DBEdit2->text().trimmed().isEmpty()) return;
    const bool unificado = plano_contas_unificado == 1;
    // Both branches bring the rest of the row into line with the new budget: one resets the
    // account number and cost object lock, the other proposes an account.
    if (unificado) verifica_conta_contabil(Valor("CODIGO_EMPENHO"));
    else ContaPadrao();
    data::Query q;
    // Reusing the search statement with one more condition makes a typed code pass exactly when
    // the search would offer it. The company is a bound parameter here, so its name is passed in
    // place of a number.
    q.SQL.SetText(sqlEmpenhos(unificado, QStringLiteral(":empresa")) + QStringLiteral(" AND p.codigo_empenho = :empenho"));
    q.ParamByName(QStringLiteral("empresa")).SetAsFloat(Empresa());
    q.ParamByName(QStringLiteral("empenho")).SetAsFloat(Valor("CODIGO_EMPENHO"));
    q.Open();
    if (q.IsEmpty())
        Recusa(DBEdit2, unificado ? QStringLiteral("Esta conta contábil pode não estar cadastrada, pode não estar ativa ou não estar "
                                                   "marcada como visível para o módulo financeiro! Verifique o cadastro de Conta Contábil!")
                                  : QStringLiteral("Este empenho pode não estar cadastrado ou então não permitido para o usuário, pode "
                                                   "não estar ativo ou não ser um empenho financeiro! Verifique no cadastro de empenho!"));
    Linha().FieldByName(QStringLiteral("descricao_empenho")).SetAsString(q.Fields(0).AsString());
}

void TF_NotasEntradaDetalheCusto::b_ObjetoCustoClick(QObject*)
{
    const bool unificado = plano_contas_unificado == 1;
    // The row may have been loaded without the budget edit being left, so the account data is
    // refreshed before Conta is read below.
    if (unificado) verifica_conta_contabil(Valor("CODIGO_EMPENHO"));
    QString sql = QStringLiteral(
        "SELECT /*PRG# 8781*/ O.Descricao \"Descrição\", C.Codigo_Objeto_Custo \"Código\" FROM NORVA_GER.OBJETO_CUSTO O "
        "JOIN NORVA_GER.OBJETO_CUSTO_FUNCIONARIO C ON C.codigo_objeto_custo = O.codigo_objeto_custo "
        "JOIN NORVA_RH.FUNCIONARIO F ON F.codigo_funcionario = C.codigo_funcionario WHERE F.username = USER AND O.Ativo = 1");
    // Starting from the user's active cost objects, the list narrows by mode. In unified mode a
    // possui_objeto_custo of 3 limits it to the objects linked to the account, while 0 adds no
    // limit. With separate budgets only objects linked to this budget and company remain.
    if (unificado && Conta("possui_objeto_custo") > 1)
        sql += QStringLiteral(" AND C.codigo_objeto_custo IN (SELECT co.codigo_objeto_custo FROM norva_fis.conta_contabil_objeto_custo co "
                              "WHERE co.codigo_conta_contabil = %1)")
                   .arg(qint64(Conta("codigo_conta_contabil")));
    else if (!unificado)
        sql += QStringLiteral(" AND C.codigo_objeto_custo IN (SELECT ec.codigo_objeto_custo FROM norva_ger.empenho_conta ec "
                              "WHERE ec.codigo_empenho = %1 AND ec.codigo_empresa = %2)")
                   .arg(qint64(Valor("CODIGO_EMPENHO")))
                   .arg(qint64(Empresa()));
    Pesquisa(DBEdit1, sql, 2, 1, QStringLiteral("CODIGO_OBJETO_CUSTO"));
}

void TF_NotasEntradaDetalheCusto::DBEdit1Exit(QObject*)
{
    // Only a row being edited is checked (closing the form leaves the edit too).
    if (!vchecaFormShow || !MainTable || MainTable->State() == data::DataSetState::Browse || DBEdit1->text().trimmed().isEmpty()) return;
    const bool unificado = plano_contas_unificado == 1;
    // This can change the object just typed: if the account has a single one, the row already
    // holds that one when it is read for the check below.
    if (unificado) verifica_conta_contabil(Valor("CODIGO_EMPENHO"));
    data::Query q;
    // Ativo is selected here, while the search filters on it, so an inactive object can be told
    // apart from an unknown or forbidden one and gets its own message.
    q.SQL.Add(QStringLiteral("SELECT /*PRG# 8781*/ O.Descricao, O.Ativo FROM NORVA_GER.OBJETO_CUSTO O "
                             "JOIN NORVA_GER.OBJETO_CUSTO_FUNCIONARIO C ON C.codigo_objeto_custo = O.codigo_objeto_custo "
                             "JOIN NORVA_RH.FUNCIONARIO F ON F.codigo_funcionario = C.codigo_funcionario "
                             "WHERE F.username = USER AND O.codigo_objeto_custo = :objeto_custo"));
    // These conditions mirror those in b_ObjetoCustoClick and must change together with them, or
    // the edit would refuse codes the search offers. Each parameter is set in its own branch
    // because it exists only once its clause has been added.
    if (unificado && Conta("possui_objeto_custo") > 1) {
        q.SQL.Add(QStringLiteral(" AND O.codigo_objeto_custo IN (SELECT co.codigo_objeto_custo FROM norva_fis.conta_contabil_objeto_custo co "
                                 "WHERE co.codigo_conta_contabil = :codigo_conta)"));
        q.ParamByName(QStringLiteral("codigo_conta")).SetAsFloat(Conta("codigo_conta_contabil"));
    } else if (!unificado) {
        q.SQL.Add(QStringLiteral(" AND O.codigo_objeto_custo IN (SELECT ec.codigo_objeto_custo FROM norva_ger.empenho_conta ec "
                                 "WHERE ec.codigo_empenho = :empenho AND ec.codigo_empresa = :empresa)"));
        q.ParamByName(QStringLiteral("empenho")).SetAsFloat(Valor("CODIGO_EMPENHO"));
        q.ParamByName(QStringLiteral("empresa")).SetAsFloat(Empresa());
    }
    q.ParamByName(QStringLiteral("objeto_custo")).SetAsFloat(Valor("CODIGO_OBJETO_CUSTO"));
    q.Open();
    if (q.IsEmpty()) Recusa(DBEdit1, QStringLiteral("Objeto Custo não cadastrado ou não permitido para o usuário!"));
    if (q.FieldByName(QStringLiteral("Ativo")).AsFloat() == 0) Recusa(DBEdit1, QStringLiteral("Objeto de Custo não esta Ativo!!"));
    Linha().FieldByName(QStringLiteral("descricao_objeto_custo")).SetAsString(q.FieldByName(QStringLiteral("Descricao")).AsString());
    // The cost object can lead to a different linked account, so the proposal is made again. In
    // unified mode CONTA was already set from the budget code.
    if (!unificado) ContaPadrao();
}

void TF_NotasEntradaDetalheCusto::b_ContaContabilClick(QObject*)
{
    // A null ativo counts as active. The account number is the first column and the description
    // the third, unlike the other two searches, hence the 1 and 3 passed to Pesquisa.
    const QString sql =
        QStringLiteral("SELECT /*PRG# 8781*/ cc.Conta \"Conta\", cc.Classificacao \"Classificação\", cc.Descricao \"Descrição\" "
                       "FROM NORVA_FIS.CONTA_CONTABIL cc WHERE NVL(cc.ativo, 1) = 1 AND %1 "
                       "AND NORVA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(cc.codigo_conta_contabil) = 0 ORDER BY cc.Classificacao")
            .arg(empresaOuMatriz(QString::number(qint64(Empresa()))));
    Pesquisa(DBEdit3, sql, 1, 3, QStringLiteral("CONTA"));
}

// Turns the account number the user sees into the key codigo_conta_contabil and stores it with the
// description. It serves typed, searched and proposed accounts alike, so an account from
// ContaPadrao is checked too.
void TF_NotasEntradaDetalheCusto::DBEdit3Exit(QObject*)
{
    // Only a row being edited is checked (closing the form leaves the edit too).
    if (!vchecaFormShow || !MainTable || MainTable->State() == data::DataSetState::Browse || DBEdit3->text().trimmed().isEmpty()) return;
    data::Query q;
    // The filters match those of b_ContaContabilClick and need to stay the same, so that each
    // account offered there is accepted here.
    q.SQL.SetText(QStringLiteral("SELECT /*PRG# 8781*/ cc.codigo_conta_contabil, cc.descricao FROM NORVA_FIS.CONTA_CONTABIL cc "
                                 "WHERE cc.conta = :conta AND NVL(cc.ativo, 1) = 1 AND %1 "
                                 "AND NORVA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(cc.codigo_conta_contabil) = 0")
                      .arg(empresaOuMatriz(QStringLiteral(":empresa"))));
    q.ParamByName(QStringLiteral("conta")).SetAsFloat(Valor("CONTA"));
    q.ParamByName(QStringLiteral("empresa")).SetAsFloat(Empresa());
    q.Open();
    if (q.IsEmpty()) Recusa(DBEdit3, QStringLiteral("Conta contábil não cadastrada ou inativa!"));
    data::Query& linha = Linha();
    linha.FieldByName(QStringLiteral("codigo_conta_contabil")).SetAsFloat(q.Fields(0).AsFloat());
    linha.FieldByName(QStringLiteral("descricao_conta_contabil")).SetAsString(q.Fields(1).AsString());
}

}  // namespace invoices
