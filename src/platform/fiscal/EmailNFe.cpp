// A note's, a bill of lading's or a manifest's files by e-mail through the company's mail server.

#include "platform/fiscal/ComponenteFiscal.h"

#include "platform/net/SmtpClient.h"

#include <QFile>
#include <QFileInfo>

namespace platform::fiscal {

// Sends the files of a fiscal document as attachments of one message. Each component's entry point
// picks the settings and the order of its files and hands them to EnviarEmailComAnexos, which maps
// the settings to the SMTP client's configuration, reads the files into memory and sends. A file
// that cannot be opened raises EFiscal before the sending starts, and an SmtpError leaves as
// EFiscal too, so callers handle one kind of exception.
void TspdNFe::EnviarNotaDestinatarioAnexos(const QString& aArquivoPdf, const QString& aArquivoXml,
                                           const QString& aOutroAnexo)
{
    EnviarEmailComAnexos(*this, EmailSettings, {aArquivoPdf, aArquivoXml, aOutroAnexo});
}

void TspdMDFe::EnviaEmailXMLMDFe(const QString& aArquivoXml, const QString& aArquivoPdf, const QString& aEmail)
{
    // Works on a copy, so the address given replaces the configured recipient for this message
    // alone; a blank one leaves the configured recipient.
    TspdNFe::TEmailSettings s = EmailSettings;
    if (!aEmail.trimmed().isEmpty()) s.EmailDestinatario = aEmail.trimmed();
    EnviarEmailComAnexos(*this, s, {aArquivoXml, aArquivoPdf});
}

void TspdCTe::EnviarConhecimentoTomadorAnexos(const QString& aArquivoXml, const QString& aArquivoPdf)
{
    EnviarEmailComAnexos(*this, EmailSettings, {aArquivoXml, aArquivoPdf});
}

void EnviarEmailComAnexos(const TspdComponente& componente, const TspdNFe::TEmailSettings& s,
                          std::initializer_list<QString> arquivos)
{
    using TUseTLS = TspdNFe::TUseTLS;
    const QString& CaBundle = componente.CaBundle;
    const int TempoLimiteConexaoMs = componente.TempoLimiteConexaoMs;
    net::ConfiguracaoSmtp c;
    c.servidor = s.ServidorSmtp;
    c.porta = s.Porta;
    // Any setting other than the two tested ends as required TLS.
    c.tls = s.UseTLS == TUseTLS::utUseImplicitTLS ? net::TlsSmtp::Implicita
            : s.UseTLS == TUseTLS::utNoTLSSupport ? net::TlsSmtp::Nenhuma
                                                  : net::TlsSmtp::Exigida;
    c.caBundle = CaBundle;
    c.autenticacao = s.Autenticacao;
    c.usuario = s.Usuario;
    c.senha = s.Senha;
    // The smaller limit wins: a TimeOut of 10000 with a connection limit of 15000 connects within
    // 10000.
    c.tempoConexaoMs = std::min(s.TimeOut, TempoLimiteConexaoMs);
    c.tempoLimiteMs = s.TimeOut;

    net::MensagemEmail m;
    m.remetente = s.EmailRemetente;
    m.destinatarios = net::separaEnderecos(s.EmailDestinatario);
    m.cc = net::separaEnderecos(s.CC);
    m.cco = net::separaEnderecos(s.CCo);
    m.assunto = s.Assunto;
    m.texto = s.Mensagem;
    for (const QString& arquivo : arquivos) {
        // An empty path means an attachment not given, so it is skipped.
        if (arquivo.isEmpty()) continue;
        QFile f(arquivo);
        if (!f.open(QIODevice::ReadOnly)) throw EFiscal(QStringLiteral("Anexo não encontrado: ") + arquivo);
        net::AnexoEmail a;
        a.nome = QFileInfo(arquivo).fileName();
        const QString ext = QFileInfo(arquivo).suffix().toLower();
        a.tipo = ext == QLatin1String("pdf") ? "application/pdf" : ext == QLatin1String("xml") ? "application/xml"
                                                                                              : "application/octet-stream";
        a.conteudo = f.readAll();
        m.anexos.push_back(std::move(a));
    }
    try {
        // Zero or a negative count still makes one attempt.
        net::enviaEmail(c, m, std::max(1, s.QtdeTentativas));
    } catch (const net::SmtpError& e) {
        throw EFiscal(QString::fromUtf8(e.what()));
    }
}

}  // namespace platform::fiscal
