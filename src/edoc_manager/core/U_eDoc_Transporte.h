#pragma once
// The seam between the e-document manager core and whoever carries its documents to the
// authority: the fiscal components inside the process (TTransporteNativo, the in-process
// form) or the document-manager server over HTTP (TTransporteManager, the document-server
// form). The core calls it where the two forms differ; everything else is the core's.

#include <QString>
#include <QVariant>

namespace platform::data {
class Query;
}
namespace platform::ui {
class TabSheet;
}

namespace edoc_manager {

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
};

}  // namespace edoc_manager
