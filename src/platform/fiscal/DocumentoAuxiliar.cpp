/*
 * Shared base for drawing the auxiliary documents of several fiscal XML kinds. XmlAutorizado
 * parses the XML, accepts it only when it is authorised and its key is consistent, and exposes
 * nodes that filho, texto and their relatives read without null checks. Formatting functions turn
 * raw values into Brazilian notation, and Pagina appends boxes, text, bar codes and QR codes to a
 * report page. TextoCorrido spreads a long text over pages by remembering the next line to place.
 * Failures to write or print come out as EFiscal, like those in the XML.
 */
#include "platform/fiscal/DocumentoAuxiliar.h"

#include "platform/fiscal/Certificado.h"
#include "platform/fiscal/Code128.h"
#include "platform/fiscal/Danfe.h"
#include "platform/data/DocumentText.h"
#include "platform/report/Devices.h"
#include "platform/report/PreviewWindow.h"
#include "platform/report/ReportError.h"
#include "platform/report/TextMetrics.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>

#include <libxml/parser.h>
#include <qrencode.h>

#include <algorithm>
#include <map>
#include <memory>

namespace platform::fiscal::auxiliar {

using platform::report::LineItem;
using platform::report::RectItem;
using platform::report::ReportFont;
using platform::report::TextItem;
using platform::report::TextMetrics;

namespace {

// A field's value, set smaller where it is too wide for one line.
ReportFont fonteDoValor(double w, const QString& valor)
{
    ReportFont f = fonte(7.5);
    // 1.2 is the side padding campo takes from the box, so the test uses the width the text will
    // really have. A value too wide even at 6 points is wrapped by Pagina::texto.
    if (TextMetrics::width(f, valor) > w - 1.2) f.pointSize = 6;
    return f;
}

// Accepts null, which saves callers a test. The type check leaves out text and comment nodes, and
// libxml2 keeps the namespace prefix apart from the name, so only the local name is compared.
bool chama(const xmlNode* n, const char* nome)
{
    return n && n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, reinterpret_cast<const xmlChar*>(nome)) == 0;
}

// Fixes the number format to Brazil whatever the system locale is: comma for decimals, point for
// thousands. Built once, at first use.
const QLocale& br()
{
    static const QLocale l(QLocale::Portuguese, QLocale::Brazil);
    return l;
}

}  // namespace

// Each kind gives its name and gender for the messages, then the element names on the way to the
// data, the protocol and the key, the prefix of the Id attribute, and whether cStat 150 is
// accepted too.
const TipoDocumento kNFe{"NF-e", true, "nfeProc", "NFe", "infNFe", "infNFeSupl", "protNFe", "chNFe", "NFe", true};
const TipoDocumento kCTe{"CT-e", false, "cteProc", "CTe", "infCte", "infCTeSupl", "protCTe", "chCTe", "CTe", true};
// Shares its inner names with CT-e; only the root and the document element tell the two apart.
const TipoDocumento kCTeOS{"CT-e OS", false, "cteOSProc", "CTeOS", "infCte", "infCTeSupl", "protCTe", "chCTe", "CTe", true};
const TipoDocumento kMDFe{"MDF-e", false, "mdfeProc", "MDFe", "infMDFe", "infMDFeSupl", "protMDFe", "chMDFe", "MDFe", false};

XmlAutorizado::XmlAutorizado(const QString& xml, const TipoDocumento& t) : XmlAutorizado(xml, std::vector{&t}) {}

// Accepts any of several kinds; the root element decides which. The list must not be empty, since
// its first entry names the document in messages raised before the kind is known.
XmlAutorizado::XmlAutorizado(const QString& xml, const std::vector<const TipoDocumento*>& tipos)
{
    // "a NF-e", "o CT-e": how the messages name the kind.
    const auto sigla = [](const TipoDocumento& t) { return QString::fromLatin1(t.sigla); };
    const auto o = [](const TipoDocumento& t) { return t.feminino ? QStringLiteral("a") : QStringLiteral("o"); };
    const TipoDocumento& primeiro = *tipos.front();
    // The text is already decoded, so it is encoded as UTF-8 and the parser is told so explicitly.
    // That overrides an encoding named in the XML declaration, which no longer applies to these
    // bytes.
    const QByteArray bytes = xml.toUtf8();
    // No network and no entity expansion: the XML comes from outside.
    doc_ = xmlReadMemory(bytes.constData(), int(bytes.size()), "documento.xml", "UTF-8",
                         XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc_) throw EFiscal(QStringLiteral("O XML d%1 %2 não pôde ser lido.").arg(o(primeiro), sigla(primeiro)));
    // The destructor does not run for an object whose constructor throws, so the handler at the
    // end must free the tree for every error raised from here on.
    try {
        raiz = xmlDocGetRootElement(doc_);
        for (const TipoDocumento* candidato : tipos)
            if (chama(raiz, candidato->processo)) tipo = candidato;
        if (!tipo)
            throw EFiscal(QStringLiteral("O XML não é de %1 %2 autorizad%3 (falta o %4 com o protocolo).")
                              .arg(primeiro.feminino ? QStringLiteral("uma") : QStringLiteral("um"), sigla(primeiro),
                                   o(primeiro), QString::fromLatin1(primeiro.processo)));
        const TipoDocumento& t = *tipo;
        // A missing document element gives null, and filho passes that on, so the single test of
        // inf below covers both levels. supl is not tested: it may be null.
        const xmlNode* documento = filho(raiz, t.documento);
        inf = filho(documento, t.inf);
        supl = filho(documento, t.supl);
        prot = filho(filho(raiz, t.protocolo), "infProt");
        if (!inf) throw EFiscal(QStringLiteral("O XML não contém %1 %2 (%3).").arg(o(t), sigla(t), QString::fromLatin1(t.inf)));
        if (!prot)
            throw EFiscal(QStringLiteral("O XML não contém o protocolo de autorização (%1).").arg(QString::fromLatin1(t.protocolo)));
        // The presence of a protocol is not enough, as it can also carry a rejection. 100 is
        // accepted for each kind and 150 only for those that allow it; any other status is shown
        // with its reason.
        const QString cStat = texto(prot, "cStat");
        if (cStat != QLatin1String("100") && !(t.aceita150 && cStat == QLatin1String("150")))
            throw EFiscal(QStringLiteral("%1 %2 não está autorizad%3 (%4 - %5).")
                              .arg(o(t).toUpper(), sigla(t), o(t), cStat, texto(prot, "xMotivo")));
        // The key comes from the protocol first and is checked against the document's Id further
        // down.
        chave = texto(prot, t.elementoChave);
        xmlChar* id = xmlGetProp(inf, reinterpret_cast<const xmlChar*>("Id"));
        const QString idDoc = id ? QString::fromUtf8(reinterpret_cast<const char*>(id)) : QString();
        // xmlGetProp returns a copy owned by the caller; it can be freed now because idDoc has its
        // own.
        if (id) xmlFree(id);
        const QString prefixo = QString::fromLatin1(t.prefixoId);
        // The Id is the key behind a prefix: "NFe" followed by 44 digits leaves the 44 digits.
        const QString chaveDoc = idDoc.startsWith(prefixo) ? idDoc.mid(prefixo.size()) : idDoc;
        if (chave.isEmpty()) chave = chaveDoc;
        // Besides catching damaged keys, the fixed length guarantees an even number of digits,
        // which Code 128 set C needs because it encodes them in pairs.
        static const QRegularExpression digitos44(QStringLiteral("^\\d{44}$"));
        if (!digitos44.match(chave).hasMatch()) throw EFiscal(QStringLiteral("Chave de acesso inválida: %1").arg(chave));
        // Catches a protocol joined to a different document: both keys may be well formed and
        // still not belong together.
        if (!chaveDoc.isEmpty() && chaveDoc != chave)
            throw EFiscal(QStringLiteral("O protocolo (chave %1) não é %2 %3 (chave %4).")
                              .arg(chave, t.feminino ? QStringLiteral("desta") : QStringLiteral("deste"), sigla(t), chaveDoc));
    } catch (...) {
        xmlFreeDoc(doc_);
        throw;
    }
}

// raiz, inf, supl and prot point into this tree and are invalid from here on.
XmlAutorizado::~XmlAutorizado() { xmlFreeDoc(doc_); }

// Looks at direct children only and returns the first match. Null in gives null out, so calls can
// be nested along a path with one test at the end.
const xmlNode* filho(const xmlNode* n, const char* nome)
{
    if (!n) return nullptr;
    for (const xmlNode* c = n->children; c; c = c->next)
        if (chama(c, nome)) return c;
    return nullptr;
}

// The matches come in document order, which is the order items and bills are printed in.
std::vector<const xmlNode*> filhos(const xmlNode* n, const char* nome)
{
    std::vector<const xmlNode*> r;
    if (!n) return r;
    for (const xmlNode* c = n->children; c; c = c->next)
        if (chama(c, nome)) r.push_back(c);
    return r;
}

// xmlNodeGetContent joins the text of the node and its descendants in a new buffer, which has to
// be released with xmlFree. Trimming removes the line breaks and indentation of a formatted XML.
QString conteudo(const xmlNode* n)
{
    if (!n) return {};
    xmlChar* s = xmlNodeGetContent(n);
    const QString r = QString::fromUtf8(reinterpret_cast<const char*>(s)).trimmed();
    xmlFree(s);
    return r;
}

// Follows a path with "/" between the names: "fat/nFat" finds fat under n and then nFat under
// that. A step that finds nothing makes n null, and the result is an empty string.
QString texto(const xmlNode* n, const char* caminho)
{
    const QList<QByteArray> partes = QByteArray(caminho).split('/');
    for (const QByteArray& p : partes) n = filho(n, p.constData());
    return conteudo(n);
}

// Gives one entry for each match, even an empty one, so positions agree with those of filhos.
QStringList textos(const xmlNode* n, const char* nome, const char* caminho)
{
    QStringList r;
    for (const xmlNode* f : filhos(n, nome)) r << texto(f, caminho);
    return r;
}

// Skips the whitespace text nodes that an indented XML has before its first element.
const xmlNode* primeiroElemento(const xmlNode* n)
{
    if (!n) return nullptr;
    for (const xmlNode* c = n->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE) return c;
    return nullptr;
}

// CNPJ goes first and CPF is the fallback; the result is empty when neither is there, which
// callers use to look for another identifier.
QString documento(const xmlNode* n)
{
    const QString cnpj = texto(n, "CNPJ");
    return cnpj.isEmpty() ? texto(n, "CPF") : cnpj;
}

// The values fill Endereco by position. All of them are strings, so the compiler would not notice
// two that changed places.
Endereco lerEndereco(const xmlNode* e)
{
    return {texto(e, "xLgr"), texto(e, "nro"), texto(e, "xCpl"), texto(e, "xBairro"), texto(e, "xMun"),
            texto(e, "UF"),   texto(e, "CEP"), texto(e, "fone"), texto(e, "xPais")};
}

// Number and complement bring their own separators, so a missing one leaves no stray comma or
// space: "Rua A", "100" and "Sala 2" give "Rua A, 100 Sala 2".
QString logradouro(const Endereco& e)
{
    return e.lgr + (e.nro.isEmpty() ? QString() : QStringLiteral(", ") + e.nro) +
           (e.cpl.isEmpty() ? QString() : QStringLiteral(" ") + e.cpl);
}

QString numero(const QString& v, int minDec, int maxDec)
{
    // An empty value counts as zero only for plain two-decimal amounts, giving "0,00"; with other
    // limits it stays blank.
    if (v.isEmpty()) return minDec == 2 && maxDec == 2 ? br().toString(0.0, 'f', 2) : QString();
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok) return v;
    const int ponto = int(v.indexOf(QLatin1Char('.')));
    // Keeps the decimals the XML has, within the limits. With 2 and 4, "1234.5" has one and prints
    // as 1.234,50, while "2.123456" has six and prints as 2,1235. Text that is no number was
    // returned unchanged above.
    const int casas = ponto < 0 ? 0 : int(v.size()) - ponto - 1;
    return br().toString(d, 'f', std::clamp(casas, minDec, maxDec));
}

QString docFormatado(const QString& d) { return platform::data::cnpjCpfText(d); }

// Eight digits get a hyphen after the fifth, so "12345678" becomes "12345-678"; any other length
// is shown as it is.
QString cep(const QString& c) { return c.size() == 8 ? c.left(5) + QLatin1Char('-') + c.mid(5) : c; }

// Uses only the first ten characters, so "2024-05-06T14:30:00-03:00" gives 06/05/2024 in the local
// time of the document, with no zone conversion. Text that does not begin with a valid date is
// returned as it came.
QString data(const QString& s)
{
    if (s.size() >= 10) {
        const QDate d = QDate::fromString(s.left(10), Qt::ISODate);
        if (d.isValid()) return d.toString(QStringLiteral("dd/MM/yyyy"));
    }
    return s;
}

// Takes the eight characters after the "T", leaving out the offset. A plain date has fewer than 19
// characters and gives an empty string.
QString hora(const QString& s) { return s.size() >= 19 ? s.mid(11, 8) : QString(); }

// trimmed removes the space left over when there is a date but no time.
QString dataHora(const QString& s) { return (data(s) + QLatin1Char(' ') + hora(s)).trimmed(); }

QString inscricaoEstadual(const QString& ie, const QString& uf)
{
    // Each state's mask by the number of digits its registrations have ('9' a digit); a
    // registration of another length, or one not all digits ("ISENTO"), is shown as it stands.
    static const std::map<QString, QStringList> mascaras = {
        {QStringLiteral("AC"), {QStringLiteral("99.999.999/999-99")}},
        {QStringLiteral("AL"), {QStringLiteral("99.999.999-9")}},
        {QStringLiteral("AM"), {QStringLiteral("99.999.999-9")}},
        {QStringLiteral("AP"), {QStringLiteral("99.999.999-9")}},
        {QStringLiteral("BA"), {QStringLiteral("999999-99"), QStringLiteral("9999999-99")}},
        {QStringLiteral("CE"), {QStringLiteral("99.999999-9")}},
        {QStringLiteral("DF"), {QStringLiteral("99-999.999/999-99")}},
        {QStringLiteral("ES"), {QStringLiteral("999.999.99-9")}},
        {QStringLiteral("GO"), {QStringLiteral("99.999.999-9")}},
        {QStringLiteral("MA"), {QStringLiteral("99.999.999-9")}},
        {QStringLiteral("MG"), {QStringLiteral("999.999.999/99-99")}},
        {QStringLiteral("MS"), {QStringLiteral("99.999.999-9")}},
        {QStringLiteral("MT"), {QStringLiteral("99.99.99.9999-9")}},
        {QStringLiteral("PA"), {QStringLiteral("99.999.999-9")}},
        {QStringLiteral("PB"), {QStringLiteral("99.999.999-9")}},
        {QStringLiteral("PE"), {QStringLiteral("9999999-99"), QStringLiteral("99.9.999.9999999-9")}},
        {QStringLiteral("PI"), {QStringLiteral("99.999.999-9")}},
        {QStringLiteral("PR"), {QStringLiteral("99999999-99")}},
        {QStringLiteral("RJ"), {QStringLiteral("99.999.99-9")}},
        {QStringLiteral("RN"), {QStringLiteral("99.999.999-9"), QStringLiteral("999.999.999-9")}},
        {QStringLiteral("RO"), {QStringLiteral("9999999999999-9")}},
        {QStringLiteral("RR"), {QStringLiteral("99.999.999-9")}},
        {QStringLiteral("RS"), {QStringLiteral("999/999.999-9")}},
        {QStringLiteral("SC"), {QStringLiteral("999.999.999")}},
        {QStringLiteral("SE"), {QStringLiteral("99.999.999-9")}},
        {QStringLiteral("SP"), {QStringLiteral("999.999.999.999")}},
        {QStringLiteral("TO"), {QStringLiteral("99.999.999-9")}},
    };
    static const QRegularExpression digitos(QStringLiteral("^[0-9]+$"));
    const QString d = ie.trimmed();
    const auto m = mascaras.find(uf.trimmed().toUpper());
    if (m == mascaras.end() || !digitos.match(d).hasMatch()) return ie;
    for (const QString& mascara : m->second) {
        // A state may have several masks, told apart by their count of nines: for BA, 8 digits use
        // the first and 9 the second.
        if (mascara.count(QLatin1Char('9')) != d.size()) continue;
        QString r;
        qsizetype i = 0;
        for (const QChar c : mascara) r += c == QLatin1Char('9') ? d.at(i++) : c;
        return r;
    }
    return ie;
}

// Pads with zeros to nine digits before grouping: "1234" becomes "000.001.234". A longer number is
// not cut; the extra digits stay in the last group.
QString numeroNota(const QString& n)
{
    const QString p = n.rightJustified(9, QLatin1Char('0'));
    return p.left(3) + QLatin1Char('.') + p.mid(3, 3) + QLatin1Char('.') + p.mid(6);
}

// Two digits of area code, then 4 + 4 for ten digits or 5 + 4 for eleven. Other lengths, such as
// one with a country code, are shown unchanged.
QString telefone(const QString& f)
{
    if (f.size() == 10) return QStringLiteral("(%1) %2-%3").arg(f.left(2), f.mid(2, 4), f.mid(6));
    if (f.size() == 11) return QStringLiteral("(%1) %2-%3").arg(f.left(2), f.mid(2, 5), f.mid(7));
    return f;
}

ReportFont fonte(double pt, bool negrito)
{
    ReportFont f;
    f.pointSize = pt;
    f.bold = negrito;
    return f;
}

const Nome kNavegacoes[2] = {{"0", "INTERIOR"}, {"1", "CABOTAGEM"}};

// No configured path gives a null image, which the layouts take as "no logo". A path that is set
// but cannot be read is an error, so a document does not come out silently without its logo.
QImage carregarLogo(const TPrintSettings& settings)
{
    if (settings.LogotipoEmitente.isEmpty()) return {};
    QImage logo(settings.LogotipoEmitente);
    if (logo.isNull())
        throw EFiscal(QStringLiteral("O logotipo do emitente não pôde ser lido: %1").arg(settings.LogotipoEmitente));
    return logo;
}

// 1 is the only format accepted. A file name made of blanks counts as missing.
void verificarExportacao(const QString& nome, int formato, const QString& arquivo)
{
    if (formato != 1) throw EFiscal(QStringLiteral("Formato de exportação do %1 não suportado: %2").arg(nome).arg(formato));
    if (arquivo.trimmed().isEmpty()) throw EFiscal(QStringLiteral("Arquivo de destino do %1 não informado.").arg(nome));
}

void exportarPdf(const platform::report::Document& doc, const QString& nome, const QString& arquivo)
{
    try {
        // A false result is raised as a ReportError without text, so both ways of failing reach
        // the handler below and leave as one EFiscal naming the document and the file.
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
        // Same pattern as in exportarPdf: a false result and an exception end in the same message.
        if (!platform::report::printDocument(doc, opcoes)) throw platform::report::ReportError({});
    } catch (const platform::report::ReportError& e) {
        throw EFiscal(QStringLiteral("O %1 não pôde ser impresso na impressora \"%2\". %3").arg(nome, impressora, e.message()));
    }
}

void visualizar(platform::report::Document doc)
{
    // The document is moved into the shared pointer, so the title below has to be read through
    // paginas; doc no longer holds it.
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

// A filled box without an outline. A pen would add to its width, and scanners depend on the exact
// widths of bars and modules.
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

// Wraps the text to w and returns the item's index on the page, which numerarFolhas can use to
// change it later. h only sizes the rectangle; the number of lines is not limited by it here.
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

// Caption in the top 2.9 of the box, value in the rest. With a taller h the value has room for
// more lines; alturaDoCampo tells how much it needs.
void Pagina::campo(double x, double y, double w, const QString& rotulo, const QString& valor, Qt::Alignment a,
                   double h)
{
    retangulo(x, y, w, h);
    texto(x + 0.6, y + 0.3, w - 1.2, 2.4, rotulo, fonte(4.8));
    texto(x + 0.6, y + 2.9, w - 1.2, h - 3.0, valor, fonteDoValor(w, valor), a);
}

// Measures with the same font and inner width that campo draws with; if the two differed, a value
// could outgrow its box. The 3.0 is the space of the caption.
double Pagina::alturaDoCampo(double w, const QString& valor)
{
    const ReportFont f = fonteDoValor(w, valor);
    return std::max(kAlturaCampo, 3.0 + double(TextMetrics::wrap(f, valor, w - 1.2).size()) * TextMetrics::lineHeight(f));
}

// The height of the tallest field, for a row drawn with equal heights by campos. Widths must be
// shared out as they are there: with w = 200, weights 1 and 3 give 50 and 150. An empty row gives
// the standard height.
double Pagina::alturaDosCampos(double w, const std::vector<Campo>& linha)
{
    double pesos = 0, h = kAlturaCampo;
    for (const Campo& c : linha) pesos += c.peso;
    for (const Campo& c : linha) h = std::max(h, alturaDoCampo(w * c.peso / pesos, c.valor));
    return h;
}

// Scales the image to the largest size that fits without distortion and centres it: 400 by 200
// pixels in a box of 24 by 24 become 24 by 12, placed 6 from the top.
void Pagina::imagem(const QRectF& caixa, const QImage& img)
{
    const QSizeF s = QSizeF(img.size()).scaled(caixa.size(), Qt::KeepAspectRatio);
    platform::report::ImageItem item;
    item.rect = {caixa.x() + (caixa.width() - s.width()) / 2, caixa.y() + (caixa.height() - s.height()) / 2,
                 s.width(), s.height()};
    item.image = img;
    p_.items.push_back(item);
}

// barras holds widths in modules, alternating bar and space and starting with a bar, so the even
// positions are drawn and the odd ones only advance x.
void Pagina::codigoBarras(const QRectF& caixa, const QVector<int>& barras)
{
    int modulos = 0;
    for (int w : barras) modulos += w;
    // The module is derived from the box, so the code fills it exactly. 44 digits in set C take
    // 277 modules; with 20 of margin and a width of 77, each module is about 0.26.
    const double modulo = caixa.width() / (modulos + 20);   // quiet zone of ten modules each side
    double x = caixa.x() + 10 * modulo;
    for (int i = 0; i < barras.size(); ++i) {
        if (i % 2 == 0) barra(x, caixa.y(), barras[i] * modulo, caixa.height());
        x += barras[i] * modulo;
    }
}

// Bars above, readable digits below in a box 8 high. Returns the bottom edge, y + hBarras + 8.
double Pagina::chaveDeAcesso(double x, double y, double w, double hBarras, const QString& chave,
                             const QVector<int>& barras)
{
    retangulo(x, y, w, hBarras);
    codigoBarras({x + 1.5, y + 1.5, w - 3, hBarras - 3}, barras);
    y += hBarras;
    retangulo(x, y, w, 8);
    texto(x + 0.6, y + 0.3, w - 1.2, 2.4, QStringLiteral("CHAVE DE ACESSO"), fonte(4.8));
    const QString grupos = FormatarChaveAcesso(chave);
    // The digits shrink in half points from 8 down to 5 until they fit. The test uses w - 2 while
    // the text gets w - 1, which leaves a margin against the key being wrapped onto a second line.
    ReportFont f = fonte(8, true);
    while (f.pointSize > 5 && TextMetrics::width(f, grupos) > w - 2) f.pointSize -= 0.5;
    texto(x + 0.5, y + 3.2, w - 1, 4, grupos, f, Qt::AlignHCenter);
    return y + 8;
}

// Prepares what every page needs. A logo that cannot be read raises here, before any page exists.
Montagem::Montagem(const QString& titulo, const QString& chave, const TPrintSettings& settings)
    : logo_(carregarLogo(settings)), barras_(Code128C(chave))
{
    doc_.title = QStringLiteral("%1 %2").arg(titulo, chave);
    doc_.format = platform::report::PageFormat::a4();
}

// folhas[i] must be the index of a text item on page i, one for each page and in page order;
// std::get throws if the item is of another type. With three pages, "FOLHA %1/%2" becomes "FOLHA
// 2/3" on the second.
void numerarFolhas(platform::report::Document& doc, const std::vector<std::size_t>& folhas, const QString& formato)
{
    const int total = doc.pageCount();
    for (int i = 0; i < total; ++i) {
        auto& t = std::get<TextItem>(doc.pages[std::size_t(i)].items[folhas[std::size_t(i)]]);
        t.lines = {formato.arg(i + 1).arg(total)};
    }
}

void Pagina::qrCode(double x, double y, double lado, const QString& conteudo, const QString& sigla)
{
    const QByteArray bytes = conteudo.toUtf8();
    // Version 0 lets the library choose the smallest symbol that holds the text, and the final 1
    // keeps upper and lower case apart, which matters in a URL.
    QRcode* qr = QRcode_encodeString(bytes.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    if (!qr) throw EFiscal(QStringLiteral("O QR Code d%1 não pôde ser gerado.").arg(sigla));
    const int n = qr->width;
    // A symbol of 25 modules is drawn on a grid of 33, so the margin is part of lado.
    const double m = lado / (n + 8);   // quiet zone of four modules each side
    const double x0 = x + 4 * m, y0 = y + 4 * m;
    // Runs of dark modules in a row become one box.
    for (int r = 0; r < n; ++r) {
        int c = 0;
        while (c < n) {
            // The lowest bit of each byte tells whether the module is dark; the other bits carry
            // information about its role and are masked out.
            if (!(qr->data[r * n + c] & 1)) {
                ++c;
                continue;
            }
            const int inicio = c;
            while (c < n && (qr->data[r * n + c] & 1)) ++c;
            // A hair of overlap so that no light seam shows between neighbours.
            barra(x0 + inicio * m, y0 + r * m, (c - inicio) * m + 0.05, m + 0.05);
        }
    }
    // The symbol belongs to the caller and is released with the library's own function.
    QRcode_free(qr);
}

}  // namespace platform::fiscal::auxiliar

namespace platform::fiscal::auxiliar {

// Divides w among the fields by weight, as alturaDosCampos does. h applies to the whole row, so
// the boxes line up at the bottom.
void Pagina::campos(double x, double y, double w, const std::vector<Campo>& linha, double h)
{
    double pesos = 0;
    for (const Campo& c : linha) pesos += c.peso;
    for (const Campo& c : linha) {
        const double wc = w * c.peso / pesos;
        campo(x, y, wc, c.rotulo, c.valor, c.alinhamento, h);
        x += wc;
    }
}

// Wraps the whole text once; the other methods only move through the lines. Empty text gets no
// lines at all, so it counts as finished from the start and takes no space.
TextoCorrido::TextoCorrido(const QString& texto, const ReportFont& f, double largura)
    : linhas_(texto.isEmpty() ? QStringList() : TextMetrics::wrap(f, texto, largura)), f_(f), largura_(largura)
{
}

double TextoCorrido::alturaDaLinha() const { return TextMetrics::lineHeight(f_); }

double TextoCorrido::alturaRestante() const { return double(linhas_.size() - proxima_) * alturaDaLinha(); }

// Places as many lines as fit in h, at least one, and returns the height used: with h = 10 and
// lines of 3, three lines and 9. The minimum of one makes a loop over pages end even when h is too
// small.
double TextoCorrido::colocar(Pagina& p, double x, double y, double h)
{
    if (terminado()) return 0;
    const qsizetype cabem = std::max<qsizetype>(1, qsizetype(h / alturaDaLinha()));
    const qsizetype n = std::min(cabem, linhas_.size() - proxima_);
    TextItem t;
    t.font = f_;
    t.lineHeight = alturaDaLinha();
    t.lines = linhas_.mid(proxima_, n);
    t.rect = {x, y, largura_, double(n) * t.lineHeight};
    p.page().items.push_back(t);
    proxima_ += n;
    return t.rect.height();
}

// The box starts 3 below y, under the heading, and the text keeps 0.5 free at top and bottom,
// hence h - 1.
double TextoCorrido::caixa(Pagina& p, double x, double y, double w, double h, const QString& titulo)
{
    const ReportFont f = fonte(6, true);
    p.texto(x, y, w, 3, titulo, f);
    p.retangulo(x, y + 3, w, h);
    colocar(p, x + 0.8, y + 3.5, h - 1);
    // Can only be decided after colocar has moved on: the note appears on the heading line when
    // lines are still left.
    if (!terminado()) p.texto(x, y, w, 3, QStringLiteral("CONTINUA NA FOLHA SEGUINTE"), f, Qt::AlignRight);
    return y + 3 + h;
}

double TextoCorrido::continuar(Pagina& p, double x, double y, double w, double limite, const QString& titulo)
{
    // The box takes the height of the remaining text or what the page has left, whichever is less.
    // Of the 1.5 added, caixa uses 1 as padding and 0.5 keeps rounding from losing the last line.
    const double h = std::min(limite - y - 3, alturaRestante() + 1.5);
    // Without room for one line inside the padding nothing is drawn, as colocar would force a line
    // out of the box. y comes back unchanged and the text waits for the next page.
    if (terminado() || h < alturaDaLinha() + 1) return y;
    return caixa(p, x, y, w, h, titulo);
}

}  // namespace platform::fiscal::auxiliar
