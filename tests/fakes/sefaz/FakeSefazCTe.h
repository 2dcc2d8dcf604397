#pragma once
// The fake authority's CT-e 4.00 services: the synchronous reception (CTeRecepcaoSincV4, the
// CTe gzip-compressed and Base64 in cteDadosMsg), the protocol query (CTeConsultaV4) and the
// status (CTeStatusServicoV4). A CT-e received is checked for what the layout fixes without
// its schema (root element, namespace, version, the Id against the key's fields and its check
// digit) and for its signature (xmlsec1, with a certificate the authority trusts); its result
// comes from a script by number, and every CT-e decided is kept in the one store the query
// answers from.

#include <QByteArray>
#include <QString>

#include <functional>
#include <map>
#include <mutex>
#include <optional>

#include "fakes/sefaz/FakeSefazServico.h"

namespace fakes {

class FakeSefazCTe {
public:
    struct Protocolo {
        QString cStat, xMotivo, nProt, dhRecbto, digVal;
    };
    // The result of the CT-e numbered nCT received from now on (100 for the others): 110,
    // 301, 302 denials, any other code a rejection; the reason is the usual one unless given.
    void setResultado(int nCT, int cStat, const QString& xMotivo = {});
    // What the store holds for a key (authorised or denied CT-e), as the query answers it.
    std::optional<Protocolo> protocolo(const QString& chave) const;
    // How many CT-e the reception has decided (a refused one is not counted).
    int recebidos() const;
    // Why the last CT-e refused was refused, empty when none was.
    QString ultimaRecusa() const;
    void limpa();

    using Manipulador = DepoisSefaz;
    // `anota` logs the request and makes the scripted pause, `depois` applies the authority's
    // changes and holds, `confiavel` says whether a DER certificate is one the authority trusts.
    void registra(httplib::SSLServer& http, AnotaSefaz anota, Manipulador depois,
                  std::function<bool(const QByteArray&)> confiavel);

private:
    QByteArray recepcao(const QByteArray& corpo);
    QByteArray consulta(const QByteArray& corpo);
    QByteArray status(const QByteArray& corpo);
    // The reasons why the CT-e's signature does not hold, empty when it does.
    QString verificaAssinatura(const QByteArray& cte, const QByteArray& id);

    mutable std::mutex mutex_;
    std::map<int, std::pair<int, QString>> resultados_;
    std::map<QString, Protocolo> protocolos_;   // key -> the final protocol
    std::map<QString, QString> numeros_;        // CNPJ, model, series, number -> key authorised
    std::function<bool(const QByteArray&)> confiavel_;
    QString ultimaRecusa_;
    int recebidos_ = 0;
    long long proximoProtocolo_ = 1;
};

}  // namespace fakes
