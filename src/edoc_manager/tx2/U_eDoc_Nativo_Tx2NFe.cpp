// The NF-e document text: the note's rows turned into the TX2 lines the NF-e component
// converts into the layout's XML. Field lines are named after the layout's fields by the
// tag queries' column aliases (quoted, so that they keep the layout's case).

#include "U_eDoc_Nativo.h"
// The NF-e text is the core's; only the payment step's environment is the in-process form's.

#include "framework/Rotinas.h"
#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"

#include <QByteArray>
#include <QDateTime>

#include <stdexcept>
#include <tuple>

namespace edoc_manager {

namespace {

// Money, quantities and rates as the layout writes them.
QString v2(const char* e) { return QStringLiteral("TO_CHAR(%1, 'FM999999999990.00')").arg(QLatin1String(e)); }
// Same as v2 but with four decimals and eleven integer digits instead of twelve: 12.5 becomes
// "12.5000". The argument is pasted in as an SQL expression, so it can be a column or a whole NVL
// call. A null expression stays null, and escreverCamposTx2 then writes no line for it.
QString v4(const char* e) { return QStringLiteral("TO_CHAR(%1, 'FM99999999990.0000')").arg(QLatin1String(e)); }

// Pasted after "-- " on the last selected column of the tag queries. It reminds whoever edits a
// query that escreverCamposTx2 drops the last column by position: a field added after the key
// column would push the key into the document and be lost itself.
const char* const kChave = "Chave - Não gera tag - Sempre deixar na ultima coluna";

// Appends the text to the query line by line. The line breaks must survive, because the tag
// queries carry a "--" comment after their last column: joined into one line, the FROM clause
// would become part of that comment. It adds to whatever SQL is already there, so a query object
// used a second time has to be cleared first, as abrirParteYB does.
void sql(data::Query& q, const QString& texto)
{
    for (const QString& linha : texto.split(QLatin1Char('\n'))) q.SQL.Add(linha);
}

// Opens a query of one note; its text names the key column's comment as %1.
void abreDaNota(data::Query& q, const QString& texto, double id)
{
    // The text may hold no numbered placeholder besides %1. Queries that also need formatted
    // values fill all their numbers in one arg call and go through sql directly.
    sql(q, texto.arg(QLatin1String(kChave)));
    q.ParamByName(QStringLiteral("id_nota")).SetAsFloat(id);
    q.Open();
}

// The access key of the note from its identifier ("NFe" and 44 digits).
QString chaveDoId(const QString& id) { return id.mid(3, 44); }

// Builds the query for the note's header, totals, transport and closing fields. The text comes in
// two halves because a single arg call takes at most nine values; each half has its own %1 to %9,
// filled before the halves are joined. Everything beyond those nine uses a marker in braces,
// replaced at the end. The caller must bind id_nota, AMBIENTE, existeCST900, existeCSTMonofasica,
// NAO_ENVIA_TRANSP, hashCSRT and impressora_edoc.
QString tagsNFe()
{
    // Cases in which the note's ICMS base goes as '0': no base recorded, a simple-regime issuer
    // (1) with no item of CST 900, or an item with a monophasic CST. A missing regime counts as 3,
    // so a base of 100 then goes as "100.00". The text is a bare chain of ORs: it may be extended
    // with another OR, as vICMS_W04 does, but needs parentheses before an AND or a NOT.
    const QString semBaseIcms =
        QStringLiteral("N.BASE_CALCULO_ICMS IS NULL OR (NVL(E.REGIME_TRIBUTARIO, 3) = 1 AND :existeCST900 = 0) "
                       "OR :existeCSTMonofasica = 1");
    // A recipient with no country row counts as Brazilian, since NVL supplies 1058. The test can
    // therefore be only true or false, which lets the query use both it and NOT (%2) to choose
    // between the CNPJ or CPF and the foreign identification without a row falling between the
    // two.
    const QString estrangeiro = QStringLiteral("NVL(PD.CODIGO_PAIS, 1058) <> 1058");
    // Several fields are cut from the 44-digit access key and not read from columns: the state
    // from positions 1 and 2, the numeric code from the eight digits starting at 36, the check
    // digit from position 44. A CASE without ELSE gives null, which is how a field is left out of
    // the document. With a null key, ID_A03 is just 'NFe', and montarTx2NFe relies on that to
    // detect it.
    QString texto = QStringLiteral(
               "SELECT '4.00' \"versao_A02\",\n"
               "       'NFe' || N.CHAVE_ACESSO \"ID_A03\",\n"
               "       SUBSTR(N.CHAVE_ACESSO, 1, 2) \"cUF_B02\",\n"
               "       SUBSTR(N.CHAVE_ACESSO, 36, 8) \"cNF_B03\",\n"
               "       N.NATUREZA_OPERACAO \"natOp_B04\",\n"
               "       NVL(N.MODELO, '55') \"mod_B06\",\n"
               "       N.SERIE \"serie_B07\",\n"
               "       TO_CHAR(N.NUMERO_DOCUMENTO) \"nNF_B08\",\n"
               "       TO_CHAR(N.DATA_EMISSAO, 'yyyy-mm-dd') || 'T' || TO_CHAR(N.DATA_EMISSAO, 'hh24:mi:ss') || CASE NVL(UFE.FUSO_HORARIO, -3) WHEN -2 THEN '-02:00' WHEN -4 THEN '-04:00' WHEN -5 THEN '-05:00' ELSE '-03:00' END \"dhEmi_B09\",\n"
               "       TO_CHAR(N.DATA_SAIDA_ENTRADA, 'yyyy-mm-dd') || 'T' || TO_CHAR(N.DATA_SAIDA_ENTRADA, 'hh24:mi:ss') || CASE NVL(UFE.FUSO_HORARIO, -3) WHEN -2 THEN '-02:00' WHEN -4 THEN '-04:00' WHEN -5 THEN '-05:00' ELSE '-03:00' END \"dhSaiEnt_B10\",\n"
               "       TO_CHAR(N.TIPO_DOCUMENTO) \"tpNF_B11\",\n"
               "       CASE WHEN %2 THEN '3' WHEN CD.UF = E.UF THEN '1' ELSE '2' END \"idDest_B11a\",\n"
               "       TO_CHAR(CE.CODIGO_IBGE) \"cMunFG_B12\",\n"
               "       '1' \"tpImp_B21\",\n"
               "       TO_CHAR(NVL(N.FORMA_EMISSAO, 1)) \"tpEmis_B22\",\n"
               "       SUBSTR(N.CHAVE_ACESSO, 44, 1) \"cDV_B23\",\n"
               "       CASE WHEN :AMBIENTE = 'P' THEN '1' ELSE '2' END \"tpAmb_B24\",\n"
               "       TO_CHAR(NVL(N.FINALIDADE, 1)) \"finNFe_B25\",\n"
               "       TO_CHAR(NVL(N.CONSUMIDOR_FINAL, 0)) \"indFinal_B25a\",\n"
               "       TO_CHAR(NVL(N.INDICADOR_PRESENCA, 9)) \"indPres_B25b\",\n"
               "       CASE WHEN SYSDATE >= NORVA_PDV.DATAVIGENCIANOTATECNICA('2020.006', N.CODIGO_EMPRESA, NVL(N.MODELO, '55'),\n"
               "                 CASE WHEN NVL(N.FINALIDADE, 1) = 1 AND N.TIPO_DOCUMENTO = 1 THEN 1.10 ELSE 1.00 END, :AMBIENTE)\n"
               "            THEN TO_CHAR(NVL(N.INDICADOR_INTERMEDIADOR, 0)) END \"indIntermed_b25c\",\n"
               "       '0' \"procEmi_B26\",\n"
               "       'NORVA' \"verProc_B27\",\n"
               "       CASE WHEN NVL(N.FORMA_EMISSAO, 1) <> 1 THEN TO_CHAR(N.DATA_EMISSAO, 'yyyy-mm-dd') || 'T' || TO_CHAR(N.DATA_EMISSAO, 'hh24:mi:ss') || CASE NVL(UFE.FUSO_HORARIO, -3) WHEN -2 THEN '-02:00' WHEN -4 THEN '-04:00' WHEN -5 THEN '-05:00' ELSE '-03:00' END END \"dhCont_B28\",\n"
               "       CASE WHEN NVL(N.FORMA_EMISSAO, 1) <> 1 THEN N.JUSTIFICATIVA_CONTINGENCIA END \"xJust_B29\",\n"
               "       NORVA_PDV.SO_NUMERO(E.CGC) \"CNPJ_C02\",\n"
               "       E.RAZAO_SOCIAL \"xNome_C03\",\n"
               "       E.NOME_FANTASIA \"xFant_C04\",\n"
               "       E.LOGRADOURO \"xLgr_C06\",\n"
               "       E.NUMERO_ENDERECO \"nro_C07\",\n"
               "       E.BAIRRO \"xBairro_C09\",\n"
               "       TO_CHAR(CE.CODIGO_IBGE) \"cMun_C10\",\n"
               "       CE.DESCRICAO \"xMun_C11\",\n"
               "       E.UF \"UF_C12\",\n"
               "       E.CEP \"CEP_C13\",\n"
               "       '1058' \"cPais_C14\",\n"
               "       'BRASIL' \"xPais_C15\",\n"
               "       E.FONE \"fone_C16\",\n"
               "       NORVA_PDV.SO_NUMERO(E.INSCRICAO_ESTADUAL) \"IE_C17\",\n"
               "       TO_CHAR(NVL(E.REGIME_TRIBUTARIO, 3)) \"CRT_C21\",\n"
               "       CASE WHEN NOT (%2) AND LENGTH(D.CGC_CPF) = 14 THEN D.CGC_CPF END \"CNPJ_E02\",\n"
               "       CASE WHEN NOT (%2) AND LENGTH(D.CGC_CPF) = 11 THEN D.CGC_CPF END \"CPF_E03\",\n"
               "       CASE WHEN %2 THEN NVL(D.ID_ESTRANGEIRO, ' ') END \"idEstrangeiro_E03a\",\n"
               "       D.NOME \"xNome_E04\",\n"
               "       CASE WHEN NOT (%2) AND D.INSCRICAO_ESTADUAL IS NOT NULL THEN '1' ELSE '9' END \"indIEDest_E16a\",\n"
               "       D.LOGRADOURO \"xLgr_E06\",\n"
               "       D.NUMERO_ENDERECO \"nro_E07\",\n"
               "       D.COMPLEMENTO \"xCpl_E08\",\n"
               "       D.BAIRRO \"xBairro_E09\",\n"
               "       CASE WHEN %2 THEN '9999999' ELSE TO_CHAR(CD.CODIGO_IBGE) END \"cMun_E10\",\n"
               "       CASE WHEN %2 THEN 'EXTERIOR' ELSE CD.DESCRICAO END \"xMun_E11\",\n"
               "       CASE WHEN %2 THEN 'EX' ELSE CD.UF END \"UF_E12\",\n"
               "       D.CEP \"CEP_E13\",\n"
               "       TO_CHAR(NVL(PD.CODIGO_PAIS, 1058)) \"cPais_E14\",\n"
               "       NVL(PD.NOME, 'BRASIL') \"xPais_E15\",\n"
               "       D.FONE \"fone_E16\",\n"
               "       CASE WHEN NOT (%2) THEN D.INSCRICAO_ESTADUAL END \"IE_E17\",\n"
               "       D.EMAIL_NFE \"email_E19\",\n"
               "       CASE WHEN %1 THEN '0' ELSE %3 END \"vBC_W03\",\n"
               "       CASE WHEN %1 OR N.VALOR_ICMS IS NULL THEN '0' ELSE %4 END \"vICMS_W04\",\n"
               "       {vICMSDeson} \"vICMSDeson_W04a\",\n"
               "       %5 \"vBCST_W05\",\n"
               "       %6 \"vST_W06\",\n"
               "       {vFCPST} \"vFCPST_W06a\",\n"
               "       {vFCPSTRet} \"vFCPSTRet_W06b\",\n"
               "       {monofasicos}\n"
               "       %7 \"vProd_W07\",\n"
               "       %8 \"vFrete_W08\",\n"
               "       %9 \"vSeg_W09\",\n")
               .arg(semBaseIcms, estrangeiro, v2("N.BASE_CALCULO_ICMS"), v2("N.VALOR_ICMS"), v2("NVL(N.BASE_CALCULO_ST, 0)"),
                    v2("NVL(N.VALOR_ICMS_ST, 0)"), v2("NVL(N.VALOR_PRODUTOS, 0)"), v2("NVL(N.VALOR_FRETE, 0)"),
                    v2("NVL(N.VALOR_SEGURO, 0)")) +
           QStringLiteral(
               "       %1 \"vDesc_W10\",\n"
               "       {vII} \"vII_W11\",\n"
               "       %2 \"vIPI_W12\",\n"
               "       {vIPIDevol} \"vIPIDevol_W12a\",\n"
               "       %3 \"vPIS_W13\",\n"
               "       %4 \"vCOFINS_W14\",\n"
               "       %5 \"vOutro_W15\",\n"
               "       %6 \"vNF_W16\",\n"
               "       {vTotTrib} \"vTotTrib_W16a\",\n"
               "       {vFCPUFDest} \"vFCPUFDest_W04c\",\n"
               "       {vICMSUFDest} \"vICMSUFDest_W04e\",\n"
               "       {vICMSUFRemet} \"vICMSUFRemet_W04g\",\n"
               "       {vFCP} \"vFCP_W04h\",\n"
               "       TO_CHAR(NVL(N.MODALIDADE_FRETE, 9)) \"modFrete_X02\",\n"
               "       CASE WHEN LENGTH(T.CGC) = 14 THEN T.CGC END \"CNPJ_X04\",\n"
               "       CASE WHEN LENGTH(T.CGC) = 11 THEN T.CGC END \"CPF_X05\",\n"
               "       T.RAZAO_SOCIAL \"xNome_X06\",\n"
               "       NORVA_PDV.SO_NUMERO(T.INSCRICAO_ESTADUAL) \"IE_X07\",\n"
               "       T.ENDERECO \"xEnder_X08\",\n"
               "       T.MUNICIPIO \"xMun_X09\",\n"
               "       T.UF \"UF_X10\",\n"
               "       {vServ} \"vServ_X12\",\n"
               "       CASE WHEN N.VALOR_SERVICO_TRANSPORTE > 0 THEN {vBCRet} END \"vBCRet_X13\",\n"
               "       CASE WHEN N.VALOR_SERVICO_TRANSPORTE > 0 THEN {pICMSRet} END \"pICMSRet_X14\",\n"
               "       CASE WHEN N.VALOR_SERVICO_TRANSPORTE > 0 THEN {vICMSRet} END \"vICMSRet_X15\",\n"
               "       CASE WHEN N.VALOR_SERVICO_TRANSPORTE > 0 THEN TO_CHAR(N.CFOP_TRANSPORTE) END \"CFOP_X16\",\n"
               "       CASE WHEN N.VALOR_SERVICO_TRANSPORTE > 0 THEN TO_CHAR(CT.CODIGO_IBGE) END \"cMunFG_X17\",\n"
               "       CASE WHEN {veiculo} THEN N.PLACA_VEICULO END \"placa_X19\",\n"
               "       CASE WHEN {veiculo} AND N.PLACA_VEICULO IS NOT NULL THEN N.UF_VEICULO END \"UF_X20\",\n"
               "       CASE WHEN {veiculo} AND N.PLACA_VEICULO IS NOT NULL THEN N.RNTC_VEICULO END \"RNTC_X21\",\n"
               "       CASE WHEN {veiculo} THEN N.PLACA_REBOQUE END \"placa_X23\",\n"
               "       CASE WHEN {veiculo} AND N.PLACA_REBOQUE IS NOT NULL THEN N.UF_REBOQUE END \"UF_X24\",\n"
               "       TO_CHAR(N.QUANTIDADE_VOLUMES) \"qVol_X27\",\n"
               "       N.ESPECIE_VOLUMES \"esp_X28\",\n"
               "       N.MARCA_VOLUMES \"marca_X29\",\n"
               "       %7 \"pesoL_X31\",\n"
               "       %8 \"pesoB_X32\",\n"
               "       N.LACRE \"nLacre_X34\",\n"
               "       N.INFORMACOES_FISCO \"infAdFisco_Z02\",\n"
               "       N.INFORMACOES_COMPLEMENTARES \"infCpl_Z03\",\n"
               "       P.CNPJ_RESP_TECNICO \"CNPJ_ZD02\",\n"
               "       P.CONTATO_RESP_TECNICO \"XCONTATO_ZD04\",\n"
               "       P.EMAIL_RESP_TECNICO \"EMAIL_ZD05\",\n"
               "       P.FONE_RESP_TECNICO \"FONE_ZD06\",\n"
               "       CASE WHEN :hashCSRT IS NOT NULL AND SYSDATE >= NORVA_PDV.DATAVIGENCIANOTATECNICA('2020.005',\n"
               "                 N.CODIGO_EMPRESA, NVL(N.MODELO, '55'), 1.20, :AMBIENTE)\n"
               "            THEN TO_CHAR(P.ID_CSRT_RESP_TECNICO, 'FM00') END \"idCSRT_ZD08\",\n"
               "       CASE WHEN SYSDATE >= NORVA_PDV.DATAVIGENCIANOTATECNICA('2020.005', N.CODIGO_EMPRESA,\n"
               "                 NVL(N.MODELO, '55'), 1.20, :AMBIENTE) THEN :hashCSRT END \"hashCSRT_ZD09\",\n"
               "       :impressora_edoc \"impressora\",\n"
               "       N.ID_NOTA_FISCAL \"id_nota\" -- %9\n"
               "  FROM NORVA_NFE.NOTA_FISCAL N\n"
               "  JOIN NORVA_NFE.VW_NFE2 V ON V.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL\n"
               "  JOIN NORVA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = N.CODIGO_EMPRESA\n"
               // The issuer's state gives the offset of the note's instants.
               "  LEFT JOIN NORVA_MAT.ESTADO UFE ON UFE.UF = E.UF\n"
               "  LEFT JOIN NORVA_NFE.PARAMETROS P ON P.CODIGO_EMPRESA = N.CODIGO_EMPRESA\n"
               "  LEFT JOIN NORVA_FIN.CIDADE CE ON CE.ID_CIDADE = E.ID_CIDADE\n"
               "  LEFT JOIN NORVA_VEN.ENTIDADE D ON D.ID_ENTIDADE = N.ID_ENTIDADE_DEST\n"
               "  LEFT JOIN NORVA_FIN.CIDADE CD ON CD.ID_CIDADE = D.ID_CIDADE\n"
               "  LEFT JOIN NORVA_FIS.PAIS PD ON PD.ID_PAIS = D.ID_PAIS\n"
               "  LEFT JOIN NORVA_VEN.TRANSPORTADORA T ON T.SEQUENCIAL_TRANSPORTADORA = N.SEQUENCIAL_TRANSPORTADORA\n"
               "  LEFT JOIN NORVA_FIN.CIDADE CT ON CT.ID_CIDADE = N.ID_CIDADE_FATO_GERADOR_TRANSPORTE\n"
               " WHERE N.ID_NOTA_FISCAL = :id_nota\n"
               "   AND V.VISUALIZAR = 1")
               .arg(v2("NVL(N.VALOR_DESCONTO, 0)"), v2("NVL(N.VALOR_IPI, 0)"), v2("NVL(N.VALOR_PIS, 0)"),
                    v2("NVL(N.VALOR_COFINS, 0)"), v2("NVL(N.VALOR_OUTRAS, 0)"), v2("N.VALOR_TOTAL"),
                    QStringLiteral("TO_CHAR(N.PESO_LIQUIDO, 'FM999999990.000')"),
                    QStringLiteral("TO_CHAR(N.PESO_BRUTO, 'FM999999990.000')"), QLatin1String(kChave));
    // Pieces the placeholders above stand for (the numbered ones are taken).
    const auto v2s = [](const QString& e) { return v2(e.toLatin1().constData()); };
    // Makes an expression for totals that are left out at zero. In SQL a null is not greater than
    // zero, so null and 0 both end as null and give no line, while 12.3 gives "12.30".
    const auto acimaDeZero = [&v2s](const char* coluna) {
        return QStringLiteral("CASE WHEN %1 > 0 THEN %2 END").arg(QLatin1String(coluna), v2s(QLatin1String(coluna)));
    };
    // A monophasic total goes when an item has a monophasic CST; a retained one also when above zero.
    QString monofasicos;
    // Each row yields one column line. For VALOR_ICMS_MONO the condition is just
    // ":existeCSTMonofasica = 1"; for VALOR_ICMS_MONO_RETIDO it becomes ":existeCSTMonofasica = 1
    // OR N.VALOR_ICMS_MONO_RETIDO > 0". When the condition holds, NVL makes a null total go as
    // "0.00", so a note with a monophasic item carries all six totals.
    for (const auto& [coluna, campo, retido] :
         {std::tuple{"QUANTIDADE_BC_MONO", "qBCMono_W06b1", false}, std::tuple{"VALOR_ICMS_MONO", "vICMSMono_W06c", false},
          std::tuple{"QUANTIDADE_BC_MONO_RETENCAO", "qBCMonoReten_W06c1", true},
          std::tuple{"VALOR_ICMS_MONO_RETENCAO", "vICMSMonoReten_W06d", true},
          std::tuple{"QUANTIDADE_BC_MONO_RETIDO", "qBCMonoRet_W06d1", true},
          std::tuple{"VALOR_ICMS_MONO_RETIDO", "vICMSMonoRet_W06e", true}})
        monofasicos += QStringLiteral("       CASE WHEN :existeCSTMonofasica = 1%1 THEN %2 END \"%3\",\n")
                           .arg(retido ? QStringLiteral(" OR N.%1 > 0").arg(QLatin1String(coluna)) : QString(),
                                v2s(QStringLiteral("NVL(N.%1, 0)").arg(QLatin1String(coluna))), QLatin1String(campo));
    // Marker and replacement for each brace in the text. The pieces for the transport retention
    // are bare amounts because the query already wraps them in its own CASE on the transport
    // service value. The vehicle condition keeps its outer parentheses because the query adds "AND
    // N.PLACA_VEICULO IS NOT NULL" after it; without them the AND would bind to the second half of
    // the OR alone.
    const QList<QPair<const char*, QString>> pecas = {
        {"{vICMSDeson}", v2("NVL(N.VALOR_ICMS_DESONERADO, 0)")},
        {"{vFCPST}", v2("NVL(N.VALOR_FCP_ST, 0)")},
        {"{vFCPSTRet}", v2("NVL(N.VALOR_FCP_ST_RETIDO, 0)")},
        {"{vII}", v2("NVL(N.VALOR_II, 0)")},
        {"{vIPIDevol}", v2("NVL(N.VALOR_IPI_DEVOLVIDO, 0)")},
        {"{vTotTrib}", acimaDeZero("N.VALOR_TOTAL_TRIBUTOS")},
        {"{vFCPUFDest}", acimaDeZero("N.VALOR_FCP_UF_DEST")},
        {"{vICMSUFDest}", acimaDeZero("N.VALOR_ICMS_UF_DEST")},
        {"{vICMSUFRemet}", acimaDeZero("N.VALOR_ICMS_UF_REMET")},
        {"{vFCP}", v2("NVL(N.VALOR_FCP, 0)")},
        {"{vServ}", acimaDeZero("N.VALOR_SERVICO_TRANSPORTE")},
        {"{vBCRet}", v2("NVL(N.BASE_RETENCAO_TRANSPORTE, 0)")},
        {"{pICMSRet}", v2("NVL(N.ALIQUOTA_RETENCAO_TRANSPORTE, 0)")},
        {"{vICMSRet}", v2("NVL(N.VALOR_ICMS_RETIDO_TRANSPORTE, 0)")},
        // With the switch on, the vehicle goes only on a note inside one municipality.
        {"{veiculo}", QStringLiteral("(:NAO_ENVIA_TRANSP = 0 OR (CD.UF = E.UF AND CD.ID_CIDADE = E.ID_CIDADE))")},
    };
    // The marker is replaced together with its indentation and line break, since each monophasic
    // line brings its own indentation, comma and break.
    texto.replace(QStringLiteral("       {monofasicos}\n"), monofasicos);
    // Replaces each occurrence of a marker, so {veiculo} is filled in at all the places that use
    // it. A marker added to the text needs an entry in the list, or its braces reach the database
    // and the statement fails.
    for (const auto& [marca, peca] : pecas) texto.replace(QLatin1String(marca), peca);
    return texto;
}

// The item's fields beyond the plain sale's: benefit and tax codes, the customer's order,
// FCP, ST (with the retained and passed-on forms), relief, the simple regime's credit,
// monophasic ICMS, import tax, interstate sale to a consumer, returned IPI, tax burden.
// Optional values go only when above zero: the layout refuses a zero in most of them.
QString camposItemComplementares()
{
    QString r;
    // Adds one column, ending in a comma. The text returned therefore ends in a comma too, and
    // tagsNFeItem has to put at least one more column after it.
    const auto coluna = [&r](const QString& expressao, const char* campo) {
        r += QStringLiteral("       %1 \"%2\",\n").arg(expressao, QLatin1String(campo));
    };
    // Formats a column when it is above zero, with two decimals, or four when quatro is true. Null
    // and zero both give null, so the field is left out: an MVA of 40 with four decimals goes as
    // "40.0000", an MVA of 0 doesn't go.
    const auto acima = [](const char* c, bool quatro = false) {
        return QStringLiteral("CASE WHEN %1 > 0 THEN %2 END").arg(QLatin1String(c), quatro ? v4(c) : v2(c));
    };
    // The bar code from the date technical note 2020.005 (1.00) is in force.
    coluna(QStringLiteral("CASE WHEN SYSDATE >= NORVA_PDV.DATAVIGENCIANOTATECNICA('2020.005', N.CODIGO_EMPRESA, "
                          "NVL(N.MODELO, '55'), 1.00, :AMBIENTE) THEN I.CODIGO_BARRAS END"),
           "cBarra_I03a");
    // Scale and maker go with the CEST only.
    coluna(QStringLiteral("CASE WHEN I.CEST IS NOT NULL THEN I.INDICADOR_ESCALA END"), "indEscala_I05d");
    coluna(QStringLiteral("CASE WHEN I.CEST IS NOT NULL THEN I.CNPJ_FABRICANTE END"), "CNPJFab_I05e");
    // Plain columns need no condition of their own: a null in them already leaves the field out
    // when escreverCamposTx2 writes the row.
    coluna(QStringLiteral("I.CODIGO_BENEFICIO"), "cBenef_I05f");
    coluna(QStringLiteral("I.EXTIPI"), "EXTIPI_I06");
    coluna(acima("I.VALOR_OUTRAS"), "vOutro_I17a");
    coluna(QStringLiteral("I.PEDIDO_CLIENTE"), "xPED_I60");
    // The position in the customer's order means nothing without the order itself, so it goes only
    // along with xPED.
    coluna(QStringLiteral("CASE WHEN I.PEDIDO_CLIENTE IS NOT NULL THEN TO_CHAR(I.ITEM_PEDIDO_CLIENTE) END"), "nItemPed_I61");
    // CST 00 takes the FCP without its base.
    coluna(QStringLiteral("CASE WHEN I.VALOR_FCP > 0 AND SUBSTR(I.CST_ICMS, 2, 2) <> '00' THEN %1 END")
               .arg(v2("NVL(I.BASE_CALCULO_FCP, 0)")),
           "vBCFCP_N17a");
    // Rate and value go for CST 00 as well, and both depend on the FCP value being above zero. A
    // null rate beside a positive value goes as "0.0000", so the pair stays together.
    coluna(QStringLiteral("CASE WHEN I.VALOR_FCP > 0 THEN %1 END").arg(v4("NVL(I.ALIQUOTA_FCP, 0)")), "pFCP_N17b");
    coluna(acima("I.VALOR_FCP"), "vFCP_N17c");
    coluna(acima("I.MVA_ST", true), "pMVAST_N19");
    // The three FCP fields of the ST hang on the same test, the value above zero, so base, rate
    // and value appear or disappear as a set. Testing each one by itself could leave a value in
    // the document without its base.
    coluna(QStringLiteral("CASE WHEN I.VALOR_FCP_ST > 0 THEN %1 END").arg(v2("NVL(I.BASE_CALCULO_FCP_ST, 0)")), "vBCFCPST_N23a");
    coluna(QStringLiteral("CASE WHEN I.VALOR_FCP_ST > 0 THEN %1 END").arg(v4("NVL(I.ALIQUOTA_FCP_ST, 0)")), "pFCPST_N23b");
    coluna(acima("I.VALOR_FCP_ST"), "vFCPST_N23d");
    // The retained ST fields test the base for null and not for zero. A retained base recorded as
    // 0 is still information the item has, so all four fields go, as "0.00" and "0.0000"; with a
    // null base none of them goes.
    coluna(QStringLiteral("CASE WHEN I.BASE_CALCULO_ST_RETIDO IS NOT NULL THEN %1 END").arg(v2("I.BASE_CALCULO_ST_RETIDO")),
           "vBCSTRet_N26");
    coluna(QStringLiteral("CASE WHEN I.BASE_CALCULO_ST_RETIDO IS NOT NULL THEN %1 END").arg(v4("NVL(I.ALIQUOTA_ST_RETIDO, 0)")),
           "pST_N26a");
    coluna(QStringLiteral("CASE WHEN I.BASE_CALCULO_ST_RETIDO IS NOT NULL THEN %1 END").arg(v2("NVL(I.VALOR_ICMS_SUBSTITUTO, 0)")),
           "vICMSSubstituto_N26b");
    coluna(QStringLiteral("CASE WHEN I.BASE_CALCULO_ST_RETIDO IS NOT NULL THEN %1 END").arg(v2("NVL(I.VALOR_ICMS_ST_RETIDO, 0)")),
           "vICMSSTRet_N27");
    coluna(acima("I.VALOR_ICMS_DESONERADO"), "vICMSDeson_N28a");
    // The reason and the deduction flag follow the relieved amount: without an amount above zero
    // neither goes, even when the item has them filled in.
    coluna(QStringLiteral("CASE WHEN I.VALOR_ICMS_DESONERADO > 0 THEN TO_CHAR(I.MOTIVO_DESONERACAO) END"), "motDesICMS_N28");
    coluna(QStringLiteral("CASE WHEN I.VALOR_ICMS_DESONERADO > 0 THEN TO_CHAR(I.DEDUZ_DESONERACAO) END"), "indDeduzDeson_N28b");
    // This benefit code belongs to the base reduction, so it depends on ALIQUOTA_REDUCAO, unlike
    // cBenef_I05f above, which goes whenever the item has a code.
    coluna(QStringLiteral("CASE WHEN I.ALIQUOTA_REDUCAO > 0 THEN I.CODIGO_BENEFICIO_RBC END"), "cBenefRBC_N14a");
    // Same pattern as the other FCP sets: the retained value decides, and base and rate go with
    // it, nulls as zero.
    coluna(QStringLiteral("CASE WHEN I.VALOR_FCP_ST_RETIDO > 0 THEN %1 END").arg(v2("NVL(I.BASE_CALCULO_FCP_ST_RETIDO, 0)")),
           "vBCFCPSTRet_N27a");
    coluna(QStringLiteral("CASE WHEN I.VALOR_FCP_ST_RETIDO > 0 THEN %1 END").arg(v4("NVL(I.ALIQUOTA_FCP_ST_RETIDO, 0)")),
           "pFCPSTRet_N27b");
    coluna(acima("I.VALOR_FCP_ST_RETIDO"), "vFCPSTRet_N27d");
    coluna(acima("I.ALIQUOTA_CREDITO_SN", true), "pCredSN_N29");
    // The credit value follows the rate and not its own amount. With a rate of 1.25 and no value
    // recorded the pair goes as "1.2500" and "0.00"; without a rate neither field goes.
    coluna(QStringLiteral("CASE WHEN I.ALIQUOTA_CREDITO_SN > 0 THEN %1 END").arg(v2("NVL(I.VALOR_CREDITO_SN, 0)")), "vCredICMSSN_N30");
    // The ST passed on to the destination state follows the same rule as the retained ST: a base
    // that is present, even zero, brings its value along.
    coluna(QStringLiteral("CASE WHEN I.BASE_CALCULO_ST_DESTINO IS NOT NULL THEN %1 END").arg(v2("I.BASE_CALCULO_ST_DESTINO")),
           "vBCSTDest_N31");
    coluna(QStringLiteral("CASE WHEN I.BASE_CALCULO_ST_DESTINO IS NOT NULL THEN %1 END").arg(v2("NVL(I.VALOR_ICMS_ST_DESTINO, 0)")),
           "vICMSSTDest_N32");
    // Monophasic ICMS: each pair (quantity, rate per unit) with its value.
    for (const auto& [prefixo, qtd, aliq, valor] :
         {std::tuple{"MONO", "qBCMono_N37a", "adRemICMS_N38", "vICMSMono_N39"},
          std::tuple{"MONO_RETENCAO", "qBCMonoReten_N39a", "adRemICMSReten_N40", "vICMSMonoReten_N41"},
          std::tuple{"MONO_RETIDO", "qBCMonoRet_N43a", "adRemICMSRet_N44", "vICMSMonoRet_N45"}}) {
        // The prefix names all three columns of a group. MONO_RETIDO gives
        // I.QUANTIDADE_BC_MONO_RETIDO, I.ALIQUOTA_AD_REM_MONO_RETIDO and I.VALOR_ICMS_MONO_RETIDO,
        // so a new group needs columns that follow this naming.
        const QString q = QStringLiteral("I.QUANTIDADE_BC_%1").arg(QLatin1String(prefixo));
        // The quantity decides for the whole group: rate and value below repeat this test, so the
        // three fields go together or not at all.
        coluna(QStringLiteral("CASE WHEN %1 > 0 THEN %2 END").arg(q, v4(q.toLatin1().constData())), qtd);
        // The inner text lives in a temporary byte array that lasts until the end of the full
        // expression. v4 has built its own string from it by then, so passing constData here is
        // fine, but the pointer must not be kept in a variable.
        coluna(QStringLiteral("CASE WHEN %1 > 0 THEN %2 END").arg(q, v4(QStringLiteral("NVL(I.ALIQUOTA_AD_REM_%1, 0)")
                                                                             .arg(QLatin1String(prefixo)).toLatin1().constData())),
               aliq);
        coluna(QStringLiteral("CASE WHEN %1 > 0 THEN %2 END").arg(q, v2(QStringLiteral("NVL(I.VALOR_ICMS_%1, 0)")
                                                                             .arg(QLatin1String(prefixo)).toLatin1().constData())),
               valor);
    }
    // Reduction and its reason share one condition, so the reason doesn't go without a percentage
    // above zero.
    coluna(QStringLiteral("CASE WHEN I.PERCENTUAL_REDUCAO_AD_REM > 0 THEN %1 END").arg(v2("I.PERCENTUAL_REDUCAO_AD_REM")),
           "pRedAdRem_N47");
    coluna(QStringLiteral("CASE WHEN I.PERCENTUAL_REDUCAO_AD_REM > 0 THEN TO_CHAR(I.MOTIVO_REDUCAO_AD_REM) END"),
           "motRedAdRem_N48");
    coluna(acima("I.VALOR_ICMS_MONO_OPERACAO"), "vICMSMonoOP_N41a");
    coluna(acima("I.VALOR_ICMS_MONO_DIFERIDO"), "vICMSMonoDif_N43");
    // Import tax: the group goes whole for an item that has it.
    coluna(QStringLiteral("CASE WHEN I.VALOR_II IS NOT NULL THEN %1 END").arg(v2("NVL(I.BASE_CALCULO_II, 0)")), "vBC_P02");
    // The group hangs on VALOR_II being present, not on it being positive. An item with an import
    // tax of 0 sends all four fields, the missing ones as "0.00"; an item with a null tax sends
    // none.
    coluna(QStringLiteral("CASE WHEN I.VALOR_II IS NOT NULL THEN %1 END").arg(v2("NVL(I.DESPESAS_ADUANEIRAS, 0)")), "vDespAdu_P03");
    coluna(QStringLiteral("CASE WHEN I.VALOR_II IS NOT NULL THEN %1 END").arg(v2("I.VALOR_II")), "vII_P04");
    coluna(QStringLiteral("CASE WHEN I.VALOR_II IS NOT NULL THEN %1 END").arg(v2("NVL(I.VALOR_IOF, 0)")), "vIOF_P05");
    // Interstate sale to a final consumer: the destination state's share.
    for (const auto& [c, campo, quatro] :
         {std::tuple{"BASE_CALCULO_UF_DEST", "vBCUFDest_NA03", false}, std::tuple{"BASE_CALCULO_FCP_UF_DEST", "vBCFCPUfDest_NA04", false},
          std::tuple{"ALIQUOTA_FCP_UF_DEST", "pFCPUFDest_NA05", true}, std::tuple{"ALIQUOTA_ICMS_UF_DEST", "pICMSUFDest_NA07", true},
          std::tuple{"ALIQUOTA_INTERESTADUAL", "pICMSInter_NA09", false}, std::tuple{"PERCENTUAL_PARTILHA", "pICMSInterPart_NA11", true},
          std::tuple{"VALOR_FCP_UF_DEST", "vFCPUFDest_NA13", false}, std::tuple{"VALOR_ICMS_UF_DEST", "vICMSUFDest_NA15", false},
          std::tuple{"VALOR_ICMS_UF_REMET", "vICMSUFRemet_NA17", false}}) {
        // All nine fields depend on BASE_CALCULO_UF_DEST being present, whichever column they
        // show, and NVL fills the gaps with zero so that the group is complete. The flag quatro
        // chooses the decimals: a destination rate of 18 goes as "18.0000", an interstate rate of
        // 12 as "12.00".
        const QString e = QStringLiteral("NVL(I.%1, 0)").arg(QLatin1String(c));
        coluna(QStringLiteral("CASE WHEN I.BASE_CALCULO_UF_DEST IS NOT NULL THEN %1 END")
                   .arg(quatro ? v4(e.toLatin1().constData()) : v2(e.toLatin1().constData())),
               campo);
    }
    coluna(acima("I.PERCENTUAL_DEVOLVIDO"), "pDevol_UA02");
    // The returned IPI goes whenever a returned percentage above zero does, as "0.00" if the item
    // has no value for it.
    coluna(QStringLiteral("CASE WHEN I.PERCENTUAL_DEVOLVIDO > 0 THEN %1 END").arg(v2("NVL(I.VALOR_IPI_DEVOLVIDO, 0)")),
           "vIPIDevol_UA04");
    coluna(acima("I.VALOR_TOTAL_TRIBUTOS"), "vTotTrib_M02");
    coluna(QStringLiteral("I.CODIGO_BARRAS_TRIB"), "cBarraTrib_I71");
    coluna(QStringLiteral("I.NUMERO_RECOPI"), "nRECOPI_LB01");
    return r;
}

// Builds the query for all items of a note, one row per item in item order. Its text is assembled
// in pieces, each with its own numbered placeholders, and arg applies to the literal right before
// it and not to the joined text. The regime conditions are markers replaced at the end. The caller
// must bind id_nota_fiscal and AMBIENTE, the latter being used by the columns from
// camposItemComplementares.
QString tagsNFeItem()
{
    // %1 and %2 appear twice, because the taxable quantity and unit price repeat the commercial
    // ones. Outside the simple regime the ICMS code is split: '160' gives origin '1' and CST '60'.
    // Under it the origin comes from its own column, '0' when null, and CSOSN takes the place of
    // the CST. Freight, insurance and discount are left out unless above zero.
    QString texto = QStringLiteral(
               "SELECT TO_CHAR(I.NUMERO_ITEM) \"nItem_H02\",\n"
               "       I.CODIGO_PRODUTO \"cProd_I02\",\n"
               "       NVL(I.EAN, 'SEM GTIN') \"cEAN_I03\",\n"
               "       I.DESCRICAO \"xProd_I04\",\n"
               "       I.NCM \"NCM_I05\",\n"
               "       I.CEST \"CEST_I05c\",\n"
               "       TO_CHAR(I.CFOP) \"CFOP_I08\",\n"
               "       I.UNIDADE_MEDIDA \"uCom_I09\",\n"
               "       %1 \"qCom_I10\",\n"
               "       %2 \"vUnCom_I10a\",\n"
               "       %3 \"vProd_I11\",\n"
               "       NVL(I.EAN, 'SEM GTIN') \"cEANTrib_I12\",\n"
               "       I.UNIDADE_MEDIDA \"uTrib_I13\",\n"
               "       %1 \"qTrib_I14\",\n"
               "       %2 \"vUnTrib_I14a\",\n"
               "       %4 \"vFrete_I15\",\n"
               "       %5 \"vSeg_I16\",\n"
               "       %6 \"vDesc_I17\",\n"
               "       '1' \"indTot_I17b\",\n"
               "       CASE WHEN {simples} THEN TO_CHAR(NVL(I.ORIGEM, 0)) ELSE SUBSTR(I.CST_ICMS, 1, 1) END \"orig_N11\",\n"
               "       CASE WHEN NOT ({simples}) THEN SUBSTR(I.CST_ICMS, 2, 2) END \"CST_N12\",\n"
               "       CASE WHEN {simples} THEN I.CSOSN END \"CSOSN_N12a\",\n"
               "       CASE WHEN {proprio} THEN TO_CHAR(I.MODALIDADE_ICMS) END \"modBC_N13\",\n"
               "       CASE WHEN {proprio} AND ({simples} OR SUBSTR(I.CST_ICMS, 2, 2) IN ('20', '51', '70', '90')) THEN %7 END "
               "\"pRedBC_N14\",\n"
               "       CASE WHEN {proprio} THEN %8 END \"vBC_N15\",\n"
               "       CASE WHEN {proprio} THEN %9 END \"pICMS_N16\",\n")
               .arg(v4("I.QUANTIDADE"), v4("I.VALOR_UNITARIO"), v2("I.TOTAL_ITEM"),
                    QStringLiteral("CASE WHEN I.VALOR_FRETE > 0 THEN %1 END").arg(v2("I.VALOR_FRETE")),
                    QStringLiteral("CASE WHEN I.VALOR_SEGURO > 0 THEN %1 END").arg(v2("I.VALOR_SEGURO")),
                    QStringLiteral("CASE WHEN I.VALOR_DESCONTO > 0 THEN %1 END").arg(v2("I.VALOR_DESCONTO")),
                    v2("I.ALIQUOTA_REDUCAO"), v2("I.BASE_CALCULO_ICMS"), v2("I.ALIQUOTA_ICMS"))
               +
           QStringLiteral(
               "       CASE WHEN {proprio} THEN %1 END \"vICMS_N17\",\n"
               "       TO_CHAR(I.MODALIDADE_ICMS_ST) \"modBCST_N18\",\n"
               "       %2 \"pRedBCST_N20\",\n"
               "       %3 \"vBCST_N21\",\n"
               "       %4 \"pICMSST_N22\",\n"
               "       %5 \"vICMSST_N23\",\n"
               "       CASE WHEN I.CST_IPI IS NOT NULL THEN '999' END \"cEnq_O06\",\n"
               "       I.CST_IPI \"CST_O09\",\n"
               "       CASE WHEN I.CST_IPI IS NOT NULL THEN %6 END \"vBC_O10\",\n"
               "       CASE WHEN I.CST_IPI IS NOT NULL THEN %7 END \"pIPI_O13\",\n"
               "       CASE WHEN I.CST_IPI IS NOT NULL THEN %8 END \"vIPI_O14\",\n"
               "       I.CST_PIS \"CST_Q06\",\n"
               "       %9 \"vBC_Q07\",\n")
               .arg(v2("I.VALOR_ICMS"), v2("I.REDUCAO_BASE_CALCULO_ST"), v2("I.BASE_CALCULO_ST"), v2("I.ALIQUOTA_ICMS_ST"),
                    v2("I.VALOR_ICMS_ST"), v2("NVL(I.BASE_CALCULO_IPI, 0)"), v2("NVL(I.ALIQUOTA_IPI, 0)"),
                    v2("NVL(I.VALOR_IPI, 0)"), v2("I.BASE_CALCULO_PIS")) +
           QStringLiteral(
               "       %1 \"pPis_Q08\",\n"
               "       %2 \"vPIS_Q09\",\n"
               "       I.CST_COFINS \"CST_S06\",\n"
               "       %3 \"vBC_S07\",\n"
               "       %4 \"pcofins_S08\",\n"
               "       %5 \"vcofins_S11\",\n")
               .arg(v2("I.ALIQUOTA_PIS"), v2("I.VALOR_PIS"), v2("I.BASE_CALCULO_COFINS"), v2("I.ALIQUOTA_COFINS"),
                    v2("I.VALOR_COFINS")) +
           camposItemComplementares() +
           QStringLiteral(
               "       I.CODIGO_ANP \"cProdANP_LA02\",\n"
               "       I.DESCRICAO_ANP \"descANP_LA03\",\n"
               "       I.UF_CONSUMO \"UFCons_LA06\",\n"
               "       %1 \"pBio_LA17\",\n"
               "       I.INFORMACOES_ADICIONAIS \"infAdProd_V01\",\n"
               "       I.ID_ITEM_NOTA \"id_item_nota\" -- %2\n"
               "  FROM NORVA_NFE.ITEM_NOTA I\n"
               "  JOIN NORVA_NFE.NOTA_FISCAL N ON N.ID_NOTA_FISCAL = I.ID_NOTA_FISCAL\n"
               "  JOIN NORVA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = N.CODIGO_EMPRESA\n"
               " WHERE I.ID_NOTA_FISCAL = :id_nota_fiscal\n"
               " ORDER BY I.NUMERO_ITEM")
               .arg(QStringLiteral("CASE WHEN I.PERCENTUAL_BIODIESEL > 0 THEN %1 END").arg(v4("I.PERCENTUAL_BIODIESEL")),
                    QLatin1String(kChave));
    // An item of the simple regime carries its CSOSN; its own ICMS fields only under CSOSN 900.
    texto.replace(QStringLiteral("{proprio}"), QStringLiteral("(NOT ({simples}) OR I.CSOSN = '900')"));
    // This replacement has to come after the one above, whose text itself contains {simples}; in
    // the opposite order that marker would stay in the SQL. Traced: regime 1 with CSOSN 102 makes
    // {simples} true and {proprio} false, so base, rate and value of the ICMS are left out; with
    // CSOSN 900, or for an issuer of regime 3, {proprio} is true and they go. NVL and IS NOT NULL
    // keep {simples} from being unknown, so NOT works on it.
    texto.replace(QStringLiteral("{simples}"), QStringLiteral("NVL(E.REGIME_TRIBUTARIO, 3) = 1 AND I.CSOSN IS NOT NULL"));
    return texto;
}

// A referenced-document query: the note's references of one kind, in their order.
QString referencias(const char* tipo, const QString& campos)
{
    // The comma after the fields comes from here, so campos must not end in one. SEQUENCIA is
    // added as the key column that is not written. The kind is pasted between quotes as text, not
    // bound, so it has to be a constant such as those in kReferencias.
    return QStringLiteral("SELECT %1,\n"
                          "       R.SEQUENCIA \"sequencia\" -- %2\n"
                          "  FROM NORVA_NFE.NOTA_FISCAL_REFERENCIA R\n"
                          " WHERE R.ID_NOTA_FISCAL = :id_nota AND R.TIPO = '%3'\n"
                          " ORDER BY R.SEQUENCIA")
        .arg(campos, QLatin1String(kChave), QLatin1String(tipo));
}

// A reference is made either by access key or by the identification of the older document, not by
// both. A row with a key fills refNFe_BA02 alone; a row without one leaves that null and fills
// state, year and month, CNPJ, model, series and number. The constant must stay above
// kReferencias: objects of one source file are initialised in order, and the table copies this
// string.
const QString kRefBA = QStringLiteral(
    "R.CHAVE_ACESSO \"refNFe_BA02\", CASE WHEN R.CHAVE_ACESSO IS NULL THEN TO_CHAR(R.UF) END \"cUF_BA04\",\n"
    "       CASE WHEN R.CHAVE_ACESSO IS NULL THEN R.ANO_MES END \"AAMM_BA05\",\n"
    "       CASE WHEN R.CHAVE_ACESSO IS NULL THEN R.CNPJ END \"CNPJ_BA06\",\n"
    "       CASE WHEN R.CHAVE_ACESSO IS NULL THEN R.MODELO END \"mod_BA07\",\n"
    "       CASE WHEN R.CHAVE_ACESSO IS NULL THEN R.SERIE END \"serie_BA08\",\n"
    "       CASE WHEN R.CHAVE_ACESSO IS NULL THEN TO_CHAR(R.NUMERO) END \"nNF_BA09\"");

// One kind of document a note can refer to. montarTx2NFe runs one query for each entry of
// kReferencias, so a new kind needs just a new entry there, placed where its lines should appear.
struct Referencia {
    const char* nome;
    // The value of the TIPO column that selects the rows of this kind.
    const char* tipo;
    // Select list without a closing comma. Its quoted aliases become the field names in the
    // document, so they must match the layout's names exactly.
    QString campos;
};

// In the order the document lists them.
const Referencia kReferencias[] = {
    {"Q_TagsNFeRefComplementoEntrada", "C", kRefBA},
    {"Q_nfRef_Exportacao_indireta", "X", kRefBA},
    {"Q_TagsNFeRefDevolucao", "D",
     kRefBA + QStringLiteral(",\n       CASE WHEN R.CHAVE_ACESSO IS NULL THEN R.CPF END \"CPF_BA14\",\n"
                             "       CASE WHEN R.CHAVE_ACESSO IS NULL THEN R.IE END \"IE_BA15\"")},
    {"Q_TagsNFeRefEntradaDocumentos", "E", QStringLiteral("R.CHAVE_ACESSO \"refNFe_BA02\"")},
    {"Q_TagsNFeRefSaidaDocumentos", "S", QStringLiteral("R.CHAVE_ACESSO \"refNFe_BA02\"")},
    {"Q_TagsNFeRefECF", "F",
     QStringLiteral("NVL(R.MODELO, '2D') \"mod_BA21\", TO_CHAR(R.NUMERO_ECF, 'FM000') \"nECF_BA22\",\n"
                    "       TO_CHAR(R.NUMERO_COO, 'FM000000') \"nCOO_BA23\"")},
    {"Q_TagsNFeRefCupom", "K", QStringLiteral("R.CHAVE_ACESSO \"refNFe_BA02\"")},
    {"Q_TagsNFeRefNotasProdutor", "P",
     QStringLiteral("TO_CHAR(R.UF) \"cUF_BA11\", R.ANO_MES \"AAMM_BA12\", R.CNPJ \"CNPJ_BA13\", R.CPF \"CPF_BA14\",\n"
                    "       R.IE \"IE_BA15\", NVL(R.MODELO, '04') \"mod_BA16\", R.SERIE \"serie_BA17\",\n"
                    "       TO_CHAR(R.NUMERO) \"nNF_BA18\", R.CHAVE_ACESSO \"REFNFE_BA02\"")},
    {"Q_TagsNFeRefDevolucaoExportIndireta", "I", QStringLiteral("R.CHAVE_ACESSO \"refNFe_BA02\"")},
};

// The entry-note category that cannot be reversed: it moves no stock and has no reversing
// movement type.
QString categoriaEntradaSemEstorno()
{
    // A row from this query means the note must be refused; no row means it may go on. A note
    // without a category, or whose origin is not 'ES', finds no row through the join and the
    // filters and so passes the check.
    return QStringLiteral(" SELECT c.sequencial_categoria_entrada \n"
                          "       ,c.descricao \n"
                          "   FROM norva_nfe.nota_fiscal n\n"
                          "   JOIN norva_mat.categoria_nota_entrada c ON c.sequencial_categoria_entrada = n.categoria\n"
                          "  WHERE n.id_nota_fiscal = :id_nota\n"
                          "    AND c.atualiza_estoque_entrada = 'N'\n"
                          "    AND c.tipo_movimentacao_cancelamento IS NULL\n"
                          "    AND n.origem = 'ES'");
}

// Tells whether the note has at least one item with one of the given CSTs. The codes are put into
// the text between quotes, for example IN ('002','015','053'), so they must be constants of the
// program, and the list must not be empty, because IN () is not valid SQL.
bool existeItemComCst(double id_nota, const QStringList& csts)
{
    data::Query q;
    QStringList lista;
    for (const QString& c : csts) lista << QLatin1Char('\'') + c + QLatin1Char('\'');
    sql(q, QStringLiteral("SELECT MAX(ID_NOTA_FISCAL) ID_NOTA_FISCAL FROM NORVA_NFE.ITEM_NOTA\n"
                          " WHERE ID_NOTA_FISCAL = :id_nota AND CST_ICMS IN (%1)")
               .arg(lista.join(QLatin1Char(','))));
    q.ParamByName(QStringLiteral("id_nota")).SetAsFloat(id_nota);
    q.Open();
    // MAX without GROUP BY returns one row even when no item matches, with a null in it. That is
    // why the test is on null and not on an empty result.
    return !q.FieldByName(QStringLiteral("ID_NOTA_FISCAL")).IsNull();
}

// A repeatable group holding the current row.
void grupo(QStringList& tx2, const QString& nome, data::Query& q)
{
    // Doesn't move the cursor and doesn't look for an empty result: the caller makes sure the
    // query stands on a row. Null fields are left out, but the opening and closing lines go in any
    // case.
    tx2 << QStringLiteral("INCLUIRPARTE=") + nome;
    TF_eDoc_Nativo::escreverCamposTx2(tx2, q);
    tx2 << QStringLiteral("SALVARPARTE=") + nome;
}

// Writes one group per row, starting again from the first row, so it doesn't matter if the query
// was read before. An empty query adds nothing, which is why its callers need no IsEmpty test.
// Afterwards the query stands at its end.
void cadaLinha(QStringList& tx2, const QString& nome, data::Query& q)
{
    for (q.First(); !q.Eof(); q.Next()) grupo(tx2, nome, q);
}

}  // namespace

// Turns the current row into "name=value" lines, the step through which nearly all fields of the
// document pass. The column alias is used as the field name unchanged, so renaming an alias in a
// query renames the field in the document. The cursor stays where it is, and opening or closing a
// group is up to the caller.
void TF_eDoc_Gerenciador::escreverCamposTx2(QStringList& lista, data::DataSet& query)
{
    // The last column is the query's key and never becomes a field.
    for (int i = 0; i + 1 < query.FieldCount(); ++i) {
        data::Field& f = query.Fields(i);
        // Null is how the queries say that a field doesn't apply. The test comes before the
        // trimming, so a value made of a blank, such as the ' ' sent for a foreign recipient
        // without identification, still gets its line.
        if (f.IsNull()) continue;
        lista << f.FieldName() + QLatin1Char('=') + U_NORVA::JuntaLinhas(f.AsString()).trimmed();
    }
}

// Asks the database from when a version of a technical note is in force, through the same function
// the tag queries call inside their SQL. versao and empresa are both doubles and stand next to
// each other, with the version first: swapping them compiles without a warning and asks about
// another company. Callers that compare the result test isValid first.
QDateTime TF_eDoc_Gerenciador::dataVigenciaNotaTecnica(const QString& codigo, const QString& modelo, const QString& ambiente,
                                                   double versao, double empresa, const QString& banco)
{
    data::Query q(banco);
    sql(q, QStringLiteral("SELECT norva_pdv.datavigencianotatecnica(:CODTECNICO, :EMPRESA, :MODELO_DOCUMENTO, :VERSAO, "
                          ":AMBIENTE) AS DATA_VIGENCIA FROM DUAL"));
    q.ParamByName(QStringLiteral("CODTECNICO")).SetAsString(codigo);
    q.ParamByName(QStringLiteral("EMPRESA")).SetAsFloat(empresa);
    q.ParamByName(QStringLiteral("MODELO_DOCUMENTO")).SetAsString(modelo);
    q.ParamByName(QStringLiteral("VERSAO")).SetAsFloat(versao);
    q.ParamByName(QStringLiteral("AMBIENTE")).SetAsString(ambiente);
    q.Open();
    return q.FieldByName(QStringLiteral("DATA_VIGENCIA")).AsDateTime();
}

// Takes company and document model from the MDF-e itself, with model '58' when none is recorded,
// and the environment from the form's label, then asks the general function above.
QDateTime TF_eDoc_Gerenciador::dataVigenciaNotaTecnicaMDFe(const QString& codigo, double versao, double id_mdfe) const
{
    data::Query q;
    sql(q, QStringLiteral("SELECT CODIGO_EMPRESA, NVL(MODELO_CODIGO_DOCUMENTO, '58') MODELO FROM NORVA_FIS.MDFE "
                          "WHERE ID_MDFE = :id_mdfe"));
    q.ParamByName(QStringLiteral("id_mdfe")).SetAsFloat(id_mdfe);
    q.Open();
    // An unknown MDF-e gets a fixed instant, midnight of 1 January 2021, so the caller receives a
    // valid date in the past instead of an empty one.
    if (q.IsEmpty()) return QDateTime(QDate(2021, 1, 1), QTime(0, 0));
    return dataVigenciaNotaTecnica(codigo, q.FieldByName(QStringLiteral("MODELO")).AsString(), letraAmbienteTx2(), versao,
                                   q.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat());
}

// Environment as a single letter, from the first letter of the form's label: "Homologação" gives
// "H". No label, or a blank one, means production. The tag query turns 'P' into tpAmb '1' and any
// other letter into '2', so a label that starts with another letter counts as homologation there.
QString TF_eDoc_Gerenciador::letraAmbienteTx2() const
{
    const QString caption = lblAmbiente ? lblAmbiente->text().trimmed() : QString();
    return caption.isEmpty() ? QStringLiteral("P") : caption.left(1).toUpper();
}

// Chooses the environment of the payment step from three sources in turn: the form's label if it
// has text, then the server's status answer, then production. The rest of the document goes by
// letraAmbienteTx2, which doesn't ask the server.
QString TF_eDoc_Nativo::ambientePagamentoTx2()
{
    if (lblAmbiente && !lblAmbiente->text().trimmed().isEmpty()) return letraAmbienteTx2();
    QString ambiente;
    // Without a server address there is nothing to ask, and the empty answer leads to "P" at the
    // end.
    if (!ServerURL().isEmpty()) {
        try {
            ambiente = ValidarStatusNFCe(getManager(QStringLiteral("/ManagerAPIWeb/nfce/status"))).Ambiente.trimmed();
        } catch (const std::exception&) {
            // The failure is already in the progress box in red; the note goes as in production.
        }
    }
    // The server names it by its code ("2 - Homologacao") or by its name.
    if (ambiente.startsWith(QLatin1Char('1'))) return QStringLiteral("P");
    // An answer beginning with a digit is a code and is translated here, before the last line
    // takes first letters: "2 - Homologacao" would otherwise give "2", which the other steps don't
    // know as an environment.
    if (ambiente.startsWith(QLatin1Char('2'))) return QStringLiteral("H");
    // A name gives its first letter, so "homologacao" becomes "H"; an empty answer, including the
    // one left by a failed request, becomes "P".
    return ambiente.isEmpty() ? QStringLiteral("P") : ambiente.left(1).toUpper();
}

// Computes the technician's hash: SHA-1 over the CSRT followed by the access key, in Base64. It
// needs Q_Parametros open on the note's company, so abrirParametrosEmpresa has to run first. An
// empty result is bound as hashCSRT, and since Oracle reads an empty string as null, both
// idCSRT_ZD08 and hashCSRT_ZD09 are left out.
QString TF_eDoc_Gerenciador::hashCSRTNFe(const QString& chave)
{
    // The Active test comes first so that no field is read from a closed query. Any value of the
    // switch other than 1 leaves the hash out.
    if (!Q_Parametros.Active() || Q_Parametros.FieldByName(QStringLiteral("ENVIA_HASH_RESP_TECNICO")).AsInteger() != 1)
        return {};
    data::Query q;
    sql(q, QStringLiteral("SELECT CSRT_RESP_TECNICO FROM NORVA_NFE.PARAMETROS WHERE CODIGO_EMPRESA = :codigo_empresa"));
    q.ParamByName(QStringLiteral("codigo_empresa")).SetAsFloat(Q_Parametros.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat());
    q.Open();
    const QString csrt = q.FieldByName(QStringLiteral("CSRT_RESP_TECNICO")).AsString();
    // Without the code itself there is nothing to prove the technician by.
    if (csrt.isEmpty() || chave.isEmpty()) return {};
    // The order matters: the code first, then the key. Exchanging them gives another hash for the
    // same note.
    const Rotinas::TSha1Digest d = Rotinas::Sha1Texto(csrt + chave);
    // The Base64 is made from the raw digest bytes and not from their hexadecimal text. Twenty
    // bytes give 28 characters, the last one "=".
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(d.data()), int(d.size())).toBase64());
}

// Points both parameter queries at one company. Each is closed before its parameter changes and
// opened again, so no row of the company used before remains. The hash, the person type, the
// vehicle switch and the invoice's environment are all read from these queries, so this must run
// before any of them.
void TF_eDoc_Gerenciador::abrirParametrosEmpresa(double empresa)
{
    Q_Parametros.Close();
    Q_Parametros.ParamByName(QStringLiteral("codigo_empresa")).SetAsFloat(empresa);
    Q_Parametros.Open();
    Q_ParametrosVendas.Close();
    Q_ParametrosVendas.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(empresa);
    Q_ParametrosVendas.Open();
}

// Gives the user's printer when the preferences are open, have a row and ask for it. In the other
// cases the result is empty, and the document then carries no impressora line.
QString TF_eDoc_Gerenciador::impressoraTx2()
{
    if (Q_UsuarioPreferencias.Active() && !Q_UsuarioPreferencias.IsEmpty() &&
        Q_UsuarioPreferencias.FieldByName(QStringLiteral("UTILIZA_IMPRESSAO_EDOC")).AsInteger() == 1)
        return Q_UsuarioPreferencias.FieldByName(QStringLiteral("IMPRESSORA")).AsString();
    return {};
}

// Here the payment step goes by the form's label like the other steps, with no question to the
// server; TF_eDoc_Nativo has its own way.
QString TF_eDoc_Gerenciador::ambientePagamentoTx2() { return letraAmbienteTx2(); }

// Builds the whole document of one note in nfe.NFe: INCLUIR, the header fields, references,
// billing, export data, remarks and authorised readers, then items, payments and e-mail, then
// SALVAR. Each step appends to the same list, so the order of the calls is the order in the
// document. A refusal is thrown as an exception and ends the method before gravarTx2NFe, leaving a
// partly filled list in nfe that must not be used.
void TF_eDoc_Gerenciador::montarTx2NFe(edoc_control::TNFe& nfe)
{
    nfe.NFe = QStringList();
    // A reference to the list inside the note, not a copy: what the steps below add is in nfe when
    // it goes to gravarTx2NFe.
    QStringList& tx2 = *nfe.NFe;
    tx2 << QStringLiteral("INCLUIR");
    const double id = nfe.id_nota;

    double empresa = 0;
    QString chaveNota;
    {
        data::Query q;
        // Company and key are read ahead of the main query because that query needs values derived
        // from them: the company's parameters and the technician's hash are among its binds.
        sql(q, QStringLiteral("SELECT CODIGO_EMPRESA, CHAVE_ACESSO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :id"));
        q.ParamByName(QStringLiteral("id")).SetAsFloat(id);
        q.Open();
        empresa = q.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat();
        chaveNota = q.FieldByName(QStringLiteral("CHAVE_ACESSO")).AsString();
    }
    // Must stay before the reading of TIPO_PESSOA below and before hashCSRTNFe, which both take
    // their values from the queries opened here.
    abrirParametrosEmpresa(empresa);
    const QString tipoPessoa = Q_ParametrosVendas.FieldByName(QStringLiteral("TIPO_PESSOA")).AsString();

    const QString impressora = impressoraTx2();
    const QString ambiente = letraAmbienteTx2();

    {
        data::Query Q_TagsNFe;
        sql(Q_TagsNFe, tagsNFe());
        Q_TagsNFe.ParamByName(QStringLiteral("id_nota")).SetAsFloat(id);
        // These two flags are worked out in advance and bound as 1 or 0, so the long query can
        // test them in many columns without searching the items again for each one.
        Q_TagsNFe.ParamByName(QStringLiteral("existeCST900")).SetAsInteger(existeItemComCst(id, {QStringLiteral("900")}));
        Q_TagsNFe.ParamByName(QStringLiteral("existeCSTMonofasica"))
            .SetAsInteger(existeItemComCst(id, {QStringLiteral("002"), QStringLiteral("015"), QStringLiteral("053")}));
        Q_TagsNFe.ParamByName(QStringLiteral("impressora_edoc")).SetAsString(impressora);
        Q_TagsNFe.ParamByName(QStringLiteral("NAO_ENVIA_TRANSP"))
            .SetAsInteger(Q_ParametrosVendas.Active() && !Q_ParametrosVendas.IsEmpty()
                              ? Q_ParametrosVendas.FieldByName(QStringLiteral("NAO_ENVIAR_TRANSP_OP_INTERMUN")).AsInteger()
                              : 0);
        Q_TagsNFe.ParamByName(QStringLiteral("AMBIENTE")).SetAsString(ambiente);
        Q_TagsNFe.ParamByName(QStringLiteral("hashCSRT")).SetAsString(hashCSRTNFe(chaveNota));
        Q_TagsNFe.Open();
        // Two situations end in an empty key here: no row at all, for instance when the view has
        // VISUALIZAR other than 1, and a note without a key, where ID_A03 is just "NFe" and
        // cutting off three characters leaves nothing. Either way the note is refused before any
        // field is written.
        nfe.chave_acesso = Q_TagsNFe.IsEmpty() ? QString() : chaveDoId(Q_TagsNFe.FieldByName(QStringLiteral("ID_A03")).AsString());
        if (nfe.chave_acesso.isEmpty())
            throw std::runtime_error("Atenção! A Chave de acesso não foi gerada corretamente!");

        for (Q_TagsNFe.First(); !Q_TagsNFe.Eof(); Q_TagsNFe.Next()) {
            // Type 0 is an entry note. The category check is for these alone; outgoing notes go
            // straight to the series check.
            if (Q_TagsNFe.FieldByName(QStringLiteral("tpNF_B11")).AsString() == QLatin1String("0")) {
                exibirLog(QStringLiteral("Validando Categoria da Nota de Entrada"), ui::clBlack);
                data::Query c;
                sql(c, categoriaEntradaSemEstorno());
                c.ParamByName(QStringLiteral("id_nota")).SetAsFloat(id);
                c.Open();
                // Finding a row is the refusal: the category was selected because it could not be
                // reversed. The message names it by number and description so that the user can
                // find it and set the movement type.
                if (!c.IsEmpty())
                    throw std::runtime_error(
                        (QStringLiteral("Atenção! Operação não permitida! É necessário parametrizar o Tipo de Movimentação "
                                        "de Estorno(Saída) na Categoria da Nota!\rCategoria de Entrada: ") +
                         c.FieldByName(QStringLiteral("SEQUENCIAL_CATEGORIA_ENTRADA")).AsString() + QLatin1Char('-') +
                         c.FieldByName(QStringLiteral("DESCRICAO")).AsString())
                            .toStdString());
                exibirLog(QStringLiteral("Categoria da Nota de Entrada Validada!!"), ui::clBlack);
            }
            // An issuer who is a natural person may use series 920 to 969, both included: 919 and
            // 970 are refused. A series that is empty or not a number becomes 0 in toInt and is
            // refused as well. Issuers of another type are not checked.
            const QString serie = Q_TagsNFe.FieldByName(QStringLiteral("serie_B07")).AsString();
            if (tipoPessoa == QLatin1String("F") && (serie.toInt() < 920 || serie.toInt() > 969))
                throw std::runtime_error((QStringLiteral("Atenção! Série ") + serie +
                                          QStringLiteral(" não permitida para emitente Pessoa Física. Para este tipo de "
                                                         "emitente utilize série entre 920 e 969"))
                                             .toStdString());

            // The header's lines have to be in the list before pagamentoTx2NFe runs, since that
            // method looks among them for the intermediary indicator.
            escreverCamposTx2(tx2, Q_TagsNFe);

            // All kinds go into groups of the same name, Nref; the fields inside tell them apart.
            // A kind without rows for this note adds nothing.
            for (const Referencia& r : kReferencias) {
                data::Query q;
                sql(q, referencias(r.tipo, r.campos));
                q.ParamByName(QStringLiteral("id_nota")).SetAsFloat(id);
                q.Open();
                cadaLinha(tx2, QStringLiteral("Nref"), q);
            }

            {
                data::Query Q_TagsNFeFatura;
                // The discount goes in homologation, from 3 September 2018 on, or when it isn't
                // zero. Under the first two conditions a null or zero discount goes as "0.00"
                // instead of being left out.
                sql(Q_TagsNFeFatura,
                    QStringLiteral("SELECT F.NUMERO_FATURA \"nFat_Y03\",\n"
                                   "       %1 \"vOrig_Y04\",\n"
                                   "       CASE WHEN :ambiente = 2 OR SYSDATE >= DATE '2018-09-03' OR NVL(F.VALOR_DESCONTO, 0) <> 0\n"
                                   "            THEN %2 END \"vDesc_Y05\",\n"
                                   "       %3 \"vLiq_Y06\",\n"
                                   "       F.ID_NOTA_FISCAL \"id_nota\" -- %4\n"
                                   "  FROM NORVA_NFE.NOTA_FISCAL_FATURA F\n"
                                   " WHERE F.ID_NOTA_FISCAL = :id_nota")
                        .arg(v2("F.VALOR_ORIGINAL"), v2("NVL(F.VALOR_DESCONTO, 0)"), v2("F.VALOR_LIQUIDO"), QLatin1String(kChave)));
                Q_TagsNFeFatura.ParamByName(QStringLiteral("id_nota")).SetAsFloat(id);
                // This bind is the number from the company's parameters, where the query compares
                // it with 2, and not the letter the other queries receive under the name AMBIENTE.
                Q_TagsNFeFatura.ParamByName(QStringLiteral("ambiente"))
                    .SetAsInteger(Q_Parametros.FieldByName(QStringLiteral("IDENTIFICACAO_AMBIENTE_NFE")).AsInteger());
                Q_TagsNFeFatura.Open();
                // Instalments are read only for a note that has an invoice row. The invoice and
                // each instalment get an INCLUIRCOBRANCA and SALVARCOBRANCA pair of their own.
                if (!Q_TagsNFeFatura.IsEmpty()) {
                    tx2 << QStringLiteral("INCLUIRCOBRANCA");
                    escreverCamposTx2(tx2, Q_TagsNFeFatura);
                    tx2 << QStringLiteral("SALVARCOBRANCA");
                    data::Query Q_TagsNFeDuplicatas;
                    // The instalment number is counted here and not taken from the table. Rows
                    // without a value above zero are removed before the counting, so the numbers
                    // have no gaps: values of 100, 0 and 50 give 001 and 002. The ordering inside
                    // ROW_NUMBER must stay equal to the final ORDER BY, or the numbers would
                    // appear out of sequence.
                    sql(Q_TagsNFeDuplicatas,
                        QStringLiteral("SELECT TO_CHAR(ROW_NUMBER() OVER (ORDER BY D.PARCELA, D.VENCIMENTO, D.VALOR), 'FM000') \"nDup_Y08\",\n"
                                       "       TO_CHAR(D.VENCIMENTO, 'yyyy-mm-dd') \"dVenc_Y09\",\n"
                                       "       %1 \"vDup_Y10\",\n"
                                       "       D.PARCELA \"parcela\" -- %2\n"
                                       "  FROM NORVA_NFE.NOTA_FISCAL_DUPLICATA D\n"
                                       " WHERE D.ID_NOTA_FISCAL = :id_nota AND D.VALOR > 0\n"
                                       " ORDER BY D.PARCELA, D.VENCIMENTO, D.VALOR")
                            .arg(v2("D.VALOR"), QLatin1String(kChave)));
                    Q_TagsNFeDuplicatas.ParamByName(QStringLiteral("id_nota")).SetAsFloat(id);
                    Q_TagsNFeDuplicatas.Open();
                    for (; !Q_TagsNFeDuplicatas.Eof(); Q_TagsNFeDuplicatas.Next()) {
                        tx2 << QStringLiteral("INCLUIRCOBRANCA");
                        escreverCamposTx2(tx2, Q_TagsNFeDuplicatas);
                        tx2 << QStringLiteral("SALVARCOBRANCA");
                    }
                }
            }

            {
                data::Query Q_TagsNFeExportacao;
                // The filter on UF_EMBARQUE is what decides whether a note has export data. The
                // fields go directly among the note's own, without a group around them.
                abreDaNota(Q_TagsNFeExportacao,
                    QStringLiteral("SELECT CAST(NULL AS VARCHAR2(2)) \"UFEmbarq_ZA02\",\n"
                                   "       CAST(NULL AS VARCHAR2(60)) \"xLocEmbarq_ZA03\",\n"
                                   "       N.UF_EMBARQUE \"UFSaidaPais_ZA02\",\n"
                                   "       N.LOCAL_EMBARQUE \"xLocExporta_ZA03\",\n"
                                   "       N.ID_NOTA_FISCAL \"id_nota\" -- %1\n"
                                   "  FROM NORVA_NFE.NOTA_FISCAL N\n"
                                   " WHERE N.ID_NOTA_FISCAL = :id_nota AND N.UF_EMBARQUE IS NOT NULL")
                    , id);
                if (!Q_TagsNFeExportacao.IsEmpty()) escreverCamposTx2(tx2, Q_TagsNFeExportacao);
            }
            {
                data::Query Q_ObsCont;
                abreDaNota(Q_ObsCont, QStringLiteral("SELECT O.CAMPO \"xCampo_Z05\", O.TEXTO \"xTexto_Z06\",\n"
                                              "       O.CAMPO \"campo\" -- %1\n"
                                              "  FROM NORVA_NFE.NOTA_FISCAL_OBS_CONTRIBUINTE O\n"
                                              " WHERE O.ID_NOTA_FISCAL = :id_nota\n"
                                              " ORDER BY O.CAMPO")
                           , id);
                if (!Q_ObsCont.IsEmpty()) escreverCamposTx2(tx2, Q_ObsCont);
            }

            {
                data::Query Q_TagsNFeAutorizaXML;
                // One group for each document allowed to fetch the XML. Its length decides the
                // field: 14 characters make a CNPJ, fewer make a CPF, and the other field stays
                // null and is left out.
                abreDaNota(Q_TagsNFeAutorizaXML,
                    QStringLiteral("SELECT CASE WHEN LENGTH(A.DOCUMENTO) = 14 THEN A.DOCUMENTO END \"CNPJ_GA02\",\n"
                                   "       CASE WHEN LENGTH(A.DOCUMENTO) < 14 THEN A.DOCUMENTO END \"CPF_GA03\",\n"
                                   "       A.DOCUMENTO \"documento\" -- %1\n"
                                   "  FROM NORVA_NFE.NOTA_FISCAL_AUTORIZA_XML A\n"
                                   " WHERE A.ID_NOTA_FISCAL = :id_nota\n"
                                   " ORDER BY A.DOCUMENTO")
                    , id);
                cadaLinha(tx2, QStringLiteral("AUTXML"), Q_TagsNFeAutorizaXML);
            }
        }
    }

    // These calls come after the header's loop, so an error there stops the note before its items
    // are read. The payment step must find the header lines already in tx2, and it may also take
    // one of them out again.
    itensTx2NFe(id, tx2);
    pagamentoTx2NFe(id, empresa, tx2);
    adicionarEmailTx2NFe(id, tx2);
    tx2 << QStringLiteral("SALVAR");
    // Reached only when no step has thrown, so a refused note is not saved by this call.
    gravarTx2NFe(nfe);
}

// Writes one INCLUIRITEM and SALVARITEM block per item. The item's own fields come first, then the
// groups that depend on it, each read by a query of its own with the item's key. Those groups must
// stay between the two lines, as they belong to the item that is open at that moment.
void TF_eDoc_Gerenciador::itensTx2NFe(double id, QStringList& tx2)
{
    data::Query Q_TagsNFeItem;
    sql(Q_TagsNFeItem, tagsNFeItem());
    Q_TagsNFeItem.ParamByName(QStringLiteral("id_nota_fiscal")).SetAsFloat(id);
    Q_TagsNFeItem.ParamByName(QStringLiteral("AMBIENTE")).SetAsString(letraAmbienteTx2());
    Q_TagsNFeItem.Open();
    // The item's counterpart of abreDaNota: fills the key column's comment into %1, binds the item
    // and opens the query. The texts given to it must have no other numbered placeholder left.
    const auto porItem = [](data::Query& q, const QString& texto, double item) {
        sql(q, texto.arg(QLatin1String(kChave)));
        q.ParamByName(QStringLiteral("id_item_nota")).SetAsFloat(item);
        q.Open();
    };
    for (; !Q_TagsNFeItem.Eof(); Q_TagsNFeItem.Next()) {
        // The key is the last column, so escreverCamposTx2 doesn't write it, but it can still be
        // read by name and ties the queries below to the item.
        const double item = Q_TagsNFeItem.FieldByName(QStringLiteral("id_item_nota")).AsFloat();
        tx2 << QStringLiteral("INCLUIRITEM");
        escreverCamposTx2(tx2, Q_TagsNFeItem);

        data::Query Q_TagsNFeItemDI;
        porItem(Q_TagsNFeItemDI, QStringLiteral(
                    "SELECT DI.NUMERO_DI \"nDI_I19\", TO_CHAR(DI.DATA_DI, 'yyyy-mm-dd') \"dDI_I20\",\n"
                    "       DI.LOCAL_DESEMBARACO \"xLocDesemb_I21\", DI.UF_DESEMBARACO \"UFDesemb_I22\",\n"
                    "       TO_CHAR(DI.DATA_DESEMBARACO, 'yyyy-mm-dd') \"dDesemb_I23\", TO_CHAR(DI.VIA_TRANSPORTE) \"tpViaTransp_I23a\",\n"
                    "       TO_CHAR(DI.VALOR_AFRMM, 'FM999999999990.00') \"vAFRMM_I23b\", TO_CHAR(DI.FORMA_INTERMEDIO) \"tpIntermedio_I23c\",\n"
                    "       DI.CODIGO_EXPORTADOR \"cExportador_I24\", DI.ID_ITEM_NOTA \"id_item_nota\" -- %1\n"
                    "  FROM NORVA_NFE.ITEM_NOTA_DI DI WHERE DI.ID_ITEM_NOTA = :id_item_nota"), item);
        if (!Q_TagsNFeItemDI.IsEmpty()) {
            // The additions are written before the import declaration's closing line, so that the
            // ADI groups lie inside the DI group. An item without a declaration doesn't have its
            // additions read.
            tx2 << QStringLiteral("INCLUIRPARTE=DI");
            escreverCamposTx2(tx2, Q_TagsNFeItemDI);
            data::Query Q_TagsNFeItemDIAdicoes;
            porItem(Q_TagsNFeItemDIAdicoes, QStringLiteral(
                        "SELECT TO_CHAR(A.NUMERO_ADICAO) \"nAdicao_I26\", TO_CHAR(A.SEQUENCIA) \"nSeqAdic_I27\",\n"
                        "       A.FABRICANTE \"cFabricante_I28\", TO_CHAR(A.DESCONTO, 'FM999999999990.00') \"vDescDI_I29\",\n"
                        "       A.SEQUENCIA \"sequencia\" -- %1\n"
                        "  FROM NORVA_NFE.ITEM_NOTA_DI_ADICAO A WHERE A.ID_ITEM_NOTA = :id_item_nota\n"
                        " ORDER BY A.NUMERO_ADICAO, A.SEQUENCIA"), item);
            cadaLinha(tx2, QStringLiteral("ADI"), Q_TagsNFeItemDIAdicoes);
            tx2 << QStringLiteral("SALVARPARTE=DI");
        }

        data::Query Q_TagsNFeItemCredPresumido;
        porItem(Q_TagsNFeItemCredPresumido, QStringLiteral(
                    "SELECT C.CODIGO \"cCredPresumido_I05h\", TO_CHAR(C.PERCENTUAL, 'FM990.0000') \"pCredPresumido_I05i\",\n"
                    "       TO_CHAR(C.VALOR, 'FM999999999990.00') \"vCredPresumido_I05j\", C.ID_ITEM_NOTA \"id_item_nota\" -- %1\n"
                    "  FROM NORVA_NFE.ITEM_NOTA_CREDITO_PRESUMIDO C WHERE C.ID_ITEM_NOTA = :id_item_nota"), item);
        if (!Q_TagsNFeItemCredPresumido.IsEmpty()) grupo(tx2, QStringLiteral("I05G"), Q_TagsNFeItemCredPresumido);

        // One text serves direct and indirect exports. %2 takes an extra column and %3 the flag,
        // while %1 is replaced by "%1" itself: arg fills the lowest number left, so without this
        // the extra column would land in the key's comment. With "0" as the third value the text
        // ends up with INDIRETA = 0 and "-- %1", which porItem then fills.
        const QString exportacao = QStringLiteral(
            "SELECT %2 E.NUMERO_REGISTRO \"nRE_I53\", E.CHAVE_ACESSO \"chNFe_I54\",\n"
            "       TO_CHAR(E.QUANTIDADE, 'FM99999999990.0000') \"qExport_I55\", E.SEQUENCIA \"sequencia\" -- %1\n"
            "  FROM NORVA_NFE.ITEM_NOTA_EXPORTACAO E WHERE E.ID_ITEM_NOTA = :id_item_nota AND E.INDIRETA = %3\n"
            " ORDER BY E.SEQUENCIA");
        data::Query Q_TagsNFeItemExportacao;
        porItem(Q_TagsNFeItemExportacao,
                exportacao.arg(QStringLiteral("%1"), QStringLiteral("CAST(NULL AS VARCHAR2(20)) \"nDraw_I51\","),
                               QStringLiteral("0")),
                item);
        if (!Q_TagsNFeItemExportacao.IsEmpty()) escreverCamposTx2(tx2, Q_TagsNFeItemExportacao);

        data::Query Q_buscaDrawBack;
        porItem(Q_buscaDrawBack, QStringLiteral("SELECT NUMERO_DRAWBACK \"numero_drawnback\" -- %1\n"
                                                "  FROM NORVA_NFE.ITEM_NOTA WHERE ID_ITEM_NOTA = :id_item_nota"),
                item);
        // The column is read by position and by hand, because this query is not written out as
        // fields: the number is needed in several places of the groups below. Empty stands for no
        // drawback.
        const QString drawback = Q_buscaDrawBack.IsEmpty() ? QString() : Q_buscaDrawBack.Fields(0).AsString();
        data::Query Q_DetExportIndireta;
        porItem(Q_DetExportIndireta, exportacao.arg(QStringLiteral("%1"), QString(), QStringLiteral("1")), item);
        // An item with a drawback but no indirect export still needs a detExport group, which then
        // holds the number alone. With neither of the two, no group is written.
        if (Q_DetExportIndireta.IsEmpty() && !drawback.isEmpty()) {
            tx2 << QStringLiteral("INCLUIRPARTE=detExport") << QStringLiteral("nDraw_I51=") + drawback
                << QStringLiteral("SALVARPARTE=detExport");
        }
        // Each indirect export gets a detExport group with the ExportInd group inside it, and the
        // item's drawback is repeated in each. cadaLinha can't do this, as it writes a single
        // level. With two rows and a drawback, the number therefore appears twice.
        for (; !Q_DetExportIndireta.Eof(); Q_DetExportIndireta.Next()) {
            tx2 << QStringLiteral("INCLUIRPARTE=detExport");
            if (!drawback.isEmpty()) tx2 << QStringLiteral("nDraw_I51=") + drawback;
            grupo(tx2, QStringLiteral("ExportInd"), Q_DetExportIndireta);
            tx2 << QStringLiteral("SALVARPARTE=detExport");
        }

        data::Query Q_TagsNFeItemIndicadorOrigemCombustivel;
        porItem(Q_TagsNFeItemIndicadorOrigemCombustivel, QStringLiteral(
                    "SELECT TO_CHAR(C.IMPORTADO) \"indImport_LA19\", TO_CHAR(C.UF_ORIGEM) \"cUFOrig_LA20\",\n"
                    "       TO_CHAR(C.PERCENTUAL, 'FM990.0000') \"pOrig_LA21\", C.SEQUENCIA \"sequencia\" -- %1\n"
                    "  FROM NORVA_NFE.ITEM_NOTA_ORIGEM_COMBUSTIVEL C WHERE C.ID_ITEM_NOTA = :id_item_nota\n"
                    " ORDER BY C.SEQUENCIA"), item);
        // Origins of a fuel, one group per row in sequence; an item without such rows gets none.
        cadaLinha(tx2, QStringLiteral("LA18"), Q_TagsNFeItemIndicadorOrigemCombustivel);
        tx2 << QStringLiteral("SALVARITEM");
    }
}

// Reads the intermediary indicator back from the lines already written, instead of asking the
// database again. The result is "1" or "0": a missing line or any other value counts as "0". If
// the caller passes linha, it receives the position of the line, or -1 when there is none, so that
// the line can be removed later.
QString TF_eDoc_Gerenciador::indicadorIntermediadorTx2(const QStringList& tx2, int* linha)
{
    if (linha) *linha = -1;
    for (int i = 0; i < tx2.size(); ++i)
        if (tx2[i].startsWith(QStringLiteral("indIntermed_B25c="), Qt::CaseInsensitive)) {
            if (linha) *linha = i;
            // 17 is the length of "indIntermed_B25c=", so the text after it is the value:
            // "indIntermed_b25c=1" gives "1". The two numbers must change together if the name
            // does.
            return tx2[i].mid(17).trimmed() == QLatin1String("1") ? QStringLiteral("1") : QStringLiteral("0");
        }
    return QStringLiteral("0");
}

// Opens the intermediary's group with values that are all binds: the query on DUAL gives one row
// when the indicator is '1' and there is a CNPJ, and no row otherwise. Callers can thus decide by
// IsEmpty whether there is anything to write.
void TF_eDoc_Gerenciador::abrirParteYB(data::Query& q, const QString& indicador, const QString& cnpj,
                                       const QString& perfil)
{
    // pagamentoTx2NFe may open the same query object twice. Since sql adds to the existing text,
    // the old statement has to be closed and cleared first, or the second call would run both
    // texts joined together.
    q.Close();
    q.SQL.Clear();
    sql(q, QStringLiteral("SELECT :CNPJ_INTERMED \"CNPJ_YB02\", :ID_PERFIL \"idCadIntTran_YB03\", 1 \"chave\" -- %1\n"
                          "  FROM DUAL WHERE :ENVIOU_B25C = '1' AND :CNPJ_INTERMED IS NOT NULL")
               .arg(QLatin1String(kChave)));
    q.ParamByName(QStringLiteral("ENVIOU_B25C")).SetAsString(indicador);
    q.ParamByName(QStringLiteral("CNPJ_INTERMED")).SetAsString(cnpj);
    q.ParamByName(QStringLiteral("ID_PERFIL")).SetAsString(perfil);
    q.Open();
}

// Stops the note when the payment code examined is between 16 and 19 and the date from which these
// are valid lies in the future. With code 17 and a date of tomorrow it throws; code 15, an invalid
// date or a date already reached lets the note pass. An empty query has nothing to check.
void TF_eDoc_Gerenciador::recusarCodigosPagamentoAindaInvalidos(data::Query& pagamentos, const QDateTime& vigencia,
                                                                const QString& ambiente)
{
    if (pagamentos.IsEmpty()) return;
    pagamentos.First();
    // The query formats the code with two digits, so "01" arrives as text and toInt makes it 1. A
    // text that isn't a number becomes 0 and is not refused here.
    const int tpag = pagamentos.FieldByName(QStringLiteral("TPAG_YA02")).AsString().toInt();
    if (tpag < 16 || tpag > 19 || !vigencia.isValid() || QDateTime::currentDateTime() >= vigencia) return;
    exibirLog(QStringLiteral("Atenção! Os Códigos de Meio de Pagamento (16, 17, 18 e 19) só estarão válidos a partir do dia ") +
                  vigencia.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) + QStringLiteral(" para o ambiente de ") +
                  ambiente + QLatin1Char('.'),
              ui::clRed);
    // The explanation has already been written to the log, so the exception carries no message of
    // its own. pagamentoTx2NFe catches it to reset the note and passes it on.
    throw data::Abort();
}

// Name of the environment for messages: the label's full text when there is one, otherwise the
// name belonging to the letter, where anything but "H" is called production.
QString TF_eDoc_Gerenciador::legendaAmbientePagamento(const QString& letra) const
{
    if (lblAmbiente && !lblAmbiente->text().trimmed().isEmpty()) return lblAmbiente->text().trimmed();
    return letra == QLatin1String("H") ? QStringLiteral("Homologação") : QStringLiteral("Produção");
}

// Writes the payments and, when it applies, the intermediary. Card payments are tried first; if
// the note has any, they are written and the method ends there. Otherwise the intermediary's line
// in the header is checked against the date of the technical note, and the remaining payments are
// written. The header lines must already be in tx2.
void TF_eDoc_Gerenciador::pagamentoTx2NFe(double id, double empresa, QStringList& tx2)
{
    // Position of the indicator's line in tx2. It stays valid up to its use further down, because
    // on that path no line has been added or removed in between.
    int linhaIntermed = -1;
    QString flag = indicadorIntermediadorTx2(tx2, &linhaIntermed);
    const QString ambiente = ambientePagamentoTx2();
    const QString caption = legendaAmbientePagamento(ambiente);
    const QString modelo = obterModeloNota(id);
    // Asked for version 1 of the note, while the header query uses 1.10 for normal outgoing notes.
    // The header may therefore be judged by another date than the payments, which is why the
    // indicator is examined again below.
    QDateTime vigencia = dataVigenciaNotaTecnica(QStringLiteral("2020.006"), modelo, ambiente, 1, empresa);
    const QDateTime agora = QDateTime::currentDateTime();

    QString cnpjIntermed, perfil;
    {
        data::Query q;
        // The intermediary belongs to the order category and not to the note. The inner join gives
        // no row for a note without a category.
        sql(q, QStringLiteral("SELECT C.CNPJ_INTERMEDIADOR, C.IDENTIFICACAO_PERFIL\n"
                              "  FROM NORVA_NFE.NOTA_FISCAL N\n"
                              "  JOIN NORVA_VEN.CATEGORIA_PEDIDO C ON C.SEQUENCIAL_CATEGORIA_PEDIDO = N.SEQUENCIAL_CATEGORIA_PEDIDO\n"
                              " WHERE N.ID_NOTA_FISCAL = :id"));
        q.ParamByName(QStringLiteral("id")).SetAsFloat(id);
        q.Open();
        cnpjIntermed = q.FieldByName(QStringLiteral("CNPJ_INTERMEDIADOR")).AsString();
        perfil = q.FieldByName(QStringLiteral("IDENTIFICACAO_PERFIL")).AsString();
    }
    // Refused before the codes are in force: the note goes back to typing.
    const auto recusaCodigosAindaInvalidos = [&](data::Query& q) {
        // The exception is thrown again after the note is put back into typing, so montarTx2NFe
        // stops as well and doesn't reach SALVAR or the saving of the document.
        try {
            recusarCodigosPagamentoAindaInvalidos(q, vigencia, caption);
        } catch (const data::Abort&) {
            setarNFeEmDigitacao(id);
            throw;
        }
    };
    // Builds and opens one of two queries. cartao selects the rows by the CARTAO flag, a null
    // counting as not a card, and swaps some columns: brand, authorisation and change for cards,
    // the integration type for the others. Type 90 sends '0.00' whatever the recorded value, type
    // 99 adds its description, and type 1 goes as "01". The columns paying CNPJ and state need
    // type 15 and technical note 2023.004 in force.
    const auto pagamentos = [&](data::Query& q, bool cartao) {
        sql(q, QStringLiteral(
                   "SELECT TO_CHAR(P.TIPO_PAGAMENTO, 'FM00') \"TPAG_YA02\",\n"
                   "       CASE WHEN P.TIPO_PAGAMENTO = 99 THEN P.DESCRICAO END \"xPag_YA02a\",\n"
                   "       CASE WHEN P.TIPO_PAGAMENTO = 90 THEN '0.00' ELSE %1 END \"VPAG_YA03\",\n"
                   "       %2\n"
                   "       P.CNPJ_CREDENCIADORA \"CNPJ_YA05\",\n"
                   "       %3\n"
                   "       CASE WHEN P.TIPO_PAGAMENTO = 15 AND SYSDATE >= NORVA_PDV.DATAVIGENCIANOTATECNICA('2023.004',\n"
                   "                 :EMPRESA, :MODELO_DOC, 1.11, :AMBIENTE) THEN P.CNPJ_PAGAMENTO END \"CNPJPag_YA03c\",\n"
                   "       CASE WHEN P.TIPO_PAGAMENTO = 15 AND SYSDATE >= NORVA_PDV.DATAVIGENCIANOTATECNICA('2023.004',\n"
                   "                 :EMPRESA, :MODELO_DOC, 1.11, :AMBIENTE) THEN P.UF_PAGAMENTO END \"UFPag_YA03d\",\n"
                   "       P.CNPJ_RECEBEDOR \"CNPJReceb_YA07a\",\n"
                   "       P.SEQUENCIA \"sequencia\" -- %4\n"
                   "  FROM NORVA_NFE.NOTA_FISCAL_PAGAMENTO P\n"
                   " WHERE P.ID_NOTA_FISCAL = :id_nota_fiscal AND NVL(P.CARTAO, 0) = %5\n"
                   " ORDER BY P.SEQUENCIA")
                   .arg(v2("P.VALOR"),
                        cartao ? QString() : QStringLiteral("TO_CHAR(P.TIPO_INTEGRACAO) \"TPINTEGRA_YA04a\","),
                        cartao ? QStringLiteral("P.BANDEIRA \"TBAND_YA06\", P.AUTORIZACAO \"CAUT_YA07\", "
                                                "TO_CHAR(P.TROCO, 'FM999999999990.00') \"VTROCO_YA09\",")
                               : QString(),
                        QLatin1String(kChave), cartao ? QStringLiteral("1") : QStringLiteral("0")));
        q.ParamByName(QStringLiteral("id_nota_fiscal")).SetAsFloat(id);
        q.ParamByName(QStringLiteral("EMPRESA")).SetAsFloat(empresa);
        q.ParamByName(QStringLiteral("MODELO_DOC")).SetAsString(modelo);
        q.ParamByName(QStringLiteral("AMBIENTE")).SetAsString(ambiente);
        q.Open();
    };
    // Type 1 is an outgoing note. The intermediary's group goes only on these, so an entry note
    // gets its payments without it.
    const bool saida = obterTipoDocumento(id) == 1;

    data::Query Q_TagsNFePagamentoCartao;
    pagamentos(Q_TagsNFePagamentoCartao, true);
    // The check comes before the first payment line is written. It leaves the query on its first
    // row, and cadaLinha starts from there anyway.
    recusaCodigosAindaInvalidos(Q_TagsNFePagamentoCartao);
    data::Query Q_Parte_YB;
    abrirParteYB(Q_Parte_YB, flag, cnpjIntermed, perfil);
    if (!Q_TagsNFePagamentoCartao.IsEmpty()) {
        cadaLinha(tx2, QStringLiteral("YA"), Q_TagsNFePagamentoCartao);
        // The payments come first and the intermediary after them. Besides the indicator and an
        // outgoing note, this path tests the date itself, because the correction of the flag
        // further down isn't reached from here.
        if (flag == QLatin1String("1") && saida && vigencia.isValid() && agora >= vigencia && !Q_Parte_YB.IsEmpty())
            grupo(tx2, QStringLiteral("YB"), Q_Parte_YB);
        return;
    }
    vigencia = dataVigenciaNotaTecnica(QStringLiteral("2020.006"), modelo, ambiente, 1, empresa);
    // The indicator counts only with a valid date later than 1 January 2021 that has already been
    // reached. In any other case the header loses its line and the flag becomes "0", so that
    // header and payment part agree that there is no intermediary.
    if (!vigencia.isValid() || vigencia <= QDateTime(QDate(2021, 1, 1), QTime(0, 0)) || agora < vigencia) {
        // Position 0 holds the INCLUIR line, so a line that was found is above 0, and -1 means
        // there was none to remove.
        if (linhaIntermed > 0) tx2.removeAt(linhaIntermed);
        flag = QStringLiteral("0");
    }
    data::Query Q_ParteNFe;
    pagamentos(Q_ParteNFe, false);
    recusaCodigosAindaInvalidos(Q_ParteNFe);
    // Opened again because the flag may have changed since the first time: with "0" the query
    // gives no row, and the group below is left out.
    abrirParteYB(Q_Parte_YB, flag, cnpjIntermed, perfil);
    cadaLinha(tx2, QStringLiteral("YA"), Q_ParteNFe);
    // No date test is needed here, unlike the card path: a date not yet in force has already
    // turned the flag into "0".
    if (flag == QLatin1String("1") && saida && !Q_Parte_YB.IsEmpty()) grupo(tx2, QStringLiteral("YB"), Q_Parte_YB);
}

}  // namespace edoc_manager
