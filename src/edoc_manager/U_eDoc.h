#pragma once
// The e-document manager of the companies whose documents go through the document-manager
// server: the core's form with the server as its transport. Every entry logs into the server
// before the form shows (setarParametrosEDoc); the trip, romaneio and MD-Fe pages log in
// again when they become active. Its own components are the user's printing preference in
// the status group; the fiscal components and the machine's printer list are not part of it.

#include "edoc_manager/U_eDoc_Gerenciador.h"
#include "edoc_manager/U_eDoc_RetornoManager.h"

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
    // "Inutiliza": the CT-e voiding dialog on the CT-e and trip pages (U_eDoc_Inutilizacao.cpp).
    void btnInutilizaClick(QObject* Sender);

    // ---- the session with the server ----
    // Reads the company's server settings (of the current row of the first list that has
    // one), checks the six of them and keeps the base address, the login cookie of the one
    // HTTP client and the delimiter. `cnpj` null: the company's own CNPJ. A failure is shown
    // once in an error box and in red; the last good session stays in force.
    void setarParametrosEDoc(const QVariant& cnpj);
    // The server's emission mode when the form shows; an unreachable or refusing server
    // leaves the form without control of the documents (FSemControle).
    void carregarModoManager();
    QString ServerURL() const { return IdHTTP1.ServerURL(); }
    QString delimitador() const { return IdHTTP1.Delimitador(); }
    // The server cannot be reached: send, resolve and cancel are refused.
    bool FSemControle = false;

    // ---- the server's replies and the NF-e through the server (U_eDoc_Envio.cpp) ----
    // One consultation line into `r` for the document `id`; the letter's description from the
    // database (the letter itself on the NFS-e tab). A failure comes out with the form's prefix.
    void interpretarRetornoManager(const QString& linha, U_NORVA::TRetornoManager& r, double id);
    // The line read (or, with `consultar`, the document of the visible tab asked by its key)
    // with the emission mode's contingency marks.
    void interpretarRetornoNFe(int id, const QString& chave, const QString& linha, const QString& modo, bool consultar,
                               U_NORVA::TRetornoManager& r);
    void consultarNFe(const QString& chave, U_NORVA::TRetornoManager& r, double id);
    void consultarCTe(const QString& chave, U_NORVA::TRetornoManager& r, double id_cte);
    U_NORVA::TRetornoManager consultarMDFe(const QString& chave, double id_mdfe);
    void consultarDocumentoPorChave(const QString& chave, U_NORVA::TRetornoManager& r, double id);
    // The server numbers that family's documents itself ("NFE", "CTE", ...).
    bool consultarNumeracaoAutomatica(const QString& tipo);
    // "NumLote=" and the next lot number added to the lot; the number.
    double GerarNFeNumeroLote(QStringList& lote);
    // The selection check, the lot, the pallet voucher and the reselection; a failure ends in red.
    void enviarNFeFacade(data::Query& notas);
    // Every note 'P' and its TX2 in the lot before the one post; the lot consulted once by its
    // number and each listed note's situation written. Raises on failure.
    void enviarLoteNFe(data::Query& Q_Notas, U_NORVA::TRetornoManager& retorno);
    // One note on its own, the server's mode ignored; its reply never re-sends it again.
    void enviarNFeUnica(const QString& id, const QString& chave, U_NORVA::TRetornoManager& retorno);
    void aplicarSituacaoNFe(const U_NORVA::TRetornoManager& r, bool permiteReenvio);
    void setarSituacaoNFeAutorizada(const U_NORVA::TRetornoManager& r);
    // The reply's processed XML, else the server's, into the note; an error text is not stored.
    void gravarXmlNFe(const U_NORVA::TRetornoManager& r);
    void descartarNFe(const QString& chave, const QString& id);
    // The notes of Q_Notas from its current row on, each resolved on the server by its key.
    void resolverNFeFacade(data::Query& Q_Notas);
    // One note: its errors end in red in the progress box.
    void resolverNFe(int id, const QString& chave, U_NORVA::TRetornoManager& retorno);
    // The printer of the TX2: the user's, unless the combo shows the server's default.
    QString impressoraTx2() override;

    // ---- cancellation through the server (U_eDoc_Cancelamento.cpp) ----
    // "Cancela" on the note tabs: the selection check, the confirmation, the dialog and each
    // ticked note; the buttons are on again however it ends.
    void cancelarFacade();
    // One authorised note: marked 'P', booked in the run's transaction, cancelled at the
    // server; committed and marked C when the server's consultation then reports it cancelled,
    // otherwise rolled back and authorised again.
    void cancelarNFe(double id_nota_fiscal) override;
    // The reply's message (what follows its first two fields) kept; the result is the note as
    // the server reports it afterwards.
    U_NORVA::TRetornoManager validaRetornoCancelamento(const QString& retorno, double id_nota, const QString& chave_acesso);
    using TF_eDoc_Gerenciador::setarSituacaoNFeCancelada;
    // The note marked cancelled with the cancellation XML the server keeps.
    void setarSituacaoNFeCancelada(double id_nota_fiscal, const QString& chave_acesso,
                                   const QString& numero_protocolo_cancelamento, const QString& data_cancelamento);
    // Empty when the server has none or the request fails.
    void retornaXmlCancelamentoNFe(const QString& chave_acesso, QString& xml);
    // The message of the server's last cancellation reply of the run.
    QString mensagemCancelamentoNFe;

    // ---- printing, preview and XML export through the server (U_eDoc_Impressao.cpp) ----
    void imprimeFacade();
    void previewFacade();
    void exportarXmlFacade();
    void previewNFe();
    void previewCTe();
    void previewMDFe();
    // The printer the server prints on: the combo's when the preference is on and the combo
    // is not on its first entry (the server's default); else empty.
    QString retornaImpressoraEdoc() const;
    // The PDF the server's reply to `requisicao` points at, downloaded into the temporary
    // folder as <nome>.pdf; raises when the reply is an error, not the server's or not a PDF.
    QString baixarPdfDocumento(const QString& requisicao, const QString& nome);
    QString requisicaoPdf(TipoAba tipo, const QString& chave, const QString& numero = {}, const QString& serie = {}) const;
    QString requisicaoImpressora(TipoAba tipo, const QString& chave, const QString& numero = {},
                                 const QString& serie = {}) const;
    // The documents not printed, and whether something was.
    void mensagemImpressao(const QStringList& naoImpressos, bool impresso);
    // The XML of each selected document into the folder; the first failure ends the run.
    void gerenciaExportacao(data::Query& query, const QString& caminho);
    void exportarXmlNFe(const QString& chave, const QString& pasta, double id_nota_fiscal);
    void exportarXmlCTe(const QString& chave, const QString& pasta);
    void exportarXmlMDFe(const QString& chave, const QString& pasta);
    // The received note's print, preview or XML (vTipo "Imprimir", "Visualizar", "Exportar").
    void gerenciarNotaDestinada();
    QString vTipo;

    // ---- e-mail through the server (U_eDoc_Email.cpp) ----
    void btnReenviaClick(QObject* Sender);
    void reenviarEmailFacade();
    void verificaSelecaoReenviarEmailCTe(data::DataSet& query);
    void verificaSelecaoReenviarEmailMDFe(data::DataSet& query);
    void gerenciaReenvioemails(data::Query& query);
    void gerenciaReenvioEmailsCte(data::Query& query);
    void gerenciaReenvioEmailsMDFe(data::Query& query);
    // One request per billing address of the recipient; a failure ends that document in red.
    void enviarEmailNFe(const QString& chave, double id_nota_fiscal, double id_entidade, const QString& numero,
                        const QString& nome);
    void enviarEmailCTe(const QString& chave, double id_cte, double id_entidade, const QString& numero, const QString& nome);
    void enviarEmailMDFe(const QString& chave, int id_mdfe, const QString& numero, const QString& nome);
    // The e-mail request's body: name=value lines encoded whole into one line.
    static QByteArray corpoEmail(const QString& endereco, const QString& chave, const QString& assunto, const QString& texto);
    data::Query& Q_MDFeEmail = Own<data::Query>(QStringLiteral("Q_MDFeEmail"));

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
    using CamposImpressora = edoc_control::CamposManager;
    void ligarImpressaoEmail();
    void criarEmail();
    void verificaSelecaoExportaXml(data::DataSet& q, TipoAba tipo);
    void gravarXmlExportado(const QString& pedido, const QString& chave, const QString& pasta);
    void enviarEmailDocumento(TipoAba tipo, const QString& chave, double entidade, const QString& numero, const QString& nome,
                              int id_mdfe);
    // The warning of an action the server cannot control; the action ends silently.
    void recusaSemControle(const QString& evento);
    // The NF-e modes of the server's list, the company's contingency reasons.
    void modosNFe();
    TAbaRetorno abaRetorno() const;
    // A form field of a request: its name and its value encoded once, as the server reads it.
    static QByteArray campoFormulario(const char* nome, const QString& valor);
    QString postarLote(const QStringList& lote);
    QString consultarLote(double lote);
    // One line of a lot's reply read, applied and shown.
    U_NORVA::TRetornoManager aplicarLinhaLote(int id, const QString& chave, const QString& linha, bool permiteReenvio);
};

// Installs the factory of this manager (the module does it at start-up).
void InstalaGerenciadorServidor();

}  // namespace edoc_manager
