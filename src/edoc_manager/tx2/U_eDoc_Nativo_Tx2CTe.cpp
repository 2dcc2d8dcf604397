// The CT-e document text: the CT-e's rows turned into the TX2 lines the CT-e component
// converts into the layout's XML. The CTe block comes first, then its groups, each named by
// "incluir"/"salvar" and the group; the column aliases are the layout's field names.

#include "U_eDoc_Gerenciador.h"

#include "framework/U_NORVA.h"

#include <stdexcept>

namespace edoc_manager {

namespace {

// Adds the text to the query's SQL one line at a time. It does not clear what is there, so it must
// be given a query whose SQL is still empty.
void sql(data::Query& q, const QString& texto)
{
    for (const QString& linha : texto.split(QLatin1Char('\n'))) q.SQL.Add(linha);
}

// The layout generation of the CT-e: "4.00", "3.00", or the older one.
const char* const k4 = "V.VERSAO_MODAL = '4.00'";
const char* const k3 = "V.VERSAO_MODAL = '3.00'";
// NVL turns a missing version into 'X', so a CT-e without one counts as the older layout. Without
// it NOT IN would give NULL, and neither this condition nor its NOT would hold for such a row.
const char* const kAntigo = "NVL(V.VERSAO_MODAL, 'X') NOT IN ('3.00', '4.00')";

// Gives the value where the condition holds and NULL elsewhere, as the CASE has no ELSE. Both
// marks are filled in one pass, so a percent sign inside the condition is not taken for the second
// mark.
QString quando(const QString& condicao, const QString& valor)
{
    return QStringLiteral("CASE WHEN %1 THEN %2 END").arg(condicao, valor);
}

QString valor2(const QString& e) { return QStringLiteral("TO_CHAR(%1, 'FM9999999999990.00')").arg(e); }

// A party's name: its own in production; in a test environment the homologation text the
// authority demands of the sender, dispatcher, receiver and consignee. The issuer always keeps
// its own: the DACTE names the company issuing it.
QString nome(const QString& coluna)
{
    // A missing environment falls into the ELSE and counts as a test. There the text comes out
    // even when the party has no name, which is why parte, in tagsCTe, wraps this call in its own
    // check that the party exists.
    return QStringLiteral("CASE WHEN V.TIPO_AMBIENTE = 1 THEN %1 "
                          "ELSE 'CT-E EMITIDO EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL' END")
        .arg(coluna);
}

// The taker's taxpayer indicator from the non-contributor flag and the registration of a party.
QString indicadorIE(const char* flag, const char* ie)
{
    // Without the party's mark, its registration tells: a number, exempt, or none.
    return QStringLiteral("CASE WHEN V.%1 = 1 THEN 9 WHEN TRIM(V.%2) = 'ISENTO' THEN 2 "
                          "WHEN V.%1 = 0 OR TRIM(V.%2) IS NOT NULL THEN 1 ELSE 9 END")
        .arg(QLatin1String(flag), QLatin1String(ie));
}

// One item of a SELECT list. The alias is only pointed to, so it has to outlive the struct; the
// callers pass string literals.
struct Coluna {
    QString expressao;
    const char* alias;
};

// Joins the columns into a SELECT list in the order of the vector. The double quotes make Oracle
// keep the alias's upper and lower case; unquoted, id_3 would come back as ID_3. The list must
// hold at least one column, and the caller adds the FROM.
QString select(const std::vector<Coluna>& colunas)
{
    QStringList r;
    for (const Coluna& c : colunas) r << QStringLiteral("       %1 \"%2\"").arg(c.expressao, QLatin1String(c.alias));
    return QStringLiteral("SELECT\n") + r.join(QStringLiteral(",\n"));
}

// Builds the query whose single row fills the whole CTe block. The columns are gathered in a
// vector, and a field that belongs to one layout, CT-e type, tax code or modal is wrapped in a
// CASE that leaves it NULL for the others. So the choice of fields is made by the database, row by
// row, and not here. The text has two parameters to bind, :id_cte and :hashCSRT, the latter
// standing in it more than once.
QString tagsCTe()
{
    const auto col = [](const char* c) { return QStringLiteral("V.") + QLatin1String(c); };
    // A missing flag counts as not Simples Nacional. The condition is part of cst, so a Simples
    // Nacional CT-e fills none of the groups by CST, just indSN_635.
    const QString semSN = QStringLiteral("NVL(V.ICMS_SIMPLES_NACIONAL, 0) <> 1");
    // The list is put into the SQL as it stands, so its codes come with their own quotes:
    // cst("'40', '41'") ends in V.ICMS_CST IN ('40', '41').
    const auto cst = [&](const char* lista) { return semSN + QStringLiteral(" AND V.ICMS_CST IN (") + QLatin1String(lista) + ')'; };
    // The reverse of kAntigo, with the same NVL, so a row falls under exactly one of the two.
    const QString novo = QStringLiteral("NVL(V.VERSAO_MODAL, 'X') IN ('3.00', '4.00')");
    // The CT-e types that carry cargo, billing and modal data; types 1 and 2 leave those fields
    // NULL. gruposCTe repeats this condition, and the two have to change together.
    const QString normal = QStringLiteral("V.TIPO_CTE IN (0, 3)");
    // A substitute CT-e whose taker's ICMS flag is 1. The references to the taker's own documents
    // further down hang on it; the older layout's annulment key wants that flag at 0 instead.
    const QString sub = QStringLiteral("V.TIPO_CTE = 3 AND V.CTESUB_TOMADOR_ICMS = 1");
    // Roles 0 to 3 point to the sender, dispatcher, receiver or recipient, whose data are in the
    // text anyway. Role 4 is another party, so only then are the taker's own columns filled.
    const QString toma4 = QStringLiteral("V.TOMADOR_PAPEL = 4");
    // The rate is read with its own mark, whatever the session's decimal separator.
    const QString difal =
        QStringLiteral("TO_NUMBER(REPLACE(NVL(V.DIFA_ALIQUOTA_UF_DESTINO, '0'), ',', '.'), '9999999999990.9999') > 0");
    // Tells whether the transport begins in the issuer's own state, which decides between the two
    // CST 90 groups.
    const QString icmsInicio = QStringLiteral("V.CIDADE_INI_UF = V.EMITENTE_UF");
    // Shorthands for a plain column and for a two-decimal amount under a condition. com(toma4,
    // "TOMADOR_CPF") gives CASE WHEN V.TOMADOR_PAPEL = 4 THEN V.TOMADOR_CPF END.
    const auto com = [&](const QString& condicao, const char* c) { return quando(condicao, col(c)); };
    const auto v2 = [&](const QString& condicao, const char* c) { return quando(condicao, valor2(col(c))); };
    // The exempted ICMS and, below, the benefit code are added to a CST's group in the 3.00 and
    // 4.00 layouts only; an older CT-e with the same CST leaves both NULL.
    const auto deson = [&](const char* lista) { return quando(cst(lista) + QStringLiteral(" AND ") + novo, valor2(col("VALOR_DESONERACAO_ICMS"))); };
    const auto benef = [&](const char* lista) { return quando(cst(lista) + QStringLiteral(" AND ") + novo, col("CODIGO_BENEFICIO_ICMS")); };
    // The fields of identification. The older layout is written as version 2.00 whatever the
    // column holds, and its emission time goes without the time zone. id_3 puts CTe before the
    // access key, and montarTx2CTe takes the key back from it by dropping those three letters, so
    // the prefix must keep its length. The taker's role goes to toma_36 for roles 0 to 3 and to
    // toma_38 for role 4, never to both.
    std::vector<Coluna> c = {
        {QStringLiteral("CASE WHEN %1 THEN '2.00' ELSE V.VERSAO_MODAL END").arg(QLatin1String(kAntigo)), "versao_2"},
        {QStringLiteral("'CTe' || V.CHAVE_ACESSO"), "id_3"},
        {col("EMITENTE_UF_CODIGO_IBGE"), "cUF_5"}, {col("CCT"), "cCT_6"}, {col("CFOP"), "CFOP_7"},
        {col("CFOP_DESCRICAO"), "natOp_8"},
        {com(QLatin1String(kAntigo), "FORMA_PAGAMENTO"), "forpag_9"},
        {col("MODELO_DOCUMENTO_FISCAL"), "mod_10"}, {col("SERIE"), "serie_11"},
        {QStringLiteral("TO_CHAR(V.NUMERO_DOCUMENTO)"), "nCT_12"},
        {QStringLiteral("CASE WHEN %1 THEN V.DATA_EMISSAO_FORMATADA ELSE V.DATA_EMISSAO_FORMATADA || V.FUSO_HORARIO END")
             .arg(QLatin1String(kAntigo)),
         "dhEmi_13"},
        {col("TIPO_IMPRESSAO"), "tpImp_14"}, {col("FORMA_EMISSAO"), "tpEmis_15"}, {col("CHAVE_ACESSO_DV"), "cDV_16"},
        {col("TIPO_AMBIENTE"), "tpAmb_17"}, {col("TIPO_CTE"), "tpCTE_18"},
        {com(QLatin1String(k3) + QStringLiteral(" AND V.TIPO_CTE = 1"), "CHAVE_ACESSO_COMPLEMENTO"), "chCTE_1414"},
        {col("PROCESSO_EMISSAO_CTE"), "procEmi_19"}, {col("PROCESSO_EMISSAO_CTE_VERSAO"), "verProc_20"},
        {com(QLatin1String(kAntigo), "CHAVE_ACESSO_REFERENCIADO"), "RefCTE_21"},
        {col("EMITENTE_CIDADE_CODIGO_IBGE"), "cMunEnv_672"}, {col("EMITENTE_CIDADE"), "xMunEnv_673"},
        {col("EMITENTE_UF"), "UFEnv_674"}, {col("MODAL"), "modal_25"}, {col("TIPO_SERVICO"), "tpServ_26"},
        {col("CIDADE_INI_CMUN"), "cMunIni_27"}, {col("CIDADE_INI_XMUN"), "xMunIni_28"}, {col("CIDADE_INI_UF"), "UFini_29"},
        {col("CIDADE_FIM_CMUN"), "cMunFim_30"}, {col("CIDADE_FIM_XMUN"), "xMunFim_31"}, {col("CIDADE_FIM_UF"), "UFFim_32"},
        {col("RETIRA"), "retira_33"},
        {quando(novo, QStringLiteral("CASE V.TOMADOR_PAPEL WHEN 0 THEN %1 WHEN 1 THEN %2 WHEN 2 THEN %3 WHEN 3 THEN %4 "
                                     "WHEN 4 THEN %5 END")
                          .arg(indicadorIE("REM_NAOCONTRIBUINTE_ICMS", "REMETENTE_INSCRICAO_ESTADUAL"),
                               indicadorIE("EXP_NAOCONTRIBUINTE_ICMS", "EXPEDIDOR_INSCRICAO_ESTADUAL"),
                               indicadorIE("REC_NAOCONTRIBUINTE_ICMS", "RECEBEDOR_INSCRICAO_ESTADUAL"),
                               indicadorIE("DEST_NAOCONTRIBUINTE_ICMS", "DESTINATARIO_INSCRI_ESTADUAL"),
                               indicadorIE("TOM_NAOCONTRIBUINTE_ICMS", "TOMADOR_INSCRICAO_ESTADUAL"))),
         "indIEToma_1406"},
        {com(QStringLiteral("V.TOMADOR_PAPEL IN (0, 1, 2, 3)"), "TOMADOR_PAPEL"), "toma_36"},
        {com(toma4, "TOMADOR_PAPEL"), "toma_38"},
    };
    // The taker's columns beside their aliases, kept as a table because they share one condition.
    const std::pair<const char*, const char*> tomador[] = {
        {"TOMADOR_CNPJ", "cnpj_39"}, {"TOMADOR_CPF", "cpf_40"}, {"TOMADOR_INSCRICAO_ESTADUAL", "IE_41"},
        {"TOMADOR_RAZAO_SOCIAL", "xNome_42"}, {"TOMADOR_NOME_FANTASIA", "xFant_43"}, {"TOMADOR_TELEFONE", "fone_44"},
        {"TOMADOR_LOGRADOURO", "xlgr_46"}, {"TOMADOR_NUMERO", "nro_47"}, {"TOMADOR_COMPLEMENTO", "xcpl_48"},
        {"TOMADOR_BAIRRO", "xBairro_49"}, {"TOMADOR_CIDADE_CODIGO_IBGE", "cMun_50"}, {"TOMADOR_CIDADE", "xMun_51"},
        {"TOMADOR_CEP", "cep_52"}, {"TOMADOR_UF", "uf_53"}, {"TOMADOR_PAIS_CODIGO_IBGE", "cPais_54"},
        {"TOMADOR_PAIS", "xPais_55"}, {"TOMADOR_EMAIL", "Email_601"}};
    for (const auto& [fonte, alias] : tomador) c.push_back({com(toma4, fonte), alias});
    // Adds columns that are copied as they are, with no condition and no formatting. Amounts,
    // dates and the names of parties must not go through here.
    const auto mesmo = [&](std::initializer_list<std::pair<const char*, const char*>> l) {
        for (const auto& [fonte, alias] : l) c.push_back({col(fonte), alias});
    };
    // The contingency's moment in the issuer state's offset, as the emission's.
    c.push_back({QStringLiteral("CASE WHEN V.CONTINGENCIA_DATA IS NOT NULL THEN TO_CHAR(V.CONTINGENCIA_DATA, 'YYYY-MM-DD') || 'T' || "
                                "TO_CHAR(V.CONTINGENCIA_DATA, 'HH24:MI:SS') || CASE WHEN NOT %1 THEN V.FUSO_HORARIO END END")
                     .arg(QLatin1String(kAntigo)),
                 "dhCont_602"});
    mesmo({{"CONTINGENCIA_JUSTIFICATIVA", "xJust_603"},
           {"OBSERVACOES_GERAIS", "xObs_87"}, {"EMITENTE_CNPJ", "cnpj_95"}, {"EMITENTE_INSCRICAO_ESTADUAL", "ie_96"}});
    c.push_back({col("EMITENTE_RAZAO_SOCIAL"), "xNome_97"});
    mesmo({{"EMITENTE_NOME_FANTASIA", "xFant_98"}, {"EMITENTE_LOGRADOURO", "xLgr_100"}, {"EMITENTE_NUMERO", "nro_101"},
           {"EMITENTE_COMPLEMENTO", "xCpl_102"}, {"EMITENTE_BAIRRO", "xBairro_103"},
           {"EMITENTE_CIDADE_CODIGO_IBGE", "cMun_104"}, {"EMITENTE_CIDADE", "xMun_105"}, {"EMITENTE_CEP", "cep_106"},
           {"EMITENTE_UF", "uf_107"}, {"EMITENTE_FONE", "fone_110"}});
    // The tax regime is filled for 4.00 alone; under the other layouts it stays NULL.
    c.push_back({com(QLatin1String(k4), "REGIME_TRIBUTARIO"), "CRT_1573"});
    mesmo({{"REMETENTE_CNPJ", "cnpj_112"}, {"REMETENTE_CPF", "cpf_113"}, {"REMETENTE_INSCRICAO_ESTADUAL", "ie_114"}});
    c.push_back({nome(col("REMETENTE_RAZAO_SOCIAL")), "xNome_115"});
    mesmo({{"REMETENTE_NOME_FANTASIA", "xFant_116"}, {"REMETENTE_FONE", "fone_117"}, {"REMETENTE_LOGRADOURO", "xLgr_119"},
           {"REMETENTE_NUMERO", "nro_120"}, {"REMETENTE_COMPLEMENTO", "xCpl_121"}, {"REMETENTE_BAIRRO", "xBairro_122"},
           {"REMETENTE_CIDADE_CODIGO_IBGE", "cMun_123"}, {"REMETENTE_CIDADE", "xMun_124"}, {"REMETENTE_CEP", "cep_125"},
           {"REMETENTE_UF", "uf_126"}, {"REMETENTE_PAIS_CODIGO_IBGE", "cPais_127"}, {"REMETENTE_PAIS", "xPais_128"},
           {"REMETENTE_EMAIL", "email_604"}});
    // Dispatcher and receiver: named only when they have a CNPJ or CPF.
    const auto parte = [&](const char* p, const char* aliases[15]) {
        // Builds the fifteen columns of a party from its column prefix. aliases[i] names the
        // column of sufixos[i], so the two arrays must keep the same order and length; the
        // parameter is a plain pointer and the compiler does not check its size. With EXPEDIDOR, i
        // = 0 gives V.EXPEDIDOR_CNPJ as cnpj_165 and i = 5 gives V.EXPEDIDOR_ENDERECO as xLgr_171.
        const QString P = QLatin1String(p);
        // Without this test a CT-e with no dispatcher would still get one in a test environment,
        // as nome gives the homologation text there even for an empty name.
        const QString tem = QStringLiteral("(V.%1_CNPJ IS NOT NULL OR V.%1_CPF IS NOT NULL)").arg(P);
        // The null entry marks the place of the name, the one column that is not a plain copy: it
        // goes through nome and the condition above.
        const char* sufixos[] = {"_CNPJ", "_CPF", "_INSCRICAO_ESTADUAL", nullptr, "_FONE", "_ENDERECO", "_NUMERO",
                                 "_COMPLEMENTO", "_BAIRRO", "_CIDADE_CODIGO_IBGE", "_CIDADE", "_CEP", "_UF",
                                 "_PAIS_CODIGO_IBGE", "_PAIS"};
        for (int i = 0; i < 15; ++i)
            c.push_back({sufixos[i] ? QStringLiteral("V.") + P + QLatin1String(sufixos[i])
                                    : quando(tem, nome(QStringLiteral("V.") + P + QStringLiteral("_RAZAO_SOCIAL"))),
                         aliases[i]});
    };
    // The aliases in the order of sufixos, the name in the fourth place.
    const char* expedidor[15] = {"cnpj_165", "cpf_166", "ie_167", "xNome_168", "fone_169", "xLgr_171", "nro_172", "xCpl_173",
                                 "xBairro_174", "cMun_175", "xMun_176", "CEP_177", "UF_178", "cpais_179", "xPais_180"};
    const char* recebedor[15] = {"cnpj_182", "cpf_183", "ie_184", "xNome_185", "fone_186", "xLgr_188", "nro_189", "xCpl_190",
                                 "xBairro_191", "cMun_192", "xMun_193", "CEP_194", "UF_195", "cpais_196", "xPais_197"};
    parte("EXPEDIDOR", expedidor);
    parte("RECEBEDOR", recebedor);
    // The recipient cannot go through parte: some of its columns have shortened names, such as
    // DESTINATARIO_INSCRI_ESTADUAL and DESTINATARIO_CIDADE_COD_IBGE, and its street is in
    // LOGRADOURO, not in ENDERECO.
    mesmo({{"DESTINATARIO_CNPJ", "cnpj_199"}, {"DESTINATARIO_CPF", "cpf_200"}, {"DESTINATARIO_INSCRI_ESTADUAL", "ie_201"}});
    c.push_back({nome(col("DESTINATARIO_RAZAO_SOCIAL")), "xNome_202"});
    mesmo({{"DESTINATARIO_FONE", "fone_203"}, {"DESTINATARIO_ISUF", "isuf_204"}, {"DESTINATARIO_LOGRADOURO", "xLgr_206"},
           {"DESTINATARIO_NUMERO", "nro_207"}, {"DESTINATARIO_COMPLEMENTO", "xCpl_208"},
           {"DESTINATARIO_BAIRRO", "xBairro_209"}, {"DESTINATARIO_CIDADE_COD_IBGE", "cMun_210"},
           {"DESTINATARIO_CIDADE", "xMun_211"}, {"DESTINATARIO_CEP", "cep_212"}, {"DESTINATARIO_UF", "uf_213"},
           {"DESTINATARIO_PAIS_CODIGO_IBGE", "cPais_214"}, {"DESTINATARIO_PAIS", "xPais_215"},
           {"DESTINATARIO_EMAIL", "email_608"}});
    c.push_back({valor2(col("VALOR_PRESTACAO_SERVICO_TOTAL")), "vTPrest_228"});
    c.push_back({valor2(col("VALOR_PRESTACAO_SERV_RECEBER")), "vRec_229"});
    // ICMS by CST.
    c.insert(c.end(), {
        {com(cst("'00'"), "ICMS_CST"), "cst_609"}, {v2(cst("'00'"), "ICMS_BASE_CALCULO"), "vBC_610"},
        {v2(cst("'00'"), "ICMS_ALIQUOTA"), "pICMS_611"}, {v2(cst("'00'"), "ICMS_VALOR"), "vICMS_612"},
        {com(cst("'20'"), "ICMS_CST"), "cst_613"}, {v2(cst("'20'"), "ICMS_ALIQUOTA_REDUCAO"), "pRedBC_614"},
        {v2(cst("'20'"), "ICMS_BASE_CALCULO"), "vBC_615"}, {v2(cst("'20'"), "ICMS_ALIQUOTA"), "pICMS_616"},
        {v2(cst("'20'"), "ICMS_VALOR"), "vICMS_617"}, {deson("'20'"), "vICMSDeson_522"}, {benef("'20'"), "cBenef_523"},
        {com(cst("'40', '41', '45', '51'"), "ICMS_CST"), "cst_618"}, {deson("'40', '41', '45', '51'"), "vICMSDeson_524"},
        {benef("'40', '41', '45', '51'"), "cBenef_525"},
        {com(cst("'60'"), "ICMS_CST"), "cst_619"}, {v2(cst("'60'"), "ICMS_BASE_CALCULO"), "vBCSTRet_620"},
        {v2(cst("'60'"), "ICMS_VALOR"), "vICMSSTRet_621"}, {v2(cst("'60'"), "ICMS_ALIQUOTA"), "pICMSSTRet_622"},
        {deson("'60'"), "vICMSDeson_526"}, {benef("'60'"), "cBenef_527"},
    });
    // CST 90 has two groups of fields, and the state decides which is filled. A transport that
    // begins in SP with an issuer of SP goes to cst_624 and the fields after it; one that begins
    // in MG with the same issuer goes to cst_630 and the OutraUF fields. When either state is
    // missing, both conditions are NULL and neither group is filled.
    const QString c90 = cst("'90'") + QStringLiteral(" AND ") + icmsInicio;
    const QString c90outra = cst("'90'") + QStringLiteral(" AND NOT (") + icmsInicio + QLatin1Char(')');
    // A reduction of the base is optional under CST 90: none is written as none, not as 0.00.
    const QString reduz = QStringLiteral(" AND NVL(V.ICMS_ALIQUOTA_REDUCAO, 0) <> 0");
    // The rest of the CST 90 fields, then the cargo, billing and substitution data. The amount of
    // the service serves as both the original and the net value of the bill, as the discount is a
    // fixed NULL. indAlteraToma_1412 compares the taker's role and entity with those of the
    // substituted CT-e and is 1 when either differs; otherwise it is NULL, not 0.
    c.insert(c.end(), {
        {com(c90, "ICMS_CST"), "cst_624"}, {v2(c90 + reduz, "ICMS_ALIQUOTA_REDUCAO"), "pRedBC_625"},
        {v2(c90, "ICMS_BASE_CALCULO"), "vBC_626"}, {v2(c90, "ICMS_ALIQUOTA"), "pICMS_627"}, {v2(c90, "ICMS_VALOR"), "vICMS_628"},
        {quando(c90 + QStringLiteral(" AND ") + novo, valor2(col("VALOR_DESONERACAO_ICMS"))), "vICMSDeson_528"},
        {quando(c90 + QStringLiteral(" AND ") + novo, col("CODIGO_BENEFICIO_ICMS")), "cBenef_529"},
        {com(c90outra, "ICMS_CST"), "cst_630"}, {v2(c90outra + reduz, "ICMS_ALIQUOTA_REDUCAO"), "pRedBCOutraUF_631"},
        {v2(c90outra, "ICMS_BASE_CALCULO"), "vBCOutraUF_632"}, {v2(c90outra, "ICMS_ALIQUOTA"), "pICMSOutraUF_633"},
        {v2(c90outra, "ICMS_VALOR"), "vICMSOutraUF_634"},
        {quando(c90outra + QStringLiteral(" AND ") + novo, valor2(col("VALOR_DESONERACAO_ICMS"))), "vICMSDeson_530"},
        {quando(c90outra + QStringLiteral(" AND ") + novo, col("CODIGO_BENEFICIO_ICMS")), "cBenef_531"},
        {QStringLiteral("CASE WHEN V.ICMS_SIMPLES_NACIONAL = 1 THEN 1 END"), "indSN_635"},
        {col("OBSERVACOES_FISCO"), "infAdFisco_267"},
        {v2(normal, "VALOR_TOTAL_CARGA"), "vCarga_671"}, {com(normal, "PRODUTO_PREDOMINANTE"), "proPred_271"},
        {com(normal, "VERSAO_MODAL"), "versaoModal_636"},
        {quando(normal, QStringLiteral("TO_CHAR(V.NUMERO_DOCUMENTO)")), "nfat_637"},
        {v2(normal, "VALOR_PRESTACAO_SERVICO_TOTAL"), "vOrig_638"}, {QStringLiteral("NULL"), "vDesc_639"},
        {v2(normal, "VALOR_PRESTACAO_SERVICO_TOTAL"), "vLiq_640"},
        {com(QStringLiteral("V.TIPO_CTE = 3"), "CTESUB_CH_ACESSO_CTE_ORIGINAL"), "chcte_452"},
        // The CT-e OS's substitution group has no such indicator.
        {quando(QLatin1String(k4) + QStringLiteral(" AND V.TIPO_CTE = 3 AND NVL(V.MODELO_DOCUMENTO_FISCAL, '57') <> '67'"),
                QStringLiteral("(SELECT CASE WHEN NVL(S.TOMADOR_PAPEL, 0) <> NVL(V.TOMADOR_PAPEL, 0) OR NVL(S.TOMADOR_ID_ENTIDADE, 0) "
                               "<> NVL(V.TOMADOR_ID_ENTIDADE, 0) THEN 1 END FROM NORVA_FIS.CTE S WHERE S.ID_CTE = V.ID_CTE_SUBSTITUIDO)")),
         "indAlteraToma_1412"},
        {com(sub + QStringLiteral(" AND V.CTESUB_CHV_NFE_EMITIDO_TOMADOR = 1"), "CTESUB_CH_ACESSO_NFE"), "refNFe_454"},
        {com(sub + QStringLiteral(" AND V.CTESUB_CHV_CTE_EMITIDO_TOMADOR = 1 AND NOT ") + QLatin1String(k4), "CTESUB_CH_ACESSO_CTE"), "refCTe_463"},
    });
    // The taker's document told by its issuer, model, series, number, value and date, for when it
    // is not referred to by an access key. It has a flag of its own beside those of the NF-e and
    // CT-e keys above.
    const QString inf = sub + QStringLiteral(" AND V.CTESUB_INF_NFE_CTE_TOMADOR = 1");
    // The substitution data end here, followed by the annulment and the road modal. The road
    // fields ask for the CT-e type but not for the modal, unlike the columns built with modal
    // below.
    c.insert(c.end(), {
        {com(inf, "CTESUB_CNPJ"), "cnpj_456"}, {com(inf, "CTESUB_MODELO_DOCUMENTO"), "mod_457"},
        {com(inf, "CTESUB_SERIE"), "serie_458"}, {quando(inf, QStringLiteral("TO_CHAR(V.CTESUB_NUMERO_DOCUMENTO)")), "nro_460"},
        {v2(inf, "CTESUB_VALOR_DOCUMENTO"), "valor_461"},
        {quando(inf, QStringLiteral("TO_CHAR(V.CTESUB_DATA_EMISSAO, 'YYYY-MM-DD')")), "dEmi_462"},
        {com(QLatin1String(kAntigo) + QStringLiteral(" AND V.TIPO_CTE = 3 AND V.CTESUB_TOMADOR_ICMS = 0"), "CTESUB_CH_ACESSO_ANULACAO"), "refCTeAnu_465"},
        {com(QStringLiteral("NOT ") + QLatin1String(k4) + QStringLiteral(" AND V.TIPO_CTE = 2"), "CTEANU_CH_ACESSO_ANULADA"), "chCTe_509"},
        {quando(QStringLiteral("NOT ") + QLatin1String(k4) + QStringLiteral(" AND V.TIPO_CTE = 2"),
                QStringLiteral("TO_CHAR(V.CTEANU_DATA_DECLARA_NAO_ICMS, 'YYYY-MM-DD')")), "dEmi_510"},
        {com(normal, "MRODO_RNTRC"), "rntrc_305"},
        {quando(QLatin1String(kAntigo) + QStringLiteral(" AND ") + normal, QStringLiteral("TO_CHAR(V.MRODO_DATA_PREVISAO_ENTREGA, 'YYYY-MM-DD')")), "dPrev_306"},
        {com(QLatin1String(kAntigo) + QStringLiteral(" AND ") + normal, "MRODO_LOTACAO"), "lota_307"},
        {com(QLatin1String(kAntigo), "REGISTRO_CIOT"), "CIOT_1001"},
        {col("MRODO_MOTORISTA_NOME"), "xNome_354"}, {col("MRODO_CPF"), "cpf_355"},
        {com(QLatin1String(kAntigo), "CHAVE_ACESSO_COMPLEMENTO"), "chave_467"},
    });
    // The modal's own fields, for a normal or substitute CT-e of that modal.
    const auto modal = [&](const char* m) { return normal + QStringLiteral(" AND V.MODAL = '") + QLatin1String(m) + '\''; };
    // A date column of one modal, written as year, month and day; modal already includes the
    // condition on the CT-e type.
    const auto data = [&](const char* m, const char* c) {
        return quando(modal(m), QStringLiteral("TO_CHAR(V.%1, 'YYYY-MM-DD')").arg(QLatin1String(c)));
    };
    // The code given to modal must match the column's prefix: 02 goes with MAEREO, 03 with MAQUAV,
    // 04 with MFERROV, 05 with MDUTO and 06 with MMULTIMODAL. A CT-e of modal 02 thus leaves the
    // fields of the other four NULL. The tariff of modal 05 has six decimals, so it is formatted
    // here and not by valor2.
    c.insert(c.end(), {
        {com(modal("02"), "MAEREO_NUMERO_MINUTA"), "nMinu_1801"}, {com(modal("02"), "MAEREO_NUMERO_OCA"), "nOCA_1802"},
        {data("02", "MAEREO_DATA_PREVISAO"), "dPrevAereo_1803"}, {com(modal("02"), "MAEREO_DIMENSAO"), "xDime_1804"},
        {com(modal("02"), "MAEREO_CLASSE_TARIFA"), "CL_1805"}, {com(modal("02"), "MAEREO_CODIGO_TARIFA"), "cTar_1806"},
        {v2(modal("02"), "MAEREO_VALOR_TARIFA"), "vTar_1807"},
        {v2(modal("03"), "MAQUAV_VALOR_PRESTACAO"), "vPrest_1821"}, {v2(modal("03"), "MAQUAV_VALOR_AFRMM"), "vAFRMM_1822"},
        {com(modal("03"), "MAQUAV_NAVIO"), "xNavio_1823"}, {com(modal("03"), "MAQUAV_NUMERO_VIAGEM"), "nViag_1825"},
        {com(modal("03"), "MAQUAV_DIRECAO"), "direc_1826"}, {com(modal("03"), "MAQUAV_IRIN"), "irin_1827"},
        {com(modal("03"), "MAQUAV_TIPO_NAVEGACAO"), "tpNav_1831"},
        {com(modal("04"), "MFERROV_TIPO_TRAFEGO"), "tpTraf_1841"},
        {com(modal("04"), "MFERROV_RESPONSAVEL_FATURAMENTO"), "respFat_1842"},
        {com(modal("04"), "MFERROV_FERROVIA_EMITENTE"), "ferrEmi_1843"}, {v2(modal("04"), "MFERROV_VALOR_FRETE"), "vFrete_1844"},
        {com(modal("04"), "MFERROV_CHAVE_CTE_ORIGEM"), "chCTeFerroOrigem_1845"}, {com(modal("04"), "MFERROV_FLUXO"), "fluxo_1846"},
        {quando(modal("05"), QStringLiteral("TO_CHAR(V.MDUTO_VALOR_TARIFA, 'FM999999990.000000')")), "vTar_1851"},
        {data("05", "MDUTO_DATA_INICIO"), "dIni_1852"}, {data("05", "MDUTO_DATA_FIM"), "dFim_1853"},
        {com(modal("06"), "MMULTIMODAL_COTM"), "COTM_1861"}, {com(modal("06"), "MMULTIMODAL_NEGOCIAVEL"), "indNegociavel_1862"},
    });
    // These go out together when the destination state's rate is above zero. A rate of 0,5 is read
    // as 0.5 and fills them; a missing rate is read as 0 and leaves them all NULL.
    const std::pair<const char*, const char*> difa[] = {
        {"DIFA_BASE_CALC_UF_DESTINO", "vBCUFFim_676"}, {"DIFA_ALIQUOTA_UF_DESTINO", "pICMSUFFim_677"},
        {"DIFA_ALIQUOTA_INTERESTADUAL", "pICMSInter_678"}, {"DIFA_PERCENTUAL_PARTILHA", "pICMSInterPart_679"},
        {"DIFA_VALOR_ICMS_UF_DESTINO", "vICMSUFFim_680"}, {"DIFA_VALOR_ICMS_UF_INICIO", "vICMSUFIni_681"},
        {"DIFA_PERCENTUAL_COMBATE_POBRE", "pFCPUFFim_682"}, {"DIFA_VALOR_COMBATE_POBREZA", "vFCPUFFim_683"}};
    // The 4.00 layout has no share of the interstate rate.
    for (const auto& [fonte, alias] : difa)
        c.push_back({com(QLatin1String(alias) == QLatin1String("pICMSInterPart_679")
                             ? difal + QStringLiteral(" AND NOT ") + QLatin1String(k4)
                             : difal,
                         fonte),
                     alias});
    // The company's choice to send the technician's hash. NVL also covers a company with no row in
    // PARAMETROS.
    const QString hash = QStringLiteral("NVL(P.ENVIA_HASH_RESP_TECNICO, 0) = 1");
    // The technician's data come from the company's parameters, not from the CT-e. The identifier
    // is padded to three digits, so 7 gives 007.
    c.insert(c.end(), {
        {QStringLiteral("P.CNPJ_RESP_TECNICO"), "CNPJ_471"}, {QStringLiteral("P.CONTATO_RESP_TECNICO"), "xContato_472"},
        {QStringLiteral("P.EMAIL_RESP_TECNICO"), "email_473"}, {QStringLiteral("P.FONE_RESP_TECNICO"), "fone_474"},
        // The identifier and its hash go together: the one without the other is refused.
        {quando(hash + QStringLiteral(" AND :hashCSRT IS NOT NULL"), QStringLiteral("LPAD(TO_CHAR(P.ID_CSRT_RESP_TECNICO), 3, '0')")), "idCSRT_475"},
        {quando(hash + QStringLiteral(" AND :hashCSRT IS NOT NULL"), QStringLiteral(":hashCSRT")), "hashCSRT_476"},
        {col("ID_CTE"), "ID_CTE"},
    });
    // The outer join keeps the CT-e's row when its company has no parameters; an inner join would
    // return nothing, and montarTx2CTe would then report a missing access key.
    return select(c) + QStringLiteral("\n  FROM NORVA_FIS.V_CTE V\n  LEFT JOIN NORVA_NFE.PARAMETROS P ON P.CODIGO_EMPRESA = V.CODIGO_EMPRESA\n"
                                      " WHERE V.ID_CTE = :id_cte");
}

// A child query of the CT-e: its text, closed and reopened for the CT-e, walked, closed again.
struct Grupo {
    // The name of the block in the text. montarTx2CTe also compares it to pick the groups that
    // need special handling, so renaming a group means changing it there too.
    const char* nome;
    // The query of the group's rows. It must contain :id_cte, the one parameter montarTx2CTe
    // binds.
    QString texto;
};

// Builds the query of the CT-e's documents: the columns, the document models to take and the CT-e
// types to leave out. The last two are lists of numbers put into the SQL as they stand. Service
// types 3 and 4 get no rows here, and a missing service type counts as 0.
QString filhosDoc(const char* colunas, const char* modelos, const char* tipos)
{
    return QStringLiteral("SELECT %1\n  FROM NORVA_FIS.CTE_DOCUMENTO D\n  JOIN NORVA_FIS.V_CTE V ON V.ID_CTE = D.ID_CTE\n"
                          " WHERE D.ID_CTE = :id_cte AND D.MODELO IN (%2) AND V.TIPO_CTE NOT IN (%3)\n"
                          "   AND NVL(V.TIPO_SERVICO, 0) NOT IN (3, 4)\n ORDER BY D.ID_CTE_DOCUMENTO")
        .arg(QLatin1String(colunas), QLatin1String(modelos), QLatin1String(tipos));
}

// One query serves two kinds of block. A row of model 55 fills just the key and the PIN; a row of
// another model fills the paper note's fields and leaves those two NULL. mod_605 is therefore NULL
// exactly for an NF-e, and montarTx2CTe uses that to name the block. Model 1 is written as 01.
const char* const kInfNFe =
    "CASE WHEN D.MODELO <> 55 THEN LPAD(TO_CHAR(D.MODELO), 2, '0') END \"mod_605\", "
    "CASE WHEN D.MODELO <> 55 THEN D.SERIE END \"serie_132\", CASE WHEN D.MODELO <> 55 THEN D.NUMERO END \"nDoc_133\", "
    "CASE WHEN D.MODELO <> 55 THEN TO_CHAR(D.DATA_EMISSAO, 'YYYY-MM-DD') END \"dEmi_134\", "
    "CASE WHEN D.MODELO <> 55 THEN TO_CHAR(D.VALOR_BASE_ICMS, 'FM9999999999990.00') END \"vBC_135\", "
    "CASE WHEN D.MODELO <> 55 THEN TO_CHAR(D.VALOR_ICMS, 'FM9999999999990.00') END \"vICMS_136\", "
    "CASE WHEN D.MODELO <> 55 THEN TO_CHAR(D.VALOR_BASE_ICMS_ST, 'FM9999999999990.00') END \"vBCST_137\", "
    "CASE WHEN D.MODELO <> 55 THEN TO_CHAR(D.VALOR_ICMS_ST, 'FM9999999999990.00') END \"vST_138\", "
    "CASE WHEN D.MODELO <> 55 THEN TO_CHAR(D.VALOR_PRODUTOS, 'FM9999999999990.00') END \"vProd_139\", "
    "CASE WHEN D.MODELO <> 55 THEN TO_CHAR(D.VALOR_TOTAL, 'FM9999999999990.00') END \"vNF_140\", "
    "CASE WHEN D.MODELO <> 55 THEN D.CODIGO_NATUREZA_OPERACAO END \"nCFOP_141\", "
    "CASE WHEN D.MODELO = 55 THEN D.NFE_CHAVE_ACESSO END \"chave_156\", "
    "CASE WHEN D.MODELO = 55 THEN D.NFE_PIN END \"pin_157\", 0 \"ULTIMA\"";

// The documents that are not invoices, whose models gruposCTe gives as 0, 10 and 99; 0 is written
// as 00. The fixed description goes with 99 alone.
const char* const kInfOutros =
    "LPAD(TO_CHAR(D.MODELO), 2, '0') \"tpDoc_159\", CASE WHEN D.MODELO = 99 THEN 'Outros' END \"descOutros_160\", "
    "D.NUMERO \"nDoc_161\", TO_CHAR(D.DATA_EMISSAO, 'YYYY-MM-DD') \"dEmi_162\", "
    "TO_CHAR(D.VALOR_TOTAL, 'FM9999999999990.00') \"vDocFisc_163\", "
    "TO_CHAR(D.DATA_PREVISAO_ENTREGA, 'YYYY-MM-DD') \"dPrev_801\", 0 \"ULTIMA\"";

// The previous documents' keys: of the trip order, or of the CT-e itself outside one.
QString docAnteriores(const char* colunas)
{
    // Returns a text that is not finished: the columns take the first mark, and the caller must
    // fill the other with a condition by one more arg. For that reason the columns themselves must
    // hold no percent marks. The two halves of the union exclude each other: as soon as the CT-e
    // has a row in CTE_VIAGEM_PEDIDO, the NOT EXISTS empties the second, even if the first finds
    // no documents.
    return QStringLiteral(
               "SELECT %1 FROM (\n"
               "  SELECT VD.ID_CTE_VIAGEM, VP.ID_CTE, VD.CHAVE_ACESSO, VD.EMISSOR_DOC_ANTERIOR_PAPEL PAPEL\n"
               "    FROM NORVA_FIS.CTE_VIAGEM_PEDIDO VP\n"
               "    JOIN NORVA_FIS.VIAGEM_PEDIDO_DOCANTERIOR VD ON VD.ID_CTE_VIAGEM = VP.ID_CTE_VIAGEM AND VD.ID_PEDIDO = VP.ID_PEDIDO\n"
               "   WHERE VP.ID_CTE = :id_cte\n"
               "  UNION ALL\n"
               "  SELECT NULL, CD.ID_CTE, CD.CHAVE_ACESSO, CD.EMISSOR_DOC_ANTERIOR_PAPEL\n"
               "    FROM NORVA_FIS.CTE_DOCANTERIOR CD\n"
               "   WHERE CD.ID_CTE = :id_cte\n"
               "     AND NOT EXISTS (SELECT 1 FROM NORVA_FIS.CTE_VIAGEM_PEDIDO X WHERE X.ID_CTE = CD.ID_CTE)) A\n"
               "  JOIN NORVA_FIS.V_CTE V ON V.ID_CTE = A.ID_CTE\n"
               " WHERE A.CHAVE_ACESSO IS NOT NULL AND %2")
        .arg(QLatin1String(colunas));
}

// Builds the query of who issued the previous documents on top of docAnteriores. DISTINCT folds
// the keys of one issuer into one row: three keys with the same role give a single row.
QString emissorAnterior()
{
    // The party the role names; without a role, the key's CNPJ and the entity of that CNPJ.
    const auto papel = [](const char* sufixoCte, const char* registro) {
        // Picks the same column from the party the role points to, and the fallback when the role
        // is missing or not 0 to 4. papel("UF", "NULL") reads V.REMETENTE_UF for role 0 and
        // V.TOMADOR_UF for role 4.
        return QStringLiteral("CASE A.PAPEL WHEN 0 THEN V.REMETENTE_%1 WHEN 1 THEN V.EXPEDIDOR_%1 WHEN 2 THEN V.RECEBEDOR_%1 "
                              "WHEN 3 THEN V.DESTINATARIO_%1 WHEN 4 THEN V.TOMADOR_%1 ELSE %2 END")
            .arg(QLatin1String(sufixoCte), QLatin1String(registro));
    };
    // Written out by hand because the recipient's column is DESTINATARIO_INSCRI_ESTADUAL, a name
    // the pattern of papel cannot produce.
    const QString ie = QStringLiteral("CASE A.PAPEL WHEN 0 THEN V.REMETENTE_INSCRICAO_ESTADUAL WHEN 1 THEN V.EXPEDIDOR_INSCRICAO_ESTADUAL "
                                      "WHEN 2 THEN V.RECEBEDOR_INSCRICAO_ESTADUAL WHEN 3 THEN V.DESTINATARIO_INSCRI_ESTADUAL "
                                      "WHEN 4 THEN V.TOMADOR_INSCRICAO_ESTADUAL ELSE E.INSCRICAO_ESTADUAL END");
    // Without a role the CNPJ is cut from the access key, which holds it in positions 7 to 20. The
    // name and the registration then come from the entity, and the state stays NULL.
    const QString colunas =
        QStringLiteral("DISTINCT CASE WHEN A.PAPEL IN (0, 1, 2, 3, 4) THEN %1 ELSE SUBSTR(A.CHAVE_ACESSO, 7, 14) END \"CNPJ_284\", "
                       "%2 \"IE_286\", %3 \"UF_287\", %4 \"xNome_288\", A.ID_CTE \"ID_CTE\"")
            .arg(papel("CNPJ", "NULL"), ie, papel("UF", "NULL"), papel("RAZAO_SOCIAL", "E.NOME"));
    // The temporary byte array lives to the end of this statement, long enough for the pointer
    // passed here. The conversion to Latin-1 loses nothing, as the columns are plain ASCII. The
    // arg after the call fills the condition docAnteriores left open.
    QString t = docAnteriores(colunas.toLatin1().constData()).arg(QStringLiteral("NVL(V.TIPO_SERVICO, 0) NOT IN (3, 4)"));
    // Adds the join to the entities by replacing a line of the text. The line searched for must be
    // the same, blanks included, as the one in docAnteriores; if that one changes, nothing is
    // replaced and the columns that read E fail when the query is opened. The outer join keeps the
    // issuers that are not registered as entities.
    return t.replace(QStringLiteral("  JOIN NORVA_FIS.V_CTE V ON V.ID_CTE = A.ID_CTE\n"),
                     QStringLiteral("  JOIN NORVA_FIS.V_CTE V ON V.ID_CTE = A.ID_CTE\n"
                                    "  LEFT JOIN NORVA_VEN.ENTIDADE E ON E.CGC_CPF = SUBSTR(A.CHAVE_ACESSO, 7, 14)\n"));
}

// The CT-e's vehicles (at most four, the traction one first).
QString veiculosCTe()
{
    // Filled into all the places of the first mark at once, so this one condition switches the
    // whole query between the two forms of a vehicle.
    const QString antigo = QLatin1String(kAntigo);
    // An older CT-e fills the vehicle's own fields and leaves xCampo_89 NULL; a newer one has just
    // an observation, the word PLACA and the plate, which montarTx2CTe writes as ObsCont.
    // tpVeic_339 is 0 when the vehicle has a wheel type and 1 when the type is missing or 00, so
    // sorting by it puts the traction vehicle first. In the newer layouts it is NULL on all rows
    // and the id alone sorts. The owner's fields are filled for property type T, with a CPF padded
    // to 11 digits or a CNPJ to 14.
    return QStringLiteral("SELECT * FROM (SELECT\n"
                                "  CASE WHEN %1 THEN VE.CODIGO_EQUIPAMENTO END \"cInt_332\", CASE WHEN %1 THEN LPAD(VE.RENAVAM, 9, '0') END \"renavam_333\",\n"
                                "  CASE WHEN %1 THEN VE.PLACA END \"placa_334\", CASE WHEN %1 THEN NVL(VE.TARA, 0) END \"tara_335\",\n"
                                "  CASE WHEN %1 THEN NVL(VE.CAPACIDADE_KG, 0) END \"capKG_336\", CASE WHEN %1 THEN NVL(VE.CAPACIDADE_M3, 0) END \"capM3_337\",\n"
                                "  CASE WHEN %1 THEN VE.TIPO_PROPRIEDADE_VEICULO END \"tpProp_338\",\n"
                                "  CASE WHEN %1 THEN CASE WHEN NVL(VE.TIPO_RODADO, '00') = '00' THEN 1 ELSE 0 END END \"tpVeic_339\",\n"
                                "  CASE WHEN %1 THEN NVL(VE.TIPO_RODADO, '00') END \"tpRod_340\", CASE WHEN %1 THEN NVL(VE.TIPO_CARROCERIA, '00') END \"tpCar_341\",\n"
                                "  CASE WHEN %1 THEN VE.UF END \"uf_342\",\n"
                                "  CASE WHEN %1 AND VE.TIPO_PROPRIEDADE_VEICULO = 'T' AND VE.PROPRIETARIO_TIPO = 'F' THEN LPAD(REPLACE(REPLACE(REPLACE(REPLACE(VE.PROPRIETARIO_CPF_CNPJ, '.', ''), '/', ''), '-', ''), ' ', ''), 11, '0') END \"CPF_344\",\n"
                                "  CASE WHEN %1 AND VE.TIPO_PROPRIEDADE_VEICULO = 'T' AND VE.PROPRIETARIO_TIPO = 'J' THEN LPAD(REPLACE(REPLACE(REPLACE(REPLACE(VE.PROPRIETARIO_CPF_CNPJ, '.', ''), '/', ''), '-', ''), ' ', ''), 14, '0') END \"CNPJ_345\",\n"
                                "  CASE WHEN %1 AND VE.TIPO_PROPRIEDADE_VEICULO = 'T' THEN LPAD(VE.PROPRIETARIO_RNTRC, 8, '0') END \"RNTRC_346\",\n"
                                "  CASE WHEN %1 AND VE.TIPO_PROPRIEDADE_VEICULO = 'T' THEN VE.PROPRIETARIO_NOME END \"xNome_347\",\n"
                                "  CASE WHEN %1 AND VE.TIPO_PROPRIEDADE_VEICULO = 'T' THEN CASE WHEN UPPER(TRIM(VE.PROPRIETARIO_IE)) = 'ISENTO' THEN 'ISENTO' ELSE REPLACE(REPLACE(REPLACE(REPLACE(VE.PROPRIETARIO_IE, '.', ''), '/', ''), '-', ''), ' ', '') END END \"IE_348\",\n"
                                "  CASE WHEN %1 AND VE.TIPO_PROPRIEDADE_VEICULO = 'T' THEN VE.PROPRIETARIO_UF END \"UF_349\",\n"
                                "  CASE WHEN %1 AND VE.TIPO_PROPRIEDADE_VEICULO = 'T' THEN 2 END \"tpProp_350\",\n"
                                "  CASE WHEN NOT (%1) THEN 'PLACA' END \"xCampo_89\", CASE WHEN NOT (%1) THEN VE.PLACA END \"xTexto_90\",\n"
                                "  VE.ID_CTE_VEICULO \"ID_CTE_VEICULO\"\n"
                                "  FROM NORVA_FIS.CTE_VEICULO VE\n  JOIN NORVA_FIS.V_CTE V ON V.ID_CTE = VE.ID_CTE\n"
                                " WHERE VE.ID_CTE = :id_cte AND V.TIPO_CTE IN (0, 3) AND ROWNUM <= 4)\n"
                                " ORDER BY \"tpVeic_339\", \"ID_CTE_VEICULO\"")
                     .arg(antigo);
}

// The insurance: of the older layout; in 4.00 that of a CT-e OS (who answers for it, the
// insurer, the policy) and of a multimodal CT-e (the insurer with its CNPJ, the policy and the
// endorsement), the only ones the 4.00 layout has a place for.
QString seguroCTe()
{
    // Model 67 is the CT-e OS, which has its own rule here whatever the layout version.
    const QString os = QStringLiteral("V.MODELO_DOCUMENTO_FISCAL = '67'");
    // Leaves model 67 out, so a multimodal CT-e OS follows the OS rule and gets no insurer's CNPJ.
    const QString multimodal = QStringLiteral("V.MODAL = '06' AND NOT (%1) AND NOT %2").arg(QLatin1String(kAntigo), os);
    // The last condition lets in the three cases, and the CASEs then sort out their fields. A
    // multimodal 4.00 CT-e of type 0 gets the insurer, its CNPJ, the policy and the endorsement,
    // but no respSeg_299 and no vCarga_675. The insurer is joined from outside, so an insurance
    // without a registered insurer still gives its row.
    return QStringLiteral(
               "SELECT CASE WHEN %1 OR %2 THEN SG.RESPONSAVEL_SEGURO END \"respSeg_299\", SG.NOME_SEGURADORA \"xSeg_300\",\n"
               "       CASE WHEN %3 THEN SE.CNPJ END \"CNPJSeg_1863\", SG.NUMERO_APOLICE \"nApol_301\",\n"
               "       CASE WHEN V.TIPO_CTE = 0 AND NOT (%2) THEN SG.NUMERO_AVERBACAO END \"nAver_302\",\n"
               "       CASE WHEN %1 AND SG.VALOR_CARGA <> 0 THEN TO_CHAR(SG.VALOR_CARGA, 'FM9999999999990.00') END \"vCarga_675\", 0 \"ULTIMA\"\n"
               "  FROM NORVA_FIS.CTE_SEGURO SG\n  JOIN NORVA_FIS.V_CTE V ON V.ID_CTE = SG.ID_CTE\n"
               "  LEFT JOIN NORVA_FIS.SEGURADORA SE ON SE.ID_SEGURADORA = SG.ID_SEGURADORA\n"
               " WHERE SG.ID_CTE = :id_cte AND V.TIPO_CTE IN (0, 3) AND (%1 OR %2 OR %3)\n ORDER BY SG.ID_CTE_SEGURO")
        .arg(QLatin1String(kAntigo), os, multimodal);
}

// Lists the child groups in the order their blocks follow the CTe block in the text; moving an
// entry moves its blocks. Whether a group applies to this CT-e is decided by the WHERE of its
// query, so a group that does not apply returns no rows and writes nothing.
std::vector<Grupo> gruposCTe()
{
    // The same CT-e types as normal in tagsCTe.
    const QString normal = QStringLiteral("V.TIPO_CTE IN (0, 3)");
    const QString antigo = QLatin1String(kAntigo);
    // The service type splits the previous documents: with type 4 their keys go to
    // infCTeMultimodal, with type 3 to neither group, and otherwise to emiDocAnt. infCTeComp joins
    // two sources for a CT-e of type 1: the rows of CTE_COMPLEMENTO, with their id, and, from
    // version 4 on, the key in the CT-e itself, whose id is NULL. The toll vouchers in valePed
    // belong to the older layout, and the driver in moto changes form by layout as the vehicles
    // do.
    return {
        {"InfNFe", filhosDoc(kInfNFe, "1, 4, 55", "1, 2")},
        {"InfOutros", filhosDoc(kInfOutros, "0, 10, 99", "1")},
        {"Comp", QStringLiteral("SELECT SUBSTR(M.NOME_MATERIAL, 1, 15) \"xNome_231\", TO_CHAR(S.VALOR, 'FM9999999999990.00') \"vComp_232\", 0 \"ULTIMA\"\n"
                                "  FROM NORVA_FIS.CTE_SERVICO_COMPONENTE S\n"
                                "  JOIN NORVA_FIS.CTE_COMPONENTE_TRANSPORTE T ON T.ID_CTE_COMPONENTE_TRANSPORTE = S.ID_CTE_COMPONENTE_TRANSPORTE\n"
                                "  JOIN NORVA_MAT.MATERIAL M ON M.CODIGO_MATERIAL = T.CODIGO_MATERIAL\n"
                                "  JOIN NORVA_FIS.V_CTE V ON V.ID_CTE = S.ID_CTE\n"
                                " WHERE S.ID_CTE = :id_cte AND V.TIPO_CTE <> 1\n ORDER BY S.ID_CTE_SERVICO_COMPONENTE")},
        {"infQ", QStringLiteral("SELECT CA.CODIGO_UNIDADE_MEDIDA \"cUnid_274\", NVL(TM.TIPO_MEDIDA, CA.TIPO_MEDIDA) \"tpMed_275\",\n"
                                "       TO_CHAR(CA.QUANTIDADE, 'FM999999999990.0000') \"qCarga_276\", 0 \"ULTIMA\"\n"
                                "  FROM NORVA_FIS.CTE_CARGA CA\n"
                                "  JOIN NORVA_FIS.V_CTE V ON V.ID_CTE = CA.ID_CTE\n"
                                "  LEFT JOIN NORVA_FIS.V_CTE_TIPO_MEDIDA TM ON TM.CODIGO_UNIDADE_MEDIDA = CA.CODIGO_UNIDADE_MEDIDA\n"
                                " WHERE CA.ID_CTE = :id_cte AND ") + normal + QStringLiteral("\n ORDER BY CA.ID_CTE_CARGA")},
        {"seg", seguroCTe()},
        {"emiDocAnt", emissorAnterior()},
        {"infCTeMultimodal", docAnteriores("A.CHAVE_ACESSO \"ChCTeMultimodal_1415\", A.ID_CTE \"ID_CTE\"")
                                 .arg(QStringLiteral("NVL(V.TIPO_SERVICO, 0) = 4"))},
        {"infCTeComp", QStringLiteral("SELECT \"chave_467\", \"chCTE_1414\", \"ID_CTE_COMPLEMENTO\" FROM (\n"
                                      "  SELECT CC.CHAVE_ACESSO_COMPLEMENTO \"chave_467\", NULL \"chCTE_1414\", CC.ID_CTE_COMPLEMENTO \"ID_CTE_COMPLEMENTO\"\n"
                                      "    FROM NORVA_FIS.CTE_COMPLEMENTO CC JOIN NORVA_FIS.V_CTE V ON V.ID_CTE = CC.ID_CTE\n"
                                      "   WHERE CC.ID_CTE = :id_cte AND V.TIPO_CTE = 1\n"
                                      "  UNION\n"
                                      "  SELECT NULL, V.CHAVE_ACESSO_COMPLEMENTO, NULL FROM NORVA_FIS.V_CTE V\n"
                                      "   WHERE V.ID_CTE = :id_cte AND V.TIPO_CTE = 1 AND TO_NUMBER(SUBSTR(NVL(V.VERSAO_MODAL, '0'), 1, 1)) >= 4)")},
        {"valePed", QStringLiteral("SELECT LPAD(REPLACE(REPLACE(REPLACE(REPLACE(VP.CNPJ_FORNECEDOR, '.', ''), '/', ''), '-', ''), ' ', ''), 14, ' ') \"CNPJForn_1002\", VP.NUMERO_COMPROVANTE \"nCompra_1003\",\n"
                                   "       LPAD(REPLACE(REPLACE(REPLACE(REPLACE(VP.CNPJ_PAGAMENTO, '.', ''), '/', ''), '-', ''), ' ', ''), 14, ' ') \"CNPJPg_1004\", 0 \"ULTIMA\"\n"
                                   "  FROM NORVA_FIS.CTE_VALE_PEDAGIO VP\n  JOIN NORVA_FIS.V_CTE V ON V.ID_CTE = VP.ID_CTE\n"
                                   " WHERE VP.ID_CTE = :id_cte AND ") + normal + QStringLiteral(" AND ") + antigo},
        {"peri", QStringLiteral("SELECT PE.NUMERO_ONU \"nONU_1808\", PE.QUANTIDADE_EMBALAGENS \"qTotEmb_1809\",\n"
                                "       PE.QUANTIDADE_PRODUTO \"qTotProd_1810\", PE.UNIDADE \"uniAP_1811\", 0 \"ULTIMA\"\n"
                                "  FROM NORVA_FIS.CTE_PERIGOSO PE\n  JOIN NORVA_FIS.V_CTE V ON V.ID_CTE = PE.ID_CTE\n"
                                " WHERE PE.ID_CTE = :id_cte AND V.MODAL = '02' AND ") + normal + QStringLiteral("\n ORDER BY PE.ID_CTE_PERIGOSO")},
        {"cInfManu", QStringLiteral("SELECT MA.CODIGO \"cInfManu_1812\", 0 \"ULTIMA\"\n"
                                    "  FROM NORVA_FIS.CTE_MANUSEIO MA\n  JOIN NORVA_FIS.V_CTE V ON V.ID_CTE = MA.ID_CTE\n"
                                    " WHERE MA.ID_CTE = :id_cte AND V.MODAL = '02' AND ") + normal + QStringLiteral("\n ORDER BY MA.ID_CTE_MANUSEIO")},
        {"balsa", QStringLiteral("SELECT B.NOME \"xBalsa_1824\", 0 \"ULTIMA\"\n"
                                 "  FROM NORVA_FIS.CTE_BALSA B\n  JOIN NORVA_FIS.V_CTE V ON V.ID_CTE = B.ID_CTE\n"
                                 " WHERE B.ID_CTE = :id_cte AND V.MODAL = '03' AND ") + normal + QStringLiteral("\n ORDER BY B.ID_CTE_BALSA")},
        {"detCont", QStringLiteral("SELECT CO.NUMERO \"nCont_1828\", CO.ID_CTE_CONTEINER \"ID_CTE_CONTEINER\"\n"
                                   "  FROM NORVA_FIS.CTE_CONTEINER CO\n  JOIN NORVA_FIS.V_CTE V ON V.ID_CTE = CO.ID_CTE\n"
                                   " WHERE CO.ID_CTE = :id_cte AND V.MODAL = '03' AND ") + normal + QStringLiteral("\n ORDER BY CO.ID_CTE_CONTEINER")},
        {"ferroEnv", QStringLiteral("SELECT FE.CNPJ \"CNPJ_1847\", FE.CODIGO_INTERNO \"cInt_1848\", FE.INSCRICAO_ESTADUAL \"IE_1849\",\n"
                                    "       FE.RAZAO_SOCIAL \"xNome_1850\", FE.LOGRADOURO \"xLgr_1871\", FE.NUMERO \"nro_1872\",\n"
                                    "       FE.COMPLEMENTO \"xCpl_1873\", FE.BAIRRO \"xBairro_1874\", FE.CIDADE_CODIGO_IBGE \"cMun_1875\",\n"
                                    "       FE.CIDADE \"xMun_1876\", FE.CEP \"CEP_1877\", FE.UF \"UF_1878\", 0 \"ULTIMA\"\n"
                                    "  FROM NORVA_FIS.CTE_FERROVIA_ENVOLVIDA FE\n  JOIN NORVA_FIS.V_CTE V ON V.ID_CTE = FE.ID_CTE\n"
                                    " WHERE FE.ID_CTE = :id_cte AND V.MODAL = '04' AND ") + normal +
                         QStringLiteral("\n ORDER BY FE.ID_CTE_FERROVIA_ENVOLVIDA")},
        {"veic", veiculosCTe()},
        {"moto", QStringLiteral("SELECT CASE WHEN %1 THEN MO.NOME END \"xNome_354\",\n"
                                "       CASE WHEN %1 THEN LPAD(REPLACE(REPLACE(REPLACE(REPLACE(MO.CPF, '.', ''), '/', ''), '-', ''), ' ', ''), 11, '0') END \"CPF_355\",\n"
                                "       CASE WHEN NOT (%1) THEN 'MOTORISTA' END \"xCampo_89\", CASE WHEN NOT (%1) THEN MO.NOME END \"xTexto_90\",\n"
                                "       MO.ID_CTE_MOTORISTA \"ID_CTE_MOTORISTA\"\n"
                                "  FROM NORVA_FIS.CTE_MOTORISTA MO\n  JOIN NORVA_FIS.V_CTE V ON V.ID_CTE = MO.ID_CTE\n"
                                " WHERE MO.ID_CTE = :id_cte AND V.TIPO_CTE IN (0, 3)\n ORDER BY MO.ID_CTE_MOTORISTA")
                     .arg(antigo)},
    };
}

// The block's lines of the query's current row.
void bloco(QStringList& tx2, const QString& nome, data::DataSet& q)
{
    // Writes the row the query stands on and does not move it; stepping through the rows is the
    // caller's work. Blocks that hold other blocks cannot use this, as it closes the block at
    // once.
    tx2 << QStringLiteral("incluir") + nome;
    TF_eDoc_Gerenciador::escreverCamposTx2(tx2, q);
    tx2 << QStringLiteral("salvar") + nome;
}

// Closes the query when the scope ends, also when an exception leaves it. It holds a reference, so
// it must be declared after its query: locals are destroyed in reverse order, and the query is
// then still alive when Close is called.
struct Fecha {
    data::Query& q;
    ~Fecha() { q.Close(); }
};

// A container of a water CT-e: its number, then its seals and the NF-e it carries, inside it.
void conteiner(QStringList& tx2, double id, data::DataSet& q)
{
    // The block is opened and closed by hand, because the seals and documents have to stand
    // between its two marks. q must be on the container's row, and it is not moved.
    tx2 << QStringLiteral("incluirdetCont");
    TF_eDoc_Gerenciador::escreverCamposTx2(tx2, q);
    // The child blocks of a container, written in this order. The two document queries read the
    // same table and part it by the NF-e key: a row with a key goes to infNFeCont, one without to
    // infNFCont, and none to both.
    const std::pair<const char*, const char*> filhos[] = {
        {"lacre", "SELECT L.NUMERO \"nLacre_1829\", 0 \"ULTIMA\" FROM NORVA_FIS.CTE_CONTEINER_LACRE L\n"
                  " WHERE L.ID_CTE_CONTEINER = :id ORDER BY L.ID_CTE_CONTEINER_LACRE"},
        {"infNFeCont", "SELECT DC.NFE_CHAVE_ACESSO \"chave_1830\", 0 \"ULTIMA\" FROM NORVA_FIS.CTE_CONTEINER_DOCUMENTO DC\n"
                       " WHERE DC.ID_CTE_CONTEINER = :id AND DC.NFE_CHAVE_ACESSO IS NOT NULL ORDER BY DC.ID_CTE_CONTEINER_DOCUMENTO"},
        // A document without an NF-e key is a paper note, by its series and number.
        {"infNFCont", "SELECT DC.SERIE \"serie_1832\", DC.NUMERO \"nDoc_1833\",\n"
                      "       TO_CHAR(DC.UNIDADE_RATEADA, 'FM990.00') \"unidRat_1834\", 0 \"ULTIMA\"\n"
                      "  FROM NORVA_FIS.CTE_CONTEINER_DOCUMENTO DC\n"
                      " WHERE DC.ID_CTE_CONTEINER = :id AND DC.NFE_CHAVE_ACESSO IS NULL ORDER BY DC.ID_CTE_CONTEINER_DOCUMENTO"}};
    // A query object per child, closed at the end of its turn. Their parameter is the container's
    // id, not the CT-e's, so :id is what these texts must contain.
    for (const auto& [nome, texto] : filhos) {
        data::Query f(QStringLiteral("Data_Base"));
        const Fecha fecha{f};
        sql(f, QString::fromUtf8(texto));
        f.ParamByName(QStringLiteral("id")).SetAsFloat(id);
        f.Open();
        for (f.First(); !f.Eof(); f.Next()) bloco(tx2, QString::fromLatin1(nome), f);
    }
    tx2 << QStringLiteral("salvardetCont");
}

}  // namespace

// Writes the TX2 text of one CT-e into cte.CTe and its access key into cte.chave_acesso. The key
// is read first for the hash, then come the CTe block, the child groups, completarTx2CTe and the
// saving of the copy. It raises when the CT-e is not found or has no key. A failure later on
// leaves cte.CTe with the blocks written so far, so the text must not be used after an exception.
void TF_eDoc_Gerenciador::montarTx2CTe(TCTe& cte)
{
    // Starts from an empty list, so building the same CT-e again does not append to its earlier
    // text. This has to come before the reference below, which needs a list to point to.
    cte.CTe = QStringList();
    QStringList& tx2 = *cte.CTe;
    // A query already open is used as it is, so parameters changed since then are not read again
    // here.
    if (!Q_Parametros.Active()) {
        Q_Parametros.Close();
        Q_Parametros.Open();
    }
    // The hash binds the technician to this document's own key.
    QString chaveDoc;
    {
        // The key needs a query of its own: the hash is a parameter of the main query, so it must
        // be known before that one opens. The inner scope closes this query as soon as the key is
        // read.
        data::Query q(QStringLiteral("Data_Base"));
        const Fecha fecha{q};
        sql(q, QStringLiteral("SELECT CHAVE_ACESSO FROM NORVA_FIS.V_CTE WHERE ID_CTE = :id_cte"));
        q.ParamByName(QStringLiteral("id_cte")).SetAsFloat(cte.id_cte);
        q.Open();
        // With no row the key stays empty and the work goes on; the check after the main query is
        // what stops it.
        if (!q.IsEmpty()) chaveDoc = q.FieldByName(QStringLiteral("CHAVE_ACESSO")).AsString().trimmed();
    }
    const QString hash = hashCSRTNFe(chaveDoc);

    // Stays open until the method ends; the groups below use queries of their own.
    data::Query Q_TagsCTe(QStringLiteral("Data_Base"));
    const Fecha fechaCTe{Q_TagsCTe};
    sql(Q_TagsCTe, tagsCTe());
    Q_TagsCTe.ParamByName(QStringLiteral("id_cte")).SetAsFloat(cte.id_cte);
    data::Param& pHash = Q_TagsCTe.ParamByName(QStringLiteral("hashCSRT"));
    // An empty hash is bound as NULL. The two tests on :hashCSRT in tagsCTe then fail, and the
    // identifier and the hash are both left out, even if the company asks for them.
    if (hash.isEmpty()) pHash.Clear();
    else pHash.SetAsString(hash);
    Q_TagsCTe.Open();
    // Drops the letters CTe and keeps the 44 digits after them. In Oracle a NULL key joined to
    // 'CTe' gives just 'CTe', so a CT-e without a key comes out here as an empty string and is
    // refused on the next line, as is one that was not found.
    cte.chave_acesso = Q_TagsCTe.IsEmpty() ? QString() : Q_TagsCTe.FieldByName(QStringLiteral("id_3")).AsString().mid(3, 44);
    if (cte.chave_acesso.trimmed().isEmpty()) throw std::runtime_error("Atenção! A Chave de acesso não foi gerada corretamente!");
    // The query has not been moved since Open, so this writes its first row.
    bloco(tx2, QStringLiteral("CTe"), Q_TagsCTe);

    // Runs the groups one after another, each with its own query, closed before the next one
    // opens. Three names leave the common path: emiDocAnt and detCont hold blocks inside them, and
    // infCTeComp is followed by its components.
    for (const Grupo& g : gruposCTe()) {
        data::Query q(QStringLiteral("Data_Base"));
        const Fecha fecha{q};
        sql(q, g.texto);
        q.ParamByName(QStringLiteral("id_cte")).SetAsFloat(cte.id_cte);
        q.Open();
        const QString nomeGrupo = QLatin1String(g.nome);
        if (nomeGrupo == QLatin1String("emiDocAnt")) {
            // One issuer block, the first row's, holding every previous document's key.
            if (q.IsEmpty()) continue;
            // The other rows, if the keys have several issuers, are not visited.
            q.First();
            // Opened by hand so that the blocks of the keys fall inside it; the closing mark is
            // written after their loop.
            tx2 << QStringLiteral("incluiremiDocAnt");
            escreverCamposTx2(tx2, q);
            data::Query chaves(QStringLiteral("Data_Base"));
            const Fecha fechaChaves{chaves};
            // The condition must stay equal to the one in emissorAnterior, so that the issuer and
            // the keys are taken from the same documents. This text needs no join to the entities.
            sql(chaves, docAnteriores("A.CHAVE_ACESSO \"chCTe_1410\", A.ID_CTE \"ID_CTE\"")
                            .arg(QStringLiteral("NVL(V.TIPO_SERVICO, 0) NOT IN (3, 4)")));
            chaves.ParamByName(QStringLiteral("id_cte")).SetAsFloat(cte.id_cte);
            chaves.Open();
            for (chaves.First(); !chaves.Eof(); chaves.Next()) bloco(tx2, QStringLiteral("idDocAntEle"), chaves);
            tx2 << QStringLiteral("salvaremiDocAnt");
            // The rows of this group are done; going on would write them a second time as plain
            // blocks.
            continue;
        }
        for (q.First(); !q.Eof(); q.Next()) {
            // The name is set anew for each row, as rows of one group may go to different blocks.
            QString nomeLinha = nomeGrupo;
            // kInfNFe fills mod_605 for models other than 55 only. A paper note of model 1
            // therefore becomes an InfNF block, while an NF-e stays in InfNFe.
            if (nomeGrupo == QLatin1String("InfNFe") && !q.FieldByName(QStringLiteral("mod_605")).IsNull())
                nomeLinha = QStringLiteral("InfNF");
            // xCampo_89 is filled when the CT-e is not of the older layout. The vehicle or driver
            // is then an observation of the carrier: a 4.00 CT-e with two vehicles and a driver
            // gives three ObsCont blocks.
            if ((nomeGrupo == QLatin1String("veic") || nomeGrupo == QLatin1String("moto")) &&
                !q.FieldByName(QStringLiteral("xCampo_89")).IsNull())
                nomeLinha = QStringLiteral("ObsCont");
            if (nomeGrupo == QLatin1String("detCont")) {
                // conteiner writes the whole block, children included, so the common call below
                // has to be skipped.
                conteiner(tx2, q.FieldByName(QStringLiteral("ID_CTE_CONTEINER")).AsFloat(), q);
                continue;
            }
            bloco(tx2, nomeLinha, q);
            // Rows taken from CTE_COMPLEMENTO have an id and may have components. The row made
            // from the key in the CT-e itself has none, so no query is run for it.
            if (nomeGrupo == QLatin1String("infCTeComp") && q.FieldByName(QStringLiteral("ID_CTE_COMPLEMENTO")).AsFloat() > 0) {
                data::Query comp(QStringLiteral("Data_Base"));
                const Fecha fechaComp{comp};
                // The components belong to the complement and not to the CT-e, so the parameter is
                // the id of the row just written. They come after the closing mark of infCTeComp,
                // as blocks of their own and not inside it.
                sql(comp, QStringLiteral("SELECT M.NOME_MATERIAL \"xNome_471\", TO_CHAR(CC.VALOR, 'FM9999999999990.00') \"vComp_472\", 0 \"ULTIMA\"\n"
                                         "  FROM NORVA_FIS.CTE_COMPLEMENTO_COMPONENTE CC\n"
                                         "  JOIN NORVA_FIS.CTE_COMPONENTE_TRANSPORTE T ON T.ID_CTE_COMPONENTE_TRANSPORTE = CC.ID_CTE_COMPONENTE_TRANSPORTE\n"
                                         "  JOIN NORVA_MAT.MATERIAL M ON M.CODIGO_MATERIAL = T.CODIGO_MATERIAL\n"
                                         " WHERE CC.ID_CTE_COMPLEMENTO = :id_cte_complemento\n ORDER BY CC.ID_CTE_COMPLEMENTO_COMPONENTE"));
                comp.ParamByName(QStringLiteral("id_cte_complemento")).SetAsFloat(q.FieldByName(QStringLiteral("ID_CTE_COMPLEMENTO")).AsFloat());
                comp.Open();
                for (comp.First(); !comp.Eof(); comp.Next()) bloco(tx2, QStringLiteral("compComp"), comp);
            }
        }
    }
    // Called once all the blocks are in, and before the saving, so the stored copy also has
    // whatever it changes in the text.
    completarTx2CTe(cte);
    gravarTx2CTe(cte);
}

// Gives the text as it is built, with :id_cte and :hashCSRT still to be bound by whoever runs it.
QString TF_eDoc_Gerenciador::textoTagsCTe() { return tagsCTe(); }

// The same for the vehicles, where :id_cte is the one parameter.
QString TF_eDoc_Gerenciador::textoTagsCTeVeiculos() { return veiculosCTe(); }

// Stores the text in the CT-e's own row, replacing the one from an earlier run. It relies on
// montarTx2CTe having finished the text, and a failure is not reported to the caller in any way.
void TF_eDoc_Gerenciador::gravarTx2CTe(const TCTe& cte)
{
    try {
        data::Query q(QStringLiteral("Data_Base"));
        q.SQL.Add(" update norva_fis.cte ");
        q.SQL.Add("    set arquivo_tx2 = :tx2 ");
        q.SQL.Add("  where id_cte = :id_cte ");
        data::Param& p = q.ParamByName(QStringLiteral("tx2"));
        // The lines are joined with the two-character line end. A CT-e whose text was not built
        // writes an empty string over the stored one.
        p.SetAsString(cte.CTe ? cte.CTe->join(QStringLiteral("\r\n")) : QString());
        // Sent as long text, since the joined lines of a CT-e can outgrow a plain string
        // parameter. It is set after the value so that this type is the one that stands.
        p.DataType = data::FieldType::Memo;
        q.ParamByName(QStringLiteral("id_cte")).SetAsInteger(cte.id_cte);
        // No row with this id means no row changed; the count is not looked at.
        q.ExecSQL();
    } catch (const std::exception&) {
        // The text is a copy for reference; the CT-e goes on without it.
    }
}

}  // namespace edoc_manager
