#include "platform/fiscal/LeiauteNFe.h"

#include "platform/fiscal/Certificado.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTimeZone>

#include <libxml/tree.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace platform::fiscal {

extern const char* const kLeiauteNFe;

namespace {

const char* const kNs = "http://www.portalfiscal.inf.br/nfe";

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
    bool temEscolha = false;
    bool compartilhado = false;     // outside the repeated element of a repeated group (the change)
    int destino = 0;                // same number for the same element (two names, one element)
    int repetido = -1;              // number of the repeating prefix, -1 without
    QByteArray elementoUtf8;        // without the "@"
    bool atributo = false;
};

// Where an occurrence's lines lie in the table (its own and those of the groups inside it).
struct Ocorrencia {
    QString nome;
    size_t de = 0, ate = 0;
    int pai = -1;          // the occurrence it sits in; -1 for the document
    bool repete = false;   // some line of it repeats an element
    int estrela = -1;      // the shallowest repeated segment of its lines
};

struct Leiaute {
    std::vector<Campo> campos;
    QHash<QString, std::vector<int>> porNome;                     // lower-case name -> indexes (one per occurrence)
    QHash<QString, QList<QPair<QString, QHash<QString, QString>>>> escolhas;  // name -> (field, value -> element)
    std::vector<Ocorrencia> ocorrencias;
    QHash<QString, int> ocPorNome;
    std::vector<QPair<int, QString>> padroes;   // field -> the value it takes when its element's parent is written without it
    int documento = 0;     // number of the occurrence "1"
    int destinos = 0;
    int repetidos = 0;
};

const Leiaute& leiaute()
{
    static const Leiaute l = [] {
        Leiaute r;
        QList<QPair<QString, QString>> dentro;   // group -> the group it sits in
        QList<QPair<QString, QString>> padrao;   // field -> default value
        const QStringList linhas = QString::fromUtf8(kLeiauteNFe).split(QLatin1Char('\n'));
        static const QRegularExpression brancos(QStringLiteral("\\s+"));
        for (const QString& linha : linhas) {
            const QString t = linha.trimmed();
            if (t.isEmpty() || t.startsWith(QLatin1Char('#'))) continue;
            const QStringList c = t.split(brancos);
            if (c[0] == QLatin1String("escolha") && c.size() >= 4) {
                QHash<QString, QString> valores;
                for (int i = 3; i < c.size(); ++i) {
                    const QStringList par = c[i].split(QLatin1Char('='));
                    if (par.size() == 2) valores.insert(par[0], par[1]);
                }
                r.escolhas[c[1]].append({c[2].toLower(), valores});
                continue;
            }
            if (c[0] == QLatin1String("grupo") && c.size() == 3) {
                dentro.append({c[1].toLower(), c[2].toLower()});
                continue;
            }
            if (c[0] == QLatin1String("padrao") && c.size() == 3) {
                padrao.append({c[1].toLower(), c[2]});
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
            f.elementoUtf8 = (f.atributo ? f.elemento.mid(1) : f.elemento).toUtf8();
            for (const QString& seg : f.pai) f.temEscolha = f.temEscolha || seg.startsWith(QLatin1Char('{'));
            if (!r.ocPorNome.contains(f.ocorrencia)) {
                r.ocPorNome.insert(f.ocorrencia, int(r.ocorrencias.size()));
                r.ocorrencias.push_back({f.ocorrencia, r.campos.size(), r.campos.size(), -1, false});
            }
            f.oc = r.ocPorNome.value(f.ocorrencia);
            Ocorrencia& o = r.ocorrencias[size_t(f.oc)];
            o.ate = r.campos.size() + 1;
            o.repete = o.repete || f.estrela >= 0;
            if (f.estrela >= 0 && (o.estrela < 0 || f.estrela < o.estrela)) o.estrela = f.estrela;
            r.porNome[f.chave].push_back(int(r.campos.size()));
            r.campos.push_back(f);
        }
        r.documento = r.ocPorNome.value(QStringLiteral("1"));
        for (const auto& [campo, valor] : padrao) {
            if (!r.porNome.contains(campo)) throw EFiscal(QStringLiteral("leiaute: padrão de %1, campo sem linha.").arg(campo));
            r.padroes.push_back({r.porNome.value(campo).front(), valor});
        }
        for (Ocorrencia& o : r.ocorrencias)
            if (&o != &r.ocorrencias[size_t(r.documento)]) o.pai = r.documento;
        for (const auto& [filho, pai] : dentro) {
            if (!r.ocPorNome.contains(filho) || !r.ocPorNome.contains(pai)) throw EFiscal(QStringLiteral("leiaute: grupo %1 em %2 sem campos.").arg(filho, pai));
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
        return r;
    }();
    return l;
}

// One level of the TX2 text: the document, an item or a group, with its fields.
struct Bloco {
    QString nome;   // lower case: "1" for the document, "item", "cobranca" or the group name
    int oc = 0;     // its occurrence in the table
    int linha = 0;
    QHash<QString, QPair<QString, int>> campos;   // lower-case name -> (value, line)
    std::vector<int> presentes;                   // table indexes of its fields, in table order
    std::vector<std::unique_ptr<Bloco>> filhos;

    QString valor(const QString& nome) const { return campos.value(nome.toLower()).first; }
    bool tem(const QString& nome) const { return campos.contains(nome.toLower()); }
};

// Lines the manager adds that are not layout fields (e-mail, printer, send directive).
bool linhaDoGerenciador(const QString& nome)
{
    static const QSet<QString> nomes = {"impressora", "emaildestinatario", "emailcco", "assunto",
                                        "texto", "anexapdf", "ignorarmodo"};
    return nomes.contains(nome);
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
    const QList<QStringView> linhas = QStringView(lote).split(u'\n');
    const auto abrir = [&](int n, const QString& nome, const QString& escrito) {
        if (pilha.empty()) throw erroLinha(n, QStringLiteral("grupo fora de um documento (falta INCLUIR)."));
        const int oc = l.ocPorNome.value(nome, -1);
        if (oc < 0 || l.ocorrencias[size_t(oc)].pai != pilha.back()->oc)
            throw erroLinha(n, QStringLiteral("grupo %1 fora do seu lugar.").arg(escrito));
        auto b = std::make_unique<Bloco>();
        b->nome = nome;
        b->oc = oc;
        b->linha = n;
        Bloco* p = b.get();
        pilha.back()->filhos.push_back(std::move(b));
        pilha.push_back(p);
    };
    const auto fechar = [&](int n, const QString& nome, const QString& texto) {
        if (pilha.size() < 2 || pilha.back()->nome != nome)
            throw erroLinha(n, QStringLiteral("%1 sem a abertura correspondente.").arg(texto));
        pilha.pop_back();
    };
    for (int i = 0; i < linhas.size(); ++i) {
        const int n = i + 1;
        const QStringView vista = linhas[i].trimmed();
        if (vista.isEmpty()) continue;
        const int igualVista = int(vista.indexOf(u'='));
        const bool parte = vista.startsWith(QLatin1String("INCLUIRPARTE="), Qt::CaseInsensitive) ||
                           vista.startsWith(QLatin1String("SALVARPARTE="), Qt::CaseInsensitive);
        if (igualVista > 0 && !parte) {
            // A field line: the bulk of the text.
            const QString nome = vista.left(igualVista).trimmed().toString().toLower();
            if (linhaDoGerenciador(nome)) continue;
            const QString nomeLido = vista.left(igualVista).trimmed().toString();
            if (pilha.empty()) throw erroLinha(n, QStringLiteral("campo fora de um documento: %1").arg(nomeLido));
            const auto it = l.porNome.constFind(nome);
            if (it == l.porNome.constEnd()) throw erroLinha(n, QStringLiteral("campo desconhecido: %1").arg(nomeLido));
            int indice = -1;
            for (int k : *it)
                if (l.campos[size_t(k)].oc == pilha.back()->oc) indice = k;
            if (indice < 0) throw erroLinha(n, QStringLiteral("campo %1 fora do seu grupo.").arg(nomeLido));
            if (pilha.back()->campos.contains(nome)) throw erroLinha(n, QStringLiteral("campo repetido: %1").arg(nomeLido));
            pilha.back()->campos.insert(nome, {vista.mid(igualVista + 1).trimmed().toString(), n});
            pilha.back()->presentes.push_back(indice);
            continue;
        }
        const QString t = vista.toString();
        const QString maiusc = t.toUpper();
        if (maiusc == QLatin1String("INCLUIR")) {
            if (!pilha.empty()) throw erroLinha(n, QStringLiteral("INCLUIR dentro de outro documento (falta SALVAR)."));
            documentos.push_back(std::make_unique<Bloco>());
            documentos.back()->nome = QStringLiteral("1");
            documentos.back()->oc = l.documento;
            documentos.back()->linha = n;
            pilha.push_back(documentos.back().get());
        } else if (maiusc == QLatin1String("SALVAR")) {
            if (pilha.size() != 1) throw erroLinha(n, QStringLiteral("SALVAR sem INCLUIR ou com grupo aberto."));
            pilha.pop_back();
        } else if (maiusc == QLatin1String("INCLUIRITEM")) {
            if (pilha.size() != 1) throw erroLinha(n, QStringLiteral("INCLUIRITEM fora do documento."));
            abrir(n, QStringLiteral("item"), t);
        } else if (maiusc == QLatin1String("SALVARITEM")) {
            fechar(n, QStringLiteral("item"), t);
        } else if (maiusc == QLatin1String("INCLUIRCOBRANCA")) {
            if (pilha.size() != 1) throw erroLinha(n, QStringLiteral("INCLUIRCOBRANCA fora do documento."));
            abrir(n, QStringLiteral("cobranca"), t);
        } else if (maiusc == QLatin1String("SALVARCOBRANCA")) {
            fechar(n, QStringLiteral("cobranca"), t);
        } else if (maiusc.startsWith(QLatin1String("INCLUIRPARTE="))) {
            const QString grupo = t.mid(13).trimmed().toLower();
            if (!l.ocPorNome.contains(grupo) || grupo == QLatin1String("1") || grupo == QLatin1String("item"))
                throw erroLinha(n, QStringLiteral("grupo não suportado: %1").arg(t.mid(13).trimmed()));
            abrir(n, grupo, t.mid(13).trimmed());
        } else if (maiusc.startsWith(QLatin1String("SALVARPARTE="))) {
            fechar(n, t.mid(12).trimmed().toLower(), t);
        } else {
            throw erroLinha(n, QStringLiteral("linha sem campo: %1").arg(t));
        }
    }
    if (!pilha.empty()) throw erroLinha(pilha.front()->linha, QStringLiteral("documento sem SALVAR."));
    if (documentos.empty()) throw EFiscal(QStringLiteral("TX2 sem documento (INCLUIR ... SALVAR)."));
    return documentos;
}

// A decimal with between min and max places (rounded half up beyond max).
QString decimal(const QString& bruto, int min, int max, int linha, const QString& campo)
{
    QString v = bruto.trimmed();
    if (v.contains(QLatin1Char(','))) v = v.remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.'));
    static const QRegularExpression numero(QStringLiteral("^([0-9]+)(?:\\.([0-9]*))?$"));
    const QRegularExpressionMatch m = numero.match(v);
    if (!m.hasMatch()) throw erroLinha(linha, QStringLiteral("número inválido em %1: %2").arg(campo, bruto));
    QString inteiro = m.captured(1);
    QString fracao = m.captured(2);
    if (fracao.size() > max) {
        const bool sobe = fracao[max] >= QLatin1Char('5');
        QString digitos = inteiro + fracao.left(max);
        if (sobe) {
            int i = int(digitos.size()) - 1;
            while (i >= 0 && digitos[i] == QLatin1Char('9')) digitos[i--] = QLatin1Char('0');
            if (i < 0) digitos.prepend(QLatin1Char('1'));
            else digitos[i] = QChar(digitos[i].unicode() + 1);
        }
        inteiro = digitos.left(digitos.size() - max);
        fracao = digitos.right(max);
    }
    while (fracao.size() > min && fracao.endsWith(QLatin1Char('0'))) fracao.chop(1);
    while (fracao.size() < min) fracao.append(QLatin1Char('0'));
    while (inteiro.size() > 1 && inteiro.startsWith(QLatin1Char('0'))) inteiro.remove(0, 1);
    return fracao.isEmpty() ? inteiro : inteiro + QLatin1Char('.') + fracao;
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

QString formatar(const Campo& c, const QString& v, int linha)
{
    const QString& f = c.formato;
    if (f == QLatin1String("T")) return v.simplified();
    if (f == QLatin1String("N")) return v.trimmed();
    if (f.startsWith(QLatin1Char('R'))) return v.trimmed().right(f.mid(1).toInt());
    if (f == QLatin1String("DH")) {
        const QDateTime d = dataHora(v);
        if (!d.isValid()) throw erroLinha(linha, QStringLiteral("data e hora inválida em %1: %2").arg(c.nome, v));
        const int s = d.offsetFromUtc();
        const int a = qAbs(s) / 60;
        return d.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
               QStringLiteral("%1%2:%3").arg(s < 0 ? '-' : '+').arg(a / 60, 2, 10, QLatin1Char('0')).arg(a % 60, 2, 10, QLatin1Char('0'));
    }
    if (f == QLatin1String("DT")) {
        QDate d = QDate::fromString(v.trimmed().left(10), Qt::ISODate);
        if (!d.isValid()) d = QDate::fromString(v.trimmed().left(10), QStringLiteral("dd/MM/yyyy"));
        if (!d.isValid()) throw erroLinha(linha, QStringLiteral("data inválida em %1: %2").arg(c.nome, v));
        return d.toString(Qt::ISODate);
    }
    if (f.startsWith(QLatin1Char('D'))) {
        const QStringList p = f.mid(1).split(QLatin1Char('-'));
        const int min = p[0].toInt();
        return decimal(v, min, p.size() > 1 ? p[1].toInt() : min, linha, c.nome);
    }
    return v.trimmed();
}

QString digitos(const Bloco& d, const char* campo, int tamanho, const char* parte)
{
    const QString v = d.valor(QString::fromLatin1(campo)).trimmed();
    static const QRegularExpression so(QStringLiteral("^[0-9]+$"));
    if (v.isEmpty() || !so.match(v).hasMatch() || v.size() > tamanho)
        throw erroLinha(d.linha, QStringLiteral("chave de acesso: %1 ausente ou inválido (%2).").arg(QString::fromUtf8(parte), v));
    return v.rightJustified(tamanho, QLatin1Char('0'));
}

// Fills ID_A03 and cDV_B23 where the text leaves them out, and checks them where it does not.
void completarChave(Bloco& d)
{
    static const QRegularExpression formaChave(QStringLiteral("^NFe[0-9]{44}$"));
    QString id = d.valor(QStringLiteral("ID_A03")).trimmed();
    if (id.isEmpty() || id == QLatin1String("NFe")) {
        const QDateTime emissao = dataHora(d.valor(QStringLiteral("dhEmi_B09")));
        if (!emissao.isValid()) throw erroLinha(d.linha, QStringLiteral("chave de acesso: data de emissão ausente ou inválida."));
        const QString emitente = d.tem(QStringLiteral("CNPJ_C02")) ? digitos(d, "CNPJ_C02", 14, "CNPJ do emitente")
                                                                     : digitos(d, "CPF_C02a", 14, "CNPJ ou CPF do emitente");
        const QString base = digitos(d, "cUF_B02", 2, "UF") + emissao.toString(QStringLiteral("yyMM")) + emitente +
                             digitos(d, "mod_B06", 2, "modelo") + digitos(d, "serie_B07", 3, "série") +
                             digitos(d, "nNF_B08", 9, "número") + digitos(d, "tpEmis_B22", 1, "forma de emissão") +
                             digitos(d, "cNF_B03", 8, "código numérico");
        id = QStringLiteral("NFe") + base + QString::number(DigitoChaveAcesso(base));
    } else if (!formaChave.match(id).hasMatch()) {
        throw erroLinha(d.campos.value(QStringLiteral("id_a03")).second, QStringLiteral("chave de acesso mal formada: %1").arg(id));
    } else if (DigitoChaveAcesso(id.mid(3, 43)) != id.right(1).toInt()) {
        throw erroLinha(d.campos.value(QStringLiteral("id_a03")).second,
                        QStringLiteral("dígito verificador da chave de acesso incorreto: %1").arg(id));
    }
    const auto dv = d.campos.constFind(QStringLiteral("cdv_b23"));
    if (dv != d.campos.constEnd() && dv->first.trimmed() != id.right(1))
        throw erroLinha(dv->second, QStringLiteral("cDV %1 não confere com a chave de acesso %2.").arg(dv->first, id));
    const auto definir = [&d](const char* nome, const QString& valor) {
        const QString chave = QString::fromLatin1(nome);
        if (!d.campos.contains(chave)) d.presentes.push_back(leiaute().porNome.value(chave).front());
        d.campos.insert(chave, {valor, d.campos.value(chave, {QString(), d.linha}).second});
    };
    definir("id_a03", id);
    definir("cdv_b23", id.right(1));
    if (!d.tem(QStringLiteral("versao_A02"))) definir("versao_a02", QStringLiteral("4.00"));
}

// A field with a default is added where another field of its parent element is present.
void completarPadroes(Bloco& b)
{
    const Leiaute& l = leiaute();
    for (const auto& [indice, valor] : l.padroes) {
        const Campo& c = l.campos[size_t(indice)];
        if (c.oc != b.oc || b.campos.contains(c.chave)) continue;
        for (int k : b.presentes)
            if (l.campos[size_t(k)].pai == c.pai) {
                b.campos.insert(c.chave, {valor, b.linha});
                b.presentes.push_back(indice);
                break;
            }
    }
    for (auto& f : b.filhos) completarPadroes(*f);
}

void ordenar(Bloco& b)
{
    std::sort(b.presentes.begin(), b.presentes.end());
    for (auto& f : b.filhos) ordenar(*f);
}

// Writes one document's fields in the table's order.
class Escritor {
public:
    Escritor(xmlNodePtr raiz, xmlNsPtr ns)
        : raiz_(raiz), ns_(ns), escrito_(size_t(leiaute().destinos), 0), aberto_(size_t(leiaute().repetidos), 0)
    {
    }

    void documento(const Bloco& d)
    {
        instanciaDocumento_ = novaInstancia();
        bloco(d, 0, leiaute().campos.size());
    }

private:
    struct Aberto {
        QString nome;
        xmlNodePtr no;
    };

    int novaInstancia()
    {
        escolhidos_.clear();
        return ++instancia_;
    }

    // The block's fields and groups that lie in the table's lines [de, ate), in table order.
    void bloco(const Bloco& b, size_t de, size_t ate)
    {
        const Leiaute& l = leiaute();
        const auto& campos = l.campos;
        auto proximo = std::lower_bound(b.presentes.begin(), b.presentes.end(), int(de));
        size_t i = de;
        while (i < ate) {
            const int oc = campos[i].oc;
            if (oc == b.oc) {
                size_t j = i;
                while (j < ate && campos[j].oc == oc) ++j;
                for (; proximo != b.presentes.end() && size_t(*proximo) < j; ++proximo)
                    if (!campos[size_t(*proximo)].compartilhado) escrever(campos[size_t(*proximo)], b);
                i = j;
                continue;
            }
            // A group inside this block: each of its occurrences, then the lines it shares.
            const Ocorrencia& o = l.ocorrencias[size_t(oc)];
            const int minha = instancia_;
            const QHash<QString, QString> escolhidos = escolhidos_;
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
                for (const auto& f : b.filhos)
                    if (f->oc == oc && f->campos.contains(campos[k].chave)) ultimo = f.get();
                if (ultimo) escrever(campos[k], *ultimo);
            }
            i = o.ate;
        }
    }

    QString escolha(const QString& nome, const Bloco& b, int linha)
    {
        const auto e = escolhidos_.constFind(nome);
        if (e != escolhidos_.constEnd()) return *e;
        const auto todas = leiaute().escolhas.constFind(nome);
        if (todas == leiaute().escolhas.constEnd()) throw erroLinha(linha, QStringLiteral("grupo %1 desconhecido.").arg(nome));
        for (const auto& [campo, valores] : *todas) {
            if (!b.tem(campo)) continue;
            const QString v = b.valor(campo).trimmed();
            const auto presente = valores.constFind(QStringLiteral("*"));
            if (presente != valores.constEnd()) {   // chosen by the field's presence alone
                escolhidos_.insert(nome, *presente);
                return *presente;
            }
            const int tamanho = valores.isEmpty() ? 0 : int(valores.constBegin().key().size());
            const auto achado = valores.constFind(v.right(tamanho));
            if (v.size() >= tamanho && achado != valores.constEnd()) {
                escolhidos_.insert(nome, *achado);
                return *achado;
            }
            throw erroLinha(b.campos.value(campo).second, QStringLiteral("%1 sem grupo no leiaute: %2").arg(nome, v));
        }
        throw erroLinha(linha, QStringLiteral("grupo %1 sem o campo que o escolhe (CST).").arg(nome));
    }

    void escrever(const Campo& c, const Bloco& b)
    {
        const auto it = b.campos.constFind(c.chave);
        if (it == b.campos.constEnd()) return;
        // Two names for one element: the first wins. An element outside every repeated one is
        // the document's own, whichever group names it.
        const int instancia = c.estrela < 0 ? instanciaDocumento_ : instancia_;
        if (escrito_[size_t(c.destino)] == instancia) return;
        escrito_[size_t(c.destino)] = instancia;
        const int linha = it->second;
        const QByteArray valor = formatar(c, it->first, linha).toUtf8();
        QStringList resolvido;
        if (c.temEscolha)
            for (const QString& seg : c.pai)
                resolvido << (seg.startsWith(QLatin1Char('{')) ? escolha(seg.mid(1, seg.size() - 2), b, linha) : seg);
        const QStringList& caminho = c.temEscolha ? resolvido : c.pai;
        if (c.repetido >= 0 && aberto_[size_t(c.repetido)] != instancia_) {
            aberto_[size_t(c.repetido)] = instancia_;
            if (int(pilha_.size()) > c.estrela) pilha_.resize(size_t(c.estrela));
        }
        size_t comum = 0;
        while (comum < pilha_.size() && comum < size_t(caminho.size()) && pilha_[comum].nome == caminho[int(comum)]) ++comum;
        pilha_.resize(comum);
        for (int k = int(comum); k < caminho.size(); ++k) {
            xmlNodePtr pai = pilha_.empty() ? raiz_ : pilha_.back().no;
            pilha_.push_back({caminho[k], xmlNewChild(pai, ns_, BAD_CAST caminho[k].toUtf8().constData(), nullptr)});
        }
        xmlNodePtr pai = pilha_.empty() ? raiz_ : pilha_.back().no;
        if (c.atributo) xmlSetProp(pai, BAD_CAST c.elementoUtf8.constData(), BAD_CAST valor.constData());
        else xmlNewTextChild(pai, ns_, BAD_CAST c.elementoUtf8.constData(), BAD_CAST valor.constData());
    }

    xmlNodePtr raiz_;
    xmlNsPtr ns_;
    std::vector<Aberto> pilha_;
    int instancia_ = 0;
    int instanciaDocumento_ = 0;
    std::vector<int> escrito_;   // the instance that last wrote each element
    std::vector<int> aberto_;    // the instance that last opened each repeating element
    QHash<QString, QString> escolhidos_;
};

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

QByteArray TextoXml(xmlDocPtr doc)
{
    xmlChar* texto = nullptr;
    int tamanho = 0;
    xmlDocDumpMemoryEnc(doc, &texto, &tamanho, "UTF-8");
    QByteArray r(reinterpret_cast<const char*>(texto), tamanho);
    xmlFree(texto);
    return r;
}

QByteArray ConverterTx2ParaXml(const QString& lote, const QString& idLote)
{
    std::vector<std::unique_ptr<Bloco>> documentos = lerTx2(lote);
    for (auto& d : documentos) {
        completarChave(*d);
        completarPadroes(*d);
        ordenar(*d);
    }

    std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> doc(xmlNewDoc(BAD_CAST "1.0"), xmlFreeDoc);
    xmlNodePtr envi = xmlNewNode(nullptr, BAD_CAST "enviNFe");
    xmlDocSetRootElement(doc.get(), envi);
    xmlNsPtr ns = xmlNewNs(envi, BAD_CAST kNs, nullptr);
    xmlSetNs(envi, ns);
    xmlSetProp(envi, BAD_CAST "versao", BAD_CAST "4.00");
    xmlNewTextChild(envi, ns, BAD_CAST "idLote", BAD_CAST idLote.toUtf8().constData());
    xmlNewTextChild(envi, ns, BAD_CAST "indSinc", BAD_CAST "0");
    for (const auto& d : documentos) {
        xmlNodePtr nfe = xmlNewChild(envi, nullptr, BAD_CAST "NFe", nullptr);
        xmlNsPtr nsNFe = xmlNewNs(nfe, BAD_CAST kNs, nullptr);
        xmlSetNs(nfe, nsNFe);
        xmlNodePtr inf = xmlNewChild(nfe, nsNFe, BAD_CAST "infNFe", nullptr);
        Escritor(inf, nsNFe).documento(*d);
    }
    return TextoXml(doc.get());
}

}  // namespace platform::fiscal
