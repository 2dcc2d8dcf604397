#pragma once
// A stand-in for the document-manager server on 127.0.0.1, for the tests and the demo host.
//
// It answers the paths under "/ManagerAPIWeb/" the module uses (routes()), checks the login
// cookie every request carries, and answers from a script: per route, replies queued once
// come first, then the route's standing reply, then its canned reply. A reply can be slow
// (answered after a delay) or dropped (the connection closed in the middle of the reply).
// Every request received is logged so a test can assert what the client sent.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <optional>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
}

namespace fakes::manager {

using Campos = QList<QPair<QString, QString>>;

// One request as it arrived.
struct Requisicao {
    QByteArray metodo;   // "GET", "POST"
    QByteArray caminho;  // the path without the query, as sent
    QByteArray alvo;     // path and query exactly as sent
    QByteArray corpo;    // the body exactly as sent
    QByteArray cookie;   // the Cookie header
    QList<QPair<QByteArray, QByteArray>> cabecalhos;
    Campos consulta;     // the query keys, decoded
    Campos formulario;   // the form fields, decoded (a body encoded as one text is decoded whole)
    QByteArray cabecalho(const QByteArray& nome) const;
    QString campo(const QString& nome) const;       // a form field, or empty
    QString parametro(const QString& nome) const;   // a query key, or empty
};

struct Resposta {
    int status = 200;
    QByteArray corpo;
    QByteArray tipo = "text/html; charset=UTF-8";
    int atrasoMs = 0;        // wait this long before answering
    bool derrubar = false;   // send the head of the reply and close the connection
};

// The login the server accepts.
struct Login {
    QString cnpj, grupo, usuario, senha;
};

// A certificate and key (PEM) the server answers https with.
struct CertificadoServidor {
    QByteArray certificado, chave;
};

class FakeManagerServer {
public:
    explicit FakeManagerServer(Login login, QString delimitador = QStringLiteral("|"));
    // The same server speaking https only.
    FakeManagerServer(Login login, const CertificadoServidor& tls, QString delimitador = QStringLiteral("|"));
    ~FakeManagerServer();
    FakeManagerServer(const FakeManagerServer&) = delete;
    FakeManagerServer& operator=(const FakeManagerServer&) = delete;

    int porta() const { return porta_; }
    QString host() const { return QStringLiteral("127.0.0.1"); }
    QString url() const;
    bool https() const { return https_; }

    // "GET /ManagerAPIWeb/nfe/consulta" and so on: every route the server knows.
    static const std::vector<QByteArray>& rotas();

    // A reply for the next request of the route only (queued in order).
    void proxima(const QByteArray& metodo, const QByteArray& caminho, Resposta r);
    // The reply of the route from now on, until cleared.
    void sempre(const QByteArray& metodo, const QByteArray& caminho, Resposta r);
    void limpaRoteiro();
    // The mode of operation "?getconfig" answers ("Normal" until told otherwise).
    void modoOperacao(const QString& modo);

    // The canned consult reply knows these documents: one consult line per access key (the
    // fields of the consult request, separated by the delimiter).
    void documento(const QString& chave, const QString& linhaConsulta);
    // A file the print replies point at: GET /ManagerAPIWeb/arquivos/<nome>.
    void arquivo(const QString& nome, const QByteArray& conteudo);
    QString urlArquivo(const QString& nome) const;

    std::vector<Requisicao> requisicoes() const;
    void limpaRequisicoes();

    // ---- correction letters and events (FakeManagerCce.cpp) ----
    // A CC-e sent (POST nfe/envia with DOCUMENTO=CCE) is registered as the key's next event
    // and answered "AUTORIZADA|<protocol>|135|..."; the event consult (Visao=TspdVWEventos)
    // lists the key's events, one line each followed by a blank line. An event can also be
    // put in by hand: the fields of an event line after the handle.
    void evento(const QString& chave, const QString& camposSemHandle);
    // ---- end of correction letters and events ----

    // ---- point-of-sale coupons (FakeManagerPdv.cpp) ----
    // A coupon sent (POST nfce/envia or nfe/envia with a batch "arquivo") is registered under
    // the key of its ID_A03 line with the outcome set here (authorised, code 100, until told
    // otherwise), so that the consult that follows finds it; a cancellation of a registered
    // authorised key makes it CANCELADA (other registered keys are refused with 539); a
    // discard forgets the key. A resolve (POST nfce/resolve, "chaveNota") of a registered key
    // still "ENVIADA", "RECEBIDA" or "REGISTRADA" authorises it.
    void resultadoEnvioCupom(const QString& situacao, const QString& cstat, const QString& motivo);
    // ---- end of point-of-sale coupons ----
    // ---- cancellations (FakeManagerCancelamento.cpp) ----
    // A cancellation (POST nfe/cancela or nfce/cancela, "ChaveNota") of a registered
    // authorised key makes it CANCELADA with a protocol (answered "<protocol>|135|..."); other
    // registered keys are refused with 539 and stay as they were. Where the request names the
    // issuer ("CNPJ", "Grupo") they must be the login's, and its justification has at least 15
    // characters (218 otherwise). The consult of "xmlcancdestinatario" answers a cancelled
    // key's cancellation XML. POST cte/cancela and mdfe/cancela do the same for their keys:
    // the CT-e must name the login's CNPJ and group and a time zone ("fuso"), the MD-Fe an
    // event time with its offset ("DHEvento", 491 otherwise); the CT-e's cancellation event is
    // consulted with "xmlctecancelamento".
    // ---- end of cancellations ----
    // ---- NF-e lots (FakeManagerLote.cpp) ----
    // A lot posted to nfe/envia must begin "NumLote=<n>" and "Formato=tx2"; its notes are the
    // keys of its "ID_A03=NFe<key>" lines. The consult by lot (Filtro=lote=<n>) lists each of
    // them: the document's line when one was given, else a line still "RECEBIDA". The XML path
    // answers a known document's XML field. Every lot posted is kept in the order it came.
    QStringList lote(const QString& numero) const;
    QStringList lotesRecebidos() const;
    // ---- end of NF-e lots ----
    // ---- printing, XML and e-mail (FakeManagerImpressao.cpp) ----
    // A PDF request (url=1) of a known document answers the address of its PDF: the file a
    // test put there, else one page made on the spot naming the document. The CT-e and MD-Fe
    // XML requests answer a known document's XML field (a small XML without one); the CT-e's
    // must name the login's group and CNPJ.
    // ---- end of printing, XML and e-mail ----
    // ---- CF-e SAT of a station (FakeManagerSat.cpp) ----
    // The server of a point of sale's SAT. A coupon sent (POST nfce/envia, the body the whole
    // TX2 text encoded in one piece) is issued under its IdIntegracao with a key and a CF-e
    // number of its own and answered "<protocol>|<key>|06000|<message>"; the offline consult
    // by integration id (consulta=sat) answers the coupon's line, "06000" authorised or "07000"
    // cancelled, or "Nenhum registro foi encontrado"; a cancellation (the one field
    // "chavenota") of an authorised key makes it "07000". A text the SAT cannot read is refused
    // with an EXCEPTION reply. The next SAT request can fail instead: an EXCEPTION reply, or
    // its reply cut short after its second field (what it did, it did), or a send the SAT takes
    // and then reports cancelled ("07000") when it is consulted.
    enum class FalhaSat { Nenhuma, Excecao, Cortada, EmitidoCancelado };
    void proximaFalhaSat(FalhaSat falha);
    // The key the SAT issued for an integration id; empty when it has none.
    QString chaveSat(const QString& idIntegracao) const;
    // The SAT starts again without any coupon (a new device).
    void esqueceCuponsSat();
    // ---- end of CF-e SAT ----
    // ---- NF-e, CT-e and MD-Fe status, modes and the certificate (FakeManagerStatus.cpp) ----
    // The status of nfe, cte and mdfe names the family's mode ("Normal" until changed; the
    // NF-e's is the mode of operation of the configuration); "modo?Modo=" changes it only to a
    // mode the family has (NF-e Normal, FSDA, SVCAN, SVCRS, EPEC; CT-e Normal, FSDA, SVCRS,
    // SVCSP; MD-Fe NORMAL, CONTINGENCIA), else an EXCEPTION reply. "modo?GETVENCIMENTOCERTIFICADO"
    // answers the expiry set here (day/month/year hours) to the login's group and CNPJ only.
    void vencimentoCertificado(const QString& data);
    QString modoFamilia(const QString& familia) const;
    // ---- end of the status ----
    // ---- MD-Fe closing (FakeManagerMDFe.cpp) ----
    // POST mdfe/encerra of a registered authorised manifest (`documento`, 14 consult fields)
    // makes it ENCERRADA with a closing date and protocol when it names the manifest's
    // protocol, event sequence 1, a date "yyyy-MM-dd", an event time with its offset, a
    // two-digit state and a seven-digit municipality; otherwise "|<code>|Rejeicao: ...".
    // ---- end of MD-Fe closing ----
    // ---- CT-e and MD-Fe sends (FakeManagerCTe.cpp, FakeManagerMDFe.cpp) ----
    // A lot posted to cte/envia opens "incluirenviCTe", "idLote=<n>", "versao=...",
    // "salvarenviCTe", then "Formato=tx2"; one CT-e alone opens "Formato=tx2". Each CT-e has
    // its key ("id_3=CTe<key>") and ends with "emaildestinatario=". An MD-Fe lot opens
    // "Formato=tx2" and every manifest in it names the same lot ("idLote=") and its key
    // ("ID_3=MDFe<key>"); its reply has one line per manifest, "<lot>|<key>|<cstat>|<reason>".
    // A key sent is registered with the outcome set here (authorised, code 100, with a
    // protocol and, for a CT-e, its XML, until told otherwise) unless a test gave its line
    // with `documento`. The CT-e consult by lot lists the lot's lines; the MD-Fe consult of
    // "xml" answers a known manifest's XML. A resolve (POST cte/resolve or mdfe/resolve,
    // "chaveNota") of a key still "ENVIADA", "RECEBIDA" or "REGISTRADA" authorises it and
    // answers its line; a discard forgets a key that is not authorised, cancelled, denied or
    // closed. An unknown key gets "EspdManCTeHandleNotFoundException" (MDFe for a manifest),
    // "... não foi encontrado".
    void resultadoEnvioDFe(const QString& situacao, const QString& cstat, const QString& motivo);
    QStringList loteCTe(const QString& numero) const;
    // ---- end of CT-e and MD-Fe sends ----

    // ---- NFS-e (FakeManagerNFSe.cpp) ----
    // A lot (POST nfse/envia, the one field "arquivo": "formato=tx2", "nomecidade=<city>", then
    // RPS blocks "INCLUIRRPS" ... "SALVARRPS" naming their number, series and idIntegracao)
    // registers each RPS under a handle of its own as "REGISTRADA" and answers one line per RPS,
    // "<handle>|<idIntegracao>|RPS recebido"; an RPS whose number and series it has already is
    // answered "<number>|EspdManNFSeJaExiste|RPS rps(<number>) série(<series>) já cadastrado". A
    // resolve ("NomeCidade", "Handle") gives a registered RPS the outcome set here (AUTORIZADA
    // with a protocol and date until told otherwise). The consult answers the RPS's line in the
    // fields asked (Filtro handle=, idintegracao=, "cnpj=<login> and nrps=<n> and serie=<s>" or
    // "cnpj=<login> and idintegracao=<id>"), else "Nenhum registro encontrado". A discard
    // ("NomeCidade", "handle") forgets the RPS; an e-mail of a known handle for the login's CNPJ
    // is "OK,E-mail enviado"; a cancellation naming the RPS's number, series, integration id
    // and the login's CNPJ and group makes an authorised RPS CANCELADA with a protocol, any other
    // is "|539|Rejeicao: ...". The XML export (whole text, the login's CNPJ) answers the address
    // of the XML of the range's first number. Missing fields are EXCEPTION replies.
    void resultadoResolveNFSe(const QString& situacao, const QString& motivo);
    // An RPS as a lot would register it; the handle given.
    QString rpsNFSe(const QString& idIntegracao, const QString& numero, const QString& serie, const QString& situacao);
    // Every RPS forgotten.
    void limpaNFSe();
    // The situation word the server keeps for the integration id (empty: none).
    QString situacaoNFSe(const QString& idIntegracao) const;
    // ---- end of NFS-e ----

private:
    struct RpsNFSe {
        QString handle, idIntegracao, numero, serie, situacao, motivo, protocolo, dataAutorizacao, dataCancelamento,
            protocoloCancelamento;
    };
    std::optional<Resposta> enlatadaNFSe(const Requisicao& r) const;
    mutable std::vector<RpsNFSe> rps_;
    QStringList resultadoNFSe_{QStringLiteral("AUTORIZADA"), QStringLiteral("NFS-e autorizada")};
    void inicia();
    void atende(const httplib::Request& req, httplib::Response& res);
    Resposta enlatada(const Requisicao& r) const;
    std::optional<Resposta> enlatadaCce(const Requisicao& r) const;
    std::optional<Resposta> enlatadaPdv(const Requisicao& r) const;
    std::optional<Resposta> enlatadaLote(const Requisicao& r) const;
    std::optional<Resposta> enlatadaCancelamento(const Requisicao& r) const;
    std::optional<Resposta> enlatadaImpressao(const Requisicao& r) const;
    bool loginConfere(const QByteArray& cookie) const;

    Login login_;
    QString delimitador_;
    std::unique_ptr<httplib::Server> servidor_;
    std::thread thread_;
    int porta_ = 0;
    bool https_ = false;

    mutable std::mutex m_;
    std::condition_variable parada_;
    bool parando_ = false;
    std::vector<Requisicao> log_;
    QMap<QByteArray, QList<Resposta>> fila_;
    QMap<QByteArray, Resposta> fixa_;
    mutable QMap<QString, QString> documentos_;   // the coupon paths register what they are sent
    mutable QString modoOperacao_ = QStringLiteral("Normal");
    mutable QMap<QString, QByteArray> arquivos_;   // the PDF requests make theirs
    mutable QMap<QString, QStringList> eventos_;   // per key: event lines with their handles
    mutable int proximoHandle_ = 1;
    QStringList resultadoCupom_{QStringLiteral("AUTORIZADA"), QStringLiteral("100"), QStringLiteral("Autorizado o uso da NFC-e")};
    mutable QMap<QString, QStringList> lotes_;   // lot number -> keys
    mutable QStringList ordemLotes_;
    std::optional<Resposta> enlatadaSat(const Requisicao& r) const;
    std::optional<Resposta> enlatadaStatus(const Requisicao& r) const;
    std::optional<Resposta> enlatadaMDFe(const Requisicao& r) const;
    std::optional<Resposta> enlatadaDFe(const Requisicao& r) const;
    // The key's consult line (registered with the outcome for sends when new); under m_.
    QString registraDFe(const QString& chave, const QString& familia) const;
    QStringList resultadoDFe_{QStringLiteral("AUTORIZADA"), QStringLiteral("100"), QStringLiteral("Autorizado o uso do documento")};
    mutable QMap<QString, QStringList> lotesCTe_;   // lot number -> keys
    QString vencimentoCertificado_ = QStringLiteral("31/12/2099 23:59:59");
    mutable QMap<QString, QString> modosFamilia_;   // "cte", "mdfe" -> mode
    mutable QMap<QString, QStringList> cuponsSat_;   // integration id -> consult fields
    mutable FalhaSat falhaSat_ = FalhaSat::Nenhuma;
};

// A one-page PDF with the lines as its text (the first as a title).
QByteArray pdfSimples(const QStringList& linhas);

// The login cookie line as the server reads it: the values as they are, once decoded.
QByteArray cookieLogin(const Login& l);
// The same line as a client writes it: each value percent-encoded (RFC 3986).
QByteArray cookieEnviado(const Login& l);

}  // namespace fakes::manager
