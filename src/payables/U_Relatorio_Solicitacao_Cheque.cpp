/*
 * Prints cheque requests for a set of titles. The constructor loads the statement with key 0 as a
 * placeholder; the real keys come in when the SQL text is replaced with the result of
 * SqlSolicitacao. MontaRelatorio then lays out header, detail and summary bands over Q_Relatorio,
 * without opening it.
 */
#include "payables/U_Relatorio_Solicitacao_Cheque.h"

#include "framework/U_NORVA.h"

#include "platform/report/Elements.h"

namespace payables {

namespace report = platform::report;

namespace {
QString L(const char* s) { return QString::fromUtf8(s); }
}  // namespace

TF_Relatorio_Solicitacao_Cheque::TF_Relatorio_Solicitacao_Cheque(QObject* owner)
    : Form(owner, QStringLiteral("F_Relatorio_Solicitacao_Cheque"))
{
    SetCaption(L("Solicitação de Cheque"));
    Q_Relatorio.SQL.SetText(SqlSolicitacao(QStringLiteral("0")));
}

QString TF_Relatorio_Solicitacao_Cheque::SqlSolicitacao(const QString& Chaves)
{
    // Late charge is the daily rate times whole days overdue, never below zero: 2.00 a day and 5
    // days late gives 10.00, a title not yet due gives 0. DESCONTO is a percentage, so 5 on a
    // value of 200 gives 10.00. Chaves goes into the IN list as text and must hold at least one
    // key.
    return QStringLiteral(R"(SELECT /*PRG #4043*/ V.SEQUENCIAL_TITULO_PAGAR, V.NUMERO_TITULO, V.RAZAO_SOCIAL_FORNECEDOR, V.DATA_VENCIMENTO,
       V.VALOR, NVL(V.MORA_DIARIA, 0) * GREATEST(TRUNC(SYSDATE) - TRUNC(V.DATA_VENCIMENTO), 0) VALOR_MORA,
       V.VALOR * NVL(V.DESCONTO, 0) / 100 VALOR_DESCONTO
  FROM NORVA_FIN.V_TITULO_PAGAR V
 WHERE (SEQUENCIAL_TITULO_PAGAR IN ()") + Chaves + QStringLiteral("))\n ORDER BY V.DATA_VENCIMENTO, V.NUMERO_TITULO");
}

report::Report& TF_Relatorio_Solicitacao_Cheque::MontaRelatorio()
{
    // The form owns the report; a second call destroys the previous one, so references returned
    // earlier stop being valid.
    relatorio_ = std::make_unique<report::Report>();
    report::Report& r = *relatorio_;
    r.Title = L("Solicitação de Cheque");
    r.Margins = QMarginsF(10, 10, 10, 10);
    r.SetDataSet(&Q_Relatorio);
    const double w = r.BandWidth();
    report::Band& topo = r.PageHeader();
    topo.Height = 24;
    auto& t = topo.AddLabel({0, 0, w, 8}, L("Solicitação de Cheque"));
    t.Font.pointSize = 14;
    t.Font.bold = true;
    struct Coluna {
        const char* titulo;
        const char* campo;
        double x, w;
        bool valor;
    };
    // One table drives both headings and data, which keeps them aligned. Each x is the previous x
    // plus its width, and the last column takes what remains: 24 when w is 190.
    const Coluna colunas[] = {{"Chave", "SEQUENCIAL_TITULO_PAGAR", 0, 16, false}, {"Número", "NUMERO_TITULO", 16, 26, false},
                              {"Fornecedor", "RAZAO_SOCIAL_FORNECEDOR", 42, 58, false}, {"Vencimento", "DATA_VENCIMENTO", 100, 20, false},
                              {"Valor", "VALOR", 120, 24, true},          {"Mora", "VALOR_MORA", 144, 22, true},
                              {"Desconto", "VALOR_DESCONTO", 166, w - 166, true}};
    for (const Coluna& c : colunas) {
        auto& l = topo.AddLabel({c.x, 18, c.w, 5}, L(c.titulo));
        l.Font.bold = true;
        l.Font.pointSize = 7;
        if (c.valor) l.Alignment = Qt::AlignRight | Qt::AlignTop;
    }
    topo.AddLine({0, 23.5}, {w, 23.5});
    report::Band& linha = r.Detail();
    linha.Height = 5;
    for (const Coluna& c : colunas) {
        auto& d = linha.AddDataText({c.x, 0, c.w, 5}, QString::fromLatin1(c.campo));
        d.Font.pointSize = 7;
        if (c.valor) {
            d.DisplayFormat = QStringLiteral("#,0.00;-#,0.00");
            d.Alignment = Qt::AlignRight | Qt::AlignTop;
        }
    }
    report::Band& total = r.Summary();
    total.Height = 20;
    total.AddLine({120, 0.5}, {w, 0.5});
    total.AddLabel({100, 1.5, 20, 5}, QStringLiteral("Total")).Font.bold = true;
    // Sits exactly under the Valor column (x 120, width 24); Mora and Desconto are not totalled.
    auto& soma = total.AddAggregate({120, 1.5, 24, 5}, report::Aggregate::Function::Sum, QStringLiteral("VALOR"));
    soma.DisplayFormat = QStringLiteral("#,0.00;-#,0.00");
    soma.Alignment = Qt::AlignRight | Qt::AlignTop;
    total.AddLine({w - 80, 17}, {w, 17});
    auto& ass = total.AddLabel({w - 80, 17.5, 80, 4}, QStringLiteral("Solicitante: ") + U_NORVA::RetornaUsuario());
    ass.Alignment = Qt::AlignHCenter | Qt::AlignTop;
    ass.Font.pointSize = 7;
    return r;
}

}  // namespace payables
