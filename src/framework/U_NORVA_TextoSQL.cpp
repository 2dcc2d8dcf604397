// Text routines of the global library: replacing, joining and splitting texts, optional
// SQL sections, and the check of the SQL fragments callers pass to the lookups.

#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/data/Query.h"
#include "platform/data/SqlTokenizer.h"

#include <string>
#include <unordered_set>

namespace U_NORVA {

using platform::data::DataError;
namespace sql = platform::data::sql;
using sql::Token;
using sql::TokenKind;

namespace {

// Words that would start another clause, a subquery or another statement.
bool forbiddenWord(const std::string& upper)
{
    static const std::unordered_set<std::string> words = {
        "SELECT", "FROM", "WHERE", "UNION", "INTERSECT", "MINUS", "EXCEPT", "INSERT", "UPDATE",
        "DELETE", "MERGE", "INTO", "CREATE", "ALTER", "DROP", "TRUNCATE", "GRANT", "REVOKE",
        "EXECUTE", "BEGIN", "DECLARE", "COMMIT", "ROLLBACK", "SAVEPOINT", "GROUP", "ORDER",
        "HAVING", "CONNECT", "WITH", "RETURNING", "LOCK"};
    return words.count(upper) > 0;
}

bool allowedOperator(const Token& t)
{
    static const std::unordered_set<std::string_view> ops = {
        "(", ")", ",", ".", "+", "-", "*", "/", "||", "=", "<>", "!=", "^=", "<", ">", "<=", ">=", "(+)"};
    return ops.count(t.text) > 0;
}

bool isIdentifier(const Token& t)
{
    if (t.unterminated) return false;
    if (t.is(TokenKind::QuotedIdentifier)) return t.text.size() > 2;
    return t.is(TokenKind::Word) && !forbiddenWord(t.upper());
}

[[noreturn]] void refuse(const QString& text)
{
    throw DataError(QString("Texto SQL não permitido: \"%1\"").arg(text));
}

// name ('.' name){0,2} starting at i; returns the index after it, or -1.
int qualifiedName(const std::vector<Token>& t, int i)
{
    const int n = int(t.size());
    if (i >= n || !isIdentifier(t[i])) return -1;
    ++i;
    for (int parts = 1; parts < 3 && i + 1 < n && t[i].isOp(".") && isIdentifier(t[i + 1]); ++parts) i += 2;
    return i;
}

void checkName(const std::vector<Token>& t, const QString& text)
{
    if (qualifiedName(t, 0) != int(t.size())) refuse(text);
}

void checkTableList(const std::vector<Token>& t, const QString& text)
{
    const int n = int(t.size());
    int i = 0;
    for (;;) {
        i = qualifiedName(t, i);
        if (i < 0) refuse(text);
        if (i < n && t[i].is(TokenKind::Word)) {   // an alias
            if (!isIdentifier(t[i])) refuse(text);
            ++i;
        }
        if (i == n) return;
        if (!t[i].isOp(",")) refuse(text);
        ++i;
    }
}

void checkExpression(const std::vector<Token>& t, const QString& text, bool parametersAllowed)
{
    int depth = 0;
    for (const Token& k : t) {
        if (k.unterminated) refuse(text);
        switch (k.kind) {
            case TokenKind::Word:
                if (forbiddenWord(k.upper())) refuse(text);
                break;
            case TokenKind::QuotedIdentifier:
            case TokenKind::String:
            case TokenKind::Number:
                break;
            case TokenKind::Parameter:
                if (!parametersAllowed) refuse(text);
                break;
            case TokenKind::Operator:
                if (!allowedOperator(k)) refuse(text);
                if (k.isOp("(")) ++depth;
                if (k.isOp(")") && --depth < 0) refuse(text);
                break;
            default:   // comments, "::"
                refuse(text);
        }
    }
    if (depth != 0) refuse(text);
}

}  // namespace

QString checkedSql(const QString& text, SqlFragment kind)
{
    const std::string utf8 = text.toStdString();
    std::vector<Token> all = sql::tokenize(utf8);
    std::vector<Token> t;
    for (const Token& k : all) {
        if (k.is(TokenKind::Comment)) refuse(text);
        if (!k.is(TokenKind::Space)) t.push_back(k);
    }
    if (t.empty()) refuse(text);
    switch (kind) {
        case SqlFragment::Name: checkName(t, text); break;
        case SqlFragment::TableList: checkTableList(t, text); break;
        case SqlFragment::SelectList: checkExpression(t, text, false); break;
        case SqlFragment::Condition: checkExpression(t, text, true); break;
    }
    return text;
}

QString SubstituiTexto(const QString& Texto, const QString& Antigo, const QString& Novo)
{
    if (Antigo.isEmpty()) return Texto;
    QString result;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = Texto.indexOf(Antigo, from, Qt::CaseSensitive);
        if (at < 0) break;
        result += QStringView(Texto).mid(from, at - from);
        result += Novo;
        from = at + Antigo.size();
    }
    result += QStringView(Texto).mid(from);
    return result;
}

void SubstituiTextoSQL(platform::data::Query& Query, const QString& Antigo, const QString& Novo)
{
    QStringList lines = Query.SQL.Lines();
    for (QString& line : lines) line = SubstituiTexto(line, Antigo, Novo);
    Query.SQL.SetLines(lines);
}

namespace {
// Lines as a string list reads them: breaks at CR LF, CR or LF; a final break ends the
// last line rather than starting an empty one.
QStringList splitLines(const QString& text)
{
    QStringList lines;
    QString cur;
    bool open = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == '\r' || c == '\n') {
            lines << cur;
            cur.clear();
            open = false;
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            cur += c;
            open = true;
        }
    }
    if (open) lines << cur;
    return lines;
}

// Trims blanks and control characters, as the original platform's Trim does.
QString trimControls(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= ' ') ++b;
    while (e > b && s[e - 1].unicode() <= ' ') --e;
    return s.mid(b, e - b);
}
}  // namespace

QString JuntaLinhas(const QString& Texto)
{
    QString result;
    for (const QString& line : splitLines(Texto)) result += trimControls(line) + ' ';
    return trimControls(result);
}

QStringList SeparaTexto(const QString& Texto, const QString& Separador)
{
    QString text = Texto;
    text.remove(QStringLiteral("\r\n"));
    text.remove('\r');
    text.remove('\n');
    QStringList parts;
    if (text.isEmpty()) return parts;
    QString cur;
    for (const QChar c : text) {
        if (Separador.contains(c)) {
            parts << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    parts << cur;
    return parts;
}

void AlternaSecoesSQL(platform::data::Query& Query, const QStringList& Secoes, bool Ativa)
{
    QString text = Query.SQL.Text();
    for (const QString& n : Secoes) {
        const QString active0 = "/*" + n + "(I)*/", active1 = "/*" + n + "(F)*/";
        const QString inactive0 = "/*" + n + "(R)", inactive1 = n + "(R)*/";
        const QString& start = Ativa ? inactive0 : active0;
        const QString& end = Ativa ? inactive1 : active1;
        const QString& newStart = Ativa ? active0 : inactive0;
        const QString& newEnd = Ativa ? active1 : inactive1;
        const QString colonFrom = Ativa ? QStringLiteral("::") : QStringLiteral(":");
        const QString colonTo = Ativa ? QStringLiteral(":") : QStringLiteral("::");
        for (;;) {
            const qsizetype ps = text.indexOf(start);
            if (ps < 0) break;
            // The end marker is sought from the start marker on: a stray end marker before
            // it would otherwise make the cut overlap and never finish.
            const qsizetype pe = text.indexOf(end, ps);
            if (pe < 0) break;
            const qsizetype stop = pe + end.size();
            QString section = text.mid(ps, stop - ps);
            section = SubstituiTexto(section, start, newStart);
            section = SubstituiTexto(section, end, newEnd);
            section = SubstituiTexto(section, colonFrom, colonTo);
            text = text.left(ps) + section + text.mid(stop);
        }
    }
    Query.SQL.SetText(text);
}

}  // namespace U_NORVA
