/*
 * Runs the list of incoming invoices: it builds the SQL, shows the notes of a company, a period
 * and a choice of situations, and opens the detail and e-document screens for the current one.
 * Each opening of Q_Nota_Entrada passes through BeforeOpen, which takes the filters from the
 * controls, and AfterOpen, which sets the field formats; moving between rows refreshes the history
 * flag. The detail form comes from a factory that must be registered before FormCreate. FormShow
 * opens the company and configuration queries first, because the open handlers read them.
 */
#include "invoices/U_NotasEntrada.h"

#include "edoc_control/SituacaoNota.h"
#include "edoc_control/U_ControleTipoDocumento.h"
#include "framework/U_NORVA.h"
#include "invoices/U_HistoricoAlteracaoNFEntrada.h"

#include "platform/data/DocumentText.h"
#include "platform/data/Errors.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Application.h"
#include "platform/ui/Color.h"
#include "platform/ui/Dialogs.h"

#include <memory>

namespace invoices {

namespace data = platform::data;
namespace ui = platform::ui;
using namespace edoc_control;

TF_NotasEntrada* F_NotasEntrada = nullptr;
// Made by FormCreate when a factory is registered and freed by FormDestroy. While it is null
// B_AlteraClick refuses to open an invoice.
framework::TF_DetailGrid2* F_NotasEntradaDetalhe = nullptr;

// Read through QString::fromUtf8, so the accents depend on the text staying in UTF-8.
const char* const MsgDetalheIndisponivel = "O detalhe da nota de entrada ainda não está disponível neste módulo.";

namespace {

// Held inside a function so that it is built on first use: another source file can then register
// its factory from a static initialiser, whatever order the globals are built in.
TCriaNotasEntradaDetalhe& criaDetalhe()
{
    static TCriaNotasEntradaDetalhe cria;
    return cria;
}

// The country whose invoice numbers carry the company's mask.
constexpr double kPaisMascaraNumero = 5860;

}  // namespace

// Swaps the factory and hands back the one in force before, so that a caller can restore it.
// FormCreate asks for the factory once, so a later registration gives no detail to a form that
// already exists. Registering an empty function leaves forms created afterwards without one.
TCriaNotasEntradaDetalhe RegistraNotasEntradaDetalhe(TCriaNotasEntradaDetalhe Cria)
{
    TCriaNotasEntradaDetalhe previous = std::move(criaDetalhe());
    criaDetalhe() = std::move(Cria);
    return previous;
}

// ---- statements -----------------------------------------------------------------------------

namespace {

// What both branches of the list compute for a note. Scalar subqueries and CASE keep the
// per-row work to the rows actually read.
const char* const kColunasComuns = R"(
               CASE WHEN N.DATA_BAIXA_DIVERGENCIA IS NOT NULL THEN 'FECHADA'
                    ELSE DECODE(N.SITUACAO, 'A', 'ABERTA', 'C', 'CANCELADA', 'R', 'DENEGADA',
                                'D', 'DIVERGÊNCIAS', 'V', 'ADVERTÊNCIAS', 'FECHADA')
               END DESCRICAO_SITUACAO,
               C.RAZAO_SOCIAL RAZAO_SOCIAL_CLIENTE,
               C.CGC CGC_CLIENTE,
               CASE WHEN EXISTS (SELECT 1 FROM NORVA_MAT.HISTORICO_ALTERACAO_NF_ENTRADA H
                                  WHERE H.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA)
                    THEN 1 ELSE 0 END HISTORICO,
               CASE WHEN N.CGC_FORNECEDOR IS NOT NULL THEN N.CODIGO_FORNECEDOR ELSE N.CODIGO_CLIENTE END CODIGO_CLIENTE_FORNECEDOR,
               CASE WHEN N.CGC_FORNECEDOR IS NOT NULL THEN N.RAZAO_SOCIAL_FORNECEDOR ELSE C.RAZAO_SOCIAL END NOME_CLIENTE_FORNECEDOR,
               (SELECT COUNT(*) FROM NORVA_MAT.ENTRADA_TRANSFERENCIA TR
                 WHERE TR.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA) TRANSFERENCIA,
               CASE WHEN EXISTS (SELECT 1 FROM NORVA_PEC.ITEM_ESPECIE_NOTA IEN
                                  WHERE IEN.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA)
                    THEN 1 ELSE 0 END AUTOMATICA,
               I.DESCRICAO DESCRICAO_INDICE,
               F.ID_ENTIDADE,
               P.DESCRICAO PROPRIEDADE_RURAL,
               T.RAZAO_SOCIAL RAZAO_SOCIAL_TRANSPORTADORA,
               ET.NOME DESCRICAO_UF,
               N.USUARIO_BAIXA_AJUSTE || ' - ' || TO_CHAR(N.DATA_BAIXA_AJUSTE, 'DD/MM/YYYY HH24:MI:SS') AJUSTE,
               NVL(C.BENEFICIO_PIS_COFINS, 0) BENEFICIO_PIS_COFINS,
               C.SUFRAMA,
               C.DATA_VALIDADE_SUFRAMA,
               E.INCIDE_IPI,
               NF.SITUACAO SITUACAO_NFE,
               MT.CODIGO_MODALIDADE_TRANSPORTE,
               MT.DESCRICAO_MODALIDADE_TRANSP,
               MT.UTILIZA_PLACA,
               CAT.IMPRIME_NOTA_DEVOLUCAO IMPRIME_NOTA,
               NVL(MD.CODIGO, MDC.CODIGO) CODIGO_MODELO_DOCUMENTO,
               MD.DESCRICAO DESCRICAO_MODELO_DOCUMENTO,
               CT.NUMERO_TIMBRADO,
               CT.DATA_VALIDADE,
               TL.DESCRICAO DESC_TIPO_LIGACAO,
               TN.DESCRICAO DESC_GRUPO_TENSAO,
               CID_ORIG_FRETE.DESCRICAO CID_ORIG_DESC,
               CID_DEST_FRETE.DESCRICAO CID_DEST_DESC,
               NVL(F.FORMA_CALCULO_DIFAL, 'U') FORMA_CALCULO_DIFAL,
               NVL(CAT.SOLICITAR_BOLETIM_OCORRENCIA, 0) SOLICITAR_BOLETIM_OCORRENCIA,
               NVL(F.LIMINAR_EXCLUIR_ICMS_BASE_PIS, 0) LIMINAR_EXCLUIR_ICMS_BASE_PIS,
               NVL(E.DEDUZ_ICMS_PIS, 0) DEDUZ_ICMS_PIS,
               NVL(E.DEDUZ_ICMS_COFINS, 0) DEDUZ_ICMS_COFINS,
               NVL(E.DEDUZ_FECP_BASE_PIS, 0) DEDUZ_FECP_BASE_PIS,
               NVL(E.DEDUZ_FECP_BASE_COFINS, 0) DEDUZ_FECP_BASE_COFINS,
               CASE WHEN CAT.DEVOLUCAO = 1
                    THEN CASE WHEN EC.SIMPLES_NACIONAL = 1 THEN 2 WHEN C.CONSUMIDOR_FINAL = 1 THEN 1 ELSE 0 END
                    ELSE CASE WHEN EF.SIMPLES_NACIONAL = 1 THEN 2 ELSE 0 END
               END ENQUADRAMENTO,
               NVL(F.NATUREZA_ESTABELECIMENTO, 0) NATUREZA_ESTABELECIMENTO,
               NVL(E.EXIGE_BENEFICIO_FISCAL_ICMS, 0) EXIGE_BENEFICIO_FISCAL_ICMS,
               C.ORGAO_PUBLICO)";

// Index, category and company are inner joins, so a note lacking one of them is not listed; the
// left joins just read null. MODELO_DOCUMENTO_EFD is joined twice because the note's own model
// code wins and the category's fills in when the note has none. A join added here must match at
// most one row per note, or the note shows up more than once.
const char* const kJuncoesComuns = R"(
          FROM NORVA_MAT.V_NOTA_ENTRADA N
          JOIN NORVA_FIN.INDICE I ON I.CODIGO_INDICE = N.CODIGO_INDICE
          JOIN NORVA_MAT.CATEGORIA_NOTA_ENTRADA CAT ON CAT.SEQUENCIAL_CATEGORIA_ENTRADA = N.SEQUENCIAL_CATEGORIA_ENTRADA
          LEFT JOIN NORVA_FIS.MODELO_DOCUMENTO_EFD MD ON MD.ID_MODELO_DOCUMENTO_EFD = N.ID_MODELO_DOCUMENTO_EFD
          LEFT JOIN NORVA_FIS.MODELO_DOCUMENTO_EFD MDC ON MDC.ID_MODELO_DOCUMENTO_EFD = CAT.ID_MODELO_DOCUMENTO_EFD
          LEFT JOIN NORVA_NFE.NOTA_FISCAL NF ON NF.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL
          LEFT JOIN NORVA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = N.CODIGO_CLIENTE
          LEFT JOIN NORVA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = N.CODIGO_FORNECEDOR
          LEFT JOIN NORVA_PEC.PROPRIEDADE_RURAL P ON P.ID_PROPRIEDADE_RURAL = N.ID_PROPRIEDADE_RURAL
          LEFT JOIN NORVA_VEN.TRANSPORTADORA T ON T.SEQUENCIAL_TRANSPORTADORA = N.SEQUENCIAL_TRANSPORTADORA
          JOIN NORVA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = N.CODIGO_EMPRESA
          LEFT JOIN NORVA_MAT.ESTADO ET ON ET.UF = N.UF
          LEFT JOIN NORVA_MAT.MODALIDADE_TRANSPORTE MT ON MT.ID_MODALIDADE_TRANSPORTE = N.ID_MODALIDADE_TRANSPORTE
          LEFT JOIN NORVA_FIS.CONTROLE_TIMBRADO CT ON CT.ID_CONTROLE_TIMBRADO = N.ID_CONTROLE_TIMBRADO
          LEFT JOIN NORVA_FIS.V_TIPO_LIGACAO TL ON TL.CODIGO = N.CODIGO_TIPO_LIGACAO
          LEFT JOIN NORVA_FIS.V_GRUPO_TENSAO TN ON TN.CODIGO = N.CODIGO_GRUPO_TENSAO
          LEFT JOIN NORVA_FIN.CIDADE CID_ORIG_FRETE ON CID_ORIG_FRETE.ID_CIDADE = N.ORIGEM_FRETE
          LEFT JOIN NORVA_FIN.CIDADE CID_DEST_FRETE ON CID_DEST_FRETE.ID_CIDADE = N.DESTINO_FRETE
          LEFT JOIN NORVA_VEN.ENTIDADE EC ON EC.ID_ENTIDADE = C.ID_ENTIDADE
          LEFT JOIN NORVA_VEN.ENTIDADE EF ON EF.ID_ENTIDADE = F.ID_ENTIDADE)";

// Company 0 and key 0 mean "any".
const char* const kFiltrosComuns = R"(
           AND (N.CODIGO_EMPRESA = :CODIGO_EMPRESA OR :CODIGO_EMPRESA = 0)
           AND N.DATA_LIVRO BETWEEN :DATA_INICIAL AND :DATA_FINAL
           AND N.CODIGO_EMPRESA IN (SELECT EP.CODIGO_EMPRESA FROM NORVA.EMPRESAS_PERMITIDAS EP)
           AND (N.SEQUENCIAL_NOTA_ENTRADA = :CHAVE OR :CHAVE = 0)
           AND (CAT.UTILIZA_PERMISSAO_USUARIO = 0
                OR (CAT.UTILIZA_PERMISSAO_USUARIO = 1
                    AND EXISTS (SELECT 1 FROM NORVA_MAT.CATEGORIA_ENTRADA_USUARIO CEU
                                 WHERE CEU.SEQUENCIAL_CATEGORIA_ENTRADA = CAT.SEQUENCIAL_CATEGORIA_ENTRADA
                                   AND CEU.USUARIO = USER))))";

}  // namespace

// The two branches split the notes by whether a DEVOLUCAO_CLIENTE row exists, so no note can be in
// both and UNION ALL needs no duplicate removal. A note with two return rows still appears once,
// since the second branch tests with EXISTS and takes the smallest ID_DEVOLUCAO_CLIENTE.
QString SqlNotaEntrada()
{
    QString s;
    // A note without an NF-e finds nothing in the outer left join, and NVL makes its EMITENTE 1,
    // so it is handled like one the company did not emit. The null DESC_ORIGEM is cast to
    // VARCHAR2(9) to match the nine letters of DEVOLUCAO in the other branch.
    s += R"(SELECT /*PRG# 6773*/ V.*,
       NVL((SELECT COUNT(*) FROM NORVA_NFE.NOTA_FISCAL_CCE CC WHERE CC.ID_NOTA_FISCAL = V.ID_NOTA_FISCAL), 0) CCE,
       CASE WHEN NVL(NFE.EMITENTE, 1) = 0 THEN %SITUACAO_NFE%
            ELSE SUBSTR(NORVA_NFE.DESCRICAO_SITUACAO(V.SITUACAO, 'NE'), 1, 255)
       END DESC_SITUACAO,
       CASE WHEN NVL(NFE.EMITENTE, 1) = 0 THEN SUBSTR(NORVA_NFE.DESCRICAO_FORMA_EMISSAO(NVL(NFE.FORMA_EMISSAO, 1)), 1, 255)
       END DESC_FORMA_EMISSAO,
       NFE.USUARIO_CRIACAO || ' ' || TO_CHAR(NFE.DATA_CRIACAO, 'DD/MM/YYYY HH:MI') CRIACAO,
       NVL(NFE.EMITENTE, 1) EMITENTE
  FROM (SELECT N.*,
               CAST(NULL AS VARCHAR2(9)) DESC_ORIGEM,
               0 ID_DEVOLUCAO_CLIENTE,
               NVL((SELECT CID.UF FROM NORVA_FIN.CEP CP
                      JOIN NORVA_FIN.CIDADE CID ON CID.ID_CIDADE = CP.ID_CIDADE
                     WHERE CP.CEP = P.CEP),
                   CASE WHEN N.CGC_FORNECEDOR IS NOT NULL THEN N.UF_FORNECEDOR ELSE C.UF END) UF_CLIENTE_FORNECEDOR,)";
    // UNION ALL pairs columns by position, so each branch must give N.*, DESC_ORIGEM,
    // ID_DEVOLUCAO_CLIENTE and UF_CLIENTE_FORNECEDOR in this order before the shared ones. The
    // text in front ends with a comma and kColunasComuns ends without one, because a FROM follows
    // it.
    s += kColunasComuns;
    s += kJuncoesComuns;
    s += R"(
         WHERE NOT EXISTS (SELECT 1 FROM NORVA_VEN.DEVOLUCAO_CLIENTE DV
                            WHERE DV.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA)
           AND N.ORIGEM IN ('M', 'D', 'R', 'F', 'E', 'A')
           AND N.SITUACAO IN ('F', 'D', 'C', 'R'))";
    // This piece begins with AND, so it must follow a WHERE that already has a condition, and it
    // uses the aliases N and CAT that kJuncoesComuns sets up.
    s += kFiltrosComuns;
    s += R"(
        UNION ALL
        SELECT N.*,
               'DEVOLUCAO' DESC_ORIGEM,
               (SELECT MIN(DV.ID_DEVOLUCAO_CLIENTE) FROM NORVA_VEN.DEVOLUCAO_CLIENTE DV
                 WHERE DV.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA) ID_DEVOLUCAO_CLIENTE,
               CASE WHEN N.CGC_FORNECEDOR IS NOT NULL THEN N.UF_FORNECEDOR ELSE C.UF END UF_CLIENTE_FORNECEDOR,)";
    s += kColunasComuns;
    s += kJuncoesComuns;
    s += R"(
         WHERE EXISTS (SELECT 1 FROM NORVA_VEN.DEVOLUCAO_CLIENTE DV
                        WHERE DV.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA)
           AND N.ORIGEM IN ('M', 'D', 'R', 'F'))";
    s += kFiltrosComuns;
    // The three situation parameters filter here, over both branches at once; with all of them at
    // N the list is empty. A note in situation A, D or V stays out even when
    // DATA_BAIXA_DIVERGENCIA would satisfy the FECHADA test.
    s += R"(
       ) V
  LEFT JOIN NORVA_NFE.NOTA_FISCAL NFE ON NFE.ID_NOTA_FISCAL = V.ID_NOTA_FISCAL
 WHERE ((:CANCELADA = 'S' AND V.SITUACAO = 'C')
        OR (:DENEGADA = 'S' AND V.SITUACAO = 'R')
        OR (:FECHADA = 'S' AND (V.SITUACAO = 'F' OR V.DATA_BAIXA_DIVERGENCIA IS NOT NULL)))
   AND V.SITUACAO NOT IN ('A', 'D', 'V'))";
    // Replaced last, once the whole text stands. The expression is built for the alias NFE, which
    // exists only in the outer select, and for 255 characters like the SUBSTR in the other arm of
    // that CASE.
    return s.replace(QStringLiteral("%SITUACAO_NFE%"), edoc_control::sqlSituacaoNota(QStringLiteral("NFE"), 255));
}

// The row for company 0 passes no permission test of its own; kFiltrosComuns still holds the list
// to the permitted companies. TO_CHAR with the format 09 keeps a place for the sign, so company 5
// reads "( 05) " before its name.
QString SqlEmpresa()
{
    return QStringLiteral(R"(select /*PRG# 6773*/ * from(
select codigo_empresa,
       '(' || to_char(codigo_empresa, '09') || ') ' || razao_social razao_social,
       cgc
  from norva_fis.empresa
 where NORVA.PERMISSAO_EMPRESA(EMPRESA.CODIGO_EMPRESA) = 1
union all
select 0 codigo_empresa, '<Todas>' razao_social, '' cgc from dual)
order by razao_social)");
}

// The list is a union of joins, so its rows go back to the one table NOTA_ENTRADA through these
// statements. Columns the list merely computes or joins in, such as HISTORICO, CCE or the names,
// are set by none of them. A new column of the table that should be saved has to be added here as
// well.
void PreparaUpdNotaEntrada(data::UpdateSql& Upd)
{
    // The CASE on ORIGEM sees the stored value, although the same statement assigns ORIGEM: a note
    // stored with D keeps its carrier whatever the list holds. Customer 0 is saved as null, and
    // the amounts wrapped in NVL as 0 when empty. The row is found by the OLD_ parameter, the key
    // as it was before the edit.
    Upd.ModifySQL.SetText(R"(UPDATE NORVA_MAT.NOTA_ENTRADA SET
       CODIGO_EMPRESA = :CODIGO_EMPRESA,
       NOTA_ENTRADA = :NOTA_ENTRADA,
       SERIE = :SERIE,
       ESPECIE = :ESPECIE,
       DATA_EMISSAO = :DATA_EMISSAO,
       DATA_ENTRADA = :DATA_ENTRADA,
       USUARIO_BAIXA_DIVERGENCIA = :USUARIO_BAIXA_DIVERGENCIA,
       DATA_BAIXA_DIVERGENCIA = :DATA_BAIXA_DIVERGENCIA,
       JUSTIFICATIVA_BAIXA_DIVERGEN = :JUSTIFICATIVA_BAIXA_DIVERGEN,
       DESPESAS_ACESSORIAS = NVL(:DESPESAS_ACESSORIAS, 0),
       VALOR_TOTAL = NVL(:VALOR_TOTAL, 0),
       DESCONTOS = NVL(:DESCONTOS, 0),
       TOTAL_PRODUTOS = NVL(:TOTAL_PRODUTOS, 0),
       NOTA_SAIDA = :NOTA_SAIDA,
       ORIGEM = :ORIGEM,
       CONFERIDA = NVL(:CONFERIDA, 'N'),
       VALOR_IPI = NVL(:VALOR_IPI, 0),
       OBSERVACOES = :OBSERVACOES,
       FRETE = NVL(:FRETE, 0),
       SITUACAO = :SITUACAO,
       CODIGO_OBJETO_CUSTO = :CODIGO_OBJETO_CUSTO,
       CODIGO_EMPENHO = :CODIGO_EMPENHO,
       SEQUENCIAL_CATEGORIA_ENTRADA = :SEQUENCIAL_CATEGORIA_ENTRADA,
       DOCUMENTO = :DOCUMENTO,
       SUBSTITUICAO_ICMS = NVL(:SUBSTITUICAO_ICMS, 0),
       CODIGO_CLIENTE = CASE WHEN :CODIGO_CLIENTE = 0 THEN NULL ELSE :CODIGO_CLIENTE END,
       SEQUENCIAL_TRANSPORTADORA = CASE WHEN ORIGEM = 'D' THEN SEQUENCIAL_TRANSPORTADORA ELSE :SEQUENCIAL_TRANSPORTADORA END,
       CODIGO_FORNECEDOR = :CODIGO_FORNECEDOR,
       VALOR_SERVICO = NVL(:VALOR_SERVICO, 0),
       NUMERO_COMPLEMENTO = :NUMERO_COMPLEMENTO,
       CODIGO_INDICE = :CODIGO_INDICE,
       ID_PROPRIEDADE_RURAL = :ID_PROPRIEDADE_RURAL,
       ID_ORDEM_COMPRA_GADO = :ID_ORDEM_COMPRA_GADO,
       ESPECIE_VOLUMES = :ESPECIE_VOLUMES,
       PLACA_VEICULO = :PLACA_VEICULO,
       PESO_BRUTO = :PESO_BRUTO,
       PESO_LIQUIDO = :PESO_LIQUIDO,
       UF = :UF,
       DATA_BAIXA_AJUSTE = :DATA_BAIXA_AJUSTE,
       USUARIO_BAIXA_AJUSTE = :USUARIO_BAIXA_AJUSTE,
       TIPO_FRETE = :TIPO_FRETE,
       CHAVE_ACESSO_NFE = :CHAVE_ACESSO_NFE,
       UF_DESTINO = :UF_DESTINO,
       UF_PLACA = :UF_PLACA,
       ID_MODALIDADE_TRANSPORTE = :ID_MODALIDADE_TRANSPORTE,
       ID_MODELO_DOCUMENTO_EFD = :ID_MODELO_DOCUMENTO_EFD,
       OBSERVACAO_MANUAL_LIVRO = :OBSERVACAO_MANUAL_LIVRO,
       ID_CONTROLE_TIMBRADO = :ID_CONTROLE_TIMBRADO,
       FORMA_PAGAMENTO = :FORMA_PAGAMENTO,
       CODIGO_TIPO_LIGACAO = :CODIGO_TIPO_LIGACAO,
       CODIGO_GRUPO_TENSAO = :CODIGO_GRUPO_TENSAO,
       ORIGEM_FRETE = :ORIGEM_FRETE,
       DESTINO_FRETE = :DESTINO_FRETE
 WHERE SEQUENCIAL_NOTA_ENTRADA = :OLD_SEQUENCIAL_NOTA_ENTRADA)");
    // Columns and VALUES are matched by position, so a new column goes at the same place in both
    // lists. SENHA is written here, with 0 for none, and the update leaves it alone.
    Upd.InsertSQL.SetText(R"(INSERT INTO NORVA_MAT.NOTA_ENTRADA
      (SEQUENCIAL_NOTA_ENTRADA, CODIGO_FORNECEDOR, CODIGO_EMPRESA, NOTA_ENTRADA, SERIE, ESPECIE,
       DATA_EMISSAO, DATA_ENTRADA, DESPESAS_ACESSORIAS, VALOR_TOTAL, DESCONTOS, TOTAL_PRODUTOS, SENHA,
       NOTA_SAIDA, ORIGEM, CONFERIDA, VALOR_IPI, OBSERVACOES, FRETE, SITUACAO,
       SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_OBJETO_CUSTO, CODIGO_EMPENHO, DOCUMENTO, SUBSTITUICAO_ICMS,
       CODIGO_CLIENTE, VALOR_SERVICO, NUMERO_COMPLEMENTO, CODIGO_INDICE, ID_PROPRIEDADE_RURAL,
       ID_ORDEM_COMPRA_GADO, ESPECIE_VOLUMES, PLACA_VEICULO, PESO_BRUTO, PESO_LIQUIDO, UF, UF_DESTINO,
       TIPO_FRETE, CHAVE_ACESSO_NFE, UF_PLACA, ID_MODALIDADE_TRANSPORTE, ID_MODELO_DOCUMENTO_EFD,
       ID_CONTROLE_TIMBRADO, FORMA_PAGAMENTO, CODIGO_TIPO_LIGACAO, CODIGO_GRUPO_TENSAO)
VALUES
      (:SEQUENCIAL_NOTA_ENTRADA, CASE WHEN :CODIGO_FORNECEDOR = 0 THEN NULL ELSE :CODIGO_FORNECEDOR END,
       :CODIGO_EMPRESA, :NOTA_ENTRADA, :SERIE, :ESPECIE,
       :DATA_EMISSAO, :DATA_ENTRADA, NVL(:DESPESAS_ACESSORIAS, 0), :VALOR_TOTAL, NVL(:DESCONTOS, 0),
       NVL(:TOTAL_PRODUTOS, 0), NVL(:SENHA, 0),
       :NOTA_SAIDA, :ORIGEM, NVL(:CONFERIDA, 'N'), NVL(:VALOR_IPI, 0), :OBSERVACOES, NVL(:FRETE, 0), :SITUACAO,
       :SEQUENCIAL_CATEGORIA_ENTRADA, :CODIGO_OBJETO_CUSTO, :CODIGO_EMPENHO, :DOCUMENTO, NVL(:SUBSTITUICAO_ICMS, 0),
       CASE WHEN :CODIGO_CLIENTE = 0 THEN NULL ELSE :CODIGO_CLIENTE END, NVL(:VALOR_SERVICO, 0),
       :NUMERO_COMPLEMENTO, :CODIGO_INDICE, :ID_PROPRIEDADE_RURAL,
       :ID_ORDEM_COMPRA_GADO, :ESPECIE_VOLUMES, :PLACA_VEICULO, :PESO_BRUTO, :PESO_LIQUIDO, :UF, :UF_DESTINO,
       :TIPO_FRETE, :CHAVE_ACESSO_NFE, :UF_PLACA, :ID_MODALIDADE_TRANSPORTE, :ID_MODELO_DOCUMENTO_EFD,
       :ID_CONTROLE_TIMBRADO, :FORMA_PAGAMENTO, :CODIGO_TIPO_LIGACAO, :CODIGO_GRUPO_TENSAO))");
    Upd.DeleteSQL.SetText(
        "DELETE FROM NORVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :OLD_SEQUENCIAL_NOTA_ENTRADA");
}

// ---- the form -------------------------------------------------------------------------------

TF_NotasEntrada::TF_NotasEntrada(QObject* owner) : TF_EntryGrid2(owner, QStringLiteral("F_NotasEntrada"))
{
    SetCaption(QStringLiteral("Notas Entrada"));
    SetClientSize(1180, 600);

    Q_Nota_Entrada.SQL.SetText(SqlNotaEntrada());
    Q_Nota_Entrada.CachedUpdates = true;
    Q_Nota_Entrada.UpdateObject = &Upd_Nota_Entrada;
    PreparaUpdNotaEntrada(Upd_Nota_Entrada);
    // Only the types are fixed here. The values come later: CHAVE from FormShow, the others from
    // BeforeOpen at each opening.
    Q_Nota_Entrada.ParamByName(QStringLiteral("CODIGO_EMPRESA")).DataType = data::FieldType::Float;
    Q_Nota_Entrada.ParamByName(QStringLiteral("DATA_INICIAL")).DataType = data::FieldType::Date;
    Q_Nota_Entrada.ParamByName(QStringLiteral("DATA_FINAL")).DataType = data::FieldType::Date;
    Q_Nota_Entrada.ParamByName(QStringLiteral("CHAVE")).DataType = data::FieldType::Float;
    for (const char* p : {"CANCELADA", "DENEGADA", "FECHADA"})
        Q_Nota_Entrada.ParamByName(QString::fromLatin1(p)).DataType = data::FieldType::String;
    // Since the filters are read in this event, whoever reopens the list just closes and opens the
    // query and need not set a parameter.
    Q_Nota_Entrada.BeforeOpen = [this](data::DataSet& ds) { Q_Nota_EntradaBeforeOpen(ds); };
    Q_Nota_Entrada.AfterOpen = [this](data::DataSet& ds) { Q_Nota_EntradaAfterOpen(ds); };
    // The detail's supplier or customer document, punctuated while not being typed.
    for (const char* c : {"CGC_FORNECEDOR", "CGC_CLIENTE"}) Q_Nota_Entrada.SetFieldSetup(QString::fromLatin1(c), data::showAsCnpjCpf);
    Q_Nota_Entrada.AfterScroll = [this](data::DataSet& ds) { Q_Nota_EntradaAfterScroll(ds); };
    Q_Nota_Entrada.BeforePost = [this](data::DataSet& ds) { Q_Nota_EntradaBeforePost(ds); };
    Q_Nota_Entrada.AfterPost = [this](data::DataSet& ds) { Q_Nota_EntradaAfterPost(ds); };

    Q_Empresa.SQL.SetText(SqlEmpresa());
    Q_Categoria.SQL.SetText(QStringLiteral("SELECT /*PRG# 6773*/ atualiza_estoque_entrada FROM norva_mat.categoria_nota_entrada\n"
                                           " WHERE sequencial_categoria_entrada = :sequencial_categoria_entrada"));
    Q_ConfigNorva.SQL.SetText(QStringLiteral("SELECT /*PRG# 6773*/ CODIGO_PAIS_EMPRESA FROM NORVA.CONFIG_NORVA"));
    Q_NotaEntradaParametro.SQL.SetText(QStringLiteral("SELECT /*PRG# 6773*/ mascara_numero_documento\n"
                                                      "  FROM norva_mat.nota_entrada_parametros\n"
                                                      " WHERE codigo_empresa = :codigo_empresa"));
    // SITUACAO carries the code in and the wording out, so it has to be set again before each
    // call.
    SP_DESCRICAO_SITUACAO_TELAS.StoredProcName = QStringLiteral("NORVA_NFE.DESCRICAO_SITUACAO_TELAS");
    SP_DESCRICAO_SITUACAO_TELAS.AddParam(QStringLiteral("SITUACAO"), data::ParamType::InputOutput, data::FieldType::String);
    SP_DESCRICAO_SITUACAO_TELAS.AddParam(QStringLiteral("COR_LABEL"), data::ParamType::Output, data::FieldType::String);

    // Invoices are neither created nor deleted here.
    B_Novo->setVisible(false);
    B_Exclui->setVisible(false);
    // The items are disabled as well as hidden, and Novo1 and Exclui1 lose their handlers below,
    // so that reaching one by another way than the menu starts neither an insert nor a delete.
    for (ui::MenuItem* m : {Novo1, Exclui1, Permisses1}) {
        m->SetVisible(false);
        m->SetEnabled(false);
    }
    Novo1->OnClick = nullptr;
    Exclui1->OnClick = nullptr;
    B_Print->SetCaption(QStringLiteral("&Imprimir"));
    B_Print->setEnabled(true);
    Imprime1->SetCaption(QStringLiteral("&Imprimir"));
    // Button and menu item share this form's handler, which calls the inherited one itself before
    // it opens the detail.
    B_Altera->OnClick = ui::method(this, &TF_NotasEntrada::B_AlteraClick);
    B_Print->OnClick = ui::method(this, &TF_NotasEntrada::B_PrintClick);
    Altera1->SetShortCut(QStringLiteral("Ctrl+Enter"));
    Altera1->OnClick = ui::method(this, &TF_NotasEntrada::B_AlteraClick);

    ToolButton7 = ToolBar1->AddDivider(QStringLiteral("ToolButton7"));
    BtneDoc = ToolBar1->AddButton(QStringLiteral("BtneDoc"), QStringLiteral("e&Doc"), QStringLiteral("Abrir gerenciador eDoc"),
                                  ui::method(this, &TF_NotasEntrada::BtneDocClick));
    btnCartaCorrecao = ToolBar1->AddButton(QStringLiteral("btnCartaCorrecao"), QStringLiteral("&Carta Correção"),
                                           QStringLiteral("Impressão da Carta de Correção"),
                                           ui::method(this, &TF_NotasEntrada::btnCartaCorrecaoClick));
    btnHistorico = ToolBar1->AddButton(QStringLiteral("btnHistorico"), QStringLiteral("&Histórico"),
                                       QStringLiteral("Exibir Histórico de Alteração"),
                                       ui::method(this, &TF_NotasEntrada::btnHistoricoClick));
    btnEventos = ToolBar1->AddButton(QStringLiteral("btnEventos"), QStringLiteral("E&ventos"),
                                     QStringLiteral("Exibir Histórico de Alteração"),
                                     ui::method(this, &TF_NotasEntrada::btnEventosClick));
    // The one-invoice report, so that the user (and the demo walk) can reach it.
    BtnImprime1 = ToolBar1->AddButton(QStringLiteral("BtnImprime1"), QStringLiteral("&Nota"),
                                      QStringLiteral("Imprime a nota de entrada"),
                                      ui::method(this, &TF_NotasEntrada::BtnImprime1Click));
    // The handlers of these items click the matching button, so the conditions for each action are
    // kept in one place, the button's handler.
    eDoc1 = PopupMenu1->Add(QStringLiteral("eDoc1"), QStringLiteral("e&Doc"), QStringLiteral("Ctrl+E"),
                            ui::method(this, &TF_NotasEntrada::eDoc1Click));
    CartaCorreo1 = PopupMenu1->Add(QStringLiteral("CartaCorreo1"), QStringLiteral("&Carta Correção"), QStringLiteral("Ctrl+R"),
                                   ui::method(this, &TF_NotasEntrada::CartaCorreo1Click));
    Histrico1 = PopupMenu1->Add(QStringLiteral("Histrico1"), QStringLiteral("&Histórico"), QStringLiteral("Ctrl+H"),
                                ui::method(this, &TF_NotasEntrada::Histrico1Click));
    ExecutaConsulta1 = PopupMenu1->Add(QStringLiteral("ExecutaConsulta1"), QStringLiteral("Executa Consulta"),
                                       QStringLiteral("F9"), ui::method(this, &TF_NotasEntrada::ExecutaConsulta1Click));

    // The company, the period and the situations above the grid.
    Panel1 = new ui::Panel(this, QStringLiteral("Panel1"));
    ui::setAlign(Panel1, ui::Align::Top, 56);
    Label1 = new ui::Label(Panel1, QStringLiteral("Label1"), QStringLiteral("E&mpresa"));
    ui::setBounds(Label1, 8, 6, 120, 16);
    Combo_Empresa = new ui::DBLookupComboBox(Panel1, QStringLiteral("Combo_Empresa"));
    ui::setBounds(Combo_Empresa, 8, 24, 380, 24);
    Combo_Empresa->SetListSource(&DSEmpresa);
    Combo_Empresa->SetKeyField(QStringLiteral("CODIGO_EMPRESA"));
    Combo_Empresa->SetListField(QStringLiteral("RAZAO_SOCIAL"));
    Label1->SetFocusControl(Combo_Empresa);
    Label2 = new ui::Label(Panel1, QStringLiteral("Label2"), QStringLiteral("Período"));
    ui::setBounds(Label2, 400, 6, 80, 16);
    VelmarDateTimeEdit1 = new ui::DateEdit(Panel1, QStringLiteral("VelmarDateTimeEdit1"));
    ui::setBounds(VelmarDateTimeEdit1, 400, 24, 100, 24);
    Label3 = new ui::Label(Panel1, QStringLiteral("Label3"), QStringLiteral("a"));
    ui::setBounds(Label3, 506, 28, 12, 16);
    VelmarDateTimeEdit2 = new ui::DateEdit(Panel1, QStringLiteral("VelmarDateTimeEdit2"));
    ui::setBounds(VelmarDateTimeEdit2, 520, 24, 100, 24);
    CkbCanceladas = new ui::CheckBox(Panel1, QStringLiteral("CkbCanceladas"), QStringLiteral("Canceladas"));
    ui::setBounds(CkbCanceladas, 636, 26, 110, 20);
    CkbDenegadas = new ui::CheckBox(Panel1, QStringLiteral("CkbDenegadas"), QStringLiteral("Denegadas"));
    ui::setBounds(CkbDenegadas, 750, 26, 110, 20);
    CkbFechadas = new ui::CheckBox(Panel1, QStringLiteral("CkbFechadas"), QStringLiteral("Fechadas"));
    ui::setBounds(CkbFechadas, 864, 26, 110, 20);
    // With no box checked the statement returns nothing, so the form starts with all three on.
    for (ui::CheckBox* c : {CkbCanceladas, CkbDenegadas, CkbFechadas}) c->SetChecked(true);
    b_executa = new ui::SpeedButton(Panel1, QStringLiteral("b_executa"), QStringLiteral("Executa"),
                                    QStringLiteral("Executa Consulta"));
    ui::setBounds(b_executa, 984, 22, 90, 28);
    b_executa->OnClick = ui::method(this, &TF_NotasEntrada::b_executaClick);

    DBGrid1 = new ui::DBGrid(this, QStringLiteral("DBGrid1"));
    ui::setAlign(DBGrid1, ui::Align::Client);
    DBGrid1->SetDataSource(&DS_Nota_Entrada);
    // Rows are not typed over in the grid; an invoice is changed in the detail form that
    // B_AlteraClick opens.
    DBGrid1->SetReadOnly(true);
    struct Coluna {
        const char* campo;
        const char* titulo;
        int largura;
    };
    // Up to the invoice's total the columns fit the list's opening width.
    const Coluna colunas[] = {
        {"CODIGO_MODELO_DOCUMENTO", "Mod.", 36}, {"ESPECIE", "Esp.", 44}, {"SERIE", "Série", 40},
        {"NOTA_ENTRADA", "Documento", 80}, {"DESC_SITUACAO", "Situação", 100}, {"DESC_FORMA_EMISSAO", "Modo", 116},
        {"SEQUENCIAL_CATEGORIA_ENTRADA", "Categoria", 62}, {"CODIGO_CLIENTE_FORNECEDOR", "Remetente", 66},
        {"NOME_CLIENTE_FORNECEDOR", "Razão Social", 300}, {"DATA_EMISSAO", "Emissão", 90}, {"DATA_ENTRADA", "Entrada", 120},
        {"VALOR_TOTAL", "Valor Total", 96}, {"CCE", "CCe", 36}, {"CRIACAO", "Criação", 180},
    };
    for (const Coluna& c : colunas) {
        // col refers to the grid's own column, so alignment and background are set after AddColumn
        // has returned; ColumnsChanged is therefore called once, when the whole set is complete.
        // Titles are read as UTF-8 for their accents, while the field names are plain ASCII.
        ui::GridColumn& col = DBGrid1->AddColumn(QString::fromLatin1(c.campo), QString::fromUtf8(c.titulo), c.largura);
        col.TitleAlignment = Qt::AlignCenter;
        if (QLatin1String(c.campo) == QLatin1String("CCE")) col.Background = ui::Color{0xC0FFFF};
    }
    DBGrid1->ColumnsChanged();
    DBGrid1->OnDblClick = ui::method(this, &TF_NotasEntrada::DBGrid1DblClick);
    DBGrid1->OnTitleClick = [this](ui::GridColumn& c) { DBGrid1TitleClick(c); };
    DBGrid1->OnDrawColumnCell = [this](ui::CellPaint& c) { DBGrid1DrawColumnCell(c); };

    OnCreate = ui::method(this, &TF_NotasEntrada::FormCreate);
    OnShow = ui::method(this, &TF_NotasEntrada::FormShow);
    OnDestroy = ui::method(this, &TF_NotasEntrada::FormDestroy);
}

TF_NotasEntrada::~TF_NotasEntrada()
{
    // The global is cleared only when it points to this form, so destroying one instance does not
    // take away another that has been stored there.
    if (F_NotasEntrada == this) F_NotasEntrada = nullptr;
}

void TF_NotasEntrada::FormCreate(QObject* Sender)
{
    TF_EntryGrid2::FormCreate(Sender);
    MainTable = &Q_Nota_Entrada;
    // With no factory registered the list still works, and B_AlteraClick answers with a message
    // instead of opening the invoice.
    if (criaDetalhe()) F_NotasEntradaDetalhe = criaDetalhe()(this);
}

// The order matters. The companies are opened before the combo receives the user's company and
// before codigo_empresa is read from the query; the configuration is opened because AfterOpen
// tests the country in it. The inherited FormShow comes last, when filters, captions and colours
// are in place.
void TF_NotasEntrada::FormShow(QObject* Sender)
{
    Q_ConfigNorva.Close();
    Q_ConfigNorva.Open();
    Q_Empresa.Close();
    Q_Empresa.Open();
    Combo_Empresa->SetKeyValue(data::Value::fromVariant(U_NORVA::RetornaEmpresa()));
    // Both ends are today, so the first list covers a single day of DATA_LIVRO.
    VelmarDateTimeEdit1->SetDate(QDate::currentDate());
    VelmarDateTimeEdit2->SetDate(QDate::currentDate());
    Q_Nota_Entrada.ParamByName(QStringLiteral("codigo_empresa")).SetAsFloat(Q_Empresa.FieldByName(QStringLiteral("codigo_empresa")).AsFloat());
    // 0 switches the key filter off. BeforeOpen does not touch this parameter, so the value also
    // holds for later openings.
    Q_Nota_Entrada.ParamByName(QStringLiteral("chave")).SetAsFloat(0);

    // The database words and colours the three situations on every screen. Asked before the
    // list opens: a procedure call lets every open query read to its end first.
    const std::pair<const char*, ui::CheckBox*> situacoes[] = {{"C", CkbCanceladas}, {"R", CkbDenegadas}, {"F", CkbFechadas}};
    for (const auto& [codigo, caixa] : situacoes) {
        // The code is written in each turn because the previous call left its wording in this
        // parameter. The colour put on the box is used again by DBGrid1DrawColumnCell for the rows
        // in that situation, with the window text colour as the fallback.
        SP_DESCRICAO_SITUACAO_TELAS.ParamByName(QStringLiteral("SITUACAO")).SetAsString(QString::fromLatin1(codigo));
        SP_DESCRICAO_SITUACAO_TELAS.ExecProc();
        caixa->SetCaption(SP_DESCRICAO_SITUACAO_TELAS.ParamByName(QStringLiteral("SITUACAO")).AsString());
        ui::setFontColor(caixa, ui::colorFromString(SP_DESCRICAO_SITUACAO_TELAS.ParamByName(QStringLiteral("COR_LABEL")).AsString(),
                                                    ui::clWindowText));
    }

    TF_EntryGrid2::FormShow(Sender);
}

void TF_NotasEntrada::FormDestroy(QObject* Sender)
{
    TF_EntryGrid2::FormDestroy(Sender);
    if (F_NotasEntradaDetalhe) {
        framework::TF_DetailGrid2* detalhe = F_NotasEntradaDetalhe;
        // The global is emptied before the form is freed, so code that runs during the freeing
        // finds null and not a form that is half gone.
        F_NotasEntradaDetalhe = nullptr;
        detalhe->Free();
    }
}

void TF_NotasEntrada::Q_Nota_EntradaBeforeOpen(data::DataSet&)
{
    // The company is taken from the current row of Q_Empresa, not from the combo's key, so code
    // that changes the company must leave that query on the matching row. A closed or empty
    // company query passes 0.
    const double empresa = Q_Empresa.Active() && !Q_Empresa.IsEmpty()
                               ? Q_Empresa.FieldByName(QStringLiteral("codigo_empresa")).AsFloat()
                               : 0;
    Q_Nota_Entrada.ParamByName(QStringLiteral("codigo_empresa")).SetAsFloat(empresa);
    Q_Nota_Entrada.ParamByName(QStringLiteral("data_inicial")).SetAsDate(VelmarDateTimeEdit1->Date());
    Q_Nota_Entrada.ParamByName(QStringLiteral("data_final")).SetAsDate(VelmarDateTimeEdit2->Date());
    // The statement compares these parameters with S, so N switches off the condition for that
    // situation.
    auto sn = [](const ui::CheckBox* c) { return c->Checked() ? QStringLiteral("S") : QStringLiteral("N"); };
    Q_Nota_Entrada.ParamByName(QStringLiteral("fechada")).SetAsString(sn(CkbFechadas));
    Q_Nota_Entrada.ParamByName(QStringLiteral("cancelada")).SetAsString(sn(CkbCanceladas));
    Q_Nota_Entrada.ParamByName(QStringLiteral("denegada")).SetAsString(sn(CkbDenegadas));
}

void TF_NotasEntrada::Q_Nota_EntradaAfterOpen(data::DataSet&)
{
    const double escolhida = Q_Nota_Entrada.ParamByName(QStringLiteral("codigo_empresa")).AsFloat();
    // The number mask is kept per company and 0 is not a company, so <Todas> falls back to the
    // user's own: with company 3 chosen its mask is read, with <Todas> and a user of company 1 the
    // mask of company 1.
    const double empresa = escolhida > 0 ? escolhida : U_NORVA::RetornaEmpresa().toDouble();
    Q_NotaEntradaParametro.Close();
    Q_NotaEntradaParametro.ParamByName(QStringLiteral("codigo_empresa")).SetAsFloat(empresa);
    Q_NotaEntradaParametro.Open();

    if (Q_ConfigNorva.Active() && !Q_ConfigNorva.IsEmpty()
        && Q_ConfigNorva.FieldByName(QStringLiteral("CODIGO_PAIS_EMPRESA")).AsFloat() == kPaisMascaraNumero) {
        // A company without a parameters row gets an empty mask instead of a read from an empty
        // query. The same text serves display and editing, so the number looks alike in both.
        const QString mascara = Q_NotaEntradaParametro.IsEmpty()
                                    ? QString()
                                    : Q_NotaEntradaParametro.FieldByName(QStringLiteral("mascara_numero_documento")).AsString();
        data::Field& numero = Q_Nota_Entrada.FieldByName(QStringLiteral("nota_entrada"));
        numero.DisplayFormat = mascara;
        numero.EditMask = mascara;
    }
    // The format changes how the amounts are shown, not what the row holds: 1234.567 appears with
    // two decimals and keeps its three.
    for (const char* campo : {"TOTAL_PRODUTOS", "DESCONTOS", "FRETE", "DESPESAS_ACESSORIAS", "VALOR_TOTAL", "VALOR_IPI",
                              "VALOR_SERVICO", "PESO_BRUTO", "PESO_LIQUIDO"})
        Q_Nota_Entrada.FieldByName(QString::fromLatin1(campo)).DisplayFormat = QStringLiteral("###,###,##0.00");
    Q_Nota_Entrada.FieldByName(QStringLiteral("SUBSTITUICAO_ICMS")).DisplayFormat = QStringLiteral(",0.00");
    // State, year and month, CNPJ, model, series, number, emission form, code, check digit.
    Q_Nota_Entrada.FieldByName(QStringLiteral("CHAVE_ACESSO_NFE")).EditMask =
        QStringLiteral("99-9999-99.999.999/9999-99-99-999-999999999-999999999-9;0;_");
}

// HISTORICO was computed when the list was read. A row still at 0 asks the database again at each
// visit; once it is 1 no query runs, because nothing here lowers it. B_AlteraClick calls this
// directly, since the detail may have written history without the list moving to another row.
void TF_NotasEntrada::Q_Nota_EntradaAfterScroll(data::DataSet&)
{
    // An empty list has no row to flag.
    const bool temLinha = !Q_Nota_Entrada.IsEmpty();
    data::Field& historico = Q_Nota_Entrada.FieldByName(QStringLiteral("historico"));
    // History written since the list was opened.
    if (temLinha && historico.AsInteger() == 0
        && TemHistorico(Q_Nota_Entrada.FieldByName(QStringLiteral("sequencial_nota_entrada")).AsFloat())) {
        // The flag can be changed only in edit state, and this Post fires BeforePost and AfterPost
        // like the save of an invoice. A change in those handlers therefore also affects plain
        // scrolling through the list.
        Q_Nota_Entrada.Edit();
        historico.SetAsInteger(1);
        Q_Nota_Entrada.Post();
    }
    // Read again after the Post, so a flag just raised enables the button at once. On an empty
    // list button and menu item are off, and btnHistoricoClick relies on that, as it does not test
    // for a row.
    const bool comHistorico = temLinha && historico.AsInteger() == 1;
    btnHistorico->setEnabled(comHistorico);
    Histrico1->SetEnabled(comHistorico);
}

bool TF_NotasEntrada::TemHistorico(double sequencial)
{
    data::Query q;
    q.SQL.Add(QStringLiteral("SELECT /*PRG# 6773*/ COUNT(*) qtde FROM NORVA_MAT.HISTORICO_ALTERACAO_NF_ENTRADA"));
    q.SQL.Add(QStringLiteral(" WHERE SEQUENCIAL_NOTA_ENTRADA = :sequencial"));
    q.ParamByName(QStringLiteral("sequencial")).SetAsFloat(sequencial);
    q.Open();
    // COUNT(*) returns one row even when nothing matches, so the field can be read without testing
    // for an empty result.
    return q.FieldByName(QStringLiteral("qtde")).AsInteger() != 0;
}

// Goes through the button, so a double click follows the same path as B_Altera.
void TF_NotasEntrada::DBGrid1DblClick(QObject*) { B_Altera->Click(); }

void TF_NotasEntrada::DBGrid1TitleClick(ui::GridColumn& Column) { framework::OrdenaGridPorColuna(*DBGrid1, Column); }

// The first rule that matches decides the colour. A note with SITUACAO F, EMITENTE 0 and
// SITUACAO_NFE C is drawn in the cancelled colour; the same note with EMITENTE 1 in the closed
// one. The colours are read from the check boxes' fonts, as FormShow set them, so rows and filter
// captions agree.
void TF_NotasEntrada::DBGrid1DrawColumnCell(ui::CellPaint& Cell)
{
    // A selected row keeps its situation colour while the focus is elsewhere, for instance on the
    // filters.
    if (Cell.Selected && DBGrid1->hasFocus()) {
        Cell.FontColor = ui::clWhite;
        return;
    }
    const QString situacao = Cell.Value(QStringLiteral("SITUACAO")).toString();
    // A note the company emitted shows its NF-e's situation: an NF-e cancelled or denied after
    // the note was closed is drawn as the row reads.
    const data::Value emitente = Cell.Value(QStringLiteral("EMITENTE"));
    const QString nfe = Cell.Value(QStringLiteral("SITUACAO_NFE")).toString();
    if (!emitente.isNull() && emitente.toDouble() == 0 && (nfe == QLatin1String("C") || nfe == QLatin1String("R"))) {
        Cell.FontColor = ui::fontColor(nfe == QLatin1String("C") ? CkbCanceladas : CkbDenegadas);
        return;
    }
    // A settled divergence is tested before C and R, as in DESCRICAO_SITUACAO, where that date
    // alone gives FECHADA. A row that meets none of the tests keeps the colour the cell came with.
    if (situacao == QLatin1String("F") || !Cell.Value(QStringLiteral("DATA_BAIXA_DIVERGENCIA")).isNull())
        Cell.FontColor = ui::fontColor(CkbFechadas);
    else if (situacao == QLatin1String("C"))
        Cell.FontColor = ui::fontColor(CkbCanceladas);
    else if (situacao == QLatin1String("R"))
        Cell.FontColor = ui::fontColor(CkbDenegadas);
}

void TF_NotasEntrada::B_AlteraClick(QObject* Sender)
{
    TF_EntryGrid2::B_AlteraClick(Sender);
    // An empty list has no invoice to open.
    if (Q_Nota_Entrada.IsEmpty()) return;
    if (!F_NotasEntradaDetalhe) {
        ui::MessageDlg(QString::fromUtf8(MsgDetalheIndisponivel), ui::MsgDlgType::Information, ui::mbOK);
        throw data::Abort();
    }
    // Closed first so that it reads the category of the current invoice and not the one opened
    // before. A category that is not found, or any value other than N, leaves the company open to
    // change.
    Q_Categoria.Close();
    Q_Categoria.ParamByName(QStringLiteral("sequencial_categoria_entrada"))
        .SetAsFloat(Q_Nota_Entrada.FieldByName(QStringLiteral("SEQUENCIAL_CATEGORIA_ENTRADA")).AsFloat());
    Q_Categoria.Open();
    // A category that keeps no stock lets nobody change the invoice's company.
    const bool atualizaEstoque = Q_Categoria.IsEmpty()
                                 || Q_Categoria.FieldByName(QStringLiteral("atualiza_estoque_entrada")).AsString() != QLatin1String("N");
    // The detail is known here only as a TF_DetailGrid2, so its company edit and button are looked
    // up by name. A name that is not found gives a null pointer and is skipped, which means that
    // renaming either control in the detail drops this lock without an error. Both are set at each
    // opening, so the state left by the last invoice does not carry over.
    for (const char* nome : {"DBEdit5", "b_empresa"})
        if (auto* w = qobject_cast<QWidget*>(F_NotasEntradaDetalhe->FindComponent(QString::fromLatin1(nome))))
            w->setEnabled(atualizaEstoque);

    // The detail works on the list's own query and may leave it on another row. The place is noted
    // before and restored afterwards, but only if the bookmark still stands for a row.
    const data::Bookmark marca = Q_Nota_Entrada.GetBookmark();
    F_NotasEntradaDetalhe->AlteraRegistro(Q_Nota_Entrada);
    // Refreshes the flag of the row the detail left current, before the list goes back to the
    // noted place.
    Q_Nota_EntradaAfterScroll(Q_Nota_Entrada);
    if (Q_Nota_Entrada.BookmarkValid(marca)) Q_Nota_Entrada.GotoBookmark(marca);
}

void TF_NotasEntrada::B_PrintClick(QObject* Sender)
{
    // Grid must point at this list before the inherited print runs.
    Grid = DBGrid1;
    TF_EntryGrid2::B_PrintClick(Sender);
}

void TF_NotasEntrada::b_executaClick(QObject*)
{
    // Closing first makes the Open a real one, so BeforeOpen runs again and the changed filters
    // take effect.
    Q_Nota_Entrada.Close();
    Q_Nota_Entrada.Open();
}

void TF_NotasEntrada::BtneDocClick(QObject*)
{
    // The empty test comes first, so the field is not read without a row. A note with no
    // id_nota_fiscal has nothing for the manager to show and is refused too.
    if (Q_Nota_Entrada.IsEmpty() || Q_Nota_Entrada.FieldByName(QStringLiteral("id_nota_fiscal")).IsNull()) {
        ui::MessageDlg(QStringLiteral("Nenhum Documento Selecionado ou Documento Não Possui Uma NFe Correspondente!"),
                       ui::MsgDlgType::Information, ui::mbOK);
        throw data::Abort();
    }
    // The invoice's own company: the combo holds 0 for every company, which has no parameters.
    // The manager is freed once it has closed: each press makes its own.
    std::shared_ptr<IImplementsEdoc> gerenciador =
        CriarGerenciadorEdoc(0, Q_Nota_Entrada.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat());
    gerenciador->fncSetIdentificador(QStringLiteral("Ex_F_Nota_Entrada_Novo"));
    gerenciador->gerenciarNFe(Q_Nota_Entrada.FieldByName(QStringLiteral("id_nota_fiscal")).AsInteger());
    gerenciador.reset();
    // The list shows the document's new state.
    Q_Nota_Entrada.Close();
    // Reopening applies the present filters, so a note whose situation has changed can drop out of
    // the list. The former row is not looked for again.
    Q_Nota_Entrada.Open();
}

void TF_NotasEntrada::btnCartaCorrecaoClick(QObject*)
{
    // An empty list still goes through the letter screen, with company, note and count all 0; just
    // the write to the row at the end is left out.
    const bool temLinha = !Q_Nota_Entrada.IsEmpty();
    const int empresa = temLinha ? Q_Nota_Entrada.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsInteger() : 0;
    const int idNota = temLinha ? Q_Nota_Entrada.FieldByName(QStringLiteral("id_nota_fiscal")).AsInteger() : 0;
    QString mensageiro;
    // Fills mensageiro, which the letter object is created with, so it has to come first.
    RetornaMensageiro(empresa, mensageiro);
    // The count goes in as the list shows it and, after gerenciarCCE has run, the variable is
    // written back to the row.
    std::int16_t quantidade = temLinha ? std::int16_t(Q_Nota_Entrada.FieldByName(QStringLiteral("cce")).AsInteger()) : 0;
    {
        // Freed on every path; a note that is not authorised ends the action in there.
        std::unique_ptr<IImplementsCCe> cartas = CriarCartaCorrecao(mensageiro);
        cartas->gerenciarCCE(idNota, quantidade);
    }
    if (!temLinha) return;
    // The letters have been dealt with by now, so a failure to store the count is shown as a
    // warning and not thrown on.
    try {
        Q_Nota_Entrada.Edit();
        Q_Nota_Entrada.FieldByName(QStringLiteral("cce")).SetAsInteger(quantidade);
        Q_Nota_Entrada.Post();
    } catch (const std::exception& e) {
        // The list goes back to browsing; the count is read again with the next opening.
        Q_Nota_Entrada.Cancel();
        ui::application().MessageBox(QStringLiteral("Problemas ao atualizar a quantidade de CCe´s!") + QLatin1Char('\r')
                                         + QString::fromUtf8(e.what()),
                                     QStringLiteral("Atenção"), ui::MB_OK | ui::MB_ICONWARNING);
    }
}

void TF_NotasEntrada::btnHistoricoClick(QObject*)
{
    auto* historico = ui::CreateForm<TF_HistoricoAlteracaoNFEntrada>(this);
    // Frees the form through its own Free when the scope ends, also when setting the invoice or
    // the modal run throws.
    struct Frees {
        ui::Form* f;
        ~Frees() { f->Free(); }
    } frees{historico};
    // Set before ShowModal, which does not return until the history has been closed.
    historico->SetSequencialNota(Q_Nota_Entrada.FieldByName(QStringLiteral("sequencial_nota_entrada")).AsFloat());
    historico->ShowModal();
}

void TF_NotasEntrada::btnEventosClick(QObject*)
{
    // Because a note without an NF-e reads EMITENTE 1, it is refused here as well. EMITENTE 0 can
    // only come from an NF-e row found by its id, so id_nota_fiscal has a value below.
    if (Q_Nota_Entrada.FieldByName(QStringLiteral("EMITENTE")).AsFloat() > 0) {
        ui::MessageDlg(QStringLiteral("Atenção! somente é possível visualizar eventos de NF-e com emissão própria."),
                       ui::MsgDlgType::Warning, ui::mbOK);
        throw data::Abort();
    }
    std::unique_ptr<IConsultaEventosNFe> eventos = CriarConsultaEventosNFe();
    eventos->ConsultaEventosNFe(Q_Nota_Entrada.FieldByName(QStringLiteral("id_nota_fiscal")).AsFloat());
}

void TF_NotasEntrada::eDoc1Click(QObject*) { BtneDoc->Click(); }

void TF_NotasEntrada::CartaCorreo1Click(QObject*) { btnCartaCorrecao->Click(); }

// AfterScroll enables item and button together, so both are available for the same rows.
void TF_NotasEntrada::Histrico1Click(QObject*) { btnHistorico->Click(); }

void TF_NotasEntrada::ExecutaConsulta1Click(QObject*)
{
    // The test keeps F9 from running the query while the button is disabled.
    if (b_executa->isEnabled()) b_executa->Click();
}

}  // namespace invoices
