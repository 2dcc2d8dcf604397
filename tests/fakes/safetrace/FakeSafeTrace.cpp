#include "fakes/safetrace/FakeSafeTrace.h"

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
    QXmlStreamReader xml(r.corpo);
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
