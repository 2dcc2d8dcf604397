// The field table against the layout's schema: the schema under tests/data is walked from
// infNFe, every line of the table must name an element of it at its place, and every group
// the hand-written notes produce must have each of its own elements in the table. The schema's
// elements the table still lacks are listed.

#include "platform/fiscal/LeiauteNFe.h"

#include "NotasTx2.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <iostream>
#include <map>
#include <memory>
#include <set>

namespace platform::fiscal {
extern const char* const kLeiauteNFe;
}

namespace {

struct DocDeleter {
    void operator()(xmlDocPtr d) const { xmlFreeDoc(d); }
};
using Doc = std::unique_ptr<xmlDoc, DocDeleter>;

QString atributo(xmlNodePtr n, const char* nome)
{
    xmlChar* v = xmlGetProp(n, BAD_CAST nome);
    const QString r = v ? QString::fromUtf8(reinterpret_cast<const char*>(v)) : QString();
    xmlFree(v);
    return r;
}

bool eh(xmlNodePtr n, const char* nome) { return n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, BAD_CAST nome); }

// The schema's elements under infNFe by path ("det/prod/comb/CIDE/vCIDE", "@Id" for an
// attribute): for each group, its own leaves (simple elements and attributes).
class Esquema {
public:
    Esquema()
    {
        for (const char* f : {"leiauteNFe_v4.00.xsd", "tiposBasico_v4.00.xsd", "DFeTiposBasicos_v1.00.xsd"}) {
            const QString caminho = QStringLiteral(NORVA_TEST_DATA "/xsd/nfe/") + QLatin1String(f);
            docs_.emplace_back(xmlReadFile(caminho.toUtf8().constData(), nullptr, XML_PARSE_NONET | XML_PARSE_NOBLANKS));
            if (!docs_.back()) continue;
            for (xmlNodePtr n = xmlDocGetRootElement(docs_.back().get())->children; n; n = n->next)
                if (eh(n, "complexType")) tipos_.insert(atributo(n, "name"), n);
        }
        xmlNodePtr nfe = tipos_.value(QStringLiteral("TNFe"));
        xmlNodePtr inf = nfe ? procura(nfe, "infNFe") : nullptr;
        if (inf) grupo(inf, QString());
    }
    bool lido() const { return !folhas.isEmpty(); }

    QSet<QString> folhas;                      // every leaf
    std::map<QString, QStringList> doGrupo;    // group ("" is infNFe) -> its own leaves

private:
    static xmlNodePtr procura(xmlNodePtr no, const char* nome)
    {
        for (xmlNodePtr n = no->children; n; n = n->next) {
            if (eh(n, "element") && atributo(n, "name") == QLatin1String(nome)) return n;
            if (xmlNodePtr r = procura(n, nome)) return r;
        }
        return nullptr;
    }

    // An element with a complex content, its children under `caminho`.
    void grupo(xmlNodePtr elemento, const QString& caminho)
    {
        xmlNodePtr tipo = nullptr;
        for (xmlNodePtr n = elemento->children; n && !tipo; n = n->next)
            if (eh(n, "complexType")) tipo = n;
        if (!tipo) tipo = tipos_.value(atributo(elemento, "type"));
        doGrupo[caminho];
        if (tipo) conteudo(tipo, caminho);
    }

    void conteudo(xmlNodePtr no, const QString& caminho)
    {
        const QString prefixo = caminho.isEmpty() ? QString() : caminho + QLatin1Char('/');
        for (xmlNodePtr n = no->children; n; n = n->next) {
            if (eh(n, "attribute")) {
                folha(caminho, prefixo + QLatin1Char('@') + atributo(n, "name"));
            } else if (eh(n, "element")) {
                const QString nome = atributo(n, "name");
                if (nome.isEmpty()) continue;   // the signature (ds:Signature) is no field
                bool complexo = tipos_.contains(atributo(n, "type"));
                for (xmlNodePtr c = n->children; c; c = c->next) complexo = complexo || eh(c, "complexType");
                if (complexo) grupo(n, prefixo + nome);
                else folha(caminho, prefixo + nome);
            } else if (n->type == XML_ELEMENT_NODE && !eh(n, "annotation") && !eh(n, "simpleType")) {
                conteudo(n, caminho);   // sequence, choice, complexContent...
            }
        }
    }

    void folha(const QString& grupo, const QString& caminho)
    {
        folhas.insert(caminho);
        if (!doGrupo[grupo].contains(caminho)) doGrupo[grupo] << caminho;
    }

    std::vector<Doc> docs_;
    QHash<QString, xmlNodePtr> tipos_;
};

// The table's elements as paths, each choice segment opened into the elements it may take.
struct Tabela {
    struct Linha {
        QString campo;
        QStringList caminhos;
    };
    std::vector<Linha> linhas;
    QSet<QString> caminhos;

    Tabela()
    {
        QHash<QString, QStringList> escolhas;
        QList<QStringList> campos;
        static const QRegularExpression brancos(QStringLiteral("\\s+"));
        for (const QString& l : QString::fromUtf8(platform::fiscal::kLeiauteNFe).split(QLatin1Char('\n'))) {
            const QString t = l.trimmed();
            if (t.isEmpty() || t.startsWith(QLatin1Char('#'))) continue;
            const QStringList c = t.split(brancos);
            if (c[0] == QLatin1String("escolha")) {
                for (int i = 3; i < c.size(); ++i) {
                    const QString alvo = c[i].section(QLatin1Char('='), 1);
                    if (!escolhas[c[1]].contains(alvo)) escolhas[c[1]] << alvo;
                }
            } else if (c.size() == 6 && c[0] != QLatin1String("grupo")) {
                campos << c;
            }
        }
        for (const QStringList& c : campos) {
            QStringList abertos{QString()};
            if (c[2] != QLatin1String("."))
                for (QString seg : c[2].split(QLatin1Char('/'))) {
                    seg.remove(QLatin1Char('*'));
                    const QStringList opcoes =
                        seg.startsWith(QLatin1Char('{')) ? escolhas.value(seg.mid(1, seg.size() - 2)) : QStringList{seg};
                    QStringList r;
                    for (const QString& a : abertos)
                        for (const QString& o : opcoes) r << (a.isEmpty() ? o : a + QLatin1Char('/') + o);
                    abertos = r;
                }
            Linha linha{c[0], {}};
            for (const QString& a : abertos) linha.caminhos << (a.isEmpty() ? c[3] : a + QLatin1Char('/') + c[3]);
            for (const QString& p : linha.caminhos) caminhos.insert(p);
            linhas.push_back(linha);
        }
    }
};

// The groups of a converted note: each element with element children, by its path under infNFe.
void gruposDe(xmlNodePtr no, const QString& caminho, std::set<QString>& r)
{
    for (xmlNodePtr n = no->children; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        bool temFilhos = false;
        for (xmlNodePtr c = n->children; c; c = c->next) temFilhos = temFilhos || c->type == XML_ELEMENT_NODE;
        if (!temFilhos) continue;
        const QString p = (caminho.isEmpty() ? QString() : caminho + QLatin1Char('/')) +
                          QString::fromUtf8(reinterpret_cast<const char*>(n->name));
        r.insert(p);
        gruposDe(n, p, r);
    }
}

TEST(LeiauteEsquema, EveryLineOfTheTableIsAnElementOfTheSchemaAtItsPlace)
{
    const Esquema esquema;
    ASSERT_TRUE(esquema.lido());
    const Tabela tabela;
    ASSERT_GT(tabela.linhas.size(), 300u);
    QStringList fora;
    for (const Tabela::Linha& l : tabela.linhas) {
        // A line under a choice needs its element in one of the elements chosen, not in all.
        bool achado = false;
        for (const QString& p : l.caminhos) achado = achado || esquema.folhas.contains(p);
        if (!achado) fora << l.campo + QStringLiteral(" -> ") + l.caminhos.value(0);
    }
    EXPECT_EQ(fora.join(QLatin1Char('\n')).toStdString(), "");
}

TEST(LeiauteEsquema, EachGroupTheNotesProduceHasEveryOneOfItsElementsInTheTable)
{
    const Esquema esquema;
    ASSERT_TRUE(esquema.lido());
    const Tabela tabela;
    std::set<QString> produzidos{QString()};
    for (const notas_tx2::Nota& n : notas_tx2::todas()) {
        const QByteArray xml = platform::fiscal::ConverterTx2ParaXml(n.tx2);
        Doc doc(xmlReadMemory(xml.constData(), int(xml.size()), nullptr, nullptr, XML_PARSE_NONET));
        ASSERT_TRUE(doc) << n.nome;
        xmlNodePtr nfe = xmlDocGetRootElement(doc.get())->children;
        while (nfe && !eh(nfe, "NFe")) nfe = nfe->next;
        ASSERT_TRUE(nfe && nfe->children) << n.nome;
        gruposDe(nfe->children, QString(), produzidos);
    }
    // The groups asked for in particular are among those produced.
    for (const char* g : {"det/prod/rastro", "det/prod/comb", "det/prod/comb/CIDE", "det/prod/comb/encerrante",
                          "det/imposto/ICMS/ICMS51", "det/imposto/ICMS/ICMS53", "det/imposto/ICMS/ICMSPart",
                          "det/imposto/ICMS/ICMS60", "det/imposto/ICMS/ICMSST", "transp/vol", "transp/vol/lacres",
                          "pag/detPag", "pag/detPag/card"})
        EXPECT_TRUE(produzidos.count(QString::fromLatin1(g))) << g;

    QStringList faltam, estranhos;
    for (const QString& g : produzidos) {
        const auto it = esquema.doGrupo.find(g);
        if (it == esquema.doGrupo.end()) {
            estranhos << g;
            continue;
        }
        for (const QString& folha : it->second)
            if (!tabela.caminhos.contains(folha)) faltam << folha;
    }
    EXPECT_EQ(estranhos.join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(faltam.join(QLatin1Char('\n')).toStdString(), "");

    // What the table still lacks, for whoever adds a group to the builder.
    QStringList semLinha;
    for (const QString& f : esquema.folhas)
        if (!tabela.caminhos.contains(f)) semLinha << f;
    semLinha.sort();
    std::cout << "Elements of the schema without a line in the table (" << semLinha.size() << "):\n"
              << semLinha.join(QLatin1Char('\n')).toStdString() << '\n';
    EXPECT_LT(semLinha.size(), esquema.folhas.size());
}

}  // namespace
