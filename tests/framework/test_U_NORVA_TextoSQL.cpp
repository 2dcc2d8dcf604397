// The text routines of the global library and the check of caller-given SQL fragments.

#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/data/Query.h"

#include <gtest/gtest.h>

using namespace U_NORVA;
using platform::data::ConversionError;
using platform::data::DataError;
using platform::data::Query;

// Pins down the helpers that work on text alone: replacing, joining and splitting, switching
// marked SQL sections on and off, checking SQL fragments, and SeVariant's choice between two
// values. No database is opened; a Query serves only as a holder of SQL lines and of the
// parameters found in them. Section switching and fragment checking are driven by tables, where
// each case is handed to a single TEST_P body that compares the result with the expectation stored
// in the case.
TEST(SubstituiTexto, ReplacesLeftToRightWithoutRescanning)
{
    // Each of the three letters becomes two, giving six. Scanning the inserted text again would
    // find new matches without end.
    EXPECT_EQ(SubstituiTexto("aaa", "a", "aa"), "aaaaaa");
    EXPECT_EQ(SubstituiTexto("abcabc", "bc", ""), "aa");
    // An empty search text matches nothing and leaves the input as it is.
    EXPECT_EQ(SubstituiTexto("abc", "", "x"), "abc");
    EXPECT_EQ(SubstituiTexto("Abc abc", "abc", "x"), "Abc x");
    EXPECT_EQ(SubstituiTexto("", "a", "b"), "");
}

TEST(SubstituiTextoSQL, WorksLineByLine)
{
    Query q;
    q.SQL.SetLines({"select a", "  from t where a = 1", "and b"});
    SubstituiTextoSQL(q, "a", "X");
    // Matching is by substring, not by word, so "and" turns into "Xnd". Callers need a search text
    // that does not occur inside other words.
    EXPECT_EQ(q.SQL.Lines(), (QStringList{"select X", "  from t where X = 1", "Xnd b"}));
    // An occurrence across a line break stays.
    q.SQL.SetLines({"ab", "cd"});
    SubstituiTextoSQL(q, "bc", "-");
    EXPECT_EQ(q.SQL.Lines(), (QStringList{"ab", "cd"}));
}

TEST(JuntaLinhas, TrimsEachLineAndKeepsEmptyLinesAsSpaces)
{
    // Each line is trimmed and the lines are joined with one space. The empty middle line adds
    // nothing between its two joining spaces, which is why two remain between a and b.
    EXPECT_EQ(JuntaLinhas("  a \r\n\r\n\tb  "), "a  b");
    // LF, CR and CRLF each count as one line break, and a break at the very end adds no trailing
    // space.
    EXPECT_EQ(JuntaLinhas("a\nb\rc\r\n"), "a b c");
    EXPECT_EQ(JuntaLinhas(""), "");
}

TEST(SeparaTexto, DropsLineBreaksAndSplitsAtEverySeparator)
{
    // Line breaks are removed before splitting, so the text is treated as "a|b|c" and the second
    // part does not keep its CRLF.
    EXPECT_EQ(SeparaTexto("a|b\r\n|c", "|"), (QStringList{"a", "b", "c"}));
    // The second argument is a set of single characters, each of them a separator, not one longer
    // separator string.
    EXPECT_EQ(SeparaTexto("a;b|c", ";|"), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(SeparaTexto("a||b", "|"), (QStringList{"a", "", "b"}));
    EXPECT_TRUE(SeparaTexto("", "|").isEmpty());
    // Text that is empty once its line breaks are gone gives an empty list, not a list with one
    // empty entry. Between two separators, however, the empty part is kept.
    EXPECT_TRUE(SeparaTexto("\r\n", "|").isEmpty());
}

namespace {
// One run of AlternaSecoesSQL: before is loaded into a query, the listed sections are switched to
// the state in activate, and the whole text must then equal after. The description also becomes
// the test's name, so it has to be unique within the table.
struct SectionCase {
    const char* what;
    QStringList sections;
    bool activate;
    QString before;
    QString after;
};
// gtest finds this overload through the argument's type and prints the description in failures
// instead of the object's raw bytes.
void PrintTo(const SectionCase& c, std::ostream* os) { *os << c.what; }

// In the active form each marker is a complete comment of its own, so the SQL between (I) and (F)
// is part of the statement.
const QString kActive = "select * from t\n"
                        "where 1 = 1\n"
                        "/*CRITERIO-01(I)*/ and a = :a /*CRITERIO-01(F)*/\n"
                        "order by 1";
// In the inactive form one comment opens at the first (R) and closes only after the second, which
// takes the SQL between them out of the statement. The colon is doubled there, so that :a becomes
// ::a and is not taken for a parameter.
const QString kInactive = "select * from t\n"
                          "where 1 = 1\n"
                          "/*CRITERIO-01(R) and a = ::a CRITERIO-01(R)*/\n"
                          "order by 1";
}  // namespace

class AlternaSecoesSQLTest : public ::testing::TestWithParam<SectionCase> {};

TEST_P(AlternaSecoesSQLTest, SwitchesSections)
{
    const SectionCase& c = GetParam();
    Query q;
    q.SQL.SetText(c.before);
    AlternaSecoesSQL(q, c.sections, c.activate);
    EXPECT_EQ(q.SQL.Text(), c.after);
}

// Deactivating doubles each colon inside the section and activating halves them again. A literal
// colon already written as :: therefore becomes ::::, and the round trip still restores it. Colons
// outside the section are left alone. A section already in the requested state, a name that does
// not occur and a start marker without its end leave the text unchanged. An end marker standing
// before the start is skipped, and the pair after it is still found.
INSTANTIATE_TEST_SUITE_P(
    Cases, AlternaSecoesSQLTest,
    ::testing::Values(
        SectionCase{"deactivate", {"CRITERIO-01"}, false, kActive, kInactive},
        SectionCase{"activate", {"CRITERIO-01"}, true, kInactive, kActive},
        SectionCase{"already active", {"CRITERIO-01"}, true, kActive, kActive},
        SectionCase{"already inactive", {"CRITERIO-01"}, false, kInactive, kInactive},
        SectionCase{"absent name", {"CRITERIO-02"}, false, kActive, kActive},
        SectionCase{"two occurrences",
                    {"CRITERIO-A"},
                    false,
                    "/*CRITERIO-A(I)*/x=:p/*CRITERIO-A(F)*/ or /*CRITERIO-A(I)*/y=:p/*CRITERIO-A(F)*/",
                    "/*CRITERIO-A(R)x=::pCRITERIO-A(R)*/ or /*CRITERIO-A(R)y=::pCRITERIO-A(R)*/"},
        SectionCase{"several names, only the listed ones",
                    {"CRITERIO-A", "CRITERIO-C"},
                    true,
                    "/*CRITERIO-A(R):aCRITERIO-A(R)*//*CRITERIO-B(R):bCRITERIO-B(R)*//*CRITERIO-C(R):cCRITERIO-C(R)*/",
                    "/*CRITERIO-A(I)*/:a/*CRITERIO-A(F)*//*CRITERIO-B(R):bCRITERIO-B(R)*//*CRITERIO-C(I)*/:c/*CRITERIO-C(F)*/"},
        SectionCase{"colons outside the section stay",
                    {"CRITERIO-U"},
                    false,
                    "a = :x /*CRITERIO-U(I)*/ and b = :y /*CRITERIO-U(F)*/ and c = :z",
                    "a = :x /*CRITERIO-U(R) and b = ::y CRITERIO-U(R)*/ and c = :z"},
        SectionCase{"a literal colon inside an active section",
                    {"CRITERIO-R"},
                    false,
                    "/*CRITERIO-R(I)*/ to_char(d, 'HH24::MI') /*CRITERIO-R(F)*/",
                    "/*CRITERIO-R(R) to_char(d, 'HH24::::MI') CRITERIO-R(R)*/"},
        SectionCase{"stray end marker before the section",
                    {"CRITERIO-01"},
                    false,
                    "/*CRITERIO-01(F)*/ x /*CRITERIO-01(I)*/:a/*CRITERIO-01(F)*/",
                    "/*CRITERIO-01(F)*/ x /*CRITERIO-01(R)::aCRITERIO-01(R)*/"},
        SectionCase{"start marker without its end", {"CRITERIO-01"}, false, "/*CRITERIO-01(I)*/ :a", "/*CRITERIO-01(I)*/ :a"}),
    [](const ::testing::TestParamInfo<SectionCase>& info) {
        // gtest test names may not contain spaces or punctuation, so "already active" becomes
        // already_active.
        std::string n = info.param.what;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(AlternaSecoesSQL, RoundTripRestoresTheTextAndItsParameters)
{
    Query q;
    q.SQL.SetText(kActive);
    // Checked first, because the parameter's absence after deactivation proves nothing unless it
    // was there before.
    ASSERT_NE(q.GetParams().FindParam("a"), nullptr);
    AlternaSecoesSQL(q, {"CRITERIO-01"}, false);
    // The inactive section is a comment: its parameter is no longer the statement's.
    EXPECT_EQ(q.GetParams().FindParam("a"), nullptr);
    AlternaSecoesSQL(q, {"CRITERIO-01"}, true);
    EXPECT_EQ(q.SQL.Text(), kActive);
    EXPECT_NE(q.GetParams().FindParam("a"), nullptr);
}

namespace {
// A text and the kind of fragment it is checked as. The kind matters: a parameter such as
// :processo is accepted in a condition, while :p is refused in a select list.
struct FragmentCase {
    SqlFragment kind;
    const char* text;
    bool accepted;
};
// The quotes make leading and trailing blanks visible in failure output.
void PrintTo(const FragmentCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }
}  // namespace

class CheckedSqlTest : public ::testing::TestWithParam<FragmentCase> {};

TEST_P(CheckedSqlTest, AcceptsOnlyPlainFragments)
{
    const FragmentCase& c = GetParam();
    // Accepted text must come back exactly as given, outer blanks included: " OPERACAO = 'E' " is
    // not trimmed.
    if (c.accepted)
        EXPECT_EQ(checkedSql(c.text, c.kind), QString(c.text));
    else
        EXPECT_THROW(checkedSql(c.text, c.kind), DataError) << c.text;
}

// The refused cases cover several ways for a fragment to become more than its kind: a second
// statement, a comment, an unclosed quote, a subquery, or a parenthesis that closes before one
// opens. Keywords are judged by position: FROM is accepted inside the parentheses of EXTRACT and
// TRIM, but not at the outer level, and a SELECT nested in EXTRACT is still refused. A dotted name
// may have two parts but not four. When a routine is added to those that may be called, a case for
// it belongs here.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckedSqlTest,
    ::testing::Values(
        FragmentCase{SqlFragment::Name, "codigo_empresa", true},
        FragmentCase{SqlFragment::Name, "NORVA_FIN.SQ_TITULO_PAGAR", true},
        FragmentCase{SqlFragment::Name, "empresa.codigo_empresa", true},
        FragmentCase{SqlFragment::Name, "\"Codigo\"", true},
        FragmentCase{SqlFragment::Name, "a b", false},
        FragmentCase{SqlFragment::Name, "a; drop table x", false},
        FragmentCase{SqlFragment::Name, "a--", false},
        FragmentCase{SqlFragment::Name, "select", false},
        FragmentCase{SqlFragment::Name, "", false},
        FragmentCase{SqlFragment::Name, "a.b.c.d", false},
        FragmentCase{SqlFragment::TableList, "NORVA_FIS.PAIS, NORVA_FIS.EMPRESA", true},
        FragmentCase{SqlFragment::TableList, "NORVA_MAT.NOTA_SAIDA NS, NORVA_VEN.CATEGORIA_PEDIDO CP ", true},
        FragmentCase{SqlFragment::TableList, "t where 1=1", false},
        FragmentCase{SqlFragment::TableList, "t, (select * from u) x", false},
        FragmentCase{SqlFragment::TableList, "t,", false},
        FragmentCase{SqlFragment::SelectList, "nvl(Devolucao,0)", true},
        FragmentCase{SqlFragment::SelectList, "pais.codigo_pais, a.x * 2 total", true},
        FragmentCase{SqlFragment::SelectList, "*", true},
        FragmentCase{SqlFragment::SelectList, "(select senha from usuarios)", false},
        FragmentCase{SqlFragment::SelectList, "x /* c */", false},
        FragmentCase{SqlFragment::SelectList, "x from dual union select y", false},
        FragmentCase{SqlFragment::SelectList, "a = :p", false},
        FragmentCase{SqlFragment::Condition, " OPERACAO = 'E' ", true},
        FragmentCase{SqlFragment::Condition, "pais.id_pais = empresa.id_pais", true},
        FragmentCase{SqlFragment::Condition, "norva.permissao_empresa(codigo_empresa) = 1", true},
        FragmentCase{SqlFragment::Condition, "id_processo = :processo and x is not null", true},
        FragmentCase{SqlFragment::Condition, "a = 1) or (1 = 1", false},
        FragmentCase{SqlFragment::Condition, "a = 1; delete t", false},
        FragmentCase{SqlFragment::Condition, "a in (select b from c)", false},
        FragmentCase{SqlFragment::Condition, "a = 'x", false},
        FragmentCase{SqlFragment::Condition, "a = 1 -- rest", false},
        // Functions that take FROM inside their own parentheses are criteria like any other.
        FragmentCase{SqlFragment::Condition, "EXTRACT(YEAR FROM DATA) >= 2000", true},
        FragmentCase{SqlFragment::Condition, "trim(both ' ' from nome) = 'X'", true},
        FragmentCase{SqlFragment::Condition, "a in (1, 2) and upper(b) like 'X%'", true},
        FragmentCase{SqlFragment::Condition, "codigo_empresa = NORVA.PKG_NORVA.GET_EMPRESA", true},
        FragmentCase{SqlFragment::Condition, "nvl(a, 0) = count(*)", true},
        FragmentCase{SqlFragment::Condition, "a = 1 from dual", false},
        FragmentCase{SqlFragment::Condition, "extract(year from (select max(d) from t)) = 1", false},
        // Only routines known to read may be called.
        FragmentCase{SqlFragment::Condition, "NORVA.PKG_NORVA.SET_EMPRESA(7) IS NULL", false},
        FragmentCase{SqlFragment::Condition, "PKG_NORVA.SET_EMPRESA(7) IS NULL", false},
        FragmentCase{SqlFragment::Condition,
                     "NORVA_MAT.PKG_TRIBUTACAO_ENTRADA.GERA_TRIBUTACAO_ITEM(1, 2, 3) IS NULL", false},
        FragmentCase{SqlFragment::Condition, "load_extension('x') IS NULL", false},
        FragmentCase{SqlFragment::Condition, "a = NORVA_FIN.SQ_TITULO.NEXTVAL", false},
        FragmentCase{SqlFragment::SelectList, "norva.pkg_norva.set_empresa(7)", false},
        FragmentCase{SqlFragment::SelectList, "max(NORVA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(c))", true},
        // VALUES and "IN table" read rows of their own.
        FragmentCase{SqlFragment::Condition, "a in (values (1))", false},
        FragmentCase{SqlFragment::Condition, "a in norva.usuarios", false},
        FragmentCase{SqlFragment::Condition, "a in", false}));

TEST(SeVariant, ReadsTheConditionAsABoolean)
{
    EXPECT_EQ(SeVariant(true, 1, 2), QVariant(1));
    EXPECT_EQ(SeVariant(false, 1, 2), QVariant(2));
    // Numbers follow the usual rule: zero chooses the last argument, and any other value, such as
    // the 2.5 below, chooses the second.
    EXPECT_EQ(SeVariant(0, "s", "n"), QVariant("n"));
    EXPECT_EQ(SeVariant(2.5, "s", "n"), QVariant("s"));
    EXPECT_EQ(SeVariant("True", "s", "n"), QVariant("s"));
    // Text is interpreted and not merely tested for being non-empty, so "0" is false and "True" is
    // true whatever its capital letter.
    EXPECT_EQ(SeVariant("0", "s", "n"), QVariant("n"));
    // Null does not count as false. Like a word that is no boolean, it raises ConversionError, so
    // callers have to replace nulls before asking.
    EXPECT_THROW(SeVariant(QVariant(), 1, 2), ConversionError);
    EXPECT_THROW(SeVariant("talvez", 1, 2), ConversionError);
}
