#pragma once
// The payment-modality form of a title: one payment instruction (a row of the title detail's
// Q_Titulo_Modalidade) for the company's electronic-payment file. One tab per paying bank, of
// which only the row's bank shows; inside it one sub-tab per family of payment forms, arranged
// for the row's payment-form code by ConfiguraTelaModalidade (U_Titulo_Pagar_Detalhe_Modalidade_Tela.cpp).
// The PIX key fields and their checks are in U_Titulo_Pagar_Detalhe_Modalidade_Pix.cpp; the
// row's own rules (defaults, checks before a post) belong to the title detail, whichever way
// the row is edited. Boleto and utility codes and the serial reader are in
// U_Titulo_Pagar_Detalhe_Modalidade_CodBar.cpp and _Leitor.cpp.

#include "framework/C_DetailGrid2.h"

#include "platform/data/Query.h"
#include "platform/serial/ComPort.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace payables {

class TF_Titulo_Pagar_Detalhe;
class TF_Titulo_Pagar_Detalhe_Modalidade;

// ---- PIX keys ----

// The key types, in the order of every key-type group: index 0 "01" Telefone ... 4 "05".
QString ValorTipoChavePix(int Indice);
// -1 for a value that is no key type (or none).
int IndiceTipoChavePix(const QString& Valor);
// How many characters a key of the type may have (40 without a type).
int LimiteChavePix(int Indice);
// A character typed into the key: phone and CPF/CNPJ keys take digits and backspace only.
bool AceitaTeclaChavePix(int Indice, QChar Tecla);

// A key checked against its type as the central bank writes keys. Valida false: Mensagem holds
// the refusal's two lines; Chave is the key as it is stored (trimmed, punctuation of a
// document or phone dropped; e-mail and random keys in lower case, others in upper case).
struct TChavePix {
    bool Valida = true;
    QString Chave;
    QString Mensagem;
};
TChavePix VerificaChavePix(int Indice, const QString& Chave);
// The CRC-16/CCITT-FALSE of a BR code's characters, as its field 63 carries it.
quint16 Crc16BRCode(const QByteArray& Dados);
// Empty when a pasted BR code is sound (or empty), else the refusal: its CRC field must close
// it and agree with every character before it.
QString VerificaBRCode(const QString& Codigo);

// ---- boleto and utility codes ----

// The 44-digit bar code of a boleto's 47-digit typed line: characters 1-3, 4, 33, 34-47,
// 5-9, 11-20 and 22-31 of the line. Nothing is checked.
QString LinhaDigitavelParaCodigoBarras(const QString& Linha);
// A boleto's 47-digit typed line as it is printed: "AAABC.CCCCX DDDDD.DDDDDY EEEEE.EEEEEZ K
// UUUUVVVVVVVVVV"; anything else as it stands.
QString LinhaDigitavelAgrupada(const QString& Linha);
// The typed line of a 44-digit boleto bar code, each of its three fields with its digit;
// empty for anything that is not 44 digits.
QString CodigoBarrasParaLinhaDigitavel(const QString& Codigo);

// What a boleto's code says of itself. Valido: 44 digits (the bar code or the line turned
// into it) whose general digit agrees; a utility code (first digit 8) is no boleto.
struct TCodBarBoleto {
    bool Valido = false;
    QString codigoBarra;
    int Banco = 0;
    QString Moeda;
    int Fator = 0;
    QDate DataVencimento;   // the date the factor names around Hoje; none for the factor 0
    double Valor = 0;       // 0: the payer states the amount
    QString CampoLivre;
};
TCodBarBoleto LeCodBarBoleto(const QString& Codigo, const QDate& Hoje);

// A utility or tax code cut into its typed-line blocks, its value and due date.
struct TCodBarFEBRABAN {
    QString codigoBarra;
    QString linhaDigitavelBloco1, linhaDigitavelBloco2, linhaDigitavelBloco3, linhaDigitavelBloco4;
    QDate DataVencimento;   // none when the free field holds no date from Emissao on
    double Valor = 0;       // 0 as well when the code carries a reference, not an amount
    bool ValorReferencia = false;
};
// A code as typed or pasted, without the blanks, dots and dashes it is printed with.
QString LimpaCodigoDigitado(const QString& Texto);
// Room in a boleto edit for a typed line pasted as printed ("00190.00009 01234.567897 ...").
inline constexpr int kLimiteCodigoDigitado = 64;
// Empty when the code is sound, else the refusal's message; Emissao is the title's emission
// date, before which a date in the free field is no due date. Taken: 44 digits beginning with
// 8 (or the 48 of its typed line, each block's digit checked), printed separators aside.
QString DecompoeCodBarFEBRABAN(const QString& Codigo, const QDate& Emissao, TCodBarFEBRABAN& Resultado);
bool PossuiVencimentoCodBarFEBRABAN(const QString& Codigo, const QDate& Emissao);
// One typed block of a utility code checked with the modulus Bloco1 names; empty when sound.
// Returns the warning of a block of the wrong length or typed before block 1 first (Aviso
// true), or the error of a wrong check digit.
QString VerificaBlocoFEBRABAN(const QString& Bloco, const QString& Bloco1, bool& Aviso);
// The 44-digit code of the four typed blocks (each one's first 11 characters); empty unless
// they hold 48 characters together.
QString BlocosParaCodBarFEBRABAN(const QStringList& Blocos);

// ---- tax payments ----

// A GPS payment code, its official name and the document that identifies the contributor.
struct TCodigoGPS {
    int codigo;
    const char* descricao;
    const char* tipoDocumento;
};
const std::vector<TCodigoGPS>& CodigosGPS();
// The codes as the searches list them: "Código", "Descrição", "Tipo documento".
QString SqlCodigosGPS();

// ---- payment forms ----

// The texts of a built-in list of payment forms in their order (Cnab240: Bradesco's CNAB 240
// list), empty for a bank without one; the code the item at Indice stores.
QStringList TextosFormaLancamento(double Banco, bool Cnab240);
QString CodigoFormaLancamento(double Banco, bool Cnab240, int Indice);
// The lists of HSBC (399) and of Bradesco's Pagfor layout (237), whose handlers choose their
// own pages.
QStringList TextosFormaLancamentoPropria(double Banco);

// ---- the form ----

// What one bank tab holds that the arrangement works on. The controls carry the names the
// arrangement speaks of (pnlFavorecidoBB, TabTributoItau...), so they are found by name too.
struct TBancoModalidade;
struct TAbaBanco {
    // What the bank is (Bradesco: the CNAB 240 layout): its entry in the table of banks.
    const TBancoModalidade* descritor = nullptr;
    bool chequeNoCredito = false;   // the credit page is captioned for a cheque
    QString sufixo;
    platform::ui::TabSheet* aba = nullptr;
    platform::ui::PageControl* paginas = nullptr;
    platform::ui::TabSheet* credito = nullptr;   // account credit
    platform::ui::TabSheet* boleto = nullptr;    // settlement of boletos
    platform::ui::TabSheet* tributo = nullptr;   // tax without bar code
    platform::ui::TabSheet* ipva = nullptr;      // vehicle taxes
    platform::ui::TabSheet* contas = nullptr;    // utility and tax payments with bar code
    platform::ui::Panel* favorecido = nullptr;
    platform::ui::Panel* dadosFavorecido = nullptr;
    platform::ui::DBRadioGroup* tipoPessoa = nullptr;
    platform::ui::DBEdit* bancoFornecedor = nullptr;
    platform::ui::DBEdit* agencia = nullptr;
    platform::ui::DBEdit* digitoAgencia = nullptr;
    platform::ui::DBEdit* conta = nullptr;
    platform::ui::DBEdit* digitoConta = nullptr;
    platform::ui::Label* rotulosConta[4] = {};
    platform::ui::DBRadioGroup* tipoServico = nullptr;      // rgTipoServico<sufixo>
    platform::ui::DBRadioGroup* tipoServicoDup = nullptr;   // rgTipoServicoDup<sufixo>
    platform::ui::DBRadioGroup* camaraCompensacao = nullptr;
    platform::ui::Edit* codigoBarras = nullptr;             // edtCodBar<sufixo>
    platform::ui::RadioGroup* tipoLayout = nullptr;         // rgTipoLayout<sufixo>
    platform::ui::DBCheckBox* pagamentoFgts = nullptr;      // ckPagFGTS<sufixo>
    // Tax panels by the word the arrangement uses: "Exercicio", "Parcela", "Receita",
    // "Outras", "IE", "Divida", "Servico", "FGTS", "Honorario", "Codigo", "Referencia", "Documento".
    std::map<QString, platform::ui::Panel*> paineisTributo;
    platform::ui::Label* lblExercicio = nullptr;
    platform::ui::Label* lblReferencia = nullptr;
    platform::ui::DBEdit* dbeReferencia = nullptr;
    platform::ui::SpeedButton* psqBancoCredito = nullptr;   // psqBancoBB1 and the like
};

// A sub-tab that takes a boleto's code: its edit, layout choice and label, the payment forms
// whose codes are checked, and where the code's due date and amount are shown.
struct TAbaCodBar {
    QString sufixo;         // of the names of its bank and bar-code type controls
    int topoLeiaute = 0;    // where they stand on the sheet
    double banco = 0;
    bool cnab240 = false;   // Bradesco: the CNAB 240 tab rather than the Pagfor one
    platform::ui::TabSheet* aba = nullptr;
    platform::ui::Edit* edit = nullptr;
    platform::ui::RadioGroup* layout = nullptr;
    platform::ui::Label* rotulo = nullptr;
    QStringList codigos;    // the payment forms whose codes are checked
    bool trimText = false;  // Citibank trims before its Enter tests
    platform::ui::DBEdit* vencimento = nullptr;
    platform::ui::DBEdit* valor = nullptr;
    // The issuing bank with its name, the bar-code type whose positions cut the code, and the
    // field grid with the edit of its current field's value.
    platform::ui::DBEdit* bancoFornecedor = nullptr;
    platform::ui::SpeedButton* psqBanco = nullptr;
    platform::ui::Label* nomeBanco = nullptr;
    platform::ui::DBEdit* tipoCodBar = nullptr;
    platform::ui::SpeedButton* psqTipoCodBar = nullptr;
    platform::ui::Label* nomeTipoCodBar = nullptr;
    platform::ui::DataGridView* grid = nullptr;
    platform::ui::DBEdit* campoBoleto = nullptr;
    bool listaFixa = true;      // the built-in lists' tabs keep a label whose lookup fails
    QString contidoEm;          // database-list banks: the code must occur in this text
    bool exigeBanco = false;    // no code without the issuing bank
    bool f3SoHabilitado = true; // F3 in the bank edit only while it is enabled
};

// A "Contas e Tributos com Código de Barras" sub-tab: the utility code, its four typed
// blocks, due date, payment date and value, and the layout choice.
struct TAbaContas {
    double banco = 0;
    platform::ui::TabSheet* aba = nullptr;
    platform::ui::DBEdit* codigo = nullptr;
    platform::ui::DBEdit* blocos[4] = {};
    platform::ui::DBEdit* vencimento = nullptr;
    platform::ui::DBEdit* pagamento = nullptr;
    platform::ui::DBEdit* valor = nullptr;
    platform::ui::RadioGroup* layout = nullptr;
};

// A bank whose payment forms come from the database (Banrisul, Safra, Sofisa, Sicoob): its
// list, favoured party and the pages its codes show.
struct TAbaLista {
    double banco = 0;
    QString nome;   // "Banrisul", "Safra", "Sofisa", "Sicoob"
    platform::ui::TabSheet* aba = nullptr;
    platform::ui::DBLookupComboBox* formas = nullptr;
    platform::ui::Panel* favorecido = nullptr;
    platform::ui::PageControl* paginas = nullptr;
    platform::ui::TabSheet* conta = nullptr;     // account credit
    platform::ui::TabSheet* titulo = nullptr;    // title liquidation
    platform::ui::TabSheet* contas = nullptr;    // bills and taxes with bar code (not Safra)
    platform::ui::TabSheet* tributo = nullptr;   // taxes (not Safra)
    platform::ui::Panel* pnlCompensacao = nullptr;
    platform::ui::DBRadioGroup* compensacao = nullptr;
    platform::ui::DBEdit* bancoFornecedor = nullptr;
    platform::ui::DBEdit* agencia = nullptr;
    platform::ui::DBEdit* digitoAgencia = nullptr;
    platform::ui::DBEdit* conta_ = nullptr;
    platform::ui::DBEdit* digitoConta = nullptr;
    platform::ui::SpeedButton* psqBanco = nullptr;
    platform::ui::DBEdit* bancoFornecedorTT = nullptr;   // the issuing bank of a boleto
    platform::ui::Label* nomeBancoTT = nullptr;
    platform::ui::Label* nomeTipoCodBar = nullptr;
    platform::ui::Edit* codBarLivre = nullptr;
    platform::ui::RadioGroup* layoutTributos = nullptr;
    platform::ui::Label* lblExercicio = nullptr;
    platform::ui::DBEdit* exercicio = nullptr;
    std::vector<QWidget*> referencia;   // reference number and INSS payment code: label, edit, search, description
};

class TF_Titulo_Pagar_Detalhe_Modalidade : public framework::TF_DetailGrid2 {
    Q_OBJECT
public:
    explicit TF_Titulo_Pagar_Detalhe_Modalidade(QObject* owner = nullptr);

    // State of the form.
    QString leiaute_pagfor;
    double NovoCodBanco = 0;
    QString V_ModalidadePagamento;
    QString SQL_TipoDocUnb, SQL_FilialCitiBank, SQL_Boleto;

    platform::ui::LangComponent* siLang_F_Titulo_Pagar_Detalhe_Modalidade = nullptr;

    // Header: the paying bank, the payment form, the value.
    platform::ui::Panel* pnlCabecalho = nullptr;
    platform::ui::DBEdit* DBEdit2 = nullptr;              // modality bank
    platform::ui::DBText* DBTextBancoModalidade = nullptr;
    platform::ui::DBEdit* dbeFormaLancamento = nullptr;   // payment-form code
    platform::ui::DBText* DBTextFormaLancamento = nullptr;
    platform::ui::DBEdit* DBEditValor = nullptr;
    platform::ui::SpeedButton* B_AtualizaCadForn = nullptr;
    platform::ui::SpeedButton* B_Leitor = nullptr;

    platform::ui::PageControl* PageControl1 = nullptr;
    TAbaBanco BB, Santander, Itau, Real, Unb, Ctb, Bradesco;
    // The banks whose payment forms are built into the form, each once.
    std::vector<TAbaBanco*> AbasBanco;
    std::vector<TAbaLista*> AbasLista;   // the banks whose payment forms come from the database
    TAbaBanco* AbaBancoModalidade();
    // Every bank the form knows, each once, with what sets it apart (U_Titulo_Pagar_Detalhe_Modalidade_Bancos.cpp).
    static const std::vector<TBancoModalidade>& Bancos();
    static const TBancoModalidade* Banco(double Codigo);
    platform::ui::TabSheet* tabBanrisul = nullptr;
    platform::ui::TabSheet* TabBradesco = nullptr;   // the Pagfor layout
    platform::ui::TabSheet* TabHSBC = nullptr;
    platform::ui::TabSheet* tabSafra = nullptr;
    platform::ui::TabSheet* tabSofisa = nullptr;
    platform::ui::TabSheet* TbSSicoob = nullptr;
    platform::ui::Panel* pnlObservacao = nullptr;
    platform::ui::Panel* pnlTipoServPagBB = nullptr;
    platform::ui::Panel* pnlPagadorItau = nullptr;
    platform::ui::Panel* pnlParcelaIpvaReal = nullptr;
    platform::ui::Panel* pnlFilialCCCtb = nullptr;
    platform::ui::SpeedButton* psqBancoSantander1 = nullptr;
    platform::ui::SpeedButton* psqBancoReal1 = nullptr;
    platform::ui::SpeedButton* psqCodPagGPSUnb = nullptr;

    // Bradesco Pagfor.
    platform::ui::PageControl* PageControl2 = nullptr;
    platform::ui::TabSheet* TabSheet_cc = nullptr;
    platform::ui::TabSheet* TabSheet_doc = nullptr;
    platform::ui::TabSheet* TabSheet_terceiro = nullptr;
    platform::ui::TabSheet* TabSheet_ChequeOp = nullptr;
    platform::ui::TabSheet* TabDDA = nullptr;
    platform::ui::Panel* Panel14 = nullptr;
    platform::ui::DBEdit* DBEdit19 = nullptr;   // supplier bank
    platform::ui::Edit* ed_Codigo_Barra = nullptr;
    platform::ui::RadioGroup* rg_Linha_Barra = nullptr;
    // HSBC.
    platform::ui::PageControl* PageControl3 = nullptr;
    platform::ui::TabSheet* TabSheet1 = nullptr;
    platform::ui::TabSheet* TabSheet2 = nullptr;

    // PIX of Bradesco CNAB 240.
    platform::ui::TabSheet* TabPix = nullptr;
    platform::ui::DBRadioGroup* cxDBRG_tipo_chave_pix = nullptr;
    platform::ui::DBMemo* DBM_chave_pix = nullptr;
    platform::ui::DBMemo* DBM_pix_qrcode = nullptr;
    platform::ui::DBRadioGroup* cxDBRG_tipo_do_pagamento = nullptr;
    // PIX of Itau.
    platform::ui::TabSheet* tbPIX = nullptr;
    platform::ui::DBRadioGroup* cxTipoChave = nullptr;
    platform::ui::DBMemo* memoChave = nullptr;
    platform::ui::DBMemo* memoQRCode = nullptr;
    platform::ui::DBRadioGroup* cxDBRG_itau_pix = nullptr;
    // PIX of Sofisa and Banrisul.
    platform::ui::PageControl* pgcSofisaTipoDocumentos = nullptr;
    platform::ui::TabSheet* tabSofisaPIX = nullptr;
    platform::ui::DBRadioGroup* ckb_Sofisa_tipo_chave_pix = nullptr;
    platform::ui::DBMemo* edt_Sofisa_chave_pix = nullptr;
    platform::ui::DBMemo* edt_sofisa_pix_qrcode = nullptr;
    platform::ui::Panel* pnlBanrisulPix = nullptr;
    platform::ui::DBRadioGroup* ckb_Banrisul_tipo_chave_pix = nullptr;
    platform::ui::DBMemo* edt_Banrisul_chave_pix = nullptr;
    platform::ui::DBRadioGroup* rgpBanrisulCamaraCompensacao = nullptr;
    platform::ui::DBEdit* edtBanrisulAgencia = nullptr;
    platform::ui::DBEdit* edtBanrisulBanco = nullptr;
    platform::ui::DBEdit* edtBanrisulDigitoAgencia = nullptr;
    platform::ui::DBEdit* edtBanrisulConta = nullptr;
    platform::ui::DBEdit* edtBanrisulDigitoConta = nullptr;
    platform::ui::SpeedButton* btnBanrisulBancoFornecedor = nullptr;

    // The banks whose payment forms come from the database, and those lists for the row's bank.
    TAbaLista Banrisul, Safra, Sofisa, Sicoob;
    platform::data::Query Q_ModalidadePagFor, Q_FinalidadeDocPagto, Q_CompTipoServicoPagto, Q_FinalidadeTedPagto;
    platform::data::DataSource DS_ModalidadePagFor;
    platform::ui::DBRadioGroup* ckb_sofisa_tipo_do_pagamento = nullptr;
    platform::ui::DBRadioGroup* rgSafraTipoDocumento = nullptr;
    platform::ui::DBRadioGroup* rgSafraCodigoOcorrencia = nullptr;
    platform::ui::DBRadioGroup* rgSafraTipoDocumentoTT = nullptr;
    platform::ui::DBRadioGroup* rgSafraCodigoOcorrenciaTT = nullptr;
    void AbreListasModalidadeBanco();
    // HSBC's and Bradesco Pagfor's lists, chosen with the mouse only.
    platform::ui::DBComboBox* DBComboBox1 = nullptr;
    platform::ui::DBComboBox* DBComboBox2 = nullptr;
    void DBComboBox1Change(QObject* Sender);
    void DBComboBox2Change(QObject* Sender);
    // The small handlers of the Pagfor, HSBC and Sicoob pages: supplier banks, the DOC/TED
    // and DDA pages, the favoured party, the clear buttons.
    platform::ui::DBEdit* DBEdit6 = nullptr;     // HSBC credit: supplier bank
    platform::ui::DBEdit* DBEdit26 = nullptr;    // Pagfor DOC: supplier bank
    platform::ui::DBEdit* DBEdit115 = nullptr;   // Pagfor DDA: supplier bank
    platform::ui::Panel* pnlParticularesDDA = nullptr;
    platform::ui::DBRadioGroup* VelmarRadioGroup2 = nullptr;   // Tipo DOC/TED
    platform::ui::DBRadioGroup* VelmarRadioGroup3 = nullptr;   // Finalidade of the row
    platform::ui::DBRadioGroup* VelmarRadioGroup4 = nullptr;   // Finalidade of the title
    platform::ui::DBRadioGroup* VelmarDBRadioGroup1 = nullptr; // Tipo Conta
    platform::ui::DBEdit* VelmarDBDateTimeEdit4 = nullptr;     // Hora Consulta Saldo
    platform::ui::DBRadioGroup* cxDBRadioGroup10 = nullptr;    // DDA: account type
    platform::ui::DBRadioGroup* cxDBRadioGroup18 = nullptr;    // DDA: document type
    void DBEdit6Exit(QObject* Sender);
    void DBEdit19Exit(QObject* Sender);
    void DBEdit115Exit(QObject* Sender);
    void VelmarRadioGroup2Click(QObject* Sender);
    void VelmarRadioGroup2Exit(QObject* Sender);
    void VelmarRadioGroup3Exit(QObject* Sender);
    void VelmarDBDateTimeEdit4Exit(QObject* Sender);
    void cxDBRadioGroup10Exit(QObject* Sender);
    void FavorecidoExit(QObject* Sender);
    void HSBCFinalidadeExit(QObject* Sender);
    void SpeedButton6Click(QObject* Sender);
    // The bank register's openers ("Cadastrar Bancos") beside the modality bank and on the
    // title pages of Pagfor, HSBC, Sicoob, Sofisa, Banrisul and Safra.
    void SpeedButton5Click(QObject* Sender);
    void SpeedButton11Click(QObject* Sender);
    void SpeedButton31Click(QObject* Sender);
    void SpeedButton36Click(QObject* Sender);
    void AbreCadastroBancos();
    void LimpaCodBarLivre(platform::ui::Edit* Edit);
    void LimpaCodBarContas(TAbaContas& Aba);
    void LimpaLinhaDigitavelContas(TAbaContas& Aba);
    // The built-in lists of payment forms on their banks' tabs, and the choice of one.
    std::vector<platform::ui::DBComboBox*> CombosFormaLancamento;
    void FormaLancamentoChange(double Banco, int Indice, bool Configura = true);
    void FormaLancamentoDigitada();
    void AplicaFormaLancamentoBrasil();
    void MostraFormaLancamentoBanrisul();
    void MostraFormaLancamentoSafra();
    void MostraFormaLancamentoSofisa();
    void MostraFormaLancamentoSicoob();
    void AjustaCamposBanrisul();
    void AjustaCamposSafra();
    void AjustaCamposSofisa();
    void AjustaCamposSicoob();
    void FormaLancamentoListaChange(TAbaLista& Aba);
    void rgpBanrisulCamaraCompensacaoClick(QObject* Sender);
    // Leaving the supplier-bank edit of an account page, and the issuing bank of a title page.
    void BancoFornecedorListaExit(TAbaLista& Aba);
    void BancoFornecedorTTExit(TAbaLista& Aba);
    TAbaLista* AbaListaModalidade();

    // The boleto sub-tabs, and the utility ones (Santander, Bradesco CNAB 240).
    std::vector<TAbaCodBar> AbasCodBar;
    std::vector<TAbaContas> AbasContas;
    // HSBC's boleto sheet.
    platform::ui::Edit* edtCodBarHSBC = nullptr;
    platform::ui::RadioGroup* rgTipoLayoutHSBC = nullptr;
    platform::ui::Label* lb_Linha_Barra = nullptr;
    // The day a boleto's due-date factor is read around (the server's date unless set).
    std::function<QDate()> DataReferencia;

    // Bar codes.
    TAbaCodBar* AbaCodBarModalidade();
    void avisaBoletoDivergente();
    TAbaContas* AbaContasModalidade();
    void VerificaCodBarBoleto(TAbaCodBar& Aba);
    void CodBarBoletoExit(TAbaCodBar& Aba);
    void CodBarBoletoKeyDown(TAbaCodBar& Aba, int& Key);
    void TipoLayoutBoletoClick(TAbaCodBar& Aba);
    void SetarCodBarraBoleto();
    void MontaGridCamposBoleto();
    void SetaValorCampoBoleto(bool todosCampos);
    double BuscaTipoCodBarPadrao(double Banco);
    // The bar-code type and the issuing bank of a boleto sub-tab: leaving their edits, searching.
    void TipoCodBarExit(TAbaCodBar& Aba);
    void PsqTipoCodBarClick(TAbaCodBar& Aba);
    void BancoFornecedorBoletoExit(TAbaCodBar& Aba);
    void PsqBancoBoletoClick(TAbaCodBar& Aba);
    // The supplier's bank of an account-credit sub-tab, and Citibank's branch.
    void BancoFornecedorCreditoExit(TAbaBanco& Aba);
    // Tax payments: the INSS payment code of six tabs, Unibanco's GPS codes, the FGTS boxes.
    struct TCodigoPagamento {
        platform::ui::DBEdit* edit = nullptr;
        platform::ui::SpeedButton* psq = nullptr;
        bool hsbc = false;   // HSBC looks the code up without a word when it is unknown
    };
    std::vector<TCodigoPagamento> CodigosPagamento;
    void CodigoPagamentoExit(TCodigoPagamento& Membro);
    void PsqCodigoPagamentoClick(TCodigoPagamento& Membro);
    platform::ui::DBEdit* dbeCodReceitaUnb = nullptr;
    platform::ui::DBEdit* dbeTipoDocUnb = nullptr;
    platform::ui::SpeedButton* psqTipoDocUnb = nullptr;
    void psqCodPagGPSUnbClick(QObject* Sender);
    void psqTipoDocUnbClick(QObject* Sender);
    std::vector<platform::ui::DBCheckBox*> ChecksFgts;
    void PagamentoFgtsChange(QObject* Sender);
    void PsqBancoCreditoClick(TAbaBanco& Aba);
    platform::ui::DBEdit* dbeFilialCitiBank = nullptr;
    platform::ui::SpeedButton* psqFilialCitiBank = nullptr;
    platform::ui::Label* lblFilialCitiBank = nullptr;
    void psqFilialCitiBankClick(QObject* Sender);
    void dbeFilialCitiBankExit(QObject* Sender);
    // The boleto field grid: one row per field of the row's type, with its current value.
    platform::data::Query Q_Grid;
    platform::data::DataSource DS_Grid;
    void Q_GridBeforeInsert(platform::data::DataSet& DataSet);
    void DecompoeCodBarFEBRABAN(const QString& Codigo, TCodBarFEBRABAN& Resultado);
    bool PossuiVencimentoCodBarFEBRABAN(const QString& Codigo);
    void AlternaCodBarraLinhaDigitavel(const QString& Modo);
    void CodBarContasExit(TAbaContas& Aba);
    void BlocoContasExit(TAbaContas& Aba, platform::ui::DBEdit* Bloco);

    // The serial bar-code reader: its port, the packets of CR LF, the indicators and their labels.
    platform::serial::TComPort* ComPortLeitor = nullptr;
    platform::serial::TComDataPacket* ComDataPacketLeitor = nullptr;
    std::vector<std::pair<platform::serial::TComLed*, platform::ui::Label*>> LedsLeitor;
    platform::data::Query Q_ParametroPerifericos;
    void ConfiguraLeitorCodBar();
    void B_LeitorClick(QObject* Sender);
    void ComDataPacketLeitorPacket(QObject* Sender, const QString& Str);

    void MostraTabBanco();
    void ConfiguraTelaModalidade();
    void Grava() override;

    void FormCreate(QObject* Sender);
    void FormShow(QObject* Sender);
    void PageControl1Change(QObject* Sender);
    void B_GravaClick(QObject* Sender);
    void B_AtualizaCadFornClick(QObject* Sender);
    void DBEdit2Exit(QObject* Sender);
    void dbeFormaLancamentoExit(QObject* Sender);

    // PIX key handlers: every family behaves alike on its own controls.
    void TipoChavePropertiesChange(platform::ui::DBRadioGroup* Tipo, platform::ui::DBMemo* Chave, bool LimpaChave);
    void ChaveKeyPress(platform::ui::DBRadioGroup* Tipo, platform::ui::DBMemo* Chave, QChar& Key);
    void ChaveExit(platform::ui::DBRadioGroup* Tipo, platform::ui::DBMemo* Chave);
    void DBM_chave_pixExit(QObject* Sender);
    void DBM_pix_qrcode_Exit(QObject* Sender);
    void ckb_Banrisul_tipo_chave_pixClick(QObject* Sender);

    // The title detail that owns the form and the title it works on.
    TF_Titulo_Pagar_Detalhe* Detalhe() const;

private:
    void criaAbaBanco(const TBancoModalidade& d);
    void criaPix();
    void criaPagfor();
    void criaAbaLista(TAbaLista& b, double banco, const QString& nome, const QString& caption, const QString& tab);
    void criaBanrisulPix();
    void criaFormasLancamento();
    void mostraFormaLista(TAbaLista& b);
    void ajustaCamposLista(TAbaLista& b);
    void arrumaHSBC(const QString& c);
    void criaIdiomas();
    void criaCodBar();
    void criaLeitor();
    void criaBancos();
    void criaFormasProprias();
    void criaAuxiliares();
    void criaTributos();
    void criaLeiauteCodBar(TAbaCodBar& a, QWidget* aba, const QString& sufixo, int topo);
    void criaAbaContas(double banco, platform::ui::TabSheet* aba, const QString& nome, const QString& layout);
    void leCodBarBoleto(TAbaCodBar& Aba);
    QDate emissaoTitulo() const;
    platform::data::Field& campo(const char* nome) const;
    QString codigo() const;
    std::optional<QVariant> bancoFornecedorDoTitulo();
    QVariant nomeBancoFornecedor();
    bool emInsercao() const;
    bool emEdicaoOuInsercao() const;
    void arrumaBanco1(const QString& c);
    void arrumaSantander(const QString& c);
    void arrumaItau(const QString& c);
    void arrumaReal(const QString& c);
    void arrumaUnibanco(const QString& c);
    void arrumaBradesco(const QString& c);
    void arrumaPagfor(const QString& c, bool ajustaValor);
    void arrumaCitibank(const QString& c);
    void arrumaCheque(TAbaBanco& b, const QString& c);
    void padroesFavorecido();
};

extern TF_Titulo_Pagar_Detalhe_Modalidade* F_Titulo_Pagar_Detalhe_Modalidade;

// ---- the banks ----

namespace modalidade {

// What choosing a payment form of a built-in list writes besides its code.
enum Efeito : unsigned {
    LimpaContribuinte = 1u << 0,   // TIPO_CONTRIBUINTE, ID_CONTRIBUINTE
    ContaVazia = 1u << 1,          // account and its digit set empty
    LimpaConta = 1u << 2,          // agency, account and their digits cleared
    LimpaBanco = 1u << 3,          // supplier bank and its name cleared
    Receita6106 = 1u << 4,         // on insert: DARF Simples revenue 6106, gross revenue 0
    Parcela5 = 1u << 5,
    Contribuinte1 = 1u << 6,
    LimpaFilial = 1u << 7,
    PixChave = 1u << 8,            // the supplier's key into an empty key; bank, account and QR code cleared
    PixQrCode = 1u << 9,           // bank, account, key type and key cleared
    FinalidadeSempre = 1u << 10,   // the item's FINALIDADE_DOC written in any state, else on insert only
    FinalidadeVazia = 1u << 11,    // FINALIDADE_DOC set empty
    SantanderConta = 1u << 12,     // the supplier must bank with Santander
    FinalidadeFgts = 1u << 13,     // the item's FINALIDADE_DOC only for an FGTS payment, else 98
    LimpaFavorecido = 1u << 14,    // the favoured party's name and person type set empty
    AvisaObservacao = 1u << 15,    // a title with a Pagfor observation is warned that the form sends none
};

struct TItemForma {
    const char* texto;
    const char* codigo;
    unsigned efeitos = 0;
    double banco = 0;              // CODIGO_BANCO_FORNECEDOR written when not 0
    const char* finalidade = nullptr;
    const char* compensacao = nullptr;
};

// A built-in list of payment forms: its items, the defaults every choice lays down first and
// the rules after the item's own.
struct TListaFormas {
    const char* combo = nullptr;
    std::vector<TItemForma> itens{};
    bool limpaInssAntes = false;
    const char* finalidadeInsercao = nullptr;   // on insert, before the item
    bool contribuinteInsercao = false;          // on insert: TIPO_CONTRIBUINTE 2
    const char* compensacaoInsercao = nullptr;
    bool limpaInssSalvo16 = false;              // afterwards the INSS code is cleared unless the code is 16
    bool limpaServicoAntes = false;             // FINALIDADE_DOC and CODIGO_COMPENSACAO cleared first
    bool padroesSemEscolha = false;             // the defaults are laid down even without a chosen item
    bool bancoDoFornecedor = false;             // every item but the first pays the supplier's own bank
    bool escondeCredito = false;                // the credit sub-tab hidden after a choice
};

// How a row of the bank is checked before it is posted.
struct TRegrasBanco {
    // The favoured party's CPF or CNPJ: checked (at the start, or after the bank's clean-ups)
    // unless the code is in one of the ranges or the service type is the one named.
    enum Documento { Nunca, Inicio, Fim } documento = Nunca;
    std::vector<std::pair<double, double>> semDocumento{};
    const char* finalidadeSemDocumento = nullptr;
    // PIX: the fields a key transfer (45) and a QR code (47) must carry; a bank that names none
    // only has the key checked against its type.
    std::vector<const char*> exigePixChave{}, exigePixQrCode{};
    bool pixAntesDoDocumento = false;
    bool contaAntesDaChave = false;   // the account type is written in two digits before the key is checked
    // Forms only between accounts of this bank, or only to another bank.
    QStringList soMesmoBanco{}, soOutroBanco{};
    const char* textoMesmoBanco = nullptr;
    QStringList guardaCodigoBarras{};   // any other form drops the bar code
    // An empty CODIGO_BANCO takes the paying bank and form 11 needs its bar code and dates
    // (on Bradesco's CNAB 240 layout only, when soCnab240).
    bool codigoBanco = false;
    bool soCnab240 = false;
    bool referenciaSo16 = false;      // the INSS reference and payment code kept for form 16 only
};

}  // namespace modalidade

// One bank of the modality form and everything that sets it apart: adding a bank is adding its
// entry (and, for a tab of its own, its member and arrangement).
struct TBancoModalidade {
    double banco = 0;
    // A bank whose payment forms are built in: its tab with the sub-tabs and tax panels, the
    // arrangement for a code, the cheque forms, which pay no account.
    TAbaBanco TF_Titulo_Pagar_Detalhe_Modalidade::*aba = nullptr;
    const char* nomeAba = nullptr;
    const char* caption = nullptr;
    const char* paginas = nullptr;
    QStringList subAbas{}, paineis{};
    void (TF_Titulo_Pagar_Detalhe_Modalidade::*arruma)(const QString&) = nullptr;
    QStringList cheques{};
    // Its boleto sub-tab: the label of the code, the forms whose codes are checked, the clear button.
    const char* rotuloCodBar = nullptr;
    QStringList codigosCodBar{};
    const char* limpaCodBar = nullptr;
    bool cnab240 = false;   // the tab is Bradesco's CNAB 240 layout
    modalidade::TListaFormas formas{};
    modalidade::TRegrasBanco regras{};
};

}  // namespace payables
