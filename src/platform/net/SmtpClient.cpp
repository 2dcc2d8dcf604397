#include "platform/net/SmtpClient.h"

#include <QDateTime>
#include <QLocale>
#include <QUuid>

#include <curl/curl.h>

#include <cstring>

namespace platform::net {

namespace {

bool temQuebra(const QString& s) { return s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n')); }

void exigeLinha(const QString& s, const char* oque)
{
    if (temQuebra(s)) throw SmtpError(std::string("E-mail recusado: ") + oque + " com quebra de linha.");
}

// An RFC 2047 word when the text is not plain ASCII.
QByteArray cabecalhoTexto(const QString& s)
{
    bool ascii = true;
    for (QChar c : s)
        if (c.unicode() > 0x7E) ascii = false;
    if (ascii) return s.toLatin1();
    return "=?UTF-8?B?" + s.toUtf8().toBase64() + "?=";
}

QByteArray base64Linhas(const QByteArray& dados)
{
    const QByteArray b = dados.toBase64();
    QByteArray out;
    for (qsizetype i = 0; i < b.size(); i += 76) out += b.mid(i, 76) + "\r\n";
    return out;
}

// The address inside angle brackets, for the envelope.
QByteArray envelope(const QString& endereco)
{
    QString e = endereco.trimmed();
    const qsizetype a = e.lastIndexOf(QLatin1Char('<'));
    if (a >= 0) e = e.mid(a + 1).section(QLatin1Char('>'), 0, 0);
    return "<" + e.trimmed().toUtf8() + ">";
}

struct Leitura {
    const QByteArray* dados;
    qsizetype pos = 0;
};

size_t le(char* buffer, size_t size, size_t count, void* userp)
{
    auto* l = static_cast<Leitura*>(userp);
    const qsizetype resta = l->dados->size() - l->pos;
    const qsizetype n = std::min<qsizetype>(resta, qsizetype(size * count));
    if (n > 0) std::memcpy(buffer, l->dados->constData() + l->pos, size_t(n));
    l->pos += n;
    return size_t(n);
}

}  // namespace

QByteArray montaMensagem(const MensagemEmail& m)
{
    exigeLinha(m.remetente, "remetente");
    exigeLinha(m.assunto, "assunto");
    for (const QStringList* lista : {&m.destinatarios, &m.cc, &m.cco})
        for (const QString& d : *lista) exigeLinha(d, "destinatário");
    for (const AnexoEmail& a : m.anexos) exigeLinha(a.nome, "nome de anexo");

    const QByteArray fronteira = "=_norva_" + QUuid::createUuid().toByteArray(QUuid::Id128);
    QByteArray out;
    out += "Date: " + QLocale::c().toString(QDateTime::currentDateTime(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss t")).toLatin1() + "\r\n";
    out += "From: " + m.remetente.toUtf8() + "\r\n";
    out += "To: " + m.destinatarios.join(QStringLiteral(", ")).toUtf8() + "\r\n";
    if (!m.cc.isEmpty()) out += "Cc: " + m.cc.join(QStringLiteral(", ")).toUtf8() + "\r\n";
    out += "Subject: " + cabecalhoTexto(m.assunto) + "\r\n";
    out += "Message-ID: <" + QUuid::createUuid().toByteArray(QUuid::Id128) + "@norva>\r\n";
    out += "MIME-Version: 1.0\r\n";
    out += "Content-Type: multipart/mixed; boundary=\"" + fronteira + "\"\r\n\r\n";
    out += "--" + fronteira + "\r\n";
    out += "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    out += base64Linhas(m.texto.toUtf8());
    for (const AnexoEmail& a : m.anexos) {
        out += "--" + fronteira + "\r\n";
        out += "Content-Type: " + a.tipo + "; name=\"" + cabecalhoTexto(a.nome) + "\"\r\n";
        out += "Content-Transfer-Encoding: base64\r\n";
        out += "Content-Disposition: attachment; filename=\"" + cabecalhoTexto(a.nome) + "\"\r\n\r\n";
        out += base64Linhas(a.conteudo);
    }
    out += "--" + fronteira + "--\r\n";
    return out;
}

void enviaEmail(const ConfiguracaoSmtp& c, const MensagemEmail& m, int tentativas)
{
    const std::string servidor = c.servidor.trimmed().toStdString() + ":" + std::to_string(c.porta);
    if (c.servidor.trimmed().isEmpty() || temQuebra(c.servidor))
        throw SmtpError("Servidor SMTP não configurado.");
    if (m.destinatarios.isEmpty()) throw SmtpError("E-mail sem destinatário.");
    // A password never goes out in the clear.
    if (c.tls == TlsSmtp::Nenhuma && c.autenticacao && !c.senha.isEmpty())
        throw SmtpError("O servidor SMTP " + servidor + " está configurado sem conexão segura; a senha não é enviada.");

    const QByteArray mensagem = montaMensagem(m);
    const QByteArray url = (c.tls == TlsSmtp::Implicita ? "smtps://" : "smtp://") + c.servidor.trimmed().toUtf8() + ":"
                           + QByteArray::number(c.porta);
    const QByteArray de = envelope(m.remetente), usuario = c.usuario.toUtf8(), senha = c.senha.toUtf8(),
                     ca = c.caBundle.toLocal8Bit();

    for (int tentativa = 1;; ++tentativa) {
        CURL* h = curl_easy_init();
        if (!h) throw SmtpError("Não foi possível iniciar o cliente de e-mail.");
        curl_slist* rcpt = nullptr;
        for (const QStringList* lista : {&m.destinatarios, &m.cc, &m.cco})
            for (const QString& d : *lista) rcpt = curl_slist_append(rcpt, envelope(d).constData());
        char erro[CURL_ERROR_SIZE] = {};
        Leitura leitura{&mensagem};
        curl_easy_setopt(h, CURLOPT_URL, url.constData());
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
        curl_easy_setopt(h, CURLOPT_ERRORBUFFER, erro);
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(c.tempoConexaoMs));
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(c.tempoLimiteMs));
        curl_easy_setopt(h, CURLOPT_USE_SSL, c.tls == TlsSmtp::Nenhuma ? long(CURLUSESSL_NONE) : long(CURLUSESSL_ALL));
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!ca.isEmpty()) curl_easy_setopt(h, CURLOPT_CAINFO, ca.constData());
        if (c.autenticacao && !usuario.isEmpty()) {
            curl_easy_setopt(h, CURLOPT_USERNAME, usuario.constData());
            curl_easy_setopt(h, CURLOPT_PASSWORD, senha.constData());
        }
        curl_easy_setopt(h, CURLOPT_MAIL_FROM, de.constData());
        curl_easy_setopt(h, CURLOPT_MAIL_RCPT, rcpt);
        curl_easy_setopt(h, CURLOPT_READFUNCTION, le);
        curl_easy_setopt(h, CURLOPT_READDATA, &leitura);
        curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
        const CURLcode rc = curl_easy_perform(h);
        curl_slist_free_all(rcpt);
        curl_easy_cleanup(h);
        if (rc == CURLE_OK) return;
        const bool alcance = rc == CURLE_COULDNT_CONNECT || rc == CURLE_OPERATION_TIMEDOUT || rc == CURLE_COULDNT_RESOLVE_HOST;
        if (alcance && tentativa < tentativas) continue;
        std::string causa;
        switch (rc) {
        case CURLE_LOGIN_DENIED: causa = "usuário ou senha recusados"; break;
        case CURLE_USE_SSL_FAILED: causa = "o servidor não oferece conexão segura"; break;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CACERT_BADFILE: causa = "falha na conexão segura"; break;
        case CURLE_OPERATION_TIMEDOUT: causa = "tempo limite esgotado"; break;
        case CURLE_COULDNT_CONNECT:
        case CURLE_COULDNT_RESOLVE_HOST: causa = "não foi possível conectar"; break;
        default: causa = curl_easy_strerror(rc); break;
        }
        // curl's detail quotes the server's reply, which carries no credential.
        if (*erro) causa += std::string(" (") + erro + ")";
        throw SmtpError("Falha no envio de e-mail pelo servidor " + servidor + ": " + causa + ".");
    }
}

}  // namespace platform::net
