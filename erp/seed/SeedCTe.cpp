/*
 * Writes the demo CT-e straight into the tables: for each, one row in CTE, one in CTE_DADOS and
 * the child rows its case needs. seedCTe() drives the work: cte() builds the two main rows from
 * shared defaults and lays the overrides of the case over them, then documento() and plain inserts
 * hang the rest on the same ID_CTE. Numbers and access keys are computed from the id and the
 * company's own row, so a key can be worked out again without reading it back. Company 1, its
 * state and its city must already be in the database.
 */
#include "erp/seed/SeedCTe.h"

#include "erp/seed/SeedChave.h"

#include <QRegularExpression>

#include <string>

namespace erp {

// The digits depend on nothing but the number, so two calls for one CT-e agree. chaveCTeDemo()
// relies on that to give the same key each time.
QString codigoCTeDemo(int numero)
{
    // Drawn apart from the number: the authority refuses a code equal to it or trivial.
    return codigoNumericoSeed(numero);
}

// Joins state code (2 digits), year and month (4), CNPJ (14), model (2), series (3), number (9),
// emission form (1) and numeric code (8) into 43 digits, then adds the check digit to make 44. The
// fixed 2612 and 001 must agree with the issue date in December 2026 and the series '1' that cte()
// writes, or the key and its row would contradict each other.
QString chaveCTeDemo(Connection& conn, int numero, const char* modelo)
{
    const QString uf = scalar(conn, "SELECT CODIGO_ORGAO_SEFAZ FROM NORVA_MAT.ESTADO ES JOIN NORVA_FIS.EMPRESA E "
                                    "ON E.UF = ES.UF WHERE E.CODIGO_EMPRESA = 1").toString();
    QString cnpj = scalar(conn, "SELECT CGC FROM NORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1").toString();
    // Punctuation has to go before the padding: right(14) would otherwise cut real digits off the
    // front, and digitValue() gives -1 for a dot or a slash, which would spoil the check digit.
    cnpj.remove(QRegularExpression(QStringLiteral("\\D")));
    const QString base = uf.rightJustified(2, QLatin1Char('0')) + QStringLiteral("2612") +
                         cnpj.rightJustified(14, QLatin1Char('0')).right(14) + QLatin1String(modelo) + QStringLiteral("001") +
                         QString::number(numero).rightJustified(9, QLatin1Char('0')) + QStringLiteral("1") +
                         codigoCTeDemo(numero);
    // Modulo 11 check digit: the weights start at 2 on the rightmost digit and grow towards the
    // left.
    int soma = 0, peso = 2;
    for (int i = base.size() - 1; i >= 0; --i) {
        soma += base[i].digitValue() * peso;
        // After 9 the weight falls back to 2, so the ninth digit from the right weighs the same as
        // the first.
        peso = peso == 9 ? 2 : peso + 1;
    }
    // A remainder of 0 or 1 would give 11 or 10, which is two digits and a key of 45, so it
    // becomes 0. Otherwise a remainder of 4, for example, gives 7.
    return base + QString::number(soma % 11 < 2 ? 0 : 11 - soma % 11);
}

namespace {

// One CT-e of company 1 and its data; `extra` sets more CTE_DADOS columns ("COL = value, ...").
void cte(Connection& conn, int id, int tipo, const char* modelo, const char* modal, double prestacao, double carga,
         const std::string& extra)
{
    // Id 4601 becomes number 601. The complement below subtracts the same 4000 to find the road
    // CT-e's key, so the two must change together.
    const int numero = id - 4000;
    const QString chave = chaveCTeDemo(conn, numero, modelo);
    // CPF_CNPJ_EMITENTE takes the CGC just as the company row holds it, while the key carries it
    // stripped to digits.
    exec(conn,
         "INSERT INTO NORVA_FIS.CTE (ID_CTE, CODIGO_EMPRESA, ESPECIE, SERIE, NUMERO_DOCUMENTO, SITUACAO, FORMA_EMISSAO, "
         "TIPO_CTE, FECHADO, DOCUMENTO_MANUAL, CTE_IMPORTADO_TERCEIRO, DOCUMENTO_EMITIDO_FORA_SISTEMA, CPF_CNPJ_EMITENTE, "
         "NOME_TOMADOR, DATA_EMISSAO, VALOR_PRESTACAO_SERVICO_TOTAL, VALOR_TOTAL_CARGA, CHAVE_ACESSO, TOMADOR_PAPEL, "
         "REMETENTE_RAZAO_SOCIAL, DESTINATARIO_RAZAO_SOCIAL, OBSERVACOES_GERAIS) "
         "VALUES (:1, 1, 'CTe', '1', :2, 'D', 1, :3, 1, 0, 0, 0, (SELECT CGC FROM NORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1), "
         "'FRIGORIFICO CLIENTE SA', TO_DATE('10/12/2026 10:00:00', 'dd/mm/yyyy hh24:mi:ss'), :4, :5, :6, 0, "
         "'FRIGORIFICO CLIENTE SA', 'ATACADO DESTINO LTDA', :7)",
         {Value(id), Value(numero), Value(tipo), Value(prestacao), Value(carga), Value(chave),
          Value("CARGA REFRIGERADA\nMANTER A -18 GRAUS")});
    // The issuer's address comes from the joins, so a company without a matching ESTADO or CIDADE
    // row yields no CTE_DADOS row, and the updates that follow would match nothing. One bound
    // value serves :4 in three places: the amount receivable, the ICMS base and the 12% tax, so a
    // service of 1500 gets a tax of 180. CFOP stays null until the last statement of this
    // function.
    exec(conn,
         "INSERT INTO NORVA_FIS.CTE_DADOS (ID_CTE, VERSAO_MODAL, MODELO_DOCUMENTO_FISCAL, CFOP, CFOP_DESCRICAO, FUSO_HORARIO, "
         "TIPO_IMPRESSAO, TIPO_AMBIENTE, PROCESSO_EMISSAO_CTE, PROCESSO_EMISSAO_CTE_VERSAO, MODAL, TIPO_SERVICO, "
         "CIDADE_INI_CMUN, CIDADE_INI_XMUN, CIDADE_INI_UF, CIDADE_FIM_CMUN, CIDADE_FIM_XMUN, CIDADE_FIM_UF, RETIRA, "
         "EMITENTE_CNPJ, EMITENTE_INSCRICAO_ESTADUAL, EMITENTE_RAZAO_SOCIAL, EMITENTE_NOME_FANTASIA, EMITENTE_LOGRADOURO, "
         "EMITENTE_NUMERO, EMITENTE_BAIRRO, EMITENTE_CIDADE_CODIGO_IBGE, EMITENTE_CIDADE, EMITENTE_CEP, EMITENTE_UF, "
         "EMITENTE_UF_CODIGO_IBGE, EMITENTE_FONE, REGIME_TRIBUTARIO, REMETENTE_CNPJ, REMETENTE_INSCRICAO_ESTADUAL, "
         "REMETENTE_LOGRADOURO, REMETENTE_NUMERO, REMETENTE_BAIRRO, REMETENTE_CIDADE_CODIGO_IBGE, REMETENTE_CIDADE, "
         "REMETENTE_CEP, REMETENTE_UF, REMETENTE_PAIS_CODIGO_IBGE, REMETENTE_PAIS, REM_NAOCONTRIBUINTE_ICMS, "
         "DESTINATARIO_CNPJ, DESTINATARIO_INSCRI_ESTADUAL, DESTINATARIO_LOGRADOURO, DESTINATARIO_NUMERO, "
         "DESTINATARIO_BAIRRO, DESTINATARIO_CIDADE_COD_IBGE, DESTINATARIO_CIDADE, DESTINATARIO_CEP, DESTINATARIO_UF, "
         "DESTINATARIO_PAIS_CODIGO_IBGE, DESTINATARIO_PAIS, VALOR_PRESTACAO_SERV_RECEBER, ICMS_SIMPLES_NACIONAL, "
         "ICMS_CST, ICMS_BASE_CALCULO, ICMS_ALIQUOTA, ICMS_VALOR, PRODUTO_PREDOMINANTE, MRODO_RNTRC) "
         "SELECT :1, '4.00', :2, NULL, NULL, '-04:00', 1, 2, 0, 'NORVA 1.0', :3, 0, "
         "3106200, 'BELO HORIZONTE', 'MG', 3550308, 'SAO PAULO', 'SP', 1, "
         "E.CGC, E.INSCRICAO_ESTADUAL, E.RAZAO_SOCIAL, 'NORVA', E.LOGRADOURO, E.NUMERO_ENDERECO, E.BAIRRO, C.CODIGO_IBGE, "
         "UPPER(C.DESCRICAO), '79002000', E.UF, ES.CODIGO_ORGAO_SEFAZ, '6733214000', 3, '33444555000172', '0012345670012', "
         "'AV AMAZONAS', "
         "'2000', 'PRADO', 3106200, 'BELO HORIZONTE', '30411000', 'MG', 1058, 'BRASIL', 0, '44555666000133', "
         "'111222333444', 'RUA AUGUSTA', '500', 'CONSOLACAO', 3550308, 'SAO PAULO', '01305000', 'SP', 1058, 'BRASIL', "
         ":4, 0, '00', :4, 12, ROUND(:4 * 0.12, 2), 'CARNE BOVINA CONGELADA', '12345678' "
         "FROM NORVA_FIS.EMPRESA E JOIN NORVA_MAT.ESTADO ES ON ES.UF = E.UF "
         "JOIN NORVA_FIN.CIDADE C ON C.ID_CIDADE = E.ID_CIDADE WHERE E.CODIGO_EMPRESA = 1",
         {Value(id), Value(modelo), Value(modal), Value(prestacao)});
    // Runs after the insert so that the case wins over the defaults, and before the CFOP update,
    // which reads the states as overridden here. The air CT-e, for instance, cuts its base of 900
    // by 20% to 720, its tax from 108 to 86.4, and records the 21.6 between them as relieved. The
    // text is joined into the statement as SQL, so it must hold complete assignments with quoted
    // strings. An empty one is skipped because SET with nothing after it is a syntax error.
    if (!extra.empty()) exec(conn, "UPDATE NORVA_FIS.CTE_DADOS SET " + extra + " WHERE ID_CTE = :1", {Value(id)});
    // The authority's CFOP rule: a service begun outside the carrier's state is 5932/6932, one to
    // abroad 7358, any other 5353 within one state and 6353 between two.
    exec(conn,
         "UPDATE NORVA_FIS.CTE_DADOS SET "
         "CFOP = CASE WHEN CIDADE_FIM_UF = 'EX' THEN '7358' "
         "            WHEN CIDADE_INI_UF <> EMITENTE_UF THEN CASE WHEN CIDADE_INI_UF = CIDADE_FIM_UF THEN '5932' ELSE '6932' END "
         "            WHEN CIDADE_INI_UF = CIDADE_FIM_UF THEN '5353' ELSE '6353' END, "
         "CFOP_DESCRICAO = CASE WHEN CIDADE_FIM_UF <> 'EX' AND CIDADE_INI_UF <> EMITENTE_UF "
         "                      THEN 'PRESTACAO DE SERVICO DE TRANSPORTE INICIADA EM OUTRA UF' "
         "                      ELSE 'PRESTACAO DE SERVICO DE TRANSPORTE' END "
         "WHERE ID_CTE = :1",
         {Value(id)});
}

// An empty key is stored as NULL, leaving the document to be identified by its model, series and
// number. The dates are fixed around the CT-e's own: issued the day before it, delivery expected
// five days after it. Inside this function the parameter cte hides the function of that name.
void documento(Connection& conn, int id, int cte, int modelo, const QString& chave, const char* numero, double valor)
{
    exec(conn,
         "INSERT INTO NORVA_FIS.CTE_DOCUMENTO (ID_CTE_DOCUMENTO, ID_CTE, MODELO, SERIE, NUMERO, DATA_EMISSAO, VALOR_TOTAL, "
         "NFE_CHAVE_ACESSO, DATA_PREVISAO_ENTREGA) VALUES (:1, :2, :3, '1', :4, TO_DATE('09/12/2026', 'dd/mm/yyyy'), :5, :6, "
         "TO_DATE('15/12/2026', 'dd/mm/yyyy'))",
         {Value(id), Value(cte), Value(modelo), Value(numero), Value(valor), chave.isEmpty() ? Value() : Value(chave)});
}

}  // namespace

// The ids are literals, so this fits a database that doesn't hold these rows yet. Child ids count
// across the whole table and not per CT-e: CTE_CARGA uses 1 to 7 over six CT-e, and a new row
// needs the next free one.
void seedCTe(Connection& conn)
{
    exec(conn, "INSERT INTO NORVA_MAT.MATERIAL (CODIGO_MATERIAL, NOME_MATERIAL, CODIGO_UNIDADE_MEDIDA, TIPO_MATERIAL) "
               "VALUES (94601, 'FRETE PESO POR TONELADA', 'UN', 'S')");
    exec(conn, "INSERT INTO NORVA_MAT.MATERIAL (CODIGO_MATERIAL, NOME_MATERIAL, CODIGO_UNIDADE_MEDIDA, TIPO_MATERIAL) "
               "VALUES (94602, 'PEDAGIO', 'UN', 'S')");
    // Each component points at a service material, so the two materials go in first. The CT-e
    // below refer to the components by these ids, 1 for the freight and 2 for the toll.
    exec(conn, "INSERT INTO NORVA_FIS.CTE_COMPONENTE_TRANSPORTE (ID_CTE_COMPONENTE_TRANSPORTE, CODIGO_MATERIAL) VALUES (1, 94601)");
    exec(conn, "INSERT INTO NORVA_FIS.CTE_COMPONENTE_TRANSPORTE (ID_CTE_COMPONENTE_TRANSPORTE, CODIGO_MATERIAL) VALUES (2, 94602)");

    // Passes no overrides, so the defaults in cte() must stay right for a road CT-e. The cargo of
    // 85000 is the sum of the two notes below, 42000 and 43000, and the insurance row repeats it.
    cte(conn, kCTeRodoviario, 0, "57", "01", 1500, 85000, "");
    // The key has to match the rest of the row: its digits 7 to 20 are the sender's CNPJ that
    // cte() writes, and it carries number 700. The next one does the same with 701.
    documento(conn, 1, kCTeRodoviario, 55, QStringLiteral("31261233444555000172550010000007001000000010"), "700", 42000);
    documento(conn, 2, kCTeRodoviario, 55, QStringLiteral("31261233444555000172550010000007011000000015"), "701", 43000);
    // The components must add up to the service value given to cte(): 1420 and 80 make 1500. These
    // inserts name no columns, so they depend on the column order and count of the table.
    exec(conn, "INSERT INTO NORVA_FIS.CTE_SERVICO_COMPONENTE VALUES (1, :1, 1, 1420)", {Value(kCTeRodoviario)});
    exec(conn, "INSERT INTO NORVA_FIS.CTE_SERVICO_COMPONENTE VALUES (2, :1, 2, 80)", {Value(kCTeRodoviario)});
    exec(conn, "INSERT INTO NORVA_FIS.CTE_CARGA VALUES (1, :1, '01', 'KG', 12000)", {Value(kCTeRodoviario)});
    exec(conn, "INSERT INTO NORVA_FIS.CTE_CARGA VALUES (2, :1, '03', 'CAIXAS', 480)", {Value(kCTeRodoviario)});
    exec(conn, "INSERT INTO NORVA_FIS.CTE_VEICULO (ID_CTE_VEICULO, ID_CTE, PLACA, CAPACIDADE_KG, TIPO_PROPRIEDADE_VEICULO, "
               "TIPO_RODADO, UF) VALUES (1, :1, 'ABC1D23', 27000, 'P', '03', 'MG')", {Value(kCTeRodoviario)});
    exec(conn, "INSERT INTO NORVA_FIS.CTE_MOTORISTA VALUES (1, :1, 'JOSE DA SILVA', '123.456.789-09')", {Value(kCTeRodoviario)});
    // Its cargo insured by the issuer (responsibility 4) at an insurer endorsing at its service.
    exec(conn, "INSERT INTO NORVA_FIS.SEGURADORA (ID_SEGURADORA, NOME, CNPJ, UTILIZA_WEB_SERVICE, CODIGO_ATM, "
               "USUARIO_WEB_SERVICE, SENHA_WEB_SERVICE, BO_ENVIAR_AVERBACAO_PENDENTE, NUMERO_DIA_ENVIO) "
               "VALUES (:1, 'SEGURADORA CENTRAL', '33164021000100', 1, :2, :3, :4, 1, 30)",
         {Value(kSeguradoraDemo), Value(kAverbacaoCodigoAtm), Value(kAverbacaoUsuario), Value(kAverbacaoSenha)});
    // Names the insurer by ID_SEGURADORA, so that row has to be written before this one.
    exec(conn, "INSERT INTO NORVA_FIS.CTE_SEGURO (ID_CTE_SEGURO, ID_CTE, RESPONSAVEL_SEGURO, NOME_SEGURADORA, NUMERO_APOLICE, "
               "VALOR_CARGA, ID_SEGURADORA, SITUACAO_AVERBACAO) VALUES (:1, :2, 4, 'SEGURADORA CENTRAL', 'AP-7781', 85000, :3, 'P')",
         {Value(kSeguroCTeRodoviario), Value(kCTeRodoviario), Value(kSeguradoraDemo)});

    // Air: other documents carried, CST 20, its waybill, fare and a dangerous good.
    cte(conn, kCTeAereo, 0, "57", "02", 900, 12000,
        "ICMS_CST = '20', ICMS_ALIQUOTA_REDUCAO = 20, ICMS_BASE_CALCULO = 720, ICMS_VALOR = 86.4, "
        "VALOR_DESONERACAO_ICMS = 21.6, CODIGO_BENEFICIO_ICMS = 'MG800001', MRODO_RNTRC = NULL, "
        "MAEREO_NUMERO_MINUTA = '000123456', MAEREO_NUMERO_OCA = '12345678901', "
        "MAEREO_DATA_PREVISAO = TO_DATE('12/12/2026', 'dd/mm/yyyy'), MAEREO_DIMENSAO = '120X080X100', "
        "MAEREO_CLASSE_TARIFA = 'G', MAEREO_CODIGO_TARIFA = 'GE01', MAEREO_VALOR_TARIFA = 850");
    exec(conn, "INSERT INTO NORVA_FIS.CTE_PERIGOSO VALUES (1, :1, '1845', '4 CAIXAS', '80.000', 1)", {Value(kCTeAereo)});
    exec(conn, "INSERT INTO NORVA_FIS.CTE_MANUSEIO VALUES (1, :1, '01')", {Value(kCTeAereo)});
    exec(conn, "INSERT INTO NORVA_FIS.CTE_MANUSEIO VALUES (2, :1, '04')", {Value(kCTeAereo)});
    // Its cargo's quantity: every normal CT-e carries one.
    exec(conn, "INSERT INTO NORVA_FIS.CTE_CARGA VALUES (7, :1, '01', 'KG', 350)", {Value(kCTeAereo)});
    documento(conn, 3, kCTeAereo, 99, QString(), "DECL-88", 12000);
    documento(conn, 4, kCTeAereo, 10, QString(), "NFS-51", 500);
    // A single component carries the whole 900 of the service.
    exec(conn, "INSERT INTO NORVA_FIS.CTE_SERVICO_COMPONENTE VALUES (3, :1, 1, 900)", {Value(kCTeAereo)});

    // Water: previous documents of two issuers (the sender's and one known only by its key), CST 90 out of state.
    cte(conn, kCTeAquaviario, 0, "57", "03", 3100, 250000,
        "ICMS_CST = '90', CIDADE_INI_UF = 'SP', CIDADE_INI_CMUN = 3548500, CIDADE_INI_XMUN = 'SANTOS', "
        "ICMS_ALIQUOTA = 7, ICMS_BASE_CALCULO = 3100, ICMS_VALOR = 217, MRODO_RNTRC = NULL, "
        "MAQUAV_VALOR_PRESTACAO = 3100, MAQUAV_VALOR_AFRMM = 248, MAQUAV_NAVIO = 'NAVIO ESTRELA DO SUL', "
        "MAQUAV_NUMERO_VIAGEM = '4521', MAQUAV_DIRECAO = 'S', MAQUAV_IRIN = 'PP1234', MAQUAV_TIPO_NAVEGACAO = 1");
    exec(conn, "INSERT INTO NORVA_FIS.CTE_BALSA VALUES (1, :1, 'BALSA SANTOS I')", {Value(kCTeAquaviario)});
    exec(conn, "INSERT INTO NORVA_FIS.CTE_CONTEINER VALUES (1, :1, 'MSCU1234565')", {Value(kCTeAquaviario)});
    exec(conn, "INSERT INTO NORVA_FIS.CTE_CONTEINER_LACRE VALUES (1, 1, 'LAC-99871')");
    exec(conn, "INSERT INTO NORVA_FIS.CTE_CONTEINER_LACRE VALUES (2, 1, 'LAC-99872')");
    // The document belongs to container 1 and reaches the CT-e only through it, so the container
    // is inserted first.
    exec(conn, "INSERT INTO NORVA_FIS.CTE_CONTEINER_DOCUMENTO (ID_CTE_CONTEINER_DOCUMENTO, ID_CTE_CONTEINER, NFE_CHAVE_ACESSO) "
               "VALUES (1, 1, '35261233444555000172550010000007101000000011')");
    // And a paper note, by its series and number, in a container of its own: a container's
    // documents are either NF-e or paper notes.
    exec(conn, "INSERT INTO NORVA_FIS.CTE_CONTEINER VALUES (2, :1, 'TGHU7654321')", {Value(kCTeAquaviario)});
    exec(conn, "INSERT INTO NORVA_FIS.CTE_CONTEINER_DOCUMENTO (ID_CTE_CONTEINER_DOCUMENTO, ID_CTE_CONTEINER, SERIE, NUMERO, "
               "UNIDADE_RATEADA) VALUES (2, 2, '1', '4471', 12.5)");
    // Number 590 lies outside the 601 to 608 used by the CT-e seeded here, so this key can't
    // coincide with one of theirs.
    exec(conn, "INSERT INTO NORVA_FIS.CTE_DOCANTERIOR VALUES (1, :1, 0, :2)",
         {Value(kCTeAquaviario), Value(chaveCTeDemo(conn, 590))});
    // With the third value null, the issuer has to be read from the key itself, where digits 7 to
    // 20 hold 99888777000166.
    exec(conn, "INSERT INTO NORVA_FIS.CTE_DOCANTERIOR VALUES (2, :1, NULL, '35261299888777000166570010000012341000012340')",
         {Value(kCTeAquaviario)});
    exec(conn, "INSERT INTO NORVA_FIS.CTE_CARGA VALUES (3, :1, '02', 'TON', 25.5)", {Value(kCTeAquaviario)});

    // CT-e OS: model 67, the carriage of people (service 6), simple taxation, the taker named by itself.
    cte(conn, kCTeOS, 0, "67", "01", 640, 0,
        "TIPO_SERVICO = 6, ICMS_SIMPLES_NACIONAL = 1, REGIME_TRIBUTARIO = 1, TOMADOR_CNPJ = '55666777000144', "
        "TOMADOR_INSCRICAO_ESTADUAL = 'ISENTO', TOM_NAOCONTRIBUINTE_ICMS = 0, TOMADOR_LOGRADOURO = 'RUA DOS GUAJAJARAS', "
        "TOMADOR_NUMERO = '40', TOMADOR_BAIRRO = 'CENTRO', TOMADOR_CIDADE_CODIGO_IBGE = 3106200, "
        "TOMADOR_CIDADE = 'BELO HORIZONTE', TOMADOR_CEP = '30180100', TOMADOR_UF = 'MG', TOMADOR_PAIS_CODIGO_IBGE = 1058, "
        "TOMADOR_PAIS = 'BRASIL', TOMADOR_EMAIL = 'fretes@tomador.com.br', MRODO_RNTRC = NULL");
    // cte() writes 0 as TOMADOR_PAPEL for each CT-e, and its overrides reach only CTE_DADOS, so
    // the taker's role and name in CTE need an update of their own.
    exec(conn, "UPDATE NORVA_FIS.CTE SET TOMADOR_PAPEL = 4, TOMADOR_RAZAO_SOCIAL = 'TURISMO TOMADOR LTDA' WHERE ID_CTE = :1",
         {Value(kCTeOS)});
    // Replaces the frozen beef that cte() gives by default, which makes no sense for carrying
    // people. The CFOP doesn't depend on this column, so it can change after cte() has run.
    exec(conn, "UPDATE NORVA_FIS.CTE_DADOS SET PRODUTO_PREDOMINANTE = 'FRETAMENTO EVENTUAL DE ONIBUS' WHERE ID_CTE = :1",
         {Value(kCTeOS)});
    // Its passengers insured by the taker (responsibility 5, nothing for the issuer to endorse).
    exec(conn, "INSERT INTO NORVA_FIS.CTE_SEGURO (ID_CTE_SEGURO, ID_CTE, RESPONSAVEL_SEGURO, NOME_SEGURADORA, NUMERO_APOLICE) "
               "VALUES (:1, :1, 5, 'SEGURADORA CENTRAL', 'AP-9902')",
         {Value(kCTeOS)});

    // Rail (mutual traffic billed by the issuing railway), pipeline and multimodal.
    cte(conn, kCTeFerroviario, 0, "57", "04", 5200, 310000,
        "MRODO_RNTRC = NULL, MFERROV_TIPO_TRAFEGO = 2, MFERROV_RESPONSAVEL_FATURAMENTO = 1, MFERROV_FERROVIA_EMITENTE = 1, "
        "MFERROV_VALOR_FRETE = 5200, MFERROV_FLUXO = 'FLX-0042'");
    exec(conn, "INSERT INTO NORVA_FIS.CTE_CARGA VALUES (4, :1, '02', 'TON', 60)", {Value(kCTeFerroviario)});
    // Mutual traffic involves a second railway, so this row names the partner with its own CNPJ
    // and address.
    exec(conn, "INSERT INTO NORVA_FIS.CTE_FERROVIA_ENVOLVIDA (ID_CTE_FERROVIA_ENVOLVIDA, ID_CTE, CNPJ, CODIGO_INTERNO, RAZAO_SOCIAL, "
               "LOGRADOURO, NUMERO, BAIRRO, CIDADE_CODIGO_IBGE, CIDADE, CEP, UF) VALUES (1, :1, '66777888000155', 'FP01', "
               "'FERROVIA PARCEIRA SA', 'AV FERROVIARIA', '10', 'CENTRO', 3550308, 'SAO PAULO', '01001000', 'SP')",
         {Value(kCTeFerroviario)});
    // The tariff and the cargo below explain the service value: 14400 litres at 0.125 make 1800.
    // Change one and the others have to follow.
    cte(conn, kCTeDutoviario, 0, "57", "05", 1800, 95000,
        "MRODO_RNTRC = NULL, MDUTO_VALOR_TARIFA = 0.125, MDUTO_DATA_INICIO = TO_DATE('10/12/2026', 'dd/mm/yyyy'), "
        "MDUTO_DATA_FIM = TO_DATE('14/12/2026', 'dd/mm/yyyy')");
    exec(conn, "INSERT INTO NORVA_FIS.CTE_CARGA VALUES (5, :1, '04', 'LITROS', 14400)", {Value(kCTeDutoviario)});
    // The cargo value of 180000 appears again in this CT-e's insurance row, and the two should
    // stay equal.
    cte(conn, kCTeMultimodal, 0, "57", "06", 4400, 180000,
        "MRODO_RNTRC = NULL, MMULTIMODAL_COTM = 'COTM-2026-0077', MMULTIMODAL_NEGOCIAVEL = 0");
    exec(conn, "INSERT INTO NORVA_FIS.CTE_CARGA VALUES (6, :1, '01', 'KG', 9000)", {Value(kCTeMultimodal)});
    // Insured by the taker at the demo insurer, whose CNPJ the multimodal group names.
    exec(conn, "INSERT INTO NORVA_FIS.CTE_SEGURO (ID_CTE_SEGURO, ID_CTE, RESPONSAVEL_SEGURO, NOME_SEGURADORA, NUMERO_APOLICE, "
               "NUMERO_AVERBACAO, VALOR_CARGA, ID_SEGURADORA) VALUES (:1, :1, 5, 'SEGURADORA CENTRAL', 'AP-7781', 'AV-4608', 180000, :2)",
         {Value(kCTeMultimodal), Value(kSeguradoraDemo)});

    // Complement of the road CT-e's value.
    cte(conn, kCTeComplemento, 1, "57", "01", 120, 0, "");
    // The key is worked out again from number 601 and the default model 57, and equals the stored
    // one as long as the road CT-e is seeded with that model and company 1 keeps its CNPJ and
    // state. It is a bound value, which the override text of cte() can't take, hence the separate
    // update.
    exec(conn, "UPDATE NORVA_FIS.CTE_DADOS SET CHAVE_ACESSO_COMPLEMENTO = :1 WHERE ID_CTE = :2",
         {Value(chaveCTeDemo(conn, kCTeRodoviario - 4000)), Value(kCTeComplemento)});
    exec(conn, "INSERT INTO NORVA_FIS.CTE_SERVICO_COMPONENTE VALUES (4, :1, 1, 120)", {Value(kCTeComplemento)});
}

}  // namespace erp
