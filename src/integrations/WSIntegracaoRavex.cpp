/*
 * Builds the SOAP request bodies for two trip operations and reads their replies. The factory
 * functions lay out empty messages in a fixed element order, callers fill them by name through
 * operator[], and escreve walks the finished tree to produce the XML. The service class writes the
 * credentials first, then the operation's own parameters, passes the UTF-8 fragment to the
 * borrowed THTTPRIO and hands the response to LeRetorno. The interface data is built and
 * registered when the first service object is constructed, so it is in place before that class can
 * send anything.
 */
#include "integrations/WSIntegracaoRavex.h"

#include "platform/soap/InvokeRegistry.h"

#include <QXmlStreamWriter>

#include <stdexcept>

namespace integrations::ravex {

// The extern declaration in the header gives this constant external linkage; a namespace-scope
// const would otherwise be private to this source.
const char* const kNamespaceServico = "http://tempuri.org/";

namespace {

using T = TipoElemento;

// The order of elementos becomes the order on the wire. Values start unset, so escreve can tell an
// untouched element from one set to zero or to an empty text.
Objeto novo(const char* tipo, std::initializer_list<std::pair<const char*, TipoElemento>> elementos,
            std::initializer_list<std::pair<const char*, const char*>> listas = {})
{
    Objeto o;
    o.tipo = QString::fromLatin1(tipo);
    for (const auto& [nome, t] : elementos) {
        Elemento e;
        e.nome = QString::fromLatin1(nome);
        e.tipo = t;
        // With the pair Entregas/Entrega, the element Entregas gets tipoMembro "Entrega" and the
        // others keep it empty. escreve does not consult it: each member is written under its own
        // tipo.
        for (const auto& [lista, membro] : listas)
            if (e.nome == QLatin1String(lista)) e.tipoMembro = QString::fromLatin1(membro);
        o.elementos.push_back(std::move(e));
    }
    return o;
}

// The wire form: document/literal, dates as xsd:dateTime. An element not set: a text is left
// out, a date is nil, a number 0 and a Boolean false.
void escreve(QXmlStreamWriter& w, const Objeto& o)
{
    // The type name doubles as the tag, for the outer message and for list members alike, so a
    // trip with one delivery nests as Viagem, Entregas, Entrega.
    w.writeStartElement(o.tipo);
    for (const Elemento& e : o.elementos) {
        // Lists are handled before the test for a missing value, because their content is in
        // membros and valor stays unset; further down they would be written as 0. A list without
        // members still produces its empty element.
        if (e.tipo == T::Lista) {
            w.writeStartElement(e.nome);
            for (const Objeto& m : e.membros) escreve(w, m);
            w.writeEndElement();
            continue;
        }
        if (!e.valor) {
            switch (e.tipo) {
            case T::Texto: break;
            case T::Data:
                w.writeStartElement(e.nome);
                // Passing the namespace URI makes the writer declare a prefix on this element if
                // none is in scope, so the fragment needs no declaration from the envelope.
                w.writeAttribute(QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"), QStringLiteral("nil"), QStringLiteral("true"));
                w.writeEndElement();
                break;
            case T::Booleano: w.writeTextElement(e.nome, QStringLiteral("false")); break;
            default: w.writeTextElement(e.nome, QStringLiteral("0")); break;
            }
            continue;
        }
        QString texto;
        // The text form follows the type actually held in the variant, not e.tipo, which matters
        // only for lists and unset values. Callers must therefore store the matching type, such as
        // qint64 for an Inteiro.
        std::visit(
            [&](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, QString>) texto = v;
                else if constexpr (std::is_same_v<V, qint64>) texto = QString::number(v);
                else if constexpr (std::is_same_v<V, bool>) texto = v ? QStringLiteral("true") : QStringLiteral("false");
                else if constexpr (std::is_same_v<V, QDateTime>) texto = v.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) + QLatin1Char('Z');
                else texto = textoDecimal(v);
            },
            *e.valor);
        w.writeTextElement(e.nome, texto);
    }
    w.writeEndElement();
}

const platform::soap::InterfaceInfo& interfaceRavex()
{
    // A function-local static runs its initializer once, even with concurrent first calls, so the
    // registrations below are not repeated for later service objects.
    static const platform::soap::InterfaceInfo info = [] {
        platform::soap::InterfaceInfo i;
        i.nome = QStringLiteral("SiviraFullWebServiceSoap");
        i.namespaceUri = QString::fromLatin1(kNamespaceServico);
        i.soapAction = QString::fromLatin1(kNamespaceServico) + QStringLiteral("%operationName%");
        i.operacoes = {QStringLiteral("ImportarViagem"), QStringLiteral("CancelarViagem")};
        platform::soap::InvRegistry::RegisterInterface(i);
        for (const char* c : {"Viagem", "Entrega", "NotaFiscal", "Item", "Retorno"})
            platform::soap::RemClassRegistry::RegisterXSClass({QString::fromLatin1(c), i.namespaceUri, QString::fromLatin1(c)});
        return i;
    }();
    return info;
}

}  // namespace

// An unknown name throws, so a misspelt element stops the caller instead of silently missing from
// the message. The reference points into elementos and is invalidated if that vector grows.
Elemento& Objeto::operator[](const QString& nome)
{
    for (Elemento& e : elementos)
        if (e.nome == nome) return e;
    throw std::logic_error(("elemento fora do contrato: " + tipo + "." + nome).toStdString());
}

// The lookup for names that may be absent: it gives null where operator[] throws.
const Elemento* Objeto::elemento(const QString& nome) const
{
    for (const Elemento& e : elementos)
        if (e.nome == nome) return &e;
    return nullptr;
}

// Moving an entry here changes the XML sent. Numbers left unset, TemperaturaMinima for instance,
// go out as 0, so a caller that means something else has to set them.
Objeto novaViagem()
{
    return novo("Viagem",
                {{"Identificador", T::Texto}, {"EstimativaInicio", T::Data}, {"EstimativaFim", T::Data}, {"IdCliente", T::Inteiro},
                 {"IdEmbarcador", T::Inteiro}, {"IdUnidade", T::Inteiro}, {"CNPJUnidade", T::Texto}, {"IdCooperativa", T::Inteiro},
                 {"IdTransportadora", T::Inteiro}, {"CodigoOrigem", T::Texto}, {"Origem", T::Texto}, {"CodigoDestino", T::Texto},
                 {"Destino", T::Texto}, {"TemperaturaMinima", T::Inteiro}, {"TemperaturaMaxima", T::Inteiro}, {"Produto", T::Texto},
                 {"Observacoes", T::Texto}, {"Motorista", T::Texto}, {"FoneMotorista", T::Texto}, {"Placa", T::Texto},
                 {"Tipo", T::Texto}, {"Peso", T::Decimal}, {"Valor", T::Decimal}, {"Cubagem", T::Decimal},
                 {"ViagemPrioritaria", T::Inteiro}, {"Entregas", T::Lista}, {"NumeroOrdemCarregamento", T::Texto},
                 {"QtdCaixas", T::Inteiro}, {"PossuiOrdemEspecial", T::Booleano}, {"InicioCarregamento", T::Data},
                 {"FimCarregamento", T::Data}, {"InicioPreFrio", T::Data}},
                {{"Entregas", "Entrega"}});
}

Objeto novaEntrega()
{
    return novo("Entrega",
                {{"Sequencia", T::Inteiro}, {"Codigo", T::Texto}, {"Referencia", T::Texto}, {"Latitude", T::Decimal},
                 {"Longitude", T::Decimal}, {"EstimativaInicio", T::Data}, {"EstimativaFim", T::Data}, {"Peso", T::Decimal},
                 {"Cubagem", T::Decimal}, {"Valor", T::Decimal}, {"Endereco", T::Texto}, {"Bairro", T::Texto}, {"Cidade", T::Texto},
                 {"NotasFiscais", T::Lista}, {"TipoCliente", T::Texto}, {"QtdCaixas", T::Inteiro}, {"TempoEntrega", T::Inteiro},
                 {"IniRecebManha", T::Texto}, {"FimRecebManha", T::Texto}, {"IniRecebTarde", T::Texto}, {"FimRecebTarde", T::Texto}},
                {{"NotasFiscais", "NotaFiscal"}});
}

Objeto novaNotaFiscal()
{
    return novo("NotaFiscal",
                {{"Sequencia", T::Inteiro}, {"Numero", T::Texto}, {"Serie", T::Inteiro}, {"TipoOperacao", T::Texto},
                 {"Referencia", T::Texto}, {"EstimativaInicio", T::Data}, {"EstimativaFim", T::Data}, {"Peso", T::Decimal},
                 {"PesoLiquido", T::Decimal}, {"Cubagem", T::Decimal}, {"Valor", T::Decimal}, {"Observacoes", T::Texto},
                 {"CodigoVendedor", T::Texto}, {"CodigoPromotor", T::Texto}, {"CodigoSupervisor", T::Texto},
                 {"CodigoGerente", T::Texto}, {"NomeVendedor", T::Texto}, {"FoneVendedor", T::Texto}, {"EmailVendedor", T::Texto},
                 {"NomeSupervisor", T::Texto}, {"FoneSupervisor", T::Texto}, {"EmailSupervisor", T::Texto},
                 {"NomePromotor", T::Texto}, {"FonePromotor", T::Texto}, {"EmailPromotor", T::Texto}, {"NomeGerente", T::Texto},
                 {"FoneGerente", T::Texto}, {"EmailGerente", T::Texto}, {"Itens", T::Lista}, {"DivisaoEmpresarial", T::Inteiro},
                 {"IdVendedor", T::Texto}, {"IdPromotor", T::Texto}, {"IdGerente", T::Texto}, {"NumeroOrdem", T::Texto},
                 {"QtdCaixas", T::Inteiro}, {"OrdemEspecial", T::Booleano}, {"NumeroPedido", T::Inteiro}},
                {{"Itens", "Item"}});
}

// Has no list element, so the recursion in escreve ends at this level.
Objeto novoItem()
{
    return novo("Item", {{"Sequencia", T::Inteiro}, {"Codigo", T::Texto}, {"Descricao", T::Texto}, {"Unidade", T::Texto},
                         {"Quantidade", T::Decimal}, {"ValorUnitario", T::Decimal}, {"PesoUnitario", T::Decimal},
                         {"PesoTotalLiquido", T::Decimal}, {"PesoTotalBruto", T::Decimal}, {"PesoLiquidoUnitario", T::Decimal},
                         {"CubagemUnitaria", T::Decimal}, {"Lote", T::Texto}, {"ValidoAte", T::Data}, {"FabricadoEm", T::Data},
                         {"DiasValidade", T::Inteiro}});
}

// All three values are set, so an empty Mensagem is still written as an empty element rather than
// left out.
Objeto comoObjeto(const Retorno& r)
{
    Objeto o = novo("Retorno", {{"Id", T::Inteiro}, {"Mensagem", T::Texto}, {"Identificador", T::Texto}});
    o[QStringLiteral("Id")].valor = r.Id;
    o[QStringLiteral("Mensagem")].valor = r.Mensagem;
    o[QStringLiteral("Identificador")].valor = r.Identificador;
    return o;
}

QString textoDecimal(double v)
{
    // Ten decimals, then trailing zeros and a bare point are cut: 12.5 passes through
    // "12.5000000000" to "12.5". The loop stops once the point is gone, so 100 keeps its zeros.
    QString s = QString::number(v, 'f', 10);
    while (s.contains(QLatin1Char('.')) && (s.endsWith(QLatin1Char('0')) || s.endsWith(QLatin1Char('.')))) s.chop(1);
    // A tiny negative such as -0.00000000001 rounds to "-0.0000000000" and is trimmed to "-0",
    // which is normalised here.
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

// The transport is held by reference and must outlive this object; whatever Interface it had
// before is replaced.
SiviraFullWebServiceSoap::SiviraFullWebServiceSoap(platform::soap::THTTPRIO& rio) : rio_(rio) { rio_.Interface = interfaceRavex(); }

Retorno LeRetorno(const platform::soap::XmlElemento& resposta, const QString& operacao)
{
    const platform::soap::XmlElemento* r = resposta.filho(operacao + QStringLiteral("Result"));
    if (!r) throw platform::soap::ESoapFault(QStringLiteral("Client"), QStringLiteral("Resposta sem ") + operacao + QStringLiteral("Result."));
    bool ok = false;
    Retorno ret;
    // Empty, non-numeric or out-of-range text clears ok. Zero and negative ids are accepted and
    // left for the caller to interpret.
    ret.Id = r->textoFilho(QStringLiteral("Id")).toLongLong(&ok);
    if (!ok) throw platform::soap::ESoapFault(QStringLiteral("Client"), QStringLiteral("Resposta sem Id numérico."));
    ret.Mensagem = r->textoFilho(QStringLiteral("Mensagem"));
    ret.Identificador = r->textoFilho(QStringLiteral("Identificador"));
    return ret;
}

Retorno SiviraFullWebServiceSoap::ImportarViagem(const QString& Login, const QString& Senha, const Objeto& Viagem)
{
    QString texto;
    QXmlStreamWriter w(&texto);
    w.writeTextElement(QStringLiteral("Login"), Login);
    w.writeTextElement(QStringLiteral("Senha"), Senha);
    // The tag comes from Viagem.tipo, so the argument has to be an object made by novaViagem.
    escreve(w, Viagem);
    return LeRetorno(rio_.Invoke(QStringLiteral("ImportarViagem"), texto.toUtf8()), QStringLiteral("ImportarViagem"));
}

// Unlike unset texts in a message, empty arguments here still produce their elements. The
// operation name given to Invoke and LeRetorno must agree, since the latter looks for that name
// followed by "Result".
Retorno SiviraFullWebServiceSoap::CancelarViagem(const QString& Login, const QString& Senha, qint64 IdViagem, const QString& Identificador,
                                                 const QString& Cnpj, const QString& Anomalia)
{
    QString texto;
    QXmlStreamWriter w(&texto);
    w.writeTextElement(QStringLiteral("Login"), Login);
    w.writeTextElement(QStringLiteral("Senha"), Senha);
    w.writeTextElement(QStringLiteral("IdViagem"), QString::number(IdViagem));
    w.writeTextElement(QStringLiteral("Identificador"), Identificador);
    w.writeTextElement(QStringLiteral("Cnpj"), Cnpj);
    w.writeTextElement(QStringLiteral("Anomalia"), Anomalia);
    return LeRetorno(rio_.Invoke(QStringLiteral("CancelarViagem"), texto.toUtf8()), QStringLiteral("CancelarViagem"));
}

}  // namespace integrations::ravex
