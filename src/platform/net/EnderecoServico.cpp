/*
 * Turns the text of an address setting into either a normalised URL or a Portuguese refusal text.
 * The text is trimmed, completed with a scheme, parsed strictly and then judged by scheme, with
 * the loopback test deciding the http case before the setting is looked at. Each return fills
 * either the URL or the error.
 */
#include "platform/net/EnderecoServico.h"

#include <QStringList>
#include <QUrl>

namespace platform::net {

bool HostLocal(const QString& host)
{
    QString h = host.trimmed().toLower();
    if (h.startsWith(QLatin1Char('[')) && h.endsWith(QLatin1Char(']'))) h = h.mid(1, h.size() - 2);
    // One final dot only marks a full name, so "localhost." counts as "localhost".
    if (h.endsWith(QLatin1Char('.'))) h.chop(1);
    if (h == QLatin1String("localhost") || h == QLatin1String("::1") || h == QLatin1String("0:0:0:0:0:0:0:1")) return true;
    // 127.x.y.z written as four decimal parts; "127.0.0.1.example.com" is someone else's host.
    const QStringList partes = h.split(QLatin1Char('.'));
    if (partes.size() != 4 || partes.front() != QLatin1String("127")) return false;
    for (const QString& p : partes) {
        bool ok = false;
        const int v = p.toInt(&ok);
        if (!ok || p.isEmpty() || p.size() > 3 || v < 0 || v > 255 || !p.front().isDigit()) return false;
    }
    return true;
}

EnderecoServico VerificaEndereco(const QString& endereco, bool permiteHttp)
{
    EnderecoServico r;
    const QString e = endereco.trimmed();
    const QString texto = e.isEmpty() ? QStringLiteral("(vazio)") : e;
    // The prefix goes on before parsing, otherwise "servidor:8080" would be read with "servidor"
    // as its scheme.
    const QUrl url(e.contains(QLatin1String("://")) ? e : QStringLiteral("https://") + e, QUrl::StrictMode);
    // Shown without any user or password the address may carry.
    const QString mostrado = url.isValid() ? url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment)
                                           : texto.left(200);
    if (e.isEmpty() || !url.isValid() || url.host().isEmpty()) {
        r.erro = QStringLiteral("O endereço \"%1\" não é um endereço válido.").arg(mostrado);
        return r;
    }
    const QString esquema = url.scheme().toLower();
    if (esquema == QLatin1String("https")) {
        r.url = url.toString(QUrl::FullyEncoded);
        return r;
    }
    if (esquema != QLatin1String("http")) {
        r.erro = QStringLiteral("O endereço \"%1\" não usa https.").arg(mostrado);
        return r;
    }
    // Tested ahead of permiteHttp, so a loopback address passes without a warning even when the
    // setting is on.
    if (HostLocal(url.host())) {
        r.url = url.toString(QUrl::FullyEncoded);
        return r;
    }
    if (!permiteHttp) {
        r.erro = QStringLiteral("O endereço \"%1\" usa http, que levaria a senha sem criptografia pela rede: use https.")
                     .arg(mostrado);
        return r;
    }
    r.url = url.toString(QUrl::FullyEncoded);
    r.aviso = QStringLiteral("Atenção! O endereço \"%1\" usa http: a senha vai sem criptografia pela rede, "
                             "como a configuração permite.")
                  .arg(mostrado);
    return r;
}

}  // namespace platform::net
