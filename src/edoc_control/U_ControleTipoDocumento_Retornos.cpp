// Readers of the tax authority's XML replies into the reply records, and the small routines
// around them (situation letters, reply dates, event names, the plain-text tag extractor).

#include "edoc_control/U_ControleTipoDocumento.h"

#include "framework/Rotinas.h"
#include "platform/fiscal/LeituraXml.h"

#include <QDir>
#include <QRegularExpression>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cmath>
#include <functional>

namespace edoc_control {

namespace data = platform::data;
namespace fiscal = platform::fiscal;

namespace {

// ---- loading a reply ----

// The national layouts' namespaces (NF-e, CT-e, MDF-e and their web services) share a root.
bool namespaceDoLeiaute(const xmlNs* ns)
{
    static const char raiz[] = "http://www.portalfiscal.inf.br/";
    // sizeof counts the terminating zero, hence the minus one: only the root is compared, so any
    // namespace that continues it is accepted.
    return ns && ns->href && xmlStrncmp(ns->href, reinterpret_cast<const xmlChar*>(raiz), int(sizeof raiz) - 1) == 0;
}

struct Documento {
    fiscal::TXmlLido lido;
    xmlNodePtr raiz() const { return lido.raiz(); }
};

// Blank text leaves the document unread and raises nothing; the readers then see no root and
// return their empty record. Every other text is either accepted or ends in ERetornoXml.
void carrega(Documento& d, const QString& Retorno)
{
    if (Retorno.trimmed().isEmpty()) return;
    // The text is already decoded: whatever encoding the declaration names, the bytes are UTF-8.
    d.lido = fiscal::LeXmlSeguro(Retorno.toUtf8(), "UTF-8");
    switch (d.lido.recusa()) {
    case fiscal::RecusaXml::Nenhuma: {
        // A reply of another namespace is nobody's answer here, whatever its names say.
        xmlNodePtr raiz = d.lido.raiz();
        // A root in no namespace is let through, as eh accepts unqualified names too.
        if (raiz && raiz->ns && !namespaceDoLeiaute(raiz->ns))
            throw ERetornoXml(QStringLiteral("Resposta XML fora do leiaute nacional (namespace \"%1\").")
                                  .arg(QString::fromUtf8(reinterpret_cast<const char*>(raiz->ns->href))));
        return;
    }
    case fiscal::RecusaXml::Tamanho:
        // Measured again in UTF-8 bytes, since the size of the QString counts UTF-16 units and
        // accented text would show a smaller figure than the one held against the limit.
        throw ERetornoXml(QStringLiteral("Resposta XML de %1 bytes excede o tamanho máximo aceito (%2 bytes).")
                              .arg(Retorno.toUtf8().size())
                              .arg(TamanhoMaximoRetornoXml));
    case fiscal::RecusaXml::Dtd:
        throw ERetornoXml(QStringLiteral("Resposta XML com declaração de tipo de documento (DTD) não é aceita."));
    // Leaves the switch for the throw below it, which adds the parser's reason.
    case fiscal::RecusaXml::Malformado: break;
    }
    throw ERetornoXml(QStringLiteral("Resposta XML inválida: %1").arg(d.lido.motivo()));
}

std::shared_ptr<QStringList> linhas(const QString& Retorno)
{
    // The pair comes first in the pattern so that CR LF is one break and not two. A final break
    // adds no line: "a", CR LF, "b", CR LF gives two lines, a and b. Only one empty line is
    // dropped, so further blank lines at the end stay.
    static const QRegularExpression quebra(QStringLiteral("\r\n|\r|\n"));
    auto l = std::make_shared<QStringList>(Retorno.split(quebra));
    if (!l->isEmpty() && l->last().isEmpty()) l->removeLast();
    return l;
}

// ---- walking it ----

// A name of the reply: unprefixed, in no namespace or in a namespace of the layouts. The same
// name in another namespace is another element.
bool eh(xmlNodePtr n, const char* nome)
{
    return n && n->type == XML_ELEMENT_NODE && (!n->ns || (!n->ns->prefix && namespaceDoLeiaute(n->ns)))
           && xmlStrEqual(n->name, reinterpret_cast<const xmlChar*>(nome));
}

// xmlNodeGetContent joins the text of all descendants and returns a buffer the caller must release
// with xmlFree. The text is not trimmed, so comparisons such as the one with "656" need the exact
// characters.
QString valor(xmlNodePtr n)
{
    xmlChar* c = xmlNodeGetContent(n);
    const QString s = c ? QString::fromUtf8(reinterpret_cast<const char*>(c)) : QString();
    xmlFree(c);
    return s;
}

// Visits direct children only, skipping text and comments. A null node is a no-op, which is why
// callers can pass the result of grupo without testing it.
void filhos(xmlNodePtr n, const std::function<void(xmlNodePtr)>& f)
{
    if (!n) return;
    for (xmlNodePtr c = n->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE) f(c);
}

// The information group of a reply element (infProt, infCanc, infEvento, infInut).
xmlNodePtr grupo(xmlNodePtr n)
{
    // Takes the first element child without looking at its name; a signature or other element
    // after the group is ignored.
    if (!n) return nullptr;
    for (xmlNodePtr c = n->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE) return c;
    return nullptr;
}

QString dataXml(xmlNodePtr n) { return ConverteDataHoraXML(valor(n)); }

// The value of the group's first child of that name; empty without one.
QString filho(xmlNodePtr n, const char* nome)
{
    // Here the first match counts, while the reading loops overwrite and so keep the last.
    if (!n) return {};
    for (xmlNodePtr c = n->children; c; c = c->next)
        if (eh(c, nome)) return valor(c);
    return {};
}

// The key, protocol and registration date of a cancellation or closing event.
void leEventoDocumento(xmlNodePtr inf, const char* campoChave, TRetornoManager& r, QString TRetornoManager::*protocolo,
                       QString TRetornoManager::*dataEvento)
{
    // The two member pointers say where protocol and date go, so one routine serves cancellation
    // and closing. The key goes to chaveAcesso in both cases.
    filhos(inf, [&](xmlNodePtr c) {
        if (eh(c, campoChave)) r.chaveAcesso = valor(c);
        else if (eh(c, "nProt")) r.*protocolo = valor(c);
        else if (eh(c, "dhRegEvento")) r.*dataEvento = dataXml(c);
    });
}

// Reads key, protocol and receipt date only. The protocol's own cStat and xMotivo are passed over,
// so the status the caller took from the reply stays.
void leProtocolo(xmlNodePtr prot, const char* campoChave, TRetornoManager& r)
{
    filhos(grupo(prot), [&](xmlNodePtr c) {
        if (eh(c, campoChave)) r.chaveAcesso = valor(c);
        else if (eh(c, "nProt")) r.protocolo = valor(c);
        else if (eh(c, "dhRecbto")) r.dataAutorizacao = dataXml(c);
    });
}

}  // namespace

// The reason goes to descricaoRetorno here, whereas LeRetornoEnvio and LeRetornoConsulta put the
// root's xMotivo in descricaoSituacao.
TRetornoManager LeRetornoStatusServico(const QString& Retorno)
{
    TRetornoManager r;
    Documento d;
    carrega(d, Retorno);
    if (!d.raiz()) return r;
    filhos(d.raiz(), [&](xmlNodePtr c) {
        if (eh(c, "cStat")) r.situacao = valor(c);
        else if (eh(c, "xMotivo")) r.descricaoRetorno = valor(c);
    });
    r.XML = linhas(Retorno);
    return r;
}

TRetornoManager LeRetornoEnvio(const QString& Retorno)
{
    TRetornoManager r;
    Documento d;
    carrega(d, Retorno);
    if (!d.raiz()) return r;
    // Unlike in the other readers, the first cStat and xMotivo below the root count. Flags are
    // used instead of testing for empty text, so an empty first element still blocks a later one.
    bool temCStat = false, temXMotivo = false;
    filhos(d.raiz(), [&](xmlNodePtr c) {
        if (eh(c, "cStat")) {
            if (!temCStat) r.situacao = valor(c);
            temCStat = true;
        } else if (eh(c, "xMotivo")) {
            if (!temXMotivo) r.descricaoSituacao = valor(c);
            temXMotivo = true;
        } else if (eh(c, "infRec")) {
            for (xmlNodePtr n = c->children; n; n = n->next)
                if (eh(n, "nRec")) {
                    r.recibo = valor(n);
                    break;
                }
        } else if (eh(c, "protCTe")) {
            leProtocolo(c, "chCTe", r);
        } else if (eh(c, "protMDFe")) {
            leProtocolo(c, "chMDFe", r);
        }
    });
    r.XML = linhas(Retorno);
    return r;
}

// Two shapes are read. When the root itself is retEventoCTe, infEvento lies directly below it and
// the reason goes to descricaoSituacao. Otherwise retEnvEvento is looked for among the root's
// children, and the reason of its events goes to descricaoRetorno, with no key read.
TRetornoManager LeRetornoEventoCCe(const QString& Retorno)
{
    TRetornoManager r;
    Documento d;
    carrega(d, Retorno);
    xmlNodePtr raiz = d.raiz();
    if (!raiz) return r;
    if (eh(raiz, "retEventoCTe"))
        filhos(raiz, [&](xmlNodePtr c) {
            if (!eh(c, "infEvento")) return;
            filhos(c, [&](xmlNodePtr n) {
                if (eh(n, "chCTe")) r.chaveAcesso = valor(n);
                else if (eh(n, "nProt")) r.protocolo = valor(n);
                else if (eh(n, "dhRegEvento")) r.dataAutorizacao = dataXml(n);
                else if (eh(n, "cStat")) r.situacao = valor(n);
                else if (eh(n, "xMotivo")) r.descricaoSituacao = valor(n);
            });
        });
    filhos(raiz, [&](xmlNodePtr c) {
        if (!eh(c, "retEnvEvento")) return;
        filhos(c, [&](xmlNodePtr ev) {
            if (!eh(ev, "retEvento")) return;
            // With several retEvento, each field keeps the value of the last event that carries
            // it, so the record can mix events.
            filhos(grupo(ev), [&](xmlNodePtr n) {
                if (eh(n, "nProt")) r.protocolo = valor(n);
                else if (eh(n, "dhRegEvento")) r.dataAutorizacao = dataXml(n);
                else if (eh(n, "cStat")) r.situacao = valor(n);
                else if (eh(n, "xMotivo")) r.descricaoRetorno = valor(n);
            });
        });
    });
    r.XML = linhas(Retorno);
    return r;
}

TRetornoManager LeRetornoConsulta(const QString& Retorno)
{
    TRetornoManager r;
    Documento d;
    carrega(d, Retorno);
    if (!d.raiz()) return r;
    // The events of one kind held by a root child; cancellations (and, for MDF-e, closings)
    // are read, every other type skipped.
    auto eventos = [&](xmlNodePtr proc, const char* elemento, const char* campoChave, bool encerramento) {
        // Only the registration element named by `elemento` is opened; the event as it was sent,
        // beside it, is skipped. The type is fetched before the fields because it decides where
        // they go: 110111 fills the cancellation pair, 110112 the closing pair and only when
        // `encerramento` is set, and 110110 changes nothing.
        filhos(proc, [&](xmlNodePtr ev) {
            if (!eh(ev, elemento)) return;
            xmlNodePtr inf = grupo(ev);
            const QString tipo = filho(inf, "tpEvento");
            if (tipo == QLatin1String("110111"))
                leEventoDocumento(inf, campoChave, r, &TRetornoManager::protocoloCancelamento,
                                  &TRetornoManager::dataCancelamento);
            else if (encerramento && tipo == QLatin1String("110112"))
                leEventoDocumento(inf, campoChave, r, &TRetornoManager::protocoloEncerramento,
                                  &TRetornoManager::dataEncerramento);
        });
    };
    // Authorisation and cancellation have separate protocol and date fields, so a cancelled
    // document keeps both. chaveAcesso is shared, and situacao comes from the root unless a later
    // retEnvEvento replaces it.
    filhos(d.raiz(), [&](xmlNodePtr c) {
        if (eh(c, "cStat")) r.situacao = valor(c);
        else if (eh(c, "xMotivo")) r.descricaoSituacao = valor(c);
        else if (eh(c, "protNFe")) leProtocolo(c, "chNFe", r);
        else if (eh(c, "protMDFe")) leProtocolo(c, "chMDFe", r);
        else if (eh(c, "protCTe")) leProtocolo(c, "chCTe", r);
        else if (eh(c, "retCancNFe"))
            filhos(grupo(c), [&](xmlNodePtr n) {
                if (eh(n, "chNFe")) r.chaveAcesso = valor(n);
                else if (eh(n, "nProt")) r.protocoloCancelamento = valor(n);
                else if (eh(n, "dhRecbto")) r.dataCancelamento = dataXml(n);
            });
        else if (eh(c, "procEventoNFe")) eventos(c, "retEvento", "chNFe", false);
        else if (eh(c, "procEventoCTe")) eventos(c, "retEventoCTe", "chCTe", false);
        else if (eh(c, "procEventoMDFe")) eventos(c, "retEventoMDFe", "chMDFe", true);
        else if (eh(c, "retEnvEvento"))
            filhos(c, [&](xmlNodePtr ev) {
                // tpEvento is not consulted in this branch: each retEvento writes the cancellation
                // fields, and its status and reason replace those read from the root so far.
                if (!eh(ev, "retEvento")) return;
                filhos(grupo(ev), [&](xmlNodePtr n) {
                    if (eh(n, "cStat")) r.situacao = valor(n);
                    else if (eh(n, "xMotivo")) r.descricaoSituacao = valor(n);
                    else if (eh(n, "chNFe")) r.chaveAcesso = valor(n);
                    else if (eh(n, "nProt")) r.protocoloCancelamento = valor(n);
                    else if (eh(n, "dhRegEvento")) r.dataCancelamento = dataXml(n);
                });
            });
    });
    r.XML = linhas(Retorno);
    return r;
}

TRetornoRecibo LeRetornoRecibo(const QString& Retorno, int QuantidadeNotas)
{
    TRetornoRecibo r;
    // Sized before the reply is loaded, so even a blank reply returns the promised number of empty
    // entries. A negative count is taken as zero.
    r.protNFe.resize(static_cast<std::size_t>(std::max(0, QuantidadeNotas)));
    Documento d;
    carrega(d, Retorno);
    if (!d.raiz()) return r;
    std::size_t proximo = 0;
    filhos(d.raiz(), [&](xmlNodePtr c) {
        if (eh(c, "nRec")) r.nRec = valor(c);
        else if (eh(c, "cStat")) r.cStat = valor(c);
        else if (eh(c, "dhRecbto")) r.dhRecbto = dataXml(c);
        else if (eh(c, "xMotivo")) r.xMotivo = valor(c);
        else if (eh(c, "protNFe")) {
            // Entries are filled by position, not by key, so chaveAcesso tells which note an entry
            // belongs to. With QuantidadeNotas 2 and three protocols, the third finds proximo
            // equal to the size 2 and is appended, giving 3 entries; with one protocol the second
            // entry stays empty. The append precedes taking the reference, because growing the
            // vector may move its elements.
            if (proximo == r.protNFe.size()) r.protNFe.emplace_back();
            TRetornoManager& e = r.protNFe[proximo++];
            filhos(grupo(c), [&](xmlNodePtr n) {
                if (eh(n, "chNFe")) e.chaveAcesso = valor(n);
                else if (eh(n, "cStat")) e.situacao = valor(n);
                else if (eh(n, "nProt")) e.protocolo = valor(n);
                else if (eh(n, "dhRecbto")) e.dataAutorizacao = dataXml(n);
                else if (eh(n, "xMotivo")) e.descricaoSituacao = valor(n);
            });
            // Each filled entry carries the lines of the whole reply, not just of its own
            // protocol; entries left unfilled have none.
            e.XML = linhas(Retorno);
        }
    });
    return r;
}

// Three shapes are told apart by the root's child. An event inside retEnvEvento puts its status in
// codigoRetorno and its reason in descricaoRetorno; a bare infEvento, or a retEvento directly
// below the root, uses situacao and descricaoSituacao. A caller that reads the status has to know
// which shape it can receive.
TRetornoManager LeRetornoCancelamento(const QString& Retorno)
{
    TRetornoManager r;
    Documento d;
    carrega(d, Retorno);
    if (!d.raiz()) return r;
    filhos(d.raiz(), [&](xmlNodePtr c) {
        if (eh(c, "retEnvEvento")) {
            filhos(c, [&](xmlNodePtr ev) {
                if (!eh(ev, "retEvento")) return;
                // xEvento extends the reason already read, so it relies on xMotivo coming first:
                // "Evento registrado" followed by "Cancelamento" gives "Evento registrado.
                // Cancelamento". In the opposite order xMotivo would overwrite the joined text.
                filhos(grupo(ev), [&](xmlNodePtr n) {
                    if (eh(n, "chNFe")) r.chaveAcesso = valor(n);
                    else if (eh(n, "cStat")) r.codigoRetorno = valor(n);
                    else if (eh(n, "nProt")) r.protocoloCancelamento = valor(n);
                    else if (eh(n, "dhRegEvento")) r.dataCancelamento = dataXml(n);
                    else if (eh(n, "xMotivo")) r.descricaoRetorno = valor(n);
                    else if (eh(n, "xEvento")) r.descricaoRetorno = r.descricaoRetorno + QStringLiteral(". ") + valor(n);
                });
            });
        } else if (eh(c, "infEvento")) {
            filhos(c, [&](xmlNodePtr n) {
                if (eh(n, "chCTe") || eh(n, "chMDFe")) r.chaveAcesso = valor(n);
                else if (eh(n, "nProt")) r.protocoloCancelamento = valor(n);
                else if (eh(n, "cStat")) r.situacao = valor(n);
                else if (eh(n, "dhRegEvento")) r.dataCancelamento = dataXml(n);
                else if (eh(n, "xMotivo")) r.descricaoSituacao = valor(n);
            });
        } else if (eh(c, "retEvento")) {
            // In this shape the joined text goes to descricaoRetorno, while descricaoSituacao
            // keeps xMotivo alone.
            filhos(grupo(c), [&](xmlNodePtr n) {
                if (eh(n, "chNFe")) r.chaveAcesso = valor(n);
                else if (eh(n, "cStat")) r.situacao = valor(n);
                else if (eh(n, "nProt")) r.protocoloCancelamento = valor(n);
                else if (eh(n, "dhRegEvento")) r.dataCancelamento = dataXml(n);
                else if (eh(n, "xMotivo")) r.descricaoSituacao = valor(n);
                else if (eh(n, "xEvento")) r.descricaoRetorno = r.descricaoSituacao + QStringLiteral(". ") + valor(n);
            });
        }
    });
    r.XML = linhas(Retorno);
    return r;
}

// The status goes to codigoRetorno, leaving situacao empty, and the receipt date to
// dataAutorizacao. Only an infInut directly below the root is read.
TRetornoManager LeRetornoInutilizacao(const QString& Retorno)
{
    TRetornoManager r;
    Documento d;
    carrega(d, Retorno);
    if (!d.raiz()) return r;
    filhos(d.raiz(), [&](xmlNodePtr c) {
        if (!eh(c, "infInut")) return;
        filhos(c, [&](xmlNodePtr n) {
            if (eh(n, "cStat")) r.codigoRetorno = valor(n);
            else if (eh(n, "dhRecbto")) r.dataAutorizacao = dataXml(n);
            else if (eh(n, "xMotivo")) r.descricaoRetorno = valor(n);
            else if (eh(n, "nProt")) r.protocolo = valor(n);
        });
    });
    r.XML = linhas(Retorno);
    return r;
}

TRetEventos LeRetornoEventos(const QString& Retorno)
{
    TRetEventos r;
    Documento d;
    carrega(d, Retorno);
    if (!d.raiz()) return r;
    // Adds one entry for each registration found, in document order and without removing
    // duplicates; one lacking a group still gives a blank entry.
    auto entrada = [&](xmlNodePtr ev) {
        U_NORVA::TRecEvento e;
        filhos(grupo(ev), [&](xmlNodePtr n) {
            if (eh(n, "nProt")) e.protocolo = valor(n);
            else if (eh(n, "dhRegEvento")) e.data = dataXml(n);
            else if (eh(n, "tpEvento")) {
                e.codigoEvento = valor(n);
                // A type without a name of ours leaves `evento` empty but keeps its code. Text
                // that is no integer, an empty tpEvento included, raises from here and ends the
                // whole reading; an event with no tpEvento at all does not get this far.
                e.evento = RetornaNomeEvento(e.codigoEvento);
            } else if (eh(n, "cStat")) e.situacao = valor(n);
            else if (eh(n, "xMotivo")) e.retorno = valor(n);
        });
        r.Eventos.push_back(e);
    };
    filhos(d.raiz(), [&](xmlNodePtr c) {
        // Only the root's own status is tested. An event whose cStat is 656 is stored like any
        // other.
        if (eh(c, "cStat") && valor(c) == QLatin1String("656"))
            throw data::DataError(QStringLiteral("656 - Consumo Indevido"));
        // Events come either wrapped with the request that caused them, where only the
        // registration part is taken, or as retEvento directly below the root.
        if (eh(c, "procEventoNFe"))
            filhos(c, [&](xmlNodePtr ev) {
                if (eh(ev, "retEvento")) entrada(ev);
            });
        else if (eh(c, "procEventoCTe"))
            filhos(c, [&](xmlNodePtr ev) {
                if (eh(ev, "retEventoCTe")) entrada(ev);
            });
        else if (eh(c, "retEvento"))
            entrada(c);
    });
    r.Xml = linhas(Retorno);
    return r;
}

QString RetornaSituacaoCStat(int CStat)
{
    switch (CStat) {
        // 150: authorised out of time; 301-303: the denials of the issuer, the recipient and of a
        // recipient not enabled in its state. Both are final: typing them again would offer an
        // authorised or denied note for sending.
        case 1: case 100: case 138: case 150: return QStringLiteral("A");
        case 3: case 101: case 135: case 151: return QStringLiteral("C");
        case 103: case 104: case 105: case 204: case 501: return QStringLiteral("P");
        case 110: case 301: case 302: case 303: return QStringLiteral("G");
        case 132: return QStringLiteral("E");
        case 656: return QStringLiteral("X");
        // Any code not listed, zero included, falls here.
        default: return QStringLiteral("D");
    }
}

// Not interchangeable with RetornaSituacaoCStat, which gives "C" for the same 135: there a
// registered event is read as a cancellation, here it is the accepted letter.
QString RetornaSituacaoCCe(int CStat) { return CStat == 135 ? QStringLiteral("A") : QStringLiteral("P"); }

// Works by position and checks nothing: text that is too short leaves its missing parts empty, so
// "2024-03-05" gives "05/03/2024" and a trailing space.
QString ConverteDataHoraXML(const QString& DataHora)
{
    // The time as the XML writes it, in the zone it carries (the issuer's): the prints show
    // the same, and the machine's own zone never moves it.
    const QString t = Rotinas::TrocaCaractere(DataHora.left(19), QLatin1Char('T'), QLatin1Char(' '));
    return t.mid(8, 2) + QLatin1Char('/') + t.mid(5, 2) + QLatin1Char('/') + t.mid(0, 4) + QLatin1Char(' ') + t.mid(11, 8);
}

QString FormataDataHoraEvento(const QDateTime& DataHora, const QString& FusoHorario)
{
    // The clock's time written in the state's zone: the same instant, whatever zone the clock runs in.
    static const QRegularExpression fuso(QStringLiteral("^([-+])(\\d{2}):(\\d{2})$"));
    const auto m = fuso.match(FusoHorario);
    if (m.hasMatch()) {
        // The sign applies to hours and minutes together: "-03:30" gives -(3 * 3600 + 30 * 60) =
        // -12600 seconds. An instant of 17:07:09 UTC with "-03:00" is then written as
        // 14:07:09-03:00.
        const int segundos = (m.captured(2).toInt() * 3600 + m.captured(3).toInt() * 60) * (m.captured(1) == QLatin1String("-") ? -1 : 1);
        return DataHora.toOffsetFromUtc(segundos).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) + FusoHorario;
    }
    // Without a recognisable offset nothing is converted: the clock's own reading is written and
    // the text added as it came.
    return DataHora.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) + FusoHorario;
}

QString fusoHorario(const QString& valor)
{
    const QString v = valor.trimmed();
    if (v.isEmpty()) return QStringLiteral("-03:00");
    bool numero = false;
    const double horas = v.toDouble(&numero);
    if (!numero) return v;
    // Works in whole minutes of the absolute value, so the sign appears once and the remainder is
    // never negative: -3.5 gives 210 minutes, 210 / 60 = 3 and 210 % 60 = 30. Rounding keeps a
    // fraction just under a minute from losing it. Zero gives "+00:00".
    const int minutos = int(std::lround(std::abs(horas) * 60));
    return QString::asprintf("%c%02d:%02d", horas < 0 ? '-' : '+', minutos / 60, minutos % 60);
}

QString arquivoDaChave(const QString& chave, const QString& extensao, const QString& pasta)
{
    // From 1 to 60 digits, so an empty key is refused too. QDir::filePath returns an absolute name
    // without the folder, which a name starting with digits cannot be. The extension is appended
    // as given and has to bring its own dot.
    static const QRegularExpression digitos(QStringLiteral("^[0-9]{1,60}$"));
    if (!digitos.match(chave).hasMatch())
        throw platform::data::DataError(QStringLiteral("Chave de acesso inválida para o arquivo do documento: ") + chave);
    return QDir(pasta).filePath(chave + extensao);
}

// Plain text search, with no XML parsing: entities stay encoded and the first occurrence counts
// wherever it stands. For nProt holding 135 at the start of the text, the opening has 6
// characters, so the value starts at 0 + 6 + 1 = 7, the closing is found at 10 and mid(7, 3) gives
// 135. The single skipped character has to be the closing bracket; with attributes they would be
// part of the result.
QString ExtraiValorTag(const QString& Texto, const QString& Abertura, const QString& Fechamento)
{
    const qsizetype a = Texto.indexOf(Abertura);
    if (a < 0 || Abertura.isEmpty()) return {};
    const qsizetype inicio = a + Abertura.size() + 1;
    if (inicio > Texto.size()) return {};
    const qsizetype f = Texto.indexOf(Fechamento, inicio);
    if (f < 0 || Fechamento.isEmpty()) return {};
    return Texto.mid(inicio, f - inicio);
}

QString RetornaNomeEvento(const QString& CodigoEvento)
{
    bool ok = false;
    // Spaces around the code are tolerated here, though the caller's stored code keeps them, and
    // the error quotes the text untrimmed.
    const int codigo = CodigoEvento.trimmed().toInt(&ok);
    if (!ok) throw data::ConversionError(QStringLiteral("'%1' is not a valid integer value").arg(CodigoEvento));
    switch (codigo) {
        case 110110: return QStringLiteral("Carta de Correção");
        case 110111: return QStringLiteral("Cancelamento");
        case 110112: return QStringLiteral("Encerramento");
        default: return {};
    }
}

}  // namespace edoc_control
