// The CT-e, CT-e OS and MD-Fe field tables against their published schemas: the schema under
// tests/data is walked from the signed element (infCte, infMDFe), its modal groups (which the
// main schema takes as "any") under infModal, and every line of a table that the converter
// writes must name an element of the schema at its place; every text field's length limit and
// every numeric field's digits are the schema's, the NF-e's as well.

#include "platform/fiscal/LeiauteTx2.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <map>
#include <memory>

namespace platform::fiscal {
// The test reads the tables as raw text. A const pointer at namespace scope has internal linkage
// unless declared extern, so the keyword is needed for these names to link to the tables.
extern const char* const kLeiauteCTe;
extern const char* const kLeiauteCTeOS;
extern const char* const kLeiauteMDFe;
extern const char* const kLeiauteNFe;
}  // namespace platform::fiscal

namespace {

// Lets a unique_ptr own a parsed tree. An xmlNodePtr taken from the tree is valid only while that
// owner lives.
struct DocDeleter {
    void operator()(xmlDocPtr d) const { xmlFreeDoc(d); }
};
using Doc = std::unique_ptr<xmlDoc, DocDeleter>;

// Gives an empty string when the attribute is missing, so callers test isEmpty() and need no null
// check. xmlGetProp returns a copy that the caller must free.
QString atributo(xmlNodePtr n, const char* nome)
{
    xmlChar* v = xmlGetProp(n, BAD_CAST nome);
    const QString r = v ? QString::fromUtf8(reinterpret_cast<const char*>(v)) : QString();
    xmlFree(v);
    return r;
}

// Compares the local name only, so the prefix a schema binds to the XSD namespace does not matter.
// The node type is tested first, which leaves out text and comments.
bool eh(xmlNodePtr n, const char* nome) { return n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, BAD_CAST nome); }

// The most characters a pattern's text has (0: unbounded, or a form this reader does not
// know): alternatives, groups, classes and escapes, each with its count ("{m,n}", "?").
class MaiorTexto {
public:
    // A recursive descent over the pattern with pos_ as its cursor. Nothing rewinds pos_ or ok_
    // for a second reading, so an object serves for one call of valor().
    explicit MaiorTexto(const QString& padrao) : p_(padrao) {}
    // The result counts only if the whole pattern was consumed: a stray ")" ends the outer
    // sequence early, leaves pos_ short of the end and gives 0.
    int valor()
    {
        const int r = alternativas();
        return ok_ && pos_ == p_.size() ? r : 0;
    }

private:
    // The longest branch wins: "0|[1-9]{1}[0-9]{0,8}" gives max(1, 1 + 8) = 9.
    int alternativas()
    {
        int r = sequencia();
        while (ok_ && pos_ < p_.size() && p_[pos_] == QLatin1Char('|')) {
            ++pos_;
            r = std::max(r, sequencia());
        }
        return r;
    }
    // Adds up atom length times highest count, and stops at "|" or ")" without consuming it, since
    // alternativas() and atomo() look for those characters themselves.
    int sequencia()
    {
        int total = 0;
        while (ok_ && pos_ < p_.size() && p_[pos_] != QLatin1Char('|') && p_[pos_] != QLatin1Char(')')) {
            // The atom is read in its own statement because quantas() must start where atomo()
            // left the cursor, and the operands of a single product have no fixed order.
            const int a = atomo();
            total += a * quantas();
        }
        return total;
    }
    // The length of one unit, with the cursor moved past it: a class or a plain character is 1, a
    // group is its longest branch.
    int atomo()
    {
        const QChar c = p_[pos_];
        if (c == QLatin1Char('[')) {
            // Without a closing bracket fim is -1 and pos_ returns to 0; the false ok_ is then
            // what keeps the loops above from reading the pattern again.
            const qsizetype fim = p_.indexOf(QLatin1Char(']'), pos_ + 1);
            ok_ = ok_ && fim > 0;
            pos_ = fim + 1;
            return 1;
        }
        if (c == QLatin1Char('(')) {
            ++pos_;
            const int r = alternativas();
            ok_ = ok_ && pos_ < p_.size() && p_[pos_] == QLatin1Char(')');
            ++pos_;
            return r;
        }
        // An escape such as "\d" takes two characters of the pattern but stands for one of the
        // text.
        pos_ += c == QLatin1Char('\\') ? 2 : 1;
        return 1;
    }
    // The highest number of times the atom just read may occur, 1 when no count follows it.
    int quantas()
    {
        if (pos_ >= p_.size()) return 1;
        const QChar c = p_[pos_];
        if (c == QLatin1Char('{')) {
            const qsizetype fim = p_.indexOf(QLatin1Char('}'), pos_);
            ok_ = ok_ && fim > 0;
            // The part after the last comma, or the whole when there is none: "{8}" and "{0,8}"
            // both give 8. "{2,}" gives an empty string, which means unbounded and clears ok_.
            const QString maximo = p_.mid(pos_ + 1, fim - pos_ - 1).section(QLatin1Char(','), -1);
            pos_ = fim + 1;
            ok_ = ok_ && !maximo.isEmpty();
            return maximo.toInt();
        }
        if (c == QLatin1Char('?')) return ++pos_, 1;
        // Unbounded counts have no longest text, so valor() ends up returning 0.
        if (c == QLatin1Char('*') || c == QLatin1Char('+')) ok_ = false;
        return 1;
    }
    QString p_;
    qsizetype pos_ = 0;
    bool ok_ = true;
};

// The schema's leaves by path under the signed element ("ide/cUF", "@Id"), each with the most
// characters its type allows (0: no limit the schema states).
class Esquema {
public:
    // Reads the files first and walks afterwards, because a type may be defined in a different
    // file from the one that uses it. Named types share one index across the files; a name met
    // twice keeps the last definition read.
    Esquema(const char* pasta, const QStringList& arquivos, const char* tipoRaiz, const char* inf, const QStringList& modais)
    {
        const auto ler = [&](const QString& f) -> xmlNodePtr {
            const QString caminho = QStringLiteral(NORVA_TEST_DATA "/xsd/") + QLatin1String(pasta) + QLatin1Char('/') + f;
            // The parser does not follow the schema's own includes, so a file that defines a
            // needed type must be named in the lists passed in.
            docs_.emplace_back(xmlReadFile(caminho.toUtf8().constData(), nullptr, XML_PARSE_NONET | XML_PARSE_NOBLANKS));
            if (!docs_.back()) return nullptr;
            xmlNodePtr raiz = xmlDocGetRootElement(docs_.back().get());
            for (xmlNodePtr n = raiz->children; n; n = n->next) {
                if (eh(n, "complexType")) tipos_.insert(atributo(n, "name"), n);
                if (eh(n, "simpleType")) simples_.insert(atributo(n, "name"), n);
            }
            return raiz;
        };
        for (const QString& f : arquivos) ler(f);
        std::vector<xmlNodePtr> raizesModais;
        for (const QString& f : modais) {
            xmlNodePtr raiz = ler(f);
            // ler() returns null for a file that could not be parsed, and such a file adds no
            // modal group.
            for (xmlNodePtr n = raiz ? raiz->children : nullptr; n; n = n->next)
                if (eh(n, "element")) raizesModais.push_back(n);
        }
        xmlNodePtr tipo = tipos_.value(QLatin1String(tipoRaiz));
        xmlNodePtr elemento = tipo ? procura(tipo, inf) : nullptr;
        // This walk must come before the modal ones: it sets modal_ on meeting infModal, and the
        // next line builds the modal paths from it.
        if (elemento) grupo(elemento, QString());
        for (xmlNodePtr m : raizesModais) grupo(m, modal_ + QLatin1Char('/') + atributo(m, "name"));
    }
    bool lido() const { return !folhas.isEmpty(); }

    // Filled in step with digitos, so both have the same keys. contains() answers whether a place
    // exists; value() gives 0 both for an unknown path and for a leaf without a limit. A path met
    // again, as in two branches of a choice, keeps the last value.
    QHash<QString, int> folhas;    // path -> most characters (0: none stated)
    QHash<QString, int> digitos;   // path -> most characters its pattern takes, else its maxLength

private:
    // Depth first, so the first match in document order is returned. It looks only inside the
    // given node and does not follow type references.
    static xmlNodePtr procura(xmlNodePtr no, const char* nome)
    {
        for (xmlNodePtr n = no->children; n; n = n->next) {
            if (eh(n, "element") && atributo(n, "name") == QLatin1String(nome)) return n;
            if (xmlNodePtr r = procura(n, nome)) return r;
        }
        return nullptr;
    }

    // The maxLength of a simple type, its own or the named type's it restricts.
    int limite(xmlNodePtr no) const
    {
        for (xmlNodePtr n = no ? no->children : nullptr; n; n = n->next) {
            if (eh(n, "maxLength") || eh(n, "length")) return atributo(n, "value").toInt();
            if (eh(n, "restriction")) {
                // A binary's length counts its bytes, not the characters of its text.
                if (atributo(n, "base").endsWith(QLatin1String("base64Binary"))) return 0;
                // A limit set in the restriction itself wins over the base type's. The climb
                // through bases ends at a type not in simples_, such as a built-in one, and then
                // gives 0.
                const int proprio = limite(n);
                if (proprio) return proprio;
                const QString base = atributo(n, "base").section(QLatin1Char(':'), -1);
                if (simples_.contains(base)) return limite(simples_.value(base));
            }
            if (eh(n, "simpleType")) return limite(n);
        }
        return 0;
    }
    // A numeric leaf's most characters: a maxLength stated, else its pattern's longest text.
    int maiorTexto(xmlNodePtr no) const
    {
        for (xmlNodePtr n = no ? no->children : nullptr; n; n = n->next) {
            if (eh(n, "restriction")) {
                // Two passes over the facets, so that a stated length wins over a pattern wherever
                // the two stand in the restriction.
                for (xmlNodePtr c = n->children; c; c = c->next)
                    if (eh(c, "maxLength") || eh(c, "length")) return atributo(c, "value").toInt();
                for (xmlNodePtr c = n->children; c; c = c->next)
                    if (eh(c, "pattern")) return MaiorTexto(atributo(c, "value")).valor();
                const QString base = atributo(n, "base").section(QLatin1Char(':'), -1);
                if (simples_.contains(base)) return maiorTexto(simples_.value(base));
            }
            if (eh(n, "simpleType")) return maiorTexto(n);
        }
        return 0;
    }
    int digitosDe(xmlNodePtr elemento) const
    {
        const QString tipo = atributo(elemento, "type").section(QLatin1Char(':'), -1);
        // A named simple type is looked up; otherwise the element's own children are searched for
        // an inline one. An element of a built-in type has neither and gives 0.
        return maiorTexto(simples_.contains(tipo) ? simples_.value(tipo) : elemento);
    }
    int limiteDe(xmlNodePtr elemento) const
    {
        const QString tipo = atributo(elemento, "type").section(QLatin1Char(':'), -1);
        if (simples_.contains(tipo)) return limite(simples_.value(tipo));
        return limite(elemento);
    }

    void grupo(xmlNodePtr elemento, const QString& caminho)
    {
        // Remembered for the constructor, which hangs the modal groups here once the main walk is
        // over.
        if (atributo(elemento, "name") == QLatin1String("infModal")) modal_ = caminho;
        xmlNodePtr tipo = nullptr;
        for (xmlNodePtr n = elemento->children; n && !tipo; n = n->next)
            if (eh(n, "complexType")) tipo = n;
        // The type attribute is used only when the element has no inline complexType. With
        // neither, the group adds no leaves.
        if (!tipo) tipo = tipos_.value(atributo(elemento, "type").section(QLatin1Char(':'), -1));
        if (tipo) conteudo(tipo, caminho);
    }

    // Elements and attributes extend the path; compositors such as sequence and choice are entered
    // with the path unchanged, since they do not appear in a document.
    void conteudo(xmlNodePtr no, const QString& caminho)
    {
        const QString prefixo = caminho.isEmpty() ? QString() : caminho + QLatin1Char('/');
        for (xmlNodePtr n = no->children; n; n = n->next) {
            if (eh(n, "attribute")) {
                folhas.insert(prefixo + QLatin1Char('@') + atributo(n, "name"), limiteDe(n));
                digitos.insert(prefixo + QLatin1Char('@') + atributo(n, "name"), digitosDe(n));
            } else if (eh(n, "element")) {
                const QString nome = atributo(n, "name");
                if (nome.isEmpty()) continue;   // the signature (ds:Signature) is no field
                bool complexo = tipos_.contains(atributo(n, "type").section(QLatin1Char(':'), -1));
                // Either an inline complexType or a named one makes the element a group to descend
                // into; anything else is a leaf.
                for (xmlNodePtr c = n->children; c; c = c->next) complexo = complexo || eh(c, "complexType");
                if (complexo) grupo(n, prefixo + nome);
                else {
                    folhas.insert(prefixo + nome, limiteDe(n));
                    digitos.insert(prefixo + nome, digitosDe(n));
                }
            } else if (n->type == XML_ELEMENT_NODE && !eh(n, "annotation") && !eh(n, "simpleType")) {
                conteudo(n, caminho);   // sequence, choice, complexContent...
            }
        }
    }

    // Owns the trees that the node pointers in tipos_ and simples_ point into, so it must live as
    // long as they are used.
    std::vector<Doc> docs_;
    QHash<QString, xmlNodePtr> tipos_, simples_;
    QString modal_;
};

// The table's written lines as paths, each choice segment opened into the elements it may take,
// with the limit the table sets (0: none).
struct Tabela {
    struct Linha {
        QString campo, formato;
        QStringList caminhos;
        int limite = 0;
    };
    std::vector<Linha> linhas;

    // Works in two passes: the choices, limits and exclusions are collected first, since they may
    // stand below the fields they apply to, and the fields are expanded afterwards.
    explicit Tabela(const QString& texto)
    {
        QHash<QString, QStringList> escolhas;
        QHash<QString, int> limites;
        QSet<QString> fora;
        QList<QStringList> campos;
        static const QRegularExpression brancos(QStringLiteral("\\s+"));
        for (const QString& l : texto.split(QLatin1Char('\n'))) {
            const QString t = l.trimmed();
            if (t.isEmpty() || t.startsWith(QLatin1Char('#'))) continue;
            const QStringList c = t.split(brancos);
            if (c[0] == QLatin1String("escolha")) {
                // Targets start at the fourth word, each the text after "=". "escolha K x 1=A 2=A
                // 3=B" gives K the targets A and B, with the repeated A kept once.
                for (int i = 3; i < c.size(); ++i) {
                    const QString alvo = c[i].section(QLatin1Char('='), 1);
                    if (!escolhas[c[1]].contains(alvo)) escolhas[c[1]] << alvo;
                }
            } else if (c[0] == QLatin1String("limite") && c.size() == 3) {
                // Field names are lowered here and again at lookup, so a limit or an exclusion
                // applies whatever the case it is written in.
                limites.insert(c[1].toLower(), c[2].toInt());
            } else if (c[0] == QLatin1String("fora")) {
                for (int i = 1; i < c.size(); ++i) fora.insert(c[i].toLower());
            } else if (c.size() == 6 && c[0] != QLatin1String("grupo") && c[0] != QLatin1String("chave")) {
                campos << c;
            }
        }
        for (const QStringList& c : campos) {
            if (fora.contains(c[0].toLower())) continue;
            // Starts with one empty prefix. A place of "." leaves it so, and the field then sits
            // directly under the signed element.
            QStringList abertos{QString()};
            if (c[2] != QLatin1String("."))
                for (QString seg : c[2].split(QLatin1Char('/'))) {
                    seg.remove(QLatin1Char('*'));
                    // "{K}" is replaced by the targets of K. A choice that was never defined gives
                    // no options, hence no paths, and the line is then reported as out of place.
                    const QStringList opcoes =
                        seg.startsWith(QLatin1Char('{')) ? escolhas.value(seg.mid(1, seg.size() - 2)) : QStringList{seg};
                    QStringList r;
                    // Joins every prefix so far with every option: with K standing for A and B,
                    // "g/{K}" opens into "g/A" and "g/B".
                    for (const QString& a : abertos)
                        for (const QString& o : opcoes) r << (a.isEmpty() ? o : a + QLatin1Char('/') + o);
                    abertos = r;
                }
            Linha linha{c[0], c[5], {}, limites.value(c[0].toLower())};
            // "." is the repeated element itself, which holds the value.
            for (const QString& a : abertos)
                linha.caminhos << (c[3] == QLatin1String(".") ? a : a.isEmpty() ? c[3] : a + QLatin1Char('/') + c[3]);
            linhas.push_back(linha);
        }
    }
};

// One document kind to check: the table's text, the schema folder and files, the root type with
// the element walked inside it, and the modal files.
struct Caso {
    const char* nome;
    QString tabela;
    const char* pasta;
    QStringList arquivos;
    const char* tipoRaiz;
    const char* inf;
    QStringList modais;
};

std::vector<Caso> casos()
{
    using platform::fiscal::kLeiauteCTe;
    const QStringList tiposCTe{QStringLiteral("cteTiposBasico_v4.00.xsd"), QStringLiteral("tiposGeralCTe_v4.00.xsd"),
                               QStringLiteral("DFeTiposBasicos_v1.00.xsd")};
    return {
        {"CT-e", QString::fromUtf8(kLeiauteCTe), "cte", tiposCTe, "TCTe", "infCte",
         {QStringLiteral("cteModalRodoviario_v4.00.xsd"), QStringLiteral("cteModalAereo_v4.00.xsd"),
          QStringLiteral("cteModalAquaviario_v4.00.xsd"), QStringLiteral("cteModalFerroviario_v4.00.xsd"),
          QStringLiteral("cteModalDutoviario_v4.00.xsd"), QStringLiteral("cteMultiModal_v4.00.xsd")}},
        {"CT-e OS", platform::fiscal::TabelaEmendada(kLeiauteCTe, platform::fiscal::kLeiauteCTeOS), "cte", tiposCTe, "TCTeOS",
         "infCte", {QStringLiteral("cteModalRodoviarioOS_v4.00.xsd")}},
        {"MD-Fe", QString::fromUtf8(platform::fiscal::kLeiauteMDFe), "mdfe",
         {QStringLiteral("mdfeTiposBasico_v3.00.xsd"), QStringLiteral("tiposGeralMDFe_v3.00.xsd")}, "TMDFe", "infMDFe",
         {QStringLiteral("mdfeModalRodoviario_v3.00.xsd"), QStringLiteral("mdfeModalAereo_v3.00.xsd"),
          QStringLiteral("mdfeModalAquaviario_v3.00.xsd"), QStringLiteral("mdfeModalFerroviario_v3.00.xsd")}},
    };
}

TEST(LeiauteEsquemaDFe, EveryWrittenLineOfEachTableIsAnElementOfItsSchemaAtItsPlace)
{
    for (const Caso& c : casos()) {
        SCOPED_TRACE(c.nome);
        const Esquema esquema(c.pasta, c.arquivos, c.tipoRaiz, c.inf, c.modais);
        ASSERT_TRUE(esquema.lido());
        const Tabela tabela(c.tabela);
        // Keeps the test from passing on a table that was hardly read, as an empty one would have
        // no misplaced lines.
        ASSERT_GT(tabela.linhas.size(), 100u);
        // Misplaced lines are gathered and compared as one text, so a failure shows the complete
        // list for that table.
        QStringList fora;
        for (const Tabela::Linha& l : tabela.linhas) {
            // A line under a choice needs its element in one of the elements chosen, not in all.
            bool achado = false;
            for (const QString& p : l.caminhos) achado = achado || esquema.folhas.contains(p);
            if (!achado) fora << l.campo + QStringLiteral(" -> ") + l.caminhos.value(0);
        }
        EXPECT_EQ(fora.join(QLatin1Char('\n')).toStdString(), "");
    }
}

// The longest text of the schemas' numeric patterns, worked by hand.
TEST(LeiauteEsquemaDFe, APatternsLongestTextIsReadFromItsCounts)
{
    // For example, "\d{3}-?\d{2}" is 3 + 1 + 2 = 6, and the two-digit group in the third pattern
    // adds 2 to the two classes before it. The last three are unbounded and give 0.
    const struct {
        const char* padrao;
        int maior;
    } casos[] = {
        {"[0-9]{8}", 8}, {"0|[1-9]{1}[0-9]{0,8}", 9}, {"[123567][0-9]([0-9][1-9]|[1-9][0-9])", 4}, {"[0-9]{1,15}", 15},
        {"ISENTO|[0-9]{2,14}", 14}, {"[0-9]{0,2}", 2}, {"\\d{3}-?\\d{2}", 6}, {"[0-9]+", 0}, {"[0-9]*", 0}, {"[0-9]{2,}", 0},
    };
    for (const auto& c : casos) EXPECT_EQ(MaiorTexto(QLatin1String(c.padrao)).valor(), c.maior) << c.padrao;
}

TEST(LeiauteEsquemaDFe, EveryTextAndNumericFieldIsLimitedToWhatItsSchemaAllows)
{
    std::vector<Caso> todos = casos();
    // The NF-e's places are walked by its own test; its lengths are checked here with the others'.
    todos.push_back({"NF-e", QString::fromUtf8(platform::fiscal::kLeiauteNFe), "nfe",
                     {QStringLiteral("tiposBasico_v4.00.xsd"), QStringLiteral("DFeTiposBasicos_v1.00.xsd"),
                      QStringLiteral("leiauteNFe_v4.00.xsd")},
                     "TNFe", "infNFe", {}});
    for (const Caso& c : todos) {
        SCOPED_TRACE(c.nome);
        const Esquema esquema(c.pasta, c.arquivos, c.tipoRaiz, c.inf, c.modais);
        const Tabela tabela(c.tabela);
        QStringList diferentes;
        for (const Tabela::Linha& l : tabela.linhas) {
            // Texts by their characters, numbers by their digits.
            const bool texto = l.formato == QLatin1String("T");
            // Only the formats T and N are compared; lines of other formats are passed over.
            if (!texto && l.formato != QLatin1String("N")) continue;
            int doEsquema = 0;
            // A field under a choice may have a different limit in each element, and the largest
            // is taken. Paths the schema lacks count as 0 and do not affect it.
            for (const QString& p : l.caminhos)
                doEsquema = std::max(doEsquema, texto ? esquema.folhas.value(p) : esquema.digitos.value(p));
            // The limits must be equal, not merely within bounds, so a field with no limit in the
            // table is reported when the schema states one. Where the schema gives 0 there is
            // nothing to compare.
            if (doEsquema > 0 && l.limite != doEsquema)
                diferentes << QStringLiteral("%1: tabela %2, esquema %3").arg(l.campo).arg(l.limite).arg(doEsquema);
        }
        EXPECT_EQ(diferentes.join(QLatin1Char('\n')).toStdString(), "");
    }
}

}  // namespace
