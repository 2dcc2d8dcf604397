/*
 * Turns layouts stored as JSON into printable output and back. fromJson checks the kinds of the
 * values as it reads them and yields a ReportTemplate; toJson writes the same keys. A graphic
 * template goes through buildReport, which fills the bands of a Report and leaves field values to
 * callbacks that run during layout. A text template goes through fillTextPrinter, which places the
 * bands itself, line by line, and reads fields at once. Both find datasets by name in the caller's
 * Pipelines, a map of plain pointers, so the datasets must stay alive as long as the result still
 * reads them.
 */
#include "ReportTemplate.h"

#include "PreviewWindow.h"
#include "ReportError.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace platform::report {

using platform::data::DataSet;

namespace {

// The reader and the writer share these two spellings, so a layout saved by toJson is recognised
// by fromJson. Changing one would make layouts already stored under the old word unreadable.
const char* const kDispositivoRelatorio = "relatorio";
const char* const kDispositivoTexto = "texto";

// A value of the wrong kind is refused rather than read as its default: a layout damaged in
// the database must not print blank forms.
QString texto(const QJsonObject& o, const char* chave, const QString& onde)
{
    // A missing key and an explicit null both come out as empty text; a caller that requires a
    // value tests for emptiness itself.
    const QJsonValue v = o.value(QLatin1String(chave));
    if (!v.isUndefined() && !v.isNull() && !v.isString())
        throw ReportError(QStringLiteral("O layout traz \"%1\" de %2 sem ser um texto.").arg(QLatin1String(chave), onde));
    return v.toString();
}

// Absent or null gives padrao, while a negative number is refused like a value of the wrong kind.
// Sizes and positions taken from JSON are therefore zero or more, and the code that uses them does
// not check again.
double numero(const QJsonObject& o, const char* chave, double padrao, const QString& onde = QStringLiteral("layout"))
{
    const QJsonValue v = o.value(QLatin1String(chave));
    if (v.isUndefined() || v.isNull()) return padrao;
    if (!v.isDouble())
        throw ReportError(QStringLiteral("O layout traz \"%1\" de %2 sem ser um número.").arg(QLatin1String(chave), onde));
    if (v.toDouble() < 0)
        throw ReportError(QStringLiteral("O layout traz \"%1\" de %2 negativo.").arg(QLatin1String(chave), onde));
    return v.toDouble();
}

// Absent or null reads as an empty list, so a layout without bands, or a band without elements, is
// accepted.
QJsonArray lista(const QJsonObject& o, const char* chave, const QString& onde)
{
    const QJsonValue v = o.value(QLatin1String(chave));
    if (v.isUndefined() || v.isNull()) return {};
    if (!v.isArray())
        throw ReportError(QStringLiteral("O layout traz \"%1\" de %2 sem ser uma lista.").arg(QLatin1String(chave), onde));
    return v.toArray();
}

// Unlike the readers above, this one has no default: null is refused too. Callers handle an
// optional object by testing for its key first.
QJsonObject objeto(const QJsonValue& v, const QString& onde)
{
    if (!v.isObject()) throw ReportError(QStringLiteral("O layout traz %1 sem ser um objeto.").arg(onde));
    return v.toObject();
}

// The band kinds fromJson accepts. The code that builds the output silently passes over a kind it
// does not know, so a kind added here also needs its branch in buildReport and fillTextPrinter.
const QStringList& tiposBanda()
{
    static const QStringList t{QStringLiteral("cabecalho"), QStringLiteral("detalhe"), QStringLiteral("itens"),
                               QStringLiteral("sumario"), QStringLiteral("rodape")};
    return t;
}

// The element kinds fromJson accepts; preencheBanda and escreveBanda each need a branch for a new
// one, otherwise the element is dropped without an error.
const QStringList& tiposElemento()
{
    static const QStringList t{QStringLiteral("rotulo"), QStringLiteral("campo"), QStringLiteral("linha"),
                               QStringLiteral("retangulo"), QStringLiteral("pagina")};
    return t;
}

// A name registered with a null pointer counts as not registered, so the returned pointer is never
// null. elemento only tells the user, in the message, what asked for the dataset.
DataSet* pipeline(const Pipelines& p, const QString& nome, const QString& elemento)
{
    const auto it = p.find(nome);
    if (it == p.end() || !it->second)
        throw ReportError(QStringLiteral("O layout usa a fonte de dados \"%1\", que não existe (%2).").arg(nome, elemento));
    return it->second;
}

// The band's or the element's own pipeline; the field must be there.
DataSet* fonteDoCampo(const Pipelines& p, const ReportTemplate& t, const TemplateBand& b, const TemplateElement& e)
{
    // The most specific name wins: the element's, then the band's, then the master. An item band
    // over "itens" can thus print a master field by naming the master pipeline on that element
    // alone.
    const QString nome = !e.pipeline.isEmpty() ? e.pipeline : !b.pipeline.isEmpty() ? b.pipeline : t.masterPipeline;
    DataSet* ds = pipeline(p, nome, e.field);
    if (!ds->FindField(e.field))
        throw ReportError(QStringLiteral("O campo \"%1\" não existe na fonte de dados \"%2\".").arg(e.field, nome));
    return ds;
}

// When the band being printed runs over this same dataset, its context already holds the right row
// and is copied. Otherwise, as for a master field inside an item band, or when ctx is null in text
// mode, a context is made on the dataset's current row.
QString textoCampo(DataSet* ds, const TemplateElement& e, const PrintContext* ctx)
{
    PrintContext c;
    if (ctx && ctx->dataSet == ds) {
        c = *ctx;
    } else {
        c.dataSet = ds;
        c.row = ds->CurrentRow();
    }
    return c.displayText(e.field, e.format);
}

// Anything other than "direita" or "centro", including an empty or misspelt value, aligns left.
Qt::Alignment alinhamento(const QString& a)
{
    if (a == QLatin1String("direita")) return Qt::AlignRight | Qt::AlignTop;
    if (a == QLatin1String("centro")) return Qt::AlignHCenter | Qt::AlignTop;
    return Qt::AlignLeft | Qt::AlignTop;
}

// Adds the template's elements to a band of the report. Fields are resolved here, so an unknown
// pipeline or field fails while the report is built and not halfway through printing.
void preencheBanda(Band& banda, const ReportTemplate& t, const TemplateBand& b, const Pipelines& p)
{
    banda.Height = b.height;
    for (const TemplateElement& e : b.elements) {
        const QRectF& g = e.geometry;
        // Stays null for lines and rectangles, which have no font or alignment to set at the end
        // of the loop.
        TextElement* te = nullptr;
        if (e.kind == QLatin1String("rotulo")) {
            te = &banda.AddLabel(g, e.text);
        } else if (e.kind == QLatin1String("campo")) {
            DataSet* ds = fonteDoCampo(p, t, b, e);
            // The element is captured by copy because the callback runs during layout, when the
            // template may already be gone. The dataset is captured as a pointer and must still
            // exist then.
            te = &banda.AddCalcText(g, [ds, e](const PrintContext& ctx) { return textoCampo(ds, e, &ctx); });
        } else if (e.kind == QLatin1String("pagina")) {
            te = &banda.AddSystemVariable(g, SystemVariable::Kind::PageNumber);
        } else if (e.kind == QLatin1String("linha")) {
            // The longer side decides the direction: a 50 x 0 geometry gives a horizontal line
            // along its top edge, 0 x 20 a vertical one along its left edge. Equal sides give a
            // horizontal line.
            const bool vertical = g.height() > g.width();
            banda.AddLine(g.topLeft(), vertical ? g.bottomLeft() : g.topRight());
        } else if (e.kind == QLatin1String("retangulo")) {
            banda.AddShape(g);
        }
        if (te) {
            te->Font.pointSize = e.fontSize;
            te->Font.bold = e.bold;
            te->Alignment = alinhamento(e.align);
        }
    }
}

// Fits a text to a width in columns. Zero width means no limit, and a text that is too long keeps
// its first characters. With width 10, "abcd" gets six leading blanks for "direita" and (10 - 4) /
// 2 = 3 for "centro"; no blanks are added after the text.
QString ajusta(const QString& s, int largura, const QString& alinha)
{
    if (largura <= 0 || s.size() >= largura) return largura > 0 ? s.left(largura) : s;
    if (alinha == QLatin1String("direita")) return s.rightJustified(largura);
    if (alinha == QLatin1String("centro")) return QString((largura - int(s.size())) / 2, QLatin1Char(' ')) + s;
    return s;
}

// Writes one band with its first line at linha. Fields are read from the current row of their
// dataset, so the caller must have moved it to the wanted row beforehand.
void escreveBanda(TextPrinter& tp, int linha, const ReportTemplate& t, const TemplateBand& b, const Pipelines& p)
{
    for (const TemplateElement& e : b.elements) {
        const int l = linha + int(e.geometry.y());
        const int c = std::max(1, int(e.geometry.x()));
        const int largura = int(e.geometry.width());
        const TextStyles estilo = e.bold ? TextStyle::Bold : TextStyle::Normal;
        QString s;
        // On the character grid a line is always a horizontal run of dashes, at least one long,
        // whatever its height. A rectangle has no text form and is skipped by the final branch.
        if (e.kind == QLatin1String("rotulo")) s = e.text;
        else if (e.kind == QLatin1String("campo")) s = textoCampo(fonteDoCampo(p, t, b, e), e, nullptr);
        else if (e.kind == QLatin1String("pagina")) s = QString::number(tp.CurrentPage());
        else if (e.kind == QLatin1String("linha")) s = QString(std::max(1, largura), QLatin1Char('-'));
        else continue;
        tp.Write(l, c, ajusta(s, largura, e.align), estilo);
    }
}

}  // namespace

// Reads the stored text from the outside in: version, general data, page, text grid, then bands
// with their elements. The first problem found raises ReportError, so a half-read template is
// never returned.
ReportTemplate ReportTemplate::fromJson(const QByteArray& json)
{
    if (json.trimmed().isEmpty()) throw ReportError(QStringLiteral("O layout está vazio."));
    QJsonParseError erro{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &erro);
    if (erro.error != QJsonParseError::NoError || !doc.isObject())
        throw ReportError(QStringLiteral("O layout não pôde ser lido: %1 (posição %2).").arg(erro.errorString()).arg(erro.offset));
    const QJsonObject o = doc.object();
    const QString raiz = QStringLiteral("layout");
    // Layouts written before the format carried its version are version 1.
    const double versao = numero(o, "formato", 1, raiz);
    // The version must be a whole number from 1 to kFormatVersion; 0, 1.5 and anything later are
    // refused before the rest is interpreted under the wrong rules.
    if (versao != int(versao) || versao < 1 || versao > kFormatVersion)
        throw ReportError(QStringLiteral("O layout está na versão %1 do formato, e esta versão do programa lê até a %2.")
                              .arg(versao)
                              .arg(kFormatVersion));
    ReportTemplate t;
    t.name = texto(o, "nome", raiz);
    const QString dispositivo = texto(o, "dispositivo", raiz);
    // A layout that names no device is taken as a graphic one.
    if (dispositivo == QLatin1String(kDispositivoTexto)) t.device = Device::Text;
    else if (dispositivo.isEmpty() || dispositivo == QLatin1String(kDispositivoRelatorio)) t.device = Device::Report;
    else throw ReportError(QStringLiteral("Dispositivo de layout desconhecido: \"%1\".").arg(dispositivo));
    t.masterPipeline = texto(o, "principal", raiz);
    const QString dePagina = QStringLiteral("pagina");
    // Only a missing key gives the defaults here; "pagina" set to null is refused by objeto,
    // although a null number inside it would read as its default.
    const QJsonObject pagina = o.contains(QLatin1String("pagina")) ? objeto(o.value(QLatin1String("pagina")), dePagina) : QJsonObject();
    t.pageMm = QSizeF(numero(pagina, "largura", 210, dePagina), numero(pagina, "altura", 297, dePagina));
    const QJsonArray margens = lista(pagina, "margens", dePagina);
    // A missing or empty list keeps the default margins of the struct. Otherwise all four are
    // required, in the order left, top, right, bottom that toJson also writes; zero is allowed.
    if (!margens.isEmpty()) {
        if (margens.size() != 4) throw ReportError(QStringLiteral("O layout traz as margens da página sem os quatro valores."));
        for (const QJsonValue& m : margens)
            if (!m.isDouble() || m.toDouble() < 0)
                throw ReportError(QStringLiteral("O layout traz uma margem da página que não é um número positivo."));
        t.marginsMm = QMarginsF(margens[0].toDouble(), margens[1].toDouble(), margens[2].toDouble(), margens[3].toDouble());
    }
    const QString deTexto = QStringLiteral("texto");
    const QJsonObject tx = o.contains(QLatin1String("texto")) ? objeto(o.value(QLatin1String("texto")), deTexto) : QJsonObject();
    t.lines = int(numero(tx, "linhas", 66, deTexto));
    t.columns = int(numero(tx, "colunas", 80, deTexto));
    t.charsPerInch = int(numero(tx, "cpi", 10, deTexto));
    t.linesPerInch = int(numero(tx, "lpi", 6, deTexto));
    // Bands and elements are counted from 1 only for the messages, which then read like "elemento
    // 3 da banda 2" and lead the user to the faulty entry.
    int nBanda = 0;
    for (const QJsonValue& vb : lista(o, "bandas", raiz)) {
        const QString deBanda = QStringLiteral("banda %1").arg(++nBanda);
        const QJsonObject ob = objeto(vb, QStringLiteral("a ") + deBanda);
        TemplateBand b;
        b.kind = texto(ob, "tipo", deBanda);
        if (!tiposBanda().contains(b.kind)) throw ReportError(QStringLiteral("Banda de layout desconhecida: \"%1\".").arg(b.kind));
        b.height = numero(ob, "altura", 0, deBanda);
        b.pipeline = texto(ob, "pipeline", deBanda);
        // Other bands fall back to the master pipeline, but an item band needs its own name
        // because that dataset decides how many times it prints.
        if (b.kind == QLatin1String("itens") && b.pipeline.isEmpty())
            throw ReportError(QStringLiteral("A banda de itens do layout não informa a sua fonte de dados."));
        int nElemento = 0;
        for (const QJsonValue& ve : lista(ob, "elementos", deBanda)) {
            const QString deElemento = QStringLiteral("elemento %1 da %2").arg(++nElemento).arg(deBanda);
            const QJsonObject oe = objeto(ve, QStringLiteral("o ") + deElemento);
            TemplateElement e;
            e.kind = texto(oe, "tipo", deElemento);
            if (!tiposElemento().contains(e.kind))
                throw ReportError(QStringLiteral("Elemento de layout desconhecido: \"%1\".").arg(e.kind));
            e.geometry = QRectF(numero(oe, "x", 0, deElemento), numero(oe, "y", 0, deElemento),
                                numero(oe, "largura", 0, deElemento), numero(oe, "altura", 0, deElemento));
            e.text = texto(oe, "texto", deElemento);
            e.pipeline = texto(oe, "pipeline", deElemento);
            e.field = texto(oe, "campo", deElemento);
            if (e.kind == QLatin1String("campo") && e.field.isEmpty())
                throw ReportError(QStringLiteral("Um campo do layout não informa o nome do campo."));
            e.format = texto(oe, "formato", deElemento);
            e.fontSize = numero(oe, "fonte", 9, deElemento);
            // A null or missing "negrito" ends as false through toBool, which would also turn a
            // text such as "true" into false; hence the check of the kind first.
            const QJsonValue negrito = oe.value(QLatin1String("negrito"));
            if (!negrito.isUndefined() && !negrito.isNull() && !negrito.isBool())
                throw ReportError(QStringLiteral("O layout traz \"negrito\" do %1 sem ser verdadeiro ou falso.").arg(deElemento));
            e.bold = negrito.toBool();
            e.align = texto(oe, "alinhamento", deElemento);
            b.elements.push_back(e);
        }
        t.bands.push_back(std::move(b));
    }
    return t;
}

// Writes every property, defaults included, under the keys fromJson reads. A new property has to
// be added in both places, or it is lost when the layout is saved and loaded.
QByteArray ReportTemplate::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("formato"), kFormatVersion);
    o.insert(QStringLiteral("nome"), name);
    o.insert(QStringLiteral("dispositivo"), QLatin1String(device == Device::Text ? kDispositivoTexto : kDispositivoRelatorio));
    o.insert(QStringLiteral("principal"), masterPipeline);
    o.insert(QStringLiteral("pagina"),
             QJsonObject{{QStringLiteral("largura"), pageMm.width()},
                         {QStringLiteral("altura"), pageMm.height()},
                         {QStringLiteral("margens"), QJsonArray{marginsMm.left(), marginsMm.top(), marginsMm.right(),
                                                                marginsMm.bottom()}}});
    o.insert(QStringLiteral("texto"), QJsonObject{{QStringLiteral("linhas"), lines},
                                                  {QStringLiteral("colunas"), columns},
                                                  {QStringLiteral("cpi"), charsPerInch},
                                                  {QStringLiteral("lpi"), linesPerInch}});
    QJsonArray bandas;
    for (const TemplateBand& b : bands) {
        QJsonArray elementos;
        for (const TemplateElement& e : b.elements)
            elementos.append(QJsonObject{{QStringLiteral("tipo"), e.kind},
                                         {QStringLiteral("x"), e.geometry.x()},
                                         {QStringLiteral("y"), e.geometry.y()},
                                         {QStringLiteral("largura"), e.geometry.width()},
                                         {QStringLiteral("altura"), e.geometry.height()},
                                         {QStringLiteral("texto"), e.text},
                                         {QStringLiteral("pipeline"), e.pipeline},
                                         {QStringLiteral("campo"), e.field},
                                         {QStringLiteral("formato"), e.format},
                                         {QStringLiteral("fonte"), e.fontSize},
                                         {QStringLiteral("negrito"), e.bold},
                                         {QStringLiteral("alinhamento"), e.align}});
        bandas.append(QJsonObject{{QStringLiteral("tipo"), b.kind},
                                  {QStringLiteral("altura"), b.height},
                                  {QStringLiteral("pipeline"), b.pipeline},
                                  {QStringLiteral("elementos"), elementos}});
    }
    o.insert(QStringLiteral("bandas"), bandas);
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

// Needs a registered master pipeline even when no element reads from it. The caller owns the
// report returned, which borrows the datasets.
std::unique_ptr<Report> buildReport(const ReportTemplate& t, const Pipelines& pipelines)
{
    if (t.device != ReportTemplate::Device::Report)
        throw ReportError(QStringLiteral("O layout \"%1\" é de impressão em modo texto.").arg(t.name));
    auto r = std::make_unique<Report>();
    r->Title = t.name;
    r->Page.sizeMm = t.pageMm;
    r->Margins = t.marginsMm;
    r->SetDataSet(pipeline(pipelines, t.masterPipeline, QStringLiteral("principal")));
    for (const TemplateBand& b : t.bands) {
        // The Report accessors create their band on first use, so only those the template has are
        // asked for. Each item band gets a sub-report of its own, driven by its pipeline.
        if (b.kind == QLatin1String("cabecalho")) preencheBanda(r->PageHeader(), t, b, pipelines);
        else if (b.kind == QLatin1String("detalhe")) preencheBanda(r->Detail(), t, b, pipelines);
        else if (b.kind == QLatin1String("sumario")) preencheBanda(r->Summary(), t, b, pipelines);
        else if (b.kind == QLatin1String("rodape")) preencheBanda(r->PageFooter(), t, b, pipelines);
        else if (b.kind == QLatin1String("itens"))
            preencheBanda(r->AddSubReport(pipeline(pipelines, b.pipeline, b.kind)).Detail, t, b, pipelines);
    }
    return r;
}

void fillTextPrinter(const ReportTemplate& t, const Pipelines& pipelines, TextPrinter& tp)
{
    if (t.device != ReportTemplate::Device::Text)
        throw ReportError(QStringLiteral("O layout \"%1\" não é de impressão em modo texto.").arg(t.name));
    tp.Clear();
    tp.Title = t.name;
    tp.Lines = t.lines;
    tp.Columns = t.columns;
    tp.CharsPerInch = t.charsPerInch;
    tp.LinesPerInch = t.linesPerInch;
    // Collects bands by kind, keeping their order within it, so the position of a footer among the
    // other bands of the JSON does not matter. The pointers lead into t.bands and are valid only
    // during this call.
    const auto bandas = [&t](const char* tipo) {
        std::vector<const TemplateBand*> v;
        for (const TemplateBand& b : t.bands)
            if (b.kind == QLatin1String(tipo)) v.push_back(&b);
        return v;
    };
    const auto cabecalhos = bandas("cabecalho"), detalhes = bandas("detalhe"), itens = bandas("itens"),
               sumarios = bandas("sumario"), rodapes = bandas("rodape");
    int alturaRodape = 0;
    for (const TemplateBand* b : rodapes) alturaRodape += int(b->height);
    const int inicioRodape = t.lines - alturaRodape + 1;
    int linha = 1;
    const auto escreve = [&](const TemplateBand& b) {
        escreveBanda(tp, linha, t, b, pipelines);
        // The position advances by the height of the band, not by what its elements occupy, so
        // blank lines designed into a band are kept.
        linha += int(b.height);
    };
    const auto fechaPagina = [&] {
        linha = inicioRodape;
        for (const TemplateBand* b : rodapes) escreve(*b);
    };
    // The footers go out before NewPage because a "pagina" element prints the printer's current
    // page at the moment it is written. Closing the page leaves linha at the bottom, hence the
    // reset before the headers.
    const auto novaPagina = [&] {
        fechaPagina();
        tp.NewPage();
        linha = 1;
        for (const TemplateBand* b : cabecalhos) escreve(*b);
    };
    // Every band must fit between the headers and the footers of a page.
    const auto cabe = [&](const TemplateBand& b) { return linha + int(b.height) <= inicioRodape; };
    for (const TemplateBand* b : cabecalhos) escreve(*b);
    // Detail bands are written once, from the row the master pipeline is on; there is no loop over
    // master records here.
    for (const TemplateBand* b : detalhes) escreve(*b);
    for (const TemplateBand* b : itens) {
        DataSet* ds = pipeline(pipelines, b->pipeline, b->kind);
        // Moving the dataset itself is what selects the row, as textoCampo reads the current one.
        // An empty dataset prints nothing for this band.
        for (ds->First(); !ds->Eof(); ds->Next()) {
            if (!cabe(*b)) novaPagina();
            // Still not fitting right after a page break means the band is taller than the space
            // between headers and footers, so no further page would help.
            if (!cabe(*b)) throw ReportError(QStringLiteral("A banda de itens do layout não cabe na página."));
            escreve(*b);
        }
        // Leaves the dataset on its first row, not where the caller had it; a summary field of
        // this pipeline therefore reads that first row.
        ds->First();
    }
    for (const TemplateBand* b : sumarios) {
        if (!cabe(*b)) novaPagina();
        escreve(*b);
    }
    // Puts the footers on the last page without starting another, so no blank page follows.
    fechaPagina();
}

int previewTemplate(const ReportTemplate& t, const Pipelines& pipelines, QWidget* parent)
{
    if (t.device == ReportTemplate::Device::Text) {
        TextPrinter tp;
        fillTextPrinter(t, pipelines, tp);
        PreviewWindow w(std::make_shared<const Document>(tp.ToDocument()), parent);
        w.setWindowTitle(t.name);
        return w.showModal();
    }
    // The temporary unique_ptr lives until the whole expression ends, so the report exists for as
    // long as the modal preview runs.
    return buildReport(t, pipelines)->Preview(parent);
}

}  // namespace platform::report
