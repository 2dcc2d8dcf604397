#pragma once
// The boleto title: what a receivable's boleto carries (beneficiary, payer, bank account,
// dates, amounts, instructions), its bar code and typed line by the FEBRABAN standard, and
// its printed form laid out through the report layer: written to a PDF, printed or
// previewed. A run fills a fresh title for each boleto, so nothing carries over.
//
// Banks with a free field here: 001 (agreements of 4, 6, 7 and 8 digits), 021, 104 (SIGCB,
// registered or not, beneficiary codes of 6 or 7 digits), 237, 341 (portfolios with and
// without "seu número") and 399 (its unregistered CNR and registered CSB collections, each
// with its own free field). One form serves them all; each bank brings its free field, its printed
// nosso número, its beneficiary code and an own line above the bar code (104's SAC, 021's
// ASBACE key). Any other bank raises "O banco %s não está disponível".
// The one bank table also carries each bank's own part of the title filling and of its
// instruction lines (PreencheBanco, InstrucoesBanco): a bank is added in one row.
// The bar code is drawn from zint's Interleaved 2 of 5 symbol (gbCobBarras.h); the printed
// form is laid out once (gbCobLayout.h) and drawn into a report band or straight on a
// painter.

#include <QDate>
#include <QImage>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

namespace platform::report {
class Report;
}

namespace platform::boleto {

class Pincel;

enum class TAceiteDocumento { adSim, adNao };
enum class TImprimeComprovanteEntrega { aSim, aNao };
enum class TTipoInscricao { tiPessoaFisica, tiPessoaJuridica, tiOutro };
enum class TEspecieDocumento { edDuplicataMercantil, edDuplicataMercantialIndicacao, edFatura, edRecibo };
enum class TTipoOcorrencia { toRemessaRegistrar };
enum class TEmissaoBoleto { ebClienteEmite };

struct TgbEndereco {
    QString Rua, Complemento, Bairro, Cidade, Estado, CEP;
};

struct TgbPessoa {
    QString Nome;
    TTipoInscricao TipoInscricao = TTipoInscricao::tiPessoaFisica;
    QString NumeroCPFCGC;
    TgbEndereco Endereco;
};

class TgbBanco {
public:
    // Left-padded with zeros to three digits; an all-zero code is kept as empty.
    void setCodigo(const QString& codigo);
    const QString& Codigo() const { return codigo_; }
    // The bank's logo for the logo area of the form; without one the bank's name is printed.
    QImage Logotipo;

private:
    QString codigo_;
};

struct TgbContaBancaria {
    TgbBanco Banco;
    QString CodigoAgencia, DigitoAgencia, NumeroConta, DigitoConta, TipoConta;
    QString BancoCorrespondente, UsoBanco, CIP = QStringLiteral("000"), BoletoResponsabilidade = QStringLiteral("B");
    QString CodigoAgenciaCorrespondente, DigitoAgenciaCorrespondente, NumeroContaCorrespondente,
        DigitoContaCorrespondente, PostoAgencia;
    QString TipoContrato, NumeroContrato, DigitoContrato;
    int ImprimirDigitoBoleto = 0;
    int NossoNumeroRegraPadrao = 0;
};

struct TgbCedente : TgbPessoa {
    QString CodigoCedente, DigitoCodigoCedente, CodigoConvenio, IdentificacaoEmpresa, CodigoEmpresaBanco;
    QString EnderecoCedente, RazaoSocial;
    bool Cedente7posicoes = false;
    int LinhaDigitavelRecibPagador = 0;
    TgbContaBancaria ContaBancaria;
};

// The bar code of a title as its 44 digits and its 47-digit typed line.
struct TgbCodigoBarra {
    QString Codigo;
    // Grouped as printed: "AAAAA.AAAAA BBBBB.BBBBBB CCCCC.CCCCCC D EEEEEEEEEEEEEE".
    QString LinhaDigitavel;
};

class TgbTitulo {
public:
    TgbTitulo();
    ~TgbTitulo();

    // Settings of the form resource before any title.
    TTipoOcorrencia TipoOcorrencia = TTipoOcorrencia::toRemessaRegistrar;
    QString LocalPagamento = QStringLiteral("PAGÁVEL EM QUALQUER BANCO ATÉ O VENCIMENTO");
    TAceiteDocumento AceiteDocumento = TAceiteDocumento::adNao;
    TImprimeComprovanteEntrega ImprimeComprovanteEntrega = TImprimeComprovanteEntrega::aNao;
    bool ImprimeFichaRegistro = false;
    TEspecieDocumento EspecieDocumento = TEspecieDocumento::edRecibo;
    TEmissaoBoleto EmissaoBoleto = TEmissaoBoleto::ebClienteEmite;
    int TipoIdentificadorBoleto = 4;
    int CobrancaRegistrada = 1;
    int GeraObsevacaoPadraoVariaveis = 0;

    TgbCedente Cedente;
    TgbPessoa Sacado;
    TgbPessoa SacadoAvalista;

    QDate DataVencimento, DataDocumento, DataDesconto, DataAbatimento;
    QDateTime DataProcessamento;
    QString DataJuliana, Parcela, Carteira, NumeroDocumento, NossoNumero;
    // Money in currency units (cents kept).
    double ValorDocumento = 0, ValorDesconto = 0, ValorAbatimento = 0, ValorMoraJuros = 0, DescontoAbatimento = 0;
    QStringList Instrucoes;

    // Raises "O banco %s não está disponível" for a bank without a free field, and an error
    // naming what is missing for a title that cannot have one.
    TgbCodigoBarra CodigoBarra() const;
    // The nosso número as printed, with its check digit where the bank has one.
    QString NossoNumeroImpresso() const;

    // Lays the boleto out and writes it into the temporary folder as "Tit" + NossoNumero +
    // NumeroDocumento + the digits of now + ".pdf"; returns its path. MensagemInstrucao
    // receives the instruction lines as laid out. Operacao "I" also prints it, "V" also
    // previews it; anything else ("X") writes the file only.
    QString GerarPDF(const QString& Operacao, const QString& OrigemGeracao, QStringList& MensagemInstrucao);
    void Imprimir();
    void Visualizar();

    // The form of the title (its bank's variant) through the pen; MensagemInstrucao, when
    // given, receives the instruction lines as laid out. Raises what CodigoBarra raises.
    void Desenhar(Pincel& pincel, QStringList* MensagemInstrucao = nullptr) const;
    // The laid-out boleto as a one-page report, for those that print it themselves.
    std::unique_ptr<platform::report::Report> Relatorio(QStringList* MensagemInstrucao = nullptr) const;

    // Width in characters of one instruction line of the printed form.
    static constexpr int kLarguraInstrucao = 95;
};

// What a bank's own rules of the title filling read: the title's values the banks treat each
// their own way and how the run was asked. The boleto form fills it from the current title.
struct TgbDadosBanco {
    bool Laser = false;              // the laser print's variant: the general rules for the code
    QString MetodoFaturamento;       // the company's billing method ("METODO_B", "METODO_E", ...)
    int OpcaoValor = 0;              // 2: the updated value
    bool PossuiObservacao = false;   // the bank's or account's observation is on the title
    bool CorrespondenteSemInstrucoes = false;   // the correspondent bank's (CorrespondenteSemInstrucoes)
    QString CedenteEmpresa;          // the company's beneficiary name
    QString CodigoCedente;           // as the account holds it
    double CodigoCedenteNumero = 0;
    QString DigitoCedente;
    double CodigoCedenteDaycoval = 0;
    QString DigitoCedenteDaycoval, OperacaoDaycoval;
    QString NomeBeneficiario, CodigoConvenioPagamento, IdentificacaoEmpresa;
    QString Carteira;
    bool CarteiraImpressaoNula = true;
    int CobrancaRegistrada = 1;
    bool SemTipoCobranca = true;     // the portfolio carries no collection type
    QString EnderecoCedente, ComplementoCedente;
    QString Multa;                   // the fine's percentage as the title selection writes it
    double PercentualMulta = 0, Valor = 0;
};

// The bank's own part of a filled title, by the title's bank number: the bank the form
// prints, and the beneficiary's name, code and agreement, the contract, the portfolio and the
// address where the bank has rules of its own; then a correspondent bank's own part. Called
// once the general filling is done (the portfolio by the general rule: the printed one, else
// the species' own).
void PreencheBanco(int banco, TgbTitulo& titulo, const TgbDadosBanco& dados);
// The payment place of a bank whose account gives none.
QString LocalPagamentoBanco(int banco);
// Whether a title through this correspondent bank goes without the observation's leading
// blank line and the billing method's general lines.
bool CorrespondenteSemInstrucoes(const QString& correspondente);
// The bank's own instruction lines for the title's billing method (and its species); false
// when the bank has none for it and the general lines apply.
bool InstrucoesBanco(int banco, TgbTitulo& titulo, const TgbDadosBanco& dados);
// The bank numbers the table carries, each once.
QList<int> BancosConhecidos();

// The due-date factor of a bar code: days since 7 October 1997, starting again at 1000
// once 9999 is passed (22 February 2025 is 1000 again).
int FatorVencimento(const QDate& vencimento);
// The bank's name as the logo area prints it; empty for a bank the pack does not know.
QString NomeBanco(const QString& codigo);

}  // namespace platform::boleto
