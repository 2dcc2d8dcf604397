// The registers and the route planner of the stand-in Ravex REST service.

#include "fakes/monitoramento/FakeRavex.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>

namespace fakes::ravex {

using fakes::rest::Requisicao;
using fakes::rest::Resposta;

namespace {

// Ravex's envelope, its members in Ravex's order: "success", "message", then "data".
Resposta envelope(int status, bool sucesso, const QString& mensagem, const QJsonValue& dado = QJsonValue::Undefined)
{
    // Written by hand because QJsonObject would sort the keys. The message goes through a
    // one-element array so that QJsonDocument escapes it, and the brackets are then cut off:
    // ["Rotas"] becomes "Rotas" with its quotes.
    QByteArray corpo = QByteArray(R"({"success":)") + (sucesso ? "true" : "false") + R"(,"message":)" +
                       QJsonDocument(QJsonArray{mensagem}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    // Only an undefined value leaves "data" out; an empty list is still written as [].
    if (!dado.isUndefined()) corpo += R"(,"data":)" + QJsonDocument(QJsonArray{dado}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    return Resposta{status, corpo + "}"};
}

// A missing member fails like one of another type, but an empty text passes, so callers that need
// content test for it themselves.
bool textos(const QJsonObject& o, const QStringList& chaves)
{
    return std::all_of(chaves.begin(), chaves.end(), [&](const QString& k) { return o.value(k).isString(); });
}

// The text "true" is not a boolean and fails.
bool booleanos(const QJsonObject& o, const QStringList& chaves)
{
    return std::all_of(chaves.begin(), chaves.end(), [&](const QString& k) { return o.value(k).isBool(); });
}

// Ravex reads coordinates with a point; anything else is no coordinate.
std::optional<double> grau(const QJsonValue& v)
{
    bool ok = false;
    const double d = v.toString().toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

// Great-circle distance in metres by the haversine formula, from coordinates in degrees. One
// degree of latitude comes to about 111195 m.
double metros(double lat1, double lon1, double lat2, double lon2)
{
    constexpr double raio = 6371000.0, rad = M_PI / 180.0;
    const double dlat = (lat2 - lat1) * rad, dlon = (lon2 - lon1) * rad;
    const double a = std::sin(dlat / 2) * std::sin(dlat / 2) + std::cos(lat1 * rad) * std::cos(lat2 * rad) * std::sin(dlon / 2) * std::sin(dlon / 2);
    return 2 * raio * std::asin(std::sqrt(a));
}

QDateTime dataIso(const QString& texto)
{
    if (!texto.endsWith(QLatin1Char('Z'))) return {};
    // With the Z cut off the digits are read as local time, with no shift, which makes them
    // comparable with the local clock that planejaRota() uses by default. Milliseconds may be
    // absent.
    return QDateTime::fromString(texto.chopped(1), Qt::ISODateWithMs);
}

}  // namespace

void FakeRavex::transportadora(const QString& documento, const QString& id)
{
    std::lock_guard l(m_);
    transportadoras_[documento] = id;
}

void FakeRavex::estado(const QString& sigla, const QString& id)
{
    std::lock_guard l(m_);
    estados_[sigla] = id;
}

void FakeRavex::cidade(const QString& estadoId, const QString& nome, const QString& id)
{
    std::lock_guard l(m_);
    // The "/cidades" lookup builds the same key from its query, so state id and name must match to
    // the letter, case and accents included.
    cidades_[estadoId + "/" + nome] = id;
}

void FakeRavex::registra(const QString& registro, const QString& id, const QByteArray& corpo)
{
    std::lock_guard l(m_);
    // An id already there has its body replaced. An entry under "pedido" also waits for the next
    // planejaRota(); with the default body it has number 0 and no coordinates.
    cadastros_[registro][id] = corpo;
}

QMap<QString, QByteArray> FakeRavex::cadastros(const QString& registro) const
{
    std::lock_guard l(m_);
    // Returned by value, so the caller can read it after the lock is gone. An unknown register
    // gives an empty map and is not created.
    return cadastros_.value(registro);
}

QStringList FakeRavex::paradas(const QString& rota) const
{
    std::lock_guard l(m_);
    QStringList s;
    // The loop binds to a member of the temporary Rota, which keeps the whole copy alive until it
    // ends. The numbers come from the stored order bodies, so trocaNumero() does not show here.
    for (const QString& id : rotas_.value(rota).pedidos)
        s << QJsonDocument::fromJson(cadastros_.value("pedido").value(id)).object().value("numero").toString();
    return s;
}

qint64 FakeRavex::distancia(const QString& rota) const
{
    std::lock_guard l(m_);
    // Includes the adjustment given to planejaRota(), but not distanciaTexto, which changes only
    // what a reading sees. An unknown route gives 0.
    return rotas_.value(rota).metros;
}

bool FakeRavex::rotaCancelada(const QString& rota) const
{
    std::lock_guard l(m_);
    // Needs both cancellations, that of the route and that of its orders. cancelaRotas() sets only
    // the first, so it does not make this true by itself.
    return rotas_.value(rota).cancelada && rotas_.value(rota).pedidosCancelados;
}

void FakeRavex::trocaNumero(const QString& numero, const QJsonValue& lido)
{
    std::lock_guard l(m_);
    // Applied only when the stops of a route are read; planning still sorts by the real number.
    // The key must be spelled as in the order's "numero".
    trocas_[numero] = lido;
}

void FakeRavex::cancelaRotas()
{
    std::lock_guard l(m_);
    // Their orders stay in roteados_, so a later plan does not pick them up again.
    for (Rota& r : rotas_) r.cancelada = true;
}

// Collects the waiting orders with the coordinates of their points, sorts them by number, then
// repeatedly takes the nearest one from the current position. All of it runs under one lock, so no
// order can arrive halfway through.
QString FakeRavex::planejaRota(const QString& placa, double latitude, double longitude, int ajusteMetros, const QString& distanciaTexto,
                               const QDateTime& planejada)
{
    std::lock_guard l(m_);
    struct Parada {
        QString id;
        qint64 numero;
        std::optional<double> lat, lon;
    };
    std::vector<Parada> pendentes;
    const auto& pedidos = cadastros_["pedido"];
    for (auto it = pedidos.begin(); it != pedidos.end(); ++it) {
        // An order enters one route at most, and cancelling that route does not free it.
        if (roteados_.contains(it.key())) continue;
        const QJsonObject p = QJsonDocument::fromJson(it.value()).object();
        // A point that is not registered gives an empty object, hence an order without coordinates
        // rather than an error.
        const QJsonObject ponto = QJsonDocument::fromJson(cadastros_["ponto"].value(p.value("pontoReferenciaId").toString())).object();
        pendentes.push_back({it.key(), p.value("numero").toString().toLongLong(), grau(ponto.value("latitude")), grau(ponto.value("longitude"))});
    }
    // Left before novoId(), so an empty plan uses up no id.
    if (pendentes.empty()) return {};
    // This order settles both equal distances and the stops without coordinates, and the erase()
    // below keeps it.
    std::sort(pendentes.begin(), pendentes.end(), [](const Parada& a, const Parada& b) { return a.numero < b.numero; });
    // Ravex keeps whole seconds.
    QDateTime agora = planejada.isValid() ? planejada : QDateTime::currentDateTime();
    // A route planned at 10:00:05.700 is kept as 10:00:05.000, so a reading that starts at
    // 10:00:05.500 does not find it.
    agora.setTime(QTime(agora.time().hour(), agora.time().minute(), agora.time().second()));
    Rota rota;
    rota.placa = placa;
    rota.distanciaTexto = distanciaTexto;
    rota.planejada = agora;
    double lat = latitude, lon = longitude, total = 0;
    // Nearest neighbour from where the truck is; the first of equal distances is the lower number.
    while (!pendentes.empty()) {
        // end() stands for no candidate yet, so menor means nothing until the first stop with
        // coordinates is met.
        auto melhor = pendentes.end();
        double menor = 0;
        for (auto it = pendentes.begin(); it != pendentes.end(); ++it) {
            if (!it->lat || !it->lon) continue;
            const double d = metros(lat, lon, *it->lat, *it->lon);
            // The margin keeps rounding noise from deciding a tie: after 500 m, a stop at
            // 499.9999999 m is not taken as nearer, and the lower number stays chosen.
            if (melhor == pendentes.end() || d < menor - 1e-6) {
                melhor = it;
                menor = d;
            }
        }
        // Such a stop adds no distance and leaves the position as it was. It is reached only when
        // no remaining stop has coordinates.
        if (melhor == pendentes.end()) melhor = pendentes.begin();   // no coordinates left: by number
        else {
            total += menor;
            lat = *melhor->lat;
            lon = *melhor->lon;
        }
        rota.pedidos << melhor->id;
        roteados_.insert(melhor->id);
        // Last in the round because it invalidates melhor. One stop leaves each time, so the loop
        // ends.
        pendentes.erase(melhor);
    }
    // The legs are summed first and rounded once: 1200.4 and 800.3 give 2001, and an adjustment of
    // -1 makes it 2000. The way back to the depot is not counted.
    rota.metros = std::llround(total) + ajusteMetros;
    const QString id = novoId();
    rotas_[id] = rota;
    return id;
}

// Runs under the lock atende() already holds. Each branch checks the method, then the form and the
// ids it refers to, then any planned refusal, and stores last, so a refused call leaves the
// registers as they were.
Resposta FakeRavex::atendeRoteirizacao(const Requisicao& r, const QString& caminho)
{
    const QJsonDocument d = QJsonDocument::fromJson(r.corpo);
    const QJsonObject o = d.object();
    const QUrlQuery consulta(QString::fromUtf8(r.consulta));
    const auto metodo = [&](const char* m) { return r.metodo == m; };
    // Must come after every other check of a branch, since it spends a planned refusal and then
    // issues an id. The body is kept byte for byte, as cadastros() returns it.
    const auto cadastra = [&](const QString& registro, const QString& operacao, const QString& mensagem) {
        if (Resposta x = recusada(operacao); x.status) return x;
        const QString id = novoId();
        cadastros_[registro][id] = r.corpo;
        return envelope(200, true, mensagem, id);
    };
    // Looks the id up as a text: a member that is missing or sent as a number reads as empty and
    // is not found.
    const auto conhecido = [&](const QString& registro, const QString& chave) { return cadastros_[registro].contains(o.value(chave).toString()); };
    const Resposta metodoErrado{405, R"({"message":"method"})"};

    if (caminho == QLatin1String("/tipos-veiculo")) {
        if (!metodo("POST")) return metodoErrado;
        if (!textos(o, {"nome", "peso", "cubagem", "tara", "descricao"}) || !booleanos(o, {"ehCavalo"}) || o.value("nome").toString().isEmpty())
            return envelope(400, false, "Tipo de veículo inválido");
        return cadastra("tipoVeiculo", "tipoVeiculo", "Tipo de veículo cadastrado");
    }
    // The document may be empty in the path, which then gets the carrier's own 404 instead of the
    // general one.
    static const QRegularExpression transportadora(QStringLiteral("^/transportadoras/cnpj/([^/]*)$"));
    if (auto m = transportadora.match(caminho); m.hasMatch()) {
        if (!metodo("GET")) return metodoErrado;
        if (!transportadoras_.contains(m.captured(1))) return envelope(404, false, "Transportadora não encontrada");
        return envelope(200, true, "Transportadora encontrada", QJsonObject{{"id", transportadoras_.value(m.captured(1))}, {"cnpj", m.captured(1)}});
    }
    static const QRegularExpression veiculo(QStringLiteral("^/veiculos(?:/([^/]+))?$"));
    if (auto m = veiculo.match(caminho); m.hasMatch()) {
        // The id is optional in the pattern: without it the call creates a vehicle, with it the
        // call updates one.
        if (m.captured(1).isEmpty()) {
            if (!metodo("POST")) return metodoErrado;
            if (!textos(o, {"transportadoraId", "tipoVeiculoId", "frota", "placa", "peso", "cubagem", "tara", "eixos"}) ||
                !booleanos(o, {"spot", "estrangeiro"}) || o.value("placa").toString().isEmpty())
                return envelope(400, false, "Veículo inválido");
            if (!conhecido("tipoVeiculo", "tipoVeiculoId")) return envelope(400, false, "Tipo de veículo não cadastrado");
            return cadastra("veiculo", "veiculo", "Veículo cadastrado");
        }
        if (!metodo("PUT")) return metodoErrado;
        if (!textos(o, {"tipoVeiculoId", "frota", "peso", "cubagem", "tara"}) || !booleanos(o, {"spot"}))
            return envelope(400, false, "Veículo inválido");
        // Shares its plan with the creation above, so either call counts against the same
        // refusals.
        if (Resposta x = recusada("veiculo"); x.status) return x;
        // The new body replaces the old one whole, so a plate sent at creation is gone unless
        // repeated. The id need not be known: an unknown one is added.
        cadastros_["veiculo"][m.captured(1)] = r.corpo;
        return envelope(200, true, "Veículo atualizado", m.captured(1));
    }
    if (caminho == QLatin1String("/grupos-referencia")) {
        if (!metodo("POST")) return metodoErrado;
        if (!textos(o, {"nome"}) || o.value("nome").toString().isEmpty()) return envelope(400, false, "Nome obrigatório");
        return cadastra("grupo", "grupo", "Grupo de referência cadastrado");
    }
    if (caminho == QLatin1String("/estados")) {
        if (!metodo("GET")) return metodoErrado;
        // The country is compared exactly, before the state is looked up.
        if (consulta.queryItemValue("pais", QUrl::FullyDecoded) != QLatin1String("Brasil")) return envelope(400, false, "País inválido");
        const QString sigla = consulta.queryItemValue("sigla", QUrl::FullyDecoded);
        if (!estados_.contains(sigla)) return envelope(404, false, "Estado não encontrado");
        return envelope(200, true, "Estado encontrado", QJsonObject{{"id", estados_.value(sigla)}, {"sigla", sigla}});
    }
    if (caminho == QLatin1String("/cidades")) {
        if (!metodo("GET")) return metodoErrado;
        const QString chave = consulta.queryItemValue("estadoId", QUrl::FullyDecoded) + "/" + consulta.queryItemValue("nome", QUrl::FullyDecoded);
        if (!cidades_.contains(chave)) return envelope(404, false, "Cidade não encontrada");
        return envelope(200, true, "Cidade encontrada", QJsonObject{{"id", cidades_.value(chave)}});
    }
    if (caminho == QLatin1String("/pontos-referencia")) {
        if (!metodo("POST")) return metodoErrado;
        if (!textos(o, {"codigo", "tipoPessoa", "cnPjCpf", "numeroIdentificacao", "nome", "telefone", "email", "contato", "endereco",
                        "complemento", "bairro", "cep", "latitude", "longitude", "grupoReferenciaId", "cidadeId"}))
            return envelope(400, false, "Ponto de referência inválido");
        if (!conhecido("grupo", "grupoReferenciaId")) return envelope(400, false, "Grupo de referência não cadastrado");
        // The body carries only the city's id, which is the value in cidades_ and not its key,
        // hence the search through the values.
        if (!std::any_of(cidades_.begin(), cidades_.end(), [&](const QString& c) { return c == o.value("cidadeId").toString(); }))
            return envelope(400, false, "Cidade não cadastrada");
        return cadastra("ponto", "ponto", "Ponto de referência cadastrado");
    }
    if (caminho == QLatin1String("/produtos")) {
        if (!metodo("POST")) return metodoErrado;
        if (!textos(o, {"codigo", "descricao", "unidade", "pesoLiquido", "pesoBruto"}) || o.value("codigo").toString().isEmpty())
            return envelope(400, false, "Produto inválido");
        return cadastra("produto", "produto", "Produto cadastrado");
    }
    if (caminho == QLatin1String("/pedidos")) {
        if (!metodo("POST")) return metodoErrado;
        // Stricter than the check of form: a delivery time ending in -03:00 passes there but is
        // refused here, because dataIso() wants a Z.
        if (!textos(o, {"numero", "estimativaEntrega", "dataPedido", "pesoBruto", "pesoLiquido", "valorPedido", "unidadeId",
                        "pontoReferenciaId"}) ||
            !dataIso(o.value("estimativaEntrega").toString()).isValid())
            return envelope(400, false, "Pedido inválido");
        if (!conhecido("ponto", "pontoReferenciaId")) return envelope(400, false, "Ponto de referência não cadastrado");
        return cadastra("pedido", "pedido", "Pedido cadastrado");
    }
    static const QRegularExpression itensPedido(QStringLiteral("^/pedidos/([^/]*)/itens$"));
    if (auto m = itensPedido.match(caminho); m.hasMatch()) {
        if (!metodo("POST")) return metodoErrado;
        // The order in the path is checked before the body, so an unknown order is a 404 even when
        // the item is malformed too.
        if (!cadastros_["pedido"].contains(m.captured(1))) return envelope(404, false, "Pedido não encontrado");
        if (!textos(o, {"quantidade", "valorUnitario", "produtoId"})) return envelope(400, false, "Item inválido");
        if (!conhecido("produto", "produtoId")) return envelope(400, false, "Produto não cadastrado");
        return cadastra("itemPedido", "itemPedido", "Item cadastrado");
    }
    if (caminho == QLatin1String("/rotas")) {
        if (!metodo("GET")) return metodoErrado;
        const QDateTime inicio = dataIso(consulta.queryItemValue("pDataInicial", QUrl::FullyDecoded));
        const QDateTime fim = dataIso(consulta.queryItemValue("pDataFinal", QUrl::FullyDecoded));
        if (!inicio.isValid() || !fim.isValid()) return envelope(400, false, "Período inválido");
        if (Resposta x = recusada("rotas"); x.status) return x;
        QJsonArray lista;
        for (auto it = rotas_.begin(); it != rotas_.end(); ++it) {
            // Both ends of the period are included: a route planned exactly at inicio or at fim is
            // listed.
            if (it->cancelada || it->planejada < inicio || it->planejada > fim) continue;
            // The id is a JSON number here, while the replies to a creation carry it as a text.
            QJsonObject rota{{"id", it.key().toLongLong()}, {"veiculo", QJsonObject{{"placa", it->placa}}}};
            if (it->distanciaTexto.isEmpty()) rota.insert("distanciaAjustadaemMetros", it->metros);
            else rota.insert("distanciaAjustadaemMetros", it->distanciaTexto);
            lista << rota;
        }
        return envelope(200, true, "Rotas", lista);
    }
    static const QRegularExpression itensRota(QStringLiteral("^/rotas/([^/]+)/itens$"));
    if (auto m = itensRota.match(caminho); m.hasMatch()) {
        if (!metodo("GET")) return metodoErrado;
        // A cancelled route still shows its stops; only the list of routes leaves it out.
        if (!rotas_.contains(m.captured(1))) return envelope(404, false, "Rota não encontrada");
        if (Resposta x = recusada("itensRota"); x.status) return x;
        QJsonArray lista;
        int ordem = 0;
        for (const QString& id : rotas_.value(m.captured(1)).pedidos) {
            const QString numero = QJsonDocument::fromJson(cadastros_["pedido"].value(id)).object().value("numero").toString();
            // Stops are numbered from 1 in the planned order. An id given through registra() that
            // is not a number reads back as 0.
            QJsonObject pedido{{"id", id.toLongLong()}, {"numero", numero.toLongLong()}, {"ordemCarregamento", ++ordem}};
            // Replaces the number just written, and may be of any JSON type.
            if (trocas_.contains(numero)) pedido.insert("numero", trocas_.value(numero));
            // The item's id is issued at each reading, so two readings of one route give different
            // item ids but the same order ids.
            lista << QJsonObject{{"id", novoId().toLongLong()}, {"pedido", pedido}};
        }
        return envelope(200, true, "Itens da rota", lista);
    }
    static const QRegularExpression cancela(QStringLiteral("^/rotas/([^/]+)/(cancelar|pedidos/cancelar)$"));
    if (auto m = cancela.match(caminho); m.hasMatch()) {
        if (!metodo("PUT")) return metodoErrado;
        // An object is required even though no member of it is read: {} is enough, no body at all
        // is refused.
        if (!d.isObject()) return envelope(400, false, "Corpo inválido");
        if (!rotas_.contains(m.captured(1))) return envelope(404, false, "Rota não encontrada");
        // Route and orders are cancelled by separate calls, each with its own flag and its own
        // planned refusal. Repeating one is answered with 200 again.
        const bool pedidos = m.captured(2) != QLatin1String("cancelar");
        if (Resposta x = recusada(pedidos ? "cancelaPedidos" : "cancelaRota"); x.status) return x;
        (pedidos ? rotas_[m.captured(1)].pedidosCancelados : rotas_[m.captured(1)].cancelada) = true;
        return envelope(200, true, pedidos ? "Pedidos cancelados" : "Rota cancelada", m.captured(1));
    }
    // No path matched: atende() takes status 0 as the sign to send its general 404.
    return Resposta{0, {}};
}

}  // namespace fakes::ravex
