#include "platform/fiscal/LeiauteNFe.h"

#include "platform/fiscal/Certificado.h"
#include "platform/fiscal/ChaveAcesso.h"
#include "platform/fiscal/LeiauteTx2.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTimeZone>

#include <libxml/tree.h>
#include <libxml/dict.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform::fiscal {

extern const char* const kLeiauteNFe;

namespace {

// Lookups by the lower-case ASCII name, from a view without a copy.
struct HashTexto {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};
template <typename V>
using PorTexto = std::unordered_map<std::string, V, HashTexto, std::equal_to<>>;

// The name in lower case into buf (false when it is not a plain ASCII name that fits).
bool minusculas(QStringView nome, char* buf, size_t tamanho, std::string_view& r)
{
    if (size_t(nome.size()) >= tamanho) return false;
    for (qsizetype i = 0; i < nome.size(); ++i) {
        const char16_t c = nome[i].unicode();
        if (c >= 0x80) return false;
        buf[i] = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
    r = std::string_view(buf, size_t(nome.size()));
    return true;
}

// One line of the field table.
struct Campo {
    QString nome;        // as written in the table
    QStringList pai;     // segments; "x*" repeats, "{n}" is a choice
    QString elemento;    // "@a" is an attribute
    QString ocorrencia;  // lower case: "1", "item", a group name or "cobranca"
    QString formato;
    int estrela = -1;    // the index of the repeating segment, -1 without
    // Worked out once from the above:
    QString chave;                  // lower-case name
    int oc = 0;                     // number of the occurrence
    std::vector<int> caminho;       // segment numbers; a choice is -(its number + 1)
    bool temEscolha = false;
    bool compartilhado = false;     // outside the repeated element of a repeated group (the change)
    int destino = 0;                // same number for the same element (two names, one element)
    int repetido = -1;              // number of the repeating prefix, -1 without
    QByteArray elementoUtf8;        // without the "@"
    bool atributo = false;
    char tipo = 'T';                // T, N, R, H (date and time), A (date), D
    int minimo = 0, maximo = 0;     // R: characters kept; D: places
    int limite = 0;                 // the most characters (T) or digits (N) the layout takes, 0 unchecked
    bool fora = false;              // read from the text but given no place in the XML
    bool proprio = false;           // element ".": the value is the text of the path's last element
};

// Where an occurrence's lines lie in the table (its own and those of the groups inside it).
struct Ocorrencia {
    QString nome;
    size_t de = 0, ate = 0;
    int pai = -1;          // the occurrence it sits in; -1 for the document
    bool repete = false;   // some line of it repeats an element
    int estrela = -1;      // the shallowest repeated segment of its lines
};

// An element chosen by a field's value (ICMS00, IPITrib...).
struct Escolha {
    QString nome;
    struct Opcao {
        std::vector<int> campos;     // table lines of the field that chooses
        int tamanho = 0;             // characters of the value compared, from the right
        bool presenca = false;       // chosen by the field being there
        int segmento = -1;           // the element when chosen by presence
        PorTexto<int> valores;       // value -> element
    };
    std::vector<Opcao> opcoes;
};

struct Leiaute {
    std::vector<Campo> campos;
    PorTexto<std::vector<int>> porNome;               // lower-case name -> lines (one per occurrence)
    std::vector<Escolha> escolhas;
    std::vector<QByteArray> segmentos;                 // element names of the paths, UTF-8
    std::vector<Ocorrencia> ocorrencias;
    QHash<QString, int> ocPorNome;
    std::vector<std::pair<int, QString>> padroes;      // line -> the value it takes when its parent element is written without it
    struct Ordem {
        QByteArray pai, elemento, depoisDe;
    };
    std::vector<Ordem> ordens;                         // an element placed after another in some parents
    // A field the document must carry (its lines), where the condition's field is written
    // (empty: always); groups of which one block may hold children of one kind only.
    struct Exigencia {
        std::vector<int> campo, condicao;
    };
    std::vector<Exigencia> exigencias;
    std::vector<std::vector<int>> exclusivas;         // occurrences
    int documento = 0;     // number of the occurrence "1"
    int destinos = 0;
    int repetidos = 0;

    // How a document is wrapped: the batch element (empty: the document is the message),
    // its version and opening children ("idLote=<lote>" takes the batch id), the document and
    // the signed element inside it, the TX2 block that opens a document (empty: INCLUIR).
    QByteArray ns, lote, versaoLote, elementoDocumento, elementoInf;
    QList<QPair<QByteArray, QByteArray>> filhosLote;
    QString blocoDocumento;
    // The access key the layout spells out.
    struct Parte {
        std::vector<int> campos;   // the first one given is taken
        int digitos = 0;
        bool anoMes = false;       // year and month of a date
    };
    std::vector<Parte> partesChave;
    QString prefixoChave;
    int campoChave = -1, campoDigito = -1, campoVersao = -1;
    QString versaoPadrao;

    int indiceDe(const char* nomeMinusculo) const
    {
        const auto it = porNome.find(std::string_view(nomeMinusculo));
        return it == porNome.end() ? -1 : it->second.front();
    }
};

// The layout the conversion under way walks (each conversion names its own).
thread_local const Leiaute* atual = nullptr;

const Leiaute& leiaute() { return *atual; }

struct Usando {
    const Leiaute* antes;
    explicit Usando(const Leiaute& l) : antes(atual) { atual = &l; }
    ~Usando() { atual = antes; }
};

// A table amended by a second one (one layout written as the differences from another).
// The second table's lines:
//   sem <field>...  the field has no line in this layout (a text that gives it is refused);
//                   the first table's lines about it go too, and groups left without fields;
//   apos <field>    the field lines that follow go after that field's line;
//   a field line    takes the place of the first table's line of that field, moved where
//                   "apos" says; a new field goes there too (at the end without "apos");
//   an envelope line (documento, namespace, lote, versao, chave, digito) replaces the first
//                   table's line of the same word; any other line is added.
QString emendar(const char* tabela, const char* emenda)
{
    static const QRegularExpression brancos(QStringLiteral("\\s+"));
    static const QStringList palavras = {QStringLiteral("escolha"), QStringLiteral("grupo"), QStringLiteral("limite"),
                                         QStringLiteral("ordem"), QStringLiteral("padrao"), QStringLiteral("fora"),
                                         QStringLiteral("exige"), QStringLiteral("exclusivo")};
    static const QStringList envelope = {QStringLiteral("documento"), QStringLiteral("namespace"), QStringLiteral("lote"),
                                         QStringLiteral("versao"), QStringLiteral("chave"), QStringLiteral("digito")};
    const auto colunas = [](const QString& l) { return l.trimmed().split(brancos); };
    const auto ehCampo = [&](const QStringList& c) {
        return c.size() == 6 && !palavras.contains(c[0]) && !envelope.contains(c[0]) && !c[0].startsWith(QLatin1Char('#'));
    };
    QStringList linhas;
    for (const QString& l : QString::fromUtf8(tabela).split(QLatin1Char('\n')))
        if (!l.trimmed().isEmpty() && !l.trimmed().startsWith(QLatin1Char('#'))) linhas << l.trimmed();
    const auto linhaDoCampo = [&](const QString& nome) {
        for (qsizetype i = 0; i < linhas.size(); ++i) {
            const QStringList c = colunas(linhas[i]);
            if (ehCampo(c) && c[0].compare(nome, Qt::CaseInsensitive) == 0) return i;
        }
        return qsizetype(-1);
    };
    QSet<QString> sem;
    qsizetype depois = -1;   // the line the next field line goes after; -1: the end
    for (const QString& bruta : QString::fromUtf8(emenda).split(QLatin1Char('\n'))) {
        const QString l = bruta.trimmed();
        if (l.isEmpty() || l.startsWith(QLatin1Char('#'))) continue;
        const QStringList c = colunas(l);
        if (c[0] == QLatin1String("sem")) {
            for (int i = 1; i < c.size(); ++i) sem.insert(c[i].toLower());
        } else if (c[0] == QLatin1String("apos") && c.size() == 2) {
            depois = linhaDoCampo(c[1]);
            if (depois < 0) throw EFiscal(QStringLiteral("leiaute: apos %1, campo sem linha.").arg(c[1]));
        } else if (envelope.contains(c[0])) {
            qsizetype i = 0;
            while (i < linhas.size() && colunas(linhas[i])[0] != c[0]) ++i;
            if (i < linhas.size()) linhas[i] = l;
            else linhas << l;
        } else if (ehCampo(c)) {
            const qsizetype antes = linhaDoCampo(c[0]);
            if (antes >= 0) {
                linhas.removeAt(antes);
                if (depois >= antes) --depois;
            }
            if (depois < 0) {
                linhas << l;
            } else {
                linhas.insert(++depois, l);
            }
        } else {
            linhas << l;
        }
    }
    // What "sem" takes away, and the groups it leaves without fields.
    QStringList r;
    QSet<QString> ocorrencias;
    for (const QString& l : linhas) {
        const QStringList c = colunas(l);
        if (ehCampo(c) && !sem.contains(c[0].toLower())) ocorrencias.insert(c[4].toLower());
    }
    for (const QString& l : linhas) {
        const QStringList c = colunas(l);
        if (ehCampo(c) && sem.contains(c[0].toLower())) continue;
        if ((c[0] == QLatin1String("limite") || c[0] == QLatin1String("padrao")) && c.size() > 1 && sem.contains(c[1].toLower()))
            continue;
        if (c[0] == QLatin1String("escolha") && c.size() > 2 && sem.contains(c[2].toLower())) continue;
        if (c[0] == QLatin1String("exige") && (sem.contains(c.value(1).toLower()) || sem.contains(c.value(3).toLower()))) continue;
        if (c[0] == QLatin1String("grupo") && c.size() == 3 &&
            (!ocorrencias.contains(c[1].toLower()) || !ocorrencias.contains(c[2].toLower())))
            continue;
        if (c[0] == QLatin1String("fora")) {
            QStringList f{c[0]};
            for (int i = 1; i < c.size(); ++i)
                if (!sem.contains(c[i].toLower())) f << c[i];
            if (f.size() > 1) r << f.join(QLatin1Char(' '));
            continue;
        }
        r << l;
    }
    return r.join(QLatin1Char('\n'));
}

Leiaute construir(const QString& tabela)
{
    {
        Leiaute r;
        QList<QStringList> envelope;
        QList<QPair<QString, QString>> dentro;   // group -> the group it sits in
        QList<QPair<QString, QString>> padrao;   // field -> default value
        QList<QPair<QString, int>> limites;       // field -> most characters
        QList<QStringList> escolhas;
        QStringList fora;                         // fields read but not written
        QList<QStringList> exigencias, exclusivas;
        QHash<QString, int> segmentos;
        const auto segmento = [&](const QString& nome) {
            auto it = segmentos.constFind(nome);
            if (it != segmentos.constEnd()) return *it;
            r.segmentos.push_back(nome.toUtf8());
            return *segmentos.insert(nome, int(r.segmentos.size()) - 1);
        };
        QHash<QString, int> escolhaPorNome;
        const auto escolha = [&](const QString& nome) {
            auto it = escolhaPorNome.constFind(nome);
            if (it != escolhaPorNome.constEnd()) return *it;
            r.escolhas.push_back({nome, {}});
            return *escolhaPorNome.insert(nome, int(r.escolhas.size()) - 1);
        };
        const QStringList linhas = tabela.split(QLatin1Char('\n'));
        static const QRegularExpression brancos(QStringLiteral("\\s+"));
        for (const QString& linha : linhas) {
            const QString t = linha.trimmed();
            if (t.isEmpty() || t.startsWith(QLatin1Char('#'))) continue;
            const QStringList c = t.split(brancos);
            if (c[0] == QLatin1String("escolha") && c.size() >= 4) {
                escolhas.append(c);
                continue;
            }
            if (c[0] == QLatin1String("grupo") && c.size() == 3) {
                dentro.append({c[1].toLower(), c[2].toLower()});
                continue;
            }
            if (c[0] == QLatin1String("limite") && c.size() == 3) {
                limites.append({c[1].toLower(), c[2].toInt()});
                continue;
            }
            if (c[0] == QLatin1String("ordem") && c.size() == 4) {
                r.ordens.push_back({c[1].toUtf8(), c[2].toUtf8(), c[3].toUtf8()});
                continue;
            }
            if (c[0] == QLatin1String("padrao") && c.size() == 3) {
                padrao.append({c[1].toLower(), c[2]});
                continue;
            }
            if (c[0] == QLatin1String("fora")) {
                for (int i = 1; i < c.size(); ++i) fora << c[i].toLower();
                continue;
            }
            if (c[0] == QLatin1String("exige") && (c.size() == 2 || (c.size() == 4 && c[2] == QLatin1String("se")))) {
                exigencias.append(c);
                continue;
            }
            if (c[0] == QLatin1String("exclusivo") && c.size() >= 3) {
                exclusivas.append(c);
                continue;
            }
            static const QStringList palavrasEnvelope = {QStringLiteral("documento"), QStringLiteral("namespace"),
                                                         QStringLiteral("lote"), QStringLiteral("versao"),
                                                         QStringLiteral("chave"), QStringLiteral("digito")};
            if (palavrasEnvelope.contains(c[0]) && c.size() >= 2) {
                envelope.append(c);
                continue;
            }
            if (c.size() != 6) continue;
            Campo f;
            f.nome = c[0];
            f.pai = c[2] == QLatin1String(".") ? QStringList() : c[2].split(QLatin1Char('/'));
            f.elemento = c[3];
            f.ocorrencia = c[4].toLower();
            f.formato = c[5];
            for (int i = 0; i < f.pai.size(); ++i)
                if (f.pai[i].endsWith(QLatin1Char('*'))) {
                    f.estrela = i;
                    f.pai[i].chop(1);
                }
            f.chave = f.nome.toLower();
            f.atributo = f.elemento.startsWith(QLatin1Char('@'));
            f.proprio = f.elemento == QLatin1String(".") && !f.pai.isEmpty();
            f.elementoUtf8 = (f.atributo ? f.elemento.mid(1) : f.elemento).toUtf8();
            for (const QString& seg : f.pai) {
                const bool e = seg.startsWith(QLatin1Char('{'));
                f.temEscolha = f.temEscolha || e;
                f.caminho.push_back(e ? -(escolha(seg.mid(1, seg.size() - 2)) + 1) : segmento(seg));
            }
            const QString& fo = f.formato;
            if (fo == QLatin1String("T")) f.tipo = 'T';
            else if (fo == QLatin1String("N")) f.tipo = 'N';
            else if (fo == QLatin1String("DH")) f.tipo = 'H';
            else if (fo == QLatin1String("DT")) f.tipo = 'A';
            else if (fo.startsWith(QLatin1Char('R'))) {
                f.tipo = 'R';
                f.minimo = fo.mid(1).toInt();
            } else if (fo.startsWith(QLatin1Char('D'))) {
                f.tipo = 'D';
                const QStringList p = fo.mid(1).split(QLatin1Char('-'));
                f.minimo = p[0].toInt();
                f.maximo = p.size() > 1 ? p[1].toInt() : f.minimo;
            } else {
                f.tipo = 'N';
            }
            if (!r.ocPorNome.contains(f.ocorrencia)) {
                r.ocPorNome.insert(f.ocorrencia, int(r.ocorrencias.size()));
                r.ocorrencias.push_back({f.ocorrencia, r.campos.size(), r.campos.size(), -1, false});
            }
            f.oc = r.ocPorNome.value(f.ocorrencia);
            Ocorrencia& o = r.ocorrencias[size_t(f.oc)];
            o.ate = r.campos.size() + 1;
            o.repete = o.repete || f.estrela >= 0;
            if (f.estrela >= 0 && (o.estrela < 0 || f.estrela < o.estrela)) o.estrela = f.estrela;
            r.porNome[f.chave.toStdString()].push_back(int(r.campos.size()));
            r.campos.push_back(f);
        }
        for (const QStringList& c : escolhas) {
            Escolha::Opcao op;
            const auto it = r.porNome.find(c[2].toLower().toStdString());
            if (it == r.porNome.end()) throw EFiscal(QStringLiteral("leiaute: escolha por %1, campo sem linha.").arg(c[2]));
            op.campos = it->second;
            for (int i = 3; i < c.size(); ++i) {
                const QStringList par = c[i].split(QLatin1Char('='));
                if (par.size() != 2) continue;
                if (par[0] == QLatin1String("*")) {
                    op.presenca = true;
                    op.segmento = segmento(par[1]);
                } else {
                    op.tamanho = int(par[0].size());
                    op.valores.emplace(par[0].toStdString(), segmento(par[1]));
                }
            }
            r.escolhas[size_t(escolha(c[1]))].opcoes.push_back(std::move(op));
        }
        for (const auto& [campo, n] : limites) {
            const auto it = r.porNome.find(campo.toStdString());
            if (it == r.porNome.end() || n < 1) throw EFiscal(QStringLiteral("leiaute: limite de %1, campo sem linha.").arg(campo));
            for (int k : it->second) r.campos[size_t(k)].limite = n;
        }
        for (const QString& campo : fora) {
            const auto it = r.porNome.find(campo.toStdString());
            if (it == r.porNome.end()) throw EFiscal(QStringLiteral("leiaute: fora %1, campo sem linha.").arg(campo));
            for (int k : it->second) r.campos[size_t(k)].fora = true;
        }
        const auto linhasDe = [&r](const QString& campo, const char* palavra) {
            const auto it = r.porNome.find(campo.toLower().toStdString());
            if (it == r.porNome.end())
                throw EFiscal(QStringLiteral("leiaute: %1 %2, campo sem linha.").arg(QLatin1String(palavra), campo));
            return it->second;
        };
        for (const QStringList& c : exigencias)
            r.exigencias.push_back({linhasDe(c[1], "exige"), c.size() == 4 ? linhasDe(c[3], "exige") : std::vector<int>{}});
        // A group an amending table takes away leaves the others to choose from.
        for (const QStringList& c : exclusivas) {
            std::vector<int> ocs;
            for (int i = 1; i < c.size(); ++i)
                if (r.ocPorNome.contains(c[i].toLower())) ocs.push_back(r.ocPorNome.value(c[i].toLower()));
            if (ocs.size() > 1) r.exclusivas.push_back(ocs);
        }
        r.documento = r.ocPorNome.value(QStringLiteral("1"));
        for (const auto& [campo, valor] : padrao) {
            const int i = r.indiceDe(campo.toStdString().c_str());
            if (i < 0) throw EFiscal(QStringLiteral("leiaute: padrão de %1, campo sem linha.").arg(campo));
            r.padroes.push_back({i, valor});
        }
        for (Ocorrencia& o : r.ocorrencias)
            if (&o != &r.ocorrencias[size_t(r.documento)]) o.pai = r.documento;
        for (const auto& [filho, pai] : dentro) {
            if (!r.ocPorNome.contains(filho) || !r.ocPorNome.contains(pai))
                throw EFiscal(QStringLiteral("leiaute: grupo %1 em %2 sem campos.").arg(filho, pai));
            r.ocorrencias[size_t(r.ocPorNome.value(filho))].pai = r.ocPorNome.value(pai);
        }
        // A group's lines take in those of the groups inside it, which must lie together.
        const auto dentroDe = [&r](int oc, int de) {
            for (; oc >= 0; oc = r.ocorrencias[size_t(oc)].pai)
                if (oc == de) return true;
            return false;
        };
        for (size_t volta = 0; volta < r.ocorrencias.size(); ++volta)
            for (Ocorrencia& o : r.ocorrencias)
                if (o.pai >= 0) {
                    Ocorrencia& p = r.ocorrencias[size_t(o.pai)];
                    p.de = std::min(p.de, o.de);
                    p.ate = std::max(p.ate, o.ate);
                }
        for (size_t k = 0; k < r.ocorrencias.size(); ++k)
            for (size_t i = r.ocorrencias[k].de; i < r.ocorrencias[k].ate; ++i)
                if (!dentroDe(r.campos[i].oc, int(k)))
                    throw EFiscal(QStringLiteral("leiaute: %1 no meio do grupo %2.").arg(r.campos[i].nome, r.ocorrencias[k].nome));
        QHash<QString, int> destinos, repetidos;
        for (Campo& f : r.campos) {
            f.compartilhado = f.estrela < 0 && r.ocorrencias[size_t(f.oc)].repete;
            const QString d = f.pai.join(QLatin1Char('/')) + QLatin1Char('/') + f.elemento;
            f.destino = int(destinos.value(d, int(destinos.size())));
            destinos.insert(d, f.destino);
            if (f.estrela >= 0) {
                const QString p = f.ocorrencia + QLatin1Char(':') + f.pai.mid(0, f.estrela + 1).join(QLatin1Char('/'));
                f.repetido = int(repetidos.value(p, int(repetidos.size())));
                repetidos.insert(p, f.repetido);
            }
        }
        r.destinos = int(destinos.size());
        r.repetidos = int(repetidos.size());
        const auto campoDoDocumento = [&r](const QString& nome) {
            const auto it = r.porNome.find(nome.toLower().toStdString());
            if (it != r.porNome.end())
                for (int k : it->second)
                    if (r.campos[size_t(k)].oc == r.documento) return k;
            throw EFiscal(QStringLiteral("leiaute: %1 sem linha no documento.").arg(nome));
        };
        for (const QStringList& c : envelope) {
            if (c[0] == QLatin1String("namespace")) {
                r.ns = c[1].toUtf8();
            } else if (c[0] == QLatin1String("documento") && c.size() == 4) {
                r.blocoDocumento = c[1] == QLatin1String("-") ? QString() : c[1].toLower();
                r.elementoDocumento = c[2].toUtf8();
                r.elementoInf = c[3].toUtf8();
            } else if (c[0] == QLatin1String("lote") && c.size() >= 3) {
                r.lote = c[1].toUtf8();
                r.versaoLote = c[2].toUtf8();
                for (int i = 3; i < c.size(); ++i) {
                    const QStringList par = c[i].split(QLatin1Char('='));
                    if (par.size() == 2) r.filhosLote.append({par[0].toUtf8(), par[1].toUtf8()});
                }
            } else if (c[0] == QLatin1String("versao") && c.size() == 3) {
                r.campoVersao = campoDoDocumento(c[1]);
                r.versaoPadrao = c[2];
            } else if (c[0] == QLatin1String("digito") && c.size() == 2) {
                r.campoDigito = campoDoDocumento(c[1]);
            } else if (c[0] == QLatin1String("chave") && c.size() >= 4) {
                r.campoChave = campoDoDocumento(c[1]);
                r.prefixoChave = c[2];
                for (int i = 3; i < c.size(); ++i) {
                    const QStringList p = c[i].split(QLatin1Char(':'));
                    Leiaute::Parte parte;
                    for (const QString& nome : p[0].split(QLatin1Char('|'))) parte.campos.push_back(campoDoDocumento(nome));
                    if (p.size() > 1 && p[1] == QLatin1String("aamm")) parte.anoMes = true;
                    else if (p.size() > 1) parte.digitos = p[1].toInt();
                    r.partesChave.push_back(std::move(parte));
                }
            } else {
                throw EFiscal(QStringLiteral("leiaute: linha de envelope inválida: %1").arg(c.join(QLatin1Char(' '))));
            }
        }
        if (r.ns.isEmpty() || r.elementoDocumento.isEmpty() || r.elementoInf.isEmpty())
            throw EFiscal(QStringLiteral("leiaute sem namespace ou documento."));
        // Every document's key has the same parts: state, year and month, issuer, model,
        // series, number, emission form and numeric code.
        const int larguras[] = {2, 0, 14, 2, 3, 9, 1, 8};
        bool formaDaChave = r.campoChave >= 0 && r.partesChave.size() == std::size(larguras);
        for (size_t i = 0; formaDaChave && i < r.partesChave.size(); ++i)
            formaDaChave = r.partesChave[i].anoMes == (larguras[i] == 0) && r.partesChave[i].digitos == larguras[i];
        if (!formaDaChave) throw EFiscal(QStringLiteral("leiaute: a linha chave não tem as partes da chave de acesso."));
        return r;
    }
}

const Leiaute& leiauteNFe()
{
    static const Leiaute l = construir(QString::fromUtf8(kLeiauteNFe));
    return l;
}

// A field's value as the text gives it (a view into the batch or into the document's own strings).
struct Valor {
    int indice;          // its table line
    QStringView texto;
    int linha;
};

// One level of the TX2 text: the document, an item or a group, with its fields.
struct Bloco {
    int oc = 0;     // its occurrence in the table
    int linha = 0;
    std::vector<Valor> valores;                   // in table order once sorted
    std::vector<std::unique_ptr<Bloco>> filhos;
    std::deque<QString> proprios;                 // values the converter adds (key, defaults)

    const Valor* achar(int indice) const
    {
        for (const Valor& v : valores)
            if (v.indice == indice) return &v;
        return nullptr;
    }
    // By name, among the block's own lines.
    const Valor* achar(const char* nomeMinusculo) const
    {
        const auto& l = leiaute();
        const auto it = l.porNome.find(std::string_view(nomeMinusculo));
        if (it == l.porNome.end()) return nullptr;
        for (int k : it->second)
            if (l.campos[size_t(k)].oc == oc) return achar(k);
        return nullptr;
    }
    QString valor(const char* nomeMinusculo) const
    {
        const Valor* v = achar(nomeMinusculo);
        return v ? v->texto.toString() : QString();
    }
    void definir(int indice, const QString& texto, int n)
    {
        proprios.push_back(texto);
        for (Valor& v : valores)
            if (v.indice == indice) {
                v.texto = proprios.back();
                return;
            }
        valores.push_back({indice, proprios.back(), n});
    }
};

// Lines the manager adds that are not layout fields (e-mail, printer, send directive).
bool linhaDoGerenciador(std::string_view nome)
{
    for (std::string_view n : {"impressora", "emaildestinatario", "emailcco", "assunto", "texto", "anexapdf", "ignorarmodo", "formato"})
        if (n == nome) return true;
    return false;
}

EFiscal erroLinha(int linha, const QString& texto)
{
    return EFiscal(QStringLiteral("TX2, linha %1: %2").arg(linha).arg(texto));
}

std::vector<std::unique_ptr<Bloco>> lerTx2(const QString& lote)
{
    const Leiaute& l = leiaute();
    std::vector<std::unique_ptr<Bloco>> documentos;
    std::vector<Bloco*> pilha;
    std::vector<int> marca(l.campos.size(), -1);   // the block that last had each line: repeated fields
    int blocos = 0;
    const auto abrir = [&](int n, const QString& nome, const QString& escrito) {
        if (pilha.empty()) throw erroLinha(n, QStringLiteral("grupo fora de um documento (falta INCLUIR)."));
        const int oc = l.ocPorNome.value(nome, -1);
        if (oc < 0 || l.ocorrencias[size_t(oc)].pai != pilha.back()->oc)
            throw erroLinha(n, QStringLiteral("grupo %1 fora do seu lugar.").arg(escrito));
        auto b = std::make_unique<Bloco>();
        b->oc = oc;
        b->linha = n;
        Bloco* p = b.get();
        pilha.back()->filhos.push_back(std::move(b));
        pilha.push_back(p);
        ++blocos;
    };
    const auto fechar = [&](int n, const QString& nome, const QString& texto) {
        if (pilha.size() < 2 || l.ocorrencias[size_t(pilha.back()->oc)].nome != nome)
            throw erroLinha(n, QStringLiteral("%1 sem a abertura correspondente.").arg(texto));
        pilha.pop_back();
    };
    std::vector<int> serial;   // the number of each open block, for the repeated-field check
    bool depoisDoDocumento = false;   // a group after the document's closing line is open
    const QStringView todo(lote);
    int n = 0;
    for (qsizetype inicio = 0; inicio <= todo.size();) {
        qsizetype fim = todo.indexOf(u'\n', inicio);
        if (fim < 0) fim = todo.size();
        const QStringView vista = todo.mid(inicio, fim - inicio).trimmed();
        inicio = fim + 1;
        ++n;
        if (vista.isEmpty()) continue;
        const qsizetype igualVista = vista.indexOf(u'=');
        const bool parte = vista.startsWith(QLatin1String("INCLUIRPARTE="), Qt::CaseInsensitive) ||
                           vista.startsWith(QLatin1String("SALVARPARTE="), Qt::CaseInsensitive);
        if (igualVista > 0 && !parte) {
            // A field line: the bulk of the text.
            const QStringView nomeLido = vista.left(igualVista).trimmed();
            char buf[64];
            std::string_view nome;
            const bool ascii = minusculas(nomeLido, buf, sizeof buf, nome);
            if (ascii && linhaDoGerenciador(nome)) continue;
            if (pilha.empty()) throw erroLinha(n, QStringLiteral("campo fora de um documento: %1").arg(nomeLido));
            const auto it = ascii ? l.porNome.find(nome) : l.porNome.end();
            if (it == l.porNome.end()) throw erroLinha(n, QStringLiteral("campo desconhecido: %1").arg(nomeLido));
            Bloco& b = *pilha.back();
            int indice = -1;
            for (int k : it->second)
                if (l.campos[size_t(k)].oc == b.oc) indice = k;
            if (indice < 0) throw erroLinha(n, QStringLiteral("campo %1 fora do seu grupo.").arg(nomeLido));
            if (marca[size_t(indice)] == serial.back()) throw erroLinha(n, QStringLiteral("campo repetido: %1").arg(nomeLido));
            marca[size_t(indice)] = serial.back();
            b.valores.push_back({indice, vista.mid(igualVista + 1).trimmed(), n});
            continue;
        }
        const QString t = vista.toString();
        const QString maiusc = t.toUpper();
        // A block named "incluir" + its name (the CT-e's way; the NF-e's groups have words of their own).
        const bool incluir = maiusc.startsWith(QLatin1String("INCLUIR"));
        const bool salvar = maiusc.startsWith(QLatin1String("SALVAR"));
        const QString nomeBloco = t.mid(incluir ? 7 : 6).trimmed().toLower();
        const bool documento = maiusc == QLatin1String("INCLUIR") || maiusc == QLatin1String("SALVAR") ||
                               ((incluir || salvar) && !l.blocoDocumento.isEmpty() && nomeBloco == l.blocoDocumento);
        if (documento && incluir) {
            if (!pilha.empty()) throw erroLinha(n, QStringLiteral("INCLUIR dentro de outro documento (falta SALVAR)."));
            documentos.push_back(std::make_unique<Bloco>());
            documentos.back()->oc = l.documento;
            documentos.back()->linha = n;
            pilha.push_back(documentos.back().get());
            serial.assign(1, ++blocos);
        } else if (documento && salvar) {
            if (pilha.size() != 1) throw erroLinha(n, QStringLiteral("SALVAR sem INCLUIR ou com grupo aberto."));
            pilha.pop_back();
            serial.clear();
        } else if (maiusc == QLatin1String("INCLUIRITEM")) {
            if (pilha.size() != 1) throw erroLinha(n, QStringLiteral("INCLUIRITEM fora do documento."));
            int itens = 1;
            for (const auto& f : pilha.back()->filhos) itens += f->oc == l.ocPorNome.value(QStringLiteral("item")) ? 1 : 0;
            if (itens > 990) throw erroLinha(n, QStringLiteral("a NF-e admite no máximo 990 itens."));
            abrir(n, QStringLiteral("item"), t);
            serial.push_back(blocos);
        } else if (maiusc == QLatin1String("SALVARITEM")) {
            fechar(n, QStringLiteral("item"), t);
            serial.pop_back();
        } else if (maiusc == QLatin1String("INCLUIRCOBRANCA")) {
            if (pilha.size() != 1) throw erroLinha(n, QStringLiteral("INCLUIRCOBRANCA fora do documento."));
            abrir(n, QStringLiteral("cobranca"), t);
            serial.push_back(blocos);
        } else if (maiusc == QLatin1String("SALVARCOBRANCA")) {
            fechar(n, QStringLiteral("cobranca"), t);
            serial.pop_back();
        } else if (maiusc.startsWith(QLatin1String("INCLUIRPARTE="))) {
            const QString grupo = t.mid(13).trimmed().toLower();
            if (!l.ocPorNome.contains(grupo) || grupo == QLatin1String("1") || grupo == QLatin1String("item"))
                throw erroLinha(n, QStringLiteral("grupo não suportado: %1").arg(t.mid(13).trimmed()));
            abrir(n, grupo, t.mid(13).trimmed());
            serial.push_back(blocos);
        } else if (maiusc.startsWith(QLatin1String("SALVARPARTE="))) {
            fechar(n, t.mid(12).trimmed().toLower(), t);
            serial.pop_back();
        } else if (!l.blocoDocumento.isEmpty() && incluir && l.ocPorNome.contains(nomeBloco) && nomeBloco != QLatin1String("1")) {
            // The document's groups follow its closing line: they belong to the document before.
            if (pilha.empty() && !documentos.empty()) {
                pilha.push_back(documentos.back().get());
                serial.assign(1, ++blocos);
                depoisDoDocumento = true;
            }
            abrir(n, nomeBloco, t.mid(7).trimmed());
            serial.push_back(blocos);
        } else if (!l.blocoDocumento.isEmpty() && salvar && l.ocPorNome.contains(nomeBloco) && nomeBloco != QLatin1String("1")) {
            fechar(n, nomeBloco, t);
            serial.pop_back();
            if (depoisDoDocumento && pilha.size() == 1) {
                pilha.pop_back();
                serial.clear();
                depoisDoDocumento = false;
            }
        } else {
            throw erroLinha(n, QStringLiteral("linha sem campo: %1").arg(t));
        }
    }
    if (!pilha.empty()) throw erroLinha(pilha.front()->linha, QStringLiteral("documento sem SALVAR."));
    if (documentos.empty()) throw EFiscal(QStringLiteral("TX2 sem documento (INCLUIR ... SALVAR)."));
    return documentos;
}

// A decimal with between min and max places (rounded half up beyond max), ASCII.
QByteArray decimal(QStringView bruto, int min, int max, int linha, const QString& campo)
{
    const QStringView v = bruto.trimmed();
    const bool virgula = v.contains(u',');
    std::string inteiro, fracao;
    bool ponto = false, ok = !v.isEmpty();
    for (QChar ch : v) {
        const char16_t c = ch.unicode();
        if (virgula && c == u'.') continue;   // thousands separator
        if (c == (virgula ? u',' : u'.')) {
            if (ponto) ok = false;
            ponto = true;
        } else if (c >= u'0' && c <= u'9') {
            (ponto ? fracao : inteiro).push_back(char(c));
        } else {
            ok = false;
        }
    }
    if (!ok || inteiro.empty()) throw erroLinha(linha, QStringLiteral("número inválido em %1: %2").arg(campo, bruto));
    if (int(fracao.size()) > max) {
        const bool sobe = fracao[size_t(max)] >= '5';
        std::string digitos = inteiro + fracao.substr(0, size_t(max));
        if (sobe) {
            int i = int(digitos.size()) - 1;
            while (i >= 0 && digitos[size_t(i)] == '9') digitos[size_t(i--)] = '0';
            if (i < 0) digitos.insert(digitos.begin(), '1');
            else ++digitos[size_t(i)];
        }
        inteiro = digitos.substr(0, digitos.size() - size_t(max));
        fracao = digitos.substr(digitos.size() - size_t(max));
    }
    while (int(fracao.size()) > min && fracao.back() == '0') fracao.pop_back();
    while (int(fracao.size()) < min) fracao.push_back('0');
    size_t zeros = 0;
    while (zeros + 1 < inteiro.size() && inteiro[zeros] == '0') ++zeros;
    QByteArray r(inteiro.data() + zeros, qsizetype(inteiro.size() - zeros));
    if (!fracao.empty()) r.append('.').append(fracao.data(), qsizetype(fracao.size()));
    return r;
}

QDateTime dataHora(const QString& bruto)
{
    const QString v = bruto.trimmed();
    QDateTime d = QDateTime::fromString(v, Qt::ISODate);
    if (d.isValid() && (d.timeSpec() == Qt::OffsetFromUTC || d.timeSpec() == Qt::UTC)) return d;
    for (const char* f : {"dd/MM/yyyy HH:mm:ss", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "dd/MM/yyyy HH:mm"}) {
        d = QDateTime::fromString(v, QString::fromLatin1(f));
        if (d.isValid()) {
            // Without an offset the time is the machine's own.
            d.setTimeZone(QTimeZone::systemTimeZone());
            return d;
        }
    }
    return {};
}

// Text on one line with single blanks: most values already are, and go through untouched.
QByteArray texto(QStringView v)
{
    bool simples = !v.isEmpty() && !v.front().isSpace() && !v.back().isSpace();
    for (qsizetype i = 0; simples && i < v.size(); ++i)
        if (v[i].isSpace() && (v[i] != u' ' || (i > 0 && v[i - 1] == u' '))) simples = false;
    return simples ? v.toUtf8() : v.toString().simplified().toUtf8();
}

QByteArray formatar(const Campo& c, QStringView v, int linha)
{
    switch (c.tipo) {
    case 'T': {
        const QByteArray t = texto(v);
        // The layout's text: Latin-1 characters from the blank on, within the field's length.
        // Most values are plain ASCII, checked on the UTF-8 bytes as they are.
        bool ascii = true;
        for (char ch : t)
            if (static_cast<unsigned char>(ch) < 0x20 || static_cast<unsigned char>(ch) >= 0x80) {
                ascii = false;
                break;
            }
        if (ascii) {
            if (c.limite > 0 && t.size() > c.limite)
                throw erroLinha(linha, QStringLiteral("%1 com %2 caracteres; o leiaute admite %3.").arg(c.nome).arg(t.size()).arg(c.limite));
            return t;
        }
        const QString s = QString::fromUtf8(t);
        for (QChar ch : s)
            if (ch.unicode() < 0x20 || ch.unicode() > 0xFF)
                throw erroLinha(linha, QStringLiteral("caractere fora do leiaute em %1: U+%2.")
                                           .arg(c.nome)
                                           .arg(ch.unicode(), 4, 16, QLatin1Char('0')));
        if (c.limite > 0 && s.size() > c.limite)
            throw erroLinha(linha, QStringLiteral("%1 com %2 caracteres; o leiaute admite %3.").arg(c.nome).arg(s.size()).arg(c.limite));
        return t;
    }
    case 'N': {
        // Codes and numbers: digits only, within the field's count.
        const QByteArray t = v.trimmed().toUtf8();
        for (char ch : t)
            if (ch < '0' || ch > '9') throw erroLinha(linha, QStringLiteral("%1 admite somente dígitos: %2.").arg(c.nome, v.trimmed()));
        if (c.limite > 0 && t.size() > c.limite)
            throw erroLinha(linha, QStringLiteral("%1 com %2 dígitos; o leiaute admite %3.").arg(c.nome).arg(t.size()).arg(c.limite));
        return t;
    }
    case 'R':
        return v.trimmed().right(c.minimo).toUtf8();
    case 'H': {
        const QDateTime d = dataHora(v.toString());
        if (!d.isValid()) throw erroLinha(linha, QStringLiteral("data e hora inválida em %1: %2").arg(c.nome, v));
        const int s = d.offsetFromUtc();
        const int a = qAbs(s) / 60;
        return (d.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
                QStringLiteral("%1%2:%3").arg(s < 0 ? '-' : '+').arg(a / 60, 2, 10, QLatin1Char('0')).arg(a % 60, 2, 10, QLatin1Char('0')))
            .toUtf8();
    }
    case 'A': {
        const QString t = v.trimmed().left(10).toString();
        QDate d = QDate::fromString(t, Qt::ISODate);
        if (!d.isValid()) d = QDate::fromString(t, QStringLiteral("dd/MM/yyyy"));
        if (!d.isValid()) throw erroLinha(linha, QStringLiteral("data inválida em %1: %2").arg(c.nome, v));
        return d.toString(Qt::ISODate).toUtf8();
    }
    case 'D':
        return decimal(v, c.minimo, c.maximo, linha, c.nome);
    }
    return v.trimmed().toUtf8();
}

// The key the layout spells out, in the order of its parts: the document's fields as given.
TPartesChave partesDoDocumento(const Bloco& d)
{
    const Leiaute& l = leiaute();
    QString TPartesChave::* const ordem[] = {&TPartesChave::cUF,   &TPartesChave::AAMM, &TPartesChave::emitente,
                                             &TPartesChave::mod,   &TPartesChave::serie, &TPartesChave::nNF,
                                             &TPartesChave::tpEmis, &TPartesChave::cNF};
    TPartesChave p;
    for (size_t i = 0; i < l.partesChave.size(); ++i) {
        const Leiaute::Parte& parte = l.partesChave[i];
        const Valor* v = nullptr;
        for (int k : parte.campos)
            if (!v) v = d.achar(k);
        if (!v) continue;
        if (parte.anoMes) {
            const QDateTime data = dataHora(v->texto.toString());
            if (data.isValid()) p.*ordem[i] = data.toString(QStringLiteral("yyMM"));
        } else {
            p.*ordem[i] = v->texto.trimmed().toString();
        }
    }
    return p;
}

// Fills the key and its check digit where the text leaves them out; where it gives them, its
// form, its check digit and its parts must agree with the document's fields. Either way the
// numeric code must be one the authority takes.
void completarChave(Bloco& d)
{
    const Leiaute& l = leiaute();
    const Campo& campoId = l.campos[size_t(l.campoChave)];
    const Valor* dadoId = d.achar(l.campoChave);
    const int linhaId = dadoId ? dadoId->linha : d.linha;
    QString id = dadoId ? dadoId->texto.trimmed().toString() : QString();
    const TPartesChave partes = partesDoDocumento(d);
    if (id.isEmpty() || id == l.prefixoChave) {
        const int falta = ParteInvalidaDaChave(partes);
        if (falta >= 0) {
            const Leiaute::Parte& parte = l.partesChave[size_t(falta)];
            throw erroLinha(d.linha, QStringLiteral("chave de acesso: %1 ausente ou inválido em %2.")
                                         .arg(NomeParteDaChave(falta), l.campos[size_t(parte.campos.front())].nome));
        }
        id = l.prefixoChave + MontarChaveAcesso(partes);
    } else {
        const QRegularExpression forma(QStringLiteral("^%1[0-9]{44}$").arg(QRegularExpression::escape(l.prefixoChave)));
        if (!forma.match(id).hasMatch())
            throw erroLinha(linhaId, QStringLiteral("chave de acesso mal formada em %1: %2").arg(campoId.nome, id));
        const QString digitos = id.mid(l.prefixoChave.size());
        if (DigitoChaveAcesso(digitos.left(43)) != digitos.right(1).toInt())
            throw erroLinha(linhaId, QStringLiteral("dígito verificador da chave de acesso incorreto: %1").arg(id));
        const QStringList divergencias = DivergenciasDaChave(digitos, partes);
        if (!divergencias.isEmpty())
            throw erroLinha(linhaId, QStringLiteral("a chave de acesso %1 não confere com os campos do documento: %2.")
                                         .arg(id, divergencias.join(QStringLiteral(", "))));
    }
    const QString digitos = id.mid(l.prefixoChave.size());
    const Campo& campoCodigo = l.campos[size_t(l.partesChave.back().campos.front())];
    const QString codigo = ProblemaCodigoNumerico(digitos.mid(35, 8), partes.nNF, campoCodigo.elemento);
    if (!codigo.isEmpty()) throw erroLinha(linhaId, QStringLiteral("chave de acesso %1: %2.").arg(id, codigo));
    if (l.campoDigito >= 0) {
        const Valor* dv = d.achar(l.campoDigito);
        if (dv && dv->texto.trimmed() != id.right(1))
            throw erroLinha(dv->linha, QStringLiteral("cDV %1 não confere com a chave de acesso %2.").arg(dv->texto, id));
        d.definir(l.campoDigito, id.right(1), dv ? dv->linha : d.linha);
    }
    d.definir(l.campoChave, id, linhaId);
    if (l.campoVersao >= 0) {
        // The text of another version would go out under this layout's elements.
        const Valor* v = d.achar(l.campoVersao);
        if (v && v->texto.trimmed() != l.versaoPadrao)
            throw erroLinha(v->linha, QStringLiteral("versão %1 do leiaute não aceita: somente a versão %2 é recebida pela SEFAZ.")
                                          .arg(v->texto.trimmed().toString(), l.versaoPadrao));
        if (!v) d.definir(l.campoVersao, l.versaoPadrao, d.linha);
    }
}

// A field with a default is added where another field of its parent element is present.
void completarPadroes(Bloco& b)
{
    const Leiaute& l = leiaute();
    for (const auto& [indice, valor] : l.padroes) {
        const Campo& c = l.campos[size_t(indice)];
        if (c.oc != b.oc || b.achar(indice)) continue;
        for (const Valor& v : b.valores)
            if (l.campos[size_t(v.indice)].pai == c.pai) {
                b.definir(indice, valor, b.linha);
                break;
            }
    }
    for (auto& f : b.filhos) completarPadroes(*f);
}

// Written somewhere in the document: one of the field's lines given, and the field not left out.
bool escrito(const Bloco& b, const std::vector<int>& linhas)
{
    const Leiaute& l = leiaute();
    for (int k : linhas)
        if (!l.campos[size_t(k)].fora && b.achar(k) && !b.achar(k)->texto.trimmed().isEmpty()) return true;
    for (const auto& f : b.filhos)
        if (escrito(*f, linhas)) return true;
    return false;
}

void conferirExclusivas(const Bloco& b)
{
    const Leiaute& l = leiaute();
    for (const std::vector<int>& grupo : l.exclusivas) {
        int primeiro = -1;
        for (const auto& f : b.filhos) {
            if (std::find(grupo.begin(), grupo.end(), f->oc) == grupo.end()) continue;
            if (primeiro < 0) primeiro = f->oc;
            else if (f->oc != primeiro)
                throw erroLinha(f->linha, QStringLiteral("%1 e %2 no mesmo grupo: o leiaute admite um só dos dois.")
                                              .arg(l.ocorrencias[size_t(primeiro)].nome, l.ocorrencias[size_t(f->oc)].nome));
        }
    }
    for (const auto& f : b.filhos) conferirExclusivas(*f);
}

// A rule whose condition is a field of a repeated group (an item, a volume) holds in each
// block of that group that gives the condition.
void conferirNoGrupo(const Bloco& b, const Leiaute::Exigencia& e)
{
    const Leiaute& l = leiaute();
    const auto tem = [&b](const std::vector<int>& linhas) {
        return std::any_of(linhas.begin(), linhas.end(), [&b](int k) { return b.achar(k) != nullptr; });
    };
    if (tem(e.condicao) && !tem(e.campo))
        throw erroLinha(b.linha, QStringLiteral("campo obrigatório ausente: %1 (com %2).")
                                     .arg(l.campos[size_t(e.campo.front())].nome, l.campos[size_t(e.condicao.front())].nome));
    for (const auto& f : b.filhos) conferirNoGrupo(*f, e);
}

// What the layout requires of a document, before anything of it is written.
void conferirRegras(const Bloco& d)
{
    const Leiaute& l = leiaute();
    for (const Leiaute::Exigencia& e : l.exigencias) {
        if (!e.condicao.empty() && l.campos[size_t(e.condicao.front())].oc != l.documento) {
            conferirNoGrupo(d, e);
            continue;
        }
        if ((e.condicao.empty() || escrito(d, e.condicao)) && !escrito(d, e.campo))
            throw erroLinha(d.linha, QStringLiteral("campo obrigatório ausente: %1.").arg(l.campos[size_t(e.campo.front())].nome));
    }
    conferirExclusivas(d);
}

void ordenar(Bloco& b)
{
    std::sort(b.valores.begin(), b.valores.end(), [](const Valor& x, const Valor& y) { return x.indice < y.indice; });
    for (auto& f : b.filhos) ordenar(*f);
}

// Writes one document's fields in the table's order.
class Escritor {
public:
    Escritor(xmlDocPtr doc, xmlNodePtr raiz, xmlNsPtr ns)
        : doc_(doc),
          raiz_(raiz),
          ns_(ns),
          escrito_(size_t(leiaute().destinos), 0),
          aberto_(size_t(leiaute().repetidos), 0),
          escolhidos_(leiaute().escolhas.size(), -1)
    {
    }

    void documento(const Bloco& d)
    {
        instanciaDocumento_ = novaInstancia();
        bloco(d, 0, leiaute().campos.size());
    }

private:
    struct Aberto {
        int segmento;
        xmlNodePtr no;
    };

    int novaInstancia()
    {
        std::fill(escolhidos_.begin(), escolhidos_.end(), -1);
        return ++instancia_;
    }

    // The block's fields and groups that lie in the table's lines [de, ate), in table order.
    void bloco(const Bloco& b, size_t de, size_t ate)
    {
        const Leiaute& l = leiaute();
        const auto& campos = l.campos;
        auto proximo = std::lower_bound(b.valores.begin(), b.valores.end(), int(de),
                                        [](const Valor& v, int i) { return v.indice < i; });
        size_t i = de;
        while (i < ate) {
            const int oc = campos[i].oc;
            if (oc == b.oc) {
                size_t j = i;
                while (j < ate && campos[j].oc == oc) ++j;
                for (; proximo != b.valores.end() && size_t(proximo->indice) < j; ++proximo)
                    if (!campos[size_t(proximo->indice)].compartilhado) escrever(campos[size_t(proximo->indice)], b, *proximo);
                i = j;
                continue;
            }
            // A group inside this block: each of its occurrences, then the lines it shares.
            const Ocorrencia& o = l.ocorrencias[size_t(oc)];
            const int minha = instancia_;
            const std::vector<int> escolhidos = escolhidos_;
            for (const auto& f : b.filhos)
                if (f->oc == oc) {
                    novaInstancia();
                    // Each occurrence opens its own element, also when its first fields are absent.
                    if (o.estrela >= 0 && pilha_.size() > size_t(o.estrela)) pilha_.resize(size_t(o.estrela));
                    bloco(*f, o.de, o.ate);
                }
            instancia_ = minha;
            escolhidos_ = escolhidos;
            for (size_t k = o.de; k < o.ate; ++k) {
                if (campos[k].oc != oc || !campos[k].compartilhado) continue;
                const Bloco* ultimo = nullptr;
                const Valor* valor = nullptr;
                for (const auto& f : b.filhos)
                    if (f->oc == oc)
                        if (const Valor* v = f->achar(int(k))) {
                            ultimo = f.get();
                            valor = v;
                        }
                if (ultimo) escrever(campos[k], *ultimo, *valor);
            }
            i = o.ate;
        }
    }

    int escolha(int numero, const Bloco& b, int linha)
    {
        int& e = escolhidos_[size_t(numero)];
        if (e >= 0) return e;
        const Escolha& es = leiaute().escolhas[size_t(numero)];
        for (const Escolha::Opcao& op : es.opcoes) {
            const Valor* v = nullptr;
            for (int k : op.campos)
                if (!v) v = b.achar(k);
            if (!v) continue;
            if (op.presenca) return e = op.segmento;   // chosen by the field's presence alone
            const QStringView t = v->texto.trimmed();
            char buf[8];
            std::string_view chave;
            if (t.size() >= op.tamanho && minusculas(t.right(op.tamanho), buf, sizeof buf, chave)) {
                const auto achado = op.valores.find(chave);
                if (achado != op.valores.end()) return e = achado->second;
            }
            throw erroLinha(v->linha, QStringLiteral("%1 sem grupo no leiaute: %2").arg(es.nome, t));
        }
        throw erroLinha(linha, QStringLiteral("grupo %1 sem o campo que o escolhe (CST).").arg(es.nome));
    }

    void escrever(const Campo& c, const Bloco& b, const Valor& v)
    {
        if (c.fora) return;
        // Two names for one element: the first wins. An element outside every repeated one is
        // the document's own, whichever group names it.
        const int instancia = c.estrela < 0 ? instanciaDocumento_ : instancia_;
        if (escrito_[size_t(c.destino)] == instancia) return;
        escrito_[size_t(c.destino)] = instancia;
        const QByteArray valor = formatar(c, v.texto, v.linha);
        if (c.repetido >= 0 && aberto_[size_t(c.repetido)] != instancia_) {
            aberto_[size_t(c.repetido)] = instancia_;
            if (int(pilha_.size()) > c.estrela) pilha_.resize(size_t(c.estrela));
        }
        const auto& segmentos = leiaute().segmentos;
        size_t comum = 0;
        const size_t n = c.caminho.size();
        const auto segmento = [&](size_t k) { return c.caminho[k] >= 0 ? c.caminho[k] : escolha(-c.caminho[k] - 1, b, v.linha); };
        while (comum < pilha_.size() && comum < n && pilha_[comum].segmento == segmento(comum)) ++comum;
        pilha_.resize(comum);
        for (size_t k = comum; k < n; ++k) {
            const int s = segmento(k);
            xmlNodePtr pai = pilha_.empty() ? raiz_ : pilha_.back().no;
            xmlNodePtr no = xmlNewDocNode(doc_, ns_, BAD_CAST segmentos[size_t(s)].constData(), nullptr);
            xmlAddChild(pai, no);
            pilha_.push_back({s, no});
        }
        xmlNodePtr pai = pilha_.empty() ? raiz_ : pilha_.back().no;
        if (c.proprio) {
            xmlNodeAddContentLen(pai, BAD_CAST valor.constData(), int(valor.size()));
        } else if (c.atributo) {
            xmlSetProp(pai, BAD_CAST c.elementoUtf8.constData(), BAD_CAST valor.constData());
        } else {
            xmlNodePtr no = xmlNewDocNode(doc_, ns_, BAD_CAST c.elementoUtf8.constData(), nullptr);
            xmlAddChild(no, xmlNewDocTextLen(doc_, BAD_CAST valor.constData(), int(valor.size())));
            xmlAddChild(pai, no);
        }
    }

    xmlDocPtr doc_;
    xmlNodePtr raiz_;
    xmlNsPtr ns_;
    std::vector<Aberto> pilha_;
    int instancia_ = 0;
    int instanciaDocumento_ = 0;
    std::vector<int> escrito_;   // the instance that last wrote each element
    std::vector<int> aberto_;    // the instance that last opened each repeating element
    std::vector<int> escolhidos_;   // the element each choice took in this instance
};

// The groups whose children the layout orders unlike the table's single line order (the base
// reduction after the base in ICMS90, ICMSPart and ICMSSN900). Every element name of the
// converted document is its dictionary's (see converter), so names compare by pointer.
struct OrdemNoDocumento {
    const xmlChar *pai, *elemento, *depoisDe;
};

void reordenar(xmlNodePtr no, const std::vector<OrdemNoDocumento>& ordens)
{
    for (xmlNodePtr c = no->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE) reordenar(c, ordens);
    for (const OrdemNoDocumento& o : ordens) {
        if (no->name != o.pai) continue;
        xmlNodePtr elemento = nullptr, depois = nullptr;
        for (xmlNodePtr c = no->children; c; c = c->next) {
            if (c->type != XML_ELEMENT_NODE) continue;
            if (c->name == o.elemento) elemento = c;
            else if (c->name == o.depoisDe && elemento) depois = c;
        }
        if (elemento && depois) {
            xmlUnlinkNode(elemento);
            xmlAddNextSibling(depois, elemento);
        }
    }
}

void reordenar(xmlDocPtr doc, xmlNodePtr no)
{
    std::vector<OrdemNoDocumento> ordens;
    const auto nome = [doc](const QByteArray& n) { return xmlDictLookup(doc->dict, BAD_CAST n.constData(), int(n.size())); };
    for (const Leiaute::Ordem& o : leiaute().ordens) ordens.push_back({nome(o.pai), nome(o.elemento), nome(o.depoisDe)});
    reordenar(no, ordens);
}

}  // namespace

int DigitoChaveAcesso(const QString& chave43)
{
    static const QRegularExpression forma(QStringLiteral("^[0-9]{43}$"));
    if (!forma.match(chave43).hasMatch())
        throw EFiscal(QStringLiteral("Chave de acesso sem os 43 dígitos: %1").arg(chave43));
    int soma = 0;
    int peso = 2;
    for (int i = 42; i >= 0; --i) {
        soma += chave43[i].digitValue() * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int resto = soma % 11;
    return resto < 2 ? 0 : 11 - resto;
}

void LiberaDocumentoXml::operator()(xmlDocPtr doc) const { xmlFreeDoc(doc); }

namespace {

// The document written as xmlDocDumpMemoryEnc writes it in UTF-8 (declaration, elements,
// namespaces and attributes in their order, text, "<a/>" for an empty element), into a
// string in one pass. Anything else (comments, sections, entity references, a declared
// standalone) answers false and the library writes it.
class EscritaXml {
public:
    explicit EscritaXml(std::string& saida) : s_(saida) {}

    bool documento(xmlDocPtr doc)
    {
        if (doc->type != XML_DOCUMENT_NODE || doc->standalone != -1 || doc->intSubset || doc->extSubset) return false;
        const char* versao = doc->version ? reinterpret_cast<const char*>(doc->version) : "1.0";
        if (std::strchr(versao, '"')) return false;
        s_ += "<?xml version=\"";
        s_ += versao;
        s_ += "\" encoding=\"UTF-8\"?>\n";
        doc_ = doc;
        for (xmlNodePtr n = doc->children; n; n = n->next) {
            if (n->type != XML_ELEMENT_NODE || !elemento(n)) return false;
            s_ += '\n';
        }
        return true;
    }

private:
    void nome(xmlNodePtr e)
    {
        if (e->ns && e->ns->prefix) {
            s_ += reinterpret_cast<const char*>(e->ns->prefix);
            s_ += ':';
        }
        s_ += reinterpret_cast<const char*>(e->name);
    }

    // Text escapes < > & and CR; a value also " and the other two white spaces.
    void escapado(const xmlChar* t, bool valor)
    {
        const char* p = reinterpret_cast<const char*>(t);
        const char* inicio = p;
        for (; *p; ++p) {
            const char* troca = nullptr;
            switch (*p) {
            case '<': troca = "&lt;"; break;
            case '>': troca = "&gt;"; break;
            case '&': troca = "&amp;"; break;
            case '\r': troca = "&#13;"; break;
            case '"': troca = valor ? "&quot;" : nullptr; break;
            case '\n': troca = valor ? "&#10;" : nullptr; break;
            case '\t': troca = valor ? "&#9;" : nullptr; break;
            default: break;
            }
            if (!troca) continue;
            s_.append(inicio, size_t(p - inicio));
            s_ += troca;
            inicio = p + 1;
        }
        s_.append(inicio, size_t(p - inicio));
    }

    bool elemento(xmlNodePtr e)
    {
        s_ += '<';
        nome(e);
        for (xmlNsPtr ns = e->nsDef; ns; ns = ns->next) {
            if (ns->type != XML_LOCAL_NAMESPACE || !ns->href || xmlStrEqual(ns->prefix, BAD_CAST "xml")) return false;
            if (std::strchr(reinterpret_cast<const char*>(ns->href), '"')) return false;
            if (ns->prefix) {
                s_ += " xmlns:";
                s_ += reinterpret_cast<const char*>(ns->prefix);
                s_ += "=\"";
            } else {
                s_ += " xmlns=\"";
            }
            s_ += reinterpret_cast<const char*>(ns->href);
            s_ += '"';
        }
        for (xmlAttrPtr a = e->properties; a; a = a->next) {
            if (a->doc != doc_) return false;
            s_ += ' ';
            if (a->ns && a->ns->prefix) {
                s_ += reinterpret_cast<const char*>(a->ns->prefix);
                s_ += ':';
            }
            s_ += reinterpret_cast<const char*>(a->name);
            s_ += "=\"";
            for (xmlNodePtr t = a->children; t; t = t->next) {
                if (t->type != XML_TEXT_NODE) return false;
                if (t->content) escapado(t->content, true);
            }
            s_ += '"';
        }
        if (!e->children) {
            s_ += "/>";
            return true;
        }
        s_ += '>';
        for (xmlNodePtr c = e->children; c; c = c->next) {
            if (c->parent != e) return false;
            if (c->type == XML_ELEMENT_NODE) {
                if (!elemento(c)) return false;
            } else if (c->type == XML_TEXT_NODE && c->name != xmlStringTextNoenc) {
                if (c->content) escapado(c->content, false);
            } else {
                return false;
            }
        }
        s_ += "</";
        nome(e);
        s_ += '>';
        return true;
    }

    std::string& s_;
    xmlDocPtr doc_ = nullptr;
};

}  // namespace

QByteArray TextoXml(xmlDocPtr doc)
{
    std::string escrito;
    escrito.reserve(1 << 16);
    if (doc && EscritaXml(escrito).documento(doc)) return QByteArray(escrito.data(), qsizetype(escrito.size()));
    xmlChar* texto = nullptr;
    int tamanho = 0;
    xmlDocDumpMemoryEnc(doc, &texto, &tamanho, "UTF-8");
    QByteArray r(reinterpret_cast<const char*>(texto), tamanho);
    xmlFree(texto);
    return r;
}

namespace {

TDocumentoXml converter(const Leiaute& l, const QString& lote, const QString& idLote)
{
    const Usando usando(l);
    std::vector<std::unique_ptr<Bloco>> documentos = lerTx2(lote);
    if (l.lote.isEmpty() && documentos.size() != 1)
        throw EFiscal(QStringLiteral("O texto deve trazer um só documento (%1 encontrados).").arg(documentos.size()));
    for (auto& d : documentos) {
        conferirRegras(*d);
        completarChave(*d);
        completarPadroes(*d);
        ordenar(*d);
    }

    TDocumentoXml doc(xmlNewDoc(BAD_CAST "1.0"));
    // Element names come from a dictionary: one copy of each name for the whole document.
    doc->dict = xmlDictCreate();
    xmlNodePtr envi = nullptr;
    if (!l.lote.isEmpty()) {
        envi = xmlNewDocNode(doc.get(), nullptr, BAD_CAST l.lote.constData(), nullptr);
        xmlDocSetRootElement(doc.get(), envi);
        xmlNsPtr ns = xmlNewNs(envi, BAD_CAST l.ns.constData(), nullptr);
        xmlSetNs(envi, ns);
        xmlSetProp(envi, BAD_CAST "versao", BAD_CAST l.versaoLote.constData());
        for (const auto& [nome, valor] : l.filhosLote)
            xmlNewTextChild(envi, ns, BAD_CAST nome.constData(),
                            BAD_CAST(valor == "<lote>" ? idLote.toUtf8() : valor).constData());
    }
    for (const auto& d : documentos) {
        xmlNodePtr nfe = envi ? xmlNewChild(envi, nullptr, BAD_CAST l.elementoDocumento.constData(), nullptr)
                              : xmlNewDocNode(doc.get(), nullptr, BAD_CAST l.elementoDocumento.constData(), nullptr);
        if (!envi) xmlDocSetRootElement(doc.get(), nfe);
        xmlNsPtr nsNFe = xmlNewNs(nfe, BAD_CAST l.ns.constData(), nullptr);
        xmlSetNs(nfe, nsNFe);
        xmlNodePtr inf = xmlNewChild(nfe, nsNFe, BAD_CAST l.elementoInf.constData(), nullptr);
        Escritor(doc.get(), inf, nsNFe).documento(*d);
        reordenar(doc.get(), inf);
    }
    return doc;
}

}  // namespace

QByteArray ConverterTx2ParaXml(const QString& lote, const QString& idLote)
{
    return TextoXml(converter(leiauteNFe(), lote, idLote).get());
}

TDocumentoXml ConverterTx2ParaDocumento(const QString& lote, const QString& idLote)
{
    return converter(leiauteNFe(), lote, idLote);
}

QByteArray ConverterTx2PeloLeiaute(const char* tabela, const QString& lote, const QString& idLote)
{
    return ConverterTx2PeloLeiaute(tabela, nullptr, lote, idLote);
}

QString TabelaEmendada(const char* tabela, const char* emenda) { return emendar(tabela, emenda); }

QByteArray ConverterTx2PeloLeiaute(const char* tabela, const char* emenda, const QString& lote, const QString& idLote)
{
    // Each table is read once for the process.
    static std::mutex guarda;
    static std::map<std::pair<const char*, const char*>, std::unique_ptr<Leiaute>> lidos;
    const Leiaute* l = nullptr;
    {
        const std::lock_guard<std::mutex> trava(guarda);
        auto& lido = lidos[{tabela, emenda}];
        if (!lido) lido = std::make_unique<Leiaute>(construir(emenda ? emendar(tabela, emenda) : QString::fromUtf8(tabela)));
        l = lido.get();
    }
    return TextoXml(converter(*l, lote, idLote).get());
}

}  // namespace platform::fiscal
