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
    bool temEscolha = false;
    int destino = 0;                // same number for the same element (two names, one element)
    int repetido = -1;              // number of the repeating prefix, -1 without
    QByteArray elementoUtf8;        // without the "@"
    bool atributo = false;
};

struct Leiaute {
    std::vector<Campo> campos;
    QHash<QString, int> porNome;                                  // lower-case name -> index
    QHash<QString, QList<QPair<QString, QHash<QString, QString>>>> escolhas;  // name -> (field, value -> element)
    QSet<QString> ocorrencias;
    int destinos = 0;
    int repetidos = 0;
};

const Leiaute& leiaute()
{
    static const Leiaute l = [] {
        Leiaute r;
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
            r.porNome.insert(f.chave, int(r.campos.size()));
            r.ocorrencias.insert(f.ocorrencia);
            r.campos.push_back(f);
        }
        QHash<QString, int> destinos, repetidos;
        for (Campo& f : r.campos) {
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
    const auto abrir = [&](int n, const QString& nome) {
        if (pilha.empty()) throw erroLinha(n, QStringLiteral("grupo fora de um documento (falta INCLUIR)."));
        auto b = std::make_unique<Bloco>();
        b->nome = nome;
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
            if (l.campos[size_t(*it)].ocorrencia != pilha.back()->nome)
                throw erroLinha(n, QStringLiteral("campo %1 fora do seu grupo.").arg(nomeLido));
            if (pilha.back()->campos.contains(nome)) throw erroLinha(n, QStringLiteral("campo repetido: %1").arg(nomeLido));
            pilha.back()->campos.insert(nome, {vista.mid(igualVista + 1).trimmed().toString(), n});
            pilha.back()->presentes.push_back(*it);
            continue;
        }
        const QString t = vista.toString();
        const QString maiusc = t.toUpper();
        if (maiusc == QLatin1String("INCLUIR")) {
            if (!pilha.empty()) throw erroLinha(n, QStringLiteral("INCLUIR dentro de outro documento (falta SALVAR)."));
            documentos.push_back(std::make_unique<Bloco>());
            documentos.back()->nome = QStringLiteral("1");
            documentos.back()->linha = n;
            pilha.push_back(documentos.back().get());
        } else if (maiusc == QLatin1String("SALVAR")) {
            if (pilha.size() != 1) throw erroLinha(n, QStringLiteral("SALVAR sem INCLUIR ou com grupo aberto."));
            pilha.pop_back();
        } else if (maiusc == QLatin1String("INCLUIRITEM")) {
            if (pilha.size() != 1) throw erroLinha(n, QStringLiteral("INCLUIRITEM fora do documento."));
            abrir(n, QStringLiteral("item"));
        } else if (maiusc == QLatin1String("SALVARITEM")) {
            fechar(n, QStringLiteral("item"), t);
        } else if (maiusc == QLatin1String("INCLUIRCOBRANCA")) {
            if (pilha.size() != 1) throw erroLinha(n, QStringLiteral("INCLUIRCOBRANCA fora do documento."));
            abrir(n, QStringLiteral("cobranca"));
        } else if (maiusc == QLatin1String("SALVARCOBRANCA")) {
            fechar(n, QStringLiteral("cobranca"), t);
        } else if (maiusc.startsWith(QLatin1String("INCLUIRPARTE="))) {
            const QString grupo = t.mid(13).trimmed().toLower();
            if (!l.ocorrencias.contains(grupo) || grupo == QLatin1String("1") || grupo == QLatin1String("item"))
                throw erroLinha(n, QStringLiteral("grupo não suportado: %1").arg(t.mid(13).trimmed()));
            abrir(n, grupo);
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
        if (!d.campos.contains(chave)) d.presentes.push_back(leiaute().porNome.value(chave));
        d.campos.insert(chave, {valor, d.campos.value(chave, {QString(), d.linha}).second});
    };
    definir("id_a03", id);
    definir("cdv_b23", id.right(1));
    if (!d.tem(QStringLiteral("versao_A02"))) definir("versao_a02", QStringLiteral("4.00"));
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
        const auto& campos = leiaute().campos;
        size_t proximo = 0;   // next of the document's own fields
        size_t i = 0;
        while (i < campos.size()) {
            const QString& oc = campos[i].ocorrencia;
            size_t j = i;
            while (j < campos.size() && campos[j].ocorrencia == oc) ++j;
            if (oc == QLatin1String("1")) {
                novaInstancia();
                for (; proximo < d.presentes.size() && size_t(d.presentes[proximo]) < j; ++proximo)
                    escrever(campos[size_t(d.presentes[proximo])], d);
            } else {
                for (const auto& f : d.filhos) {
                    if (f->nome != oc) continue;
                    novaInstancia();
                    for (int k : f->presentes)
                        if (campos[size_t(k)].estrela >= 0) escrever(campos[size_t(k)], *f);
                }
                // Fields of the group that sit after its repeated elements (the change), from
                // the last occurrence that has them.
                novaInstancia();
                for (size_t k = i; k < j; ++k) {
                    if (campos[k].estrela >= 0) continue;
                    const Bloco* ultimo = nullptr;
                    for (const auto& f : d.filhos)
                        if (f->nome == oc && f->campos.contains(campos[k].chave)) ultimo = f.get();
                    if (ultimo) escrever(campos[k], *ultimo);
                }
            }
            i = j;
        }
    }

private:
    struct Aberto {
        QString nome;
        xmlNodePtr no;
    };

    void novaInstancia()
    {
        ++instancia_;
        escolhidos_.clear();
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
        if (escrito_[size_t(c.destino)] == instancia_) return;   // two names for one element: the first wins
        escrito_[size_t(c.destino)] = instancia_;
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
