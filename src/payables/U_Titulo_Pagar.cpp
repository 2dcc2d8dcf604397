#include "payables/U_Titulo_Pagar.h"

#include "payables/U_Titulo_Pagar_DataPagamento.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"

#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/report/Band.h"
#include "platform/report/Elements.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Application.h"
#include "platform/ui/Color.h"
#include "platform/ui/Dialogs.h"

#include <QEvent>
#include <QHeaderView>

#include <functional>

namespace payables {

namespace data = platform::data;
namespace ui = platform::ui;
namespace report = platform::report;

TF_Titulo_Pagar* F_Titulo_Pagar = nullptr;
std::function<QDate()> TF_Titulo_Pagar::Hoje = [] { return U_NORVA::RetornaDataServidor().date(); };

namespace {

// Calls back when a mouse button is released over the watched widgets.
class SolturaDoMouse : public QObject {
public:
    SolturaDoMouse(QObject* parent, std::function<void()> f) : QObject(parent), f_(std::move(f)) {}
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonRelease && f_) f_();
        return QObject::eventFilter(o, e);
    }

private:
    std::function<void()> f_;
};


QString L(const char* s) { return QString::fromUtf8(s); }

void recusa(const char* mensagem, ui::MsgDlgType tipo)
{
    ui::MessageDlg(QString::fromUtf8(mensagem), tipo, ui::mbOK);
    throw data::Abort();
}

double numero(const QVariant& v) { return v.isNull() ? 0.0 : v.toDouble(); }

QVariant valor(const QString& sql, const ParametrosConsulta& params = {}) { return ValorConsulta(sql, params); }

// The search fields: caption, parameter, conversion ('T' text, 'N' number, 'D' date). The
// captions are the user's words, not the columns' names.
struct CampoPesquisa {
    const char* titulo;
    const char* parametro;
    char conversao;
};
const CampoPesquisa kCampos[] = {
    {"Número Título", "NUMERO_TITULO", 'T'},
    {"Chave", "CHAVE", 'N'},
    {"Espécie", "CODIGO_ESPECIE", 'T'},
    {"Número Título Banco", "NUMERO_TITULO_BANCO", 'T'},
    {"Favorecido", "FAVORECIDO", 'T'},
    {"Nome Fantasia Fornecedor", "NOME_FANTASIA", 'T'},
    {"Data Emissão", "DATA_EMISSAO", 'D'},
    {"Data Vencimento", "DATA_VENCIMENTO", 'D'},
    {"Data Baixa", "DATA_BAIXA", 'D'},
    {"Valor", "VALOR", 'N'},
    {"Código Fornecedor", "CODIGO_FORNECEDOR", 'T'},
    {"No. Ordem Venda", "NUMERO_ORDEM_VENDA", 'T'},
    {"No. Referência Frigorifico", "NUMERO_REFERENCIA_FRIGORIFICO", 'T'},
    {"No. Referência Cliente", "NUMERO_REFERENCIA_CLIENTE", 'T'},
};

const QStringList kOperadoresTexto = {"Contendo", "Iniciado", "Finalizado", "=", "<", "<=", ">", ">=", "<>"};
const QStringList kOperadoresValor = {"=", "<", "<=", ">", ">=", "<>"};

// The conditions every branch of the sales-order subquery repeats, and the outer query too.
// Each section stands on a line of its own: a search rewrites the operator of its line.
const char* const kSecoesComuns = R"(
   /*CRITERIO-A(I)*/ AND T.DATA_BAIXA IS NULL /*CRITERIO-A(F)*/
   /*CRITERIO-B(I)*/ AND T.DATA_VENCIMENTO >= :HOJE /*CRITERIO-B(F)*/
   /*CRITERIO-C(I)*/ AND T.DATA_VENCIMENTO < :HOJE /*CRITERIO-C(F)*/
   /*CRITERIO-D(I)*/ AND T.DATA_BAIXA > TO_DATE('01/01/1500', 'DD/MM/YYYY') /*CRITERIO-D(F)*/
   /*CRITERIO-U(I)*/ AND T.USUARIO_CRIACAO = :USUARIO /*CRITERIO-U(F)*/
   /*CRITERIO-U2(I)*/ AND EXISTS (SELECT 1 FROM NORVA_FIN.ESPECIE_TITULO_USUARIO EU WHERE EU.ID_ESPECIE_TITULO = T.SEQUENCIAL_ESPECIE_TITULO AND EU.USUARIO = :USUARIO) /*CRITERIO-U2(F)*/
   /*CRITERIO-E(I)*/ AND T.CODIGO_EMPRESA = :EMPRESA /*CRITERIO-E(F)*/
   /*CRITERIO-F(I)*/ AND (T.DATA_VENCIMENTO >= :HOJE OR T.DATA_BAIXA > TO_DATE('01/01/1500', 'DD/MM/YYYY')) /*CRITERIO-F(F)*/
   /*CRITERIO-00(I)*/ AND T.NUMERO_TITULO = :NUMERO_TITULO /*CRITERIO-00(F)*/
   /*CRITERIO-01(I)*/ AND T.SEQUENCIAL_TITULO_PAGAR = :CHAVE /*CRITERIO-01(F)*/
   /*CRITERIO-02(I)*/ AND (SELECT ES.CODIGO_ESPECIE FROM NORVA_FIN.ESPECIE_TITULO ES WHERE ES.SEQUENCIAL_ESPECIE_TITULO = T.SEQUENCIAL_ESPECIE_TITULO) = :CODIGO_ESPECIE /*CRITERIO-02(F)*/
   /*CRITERIO-03(I)*/ AND T.NUMERO_TITULO_BANCO = :NUMERO_TITULO_BANCO /*CRITERIO-03(F)*/
   /*CRITERIO-04(I)*/ AND (SELECT FO.RAZAO_SOCIAL FROM NORVA_MAT.FORNECEDOR FO WHERE FO.CODIGO_FORNECEDOR = T.CODIGO_FORNECEDOR) = :FAVORECIDO /*CRITERIO-04(F)*/
   /*CRITERIO-05(I)*/ AND (SELECT FO.NOME_FANTASIA FROM NORVA_MAT.FORNECEDOR FO WHERE FO.CODIGO_FORNECEDOR = T.CODIGO_FORNECEDOR) = :NOME_FANTASIA /*CRITERIO-05(F)*/
   /*CRITERIO-06(I)*/ AND TRUNC(T.DATA_EMISSAO) = :DATA_EMISSAO /*CRITERIO-06(F)*/
   /*CRITERIO-07(I)*/ AND TRUNC(T.DATA_VENCIMENTO) = :DATA_VENCIMENTO /*CRITERIO-07(F)*/
   /*CRITERIO-08(I)*/ AND TRUNC(T.DATA_BAIXA) = :DATA_BAIXA /*CRITERIO-08(F)*/
   /*CRITERIO-09(I)*/ AND T.VALOR = :VALOR /*CRITERIO-09(F)*/
   /*CRITERIO-10(I)*/ AND TO_CHAR(T.CODIGO_FORNECEDOR) = :CODIGO_FORNECEDOR /*CRITERIO-10(F)*/
   /*CRITERIO-R(I)*/ AND T.DATA_BAIXA IS NULL AND EXISTS (SELECT 1 FROM NORVA_FIN.ITEM_PAGAMENTO_ELETRONICO IPE WHERE IPE.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND IPE.RETORNO IS NULL) /*CRITERIO-R(F)*/
   AND T.CODIGO_EMPRESA IN (SELECT EP.CODIGO_EMPRESA FROM NORVA.EMPRESAS_PERMITIDAS EP)
   AND T.CODIGO_EMPRESA_LOCAL IN (SELECT EP.CODIGO_EMPRESA FROM NORVA.EMPRESAS_PERMITIDAS EP))";

// The rate of a title: the exchange contract's for a contract title, else the index's today.
const char* const kTaxa =
    "(CASE WHEN T.ORIGEM = 'T' AND CC.VALOR_CAMBIO IS NOT NULL THEN CC.VALOR_CAMBIO "
    "ELSE NORVA_FIN.VALOR_INDICE(T.CODIGO_INDICE, :HOJE) END)";

}  // namespace

QVariant ValorConsulta(const QString& Sql, const ParametrosConsulta& Parametros)
{
    data::Query q;
    q.SQL.SetText(Sql);
    for (const auto& [nome, v] : Parametros) q.ParamByName(nome).setValue(v);
    q.Open();
    return q.IsEmpty() ? QVariant() : q.Fields(0).AsVariant();
}

QStringList SecoesTituloPagar()
{
    QStringList s = {"CRITERIO-A", "CRITERIO-B", "CRITERIO-C", "CRITERIO-D", "CRITERIO-U", "CRITERIO-U2",
                     "CRITERIO-E", "CRITERIO-F", "CRITERIO-R"};
    for (int i = 0; i <= 13; ++i) s << QStringLiteral("CRITERIO-%1").arg(i, 2, 10, QChar('0'));
    return s;
}

QStringList SecoesStatus(const QString& A, const QString& L, const QString& V)
{
    const QString k = A + L + V;
    if (k == "SNN") return {"CRITERIO-A", "CRITERIO-B"};
    if (k == "SSN") return {"CRITERIO-F"};
    if (k == "SNS") return {"CRITERIO-A"};
    if (k == "NSN") return {"CRITERIO-D"};
    if (k == "NSS") return {"CRITERIO-C"};
    if (k == "NNS") return {"CRITERIO-A", "CRITERIO-C"};
    return {};
}

QString ValorPesquisa(const QString& Texto, int Caixa, const QString& Operador)
{
    QString v = Texto.trimmed();
    if (Caixa == 0) v = v.toUpper();
    else if (Caixa == 1) v = v.toLower();
    if (Operador == "Contendo") return '%' + v + '%';
    if (Operador == "Iniciado") return v + '%';
    if (Operador == "Finalizado") return '%' + v;
    return v;
}

QString SqlTituloPagar()
{
    QString s = R"(SELECT /*PRG #4043*/
       T.SEQUENCIAL_TITULO_PAGAR, T.CODIGO_OBJETO_CUSTO, T.CODIGO_EMPENHO, T.CODIGO_FORNECEDOR, T.DATA_EMISSAO,
       T.DATA_VENCIMENTO_ORIGINAL, T.DATA_VENCIMENTO, T.VALOR, T.NUMERO_TITULO, T.MULTA, T.MORA_DIARIA, T.DESCONTO,
       T.DATA_DESCONTO, T.DATA_BAIXA, T.VALOR_PAGO, T.SEQUENCIAL_ESPECIE_TITULO, T.ORIGEM, T.JUSTIFICATIVA,
       T.USUARIO_BAIXA, T.ABATIMENTO, T.DESPESAS, T.CODIGO_EMPRESA, T.CODIGO_INDICE, T.NUMERO_TITULO_BANCO,
       T.CODIGO_TIPO_BAIXA, T.NUMERO_RECNO_DATAFLEX, T.CODIGO_USUARIO, T.CODIGO_BANCO, T.DESCONTO_DIARIO,
       T.SEQUENCIAL_NOTA_ENTRADA, T.JUROS_MULTA, T.JUROS_MORA, T.FINALIDADE_CHEQUE, T.OBSERVACAO, T.FINALIDADE_TITULO,
       T.CODIGO_REPRESENTANTE, T.CODIGO_CLIENTE, T.PEDIDO_CHEQUE, T.CODIGO_BANCO_FORNECEDOR, T.CODIGO_AGENCIA_FORNECEDOR,
       T.DIGITO_AGENCIA_FORNECEDOR, T.CONTA_CORRENTE_FORNECEDOR, T.DIGITO_CONTA_FORNECEDOR, T.NOSSO_NUMERO,
       T.ANO_NOSSO_NUMERO, T.STATUS_PAGFOR, T.DATA_BAIXA_PAGFOR, T.CARTEIRA, T.VALOR_DOCUMENTO, T.FATOR_VENCIMENTO,
       T.MODALIDADE_PAGAMENTO, T.CAMPO_LIVRE, T.FINALIDADE_DOC, T.DIGITO_CODIGO_BARRA, T.TIPO_DOCUMENTO,
       T.USUARIO_APROVACAO_PAGTO, T.DATA_APROVACAO_PAGTO, T.INSTRUCAO, T.ID_CONTRATO, T.VALOR_JUROS, T.SITUACAO_APROVACAO,
       T.DOCUMENTO, T.USUARIO_CRIACAO, T.CODIGO_EMPRESA_LOCAL, T.TIPO_CONTA, T.USUARIO_REDIRECIONAMENTO,
       T.DATA_INTEGRACAO, T.DATA_ENVIO, T.DATA_CRIACAO, T.RAZAO_SOCIAL_FAVORECIDO, T.TIPO_PESSOA_FAVORECIDO,
       T.CNPJ_CPF_FAVORECIDO, T.VALOR_CARTEIRA, T.EXCLUIR_FLUXO_CAIXA, T.DATA_REDIRECIONAMENTO, T.TAXA_BOLETO,
       T.TIPO_DESCONTO, T.DATA_FECHAMENTO_CAMBIO, T.VALOR_FECHAMENTO_CAMBIO, T.COMPRA_GADO_APROVADA,
       T.ID_INTEGRACAO_CONTABIL, T.ID_BOLETIM_OCORRENCIA_DEV, T.ID_BOLETIM_OCORRENCIA_GNRE,
       T.SEQUENCIAL_TRIBUTACAO_ENTRADA, T.CODIGO_FAVORECIDO, T.ID_CTE_VIAGEM, T.TITULO_ICMS_FRETE,
       T.ID_ADIANTAMENTO_FORNECEDOR, T.PAGAMENTO_ANTECIPADO_LIBERADO, T.SEQUENCIAL_ROMANEIO, T.OBSERVACAO_PAGFOR,
       T.ID_CONTA_CORRENTE_ENTIDADE, T.ID_CONTRATO_CAMBIO, T.ID_ORDEM_VENDA,
       CASE WHEN T.CODIGO_INDICE <> CFG.MOEDA_NACIONAL THEN T.VALOR * @TAXA ELSE T.VALOR END VALOR_TITULO,
       @TAXA VALOR_CAMBIO,
       NORVA_FIN.VALOR_INDICE(T.CODIGO_INDICE, :HOJE) COTACAO_HOJE,
       TO_CHAR(:HOJE, 'DD/MM/YYYY') || ' - ' || TO_CHAR(NORVA_FIN.VALOR_INDICE(T.CODIGO_INDICE, :HOJE), 'FM9990D000') COTACAO_DIA,
       NORVA_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO(T.SEQUENCIAL_TITULO_PAGAR, :HOJE) VALOR_LIQUIDO,
       CASE WHEN T.CODIGO_INDICE <> CFG.MOEDA_NACIONAL
            THEN (T.VALOR - ROUND(NORVA_FIN.PKG_TITULO_PAGAR.VALOR_LIQUIDADO(T.SEQUENCIAL_TITULO_PAGAR, :HOJE, T.CODIGO_INDICE), 2))
                 * NORVA_FIN.VALOR_INDICE(T.CODIGO_INDICE, :HOJE)
            ELSE NORVA_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO(T.SEQUENCIAL_TITULO_PAGAR, :HOJE) END VALOR_ATUALIZADO,
       CASE WHEN T.CODIGO_INDICE <> CFG.MOEDA_NACIONAL
            THEN T.VALOR - ROUND(NORVA_FIN.PKG_TITULO_PAGAR.VALOR_LIQUIDADO(T.SEQUENCIAL_TITULO_PAGAR, :HOJE, T.CODIGO_INDICE), 2)
            ELSE NORVA_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO(T.SEQUENCIAL_TITULO_PAGAR, :HOJE)
                 / NORVA_FIN.VALOR_INDICE(T.CODIGO_INDICE, :HOJE) END VALOR_ATUALIZADO_DOLAR,
       ROUND(NORVA_FIN.PKG_TITULO_PAGAR.VALOR_LIQUIDADO(T.SEQUENCIAL_TITULO_PAGAR, :HOJE, T.CODIGO_INDICE), 2) VALOR_LIQUIDO_DOLAR,
       NORVA_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO(T.SEQUENCIAL_TITULO_PAGAR, :HOJE) VALOR_ABERTO,
       T.VALOR VALOR_TOTAL,
       ET.CODIGO_ESPECIE, ET.DESCRICAO DESCRICAO_ESPECIE_TITULO,
       F.RAZAO_SOCIAL FAVORECIDO,
       I.MASCARA, I.CIFRA, I.DESCRICAO DESCRICAO_INDICE,
       CASE WHEN T.CODIGO_CLIENTE IS NOT NULL THEN C.CGC ELSE F.CGC END CGC_FORNECEDOR,
       CASE WHEN T.CODIGO_CLIENTE IS NOT NULL THEN C.RAZAO_SOCIAL ELSE F.RAZAO_SOCIAL END RAZAO_SOCIAL_FORNECEDOR,
       CASE WHEN T.CODIGO_CLIENTE IS NOT NULL THEN CASE WHEN LENGTH(C.CGC) = 11 THEN 'F' ELSE 'J' END
            ELSE F.TIPO_PESSOA END TIPO_PESSOA_FORNECEDOR,
       CASE WHEN T.CODIGO_CLIENTE IS NOT NULL THEN T.CODIGO_CLIENTE ELSE T.CODIGO_FORNECEDOR END CODIGO_CLIENTE_FORNECEDOR,
       (SELECT MAX(AP.USUARIO) FROM NORVA_FIN.TITULO_PAGAR_APROVACAO AP WHERE AP.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND AP.TIPO = 'V'
           AND AP.DATA = (SELECT MAX(A2.DATA) FROM NORVA_FIN.TITULO_PAGAR_APROVACAO A2 WHERE A2.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND A2.TIPO = 'V')) USUARIO_VISTO,
       (SELECT TO_CHAR(MAX(AP.DATA), 'DD/MM/YYYY HH24:MI:SS') FROM NORVA_FIN.TITULO_PAGAR_APROVACAO AP WHERE AP.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND AP.TIPO = 'V') DATA_VISTO,
       (SELECT MAX(AP.USUARIO) FROM NORVA_FIN.TITULO_PAGAR_APROVACAO AP WHERE AP.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND AP.TIPO = 'A'
           AND AP.DATA = (SELECT MAX(A2.DATA) FROM NORVA_FIN.TITULO_PAGAR_APROVACAO A2 WHERE A2.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND A2.TIPO = 'A')) USUARIO_APROVACAO,
       (SELECT TO_CHAR(MAX(AP.DATA), 'DD/MM/YYYY HH24:MI:SS') FROM NORVA_FIN.TITULO_PAGAR_APROVACAO AP WHERE AP.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND AP.TIPO = 'A') DATA_APROVACAO,
       (SELECT COUNT(*) FROM NORVA_FIN.TITULO_PAGAR_APROVACAO AP WHERE AP.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND AP.TIPO = 'A') EXISTE_APROVACAO,
       (SELECT COUNT(*) FROM NORVA_FIN.TITULO_PAGAR_APROVACAO AP WHERE AP.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND AP.TIPO = 'V') EXISTE_VISTO,
       F.CODIGO_BANCO CODIGO_BANCO_F, F.CODIGO_AGENCIA CODIGO_AGENCIA_F, F.DIGITO_AGENCIA DIGITO_AGENCIA_F,
       F.CONTA_CORRENTE CONTA_CORRENTE_F, F.DIGITO_CONTA_CORRENTE DIGITO_CONTA_CORRENTE_F, F.NOME_FANTASIA NOME_FANTASIA_FORNECEDOR,
       FF.RAZAO_SOCIAL RAZAO_FAVORECIDO,
       EMP.RAZAO_SOCIAL RAZAO_SOCIAL_EMPRESA, LOC.RAZAO_SOCIAL RAZAO_SOCIAL_LOCAL,
       B.NOME NOME_BANCO,
       DECODE(T.SITUACAO_APROVACAO, 'N', 'Pendente', 'V', 'Vistado', 'A', 'Aprovado', 'R', 'Não Aprovado') SITUACAO,
       CASE WHEN T.DATA_BAIXA IS NULL AND EXISTS (SELECT 1 FROM NORVA_FIN.ITEM_PAGAMENTO_ELETRONICO IPE
                 WHERE IPE.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND IPE.RETORNO IS NULL) THEN 1 ELSE 0 END RETORNO,
       TO_CHAR(T.DATA_REDIRECIONAMENTO, 'DD/MM/YYYY HH24:MI:SS') DATA_HORA_REDIRECIONAMENTO,
       DECODE(T.TIPO_DESCONTO, 'P', '%', 'V', '$') DESC_TIPO_DESCONTO,
       CASE WHEN (SELECT COUNT(DISTINCT M.DESCRICAO_MODALIDADE) FROM NORVA_FIN.TITULO_PAGAR_MODALIDADE M
                   WHERE M.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR) > 1 THEN 'DIVERSAS'
            ELSE (SELECT MAX(M.DESCRICAO_MODALIDADE) FROM NORVA_FIN.TITULO_PAGAR_MODALIDADE M
                   WHERE M.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR) END DESCRICAO_MODALIDADE_PAGAMENTO,
       PG.CODIGO_BANCO_PAGAMENTO, PG.CODIGO_AGENCIA_PAGAMENTO, PG.NUMERO_CONTA_PAGAMENTO, PG.DOCUMENTO_PAGAMENTO,
       (SELECT COUNT(*) FROM NORVA_FIN.CONTRATO_CAMBIO_TITULO CT WHERE CT.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR) CONTRATO_CAMBIO,
       OV.NUMERO_ORDEM_VENDA, OV.NUMERO_REFERENCIA_FRIGORIFICO, OV.NUMERO_REFERENCIA_CLIENTE,
       NVL(FCCE.CGC, T.CNPJ_CPF_FAVORECIDO) CGC_FAVORECIDO,
       NVL(CCE.CODIGO_BANCO, FCCE.CODIGO_BANCO) || '-' || BCCE.NOME BANCO_FAV,
       NVL(CCE.AGENCIA, FCCE.CODIGO_AGENCIA) || '-' || NVL(CCE.DIGITO_AGENCIA, FCCE.DIGITO_AGENCIA) CODIGO_AGENCIA_FAV,
       NVL(CCE.CONTA, FCCE.CONTA_CORRENTE) || '-' || NVL(CCE.DIGITO_CONTA, FCCE.DIGITO_CONTA_CORRENTE) CONTA_CORRENTE_FAV,
       NVL(CCE.TIPO_PESSOA_FAVORECIDO, FCCE.TIPO_PESSOA) TIPO_PESSOA_FAVORECIDO_CCE,
       NVL(CCE.CODIGO_BANCO, FCCE.CODIGO_BANCO) CODIGO_BANCO_FAVORECIDO_CCE,
       NVL(CCE.CONTA, FCCE.CONTA_CORRENTE) CONTA_FAVORECIDO_CCE,
       NVL(CCE.DIGITO_CONTA, FCCE.DIGITO_CONTA_CORRENTE) DIGITO_CONTA_FAVORECIDO_CCE,
       NVL(CCE.AGENCIA, FCCE.CODIGO_AGENCIA) AGENCIA_FAVORECIDO_CCE,
       NVL(CCE.DIGITO_AGENCIA, FCCE.DIGITO_AGENCIA) DIGITO_AGENCIA_CCE,
       :ABERTO P_ABERTO, :VENCIDO P_VENCIDO, :LIQUIDADO P_LIQUIDADO, :CHAVE P_CHAVE, :HOJE P_HOJE, :USUARIO USUARIO,
       :EMPRESA P_EMPRESA, :NUMERO_TITULO P_NUMERO_TITULO, :CODIGO_ESPECIE P_CODIGO_ESPECIE,
       :NUMERO_TITULO_BANCO P_NUMERO_TITULO_BANCO, :FAVORECIDO P_FAVORECIDO, :NOME_FANTASIA P_NOME_FANTASIA,
       :DATA_EMISSAO P_DATA_EMISSAO, :DATA_VENCIMENTO P_DATA_VENCIMENTO, :DATA_BAIXA P_DATA_BAIXA, :VALOR P_VALOR,
       :RETORNO_PAGFOR P_RETORNO_PAGFOR, :NUMERO_ORDEM_VENDA P_NUMERO_ORDEM_VENDA,
       :NUMERO_REFERENCIA_FRIGORIFICO P_NUMERO_REF_FRIGORIFICO, :NUMERO_REFERENCIA_CLIENTE P_NUMERO_REFERENCIA_CLIENTE,
       :CODIGO_FORNECEDOR P_CODIGO_FORNECEDOR
  FROM NORVA_FIN.TITULO_PAGAR T
  JOIN NORVA.CONFIG_NORVA CFG ON 1 = 1
  JOIN NORVA_FIN.INDICE I ON I.CODIGO_INDICE = T.CODIGO_INDICE
  JOIN NORVA_FIN.ESPECIE_TITULO ET ON ET.SEQUENCIAL_ESPECIE_TITULO = T.SEQUENCIAL_ESPECIE_TITULO
  JOIN NORVA_FIS.EMPRESA EMP ON EMP.CODIGO_EMPRESA = T.CODIGO_EMPRESA
  JOIN NORVA_FIS.EMPRESA LOC ON LOC.CODIGO_EMPRESA = T.CODIGO_EMPRESA_LOCAL
  LEFT JOIN NORVA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = T.CODIGO_FORNECEDOR
  LEFT JOIN NORVA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = T.CODIGO_CLIENTE
  LEFT JOIN NORVA_FIN.BANCO B ON B.CODIGO_BANCO = T.CODIGO_BANCO
  LEFT JOIN NORVA_MAT.FORNECEDOR FF ON FF.CODIGO_FORNECEDOR = T.CODIGO_FAVORECIDO
  LEFT JOIN NORVA_FIN.CONTRATO_CAMBIO CC ON CC.ID_CONTRATO_CAMBIO = T.ID_CONTRATO_CAMBIO
  LEFT JOIN NORVA_FIN.CONTA_CORRENTE_ENTIDADE CCE ON CCE.ID_CONTA_CORRENTE_ENTIDADE = T.ID_CONTA_CORRENTE_ENTIDADE
  LEFT JOIN NORVA_MAT.FORNECEDOR FCCE ON FCCE.ID_ENTIDADE = CCE.ID_ENTIDADE_FAVORECIDO
  LEFT JOIN NORVA_FIN.BANCO BCCE ON BCCE.CODIGO_BANCO = NVL(CCE.CODIGO_BANCO, FCCE.CODIGO_BANCO)
  LEFT JOIN (SELECT PT.SEQUENCIAL_TITULO_PAGAR,
                    CASE WHEN COUNT(DISTINCT AG.CODIGO_BANCO) > 1 THEN 'DIVERSOS' ELSE TO_CHAR(MAX(AG.CODIGO_BANCO)) END CODIGO_BANCO_PAGAMENTO,
                    CASE WHEN COUNT(DISTINCT AG.CODIGO_AGENCIA) > 1 THEN 'DIVERSAS' ELSE MAX(AG.CODIGO_AGENCIA) END CODIGO_AGENCIA_PAGAMENTO,
                    CASE WHEN COUNT(DISTINCT CO.NUMERO_CONTA) > 1 THEN 'DIVERSAS' ELSE MAX(CO.NUMERO_CONTA) END NUMERO_CONTA_PAGAMENTO,
                    CASE WHEN COUNT(DISTINCT MB.ESPECIE || MB.DOCUMENTO) > 1 THEN 'DIVERSOS'
                         ELSE MAX('(' || MB.ESPECIE || ') ' || MB.DOCUMENTO) END DOCUMENTO_PAGAMENTO
               FROM NORVA_FIN.PAGAMENTO_TITULO PT
               JOIN NORVA_FIN.MOVIMENTO_BANCARIO MB ON MB.ID_MOVIMENTO_BANCARIO = PT.ID_MOVIMENTO_BANCARIO
               JOIN NORVA_FIN.CONTA_CORRENTE CO ON CO.ID_CONTA_CORRENTE = MB.ID_CONTA_CORRENTE
               JOIN NORVA_FIN.AGENCIA AG ON AG.ID_AGENCIA = CO.ID_AGENCIA
              GROUP BY PT.SEQUENCIAL_TITULO_PAGAR) PG ON PG.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR
  LEFT JOIN (SELECT X.SEQUENCIAL_TITULO_PAGAR,
                    CASE WHEN COUNT(DISTINCT X.ID_ORDEM_VENDA) > 1 THEN 'DIVERSAS'
                         ELSE SUBSTR(TO_CHAR(MAX(X.ID_ORDEM_VENDA)), 1, 100) END NUMERO_ORDEM_VENDA,
                    CASE WHEN COUNT(DISTINCT X.NUMERO_REFERENCIA_FRIGORIFICO) > 1 THEN 'DIVERSAS'
                         ELSE SUBSTR(MAX(X.NUMERO_REFERENCIA_FRIGORIFICO), 1, 100) END NUMERO_REFERENCIA_FRIGORIFICO,
                    CASE WHEN COUNT(DISTINCT X.NUMERO_REFERENCIA_CLIENTE) > 1 THEN 'DIVERSAS'
                         ELSE SUBSTR(MAX(X.NUMERO_REFERENCIA_CLIENTE), 1, 100) END NUMERO_REFERENCIA_CLIENTE
               FROM (SELECT T.SEQUENCIAL_TITULO_PAGAR, O.ID_ORDEM_VENDA, O.NUMERO_REFERENCIA_FRIGORIFICO, O.NUMERO_REFERENCIA_CLIENTE
                       FROM NORVA_FIN.TITULO_PAGAR T
                       JOIN NORVA_MAT.NOTA_ENTRADA_INVOICE NI ON NI.SEQUENCIAL_NOTA_ENTRADA = T.SEQUENCIAL_NOTA_ENTRADA
                       JOIN NORVA_VEN.INVOICE IV ON IV.ID_INVOICE = NI.ID_INVOICE
                       JOIN NORVA_VEN.ORDEM_VENDA O ON O.ID_ORDEM_VENDA = IV.ID_ORDEM_VENDA
                      WHERE NOT EXISTS (SELECT 1 FROM NORVA_MAT.VENCIMENTOS_NOTA VN WHERE VN.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR)@SECOES
                     UNION ALL
                     SELECT T.SEQUENCIAL_TITULO_PAGAR, O.ID_ORDEM_VENDA, O.NUMERO_REFERENCIA_FRIGORIFICO, O.NUMERO_REFERENCIA_CLIENTE
                       FROM NORVA_FIN.TITULO_PAGAR T
                       JOIN NORVA_MAT.VENCIMENTOS_NOTA VN ON VN.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR
                       JOIN NORVA_MAT.NOTA_ENTRADA_INVOICE NI ON NI.SEQUENCIAL_NOTA_ENTRADA = VN.SEQUENCIAL_NOTA_ENTRADA
                       JOIN NORVA_VEN.INVOICE IV ON IV.ID_INVOICE = NI.ID_INVOICE
                       JOIN NORVA_VEN.ORDEM_VENDA O ON O.ID_ORDEM_VENDA = IV.ID_ORDEM_VENDA
                      WHERE 1 = 1@SECOES) X
              GROUP BY X.SEQUENCIAL_TITULO_PAGAR) OV ON OV.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR
 WHERE 1 = 1@SECOES
   /*CRITERIO-11(I)*/ AND OV.NUMERO_ORDEM_VENDA = :NUMERO_ORDEM_VENDA /*CRITERIO-11(F)*/
   /*CRITERIO-12(I)*/ AND OV.NUMERO_REFERENCIA_FRIGORIFICO = :NUMERO_REFERENCIA_FRIGORIFICO /*CRITERIO-12(F)*/
   /*CRITERIO-13(I)*/ AND OV.NUMERO_REFERENCIA_CLIENTE = :NUMERO_REFERENCIA_CLIENTE /*CRITERIO-13(F)*/
 ORDER BY T.DATA_VENCIMENTO, T.SEQUENCIAL_TITULO_PAGAR)";
    s.replace("@TAXA", QString::fromLatin1(kTaxa));
    s.replace("@SECOES", QString::fromUtf8(kSecoesComuns));
    return s;
}

QString SqlEmpresaTitulo()
{
    return QStringLiteral(R"(SELECT /*PRG #4043*/ * FROM (
SELECT CODIGO_EMPRESA, '(' || TRIM(TO_CHAR(CODIGO_EMPRESA, '00')) || ') ' || RAZAO_SOCIAL RAZAO_SOCIAL
  FROM NORVA_FIS.EMPRESA
 WHERE NORVA.PERMISSAO_EMPRESA(CODIGO_EMPRESA) = 1
UNION ALL
SELECT 0 CODIGO_EMPRESA, '<Todas>' RAZAO_SOCIAL FROM DUAL)
ORDER BY RAZAO_SOCIAL)");
}

void PreparaUpdateTituloPagar(data::UpdateSql& Upd)
{
    // Charges left empty are stored as 0 and an empty bank number as "."; dates lose their time.
    Upd.ModifySQL.SetText(R"(UPDATE /*PRG #4043*/ NORVA_FIN.TITULO_PAGAR SET
       CODIGO_OBJETO_CUSTO = :CODIGO_OBJETO_CUSTO, CODIGO_EMPENHO = :CODIGO_EMPENHO, CODIGO_FORNECEDOR = :CODIGO_FORNECEDOR,
       DATA_EMISSAO = TRUNC(:DATA_EMISSAO), DATA_VENCIMENTO_ORIGINAL = TRUNC(:DATA_VENCIMENTO_ORIGINAL),
       DATA_VENCIMENTO = TRUNC(:DATA_VENCIMENTO), VALOR = :VALOR, NUMERO_TITULO = :NUMERO_TITULO,
       MULTA = NVL(:MULTA, 0), MORA_DIARIA = NVL(:MORA_DIARIA, 0), DESCONTO = :DESCONTO, DATA_DESCONTO = TRUNC(:DATA_DESCONTO),
       SEQUENCIAL_ESPECIE_TITULO = :SEQUENCIAL_ESPECIE_TITULO, ORIGEM = :ORIGEM, ABATIMENTO = NVL(:ABATIMENTO, 0),
       DESPESAS = NVL(:DESPESAS, 0), CODIGO_EMPRESA = :CODIGO_EMPRESA, CODIGO_INDICE = :CODIGO_INDICE,
       NUMERO_TITULO_BANCO = NVL(:NUMERO_TITULO_BANCO, '.'), CODIGO_BANCO = :CODIGO_BANCO,
       DESCONTO_DIARIO = NVL(:DESCONTO_DIARIO, 0), JUROS_MULTA = NVL(:JUROS_MULTA, 0), JUROS_MORA = NVL(:JUROS_MORA, 0),
       OBSERVACAO = :OBSERVACAO, CODIGO_BANCO_FORNECEDOR = :CODIGO_BANCO_FORNECEDOR,
       CODIGO_AGENCIA_FORNECEDOR = :CODIGO_AGENCIA_FORNECEDOR, DIGITO_AGENCIA_FORNECEDOR = :DIGITO_AGENCIA_FORNECEDOR,
       CONTA_CORRENTE_FORNECEDOR = :CONTA_CORRENTE_FORNECEDOR, DIGITO_CONTA_FORNECEDOR = :DIGITO_CONTA_FORNECEDOR,
       NOSSO_NUMERO = :NOSSO_NUMERO, CARTEIRA = :CARTEIRA, VALOR_DOCUMENTO = :VALOR_DOCUMENTO,
       FATOR_VENCIMENTO = :FATOR_VENCIMENTO, MODALIDADE_PAGAMENTO = :MODALIDADE_PAGAMENTO, CAMPO_LIVRE = :CAMPO_LIVRE,
       FINALIDADE_DOC = :FINALIDADE_DOC, DIGITO_CODIGO_BARRA = :DIGITO_CODIGO_BARRA, TIPO_DOCUMENTO = :TIPO_DOCUMENTO,
       INSTRUCAO = :INSTRUCAO, ID_CONTRATO = :ID_CONTRATO, VALOR_JUROS = NVL(:VALOR_JUROS, 0), DOCUMENTO = :DOCUMENTO,
       USUARIO_CRIACAO = :USUARIO_CRIACAO, CODIGO_EMPRESA_LOCAL = :CODIGO_EMPRESA_LOCAL, TIPO_CONTA = :TIPO_CONTA,
       RAZAO_SOCIAL_FAVORECIDO = :RAZAO_SOCIAL_FAVORECIDO, TIPO_PESSOA_FAVORECIDO = :TIPO_PESSOA_FAVORECIDO,
       CNPJ_CPF_FAVORECIDO = :CNPJ_CPF_FAVORECIDO, VALOR_CARTEIRA = :VALOR_CARTEIRA, TAXA_BOLETO = :TAXA_BOLETO,
       TIPO_DESCONTO = :TIPO_DESCONTO, DATA_FECHAMENTO_CAMBIO = TRUNC(:DATA_FECHAMENTO_CAMBIO),
       VALOR_FECHAMENTO_CAMBIO = NVL(:VALOR_FECHAMENTO_CAMBIO, 0), COMPRA_GADO_APROVADA = :COMPRA_GADO_APROVADA,
       ID_BOLETIM_OCORRENCIA_DEV = :ID_BOLETIM_OCORRENCIA_DEV, ID_BOLETIM_OCORRENCIA_GNRE = :ID_BOLETIM_OCORRENCIA_GNRE,
       SEQUENCIAL_TRIBUTACAO_ENTRADA = :SEQUENCIAL_TRIBUTACAO_ENTRADA, CODIGO_FAVORECIDO = :CODIGO_FAVORECIDO,
       ID_CTE_VIAGEM = :ID_CTE_VIAGEM, OBSERVACAO_PAGFOR = :OBSERVACAO_PAGFOR,
       ID_CONTA_CORRENTE_ENTIDADE = :ID_CONTA_CORRENTE_ENTIDADE, ID_CONTRATO_CAMBIO = :ID_CONTRATO_CAMBIO,
       ID_ORDEM_VENDA = :ID_ORDEM_VENDA
 WHERE SEQUENCIAL_TITULO_PAGAR = :OLD_SEQUENCIAL_TITULO_PAGAR)");
    Upd.InsertSQL.SetText(R"(INSERT /*PRG #4043*/ INTO NORVA_FIN.TITULO_PAGAR
      (SEQUENCIAL_TITULO_PAGAR, CODIGO_OBJETO_CUSTO, CODIGO_EMPENHO, CODIGO_FORNECEDOR, DATA_EMISSAO,
       DATA_VENCIMENTO_ORIGINAL, DATA_VENCIMENTO, VALOR, NUMERO_TITULO, MULTA, MORA_DIARIA, DESCONTO, DATA_DESCONTO,
       SEQUENCIAL_ESPECIE_TITULO, ORIGEM, ABATIMENTO, DESPESAS, CODIGO_EMPRESA, CODIGO_INDICE, NUMERO_TITULO_BANCO,
       CODIGO_USUARIO, CODIGO_BANCO, DESCONTO_DIARIO, SEQUENCIAL_NOTA_ENTRADA, JUROS_MULTA, JUROS_MORA, OBSERVACAO,
       CODIGO_BANCO_FORNECEDOR, CODIGO_AGENCIA_FORNECEDOR, DIGITO_AGENCIA_FORNECEDOR, CONTA_CORRENTE_FORNECEDOR,
       DIGITO_CONTA_FORNECEDOR, NOSSO_NUMERO, CARTEIRA, VALOR_DOCUMENTO, FATOR_VENCIMENTO, MODALIDADE_PAGAMENTO,
       CAMPO_LIVRE, FINALIDADE_DOC, DIGITO_CODIGO_BARRA, TIPO_DOCUMENTO, INSTRUCAO, ID_CONTRATO, VALOR_JUROS, DOCUMENTO,
       USUARIO_CRIACAO, CODIGO_EMPRESA_LOCAL, TIPO_CONTA, RAZAO_SOCIAL_FAVORECIDO, TIPO_PESSOA_FAVORECIDO,
       CNPJ_CPF_FAVORECIDO, VALOR_CARTEIRA, TAXA_BOLETO, TIPO_DESCONTO, DATA_FECHAMENTO_CAMBIO, VALOR_FECHAMENTO_CAMBIO,
       COMPRA_GADO_APROVADA, ID_BOLETIM_OCORRENCIA_DEV, ID_BOLETIM_OCORRENCIA_GNRE, SEQUENCIAL_TRIBUTACAO_ENTRADA,
       CODIGO_FAVORECIDO, ID_CTE_VIAGEM, ID_ADIANTAMENTO_FORNECEDOR, SEQUENCIAL_ROMANEIO, OBSERVACAO_PAGFOR,
       ID_CONTA_CORRENTE_ENTIDADE, ID_CONTRATO_CAMBIO, ID_ORDEM_VENDA, SITUACAO_APROVACAO, DATA_CRIACAO, VALOR_PAGO)
VALUES
      (:SEQUENCIAL_TITULO_PAGAR, :CODIGO_OBJETO_CUSTO, :CODIGO_EMPENHO, :CODIGO_FORNECEDOR, TRUNC(:DATA_EMISSAO),
       TRUNC(:DATA_VENCIMENTO_ORIGINAL), TRUNC(:DATA_VENCIMENTO), :VALOR, :NUMERO_TITULO, NVL(:MULTA, 0),
       NVL(:MORA_DIARIA, 0), :DESCONTO, TRUNC(:DATA_DESCONTO), :SEQUENCIAL_ESPECIE_TITULO, :ORIGEM, NVL(:ABATIMENTO, 0),
       NVL(:DESPESAS, 0), :CODIGO_EMPRESA, :CODIGO_INDICE, NVL(:NUMERO_TITULO_BANCO, '.'), :CODIGO_USUARIO,
       :CODIGO_BANCO, NVL(:DESCONTO_DIARIO, 0), :SEQUENCIAL_NOTA_ENTRADA, NVL(:JUROS_MULTA, 0), NVL(:JUROS_MORA, 0),
       :OBSERVACAO, :CODIGO_BANCO_FORNECEDOR, :CODIGO_AGENCIA_FORNECEDOR, :DIGITO_AGENCIA_FORNECEDOR,
       :CONTA_CORRENTE_FORNECEDOR, :DIGITO_CONTA_FORNECEDOR, :NOSSO_NUMERO, :CARTEIRA, NVL(:VALOR_DOCUMENTO, 0),
       :FATOR_VENCIMENTO, :MODALIDADE_PAGAMENTO, :CAMPO_LIVRE, :FINALIDADE_DOC, :DIGITO_CODIGO_BARRA, :TIPO_DOCUMENTO,
       :INSTRUCAO, :ID_CONTRATO, NVL(:VALOR_JUROS, 0), :DOCUMENTO, :USUARIO_CRIACAO, :CODIGO_EMPRESA_LOCAL, :TIPO_CONTA,
       :RAZAO_SOCIAL_FAVORECIDO, :TIPO_PESSOA_FAVORECIDO, :CNPJ_CPF_FAVORECIDO, :VALOR_CARTEIRA, :TAXA_BOLETO,
       :TIPO_DESCONTO, TRUNC(:DATA_FECHAMENTO_CAMBIO), :VALOR_FECHAMENTO_CAMBIO, :COMPRA_GADO_APROVADA,
       :ID_BOLETIM_OCORRENCIA_DEV, :ID_BOLETIM_OCORRENCIA_GNRE, :SEQUENCIAL_TRIBUTACAO_ENTRADA, :CODIGO_FAVORECIDO,
       :ID_CTE_VIAGEM, :ID_ADIANTAMENTO_FORNECEDOR, :SEQUENCIAL_ROMANEIO, :OBSERVACAO_PAGFOR,
       :ID_CONTA_CORRENTE_ENTIDADE, :ID_CONTRATO_CAMBIO, :ID_ORDEM_VENDA, 'N', SYSDATE, 0))");
    Upd.DeleteSQL.SetText(
        "DELETE /*PRG #4043*/ FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :OLD_SEQUENCIAL_TITULO_PAGAR");
}

// ---- the form -------------------------------------------------------------------------------

namespace {

const char* const kValores[] = {"VALOR", "VALOR_TITULO", "VALOR_PAGO", "VALOR_LIQUIDO", "DESPESAS", "ABATIMENTO", "DESCONTO",
                                "MULTA", "MORA_DIARIA", "JUROS_MULTA", "JUROS_MORA", "DESCONTO_DIARIO", "VALOR_JUROS",
                                "VALOR_CARTEIRA", "TAXA_BOLETO", "VALOR_ATUALIZADO", "VALOR_ATUALIZADO_DOLAR", "VALOR_TOTAL",
                                "VALOR_LIQUIDO_DOLAR", "VALOR_ABERTO"};
const char* const kTaxas[] = {"VALOR_FECHAMENTO_CAMBIO", "VALOR_CAMBIO", "COTACAO_HOJE"};
const char* const kDatas[] = {"DATA_EMISSAO", "DATA_VENCIMENTO_ORIGINAL", "DATA_VENCIMENTO", "DATA_BAIXA", "DATA_DESCONTO",
                              "DATA_FECHAMENTO_CAMBIO"};

void formata(data::DataSet& q)
{
    for (const char* c : kValores) q.FieldByName(QString::fromLatin1(c)).DisplayFormat = QStringLiteral(",0.00");
    for (const char* c : kTaxas) q.FieldByName(QString::fromLatin1(c)).DisplayFormat = QStringLiteral(",0.0000");
    for (const char* c : kDatas) q.FieldByName(QString::fromLatin1(c)).DisplayFormat = QStringLiteral("dd/mm/yyyy");
}

}  // namespace


TF_Titulo_Pagar::TF_Titulo_Pagar(QObject* owner) : TF_EntryGrid2(owner, QStringLiteral("F_Titulo_Pagar"))
{
    SetCaption(L("Título a Pagar"));
    SetClientSize(1180, 620);

    Q_TituloPagar.SQL.SetText(SqlTituloPagar());
    Q_TituloPagar.CachedUpdates = true;
    Q_TituloPagar.UpdateObject = &UpdateSQL1;
    PreparaUpdateTituloPagar(UpdateSQL1);
    for (const char* p : {"CHAVE", "EMPRESA", "RETORNO_PAGFOR", "VALOR"})
        Q_TituloPagar.ParamByName(QString::fromLatin1(p)).DataType = data::FieldType::Float;
    for (const char* p : {"HOJE", "DATA_EMISSAO", "DATA_VENCIMENTO", "DATA_BAIXA"})
        Q_TituloPagar.ParamByName(QString::fromLatin1(p)).DataType = data::FieldType::Date;
    for (const char* p : {"USUARIO", "ABERTO", "LIQUIDADO", "VENCIDO", "NUMERO_TITULO", "CODIGO_ESPECIE", "NUMERO_TITULO_BANCO",
                          "FAVORECIDO", "NOME_FANTASIA", "CODIGO_FORNECEDOR", "NUMERO_ORDEM_VENDA",
                          "NUMERO_REFERENCIA_FRIGORIFICO", "NUMERO_REFERENCIA_CLIENTE"})
        Q_TituloPagar.ParamByName(QString::fromLatin1(p)).DataType = data::FieldType::String;
    Q_TituloPagar.BeforeOpen = [this](data::DataSet& ds) { Q_TituloPagarBeforeOpen(ds); };
    Q_TituloPagar.AfterOpen = [this](data::DataSet& ds) { Q_TituloPagarAfterOpen(ds); };
    // The controls bound to the list show the formats from the first opening on.
    for (const char* c : kValores) Q_TituloPagar.SetFieldSetup(QString::fromLatin1(c), [](data::Field& f) { f.DisplayFormat = QStringLiteral(",0.00"); });
    for (const char* c : kTaxas) Q_TituloPagar.SetFieldSetup(QString::fromLatin1(c), [](data::Field& f) { f.DisplayFormat = QStringLiteral(",0.0000"); });
    for (const char* c : kDatas) Q_TituloPagar.SetFieldSetup(QString::fromLatin1(c), [](data::Field& f) { f.DisplayFormat = QStringLiteral("dd/mm/yyyy"); });
    Q_TituloPagar.AfterInsert = [this](data::DataSet& ds) { Q_TituloPagarAfterInsert(ds); };
    Q_TituloPagar.AfterEdit = [this](data::DataSet& ds) { Q_TituloPagarAfterEdit(ds); };
    Q_TituloPagar.BeforePost = [this](data::DataSet& ds) { Q_TituloPagarBeforePost(ds); };
    Q_TituloPagar.AfterPost = [this](data::DataSet& ds) { Q_TituloPagarAfterPost(ds); };
    Q_TituloPagar.BeforeDelete = [this](data::DataSet& ds) { Q_TituloPagarBeforeDelete(ds); };
    Q_TituloPagar.AfterScroll = [this](data::DataSet& ds) { Q_TituloPagarAfterScroll(ds); };

    Q_Empresa.SQL.SetText(SqlEmpresaTitulo());
    Q_BloqueiaAlteracaoTitulo.SQL.SetText(QStringLiteral(
        "SELECT /*PRG #4043*/ ALTERA_TITULO_PAGAR FROM NORVA_FIN.PARAMETROS WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA"));
    Q_BloqueiaAlteracaoTitulo.ParamByName(QStringLiteral("CODIGO_EMPRESA")).DataType = data::FieldType::Float;
    Q_Ocorrencias.SQL.SetText(QStringLiteral(R"(SELECT /*PRG #4043*/ NVL(SUM(TO_NUMBER(H.COMPLEMENTO)), 0) VALOR
  FROM NORVA_FIN.HISTORICO_OCORRENCIA H
  JOIN NORVA_FIN.OCORRENCIA_PAGAR O ON O.CODIGO_OCORRENCIA = H.CODIGO_OCORRENCIA
 WHERE H.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR
   AND O.TIPO_COMPLEMENTO = 'N' AND O.CAMPO_MODIFICACAO = 'A' AND O.TIPO_MODIFICACAO = 'A' AND O.ATUALIZA_TITULO = 1)"));
    Q_Ocorrencias.ParamByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).DataType = data::FieldType::Float;
    Q_ValidaEmpresa.SQL.SetText(QStringLiteral(
        "SELECT /*PRG #4043*/ COUNT(*) QTDE FROM NORVA.EMPRESAS_PERMITIDAS WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA"));
    Q_ValidaEmpresa.ParamByName(QStringLiteral("CODIGO_EMPRESA")).DataType = data::FieldType::Float;

    B_Novo->OnClick = ui::method(this, &TF_Titulo_Pagar::B_NovoClick);
    B_Altera->OnClick = ui::method(this, &TF_Titulo_Pagar::B_AlteraClick);
    B_Exclui->OnClick = ui::method(this, &TF_Titulo_Pagar::B_ExcluiClick);
    B_Print->OnClick = ui::method(this, &TF_Titulo_Pagar::B_PrintClick);
    B_Print->setEnabled(true);
    B_Filtro->setVisible(false);
    Filtro1->SetVisible(false);
    Filtro1->SetEnabled(false);
    ToolButton7 = ToolBar1->AddDivider(QStringLiteral("ToolButton7"));
    B_Recibo = ToolBar1->AddButton(QStringLiteral("B_Recibo"), QStringLiteral("&Recibo"), L("Recibo de pagamento"),
                                   ui::method(this, &TF_Titulo_Pagar::B_ReciboClick));
    b_solicitacao = ToolBar1->AddButton(QStringLiteral("b_solicitacao"), L("Solicitação de C&heque"),
                                        L("Solicitação de cheque"), ui::method(this, &TF_Titulo_Pagar::b_solicitacaoClick));
    b_solicitacao->setVisible(false);

    Panel1 = new ui::Panel(this, QStringLiteral("Panel1"));
    ui::setAlign(Panel1, ui::Align::Top, 76);
    Label1 = new ui::Label(Panel1, QStringLiteral("Label1"), QStringLiteral("E&mpresa"));
    ui::setBounds(Label1, 8, 4, 120, 16);
    Combo_Empresa = new ui::DBLookupComboBox(Panel1, QStringLiteral("Combo_Empresa"));
    ui::setBounds(Combo_Empresa, 8, 22, 300, 24);
    Combo_Empresa->SetListSource(&DS_Empresa);
    Combo_Empresa->SetKeyField(QStringLiteral("CODIGO_EMPRESA"));
    Combo_Empresa->SetListField(QStringLiteral("RAZAO_SOCIAL"));
    Combo_Empresa->OnExit = ui::method(this, &TF_Titulo_Pagar::Combo_EmpresaCloseUp);
    Label1->SetFocusControl(Combo_Empresa);
    Label2 = new ui::Label(Panel1, QStringLiteral("Label2"), QStringLiteral("Campo"));
    ui::setBounds(Label2, 316, 4, 80, 16);
    ComboBox1 = new ui::ComboBox(Panel1, QStringLiteral("ComboBox1"));
    ComboBox1->SetStyle(ui::ComboStyle::DropDownList);
    QStringList campos;
    for (const CampoPesquisa& c : kCampos) campos << QString::fromUtf8(c.titulo);
    ComboBox1->SetItems(campos);
    ui::setBounds(ComboBox1, 316, 22, 190, 24);
    ComboBox1->OnChange = ui::method(this, &TF_Titulo_Pagar::ComboBox1Change);
    Label3 = new ui::Label(Panel1, QStringLiteral("Label3"), QStringLiteral("Operador"));
    ui::setBounds(Label3, 512, 4, 80, 16);
    ComboBox2 = new ui::ComboBox(Panel1, QStringLiteral("ComboBox2"));
    ComboBox2->SetStyle(ui::ComboStyle::DropDownList);
    ComboBox2->SetItems(kOperadoresTexto);
    ui::setBounds(ComboBox2, 512, 22, 96, 24);
    Label4 = new ui::Label(Panel1, QStringLiteral("Label4"), QStringLiteral("Pesquisa"));
    ui::setBounds(Label4, 614, 4, 80, 16);
    Word_Search = new ui::Edit(Panel1, QStringLiteral("Word_Search"));
    ui::setBounds(Word_Search, 614, 22, 160, 24);
    GroupCaixa = new ui::RadioGroup(Panel1, QStringLiteral("GroupCaixa"));
    GroupCaixa->SetItems({L("&Maiúsculas"), L("Mi&núsculas"), L("&Idêntico")});
    GroupCaixa->SetColumns(3);
    GroupCaixa->SetItemIndex(0);
    ui::setBounds(GroupCaixa, 780, 0, 300, 44);
    CheckBox1 = new ui::CheckBox(Panel1, QStringLiteral("CheckBox1"), QStringLiteral("Abertos"));
    ui::setBounds(CheckBox1, 780, 50, 80, 20);
    CheckBox1->SetChecked(true);
    CheckBox2 = new ui::CheckBox(Panel1, QStringLiteral("CheckBox2"), QStringLiteral("Liquidados"));
    ui::setBounds(CheckBox2, 860, 50, 90, 20);
    CheckBox2->OnClick = ui::method(this, &TF_Titulo_Pagar::CheckBox2Click);
    CheckBox3 = new ui::CheckBox(Panel1, QStringLiteral("CheckBox3"), QStringLiteral("Vencidos"));
    ui::setBounds(CheckBox3, 950, 50, 80, 20);
    CheckBox4 = new ui::CheckBox(Panel1, QStringLiteral("CheckBox4"), QStringLiteral("PagFor"));
    ui::setBounds(CheckBox4, 1030, 50, 70, 20);
    CheckBox4->OnClick = ui::method(this, &TF_Titulo_Pagar::CheckBox4Click);
    B_Pesquisa = new ui::SpeedButton(Panel1, QStringLiteral("B_Pesquisa"), QStringLiteral("Pesquisa"), L("Pesquisa (F9)"));
    ui::setBounds(B_Pesquisa, 1084, 4, 90, 28);
    B_Pesquisa->OnClick = ui::method(this, &TF_Titulo_Pagar::B_PesquisaClick);

    DBGrid1 = new ui::DBGrid(this, QStringLiteral("DBGrid1"));
    ui::setAlign(DBGrid1, ui::Align::Client);
    DBGrid1->SetDataSource(&DS_TituloPagar);
    DBGrid1->SetReadOnly(true);
    // The receipts and the cheque request act on the selected rows.
    DBGrid1->SetMultiSelect(true);
    struct Coluna { const char* campo; const char* titulo; int largura; };
    const Coluna colunas[] = {
        {"CODIGO_EMPRESA", "Emp.", 40}, {"SEQUENCIAL_TITULO_PAGAR", "Chave", 60}, {"CODIGO_ESPECIE", "Esp.", 44},
        {"NUMERO_TITULO", "Número", 96}, {"RAZAO_SOCIAL_FORNECEDOR", "Favorecido", 300}, {"DATA_EMISSAO", "Emissão", 80},
        {"DATA_VENCIMENTO", "Vencimento", 84}, {"VALOR", "Vr. Original", 96}, {"VALOR_ABERTO", "Vr. Aberto", 96},
        {"VALOR_ATUALIZADO", "Vr. Atualizado", 104}, {"RETORNO", "PagFor", 50}, {"VALOR_PAGO", "Vr. Pago", 96},
        {"ORIGEM", "Orig.", 40}, {"SITUACAO", "Situação", 100},
    };
    for (const Coluna& c : colunas) {
        ui::GridColumn& col = DBGrid1->AddColumn(QString::fromLatin1(c.campo), QString::fromUtf8(c.titulo), c.largura);
        col.TitleAlignment = Qt::AlignCenter;
        if (QLatin1String(c.campo) == QLatin1String("RETORNO")) col.CheckedValue = QStringLiteral("1");
    }
    DBGrid1->ColumnsChanged();
    DBGrid1->OnDblClick = [this](QObject* s) { B_AlteraClick(s); };
    DBGrid1->OnDrawColumnCell = [this](ui::CellPaint& c) { DBGrid1DrawColumnCell(c); };
    DBGrid1->OnTitleClick = [this](ui::GridColumn& c) { framework::OrdenaGridPorColuna(*DBGrid1, c); };
    // The grid has no mouse-up event of its own: watch its cells and its titles.
    auto* soltura = new SolturaDoMouse(DBGrid1, [this] { DBGrid1MouseUp(DBGrid1); });
    DBGrid1->viewport()->installEventFilter(soltura);
    DBGrid1->horizontalHeader()->installEventFilter(soltura);
    DBGrid1->horizontalHeader()->viewport()->installEventFilter(soltura);
    Grid = DBGrid1;

    OnCreate = ui::method(this, &TF_Titulo_Pagar::FormCreate);
    OnShow = ui::method(this, &TF_Titulo_Pagar::FormShow);
    OnDestroy = ui::method(this, &TF_Titulo_Pagar::FormDestroy);
    OnKeyDown = [this](QObject* s, int& k, Qt::KeyboardModifiers m) { FormKeyDown(s, k, m); };
    OnKeyPress = [this](QObject* s, QChar& k) { FormKeyPress(s, k); };
}

TF_Titulo_Pagar::~TF_Titulo_Pagar()
{
    if (F_Titulo_Pagar == this) F_Titulo_Pagar = nullptr;
}

void TF_Titulo_Pagar::FormCreate(QObject* Sender)
{
    TF_EntryGrid2::FormCreate(Sender);
    F_Titulo_Pagar_Detalhe = ui::CreateForm<TF_Titulo_Pagar_Detalhe>(this, this);
    F_Titulo_Pagar_DataPagamento = ui::CreateForm<TF_Titulo_Pagar_DataPagamento>(this);
    MainTable = &Q_TituloPagar;
    F_Titulo_Pagar_Detalhe->MainTable = &Q_TituloPagar;
    v_origem = QStringLiteral("O");
    sql_titulo_pagar = Q_TituloPagar.SQL.Text();
    Q_BloqueiaAlteracaoTitulo.Close();
    Q_BloqueiaAlteracaoTitulo.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(numero(U_NORVA::RetornaEmpresa()));
    Q_BloqueiaAlteracaoTitulo.Open();
}

void TF_Titulo_Pagar::FormShow(QObject* Sender)
{
    titulo = false;
    Q_Empresa.Close();
    Q_Empresa.Open();
    Combo_Empresa->SetKeyValue(data::Value(0));
    ComboBox1->SetItemIndex(0);
    ComboBox1Change(ComboBox1);
    B_PesquisaClick(B_Pesquisa);
    B_Recibo->setVisible(numero(U_NORVA::RetornaConfiguracao(QStringLiteral("Recibo_Titulo_Pagar"))) == 1);
    v_origem = QStringLiteral("T");
    TF_EntryGrid2::FormShow(Sender);
}

void TF_Titulo_Pagar::FormDestroy(QObject* Sender)
{
    TF_EntryGrid2::FormDestroy(Sender);
    if (F_Titulo_Pagar_Detalhe) {
        ui::Form* f = F_Titulo_Pagar_Detalhe;
        F_Titulo_Pagar_Detalhe = nullptr;
        f->Free();
    }
    if (F_Titulo_Pagar_DataPagamento) {
        ui::Form* f = F_Titulo_Pagar_DataPagamento;
        F_Titulo_Pagar_DataPagamento = nullptr;
        f->Free();
    }
}

void TF_Titulo_Pagar::FormKeyPress(QObject* Sender, QChar& Key)
{
    // Enter walks the grid's columns, wrapping to the first; elsewhere the next control.
    if (Key == QChar('\r') && ActiveControl() == DBGrid1) {
        Key = QChar();
        DBGrid1->SelectNextColumn();
        return;
    }
    TF_EntryGrid2::FormKeyPress(Sender, Key);
}

void TF_Titulo_Pagar::FormKeyDown(QObject*, int& Key, Qt::KeyboardModifiers)
{
    if (Key == Qt::Key_F9) {
        Key = 0;
        B_Pesquisa->Click();
    }
}

void TF_Titulo_Pagar::parametrosStatus()
{
    auto sn = [](const ui::CheckBox* c) { return c->Checked() ? QStringLiteral("S") : QStringLiteral("N"); };
    const double empresa = Combo_Empresa->KeyValue().isNull() ? 0 : Combo_Empresa->KeyValue().toDouble();
    Q_TituloPagar.ParamByName(QStringLiteral("EMPRESA")).SetAsFloat(empresa);
    Q_TituloPagar.ParamByName(QStringLiteral("USUARIO")).SetAsString(U_NORVA::RetornaUsuario());
    Q_TituloPagar.ParamByName(QStringLiteral("CHAVE")).SetAsFloat(0);
    Q_TituloPagar.ParamByName(QStringLiteral("ABERTO")).SetAsString(sn(CheckBox1));
    Q_TituloPagar.ParamByName(QStringLiteral("LIQUIDADO")).SetAsString(sn(CheckBox2));
    Q_TituloPagar.ParamByName(QStringLiteral("VENCIDO")).SetAsString(sn(CheckBox3));
}

void TF_Titulo_Pagar::B_PesquisaClick(QObject*)
{
    ui::WaitCursor cursor;
    Q_TituloPagar.Close();
    Q_TituloPagar.SQL.SetText(sql_titulo_pagar);
    parametrosStatus();
    Q_TituloPagar.ParamByName(QStringLiteral("RETORNO_PAGFOR")).SetAsFloat(CheckBox4->Checked() ? 1 : 0);
    Q_TituloPagar.Open();
}

void TF_Titulo_Pagar::Combo_EmpresaCloseUp(QObject*)
{
    if (!Q_TituloPagar.Active()) return;
    Q_TituloPagar.Close();
    parametrosStatus();
    Q_TituloPagar.Open();
}

void TF_Titulo_Pagar::CheckBox4Click(QObject*)
{
    if (!CheckBox4->Checked()) return;
    CheckBox1->SetChecked(true);
    CheckBox3->SetChecked(true);
    CheckBox2->SetChecked(false);
}

void TF_Titulo_Pagar::CheckBox2Click(QObject*)
{
    if (CheckBox2->Checked()) CheckBox4->SetChecked(false);
}

void TF_Titulo_Pagar::ComboBox1Change(QObject*)
{
    const int i = ComboBox1->ItemIndex();
    ComboBox2->SetItems(i == 1 || (i >= 6 && i <= 9) ? kOperadoresValor : kOperadoresTexto);
    ComboBox2->SetItemIndex(0);
}

// ---- opening --------------------------------------------------------------------------------

void TF_Titulo_Pagar::Q_TituloPagarBeforeOpen(data::DataSet&)
{
    data::Query& q = Q_TituloPagar;
    // Parameter values survive the SQL being rewritten below.
    std::vector<std::pair<QString, data::Value>> valores;
    for (int i = 0; i < q.ParamCount(); ++i) valores.push_back({q.GetParams()[i].Name(), q.GetParams()[i].value()});
    auto restaura = [&] {
        for (const auto& [nome, v] : valores)
            if (q.GetParams().FindParam(nome)) q.ParamByName(nome).setValue(v);
    };

    U_NORVA::AlternaSecoesSQL(q, SecoesTituloPagar(), false);
    QStringList ligar = {"CRITERIO-U2"};
    if (RestringeUsuarioCriacao()) ligar << "CRITERIO-U";
    auto param = [&](const char* nome) -> data::Value {
        for (const auto& [n, v] : valores)
            if (n.compare(QLatin1String(nome), Qt::CaseInsensitive) == 0) return v;
        return {};
    };
    if (!param("EMPRESA").isNull() && param("EMPRESA").toDouble() != 0) ligar << "CRITERIO-E";
    if (!param("RETORNO_PAGFOR").isNull() && param("RETORNO_PAGFOR").toDouble() == 1) ligar << "CRITERIO-R";
    if (!param("CHAVE").isNull() && param("CHAVE").toDouble() != 0)
        ligar << "CRITERIO-01";
    else
        ligar << SecoesStatus(param("ABERTO").toString(), param("LIQUIDADO").toString(), param("VENCIDO").toString());

    // The search of the filter panel: the field's section, its operator and its value.
    const QString texto = Word_Search ? Word_Search->Text() : QString();
    const int campo = ComboBox1 ? ComboBox1->ItemIndex() : -1;
    QString secaoPesquisa;
    data::Value valorPesquisa;
    if (!texto.trimmed().isEmpty() && campo >= 0 && campo < int(std::size(kCampos))) {
        secaoPesquisa = QStringLiteral("CRITERIO-%1").arg(campo, 2, 10, QChar('0'));
        const QString op = ComboBox2->Text();
        const QString v = ValorPesquisa(texto, GroupCaixa->ItemIndex(), op);
        switch (kCampos[campo].conversao) {
            case 'N': {
                bool ok = false;
                const double d = QLocale(QLocale::Portuguese, QLocale::Brazil).toDouble(v, &ok);
                valorPesquisa = ok ? data::Value(d) : data::Value(v.toDouble(&ok));
                if (!ok) throw data::ConversionError(L("'%1' não é um valor válido").arg(v));
                break;
            }
            case 'D': {
                const QDate d = QDate::fromString(v, QStringLiteral("dd/MM/yyyy"));
                if (!d.isValid()) throw data::ConversionError(L("'%1' não é uma data válida").arg(v));
                valorPesquisa = data::Value(d);
                break;
            }
            default: valorPesquisa = data::Value(v);
        }
        ligar << secaoPesquisa;
    }
    U_NORVA::AlternaSecoesSQL(q, ligar, true);
    if (!secaoPesquisa.isEmpty()) {
        const QString op = ComboBox2->Text();
        const QString novo = op == "Contendo" || op == "Iniciado" || op == "Finalizado" ? QStringLiteral("LIKE") : op;
        // Only the comparison with the searched value: the line's subquery joins keep their "=".
        const QString comparacao = QStringLiteral("= :") + QString::fromLatin1(kCampos[campo].parametro);
        QStringList linhas = q.SQL.Lines();
        for (QString& l : linhas)
            if (l.contains(secaoPesquisa))
                l = U_NORVA::SubstituiTexto(l, comparacao, novo + QStringLiteral(" :") + QString::fromLatin1(kCampos[campo].parametro));
        q.SQL.SetLines(linhas);
    }
    restaura();
    if (!secaoPesquisa.isEmpty()) q.ParamByName(QString::fromLatin1(kCampos[campo].parametro)).setValue(valorPesquisa);
    q.ParamByName(QStringLiteral("HOJE")).SetAsDate(U_NORVA::RetornaDataServidor().date());
    q.ParamByName(QStringLiteral("USUARIO")).SetAsString(U_NORVA::RetornaUsuario().trimmed());
}

void TF_Titulo_Pagar::Q_TituloPagarAfterOpen(data::DataSet& DataSet)
{
    formata(DataSet);
    hojeGrade_ = Hoje();
}

void TF_Titulo_Pagar::Q_TituloPagarAfterScroll(data::DataSet&)
{
    if (!F_Titulo_Pagar_Detalhe) return;
    const QVariant ordem = Q_TituloPagar.IsEmpty() ? QVariant() : Q_TituloPagar.FieldByName(QStringLiteral("ID_ORDEM_VENDA")).AsVariant();
    F_Titulo_Pagar_Detalhe->lblOrdemVenda->SetCaption(
        ordem.isNull() ? QString()
                       : U_NORVA::BuscaValor(QStringLiteral("NORVA_VEN.ORDEM_VENDA"), QStringLiteral("Descricao"),
                                             QStringLiteral("ID_ORDEM_VENDA"), QString(), ordem)
                             .toString());
}

// ---- rules of the title row -----------------------------------------------------------------

int TF_Titulo_Pagar::DiasEmissaoTituloAvulso()
{
    return int(numero(valor(QStringLiteral("SELECT /*PRG #4043*/ VALOR_N FROM NORVA_FIS.PARAMETRO_CONTABIL WHERE NOME = :NOME"),
                            {{QStringLiteral("NOME"), data::Value("p$dias_emissao_titulo_avulso")}})));
}

bool TF_Titulo_Pagar::habilitarDataEmissao(data::DataSet& dataSet)
{
    return dataSet.State() == data::DataSetState::Insert
           && dataSet.FieldByName(QStringLiteral("Origem")).AsString().startsWith('D') && DiasEmissaoTituloAvulso() > 0;
}

bool TF_Titulo_Pagar::ValidaDataEmissao(data::DataSet& dataSet)
{
    if (!habilitarDataEmissao(dataSet)) return true;
    const int n = DiasEmissaoTituloAvulso();
    const QDate hoje = Hoje();
    const QDate primeira = hoje.addDays(-n);
    const QDate emissao = dataSet.FieldByName(QStringLiteral("DATA_EMISSAO")).AsDate();
    if (emissao.isValid() && emissao >= primeira && emissao <= hoje) {
        if (F_Titulo_Pagar_Detalhe) {
            F_Titulo_Pagar_Detalhe->DBDateEdit1->setEnabled(false);
            ui::setColor(F_Titulo_Pagar_Detalhe->DBDateEdit1, ui::clBtnFace);
        }
        return true;
    }
    ui::application().MessageBox(L("Data de Emissão não permitida!") + '\n' + L(" Informe uma data entre ")
                                     + primeira.toString(QStringLiteral("dd/MM/yyyy")) + " e "
                                     + hoje.toString(QStringLiteral("dd/MM/yyyy")),
                                 L("Atenção"), ui::MB_OK | ui::MB_ICONWARNING);
    return false;
}

bool TF_Titulo_Pagar::RestringeUsuarioCriacao()
{
    const QVariant v = valor(QStringLiteral("SELECT /*PRG #4043*/ NVL(VISUALIZAR_TITULO_PAGAR, 0) FROM NORVA_RH.FUNCIONARIO "
                                            "WHERE USERNAME = :USUARIO"),
                             {{QStringLiteral("USUARIO"), data::Value(U_NORVA::RetornaUsuario().trimmed())}});
    return v.isNull() || v.toDouble() == 0;
}

void TF_Titulo_Pagar::AtualizaTipoDesconto()
{
    Q_TituloPagar.FieldByName(QStringLiteral("TIPO_DESCONTO"))
        .SetAsString(Q_TituloPagar.FieldByName(QStringLiteral("DESC_TIPO_DESCONTO")).AsString() == "%" ? QStringLiteral("P")
                                                                                                       : QStringLiteral("V"));
}

void TF_Titulo_Pagar::Q_TituloPagarAfterInsert(data::DataSet&)
{
    data::Query& q = Q_TituloPagar;
    auto f = [&](const char* nome) -> data::Field& { return q.FieldByName(QString::fromLatin1(nome)); };
    const double empresaAtual = numero(U_NORVA::RetornaEmpresa());
    f("SEQUENCIAL_TITULO_PAGAR").SetAsFloat(U_NORVA::ProximoValorSequencia(QStringLiteral("NORVA_FIN.SQ_TITULO_PAGAR")));

    const double escolhida = Q_Empresa.Active() && !Q_Empresa.IsEmpty() ? Q_Empresa.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat() : 0;
    const double empresa = escolhida != 0 ? escolhida : empresaAtual;
    f("CODIGO_EMPRESA").SetAsFloat(empresa);
    f("RAZAO_SOCIAL_EMPRESA").SetAsVariant(U_NORVA::BuscaValor(QStringLiteral("NORVA_FIS.EMPRESA"), QStringLiteral("RAZAO_SOCIAL"),
                                                               QStringLiteral("CODIGO_EMPRESA"), QString(), empresa));

    const QVariant local = valor(QStringLiteral("SELECT /*PRG #4043*/ CODIGO_EMPRESA_LOCAL_TIT_PAGAR FROM NORVA_FIN.PARAMETROS "
                                                "WHERE CODIGO_EMPRESA = :EMPRESA"),
                                 {{QStringLiteral("EMPRESA"), data::Value(empresaAtual)}});
    const double empresaLocal = local.isNull() ? empresaAtual : local.toDouble();
    f("CODIGO_EMPRESA_LOCAL").SetAsFloat(empresaLocal);
    f("RAZAO_SOCIAL_LOCAL").SetAsVariant(U_NORVA::BuscaValor(QStringLiteral("NORVA_FIS.EMPRESA"), QStringLiteral("RAZAO_SOCIAL"),
                                                             QStringLiteral("CODIGO_EMPRESA"), QString(), empresaLocal));

    f("CODIGO_USUARIO").SetAsFloat(U_NORVA::RetornaCodigoUsuario());
    f("ORIGEM").SetAsString(QStringLiteral("D"));
    f("USUARIO_CRIACAO").SetAsString(U_NORVA::RetornaUsuario());
    f("MODALIDADE_PAGAMENTO").SetAsString(QStringLiteral("00"));
    for (const char* c : {"VALOR", "VALOR_PAGO", "VALOR_LIQUIDO", "DESPESAS", "ABATIMENTO", "DESCONTO", "MULTA", "MORA_DIARIA",
                          "JUROS_MULTA", "JUROS_MORA", "DESCONTO_DIARIO", "VALOR_JUROS", "VALOR_CARTEIRA", "TAXA_BOLETO",
                          "VALOR_FECHAMENTO_CAMBIO"})
        f(c).SetAsFloat(0);
    f("TIPO_DESCONTO").SetAsString(QStringLiteral("P"));
    f("DESC_TIPO_DESCONTO").SetAsString(QStringLiteral("%"));

    // The first species allowed to the user: DUP, then TIT, then any other.
    data::Query especie;
    especie.SQL.SetText(QStringLiteral(R"(SELECT /*PRG #4043*/ E.SEQUENCIAL_ESPECIE_TITULO, E.CODIGO_ESPECIE, E.DESCRICAO
  FROM NORVA_FIN.ESPECIE_TITULO E
  JOIN NORVA_FIN.ESPECIE_TITULO_USUARIO U ON U.ID_ESPECIE_TITULO = E.SEQUENCIAL_ESPECIE_TITULO
 WHERE U.USUARIO = :USUARIO
 ORDER BY CASE E.CODIGO_ESPECIE WHEN 'DUP' THEN 0 WHEN 'TIT' THEN 1 ELSE 2 END, E.SEQUENCIAL_ESPECIE_TITULO)"));
    especie.ParamByName(QStringLiteral("USUARIO")).SetAsString(U_NORVA::RetornaUsuario().trimmed().toUpper());
    especie.Open();
    if (especie.IsEmpty()) {
        f("SEQUENCIAL_ESPECIE_TITULO").SetAsFloat(0);
        f("CODIGO_ESPECIE").Clear();
        f("DESCRICAO_ESPECIE_TITULO").Clear();
    } else {
        f("SEQUENCIAL_ESPECIE_TITULO").SetAsFloat(especie.Fields(0).AsFloat());
        f("CODIGO_ESPECIE").SetAsString(especie.Fields(1).AsString());
        f("DESCRICAO_ESPECIE_TITULO").SetAsString(especie.Fields(2).AsString());
    }

    const QVariant indice = U_NORVA::BuscaValor(QStringLiteral("NORVA_FIS.EMPRESA"), QStringLiteral("CODIGO_INDICE"),
                                                QStringLiteral("CODIGO_EMPRESA"), QString(), empresa);
    f("CODIGO_INDICE").SetAsVariant(indice);
    f("DESCRICAO_INDICE").SetAsVariant(indice.isNull() ? QVariant()
                                                       : U_NORVA::BuscaValor(QStringLiteral("NORVA_FIN.INDICE"), QStringLiteral("DESCRICAO"),
                                                                             QStringLiteral("CODIGO_INDICE"), QString(), indice));
    const QString formato = f("VALOR").DisplayFormat;
    for (const char* c : {"MULTA", "MORA_DIARIA", "DESPESAS", "ABATIMENTO"}) f(c).DisplayFormat = formato;
    f("DATA_EMISSAO").SetAsDate(Hoje());
}

void TF_Titulo_Pagar::Q_TituloPagarBeforePost(data::DataSet&)
{
    data::Query& q = Q_TituloPagar;
    auto f = [&](const char* nome) -> data::Field& { return q.FieldByName(QString::fromLatin1(nome)); };
    const double chave = f("SEQUENCIAL_TITULO_PAGAR").AsFloat();
    const QString usuario = U_NORVA::RetornaUsuario().trimmed().toUpper();

    if (f("MODALIDADE_PAGAMENTO").IsNull()) f("MODALIDADE_PAGAMENTO").SetAsString(QStringLiteral("00"));
    if (f("RAZAO_SOCIAL_FORNECEDOR").IsNull()) recusa(msg::FornecedorInexistente, ui::MsgDlgType::Error);

    f("SEQUENCIAL_ESPECIE_TITULO").SetAsVariant(valor(
        QStringLiteral("SELECT /*PRG #4043*/ SEQUENCIAL_ESPECIE_TITULO FROM NORVA_FIN.ESPECIE_TITULO WHERE CODIGO_ESPECIE = :CODIGO"),
        {{QStringLiteral("CODIGO"), data::Value(f("CODIGO_ESPECIE").AsString())}}));
    f("FAVORECIDO").SetAsString(valor(QStringLiteral("SELECT /*PRG #4043*/ NORVA_FIN.DESCRICAO_TITULO(:CHAVE) FROM DUAL"),
                                      {{QStringLiteral("CHAVE"), data::Value(chave)}})
                                    .toString()
                                    .left(40));

    if (f("ORIGEM").AsString() == "C") {
        bool ok = false;
        const int matricula = f("DOCUMENTO").AsString().toInt(&ok);
        if (!ok) throw data::ConversionError(L("'%1' não é um número de matrícula válido").arg(f("DOCUMENTO").AsString()));
        const QVariant n = valor(QStringLiteral(R"(SELECT /*PRG #4043*/ COUNT(*) FROM NORVA_ACAD.MATRICULA M
  JOIN NORVA_ACAD.SERIE S ON S.ID_SERIE = M.ID_SERIE
  JOIN NORVA_ACAD.CURSO C ON C.ID_CURSO = S.ID_CURSO
 WHERE M.ID_MATRICULA = :MATRICULA AND C.CODIGO_EMPRESA = :EMPRESA)"),
                                 {{QStringLiteral("MATRICULA"), data::Value(matricula)},
                                  {QStringLiteral("EMPRESA"), data::Value(f("CODIGO_EMPRESA").AsFloat())}});
        if (numero(n) == 0) recusa(msg::MatriculaOutraEmpresa, ui::MsgDlgType::Error);
    }

    if (F_Titulo_Pagar_Detalhe && F_Titulo_Pagar_Detalhe->Q_Custo_Titulo_Pagar.Active()
        && !F_Titulo_Pagar_Detalhe->Q_Custo_Titulo_Pagar.IsEmpty()) {
        const double dias = numero(valor(QStringLiteral("SELECT /*PRG #4043*/ DIAS_VENCIMENTO_FUTURO_PAGAR FROM NORVA_FIN.PARAMETROS "
                                                        "WHERE CODIGO_EMPRESA = :EMPRESA"),
                                         {{QStringLiteral("EMPRESA"), data::Value(f("CODIGO_EMPRESA_LOCAL").AsFloat())}}));
        const QDate emissao = f("DATA_EMISSAO").AsDate(), vencimento = f("DATA_VENCIMENTO").AsDate();
        if (dias > 0 && emissao.isValid() && vencimento.isValid() && emissao.daysTo(vencimento) > dias) {
            ui::MessageDlg(L("Data vencimento maior que ") + QString::number(int(dias)) + L(" dias!"), ui::MsgDlgType::Information,
                           ui::mbOK);
            throw data::Abort();
        }
    }

    {
        data::Query forn;
        forn.SQL.SetText(QStringLiteral("SELECT /*PRG #4043*/ SITUACAO, ID_ENTIDADE FROM NORVA_MAT.FORNECEDOR "
                                        "WHERE CODIGO_FORNECEDOR = :CODIGO"));
        forn.ParamByName(QStringLiteral("CODIGO")).SetAsFloat(f("CODIGO_FORNECEDOR").AsFloat());
        forn.Open();
        if (!forn.IsEmpty()) {
            if (forn.Fields(0).AsString() == "I") recusa(msg::FornecedorInativo, ui::MsgDlgType::Error);
            if (!forn.Fields(1).IsNull() && U_NORVA::EntidadeAtiva(forn.Fields(1).AsFloat()) == 0)
                recusa(msg::EntidadeInativa, ui::MsgDlgType::Error);
        }
    }

    if (f("ORIGEM").AsString() == "T" && f("CONTRATO_CAMBIO").AsFloat() == 0 && f("ID_CONTRATO_CAMBIO").AsFloat() == 0) {
        if (f("ID_CONTRATO").AsFloat() == 0) recusa(msg::InformeContrato, ui::MsgDlgType::Warning);
        const QVariant n = valor(QStringLiteral(R"(SELECT /*PRG #4043*/ COUNT(*) FROM NORVA_FIN.CONTRATO C
  JOIN NORVA_FIN.TIPO_CONTRATO TC ON TC.ID_TIPO_CONTRATO = C.ID_TIPO_CONTRATO
 WHERE C.ID_CONTRATO = :CONTRATO AND TC.TIPO IN ('FO', 'DP', 'CG')
   AND (C.CODIGO_FORNECEDOR = :FORNECEDOR OR C.CODIGO_FORNECEDOR IS NULL))"),
                                 {{QStringLiteral("CONTRATO"), data::Value(f("ID_CONTRATO").AsFloat())},
                                  {QStringLiteral("FORNECEDOR"), data::Value(f("CODIGO_FORNECEDOR").AsFloat())}});
        if (numero(n) == 0) recusa(msg::ContratoOutroFornecedor, ui::MsgDlgType::Warning);
    }

    Q_Ocorrencias.Close();
    Q_Ocorrencias.ParamByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).SetAsFloat(chave);
    Q_Ocorrencias.Open();
    const double abatimento = Q_Ocorrencias.Fields(0).AsFloat();
    if (f("ABATIMENTO").AsFloat() != abatimento || f("ABATIMENTO").IsNull()) f("ABATIMENTO").SetAsFloat(abatimento);

    auto permitida = [&](double empresa) {
        Q_ValidaEmpresa.Close();
        Q_ValidaEmpresa.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(empresa);
        Q_ValidaEmpresa.Open();
        return Q_ValidaEmpresa.Fields(0).AsFloat() > 0;
    };
    if (!permitida(f("CODIGO_EMPRESA").AsFloat())) recusa(msg::EmpresaNaoPermitida, ui::MsgDlgType::Error);
    if (!permitida(f("CODIGO_EMPRESA_LOCAL").AsFloat())) recusa(msg::LocalNaoPermitido, ui::MsgDlgType::Error);

    if (f("DESCONTO").AsFloat() != 0 && f("DATA_DESCONTO").IsNull()) {
        ui::MessageDlg(QString::fromUtf8(msg::DescontoSemData), ui::MsgDlgType::Error, ui::mbOK);
        if (F_Titulo_Pagar_Detalhe && ui::canFocus(F_Titulo_Pagar_Detalhe->DBDateEdit4))
            F_Titulo_Pagar_Detalhe->SetActiveControl(F_Titulo_Pagar_Detalhe->DBDateEdit4);
        throw data::Abort();
    }

    const QVariant especiePermitida = valor(QStringLiteral("SELECT /*PRG #4043*/ COUNT(*) FROM NORVA_FIN.ESPECIE_TITULO_USUARIO "
                                                           "WHERE ID_ESPECIE_TITULO = :ESPECIE AND USUARIO = :USUARIO"),
                                            {{QStringLiteral("ESPECIE"), data::Value(f("SEQUENCIAL_ESPECIE_TITULO").AsFloat())},
                                             {QStringLiteral("USUARIO"), data::Value(usuario)}});
    if (numero(especiePermitida) == 0) {
        ui::MessageDlg(QString::fromUtf8(msg::EspecieNaoPermitida), ui::MsgDlgType::Error, ui::mbOK);
        if (F_Titulo_Pagar_Detalhe && ui::canFocus(F_Titulo_Pagar_Detalhe->DBEdit15))
            F_Titulo_Pagar_Detalhe->SetActiveControl(F_Titulo_Pagar_Detalhe->DBEdit15);
        throw data::Abort();
    }

    AtualizaTipoDesconto();
    if (!ValidaDataEmissao(q)) throw data::Abort();

    const double favorecido = f("CODIGO_FAVORECIDO").AsFloat();
    if (f("CODIGO_FAVORECIDO").IsNull() || favorecido <= 0) {
        f("ID_CONTA_CORRENTE_ENTIDADE").Clear();
    } else {
        f("ID_CONTA_CORRENTE_ENTIDADE").SetAsVariant(valor(QStringLiteral(R"(SELECT /*PRG #4043*/ MIN(CCE.ID_CONTA_CORRENTE_ENTIDADE)
  FROM NORVA_FIN.CONTA_CORRENTE_ENTIDADE CCE
  JOIN NORVA_MAT.FORNECEDOR F ON F.ID_ENTIDADE = CCE.ID_ENTIDADE
  JOIN NORVA_MAT.FORNECEDOR FAV ON FAV.ID_ENTIDADE = CCE.ID_ENTIDADE_FAVORECIDO
 WHERE F.CODIGO_FORNECEDOR = :FORNECEDOR AND FAV.CODIGO_FORNECEDOR = :FAVORECIDO)"),
                                                           {{QStringLiteral("FORNECEDOR"), data::Value(f("CODIGO_FORNECEDOR").AsFloat())},
                                                            {QStringLiteral("FAVORECIDO"), data::Value(favorecido)}}));
        if (q.State() == data::DataSetState::Edit && numero(U_NORVA::RetornaConfiguracao(QStringLiteral("APROVACAO_PAGAMENTO"))) == 1) {
            data::Query guardado;
            guardado.SQL.SetText(QStringLiteral(R"(SELECT /*PRG #4043*/ T.CODIGO_FAVORECIDO, T.SITUACAO_APROVACAO, NVL(E.NECESSITA_APROVACAO, 0)
  FROM NORVA_FIN.TITULO_PAGAR T
  LEFT JOIN NORVA_FIN.ESPECIE_TITULO E ON E.SEQUENCIAL_ESPECIE_TITULO = T.SEQUENCIAL_ESPECIE_TITULO
 WHERE T.SEQUENCIAL_TITULO_PAGAR = :CHAVE)"));
            guardado.ParamByName(QStringLiteral("CHAVE")).SetAsFloat(chave);
            guardado.Open();
            if (!guardado.IsEmpty() && guardado.Fields(0).AsFloat() != favorecido && guardado.Fields(1).AsString() == "A"
                && guardado.Fields(2).AsFloat() == 1)
                recusa(msg::FavorecidoAprovado, ui::MsgDlgType::Error);
        }
    }
}

void TF_Titulo_Pagar::Q_TituloPagarAfterPost(data::DataSet&)
{
    if (!F_Titulo_Pagar_Detalhe) return;
    F_Titulo_Pagar_Detalhe->GeraCustoTituloPagar();
    if (numero(U_NORVA::RetornaConfiguracao(QStringLiteral("utiliza_replicacao_dados"))) == 1
        && !Q_TituloPagar.FieldByName(QStringLiteral("CODIGO_EMPRESA")).IsNull()) {
        F_Titulo_Pagar_Detalhe->DBEdit20->SetReadOnly(true);
        ui::setColor(F_Titulo_Pagar_Detalhe->DBEdit20, ui::clBtnFace);
        F_Titulo_Pagar_Detalhe->b_Empresa->setEnabled(false);
    }
    regrasOrigem();
}

void TF_Titulo_Pagar::regrasOrigem()
{
    if (!F_Titulo_Pagar_Detalhe) return;
    ui::RadioGroup* rg = F_Titulo_Pagar_Detalhe->RG_Origem;
    const bool academico = numero(U_NORVA::RetornaConfiguracao(QStringLiteral("utiliza_academico"))) == 1;
    auto item = [&](int i, bool on) {
        if (QAbstractButton* b = rg->Button(i)) b->setEnabled(on);
    };
    if (Q_TituloPagar.FieldByName(QStringLiteral("ORIGEM")).AsString() == "O")
        rg->setEnabled(false);
    else
        item(academico ? 6 : 5, false);
    item(academico ? 7 : 6, false);
    item(2, false);
    F_Titulo_Pagar_Detalhe->desabilita_origem_avulso();
}

void TF_Titulo_Pagar::Q_TituloPagarAfterEdit(data::DataSet&)
{
    data::Query& q = Q_TituloPagar;
    q.FieldByName(QStringLiteral("VALOR_LIQUIDO")).DisplayFormat = QStringLiteral("##,###,##0.00");
    regrasOrigem();
    data::Query guardado;
    guardado.SQL.SetText(QStringLiteral("SELECT /*PRG #4043*/ SITUACAO_APROVACAO, "
                                        "DECODE(SITUACAO_APROVACAO, 'N', 'Pendente', 'V', 'Vistado', 'A', 'Aprovado', "
                                        "'R', 'Não Aprovado') SITUACAO, DATA_VENCIMENTO FROM NORVA_FIN.TITULO_PAGAR "
                                        "WHERE SEQUENCIAL_TITULO_PAGAR = :CHAVE"));
    guardado.ParamByName(QStringLiteral("CHAVE")).SetAsFloat(q.FieldByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).AsFloat());
    guardado.Open();
    if (guardado.IsEmpty()) return;
    q.FieldByName(QStringLiteral("SITUACAO_APROVACAO")).setValue(guardado.Fields(0).value());
    q.FieldByName(QStringLiteral("SITUACAO")).setValue(guardado.Fields(1).value());
    data::Field& venc = q.FieldByName(QStringLiteral("DATA_VENCIMENTO"));
    if (!(venc.value() == guardado.Fields(2).value())) venc.setValue(guardado.Fields(2).value());
}

void TF_Titulo_Pagar::Q_TituloPagarBeforeDelete(data::DataSet&)
{
    const QString origem = Q_TituloPagar.FieldByName(QStringLiteral("ORIGEM")).AsString();
    if (v_origem != "O" && (origem == "M" || origem == "T" || origem == "A" || origem == "O"))
        recusa(msg::ExclusaoOrigem, ui::MsgDlgType::Information);
    if (numero(U_NORVA::RetornaConfiguracao(QStringLiteral("APROVACAO_PAGAMENTO"))) != 1) return;
    data::Query q;
    q.SQL.SetText(QStringLiteral("SELECT /*PRG #4043*/ TIPO, COUNT(*) QTDE FROM NORVA_FIN.TITULO_PAGAR_APROVACAO "
                                 "WHERE SEQUENCIAL_TITULO_PAGAR = :CHAVE GROUP BY TIPO"));
    q.ParamByName(QStringLiteral("CHAVE")).SetAsFloat(Q_TituloPagar.FieldByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).AsFloat());
    q.Open();
    QSet<QString> tipos;
    for (q.First(); !q.Eof(); q.Next()) tipos << q.Fields(0).AsString();
    if (tipos.contains("A")) recusa(msg::ExclusaoAprovado, ui::MsgDlgType::Information);
    if (tipos.contains("V")) recusa(msg::ExclusaoVistado, ui::MsgDlgType::Information);
    if (tipos.contains("R")) recusa(msg::ExclusaoReprovado, ui::MsgDlgType::Information);
}

// ---- actions --------------------------------------------------------------------------------

QString TF_Titulo_Pagar::textoAuditoria(bool exclusao)
{
    data::Query& q = Q_TituloPagar;
    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    auto f = [&](const char* n) -> data::Field& { return q.FieldByName(QString::fromLatin1(n)); };
    auto dinheiro = [&](const char* n) { return br.toString(f(n).AsFloat(), 'f', 2); };
    QString s = exclusao ? "Número: " + f("NUMERO_TITULO").AsString() + "; " : QString();
    s += "Chave: " + f("SEQUENCIAL_TITULO_PAGAR").DisplayText() + "; Emissao: " + f("DATA_EMISSAO").DisplayText()
         + "; Vencimento: " + f("DATA_VENCIMENTO").DisplayText() + "; Valor: " + dinheiro("VALOR") + "; Baixa: "
         + f("DATA_BAIXA").DisplayText() + "; Valor Pago: " + dinheiro("VALOR_PAGO");
    if (!exclusao) s += L("; Local de cobrança: ") + f("CODIGO_EMPRESA_LOCAL").DisplayText();
    return s;
}

void TF_Titulo_Pagar::Registra_Log_Norva(QString& log, const QString& action, const QString& form)
{
    U_NORVA::GravaLogAuditoria(log, action, form);
    log.clear();
}

void TF_Titulo_Pagar::B_NovoClick(QObject*)
{
    U_NORVA::ExigeDireito(NO_Insert, QStringLiteral("incluir"));
    F_Titulo_Pagar_Detalhe->AtivaOuDesativa = true;
    F_Titulo_Pagar_Detalhe->b_parcela->setEnabled(true);
    F_Titulo_Pagar_Detalhe->NovoRegistro(Q_TituloPagar);
}

void TF_Titulo_Pagar::B_AlteraClick(QObject* Sender)
{
    TF_EntryGrid2::B_AlteraClick(Sender);
    if (!Q_TituloPagar.Active() || Q_TituloPagar.IsEmpty()) return;
    const double chave = Q_TituloPagar.FieldByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).AsFloat();
    bool altera = Q_TituloPagar.FieldByName(QStringLiteral("EXISTE_APROVACAO")).AsFloat() == 0
                  && Q_TituloPagar.FieldByName(QStringLiteral("EXISTE_VISTO")).AsFloat() == 0;
    if (!altera)
        altera = numero(valor(QStringLiteral("SELECT /*PRG #4043*/ ALTERA_TITULO_PAGAR FROM NORVA_FIN.PARAMETROS "
                                             "WHERE CODIGO_EMPRESA = :EMPRESA"),
                              {{QStringLiteral("EMPRESA"), data::Value(Q_TituloPagar.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat())}}))
                 != 0;
    struct ReabreTotal {
        TF_Titulo_Pagar_Detalhe* d;
        double chave;
        ~ReabreTotal() {
            try {
                d->ReabreTotal(chave);
            } catch (...) {
            }
        }
    } reabre{F_Titulo_Pagar_Detalhe, chave};
    if (altera) {
        F_Titulo_Pagar_Detalhe->AtivaOuDesativa = true;
        Log_Norva = textoAuditoria(false);
        F_Titulo_Pagar_Detalhe->b_parcela->setEnabled(false);
        F_Titulo_Pagar_Detalhe->AlteraRegistro(Q_TituloPagar);
        // A change that reached the database is audited; an abandoned one is not.
        if (F_Titulo_Pagar_Detalhe->gravou) Registra_Log_Norva(Log_Norva, QStringLiteral("ALTERACAO"), Name());
    } else {
        F_Titulo_Pagar_Detalhe->AtivaOuDesativa = false;
        F_Titulo_Pagar_Detalhe->ShowModal();
    }
}

void TF_Titulo_Pagar::B_ExcluiClick(QObject*)
{
    if (!Q_TituloPagar.Active() || Q_TituloPagar.IsEmpty()) return;
    U_NORVA::ExigeDireito(NO_Delete, QStringLiteral("excluir"));
    F_Titulo_Pagar_Detalhe->AtivaOuDesativa = true;
    Log_Norva = textoAuditoria(true);
    const int antes = Q_TituloPagar.RecordCount();
    F_Titulo_Pagar_Detalhe->ExcluiRegistro(Q_TituloPagar);
    if (Q_TituloPagar.RecordCount() < antes) Registra_Log_Norva(Log_Norva, QStringLiteral("EXCLUSAO"), Name());
}

report::Report& TF_Titulo_Pagar::MontaRelatorio()
{
    using report::Aggregate;
    using report::SystemVariable;
    ppRelatorio = std::make_unique<report::Report>();
    report::Report& r = *ppRelatorio;
    r.Title = L("Listagem de Títulos a Pagar");
    r.Margins = QMarginsF(6.35, 6.35, 6.35, 6.35);
    r.SetDataSet(&Q_TituloPagar);
    if (!logotipoLido_) {
        logotipo_ = U_NORVA::RetornaLogotipoEmpresa();
        logotipoLido_ = true;
    }

    report::Band& topo = r.PageHeader();
    topo.Height = 30;
    if (!logotipo_.isNull()) topo.AddPicture({0, 0, 30, 15}).Image = logotipo_;
    auto& titulo = topo.AddLabel({35, 0, 150, 7}, L("Listagem de Títulos a Pagar"));
    titulo.Font.pointSize = 13;
    titulo.Font.bold = true;
    const QString empresa = Combo_Empresa->currentText();
    topo.AddLabel({35, 8, 20, 5}, QStringLiteral("Empresa:")).Font.bold = true;
    topo.AddLabel({55, 8, 140, 5}, empresa);
    double x = 35;
    for (ui::CheckBox* c : {CheckBox1, CheckBox2, CheckBox3, CheckBox4}) {
        topo.AddLabel({x, 14, 30, 5}, (c->Checked() ? QStringLiteral("[X] ") : QStringLiteral("[  ] ")) + c->Caption());
        x += 32;
    }
    struct Coluna { const char* titulo; const char* campo; double x, w; bool valor; };
    const Coluna colunas[] = {
        {"Emp.", "CODIGO_EMPRESA", 0, 8, false},       {"Chave", "SEQUENCIAL_TITULO_PAGAR", 8, 12, false},
        {"Esp.", "CODIGO_ESPECIE", 20, 8, false},      {"Número", "NUMERO_TITULO", 28, 18, false},
        {"Favorecido", "RAZAO_SOCIAL_FORNECEDOR", 46, 33, false},
        {"Emissão", "DATA_EMISSAO", 80, 15.5, false},  {"Vencimento", "DATA_VENCIMENTO", 96, 16, false},
        {"Vr. Original", "VALOR", 112, 21, true},      {"Vr. Aberto", "VALOR_ABERTO", 133, 21, true},
        {"Vr. Atualizado", "VALOR_ATUALIZADO", 154, 21.5, true}, {"Vr.Pago", "VALOR_PAGO", 175.5, 21.5, true},
    };
    for (const Coluna& c : colunas) {
        auto& l = topo.AddLabel({c.x, 24, c.w + 1, 5}, L(c.titulo));
        l.Font.bold = true;
        l.Font.pointSize = 6.5;
        if (c.valor) l.Alignment = Qt::AlignRight | Qt::AlignTop;
    }
    topo.AddLine({0, 29.5}, {r.BandWidth(), 29.5});

    report::Band& linha = r.Detail();
    linha.Height = 4.5;
    for (const Coluna& c : colunas) {
        auto& t = linha.AddDataText({c.x, 0, c.w, 4.5}, QString::fromLatin1(c.campo));
        t.Font.pointSize = 7;
        if (c.valor) {
            t.DisplayFormat = QStringLiteral("##,##0.00");
            t.Alignment = Qt::AlignRight | Qt::AlignTop;
        }
    }

    report::Band& total = r.Summary();
    total.Height = 8;
    total.AddLine({112, 0.5}, {r.BandWidth(), 0.5});
    total.AddLabel({80, 1.5, 28, 5}, QStringLiteral("Total")).Font.bold = true;
    for (const Coluna& c : colunas) {
        if (!c.valor) continue;
        auto& a = total.AddAggregate({c.x - 2, 1.5, c.w + 2, 5}, Aggregate::Function::Sum, QString::fromLatin1(c.campo));
        a.DisplayFormat = QStringLiteral("##,##0.00");
        a.Font.pointSize = 7;
        a.Font.bold = true;
        a.Alignment = Qt::AlignRight | Qt::AlignTop;
    }

    report::Band& rodape = r.PageFooter();
    rodape.Height = 7;
    rodape.AddLine({0, 0.5}, {r.BandWidth(), 0.5});
    rodape.AddLabel({0, 1.5, 16, 5}, QString::fromUtf8("Emissão:")).Font.pointSize = 7;
    auto& quando = rodape.AddSystemVariable({16, 1.5, 40, 5}, SystemVariable::Kind::PrintDateTime);
    quando.Format = QStringLiteral("mm/dd/yyyy h:nn:ss");
    quando.Font.pointSize = 7;
    auto& pagina = rodape.AddSystemVariable({80, 1.5, 40, 5}, SystemVariable::Kind::PageNumberOfCount);
    pagina.Format = QString::fromUtf8("Página %1 de %2");
    pagina.Font.pointSize = 7;
    pagina.Alignment = Qt::AlignHCenter | Qt::AlignTop;
    auto& usuario = rodape.AddLabel({130, 1.5, r.BandWidth() - 130, 5}, QString::fromUtf8("Usuário: ") + U_NORVA::RetornaUsuario());
    usuario.Font.pointSize = 7;
    usuario.Alignment = Qt::AlignRight | Qt::AlignTop;
    return r;
}

void TF_Titulo_Pagar::B_PrintClick(QObject*)
{
    // The list stays as it is while its listing is on screen.
    struct Reativa {
        QList<QWidget*> ws;
        ~Reativa()
        {
            for (QWidget* w : ws) w->setEnabled(true);
        }
    } reativa{{Panel1, DBGrid1, Panel_ToolBar}};
    for (QWidget* w : reativa.ws) w->setEnabled(false);
    MontaRelatorio().Preview(this);
}


void TF_Titulo_Pagar::DBGrid1DrawColumnCell(ui::CellPaint& Cell)
{
    if (Cell.Selected && DBGrid1->hasFocus()) {
        Cell.FontColor = ui::clWhite;
    } else if (Cell.Value(QStringLiteral("DATA_BAIXA")).isNull()) {
        const data::Value v = Cell.Value(QStringLiteral("DATA_VENCIMENTO"));
        const bool vencido = !v.isNull() && v.toDate().toQDate() < hojeGrade_;
        Cell.FontColor = vencido ? ui::clRed : ui::clBlue;
    }
}

void TF_Titulo_Pagar::DBGrid1MouseUp(QObject*)
{
    for (int i = 0; i < DBGrid1->VisibleColumnCount(); ++i) {
        if (DBGrid1->VisibleColumn(i).FieldName != QLatin1String("RETORNO")) continue;
        if (ui::GridColumn* c = DBGrid1->ColumnByField(QStringLiteral("RETORNO"))) c->Width = 40;
        DBGrid1->horizontalHeader()->resizeSection(i, 40);
        return;
    }
}

}  // namespace payables
