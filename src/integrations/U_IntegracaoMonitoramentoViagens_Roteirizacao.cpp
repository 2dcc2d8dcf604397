// Ravex route planning from the trip-monitoring form: "Envia Carga" registers the planner's
// vehicle (fleet type, carrier, vehicle), "Envia Pedidos" sends the selected orders with what they
// refer to (customer group, state and city, reference point, products, the order and its items),
// "Processa Retorno" reads the routes Ravex planned since the resource's pointer and makes each a
// new load with its orders, and "Cancelar Rotas" cancels a route and its orders at Ravex. The
// inputs come from the route-planning form (F_IntegracaoPedidosRoteirizacao).

#include "integrations/RavexChamada.h"

#include "framework/U_NORVA.h"
#include "integrations/IntegracaoConsole.h"
#include "integrations/U_IntegracaoPedidosRoteirizacao.h"
#include "platform/data/Database.h"
#include "platform/data/Errors.h"
#include "platform/json/OrderedJson.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace integrations {

using namespace ravex;
using platform::data::Abort;
using platform::data::Query;
using platform::net::RestMethod;
using namespace platform::ui;

namespace {

// Starts with a comma because it is glued to the end of a failure message, as obterItensRota does
// after the reason text; used alone it would read as a broken sentence.
const QString kConselho = QStringLiteral(", verifique no console de integração");

// Looks the connection up by its registered name on each call and returns a reference the caller
// does not own. A missing registration throws here, so the transaction methods below never work on
// a null pointer.
platform::data::Database& banco()
{
    auto* db = platform::data::Database::find(QStringLiteral("Data_Base"));
    if (!db) throw std::runtime_error("Banco de dados \"Data_Base\" não encontrado");
    return *db;
}

// A number as the module reads it: decimals after a comma; a point is no number.
double numeroModulo(const QString& texto)
{
    // The whole trimmed text has to match, so "12" and "-3,5" pass while "1.5", "+5", "1e3" and an
    // empty text throw. The check comes before the comma is swapped for a point, since afterwards
    // "1.5" and "1,5" could no longer be told apart.
    static const QRegularExpression formato(QStringLiteral("^-?\\d+(,\\d+)?$"));
    if (!formato.match(texto.trimmed()).hasMatch())
        throw std::runtime_error(QStringLiteral("'%1' is not a valid floating point value").arg(texto).toStdString());
    return QString(texto.trimmed()).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
}

// The order is a stop of that load already.
bool pedidoNaCarga(double empresa, double pedido, double romaneio)
{
    Query q;
    q.SQL.Add("select 1 from norva_ven.pedido where codigo_empresa = :empresa and sequencial_pedido = :pedido");
    q.SQL.Add("   and sequencial_romaneio = :romaneio");
    q.ParamByName("empresa").SetAsFloat(empresa);
    q.ParamByName("pedido").SetAsFloat(pedido);
    q.ParamByName("romaneio").SetAsFloat(romaneio);
    q.Open();
    return !q.IsEmpty();
}

// Whether the route's return row linked the order once: whatever became of it since (a user
// took it off the load) is not undone by reading the route again.
bool pedidoDoRetorno(double retorno, double pedido)
{
    Query q;
    q.SQL.Add("select 1 from norva_ven.retorno_roteirizador_pedido where id_retorno_roteirizador = :retorno");
    q.SQL.Add("   and sequencial_pedido = :pedido");
    q.ParamByName("retorno").SetAsFloat(retorno);
    q.ParamByName("pedido").SetAsFloat(pedido);
    q.Open();
    return !q.IsEmpty();
}

// A string or a number of the reply as text; anything else as empty.
QString textoJson(const platform::json::Value& v)
{
    // Null, booleans, objects and arrays all come out as empty text. Where the result goes on to
    // numeroModulo, as with an order's number or a route's distance, that empty text throws, so a
    // missing mandatory number stops the reading instead of counting as zero.
    if (!v.isScalar() || !(v.scalar().isString() || v.scalar().isDouble())) return {};
    return v.toText();
}

// The reply's "data" array (empty when it has none).
platform::json::Array dadosResposta(const QByteArray& resposta)
{
    // A body that does not parse as an object gives the same empty array as one without "data", so
    // callers cannot tell the two apart from the result.
    const auto o = platform::json::parseObject(resposta);
    return o ? o->value(QStringLiteral("data")).array() : platform::json::Array();
}

}  // namespace

// ---- the reading's transaction ----

void TF_IntegracaoMonitoramentoViagens::iniciaTransacao()
{
    // Joins a transaction that is already open instead of starting a second one. The flag is set
    // in both cases, because it decides whether aposTransacao queues a registration or runs it at
    // once.
    if (!banco().InTransaction()) banco().StartTransaction();
    emTransacao_ = true;
}

void TF_IntegracaoMonitoramentoViagens::confirmaTransacao()
{
    // The queue is written only after the commit. If the commit throws, the queue is still full
    // and desfazTransacao, called from the catch in leJanelaRotas, writes it. If a queued
    // registration throws, the committed data stays.
    if (banco().InTransaction()) banco().Commit();
    gravaAdiados();
}

void TF_IntegracaoMonitoramentoViagens::desfazTransacao()
{
    // Rollback comes before the queued registrations run; in the other order their writes would be
    // undone together with the data, and the trace of the failure would be lost.
    if (banco().InTransaction()) banco().Rollback();
    gravaAdiados();
}

// Runs the registration at once outside a transaction and otherwise keeps it until the commit or
// rollback. Since it may run long after the caller has returned, the function must own what it
// captures; a reference to a local would dangle by then.
void TF_IntegracaoMonitoramentoViagens::aposTransacao(std::function<void()> registro)
{
    if (emTransacao_) adiados_.push_back(std::move(registro));
    else registro();
}

void TF_IntegracaoMonitoramentoViagens::gravaAdiados()
{
    // The flag is cleared before anything runs, so a registration that itself calls aposTransacao
    // executes directly instead of landing in a queue nobody is about to empty.
    emTransacao_ = false;
    std::vector<std::function<void()>> registros;
    // Swapping into a local leaves the member queue empty even when a registration throws, so
    // nothing is written a second time by the next commit or rollback.
    registros.swap(adiados_);
    std::exception_ptr primeiraFalha;
    // One failing registration does not keep the later ones from being written. Only the first
    // exception is kept and rethrown after the loop: with three entries of which the second and
    // third fail, all three are tried and the caller sees the second's error.
    for (const auto& r : registros) {
        try {
            r();
        } catch (...) {
            if (!primeiraFalha) primeiraFalha = std::current_exception();
        }
    }
    if (primeiraFalha) std::rethrow_exception(primeiraFalha);
}

// ---- the planning form's inputs ----

double TF_IntegracaoMonitoramentoViagens::codigoEquipamentoRoteirizacao() const
{
    // The planning form is reached through a global pointer that is null while the form is not
    // open, so each of these three accessors checks it and throws a readable message instead of
    // dereferencing null.
    if (!F_IntegracaoPedidosRoteirizacao) throw std::runtime_error("A Integração Roteirização não está aberta.");
    return F_IntegracaoPedidosRoteirizacao->codigoEquipamento();
}

QString TF_IntegracaoMonitoramentoViagens::descricaoTipoClienteRoteirizacao() const
{
    if (!F_IntegracaoPedidosRoteirizacao) throw std::runtime_error("A Integração Roteirização não está aberta.");
    // The answer depends on the order being processed, so vSequencialPedido has to be set first,
    // as the loop in OperacaoEnviaPedido does at the top of each pass.
    return F_IntegracaoPedidosRoteirizacao->descricaoTipoCliente(vSequencialPedido);
}

QString TF_IntegracaoMonitoramentoViagens::fretePadraoRoteirizacao() const
{
    if (!F_IntegracaoPedidosRoteirizacao) throw std::runtime_error("A Integração Roteirização não está aberta.");
    return F_IntegracaoPedidosRoteirizacao->fretePadrao();
}

// ---- buttons ----

void TF_IntegracaoMonitoramentoViagens::disparaRoteirizacao(const QString& AAcao,
                                                            QString (TF_IntegracaoMonitoramentoViagens::*AOperacao)(const QString&, double))
{
    // These members outlive a button press. They are emptied before the operation runs so that a
    // failure early on is not logged with the request, reply or identifier of the previous press.
    actionButton = AAcao;
    vRecurso.clear();
    vJsonEnvio.clear();
    vJsonRetorno.clear();
    vIdentificador.clear();
    bool abortou = false;
    try {
        (this->*AOperacao)(layoutIntegracao(), vIdApi);
        // Reaching this return means that no exception was thrown, not that everything was sent:
        // an operation that stops because a step returned false also leaves here with an empty
        // text. Everything below the try therefore handles exceptions only.
        return;
    } catch (const Abort&) {
        // Abort is caught ahead of std::exception so that a silent stop is told apart from an
        // error with a message. The flag is handed to textoFalhaEnvio, which needs to know which
        // of the two happened.
        abortou = true;
        vJsonRetorno = QStringLiteral("Operation aborted");
    } catch (const std::exception& e) {
        vJsonRetorno = QString::fromUtf8(e.what());
    }
    // Compares with the exact text btnEnviaCargaClick passes, so the two literals must change
    // together. The other three actions show the bare message in black.
    if (AAcao == QLatin1String("Envia Carga")) {
        vJsonRetorno = textoFalhaEnvio(vJsonRetorno, abortou);
        exibirLog(vJsonRetorno, clRed);
    } else {
        exibirLog(vJsonRetorno, clBlack);
    }
    // The exception may come before the parameter query has been opened or when it holds no row.
    // Reading the field then is avoided and the log entry goes out with an empty resource name.
    const QString recurso = Q_ParametrosIntegracao.Active() && !Q_ParametrosIntegracao.IsEmpty()
                                ? Q_ParametrosIntegracao.FieldByName("nome_recurso").AsString()
                                : QString();
    GravaLogIntegracao(recurso, 0, vIdentificador, vJsonRetorno, vJsonEnvio, numeroRomaneio(), vStatusCode, vIdApi);
}

void TF_IntegracaoMonitoramentoViagens::btnEnviaCargaClick(QObject*)
{
    disparaRoteirizacao(QStringLiteral("Envia Carga"), &TF_IntegracaoMonitoramentoViagens::OperacaoEnviaCarga);
}

void TF_IntegracaoMonitoramentoViagens::btnEnviaPedidosClick(QObject*)
{
    disparaRoteirizacao(QStringLiteral("Envia Pedido"), &TF_IntegracaoMonitoramentoViagens::OperacaoEnviaPedido);
}

void TF_IntegracaoMonitoramentoViagens::btnProcessaRetornoClick(QObject*)
{
    disparaRoteirizacao(QStringLiteral("Processa Retorno"), &TF_IntegracaoMonitoramentoViagens::OperacaoRoteirizadorRetorno);
}

void TF_IntegracaoMonitoramentoViagens::btnCancelaRotaClick(QObject*)
{
    disparaRoteirizacao(QStringLiteral("Cancela Rota"), &TF_IntegracaoMonitoramentoViagens::OperacaoRoteirizadorCancelaRotas);
}

bool TF_IntegracaoMonitoramentoViagens::preparaRoteirizacao(const QString& AIntegracao, double AIdAPI)
{
    // The short circuit matters: authentication is tried only once the parameters have been
    // validated. A false from either makes the calling operation return an empty text without
    // raising anything.
    return ValidaParametrizacao(AIdAPI, AIntegracao) && Autenticacao(AIdAPI, QStringLiteral("Authenticate"));
}

// ---- "Envia Carga" ----

QString TF_IntegracaoMonitoramentoViagens::OperacaoEnviaCarga(const QString& AIntegracao, double AIdAPI)
{
    if (!preparaRoteirizacao(AIntegracao, AIdAPI)) return {};
    // The fleet type is dealt with before the vehicle, and a vehicle without one stops the
    // operation with a message, because nothing further can be registered for it here.
    abreConsultaVeiculo(Q_TipoVeiculo);
    if (Q_TipoVeiculo.IsEmpty())
        throw std::runtime_error(QStringLiteral("Veículo %1 sem tipo de frota cadastrado.")
                                     .arg(semDecimais(codigoEquipamentoRoteirizacao()))
                                     .toStdString());
    // An id already stored means that the type was registered earlier, so a repeated press skips
    // this call and goes straight on to the carrier and the vehicle.
    if (campo(Q_TipoVeiculo, "id_integracao_ravex").isEmpty() && !enviarTipoVeiculo(AIdAPI, QStringLiteral("enviarTipoVeiculo")))
        return {};
    abreConsultaVeiculo(Q_Veiculo);
    // Reset on each run because it is a member that the carrier lookup is expected to set: a true
    // left over from a previous vehicle would keep this one from being sent. With no carrier
    // document in the row, the lookup is skipped and the flag stays false.
    vExisteTransportadora = false;
    if (!campo(Q_Veiculo, "cnpj_cpf").isEmpty()) {
        if (!localizarTransportadora(AIdAPI, QStringLiteral("localizarTransportadora"))) return {};
        if (!vExisteTransportadora) exibirLog(QStringLiteral("Transportadora não localizada"), clHighlight);
    }
    // A vehicle whose carrier Ravex knows is not sent here.
    if (!vExisteTransportadora && campo(Q_Veiculo, "equipamentoid").isEmpty()) enviarVeiculoRavex(AIdAPI, QStringLiteral("enviarVeiculo"));
    return {};
}

// ---- "Envia Pedidos" ----

QString TF_IntegracaoMonitoramentoViagens::OperacaoEnviaPedido(const QString& AIntegracao, double AIdAPI)
{
    if (!preparaRoteirizacao(AIntegracao, AIdAPI)) return {};
    Query selecao;
    selecao.SQL.Add("SELECT SEQUENCIAL_PEDIDO FROM NORVA_VEN.PEDIDO");
    // The selection is not passed as an argument: the orders are those whose numbers stand in
    // norva.clausula_in under key 1, so that table must be filled before the operation runs. With
    // no rows there the loop does nothing and the result is still an empty text.
    selecao.SQL.Add(" WHERE SEQUENCIAL_PEDIDO IN (SELECT NUMERO FROM NORVA.CLAUSULA_IN WHERE CHAVE = 1)");
    selecao.Open();
    for (; !selecao.Eof(); selecao.Next()) {
        // The current order is handed on through this member rather than as a parameter; the send
        // methods, the queries and the customer type lookup work from it. It must be set before
        // the first query of the pass is opened.
        vSequencialPedido = selecao.FieldByName("SEQUENCIAL_PEDIDO").AsFloat();
        const QString pedido = semDecimais(vSequencialPedido);
        exibirLog(QStringLiteral("Integrando Pedido ") + pedido + QStringLiteral("..."), clBlack);
        const QString enviaPedido = QStringLiteral("EnviaPedidoRavex");
        openQuerys(enviaPedido);
        // Each step runs only if its Ravex id is still missing, so an order interrupted halfway
        // resumes where it stopped. A step returning false leaves the whole operation, not just
        // this order: if the second of five fails, the first stays integrated and the last three
        // are not tried.
        if (campo(Q_ValidaClienteRavex, "tipo_cliente_integracao_ravex").isEmpty() &&
            !enviarGrupoReferencia(AIdAPI, QStringLiteral("enviarGrupoReferencia")))
            return {};
        // The queries are reopened after the customer group step so that the checks below see the
        // ids stored by then and not the rows read before the call.
        openQuerys(enviaPedido);
        // The city needs its state, so the state is resolved first when both are missing. If only
        // the city lacks an id, ObterEstado is skipped; if the city has one, the state is not
        // looked at, since it is needed here just for finding the city.
        if (campo(Q_Pedido, "id_cidade_ravex").isEmpty()) {
            if (campo(Q_Pedido, "id_uf_ravex").isEmpty()) {
                if (!ObterEstado(AIdAPI, QStringLiteral("obterEstado"))) return {};
                openQuerys(enviaPedido);   // the city lookup needs the state just stored
            }
            if (campo(Q_Pedido, "id_cidade_ravex").isEmpty() && !ObterCidade(AIdAPI, QStringLiteral("obterCidade"))) return {};
        } else {
            exibirLog(QStringLiteral("Cidade e Estado já parametrizados..."), clBlack);
        }
        if (campo(Q_ValidaClienteRavex, "cliente_integracao_ravex").isEmpty()) {
            openQuerys(enviaPedido);
            if (!enviarPontoReferencia(AIdAPI, QStringLiteral("enviarPontoReferencia"))) return {};
        }
        // A product on two items of the order is registered once.
        QSet<double> produtosEnviados;
        abreConsultaPedido(Q_ItemPedido);
        for (Q_ItemPedido.First(); !Q_ItemPedido.Eof(); Q_ItemPedido.Next()) {
            vSequencialProduto = Q_ItemPedido.FieldByName("sequencial_produto").AsFloat();
            // Items of products 10, 10 and 20, none registered yet, give two calls: the first 10
            // is sent and remembered, the second 10 is found in the set, and 20 is sent. The set
            // is needed because the id tested first comes from rows read before the loop began.
            if (!campo(Q_ItemPedido, "prod_integracao_ravex").isEmpty() || produtosEnviados.contains(vSequencialProduto)) continue;
            if (!enviarProdutos(AIdAPI, QStringLiteral("enviarProdutos"))) return {};
            produtosEnviados.insert(vSequencialProduto);
        }
        // Reopened so that enviarPedido finds the reference point's id, which goes into the
        // order's body and may have been stored only a moment ago in this same pass.
        openQuerys(enviaPedido);
        if (campo(Q_Pedido, "ped_integracao_ravex").isEmpty() && !enviarPedido(AIdAPI, QStringLiteral("enviarPedido"))) return {};
        // The item rows are read again because enviarItensPedido takes the product's id for its
        // body and the order's id for its address from them. Rows from the first loop could still
        // have both empty.
        abreConsultaPedido(Q_ItemPedido);
        for (Q_ItemPedido.First(); !Q_ItemPedido.Eof(); Q_ItemPedido.Next()) {
            vSequencialItemPedido = Q_ItemPedido.FieldByName("sequencial_item_pedido").AsFloat();
            // Items that already carry an id are passed over, so after a failure at the third of
            // four items the next run sends only the third and the fourth.
            if (!campo(Q_ItemPedido, "item_integracao_ravex").isEmpty()) continue;
            if (!enviarItensPedido(AIdAPI, QStringLiteral("enviarItensPedido"))) return {};
        }
        // The parameter changes with every order, so the query is closed and opened again; left
        // open it would still show the previous order's integration row.
        Q_PedidoIntegracao.Close();
        Q_PedidoIntegracao.ParamByName("sequencial_pedido").SetAsFloat(vSequencialPedido);
        Q_PedidoIntegracao.Open();
        Query u;
        // Only reached when the order and all its items went through. A missing row is inserted
        // with status 'E'; an existing one is updated only if its status differs, so sending a
        // finished order again changes nothing here.
        if (Q_PedidoIntegracao.IsEmpty()) {
            u.SQL.Add("insert into norva_ven.pedido_integracao (id_pedido_integracao, sequencial_pedido, situacao_pedido,");
            u.SQL.Add("       situacao_integracao, nome_arquivo) values (:id, :pedido, 'F', 'E', 'API')");
            u.ParamByName("id").SetAsFloat(Sequence(QStringLiteral("norva_ven.sq_pedido_integracao")));
            u.ParamByName("pedido").SetAsFloat(vSequencialPedido);
            u.ExecSQL();
        } else if (campo(Q_PedidoIntegracao, "situacao_integracao") != QLatin1String("E")) {
            u.SQL.Add("update norva_ven.pedido_integracao set situacao_integracao = 'E' where id_pedido_integracao = :id");
            u.ParamByName("id").SetAsFloat(Q_PedidoIntegracao.FieldByName("id_pedido_integracao").AsFloat());
            u.ExecSQL();
        }
        exibirLog(QStringLiteral("Pedido ") + pedido + QStringLiteral(" integrado com sucesso..."), clGreen);
        exibirLog(QStringLiteral("...................................."), clBlack);
    }
    return {};
}

bool TF_IntegracaoMonitoramentoViagens::enviarPedido(double AIdAPI, const QString& ARecurso)
{
    exibirLog(QStringLiteral("Enviando Pedido"), clBlack);
    abreConsultaPedido(Q_Peso);
    const QString nome = QStringLiteral("enviarPedido");
    preparaChamada(AIdAPI, ARecurso, nome);
    Query& q = Q_Pedido;
    // A null date is sent as an empty JSON value instead of a formatted one, because formatting it
    // would give the order a date it does not have.
    const auto data = [&q](const char* coluna) -> platform::json::Value {
        if (q.FieldByName(coluna).IsNull()) return platform::json::Value();
        return dataIso(q.FieldByName(coluna).AsDateTime());
    };
    // The order weighs what all its product rows weigh.
    double total = 0;
    // Rows of 12.5 and 7.25 give the text "19.75", with a point and two decimals. An order without
    // weight rows gives "0.00". The sum is of gross weights, and the same text fills both weight
    // fields of the body.
    for (Q_Peso.First(); !Q_Peso.Eof(); Q_Peso.Next()) total += Q_Peso.FieldByName("peso_bruto").AsFloat();
    const QString peso = QString::number(total, 'f', 2);
    platform::json::Object o;
    o.insert(QStringLiteral("numero"), campo(q, "sequencial_pedido"));
    o.insert(QStringLiteral("estimativaEntrega"), data("data_entrega"));
    o.insert(QStringLiteral("dataPedido"), data("data_emissao"));
    o.insert(QStringLiteral("pesoBruto"), peso);
    o.insert(QStringLiteral("pesoLiquido"), peso);
    o.insert(QStringLiteral("valorPedido"), ponto(q, "valor"));
    o.insert(QStringLiteral("observacoes"), campo(q, "observacao"));
    o.insert(QStringLiteral("unidadeId"), campo(Q_Parametros, "id_empresa_ravex"));
    o.insert(QStringLiteral("pontoReferenciaId"), campo(q, "pontoreferenciaid"));
    // Copied into a local so that the callback holds the number by value and writes the reply's id
    // to this order whatever the member contains when it runs. The initializers in the call below
    // must follow the declaration order of Chamada's fields.
    const double pedido = vSequencialPedido;
    return chama({.nome = nome,
                       .endereco = restClient.BaseURL,
                       .corpo = o.toJson(),
                       .semSucesso = Chamada::SemSucesso::Falha,
                       .aceita =
                           [pedido](const QString& resposta) {
                               grava("update norva_ven.pedido set id_integracao_ravex = :id where sequencial_pedido = :chave", dado(resposta),
                                     pedido);
                           },
                       .identificadorLog = QStringLiteral("Confirmação de Envio do Pedido Concluído"),
                       .identificadorDe = dado,
                       .pendente = QStringLiteral("Envio de Pedido Pendente"),
                       .falha = QStringLiteral("Atenção! Falha no Envio do Pedido - ")},
                      AIdAPI, ARecurso);
}

bool TF_IntegracaoMonitoramentoViagens::enviarItensPedido(double AIdAPI, const QString& ARecurso)
{
    const QString item = semDecimais(vSequencialItemPedido);
    exibirLog(QStringLiteral("Enviando Item: ") + item, clBlack);
    const QString nome = QStringLiteral("enviarItensPedido");
    // The preparation comes before the address is built, because restClient.BaseURL is read right
    // after it and has to be the one of this resource, with its :id_pedido placeholder.
    preparaChamada(AIdAPI, ARecurso, nome);
    Query& q = Q_ItemPedido;
    platform::json::Object o;
    o.insert(QStringLiteral("quantidade"), ponto(q, "quantidade"));
    o.insert(QStringLiteral("valorUnitario"), ponto(q, "valor_unitario"));
    o.insert(QStringLiteral("produtoId"), campo(q, "prod_integracao_ravex"));
    const double sequencial = vSequencialItemPedido;
    // The order's id is taken from the row Q_ItemPedido stands on, so the query must be positioned
    // on the item being sent, as the loop in OperacaoEnviaPedido leaves it.
    return chama({.nome = nome,
                       .endereco = QString(restClient.BaseURL).replace(QStringLiteral(":id_pedido"), emUrl(campo(q, "ped_integracao_ravex"))),
                       .corpo = o.toJson(),
                       .semSucesso = Chamada::SemSucesso::Encerra,
                       .aceita =
                           [sequencial](const QString& resposta) {
                               grava("update norva_ven.item_pedido set id_integracao_ravex = :id where sequencial_item_pedido = :chave",
                                     dado(resposta), sequencial);
                           },
                       .feito = QStringLiteral("Itens do Pedido: ") + item + QStringLiteral(" enviado com sucesso..."),
                       .identificadorLog = QStringLiteral("Confirmação de Envio de Itens do Pedido Concluído"),
                       .identificador = item,
                       .pendente = QStringLiteral("Envio de Itens do Pedido Pendente"),
                       .falha = QStringLiteral("Atenção! Falha no Envio de Itens do Pedido - "),
                       .conselho = kConselho},
                      AIdAPI, ARecurso);
}

// ---- "Processa Retorno" ----

QString TF_IntegracaoMonitoramentoViagens::OperacaoRoteirizadorRetorno(const QString& AIntegracao, double AIdAPI)
{
    if (!preparaRoteirizacao(AIntegracao, AIdAPI)) return {};
    // The result is not needed: a reading that stopped at an incomplete day has already logged the
    // orders that held it back, and the unmoved pointer makes the next press read that day again.
    obterRotas(AIdAPI, QStringLiteral("obterRotas"));
    return {};
}

bool TF_IntegracaoMonitoramentoViagens::obterRotas(double AIdAPI, const QString& ARecurso)
{
    exibirLog(QStringLiteral("Localizando Rotas"), clBlack);
    const QString nome = QStringLiteral("obterRotas");
    preparaChamada(AIdAPI, ARecurso, nome);
    // The resource id and the base address are copied before the first window. Each route read
    // calls obterItensRota, which prepares another resource on the same restClient, so by the
    // second window the member would no longer be certain to hold this address.
    const double idRecurso = Q_ParametrosIntegracao.FieldByName("id_integracao_recurso").AsFloat();
    const QString base = restClient.BaseURL;
    // The server's clock bounds what is read: a route planned while this runs is after the
    // last window and is read next time.
    const QDateTime agora = U_NORVA::RetornaDataServidor();
    QDateTime inicio = LePonteiro(campo(Q_ParametrosIntegracao, "datainicial"));
    // A resource never read starts a day back.
    if (!inicio.isValid()) inicio = agora.addDays(-1);
    // A pause of any length is read a day at a time up to now; the pointer moves over each day
    // read, and stays at the start of a day that left a route incomplete.
    do {
        // With the pointer at Monday 08:00 and now Wednesday 10:00, the windows are Monday to
        // Tuesday 08:00, Tuesday to Wednesday 08:00, and Wednesday 08:00 to 10:00. The outer max
        // covers a pointer ahead of the server's clock: the window is then empty, the pointer does
        // not move back and the loop ends after one pass.
        const QDateTime fim = std::max(inicio, std::min(inicio.addDays(1), agora));
        // Later days are not read after an incomplete one, because reading them would move the
        // pointer past the day that still has to be repeated. Windows finished earlier are already
        // committed and stay so.
        if (!leJanelaRotas(AIdAPI, ARecurso, base, idRecurso, inicio, fim)) return false;
        inicio = fim;
    } while (inicio < agora);
    return true;
}

bool TF_IntegracaoMonitoramentoViagens::leJanelaRotas(double AIdAPI, const QString& ARecurso, const QString& ABase, double AIdRecurso,
                                                      const QDateTime& AInicio, const QDateTime& AFim)
{
    const QString nome = QStringLiteral("obterRotas");
    // The parameters are appended directly, so the configured address must already end where a
    // query parameter can follow. Both dates are encoded because an ISO date contains characters
    // such as the colon.
    const QString endereco = ABase + QStringLiteral("pDataInicial=") + emUrl(dataIso(AInicio)) + QStringLiteral("&pDataFinal=") +
                             emUrl(dataIso(AFim));
    QString resposta;
    try {
        // Each window has a transaction of its own, so a failure on the third day costs that day
        // only. It starts before the request, which means that registrations made through
        // aposTransacao from here on wait for its end.
        iniciaTransacao();
        resposta = executa(RestMethod::Get, endereco, {});
        const QString primeiroId = getCamposJsonString(resposta, QStringLiteral("id"));
        if (!aceitaRavex(restResponse, resposta)) {
            GravaLogIntegracao(ARecurso, 0, QStringLiteral("Rotas Pendente"), resposta, QStringLiteral("{}"), primeiroId,
                               int(restResponse.StatusCode), AIdAPI);
            throw Recusa(resposta);
        }
        vStatusCode = int(restResponse.StatusCode);
        // The routes are copied out of the reply before the loop, since processing a route makes
        // further requests that overwrite restResponse.
        const platform::json::Array rotas = dadosResposta(restResponse.Content);
        bool completas = true;
        if (rotas.isEmpty()) {
            exibirLog(QStringLiteral("Nenhuma Roteirização Disponível..."), clHighlight);
        } else {
            exibirLog(QStringLiteral("Rotas Localizadas"), clBlack);
            // One incomplete route does not stop the others: each is processed, and a single false
            // is enough to hold the pointer back. An exception, by contrast, ends the window at
            // once.
            for (const platform::json::Value& rota : rotas.items())
                if (!processaRota(AIdAPI, rota.object())) completas = false;
        }
        if (completas) {
            GravaLogIntegracao(ARecurso, 0, QStringLiteral("Roteirização id: ") + vIdRota + QStringLiteral(" concluída..."), resposta,
                               QStringLiteral("{}"), primeiroId, vStatusCode, AIdAPI);
            // The pointer and the loads of the window land together.
            Query u;
            u.SQL.Add("update norva_mat.integracao_recurso set ponteiro_integracao = :ponteiro where id_integracao_recurso = :id");
            // The pointer is stored as text and read back by LePonteiro at the next start, so the
            // two formats must stay in step. The value is the window's end, not the time of the
            // last route found, so a day without routes moves it as well.
            u.ParamByName("ponteiro").SetAsString(TextoPonteiro(AFim));
            u.ParamByName("id").SetAsFloat(AIdRecurso);
            u.ExecSQL();
        }
        // What an incomplete route linked is kept; the window is read again next time and
        // completes it.
        confirmaTransacao();
        return completas;
    } catch (const std::exception&) {
        // A silent stop inside a route ends the processing as a failure too.
        registraFalha(nome, QStringLiteral("{}"), QStringLiteral("Atualização de Rotas Pendente"));
        exibirLog(QStringLiteral("Atenção! Falha na Atualização de Rotas"), clRed);
        // The rollback removes the loads and order links made in this window, so the next reading
        // starts it afresh; the queued registrations are written afterwards. Abort then tells
        // disparaRoteirizacao to stop, as the message has already been shown.
        desfazTransacao();
        throw Abort();
    }
}

bool TF_IntegracaoMonitoramentoViagens::processaRota(double AIdAPI, const platform::json::Object& ARota)
{
    exibirLog(QStringLiteral("Iniciando Roteirização"), clBlack);
    // Asked for on every route, and it throws if the planning form has been closed in the
    // meantime. An empty choice becomes "0", so the load always gets a freight mode.
    QString frete = fretePadraoRoteirizacao();
    if (frete.isEmpty()) frete = QStringLiteral("0");
    const QString idRota = textoJson(ARota.value(QStringLiteral("id")));
    // A route read before keeps its load: it is not made a second time.
    Query existente;
    existente.SQL.Add("select sequencial_romaneio, id_retorno_roteirizador from norva_ven.romaneio");
    existente.SQL.Add(" where codigo_empresa = :empresa and id_integracao_ravex = :rota");
    existente.ParamByName("empresa").SetAsInteger(vCodigoEmpresa);
    existente.ParamByName("rota").SetAsString(idRota);
    existente.Open();
    // Only the vehicle's own object is searched, so a field of the same name elsewhere in the
    // route cannot be taken for this plate.
    const QString placa = getCamposJsonString(QString::fromUtf8(ARota.value(QStringLiteral("veiculo")).object().toJson()), QStringLiteral("placa"));
    if (!existente.IsEmpty()) {
        // The load is not made twice; its orders not linked yet (a reading cut short) are.
        vSequencialRomaneio = existente.FieldByName("sequencial_romaneio").AsFloat();
        vIdRota = idRota;
        exibirLog(QStringLiteral("Roteirização id: ") + idRota + QStringLiteral(" já importada no Romaneio ") + semDecimais(vSequencialRomaneio),
                  clHighlight);
        // The return row of the first reading is passed on, not a new one, because obterItensRota
        // recognises the orders it linked before by that id. vSequencialRomaneio and vIdRota are
        // set beforehand since it takes the load and the address from them.
        return obterItensRota(AIdAPI, QStringLiteral("obterItensRota"), placa, existente.FieldByName("id_retorno_roteirizador").AsFloat());
    }
    // The load's number is drawn before its row exists because the vehicle lookup below is given
    // it. A route that fails later leaves a gap in the numbering, which sequences allow.
    vSequencialRomaneio = Sequence(QStringLiteral("NORVA_VEN.SQ_ROMANEIO"));
    // Ravex gives metres and the load keeps kilometres: 152300 becomes 152.3. A route without a
    // distance throws, and the whole window is rolled back.
    const double km = numeroModulo(textoJson(ARota.value(QStringLiteral("distanciaAjustadaemMetros")))) / 1000.0;
    const int veiculo = BuscaCodigoVeiculo(placa, vCodigoEmpresa, vSequencialRomaneio);
    vIdRota = idRota;
    const QDateTime agora = U_NORVA::RetornaDataServidor();

    // The return row is written before the load because the load refers to it, and so does each
    // linked order. Both are in the window's transaction, so neither remains without the other
    // after a failure.
    const double retorno = Sequence(QStringLiteral("NORVA_VEN.SQ_RETORNO_ROTEIRIZADOR"));
    Query r;
    r.SQL.Add("insert into norva_ven.retorno_roteirizador (id_retorno_roteirizador, codigo_empresa, data_importacao, nome_arquivo, situacao)");
    r.SQL.Add("values (:id, :empresa, :data, 'Retorno Integração RAVEX', 'F')");
    r.ParamByName("id").SetAsFloat(retorno);
    r.ParamByName("empresa").SetAsInteger(vCodigoEmpresa);
    r.ParamByName("data").SetAsDateTime(agora);
    r.ExecSQL();

    Query l;
    l.SQL.Add("insert into norva_ven.romaneio (id_integracao_ravex, id_retorno_roteirizador, sequencial_romaneio, numero_romaneio,");
    l.SQL.Add("       codigo_empresa, tipo_transporte, liberado, local_expedicao, codigo_modalidade_frete, frete, data, data_saida,");
    l.SQL.Add("       km_final, km_total_viagem_roteirizacao, usuario_visto, codigo_veiculo, exportacao, expedido, valor_frete,");
    l.SQL.Add("       possui_romaneio_transbordo, km_inicial, vale, sobra, em_expedicao, impresso_faturamento, impresso_estoque,");
    l.SQL.Add("       nao_possui_bo, nao_possui_cheque, pagar_descarga, pagar_entrega, despesa_adicional_frete, expedicao_palm,");
    l.SQL.Add("       valor_pedagio)");
    // The values match the columns by position, so a column added above needs its value at the
    // same place here. One parameter may fill two columns: the load's number equals its key, and
    // the distance is both final and total kilometres, which fits the initial reading of 0.
    l.SQL.Add("values (:rota, :retorno, :romaneio, :romaneio, :empresa, 'PR', 1, 'L', :frete, 'E', :data, :data, :km, :km, :usuario,");
    l.SQL.Add("       :veiculo, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)");
    l.ParamByName("rota").SetAsString(idRota);
    l.ParamByName("retorno").SetAsFloat(retorno);
    l.ParamByName("romaneio").SetAsFloat(vSequencialRomaneio);
    l.ParamByName("empresa").SetAsInteger(vCodigoEmpresa);
    l.ParamByName("frete").SetAsString(frete);
    l.ParamByName("data").SetAsDateTime(agora);
    l.ParamByName("km").SetAsFloat(km);
    l.ParamByName("usuario").SetAsString(U_NORVA::RetornaUsuario());
    l.ParamByName("veiculo").SetAsInteger(veiculo);
    l.ExecSQL();

    // On false the load and the orders linked so far are kept. The next reading of the window
    // finds the load by its route id and only adds what is missing.
    if (!obterItensRota(AIdAPI, QStringLiteral("obterItensRota"), placa, retorno)) return false;
    exibirLog(QStringLiteral("Roteirização id: ") + vIdRota + QStringLiteral(" concluída..."), clGreen);
    return true;
}

bool TF_IntegracaoMonitoramentoViagens::obterItensRota(double AIdAPI, const QString& ARecurso, const QString& APlaca,
                                                       double idRetornoRoterizador)
{
    exibirLog(QStringLiteral("Localizando Ítens Rotas..."), clBlack);
    const QString nome = QStringLiteral("obterItensRota");
    preparaChamada(AIdAPI, ARecurso, nome);
    // The route comes from vIdRota and not from a parameter, so processaRota has to set it before
    // each call.
    const QString endereco = QString(restClient.BaseURL).replace(QStringLiteral(":id_rota"), emUrl(vIdRota));
    bool resultado = true;
    try {
        const QString resposta = executa(RestMethod::Get, endereco, {});
        if (!aceitaRavex(restResponse, resposta)) throw Recusa(resposta);
        vStatusCode = int(restResponse.StatusCode);
        const QString primeiroId = getCamposJsonString(resposta, QStringLiteral("id"));
        const platform::json::Array itens = dadosResposta(restResponse.Content);
        const QString usuario = U_NORVA::RetornaUsuario();
        for (const platform::json::Value& v : itens.items()) {
            const platform::json::Object pedido = v.object().value(QStringLiteral("pedido")).object();
            const double numero = numeroModulo(textoJson(pedido.value(QStringLiteral("numero"))));
            const platform::json::Value ordemJson = pedido.value(QStringLiteral("ordemCarregamento"));
            // An explicit null counts as position 0, while any other value that is not a number in
            // the module's format throws and ends the reading.
            const double ordem = ordemJson.isScalar() && ordemJson.scalar().isNull() ? 0 : numeroModulo(textoJson(ordemJson));
            // This test must come before the ones below: PedidoEmRomaneio is not given this load's
            // number, so an order already linked here could be taken for one that is held
            // elsewhere. Skipped orders leave the result true.
            if (pedidoNaCarga(vCodigoEmpresa, numero, vSequencialRomaneio) || pedidoDoRetorno(idRetornoRoterizador, numero)) continue;
            if (PedidoOutraEmpresa(QString(), vCodigoEmpresa, numero) || PedidoEmRomaneio(QString(), vCodigoEmpresa, numero)) {
                // An order of another company or already on a load is left untouched, and the
                // result turns false so that the window is read again later. The remaining orders
                // of the route are still linked.
                resultado = false;
                GravaLogIntegracao(ARecurso, 0, QStringLiteral("Atualização de Ítens Rotas Pendente"), resposta, QStringLiteral("{}"),
                                   primeiroId, vStatusCode, AIdAPI);
                continue;
            }
            // A cancelled order is logged and skipped without turning the result false: waiting
            // for it would hold the pointer back for an order that is not to be linked.
            if (PedidoCancelado(QString(), vCodigoEmpresa, numero, vSequencialRomaneio)) {
                GravaLogIntegracao(ARecurso, 0,
                                   QStringLiteral("O Pedido ") + semDecimais(numero) + QStringLiteral(" está cancelado e não será vinculado ao Romaneio ") +
                                       numeroRomaneio(),
                                   resposta, QStringLiteral("{}"), primeiroId, vStatusCode, AIdAPI);
                continue;
            }
            Query i;
            i.SQL.Add("insert into norva_ven.retorno_roteirizador_pedido (id_retorno_roteirizador_pedido, id_retorno_roteirizador,");
            i.SQL.Add("       codigo_empresa, placa, ordem_carregamento, sequencial_pedido)");
            i.SQL.Add("values (:id, :retorno, :empresa, :placa, :ordem, :pedido)");
            i.ParamByName("id").SetAsFloat(Sequence(QStringLiteral("NORVA_VEN.SQ_RETORNO_ROTEIRIZADOR_PEDIDO")));
            i.ParamByName("retorno").SetAsFloat(idRetornoRoterizador);
            i.ParamByName("empresa").SetAsInteger(vCodigoEmpresa);
            i.ParamByName("placa").SetAsString(APlaca);
            i.ParamByName("ordem").SetAsFloat(ordem);
            i.ParamByName("pedido").SetAsFloat(numero);
            // The link row is written together with the order's update below, inside the same
            // transaction. It is what pedidoDoRetorno finds later, so an order that a user takes
            // off the load is not put back by a repeated reading.
            i.ExecSQL();
            Query u;
            u.SQL.Add("update norva_ven.pedido set sequencial_romaneio = :romaneio, usuario_inclusao_romaneio = :usuario,");
            u.SQL.Add("       data_inclusao_romaneio = :data where sequencial_pedido = :pedido");
            u.ParamByName("romaneio").SetAsFloat(vSequencialRomaneio);
            u.ParamByName("usuario").SetAsString(usuario);
            u.ParamByName("data").SetAsDateTime(U_NORVA::RetornaDataServidor());
            u.ParamByName("pedido").SetAsFloat(numero);
            u.ExecSQL();
            GravaLogIntegracao(ARecurso, 0, QStringLiteral("Atualização de Ítens Rotas Concluído"), resposta, QStringLiteral("{}"), primeiroId,
                               vStatusCode, AIdAPI);
        }
        return resultado;
    } catch (const Abort&) {
        // An Abort passes on without being registered or shown here; leJanelaRotas still catches
        // it and rolls the window back.
        throw;
    } catch (const std::exception& e) {
        // The reading's transaction is rolled back by its caller.
        registraFalha(nome, QStringLiteral("{}"), QStringLiteral("Atualização de Ítens Rotas Pendente"));
        exibirLog(QStringLiteral("Atenção! Falha na Atualização de Ítens Rotas - ") + motivo(restResponse, e) + kConselho, clRed);
        // The detailed reason was shown just above, so the caller gets a silent stop instead of
        // the original exception.
        throw Abort();
    }
}

// ---- "Cancelar Rotas" ----

QString TF_IntegracaoMonitoramentoViagens::OperacaoRoteirizadorCancelaRotas(const QString& AIntegracao, double AIdAPI)
{
    if (!preparaRoteirizacao(AIntegracao, AIdAPI)) return {};
    // cancelarRota does not return false but throws Abort on failure, so a refused cancellation
    // reaches the log in disparaRoteirizacao, unlike a refused send.
    cancelarRota(AIdAPI, QStringLiteral("cancelarRota"));
    return {};
}

QString TF_IntegracaoMonitoramentoViagens::OperacaoRoteirizadorCancelaPedidos(const QString&, double) { return {}; }

bool TF_IntegracaoMonitoramentoViagens::cancelarRota(double AIdAPI, const QString& ARecurso)
{
    exibirLog(QStringLiteral("Cancelando Rota..."), clBlack);
    const QString nome = QStringLiteral("cancelarRota");
    preparaChamada(AIdAPI, ARecurso, nome);
    // The address is built in full before the call, which matters because the callback runs
    // cancelarPedido, and that prepares another resource on the same restClient.
    // vidRetornoRoteirizador must already identify the route; both cancellations put it into their
    // address.
    const bool ok = chama({.nome = nome,
                                .metodo = RestMethod::Put,
                                .endereco = QString(restClient.BaseURL)
                                                .replace(QStringLiteral(":roteiro_integracao_ravex"), semDecimais(vidRetornoRoteirizador)),
                                .corpo = "{}",
                                .semSucesso = Chamada::SemSucesso::Falha,
                                // The route's orders are cancelled before the route's own row is written.
                                .aceita = [this, AIdAPI](const QString&) { cancelarPedido(AIdAPI, QStringLiteral("cancelarPedido")); },
                                .identificador = campo(Q_Veiculo, "codigo_equipamento"),
                                .identificadorLogDe = dado,
                                .pendente = QStringLiteral("Cancelamento da Roteirização Pendente"),
                                .falha = QStringLiteral("Atenção! Falha no Cancelamento da Roteirização - "),
                                .conselho = kConselho},
                               AIdAPI, ARecurso);
    if (!ok) throw Abort();
    return true;
}

bool TF_IntegracaoMonitoramentoViagens::cancelarPedido(double AIdAPI, const QString& ARecurso)
{
    exibirLog(QStringLiteral("Cancelando Pedidos..."), clBlack);
    const QString nome = QStringLiteral("cancelarPedido");
    preparaChamada(AIdAPI, ARecurso, nome);
    const bool ok = chama({.nome = nome,
                                .metodo = RestMethod::Put,
                                .endereco = QString(restClient.BaseURL)
                                                .replace(QStringLiteral(":roteiro_integracao_ravex"), semDecimais(vidRetornoRoteirizador)),
                                .corpo = "{}",
                                .semSucesso = Chamada::SemSucesso::Falha,
                                .feito = QStringLiteral("Roteirização Cancelada com sucesso..."),
                                .identificador = campo(Q_Veiculo, "codigo_equipamento"),
                                .identificadorLogDe = dado,
                                .pendente = QStringLiteral("Cancelamento da Roteirização Pendente"),
                                .falha = QStringLiteral("Atenção! Falha no Cancelamento dos Pedidos da Roteirização - "),
                                .conselho = kConselho},
                               AIdAPI, ARecurso);
    // Thrown from within cancelarRota's callback, so a failure to cancel the orders interrupts the
    // route's own handling instead of being dropped: the callback has no return value through
    // which it could report false.
    if (!ok) throw Abort();
    return true;
}

}  // namespace integrations
