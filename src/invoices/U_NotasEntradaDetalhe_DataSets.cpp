// The data sets of the invoice detail: every tab's query, its update object where the tab
// writes rows, and the look-up lists of the header.

#include "invoices/U_NotasEntradaDetalhe.h"

namespace invoices {

namespace data = platform::data;

// Supplies the SQL of the invoice detail's queries and, for the tabs that write, attaches cached
// updates and an update object. PreparaDataSets only assigns texts and hooks; it opens nothing, so
// it must run before any of these queries is opened, and whoever opens one fills its parameters by
// name first. The account statement built here goes to Q_ContaContabil, whose reader takes the
// first row, so the sort that puts the company's own account ahead of the head company's decides
// the result.
QString TF_NotasEntradaDetalhe::SqlContaContabil()
{
    // One account per budget: the company's own, else its head company's.
    return QStringLiteral(R"(SELECT /*PRG# 6774*/ X.*, OC.DESCRICAO
  FROM (SELECT CC.CONTA CODIGO_EMPENHO,
               NVL(CC.CENTRO_CUSTO, 0) POSSUI_CENTRO_CUSTO,
               (SELECT COUNT(*) FROM NORVA_FIS.CONTA_CONTABIL_OBJETO_CUSTO CO
                 WHERE CO.CODIGO_CONTA_CONTABIL = CC.CODIGO_CONTA_CONTABIL) POSSUI_OBJETO_CUSTO,
               CASE WHEN (SELECT COUNT(*) FROM NORVA_FIS.CONTA_CONTABIL_OBJETO_CUSTO CO
                           WHERE CO.CODIGO_CONTA_CONTABIL = CC.CODIGO_CONTA_CONTABIL) = 1
                    THEN (SELECT MIN(CO.CODIGO_OBJETO_CUSTO) FROM NORVA_FIS.CONTA_CONTABIL_OBJETO_CUSTO CO
                           WHERE CO.CODIGO_CONTA_CONTABIL = CC.CODIGO_CONTA_CONTABIL)
               END CODIGO_OBJETO_CUSTO,
               CC.CODIGO_CONTA_CONTABIL,
               CC.CONTA,
               CASE WHEN CC.CODIGO_EMPRESA = :CODIGO_EMPRESA THEN 0 ELSE 1 END ORDEM
          FROM NORVA_FIS.CONTA_CONTABIL CC
         WHERE CC.CONTA = :CODIGO_EMPENHO
           AND (CC.CODIGO_EMPRESA = :CODIGO_EMPRESA
                OR CC.CODIGO_EMPRESA IN (SELECT F.CODIGO_EMPRESA FROM NORVA_FIS.FILIAL F
                                          WHERE F.CODIGO_EMPRESA_FILIAL = :CODIGO_EMPRESA))) X
  LEFT JOIN NORVA_GER.OBJETO_CUSTO OC ON OC.CODIGO_OBJETO_CUSTO = X.CODIGO_OBJETO_CUSTO
 ORDER BY X.ORDEM)");
}

// The answer lies in whether a row comes back: an inactive category, or one restricted to users
// that do not include the database login, gives none. A null UTILIZA_PERMISSAO_USUARIO satisfies
// neither branch and hides the category too.
QString TF_NotasEntradaDetalhe::SqlCategoriaPermitida()
{
    // The same filter as the category search: active, and open to the user.
    return QStringLiteral(R"(SELECT /*PRG# 6774*/ t.descricao, nota_transferencia_icms ,nvl(possui_regime_especial,0)possui_regime_especial
  FROM NORVA_MAT.Categoria_Nota_Entrada t
 WHERE t.Sequencial_Categoria_Entrada = :sequencial_categoria_entrada
   AND t.ATIVA = 1
   AND (t.UTILIZA_PERMISSAO_USUARIO = 0
        OR (t.UTILIZA_PERMISSAO_USUARIO = 1
            AND EXISTS (SELECT 1 FROM NORVA_MAT.CATEGORIA_ENTRADA_USUARIO U
                         WHERE U.SEQUENCIAL_CATEGORIA_ENTRADA = t.Sequencial_Categoria_Entrada
                           AND U.USUARIO = USER))))");
}

// With cached updates, edits stay in memory until they are applied, and the update object then
// supplies the statements. In those, a parameter with the OLD_ prefix carries the value the row
// had when it was read. UPD_itemNFe is only attached here; LigaConferencia writes its statements,
// so both methods must have run before item changes are applied.
void TF_NotasEntradaDetalhe::PreparaDataSets()
{
    // CUSTO_MEDIO_1 falls back to the unit price when the average cost is zero, negative or null.
    // The codes are padded for display, so material 42 shows as 000042 and warehouse 7 as 0007;
    // TRIM removes the blank TO_CHAR keeps for the sign. The origin state's rate is worked out
    // only if it is missing: an internal rate of 18 less a differential of 6 gives 12. The left
    // join keeps items that have no NF-e item.
    Q_Item_Entrada.SQL.SetText(QStringLiteral(R"(SELECT /*PRG# 6774*/
       CASE WHEN V.CUSTO_MEDIO > 0 THEN V.CUSTO_MEDIO ELSE V.VALOR_UNITARIO END CUSTO_MEDIO_1,
       V.*,
       SUBSTR(TRIM(TO_CHAR(V.CODIGO_MATERIAL, '000009')) || ' - ' || V.NOME_MATERIAL, 1, 200) MATERIAL,
       SUBSTR(TRIM(TO_CHAR(V.CODIGO_ALMOXARIFADO, '0009')) || ' - ' || V.NOME_ALMOXARIFADO, 1, 50) ALMOXARIFADO,
       NVL(V.NCM, ITEM.NCM) NCM_ITEM,
       CASE WHEN V.DIFERENCIAL_ALIQUOTA > 0 AND NVL(V.ALIQUOTA_ESTADO_ORIGEM, 0) = 0 AND V.ALIQUOTA_ICMS_INTERNO > 0
            THEN V.ALIQUOTA_ICMS_INTERNO - V.DIFERENCIAL_ALIQUOTA END ALIQUOTAESTADOORIGEM
  FROM NORVA_MAT.V_ITEM_ENTRADA V
  LEFT JOIN NORVA_NFE.ITEM_NOTA ITEM ON ITEM.ID_ITEM_NOTA = V.ID_ITEM_NOTA
 WHERE V.SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada
 ORDER BY V.SEQUENCIAL_ITEM_ENTRADA)"));
    Q_Item_Entrada.CachedUpdates = true;
    Q_Item_Entrada.UpdateObject = &Upd_Item_Entrada;

    // The ICMS situation is an inner join, so an item whose cst_icms is blank or unknown is not
    // listed, while a missing IPI situation only leaves its description empty. The before-post
    // handler demands a CST_ICMS for this reason.
    Q_ItemNFe.SQL.SetText(QStringLiteral(R"(SELECT /*PRG# 6774*/ itn.*,
       st.descricao Descricao_Situacao_Tributaria,
       sti.descricao descricao_situacao_ipi
  FROM norva_nfe.item_nota itn
  JOIN NORVA_FIS.Situacao_Tributaria st ON st.codigo_situacao_tributaria = itn.cst_icms
  LEFT JOIN norva_fis.situacao_tributaria_ipi sti ON sti.codigo_situacao_ipi = itn.cst_ipi
 WHERE itn.id_nota_fiscal = :id_nota_fiscal)"));
    Q_ItemNFe.CachedUpdates = true;
    Q_ItemNFe.UpdateObject = &UPD_itemNFe;

    // Rows are read from a view but written to the table behind it, so the update object names
    // only the three table columns; anything else the view shows is display only.
    Q_Ordem_Compra_Entregue.SQL.SetText(QStringLiteral(
        "SELECT /*PRG# 6774*/ * FROM NORVA_MAT.V_ORDEM_COMPRA_ENTREGUE WHERE sequencial_nota_entrada = :sequencial_nota_entrada"));
    Q_Ordem_Compra_Entregue.CachedUpdates = true;
    Q_Ordem_Compra_Entregue.UpdateObject = &Upd_Ordem_Compra_Entregue;
    Upd_Ordem_Compra_Entregue.InsertSQL.SetText(QStringLiteral(
        "INSERT INTO NORVA_MAT.ORDEM_COMPRA_ENTREGUE (SEQUENCIAL_NOTA_ENTRADA, ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA) "
        "VALUES (:SEQUENCIAL_NOTA_ENTRADA, :ANO_ORDEM_COMPRA, :NUMERO_ORDEM_COMPRA)"));
    // The three columns are both the data and the key. Choosing another order changes the key
    // itself, so the old row must be found by its OLD_ values.
    Upd_Ordem_Compra_Entregue.ModifySQL.SetText(QStringLiteral(
        "UPDATE NORVA_MAT.ORDEM_COMPRA_ENTREGUE SET SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA, "
        "ANO_ORDEM_COMPRA = :ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA = :NUMERO_ORDEM_COMPRA "
        "WHERE SEQUENCIAL_NOTA_ENTRADA = :OLD_SEQUENCIAL_NOTA_ENTRADA AND ANO_ORDEM_COMPRA = :OLD_ANO_ORDEM_COMPRA "
        "AND NUMERO_ORDEM_COMPRA = :OLD_NUMERO_ORDEM_COMPRA"));
    Upd_Ordem_Compra_Entregue.DeleteSQL.SetText(QStringLiteral(
        "DELETE FROM NORVA_MAT.ORDEM_COMPRA_ENTREGUE WHERE SEQUENCIAL_NOTA_ENTRADA = :OLD_SEQUENCIAL_NOTA_ENTRADA "
        "AND ANO_ORDEM_COMPRA = :OLD_ANO_ORDEM_COMPRA AND NUMERO_ORDEM_COMPRA = :OLD_NUMERO_ORDEM_COMPRA"));

    // The aliases and names here are the columns of the divergence grid, and TIPO also drives its
    // red text. No update object is attached, as the divergences are only read.
    Q_Compra.SQL.SetText(QStringLiteral(
        "SELECT /*PRG# 6774*/ DESCRICAO OCORRENCIA, VALOR_A, VALOR_B, TIPO FROM NORVA_MAT.NOTA_ENTRADA_DIVERGENCIA "
        "WHERE SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA"));

    // Type 11 is listed for ordinary invoices and left out when frete is 1; Q_Outra_Tributacao
    // then picks it up. The country changes only the label of type 1. The cross join relies on
    // CONFIG_NORVA having a single row, because a second one would show every tax twice.
    Q_Grid_Tributacao.SQL.SetText(QStringLiteral(R"(SELECT /*PRG #6774*/ v.*,
       DECODE(v.codigo_tipo_imposto, 1, DECODE(c.codigo_pais_empresa, 5860, 'IVA', 'ICMS'), 2, 'IPI', 3, 'PIS',
              4, 'COFINS', 11, 'ISS') TIPO_IMPOSTO
  FROM norva_mat.v_tributacao_entrada v
 CROSS JOIN NORVA.CONFIG_NORVA c
 WHERE v.sequencial_nota_entrada = :sequencial_nota_entrada
   AND ((:frete = 0 AND v.codigo_tipo_imposto IN (1, 2, 3, 4, 11))
        OR (:frete = 1 AND v.codigo_tipo_imposto IN (1, 2, 3, 4)))
   AND v.codigo_tipo_tributacao IN (1, 2, 3, 4, 5)
 ORDER BY v.codigo_tipo_tributacao)"));
    Q_Grid_Tributacao.CachedUpdates = true;
    Q_Grid_Tributacao.UpdateObject = &UPD_grid_Tributacao;
    ds_grid_tributacao.OnDataChange = [this](data::DataSource& s, data::Field* f) { ds_grid_tributacaoDataChange(s, f); };
    // The remarks are the only column written back; edits to other columns of the view do not
    // reach the table.
    UPD_grid_Tributacao.ModifySQL.SetText(QStringLiteral(
        "UPDATE /*PRG# 6774*/ NORVA_MAT.TRIBUTACAO_ENTRADA SET OBSERVACOES = :OBSERVACOES "
        "WHERE SEQUENCIAL_TRIBUTACAO_ENTRADA = :OLD_SEQUENCIAL_TRIBUTACAO_ENTRADA"));

    // Complements the tax grid. For country 55 it takes the types the grid leaves out, so type 11
    // appears here only for a freight invoice and no type shows twice. For other countries the
    // second condition lets every type through, including those already in the grid. Only
    // tributacao type 1 is listed, where the grid takes 1 to 5.
    Q_Outra_Tributacao.SQL.SetText(QStringLiteral(R"(SELECT /*PRG #6774*/ v.*,
       t.descricao nome_imposto, t.retencao_fonte, t.tipo_aliquota_imp_retencao
  FROM norva_mat.v_tributacao_entrada v
  JOIN norva_fis.tipo_imposto t ON t.codigo_tipo_imposto = v.codigo_tipo_imposto
 WHERE v.sequencial_nota_entrada = :sequencial_nota_entrada
   AND ((:codigo_pais = 55 AND v.codigo_tipo_imposto NOT IN (1, 2, 3, 4, 11))
        OR :codigo_pais <> 55
        OR (:frete = 1 AND v.codigo_tipo_imposto NOT IN (1, 2, 3, 4)))
   AND v.codigo_tipo_tributacao = 1)"));
    Q_Outra_Tributacao.CachedUpdates = true;
    Q_Outra_Tributacao.UpdateObject = &Upd_Outra_Tributacao;

    // The parameter is named after the entry invoice but is matched to sequencial_nota_frete: the
    // open invoice is the freight one, and N is the goods invoice it carries. Swapping the two
    // columns would list the freight invoices of a goods invoice instead.
    Q_Frete_Nota.SQL.SetText(QStringLiteral(R"(SELECT /*PRG# 6774*/ a.*,
       N.nota_entrada, N.Serie, N.Especie, N.Data_entrada, N.valor_total, F.Razao_Social, F.codigo_fornecedor
  FROM norva_mat.frete_nota_entrada a
  JOIN norva_mat.nota_entrada N ON N.sequencial_nota_entrada = a.sequencial_nota_entrada
  LEFT JOIN norva_mat.fornecedor F ON F.codigo_fornecedor = N.codigo_fornecedor
 WHERE a.sequencial_nota_frete = :sequencial_nota_entrada)"));
    Q_Frete_Nota.CachedUpdates = true;
    Q_Frete_Nota.UpdateObject = &Upd_Frete_Nota;
    // The link has a key of its own, so either invoice can be changed without losing track of the
    // row.
    Upd_Frete_Nota.ModifySQL.SetText(QStringLiteral(
        "UPDATE /*PRG# 6774*/ norva_mat.frete_nota_entrada SET SEQUENCIAL_NOTA_FRETE = :SEQUENCIAL_NOTA_FRETE, "
        "SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA WHERE SEQUENCIAL_FRETE_NOTA_ENTRADA = :OLD_SEQUENCIAL_FRETE_NOTA_ENTRADA"));
    Upd_Frete_Nota.InsertSQL.SetText(QStringLiteral(
        "INSERT /*PRG# 6774*/ INTO norva_mat.frete_nota_entrada (SEQUENCIAL_FRETE_NOTA_ENTRADA, SEQUENCIAL_NOTA_FRETE, "
        "SEQUENCIAL_NOTA_ENTRADA) VALUES (:SEQUENCIAL_FRETE_NOTA_ENTRADA, :SEQUENCIAL_NOTA_FRETE, :SEQUENCIAL_NOTA_ENTRADA)"));
    Upd_Frete_Nota.DeleteSQL.SetText(QStringLiteral(
        "DELETE /*PRG# 6774*/ FROM norva_mat.frete_nota_entrada WHERE SEQUENCIAL_FRETE_NOTA_ENTRADA = :OLD_SEQUENCIAL_FRETE_NOTA_ENTRADA"));

    // The first character of the XML version decides the list. "3.10" gives 3, which is not above
    // 3, so only the six listed codes appear; "4.00" gives 4 and lets all through. An empty
    // version counts as 0. CODIGO turns 0 into C and 1 into F and leaves other codes as text, so
    // TO_CHAR keeps the column to one type.
    Q_ModalidadeFrete.SQL.SetText(QStringLiteral(R"(SELECT /*PRG# 6774*/ N.CODIGO_MODALIDADE_FRETE,
       SUBSTR(N.CODIGO_MODALIDADE_FRETE || ' - ' || N.DESCRICAO, 1, 120) DESCRICAO,
       DECODE(N.CODIGO_MODALIDADE_FRETE, 0, 'C', 1, 'F', TO_CHAR(N.CODIGO_MODALIDADE_FRETE)) CODIGO
  FROM NORVA_FIS.MODALIDADE_FRETE_NFE N
 WHERE N.CODIGO_MODALIDADE_FRETE IN (0, 1, 2, 3, 4, 9)
    OR NVL(TO_NUMBER(SUBSTR(:VERSAO_XML_NFE, 1, 1)), 0) > 3
 ORDER BY N.CODIGO_MODALIDADE_FRETE)"));

    // The descriptive items' statement and update object: U_NotasEntradaDetalhe_ItemNota.

    // One row per item: the NF-e item is an inner join, so an item without it does not show.
    Q_ItemEspecieNota.SQL.SetText(QStringLiteral(R"(SELECT /*PRG# 6774*/ I.ID_ITEM_ESPECIE_NOTA, I.SEQUENCIAL_NOTA_ENTRADA,
       I.ID_ESPECIE_GADO, E.DESCRICAO, I.QUANTIDADE, I.VALOR_UNITARIO, I.VALOR_TOTAL,
       I.QUANTIDADE * I.VALOR_UNITARIO "TOTAL DOS PRODUTOS",
       I.ALIQUOTA_ICMS, I.CODIGO_SITUACAO_TRIBUTARIA, ST.DESCRICAO DESCRICAO_SITUACAO_TRIBUTARIA,
       I.CODIGO_UNIDADE_MEDIDA, U.DESCRICAO DESC_UNIDADE_MEDIDA, I.CODIGO_NATUREZA_OPERACAO,
       N.NOME DESCRICAO_NATUREZA_OPERACAO,
       I.BASE_CALCULO_ICMS, I.REDUCAO_BASE_ICMS, I.VALOR_ICMS_NFE, I.BASE_CALCULO_ICMS_ST, I.ALIQUOTA_ICMS_ST,
       I.VALOR_ICMS_ST, I.SITUACAO_TRIBUTARIA_IPI, I.BASE_CALCULO_IPI, I.ALIQUOTA_IPI_NFE, I.VALOR_IPI_NFE,
       I.CODIGO_BASE_CREDITO_PISCOFINS, I.CODIGO_TIPO_CREDITO_PISCOFINS, I.SITUACAO_TRIBUTARIA_PIS, I.BASE_CALCULO_PIS,
       I.ALIQUOTA_PERCENTUAL_PIS, I.ALIQUOTA_PERCENTUAL_COFINS, I.VALOR_PIS_NFE, I.VALOR_COFINS_NFE,
       I.CRED_PRESUMIDO_PISCOFINS,
       STPC.DESCRICAO DESCRICAO_SITUACAO_PIS_COFINS, BPC.DESCRICAO DESCRICAO_BASE_CREDITO,
       TPC.DESCRICAO DESCRICAO_TIPO_CREDITO, STI.DESCRICAO DESCRICAO_SITUACAO_IPI,
       NVL(I.NCM, ITEM.NCM) NCM, NVL(I.ICMS_DIFERIDO, 0) ICMS_DIFERIDO
  FROM NORVA_PEC.ITEM_ESPECIE_NOTA I
  JOIN NORVA_PEC.ESPECIE_GADO E ON E.ID_ESPECIE_GADO = I.ID_ESPECIE_GADO
  JOIN NORVA_NFE.ITEM_NOTA ITEM ON ITEM.ID_ITEM_NOTA = I.ID_ITEM_NOTA
  LEFT JOIN NORVA_MAT.NATUREZA_OPERACAO N ON N.CODIGO_NATUREZA_OPERACAO = I.CODIGO_NATUREZA_OPERACAO
  LEFT JOIN NORVA_FIS.SITUACAO_TRIBUTARIA ST ON ST.CODIGO_SITUACAO_TRIBUTARIA = I.CODIGO_SITUACAO_TRIBUTARIA
  LEFT JOIN NORVA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS STPC ON STPC.CODIGO_SITUACAO_PIS_COFINS = I.SITUACAO_TRIBUTARIA_PIS
  LEFT JOIN NORVA_FIS.BASE_CREDITO_PIS_COFINS BPC ON BPC.CODIGO_CREDITO = I.CODIGO_BASE_CREDITO_PISCOFINS
  LEFT JOIN NORVA_FIS.TIPO_CREDITO_PIS_COFINS TPC ON TPC.CODIGO_CREDITO = I.CODIGO_TIPO_CREDITO_PISCOFINS
  LEFT JOIN NORVA_FIS.SITUACAO_TRIBUTARIA_IPI STI ON STI.CODIGO_SITUACAO_IPI = I.SITUACAO_TRIBUTARIA_IPI
  LEFT JOIN NORVA_MAT.UNIDADE_MEDIDA U ON U.CODIGO_UNIDADE_MEDIDA = I.CODIGO_UNIDADE_MEDIDA
 WHERE I.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA
 ORDER BY I.ID_ITEM_ESPECIE_NOTA)"));
    // The product total is multiplied out on reading, next to the stored VALOR_TOTAL, so it does
    // not follow a quantity edited in memory until the query is opened again. NCM shows the NF-e
    // item's code when the row has none.
    Q_ItemEspecieNota.CachedUpdates = true;
    Q_ItemEspecieNota.UpdateObject = &Upd_ItemEspecieNota;

    Q_Titulo_Pagar.SQL.SetText(QStringLiteral(
        "SELECT /*PRG# 6774*/ T.* FROM NORVA_FIN.TITULO_PAGAR T WHERE T.SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada "
        "ORDER BY T.DATA_VENCIMENTO"));
    // Cached updates without an update object here: rows can be changed in memory, but this method
    // supplies no statement to write them.
    Q_Titulo_Pagar.CachedUpdates = true;
    // The first half takes the titles linked to the invoice through VENCIMENTOS_NOTA. The second
    // adds those that name the invoice directly, but only if no link exists for them at all, so a
    // title linked to another invoice stays out. UNION removes repeats.
    Q_Vencimentos_Nota.SQL.SetText(QStringLiteral(R"(SELECT /*PRG# 6774*/ V.SEQUENCIAL_TITULO_PAGAR
  FROM NORVA_MAT.VENCIMENTOS_NOTA V
 WHERE V.SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada
UNION
SELECT T.SEQUENCIAL_TITULO_PAGAR
  FROM NORVA_FIN.TITULO_PAGAR T
 WHERE T.SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada
   AND NOT EXISTS (SELECT 1 FROM NORVA_MAT.VENCIMENTOS_NOTA V2
                    WHERE V2.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR))"));
    Q_Vencimentos_Nota.CachedUpdates = true;
    Q_Empenho.SQL.SetText(QStringLiteral("SELECT /*PRG# 6774*/ CODIGO_EMPENHO FROM NORVA_MAT.FORNECEDOR WHERE CGC = :CGC_FORNECEDOR"));

    // The left joins keep a cost row whose budget, cost object or account is empty or no longer
    // exists; an inner join would hide it while its value still counted in Q_Total_Custo.
    Q_DistribuicaoCusto.SQL.SetText(QStringLiteral(R"(SELECT /*PRG #1754*/ N.*,
       E.DESCRICAO DESCRICAO_EMPENHO, O.DESCRICAO DESCRICAO_OBJETO_CUSTO,
       C.DESCRICAO DESCRICAO_CONTA_CONTABIL, C.CONTA
  FROM NORVA_MAT.NOTA_ENTRADA_CUSTO N
  LEFT JOIN NORVA_GER.EMPENHO E ON E.CODIGO_EMPENHO = N.CODIGO_EMPENHO
  LEFT JOIN NORVA_GER.OBJETO_CUSTO O ON O.CODIGO_OBJETO_CUSTO = N.CODIGO_OBJETO_CUSTO
  LEFT JOIN NORVA_FIS.CONTA_CONTABIL C ON C.CODIGO_CONTA_CONTABIL = N.CODIGO_CONTA_CONTABIL
 WHERE N.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA
 ORDER BY N.ID_NOTA_ENTRADA_CUSTO)"));
    Q_DistribuicaoCusto.CachedUpdates = true;
    Q_DistribuicaoCusto.UpdateObject = &Upd_DistribuicaoCusto;
    Upd_DistribuicaoCusto.InsertSQL.SetText(QStringLiteral(
        "INSERT INTO NORVA_MAT.NOTA_ENTRADA_CUSTO (ID_NOTA_ENTRADA_CUSTO, SEQUENCIAL_NOTA_ENTRADA, CODIGO_OBJETO_CUSTO, "
        "CODIGO_EMPENHO, CODIGO_CONTA_CONTABIL, VALOR, ORIGEM) VALUES (:ID_NOTA_ENTRADA_CUSTO, :SEQUENCIAL_NOTA_ENTRADA, "
        ":CODIGO_OBJETO_CUSTO, :CODIGO_EMPENHO, :CODIGO_CONTA_CONTABIL, :VALOR, :ORIGEM)"));
    // ORIGEM and the invoice are written by the insert and left out here, so editing a row cannot
    // change where it came from or move it to another invoice.
    Upd_DistribuicaoCusto.ModifySQL.SetText(QStringLiteral(
        "UPDATE NORVA_MAT.NOTA_ENTRADA_CUSTO SET CODIGO_OBJETO_CUSTO = :CODIGO_OBJETO_CUSTO, CODIGO_EMPENHO = :CODIGO_EMPENHO, "
        "CODIGO_CONTA_CONTABIL = :CODIGO_CONTA_CONTABIL, VALOR = :VALOR WHERE ID_NOTA_ENTRADA_CUSTO = :OLD_ID_NOTA_ENTRADA_CUSTO"));
    Upd_DistribuicaoCusto.DeleteSQL.SetText(QStringLiteral(
        "DELETE FROM NORVA_MAT.NOTA_ENTRADA_CUSTO WHERE ID_NOTA_ENTRADA_CUSTO = :OLD_ID_NOTA_ENTRADA_CUSTO"));
    // Returns one row even with no distribution, thanks to the left join and NVL: an invoice of
    // 1000 with costs of 300 and 200 gives 500 distributed and 500 left, and without costs 0 and
    // 1000. The remainder turns negative when too much is distributed. It reads the table, so
    // cached edits count only once applied.
    Q_Total_Custo.SQL.SetText(QStringLiteral(R"(SELECT /*PRG# 6774*/ NVL(SUM(C.VALOR), 0) VALOR_DISTRIBUIDO,
       N.VALOR_TOTAL - NVL(SUM(C.VALOR), 0) A_DISTRIBUIR
  FROM NORVA_MAT.NOTA_ENTRADA N
  LEFT JOIN NORVA_MAT.NOTA_ENTRADA_CUSTO C ON C.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA
 WHERE N.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA
 GROUP BY N.VALOR_TOTAL)"));
    // A row comes back only if the invoice's items already have cost objects under the same
    // budget, so an empty result means that the distribution of that budget is not tied to any
    // item.
    Q_validaAlteracaoDistribuicao.SQL.SetText(QStringLiteral(R"(SELECT /*PRG# 6774*/ N.*
  FROM NORVA_MAT.NOTA_ENTRADA_CUSTO N
 WHERE N.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA
   AND N.CODIGO_EMPENHO = :CODIGO_EMPENHO
   AND EXISTS (SELECT 1 FROM NORVA_MAT.OBJETO_CUSTO_ITEM_ENTRADA O
                WHERE O.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA
                  AND O.CODIGO_EMPENHO = N.CODIGO_EMPENHO))"));
    Q_ContaContabil.SQL.SetText(SqlContaContabil());

    // The empty entry comes first so that a state can be cleared.
    const QString uf = QStringLiteral(
        "SELECT /*PRG# 6774*/ UF FROM NORVA_MAT.ESTADO UNION SELECT '' UF FROM DUAL ORDER BY UF NULLS FIRST");
    // Oracle treats '' as null and sorts nulls last in ascending order, so without NULLS FIRST the
    // empty entry would end up at the bottom.
    Q_UF.SQL.SetText(uf);
    Q_UF_Destino.SQL.SetText(uf);
    qryTipoLigacao.SQL.SetText(QStringLiteral("SELECT /*PRG# 6774*/ * FROM NORVA_FIS.V_TIPO_LIGACAO ORDER BY CODIGO"));
    qryTipoLigacao.CachedUpdates = true;
    qryGrupoTensao.SQL.SetText(QStringLiteral("SELECT /*PRG# 6774*/ * FROM NORVA_FIS.V_GRUPO_TENSAO ORDER BY CODIGO"));
    qryGrupoTensao.CachedUpdates = true;
    // Settings are kept per company, so a company without a row gets an empty result, not
    // defaults. Only the XML version has a fallback, '3.10', and that value keeps
    // Q_ModalidadeFrete to its short list.
    Q_Parametros.SQL.SetText(QStringLiteral(R"(SELECT /*PRG# 6774*/ serie_materia_prima, especie_materia_prima,
       controla_numeracao_nota, especie_devolucao_saida, serie_devolucao_saida, fechamento_frete_faturamento,
       gera_desc_tit_acordo_comercial, serie_nfe_ent_produtor_rural, serie_nfe_sai_produtor_rural,
       especie_nfe_ent_produtor_rural, especie_nfe_sai_produtor_rural, LIMITE_QUEBRA_PESO,
       NVL(versao_xml_nfe, '3.10') versao_xml_nfe
  FROM norva_ven.parametros
 WHERE codigo_empresa = :codigo_empresa)"));
}

}  // namespace invoices
