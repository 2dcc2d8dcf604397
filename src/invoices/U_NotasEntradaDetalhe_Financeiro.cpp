// The detail's "Vencimentos" tab and the "Financeiro" tab: the invoice value distributed over
// budgets, cost objects and accounts, row by row in the distribution dialog or at once from an
// apportionment table, with the rights and checks of each action. Totals always come from the
// stored rows.

#include "invoices/U_NotasEntradaDetalhe.h"

#include "invoices/U_NotasEntrada.h"
#include "invoices/U_NotasEntradaDetalheCusto.h"
#include "invoices/U_NotasEntradaDistribuicaoControles.h"

#include "framework/C_PesquisaGlobal.h"
#include "framework/C_PesquisaGlobal5.h"
#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/data/Field.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Application.h"
#include "platform/ui/Color.h"
#include "platform/ui/Dialogs.h"

#include <QGroupBox>

#include <cmath>

namespace invoices {

namespace data = platform::data;
namespace ui = platform::ui;

namespace {

// Buttons share one size, 90 by 26. The callers step 30 downwards or 94 sideways, which leaves a
// gap of 4 between neighbours.
ui::SpeedButton* acao(QWidget* parent, const char* name, const char* caption, int l, int t, const char* hint = "")
{
    auto* b = new ui::SpeedButton(parent, QString::fromLatin1(name), QString::fromUtf8(caption), QString::fromUtf8(hint));
    ui::setBounds(b, l, t, 90, 26);
    return b;
}

// Gives 0 for a closed query, an empty one and a null field alike. Where "no row" must be told
// apart from a stored 0, the caller has to test IsEmpty or IsNull itself.
double valorDe(const data::DataSet& q, const char* campo)
{
    if (!q.Active() || q.IsEmpty()) return 0.0;
    const data::Field& f = q.FieldByName(QString::fromLatin1(campo));
    return f.IsNull() ? 0.0 : f.AsFloat();
}

// Amounts are compared as whole cents, because sums of doubles carry tiny errors: 0.1 + 0.2 is not
// equal to 0.3 as a double, but both give 30 here.
std::int64_t centavos(double v) { return std::llround(v * 100.0); }

}  // namespace

// Completes a form that is partly built: DBGrid9, Panel19, the menu items and B_Grava must already
// exist. It is meant to run once per form, since a second call would wrap the save handler again
// and repeat its checks.
void TF_NotasEntradaDetalhe::LigaFinanceiro()
{
    // "Vencimentos": the invoice's titles and the three due-date actions.
    TabVencimentos = new ui::TabSheet(PageControl1, QStringLiteral("TabVencimentos"), QStringLiteral("Vencimentos"));
    DBGridVencimentos = new ui::DBGrid(TabVencimentos, QStringLiteral("DBGridVencimentos"));
    DBGridVencimentos->SetDataSource(&DS_Titulo_Pagar);
    DBGridVencimentos->SetReadOnly(true);
    ui::setBounds(DBGridVencimentos, 4, 4, 680, 390);
    DBGridVencimentos->AddColumn(QStringLiteral("NUMERO_TITULO"), QStringLiteral("Número"), 100);
    DBGridVencimentos->AddColumn(QStringLiteral("CODIGO_ESPECIE"), QStringLiteral("Esp."), 40);
    DBGridVencimentos->AddColumn(QStringLiteral("DATA_EMISSAO"), QStringLiteral("Emissão"), 76);
    DBGridVencimentos->AddColumn(QStringLiteral("DATA_VENCIMENTO"), QStringLiteral("Vencimento"), 76);
    DBGridVencimentos->AddColumn(QStringLiteral("VALOR"), QStringLiteral("Valor"), 90);
    DBGridVencimentos->AddColumn(QStringLiteral("ORIGEM"), QStringLiteral("Origem"), 45);
    DBGridVencimentos->AddColumn(QStringLiteral("RAZAO_SOCIAL_FORNECEDOR"), QStringLiteral("Fornecedor"), 240);
    DBGridVencimentos->ColumnsChanged();
    // The three buttons stand to the right of the grid, which ends at 4 + 680 = 684.
    b_add_vencimento = acao(TabVencimentos, "b_add_vencimento", "&Adiciona", 690, 4, "Adiciona um vencimento à nota");
    b_modifica_vencimento = acao(TabVencimentos, "b_modifica_vencimento", "M&odifica", 690, 34, "Altera o vencimento corrente");
    b_exclui_vencimento = acao(TabVencimentos, "b_exclui_vencimento", "E&xclui", 690, 64, "Exclui o vencimento corrente");
    b_add_vencimento->OnClick = ui::method(this, &TF_NotasEntradaDetalhe::b_add_vencimentoClick);
    b_modifica_vencimento->OnClick = ui::method(this, &TF_NotasEntradaDetalhe::b_modifica_vencimentoClick);
    b_exclui_vencimento->OnClick = ui::method(this, &TF_NotasEntradaDetalhe::b_exclui_vencimentoClick);
    // Presses the button, so the double click follows the same path as the button.
    DBGridVencimentos->OnDblClick = [this](QObject*) { b_modifica_vencimento->Click(); };

    Q_Titulo_Pagar.SQL.SetText(SqlTituloPagarNota());
    // Posted titles wait in the cache and reach the table only through the three statements below.
    Q_Titulo_Pagar.CachedUpdates = true;
    Q_Titulo_Pagar.UpdateObject = &Upd_Titulo_Pagar;
    // Used as the column list of the insert, whose VALUES must keep exactly this order: 22 names
    // against 22 values.
    const QString colunas = QStringLiteral(
        "SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPENHO, CODIGO_FORNECEDOR, DATA_EMISSAO, DATA_VENCIMENTO_ORIGINAL, DATA_VENCIMENTO, "
        "VALOR, NUMERO_TITULO, MULTA, MORA_DIARIA, DESCONTO, DATA_DESCONTO, SEQUENCIAL_ESPECIE_TITULO, ORIGEM, ABATIMENTO, "
        "DESPESAS, CODIGO_EMPRESA, CODIGO_INDICE, NUMERO_TITULO_BANCO, CODIGO_OBJETO_CUSTO, VALOR_PAGO, SEQUENCIAL_NOTA_ENTRADA");
    // DECODE treats two nulls as equal, so DECODE(:MULTA, NULL, 0, :MULTA) stores 0 for an empty
    // amount and the amount itself otherwise. ORIGEM and VALOR_PAGO are not taken from the row: a
    // title inserted here gets origin 'M' and a paid value of 0.
    Upd_Titulo_Pagar.InsertSQL.SetText(QStringLiteral(
        "INSERT /*PRG# 6774*/ INTO NORVA_FIN.TITULO_PAGAR (%1) VALUES (:SEQUENCIAL_TITULO_PAGAR, :CODIGO_EMPENHO, "
        ":CODIGO_FORNECEDOR, :DATA_EMISSAO, :DATA_VENCIMENTO_ORIGINAL, :DATA_VENCIMENTO, :VALOR, :NUMERO_TITULO, "
        "DECODE(:MULTA, NULL, 0, :MULTA), DECODE(:MORA_DIARIA, NULL, 0, :MORA_DIARIA), DECODE(:DESCONTO, NULL, 0, :DESCONTO), "
        ":DATA_DESCONTO, :SEQUENCIAL_ESPECIE_TITULO, 'M', DECODE(:ABATIMENTO, NULL, 0, :ABATIMENTO), "
        "DECODE(:DESPESAS, NULL, 0, :DESPESAS), :CODIGO_EMPRESA, :CODIGO_INDICE, :NUMERO_TITULO_BANCO, :CODIGO_OBJETO_CUSTO, 0, "
        ":SEQUENCIAL_NOTA_ENTRADA)").arg(colunas));
    // A changed title also gets origin 'M', whatever it had before. VALOR_PAGO and
    // SEQUENCIAL_NOTA_ENTRADA are left out, so a change here touches neither the paid value nor
    // the link to the invoice.
    Upd_Titulo_Pagar.ModifySQL.SetText(QStringLiteral(
        "UPDATE /*PRG# 6774*/ NORVA_FIN.TITULO_PAGAR SET CODIGO_EMPENHO = :CODIGO_EMPENHO, CODIGO_FORNECEDOR = :CODIGO_FORNECEDOR, "
        "DATA_EMISSAO = :DATA_EMISSAO, DATA_VENCIMENTO_ORIGINAL = :DATA_VENCIMENTO_ORIGINAL, DATA_VENCIMENTO = :DATA_VENCIMENTO, "
        "VALOR = :VALOR, NUMERO_TITULO = :NUMERO_TITULO, MULTA = DECODE(:MULTA, NULL, 0, :MULTA), "
        "MORA_DIARIA = DECODE(:MORA_DIARIA, NULL, 0, :MORA_DIARIA), DESCONTO = DECODE(:DESCONTO, NULL, 0, :DESCONTO), "
        "DATA_DESCONTO = :DATA_DESCONTO, SEQUENCIAL_ESPECIE_TITULO = :SEQUENCIAL_ESPECIE_TITULO, ORIGEM = 'M', "
        "ABATIMENTO = DECODE(:ABATIMENTO, NULL, 0, :ABATIMENTO), DESPESAS = DECODE(:DESPESAS, NULL, 0, :DESPESAS), "
        "CODIGO_EMPRESA = :CODIGO_EMPRESA, CODIGO_INDICE = :CODIGO_INDICE, NUMERO_TITULO_BANCO = :NUMERO_TITULO_BANCO, "
        "CODIGO_OBJETO_CUSTO = :CODIGO_OBJETO_CUSTO WHERE SEQUENCIAL_TITULO_PAGAR = :OLD_SEQUENCIAL_TITULO_PAGAR"));
    Upd_Titulo_Pagar.DeleteSQL.SetText(QStringLiteral(
        "DELETE /*PRG# 6774*/ FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :OLD_SEQUENCIAL_TITULO_PAGAR"));
    Q_Titulo_Pagar.AfterOpen = [this](data::DataSet& ds) { Q_Titulo_PagarAfterOpen(ds); };
    Q_Titulo_Pagar.BeforePost = [this](data::DataSet& ds) { Q_Titulo_PagarBeforePost(ds); };
    ds_vencimentos_nota.OnStateChange = [this](data::DataSource&) { DS_Titulo_PagarStateChange(this); };

    // "Financeiro": the row actions below the totals and the apportionment table panel.
    QWidget* grFin = DBGrid9->parentWidget();
    // Placed in the grid's own parent at 6, 100 and 194, so the row of buttons moves and hides
    // together with the grid.
    b_AdicionaCusto = acao(grFin, "b_AdicionaCusto", "&Adiciona", 6, 346);
    b_ModificaCusto = acao(grFin, "b_ModificaCusto", "M&odifica", 100, 346);
    b_ExcluiCusto = acao(grFin, "b_ExcluiCusto", "E&xclui   ", 194, 346);
    b_AdicionaCusto->OnClick = ui::method(this, &TF_NotasEntradaDetalhe::b_AdicionaCustoClick);
    b_ModificaCusto->OnClick = ui::method(this, &TF_NotasEntradaDetalhe::b_ModificaCustoClick);
    b_ExcluiCusto->OnClick = ui::method(this, &TF_NotasEntradaDetalhe::b_ExcluiCustoClick);
    // These menu entries exist already and only receive their handlers here.
    MenuItem6->OnClick = ui::method(this, &TF_NotasEntradaDetalhe::MenuItem6Click);
    MenuItem7->OnClick = ui::method(this, &TF_NotasEntradaDetalhe::MenuItem7Click);
    MenuItem8->OnClick = ui::method(this, &TF_NotasEntradaDetalhe::MenuItem8Click);
    DBGrid9->OnDblClick = ui::method(this, &TF_NotasEntradaDetalhe::DBGrid9DblClick);
    DBGrid9->OnTitleClick = [this](ui::GridColumn& c) { DBGrid9TitleClick(c); };
    // Takes the number of the apportionment table; the search button fills it, Label39 shows the
    // description and the last button applies the table.
    Edit2 = new ui::Edit(Panel19, QStringLiteral("Edit2"));
    ui::setBounds(Edit2, 4, 19, 50, 20);
    ui::setColor(Edit2, kDigitavel);
    SpeedButton11 = new ui::SpeedButton(Panel19, QStringLiteral("SpeedButton11"), QStringLiteral("..."),
                                        QStringLiteral("Pesquisa a tabela de rateio"));
    ui::setBounds(SpeedButton11, 56, 19, 24, 20);
    SpeedButton12 = new ui::SpeedButton(Panel19, QStringLiteral("SpeedButton12"), QStringLiteral("Aplicar"),
                                        QStringLiteral("Inclui a distribuição com base na tabela"));
    ui::setBounds(SpeedButton12, 82, 19, 56, 20);
    Label39 = new ui::Label(Panel19, QStringLiteral("Label39"), QString());
    ui::setBounds(Label39, 142, 21, 122, 16);
    SpeedButton11->OnClick = ui::method(this, &TF_NotasEntradaDetalhe::SpeedButton11Click);
    SpeedButton12->OnClick = ui::method(this, &TF_NotasEntradaDetalhe::SpeedButton12Click);

    // Handlers are set before the query is used: AfterInsert fills a new row, BeforePost checks
    // it, and AfterScroll keeps the totals up to date as the cursor moves.
    Q_DistribuicaoCusto.AfterOpen = [this](data::DataSet& ds) { Q_DistribuicaoCustoAfterOpen(ds); };
    Q_DistribuicaoCusto.AfterInsert = [this](data::DataSet& ds) { Q_DistribuicaoCustoAfterInsert(ds); };
    Q_DistribuicaoCusto.AfterScroll = [this](data::DataSet& ds) { Q_DistribuicaoCustoAfterScroll(ds); };
    Q_DistribuicaoCusto.BeforePost = [this](data::DataSet& ds) { Q_DistribuicaoCustoBeforePost(ds); };
    Q_Total_Custo.AfterOpen = [this](data::DataSet& ds) { Q_Total_CustoAfterOpen(ds); };

    // The save button checks the due dates and the distribution first, then saves as before.
    ui::Notify grava = std::move(B_Grava->OnClick);
    // The handler that was there before is moved into this closure and runs last. Both checks
    // refuse by throwing, so nothing is saved unless both pass. The test covers a button that had
    // no handler.
    B_Grava->OnClick = [this, grava](QObject* s) {
        VerificaDistribuicaoGravacao();
        Verifica_Vencimento();
        if (grava) grava(s);
    };
}

// ---- checks -----------------------------------------------------------------------------------

void TF_NotasEntradaDetalhe::DataSistemaCusto()
{
    // The check applies only when the start date is configured and the invoice has an entry date;
    // with either one missing the action goes on.
    const QVariant data = U_NORVA::RetornaConfiguracao(QStringLiteral("Data_Sistema_Custo_NE"));
    const data::Field& entrada = Nota().FieldByName(QStringLiteral("Data_Entrada"));
    if (data.isNull() || entrada.IsNull()) return;
    // Strictly earlier is refused: with a start of 1 March, an entry on 28 February stops, while
    // one at exactly the configured date and time passes.
    if (entrada.AsDateTime() < data.toDateTime()) {
        ui::MessageDlg(QStringLiteral("Data de Entrada menor que a Data do Sistema de Custo!!!"), ui::MsgDlgType::Warning, ui::mbOK);
        // Thrown to the calling action, which therefore stops before it saves or distributes
        // anything.
        throw data::Abort();
    }
}

// Run before the invoice is saved. An invoice without distribution rows, or with the tab hidden,
// is accepted; once there are rows, their total must match the invoice to the cent.
void TF_NotasEntradaDetalhe::VerificaDistribuicaoGravacao()
{
    if (!TabSheet9->TabVisible() || !Q_DistribuicaoCusto.Active() || Q_DistribuicaoCusto.IsEmpty()) return;
    // Read again, so the comparison uses the stored rows and not a total left from an earlier
    // moment.
    ReabreNota(Q_Total_Custo, QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"));
    // The amount to distribute is the invoice total plus dif_mercadoria: 1000.00 with a difference
    // of 0.50 needs 1000.50 distributed, and 1000.49 is refused.
    const double total = valorDe(Nota(), "VALOR_TOTAL") + dif_mercadoria;
    const double distribuido = valorDe(Q_Total_Custo, "VALOR_DISTRIBUIDO");
    if (centavos(total) != centavos(distribuido)) RecusaRateioCusto(distribuido, total);
}

// Does not return. It shows both amounts, leads the user to the distribution grid, puts the
// invoice in edit and throws, so the caller's save is given up.
void TF_NotasEntradaDetalhe::RecusaRateioCusto(double distribuido, double total)
{
    const QString mascara = QStringLiteral("#,###,##0.00");
    ui::MessageDlg(QStringLiteral("O total do rateio custo ( ") + data::formatFloat(mascara, distribuido)
                       + QStringLiteral(" ) não confere com o ") + QLatin1Char('\n') + QStringLiteral("valor da nota ( ")
                       + data::formatFloat(mascara, total) + QStringLiteral(" ) !"),
                   ui::MsgDlgType::Error, ui::mbOK);
    // The page is changed first, because a grid on a hidden page cannot take the focus.
    PageControl1->SetActivePage(TabSheet9);
    if (ui::canFocus(DBGrid9)) SetActiveControl(DBGrid9);
    // Must come before the throw; otherwise the user would be left with an invoice that is not
    // open for correction.
    EditaNota();
    throw data::Abort();
}

// Two rights are checked: the general one, and for some titles a second one. Acao is the verb put
// into the messages ("alterar", "excluir"). The loop moves the cursor of Q_Titulo_Pagar, and the
// callers find their distribution row again afterwards.
void TF_NotasEntradaDetalhe::ExigeDireitoDistribuicao(const QString& Acao)
{
    data::Query f;
    // USER is the database session's user, so the rights are those of the login and not of a name
    // held by the program.
    f.SQL.SetText(QStringLiteral("SELECT /*PRG# 6774*/ PERMITE_EXCLUIR_DISTRIB_FIN, ALTERAR_DISTRIBUICAO FROM NORVA_RH.FUNCIONARIO "
                                 "WHERE USERNAME = USER"));
    f.Open();
    // No employee row, a null right and a right of 0 all refuse.
    if (f.IsEmpty() || valorDe(f, "PERMITE_EXCLUIR_DISTRIB_FIN") == 0) {
        ui::MessageDlg(QStringLiteral("Usuário não possui permissão para ") + Acao + QStringLiteral(" a Distribuição Financeira !"),
                       ui::MsgDlgType::Information, ui::mbOK);
        throw data::Abort();
    }
    // The second right matters only when payment approval is configured as 1 and the titles are
    // open. A setting that is missing converts to 0 and ends the check here.
    if (U_NORVA::RetornaConfiguracao(QStringLiteral("APROVACAO_PAGAMENTO")).toInt() != 1 || !Q_Titulo_Pagar.Active()) return;
    for (Q_Titulo_Pagar.First(); !Q_Titulo_Pagar.Eof(); Q_Titulo_Pagar.Next()) {
        const QString situacao = Q_Titulo_Pagar.FieldByName(QStringLiteral("situacao_aprovacao")).AsString();
        // Only titles with situation A or V count, and those with origin P are passed over even
        // then.
        if ((situacao != QLatin1String("A") && situacao != QLatin1String("V"))
            || Q_Titulo_Pagar.FieldByName(QStringLiteral("Origem")).AsString() == QLatin1String("P"))
            continue;
        // Null grants this right and only a stored 0 refuses it, the reverse of the first right.
        // valorDe turns null into 0, hence the separate IsNull test.
        if (!f.FieldByName(QStringLiteral("ALTERAR_DISTRIBUICAO")).IsNull() && valorDe(f, "ALTERAR_DISTRIBUICAO") == 0) {
            ui::MessageDlg(QStringLiteral("Usuário não possui permissão para ") + Acao
                               + QStringLiteral(" a Distribuição Financeira de Títulos Aprovados ou Vistados !"),
                           ui::MsgDlgType::Information, ui::mbOK);
            throw data::Abort();
        }
    }
}

// ---- row actions ------------------------------------------------------------------------------

void TF_NotasEntradaDetalhe::b_AdicionaCustoClick(QObject*)
{
    // The menu entry also comes through this button, so the state is tested here too.
    if (!b_AdicionaCusto->isEnabled()) return;
    // Tested before the invoice is saved, so a refused date leaves the pending edit as it was.
    DataSistemaCusto();
    // The totals come from stored rows, so typed changes are saved first and the invoice is then
    // put back in edit. An error in the save ends the action.
    if (EmEdicao()) {
        Grava();
        EditaNota();
    }
    ReabreNota(Q_Total_Custo, QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"));
    // Refused only when the balance is 0 cents and something is already distributed. With 500.00
    // distributed out of 500.00 it stops; an invoice with a zero balance and nothing distributed
    // may still receive a row.
    if (centavos(valorDe(Q_Total_Custo, "a_distribuir")) == 0 && valorDe(Q_Total_Custo, "valor_distribuido") > 0) {
        ui::MessageDlg(QStringLiteral("Não há mais Saldo a ser Distribuído!!!"), ui::MsgDlgType::Warning, ui::mbOK);
        throw data::Abort();
    }
    F_NotasEntradaDetalheCusto->NovoRegistro(Q_DistribuicaoCusto);
    // Read again after the dialog, whether or not a row was added.
    ReabreNota(Q_Total_Custo, QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"));
}

// Runs in this order: a row must exist, it must not come from an item, the user must have the
// right, the invoice is saved, and only then does the dialog open.
void TF_NotasEntradaDetalhe::b_ModificaCustoClick(QObject*)
{
    if (!Q_DistribuicaoCusto.Active() || Q_DistribuicaoCusto.IsEmpty()) return;
    // The budget is set by hand because ReabreNota is given only the invoice key. The query is
    // closed first so that it runs again with the new values.
    Q_validaAlteracaoDistribuicao.Close();
    Q_validaAlteracaoDistribuicao.ParamByName(QStringLiteral("CODIGO_EMPENHO"))
        .SetAsFloat(valorDe(Q_DistribuicaoCusto, "CODIGO_EMPENHO"));
    ReabreNota(Q_validaAlteracaoDistribuicao, QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"));
    // A row found here ties the distribution to an item; it has to be changed at the item.
    if (!Q_validaAlteracaoDistribuicao.IsEmpty()) {
        ui::MessageDlg(QStringLiteral("Não é permitido alterar esta Distribuição Financeira pois ela é proveniente da distribuição "
                                      "do item. Por favor, altere a distribuição pelo item !"),
                       ui::MsgDlgType::Information, ui::mbOK);
        throw data::Abort();
    }
    // Comes after the origin check, so that explanation does not depend on the button being
    // enabled.
    if (!b_ModificaCusto->isEnabled()) return;
    // The key is noted before the rights check, so the selected row can be found again after it.
    const double linha = valorDe(Q_DistribuicaoCusto, "ID_NOTA_ENTRADA_CUSTO");
    ExigeDireitoDistribuicao(QStringLiteral("alterar"));
    // Brings the cursor back to the chosen row before anything is edited.
    Q_DistribuicaoCusto.Locate(QStringLiteral("ID_NOTA_ENTRADA_CUSTO"), {data::Value(linha)});
    try {
        if (EmEdicao()) {
            Grava();
            EditaNota();
        }
    } catch (const data::Abort&) {
        // A refusal by one of the checks has already been explained to the user and ends the
        // change. This handler stands first so that the broader one below cannot turn it into a
        // warning and continue.
        throw;
    } catch (const std::exception& e) {
        // The invoice's typed values stay as they are (the failed save put the row back in
        // edit); the distribution row can be changed all the same.
        ui::application().MessageBox(QString::fromUtf8(e.what()), QStringLiteral("Atenção"), ui::MB_OK | ui::MB_ICONWARNING);
        EditaNota();
    }
    F_NotasEntradaDetalheCusto->vchecaFormShow = false;
    F_NotasEntradaDetalheCusto->AlteraRegistro(Q_DistribuicaoCusto);
    ReabreNota(Q_Total_Custo, QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"));
}

// Follows the same rights check as a change, but does not save a pending invoice edit first and
// does not test where the row came from.
void TF_NotasEntradaDetalhe::b_ExcluiCustoClick(QObject*)
{
    if (!b_ExcluiCusto->isEnabled() || !Q_DistribuicaoCusto.Active() || Q_DistribuicaoCusto.IsEmpty()) return;
    const double linha = valorDe(Q_DistribuicaoCusto, "ID_NOTA_ENTRADA_CUSTO");
    ExigeDireitoDistribuicao(QStringLiteral("excluir"));
    // Finds the chosen row again, so that the deletion falls on the row the user selected.
    Q_DistribuicaoCusto.Locate(QStringLiteral("ID_NOTA_ENTRADA_CUSTO"), {data::Value(linha)});
    F_NotasEntradaDetalheCusto->ExcluiRegistro(Q_DistribuicaoCusto);
    ReabreNota(Q_Total_Custo, QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"));
}

// The menu entries and the double click press the buttons, so the conditions live only in the
// button handlers.
void TF_NotasEntradaDetalhe::MenuItem6Click(QObject*) { b_AdicionaCusto->Click(); }
void TF_NotasEntradaDetalhe::MenuItem7Click(QObject*) { b_ModificaCusto->Click(); }
void TF_NotasEntradaDetalhe::MenuItem8Click(QObject*) { b_ExcluiCusto->Click(); }
void TF_NotasEntradaDetalhe::DBGrid9DblClick(QObject*) { b_ModificaCusto->Click(); }
void TF_NotasEntradaDetalhe::DBGrid9TitleClick(ui::GridColumn& Column) { framework::OrdenaGridTitulo(*DBGrid9, Column); }

// ---- apportionment tables ---------------------------------------------------------------------

void TF_NotasEntradaDetalhe::SpeedButton11Click(QObject*)
{
    if (ui::canFocus(Edit2)) SetActiveControl(Edit2);
    // The search form is created on first use and kept in the global pointer for later searches.
    if (!framework::F_PesquisaGlobal5)
        framework::F_PesquisaGlobal5 = ui::CreateForm<framework::TF_PesquisaGlobal5>(&ui::application());
    const QVariant r = framework::F_PesquisaGlobal5->Open(
        QStringLiteral("SELECT /*PRG #1754*/ id_tabela_rateio \"Tabela\", descricao \"Descrição\" FROM norva_ger.tabela_rateio"), 1, 2,
        1, framework::pgWordSearch, QString());
    // Nothing chosen: the number and the description stay as they were.
    if (!r.isValid() || r.isNull()) return;
    Edit2->SetText(r.toString());
    // Setting the text from code is not the same as leaving the field, so its exit handler, if
    // there is one, is run by hand.
    if (Edit2->OnExit) Edit2->OnExit(Edit2);
    MostraTabelaRateio();
}

// Shows the description for the number in Edit2. Text that is not a number, an empty field and an
// unknown table all clear the label, so it does not keep the description of an earlier number.
void TF_NotasEntradaDetalhe::MostraTabelaRateio()
{
    bool ok = false;
    // An empty field fails the conversion and so skips the lookup.
    const double id = Edit2->Text().trimmed().toDouble(&ok);
    const QVariant descricao = ok ? U_NORVA::BuscaValor(QStringLiteral("norva_ger.tabela_rateio"), QStringLiteral("descricao"),
                                                        QStringLiteral("id_tabela_rateio"), QString(), id)
                                  : QVariant();
    Label39->SetCaption(descricao.isNull() ? QString() : descricao.toString());
}

// Applies a whole apportionment table to the invoice through a stored procedure, after the same
// date check and save as for a single row.
void TF_NotasEntradaDetalhe::SpeedButton12Click(QObject*)
{
    DataSistemaCusto();
    // The procedure runs in the database and cannot see values still being typed, so they are
    // stored first.
    if (EmEdicao()) {
        Grava();
        EditaNota();
    }
    const QString tabela = Edit2->Text().trimmed();
    // With no number given, nothing is applied, but the grid and the totals are still read again
    // below.
    if (!tabela.isEmpty()) {
        bool ok = false;
        const double id = tabela.toDouble(&ok);
        // Here a wrong number is an error with text, whereas MostraTabelaRateio merely clears the
        // label.
        if (!ok) throw data::DataError(QStringLiteral("'%1' não é um número válido").arg(tabela));
        // Refreshed just before the question, which quotes the label, so the user confirms the
        // table now in the field.
        MostraTabelaRateio();
        if (ui::MessageDlg(QStringLiteral("Deseja incluir a Distribuição Financeira com base na Tabela ") + Label39->Caption()
                               + QStringLiteral("?"),
                           ui::MsgDlgType::Confirmation, ui::mbYes | ui::mbNo)
            == ui::mrYes) {
            data::Query q;
            // The block commits on its own, so the rows it creates remain even if the invoice edit
            // is cancelled afterwards.
            q.SQL.Add(QStringLiteral("BEGIN"));
            q.SQL.Add(QStringLiteral("  norva_ger.pkg_tabela_rateio_item.incluir_nota_entrada_custo(:p_id_tabela_rateio, "
                                     ":p_sequencial_nota_entrada);"));
            q.SQL.Add(QStringLiteral("  COMMIT;"));
            q.SQL.Add(QStringLiteral("END;"));
            q.ParamByName(QStringLiteral("p_id_tabela_rateio")).SetAsFloat(id);
            q.ParamByName(QStringLiteral("p_sequencial_nota_entrada")).SetAsFloat(valorDe(Nota(), "SEQUENCIAL_NOTA_ENTRADA"));
            q.ExecSQL();
        }
    }
    // The procedure wrote rows that the open queries do not know about, so both are read again;
    // this also happens after the answer No.
    ReabreNota(Q_DistribuicaoCusto, QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"));
    ReabreNota(Q_Total_Custo, QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"));
}

// ---- data-set handlers ------------------------------------------------------------------------

void TF_NotasEntradaDetalhe::Q_DistribuicaoCustoAfterOpen(data::DataSet& DataSet)
{
    if (data::Field* f = DataSet.FindField(QStringLiteral("VALOR"))) f->DisplayFormat = QStringLiteral(",0.00");
}

void TF_NotasEntradaDetalhe::Q_Total_CustoAfterOpen(data::DataSet& DataSet)
{
    for (const char* c : {"Valor_Distribuido", "A_Distribuir"})
        if (data::Field* f = DataSet.FindField(QString::fromLatin1(c))) f->DisplayFormat = QStringLiteral(",0.00");
}

// Fills a new row with its key, the invoice, the origin and a proposed value, before the user
// types anything.
void TF_NotasEntradaDetalhe::Q_DistribuicaoCustoAfterInsert(data::DataSet& DataSet)
{
    // The number is taken at insert time, so a cancelled row leaves a gap in the sequence.
    DataSet.FieldByName(QStringLiteral("ID_NOTA_ENTRADA_CUSTO"))
        .SetAsFloat(U_NORVA::ProximoValorSequencia(QStringLiteral("NORVA_MAT.SQ_NOTA_ENTRADA_CUSTO")));
    DataSet.FieldByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).SetAsFloat(valorDe(Nota(), "SEQUENCIAL_NOTA_ENTRADA"));
    DataSet.FieldByName(QStringLiteral("ORIGEM")).SetAsString(QStringLiteral("M"));
    // Read just before use, so the proposal is the current balance: with 400.00 left to distribute
    // the new row starts at 400.00, and the user may lower it to split the amount.
    ReabreNota(Q_Total_Custo, QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"));
    DataSet.FieldByName(QStringLiteral("VALOR")).SetAsFloat(valorDe(Q_Total_Custo, "A_DISTRIBUIR"));
}

// Runs on each cursor move and queries the totals each time, so it leaves early for an invoice in
// situation F. MainTable is tested first, before Nota() is used.
void TF_NotasEntradaDetalhe::Q_DistribuicaoCustoAfterScroll(data::DataSet&)
{
    if (!MainTable || Nota().FieldByName(QStringLiteral("SITUACAO")).AsString() == QLatin1String("F")) return;
    ReabreNota(Q_Total_Custo, QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"));
}

// Checks a distribution row in stages: cost object with budget, account, then the unified chart of
// accounts. It also writes to the row, setting the account key and possibly clearing the cost
// object, so the order of the stages matters.
void TF_NotasEntradaDetalhe::Q_DistribuicaoCustoBeforePost(data::DataSet& DataSet)
{
    TF_NotasEntradaDetalheCusto* dlg = F_NotasEntradaDetalheCusto;
    const double empresa = valorDe(Nota(), "CODIGO_EMPRESA");
    // Null reads as 0, which suits the query parameters; whether a field is filled in is decided
    // by vazio.
    auto num = [&DataSet](const char* c) {
        const data::Field& f = DataSet.FieldByName(QString::fromLatin1(c));
        return f.IsNull() ? 0.0 : f.AsFloat();
    };
    // Null and blank text count as empty, but a stored 0 counts as filled.
    auto vazio = [&DataSet](const char* c) {
        const data::Field& f = DataSet.FieldByName(QString::fromLatin1(c));
        return f.IsNull() || f.AsString().trimmed().isEmpty();
    };
    // Does not return: message, focus on the control when one is given, then Abort. The code after
    // a call can therefore rely on the condition having passed.
    auto recusa = [](QWidget* edit, const QString& m, ui::MsgDlgType tipo) {
        ui::MessageDlg(m, tipo, ui::mbOK);
        if (edit) U_NORVA::FocaControle(edit);
        throw data::Abort();
    };
    // A piece of SQL condition that is joined to the queries below. It contains :empresa, so each
    // query that includes it must also bind that parameter.
    const QString contaDaEmpresa = distribuicao::empresaOuMatriz(QStringLiteral(":empresa"));

    // This stage needs both codes; a row with only one of them goes on to the test for an empty
    // budget.
    if (!vazio("Codigo_Empenho") && !vazio("Codigo_Objeto_Custo")) {
        data::Query q;
        q.SQL.Add(QStringLiteral("SELECT /*PRG #1754*/ O.CODIGO_OBJETO_CUSTO FROM NORVA_GER.Objeto_Custo O "
                                 "JOIN NORVA_GER.Objeto_Custo_Funcionario C ON C.Codigo_Objeto_Custo = O.Codigo_Objeto_Custo "
                                 "JOIN NORVA_RH.Funcionario F ON F.Codigo_Funcionario = C.Codigo_Funcionario "
                                 "WHERE F.Username = USER AND O.Codigo_Objeto_Custo = :objeto_custo"));
        // With separate charts the pair must be registered in Empenho_Conta for the company. With
        // a unified chart the budget code is itself the account number, so it is looked up in
        // Conta_Contabil, must have no child accounts, and the cost object must be active.
        if (plano_contas_unificado == 0) {
            q.SQL.Add(QStringLiteral(" AND EXISTS (SELECT 1 FROM NORVA_GER.Empenho_Conta EC WHERE EC.Codigo_Objeto_Custo = O.Codigo_Objeto_Custo "
                                     "AND EC.Codigo_Empenho = :empenho AND EC.Codigo_Empresa = :empresa)"));
        } else {
            q.SQL.Add(QStringLiteral(" AND O.Ativo = 1 AND EXISTS (SELECT 1 FROM NORVA_FIS.Conta_Contabil CC WHERE CC.Conta = :empenho AND ")
                      + contaDaEmpresa + QStringLiteral(" AND NORVA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(CC.CODIGO_CONTA_CONTABIL) = 0)"));
        }
        // Bound after the text is complete; the three names occur in both forms of the query.
        q.ParamByName(QStringLiteral("objeto_custo")).SetAsFloat(num("Codigo_Objeto_Custo"));
        q.ParamByName(QStringLiteral("empenho")).SetAsFloat(num("Codigo_Empenho"));
        q.ParamByName(QStringLiteral("empresa")).SetAsFloat(empresa);
        q.Open();
        // An empty result may mean that the pair is not registered or that the user is not linked
        // to the cost object; the query does not tell them apart, hence the joint wording.
        if (q.IsEmpty()) {
            if (plano_contas_unificado == 0)
                recusa(dlg ? dlg->DBEdit1 : nullptr,
                       QStringLiteral("Objeto Custo e Empenho não cadastrados ou não permitido para o usuário!"), ui::MsgDlgType::Warning);
            else if (valorDe(Q_ContaContabil, "possui_objeto_custo") > 1)
                recusa(dlg ? dlg->DBEdit1 : nullptr,
                       QStringLiteral("Objeto Custo e Conta Contábil não cadastrados ou não permitido para o usuário!"),
                       ui::MsgDlgType::Warning);
        }
        data::Query g;
        g.SQL.SetText(QStringLiteral("SELECT /*PRG #1754*/ G.TIPO FROM NORVA_GER.GRUPO_EMPENHO G JOIN NORVA_GER.EMPENHO E "
                                     "ON E.CODIGO_GRUPO_EMPENHO = G.CODIGO_GRUPO_EMPENHO WHERE E.CODIGO_EMPENHO = :empenho"));
        g.ParamByName(QStringLiteral("empenho")).SetAsFloat(num("Codigo_Empenho"));
        g.Open();
        // A budget without a group gives a null here, which reads as empty text and is refused
        // like any type other than D or I.
        const QVariant tipo = g.IsEmpty() ? QVariant() : QVariant(g.Fields(0).AsString());
        if (tipo.toString() != QLatin1String("D") && tipo.toString() != QLatin1String("I"))
            recusa(nullptr, QStringLiteral("O empenho deve pertencer a um grupo de empenho do tipo 'Despesas' ou 'Não Operacionais' !"),
                   ui::MsgDlgType::Error);
    }
    // Without a budget there is nothing more to check, and the account key is left as it is.
    if (vazio("Codigo_Empenho")) return;

    // The account is optional. When it is given, its number is turned into the internal key that
    // the row stores.
    if (!vazio("CONTA")) {
        data::Query c;
        c.SQL.SetText(QStringLiteral("SELECT /*PRG #1754*/ CC.CODIGO_CONTA_CONTABIL, NORVA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS("
                                     "CC.CODIGO_CONTA_CONTABIL) POSSUI_FILHOS FROM NORVA_FIS.CONTA_CONTABIL CC WHERE CC.CONTA = :conta AND ")
                      + contaDaEmpresa);
        c.ParamByName(QStringLiteral("conta")).SetAsFloat(num("CONTA"));
        c.ParamByName(QStringLiteral("empresa")).SetAsFloat(empresa);
        c.Open();
        QWidget* contaEdit = dlg ? static_cast<QWidget*>(dlg->DBEdit3) : nullptr;
        // Also reached when the account exists but not for this company.
        if (c.IsEmpty()) recusa(contaEdit, QStringLiteral("Conta Contábil inválida !"), ui::MsgDlgType::Error);
        if (valorDe(c, "POSSUI_FILHOS") == 1) recusa(contaEdit, QStringLiteral("Conta Contábil não é do último nível !"), ui::MsgDlgType::Error);
        // Set only after both refusals, so the row receives the key of a lowest-level account.
        DataSet.FieldByName(QStringLiteral("CODIGO_CONTA_CONTABIL")).SetAsFloat(valorDe(c, "CODIGO_CONTA_CONTABIL"));
    }

    // Uses the dialog's own setting and its account query, so the stage is skipped when there is
    // no dialog.
    if (dlg && dlg->plano_contas_unificado == 1) {
        // Called first, because the lines below read the dialog's account query for this budget.
        dlg->verifica_conta_contabil(num("Codigo_Empenho"));
        data::Query& conta = dlg->Q_ContaContabil;
        // An account tied to cost objects accepts only an active one from its list. An empty cost
        // object is looked up as 0.
        if (valorDe(conta, "possui_objeto_custo") >= 1) {
            data::Query o;
            o.SQL.SetText(QStringLiteral(
                "SELECT /*PRG #1754*/ 1 FROM NORVA_GER.OBJETO_CUSTO O JOIN norva_fis.conta_contabil_objeto_custo CO "
                "ON CO.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO WHERE O.ATIVO = 1 AND CO.CODIGO_CONTA_CONTABIL = :conta "
                "AND O.CODIGO_OBJETO_CUSTO = :objeto"));
            o.ParamByName(QStringLiteral("conta")).SetAsFloat(valorDe(conta, "codigo_conta_contabil"));
            o.ParamByName(QStringLiteral("objeto")).SetAsFloat(num("Codigo_Objeto_Custo"));
            o.Open();
            if (o.IsEmpty())
                recusa(nullptr, QStringLiteral("Objeto de Custo não permitido para esta Conta Contábil! Verificar Tabela de Rateio! "),
                       ui::MsgDlgType::Error);
        }
        // An account without a cost centre must not carry a cost object, so a filled one is
        // cleared silently instead of being refused. This follows the check above, which still
        // needs the typed value.
        if (valorDe(conta, "possui_centro_custo") == 0 && !vazio("Codigo_Objeto_Custo"))
            DataSet.FieldByName(QStringLiteral("Codigo_Objeto_Custo")).Clear();
        data::Query e;
        // The join equates the account number with the budget code: the budget must be active and
        // marked with financial type 1, and the account must be the company's and have no
        // children.
        e.SQL.SetText(QStringLiteral("SELECT /*PRG #1754*/ 1 FROM NORVA_GER.EMPENHO E JOIN NORVA_FIS.CONTA_CONTABIL CC "
                                     "ON CC.CONTA = E.CODIGO_EMPENHO WHERE E.ATIVO = 1 AND E.TIPO_EMPENHO_FINANCEIRO = 1 "
                                     "AND E.CODIGO_EMPENHO = :empenho AND ")
                      + contaDaEmpresa + QStringLiteral(" AND NORVA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(CC.CODIGO_CONTA_CONTABIL) = 0"));
        e.ParamByName(QStringLiteral("empenho")).SetAsFloat(num("Codigo_Empenho"));
        e.ParamByName(QStringLiteral("empresa")).SetAsFloat(empresa);
        e.Open();
        // Any one of those conditions failing gives an empty result, so the message names several
        // possible causes.
        if (e.IsEmpty())
            recusa(nullptr, QStringLiteral("Conta Contábil inválida, não pertencente á empresa ou não visível no Módulo Financeiro! "
                                           "É necessário configurá-la no cadastro de Plano de Contas! "),
                   ui::MsgDlgType::Error);
    }
}

}  // namespace invoices
