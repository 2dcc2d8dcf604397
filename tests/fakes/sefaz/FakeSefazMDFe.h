#pragma once
// The fake authority's MDF-e 3.00 services: the synchronous reception (MDFeRecepcaoSinc, the
// MDFe gzip-compressed and Base64 in mdfeDadosMsg), the events (MDFeRecepcaoEvento: 110111
// cancellation and 110112 closing), the situation query (MDFeConsulta) and the status
// (MDFeStatusServico). A manifest received is checked for what the layout fixes without its
// schema (root, namespace, version, the Id against the key's fields and its check digit) and
// for its signature (xmlsec1, with a certificate the authority trusts); an event for its Id,
// its signature, the manifest it names being authorised and the authorisation protocol it
// quotes. Results come from a script; every manifest decided and its events are kept in the
// one store the query answers from.

#include "fakes/sefaz/FakeSefazServico.h"

#include <QString>

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace fakes {

class FakeSefazMDFe {
public:
    struct Manifesto {
        QString cStat, xMotivo, nProt, dhRecbto, digVal;
        // 'A' authorised, 'G' denied, 'C' cancelled, 'E' closed.
        QChar situacao;
        // Of the closing: the date, state and municipality it gave.
        QString dtEnc, cUFEnc, cMunEnc;
        std::vector<std::string> eventos;   // procEventoMDFe of each event registered
        QString tpEmis;                     // as received
        // The drivers included by event (name, CPF), in order, and the type and sequence of
        // each event registered.
        std::vector<std::pair<QString, QString>> condutores;
        std::vector<std::string> sequencias;
    };
    // The result of the MDF-e numbered nMDF received from now on (100 for the others): 110,
    // 301, 302 denials, any other code a rejection; the reason is the usual one unless given.
    void setResultado(int nMDF, int cStat, const QString& xMotivo = {});
    // The code the events of that type answer from now on instead of the rules (a refusal);
    // 0 goes back to the rules.
    void setResultadoEvento(const QString& tpEvento, int cStat, const QString& xMotivo = {});
    std::optional<Manifesto> manifesto(const QString& chave) const;
    // What the services have seen: the manifests the reception decided, the events that
    // reached the event service, and why the last one refused was refused (empty: none was).
    struct Contagem {
        int recebidos = 0, eventos = 0;
        QString ultimaRecusa;
    };
    Contagem contagem() const;
    // Forgets the scripts, the store and the counts.
    void limpa();

    // As FakeSefazCTe::registra.
    void registra(httplib::SSLServer& http, AnotaSefaz anota, DepoisSefaz depois,
                  std::function<bool(const QByteArray&)> confiavel);

private:
    QByteArray recepcao(const QByteArray& corpo);
    QByteArray evento(const QByteArray& corpo);
    QByteArray consulta(const QByteArray& corpo);
    QByteArray status(const QByteArray& corpo);
    // Why the signature of `elemento` in `documento` does not hold, empty when it does; `der`
    // receives the signer's certificate.
    QString verificaAssinatura(const QByteArray& documento, const char* elemento, QByteArray* der = nullptr);

    mutable std::mutex mutex_;
    std::map<int, std::pair<int, QString>> resultados_;
    std::map<QString, std::pair<int, QString>> resultadosEvento_;
    std::map<QString, Manifesto> manifestos_;   // key -> what the authority holds
    std::map<QString, QString> numeros_;        // CNPJ, model, series, number -> key authorised
    std::function<bool(const QByteArray&)> confiavel_;
    Contagem contagem_;
    long long proximoProtocolo_ = 1;
};

}  // namespace fakes
