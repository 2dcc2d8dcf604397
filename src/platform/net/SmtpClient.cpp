/*
 * Composes a MIME message and delivers it over SMTP with libcurl. Sending first sorts the
 * recipients into usable and refused ones, builds the message text once, then runs attempts that
 * each use a new curl handle and a new read position over that same text. The outcome is a plain
 * return, an error, or a separate "uncertain" error for when the server may already hold the
 * message. Address parsing is shared: the same function filters the recipients, yields the
 * envelope addresses and checks the headers.
 */
#include "platform/net/SmtpClient.h"

#include <QDateTime>
#include <QLocale>
#include <QUuid>

#include <curl/curl.h>

#include <cstdlib>
#include <cstring>

namespace platform::net {

namespace {

bool temQuebra(const QString& s) { return s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n')); }

// A line break inside a header value would end that header and start another, so the text is
// refused rather than cleaned; oque names the offending field in the error.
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
    // MIME allows at most 76 characters on a base64 line. Sixty bytes encode to 80 characters,
    // giving one line of 76 and one of 4; empty data gives no line at all.
    for (qsizetype i = 0; i < b.size(); i += 76) out += b.mid(i, 76) + "\r\n";
    return out;
}

bool atext(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
           QByteArrayView("!#$%&'*+/=?^_`{|}~-").contains(char(u));
}

// local@domain with a dot-atom local part and a domain of letters, digits and hyphens.
bool enderecoValido(const QString& e)
{
    // Splitting at the last "@" leaves any earlier one in the local part, where atext refuses it:
    // "a@b@c" is not accepted.
    const qsizetype arroba = e.lastIndexOf(QLatin1Char('@'));
    // Both sides of the "@" must be non-empty. The limits here and below (254 for the address, 64
    // for the local part, 63 for a domain label) are those of the mail and DNS standards.
    if (arroba <= 0 || arroba == e.size() - 1 || e.size() > 254) return false;
    const QString local = e.left(arroba), dominio = e.mid(arroba + 1);
    if (local.size() > 64) return false;
    for (const QString& parte : local.split(QLatin1Char('.'))) {
        if (parte.isEmpty()) return false;
        for (QChar c : parte)
            if (!atext(c)) return false;
    }
    // No dot is required in the domain: "root@localhost" passes as a single label.
    for (const QString& rotulo : dominio.split(QLatin1Char('.'))) {
        if (rotulo.isEmpty() || rotulo.size() > 63 || rotulo.startsWith(QLatin1Char('-')) || rotulo.endsWith(QLatin1Char('-')))
            return false;
        for (QChar c : rotulo)
            if (!(c.isDigit() || (c.unicode() < 0x80 && c.isLetter()) || c == QLatin1Char('-'))) return false;
    }
    return true;
}

// The address for a header: the name quoted (or encoded) when it has one.
QByteArray paraCabecalho(const EnderecoEmail& e)
{
    if (e.nome.isEmpty()) return e.endereco.toLatin1();
    // Three forms follow: a name beyond ASCII becomes an encoded word, one made of atext
    // characters and spaces goes as it is, and the rest is quoted. In "Silva, Ana" the comma would
    // otherwise separate two addresses.
    bool ascii = true, simples = true;
    for (QChar c : e.nome) {
        if (c.unicode() > 0x7E) ascii = false;
        if (!(atext(c) || c == QLatin1Char(' '))) simples = false;
    }
    QByteArray nome;
    if (!ascii) nome = cabecalhoTexto(e.nome);
    else if (simples) nome = e.nome.toLatin1();
    else {
        QString q = e.nome;
        // Backslashes are doubled before quotes are escaped; in the other order the backslashes
        // added for the quotes would be doubled too.
        q.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
        nome = '"' + q.toLatin1() + '"';
    }
    return nome + " <" + e.endereco.toLatin1() + ">";
}

// One bad entry throws for the whole list. enviaEmail filters its recipients beforehand, so this
// strictness is met by those who call montaMensagem directly.
std::vector<EnderecoEmail> exigeEnderecos(const QStringList& lista)
{
    std::vector<EnderecoEmail> out;
    for (const QString& d : lista) {
        const auto e = analisaEndereco(d);
        if (!e) throw SmtpError("E-mail recusado: endereço de e-mail inválido: \"" + d.toStdString() + "\".");
        out.push_back(*e);
    }
    return out;
}

QByteArray listaCabecalho(const std::vector<EnderecoEmail>& lista)
{
    QByteArray out;
    for (const EnderecoEmail& e : lista) out += (out.isEmpty() ? "" : ", ") + paraCabecalho(e);
    return out;
}

// RFC 5322's date with the numeric zone ("-0300").
QByteArray dataCabecalho(const QDateTime& agora)
{
    // The offset comes in seconds: -10800 gives -180 minutes. The sign is written apart and the
    // parts come from the absolute value, producing "-0300"; 19800 seconds gives "+0530".
    const int minutos = agora.offsetFromUtc() / 60;
    const QString zona = QStringLiteral("%1%2%3")
                             .arg(minutos < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                             .arg(std::abs(minutos) / 60, 2, 10, QLatin1Char('0'))
                             .arg(std::abs(minutos) % 60, 2, 10, QLatin1Char('0'));
    // The C locale keeps day and month names in English, as the mail format demands, whatever the
    // system's language.
    return (QLocale::c().toString(agora, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")) + zona).toLatin1();
}

// The read position of one attempt. It borrows the message, which must outlive the transfer, and
// cannot be reused for a second attempt because pos would already stand at the end.
struct Leitura {
    const QByteArray* dados;
    qsizetype pos = 0;
    bool entregue = false;   // curl has the whole message: what follows is the end of DATA
};

// curl's read callback: copies the next piece, at most size * count bytes, and returns its length;
// zero tells curl the message is complete.
size_t le(char* buffer, size_t size, size_t count, void* userp)
{
    auto* l = static_cast<Leitura*>(userp);
    const qsizetype resta = l->dados->size() - l->pos;
    const qsizetype n = std::min<qsizetype>(resta, qsizetype(size * count));
    if (n > 0) std::memcpy(buffer, l->dados->constData() + l->pos, size_t(n));
    l->pos += n;
    // Set on the call that finds nothing left, not on the one copying the last bytes. A 100-byte
    // message read through a 64-byte buffer returns 64, 36 and then 0, and only the third call
    // sets it.
    if (n == 0) l->entregue = true;
    return size_t(n);
}

}  // namespace

// Splits at commas and semicolons that stand outside quotes and angle brackets, trimming the
// pieces and dropping empty ones. The pieces are not validated here. An unclosed quote or bracket
// makes the remainder a single piece.
QStringList separaEnderecos(const QString& lista)
{
    QStringList out;
    QString atual;
    bool aspas = false, colchete = false;
    for (qsizetype i = 0; i < lista.size(); ++i) {
        const QChar c = lista[i];
        // An escaped character must not toggle the quote state, so \" stays inside the name. Both
        // characters are kept, since analisaEndereco removes the escape later.
        if (aspas && c == QLatin1Char('\\') && i + 1 < lista.size()) {
            atual += c;
            atual += lista[++i];
            continue;
        }
        if (c == QLatin1Char('"') && !colchete) aspas = !aspas;
        else if (c == QLatin1Char('<') && !aspas) colchete = true;
        else if (c == QLatin1Char('>') && !aspas) colchete = false;
        else if ((c == QLatin1Char(',') || c == QLatin1Char(';')) && !aspas && !colchete) {
            if (!atual.trimmed().isEmpty()) out << atual.trimmed();
            atual.clear();
            continue;
        }
        atual += c;
    }
    if (!atual.trimmed().isEmpty()) out << atual.trimmed();
    return out;
}

std::optional<EnderecoEmail> analisaEndereco(const QString& texto)
{
    // Trimming comes before the control character test, so a line break at either end is dropped
    // while one in the middle makes the address invalid.
    const QString t = texto.trimmed();
    for (QChar c : t)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) return std::nullopt;   // CR, LF, NUL, tabs...
    EnderecoEmail e;
    if (!t.endsWith(QLatin1Char('>'))) {
        e.endereco = t;
        return enderecoValido(e.endereco) ? std::optional(e) : std::nullopt;
    }
    // The display name: a quoted string (with its escapes) or plain words.
    qsizetype i = 0;
    QString nome;
    if (t.startsWith(QLatin1Char('"'))) {
        // Starts after the opening quote and stops on the closing one. A backslash is skipped and
        // the character after it taken literally, so an escaped quote does not end the name.
        for (i = 1; i < t.size() && t[i] != QLatin1Char('"'); ++i) {
            if (t[i] == QLatin1Char('\\') && i + 1 < t.size()) ++i;
            nome += t[i];
        }
        // The end of the text was reached without a closing quote.
        if (i >= t.size()) return std::nullopt;
        ++i;
        while (i < t.size() && t[i] == QLatin1Char(' ')) ++i;
        if (i >= t.size() || t[i] != QLatin1Char('<')) return std::nullopt;
    } else {
        // With no "<" the index is -1 and left(-1) returns the whole text, whose final ">" is then
        // refused by the loop below.
        i = t.indexOf(QLatin1Char('<'));
        nome = t.left(i).trimmed();
        for (QChar c : nome)
            if (c == QLatin1Char('"') || c == QLatin1Char('>') || c == QLatin1Char(',') || c == QLatin1Char(';'))
                return std::nullopt;
    }
    e.nome = nome.trimmed();
    e.endereco = t.mid(i + 1, t.size() - i - 2);
    return enderecoValido(e.endereco) ? std::optional(e) : std::nullopt;
}

// Checks everything before writing anything, then joins the headers, the text part and one part
// per attachment. Each call draws a new boundary, Message-ID and date, so two calls never give the
// same text.
QByteArray montaMensagem(const MensagemEmail& m)
{
    const std::vector<EnderecoEmail> de = exigeEnderecos({m.remetente}), para = exigeEnderecos(m.destinatarios),
                                     cc = exigeEnderecos(m.cc);
    // Blind copies are checked but written to no header, since every recipient could read them
    // there; they travel only in the envelope that enviaEmail builds.
    exigeEnderecos(m.cco);
    exigeLinha(m.assunto, "assunto");
    for (const AnexoEmail& a : m.anexos) exigeLinha(a.nome, "nome de anexo");

    // The boundary must not occur inside a part. The parts' contents are base64, which has no "_",
    // so no content line can match it.
    const QByteArray fronteira = "=_norva_" + QUuid::createUuid().toByteArray(QUuid::Id128);
    QByteArray out;
    out += "Date: " + dataCabecalho(QDateTime::currentDateTime()) + "\r\n";
    out += "From: " + listaCabecalho(de) + "\r\n";
    out += "To: " + listaCabecalho(para) + "\r\n";
    if (!cc.empty()) out += "Cc: " + listaCabecalho(cc) + "\r\n";
    out += "Subject: " + cabecalhoTexto(m.assunto) + "\r\n";
    out += "Message-ID: <" + QUuid::createUuid().toByteArray(QUuid::Id128) + "@norva>\r\n";
    out += "MIME-Version: 1.0\r\n";
    out += "Content-Type: multipart/mixed; boundary=\"" + fronteira + "\"\r\n\r\n";
    out += "--" + fronteira + "\r\n";
    // Base64 keeps the text within short ASCII lines, whatever its characters or line lengths.
    out += "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    out += base64Linhas(m.texto.toUtf8());
    for (const AnexoEmail& a : m.anexos) {
        out += "--" + fronteira + "\r\n";
        out += "Content-Type: " + a.tipo + "; name=\"" + cabecalhoTexto(a.nome) + "\"\r\n";
        out += "Content-Transfer-Encoding: base64\r\n";
        out += "Content-Disposition: attachment; filename=\"" + cabecalhoTexto(a.nome) + "\"\r\n\r\n";
        out += base64Linhas(a.conteudo);
    }
    // The trailing "--" marks the end of the last part.
    out += "--" + fronteira + "--\r\n";
    return out;
}

// Validates, builds the message and tries up to tentativas times in total; a value below 1 still
// makes one attempt. Returning normally means the server accepted the message and no address was
// left out.
void enviaEmail(const ConfiguracaoSmtp& c, const MensagemEmail& m, int tentativas)
{
    const std::string servidor = c.servidor.trimmed().toStdString() + ":" + std::to_string(c.porta);
    if (c.servidor.trimmed().isEmpty() || temQuebra(c.servidor))
        throw SmtpError("Servidor SMTP não configurado.");
    if (m.destinatarios.isEmpty()) throw SmtpError("E-mail sem destinatário.");
    const auto remetente = analisaEndereco(m.remetente);
    if (!remetente) throw SmtpError("E-mail recusado: endereço do remetente inválido: \"" + m.remetente.toStdString() + "\".");
    // An address that is not one is left out; the others still get the message.
    MensagemEmail valida = m;
    QStringList recusados;
    // The recipients the server is really given, gathered from all three lists. A repeated address
    // is entered again for each occurrence.
    QList<QByteArray> envelopes;
    // The pointers reach into the copy, so each list is replaced by its accepted entries and the
    // caller's message stays untouched.
    for (QStringList* lista : {&valida.destinatarios, &valida.cc, &valida.cco}) {
        QStringList aceitos;
        for (const QString& d : *lista) {
            if (const auto e = analisaEndereco(d)) {
                aceitos << d;
                envelopes << "<" + e->endereco.toLatin1() + ">";
            } else {
                recusados << QLatin1Char('"') + d + QLatin1Char('"');
            }
        }
        *lista = aceitos;
    }
    const std::string listaRecusados = recusados.join(QStringLiteral(", ")).toStdString();
    // At least one valid direct recipient is needed, even when copies remain.
    if (valida.destinatarios.isEmpty())
        throw SmtpError("E-mail não enviado: endereço de e-mail inválido: " + listaRecusados + ".");
    // A password never goes out in the clear.
    if (c.tls == TlsSmtp::Nenhuma && c.autenticacao && !c.senha.isEmpty())
        throw SmtpError("O servidor SMTP " + servidor + " está configurado sem conexão segura; a senha não é enviada.");

    // Built once, outside the loop: each attempt carries the same Message-ID and date.
    const QByteArray mensagem = montaMensagem(valida);
    // smtps starts TLS with the connection. With smtp the session begins in clear, and
    // CURLOPT_USE_SSL below decides whether it must be upgraded.
    const QByteArray url = (c.tls == TlsSmtp::Implicita ? "smtps://" : "smtp://") + c.servidor.trimmed().toUtf8() + ":"
                           + QByteArray::number(c.porta);
    const QByteArray de = "<" + remetente->endereco.toLatin1() + ">", usuario = c.usuario.toUtf8(), senha = c.senha.toUtf8(),
                     ca = c.caBundle.toLocal8Bit();

    for (int tentativa = 1;; ++tentativa) {
        CURL* h = curl_easy_init();
        if (!h) throw SmtpError("Não foi possível iniciar o cliente de e-mail.");
        curl_slist* rcpt = nullptr;
        for (const QByteArray& e : envelopes) rcpt = curl_slist_append(rcpt, e.constData());
        char erro[CURL_ERROR_SIZE] = {};
        // A new position for each attempt, so a retry reads the message from its first byte.
        Leitura leitura{&mensagem};
        curl_easy_setopt(h, CURLOPT_URL, url.constData());
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
        curl_easy_setopt(h, CURLOPT_ERRORBUFFER, erro);
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(c.tempoConexaoMs));
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(c.tempoLimiteMs));
        // Each reply of the server within the limit too, the one after the message's end included.
        curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, std::max(1L, long((c.tempoLimiteMs + 999) / 1000)));
        // CURLUSESSL_ALL makes the transfer fail when the server offers no TLS, rather than going
        // on in clear.
        curl_easy_setopt(h, CURLOPT_USE_SSL, c.tls == TlsSmtp::Nenhuma ? long(CURLUSESSL_NONE) : long(CURLUSESSL_ALL));
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!ca.isEmpty()) curl_easy_setopt(h, CURLOPT_CAINFO, ca.constData());
        // Authentication switched on without a user name sends no login.
        if (c.autenticacao && !usuario.isEmpty()) {
            curl_easy_setopt(h, CURLOPT_USERNAME, usuario.constData());
            curl_easy_setopt(h, CURLOPT_PASSWORD, senha.constData());
        }
        curl_easy_setopt(h, CURLOPT_MAIL_FROM, de.constData());
        // curl does not copy this list, so it is freed only after the transfer. By default one
        // recipient refused by the server ends the whole transfer.
        curl_easy_setopt(h, CURLOPT_MAIL_RCPT, rcpt);
        curl_easy_setopt(h, CURLOPT_READFUNCTION, le);
        curl_easy_setopt(h, CURLOPT_READDATA, &leitura);
        // Upload mode makes curl send a mail, taking its text from the read callback.
        curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
        const CURLcode rc = curl_easy_perform(h);
        long resposta = 0;
        // The server's last reply code, 0 if none came. It must be read before the handle is
        // cleaned up.
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &resposta);
        curl_slist_free_all(rcpt);
        curl_easy_cleanup(h);
        if (rc == CURLE_OK) {
            // This error follows a successful delivery: a caller that reacts by sending to
            // everyone again would duplicate the message.
            if (!recusados.isEmpty())
                throw SmtpError("E-mail enviado aos demais destinatários; endereço de e-mail inválido, não enviado: " +
                                listaRecusados + ".");
            return;
        }
        // The whole message went out and the server's answer to its end never came: it may have
        // been delivered. Sending it again could give the recipient two copies.
        if (leitura.entregue && resposta < 400) {
            std::string causa = rc == CURLE_OPERATION_TIMEDOUT ? "tempo limite esgotado aguardando a confirmação"
                                                               : "a conexão caiu antes da confirmação";
            if (*erro) causa += std::string(" (") + erro + ")";
            throw SmtpResultadoIncerto("E-mail entregue ao servidor " + servidor + " sem confirmação de recebimento: " +
                                       causa + ". O e-mail pode ter chegado ao destinatário e não foi reenviado.");
        }
        // Only failures to reach the server or time-outs are tried again, at once and without a
        // pause. This has to come after the uncertain case, which also includes time-outs. With
        // tentativas = 3, the third failure falls through to the error.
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
        default:
            // A reply such as 550 is reported with its number; a lower code or none means the
            // exchange itself broke.
            causa = resposta >= 400 ? "o servidor recusou o e-mail (resposta " + std::to_string(resposta) + ")"
                                    : "erro de comunicação com o servidor";
            break;
        }
        // curl's detail quotes the server's reply, which carries no credential.
        if (*erro) causa += std::string(" (") + erro + ")";
        throw SmtpError("Falha no envio de e-mail pelo servidor " + servidor + ": " + causa + ".");
    }
}

}  // namespace platform::net
