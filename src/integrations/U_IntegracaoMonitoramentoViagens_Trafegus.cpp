// Trafegus: the load registered as a trip. The vehicle, the driver, the first delivery
// assistant and the carrier are searched and registered when missing (their codes kept in
// the fleet and staff rows, so a repeated send finds them), then the trip is inserted with
// its origin, delivery places, CT-e and destination, and activated; a trip is also cancelled.
// Trip state: 1 inserted (with id_viagem_trafegus), 2 activated, 3 cancelled.
//
// Every request carries Basic authentication (attached by the authentication) and the
// application's access code in "X-App-Trafegus": the Trafegus API's dominio in the console.

#include "integrations/ChamadaMonitoramento.h"
#include "integrations/U_IntegracaoMonitoramentoViagens.h"

#include "platform/data/Errors.h"
#include "platform/data/Field.h"
#include "platform/json/OrderedJson.h"
#include "platform/net/HttpClient.h"

#include <QDateTime>
#include <QRegularExpression>

#include <cmath>
#include <stdexcept>

namespace integrations {

using platform::data::Abort;
using platform::data::Query;
using platform::net::RestMethod;
using namespace platform::ui;

namespace {

// Reads a column of the current row as text. A closed or empty query gives an empty string, so
// callers can build keys and JSON members from optional rows without testing them first. The
// column name is taken as Latin-1, so it must stay plain ASCII.
QString campo(Query& q, const char* nome)
{
    if (!q.Active() || q.IsEmpty()) return {};
    return q.FieldByName(QString::fromLatin1(nome)).AsString();
}

// Strips everything that is not a digit, so a formatted document becomes the bare number used in
// addresses and bodies: "12.345.678/0001-90" gives "12345678000190".
QString digitos(const QString& t) { return QString(t).remove(QRegularExpression(QStringLiteral("\\D"))); }

// A key appended to a resource's address stays one path segment, whatever it holds.
QString segmento(const QString& chave) { return QString::fromLatin1(platform::net::percentEncode(chave.trimmed())); }

// The value of a top-level member as JSON text; empty when the reply has no such member.
QString membroJson(const QString& resposta, const QString& nome)
{
    // A reply that is not a JSON object is treated like one without the member. The value comes
    // back serialized, not as plain text: a string keeps its quotes and a list its brackets, which
    // is how it then shows on the console line.
    const auto o = platform::json::parseObject(resposta.toUtf8());
    if (!o || !o->contains(nome)) return {};
    return QString::fromUtf8(o->value(nome).toJson());
}

// {"<membro>": [ {pairs...} ]}: the shape of every Trafegus registration.
QByteArray cadastro(const QString& membro, const std::vector<std::pair<QString, QString>>& pares)
{
    // The values go in as strings, codes and documents included. For example, membro "veiculo"
    // with placa "ABC1D23" and tipo_veiculo "1" becomes {"veiculo": [{"placa": "ABC1D23",
    // "tipo_veiculo": "1"}]}. The list is there even though one row is sent at a time.
    platform::json::Object item;
    for (const auto& [k, v] : pares) item.insert(k, v);
    platform::json::Array lista;
    lista.append(item);
    platform::json::Object corpo;
    corpo.insert(membro, lista);
    return corpo.toJson();
}

// The local date and time with its UTC offset: 2026-12-17T08:30:00-03:00.
QString isoLocal(const QDateTime& momento)
{
    // The sign is taken from the offset and the digits from its absolute value, so a negative
    // offset does not put a minus inside the padded fields. An offset of -10800 seconds gives 180
    // minutes, then 3 and 0, written "-03:00"; 19800 seconds gives 330 minutes, "+05:30".
    const int offset = momento.offsetFromUtc();
    const int minutos = std::abs(offset) / 60;
    return momento.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
           QStringLiteral("%1%2:%3").arg(QChar(offset < 0 ? '-' : '+')).arg(minutos / 60, 2, 10, QChar('0')).arg(minutos % 60, 2, 10, QChar('0'));
}

// The reason a call failed: the provider's text when it answered, else the transport's.
QString comMotivo(const QString& detalhe, const platform::net::RestResponse& r, const std::exception& e)
{
    // StatusCode 0 stands for a call that got no answer, and then the exception's text is the
    // reason. Once there was an answer, the detail is returned even when it is empty, so the
    // exception's text is not mixed into a reply from the provider.
    if (!detalhe.isEmpty() || r.StatusCode != 0) return detalhe;
    return QString::fromUtf8(e.what());
}

// The reason on a failed call's red line: the reply's text as it came.
QString motivoTrafegus(const platform::net::RestResponse& r, const std::exception& e) { return comMotivo(r.contentText(), r, e); }

// A lookup's reply names the row's code when Trafegus knows it; a 4xx is a failure.
bool encontrado(const platform::net::RestResponse& r, const QString& resposta)
{
    // The status must be checked before the code is looked for. An error reply has no "codigo"
    // either, so without this check a rejected request would be read as "not found" and would
    // start a registration.
    TF_IntegracaoMonitoramentoViagens::VerificaStatusHTTP(int(r.StatusCode));
    return !TF_IntegracaoMonitoramentoViagens::getCamposJsonString(resposta, QStringLiteral("codigo")).isEmpty();
}

}  // namespace

// Fills the SQL texts and opens nothing; the parameters are bound by the steps that open the
// queries. The lines are added to what each SQL already holds, so this must run once on empty
// queries: a second call would append a second statement to the first. The column aliases are read
// by name in the steps below, and renaming one means changing its reader too.
void TF_IntegracaoMonitoramentoViagens::montaConsultasTrafegus()
{
    // The outer joins keep the load's row when it has no carrier, driver or assistant. The row is
    // then still there for enviaTrafegus to read possui_entregador, and the assistant's columns
    // feed BuscarAjudante and EnviarAjudante.
    auto& a = Q_BuscaAjudanteRomaneio.SQL;
    a.Add("select t.razao_social, f.nome motorista_nome,");
    a.Add("       a1.id_entidade id_entidade_entregador, e1.cgc_cpf cpf_cnpj_entregador, a1.nome entregador_nome,");
    a.Add("       a2.id_entidade id_entidade_entregador2, e2.cgc_cpf cpf_cnpj_entregador2, a2.nome entregador_nome2,");
    a.Add("       substr(norva_fro.descricao_equipamento(r.codigo_veiculo), 1, 100) descricao_veiculo,");
    // 1 when either assistant is set on the load, 0 when both are null; enviaTrafegus skips the
    // assistant's step unless this is 1.
    a.Add("       case when r.codigo_entregador is null and r.codigo_entregador2 is null then 0 else 1 end possui_entregador");
    a.Add("  from norva_ven.romaneio r");
    a.Add("  left join norva_ven.transportadora t on t.sequencial_transportadora = r.sequencial_transportadora");
    a.Add("  left join norva_rh.funcionario f on f.codigo_funcionario = r.codigo_motorista");
    a.Add("  left join norva_rh.funcionario a1 on a1.codigo_funcionario = r.codigo_entregador");
    a.Add("  left join norva_ven.entidade e1 on e1.id_entidade = a1.id_entidade");
    a.Add("  left join norva_rh.funcionario a2 on a2.codigo_funcionario = r.codigo_entregador2");
    a.Add("  left join norva_ven.entidade e2 on e2.id_entidade = a2.id_entidade");
    a.Add(" where r.codigo_empresa = :codigo_empresa and r.sequencial_romaneio = :sequencial_romaneio");

    // One row per load not cancelled with outgoing invoices; company 0 means any.
    auto& v = Q_InserirViagemTrafegus.SQL;
    // The load's own number goes out as the trip's external code, which ties the trip at Trafegus
    // back to the load.
    v.Add("select r.sequencial_romaneio viag_codigo_externo,");
    // '1' when the customers are all in the company's state, '2' as soon as one is outside it. A
    // company in SP with customers in SP, SP and MG gives the flags 0, 0 and 1, so the max is 1
    // and the result '2'. A customer without a state counts as being in the company's state.
    v.Add("       case when max(case when nvl(c.uf, e.uf) <> e.uf then 1 else 0 end) = 0 then '1' else '2' end viag_ttra_codigo,");
    v.Add("       par.codigo_pgr_padrao viag_pgpg_codigo, t.cgc documento_transportador, t.razao_social, t.id_entidade,");
    // The load's value is the sum over its outgoing invoices, which is why the other columns are
    // grouped. A join that repeated an invoice would inflate this total, so be careful when adding
    // tables here.
    v.Add("       round(sum(ns.valor_total), 2) viag_valor_carga");
    v.Add("  from norva_ven.romaneio r");
    v.Add("  join norva_fis.empresa e on e.codigo_empresa = r.codigo_empresa");
    v.Add("  join norva_ven.pedido p on p.sequencial_romaneio = r.sequencial_romaneio");
    v.Add("  join norva_mat.nota_saida ns on ns.sequencial_pedido = p.sequencial_pedido");
    // The invoice's customer comes before the order's, because the invoice may be issued to
    // someone else; the state compared above is that customer's.
    v.Add("  left join norva_fin.cliente c on c.codigo_cliente = nvl(ns.codigo_cliente, p.codigo_cliente)");
    v.Add("  left join norva_ven.parametros par on par.codigo_empresa = r.codigo_empresa");
    v.Add("  left join norva_ven.transportadora t on t.sequencial_transportadora = r.sequencial_transportadora");
    v.Add(" where (:codigo_empresa = 0 or r.codigo_empresa = :codigo_empresa) and r.sequencial_romaneio = :sequencial_romaneio");
    v.Add("   and nvl(r.situacao, ' ') <> 'C'");
    v.Add(" group by r.sequencial_romaneio, par.codigo_pgr_padrao, t.cgc, t.razao_social, t.id_entidade");

    // Spaces are taken out of the plate here, since the trip names its vehicle by the plate and it
    // has to match as one unbroken text.
    auto& ve = Q_VeiculoTrafegus.SQL;
    ve.Add("select replace(e.numero_placa, ' ', '') placa, e.uf_placa");
    ve.Add("  from norva_ven.romaneio r join norva_fro.equipamento e on e.codigo_equipamento = r.codigo_veiculo");
    ve.Add(" where r.codigo_empresa = :codigo_empresa and r.sequencial_romaneio = :sequencial_romaneio");

    auto& m = Q_MotoristaTrafegus.SQL;
    m.Add("select f.nome, en.cgc_cpf cpf_moto");
    m.Add("  from norva_ven.romaneio r join norva_rh.funcionario f on f.codigo_funcionario = r.codigo_motorista");
    // Outer join: a driver without an entity row is still listed in the trip, with a blank CPF,
    // instead of vanishing from the result.
    m.Add("  left join norva_ven.entidade en on en.id_entidade = f.id_entidade");
    m.Add(" where r.codigo_empresa = :codigo_empresa and r.sequencial_romaneio = :sequencial_romaneio");

    auto& o = Q_OrigemEmpresaTrafegus.SQL;
    o.Add("select e.nome_fantasia, e.logradouro endereco, e.cep, e.numero_endereco numero, e.bairro, ci.descricao cidade, e.uf,");
    // The coordinates come from customer rows that share the company's document number. The max
    // makes each subquery give one value even when several customers share that document, and null
    // when none does.
    o.Add("       (select max(c.latitude) from norva_fin.cliente c where c.cgc = e.cgc) refe_latitude,");
    o.Add("       (select max(c.longitude) from norva_fin.cliente c where c.cgc = e.cgc) refe_longitude");
    o.Add("  from norva_fis.empresa e left join norva_fin.cidade ci on ci.id_cidade = e.id_cidade");
    o.Add(" where e.codigo_empresa = :codigo_empresa");

    // A delivery place per customer (the remittance customer when the order has one) and
    // loading position: the order's delivery place when it has one, else the customer's address.
    const auto local = [](QStringList& s, bool entrega) {
        // Distinct folds the orders going to the same place at the same loading position into one
        // row. Ten orders of one customer with equal place and position make one delivery place,
        // while the same customer at positions 1 and 3 makes two. The accented capitals are
        // replaced before the name is cut to 30.
        s << "select distinct cl.codigo_cliente codigo_cliente,"
          << "       substr(replace(replace(replace(nvl(cl.nome_fantazia, cl.razao_social), 'Ç', 'C'), 'Ã', 'A'), 'Õ', 'O'), 1, 30) nome_fantasia,";
        // The delivery list carries the number inside the address, the whole kept to 50
        // characters. The street gives way, not the number: for number 123 the suffix ",123" takes
        // 4, so the street is cut to 46. The destination's variant sends the street uncut and
        // without the number.
        if (entrega)
            s << "       substr(replace(replace(replace(nvl(le.endereco, cl.endereco), 'Ç', 'C'), 'Ã', 'A'), 'Õ', 'O'), 1,"
              << "              50 - length(',' || nvl(le.numero, cl.numero))) || ',' || nvl(le.numero, cl.numero) endereco,";
        else
            s << "       replace(replace(replace(nvl(le.endereco, cl.endereco), 'Ç', 'C'), 'Ã', 'A'), 'Õ', 'O') endereco,";
        // The place's own number, district, postal code and coordinates win over the customer's,
        // field by field. The postal code loses its dash and points, and a coordinate is cut, not
        // rounded, to 10 characters: "-23.5505199" becomes "-23.550519". A null loading position
        // counts as 0 and so sorts first.
        s << "       nvl(le.numero, cl.numero) numero, substr(ci.descricao, 1, 30) municipio,"
          << "       substr(nvl(le.bairro, cl.bairro), 1, 30) bairro, ci.uf estado,"
          << "       replace(replace(nvl(le.cep, cl.cep), '-', ''), '.', '') cep,"
          << "       substr(nvl(le.latitude, cl.latitude), 1, 10) latitude, substr(nvl(le.longitude, cl.longitude), 1, 10) longitude,"
          << "       lpad(replace(replace(replace(cl.cgc, '.', ''), '/', ''), '-', ''), 14, '0') cnpj,"
          << "       ci.codigo_ibge codigo_municipio_ibge, nvl(p.ordem_carregamento, 0) ordem_carregamento"
          << "  from norva_ven.pedido p"
          << "  join norva_fin.cliente cl on cl.codigo_cliente = nvl(p.codigo_cliente_remessa, p.codigo_cliente)"
          << "  left join norva_fin.local_entrega le on le.id_local_entrega = p.id_local_entrega"
          << "  left join norva_fin.cidade ci on ci.id_cidade = nvl(le.id_cidade, cl.id_cidade)"
          << " where p.codigo_empresa = :codigo_empresa and p.sequencial_romaneio = :sequencial_romaneio"
          << "   and nvl(cl.uf, ' ') <> 'EX'"
          << " order by ordem_carregamento, codigo_cliente";
    };
    // Both texts come from the same lambda, so the delivery list and the destination keep the same
    // filter and order and differ in the address column. Change the shared part and both queries
    // follow.
    QStringList entregas, ultima;
    local(entregas, true);
    local(ultima, false);
    for (const QString& linha : entregas) Q_LocalEntregaTrafegus.SQL.Add(linha);
    // InserirViagem does not walk this query: it reads the row the query stands on after opening.
    // The ascending order by ordem_carregamento therefore decides which customer becomes the
    // destination, so do not change that order lightly.
    for (const QString& linha : ultima) Q_ClienteUltimaEntregaTrafegus.SQL.Add(linha);

    auto& c = Q_ConhecimentosTrafegus.SQL;
    // A CT-e is linked to the load through its invoices, one link row for each, so without
    // distinct a CT-e with five invoices would be listed five times. The sole situacao accepted is
    // 'A'.
    c.Add("select distinct c.numero_documento, c.valor_prestacao_servico_total, c.id_cte");
    c.Add("  from norva_fis.cte c");
    c.Add("  join norva_fis.cte_viagem_pedido vp on vp.id_cte = c.id_cte");
    c.Add("  join norva_mat.nota_saida ns on ns.sequencial_nota_saida = vp.sequencial_nota_saida");
    c.Add("  join norva_ven.pedido p on p.sequencial_pedido = ns.sequencial_pedido");
    c.Add(" where c.situacao = 'A' and p.codigo_empresa = :codigo_empresa and p.sequencial_romaneio = :sequencial_romaneio");
    // The customer is chosen by the same rule as in the delivery places, remittance customer
    // first. If the two rules diverged, a place would look for its CT-e under the wrong customer
    // and go out without them.
    c.Add("   and nvl(p.codigo_cliente_remessa, p.codigo_cliente) = :codigo_cliente");
    c.Add(" order by c.numero_documento");

    // The invoices of one CT-e, run once per CT-e by InserirViagem. The load and company are
    // filtered again, so an invoice that the same CT-e carries for another load is left out of
    // this trip.
    auto& n = Q_NFeConhecimentosTrafegus.SQL;
    n.Add("select ns.nota_saida vnfi_numero, p.numero_pedido vnfi_pedido, ns.valor_total vnfi_valor");
    n.Add("  from norva_fis.cte_viagem_pedido vp");
    n.Add("  join norva_mat.nota_saida ns on ns.sequencial_nota_saida = vp.sequencial_nota_saida");
    n.Add("  join norva_ven.pedido p on p.sequencial_pedido = ns.sequencial_pedido");
    n.Add(" where vp.id_cte = :id_cte and p.codigo_empresa = :codigo_empresa and p.sequencial_romaneio = :sequencial_romaneio");
    n.Add(" order by ns.nota_saida");
}

// Points restClient at one Trafegus resource, and so has to run at the start of each step, before
// BaseURL is read. A registration started from inside a search calls it again and moves restClient
// to another resource, which is why the searches work out their address and log texts beforehand.
void TF_IntegracaoMonitoramentoViagens::preparaTrafegus(double AIdAPI, const QString& ARecurso, const QString& ANome,
                                                        bool ALevantaRecurso)
{
    preparaChamada(AIdAPI, ARecurso, ANome, ALevantaRecurso);
    // The access code comes from the "operador" column of the integration's parameters, which is
    // read after preparaChamada has run. Without this header the request would carry the
    // authentication alone.
    restClient.ExtraHeaders.append(qMakePair(QByteArray("X-App-Trafegus"), Q_ParametrosIntegracao.FieldByName("operador").AsString().toUtf8()));
}

// The order matters: the trip refers to the vehicle by plate and to the driver and carrier by
// document, so they must be known at Trafegus before InserirViagem. A step may return true and
// still have set vErro, as InserirViagem does for a refused trip, so both are tested after each
// one.
void TF_IntegracaoMonitoramentoViagens::enviaTrafegus(double AIdAPI)
{
    // Each step ends the chain by returning false or by setting vErro.
    const auto segue = [this](bool ok) { return ok && !vErro; };
    if (!segue(BuscarVeiculoTrafegus(AIdAPI, QStringLiteral("BuscarVeiculo")))) return;
    if (!segue(BuscarMotorista(AIdAPI, QStringLiteral("BuscarMotorista")))) return;
    // The query is tested for being open before its field is read; if it was not opened, the load
    // is sent as one without an assistant. A refused assistant does not end the chain, because
    // BuscarAjudante returns true in that case.
    if (Q_BuscaAjudanteRomaneio.Active() && Q_BuscaAjudanteRomaneio.FieldByName("possui_entregador").AsInteger() == 1 &&
        !segue(BuscarAjudante(AIdAPI, QStringLiteral("BuscarAjudante"))))
        return;
    if (!segue(BuscarTransportador(AIdAPI, QStringLiteral("BuscarTransportador")))) return;
    // Activation needs the trip code that this step writes in the load's row. A trip refused here
    // leaves vErro set, so AtualizarViagem does not run with an old or blank code.
    if (!segue(InserirViagem(AIdAPI, QStringLiteral("InserirViagem")))) return;
    // The result is not used, as nothing follows. If Trafegus does not accept the activation, the
    // load stays in state 1 with its trip code already stored.
    AtualizarViagem(AIdAPI, QStringLiteral("AtualizarViagem"));
}

// ---- searches ----

// A lookup: a 4xx is a failure; a reply without the row's code is "not found", which registers
// the row; a code found is written and the lookup logged.
bool TF_IntegracaoMonitoramentoViagens::BuscarVeiculoTrafegus(double AIdAPI, const QString& ARecurso)
{
    exibirLog(QStringLiteral("Buscando veículo"), clBlack);
    preparaTrafegus(AIdAPI, ARecurso, QStringLiteral("BuscarVeiculo"));
    const QString placa = campo(Q_Romaneio, "placa_veiculo");
    // The key is joined to BaseURL with no separator, so the configured resource address must
    // already end in a slash. The address is built here, before a registration can change BaseURL,
    // and is also what the log keeps as the content sent, since a GET has no body.
    const QString endereco = restClient.BaseURL + segmento(placa);
    const QString identificador = QStringLiteral("BuscarVeiculo Placa: ") + placa;
    // Cleared so that a message left by an earlier step is not taken for this one's result.
    vMsgRetorno.clear();
    // Three ways out: a code in the reply is stored in the vehicle's row, a reply without one
    // starts EnviarVeiculoTrafegus, and an error status goes the failure way and is raised again
    // to the caller (Relanca) after being reported.
    return chama({.nome = QStringLiteral("BuscarVeiculo"),
                  .metodo = RestMethod::Get,
                  .endereco = endereco,
                  .aceito = encontrado,
                  .naoAceita =
                      [this, AIdAPI](const QString&) {
                          exibirLog(QStringLiteral("Veículo não encontrado, iniciando inclusão do veículo"), clBlack);
                          // The registration's own result is handed back, unlike in the driver's
                          // and carrier's searches, which return true and leave it to vErro to
                          // stop the send.
                          return EnviarVeiculoTrafegus(AIdAPI, QStringLiteral("EnviarVeiculo"));
                      },
                  .aceita =
                      [this](const QString& r) {
                          // The code is written to the vehicle of the load's current row, in the
                          // same column that EnviarVeiculoTrafegus fills, so it makes no
                          // difference later whether the vehicle was found or registered.
                          Query u;
                          u.SQL.Add("update norva_fro.equipamento set id_integracao_trafegus = :codigo where codigo_equipamento = :veiculo");
                          u.ParamByName("codigo").SetAsString(getCamposJsonString(r, QStringLiteral("codigo")));
                          u.ParamByName("veiculo").SetAsFloat(Q_Romaneio.FieldByName("codigo_veiculo").AsFloat());
                          u.ExecSQL();
                      },
                  .feito = QStringLiteral("Veículo encontrado, iniciando atualização do veículo"),
                  .identificadorLog = identificador,
                  .identificador = numeroRomaneio(),
                  .tipoLog = 2,
                  .envioLog = endereco,
                  .envioFalha = QString(),
                  .pendente = identificador,
                  .falha = QStringLiteral("Atenção! Falha na Busca de Veículo - "),
                  .motivoFalha = motivoTrafegus,
                  .conselho = QString(),
                  .depoisDaFalha = Chamada::DepoisDaFalha::Relanca,
                  .marcaMensagem = true},
                 AIdAPI, ARecurso);
}

namespace {
// Drivers and assistants share this update, since both are staff rows and their code goes in the
// same column, id_motorista_trafegus. The row is found by entity and not by staff code, so if
// several staff rows have the same id_entidade they all receive the code.
void gravaCodigoFuncionario(const QString& codigo, const QString& entidade)
{
    Query u;
    u.SQL.Add("update norva_rh.funcionario set id_motorista_trafegus = :codigo where id_entidade = :entidade");
    u.ParamByName("codigo").SetAsString(codigo);
    u.ParamByName("entidade").SetAsString(entidade);
    u.ExecSQL();
}
}  // namespace

bool TF_IntegracaoMonitoramentoViagens::BuscarMotorista(double AIdAPI, const QString& ARecurso)
{
    exibirLog(QStringLiteral("Buscando motorista"), clBlack);
    // This is the one step that passes true for ALevantaRecurso, which goes straight on to
    // preparaChamada.
    preparaTrafegus(AIdAPI, ARecurso, QStringLiteral("BuscarMotorista"), true);
    const QString cpf = campo(Q_Romaneio, "cpf_cnpj_motorista");
    // Taken now and captured by value in the aceita lambda, so the code found is stored for the
    // driver that was searched, whatever the query holds by then.
    const QString entidade = campo(Q_Romaneio, "id_entidade_motorista");
    const QString endereco = restClient.BaseURL + segmento(cpf);
    const QString identificador = QStringLiteral("BuscarMotorista Romaneio: ") + numeroRomaneio();
    vMsgRetorno.clear();
    return chama({.nome = QStringLiteral("BuscarMotorista"),
                  .metodo = RestMethod::Get,
                  .endereco = endereco,
                  .aceito = encontrado,
                  .naoAceita =
                      [this, AIdAPI](const QString&) {
                          exibirLog(QStringLiteral("Motorista não encontrado, iniciando inclusão do motorista"), clBlack);
                          // The result is dropped on purpose of the chain's design: a refused
                          // driver sets vErro through marcaErro, and enviaTrafegus tests that
                          // after this step.
                          EnviarMotorista(AIdAPI, QStringLiteral("EnviarMotorista"));
                          return true;
                      },
                  .aceita = [entidade](const QString& r) { gravaCodigoFuncionario(getCamposJsonString(r, QStringLiteral("codigo")), entidade); },
                  .feito = QStringLiteral("Motorista encontrado, iniciando atualização do motorista"),
                  .identificadorLog = identificador,
                  .identificador = entidade,
                  .tipoLog = 2,
                  .envioLog = endereco,
                  .envioFalha = QString(),
                  .pendente = identificador,
                  .falha = QStringLiteral("Atenção! Falha na Busca de Motorista - "),
                  .motivoFalha = motivoTrafegus,
                  .conselho = QString(),
                  .depoisDaFalha = Chamada::DepoisDaFalha::Relanca,
                  .marcaMensagem = true},
                 AIdAPI, ARecurso);
}

// Does by hand what the other searches leave to chama, with two differences: the reply is logged
// before it is known whether the assistant was found, and the code is taken from the top level of
// the reply alone. An assistant who is refused does not stop the send, but a call that fails does,
// by exception.
bool TF_IntegracaoMonitoramentoViagens::BuscarAjudante(double AIdAPI, const QString& ARecurso)
{
    exibirLog(QStringLiteral("Buscando Ajudante"), clBlack);
    preparaTrafegus(AIdAPI, ARecurso, QStringLiteral("BuscarAjudante"));
    const QString cpf = campo(Q_BuscaAjudanteRomaneio, "cpf_cnpj_entregador");
    const QString entidade = campo(Q_BuscaAjudanteRomaneio, "id_entidade_entregador");
    const QString endereco = restClient.BaseURL + segmento(cpf);
    const QString identificador = QStringLiteral("BuscarAjudante Romaneio:") + numeroRomaneio();
    // Declared outside the try so that the registration below runs after it. Inside, a failure in
    // EnviarAjudante would be caught here too, and reported a second time as a failed search.
    QString resposta, codigo;
    try {
        resposta = executa(RestMethod::Get, endereco, QByteArray());
        // Throws on an error status, so such a reply skips the log line below and is recorded by
        // registraFalha instead, and is not mistaken for an assistant who is not registered.
        VerificaStatusHTTP(int(restResponse.StatusCode));
        GravaLogIntegracao(ARecurso, 2, identificador, resposta, endereco, entidade, int(restResponse.StatusCode), AIdAPI);
        // Only the reply's own "codigo": the assistant's search answers with it at the top.
        const auto o = platform::json::parseObject(resposta.toUtf8());
        // A reply that is not a JSON object, or has no "codigo" of its own, leaves the code empty,
        // and the assistant is then registered. A "codigo" nested deeper in the reply does not
        // count as a match.
        if (o && o->contains(QStringLiteral("codigo"))) codigo = o->value(QStringLiteral("codigo")).toText();
    } catch (const std::exception& e) {
        // "{}" stands in the pending record for the body, since a GET sends none.
        registraFalha(QStringLiteral("BuscarAjudante"), QStringLiteral("{}"), identificador);
        exibirLog(QStringLiteral("Atenção! Falha na Busca do Ajudante - ") + comMotivo(restResponse.contentText(), restResponse, e), clRed);
        throw;
    }
    if (codigo.isEmpty()) {
        exibirLog(QStringLiteral("Ajudante não encontrado, iniciando inclusão do ajudante"), clGreen);
        // The false that EnviarAjudante returns for a refusal is ignored, so the trip goes ahead.
        // Its Abort, thrown when the call itself fails, is not caught here and does end the send.
        EnviarAjudante(AIdAPI, QStringLiteral("EnviarAjudante"));
        return true;
    }
    gravaCodigoFuncionario(codigo, entidade);
    exibirLog(QStringLiteral("Ajudante encontrado, iniciando atualização do ajudante"), clBlack);
    return true;
}

bool TF_IntegracaoMonitoramentoViagens::BuscarTransportador(double AIdAPI, const QString& ARecurso)
{
    exibirLog(QStringLiteral("Buscando Transportador"), clBlack);
    preparaTrafegus(AIdAPI, ARecurso, QStringLiteral("BuscarTransportador"));
    // The carrier's document and name are columns of the trip's query, so it is opened already
    // here. EnviarTransportador reads the same open row and must therefore not be called before
    // this.
    abreConsultaRomaneio(Q_InserirViagemTrafegus);
    const QString cnpj = digitos(campo(Q_InserirViagemTrafegus, "documento_transportador"));
    const QString endereco = restClient.BaseURL + segmento(cnpj);
    const QString identificador = QStringLiteral("BuscarTransportador Romaneio: ") + numeroRomaneio();
    vMsgRetorno.clear();
    // There is no aceita: the carrier's code is not stored, because the trip names the carrier by
    // document_transportador. A carrier already registered is thus looked up again at each send.
    return chama({.nome = QStringLiteral("BuscarTransportador"),
                  .metodo = RestMethod::Get,
                  .endereco = endereco,
                  .aceito = encontrado,
                  .naoAceita =
                      [this, AIdAPI](const QString&) {
                          exibirLog(QStringLiteral("Transportador não encontrado, iniciando inclusão do transportador"), clGreen);
                          // As with the driver, a refusal reaches enviaTrafegus through vErro and
                          // not through the returned value.
                          EnviarTransportador(AIdAPI, QStringLiteral("EnviarTransportador"));
                          return true;
                      },
                  .feito = QStringLiteral("Transportador encontrado"),
                  .identificadorLog = identificador,
                  .identificador = cnpj,
                  .tipoLog = 2,
                  .envioLog = endereco,
                  .envioFalha = QStringLiteral("{}"),
                  .pendente = identificador,
                  .falha = QStringLiteral("Atenção! Falha na Busca do Transportador - "),
                  .motivoFalha = motivoTrafegus,
                  .conselho = QString(),
                  .depoisDaFalha = Chamada::DepoisDaFalha::Relanca,
                  .marcaMensagem = true},
                 AIdAPI, ARecurso);
}

// ---- registrations ----

// A registration: accepted when the reply gives the row's Trafegus code, which is written; a
// reply without it is said in red and stops the send (vErro).
bool TF_IntegracaoMonitoramentoViagens::EnviarVeiculoTrafegus(double AIdAPI, const QString& ARecurso)
{
    exibirLog(QStringLiteral("Enviando veículo"), clBlack);
    preparaTrafegus(AIdAPI, ARecurso, QStringLiteral("EnviarVeiculo"));
    const QString placa = campo(Q_Romaneio, "placa_veiculo");
    const QString identificador = QStringLiteral("EnviarVeiculo Placa: ") + placa;
    // The registration answers with "codigo_veiculo", while the search answers with "codigo"; the
    // two names must not be swapped. Without that member the reply is a refusal: its "error" is
    // shown as JSON text after "Falha! " and marcaErro stops the send. A failed call ends with
    // Encerra, not with the exception raised again as in the search.
    return chama({.nome = QStringLiteral("EnviarVeiculo"),
                  .endereco = restClient.BaseURL,
                  .corpo = cadastro(QStringLiteral("veiculo"),
                                    {{QStringLiteral("placa"), placa}, {QStringLiteral("tipo_veiculo"), campo(Q_Romaneio, "tipo_rodado")}}),
                  .aceito = [](const platform::net::RestResponse&, const QString& r) {
                      return !getCamposJsonString(r, QStringLiteral("codigo_veiculo")).isEmpty();
                  },
                  .textoRecusa = [](const QString& r) { return QStringLiteral("Falha! ") + membroJson(r, QStringLiteral("error")); },
                  .marcaErro = true,
                  .aceita =
                      [this](const QString& r) {
                          // Same column and same vehicle as in BuscarVeiculoTrafegus, so the next
                          // send starts from a vehicle that Trafegus already knows.
                          Query u;
                          u.SQL.Add("update norva_fro.equipamento set id_integracao_trafegus = :codigo where codigo_equipamento = :veiculo");
                          u.ParamByName("codigo").SetAsString(getCamposJsonString(r, QStringLiteral("codigo_veiculo")));
                          u.ParamByName("veiculo").SetAsFloat(Q_Romaneio.FieldByName("codigo_veiculo").AsFloat());
                          u.ExecSQL();
                      },
                  .feito = QStringLiteral("Veículo enviado com sucesso!"),
                  .identificadorLog = identificador,
                  .identificador = numeroRomaneio(),
                  .pendente = identificador,
                  .falha = QStringLiteral("Atenção! Falha no Envio de Veículo - "),
                  .motivoFalha =
                      [](const platform::net::RestResponse& r, const std::exception& e) {
                          // The red line shows just the reply's "error" member here, not the whole
                          // reply; when there was no answer it shows the exception's text.
                          return comMotivo(membroJson(r.contentText(), QStringLiteral("error")), r, e);
                      },
                  .conselho = QString(),
                  .depoisDaFalha = Chamada::DepoisDaFalha::Encerra,
                  .marcaMensagem = true},
                 AIdAPI, ARecurso);
}

// Tells three replies apart: one with "codigo_motorista" is accepted and stored, one with a list
// in "error" or no "error" is a refusal that sets vErro and is logged with 999, and one whose
// "error" is something else is turned into a failure by throwing.
bool TF_IntegracaoMonitoramentoViagens::EnviarMotorista(double AIdAPI, const QString& ARecurso)
{
    exibirLog(QStringLiteral("Enviando Motorista"), clBlack);
    preparaTrafegus(AIdAPI, ARecurso, QStringLiteral("EnviarMotorista"));
    const QString entidade = campo(Q_Romaneio, "id_entidade_motorista");
    const QString identificador = QStringLiteral("EnviarMotorista Romaneio: ") + numeroRomaneio();
    // The driver's refusals come as a list; anything else is no answer this client reads.
    const auto erros = [](const QString& r) {
        // A reply that cannot be parsed gives an empty value, which is not an array, so the
        // refusal text is then just "Falha! ".
        const auto o = platform::json::parseObject(r.toUtf8());
        return o ? o->value(QStringLiteral("error")) : platform::json::Value();
    };
    return chama({.nome = QStringLiteral("EnviarMotorista"),
                  .endereco = restClient.BaseURL,
                  .corpo = cadastro(QStringLiteral("motorista"), {{QStringLiteral("cpf_motorista"), campo(Q_Romaneio, "cpf_cnpj_motorista")},
                                                                  {QStringLiteral("nome"), campo(Q_Romaneio, "nome")}}),
                  .aceito =
                      [](const platform::net::RestResponse&, const QString& r) {
                          // The code is tested first: a reply that has it is accepted even if an
                          // "error" member comes along with it.
                          if (!getCamposJsonString(r, QStringLiteral("codigo_motorista")).isEmpty()) return true;
                          const auto o = platform::json::parseObject(r.toUtf8());
                          // For example, {"error": ["CPF"]} passes this test and returns false, a
                          // refusal, while {"error": "CPF"} throws with the whole reply in the
                          // message and is handled as a failed call.
                          if (o && o->contains(QStringLiteral("error")) && !o->value(QStringLiteral("error")).isArray())
                              throw std::runtime_error(QStringLiteral("Resposta inesperada: %1").arg(r).toStdString());
                          return false;
                      },
                  .textoRecusa =
                      [erros](const QString& r) {
                          const platform::json::Value e = erros(r);
                          return QStringLiteral("Falha! ") + (e.isArray() ? QString::fromUtf8(e.toJson()) : QString());
                      },
                  .marcaErro = true,
                  .aceita = [entidade](const QString& r) { gravaCodigoFuncionario(getCamposJsonString(r, QStringLiteral("codigo_motorista")), entidade); },
                  .feito = QStringLiteral("Motorista enviado com sucesso!"),
                  .identificadorLog = identificador,
                  .identificador = entidade,
                  .pendente = identificador,
                  .falha = QStringLiteral("Atenção! Falha no Envio do Motorista - "),
                  .motivoFalha =
                      [](const platform::net::RestResponse& r, const std::exception& e) {
                          // Also serves the exception thrown in aceito: the call was answered
                          // then, so the line shows the "error" member of that reply and not the
                          // "Resposta inesperada" text.
                          return comMotivo(membroJson(r.contentText(), QStringLiteral("error")), r, e);
                      },
                  .conselho = QString(),
                  .depoisDaFalha = Chamada::DepoisDaFalha::Encerra,
                  .registraRecusa = true,
                  .statusRecusa = 999,
                  .marcaMensagem = true},
                 AIdAPI, ARecurso);
}

// Separates a refusal from a failure. A reply without a code is shown, logged with 999 and
// returned as false, which BuscarAjudante ignores; an exception during the call is recorded as
// pending and becomes Abort, which ends the send. vErro is not touched in either case.
bool TF_IntegracaoMonitoramentoViagens::EnviarAjudante(double AIdAPI, const QString& ARecurso)
{
    exibirLog(QStringLiteral("Enviando ajudante"), clBlack);
    preparaTrafegus(AIdAPI, ARecurso, QStringLiteral("EnviarAjudante"));
    const QString entidade = campo(Q_BuscaAjudanteRomaneio, "id_entidade_entregador");
    // Built before the try because the same text is sent, logged and, on failure, kept in the
    // pending record.
    const QByteArray corpo =
        cadastro(QStringLiteral("ajudante"), {{QStringLiteral("cpf_ajudante"), campo(Q_BuscaAjudanteRomaneio, "cpf_cnpj_entregador")},
                                              {QStringLiteral("nome"), campo(Q_BuscaAjudanteRomaneio, "entregador_nome")}});
    const QString identificador = QStringLiteral("EnviarAjudante Romaneio: ") + numeroRomaneio();
    QString resposta, codigo;
    try {
        resposta = executa(RestMethod::Post, restClient.BaseURL, corpo);
        // Logged with the HTTP status before the reply is judged. A refused assistant therefore
        // leaves two log rows, this one and the one with 999 further down.
        GravaLogIntegracao(ARecurso, 0, identificador, resposta, QString::fromUtf8(corpo), entidade, int(restResponse.StatusCode), AIdAPI);
        // The assistant's code is expected under "codigo_embarcador", unlike the "codigo_..."
        // names that the vehicle, driver and carrier registrations use for their own kind.
        codigo = getCamposJsonString(resposta, QStringLiteral("codigo_embarcador"));
    } catch (const std::exception& e) {
        registraFalha(QStringLiteral("EnviarAjudante"), QString::fromUtf8(corpo), identificador);
        exibirLog(QStringLiteral("Atenção! Falha no Envio do Ajudante - ") +
                      comMotivo(getCamposJsonString(restResponse.contentText(), QStringLiteral("error")), restResponse, e),
                  clRed);
        // The reason was already shown in red, so the original exception is replaced by Abort
        // instead of being raised again as the search does.
        throw Abort();
    }
    if (codigo.isEmpty()) {
        // The send goes on with the carrier: the trip is registered without its assistant.
        exibirLog(QStringLiteral("Falha! ") + getCamposJsonString(resposta, QStringLiteral("error")), clRed);
        GravaLogIntegracao(ARecurso, 0, identificador, resposta, QString::fromUtf8(corpo), entidade, 999, AIdAPI);
        return false;
    }
    gravaCodigoFuncionario(codigo, entidade);
    exibirLog(QStringLiteral("Ajudante enviado com sucesso!"), clGreen);
    return true;
}

bool TF_IntegracaoMonitoramentoViagens::EnviarTransportador(double AIdAPI, const QString& ARecurso)
{
    exibirLog(QStringLiteral("Enviando Transportador"), clBlack);
    preparaTrafegus(AIdAPI, ARecurso, QStringLiteral("EnviarTransportador"));
    // Must be reduced to digits exactly as in BuscarTransportador and in the trip's body; the
    // carrier is matched by this document, so a differently formatted one would not be the carrier
    // just searched.
    const QString cnpj = digitos(campo(Q_InserirViagemTrafegus, "documento_transportador"));
    const QString razao = campo(Q_InserirViagemTrafegus, "razao_social");
    const QString identificador = QStringLiteral("EnviarTransportador Romaneio: ") + numeroRomaneio();
    // The carrier is sent as "pjur" whatever its document, and its corporate name fills both name
    // members. There is no aceita, so acceptance stores nothing; a refusal sets vErro and is
    // logged with 999.
    return chama({.nome = QStringLiteral("EnviarTransportador"),
                  .endereco = restClient.BaseURL,
                  .corpo = cadastro(QStringLiteral("transportador"), {{QStringLiteral("documento_transportador"), cnpj},
                                                                      {QStringLiteral("tipo_pessoa"), QStringLiteral("pjur")},
                                                                      {QStringLiteral("nome"), razao},
                                                                      {QStringLiteral("razao_social"), razao}}),
                  .aceito = [](const platform::net::RestResponse&, const QString& r) {
                      return !getCamposJsonString(r, QStringLiteral("codigo_transportador")).isEmpty();
                  },
                  .textoRecusa = [](const QString& r) { return QStringLiteral("Falha! ") + getCamposJsonString(r, QStringLiteral("error")); },
                  .marcaErro = true,
                  .feito = QStringLiteral("Transportador enviado com sucesso!"),
                  .identificadorLog = identificador,
                  .identificador = cnpj,
                  .pendente = identificador,
                  .falha = QStringLiteral("Atenção! Falha no Envio do Transportador - "),
                  .motivoFalha =
                      [](const platform::net::RestResponse& r, const std::exception& e) {
                          return comMotivo(getCamposJsonString(r.contentText(), QStringLiteral("error")), r, e);
                      },
                  .conselho = QString(),
                  .depoisDaFalha = Chamada::DepoisDaFalha::Encerra,
                  .registraRecusa = true,
                  .statusRecusa = 999,
                  .marcaMensagem = true},
                 AIdAPI, ARecurso);
}

// ---- the trip ----

namespace {

// Builds a place from the columns that the two delivery queries have in common. The caller passes
// the city, and both callers pass the municipality's IBGE code. The origin cannot use this, as its
// query names the state, city and coordinates differently. With an empty query the members are
// still there, just blank.
platform::json::Object local(Query& q, const QString& cidade)
{
    platform::json::Object o;
    o.insert(QStringLiteral("vloc_descricao"), campo(q, "nome_fantasia"));
    o.insert(QStringLiteral("logradouro"), campo(q, "endereco"));
    o.insert(QStringLiteral("complemento"), QString());
    o.insert(QStringLiteral("cep"), campo(q, "cep"));
    o.insert(QStringLiteral("numero"), campo(q, "numero"));
    o.insert(QStringLiteral("bairro"), campo(q, "bairro"));
    o.insert(QStringLiteral("cida_descricao_ibge"), cidade);
    o.insert(QStringLiteral("sigla_estado"), campo(q, "estado"));
    o.insert(QStringLiteral("pais"), QString());
    o.insert(QStringLiteral("refe_latitude"), campo(q, "latitude"));
    o.insert(QStringLiteral("refe_longitude"), campo(q, "longitude"));
    return o;
}

// A decimal as Trafegus reads it: a point, no thousands separator, no trailing zeros.
QString decimal(double v) { return QString::number(std::round(v * 100) / 100, 'f', 2).remove(QRegularExpression(QStringLiteral("\\.?0+$"))); }

}  // namespace

// Sends one document with the whole trip and judges the reply by "cod_viagem" alone. Accepted, the
// load goes to state 1 with the trip code; refused, vErro is set and true is returned; a failed
// call is recorded as pending and raised again. Expects Q_Romaneio to be open on the load, since
// the route is read from it.
bool TF_IntegracaoMonitoramentoViagens::InserirViagem(double AIdAPI, const QString& ARecurso)
{
    exibirLog(QStringLiteral("Enviando Viagem"), clBlack);
    preparaTrafegus(AIdAPI, ARecurso, QStringLiteral("InserirViagem"));
    // The trip's query was already opened by the carrier's search; it is opened again with the
    // others so that they all reflect the load at this moment.
    for (Query* q : {&Q_InserirViagemTrafegus, &Q_VeiculoTrafegus, &Q_MotoristaTrafegus, &Q_ClienteUltimaEntregaTrafegus,
                     &Q_LocalEntregaTrafegus})
        abreConsultaRomaneio(*q);
    // Opened apart because it takes the company alone, with no load parameter. Closing comes first
    // so that the new parameter value takes effect.
    Q_OrigemEmpresaTrafegus.Close();
    Q_OrigemEmpresaTrafegus.ParamByName("codigo_empresa").SetAsInteger(vCodigoEmpresa);
    Q_OrigemEmpresaTrafegus.Open();

    platform::json::Array viagens;
    // The query groups by load, so there is normally one pass. A cancelled load, or one without
    // outgoing invoices, gives no row, and "viagem" then goes out as an empty list.
    for (Q_InserirViagemTrafegus.First(); !Q_InserirViagemTrafegus.Eof(); Q_InserirViagemTrafegus.Next()) {
        Query& v = Q_InserirViagemTrafegus;
        platform::json::Object viagem;
        viagem.insert(QStringLiteral("viag_codigo_externo"), campo(v, "viag_codigo_externo"));
        viagem.insert(QStringLiteral("viag_ttra_codigo"), campo(v, "viag_ttra_codigo"));
        viagem.insert(QStringLiteral("viag_pgpg_codigo"), campo(v, "viag_pgpg_codigo"));
        viagem.insert(QStringLiteral("documento_transportador"), digitos(campo(v, "documento_transportador")));
        // Rounded to cents and sent as text without trailing zeros: 1500.00 goes as "1500",
        // 1500.50 as "1500.5" and 1500.05 unchanged. The pattern cannot eat the zeros of the whole
        // part, because the text still has its two decimals when it is applied.
        viagem.insert(QStringLiteral("viag_valor_carga"), decimal(v.FieldByName("viag_valor_carga").AsFloat()));
        platform::json::Array veiculos, motoristas;
        // The vehicle and driver queries are rewound with First because they are shared by the
        // trips of this loop; without it a second trip would find them at the end and get empty
        // lists.
        for (Q_VeiculoTrafegus.First(); !Q_VeiculoTrafegus.Eof(); Q_VeiculoTrafegus.Next())
            veiculos.append(platform::json::Object().insert(QStringLiteral("placa"), campo(Q_VeiculoTrafegus, "placa")));
        for (Q_MotoristaTrafegus.First(); !Q_MotoristaTrafegus.Eof(); Q_MotoristaTrafegus.Next())
            motoristas.append(platform::json::Object().insert(QStringLiteral("cpf_moto"), campo(Q_MotoristaTrafegus, "cpf_moto")));
        viagem.insert(QStringLiteral("veiculos"), veiculos);
        viagem.insert(QStringLiteral("motoristas"), motoristas);
        // Read once, so that both forecasts count from the same instant. At 08:30:00 the start
        // becomes 08:40:00 and the end 08:30:00 on the next day, 23 hours and 50 minutes later.
        const QDateTime agora = QDateTime::currentDateTime();
        viagem.insert(QStringLiteral("viag_previsao_inicio"), isoLocal(agora.addSecs(600)));
        viagem.insert(QStringLiteral("viag_previsao_fim"), isoLocal(agora.addSecs(24 * 3600)));
        // The route drawn for the load, passed on as stored; it is blank when the load has none.
        viagem.insert(QStringLiteral("coordenadas"), campo(Q_Romaneio, "polyline_roteirizador"));

        Query& e = Q_OrigemEmpresaTrafegus;
        platform::json::Object origem;
        origem.insert(QStringLiteral("vloc_descricao"), campo(e, "nome_fantasia"));
        origem.insert(QStringLiteral("logradouro"), campo(e, "endereco"));
        origem.insert(QStringLiteral("complemento"), QString());
        origem.insert(QStringLiteral("cep"), campo(e, "cep"));
        origem.insert(QStringLiteral("numero"), campo(e, "numero"));
        origem.insert(QStringLiteral("bairro"), campo(e, "bairro"));
        origem.insert(QStringLiteral("cida_descricao_ibge"), campo(e, "cidade"));
        origem.insert(QStringLiteral("sigla_estado"), campo(e, "uf"));
        origem.insert(QStringLiteral("pais"), QString());
        origem.insert(QStringLiteral("refe_latitude"), campo(e, "refe_latitude"));
        origem.insert(QStringLiteral("refe_longitude"), campo(e, "refe_longitude"));
        viagem.insert(QStringLiteral("origem"), origem);

        platform::json::Array locais;
        for (Q_LocalEntregaTrafegus.First(); !Q_LocalEntregaTrafegus.Eof(); Q_LocalEntregaTrafegus.Next()) {
            // The place is filled first and its CT-e are added below, before it is appended to the
            // list.
            platform::json::Object l = local(Q_LocalEntregaTrafegus, campo(Q_LocalEntregaTrafegus, "codigo_municipio_ibge"));
            // Detail query, opened again for the customer of the current place. It must be closed
            // before the parameters change, or it would keep showing the previous customer's CT-e.
            Q_ConhecimentosTrafegus.Close();
            Q_ConhecimentosTrafegus.ParamByName("codigo_empresa").SetAsInteger(vCodigoEmpresa);
            Q_ConhecimentosTrafegus.ParamByName("sequencial_romaneio").SetAsFloat(vSequencialRomaneio);
            Q_ConhecimentosTrafegus.ParamByName("codigo_cliente").SetAsFloat(Q_LocalEntregaTrafegus.FieldByName("codigo_cliente").AsFloat());
            Q_ConhecimentosTrafegus.Open();
            // A place without an authorized CT-e goes out with no "conhecimentos" member at all,
            // rather than with an empty list.
            if (!Q_ConhecimentosTrafegus.IsEmpty()) {
                platform::json::Array conhecimentos;
                // No First is needed here or in the invoices' loop: both queries have just been
                // opened and stand on their first row.
                for (; !Q_ConhecimentosTrafegus.Eof(); Q_ConhecimentosTrafegus.Next()) {
                    // Second level of detail: the invoices are fetched again for each CT-e, so the
                    // number of queries grows with places times CT-e.
                    Q_NFeConhecimentosTrafegus.Close();
                    Q_NFeConhecimentosTrafegus.ParamByName("id_cte").SetAsFloat(Q_ConhecimentosTrafegus.FieldByName("id_cte").AsFloat());
                    Q_NFeConhecimentosTrafegus.ParamByName("codigo_empresa").SetAsInteger(vCodigoEmpresa);
                    Q_NFeConhecimentosTrafegus.ParamByName("sequencial_romaneio").SetAsFloat(vSequencialRomaneio);
                    Q_NFeConhecimentosTrafegus.Open();
                    platform::json::Array notas;
                    for (; !Q_NFeConhecimentosTrafegus.Eof(); Q_NFeConhecimentosTrafegus.Next())
                        notas.append(platform::json::Object()
                                         .insert(QStringLiteral("vnfi_numero"), campo(Q_NFeConhecimentosTrafegus, "vnfi_numero"))
                                         .insert(QStringLiteral("vnfi_pedido"), campo(Q_NFeConhecimentosTrafegus, "vnfi_pedido"))
                                         .insert(QStringLiteral("vnfi_valor"),
                                                 decimal(Q_NFeConhecimentosTrafegus.FieldByName("vnfi_valor").AsFloat())));
                    conhecimentos.append(platform::json::Object()
                                             .insert(QStringLiteral("vlco_numero"), campo(Q_ConhecimentosTrafegus, "numero_documento"))
                                             .insert(QStringLiteral("vlco_valor"),
                                                     decimal(Q_ConhecimentosTrafegus.FieldByName("valor_prestacao_servico_total").AsFloat()))
                                             .insert(QStringLiteral("notas_fiscais"), notas));
                }
                // Added after the list is complete, so the place receives the CT-e with their
                // invoices already inside.
                l.insert(QStringLiteral("conhecimentos"), conhecimentos);
            }
            locais.append(l);
        }
        viagem.insert(QStringLiteral("locais"), locais);
        // The destination: the last delivery's customer, as a delivery place without its CT-e.
        viagem.insert(QStringLiteral("destino"),
                      local(Q_ClienteUltimaEntregaTrafegus, campo(Q_ClienteUltimaEntregaTrafegus, "codigo_municipio_ibge")));
        viagens.append(viagem);
    }
    platform::json::Object documento;
    documento.insert(QStringLiteral("viagem"), viagens);
    // Serialized once, so the request, the log and the pending record hold the very same text.
    const QByteArray corpo = documento.toJson();
    const QString identificador = QStringLiteral("InserirViagem Romaneio: ") + numeroRomaneio();

    vMsgRetorno.clear();
    // Declared outside the try because the catch reads erros and the code after it needs all
    // three.
    QString resposta, erros, codigo;
    try {
        resposta = executa(RestMethod::Post, restClient.BaseURL, corpo);
        VerificaStatusHTTP(int(restResponse.StatusCode));
        // "mensagem" is preferred and "error" is used when there is none. Both are kept as JSON
        // text, so a list of messages is shown whole. What they hold does not decide the outcome:
        // a reply with "cod_viagem" is a success even if it also brings a message.
        erros = membroJson(resposta, QStringLiteral("mensagem"));
        if (erros.isEmpty()) erros = membroJson(resposta, QStringLiteral("error"));
        codigo = getCamposJsonString(resposta, QStringLiteral("cod_viagem"));
    } catch (const std::exception& e) {
        registraFalha(QStringLiteral("InserirViagem"), QString::fromUtf8(corpo), identificador);
        vMsgRetorno = QStringLiteral("Falha");
        exibirLog(QStringLiteral("Atenção! Falha no Envio de Viagem - ") + comMotivo(erros, restResponse, e), clRed);
        // The original exception goes on to the caller after the failure is recorded, so
        // enviaTrafegus does not reach the activation.
        throw;
    }
    // Answered but without a trip code: a refusal. The value returned is true, so vErro is what
    // keeps enviaTrafegus from activating the trip, and it must be set here. The log gets 999 in
    // place of the HTTP status, which may well be a success code.
    if (codigo.isEmpty()) {
        exibirLog(erros, clRed);
        vErro = true;
        vMsgRetorno = QStringLiteral("Falha");
        GravaLogIntegracao(ARecurso, 0, identificador, resposta, QString::fromUtf8(corpo), numeroRomaneio(), 999, AIdAPI);
        return true;
    }
    vStatusCode = int(restResponse.StatusCode);
    // State and trip code are written in one update, so a load in state 1 has the code that
    // mudaStatusViagem needs later. It is done before the log, so the trip is already tied to the
    // load if logging fails.
    Query u;
    u.SQL.Add("update norva_ven.romaneio set status_monitoramento = 1, id_viagem_trafegus = :viagem");
    u.SQL.Add(" where sequencial_romaneio = :romaneio");
    u.ParamByName("viagem").SetAsString(codigo);
    u.ParamByName("romaneio").SetAsFloat(vSequencialRomaneio);
    u.ExecSQL();
    exibirLog(QStringLiteral("Viagem enviado com sucesso!"), clGreen);
    vMsgRetorno = QStringLiteral("Sucesso");
    vViagemFaturada = true;
    GravaLogIntegracao(ARecurso, 0, identificador, resposta, QString::fromUtf8(corpo), numeroRomaneio(), vStatusCode, AIdAPI);
    return true;
}

// The trip's status changed at Trafegus: sent as Trafegus takes it, a blank, then the JSON text;
// accepted with a 201.
TF_IntegracaoMonitoramentoViagens::Chamada TF_IntegracaoMonitoramentoViagens::mudaStatusViagem(const QString& ANome, int ANovoStatus)
{
    // Reopened because id_viagem_trafegus may have been written a moment ago by InserirViagem; the
    // row read at the start of the send would still have the old value.
    abreConsultaRomaneio(Q_Romaneio);
    // Requires preparaTrafegus to have run for a resource whose address holds ":id_viagem". The
    // copy matters, as replace changes the string in place and would spoil BaseURL. The code
    // passes through qint64 because a double would be printed with six significant digits: 1234567
    // would become "1.23457e+06".
    const QString endereco = QString(restClient.BaseURL)
                                 .replace(QStringLiteral(":id_viagem"), QString::number(qint64(Q_Romaneio.FieldByName("id_viagem_trafegus").AsFloat())));
    // Fills what activation and cancellation share and leaves the texts, the state to write and
    // the handling of failures to the caller. A status other than 201, even 200, counts as not
    // accepted, so the load's state stays as it was.
    return {.nome = ANome,
            .metodo = RestMethod::Put,
            .endereco = endereco,
            .corpo = " {\"status_viagem\": {\"id_novo_status\": " + QByteArray::number(ANovoStatus) + "}}",
            .aceito = [](const platform::net::RestResponse& r, const QString&) { return r.StatusCode == 201; },
            .identificador = numeroRomaneio(),
            // The console keeps the status change as "{}".
            .envioLog = QStringLiteral("{}"),
            .envioFalha = QStringLiteral("{}"),
            .motivoFalha = motivoTrafegus};
}

// Second half of the send, after InserirViagem stored the trip code. If it is not accepted, the
// refusal is logged (registraRecusa) and the trip stays inserted but not activated.
bool TF_IntegracaoMonitoramentoViagens::AtualizarViagem(double AIdAPI, const QString& ARecurso)
{
    exibirLog(QStringLiteral("Efetivando Viagem"), clBlack);
    preparaTrafegus(AIdAPI, ARecurso, QStringLiteral("AtualizarViagem"));
    // The number sent is the provider's status, which is not the load's own state: 1 here
    // activates the trip, and the load is then marked 2.
    Chamada c = mudaStatusViagem(QStringLiteral("AtualizarViagem"), 1);
    c.aceita = [this](const QString&) { gravaStatus(QStringLiteral("2")); };
    c.feito = QStringLiteral("Viagem Efetivada com sucesso!");
    c.identificadorLog = QStringLiteral("Efetivando viagem");
    c.pendente = QStringLiteral("Efetivando viagem Pendente");
    c.falha = QStringLiteral("Atenção! Falha na efetivação da viagem - ");
    c.conselho.clear();
    c.depoisDaFalha = Chamada::DepoisDaFalha::Encerra;
    c.registraRecusa = true;
    c.marcaMensagem = true;
    return chama(c, AIdAPI, ARecurso);
}

// Stands apart from the send and works on the trip code stored in the load. The call keeps the
// defaults of Chamada for the advice, for what follows a failure and for logging a refusal, where
// AtualizarViagem sets its own.
bool TF_IntegracaoMonitoramentoViagens::CancelarViagem(double AIdAPI, const QString& ARecurso)
{
    exibirLog(QStringLiteral("CancelarViagem"), clBlack);
    preparaTrafegus(AIdAPI, ARecurso, QStringLiteral("CancelarViagem"));
    // Status 2 cancels the trip at Trafegus, while 2 in the load's row means activated; the
    // cancelled load is marked 3. Keep the two numberings apart when changing either.
    Chamada c = mudaStatusViagem(QStringLiteral("CancelarViagem"), 2);
    c.aceita = [this](const QString&) { gravaStatus(QStringLiteral("3")); };
    c.feito = QStringLiteral("Viagem Cancelada com sucesso!");
    c.identificadorLog = QStringLiteral("Cancelamento viagem");
    c.pendente = QStringLiteral("Cancelamento viagem Pendente");
    c.falha = QStringLiteral("Atenção! Falha no cancelamento da viagem - ");
    return chama(c, AIdAPI, ARecurso);
}

}  // namespace integrations
