#pragma once
// The e-document manager of the companies whose documents go through the document-manager
// server: the core's form with the server as its transport. Every entry logs into the server
// before the form shows (setarParametrosEDoc); the trip, romaneio and MD-Fe pages log in
// again when they become active. Its own components are the user's printing preference in
// the status group; the fiscal components and the machine's printer list are not part of it.

#include "edoc_manager/U_eDoc_Gerenciador.h"

#include <QVariant>

namespace edoc_manager {

class TF_eDoc : public TF_eDoc_Gerenciador {
    Q_OBJECT
    friend class TTransporteManager;

public:
    explicit TF_eDoc(QObject* owner = nullptr);
    ~TF_eDoc() override;

    // The issuer is accepted and nothing is kept: the CT-e list does not depend on it.
    void fncSetEmitenteCTe(double pEmitente) override;
    // The shared entry, then every open query of the form closed.
    void gerenciarRomaneio() override;

    void FormCreate(QObject* Sender) override;
    // The printing preference is saved; closing stays allowed.
    void FormCloseQuery(QObject* Sender, bool& CanClose);
    void btnEnviaClick(QObject* Sender);
    void btnResolveClick(QObject* Sender);
    void btnCancelaClick(QObject* Sender);

    // ---- the session with the server ----
    // Reads the company's server settings (of the current row of the first list that has
    // one), checks the six of them and keeps the base address, the login cookie of the one
    // HTTP client and the delimiter. `cnpj` null: the company's own CNPJ. A failure is shown
    // once in an error box and in red; the last good session stays in force.
    void setarParametrosEDoc(const QVariant& cnpj);
    // The server's emission mode when the form shows; an unreachable or refusing server
    // leaves the form without control of the documents (FSemControle).
    void carregarModoManager();
    // "CONTINGENCIA" or "NORMAL": the CT-e side's mode at the server.
    QString retornaModoCTe();
    QString ServerURL() const { return IdHTTP1.ServerURL(); }
    QString delimitador() const { return IdHTTP1.Delimitador(); }
    // The server cannot be reached: send, resolve and cancel are refused.
    bool FSemControle = false;

    // ---- the user's printing preference ----
    void carregarPreferenciasUsuario();
    void carregarImpressorasEdoc(const QString& lista, const QString& impressora);
    void CheckUtilizaImpressaoEdocClick(QObject* Sender);
    void ComboBoxImpressorasCloseUp(QObject* Sender);
    void gravarPreferenciasUsuario();
    ui::Label* Label16 = nullptr;
    ui::CheckBox* CheckUtilizaImpressaoEdoc = nullptr;
    ui::ComboBox* ComboBoxImpressoras = nullptr;

private:
    // The warning of an action the server cannot control; the action ends silently.
    void recusaSemControle(const QString& evento);
    // The NF-e modes of the server's list, the company's contingency reasons.
    void modosNFe();
};

// Installs the factory of this manager (the module does it at start-up).
void InstalaGerenciadorServidor();

}  // namespace edoc_manager
