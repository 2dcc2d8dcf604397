/*
 * Fills the demo database with what company 1 needs to talk to outside services: the API rows and
 * resource paths, the company settings that point at them, and the customers, products, loads,
 * orders and notes to send. seedIntegracoes works service by service, and later blocks reuse or
 * complete earlier rows, such as customer, vehicle and driver 9301, so the order of the blocks
 * matters. seedVendaCartao then turns order 9301 into a card sale and needs those rows in place.
 * Rows are tied by fixed keys, many of them 9301, and the same number can stand for quite
 * different things from table to table.
 */
#include "erp/seed/SeedIntegracoes.h"
#include "erp/seed/SeedTx2.h"

#include <tuple>

namespace erp {

// Company 1 and its NORVA_VEN.PARAMETROS row must exist beforehand, since they are changed by
// UPDATE, which passes silently when it matches no row. Most keys are literals, so a second run on
// the same database would insert the same ones again.
void seedIntegracoes(Connection& conn) {
    // The card checkout API: its credentials are the demo acquirer's test client.
    exec(conn, "INSERT INTO NORVA_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL, USUARIO, SENHA) "
               "VALUES (40, 'Checkout Cartao Demo', 'https://127.0.0.1/api', 'demo-cliente', 'demo-segredo-checkout')");
    // Resource keys count up from here through the three inserts below: 401 to 405 for the links,
    // 406 to 408 for the orders and 409 for the token. The increment comes before the value is
    // used, so 400 itself is not taken. Despite its name, the STORED_PROCEDURE column holds the
    // path of the resource.
    int id = 400;
    for (const char* r : {"CriarLinkPagamento", "AtualizarLinkPagamento", "ConsultarLinkPagamento", "ExcluirLinkPagamento",
                          "ConsultarPagamentoIDLink"})
        exec(conn, "INSERT INTO NORVA_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, NOME_RECURSO, "
                   "STORED_PROCEDURE) VALUES (:1, 40, :2, 'links')",
             {Value(++id), Value(r)});
    for (const char* r : {"ConsultarPagamentoCheckoutOrderNumber", "CapturarTransacao", "CancelarTransacao"})
        exec(conn, "INSERT INTO NORVA_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, NOME_RECURSO, "
                   "STORED_PROCEDURE) VALUES (:1, 40, :2, 'orders')",
             {Value(++id), Value(r)});
    exec(conn, "INSERT INTO NORVA_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, NOME_RECURSO, "
               "STORED_PROCEDURE) VALUES (:1, 40, 'Token', 'token')",
         {Value(++id)});
    // Ties this payment type to API 40. Order 9301 below carries the type, which leads from the
    // order to the card service.
    exec(conn, "INSERT INTO NORVA_FIN.ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, DESCRICAO, TIPO, TIPO_INTEGRACAO_API, "
               "ID_INTEGRACAO_API) VALUES (9301, 'CARTAO DE CREDITO - LINK', 'CT', 1, 40)");

    // The traceability service of company 1.
    exec(conn, "UPDATE NORVA_VEN.PARAMETROS SET INTEGRA_SAFE_TRACE = 1, URL_SAFE_TRACE = 'https://127.0.0.1/safetrace', "
               "USUARIO_SAFE_TRACE = 'demo-rastreio', SENHA_SAFE_TRACE = 'demo-segredo-rastreio', "
               "DESTINATARIO_SAFE_TRACE = 'rastreabilidade@empresa.example' WHERE CODIGO_EMPRESA = 1");
    // The same number stands in CODIGO_SIF of batches 9301 and 9302 below, so the boxes and the
    // quarter they came from both carry the company's own SIF.
    exec(conn, "UPDATE NORVA_FIS.EMPRESA SET SIF = '2345' WHERE CODIGO_EMPRESA = 1");

    // Later blocks complete this customer by UPDATE with its address, type, coordinates and credit
    // settings instead of adding a new one. ATIVO_SAFE_TRACE is set here and left out for
    // customers 9302 and 9303 further down.
    exec(conn, "INSERT INTO NORVA_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, CGC, ATIVO_SAFE_TRACE) "
               "VALUES (9301, 'CASA DE CARNES BOA MESA LTDA', '11222333000181', 1)");
    // The key 9301 and the product code 931 differ; the rows below refer to the key.
    exec(conn, "INSERT INTO NORVA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO_FATURAMENTO, "
               "CODIGO_UNIDADE_MEDIDA) VALUES (9301, 931, 'CONTRA FILE BOVINO CX 20KG', 'KG')");
    exec(conn, "INSERT INTO NORVA_VEN.PRODUTO_EAN (SEQUENCIAL_PRODUTO, CODIGO_EMPRESA, PADRAO, EAN) "
               "VALUES (9301, 1, '13', '7891000930012')");
    exec(conn, "INSERT INTO NORVA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, NUMERO_ROMANEIO, CODIGO_EMPRESA, DATA_ROMANEIO) "
               "VALUES (9301, 9301, 1, TRUNC(SYSDATE))");
    // Brings load, customer and card payment type together. The order number is 50000 plus the
    // key, here 59301, and the order's note takes the same number; the later loads keep to this
    // scheme.
    exec(conn, "INSERT INTO NORVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, SITUACAO, "
               "DATA_EMISSAO, SEQUENCIAL_ROMANEIO, ID_ESPECIE_COBRANCA, DATA_ENTREGA) "
               "VALUES (9301, 59301, 1, 9301, 'D', TRUNC(SYSDATE), 9301, 9301, TRUNC(SYSDATE) + 3)");
    // PESO_EXPEDIDO is the sum of the two boxes below, 20.10 + 20.05 = 40.15, so a change to a box
    // weight has to be made here too. VALOR_TOTAL equals the 1580 of the order's note.
    exec(conn, "INSERT INTO NORVA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, QUANTIDADE, "
               "QUANTIDADE_EXPEDIDA, PESO_EXPEDIDO, EXPEDIDO, VALOR_TOTAL) VALUES (93011, 9301, 9301, 40, 40, 40.15, 1, 1580)");
    exec(conn, "INSERT INTO NORVA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, CODIGO_SIF, DATA_ABATE, ID_PALETE) "
               "VALUES (9301, 2345, TRUNC(SYSDATE) - 4, 12)");
    // The list takes its element type from the first pair, which is why that one spells it out and
    // the second can be bare braces. The box keys come from the sequence, unlike the fixed keys
    // around them. The dates run in step: slaughter four days ago, deboning three, these boxes
    // two.
    for (const auto& [caixa, peso] : {std::pair<const char*, double>{"7891000930011", 20.10}, {"7891000930028", 20.05}})
        exec(conn, "INSERT INTO NORVA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, ID_LOTE, NUMERO_CAIXA, "
                   "SEQUENCIAL_PRODUTO, PESO, QUANTIDADE, DATA_PRODUCAO, LIBERADO) "
                   "VALUES (NORVA_VEN.SQ_ITEM_PEDIDO_LOTE.NEXTVAL, 93011, 9301, :1, 9301, :2, 1, TRUNC(SYSDATE) - 2, 1)",
             {Value(caixa), Value(peso)});
    // seedVendaCartao later changes this total from 1580 to 240 and links the row to an NF-e.
    exec(conn, "INSERT INTO NORVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE, DATA_EMISSAO, "
               "CODIGO_CLIENTE, VALOR_TOTAL, SEQUENCIAL_PEDIDO) VALUES (9301, 1, 59301, '1', TRUNC(SYSDATE), 9301, 1580, 9301)");

    // The animal behind the boxes: a quarter of a heifer slaughtered at company 1, deboned
    // into production table 9301, which made the boxes' batch.
    exec(conn, "UPDATE NORVA_PCP.LOTE_ENTRADA SET ID_TABELA_PCP = 9301 WHERE ID_LOTE_ENTRADA = 9301");
    // The way back from a box is batch 9301, this table, the weighing with the same table, batch
    // 9302, the quartering, the slaughter record, its lot, and the cattle purchase order with its
    // farm and owner. A missing link ends the trace at that point.
    exec(conn, "INSERT INTO NORVA_PCP.TABELA_PCP (ID_TABELA_PCP, CODIGO_EMPRESA, OPERACAO, DATA_CRIACAO) "
               "VALUES (9301, 1, 'D', TRUNC(SYSDATE) - 3)");
    exec(conn, "INSERT INTO NORVA_VEN.ENTIDADE (ID_ENTIDADE, NOME, CGC_CPF, TIPO_ENTIDADE) "
               "VALUES (9301, 'ANTONIO CRIADOR DE GADO', '52998224725', 'F')");
    exec(conn, "INSERT INTO NORVA_PEC.PROPRIEDADE_RURAL (ID_PROPRIEDADE_RURAL, ID_ENTIDADE, DESCRICAO, NIRF, NUMERO_CAR) "
               "VALUES (9301, 9301, 'FAZENDA SANTA LUZIA', '7654321', 'MT-5103-0001')");
    // Owner, farm, reception and slaughter lot meet in this row: the reception and the lot both
    // point here and not at one another.
    exec(conn, "INSERT INTO NORVA_PEC.ORDEM_COMPRA_GADO (ID_ORDEM_COMPRA_GADO, ID_ENTIDADE_PROPRIETARIO, ID_PROPRIEDADE_RURAL) "
               "VALUES (9301, 9301, 9301)");
    exec(conn, "INSERT INTO NORVA_PEC.RECEPCAO_GADO (ID_RECEPCAO_GADO, ID_ORDEM_COMPRA_GADO, NOTA_PRODUTOR, NUMERO_GTA) "
               "VALUES (9301, 9301, 1207, 448811)");
    // The slaughter date stands in this lot, in the slaughter record and in batch 9301, four days
    // ago in all three; a change to one has to be made in the others.
    exec(conn, "INSERT INTO NORVA_PEC.LOTE_ABATE (ID_LOTE_ABATE, DATA_ABATE, SEQUENCIA, ID_ORDEM_COMPRA_GADO, CODIGO_EMPRESA) "
               "VALUES (9301, TRUNC(SYSDATE) - 4, 1, 9301, 1)");
    exec(conn, "INSERT INTO NORVA_PEC.ESPECIE_GADO (ID_ESPECIE_GADO, DESCRICAO, GRUPO) VALUES (9301, 'NOVILHA', 'BOVINO')");
    exec(conn, "INSERT INTO NORVA_PEC.QUALIDADE_CARCACA (ID_QUALIDADE_CARCACA, DESCRICAO) VALUES (9301, 'MEDIANA')");
    exec(conn, "INSERT INTO NORVA_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE, DATA_ABATE, ID_LOTE_ABATE, SEQUENCIAL_ABATE, SEXO, "
               "QTDE_DENTES, PESO_1, PESO_2, ID_QUALIDADE_CARCACA, ID_ESPECIE_GADO) "
               "VALUES (9301, TRUNC(SYSDATE) - 4, 9301, 7, 'F', 2, 121.4, 120.9, 9301, 9301)");
    exec(conn, "INSERT INTO NORVA_PCP.FAMILIA_PRODUCAO (ID_FAMILIA_PRODUCAO, DESCRICAO) VALUES (9301, 'TRASEIRO')");
    // A second batch, for the quarter that went into deboning; batch 9301 is what came out. It has
    // no production table of its own, and the weighing below supplies that link.
    exec(conn, "INSERT INTO NORVA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, CODIGO_SIF) VALUES (9302, 2345)");
    exec(conn, "INSERT INTO NORVA_PCP.QUARTEIO (ID_QUARTEIO, ID_REGISTRO_ABATE, BANDA, ID_LOTE_ENTRADA, ID_FAMILIA_PRODUCAO) "
               "VALUES (9301, 9301, 1, 9302, 9301)");
    // Joins the two halves of the trace: batch 9302 on the animal's side and table 9301 on the
    // side of the boxes.
    exec(conn, "INSERT INTO NORVA_PEC.PESAGEM_DESOSSA (ID_PESAGEM_DESOSSA, ID_LOTE_ENTRADA, ID_TABELA_PCP, DATA_PESAGEM, PESO) "
               "VALUES (9301, 9302, 9301, TRUNC(SYSDATE) - 3, 60.2)");

    // Trip monitoring of company 1: PathFind (route 4401) for its loads, and the ApisulLog
    // service's console row; the demo host points both at its fakes. Load 9302 goes to
    // PathFind, load 9303 to ApisulLog.
    exec(conn, "INSERT INTO NORVA_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL, USUARIO, SENHA, DOMINIO) "
               "VALUES (50, 'PathFind Demo', 'https://127.0.0.1/pathfind', 'demo-pathfind', 'demo-segredo-pathfind', 'OP-DEMO')");
    // Keys 501 to 506. Three of the names share the release path, and the two that differ by one
    // letter are separate rows, so both spellings can be found.
    id = 500;
    for (const auto& [r, caminho] : {std::pair<const char*, const char*>{"Authenticate", "/auth"},
                                     {"confirmarCarregamento", "/routes/loading"},
                                     {"consultarliberacaoViagem", "/routes/:idRoute/release"},
                                     {"liberarViagem", "/routes/:idRoute/release"},
                                     {"consultaliberacaoViagem", "/routes/:idRoute/release"},
                                     {"reverterliberacaoViagem", "/routes/:idRoute/revert"}})
        exec(conn, "INSERT INTO NORVA_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, NOME_RECURSO, "
                   "STORED_PROCEDURE) VALUES (:1, 50, :2, :3)",
             {Value(++id), Value(r), Value(caminho)});
    exec(conn, "INSERT INTO NORVA_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL, USUARIO, SENHA, TOKEN) "
               "VALUES (51, 'ApisulLog Demo', 'https://127.0.0.1/apisul/', 'demo-apisul', 'demo-segredo-apisul', '7301')");
    // Key 511 is written out, not counted, which leaves 507 to 510 free. The URL of API 51 ends in
    // a slash and this path starts without one, the reverse of API 50; in both cases one slash
    // stands between the two parts.
    exec(conn, "INSERT INTO NORVA_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, NOME_RECURSO, "
               "STORED_PROCEDURE) VALUES (511, 51, 'SMP', 'ApisulLog.Integracao.SMP.svc')");
    // The CNPJ is read from company 1's own row, so it equals the registered one when the data is
    // seeded and is not written twice.
    exec(conn, "UPDATE NORVA_VEN.PARAMETROS SET LAYOUT_INTEGRACAO = 'P', ID_API_CARGA_PATHFIND = 50, ID_API_APISUL = 51, "
               "CNPJ_EMBARCADOR_APISULLOG = (SELECT CGC FROM NORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1) WHERE CODIGO_EMPRESA = 1");
    exec(conn, "INSERT INTO NORVA_VEN.TIPO_OPERACAO_TRANSP (ID_TIPO_OPERACAO_TRANSP, DESCRICAO, CODIGO_INTEGRACAO_APISULLOG) "
               "VALUES (9301, 'DISTRIBUICAO REFRIGERADA', 14)");
    // Loads 9302 to 9305 use this vehicle. Its fleet type 3 gets its TIPO_FROTA row in the route
    // planning block further down.
    exec(conn, "INSERT INTO NORVA_FRO.EQUIPAMENTO (ID_BEM, CODIGO_EQUIPAMENTO, NUMERO_PLACA, ATIVO_INATIVO, TIPO_FROTA, RASTREADOR, "
               "ID_FABRICANTE, ID_TIPO_COMUNICACAO, CODIGO_RODADO) VALUES (9301, 9301, 'RTA-4B21', 'A', 3, 'SAT-77120', 12, 2, '01')");
    exec(conn, "INSERT INTO NORVA_VEN.ENTIDADE (ID_ENTIDADE, NOME, CGC_CPF, TIPO_ENTIDADE) "
               "VALUES (9302, 'JOAO CARLOS MOTORISTA', '39053344705', 'F')");
    // Employee and entity keys are one apart: employee 9301 is entity 9302, because entity 9301 is
    // the owner of the cattle. The loads refer to the employee key.
    exec(conn, "INSERT INTO NORVA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, ID_ENTIDADE) VALUES (9301, 'JOAO CARLOS MOTORISTA', 9302)");
    // The customer was inserted without an address, which the loads from here on deliver to. The
    // city is taken from company 1's row, so no city key is written here.
    exec(conn, "UPDATE NORVA_FIN.CLIENTE SET ENDERECO = 'RUA DOS FRIGORIFICOS', NUMERO = '210', CEP = '78000000', UF = 'MT', "
               "ID_CIDADE = (SELECT ID_CIDADE FROM NORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1) WHERE CODIGO_CLIENTE = 9301");
    // Two loads alike but for their keys, so that both services have one to themselves. The load's
    // key serves for its order and its note as well, and 50000 + 9302 = 59302 becomes the order
    // and note number.
    for (int romaneio : {9302, 9303}) {
        // The departure is split over two columns: the day in DATA_SAIDA and the time, as text, in
        // HORARIO_SAIDA.
        exec(conn, "INSERT INTO NORVA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, NUMERO_ROMANEIO, CODIGO_EMPRESA, DATA_ROMANEIO, CODIGO_VEICULO, "
                   "CODIGO_MOTORISTA, SEQUENCIAL_TRANSPORTADORA, DATA_SAIDA, HORARIO_SAIDA, OBSERVACOES, ID_TIPO_OPERACAO_TRANSP) "
                   "VALUES (:1, :1, 1, TRUNC(SYSDATE), 9301, 9301, 1, TRUNC(SYSDATE) + 1, '05:30:00', 'CARGA REFRIGERADA', 9301)",
             {Value(romaneio)});
        // The monitoring route and its point are held by the order, not by the load, and both
        // orders get the same ones.
        exec(conn, "INSERT INTO NORVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, SITUACAO, "
                   "DATA_EMISSAO, SEQUENCIAL_ROMANEIO, ROTA_MONITORAMENTO_ID, ROTA_MONITORAMENTO_POI) "
                   "VALUES (:1, :2, 1, 9301, 'D', TRUNC(SYSDATE), :1, 4401, 'CD-CUIABA')",
             {Value(romaneio), Value(50000 + romaneio)});
        exec(conn, "INSERT INTO NORVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE, DATA_EMISSAO, "
                   "CODIGO_CLIENTE, VALOR_TOTAL, SEQUENCIAL_PEDIDO) VALUES (:1, 1, :2, '1', TRUNC(SYSDATE), 9301, 2890.4, :1)",
             {Value(romaneio), Value(50000 + romaneio)});
    }

    // Trafegus for company 1 (access code 347): load 9304, a load like the two above with a
    // delivery assistant, is sent there by the demo host.
    exec(conn, "INSERT INTO NORVA_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL, USUARIO, SENHA, DOMINIO) "
               "VALUES (52, 'Trafegus Demo', 'https://127.0.0.1/trafegus', 'demo-trafegus', 'demo-segredo-trafegus', '347')");
    // Keys 521 to 532. The Buscar paths end in a slash where the Enviar paths do not, and the last
    // two names share one path. The text is stored as written, so these details matter.
    id = 520;
    for (const auto& [r, caminho] : {std::pair<const char*, const char*>{"Authenticate", "/"},
                                     {"BuscarVeiculo", "/veiculos/"},
                                     {"EnviarVeiculo", "/veiculos"},
                                     {"BuscarMotorista", "/motoristas/"},
                                     {"EnviarMotorista", "/motoristas"},
                                     {"BuscarAjudante", "/ajudantes/"},
                                     {"EnviarAjudante", "/ajudantes"},
                                     {"BuscarTransportador", "/transportadores/"},
                                     {"EnviarTransportador", "/transportadores"},
                                     {"InserirViagem", "/viagens"},
                                     {"AtualizarViagem", "/viagens/:id_viagem/status"},
                                     {"cancelarViagem", "/viagens/:id_viagem/status"}})
        exec(conn, "INSERT INTO NORVA_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, NOME_RECURSO, "
                   "STORED_PROCEDURE) VALUES (:1, 52, :2, :3)",
             {Value(++id), Value(r), Value(caminho)});
    // Adds to the settings row without touching the ids of APIs 50 and 51 set above, so company 1
    // has all three trip services configured at once.
    exec(conn, "UPDATE NORVA_VEN.PARAMETROS SET ID_API_CARGA_TRAFEGUS = 52, CODIGO_PGR_PADRAO = 12 WHERE CODIGO_EMPRESA = 1");
    exec(conn, "INSERT INTO NORVA_VEN.ENTIDADE (ID_ENTIDADE, NOME, CGC_CPF, TIPO_ENTIDADE) "
               "VALUES (9303, 'MARCOS AJUDANTE DE ENTREGA', '11144477735', 'F')");
    // Employee 9302 is entity 9303. The load below names the assistant by the employee key, in
    // CODIGO_ENTREGADOR.
    exec(conn, "INSERT INTO NORVA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, ID_ENTIDADE) VALUES (9302, 'MARCOS AJUDANTE DE ENTREGA', 9303)");
    // Unlike loads 9302 and 9303, this one has no transport operation type, and its order has a
    // loading position instead of a monitoring route.
    exec(conn, "INSERT INTO NORVA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, NUMERO_ROMANEIO, CODIGO_EMPRESA, DATA_ROMANEIO, CODIGO_VEICULO, "
               "CODIGO_MOTORISTA, CODIGO_ENTREGADOR, SEQUENCIAL_TRANSPORTADORA, DATA_SAIDA, HORARIO_SAIDA, OBSERVACOES) "
               "VALUES (9304, 9304, 1, TRUNC(SYSDATE), 9301, 9301, 9302, 1, TRUNC(SYSDATE) + 1, '05:30:00', 'CARGA REFRIGERADA')");
    exec(conn, "INSERT INTO NORVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, SITUACAO, "
               "DATA_EMISSAO, SEQUENCIAL_ROMANEIO, ORDEM_CARREGAMENTO) VALUES (9304, 59304, 1, 9301, 'D', TRUNC(SYSDATE), 9304, 1)");
    exec(conn, "INSERT INTO NORVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE, DATA_EMISSAO, "
               "CODIGO_CLIENTE, VALOR_TOTAL, SEQUENCIAL_PEDIDO) VALUES (9304, 1, 59304, '1', TRUNC(SYSDATE), 9301, 1875.3, 9304)");

    // Ravex for company 1: load 9305 with two orders of customer 9301, one at its own address
    // and one at its distribution centre, each with an authorised NF-e and its items. The demo
    // host sends it over Ravex's REST API (console API 53) and over its SOAP trip service (the
    // service settings below; the host sets the address).
    exec(conn, "INSERT INTO NORVA_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL, USUARIO, SENHA) "
               "VALUES (53, 'Ravex Demo', 'https://127.0.0.1/ravex', 'demo-ravex', 'demo-segredo-ravex')");
    // Keys 541 to 548; the route planning block adds more resources to API 53 from 550 on. The
    // parts that start with a colon mark ids, and the paths nest: a delivery needs its trip, a
    // note its delivery, and the items their note.
    id = 540;
    for (const auto& [r, caminho] :
         {std::pair<const char*, const char*>{"Authenticate", "/token"},
          {"localizarViagemFaturadaIdentificador", "/viagens-faturadas/identificador/"},
          {"enviarViagemFaturada", "/viagens-faturadas"},
          {"localizarEntrega", "/viagens-faturadas/:id_viagem_monitoramento/entregas/ponto-referencia/:id_integracao_ravex_pedido"},
          {"enviarEntregas", "/viagens-faturadas/:id_viagem_monitoramento/entregas"},
          {"enviarNotasFiscais", "/viagens-faturadas/:id_viagem_monitoramento/entregas/:id_entrega_monitoramento/notas-fiscais"},
          {"enviarItensNotasFiscais", "/viagens-faturadas/:id_viagem_monitoramento/entregas/:id_entrega_monitoramento/notas-fiscais/"
                                      ":id_integracao_monitoramento_nota/itens"},
          {"cancelarViagemFaturada", "/viagens-faturadas/:id_viagem_monitoramento/cancelar"}})
        exec(conn, "INSERT INTO NORVA_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, NOME_RECURSO, "
                   "STORED_PROCEDURE) VALUES (:1, 53, :2, :3)",
             {Value(++id), Value(r), Value(caminho)});
    // The service has two sets of access data: the REST one is in API 53, and the WEB_SERVICE
    // columns here serve the SOAP trip service. The temperatures are below zero, so the minimum,
    // -18, is the colder end of the range.
    exec(conn, "UPDATE NORVA_VEN.PARAMETROS SET ID_API_RAVEX = 53, ID_EMPRESA_RAVEX = 31, ID_EMBARCADOR_RAVEX = 77, "
               "WEB_SERVICE_USUARIO = 'demo-ravex', WEB_SERVICE_SENHA = 'demo-segredo-ravex-soap', CODIGO_CANCELAMENTO = '55', "
               "TIPO_MONITORAMENTO = 'REF', TEMPERATURA_MINIMA = -18, TEMPERATURA_MAXIMA = -12 WHERE CODIGO_EMPRESA = 1");
    // Owner, vehicle, customer 9301 and product 9305 are given an ID_INTEGRACAO_RAVEX, as if the
    // service knew them already. Customers 9302 and 9303 further down have none.
    exec(conn, "INSERT INTO NORVA_FRO.PROPRIETARIO (CODIGO_PROPRIETARIO, DESCRICAO, CNPJ_CPF, ID_INTEGRACAO_RAVEX) "
               "VALUES (9301, 'TRANSPORTES RAPIDO CENTRO-OESTE', '44555666000177', '3301')");
    exec(conn, "UPDATE NORVA_FRO.EQUIPAMENTO SET CODIGO_PROPRIETARIO = 9301, ID_INTEGRACAO_RAVEX = '4402' WHERE CODIGO_EQUIPAMENTO = 9301");
    // Shared by customers 9301, 9302 and 9303.
    exec(conn, "INSERT INTO NORVA_FIN.TIPO_CLIENTE (SEQUENCIAL_TIPO_CLIENTE, DESCRICAO) VALUES (9301, 'VAREJO')");
    // The coordinates are text with a decimal point, negative for south and west; the delivery
    // place and the later customers use the same form.
    exec(conn, "UPDATE NORVA_FIN.CLIENTE SET SEQUENCIAL_TIPO_CLIENTE = 9301, ID_INTEGRACAO_RAVEX = 'PR-9301', BAIRRO = 'CENTRO', "
               "LATITUDE = '-15.60', LONGITUDE = '-56.10' WHERE CODIGO_CLIENTE = 9301");
    // A second delivery point of customer 9301, with coordinates of its own. Order 9306 refers to
    // it, while order 9305 leaves the column null and so goes to the customer's own address.
    exec(conn, "INSERT INTO NORVA_FIN.LOCAL_ENTREGA (ID_LOCAL_ENTREGA, CODIGO_CLIENTE, CODIGO_LOCAL, ENDERECO, NUMERO, BAIRRO, ID_CIDADE, "
               "LATITUDE, LONGITUDE) VALUES (9301, 9301, 'CD-VG', 'AV DA FEB', '1500', 'DISTRITO INDUSTRIAL', "
               "(SELECT ID_CIDADE FROM NORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1), '-15.65', '-56.13')");
    exec(conn, "INSERT INTO NORVA_FIN.REGIAO_VENDA (ID_REGIAO_VENDA, DESCRICAO) VALUES (9301, 'CENTRO-OESTE')");
    exec(conn, "INSERT INTO NORVA_FIN.REPRESENTANTE (CODIGO_REPRESENTANTE, RAZAO_SOCIAL, FONE, E_MAIL) "
               "VALUES (9301, 'ANA REPRESENTANTE', '6533330000', 'ana@frigorifico.demo')");
    // The load has its own copy of the plate, written without the hyphen that stands in the
    // vehicle's row, so comparing the two as plain text would not match.
    exec(conn, "INSERT INTO NORVA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, NUMERO_ROMANEIO, CODIGO_EMPRESA, DATA_ROMANEIO, CODIGO_VEICULO, "
               "CODIGO_MOTORISTA, SEQUENCIAL_TRANSPORTADORA, DATA_SAIDA, PLACA_VEICULO, KM_FINAL, ID_REGIAO_VENDA) "
               "VALUES (9305, 9305, 1, TRUNC(SYSDATE), 9301, 9301, 1, TRUNC(SYSDATE) + 1, 'RTA4B21', 186, 9301)");
    exec(conn, "INSERT INTO NORVA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO_FATURAMENTO, DESCRICAO, PESO_BRUTO, "
               "ID_INTEGRACAO_RAVEX) VALUES (9305, 9305, 'PICANHA BOVINA RESFRIADA', 'PICANHA BOVINA RESFRIADA', 1.25, 'P-9305')");
    // A 0 in the second place means no delivery place and is stored as null below. Both orders
    // belong to load 9305, so order 9306 does not share its load's number. The loading positions,
    // 2 and 1, run against the order of the keys.
    for (const auto& [pedido, local, ordem, peso, valor] :
         {std::tuple{9305, 0, 2, 412.5, 15320.4}, {9306, 9301, 1, 238.75, 8870.1}}) {
        exec(conn, "INSERT INTO NORVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, SITUACAO, "
                   "DATA_EMISSAO, DATA_ENTREGA, SEQUENCIAL_ROMANEIO, ORDEM_CARREGAMENTO, ID_LOCAL_ENTREGA, CODIGO_REPRESENTANTE) "
                   "VALUES (:1, :2, 1, 9301, 'D', TRUNC(SYSDATE), TRUNC(SYSDATE) + 2, 9305, :3, :4, 9301)",
             {Value(pedido), Value(50000 + pedido), Value(ordem), local ? Value(local) : Value()});
        // The NF-e key is 980000 plus the order's, 989305 for order 9305, and the order's key
        // doubles as the NOTA_SAIDA key. The one weight is bound to both gross and net.
        exec(conn, "INSERT INTO NORVA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SERIE, SITUACAO, PESO_BRUTO, "
                   "PESO_LIQUIDO, VALOR_TOTAL, QUANTIDADE_VOLUMES, SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_ROMANEIO) "
                   "VALUES (:1, 1, :2, '1', 'A', :3, :3, :4, 12, :5, 9305)",
             {Value(980000 + pedido), Value(50000 + pedido), Value(peso), Value(valor), Value(pedido)});
        // Points back to the NF-e and on to the order. The binds are not in the order of the
        // statement above: :3 is the value here and the weight there.
        exec(conn, "INSERT INTO NORVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE, DATA_EMISSAO, DATA_SAIDA, "
                   "CODIGO_CLIENTE, VALOR_TOTAL, SEQUENCIAL_PEDIDO, ID_NOTA_FISCAL, SITUACAO, PESO_BRUTO, PESO_LIQUIDO, QUANTIDADE_VOLUMES) "
                   "VALUES (:1, 1, :2, '1', TRUNC(SYSDATE), TRUNC(SYSDATE) + 1, 9301, :3, :1, :4, 'I', :5, :5, 12)",
             {Value(pedido), Value(50000 + pedido), Value(valor), Value(980000 + pedido), Value(peso)});
        // The item key is the note's key times 100 plus 1, 98930501 for order 9305. QUANTIDADE is
        // the weight in kilos here, with the 12 volumes in a column of their own; the
        // ITEM_SAIDA_PRODUTO row below puts 12 in QUANTIDADE and the weight in PESO.
        exec(conn, "INSERT INTO NORVA_NFE.ITEM_NOTA (ID_ITEM_NOTA, ID_NOTA_FISCAL, CODIGO_PRODUTO, UNIDADE_MEDIDA, QUANTIDADE, "
                   "VALOR_UNITARIO, QUANTIDADE_VOLUMES) VALUES (:1, :2, 9305, 'KG', :3, 37.14, 12)",
             {Value((980000 + pedido) * 100 + 1), Value(980000 + pedido), Value(peso)});
        exec(conn, "INSERT INTO NORVA_VEN.ITEM_SAIDA_PRODUTO (SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_PRODUTO, QUANTIDADE, PESO, VALOR_UNITARIO) "
                   "VALUES (:1, 9305, 12, :2, 37.14)",
             {Value(pedido), Value(peso)});
    }

    // Ravex route planning for company 1: the registers and route resources of API 53, vehicle
    // 9301's fleet type, and orders 9307 to 9309 of customers 9302 and 9303 waiting for a load,
    // which the demo host sends to Ravex, has the stand-in plan into a route and reads back as
    // a new load.
    id = 549;
    // Keys 550 to 563, since the counter starts at 549 and is raised before use. They belong to
    // API 53 like the trip resources above, so its login resource is not repeated. Some paths take
    // their arguments after a question mark, and obterRotas ends right at it.
    for (const auto& [r, caminho] :
         {std::pair<const char*, const char*>{"enviarTipoVeiculo", "/tipos-veiculo"},
          {"localizarTransportadora", "/transportadoras/cnpj/"},
          {"enviarVeiculo", "/veiculos"},
          {"enviarGrupoReferencia", "/grupos-referencia"},
          {"obterEstado", "/estados?sigla=:sigla&pais=:pais"},
          {"obterCidade", "/cidades?estadoId=:estadoId&nome=:nome"},
          {"enviarPontoReferencia", "/pontos-referencia"},
          {"enviarProdutos", "/produtos"},
          {"enviarPedido", "/pedidos"},
          {"enviarItensPedido", "/pedidos/:id_pedido/itens"},
          {"obterRotas", "/rotas?"},
          {"obterItensRota", "/rotas/:id_rota/itens"},
          {"cancelarRota", "/rotas/:roteiro_integracao_ravex/cancelar"},
          {"cancelarPedido", "/rotas/:roteiro_integracao_ravex/pedidos/cancelar"}})
        exec(conn, "INSERT INTO NORVA_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, NOME_RECURSO, "
                   "STORED_PROCEDURE) VALUES (:1, 53, :2, :3)",
             {Value(++id), Value(r), Value(caminho)});
    exec(conn, "UPDATE NORVA_VEN.PARAMETROS SET FRETE_PADRAO = 1 WHERE CODIGO_EMPRESA = 1");
    // The key has to be 3, the TIPO_FROTA that vehicle 9301 was inserted with.
    exec(conn, "INSERT INTO NORVA_FRO.TIPO_FROTA (CODIGO_TIPO, DESCRICAO, CAPACIDADE_M3, CAPACIDADE_KG) VALUES (3, 'TOCO REFRIGERADO', 45, 8000)");
    exec(conn, "UPDATE NORVA_FRO.EQUIPAMENTO SET NUMERO_PATRIMONIO = 'FR-21', TARA_KG = 6200 WHERE CODIGO_EQUIPAMENTO = 9301");
    // Completes the product of load 9305, whose insert gave the gross weight of 1.25 but neither
    // the net weight nor this unit.
    exec(conn, "UPDATE NORVA_VEN.PRODUTO SET UNIDADE_MEDIDA_INDEA = 'KG', PESO_LIQUIDO = 1.2 WHERE SEQUENCIAL_PRODUTO = 9305");
    // Both customers share the type, the city of company 1 and the fixed values in the statement;
    // the tuples hold what differs between them.
    for (const auto& [cliente, nome, cgc, endereco, lat, lon] :
         {std::tuple{9302, "SUPERMERCADO BOA VISTA LTDA", "11222333000181", "AV FERNANDO CORREA", "-15.62", "-56.07"},
          {9303, "CASA DE CARNES PANTANAL", "22333444000190", "RUA BARAO DE MELGACO", "-15.58", "-56.10"}})
        exec(conn, "INSERT INTO NORVA_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, CGC, INSCRICAO_ESTADUAL, UF, ID_CIDADE, ENDERECO, NUMERO, "
                   "BAIRRO, CEP, LATITUDE, LONGITUDE, SEQUENCIAL_TIPO_CLIENTE, E_MAIL) VALUES (:1, :2, :3, '13.100.200-1', 'MT', "
                   "(SELECT ID_CIDADE FROM NORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1), :4, '500', 'CENTRO', '78005000', :5, :6, 9301, "
                   "'compras@cliente.demo')",
             {Value(cliente), Value(nome), Value(cgc), Value(endereco), Value(lat), Value(lon)});
    // The first tuple fixes the types for all three. Because 120.0 is a double, 45.5 keeps its
    // fraction; a plain 120 would make that element an int and turn 45.5 into 45.
    for (const auto& [pedido, cliente, quantidade] : {std::tuple{9307, 9302, 120.0}, {9308, 9303, 80.0}, {9309, 9302, 45.5}}) {
        // SEQUENCIAL_ROMANEIO is left out, which leaves these orders without a load. The value is
        // the quantity times the unit price of the item below: 4456.80, 2971.20 and 1689.87.
        // Orders 9307 and 9309 are for the same customer, so the three orders have two
        // destinations.
        exec(conn, "INSERT INTO NORVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, SITUACAO, DATA_EMISSAO, "
                   "DATA_ENTREGA, VALOR, OBSERVACAO) VALUES (:1, :2, 1, :3, 'D', TRUNC(SYSDATE), TRUNC(SYSDATE) + 2, :4, 'ENTREGA REFRIGERADA')",
             {Value(pedido), Value(50000 + pedido), Value(cliente), Value(quantidade * 37.14)});
        // One item for each order, with the order's key times ten plus 1 as its key: 93071 for
        // order 9307, the scheme of item 93011 above.
        exec(conn, "INSERT INTO NORVA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, QUANTIDADE, "
                   "VALOR_UNITARIO) VALUES (:1, :2, 9305, :3, 37.14)",
             {Value(pedido * 10 + 1), Value(pedido), Value(quantidade)});
    }
}

// Makes order 9301 a card sale by giving it an NF-e, a credit arrangement on its customer and a
// receivable. It has to run after seedIntegracoes, whose rows 9301 it changes by UPDATE; without
// them those statements would match nothing and raise no error.
void seedVendaCartao(Connection& conn)
{
    // Has to come first, because the UPDATE that follows changes the note with this key.
    seedTx2VendaSimples(conn, kVendaCartaoNota);
    exec(conn, "UPDATE NORVA_NFE.NOTA_FISCAL SET SEQUENCIAL_ROMANEIO = 9301, SEQUENCIAL_NOTA_SAIDA = 9301, "
               "NOME_DEST = 'CASA DE CARNES BOA MESA LTDA' WHERE ID_NOTA_FISCAL = :1",
         {Value(kVendaCartaoNota)});
    // The other direction of the link, so that the NF-e and the NOTA_SAIDA row name each other.
    // The total drops from 1580 to 240, the amount of the receivable below, while the order's item
    // keeps its 1580.
    exec(conn, "UPDATE NORVA_MAT.NOTA_SAIDA SET SITUACAO = 'I', ID_NOTA_FISCAL = :1, VALOR_TOTAL = 240 "
               "WHERE SEQUENCIAL_NOTA_SAIDA = 9301",
         {Value(kVendaCartaoNota)});
    // The customer buys on pre-authorisations the service holds for each order.
    exec(conn, "INSERT INTO NORVA_FIN.TIPO_ANALISE_CREDITO (ID_TIPO_ANALISE_CREDITO, DESCRICAO, SUPPLIER_ENVIO_NFE_FSDA) "
               "VALUES (1, 'SUPPLIER PAY', 0)");
    // Type 1 is the row inserted just above.
    exec(conn, "UPDATE NORVA_FIN.CLIENTE SET FORMA_ANALISE_CREDITO = 2, ID_TIPO_ANALISE_CREDITO = 1 WHERE CODIGO_CLIENTE = 9301");
    // The transaction code is held by the order and not by the customer, so another order of
    // customer 9301 would need a code of its own.
    exec(conn, "UPDATE NORVA_VEN.PEDIDO SET SUPPLIER_CODIGO_TRANSACAO = 'SP-2026-9301' WHERE SEQUENCIAL_PEDIDO = 9301");
    // The note's receivable, what the card capture takes of the pre-authorised amount.
    exec(conn, "INSERT INTO NORVA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, CODIGO_CLIENTE, VALOR) "
               "VALUES (993010, 1, 9301, 240)");
    // The receivable's insert names no order, so this row makes the link from the 240 to order
    // 9301 and, through it, to the transaction code.
    exec(conn, "INSERT INTO NORVA_FIN.RELACIONAMENTO_TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, SEQUENCIAL_PEDIDO) "
               "VALUES (993010, 9301)");
}

}  // namespace erp
