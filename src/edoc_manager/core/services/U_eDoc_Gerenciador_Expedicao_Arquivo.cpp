// The expedition file's field formats and writers. The number, date and padding formats are
// the database's own (TO_CHAR, RPAD), as the layouts' masks are written for it; the date
// re-formats and edit masks are the module's.

#include "U_eDoc_Gerenciador_Expedicao.h"

#include "platform/data/Errors.h"
#include "platform/data/Field.h"
#include "platform/data/Query.h"
#include "platform/json/OrderedJson.h"

#include <QDateTime>
#include <QStringEncoder>

namespace edoc_manager::expedicao {

namespace {

QString umValor(const QString& sql, const std::vector<std::pair<QString, data::Value>>& parametros)
{
    data::Query q;
    q.DatabaseName = QStringLiteral("Data_Base");
    q.SQL.SetText(sql);
    for (const auto& [nome, valor] : parametros) q.ParamByName(nome).setValue(valor);
    q.Open();
    const QString r = q.IsEmpty() ? QString() : q.Fields(0).AsString();
    q.Close();
    return r;
}

bool numerico(const data::Field& f)
{
    return f.DataType() == data::FieldType::Float || f.DataType() == data::FieldType::Integer;
}

// A value as the user's screen shows it: a date "dd/mm/yyyy", with its time when it has one.
QString comoTexto(const data::Field& f)
{
    const data::Value v = f.value();
    if (v.isNull()) return {};
    if (v.isDate() || f.DataType() == data::FieldType::Date || f.DataType() == data::FieldType::DateTime) {
        const QDateTime dt = v.toDate().toQDateTime();
        return data::formatDateTime(dt.time() == QTime(0, 0) ? QStringLiteral("dd/mm/yyyy") : QStringLiteral("dd/mm/yyyy hh:nn:ss"),
                                    v.toDate());
    }
    return f.AsString();
}

// A text that reads as a date ("dd/mm/yyyy", with or without its time); a time alone does not.
bool leData(const QString& texto, data::DateTime& data)
{
    const QString t = texto.trimmed();
    for (const char* formato : {"dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy HH:mm", "dd/MM/yyyy", "d/M/yyyy"}) {
        const QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(formato));
        if (dt.isValid()) {
            data = data::DateTime::fromQDateTime(dt);
            return true;
        }
    }
    return false;
}

// The text laid into an edit mask: each mask character takes the next character of the text
// (a blank when the text is shorter), literals stand where the mask has them (a text already
// holding the literal keeps it once).
QString mascaraEdicao(const QString& mascara, const QString& texto)
{
    static const QString entradas = QStringLiteral("09#LlAaCc");
    const QString corpo = mascara.section(QLatin1Char(';'), 0, 0);
    QString r;
    int k = 0;
    for (int i = 0; i < corpo.size(); ++i) {
        QChar c = corpo[i];
        if (c == QLatin1Char('\\') && i + 1 < corpo.size()) {
            c = corpo[++i];
            r += c;
            if (k < texto.size() && texto[k] == c) ++k;
        } else if (entradas.contains(c)) {
            r += k < texto.size() ? texto[k++] : QLatin1Char(' ');
        } else if (c == QLatin1Char('!') || c == QLatin1Char('<') || c == QLatin1Char('>')) {
            continue;
        } else {
            r += c;
            if (k < texto.size() && texto[k] == c) ++k;
        }
    }
    return r;
}

struct Coluna {
    const data::Field* campo;
    QString nome, formato;
    bool textoFixo() const { return nome.startsWith(QLatin1String("Texto Fixo")); }
    bool data() const { return nome.startsWith(QLatin1String("Data")); }
    bool hora() const { return nome.contains(QLatin1String("HORA"), Qt::CaseInsensitive); }
    bool zeros() const { return nome.startsWith(QLatin1String("Zeros")); }
};

// The date re-format of a result, then (where asked) the edit mask.
QString acabamento(const Coluna& c, const QString& r, bool mascara)
{
    data::DateTime d;
    if (leData(r, d)) return data::formatDateTime(c.formato, d);
    if (mascara && c.formato.contains(QLatin1Char('9')) && !c.textoFixo()) return mascaraEdicao(c.formato, r);
    return r;
}

QString regraNumero(const Coluna& c)
{
    const data::Value v = c.campo->value();
    if (v.isNull() && c.formato.startsWith(QLatin1Char('9'))) return QStringLiteral(" ");
    return formatarNumeroCampo(c.formato, v);
}

QString regraA(const Coluna& c)
{
    QString r;
    if (c.textoFixo()) r = c.formato;
    else if (c.data()) r = comoTexto(*c.campo);
    else if (c.hora()) r = formatarDataHoraCampo(comoTexto(*c.campo), c.formato);
    else if (c.formato.startsWith(QLatin1Char('0')) || c.formato.startsWith(QLatin1Char('9'))) {
        // A text formatted as a number: its digits read as one, nothing read as 0.
        const QString t = comoTexto(*c.campo).trimmed();
        bool ok = false;
        const double n = QString(t).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        r = formatarNumeroCampo(c.formato, t.isEmpty() ? data::Value(0.0) : ok ? data::Value(n) : data::Value(t));
    } else r = completarTextoCampo(c.formato, comoTexto(*c.campo));
    return acabamento(c, r, true);
}

QString regraB(const Coluna& c, QChar tipo)
{
    QString r;
    if (c.textoFixo()) {
        r = c.formato;
        if (tipo == QLatin1Char('P')) r.replace(QLatin1Char(';'), QLatin1Char(' '));
        else if (tipo == QLatin1Char('I')) r.replace(QLatin1Char('|'), QLatin1Char(' '));
    } else if (c.hora()) r = formatarDataHoraCampo(comoTexto(*c.campo), c.formato);
    else if (c.zeros()) r = c.formato;
    else r = comoTexto(*c.campo).replace(QLatin1Char(','), QLatin1Char('.'));
    return acabamento(c, r, tipo == QLatin1Char('P') || tipo == QLatin1Char('I'));
}

// A CSV field, quoted only when it holds the separator, a quote or a line break, so that a
// value never splits a record.
QString campoCsv(const QString& v)
{
    if (!v.contains(QLatin1Char(';')) && !v.contains(QLatin1Char('"')) && !v.contains(QLatin1Char('\r')) &&
        !v.contains(QLatin1Char('\n')))
        return v;
    return QLatin1Char('"') + QString(v).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QString linha(const std::vector<Coluna>& colunas, QChar tipo, QString& campoAtual)
{
    QString l;
    for (std::size_t i = 0; i < colunas.size(); ++i) {
        const Coluna& c = colunas[i];
        campoAtual = QString::number(i + 1) + QStringLiteral(" - ") + c.nome;
        const bool numero = numerico(*c.campo);
        switch (tipo.unicode()) {
        case 'F':
            l += numero ? regraNumero(c) : regraA(c);
            break;
        case 'P':
        case 'I': {
            if (i == 0) {
                l += (numero ? regraNumero(c) : regraA(c)).trimmed();
                break;
            }
            QString v = (numero ? regraNumero(c) : regraB(c, tipo)).trimmed();
            // A value holding the separator would shift every later column: it becomes a
            // blank there, as it does in a fixed text.
            v.replace(tipo == QLatin1Char('P') ? QLatin1Char(';') : QLatin1Char('|'), QLatin1Char(' '));
            l += (tipo == QLatin1Char('P') ? QLatin1Char(';') : QLatin1Char('|')) + v.trimmed();
            break;
        }
        case 'T': {
            QString v = (numero ? regraNumero(c) : regraB(c, tipo)).trimmed();
            if (i > 0) l += QLatin1Char(',') + v.replace(QLatin1Char(','), QLatin1Char('.'));
            else l += v;
            break;
        }
        case 'E':
            if (i > 0) l += QLatin1Char(';');
            l += campoCsv(numero ? regraNumero(c) : regraA(c).trimmed());
            break;
        default:
            break;
        }
    }
    return l;
}

}  // namespace

QString extensao(QChar tipo)
{
    switch (tipo.unicode()) {
    case 'T':
    case 'P':
    case 'F':
    case 'I':
        return QStringLiteral(".txt");
    case 'J':
        return QStringLiteral(".json");
    case 'E':
        return QStringLiteral(".csv");
    default:
        return {};
    }
}

QString formatarNumeroCampo(const QString& mascara, const data::Value& valor)
{
    const QString m = QString(mascara).replace(QLatin1Char(','), QLatin1Char('.')).remove(QStringLiteral("FM"));
    QString r = umValor(QStringLiteral(" SELECT TRIM(LPAD(TO_CHAR(:VALOR,'FM'||:MASCARA),LENGTH(TO_CHAR(:MASCARA)))) FROM DUAL"),
                        {{QStringLiteral("VALOR"), valor}, {QStringLiteral("MASCARA"), data::Value(m)}});
    if (mascara.contains(QLatin1Char(','))) r.replace(QLatin1Char('.'), QLatin1Char(','));
    return r;
}

QString formatarDataHoraCampo(const QString& texto, const QString& mascara)
{
    return umValor(QStringLiteral(" SELECT TO_CHAR(TO_DATE(:VALOR,'DD/MM/YYYY HH24:MI:SS'),:MASCARA) FROM DUAL "),
                   {{QStringLiteral("VALOR"), data::Value(texto)},
                    {QStringLiteral("MASCARA"), data::Value(QString(mascara).replace(QLatin1Char(','), QLatin1Char('.')))}});
}

QString completarTextoCampo(const QString& mascara, const QString& valor)
{
    return umValor(QStringLiteral(" SELECT  RPAD(:VALOR, :TAMANHO) as RESULTADO FROM DUAL "),
                   {{QStringLiteral("VALOR"), data::Value(valor.isEmpty() ? QStringLiteral(" ") : valor)},
                    {QStringLiteral("TAMANHO"), data::Value(double(mascara.size()))}});
}

QByteArray gravarArquivo(data::DataSet& dados, QChar tipo, const QStringList& formatos, QString& campoAtual)
{
    if (extensao(tipo).isEmpty()) return {};
    std::vector<Coluna> colunas;
    for (int i = 0; i < dados.FieldCount(); ++i) {
        const data::Field& f = dados.Fields(i);
        colunas.push_back({&f, f.FieldName(), i < formatos.size() ? formatos[i] : QString()});
    }
    if (tipo == QLatin1Char('J')) {
        platform::json::Array linhas;
        for (dados.First(); !dados.Eof(); dados.Next()) {
            platform::json::Object o;
            for (std::size_t i = 0; i < colunas.size(); ++i) {
                const Coluna& c = colunas[i];
                campoAtual = QString::number(i + 1) + QStringLiteral(" - ") + c.nome;
                if (numerico(*c.campo)) {
                    o.insert(c.nome, platform::json::Value(c.campo->IsNull() ? 0.0 : c.campo->AsFloat()));
                } else if (c.textoFixo()) {
                    o.insert(c.nome, platform::json::Value(c.formato));
                } else if (c.hora()) {
                    // A time column's format is the database's, as in the text kinds.
                    o.insert(c.nome, platform::json::Value(formatarDataHoraCampo(comoTexto(*c.campo), c.formato)));
                } else {
                    const QString t = comoTexto(*c.campo);
                    data::DateTime d;
                    o.insert(c.nome, platform::json::Value(leData(t, d) ? data::formatDateTime(c.formato, d) : t));
                }
            }
            linhas.append(o);
        }
        return linhas.toJson();
    }
    QStringList linhas;
    if (tipo == QLatin1Char('E')) {
        QStringList nomes;
        for (const Coluna& c : colunas) nomes << campoCsv(c.nome);
        linhas << nomes.join(QLatin1Char(';'));
    }
    for (dados.First(); !dados.Eof(); dados.Next()) linhas << linha(colunas, tipo, campoAtual);
    QString texto;
    for (const QString& l : linhas) texto += l + QStringLiteral("\r\n");
    QStringEncoder ansi("windows-1252");
    return ansi.isValid() ? QByteArray(ansi.encode(texto)) : texto.toLatin1();
}

}  // namespace edoc_manager::expedicao
