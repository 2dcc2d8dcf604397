#pragma once
// The client side of Ravex's SOAP trip service (contract SiviraFullWebService, port
// SiviraFullWebServiceSoap: document/literal, UTF-8, action = namespace + operation): the trip
// message with its deliveries, invoices and items, the reply, and the two operations the module
// uses. A message is kept as its elements in contract order, so that the wire form and the
// stored copy are written from the same list.

#include "platform/soap/SOAPHTTPClient.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

namespace integrations::ravex {

extern const char* const kNamespaceServico;

enum class TipoElemento { Texto, Inteiro, Booleano, Data, Decimal, Lista };

struct Objeto;

// One element of a message: a value, or for a list its members (all of one type). A value not
// set is written as the contract's empty value.
struct Elemento {
    QString nome;
    TipoElemento tipo = TipoElemento::Texto;
    std::optional<std::variant<QString, qint64, bool, QDateTime, double>> valor;
    QString tipoMembro;
    std::vector<Objeto> membros;
};

struct Objeto {
    QString tipo;   // Viagem, Entrega, NotaFiscal, Item
    std::vector<Elemento> elementos;

    Elemento& operator[](const QString& nome);              // the element of that name (it must exist)
    const Elemento* elemento(const QString& nome) const;
};

// An empty message of the contract, every element in order and not set.
Objeto novaViagem();
Objeto novaEntrega();
Objeto novaNotaFiscal();
Objeto novoItem();

struct Retorno {
    qint64 Id = 0;
    QString Mensagem, Identificador;
};
// The reply as a message (for its stored copy).
Objeto comoObjeto(const Retorno& r);

// The operation's reply read from its response element; a reply without the result or its
// numeric id is a client fault (ESoapFault).
Retorno LeRetorno(const platform::soap::XmlElemento& resposta, const QString& operacao);

// A decimal as the contract writes it: "." as the point, no thousands separator.
QString textoDecimal(double v);

class SiviraFullWebServiceSoap {
public:
    explicit SiviraFullWebServiceSoap(platform::soap::THTTPRIO& rio);
    Retorno ImportarViagem(const QString& Login, const QString& Senha, const Objeto& Viagem);
    Retorno CancelarViagem(const QString& Login, const QString& Senha, qint64 IdViagem, const QString& Identificador,
                           const QString& Cnpj, const QString& Anomalia);

private:
    platform::soap::THTTPRIO& rio_;
};

}  // namespace integrations::ravex
