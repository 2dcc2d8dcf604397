/*
 * Unpacks a zip held in memory into a list of entries, settles the format from that list, and
 * works on the XML parts as libxml2 trees. Filling goes paragraph by paragraph: the text nodes are
 * gathered as trechos, joined into one string to find the placeholders, and the changes are
 * written back to the nodes they came from. Parts that change are serialized again, the others
 * pass through byte for byte, and montaPacote zips the lot. No state is kept between calls;
 * trechos hold raw node pointers, so the parsed tree has to outlive them.
 */
#include "DocumentoOffice.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <zip.h>

#include <QRegularExpression>

#include <cstring>
#include <memory>

namespace platform::office {

namespace {

constexpr const char* kWord = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr const char* kOdtTexto = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
// A model is a few pages: anything far larger is no model (or a zip bomb).
constexpr zip_uint64_t kMaximo = 64ull * 1024 * 1024;

// One package entry, already decompressed; nome is the full path inside the zip, with "/" between
// folders.
struct Entrada {
    QString nome;
    QByteArray dados;
};

// Every entry of the package, in its order.
std::vector<Entrada> lePacote(const QByteArray& pacote)
{
    zip_error_t erro;
    zip_error_init(&erro);
    // The zero tells libzip not to free the buffer: the bytes stay the caller's and are read in
    // place, so pacote has to live as long as zip.
    zip_source_t* fonte = zip_source_buffer_create(pacote.constData(), zip_uint64_t(pacote.size()), 0, &erro);
    zip_t* zip = fonte ? zip_open_from_source(fonte, ZIP_RDONLY, &erro) : nullptr;
    if (!zip) {
        // A failed open leaves the source with the caller; after a successful one the archive owns
        // it, and closing the archive releases it.
        if (fonte) zip_source_free(fonte);
        zip_error_fini(&erro);
        throw EDocumentoOffice("O arquivo do modelo não é um documento DOCX nem ODT: não é um pacote zip.");
    }
    // From here on several checks throw, and this guard closes the archive on those paths too.
    std::unique_ptr<zip_t, int (*)(zip_t*)> fecha(zip, zip_close);
    std::vector<Entrada> entradas;
    zip_uint64_t total = 0;
    const zip_int64_t n = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        // libzip flags which fields of st it filled in; size and name are used below, so both must
        // be flagged.
        if (zip_stat_index(zip, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_NAME))
            throw EDocumentoOffice("O pacote do modelo está corrompido.");
        total += st.size;
        // The declared sizes are summed over the whole package and checked before the buffer is
        // allocated, so many middling entries are refused just as one huge entry is.
        if (total > kMaximo) throw EDocumentoOffice("O modelo é grande demais para um documento.");
        Entrada e{QString::fromUtf8(st.name), QByteArray()};
        e.dados.resize(qsizetype(st.size));
        zip_file_t* f = zip_fopen_index(zip, zip_uint64_t(i), 0);
        if (!f) throw EDocumentoOffice("O pacote do modelo está corrompido.");
        const zip_int64_t lidos = st.size ? zip_fread(f, e.dados.data(), st.size) : 0;
        zip_fclose(f);
        // A read shorter than the declared size would leave the tail of dados without content from
        // the entry, so it counts as corruption.
        if (lidos < 0 || zip_uint64_t(lidos) != st.size) throw EDocumentoOffice("O pacote do modelo está corrompido.");
        entradas.push_back(std::move(e));
    }
    return entradas;
}

bool tem(const std::vector<Entrada>& entradas, const QString& nome)
{
    for (const Entrada& e : entradas)
        if (e.nome == nome) return true;
    return false;
}

// Macros run in the office program of whoever opens the filled document: a model that carries
// any is refused, whatever its name says (a VBA project, a macro-enabled content type, Basic
// or script libraries, events bound to a script).
bool temMacros(const std::vector<Entrada>& entradas)
{
    // Names are compared in lower case and, for the VBA files, by the last path segment alone:
    // "word/vbaProject.bin" is tested as "vbaproject.bin", whatever folder holds it.
    for (const Entrada& e : entradas) {
        const QString nome = e.nome.toLower();
        const QString arquivo = nome.section(QLatin1Char('/'), -1);
        if (arquivo == QLatin1String("vbaproject.bin") || arquivo == QLatin1String("vbadata.xml")) return true;
        if (nome.startsWith(QLatin1String("basic/")) || nome.startsWith(QLatin1String("scripts/"))) return true;
        if (nome == QLatin1String("[content_types].xml") &&
            (e.dados.contains("macroEnabled") || e.dados.contains("vbaProject") || e.dados.contains("vbaData")))
            return true;
        if (nome == QLatin1String("meta-inf/manifest.xml") &&
            (e.dados.contains("full-path=\"Basic/") || e.dados.contains("full-path=\"Scripts/")))
            return true;
        if ((nome == QLatin1String("content.xml") || nome == QLatin1String("styles.xml")) &&
            (e.dados.contains("event-listener") || e.dados.contains("vnd.sun.star.script:")))
            return true;
    }
    return false;
}

// Macros are checked first, so a package that carries them gets that message even when it has no
// document body. A package holding both bodies counts as DOCX.
Formato formato(const std::vector<Entrada>& entradas)
{
    if (temMacros(entradas))
        throw EDocumentoOffice("O modelo contém macros: documentos com macros (VBA, .docm/.dotm, Basic) não são aceitos.");
    if (tem(entradas, QStringLiteral("word/document.xml"))) return Formato::Docx;
    if (tem(entradas, QStringLiteral("content.xml"))) return Formato::Odt;
    throw EDocumentoOffice("O modelo não é um documento DOCX nem ODT: o pacote não tem o corpo do documento.");
}

// The parts whose text a user reads: the body, and the headers and footers.
bool parteDeTexto(Formato f, const QString& nome)
{
    // Matches "word/document.xml", "word/header1.xml" or "word/footer.xml", but not
    // "word/footnotes.xml": placeholders in notes kept in a part of their own are not filled.
    if (f == Formato::Docx) {
        static const QRegularExpression re(QStringLiteral("^word/(document|header[0-9]*|footer[0-9]*)\\.xml$"));
        return re.match(nome).hasMatch();
    }
    // In ODT the page headers and footers live in the master pages of styles.xml.
    return nome == QLatin1String("content.xml") || nome == QLatin1String("styles.xml");
}

// Compares the namespace URI, not the prefix, since a document may bind any prefix to it. Elements
// without a namespace never match.
bool elemento(xmlNodePtr n, const char* ns, const char* nome)
{
    return n->type == XML_ELEMENT_NODE && n->ns && n->ns->href && std::strcmp(reinterpret_cast<const char*>(n->ns->href), ns) == 0 &&
           std::strcmp(reinterpret_cast<const char*>(n->name), nome) == 0;
}

// ODT headings are elements of their own (text:h), so they count as paragraphs beside text:p.
bool paragrafo(Formato f, xmlNodePtr n)
{
    return f == Formato::Docx ? elemento(n, kWord, "p") : (elemento(n, kOdtTexto, "p") || elemento(n, kOdtTexto, "h"));
}

// A text node and a working copy of its text. Edits touch only the copy; mudou marks those to
// write back to the tree.
struct Trecho {
    xmlNodePtr no;
    QString texto;
    bool mudou = false;
};

// The text nodes of one paragraph in order; a paragraph inside it (a text box, a note) is its own.
void trechos(Formato f, xmlNodePtr n, bool dentroDeT, std::vector<Trecho>& saida)
{
    for (xmlNodePtr c = n->children; c; c = c->next) {
        if (c->type == XML_TEXT_NODE) {
            // In DOCX only text directly inside w:t counts, which leaves out field instructions
            // and indentation between elements. In ODT the text sits straight in the paragraph or
            // its spans, so every text node reached is taken.
            if (f == Formato::Odt || dentroDeT)
                saida.push_back({c, QString::fromUtf8(reinterpret_cast<const char*>(c->content ? c->content : BAD_CAST ""))});
        } else if (c->type == XML_ELEMENT_NODE && !paragrafo(f, c)) {
            trechos(f, c, f == Formato::Docx && elemento(c, kWord, "t"), saida);
        }
    }
}

void paragrafos(Formato f, xmlNodePtr n, std::vector<xmlNodePtr>& saida)
{
    for (xmlNodePtr c = n->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        // The outer paragraph is listed before those nested in it. As trechos stops at nested
        // paragraphs, no text node is handled twice.
        if (paragrafo(f, c)) saida.push_back(c);
        paragrafos(f, c, saida);
    }
}

// Replaces [inicio, fim) of the paragraph's joined text by valor: the text goes where the
// range starts, the range's other characters leave the trechos after it.
void substitui(std::vector<Trecho>& ts, qsizetype inicio, qsizetype fim, const QString& valor)
{
    qsizetype pos = 0;
    bool posto = false;
    // With "Sr. <<NO" and "ME>>, ola" and the range [4, 12), the first trecho keeps "Sr. " and
    // receives the value, while the second loses its first 4 characters and becomes ", ola".
    for (Trecho& t : ts) {
        const qsizetype a = pos, b = pos + t.texto.size();
        // Positions advance by the length before the edit, because inicio and fim refer to the
        // joined text as it was on entry.
        pos = b;
        if (b <= inicio || a >= fim || t.texto.isEmpty()) continue;
        const qsizetype de = std::max(inicio, a) - a, ate = std::min(fim, b) - a;
        t.texto = t.texto.left(de) + (posto ? QString() : valor) + t.texto.mid(ate);
        t.mudou = true;
        posto = true;
    }
}

// Returns whether anything was replaced, so that the caller can leave an untouched part as it was.
bool preencheParagrafo(Formato f, xmlNodePtr p, const std::map<QString, QString>& valores)
{
    std::vector<Trecho> ts;
    trechos(f, p, false, ts);
    QString junto;
    for (const Trecho& t : ts) junto += t.texto;
    qsizetype de = 0;
    bool algum = false;
    for (;;) {
        const qsizetype abre = junto.indexOf(QLatin1String("<<"), de);
        if (abre < 0) break;
        const qsizetype fecha = junto.indexOf(QLatin1String(">>"), abre + 2);
        if (fecha < 0) break;
        // "<< <<NOME>>": the placeholder is the innermost pair.
        const qsizetype inicio = junto.lastIndexOf(QLatin1String("<<"), fecha - 1) ;
        // For "<< <<NOME>>", fecha is 9 and inicio 3, so the name is the 4 characters from
        // position 5.
        const auto v = valores.find(junto.mid(inicio + 2, fecha - inicio - 2));
        if (v == valores.end()) {
            // An unknown name stays in the text; the search resumes just past its "<<", so the
            // loop moves on.
            de = inicio + 2;
            continue;
        }
        substitui(ts, inicio, fecha + 2, v->second);
        // junto must stay equal to the trechos joined together, or the positions found next would
        // cut in the wrong places.
        junto = junto.left(inicio) + v->second + junto.mid(fecha + 2);
        // Resuming after the value keeps a "<<...>>" inside it from being expanded in turn.
        de = inicio + v->second.size();
        algum = true;
    }
    for (const Trecho& t : ts) {
        if (!t.mudou) continue;
        // On a text node the string is taken literally; "&" and "<" in a value are escaped when
        // the tree is serialized.
        xmlNodeSetContent(t.no, BAD_CAST t.texto.toUtf8().constData());
        // Word drops leading and trailing blanks of a run unless told to keep them.
        if (f == Formato::Docx && t.no->parent) xmlNodeSetSpacePreserve(t.no->parent, 1);
    }
    return algum;
}

using Documento = std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)>;

// The returned pointer owns the tree, so nodes taken from it die with it. The int cast relies on
// the kMaximo limit applied in lePacote.
Documento leXml(const Entrada& e)
{
    // No network and no entity expansion: a model is data, never a fetcher.
    xmlDocPtr doc = xmlReadMemory(e.dados.constData(), int(e.dados.size()), nullptr, "UTF-8", XML_PARSE_NONET | XML_PARSE_NOERROR |
                                                                                                 XML_PARSE_NOWARNING);
    if (!doc || !xmlDocGetRootElement(doc)) {
        if (doc) xmlFreeDoc(doc);
        throw EDocumentoOffice(("O XML da parte " + e.nome.toStdString() + " do modelo está malformado."));
    }
    return Documento(doc, xmlFreeDoc);
}

}  // namespace

Formato formatoDoPacote(const QByteArray& pacote)
{
    return formato(lePacote(pacote));
}

QByteArray preenche(const QByteArray& pacote, const std::map<QString, QString>& valores)
{
    std::vector<Entrada> entradas = lePacote(pacote);
    const Formato f = formato(entradas);
    std::vector<std::pair<QString, QByteArray>> saida;
    for (Entrada& e : entradas) {
        if (parteDeTexto(f, e.nome)) {
            Documento doc = leXml(e);
            std::vector<xmlNodePtr> ps;
            paragrafos(f, xmlDocGetRootElement(doc.get()), ps);
            bool mudou = false;
            // The call stands before the "||" on purpose: the other way round, the first
            // replacement would short-circuit and skip the remaining paragraphs.
            for (xmlNodePtr p : ps) mudou = preencheParagrafo(f, p, valores) || mudou;
            if (mudou) {
                xmlChar* buffer = nullptr;
                int tamanho = 0;
                xmlDocDumpMemoryEnc(doc.get(), &buffer, &tamanho, "UTF-8");
                // libxml2 allocated the buffer, so the bytes are copied out and it goes back
                // through xmlFree.
                e.dados = QByteArray(reinterpret_cast<const char*>(buffer), tamanho);
                xmlFree(buffer);
            }
        }
        // Entries leave in the order they came, which keeps an ODT's "mimetype" first if it was
        // first.
        saida.emplace_back(e.nome, std::move(e.dados));
    }
    return montaPacote(saida);
}

// Headers and footers are left out. A paragraph nested in another gets its own line after the
// outer one's.
QString texto(const QByteArray& pacote)
{
    const std::vector<Entrada> entradas = lePacote(pacote);
    const Formato f = formato(entradas);
    const QString corpo = f == Formato::Docx ? QStringLiteral("word/document.xml") : QStringLiteral("content.xml");
    QStringList linhas;
    for (const Entrada& e : entradas) {
        if (e.nome != corpo) continue;
        Documento doc = leXml(e);
        std::vector<xmlNodePtr> ps;
        paragrafos(f, xmlDocGetRootElement(doc.get()), ps);
        for (xmlNodePtr p : ps) {
            std::vector<Trecho> ts;
            trechos(f, p, false, ts);
            QString linha;
            for (const Trecho& t : ts) linha += t.texto;
            linhas << linha;
        }
    }
    return linhas.join(QLatin1Char('\n'));
}

QByteArray corpoXml(const QByteArray& pacote)
{
    const std::vector<Entrada> entradas = lePacote(pacote);
    const QString corpo = formato(entradas) == Formato::Docx ? QStringLiteral("word/document.xml") : QStringLiteral("content.xml");
    for (const Entrada& e : entradas)
        if (e.nome == corpo) return e.dados;
    // Not reached in practice: formato has already thrown if neither body is in the package.
    return {};
}

QByteArray montaPacote(const std::vector<std::pair<QString, QByteArray>>& entradas)
{
    zip_error_t erro;
    zip_error_init(&erro);
    zip_source_t* fonte = zip_source_buffer_create(nullptr, 0, 0, &erro);
    if (!fonte) throw EDocumentoOffice("Não foi possível montar o documento.");
    // The archive takes over one reference and drops it on closing; this second one keeps the
    // buffer alive so the finished zip can be read from it.
    zip_source_keep(fonte);
    std::unique_ptr<zip_source_t, void (*)(zip_source_t*)> solta(fonte, zip_source_free);
    zip_t* zip = zip_open_from_source(fonte, ZIP_TRUNCATE, &erro);
    if (!zip) throw EDocumentoOffice("Não foi possível montar o documento.");
    for (const auto& [nome, dados] : entradas) {
        const QByteArray n = nome.toUtf8();
        zip_int64_t i;
        // A name ending in "/" is a folder entry, and any data paired with it is ignored.
        if (nome.endsWith(QLatin1Char('/'))) {
            i = zip_dir_add(zip, n.constData(), ZIP_FL_ENC_UTF_8);
        } else {
            // libzip reads the buffers at zip_close: they live in `entradas` until then.
            zip_source_t* s = zip_source_buffer(zip, dados.constData(), zip_uint64_t(dados.size()), 0);
            // With the overwrite flag, a repeated file name replaces the earlier entry instead of
            // failing.
            i = s ? zip_file_add(zip, n.constData(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
            // libzip takes the source over only when the add succeeds.
            if (i < 0 && s) zip_source_free(s);
            if (i >= 0 && nome == QLatin1String("mimetype")) zip_set_file_compression(zip, zip_uint64_t(i), ZIP_CM_STORE, 0);
        }
        if (i < 0) {
            zip_discard(zip);
            throw EDocumentoOffice("Não foi possível montar o documento.");
        }
    }
    if (zip_close(zip) != 0) {
        // A failed zip_close leaves the archive open, so it still has to be discarded.
        zip_discard(zip);
        throw EDocumentoOffice("Não foi possível montar o documento.");
    }
    QByteArray saida;
    // The package exists in fonte only once zip_close has written it, so reading starts here and
    // not earlier.
    if (zip_source_open(fonte) != 0) throw EDocumentoOffice("Não foi possível montar o documento.");
    char bloco[65536];
    for (;;) {
        const zip_int64_t n = zip_source_read(fonte, bloco, sizeof bloco);
        if (n < 0) {
            zip_source_close(fonte);
            throw EDocumentoOffice("Não foi possível montar o documento.");
        }
        if (n == 0) break;
        saida.append(bloco, qsizetype(n));
    }
    zip_source_close(fonte);
    return saida;
}

}  // namespace platform::office
