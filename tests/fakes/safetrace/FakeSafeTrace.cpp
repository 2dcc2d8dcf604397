#include "fakes/safetrace/FakeSafeTrace.h"

#include <QStringDecoder>
#include <QXmlStreamReader>

namespace fakes::safetrace {

using fakes::rest::Requisicao;
using fakes::rest::Resposta;

FakeSafeTrace::FakeSafeTrace(QString usuario, QString senha, const fakes::rest::CertificadoServidor* tls)
    : usuario_(std::move(usuario)), senha_(std::move(senha))
{
    auto h = [this](const Requisicao& r) { return atende(r); };
    servidor_ = tls ? std::make_unique<fakes::rest::FakeRestServer>(h, *tls) : std::make_unique<fakes::rest::FakeRestServer>(h);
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
    const int cs = tipo.indexOf("charset=");
    QStringDecoder decodificador(cs >= 0 ? tipo.mid(cs + 8).trimmed().constData() : "UTF-8");
    if (!decodificador.isValid()) return texto(415, "FALHA: charset nao aceito");
    const QString corpo = decodificador.decode(r.corpo);
    if (decodificador.hasError()) return texto(200, "FALHA: estrutura do XML invalida");
    QXmlStreamReader xml(corpo);
    QString numero;
    int pedidos = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("pedido")) ++pedidos;
        if (xml.isStartElement() && xml.name() == QLatin1String("numeroPedido") && pedidos == 1 && numero.isEmpty())
            numero = xml.readElementText();
    }
    if (xml.hasError() || pedidos != 1) return texto(200, "FALHA: estrutura do XML invalida");
    return texto(200, "OK - Pedido " + numero.toLatin1() + " recebido");
}

}  // namespace fakes::safetrace
