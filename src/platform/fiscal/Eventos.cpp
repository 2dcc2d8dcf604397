// The events of a note (envEvento 1.00 at NFeRecepcaoEvento4) and its situation query
// (consSitNFe 4.00 at NFeConsultaProtocolo4).

#include "platform/fiscal/AssinaturaEvento.h"
#include "platform/fiscal/ComponenteFiscal.h"
#include "platform/fiscal/LeiauteNFe.h"
#include "platform/fiscal/ServidoresNFe.h"
#include "platform/fiscal/TextoOriginalXml.h"
#include "platform/fiscal/TransporteSoap.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>

namespace platform::fiscal {
namespace {

// Builds, signs and sends the events of a note, queries its situation and stores the XML of a
// cancellation. An event goes from TEventoNFe through checks, assembly of its text, signature and
// sending to a TResultadoEvento read from the reply. The names and limits come from a
// TLeiauteEvento and the sending from a callable, so the same steps serve more than one layout.
// The signature must come after the whole text is assembled, and a reply counts as a registration
// only once it is matched to the event sent.
const char* const kNsNFe = "http://www.portalfiscal.inf.br/nfe";
const char* const kWsdlEvento = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeRecepcaoEvento4";
const char* const kWsdlConsulta = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeConsultaProtocolo4";

// Frees the whole tree, so a node pointer taken from a Doc is valid only while that Doc lives.
struct DocDeleter {
    void operator()(xmlDocPtr d) const { xmlFreeDoc(d); }
};
using Doc = std::unique_ptr<xmlDoc, DocDeleter>;

// Gives a null Doc when the text cannot be parsed, with the parser's messages silenced, so callers
// test the result. Blank nodes used as indentation are dropped and nothing is fetched from the
// network.
Doc ler(const QByteArray& xml)
{
    return Doc(xmlReadMemory(xml.constData(), int(xml.size()), nullptr, "UTF-8",
                             XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}

// Values are pasted into XML built as text, so markup characters must be escaped first: "A & B"
// goes in as "A &amp; B".
QByteArray escapa(const QString& texto) { return texto.toHtmlEscaped().toUtf8(); }

// The first element of that name of the layout's namespace, depth first.
xmlNodePtr procura(xmlNodePtr no, const char* nome, const char* ns = kNsNFe)
{
    // The loop also walks the siblings after the starting node. Passing the root therefore tests
    // the root itself, while passing a node's children confines the search to what lies inside it.
    for (xmlNodePtr n = no; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        if (xmlStrEqual(n->name, BAD_CAST nome) && n->ns && xmlStrEqual(n->ns->href, BAD_CAST ns)) return n;
        // The children are searched before the next sibling, so a match nested in an earlier
        // element wins over a later one at the outer level.
        if (xmlNodePtr r = procura(n->children, nome, ns)) return r;
    }
    return nullptr;
}

// A null parent or an absent element gives an empty string, which lets callers chain lookups
// without testing each node. The search starts at the children, so the parent itself is not
// matched.
QString textoDe(xmlNodePtr pai, const char* nome, const char* ns = kNsNFe)
{
    xmlNodePtr n = pai ? procura(pai->children, nome, ns) : nullptr;
    if (!n) return {};
    // The content comes back as a copy owned by the caller, hence the xmlFree once it is
    // converted.
    xmlChar* t = xmlNodeGetContent(n);
    const QString r = QString::fromUtf8(reinterpret_cast<const char*>(t));
    xmlFree(t);
    return r;
}

// The length must be exactly n: 44 for a key, 15 for a protocol, 6 for an event type, 2 for the
// issuing body. An empty string fails.
bool soDigitos(const QString& s, int n)
{
    static const QRegularExpression re(QStringLiteral("^[0-9]+$"));
    return s.size() == n && re.match(s).hasMatch();
}

// Dumps with formatting off: added indentation would change the text that the signature covers.
QByteArray elementoTexto(xmlNodePtr n)
{
    xmlBufferPtr buf = xmlBufferCreate();
    xmlNodeDump(buf, n->doc, n, 0, 0);
    const QByteArray r(reinterpret_cast<const char*>(xmlBufferContent(buf)), xmlBufferLength(buf));
    xmlBufferFree(buf);
    return r;
}

// The signed event and its reply as the layout's proc. Both are written as they came: the
// signature covers the event's text in the layout's namespace, declared here. The reply's
// bytes are kept (a registration the authority signed still verifies).
QString procEvento(const TspdNFe::TLeiauteEvento& l, xmlNodePtr evento, const QByteArray& retEventoTexto)
{
    return QString::fromUtf8(QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><") + l.proc + " xmlns=\"" + l.ns +
                             "\" versao=\"" + l.versao + "\">" + elementoTexto(evento) + retEventoTexto + "</" + l.proc + ">");
}

}  // namespace

// The note's layout pads the sequence to two digits in the Id and accepts 1 to 20. Naming an
// evento element makes the message a batch with its own idLote.
const TspdNFe::TLeiauteEvento TspdNFe::LeiauteEventoNFe{
    kNsNFe, "1.00", "envEvento", "evento", "chNFe", 2, 20, "1.00", "versao", "retEvento", "procEventoNFe"};

// Any other status, an empty one included, counts as not registered; EnviarEvento relies on this
// for deciding when to verify the reply and build the proc.
bool TspdNFe::TResultadoEvento::registrado() const
{
    return cStat == QLatin1String("135") || cStat == QLatin1String("136") || cStat == QLatin1String("155");
}

// The server table is loaded on each call, and the address depends on the state, the environment,
// the operation mode and the service name with the component's prefix.
QString TspdNFe::chamarServicoNFe(const QString& servico, const char* wsdl, const char* operacao, const QByteArray& mensagem)
{
    const TServidoresNFe tabela = TServidoresNFe::DaConfiguracao(ArquivoServidores);
    const QString url = tabela.Endereco(UF, Ambiente(), ModoOperacao(), prefixoServicos_ + servico);
    return chamarServico(url, wsdl, operacao, mensagem, QByteArrayLiteral("nfeDadosMsg"));
}

// Certificate, CA bundle and time limits are taken from the component at the moment of the call,
// so a changed property holds from the next call on. The name of the data element is a parameter
// because layouts can differ in it.
QString TspdNFe::chamarServico(const QString& url, const char* wsdl, const char* operacao, const QByteArray& mensagem,
                               const QByteArray& dados)
{
    const TCertificadoPem& pem = certificadoCliente();
    TOpcoesTransporte opcoes;
    opcoes.CaBundle = CaBundle;
    opcoes.TempoLimiteConexaoMs = TempoLimiteConexaoMs;
    opcoes.TempoLimiteMs = TempoLimiteMs;
    opcoes.TempoLimiteRespostaMs = TempoLimiteRespostaMs;
    return transporte_->Enviar(url, QString::fromLatin1(wsdl), QString::fromLatin1(operacao), mensagem, pem, opcoes, dados);
}

// Supplies the note's layout and the sending. An event for the national environment goes to the
// "AN" entry in normal mode, whatever state and operation mode the component is set to; the others
// follow the component's own settings. The lambda holds e by reference, which is sound because it
// is called before this method returns.
TspdNFe::TResultadoEvento TspdNFe::EnviarEvento(const TEventoNFe& e)
{
    return EnviarEvento(e, LeiauteEventoNFe, [this, &e](const QByteArray& mensagem) {
        if (!e.ambienteNacional)
            return chamarServicoNFe(QStringLiteral("RecepcaoEvento"), kWsdlEvento, "nfeRecepcaoEvento", mensagem);
        const TServidoresNFe tabela = TServidoresNFe::DaConfiguracao(ArquivoServidores);
        const QString url = tabela.Endereco(QStringLiteral("AN"), Ambiente(), TModoOperacao::moNormal,
                                            prefixoServicos_ + QStringLiteral("RecepcaoEvento"));
        return chamarServico(url, kWsdlEvento, "nfeRecepcaoEvento", mensagem, QByteArrayLiteral("nfeDadosMsg"));
    });
}

// Everything is checked before the certificate is used or the network reached. A refusal by the
// authority is returned as a result, with cStat and xMotivo filled and procEventoNFe empty;
// EFiscal is raised for invalid input, an unreadable reply, or a reply that claims a registration
// it does not support.
TspdNFe::TResultadoEvento TspdNFe::EnviarEvento(const TEventoNFe& e, const TLeiauteEvento& l,
                                                const std::function<QString(const QByteArray&)>& enviar)
{
    if (!soDigitos(e.chNFe, 44)) throw EFiscal(QStringLiteral("Chave de acesso inválida: \"%1\".").arg(e.chNFe));
    if (!soDigitos(e.tpEvento, 6)) throw EFiscal(QStringLiteral("Tipo de evento inválido: \"%1\".").arg(e.tpEvento));
    if (e.nSeqEvento < 1 || e.nSeqEvento > l.maximoSequencia)
        throw EFiscal(QStringLiteral("Sequência do evento inválida: %1.").arg(e.nSeqEvento));
    static const QRegularExpression data(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}([-+]\\d{2}:\\d{2})?$"));
    static const QRegularExpression fuso(QStringLiteral("^[-+]\\d{2}:\\d{2}$"));
    const auto m = data.match(e.dhEvento);
    if (!m.hasMatch()) throw EFiscal(QStringLiteral("Data e hora do evento inválida: \"%1\".").arg(e.dhEvento));
    QString dhEvento = e.dhEvento;
    // A time without an offset takes fusoHorario: "2026-12-14T08:20:15" with "-03:00" becomes
    // "2026-12-14T08:20:15-03:00". A time that carries its own offset is kept, and fusoHorario is
    // then not even checked.
    if (m.captured(1).isEmpty()) {
        if (!fuso.match(e.fusoHorario).hasMatch())
            throw EFiscal(QStringLiteral("Fuso horário do evento inválido: \"%1\".").arg(e.fusoHorario));
        dhEvento += e.fusoHorario;
    }
    static const QRegularExpression lote(QStringLiteral("^[0-9]{1,15}$"));
    if (!lote.match(e.idLote).hasMatch()) throw EFiscal(QStringLiteral("Lote do evento inválido: \"%1\".").arg(e.idLote));
    // With no body given, the first two digits of the key serve, the code of the state that issued
    // the note: a key starting with 35 gives 35.
    const QString orgao = e.cOrgao.isEmpty() ? e.chNFe.left(2) : e.cOrgao;
    if (!soDigitos(orgao, 2)) throw EFiscal(QStringLiteral("Órgão do evento inválido: \"%1\".").arg(orgao));
    static const QRegularExpression cnpj(QStringLiteral("^[0-9]{14}$"));
    const QString doc = QString(CNPJ).remove(QRegularExpression(QStringLiteral("[^0-9]")));
    if (!cnpj.match(doc).hasMatch()) throw EFiscal(QStringLiteral("CNPJ do emitente inválido para o evento."));

    // The sequence appears in two forms: for the note's layout, 3 is written as 03 in the Id but
    // as plain 3 in nSeqEvento.
    const QString seq = QString::number(e.nSeqEvento);
    const QByteArray id =
        "ID" + e.tpEvento.toLatin1() + e.chNFe.toLatin1() + seq.rightJustified(l.digitosSequencia, QLatin1Char('0')).toLatin1();
    QByteArray det;
    // Names become tags unescaped, so each must be letters and digits starting with a letter;
    // values are escaped instead. The elements come out in the order of the list, so the caller
    // must give them in the layout's order.
    for (const auto& [nome, valor] : e.detEvento) {
        static const QRegularExpression tag(QStringLiteral("^[A-Za-z][A-Za-z0-9]*$"));
        if (!tag.match(nome).hasMatch()) throw EFiscal(QStringLiteral("Campo do evento inválido: \"%1\".").arg(nome));
        det += "<" + nome.toLatin1() + ">" + escapa(valor) + "</" + nome.toLatin1() + ">";
    }
    // The group wraps only the listed fields. detEventoXml is appended after it, outside the group
    // and unescaped, so it must already be well-formed XML.
    if (!e.grupoDetEvento.isEmpty()) det = "<" + e.grupoDetEvento.toLatin1() + ">" + det + "</" + e.grupoDetEvento.toLatin1() + ">";
    det += e.detEventoXml;
    const QByteArray chave = l.elementoChave;
    const QByteArray inf = "<infEvento Id=\"" + id + "\"><cOrgao>" + orgao.toLatin1() + "</cOrgao><tpAmb>" +
                           QByteArray::number(static_cast<int>(Ambiente())) + "</tpAmb><CNPJ>" + doc.toLatin1() + "</CNPJ><" +
                           chave + ">" + e.chNFe.toLatin1() + "</" + chave + "><dhEvento>" + dhEvento.toLatin1() +
                           "</dhEvento><tpEvento>" + e.tpEvento.toLatin1() + "</tpEvento><nSeqEvento>" + seq.toLatin1() +
                           "</nSeqEvento>" + (l.verEvento ? QByteArray("<verEvento>") + l.verEvento + "</verEvento>" : QByteArray()) +
                           "<detEvento " + l.atributoDetalhe + "=\"" + l.versao + "\">" + det + "</detEvento></infEvento>";
    const QByteArray abre = QByteArray("<") + l.raiz + " xmlns=\"" + l.ns + "\" versao=\"" + l.versao + "\">";
    // With an evento name the signed part sits in a batch beside idLote; without one infEvento
    // hangs directly from the root and idLote is not sent.
    const QByteArray env = l.evento ? abre + "<idLote>" + e.idLote.toLatin1() + "</idLote><" + l.evento + " versao=\"" + l.versao +
                                          "\">" + inf + "</" + l.evento + "></" + l.raiz + ">"
                                    : abre + inf + "</" + l.raiz + ">";
    // Signing comes last because any later change inside infEvento would break the signature. The
    // signed text is kept whole for the proc; only the copy sent loses its declaration.
    const QByteArray assinado = AssinarInfEvento(env, certificadoCliente(), l.ns);
    // The service takes the message without its XML declaration.
    QByteArray mensagem = assinado;
    if (mensagem.startsWith("<?xml")) mensagem = mensagem.mid(mensagem.indexOf("?>") + 2);

    TResultadoEvento r;
    r.retEnvEvento = enviar(mensagem);
    const QByteArray bytesResposta = r.retEnvEvento.toUtf8();
    const Doc resposta = ler(bytesResposta);
    xmlNodePtr raiz = resposta ? xmlDocGetRootElement(resposta.get()) : nullptr;
    if (!raiz) throw EFiscal(QStringLiteral("Resposta do evento inválida."));
    // The root itself where the layout answers one event on its own.
    xmlNodePtr retEvento = procura(raiz, l.retEvento, l.ns);
    // The status is looked for inside the event's own reply, so a batch status standing before it
    // is not mistaken for the event's. When there is no such reply, the null node yields an empty
    // cStat and leads to the batch branch.
    xmlNodePtr infRet = retEvento ? procura(retEvento->children, "infEvento", l.ns) : nullptr;
    r.cStat = textoDe(infRet, "cStat", l.ns);
    if (r.cStat.isEmpty()) {
        // A batch refused as a whole answers only its own status.
        r.cStat = textoDe(raiz->parent, "cStat", l.ns);
        r.xMotivo = textoDe(raiz->parent, "xMotivo", l.ns);
        // A registration is the event's own reply: a batch that says so without one registers nothing.
        if (r.registrado())
            throw EFiscal(QStringLiteral("Resposta do evento recusada: o lote responde %1 sem o retorno do evento "
                                         "(retEvento). Nada foi registrado.")
                              .arg(r.cStat));
    } else {
        r.xMotivo = textoDe(infRet, "xMotivo", l.ns);
        r.nProt = textoDe(infRet, "nProt", l.ns);
        r.dhRegEvento = textoDe(infRet, "dhRegEvento", l.ns);
        // The reply must be this event's: its note and its type.
        const QString chave = textoDe(infRet, l.elementoChave, l.ns).trimmed();
        const QString tipo = textoDe(infRet, "tpEvento", l.ns).trimmed();
        // Only a registration must match the key and type sent. A refusal passes without this
        // check, so its status and reason reach the caller even if the reply omits either.
        if (r.registrado() && (chave != e.chNFe || tipo != e.tpEvento))
            throw EFiscal(QStringLiteral("Resposta do evento recusada: ela registra o evento %1 da chave %2, e o "
                                         "enviado foi o %3 da chave %4. Nada foi registrado.")
                              .arg(tipo.isEmpty() ? QStringLiteral("(sem tipo)") : tipo,
                                   chave.isEmpty() ? QStringLiteral("(sem chave)") : chave, e.tpEvento, e.chNFe));
        if (r.registrado() && r.nProt.trimmed().isEmpty())
            throw EFiscal(QStringLiteral("Resposta do evento recusada: registro sem o número do protocolo (nProt)."));
    }
    // The proc exists only for a registered event, so an empty procEventoNFe tells the caller
    // there is nothing to store.
    if (r.registrado() && retEvento) {
        const Doc enviado = ler(assinado);
        // The element the signature sits in beside infEvento: the batch's evento, or the root.
        xmlNodePtr evento = procura(xmlDocGetRootElement(enviado.get()), "infEvento", l.ns)->parent;
        QByteArray original = TextoOriginal(bytesResposta, resposta.get(), retEvento);
        // Falls back to writing the parsed element out again when its original text cannot be
        // located, so a registered event still gets its proc.
        if (original.isEmpty()) original = elementoTexto(retEvento);
        r.procEventoNFe = procEvento(l, evento, original);
    }
    return r;
}

// Fills a cancellation event and returns the authority's raw reply whether it registers or
// refuses, so the caller reads the outcome there.
QString TspdNFe::CancelarNFeEvento(const QString& aNotaID, const QString& aNumProtocolo, const QString& aIdLote,
                                   const QString& aFusoHorario, int aSequenciaEvento, const QString& aDataHoraEvento,
                                   const QString& aJustificativa)
{
    if (!soDigitos(aNumProtocolo.trimmed(), 15))
        throw EFiscal(QStringLiteral("Protocolo de autorização inválido: \"%1\".").arg(aNumProtocolo));
    // The layout takes no line break and no leading or trailing blank.
    const QString justificativa = aJustificativa.simplified();
    // The length is measured after runs of blanks shrink to one: "erro    digitado" has 16
    // characters as typed but 13 here, and is refused.
    if (justificativa.size() < 15 || justificativa.size() > 255)
        throw EFiscal(QStringLiteral("A justificativa do cancelamento deve ter de 15 a 255 caracteres."));
    TEventoNFe e;
    e.chNFe = aNotaID.trimmed();
    e.tpEvento = QStringLiteral("110111");
    e.nSeqEvento = aSequenciaEvento;
    e.dhEvento = aDataHoraEvento;
    e.fusoHorario = aFusoHorario;
    // A blank batch number becomes 1, since EnviarEvento demands 1 to 15 digits.
    e.idLote = aIdLote.trimmed().isEmpty() ? QStringLiteral("1") : aIdLote.trimmed();
    e.detEvento = {{QStringLiteral("descEvento"), QStringLiteral("Cancelamento")},
                   {QStringLiteral("nProt"), aNumProtocolo.trimmed()},
                   {QStringLiteral("xJust"), justificativa}};
    const TResultadoEvento r = EnviarEvento(e);
    // Stored only for a registration and with a directory configured. QSaveFile replaces the
    // target at commit, so a failed write leaves an earlier file intact.
    if (!r.procEventoNFe.isEmpty() && !DiretorioXml.trimmed().isEmpty()) {
        QDir().mkpath(DiretorioXml);
        QSaveFile f(QDir(DiretorioXml).filePath(e.chNFe + QStringLiteral("-caneve.xml")));
        if (!f.open(QIODevice::WriteOnly) || f.write(r.procEventoNFe.toUtf8()) < 0 || !f.commit())
            throw EFiscal(QStringLiteral("Não foi possível gravar o XML do cancelamento em %1.").arg(DiretorioXml));
    }
    return r.retEnvEvento;
}

// Asks by key, without a signature, and returns the raw answer. Failure to store a cancellation
// found in it is left in erroXml_ instead of raised, so the caller still gets the answer.
QString TspdNFe::ConsultarNF(const QString& aNotaID)
{
    const QString chave = aNotaID.trimmed();
    if (!soDigitos(chave, 44)) throw EFiscal(QStringLiteral("Chave de acesso inválida: \"%1\".").arg(aNotaID));
    const QByteArray mensagem = QByteArray("<consSitNFe xmlns=\"") + kNsNFe + "\" versao=\"4.00\"><tpAmb>" +
                                QByteArray::number(static_cast<int>(Ambiente())) +
                                "</tpAmb><xServ>CONSULTAR</xServ><chNFe>" + chave.toLatin1() + "</chNFe></consSitNFe>";
    // Cleared before the call so that an error left by an earlier query is not taken for this
    // one's.
    erroXml_.clear();
    const QString resposta =
        chamarServicoNFe(QStringLiteral("NfeConsultaProtocolo"), kWsdlConsulta, "nfeConsultaNF", mensagem);
    // A note authorised or denied whose reply was lost gets its nfeProc from this answer, a
    // cancelled one its cancellation's procEventoNFe (as the authority keeps it).
    const QByteArray bytes = resposta.toUtf8();
    gravarNfeProc(bytes);
    const Doc doc = ler(bytes);
    xmlNodePtr raiz = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    // Only direct children of the root are examined, and each procEventoNFe is tested in turn,
    // because the answer can bring other events of the note besides its cancellation.
    for (xmlNodePtr proc = raiz ? raiz->children : nullptr; proc; proc = proc->next) {
        if (proc->type != XML_ELEMENT_NODE || !xmlStrEqual(proc->name, BAD_CAST "procEventoNFe")) continue;
        xmlNodePtr ret = procura(proc->children, "retEvento");
        xmlNodePtr inf = ret ? procura(ret->children, "infEvento") : nullptr;
        const QString cStat = textoDe(inf, "cStat");
        // The event must be a cancellation of this very key with status 135 or 155. This is
        // narrower than registrado(), which also takes 136.
        if (textoDe(inf, "tpEvento") != QLatin1String("110111") || textoDe(inf, "chNFe") != chave ||
            (cStat != QLatin1String("135") && cStat != QLatin1String("155")))
            continue;
        const QByteArray texto = TextoOriginal(bytes, doc.get(), proc);
        const QString pasta = DiretorioXmlDestinatario();
        QDir().mkpath(pasta);
        QSaveFile f(QDir(pasta).filePath(chave + QStringLiteral("-caneve.xml")));
        const QByteArray xml = QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + texto;
        // An empty original text counts as a failure, with no rewritten substitute as in
        // EnviarEvento. It is tested first, so no file is opened for it, and the written size must
        // match before the commit.
        if (texto.isEmpty() || !f.open(QIODevice::WriteOnly) || f.write(xml) != xml.size() || !f.commit())
            erroXml_ = QStringLiteral("Não foi possível gravar o XML do cancelamento da NF-e %1 em %2.").arg(chave, pasta);
    }
    return resposta;
}

}  // namespace platform::fiscal
