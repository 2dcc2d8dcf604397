/*
 * Writes the message structs as the XML parameters of a SOAP operation and reads the response
 * element back into structs. A call builds its parameters as text, passes them to rio_.Invoke
 * under the operation's name, and gives the response to the matching static reader. The reader
 * finds the operation's result element first and then copies the fields it needs. The readers and
 * ParametrosInsereSMP use no connection, so they can be run on their own. The constructor gives
 * the client its interface description, which has to be there before the first Invoke.
 */
#include "integrations/ISMP.h"

#include <QXmlStreamWriter>

namespace integrations::apisul {

// Part of the wire format: an operation's SOAP action is this text followed by "ISMP/" and the
// operation's name.
const char* const kNamespaceServico = "http://tempuri.org/";
const char* const kNamespaceTipos = "http://schemas.datacontract.org/2004/07/ApisulLog.Integracao.SMP.Modelo";

namespace {

using platform::soap::XmlElemento;

// Writes the parameters of an operation: elements of the service's namespace holding
// elements of the contract's types namespace (prefix "a").
class Escritor {
public:
    Escritor() : w_(&texto_) {}
    void inicio(const char* nome) { w_.writeStartElement(QString::fromLatin1(nome)); }
    void inicioParametro(const char* nome)
    {
        w_.writeStartElement(QString::fromLatin1(nome));
        // Binds the prefix on the parameter element itself, so the elements inside it come out as
        // a:Name and need no declaration of their own.
        w_.writeNamespace(QString::fromLatin1(kNamespaceTipos), QStringLiteral("a"));
    }
    void inicioTipo(const char* nome) { w_.writeStartElement(QString::fromLatin1(kNamespaceTipos), QString::fromLatin1(nome)); }
    void fim() { w_.writeEndElement(); }
    void valor(const char* nome, const QString& v) { w_.writeTextElement(QString::fromLatin1(kNamespaceTipos), QString::fromLatin1(nome), v); }
    // Format 'f' with no decimals keeps large ids whole: 1234567 goes out as "1234567", where the
    // default format would give "1.23457e+06".
    void valor(const char* nome, double v) { valor(nome, QString::number(v, 'f', 0)); }
    void valor(const char* nome, int v) { valor(nome, QString::number(v)); }
    // Pass text values as QString. A bare string literal converts to bool before it converts to
    // QString, so it would choose this overload and write "true".
    void valor(const char* nome, bool v) { valor(nome, v ? QStringLiteral("true") : QStringLiteral("false")); }
    // Writes the name without a prefix, so the element belongs to the default namespace in force
    // where the text is inserted.
    void simples(const char* nome, const QString& v) { w_.writeTextElement(QString::fromLatin1(nome), v); }
    QByteArray texto() const { return texto_.toUtf8(); }

private:
    // Must stay declared before w_: the writer is built on this string's address and writes into
    // it, and members are constructed in order of declaration.
    QString texto_;
    QXmlStreamWriter w_;
};

// A missing list and an empty one both give an empty vector. A code that is not a whole number
// reads as 0.
std::vector<Mensagem> mensagens(const XmlElemento* lista)
{
    std::vector<Mensagem> r;
    if (!lista) return r;
    for (const XmlElemento& item : lista->filhos)
        r.push_back({item.textoFilho(QStringLiteral("Codigo")).toInt(), item.textoFilho(QStringLiteral("Mensagem"))});
    return r;
}

// XML Schema booleans may come as a word or as a digit. Everything else, empty text included, is
// false.
bool verdadeiro(const QString& t) { return t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || t == QLatin1String("1"); }

// The operation's result element inside its response.
const XmlElemento& resultado(const XmlElemento& resposta, const QString& operacao)
{
    // For InsereSMP the element is InsereSMPResult. A response without it is raised as a fault, so
    // it can't pass for a refusal that carries no messages.
    const XmlElemento* r = resposta.filho(operacao + QStringLiteral("Result"));
    if (!r) throw platform::soap::ESoapFault(QStringLiteral("Client"), QStringLiteral("Resposta sem ") + operacao + QStringLiteral("Result."));
    return *r;
}

// Serves both the search and the cancellation, whose messages are the same type; the parameter's
// name, "busca" or "cancela", is what sets them apart.
QByteArray parametrosBusca(int token, const char* nome, const BuscaSMPModeloIntegracao2& b)
{
    Escritor e;
    e.simples("token", QString::number(token));
    e.inicioParametro(nome);
    e.valor("AnoSMP", b.AnoSMP);
    e.valor("NumeroSMP", b.NumeroSMP);
    e.fim();
    return e.texto();
}

}  // namespace

const platform::soap::InterfaceInfo& InterfaceISMP()
{
    // The lambda runs on the first call alone, and the language makes that hold with several
    // threads too, so the registrations are made once per process.
    static const platform::soap::InterfaceInfo info = [] {
        platform::soap::InterfaceInfo i;
        i.nome = QStringLiteral("ISMP");
        i.namespaceUri = QString::fromLatin1(kNamespaceServico);
        i.soapAction = QString::fromLatin1(kNamespaceServico) + QStringLiteral("ISMP/%operationName%");
        i.operacoes = {"InsereSMP", "BuscaSMP", "CancelaSMP", "BuscaListaSMP", "InserePontoSMP", "FinalizaSMP",
                       "BuscaTiposCarga", "BuscaTipoCarga", "BuscaSMPPlanoViagem", "AtualizaPreSMPCarregamento",
                       "ReprogramaSMP", "InserePreSMP"};
        platform::soap::InvRegistry::RegisterInterface(i);
        // These are the contract's names. Some of the structs have shorter ones here:
        // VeiculoModeloIntegracao2 is Veiculo, and MensagemRetorno is Mensagem.
        for (const char* c : {"SMPModeloIntegracao2", "RetornoInsereSMP2", "BuscaSMPModeloIntegracao2", "RetornoBuscaSMP2",
                              "CancelaSMPModeloIntegracao2", "RetornoCancelaSMP2", "VeiculoModeloIntegracao2",
                              "RastreadorModeloIntegracao2", "MotoristaModeloIntegracao2", "PontoModeloIntegracao2",
                              "CargaModeloIntegracao2", "MensagemRetorno"})
            platform::soap::RemClassRegistry::RegisterXSClass(
                {QString::fromLatin1(c), QString::fromLatin1(kNamespaceTipos), QString::fromLatin1(c)});
        return i;
    }();
    return info;
}

// Keeps a reference, so rio must outlive this object. Its Interface is replaced, whatever it was
// before.
ISMP::ISMP(platform::soap::THTTPRIO& rio) : rio_(rio) { rio_.Interface = InterfaceISMP(); }

// The order of the elements is not that of the struct fields. A data-contract reader expects
// members in the contract's sequence and may ignore one that comes out of place, so a new field
// has to go in at its contract position, not simply at the end.
QByteArray ISMP::ParametrosInsereSMP(int token, const SMPModeloIntegracao2& smp)
{
    Escritor e;
    e.simples("token", QString::number(token));
    e.inicioParametro("smp");
    e.valor("CNPJEmbarcador", smp.CNPJEmbarcador);
    e.valor("CNPJTransportadora", smp.CNPJTransportadora);
    e.valor("DataInicioViagem", smp.DataInicioViagem);
    e.valor("IdTipoOperacao", smp.IdTipoOperacao);
    // The list element is written even when there are no drivers; it then goes out empty. The same
    // holds for the other lists below.
    e.inicioTipo("Motoristas");
    for (const Motorista& m : smp.Motoristas) {
        e.inicioTipo("MotoristaModeloIntegracao2");
        e.valor("IdTipoDocumento", m.IdTipoDocumento);
        e.valor("IdTipoMotorista", m.IdTipoMotorista);
        e.valor("Nome", m.Nome);
        e.valor("NumeroDocumento", m.NumeroDocumento);
        e.fim();
    }
    e.fim();
    e.valor("Observacao", smp.Observacao);
    e.inicioTipo("Pontos");
    for (const Ponto& p : smp.Pontos) {
        e.inicioTipo("PontoModeloIntegracao2");
        e.valor("Apelido", p.Apelido);
        e.inicioTipo("Cargas");
        for (const Carga& c : p.Cargas) {
            e.inicioTipo("CargaModeloIntegracao2");
            e.valor("Projeto", c.Projeto);
            e.valor("TipoCarga", c.TipoCarga);
            // Already text, and written as it stands, so the decimal separator is the caller's
            // choice.
            e.valor("ValorCarga", c.ValorCarga);
            e.fim();
        }
        e.fim();
        e.valor("CEP", p.CEP);
        e.valor("Cidade", p.Cidade);
        e.valor("Endereco", p.Endereco);
        e.valor("Estado", p.Estado);
        e.valor("IdTipoPontoSMP", p.IdTipoPontoSMP);
        e.valor("Identificador", p.Identificador);
        e.valor("Pais", p.Pais);
        e.valor("TempoPermanencia", p.TempoPermanencia);
        e.fim();
    }
    e.fim();
    e.inicioTipo("Veiculos");
    for (const Veiculo& v : smp.Veiculos) {
        e.inicioTipo("VeiculoModeloIntegracao2");
        e.valor("Autonomo", v.Autonomo);
        e.valor("EmitenteCNPJ", v.EmitenteCNPJ);
        e.valor("IdPerfil", v.IdPerfil);
        e.valor("IdTipoClassificacao", v.IdTipoClassificacao);
        e.valor("IdTipoFaturamento", v.IdTipoFaturamento);
        e.valor("Placa", v.Placa);
        e.inicioTipo("Rastreadores");
        for (const Rastreador& r : v.Rastreadores) {
            e.inicioTipo("RastreadorModeloIntegracao2");
            e.valor("EmitenteCNPJ", r.EmitenteCNPJ);
            e.valor("IdFabricante", r.IdFabricante);
            e.valor("IdTipoComunicacao", r.IdTipoComunicacao);
            e.valor("Numero", r.Numero);
            e.fim();
        }
        e.fim();
        e.valor("TipoVeiculo", v.TipoVeiculo);
        e.fim();
    }
    // Closes Veiculos; the next call closes smp. Each opening call needs its own fim(), or the
    // elements that follow end up at the wrong level.
    e.fim();
    e.fim();
    return e.texto();
}

RetornoInsereSMP2 ISMP::InsereSMP(int token, const SMPModeloIntegracao2& smp)
{
    return LeInsereSMP(rio_.Invoke(QStringLiteral("InsereSMP"), ParametrosInsereSMP(token, smp)));
}

// A reply with TransacaoOk false returns normally, with whatever messages it brought, so the
// caller has to test the flag; catching exceptions is not enough.
RetornoInsereSMP2 ISMP::LeInsereSMP(const XmlElemento& resposta)
{
    const XmlElemento& r = resultado(resposta, QStringLiteral("InsereSMP"));
    RetornoInsereSMP2 out;
    out.MensagensErro = mensagens(r.filho(QStringLiteral("MensagensErro")));
    out.MensagensAviso = mensagens(r.filho(QStringLiteral("MensagensAviso")));
    out.MensagensSucesso = mensagens(r.filho(QStringLiteral("MensagensSucesso")));
    out.TransacaoOk = verdadeiro(r.textoFilho(QStringLiteral("TransacaoOk")));
    out.AnoSMP = r.textoFilho(QStringLiteral("AnoSMP"));
    out.IdSMP = r.textoFilho(QStringLiteral("IdSMP"));
    out.NumeroSMP = r.textoFilho(QStringLiteral("NumeroSMP"));
    return out;
}

RetornoBuscaSMP2 ISMP::BuscaSMP(int token, const BuscaSMPModeloIntegracao2& busca)
{
    return LeBuscaSMP(rio_.Invoke(QStringLiteral("BuscaSMP"), parametrosBusca(token, "busca", busca)));
}

RetornoBuscaSMP2 ISMP::LeBuscaSMP(const XmlElemento& resposta)
{
    const XmlElemento& r = resultado(resposta, QStringLiteral("BuscaSMP"));
    RetornoBuscaSMP2 out;
    out.MensagensErro = mensagens(r.filho(QStringLiteral("MensagensErro")));
    out.TransacaoOk = verdadeiro(r.textoFilho(QStringLiteral("TransacaoOk")));
    // Without an SMP element Status stays empty, which a caller can tell from a real status.
    if (const XmlElemento* smp = r.filho(QStringLiteral("SMP"))) out.Status = smp->textoFilho(QStringLiteral("Status"));
    return out;
}

RetornoCancelaSMP2 ISMP::CancelaSMP(int token, const CancelaSMPModeloIntegracao2& cancela)
{
    return LeCancelaSMP(rio_.Invoke(QStringLiteral("CancelaSMP"), parametrosBusca(token, "cancela", cancela)));
}

RetornoCancelaSMP2 ISMP::LeCancelaSMP(const XmlElemento& resposta)
{
    const XmlElemento& r = resultado(resposta, QStringLiteral("CancelaSMP"));
    RetornoCancelaSMP2 out;
    out.MensagensErro = mensagens(r.filho(QStringLiteral("MensagensErro")));
    out.TransacaoOk = verdadeiro(r.textoFilho(QStringLiteral("TransacaoOk")));
    // Read apart from TransacaoOk: neither flag is derived from the other, so a caller that needs
    // to know the trip was cancelled must test this one.
    out.SMPCancelada = verdadeiro(r.textoFilho(QStringLiteral("SMPCancelada")));
    return out;
}

}  // namespace integrations::apisul
