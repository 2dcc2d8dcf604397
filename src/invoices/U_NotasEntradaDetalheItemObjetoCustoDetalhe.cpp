/*
 * Edits one line of a cost distribution for an invoice item: a value charged to a budget or
 * account, optionally to an asset, and to a cost object. FormShow binds the controls to MainTable,
 * reads the settings that decide which panels appear, and reruns the item's totals. After that,
 * control moves through the exit handlers: a code typed, or picked through Pesquisa, goes through
 * the same handler, which checks it by SQL and copies its description into the row. With the
 * unified chart of accounts, verifica_conta_contabil must load Q_ContaContabil first, because
 * later checks read that row and the cost object field is locked or freed by it.
 */
#include "invoices/U_NotasEntradaDetalheItemObjetoCustoDetalhe.h"

#include "invoices/U_NotasEntradaDetalhe.h"
#include "invoices/U_NotasEntradaDistribuicaoControles.h"
#include "invoices/U_NotasEntradaDetalheItem.h"

#include "framework/C_PesquisaGlobal.h"
#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/data/Field.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Application.h"
#include "platform/ui/Color.h"
#include "platform/ui/Dialogs.h"

#include <cmath>

namespace invoices {

namespace data = platform::data;
namespace ui = platform::ui;

TF_NotasEntradaDetalheItemObjetoCustoDetalhe* F_NotasEntradaDetalheItemObjetoCustoDetalhe = nullptr;

using namespace distribuicao;

namespace {

// Full client height, with the fleet box included. FormShow subtracts that box's height when the
// material is not fuel, so moving or resizing gpbFrotas in the constructor means adjusting this
// too: 358 - 60 = 298.
constexpr int kAltura = 358;

// The user's cost objects, by the session's database user.
const char* const kObjetosUsuario = "SELECT C.CODIGO_OBJETO_CUSTO FROM NORVA_GER.OBJETO_CUSTO_FUNCIONARIO C "
                                    "JOIN NORVA_RH.FUNCIONARIO F ON F.CODIGO_FUNCIONARIO = C.CODIGO_FUNCIONARIO "
                                    "WHERE F.USERNAME = USER";


}  // namespace

// Builds the controls in code and wires their events. The edits are bound to DS_Linha here, but
// that source gets its dataset only in FormShow, and the two total labels have no source until
// then, so nothing in the constructor may read row values.
TF_NotasEntradaDetalheItemObjetoCustoDetalhe::TF_NotasEntradaDetalheItemObjetoCustoDetalhe(QObject* owner)
    : TF_DetailGrid2(owner, QStringLiteral("F_NotasEntradaDetalheItemObjetoCustoDetalhe"))
{
    SetCaption(QStringLiteral("Detalhes da Distribuição Financeira"));
    B_Novo->setVisible(false);
    resize(560, kAltura);
    data::DataSource* ds = &DS_Linha;
    auto* corpo = new ui::Panel(this, QStringLiteral("Panel1"));
    ui::setAlign(corpo, ui::Align::Client);
    rotulo(corpo, "Distribuído R$ ", 8, 6);
    // Created with a null data source because the totals belong to the item form, not to this row;
    // FormShow attaches both labels to the item's DS_Total_Custo.
    DBTextDistribuido = texto(corpo, "DBTextDistribuido", nullptr, "VALOR_DISTRIBUIDO", 8, 22, 120);
    auto* aDistribuir = rotulo(corpo, "A Distribuir R$ ", 150, 6);
    DBTextADistribuir = texto(corpo, "DBTextADistribuir", nullptr, "A_DISTRIBUIR", 150, 22, 120);
    ui::setFontColor(aDistribuir, ui::clRed);
    ui::setFontColor(DBTextADistribuir, ui::clRed);
    rotulo(corpo, "Valor", 300, 6);
    DBEdit3 = campo(corpo, "DBEdit3", ds, "VALOR", 300, 22, 110);

    GroupBoxDestino = new QGroupBox(corpo);
    GroupBoxDestino->setObjectName(QStringLiteral("GroupBoxDestino"));
    ui::setCaption(GroupBoxDestino, QStringLiteral("Destino"));
    ui::setBounds(GroupBoxDestino, 4, 50, 548, 160);
    pnlEmpenho = new ui::Panel(GroupBoxDestino, QStringLiteral("pnlEmpenho"));
    ui::setBounds(pnlEmpenho, 4, 16, 540, 44);
    Label2 = rotulo(pnlEmpenho, "Empenho", 4, 0);
    DBEdit2 = campo(pnlEmpenho, "DBEdit2", ds, "CODIGO_EMPENHO", 4, 16, 80);
    b_empenho = botao(pnlEmpenho, "b_empenho", 86, 16);
    texto(pnlEmpenho, "DBText2", ds, "DESCRICAO_EMPENHO", 114, 18, 420);
    pnlbem = new ui::Panel(GroupBoxDestino, QStringLiteral("pnlbem"));
    ui::setBounds(pnlbem, 4, 62, 540, 44);
    rotulo(pnlbem, "Bem", 4, 0);
    DBEdit4 = campo(pnlbem, "DBEdit4", ds, "CODIGO_BEM", 4, 16, 80);
    b_equipamento = botao(pnlbem, "b_equipamento", 86, 16);
    texto(pnlbem, "DBText4", ds, "DESCRICAO_BEM", 114, 18, 420);
    pnlObjetoCusto = new ui::Panel(GroupBoxDestino, QStringLiteral("pnlObjetoCusto"));
    ui::setBounds(pnlObjetoCusto, 4, 108, 540, 44);
    rotulo(pnlObjetoCusto, "Objeto Custo", 4, 0);
    DBEdit1 = campo(pnlObjetoCusto, "DBEdit1", ds, "CODIGO_OBJETO_CUSTO", 4, 16, 80);
    b_objeto_custo = botao(pnlObjetoCusto, "b_objeto_custo", 86, 16);
    texto(pnlObjetoCusto, "DBText1", ds, "DESCRICAO_OBJETO_CUSTO", 114, 18, 420);

    gpbFrotas = new QGroupBox(corpo);
    gpbFrotas->setObjectName(QStringLiteral("gpbFrotas"));
    ui::setCaption(gpbFrotas, QStringLiteral("Frotas"));
    ui::setBounds(gpbFrotas, 4, 214, 548, 60);
    rotulo(gpbFrotas, "Quantidade", 8, 16);
    auto* quantidade = campo(gpbFrotas, "DBEdit5", ds, "QUANTIDADE_COMBUSTIVEL", 8, 32, 110);
    // The fuel quantity is shown for reference only: read-only blocks typing, and the button-face
    // colour tells the user so. The odometer reading beside it stays editable.
    quantidade->SetReadOnly(true);
    ui::setColor(quantidade, ui::clBtnFace);
    rotulo(gpbFrotas, "KM Atual", 140, 16);
    edtKMAtual = campo(gpbFrotas, "edtKMAtual", ds, "KM_ATUAL", 140, 32, 110);

    b_empenho->OnClick = ui::method(this, &TF_NotasEntradaDetalheItemObjetoCustoDetalhe::b_empenhoClick);
    b_objeto_custo->OnClick = ui::method(this, &TF_NotasEntradaDetalheItemObjetoCustoDetalhe::b_objeto_custoClick);
    DBEdit2->OnExit = ui::method(this, &TF_NotasEntradaDetalheItemObjetoCustoDetalhe::DBEdit2Exit);
    DBEdit1->OnExit = ui::method(this, &TF_NotasEntradaDetalheItemObjetoCustoDetalhe::DBEdit1Exit);
    DBEdit3->OnExit = ui::method(this, &TF_NotasEntradaDetalheItemObjetoCustoDetalhe::DBEdit3Exit);
    DBEdit4->OnExit = ui::method(this, &TF_NotasEntradaDetalheItemObjetoCustoDetalhe::DBEdit4Exit);
    b_equipamento->OnClick = ui::method(this, &TF_NotasEntradaDetalheItemObjetoCustoDetalhe::b_equipamentoClick);
    // F3 in the edit acts as a click on its search button. Setting key to 0 marks the key as
    // consumed, so it is not handled a second time after the search closes.
    DBEdit4->OnKeyDown = [this](QObject*, int& key, Qt::KeyboardModifiers) {
        if (key != Qt::Key_F3) return;
        key = 0;
        b_equipamento->Click();
    };
    // Shares the value field's handler, so leaving the odometer field also reruns the distribution
    // totals.
    edtKMAtual->OnExit = ui::method(this, &TF_NotasEntradaDetalheItemObjetoCustoDetalhe::DBEdit3Exit);
    DBEdit2->OnKeyDown = [this](QObject*, int& key, Qt::KeyboardModifiers) {
        if (key != Qt::Key_F3) return;
        key = 0;
        b_empenho->Click();
    };
    DBEdit1->OnKeyDown = [this](QObject*, int& key, Qt::KeyboardModifiers) {
        // Unlike the other two F3 handlers, this one also tests the button, because
        // verifica_conta_contabil disables it when the account dictates the cost object or takes
        // none. Without the test the key would be swallowed although no search could open.
        if (key != Qt::Key_F3 || !b_objeto_custo->isEnabled()) return;
        key = 0;
        b_objeto_custo->Click();
    };

    // The SQL texts are fixed for the life of the form; later methods only close the query, set
    // its parameters and open it again.
    Q_ContaContabil.SQL.SetText(TF_NotasEntradaDetalhe::SqlContaContabil());
    Q_ObjCusto.SQL.SetText(QStringLiteral("SELECT /*PRG# 6776*/ CODIGO_OBJETO_CUSTO FROM NORVA_FIS.BEM WHERE ID_BEM = :ID_BEM"));
    // NVL turns an unset flag into 0, so a category that says nothing about equipment leaves the
    // asset panel hidden.
    Q_INFORMAR_EQUIPAMENTO.SQL.SetText(QStringLiteral(
        "SELECT /*PRG# 6776*/ NVL(C.INFORMAR_EQUIPAMENTO_ITEM, 0) INFORMAR_EQUIPAMENTO FROM NORVA_MAT.NOTA_ENTRADA N "
        "JOIN NORVA_MAT.CATEGORIA_NOTA_ENTRADA C ON C.SEQUENCIAL_CATEGORIA_ENTRADA = N.SEQUENCIAL_CATEGORIA_ENTRADA "
        "WHERE N.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA"));
    FirstTabField = DBEdit3;
    OnShow = ui::method(this, &TF_NotasEntradaDetalheItemObjetoCustoDetalhe::FormShow);
}

TF_NotasEntradaDetalheItemObjetoCustoDetalhe::~TF_NotasEntradaDetalheItemObjetoCustoDetalhe()
{
    // The global pointer is cleared only when it refers to this instance, so destroying a second
    // form does not drop the reference to the one still in use.
    if (F_NotasEntradaDetalheItemObjetoCustoDetalhe == this) F_NotasEntradaDetalheItemObjetoCustoDetalhe = nullptr;
}

TF_NotasEntradaDetalheItem* TF_NotasEntradaDetalheItemObjetoCustoDetalhe::Item() const
{
    // The parent is preferred, so that a form opened under a particular item works on that item's
    // totals; the global item form is only the fallback. The result can be null, and callers have
    // to test it.
    return qobject_cast<TF_NotasEntradaDetalheItem*>(parent()) ? qobject_cast<TF_NotasEntradaDetalheItem*>(parent())
                                                                : F_NotasEntradaDetalheItem;
}

data::Query& TF_NotasEntradaDetalheItemObjetoCustoDetalhe::Linha() const { return linha(MainTable, "F_NotasEntradaDetalheItemObjetoCustoDetalhe"); }
double TF_NotasEntradaDetalheItemObjetoCustoDetalhe::Empresa() const { return empresaNota(); }
double TF_NotasEntradaDetalheItemObjetoCustoDetalhe::Valor(const char* Campo) const { return numero(Linha(), Campo); }
// Reads the current row of Q_ContaContabil, so the answer belongs to the account last loaded by
// verifica_conta_contabil. Call that method first whenever the account may have changed.
double TF_NotasEntradaDetalheItemObjetoCustoDetalhe::Conta(const char* Coluna) const { return numero(Q_ContaContabil, Coluna); }
void TF_NotasEntradaDetalheItemObjetoCustoDetalhe::Recusa(QWidget* Edit, const QString& Mensagem) { recusa(Edit, Mensagem); }

// Runs the shared search dialog and stores the chosen code in the row. The SQL passed in must have
// the description first and the code second, since the second column is the one taken as result,
// and must filter by :wordsearch. Cancelling returns false and leaves the row untouched.
bool TF_NotasEntradaDetalheItemObjetoCustoDetalhe::Pesquisa(ui::DBEdit* Edit, const QString& Sql, const QString& Campo)
{
    if (ui::canFocus(Edit)) SetActiveControl(Edit);
    if (!framework::F_PesquisaGlobal) framework::F_PesquisaGlobal = ui::CreateForm<framework::TF_PesquisaGlobal>(&ui::application());
    framework::TF_PesquisaGlobal& dlg = *framework::F_PesquisaGlobal;
    dlg.Query.SQL.SetText(Sql);
    dlg.ResultField = 2;
    dlg.WordSearch = true;
    const QVariant r = dlg.Open();
    if (!r.isValid() || r.isNull()) return false;
    data::Query& linha = Linha();
    // The row has to leave Browse before the field is written. It matters for the next step too,
    // since the exit handlers return at once on a row in Browse.
    if (linha.State() == data::DataSetState::Browse) linha.Edit();
    linha.FieldByName(Campo).SetAsVariant(r);
    // Assigning the field by code does not fire the exit event, so it is called by hand. A picked
    // code thus gets the same checks and description lookup as a typed one, and an exception
    // raised there passes through to the caller.
    if (Edit->OnExit) Edit->OnExit(Edit);
    return true;
}

// Prepares the form for the current row on each opening. The order matters: the dataset is
// attached before the value is read, and the chart setting is loaded before the account check, the
// caption and the searches that depend on it.
void TF_NotasEntradaDetalheItemObjetoCustoDetalhe::FormShow(QObject* Sender)
{
    DS_Linha.SetDataSet(MainTable);
    TF_NotasEntradaDetalheItem* item = Item();
    if (item) {
        DBTextDistribuido->SetDataSource(&item->DS_Total_Custo);
        DBTextADistribuir->SetDataSource(&item->DS_Total_Custo);
        // Keeps the value the row had on opening in the item form, so the amount before editing is
        // still known there once the user types another. An empty edit, as on a new row, counts as
        // 0.
        item->ValorAntigo = DBEdit3->text().trimmed().isEmpty() ? 0.0 : Valor("VALOR");
    }
    FirstTabField = DBEdit3;
    TF_DetailGrid2::FormShow(Sender);
    Atualiza_Valores();
    const QVariant unificado = U_NORVA::RetornaConfiguracao(QStringLiteral("plano_contas_unificado"));
    // A missing setting means 0, the separate budget plan. The member is kept for the searches and
    // exit checks, which compare it with 1 only.
    plano_contas_unificado = unificado.isNull() ? 0 : unificado.toInt();
    // An existing row already has an account, so the lock on its cost object must be set before
    // the user reaches the field. A row being inserted gets this when the user leaves the account
    // field.
    if (MainTable && MainTable->State() == data::DataSetState::Edit && plano_contas_unificado == 1)
        verifica_conta_contabil(Valor("codigo_empenho"));
    Label2->SetCaption(plano_contas_unificado == 1 ? QStringLiteral("Conta Contábil") : QStringLiteral("Empenho"));
    Q_INFORMAR_EQUIPAMENTO.Close();
    if (item)
        Q_INFORMAR_EQUIPAMENTO.ParamByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"))
            .setValue(item->Q_Objeto_Custo_Empenho.ParamByName(QStringLiteral("sequencial_nota_entrada")).value());
    Q_INFORMAR_EQUIPAMENTO.Open();
    // The asset panel appears only when the invoice's category asks for equipment. While it is
    // hidden DBEdit4 cannot take focus, and DBEdit4Exit uses exactly that to skip its checks.
    pnlbem->setVisible(!Q_INFORMAR_EQUIPAMENTO.IsEmpty()
                       && Q_INFORMAR_EQUIPAMENTO.FieldByName(QStringLiteral("INFORMAR_EQUIPAMENTO")).AsFloat() == 1);
    const bool combustivel = MaterialCombustivel();
    gpbFrotas->setVisible(combustivel);
    // The fleet box is the last block of the form, so hiding it allows the height to shrink by its
    // 60 pixels, from 358 to 298. Setting the height both ways matters because the same form may
    // be shown again for another material.
    resize(width(), combustivel ? kAltura : kAltura - gpbFrotas->height());
}

// Closing and reopening makes the query run again; an open dataset would keep showing the sums it
// fetched earlier. Without an item form there are no totals to refresh.
void TF_NotasEntradaDetalheItemObjetoCustoDetalhe::Atualiza_Valores()
{
    TF_NotasEntradaDetalheItem* item = Item();
    if (!item) return;
    item->Q_Total_Custo.Close();
    item->Q_Total_Custo.Open();
}

// Loads the account for the invoice's company and applies its cost object rule to the row and the
// controls. It may write to the row, so a row in Browse is put into edit first. Besides the
// locking, callers rely on it for leaving Q_ContaContabil open for Conta.
void TF_NotasEntradaDetalheItemObjetoCustoDetalhe::verifica_conta_contabil(double codigo_empenho)
{
    Q_ContaContabil.Close();
    Q_ContaContabil.ParamByName(QStringLiteral("CODIGO_EMPENHO")).SetAsFloat(codigo_empenho);
    Q_ContaContabil.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(Empresa());
    Q_ContaContabil.Open();
    data::Query& linha = Linha();
    if (linha.State() == data::DataSetState::Browse) linha.Edit();
    const double centro = Conta("possui_centro_custo");
    const double objetos = Conta("possui_objeto_custo");
    // Three outcomes. Flags 1 and 1: the account's single cost object is filled in and the field
    // locked. Flag 1 with, say, 3 objects: the user chooses, so field and button are freed and the
    // present code is kept. First flag 0: code and description are cleared and the field locked.
    // Button and read-only state must change together, since the F3 handler tests the button and
    // DBEdit4Exit tests the edit.
    if (centro == 1 && objetos == 1) {
        linha.FieldByName(QStringLiteral("codigo_objeto_custo")).SetAsFloat(Conta("codigo_objeto_custo"));
        linha.FieldByName(QStringLiteral("DESCRICAO_OBJETO_CUSTO")).SetAsString(Q_ContaContabil.FieldByName(QStringLiteral("descricao")).AsString());
        b_objeto_custo->setEnabled(false);
        DBEdit1->SetReadOnly(true);
    } else if (centro != 0) {
        b_objeto_custo->setEnabled(true);
        DBEdit1->SetReadOnly(false);
    } else {
        linha.FieldByName(QStringLiteral("codigo_objeto_custo")).Clear();
        linha.FieldByName(QStringLiteral("DESCRICAO_OBJETO_CUSTO")).Clear();
        b_objeto_custo->setEnabled(false);
        DBEdit1->SetReadOnly(true);
    }
}

void TF_NotasEntradaDetalheItemObjetoCustoDetalhe::b_empenhoClick(QObject*)
{
    // The code is spliced into the SQL as text, so it goes through qint64 first. Formatting the
    // double directly would turn 1234567 into 1.23457e+06.
    const QString empresa = QString::number(qint64(Empresa()));
    QString sql;
    // The unified search offers only accounts without children, as amounts go to the lowest level.
    // The other offers active, financial budgets linked to the company through one of the user's
    // cost objects. That link table can hold several rows per budget, hence the DISTINCT.
    if (plano_contas_unificado == 1)
        sql = QStringLiteral("SELECT /*PRG# 6776*/ DISTINCT E.DESCRICAO \"Descrição\", E.CODIGO_EMPENHO \"Conta Contábil\" "
                             "FROM NORVA_GER.EMPENHO E JOIN NORVA_GER.GRUPO_EMPENHO G ON G.CODIGO_GRUPO_EMPENHO = E.CODIGO_GRUPO_EMPENHO "
                             "JOIN NORVA_FIS.CONTA_CONTABIL CC ON CC.CONTA = E.CODIGO_EMPENHO "
                             "WHERE G.TIPO IN ('D', 'I') AND %1 AND NORVA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(CC.CODIGO_CONTA_CONTABIL) = 0 "
                             "AND UPPER(E.DESCRICAO) LIKE :wordsearch")
                  .arg(empresaOuMatriz(empresa));
    else
        sql = QStringLiteral("SELECT /*PRG# 6776*/ DISTINCT E.DESCRICAO \"Descrição\", E.CODIGO_EMPENHO \"Código Empenho\" "
                             "FROM NORVA_GER.EMPENHO E JOIN NORVA_GER.GRUPO_EMPENHO G ON G.CODIGO_GRUPO_EMPENHO = E.CODIGO_GRUPO_EMPENHO "
                             "JOIN NORVA_GER.EMPENHO_CONTA EC ON EC.CODIGO_EMPENHO = E.CODIGO_EMPENHO "
                             "WHERE E.ATIVO = 1 AND E.TIPO_EMPENHO_FINANCEIRO = 1 AND G.TIPO IN ('D', 'I') AND EC.CODIGO_EMPRESA = %1 "
                             "AND EC.CODIGO_OBJETO_CUSTO IN (%2) AND UPPER(E.DESCRICAO) LIKE :wordsearch")
                  .arg(empresa, QString::fromLatin1(kObjetosUsuario));
    Pesquisa(DBEdit2, sql, QStringLiteral("codigo_empenho"));
}

void TF_NotasEntradaDetalheItemObjetoCustoDetalhe::DBEdit2Exit(QObject*)
{
    // Only a row being edited is checked (closing the form leaves the edit too).
    if (!MainTable || MainTable->State() == data::DataSetState::Browse || DBEdit2->text().trimmed().isEmpty()) return;
    const bool unificado = plano_contas_unificado == 1;
    const double empenho = Valor("codigo_empenho");
    // Must come before the permission test below, which reads possui_objeto_custo from the account
    // loaded here. It may also replace or clear the row's cost object.
    if (unificado) verifica_conta_contabil(empenho);
    // Permission is checked under every billing method (the cost method included).
    data::Query q;
    // In the unified form, the user needs at least one cost object, and either one of them is
    // linked to the account or the account has no links at all. The other form requires a link
    // between budget, company and one of the user's objects.
    if (unificado)
        q.SQL.SetText(QStringLiteral("SELECT /*PRG# 6776*/ 1 FROM NORVA_FIS.CONTA_CONTABIL CC WHERE CC.CONTA = :empenho AND %1 "
                                     "AND NORVA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(CC.CODIGO_CONTA_CONTABIL) = 0 "
                                     "AND EXISTS (SELECT 1 FROM (%2) U WHERE U.CODIGO_OBJETO_CUSTO IN (SELECT CO.CODIGO_OBJETO_CUSTO "
                                     "FROM NORVA_FIS.CONTA_CONTABIL_OBJETO_CUSTO CO WHERE CO.CODIGO_CONTA_CONTABIL = CC.CODIGO_CONTA_CONTABIL) "
                                     "OR NOT EXISTS (SELECT 1 FROM NORVA_FIS.CONTA_CONTABIL_OBJETO_CUSTO CO2 "
                                     "WHERE CO2.CODIGO_CONTA_CONTABIL = CC.CODIGO_CONTA_CONTABIL))")
                          .arg(empresaOuMatriz(QStringLiteral(":empresa")), QString::fromLatin1(kObjetosUsuario)));
    else
        q.SQL.SetText(QStringLiteral("SELECT /*PRG# 6776*/ 1 FROM NORVA_GER.EMPENHO_CONTA EC WHERE EC.CODIGO_EMPENHO = :empenho "
                                     "AND EC.CODIGO_EMPRESA = :empresa AND EC.CODIGO_OBJETO_CUSTO IN (%1)")
                          .arg(QString::fromLatin1(kObjetosUsuario)));
    q.ParamByName(QStringLiteral("empenho")).SetAsFloat(empenho);
    q.ParamByName(QStringLiteral("empresa")).SetAsFloat(Empresa());
    q.Open();
    // With the separate plan, an empty result is enough to refuse. With the unified chart it
    // refuses only when the account has more than one cost object: 3 objects and no match is
    // refused, 1 object and no match goes on.
    if (q.IsEmpty() && (!unificado || Conta("possui_objeto_custo") > 1))
        Recusa(DBEdit2, QStringLiteral("Empenho não cadastrado ou não permitido para o usuário!"));
    // The description is a field of the row, shown by the text beside the code, so it has to be
    // rewritten whenever the code is accepted or the old text would stay next to the new code.
    Linha().FieldByName(QStringLiteral("DESCRICAO_EMPENHO"))
        .SetAsVariant(U_NORVA::BuscaValor(QStringLiteral("NORVA_GER.EMPENHO"), QStringLiteral("DESCRICAO"),
                                          QStringLiteral("CODIGO_EMPENHO"), QString(), empenho));
    data::Query e;
    e.SQL.SetText(QStringLiteral("SELECT /*PRG# 6776*/ ativo, tipo_empenho_financeiro FROM NORVA_GER.EMPENHO WHERE codigo_empenho = :codigo"));
    e.ParamByName(QStringLiteral("codigo")).SetAsFloat(DBEdit2->text().trimmed().toDouble());
    e.Open();
    if (e.IsEmpty()) return;
    if (e.Fields(0).AsFloat() == 0) Recusa(DBEdit2, QStringLiteral("Empenho Desativado!!"));
    if (e.Fields(1).AsFloat() == 0) Recusa(DBEdit2, QStringLiteral("Empenho não ativado para Financeiro!!"));
}

void TF_NotasEntradaDetalheItemObjetoCustoDetalhe::b_objeto_custoClick(QObject*)
{
    const bool unificado = plano_contas_unificado == 1;
    // Reloads the account so that the filter below uses the one now in the row. This can also fill
    // or clear the cost object and lock the field before the search opens.
    if (unificado) verifica_conta_contabil(Valor("codigo_empenho"));
    QString sql = QStringLiteral("SELECT /*PRG# 6776*/ O.DESCRICAO \"Descrição\", O.CODIGO_OBJETO_CUSTO \"Código\" "
                                 "FROM NORVA_GER.OBJETO_CUSTO O WHERE O.ATIVO = 1 AND O.CODIGO_OBJETO_CUSTO IN (%1) "
                                 "AND O.DESCRICAO LIKE :wordsearch")
                      .arg(QString::fromLatin1(kObjetosUsuario));
    // Narrows the user's active cost objects. The separate plan keeps those linked to the row's
    // budget and company. The unified chart filters by account only when it has more than one
    // object; otherwise the list stays at the user's own objects.
    if (!unificado)
        sql += QStringLiteral(" AND O.CODIGO_OBJETO_CUSTO IN (SELECT EC.CODIGO_OBJETO_CUSTO FROM NORVA_GER.EMPENHO_CONTA EC "
                              "WHERE EC.CODIGO_EMPENHO = %1 AND EC.CODIGO_EMPRESA = %2)")
                   .arg(qint64(Valor("codigo_empenho")))
                   .arg(qint64(Empresa()));
    else if (Conta("possui_objeto_custo") > 1)
        sql += QStringLiteral(" AND O.CODIGO_OBJETO_CUSTO IN (SELECT CO.CODIGO_OBJETO_CUSTO FROM NORVA_FIS.CONTA_CONTABIL_OBJETO_CUSTO CO "
                              "WHERE CO.CODIGO_CONTA_CONTABIL = %1)")
                   .arg(qint64(Conta("codigo_conta_contabil")));
    Pesquisa(DBEdit1, sql, QStringLiteral("codigo_objeto_custo"));
}

// Checks the cost object against the user, the budget or account and the company, then fetches its
// description. It is also called directly by DBEdit4Exit after an asset supplies the code. It does
// not load Q_ContaContabil itself, so with the unified chart it depends on an earlier
// verifica_conta_contabil.
void TF_NotasEntradaDetalheItemObjetoCustoDetalhe::DBEdit1Exit(QObject*)
{
    // Only a row being edited is checked (closing the form leaves the edit too).
    if (!MainTable || MainTable->State() == data::DataSetState::Browse || DBEdit1->text().trimmed().isEmpty()) return;
    const bool unificado = plano_contas_unificado == 1;
    const double objeto = Valor("codigo_objeto_custo");
    const double empenho = Valor("codigo_empenho");
    // The user's cost object: with the unified chart active and usable with the budget's
    // account, otherwise linked to the budget for the company. Checked under every billing
    // method (the cost method included).
    data::Query q;
    if (unificado)
        q.SQL.SetText(QStringLiteral("SELECT /*PRG# 7093*/ 1 FROM NORVA_FIS.CONTA_CONTABIL CC WHERE CC.CONTA = :empenho AND %1 "
                                     "AND NORVA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(CC.CODIGO_CONTA_CONTABIL) = 0 "
                                     "AND :objeto_custo IN (%2) "
                                     "AND (:objeto_custo IN (SELECT CO.CODIGO_OBJETO_CUSTO FROM NORVA_FIS.CONTA_CONTABIL_OBJETO_CUSTO CO "
                                     "WHERE CO.CODIGO_CONTA_CONTABIL = CC.CODIGO_CONTA_CONTABIL) "
                                     "OR NOT EXISTS (SELECT 1 FROM NORVA_FIS.CONTA_CONTABIL_OBJETO_CUSTO CO2 "
                                     "WHERE CO2.CODIGO_CONTA_CONTABIL = CC.CODIGO_CONTA_CONTABIL))")
                          .arg(empresaOuMatriz(QStringLiteral(":empresa")), QString::fromLatin1(kObjetosUsuario)));
    else
        q.SQL.SetText(QStringLiteral("SELECT /*PRG# 6776*/ 1 FROM NORVA_GER.EMPENHO_CONTA EC WHERE EC.CODIGO_EMPENHO = :empenho "
                                     "AND EC.CODIGO_EMPRESA = :empresa AND EC.CODIGO_OBJETO_CUSTO = :objeto_custo "
                                     "AND EC.CODIGO_OBJETO_CUSTO IN (%1)")
                          .arg(QString::fromLatin1(kObjetosUsuario)));
    q.ParamByName(QStringLiteral("empenho")).SetAsFloat(empenho);
    q.ParamByName(QStringLiteral("empresa")).SetAsFloat(Empresa());
    q.ParamByName(QStringLiteral("objeto_custo")).SetAsFloat(objeto);
    q.Open();
    if (q.IsEmpty() && (!unificado || Conta("possui_objeto_custo") > 1))
        Recusa(DBEdit1, QStringLiteral("Objeto Custo não cadastrado ou não permitido para o usuário!"));
    Linha().FieldByName(QStringLiteral("DESCRICAO_OBJETO_CUSTO"))
        .SetAsVariant(U_NORVA::BuscaValor(QStringLiteral("NORVA_GER.OBJETO_CUSTO"), QStringLiteral("DESCRICAO"),
                                          QStringLiteral("CODIGO_OBJETO_CUSTO"), QString(), objeto));
    const QVariant ativo = U_NORVA::BuscaValor(QStringLiteral("NORVA_GER.OBJETO_CUSTO"), QStringLiteral("ATIVO"),
                                               QStringLiteral("CODIGO_OBJETO_CUSTO"), QString(), DBEdit1->text().trimmed().toDouble());
    // A null answer, as when no such cost object exists, is refused just like an inactive one.
    if (ativo.isNull() || ativo.toDouble() == 0) Recusa(DBEdit1, QStringLiteral("Objeto de Custo não esta Ativo!!"));
}

void TF_NotasEntradaDetalheItemObjetoCustoDetalhe::DBEdit3Exit(QObject*) { Atualiza_Valores(); }

void TF_NotasEntradaDetalheItemObjetoCustoDetalhe::b_equipamentoClick(QObject*)
{
    // Joins active fleet equipment with industrial objects. The latter have no plate, so an empty
    // string fills the third column to keep both halves of the UNION ALL the same shape. The outer
    // SELECT lets the ordering by description apply to the combined list.
    Pesquisa(DBEdit4,
             QStringLiteral("SELECT /*PRG# 5049*/ X.* FROM ("
                            "SELECT SUBSTR(B.DESCRICAO, 1, 40) \"Descrição\", B.CODIGO_BEM \"Código\", E.NUMERO_PLACA \"Placa\" "
                            "FROM NORVA_FIS.BEM B JOIN NORVA_FRO.EQUIPAMENTO E ON E.ID_BEM = B.ID_BEM "
                            "WHERE E.ATIVO_INATIVO = 'A' AND UPPER(B.DESCRICAO) LIKE :wordsearch "
                            "UNION ALL "
                            "SELECT SUBSTR(B.DESCRICAO, 1, 40), B.CODIGO_BEM, '' FROM NORVA_FIS.BEM B "
                            "JOIN NORVA_MAN.OBJETO_INDUSTRIA O ON O.ID_BEM = B.ID_BEM WHERE UPPER(B.DESCRICAO) LIKE :wordsearch) X "
                            "ORDER BY 1"),
             QStringLiteral("CODIGO_BEM"));
}

// Finds the asset by code, stores its description and takes over its cost object. A null code ends
// the method; a code of 0 skips the lookup and its messages and goes on with asset id 0.
void TF_NotasEntradaDetalheItemObjetoCustoDetalhe::DBEdit4Exit(QObject*)
{
    if (!MainTable || MainTable->State() == data::DataSetState::Browse || !ui::canFocus(DBEdit4)) return;
    const data::Field& codigo = Linha().FieldByName(QStringLiteral("CODIGO_BEM"));
    if (codigo.IsNull()) return;
    double idBem = 0;
    if (codigo.AsFloat() != 0) {
        // The invoice's company, its branches, its head company and the head's other branches.
        data::Query q;
        // Example: company 1 is the head of branches 2 and 3. For an invoice of 2, the conditions
        // accept assets of 2 itself, of 1 as its head, and of 3 as another branch of that head.
        // Industrial objects carry a constant 'A', so the inactive test below can only stop fleet
        // equipment.
        q.SQL.SetText(QStringLiteral(R"(SELECT /*PRG# 5049*/ X.ID_BEM, X.DESCRICAO, X.ATIVO FROM (
SELECT B.ID_BEM, B.CODIGO_BEM, B.DESCRICAO, B.CODIGO_EMPRESA, E.ATIVO_INATIVO ATIVO
  FROM NORVA_FIS.BEM B JOIN NORVA_FRO.EQUIPAMENTO E ON E.ID_BEM = B.ID_BEM
UNION ALL
SELECT B.ID_BEM, B.CODIGO_BEM, B.DESCRICAO, B.CODIGO_EMPRESA, 'A'
  FROM NORVA_FIS.BEM B JOIN NORVA_MAN.OBJETO_INDUSTRIA O ON O.ID_BEM = B.ID_BEM) X
 WHERE X.CODIGO_BEM = :codigo_bem
   AND (X.CODIGO_EMPRESA = :empresa
        OR X.CODIGO_EMPRESA IN (SELECT F.CODIGO_EMPRESA_FILIAL FROM NORVA_FIS.FILIAL F WHERE F.CODIGO_EMPRESA = :empresa)
        OR X.CODIGO_EMPRESA IN (SELECT F.CODIGO_EMPRESA FROM NORVA_FIS.FILIAL F WHERE F.CODIGO_EMPRESA_FILIAL = :empresa)
        OR X.CODIGO_EMPRESA IN (SELECT F2.CODIGO_EMPRESA_FILIAL FROM NORVA_FIS.FILIAL F1
                                  JOIN NORVA_FIS.FILIAL F2 ON F2.CODIGO_EMPRESA = F1.CODIGO_EMPRESA
                                 WHERE F1.CODIGO_EMPRESA_FILIAL = :empresa)))"));
        q.ParamByName(QStringLiteral("codigo_bem")).SetAsFloat(codigo.AsFloat());
        q.ParamByName(QStringLiteral("empresa")).SetAsFloat(Empresa());
        q.Open();
        // Throws after showing the message and returning the focus, so neither the description nor
        // the cost object is changed for a rejected asset. The field reads after the empty test
        // also rely on this throw.
        auto erro = [this](const QString& m) {
            ui::MessageDlg(m, ui::MsgDlgType::Error, ui::mbOK);
            U_NORVA::FocaControle(DBEdit4);
            throw data::Abort();
        };
        if (q.IsEmpty()) erro(QStringLiteral("ATENÇÃO: O Bem não foi localizado !"));
        if (q.FieldByName(QStringLiteral("ATIVO")).AsString() != QLatin1String("A"))
            erro(QStringLiteral("ATENÇÃO: O Bem encontra-se Inativo no sistema. Verifique!"));
        Linha().FieldByName(QStringLiteral("DESCRICAO_BEM")).SetAsString(q.FieldByName(QStringLiteral("DESCRICAO")).AsString());
        idBem = q.FieldByName(QStringLiteral("ID_BEM")).AsFloat();
    }
    Q_ObjCusto.Close();
    Q_ObjCusto.ParamByName(QStringLiteral("ID_BEM")).SetAsFloat(idBem);
    Q_ObjCusto.Open();
    // A read-only field means the account has already fixed or ruled out the cost object, and that
    // rule wins over the asset's own object.
    if (DBEdit1->ReadOnly()) return;
    Linha().FieldByName(QStringLiteral("codigo_objeto_custo")).SetAsFloat(numero(Q_ObjCusto, "CODIGO_OBJETO_CUSTO"));
    // The code was assigned by program, so the cost object's permission, description and active
    // checks are run here explicitly.
    DBEdit1Exit(DBEdit1);
}

double TF_NotasEntradaDetalheItemObjetoCustoDetalhe::Arredonda(unsigned char Casas, double Valor)
{
    return std::nearbyint(std::pow(10.0, Casas) * Valor) / 100.0;
}

// Returns the amount distributed for the item once ValorNovo is added, and puts in distribuido
// what is still left of the item's net value, negative when too much was distributed. Without the
// invoice detail it returns 0 and leaves distribuido as the caller set it.
double TF_NotasEntradaDetalheItemObjetoCustoDetalhe::CalculaTotais(double ValorNovo, double& distribuido)
{
    TF_NotasEntradaDetalhe* d = NotasEntradaDetalhe();
    if (!d) return 0;
    data::Query& nota = d->Nota();
    auto num = [](const data::DataSet& q, const char* c) {
        const data::Field& f = q.FieldByName(QString::fromLatin1(c));
        return f.IsNull() ? 0.0 : f.AsFloat();
    };
    // The invoice discount becomes a percentage of the products' total and is taken from the
    // item's merchandise value. Discount 50 on 1000 gives 5; an item with total 220 and
    // merchandise 200 has a base of 220 - 10 = 210. A zero products' total gives 0 percent instead
    // of a division by zero.
    const double p = num(nota, "Descontos") > 0 && num(nota, "Total_Produtos") != 0
                         ? num(nota, "Descontos") * 100 / num(nota, "Total_Produtos")
                         : 0.0;
    const double base = p <= 0 ? num(d->Q_Item_Entrada, "VALOR_TOTAL")
                               : num(d->Q_Item_Entrada, "VALOR_TOTAL") - num(d->Q_Item_Entrada, "VALOR_MERCADORIA") * p / 100;
    data::Query q;
    // Sums the rows stored for the same material, warehouse and invoice. The current row's stored
    // value is part of that sum, so ValorNovo comes on top of it rather than replacing it. NVL
    // gives 0 when nothing is stored yet.
    q.SQL.SetText(QStringLiteral("SELECT /*PRG# 6776*/ NVL(SUM(VALOR),0) TOTAL_ACUMULADO FROM NORVA_MAT.OBJETO_CUSTO_ITEM_ENTRADA "
                                 "WHERE codigo_material = :codigo_material AND codigo_almoxarifado = :codigo_almoxarifado "
                                 "AND sequencial_nota_entrada = :sequencial_nota_entrada"));
    q.ParamByName(QStringLiteral("codigo_material")).SetAsFloat(Valor("codigo_material"));
    q.ParamByName(QStringLiteral("codigo_almoxarifado")).SetAsFloat(Valor("codigo_almoxarifado"));
    q.ParamByName(QStringLiteral("sequencial_nota_entrada")).SetAsFloat(Valor("sequencial_nota_entrada"));
    q.Open();
    const double acumulado = Arredonda(2, q.Fields(0).AsFloat());
    // With a base of 210, 150 already stored and 40 new, the result is 190 and distribuido becomes
    // 20. Rounding at each step keeps binary fractions from showing up as a tiny remainder.
    const double resultado = Arredonda(2, acumulado + ValorNovo);
    distribuido = Arredonda(2, base - resultado);
    return resultado;
}

// Tells whether the item's material is fuel: both its group and its family must equal those set
// for the company in the fleet parameters. Returns false when the item form or either dataset is
// not there, which hides the fleet box.
bool TF_NotasEntradaDetalheItemObjetoCustoDetalhe::MaterialCombustivel()
{
    TF_NotasEntradaDetalheItem* item = Item();
    if (!item || !item->MainTable || !MainTable) return false;
    data::Query q;
    q.SQL.SetText(QStringLiteral("SELECT /*PRG #1757 */ 1 FROM norva_mat.material m, norva_fro.parametro_empresa p "
                                 "WHERE m.codigo_material = :codigo_material AND p.codigo_empresa = :codigo_empresa "
                                 "AND m.codigo_grupo = p.codigo_grupo_combustivel AND m.codigo_familia = p.codigo_familia_combustivel"));
    q.ParamByName(QStringLiteral("codigo_material")).SetAsFloat(Valor("codigo_material"));
    // The company in the item's row comes first; the invoice's company is used when that dataset
    // has no such field or the field is null.
    const data::Field* empresa = item->MainTable->FindField(QStringLiteral("codigo_empresa"));
    q.ParamByName(QStringLiteral("codigo_empresa")).SetAsFloat(empresa && !empresa->IsNull() ? empresa->AsFloat() : Empresa());
    q.Open();
    return !q.IsEmpty();
}

}  // namespace invoices
