/*
 * Checks the SQL tokenizer and the parameter scan that must agree with it on what is text and what
 * is code. Table cases squeeze a token list into a short string, so a wrong split shows as a plain
 * text difference. Other cases check decoded values, lossless coverage of the input, and literals
 * or comments left open.
 */
#include "platform/data/Params.h"
#include "platform/data/SqlTokenizer.h"

#include <gtest/gtest.h>

namespace {

using namespace platform::data;
using sql::TokenKind;

// Gives one letter per token; operators keep their text in brackets, so "x = :nome" becomes
// "W[=]P".
std::string kinds(std::string_view text)
{
    std::string out;
    for (const sql::Token& t : sql::significantTokens(text)) {
        switch (t.kind) {
        case TokenKind::Word: out += "W"; break;
        case TokenKind::QuotedIdentifier: out += "Q"; break;
        case TokenKind::String: out += "S"; break;
        case TokenKind::Number: out += "N"; break;
        case TokenKind::Parameter: out += "P"; break;
        case TokenKind::LiteralColon: out += "C"; break;
        case TokenKind::Operator: out += "[" + std::string(t.text) + "]"; break;
        // An unexpected kind shows up as "?" and fails the comparison instead of vanishing from
        // it.
        default: out += "?"; break;
        }
    }
    return out;
}

TEST(SqlTokenizer, KnowsLiteralsCommentsParametersAndOperators)
{
    // A "::" is one colon token, so 'a'::b gives SCW and b is no parameter. The outer join mark is
    // a single operator that keeps its inner spaces, while f(+1) splits into separate ones.
    struct Case {
        const char* sql;
        const char* kinds;
    } cases[] = {
        {"select 'it''s' from dual", "WSWW"},
        {"select q'[it's :x]' from dual", "WSWW"},
        {"N'ação'", "S"},
        {"\"Nome Do\"\"Campo\"", "Q"},
        {"a -- :x comment\n b", "WW"},
        {"a /* :x ; 'no' */ b", "WW"},
        {"x = :nome and y = :1", "W[=]PWW[=]P"},
        {"'a'::b", "SCW"},
        {"1.5 .5 10 1e-3 2E+5", "NNNNN"},
        {"a || b := c => d", "W[||]W[:=]W[=>]W"},
        {"a.x = b.y(+)", "W[.]W[=]W[.]W[(+)]"},
        {"b.y ( + )", "W[.]W[( + )]"},
        {"f(+1)", "W[(][+]N[)]"},
        {"a <= b >= c <> d != e", "W[<=]W[>=]W[<>]W[!=]W"},
        {"NORVA$ADMIN#1", "W"},
    };
    for (const Case& c : cases) EXPECT_EQ(kinds(c.sql), c.kinds) << c.sql;
}

TEST(SqlTokenizer, TokensCoverTheWholeTextAndDecodeTheirValues)
{
    const std::string text = "select 'it''s', \"Co\"\"l\", :\"Par\" -- end\n/* c */ from t";
    std::string rebuilt;
    for (const sql::Token& t : sql::tokenize(text)) rebuilt += t.text;
    EXPECT_EQ(rebuilt, text);

    auto toks = sql::significantTokens(text);
    // Commas count as tokens, which puts the three decoded values at 1, 3 and 5.
    EXPECT_EQ(toks[1].stringValue(), "it's");
    EXPECT_EQ(toks[3].identifier(), "Co\"l");
    EXPECT_EQ(toks[5].parameterName(), "Par");
    EXPECT_EQ(sql::significantTokens("q'{a 'b'}'")[0].stringValue(), "a 'b'");
}

TEST(SqlTokenizer, UnterminatedLiteralsAreMarked)
{
    EXPECT_TRUE(sql::significantTokens("select 'abc")[1].unterminated);
    EXPECT_TRUE(sql::significantTokens("a /* open")[0].kind == TokenKind::Word);
    // Significant tokens leave comments out, so an open one is visible only through tokenize().
    EXPECT_TRUE(sql::tokenize("a /* open").back().unterminated);
}

TEST(ParameterNames, InOrderOfFirstAppearanceIgnoringCaseAndLiterals)
{
    // The first spelling wins: :A followed by :a yields just "A".
    struct Case {
        const char* sql;
        QStringList names;
    } cases[] = {
        {"select * from t where a = :A and b = :b and c = :a", {"A", "b"}},
        {"select ':x', \":y\" from t -- :z\n where /* :w */ k = :k", {"k"}},
        {"select a::b from t where x = :1 and y = :2 and z = :1", {"1", "2"}},
        {"begin :res := pkg.f(:Empresa, p => :Data); end;", {"res", "Empresa", "Data"}},
        {"update t set a = :NEW_A where a = :OLD_A", {"NEW_A", "OLD_A"}},
        {"select q'[:no]' from dual", {}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(parameterNames(QString::fromUtf8(c.sql)), c.names) << c.sql;
}

}  // namespace
