/*
 * Turns a statement written in Oracle's SQL into text SQLite accepts, together with what the
 * caller needs to run it: its kind, the parameter order, the kinds of the result columns.
 * rewrite() looks at the first word and sends queries and DML to Rewriter, DDL to DdlWriter, which
 * borrows a Rewriter, and PL/SQL blocks to BlockWriter, which produces a list of steps instead of
 * one text. Rewriter first indexes the tokens and marks additive chains and mixed-type
 * comparisons; only then does range() walk a token range and emit it, recursing into subqueries
 * and groups. State kept for a statement, such as the sequences already advanced, has to be reset
 * with newStatement() when one Rewriter serves several statements.
 */
#include "platform/data/drivers/sqlite/OracleRewriter.h"

#include "platform/data/Errors.h"
#include "platform/data/SqlTokenizer.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace platform::data::sqlite {

namespace {

using sql::Token;
using sql::TokenKind;
using sql::toUpper;

// A two-part name whose first part is in this set is stored in SQLite as one identifier with a dot
// inside it, so membership decides how tableName() and nameToken() quote. Entries are upper case,
// and the lookup does not fold case.
const std::unordered_set<std::string_view> kSchemas = {
    "NORVA", "NORVA_MAT", "NORVA_FIN", "NORVA_NFE", "NORVA_FIS", "NORVA_GER", "NORVA_VEN", "NORVA_PEC",
    "NORVA_PCP", "NORVA_RH", "NORVA_FRO", "NORVA_PDV", "NORVA_ACAD", "NORVA_COOP", "NORVA_MAN"};

// Words that end an operand or an alias: keywords of the statement's structure.
const std::unordered_set<std::string_view> kBoundary = {
    "SELECT", "FROM", "WHERE", "AND", "OR", "NOT", "WHEN", "THEN", "ELSE", "CASE", "END", "IN", "IS",
    "LIKE", "BETWEEN", "AS", "ON", "BY", "GROUP", "ORDER", "HAVING", "UNION", "ALL", "DISTINCT",
    "UNIQUE", "INTO", "VALUES", "SET", "JOIN", "LEFT", "RIGHT", "INNER", "OUTER", "FULL", "CROSS",
    "NATURAL", "EXISTS", "ESCAPE", "ASC", "DESC", "NULLS", "USING", "CONNECT", "START", "WITH",
    "INTERSECT", "MINUS", "EXCEPT", "UPDATE", "DELETE", "INSERT", "MERGE", "FOR", "LIMIT", "OVER",
    "PARTITION", "RETURNING", "RETURN", "PRIOR", "ANY", "SOME", "FETCH", "OFFSET", "WINDOW", "BEGIN",
    "DECLARE", "COMMIT", "ROLLBACK", "LOOP", "IF", "ELSIF", "EXCEPTION", "MODEL", "KEEP", "WITHIN"};

// Built-in SQL functions: a call of one of these is never a package routine.
const std::unordered_set<std::string_view> kSqlFunctions = {
    "NVL", "NVL2", "DECODE", "TO_CHAR", "TO_DATE", "TO_NUMBER", "TRUNC", "ROUND", "ADD_MONTHS",
    "LAST_DAY", "MONTHS_BETWEEN", "NEXT_DAY", "LPAD", "RPAD", "INSTR", "SUBSTR", "LENGTH", "UPPER",
    "LOWER", "INITCAP", "TRIM", "LTRIM", "RTRIM", "GREATEST", "LEAST", "ABS", "MOD", "FLOOR", "CEIL",
    "SIGN", "REPLACE", "TRANSLATE", "CHR", "ASCII", "COUNT", "SUM", "AVG", "MIN", "MAX", "COALESCE",
    "NULLIF", "CAST", "EXTRACT", "POWER", "SQRT", "EXP", "LN", "LOG", "BITAND", "ROW_NUMBER", "RANK",
    "DENSE_RANK", "LAG", "LEAD", "EXISTS", "IN", "CONCAT", "STDDEV", "VARIANCE"};

// This set and the two after it give kindOf() the result type of a call by name alone. The ORA_
// names are listed because selectListKinds() also reads SQL this rewriter has already written.
const std::unordered_set<std::string_view> kDateFunctions = {
    "TO_DATE", "ADD_MONTHS", "LAST_DAY", "NEXT_DAY", "SYSDATE", "NEW_TIME", "TO_TIMESTAMP", "ORA_SYSDATE"};
// Tested after the date set and before the number set; a name should be in one of the three at
// most, or the earlier set wins.
const std::unordered_set<std::string_view> kStringFunctions = {
    "TO_CHAR", "SUBSTR", "LPAD", "RPAD", "UPPER", "LOWER", "INITCAP", "TRIM", "LTRIM", "RTRIM",
    "REPLACE", "CHR", "TRANSLATE", "CONCAT", "ORA_CONCAT", "ORA_USER", "ORA_SESSIONTIMEZONE"};
// TRUNC, ROUND, NVL, MAX, DECODE, ORA_ADD and the like are left out on purpose: their type follows
// their arguments, and kindOf() works it out from those.
const std::unordered_set<std::string_view> kNumberFunctions = {
    "TO_NUMBER", "COUNT", "SUM", "AVG", "LENGTH", "INSTR", "ABS", "MOD", "FLOOR", "CEIL", "SIGN",
    "MONTHS_BETWEEN", "ASCII", "POWER", "SQRT", "BITAND", "EXTRACT", "ROW_NUMBER", "RANK", "DENSE_RANK",
    "ORA_NEXTVAL", "ORA_CURRVAL", "ORA_UID", "ORA_EXTRACT", "ORA_DIV", "ORA_MUL", "ORA_NUMBER"};

// Throws in place of returning, which lets functions such as blockEnd() end in a call to it
// without a return value. Code 0 marks messages that carry no Oracle error number.
[[noreturn]] void fail(const std::string& message, int code = 0)
{
    throw DatabaseError(QString::fromStdString(message), code);
}

// A quote inside the name is doubled, so a"b becomes "a""b". Dots are kept as they are: S.T comes
// out as the single identifier "S.T", not as a schema and a table.
std::string quoteIdent(std::string_view s)
{
    std::string r = "\"";
    for (char c : s) {
        if (c == '"') r += '"';
        r += c;
    }
    r += '"';
    return r;
}

// Separators go between the parts, none before the first or after the last; an empty list gives an
// empty string.
std::string joined(const std::vector<std::string>& parts, std::string_view sep)
{
    std::string r;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) r += sep;
        r += parts[i];
    }
    return r;
}

// Appends with one blank between pieces, none where SQL reads better without.
void append(std::string& out, const std::string& piece)
{
    // Tokens that vanish in the rewriting, such as (+) or a semicolon, come back as empty pieces
    // and must not leave a blank behind.
    if (piece.empty()) return;
    if (!out.empty()) {
        const char last = out.back();
        const char first = piece[0];
        // Looks at just two characters, the last one written and the first one to come. "("
        // follows a letter, digit or underscore without a blank, so COUNT and (x) join as
        // COUNT(x); WHERE and (a = 1) join as WHERE(a = 1), which SQL reads the same way.
        const bool tight = last == '(' || last == '.' || first == ')' || first == ',' || first == '.'
            || (first == '(' && (std::isalnum(static_cast<unsigned char>(last)) || last == '_'));
        if (!tight && last != ' ') out += ' ';
    }
    out += piece;
}

using ParamIndex = std::unordered_map<std::string, int>;   // upper-case name -> index

// A half-open span [b, e) of token indices, not of character positions. Rewriter::source() turns
// such a span back into text.
struct Range {
    int b = 0, e = 0;
    bool empty() const { return b >= e; }
};

// Holds the tokens of one text and the tables derived from them, all addressed by token index. It
// keeps a view of the text and references to the parameters and the context, so those three must
// outlive it.
class Rewriter {
public:
    Rewriter(std::string_view text, const ParamIndex& params, const RewriteContext& ctx)
        : text_(text), params_(params), ctx_(ctx), t_(sql::significantTokens(text))
    {
        // Kept as a signed int so that looking one or two tokens to the left of the first yields a
        // negative index, which word(), op() and isName() answer with false.
        n_ = int(t_.size());
        // Upper-case text for word tokens, empty for the rest. A quoted identifier such as "CASE"
        // therefore is not mistaken for the keyword when up_ is compared.
        up_.resize(t_.size());
        for (int i = 0; i < n_; ++i)
            if (t_[i].kind == TokenKind::Word) up_[i] = t_[i].upper();
        // match_ holds the partner index of a parenthesis or of a CASE / END pair, and -1 where
        // there is none. depth_ counts the parentheses open around a token; in "( a )" both
        // parentheses get 0 and a gets 1.
        match_.assign(t_.size(), -1);
        depth_.assign(t_.size(), 0);
        std::vector<int> parens;
        std::vector<std::pair<int, int>> cases;   // CASE index, paren depth
        for (int i = 0; i < n_; ++i) {
            depth_[i] = int(parens.size());
            if (t_[i].isOp("(")) {
                parens.push_back(i);
            } else if (t_[i].isOp(")")) {
                if (parens.empty()) fail("ORA-00907: missing left parenthesis\n" + firstLine(text), 907);
                // The pair is entered in both directions, because the scans to the right start
                // from "(" and those to the left from ")".
                match_[i] = parens.back();
                match_[parens.back()] = i;
                parens.pop_back();
                depth_[i] = int(parens.size());
            } else if (up_[i] == "CASE") {
                cases.emplace_back(i, int(parens.size()));
            } else if (up_[i] == "END" && !cases.empty() && cases.back().second == int(parens.size())) {
                // An END is paired only with a CASE opened at the same parenthesis depth. The END
                // of a PL/SQL block finds no open CASE and keeps -1, which is how operandEnd()
                // tells the end of a value from the end of a block.
                match_[i] = cases.back().first;
                match_[cases.back().first] = i;
                cases.pop_back();
            }
        }
        if (!parens.empty()) fail("ORA-00907: missing right parenthesis\n" + firstLine(text), 907);
        // Both passes jump over groups through match_, so they have to come after the loop and the
        // balance check. What they find is keyed by the first token concerned, and range() looks
        // it up there while emitting.
        findChains();
        findComparisons();
    }

    int size() const { return n_; }
    std::size_t checked(int i) const
    {
        // Tested on the signed value before the cast: a negative index would otherwise turn into a
        // huge one and slip past the lower bound.
        if (i < 0 || i >= n_) fail("ORA-00900: invalid SQL statement (incomplete)\n" + firstLine(text_), 900);
        return std::size_t(i);
    }
    // A statement cut short (a bare DROP or TRUNCATE) must not read past its last token.
    const Token& tok(int i) const { return t_[checked(i)]; }
    // Empty for tokens that are not words, and an error outside the statement, unlike word(),
    // which just answers false there.
    const std::string& upper(int i) const { return up_[checked(i)]; }
    // The partner of a parenthesis or CASE / END, else -1. After op(i, "(") has succeeded the
    // result is a real index, since the constructor refuses unbalanced parentheses.
    int match(int i) const { return match_[checked(i)]; }
    std::string_view text() const { return text_; }

    // The source text a token range covers.
    std::string_view source(int b, int e) const
    {
        // An empty range is answered before t_[b] is touched, because b may then be one past the
        // last token. The slice runs from the first token to the end of the last and keeps the
        // blanks and comments between them.
        if (b >= e) return {};
        const std::size_t from = t_[b].pos;
        const std::size_t to = t_[e - 1].pos + t_[e - 1].text.size();
        return text_.substr(from, to - from);
    }

    // An index outside the statement gives false instead of an error, so callers can look ahead
    // and behind freely. u has to be given in upper case.
    bool word(int i, std::string_view u) const { return i >= 0 && i < n_ && t_[i].kind == TokenKind::Word && up_[i] == u; }
    bool op(int i, std::string_view o) const
    {
        // The (+) marker is a single token and is recognised by its shape, longer than one
        // character and starting with "(", so blanks the tokenizer may have kept inside it do not
        // matter.
        if (i < 0 || i >= n_) return false;
        if (o == "(+)") return t_[i].kind == TokenKind::Operator && t_[i].text.size() > 1 && t_[i].text[0] == '(';
        return t_[i].isOp(o);
    }
    bool isName(int i) const
    {
        // Keywords count as names here, since one can follow a dot as a column name. Where a
        // keyword must end the name, isPlainName() is the test to use.
        return i >= 0 && i < n_ && (t_[i].kind == TokenKind::Word || t_[i].kind == TokenKind::QuotedIdentifier);
    }
    // Reads the index unchecked; isPlainName() calls it only after isName() has bounded the index.
    // A quoted identifier is not a boundary, whatever it spells.
    bool isBoundary(int i) const { return t_[i].kind == TokenKind::Word && kBoundary.count(up_[i]); }
    bool isPlainName(int i) const { return isName(i) && !isBoundary(i); }

    // Keeps the pointer and copies nothing, so the map must live as long as the rewriter is used.
    // Its values are parameter indices that continue after those of the statement's own
    // parameters.
    void setLocals(const std::unordered_map<std::string, int>* locals) { locals_ = locals; }
    // A block's statements share one rewriter: each takes its own NEXTVAL.
    void newStatement()
    {
        // The marks in chains_ and converted_ are kept: they belong to token positions of the
        // whole text, not to one statement.
        nextvalSeen_.clear();
        insertTargets_.clear();
        hintsRecorded_ = false;
        columnKinds.clear();
        columnKindsValid = true;
    }

    // ---- statements -----------------------------------------------------------------

    std::string statement(int b, int e)
    {
        // Handles the parts of UPDATE, DELETE and INSERT that need the target table, and passes
        // what is left to range(). A statement that starts with something else, a SELECT for
        // instance, goes to range() whole.
        std::string out;
        if (word(b, "UPDATE")) {
            int next;
            out = "UPDATE " + tableRef(b + 1, e, true, next);
            // Without SET directly after the target there are no assignments to pick apart, and
            // the rest is emitted as it comes.
            if (!word(next, "SET")) {
                append(out, range(next, e));
                return out;
            }
            // find() jumps over parentheses, so a WHERE inside a subquery being assigned does not
            // end the SET list.
            int where = find(next + 1, e, "WHERE");
            if (where < 0) where = e;
            // SQLite takes no qualifier on an assigned column: "SET t.a = 1" becomes "SET a = 1".
            const auto columns = tableColumns(b + 1, e);
            std::vector<std::string> sets;
            for (const Range& a : split(next + 1, where, ",")) {
                int k = a.b;
                while (isName(k) && op(k + 1, ".") && isName(k + 2)) k += 2;
                // By now k stands on the last part of the column name. The other branch takes the
                // forms without a plain "column = value", such as (a, b) = (SELECT ...).
                if (isName(k) && op(k + 1, "=") && k + 2 < a.e)
                    sets.push_back(std::string(tok(k).text) + " = " + written({k + 2, a.e}, kindIn(columns, tok(k).identifier())));
                else
                    sets.push_back(range(k, a.e));
            }
            append(out, "SET " + joined(sets, ", "));
            // With no WHERE the range is empty, and append() adds nothing.
            append(out, range(where, e));
            return out;
        }
        if (word(b, "DELETE")) {
            // Oracle lets FROM be left out: DELETE t becomes DELETE FROM t.
            int i = word(b + 1, "FROM") ? b + 2 : b + 1;
            int next;
            out = "DELETE FROM " + tableRef(i, e, true, next);
            append(out, range(next, e));
            return out;
        }
        if (word(b, "INSERT") && word(b + 1, "INTO") && isName(b + 2)) {
            int next;
            out = "INSERT INTO " + tableName(b + 2, e, next);
            const auto columns = tableColumns(b + 2, e);
            std::vector<ExprKind> targets;
            // A parenthesis after the table opens the column list, unless SELECT follows it, in
            // which case it holds the query itself.
            if (op(next, "(") && !word(next + 1, "SELECT")) {
                // targets collects the kinds of the columns in the order they are written, taking
                // the last token of an entry, so t.a is looked up as a.
                const int g = match(next);
                for (const Range& c : split(next + 1, g, ","))
                    targets.push_back(c.empty() ? ExprKind::Unknown : kindIn(columns, tok(c.e - 1).identifier()));
                append(out, range(next, g + 1));
                next = g + 1;
            } else {
                // With no column list the values go to the columns in declared order. For a table
                // with no known columns the list stays empty and nothing is converted.
                for (const auto& c : columns) targets.push_back(c.second);
            }
            // A query's items are reached only through range(), so their target kinds are left in
            // a member for selectList() to pick up.
            if (word(next, "SELECT") || (word(next, "WITH"))) insertTargets_ = targets;
            if (word(next, "VALUES") && op(next + 1, "(")) {
                const int g = match(next + 1);
                std::vector<std::string> values;
                const std::vector<Range> items = split(next + 2, g, ",");
                // Values beyond the known targets are written with kind Unknown, which leaves them
                // unconverted.
                for (std::size_t v = 0; v < items.size(); ++v)
                    values.push_back(written(items[v], v < targets.size() ? targets[v] : ExprKind::Unknown));
                append(out, "VALUES (" + joined(values, ", ") + ")");
                next = g + 1;
            }
            append(out, range(next, e));
            return out;
        }
        if (word(b, "MERGE")) fail("MERGE is not supported by the embedded database\n" + firstLine(text_));
        return range(b, e);
    }

    // The declared columns of the table named at i, empty for a view or an unknown name.
    std::vector<std::pair<std::string, ExprKind>> tableColumns(int i, int e) const
    {
        // A parenthesized target or an absent callback gives no columns, and kindIn() then answers
        // Unknown for whatever is asked.
        if (!isName(i) || !ctx_.tableColumns) return {};
        // The parts are joined with dots, so a schema-qualified table is asked for under the same
        // name it is stored by.
        const Name nm = name(i, e);
        return ctx_.tableColumns(joined(nm.parts, "."));
    }

    static ExprKind kindIn(const std::vector<std::pair<std::string, ExprKind>>& columns, const std::string& column)
    {
        // The searched name is folded to upper case and the list is not, so the list has to hold
        // upper-case names to match.
        for (const auto& c : columns)
            if (c.first == toUpper(column)) return c.second;
        return ExprKind::Unknown;
    }

    // A value written to a column. Into a NUMBER or DATE column a text is converted as
    // Oracle converts it, by the session's settings, or refused with Oracle's error:
    // SQLite would keep the text in the column.
    std::string written(const Range& r, ExprKind column)
    {
        std::string text = range(r.b, r.e);
        // Only NUMBER and DATE columns ask for a conversion; for text and unknown columns the
        // value goes in as written.
        if (column != ExprKind::Number && column != ExprKind::Date) return text;
        const ExprKind k = kindOf(r.b, r.e);
        // Nothing to convert when the value already has the column's kind, is NULL, or is a
        // subquery, whose result type kindOf() does not tell.
        if (k == column || word(r.b, "NULL") || word(r.b, "SELECT") || (op(r.b, "(") && word(r.b + 1, "SELECT")))
            return text;
        const char* function = column == ExprKind::Number ? "ORA_NUMBER" : "ORA_DATE";
        // "SET c = :p" reads as a comparison too: the value is converted once.
        if (auto w = converted_.find(r.b); w != converted_.end() && w->second.end == r.e &&
                                           std::string_view(w->second.function) == function)
            return text;
        // In the bare variant this notes the parameter in bareChecked as well as asking about it,
        // so the call must stay on the path where the conversion is dropped.
        if (bareParameter(r.b, r.e) >= 0) return text;
        // For a NUMBER column, SET QTD = '2,5' comes out as QTD = ORA_NUMBER('2,5').
        return std::string(function) + "(" + text + ")";
    }

    // In the variant written for bound numbers, dates and nulls, a conversion of a single
    // parameter is left out (it would pass such a value through unchanged); the parameter's
    // index is noted in bareChecked. -1 when [b, e) is not such a parameter.
    int bareParameter(int b, int e)
    {
        // Only a lone parameter token qualifies; :p + 1 is an expression and keeps its conversion.
        // Outside the bare variant the answer is -1 throughout.
        if (!bareParameters || e != b + 1 || tok(b).kind != TokenKind::Parameter) return -1;
        const auto it = params_.find(toUpper(tok(b).parameterName()));
        // An unbound name is left for token(), which raises the error for it.
        if (it == params_.end()) return -1;
        // A parameter used twice is listed once. The index is 0-based here, while SQLite's ?n
        // counts from 1.
        if (std::find(bareChecked.begin(), bareChecked.end(), it->second) == bareChecked.end())
            bareChecked.push_back(it->second);
        return it->second;
    }

    // Emits an expression or clause range, rewriting what it holds.
    std::string range(int b, int e)
    {
        // The tests run from the widest construct to the narrowest: a conversion wraps a whole
        // operand, a chain holds products, a product holds operands, and token() takes what
        // remains. Another order would, for example, write a * b out of a * b + c and lose the sum
        // around it.
        std::string out;
        for (int i = b; i < e;) {
            if (auto w = converted_.find(i); w != converted_.end() && w->second.end <= e && wrapping_ != i) {
                // In the bare variant the parameter is written as ?n without the function around
                // it.
                if (const int p = bareParameter(i, w->second.end); p >= 0) {
                    append(out, "?" + std::to_string(p + 1));
                    i = w->second.end;
                    continue;
                }
                // The inner range() starts at the same token and would find the same conversion
                // again; wrapping_ makes it pass. The former value is restored afterwards because
                // the operand may hold a subquery with conversions of its own.
                const int saved = std::exchange(wrapping_, i);
                append(out, std::string(w->second.function) + "(" + range(i, w->second.end) + ")");
                wrapping_ = saved;
                i = w->second.end;
                continue;
            }
            auto ch = chains_.find(i);
            if (ch != chains_.end() && ch->second.end <= e) {
                // chain() calls range() for its first term from this same token, but with an end
                // before the chain's own end. The test against e then fails, and the recursion
                // stops there.
                append(out, chain(ch->second));
                i = ch->second.end;
                continue;
            }
            if (word(i, "ORDER") && word(i + 1, "BY")) {
                int next;
                append(out, orderBy(i, e, next));
                i = next;
                continue;
            }
            // Comes after the chain test so that in a + b * c the product is taken as a term of
            // the sum.
            if (const int q = quotientEnd(i, e); q > 0) {
                append(out, quotient(i, q));
                i = q;
                continue;
            }
            if (word(i, "SELECT")) {
                // A SELECT reaches to the next UNION, INTERSECT, MINUS or EXCEPT at its own level,
                // or to the end of the range.
                int be = i + 1;
                while (be < e && !isCompoundOp(be)) be = skip(be);
                // True for a SELECT that follows a compound operator, with or without ALL.
                // Together with be < e it tells select() that a LIMIT cannot simply be put at its
                // end.
                const bool before = i > b && (isCompoundOp(i - 1) || (word(i - 1, "ALL") && word(i - 2, "UNION")));
                append(out, select(i, be, before || be < e));
                i = be;
                continue;
            }
            // token() moves i itself, by one token or past a whole group or call.
            append(out, token(i, e));
        }
        return out;
    }

    // ORDER BY at b, up to the end of its keys. Oracle sorts NULL as the largest value:
    // last going up, first going down; SQLite does the opposite. Every key without a
    // NULLS clause of its own gets Oracle's, after its direction (and any COLLATE).
    std::string orderBy(int b, int e, int& next)
    {
        // The window form OVER (... ORDER BY x) arrives here as well; there e is the closing
        // parenthesis, so the keys cannot run out of the window.
        int end = b + 2;
        while (end < e && !orderByEnd(end)) end = skip(end);
        std::vector<std::string> keys;
        for (const Range& k : split(b + 2, end, ",")) {
            // x is the end of the key proper and moves left as the suffixes are taken off, NULLS
            // FIRST or LAST first and then the direction, the reverse of the order they are
            // written in.
            int x = k.e;
            std::string nulls;
            if (x - k.b >= 3 && word(x - 2, "NULLS") && (word(x - 1, "FIRST") || word(x - 1, "LAST"))) {
                nulls = "NULLS " + upper(x - 1);
                x -= 2;
            }
            std::string direction;
            if (x - k.b >= 2 && (word(x - 1, "ASC") || word(x - 1, "DESC"))) {
                direction = upper(x - 1);
                --x;
            }
            if (x <= k.b) fail("ORA-00936: missing expression\n" + firstLine(text_), 936);
            // ORDER BY nome DESC, id becomes ORDER BY nome DESC NULLS FIRST, id NULLS LAST.
            if (nulls.empty()) nulls = direction == "DESC" ? "NULLS FIRST" : "NULLS LAST";
            std::string key = range(k.b, x);
            if (!direction.empty()) key += " " + direction;
            keys.push_back(key + " " + nulls);
        }
        // split() gives no items for an empty range, so ORDER BY with nothing after it ends here,
        // while a trailing comma is caught inside the loop.
        if (keys.empty()) fail("ORA-00936: missing expression\n" + firstLine(text_), 936);
        next = end;
        return "ORDER BY " + joined(keys, ", ");
    }

    // What ends the keys of an ORDER BY: a window frame, LIMIT, FOR UPDATE, a compound.
    bool orderByEnd(int i) const
    {
        // ROWS, RANGE and GROUPS can also be column names. They open a window frame only when
        // followed by BETWEEN, UNBOUNDED, CURRENT, a number or a parameter.
        if (word(i, "ROWS") || word(i, "RANGE") || word(i, "GROUPS")) {
            const int k = i + 1;
            return word(k, "BETWEEN") || word(k, "UNBOUNDED") || word(k, "CURRENT")
                || (k < n_ && (tok(k).kind == TokenKind::Number || tok(k).kind == TokenKind::Parameter));
        }
        return op(i, ";") || word(i, "LIMIT") || word(i, "OFFSET") || word(i, "FETCH") || word(i, "FOR")
            || isCompoundOp(i);
    }

    // The end of the multiplicative term starting at i when it multiplies or divides, else -1.
    int quotientEnd(int i, int e) const
    {
        if (tok(i).kind == TokenKind::Operator && !op(i, "(")) return -1;   // a sign belongs to what precedes
        // Walks operand by operand. With a * b + c it stops at the plus sign and returns its
        // index; a single operand gives no product and -1.
        int k = operandEndRight(i);
        bool product = false;
        while (k > 0 && k < e && (op(k, "*") || op(k, "/"))) {
            product = true;
            k = operandEndRight(k + 1);
        }
        // A term that would run past e belongs to a wider expression and is refused. The same test
        // is what lets quotient() pass one operand back to range() without coming here again for
        // it.
        return product && k > 0 && k <= e ? k : -1;
    }

    // a / b becomes ORA_DIV(a, b): decimal division, and ORA-01476 for a zero divisor,
    // where SQLite would give NULL; a * b becomes ORA_MUL(a, b), decimal to 15 digits.
    // Left to right: a * b / c is ORA_DIV(ORA_MUL(a, b), c).
    std::string quotient(int b, int e)
    {
        // b and e must be the bounds that quotientEnd() accepted: that guarantees an operand after
        // each operator, so operandEndRight() does not answer -1 inside the loop.
        int k = operandEndRight(b);
        std::string acc = range(b, k);
        while (k < e) {
            const int next = operandEndRight(k + 1);
            const std::string factor = range(k + 1, next);
            // The result so far becomes the first argument of the next call, which keeps the
            // left-to-right order.
            acc = (op(k, "/") ? "ORA_DIV(" : "ORA_MUL(") + acc + ", " + factor + ")";
            k = next;
        }
        return acc;
    }

    // ---- types of expressions ---------------------------------------------------------

    ExprKind kindOf(int b, int e)
    {
        // Infers the type of an expression without emitting it. Unknown is a valid answer and
        // means that callers add no conversion on this side.
        if (b >= e) return ExprKind::Unknown;
        // Strips parentheses only when the first one closes at the very end; (a) + (b) starts with
        // one too but is a sum.
        if (op(b, "(") && match(b) == e - 1) {
            if (word(b + 1, "SELECT")) return ExprKind::Unknown;
            return kindOf(b + 1, e - 1);
        }
        // Additive level: || gives text; + and - combine dates and numbers.
        std::vector<int> ops;
        bool mult = false;
        for (int i = b; i < e; i = skip(i)) {
            // Concatenation decides at once: whatever stands on the other side, the result is a
            // text.
            if (op(i, "||")) return ExprKind::String;
            // A sign counts as an operator only after something that can end an operand, so the
            // minus in x * -1 is not taken for a subtraction.
            if ((op(i, "+") || op(i, "-")) && i > b && operandEnd(i - 1)) ops.push_back(i);
            if ((op(i, "*") || op(i, "/")) && i > b) mult = true;
        }
        if (!ops.empty()) {
            // Folds the terms from the left. SYSDATE - 1 is Date and Number, hence Date; SYSDATE -
            // DT, with two dates, is Number, and adding 1 to that stays Number.
            ExprKind k = kindOf(b, ops[0]);
            for (std::size_t j = 0; j < ops.size(); ++j) {
                const int te = j + 1 < ops.size() ? ops[j + 1] : e;
                const ExprKind kt = kindOf(ops[j] + 1, te);
                if (op(ops[j], "+")) k = (k == ExprKind::Date || kt == ExprKind::Date) ? ExprKind::Date : ExprKind::Number;
                else k = (k == ExprKind::Date && kt != ExprKind::Date) ? ExprKind::Date : ExprKind::Number;
            }
            return k;
        }
        // Reached only without additive operators, since a date plus a product is still a date and
        // must be settled above.
        if (mult) return ExprKind::Number;
        if (op(b, "-") || op(b, "+")) return kindOf(b + 1, e);
        const Token& t = tok(b);
        if (e - b == 1) {
            if (t.kind == TokenKind::Number) return ExprKind::Number;
            // The empty text is NULL in Oracle and has no type of its own.
            if (t.kind == TokenKind::String) return t.text == "''" ? ExprKind::Unknown : ExprKind::String;
            if (t.kind == TokenKind::Parameter) return ExprKind::Unknown;
            if (t.kind == TokenKind::Word) {
                const std::string& u = up_[b];
                if (u == "SYSDATE" || u == "SYSTIMESTAMP" || u == "CURRENT_DATE" || u == "CURRENT_TIMESTAMP")
                    return ExprKind::Date;
                if (u == "USER" || u == "SESSIONTIMEZONE") return ExprKind::String;
                if (u == "UID" || u == "ROWNUM") return ExprKind::Number;
                if (u == "NULL") return ExprKind::Unknown;
            }
        }
        // The literals DATE '...' and TIMESTAMP '...' are two tokens, a word and a string.
        if ((word(b, "DATE") || word(b, "TIMESTAMP")) && e - b == 2 && tok(b + 1).kind == TokenKind::String)
            return ExprKind::Date;
        if (word(b, "CASE") && match(b) == e - 1) {
            // The first THEN branch stands for the whole CASE; the walk jumps over a nested CASE
            // by its END.
            for (int i = b + 1; i < e - 1; i = skip(i)) {
                if (word(i, "THEN")) {
                    int j = i + 1;
                    while (j < e - 1 && !word(j, "WHEN") && !word(j, "ELSE")) j = skip(j);
                    return kindOf(i + 1, j);
                }
            }
            return ExprKind::Unknown;
        }
        // A name, possibly dotted, possibly called.
        if (!isName(b)) return ExprKind::Unknown;
        int j = b + 1;
        while (op(j, ".") && isName(j + 1)) j += 2;
        // For a.b.c this is c. Only the last part is passed to the callbacks, and isDateColumn is
        // asked before columnKind.
        const std::string last = tok(j - 1).identifier();
        if (j == e) {
            if (last == "NEXTVAL" || last == "CURRVAL") return ExprKind::Number;
            if (ctx_.isDateColumn && ctx_.isDateColumn(last)) return ExprKind::Date;
            return ctx_.columnKind ? ctx_.columnKind(last) : ExprKind::Unknown;
        }
        // Refused here are calls followed by something more, such as OVER (...), and dotted calls,
        // whose result type is not known.
        if (!op(j, "(") || match(j) != e - 1 || j > b + 1) return ExprKind::Unknown;
        const std::vector<Range> args = split(j + 1, e - 1, ",");
        // Works the type out on demand; an argument the call does not have is Unknown.
        auto argKind = [&](std::size_t k) { return k < args.size() ? kindOf(args[k].b, args[k].e) : ExprKind::Unknown; };
        if (kDateFunctions.count(last)) return ExprKind::Date;
        if (kStringFunctions.count(last)) return ExprKind::String;
        if (kNumberFunctions.count(last)) return ExprKind::Number;
        // A text as second argument is a date unit, as in TRUNC(d, 'MM'), and makes the result a
        // date even when the type of d is unknown. Otherwise the first argument decides.
        if (last == "TRUNC" || last == "ROUND") {
            if (args.size() >= 2 && tok(args[1].b).kind == TokenKind::String) return ExprKind::Date;
            return argKind(0) == ExprKind::Date ? ExprKind::Date : ExprKind::Number;
        }
        // The first argument with a known type decides: NVL(NULL, 5) is a number.
        if (last == "NVL" || last == "COALESCE" || last == "GREATEST" || last == "LEAST" || last == "MAX" || last == "MIN") {
            for (std::size_t k = 0; k < args.size(); ++k)
                if (ExprKind ak = argKind(k); ak != ExprKind::Unknown) return ak;
            return ExprKind::Unknown;
        }
        // The first argument of NVL2 is the one tested for null; the result is one of the other
        // two.
        if (last == "NVL2") return argKind(1) != ExprKind::Unknown ? argKind(1) : argKind(2);
        // A view's definition as this rewriter wrote it.
        if (last == "ORA_ADD") return argKind(0) == ExprKind::Date || argKind(1) == ExprKind::Date ? ExprKind::Date : ExprKind::Number;
        // Same rule as for an unwritten subtraction: a date less a date is a number, a date less
        // something else is a date.
        if (last == "ORA_SUB")
            return argKind(0) == ExprKind::Date && argKind(1) != ExprKind::Date ? ExprKind::Date : ExprKind::Number;
        if (last == "ORA_DATE") return ExprKind::Date;
        // In DECODE(x, search, result, ...) the first result is the third argument.
        if (last == "DECODE") return argKind(2);
        return ExprKind::Unknown;
    }

    // Items of a comma (or other separator) list at the level of b.
    std::vector<Range> split(int b, int e, std::string_view sep) const
    {
        // An empty range gives no items, but once there is a separator the empty places count:
        // "a,,b" gives three ranges and "a," two. Callers therefore test empty() on the items.
        std::vector<Range> out;
        int start = b;
        for (int i = b; i < e; i = skip(i)) {
            if (op(i, sep)) {
                out.push_back({start, i});
                start = i + 1;
            }
        }
        if (start < e || !out.empty()) out.push_back({start, e});
        return out;
    }

    // The index after the token at i, jumping over a parenthesized group or a CASE ... END.
    int skip(int i) const
    {
        // The match has to lie ahead, so a CASE without its END is stepped over as a single word.
        // Either way the index grows, which the loops built on skip() rely on to end.
        if ((op(i, "(") || word(i, "CASE")) && match(i) > i) return match(i) + 1;
        return i + 1;
    }

    int find(int b, int e, std::string_view w) const
    {
        // Finds the word at the level of b only; one inside parentheses or a CASE is jumped over.
        // Returns -1 when there is none.
        for (int i = b; i < e; i = skip(i))
            if (word(i, w)) return i;
        return -1;
    }

    // ---- names ---------------------------------------------------------------------------

    struct Name {
        // Joined with dots these parts form the key under which tables, routines and sequences are
        // looked up.
        std::vector<std::string> parts;   // upper-case unless quoted
        int end = 0;
        // Set only for two parts or more, so a lone table or column that happens to be spelled
        // like a schema is not taken for one.
        bool schema = false;
    };

    Name name(int i, int e) const
    {
        Name nm;
        nm.parts.push_back(tok(i).identifier());
        int j = i + 1;
        // A dot is consumed only with a name after it: for t.* the parts are just t, and end stays
        // on the dot.
        while (j + 1 < e && op(j, ".") && isName(j + 1)) {
            nm.parts.push_back(tok(j + 1).identifier());
            j += 2;
        }
        nm.end = j;
        // Only the first part is compared with kSchemas.
        nm.schema = nm.parts.size() >= 2 && kSchemas.count(nm.parts[0]);
        return nm;
    }

    // A table name as stored: "NORVA_MAT.NOTA_ENTRADA" for a name in one of the schemas.
    std::string tableName(int i, int e, int& next, std::string* implicitAlias = nullptr) const
    {
        // next receives the index after the name. implicitAlias is filled only when the schema
        // form is used, so the caller can tell the two cases apart by its being empty.
        Name nm = name(i, e);
        next = nm.end;
        if (nm.schema && nm.parts.size() == 2) {
            if (implicitAlias) *implicitAlias = nm.parts[1];
            return quoteIdent(nm.parts[0] + "." + nm.parts[1]);
        }
        // Other names keep the spelling and quotes of the source.
        return std::string(source(i, nm.end));
    }

    // One table reference of a FROM clause or an UPDATE / DELETE target, with its alias.
    // A schema-qualified table gets its own name as alias, so that "NOTA_ENTRADA.COL" and
    // "NORVA_MAT.NOTA_ENTRADA.COL" keep resolving.
    std::string tableRef(int i, int e, bool needAs, int& next, std::string* key = nullptr)
    {
        // key returns the name by which conditions refer to this item: its alias, or else the
        // table's own name. It stays empty for a subquery without an alias, a case select() tests
        // for.
        std::string out, schemaAlias, ownKey;
        int j;
        if (op(i, "(")) {
            out = "(" + range(i + 1, match(i)) + ")";
            j = match(i) + 1;
        } else if (isName(i)) {
            out = tableName(i, e, j, &schemaAlias);
            // In a qualified name the last part is the table.
            ownKey = schemaAlias.empty() ? name(i, e).parts.back() : schemaAlias;
            if (op(j, "@")) {
                // A database link: its attached database's table, else the local one stands in.
                ++j;
                if (j < e && isName(j)) {
                    // A link that is attached becomes a database prefix in front of the table
                    // name; for other links the prefix is left off.
                    if (ctx_.linkAttached && ctx_.linkAttached(tok(j).identifier())) out = quoteIdent(tok(j).identifier()) + "." + out;
                    // The link's name with its domain ("LINK.EMPRESA.COM"); the alias after it stays.
                    ++j;
                    while (j + 1 < e && op(j, ".") && isName(j + 1)) j += 2;
                }
            }
        } else {
            fail("ORA-00903: invalid table name\n" + firstLine(text_), 903);
        }
        // SQLite accepts an alias on an UPDATE or DELETE target only with AS, while in FROM a
        // blank is enough.
        const char* sep = needAs ? " AS " : " ";
        // The statement's own AS is stepped over, because sep puts it back where it is needed.
        if (word(j, "AS") && isName(j + 1)) ++j;
        // Structural words such as SET, WHERE or LEFT are boundaries, not plain names, so they are
        // not swallowed as aliases.
        if (j < e && isPlainName(j)) {
            out += sep + std::string(tok(j).text);
            ownKey = tok(j).identifier();
            ++j;
        } else if (!schemaAlias.empty()) {
            out += sep + quoteIdent(schemaAlias);
        }
        if (key) *key = ownKey;
        next = j;
        return out;
    }

private:
    // One run of + - || at a single level, as token positions. ops holds at least one operator, in
    // ascending order; products stay inside the terms between them.
    struct Chain {
        int start = 0, end = 0;
        std::vector<int> ops;   // the additive operators (+ - ||) between the terms
    };

    bool isCompoundOp(int i) const
    {
        return word(i, "UNION") || word(i, "INTERSECT") || word(i, "MINUS") || word(i, "EXCEPT");
    }

    bool operandEnd(int i) const
    {
        // Tells a binary sign from a unary one: in a - 1 the token before the minus ends an
        // operand, in = -1 it does not.
        if (i < 0 || i >= n_) return false;
        const Token& t = tok(i);
        switch (t.kind) {
        case TokenKind::Number:
        case TokenKind::String:
        case TokenKind::Parameter:
        case TokenKind::QuotedIdentifier: return true;
        // A keyword does not end an operand, except the END of a CASE, which has a partner in
        // match_.
        case TokenKind::Word: return !isBoundary(i) || (up_[i] == "END" && match(i) >= 0);
        case TokenKind::Operator: return t.text == ")" || op(i, "(+)");
        default: return false;
        }
    }

    // The operators that can tie a term to its neighbours. Products extend a chain found by
    // findChains() but are not listed in its ops.
    bool arithmetic(int i) const { return op(i, "+") || op(i, "-") || op(i, "*") || op(i, "/") || op(i, "||"); }
    bool additive(int i) const { return op(i, "+") || op(i, "-") || op(i, "||"); }

    int nameStartLeft(int q) const
    {
        while (q - 2 >= 0 && op(q - 1, ".") && isName(q - 2)) q -= 2;
        return q;
    }

    // The first token of the operand that ends at j, or -1.
    int operandStartLeft(int j) const
    {
        // Mirror of operandEndRight(); the two have to accept the same operands, or a chain would
        // start and end at different levels.
        if (j < 0) return -1;
        if (op(j, "(+)")) return operandStartLeft(j - 1);
        if (op(j, ")")) {
            int o = match(j);
            int q = o - 1;
            // In SUM(x) OVER (...) the parenthesis at j closes the window. The operand starts
            // before that, at the function, so the search jumps to the parentheses of its
            // arguments.
            if (word(q, "OVER") && op(q - 1, ")")) {
                o = match(q - 1);
                q = o - 1;
            }
            // Adds the function name with its qualifiers. A keyword in front, as in x IN (1, 2),
            // is no plain name, and the operand is then just the group.
            if (q >= 0 && isPlainName(q)) o = nameStartLeft(q);
            return o;
        }
        if (word(j, "END") && match(j) >= 0) return match(j);
        const Token& t = tok(j);
        // The word DATE or TIMESTAMP in front belongs to the literal.
        if (t.kind == TokenKind::String) return (word(j - 1, "DATE") || word(j - 1, "TIMESTAMP")) ? j - 1 : j;
        if (t.kind == TokenKind::Number || t.kind == TokenKind::Parameter) return j;
        if (isPlainName(j)) return nameStartLeft(j);
        return -1;
    }

    // The index after the operand starting at j, or -1.
    int operandEndRight(int j) const
    {
        while (op(j, "-") || op(j, "+")) ++j;
        // Leading signs have been passed, so -a counts as one operand.
        if (j >= n_) return -1;
        if (op(j, "(")) return match(j) + 1;
        if (word(j, "CASE") && match(j) > j) return match(j) + 1;
        const Token& t = tok(j);
        if ((word(j, "DATE") || word(j, "TIMESTAMP")) && j + 1 < n_ && tok(j + 1).kind == TokenKind::String) return j + 2;
        if (t.kind == TokenKind::Number || t.kind == TokenKind::Parameter || t.kind == TokenKind::String) return j + 1;
        // A keyword or an operator cannot start an operand; -1 tells the caller to leave the
        // expression alone.
        if (!isPlainName(j)) return -1;
        int r = j + 1;
        while (op(r, ".") && isName(r + 1)) r += 2;
        // After the name come, in this order and each optional, the call's arguments, an OVER
        // window and the (+) marker.
        if (op(r, "(")) r = match(r) + 1;
        if (word(r, "OVER") && op(r + 1, "(")) r = match(r + 1) + 1;
        if (op(r, "(+)")) ++r;
        return r;
    }

    // Finds, for every || and binary + or -, the whole additive expression around it, so
    // that || becomes one NULL-skipping concatenation and + and - decimal sums, all in
    // Oracle's left-to-right order.
    void findChains()
    {
        // Operators already placed in a chain are marked, so a chain of several operators is built
        // once, from the first of them reached.
        std::vector<char> done(t_.size(), 0);
        for (int k = 0; k < n_; ++k) {
            const bool binary = op(k, "||") || ((op(k, "+") || op(k, "-")) && operandEnd(k - 1));
            if (!binary || done[k]) continue;
            Chain c;
            std::vector<int> left;
            int j = k - 1, start = -1;
            bool ok = true;
            while (true) {
                int os = operandStartLeft(j);
                if (os < 0) {
                    ok = false;
                    break;
                }
                int p = os - 1;
                while ((op(p, "-") || op(p, "+")) && !operandEnd(p - 1)) os = p--;
                start = os;
                // The scan goes on through * and / as well, so that the chain covers whole
                // products, but records only the additive operators. In a + b * c - d these are
                // the plus and the minus, and b * c is the middle term.
                if (p >= 0 && arithmetic(p) && operandEnd(p - 1)) {
                    if (additive(p)) left.push_back(p);
                    j = p - 1;
                    continue;
                }
                break;
            }
            // An operand that cannot be bounded gives no chain; the operator is then copied by
            // token() as it stands.
            if (!ok) continue;
            std::vector<int> right{k};
            int e = k + 1;
            while (true) {
                int oe = operandEndRight(e);
                if (oe < 0) {
                    ok = false;
                    break;
                }
                e = oe;
                if (e < n_ && arithmetic(e)) {
                    if (additive(e)) right.push_back(e);
                    ++e;
                    continue;
                }
                break;
            }
            if (!ok) continue;
            // The left-hand operators were collected from right to left.
            std::reverse(left.begin(), left.end());
            c.start = start;
            c.end = e;
            c.ops = left;
            c.ops.insert(c.ops.end(), right.begin(), right.end());
            for (int o : c.ops) done[o] = 1;
            // Nested chains do not share a key: for (a + b) + c the outer one starts at the
            // parenthesis and the inner one at a.
            chains_[c.start] = c;
        }
    }

    bool comparison(int i) const
    {
        // LIKE, IN and BETWEEN are not among these, so their operands get no conversion from
        // findComparisons().
        return op(i, "=") || op(i, "<>") || op(i, "!=") || op(i, "^=") || op(i, "<") || op(i, ">") || op(i, "<=")
            || op(i, ">=");
    }

    // Oracle compares a text with a number as numbers, and a text that is not one raises
    // ORA-01722; SQLite would compare them as texts or leave them unequal. Where one side
    // is a number and the other a text, the text side becomes ORA_NUMBER(text); against a
    // date, ORA_DATE(text). Only single operands are looked at: a side with || or
    // arithmetic next to it is left.
    void findComparisons()
    {
        for (int k = 1; k + 1 < n_; ++k) {
            if (!comparison(k) || !operandEnd(k - 1)) continue;
            int ls = operandStartLeft(k - 1);
            if (ls < 0) continue;
            // Takes in a sign in front of the left operand, as in -1 = x, if that sign is not
            // itself a subtraction.
            if ((op(ls - 1, "-") || op(ls - 1, "+")) && !operandEnd(ls - 2)) --ls;
            if (ls > 0 && (arithmetic(ls - 1) || op(ls - 1, "."))) continue;
            const int re = operandEndRight(k + 1);
            // The right-hand side must be a single operand too. An arithmetic operator after it
            // means that only a part of the expression was measured.
            if (re < 0 || (re < n_ && (arithmetic(re) || op(re, ".") || op(re, "(")))) continue;
            const ExprKind left = kindOf(ls, k), right = kindOf(k + 1, re);
            // A null result means that the other side calls for no conversion, which covers texts
            // and unknown kinds.
            auto function = [](ExprKind other) {
                return other == ExprKind::Number ? "ORA_NUMBER" : other == ExprKind::Date ? "ORA_DATE" : nullptr;
            };
            // A parameter is a text or not only once bound: against a number or a date it is
            // converted too, which passes a bound number or date through unchanged.
            auto text = [&](ExprKind kind, int from, int to) {
                return kind == ExprKind::String || (to - from == 1 && tok(from).kind == TokenKind::Parameter);
            };
            // At most one side is converted. With QTD a number column, QTD = '5' marks the token
            // '5' for ORA_NUMBER, and range() writes the call when it gets there.
            if (text(left, ls, k) && function(right)) converted_[ls] = {k, function(right)};
            else if (text(right, k + 1, re) && function(left)) converted_[k + 1] = {re, function(left)};
        }
    }

    std::string chain(const Chain& c)
    {
        // The range ends before the first operator, short of the chain's own end, so range() does
        // not find this chain again.
        std::string acc = range(c.start, c.ops[0]);
        std::vector<std::string> parts;
        // A run of || is gathered in parts and becomes a single ORA_CONCAT when a + or - or the
        // end is reached. For 'a' || b + 1 || c the result is ORA_CONCAT(ORA_ADD(ORA_CONCAT('a',
        // b), 1), c).
        auto flush = [&] {
            if (!parts.empty()) {
                acc = "ORA_CONCAT(" + joined(parts, ", ") + ")";
                parts.clear();
            }
        };
        for (std::size_t i = 0; i < c.ops.size(); ++i) {
            const int te = i + 1 < c.ops.size() ? c.ops[i + 1] : c.end;
            std::string term = range(c.ops[i] + 1, te);
            if (op(c.ops[i], "||")) {
                // The value accumulated so far is the first piece of a new run.
                if (parts.empty()) parts.push_back(acc);
                parts.push_back(term);
            } else {
                // Must come before acc is used below: the pending pieces are its left operand.
                flush();
                // Day arithmetic keeps the double's precision: SYSDATE + 1 - SYSDATE is 1.
                if (kindOf(c.start, c.ops[i]) == ExprKind::Date || kindOf(c.ops[i] + 1, te) == ExprKind::Date)
                    acc = "(" + acc + " " + std::string(tok(c.ops[i]).text) + " " + term + ")";
                else
                    acc = (op(c.ops[i], "+") ? "ORA_ADD(" : "ORA_SUB(") + acc + ", " + term + ")";
            }
        }
        flush();
        return acc;
    }

    // ---- single tokens ---------------------------------------------------------------------

    std::string token(int& i, int e)
    {
        // Emits one token, or a whole group, name or call, and leaves i after what it used up.
        const Token& t = tok(i);
        switch (t.kind) {
        case TokenKind::Parameter: {
            auto it = params_.find(toUpper(t.parameterName()));
            ++i;
            // Parameters are numbered by name, so one name used in two places gives the same ?n
            // twice and is bound once.
            if (it == params_.end()) fail("ORA-01008: not all variables bound: " + t.parameterName(), 1008);
            return "?" + std::to_string(it->second + 1);
        }
        case TokenKind::LiteralColon: ++i; return ":";
        case TokenKind::String: {
            ++i;
            if (t.unterminated) fail("ORA-01756: quoted string not properly terminated\n" + firstLine(text_), 1756);
            // Oracle treats the empty text as NULL; SQLite would keep the two apart.
            if (t.text == "''") return "NULL";
            const char c0 = t.text[0];
            // A literal that does not begin with a plain quote, such as q'[...]', is reduced to
            // its value and quoted again in the common form.
            if (c0 != '\'') {
                const std::string v = t.stringValue();
                return v.empty() ? "NULL" : sql::quoteString(v);
            }
            return std::string(t.text);
        }
        case TokenKind::Number: ++i; return std::string(t.text);
        case TokenKind::Word:
        case TokenKind::QuotedIdentifier: return nameToken(i, e);
        default: break;
        }
        if (t.isOp("(")) {
            // The parentheses are written here and only the inside goes through range(), so the
            // search for chains and products starts anew within the group.
            const int g = match(i);
            std::string s = "(" + range(i + 1, g) + ")";
            i = g + 1;
            return s;
        }
        ++i;
        if (op(i - 1, "(+)")) {
            // fromClause() sets the flag while it writes an ON condition, where the join already
            // says what the marker meant. Elsewhere the marker is an error.
            if (allowOuterMarker_) return {};
            fail("The outer join operator (+) is supported only as FROM a, b WHERE a.x = b.y(+)\n"
                 + firstLine(text_));
        }
        // Reached for a division that quotientEnd() did not take; the factor 1.0 keeps SQLite from
        // dividing two integers as integers.
        if (t.text == "/") return "* 1.0 /";   // Oracle divides in decimal: 5 / 2 is 2.5
        if (t.text == "^=") return "!=";
        if (t.text == ";") return {};
        return std::string(t.text);
    }

    bool pseudoColumn(int i) const
    {
        // A word beside a dot is part of a qualified name, and one before a parenthesis is a call:
        // t.USER stays a column while USER alone becomes ORA_USER().
        return !op(i - 1, ".") && !op(i + 1, ".") && !op(i + 1, "(");
    }

    std::string nameToken(int& i, int e)
    {
        if (tok(i).kind == TokenKind::Word) {
            const std::string& u = up_[i];
            if (op(i + 1, "=>")) {   // named notation: the arguments are taken in the order written
                i += 2;
                return {};
            }
            // Tested before the pseudo-columns, so a local variable that carries the name of one
            // takes precedence.
            if (locals_ && pseudoColumn(i)) {
                auto it = locals_->find(u);
                if (it != locals_->end()) {
                    ++i;
                    return "?" + std::to_string(it->second + 1);
                }
            }
            if (pseudoColumn(i)) {
                if (u == "SYSDATE" || u == "SYSTIMESTAMP" || u == "CURRENT_DATE" || u == "CURRENT_TIMESTAMP"
                    || u == "LOCALTIMESTAMP") {
                    ++i;
                    return "ORA_SYSDATE()";
                }
                if (u == "USER") { ++i; return "ORA_USER()"; }
                if (u == "SESSIONTIMEZONE") { ++i; return "ORA_SESSIONTIMEZONE()"; }
                if (u == "UID") { ++i; return "ORA_UID()"; }
                // This serves ROWNUM as a value. A ROWNUM condition that rownumLimit() recognises
                // is taken out of the WHERE beforehand and does not arrive here.
                if (u == "ROWNUM") { ++i; return "ROW_NUMBER() OVER ()"; }
            }
            if (u == "MINUS") { ++i; return "EXCEPT"; }
            if ((u == "DATE" || u == "TIMESTAMP") && i + 1 < e && tok(i + 1).kind == TokenKind::String) {
                std::string v = tok(i + 1).stringValue();
                i += 2;
                if (u == "DATE") return "TO_DATE(" + sql::quoteString(v) + ", 'YYYY-MM-DD')";
                // Fractions of a second are cut off, because the mask below ends at the seconds:
                // '2026-02-01 10:00:00.5' is read as 10:00:00.
                if (auto dot = v.find('.'); dot != std::string::npos) v.resize(dot);
                return "TO_DATE(" + sql::quoteString(v) + ", 'YYYY-MM-DD HH24:MI:SS')";
            }
            if (op(i + 1, "(")) {
                if (u == "TRIM") return trimCall(i);
                if (u == "EXTRACT") return extractCall(i);
                if (u == "CAST") return castCall(i);
                // After a dot the word is a package's own routine and goes through the general
                // path below.
                if (u == "NVL" && !op(i - 1, ".")) return nvlCall(i);
            }
        }
        // From here on the whole dotted name is taken at once and decided on by its last part, by
        // whether it is called and by whether it is a known routine.
        Name nm = name(i, e);
        const int j = nm.end;
        const std::string dotted = joined(nm.parts, ".");
        const std::string& last = nm.parts.back();
        if (nm.parts.size() >= 2 && (last == "NEXTVAL" || last == "CURRVAL")) {
            const std::string seq = joined(std::vector<std::string>(nm.parts.begin(), nm.parts.end() - 1), ".");
            i = j;
            // Oracle increments a sequence once per row however often the row names its
            // NEXTVAL: the first one, evaluated first, takes the value, the others read it.
            const bool next = last == "NEXTVAL" && nextvalSeen_.insert(nm.parts[nm.parts.size() - 2]).second;
            // The set is keyed by the sequence's own name without its schema, so the two spellings
            // share one increment. The text handed over keeps the parts as written.
            return (next ? "ORA_NEXTVAL(" : "ORA_CURRVAL(") + sql::quoteString(seq) + ")";
        }
        const bool call = j < e && op(j, "(");
        const bool single = nm.parts.size() == 1;
        if (call && (!single || (!kSqlFunctions.count(last) && tok(i).kind == TokenKind::Word && !isBoundary(i)
                                 && routineExists(dotted)))) {
            // A dotted call can only be a routine, hence the error. A single name is sent to
            // ORA_CALL only if it is known as a routine and is neither built in, quoted nor a
            // keyword; other calls are copied as written.
            if (!routineExists(dotted)) fail("ORA-00904: \"" + dotted + "\": invalid identifier", 904);
            const int g = match(j);
            std::string args = range(j + 1, g);
            i = g + 1;
            // PKG.F(1) becomes ORA_CALL('PKG.F', 1).
            return "ORA_CALL(" + sql::quoteString(dotted) + (args.empty() ? "" : ", " + args) + ")";
        }
        if (!single && !call && routineExists(dotted) && (!nm.schema || nm.parts.size() >= 3)) {
            // A routine without arguments may be written without parentheses. A schema name with
            // just one part after it is excluded above, as that is a table.
            i = j;
            return "ORA_CALL(" + sql::quoteString(dotted) + ")";
        }
        i = j;
        if (nm.schema && nm.parts.size() == 2) return quoteIdent(nm.parts[0] + "." + nm.parts[1]);
        if (nm.schema && nm.parts.size() == 3) {
            // SCHEMA.TABLE.COLUMN: the table carries its own name as alias.
            return std::string(source(i - 3, i));
        }
        // A name of n parts spans 2n - 1 tokens: with two parts and i at 3, the slice starts at 0.
        return std::string(source(i - 2 * int(nm.parts.size()) + 1, i));
    }

    // Without the callback no name counts as a routine.
    bool routineExists(const std::string& n) const { return ctx_.routineExists && ctx_.routineExists(n); }

    // TRIM([LEADING|TRAILING|BOTH] [c] FROM s)
    std::string trimCall(int& i)
    {
        // The caller's index is moved past the call right away; what follows works from o and g,
        // the two parentheses.
        const int o = i + 1, g = match(o);
        i = g + 1;
        const int from = find(o + 1, g, "FROM");
        if (from < 0) return "TRIM(" + range(o + 1, g) + ")";
        int k = o + 1;
        std::string fn = "TRIM";
        if (word(k, "LEADING")) { fn = "LTRIM"; ++k; }
        else if (word(k, "TRAILING")) { fn = "RTRIM"; ++k; }
        else if (word(k, "BOTH")) ++k;
        // SQLite's functions take the text first and the characters second, so the order is turned
        // round: TRIM(LEADING '0' FROM x) becomes LTRIM(x, '0'). Without characters a blank is
        // used.
        const std::string set = k < from ? range(k, from) : std::string("' '");
        return fn + "(" + range(from + 1, g) + ", " + set + ")";
    }

    // NVL takes the type of its first argument: NVL(1, 'x') converts 'x' to a number,
    // and raises ORA-01722, even where the first argument is not null.
    std::string nvlCall(int& i)
    {
        const int o = i + 1, g = match(o);
        const std::vector<Range> args = split(o + 1, g, ",");
        i = g + 1;
        if (args.size() != 2) return "NVL(" + range(o + 1, g) + ")";
        std::string second = range(args[1].b, args[1].e);
        // Both kinds have to be known. An Unknown on either side leaves the second argument as it
        // is.
        if (kindOf(args[0].b, args[0].e) == ExprKind::Number && kindOf(args[1].b, args[1].e) == ExprKind::String)
            second = "ORA_NUMBER(" + second + ")";
        return "NVL(" + range(args[0].b, args[0].e) + ", " + second + ")";
    }

    std::string extractCall(int& i)
    {
        const int o = i + 1, g = match(o);
        i = g + 1;
        const int from = find(o + 1, g, "FROM");
        // Exactly one word may stand before FROM: in EXTRACT(YEAR FROM d) the field is at o + 1
        // and FROM at o + 2. That word is then passed on as a text: ORA_EXTRACT('YEAR', d).
        if (from != o + 2) fail("EXTRACT needs the form EXTRACT(YEAR FROM d)\n" + firstLine(text_));
        return "ORA_EXTRACT('" + upper(o + 1) + "', " + range(from + 1, g) + ")";
    }

    std::string castCall(int& i)
    {
        const int o = i + 1, g = match(o);
        i = g + 1;
        int as = -1;
        // Jumps over nested groups, so the AS of an inner CAST is not taken for this one.
        for (int k = o + 1; k < g; k = skip(k))
            if (word(k, "AS")) as = k;
        if (as < 0) return "CAST(" + range(o + 1, g) + ")";
        const std::string& ty = upper(as + 1);
        // Types not named below are cast to TEXT. Dates go to REAL because they are day numbers; a
        // length or precision after the type name is not carried over.
        std::string target = "TEXT";
        if (ty == "NUMBER" || ty == "INTEGER" || ty == "INT" || ty == "FLOAT" || ty == "DECIMAL" || ty == "NUMERIC"
            || ty == "DATE" || ty == "TIMESTAMP")
            target = "REAL";
        return "CAST(" + range(o + 1, as) + " AS " + target + ")";
    }

    // ---- queries ----------------------------------------------------------------------------

    std::string select(int b, int e, bool inCompound)
    {
        // First finds where the clauses of this level begin, then writes the select list, turns
        // ROWNUM conditions into a LIMIT, and last writes FROM, what is left of WHERE, grouping
        // and ordering. Clause positions are token indices, -1 when absent.
        int i = b + 1;
        std::string head = "SELECT";
        // UNIQUE is Oracle's other spelling of DISTINCT.
        if (word(i, "DISTINCT") || word(i, "UNIQUE")) {
            head += " DISTINCT";
            ++i;
        } else if (word(i, "ALL")) {
            head += " ALL";
            ++i;
        }
        const int pFrom = find(i, e, "FROM");
        // Clauses are looked for from FROM onwards, so a word in the select list cannot be
        // mistaken for one.
        const int after = pFrom >= 0 ? pFrom : i;
        auto clause = [&](std::string_view w1, std::string_view w2) {
            for (int k = after; k < e; k = skip(k))
                if (word(k, w1) && (w2.empty() || word(k + 1, w2))) return k;
            return -1;
        };
        const int pWhere = clause("WHERE", "");
        const int pGroup = clause("GROUP", "BY");
        const int pHaving = clause("HAVING", "");
        const int pOrder = clause("ORDER", "BY");
        // Serves to mark where the clauses before it end. FOR UPDATE itself is not written out, as
        // SQLite has no such clause.
        const int pFor = clause("FOR", "UPDATE");
        if (clause("CONNECT", "BY") >= 0 || clause("START", "WITH") >= 0)
            fail("Hierarchical queries (CONNECT BY) are not supported by the embedded database\n" + firstLine(text_));
        // The end of a clause is the nearest other clause that starts after it. An absent one is
        // -1 and drops out because it is not greater than p.
        auto nextAfter = [&](int p, std::initializer_list<int> cands) {
            int best = e;
            for (int c : cands)
                if (c > p && c < best) best = c;
            return best;
        };
        const int selEnd = pFrom >= 0 ? pFrom : nextAfter(i - 1, {pWhere, pGroup, pHaving, pOrder, pFor});
        const int fromEnd = pFrom >= 0 ? nextAfter(pFrom, {pWhere, pGroup, pHaving, pOrder, pFor}) : -1;
        const int whereEnd = pWhere >= 0 ? nextAfter(pWhere, {pGroup, pHaving, pOrder, pFor}) : -1;
        // GROUP BY and HAVING are taken together from whichever comes first.
        int tailStart = -1;
        for (int p : {pGroup, pHaving})
            if (p >= 0 && (tailStart < 0 || p < tailStart)) tailStart = p;
        const int tailEnd = tailStart >= 0 ? nextAfter(tailStart, {pOrder, pFor}) : -1;
        const int orderEnd = pOrder >= 0 ? nextAfter(pOrder, {pFor}) : -1;

        // The first SELECT outside parentheses describes the statement's result columns. The
        // queries of a WITH stand in parentheses and are passed over by the depth test.
        const bool outermost = !hintsRecorded_ && depth_[b] == 0;
        const bool laterBranch = !outermost && hintsRecorded_ && depth_[b] == 0 && inCompound;
        if (outermost) hintsRecorded_ = true;
        std::string items = selectList(i, selEnd, outermost, laterBranch);

        std::vector<Range> conjuncts;
        if (pWhere >= 0) conjuncts = splitConjuncts(pWhere + 1, whereEnd);
        std::string limit;
        for (auto it = conjuncts.begin(); it != conjuncts.end();) {
            std::string l;
            // A ROWNUM condition leaves the WHERE: with verdict 1 it holds for all rows and is
            // dropped, with 2 it turns into the limit.
            int verdict = rownumLimit(*it, l);
            if (verdict == 0) {
                ++it;
                continue;
            }
            if (verdict == 2) limit = l;
            it = conjuncts.erase(it);
        }

        std::string out = head;
        append(out, items);
        // Oracle numbers the rows before it groups or sorts them: over one table the
        // limited rows are picked first, in a subquery carrying the table's alias.
        if (!limit.empty() && pFrom >= 0 && (pGroup >= 0 || pHaving >= 0 || pOrder >= 0 || head != "SELECT"
                                             || aggregates(i, selEnd))) {
            int next;
            std::string key;
            bool single = true;
            // A comma or a JOIN at this level means more than one table, and the subquery form
            // below, with its one alias, does not fit.
            for (int k = pFrom + 1; k < fromEnd; k = skip(k))
                if (op(k, ",") || word(k, "JOIN")) single = false;
            std::string ref = single ? tableRef(pFrom + 1, fromEnd, false, next, &key) : std::string();
            // next must have reached the end of the FROM clause, so nothing of it is lost, and the
            // subquery needs a name for the outer columns to refer to.
            if (single && next == fromEnd && !key.empty()) {
                // SELECT A FROM T WHERE B = 1 AND ROWNUM <= 5 ORDER BY A becomes SELECT A FROM
                // (SELECT * FROM T WHERE B = 1 LIMIT 5 OFFSET 0) "T" ORDER BY A NULLS LAST. The
                // WHERE goes inside, because Oracle numbers only the rows that pass it.
                std::string inner = "SELECT * FROM " + ref;
                if (!conjuncts.empty()) {
                    std::vector<std::string> parts;
                    for (const Range& r : conjuncts) parts.push_back(range(r.b, r.e));
                    inner += " WHERE " + joined(parts, " AND ");
                }
                // OFFSET 0 keeps SQLite from flattening the subquery into the sorted one: it
                // would then read the rows in the order of an index and pick the first n of those.
                append(out, "FROM (" + inner + " LIMIT " + limit + " OFFSET 0) " + quoteIdent(key));
                if (tailStart >= 0) append(out, range(tailStart, tailEnd));
                if (pOrder >= 0) append(out, range(pOrder, orderEnd));
                return out;
            }
        }
        if (pFrom >= 0) {
            append(out, "FROM");
            // Has to run before the WHERE is written: it takes the conditions marked (+) out of
            // conjuncts and makes them join conditions.
            append(out, fromClause(pFrom + 1, fromEnd, conjuncts));
        }
        if (!conjuncts.empty()) {
            std::vector<std::string> parts;
            // Conjuncts are split only where no OR stands at the top level, so joining them again
            // with AND keeps the meaning.
            for (const Range& r : conjuncts) parts.push_back(range(r.b, r.e));
            append(out, "WHERE");
            append(out, joined(parts, " AND "));
        }
        if (tailStart >= 0) append(out, range(tailStart, tailEnd));
        const std::string order = pOrder >= 0 ? range(pOrder, orderEnd) : std::string();
        if (limit.empty()) {
            append(out, order);
            return out;
        }
        if (inCompound) {
            // LIMIT is allowed only at the end of a compound query: limit this part apart.
            std::string wrapped = "SELECT * FROM (" + out + " LIMIT " + limit + ")";
            // The order applies to the compound as a whole and so stays outside the wrapped part.
            append(wrapped, order);
            return wrapped;
        }
        append(out, order);
        append(out, "LIMIT " + limit);
        return out;
    }

    // An aggregate call in a select list, not counting those of subqueries.
    bool aggregates(int b, int e) const
    {
        // Steps token by token instead of by skip(), because an aggregate may sit inside another
        // call, as in ROUND(SUM(x), 2).
        for (int k = b; k < e; ++k) {
            if (op(k, "(") && word(k + 1, "SELECT")) {
                k = match(k);
                continue;
            }
            if (op(k + 1, "(") && (word(k, "COUNT") || word(k, "SUM") || word(k, "AVG") || word(k, "MIN") || word(k, "MAX")))
                return true;
        }
        return false;
    }

    bool plainColumnRef(int b, int e) const
    {
        // A dotted name has an odd number of tokens, one for a and three for t.a. An item that
        // passes as a plain column gets no alias from selectList().
        if ((e - b) % 2 == 0 || !isName(b)) return false;
        for (int k = b + 1; k < e; k += 2)
            if (!op(k, ".") || !isName(k + 1)) return false;
        if (e - b == 1 && tok(b).kind == TokenKind::Word) {
            // These look like columns but are no column of a table, so they need an alias to keep
            // the name Oracle would show.
            static const std::unordered_set<std::string_view> pseudo = {
                "SYSDATE", "SYSTIMESTAMP", "CURRENT_DATE", "CURRENT_TIMESTAMP", "USER", "UID", "ROWNUM", "NULL",
                "LEVEL", "TRUE", "FALSE", "LOCALTIMESTAMP", "SESSIONTIMEZONE"};
            if (pseudo.count(up_[b])) return false;
            if (locals_ && locals_->count(up_[b])) return false;
        }
        const std::string last = tok(e - 1).identifier();
        if (last == "NEXTVAL" || last == "CURRVAL") return false;
        if (e - b > 1) {
            Name nm = name(b, e);
            // A dotted name may be a routine without arguments, which nameToken() turns into a
            // call.
            if (routineExists(joined(nm.parts, "."))) return false;
        }
        return true;
    }

    // The column name Oracle gives an unaliased expression: its text in upper case, without blanks.
    std::string oracleName(int b, int e) const
    {
        // Joins the tokens without blanks: nvl(a, 0) gives NVL(A,0). Texts and quoted names keep
        // their case.
        std::string s;
        for (int k = b; k < e; ++k) {
            const Token& t = tok(k);
            if (t.kind == TokenKind::Word) s += up_[k];
            else if (t.kind == TokenKind::QuotedIdentifier) s += t.identifier();
            else s += t.text;
        }
        return s;
    }

    // record: this list's kinds are the statement's columns'; merge: a later branch of a
    // compound query tells the kinds the first branch left unknown (a NULL there).
    std::string selectList(int b, int e, bool record, bool merge = false)
    {
        // Separates an alias from each item, writes the expression, and gives unnamed expressions
        // the name Oracle would.
        std::vector<std::string> out;
        std::size_t index = 0;
        for (const Range& item : split(b, e, ",")) {
            if (item.empty()) fail("ORA-00936: missing expression\n" + firstLine(text_), 936);
            int exprEnd = item.e;
            std::string alias;
            const int last = item.e - 1;
            // An alias is a plain name at the end with something before it. In t.qtd the dot
            // before the last token rules it out, while in t.qtd total the last word is the alias.
            if (item.e - item.b >= 2 && isPlainName(last) && !op(last - 1, ".")) {
                if (word(last - 1, "AS")) {
                    exprEnd = last - 1;
                    alias = std::string(tok(last).text);
                } else if (operandEnd(last - 1) && !(tok(last).kind == TokenKind::Word && up_[last] == "END")) {
                    exprEnd = last;
                    alias = std::string(tok(last).text);
                }
                // At any depth: an inline view's quoted alias reaches the outer list through *.
                if (!alias.empty() && tok(last).kind == TokenKind::QuotedIdentifier)
                    quotedAliases.push_back(tok(last).identifier());
            }
            // Either * alone or t.*; in a * b the star is not the last token.
            const bool star = op(exprEnd - 1, "*") && (exprEnd - 1 == item.b || op(exprEnd - 2, "."));
            // INSERT ... SELECT: each item is written to its column as a VALUES item would be.
            const ExprKind target = (record || merge) && index < insertTargets_.size() ? insertTargets_[index] : ExprKind::Unknown;
            std::string text = star ? std::string(source(item.b, exprEnd)) : written({item.b, exprEnd}, target);
            // SCHEMA.TABLE.* is five tokens. The table carries its own name as alias in FROM, so
            // that name alone can stand before the star.
            if (star && exprEnd - item.b == 5 && name(item.b, exprEnd).schema)
                text = quoteIdent(tok(item.b + 2).identifier()) + ".*";   // SCHEMA.TABLE.*
            if (!alias.empty()) text += " AS " + alias;
            else if (!star && !plainColumnRef(item.b, exprEnd)) text += " AS " + quoteIdent(oracleName(item.b, exprEnd));
            if (record) {
                // The number of columns behind a star is not known here, so the positions after it
                // would be off. The flag makes the callers discard the whole list.
                if (star) columnKindsValid = false;
                columnKinds.push_back(star ? ExprKind::Unknown : kindOf(item.b, exprEnd));
            } else if (merge && !star && index < columnKinds.size() && columnKinds[index] == ExprKind::Unknown) {
                // For SELECT NULL FROM a UNION ALL SELECT 1 FROM b the first branch leaves
                // Unknown, and the second fills in Number.
                columnKinds[index] = kindOf(item.b, exprEnd);
            }
            ++index;
            out.push_back(std::move(text));
        }
        return joined(out, ", ");
    }

    // The AND-ed conditions of a WHERE clause; one piece when an OR sits at its top level.
    std::vector<Range> splitConjuncts(int b, int e) const
    {
        // The pieces are ranges over the same tokens, to be written later by range() in the WHERE
        // or in an ON condition.
        std::vector<Range> out;
        int start = b;
        bool between = false;
        for (int i = b; i < e; i = skip(i)) {
            // With an OR at this level no part holds by itself, so the condition stays whole and
            // no ROWNUM is taken out of it.
            if (word(i, "OR")) return {{b, e}};
            if (word(i, "BETWEEN")) between = true;
            else if (word(i, "AND")) {
                // The first AND after BETWEEN belongs to it: a BETWEEN 1 AND 2 AND b = 3 gives two
                // pieces, not three.
                if (between) {
                    between = false;
                    continue;
                }
                out.push_back({start, i});
                start = i + 1;
            }
        }
        out.push_back({start, e});
        return out;
    }

    // 0: not a ROWNUM condition; 1: always true, drop it; 2: becomes LIMIT `limit`.
    int rownumLimit(const Range& r, std::string& limit)
    {
        std::string cmp;
        Range value;
        // Accepts ROWNUM on the left, and below on the right with the operator turned round, so
        // that 10 >= ROWNUM is read as ROWNUM <= 10.
        if (word(r.b, "ROWNUM") && r.e - r.b >= 3 && tok(r.b + 1).kind == TokenKind::Operator) {
            cmp = std::string(tok(r.b + 1).text);
            value = {r.b + 2, r.e};
        } else if (word(r.e - 1, "ROWNUM") && r.e - r.b >= 3 && tok(r.e - 2).kind == TokenKind::Operator) {
            static const std::map<std::string, std::string, std::less<>> flip = {
                {"<", ">"}, {">", "<"}, {"<=", ">="}, {">=", "<="}, {"=", "="}};
            auto it = flip.find(tok(r.e - 2).text);
            if (it == flip.end()) return 0;
            cmp = it->second;
            value = {r.b, r.e - 2};
        } else {
            return 0;
        }
        const std::string v = range(value.b, value.e);
        const bool literal = value.e - value.b == 1 && tok(value.b).kind == TokenKind::Number;
        double num = 0;
        // num is meaningful for a literal only; other values are decided when the statement runs,
        // through the CASE expressions below.
        if (literal) num = std::stod(std::string(tok(value.b).text));
        // ROWNUM < 11 gives LIMIT 10. ROWNUM = 1 gives 1, and equality with another whole number
        // gives 0: Oracle numbers a row only once it is accepted, so no row can be number 2 before
        // there is a number 1.
        if (cmp == "<=") limit = v;
        else if (cmp == "<") limit = literal ? std::to_string(std::int64_t(num) - 1) : "(" + v + ") - 1";
        else if (cmp == "=") limit = literal ? (num == 1 ? "1" : "0") : "CASE WHEN (" + v + ") = 1 THEN 1 ELSE 0 END";
        else if (cmp == ">") {
            // ROWNUM > 0 is true for any row. ROWNUM > 5 is true for none, since the first row
            // would have to be number 1 and is refused, hence the limit 0.
            if (literal && num < 1) return 1;
            // SQLite reads a negative LIMIT as no limit, which serves as "always true" for a value
            // known only at run time.
            limit = literal ? "0" : "CASE WHEN (" + v + ") < 1 THEN -1 ELSE 0 END";
        } else if (cmp == ">=") {
            if (literal && num <= 1) return 1;
            limit = literal ? "0" : "CASE WHEN (" + v + ") <= 1 THEN -1 ELSE 0 END";
        } else {
            return 0;
        }
        return 2;
    }

    // The tables a condition's qualified columns name, and the one it marks with (+).
    void qualifiers(const Range& r, std::set<std::string>& refs, std::set<std::string>& outer) const
    {
        // Looks at each name once, from its first part; the parts after a dot are skipped.
        for (int k = r.b; k < r.e; ++k) {
            if (!isName(k) || op(k - 1, ".")) continue;
            Name nm = name(k, r.e);
            if (nm.parts.size() < 2 || op(nm.end, "(")) continue;
            // The part just before the column: T for both T.COL and S.T.COL, which is the form
            // tableRef() returns as key.
            const std::string q = nm.parts[nm.parts.size() - 2];
            refs.insert(q);
            if (op(nm.end, "(+)")) outer.insert(q);
        }
        // The loop above notices a marker only after a qualified name. This one refuses those
        // standing after something else, which would otherwise be lost.
        for (int k = r.b; k < r.e; ++k) {
            if (op(k, "(+)") && !(isName(k - 1) && op(k - 2, ".")))
                fail("The outer join operator (+) needs a qualified column (alias.column)\n" + firstLine(text_));
        }
    }

    std::string fromClause(int b, int e, std::vector<Range>& conjuncts)
    {
        // Turns Oracle's (+) conditions into LEFT JOINs. A FROM clause without the marker, or one
        // already written with JOIN, goes to joinedFrom().
        bool joins = false;
        for (int k = b; k < e; k = skip(k))
            if (word(k, "JOIN")) joins = true;
        bool anyOuter = false;
        // Steps through individual tokens, as a marker may sit inside a group.
        for (const Range& c : conjuncts)
            for (int k = c.b; k < c.e; ++k)
                if (op(k, "(+)")) anyOuter = true;
        if (!anyOuter || joins) return joinedFrom(b, e);

        // One entry of the FROM list: its text and key, the conditions that mark it with (+), and
        // the other tables those conditions name.
        struct Item {
            std::string text, key;
            std::vector<Range> on;
            std::set<std::string> deps;
        };
        std::vector<Item> items;
        for (const Range& r : split(b, e, ",")) {
            Item it;
            int next;
            it.text = tableRef(r.b, r.e, false, next, &it.key);
            // Something left over after the table and its alias cannot be carried into a LEFT
            // JOIN.
            if (next != r.e) fail("Unsupported table reference with (+)\n" + firstLine(text_));
            items.push_back(std::move(it));
        }
        std::vector<Range> rest;
        for (const Range& c : conjuncts) {
            std::set<std::string> refs, outer;
            qualifiers(c, refs, outer);
            if (outer.empty()) {
                rest.push_back(c);
                continue;
            }
            if (outer.size() > 1)
                fail("ORA-01468: a predicate may reference only one outer-joined table\n" + firstLine(text_), 1468);
            auto it = std::find_if(items.begin(), items.end(), [&](const Item& x) { return x.key == *outer.begin(); });
            if (it == items.end())
                fail("ORA-00904: \"" + *outer.begin() + "\": invalid identifier\n" + firstLine(text_), 904);
            // A condition against a constant, such as b.z(+) = 5, goes here as well; in the WHERE
            // it would throw away the rows for which b has no match.
            it->on.push_back(c);
            for (const std::string& q : refs)
                if (q != it->key) it->deps.insert(q);
        }
        // What remains is written as WHERE by select(), which shares this vector.
        conjuncts = rest;
        std::string out;
        std::set<std::string> placed;
        // Tables without a marked condition come first, separated by commas, and the outer-joined
        // ones follow: FROM a, b WHERE a.x = b.y(+) becomes a LEFT JOIN b ON a.x = b.y.
        for (const Item& it : items) {
            if (!it.on.empty()) continue;
            if (!out.empty()) out += ", ";
            out += it.text;
            placed.insert(it.key);
        }
        std::vector<const Item*> pending;
        for (const Item& it : items)
            if (!it.on.empty()) pending.push_back(&it);
        while (!pending.empty()) {
            // A table can be joined once the tables its conditions name are placed, since an ON
            // condition refers to what stands to its left.
            auto ready = std::find_if(pending.begin(), pending.end(), [&](const Item* x) {
                return std::all_of(x->deps.begin(), x->deps.end(), [&](const std::string& d) { return placed.count(d) > 0; });
            });
            // If none is ready the first pending one is taken, so that each pass removes an entry
            // and the loop ends.
            if (ready == pending.end()) ready = pending.begin();
            const Item& it = **ready;
            std::vector<std::string> conds;
            // The markers are accepted, and left out, only while these conditions are written.
            allowOuterMarker_ = true;
            for (const Range& r : it.on) conds.push_back(range(r.b, r.e));
            allowOuterMarker_ = false;
            out += (out.empty() ? "" : " ") + std::string("LEFT JOIN ") + it.text + " ON " + joined(conds, " AND ");
            placed.insert(it.key);
            pending.erase(ready);
        }
        return out;
    }

    std::string joinedFrom(int b, int e)
    {
        // Alternates between a table reference and what ties it to the next one. Table names and
        // aliases must go through tableRef(), because token() would not add the alias a
        // schema-qualified table needs.
        std::string out;
        bool expectRef = true;
        for (int i = b; i < e;) {
            if (expectRef) {
                int next;
                append(out, tableRef(i, e, false, next));
                i = next;
                expectRef = false;
            } else if (op(i, ",")) {
                append(out, ",");
                expectRef = true;
                ++i;
            } else if (word(i, "JOIN")) {
                append(out, "JOIN");
                expectRef = true;
                ++i;
            } else if (word(i, "ON")) {
                int k = i + 1;
                // A condition runs to the next comma or join word at its level; one inside a
                // subquery is jumped over.
                while (k < e && !op(k, ",") && !word(k, "JOIN") && !word(k, "LEFT") && !word(k, "RIGHT")
                       && !word(k, "INNER") && !word(k, "FULL") && !word(k, "CROSS") && !word(k, "NATURAL"))
                    k = skip(k);
                append(out, "ON");
                append(out, range(i + 1, k));
                i = k;
            } else {
                // Join words such as LEFT, OUTER or NATURAL, and USING with its list, are copied
                // one by one while expectRef stays false until JOIN.
                append(out, token(i, e));
            }
        }
        return out;
    }

public:
    // Kinds of the result columns by position, filled by selectList() as a side effect of writing
    // the statement. Not to be relied on when columnKindsValid is false.
    std::vector<ExprKind> columnKinds;
    std::vector<std::string> quotedAliases;
    bool columnKindsValid = true;

private:
    // A view, so the string the rewriter was built from must stay alive and unchanged.
    std::string_view text_;
    const ParamIndex& params_;
    const RewriteContext& ctx_;
    std::vector<Token> t_;
    int n_ = 0;
    std::vector<std::string> up_;
    std::vector<int> match_;
    std::vector<int> depth_;
    // Keyed by the first token of the chain.
    std::unordered_map<int, Chain> chains_;
    struct Conversion {
        int end;
        const char* function;
    };
    std::unordered_map<int, Conversion> converted_;   // by operand start: compared as a number or date
    std::set<std::string> nextvalSeen_;               // sequences whose NEXTVAL this statement took
    std::vector<ExprKind> insertTargets_;             // INSERT ... SELECT: the columns' kinds
    // The start of the operand whose conversion is being written, -1 outside one.
    int wrapping_ = -1;
    const std::unordered_map<std::string, int>* locals_ = nullptr;

public:
    // To be set before the statement is written; the constructor leaves it off.
    bool bareParameters = false;
    // 0-based indices of the parameters whose conversion was left out. The bare text fits only
    // rows where these hold values that need none.
    std::vector<int> bareChecked;

private:
    bool allowOuterMarker_ = false;
    bool hintsRecorded_ = false;
};

// ---- DDL ---------------------------------------------------------------------------------

class DdlWriter {
public:
    // Works on the statement's rewriter and fills the caller's result in place; the object keeps
    // references only.
    DdlWriter(Rewriter& r, const RewriteContext& ctx, Rewritten& out) : r_(r), ctx_(ctx), out_(out) {}

    void run()
    {
        const int n = r_.size();
        // Assumed true at first; the branches that leave the tables and views alone take it back.
        out_.schemaChange = true;
        if (r_.word(0, "CREATE")) return create(n);
        if (r_.word(0, "ALTER")) return alter(n);
        if (r_.word(0, "DROP")) return drop(n);
        if (r_.word(0, "TRUNCATE")) {
            // SQLite has no TRUNCATE, so the table is emptied with a DELETE, and the statement
            // counts as DML. Options after the table name are not read.
            int i = r_.word(1, "TABLE") ? 2 : 1;
            int next;
            out_.kind = StatementKind::Dml;
            out_.schemaChange = false;
            out_.sql.push_back("DELETE FROM " + r_.tableName(i, n, next));
            return;
        }
        out_.kind = StatementKind::NoOp;   // COMMENT, GRANT, REVOKE, ANALYZE: nothing to keep
        out_.schemaChange = false;
    }

private:
    void create(int n)
    {
        int i = 1;
        bool orReplace = false, temporary = false, unique = false;
        if (r_.word(1, "OR") && r_.word(2, "REPLACE")) {
            orReplace = true;
            i = 3;
        }
        static const std::unordered_set<std::string_view> mods = {
            "GLOBAL", "TEMPORARY", "TEMP", "PUBLIC", "FORCE", "NOFORCE", "UNIQUE", "BITMAP", "EDITIONABLE", "NONEDITIONABLE", "PRIVATE"};
        // These words may come in any order before the object type. Two of them have an effect,
        // temporary and unique; the rest is dropped.
        while (i < n && r_.tok(i).kind == TokenKind::Word && mods.count(r_.upper(i))) {
            if (r_.upper(i) == "TEMPORARY" || r_.upper(i) == "TEMP") temporary = true;
            if (r_.upper(i) == "UNIQUE") unique = true;
            ++i;
        }
        if (i >= n) fail("ORA-00901: invalid CREATE command\n" + out_.firstLine, 901);
        const std::string obj = r_.upper(i++);
        // SQLite's own IF NOT EXISTS is kept, for the fixtures that use it.
        if (r_.word(i, "IF") && r_.word(i + 1, "NOT") && r_.word(i + 2, "EXISTS")) {
            ifNotExists_ = " IF NOT EXISTS";
            i += 3;
        }
        if (obj == "TABLE") return createTable(i, n, temporary);
        if (obj == "INDEX") return createIndex(i, n, unique);
        if (obj == "VIEW") return createView(i, n, orReplace);
        if (obj == "SEQUENCE") return createSequence(i, n);
        if (obj == "SYNONYM") return createSynonym(i, n, orReplace);
        // SQLite has no users, roles or tablespaces, so creating one is accepted and does nothing.
        if (obj == "USER" || obj == "ROLE" || obj == "TABLESPACE") {
            out_.kind = StatementKind::NoOp;
            out_.schemaChange = false;
            return;
        }
        fail("CREATE " + obj + " is not supported by the embedded database (emulate PL/SQL in C++)\n" + out_.firstLine);
    }

    void createTable(int i, int n, bool temporary)
    {
        int next;
        const std::string name = r_.tableName(i, n, next);
        i = next;
        std::string sql = std::string("CREATE ") + (temporary ? "TEMP " : "") + "TABLE" + ifNotExists_ + " " + name;
        if (r_.op(i, "(")) {
            const int g = r_.match(i);
            sql += " (" + columnDefs(i + 1, g) + ")";
            i = g + 1;
        }
        // What stands between the column list and AS, or after the list when there is no AS, is
        // storage detail and is not carried over.
        const int as = r_.find(i, n, "AS");
        if (as >= 0) sql += " AS " + r_.range(as + 1, n);
        out_.kind = StatementKind::Ddl;
        out_.sql.push_back(sql);
    }

    void createIndex(int i, int n, bool unique)
    {
        int next;
        const std::string name = r_.tableName(i, n, next);
        if (!r_.word(next, "ON")) fail("ORA-00969: missing ON keyword\n" + out_.firstLine, 969);
        // next is passed both as the start and as the place for the result; the start is handed
        // over by value before it is overwritten.
        const std::string table = r_.tableName(next + 1, n, next);
        if (!r_.op(next, "(")) fail("ORA-00906: missing left parenthesis\n" + out_.firstLine, 906);
        const int g = r_.match(next);
        out_.kind = StatementKind::Ddl;
        // Only the parenthesized list is kept; a TABLESPACE or other option after it is not.
        out_.sql.push_back(std::string("CREATE ") + (unique ? "UNIQUE " : "") + "INDEX" + ifNotExists_ + " " + name + " ON " + table + " ("
                           + r_.range(next + 1, g) + ")");
    }

    void createView(int i, int n, bool orReplace)
    {
        int next;
        const std::string name = r_.tableName(i, n, next);
        std::string cols;
        if (r_.op(next, "(")) {
            cols = " (" + r_.range(next + 1, r_.match(next)) + ")";
            next = r_.match(next) + 1;
        }
        if (!r_.word(next, "AS")) fail("ORA-00905: missing keyword AS\n" + out_.firstLine, 905);
        int end = n;
        // WITH READ ONLY and WITH CHECK OPTION have no counterpart in SQLite, so the query ends
        // before them. A WITH that opens a common table expression is followed by other words and
        // is left in.
        for (int k = next + 1; k < n; k = r_.skip(k))
            if (r_.word(k, "WITH") && (r_.word(k + 1, "READ") || r_.word(k + 1, "CHECK"))) end = k;
        // SQLite has no CREATE OR REPLACE VIEW, so the old view is dropped by a statement of its
        // own, which has to run first.
        if (orReplace) out_.sql.push_back("DROP VIEW IF EXISTS " + name);
        out_.sql.push_back("CREATE VIEW" + ifNotExists_ + " " + name + cols + " AS " + r_.range(next + 1, end));
        out_.kind = StatementKind::Ddl;
    }

    void createSynonym(int i, int n, bool orReplace)
    {
        int next;
        const std::string name = r_.tableName(i, n, next);
        if (!r_.word(next, "FOR")) fail("ORA-00905: missing keyword FOR\n" + out_.firstLine, 905);
        // The target is looked up by its dotted name and, when it exists, quoted as one
        // identifier, the way schema tables are stored.
        Rewriter::Name target = r_.name(next + 1, n);
        const std::string stored = joined(target.parts, ".");
        // A synonym of a table is a view of it; of anything else it means nothing here.
        if (!ctx_.tableExists || !ctx_.tableExists(stored)) {
            out_.kind = StatementKind::NoOp;
            out_.schemaChange = false;
            return;
        }
        out_.kind = StatementKind::Ddl;
        if (orReplace) out_.sql.push_back("DROP VIEW IF EXISTS " + name);
        out_.sql.push_back("CREATE VIEW IF NOT EXISTS " + name + " AS SELECT * FROM " + quoteIdent(stored));
    }

    std::string columnDefs(int b, int e)
    {
        std::vector<std::string> defs;
        for (const Range& d : r_.split(b, e, ",")) {
            // A trailing comma gives an empty entry, which is passed over.
            if (d.empty()) continue;
            std::string s = isConstraint(d.b) ? constraintTail(d.b, d.e) : columnDef(d.b, d.e);
            if (!s.empty()) defs.push_back(s);
        }
        return joined(defs, ", ");
    }

    bool isConstraint(int i) const
    {
        // Decided by the first word of the entry. A column whose quoted name is "CHECK" is not a
        // word token and stays a column.
        return r_.word(i, "CONSTRAINT") || r_.word(i, "PRIMARY") || r_.word(i, "UNIQUE") || r_.word(i, "FOREIGN")
            || r_.word(i, "CHECK");
    }

    static bool stopWord(const std::string& u)
    {
        // Words that end a column's type or its DEFAULT expression, because a constraint or an
        // option begins with them.
        return u == "NOT" || u == "NULL" || u == "CONSTRAINT" || u == "PRIMARY" || u == "UNIQUE" || u == "CHECK"
            || u == "REFERENCES" || u == "ENABLE" || u == "DISABLE" || u == "COLLATE" || u == "GENERATED";
    }

    std::string columnDef(int b, int e)
    {
        // Name, type and the rest are taken in turn, with i moving along. VALOR NUMBER(12,2)
        // DEFAULT 0 NOT NULL becomes VALOR REAL DEFAULT (0) NOT NULL.
        std::string out(r_.tok(b).text);
        int i = b + 1;
        const std::string type = mapType(i, e);
        if (!type.empty()) out += " " + type;
        std::string tail = constraintTail(i, e);
        if (!tail.empty()) out += " " + tail;
        return out;
    }

    std::string mapType(int& i, int e)
    {
        // A column may have no type, for instance in a constraint-only definition; the empty
        // result then adds nothing after the name.
        if (i >= e || r_.tok(i).kind != TokenKind::Word || stopWord(r_.upper(i)) || r_.word(i, "DEFAULT")) return {};
        const std::string w = r_.upper(i++);
        std::string args;
        auto group = [&] {
            // Keeps just the numbers of the length: VARCHAR2(60 CHAR) gives (60).
            if (!r_.op(i, "(")) return;
            const int g = r_.match(i);
            std::vector<std::string> nums;
            for (int k = i + 1; k < g; ++k)
                if (r_.tok(k).kind == TokenKind::Number) nums.push_back(std::string(r_.tok(k).text));
            args = nums.empty() ? "" : "(" + joined(nums, ",") + ")";
            i = g + 1;
        };
        static const std::unordered_set<std::string_view> numeric = {
            "NUMBER", "NUMERIC", "DECIMAL", "DEC", "INTEGER", "INT", "SMALLINT", "FLOAT", "REAL",
            "BINARY_DOUBLE", "BINARY_FLOAT", "BINARY_INTEGER", "PLS_INTEGER"};
        static const std::unordered_set<std::string_view> text = {
            "VARCHAR2", "VARCHAR", "NVARCHAR2", "NVARCHAR", "CHAR", "NCHAR", "CHARACTER"};
        // Reads the length before the type is looked at, so i already stands after it in the
        // branches below.
        group();
        // Precision and scale are not kept; numbers are stored as doubles.
        if (numeric.count(w)) return "REAL";
        if (w == "DOUBLE") {
            if (r_.word(i, "PRECISION")) ++i;
            return "REAL";
        }
        if (text.count(w)) {
            // In CHARACTER VARYING(20) the length comes after the second word, so it has to be
            // read again.
            if (r_.word(i, "VARYING")) {
                ++i;
                group();
            }
            return w + args;
        }
        if (w == "DATE") return "DATE";
        // The loop takes in the words of WITH TIME ZONE and WITH LOCAL TIME ZONE. The column
        // becomes a DATE like the others, without a zone.
        if (w == "TIMESTAMP") {
            while (r_.word(i, "WITH") || r_.word(i, "LOCAL") || r_.word(i, "TIME") || r_.word(i, "ZONE")) ++i;
            return "DATE";
        }
        if (w == "CLOB" || w == "NCLOB" || w == "XMLTYPE") return "CLOB";
        if (w == "LONG") {
            if (r_.word(i, "RAW")) {
                ++i;
                return "BLOB";
            }
            return "CLOB";
        }
        if (w == "RAW" || w == "BLOB" || w == "BFILE") return "BLOB";
        if (w == "ROWID" || w == "UROWID") return "TEXT";
        // An unlisted type passes through under its own name, with its numbers.
        return w + args;
    }

    std::string constraintTail(int i, int e)
    {
        std::string out;
        while (i < e) {
            if (r_.word(i, "DEFAULT")) {
                // The first token is taken without a test, because in DEFAULT NULL the value
                // itself is one of the stop words. From the second one on a stop word ends the
                // expression.
                int j = i + 1, k = r_.skip(j);
                while (k < e && !(r_.tok(k).kind == TokenKind::Word && stopWord(r_.upper(k)))) k = r_.skip(k);
                // SQLite requires parentheses around a default that is not a plain literal, and
                // accepts them around any.
                append(out, "DEFAULT (" + r_.range(j, k) + ")");
                i = k;
            } else if (r_.word(i, "ENABLE") || r_.word(i, "DISABLE") || r_.word(i, "VALIDATE") || r_.word(i, "NOVALIDATE")
                       || r_.word(i, "RELY") || r_.word(i, "NORELY") || r_.word(i, "VISIBLE") || r_.word(i, "INVISIBLE")) {
                // States of a constraint that SQLite does not have; the word is stepped over and
                // nothing is written.
                ++i;
            } else if (r_.word(i, "USING") && r_.word(i + 1, "INDEX")) {
                // What follows USING INDEX describes the index's storage, so the definition ends
                // here.
                break;
            } else if (r_.word(i, "REFERENCES")) {
                int next;
                // The table name needs the stored form with the dot inside the quotes. A column
                // list after it is a group and is copied in the next round.
                append(out, "REFERENCES " + r_.tableName(i + 1, e, next));
                i = next;
            } else {
                int next = r_.skip(i);
                append(out, r_.range(i, next));
                i = next;
            }
        }
        return out;
    }

    void createSequence(int i, int n)
    {
        Rewriter::Name nm = r_.name(i, n);
        SequenceDef& s = out_.sequence;
        s.name = joined(nm.parts, ".");
        i = nm.end;
        bool haveStart = false;
        // Oracle's defaults: an ascending sequence starts at 1, a descending one at -1.
        double minValue = 1, maxValue = -1;
        auto number = [&](int& k) {
            double sign = 1;
            // The minus sign is a token of its own, so INCREMENT BY -1 is read in two steps.
            if (r_.op(k, "-")) {
                sign = -1;
                ++k;
            }
            if (k >= n || r_.tok(k).kind != TokenKind::Number)
                fail("ORA-01722: invalid number in CREATE SEQUENCE\n" + out_.firstLine, 1722);
            return sign * std::stod(std::string(r_.tok(k++).text));
        };
        while (i < n) {
            if (r_.word(i, "START") && r_.word(i + 1, "WITH")) {
                i += 2;
                s.start = number(i);
                haveStart = true;
            } else if (r_.word(i, "INCREMENT") && r_.word(i + 1, "BY")) {
                i += 2;
                s.increment = number(i);
            } else if (r_.word(i, "MINVALUE")) {
                ++i;
                minValue = number(i);
            } else if (r_.word(i, "MAXVALUE")) {
                ++i;
                maxValue = number(i);
            } else if (r_.word(i, "CACHE")) {
                ++i;
                // The size is read to step over it and to refuse a CACHE without a number; the
                // value is not used.
                number(i);
            } else {
                ++i;   // NOCACHE, NOCYCLE, ORDER ...: meaningless here
            }
        }
        // Done after the loop, as MINVALUE, MAXVALUE and INCREMENT may come in any order.
        // INCREMENT BY -1 alone starts at -1, the default maximum.
        if (!haveStart) s.start = s.increment > 0 ? minValue : maxValue;
        // No SQL text is produced; the definition in out_.sequence is the whole result.
        out_.kind = StatementKind::CreateSequence;
        out_.schemaChange = false;
    }

    void alter(int n)
    {
        // ALTER SESSION SET NLS_NUMERIC_CHARACTERS = ',.': the marks the functions use.
        if (r_.word(1, "SESSION") && r_.word(2, "SET") && r_.word(3, "NLS_NUMERIC_CHARACTERS") && r_.op(4, "=")
            && n == 6 && r_.tok(5).kind == TokenKind::String) {
            // The value must be two different characters, neither a digit nor a sign nor an angle
            // bracket, since those would be ambiguous in number text. ',.' means a decimal comma
            // and a dot between groups.
            const std::string v = r_.tok(5).stringValue();
            if (v.size() != 2 || v[0] == v[1] || std::isdigit(static_cast<unsigned char>(v[0]))
                || std::isdigit(static_cast<unsigned char>(v[1])) || v[0] == '+' || v[0] == '-' || v[0] == '<' || v[0] == '>')
                fail("ORA-12705: Cannot access NLS data files or invalid environment specified\n" + out_.firstLine, 12705);
            out_.kind = StatementKind::AlterSession;
            out_.numericCharacters = v;
            out_.schemaChange = false;
            return;
        }
        if (!r_.word(1, "TABLE")) {   // ALTER SESSION, SEQUENCE, INDEX ...: nothing to keep
            out_.kind = StatementKind::NoOp;
            out_.schemaChange = false;
            return;
        }
        int i;
        const std::string table = r_.tableName(2, n, i);
        out_.kind = StatementKind::Ddl;
        const std::string prefix = "ALTER TABLE " + table + " ";
        if (r_.word(i, "ADD")) {
            ++i;
            if (r_.op(i, "(")) {
                const int g = r_.match(i);
                // SQLite adds one column per statement, so ADD (a NUMBER, b DATE) becomes two.
                // Constraints in the list are left out, as ALTER TABLE cannot add them.
                for (const Range& d : r_.split(i + 1, g, ","))
                    if (!d.empty() && !isConstraint(d.b)) out_.sql.push_back(prefix + "ADD COLUMN " + columnDef(d.b, d.e));
            } else if (!isConstraint(i)) {
                if (r_.word(i, "COLUMN")) ++i;
                out_.sql.push_back(prefix + "ADD COLUMN " + columnDef(i, n));
            }
        } else if (r_.word(i, "DROP") && (r_.word(i + 1, "COLUMN") || r_.op(i + 1, "("))) {
            int k = i + 2;
            if (r_.op(i + 1, "(")) {
                // Like ADD, a list is spread over one statement per column.
                for (const Range& c : r_.split(i + 2, r_.match(i + 1), ","))
                    out_.sql.push_back(prefix + "DROP COLUMN " + std::string(r_.source(c.b, c.e)));
            } else {
                out_.sql.push_back(prefix + "DROP COLUMN " + std::string(r_.tok(k).text));
            }
        } else if (r_.word(i, "RENAME")) {
            if (r_.word(i + 1, "TO") && r_.isName(i + 2)) {
                Rewriter::Name old = r_.name(2, n);
                std::string target = r_.tok(i + 2).identifier();
                // The schema is part of the stored identifier, so it has to be put in front of the
                // new name: renaming S.A to B gives "S.B".
                if (old.schema) target = old.parts[0] + "." + target;
                out_.sql.push_back(prefix + "RENAME TO " + quoteIdent(target));
            } else {
                out_.sql.push_back(prefix + r_.range(i, n));
            }
        }
        // MODIFY, ADD CONSTRAINT, DROP CONSTRAINT, ENABLE / DISABLE: SQLite cannot alter
        // constraints; the types it keeps need no change.
        if (out_.sql.empty()) out_.kind = StatementKind::NoOp;
    }

    void drop(int n)
    {
        const std::string obj = r_.upper(1);
        int next;
        if (obj == "SEQUENCE") {
            out_.kind = StatementKind::DropSequence;
            // Sequences are no tables here: the caller gets the name, and no SQL is written.
            out_.sequence.name = joined(r_.name(2, n).parts, ".");
            out_.schemaChange = false;
            return;
        }
        out_.kind = StatementKind::Ddl;
        if (obj == "TABLE" || obj == "VIEW" || obj == "INDEX") {
            const bool ifExists = r_.word(2, "IF") && r_.word(3, "EXISTS");
            // Words after the name, such as CASCADE CONSTRAINTS or PURGE, are not carried over.
            out_.sql.push_back("DROP " + obj + (ifExists ? " IF EXISTS " : " ") + r_.tableName(ifExists ? 4 : 2, n, next));
        } else if (obj == "SYNONYM" || (obj == "PUBLIC" && r_.word(2, "SYNONYM"))) {
            // A synonym is kept as a view, and one whose target was not a table was not created at
            // all, hence IF EXISTS.
            out_.sql.push_back("DROP VIEW IF EXISTS " + r_.tableName(obj == "PUBLIC" ? 3 : 2, n, next));
        } else {
            fail("DROP " + obj + " is not supported by the embedded database\n" + out_.firstLine);
        }
    }

    Rewriter& r_;
    const RewriteContext& ctx_;
    Rewritten& out_;
    // Empty or " IF NOT EXISTS" with its leading blank, so it can be put after the object type
    // without further tests.
    std::string ifNotExists_;
};

// ---- PL/SQL blocks -------------------------------------------------------------------------

class BlockWriter {
public:
    // The parameters are copied, while the text, the context and the result are held by reference.
    BlockWriter(const std::string& sql, const ParamIndex& params, const RewriteContext& ctx, Rewritten& out)
        : sql_(sql), params_(params), ctx_(ctx), out_(out)
    {
    }

    void run()
    {
        // Local variables of a DECLARE section become parameters after the statement's own.
        std::vector<Token> toks = sql::significantTokens(sql_);
        int i = 0;
        int n = int(toks.size());
        while (n > 0 && (toks[n - 1].isOp(";") || toks[n - 1].isOp("/"))) --n;
        std::vector<std::pair<int, Range>> initializers;
        // Reads the declarations by tokens alone; a variable's type is passed over, and only its
        // name and initial value count.
        if (n && toks[0].isWord("DECLARE")) {
            i = 1;
            while (i < n && !toks[i].isWord("BEGIN")) {
                if (toks[i].kind != TokenKind::Word) unsupported(sql_);
                const std::string name = toks[i].upper();
                // Computed before the name is inserted. With two parameters the first local gets
                // index 2 and is written as ?3.
                const int index = int(params_.size()) + int(locals_.size());
                locals_[name] = index;
                int k = i + 1;
                int assign = -1, depth = 0;
                // Goes to the semicolon outside parentheses. The first := or DEFAULT on the way
                // marks the start of the initial value.
                while (k < n && !(depth == 0 && toks[k].isOp(";"))) {
                    if (toks[k].isOp("(")) ++depth;
                    if (toks[k].isOp(")")) --depth;
                    if (depth == 0 && assign < 0 && (toks[k].isOp(":=") || toks[k].isWord("DEFAULT"))) assign = k;
                    ++k;
                }
                if (assign >= 0) initializers.push_back({index, {assign + 1, k}});
                i = k + 1;
            }
            out_.localCount = int(locals_.size());
        }
        // The rewriter sees the whole block so that token positions stay those of the text.
        Rewriter r(sql_, params_, ctx_);
        // Must be set before anything is emitted, or a local's name would be written out as if it
        // were a column.
        r.setLocals(&locals_);
        for (const auto& [index, range] : initializers) {
            // Initial values become assignments at the head of the steps, in declared order, so a
            // later one can use an earlier variable.
            BlockStep s;
            s.kind = BlockStep::Kind::Assign;
            s.target = index;
            s.eval = "SELECT " + r.range(range.b, range.e);
            s.evalKinds.push_back(r.kindOf(range.b, range.e));
            s.text = std::string(r.source(range.b, range.e));
            out_.steps.push_back(std::move(s));
        }
        if (!r.word(i, "BEGIN")) unsupported(sql_);
        int end = n - 1;
        // The name after the final END is optional and is stepped over.
        if (end > i && r.isName(end) && r.word(end - 1, "END")) --end;   // END name
        if (!r.word(end, "END")) fail("PLS-00103: the block does not end with END;\n" + firstLine(sql_), 6550);
        block(r, i, end, out_.steps, out_.handler, out_.hasHandler);
    }

private:
    [[noreturn]] void unsupported(const std::string& what)
    {
        fail("PL/SQL block not supported by the embedded database (only calls, assignments, DML, COMMIT, "
             "ROLLBACK, NULL and nested BEGIN ... END): " + firstLine(what) + "\n" + firstLine(sql_));
    }

    // The block from BEGIN at b to its END at e: its statements, and those of its
    // EXCEPTION WHEN OTHERS handler.
    void block(Rewriter& r, int b, int e, std::vector<BlockStep>& steps, std::vector<BlockStep>& handler, bool& hasHandler)
    {
        // Looks for the block's own EXCEPTION first, then hands the statements before and after it
        // to statements().
        int bodyEnd = e;
        int exc = -1;
        // Nested blocks are jumped over whole, so their handlers are not taken for this one's.
        for (int k = b + 1; k < e; k = r.word(k, "BEGIN") ? blockEnd(r, k, e) + 1 : r.skip(k)) {
            if (r.word(k, "IF") || r.word(k, "LOOP") || r.word(k, "WHILE") || r.word(k, "DECLARE"))
                unsupported(std::string(r.source(k, k + 1)));
            if (r.word(k, "EXCEPTION")) {
                exc = k;
                bodyEnd = k;
                break;
            }
        }
        statements(r, b + 1, bodyEnd, steps);
        if (exc >= 0) {
            if (!r.word(exc + 1, "WHEN") || !r.word(exc + 2, "OTHERS") || !r.word(exc + 3, "THEN"))
                unsupported("EXCEPTION handlers other than WHEN OTHERS");
            hasHandler = true;
            statements(r, exc + 4, e, handler);
        }
    }

    // The END that closes the BEGIN at b, before e.
    int blockEnd(Rewriter& r, int b, int e)
    {
        // Counts the blocks opened after b: for BEGIN BEGIN x; END; END the first END brings depth
        // from 1 to 0 and the second finds 0 and is returned. The END of a CASE is jumped over by
        // skip().
        int depth = 0;
        for (int k = b + 1; k < e; k = r.skip(k)) {
            if (r.word(k, "BEGIN")) ++depth;
            else if (r.word(k, "END") && !r.word(k + 1, "IF") && !r.word(k + 1, "LOOP") && depth-- == 0) return k;
        }
        fail("PLS-00103: a nested block does not end with END;\n" + firstLine(sql_), 6550);
    }

    void statements(Rewriter& r, int b, int e, std::vector<BlockStep>& steps)
    {
        // start is the first token of the statement being collected. It moves past each semicolon
        // and past each nested block.
        int start = b;
        for (int k = b; k < e;) {
            if (r.word(k, "BEGIN")) {
                // A BEGIN has to open a statement; tokens collected before it belong to a form
                // that is not handled.
                if (k != start) unsupported(std::string(r.source(start, k + 1)));
                const int end = blockEnd(r, k, e);
                BlockStep s;
                s.kind = BlockStep::Kind::Block;
                s.text = std::string(r.source(k, end + 1));
                // The nested block gets its own body and handler inside its step, so its errors
                // are dealt with there first.
                block(r, k, end, s.body, s.handler, s.hasHandler);
                steps.push_back(std::move(s));
                k = end + 1;
                if (k < e && r.isName(k)) ++k;   // END name
                if (k < e && !r.op(k, ";")) fail("PLS-00103: ';' expected after END\n" + firstLine(sql_), 6550);
                start = ++k;
                continue;
            }
            if (r.op(k, ";")) {
                // Two semicolons in a row leave nothing between them and give no step.
                if (k > start) steps.push_back(statement(r, start, k));
                start = ++k;
            } else {
                k = r.skip(k);
            }
        }
        // The last statement may lack its semicolon.
        if (start < e) steps.push_back(statement(r, start, e));
    }

    int paramIndex(Rewriter& r, int i)
    {
        const Token& t = r.tok(i);
        // at() cannot fail for a parameter of this block, since the map was built from the same
        // text.
        if (t.kind == TokenKind::Parameter) return params_.at(toUpper(t.parameterName()));
        if (t.kind == TokenKind::Word) {
            auto it = locals_.find(r.upper(i));
            if (it != locals_.end()) return it->second;
        }
        return -1;
    }

    BlockStep statement(Rewriter& r, int b, int e)
    {
        // Each statement of the block advances its sequences anew and describes its own columns.
        r.newStatement();
        BlockStep s;
        s.text = std::string(r.source(b, e));
        // NULL does nothing: the step keeps its default kind and carries just its text.
        if (e - b == 1 && r.word(b, "NULL")) return s;
        if (r.word(b, "COMMIT")) {
            s.kind = BlockStep::Kind::Commit;
            return s;
        }
        if (r.word(b, "ROLLBACK")) {
            s.kind = BlockStep::Kind::Rollback;
            return s;
        }
        if (e - b == 1 && r.word(b, "RAISE")) {
            s.kind = BlockStep::Kind::Reraise;
            return s;
        }
        if (r.word(b, "INSERT") || r.word(b, "UPDATE") || r.word(b, "DELETE") || r.word(b, "MERGE")) {
            s.kind = BlockStep::Kind::Sql;
            s.sql = r.statement(b, e);
            return s;
        }
        if (r.word(b, "SELECT")) return selectInto(r, b, e, s);
        // target := value
        if (e - b >= 3 && r.op(b + 1, ":=")) {
            s.target = paramIndex(r, b);
            if (s.target < 0) unsupported(s.text);
            // A lone routine call is run as a call whose result goes to s.target. Any other value,
            // such as F(x) + 1, is evaluated by a SELECT.
            if (isCall(r, b + 2, e)) return call(r, b + 2, e, s);
            s.kind = BlockStep::Kind::Assign;
            s.eval = "SELECT " + r.range(b + 2, e);
            s.evalKinds.push_back(r.kindOf(b + 2, e));
            return s;
        }
        if (r.isName(b)) {
            Rewriter::Name nm = r.name(b, e);
            // The call must fill the whole statement: either the bare name, or parentheses that
            // close at its last token.
            if (nm.end == e || (r.op(nm.end, "(") && r.match(nm.end) == e - 1)) return call(r, b, e, s);
        }
        unsupported(s.text);
    }

    bool isCall(Rewriter& r, int b, int e)
    {
        if (!r.isName(b) || r.tok(b).kind != TokenKind::Word) return false;
        Rewriter::Name nm = r.name(b, e);
        if (!(nm.end == e || (r.op(nm.end, "(") && r.match(nm.end) == e - 1))) return false;
        const std::string dotted = joined(nm.parts, ".");
        if (nm.parts.size() >= 2) {
            const std::string& last = nm.parts.back();
            // A dotted name without arguments may also be a sequence value or a schema's table,
            // and neither is a routine call.
            return last != "NEXTVAL" && last != "CURRVAL" && !(nm.schema && nm.parts.size() == 2 && nm.end == e && !exists(dotted));
        }
        // A single name has to be a known routine; built-in functions are left to SQLite in an
        // expression.
        return !kSqlFunctions.count(nm.parts[0]) && exists(dotted);
    }

    bool exists(const std::string& n) const { return ctx_.routineExists && ctx_.routineExists(n); }

    BlockStep& call(Rewriter& r, int b, int e, BlockStep& s)
    {
        Rewriter::Name nm = r.name(b, e);
        s.kind = BlockStep::Kind::Call;
        s.routine = joined(nm.parts, ".");
        std::vector<std::string> exprs;
        if (nm.end < e) {
            for (Range a : r.split(nm.end + 1, e - 1, ",")) {
                if (a.empty()) continue;
                if (r.isName(a.b) && r.op(a.b + 1, "=>")) a.b += 2;   // named notation, taken in order
                BlockStep::Arg arg;
                // A lone parameter or local is passed by its index. The assignment inside the test
                // leaves -1 for other single tokens, which are evaluated like any expression.
                if (a.e - a.b == 1 && (arg.param = paramIndex(r, a.b)) >= 0) {
                    s.args.push_back(arg);
                    continue;
                }
                arg.param = -1;
                // The position of this argument in the SELECT built below. For P(:a, 1 + 2, 'x')
                // the first is parameter 0, the others are columns 0 and 1 of SELECT ORA_ADD(1,
                // 2), 'x'.
                arg.expr = int(exprs.size());
                exprs.push_back(r.range(a.b, a.e));
                s.evalKinds.push_back(r.kindOf(a.b, a.e));
                s.args.push_back(arg);
            }
        }
        if (!exprs.empty()) s.eval = "SELECT " + joined(exprs, ", ");
        if (s.routine == "RAISE_APPLICATION_ERROR") {
            // Returns before the check for a known routine, because RAISE_APPLICATION_ERROR is a
            // step of its own kind.
            s.kind = BlockStep::Kind::RaiseError;
            return s;
        }
        if (s.routine == "DBMS_OUTPUT.PUT_LINE" || s.routine == "DBMS_OUTPUT.PUT") {
            if (!exists(s.routine)) {
                // Output lines are dropped when no routine of that name is registered.
                s.kind = BlockStep::Kind::Null;
                return s;
            }
        }
        if (!exists(s.routine))
            fail("ORA-06550: PLS-00201: identifier '" + s.routine + "' must be declared\n" + firstLine(sql_), 6550);
        return s;
    }

    BlockStep& selectInto(Rewriter& r, int b, int e, BlockStep& s)
    {
        const int into = r.find(b, e, "INTO");
        const int from = r.find(b, e, "FROM");
        // INTO has to come before FROM; find() sees only those at the query's own level.
        if (into < 0 || (from >= 0 && from < into)) unsupported(s.text);
        const int listEnd = from >= 0 ? from : e;
        for (const Range& t : r.split(into + 1, listEnd, ",")) {
            // A target is one token, a parameter or a local; a record field or an array element is
            // refused.
            const int p = t.e - t.b == 1 ? paramIndex(r, t.b) : -1;
            if (p < 0) unsupported(s.text);
            s.into.push_back(p);
        }
        // The query without its INTO list, rewritten on its own.
        const std::string query = std::string(r.source(b, into)) + " " + std::string(r.source(listEnd, e));
        // Removing INTO shifts the token positions, so the marks of r do not fit this text and a
        // second rewriter is needed. The parameter map is the same one, which keeps the ?n numbers
        // equal across the block.
        Rewriter q(query, params_, ctx_);
        q.setLocals(&locals_);
        s.sql = q.statement(0, q.size());
        s.evalKinds = q.columnKinds;
        s.kind = BlockStep::Kind::SelectInto;
        return s;
    }

    const std::string& sql_;
    ParamIndex params_;
    const RewriteContext& ctx_;
    Rewritten& out_;
    // The rewriters hold a pointer to this map. run() fills it completely before the first of them
    // emits anything.
    std::unordered_map<std::string, int> locals_;
};

}  // namespace

bool isSchemaName(std::string_view upperName) { return kSchemas.count(upperName) > 0; }

// Gives the first line that is not blank, trimmed at both ends, and an empty string when there is
// none. The error messages quote it to show which statement failed.
std::string firstLine(std::string_view sql)
{
    std::size_t pos = 0;
    while (pos < sql.size()) {
        std::size_t e = sql.find('\n', pos);
        if (e == std::string_view::npos) e = sql.size();
        std::string_view line = sql.substr(pos, e - pos);
        const std::size_t b = line.find_first_not_of(" \t\r");
        if (b != std::string_view::npos) {
            const std::size_t last = line.find_last_not_of(" \t\r");
            return std::string(line.substr(b, last - b + 1));
        }
        pos = e + 1;
    }
    return {};
}

Rewritten rewrite(const std::string& sql, const RewriteContext& ctx)
{
    Rewritten out;
    out.firstLine = firstLine(sql);
    ParamIndex params;
    for (const std::string& p : sql::parameterNames(sql)) {
        // A parameter's index is its place in out.parameters, and the key is folded to upper case
        // because Oracle ignores the case of bind names.
        params.emplace(toUpper(p), int(out.parameters.size()));
        out.parameters.push_back(p);
    }
    // The statement without its terminator.
    std::vector<Token> toks = sql::significantTokens(sql);
    while (!toks.empty() && (toks.back().isOp(";") || toks.back().isOp("/"))) toks.pop_back();
    // Nothing but comments, blanks or terminators: the result keeps its defaults and has no SQL.
    if (toks.empty()) return out;
    // Cuts at the end only, so the token positions found in sql hold for body too.
    const std::string body = sql.substr(0, toks.back().pos + toks.back().text.size());
    const std::string first = toks[0].upper();

    if (first == "BEGIN" || first == "DECLARE") {
        out.kind = StatementKind::Block;
        // A block gets the full text, since BlockWriter finds its end by itself.
        BlockWriter(sql, params, ctx, out).run();
        return out;
    }
    if (first == "CALL") {
        // CALL p(args) is a block of one call.
        out.kind = StatementKind::Block;
        // CALL P(1) is rewritten as BEGIN P(1); END; so that arguments and lookups follow the same
        // path as in a block.
        const std::string block = "BEGIN " + body.substr(toks[0].pos + toks[0].text.size()) + "; END;";
        Rewritten inner = rewrite(block, ctx);
        // Error messages should show the statement as the user wrote it, not the block made from
        // it.
        inner.firstLine = out.firstLine;
        return inner;
    }
    Rewriter r(body, params, ctx);
    const int n = r.size();
    if (first == "SELECT" || first == "WITH" || toks[0].isOp("(")) {
        out.kind = StatementKind::Query;
        out.sql.push_back(r.statement(0, n));
        // With a star in the list the kinds stay empty, which means unknown.
        if (r.columnKindsValid) out.columnKinds = r.columnKinds;
        out.quotedAliases = r.quotedAliases;
        return out;
    }
    if (first == "INSERT" || first == "UPDATE" || first == "DELETE" || first == "MERGE" || first == "SAVEPOINT"
        || first == "RELEASE") {
        out.kind = StatementKind::Dml;
        out.sql.push_back(r.statement(0, n));
        // A write runs once per row: the variant without the conversions of its single
        // parameters serves the rows whose values need none.
        Rewriter bare(body, params, ctx);
        // A fresh rewriter, because writing a statement leaves traces such as the sequences
        // already advanced. The flag has to be on before statement() runs.
        bare.bareParameters = true;
        try {
            std::string plain = bare.statement(0, n);
            // If no conversion was left out, the two texts would be the same and the second is not
            // kept.
            if (!bare.bareChecked.empty()) {
                out.bareSql = std::move(plain);
                out.bareChecked = std::move(bare.bareChecked);
            }
        } catch (const std::exception&) {
            // the statement as written serves every row
        }
        return out;
    }
    if (first == "COMMIT" || first == "ROLLBACK") {
        // ROLLBACK TO a savepoint does not end the transaction; SQLite knows the same form, so the
        // text is passed on unchanged.
        if (first == "ROLLBACK" && r.word(1, "TO")) {
            out.kind = StatementKind::Dml;
            out.sql.push_back(std::string(r.source(0, n)));
            return out;
        }
        out.kind = first == "COMMIT" ? StatementKind::Commit : StatementKind::Rollback;
        return out;
    }
    if (first == "CREATE" || first == "ALTER" || first == "DROP" || first == "TRUNCATE" || first == "COMMENT"
        || first == "GRANT" || first == "REVOKE" || first == "ANALYZE" || first == "AUDIT") {
        DdlWriter(r, ctx, out).run();
        return out;
    }
    // Accepted without producing any SQL.
    if (first == "LOCK" || first == "SET") return out;   // LOCK TABLE, SET TRANSACTION / ROLE
    fail("Statement not supported by the embedded database\n" + out.firstLine);
}

// Takes SQL already in SQLite's form, such as a view's definition, and gives the kinds of its
// columns by position. An empty list means they could not be told.
std::vector<ExprKind> selectListKinds(std::string_view sqliteSql, const RewriteContext& ctx)
{
    try {
        const std::vector<Token> toks = sql::significantTokens(sqliteSql);
        int depth = 0;
        for (const Token& t : toks) {
            // Passes over what is in parentheses, so the column list of a view and the queries of
            // a WITH do not count. The first SELECT outside them is the one that names the
            // columns.
            if (t.isOp("(")) ++depth;
            else if (t.isOp(")")) --depth;
            else if (depth == 0 && t.isWord("SELECT")) {
                const std::string select(sqliteSql.substr(t.pos));
                const ParamIndex none;
                Rewriter r(select, none, ctx);
                // Called for its side effect on columnKinds; the text it returns is not used.
                r.range(0, r.size());
                return r.columnKindsValid ? r.columnKinds : std::vector<ExprKind>();
            }
        }
    } catch (const std::exception&) {
    }
    return {};
}

// Cuts a script into statements in one pass over the tokens. What ends a statement depends on how
// it began: a semicolon for plain SQL, the last END; for a block, and a line holding just / for
// stored code.
std::vector<std::string> splitScript(std::string_view script)
{
    static const std::unordered_set<std::string_view> sqlPlus = {
        "SET", "PROMPT", "SPOOL", "WHENEVER", "EXIT", "QUIT", "REM", "REMARK", "SHOW", "DEFINE", "UNDEFINE"};
    // Blanks and comments are kept as tokens here, because lineOnly() has to see the line breaks.
    std::vector<Token> toks = sql::tokenize(script);
    std::vector<std::string> out;
    const int n = int(toks.size());
    auto lineOnly = [&](int i) {
        // True when the token at i is alone on its line.
        for (int k = i - 1; k >= 0; --k) {
            if (toks[k].kind != TokenKind::Space) return false;
            if (toks[k].text.find('\n') != std::string_view::npos) break;
            if (k == 0) break;
        }
        for (int k = i + 1; k < n; ++k) {
            if (toks[k].kind != TokenKind::Space) return false;
            if (toks[k].text.find('\n') != std::string_view::npos) break;
        }
        return true;
    };
    // Returns the next token that is neither blank nor comment, or -1 at the end.
    auto nextSignificant = [&](int i) {
        for (int k = i + 1; k < n; ++k)
            if (!toks[k].isTrivia()) return k;
        return -1;
    };
    // Index of the first token of the open statement, -1 between statements.
    int start = -1;
    bool plsql = false, object = false;
    int depth = 0;
    auto flush = [&](std::size_t endPos) {
        // Called for a / line even when nothing is open, and then adds nothing. endPos is
        // exclusive: plain SQL passes the position of the semicolon and loses it, a block passes
        // the one after and keeps it.
        if (start < 0) return;
        std::string_view s = script.substr(toks[start].pos, endPos - toks[start].pos);
        out.emplace_back(s);
        start = -1;
    };
    for (int i = 0; i < n; ++i) {
        const Token& t = toks[i];
        if (t.isTrivia()) continue;
        if (start < 0) {
            // Stray terminators between statements do not start one.
            if (t.isOp(";")) continue;
            if (t.isOp("/") && lineOnly(i)) continue;
            start = i;
            depth = 0;
            plsql = t.isWord("BEGIN") || t.isWord("DECLARE");
            object = false;
            if (t.isWord("CREATE")) {
                int k = nextSignificant(i);
                // Steps over OR and REPLACE to reach the object's type.
                if (k >= 0 && toks[k].isWord("OR")) k = nextSignificant(nextSignificant(k));
                while (k >= 0 && (toks[k].isWord("EDITIONABLE") || toks[k].isWord("NONEDITIONABLE"))) k = nextSignificant(k);
                if (k >= 0 && (toks[k].isWord("PACKAGE") || toks[k].isWord("PROCEDURE") || toks[k].isWord("FUNCTION")
                               || toks[k].isWord("TRIGGER") || toks[k].isWord("TYPE")))
                    object = true;
            }
            if (t.kind == TokenKind::Word && sqlPlus.count(t.upper())) {
                // SQL*Plus commands run to the end of their line.
                std::size_t eol = script.find('\n', t.pos);
                while (i + 1 < n && toks[i + 1].pos < eol) ++i;
                // The command is dropped whole and no statement is left open. This is tested only
                // at the start of a statement, so the SET of an UPDATE is not affected.
                start = -1;
                continue;
            }
        }
        if (t.isOp("/") && lineOnly(i)) {
            // A / alone on its line ends whatever is open; within a line it is a division.
            flush(t.pos);
            continue;
        }
        if (object) continue;   // ends only at a '/' line
        if (plsql) {
            // CASE is counted along with BEGIN since both are closed by an END.
            if (t.isWord("BEGIN") || t.isWord("CASE")) ++depth;
            else if (t.isWord("END")) {
                int k = nextSignificant(i);
                // END IF and END LOOP close something that was not counted, so they must not lower
                // the depth.
                if (!(k >= 0 && (toks[k].isWord("IF") || toks[k].isWord("LOOP")))) --depth;
            } else if (t.isOp(";") && depth <= 0 && !toks[start].isWord("DECLARE")) {
                // At depth 0 the semicolon after the last END closes the block. It belongs to the
                // block's text and is kept.
                flush(t.pos + 1);
            } else if (t.isOp(";") && depth <= 0 && toks[start].isWord("DECLARE")) {
                // a DECLARE section: ';' ends declarations until the BEGIN opens the body
                bool bodySeen = false;
                // Depth is 0 both among the declarations and after the final END, so only a BEGIN
                // seen before this point tells the two apart.
                for (int k = start; k < i; ++k)
                    if (toks[k].isWord("BEGIN")) bodySeen = true;
                if (bodySeen) flush(t.pos + 1);
            }
            continue;
        }
        if (t.isOp(";")) flush(t.pos);
    }
    // The last statement of a script may come without a terminator.
    if (start >= 0) flush(script.size());
    // Drop what holds nothing but blanks.
    out.erase(std::remove_if(out.begin(), out.end(),
                             [](const std::string& s) { return sql::significantTokens(s).empty(); }),
              out.end());
    return out;
}

}  // namespace platform::data::sqlite
