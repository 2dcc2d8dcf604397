#pragma once
// The fake authority's event reception (NFeRecepcaoEvento4) and situation query
// (NFeConsultaProtocolo4). Each event is checked against the published schema of its type
// and its signature; the result comes from a script (a queue, then a standing result, then
// the authority's own rules); the events registered are kept per access key and answered in
// the situation query.

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "fakes/sefaz/FakeSefazServico.h"

namespace fakes {

class FakeSefazEventos {
public:
    // What an event is answered. Automatico: 135, or 573 for an event already registered
    // with the same type and sequence, or 218 for a cancellation of a cancelled note.
    enum class Resultado { Automatico, Registrado = 135, Duplicado = 573, JaCancelada = 218, ForaDoPrazo = 501,
                           SequenciaInvalida = 594, EpecBloqueado = 142 };
    struct Evento {
        QString chave, tpEvento, nProt, dhRegEvento;
        int nSeqEvento = 0;
        QByteArray evento;      // the evento element as received, signed
        QByteArray retEvento;   // the reply element
    };
    struct Requisicao {
        QString caminho;
        QByteArray corpo;
        QString cStat;          // what was answered (of the event, or of the batch)
    };
    // A note the situation query knows: its authorisation, or a status of its own.
    struct Nota {
        QString cStat = QStringLiteral("100");
        QString xMotivo = QStringLiteral("Autorizado o uso da NF-e");
        QString nProt;
        QString dhRecbto;
        QString digVal;
    };

    void setResultado(Resultado r);
    void enfileira(Resultado r);    // answered once each, before the standing one
    void setAtrasoMs(int ms);       // a pause before every answer of these services
    void setNota(const QString& chave, const Nota& nota);
    // The note the situation query answers for `chave`; false when it knows none.
    bool nota(const QString& chave, Nota& nota) const;
    std::vector<Evento> registrados(const QString& chave) const;
    std::vector<Requisicao> requisicoes() const;
    void limpa();

    // How the authority signs each registration and protocol it answers (the element on its
    // own in, signed out); none: unsigned.
    void setAssinador(std::function<QByteArray(const QByteArray&)> assina);

    // `depois` runs on each answer before it leaves (the authority's changes and holds).
    void registra(httplib::SSLServer& http, std::function<void(const httplib::Request&, httplib::Response&)> depois = {});
    void para();

    // The XML of one service call, answered as the SOAP body text (for the handlers).
    QByteArray evento(const QByteArray& corpo, QString& cStat);
    QByteArray consulta(const QByteArray& corpo, QString& cStat);

private:
    void pausa();

    mutable std::mutex mutex_;
    std::condition_variable parado_;
    bool parando_ = false;
    int atrasoMs_ = 0;
    Resultado resultado_ = Resultado::Automatico;
    std::deque<Resultado> fila_;
    std::map<QString, std::vector<Evento>> eventos_;
    std::map<QString, Nota> notas_;
    std::vector<Requisicao> log_;
    std::function<QByteArray(const QByteArray&)> assina_;
};

}  // namespace fakes
