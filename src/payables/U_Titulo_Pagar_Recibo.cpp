// The list's printing actions on its selected titles: the payment receipt in the configured
// layout, and the cheque request, which marks the titles as requested.

#include "payables/U_Titulo_Pagar.h"

#include "payables/U_Relatorio_Solicitacao_Cheque.h"
#include "payables/U_Titulo_Pagar_DataPagamento.h"

#include "framework/U_NORVA.h"
#include "framework/U_Preview.h"

#include "platform/data/Errors.h"
#include "platform/ui/Dialogs.h"

#include <algorithm>

namespace payables {

namespace data = platform::data;
namespace ui = platform::ui;
namespace report = platform::report;

namespace {
QString L(const char* s) { return QString::fromUtf8(s); }
}  // namespace

// Maps the grid's selected row indexes to title keys, in the order the grid reports them. It reads
// the rows by index, so it does not depend on which record is current.
std::vector<double> TF_Titulo_Pagar::ChavesSelecionadas()
{
    std::vector<double> chaves;
    data::Query& q = Q_TituloPagar;
    const int campo = q.FieldByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).Index();
    // The loop drops row indexes at or beyond FetchedCount, so the whole result is fetched first;
    // otherwise a selected row not yet loaded would silently be missing from the list.
    q.FetchAll();
    for (int linha : DBGrid1->SelectedRows())
        if (linha >= 0 && linha < q.FetchedCount()) chaves.push_back(q.RowValue(linha, campo).toDouble());
    return chaves;
}

void TF_Titulo_Pagar::B_ReciboClick(QObject* Sender)
{
    data::Query& q = Q_TituloPagar;
    if (!q.Active() || q.IsEmpty()) return;
    const std::vector<int> linhas = DBGrid1->SelectedRows();
    // RecNo counts from 1 and the grid's rows from 0, hence the minus one: record 5 is row 4. The
    // current record must itself be selected, because the company, the last payment date and the
    // title number in the messages are read from it.
    if (linhas.empty() || std::find(linhas.begin(), linhas.end(), q.RecNo() - 1) == linhas.end()) {
        ui::MessageDlg(L("ATENÇÃO: É necessário selecionar o(s) Título(s) !"), ui::MsgDlgType::Information, ui::mbOK);
        if (ui::canFocus(DBGrid1)) SetActiveControl(DBGrid1);
        return;
    }
    // The list under key 0 is emptied before it is filled, or titles of an earlier selection would
    // stay in it.
    U_NORVA::LimpaClausulaIn(0);
    for (double chave : ChavesSelecionadas()) U_NORVA::InsereClausulaIn(0, chave);
    TF_Titulo_Pagar_DataPagamento& p = *F_Titulo_Pagar_DataPagamento;
    const double empresa = q.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat();
    // Both queries depend on the company of the current record, so they are closed, given the new
    // parameter and opened again for this click.
    for (data::Query* e : {&p.Q_Empresa_Report, &p.Q_Firma}) {
        e->Close();
        e->ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(empresa);
        e->Open();
    }
    const QString layout = U_NORVA::RetornaConfiguracao(QStringLiteral("IMPRIME_RECIBO_PAGAR")).toString();
    const bool comData = layout == "LAYOUT_C" || layout == "LAYOUT_D";
    // Layout A is the fallback: a configuration that is empty or holds a value other than B to F
    // ends up here.
    const bool layoutA = layout != "LAYOUT_B" && layout != "LAYOUT_F" && layout != "LAYOUT_E" && !comData;
    if (comData) {
        // The latest payment of the current title, whether paid directly or through an invoice.
        // MAX over no rows still returns one row holding null, which is why the test below looks
        // at the value and not at the row count.
        const QVariant ultima = ValorConsulta(QStringLiteral(R"(SELECT /*PRG #4043*/ MAX(X.DATA) FROM (
SELECT P.DATA_PAGAMENTO DATA FROM NORVA_FIN.PAGAMENTO_TITULO P JOIN NORVA_FIN.TIPO_BAIXA TB ON TB.ID_TIPO_BAIXA = P.CODIGO_TIPO_BAIXA
 WHERE P.SEQUENCIAL_TITULO_PAGAR = :CHAVE AND TB.PAGAR = 1 AND TB.TIPO IN ('B', 'C', 'D')
UNION ALL
SELECT F.DATA FROM NORVA_FIN.PAGAMENTO_FATURA F JOIN NORVA_FIN.TIPO_BAIXA TB ON TB.ID_TIPO_BAIXA = F.CODIGO_TIPO_BAIXA
 WHERE F.SEQUENCIAL_TITULO_PAGAR = :CHAVE AND TB.PAGAR = 1 AND TB.TIPO IN ('B', 'C', 'D')) X)"),
                                              {{QStringLiteral("CHAVE"), data::Value(q.FieldByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).AsFloat())}});
        if (ultima.isNull() || !ultima.isValid()) {
            ui::MessageDlg(QStringLiteral("Não existe Pagamento nesta data!"), ui::MsgDlgType::Warning, ui::mbOK);
            return;
        }
        // The date found is the dialog's starting value; leaving the dialog with anything but OK
        // ends the action before a receipt is built.
        p.data_pagamento->SetDate(ultima.toDate());
        if (p.ShowModal() != ui::mrOk) return;
    }
    if (layoutA) {
        p.Q_Recibo_layoutA.Close();
        p.Q_Recibo_layoutA.Open();
        if (p.Q_Recibo_layoutA.IsEmpty()) {
            ui::MessageDlg(L("Não existe pagamento para o título ") + q.FieldByName(QStringLiteral("NUMERO_TITULO")).AsString() + QStringLiteral("!"),
                           ui::MsgDlgType::Warning, ui::mbOK);
            return;
        }
    } else {
        p.Q_Recibo.Close();
        p.Q_Recibo.ParamByName(QStringLiteral("data")).setValue(p.DataDoRecibo());
        p.Q_Recibo.ParamByName(QStringLiteral("lista_valor_liquidado")).SetAsString(p.v_lista_valor_liquidado);
        p.Q_Recibo.Open();
        // Opened after Q_Recibo because its supplier parameter comes from that query's current
        // row.
        p.Q_Pagamento.Close();
        p.Q_Pagamento.ParamByName(QStringLiteral("codigo_fornecedor")).SetAsFloat(p.Q_Recibo.FieldByName(QStringLiteral("CODIGO_FORNECEDOR")).AsFloat());
        p.Q_Pagamento.ParamByName(QStringLiteral("lista_valor_liquidado")).SetAsString(p.v_lista_valor_liquidado);
        p.Q_Pagamento.Open();
        // A receipt needs both rows to print and a paid amount above zero; a sum of exactly 0
        // counts as unpaid.
        if (p.Q_Recibo.IsEmpty() || p.Q_Pagamento.FieldByName(QStringLiteral("VALOR_PAGO")).AsFloat() <= 0) {
            ui::MessageDlg(L("Não existe pagamento para o título ") + q.FieldByName(QStringLiteral("NUMERO_TITULO")).AsString() + QStringLiteral("!"),
                           ui::MsgDlgType::Warning, ui::mbOK);
            return;
        }
    }
    // An unrecognised configuration value is passed on as LAYOUT_A, so the layout built matches
    // the query opened above.
    report::Report& r = p.MontaRecibo(layoutA ? QStringLiteral("LAYOUT_A") : layout);
    // The handler tells its callers apart by Sender: B_Recibo shows the receipt on screen, another
    // sender sends it to the printer.
    r.Device = Sender == B_Recibo ? report::Report::DeviceType::Screen : report::Report::DeviceType::Printer;
    if (r.Device == report::Report::DeviceType::Screen) framework::VisualizaRelatorio(r);
    else r.Print(this);
}

void TF_Titulo_Pagar::b_solicitacaoClick(QObject*)
{
    data::Query& q = Q_TituloPagar;
    if (!q.Active() || q.IsEmpty()) return;
    ui::PrintDialogOptions opcoes;
    // Cancelling the printer dialog leaves before the list table or a title has been touched.
    if (!ui::dialogs().Print(opcoes)) return;
    const std::vector<double> chaves = ChavesSelecionadas();
    if (chaves.empty()) return;
    // The selection goes through the list table, so that any number of titles fits one
    // statement (a literal list takes at most a thousand).
    U_NORVA::LimpaClausulaIn(0);
    for (double c : chaves) U_NORVA::InsereClausulaIn(0, c);
    // The same subquery feeds the report and the update further down, so the titles marked are
    // those the list held for printing. The list under key 0 must not be refilled between the two.
    const QString lista = QStringLiteral("SELECT CI.NUMERO FROM NORVA.CLAUSULA_IN CI WHERE CI.CHAVE = 0");
    auto* f = ui::CreateForm<TF_Relatorio_Solicitacao_Cheque>(this);
    // Frees the form on each way out, including the early return after printing and an exception.
    // The report r belongs to this form, so it must not be used after this scope.
    struct Libera {
        ui::Form* f;
        ~Libera() { f->Free(); }
    } libera{f};
    f->Q_Relatorio.Close();
    f->Q_Relatorio.SQL.SetText(TF_Relatorio_Solicitacao_Cheque::SqlSolicitacao(lista));
    f->Q_Relatorio.Open();
    report::Report& r = f->MontaRelatorio();
    r.Device = report::Report::DeviceType::Printer;
    r.PrinterName = opcoes.PrinterName;
    r.Copies = opcoes.Copies;
    // Only a request that was printed marks its titles; a failed printing reaches the user.
    if (!r.Print(this)) return;
    data::Query u;
    u.SQL.Add(QStringLiteral("UPDATE /*PRG #4043*/ NORVA_FIN.TITULO_PAGAR "));
    u.SQL.Add(QStringLiteral("   SET PEDIDO_CHEQUE = 1 "));
    u.SQL.Add(QStringLiteral(" WHERE SEQUENCIAL_TITULO_PAGAR IN (") + lista + QStringLiteral(")"));
    u.ExecSQL();
}

}  // namespace payables
