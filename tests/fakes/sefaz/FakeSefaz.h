#pragma once
// A tax authority of our own on 127.0.0.1 for the tests and the demo: HTTPS with a server
// certificate of its own test CA (made when it starts), a client certificate required and
// checked against the certificates it was told to trust, the NF-e web services answering
// SOAP 1.2 from a script, and a log of every request it answered.

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace httplib {
class SSLServer;
}

namespace fakes {

class FakeSefazEventos;
class FakeSefazCTe;
class FakeSefazMDFe;

class FakeSefaz {
public:
    // What the status service answers.
    enum class Status {
        EmOperacao,           // 107
        Paralisado,           // 108, paralysed for a while
        ParalisadoSemPrevisao,// 109, paralysed with no forecast
        Malformado,           // a body that is no XML
        Falha                 // a SOAP fault (HTTP 500)
    };
    struct Requisicao {
        QString caminho;
        QByteArray contentType;
        QByteArray corpo;
        QString certificadoCliente;   // the subject of the client certificate
        int portaCliente = 0;         // the same port: the same connection
    };

    FakeSefaz();
    ~FakeSefaz();
    FakeSefaz(const FakeSefaz&) = delete;
    FakeSefaz& operator=(const FakeSefaz&) = delete;

    // Client certificates accepted from now on (PEM, or a PKCS#12 file and its password);
    // a client whose certificate is none of these is refused during the handshake. Call
    // before start.
    void confia(const QByteArray& certificadoPem);
    bool confiaPkcs12(const QString& arquivo, const QString& senha);

    // Listens on 127.0.0.1, on a free port; false when it could not.
    bool start();
    void stop();
    int porta() const;
    // https://127.0.0.1:<port>/ws/NFeStatusServico4.asmx
    QString urlStatus() const;
    // The PEM file of the test CA that issued the server certificate.
    QString caBundle() const;
    // The certificate the authority signs its protocols and event registrations with (PEM).
    QByteArray certificadoAssinatura() const;

    // The script: the status answered from now on, and a pause before every answer.
    void setStatus(Status s);
    void setAtrasoMs(int ms);

    std::vector<Requisicao> requisicoes() const;
    void limpaRequisicoes();

    // What the services whose path holds `servico` answer, changed by `altera` (the SOAP
    // body in, the body sent out): a malformed or hostile reply, as a test needs it. An empty
    // function ends the change.
    void setAlteracaoResposta(const QString& servico, std::function<QByteArray(const QByteArray&)> altera);
    // The answer of those services is held `ms` after the request was processed (what was
    // sent is kept): a reply lost on the way, when the client gives up first.
    void setRespostaPerdida(const QString& servico, int ms);
    // Told of every request with its path: on arrival (`respondido` false), and once it was
    // processed, before its reply leaves (true). Answering true on arrival drops the request
    // unread (a request lost on the way: the authority never had it). For tests that stop
    // the client at a given exchange.
    void setAoReceber(std::function<bool(const QString& caminho, bool respondido)> aviso);

    // ---- the events of a note and its situation query (FakeSefazEventos.cpp) ----
    FakeSefazEventos& eventos() const { return *eventos_; }
    // https://127.0.0.1:<port>/ws/NFeRecepcaoEvento4.asmx and .../NFeConsultaProtocolo4.asmx
    QString urlEvento() const;
    QString urlConsulta() const;

    // ---- authorisation and receipt (FakeSefazAutorizacao.cpp) ----
    // A batch is checked against the layout's XSD and every signature (by xmlsec1, with the
    // certificate it carries, which must be one this authority trusts): 225 or 297 when it
    // fails, else 103 with a receipt. A receipt query answers 105 while the batch is "in
    // processing", then 104 with one protNFe per note. A batch of one note asking for the
    // synchronous answer (indSinc 1) gets 104 and its protNFe at once (unless the batches are
    // scripted to stay in processing: then 103); several notes asking for it, 452. Each note
    // is decided when received and kept in one store with the situation query: a key already
    // authorised is answered 204, another key of an authorised number 539 naming that key.
    // https://127.0.0.1:<port>/ws/NFeAutorizacao4.asmx and .../NFeRetAutorizacao4.asmx
    QString urlAutorizacao() const;
    QString urlRetAutorizacao() const;
    // The protocol of the note numbered nNF in the batches received from now on (100 for the
    // notes not named): 204, 539 rejections, 110, 301 denials...; the reason is the usual one
    // of the code unless given.
    void setResultadoNota(int nNF, int cStat, const QString& xMotivo = {});
    // How many receipt queries of each batch answer 105 before 104; negative: all of them.
    void setConsultasEmProcessamento(int vezes);
    // A pause before every receipt answer only.
    void setAtrasoRetAutorizacaoMs(int ms);
    // Why the last batch refused was refused (schema or signature), empty when none was.
    QString ultimaRecusa() const;
    // Forgets every note authorised or denied (the situation query's store with them): the
    // same notes may be sent again as new.
    void esqueceNotas();
    // How many batches the authority has accepted and decided so far.
    int lotesRecebidos() const;
    // ---- end of authorisation and receipt ----

    // ---- the CT-e services (FakeSefazCTe.cpp) ----
    FakeSefazCTe& cte() const { return *cte_; }
    // https://127.0.0.1:<port>/ws/<servico>V4.asmx, for "CTeRecepcaoSinc", "CTeRecepcaoOS",
    // "CTeConsulta" and "CTeStatusServico".
    QString urlCTe(const QString& servico) const;

    // ---- number-range voiding (FakeSefazInutilizacao.cpp) ----
    // NFeInutilizacao4: the request is checked against the layout's XSD (215) and its
    // signature (297); a range holding a number this authority authorised is refused with
    // 241, a range meeting one already voided with 256; otherwise 102 with a protocol, the
    // reply signed by the authority.
    // https://127.0.0.1:<port>/ws/NFeInutilizacao4.asmx
    QString urlInutilizacao() const;
    // The code answered from now on instead of the rules above; 0 goes back to them.
    void setResultadoInutilizacao(int cStat);
    // The ranges voided so far: series, first and last number, protocol.
    struct FaixaInutilizada {
        int serie = 0;
        long long inicio = 0, fim = 0;
        QString nProt;
    };
    std::vector<FaixaInutilizada> inutilizadas() const;
    // ---- end of voiding ----

    // ---- the MDF-e services (FakeSefazMDFe.cpp) ----
    FakeSefazMDFe& mdfe() const { return *mdfe_; }
    // https://127.0.0.1:<port>/ws/<servico>.asmx, for "MDFeRecepcaoSinc", "MDFeRecepcaoEvento",
    // "MDFeConsulta" and "MDFeStatusServico".
    QString urlMDFe(const QString& servico) const;

private:
    // A DER client certificate is one the authority was told to trust.
    bool confiavel(const QByteArray& der) const;
    std::unique_ptr<FakeSefazMDFe> mdfe_;
    std::unique_ptr<FakeSefazCTe> cte_;
    struct Impl;
    std::unique_ptr<Impl> d;
    std::unique_ptr<FakeSefazEventos> eventos_;
    // ---- end of events ----
};

}  // namespace fakes
