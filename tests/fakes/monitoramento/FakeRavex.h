#pragma once
// The stand-in Ravex REST service: a bearer token for the configured user and password
// (POST /token, form-encoded password grant), invoiced trips looked up by identifier
// (GET /viagens-faturadas/identificador/<id>), sent (POST /viagens-faturadas) and cancelled
// (PUT /viagens-faturadas/<trip>/cancelar with a "motivoId"), deliveries looked up by reference
// point (GET .../<trip>/entregas/ponto-referencia/<point>) and sent (POST .../<trip>/entregas),
// NF-e sent under a delivery (POST .../<trip>/entregas/<delivery>/notas-fiscais) and their items
// (POST .../notas-fiscais/<nfe>/itens). Every call but the login needs the token; an unknown
// trip, delivery or NF-e is refused with a 404; a body without Ravex's required members with a
// 400. Replies carry {"success", "message", "data"}, "data" holding the new id. The test can
// make one operation refuse ("success": false) through recusa(); outages through the script
// of FakeRestServer. Before any scripted reply it refuses what Ravex refuses by its form: a
// call without the token (401), a body not sent as JSON (415), a decimal not written with '.',
// a time without its offset, a "tipoPessoa" other than F or J (400, "Formato inválido: <member>").
//
// The registers and the route planner (FakeRavexRoteirizacao.cpp): vehicle types (POST
// /tipos-veiculo), carriers looked up by CNPJ/CPF (GET /transportadoras/cnpj/<doc>; only those the
// test declares), vehicles (POST /veiculos, PUT /veiculos/<id>), reference groups (POST
// /grupos-referencia), states and cities looked up (GET /estados?sigla=&pais=, GET
// /cidades?estadoId=&nome=; only those declared), reference points (POST /pontos-referencia, their
// group and city known), products (POST /produtos), orders (POST /pedidos, their point known) and
// their items (POST /pedidos/<id>/itens, their product known). planejaRota() plans the orders not
// yet routed into one route for a plate, the stops by nearest neighbour from the depot (equal
// distances by order number, points without coordinates last); routes are read by planning time
// (GET /rotas?pDataInicial=&pDataFinal=, ISO dates), their stops (GET /rotas/<id>/itens), and
// cancelled with their orders (PUT /rotas/<id>/cancelar, PUT /rotas/<id>/pedidos/cancelar).
// recusa() also takes "tipoVeiculo", "veiculo", "grupo", "ponto", "produto", "pedido",
// "itemPedido", "rotas", "itensRota", "cancelaRota" and "cancelaPedidos".

#include "fakes/rest/FakeRestServer.h"

#include <QDateTime>
#include <QJsonValue>
#include <QMap>
#include <QSet>
#include <QStringList>

#include <mutex>

namespace fakes::ravex {

class FakeRavex {
public:
    FakeRavex(QString usuario, QString senha, const fakes::rest::CertificadoServidor* tls = nullptr);

    fakes::rest::FakeRestServer& servidor() { return *servidor_; }
    QString url() const { return servidor_->url(); }
    std::vector<fakes::rest::Requisicao> requisicoes() const { return servidor_->requisicoes(); }
    QByteArray token() const { return token_; }
    // The operation ("viagem", "entrega", "nota", "item", "cancela") answers "success": false
    // with that message and status (500 and above: an outage) `vezes` times, after letting
    // the next `depois` calls of it through.
    void recusa(const QString& operacao, const QString& mensagem, int vezes = 1000, int status = 400, int depois = 0);
    // Ravex already knows a trip under that identifier (found by the lookup).
    void conhecida(const QString& identificador, const QString& id);
    // Trips open at Ravex (not cancelled), by id.
    QStringList viagensAbertas() const;

    // Registers Ravex already has: a carrier by its CNPJ/CPF, a state by its letters, a city by
    // its state id and name.
    void transportadora(const QString& documento, const QString& id);
    void estado(const QString& sigla, const QString& id);
    void cidade(const QString& estadoId, const QString& nome, const QString& id);
    // A register Ravex has under that id ("produto", "ponto", ...), as if sent before.
    void registra(const QString& registro, const QString& id, const QByteArray& corpo = "{}");
    // Plans the orders not yet in a route into one route for the plate, from the depot; its id,
    // or empty when no order waits. The distance of the route is the sum of its legs in metres,
    // `ajusteMetros` added (Ravex's adjustment); `distanciaTexto` replaces the number's JSON
    // form when given (e.g. "12345.6" as a string). The route is planned at `planejada` when
    // given (a test's clock), else now by the fake's clock; Ravex keeps whole seconds.
    QString planejaRota(const QString& placa, double latitude, double longitude, int ajusteMetros = 0,
                        const QString& distanciaTexto = {}, const QDateTime& planejada = {});
    // Every route planned so far cancelled at Ravex (a reading no longer finds them).
    void cancelaRotas();
    // The stops of a planned route as Ravex ordered them (order numbers), and its distance.
    QStringList paradas(const QString& rota) const;
    qint64 distancia(const QString& rota) const;
    // What Ravex holds, by register ("tipoVeiculo", "veiculo", "grupo", "ponto", "produto",
    // "pedido", "itemPedido"): the bodies received, by id.
    QMap<QString, QByteArray> cadastros(const QString& registro) const;
    bool rotaCancelada(const QString& rota) const;
    // An order number the next route reads back as another (e.g. of another company).
    void trocaNumero(const QString& numero, const QJsonValue& lido);

private:
    fakes::rest::Resposta atende(const fakes::rest::Requisicao& r);
    // The registers and routes; the status 0 when the path is none of theirs.
    fakes::rest::Resposta atendeRoteirizacao(const fakes::rest::Requisicao& r, const QString& caminho);
    fakes::rest::Resposta recusada(const QString& operacao);
    QString novoId();
    QString usuario_, senha_;
    QByteArray token_ = "rvx-token-1";
    mutable std::mutex m_;
    int proximo_ = 5000;
    QMap<QString, QString> viagens_;                  // id -> identificador
    QSet<QString> canceladas_;
    QMap<QString, QString> entregas_;                 // delivery id -> trip id
    QMap<QString, QString> pontos_;                   // trip id + "/" + point -> delivery id
    QMap<QString, QString> notas_;                    // nfe id -> delivery id
    struct Recusa { QString mensagem; int vezes = 0, status = 400, depois = 0; };
    QMap<QString, Recusa> recusas_;                   // by operation
    QMap<QString, QMap<QString, QByteArray>> cadastros_;   // register -> id -> body
    QMap<QString, QString> transportadoras_, estados_, cidades_;   // key -> id
    struct Rota {
        QString placa;
        QStringList pedidos;   // ids at Ravex, in stop order
        qint64 metros = 0;
        QString distanciaTexto;
        QDateTime planejada;
        bool cancelada = false, pedidosCancelados = false;
    };
    QMap<QString, Rota> rotas_;
    QSet<QString> roteados_;   // order ids already in a route
    QMap<QString, QJsonValue> trocas_;
    std::unique_ptr<fakes::rest::FakeRestServer> servidor_;
    std::optional<fakes::rest::Resposta> recusaPelaForma(const fakes::rest::Requisicao& r) const;
};

}  // namespace fakes::ravex
