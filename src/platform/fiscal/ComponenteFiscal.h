#pragma once
// The fiscal-document components the managers drive: NF-e, CT-e, MDF-e and NFC-e. They share
// their set-up: the configuration file, the company's CNPJ and state, its certificate, the
// operation mode and the environment.
//
// Configuration file (an ini file; a component reads the section of its kind: "NFe", "CTe",
// "MDFe" or "NFCe"; other sections and unknown keys are left alone, so the managers may keep
// their own keys in the same file):
//   Ambiente           1 production, 2 test ("homologação"); default 2
//   ModoOperacao       Normal, FS-DA, SCAN, EPEC, SVC-AN or SVC-RS; default Normal
//   DiretorioTemplates folder of the print templates; default empty
//   DiretorioXml       folder where the authorised XML files are written; default empty
//   CaBundle           PEM file of the authorities the tax authorities' servers are checked
//                      against; default empty: the system's store
//   TempoLimiteConexao connection time-out of a web-service call, in ms; default 10000
//   TempoLimite        whole time-out of a web-service call, in ms; default 30000
//   ArquivoServidores  a web-service address table replacing the compiled one (the format
//                      of dados/servidores_nfe.txt); default empty
// A key that is absent keeps the component's value; a value out of these lists is an error.
//
// The NF-e component converts a TX2 batch to the layout's XML, signs it, asks the service
// status, sends the batch and queries its receipt; the other exchanges are not part of these
// classes yet.

#include "platform/fiscal/Certificado.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace platform::fiscal {

class TTransporteSoap;
class TAssinadorNFe;

enum class TAmbiente { akProducao = 1, akHomologacao = 2 };
// moSVCSP and moNFF are the CT-e's: its São Paulo contingency service and the NFF mode, which
// goes to the normal services.
enum class TModoOperacao { moNormal, moFSDA, moSCAN, moEPEC, moSVCAN, moSVCRS, moSVCSP, moNFF };

// The state's code of the national layout ("SP" 35); any other text raises EFiscal.
int CodigoUF(const QString& uf);
// The state of an IBGE code (50: "MS"); EFiscal for a code no state has.
QString SiglaUF(int codigo);

// The word of a mode in the configuration file, and back (nullopt-free: an unknown word raises).
QString NomeModoOperacao(TModoOperacao m);
TModoOperacao ModoOperacaoDoNome(const QString& nome);

// Print settings of an auxiliary document.
struct TPrintSettings {
    QString LogotipoEmitente;
};

class TspdComponente {
public:
    virtual ~TspdComponente() = default;

    // Reads the component's section of the file; a missing or unreadable file, or a bad value,
    // raises EFiscal and leaves the settings as they were.
    void LoadConfig(const QString& Arquivo);

    // Whether the component refreshes its list of tax-authority addresses.
    bool AtualizarArquivoServidores = true;
    QString CNPJ;
    QString UF;
    QString CaminhoCertificado;
    QString SenhaCertificado;     // a secret: never shown or logged
    QString DiretorioTemplates;
    QString DiretorioXml;
    QString CaBundle;
    int TempoLimiteConexaoMs = 10000;
    int TempoLimiteMs = 30000;
    // The wait for the authority's reply once a request went out whole ("TempoLimiteResposta");
    // 0: the exchange's limit alone.
    int TempoLimiteRespostaMs = 0;
    QString ArquivoServidores;

    TModoOperacao ModoOperacao() const { return modo_; }
    void SetModoOperacao(TModoOperacao m) { modo_ = m; }
    TAmbiente Ambiente() const { return ambiente_; }
    void SetAmbiente(TAmbiente a) { ambiente_ = a; }

    // The real expiry of the company's certificate (UTC); errors of the file or the
    // password raise EFiscal. An expired certificate still gives its expiry.
    QDateTime VencimentoCertificado() const;
    // The certificate the documents are signed with: as above, and an expired
    // certificate is refused.
    TCertificado CarregarCertificado(const QDateTime& agora = QDateTime::currentDateTimeUtc()) const;

    // The section this kind reads: "NFe", "CTe", "MDFe" or "NFCe".
    virtual QString Secao() const = 0;

private:
    TModoOperacao modo_ = TModoOperacao::moNormal;
    TAmbiente ambiente_ = TAmbiente::akHomologacao;
};

class TspdNFe : public TspdComponente {
public:
    TspdNFe();
    ~TspdNFe() override;
    QString Secao() const override { return QStringLiteral("NFe"); }
    TPrintSettings DanfeSettings;

    // The status of the NF-e services of the company's state, environment and mode: the
    // reply (retConsStatServ) as XML text. The certificate is checked first (an expired one
    // is refused before any call); the connection is kept for the next call. Failures raise
    // EFiscal or platform::net::NetError.
    QString StatusDoServico();

    // The TX2 batch (one "INCLUIR" ... "SALVAR" per note) as the layout's enviNFe, unsigned.
    // Bad text raises EFiscal naming the line.
    QString ConverterLoteParaXml(const QString& ArquivoLoteTxt);
    // The batch XML with every infNFe signed by the company's certificate (an expired one is
    // refused first).
    QString AssinarNota(const QString& aXML);

    // The DANFE of one authorised note (aLoteNotas: its nfeProc XML), laid out by our own
    // engine: the template file and the third-party CNPJ are not used. Failures raise EFiscal.
    void ExportarDanfe(const QString& aNumLote, const QString& aLoteNotas, int aCnpjDeTerceiro,
                       const QString& aExportarParaArquivo, int aFormato, const QString& aArquivoModelo);
    void ImprimirDanfe(const QString& aNumLote, const QString& aLoteNotas, const QString& aNomeImpressora,
                       const QString& aArquivoModelo = {});
    void VisualizarDanfe(const QString& aNumLote, const QString& aLoteNotas, const QString& aArquivoModelo = {});

    // ---- correction letters and the e-mail of a note's files (CartaCorrecao.cpp, EmailNFe.cpp) ----
    // The correction letter (110110) as the note's event aSequenciaEvento: the reply text, its
    // retEnvEvento inside a root of its own (<retornoCCe>). The text is 15 to 1000 characters;
    // when registered, the procEventoNFe is written to DiretorioXml as <key>-cce.xml (when that
    // folder is set).
    QString EnviarCCe(const QString& aChave, const QString& aCorrecao, const QString& aDataHoraEvento,
                      const QString& aOrgao, const QString& aIdLote, int aSequenciaEvento, const QString& aFusoHorario);
    // The letter of an event file (procEventoNFe of a 110110 event, or its evento alone) as a
    // PDF laid out by our own engine. A text that is not such a letter raises EFiscal.
    void ExportarCCe(const QString& aXmlCCe, const QString& aArquivoPdf);
    enum class TUseTLS { utUseImplicitTLS, utUseRequireTLS, utNoTLSSupport };
    struct TEmailSettings {
        QString ServidorSmtp;
        int Porta = 587;
        bool Autenticacao = true;
        int TimeOut = 60000;           // ms
        int QtdeTentativas = 1;
        TUseTLS UseTLS = TUseTLS::utUseRequireTLS;
        QString EmailRemetente, Usuario;
        QString Senha;                 // a secret: never shown or logged
        QString EmailDestinatario, CC, CCo, Assunto, Mensagem;
    };
    TEmailSettings EmailSettings;
    // Mails the files (an empty name is left out) to EmailSettings' recipients; the server is
    // checked against CaBundle. Failures raise EFiscal naming the server, never the password.
    void EnviarNotaDestinatarioAnexos(const QString& aArquivoPdf, const QString& aArquivoXml,
                                      const QString& aOutroAnexo = {});
    // ---- end of correction letters ----

    // ---- events of a note and its situation query (Eventos.cpp) ----
    // One event of a note: envEvento 1.00 with one evento, its infEvento signed like the note.
    struct TEventoNFe {
        QString chNFe;                 // 44 digits
        QString tpEvento;              // "110111" cancellation, "110110" correction letter, ...
        int nSeqEvento = 1;
        QString dhEvento;              // "yyyy-mm-ddThh:mm:ss", with or without its offset
        QString fusoHorario;           // "-03:00": appended when dhEvento has no offset
        QString idLote = QStringLiteral("1");
        QString cOrgao;                // empty: the state of the key
        // The children of detEvento in order (name, text); the text is escaped here.
        std::vector<std::pair<QString, QString>> detEvento;
        // Groups of detEvento written by the caller (already escaped), after the pairs above.
        QByteArray detEventoXml;
        // Sent to the national environment's event service ("AN" in the address table) in
        // place of the state's.
        bool ambienteNacional = false;
        // The group the pairs above go in inside detEvento (the CT-e's "evCancCTe"); empty:
        // straight in detEvento.
        QString grupoDetEvento;
    };
    // How a layout writes an event and answers it: the NF-e's envEvento batch around its
    // evento, or one event as the root (the CT-e's eventoCTe).
    struct TLeiauteEvento {
        const char* ns;
        const char* versao;          // of the event and of its detEvento
        const char* raiz;            // "envEvento" (with idLote) or the event itself ("eventoCTe")
        const char* evento;          // the batch's element around infEvento; null: the root is the event
        const char* elementoChave;   // "chNFe", "chCTe"
        int digitosSequencia;        // of nSeqEvento in the Id
        int maximoSequencia;
        const char* verEvento;       // the version element after nSeqEvento; null: none
        const char* atributoDetalhe; // detEvento's version attribute: "versao", "versaoEvento"
        const char* retEvento;       // the reply's element of the event
        const char* proc;            // the signed event with its reply: "procEventoNFe", "procEventoCTe"
    };
    static const TLeiauteEvento LeiauteEventoNFe;
    struct TResultadoEvento {
        QString retEnvEvento;          // the authority's reply, as XML text of its own
        QString cStat, xMotivo, nProt, dhRegEvento;   // of the event's retEvento
        QString procEventoNFe;         // the signed event with its reply (the layout's proc); only when registered
        bool registrado() const;       // 135, 136 or 155
    };
    // Signs and sends the event to NFeRecepcaoEvento4 of the company's state (certificate
    // checked first) and reads the reply. Bad arguments raise EFiscal before any call;
    // failures raise EFiscal or platform::net::NetError.
    TResultadoEvento EnviarEvento(const TEventoNFe& evento);
    // The same for any layout's event: `enviar` posts the signed message to the layout's service
    // and gives back the reply.
    TResultadoEvento EnviarEvento(const TEventoNFe& evento, const TLeiauteEvento& leiaute,
                                  const std::function<QString(const QByteArray&)>& enviar);
    // The cancellation event (110111) of an authorised note: the reply text (retEnvEvento).
    // The justification is sent with its blanks and line breaks made single blanks, 15 to
    // 255 characters. When registered, the procEventoNFe is written to DiretorioXml as
    // <key>-caneve.xml (when that folder is set).
    QString CancelarNFeEvento(const QString& aNotaID, const QString& aNumProtocolo, const QString& aIdLote,
                              const QString& aFusoHorario, int aSequenciaEvento, const QString& aDataHoraEvento,
                              const QString& aJustificativa);
    // The situation of a note at NFeConsultaProtocolo4: retConsSitNFe as XML text, with its
    // protNFe and the procEventoNFe of its events. A note authorised or denied that this
    // component sent (its signed XML kept in DiretorioXmlDestinatario) is written as its
    // nfeProc file, as after the receipt.
    QString ConsultarNF(const QString& aNotaID);
    // The address, certificate and transport of one NF-e service of the company's state.
    QString chamarServicoNFe(const QString& servico, const char* wsdl, const char* operacao, const QByteArray& mensagem);
    // ---- end of events ----

    // ---- number-range voiding and the EPEC event (Inutilizacao.cpp) ----
    // Voids the numbers aNFIni..aNFFin of a series at NFeInutilizacao4 of the company's state:
    // inutNFe 4.00 with its infInut signed by the company's certificate; the reply
    // (retInutNFe) as XML text. aNotaID is not used (the request names no note). The year is
    // two digits, the CNPJ the issuer's (digits or masked), the justification 15 to 255
    // characters; a bad argument or an inverted range raises EFiscal before any call.
    QString InutilizarNF(const QString& aNotaID, const QString& aAno, const QString& aCNPJ, const QString& aModelo,
                         const QString& aSerie, const QString& aNFIni, const QString& aNFFin,
                         const QString& aJustificativa);
    // The EPEC of a signed note issued in emission form 4 (its NFe or enviNFe text): event
    // 110140 sent to the national environment's event service (cOrgao 91) with the note's
    // issue date, type, the issuer's IE, the recipient and the totals. The result as the
    // event's; when registered (136 or 135) the procEventoNFe is written to
    // DiretorioXmlDestinatario as <key>-epec.xml.
    TResultadoEvento EnviarEPEC(const QString& aXmlNota, const QString& aDataHoraEvento, const QString& aFusoHorario);
    // ---- end of voiding and EPEC ----

private:
    // The consumer-note component drives this engine for its events (EventosNFCe.cpp); its
    // services are those of the address table named with this prefix.
    friend class TspdNFCe;
    QString prefixoServicos_;
    // The CT-e component signs and calls through this engine too (ServicosCTe.cpp).
    friend class TspdCTe;
    friend class TspdMDFe;
    QString chamarServico(const QString& url, const char* wsdl, const char* operacao, const QByteArray& mensagem,
                          const QByteArray& dados);
    const TAssinadorNFe& assinador();

public:

    // ---- the batch send and its receipt (Autorizacao.cpp) ----
    // Where the XML of the notes given a final protocol appears, as key + "-nfe.xml" (the
    // nfeProc: the signed note with its protocol): DiretorioXml, or "NFe/XmlDestinatario" in
    // the temporary folder when that is empty.
    QString DiretorioXmlDestinatario() const;
    // Sends the signed batch (enviNFe, its idLote set to aNumLote) to NFeAutorizacao4: the
    // reply (retEnviNFe) as XML text. A batch of one note asks for the synchronous answer
    // (indSinc 1: cStat 104 and the note's protNFe in the reply, or 103 when the authority
    // processes it later), several notes the asynchronous one (103 and a receipt). The signed notes are kept, in memory and as
    // <key>-nfe-assinada.xml in DiretorioXmlDestinatario, for their nfeProc; a note answered
    // at once is written as its nfeProc file. Failures raise EFiscal or platform::net::NetError.
    QString EnviarNF(const QString& aNumLote, const QString& aLoteNotas);
    // Queries the receipt at NFeRetAutorizacao4: the reply (retConsReciNFe) as XML text. Each
    // note of a processed batch that was authorised or denied, and that this component sent,
    // is written as its nfeProc file: the signed note and the protocol, each as its text came.
    QString ConsultarRecibo(const QString& aNumRecibo);
    // Why the last send or query could not write a note's nfeProc file (the reply was still
    // returned, the signed note kept for a later query); empty when nothing failed.
    QString UltimoErroXml() const { return erroXml_; }

private:
    void gravarNfeProc(const QByteArray& retorno);
    QString erroXml_;
    QHash<QString, QByteArray> notasEnviadas_;   // key -> the signed NFe element
    // ---- end of the batch send ----

private:
    // The client certificate of the last call, read again when the file or password changes.
    const TCertificadoPem& certificadoCliente();

    std::unique_ptr<TTransporteSoap> transporte_;
    struct Cache;
    std::unique_ptr<Cache> cache_;
    struct Convertido;
    std::unique_ptr<Convertido> convertido_;
};

class TspdCTe : public TspdComponente {
public:
    TspdCTe();
    ~TspdCTe() override;
    QString Secao() const override { return QStringLiteral("CTe"); }
    TPrintSettings DacteSettings;

    // ---- the CT-e 4.00 services (ServicosCTe.cpp), through the NF-e's engine ----
    // One CT-e of TX2 text ("Formato=tx2" and one "incluirCTe" block) as its CTe XML, unsigned;
    // a CT-e OS (mod_10 67) as its CTeOS XML.
    QString GerarXMLporTX2(const QString& aTx2);
    // The CTe with its infCte signed by the company's certificate (an expired one is refused).
    QString AssinarCT(const QString& aXML);
    // Sends one signed CT-e to CTeRecepcaoSincV4 (gzip-compressed, Base64, in cteDadosMsg):
    // the reply (retCTe) as XML text; a CT-e OS goes to CTeRecepcaoOSV4 the same way (retCTeOS).
    // The signed CT-e is kept, in memory and as <key>-cte-assinado.xml in
    // DiretorioXmlTomadorServico, until its final protocol comes (this reply or the query's);
    // then the cteProc (cteOSProc) is written there as <key>-cte.xml.
    QString EnviarCTSincrono(const QString& aXML);
    // The situation of a CT-e at CTeConsultaV4: retConsSitCTe as XML text; an authorised or
    // denied CT-e this component sent is written as its cteProc file, as after the send.
    QString ConsultarCT(const QString& aChave);
    // The status of the CT-e services of the company's state (retConsStatServCTe).
    QString StatusDoServico();
    // The cancellation event (110111) of an authorised CT-e at CTeRecepcaoEventoV4: eventoCTe
    // 4.00 with its infEvento signed like the CT-e; the reply (retEventoCTe) as XML text.
    // aDataHoraEvento is "yyyy-mm-ddThh:mm:ss" with the state's offset; the protocol has 15
    // digits, the justification (blanks and line breaks made single blanks) 15 to 255
    // characters; a bad argument raises EFiscal before any call. When registered, the
    // procEventoCTe is written to DiretorioXmlTomadorServico as <key>-caneve.xml.
    QString CancelarCTEvento(const QString& aChave, const QString& aNumProtocolo, const QString& aSequenciaEvento,
                             const QString& aDataHoraEvento, const QString& aJustificativa);
    // Where the cteProc files appear: DiretorioXml, or "CTe/XmlTomador" in the module's
    // private folder when that is empty.
    QString DiretorioXmlTomadorServico() const;
    // Why the last send or query could not write a CT-e's file; empty when nothing failed.
    QString UltimoErroXml() const { return erroXml_; }

    // The DACTE of one authorised CT-e (aXML: its cteProc), laid out by our own engine: the
    // template file is not used and aFormato 1 (PDF) is the only one. Failures raise EFiscal
    // with the cause; nothing is written on failure.
    void ExportarDACTEParaPDF(const QString& aXML, const QString& aArquivoModelo, int aFormato, const QString& aArquivo);
    void ImprimirDACTE(const QString& aXML, const QString& aArquivoModelo, const QString& aNomeImpressora);
    void VisualizarDACTE(const QString& aXML, const QString& aArquivoModelo = {});

    // The CT-e's XML and DACTE files mailed to EmailSettings' recipient through the company's
    // server, the settings as the NF-e component's. Failures raise EFiscal naming the server,
    // never the password.
    TspdNFe::TEmailSettings EmailSettings;
    void EnviarConhecimentoTomadorAnexos(const QString& aArquivoXml, const QString& aArquivoPdf);

private:
    TspdNFe& motor();
    QString chamar(const QString& servico, const char* wsdl, const char* operacao, const QByteArray& mensagem);
    void gravarCteProc(const QByteArray& retorno);
    std::unique_ptr<TspdNFe> motor_;
    QHash<QString, QByteArray> enviados_;   // key -> the signed CTe element
    QString erroXml_;
};

class TspdMDFe : public TspdComponente {
public:
    QString Secao() const override { return QStringLiteral("MDFe"); }
    TPrintSettings DAMDFESettings;

    // The DAMDFE of one authorised MDF-e (aXML: its mdfeProc) as a PDF file, laid out by our
    // own engine: the template file is not used. Failures raise EFiscal with the cause;
    // nothing is written on failure.
    void ExportarMDFe(const QString& aXML, const QString& aArquivo);
    void ImprimirMDFe(const QString& aXML, const QString& aArquivoModelo, const QString& aNomeImpressora);
    void VisualizarMDFe(const QString& aXML);

    // ---- the MDF-e 3.00 services (ServicosMDFe.cpp), through the NF-e's engine ----
    TspdMDFe();
    ~TspdMDFe() override;
    // One MDF-e of TX2 text as its MDFe XML, unsigned (ConverterTx2ParaXmlMDFe).
    QString ConverterTx2ParaXml(const QString& aTx2);
    // The MDFe with its infMDFe signed by the company's certificate (an expired one is refused).
    QString AssinarMDFe(const QString& aXML);
    // Sends one signed MDF-e to MDFeRecepcaoSinc (gzip-compressed, Base64, in mdfeDadosMsg): the
    // reply (retMDFe) as XML text. The signed MDF-e is kept, in memory and as
    // <key>-mdfe-assinado.xml in DiretorioXmlDestinatario, until its final protocol comes (this
    // reply or the query's); then the mdfeProc is written there as <key>-mdfe.xml.
    QString EnviarMDFeSincrono(const QString& aXML);
    // The situation of an MDF-e at MDFeConsulta: retConsSitMDFe as XML text (100 authorised,
    // 101 cancelled, 132 closed, with the events' procEventoMDFe); an authorised MDF-e this
    // component sent is written as its mdfeProc file, as after the send.
    QString ConsultarMDFe(const QString& aChave);
    // The cancellation event (110111) at MDFeRecepcaoEvento: the reply (retEventoMDFe) as XML
    // text. The protocol has 15 digits, the justification 15 to 255 characters (blanks and line
    // breaks made single blanks), the date "yyyy-mm-ddThh:mm:ss" with its offset or followed by
    // aFusoHorario; a bad argument raises EFiscal before any call.
    QString CancelarMDFe(const QString& aChave, const QString& aNumProtocolo, const QString& aFusoHorario,
                         int aSequenciaEvento, const QString& aDataHoraEvento, const QString& aJustificativa);
    // The closing event (110112): the closing date ("yyyy-mm-dd"), state (IBGE code, 2 digits)
    // and municipality (IBGE code, 7 digits); aIndEncPorTerceiro "1" when someone other than the
    // issuer closes it, empty otherwise. Replies and checks as the cancellation's.
    QString EncerrarMDFe(const QString& aChave, const QString& aNumProtocolo, const QString& aIndEncPorTerceiro,
                         const QString& aFusoHorario, const QString& aCodigoMunicipio, const QString& aCodigoUF,
                         const QString& aDataEncerramento, int aSequenciaEvento, const QString& aDataHoraEvento);
    // The driver inclusion event (110114): the driver's name (2 to 60 characters, blanks made
    // single) and CPF (11 digits and their check digits). Replies and checks as the
    // cancellation's; the sequence is that of this event type for the manifest (the authority
    // refuses a sequence already registered).
    QString IncluirCondutorMDFe(const QString& aChave, const QString& aNumProtocolo, const QString& aFusoHorario,
                                int aSequenciaEvento, const QString& aDataHoraEvento, const QString& aNomeCondutor,
                                const QString& aCPFCondutor);
    // The status of the MDF-e services (retConsStatServMDFe).
    QString StatusDoServicoMDFe();
    QString StatusDoServico() { return StatusDoServicoMDFe(); }
    // Where the mdfeProc files appear: DiretorioXml, or "MDFe/XmlDestinatario" in the module's
    // private folder when that is empty.
    QString DiretorioXmlDestinatario() const;
    // Why the last send or query could not write an MDF-e's file; empty when nothing failed.
    QString UltimoErroXml() const { return erroXml_; }

    // The manifest's XML and DAMDFE files mailed through the company's server: the settings as
    // the NF-e component's, the recipient aEmail (EmailSettings' when empty). Failures raise
    // EFiscal naming the server, never the password.
    TspdNFe::TEmailSettings EmailSettings;
    void EnviaEmailXMLMDFe(const QString& aArquivoXml, const QString& aArquivoPdf, const QString& aEmail);

private:
    TspdNFe& motor();
    QString chamar(const QString& servico, const char* wsdl, const char* operacao, const QByteArray& mensagem);
    QString evento(const QString& aChave, const QString& tpEvento, int nSeq, const QString& dhEvento,
                   const QString& fuso, const QByteArray& detalhe);
    void gravarMdfeProc(const QByteArray& retorno);
    std::unique_ptr<TspdNFe> motor_;
    QHash<QString, QByteArray> enviados_;   // key -> the signed MDFe element
    QString erroXml_;
    // ---- end of the MDF-e services ----
};

// The files (an empty name is left out) mailed with the settings given, the server checked
// against the component's CaBundle; what the NF-e, CT-e and MDF-e components' e-mails share.
void EnviarEmailComAnexos(const TspdComponente& componente, const TspdNFe::TEmailSettings& s,
                          std::initializer_list<QString> arquivos);

class TspdNFCe : public TspdComponente {
public:
    QString Secao() const override { return QStringLiteral("NFCe"); }
    TPrintSettings DanfceSettings;

    // The DANFCE of one authorised note (its nfeProc XML) on an 80 mm roll, by our own
    // engine: the template file is not used. Failures raise EFiscal.
    void ExportarDanfce(const QString& aNumLote, const QString& aLoteNotas, const QString& aExportarParaArquivo,
                        int aFormato, const QString& aArquivoModelo);
    void ImprimirDanfce(const QString& aNumLote, const QString& aLoteNotas, const QString& aNomeImpressora,
                        const QString& aArquivoModelo = {});
    void VisualizarDanfce(const QString& aNumLote, const QString& aLoteNotas, const QString& aArquivoModelo = {});

    // ---- cancellation and situation query of a consumer note (EventosNFCe.cpp) ----
    // The NF-e's cancellation event (110111) and situation query for a note of model 65: the
    // same arguments, replies, checks and "-caneve.xml" file as TspdNFe::CancelarNFeEvento
    // and TspdNFe::ConsultarNF, sent by the NF-e engine with this component's settings to
    // the consumer-note services of the address table ("NFCe/RecepcaoEvento" and
    // "NFCe/NfeConsultaProtocolo").
    TspdNFCe();
    ~TspdNFCe() override;
    QString CancelarNF(const QString& aNotaID, const QString& aNumProtocolo, const QString& aIdLote,
                       const QString& aFusoHorario, int aSequenciaEvento, const QString& aDataHoraEvento,
                       const QString& aJustificativa);
    QString ConsultarNF(const QString& aNotaID);
    // The consumer-note authorisation's service status ("NFCe/NfeStatusServico"): the NF-e's
    // consStatServ reply.
    QString StatusDoServico();

private:
    // The engine, given this component's settings before each call.
    TspdNFe& motor();
    std::unique_ptr<TspdNFe> motor_;
    // ---- end of the consumer note's cancellation ----
};

}  // namespace platform::fiscal
