// Text routines of the global library: replacing, joining and splitting texts, optional
// SQL sections, and the check of the SQL fragments callers pass to the lookups.

#include "framework/U_NORVA.h"

#include "platform/data/Database.h"
#include "platform/data/Driver.h"
#include "platform/data/Errors.h"
#include "platform/data/Query.h"
#include "platform/data/SqlTokenizer.h"

#include <algorithm>
#include <string>
#include <unordered_set>

namespace U_NORVA {

using platform::data::DataError;
namespace sql = platform::data::sql;
using sql::Token;
using sql::TokenKind;

namespace {

// Words that would start another clause, a subquery or another statement, or that make
// the statement write (a sequence's NEXTVAL).
bool forbiddenWord(const std::string& upper)
{
    static const std::unordered_set<std::string> words = {
        "SELECT", "FROM", "WHERE", "UNION", "INTERSECT", "MINUS", "EXCEPT", "INSERT", "UPDATE",
        "DELETE", "MERGE", "INTO", "CREATE", "ALTER", "DROP", "TRUNCATE", "GRANT", "REVOKE",
        "EXECUTE", "BEGIN", "DECLARE", "COMMIT", "ROLLBACK", "SAVEPOINT", "GROUP", "ORDER",
        "HAVING", "CONNECT", "WITH", "RETURNING", "LOCK", "VALUES", "NEXTVAL", "CALL", "PRAGMA",
        "ATTACH", "DETACH", "LIMIT", "OFFSET", "FOR", "WINDOW"};
    return words.count(upper) > 0;
}

// Functions a criterion may call: the driver's Oracle functions and the aggregates, all of
// which only read.
bool readingFunction(const std::string& upper)
{
    static const std::unordered_set<std::string> names = {
        "NVL", "NVL2", "DECODE", "GREATEST", "LEAST", "TO_CHAR", "TO_DATE", "TO_NUMBER", "TRUNC",
        "ROUND", "ADD_MONTHS", "LAST_DAY", "MONTHS_BETWEEN", "NEXT_DAY", "EXTRACT", "LPAD", "RPAD",
        "SUBSTR", "INSTR", "LENGTH", "UPPER", "LOWER", "INITCAP", "TRIM", "LTRIM", "RTRIM",
        "REPLACE", "TRANSLATE", "CHR", "ASCII", "ABS", "MOD", "FLOOR", "CEIL", "SIGN", "BITAND", "CONCAT",
        "COALESCE", "NULLIF", "CAST", "POWER", "SQRT", "COUNT", "SUM", "AVG", "MIN", "MAX"};
    return names.count(upper) > 0;
}

// Server functions declared as only reading; every other routine may write (switch the
// session's company, regenerate taxes, advance a sequence) and is refused.
bool readingRoutine(const std::string& upper)
{
    static const char* const names[] = {
        "NORVA.PERMISSAO_EMPRESA",
        "NORVA.SO_NUMERO",
        "NORVA.PKG_NORVA.GET_EMPRESA",
        "NORVA.PKG_NORVA.GET_NO_INSERT",
        "NORVA.PKG_NORVA.GET_NO_UPDATE",
        "NORVA.PKG_NORVA.GET_NO_DELETE",
        "NORVA.PKG_ERRO.MENSAGEM_ERRO",
        "NORVA.PKG_ERRO.MENSAGEM_PKG",
        "NORVA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS",
        "NORVA_MAT.F_FATOR_CONVERSAO_COMPRA",
        "NORVA_MAT.PKG_CONTA_CORRENTE_ESTOQUE.QUANTIDADE_CONVERTIDA",
        "NORVA_MAT.PKG_ITEM_ENTRADA.CALCULA_BASE_DIF_ALIQUOTA",
        "NORVA_MAT.PKG_ITEM_ENTRADA.CALCULA_VALOR_DIF_ALIQUOTA",
        "NORVA_NFE.DESCRICAO_FORMA_EMISSAO",
        "NORVA_NFE.DESCRICAO_SITUACAO",
        "NORVA_NFE.DESCRICAO_SITUACAO_TELAS",
        "NORVA_VEN.PKG_PRODUTO_ORIGEM_COMBUSTIVEL.PRODUTO_TRIBUTACAO_MONOFASICA",
    };
    for (const char* n : names) {
        const std::string_view name(n);
        // The schema may be left out when the rest names one routine.
        if (name == upper) return true;
        const std::size_t dot = name.find('.');
        if (std::count(name.begin(), name.end(), '.') == 2 && name.substr(dot + 1) == upper) return true;
    }
    return false;
}

// Words that may stand before an opening parenthesis without calling anything.
bool operatorWord(const std::string& upper)
{
    static const std::unordered_set<std::string> words = {
        "AND", "OR", "NOT", "IN", "WHEN", "THEN", "ELSE", "CASE", "BETWEEN", "LIKE", "ESCAPE",
        "ANY", "ALL", "SOME", "EXISTS", "PRIOR", "DISTINCT", "IS", "END"};
    return words.count(upper) > 0;
}

// True when the module's connection would take the name for a server routine, which it
// calls even without parentheses.
bool namesRoutine(const std::string& upper)
{
    platform::data::Database* db = platform::data::Database::find(QStringLiteral("Data_Base"));
    platform::data::Connection* conn = db ? db->Handle() : nullptr;
    return conn && conn->routines().find(upper) != nullptr;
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
    const int n = int(t.size());
    // For each open parenthesis, the function it calls (empty for a plain group).
    std::vector<std::string> calls;
    for (int i = 0; i < n; ++i) {
        const Token& k = t[i];
        if (k.unterminated) refuse(text);
        switch (k.kind) {
            case TokenKind::Word:
            case TokenKind::QuotedIdentifier: {
                if (k.is(TokenKind::Word)) {
                    const std::string u = k.upper();
                    // EXTRACT(YEAR FROM d) and TRIM('x' FROM s) take FROM inside their own
                    // parentheses.
                    if (u == "FROM" && !calls.empty() && (calls.back() == "EXTRACT" || calls.back() == "TRIM"))
                        break;
                    if (forbiddenWord(u)) refuse(text);
                    // IN takes a list; "IN table" would read a table of its own.
                    if (u == "IN" && (i + 1 >= n || !t[i + 1].isOp("("))) refuse(text);
                    if (operatorWord(u)) break;
                }
                // A name, qualified or not.
                const int start = i;
                std::string name = k.identifier();
                while (i + 2 < n && t[i + 1].isOp(".")
                       && (t[i + 2].is(TokenKind::Word) || t[i + 2].is(TokenKind::QuotedIdentifier))
                       && !t[i + 2].unterminated) {
                    if (t[i + 2].is(TokenKind::Word) && forbiddenWord(t[i + 2].upper())) refuse(text);
                    name += '.' + t[i + 2].identifier();
                    i += 2;
                }
                const bool qualified = i > start;
                if (i + 1 < n && t[i + 1].isOp("(")) {
                    if (qualified ? !readingRoutine(name) : !readingFunction(name)) refuse(text);
                    calls.push_back(name);
                    ++i;
                } else if (qualified && !readingRoutine(name) && namesRoutine(name)) {
                    refuse(text);
                }
                break;
            }
            case TokenKind::String:
            case TokenKind::Number:
                break;
            case TokenKind::Parameter:
                if (!parametersAllowed) refuse(text);
                break;
            case TokenKind::Operator:
                if (!allowedOperator(k)) refuse(text);
                if (k.isOp("(")) calls.emplace_back();
                if (k.isOp(")")) {
                    if (calls.empty()) refuse(text);
                    calls.pop_back();
                }
                break;
            default:   // comments, "::"
                refuse(text);
        }
    }
    if (!calls.empty()) refuse(text);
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
