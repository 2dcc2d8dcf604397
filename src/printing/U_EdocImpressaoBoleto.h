#pragma once
// "Detalhe Nota Faturada": the work form behind the boletos the e-document managers
// produce for the receivable titles of their outgoing notes. It is never shown: a manager
// fills NORVA.CLAUSULA_IN (key 9 the outgoing notes, key 10 titles given directly), creates
// it, sets Empresa and EnviaBoletoApenasSeNaoExistir, calls GerenciarGeracaoBoleto and
// frees it. A run numbers each title, fills the boleto title, writes its PDF, stores it,
// has the payer notified, and merges the run's PDFs for preview or print. Progress and
// problems go into the progress box of whichever manager is open.

#include "framework/C_Filter.h"
#include "platform/boleto/gbCobranca.h"

#include "platform/data/Query.h"
#include "platform/report/Report.h"
#include "platform/ui/Color.h"

#include <QDate>
#include <QStringList>
#include <QVariant>

namespace framework {
class TF_Notify;
}

namespace printing {

// The boleto pack's titles and enumerations, as the form fills them.
using namespace platform::boleto;

// What a manager asks of the boleto form.
enum class TOperacaoBoleto { opEnviar, opReenviar, opVisualizar };

// What the boleto form sees of an open e-document manager form: whether it is showing,
// which of its pages is selected, and its progress box.
class IGerenciadorBoleto {
public:
    virtual ~IGerenciadorBoleto() = default;
    virtual bool Showing() const = 0;
    virtual bool PaginaNFeSelecionada() const = 0;
    virtual bool PaginaNFSeSelecionada() const = 0;
    virtual void exibirLog(const QString& texto, platform::ui::Color cor) = 0;
};
// What the boleto form sees of the open in-process manager (F_eDoc_Nativo) and of the open
// document-server manager (F_eDoc); null while none is open. Each manager sets its own.
extern IGerenciadorBoleto* GerenciadorNativo;
extern IGerenciadorBoleto* GerenciadorServidor;

// Raised by the managers' documents button when the configured trade-bill print routine
// cannot be run.
class ErroCarregandoDll : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TF_eDocImpressaoBoleto;
extern TF_eDocImpressaoBoleto* F_eDocImpressaoBoleto;

class TF_eDocImpressaoBoleto : public framework::TFilter {
    Q_OBJECT
public:
    explicit TF_eDocImpressaoBoleto(QObject* owner = nullptr);
    ~TF_eDocImpressaoBoleto() override;

    QString Calculo_Mora;
    QString Calculo_Multa;
    QString NumeroBoletoTitulo;
    QString Metodo_Faturamento;
    double Seq_Titulo = 0;
    int ObservacaoValorAbatimento = 0;
    int ObservacaoDiasProtesto = 0;
    double Codigo_Banco = 0;
    QVariant Banco_Correspondente, conta_correspondente;
    double banco_NN = 0, sequencial_conta = 0;
    double Empresa = 0;
    int Imprimir = 1;
    int Faturamento = 0;
    double ID_SERASA_PEFIN_ITEM = 0;
    QString V_PostoAgencia, V_DadosAgenciaBoleto, V_ObservacaoBoleto;
    bool VDivergenciaHomologacao = false;
    // Validations raise their message instead of showing it; nothing here sets it.
    bool ImpressaoBoletoPelaTelaTituloReceber = false;

    void setEnviaBoletoApenasSeNaoExistir(int valor) { FEnviaBoletoApenasSeNaoExistir = valor; }

    platform::data::Query& Q_Impressao_Boleto_Laser = Own<platform::data::Query>(QStringLiteral("Q_Impressao_Boleto_Laser"));
    platform::data::Query& Q_Impressao_Boleto_Avulsa_Laser =
        Own<platform::data::Query>(QStringLiteral("Q_Impressao_Boleto_Avulsa_Laser"));
    platform::data::Query& Q_Parametros = Own<platform::data::Query>(QStringLiteral("Q_Parametros"));
    platform::data::Query& Q_DadosCedente = Own<platform::data::Query>(QStringLiteral("Q_DadosCedente"));
    platform::data::Query& Q_AgenciaBoleto = Own<platform::data::Query>(QStringLiteral("Q_AgenciaBoleto"));
    platform::data::Query& Q_ParametrosFinanceiro = Own<platform::data::Query>(QStringLiteral("Q_ParametrosFinanceiro"));
    platform::data::Query& Q_Observacao_Banco = Own<platform::data::Query>(QStringLiteral("Q_Observacao_Banco"));
    platform::data::Query& qryDadosEmail = Own<platform::data::Query>(QStringLiteral("qryDadosEmail"));
    platform::data::Query& qryEntidade = Own<platform::data::Query>(QStringLiteral("qryEntidade"));
    platform::data::Query& Q_Duplicata = Own<platform::data::Query>(QStringLiteral("Q_Duplicata"));
    TgbTitulo gbBoleto;
    // The trade bills of the key-8 notes over Q_Duplicata, a page per title.
    platform::report::Report ppRpDuplicata;

    // The entry of both managers; the result of GerarBoleto.
    bool GerenciarGeracaoBoleto(TOperacaoBoleto Operacao, bool Enviar, bool SomenteLinhaDigitavel);
    bool GerarBoleto(const QString& Origem, const QString& Operacao, int OpcaoValor, const QDate& DataBase,
                     const QString& Justificativa, bool regerar, bool Enviar, bool SomenteLinhaDigitavel);
    // The newest stored PDF of the title written into the temporary folder; its path, or
    // empty when there is none or anything fails.
    QString carregarBoleto(double SequencialTitulo);

    // Instruction texts.
    QString SubstituiNumeroNota(const QString& Texto, double SequencialTitulo);
    QString SubstituiNumeroPedido(const QString& Texto, double SequencialTitulo);
    QString SubstituiCodigoCliente(const QString& Texto, double SequencialTitulo);
    QString SubstituiValorAbatimento(const QString& Texto, int GerarObsPadrao, double Valor, double OpcaoValor);
    QString SubstituiValorMulta(const QString& Texto, double ValorMulta);
    QString SubstituiDiasProtesto(const QString& Texto, int GerarObsPadrao, double Dias);
    QString SubstituiMulta(const QString& Texto, double ValorMulta, double PercentualMulta);
    QString SubstituiMoraDiaria(const QString& Texto, double ValorMora, double PercentualMora);
    QString SubstituiValorDesconto(const QString& Texto, double ValorDesconto, double PercentualDesconto);
    QString SubstituiDataDesconto(const QString& DataTexto, const QString& Texto);
    QString SubstituiDataProtesto(const QString& DataTexto, const QString& Texto);
    // Every substitution, in order, on one observation text of the current title.
    QString SubstituiObservacao(const QString& Texto, int GerarObsPadrao, int OpcaoValor);
    // The current title's instruction lines into gbBoleto.Instrucoes; Laser: the laser
    // print's variant (value option 0, its own fixed lines).
    void MontaInstrucoesBoleto(int OpcaoValor, bool Laser = false);
    // The payment place (70 characters) and the eight stored instruction lines.
    struct LinhasInstrucao {
        QString LocalPagamento;
        QStringList Linhas;   // always eight
    };
    LinhasInstrucao CortaLinhasInstrucao() const;

    // The title's nosso número, drawn in a savepoint of its own: committed when no
    // transaction was open, else left inside the caller's.
    QString GeraNossoNumero();
    // Fills a fresh gbBoleto from the current row. Laser: the laser print's variant.
    void PreencheTituloBoleto(int OpcaoValor, bool Laser = false);
    // Prints (Imprimir not 0) or previews each boleto of the key-9 notes straight through
    // gbBoleto: no PDF, record, e-mail or merge.
    void B_ImpressaoLaserClick(QObject* Sender);

    bool GravaBoletoGerado(const QString& Arquivo, const QString& Origem, double SequencialTitulo, double ValorBoleto,
                           const QString& Justificativa, const QString& LinhaDigitavel, const QStringList& Linhas,
                           const QString& LocalPagamento, const QStringList& Mensagem);
    bool ExisteBoletoGerado(double SequencialTitulo);
    bool ImprimeBoletoGerado(double SequencialTitulo, bool Visualizar);
    bool ImprimeBoletosGerados(const QStringList& Boletos);
    bool GerarNotificacaoEnvioBoleto(double SequencialTitulo, const QString& Caminho, bool Enviar);
    bool GerarNotificacaoEnvioBoleto(double SequencialTitulo, bool Enviar);

    void FormCreate(QObject* Sender);
    void FormShow(QObject* Sender);
    void b_SairClick(QObject* Sender);

private:
    int FEnviaBoletoApenasSeNaoExistir = 0;
    QString sql_boleto_laser, sql_boleto_avulso;
    // The observation of the current title after its substitutions; empty without one.
    QString observacaoSubstituida_;
    bool possuiObservacao_ = false;
    // The e-mail composer a run builds once for all its titles (a form: costly to build).
    framework::TF_Notify* compositor_ = nullptr;
    bool emExecucao_ = false;

    // A failed check: raised with ImpressaoBoletoPelaTelaTituloReceber, else shown and the
    // action silently abandoned.
    [[noreturn]] void erroValidacao(const QString& mensagem);
    // A progress line in the open manager's box; false when no manager is open.
    bool log(const QString& texto, platform::ui::Color cor);
    // An error of a print: raised for the screens that report by exception, else a red line
    // of the open manager or an error box.
    void informaErro(const QString& mensagem);
    void criarConsultas();
    void criarDuplicata();
    // The title selection opened for a run: the text by the showing manager's page, one
    // criterion section on, ORDER BY appended.
    void abreSelecaoTitulos(bool avulsa, const QString& secao, const QString& ordem, const QDate& DataBase, int OpcaoValor);
    // The company queries for the first title of the selection.
    void abreParametrosEmpresa();
    // The account query for the current title.
    void abreAgenciaBoleto();
    // The current title of the selection into the run's fields, its account reopened, its
    // nosso número drawn, and the bank and account whose range it came from (the
    // correspondent's when the title has one); an account of the COM engine is refused.
    void numeraTituloAtual();
    // The PDF components: installed when missing, a message when that fails.
    void verificaComponentesPdf();
};

// The digits of a CPF or CNPJ as at least fourteen digits; fifteen zeros when it has none.
QString FormataCPFCNPJ(const QString& Texto);
// The text of the title selection: the "avulsa" text of one-off notes, else the "laser" one.
QString textoSelecaoTitulos(bool avulsa);
// The open manager the boleto form looks at: the document-server one first.
IGerenciadorBoleto* GerenciadorVisivel();

}  // namespace printing
