/*
 * Loads the settings the fiscal components share, translates state codes and operation modes, and
 * carries the NF-e component from batch text to signed XML. Signing and the status query depend on
 * the company's certificate, which is cached with its signer and read again when the path,
 * password or file stamp changes. A converted batch is kept as a document so that signing the same
 * text next can skip parsing; any other text is signed from its bytes.
 */
#include "platform/fiscal/ComponenteFiscal.h"

#include "platform/fiscal/AssinaturaNFe.h"
#include "platform/fiscal/CarimboArquivo.h"
#include "platform/fiscal/LeiauteNFe.h"
#include "platform/fiscal/ServidoresNFe.h"
#include "platform/fiscal/TransporteSoap.h"

#include <QFileInfo>
#include <QHash>
#include <QSettings>

#include <array>
#include <utility>

namespace platform::fiscal {
namespace {

// Serves both directions, mode to word and word to mode, so each word must stay unique regardless
// of case.
const std::array<std::pair<TModoOperacao, const char*>, 8> kModos = {{
    {TModoOperacao::moNormal, "Normal"},
    {TModoOperacao::moFSDA, "FS-DA"},
    {TModoOperacao::moSCAN, "SCAN"},
    {TModoOperacao::moEPEC, "EPEC"},
    {TModoOperacao::moSVCAN, "SVC-AN"},
    {TModoOperacao::moSVCRS, "SVC-RS"},
    {TModoOperacao::moSVCSP, "SVC-SP"},
    {TModoOperacao::moNFF, "NFF"},
}};

}  // namespace

QString NomeModoOperacao(TModoOperacao m)
{
    for (const auto& [modo, nome] : kModos)
        if (modo == m) return QString::fromLatin1(nome);
    return {};
}

TModoOperacao ModoOperacaoDoNome(const QString& nome)
{
    for (const auto& [modo, n] : kModos)
        if (nome.trimmed().compare(QLatin1String(n), Qt::CaseInsensitive) == 0) return modo;
    throw EFiscal(QStringLiteral("Modo de operação desconhecido: %1").arg(nome));
}

void TspdComponente::LoadConfig(const QString& Arquivo)
{
    const QFileInfo info(Arquivo);
    // QSettings reports no error for a file that does not exist; without this test a wrong path
    // would look like a file without keys and change nothing.
    if (!info.exists() || !info.isFile())
        throw EFiscal(QStringLiteral("Arquivo de configuração não encontrado: %1").arg(Arquivo));
    if (!info.isReadable())
        throw EFiscal(QStringLiteral("Não foi possível ler o arquivo de configuração: %1").arg(Arquivo));
    QSettings ini(Arquivo, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        throw EFiscal(QStringLiteral("Arquivo de configuração inválido: %1").arg(Arquivo));
    ini.beginGroup(Secao());

    // Everything is read and checked before anything changes.
    TAmbiente ambiente = ambiente_;
    if (ini.contains(QStringLiteral("Ambiente"))) {
        const QString v = ini.value(QStringLiteral("Ambiente")).toString().trimmed();
        if (v == QLatin1String("1")) ambiente = TAmbiente::akProducao;
        else if (v == QLatin1String("2")) ambiente = TAmbiente::akHomologacao;
        else throw EFiscal(QStringLiteral("Ambiente inválido em %1: %2").arg(Arquivo, v));
    }
    TModoOperacao modo = modo_;
    if (ini.contains(QStringLiteral("ModoOperacao"))) {
        try {
            modo = ModoOperacaoDoNome(ini.value(QStringLiteral("ModoOperacao")).toString());
        } catch (const EFiscal& e) {
            throw EFiscal(QStringLiteral("%1 (%2)").arg(e.message(), Arquivo));
        }
    }
    // An absent key returns the current value unchecked, so a reply limit of 0 survives as the
    // default, although a 0 written in the file is refused.
    const auto milissegundos = [&](const char* k, int atual) {
        const QString key = QString::fromLatin1(k);
        if (!ini.contains(key)) return atual;
        bool ok = false;
        const int v = ini.value(key).toString().trimmed().toInt(&ok);
        if (!ok || v <= 0) throw EFiscal(QStringLiteral("%1 inválido em %2: %3").arg(key, Arquivo, ini.value(key).toString()));
        return v;
    };
    const int conexao = milissegundos("TempoLimiteConexao", TempoLimiteConexaoMs);
    const int total = milissegundos("TempoLimite", TempoLimiteMs);
    const int resposta = milissegundos("TempoLimiteResposta", TempoLimiteRespostaMs);
    // The checks that can refuse the file are all above this point, so a bad value leaves the
    // component untouched. New validated keys belong before it.
    ambiente_ = ambiente;
    modo_ = modo;
    TempoLimiteConexaoMs = conexao;
    TempoLimiteMs = total;
    TempoLimiteRespostaMs = resposta;
    CaBundle = ini.value(QStringLiteral("CaBundle"), CaBundle).toString();
    ArquivoServidores = ini.value(QStringLiteral("ArquivoServidores"), ArquivoServidores).toString();
    DiretorioTemplates = ini.value(QStringLiteral("DiretorioTemplates"), DiretorioTemplates).toString();
    DiretorioXml = ini.value(QStringLiteral("DiretorioXml"), DiretorioXml).toString();
}

QDateTime TspdComponente::VencimentoCertificado() const
{
    return LerCertificado(CaminhoCertificado, SenhaCertificado).Vencimento;
}

TCertificado TspdComponente::CarregarCertificado(const QDateTime& agora) const
{
    TCertificado c = LerCertificado(CaminhoCertificado, SenhaCertificado);
    // The comparison is strict: at the exact instant of expiry the certificate still passes. The
    // message shows local time, so an expiry at 01:00 UTC reads as the previous day at UTC-3.
    if (c.Vencido(agora))
        throw EFiscal(QStringLiteral("Certificado digital vencido em %1.")
                          .arg(c.Vencimento.toLocalTime().toString(QStringLiteral("dd/MM/yyyy"))));
    return c;
}

// The state codes of the national layout.
namespace {

const QHash<QString, int>& codigosUF()
{
    static const QHash<QString, int> codigos = {
        {"RO", 11}, {"AC", 12}, {"AM", 13}, {"RR", 14}, {"PA", 15}, {"AP", 16}, {"TO", 17}, {"MA", 21}, {"PI", 22},
        {"CE", 23}, {"RN", 24}, {"PB", 25}, {"PE", 26}, {"AL", 27}, {"SE", 28}, {"BA", 29}, {"MG", 31}, {"ES", 32},
        {"RJ", 33}, {"SP", 35}, {"PR", 41}, {"SC", 42}, {"RS", 43}, {"MS", 50}, {"MT", 51}, {"GO", 52}, {"DF", 53}};
    return codigos;
}

}  // namespace

int CodigoUF(const QString& uf)
{
    // value() gives 0 for a key that is not in the table, and no state has code 0, so 0 can stand
    // for "not found".
    const int c = codigosUF().value(uf.trimmed().toUpper());
    if (c == 0) throw EFiscal(QStringLiteral("UF inválida: \"%1\".").arg(uf));
    return c;
}

QString SiglaUF(int codigo)
{
    const QString uf = codigosUF().key(codigo);
    if (uf.isEmpty()) throw EFiscal(QStringLiteral("Código de UF inválido: %1.").arg(codigo));
    return uf;
}

namespace {

const char* const kWsdlStatus = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4";

}  // namespace

// The path, password and stamp say which file the rest was read from. The signer lives beside the
// PEM it was made from, so replacing the cache drops both together.
struct TspdNFe::Cache {
    QString caminho, senha;
    TCarimboArquivo carimbo;
    TCertificado certificado;
    TCertificadoPem pem;
    std::unique_ptr<TAssinadorNFe> assinador;   // made on the first signature
};

// The batch converted last, kept as a document: signing that very text needs no second read.
struct TspdNFe::Convertido {
    QString texto;
    TDocumentoXml documento;
};

TspdNFe::TspdNFe()
    : transporte_(std::make_unique<TTransporteSoap>()), cache_(std::make_unique<Cache>()),
      convertido_(std::make_unique<Convertido>())
{
}
// Defaulted here and not in the header because the unique_ptr members need the complete types to
// destroy them.
TspdNFe::~TspdNFe() = default;

// The reference points into the cache: it holds until a later call reloads the certificate.
const TCertificadoPem& TspdNFe::certificadoCliente()
{
    // One stat a call: the file is read again only when it changed.
    const TCarimboArquivo carimbo = TCarimboArquivo::De(CaminhoCertificado);
    Cache& c = *cache_;
    // A file that is gone also takes this branch, so the read raises its error instead of the
    // cached key being used on.
    if (c.pem.Certificado.isEmpty() || c.caminho != CaminhoCertificado || c.senha != SenhaCertificado ||
        !carimbo.existe || c.carimbo != carimbo) {
        // Emptied before reading: if either read raises, the PEM stays empty and the next call
        // tries again. It also discards the signer of the previous certificate.
        c = Cache{};
        const TCertificado lido = CarregarCertificado();
        c.pem = LerCertificadoPem(CaminhoCertificado, SenhaCertificado);
        c.certificado = lido;
        c.caminho = CaminhoCertificado;
        c.senha = SenhaCertificado;
        // This stamp was taken before the file was read, so a change made during the read shows up
        // as a difference on the next call.
        c.carimbo = carimbo;
    } else if (c.certificado.Vencido()) {
        CarregarCertificado();   // raises the expiry with its text
    }
    return c.pem;
}

QString TspdNFe::StatusDoServico()
{
    // An invalid state raises here, before any message is built. For "SP" in the test environment
    // the message carries tpAmb 2 and cUF 35.
    const int uf = CodigoUF(UF);
    const QByteArray mensagem = QByteArray("<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">") +
                                "<tpAmb>" + QByteArray::number(static_cast<int>(Ambiente())) + "</tpAmb>" +
                                "<cUF>" + QByteArray::number(uf) + "</cUF><xServ>STATUS</xServ></consStatServ>";
    return chamarServicoNFe(QStringLiteral("NfeStatusServico"), kWsdlStatus, "nfeStatusServicoNF", mensagem);
}

QString TspdNFe::ConverterLoteParaXml(const QString& ArquivoLoteTxt)
{
    // Dropped first, so that a conversion that raises does not leave the previous batch's document
    // behind.
    convertido_->documento.reset();
    TDocumentoXml doc = ConverterTx2ParaDocumento(ArquivoLoteTxt);
    QString texto = QString::fromUtf8(TextoXml(doc.get()));
    convertido_->texto = texto;
    convertido_->documento = std::move(doc);
    return texto;
}

const TAssinadorNFe& TspdNFe::assinador()
{
    // Must come before the signer is looked at: this call may reset the cache, and the signer is
    // then made from the new PEM.
    const TCertificadoPem& pem = certificadoCliente();
    if (!cache_->assinador) cache_->assinador = std::make_unique<TAssinadorNFe>(pem);
    return *cache_->assinador;
}

QString TspdNFe::AssinarNota(const QString& aXML)
{
    // Obtained before the kept document is taken: a missing or expired certificate raises here and
    // leaves the document for another try.
    const TAssinadorNFe& a = assinador();
    // The document is signed in place: it serves one signature only.
    if (convertido_->documento && aXML == convertido_->texto) {
        // Moved out before signing, so even a signature that fails uses it up; a second call with
        // the same text goes through the bytes below.
        const TDocumentoXml doc = std::move(convertido_->documento);
        const QString texto = std::move(convertido_->texto);
        convertido_->texto.clear();
        return a.Assinar(doc.get(), texto);
    }
    return QString::fromUtf8(a.Assinar(aXML.toUtf8()));
}

}  // namespace platform::fiscal
