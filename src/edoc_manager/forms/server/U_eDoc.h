#pragma once
// The e-document manager of the companies whose documents go through the document-manager
// server: the core's form with the server as its transport. Every entry logs into the server
// before the form shows (setarParametrosEDoc); the trip, romaneio and MD-Fe pages log in
// again when they become active. Its own components are the user's printing preference in
// the status group; the fiscal components and the machine's printer list are not part of it.

#include "U_eDoc_Gerenciador.h"
#include "U_eDoc_Nativo_Manager.h"
#include "edoc_control/RetornoManager.h"

#include <QVariant>

namespace edoc_manager {

using edoc_control::TAbaRetorno;

class TF_eDoc;
// The document-manager server as the form's transport (U_eDoc_TransporteManager.cpp).
std::unique_ptr<TTransporteEdoc> CriarTransporteManager(TF_eDoc& form);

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
    // "Inutiliza" (U_eDoc_Inutilizacao.cpp): the voiding dialog of the page shown, after the
    // session's right to delete is checked.
    void btnInutilizaClick(QObject* Sender);
    // The MD-Fe page has no voiding; the CT-e and trip pages the CT-e dialog; the others the
    // NF-e or NFS-e dialog. The dialogs talk to the server themselves.
    void inutilizarFacade();

    // ---- CF-e SAT of a point of sale (U_eDoc_SAT.cpp) ----
    // For a point-of-sale caller that holds the form: it hands over the point-of-sale
    // connection (BancoPontoDeVenda) and says first where the station is read and who drives
    // the operations (the coupon's log columns are written for a point of sale).
    void setarConexaoCupom(TTipoConexao tipoConexao, TOrigemEnvio_Log origem);
    U_NORVA::TRetornoManager EnviarCFeSAT(double id_Cupom, ui::ProgressLog* mmFita, const TFormaEmissao& FormaEmissaoSelecionada,
                                          TTipoEnvioNFCe TipoEnvio);
    // True when the coupon ends authorised or cancelled.
    bool ReenviarCFe(double idCupom, ui::ProgressLog* mmFita, const TFormaEmissao& FormaEmissaoSelecionada,
                     const QString& UserName, TTipoEnvioNFCe TipoEnvio);
    void CancelarCFe(double id_Cupom, const QString& chave_Acesso, const QString& Justificativa, ui::ProgressLog* mmFita,
                     const QString& UserName, TTipoEnvioNFCe TipoEnvio);
    // The cancellation booking on the point-of-sale connection; it commits nothing.
    void registrarCancelamentoCupom(const QString& dataCancelamento, const QString& motivo, const QString& usuario,
                                    double id_cupom);
    // ---- end of CF-e SAT ----

    // ---- the session with the server ----
    // Reads the company's server settings (of the current row of the first list that has
    // one), checks the six of them and keeps the base address, the login cookie of the one
    // HTTP client and the delimiter. `cnpj` null: the company's own CNPJ. A failure is shown
    // once in an error box and in red; the last good session stays in force.
    void setarParametrosEDoc(const QVariant& cnpj);
    // The server's emission mode when the form shows; an unreachable or refusing server
    // leaves the form without control of the documents (FSemControle).
    void carregarModoManager();
    // A load tab made active (after the core's buttons and list): the trip tab with rows logs in
    // for its issuer and reads the server's CT-e mode; the romaneio tab logs in and offers the
    // NF-e modes, with no status query; the MD-Fe tab with rows logs in for its issuer with its
    // contingency reasons and reads the server's MD-Fe mode. Status errors are raised. An entry that
    // picks its page before the form shows only logs in.
    void habilitaAbaAtiva();
    // The load tabs' print label over the "Imprime" button (the shared form keeps it over "Preview").
    void rotuloSobreImprime();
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
    // One note on its own, the server's mode ignored; its reply never re-sends it again.
    void enviarNFeUnica(const QString& id, const QString& chave, U_NORVA::TRetornoManager& retorno);
    void aplicarSituacaoNFe(const U_NORVA::TRetornoManager& r, bool permiteReenvio) override;
    void setarSituacaoNFeAutorizada(const U_NORVA::TRetornoManager& r);
    // The reply's processed XML, else the server's, into the note; an error text is not stored.
    void gravarXmlNFe(const U_NORVA::TRetornoManager& r);
    void descartarNFe(const QString& chave, const QString& id);
    // The EPEC dialog's notes: resolved on the server, an EPEC note still pending sent again.
    void completarNotasEPEC(data::Query& notas) override { resolverNFeFacade(notas); }
    // The printer of the TX2: the user's, unless the combo shows the server's default.
    QString impressoraTx2() override;
    // The RPS's: as the TX2's, and the stored printer whatever the combo for a preference
    // neither on (1) nor off (0).
    QString impressoraNFSe() override;

    // ---- NFS-e on this form: the core's send and resolve with the status display reset first ----
    void enviarNFSeFacade(data::Query& query) { enviarNFSe(query, true); }
    void resolverNFSeFacade(data::Query& query) { resolverNFSe(query, true); }

    // ---- cancellation through the server (U_eDoc_Cancelamento.cpp) ----
    // "Cancela" on the note tabs: the selection check, the confirmation, the dialog and each
    // ticked note; the buttons are on again however it ends.
    void cancelarFacade();
    // "Integral" (0) and "Formulário" (1) of the printing bar: the notes cancelled as
    // "Cancela" does, with the dialog's reprint set; the progress box is kept.
    void cancelarImpressao(int pImprime) override;
    using TF_eDoc_Gerenciador::setarSituacaoNFeCancelada;
    using TF_eDoc_Gerenciador::setarSituacaoCTeCancelado;
    using TF_eDoc_Gerenciador::validaRetornoCancelamentoCTe;
    // The note marked cancelled with the cancellation XML the server keeps.
    void setarSituacaoNFeCancelada(double id_nota_fiscal, const QString& chave_acesso,
                                   const QString& numero_protocolo_cancelamento, const QString& data_cancelamento);
    // Empty when the server has none or the request fails.
    void retornaXmlCancelamentoNFe(const QString& chave_acesso, QString& xml);
    // The message of the server's last cancellation reply of the run, per family.
    QString mensagemCancelamentoMDFe;
    // The dialog, then (once confirmed) the family's status and each ticked document; the
    // list is read again with them ticked.
    void gerenciaCancelamentoCTe(data::Query& query);
    void gerenciaCancelamentoMDFe(data::Query& selecao);
    // One authorised MD-Fe: the same with code 135 only; its date and XML are written when a
    // consultation reports it cancelled.
    void cancelarMDFe(double id_mdfe);
    // The reply's protocol, code and message (the message alone without a delimiter); a code
    // not accepted raises the message, else the manifest's cancellation columns are written
    // in the run's transaction. The result is the code.
    QString validaRetornoCancelamentoMDFe(const QString& retorno, double id_mdfe);
    // The CT-e marked cancelled with the date the server reports and its cancellation event.
    void setarSituacaoCTeCancelado(double id_cte, const QString& chave_acesso, const QString& tipo);
    void retornaXmlCancelamentoCTe(const QString& chave_acesso, QString& xml);
    data::Query& Q_CancelamentoMDFe = Own<data::Query>(QStringLiteral("Q_CancelamentoMDFe"));

    // ---- CT-e through the server (U_eDoc_CTe.cpp) ----
    // The closed CT-e of key 15 on their tab, logged in for the issuer of the first; the
    // certificate checked and the CT-e modes offered.
    void gerenciarCTe() override;
    // The CT-e of the trips of key 14 on the trip tab, the same way, then the trip's MD-Fe tab
    // when it has manifests. The server's current CT-e mode is read when the form shows.
    void gerenciarViagem() override;
    // "Envia" on the CT-e and trip tabs: the check, the CT-e status, the send and the
    // endorsement; a failure ends in red with the list ticked again.
    void enviarCTeFacade(data::Query& consulta);
    // The ticked CT-e as one lot (consulted once by its number) or, for the 4.00 layout, one
    // by one in the grid's order (each consulted by its key and applied once authorised).
    // Every CT-e is 'P' before its text is posted. Raises on failure.
    void enviarLoteCTe(data::Query& consulta, U_NORVA::TRetornoManager& retorno);
    // The next lot number, with the lot's header lines unless the layout sends one by one.
    double montarCabecalhoLoteCTe(QStringList& tx2);
    // The recipients' line that ends a CT-e's text on this form.
    void completarTx2CTe(TCTe& cte) override;
    void montarEmailDestinatarioCTe(TCTe& cte);
    // The XML first, then the situation read; a rejection is discarded and back in typing
    // only when `descartar` (a resolution).
    void setarSituacaoCTe(const U_NORVA::TRetornoManager& r, bool descartar);
    using TF_eDoc_Gerenciador::gravarXmlCTe;
    // The reply's authorised XML, else the server's; an error text or nothing keeps the stored one.
    void gravarXmlCTe(const U_NORVA::TRetornoManager& r);
    // A CT-e the server no longer holds counts as discarded.
    void descartarCTe(const QString& chave_acesso, double id_cte);
    // "Resolve": Normal mode only; each ticked CT-e from the current one, then the endorsement.
    void resolverCTeFacade(data::Query& consulta);
    // The endorsement of the CT-e of `consulta`, after the CT-e status when asked; errors in red.
    void gerenciarAverbacaoCTe(data::Query& consulta, bool atualizaStatus);
    void reselecionarCTe(data::DataSet& query);
    void exibirResultadoCTe(const U_NORVA::TRetornoManager& r);

    // ---- MD-Fe through the server (U_eDoc_MDFe.cpp) ----
    // The MDF-e of key 16 on their tab, logged in for the issuer of the first; the certificate
    // checked and the MD-Fe modes offered.
    void gerenciarMDFe() override;
    // Each ticked MD-Fe of "Encerra" (the core's) closed.
    void gerenciaEncerramentoMDFe(data::Query& selecao) override;
    // "Envia" on the MD-Fe tab: the romaneio's notes and the selection checked, the MD-Fe
    // status, the lot; a failure ends in red with the list ticked again.
    void enviarMDFeFacade(data::Query& selecao);
    // Every ticked MD-Fe 'P' and its TX2 in one lot posted once; each key the reply names
    // consulted and its situation written. Raises on failure.
    void enviarLoteMDFe(data::Query& selecao, U_NORVA::TRetornoManager& retorno);
    // The XML first, then the situation read; a rejection goes back to typing and is
    // discarded at the server only when `descartar` (a resolution).
    void setarSituacaoMDFe(const U_NORVA::TRetornoManager& r, bool descartar);
    using TF_eDoc_Gerenciador::gravarXmlMDFe;
    void gravarXmlMDFe(const U_NORVA::TRetornoManager& r);
    void descartarMDFe(const QString& chave_acesso);
    // "Resolve": Normal mode only; each ticked MD-Fe from the current one.
    void resolverMDFeFacade(data::Query& selecao);
    // The manifest marked cancelled with the date the server reports and its cancellation XML.
    using TF_eDoc_Gerenciador::setarSituacaoMDFeCancelado;
    void setarSituacaoMDFeCancelado(double id_mdfe, const QString& chave_acesso);
    void retornaXmlCancelamentoMDFe(const QString& chave_acesso, QString& xml);
    void reselecionarMDFe(data::DataSet& query);
    void exibirResultadoMDFe(const U_NORVA::TRetornoManager& r);

    // ---- service status, emission modes and certificate expiry (U_eDoc_Status.cpp) ----
    // The family's "status" request read into the panel; an expired certificate shows the
    // failure panel instead. Errors are raised with their message.
    void consultaStatusServico(TipoAba familia) override;
    // Every action here switches the buttons off before the status it refreshes first: only
    // the wait after the last query holds a refresh.
    bool statusRetido() const override { return TimerAtualizaStatus->Enabled(); }
    // The mode lists of the server: the NF-e's with the company's SVC, the CT-e's fixed.
    void carregarModosNFe();
    void carregarModosCTe();
    // The combo's entry as the CT-e's emission form.
    TFormaEmissao formaEmissaoCTe() const;
    TFormaEmissao formaEmissaoCTeSelecionada() override { return formaEmissaoCTe(); }
    // Mode changes at the server ("modo"), by the `descricao` of the family's emission form;
    // false when the server refused (its box shown; the NF-e and MD-Fe status asked again).
    bool alterarModoNFe(const QString& texto) override;
    bool alterarModoCTe(const QString& texto) override;
    bool alterarModoMDFe(const QString& texto) override;
    // The server's expiry date of the company's certificate ("modo" with GETVENCIMENTOCERTIFICADO).
    QString vencimentoCertificado(const QString& tipo) override;
    QString falhaVencimentoCertificado() const override;
    // The reply says the authority's service is paused (its red line is written).
    bool verificaSefazParalisada(const QString& texto);

    // ---- printing, preview and XML export through the server (U_eDoc_Impressao.cpp) ----
    void imprimeFacade();
    void previewFacade();
    void exportarXmlFacade();
    void previewNFe();
    // The printer the server prints on: the combo's when the preference is on and the combo
    // is not on its first entry (the server's default); else empty.
    QString retornaImpressoraEdoc() const;
    // The PDF the server's reply to `requisicao` points at, downloaded into the temporary
    // folder as <nome>.pdf; raises when the reply is an error, not the server's or not a PDF.
    QString baixarPdfDocumento(const QString& requisicao, const QString& nome);
    QString requisicaoPdf(TipoAba tipo, const QString& chave, const QString& numero = {}, const QString& serie = {}) const;
    QString requisicaoImpressora(TipoAba tipo, const QString& chave, const QString& numero = {},
                                 const QString& serie = {}) const;
    // The server's DANFE shows the taxable unit ("1") when a selected note (key 1) has an item
    // whose unit differs from its taxable unit, or on the installation the module's setting
    // names ([Impressao] InstalacaoUnidadeTributada of eDocManager.ini, empty by default).
    void configurarUnidadeTributada();
    static QString instalacaoUnidadeTributada();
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
    edoc_control::TF_eDocCancelamento* criarDialogoCancelamento(bool notas);
    // `acao`'s failure ends in red with the tab's list read again and the rows ticked; an
    // abandoned action reads it again too.
    void comReselecao(data::DataSet& selecao, const QString& campoId, bool desfazTransacao, const std::function<void()>& acao);
    // Each consultation line of a selected document's key read and applied; a line that fails
    // has the emission form written again (its own failure ignored) and ends in red.
    void aplicarConsultas(data::Query& selecao, const char* campoId, const QStringList& linhas, const QString& modo,
                          const std::function<void(const U_NORVA::TRetornoManager&)>& aplica,
                          const std::function<void(int)>& regravaModo, U_NORVA::TRetornoManager& retorno);
    // A failed mode change asks the family's status again; its error in red.
    void statusAposFalhaModo(void (TF_eDoc_Gerenciador::*status)());
    // A column of the company's parameters, empty when they are not open.
    QString campoParametro(const char* nome);
    // The cancellation XML of a consultation's reply: after its nine opening characters, up to
    // and including the closing tag; empty when the request fails or the tag is not there.
    QString xmlCancelamento(const QString& caminho, const QString& fim);
    // The session for the issuer in the list's first row (the company's without one).
    void iniciarSessaoEmitente(data::Query& lista, const char* coluna);
    using CamposImpressora = edoc_control::CamposManager;
    void ligarImpressaoEmail();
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
    QString postarCTe(const QStringList& tx2);
    QString postarMDFe(const QStringList& tx2);
    QString consultarLote(double lote);
    // One line of a lot's reply read, applied and shown.
    U_NORVA::TRetornoManager aplicarLinhaLote(int id, const QString& chave, const QString& linha, bool permiteReenvio);
};

// Installs the factory of this manager (the module does it at start-up).
void InstalaGerenciadorServidor();

}  // namespace edoc_manager
