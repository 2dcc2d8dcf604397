#pragma once
// What the two e-document managers share: the form resource (pages, grids, operations bar,
// progress box, status group, queries), the selection of the ticked documents, the progress
// lines, the company's parameters and the billing-date check. Each manager is this core plus
// the transport that carries its documents to the authority (TTransporteEdoc) and its own
// few components: the in-process form (TF_eDoc_Nativo) with the fiscal components, the
// document-server form (TF_eDoc) with the server's HTTP interface.

#include "edoc_control/ClienteManager.h"
#include "edoc_control/U_AverbacaoSeguro.h"
#include "edoc_control/U_ControleTipoDocumento.h"
#include "edoc_control/U_eDocNFeCancelamento.h"
#include "U_eDoc_Nativo_Manager.h"
#include "U_eDoc_Situacao.h"
#include "U_eDoc_Transporte.h"
#include "framework/C_Form5.h"
#include "framework/U_NORVA.h"
#include "printing/U_EdocImpressaoBoleto.h"

#include "platform/data/DataSource.h"
#include "platform/data/Errors.h"
#include "platform/data/Query.h"
#include "platform/data/UpdateSql.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Color.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/GridViews.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/Timer.h"
#include "platform/ui/Application.h"
#include "platform/report/Report.h"
#include "platform/report/ReportTemplate.h"

#include <QFormLayout>
#include <QPointer>
#include <QGroupBox>

#include <memory>
#include <optional>

namespace framework {
class TAnexo;
}

namespace edoc_manager {

namespace data = platform::data;
namespace ui = platform::ui;

// The caller the invoice list identifies itself as.
extern const char* const IdentificadorNotaEntrada;

// The emission form chosen in the manager's mode selector: its code (the forma_emissao of a
// note: 1 normal, 4 EPEC, 5 FS-DA, 6 SVC-AN, 7 SVC-RS), its text and the contingency reason.
struct TFormaEmissao {
    std::int16_t codigo = 1;
    QString descricao;
    QString MotivoContingencia;
};

// Situation writes and other routines raise their failures with a prefix.
using situacao::comPrefixo;

// One CT-e being built and sent: its id, its TX2 lines, its access key and what the send made of it.
struct TCTe {
    int id_cte = 0;
    std::optional<QStringList> CTe;
    QString chave_acesso;
    QString descricaoFormaEmissao;
    QString situacao;
    QString descricao_situacao;
};

// One MDF-e being built and sent: its id, its TX2 lines, its access key and what the send made of it.
struct TMDFe {
    int id_mdfe = 0;
    std::optional<QStringList> MDFe;
    QString chave_acesso;
    QString descricaoFormaEmissao;
    QString situacao;
    QString descricao_situacao;
    QString retorno_completo;
};

class TF_eDoc_Gerenciador : public framework::TF_Single_Form5, public virtual edoc_control::IImplementsEdoc {
    Q_OBJECT
public:
    TF_eDoc_Gerenciador(QObject* owner, const QString& name);
    ~TF_eDoc_Gerenciador() override;

    // The transport the form was made with.
    TTransporteEdoc& transporte() { return *transporte_; }

    // IImplementsEdoc: each entry shows only its own pages, opens its list, has the
    // transport start its session, and shows the form modally.
    void gerenciarRomaneio() override;
    // Each form's own: its transport's session and modes come first.
    void gerenciarCTe() override = 0;
    void gerenciarMDFe() override = 0;
    // The NFS-e of the list key on their own tab, with the company's server session.
    void gerenciarNFSe(int id_nota_fiscal) override;
    void gerenciarOrdemCompra(int id_ordem_compra) override;
    edoc_control::TNFe gerenciarNFe(int id_nota_fiscal) override;
    void parametroControleDataFaturamento(int pParametroDataFaturamento, const QString& pDataFaturamento,
                                          int pCodigoEmpresa) override;
    void fncSetIdentificador(const QString& pIdentificador) override;
    void fncSetEmitenteCTe(double pEmitente) override;
    data::Query* selecionarNFe() override;
    data::Query* selecionarCTe() override;
    // The same as fncSetEmitenteCTe.
    void parametroControleCTe(double vEmitente_CTe);

    // One progress line: black lines regular, any other colour bold.
    void exibirLog(const QString& texto, ui::Color cor);
    // The line alone, as the outside services' clients write it: no country-5860 box.
    void adicionaLinhaProgresso(const QString& texto, ui::Color cor);
    // The dataset of the documents being managed, or null.
    data::Query* obterDatasetAtivo();
    // The company's e-document parameters (Q_Parametros), handed to the transport.
    void abrirParametros();
    // Those and the sales parameters, with the trip-monitoring and traceability flags.
    void abreParametrosDaEmpresa();
    void remarcarSelecionados(data::DataSet& set);
    static QString GetNomeDiretorioTemp();
    // The trip tab lists the CT-e of the romaneio's trip; shown when there are any.
    void habilitaEdoc_Nfe_Cte(double sequencial_romaneio);
    // Links the romaneio to the trip of its CT-e, which the trip tab then lists.
    void vincularViagemRomaneio(double sequencial_romaneio);
    // The user's printing preferences, in edit state (a new row when the user has none).
    void carregarPreferencias();

    // Handlers
    void FormShow(QObject* Sender) override;
    void FormClose(QObject* Sender, ui::CloseAction& Action);
    // The page's buttons and list; what the page needs of the transport after them.
    void PageControl1Change(QObject* Sender);
    void b_SelecionarTodosClick(QObject* Sender);
    void b_DesmarcarTodosClick(QObject* Sender);
    void b_InverterSelecaoClick(QObject* Sender);
    void btnExportaRomaneioExcelClick(QObject* Sender);

    void carregarMotivosContingencia(const QString& texto);
    // A company that issues no electronic notes gets the printing bar; the others the
    // operations, at this height.
    void formaImpressao(int alturaNormal);

    // The billing-date check of the sending, resolving and cancelling actions; a refused
    // note ends the action (data::Abort) after its error box.
    void validaDataFaturamento();

    enum class TipoAba { MDFe, CTe, NFSe, NFe };
    // The family of documents the visible tab holds.
    TipoAba tipoAba() const;
    // The action buttons on or off; `extras` keeps the observation, document, commitment-term
    // and receipt buttons on.
    void habilitarBotoes(bool habilita, bool extras);
    // The progress line of one document's reply, coloured by its situation.
    void exibirRetornoDocumento(const U_NORVA::TRetornoManager& retorno, const QString& texto);

    // The communication-failure panel with its message in place of the progress and status
    // groups, the action buttons off (false: the other way round).
    void exibirFalhaComunicacao(bool exibir, const QString& texto);
    // A server reply that says the certificate expired: the failure panel shows it.
    bool verificarCertificadoVencido(const QString& retorno);

    // ---- service status, the mode panel and the certificate (U_eDoc_Gerenciador_Status.cpp) ----
    // Both forms read the same status text and run the same panel; only the query and the
    // change of mode are their transport's (the fiscal components or the server).
    // "Atualiza": the status of the visible tab's family; an error in red.
    void btnAtualizaStatusClick(QObject* Sender);
    // The button on again once the wait after a status query is over.
    void TimerAtualizaStatusTimer(QObject* Sender);
    // The family's service status into the panel; nothing while the button is held off (the
    // NF-e also not in FS-DA or EPEC). Errors are raised with their message.
    void atualizarStatusNFe();
    void atualizarStatusCTe();
    void atualizarStatusMDFe();
    // The NFS-e has no status: production, the normal mode locked, no contingency.
    void atualizarStatusNFSe();
    // A status text into the labels and the combo; the NF-e's gives its mode word.
    QString validarStatus(const QString& retorno);
    void validarStatusCTe(const QString& retorno);
    void validarStatusMDFe(const QString& retorno);
    void carregarModosMDFe();
    TFormaEmissao formaEmissaoMDFe();
    // The entry at `index` refused (its object 1, greyed, " (Desabilitado)" appended) or not.
    static void marcarModoDesabilitado(ui::ComboBox& combo, int index, bool habilitado);
    // A mode picked in the combo: FS-DA refused when the company may not use it, the
    // confirmation, then the change of the active tab's family; a change the transport
    // refuses puts the combo back where it was.
    void comboModoCloseUp(QObject* Sender);
    void alterarModoFacade();
    // The EPEC watch: the alert panel over the pages counts the company's NF-e left in EPEC
    // contingency every `controle_epec_intervalo` minutes; its button opens the EPEC dialog,
    // whose notes each form completes its own way.
    void criarAlertaEPEC();
    void btnContingenciaClick(QObject* Sender);
    void TimerStandByTimer(QObject* Sender);
    void TrataIndicadoresContingencia(const TFormaEmissao& Forma_Emissao);
    // Ends the caller's remaining steps (data::Abort) after a warning when the watch is on
    // without an interval.
    void HabilitarControleContingenciaEPEC(bool Habilitar);
    // The NF-e, load-list or purchase-order tab is the one shown (the EPEC panel's tabs).
    bool abaNFeAtiva() const;
    virtual void completarNotasEPEC(data::Query& notas) = 0;
    ui::Panel* pnlAlerta = nullptr;
    ui::Label* lblTextoDocumentosPendentes = nullptr;
    ui::SpeedButton* btnContingencia = nullptr;
    ui::Timer* TimerStandBy = nullptr;
    // The server's answer to a mode change, after its delimiter, in black.
    void validarModo(const QString& retorno);
    // The expiry of the company's certificate for `tipo` ("nfe", "cte", "mdfe", "nfse") and the
    // warning when it is near or past; a failure is shown and the entry goes on.
    void VerificaVencimentoCertificado(const QString& tipo);
    // The wait after a status query before the button is on again, from the settings beside
    // the host program ([Status] IntervaloAtualizacao, ms; 180000 when absent).
    static int intervaloAtualizaStatus();
    ui::Timer* TimerAtualizaStatus = nullptr;
    ui::Label* lblInfoCertificado = nullptr;
    ui::Label* lblInfoDataCertificado = nullptr;
    // Whether the company may use FS-DA (its entry is refused otherwise).
    bool vPermiteContigenciaFSDA = true;

    // ---- the NF-e document text (U_eDoc_Nativo_Tx2NFe.cpp, the core's) ----
    // The e-document and sales parameters of a company.
    void abrirParametrosEmpresa(double empresa);
    // The field lines of the query's current row: every field but the last (the key), the
    // null ones left out, each value on one line.
    static void escreverCamposTx2(QStringList& lista, data::DataSet& query);
    // Fills nfe.NFe and nfe.chave_acesso from the note nfe.id_nota and stores the text; a
    // failed check raises its message; a payment code not yet in force sends the note back to
    // typing and abandons (data::Abort) after its red line.
    void montarTx2NFe(edoc_control::TNFe& nfe);
    // From when a technical note's fields are in force; invalid when the note is not known.
    static QDateTime dataVigenciaNotaTecnica(const QString& codigo, const QString& modelo, const QString& ambiente,
                                             double versao, double empresa,
                                             const QString& banco = QStringLiteral("Data_Base"));
    // The same for an MDF-e: its company and model (58 without one) and the form's environment;
    // 01/01/2021 when the manifest does not exist.
    QDateTime dataVigenciaNotaTecnicaMDFe(const QString& codigo, double versao, double id_mdfe) const;
    // "P" or "H" from the environment caption, "P" without one.
    QString letraAmbienteTx2() const;
    // The payment step's environment: the label's letter (the in-process form asks the server too).
    virtual QString ambientePagamentoTx2();
    // The printer parameter of the NF-e tags: the user's preferred printer when the preference is on.
    virtual QString impressoraTx2();
    // The technician's hash of the key, or empty when the company sends none.
    QString hashCSRTNFe(const QString& chave);
    void itensTx2NFe(double id, QStringList& tx2);
    void pagamentoTx2NFe(double id, double empresa, QStringList& tx2);
    // The payment groups' shared pieces: the intermediary indicator of the text written so far
    // ("1" or "0", with its line or -1), the intermediary's YB row (none unless the indicator
    // is "1" and there is a CNPJ), the refusal of payment codes 16-19 before their technical
    // note is in force (a red line, then data::Abort), and the environment's caption.
    static QString indicadorIntermediadorTx2(const QStringList& tx2, int* linha = nullptr);
    static void abrirParteYB(data::Query& q, const QString& indicador, const QString& cnpj, const QString& perfil);
    void recusarCodigosPagamentoAindaInvalidos(data::Query& pagamentos, const QDateTime& vigencia, const QString& ambiente);
    QString legendaAmbientePagamento(const QString& letra) const;
    // ---- end of the NF-e document text ----

    // ---- the CT-e document text (U_eDoc_Nativo_Tx2CTe.cpp, the core's) ----
    // Fills cte.CTe and cte.chave_acesso from the CT-e cte.id_cte and stores the text; a CT-e
    // without a key raises; database errors pass.
    void montarTx2CTe(TCTe& cte);
    // The lines a form adds at the end of a CT-e's text before it is stored.
    virtual void completarTx2CTe(TCTe& /*cte*/) {}
    // Whether the CT-e of this layout version can go from this form (the server takes the
    // older layouts; the in-process engine only the 4.00).
    virtual bool aceitaLeiauteCTe(const QString& /*versao*/) const { return true; }
    // Errors are ignored: the TX2 text is kept for reference only.
    void gravarTx2CTe(const TCTe& cte);
    // ---- end of the CT-e document text ----

    // ---- the MDF-e document text (U_eDoc_Nativo_Tx2MDFe.cpp, the core's) ----
    // Fills mdfe.MDFe and mdfe.chave_acesso from the manifest mdfe.id_mdfe, in the batch `lote`,
    // and stores the text; a manifest without a key raises; database errors pass.
    void montarTx2MDFe(TMDFe& mdfe, double lote);
    // Why the manifest can't be sent as it stands (a paper document, a cancelled CT-e or NF-e
    // it carries, each named); empty when it can.
    QString documentosRecusadosMDFe(double id_mdfe);
    // Errors are ignored: the TX2 text is kept for reference only.
    void gravarTx2MDFe(const TMDFe& mdfe);
    // A technical note is in force for the manifest: its date after 01/01/2021 and not after today.
    bool notaTecnicaVigente(const QString& codigo, double versao, double id_mdfe);
    bool notaTecnica2021001Vigente(double id_mdfe);
    // ---- end of the MDF-e document text ----
    // The text of the CT-e's header query and of its vehicles, as the document text reads them.
    static QString textoTagsCTe();
    static QString textoTagsCTeVeiculos();
    // The CT-e may be built: every finding in the progress box, red ones make it false
    // (U_eDoc_Gerenciador_CTe.cpp).
    bool validarTagsCTe(int id_cte, const QString& chave);
    static bool validaUF(const QString& uf);
    // The CT-e's and the MDF-e's emission form and contingency reason, each committed; the
    // MDF-e's key follows its emission form (U_eDoc_Gerenciador_CTe.cpp, _MDFe.cpp).
    void gravarFormaEmissaoCTe(int id_cte, const TFormaEmissao& modo);
    void gravarFormaEmissaoMDFe(int id_mdfe, const TFormaEmissao& forma);
    // Sending ("E") or resolving ("R") the ticked CT-e or MDF-e in the mode `modo`: false after
    // its warnings.
    bool verificaSelecaoCTe(const QString& operacao, const TFormaEmissao& modo);
    // The document numbers of the CT-e list shown (the trip's on the trip tab), in the order its
    // grid shows them: a one-by-one send follows what the user sorted.
    std::vector<double> numerosNaGradeCTe();
    // A title of a CT-e grid clicked: its list sorted by that column, the ticks kept.
    void ordenarGradeCTe(ui::GridTableView& grade, const ui::GridColumn& coluna);
    bool verificaSelecaoMDFe(const QString& operacao, const TFormaEmissao& modo);
    // The notes of the first ticked MDF-e's romaneio are authorised, cancelled or in contingency;
    // false after its warning.
    bool notasRomaneioProntasMDFe(data::Query& selecao);
    // One row into the ERP's log table; a database error is swallowed.
    void Registra_Log_Retorno(const QString& form, const QString& action, const QString& observacao);

    // ---- cargo-insurance endorsement of CT-e (U_eDoc_Nativo_Averbacao.cpp, the core's) ----
    // The CT-e of `query`, then the cancelled CT-e awaiting their endorsement's cancellation;
    // the rows of `query` ticked again. A failure ends the run in red.
    void averbarSeguroCTe(data::Query& query);
    void averbarCTes(data::DataSet& query);
    void gravarAverbacao(const edoc_control::TXMLAverbacao& retorno, bool cancelamento, double id_cte);
    // Key 1 := the cancelled CT-e whose endorsement's cancellation is to be sent again.
    data::Query* selecionarCTeAverbacaoPendente();

    // ---- the NF-e routines both forms share (U_eDoc_Gerenciador_NFe.cpp) ----
    void setarNFeEmProcessamento(double id);
    // Sets the note in typing to processing for this send; false when it was no longer in
    // typing (another clerk's send has it).
    bool reservarNFeEnvio(double id);
    // Writes nothing unless `situacao` is "A".
    void setarNFeAutorizada(const QString& protocolo, const QString& dataAutorizacao, const QString& situacao, double id);
    void setarNFeEmDigitacao(double id);
    void denegarNFe(double id);
    void validarRegraTransportadora(double id);
    // Errors are ignored: the TX2 text is kept for reference only.
    void gravarTx2NFe(const edoc_control::TNFe& nfe);
    // The note's XML column, a plain statement without a commit of its own.
    static void gravarArquivoNFe(double id, const QString& xml);
    // The note's number, series and key, as the database holds them, into its row of `query`
    // and of the active list.
    void atualizarNumeracaoNFe(data::Query& query);
    static QString obterDescricaoSituacao(const QString& situacao);
    // The emission form chosen in the mode selector and its contingency reason.
    TFormaEmissao obterFormaEmissao();
    QString obterMotivoContingencia();
    // The emission form chosen in the mode combo (1 Normal, 3 SCAN, 4 EPEC, 5 FS-DA, 6/7 SVC).
    int formaEmissaoSelecionada();
    void setarFormaEmissaoNota(int id_nota, int forma_emissao, const QString& justificativa);
    // After a note's emission form was written: the in-process form rebuilds its key.
    virtual void formaEmissaoGravada(int /*id_nota*/, int /*forma_emissao*/) {}
    // Sending ("E") or resolving ("R") the ticked NF-e (key 1): false after its warning.
    bool verificaSelecaoEnvioResolve(const QString& operacao);

    // ---- "Envia" of the NF-e tabs and "Encerra" of the MDF-e tab ----
    // The selection check, the outside services around the lot on the romaneio tab, the
    // boletos of the notes authorised, the pallet voucher and the reselection; the carriers'
    // notification and the shipping files of a romaneio however it ends. A failure ends in red.
    void enviarNFeFacade(data::Query& notas);
    // The lot of the ticked notes to the authority over the form's transport and each note's
    // answer written: each note claimed from typing first (one another clerk's send holds is
    // left alone), its emission form, carrier rule, number and text; one the layout refuses
    // goes back to typing with its reason. A lot the authority never got puts its notes back
    // in typing; one whose fate is unknown leaves them in processing for the resolve. Raises
    // when the lot could not go.
    void enviarLoteNFe(data::Query& notas, U_NORVA::TRetornoManager& retorno);
    // The form's own send of the notes in EPEC (the event in place of the lot): false when
    // it does not apply.
    virtual bool enviarLoteEpecNFe(data::Query& /*notas*/, U_NORVA::TRetornoManager& /*retorno*/) { return false; }
    // A duplicity answer to a lot's note settled by the form; false when it did not.
    virtual bool resolverDuplicidadeNFe(double /*id*/, const QString& /*chave*/, const U_NORVA::TRetornoManager& /*protocolo*/)
    {
        return false;
    }
    // After a lot's answers were written.
    virtual void loteNFeEnviado(data::Query& /*notas*/) {}
    // The notes this send set to processing (and whether it gave them their emission form)
    // back in typing, in the normal form where the send had changed it.
    void devolverLoteParaDigitacao(const std::vector<std::pair<double, bool>>& notas);
    void gravarReciboNFe(int id, const QString& recibo);
    // The confirmation, then each ticked MDF-e closed, with the buttons off meanwhile; a
    // failure ends in red with the list read again and ticked.
    void encerrarFacade();
    virtual void gerenciaEncerramentoMDFe(data::Query& selecao) = 0;
    // One ticked MDF-e closed over the form's transport: only an authorised one; the event's
    // answer shown (red unless registered), then the manifest asked again and marked E only
    // when the authority reports it closed. A failure raises after its error box.
    void encerrarMDFe(int id_mdfe);
    data::Query& Q_EncerramentoMDFe = Own<data::Query>(QStringLiteral("Q_EncerramentoMDFe"));

    // ---- "Resolve" of the NF-e left in processing, over the form's transport ----
    // A lot sent whose answers are not all known: its notes wait in processing.
    static constexpr const char* MsgAguardeResolveLote =
        "As notas ficam em processamento: utilize o botão \"Resolve\" para consultá-las na SEFAZ (não as envie de novo).";
    // A cancellation sent whose outcome is not known: the note waits in processing.
    static constexpr const char* MsgCancelamentoPendente =
        "A NFe continua em processamento: utilize o Resolve para saber se foi cancelada.";
    struct TNotaResolve {
        int id = 0;
        QString chave, numero;
        bool temXml = false;   // the note holds its XML already
    };
    // The notes of Q_Notas from its current row on (the whole batch of a receipt where the form
    // offers it), reselected afterwards and handed to the outside services.
    void resolverNFeFacade(data::Query& Q_Notas);
    // Each note from the current row on: with a key resolved, without one back in typing.
    void resolverNotasNFe(data::Query& Q_Notas);
    // One note: asked again, resolved where it is still pending, its answer applied. A resolve
    // whose outcome is unknown leaves it in processing; only a definite refusal types it again.
    // Its errors end in red.
    void resolverNFe(const TNotaResolve& nota, U_NORVA::TRetornoManager& retorno);
    // The reply written into the note (`reenviar`: a pending EPEC note may go once more alone).
    virtual void aplicarSituacaoNFe(const U_NORVA::TRetornoManager& retorno, bool reenviar) = 0;
    // The form's batch resolve of the current row's receipt; false when it did not run.
    virtual bool resolverLoteNFe(data::Query& /*Q_Notas*/) { return false; }
    // The answer cannot be written yet (its XML is missing): true after the form said why.
    virtual bool aguardaXmlNFe(const TNotaResolve& /*nota*/, const U_NORVA::TRetornoManager& /*retorno*/) { return false; }
    // After a resolved note's answer was written.
    virtual void nfeResolvida(const TNotaResolve& /*nota*/) {}
    // The note's fiscal model ("55" without one) and its document type.
    static QString obterModeloNota(double id_nota_fiscal);
    static double obterTipoDocumento(double id_nota_fiscal);
    // The recipient's and the carrier's invoice addresses of a note, each list joined by ",".
    static void buscarEmailsDestinatario(double id_nota, QString& destinatarios, QString& numero,
                                         QString& transportadora);
    // The e-mail lines of a note's document text.
    static void adicionarEmailTx2NFe(double id_nota, QStringList& tx2);
    static void adicionarEmailTx2NFSe(double id_nota, QStringList& tx2);

    // ---- NFS-e, always through the document-manager server (U_eDoc_Gerenciador_NFSe.cpp) ----
    // The one city with a municipal layout of its own, its name for the resolve and for the
    // discard (eDocManager.ini beside the host program, [NFSe] CidadeMunicipal, NomeCidadeResolve,
    // NomeCidadeDescarte), and the number range of the XML export (the company's parameter).
    QString cidadeNFSeMunicipal, nomeCidadeResolveNFSe, nomeCidadeDescarteNFSe;
    QString numeroExportacaoNFSe = QStringLiteral("1");
    void carregarConfiguracaoNFSe();
    void carregarNumeroExportacaoNFSe();
    // The company's city as the server names it (in capitals) and its CNPJ and group.
    QString cidadeEmpresaNFSe();
    QString cnpjNFSe();
    bool abaNFSeAtiva() const;
    // The ticked NFS-e under the selection key, their receivables under key 10.
    data::Query* selecionarNFSe();
    // The RPS block of one NFS-e ("INCLUIRRPS" ... ), stored as the note's TX2 text.
    void gerarNFSe(edoc_control::TNFe& rNFe);
    void incluirImpressoraNFSe(edoc_control::TNFe& rNFe);
    // The printer of the RPS block: the NF-e's rule unless a form has its own.
    virtual QString impressoraNFSe() { return impressoraTx2(); }
    // The send and resolve actions of the NFS-e tab; `reiniciarStatus` resets the status display
    // first. Every failure ends in red.
    void enviarNFSe(data::Query& query, bool reiniciarStatus = false);
    void resolverNFSe(data::Query& query, bool reiniciarStatus = false);
    // Every ticked NFS-e 'P' and its RPS in the lot before the one post; each reply line resolved,
    // consulted and applied on its own (its failure is one red line).
    void enviarLoteNFSe(data::Query& query);
    void resolverLoteNFSe(data::Query& query);
    // Raises "Problemas ao descartar NFse do Manager e-Doc!" and the cause.
    void descartarNFSe(double id);
    QString buscarHandleNFSe(double id);
    // One consultation line: the integration id becomes the document id (not a number: raised).
    U_NORVA::TRetornoManager interpretarRetornoNFSe(const QString& linha);
    void setarSituacaoNFSe(const U_NORVA::TRetornoManager& retorno);
    void verificaSelecaoReenviarEmailNFSe(data::DataSet& query);
    void gerenciaReenvioemailsNFSe(data::Query& query);
    void gerenciaEnvioemailsNFSe(data::Query& query);
    void enviarEmailNFSe(double id, const QString& nome, const QString& numero, double id_entidade);
    // One authorised NFS-e cancelled at the server in the run's transaction; committed and marked
    // C only when the server then reports it cancelled, otherwise rolled back and authorised again.
    void cancelarNFSe(double id_nota_fiscal);
    // The XML the server exports for the note, into pasta/<number>.xml; raises after its error box.
    void exportarXmlNFSe(double id_nota_fiscal, const QString& pasta);
    // ---- end of NFS-e ----

    // ---- the checks of the ticked documents (U_eDoc_Gerenciador_Selecao.cpp) ----
    // Each check warns and abandons the action (data::Abort) when it refuses the selection.
    void verificaSelecaoExportaXml(data::DataSet& query);
    void verificaSelecaoReenviarEmail(data::DataSet& query, bool pEnviandoAposAutorizacao);
    void verificaSelecaoCancelamento(data::DataSet& query);
    void verificaSelecaoObservacoes(data::DataSet& query);
    void verificaSelecaoAutorizada(data::DataSet& query);
    void verificaSelecaoFaturamento(data::DataSet& query);
    // The NF-e's sales order has a return occurrence.
    static bool VerificaBO(double id_nota_fiscal);

    // ---- the database side of an NF-e cancellation (U_eDoc_Gerenciador_Cancelamento.cpp) ----
    // The dialog's answers, by its callback or by a manager's call.
    void dadosCancelamento(const QString& justificativa, const QString& motivo, int reimprime, int id_recepcao_produto,
                           int sequencial_pedido_destino, bool cancelamento_nota);
    void abrirCancelamento(double id_nota_fiscal);
    // Opens the note's cancellation row and says why it may not be cancelled: only an authorised
    // note outside an open MDF-e, and only once the dialog confirmed.
    bool podeCancelarNFe(double id_nota_fiscal);
    // A note the cancellation left in processing is authorised again.
    void restaurarAutorizada(double id);
    // A cancellation that ended in an error: the run's transaction undone, and the note
    // authorised again unless the authority cancelled it or may have (`desconhecido`): then it
    // waits in processing for the resolve.
    void desfazCancelamentoNFe(data::Database& db, double id_nota_fiscal, bool cancelada, bool desconhecido);
    // The invoice packages' cancellation of the note, in the caller's transaction.
    void registrarCancelamentoNFe(int id_nota_fiscal, const QDateTime& data_cancelamento);
    // The note marked C with its protocol, date and XML in replication mode (booked once:
    // the cancellation that booked it already sets idCancelamentoRegistrado).
    void setarSituacaoNFeCancelada(const QString& protocoloCancelamento, const QString& dataCancelamento,
                                   const QString& xmlCancelamento, double id_nota_fiscal);
    // The dialog (already made by the caller), then each ticked note: through the form's own
    // cancellation when the company issues NF-e, else only its booking (a printed note).
    void gerenciaCancelamento(data::Query& query);
    // One authorised note cancelled over the form's transport: booked in the run's
    // transaction, its event sent, committed and marked C once the authority registered it.
    // A refusal rolls the booking back and leaves it authorised; a cancellation whose outcome
    // is unknown leaves it in processing for the resolve (a failure is raised).
    void cancelarNFe(double id_nota_fiscal);
    // The note to cancel is a consumer note of the point of sale (its coupon is booked).
    virtual bool cancelaCupomNFCe() const { return false; }
    // A company without NF-e: the note printed ("A") booked as cancelled, nothing sent.
    void cancelarNotaImpressa(double id_nota_fiscal);
    // The error box of a failed NF-e cancellation (by whether the company issues NF-e); the
    // message is raised again.
    [[noreturn]] void falhaCancelamentoNFe(const QString& texto);
    // The CT-e and MDF-e side (U_eDoc_Gerenciador_Cancelamento.cpp). Each check refuses
    // (data::Abort after its warning) a selection with documents not authorised or an empty
    // one; the CT-e's also one sent in SCAN while the manager is in another mode.
    void verificaSelecaoCancelamentoCTe(data::DataSet& query);
    void verificaSelecaoCancelamentoMDFe(data::DataSet& selecao);
    void abrirCancelamentoCTe(int id_cte);
    // Q_CancelamentoCTe opened for the CT-e, which may be cancelled: authorised, in no MDF-e
    // still in force and without a receivable received; false after the warning.
    bool podeCancelarCTe(int id_cte);
    // One CT-e cancelled over the form's transport: in processing meanwhile, booked in the
    // CT-e package, its event sent, committed once the authority registered it; a refusal
    // rolls the booking back and leaves it authorised, an unknown outcome in processing for
    // the resolve. A failure raises after its error box.
    void cancelarCTe(int id_cte);
    // A document the run put in processing authorised again (the authority did not cancel
    // it); the table and its columns are the module's own names, never input.
    static void documentoAutorizadoDeNovo(const char* tabela, const char* coluna, const char* chave, double id);
    // The CT-e package's cancellation of the CT-e, in the caller's transaction; a blank
    // justification becomes the CT-e's own, or the standard one.
    void registrarCancelamentoCTe(int id_cte, const QDateTime& data_cancelamento);
    static bool documentoEmitidoForaSistema(int id_cte);
    // A receivable title of the CT-e has an amount received.
    static bool existeTituloReceberBaixado(int id_cte);
    // A code other than 101 and 135 raises p_mensagem_cancelamento; otherwise the CT-e's
    // cancellation columns are written in the running transaction.
    void validaRetornoCancelamentoCTe(const QString& p_numero_protocolo, const QString& p_codigo_retorno_sefaz,
                                      QString& resultado, const QString& pDataCancelamento, int id_cte,
                                      const QString& p_justificativa_cancelamento, const QString& p_mensagem_cancelamento);
    data::Query& Q_CancelamentoCTe = Own<data::Query>(QStringLiteral("Q_CancelamentoCTe"));
    QString justificativaCancelamento, motivoCancelamento, tipoNotaCancelamento;
    int reimprimeCancelamento = 0, recepcaoFisicaCancelamento = 0, pedidoDestinoCancelamento = 0;
    bool confirmouCancelamento = false;
    data::Query& Q_cancelamento = Own<data::Query>(QStringLiteral("Q_cancelamento"));
    // The cancellation dialog of the running cancellation, if any.
    edoc_control::TF_eDocCancelamentoBase* dialogoCancelamento = nullptr;
    // The note whose booking the running cancellation made already.
    double idCancelamentoRegistrado = 0;

    // Queries
    data::Query& Q_NFe = Own<data::Query>(QStringLiteral("Q_NFe"));
    data::DataSource& DS_NFe = Own<data::DataSource>(QStringLiteral("DS_NFe"), &Q_NFe);
    data::Query& Q_Parametros = Own<data::Query>(QStringLiteral("Q_Parametros"));
    data::Query& Q_ParametrosVendas = Own<data::Query>(QStringLiteral("Q_ParametrosVendas"));
    data::Query& Q_NotasDestinadas = Own<data::Query>(QStringLiteral("Q_NotasDestinadas"));
    data::DataSource& DS_NotasDestinadas = Own<data::DataSource>(QStringLiteral("DS_NotasDestinadas"), &Q_NotasDestinadas);
    data::Query& Q_Romaneio = Own<data::Query>(QStringLiteral("Q_Romaneio"));
    data::DataSource& DS_Romaneio = Own<data::DataSource>(QStringLiteral("DS_Romaneio"), &Q_Romaneio);
    data::Query& Q_OrdemCompra = Own<data::Query>(QStringLiteral("Q_OrdemCompra"));
    data::DataSource& DS_OrdemCompra = Own<data::DataSource>(QStringLiteral("DS_OrdemCompra"), &Q_OrdemCompra);
    data::Query& Q_Cte = Own<data::Query>(QStringLiteral("Q_Cte"));
    data::DataSource& DS_Cte = Own<data::DataSource>(QStringLiteral("DS_Cte"), &Q_Cte);
    data::Query& Q_NFSe = Own<data::Query>(QStringLiteral("Q_NFSe"));
    data::DataSource& DS_NFSe = Own<data::DataSource>(QStringLiteral("DS_NFSe"), &Q_NFSe);
    data::Query& Q_Viagem = Own<data::Query>(QStringLiteral("Q_Viagem"));
    data::DataSource& DS_Viagem = Own<data::DataSource>(QStringLiteral("DS_Viagem"), &Q_Viagem);
    data::Query& Q_ViagemCteNfe = Own<data::Query>(QStringLiteral("Q_ViagemCteNfe"));
    data::Query& Q_MDFe = Own<data::Query>(QStringLiteral("Q_MDFe"));
    data::DataSource& DS_MDFe = Own<data::DataSource>(QStringLiteral("DS_MDFe"), &Q_MDFe);
    data::Query& Q_NFeSelecionada = Own<data::Query>(QStringLiteral("Q_NFeSelecionada"));
    data::Query& Q_CTeSelecionado = Own<data::Query>(QStringLiteral("Q_CTeSelecionado"));
    data::Query& Q_UsuarioPreferencias = Own<data::Query>(QStringLiteral("Q_UsuarioPreferencias"));
    data::UpdateSql& Upd_UsuarioPreferencias = Own<data::UpdateSql>(QStringLiteral("Upd_UsuarioPreferencias"));
    // The recipient's billing addresses with the company's mail server.
    data::Query& Q_email = Own<data::Query>(QStringLiteral("Q_email"));
    // The billing addresses of every party of a manifest (:ID_MDFE) with the company's mail
    // server (:CODIGO_EMPRESA).
    data::Query& Q_MDFeEmail = Own<data::Query>(QStringLiteral("Q_MDFeEmail"));

    // Pages
    ui::PageControl* PageControl1 = nullptr;
    ui::TabSheet *TabSheetNFe = nullptr, *TabSheetCTe = nullptr, *TabSheetNFSe = nullptr,
                 *TabSheetRomaneio = nullptr, *TabSheetOrdemCompra = nullptr, *TabSheetViagem = nullptr,
                 *TabSheetMDFe = nullptr, *TabSheetDFe = nullptr;
    QGroupBox* GroupCancelamento = nullptr;
    ui::GridTableView* DBTVRomaneio = nullptr;
    ui::GridTableView* DBTVOrdemCompra = nullptr;
    ui::GridTableView* cxGridDBTCTeAvulso = nullptr;
    ui::GridTableView* cxGridDBTViagem = nullptr;
    ui::GridTableView* cxGridDBTVNFSe = nullptr;
    ui::GridTableView* cxGridDBTVMDFe = nullptr;
    ui::DBGrid* DBTVNotasDestinadas = nullptr;

    // Operations bar
    ui::Panel* Panel1 = nullptr;
    ui::Label *Label15 = nullptr, *Label17 = nullptr, *LblDanfeDacte = nullptr;
    ui::Button *btnEnvia = nullptr, *btnResolve = nullptr, *btnCancela = nullptr, *btnInutiliza = nullptr,
               *btnReenvia = nullptr, *btnExporta = nullptr, *btnPreview = nullptr, *btnImprime = nullptr,
               *btnDocumentos = nullptr, *BtnCertificados = nullptr, *btnComprovante = nullptr,
               *btnEncerra = nullptr, *BtnMonitoramento = nullptr, *btnTermoCompromisso = nullptr;
    ui::Button *btnObservacoesRomaneio = nullptr, *btnDesfazer = nullptr, *btnObservacoesCompraGado = nullptr;
    // Under the MDF-e grid; "Inserir Condutor" is hidden by the opening and the tab change.
    ui::Button *btnObservacaoMDFe = nullptr, *btnInserirCondutor = nullptr;
    ui::Panel* pnlGerenciador = nullptr;
    QGroupBox* GroupBoxProgresso = nullptr;
    ui::ProgressLog* RichProgresso = nullptr;
    QGroupBox* GroupBoxEdoc = nullptr;
    // The status group's layout, where each form adds its own printer line.
    QFormLayout* LayoutEdoc = nullptr;
    ui::Label *lblAmbiente = nullptr, *lblSefaz = nullptr, *lblScan = nullptr;
    ui::Label *LabelAmbiente = nullptr, *LabelModo = nullptr, *LabelSefaz = nullptr, *Label22 = nullptr;
    ui::ComboBox* comboModo = nullptr;
    ui::Button* btnAtualizaStatus = nullptr;
    QGroupBox* GroupBoxMotivoContingencia = nullptr;
    ui::ComboBox* ComboBoxMotivoContingencia = nullptr;
    // The communication-failure panel over the progress and status groups.
    ui::Panel* pnlStatusComunicacaoManager = nullptr;
    ui::Memo* MemoMensagemFalhaComunicacao = nullptr;

    // Selection bar, printing bar, certificate strip
    ui::Panel* Panel4 = nullptr;
    ui::SpeedButton *b_SelecionarTodos = nullptr, *b_DesmarcarTodos = nullptr, *b_InverterSelecao = nullptr,
                    *btnExportaRomaneioExcel = nullptr;
    ui::Panel* Pnl_Impressao = nullptr;
    ui::Button *btnImprimeNota = nullptr, *BtnCancelaIntegral = nullptr, *BtnCancelaFormulario = nullptr,
               *btnComprovantePy = nullptr, *btnDocumentosPy = nullptr;
    ui::Panel* pnlVerificaCertificado = nullptr;

    // The one client of the document-manager server, with its time-outs.
    edoc_control::TClienteManager IdHTTP1;

    // State read by the tests and the later parts of the manager
    QString vIdentificador;
    int vParametroDataFaturamento = 0;
    QString vDataFaturamento;
    int vCodigoEmpresa = 0;
    double FEmitente_CTe = 0;
    bool utilizaSistemaMonitoramento = false, utilizaIntegracaoSafeTrace = false;
    bool V_ValidaSigSifApuracaoFechamentoAbate = false, V_ExistGuiaRecolhimento = false;
    // The trip and romaneio the trip tab was linked to.
    double v_id_viagem_romaneio = 0, v_sequencial_romaneio_viagem = 0;
    // The trips whose orders ship an outgoing note of the romaneio; rows while the link holds.
    data::Query& Q_VerificaFat_NFe_CTe = Own<data::Query>(QStringLiteral("Q_VerificaFat_NFe_CTe"));

    // The pallet voucher of the selection's current note, previewed when the note shipped
    // pallets; any failure is left out (U_eDoc_Gerenciador_ValePallet.cpp).
    void criarValePallet();
    void previewValePallet();
    data::Query& Q_ValePallet = Own<data::Query>(QStringLiteral("Q_ValePallet"));
    std::unique_ptr<platform::report::Report> ValePallet;

    // ---- "Documentos" and the boleto hand-over after a send (U_eDoc_Gerenciador_Boletos.cpp) ----
    // The outgoing notes of the notes under NORVA.CLAUSULA_IN key 7, with whether each is
    // charged by trade bill (DUPLICATA "S") or by boleto, and its romaneio's distribution.
    data::Query& Q_Documentos_Financeiros = Own<data::Query>(QStringLiteral("Q_Documentos_Financeiros"));
    // "Documentos": the boletos and trade bills of the ticked notes through the boleto form,
    // then the return vouchers, the pending stubs and the pallet voucher.
    void btnDocumentosClick(QObject* Sender);
    // The CT-e and MDF-e branch: the companion documents of the chosen CT-e, then the entry
    // notes of the freight letters printed there.
    void documentosCTe();
    // After a send: the boletos of the authorised notes generated, stored and e-mailed.
    void enviarBoletosAposEnvio(data::Query& notas);
    void enviarBoletos(data::Query& notas, printing::TOperacaoBoleto operacao);
    // Every (species, account) pair of the key-7 notes' titles is certified; false for none.
    bool verificarConfiguracaoBoletos();
    // No open receivable title belongs to the outgoing notes under key 9.
    bool titulosBaixados();
    // The remittance type of the notes' first title's account: "PG" when it is registered with
    // the boleto service, else its own, "SM" when it has none.
    QString tipoRemessaBoleto(data::DataSet& notas);
    // The printing bar's controls (a company of country 5860 works from it).
    void habilitaControlesImpressao(bool habilitar, int habilitarCasoException);
    // The action controls of "Documentos": the printing bar's for country 5860, else the buttons.
    void habilitaControlesDocumentos(bool habilitar);
    // The return vouchers of the selection's current note not yet used, previewed.
    void previewVoucherDevolucao(double id_nota_fiscal);
    data::Query& QVoucher = Own<data::Query>(QStringLiteral("QVoucher"));
    std::unique_ptr<platform::report::Report> ppVoucher;
    // The company logo of the voucher's header, read once per form.
    platform::report::Picture* ppImage7 = nullptr;
    int logoVoucher = 0;
    // The customers' notes whose delivery receipt is overdue, for the romaneios under key 14.
    void previewCanhotosPendentes(data::DataSet& notas);
    data::Query& Q_Relatorio = Own<data::Query>(QStringLiteral("Q_Relatorio"));
    std::unique_ptr<platform::report::Report> ppRelatorio;

    // ---- document-manager server client (U_eDoc_Gerenciador_Manager.cpp) ----
    void setarParametrosEDocNFCe(int empresa, TTipoConexao tipoConexao, double Sequencial_PDV,
                                 TOrigemEnvio_Log Origem_Envio_log);
    void validaException(const QString& retorno);
    bool validaExceptionSemRetornarExcecao(const QString& retorno);
    void lerRetornoConsultaManager(const QString& linha, U_NORVA::TRetornoManager& retorno, double id, TTipoEnvioNFCe TipoEnvio);
    void consultarDocumentoManager(const QString& chave, TTipoEnvioNFCe TipoEnvio, U_NORVA::TRetornoManager& retorno,
                                   double idCupom);
    void resolverDocumentoManager(const QString& chave, TTipoEnvioNFCe TipoEnvio, QString& resposta);
    void descartarDocumentoManager(const QString& chave, TTipoEnvioNFCe TipoEnvio, QString& resposta);
    void cancelarDocumentoManager(const QString& chave, const QString& Justificativa, U_NORVA::TRetornoManager& retorno,
                                  TTipoEnvioNFCe TipoEnvio, double idCupom);
    // With MostrarExcecao an error or rejection reply raises (its first two fields dropped).
    void inutilizarDocumentoManager(const QString& Serie, const QString& NotaIni, QString& resposta,
                                    TTipoEnvioNFCe TipoEnvio, const QString& motivo, const QString& NotaFin,
                                    U_NORVA::TRetornoManager* retorno = nullptr, bool MostrarExcecao = false);
    void enviarEmailDocumentoManager(const QString& Emails, const QString& chave, QString& resposta,
                                     TTipoEnvioNFCe TipoEnvio);
    void buscarXmlDocumentoManager(const QString& chave, TTipoEnvioNFCe TipoEnvio, QString& xml);
    QString ImprimirNFe_NFCeManagerEdoc(const QString& ID_CUPOM, const QString& chave_acesso, TTipoEnvioNFCe TipoEnvio,
                                        const QString& TipoImpressao);
    TStatusNFCe ValidarStatusNFCe(const QString& retorno);
    TStatusNFCe ValidarStatusNFeParametros(const QString& retorno);
    // A GET of the server's address + path, or a POST of a form body; the reply text.
    // Transport failures and HTTP error statuses go to the progress box in red and are raised.
    QString getManager(const QString& caminho);
    QString postManager(const QString& caminho, const QByteArray& corpo);
    // The failure panel and the point of sale's parameter query; each form calls it once.
    void criarPainelComunicacao();
    // The server parameters of the managed documents' company, loaded at each entry; a
    // company without them keeps only the reason, given when a server path is asked for.
    void carregarParametrosManager();

    // The base of every request ("http://" + host + ":" + port) and the reply delimiter, as
    // the last parameter load left them.
    QString ServerURL() const { return IdHTTP1.ServerURL(); }
    QString delimitador() const { return IdHTTP1.Delimitador(); }
    TTipoConexao FtipoConexao = TTipoConexao::tcBDE;
    TOrigemEnvio_Log fOrigemEnvioNota = TOrigemEnvio_Log::oeGerenciadoreDOC;
    bool exceptionStandBy = false;
    data::Query& Q_Parametros_NFCe_DBE = Own<data::Query>(QStringLiteral("Q_Parametros_NFCe_DBE"));
    // Of the last parameter load, for the coupon prints.
    QString formaImpressaoNFCe, impressoraNFCe;
    // ---- end of the document-manager server client ----

    // ---- coupons of a point of sale through the document-manager server (U_eDoc_Gerenciador_NFCe.cpp) ----
    // The caller loads the server parameters first (setarParametrosEDocNFCe with tcDBE) and
    // hands over an open point-of-sale connection under BancoPontoDeVenda; the tape may be null.
    bool EnviarNFCe(double idCupom, ui::ProgressLog* mmFita, const TFormaEmissao& FormaEmissaoSelecionada,
                    TTipoEnvioNFCe TipoEnvio);
    U_NORVA::TRetornoManager ConsultarNFCe(double id_Cupom, const QString& chave_Acesso, ui::ProgressLog* mmFita,
                                           TTipoEnvioNFCe TipoEnvio);
    // A line on the tape (in the colour given) after the coupon's log is written.
    void RegistrarLogNFCe(const QString& Ocorrencia, ui::ProgressLog* mmFita, double idCupom, ui::Color cor = ui::clBlack,
                          bool negrito = false);
    double GerarNFCeNumeroLote(TTipoEnvioNFCe TipoEnvio);
    void enviarLoteNFCeManager(ui::ProgressLog* mmFita, const TFormaEmissao& forma, U_NORVA::TRetornoManager& retorno,
                               TTipoEnvioNFCe TipoEnvio, double idCupom);
    // The NF-e a point of sale issues for a coupon: the same lot, posted to nfe/envia as the
    // form field "arquivo", consulted by its key.
    void enviarNFePDV(ui::ProgressLog* mmFita, const TFormaEmissao& forma, U_NORVA::TRetornoManager& retorno,
                      double idCupom);
    // The point-of-sale coupon marked cancelled, on the database named; it commits nothing.
    void registrarCancelamentoCupom(const QString& dataCancelamento, const QString& motivo, const QString& usuario,
                                    double id_cupom, const QString& banco = QStringLiteral("Data_Base"));
    void interpretarRetornoCupom(const QString& chave, const QString& resposta, U_NORVA::TRetornoManager& retorno,
                                 const QString& descricaoFormaEmissao, TTipoEnvioNFCe TipoEnvio, double idCupom);
    void gerarTx2NFCe(TNFCe& nfce, ui::ProgressLog* mmFita);
    // The coupon's payment parts (YA, and YB for a sale through an intermediary); payment codes
    // 16-19 before their technical note end the text with data::Abort after a red line.
    void gerarTx2PagamentosNFCe(double idCupom, QStringList& tx2, const QString& versaoNFCe);
    // The code of the coupon's document model, "65" without one.
    static QString obterModeloCupom(double idCupom);
    void gravarTx2Cupom(const TNFCe& nfce);
    void aplicarSituacaoCupom(const U_NORVA::TRetornoManager& retorno, ui::ProgressLog* mmFita, TTipoEnvioNFCe TipoEnvio);
    // "E" (send) or "R" (resolve): false after its warning.
    bool validarSituacaoCupom(double idCupom, const QString& acao, const TFormaEmissao& forma);
    void setarCupomAutorizado(double idCupom, const U_NORVA::TRetornoManager& retorno);
    void setarCupomDenegado(double idCupom);
    void setarCupomProcessamento(double idCupom);
    void setarCupomDigitacao(double idCupom);
    void setarCupomNaoTransmitido(double idCupom);
    void atualizarDataEmissaoCupom(double idCupom);
    // Status, modes, the database server's date and the reply XML.
    TStatusNFCe ConsultarStatusNFCe(ui::ProgressLog* mmFita);
    // The NF-e status of the server read into a status record (none when the server says the
    // certificate expired: the failure panel shows it); the reply as it came. Both raise.
    TStatusNFCe ConsultarStatusNFe(ui::ProgressLog* mmFita);
    QString ConsultarStatusNFeParametros();
    // The server's NF-e mode ("FS-DA" sent as FSDA); the outcome in a box, a refusal too.
    void AlterarModoNFeParametros(const QString& modo);
    bool verificarManagerAtivoNFCe();
    QString ConsultaFormaEmissaoNFCE();
    QString ConsultaFormaEmissaoNFE();
    void SetarModoManagerNFCe(const QString& modo);
    QDateTime fDataServidor();
    QDateTime ServerDate();
    void GravarXMLRetornoSefaz(const QString& XMLEnvio_RetornadoSEFAZ, const QString& RetornoSEFAZ, double id_cupom);
    // Cancellation, discard, voiding, reprint and e-mail.
    void CancelarNFCe(double id_Cupom, const QString& chave_Acesso, const QString& Justificativa, ui::ProgressLog* mmFita,
                      const QString& UserName, TTipoEnvioNFCe TipoEnvio);
    void DescartarNFCe(double id_cupom, const QString& chave_Acesso, ui::ProgressLog* mmFita, TTipoEnvioNFCe TipoEnvio);
    U_NORVA::TRetornoManager InutilizarNFCe(const QString& Serie, const QString& NotaIni, const QString& NotaFin,
                                            const QString& motivo, bool MostrarExcecao, TTipoEnvioNFCe TipoEnvio);
    void ImprimirNFCe(const QString& chave_acesso, ui::ProgressLog* mmFita);
    void EnviarEmailNFCe(double idCupom, const QString& Emails, const QString& Chave_Acesso, ui::ProgressLog* mmFita,
                         TTipoEnvioNFCe TipoEnvio);
    void gravarProtocoloCancelamentoCupom(const QString& chave, const QString& protocolo, double id_cupom);
    bool existeFechamentoCaixa(double id_cupom);
    // After the send (U_eDoc_Gerenciador_NFCeReenvio.cpp): a coupon in processing resolved on the
    // server (the resolve reply; a failure discards it there and returns it to typing), the
    // re-send that first applies what the server knows, the rejections that end the offline
    // contingency's retries, the preview and the authorised XML (its file, empty when none).
    QString ResolverNFCe(double id_cupom, const QString& chave_Acesso, ui::ProgressLog* mmFita, TTipoEnvioNFCe TipoEnvio);
    bool ReenviarNFCe(double idCupom, ui::ProgressLog* mmFita, const TFormaEmissao& FormaEmissaoSelecionada,
                      const QString& UserName, TTipoEnvioNFCe TipoEnvio, int docPendente);
    void TratarRejeicaoManagerNFCe(const QString& retorno, double idCupom);
    void PreviewNFCe(const QString& chave_acesso, ui::ProgressLog* mmFita);
    QString RecuperarXMLNFCe(const QString& chave_acesso, ui::ProgressLog* mmFita, double id_Cupom, TTipoEnvioNFCe TipoEnvio);
    // The points of sale's emission type (U_eDoc_Gerenciador_PDV.cpp), on the point-of-sale
    // connection for tcDBE, on the main database for tcBDE; each commits by itself.
    void AtualizarTipoEmissaoPDVs(const QString& TipoEmissao, TTipoConexao TipoConexao, double Codigo_Empresa,
                                  const QString& Motivo_Contingencia, const QDateTime& Data_Contingencia);
    void InserirLogTipoEmissao(double SequencialPDV, double TipoEmissao, double IdUsuario, double CodigoEmpresa,
                               const QString& Motivo, const QString& Usuario, const QString& ContingenciaForma,
                               TTipoConexao TipoConexao);
    // The company's reasons added to the combo's items; none selected.
    void CarregarMotivosContingenciaNFCe(QComboBox* Combo);
    // ---- end of coupons of a point of sale ----

    // ---- the side actions both forms run the same way (U_eDoc_Gerenciador_Acoes.cpp) ----
    // The buttons below wired once by the constructor.
    void ligarAcoesComuns();
    // "Observações" of the romaneio and cattle-order tabs: the dialog on the first selected
    // note's observations.
    void observacoes();
    // Q_Observacoes opened on `sql` with its one parameter `parametro` := `id`; the memo edits
    // the row in memory, the dialog writes the text itself.
    void abrirObservacoes(const QString& sql, const QString& parametro, const data::Value& id);
    // The observations dialog on the open Q_Observacoes, for a document in that situation.
    void mostrarObservacoes(const QString& situacaoPrimeira);
    data::Query& Q_Observacoes = Own<data::Query>(QStringLiteral("Q_Observacoes"));
    data::DataSource& DS_Observacoes = Own<data::DataSource>(QStringLiteral("DS_Observacoes"), &Q_Observacoes);
    // "Desfazer": the invoicing of the ticked romaneio rows undone, each in its own transaction.
    void btnDesfazerClick(QObject* Sender);
    // Gives back the retained ICMS-ST the outgoing note used to the incoming items' other users.
    void devolverControleIcmsSt(const QString& sequencialNotaSaida);
    // The reclassification webhook of a romaneio whose orders shipped stock boxes, where the service
    // is configured; a refusal raises "Erro ao comunicar com o WebHooks" and why.
    void publicarReclassificacaoWebhook(const QString& id, const QString& operacao);
    bool romaneioPossuiLotes(const QString& id);
    // "Termo de Compromisso": the company's commitment document for the ticked romaneios.
    void btnTermoCompromissoClick(QObject* Sender);
    // The distinct romaneios of the ticked romaneio rows' notes (written under key 1), one a line.
    QString romaneiosTermoCompromisso();
    // "Certificados": only authorised notes; one print form each (U_eDoc_Gerenciador_Certificados.cpp).
    void BtnCertificadosClick(QObject* Sender);
    void imprimirCertificados();
    // "Monitoramento": once confirmed, the trips of the ticked notes' romaneios to Ravex
    // (U_eDoc_Gerenciador_Monitoramento.cpp).
    void BtnMonitoramentoClick(QObject* Sender);
    // The printer of the reports the form prints itself (empty: the system's default).
    virtual QString impressoraLocal() const { return {}; }

    // ---- delivery receipts and stub lists (U_eDoc_Gerenciador_Comprovantes.cpp) ----
    void btnComprovanteClick(QObject* Sender);
    // The receipts of the notes under key 1 in pages of `linhas` items, previewed or printed.
    void imprimeComprovante(int linhas, bool Visualiza);
    void imprimirRelacaoCanhotos(bool visualiza);
    static int geraDocSemValidadeFiscal(double id_nota_fiscal);
    data::Query& Q_ComprovanteQuebra = Own<data::Query>(QStringLiteral("Q_ComprovanteQuebra"));
    data::Query& Q_Comprovante = Own<data::Query>(QStringLiteral("Q_Comprovante"));
    data::Query& Q_ComprovanteTitulos = Own<data::Query>(QStringLiteral("Q_ComprovanteTitulos"));
    data::Query& Q_ComprovanteTotal = Own<data::Query>(QStringLiteral("Q_ComprovanteTotal"));
    data::Query& Q_ComprovanteRastreabilidade = Own<data::Query>(QStringLiteral("Q_ComprovanteRastreabilidade"));
    data::Query& Q_Canhotos = Own<data::Query>(QStringLiteral("Q_Canhotos"));
    std::unique_ptr<platform::report::Report> ppComprovante, ppCanhotos;
    void criarComprovantes();
    // ---- end of the delivery receipts ----

    // ---- freight letters (U_eDoc_Gerenciador_CartaFrete.cpp) ----
    // The letters of the ticked CT-e: printed without a dialog (true) or previewed; letters
    // printed before go through the reprint control.
    void imprimeCartaFrete(bool p_imprimir);
    void reimprimirCartaFrete(bool imprimir);
    void exibirCartaFreteImpressa(bool imprimir);
    void registrarEmissaoCartaFrete(double sequencial_carta_frete);
    // The entry notes of the letters of the last print that have none yet, by the database.
    void geraNotaEntradaCartaFrete();
    // The letter's notices, title and header for the letter being printed.
    void ppCartaFreteBeforePrint();
    void verificarCabecalhoCartaFrete();
    void ppDetailBand7BeforePrint();
    data::Query& Q_CartaFrete = Own<data::Query>(QStringLiteral("Q_CartaFrete"));
    data::Query& Q_CartaFreteImpressa = Own<data::Query>(QStringLiteral("Q_CartaFreteImpressa"));
    data::Query& qryImpressaocartaFrete = Own<data::Query>(QStringLiteral("qryImpressaocartaFrete"));
    data::UpdateSql& updImpressaoCartaFrete = Own<data::UpdateSql>(QStringLiteral("updImpressaoCartaFrete"));
    std::unique_ptr<platform::report::Report> ppCartaFrete;
    platform::report::Memo *ppMemo1 = nullptr, *ppMemo2 = nullptr, *ppMemo3 = nullptr;
    platform::report::Label *pplblcontrato = nullptr, *ppLabel278 = nullptr, *pplblSemValor1 = nullptr,
                            *pplblSemValor2 = nullptr, *pplblSemValor3 = nullptr;
    platform::report::Picture *ppLogoEmpresa = nullptr, *ppLogoEmpresa1 = nullptr, *ppLogoEmpresa2 = nullptr;
    // The issuer's header of each copy (names, numbers, address and their captions) and the
    // titles shown instead when the carrier's letters go without it.
    std::vector<platform::report::Element*> cabecalhoCartaFrete, titulosSemCabecalho;
    // The logos are loaded once for the life of the form.
    bool logosCartaFreteCarregados = false;

    // ---- fuelling orders of trips (U_eDoc_Gerenciador_Abastecimento.cpp) ----
    void previewAbastecimentoViagem(bool p_imprimir);
    void ppRViagemAbastecimentoBeforePrint();
    void ppDetailBand12BeforePrint();
    data::Query& Q_CTE_Viagem_Abastecimento = Own<data::Query>(QStringLiteral("Q_CTE_Viagem_Abastecimento"));
    std::unique_ptr<platform::report::Report> ppRViagemAbastecimento;
    platform::report::Picture* ppImage1 = nullptr;
    platform::report::Line* ppLinhaDivisoria = nullptr;
    void criarCartaFrete();
    void criarAbastecimentoViagem();

    // ---- printing of the notes of a company without NF-e on pre-printed forms
    // (U_eDoc_Gerenciador_ImpressaoNota.cpp); for these notes "A" means printed ----
    void ligarImpressaoNota();
    void btnImprimeNotaClick(QObject* Sender);
    void BtnCancelaIntegralClick(QObject* Sender);
    void BtnCancelaFormularioClick(QObject* Sender);
    // The notes of `query`, in typing, each with the layout of its order category; each
    // printed note is marked printed. A note without a layout, or a print the user cancels,
    // ends the run (the notes before it stay printed).
    void imprimirNotasFormulario(data::Query& query);
    bool verificaSelecaoImpressaoNota();
    void CriaNovoReport();
    void abrirDadosNotaImpressao(double id_nota_fiscal);
    void removerPipelinesNota();
    void setarNotaImpressa(double id_nota_fiscal);
    // 0: the note cancelled whole ("Integral"); 1: only its printed form ("Formulário"), by
    // each form's own cancellation.
    virtual void cancelarImpressao(int pImprime) = 0;
    data::Query& Q_NotaFiscal = Own<data::Query>(QStringLiteral("Q_NotaFiscal"));
    data::Query& Q_ItemNota = Own<data::Query>(QStringLiteral("Q_ItemNota"));
    data::Query& ppQ_Reports = Own<data::Query>(QStringLiteral("ppQ_Reports"));
    // The report of the current note: its layout, the printer of the user's preference and
    // the pipelines the layout reads ("RBpp_NotaFiscal", "RBpp_ItemNota").
    struct TRelatorioNota {
        platform::report::ReportTemplate layout;
        QString impressora;
        platform::report::Pipelines pipelines;
    };
    std::unique_ptr<TRelatorioNota> CurrentReport;
    // The program a text layout's job is handed to (the system's lp).
    QString ProgramaImpressao = QStringLiteral("lp");
    // ---- end of printing on pre-printed forms ----
    // ---- the conference copies of documents not authorised (U_eDoc_Gerenciador_Conferencia.cpp) ----
    // The reports and their queries; each form calls it once.
    void criarConferencias();
    // The conference report of the notes under key 5, titled by the three labels.
    void tituloConferencia(const QString& a, const QString& b, const QString& c);
    // The notes under key 5 previewed "Documento para Conferência" (a cancelled selection
    // "Documento Cancelado", refused without the company's stamp option); false when none.
    bool previewConferenciaNFe(data::DataSet& selecao);
    // The cancelled notes under key 5 printed with the "Cancelado" stamp on `impressora`.
    void imprimeConferenciaCancelada(const QString& impressora);
    std::unique_ptr<platform::report::Report> Relatorio;
    data::Query& Q_DanfeConferencia = Own<data::Query>(QStringLiteral("Q_DanfeConferencia"));
    data::Query& Q_DanfeConferenciaFatura = Own<data::Query>(QStringLiteral("Q_DanfeConferenciaFatura"));
    platform::report::Label *ppLabel75 = nullptr, *ppLabel76 = nullptr, *ppLabel77 = nullptr;
    platform::report::Picture* ppImage2 = nullptr;
    std::unique_ptr<platform::report::Report> RelatorioNFSe;
    data::Query& Q_DanfeConferenciaNFSe = Own<data::Query>(QStringLiteral("Q_DanfeConferenciaNFSe"));
    platform::report::Picture* ppImage5 = nullptr;
    // The DACTE conference reports of CT-e not authorised: under key 5, manual ones under
    // key 25 (U_eDoc_Gerenciador_DacteConferencia.cpp).
    void previewDacteConferencia(int manual);
    // "Preview" of the CT-e and MD-Fe tabs (U_eDoc_Gerenciador_Impressao.cpp): each printable
    // document's PDF from the transport, merged and opened; a CT-e not yet authorised goes to
    // the conference copy, a manifest that cannot print is named. A failure ends in red.
    void previewCTe();
    void previewMDFe();
    // The documents not printed, and how many were.
    void mensagemImpressao(const QStringList& naoImpressos, int impressos);
    std::unique_ptr<platform::report::Report> montaDacteConferencia(platform::report::Picture*& logo);
    std::unique_ptr<platform::report::Report> DacteConferencia, ppRCT;
    data::Query& Q_DacteConferencia = Own<data::Query>(QStringLiteral("Q_DacteConferencia"));
    platform::report::Picture *ppImage2Dacte = nullptr, *ppImage4 = nullptr;
    int paginaDacteConferencia = 0;
    // Its documents, services and vehicles (U_eDoc_Gerenciador_DacteConferenciaBandas.cpp).
    void adicionarBandasDacteConferencia(platform::report::Report& relatorio);
    void ppHeaderBand1BeforePrint();
    void ppDetailBand4BeforePrint();
    void ppDetailBand6BeforePrint(platform::report::Band& banda);
    void Q_DacteConferenciaAfterOpen(data::DataSet& DataSet);
    data::Query& Q_DocDacte = Own<data::Query>(QStringLiteral("Q_DocDacte"));
    data::Query& Q_ServicoDacte = Own<data::Query>(QStringLiteral("Q_ServicoDacte"));
    data::Query& Q_DacteTransportador = Own<data::Query>(QStringLiteral("Q_DacteTransportador"));

    // ---- expedition files of a romaneio's sent notes (U_eDoc_Gerenciador_Expedicao.cpp) ----
    // Every note of `notas` whose customer asks for it gets its file, queued by e-mail.
    void enviarArquivosExpedicao(data::Query& notas);
    void gerarArquivoLayoutExpedicao(data::Query& campos, const QString& numero_documento, double codigo_empresa,
                                     const QString& nome_dest, double id_layout, double id_nota_fiscal,
                                     double id_entidade_dest);
    // The four text kinds ("F", "P", "T", "I") of the data query into the file.
    void gravarArquivoLayoutTexto(data::DataSet& dados, const QString& tipo, double id_layout, const QString& arquivo);
    // One notification of the file to one address; false when nothing was queued.
    bool gerarNotificacaoExpedicao(const QString& arquivo, const QString& email, double codigo_empresa,
                                   const QString& numero_documento, const QString& id_nota_fiscal);
    static QString obterTipoLayout(double id_layout);
    // The formats of the layout's fields, in their order.
    static QStringList formatosLayout(double id_layout);
    data::Query& Q_VerificaLayoutExp = Own<data::Query>(QStringLiteral("Q_VerificaLayoutExp"));
    data::Query& Q_LayoutArquivoCampos = Own<data::Query>(QStringLiteral("Q_LayoutArquivoCampos"));
    data::Query& Q_DadosLayoutExpedicao = Own<data::Query>(QStringLiteral("Q_DadosLayoutExpedicao"));
    int FcontrolaExibicaoMSGExpedicao = 0;
    bool vExisteAutoTexto = false;
    QString campoLayoutAtual;

protected:
    // The timer, the status button's handler, the combo's close-up and the certificate
    // labels; each form makes them once its own status controls are there.
    void criarControlesStatus();
    // The transport's status query of a family (the core already held the button off and
    // wrote its line); it applies the answer and starts the wait when it may.
    virtual void consultaStatusServico(TipoAba familia) = 0;
    // Whether a status refresh is held now: by default while the button is off; a form whose
    // actions switch the buttons off before their own refresh holds it only for the wait.
    virtual bool statusRetido() const { return !btnAtualizaStatus->isEnabled(); }
    // The wait of the status button started (or, false, stopped).
    void esperaStatus(bool inicia);
    // The transport's change of mode by the `descricao` of the family's emission form; false
    // when it was refused (its box already shown).
    virtual bool alterarModoNFe(const QString& texto) = 0;
    virtual bool alterarModoCTe(const QString& texto) = 0;
    virtual bool alterarModoMDFe(const QString& texto) = 0;
    // The CT-e side's emission form of the combo, by each form's own list.
    virtual TFormaEmissao formaEmissaoCTeSelecionada() = 0;
    // The expiry date of the certificate for `tipo` as "dd/MM/yyyy hh:mm:ss" (or the server's
    // text), empty when there is none; raises when it cannot be read.
    virtual QString vencimentoCertificado(const QString& tipo) = 0;
    // The error box's first line when the expiry could not be read.
    virtual QString falhaVencimentoCertificado() const = 0;

    // it once its own status controls are there.
    void criarPainelFalhaComunicacao();
    // Takes the transport; the form's own components come after this constructor.
    void usarTransporte(std::unique_ptr<TTransporteEdoc> transporte);
    // The ticked rows of a list under the selection key; the list keeps its current row.
    void marcados(data::Query& q, const char* campo);
    bool importada();
    // An action whose work is not in the module yet, said in red.
    void indisponivel(const QString& acao);
    // The order's ICMS collection guides are required by its company and at least one is there.
    static bool existeGuiaRecolhimento(double idOrdemCompra, double codigoEmpresa);
    // A slaughter batch of the order's settlement is in a closed SIGSIF tally of its day.
    static bool apuracaoAbateFechada(double idOrdemCompra);


public:
    // The carriers' e-mail of a romaneio's notes (U_eDoc_Gerenciador_EmailTransportadora.cpp):
    // one notification per romaneio (in parts of ten notes) and address of each carrier that
    // asks for it, with what the form attaches.
    void EnviarEmailTransportadora(data::Query& selecao);
    // The attachments of the part whose notes have these keys; the files written go into
    // `arquivos` (removed afterwards).
    virtual std::vector<std::shared_ptr<framework::TAnexo>> anexosTransportadora(data::Query& selecao, const QStringList& chaves,
                                                                                 QStringList& arquivos)
    {
        return {};
    }
    data::Query& Q_Transportadora = Own<data::Query>(QStringLiteral("Q_Transportadora"));
    data::Query& qryAutoTexto = Own<data::Query>(QStringLiteral("qryAutoTexto"));
    data::Query& Q_DadosEmailTransp = Own<data::Query>(QStringLiteral("Q_DadosEmailTransp"));

    // Trip monitoring of the romaneios handed over (U_eDoc_Gerenciador_Monitoramento.cpp):
    // whether the company of the managed documents hands them to a trip-monitoring layout
    // ('T' or 'A'), and the send of each eligible one through its own trip-monitoring form.
    bool integraMonitoramentoViagem();
    void integrarMonitoramentoViagem();
    data::Query& Q_RomaneioEnvioMonitoramentoViagem = Own<data::Query>(QStringLiteral("Q_RomaneioEnvioMonitoramentoViagem"));
    // Ravex's SOAP trip service, for the romaneios of the selected notes (key 1): a send after
    // the NF-e send, a cancellation after the NF-e cancellation.
    void enviarMonitoramentoRavex();
    void cancelarMonitoramentoRavex();
    data::Query& Q_RomaneioEnvioXMLMonitoramento = Own<data::Query>(QStringLiteral("Q_RomaneioEnvioXMLMonitoramento"));

    // Outside services around a send, a resolve and a cancellation
    // (U_eDoc_Gerenciador_ServicosExternos.cpp). Before a romaneio's send: the Supplier Pay
    // revalidation (raises: nothing is sent) and the card payments' check; after the
    // authority's answer: invoicing, boletos and capture. Each failure is one red line; the
    // note keeps its situation and its resolve tries the steps again.
    void servicosAntesEnvio();
    void servicosAposAutorizacao();
    // After a resolve: the same, then the Supplier Pay cancellation of each of `notas`.
    void servicosAposResolve(data::Query& notas);
    void validarPreAutorizacaoSupplierPay();
    void consultarPagamentoCartao();
    void enviarFaturamentoSupplierPay();
    void solicitarBoletosSupplierPay();
    void capturarPagamentoCartao();
    void enviarSafeTrace();
    // Only for a cancelled note registered at Supplier Pay; a failure raises, the note stays cancelled.
    void cancelarFaturamentoSupplierPay(double id_nota_fiscal);
    data::Query& Q_SupplierPayClientes = Own<data::Query>(QStringLiteral("Q_SupplierPayClientes"));
    data::Query& Q_SupplierNotaCancelamento = Own<data::Query>(QStringLiteral("Q_SupplierNotaCancelamento"));
    data::Query& Q_VendasCartao = Own<data::Query>(QStringLiteral("Q_VendasCartao"));
    data::Query& Q_HistoricoTransacaoCartao = Own<data::Query>(QStringLiteral("Q_HistoricoTransacaoCartao"));
    data::Query& Q_RomaneioXMLSafeTrace = Own<data::Query>(QStringLiteral("Q_RomaneioXMLSafeTrace"));

    void selecionarNotasRomaneio();
    void selecionarNotasOrdemCompra();
    int V_QtdeReentradaSelecionado = 0;

    // MDF-e of a romaneio or trip, and the MDF-e tab's ticks (U_eDoc_Gerenciador_MDFe.cpp)
    data::Query& Q_MDFeSelecionado = Own<data::Query>(QStringLiteral("Q_MDFeSelecionado"));
    data::Query& Q_VerificaFatVia_MDFe = Own<data::Query>(QStringLiteral("Q_VerificaFatVia_MDFe"));
    data::Query& Q_MDFeRomaneioViagem = Own<data::Query>(QStringLiteral("Q_MDFeRomaneioViagem"));
    // The MDF-e ticked on the MDF-e tab, under the selection key.
    data::Query* selecionarMDFe() override;
    void marcarTodosMDFe(int valor);
    void inverterSelecaoMDFe();
    // Shows the MDF-e tab when the romaneio's master romaneio or the trip has manifests.
    void verificarMDFeViagem(double sequencial_romaneio, double id_cte_viagem);
    void habilitaEdocViagem(double sequencial_romaneio, double id_cte_viagem);
    // The MDF-e entry's page, buttons and list (the manifests under key 16) with the issuer's
    // parameters and contingency reasons; false after its warning when there is none.
    bool abrirEntradaMDFe();
    // The same for the CT-e entry (the closed CT-e under key 15).
    bool abrirEntradaCTe();
    // The same for the trip entry (the CT-e of the trips under key 14).
    bool abrirEntradaViagem();
    // The note (id_cte 0) or the CT-e (id_nota_fiscal 0) is carried by an MDF-e neither in
    // typing nor cancelled; Q_MDFeDocumentos then stands on that MDF-e.
    bool documentoEmMDFe(double id_cte, double id_nota_fiscal);
    // "CONTINGENCIA" or "NORMAL": the CT-e side's mode at the document-manager server; in FS-DA
    // the environment label, the mode list's FS-DA entry and the reason box follow it
    // (U_eDoc_Gerenciador_CTe.cpp).
    QString retornaModoCTe();
    data::Query& Q_MDFeDocumentos = Own<data::Query>(QStringLiteral("Q_MDFeDocumentos"));

    // The situation writes of CT-e and MDF-e, each committing by itself
    // (U_eDoc_Gerenciador_CTeSituacao.cpp, U_eDoc_Gerenciador_MDFeSituacao.cpp).
    void setarSituacaoCTeProcessamento(int id_cte);
    void setarSituacaoCTeAutorizado(const edoc_control::TRetornoManager& retorno);
    void setarSituacaoCTeDigitacao(int id_cte);
    void setarSituacaoCTeDenegado(int id_cte);
    void setarSituacaoCTeCancelado(const QString& chave, const QString& tipo, const QString& dataCancelamento,
                                   const QString& xmlCancelamento, int id_cte);
    void gravarXmlCTe(const QStringList& lista, int id_cte);
    void aplicarSituacaoCTe(const edoc_control::TRetornoManager& retorno, bool resolvendo);
    void setarSituacaoMDFeProcessamento(int id_mdfe);
    void setarSituacaoMDFeAutorizado(const edoc_control::TRetornoManager& retorno);
    void setarSituacaoMDFeDenegado(int id_mdfe);
    void setarSituacaoMDFeCancelado(const QString& chave, const QString& xmlCancelamento, const QString& dataCancelamento,
                                    int id_mdfe);
    void setarSituacaoMDFeDigitacao(int id_mdfe);
    void setarSituacaoMDFeEncerrado(const edoc_control::TRetornoManager& retorno);
    void gravarXmlMDFe(const QStringList& xml, int id_mdfe);
    void aplicarSituacaoMDFe(const edoc_control::TRetornoManager& retorno, bool reenviaDigitacao);
    // "Resolve" of one CT-e or MDF-e (U_eDoc_Gerenciador_ResolveDFe.cpp): asked again, resolved
    // where it still waits, its answer applied (the carrier's XML kept, never replaced by
    // nothing; a rejection given up and typed again). An unknown outcome leaves it in
    // processing; only a definite refusal types it again. Its errors end in red; the result is
    // the answer read.
    U_NORVA::TRetornoManager resolverDocumentoDFe(TAbaRetorno familia, int id, const QString& chave);
    // The list of the visible tab read again with the processed documents ticked (the open
    // transaction rolled back first when asked).
    void reselecionarDocumentos(data::DataSet& processados, const QString& campoId, bool desfazTransacao);
    // The result line of a CT-e or MDF-e ("CTe", "MDFe"); `modoResumido` is the contingency
    // mode whose pending documents count as done.
    void exibirResultadoDFe(const QString& especie, const edoc_control::TRetornoManager& retorno,
                            const QString& modoResumido);

private:
    enum class Selecao { Todos, Nenhum, Inverte };
    void selecionar(Selecao s);
    void criarConsultasMDFe();
    void criarConsultasServicosExternos();
    void abrirSupplierPayClientes(int filtrarAutorizada);
    void criarEmailTransportadora();
    void marcaLinhas(data::Query& q, Selecao s, int limite);
    std::unique_ptr<TTransporteEdoc> transporte_;
};

// Shows the manager (null: none) to the boleto form, which reads its pages and writes into its
// progress box; the document-server form and the in-process one each have their place.
void RegistraGerenciadorBoletos(TF_eDoc_Gerenciador* gerenciador, bool servidor);
// The manager no longer shown to the boleto form, when it is the one shown.
void RetiraGerenciadorBoletos(TF_eDoc_Gerenciador* gerenciador);

// A new manager form of class F handed out as I: the last reference frees the form, unless
// the application went first.
template <class F, class I>
std::shared_ptr<I> CriarFormGerenciador()
{
    auto* form = ui::CreateForm<F>(&ui::application());
    QPointer<F> vivo(form);
    return std::shared_ptr<I>(form, [vivo](I*) {
        if (vivo) vivo->Free();
    });
}

}  // namespace edoc_manager
