// Ravex: the load sent as an invoiced trip (the trip, one delivery per order, the load's
// authorised NF-e and their items), the trip and its deliveries looked up, and the trip
// cancelled. Ravex keeps its own id for every row sent; the id is stored on the ERP row
// (romaneio, pedido, nota_fiscal, item_nota) right after Ravex accepted it, and a row with an
// id is skipped by the next send. Cancelling clears them all, so the next send sends anew.
//
// Every request carries the bearer token attached by the authentication. Success is a 200
// whose "success" reads "true"; the id Ravex gave is the reply's "data".

#include "integrations/U_IntegracaoMonitoramentoViagens.h"
#include "integrations/RavexChamada.h"

#include "framework/U_NORVA.h"
#include "platform/data/Errors.h"
#include "platform/data/Field.h"
#include "platform/json/OrderedJson.h"

#include <QDateTime>

#include <stdexcept>

namespace integrations {

using namespace ravex;
using platform::data::Abort;
using platform::data::Query;
using platform::net::RestMethod;
using namespace platform::ui;

// A lookup of one row (`oQue`, as the lines name it) at Ravex: absent is no error, a failure is.
TF_IntegracaoMonitoramentoViagens::Chamada TF_IntegracaoMonitoramentoViagens::localizacao(const QString& nome, const QString& endereco,
                                                                                   const QString& oQue) const
{
    // Builds the description of the call; the caller passes it to chama. `oQue` is glued into
    // fixed Portuguese endings in the feminine, so it has to be a feminine noun: "Entrega" gives
    // "Entrega não encontrada" and "Entrega encontrada". No `aceita` is set, so finding a row at
    // Ravex writes nothing to the ERP. The identifier on the log is the load's number, for a
    // delivery as well.
    return {.nome = nome,
            .metodo = RestMethod::Get,
            .endereco = endereco,
            .semSucesso = Chamada::SemSucesso::Ausente,
            .ausente = oQue + QStringLiteral(" não encontrada"),
            .marcaErro = true,
            .feito = oQue + QStringLiteral(" encontrada"),
            .identificadorLog = QStringLiteral("Localiza ") + oQue,
            .identificador = numeroRomaneio(),
            .pendente = QStringLiteral("Localiza ") + oQue + QStringLiteral(" Pendente"),
            .falha = QStringLiteral("Atenção! Falha no Localiza ") + oQue + QStringLiteral(" - "),
            .conselho = QStringLiteral(", verifique no console de integração")};
}

// Fills the text of the four queries that the send and the cancel walk over. Add appends to
// whatever SQL is there and nothing is cleared first, so this has to run once per form on empty
// queries. The column aliases are a contract: the sending methods read the fields by these exact
// names, some of them derived from the JSON keys, so renaming an alias here means changing its
// reader too.
void TF_IntegracaoMonitoramentoViagens::montaConsultasRavex()
{
    // The outgoing invoices of the load whose NF-e is authorised: through its orders.
    const char* notasDaCarga = "from norva_mat.nota_saida ns join norva_ven.pedido px on px.sequencial_pedido = ns.sequencial_pedido"
                               " join norva_nfe.nota_fiscal nfx on nfx.id_nota_fiscal = ns.id_nota_fiscal and nfx.situacao = 'A'"
                               " where px.sequencial_romaneio = r.sequencial_romaneio";
    // The shared fragment refers to r.sequencial_romaneio, so it works only inside a select that
    // has the load under the alias r. Each total is its own subquery, which keeps the main select
    // at the load's level and leaves the invoices from multiplying its row. A load without
    // authorised invoices still gives a row, with null totals.
    auto& v = Q_ViagemFaturada.SQL;
    v.Add("select r.sequencial_romaneio identificador, 0 temperaturaminima, 0 temperaturamaxima, 'DIS' tipo,");
    v.Add(QStringLiteral("       (select sum(ns.peso_bruto) %1) pesobrutototal,").arg(QLatin1String(notasDaCarga)));
    v.Add(QStringLiteral("       (select sum(ns.peso_liquido) %1) pesoliquidototal,").arg(QLatin1String(notasDaCarga)));
    v.Add(QStringLiteral("       (select sum(ns.valor_total) %1) valor,").arg(QLatin1String(notasDaCarga)));
    v.Add(QStringLiteral("       (select sum(ns.quantidade_volumes) %1) quantidadecaixas,").arg(QLatin1String(notasDaCarga)));
    // The zeros stand in for fields the request carries but the query has no column for. They are
    // selected under the lower-case form of the JSON key, which is how enviarViagemFaturada finds
    // them.
    v.Add("       r.km_final kmestimado, 0 divisaoempresarial, 0 origemid, 0 destinoid, 0 tabelafreteid, 0 motoristaid,");
    v.Add("       0 viagemplanejadaid, 0 projetoid, par.id_embarcador_ravex, par.id_empresa_ravex unidadeid,");
    v.Add("       pr.id_integracao_ravex cooperativaid, pr.id_integracao_ravex transportadoraid, e.id_integracao_ravex veiculoid,");
    // A load without a stored trip id reads as '0' here. Both enviaRavex and
    // cancelarViagemFaturada therefore test for "0" as well as for an empty text.
    v.Add("       nvl(r.id_viagem_monitoramento, '0') id_monitoramento, r.data_saida estimativainicio,");
    v.Add("       r.data_saida + 1 estimativafim, 0 possuemordemespecial");
    // Vehicle, owner and company parameters are left joins, so a load with one of them missing is
    // still returned and the matching Ravex ids are null.
    v.Add("  from norva_ven.romaneio r");
    v.Add("  left join norva_fro.equipamento e on e.codigo_equipamento = r.codigo_veiculo");
    v.Add("  left join norva_fro.proprietario pr on pr.codigo_proprietario = e.codigo_proprietario");
    v.Add("  left join norva_ven.parametros par on par.codigo_empresa = r.codigo_empresa");
    // Company 0 means no filter by company; another value has to match the load's company. The
    // load's own key is required in both cases.
    v.Add(" where (:codigo_empresa = 0 or r.codigo_empresa = :codigo_empresa) and r.sequencial_romaneio = :sequencial_romaneio");
    v.Add("   and nvl(r.transbordo_carga, 0) = 0");
    // A cancelled load is never sent.
    v.Add("   and nvl(r.situacao, ' ') <> 'C'");
    // One return against one of the load's outgoing invoices is enough to leave the query empty.
    // enviaRavex relies on this: an empty Q_ViagemFaturada is its signal to refuse the load.
    v.Add("   and not exists (select 1 from norva_mat.nota_devolucao d");
    v.Add("                     join norva_mat.nota_saida ns on ns.sequencial_nota_saida = d.sequencial_nota_saida");
    v.Add("                     join norva_ven.pedido px on px.sequencial_pedido = ns.sequencial_pedido");
    v.Add("                    where px.sequencial_romaneio = r.sequencial_romaneio)");

    // One delivery per order, the highest loading order first; the place is the order's
    // delivery place when it has one, else the customer.
    auto& e = Q_Entregas.SQL;
    // The window uses the same order as the final "order by", so the sequence number follows the
    // walk. Orders with loading order 30, 20 and none get 1, 2 and 3: the missing one counts as 0
    // and comes last. Equal loading orders are settled by the order's key, which keeps the
    // numbering the same from one opening to the next.
    e.Add("select row_number() over (order by nvl(p.ordem_carregamento, 0) desc, p.sequencial_pedido) sequencia,");
    e.Add("       1 quantidadeestimadanotasfiscais,");
    // The choice hangs on the delivery place existing, not on each column being filled. Latitude,
    // longitude, district and city thus come from one place; a field missing in the delivery place
    // stays null and is not completed with the customer's, which would mix two addresses.
    e.Add("       case when le.id_local_entrega is not null then le.latitude else c.latitude end latitude,");
    e.Add("       case when le.id_local_entrega is not null then le.longitude else c.longitude end longitude,");
    e.Add("       case when le.id_local_entrega is not null then le.bairro else c.bairro end bairro,");
    e.Add("       case when le.id_local_entrega is not null then cle.descricao || '/' || cle.uf");
    e.Add("            else cc.descricao || '/' || cc.uf end cidade,");
    e.Add("       (select sum(ns.peso_bruto) from norva_mat.nota_saida ns where ns.sequencial_pedido = p.sequencial_pedido) peso_bruto,");
    e.Add("       (select sum(ns.peso_liquido) from norva_mat.nota_saida ns where ns.sequencial_pedido = p.sequencial_pedido) peso_liquido,");
    // The reference point is the Ravex id of the customer, also when the order has its own
    // delivery place. It goes into the delivery's body and into the address of localizarEntrega.
    // The stored id_entrega_monitoramento tells enviaRavex whether the order was already sent.
    e.Add("       tc.descricao tipocliente, c.id_integracao_ravex pontoreferenciaid, p.sequencial_pedido, p.id_entrega_monitoramento,");
    e.Add("       null dataestimadainicioentrega, null dataestimadafimentrega, null agendamentodatahora, 0 cubagem");
    e.Add("  from norva_ven.pedido p");
    e.Add("  join norva_ven.romaneio r on r.sequencial_romaneio = p.sequencial_romaneio");
    e.Add("  join norva_fin.cliente c on c.codigo_cliente = p.codigo_cliente");
    e.Add("  left join norva_fin.local_entrega le on le.id_local_entrega = p.id_local_entrega");
    e.Add("  left join norva_fin.cidade cle on cle.id_cidade = le.id_cidade");
    e.Add("  left join norva_fin.cidade cc on cc.id_cidade = c.id_cidade");
    e.Add("  left join norva_fin.tipo_cliente tc on tc.sequencial_tipo_cliente = c.sequencial_tipo_cliente");
    e.Add(" where (:codigo_empresa = 0 or r.codigo_empresa = :codigo_empresa) and r.sequencial_romaneio = :sequencial_romaneio");
    e.Add("   and nvl(r.situacao, ' ') <> 'C'");
    e.Add(" order by nvl(p.ordem_carregamento, 0) desc, p.sequencial_pedido");

    // The authorised NF-e of the load's outgoing invoices, with the authorised CT-e that
    // carries each one.
    auto& n = Q_NotasFiscais.SQL;
    n.Add("select 1 sequencia, 'E' tipoocorrencia, nf.numero_documento numero, nf.serie, nf.peso_bruto pesobruto,");
    n.Add("       nf.peso_liquido pesoliquido, nf.valor_total valor, nf.quantidade_volumes quantidadecaixas,");
    n.Add("       nf.quantidade_volumes quantidadeestimadaitens, ct.numero_documento numerocte, ct.data_emissao dataemissaocte,");
    n.Add("       nvl(ct.valor_total_carga, 0) valorcte, par.id_embarcador_ravex remetendeid, r.id_viagem_monitoramento,");
    // Despite its alias, numeropedido holds the Ravex id of the order's delivery, not an order
    // number. It fills both the address and the body of the invoice, so it must have been stored
    // by enviarEntrega before this query is opened.
    n.Add("       p.id_entrega_monitoramento numeropedido, nf.id_integracao_monitoramento id_monitoramento_nota,");
    n.Add("       nf.id_nota_fiscal, ns.sequencial_nota_saida");
    n.Add("  from norva_mat.nota_saida ns");
    n.Add("  join norva_ven.pedido p on p.sequencial_pedido = ns.sequencial_pedido");
    n.Add("  join norva_ven.romaneio r on r.sequencial_romaneio = p.sequencial_romaneio");
    n.Add("  join norva_nfe.nota_fiscal nf on nf.id_nota_fiscal = ns.id_nota_fiscal and nf.situacao = 'A'");
    n.Add("  left join norva_ven.parametros par on par.codigo_empresa = r.codigo_empresa");
    // An outgoing invoice can be tied to several authorised CT-e. The grouping keeps the highest
    // id, so CT-e 41 and 57 give 57 and the invoice stays on one row; joining them directly would
    // send it twice. An invoice without a CT-e remains, with a null numerocte.
    n.Add("  left join (select cvp.sequencial_nota_saida, max(ct.id_cte) id_cte from norva_fis.cte_viagem_pedido cvp");
    n.Add("               join norva_fis.cte ct on ct.id_cte_viagem = cvp.id_cte_viagem and ct.situacao = 'A'");
    n.Add("              group by cvp.sequencial_nota_saida) cv on cv.sequencial_nota_saida = ns.sequencial_nota_saida");
    n.Add("  left join norva_fis.cte ct on ct.id_cte = cv.id_cte");
    n.Add(" where (:codigo_empresa = 0 or r.codigo_empresa = :codigo_empresa) and r.sequencial_romaneio = :sequencial_romaneio");
    n.Add("   and nvl(r.situacao, ' ') <> 'C'");
    // The order ends in the invoice's key, so reopening the query gives the same positions.
    // enviarNotasFiscais depends on it when it returns to a saved record number.
    n.Add(" order by ns.sequencial_nota_saida, nf.id_nota_fiscal");

    auto& i = Q_ItensNotasFiscais.SQL;
    // The numbering runs over the whole invoice, items already sent included. If item 1 went
    // through and item 2 failed, the next send still gives the second one number 2.
    i.Add("select row_number() over (order by i.id_item_nota) sequencia, row_number() over (order by i.id_item_nota) prioridade,");
    i.Add("       pr.codigo_produto referenciaitem, pr.descricao descricaoitem, i.unidade_medida unidade,");
    i.Add("       i.valor_unitario valorunitario, i.quantidade_volumes quantidade,");
    // In kilograms the quantity is already the weight; in another unit it is multiplied by the
    // product's gross weight. So 12 units of 2.5 weigh 30, while 12 KG weigh 12. `upper` lets 'kg'
    // count as 'KG', and a product without a weight gives 0.
    i.Add("       case when upper(i.unidade_medida) = 'KG' then i.quantidade else i.quantidade * nvl(pr.peso_bruto, 0) end pesobruto,");
    i.Add("       case when upper(i.unidade_medida) = 'KG' then i.quantidade else i.quantidade * nvl(pr.peso_bruto, 0) end pesoliquido,");
    i.Add("       i.id_item_nota, i.id_integracao_monitoramento, i.id_nota_fiscal, pr.id_integracao_ravex produtoid");
    i.Add("  from norva_nfe.item_nota i");
    i.Add("  join norva_nfe.nota_fiscal nf on nf.id_nota_fiscal = i.id_nota_fiscal");
    i.Add("  left join norva_ven.produto pr on pr.codigo_produto = i.codigo_produto");
    i.Add(" where i.id_nota_fiscal = :id_nota_fiscal and (:codigo_empresa = 0 or nf.codigo_empresa = :codigo_empresa)");
    // An exists test and not a join: it confirms that the invoice belongs to the load without
    // repeating the items when more than one outgoing row points to the invoice.
    i.Add("   and exists (select 1 from norva_mat.nota_saida ns join norva_ven.pedido p on p.sequencial_pedido = ns.sequencial_pedido");
    i.Add("                where ns.id_nota_fiscal = nf.id_nota_fiscal and p.sequencial_romaneio = :sequencial_romaneio)");
    i.Add(" order by nf.sequencial_nota_saida, i.id_item_nota");
}

// Reopens the queries of one process; for a layout other than "X", or an unknown process name, it
// does nothing. Callers use it to pick up ids just stored by grava. Since it reopens the lists, a
// caller in the middle of a walk has to save its position first.
void TF_IntegracaoMonitoramentoViagens::openQuerys(const QString& vProcesso)
{
    if (layoutIntegracao() != QLatin1String("X")) return;
    if (vProcesso == QLatin1String("MonitoramentoRavex")) {
        abreConsultaRomaneio(Q_ViagemFaturada);
        abreConsultaRomaneio(Q_Entregas);
        abreConsultaRomaneio(Q_NotasFiscais);
    } else if (vProcesso == QLatin1String("EnviaPedidoRavex")) {
        abreConsultaPedido(Q_Pedido);
        // Without an order both codes become 0, so the customer query below is opened with code 0
        // and no field is read from an empty query.
        vCodigoCliente = Q_Pedido.IsEmpty() ? 0 : Q_Pedido.FieldByName("codigo_cliente").AsFloat();
        vSequencialTipoCliente = Q_Pedido.IsEmpty() ? 0 : Q_Pedido.FieldByName("sequencial_tipo_cliente").AsFloat();
        Q_ValidaClienteRavex.Close();
        Q_ValidaClienteRavex.ParamByName("codigo_cliente").SetAsFloat(vCodigoCliente);
        Q_ValidaClienteRavex.Open();
    }
}

// Loads the items of one invoice into the shared Q_ItensNotasFiscais, replacing those of the
// previous one. Company and load come from the members, so vCodigoEmpresa and vSequencialRomaneio
// must already describe the current load. Q_NotasFiscais is not touched, which lets callers use
// this inside their walk over the invoices.
void TF_IntegracaoMonitoramentoViagens::abreItensNota(double AIdNotaFiscal)
{
    Q_ItensNotasFiscais.Close();
    Q_ItensNotasFiscais.ParamByName("id_nota_fiscal").SetAsFloat(AIdNotaFiscal);
    Q_ItensNotasFiscais.ParamByName("codigo_empresa").SetAsInteger(vCodigoEmpresa);
    Q_ItensNotasFiscais.ParamByName("sequencial_romaneio").SetAsFloat(vSequencialRomaneio);
    Q_ItensNotasFiscais.Open();
}

// Checks the console's setup before a request is prepared: a user and password for the login, and
// a row for the resource. Both checks run even when the first fails, so the log shows both
// problems at once. The failure fields then keep the values of the last one: with both failing,
// vIdentificador ends as "Recurso Pendente".
bool TF_IntegracaoMonitoramentoViagens::checaRecursoRavex(double AIdAPI, const QString& ARecurso, const QString& ANome)
{
    Q_ParametrosIntegracao.Close();
    Q_ParametrosIntegracao.ParamByName("id_integracao_api").SetAsFloat(AIdAPI);
    Q_ParametrosIntegracao.ParamByName("nome_recurso").SetAsString(ARecurso);
    Q_ParametrosIntegracao.Open();
    const bool existe = !Q_ParametrosIntegracao.IsEmpty();
    bool ok = true;
    // `existe` is tested first so that the user and password are not read from an empty query.
    // Status 999 is set locally: no request has been sent at this point, and vJsonEnvio is cleared
    // so that it does not show the body of an earlier one.
    if (!existe || Q_ParametrosIntegracao.FieldByName("usuario").AsString().isEmpty() ||
        Q_ParametrosIntegracao.FieldByName("senha").AsString().isEmpty()) {
        vStatusCode = 999;
        vRecurso = ANome;
        vJsonEnvio.clear();
        vIdentificador = QStringLiteral("Autenticação Pendente");
        exibirLog(QStringLiteral("Atenção, recurso login não parametrizado no Console de Integração"), clRed);
        ok = false;
    }
    // The name coming back must equal the requested one in upper case: "enviarEntregas" has to be
    // "ENVIARENTREGAS". A missing row is compared as an empty text, so it fails here as well as in
    // the login check.
    if ((existe ? Q_ParametrosIntegracao.FieldByName("nome_recurso").AsString() : QString()) != ARecurso.toUpper()) {
        vStatusCode = 999;
        vRecurso = ANome;
        vJsonEnvio.clear();
        vIdentificador = QStringLiteral("Recurso Pendente");
        exibirLog(QStringLiteral("Atenção, recurso ") + ARecurso + QStringLiteral(" não parametrizado na API ") + semDecimais(AIdAPI) +
                      QStringLiteral(", verifique no console de Integração."),
                  clRed);
        ok = false;
    }
    // vErro is raised but not lowered here. enviaRavex reads it between its stages, so a failed
    // check stops the later ones too.
    if (!ok) {
        vErro = true;
        return false;
    }
    // Runs after both checks have passed, because the callers build their address from
    // restClient.BaseURL as soon as this method returns true.
    preparaChamada(AIdAPI, ARecurso, ANome);
    return true;
}

// ---- the trip ----

bool TF_IntegracaoMonitoramentoViagens::localizarViagemFaturadaIdentificador(double AIdAPI, const QString& ARecurso)
{
    exibirLog(QStringLiteral("Localizando Viagem Faturada"), clBlack);
    const QString nome = QStringLiteral("localizarViagemFaturadaIdentificador");
    if (!checaRecursoRavex(AIdAPI, ARecurso, nome)) return false;
    // The load's number is appended to the end of the base address and not put in a placeholder,
    // so the address set up in the console has to end where the number starts.
    return chama(localizacao(nome, restClient.BaseURL + emUrl(numeroRomaneio()), QStringLiteral("Viagem Faturada")), AIdAPI, ARecurso);
}

// Creates the trip from the current row of Q_ViagemFaturada and stores the id Ravex returns. The
// query has to be open with a row, as enviaRavex makes sure before calling.
bool TF_IntegracaoMonitoramentoViagens::enviarViagemFaturada(double AIdAPI, const QString& ARecurso)
{
    exibirLog(QStringLiteral("Enviando Viagem Faturada"), clBlack);
    const QString nome = QStringLiteral("enviarViagemFaturada");
    if (!checaRecursoRavex(AIdAPI, ARecurso, nome)) return false;
    const QString endereco = restClient.BaseURL;
    Query& v = Q_ViagemFaturada;
    // The start is the time given by RetornaDataServidor at the moment of sending and the end is
    // one day later: Monday 08:00 gives Tuesday 08:00. The query's own estimate columns, based on
    // the departure date, are not used in this body.
    const QDateTime inicio = U_NORVA::RetornaDataServidor();
    platform::json::Object o;
    o.insert(QStringLiteral("identificador"), campo(v, "identificador"));
    o.insert(QStringLiteral("estimativaInicio"), dataIso(inicio));
    o.insert(QStringLiteral("estimativaFim"), dataIso(inicio.addDays(1)));
    o.insert(QStringLiteral("temperaturaMinima"), campo(v, "temperaturaminima"));
    o.insert(QStringLiteral("temperaturaMaxima"), campo(v, "temperaturamaxima"));
    o.insert(QStringLiteral("produto"), QString(QLatin1String("")));
    o.insert(QStringLiteral("observacoes"), QString(QLatin1String("")));
    o.insert(QStringLiteral("tipo"), campo(v, "tipo"));
    o.insert(QStringLiteral("pesoBrutoTotal"), ponto(v, "pesobrutototal"));
    o.insert(QStringLiteral("pesoLiquidoTotal"), ponto(v, "pesoliquidototal"));
    o.insert(QStringLiteral("valor"), ponto(v, "valor"));
    o.insert(QStringLiteral("numeroOrdemCarregamento"), QString(QLatin1String("")));
    o.insert(QStringLiteral("kmEstimado"), campo(v, "kmestimado"));
    o.insert(QStringLiteral("quantidadeCaixas"), campo(v, "quantidadecaixas"));
    o.insert(QStringLiteral("possuiOrdemEspecial"), false);
    o.insert(QStringLiteral("divisaoEmpresarial"), campo(v, "divisaoempresarial"));
    o.insert(QStringLiteral("computarIndicador"), true);
    // The column name is the JSON key in lower case, so "tabelaFreteId" reads tabelafreteid. A key
    // added to the list needs an alias of that form in montaConsultasRavex. The pointer from
    // constData stays valid for the call, since the temporary array lives until the end of the
    // full statement.
    for (const char* c : {"origemId", "destinoId", "tabelaFreteId", "motoristaId"})
        o.insert(QString::fromLatin1(c), campo(v, QString::fromLatin1(c).toLower().toLatin1().constData()));
    // Set apart from the loops because its column, id_embarcador_ravex, does not follow the
    // lower-case rule.
    o.insert(QStringLiteral("embarcadorId"), campo(v, "id_embarcador_ravex"));
    for (const char* c : {"unidadeId", "cooperativaId", "transportadoraId", "veiculoId", "viagemPlanejadaId", "projetoId"})
        o.insert(QString::fromLatin1(c), campo(v, QString::fromLatin1(c).toLower().toLatin1().constData()));
    return chama({.nome = nome,
                       .endereco = endereco,
                       .corpo = o.toJson(),
                       .marcaErro = true,
                       .aceita =
                           [this](const QString& resposta) {
                               // The row to update is chosen by vSequencialRomaneio, not by the
                               // query, so both have to refer to the same load. This stored id is
                               // what later makes enviaRavex skip the trip and what
                               // cancelarViagemFaturada puts in its address.
                               grava("update norva_ven.romaneio set id_viagem_monitoramento = :id where sequencial_romaneio = :chave",
                                     dado(resposta), vSequencialRomaneio);
                           },
                       .feito = QStringLiteral("Viagem Faturada enviada com sucesso"),
                       .identificadorLog = QStringLiteral("Confirmação de Envio de Viagem Faturada Concluído"),
                       .pendente = QStringLiteral("Envio de Viagem Faturada Pendente"),
                       .falha = QStringLiteral("Atenção! Falha no Envio de Viagem Faturada - ")},
                      AIdAPI, ARecurso);
}

// Cancels the trip at Ravex and, once that is accepted, wipes the ids from the load down to the
// invoice items. Nothing in the ERP is cleared before the acceptance, so after a refusal the ids
// still point to the trip that exists there. It opens the trip query itself and can be called
// without a send before it.
bool TF_IntegracaoMonitoramentoViagens::cancelarViagemFaturada(double AIdAPI, const QString& ARecurso)
{
    exibirLog(QStringLiteral("Cancelando Viagem Faturada"), clBlack);
    abreConsultaRomaneio(Q_ViagemFaturada);
    preparaChamada(AIdAPI, ARecurso, QStringLiteral("cancelarViagemFaturada"));
    // A load Ravex never received has no trip there to cancel.
    const QString viagem = Q_ViagemFaturada.IsEmpty() ? QString() : campo(Q_ViagemFaturada, "id_monitoramento");
    // An empty text covers a query without a row or a blank id; "0" is what the query gives for a
    // load with no stored id. Going on would put a meaningless id in the address.
    if (viagem.isEmpty() || viagem == QLatin1String("0")) {
        exibirLog(QStringLiteral("Atenção! A Viagem do Romaneio ") + numeroRomaneio() +
                      QStringLiteral(" não foi enviada ao Ravex: não há o que cancelar"),
                  clRed);
        vErro = true;
        return false;
    }
    // The trip's id was copied to `viagem` before the call, so clearing the ERP row later does not
    // affect the address.
    const QString endereco = QString(restClient.BaseURL).replace(QStringLiteral(":id_viagem_monitoramento"), emUrl(viagem));
    platform::json::Object o;
    o.insert(QStringLiteral("motivoId"), 20020);
    return chama({.nome = QStringLiteral("cancelarViagemFaturada"),
                       .metodo = RestMethod::Put,
                       .endereco = endereco,
                       .corpo = o.toJson(),
                       .semSucesso = Chamada::SemSucesso::MostraSeFalse,
                       // Every id the load's rows got from Ravex cleared.
                       .aceita =
                           [this](const QString&) {
                               // grava takes the new id and the key of the row; an empty id is how
                               // the rows of this integration read as not sent.
                               grava("update norva_ven.romaneio set id_viagem_monitoramento = :id where sequencial_romaneio = :chave",
                                     QString(), vSequencialRomaneio);
                               // Deliveries and invoices are opened here because so far only the
                               // trip query was opened by this method. Clearing the trip's id
                               // first does not shorten the lists, as neither filters on it.
                               openQuerys(QStringLiteral("MonitoramentoRavex"));
                               for (Q_Entregas.First(); !Q_Entregas.Eof(); Q_Entregas.Next())
                                   grava("update norva_ven.pedido set id_entrega_monitoramento = :id where sequencial_pedido = :chave",
                                         QString(), Q_Entregas.FieldByName("sequencial_pedido").AsFloat());
                               // The items have to be reached through their invoice: abreItensNota
                               // loads one invoice's items, they are cleared, and the outer walk
                               // moves on. The invoice's key is kept in `nota` because it serves
                               // both the update and the item query.
                               for (Q_NotasFiscais.First(); !Q_NotasFiscais.Eof(); Q_NotasFiscais.Next()) {
                                   const double nota = Q_NotasFiscais.FieldByName("id_nota_fiscal").AsFloat();
                                   grava("update norva_nfe.nota_fiscal set id_integracao_monitoramento = :id where id_nota_fiscal = :chave",
                                         QString(), nota);
                                   abreItensNota(nota);
                                   for (Q_ItensNotasFiscais.First(); !Q_ItensNotasFiscais.Eof(); Q_ItensNotasFiscais.Next())
                                       grava("update norva_nfe.item_nota set id_integracao_monitoramento = :id where id_item_nota = :chave",
                                             QString(), Q_ItensNotasFiscais.FieldByName("id_item_nota").AsFloat());
                               }
                           },
                       .feito = QStringLiteral("Viagem Faturada cancelada com sucesso"),
                       .identificadorLog = QStringLiteral("Cancelamento Viagem Faturada Concluído"),
                       // A failed cancel leaves the failure fields as they are.
                       .falha = QStringLiteral("Atenção! Falha no Cancelamento da Viagem Faturada - ")},
                      AIdAPI, ARecurso);
}

// ---- deliveries, invoices and items ----

bool TF_IntegracaoMonitoramentoViagens::localizarEntrega(double AIdAPI, const QString& ARecurso)
{
    // Looks up the delivery on which Q_Entregas stands, under the trip in Q_ViagemFaturada. Both
    // queries must be on the right row; enviaRavex reopens them after the trip is sent so that the
    // trip's new id is there.
    const QString nome = QStringLiteral("localizarEntrega");
    if (!checaRecursoRavex(AIdAPI, ARecurso, nome)) return false;
    // The placeholder is named after the order, but its value is pontoreferenciaid, the customer's
    // Ravex id. Both placeholders have to be written in the console's address exactly like this,
    // or replace leaves the text as it is.
    const QString endereco = QString(restClient.BaseURL)
                                 .replace(QStringLiteral(":id_viagem_monitoramento"), emUrl(campo(Q_ViagemFaturada, "id_monitoramento")))
                                 .replace(QStringLiteral(":id_integracao_ravex_pedido"), emUrl(campo(Q_Entregas, "pontoreferenciaid")));
    return chama(localizacao(nome, endereco, QStringLiteral("Entrega")), AIdAPI, ARecurso);
}

// Sends one delivery from the current row of Q_Entregas. The caller sets vSequencialPedido to that
// row's order beforehand, because the id returned is stored under the member.
bool TF_IntegracaoMonitoramentoViagens::enviarEntrega(double AIdAPI, const QString& ARecurso)
{
    // This name identifies the call on the log; the setup is looked up by ARecurso, which
    // enviaRavex passes as "enviarEntregas". The two differ by one letter and cannot be swapped.
    const QString nome = QStringLiteral("enviarEntrega");
    if (!checaRecursoRavex(AIdAPI, ARecurso, nome)) return false;
    // The trip's id is read from the query and not from the reply of the trip's send. Had the
    // query not been reopened after a first send, the address would carry "0".
    const QString endereco =
        QString(restClient.BaseURL).replace(QStringLiteral(":id_viagem_monitoramento"), emUrl(campo(Q_ViagemFaturada, "id_monitoramento")));
    Query& q = Q_Entregas;
    platform::json::Object o;
    o.insert(QStringLiteral("sequencia"), campo(q, "sequencia"));
    o.insert(QStringLiteral("quantidadeEstimadaNotasFiscais"), campo(q, "quantidadeestimadanotasfiscais"));
    o.insert(QStringLiteral("latitude"), campo(q, "latitude"));
    o.insert(QStringLiteral("longitude"), campo(q, "longitude"));
    o.insert(QStringLiteral("dataEstimadaInicioEntrega"), platform::json::Value());
    o.insert(QStringLiteral("dataEstimadaFimEntrega"), platform::json::Value());
    o.insert(QStringLiteral("pesoBruto"), ponto(q, "peso_bruto"));
    o.insert(QStringLiteral("pesoLiquido"), ponto(q, "peso_liquido"));
    o.insert(QStringLiteral("cubagem"), 0);
    o.insert(QStringLiteral("tipoCliente"), campo(q, "tipocliente"));
    o.insert(QStringLiteral("cidade"), campo(q, "cidade"));
    o.insert(QStringLiteral("bairro"), campo(q, "bairro"));
    o.insert(QStringLiteral("pontoReferenciaId"), campo(q, "pontoreferenciaid"));
    o.insert(QStringLiteral("agendamentoDataHora"), platform::json::Value());
    return chama({.nome = nome,
                       .endereco = endereco,
                       .corpo = o.toJson(),
                       .marcaErro = true,
                       .aceita =
                           [this](const QString& resposta) {
                               // Storing the id straight after each acceptance lets an interrupted
                               // send be resumed: with three orders and a failure on the third,
                               // the next send finds the first two with an id and passes over
                               // them.
                               grava("update norva_ven.pedido set id_entrega_monitoramento = :id where sequencial_pedido = :chave",
                                     dado(resposta), vSequencialPedido);
                           },
                       .feito = QStringLiteral("Entrega enviada com sucesso"),
                       .identificadorLog = QStringLiteral("Confirmação de Envio de Entrega Concluído"),
                       .identificador = semDecimais(vSequencialPedido),
                       .pendente = QStringLiteral("Envio de Entrega Pendente"),
                       .falha = QStringLiteral("Atenção! Falha no Envio de Entrega - ")},
                      AIdAPI, ARecurso);
}

// Sends the invoice on which Q_NotasFiscais stands and then its items. The result tells about the
// invoice: false when it was not accepted, true once it was, even if an item then stops. The
// caller sets vSequencialNota first, since the id and the items are tied to that member.
bool TF_IntegracaoMonitoramentoViagens::enviarNotasFiscais(double AIdAPI, const QString& ARecurso)
{
    const QString nome = QStringLiteral("enviarNotasFiscais");
    preparaChamada(AIdAPI, ARecurso, nome);
    // Every invoice goes under the delivery of its own order.
    const QString endereco = QString(restClient.BaseURL)
                                 .replace(QStringLiteral(":id_viagem_monitoramento"), emUrl(campo(Q_NotasFiscais, "id_viagem_monitoramento")))
                                 .replace(QStringLiteral(":id_entrega_monitoramento"), emUrl(campo(Q_NotasFiscais, "numeropedido")));
    Query& q = Q_NotasFiscais;
    platform::json::Object o;
    o.insert(QStringLiteral("sequencia"), campo(q, "sequencia"));
    o.insert(QStringLiteral("numero"), campo(q, "numero"));
    o.insert(QStringLiteral("serie"), campo(q, "serie"));
    o.insert(QStringLiteral("tipoOperacao"), campo(q, "tipoocorrencia"));
    o.insert(QStringLiteral("estimativaInicio"), platform::json::Value());
    o.insert(QStringLiteral("estimativaFim"), platform::json::Value());
    o.insert(QStringLiteral("pesoBruto"), ponto(q, "pesobruto"));
    o.insert(QStringLiteral("pesoLiquido"), ponto(q, "pesoliquido"));
    o.insert(QStringLiteral("cubagem"), 0);
    o.insert(QStringLiteral("valor"), ponto(q, "valor"));
    o.insert(QStringLiteral("quantidadeCaixas"), ponto(q, "quantidadecaixas"));
    o.insert(QStringLiteral("observacoes"), platform::json::Value());
    o.insert(QStringLiteral("numeroOrdem"), platform::json::Value());
    o.insert(QStringLiteral("ordemEspecial"), false);
    // The three CT-e keys go together or not at all. An invoice not yet carried by an authorised
    // CT-e leaves them out of the body, where otherwise it would announce a CT-e without a number
    // and with value 0.
    if (!q.FieldByName("numerocte").IsNull()) {
        o.insert(QStringLiteral("numeroCte"), campo(q, "numerocte"));
        o.insert(QStringLiteral("dataEmissaoCte"), dataIso(q.FieldByName("dataemissaocte").AsDateTime()));
        o.insert(QStringLiteral("valorCte"), ponto(q, "valorcte"));
    }
    // The column is spelled remetendeid in the query, and the reader has to keep that spelling. It
    // holds the company's shipper id, the same one the trip sends as embarcadorId.
    o.insert(QStringLiteral("remetenteId"), campo(q, "remetendeid"));
    o.insert(QStringLiteral("quantidadeEstimadaItens"), ponto(q, "quantidadeestimadaitens"));
    o.insert(QStringLiteral("gerenteId"), 0);
    o.insert(QStringLiteral("supervisorId"), 0);
    o.insert(QStringLiteral("vendedorId"), 0);
    // Carries the Ravex id of the delivery, as the query's alias holds that and not the ERP order.
    o.insert(QStringLiteral("numeroPedido"), campo(q, "numeropedido"));
    // A refused invoice ends like a failed one.
    if (!chama({.nome = nome,
                     .endereco = endereco,
                     .corpo = o.toJson(),
                     .semSucesso = Chamada::SemSucesso::Falha,
                     .aceita =
                         [this](const QString& resposta) {
                             // Written before the items are sent, and it must be:
                             // enviarItensNotasFiscais reads this column back from the table to
                             // build the address of each item.
                             grava("update norva_nfe.nota_fiscal set id_integracao_monitoramento = :id where id_nota_fiscal = :chave",
                                   dado(resposta), vSequencialNota);
                         },
                     .feito = QStringLiteral("Nota Fiscal enviada com sucesso"),
                     .identificadorLog = QStringLiteral("Confirmação de Envio de Nota Fiscal Concluído"),
                     .identificador = semDecimais(vSequencialNota),
                     .pendente = QStringLiteral("Envio de Notas Fiscais Pendente"),
                     .falha = QStringLiteral("Atenção! Falha no Envio de Notas Fiscais - ")},
                    AIdAPI, ARecurso))
        return false;

    // The lists read again so that the invoice's new id is at hand; the walk over the
    // invoices keeps its place.
    const int posicao = Q_NotasFiscais.RecNo();
    // Reopening loses the current row. With the third of five invoices just sent, the position 3
    // is put back, so the item addresses use that invoice's trip and delivery, and the caller's
    // Next goes to the fourth. It works because storing the id changes neither the filter nor the
    // order of the query.
    openQuerys(QStringLiteral("MonitoramentoRavex"));
    Q_NotasFiscais.SetRecNo(posicao);
    abreItensNota(vSequencialNota);
    exibirLog(QStringLiteral("Enviando Itens da Nota Fiscal"), clBlack);
    for (Q_ItensNotasFiscais.First(); !Q_ItensNotasFiscais.Eof(); Q_ItensNotasFiscais.Next()) {
        const QString item = semDecimais(Q_ItensNotasFiscais.FieldByName("id_item_nota").AsFloat());
        // A fresh invoice may still have items with an id, so each one is tested by itself.
        if (!Q_ItensNotasFiscais.FieldByName("id_integracao_monitoramento").AsString().isEmpty()) {
            exibirLog(QStringLiteral("Item Nota Fiscal: ") + item + QStringLiteral(" já está integrado com Ravex"), clHighlight);
            continue;
        }
        // Set before the call because the item's id is stored under this member, not under the
        // query's row.
        vSequencialItemNota = Q_ItensNotasFiscais.FieldByName("id_item_nota").AsFloat();
        exibirLog(QStringLiteral("Item Nota Fiscal: ") + item, clBlack);
        // The first item that fails ends the walk. Those left have no id, so the next send finds
        // them through the branch for invoices already integrated.
        if (!enviarItensNotasFiscais(AIdAPI, QStringLiteral("enviarItensNotasFiscais"))) break;
    }
    return true;
}

// Sends the item on which Q_ItensNotasFiscais stands. The address needs three ids: trip and
// delivery from the current row of Q_NotasFiscais, and the invoice's own. Both queries must
// therefore be on the same invoice, and vSequencialItemNota on the same item.
bool TF_IntegracaoMonitoramentoViagens::enviarItensNotasFiscais(double AIdAPI, const QString& ARecurso)
{
    const QString nome = QStringLiteral("enviarItensNotasFiscais");
    preparaChamada(AIdAPI, ARecurso, nome);
    // The item goes under the Ravex id of its own invoice.
    Query nota;
    // The invoice's id is read from the table by key, so the value just stored is found whether or
    // not Q_NotasFiscais was reopened. This serves the two callers: one sends items right after
    // their invoice, the other completes an invoice from an earlier send.
    nota.SQL.Add("select id_integracao_monitoramento from norva_nfe.nota_fiscal where id_nota_fiscal = :id");
    nota.ParamByName("id").SetAsFloat(Q_ItensNotasFiscais.FieldByName("id_nota_fiscal").AsFloat());
    nota.Open();
    const QString endereco =
        QString(restClient.BaseURL)
            .replace(QStringLiteral(":id_viagem_monitoramento"), emUrl(campo(Q_NotasFiscais, "id_viagem_monitoramento")))
            .replace(QStringLiteral(":id_entrega_monitoramento"), emUrl(campo(Q_NotasFiscais, "numeropedido")))
            .replace(QStringLiteral(":id_integracao_monitoramento_nota"), emUrl(campo(nota, "id_integracao_monitoramento")));
    Query& q = Q_ItensNotasFiscais;
    platform::json::Object o;
    o.insert(QStringLiteral("sequencia"), campo(q, "sequencia"));
    o.insert(QStringLiteral("referenciaItem"), campo(q, "referenciaitem"));
    o.insert(QStringLiteral("descricaoItem"), campo(q, "descricaoitem"));
    o.insert(QStringLiteral("unidade"), campo(q, "unidade"));
    o.insert(QStringLiteral("valorUnitario"), ponto(q, "valorunitario"));
    o.insert(QStringLiteral("quantidade"), ponto(q, "quantidade"));
    o.insert(QStringLiteral("pesoBruto"), ponto(q, "pesobruto"));
    o.insert(QStringLiteral("pesoLiquido"), ponto(q, "pesoliquido"));
    o.insert(QStringLiteral("prioridade"), campo(q, "prioridade"));
    o.insert(QStringLiteral("validoAte"), platform::json::Value());
    o.insert(QStringLiteral("dataFabricacao"), platform::json::Value());
    o.insert(QStringLiteral("produtoId"), campo(q, "produtoid"));
    return chama({.nome = nome,
                       .endereco = endereco,
                       .corpo = o.toJson(),
                       .aceita =
                           [this](const QString& resposta) {
                               // The stored id marks this single item as sent, so a repeated send
                               // resumes at the first item without one.
                               grava("update norva_nfe.item_nota set id_integracao_monitoramento = :id where id_item_nota = :chave",
                                     dado(resposta), vSequencialItemNota);
                           },
                       .feito = QStringLiteral("Itens da Nota Fiscal enviado com sucesso..."),
                       .identificadorLog = QStringLiteral("Envio Itens da Nota Fiscal Concluído"),
                       .identificador = semDecimais(vSequencialItemNota),
                       .pendente = QStringLiteral("Envio de Itens da Nota Fiscal Pendente"),
                       .falha = QStringLiteral("Atenção! Falha no Envio de Itens da Nota Fiscal - ")},
                      AIdAPI, ARecurso);
}

// ---- the send ----

void TF_IntegracaoMonitoramentoViagens::enviaRavex(double AIdAPI)
{
    // Goes from the trip to the deliveries, the invoices and the items, in that order because each
    // address contains the id Ravex gave to the level above. Between levels the queries are
    // reopened to bring those ids in. Rows that already have an id are passed over, so the same
    // method serves a first send and the completion of a partial one.
    abreConsultaRomaneio(Q_ViagemFaturada);
    if (Q_ViagemFaturada.IsEmpty()) {
        // Cancelled, transhipped or with returned invoices: not a trip Ravex monitors.
        exibirLog(QStringLiteral("Atenção! O Romaneio ") + numeroRomaneio() +
                      QStringLiteral(" não pode ser enviado ao Ravex: está cancelado, é de transbordo ou tem devolução"),
                  clRed);
        vErro = true;
        return;
    }
    // A false result ends the send before anything is created. The lookup stores no id, so the
    // decision to send the trip below rests on the ERP row.
    if (!localizarViagemFaturadaIdentificador(AIdAPI, QStringLiteral("localizarViagemFaturadaIdentificador"))) return;
    const QString viagem = campo(Q_ViagemFaturada, "id_monitoramento");
    if (viagem.isEmpty() || viagem == QLatin1String("0")) {
        if (!enviarViagemFaturada(AIdAPI, QStringLiteral("enviarViagemFaturada"))) return;
    } else {
        exibirLog(QStringLiteral("Viagem já está integrado com Ravex"), clHighlight);
    }
    // The methods may raise vErro without returning false, so the flag is tested as well before
    // moving down a level.
    if (vErro) return;

    // Brings the id of a trip just created into Q_ViagemFaturada, from which the delivery
    // addresses are built, and opens the lists of deliveries and invoices.
    openQuerys(QStringLiteral("MonitoramentoRavex"));
    for (Q_Entregas.First(); !Q_Entregas.Eof(); Q_Entregas.Next()) {
        // The member is set before the calls because enviarEntrega stores the returned id under
        // it.
        vSequencialPedido = Q_Entregas.FieldByName("sequencial_pedido").AsFloat();
        const QString pedido = semDecimais(vSequencialPedido);
        exibirLog(QStringLiteral("Localizando Entrega: ") + pedido, clBlack);
        // Runs for deliveries that already have an id too, and a false result here ends the whole
        // send, not just this order.
        if (!localizarEntrega(AIdAPI, QStringLiteral("localizarEntrega"))) return;
        exibirLog(QStringLiteral("Enviando Entrega"), clBlack);
        if (!Q_Entregas.FieldByName("id_entrega_monitoramento").AsString().isEmpty() || vErro) {
            exibirLog(vSequencialPedido == 0 ? QStringLiteral("Entrega já está integrado com Ravex")
                                             : QStringLiteral("Entrega do pedido: ") + pedido + QStringLiteral(" já está integrado com Ravex"),
                      clHighlight);
            continue;
        }
        exibirLog(QStringLiteral("Entrega do pedido: ") + pedido, clBlack);
        if (!enviarEntrega(AIdAPI, QStringLiteral("enviarEntregas"))) return;
    }
    if (vErro) return;

    // Needed after the deliveries: the invoices take their delivery id from numeropedido, which
    // was still null in the list opened before the deliveries were sent.
    openQuerys(QStringLiteral("MonitoramentoRavex"));
    exibirLog(QStringLiteral("Enviando Notas Fiscais"), clBlack);
    for (Q_NotasFiscais.First(); !Q_NotasFiscais.Eof(); Q_NotasFiscais.Next()) {
        const QString documento = QStringLiteral("Nota Fiscal Documento: ") + campo(Q_NotasFiscais, "numero") + QStringLiteral(" Série: ") +
                                  campo(Q_NotasFiscais, "serie");
        // Set ahead of the branch because both sides use it: enviarNotasFiscais to store the id,
        // and the item query to find the invoice.
        vSequencialNota = Q_NotasFiscais.FieldByName("id_nota_fiscal").AsFloat();
        if (Q_NotasFiscais.FieldByName("id_monitoramento_nota").AsString().isEmpty()) {
            exibirLog(documento, clBlack);
            if (!enviarNotasFiscais(AIdAPI, QStringLiteral("enviarNotasFiscais"))) break;
            // enviarNotasFiscais has already gone through this invoice's items, so the check for
            // pending items below is left to invoices sent earlier.
            continue;
        }
        exibirLog(documento + QStringLiteral(" já está integrado com Ravex"), clHighlight);
        // An invoice with an id may still lack items, when an earlier send stopped halfway. With
        // items 1 and 2 stored and 3 not, this walk reports the first two as integrated and sends
        // the third.
        abreItensNota(vSequencialNota);
        exibirLog(QStringLiteral("Verificando Itens Pendentes de Nota Fiscal Integrada"), clBlack);
        for (Q_ItensNotasFiscais.First(); !Q_ItensNotasFiscais.Eof(); Q_ItensNotasFiscais.Next()) {
            const QString item = semDecimais(Q_ItensNotasFiscais.FieldByName("id_item_nota").AsFloat());
            if (!Q_ItensNotasFiscais.FieldByName("id_integracao_monitoramento").AsString().isEmpty()) {
                exibirLog(QStringLiteral("Item Nota Fiscal: ") + item + QStringLiteral(" já está integrado com Ravex"), clHighlight);
                continue;
            }
            // Same rule as in enviarNotasFiscais: the member has to name the item before the call
            // that stores its id.
            vSequencialItemNota = Q_ItensNotasFiscais.FieldByName("id_item_nota").AsFloat();
            exibirLog(QStringLiteral("Item Nota Fiscal: ") + item, clBlack);
            // Unlike the item walk in enviarNotasFiscais, a failure here ends the whole send, so
            // the following invoices are not tried and the closing line is not logged.
            if (!enviarItensNotasFiscais(AIdAPI, QStringLiteral("enviarItensNotasFiscais"))) return;
        }
    }
    exibirLog(QStringLiteral("Notas Fiscal Concluída"), clGreen);
}

}  // namespace integrations
