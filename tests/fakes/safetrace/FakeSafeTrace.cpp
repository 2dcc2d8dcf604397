/*
 * Runs an order's XML through one validator, atende, which checks login, method, charset, XML
 * structure and field formats. The same validator serves as the gate, where only its refusals
 * count, and as the server's handler, which gives the acceptance text. It changes no state, so
 * running it twice on one request does no harm.
 */
#include "fakes/safetrace/FakeSafeTrace.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>

namespace fakes::safetrace {

using fakes::rest::Requisicao;
using fakes::rest::Resposta;

FakeSafeTrace::FakeSafeTrace(QString usuario, QString senha, const fakes::rest::CertificadoServidor* tls)
    : usuario_(std::move(usuario)), senha_(std::move(senha))
{
    // The handlers hold this object's address, so it must not be moved while the server lives.
    // Declared last, the server is destroyed before the strings they read.
    auto h = [this](const Requisicao& r) { return atende(r); };
    servidor_ = tls ? std::make_unique<fakes::rest::FakeRestServer>(h, *tls) : std::make_unique<fakes::rest::FakeRestServer>(h);
    // What the service refuses it refuses before any scripted reply.
    servidor_->porteiro([this](const Requisicao& r) -> std::optional<Resposta> {
        Resposta x = atende(r);
        // A refusal is either an HTTP error status or status 200 with a text starting with FALHA,
        // so both are tested.
        if (x.status != 200 || x.corpo.startsWith("FALHA")) return x;
        return std::nullopt;
    });
}

Resposta FakeSafeTrace::atende(const Requisicao& r) const
{
    auto texto = [](int status, const QByteArray& corpo) { return Resposta{status, corpo, "text/plain; charset=windows-1252"}; };
    const auto credenciais = r.basic();
    if (!credenciais || credenciais->first != usuario_ || credenciais->second != senha_)
        return texto(401, "FALHA: usuario ou senha invalidos");
    if (r.metodo != "POST") return texto(405, "FALHA: metodo nao aceito");
    // The body's charset comes from the Content-Type, as a real XML peer reads it: a document
    // in windows-1252 without its own encoding declaration is still read as such.
    const QByteArray tipo = r.cabecalho("Content-Type").toLower();
    // In "text/xml; charset=windows-1252" the mark is at 10, and skipping its 8 characters leaves
    // "windows-1252". Without one the body is read as UTF-8.
    const int cs = tipo.indexOf("charset=");
    QStringDecoder decodificador(cs >= 0 ? tipo.mid(cs + 8).trimmed().constData() : "UTF-8");
    if (!decodificador.isValid()) return texto(415, "FALHA: charset nao aceito");
    const QString corpo = decodificador.decode(r.corpo);
    if (decodificador.hasError()) return texto(200, "FALHA: estrutura do XML invalida");
    QXmlStreamReader xml(corpo);
    QString numero;
    int pedidos = 0;
    // Times in UTC and said so; the codes integers (a CNPJ, an EAN).
    static const QRegularExpression utc(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d( \\d\\d:\\d\\d:\\d\\d)? UTC$"));
    static const QRegularExpression cnpj(QStringLiteral("^\\d{1,14}$"));
    // Weights with '.' for the decimals and ',' between thousands, three decimals.
    static const QRegularExpression peso(QStringLiteral("^-?\\d{1,3}(,\\d{3})*\\.\\d{3}$"));
    QByteArray formato;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) continue;
        const QString nome = xml.name().toString();
        if (nome == QLatin1String("pedido")) ++pedidos;
        if (nome == QLatin1String("numeroPedido") && pedidos == 1 && numero.isEmpty()) numero = xml.readElementText();
        else if (nome == QLatin1String("dataDesossa") || nome == QLatin1String("inter") || nome == QLatin1String("dataAbate")) {
            const QString v = xml.readElementText();
            // An empty date passes, and a filled one is matched by shape only. The first offending
            // element is the one named in the reply.
            if (!v.isEmpty() && !utc.match(v).hasMatch() && formato.isEmpty()) formato = nome.toLatin1();
        } else if (nome == QLatin1String("cnpjDestino") || nome == QLatin1String("codigoProduto") ||
                   nome == QLatin1String("cnpjFrigorifico") || nome == QLatin1String("cnpjPropriedade")) {
            if (!cnpj.match(xml.readElementText()).hasMatch() && formato.isEmpty()) formato = nome.toLatin1();
        } else if (nome == QLatin1String("pesoLiquidoProduto") || nome == QLatin1String("pesoCarcacaQuente")) {
            // 1,234.500 passes, 1234.500 and 12.5 do not; unlike a date, an empty weight is
            // refused.
            if (!peso.match(xml.readElementText()).hasMatch() && formato.isEmpty()) formato = nome.toLatin1();
        }
    }
    // Tested ahead of the formats, since after a parse error the fields were only partly read.
    // Zero or several pedido elements count as a broken structure too.
    if (xml.hasError() || pedidos != 1) return texto(200, "FALHA: estrutura do XML invalida");
    if (!formato.isEmpty()) return texto(200, "FALHA: formato invalido em " + formato);
    return texto(200, "OK - Pedido " + numero.toLatin1() + " recebido");
}

}  // namespace fakes::safetrace
