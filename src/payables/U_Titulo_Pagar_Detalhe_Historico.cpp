// The title detail's read-only information: the payment history with its summary of what
// was paid in each currency and its printed report, the advance and conversion tabs, the
// cancelled electronic payments and the approval history.

#include "payables/U_Titulo_Pagar_Detalhe.h"

#include "payables/U_Titulo_Pagar.h"

#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/data/Field.h"
#include "platform/report/Elements.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Color.h"
#include "platform/ui/Dialogs.h"

namespace payables {

namespace data = platform::data;
namespace ui = platform::ui;
namespace report = platform::report;

namespace {

// Qt literals below that hold accents go through this helper because the source text is UTF-8.
// QString::fromLatin1 would show a word such as "Situação" garbled, so it is kept for names and
// captions made of plain ASCII.
QString L(const char* s) { return QString::fromUtf8(s); }

// The symbol of the title's currency: national unless it is the first foreign one.
const char* const kMoedaFatura = "CASE WHEN T.CODIGO_INDICE = (SELECT MOEDA_ESTRANGEIRA1 FROM NORVA.CONFIG_NORVA) "
                                 "THEN (SELECT MOEDA_ESTRANGEIRA1 FROM NORVA.CONFIG_NORVA) "
                                 "ELSE (SELECT MOEDA_NACIONAL FROM NORVA.CONFIG_NORVA) END";

// One invoice-payment source of the history: the paid ones or those awaiting approval.
QString fonteFatura(const QString& tabela, const QString& situacao, const QString& condicao)
{
    // This select is joined by UNION ALL to the payment branch in criaAbasHistorico, and SQL pairs
    // such columns by position. Both lists must therefore keep the same number, order and kinds of
    // columns. Values an invoice payment lacks are constants: 0 and '0' for the bank columns, the
    // same defaults the other branch uses, and ESTORNO 0, so these rows are never drawn in red.
    // The extra condition lands directly after :HOJE, so it must bring its own leading white space
    // and AND. TRUNC lets a payment made at 15:00 today still pass the date limit.
    return QStringLiteral(R"(SELECT NULL CONCILIADO, F.DATA, F.DATA DATA_PAGAMENTO, F.CODIGO_TIPO_BAIXA,
       (SELECT I.CIFRA FROM NORVA_FIN.INDICE I WHERE I.CODIGO_INDICE = %4) CIFRA,
       F.VALOR_BRUTO, NVL(F.ACRESCIMO1, 0) + NVL(F.ACRESCIMO2, 0) ACRESCIMOS, NVL(F.DESCONTO1, 0) + NVL(F.DESCONTO2, 0) DESCONTOS,
       NVL(F.VALOR_LIQUIDO, F.VALOR_BRUTO) VALOR_LIQUIDO, NULL VALOR_COTACAO, 0 CODIGO_BANCO, '0' CODIGO_AGENCIA, '0' NUMERO_CONTA,
       '%2' SITUACAO, '(' || E.CODIGO_ESPECIE || ') ' || T.NUMERO_TITULO DOCUMENTO, F.OBSERVACAO, F.USUARIO, F.DATA_CRIACAO,
       CASE WHEN F.ORIGEM_LANCAMENTO = 'LTR' THEN 'Receber' ELSE 'Pagar' END DESCRICAO_ORIGEM_LANCAMENTO, 0 ESTORNO,
       NULL ID_TITULO_PAGAR_MODALIDADE
  FROM %1 F
  JOIN NORVA_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = F.SEQUENCIAL_TITULO_PAGAR
  LEFT JOIN NORVA_FIN.ESPECIE_TITULO E ON E.SEQUENCIAL_ESPECIE_TITULO = T.SEQUENCIAL_ESPECIE_TITULO
 WHERE F.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL
   AND TRUNC(F.DATA) <= :HOJE%3)")
        .arg(tabela, situacao, condicao, QString::fromLatin1(kMoedaFatura));
}

// What the title's payments and invoice payments add up to in one currency (an expression).
QString somaNaMoeda(const QString& moeda)
{
    // Reversals enter with a minus sign, so payments of 500 and 200 with a reversal of 200 give
    // 500. UNION ALL matters: a plain UNION would merge two equal payments of 100 into one. A
    // payment without a currency counts as national, and an invoice payment takes its currency
    // from the title through kMoedaFatura. NVL turns a sum over no rows into 0, and a null
    // currency also gives 0, because the comparison with null matches nothing.
    return QStringLiteral(R"((SELECT NVL(SUM(X.VALOR), 0) FROM (
    SELECT NVL(P.CODIGO_INDICE, (SELECT MOEDA_NACIONAL FROM NORVA.CONFIG_NORVA)) MOEDA,
           NVL(P.VALOR_LIQUIDO, P.VALOR_BRUTO) * CASE WHEN NVL(P.ESTORNO, 0) <> 0 THEN -1 ELSE 1 END VALOR
      FROM NORVA_FIN.PAGAMENTO_TITULO P WHERE P.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL
    UNION ALL
    SELECT %2 MOEDA, NVL(F.VALOR_LIQUIDO, F.VALOR_BRUTO) VALOR
      FROM NORVA_FIN.PAGAMENTO_FATURA F JOIN NORVA_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = F.SEQUENCIAL_TITULO_PAGAR
     WHERE F.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL) X WHERE X.MOEDA = %1))")
        .arg(moeda, QString::fromLatin1(kMoedaFatura));
}

// The n-th (1 or 2) payment of the title in a currency other than the national one.
QString moedaPagamento(int n)
{
    // The fragment starts at FROM so that the selects below can share one filter and append
    // further conditions to it. A payment with no currency is read as national and so drops out.
    const QString estrangeiros = QStringLiteral(
        "FROM NORVA_FIN.PAGAMENTO_TITULO P WHERE P.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL "
        "AND NVL(P.CODIGO_INDICE, (SELECT MOEDA_NACIONAL FROM NORVA.CONFIG_NORVA)) <> (SELECT MOEDA_NACIONAL FROM NORVA.CONFIG_NORVA)");
    // Payments are ordered by their bank movement number, or by their own number when they have no
    // movement. Payments that share a movement therefore share one key and count as one step.
    const QString primeiro = QStringLiteral("(SELECT MIN(NVL(P.ID_MOVIMENTO_BANCARIO, P.ID_PAGAMENTO_TITULO)) ") + estrangeiros + ")";
    // The second key is the smallest one above the first: keys 10, 10 and 14 give 10 for n = 1 and
    // 14 for n = 2. Any n other than 1 is treated as the second.
    const QString chave = n == 1 ? primeiro
                                 : QStringLiteral("(SELECT MIN(NVL(P.ID_MOVIMENTO_BANCARIO, P.ID_PAGAMENTO_TITULO)) ") + estrangeiros
                                       + " AND NVL(P.ID_MOVIMENTO_BANCARIO, P.ID_PAGAMENTO_TITULO) > " + primeiro + ")";
    // MIN reduces several payments under the same key to a single currency, which a scalar
    // subquery needs. It also yields null when there is no such payment, and the callers rely on
    // that null to leave a line out.
    return QStringLiteral("(SELECT MIN(P.CODIGO_INDICE) ") + estrangeiros + " AND NVL(P.ID_MOVIMENTO_BANCARIO, P.ID_PAGAMENTO_TITULO) = " + chave + ")";
}

// The top passed here is kept exactly as the label's y. AjustaResumoMoedas finds the widgets of a
// summary row by that position the first time it runs.
ui::Label* rotulo(QWidget* p, const QString& nome, const QString& texto, int l, int t, int w = 110)
{
    auto* x = new ui::Label(p, nome, texto);
    ui::setBounds(x, l, t, w, 16);
    return x;
}

// The text sits one pixel above the given top and is two pixels taller than a label, so it is
// centred on the label of the same row. AjustaResumoMoedas knows this one-pixel offset, both when
// it recognises a row and when it moves one, so the two places must change together.
ui::DBText* valor(QWidget* p, const QString& nome, data::DataSource* ds, const char* campo, int l, int t, int w)
{
    auto* x = new ui::DBText(p, nome);
    x->SetDataSource(ds);
    x->SetDataField(QString::fromLatin1(campo));
    x->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ui::setBounds(x, l, t - 1, w, 18);
    return x;
}

// The grids of these tabs share this set-up: fixed left edge and width, read-only, with columns
// given as field name, title and width. Only the top and height vary. Titles go through L because
// many carry accents, while field names are plain ASCII.
ui::DBGrid* grade(QWidget* p, const char* nome, data::DataSource* ds, std::initializer_list<std::tuple<const char*, const char*, int>> colunas,
                  int t = 8, int h = 360)
{
    auto* g = new ui::DBGrid(p, QString::fromLatin1(nome));
    ui::setBounds(g, 8, t, 990, h);
    g->SetDataSource(ds);
    g->SetReadOnly(true);
    for (const auto& [campo, titulo, largura] : colunas) g->AddColumn(QString::fromLatin1(campo), L(titulo), largura);
    // Called once, after the last column has been added, rather than for each column in turn.
    g->ColumnsChanged();
    return g;
}

// Reopens a query for another title or conversion. It closes first so that the new parameter
// values are used by a fresh run and the old rows go. It handles numeric parameters only;
// ReabreHistorico sets dates, texts and possible nulls by hand.
void abre(data::Query& q, std::initializer_list<std::pair<const char*, double>> params)
{
    q.Close();
    for (const auto& [nome, v] : params) q.ParamByName(QString::fromLatin1(nome)).SetAsFloat(v);
    q.Open();
}

}  // namespace

// Builds the widgets of the history tabs, writes the SQL of their queries and attaches the
// handlers that format fields on opening. No query is opened here: ReabreHistorico does that for
// each title, except for Q_Baixa, which it expects to be open already. The widgets must exist
// before Q_Baixa opens, because its AfterOpen handler rebinds DBText11.
void TF_Titulo_Pagar_Detalhe::criaAbasHistorico()
{
    data::DataSource* titulo = &lista_->DS_TituloPagar;

    // Histórico Pagamento: the movements, then the summary.
    b_imprimir = new ui::SpeedButton(TabSheet3, QStringLiteral("b_imprimir"), QStringLiteral("Im&prime"), QString());
    ui::setBounds(b_imprimir, 908, 4, 90, 24);
    b_imprimir->OnClick = ui::method(this, &TF_Titulo_Pagar_Detalhe::b_imprimirClick);
    DBGridBaixa = grade(TabSheet3, "DBGrid1", &DS_Baixa,
                        {{"CONCILIADO", "Conc.", 40}, {"DATA", "Data", 80}, {"CODIGO_TIPO_BAIXA", "Tipo", 40}, {"CIFRA", "Moeda", 50},
                         {"VALOR_BRUTO", "Bruto", 90}, {"ACRESCIMOS", "Acréscimos", 90}, {"DESCONTOS", "Descontos", 90},
                         {"VALOR_LIQUIDO", "Líquido", 90}, {"VALOR_COTACAO", "Cotação", 70}, {"CODIGO_BANCO", "Banco", 50},
                         {"CODIGO_AGENCIA", "Agência", 60}, {"NUMERO_CONTA", "Conta", 80}, {"SITUACAO", "Situação", 140},
                         {"DOCUMENTO", "Documento", 140}, {"OBSERVACAO", "Observações", 160}, {"USUARIO", "Usuário", 90},
                         {"DATA_CRIACAO", "Data Criação", 130}, {"DESCRICAO_ORIGEM_LANCAMENTO", "Origem", 70}},
                        32, 178);
    // Reversals in red; a selected cell of the focused grid in white.
    DBGridBaixa->OnDrawColumnCell = [this](ui::CellPaint& c) {
        // The selected cell is tested first, so white wins over red on a selected reversal. A
        // missing ESTORNO counts as 0 and is drawn in black.
        if (c.Selected && DBGridBaixa->hasFocus()) c.FontColor = ui::clWhite;
        else c.FontColor = c.Value(QStringLiteral("ESTORNO")).isNull() || c.Value(QStringLiteral("ESTORNO")).toDouble() == 0 ? ui::clBlack : ui::clRed;
    };

    // The panel starts at 214, just under the grid, which ends at 32 + 178 = 210. It holds four
    // panels side by side, and ExibePaineisMoeda gives them their places.
    Panel3 = new ui::Panel(TabSheet3, QStringLiteral("Panel3"));
    ui::setBounds(Panel3, 8, 214, 990, 152);
    pLegenda = new ui::Panel(Panel3, QStringLiteral("pLegenda"));
    pMoedaNacional = new ui::Panel(Panel3, QStringLiteral("pMoedaNacional"));
    pCotacao = new ui::Panel(Panel3, QStringLiteral("pCotacao"));
    pMoedaEstrangeira = new ui::Panel(Panel3, QStringLiteral("pMoedaEstrangeira"));
    rotulo(pLegenda, "lbLegenda", "Legenda", 8, 4);
    // The legend repeats the colours the grid handler uses, black for ordinary rows and red for
    // reversals. A change of colour there has to be made here too.
    auto* liq = rotulo(pLegenda, "lbLiquidacao", L("Liquidação"), 8, topoLinhaResumo(0));
    auto* est = rotulo(pLegenda, "lbEstorno", "Estorno", 8, topoLinhaResumo(1));
    ui::setFontColor(liq, ui::clBlack);
    ui::setFontColor(est, ui::clRed);

    lbMoedaNacional = rotulo(pMoedaNacional, "lbMoedaNacional", "Moeda Nacional", 8, 4, 200);
    lbMoedaNacional->SetAutoSize(true);
    const char* captions[] = {"Original", "Atualizado", "Liquidado", "Liquidado", "Liquidado", "Em Aberto"};
    const char* nomes[] = {"lbOriginal", "lbAtualizado", "LbNacional", "LbEstrangeira1", "LbEstrangeira2", "lbEmAberto"};
    // The index is the summary row used throughout: 0 original, 1 updated, 2 paid in national
    // currency, 3 and 4 paid in foreign currencies, 5 open. The rate and foreign panels place
    // their values by the same numbers, so a row can be hidden or moved across the panels as a
    // whole.
    ui::Label* linhas[6];
    for (int i = 0; i < 6; ++i) linhas[i] = rotulo(pMoedaNacional, QString::fromLatin1(nomes[i]), QString::fromLatin1(captions[i]), 8, topoLinhaResumo(i));
    LbNacional = linhas[2];
    LbEstrangeira1 = linhas[3];
    LbEstrangeira2 = linhas[4];
    lbEmAberto = linhas[5];
    const int xv = 140, wv = 120;
    valor(pMoedaNacional, QStringLiteral("DBTextOriginal"), titulo, "VALOR_TITULO", xv, topoLinhaResumo(0), wv);
    valor(pMoedaNacional, QStringLiteral("DBTextAtualizadoN"), titulo, "VALOR_ATUALIZADO", xv, topoLinhaResumo(1), wv);
    valor(pMoedaNacional, QStringLiteral("DBTextLiquidadoN"), &DS_Resumo, "VALOR_LIQUIDADO_N", xv, topoLinhaResumo(2), wv);
    valor(pMoedaNacional, QStringLiteral("DBTextLiquidado1E"), &DS_Resumo, "VALOR_LIQUIDADO1_E", xv, topoLinhaResumo(3), wv);
    valor(pMoedaNacional, QStringLiteral("DBTextLiquidado2E"), &DS_Resumo, "VALOR_LIQUIDADO2_E", xv, topoLinhaResumo(4), wv);
    // This binding is only the starting one. Q_Baixa's AfterOpen handler changes both source and
    // field according to whether the title has payments.
    DBText11 = valor(pMoedaNacional, QStringLiteral("DBText11"), &DS_Baixa, "VALOR_ABERTO", xv, topoLinhaResumo(5), wv);

    rotulo(pCotacao, "lbCotacao", "Cotação", 8, 4);
    valor(pCotacao, QStringLiteral("DBTextCambio"), titulo, "VALOR_CAMBIO", 4, topoLinhaResumo(0), 100);
    valor(pCotacao, QStringLiteral("DBTextCotacaoHoje"), titulo, "COTACAO_HOJE", 4, topoLinhaResumo(1), 100);
    valor(pCotacao, QStringLiteral("DBTextCotacaoAberto"), titulo, "COTACAO_HOJE", 4, topoLinhaResumo(5), 100);

    lbMoedaEstrangeira = rotulo(pMoedaEstrangeira, "lbMoedaEstrangeira", "", 8, 4, 200);
    // Each entry belongs to the summary row of its index, so the order follows the captions of the
    // national panel and the count must stay at six.
    const char* estrangeiros[] = {"VALOR_TOTAL", "VALOR_ATUALIZADO_DOLAR", "VALOR_LIQUIDO_DOLAR", "VALOR_LIQUIDO_DOLAR",
                                  "VALOR_LIQUIDO_DOLAR", "VALOR_ATUALIZADO_DOLAR"};
    for (int i = 0; i < 6; ++i)
        valor(pMoedaEstrangeira, QStringLiteral("DBTextEstrangeira%1").arg(i), titulo, estrangeiros[i], 8, topoLinhaResumo(i), 130);
    // Starts with the layout for a national title. Panel3 must already have its bounds, because
    // the panels take their height from it. AjustaResumoMoedas chooses again once a title is
    // loaded.
    ExibePaineisMoeda(false);

    // The text is kept in sql_baixa and not set on Q_Baixa here. The FILTRO marker is a valid SQL
    // comment if left alone, and a condition put in its place narrows only the PAGAMENTO_TITULO
    // branch. For a foreign title the open value is the balance in its own currency times the
    // rate: 1000 less 400 paid, at a rate of 5, gives 3000. VALOR_ABERTO and VALOR_LIQUIDADO are
    // title totals repeated on each row. Invoice payments awaiting approval are listed but not
    // added to VALOR_LIQUIDADO.
    sql_baixa = QStringLiteral(R"(SELECT /*PRG #4044*/ X.*, T.DESCONTO_DIARIO,
       CASE WHEN T.CODIGO_INDICE <> (SELECT MOEDA_NACIONAL FROM NORVA.CONFIG_NORVA)
            THEN ROUND(T.VALOR - NORVA_FIN.PKG_TITULO_PAGAR.VALOR_LIQUIDADO(T.SEQUENCIAL_TITULO_PAGAR, :HOJE, T.CODIGO_INDICE), 2)
                 * NORVA_FIN.VALOR_INDICE(T.CODIGO_INDICE, :HOJE)
            ELSE NORVA_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO(T.SEQUENCIAL_TITULO_PAGAR, :HOJE) END VALOR_ABERTO,
       (SELECT NVL(SUM(NVL(P.VALOR_LIQUIDO, P.VALOR_BRUTO) * CASE WHEN NVL(P.ESTORNO, 0) <> 0 THEN -1 ELSE 1 END), 0)
          FROM NORVA_FIN.PAGAMENTO_TITULO P WHERE P.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL AND TRUNC(P.DATA_PAGAMENTO) <= :HOJE)
       + (SELECT NVL(SUM(NVL(F.VALOR_LIQUIDO, F.VALOR_BRUTO)), 0)
          FROM NORVA_FIN.PAGAMENTO_FATURA F WHERE F.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL AND TRUNC(F.DATA) <= :HOJE) VALOR_LIQUIDADO
  FROM (
SELECT CASE WHEN MB.SITUACAO = 'C' THEN '*' END CONCILIADO, PAGAMENTO_TITULO.DATA_PAGAMENTO DATA, PAGAMENTO_TITULO.DATA_PAGAMENTO,
       PAGAMENTO_TITULO.CODIGO_TIPO_BAIXA,
       (SELECT I.CIFRA FROM NORVA_FIN.INDICE I
         WHERE I.CODIGO_INDICE = NVL(PAGAMENTO_TITULO.CODIGO_INDICE, (SELECT MOEDA_NACIONAL FROM NORVA.CONFIG_NORVA))) CIFRA,
       PAGAMENTO_TITULO.VALOR_BRUTO, NVL(PAGAMENTO_TITULO.ACRESCIMO1, 0) + NVL(PAGAMENTO_TITULO.ACRESCIMO2, 0) ACRESCIMOS,
       NVL(PAGAMENTO_TITULO.DESCONTO1, 0) + NVL(PAGAMENTO_TITULO.DESCONTO2, 0) DESCONTOS,
       NVL(PAGAMENTO_TITULO.VALOR_LIQUIDO, PAGAMENTO_TITULO.VALOR_BRUTO) VALOR_LIQUIDO, PAGAMENTO_TITULO.VALOR_COTACAO,
       NVL(AG.CODIGO_BANCO, 0) CODIGO_BANCO, NVL(AG.CODIGO_AGENCIA, '0') CODIGO_AGENCIA, NVL(CC.NUMERO_CONTA, '0') NUMERO_CONTA,
       'Aprovado' SITUACAO, CASE WHEN MB.ID_MOVIMENTO_BANCARIO IS NOT NULL THEN '(' || MB.ESPECIE || ') ' || MB.DOCUMENTO END DOCUMENTO,
       PAGAMENTO_TITULO.OBSERVACAO, PAGAMENTO_TITULO.USUARIO, PAGAMENTO_TITULO.DATA_CRIACAO, 'Pagar' DESCRICAO_ORIGEM_LANCAMENTO,
       NVL(PAGAMENTO_TITULO.ESTORNO, 0) ESTORNO, PAGAMENTO_TITULO.ID_TITULO_PAGAR_MODALIDADE
  FROM NORVA_FIN.PAGAMENTO_TITULO PAGAMENTO_TITULO
  LEFT JOIN NORVA_FIN.MOVIMENTO_BANCARIO MB ON MB.ID_MOVIMENTO_BANCARIO = PAGAMENTO_TITULO.ID_MOVIMENTO_BANCARIO
  LEFT JOIN NORVA_FIN.CONTA_CORRENTE CC ON CC.ID_CONTA_CORRENTE = MB.ID_CONTA_CORRENTE
  LEFT JOIN NORVA_FIN.AGENCIA AG ON AG.ID_AGENCIA = CC.ID_AGENCIA
 WHERE PAGAMENTO_TITULO.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL
   AND TRUNC(PAGAMENTO_TITULO.DATA_PAGAMENTO) <= :HOJE
   /*FILTRO*/
UNION ALL
)") + fonteFatura(QStringLiteral("NORVA_FIN.PAGAMENTO_FATURA"), QStringLiteral("Aprovado"), QString())
                + QStringLiteral("\nUNION ALL\n")
                + fonteFatura(QStringLiteral("NORVA_GER.PAGAMENTO_FATURA_WF"), L("Aguardando Aprovação"), QStringLiteral("\n   AND F.SITUACAO = 'P'"))
                + QStringLiteral(R"() X
  JOIN NORVA_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL
 ORDER BY X.DATA, X.DATA_CRIACAO)");
    // Runs on each opening, since the formats and the source of the open amount depend on the
    // result just read. VALOR_ABERTO is a column of the payment rows, so an empty history has no
    // row to take it from.
    Q_Baixa.AfterOpen = [this](data::DataSet&) {
        for (const char* c : {"ACRESCIMOS", "DESCONTOS", "VALOR_LIQUIDO", "VALOR_BRUTO", "DESCONTO_DIARIO", "VALOR_ABERTO", "VALOR_COTACAO"})
            Q_Baixa.FieldByName(QString::fromLatin1(c)).DisplayFormat = QStringLiteral("##,###,##0.00");
        Q_Baixa.FieldByName(QStringLiteral("VALOR_LIQUIDADO")).DisplayFormat = QStringLiteral("##,###,##0.00");
        Q_Baixa.FieldByName(QStringLiteral("DATA")).DisplayFormat = QStringLiteral("dd/mm/yyyy");
        // Without payments the open amount is the title's updated value.
        DBText11->SetDataSource(Q_Baixa.IsEmpty() ? &lista_->DS_TituloPagar : &DS_Baixa);
        // The field changes together with the source set above it; the pair must always describe
        // the same data set.
        DBText11->SetDataField(Q_Baixa.IsEmpty() ? QStringLiteral("VALOR_ATUALIZADO") : QStringLiteral("VALOR_ABERTO"));
    };

    const QString nacional = QStringLiteral("(SELECT MOEDA_NACIONAL FROM NORVA.CONFIG_NORVA)");
    // Finds which other currencies the title was paid in; ReabreHistorico passes the two results
    // on to Q_Resumo as parameters. The -1 takes the place of a first foreign currency that is not
    // configured. In SQL a NOT IN list containing null is never true, so without it the count
    // would always be 0.
    Q_ConfigNorva.SQL.SetText(QStringLiteral(R"(SELECT /*PRG #4044*/
       (SELECT COUNT(*) FROM NORVA_FIN.PAGAMENTO_TITULO P WHERE P.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL
           AND NVL(P.CODIGO_INDICE, C.MOEDA_NACIONAL) NOT IN (C.MOEDA_NACIONAL, NVL(C.MOEDA_ESTRANGEIRA1, -1))) CONTA_MOEDA_INTERNACIONAL,
       %1 MOEDA_INTERNACIONAL1, %2 MOEDA_INTERNACIONAL2
  FROM NORVA.CONFIG_NORVA C)")
                                  .arg(moedaPagamento(1), moedaPagamento(2)));
    Q_ConfigNorva.ParamByName(QStringLiteral("SEQUENCIAL")).DataType = data::FieldType::Float;
    // The labels: symbols of the national currency, of the first foreign one when the title
    // was paid in it, and of the title's first two payments in another currency.
    Q_CifraMoeda.SQL.SetText(QStringLiteral(R"(SELECT /*PRG #4044*/
       (SELECT I.CIFRA FROM NORVA_FIN.INDICE I WHERE I.CODIGO_INDICE = C.MOEDA_NACIONAL) CIFRA_NACIONAL,
       CASE WHEN %3 <> 0 THEN (SELECT I.CIFRA FROM NORVA_FIN.INDICE I WHERE I.CODIGO_INDICE = C.MOEDA_ESTRANGEIRA1) END CIFRA_ESTRANGEIRA1,
       (SELECT COUNT(*) FROM NORVA_FIN.PAGAMENTO_TITULO P WHERE P.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL
           AND NVL(P.CODIGO_INDICE, C.MOEDA_NACIONAL) NOT IN (C.MOEDA_NACIONAL, NVL(C.MOEDA_ESTRANGEIRA1, -1))) CONTA_MOEDA_INTERNACIONAL,
       (SELECT I.CIFRA FROM NORVA_FIN.INDICE I WHERE I.CODIGO_INDICE = %1) CIFRA_INTERNACIONAL1,
       (SELECT I.CIFRA FROM NORVA_FIN.INDICE I WHERE I.CODIGO_INDICE = %2) CIFRA_INTERNACIONAL2
  FROM NORVA.CONFIG_NORVA C)")
                                 .arg(moedaPagamento(1), moedaPagamento(2), somaNaMoeda(QStringLiteral("C.MOEDA_ESTRANGEIRA1"))));
    // CIFRA_ESTRANGEIRA1 comes back null when the amounts in that currency add up to 0, for
    // example a payment of 300 that was reversed in full. AjustaResumoMoedas reads the resulting
    // empty text as "no such line".
    Q_CifraMoeda.ParamByName(QStringLiteral("SEQUENCIAL")).DataType = data::FieldType::Float;
    // This is the same count as CONTA_MOEDA_INTERNACIONAL, written with subqueries because
    // Q_Resumo selects from DUAL and has no configuration row to refer to. If one test changes,
    // the others must follow, or captions and amounts will speak of different currencies.
    const QString conta = QStringLiteral("(SELECT COUNT(*) FROM NORVA_FIN.PAGAMENTO_TITULO P WHERE P.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL "
                                         "AND NVL(P.CODIGO_INDICE, %1) NOT IN (%1, NVL((SELECT MOEDA_ESTRANGEIRA1 FROM NORVA.CONFIG_NORVA), -1)))")
                              .arg(nacional);
    // Builds the amount of one foreign line. The configured currency is used when no payment is in
    // some other foreign currency and the sum in it is not 0; otherwise the currency found by
    // Q_ConfigNorva is used. With 300 paid in the first foreign currency and nothing in a third
    // one, the count is 0 and the line shows 300. One payment in a third currency makes the count
    // 1, and the line shows the sum for the parameter instead.
    auto estrangeiro = [&](const char* configurada, const char* parametro) {
        const QString c = somaNaMoeda(QStringLiteral("(SELECT %1 FROM NORVA.CONFIG_NORVA)").arg(QString::fromLatin1(configurada)));
        const QString i = somaNaMoeda(QString::fromLatin1(parametro));
        return QStringLiteral("CASE WHEN %1 = 0 AND %2 <> 0 THEN %2 ELSE %3 END").arg(conta, c, i);
    };
    Q_Resumo.SQL.SetText(QStringLiteral("SELECT /*PRG #4044*/ %1 VALOR_LIQUIDADO_N, %2 VALOR_LIQUIDADO1_E, %3 VALOR_LIQUIDADO2_E FROM DUAL")
                             .arg(somaNaMoeda(nacional), estrangeiro("MOEDA_ESTRANGEIRA1", ":MOEDA_INTERNACIONAL1"),
                                  estrangeiro("MOEDA_ESTRANGEIRA2", ":MOEDA_INTERNACIONAL2")));
    Q_Resumo.ParamByName(QStringLiteral("SEQUENCIAL")).DataType = data::FieldType::Float;
    // The types of both currency parameters are declared here because ReabreHistorico may clear
    // them, and a null value carries no type of its own.
    Q_Resumo.ParamByName(QStringLiteral("MOEDA_INTERNACIONAL1")).DataType = data::FieldType::Float;
    Q_Resumo.ParamByName(QStringLiteral("MOEDA_INTERNACIONAL2")).DataType = data::FieldType::Float;
    Q_Resumo.AfterOpen = [this](data::DataSet&) {
        for (const char* c : {"VALOR_LIQUIDADO_N", "VALOR_LIQUIDADO1_E", "VALOR_LIQUIDADO2_E"})
            Q_Resumo.FieldByName(QString::fromLatin1(c)).DisplayFormat = QStringLiteral(",0.00");
    };

    // Títulos de Adiantamento: the advances this title was paid with.
    Q_TitulosAdiantamento.SQL.SetText(QStringLiteral(R"(SELECT /*PRG #4044*/ A.SEQUENCIAL_TITULO_PAGAR CHAVE, A.NUMERO_TITULO, A.VALOR VALOR_TITULO,
       P.DATA_BAIXA, F.RAZAO_SOCIAL FORNECEDOR, P.VALOR_PAGO,
       (SELECT SUM(Q.VALOR_PAGO) FROM NORVA_FIN.PAGAMENTO_TIT_COM_ADIANTAMENTO Q WHERE Q.SEQUENCIAL_TITULO_PAGAR = :CHAVE) TOTAL_PAGO
  FROM NORVA_FIN.PAGAMENTO_TIT_COM_ADIANTAMENTO P
  JOIN NORVA_FIN.TITULO_PAGAR A ON A.SEQUENCIAL_TITULO_PAGAR = P.SEQUENCIAL_TITULO_ADIANTAMENTO
  LEFT JOIN NORVA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = A.CODIGO_FORNECEDOR
 WHERE P.SEQUENCIAL_TITULO_PAGAR = :CHAVE)"));
    // The query looks from the paid title towards its advances: CHAVE is the title shown, and the
    // rows are the advances set against it. TOTAL_PAGO is a sum for the whole title repeated on
    // each row, so it must not be added up again.
    Q_TitulosAdiantamento.ParamByName(QStringLiteral("CHAVE")).DataType = data::FieldType::Float;
    Q_TitulosAdiantamento.AfterOpen = [this](data::DataSet&) {
        for (const char* c : {"VALOR_TITULO", "VALOR_PAGO", "TOTAL_PAGO"})
            Q_TitulosAdiantamento.FieldByName(QString::fromLatin1(c)).DisplayFormat = QStringLiteral(",0.00;-,0.00");
    };
    dbgTitulosAdiantamento = grade(tabTitulosAdiantamento, "dbgTitulosAdiantamento", &Own<data::DataSource>("DS_TitulosAdiantamento", &Q_TitulosAdiantamento),
                                   {{"CHAVE", "Chave", 70}, {"NUMERO_TITULO", "Número Título", 130}, {"VALOR_TITULO", "Valor Título", 110},
                                    {"DATA_BAIXA", "Data Baixa", 90}, {"FORNECEDOR", "Fornecedor", 330}, {"VALOR_PAGO", "Valor Pago", 110},
                                    {"TOTAL_PAGO", "Total Pago", 110}});
    // The advance's offsets (on the invoice tab of an advance).
    Q_TipoBaixa.SQL.SetText(QStringLiteral(R"(SELECT /*PRG #4044*/ T.SEQUENCIAL_TITULO_PAGAR CHAVE, T.NUMERO_TITULO NUMERO, F.RAZAO_SOCIAL FORNECEDOR,
       P.DATA_BAIXA, P.VALOR_PAGO
  FROM NORVA_FIN.PAGAMENTO_TIT_COM_ADIANTAMENTO P
  JOIN NORVA_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = P.SEQUENCIAL_TITULO_PAGAR
  LEFT JOIN NORVA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = T.CODIGO_FORNECEDOR
 WHERE P.SEQUENCIAL_TITULO_ADIANTAMENTO = :CHAVE)"));
    // This is the opposite direction of the query above: here CHAVE is the advance, and the rows
    // are the titles it was used to pay. For a title that is not an advance the result is normally
    // empty.
    Q_TipoBaixa.ParamByName(QStringLiteral("CHAVE")).DataType = data::FieldType::Float;
    Q_TipoBaixa.AfterOpen = [this](data::DataSet&) {
        Q_TipoBaixa.FieldByName(QStringLiteral("VALOR_PAGO")).DisplayFormat = QStringLiteral(",0.00");
    };
    dbgTipoBaixa = grade(gbTipoBaixa, "dbgTipoBaixa", &Own<data::DataSource>("DS_TipoBaixa", &Q_TipoBaixa),
                         {{"CHAVE", "Chave", 70}, {"NUMERO", "Número", 130}, {"FORNECEDOR", "Fornecedor", 400}, {"DATA_BAIXA", "Data Baixa", 90},
                          {"VALOR_PAGO", "Valor Pago", 110}},
                         20, 160);
    // The alignment lets the grid fill its group box, so the top and height passed to grade do not
    // decide its final place.
    ui::setAlign(dbgTipoBaixa, ui::Align::Client);

    // Histórico Cancelamento PagFor.
    Q_HistoricoCancelamentoPagFor.SQL.SetText(QStringLiteral(R"(SELECT /*PRG #4044*/ H.ID_HISTORICO_CANCELAMENTO_PAGFOR CHAVE, H.NUMERO_PAGAMENTO,
       H.DATA_PAGAMENTO, H.MODALIDADE,
       DECODE(H.RETORNO, 'E', 'Enviado', 'O', 'OK', 'R', 'Rejeitado', 'F', 'Finalizado', H.RETORNO) RETORNO,
       CASE WHEN TO_NUMBER(TO_CHAR(H.DATA_BAIXA, 'YYYY')) < 1900 THEN NULL ELSE H.DATA_BAIXA END DATA_BAIXA, H.USUARIO, H.DATA
  FROM NORVA_FIN.HISTORICO_CANCELAMENTO_PAGFOR H
 WHERE H.SEQUENCIAL_TITULO_PAGAR = :CHAVE
 ORDER BY H.DATA DESC)"));
    Q_HistoricoCancelamentoPagFor.ParamByName(QStringLiteral("CHAVE")).DataType = data::FieldType::Float;
    // The query blanks a DATA_BAIXA whose year is before 1900, so such a row shows an empty cell.
    // A RETORNO code without a translation appears as stored. The newest cancellation comes first.
    dbgPagFor = grade(TabSheet7, "dbgPagFor", &Own<data::DataSource>("DS_HistoricoCancelamentoPagFor", &Q_HistoricoCancelamentoPagFor),
                      {{"CHAVE", "Chave", 70}, {"NUMERO_PAGAMENTO", "Número Pagamento", 130}, {"DATA_PAGAMENTO", "Data Pagamento", 110},
                       {"MODALIDADE", "Modalidade", 260}, {"RETORNO", "Retorno", 90}, {"DATA_BAIXA", "Data Baixa", 90},
                       {"USUARIO", "Usuário", 100}, {"DATA", "Data", 120}});

    // Histórico Aprovação: the creation, then visas and approvals.
    Q_HistoricoAprovacao.SQL.SetText(QStringLiteral(R"(SELECT /*PRG #4044*/ X.TIPO, X.USUARIO, X.DATA FROM (
SELECT 0 ORDEM, 0 ID, 'Criação' TIPO, T.USUARIO_CRIACAO USUARIO, T.DATA_CRIACAO DATA
  FROM NORVA_FIN.TITULO_PAGAR T WHERE T.SEQUENCIAL_TITULO_PAGAR = :CHAVE
UNION ALL
SELECT 1 ORDEM, A.ID_TITULO_PAGAR_APROVACAO ID,
       DECODE(A.TIPO, 'V', 'Visto', 'A', 'Aprovação', 'R', 'Redirecionada', 'N', 'Não Aprovado', 'Pendente') TIPO, A.USUARIO, A.DATA
  FROM NORVA_FIN.TITULO_PAGAR_APROVACAO A WHERE A.SEQUENCIAL_TITULO_PAGAR = :CHAVE) X
 ORDER BY X.ORDEM, X.ID, X.DATA)"));
    Q_HistoricoAprovacao.ParamByName(QStringLiteral("CHAVE")).DataType = data::FieldType::Float;
    // ORDEM keeps the creation row on top whatever its date, and the approval steps follow by
    // their number. A TIPO outside the four translated codes, null included, reads as "Pendente".
    dbgAprovacao = grade(tbsHistoricoAprovacao, "dbgAprovacao", &Own<data::DataSource>("DS_HistoricoAprovacao", &Q_HistoricoAprovacao),
                         {{"TIPO", "Tipo", 160}, {"USUARIO", "Usuário", 200}, {"DATA", "Data", 150}});

    // Conversão: the origin and destination titles of the title's conversion.
    const char* const kConversao = R"(SELECT /*PRG #4044*/ T.SEQUENCIAL_TITULO_PAGAR CHAVE, F.RAZAO_SOCIAL FORNECEDOR, T.DATA_EMISSAO EMISSAO,
       T.DATA_VENCIMENTO VENCIMENTO, %1 VALOR, T.CODIGO_EMPRESA_LOCAL LOCAL, T.CODIGO_EMPRESA EMPRESA, T.NUMERO_TITULO,
       C.SEQUENCIAL_CONVERSAO CONVERSAO, C.DATA, E.CODIGO_ESPECIE ESP
  FROM NORVA_FIN.ITEM_CONVERSAO_PAGAR I
  JOIN NORVA_FIN.CONVERSAO_TITULO_PAGAR C ON C.SEQUENCIAL_CONVERSAO = I.SEQUENCIAL_CONVERSAO
  JOIN NORVA_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = I.%2
  LEFT JOIN NORVA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = T.CODIGO_FORNECEDOR
  LEFT JOIN NORVA_FIN.ESPECIE_TITULO E ON E.SEQUENCIAL_ESPECIE_TITULO = T.SEQUENCIAL_ESPECIE_TITULO
 WHERE I.SEQUENCIAL_CONVERSAO = :CONVERSAO%3)";
    // For the origin titles the value is the one on the conversion item, the part that went into
    // this conversion. The destination query below takes the value of the title itself.
    Q_ConversaoOrigem.SQL.SetText(QString::fromUtf8(kConversao).arg(QStringLiteral("I.VALOR"), QStringLiteral("SEQUENCIAL_TITULO_ORIGEM"), QString()));
    // Several items may point to the same destination: three titles converted into one would list
    // it three times without the GROUP BY. The query has no aggregate, so each selected column
    // must also appear in the grouping, and a column added to kConversao has to be added here.
    Q_ConversaoDestino.SQL.SetText(QString::fromUtf8(kConversao).arg(
        QStringLiteral("T.VALOR"), QStringLiteral("SEQUENCIAL_TITULO_DESTINO"),
        QStringLiteral("\n GROUP BY T.SEQUENCIAL_TITULO_PAGAR, F.RAZAO_SOCIAL, T.DATA_EMISSAO, T.DATA_VENCIMENTO, T.VALOR, "
                       "T.CODIGO_EMPRESA_LOCAL, T.CODIGO_EMPRESA, T.NUMERO_TITULO, C.SEQUENCIAL_CONVERSAO, C.DATA, E.CODIGO_ESPECIE")));
    // Both conversion grids are built from this one list. Its elements live as long as the
    // variable, and grade reads them within the call, so nothing keeps a pointer to the list
    // afterwards.
    std::initializer_list<std::tuple<const char*, const char*, int>> colunasConversao = {
        {"CHAVE", "Chave", 60},      {"FORNECEDOR", "Fornecedor", 230}, {"EMISSAO", "Emissão", 80}, {"VENCIMENTO", "Vencimento", 80},
        {"VALOR", "Valor", 100},     {"LOCAL", "Local", 50},           {"EMPRESA", "Empresa", 60}, {"NUMERO_TITULO", "Número Título", 110},
        {"CONVERSAO", "Conversão", 70}, {"DATA", "Data", 80},         {"ESP", "Esp", 40}};
    // The two grids share the tab's height: this one covers 8 to 184, and the destination grid
    // starts at 190, leaving a gap of 6.
    dbg_Origem = grade(tbs_Conversao, "dbg_Origem", &Own<data::DataSource>("DS_ConversaoOrigem", &Q_ConversaoOrigem), colunasConversao, 8, 176);
    dbg_Destino = grade(tbs_Conversao, "dbg_Destino", &Own<data::DataSource>("DS_ConversaoDestino", &Q_ConversaoDestino), colunasConversao, 190, 176);
    for (data::Query* q : {&Q_ConversaoOrigem, &Q_ConversaoDestino}) {
        q->ParamByName(QStringLiteral("CONVERSAO")).DataType = data::FieldType::Float;
        // The handler captures the pointer q by value. The loop variable is gone when the query
        // opens, so a capture by reference would dangle.
        q->AfterOpen = [q](data::DataSet&) { q->FieldByName(QStringLiteral("VALOR")).DisplayFormat = QStringLiteral(",0.00;-,0.00"); };
    }
    // The title being shown in bold navy.
    for (ui::DBGrid* g : {dbg_Origem, dbg_Destino})
        g->OnDrawColumnCell = [this, g](ui::CellPaint& c) {
            // Selection is handled first and returns, so a selected cell in the focused grid is
            // white even on the title's own row.
            if (c.Selected && g->hasFocus()) {
                c.FontColor = ui::clWhite;
                return;
            }
            // The null test comes first because the grid may be painted while no main table is
            // attached, and campo reads the current title.
            const bool proprio = MainTable && c.Value(QStringLiteral("CHAVE")).toDouble() == campo("SEQUENCIAL_TITULO_PAGAR").AsFloat();
            c.FontColor = proprio ? ui::clNavy : ui::clBlack;
            c.Bold = proprio;
        };
}

// Refreshes the history tabs for one title. The main table must stand on that title, since several
// values come from campo, and Q_Baixa must already be open for it. Q_ConfigNorva is opened before
// Q_Resumo, which needs its currencies, and the summary layout is adjusted last. Tabs that would
// show nothing for the title are hidden.
void TF_Titulo_Pagar_Detalhe::ReabreHistorico(double Chave)
{
    b_imprimir->setEnabled(!Q_Baixa.IsEmpty());
    abre(Q_ConfigNorva, {{"SEQUENCIAL", Chave}});
    Q_Resumo.Close();
    Q_Resumo.ParamByName(QStringLiteral("SEQUENCIAL")).SetAsFloat(Chave);
    // Field and parameter have the same names, so one loop copies both. A missing currency is
    // passed on as null and not as a number, and the sum for it then comes out as 0.
    for (const char* m : {"MOEDA_INTERNACIONAL1", "MOEDA_INTERNACIONAL2"}) {
        const data::Field& f = Q_ConfigNorva.FieldByName(QString::fromLatin1(m));
        data::Param& p = Q_Resumo.ParamByName(QString::fromLatin1(m));
        if (f.IsNull()) p.Clear();
        else p.SetAsFloat(f.AsFloat());
    }
    Q_Resumo.Open();
    Q_Cotacao.Close();
    Q_Cotacao.ParamByName(QStringLiteral("ORIGEM")).SetAsString(RG_Origem->Value());
    Q_Cotacao.ParamByName(QStringLiteral("VALOR")).SetAsFloat(campo("VALOR_CAMBIO").AsFloat());
    // The parameter is called HOJE, but it receives the title's issue date here, together with the
    // title's own rate and currency.
    Q_Cotacao.ParamByName(QStringLiteral("HOJE")).SetAsDate(campo("DATA_EMISSAO").AsDate());
    Q_Cotacao.ParamByName(QStringLiteral("CODIGO_INDICE")).SetAsFloat(campo("CODIGO_INDICE").AsFloat());
    Q_Cotacao.Open();

    abre(Q_HistoricoCancelamentoPagFor, {{"CHAVE", Chave}});
    TabSheet7->SetTabVisible(!Q_HistoricoCancelamentoPagFor.IsEmpty());
    // The highest number of financial approvals set for the title's company, or for all companies
    // when the title has none. MAX always returns one row, and NVL makes it 1 when nothing is set.
    const QVariant aprovacoes = ValorConsulta(
        QStringLiteral("SELECT /*PRG #4044*/ NVL(MAX(QTDE_APROVACAO_FINANCEIRA), 1) FROM NORVA_FIN.PARAMETROS "
                       "WHERE CODIGO_EMPRESA = :EMPRESA OR NVL(:EMPRESA, 0) = 0"),
        {{QStringLiteral("EMPRESA"), campo("CODIGO_EMPRESA").IsNull() ? data::Value() : data::Value(campo("CODIGO_EMPRESA").AsFloat())}});
    abre(Q_HistoricoAprovacao, {{"CHAVE", Chave}});
    // Visibility follows the number of approvals required and not the rows found, because the
    // creation row is there for any existing title. A setting of 2 shows the tab, 1 hides it.
    tbsHistoricoAprovacao->SetTabVisible(!aprovacoes.isNull() && aprovacoes.toDouble() > 1);
    abre(Q_TipoBaixa, {{"CHAVE", Chave}});

    // The title may stand on either side of a conversion, so both columns are searched. MIN
    // settles on one conversion if there are several, and 0 means there is none.
    const QVariant conversao = ValorConsulta(
        QStringLiteral("SELECT /*PRG #4044*/ NVL(MIN(SEQUENCIAL_CONVERSAO), 0) FROM NORVA_FIN.ITEM_CONVERSAO_PAGAR "
                       "WHERE SEQUENCIAL_TITULO_ORIGEM = :CHAVE OR SEQUENCIAL_TITULO_DESTINO = :CHAVE"),
        {{QStringLiteral("CHAVE"), data::Value(Chave)}});
    const double c = conversao.isNull() ? 0 : conversao.toDouble();
    abre(Q_ConversaoOrigem, {{"CONVERSAO", c}});
    abre(Q_ConversaoDestino, {{"CONVERSAO", c}});
    // With conversion number 0 the queries are still opened, which clears the rows of the title
    // shown before. The tab then appears only if there are destination rows.
    tbs_Conversao->SetTabVisible(!Q_ConversaoDestino.IsEmpty());
    abre(Q_TitulosAdiantamento, {{"CHAVE", Chave}});
    tabTitulosAdiantamento->SetTabVisible(!Q_TitulosAdiantamento.IsEmpty());
    // Comes last because it sets captions, visible rows and panel sizes from the state prepared
    // above. It opens Q_CifraMoeda itself.
    AjustaResumoMoedas();
}

QString TF_Titulo_Pagar_Detalhe::RetornaCifraMoeda(const QVariant& Moeda)
{
    // No currency gives an empty text without a trip to the database. An unknown currency code
    // ends the same way further down, so callers need no null test.
    if (Moeda.isNull() || !Moeda.isValid()) return QString();
    const QVariant v = ValorConsulta(QStringLiteral("SELECT /*PRG #4044*/ CIFRA FROM NORVA_FIN.INDICE WHERE CODIGO_INDICE = :MOEDA"),
                                     {{QStringLiteral("MOEDA"), data::Value(Moeda.toDouble())}});
    return v.isNull() ? QString() : v.toString();
}

// Lays the panels out over the 990 pixels of Panel3: 150 + 300 + 150 + 390 for a foreign title,
// 150 + 840 for a national one, where the rate and foreign panels are hidden. The height is read
// from Panel3 at the time of the call, so Panel3 has to be resized to its full height beforehand.
void TF_Titulo_Pagar_Detalhe::ExibePaineisMoeda(bool Estrangeira)
{
    const int altura = Panel3->height();
    pLegenda->setVisible(true);
    pMoedaNacional->setVisible(true);
    pCotacao->setVisible(Estrangeira);
    pMoedaEstrangeira->setVisible(Estrangeira);
    ui::setBounds(pLegenda, 0, 0, 150, altura);
    if (Estrangeira) {
        ui::setBounds(pMoedaNacional, 150, 0, 300, altura);
        ui::setBounds(pCotacao, 450, 0, 150, altura);
        ui::setBounds(pMoedaEstrangeira, 600, 0, 390, altura);
    } else {
        ui::setBounds(pMoedaNacional, 150, 0, 840, altura);
    }
}

void TF_Titulo_Pagar_Detalhe::AjustaResumoMoedas()
{
    // Without a current title there are no fields to read, so the summary stays as it is.
    if (!MainTable || !MainTable->Active() || MainTable->IsEmpty()) return;
    // Every line of every column in its row: caption, amount, rate and foreign amount.
    auto linha = [this](int i) {
        // A widget that already carries its row number is matched by that alone. On the first run
        // the position decides: labels start exactly at the row's top and values one pixel above,
        // and the range accepts both. The number makes the match independent of later moves;
        // without it, a line moved from row 5 to row 3 would afterwards be taken for row 3.
        std::vector<QWidget*> ws;
        for (QWidget* col : {pMoedaNacional, pCotacao, pMoedaEstrangeira})
            for (QWidget* w : col->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
                if (w->property("linhaResumo").isValid() ? w->property("linhaResumo").toInt() == i : w->y() + 1 >= topoLinhaResumo(i) && w->y() <= topoLinhaResumo(i))
                    ws.push_back(w);
        return ws;
    };
    // The row each widget was designed in, kept once so that lines can move and come back.
    for (int i = 0; i < 6; ++i)
        for (QWidget* w : linha(i)) w->setProperty("linhaResumo", i);
    // Acts on the three panels at once, so caption, amount, rate and foreign amount of a row
    // appear and vanish together.
    auto mostra = [&](int i, bool on) {
        for (QWidget* w : linha(i)) w->setVisible(on);
    };
    // Moves row i to the place of another row without changing its stored number, so coloca(5, 3)
    // can later be undone by coloca(5, 5). Values keep the one-pixel offset that valor gave them.
    auto coloca = [&](int i, int lugar) {
        for (QWidget* w : linha(i)) w->move(w->x(), topoLinhaResumo(lugar) - (qobject_cast<ui::DBText*>(w) ? 1 : 0));
    };
    // Everything goes back to the full layout first: default captions, all rows visible, the open
    // amount in row 5 and the panel at full height. Otherwise the rows hidden for the previous
    // title would stay hidden for this one.
    lbMoedaNacional->SetCaption(QStringLiteral("Moeda Nacional"));
    for (ui::Label* l : {LbNacional, LbEstrangeira1, LbEstrangeira2}) l->SetCaption(QStringLiteral("Liquidado"));
    for (int i = 0; i < 6; ++i) mostra(i, true);
    coloca(5, 5);
    Panel3->resize(Panel3->width(), topoLinhaResumo(6) + 4);

    const double chave = campo("SEQUENCIAL_TITULO_PAGAR").AsFloat();
    abre(Q_CifraMoeda, {{"SEQUENCIAL", chave}});
    auto emAbertoSobe = [&] {
        // Used when both foreign lines are hidden: the open amount takes row 3, the first free
        // place, and the panel shrinks to four rows.
        coloca(5, 3);
        Panel3->resize(Panel3->width(), topoLinhaResumo(4) + 4);
    };
    // Without a configuration row there are no symbols to show, so the summary falls back to the
    // national lines.
    if (Q_CifraMoeda.IsEmpty()) {
        mostra(3, false);
        mostra(4, false);
        emAbertoSobe();
        return;
    }
    auto texto = [this](const char* c) { return Q_CifraMoeda.FieldByName(QString::fromLatin1(c)).AsString(); };
    lbMoedaNacional->SetCaption(QStringLiteral("Moeda Nacional (") + texto("CIFRA_NACIONAL") + QStringLiteral(") "));
    lbMoedaEstrangeira->SetCaption(campo("CIFRA").AsString());
    const QVariant nacional = U_NORVA::RetornaConfiguracao(QStringLiteral("MOEDA_NACIONAL"));
    // A title is foreign only if it has a currency and that currency differs from the national
    // one, taken as 1 when none is configured. With national currency 1, index 3 is foreign; index
    // 1 or an empty index is not.
    const bool estrangeira = !campo("CODIGO_INDICE").IsNull() && campo("CODIGO_INDICE").AsFloat() != (nacional.isNull() ? 1.0 : nacional.toDouble());
    // Called after Panel3 got its full height back and before emAbertoSobe may shrink it, because
    // the inner panels copy the height at this moment.
    ExibePaineisMoeda(estrangeira);
    if (estrangeira) lbMoedaEstrangeira->SetCaption(RetornaCifraMoeda(campo("CODIGO_INDICE").AsFloat()));
    const QString e1 = texto("CIFRA_ESTRANGEIRA1"), i1 = texto("CIFRA_INTERNACIONAL1"), i2 = texto("CIFRA_INTERNACIONAL2");
    const double conta = Q_CifraMoeda.FieldByName(QStringLiteral("CONTA_MOEDA_INTERNACIONAL")).AsFloat();
    // Nothing was paid in a foreign currency, so both foreign lines go and the open amount moves
    // up beneath the national one.
    if (e1.isEmpty() && conta == 0 && i1.isEmpty() && i2.isEmpty()) {
        mostra(3, false);
        mostra(4, false);
        emAbertoSobe();
        return;
    }
    // i1 and i2 come from the title's direct payments only. If both are empty while e1 is set, the
    // foreign amount came from invoice payments, and a single line with the first foreign
    // currency's symbol is enough. Q_Resumo picks the same currency for that line, since its count
    // is 0 here.
    if (conta != 1 && i1.isEmpty() && i2.isEmpty()) {
        LbEstrangeira1->SetCaption(QStringLiteral("Liquidado (") + e1 + QStringLiteral(") "));
        mostra(4, false);
        return;
    }
    lbMoedaEstrangeira->SetCaption(lbMoedaEstrangeira->Caption() + QStringLiteral(" (") + i1 + QStringLiteral(") "));
    // From here on the lines follow the currencies of the title's own payments, and a line without
    // a symbol is hidden.
    mostra(3, !i1.isEmpty());
    if (!i1.isEmpty()) LbEstrangeira1->SetCaption(QStringLiteral("Liquidado (") + i1 + QStringLiteral(") "));
    mostra(4, !i2.isEmpty());
    if (!i2.isEmpty()) LbEstrangeira2->SetCaption(QStringLiteral("Liquidado (") + i2 + QStringLiteral(") "));
    if (i1.isEmpty() && i2.isEmpty()) emAbertoSobe();
    // A fully settled title has no balance left to convert, so its rate for today is set to 0.
    // This writes to the current record, hence the test for edit mode, and it happens only while
    // the payment history tab is active. The early returns above skip it.
    if (PageControl1->ActivePage() == TabSheet3 && campo("VALOR_ABERTO").AsFloat() == 0 && emEdicao())
        campo("COTACAO_HOJE").SetAsFloat(0);
}

// Returns the captions of the summary lines now in use, from top to bottom. A title without
// foreign payments gives four: Original, Atualizado, the national Liquidado and Em Aberto.
QStringList TF_Titulo_Pagar_Detalhe::LinhasResumo() const
{
    std::vector<ui::Label*> ls;
    // isVisibleTo asks whether the label would show if its panel did, so the answer is right even
    // when another tab is in front; isVisible would then be false for all of them. The panel's
    // heading is left out because it is not a line.
    for (QWidget* w : pMoedaNacional->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (auto* l = qobject_cast<ui::Label*>(w); l && l != lbMoedaNacional && l->isVisibleTo(pMoedaNacional)) ls.push_back(l);
    // The sort is needed because children come in order of creation, whereas AjustaResumoMoedas
    // may have moved the open amount to a higher row.
    std::sort(ls.begin(), ls.end(), [](ui::Label* a, ui::Label* b) { return a->y() < b->y(); });
    QStringList out;
    for (ui::Label* l : ls) out << l->Caption();
    return out;
}

// Builds the report from the title, Q_Baixa and the summary on screen. Q_Baixa needs at least one
// row, and ReabreHistorico must have run for this title, as it fills Q_Resumo and the captions
// used here. The form keeps the report, and the returned reference is valid until the next call
// replaces it.
report::Report& TF_Titulo_Pagar_Detalhe::MontaRelatorioHistorico()
{
    relatorioHistorico_ = std::make_unique<report::Report>();
    report::Report& r = *relatorioHistorico_;
    r.Title = L("Histórico Pagamento");
    r.Margins = QMarginsF(6.35, 6.35, 6.35, 6.35);
    r.SetDataSet(&Q_Baixa);
    report::Band& topo = r.PageHeader();
    topo.Height = 40;
    const QImage logo = U_NORVA::RetornaLogotipoEmpresa();
    if (!logo.isNull()) topo.AddPicture({0, 0, 30, 15}).Image = logo;
    auto& titulo = topo.AddLabel({35, 0, 150, 7}, L("Histórico Pagamento"));
    titulo.Font.pointSize = 13;
    titulo.Font.bold = true;
    const struct {
        const char* rotulo;
        const char* campo;
        double x, y, w;
    } cabecalho[] = {{"Empresa:", "RAZAO_SOCIAL_EMPRESA", 35, 9, 120}, {"Fornecedor:", "RAZAO_SOCIAL_FORNECEDOR", 35, 15, 120},
                     {"Vencimento:", "DATA_VENCIMENTO", 35, 21, 30},   {"N° Título:", "NUMERO_TITULO", 90, 21, 40},
                     {"Valor:", "VALOR", 150, 21, 40}};
    for (const auto& c : cabecalho) {
        topo.AddLabel({c.x, c.y, 20, 5}, L(c.rotulo)).Font.bold = true;
        // The header texts are read now from the current title and stay fixed in the report,
        // unlike the detail columns, which are bound to fields of Q_Baixa.
        topo.AddLabel({c.x + 21, c.y, c.w, 5}, campo(c.campo).DisplayText());
    }
    struct Coluna {
        const char* titulo;
        const char* campo;
        double x, w;
        bool valor;
    };
    // One table drives both the headings and the detail texts, so they stay aligned. Each column
    // starts where the last one ends, except Banco: Líquido ends at 96 + 18 = 114 and Banco starts
    // at 116, which keeps the right-aligned amount apart from the text after it. The last column
    // takes the rest of the band, so the columns before it must not pass 180.
    const Coluna colunas[] = {{"Conc.", "CONCILIADO", 0, 8, false},        {"Data", "DATA", 8, 16, false},
                              {"Tipo", "CODIGO_TIPO_BAIXA", 24, 8, false},  {"Moeda", "CIFRA", 32, 10, false},
                              {"Bruto", "VALOR_BRUTO", 42, 18, true},       {"Acréscimos", "ACRESCIMOS", 60, 18, true},
                              {"Descontos", "DESCONTOS", 78, 18, true},     {"Líquido", "VALOR_LIQUIDO", 96, 18, true},
                              {"Banco", "CODIGO_BANCO", 116, 10, false},    {"Agência", "CODIGO_AGENCIA", 126, 12, false},
                              {"Conta", "NUMERO_CONTA", 138, 16, false},    {"Documento", "DOCUMENTO", 154, 26, false},
                              {"Usuário", "USUARIO", 180, r.BandWidth() - 180, false}};
    for (const Coluna& c : colunas) {
        auto& l = topo.AddLabel({c.x, 34, c.w, 5}, L(c.titulo));
        l.Font.bold = true;
        l.Font.pointSize = 6.5;
        if (c.valor) l.Alignment = Qt::AlignRight | Qt::AlignTop;
    }
    topo.AddLine({0, 39.5}, {r.BandWidth(), 39.5});
    report::Band& linha = r.Detail();
    linha.Height = 4.5;
    for (const Coluna& c : colunas) {
        auto& t = linha.AddDataText({c.x, 0, c.w, 4.5}, QString::fromLatin1(c.campo));
        t.Font.pointSize = 6.5;
        if (c.valor) {
            t.DisplayFormat = QStringLiteral("#,0.00;-#,0.00");
            t.Alignment = Qt::AlignRight | Qt::AlignTop;
        }
    }
    // The summary as the screen shows it: without a foreign line "Em Aberto" moves up.
    report::Band& resumo = r.Summary();
    // The report follows the visibility of the first foreign line on screen, so the layout must
    // already have been adjusted for this title. isVisibleTo keeps the result independent of which
    // tab is in front.
    const bool estrangeira = LbEstrangeira1->isVisibleTo(pMoedaNacional);
    // Lines start at 2 and are 6.5 apart with a height of 5. Five lines end at 2 + 4 * 6.5 + 5 =
    // 33 and fit in 34; four end at 26.5 and fit in 28.
    resumo.Height = estrangeira ? 34 : 28;
    auto linhaResumo = [&](int i, const QString& rotulo, const QString& texto) {
        const double y = 2 + i * 6.5;
        resumo.AddLabel({100, y, 40, 5}, rotulo).Font.bold = true;
        auto& v = resumo.AddLabel({140, y, 40, 5}, texto);
        v.Alignment = Qt::AlignRight | Qt::AlignTop;
    };
    const QString formato = QStringLiteral("#,0.00;-#,0.00");
    auto num = [&](double v) { return data::formatFloat(formato, v); };
    linhaResumo(0, QStringLiteral("Original"), num(campo("VALOR").AsFloat()));
    linhaResumo(1, QStringLiteral("Atualizado"), num(campo("VALOR_LIQUIDO").AsFloat()));
    linhaResumo(2, LbNacional->Caption(), num(Q_Resumo.FieldByName(QStringLiteral("VALOR_LIQUIDADO_N")).AsFloat()));
    // The foreign line takes place 3 if it is printed and pushes the open amount to 4; otherwise
    // the open amount takes 3 itself.
    int proxima = 3;
    if (estrangeira) linhaResumo(proxima++, LbEstrangeira1->Caption(), num(Q_Resumo.FieldByName(QStringLiteral("VALOR_LIQUIDADO1_E")).AsFloat()));
    // VALOR_ABERTO is the same on all rows, so the first one will do. The call also moves the
    // cursor that the history grid shares.
    Q_Baixa.First();
    linhaResumo(proxima, QStringLiteral("Em Aberto"), num(Q_Baixa.FieldByName(QStringLiteral("VALOR_ABERTO")).AsFloat()));
    report::Band& rodape = r.PageFooter();
    rodape.Height = 7;
    rodape.AddLine({0, 0.5}, {r.BandWidth(), 0.5});
    rodape.AddLabel({0, 1.5, 40, 5}, QStringLiteral("Norva ERP - Contas a Pagar")).Font.pointSize = 7;
    rodape.AddLabel({60, 1.5, 16, 5}, L("Emissão :")).Font.pointSize = 7;
    auto& quando = rodape.AddSystemVariable({76, 1.5, 40, 5}, report::SystemVariable::Kind::PrintDateTime);
    quando.Format = QStringLiteral("dd/mm/yyyy hh:nn:ss");
    quando.Font.pointSize = 7;
    auto& pagina = rodape.AddSystemVariable({150, 1.5, r.BandWidth() - 150, 5}, report::SystemVariable::Kind::PageNumberOfCount);
    // The placeholders are left in the text for the report, which fills in page number and page
    // count while printing.
    pagina.Format = L("Página %1 de %2");
    pagina.Font.pointSize = 7;
    pagina.Alignment = Qt::AlignRight | Qt::AlignTop;
    return r;
}

void TF_Titulo_Pagar_Detalhe::b_imprimirClick(QObject*)
{
    // ReabreHistorico already disables the button for an empty history, but that state is only as
    // recent as its last run, so the query is checked again here. MontaRelatorioHistorico relies
    // on this, as it reads the first row. The exception ends the click after the message, before a
    // report is built.
    if (!Q_Baixa.Active() || Q_Baixa.IsEmpty()) {
        ui::MessageDlg(L("Não há Dados para Imprimir! "), ui::MsgDlgType::Information, ui::mbOK);
        throw data::Abort();
    }
    report::Report& r = MontaRelatorioHistorico();
    r.Device = report::Report::DeviceType::Screen;
    r.Preview(this);
}

}  // namespace payables
