// The MDF-e document text: the manifest's rows turned into the TX2 lines the MDF-e component
// converts into the layout's XML. The envelope block comes first, then the groups in the
// layout's order, each row between "incluir"/"salvar" and its group's name. The aliases are
// unquoted, so the field names come out in upper case; each query's last column is its key.

#include "U_eDoc_Gerenciador.h"

#include "framework/U_NORVA.h"

#include <stdexcept>

namespace edoc_manager {

namespace {

// Appends the text to the query one line at a time, splitting on the newline. Nothing is cleared
// first, so it expects a query whose SQL is still empty; a second call on the same query would
// join two statements.
void sql(data::Query& q, const QString& texto)
{
    for (const QString& linha : texto.split(QLatin1Char('\n'))) q.SQL.Add(linha);
}

// Two decimals with a point, whatever the session's marks.
QString dec2(const QString& e, const char* formato = "FM99999999990.00")
{
    // The FM prefix drops the padding and the 0 before the point keeps a leading zero: 0.5 becomes
    // 0.50 and 1234.5 becomes 1234.50. A null stays null unless the caller wraps the expression in
    // NVL. A number with more digits than the format holds comes out of Oracle as a row of #
    // signs, so a shorter format also lowers the largest value.
    return QStringLiteral("TRIM(REPLACE(TO_CHAR(%1, '%2'), ',', '.'))").arg(e, QLatin1String(formato));
}

// Pads on the left to exactly n characters: 7 with n = 3 gives 007. LPAD also cuts, so a value
// longer than n loses its last characters, and a null stays null. The expression goes in before n
// does, so it must not hold a % marker of its own.
QString zeros(const QString& e, int n) { return QStringLiteral("LPAD(TO_CHAR(%1), %2, '0')").arg(e).arg(n); }

// Gives the year-month-day form and drops the time of day; a null date stays null.
QString data(const QString& e) { return QStringLiteral("TO_CHAR(%1, 'YYYY-MM-DD')").arg(e); }

// Shared by the list of unloading municipalities and by the documents under each, so both start
// from the same rows and the same aliases D and C. The join is an inner one: a document whose
// municipality has no CIDADE row appears in neither. The closing newline lets a caller append a
// further join or the WHERE directly.
const char* const kFonteDocumento =
    "  FROM NORVA_FIS.MDFE_DOCUMENTO D\n"
    "  JOIN NORVA_FIN.CIDADE C ON C.ID_CIDADE = D.MUNICIPIO_DESCARREGAMENTO_ID\n";

// Builds the query for one kind of document in one municipality. The kind is compared with
// MODELO_TIPO, and the municipality with the IBGE code, which is also what infMunDescarga groups
// by, so each listed municipality finds its own documents. The caller must bind both ID_MDFE and
// CODIGO_MUNICIPIO_IBGE, and the extra join has to end in a newline.
QString documentos(const QString& colunas, const QString& juncao, int tipo)
{
    // The three texts go in together and the kind in a second call, which fills %4 as the only
    // marker left.
    return QStringLiteral("SELECT %1, D.ID_MDFE\n%2%3"
                          " WHERE D.ID_MDFE = :ID_MDFE AND D.MODELO_TIPO = %4\n"
                          "   AND C.CODIGO_IBGE = :CODIGO_MUNICIPIO_IBGE\n"
                          " ORDER BY D.ID_MDFE_DOCUMENTO")
        .arg(colunas, QLatin1String(kFonteDocumento), juncao)
        .arg(tipo);
}

// The header query, one row per manifest. The left joins keep that row when the manifest has no
// fiscal classification or the company has no parameters; the fields taken from them are then
// null.
QString tagsMDFe()
{
    // cMDF is cut from the key, characters 36 to 43, the eight just before the check digit, so it
    // can't disagree with the key. Document counts of zero become null instead of 0. The weight
    // gains 0.0001, so a total of 0 is written as 0.0001. dhEmi takes its offset from the database
    // session, not from the stored date. idCSRT and hashCSRT share one condition and are filled
    // together or not at all.
    return QStringLiteral(
               "SELECT '3.00' versao_2, 'MDFe' || V.CHAVE_ACESSO id_3, %1 cUF_5, TO_CHAR(V.TIPO_AMBIENTE) tpAmb_6,\n"
               "       TO_CHAR(V.TIPO_EMITENTE) tpEmit_7,\n"
               "       CASE V.TIPO_TRANSPORTADOR WHEN 'ETC' THEN '1' WHEN 'TAC' THEN '2' WHEN 'CTC' THEN '3' END tpTransp_20,\n"
               "       %2 mod_8, V.SERIE serie_9, TO_CHAR(V.NUMERO_MDFE) nMDF_10, %3 cMDF_11,\n"
               "       TO_CHAR(V.CHAVE_ACESSO_DIGITO) cDV_12, TO_CHAR(V.MODALIDADE_TRANSPORTE) modal_13,\n"
               "       TO_CHAR(V.DATA_EMISSAO, 'YYYY-MM-DD') || 'T' || TO_CHAR(V.DATA_EMISSAO, 'HH24:MI:SS') || SESSIONTIMEZONE dhEmi_14,\n"
               "       TO_CHAR(V.FORMA_EMISSAO) tpEmis_15, TO_CHAR(V.PROCESSO_EMISSAO) procEmi_16,\n"
               "       V.PROCESSO_EMISSAO_VERSAO verProc_17, V.UF_CARREGAMENTO_INICIAL UFIni_18,\n"
               "       V.UF_DESCARREGAMENTO_FINAL UFFim_19,\n"
               "       V.EMITENTE_CNPJ CNPJ_26, V.EMITENTE_INSCRICAO_ESTADUAL IE_27, V.EMITENTE_RAZAO_SOCIAL xNome_28,\n"
               "       V.EMITENTE_NOME_FANTASIA xFant_29, V.EMITENTE_LOGRADOURO xLgr_31, V.EMITENTE_NUMERO nro_32,\n"
               "       V.EMITENTE_COMPLEMENTO xCpl_33, V.EMITENTE_BAIRRO xBairro_34, %4 cMun_35,\n"
               "       V.EMITENTE_MUNICIPIO_NOME xMun_36, NORVA.SO_NUMERO(V.EMITENTE_CEP) CEP_37, V.EMITENTE_UF UF_38,\n"
               "       V.EMITENTE_FONE fone_39, V.EMITENTE_EMAIL email_40, V.PROCESSO_EMISSAO_VERSAO versaoModal_42,\n"
               "       CASE WHEN V.TOTAL_QUANTIDADE_CTE <> 0 THEN TO_CHAR(V.TOTAL_QUANTIDADE_CTE) END qCTe_69,\n"
               "       CASE WHEN V.TOTAL_QUANTIDADE_NFE <> 0 THEN TO_CHAR(V.TOTAL_QUANTIDADE_NFE) END qNFe_71,\n"
               "       %5 vCarga_73, V.TOTAL_UNIDADE_MEDIDA_CARGA cUnid_74, %6 qCarga_75,\n"
               "       V.INFORMACAO_FISCO infAdFisco_79, V.INFORMACAO_COMPLEMENTAR infCpl_80,\n"
               "       %7 tpCarga_200, V.PRODUTO_PREDOMINANTE xProd_201, V.CEAN cEAN_202,\n"
               "       NORVA.SO_NUMERO(CF.CODIGO_NCM) NCM_203, NORVA.SO_NUMERO(V.CEP_INICIAL) CEP_204,\n"
               "       NORVA.SO_NUMERO(V.CEP_FINAL) CEP_207,\n"
               "       V.CNPJ_RESP_TECNICO CNPJ_179, V.NOME_RESP_TECNICO XCONTATO_180, V.EMAIL_RESP_TECNICO EMAIL_181,\n"
               "       V.FONE_RESP_TECNICO FONE_182,\n"
               "       CASE WHEN P.ENVIA_HASH_RESP_TECNICO = 1 AND :hashCSRT IS NOT NULL THEN LPAD(TO_CHAR(P.ID_CSRT_RESP_TECNICO), 3, '0') END idCSRT_183,\n"
               "       CASE WHEN P.ENVIA_HASH_RESP_TECNICO = 1 AND :hashCSRT IS NOT NULL THEN :hashCSRT END hashCSRT_184,\n"
               "       V.ID_MDFE\n"
               "  FROM NORVA_FIS.V_MDFE V\n"
               "  LEFT JOIN NORVA_FIS.CLASSIFICACAO_FISCAL CF ON CF.ID_CLASSIFICACAO_FISCAL = V.ID_CLASSIFICACAO_FISCAL\n"
               "  LEFT JOIN NORVA_NFE.PARAMETROS P ON P.CODIGO_EMPRESA = V.CODIGO_EMPRESA\n"
               " WHERE V.ID_MDFE = :ID_MDFE")
        .arg(zeros(QStringLiteral("V.EMITENTE_UF_CODIGO_IBGE"), 2), zeros(QStringLiteral("V.MODELO_CODIGO_DOCUMENTO"), 2),
             QStringLiteral("SUBSTR(V.CHAVE_ACESSO, 36, 8)"), zeros(QStringLiteral("V.EMITENTE_MUNICIPIO_CODIGO"), 7),
             dec2(QStringLiteral("V.TOTAL_VALOR_MERCADORIA_TRANSP"), "fm999999990.00"),
             QStringLiteral("TRIM(REPLACE(TO_CHAR(V.TOTAL_PESO_BRUTO_CARGA + 0.0001, '999999990.0000'), ',', '.'))"),
             zeros(QStringLiteral("V.TIPO_CARGA"), 2));
}

// A vehicle's owner field, written only when someone else owns it.
QString dono(int n, const QString& valor)
{
    // NVL makes a missing flag count as the company's own vehicle, and the CASE has no ELSE, so
    // the field is then null. The number is filled in first because the value is a finished
    // expression with no markers left in it.
    return QStringLiteral("CASE WHEN NVL(V.VEICULO%1_OUTRO_PROPRIETARIO, 0) <> 0 THEN %2 END").arg(n).arg(valor);
}

// The towing vehicle, always slot 1 of the view. Its owner's fields, tpProp included, go through
// dono and are null together when nobody else owns the vehicle.
QString modalRodoviario()
{
    // Turns a bare column name into vehicle 1's column: PLACA becomes V.VEICULO1_PLACA.
    const auto v = [](const char* c) { return QStringLiteral("V.VEICULO1_") + QLatin1String(c); };
    // The sixteen markers are filled in two calls: nine values for %1 to %9, then seven for %10 to
    // %16, since each call takes the lowest markers still present. Adding a column means
    // renumbering and keeping both argument lists in step. The owner's document lands in the CPF
    // column for type F and in the CNPJ column for type J. MAX keeps the toll subquery to a single
    // value when the manifest has several toll rows, and gives null when it has none.
    return QStringLiteral(
               "SELECT %1 RNTRC_rodo_2, %2 cInt_rodo_5, %3 placa_rodo_6, TO_CHAR(%4) tara_rodo_7,\n"
               "       TO_CHAR(%5) capKG_rodo_8, TO_CHAR(%6) capM3_rodo_9,\n"
               "       %7 CPF_rodo_28, %8 CNPJ_rodo_29, %9 RNTRC_rodo_11, %10 xNome_rodo_30, %11 IE_rodo_31,\n"
               "       %12 UF_rodo_32, %13 tpProp_33, %14 tpRod_rodo_34, %15 tpCar_rodo_35, %16 UF_rodo_36,\n"
               "       CASE WHEN :NT_2021_001 = 1 THEN (SELECT LPAD(TO_CHAR(MAX(VP.COMBINACAO_VEICULAR)), 2, '0')\n"
               "                                          FROM NORVA_FIS.MDFE_VALE_PEDAGIO VP WHERE VP.ID_MDFE = V.ID_MDFE)\n"
               "       END CATEGCOMBVEIC_RODO_213,\n"
               "       V.ID_MDFE\n"
               "  FROM NORVA_FIS.V_MDFE V\n"
               " WHERE V.ID_MDFE = :ID_MDFE")
        .arg(zeros(QStringLiteral("V.RNTRC"), 8), v("CODIGO"), v("PLACA"), v("TARA"), v("CAPACIDADE_KG"),
             v("CAPACIDADE_M3"),
             dono(1, QStringLiteral("CASE WHEN V.VEICULO1_PROPRIETARIO_TIPO = 'F' THEN V.VEICULO1_PROPRIETARIO_CPF_CNPJ END")),
             dono(1, QStringLiteral("CASE WHEN V.VEICULO1_PROPRIETARIO_TIPO = 'J' THEN V.VEICULO1_PROPRIETARIO_CPF_CNPJ END")),
             dono(1, zeros(v("PROPRIETARIO_RNTRC"), 8)))
        .arg(dono(1, v("PROPRIETARIO_NOME")), dono(1, v("PROPRIETARIO_IE")), dono(1, v("PROPRIETARIO_UF")),
             dono(1, QStringLiteral("'2'")), v("TIPO_RODADO"), v("TIPO_CARROCERIA"), v("UF"));
}

// Trailers sit side by side in one view row, as vehicles 2 to 4, and are turned here into one
// result row each. A slot with no vehicle code gives no row, so a manifest with slots 2 and 4
// filled gets two veicReboque groups, in that order.
QString reboques()
{
    QStringList partes;
    for (int n = 2; n <= 4; ++n) {
        const auto v = [n](const char* c) { return QStringLiteral("V.VEICULO%1_").arg(n) + QLatin1String(c); };
        // Marker %1, the vehicle code, serves both as the first column and as the test for an
        // empty slot. Values go in as nine, then five, then the slot number, which becomes ORDEM.
        partes << QStringLiteral(
                      "SELECT %1 cInt_rodo_16, %2 placa_rodo_17, TO_CHAR(%3) tara_rodo_18, TO_CHAR(%4) capKG_rodo_19,\n"
                      "       TO_CHAR(%5) capM3_rodo_20, %6 CPF_rodo_37, %7 CNPJ_rodo_38, %8 RNTRC_rodo_22,\n"
                      "       %9 xNome_rodo_39, %10 IE_rodo_40, %11 UF_rodo_41, %12 tpProp_42, %13 tpCar_rodo_43,\n"
                      "       %14 UF_rodo_44, %15 ORDEM\n"
                      "  FROM NORVA_FIS.V_MDFE V\n"
                      " WHERE V.ID_MDFE = :ID_MDFE AND %1 IS NOT NULL")
                      .arg(v("CODIGO"), v("PLACA"), v("TARA"), v("CAPACIDADE_KG"), v("CAPACIDADE_M3"),
                           dono(n, QStringLiteral("CASE WHEN %1 = 'F' THEN %2 END").arg(v("PROPRIETARIO_TIPO"), v("PROPRIETARIO_CPF_CNPJ"))),
                           dono(n, QStringLiteral("CASE WHEN %1 = 'J' THEN %2 END").arg(v("PROPRIETARIO_TIPO"), v("PROPRIETARIO_CPF_CNPJ"))),
                           dono(n, zeros(v("PROPRIETARIO_RNTRC"), 8)), dono(n, v("PROPRIETARIO_NOME")))
                      .arg(dono(n, v("PROPRIETARIO_IE")), dono(n, v("PROPRIETARIO_UF")), dono(n, QStringLiteral("'2'")),
                           v("TIPO_CARROCERIA"), v("UF"))
                      .arg(n);
    }
    // The sort applies to the whole union and goes by position: ORDEM is the fifteenth column, so
    // adding or removing a column before it means changing this number too.
    return partes.join(QStringLiteral("\nUNION ALL\n")) + QStringLiteral("\n ORDER BY 15");
}

// Contractors are written only when the manifest has no toll row and no CIOT row with both its
// number and its CNPJ. The CIOT test repeats the filter of the INFCIOT group, so the two change
// together. With three contractors and one toll row, no INFCONTRATANTE group comes out.
QString contratantes()
{
    return QStringLiteral(
        "SELECT C.CPF_CONTRATANTE CPF_rodo_172, C.CNPJ_CONTRATANTE CNPJ_rodo_173, C.NOME_CONTRATANTE xNome_210,\n"
        "       C.ID_ESTRANGEIRO idEstrangeiro_211,\n"
        "       CASE WHEN :NT_2022_001 = 1 THEN C.NUMERO_CONTRATO END NroContrato_219,\n"
        "       CASE WHEN :NT_2022_001 = 1 THEN %1 END vContratoGlobal_220,\n"
        "       C.ID_MDFE\n"
        "  FROM NORVA_FIS.MDFE_CONTRATANTE C\n"
        " WHERE C.ID_MDFE = :ID_MDFE\n"
        "   AND NOT EXISTS (SELECT 1 FROM NORVA_FIS.MDFE_CIOT CI WHERE CI.ID_MDFE = C.ID_MDFE\n"
        "                      AND CI.REGISTRO_CIOT IS NOT NULL AND CI.CNPJ_RESPONSAVEL_CIOT IS NOT NULL)\n"
        "   AND NOT EXISTS (SELECT 1 FROM NORVA_FIS.MDFE_VALE_PEDAGIO VP WHERE VP.ID_MDFE = C.ID_MDFE)\n"
        " ORDER BY C.ID_MDFE_CONTRATANTE")
        .arg(dec2(QStringLiteral("C.VALOR_GLOBAL_CONTRATO")));
}

// One row per freight payment. The left join keeps a payment whose responsible party isn't found,
// with name and documents null. Columns that came with a later technical note are null until the
// note's parameter is 1.
QString pagamentos()
{
    // True when the payment has a Pix key and the 2021.001 note is in force; bank, branch and
    // CNPJIPEF are then left null. Before the note is in force the key itself isn't written, so
    // the bank details still are.
    const QString semPix = QStringLiteral(":NT_2021_001 = 1 AND P.CHAVE_PIX IS NOT NULL");
    return QStringLiteral(
               "SELECT E.NOME xnome_185,\n"
               "       CASE WHEN E.TIPO_ENTIDADE = 'F' THEN E.CGC_CPF END CPF_186,\n"
               "       CASE WHEN E.TIPO_ENTIDADE = 'J' THEN E.CGC_CPF END CNPJ_187,\n"
               "       CASE WHEN E.TIPO_ENTIDADE = 'E' THEN E.CGC_CPF END idEstrangeiro_188,\n"
               "       %1 vContrato_189,\n"
               "       CASE WHEN :NT_2021_001 = 1 AND P.TRANSPORTE_ALTO_DESEMPENHO = 1 THEN '1' END indAltoDesemp_214,\n"
               "       TO_CHAR(P.TIPO_PAGAMENTO) indPag_190,\n"
               "       CASE WHEN :NT_2021_001 = 1 THEN P.CHAVE_PIX END PIX_215,\n"
               "       CASE WHEN %2 THEN NULL ELSE LPAD(P.CODIGO_BANCO, 3, '0') END codBanco_191,\n"
               "       CASE WHEN %2 THEN NULL ELSE P.AGENCIA || P.DIGITO_AGENCIA END codAgencia_192,\n"
               "       CASE WHEN %2 THEN NULL ELSE P.CNPJ_EPEF END CNPJIPEF_193,\n"
               "       CASE WHEN :NT_2021_002 = 1 AND P.TIPO_PAGAMENTO = 1 THEN %3 END vAdiant_216,\n"
               "       CASE WHEN :NT_2022_001 = 1 AND P.PERMITE_ANTECIPAR_ADIANTAMENTO > 0\n"
               "            THEN TO_CHAR(P.PERMITE_ANTECIPAR_ADIANTAMENTO) END indAntecipaAdiant_217,\n"
               "       CASE WHEN :NT_2022_001 = 1 THEN TO_CHAR(NVL(P.ANTECIPACAO_PARCELA, 0)) END tpAntecip_218,\n"
               "       P.ID_MDFE\n"
               "  FROM NORVA_FIS.MDFE_PAGAMENTO_FRETE P\n"
               "  LEFT JOIN NORVA_VEN.ENTIDADE E ON E.ID_ENTIDADE = P.ID_RESPONSAVEL_PAGAMENTO\n"
               " WHERE P.ID_MDFE = :ID_MDFE\n"
               " ORDER BY P.ID_MDFE_PAGAMENTO_FRETE")
        .arg(dec2(QStringLiteral("NVL(P.VALOR_CONTRATO, 0)")), semPix, dec2(QStringLiteral("NVL(P.VALOR_ADIANTAMENTO, 0)")));
}

// The groups after the envelope, in the layout's order; nested groups are handled apart.
struct Grupo {
    // Its letter case matters: abertura and fechamento choose their spelling by it, and
    // montarTx2MDFe compares it exactly to find the groups that hold others.
    const char* nome;
    // Must contain the ID_MDFE parameter, which is bound for each group; the technical note
    // parameters are optional.
    QString texto;
};

// The order of this list is the order of the groups in the text, since montarTx2MDFe walks it from
// first to last. Moving an entry moves its group in the document.
std::vector<Grupo> gruposMDFe()
{
    // Loading places are grouped by municipality, so a repeated one appears once, at the position
    // of its first entry. Where the query groups rows or has no single key to give, a constant 0
    // as ULTIMA fills the last column. The insurance query must end in ID_MDFE_SEGURO, because its
    // endorsements are looked up from that last column. Insurance responsibility 4 is written as 1
    // and 5 as 2, other codes as they are.
    return {
        {"infMunCarrega",
         QStringLiteral("SELECT %1 cMunCarrega_21, SUBSTR(L.MUNICIPIO_NOME, 1, 60) xMunCarrega_22, 0 ULTIMA\n"
                        "  FROM NORVA_FIS.MDFE_LOCAL_CARREGAMENTO L\n"
                        " WHERE L.ID_MDFE = :ID_MDFE\n"
                        " GROUP BY L.MUNICIPIO_CODIGO, L.MUNICIPIO_NOME\n"
                        " ORDER BY MIN(L.ID_MDFE_LOCAL_CARREGAMENTO)")
             .arg(zeros(QStringLiteral("L.MUNICIPIO_CODIGO"), 7))},
        {"infPercurso", QStringLiteral("SELECT P.UF UFPer_24, 0 ULTIMA FROM NORVA_FIS.MDFE_UF_PERCURSO P\n"
                                       " WHERE P.ID_MDFE = :ID_MDFE ORDER BY P.ID_MDFE_UF_PERCURSO")},
        {"infMunDescarga",
         QStringLiteral("SELECT TO_CHAR(C.CODIGO_IBGE) cMunDescarga_46, MAX(C.DESCRICAO) xMunDescarga_47, 0 ULTIMA\n"
                        "%1 WHERE D.ID_MDFE = :ID_MDFE\n"
                        " GROUP BY C.CODIGO_IBGE\n"
                        " ORDER BY C.CODIGO_IBGE")
             .arg(QLatin1String(kFonteDocumento))},
        {"lacres", QStringLiteral("SELECT L.LACRE nLacre_77, L.ID_MDFE FROM NORVA_FIS.MDFE_LACRE L\n"
                                  " WHERE L.ID_MDFE = :ID_MDFE ORDER BY L.ID_MDFE_LACRE")},
        {"Rodo", modalRodoviario()},
        {"INFCIOT", QStringLiteral("SELECT LPAD(C.REGISTRO_CIOT, 12, '0') CIOT_rodo_3, C.CNPJ_RESPONSAVEL_CIOT CNPJ_rodo_161,\n"
                                   "       C.ID_MDFE\n"
                                   "  FROM NORVA_FIS.MDFE_CIOT C\n"
                                   " WHERE C.ID_MDFE = :ID_MDFE AND C.REGISTRO_CIOT IS NOT NULL\n"
                                   "   AND C.CNPJ_RESPONSAVEL_CIOT IS NOT NULL\n"
                                   " ORDER BY C.ID_MDFE_CIOT")},
        {"condutor", QStringLiteral("SELECT M.NOME xNome_rodo_13, M.CPF CPF_rodo_14, M.ID_MDFE FROM NORVA_FIS.MDFE_MOTORISTA M\n"
                                    " WHERE M.ID_MDFE = :ID_MDFE ORDER BY M.ID_MDFE_MOTORISTA")},
        {"veicReboque", reboques()},
        {"disp", QStringLiteral("SELECT VP.VALE_PEDAGIO_FORNECEDOR_CNPJ CNPJForn_rodo_25,\n"
                                "       VP.VALE_PEDAGIO_RESPONSAVEL_CNPJ CNPJPg_rodo_26,\n"
                                "       VP.VALE_PEDAGIO_NUM_COMPROVANTE nCompra_rodo_27, %1 vValePed_rodo_71,\n"
                                "       CASE WHEN :NT_2021_001 = 1 THEN VP.TIPO END tpValePed_rodo_212, VP.ID_MDFE\n"
                                "  FROM NORVA_FIS.MDFE_VALE_PEDAGIO VP\n"
                                " WHERE VP.ID_MDFE = :ID_MDFE ORDER BY VP.ID_MDFE_VALE_PEDAGIO")
                     .arg(dec2(QStringLiteral("VP.VALOR"), "fm999999990.00"))},
        {"INFCONTRATANTE", contratantes()},
        {"seg", QStringLiteral("SELECT CASE S.RESPONSAVEL_SEGURO WHEN 4 THEN '1' WHEN 5 THEN '2'\n"
                               "            ELSE TO_CHAR(S.RESPONSAVEL_SEGURO) END respSeg_153,\n"
                               "       S.CNPJ_RESPONSAVEL CNPJ_154, S.NOME_SEGURADORA xSeg_156, S.CNPJ_SEGURADORA CNPJ_157,\n"
                               "       S.NUMERO_APOLICE nApol_158, S.ID_MDFE_SEGURO\n"
                               "  FROM NORVA_FIS.MDFE_SEGURO S\n"
                               " WHERE S.ID_MDFE = :ID_MDFE ORDER BY S.ID_MDFE_SEGURO")},
        {"infPag", pagamentos()},
        {"Comp", QStringLiteral("SELECT %1 tpComp_194, %2 vComp_195, SUBSTR(T.DESCRICAO, 1, 60) xComp_196, P.ID_MDFE\n"
                                "  FROM NORVA_FIS.MDFE_PAGAMENTO_FRETE P\n"
                                "  JOIN NORVA_FIS.MDFE_COMPONENTES_PAG_FRETE C ON C.ID_MDFE_PAGAMENTO_FRETE = P.ID_MDFE_PAGAMENTO_FRETE\n"
                                "  JOIN NORVA_FIS.V_TIPO_COMPONENTE_FRETE T ON T.CODIGO = C.TIPO_COMPONENTE\n"
                                " WHERE P.ID_MDFE = :ID_MDFE\n"
                                " ORDER BY P.ID_MDFE_PAGAMENTO_FRETE, C.ID_MDFE_COMPONENTES_PAG_FRETE")
                     .arg(zeros(QStringLiteral("C.TIPO_COMPONENTE"), 2), dec2(QStringLiteral("C.VALOR_COMPONENTE")))},
        {"infPrazo", QStringLiteral("SELECT LPAD(TO_CHAR(ROW_NUMBER() OVER (ORDER BY PR.DATA_VENCIMENTO, PR.ID_MDFE_PAGAMENTO_PRAZO)), 3, '0') nParcela_197,\n"
                                    "       %1 dVenc_198, %2 vParcela_199, P.ID_MDFE\n"
                                    "  FROM NORVA_FIS.MDFE_PAGAMENTO_FRETE P\n"
                                    "  JOIN NORVA_FIS.MDFE_PAGAMENTO_PRAZO PR ON PR.ID_MDFE_PAGAMENTO_FRETE = P.ID_MDFE_PAGAMENTO_FRETE\n"
                                    " WHERE P.ID_MDFE = :ID_MDFE AND P.TIPO_PAGAMENTO = 1\n"
                                    " ORDER BY PR.DATA_VENCIMENTO, PR.ID_MDFE_PAGAMENTO_PRAZO")
                         .arg(data(QStringLiteral("PR.DATA_VENCIMENTO")), dec2(QStringLiteral("PR.VALOR_CONTRATO")))},
    };
}

// The documents unloaded in one municipality, by kind: the 3.00 layout carries only electronic
// ones (a paper CT or NF is refused before the text is made).
std::vector<Grupo> documentosMunicipio()
{
    // Kinds 1 and 3 are the electronic documents; 2 and 4 have already been refused. The key of
    // the linked row wins over the one typed in the document, and the left joins keep documents
    // carried by key alone. SegCodBarra is filled only for invoices issued under form 5.
    return {
        {"infCTe", documentos(QStringLiteral("NVL(CT.CHAVE_ACESSO, D.CHAVE_ACESSO) chCTe_49"),
                              QStringLiteral("  LEFT JOIN NORVA_FIS.CTE CT ON CT.ID_CTE = D.ID_CTE\n"), 1)},
        {"infNFe", documentos(QStringLiteral("NVL(N.CHAVE_ACESSO, D.CHAVE_ACESSO) chNFe_58,\n"
                                             "       CASE WHEN N.FORMA_EMISSAO = 5 THEN NORVA_NFE.CHAVE_ACESSO_CONTINGENCIA(N.ID_NOTA_FISCAL) END SegCodBarra_59"),
                              QStringLiteral("  LEFT JOIN NORVA_NFE.NOTA_FISCAL N ON N.ID_NOTA_FISCAL = D.ID_NOTA_FISCAL\n"), 3)},
    };
}

// A group named in capitals opens and closes in capitals too.
QString abertura(const QString& nome)
{
    // A name with no lower-case letter counts as capitals: INFCIOT opens with INCLUIRINFCIOT,
    // while Rodo opens with incluirRodo.
    return (nome == nome.toUpper() ? QStringLiteral("INCLUIR") : QStringLiteral("incluir")) + nome;
}
// Uses the same case test as abertura, so a group opened by INCLUIR is closed by SALVAR. The two
// must change together.
QString fechamento(const QString& nome)
{
    return (nome == nome.toUpper() ? QStringLiteral("SALVAR") : QStringLiteral("salvar")) + nome;
}

// Writes the query's current row as one complete group and leaves the cursor to the caller. It
// suits groups with nothing inside; those that hold others are opened and closed by hand in
// montarTx2MDFe, so the inner groups land between.
void bloco(QStringList& tx2, const QString& nome, data::DataSet& q)
{
    tx2 << abertura(nome);
    TF_eDoc_Gerenciador::escreverCamposTx2(tx2, q);
    tx2 << fechamento(nome);
}

// Closes a query when the scope ends, also when an exception leaves it.
struct Fecha {
    // Only a reference, so the guard has to be declared after its query; it is then destroyed
    // first, while the query still exists.
    data::Query& q;
    ~Fecha() { q.Close(); }
};

// Sets the parameter only if the query's text has it. That lets every group receive all the
// technical note flags although few of them use any.
void parametro(data::Query& q, const char* nome, int valor)
{
    if (data::Param* p = q.GetParams().FindParam(QLatin1String(nome))) p->SetAsInteger(valor);
}

}  // namespace

// Tells whether a technical note applies to this manifest now: its effective date must have
// arrived by the server's clock, not the workstation's.
bool TF_eDoc_Gerenciador::notaTecnicaVigente(const QString& codigo, double versao, double id_mdfe)
{
    const QDateTime vigencia = dataVigenciaNotaTecnicaMDFe(codigo, versao, id_mdfe);
    // With no valid date the note counts as not in force, and its fields are left out.
    if (!vigencia.isValid()) return false;
    // The lower bound is strict and the upper one is not: a date of 1 January 2021 at midnight or
    // earlier counts as not in force, while one equal to the server's present moment already
    // counts.
    return vigencia > QDateTime(QDate(2021, 1, 1), QTime(0, 0)) && vigencia <= U_NORVA::RetornaDataServidor();
}

bool TF_eDoc_Gerenciador::notaTecnica2021001Vigente(double id_mdfe)
{
    return notaTecnicaVigente(QStringLiteral("2021.001"), 1.01, id_mdfe);
}

// Returns the refusal message, or an empty text when nothing stands in the way. Paper documents
// and cancelled ones are gathered separately, so the message has at most two lines, each naming
// every document to remove. montarTx2MDFe throws whatever comes back.
QString TF_eDoc_Gerenciador::documentosRecusadosMDFe(double id_mdfe)
{
    data::Query q(QStringLiteral("Data_Base"));
    const Fecha fecha{q};
    // A CT-e found by its row or, carried by key alone, by its key; an NF-e the same way.
    sql(q, QStringLiteral("SELECT D.MODELO_TIPO, TO_CHAR(D.NUMERO_DOCUMENTO) NUMERO, D.SERIE,\n"
                          "       NVL(CT.CHAVE_ACESSO, D.CHAVE_ACESSO) CHAVE_CTE, CT.SITUACAO SITUACAO_CTE,\n"
                          "       NVL(N.CHAVE_ACESSO, D.CHAVE_ACESSO) CHAVE_NFE, N.SITUACAO SITUACAO_NFE\n"
                          "  FROM NORVA_FIS.MDFE_DOCUMENTO D\n"
                          "  LEFT JOIN NORVA_FIS.CTE CT ON D.MODELO_TIPO = 1\n"
                          "       AND (CT.ID_CTE = D.ID_CTE OR (D.ID_CTE IS NULL AND CT.CHAVE_ACESSO = D.CHAVE_ACESSO))\n"
                          "  LEFT JOIN NORVA_NFE.NOTA_FISCAL N ON D.MODELO_TIPO = 3\n"
                          "       AND (N.ID_NOTA_FISCAL = D.ID_NOTA_FISCAL OR (D.ID_NOTA_FISCAL IS NULL AND N.CHAVE_ACESSO = D.CHAVE_ACESSO))\n"
                          " WHERE D.ID_MDFE = :ID_MDFE\n"
                          " ORDER BY D.ID_MDFE_DOCUMENTO"));
    q.ParamByName(QStringLiteral("ID_MDFE")).SetAsFloat(id_mdfe);
    q.Open();
    QStringList papel, cancelados;
    for (q.First(); !q.Eof(); q.Next()) {
        const int tipo = q.FieldByName(QStringLiteral("MODELO_TIPO")).AsInteger();
        // Kinds 2 and 4 are the paper CT and NF, refused whatever their situation.
        if (tipo == 2 || tipo == 4) {
            const QString serie = q.FieldByName(QStringLiteral("SERIE")).AsString().trimmed();
            // The series is added only when it isn't blank: number 123 with series 1 reads "CT 123
            // série 1", without a series just "CT 123".
            papel << (tipo == 2 ? QStringLiteral("CT ") : QStringLiteral("NF ")) + q.FieldByName(QStringLiteral("NUMERO")).AsString() +
                         (serie.isEmpty() ? QString() : QStringLiteral(" série ") + serie);
        } else if (tipo == 1 && q.FieldByName(QStringLiteral("SITUACAO_CTE")).AsString() == QLatin1String("C")) {
            // Only situation C refuses a document. One whose row isn't found in the CT-e table has
            // no situation and passes.
            cancelados << QStringLiteral("CT-e ") + q.FieldByName(QStringLiteral("CHAVE_CTE")).AsString();
        } else if (tipo == 3 && q.FieldByName(QStringLiteral("SITUACAO_NFE")).AsString() == QLatin1String("C")) {
            cancelados << QStringLiteral("NF-e ") + q.FieldByName(QStringLiteral("CHAVE_NFE")).AsString();
        }
    }
    QStringList r;
    if (!papel.isEmpty())
        r << QStringLiteral("Atenção! O MDF-e 3.00 só transporta documentos eletrônicos (CT-e e NF-e); retire do manifesto: ") +
                 papel.join(QStringLiteral(", ")) + QLatin1Char('.');
    if (!cancelados.isEmpty())
        r << QStringLiteral("Atenção! O MDF-e transporta documento cancelado; retire do manifesto: ") +
                 cancelados.join(QStringLiteral(", ")) + QLatin1Char('.');
    return r.join(QLatin1Char('\n'));
}

// Builds the whole text in memory and saves it as the last step, so an exception on the way leaves
// the stored text as it was. The order is fixed: refusals, hash, note flags, header, then the
// groups. It also fills chave_acesso from the header.
void TF_eDoc_Gerenciador::montarTx2MDFe(TMDFe& mdfe, double lote)
{
    // Starts from an empty list before the refusal check, so a refused manifest doesn't keep lines
    // from an earlier build.
    mdfe.MDFe = QStringList();
    // What the authority would refuse is never written.
    if (const QString recusa = documentosRecusadosMDFe(mdfe.id_mdfe); !recusa.isEmpty())
        throw std::runtime_error(recusa.toStdString());
    // Refers to the list held inside mdfe; assigning mdfe.MDFe again further down would undermine
    // it.
    QStringList& tx2 = *mdfe.MDFe;
    if (!Q_Parametros.Active()) {
        Q_Parametros.Close();
        Q_Parametros.Open();
    }
    // The hash is made before the header is read: from the key the manifest already has.
    QString chaveGravada;
    {
        data::Query q(QStringLiteral("Data_Base"));
        sql(q, QStringLiteral("SELECT CHAVE_ACESSO FROM NORVA_FIS.MDFE WHERE ID_MDFE = :ID_MDFE"));
        q.ParamByName(QStringLiteral("ID_MDFE")).SetAsFloat(mdfe.id_mdfe);
        q.Open();
        // A manifest that isn't found leaves the key empty and goes on; the check after the header
        // query is what stops it.
        if (!q.IsEmpty()) chaveGravada = q.FieldByName(QStringLiteral("CHAVE_ACESSO")).AsString();
    }
    const QString hash = hashCSRTNFe(chaveGravada);
    // The three flags are worked out once, as 1 or 0 for the SQL to compare, so every query of
    // this document sees the same answer.
    const int nt2021001 = notaTecnica2021001Vigente(mdfe.id_mdfe) ? 1 : 0;
    const int nt2021002 = notaTecnicaVigente(QStringLiteral("2021.002"), 1.02, mdfe.id_mdfe) ? 1 : 0;
    const int nt2022001 = notaTecnicaVigente(QStringLiteral("2022.001"), 1.00, mdfe.id_mdfe) ? 1 : 0;
    // Sets the text and the common parameters but doesn't open the query, because the header still
    // needs hashCSRT and the document queries still need their municipality.
    const auto abre = [&](data::Query& q, const QString& texto) {
        sql(q, texto);
        q.ParamByName(QStringLiteral("ID_MDFE")).SetAsFloat(mdfe.id_mdfe);
        parametro(q, "NT_2021_001", nt2021001);
        parametro(q, "NT_2021_002", nt2021002);
        parametro(q, "NT_2022_001", nt2022001);
    };

    data::Query Q_TagsMDFe(QStringLiteral("Data_Base"));
    const Fecha fechaMDFe{Q_TagsMDFe};
    abre(Q_TagsMDFe, tagsMDFe());
    data::Param& pHash = Q_TagsMDFe.ParamByName(QStringLiteral("hashCSRT"));
    // An empty hash is bound as null, which makes the header's IS NOT NULL tests fail and leaves
    // idCSRT and hashCSRT null.
    if (hash.isEmpty()) pHash.Clear();
    else pHash.SetAsString(hash);
    Q_TagsMDFe.Open();
    // ID_3 is the word MDFe followed by the key, so skipping four characters leaves the 44 of the
    // key. A manifest without a key gives just MDFe, hence an empty text here and the exception
    // below.
    mdfe.chave_acesso = Q_TagsMDFe.IsEmpty() ? QString() : Q_TagsMDFe.FieldByName(QStringLiteral("ID_3")).AsString().mid(4, 44);
    if (mdfe.chave_acesso.trimmed().isEmpty()) throw std::runtime_error("Atenção! A Chave de acesso não foi gerada corretamente!");
    // The batch number goes through qint64 because a double is printed with six significant
    // digits: 1234567 would come out as 1.23457e+06.
    tx2 << QStringLiteral("incluirenviMDFe") << QStringLiteral("idLote=") + QString::number(qint64(lote))
        << QStringLiteral("versao=3.00");
    escreverCamposTx2(tx2, Q_TagsMDFe);
    // The envelope block is closed before the groups begin; they follow it and don't sit inside
    // it.
    tx2 << QStringLiteral("salvarenviMDFe");

    // A group whose query returns no rows leaves nothing in the text, not even an empty pair of
    // markers.
    for (const Grupo& g : gruposMDFe()) {
        data::Query q(QStringLiteral("Data_Base"));
        const Fecha fecha{q};
        abre(q, g.texto);
        q.Open();
        const QString nome = QLatin1String(g.nome);
        for (q.First(); !q.Eof(); q.Next()) {
            tx2 << abertura(nome);
            escreverCamposTx2(tx2, q);
            // The match is on the exact name in gruposMDFe. Renaming the group there alone would
            // still write the municipality, but without its documents.
            if (nome == QLatin1String("infMunDescarga")) {
                for (const Grupo& d : documentosMunicipio()) {
                    data::Query qd(QStringLiteral("Data_Base"));
                    const Fecha fechaDoc{qd};
                    abre(qd, d.texto);
                    // Ties the documents to the municipality of the outer row, whose cursor stays
                    // in place while they are read. All the CT-e come first, then all the NF-e.
                    qd.ParamByName(QStringLiteral("CODIGO_MUNICIPIO_IBGE"))
                        .SetAsFloat(q.FieldByName(QStringLiteral("CMUNDESCARGA_46")).AsFloat());
                    qd.Open();
                    for (qd.First(); !qd.Eof(); qd.Next()) bloco(tx2, QLatin1String(d.nome), qd);
                }
            } else if (nome == QLatin1String("seg")) {
                data::Query qa(QStringLiteral("Data_Base"));
                const Fecha fechaAverbacao{qa};
                // This text has no ID_MDFE, so it is set without abre. A blank endorsement number
                // has a null length after TRIM and is filtered out.
                sql(qa, QStringLiteral("SELECT A.NUMERO_AVERBACAO nAver_159, A.ID_MDFE_SEGURO\n"
                                       "  FROM NORVA_FIS.MDFE_SEGURO_AVERBACAO A\n"
                                       " WHERE A.ID_MDFE_SEGURO = :ID_MDFE_SEGURO AND LENGTH(TRIM(A.NUMERO_AVERBACAO)) > 0\n"
                                       " ORDER BY A.ID_MDFE_SEGURO_AVERBACAO"));
                // Takes the insurance key by position, as the last column of the outer row; a
                // column added after it would bind the wrong value.
                qa.ParamByName(QStringLiteral("ID_MDFE_SEGURO")).SetAsFloat(q.Fields(q.FieldCount() - 1).AsFloat());
                qa.Open();
                for (qa.First(); !qa.Eof(); qa.Next()) bloco(tx2, QStringLiteral("NAVER"), qa);
            }
            // Closed only after the inner groups, which keeps them within their municipality or
            // insurance.
            tx2 << fechamento(nome);
        }
    }
    gravarTx2MDFe(mdfe);
}

// Stores the finished text in the manifest's row. The block commits on its own, and that commit
// also ends whatever transaction the session has open.
void TF_eDoc_Gerenciador::gravarTx2MDFe(const TMDFe& mdfe)
{
    try {
        data::Query q(QStringLiteral("Data_Base"));
        q.SQL.Add("BEGIN");
        q.SQL.Add("  UPDATE NORVA_FIS.MDFE SET ARQUIVO_TX2 = :tx2 WHERE ID_MDFE = :id_mdfe;");
        q.SQL.Add("  COMMIT;");
        q.SQL.Add("END;");
        data::Param& p = q.ParamByName(QStringLiteral("tx2"));
        // Lines are joined with carriage return and line feed; without a list, an empty text is
        // stored.
        p.SetAsString(mdfe.MDFe ? mdfe.MDFe->join(QStringLiteral("\r\n")) : QString());
        // The whole document travels as a single value, so the parameter is typed as Memo instead
        // of a plain string.
        p.DataType = data::FieldType::Memo;
        q.ParamByName(QStringLiteral("id_mdfe")).SetAsInteger(mdfe.id_mdfe);
        q.ExecSQL();
    } catch (const std::exception&) {
        // The text is a copy for reference; the manifest goes on without it.
    }
}

}  // namespace edoc_manager
