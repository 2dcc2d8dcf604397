#pragma once
// The stand-in Trafegus service. Every call needs Basic authentication with the configured
// user and password and the application's access code in "X-App-Trafegus" (401 otherwise).
// Registers, each searched by its key and registered with a body {"<kind>": [{...}]}:
//   GET  /veiculos/<plate>      {"veiculo": [{"codigo", "placa"}]} or {"veiculo": []}
//   POST /veiculos              {"codigo_veiculo"}; a plate or vehicle type Trafegus does not
//                               take: {"error": [{"campo", "mensagem"}]}
//   GET  /motoristas/<cpf>      {"motorista": [{"codigo", ...}]};  POST {"codigo_motorista"}
//   GET  /ajudantes/<cpf>       {"codigo"} at the top, or {};       POST {"codigo_embarcador"}
//   GET  /transportadores/<cnpj> {"transportador": [{"codigo"}]};   POST {"codigo_transportador"}
// Trips:
//   POST /viagens               {"cod_viagem"} for a trip whose vehicle, drivers and carrier
//                               it knows; else {"mensagem": [...]} (200); a body it cannot
//                               read: 422 {"error": [...]}
//   PUT  /viagens/<id>/status   {"status_viagem": {"id_novo_status": 1 | 2}}: 201 activated or
//                               cancelled; an unknown trip 404
// Other replies (500, a late reply) through the script of FakeRestServer.

#include "fakes/rest/FakeRestServer.h"

#include <QJsonObject>
#include <QMap>

#include <mutex>
#include <optional>

namespace fakes::trafegus {

class FakeTrafegus {
public:
    FakeTrafegus(QString usuario, QString senha, QByteArray codigoAplicacao, const fakes::rest::CertificadoServidor* tls = nullptr);

    fakes::rest::FakeRestServer& servidor() { return *servidor_; }
    QString url() const { return servidor_->url(); }
    std::vector<fakes::rest::Requisicao> requisicoes() const { return servidor_->requisicoes(); }

    // Registers Trafegus already holds, by key (plate, CPF, CNPJ), with their codes.
    void veiculo(const QString& placa, int codigo);
    void motorista(const QString& cpf, int codigo);
    void ajudante(const QString& cpf, int codigo);
    void transportador(const QString& cnpj, int codigo);
    // A trip's status at Trafegus: 0 scheduled, 1 active, 2 cancelled; -1 unknown.
    int statusViagem(int codigo) const;
    // The trip as it was inserted.
    QJsonObject viagem(int codigo) const;
    // The reply to the next trip insertion, or to the next change of a trip's status, instead
    // of Trafegus' own.
    void proximaViagem(fakes::rest::Resposta r);
    void proximoStatus(fakes::rest::Resposta r);

private:
    fakes::rest::Resposta atende(const fakes::rest::Requisicao& r);
    fakes::rest::Resposta insereViagem(const QByteArray& corpo);
    QString usuario_, senha_;
    QByteArray codigo_;
    mutable std::mutex m_;
    QMap<QString, QMap<QString, int>> cadastros_;   // kind -> key -> code
    QMap<int, int> status_;
    QMap<int, QJsonObject> viagens_;
    int proximo_ = 9000;
    std::optional<fakes::rest::Resposta> proximaViagem_, proximoStatus_;
    std::unique_ptr<fakes::rest::FakeRestServer> servidor_;
};

}  // namespace fakes::trafegus
