#pragma once
// The e-document manager of the companies that issue their documents through the fiscal
// components inside the process: one family of documents per tab, the operations bar, the
// progress box, and the entries that prepare a tab and show the window modally.
//
// This unit is the frame every family shares. The actions of the families (sending,
// resolving, cancelling, voiding, printing, e-mail, the outside services)
// write in the progress box that they are not available yet.

#include "edoc_control/U_AverbacaoSeguro.h"
#include "edoc_control/U_ControleTipoDocumento.h"
#include "printing/U_EdocImpressaoBoleto.h"
#include "edoc_control/U_eDocNFeCancelamento.h"
#include "U_eDoc_Gerenciador.h"
#include "U_eDoc_Nativo_Manager.h"
#include "framework/C_Form5.h"
#include "framework/U_NORVA.h"

#include "platform/data/DataSource.h"
#include "platform/data/Query.h"
#include "platform/data/UpdateSql.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Color.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/GridViews.h"
#include "platform/ui/PageControl.h"
#include "platform/net/HttpClient.h"
#include "platform/report/Report.h"
#include "platform/report/ReportTemplate.h"
#include "platform/ui/Timer.h"

#include <QDateTime>
#include <QGroupBox>
#include <QMenu>

#include <memory>
#include <optional>

namespace edoc_manager {

namespace data = platform::data;
namespace ui = platform::ui;
namespace fiscal = platform::fiscal;

class TF_eDoc_Nativo;
// The manager being shown or used; cleared when that form is freed.
extern TF_eDoc_Nativo* F_eDoc_Nativo;

// Installs the factory of this manager (the module does it at start-up).
void InstalaGerenciadorNativo();
// The in-process fiscal components as the form's transport.
std::unique_ptr<TTransporteEdoc> CriarTransporteNativo(TF_eDoc_Nativo& form);

class TF_eDoc_Nativo : public TF_eDoc_Gerenciador, public edoc_control::IGerenciadorNativo {
    Q_OBJECT
    friend class TTransporteNativo;

public:
    explicit TF_eDoc_Nativo(QObject* owner = nullptr);
    ~TF_eDoc_Nativo() override;

    // IGerenciadorNativo
    fiscal::TspdNFe& spdNFe() override { return spdNFe_; }
    fiscal::TspdCTe& spdCTe() override { return spdCTe_; }
    fiscal::TspdMDFe& spdMDFe() override { return spdMDFe_; }

    // Handlers
    void FormCreate(QObject* Sender) override;
    void cmbImpressorasCloseUp(QObject* Sender);
    void btnEnviaClick(QObject* Sender);
    void btnResolveClick(QObject* Sender);
    void btnCancelaClick(QObject* Sender);


    // The machine's printers, in the status group.
    ui::Label* lblImpressoras = nullptr;
    ui::ComboBox* cmbImpressoras = nullptr;

    // State of the in-process form
    bool FIs_NFCe = false;
    std::unique_ptr<fiscal::TspdNFCe> spdNFCe;
    int FIntervaloConsultaSefaz = 0;
    int FNumeroTentativas = 0;
    QString FNomeImpressora;
    // The reports the form prints itself go to the machine's printer chosen in the status group.
    QString impressoraLocal() const override { return FNomeImpressora; }
    QString Caminho_Logo, Caminho_RTM;


    // Batch actions of the toolbar (U_eDoc_Nativo_Acoes.cpp); the selection checks are the core's.
    // "Envia" ("E") and "Resolve" ("R") up to the sending and resolving themselves.
    void enviaOuResolve(const QString& operacao);
    void exportarXmlFacade();
    void reenviarEmailFacade();
    void cancelarFacade();
    void btnInutilizaClick(QObject* Sender);
    void btnReenviaClick(QObject* Sender);
    void btnExportaClick(QObject* Sender);

    // ---- NF-e situations (U_eDoc_Nativo_Situacao.cpp) and emission modes, service status and
    // the EPEC watch (U_eDoc_Nativo_FormaEmissao.cpp) ----
    void gravarXmlNFe(int id, const QStringList& xml);
    // One interpreted reply applied to its note, by the reply's letter.
    void aplicarSituacaoNFe(const edoc_control::TRetornoManager& retorno, bool reenviarEpec) override;
    static bool permiteContingenciaFSDA(double codigo_empresa);
    void comboModoChange(QObject* Sender);
    // The NF-e component switched to the mode of `texto`.
    bool alterarModoNFe(const QString& texto) override;
    void formaEmissaoGravada(int id_nota, int forma_emissao) override;
    // The note's key in its new emission form (new numeric code and check digit); a key
    // already in that form is kept.
    void reconstruirChaveNFe(int id_nota, int forma_emissao);
    void aplicarFormaEmissaoNota(edoc_control::TNFe& nota);
    // The components' status query of a family; the wait starts while the certificate is in force.
    void consultaStatusServico(TipoAba familia) override;
    void consultarStatusNFe();
    void consultarStatusNFCe();
    void carregarModosNFe();
    void carregarModoNormal();
    void carregarModosCTe();
    // The certificate of the kind's component ("nfse" and others have none).
    QString vencimentoCertificado(const QString& tipo) override;
    QString falhaVencimentoCertificado() const override;
    // The controls and timers, made once by the constructor; the watch and the FS-DA
    // permission when the form shows.
    void criarControlesFormaEmissao();
    void indicadoresAoMostrar();

    // The payment step's environment: the label's, else the document server's status, else "P".
    QString ambientePagamentoTx2() override;

    // ---- the CT-e send, resolve and situations (U_eDoc_Nativo_CTe.cpp, U_eDoc_Nativo_CTeSituacao.cpp) ----
    // The CT-e tab alone, on the CT-e the caller wrote under NORVA.CLAUSULA_IN key 15.
    void gerenciarCTe() override;
    // Sending ("E") or resolving ("R") the ticked CT-e: false after its warnings.
    bool validarSelecaoCTe(const QString& operacao);
    void gerenciarEnvioCTe(data::Query& query);
    void enviarCTe(data::Query& query, edoc_control::TRetornoManager& retorno);
    void resolverCTeSelecionados(data::Query& query);
    void consultarCTe(const QString& chave, edoc_control::TRetornoManager& retorno, int id_cte);
    void reselecionarCTe(data::DataSet& query);
    void exibirRetornoCTe(const edoc_control::TRetornoManager& retorno);
    // The chosen CT-e mode's code and text; no entry chosen leaves `modo` as it came.
    void retornaFormaEmissaoCTe(TFormaEmissao& modo);
    void setarFormaEmissaoCTe(TCTe& cte);
    // The CT-e component's operating mode for the chosen mode's text (U_eDoc_Nativo_CTeModos.cpp).
    bool alterarModoCTe(const QString& texto) override;
    TFormaEmissao formaEmissaoCTeSelecionada() override;
    // The normal and the contingency service's status into lblSefaz and lblScan; the
    // operating mode is the same afterwards.
    void consultarStatusCTe();
    // The tick handlers of the CT-e and trip grids: the action buttons follow the kind of the
    // last ticked CT-e of that grid (U_eDoc_Nativo_CTeEmail.cpp).
    void cxGridDBTCTeAvulsoSelPropertiesEditValueChanged(QObject* Sender);
    void cxGridDBTViagemSelPropertiesEditValueChanged(QObject* Sender);
    void habilitarBotoesCTeMarcado(data::Query& lista);
    // Binds the handlers to the tick columns; not run for the ticks the form puts back itself
    // after an action.
    void ligarMarcacaoCTe();
    bool vRemarcandoCTe = false;
    // The in-process engine converts the 4.00 layout only.
    bool aceitaLeiauteCTe(const QString& versao) const override { return versao == QLatin1String("4.00"); }
    // ---- end of the CT-e send ----
    // ---- the e-mail and XML export of CT-e (U_eDoc_Nativo_CTeEmail.cpp) ----
    // Checks nothing after an authorisation; otherwise only authorised or cancelled CT-e may be
    // mailed (the warning, then data::Abort).
    void verificaSelecaoReenviarEmailCTe(data::DataSet& query, bool enviandoAposAutorizacao);
    // "Exporta XML" of the CT-e and trip tabs: only authorised or cancelled CT-e (the warning,
    // then data::Abort); each one's stored XML as <key>.xml in the chosen folder.
    void verificaSelecaoExportaXMLCTe(data::DataSet& query);
    void exportarXmlCTe(const QString& nome, const QString& pasta, const QString& xml);
    // The numbers of the CT-e of `query` neither authorised nor cancelled.
    static QStringList ctesNaoAutorizadasNemCanceladas(data::DataSet& query);
    // The XML and DACTE of each CT-e of `query` (after an authorisation: only those now
    // authorised) to the billing addresses of the party that takes the service.
    void gerenciaReenvioEmailsCte(data::DataSet& query, bool pEnviandoAposAutorizacao);
    void enviarEmailCTe(const QString& chave, bool progresso, const QStringList& xml, int codigo_empresa,
                        const QString& nome, const QString& numero, double id_entidade);
    // The mail settings from the current row of an address query (the company's server, its
    // login and the address), with the subject and the text.
    static void definirEmail(fiscal::TspdNFe::TEmailSettings& s, data::DataSet& enderecos, const QString& assunto,
                             const QString& mensagem);
    // ---- end of the e-mail of CT-e ----

    // ---- the NF-e send (U_eDoc_Nativo_Envio.cpp) ----
    // In EPEC mode the authority gets each note's EPEC event, not the lot.
    bool enviarLoteEpecNFe(data::Query& query, edoc_control::TRetornoManager& retorno) override;
    // Every note now authorised goes to its recipient by e-mail.
    void loteNFeEnviado(data::Query& query) override { gerenciaReenvioemails(query, true); }
    // The note on its own, its emission mode ignored; a chain of these re-sends is bounded.
    void enviarNFeUnica(const QString& id, edoc_control::TRetornoManager& retorno);
    void interpretarRetornoNFe(int id, const edoc_control::TRetornoManager& protocolo, edoc_control::TRetornoManager& retorno,
                               const QString& descricaoModo);
    static void converterRetornoNFe(const edoc_control::TRetornoManager& protocolo, edoc_control::TRetornoManager& retorno,
                                    int id);
    // The XML lines of the note's file (key + "-nfe.xml") in the recipient folder; empty when
    // there is none.
    static QStringList xmlDestinatario(const fiscal::TspdNFe& nfe, const QString& chave);
    // The pauses of the send block the window, as every exchange with the authority does.
    void pausaEnvioNFe(int ms);
    // The pause before the first receipt query.
    int FPausaInicialEnvioMs = 5000;
    int reenviosEpec_ = 0;
    // ---- end of the NF-e send ----

    // ---- the e-mail of authorised NF-e (U_eDoc_Nativo_Email.cpp) ----
    // The notes of `query`; after a send (the flag true) only those now authorised.
    void gerenciaReenvioemails(data::Query& query, bool pEnviandoAposAutorizacao);
    void enviarEmailNFe(const QString& chave, bool progresso, const QStringList& xml, int codigo_empresa,
                        const QString& nome, const QString& numero, double id_entidade);
    // ---- end of the e-mail of authorised NF-e ----


    // ---- resolve, cancellation and XML export of sent NF-e (U_eDoc_Nativo_Cancelamento.cpp) ----
    // The dialog's answers, by its callback or by a manager's call.
    void InformacoesDoCancelamento(edoc_control::TF_eDocNFeCancelamento& dialogo);
    // The dialog, then each selected note cancelled (the "Cancela" button after its checks).
    void cancelarNFeSelecionadas();
    // An NFC-e opened on the NF-e entry is cancelled with its coupon.
    bool cancelaCupomNFCe() const override { return FIs_NFCe; }
    // One raw protocol or query reply into the note's reply.
    void converterRetornoNFe(const edoc_control::TRetornoManager& protocolo, edoc_control::TRetornoManager& retorno, double id);
    void consultarNFe(const QString& chave, edoc_control::TRetornoManager& retorno, double id);
    void resolverRetornoNFe(int id, const QString& chave, edoc_control::TRetornoManager& retorno,
                            const edoc_control::TRetornoManager& convertido);
    // The batch path: false when it did not run (no receipt, one note, no answer "104", "No").
    bool resolverLoteNFe(data::Query& Q_Notas) override;
    // A note the authority settled whose processed XML could not be written waits in processing.
    bool aguardaXmlNFe(const TNotaResolve& nota, const edoc_control::TRetornoManager& retorno) override;
    void nfeResolvida(const TNotaResolve& nota) override;
    // The recipient-folder XML stored for a note that has none yet.
    void guardarXmlDestinatario(double id, const QString& chave, bool temXml);
    // A duplicity answer (204: the key already authorised; 539: another key of the same
    // number authorised, named in the reason) resolved by the authorised key's query, never
    // by sending again; false when the protocol is no such answer or names no key.
    bool resolverDuplicidadeNFe(double id, const QString& chave, const edoc_control::TRetornoManager& protocolo) override;
    // The note's access key, where the authority authorised it under another one (539).
    void atualizarChaveNFe(double id, const QString& chave);
    // The folder asked, then the stored XML of the selection written there by access key.
    void exportarXmlSelecionadas();
    void gerenciaExportacao(data::Query& query, const QString& caminho);
    // The stored XML of a document checked (validaException) and written as <chave>.xml in the
    // chosen folder; a key that is not letters and digits, or a name leaving the folder, raises.
    void gravarXmlExportado(const QString& pasta, const QString& chave, const QString& xml);
    // A stored XML of an MDF-e or a CT-e exported: "Recuperando XML", then the file; a failure
    // is an error box, the buttons on again and data::DataError with its text.
    void exportarXmlGuardado(const QString& chave, const QString& pasta, const QString& xml);
    // An export's failure: the error box, the buttons on again, then data::DataError.
    [[noreturn]] void falhaDeExportacao(const std::exception& e);
    // The export's check of the ticked documents: the numbers not authorised nor cancelled put
    // into `recusa` (%1), or `nenhuma` when none is ticked; a warning, then data::Abort.
    void verificaSelecaoExportacao(const QStringList& recusadas, bool vazia, const QString& recusa, const QString& nenhuma);
    void exportarXmlNFe(const QString& chave, const QString& pasta, double id);
    // ---- end of resolve, cancellation and export ----

    // ---- printing and preview of the ticked documents (U_eDoc_Nativo_Impressao.cpp) ----
    void ligarImpressao();
    void btnImprimeClick(QObject* Sender);
    void btnPreviewClick(QObject* Sender);
    void imprimeFacade();
    void previewFacade();
    void previewNFe();
    // The NFS-e tab's preview: the server's PDF of each printable note, the NFS-e conference
    // report of the others.
    void previewNFSe();
    void falhaDownloads(const std::exception& e);
    // The DACTE and the DAMDFE of the current row exported by the components (the transport's PDF).
    QString pdfDacte(data::DataSet& q);
    QString pdfDamdfe(data::DataSet& q);
    void imprimeCTeMDFe();
    // The closing message of a print: the documents not printed, and whether others were.
    // The received document of the invoice list, by vTipo ("Exportar", "Imprimir", "Visualizar").
    void gerenciarDocumentoImportado();
    QStringList sDanfes;
    QString vTipo;
    data::Query& Q_NFSeSelecionada = Own<data::Query>(QStringLiteral("Q_NFSeSelecionada"));
    // The received NF-e's XML (by key) saved where the user chooses.
    void exportarXmlImportado(const QString& chave);
    data::Query& Q_XMLMDeExportados = Own<data::Query>(QStringLiteral("Q_XMLMDeExportados"));
    ui::FileDialogOptions SalvarXMLDFe;
    // ---- end of printing and preview ----

private:
    void ambiente(const fiscal::TspdComponente& c);
    void modosNFe();
    static QString arquivoEdoc();

    fiscal::TspdNFe spdNFe_;
    fiscal::TspdCTe spdCTe_;
    fiscal::TspdMDFe spdMDFe_;

public:
    // ---- number-range voiding (U_eDoc_Nativo_Inutilizacao.cpp) ----
    // "Inutiliza" by the page shown: the voiding dialog for NF-e or NFS-e; none for CT-e,
    // trips and MDF-e.
    void inutilizarFacade();
    // Voids an NF-e range through the NF-e component; the reply read as a voiding reply.
    edoc_control::TRetornoManager InutilizarNFe(const QString& aAno, const QString& aCNPJCPF, const QString& aModelo,
                                                const QString& aSerie, const QString& aNFIni, const QString& aNFFin,
                                                const QString& aJustificativa);
    // ---- end of voiding ----

    // ---- NF-e issued in EPEC (U_eDoc_Nativo_EPEC.cpp) ----
    // "Envia" in EPEC mode: each note signed in emission form 4 and its EPEC event sent to
    // the national environment; registered, the note waits in processing with its signed XML
    // stored; refused, it goes back to typing with the authority's reason.
    void enviarEpecNFe(data::Query& query, edoc_control::TRetornoManager& retorno);
    // The ticked notes of the list (SEL 1) that were issued in EPEC: their stored XML (rebuilt
    // when the database regenerated the note) sent in normal mode and each protocol applied
    // to the note of its key. A note still without its EPEC at the authority stays in
    // processing.
    void enviar_nfeEpec_completo(data::Query& Q_Notas);
    void completarNotasEPEC(data::Query& notas) override;
    // ---- end of EPEC ----

    // ---- CF-e SAT of a point of sale (U_eDoc_Nativo_SAT.cpp) ----
    // Like the NFC-e operations: the caller hands over the point-of-sale connection and loads
    // the parameters first (FtipoConexao says where the station's parameters are read).
    U_NORVA::TRetornoManager EnviarCFeSAT(ui::ProgressLog* mmFita, const TFormaEmissao& FormaEmissaoSelecionada,
                                          TTipoEnvioNFCe TipoEnvio, double id_Cupom);
    // The SAT's state of the coupon recorded, or the coupon sent again when the SAT does not
    // have it authorised or cancelled; true when it ends authorised (or the SAT had it so).
    bool ReenviarCFe(ui::ProgressLog* mmFita, const TFormaEmissao& FormaEmissaoSelecionada, TTipoEnvioNFCe TipoEnvio,
                     const QString& UserName, double idCupom);
    void CancelarCFe(const QString& chave_Acesso, const QString& Justificativa, TTipoEnvioNFCe TipoEnvio,
                     const QString& UserName, ui::ProgressLog* mmFita, double id_Cupom);
    // ---- end of CF-e SAT ----
public:
    // ---- the trip tab (U_eDoc_Nativo_Viagem.cpp) ----
    // The trip tab alone, on the trips the caller wrote under NORVA.CLAUSULA_IN key 14.
    void gerenciarViagem() override;
    // A romaneio row of another romaneio links the trip tab to that romaneio's trip.
    void Q_RomaneioAfterScroll(data::DataSet& DataSet);
    void btnDesfazerFaturamentoCTeClick(QObject* Sender);
    // Undoes the invoicing of one CT-e: of the romaneio's trip when the manager is on a
    // romaneio with a trip, else of the trip given.
    void desfazerFaturamentoCTe(double id_cte_viagem, double id_cte);
    void btnObservacoesViagemClick(QObject* Sender);
    // Refuses (warning, data::Abort) an empty selection or a CT-e not in typing.
    void verificaSelecaoObservacaoCTe(data::DataSet& query);
    ui::Button *btnDesfazerFaturamentoCTe = nullptr, *btnObservacoesViagem = nullptr;
    double v_sequencial_romaneio_selecionado = 0;


    // The carriers' notifications carry the XML and DANFE of the selection's notes of each part
    // (U_eDoc_Nativo_EmailTransportadora.cpp).
    std::vector<std::shared_ptr<framework::TAnexo>> anexosTransportadora(data::Query& selecao, const QStringList& chaves,
                                                                         QStringList& arquivos) override;

private:
    // Made once by the constructor.
    void criarAbaViagem();

public:
    // ---- cargo-insurance endorsement of CT-e (U_eDoc_Nativo_Averbacao.cpp) ----
    void criarAverbacao();
    void btnAverbarSeguroClick(QObject* Sender);
    ui::Button *btnAverbarSeguro = nullptr, *btnAverbarSeguroManual = nullptr;

    // ---- cancellation of CT-e (U_eDoc_Nativo_CTeCancelamento.cpp) ----
    // "Cancela" on the CT-e tab: the check, the confirmation, the dialog and each CT-e cancelled.
    void cancelarCTeSelecionados();
    void gerenciaCancelamentoCTe(data::Query& query);
    // ---- end of cancellation of CT-e ----
    // ---- the MDF-e send, resolve, closing, cancellation, status and situations
    // (U_eDoc_Nativo_MDFe.cpp, U_eDoc_Nativo_MDFeEventos.cpp, U_eDoc_Nativo_MDFeSituacao.cpp) ----
    // The MDF-e tab alone, on the MDF-e the caller wrote under NORVA.CLAUSULA_IN key 16.
    void gerenciarMDFe() override;
    // Sending ("E") or resolving ("R") the ticked MDF-e: false after its warnings.
    bool validarSelecaoMDFe(const QString& operacao);
    void enviarMDFe(data::Query& selecao);
    void enviarLoteMDFe(data::Query& selecao);
    void gravarFormaEmissaoMDFe(TMDFe& mdfe);
    void resolverMDFe(data::Query& selecao);
    void consultarMDFe(const QString& chave, edoc_control::TRetornoManager& retorno, int id_mdfe);
    // The tab's list read again with the processed MDF-e ticked.
    void reselecionarMDFe(data::DataSet& processados);
    void exibirRetornoMDFe(const edoc_control::TRetornoManager& retorno);
    // Cancellation: the check (a warning and data::Abort when it refuses), the dialog, then
    // each selected MDF-e; the first failure ends the loop (raised).
    void cancelarMDFeFacade(const std::function<void()>& desligaBotoes);
    void cancelarMDFeSelecionados();
    void gerenciaCancelamentoMDFe(data::Query& selecao);
    void cancelarMDFe(int id_mdfe);
    // Status "135" books the cancellation (no commit); any other raises the reply's text.
    void validaRetornoCancelamentoMDFe(const edoc_control::TRetornoManager& retorno, int id_mdfe,
                                       const QString& justificativa, const QString& dataEvento);
    // Each selected MDF-e of "Encerra" (the core's) closed, confirmed by the situation query.
    void gerenciaEncerramentoMDFe(data::Query& selecao) override;
    bool alterarModoMDFe(const QString& modo) override;
    // The normal and the offline service's status into lblSefaz and lblScan.
    void consultarStatusMDFe();
    data::Query& Q_CancelamentoMDFe = Own<data::Query>(QStringLiteral("Q_CancelamentoMDFe"));
    // ---- the MDF-e e-mail, XML export, observations and driver inclusion (U_eDoc_Nativo_MDFeAcoes.cpp) ----
    // "Reenvia Email": only authorised MDF-e (a warning and data::Abort otherwise); after a send
    // nothing is checked and the rows not authorised are skipped.
    void verificaSelecaoReenviarEmailMDFe(data::DataSet& selecao, bool aposAutorizacao);
    void gerenciaReenvioEmailsMDFe(data::DataSet& selecao, bool aposAutorizacao);
    // The XML and the DAMDFE to every billing address of the manifest's recipients and issuer.
    void enviarEmailMDFe(const QString& chave, int id_mdfe, int codigo_empresa, const QString& numero, const QString& xml,
                         bool progresso);
    // "Exporta XML": only authorised or cancelled MDF-e (a warning and data::Abort otherwise).
    void verificaSelecaoExportaXMLMDFe(data::DataSet& selecao);
    void exportarXmlMDFe(const QString& chave, const QString& pasta, const QString& xml);
    // "Observações" of the MDF-e tab: the first selected MDF-e's complementary information,
    // only while every selected one is in typing.
    void btnObservacaoMDFeClick(QObject* Sender);
    bool validarSelecaoObservacaoMDFe(data::DataSet& selecao);
    // "Inserir Condutor": a driver chosen among the employees of the drivers' function, included
    // by event in each selected authorised MDF-e and recorded with its drivers.
    void btnInserirCondutorClick(QObject* Sender);
    void incluirCondutorMDFe(data::Query& selecao);
    QVariant pesquisarCondutor();
    void gravarCondutorMDFe(int id_mdfe, double id_entidade, const QString& nome, const QString& cpf);
    data::Query& Q_DadosCondutorMDFe = Own<data::Query>(QStringLiteral("Q_DadosCondutorMDFe"));
    // What the CT-e and the MDF-e share (U_eDoc_Nativo_DFe.cpp): the lines of the file
    // <chave><sufixo>.xml the component wrote in `pasta` (empty when there is none); a
    // situation reply read, the key kept where it names none; the list read again with the processed rows ticked (an open
    // transaction rolled back first when asked); the outcome line, in short for a
    // cancellation and for a document in processing in `modoResumido`.
    static QStringList arquivoXmlDFe(const QString& pasta, const QString& chave, const QString& sufixo);
    static edoc_control::TRetornoManager lerConsultaDFe(const QString& resposta, const QString& chave);
    // The cancellation dialog over `selecao` (null: the justification alone) while `f` runs; owned
    // by `dono`, this form when null.
    void comDialogoCancelamento(data::Query* selecao, bool romaneio, const std::function<void()>& f,
                                QObject* dono = nullptr);
    // The component's mode changed by `aplica` (true: a contingency mode), the reason box and
    // the message that follow it; a failure in an error box.
    bool alterarModoComponente(const QString& texto, const std::function<bool()>& aplica);
    // ---- end of the MDF-e ----

    // "Integral" and "Formulário" of the printing bar through the NF-e cancellation dialog.
    void cancelarImpressao(int pImprime) override;

    // ---- small actions (U_eDoc_Nativo_AcoesMenores.cpp) ----
    // The access-key menu of the NF-e and received-document tabs, opened on either key field.
    void DBText4Click(QObject* Sender);
    void CopiarChaveAcesso1Click(QObject* Sender);
    ui::DBText *DBText4 = nullptr, *DBText18 = nullptr;
    QMenu* ppChaveAcesso = nullptr;
    QAction* CopiarChaveAcesso1 = nullptr;
    // The key field the menu was opened on.
    ui::DBText* chaveMenu = nullptr;
    // Whether each report's logo was loaded (the logo is read once per form).
    int logoValePallet = 0, logoDacteConferencia = 0, logoRCT = 0, logoNFSe = 0, logoConferenciaNFe = 0;
    void criarAcoesMenores();
    // ---- end of small actions ----
};

}  // namespace edoc_manager
