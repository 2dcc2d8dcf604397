// The invoice list's statement and update object over the seeded demo database: what the
// list shows per situation, company, period, user and category, the return branch, the
// columns that depend on who issued the NF-e, and what an edited row writes back.

#include "ListFixture.h"

#include "platform/data/UpdateSql.h"

#include <QRegularExpression>

using namespace invoicetest;
using data::Value;

namespace {

// One query object shared by the list tests. A test names only the parameters it varies when
// calling openList, then walks the rows or collects a field with column(), and compares the
// outcome with counts read straight from the tables. The expected figures therefore come from the
// data and not from the list's own statement.
class ListQuery : public SeededFixture {
protected:
    data::Query q;
};

}  // namespace

TEST_F(ListQuery, ListsEveryClosedCancelledAndDeniedNoteOnce)
{
    // Opened without overrides, the list has to cover all three situations and the whole seeded
    // period, or the total below would not equal the plain table count.
    openList(q);
    const auto keys = column(q, "SEQUENCIAL_NOTA_ENTRADA");
    // A set drops repeated values, so the two sizes agree only when every key occurs once.
    EXPECT_EQ(distinct(keys).size(), keys.size()) << "a note is listed twice";
    EXPECT_EQ(distinct(column<QString>(q, "SITUACAO")), (std::set<QString>{"C", "F", "R"}));
    // The administrator sees every company and category.
    EXPECT_EQ(double(keys.size()), number("SELECT COUNT(*) FROM NORVA_MAT.NOTA_ENTRADA WHERE SITUACAO IN ('F', 'C', 'R')"));
    // Open, divergent and warned notes exist, and are not among them.
    EXPECT_EQ(number("SELECT COUNT(DISTINCT SITUACAO) FROM NORVA_MAT.NOTA_ENTRADA WHERE SITUACAO IN ('A', 'D', 'V')"), 3);

    // Counts the rows that reach the check inside the loop. Without it the test would also pass if
    // no seeded note had a write-off date.
    int writtenOff = 0;
    for (q.First(); !q.Eof(); q.Next())
        if (!q.FieldByName("DATA_BAIXA_DIVERGENCIA").IsNull()) {
            ++writtenOff;
            // The wording must be "FECHADA" for any row with a write-off date; SITUACAO is
            // deliberately not looked at here.
            EXPECT_EQ(q.FieldByName("DESCRICAO_SITUACAO").AsString(), "FECHADA");
        }
    EXPECT_GT(writtenOff, 0);
}

// Reopens the list once for each combination of the three flags and compares the set of situations
// found. Only the kinds are compared, so the number of notes behind each letter plays no part.
TEST_F(ListQuery, SituationBoxesChooseTheSituations)
{
    struct Case {
        const char *cancelada, *denegada, *fechada;
        std::set<QString> listed;
    };
    // A written-off note counts as closed whatever its situation.
    exec("UPDATE NORVA_MAT.NOTA_ENTRADA SET DATA_BAIXA_DIVERGENCIA = DATA_LIVRO WHERE SEQUENCIAL_NOTA_ENTRADA = "
         "(SELECT MIN(SEQUENCIAL_NOTA_ENTRADA) FROM NORVA_MAT.NOTA_ENTRADA WHERE SITUACAO = 'C')");
    // The third case depends on the update above: with only FECHADA set to "S", the note just
    // written off comes through still carrying "C", so the expected set is F and C and not F
    // alone. With every flag at "N" the list must be empty and not fall back to showing
    // everything.
    const Case cases[] = {
        {"S", "N", "N", {"C"}},
        {"N", "S", "N", {"R"}},
        {"N", "N", "S", {"F", "C"}},
        {"S", "S", "N", {"C", "R"}},
        {"N", "N", "N", {}},
    };
    for (const Case& c : cases) {
        // Labels a failure with the three flags in a row, for example "SNN" for cancelled only.
        SCOPED_TRACE(std::string(c.cancelada) + c.denegada + c.fechada);
        // The query is still open from the previous case and must be run anew with this case's
        // flags.
        q.Close();
        openList(q, {{"CANCELADA", c.cancelada}, {"DENEGADA", c.denegada}, {"FECHADA", c.fechada}});
        EXPECT_EQ(distinct(column<QString>(q, "SITUACAO")), c.listed);
    }
}

// Adds two awkward return rows, then walks the list once. A row is judged by whether its note has
// an entry in DEVOLUCAO_CLIENTE, and the tallies collected on the way are checked after the loop.
TEST_F(ListQuery, ACustomerReturnIsListedOnceFromTheReturnBranch)
{
    // A second return row for one note must not list the note twice.
    const double twice = number("SELECT MIN(SEQUENCIAL_NOTA_ENTRADA) FROM NORVA_VEN.DEVOLUCAO_CLIENTE");
    // Company and customer are copied from the existing return row, so the two rows differ only in
    // their id. A plain join on the note would now produce it twice.
    exec("INSERT INTO NORVA_VEN.DEVOLUCAO_CLIENTE (ID_DEVOLUCAO_CLIENTE, SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, "
         "CODIGO_CLIENTE) SELECT 9999, SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, CODIGO_CLIENTE "
         "FROM NORVA_VEN.DEVOLUCAO_CLIENTE WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
         {twice});
    // A producer entry is no return, even with a return row: neither branch lists it.
    const double producer = number("SELECT MIN(SEQUENCIAL_NOTA_ENTRADA) FROM NORVA_MAT.NOTA_ENTRADA "
                                   "WHERE ORIGEM = 'E' AND SITUACAO = 'F'");
    // The note chosen is closed, so its situation alone would let it into the list. What has to
    // keep it out is the pair of origin "E" and a return row.
    exec("INSERT INTO NORVA_VEN.DEVOLUCAO_CLIENTE (ID_DEVOLUCAO_CLIENTE, SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, "
         "CODIGO_CLIENTE) VALUES (9998, :1, 1, 1000)",
         {producer});
    openList(q);
    // count() on a set gives 0 or 1, so this says the producer entry is absent.
    EXPECT_EQ(distinct(column(q, "SEQUENCIAL_NOTA_ENTRADA")).count(producer), 0u);
    std::set<QString> situations;
    int returns = 0, listedTwice = 0;
    for (q.First(); !q.Eof(); q.Next()) {
        const double key = q.FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsFloat();
        // A note with two return rows must show the smaller id, hence MIN. For a note with no
        // return row the result counts as 0, which the branch below uses as "not a return".
        const double returnId = number("SELECT MIN(ID_DEVOLUCAO_CLIENTE) FROM NORVA_VEN.DEVOLUCAO_CLIENTE "
                                       "WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {key});
        SCOPED_TRACE(key);
        // Adds one for each row holding the doubled note. The final value must be exactly 1: 0
        // would mean the note was lost, 2 that the extra return row multiplied it.
        listedTwice += key == twice;
        EXPECT_EQ(q.FieldByName("ID_DEVOLUCAO_CLIENTE").AsFloat(), returnId);
        // Rows from the ordinary branch carry no origin wording, and the customer checks further
        // down do not apply to them.
        if (returnId == 0) {
            EXPECT_TRUE(q.FieldByName("DESC_ORIGEM").IsNull());
            continue;
        }
        ++returns;
        situations.insert(q.FieldByName("SITUACAO").AsString());
        EXPECT_EQ(q.FieldByName("DESC_ORIGEM").AsString(), "DEVOLUCAO");
        // A return names its customer, with the customer's state.
        EXPECT_EQ(q.FieldByName("CODIGO_CLIENTE_FORNECEDOR").AsFloat(), q.FieldByName("CODIGO_CLIENTE").AsFloat());
        EXPECT_EQ(q.FieldByName("NOME_CLIENTE_FORNECEDOR").AsString(), q.FieldByName("RAZAO_SOCIAL_CLIENTE").AsString());
        EXPECT_FALSE(q.FieldByName("UF_CLIENTE_FORNECEDOR").IsNull());
    }
    EXPECT_EQ(listedTwice, 1);
    // DISTINCT is needed because one note now has two return rows but is listed once. The
    // condition on ORIGEM leaves out the producer entry given a return row above, which the list
    // does not show either.
    EXPECT_EQ(double(returns), number("SELECT COUNT(DISTINCT D.SEQUENCIAL_NOTA_ENTRADA) FROM NORVA_VEN.DEVOLUCAO_CLIENTE D "
                                      "JOIN NORVA_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA = D.SEQUENCIAL_NOTA_ENTRADA "
                                      "WHERE N.SITUACAO IN ('F', 'C', 'R') AND N.ORIGEM <> 'E'"));
    // Returns must turn up in all three situations, which shows that the return branch filters on
    // the same letters as the ordinary one.
    EXPECT_EQ(situations, (std::set<QString>{"C", "F", "R"}));
}

// Sorts each row into one of two groups. Without an NF-e, or with one issued by the other party,
// the wording follows the entry note; with the company's own NF-e it follows that document.
TEST_F(ListQuery, DocumentColumnsFollowWhoIssuedTheNfe)
{
    openList(q);
    // Each flag records that a kind of row was met. They are checked together at the end, so a
    // change in the seeded data cannot leave a branch untested unnoticed.
    bool own = false, contingency = false, thirdParty = false, withoutNfe = false, letters = false;
    for (q.First(); !q.Eof(); q.Next()) {
        const double key = q.FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsFloat();
        SCOPED_TRACE(key);
        const QString situacao = q.FieldByName("SITUACAO").AsString();
        // The last branch can stand for "R" because the list holds no letter other than F, C and
        // R.
        const QString note = situacao == "F" ? "FECHADA" : situacao == "C" ? "CANCELADA" : "DENEGADA";
        if (q.FieldByName("ID_NOTA_FISCAL").IsNull() || q.FieldByName("EMITENTE").AsInteger() == 1) {
            (q.FieldByName("ID_NOTA_FISCAL").IsNull() ? withoutNfe : thirdParty) = true;
            // A note with no NF-e at all must also read as issued by the other party. Code that
            // tests EMITENTE for 0 relies on this to mean "our own NF-e".
            EXPECT_EQ(q.FieldByName("EMITENTE").AsInteger(), 1);
            EXPECT_EQ(q.FieldByName("DESC_SITUACAO").AsString(), note);
            EXPECT_TRUE(q.FieldByName("DESC_FORMA_EMISSAO").IsNull());
        } else {
            own = true;
            const QString nfe = q.FieldByName("SITUACAO_NFE").AsString();
            // For an own NF-e any letter other than A, C or R reads "DIGITADA". The entry note's
            // SITUACAO has no say here, so a closed note can read "CANCELADA".
            EXPECT_EQ(q.FieldByName("DESC_SITUACAO").AsString(),
                      nfe == "A" ? "AUTORIZADA" : nfe == "C" ? "CANCELADA" : nfe == "R" ? "DENEGADA" : "DIGITADA");
            // The list shows only the wording of the emission form, so the code behind it is
            // fetched from the NF-e's own table.
            const double forma = number("SELECT FORMA_EMISSAO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1",
                                        {q.FieldByName("ID_NOTA_FISCAL").AsFloat()});
            contingency = contingency || forma == 4;
            // Only form 4 is worded as contingency; every other value must read "NORMAL".
            EXPECT_EQ(q.FieldByName("DESC_FORMA_EMISSAO").AsString(), forma == 4 ? "CONTINGÊNCIA DPEC" : "NORMAL");
            // Who created the NF-e and when, to the minute on a 12-hour clock.
            EXPECT_TRUE(QRegularExpression("^[A-Z.$]+ \\d\\d/\\d\\d/\\d{4} (0\\d|1[0-2]):\\d\\d$")
                            .match(q.FieldByName("CRIACAO").AsString())
                            .hasMatch())
                << q.FieldByName("CRIACAO").AsString().toStdString();
        }
        // value() hands on a null when the note has no NF-e. Comparing a column with null matches
        // no row, so the expected count is then 0 and CCE must read 0, too.
        const double cce = number("SELECT COUNT(*) FROM NORVA_NFE.NOTA_FISCAL_CCE WHERE ID_NOTA_FISCAL = :1",
                                  {q.FieldByName("ID_NOTA_FISCAL").value()});
        EXPECT_EQ(q.FieldByName("CCE").AsFloat(), cce);
        letters = letters || cce > 0;
    }
    EXPECT_TRUE(own && contingency && thirdParty && withoutNfe && letters);
}

// Opens the list four times, first with no filter to collect the keys, then with the company, the
// start date and the key, one filter at a time.
TEST_F(ListQuery, CompanyKeyAndPeriodRestrictTheList)
{
    openList(q);
    const auto all = column(q, "SEQUENCIAL_NOTA_ENTRADA");
    q.Close();
    openList(q, {{"CODIGO_EMPRESA", 2.0}});
    const auto second = distinct(column(q, "CODIGO_EMPRESA"));
    EXPECT_EQ(second, std::set<double>{2});
    q.Close();
    openList(q, {{"DATA_INICIAL", kToday}});
    // Stops the test on an empty list, where the loop below would check nothing and still pass.
    ASSERT_FALSE(q.IsEmpty());
    for (q.First(); !q.Eof(); q.Next()) EXPECT_EQ(q.FieldByName("DATA_LIVRO").AsDate(), kToday);
    q.Close();
    // Takes a key from the middle of the list, so a statement that ignored CHAVE and returned just
    // its first or last row would be noticed.
    const double key = all[all.size() / 2];
    openList(q, {{"CHAVE", key}});
    // The whole column is compared, so the key must be found and must be the only row.
    EXPECT_EQ(column(q, "SEQUENCIAL_NOTA_ENTRADA"), std::vector<double>{key});
}

// Runs the same unfiltered list as three users. What differs between the cases comes only from the
// user name and id on the connection.
TEST_F(ListQuery, UsersSeeTheirCompaniesAndTheCategoriesTheyAreListedFor)
{
    struct Case {
        const char* user;
        std::int64_t uid;
        std::set<double> companies;
        bool seesAssets, seesDirectors;   // categories 12 and 14 ask for the user's name
    };
    const Case cases[] = {
        {"NORVA$ADMIN", 1, {1, 2, 3, 4}, true, true},
        {"CARLOS.LIMA", 2, {1, 2}, true, false},
        {"MARIA.SOUZA", 3, {1}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        // The user has to be switched before the list is opened, because the rows depend on who is
        // connected at that moment.
        conn->setUserName(c.user, c.uid);
        q.Close();
        openList(q);
        const auto categories = distinct(column(q, "SEQUENCIAL_CATEGORIA_ENTRADA"));
        EXPECT_EQ(distinct(column(q, "CODIGO_EMPRESA")), c.companies);
        // The count turns into a yes or no by comparison with 1. CARLOS.LIMA, for instance, must
        // find category 12 in the list but not 14.
        EXPECT_EQ(categories.count(12) == 1, c.seesAssets);
        EXPECT_EQ(categories.count(14) == 1, c.seesDirectors);
    }
}

TEST_F(ListQuery, ForeignCompanyNotesCarryTheirStampedForm)
{
    openList(q, {{"CODIGO_EMPRESA", 4.0}});
    // Company 4 needs at least one listed note, otherwise the loop below would prove nothing.
    ASSERT_FALSE(q.IsEmpty());
    for (q.First(); !q.Eof(); q.Next()) {
        EXPECT_FALSE(q.FieldByName("NUMERO_TIMBRADO").IsNull());
        EXPECT_EQ(q.FieldByName("CODIGO_MODELO_DOCUMENTO").AsString(), "01");
    }
}

// ---- the update object ----------------------------------------------------------------------

namespace {

// Adds the update object to the list query. An edit is first held in the query's cache,
// ApplyUpdates sends it through the update object's statements, and stored() then reads the table
// itself, so a test sees what was really written and not the query's copy.
class UpdNotaEntrada : public ListQuery {
protected:
    // With cached updates on, Post alone writes nothing to the database; the tests must call
    // ApplyUpdates.
    UpdNotaEntrada()
    {
        invoices::PreparaUpdNotaEntrada(upd);
        q.CachedUpdates = true;
        q.UpdateObject = &upd;
    }
    // The first listed note of an origin, its carrier set to 1.
    double noteOf(const char* origem)
    {
        const double key = number("SELECT MIN(SEQUENCIAL_NOTA_ENTRADA) FROM NORVA_MAT.NOTA_ENTRADA "
                                  "WHERE ORIGEM = :1 AND SITUACAO = 'F'", {origem});
        // Gives the carrier a known starting value. A return whose carrier is typed as 4 must
        // still show 1 afterwards, which would prove nothing if the old value were unknown.
        exec("UPDATE NORVA_MAT.NOTA_ENTRADA SET SEQUENCIAL_TRANSPORTADORA = 1 WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {key});
        return key;
    }
    // The column name is joined into the statement because a bind parameter can stand only for a
    // value; the key is bound in the usual way.
    Value stored(double key, const QString& column)
    {
        return scalar(("SELECT " + column + " FROM NORVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1").toStdString(),
                      {key});
    }
    data::UpdateSql upd;
};

}  // namespace

// Each case types one value into one field of a listed note, saves it and compares the stored
// column with the expected value, which for several columns differs from the typed one.
TEST_F(UpdNotaEntrada, AnEditedRowIsWrittenWithTheNullRules)
{
    struct Case {
        const char* origem;
        const char* field;
        Value typed;
        Value expected;   // null and "unchanged" spelled out
    };
    // Amounts left null are stored as 0 and CONFERIDA as "N", while a customer code of 0 becomes
    // null. For a return the typed carrier 4 is dropped and the 1 set by noteOf stays, but its
    // note number 777 is stored, so the row as a whole is still updated.
    const Case cases[] = {
        {"M", "DESCONTOS", Value(), Value(0.0)},
        {"M", "VALOR_TOTAL", Value(), Value(0.0)},
        {"M", "CONFERIDA", Value(), Value("N")},
        {"M", "SUBSTITUICAO_ICMS", Value(), Value(0.0)},
        {"M", "CODIGO_CLIENTE", Value(0.0), Value()},
        {"M", "OBSERVACOES", Value("CONFERIDA NA PORTARIA"), Value("CONFERIDA NA PORTARIA")},
        {"M", "SEQUENCIAL_TRANSPORTADORA", Value(4.0), Value(4.0)},
        {"D", "SEQUENCIAL_TRANSPORTADORA", Value(4.0), Value(1.0)},   // a return keeps its carrier
        {"D", "NOTA_ENTRADA", Value(777.0), Value(777.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.origem) + " " + c.field);
        // Must come before the list is opened, so that the row is read with its carrier already at
        // 1. Cases of one origin share the same note and their edits add up, which does no harm as
        // each case checks only its own column.
        const double key = noteOf(c.origem);
        q.Close();
        openList(q, {{"CHAVE", key}});
        // Exactly one row must be open, since Edit works on the current row.
        ASSERT_EQ(q.RecordCount(), 1);
        q.Edit();
        q.FieldByName(c.field).setValue(c.typed);
        q.Post();
        q.ApplyUpdates();
        // Clears the applied change from the cache, so the next case starts with nothing pending.
        q.CommitUpdates();
        EXPECT_EQ(stored(key, c.field), c.expected);
    }
}

TEST_F(UpdNotaEntrada, AnInsertedRowStoresNoZeroCodes)
{
    // No note has the key -1, so this gives an open but empty query to append to.
    openList(q, {{"CHAVE", -1.0}});
    q.Append();
    q.FieldByName("SEQUENCIAL_NOTA_ENTRADA").SetAsFloat(5000);
    q.FieldByName("CODIGO_EMPRESA").SetAsFloat(1);
    // Zero is what a form leaves in an unfilled code field. Both codes must be stored as null,
    // since a 0 would point to a supplier or customer that does not exist.
    q.FieldByName("CODIGO_FORNECEDOR").SetAsFloat(0);
    q.FieldByName("CODIGO_CLIENTE").SetAsFloat(0);
    q.FieldByName("SITUACAO").SetAsString("A");
    q.FieldByName("ORIGEM").SetAsString("M");
    q.Post();
    q.ApplyUpdates();
    EXPECT_TRUE(stored(5000, "CODIGO_FORNECEDOR").isNull());
    EXPECT_TRUE(stored(5000, "CODIGO_CLIENTE").isNull());
    // SENHA and CONFERIDA were never set on the appended row, so these values show what an insert
    // stores for fields left null.
    EXPECT_EQ(stored(5000, "SENHA"), Value(0.0));
    EXPECT_EQ(stored(5000, "CONFERIDA"), Value("N"));
}

// An NF-e the company issued itself that no authority authorised (a company issuing no NF-e
// printed it on its form: "A" without a protocol) reads "IMPRESSA", never "AUTORIZADA".
TEST_F(ListQuery, AnOwnNoteNoAuthorityAuthorisedReadsPrinted)
{
    openList(q);
    double nota = 0, empresa = 0;
    // The second condition ends the walk at the first match, as nota stays 0 until one is found.
    for (q.First(); !q.Eof() && nota == 0; q.Next())
        if (q.FieldByName("EMITENTE").AsInteger() == 0 && q.FieldByName("SITUACAO_NFE").AsString() == "A") {
            nota = q.FieldByName("ID_NOTA_FISCAL").AsFloat();
            empresa = number("SELECT CODIGO_EMPRESA FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {nota});
        }
    // Ends the test before the updates below, which would otherwise run with a key of 0 and change
    // nothing.
    ASSERT_GT(nota, 0) << "no own authorised NF-e in the list";
    // Reopens the list on every call, so a protocol changed just before is read. A note that has
    // dropped out gives a readable text instead of an empty one, and QStringLiteral keeps both
    // returns of type QString, as the deduced return type requires.
    const auto situacao = [&] {
        openList(q);
        for (q.First(); !q.Eof(); q.Next())
            if (q.FieldByName("ID_NOTA_FISCAL").AsFloat() == nota) return q.FieldByName("DESC_SITUACAO").AsString();
        return QStringLiteral("(not listed)");
    };
    exec("UPDATE NORVA_VEN.PARAMETROS SET UTILIZA_NFE = 0 WHERE CODIGO_EMPRESA = :1", {empresa});
    // The update does nothing when the company has no parameter row, so one is inserted in that
    // case. Either way UTILIZA_NFE is 0 from here on.
    if (number("SELECT COUNT(*) FROM NORVA_VEN.PARAMETROS WHERE CODIGO_EMPRESA = :1", {empresa}) == 0)
        exec("INSERT INTO NORVA_VEN.PARAMETROS (CODIGO_EMPRESA, UTILIZA_NFE) VALUES (:1, 0)", {empresa});
    // The company setting is the same in both cases and only the protocol changes: none reads
    // "IMPRESSA", while a stored one reads "AUTORIZADA" even for a company that issues no NF-e.
    const struct {
        Value protocolo;
        const char* lida;
    } casos[] = {{Value(), "IMPRESSA"}, {Value("150260000000321"), "AUTORIZADA"}};
    for (const auto& c : casos) {
        exec("UPDATE NORVA_NFE.NOTA_FISCAL SET NUMERO_PROTOCOLO = :1 WHERE ID_NOTA_FISCAL = :2", {c.protocolo, nota});
        EXPECT_EQ(situacao(), c.lida) << c.protocolo.toString().toStdString();
    }
}
