/*
 * Sends a CT-e's authorised or cancellation XML to the insurer over SOAP and turns the reply into
 * a record. AverbaCTe drives the path: it loads the insurance row, stops without a call unless the
 * insurer uses the service, picks the document, builds a client from the settings, invokes the
 * operation and hands the returned text to LeRetornoAverbacao. The settings are read again for
 * each client, while the interface description is built once and shared. Nothing here writes to
 * the database.
 */
#include "edoc_control/U_AverbacaoSeguro.h"

#include "platform/data/Errors.h"
#include "platform/data/Query.h"
#include "platform/fiscal/LeituraXml.h"
#include "platform/net/EnderecoServico.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

#include <libxml/tree.h>

namespace edoc_control {

namespace data = platform::data;
namespace soap = platform::soap;

namespace {

// A variable that is set wins even when it is empty, so an empty one blanks the file's value. The
// ini beside the program is looked for only when an application object exists, because
// applicationDirPath needs one. With no file the setting reads as empty.
QString ajuste(const char* ambiente, const char* chave)
{
    if (qEnvironmentVariableIsSet(ambiente)) return qEnvironmentVariable(ambiente).trimmed();
    QString arquivo = qEnvironmentVariable("NORVA_SETTINGS_FILE");
    if (arquivo.isEmpty() && QCoreApplication::instance())
        arquivo = QCoreApplication::applicationDirPath() + QStringLiteral("/norva.ini");
    if (arquivo.isEmpty() || !QFileInfo::exists(arquivo)) return {};
    return QSettings(arquivo, QSettings::IniFormat).value(QStringLiteral("Averbacao/") + QLatin1String(chave)).toString().trimmed();
}

// Text that is not a whole number, zero and negative values all give `padrao`: with a default of
// 30000, "30s" and "0" give 30000 and "5000" gives 5000.
int milissegundos(const char* ambiente, const char* chave, int padrao)
{
    bool ok = false;
    const int v = ajuste(ambiente, chave).toInt(&ok);
    return ok && v > 0 ? v : padrao;
}

// The element's child of that name, in any case.
xmlNodePtr filho(xmlNodePtr pai, const char* nome)
{
    // A null parent yields null, so lookups can be chained through an absent element without a
    // check at each step.
    for (xmlNodePtr c = pai ? pai->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE &&
            QString::fromUtf8(reinterpret_cast<const char*>(c->name)).compare(QLatin1String(nome), Qt::CaseInsensitive) == 0)
            return c;
    return nullptr;
}

QString texto(xmlNodePtr pai, const char* nome) { return platform::fiscal::TextoElemento(filho(pai, nome)); }

}  // namespace

const soap::InterfaceInfo& InterfaceATMWebSvr()
{
    // Built and registered on the first call only; later callers share the same object, and the
    // language makes a static's initialisation safe between threads.
    static const soap::InterfaceInfo info = [] {
        soap::InterfaceInfo i;
        i.nome = QStringLiteral("ATMWebSvrPortType");
        i.namespaceUri = QStringLiteral("urn:ATMWebSvr");
        i.soapAction = QStringLiteral("urn:ATMWebSvr#%operationName%");
        i.encoding = QStringLiteral("ISO-8859-1");
        i.rpcEncoded = true;
        i.operacoes = {QStringLiteral("averbaCTe20")};
        soap::InvRegistry::RegisterInterface(i);
        return i;
    }();
    return info;
}

// Keeps only a reference, so the client must outlive this object. The interface is set here
// because averbaCTe20 reads it back from the client.
ATMWebSvrPortType::ATMWebSvrPortType(soap::THTTPRIO& rio) : rio_(rio) { rio_.Interface = InterfaceATMWebSvr(); }

QString ATMWebSvrPortType::averbaCTe20(const QString& usuario, const QString& senha, const QString& codatm,
                                       const QString& xmlCTe)
{
    const soap::InterfaceInfo& i = rio_.Interface;
    const QByteArray parametros = soap::THTTPRIO::ParametroTexto(i, QStringLiteral("usuario"), usuario) +
                                  soap::THTTPRIO::ParametroTexto(i, QStringLiteral("senha"), senha) +
                                  soap::THTTPRIO::ParametroTexto(i, QStringLiteral("codatm"), codatm) +
                                  soap::THTTPRIO::ParametroTexto(i, QStringLiteral("xmlCTe"), xmlCTe);
    const soap::XmlElemento resposta = rio_.Invoke(QStringLiteral("averbaCTe20"), parametros);
    // The one part of the response, whatever the service names it.
    if (resposta.filhos.empty())
        throw soap::ESoapFault(QStringLiteral("Client"), QStringLiteral("Resposta do serviço de averbação sem retorno."));
    return resposta.filhos.front().texto;
}

std::unique_ptr<soap::THTTPRIO> ClienteAverbacao(const std::function<void(const QString&)>& aoAvisar)
{
    auto rio = std::make_unique<soap::THTTPRIO>();
    const QString url = ajuste("NORVA_AVERBACAO_URL", "Url");
    if (url.isEmpty())
        throw data::DataError(QStringLiteral("O endereço do serviço de averbação de seguro não está configurado "
                                             "(NORVA_AVERBACAO_URL ou Url na seção [Averbacao])."));
    // The insurer's password travels in the request's body.
    const QString permite = ajuste("NORVA_AVERBACAO_PERMITE_HTTP", "PermiteHttp");
    // Only "1" or "true" (any case) lets plain http through; an unset or different value, such as
    // "sim", counts as no.
    const platform::net::EnderecoServico endereco = platform::net::VerificaEndereco(
        url, permite == QLatin1String("1") || permite.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0);
    if (!endereco.aceito())
        throw data::DataError(QStringLiteral("Serviço de averbação: ") + endereco.erro);
    // Without a callback the warning is dropped and the client is still built.
    if (!endereco.aviso.isEmpty() && aoAvisar) aoAvisar(QStringLiteral("Serviço de averbação: ") + endereco.aviso);
    rio->URL = endereco.url;
    rio->TempoLimiteConexaoMs = milissegundos("NORVA_AVERBACAO_TEMPO_LIMITE_CONEXAO", "TempoLimiteConexao", 10000);
    rio->TempoLimiteMs = milissegundos("NORVA_AVERBACAO_TEMPO_LIMITE", "TempoLimite", 30000);
    // Fixed in code: no setting turns the certificate check off, the settings only choose the CA
    // bundle.
    rio->Tls.verifyPeer = true;
    rio->Tls.caBundle = ajuste("NORVA_AVERBACAO_CA_BUNDLE", "CaBundle");
    return rio;
}

// Takes only the first matching row by ID_CTE_SEGURO, even when the CT-e has several. Both
// documents are loaded whatever the operation; AverbaCTe picks the one to send.
TEnvioAverbacao CarregaDadosAverbacao(double id_cte)
{
    data::Query q(QStringLiteral("Data_Base"));
    q.SQL.Add("SELECT NVL(S.UTILIZA_WEB_SERVICE, 0) UTILIZA_WEB_SERVICE, S.USUARIO_WEB_SERVICE, S.SENHA_WEB_SERVICE,");
    q.SQL.Add("       S.CODIGO_ATM, C.ARQUIVO_CTE, C.XML_CANCELAMENTO");
    q.SQL.Add("  FROM NORVA_FIS.CTE C");
    q.SQL.Add("  JOIN NORVA_FIS.CTE_SEGURO CS ON CS.ID_CTE = C.ID_CTE");
    q.SQL.Add("  JOIN NORVA_FIS.SEGURADORA S ON S.ID_SEGURADORA = CS.ID_SEGURADORA");
    q.SQL.Add(" WHERE C.ID_CTE = :id_cte");
    q.SQL.Add("   AND C.TIPO_CTE = 0");
    q.SQL.Add("   AND CS.RESPONSAVEL_SEGURO = 4");
    // A null situation is read as 'P'; compared directly with 'C' it would give null in SQL and
    // the row would drop out.
    q.SQL.Add("   AND NVL(CS.SITUACAO_AVERBACAO, 'P') <> 'C'");
    q.SQL.Add(" ORDER BY CS.ID_CTE_SEGURO");
    q.ParamByName(QStringLiteral("id_cte")).SetAsFloat(id_cte);
    q.Open();
    TEnvioAverbacao e;
    if (q.IsEmpty()) return e;
    const auto campo = [&](const char* nome) { return q.FieldByName(QString::fromLatin1(nome)).AsString(); };
    e.utilizaWebService = q.FieldByName(QStringLiteral("UTILIZA_WEB_SERVICE")).AsInteger() == 1;
    e.usuario = campo("USUARIO_WEB_SERVICE");
    e.senha = campo("SENHA_WEB_SERVICE");
    e.codAtm = campo("CODIGO_ATM");
    e.xmlCte = campo("ARQUIVO_CTE");
    e.xmlCteCancel = campo("XML_CANCELAMENTO");
    // A row exists from here on, so the result is 1 or 0; the default -1 survives only through the
    // early return on an empty query.
    e.retorno = e.utilizaWebService ? 1 : 0;
    return e;
}

TXMLAverbacao AverbaCTe(unsigned char tipo, double idCTe, const std::function<void(const QString&)>& aoAvisar)
{
    const TEnvioAverbacao envio = CarregaDadosAverbacao(idCTe);
    // Decided before the document is looked at, so a CT-e without XML raises nothing when its
    // insurer does not use the service. The record returned here carries only its kind.
    if (envio.retorno != 1) {
        TXMLAverbacao r;
        r.tipoRetorno = envio.retorno == -1 ? TTipoRetorno::trNaoPossuiSeguradora : TTipoRetorno::trNaoUtilizaWebService;
        return r;
    }
    // Any `tipo` other than 0 takes the cancellation document, not just 1.
    const QString& xml = tipo == 0 ? envio.xmlCte : envio.xmlCteCancel;
    // The insurer is never sent an empty document.
    if (xml.trimmed().isEmpty())
        throw data::DataError(tipo == 0 ? QStringLiteral("O CTe não possui o XML autorizado para a averbação.")
                                        : QStringLiteral("O CTe não possui o XML do cancelamento para cancelar a averbação."));
    const std::unique_ptr<soap::THTTPRIO> rio = ClienteAverbacao(aoAvisar);
    ATMWebSvrPortType servico(*rio);
    // SOAP faults and transport errors both become DataError, so a caller can catch one type for
    // them. A DataError from reading the reply already has that type and passes through.
    try {
        return LeRetornoAverbacao(servico.averbaCTe20(envio.usuario, envio.senha, envio.codAtm, xml));
    } catch (const soap::ESoapFault& f) {
        throw data::DataError(QStringLiteral("Serviço de averbação: ") + f.texto());
    } catch (const platform::net::NetError& e) {
        throw data::DataError(QStringLiteral("Serviço de averbação: ") + QString::fromUtf8(e.what()));
    }
}

TXMLAverbacao LeRetornoAverbacao(const QString& xml)
{
    TXMLAverbacao r;
    r.XML = xml;
    const QString maiusculo = xml.toUpper();
    const char* tag = "ERRO";
    // AVERBADO is tested first, so a reply holding both tags counts as endorsed. The upper-cased
    // copy serves only this choice; the values are read from the text as received.
    if (maiusculo.contains(QLatin1String("<AVERBADO>"))) {
        tag = "AVERBADO";
        r.tipoRetorno = TTipoRetorno::trAverbado;
    } else if (maiusculo.contains(QLatin1String("<TESTE>"))) {
        tag = "TESTE";
        r.tipoRetorno = TTipoRetorno::trTeste;
    } else {
        r.tipoRetorno = TTipoRetorno::trErroAverbacao;
    }
    // The text came out of the envelope already decoded: its own declaration no longer holds.
    static const QRegularExpression declaracao(QStringLiteral("^\\s*<\\?xml[^>]*\\?>"));
    // The copy is encoded as UTF-8 for the parser, so a leftover declaration naming ISO-8859-1
    // would contradict the bytes. The caller still gets the whole reply in r.XML.
    QString corpo = xml;
    corpo.remove(declaracao);
    const platform::fiscal::TXmlLido doc = platform::fiscal::LeXmlSeguro(corpo.toUtf8(), "UTF-8");
    if (!doc.raiz())
        throw data::DataError(QStringLiteral("Retorno da averbação inválido: ") +
                              (doc.motivo().isEmpty() ? QStringLiteral("não é um XML.") : doc.motivo()));
    xmlNodePtr no = filho(doc.raiz(), tag);
    r.NumDoc = texto(no, "NUMDOC");
    r.SerieDoc = texto(no, "SERIEDOC");
    r.FilialDoc = texto(no, "FILIALDOC");
    r.CNPJEmissor = texto(no, "CNPJEMISSOR");
    // Shared because the same three fields sit directly under the endorsement or test element, but
    // under the error detail in a refusal "001".
    const auto protocolo = [&r](xmlNodePtr p) {
        r.DataAverbacao = texto(p, "DATA");
        r.HoraAverbacao = texto(p, "HORA");
        r.ProtocoloAverbacao = texto(p, "PROTOCOLONUMERO");
    };
    // A test reply also leaves here with its protocol filled, and keeps the kind trTeste.
    if (r.tipoRetorno != TTipoRetorno::trErroAverbacao) {
        protocolo(filho(no, "PROTOCOLO"));
        return r;
    }
    xmlNodePtr detalhe = filho(no, "ERRODETALHE");
    r.CodigoErro = texto(detalhe, "CODIGO");
    r.ValorEnviado = texto(detalhe, "VALORENVIADO");
    r.ValorEsperado = texto(detalhe, "VALORESPERADO");
    r.Limite = texto(detalhe, "LIMITE");
    r.DescCompletaErro = texto(detalhe, "DESCCOMPLETA");
    // Already endorsed: the insurer names the endorsement it holds.
    if (r.CodigoErro == QLatin1String("001")) {
        protocolo(filho(detalhe, "PROTOCOLO"));
        // The error fields filled above stay in the record, so a caller must go by tipoRetorno and
        // not by whether CodigoErro is empty.
        r.tipoRetorno = TTipoRetorno::trAverbado;
    }
    return r;
}

}  // namespace edoc_control
