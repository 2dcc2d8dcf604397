/*
 * Builds one connected shipment: a carrier and its romaneio, the notes loaded on it, the trip with
 * its people and vehicles, and the CT-e and freight letters issued for it. The rows are tied
 * together by arithmetic on ids more than by lookups: a note's id yields its outgoing note, and
 * its position in the romaneio yields its order. The CT-e loop relies on the same arithmetic to
 * reach the notes stored by the earlier loop, so both must change together. Notes come from
 * seedTx2VendaSimples and are then promoted from typing to authorised.
 */
#include "erp/seed/SeedViagem.h"

#include "erp/seed/SeedCTe.h"
#include "erp/seed/SeedImpressao.h"
#include "erp/seed/SeedTx2.h"

namespace erp {

namespace {

// Every entity shares one address in city 995001, which seedTx2 creates. The document is a Value
// and not text, so that the company's CGC can be passed on exactly as the query returned it.
void entidade(Connection& conn, int id, const char* nome, const Value& documento, const char* tipo, const char* fone)
{
    exec(conn, "INSERT INTO NORVA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, CGC_CPF, TIPO_ENTIDADE, ATIVA, LOGRADOURO, "
               "NUMERO_ENDERECO, BAIRRO, ID_CIDADE, CEP, FONE, INSCRICAO_ESTADUAL) "
               "VALUES (:1, :1, :2, :3, :4, 1, 'RODOVIA BR-163', '4200', 'ZONA RURAL', 995001, '13050000', :5, '123456789')",
         {Value(id), Value(nome), documento, Value(tipo), Value(fone)});
}

}  // namespace

// Needs company 1 and the cities and customer of seedTx2 in place. Parents are inserted before the
// rows that name them, and the statement order below keeps to that.
void seedViagem(Connection& conn)
{
    // Kept as stored, punctuation included, and written unchanged to the own-fleet entity, the
    // trip and the CT-e issuer, so a plain comparison with the company's CGC matches.
    const Value cnpj = scalar(conn, "SELECT CGC FROM NORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1");
    // Fills the sender address only when it is NULL, so one already configured survives.
    exec(conn, "UPDATE NORVA_FIS.EMPRESA SET MAIL_FATURAMENTO_SAIDA = 'faturamento@norva.com.br' "
               "WHERE CODIGO_EMPRESA = 1 AND MAIL_FATURAMENTO_SAIDA IS NULL");

    // The carrier of the romaneio, which wants its notes by e-mail.
    entidade(conn, 997003, "TRANSPORTADORA PANTANAL LTDA", Value("55666777000181"), "J", "6733221100");
    exec(conn, "INSERT INTO NORVA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) "
               "VALUES (997061, 997003, 'CO', 'expedicao@pantanal.com.br')");
    exec(conn, "INSERT INTO NORVA.PROCESSO_NOTIFICACAO (ID_PROCESSO_NOTIFICACAO, DESCRICAO, REMETENTE_DEFAULT) "
               "VALUES (53, 'FATURAMENTO - ROMANEIO TRANSPORTADORA', 'expedicao@norva.com.br')");
    // The body is bound as a parameter because it holds line breaks and many tags. The same tags
    // occur in both cases, as in <sequencial_romaneio> and <SEQUENCIAL_ROMANEIO>, so filling them
    // all takes a match that ignores case.
    exec(conn, "INSERT INTO NORVA.AUTO_TEXTO (ID_AUTO_TEXTO, ID_PROCESSO_NOTIFICACAO, ASSUNTO, MENSAGEM) VALUES (997050, 53, "
               "'Romaneio <sequencial_romaneio> - <RAZAO_SOCIAL_EMPRESA>', :1)",
         {Value("Prezados <razao_social_transportadora>,\r\n\r\nSeguem as notas do romaneio <SEQUENCIAL_ROMANEIO>, "
                "veículo <Placa_Veiculo>:\r\n\r\n<lista_dados_notas>\r\nAtenciosamente,\r\n<razao_social_empresa>")});
    // Joins the pieces above: the entity with its e-mail, the message text 997050 and the flag
    // that turns the sending on.
    exec(conn, "INSERT INTO NORVA_VEN.TRANSPORTADORA (SEQUENCIAL_TRANSPORTADORA, RAZAO_SOCIAL, CGC, UF, ID_ENTIDADE, "
               "ENVIAR_EMAIL_TRANSPORTADORA, ID_AUTO_TEXTO) "
               "VALUES (:1, 'TRANSPORTADORA PANTANAL LTDA', '55666777000181', 'MS', 997003, 1, 997050)",
         {Value(kViagemTransportadora)});

    // Romaneio 509: twelve authorised notes, each of its own order.
    exec(conn, "INSERT INTO NORVA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, NUMERO_ROMANEIO, CODIGO_EMPRESA, DATA_ROMANEIO, "
               "SEQUENCIAL_TRANSPORTADORA, PLACA_VEICULO) VALUES (:1, 509, 1, SYSDATE, :2, 'ABC1D23')",
         {Value(kViagemRomaneio), Value(kViagemTransportadora)});
    // Each pass makes one note whole: the sale in typing, its authorisation, the outgoing note and
    // last the XML. Position n fixes the ids, so the CT-e loop further down can find the first
    // notes again without a query.
    for (int n = 0; n < kViagemNotas; ++n) {
        const int id = kViagemPrimeiraNota + n;
        seedTx2VendaSimples(conn, id);
        // The protocol is a fixed prefix plus the last three digits of the id padded to five, so
        // an id ending in 007 gives 135260000900007, fifteen digits. The weights rise by 10 from
        // 1000.5, which makes each note distinguishable in a list.
        exec(conn, "UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = 'A', NUMERO_PROTOCOLO = :1, "
                   "DATA_AUTORIZACAO = TO_DATE('10/12/2026 11:00:00', 'dd/mm/yyyy hh24:mi:ss'), SEQUENCIAL_ROMANEIO = :2, "
                   "SEQUENCIAL_NOTA_SAIDA = :3, PESO_BRUTO = :4 WHERE ID_NOTA_FISCAL = :5",
             {Value(QStringLiteral("1352600009%1").arg(id % 1000, 5, 10, QLatin1Char('0'))), Value(kViagemRomaneio),
              Value(700000 + id), Value(1000.5 + 10 * n), Value(id)});
        // Mirrors the invoice by hand: id - 985000 is the number nota gave it and 240 is the total
        // of the simple sale. The outgoing note's id is 700000 plus the note id, the same value
        // just written to the invoice. The first note gets order 997101, used both as order and as
        // invoiced order.
        exec(conn, "INSERT INTO NORVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE, ESPECIE, "
                   "DATA_EMISSAO, VALOR_TOTAL, SITUACAO, ID_NOTA_FISCAL, SEQUENCIAL_PEDIDO, SEQUENCIAL_PEDIDO_FATURADO, REENTREGA) "
                   "VALUES (:1, 1, :2, '1', 'NFE', TO_DATE('10/12/2026', 'dd/mm/yyyy'), 240, 'I', :3, :4, :4, 0)",
             {Value(700000 + id), Value(id - 985000), Value(id), Value(997100 + n + 1)});
        // Called once the note, its item and its authorisation are stored, since it receives
        // nothing but the connection and the id. An empty result leaves ARQUIVO_NFE as it was and
        // the seed goes on.
        const QString xml = nfeProcDemo(conn, id);
        if (!xml.isEmpty())
            exec(conn, "UPDATE NORVA_NFE.NOTA_FISCAL SET ARQUIVO_NFE = :1 WHERE ID_NOTA_FISCAL = :2",
                 {Value(xml.toStdString()), Value(id)});
    }

    // The trip's people and things: its issuer, manager, driver, subcontractors, vehicles, fuel station.
    exec(conn, "INSERT INTO NORVA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, CGC_CPF, TIPO_ENTIDADE, ATIVA, LOGRADOURO, "
               "NUMERO_ENDERECO, BAIRRO, ID_CIDADE, CEP, FONE, INSCRICAO_ESTADUAL) "
               "SELECT 997005, 997005, RAZAO_SOCIAL, CGC, 'J', 1, LOGRADOURO, NUMERO_ENDERECO, BAIRRO, 995001, CEP, FONE, "
               "INSCRICAO_ESTADUAL FROM NORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1");
    entidade(conn, 997006, "CARLOS GERENTE DE FROTA", Value("98765432100"), "F", "6799887766");
    // The driver exists twice under number 997004, as an entity with his documents and as an
    // employee. The trip refers to the employee code, and the employee row leads back to the
    // entity.
    entidade(conn, 997004, "JOAO DA SILVA MOTORISTA", Value("12345678909"), "F", "6798765432");
    exec(conn, "UPDATE NORVA_VEN.ENTIDADE SET RG = '1234567', CNH = '01234567890', "
               "VALIDADE_CNH = TO_DATE('30/06/2028', 'dd/mm/yyyy'), PIS = '12345678901' WHERE ID_ENTIDADE = 997004");
    exec(conn, "INSERT INTO NORVA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, ID_ENTIDADE, ATIVO) "
               "VALUES (997004, 'JOAO DA SILVA MOTORISTA', 997004, 1)");
    entidade(conn, 997001, "TRANSPORTES RODOLIMA LTDA", Value("44555666000172"), "J", "6732324545");
    exec(conn, "UPDATE NORVA_VEN.ENTIDADE SET VALOR_ADIANTAMENTO = 500 WHERE ID_ENTIDADE = 997001");
    // The subcontractor is also a supplier, with the same number and CNPJ and a link back to the
    // entity; name and document are repeated literals and must agree.
    exec(conn, "INSERT INTO NORVA_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, CGC, UF, ID_CIDADE, ID_ENTIDADE) "
               "VALUES (997001, 'TRANSPORTES RODOLIMA LTDA', '44555666000172', 'SP', 995001, 997001)");
    // The own fleet: a carrier with the company's CNPJ.
    entidade(conn, 997002, "FROTA PROPRIA NORVA", cnpj, "J", "1932345678");
    // The station is a supplier without an entity. The fuelling orders point to its code, 997010.
    exec(conn, "INSERT INTO NORVA_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, CGC, UF, ID_CIDADE) "
               "VALUES (997010, 'POSTO ESTRADA REAL LTDA', '66777888000190', 'PR', 995002)");
    // Comes before the vehicles because the tractor names this diesel as its fuel; the trailer has
    // none and leaves CODIGO_MATERIAL unset.
    exec(conn, "INSERT INTO NORVA_MAT.MATERIAL (CODIGO_MATERIAL, NOME_MATERIAL, CODIGO_UNIDADE_MEDIDA, TIPO_MATERIAL) "
               "VALUES (997030, 'OLEO DIESEL S10', 'LT', 'M')");
    // The plate equals the one on the romaneio and on the CT-e vehicle row, so all three must be
    // changed together.
    exec(conn, "INSERT INTO NORVA_FRO.EQUIPAMENTO (ID_BEM, NUMERO_PLACA, ATIVO_INATIVO, DESCRICAO, MARCA, CIDADE_PLACA, UF_PLACA, "
               "CODIGO_MATERIAL) VALUES (997020, 'ABC1D23', 'A', 'CAVALO MECANICO', 'SCANIA R450', 'CAMPINAS', 'SP', 997030)");
    exec(conn, "INSERT INTO NORVA_FRO.EQUIPAMENTO (ID_BEM, NUMERO_PLACA, ATIVO_INATIVO, DESCRICAO, MARCA, CIDADE_PLACA, UF_PLACA) "
               "VALUES (997021, 'DEF4G56', 'A', 'SEMIRREBOQUE FRIGORIFICO', 'RANDON', 'CAMPINAS', 'SP')");

    // Trip 9701 of the romaneio, its driver and fuelling orders (the third one cancelled).
    exec(conn, "INSERT INTO NORVA_FIS.CTE_VIAGEM (ID_CTE_VIAGEM, CODIGO_EMPRESA, CPF_CNPJ, SEQUENCIAL_ROMANEIO, DATA_VIAGEM, "
               "FATURADA, SUBCONTRATACAO, ID_ENTIDADE_EMITENTE, ID_ENTIDADE_GERENTE, CODIGO_VEICULO, CODIGO_REBOQUE1) "
               "VALUES (:1, 1, :2, :3, SYSDATE, 1, 1, 997005, 997006, 997020, 997021)",
         {Value(kViagem), cnpj, Value(kViagemRomaneio)});
    exec(conn, "INSERT INTO NORVA_FIS.CTE_VIAGEM_MOTORISTA (ID_CTE_VIAGEM_MOTORISTA, ID_CTE_VIAGEM, CODIGO_FUNCIONARIO) "
               "VALUES (9791, :1, 997004)",
         {Value(kViagem)});
    // The second order gives no quantity and sets the fill-the-tank flag instead. A cancelled
    // order gets both date and user, the others neither. The tuples must share one type to form
    // the list, which is why whole quantities are written 300.0 and 0.0.
    for (const auto& [id, ordem, quantidade, completar, cancelada] :
         {std::tuple{9741, 5001, 300.0, 0, false}, std::tuple{9742, 5002, 0.0, 1, false}, std::tuple{9743, 5003, 150.0, 0, true}})
        exec(conn, "INSERT INTO NORVA_FIS.CTE_VIAGEM_ABASTECIMENTO (ID_CTE_VIAGEM_ABASTECIMENTO, ID_CTE_VIAGEM, "
                   "CODIGO_ORDEM_ABASTECIMENTO, CODIGO_FORNECEDOR, QUANTIDADE, COMPLETAR_TANQUE, DATA_CANCELAMENTO, "
                   "USUARIO_CANCELAMENTO) VALUES (:1, :2, :3, 997010, :4, :5, :6, :7)",
             {Value(id), Value(kViagem), Value(ordem), Value(quantidade), Value(completar),
              cancelada ? Value(QDateTime(QDate(2026, 12, 11), QTime(9, 0))) : Value(), cancelada ? Value("NORVA") : Value()});

    // The trip's CT-e, one per order; each order ships one of the romaneio's notes.
    const struct {
        // The CT-e and its freight letter, one letter for each CT-e.
        int id, carta;
        // 'A' for authorised or 'D' for still in typing; it decides whether protocol and
        // authorisation date are filled.
        const char* situacao;
        // Entity that carries the load: 997001 is the hired carrier, 997002 the own fleet, whose
        // document is the company's CNPJ.
        int subcontratado;
        // nullptr means no CIOT and is stored as an empty Value.
        const char* ciot;
        // Price of the service, from which the cargo value, the ICMS and the subcontracted amount
        // are computed.
        double valor;
    } ctes[] = {{kCTeCartaCiot, kCartaFreteCiot, "A", 997001, "123456789012", 2500},
                {kCTeCarta, kCartaFrete, "A", 997001, nullptr, 1800},
                {kCTeDigitacao, kCartaFreteDigitacao, "D", 997001, nullptr, 950.5},
                {kCTeFrota, kCartaFreteFrota, "A", 997002, nullptr, 700}};
    // Position of the CT-e in the table, which selects its note and order. The romaneio must hold
    // at least as many notes as there are entries here.
    int n = 0;
    for (const auto& c : ctes) {
        // The document number is what the id has above 9000, so the ids have to stay beyond that.
        const int numero = c.id - 9000;
        // Compares the text; a bare == between two char pointers would compare addresses.
        const bool autorizado = QLatin1String(c.situacao) == QLatin1String("A");
        // The key is stored for the CT-e in typing too, while protocol and authorisation date stay
        // empty for it. The cargo is valued at forty times the service, so 2500 carries 100000.
        exec(conn, "INSERT INTO NORVA_FIS.CTE (ID_CTE, CODIGO_EMPRESA, ESPECIE, SERIE, NUMERO_DOCUMENTO, SITUACAO, FORMA_EMISSAO, "
                   "TIPO_CTE, FECHADO, DOCUMENTO_MANUAL, CTE_IMPORTADO_TERCEIRO, DOCUMENTO_EMITIDO_FORA_SISTEMA, CPF_CNPJ_EMITENTE, "
                   "NOME_TOMADOR, DATA_EMISSAO, VALOR_PRESTACAO_SERVICO_TOTAL, VALOR_TOTAL_CARGA, CHAVE_ACESSO, NUMERO_PROTOCOLO, "
                   "DATA_AUTORIZACAO, TOMADOR_PAPEL, REMETENTE_RAZAO_SOCIAL, DESTINATARIO_RAZAO_SOCIAL, EMITENTE_ID_ENTIDADE, "
                   "SUBCONTRATADO_ID_ENTIDADE, OBSERVACOES_GERAIS) "
                   "VALUES (:1, 1, 'CTE', '1', :2, :3, 1, 0, 1, 0, 0, 0, :4, 'FRIGORIFICO BOM CORTE LTDA', "
                   "TO_DATE('10/12/2026 14:00:00', 'dd/mm/yyyy hh24:mi:ss'), :5, :6, :7, :8, :9, 3, "
                   "(SELECT RAZAO_SOCIAL FROM NORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1), 'FRIGORIFICO BOM CORTE LTDA', "
                   "997005, :10, 'CARGA REFRIGERADA A -18 GRAUS')",
             {Value(c.id), Value(numero), Value(c.situacao), cnpj, Value(c.valor), Value(c.valor * 40),
              Value(chaveCTeDemo(conn, numero)), autorizado ? Value(QStringLiteral("15326000000%1").arg(numero)) : Value(),
              autorizado ? Value(QDateTime(QDate(2026, 12, 10), QTime(14, 5))) : Value(), Value(c.subcontratado)});
        // The ICMS is 12% of the price, rounded to cents: 950.50 gives 114.06.
        exec(conn, "INSERT INTO NORVA_FIS.CTE_DADOS (ID_CTE, VERSAO_MODAL, MODELO_DOCUMENTO_FISCAL, CFOP, PRODUTO_PREDOMINANTE, "
                   "ICMS_CST, ICMS_BASE_CALCULO, ICMS_ALIQUOTA, ICMS_VALOR, VALOR_PRESTACAO_SERV_RECEBER, REGISTRO_CIOT) "
                   "VALUES (:1, '4.00', '57', '6352', 'CARNE BOVINA RESFRIADA', '00', :2, 12, ROUND(:2 * 0.12, 2), :2, :3)",
             {Value(c.id), Value(c.valor), c.ciot ? Value(c.ciot) : Value()});
        const int nota = kViagemPrimeiraNota + n;
        // Rebuilds the outgoing note and order ids with the formulas of the note loop, so the
        // third CT-e (n = 2) takes order 997103 and the third note. The CIOT is written here as
        // well as in CTE_DADOS and both come from the same field.
        exec(conn, "INSERT INTO NORVA_FIS.CTE_VIAGEM_PEDIDO (ID_CTE_VIAGEM, ID_PEDIDO, ID_CTE, SEQUENCIAL_NOTA_SAIDA, "
                   "REGISTRO_CIOT, VALOR_SEGURO, VALOR_PEDAGIO, VALOR_INSS, VALOR_SEST_SENAT, VALOR_IRRF) "
                   "VALUES (:1, :2, :3, :4, :5, 15, 42.5, 30, 12, 0)",
             {Value(kViagem), Value(997100 + n + 1), Value(c.id), Value(700000 + nota), c.ciot ? Value(c.ciot) : Value()});
        // The subcontractor receives 80% of the service price, 2000 for the CT-e of 2500, bound
        // once for both the total and the base amount.
        exec(conn, "INSERT INTO NORVA_FIS.CTE_CARTA_FRETE (SEQUENCIAL_CARTA_FRETE, ID_CTE, SERIE, NUMERO, TOTAL_SUBCONTRATACAO, "
                   "VALOR_SUBCONTRATACAO, QUANTIDADE_ENTREGUE, PERCENTUAL_TOLERANCIA, TIPO_TOLERANCIA, OUTROS_DESCONTOS) "
                   "VALUES (:1, :2, 1, :3, :4, :4, 24000, 0.5, 'P', 0)",
             {Value(c.carta), Value(c.id), Value(10000 + numero), Value(c.valor * 0.8)});
        // Advances only after every insert of this CT-e has used n.
        ++n;
    }

    // What the conference report of the CT-e in typing lists: a note and another document, two
    // service components and the vehicle.
    exec(conn, "INSERT INTO NORVA_FIS.CTE_DOCUMENTO (ID_CTE_DOCUMENTO, ID_CTE, MODELO, SERIE, NUMERO, DATA_EMISSAO, VALOR_TOTAL, "
               "NFE_CHAVE_ACESSO) SELECT 97131, :1, 55, '1', TO_CHAR(NUMERO_DOCUMENTO), DATA_EMISSAO, VALOR_TOTAL, CHAVE_ACESSO "
               "FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :2",
         {Value(kCTeDigitacao), Value(kViagemPrimeiraNota + 2)});
    // A document that is not an NF-e: it has a description and the issuer's document, here the
    // carrier's CNPJ, in place of an access key.
    exec(conn, "INSERT INTO NORVA_FIS.CTE_DOCUMENTO (ID_CTE_DOCUMENTO, ID_CTE, MODELO, SERIE, NUMERO, DATA_EMISSAO, VALOR_TOTAL, "
               "DESCRICAO, CPF_CNPJ_EMITENTE) VALUES (97132, :1, 99, '1', '4471', TO_DATE('09/12/2026', 'dd/mm/yyyy'), 310, "
               "'ROMANEIO DE CARGA PROPRIO', '55666777000181')",
         {Value(kCTeDigitacao)});
    // The two components add up to the price of this CT-e, 800 + 150.50 = 950.50, so a change to
    // that value in the table above has to be split again here.
    for (const auto& [id, material, nome, valor] :
         {std::tuple{9751, 997031, "FRETE PESO", 800.0}, std::tuple{9752, 997032, "PEDAGIO", 150.5}}) {
        // A component takes its name from a service material, so the material goes in first, then
        // the component, then its value on the CT-e.
        exec(conn, "INSERT INTO NORVA_MAT.MATERIAL (CODIGO_MATERIAL, NOME_MATERIAL, CODIGO_UNIDADE_MEDIDA, TIPO_MATERIAL) "
                   "VALUES (:1, :2, 'UN', 'S')",
             {Value(material), Value(nome)});
        exec(conn, "INSERT INTO NORVA_FIS.CTE_COMPONENTE_TRANSPORTE (ID_CTE_COMPONENTE_TRANSPORTE, CODIGO_MATERIAL) VALUES (:1, :2)",
             {Value(id), Value(material)});
        // :1 is bound to both the row's own id and the component id, which works because the two
        // tables are given the same numbers, 9751 and 9752.
        exec(conn, "INSERT INTO NORVA_FIS.CTE_SERVICO_COMPONENTE (ID_CTE_SERVICO_COMPONENTE, ID_CTE, ID_CTE_COMPONENTE_TRANSPORTE, "
                   "VALOR) VALUES (:1, :2, :1, :3)",
             {Value(id), Value(kCTeDigitacao), Value(valor)});
    }
    // The vehicle repeats the tractor's data, with the equipment id 997020 written as text in this
    // table.
    exec(conn, "INSERT INTO NORVA_FIS.CTE_VEICULO (ID_CTE_VEICULO, ID_CTE, CODIGO_EQUIPAMENTO, RENAVAM, PLACA, TARA, CAPACIDADE_KG, "
               "CAPACIDADE_M3, TIPO_PROPRIEDADE_VEICULO, TIPO_RODADO, TIPO_CARROCERIA, UF) "
               "VALUES (97133, :1, '997020', '12345678901', 'ABC1D23', 9800, 27000, 90, 'P', '03', '02', 'SP')",
         {Value(kCTeDigitacao)});

    // The demo's first trip ships the first outgoing note of romaneio 501.
    exec(conn, "UPDATE NORVA_FIS.CTE_VIAGEM_PEDIDO SET SEQUENCIAL_NOTA_SAIDA = (SELECT MIN(NS.SEQUENCIAL_NOTA_SAIDA) "
               "FROM NORVA_MAT.NOTA_SAIDA NS JOIN NORVA_NFE.NOTA_FISCAL N ON N.ID_NOTA_FISCAL = NS.ID_NOTA_FISCAL "
               "WHERE N.SEQUENCIAL_ROMANEIO = 1) WHERE ID_CTE_VIAGEM = 1");

    // The database user chooses whether a reprint counts.
    exec(conn, "INSERT INTO NORVA_FIS.PARAMETROS_USUARIO_2VIA (USUARIO) VALUES ('NORVA$ADMIN')");
}

}  // namespace erp
