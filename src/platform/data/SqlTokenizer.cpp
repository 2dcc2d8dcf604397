/*
 * Splits SQL text into tokens in a single left-to-right pass and answers questions about them.
 * tokenize() looks at the byte at i and the next one or two, picks the token kind, moves i past
 * the token and records the stretch, so every byte ends up in exactly one token. The token texts
 * are views into the input, which must outlive them; the Token methods that return std::string
 * make copies. significantTokens and parameterNames work on that result, so a colon inside a
 * literal or comment never yields a parameter.
 */
#include "platform/data/SqlTokenizer.h"

#include "platform/data/Params.h"

#include <algorithm>

namespace platform::data::sql {

namespace {

// Bytes from 0x80 up count as letters, so a name with non-ASCII UTF-8 characters stays one token.
bool isIdentStart(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
}

bool isIdentChar(unsigned char c)
{
    return isIdentStart(c) || (c >= '0' && c <= '9') || c == '$' || c == '#';
}

bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

bool isSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Only the four brackets pair with a different character; any other delimiter closes itself, as in
// q'!...!'.
char closingQuote(char open)
{
    switch (open) {
    case '[': return ']';
    case '{': return '}';
    case '(': return ')';
    case '<': return '>';
    default: return open;
    }
}

}  // namespace

std::string toUpper(std::string_view s)
{
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return r;
}

std::string quoteString(std::string_view s)
{
    std::string r;
    r.reserve(s.size() + 2);
    r += '\'';
    for (char c : s) {
        if (c == '\'') r += '\'';
        r += c;
    }
    r += '\'';
    return r;
}

// upperWord must already be in upper case, since only the token's side is folded; this avoids
// building a string per comparison.
bool Token::isWord(std::string_view upperWord) const
{
    if (kind != TokenKind::Word || text.size() != upperWord.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        if (c != upperWord[i]) return false;
    }
    return true;
}

std::string Token::upper() const { return toUpper(text); }

std::string Token::parameterName() const
{
    if (kind != TokenKind::Parameter || text.size() < 2) return {};
    std::string_view n = text.substr(1);
    if (n.size() >= 2 && n.front() == '"' && n.back() == '"') n = n.substr(1, n.size() - 2);
    return std::string(n);
}

std::string Token::stringValue() const
{
    if (kind != TokenKind::String) return {};
    std::string_view t = text;
    if (!t.empty() && (t[0] == 'N' || t[0] == 'n')) t.remove_prefix(1);
    if (!t.empty() && (t[0] == 'Q' || t[0] == 'q')) {
        // q'<c> ... <c'>'
        if (t.size() < 3) return {};
        // The content starts after the q, the quote and the delimiter, and quotes in it are not
        // doubled: q'[it's]' gives it's.
        char close = closingQuote(t[2]);
        std::string_view body = t.substr(3);
        if (!unterminated && body.size() >= 2 && body[body.size() - 2] == close)
            body = body.substr(0, body.size() - 2);
        return std::string(body);
    }
    if (t.empty()) return {};
    std::string_view body = t.substr(1);
    if (!unterminated && !body.empty()) body.remove_suffix(1);
    std::string r;
    r.reserve(body.size());
    for (std::size_t i = 0; i < body.size(); ++i) {
        r += body[i];
        // Skips the second quote of a pair, so 'it''s' gives it's.
        if (body[i] == '\'' && i + 1 < body.size() && body[i + 1] == '\'') ++i;
    }
    return r;
}

// Plain words are upper-cased and quoted ones keep their case, so emp and "EMP" both give EMP
// while "emp" stays apart.
std::string Token::identifier() const
{
    if (kind == TokenKind::QuotedIdentifier) {
        std::string_view body = text.substr(1);
        if (!unterminated && !body.empty()) body.remove_suffix(1);
        std::string r;
        for (std::size_t i = 0; i < body.size(); ++i) {
            r += body[i];
            if (body[i] == '"' && i + 1 < body.size() && body[i + 1] == '"') ++i;
        }
        return r;
    }
    return upper();
}

std::vector<Token> tokenize(std::string_view s)
{
    std::vector<Token> out;
    out.reserve(s.size() / 3 + 4);
    const std::size_t n = s.size();
    std::size_t i = 0;
    // Returns 0 past the end, which belongs to no character class, so the look-ahead below needs
    // no bounds checks.
    auto at = [&](std::size_t k) -> unsigned char { return k < n ? (unsigned char)s[k] : 0; };
    auto push = [&](TokenKind k, std::size_t start, std::size_t end, bool unterminated = false) {
        out.push_back(Token{k, s.substr(start, end - start), start, unterminated});
    };
    // Scans a '...' literal whose opening quote is at q; returns the end and whether closed.
    auto scanQuoted = [&](std::size_t q, char quote, std::size_t& end) {
        std::size_t k = q + 1;
        while (k < n) {
            if (s[k] == quote) {
                // A doubled quote is content, so the scan steps over both and ends only at a
                // single one.
                if (k + 1 < n && s[k + 1] == quote) { k += 2; continue; }
                end = k + 1;
                return true;
            }
            ++k;
        }
        end = n;
        return false;
    };

    // The order of the branches matters: comments are tested before operators, and the q' and N'
    // forms before words, or their prefix would be split off as a Word.
    while (i < n) {
        const unsigned char c = at(i);
        const std::size_t start = i;
        if (isSpace(c)) {
            while (i < n && isSpace(at(i))) ++i;
            push(TokenKind::Space, start, i);
        } else if (c == '-' && at(i + 1) == '-') {
            while (i < n && s[i] != '\n') ++i;
            push(TokenKind::Comment, start, i);
        } else if (c == '/' && at(i + 1) == '*') {
            std::size_t e = s.find("*/", i + 2);
            bool closed = e != std::string_view::npos;
            i = closed ? e + 2 : n;
            push(TokenKind::Comment, start, i, !closed);
        } else if ((c == 'q' || c == 'Q') && at(i + 1) == '\'' && at(i + 2) != 0) {
            // Oracle's alternative quoting: q'[...]', q'{...}', q'!...!'
            char close = closingQuote(char(at(i + 2)));
            std::size_t k = i + 3;
            bool closed = false;
            while (k < n) {
                // The delimiter closes only with a quote right after it: q'[a]b]' runs to the last
                // bracket.
                if (s[k] == close && at(k + 1) == '\'') { k += 2; closed = true; break; }
                ++k;
            }
            i = closed ? k : n;
            push(TokenKind::String, start, i, !closed);
        } else if ((c == 'n' || c == 'N') && at(i + 1) == '\'') {
            std::size_t e;
            bool closed = scanQuoted(i + 1, '\'', e);
            i = e;
            push(TokenKind::String, start, i, !closed);
        } else if (c == '\'') {
            std::size_t e;
            bool closed = scanQuoted(i, '\'', e);
            i = e;
            push(TokenKind::String, start, i, !closed);
        } else if (c == '"') {
            std::size_t e;
            bool closed = scanQuoted(i, '"', e);
            i = e;
            push(TokenKind::QuotedIdentifier, start, i, !closed);
        } else if (isIdentStart(c)) {
            while (i < n && isIdentChar(at(i))) ++i;
            push(TokenKind::Word, start, i);
        } else if (isDigit(c) || (c == '.' && isDigit(at(i + 1)))) {
            while (isDigit(at(i))) ++i;
            // A second dot means a range, so 1..10 gives 1, .. and 10.
            if (at(i) == '.' && at(i + 1) != '.') {
                ++i;
                while (isDigit(at(i))) ++i;
            }
            // An e belongs to the number only when digits follow, with or without a sign: 1e-3 is
            // one token, but 2em is 2 and em.
            if ((at(i) == 'e' || at(i) == 'E')
                && (isDigit(at(i + 1)) || ((at(i + 1) == '+' || at(i + 1) == '-') && isDigit(at(i + 2))))) {
                i += 2;
                while (isDigit(at(i))) ++i;
            }
            push(TokenKind::Number, start, i);
        } else if (c == ':') {
            unsigned char d = at(i + 1);
            // Tested before names, so ::x gives a LiteralColon and the Word x, not a parameter.
            if (d == ':') {
                i += 2;
                push(TokenKind::LiteralColon, start, i);
            } else if (d == '=') {
                i += 2;
                push(TokenKind::Operator, start, i);
            } else if (isIdentChar(d)) {
                // The test was isIdentChar rather than isIdentStart, so :1 is a parameter too.
                ++i;
                while (i < n && isIdentChar(at(i))) ++i;
                push(TokenKind::Parameter, start, i);
            } else if (d == '"') {
                std::size_t e;
                bool closed = scanQuoted(i + 1, '"', e);
                i = e;
                push(closed ? TokenKind::Parameter : TokenKind::Operator, start, closed ? i : start + 1);
                // Without a closing quote only the colon is emitted and i goes back to the quote,
                // which the next round scans as an unterminated QuotedIdentifier.
                if (!closed) i = start + 1;
            } else {
                ++i;
                push(TokenKind::Operator, start, i);
            }
        } else if (c == '(') {
            // The outer-join marker, also written with blanks: ( + )
            std::size_t k = i + 1;
            while (isSpace(at(k))) ++k;
            if (at(k) == '+') {
                ++k;
                while (isSpace(at(k))) ++k;
                if (at(k) == ')') {
                    // i moves only once the whole marker has matched; otherwise k is dropped and
                    // the bracket becomes a token alone. The marker's text keeps its blanks.
                    i = k + 1;
                    push(TokenKind::Operator, start, i);
                    continue;
                }
            }
            ++i;
            push(TokenKind::Operator, start, i);
        } else {
            static constexpr std::string_view two[] = {"||", "=>", "<=", ">=", "<>", "!=", "^=", "**", ".."};
            std::size_t len = 1;
            if (i + 1 < n) {
                std::string_view pair = s.substr(i, 2);
                if (std::find(std::begin(two), std::end(two), pair) != std::end(two)) len = 2;
            }
            // A byte that no branch knows becomes a one-byte Operator, so the loop moves on with
            // any input.
            i += len;
            push(TokenKind::Operator, start, i);
        }
    }
    return out;
}

std::vector<Token> significantTokens(std::string_view sql)
{
    std::vector<Token> all = tokenize(sql);
    all.erase(std::remove_if(all.begin(), all.end(), [](const Token& t) { return t.isTrivia(); }),
              all.end());
    return all;
}

std::vector<std::string> parameterNames(std::string_view sql)
{
    std::vector<std::string> names;
    // Holds the folded names for comparison, so :Id followed by :ID gives the single name Id.
    std::vector<std::string> upperNames;
    for (const Token& t : tokenize(sql)) {
        if (t.kind != TokenKind::Parameter) continue;
        std::string name = t.parameterName();
        std::string up = toUpper(name);
        if (std::find(upperNames.begin(), upperNames.end(), up) != upperNames.end()) continue;
        upperNames.push_back(std::move(up));
        names.push_back(std::move(name));
    }
    return names;
}

}  // namespace platform::data::sql

namespace platform::data {

QStringList parameterNames(const QString& sql)
{
    // Kept in a variable so that the buffer outlives the view taken of it below.
    const QByteArray utf8 = sql.toUtf8();
    QStringList out;
    for (const std::string& n : sql::parameterNames(std::string_view(utf8.constData(), std::size_t(utf8.size()))))
        out << QString::fromStdString(n);
    return out;
}

}  // namespace platform::data
