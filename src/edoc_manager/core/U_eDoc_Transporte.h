#pragma once
// The seam between the e-document manager core and whoever carries its documents to the
// authority: the fiscal components inside the process (TTransporteNativo, the in-process
// form) or the document-manager server over HTTP (TTransporteManager, the document-server
// form). The core calls it where the two forms differ; everything else is the core's.

#include "edoc_control/RetornoManager.h"
#include "edoc_control/U_ControleTipoDocumento.h"
#include "platform/data/Errors.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <vector>

namespace platform::data {
class DataSet;
class Query;
}
namespace platform::ui {
class TabSheet;
}

namespace edoc_manager {

using edoc_control::TAbaRetorno;

// What a resolve asked of the transport came to.
struct TResolucaoDocumento {
    enum class Estado {
        Resolvida,    // the document's answer afterwards is in `retorno`
        Recusada,     // a definite answer that the document cannot be resolved: `motivo`
        Indefinida,   // no answer to rely on (time-out, lost connection, an HTTP error, a paused
                      // service): the document may be authorised already
    } estado = Estado::Resolvida;
    edoc_control::TRetornoManager retorno;
    QString motivo;
    QString resposta;   // the carrier's own reply to the resolve, as it came (none: empty)
};

// What `f` raised, as its message; nothing when it ran through (an abandoned action passes).
template <class F> std::optional<QString> falhaDe(F&& f)
{
    try {
        f();
    } catch (const platform::data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return std::nullopt;
}

// One note of an NF-e lot, as the core built it.
struct TNotaLoteNFe {
    int id = 0;
    QString chave, numero;
    QStringList tx2;
};

// What became of an NF-e lot handed to the carrier.
struct TEnvioLoteNFe {
    enum class Estado {
        Recebido,     // taken: its answers are consulted next
        Recusado,     // it never reached the authority, or was refused whole: nothing was sent
        Indefinido,   // it may have reached the authority: the notes wait for the resolve
    } estado = Estado::Recebido;
    QString motivo;    // why it was not received, as the user reads it
    QString recibo;    // the authority's receipt, stored before anything else can fail
    QString resposta;  // the carrier's reply to the send, which the consultation may read
};

// The answers to an NF-e lot.
struct TRespostaLoteNFe {
    struct Nota {
        int id = 0;
        QString chave;
        edoc_control::TRetornoManager protocolo;   // the authority's answer as it came
        QString linha;                             // the server's consultation line
        bool aguardaXml = false;                   // authorised or denied, its XML not written yet
    };
    std::vector<Nota> notas;    // the notes answered
    QMap<int, QString> xml;     // the XML to store per note (none: the note keeps what it has)
    QStringList falhas;         // red lines before the answers
    bool pendente = false;      // no answer yet: the notes wait for the resolve
    QString motivoPendente;     // the authority's words for it (black)
    QStringList falhasPendente; // and what failed meanwhile (red)
};

// One NF-e's cancellation, as the core asks it.
struct TPedidoCancelamentoNFe {
    int id = 0;
    QString chave, protocolo, fuso, dataEvento, justificativa;
    bool cupom = false;   // a consumer note of the point of sale (NFC-e)
};

// One CT-e's cancellation, as the core asks it.
struct TPedidoCancelamentoCTe {
    int id = 0;
    QString chave, protocolo, fuso, dataEvento, cnpj, justificativa;
};

// One MDF-e's closing in the issuer's municipality, as the core asks it.
struct TPedidoEncerramentoMDFe {
    int id = 0;
    QString chave, protocolo, dataHoraEvento, dataEncerramento, uf, municipio, fuso;
};

// The authority's answer to an event: its code, words and protocol (no code: the reply
// could not be read as one, its text in `mensagem`).
struct TRespostaEvento {
    QString codigo, mensagem, protocolo;
};

// What the carrier made of a cancellation.
struct TCancelamentoDocumento {
    enum class Estado {
        Cancelada,    // the authority registered it: `protocolo`, `data`, `xml`
        Recusada,     // the authority's definite no: `codigo`, `mensagem`
        Falhou,       // the carrier's own error, nothing cancelled: `mensagem`
        Indefinida,   // sent and not answered, or not confirmed: it may be cancelled already
    } estado = Estado::Recusada;
    QString protocolo, data, xml, codigo, mensagem;
    // A cancellation that ended with no registration, and why.
    static TCancelamentoDocumento sem(Estado estado, const QString& mensagem)
    {
        TCancelamentoDocumento c;
        c.estado = estado;
        c.mensagem = mensagem;
        return c;
    }
};

class TTransporteEdoc {
public:
    virtual ~TTransporteEdoc() = default;
    // For the progress lines and the tests: "nativo" or "manager".
    virtual QString nome() const = 0;
    // The company's parameters (Q_Parametros) were just opened.
    virtual void parametrosAbertos(platform::data::Query& parametros) = 0;
    // A page became active, after the core showed its buttons and opened its list.
    virtual void abaAtivada(platform::ui::TabSheet* aba) = 0;
    // The NF-e entry opened its note (possibly none).
    virtual void notaAberta(platform::data::Query& nfe) = 0;
    // Every entry, once its list and the company's parameters are open: the session with
    // the issuer of the documents (null: the company's own CNPJ).
    virtual void iniciarSessao(const QVariant& cnpj) = 0;
    // The NF-e modes and the service status at an entry.
    virtual void modosEntradaNFe() = 0;
    // After the modal show of the romaneio and cattle-purchase entries.
    virtual void entradaEncerrada() = 0;
    // Twice as the form shows: the user's printing preference (and what goes with it).
    virtual void prepararAoMostrar() = 0;
    // Last when the form shows (`importada`: the received note's viewer).
    virtual void aoMostrar(bool importada) = 0;
    // An imported note of a company that issues NF-e shows the certificate strip.
    virtual bool verificaCertificadoImportada() const = 0;

    // ---- the documents' verbs: each gives the reply and writes neither the database nor the progress box ----
    // The NF-e, CT-e or MDF-e asked by its access key, read into a reply of the document `id`.
    // Raises on failure.
    virtual edoc_control::TRetornoManager consultar(TAbaRetorno familia, const QString& chave, int id) = 0;
    // The document `consulta` left pending, resolved where it waits.
    virtual TResolucaoDocumento resolver(TAbaRetorno familia, const QString& chave, int id,
                                         const edoc_control::TRetornoManager& consulta) = 0;
    // The document given up where it waits (one the carrier no longer holds counts as given
    // up). Raises on failure.
    virtual void descartar(TAbaRetorno familia, const QString& chave) = 0;
    // The CT-e's or MDF-e's XML as the authority authorised it (the reply's own, else the
    // carrier's); empty when there is none to store: never an error text.
    virtual QString xmlAutorizado(TAbaRetorno familia, const edoc_control::TRetornoManager& r) = 0;
    // The CT-e's or MDF-e's cancellation XML; empty when there is none to store.
    virtual QString xmlCancelamento(TAbaRetorno familia, const edoc_control::TRetornoManager& r) = 0;
    // The DACTE or DAMDFE of the CT-e or MDF-e on the current row of `linha`, as a PDF in the
    // temporary folder named by its key; its path. Raises on failure (an error reply is one).
    virtual QString pdfDocumento(TAbaRetorno familia, platform::data::DataSet& linha) = 0;
    // The emission forms in which "Resolve" may run (1 Normal, 3 SCAN, ...).
    virtual bool resolveNaForma(int forma) const = 0;

    // ==== sending, cancelling and closing: each gives the reply; the core writes it ====
    // Raises when no NF-e lot may go at all (the server numbers the notes itself).
    virtual void verificaEnvioLoteNFe() = 0;
    // Why one note's text would make the authority refuse its lot; empty when it would not.
    virtual QString recusaNotaLoteNFe(const TNotaLoteNFe& nota) = 0;
    // The lot `numero` of the notes to the authority.
    virtual TEnvioLoteNFe enviarLoteNFe(double numero, const std::vector<TNotaLoteNFe>& notas) = 0;
    // The answers to the lot the send took.
    virtual TRespostaLoteNFe consultarLoteNFe(double numero, const TEnvioLoteNFe& envio,
                                              const std::vector<TNotaLoteNFe>& notas) = 0;
    // One note's answer read into its reply, in the emission form `modo`. Raises when the
    // answer cannot be applied.
    virtual edoc_control::TRetornoManager retornoNotaLoteNFe(const TRespostaLoteNFe::Nota& nota, const QString& modo) = 0;
    // The NF-e's cancellation event, and what the authority says of the note afterwards.
    virtual TCancelamentoDocumento cancelarNFe(const TPedidoCancelamentoNFe& pedido) = 0;
    // The CT-e's cancellation event: registered (101, 135) or refused with the authority's code.
    virtual TCancelamentoDocumento cancelarCTe(const TPedidoCancelamentoCTe& pedido) = 0;
    // The MDF-e's closing event; raises when the carrier failed (its own error answer too).
    virtual TRespostaEvento encerrarMDFe(const TPedidoEncerramentoMDFe& pedido) = 0;
    // ==== end of sending, cancelling and closing ====
};

}  // namespace edoc_manager
