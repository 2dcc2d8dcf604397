// The title detail's invoice tab: the invoices the title pays (its own invoice, invoices whose
// due dates point to it, livestock settlements it is a payment form of) and, for an advance,
// how much of it was offset or refunded ("Compensação").

#include "payables/U_Titulo_Pagar_Detalhe.h"

#include "platform/data/Field.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/PageControl.h"

#include <QGroupBox>

namespace payables {

namespace data = platform::data;
namespace ui = platform::ui;

namespace {

// Decodes captions as UTF-8 so accented letters survive. Captions in plain ASCII can use
// QStringLiteral or fromLatin1 instead.
QString L(const char* s) { return QString::fromUtf8(s); }

// Sources 1 and 2 name the invoice's purchase orders; a settlement names its cattle order.
const char* const kOrdemCompra =
    "SUBSTR(NORVA_MAT.PKG_ORDEM_COMPRA_ENTREGUE.CONCATENA_ORDEM_COMPRA(N.SEQUENCIAL_NOTA_ENTRADA), 1, 250)";

// Shared by the three SELECTs of the invoice query. UNION ALL matches columns by position, so a
// column added here appears in each branch at the same place. A branch that uses this list must
// alias the invoice as N and the category as C.
const char* const kColunasNota =
    "N.SEQUENCIAL_NOTA_ENTRADA, N.NOTA_ENTRADA, N.ESPECIE, N.SERIE, N.DATA_ENTRADA, N.DATA_EMISSAO, "
    "C.SEQUENCIAL_CATEGORIA_ENTRADA || ' - ' || C.DESCRICAO CATEGORIA, N.VALOR_TOTAL";

// An outer join, so an invoice without a category is still listed. Oracle treats null as empty in
// a concatenation, so its CATEGORIA then reads " - ".
const char* const kCategoria =
    "LEFT JOIN NORVA_MAT.CATEGORIA_NOTA_ENTRADA C ON C.SEQUENCIAL_CATEGORIA_ENTRADA = N.SEQUENCIAL_CATEGORIA_ENTRADA";

// Joins three sources with UNION ALL, which does not drop duplicates, so the NOT EXISTS tests have
// to keep them apart. The title's own invoice counts only when that invoice has no due dates, and
// the first two sources step aside when the title is a payment form of a settlement. Removing one
// of these tests would list the same invoice twice.
QString sqlNotaEntrada()
{
    // The multi-argument arg() fills each repeated %1, %2 and %3 in one pass. In the due-date
    // branch VALOR_PAGO belongs to this title's due date, while ADIANTAMENTO sums what advance
    // titles paid on the whole invoice. With one due date of 300 paid by an advance and one of 700
    // by this title, the row shows 700 paid and 300 of advance.
    return QStringLiteral(R"(SELECT /*PRG #4044*/ %1, N.VALOR_TOTAL VALOR_PAGO,
       CASE WHEN T.ORIGEM = 'A' THEN T.VALOR ELSE 0 END ADIANTAMENTO, %2 ORDEM_COMPRA
  FROM NORVA_FIN.TITULO_PAGAR T
  JOIN NORVA_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA = T.SEQUENCIAL_NOTA_ENTRADA
  %3
 WHERE T.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR
   AND NOT EXISTS (SELECT 1 FROM NORVA_MAT.VENCIMENTOS_NOTA V WHERE V.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA)
   AND NOT EXISTS (SELECT 1 FROM NORVA_PEC.ACERTO_FORMA_PAGAMENTO F WHERE F.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR)
UNION ALL
SELECT %1, NVL(V.VALOR_PAGO, 0) VALOR_PAGO,
       (SELECT NVL(SUM(VA.VALOR_PAGO), 0)
          FROM NORVA_MAT.VENCIMENTOS_NOTA VA
          JOIN NORVA_FIN.TITULO_PAGAR A ON A.SEQUENCIAL_TITULO_PAGAR = VA.SEQUENCIAL_TITULO_PAGAR
         WHERE VA.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA AND A.ORIGEM = 'A') ADIANTAMENTO, %2 ORDEM_COMPRA
  FROM NORVA_MAT.VENCIMENTOS_NOTA V
  JOIN NORVA_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA = V.SEQUENCIAL_NOTA_ENTRADA
  %3
 WHERE V.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR
   AND NOT EXISTS (SELECT 1 FROM NORVA_PEC.ACERTO_FORMA_PAGAMENTO F WHERE F.SEQUENCIAL_TITULO_PAGAR = V.SEQUENCIAL_TITULO_PAGAR)
UNION ALL
SELECT %1, N.VALOR_TOTAL VALOR_PAGO, NVL(A.VALOR_ADIANTAMENTO, 0) ADIANTAMENTO,
       A.ID_ORDEM_COMPRA_GADO || ' - ' || TO_CHAR(A.DATA_ACERTO, 'DD/MM/YYYY') ORDEM_COMPRA
  FROM NORVA_PEC.ACERTO_FORMA_PAGAMENTO F
  JOIN NORVA_PEC.ACERTO A ON A.ID_ACERTO = F.ID_ACERTO
  JOIN NORVA_PEC.ACERTO_NOTA_FISCAL AN ON AN.ID_ACERTO = A.ID_ACERTO
  JOIN NORVA_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA = AN.SEQUENCIAL_NOTA_ENTRADA
  %3
 WHERE F.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR)")
        .arg(QLatin1String(kColunasNota), QLatin1String(kOrdemCompra), QLatin1String(kCategoria));
}

// What makes an advance's offsets count: not refused, with cost rows, not a trip advance.
const char* const kAdiantamento =
    "T.ORIGEM = 'A' AND NVL(T.SITUACAO_APROVACAO, ' ') <> 'R' "
    "AND EXISTS (SELECT 1 FROM NORVA_FIN.CUSTO_TITULO_PAGAR CT WHERE CT.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR) "
    "AND NOT EXISTS (SELECT 1 FROM NORVA_VEN.ADIANTAMENTO_VIAGEM AV WHERE AV.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR)";

// Begins at FROM because it completes "SELECT 1" inside a NOT EXISTS. The T it refers to is the
// title of the enclosing SELECT, so it works only where that alias is in scope.
const char* const kRessarcimentos =
    "FROM NORVA_FIN.ADIANTAMENTO_FORNECEDOR AF "
    "JOIN NORVA_FIN.ADIANTAMENTO_RESARCIMENTO AR ON AR.ID_ADIANTAMENTO_FORNECEDOR = AF.ID_ADIANTAMENTO_FORNECEDOR "
    "JOIN NORVA_FIN.TITULO_RECEBER R ON R.SEQUENCIAL_TITULO_RECEBER = AR.SEQUENCIAL_TITULO_RECEBER "
    "WHERE AF.ID_ADIANTAMENTO_FORNECEDOR = T.ID_ADIANTAMENTO_FORNECEDOR";

// Each branch yields the advance's value, an offset amount and a refunded amount, and the outer
// SELECT adds them up per value. An advance of 1000 with 300 offset on a due date and 200 refunded
// gives a SALDO of 1000 - (300 + 200) = 500. UNION ALL matters here: a plain UNION would merge two
// equal payments of 100 into one and overstate the balance.
QString sqlTotal()
{
    // The refunded amount is the receivable's value less what is still open on it, so an unpaid
    // receivable adds nothing. The occurrence branch offsets what the due dates left over: with
    // 1000 advanced and 300 on due dates it adds 700, and the two together reach 1000. LEAST caps
    // an invoice of 1500 at an advance of 1000. The last branch, with nulls, supplies a row when
    // the title has neither its own invoice nor refunds. SUM ignores those nulls and NVL turns an
    // empty sum into 0, so the balance is the full value.
    return QStringLiteral(R"(SELECT /*PRG #4044*/ VALOR_ADIANTAMENTO, NVL(SUM(COMPENSADO), 0) T_COMPENSADO, NVL(SUM(RESARCIDO), 0) T_RESARCIDO,
       VALOR_ADIANTAMENTO - (NVL(SUM(COMPENSADO), 0) + NVL(SUM(RESARCIDO), 0)) SALDO
  FROM (SELECT AF.VALOR_ADIANTAMENTO, 0 COMPENSADO,
               R.VALOR - NORVA_FIN.PKG_TITULO_RECEBER.VALOR_ABERTO(R.SEQUENCIAL_TITULO_RECEBER, SYSDATE) RESARCIDO
          FROM NORVA_FIN.TITULO_PAGAR T
          JOIN NORVA_FIN.ADIANTAMENTO_FORNECEDOR AF ON AF.ID_ADIANTAMENTO_FORNECEDOR = T.ID_ADIANTAMENTO_FORNECEDOR
          JOIN NORVA_FIN.ADIANTAMENTO_RESARCIMENTO AR ON AR.ID_ADIANTAMENTO_FORNECEDOR = AF.ID_ADIANTAMENTO_FORNECEDOR
          JOIN NORVA_FIN.TITULO_RECEBER R ON R.SEQUENCIAL_TITULO_RECEBER = AR.SEQUENCIAL_TITULO_RECEBER
         WHERE T.SEQUENCIAL_TITULO_PAGAR = :CHAVE AND %1
        UNION ALL
        SELECT T.VALOR, V.VALOR_PAGO, 0
          FROM NORVA_FIN.TITULO_PAGAR T
          JOIN NORVA_MAT.VENCIMENTOS_NOTA V ON V.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR
         WHERE T.SEQUENCIAL_TITULO_PAGAR = :CHAVE AND %1
        UNION ALL
        SELECT T.VALOR,
               T.VALOR - (SELECT NVL(SUM(V.VALOR_PAGO), 0) FROM NORVA_MAT.VENCIMENTOS_NOTA V
                           WHERE V.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR), 0
          FROM NORVA_FIN.TITULO_PAGAR T
         WHERE T.SEQUENCIAL_TITULO_PAGAR = :CHAVE AND %1
           AND EXISTS (SELECT 1 FROM NORVA_FIN.HISTORICO_OCORRENCIA H
                         JOIN NORVA_FIN.PARAMETROS P ON P.CODIGO_EMPRESA = T.CODIGO_EMPRESA
                        WHERE H.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND H.CODIGO_OCORRENCIA = P.OCORRENCIA_ADIANTAMENTO)
        UNION ALL
        SELECT T.VALOR, LEAST(N.VALOR_TOTAL, T.VALOR), 0
          FROM NORVA_FIN.TITULO_PAGAR T
          JOIN NORVA_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA = T.SEQUENCIAL_NOTA_ENTRADA
         WHERE T.SEQUENCIAL_TITULO_PAGAR = :CHAVE AND %1
           AND NOT EXISTS (SELECT 1 FROM NORVA_MAT.VENCIMENTOS_NOTA V WHERE V.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA)
        UNION ALL
        SELECT T.VALOR, P.VALOR_PAGO, 0
          FROM NORVA_FIN.TITULO_PAGAR T
          JOIN NORVA_FIN.PAGAMENTO_TIT_COM_ADIANTAMENTO P ON P.SEQUENCIAL_TITULO_ADIANTAMENTO = T.SEQUENCIAL_TITULO_PAGAR
         WHERE T.SEQUENCIAL_TITULO_PAGAR = :CHAVE
        UNION ALL
        SELECT T.VALOR, NULL, NULL
          FROM NORVA_FIN.TITULO_PAGAR T
         WHERE T.SEQUENCIAL_TITULO_PAGAR = :CHAVE AND %1
           AND T.SEQUENCIAL_NOTA_ENTRADA IS NULL
           AND NOT EXISTS (SELECT 1 %2))
 GROUP BY VALOR_ADIANTAMENTO)")
        .arg(QLatin1String(kAdiantamento), QLatin1String(kRessarcimentos));
}

// Places one bound amount under its caption. The caption covers 4 to 20 and the amount 24 to 42,
// which fits the panel's height of 48. The caller passes the same left position to both so that
// they line up.
ui::DBText* valorTotal(QWidget* p, const char* nome, data::DataSource* ds, const char* campo, int l)
{
    auto* x = new ui::DBText(p, QString::fromLatin1(nome));
    x->SetDataSource(ds);
    x->SetDataField(QString::fromLatin1(campo));
    x->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ui::setBounds(x, l, 24, 120, 18);
    return x;
}

}  // namespace

// Builds the tab and prepares both queries without opening them. TabSheet6 must exist by then, and
// B_AnexosNotaEntrada must exist before Q_NotaEntrada is first opened, because the query's events
// use it. The tab is left in its plain invoice layout, and arrumaAbaNotaEntrada switches it per
// title.
void TF_Titulo_Pagar_Detalhe::criaAbaNotaEntrada()
{
    gbNotaEntrada = new QGroupBox(QStringLiteral("Nota Entrada"), TabSheet6);
    gbNotaEntrada->setObjectName(QStringLiteral("gbNotaEntrada"));
    ui::setAlign(gbNotaEntrada, ui::Align::Client);
    // The group's buttons (" &Anexos", "&Vencimentos") go on this bar.
    pnlBotoesNotaEntrada = new ui::Panel(gbNotaEntrada, QStringLiteral("pnlBotoesNotaEntrada"));
    ui::setAlign(pnlBotoesNotaEntrada, ui::Align::Top, 32);
    DBGridNotas = new ui::DBGrid(gbNotaEntrada, QStringLiteral("DBGridNotas"));
    auto& dsNotas = Own<data::DataSource>("DS_NotaEntrada", &Q_NotaEntrada);
    DBGridNotas->SetDataSource(&dsNotas);
    // The rows come from a union with computed columns, so there is no single table an edit could
    // go back to.
    DBGridNotas->SetReadOnly(true);
    // The field names must match the column names and aliases of sqlNotaEntrada.
    // SEQUENCIAL_NOTA_ENTRADA is selected there but has no column in the grid.
    const struct { const char* campo; const char* titulo; int largura; } colunas[] = {
        {"NOTA_ENTRADA", "Nota Entrada", 90},      {"ESPECIE", "Espécie", 60},        {"SERIE", "Série", 45},
        {"DATA_ENTRADA", "Data Entrada", 90},      {"DATA_EMISSAO", "Data Emissão", 90}, {"CATEGORIA", "Categoria", 200},
        {"VALOR_TOTAL", "Valor Total", 100},       {"VALOR_PAGO", "Valor Pago", 100},
        {"ADIANTAMENTO", "Valor Adiantamento", 130}, {"ORDEM_COMPRA", "Ordem Compra", 220}};
    for (const auto& c : colunas) DBGridNotas->AddColumn(QString::fromLatin1(c.campo), L(c.titulo), c.largura);
    DBGridNotas->ColumnsChanged();
    ui::setBounds(DBGridNotas, 8, 52, 990, 70);
    ui::setAlign(DBGridNotas, ui::Align::Client);

    Q_NotaEntrada.SQL.SetText(sqlNotaEntrada());
    // Declares the key's type before it has a value. Record keys are handled as floating-point
    // numbers throughout these forms.
    Q_NotaEntrada.ParamByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).DataType = data::FieldType::Float;
    Q_NotaEntrada.AfterScroll = [this](data::DataSet&) { B_AnexosNotaEntrada->setEnabled(!Q_NotaEntrada.IsEmpty()); };
    // Formats are set after opening because they belong to the fields of the opened result. The
    // button test is repeated here so that its state is right as soon as the query opens, before
    // the user moves through the rows.
    Q_NotaEntrada.AfterOpen = [this](data::DataSet&) {
        B_AnexosNotaEntrada->setEnabled(!Q_NotaEntrada.IsEmpty());
        for (const char* c : {"VALOR_TOTAL", "VALOR_PAGO", "ADIANTAMENTO"})
            Q_NotaEntrada.FieldByName(QString::fromLatin1(c)).DisplayFormat = QStringLiteral(",0.00");
        for (const char* c : {"DATA_ENTRADA", "DATA_EMISSAO"})
            Q_NotaEntrada.FieldByName(QString::fromLatin1(c)).DisplayFormat = QStringLiteral("dd/mm/yyyy");
    };

    // The advance's balance, under the invoices.
    p_Total = new ui::Panel(TabSheet6, QStringLiteral("p_Total"));
    auto& dsTotal = Own<data::DataSource>("DS_Total", &Q_Total);
    // Each field name here must be a column of the outer SELECT in sqlTotal.
    const struct { const char* rotulo; const char* nome; const char* campo; } totais[] = {
        {"Valor Título", "DBTextValorAdiantamento", "VALOR_ADIANTAMENTO"},
        {"Compensado", "DBTextCompensado", "T_COMPENSADO"},
        {"Ressarcido", "DBTextRessarcido", "T_RESARCIDO"},
        {"Saldo", "DBTextSaldo", "SALDO"}};
    int l = 8;
    // The pairs start at 8, 148, 288 and 428, each 120 wide with a gap of 20.
    for (const auto& t : totais) {
        // mid(6) drops the "DBText" prefix, so the caption of DBTextSaldo is named lbSaldo. A name
        // in the table without that prefix would lose its own first six letters.
        auto* r = new ui::Label(p_Total, QStringLiteral("lb") + QString::fromLatin1(t.nome).mid(6), L(t.rotulo));
        ui::setBounds(r, l, 4, 120, 16);
        valorTotal(p_Total, t.nome, &dsTotal, t.campo, l);
        l += 140;
    }
    ui::setAlign(p_Total, ui::Align::Top, 48);
    Q_Total.SQL.SetText(sqlTotal());
    Q_Total.ParamByName(QStringLiteral("CHAVE")).DataType = data::FieldType::Float;
    Q_Total.AfterOpen = [this](data::DataSet&) {
        for (const char* c : {"VALOR_ADIANTAMENTO", "T_COMPENSADO", "T_RESARCIDO", "SALDO"})
            Q_Total.FieldByName(QString::fromLatin1(c)).DisplayFormat = QStringLiteral("##,###,##0.00");
    };

    gbTipoBaixa = new QGroupBox(QStringLiteral("Tipo Baixa"), TabSheet6);
    gbTipoBaixa->setObjectName(QStringLiteral("gbTipoBaixa"));
    // This group and gbNotaEntrada both start with client alignment, which works while this one is
    // hidden and the invoice group has the tab to itself.
    ui::setAlign(gbTipoBaixa, ui::Align::Client);
    p_Total->setVisible(false);
    gbTipoBaixa->setVisible(false);
}

// An advance shows its balance and offsets under a short invoice group; any other title only
// the invoices.
void TF_Titulo_Pagar_Detalhe::arrumaAbaNotaEntrada(bool adiantamento)
{
    p_Total->setVisible(adiantamento);
    gbTipoBaixa->setVisible(adiantamento);
    // Once gbTipoBaixa is visible it takes the remaining space, so the invoice group must give up
    // client alignment. Of its 132 pixels the button bar uses 32, which leaves about 100 for the
    // grid and the frame. The else branch restores the full size when the form moves on to an
    // ordinary title.
    if (adiantamento) ui::setAlign(gbNotaEntrada, ui::Align::Top, 132);
    else ui::setAlign(gbNotaEntrada, ui::Align::Client);
    TabSheet6->SetCaption(adiantamento ? L("Compensação") : QStringLiteral("Nota Entrada"));
}

}  // namespace payables
