#include "platform/fiscal/DocumentoAuxiliar.h"

#include "platform/fiscal/Certificado.h"
#include "platform/report/Devices.h"
#include "platform/report/PreviewWindow.h"
#include "platform/report/ReportError.h"
#include "platform/report/TextMetrics.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>

#include <libxml/parser.h>

#include <algorithm>
#include <memory>

namespace platform::fiscal::auxiliar {

using platform::report::LineItem;
using platform::report::RectItem;
using platform::report::ReportFont;
using platform::report::TextItem;
using platform::report::TextMetrics;

namespace {

bool chama(const xmlNode* n, const char* nome)
{
    return n && n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, reinterpret_cast<const xmlChar*>(nome)) == 0;
}

const QLocale& br()
{
    static const QLocale l(QLocale::Portuguese, QLocale::Brazil);
    return l;
}

}  // namespace

XmlNFe::XmlNFe(const QString& xml)
{
    const QByteArray bytes = xml.toUtf8();
    // No network and no entity expansion: the XML comes from outside.
    doc_ = xmlReadMemory(bytes.constData(), int(bytes.size()), "nfe.xml", "UTF-8",
                         XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc_) throw EFiscal(QStringLiteral("O XML da NF-e não pôde ser lido."));
    try {
        raiz = xmlDocGetRootElement(doc_);
        if (!chama(raiz, "nfeProc"))
            throw EFiscal(QStringLiteral("O XML não é de uma NF-e autorizada (falta o nfeProc com o protocolo)."));
        inf = filho(filho(raiz, "NFe"), "infNFe");
        prot = filho(filho(raiz, "protNFe"), "infProt");
        if (!inf) throw EFiscal(QStringLiteral("O XML não contém a NF-e (infNFe)."));
        if (!prot) throw EFiscal(QStringLiteral("O XML não contém o protocolo de autorização (protNFe)."));
        const QString cStat = texto(prot, "cStat");
        if (cStat != QLatin1String("100") && cStat != QLatin1String("150"))
            throw EFiscal(QStringLiteral("A NF-e não está autorizada (%1 - %2).").arg(cStat, texto(prot, "xMotivo")));
        chave = texto(prot, "chNFe");
        xmlChar* id = xmlGetProp(inf, reinterpret_cast<const xmlChar*>("Id"));
        const QString idNota = id ? QString::fromUtf8(reinterpret_cast<const char*>(id)).mid(3) : QString();
        if (id) xmlFree(id);
        if (chave.isEmpty()) chave = idNota;
        static const QRegularExpression digitos44(QStringLiteral("^\\d{44}$"));
        if (!digitos44.match(chave).hasMatch()) throw EFiscal(QStringLiteral("Chave de acesso inválida: %1").arg(chave));
        if (!idNota.isEmpty() && idNota != chave)
            throw EFiscal(QStringLiteral("O protocolo (chave %1) não é desta NF-e (chave %2).").arg(chave, idNota));
    } catch (...) {
        xmlFreeDoc(doc_);
        throw;
    }
}

XmlNFe::~XmlNFe() { xmlFreeDoc(doc_); }

const xmlNode* filho(const xmlNode* n, const char* nome)
{
    if (!n) return nullptr;
    for (const xmlNode* c = n->children; c; c = c->next)
        if (chama(c, nome)) return c;
    return nullptr;
}

std::vector<const xmlNode*> filhos(const xmlNode* n, const char* nome)
{
    std::vector<const xmlNode*> r;
    if (!n) return r;
    for (const xmlNode* c = n->children; c; c = c->next)
        if (chama(c, nome)) r.push_back(c);
    return r;
}

QString texto(const xmlNode* n, const char* caminho)
{
    const QList<QByteArray> partes = QByteArray(caminho).split('/');
    for (const QByteArray& p : partes) n = filho(n, p.constData());
    if (!n) return {};
    xmlChar* s = xmlNodeGetContent(n);
    const QString r = QString::fromUtf8(reinterpret_cast<const char*>(s)).trimmed();
    xmlFree(s);
    return r;
}

const xmlNode* primeiroElemento(const xmlNode* n)
{
    if (!n) return nullptr;
    for (const xmlNode* c = n->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE) return c;
    return nullptr;
}

QString documento(const xmlNode* n)
{
    const QString cnpj = texto(n, "CNPJ");
    return cnpj.isEmpty() ? texto(n, "CPF") : cnpj;
}

QString numero(const QString& v, int minDec, int maxDec)
{
    if (v.isEmpty()) return minDec == 2 && maxDec == 2 ? br().toString(0.0, 'f', 2) : QString();
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok) return v;
    const int ponto = int(v.indexOf(QLatin1Char('.')));
    const int casas = ponto < 0 ? 0 : int(v.size()) - ponto - 1;
    return br().toString(d, 'f', std::clamp(casas, minDec, maxDec));
}

QString docFormatado(const QString& d)
{
    if (d.size() == 14)
        return QStringLiteral("%1.%2.%3/%4-%5").arg(d.mid(0, 2), d.mid(2, 3), d.mid(5, 3), d.mid(8, 4), d.mid(12, 2));
    if (d.size() == 11) return QStringLiteral("%1.%2.%3-%4").arg(d.mid(0, 3), d.mid(3, 3), d.mid(6, 3), d.mid(9, 2));
    return d;
}

QString cep(const QString& c) { return c.size() == 8 ? c.left(5) + QLatin1Char('-') + c.mid(5) : c; }

QString data(const QString& s)
{
    if (s.size() >= 10) {
        const QDate d = QDate::fromString(s.left(10), Qt::ISODate);
        if (d.isValid()) return d.toString(QStringLiteral("dd/MM/yyyy"));
    }
    return s;
}

QString hora(const QString& s) { return s.size() >= 19 ? s.mid(11, 8) : QString(); }

QString numeroNota(const QString& n)
{
    const QString p = n.rightJustified(9, QLatin1Char('0'));
    return p.left(3) + QLatin1Char('.') + p.mid(3, 3) + QLatin1Char('.') + p.mid(6);
}

ReportFont fonte(double pt, bool negrito)
{
    ReportFont f;
    f.pointSize = pt;
    f.bold = negrito;
    return f;
}

void verificarExportacao(const QString& nome, int formato, const QString& arquivo)
{
    if (formato != 1) throw EFiscal(QStringLiteral("Formato de exportação do %1 não suportado: %2").arg(nome).arg(formato));
    if (arquivo.trimmed().isEmpty()) throw EFiscal(QStringLiteral("Arquivo de destino do %1 não informado.").arg(nome));
}

void exportarPdf(const platform::report::Document& doc, const QString& nome, const QString& arquivo)
{
    try {
        if (!platform::report::writePdf(doc, arquivo)) throw platform::report::ReportError({});
    } catch (const platform::report::ReportError& e) {
        throw EFiscal(QStringLiteral("O %1 não pôde ser gravado em %2. %3").arg(nome, arquivo, e.message()));
    }
}

void imprimir(const platform::report::Document& doc, const QString& nome, const QString& impressora)
{
    platform::report::PrintOptions opcoes;
    opcoes.printerName = impressora;
    try {
        if (!platform::report::printDocument(doc, opcoes)) throw platform::report::ReportError({});
    } catch (const platform::report::ReportError& e) {
        throw EFiscal(QStringLiteral("O %1 não pôde ser impresso na impressora \"%2\". %3").arg(nome, impressora, e.message()));
    }
}

void visualizar(platform::report::Document doc)
{
    auto paginas = std::make_shared<const platform::report::Document>(std::move(doc));
    platform::report::PreviewWindow janela(paginas);
    janela.setWindowTitle(paginas->title);
    janela.showModal();
}

void Pagina::retangulo(double x, double y, double w, double h, double pena)
{
    RectItem r;
    r.rect = {x, y, w, h};
    r.penWidth = pena;
    p_.items.push_back(r);
}

void Pagina::barra(double x, double y, double w, double h)
{
    RectItem r;
    r.rect = {x, y, w, h};
    r.penWidth = 0;
    r.pen = Qt::transparent;
    r.fill = Qt::black;
    p_.items.push_back(r);
}

void Pagina::linha(double x1, double y1, double x2, double y2, double w, QColor c)
{
    LineItem l;
    l.p1 = {x1, y1};
    l.p2 = {x2, y2};
    l.width = w;
    l.color = c;
    p_.items.push_back(l);
}

std::size_t Pagina::texto(double x, double y, double w, double h, const QString& s, const ReportFont& f,
                          Qt::Alignment a)
{
    TextItem t;
    t.rect = {x, y, w, h};
    t.font = f;
    t.align = a;
    t.lineHeight = TextMetrics::lineHeight(f);
    t.lines = TextMetrics::wrap(f, s, w);
    p_.items.push_back(t);
    return p_.items.size() - 1;
}

}  // namespace platform::fiscal::auxiliar
