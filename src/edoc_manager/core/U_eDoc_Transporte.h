#pragma once
// The seam between the e-document manager core and whoever carries its documents to the
// authority: the fiscal components inside the process (TTransporteNativo, the in-process
// form) or the document-manager server over HTTP (TTransporteManager, the document-server
// form). The core calls it where the two forms differ; everything else is the core's.

#include "edoc_control/U_ControleTipoDocumento.h"

#include <QString>
#include <QVariant>

namespace platform::data {
class Query;
}
namespace platform::ui {
class TabSheet;
}

namespace edoc_manager {

// What a resolve asked of the transport came to.
struct TResolucaoNFe {
    enum class Estado {
        Resolvida,    // the note's answer afterwards is in `retorno`
        Recusada,     // a definite answer that the note cannot be resolved: `motivo`
        Indefinida,   // no answer to rely on (time-out, lost connection, an HTTP error, a paused
                      // service): the note may be authorised already
    } estado = Estado::Resolvida;
    edoc_control::TRetornoManager retorno;
    QString motivo;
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
    // The NF-e asked by its access key, read into a reply of the note `id`. Raises on failure.
    virtual edoc_control::TRetornoManager consultarNFe(const QString& chave, int id) = 0;
    // The NF-e `consulta` left pending, resolved where it waits.
    virtual TResolucaoNFe resolverNFe(const QString& chave, int id, const edoc_control::TRetornoManager& consulta) = 0;
    // The NF-e given up where it waits. Raises on failure.
    virtual void descartarNFe(const QString& chave) = 0;
    // The emission forms in which "Resolve" may run (1 Normal, 3 SCAN, ...).
    virtual bool resolveNaForma(int forma) const = 0;
};

}  // namespace edoc_manager
