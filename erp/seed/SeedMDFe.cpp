/*
 * Builds three demo road manifests (MDF-e, model 58) with their child records, and the employees a
 * driver can be chosen from. Helpers write the header, the loading places and the carried
 * documents, while seedMDFe inserts the remaining child rows directly under fixed ids. A header
 * goes in before its children, and an insurance or freight payment before the rows that hang on
 * it, since they refer to it by id. The first manifest is filled widely, the second covers the
 * contracting-party case and the third is kept small. Notes and CT-e are only referred to by key,
 * not created here.
 */
#include "erp/seed/SeedMDFe.h"

#include "erp/seed/SeedCTe.h"
#include "erp/seed/SeedChave.h"
#include "erp/seed/SeedTx2.h"

#include <QRegularExpression>

namespace erp {

// Builds the 44-digit access key: state 50 and year-month 2612, the CNPJ, model 58 with series
// 001, the nine-digit number, emission form 1, the numeric code and a check digit. These parts
// repeat what mdfe() writes in the header, so a change of series, emission form or issue month
// there has to be made here too.
QString chaveMDFeDemo(Connection& conn, int numero)
{
    QString cnpj = scalar(conn, "SELECT CGC FROM NORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1").toString();
    // The CNPJ may be stored with punctuation, and the key takes digits only.
    cnpj.remove(QRegularExpression(QStringLiteral("\\D")));
    // The fixed widths 6 + 14 + 5 + 9 + 1 leave eight places for the numeric code, making 43
    // digits before the check digit. Number 401 becomes 000000401.
    const QString base = QStringLiteral("502612") + cnpj.rightJustified(14, QLatin1Char('0')).right(14) +
                         QStringLiteral("58001") + QString::number(numero).rightJustified(9, QLatin1Char('0')) +
                         QStringLiteral("1") + codigoNumericoSeed(numero);
    // Modulo 11 check digit: the weights run from 2 to 9 starting at the rightmost digit and then
    // begin again at 2, so the ninth digit from the right weighs 2 once more.
    int soma = 0, peso = 2;
    for (int i = int(base.size()) - 1; i >= 0; --i) {
        soma += base[i].digitValue() * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    // A remainder of 4 gives 7. Remainders 0 and 1 would give 11 and 10, which do not fit one
    // digit, so they become 0.
    return base + QString::number(soma % 11 < 2 ? 0 : 11 - soma % 11);
}

namespace {

// Campo Grande, São Paulo and Campinas of the demo's cities.
constexpr int kCampoGrande = 1, kSaoPaulo = 6, kCampinas = 7;

// Writes one manifest header, with the issuer's data taken from company 1 and its city. The totals
// and document counts are the caller's figures; nothing here derives them from the documento()
// rows.
void mdfe(Connection& conn, int id, int numero, const char* ufFim, double valor, double peso, int ctes, int cts,
          int nfes, int nfs, const std::string& extra)
{
    const QString chave = chaveMDFeDemo(conn, numero);
    // An INSERT from a SELECT: if company 1 is absent or has no matching city, the join is empty
    // and no header is written, without an error from the statement. Placeholder :8 stands twice
    // for one bound value, the key, whose 44th character becomes the separate check digit column.
    exec(conn,
         "INSERT INTO NORVA_FIS.MDFE (ID_MDFE, CODIGO_EMPRESA, MODELO_CODIGO_DOCUMENTO, ESPECIE, SERIE, NUMERO_MDFE, "
         "SITUACAO_MDFE, SITUACAO_FECHAMENTO, FORMA_EMISSAO, EMITENTE_RAZAO_SOCIAL, DATA_EMISSAO, "
         "TOTAL_VALOR_MERCADORIA_TRANSP, QUANTIDADE_CTE, QUANTIDADE_CT, QUANTIDADE_NFE, QUANTIDADE_NF, QUANTIDADE_MDFE, "
         "QUANTIDADE_OUTROS, USUARIO_CRIACAO, CHAVE_ACESSO, CHAVE_ACESSO_DIGITO, TIPO_AMBIENTE, TIPO_EMITENTE, "
         "TIPO_TRANSPORTADOR, MODALIDADE_TRANSPORTE, PROCESSO_EMISSAO, PROCESSO_EMISSAO_VERSAO, UF_CARREGAMENTO_INICIAL, "
         "UF_DESCARREGAMENTO_FINAL, EMITENTE_CNPJ, EMITENTE_INSCRICAO_ESTADUAL, EMITENTE_NOME_FANTASIA, "
         "EMITENTE_LOGRADOURO, EMITENTE_NUMERO, EMITENTE_BAIRRO, EMITENTE_MUNICIPIO_CODIGO, EMITENTE_MUNICIPIO_NOME, "
         "EMITENTE_CEP, EMITENTE_UF, EMITENTE_UF_CODIGO_IBGE, EMITENTE_FONE, EMITENTE_EMAIL, TOTAL_UNIDADE_MEDIDA_CARGA, "
         "TOTAL_PESO_BRUTO_CARGA, TIPO_CARGA, PRODUTO_PREDOMINANTE, ID_CLASSIFICACAO_FISCAL, CEP_INICIAL, CEP_FINAL, "
         "RNTRC, VEICULO1_CODIGO, VEICULO1_PLACA, VEICULO1_TARA, VEICULO1_CAPACIDADE_KG, VEICULO1_CAPACIDADE_M3, "
         "VEICULO1_OUTRO_PROPRIETARIO, VEICULO1_TIPO_RODADO, VEICULO1_TIPO_CARROCERIA, VEICULO1_UF) "
         "SELECT :1, 1, '58', 'MDFE', '1', :2, 'D', 'F', 1, E.RAZAO_SOCIAL, "
         "TO_DATE('10/12/2026 10:00:00', 'dd/mm/yyyy hh24:mi:ss'), :3, :4, :5, :6, :7, 0, 0, 'NORVA$ADMIN', :8, "
         "TO_NUMBER(SUBSTR(:8, 44, 1)), 2, 2, NULL, 1, 0, 'NORVA 1.0', 'MS', :9, E.CGC, E.INSCRICAO_ESTADUAL, 'NORVA', "
         "E.LOGRADOURO, E.NUMERO_ENDERECO, E.BAIRRO, C.CODIGO_IBGE, C.DESCRICAO, '79.002-000', 'MS', 50, '6733214000', "
         "'fiscal@norva.com.br', '01', :10, 5, 'CARNE BOVINA CONGELADA', "
         "(SELECT MIN(ID_CLASSIFICACAO_FISCAL) FROM NORVA_FIS.CLASSIFICACAO_FISCAL), '79002-000', '01001-000', "
         "'12345', 'CAV01', 'ABC1D23', 14500, 30000, 90, 0, '03', '02', 'MS' "
         "  FROM NORVA_FIS.EMPRESA E JOIN NORVA_FIN.CIDADE C ON C.ID_CIDADE = E.ID_CIDADE WHERE E.CODIGO_EMPRESA = 1",
         {Value(id), Value(numero), Value(valor), ctes ? Value(ctes) : Value(0), Value(cts), Value(nfes), Value(nfs),
          Value(chave), Value(ufFim), Value(peso)});
    // `extra` is a ready-made SET list joined into the statement as it stands, so the caller must
    // quote its literals. It runs after the insert and can therefore replace a default, as
    // TIPO_TRANSPORTADOR goes from null to 'ETC'.
    if (!extra.empty()) exec(conn, "UPDATE NORVA_FIS.MDFE SET " + extra + " WHERE ID_MDFE = :1", {Value(id)});
}

// Copies the city's IBGE code and name into the loading place. An unknown `cidade` selects
// nothing, and then no row is added.
void carregamento(Connection& conn, int id, int mdfe, int cidade)
{
    exec(conn,
         "INSERT INTO NORVA_FIS.MDFE_LOCAL_CARREGAMENTO (ID_MDFE_LOCAL_CARREGAMENTO, ID_MDFE, MUNICIPIO_CODIGO, "
         "MUNICIPIO_NOME) SELECT :1, :2, CODIGO_IBGE, DESCRICAO FROM NORVA_FIN.CIDADE WHERE ID_CIDADE = :3",
         {Value(id), Value(mdfe), Value(cidade)});
}

// One carried document. The callers fill it by position, so changing the order of fields of the
// same type would still compile and put values in the wrong columns.
struct Documento {
    // `tipo` is 1 for a CT-e, referred to through `cte`, and 3 for an NF-e, referred to through
    // `nota`. `cidade` is the city's ID_CIDADE.
    int id, mdfe, tipo, cidade;
    Value nota, cte, chave, numero, serie, valor, cnpj;
};

// Stores the unloading city by its own id, unlike carregamento(), which copies the IBGE code and
// name. The issue date is fixed at two days before the manifest's.
void documento(Connection& conn, const Documento& d)
{
    exec(conn,
         "INSERT INTO NORVA_FIS.MDFE_DOCUMENTO (ID_MDFE_DOCUMENTO, ID_MDFE, MODELO_TIPO, MUNICIPIO_DESCARREGAMENTO_ID, "
         "ID_NOTA_FISCAL, ID_CTE, CHAVE_ACESSO, NUMERO_DOCUMENTO, SERIE, DATA_EMISSAO, VALOR_TOTAL_CARGA, EMITENTE_CNPJ) "
         "VALUES (:1, :2, :3, :4, :5, :6, :7, :8, :9, TO_DATE('08/12/2026', 'dd/mm/yyyy'), :10, :11)",
         {Value(d.id), Value(d.mdfe), Value(d.tipo), Value(d.cidade), d.nota, d.cte, d.chave, d.numero, d.serie, d.valor,
          d.cnpj});
}

}  // namespace

// The keys are fixed, so this is meant for a base that does not hold these rows yet. Child ids
// follow their manifest: 5801x for the first, 5802x for the second and 5803x for the third, and
// the same id may stand in several child tables.
void seedMDFe(Connection& conn)
{
    // The technical notes of the manifest's model, in force in both environments.
    for (const char* ambiente : {"P", "H"})
        for (const auto& [codigo, versao] :
             {std::pair{"2021.001", 1.01}, std::pair{"2021.002", 1.02}, std::pair{"2022.001", 1.0}})
            exec(conn, "INSERT INTO NORVA_PDV.NOTA_TECNICA_VIGENCIA (CODIGO, VERSAO, MODELO, AMBIENTE, DATA_VIGENCIA) "
                       "VALUES (:1, :2, '58', :3, TO_DATE('01/06/2022', 'dd/mm/yyyy'))",
                 {Value(codigo), Value(versao), Value(ambiente)});

    // The road manifest: a CT-e and two NF-e, and a paper NF, unloaded in São Paulo and Campinas.
    const int r = kMDFeRodoviario;
    // One CT-e and two NF-e are counted, matching the three documents added below. Trailer slots 2
    // and 4 are filled and slot 3 is left out, so whatever reads them meets a gap; the first
    // trailer has another owner with full details, the second has none. The \n puts a real line
    // break inside the complementary information.
    mdfe(conn, r, 401, "SP", 41010.5, 1500, 1, 0, 2, 0,
         "EMITENTE_COMPLEMENTO = 'SALA 2', INFORMACAO_COMPLEMENTAR = 'CARGA REFRIGERADA\nMANTER A -18 GRAUS', "
         "INFORMACAO_FISCO = 'REGIME ESPECIAL 123', CEAN = 'SEM GTIN', "
         "VEICULO2_CODIGO = 'REB01', VEICULO2_PLACA = 'XYZ9A87', VEICULO2_TARA = 7000, VEICULO2_CAPACIDADE_KG = 25000, "
         "VEICULO2_CAPACIDADE_M3 = 80, VEICULO2_OUTRO_PROPRIETARIO = 1, VEICULO2_PROPRIETARIO_TIPO = 'J', "
         "VEICULO2_PROPRIETARIO_CPF_CNPJ = '44555666000154', VEICULO2_PROPRIETARIO_RNTRC = '778899', "
         "VEICULO2_PROPRIETARIO_NOME = 'LOCADORA DE REBOQUES LTDA', VEICULO2_PROPRIETARIO_IE = '283456789', "
         "VEICULO2_PROPRIETARIO_UF = 'MS', VEICULO2_TIPO_CARROCERIA = '02', VEICULO2_UF = 'MS', "
         "VEICULO4_CODIGO = 'REB02', VEICULO4_PLACA = 'QWE4R56', VEICULO4_TARA = 6500, VEICULO4_CAPACIDADE_KG = 24000, "
         "VEICULO4_CAPACIDADE_M3 = 75, VEICULO4_OUTRO_PROPRIETARIO = 0, VEICULO4_TIPO_CARROCERIA = '02', VEICULO4_UF = 'MS'");
    // The same city is entered twice, giving two loading rows with one municipality code.
    carregamento(conn, 58011, r, kCampoGrande);
    carregamento(conn, 58012, r, kCampoGrande);
    // PR is a state crossed on the way; the end states MS and SP are held in the header.
    exec(conn, "INSERT INTO NORVA_FIS.MDFE_UF_PERCURSO (ID_MDFE_UF_PERCURSO, ID_MDFE, UF) VALUES (58011, :1, 'PR')",
         {Value(r)});
    // Campinas first: the municipalities come out by their code, whatever the entry order.
    documento(conn, {58013, r, 3, kCampinas, Value(kTx2VendaST), Value(), Value(), Value(), Value(), Value(), Value()});
    // A CT-e fills the fifth value's neighbour, `cte`, and leaves `nota` empty; the NF-e rows do
    // the reverse.
    documento(conn, {58011, r, 1, kSaoPaulo, Value(), Value(kCTeRodoviario), Value(), Value(), Value(), Value(), Value()});
    documento(conn, {58012, r, 3, kSaoPaulo, Value(kTx2Venda), Value(), Value(), Value(), Value(), Value(), Value()});
    for (const auto& [id, lacre] : {std::pair{58011, "LAC-0001"}, std::pair{58012, "LAC-0002"}})
        exec(conn, "INSERT INTO NORVA_FIS.MDFE_LACRE (ID_MDFE_LACRE, ID_MDFE, LACRE) VALUES (:1, :2, :3)",
             {Value(id), Value(r), Value(lacre)});
    for (const auto& [id, nome, cpf] : {std::tuple{58011, "JOAO DA SILVA", "12345678909"},
                                        std::tuple{58012, "PEDRO SOUZA", "98765432100"}})
        exec(conn, "INSERT INTO NORVA_FIS.MDFE_MOTORISTA (ID_MDFE_MOTORISTA, ID_MDFE, NOME, CPF) VALUES (:1, :2, :3, :4)",
             {Value(id), Value(r), Value(nome), Value(cpf)});
    // The voucher's 187.3 is the same amount as the first freight component below, so the two have
    // to change together.
    exec(conn,
         "INSERT INTO NORVA_FIS.MDFE_VALE_PEDAGIO (ID_MDFE_VALE_PEDAGIO, ID_MDFE, VALE_PEDAGIO_FORNECEDOR_CNPJ, "
         "VALE_PEDAGIO_RESPONSAVEL_CNPJ, VALE_PEDAGIO_NUM_COMPROVANTE, VALOR, TIPO, COMBINACAO_VEICULAR) "
         "VALUES (58011, :1, '11444777000161', (SELECT CGC FROM NORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1), "
         "'2026120001', 187.3, '01', 6)",
         {Value(r)});
    // A contracting party beside a toll voucher: not written.
    exec(conn, "INSERT INTO NORVA_FIS.MDFE_CONTRATANTE (ID_MDFE_CONTRATANTE, ID_MDFE, CNPJ_CONTRATANTE, NOME_CONTRATANTE) "
               "VALUES (58011, :1, '44555666000154', 'POSTO ESTRADA REAL LTDA')",
         {Value(r)});
    // Here the company itself is responsible for the insurance; the second manifest names the
    // contracting party instead.
    exec(conn,
         "INSERT INTO NORVA_FIS.MDFE_SEGURO (ID_MDFE_SEGURO, ID_MDFE, RESPONSAVEL_SEGURO, CNPJ_RESPONSAVEL, "
         "NOME_SEGURADORA, CNPJ_SEGURADORA, NUMERO_APOLICE) VALUES (58011, :1, 1, "
         "(SELECT CGC FROM NORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1), 'SEGURADORA CENTRAL', '33164021000100', 'AP-7781')",
         {Value(r)});
    // The middle endorsement number is three spaces, which Oracle keeps as a value other than
    // null, so a null test alone does not catch it. The 58011 in the statement is the insurance
    // row just inserted.
    for (const auto& [id, numero] : {std::pair{58011, "AV-0001"}, std::pair{58012, "   "}, std::pair{58013, "AV-0002"}})
        exec(conn, "INSERT INTO NORVA_FIS.MDFE_SEGURO_AVERBACAO (ID_MDFE_SEGURO_AVERBACAO, ID_MDFE_SEGURO, "
                   "NUMERO_AVERBACAO) VALUES (:1, 58011, :2)",
             {Value(id), Value(numero)});
    // The contract of 3200 adds up in two ways: components of 187.30 + 3012.70, and an advance of
    // 800 plus two instalments of 1200. A change to one amount needs the others adjusted to keep
    // this.
    exec(conn,
         "INSERT INTO NORVA_FIS.MDFE_PAGAMENTO_FRETE (ID_MDFE_PAGAMENTO_FRETE, ID_MDFE, ID_RESPONSAVEL_PAGAMENTO, "
         "VALOR_CONTRATO, TRANSPORTE_ALTO_DESEMPENHO, TIPO_PAGAMENTO, CHAVE_PIX, CODIGO_BANCO, AGENCIA, DIGITO_AGENCIA, "
         "VALOR_ADIANTAMENTO, PERMITE_ANTECIPAR_ADIANTAMENTO, ANTECIPACAO_PARCELA) "
         "VALUES (58011, :1, 995001, 3200, 1, 1, 'fretes@norva.com.br', '1', '1234', '5', 800, 1, 0)",
         {Value(r)});
    for (const auto& [id, tipo, valor] : {std::tuple{58011, 1, 187.3}, std::tuple{58012, 99, 3012.7}})
        exec(conn, "INSERT INTO NORVA_FIS.MDFE_COMPONENTES_PAG_FRETE (ID_MDFE_COMPONENTES_PAG_FRETE, "
                   "ID_MDFE_PAGAMENTO_FRETE, TIPO_COMPONENTE, VALOR_COMPONENTE) VALUES (:1, 58011, :2, :3)",
             {Value(id), Value(tipo), Value(valor)});
    // Entered out of order: the instalments are numbered by their due date.
    for (const auto& [id, vencimento, valor] : {std::tuple{58011, "10/01/2027", 1200.0}, std::tuple{58012, "26/12/2026", 1200.0}})
        exec(conn, "INSERT INTO NORVA_FIS.MDFE_PAGAMENTO_PRAZO (ID_MDFE_PAGAMENTO_PRAZO, ID_MDFE_PAGAMENTO_FRETE, "
                   "DATA_VENCIMENTO, VALOR_CONTRATO) VALUES (:1, 58011, TO_DATE(:2, 'dd/mm/yyyy'), :3)",
             {Value(id), Value(vencimento), Value(valor)});

    // The second: a CT-e and an NF-e, for a contracting party, paid in cash.
    const int c = kMDFeContratante;
    // Starts and ends in MS, so no crossed state is entered. The last argument replaces the null
    // carrier type that mdfe() writes.
    mdfe(conn, c, 402, "MS", 8900, 800.25, 1, 0, 1, 0, "TIPO_TRANSPORTADOR = 'ETC'");
    carregamento(conn, 58021, c, kCampoGrande);
    documento(conn, {58021, c, 1, kCampoGrande, Value(), Value(kCTeAereo), Value(), Value(), Value(), Value(), Value()});
    documento(conn, {58022, c, 3, kCampoGrande, Value(kTx2Combustivel), Value(), Value(), Value(), Value(), Value(),
                     Value()});
    exec(conn, "INSERT INTO NORVA_FIS.MDFE_MOTORISTA (ID_MDFE_MOTORISTA, ID_MDFE, NOME, CPF) "
               "VALUES (58021, :1, 'JOAO DA SILVA', '12345678909')",
         {Value(c)});
    // Without its responsible CNPJ the CIOT is not written and does not hide the party.
    exec(conn, "INSERT INTO NORVA_FIS.MDFE_CIOT (ID_MDFE_CIOT, ID_MDFE, REGISTRO_CIOT) VALUES (58021, :1, '123456789012')",
         {Value(c)});
    // Contract number and global value are filled here, while the first manifest's contracting
    // party leaves both empty.
    exec(conn,
         "INSERT INTO NORVA_FIS.MDFE_CONTRATANTE (ID_MDFE_CONTRATANTE, ID_MDFE, CNPJ_CONTRATANTE, NOME_CONTRATANTE, "
         "NUMERO_CONTRATO, VALOR_GLOBAL_CONTRATO) VALUES (58021, :1, '44555666000154', 'POSTO ESTRADA REAL LTDA', "
         "'CT-2026/15', 15000)",
         {Value(c)});
    exec(conn,
         "INSERT INTO NORVA_FIS.MDFE_SEGURO (ID_MDFE_SEGURO, ID_MDFE, RESPONSAVEL_SEGURO, CNPJ_RESPONSAVEL, "
         "NOME_SEGURADORA, CNPJ_SEGURADORA, NUMERO_APOLICE) VALUES (58021, :1, 5, '44555666000154', "
         "'SEGURADORA CENTRAL', '33164021000100', 'AP-7782')",
         {Value(c)});
    // The contract value is null, and there is no advance, PIX key or instalment; the amount
    // appears only in the component inserted next.
    exec(conn,
         "INSERT INTO NORVA_FIS.MDFE_PAGAMENTO_FRETE (ID_MDFE_PAGAMENTO_FRETE, ID_MDFE, ID_RESPONSAVEL_PAGAMENTO, "
         "VALOR_CONTRATO, TIPO_PAGAMENTO, CODIGO_BANCO, AGENCIA, DIGITO_AGENCIA) "
         "VALUES (58021, :1, 995001, NULL, 0, '237', '0456', '7')",
         {Value(c)});
    // The first 58021 is the component's own id, the second the payment it belongs to.
    exec(conn, "INSERT INTO NORVA_FIS.MDFE_COMPONENTES_PAG_FRETE (ID_MDFE_COMPONENTES_PAG_FRETE, ID_MDFE_PAGAMENTO_FRETE, "
               "TIPO_COMPONENTE, VALOR_COMPONENTE) VALUES (58021, 58021, 2, 450)");

    // A third manifest in typing for the document server's walks: sent there and then closed,
    // so that no closed manifest is ever typed or authorised again.
    const int v = kMDFeServidor;
    // Has no insurance, payment or contracting party: just a loading place, one document and a
    // driver.
    mdfe(conn, v, 403, "MS", 2100, 350, 0, 1, 0, 0, "TIPO_TRANSPORTADOR = 'ETC'");
    carregamento(conn, 58031, v, kCampoGrande);
    // An NF-e, not a paper note: a 3.00 manifest carries electronic documents only.
    documento(conn, {58031, v, 3, kCampoGrande, Value(kTx2Combustivel), Value(), Value(), Value(), Value(), Value(),
                     Value()});
    exec(conn, "INSERT INTO NORVA_FIS.MDFE_MOTORISTA (ID_MDFE_MOTORISTA, ID_MDFE, NOME, CPF) "
               "VALUES (58031, :1, 'JOAO DA SILVA', '12345678909')",
         {Value(v)});

    // The employees a driver is chosen from for an authorised manifest: two of the drivers'
    // function and a clerk, who is not offered.
    exec(conn, "UPDATE NORVA.CONFIG_NORVA SET CODIGO_FUNCAO_MOTORISTA = :1", {Value(kFuncaoMotorista)});
    // The clerk's function 3 must stay different from kFuncaoMotorista, or the clerk would count
    // as a driver too.
    for (const auto& [id, nome, cpf, funcao] :
         {std::tuple{kCondutorMDFe, "MARCOS PEREIRA MOTORISTA", "52998224725", kFuncaoMotorista},
          std::tuple{5812, "ANTONIO ALVES MOTORISTA", "39053344705", kFuncaoMotorista},
          std::tuple{5813, "ANA LIMA ESCRITURARIA", "11144477735", 3}}) {
        // The one id serves as entity id, entity code and, in the next insert, employee code. The
        // entity goes first because the employee row refers to it, and the CPF is stored only
        // here.
        exec(conn, "INSERT INTO NORVA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, CGC_CPF, TIPO_ENTIDADE, ATIVA) "
                   "VALUES (:1, :1, :2, :3, 'F', 1)",
             {Value(id), Value(nome), Value(cpf)});
        exec(conn, "INSERT INTO NORVA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, ID_ENTIDADE, ATIVO, CODIGO_FUNCAO) "
                   "VALUES (:1, :2, :1, 1, :3)",
             {Value(id), Value(nome), Value(funcao)});
    }
}

}  // namespace erp
