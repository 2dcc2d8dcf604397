#pragma once
// A tokenizer for Oracle SQL and PL/SQL text. It knows string literals ('it''s',
// q'[...]', N'...'), quoted identifiers, both comment forms, :name and :1 parameters,
// "::" (a literal colon, never a parameter), numbers, identifiers and the multi-character
// operators, so that nothing inside a literal or a comment is ever mistaken for SQL.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform::data::sql {

enum class TokenKind {
    Space,            // white space
    Comment,          // -- to the end of the line, or /* ... */
    Word,             // an identifier or a keyword: letters, digits, _ $ #
    QuotedIdentifier, // "X"
    String,           // 'text', q'[text]', N'text'
    Number,           // 12, 1.5, .5, 1e-3
    Parameter,        // :name or :1 (also :"name")
    LiteralColon,     // "::", which stands for one ':' in the text sent to the server
    Operator          // punctuation and operators: ( ) , ; . || := => (+) <= >= <> != ...
};

struct Token {
    TokenKind kind = TokenKind::Space;
    std::string_view text;   // a view into the tokenized text
    std::size_t pos = 0;     // byte offset in that text
    bool unterminated = false;  // a string, quoted identifier or comment the text cut short

    bool is(TokenKind k) const { return kind == k; }
    bool isOp(std::string_view op) const { return kind == TokenKind::Operator && text == op; }
    // True for a Word equal to `upperWord` ignoring case.
    bool isWord(std::string_view upperWord) const;
    bool isTrivia() const { return kind == TokenKind::Space || kind == TokenKind::Comment; }

    std::string upper() const;           // the text in upper case (ASCII letters only)
    std::string parameterName() const;   // for a Parameter: the name without ':' or quotes
    std::string stringValue() const;     // for a String: its content with quotes undone
    std::string identifier() const;      // Word upper-cased, QuotedIdentifier unquoted
};

// All tokens, trivia included, covering the whole text: concatenating their texts gives
// the input back.
std::vector<Token> tokenize(std::string_view sql);

// Only the tokens that carry meaning (no white space, no comments).
std::vector<Token> significantTokens(std::string_view sql);

// The parameter names in order of first appearance, unique ignoring case, as first written.
std::vector<std::string> parameterNames(std::string_view sql);

// ASCII upper-casing; the names the module uses are ASCII.
std::string toUpper(std::string_view s);

// Quotes text as an SQL string literal ('it''s').
std::string quoteString(std::string_view s);

}  // namespace platform::data::sql
