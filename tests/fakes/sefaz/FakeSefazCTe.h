#pragma once
// The fake authority's CT-e 4.00 services: the synchronous reception (CTeRecepcaoSincV4, the
// CTe gzip-compressed and Base64 in cteDadosMsg), that of the CT-e OS (CTeRecepcaoOSV4, the
// CTeOS the same way, answered by retCTeOS; each service refuses the other's document with
// 215), the protocol query (CTeConsultaV4, of both) and the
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

    // ---- the cancellation event (CTeRecepcaoEventoV4) ----
    // An eventoCTe 110111 is checked as the CT-e is (root, version, Id, signature) and for its
    // detEvento (evCancCTe, the authorisation protocol, a justification of 15 to 255
    // characters: 215 otherwise); the CT-e must be authorised in the store (217 unknown, 218
    // already cancelled, 222 another protocol) within the time limit after its authorisation
    // (220 outside it); a registration answers 135 and the query answers 101 from then on.
    void setPrazoCancelamentoHoras(int horas);
    // The cancellation registered for a key: its protocol, empty when there is none.
    QString cancelamento(const QString& chave) const;
    // ---- end of the cancellation event ----

    using Manipulador = DepoisSefaz;
    // `anota` logs the request and makes the scripted pause, `depois` applies the authority's
    // changes and holds, `confiavel` says whether a DER certificate is one the authority trusts.
    void registra(httplib::SSLServer& http, AnotaSefaz anota, Manipulador depois,
                  std::function<bool(const QByteArray&)> confiavel);

private:
    QByteArray recepcao(const QByteArray& corpo) { return receber(corpo, false); }
    QByteArray recepcaoOS(const QByteArray& corpo) { return receber(corpo, true); }
    QByteArray receber(const QByteArray& corpo, bool os);
    QByteArray consulta(const QByteArray& corpo);
    QByteArray status(const QByteArray& corpo);
    QByteArray evento(const QByteArray& corpo);
    // The reasons why the signature of the document's `assinado` element does not hold, empty
    // when it does.
    QString verificaAssinatura(const QByteArray& cte, const QByteArray& id, const char* assinado = "infCte");

    mutable std::mutex mutex_;
    std::map<int, std::pair<int, QString>> resultados_;
    std::map<QString, Protocolo> protocolos_;   // key -> the final protocol
    std::map<QString, QString> numeros_;        // CNPJ, model, series, number -> key authorised
    std::function<bool(const QByteArray&)> confiavel_;
    QString ultimaRecusa_;
    int recebidos_ = 0;
    long long proximoProtocolo_ = 1;
    std::map<QString, long long> autorizadoEm_;   // key -> when it was authorised (ms since the epoch)
    std::map<QString, QString> cancelamentos_;    // key -> the cancellation's protocol
    int prazoCancelamentoHoras_ = 168;
};

}  // namespace fakes
