/*
 * Asks for a payment date and builds the payment receipts of a set of payable titles, either one
 * receipt per title or one per payee and liquidation state. The constructor gives the queries
 * their SQL and opens none of them; the receipt and company queries are expected to be open when
 * their rows are read. MontaRecibo lays out the report over one of the two receipt queries. While
 * the payee layouts print, the band's BeforePrint reruns the payment queries for the current
 * payee, and the calculated texts then read those results and v_valor_titulo. That handler must
 * therefore finish before the texts of the same band are evaluated.
 */
#include "payables/U_Titulo_Pagar_DataPagamento.h"

#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/data/Field.h"
#include "platform/report/Elements.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Dialogs.h"

namespace payables {

namespace data = platform::data;
namespace ui = platform::ui;
namespace report = platform::report;

namespace {

// Decodes the literal as UTF-8, which the accented Portuguese texts of the receipt need; Latin-1
// decoding would split each accented letter into two characters.
QString L(const char* s) { return QString::fromUtf8(s); }

// The titles of the receipt.
const char* const kTitulos = "(SELECT CI.NUMERO FROM NORVA.CLAUSULA_IN CI WHERE CI.CHAVE = 0)";

// Net payments of the receipt's titles of one payee: title payments (reversals subtracted),
// invoice payments and rebate occurrences; the type's description, the document and date.
QString fontesPagamento()
{
    // A derived table that callers wrap as FROM (...) X, so the column names of the first SELECT
    // serve all three branches. UNION ALL keeps two payments that look alike, where UNION would
    // drop one from the sum. The net value falls back to the gross when null. For example, title
    // payments of 300 and 50 plus a reversal of 100 give 300 + 50 - 100 = 250. One arg call fills
    // every %1 with the same title subquery.
    return QStringLiteral(R"(SELECT NVL(P.VALOR_LIQUIDO, P.VALOR_BRUTO) * CASE WHEN NVL(P.ESTORNO, 0) <> 0 THEN -1 ELSE 1 END VALOR,
       TB.DESCRICAO TIPO, '(' || MB.ESPECIE || ') ' || MB.DOCUMENTO DOCUMENTO, P.DATA_PAGAMENTO DATA, T.CODIGO_FORNECEDOR
  FROM NORVA_FIN.PAGAMENTO_TITULO P
  JOIN NORVA_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = P.SEQUENCIAL_TITULO_PAGAR
  LEFT JOIN NORVA_FIN.MOVIMENTO_BANCARIO MB ON MB.ID_MOVIMENTO_BANCARIO = P.ID_MOVIMENTO_BANCARIO
  LEFT JOIN NORVA_FIN.TIPO_BAIXA TB ON TB.ID_TIPO_BAIXA = P.CODIGO_TIPO_BAIXA
 WHERE P.SEQUENCIAL_TITULO_PAGAR IN %1
UNION ALL
SELECT NVL(F.VALOR_LIQUIDO, F.VALOR_BRUTO), TB.DESCRICAO, '(' || E.CODIGO_ESPECIE || ') ' || T.NUMERO_TITULO, F.DATA, T.CODIGO_FORNECEDOR
  FROM NORVA_FIN.PAGAMENTO_FATURA F
  JOIN NORVA_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = F.SEQUENCIAL_TITULO_PAGAR
  LEFT JOIN NORVA_FIN.ESPECIE_TITULO E ON E.SEQUENCIAL_ESPECIE_TITULO = T.SEQUENCIAL_ESPECIE_TITULO
  LEFT JOIN NORVA_FIN.TIPO_BAIXA TB ON TB.ID_TIPO_BAIXA = F.CODIGO_TIPO_BAIXA
 WHERE F.SEQUENCIAL_TITULO_PAGAR IN %1
UNION ALL
SELECT TO_NUMBER(H.COMPLEMENTO), O.DESCRICAO, '(OCOR.)', H.DATA, T.CODIGO_FORNECEDOR
  FROM NORVA_FIN.HISTORICO_OCORRENCIA H
  JOIN NORVA_FIN.OCORRENCIA_PAGAR O ON O.CODIGO_OCORRENCIA = H.CODIGO_OCORRENCIA
  JOIN NORVA_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = H.SEQUENCIAL_TITULO_PAGAR
 WHERE H.SEQUENCIAL_TITULO_PAGAR IN %1
   AND O.COMPLEMENTO = 1 AND O.TIPO_COMPLEMENTO = 'N' AND O.ATUALIZA_TITULO = 1 AND O.CAMPO_MODIFICACAO = 'A')")
        .arg(QString::fromLatin1(kTitulos));
}

// Spells the month in Portuguese whatever the language of the database session. 'Dezembro' is the
// DECODE default, so a null date would also end there; the expressions used here avoid that, one
// through NVL and the other because the payment date is matched to a maximum by equality.
const char* const kMeses = "DECODE(TO_CHAR(%1, 'MM'), '01', 'Janeiro', '02', 'Fevereiro', '03', 'Março', '04', 'Abril', '05', 'Maio', "
                           "'06', 'Junho', '07', 'Julho', '08', 'Agosto', '09', 'Setembro', '10', 'Outubro', '11', 'Novembro', 'Dezembro')";

// data is an SQL expression, not a date value, and it is repeated in the day, month and year
// parts. With an expression that yields 5 March 2024 the resulting SQL returns "05 de Março de
// 2024".
QString porExtenso(const QString& data)
{
    return QStringLiteral("TO_CHAR(%1, 'DD') || ' de ' || %2 || ' de ' || TO_CHAR(%1, 'YYYY')").arg(data, QString::fromUtf8(kMeses).arg(data));
}

}  // namespace

// Lays out the date dialog and prepares each query's text and parameter types. No query runs here,
// so creating the form does not depend on which titles the receipt will cover.
TF_Titulo_Pagar_DataPagamento::TF_Titulo_Pagar_DataPagamento(QObject* owner)
    : TFilter(owner, QStringLiteral("F_Titulo_Pagar_DataPagamento"))
{
    SetCaption(QStringLiteral("Informe a data"));
    SetClientSize(260, 110);
    Label2 = new ui::Label(this, QStringLiteral("Label2"), QStringLiteral("Data Pagamento"));
    ui::setBounds(Label2, 16, 58, 110, 16);
    data_pagamento = new ui::DateEdit(this, QStringLiteral("data_pagamento"));
    ui::setBounds(data_pagamento, 130, 54, 110, 24);
    Label2->SetFocusControl(data_pagamento);
    OnCreate = ui::method(this, &TF_Titulo_Pagar_DataPagamento::FormCreate);
    // The currency words GetExtenso works with when the receipt writes the amount out; they are
    // set once here and shared by all layouts.
    Extenso1.MoedaSingular = QStringLiteral("real");
    Extenso1.MoedaPlural = QStringLiteral("reais");
    Extenso1.CentavoSingular = QStringLiteral("centavo");
    Extenso1.CentavoPlural = QStringLiteral("centavos");

    // A template for two queries over the same company columns, with %1 and %2 as slots for extra
    // formatted columns. The quoted aliases keep their case and accents in Oracle, so MontaRecibo
    // has to ask for "Filial" and "Endereço" spelled exactly like this. FAX is filled from the
    // FONE column.
    const QString empresa = QStringLiteral(R"(SELECT /*PRG #4043*/ E.CODIGO_EMPRESA, E.RAZAO_SOCIAL, E.UF, E.LOGRADOURO || ', ' || E.NUMERO_ENDERECO "Filial",
       C.DESCRICAO || ' - ' || E.CEP "Endereço", C.DESCRICAO CIDADE, C.DESCRICAO || ' - ' || E.UF CIDADE_UF, E.FONE FAX, E.CGC%1,
       E.INSCRICAO_ESTADUAL%2
  FROM NORVA_FIS.EMPRESA E
  LEFT JOIN NORVA_FIN.CIDADE C ON C.ID_CIDADE = E.ID_CIDADE
 WHERE E.CODIGO_EMPRESA = :CODIGO_EMPRESA)");
    // This variant adds the formatted registrations that the receipt header prints. A null
    // TIPO_PESSOA counts as 'J' and takes the CNPJ format; 'F' takes the CPF format.
    Q_Empresa_Report.SQL.SetText(empresa.arg(
        QStringLiteral(",\n       CASE WHEN NVL(E.TIPO_PESSOA, 'J') = 'F' THEN NORVA.FORMATA_CPF(E.CGC) ELSE NORVA.FORMATA_CNPJ(E.CGC) END CGC_FORMATADO"),
        QStringLiteral(", NORVA.FORMATA_RG_INSCRICAO(E.INSCRICAO_ESTADUAL) INSCRICAO_ESTADUAL_FORMATADO")));
    // Both slots are emptied, which leaves the plain columns; the receipt takes the city of its
    // closing line from this query.
    Q_Firma.SQL.SetText(empresa.arg(QString(), QString()));
    for (data::Query* q : {&Q_Empresa_Report, &Q_Firma}) q->ParamByName(QStringLiteral("CODIGO_EMPRESA")).DataType = data::FieldType::Float;

    // One row per payee and liquidation state of the receipt's titles.
    const QString hoje = QStringLiteral("NVL(:data, TRUNC(SYSDATE))");
    Q_Recibo.SQL.SetText(QStringLiteral(R"(SELECT /*PRG #4043*/ X.CODIGO_FORNECEDOR, F.RAZAO_SOCIAL NOME, F.ENDERECO || ', ' || F.NUMERO ENDERECO, F.UF,
       CF.DESCRICAO CIDADE, CASE WHEN LENGTH(F.CGC) = 11 THEN NORVA.FORMATA_CPF(F.CGC) ELSE NORVA.FORMATA_CNPJ(F.CGC) END CGC, F.FONE,
       F.CODIGO_BANCO BANCO, F.CODIGO_AGENCIA || '-' || F.DIGITO_AGENCIA AGENCIA, F.CONTA_CORRENTE || '-' || F.DIGITO_CONTA_CORRENTE CONTA,
       E.RAZAO_SOCIAL EMPRESA, CE.DESCRICAO CIDADE_EMPRESA, X.BAIXA_LIQUIDADA,
       %1 ATUAL_EMISSAO, SUM(X.VALOR_LIQUIDO) VALOR_LIQUIDO, SUM(X.MULTA + X.MORA_DIARIA + NVL(X.VALOR_JUROS, 0)) ACRESCIMOS,
       SUM(X.DESCONTO + NVL(X.ABATIMENTO, 0) + X.DESCONTO_DIARIO) DESCONTOS,
       NORVA_FIN.PKG_TITULO_PAGAR.CONCATENA_NUMERO_TITULO(X.CODIGO_FORNECEDOR, :data) NUMERO_TITULO,
       TRIM(NORVA_FIN.PKG_TITULO_PAGAR.CONCATENA_DATA_EMISSAO(X.CODIGO_FORNECEDOR, :data)) EMISSAO,
       NORVA_FIN.PKG_TITULO_PAGAR.CONCATENA_DATA_VENCIMENTO(X.CODIGO_FORNECEDOR, :data) VENCIMENTO,
       TRIM(NORVA_FIN.PKG_TITULO_PAGAR.CONCATENA_OBS_TITULO_RECIBO(X.CODIGO_FORNECEDOR, :data)) OBSERVACAO,
       SUM(X.VALOR) VALOR_TOTAL,
       (SELECT SUM(T2.VALOR) FROM NORVA_FIN.TITULO_PAGAR T2 WHERE T2.SEQUENCIAL_TITULO_PAGAR IN %2
           AND T2.CODIGO_FORNECEDOR = X.CODIGO_FORNECEDOR) VALOR_TITULO,
       0 SEQUENCIAL_TITULO_PAGAR
  FROM (SELECT T.SEQUENCIAL_TITULO_PAGAR, T.CODIGO_FORNECEDOR, T.CODIGO_EMPRESA, T.VALOR, T.ABATIMENTO, T.VALOR_JUROS,
               NORVA_FIN.VALOR_LIQUIDO_PAGAR(T.SEQUENCIAL_TITULO_PAGAR) VALOR_LIQUIDO,
               CASE WHEN TRUNC(SYSDATE) > T.DATA_VENCIMENTO_ORIGINAL THEN NVL(T.MULTA, 0) ELSE 0 END MULTA,
               CASE WHEN TRUNC(SYSDATE) > T.DATA_VENCIMENTO_ORIGINAL
                    THEN (TRUNC(SYSDATE) - TRUNC(T.DATA_VENCIMENTO_ORIGINAL)) * NVL(T.MORA_DIARIA, 0) ELSE 0 END MORA_DIARIA,
               CASE WHEN T.VALOR = NORVA_FIN.VALOR_LIQUIDO_PAGAR(T.SEQUENCIAL_TITULO_PAGAR) THEN 0
                    ELSE ABS(TRUNC(NVL(T.DATA_BAIXA, SYSDATE)) - TRUNC(T.DATA_VENCIMENTO)) * NVL(T.DESCONTO, 0) END DESCONTO,
               CASE WHEN TRUNC(SYSDATE) < T.DATA_VENCIMENTO_ORIGINAL
                    THEN (TRUNC(T.DATA_VENCIMENTO_ORIGINAL) - TRUNC(SYSDATE)) * NVL(T.DESCONTO_DIARIO, 0) ELSE 0 END DESCONTO_DIARIO,
               CASE WHEN T.DATA_BAIXA IS NOT NULL THEN 1 ELSE 0 END BAIXA_LIQUIDADA
          FROM NORVA_FIN.TITULO_PAGAR T
         WHERE T.SEQUENCIAL_TITULO_PAGAR IN %2
           AND T.CODIGO_EMPRESA IN (SELECT P.CODIGO_EMPRESA FROM NORVA.EMPRESAS_PERMITIDAS P)
           AND (:lista_valor_liquidado = 'N' OR T.DATA_BAIXA IS NOT NULL)
           /*DATA*/) X
  JOIN NORVA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = X.CODIGO_FORNECEDOR
  LEFT JOIN NORVA_FIN.CIDADE CF ON CF.ID_CIDADE = F.ID_CIDADE
  JOIN NORVA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = X.CODIGO_EMPRESA
  LEFT JOIN NORVA_FIN.CIDADE CE ON CE.ID_CIDADE = E.ID_CIDADE
 GROUP BY X.CODIGO_FORNECEDOR, F.RAZAO_SOCIAL, F.ENDERECO, F.NUMERO, F.UF, CF.DESCRICAO, F.CGC, F.FONE, F.CODIGO_BANCO, F.CODIGO_AGENCIA,
          F.DIGITO_AGENCIA, F.CONTA_CORRENTE, F.DIGITO_CONTA_CORRENTE, E.RAZAO_SOCIAL, CE.DESCRICAO, X.BAIXA_LIQUIDADA
 ORDER BY F.RAZAO_SOCIAL, X.BAIXA_LIQUIDADA)")
                             .arg(porExtenso(hoje), QString::fromLatin1(kTitulos)));
    // The date may be left null, in which case the SQL writes today's date on the receipt, so the
    // type is declared here instead of being left to the value.
    Q_Recibo.ParamByName(QStringLiteral("data")).DataType = data::FieldType::Date;
    Q_Recibo.ParamByName(QStringLiteral("lista_valor_liquidado")).DataType = data::FieldType::String;
    // Runs at each opening, so the SQL is matched to the configured layout just before it is
    // executed.
    Q_Recibo.BeforeOpen = [this](data::DataSet&) { Q_ReciboBeforeOpen(); };

    // An aggregate without GROUP BY returns exactly one row, so a payee without payments reads as
    // 0 instead of an empty result. :lista_valor_liquidado does not choose among payments: any
    // non-null value lets them all in, while null shuts them all out and gives 0. It therefore has
    // to be filled before opening.
    Q_Pagamento.SQL.SetText(QStringLiteral("SELECT /*PRG #4043*/ NVL(SUM(X.VALOR), 0) VALOR_PAGO FROM (%1) X "
                                           "WHERE X.CODIGO_FORNECEDOR = :codigo_fornecedor AND :lista_valor_liquidado IS NOT NULL")
                                .arg(fontesPagamento()));
    // The same payments listed one by one in date order, already captioned as text. RPAD both
    // fills and cuts, so a type longer than 30 characters or a document longer than 35 is
    // shortened. The value mask holds eight integer digits, up to 99,999,999.99, with the
    // separators of the database session.
    Q_FormaPagamento.SQL.SetText(QStringLiteral(R"(SELECT /*PRG #4043*/ 'Tipo: ' || RPAD(NVL(X.TIPO, ' '), 30) TIPO,
       'Documento: ' || RPAD(NVL(X.DOCUMENTO, ' '), 35) DOCUMENTO, 'Data: ' || TO_CHAR(X.DATA, 'dd/mm/rrrr') DATA,
       'Valor : ' || TO_CHAR(X.VALOR, 'FM99G999G990D00') VALOR
  FROM (%1) X
 WHERE X.CODIGO_FORNECEDOR = :codigo_fornecedor AND :lista_valor_liquidado IS NOT NULL
 ORDER BY X.DATA)")
                                     .arg(fontesPagamento()));
    for (data::Query* q : {&Q_Pagamento, &Q_FormaPagamento}) {
        q->ParamByName(QStringLiteral("codigo_fornecedor")).DataType = data::FieldType::Float;
        q->ParamByName(QStringLiteral("lista_valor_liquidado")).DataType = data::FieldType::String;
    }
    // Fills the liquidation parameter even when the query is opened by something other than
    // reabrePagamentos.
    Q_FormaPagamento.BeforeOpen = [this](data::DataSet&) { Q_FormaPagamentoBeforeOpen(); };

    // The payments of one payee on one date, with the liquidation types that pay.
    Q_HistoricoPagamento.SQL.SetText(QStringLiteral(R"(SELECT /*PRG #4043*/ X.DATA_PAGAMENTO, X.DATA_BAIXA,
       (SELECT SUM(NVL(P.VALOR_LIQUIDO, P.VALOR_BRUTO)) FROM NORVA_FIN.PAGAMENTO_TITULO P
          JOIN NORVA_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = P.SEQUENCIAL_TITULO_PAGAR
          JOIN NORVA_FIN.TIPO_BAIXA TB ON TB.ID_TIPO_BAIXA = P.CODIGO_TIPO_BAIXA
         WHERE P.SEQUENCIAL_TITULO_PAGAR IN %1 AND T.CODIGO_FORNECEDOR = :CODIGO_FORNECEDOR
           AND TRUNC(P.DATA_PAGAMENTO) = TRUNC(:Data) AND TB.PAGAR = 1 AND TB.TIPO IN ('B', 'C', 'D')) TOTAL_VALOR_LIQUIDO,
       X.QTD_BAIXAS, X.NUMERO_TITULO, X.OBSERVACAO,
       X.TIPO || CASE WHEN X.CODIGO_TIPO_BAIXA <> 29 THEN ' Nº ' || X.DOCUMENTO END || ' do Banco ' || X.BANCO || ' - ' || X.NOME_BANCO
       || CASE WHEN X.QTD_BAIXAS > 1 THEN ' no valor de ' || X.CIFRA || ' ' || TO_CHAR(X.VALOR, 'FM99G999G990D00') END DESCRICAO
  FROM (SELECT P.DATA_PAGAMENTO, T.DATA_BAIXA, TB.DESCRICAO TIPO, P.CODIGO_TIPO_BAIXA, MB.DOCUMENTO, NVL(AG.CODIGO_BANCO, 0) BANCO,
               B.NOME NOME_BANCO, NVL(P.VALOR_LIQUIDO, P.VALOR_BRUTO) VALOR, T.OBSERVACAO,
               'Título No. ' || T.NUMERO_TITULO || ': ' NUMERO_TITULO,
               (SELECT I.CIFRA FROM NORVA_FIN.INDICE I WHERE I.CODIGO_INDICE = NVL(P.CODIGO_INDICE, 1)) CIFRA,
               (SELECT COUNT(*) FROM NORVA_FIN.PAGAMENTO_TITULO Q JOIN NORVA_FIN.TIPO_BAIXA QB ON QB.ID_TIPO_BAIXA = Q.CODIGO_TIPO_BAIXA
                 WHERE Q.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND QB.PAGAR = 1 AND QB.TIPO IN ('B', 'C', 'D')) QTD_BAIXAS
          FROM NORVA_FIN.PAGAMENTO_TITULO P
          JOIN NORVA_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = P.SEQUENCIAL_TITULO_PAGAR
          JOIN NORVA_FIN.TIPO_BAIXA TB ON TB.ID_TIPO_BAIXA = P.CODIGO_TIPO_BAIXA
          LEFT JOIN NORVA_FIN.MOVIMENTO_BANCARIO MB ON MB.ID_MOVIMENTO_BANCARIO = P.ID_MOVIMENTO_BANCARIO
          LEFT JOIN NORVA_FIN.CONTA_CORRENTE CC ON CC.ID_CONTA_CORRENTE = MB.ID_CONTA_CORRENTE
          LEFT JOIN NORVA_FIN.AGENCIA AG ON AG.ID_AGENCIA = CC.ID_AGENCIA
          LEFT JOIN NORVA_FIN.BANCO B ON B.CODIGO_BANCO = AG.CODIGO_BANCO
         WHERE P.SEQUENCIAL_TITULO_PAGAR IN %1 AND T.CODIGO_FORNECEDOR = :CODIGO_FORNECEDOR
           AND TRUNC(P.DATA_PAGAMENTO) = TRUNC(:Data) AND TB.PAGAR = 1 AND TB.TIPO IN ('B', 'C', 'D')) X
 ORDER BY X.DATA_PAGAMENTO)")
                                         .arg(QString::fromLatin1(kTitulos)));
    // The payment rows and their total are both matched on the day alone, through TRUNC, so the
    // time of a payment does not matter. A null date equals nothing in SQL, so the result is then
    // empty and FrasePagamento returns no phrase.
    Q_HistoricoPagamento.ParamByName(QStringLiteral("Data")).DataType = data::FieldType::Date;
    Q_HistoricoPagamento.ParamByName(QStringLiteral("CODIGO_FORNECEDOR")).DataType = data::FieldType::Float;

    // Layout A: per title, its latest payment (a reversal is not one): the gross, the
    // additions, the deductions and the net paid, dated the day it was paid.
    Q_Recibo_layoutA.SQL.SetText(QStringLiteral(R"(SELECT /*PRG #4043*/ T.SEQUENCIAL_TITULO_PAGAR, T.NUMERO_TITULO,
       NVL(P.VALOR_BRUTO, 0) VALOR, NVL(P.ACRESCIMO1, 0) + NVL(P.ACRESCIMO2, 0) ACRESCIMOS,
       NVL(P.DESCONTO1, 0) + NVL(P.DESCONTO2, 0) DESCONTOS,
       NVL(P.VALOR_LIQUIDO, NVL(P.VALOR_BRUTO, 0) + NVL(P.ACRESCIMO1, 0) + NVL(P.ACRESCIMO2, 0) - NVL(P.DESCONTO1, 0)
           - NVL(P.DESCONTO2, 0)) VALOR_LIQUIDO,
       UPPER(CE.DESCRICAO) || ', ' || %1 DATA_PAGAMENTO_DESC, 'Recebemos de ' || UPPER(E.RAZAO_SOCIAL) RECEBEMOS_DE,
       F.RAZAO_SOCIAL NOME, F.ENDERECO || ', ' || F.NUMERO ENDERECO, CF.DESCRICAO CIDADE, F.UF,
       CASE WHEN LENGTH(F.CGC) = 11 THEN NORVA.FORMATA_CPF(F.CGC) ELSE NORVA.FORMATA_CNPJ(F.CGC) END CGC, F.FONE,
       F.CODIGO_BANCO BANCO, F.CODIGO_AGENCIA AGENCIA, F.CONTA_CORRENTE CONTA
  FROM NORVA_FIN.TITULO_PAGAR T
  JOIN NORVA_FIN.PAGAMENTO_TITULO P ON P.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR
   AND P.ID_PAGAMENTO_TITULO = (SELECT MAX(P2.ID_PAGAMENTO_TITULO) FROM NORVA_FIN.PAGAMENTO_TITULO P2
         WHERE P2.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND NVL(P2.ESTORNO, 0) = 0
           AND P2.DATA_PAGAMENTO = (SELECT MAX(P3.DATA_PAGAMENTO) FROM NORVA_FIN.PAGAMENTO_TITULO P3
                 WHERE P3.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND NVL(P3.ESTORNO, 0) = 0))
  JOIN NORVA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = T.CODIGO_FORNECEDOR
  LEFT JOIN NORVA_FIN.CIDADE CF ON CF.ID_CIDADE = F.ID_CIDADE
  JOIN NORVA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = T.CODIGO_EMPRESA
  LEFT JOIN NORVA_FIN.CIDADE CE ON CE.ID_CIDADE = E.ID_CIDADE
 WHERE T.SEQUENCIAL_TITULO_PAGAR IN %2
 ORDER BY T.SEQUENCIAL_TITULO_PAGAR)")
                                     .arg(porExtenso(QStringLiteral("P.DATA_PAGAMENTO")), QString::fromLatin1(kTitulos)));
}

// Starts with open and settled titles alike. The value must not become null, because the payment
// queries return nothing for a null one.
void TF_Titulo_Pagar_DataPagamento::FormCreate(QObject*) { v_lista_valor_liquidado = QStringLiteral("N"); }

// A missing or invalid date never reaches either way of closing: the handler reports it, puts the
// focus on the date and leaves by Abort, so the user can correct it.
void TF_Titulo_Pagar_DataPagamento::B_OKClick(QObject* Sender)
{
    if (!data_pagamento->Date().isValid()) {
        ui::MessageDlg(QString::fromUtf8("Informe uma data válida !"), ui::MsgDlgType::Error, ui::mbOK);
        SetActiveControl(data_pagamento);
        throw data::Abort();
    }
    // Ends the modal run with OK; closing as the filter does would turn it into a cancel.
    if (inModal()) SetModalResult(ui::mrOk);
    else TFilter::B_OKClick(Sender);
}

// Turns the typed date into a parameter value, or null when it is invalid, before 1 January 1970
// or more than 3650 days ahead of this workstation's date. Both limits are inclusive: today plus
// 3650 days is accepted, one day later gives null.
data::Value TF_Titulo_Pagar_DataPagamento::DataDoRecibo() const
{
    const QDate d = data_pagamento->Date();
    if (!d.isValid() || d < QDate(1970, 1, 1) || d > QDate::currentDate().addDays(3650)) return data::Value();
    return data::Value(d);
}

// Puts the payment-date filter into the receipt SQL or takes it out, according to the configured
// layout. The setting is read at each opening, so the same query object follows a change of
// layout.
void TF_Titulo_Pagar_DataPagamento::Q_ReciboBeforeOpen()
{
    // Layouts C and D take only titles paid on the receipt's date.
    const QString layout = U_NORVA::RetornaConfiguracao(QStringLiteral("IMPRIME_RECIBO_PAGAR")).toString();
    const bool porData = layout == "LAYOUT_C" || layout == "LAYOUT_D";
    QString sql = Q_Recibo.SQL.Text();
    const QString filtro = QStringLiteral("AND EXISTS (SELECT 1 FROM NORVA_FIN.PAGAMENTO_TITULO PG WHERE PG.SEQUENCIAL_TITULO_PAGAR = "
                                          "T.SEQUENCIAL_TITULO_PAGAR AND TRUNC(PG.DATA_PAGAMENTO) = TRUNC(:data)) /*DATA*/");
    // Looks for the whole filter and not for the mark, since the mark is present in both forms of
    // the text. Without this test each further opening under layouts C and D would add another
    // copy of the filter.
    const bool tem = sql.contains(filtro);
    // The SQL changes only when its form differs from what the layout needs; otherwise the method
    // leaves here and the text and parameters stay untouched.
    if (porData && !tem) sql.replace(QStringLiteral("/*DATA*/"), filtro);
    else if (!porData && tem) sql.replace(filtro, QStringLiteral("/*DATA*/"));
    else return;
    // Both values are taken before the new text is set and put back afterwards, together with the
    // date type, so what the caller filled in survives the change of SQL.
    const data::Value d = Q_Recibo.ParamByName(QStringLiteral("data")).value();
    const data::Value l = Q_Recibo.ParamByName(QStringLiteral("lista_valor_liquidado")).value();
    Q_Recibo.SQL.SetText(sql);
    Q_Recibo.ParamByName(QStringLiteral("data")).DataType = data::FieldType::Date;
    Q_Recibo.ParamByName(QStringLiteral("data")).setValue(d);
    Q_Recibo.ParamByName(QStringLiteral("lista_valor_liquidado")).setValue(l);
}

void TF_Titulo_Pagar_DataPagamento::Q_FormaPagamentoBeforeOpen()
{
    Q_FormaPagamento.ParamByName(QStringLiteral("lista_valor_liquidado")).SetAsString(v_lista_valor_liquidado);
}

// Reruns both payment queries for one payee. Each is closed first because new parameter values
// take effect at the next opening. The rows stay open afterwards for the printed texts: VALOR_PAGO
// comes from one query and the payment lines of layout F from the other.
void TF_Titulo_Pagar_DataPagamento::reabrePagamentos(double Fornecedor)
{
    for (data::Query* q : {&Q_FormaPagamento, &Q_Pagamento}) {
        q->Close();
        q->ParamByName(QStringLiteral("codigo_fornecedor")).SetAsFloat(Fornecedor);
        q->ParamByName(QStringLiteral("lista_valor_liquidado")).SetAsString(v_lista_valor_liquidado);
        q->Open();
    }
}

// Returns the phrase that says whether the payment was total, final or partial, and as a side
// effect sets v_valor_titulo, the amount layouts C and D print. It works on the payee of the
// current Q_Recibo row and leaves Q_HistoricoPagamento open for DescricoesPagamento.
QString TF_Titulo_Pagar_DataPagamento::FrasePagamento()
{
    // Cleared before anything can return, so a payee without payments on the date shows 0 and not
    // the amount of the payee before.
    v_valor_titulo = 0;
    Q_HistoricoPagamento.Close();
    Q_HistoricoPagamento.ParamByName(QStringLiteral("CODIGO_FORNECEDOR")).SetAsFloat(Q_Recibo.FieldByName(QStringLiteral("CODIGO_FORNECEDOR")).AsFloat());
    Q_HistoricoPagamento.ParamByName(QStringLiteral("Data")).setValue(DataDoRecibo());
    Q_HistoricoPagamento.Open();
    if (Q_HistoricoPagamento.IsEmpty()) return QString();
    Q_HistoricoPagamento.First();
    // The total comes from a subquery that repeats it on every row, so the first row is enough and
    // adding the rows up would multiply it.
    v_valor_titulo = Q_HistoricoPagamento.FieldByName(QStringLiteral("TOTAL_VALOR_LIQUIDO")).AsFloat();
    // A settlement date equal to the payment date means this payment closed the title. The first
    // row decides for the whole receipt.
    const bool final = Q_HistoricoPagamento.FieldByName(QStringLiteral("DATA_BAIXA")).AsDate()
                       == Q_HistoricoPagamento.FieldByName(QStringLiteral("DATA_PAGAMENTO")).AsDate();
    // QTD_BAIXAS counts the title's paying liquidations on all dates, not just this one. A single
    // payment that settles the title is "total"; with three payments, the one on the settlement
    // date is "final" and an earlier one "parcial".
    if (Q_HistoricoPagamento.FieldByName(QStringLiteral("QTD_BAIXAS")).AsFloat() == 1)
        return final ? L("referente ao pagamento total do(s):") : L("referente ao pagamento parcial do(s):");
    return final ? L("referente ao pagamento final do(s):") : L("referente ao pagamento parcial do(s):");
}

// Must follow FrasePagamento, which opens the query for the current payee; with the query closed
// the list is empty. It starts again from the first row and gives one description per payment.
QStringList TF_Titulo_Pagar_DataPagamento::DescricoesPagamento()
{
    QStringList out;
    if (!Q_HistoricoPagamento.Active()) return out;
    for (Q_HistoricoPagamento.First(); !Q_HistoricoPagamento.Eof(); Q_HistoricoPagamento.Next())
        out << Q_HistoricoPagamento.FieldByName(QStringLiteral("DESCRICAO")).AsString();
    return out;
}

// Each call discards the previous report, so the returned reference holds until the next call. Any
// name other than B to F, an unknown one included, produces layout A. The texts and queries used
// at print time belong to this form, which must still exist when the report is printed.
report::Report& TF_Titulo_Pagar_DataPagamento::MontaRecibo(const QString& Layout)
{
    recibo_ = std::make_unique<report::Report>();
    report::Report& r = *recibo_;
    r.Margins = QMarginsF(10, 10, 10, 10);
    // Read after the margins are set; the right-hand positions below are counted back from this
    // width.
    const double w = r.BandWidth();
    const QImage logo = U_NORVA::RetornaLogotipoEmpresa();
    // Gives empty text when the company query is closed or has no row. It is called while the
    // report is being built, so the company data become fixed labels and the query must be open
    // before MontaRecibo is called.
    auto empresa = [this](const char* c) { return Q_Empresa_Report.Active() && !Q_Empresa_Report.IsEmpty() ? Q_Empresa_Report.FieldByName(QString::fromUtf8(c)).AsString() : QString(); };
    const QString formato = QStringLiteral("#,0.00;-#,0.00");

    if (Layout != "LAYOUT_B" && Layout != "LAYOUT_C" && Layout != "LAYOUT_D" && Layout != "LAYOUT_E" && Layout != "LAYOUT_F") {
        // Layout A: one receipt per title.
        r.Title = QStringLiteral("Recibo");
        r.SetDataSet(&Q_Recibo_layoutA);
        report::Band& b = r.Detail();
        b.Height = 130;
        auto& titulo = b.AddLabel({0, 0, w, 9}, QStringLiteral("R E C I B O"));
        titulo.Font.pointSize = 16;
        titulo.Font.bold = true;
        titulo.Alignment = Qt::AlignHCenter | Qt::AlignTop;
        const struct {
            const char* rotulo;
            const char* campo;
        } valores[] = {{"VALOR .....................", "VALOR"}, {"ACRÉSCIMOS..........", "ACRESCIMOS"},
                       {"DESCONTOS...........", "DESCONTOS"}, {"LÍQUIDO...................", "VALOR_LIQUIDO"}};
        // The four amounts sit at 14, 20, 26 and 32 and are 5 high, so the last ends at 37, clear
        // of the payer sentence at 42.
        double y = 14;
        for (const auto& v : valores) {
            b.AddLabel({w - 90, y, 45, 5}, L(v.rotulo));
            b.AddLabel({w - 44, y, 8, 5}, QStringLiteral("R$"));
            auto& t = b.AddDataText({w - 36, y, 36, 5}, QString::fromLatin1(v.campo));
            t.DisplayFormat = formato;
            t.Alignment = Qt::AlignRight | Qt::AlignTop;
            y += 6;
        }
        b.AddDataText({0, 42, w, 6}, QStringLiteral("RECEBEMOS_DE"));
        b.AddLabel({0, 50, 35, 5}, QStringLiteral("A Importância de :"));
        // Evaluated for each printed title, so the words follow that row's net value. The box is
        // 12 high and wraps because a long amount may need more than one line.
        auto& ext = b.AddCalcText({36, 50, w - 36, 12}, [this](const report::PrintContext& c) {
            return QStringLiteral("(") + Extenso1.GetExtenso(c.value(QStringLiteral("VALOR_LIQUIDO")).toDouble()) + QStringLiteral(")");
        });
        ext.WordWrap = true;
        b.AddLabel({0, 64, 25, 5}, QStringLiteral("Referente a:"));
        b.AddDataText({26, 64, w - 26, 5}, QStringLiteral("NUMERO_TITULO"));
        const struct {
            const char* rotulo;
            const char* campo;
            double x;
        } banco[] = {{"BANCO", "BANCO", 0}, {"AGENCIA", "AGENCIA", 45}, {"C/ CORRENTE", "CONTA", 95}};
        // Each value starts 25 after its caption and is 20 wide: the bank number fills 25 to 45,
        // exactly where the next caption begins.
        for (const auto& c : banco) {
            b.AddLabel({c.x, 72, 25, 5}, QString::fromLatin1(c.rotulo)).Font.bold = true;
            b.AddDataText({c.x + 25, 72, 20, 5}, QString::fromLatin1(c.campo));
        }
        b.AddDataText({0, 82, w, 5}, QStringLiteral("NOME"));
        b.AddDataText({0, 88, w, 5}, QStringLiteral("ENDERECO"));
        b.AddDataText({0, 94, 80, 5}, QStringLiteral("CIDADE"));
        b.AddDataText({82, 94, 10, 5}, QStringLiteral("UF"));
        b.AddLabel({0, 100, 20, 5}, QStringLiteral("CNPJ/CPF:"));
        b.AddDataText({20, 100, 50, 5}, QStringLiteral("CGC"));
        b.AddLabel({80, 100, 15, 5}, QStringLiteral("FONE:"));
        b.AddDataText({95, 100, 50, 5}, QStringLiteral("FONE"));
        b.AddDataText({0, 110, w, 5}, QStringLiteral("DATA_PAGAMENTO_DESC"));
        b.AddLine({w - 90, 124}, {w, 124});
        return r;
    }

    // Layouts B to F: per payee and liquidation state, in one or two copies.
    r.Title = QStringLiteral("Recibo");
    r.SetDataSet(&Q_Recibo);
    // Layouts C and D speak of the payments made on the chosen date, F lists all payments and
    // words the declaration more fully; B and E show neither list. These two flags steer the rest
    // of the layout.
    const bool CD = Layout == "LAYOUT_C" || Layout == "LAYOUT_D";
    const bool F = Layout == "LAYOUT_F";
    const int vias = Layout == "LAYOUT_D" ? 1 : 2;
    report::Band& b = r.Detail();
    const double altura = 136;
    // Both copies share one band, so the payee's queries run once and the two copies show the same
    // figures.
    b.Height = altura * vias;
    // The amount and the phrase of C and D, and the payment lines of F, for this payee.
    auto frase = std::make_shared<QString>();
    // The print handlers outlive this function, so they share these holders by pointer; references
    // to locals would be left dangling. BeforePrint writes them and the calculated texts read
    // them.
    auto descricoes = std::make_shared<QStringList>();
    auto formas = std::make_shared<QStringList>();
    // Loads everything the current payee's receipt needs. The order matters under C and D:
    // FrasePagamento opens the history that DescricoesPagamento then walks. The payee is read from
    // Q_Recibo itself, so that query must stand on the row being printed.
    b.BeforePrint = [this, CD, F, frase, descricoes, formas](report::Band&, bool&) {
        const double fornecedor = Q_Recibo.FieldByName(QStringLiteral("CODIGO_FORNECEDOR")).AsFloat();
        if (CD) {
            *frase = FrasePagamento();
            *descricoes = DescricoesPagamento();
        }
        reabrePagamentos(fornecedor);
        // Emptied for each payee, otherwise the lines of earlier payees would pile up in the list.
        formas->clear();
        if (F)
            for (Q_FormaPagamento.First(); !Q_FormaPagamento.Eof(); Q_FormaPagamento.Next())
                *formas << Q_FormaPagamento.FieldByName(QStringLiteral("TIPO")).AsString().trimmed() + "  "
                               + Q_FormaPagamento.FieldByName(QStringLiteral("DOCUMENTO")).AsString().trimmed() + "  "
                               + Q_FormaPagamento.FieldByName(QStringLiteral("DATA")).AsString() + "  "
                               + Q_FormaPagamento.FieldByName(QStringLiteral("VALOR")).AsString();
    };
    // Layouts C and D show what was paid on the chosen date, the others all that was paid on the
    // payee's titles. The value is read at print time, after BeforePrint has refreshed it; the
    // second half of the mask gives a negative total its minus sign.
    auto valorMostrado = [this, CD](const report::PrintContext&) {
        const double v = CD ? v_valor_titulo : Q_Pagamento.FieldByName(QStringLiteral("VALOR_PAGO")).AsFloat();
        return data::formatFloat(QStringLiteral("#,0.00;-#,0.00"), v);
    };
    auto valorExtenso = [this, CD](const report::PrintContext&) {
        // The words say the amount the receipt shows.
        const double v = CD ? v_valor_titulo : Q_Pagamento.FieldByName(QStringLiteral("VALOR_PAGO")).AsFloat();
        return QStringLiteral("(") + Extenso1.GetExtenso(v) + QStringLiteral(")");
    };
    for (int via = 0; via < vias; ++via) {
        // Everything in a copy is placed relative to this offset: 0 for the first and 136 for the
        // second.
        const double y0 = via * altura;
        auto& cab = b.AddLabel({0, y0, 60, 8}, QStringLiteral("  Recibo"));
        cab.Font.pointSize = 15;
        cab.Font.bold = true;
        b.AddLabel({62, y0 + 2, 30, 5}, via == 0 ? QStringLiteral("1ª Via") : QStringLiteral("2ª Via"));
        b.AddLabel({w - 75, y0, 35, 5}, QStringLiteral("Valor Recebido"));
        b.AddLabel({w - 40, y0 + 6, 8, 5}, QStringLiteral("R$"));
        auto& v = b.AddCalcText({w - 32, y0 + 6, 32, 5}, valorMostrado);
        v.Alignment = Qt::AlignRight | Qt::AlignTop;
        v.Font.bold = true;
        if (!logo.isNull()) b.AddPicture({0, y0 + 10, 25, 14}).Image = logo;
        // The empty caption lets the city and postal code continue the address of the line above.
        // Six lines of 4.5 starting at y0 + 10 end at y0 + 37, before the declaration at y0 + 40.
        const struct {
            const char* rotulo;
            QString texto;
        } firma[] = {{"Empresa", empresa("RAZAO_SOCIAL")}, {"Filial", empresa("Filial")}, {"", empresa("Endereço")},
                     {"Fone/Fax", empresa("FAX")},        {"Inscr. Est.", empresa("INSCRICAO_ESTADUAL_FORMATADO")}, {"CNPJ", empresa("CGC_FORMATADO")}};
        double y = y0 + 10;
        for (const auto& f : firma) {
            b.AddLabel({28, y, 20, 4.5}, L(f.rotulo)).Font.pointSize = 7;
            b.AddLabel({48, y, 120, 4.5}, f.texto).Font.pointSize = 7;
            y += 4.5;
        }
        y = y0 + 40;
        const QString declaracao = F ? L("DECLARO, para os devidos fins de direito, ter recebido da empresa ") + empresa("RAZAO_SOCIAL") + ", CNPJ "
                                           + empresa("CGC_FORMATADO") + L(", Inscrição Estadual ") + empresa("INSCRICAO_ESTADUAL_FORMATADO")
                                     : L("DECLARO, para os devidos fins de direito, ter recebido da firma ") + empresa("RAZAO_SOCIAL");
        auto& d = b.AddLabel({0, y, w, 9}, declaracao);
        d.WordWrap = true;
        y += 10;
        b.AddLabel({0, y, 48, 5}, L("a importância líquida de R$"));
        auto& v2 = b.AddCalcText({48, y, 30, 5}, valorMostrado);
        v2.Font.bold = true;
        auto& ext = b.AddCalcText({80, y, w - 80, 10}, valorExtenso);
        ext.WordWrap = true;
        y += 11;
        // The C and D phrase depends on the payee's payments, so it is calculated while printing;
        // the other layouts carry a fixed sentence.
        if (CD) b.AddCalcText({0, y, w, 5}, [frase](const report::PrintContext&) { return *frase; });
        else b.AddLabel({0, y, w, 5}, L("referente ao pagamento do(s):"));
        y += 6;
        b.AddLabel({0, y, 22, 5}, L("Título(s):")).Font.bold = true;
        b.AddDataText({23, y, w - 23, 5}, QStringLiteral("NUMERO_TITULO"));
        y += 5;
        b.AddLabel({0, y, 28, 5}, L("Emissão(ões):")).Font.bold = true;
        b.AddDataText({29, y, w - 29, 5}, QStringLiteral("EMISSAO"));
        y += 5;
        if (Layout == "LAYOUT_E") {
            b.AddLabel({0, y, 30, 5}, L("Vencimento(s):")).Font.bold = true;
            b.AddDataText({31, y, w - 31, 5}, QStringLiteral("VENCIMENTO"));
            y += 5;
        }
        if (F) {
            b.AddLabel({0, y, 24, 5}, L("Observação:")).Font.bold = true;
            b.AddDataText({25, y, w - 25, 5}, QStringLiteral("OBSERVACAO"));
            y += 5;
        }
        if (CD || F) {
            b.AddLabel({0, y, 70, 5}, F ? L("Através das formas de Pagamento:") : L("Através das formas de pagamento:")).Font.bold = true;
            y += 5;
            // The list shows at most four payments in layout C and six in D and F; later ones are
            // left out of the text, although the amount still includes them.
            const int maximo = Layout == "LAYOUT_C" ? 4 : 6;
            auto& lista = b.AddCalcText({4, y, w - 4, 5.0 * maximo}, [descricoes, formas, F, maximo](const report::PrintContext&) {
                const QStringList& l = F ? *formas : *descricoes;
                return l.mid(0, maximo).join('\n');
            });
            lista.WordWrap = true;
            lista.Font.pointSize = 7;
            // Advances less than the box height because the list is set in a smaller type. In
            // layout C the step is 3.5 * 4 = 14, which brings the closing sentence to y0 + 96 and
            // the signature line to y0 + 116.
            y += 3.5 * maximo;
        }
        // Layout F gives full quittance only when the row's titles are settled; for open ones it
        // merely confirms the receipt. This is why Q_Recibo keeps settled and open titles of a
        // payee in separate rows. The other layouts print the full quittance in either case.
        auto& fecho = b.AddCalcText({0, y, w, 9}, [F](const report::PrintContext& c) {
            if (F && c.value(QStringLiteral("BAIXA_LIQUIDADA")).toDouble() == 0) return L("Por ser verdade, firmo o presente recibo. ");
            return L("Por ser verdade, firmo o presente recibo, dando ampla, geral e irrevogável quitação, nada mais tendo a receber. ");
        });
        fecho.WordWrap = true;
        y += 10;
        // The city is read while printing, so Q_Firma must be open by then; without a row the line
        // starts at the comma. The date arrives from the SQL already in words, as in "Campinas -
        // SP, 05 de Março de 2024" for layout F, while the others omit the state.
        b.AddCalcText({0, y, w, 5}, [this, F](const report::PrintContext& c) {
            const QString cidade = Q_Firma.Active() && !Q_Firma.IsEmpty()
                                       ? Q_Firma.FieldByName(F ? QStringLiteral("CIDADE_UF") : QStringLiteral("CIDADE")).AsString()
                                       : QString();
            return cidade + QStringLiteral(", ") + c.displayText(QStringLiteral("ATUAL_EMISSAO"));
        });
        y += 10;
        b.AddLine({w - 90, y}, {w, y});
        auto& ass = b.AddLabel({w - 90, y + 0.5, 90, 4.5}, QStringLiteral("Assinatura"));
        ass.Alignment = Qt::AlignHCenter | Qt::AlignTop;
        const struct {
            const char* rotulo;
            const char* campo;
        } recebedor[] = {{"Nome", "NOME"}, {"Endereço", "ENDERECO"}, {"Cidade", "CIDADE"}, {"CPF/CNPJ:", "CGC"}};
        // The payee's details stand to the left of the signature, starting 4 above its line. Their
        // values end at 21 + (w - 115) = w - 94, which leaves a gap of 4 before the line begins at
        // w - 90.
        double yr = y - 4;
        for (const auto& f : recebedor) {
            b.AddLabel({0, yr, 20, 4.5}, L(f.rotulo)).Font.pointSize = 7;
            b.AddDataText({21, yr, w - 115, 4.5}, QString::fromLatin1(f.campo)).Font.pointSize = 7;
            yr += 4.5;
        }
        // A thin separator between the copies, at 134 with two of them; the last copy, and so the
        // single one of layout D, gets none.
        if (via + 1 < vias) b.AddLine({0, y0 + altura - 2}, {w, y0 + altura - 2}, 0.1);
    }
    return r;
}

}  // namespace payables
