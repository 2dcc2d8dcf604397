#pragma once
// The stand-in boleto registration service on loopback, under "/api/v1/boletos":
//   POST lote                     one boleto in a JSON array -> "_dados"."_sucesso" with its
//                                 "idintegracao", or "_dados"."_falha" with "_erro"."erros"
//   GET  ?IdIntegracao=<id>       "_dados": the boleto's "situacao" (an empty array for an
//                                 unknown id)
//   POST impressao/lote           {"TipoImpressao", "Boletos": [id]} -> "_dados"."protocolo"
//   GET  impressao/lote/<protocolo>   the boleto's PDF (the protocol one path segment)
//   POST descarta/lote            [id] -> the boleto discarded
// Every call needs the software house's "cnpj-sh" and "token-sh" and a "cnpj-cedente" of 14
// digits (401 otherwise). An inclusion without CedenteContaNumero, CedenteContaCodigoBanco or
// CedenteConvenioNumero is answered 400; a TituloValor that is not money ("1.234,50") is
// refused in "_falha"; a nosso número the service already holds (not discarded) is refused in
// "_falha" naming the boleto it holds, as the service does. What a nosso número's inclusion
// meets is set by the test.

#include "fakes/rest/FakeRestServer.h"

#include <QMap>

namespace fakes::plugboleto {

enum class Desfecho {
    Aceita,          // registered: "_sucesso"
    Recusa,          // "_falha" with the service's error list
    RecusaComId,     // "_falha" that names the id of an earlier registration
    Status400,
    Status403,
    Atrasa,          // answered after the delay set with atraso()
    FalhaImpressao,  // registered, but its print request answers FALHA
    Status401,       // the inclusion answered 401, 429 or 500
    Status429,
    Status500,
    EcoaToken,       // the inclusion's refusal repeats the token it was sent
    ProtocoloHostil,      // registered; its print protocol is "../../../../segredo?token=1"
    ImpressaoNaoPdf,      // registered; its PDF fetch answers a JSON error with 200
    PdfDemora,            // registered; its PDF is ready from the third fetch on
    ConsultaSemDados,     // registered; its consultation answers without "_dados"
};

class FakePlugBoleto {
public:
    FakePlugBoleto(QString cnpjSh, QString tokenSh, const fakes::rest::CertificadoServidor* tls = nullptr);

    fakes::rest::FakeRestServer& servidor() { return *servidor_; }
    QString url() const { return servidor_->url(); }
    std::vector<fakes::rest::Requisicao> requisicoes() const { return servidor_->requisicoes(); }

    // What the inclusion of the boleto of that nosso número meets (Aceita when unset).
    void desfecho(const QString& nossoNumero, Desfecho d);
    void atraso(int ms);
    // Called once a request was processed, before its reply goes (from the server's thread).
    void aoAtender(std::function<void(const fakes::rest::Requisicao&)> aviso);
    // The boletos registered and not discarded, by id: their nosso número.
    QMap<QString, QString> registrados() const;
    QStringList descartados() const;
    // The PDF the service renders for a boleto.
    static QByteArray pdf(const QString& id);

private:
    fakes::rest::Resposta atende(const fakes::rest::Requisicao& r);
    fakes::rest::Resposta inclui(const fakes::rest::Requisicao& r);

    QString cnpjSh_, tokenSh_;
    mutable std::mutex m_;
    QMap<QString, Desfecho> desfechos_;
    QMap<QString, QString> registrados_;   // id -> nosso número
    QMap<QString, QString> protocolos_;    // protocol -> id
    QMap<QString, int> buscas_;            // protocol -> PDF fetches so far
    QStringList descartados_;
    int atraso_ = 0;
    std::function<void(const fakes::rest::Requisicao&)> aoAtender_;
    int proximo_ = 1;
    std::unique_ptr<fakes::rest::FakeRestServer> servidor_;
};

}  // namespace fakes::plugboleto
