// Ravex registers: what trips and planned orders refer to, registered at Ravex or looked up there
// (vehicle type, carrier, vehicle, customer group, state and city, reference point, product),
// each Ravex id written on its ERP row by one statement right after Ravex accepted it. A register
// that has its id is never sent again; nothing here clears an id.

#include "integrations/RavexChamada.h"

#include "platform/data/Errors.h"
#include "platform/json/OrderedJson.h"

#include <QUrl>

namespace integrations {

using namespace ravex;
using platform::data::Abort;
using platform::data::Query;
using platform::net::RestMethod;
using namespace platform::ui;

namespace {

// Keeps the digits of texto in their order and then cuts to the first maximo of them: "(11)
// 98765-4321" with 20 gives "11987654321". The cut comes after the filter, so punctuation does not
// count towards the limit. A text without digits gives an empty string; a shorter one comes back
// without padding.
QString digitos(const QString& texto, int maximo)
{
    QString s;
    for (QChar c : texto)
        if (c.isDigit()) s += c;
    return s.left(maximo);
}

// Starts with a comma because it is the tail of a sentence, not a message of its own. Every call
// in this file hands it over as conselho, next to a falha text.
const QString kConselho = QStringLiteral(", verifique no console de integração");

// The reference point as Ravex takes it, from the order's customer and place: a company (a
// 14-digit CNPJ) is "J", a person "F".
platform::json::Object corpoPontoReferencia(Query& q, bool comCidade)
{
    // Reads the current row of q and moves nothing, so the query must already be open on the
    // order. The column names are those that montaConsultasCadastrosRavex gives Q_Pedido.
    platform::json::Object o;
    o.insert(QStringLiteral("codigo"), campo(q, "codigo_cliente"));
    // The limit is 20 and not 14 so that an overlong number is not cut down to 14 digits and taken
    // for a company. "12.345.678/0001-95" has 14 digits and gives "J"; "123.456.789-09" has 11 and
    // gives "F", as does an empty field.
    o.insert(QStringLiteral("tipoPessoa"), digitos(campo(q, "cgc"), 20).size() == 14 ? QStringLiteral("J") : QStringLiteral("F"));
    // The document goes out as it is stored, punctuation included; only the test above strips it.
    o.insert(QStringLiteral("cnPjCpf"), campo(q, "cgc"));
    o.insert(QStringLiteral("numeroIdentificacao"), campo(q, "inscricao_estadual"));
    o.insert(QStringLiteral("nome"), campo(q, "razao_social"));
    o.insert(QStringLiteral("telefone"), digitos(campo(q, "telefone_entidade"), 20));
    o.insert(QStringLiteral("email"), campo(q, "e_mail"));
    o.insert(QStringLiteral("contato"), campo(q, "contato"));
    // Street and number are already joined by the query, as in "Rua A, 12", so the number has no
    // field of its own here.
    o.insert(QStringLiteral("endereco"), campo(q, "endereco"));
    o.insert(QStringLiteral("complemento"), QString(QLatin1String("")));
    o.insert(QStringLiteral("bairro"), campo(q, "bairro"));
    // "01310-100" becomes "01310100".
    o.insert(QStringLiteral("cep"), digitos(campo(q, "cep_texto"), 10));
    // The query replaces a missing coordinate with '0', so a place without coordinates is sent as
    // 0 and not as an empty value.
    o.insert(QStringLiteral("latitude"), campo(q, "latitude"));
    o.insert(QStringLiteral("longitude"), campo(q, "longitude"));
    // This is the id that enviarGrupoReferencia stores on the customer type. It comes from the
    // open row, so a group registered after Q_Pedido was opened shows up only once the query is
    // opened again.
    o.insert(QStringLiteral("grupoReferenciaId"), campo(q, "gruporeferenciaid"));
    // With comCidade false the key is left out of the body altogether, not sent empty.
    // enviarPontoReferencia asks for it, alterarPontoReferencia does not.
    if (comCidade) o.insert(QStringLiteral("cidadeId"), campo(q, "id_cidade_ravex"));
    return o;
}

}  // namespace

// Fills the SQL of the form's queries and opens none of them. It must run before
// abreConsultaVeiculo or abreConsultaPedido, and only once: the lines are appended without
// clearing, so a second run would leave two statements run together in each query. The column
// aliases are the names the send methods read, so renaming one here means changing it there too.
void TF_IntegracaoMonitoramentoViagens::montaConsultasCadastrosRavex()
{
    // One row for the vehicle, with its type and owner. The type is an inner join, so a vehicle
    // without a type gives no row at all; the owner is a left join and may be null.
    auto& t = Q_TipoVeiculo.SQL;
    t.Add("select pr.cnpj_cpf, pr.id_integracao_ravex transportadorid, tf.id_integracao_ravex tipoveiculoid,");
    t.Add("       tf.id_integracao_ravex, e.numero_patrimonio frota, e.numero_placa, tf.capacidade_kg peso, tf.capacidade_m3 cubagem,");
    // Tare is kept per vehicle, so the type takes the highest among its vehicles: 7200 and 7500
    // give 7500. Vehicles with a null tare are ignored, and if all are null the result is null.
    t.Add("       (select max(x.tara_kg) from norva_fro.equipamento x where x.tipo_frota = e.tipo_frota) tara,");
    t.Add("       tf.codigo_tipo, pr.codigo_proprietario, pr.descricao nome");
    t.Add("  from norva_fro.equipamento e");
    t.Add("  join norva_fro.tipo_frota tf on tf.codigo_tipo = e.tipo_frota");
    t.Add("  left join norva_fro.proprietario pr on pr.codigo_proprietario = e.codigo_proprietario");
    t.Add(" where e.codigo_equipamento = :codigo_equipamento");

    // Here the type is a left join, unlike in Q_TipoVeiculo, so a vehicle without a type still
    // gives a row, with tipoveiculoid, peso and cubagem null.
    auto& v = Q_Veiculo.SQL;
    // The owner's Ravex id comes under two names, transportadorid and id_integracao_ravex. The
    // vehicle's own id is equipamentoid, so do not read id_integracao_ravex from this query as the
    // vehicle's.
    v.Add("select pr.id_integracao_ravex transportadorid, pr.id_integracao_ravex, tf.id_integracao_ravex tipoveiculoid,");
    v.Add("       e.numero_patrimonio frota, e.numero_placa placa, tf.capacidade_kg peso, tf.capacidade_m3 cubagem, e.tara_kg tara,");
    // This becomes "eixos" in the vehicle's body: codes '02' and '05' give 2, any other code gives
    // 3, and so does a null one, because a null never matches the list.
    v.Add("       case when e.codigo_rodado in ('02', '05') then 2 else 3 end tipo_rodado, e.codigo_proprietario,");
    v.Add("       pr.cnpj_cpf, e.codigo_equipamento, e.id_integracao_ravex equipamentoid");
    v.Add("  from norva_fro.equipamento e");
    v.Add("  left join norva_fro.tipo_frota tf on tf.codigo_tipo = e.tipo_frota");
    v.Add("  left join norva_fro.proprietario pr on pr.codigo_proprietario = e.codigo_proprietario");
    v.Add(" where e.codigo_equipamento = :codigo_equipamento");

    // The order's customer is its remittance customer when it has one; its place is the
    // delivery place when that one has a state, else the customer.
    auto& p = Q_Pedido.SQL;
    p.Add("select p.sequencial_pedido, p.data_entrega, p.data_emissao, p.valor, p.observacao, p.id_integracao_ravex ped_integracao_ravex,");
    p.Add("       c.codigo_cliente, c.cgc, c.inscricao_estadual, c.razao_social, c.e_mail, c.contato, c.sequencial_tipo_cliente,");
    p.Add("       norva_ven.pkg_entidade.telefone_entidade(c.id_entidade) telefone_entidade,");
    // The number is added only when there is one: "Rua A" with 12 gives "Rua A, 12", without a
    // number just "Rua A". The test is on the joined row's key, so it is true only when the
    // delivery place was really found.
    p.Add("       case when le.id_local_entrega is not null then le.endereco || case when le.numero is not null then ', ' || le.numero end");
    p.Add("            else c.endereco || case when c.numero is not null then ', ' || c.numero end end endereco,");
    p.Add("       nvl(case when le.id_local_entrega is not null then le.bairro else c.bairro end, ' ') bairro,");
    p.Add("       case when le.id_local_entrega is not null then le.cep else c.cep end cep_texto,");
    p.Add("       nvl(case when le.id_local_entrega is not null then le.latitude else c.latitude end, '0') latitude,");
    p.Add("       nvl(case when le.id_local_entrega is not null then le.longitude else c.longitude end, '0') longitude,");
    // The columns from here to id_cidade_ravex share one test, the state of the delivery place's
    // city. State, city, their Ravex ids and identificauf therefore come from the same side. Keep
    // the tests equal: gravaLocalRavex trusts identificauf to pick the table, and a differing test
    // would store an id on a row it does not belong to.
    p.Add("       case when cle.uf is not null then cle.uf else cc.uf end uf,");
    p.Add("       case when cle.uf is not null then cle.descricao else cc.descricao end cidade,");
    p.Add("       case when cle.uf is not null then 'localEntrega' else 'cliente' end identificauf,");
    p.Add("       case when cle.uf is not null then le.id_uf_ravex else c.id_uf_ravex end id_uf_ravex,");
    p.Add("       case when cle.uf is not null then le.id_cidade_ravex else c.id_cidade_ravex end id_cidade_ravex,");
    p.Add("       p.id_local_entrega sequencial_local_entrega, tc.id_integracao_ravex gruporeferenciaid,");
    p.Add("       c.id_integracao_ravex pontoreferenciaid");
    p.Add("  from norva_ven.pedido p");
    // Every customer column, the reference point id included, follows this choice: an order for
    // customer 10 with remittance customer 25 reads and registers 25. As an inner join, it gives
    // no row when that customer does not exist.
    p.Add("  join norva_fin.cliente c on c.codigo_cliente = nvl(p.codigo_cliente_remessa, p.codigo_cliente)");
    p.Add("  left join norva_fin.tipo_cliente tc on tc.sequencial_tipo_cliente = c.sequencial_tipo_cliente");
    p.Add("  left join norva_fin.local_entrega le on le.id_local_entrega = p.id_local_entrega");
    p.Add("  left join norva_fin.cidade cle on cle.id_cidade = le.id_cidade");
    p.Add("  left join norva_fin.cidade cc on cc.id_cidade = c.id_cidade");
    p.Add(" where p.codigo_empresa = :codigo_empresa and p.sequencial_pedido = :sequencial_pedido");

    // Gives the Ravex ids of a customer and of its type in one row, so a null shows which of the
    // two is still to be registered. The left join keeps a customer without a type in the result,
    // with a null type id.
    auto& c = Q_ValidaClienteRavex.SQL;
    c.Add("select c.codigo_cliente, c.sequencial_tipo_cliente, c.id_integracao_ravex cliente_integracao_ravex,");
    c.Add("       tc.id_integracao_ravex tipo_cliente_integracao_ravex");
    c.Add("  from norva_fin.cliente c");
    c.Add("  left join norva_fin.tipo_cliente tc on tc.sequencial_tipo_cliente = c.sequencial_tipo_cliente");
    c.Add(" where c.codigo_cliente = :codigo_cliente");

    // One row per item, carrying the Ravex ids of the item, the order and the product side by
    // side. enviarProdutos builds its body from the row this query stands on.
    auto& i = Q_ItemPedido.SQL;
    i.Add("select i.quantidade, i.valor_unitario, i.sequencial_item_pedido, i.id_integracao_ravex item_integracao_ravex,");
    i.Add("       p.id_integracao_ravex ped_integracao_ravex, pr.id_integracao_ravex prod_integracao_ravex, pr.codigo_produto,");
    i.Add("       pr.sequencial_produto, pr.descricao, pr.unidade_medida_indea, pr.peso_bruto, pr.peso_liquido, pr.preco_venda,");
    // The same total is repeated on every row, so the number of items is known from the first row
    // without reading to the end.
    i.Add("       (select count(*) from norva_ven.item_pedido x where x.sequencial_pedido = p.sequencial_pedido) total_registro");
    i.Add("  from norva_ven.item_pedido i");
    i.Add("  join norva_ven.pedido p on p.sequencial_pedido = i.sequencial_pedido");
    i.Add("  join norva_ven.produto pr on pr.sequencial_produto = i.sequencial_produto");
    i.Add(" where p.codigo_empresa = :codigo_empresa and p.sequencial_pedido = :sequencial_pedido");
    i.Add(" order by i.sequencial_item_pedido");

    // The order's weight per product: what was shipped, else units by their average weight,
    // else the quantity.
    auto& w = Q_Peso.SQL;
    // The nvl on modo_embarque matters: a null compared with 'b' is not true, so without it a
    // shipped item with no mode would drop to the branches below. A shipped item whose mode is 'b'
    // does drop to them. A shipped weight that is null or 0 counts as absent and the quantity is
    // used.
    w.Add("select pr.codigo_produto, sum(case when nvl(i.expedido, 0) = 1 and nvl(i.modo_embarque, ' ') <> 'b'");
    w.Add("                                   then case when nvl(i.quantidade_peso, 0) = 0 then i.quantidade else i.quantidade_peso end");
    w.Add("                                   when i.tipo_unidade_medida = 'u'");
    // 10 units with an average stock weight of 2.5 give 25; with no average and a net weight of 2
    // they give 20; with neither they give 0.
    w.Add("                                   then i.quantidade * nvl(pr.peso_medio_estoque, nvl(pr.peso_liquido, 0))");
    w.Add("                                   else i.quantidade end) peso_bruto");
    w.Add("  from norva_ven.item_pedido i");
    w.Add("  join norva_ven.pedido p on p.sequencial_pedido = i.sequencial_pedido");
    w.Add("  join norva_ven.produto pr on pr.sequencial_produto = i.sequencial_produto");
    w.Add(" where p.codigo_empresa = :codigo_empresa and p.sequencial_pedido = :sequencial_pedido");
    // Items of the same product become one row: two items weighing 25 and 30 give a single 55.
    w.Add(" group by pr.codigo_produto");
    w.Add(" order by pr.codigo_produto");

    // Takes only sequencial_pedido. abreConsultaPedido also sets codigo_empresa, so it suits
    // Q_Pedido, Q_ItemPedido and Q_Peso but not this query.
    auto& pi = Q_PedidoIntegracao.SQL;
    pi.Add("select id_pedido_integracao, situacao_integracao from norva_ven.pedido_integracao");
    pi.Add(" where sequencial_pedido = :sequencial_pedido order by id_pedido_integracao");
}

// For Q_TipoVeiculo and Q_Veiculo, whose one parameter is the vehicle's code. Closing first makes
// the open run again with the current code, which is also how Ravex ids stored since the last open
// get into the row.
void TF_IntegracaoMonitoramentoViagens::abreConsultaVeiculo(Query& q)
{
    q.Close();
    q.ParamByName("codigo_equipamento").SetAsFloat(codigoEquipamentoRoteirizacao());
    q.Open();
}

// Opens a query on the form's current order, for the statements that take both company and order.
// Call it again after an id is stored if a later step reads that id from the row, as ObterCidade
// does with the state's.
void TF_IntegracaoMonitoramentoViagens::abreConsultaPedido(Query& q)
{
    q.Close();
    q.ParamByName("codigo_empresa").SetAsInteger(vCodigoEmpresa);
    q.ParamByName("sequencial_pedido").SetAsFloat(vSequencialPedido);
    q.Open();
}

// Stores a Ravex state or city id on the row that supplied the state: the delivery place or the
// customer. coluna becomes part of the statement's text, so pass only a fixed column name that
// both tables have; the id and the key are bound as parameters. Q_Pedido must still be open on the
// order, and its row keeps the old value until it is opened again.
void TF_IntegracaoMonitoramentoViagens::gravaLocalRavex(const char* coluna, const QString& id)
{
    Query u;
    const bool local = campo(Q_Pedido, "identificauf") == QLatin1String("localEntrega") &&
                       !Q_Pedido.FieldByName("sequencial_local_entrega").IsNull();
    // For a delivery place and the state this gives "update norva_fin.local_entrega set
    // id_uf_ravex = :id where id_local_entrega = :chave". The table, the key column and the key
    // value below all hang on the same flag and must change together.
    u.SQL.Add(QStringLiteral("update %1 set %2 = :id where %3 = :chave")
                  .arg(local ? QStringLiteral("norva_fin.local_entrega") : QStringLiteral("norva_fin.cliente"),
                       QString::fromLatin1(coluna),
                       local ? QStringLiteral("id_local_entrega") : QStringLiteral("codigo_cliente")));
    u.ParamByName("id").SetAsString(id);
    u.ParamByName("chave").SetAsFloat(Q_Pedido.FieldByName(local ? "sequencial_local_entrega" : "codigo_cliente").AsFloat());
    u.ExecSQL();
}

// ---- vehicle registers ----

bool TF_IntegracaoMonitoramentoViagens::enviarTipoVeiculo(double AIdAPI, const QString& ARecurso)
{
    // Needs Q_TipoVeiculo open on the vehicle. The result is true or the method leaves by Abort,
    // so a caller never gets false.
    exibirLog(QStringLiteral("Enviando Tipo Veículo..."), clBlack);
    const QString nome = QStringLiteral("enviarTipoVeiculo");
    preparaChamada(AIdAPI, ARecurso, nome);
    Query& q = Q_TipoVeiculo;
    platform::json::Object o;
    o.insert(QStringLiteral("nome"), campo(q, "nome"));
    o.insert(QStringLiteral("peso"), ponto(q, "peso"));
    o.insert(QStringLiteral("cubagem"), ponto(q, "cubagem"));
    o.insert(QStringLiteral("tara"), ponto(q, "tara"));
    o.insert(QStringLiteral("descricao"), QString(QLatin1String("")));
    o.insert(QStringLiteral("ehCavalo"), false);
    // Taken out of the query before the call and captured by value, so the update hits the type
    // that was sent, whatever the query stands on when the answer is handled.
    const double tipo = q.FieldByName("codigo_tipo").AsFloat();
    // A failure ends the action: the button reports it.
    if (!chama({.nome = nome,
                       .endereco = restClient.BaseURL,
                       .corpo = o.toJson(),
                       .semSucesso = Chamada::SemSucesso::Falha,
                       .aceita =
                           [tipo](const QString& resposta) {
                               // The id goes on the type's row, not the vehicle's, so one
                               // registration serves every vehicle of that type.
                               grava("update norva_fro.tipo_frota set id_integracao_ravex = :id where codigo_tipo = :chave", dado(resposta),
                                     tipo);
                           },
                       .feito = QStringLiteral("Tipo Veículo enviado com sucesso..."),
                       .identificadorLog = QStringLiteral("Envio de Tipo Veículo Concluído"),
                       .identificador = semDecimais(tipo),
                       .pendente = QStringLiteral("Envio de Tipo Veículo Pendente"),
                       .falha = QStringLiteral("Atenção! Falha no Envio do Tipo Veículo - "),
                       .conselho = kConselho},
                    AIdAPI, ARecurso))
        throw Abort();
    return true;
}

// Looks the carrier up by its document and stores the id found. It reads two queries, the document
// from Q_TipoVeiculo and the owner's key from Q_Veiculo, so both must be open on the same vehicle;
// otherwise one owner's id would be written on another. True is returned whether or not the
// carrier was found: read vExisteTransportadora for that.
bool TF_IntegracaoMonitoramentoViagens::localizarTransportadora(double AIdAPI, const QString& ARecurso)
{
    exibirLog(QStringLiteral("Localizando Transportadora..."), clBlack);
    const QString nome = QStringLiteral("localizarTransportadora");
    preparaChamada(AIdAPI, ARecurso, nome);
    const double proprietario = Q_Veiculo.FieldByName("codigo_proprietario").AsFloat();
    // Not found is no failure: the carrier counts as not registered at Ravex.
    vExisteTransportadora = false;
    // In a lookup the id is read from the "id" field of the answer, while the registering calls
    // take it with dado. The same function serves the update and the log.
    const auto id = [](const QString& resposta) { return getCamposJsonString(resposta, QStringLiteral("id")); };
    // A failure ends the action: the button reports it.
    if (!chama({.nome = nome,
                       .metodo = RestMethod::Get,
                       .endereco = restClient.BaseURL + emUrl(campo(Q_TipoVeiculo, "cnpj_cpf")),
                       .semSucesso = Chamada::SemSucesso::Ignora,
                       .aceita =
                           [this, proprietario, id](const QString& resposta) {
                               // Only an accepted answer gets here, so the flag stays false after
                               // a lookup that finds nothing.
                               vExisteTransportadora = true;
                               grava("update norva_fro.proprietario set id_integracao_ravex = :id where codigo_proprietario = :chave",
                                     id(resposta), proprietario);
                           },
                       .feito = QStringLiteral("Atualização Transportadora enviado com sucesso..."),
                       .identificador = semDecimais(proprietario),
                       .identificadorLogDe = id,
                       .pendente = QStringLiteral("Consulta de Transportadora Pendente"),
                       .falha = QStringLiteral("Atenção! Falha na Consulta da Transportadora - "),
                       .conselho = kConselho},
                    AIdAPI, ARecurso))
        throw Abort();
    return true;
}

// The body refers to the carrier and the vehicle type by their Ravex ids, so both must be stored
// first, by localizarTransportadora and enviarTipoVeiculo, and Q_Veiculo opened after that.
// Nothing here checks that they are filled.
bool TF_IntegracaoMonitoramentoViagens::enviarVeiculoRavex(double AIdAPI, const QString& ARecurso)
{
    exibirLog(QStringLiteral("Enviando Veículo"), clBlack);
    const QString nome = QStringLiteral("enviarVeiculo");
    preparaChamada(AIdAPI, ARecurso, nome);
    Query& q = Q_Veiculo;
    platform::json::Object o;
    o.insert(QStringLiteral("transportadoraId"), campo(q, "transportadorid"));
    o.insert(QStringLiteral("tipoVeiculoId"), campo(q, "tipoveiculoid"));
    o.insert(QStringLiteral("frota"), campo(q, "frota"));
    o.insert(QStringLiteral("placa"), campo(q, "placa"));
    o.insert(QStringLiteral("peso"), ponto(q, "peso"));
    o.insert(QStringLiteral("cubagem"), ponto(q, "cubagem"));
    // This is the vehicle's own tare, whereas enviarTipoVeiculo sends the highest of the type.
    o.insert(QStringLiteral("tara"), ponto(q, "tara"));
    o.insert(QStringLiteral("eixos"), campo(q, "tipo_rodado"));
    o.insert(QStringLiteral("spot"), false);
    o.insert(QStringLiteral("estrangeiro"), false);
    const double equipamento = q.FieldByName("codigo_equipamento").AsFloat();
    // A failure ends the action: the button reports it.
    if (!chama({.nome = nome,
                       .endereco = restClient.BaseURL,
                       .corpo = o.toJson(),
                       .semSucesso = Chamada::SemSucesso::Falha,
                       .aceita =
                           [equipamento](const QString& resposta) {
                               // With this id stored on the vehicle, the next open of Q_Veiculo
                               // brings it as equipamentoid.
                               grava("update norva_fro.equipamento set id_integracao_ravex = :id where codigo_equipamento = :chave",
                                     dado(resposta), equipamento);
                           },
                       .feito = QStringLiteral("Veículo enviado com sucesso..."),
                       .identificador = semDecimais(equipamento),
                       .identificadorLogDe = dado,
                       .pendente = QStringLiteral("Envio de Veículo Pendente"),
                       .falha = QStringLiteral("Atenção! Falha no Envio do Veículo - "),
                       .conselho = kConselho},
                    AIdAPI, ARecurso))
        throw Abort();
    return true;
}

// No action sends it: kept for the vehicle's update at Ravex, addressed by the owner's id.
bool TF_IntegracaoMonitoramentoViagens::alterarVeiculoRavex(double AIdAPI, const QString& ARecurso)
{
    exibirLog(QStringLiteral("Enviando Atualização Veículo..."), clBlack);
    const QString nome = QStringLiteral("alterarVeiculo");
    preparaChamada(AIdAPI, ARecurso, nome);
    Query& q = Q_Veiculo;
    platform::json::Object o;
    o.insert(QStringLiteral("tipoVeiculoId"), campo(q, "id_integracao_ravex"));
    o.insert(QStringLiteral("frota"), campo(q, "frota"));
    o.insert(QStringLiteral("peso"), ponto(q, "peso"));
    o.insert(QStringLiteral("cubagem"), ponto(q, "cubagem"));
    o.insert(QStringLiteral("tara"), ponto(q, "tara"));
    o.insert(QStringLiteral("spot"), true);
    const double equipamento = q.FieldByName("codigo_equipamento").AsFloat();
    // A failure comes back as false instead of ending the action by Abort as in
    // enviarVeiculoRavex, so a caller has to test the result.
    return chama({.nome = nome,
                       .metodo = RestMethod::Put,
                       .endereco = restClient.BaseURL + emUrl(campo(q, "id_integracao_ravex")),
                       .corpo = o.toJson(),
                       .semSucesso = Chamada::SemSucesso::Falha,
                       .aceita =
                           [equipamento](const QString& resposta) {
                               grava("update norva_fro.equipamento set id_integracao_ravex = :id where codigo_equipamento = :chave",
                                     dado(resposta), equipamento);
                           },
                       .feito = QStringLiteral("Veículo enviado com sucesso..."),
                       .identificador = semDecimais(equipamento),
                       .identificadorLogDe = dado,
                       .pendente = QStringLiteral("Envio de Veículo Pendente"),
                       .falha = QStringLiteral("Atenção! Falha no Envio do Veículo - "),
                       .conselho = kConselho},
                      AIdAPI, ARecurso);
}

// ---- customers, places and products ----

bool TF_IntegracaoMonitoramentoViagens::enviarGrupoReferencia(double AIdAPI, const QString& ARecurso)
{
    exibirLog(QStringLiteral("Enviando Tipo de Cliente..."), clBlack);
    const QString nome = QStringLiteral("enviarGrupoReferencia");
    preparaChamada(AIdAPI, ARecurso, nome);
    platform::json::Object o;
    // The name comes from descricaoTipoClienteRoteirizacao and the key from
    // vSequencialTipoCliente. Both must stand for the same customer type, or the id would be
    // stored on a type with another name.
    o.insert(QStringLiteral("nome"), descricaoTipoClienteRoteirizacao());
    const double tipo = vSequencialTipoCliente;
    // A failure ends the action: the button reports it.
    if (!chama({.nome = nome,
                       .endereco = restClient.BaseURL,
                       .corpo = o.toJson(),
                       .semSucesso = Chamada::SemSucesso::Ignora,
                       .aceita =
                           [tipo](const QString& resposta) {
                               grava("update norva_fin.tipo_cliente set id_integracao_ravex = :id where sequencial_tipo_cliente = :chave",
                                     dado(resposta), tipo);
                           },
                       .feito = QStringLiteral("Tipo de Cliente enviado com sucesso..."),
                       .identificadorLog = QStringLiteral("Confirmação de Envio do Grupo de Referência Concluído"),
                       .pendente = QStringLiteral("Envio de Grupo de Referência Pendente"),
                       .falha = QStringLiteral("Atenção! Falha no Envio do Grupo de Referência - "),
                       .conselho = kConselho},
                    AIdAPI, ARecurso))
        throw Abort();
    // An unsuccessful answer is ignored here, as in localizarTransportadora, so true does not
    // prove that the type now has an id. Read the row again before relying on it.
    return true;
}

// Finds the Ravex id of the order's state and stores it through gravaLocalRavex. It comes before
// ObterCidade, whose address is built with this id. Unlike the vehicle methods it does not throw
// Abort itself, so the caller must look at the result.
bool TF_IntegracaoMonitoramentoViagens::ObterEstado(double AIdAPI, const QString& ARecurso)
{
    exibirLog(QStringLiteral("Buscando Estado..."), clBlack);
    const QString nome = QStringLiteral("ObterEstado");
    if (!checaRecursoRavex(AIdAPI, ARecurso, nome)) return false;
    // An error already marked skips the lookup and still returns true. The result alone therefore
    // does not tell that the state was found; vErro has to be looked at as well.
    if (vErro) return true;
    // replace changes the string in place, so it works on a copy; otherwise the placeholders would
    // be gone from BaseURL itself. With uf "SP", ":pais/:sigla" becomes "Brasil/SP".
    const QString endereco = QString(restClient.BaseURL)
                                 .replace(QStringLiteral(":sigla"), emUrl(campo(Q_Pedido, "uf")))
                                 .replace(QStringLiteral(":pais"), QStringLiteral("Brasil"));
    return chama({.nome = nome,
                       .metodo = RestMethod::Get,
                       .endereco = endereco,
                       .semSucesso = Chamada::SemSucesso::Ausente,
                       .ausente = QStringLiteral("Estado não encontrada"),
                       .marcaErro = true,
                       .aceita = [this](const QString& resposta) { gravaLocalRavex("id_uf_ravex", getCamposJsonString(resposta, QStringLiteral("id"))); },
                       .feito = QStringLiteral("Estado encontrado com sucesso..."),
                       .identificadorLog = QStringLiteral("ObterEstado"),
                       .identificador = semDecimais(vSequencialPedido),
                       .pendente = QStringLiteral("Localiza ObterEstado Pendente"),
                       .falha = QStringLiteral("Atenção! Falha no ObterEstado - "),
                       .conselho = kConselho},
                      AIdAPI, ARecurso);
}

// Finds the city by name within its state and stores its id on the same side as the state's. The
// two early exits work as in ObterEstado, but here they come before the log line, so a skipped
// lookup leaves no "Buscando Cidade..." in the log.
bool TF_IntegracaoMonitoramentoViagens::ObterCidade(double AIdAPI, const QString& ARecurso)
{
    const QString nome = QStringLiteral("obterCidade");
    if (!checaRecursoRavex(AIdAPI, ARecurso, nome)) return false;
    if (vErro) return true;
    exibirLog(QStringLiteral("Buscando Cidade..."), clBlack);
    // The state id is read from the open row, and ObterEstado writes only to the table, so
    // Q_Pedido must be opened again between the two. The name is percent-encoded because of its
    // accents and spaces: "São Paulo" becomes "S%C3%A3o%20Paulo", plain ASCII, which is why
    // fromLatin1 loses nothing.
    const QString endereco = QString(restClient.BaseURL)
                                 .replace(QStringLiteral(":estadoId"), emUrl(campo(Q_Pedido, "id_uf_ravex")))
                                 .replace(QStringLiteral(":nome"), QString::fromLatin1(QUrl::toPercentEncoding(campo(Q_Pedido, "cidade"))));
    return chama({.nome = nome,
                       .metodo = RestMethod::Get,
                       .endereco = endereco,
                       .semSucesso = Chamada::SemSucesso::Ausente,
                       .ausente = QStringLiteral("Cidade não encontrada"),
                       .marcaErro = true,
                       .aceita =
                           [this](const QString& resposta) { gravaLocalRavex("id_cidade_ravex", getCamposJsonString(resposta, QStringLiteral("id"))); },
                       .feito = QStringLiteral("Cidade encontrado com sucesso..."),
                       .identificadorLog = QStringLiteral("ObterCidade"),
                       .identificador = semDecimais(vSequencialPedido),
                       .pendente = QStringLiteral("Localiza ObterCidade Pendente"),
                       .falha = QStringLiteral("Atenção! Falha no ObterCidade - "),
                       .conselho = kConselho},
                      AIdAPI, ARecurso);
}

bool TF_IntegracaoMonitoramentoViagens::enviarPontoReferencia(double AIdAPI, const QString& ARecurso)
{
    exibirLog(QStringLiteral("Enviando Ponto de Referencia..."), clBlack);
    const QString nome = QStringLiteral("enviarPontoReferencia");
    preparaChamada(AIdAPI, ARecurso, nome);
    Query& q = Q_Pedido;
    // Stops before anything is sent, since the body would carry no city. The id is the one
    // ObterCidade stores, and it must have been read back into Q_Pedido by a new open.
    if (q.FieldByName("id_cidade_ravex").IsNull()) {
        exibirLog(QStringLiteral("cidadeId não encontrada, verifique se a cidade informada do cliente possui cadastro na plataforma Ravex e "
                                 "envie novamente."),
                  clRed);
        throw Abort();
    }
    const platform::json::Object o = corpoPontoReferencia(q, true);
    const double cliente = q.FieldByName("codigo_cliente").AsFloat();
    // A failure ends the action: the button reports it.
    if (!chama({.nome = nome,
                       .endereco = restClient.BaseURL,
                       .corpo = o.toJson(),
                       .semSucesso = Chamada::SemSucesso::Falha,
                       .aceita =
                           [cliente](const QString& resposta) {
                               // The id is kept on the customer even when the address sent was a
                               // delivery place's, unlike the state and city ids, which go to the
                               // side they came from. Q_Pedido reads it back as pontoreferenciaid.
                               grava("update norva_fin.cliente set id_integracao_ravex = :id where codigo_cliente = :chave", dado(resposta),
                                     cliente);
                           },
                       .feito = QStringLiteral("Ponto de Referência enviado com sucesso..."),
                       .identificadorLog = QStringLiteral("Envio de Ponto de Referência Concluído"),
                       .identificadorDe = dado,
                       .pendente = QStringLiteral("Envio de Ponto de Referência Pendente"),
                       .falha = QStringLiteral("Atenção! Falha no Envio do Ponto de Referência - "),
                       .conselho = kConselho},
                    AIdAPI, ARecurso))
        throw Abort();
    return true;
}

// No action sends it: the customer updated at Ravex under its reference point's id.
bool TF_IntegracaoMonitoramentoViagens::alterarPontoReferencia(double AIdAPI, const QString& ARecurso)
{
    exibirLog(QStringLiteral("Alterando Ponto de Referência..."), clBlack);
    const QString nome = QStringLiteral("AlterarPontoReferencia");
    preparaChamada(AIdAPI, ARecurso, nome);
    Query& q = Q_Pedido;
    const double cliente = q.FieldByName("codigo_cliente").AsFloat();
    const auto id = [](const QString& resposta) { return getCamposJsonString(resposta, QStringLiteral("id")); };
    // The reference point is addressed by the id at the end of the URL, so the customer must
    // already have been registered by enviarPontoReferencia and the row read since. The body goes
    // without the city, so no city check is needed first.
    if (!chama({.nome = nome,
                     .metodo = RestMethod::Put,
                     .endereco = restClient.BaseURL + emUrl(campo(q, "pontoreferenciaid")),
                     .corpo = corpoPontoReferencia(q, false).toJson(),
                     .semSucesso = Chamada::SemSucesso::Falha,
                     .aceita =
                         [cliente, id](const QString& resposta) {
                             // The answer's "id" field is written over the id the customer already
                             // has; enviarPontoReferencia takes its id with dado instead.
                             grava("update norva_fin.cliente set id_integracao_ravex = :id where codigo_cliente = :chave", id(resposta),
                                   cliente);
                         },
                     .feito = QStringLiteral("Ponto de Referência alterado com sucesso..."),
                     .identificadorLog = QStringLiteral("Update de Ponto de Referência Concluído"),
                     .identificador = semDecimais(cliente),
                     .pendente = QStringLiteral("Alteração de Ponto de Referência Pendente"),
                     .falha = QStringLiteral("Atenção! Falha na Alteração do Ponto de Referência - "),
                     .conselho = kConselho},
                    AIdAPI, ARecurso))
        throw Abort();
    return true;
}

// Registers one product. The body comes from the current row of Q_ItemPedido but the key from
// vSequencialProduto, so the caller must keep the two on the same product, or the id lands on
// another one. A failure returns false and does not throw Abort, which leaves it to the caller
// whether to go on with the remaining items.
bool TF_IntegracaoMonitoramentoViagens::enviarProdutos(double AIdAPI, const QString& ARecurso)
{
    const QString produto = semDecimais(vSequencialProduto);
    exibirLog(QStringLiteral("Enviando Produto: ") + produto, clBlack);
    const QString nome = QStringLiteral("enviarProdutos");
    preparaChamada(AIdAPI, ARecurso, nome);
    Query& q = Q_ItemPedido;
    platform::json::Object o;
    // Ravex gets codigo_produto as the code, while the row is updated by sequencial_produto; the
    // two columns are not interchangeable.
    o.insert(QStringLiteral("codigo"), campo(q, "codigo_produto"));
    o.insert(QStringLiteral("descricao"), campo(q, "descricao"));
    o.insert(QStringLiteral("unidade"), campo(q, "unidade_medida_indea"));
    o.insert(QStringLiteral("pesoLiquido"), ponto(q, "peso_liquido"));
    o.insert(QStringLiteral("pesoBruto"), ponto(q, "peso_bruto"));
    // A copy for the callback, so the update does not depend on the member keeping its value.
    const double sequencial = vSequencialProduto;
    return chama({.nome = nome,
                       .endereco = restClient.BaseURL,
                       .corpo = o.toJson(),
                       .semSucesso = Chamada::SemSucesso::Falha,
                       .aceita =
                           [sequencial](const QString& resposta) {
                               grava("update norva_ven.produto set id_integracao_ravex = :id where sequencial_produto = :chave", dado(resposta),
                                     sequencial);
                           },
                       .feito = QStringLiteral("Produto: ") + produto + QStringLiteral(" enviado com sucesso!"),
                       .identificadorLog = QStringLiteral("Envio de Produto Concluído"),
                       .identificador = produto,
                       .pendente = QStringLiteral("Envio de Produto Pendente"),
                       .falha = QStringLiteral("Atenção! Falha no Envio do Produto - "),
                       .conselho = kConselho},
                      AIdAPI, ARecurso);
}

}  // namespace integrations
