// Database lookups of the global library against the in-memory ERP database.

#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/ui/Application.h"
#include "platform/ui/Form.h"
#include "support/ErpFixture.h"

using namespace U_NORVA;
using platform::data::DatabaseError;
using platform::data::DataError;
using platform::data::FieldType;
using platform::data::Query;
using platform::data::Value;

namespace {

// Runs the lookup, sequence, IN-list and query helpers of the library against an ERP database
// supplied by the base fixture. gtest builds a new fixture object for each test, so the
// constructor's three people are in place before each body runs. The helpers take no connection
// argument: test and library meet only through the database, where exec prepares rows and settings
// and scalar or count reads back what a helper left behind. Refusals by the library are expected
// as DataError, failures reported by the server as DatabaseError.
class Consultas : public testsupport::ErpFixture {
protected:
    Consultas()
    {
        // CODIGO is REAL on purpose of the type checks below: a column of that type comes back
        // from BuscaRegistro as FieldType::Float.
        exec("CREATE TABLE NORVA.T_PESSOA (CODIGO REAL, NOME VARCHAR2(30), GRUPO REAL, NASCIMENTO DATE)");
        exec("INSERT INTO NORVA.T_PESSOA VALUES (1, 'Ana', 10, TO_DATE('02/03/1990','DD/MM/YYYY'))");
        exec("INSERT INTO NORVA.T_PESSOA VALUES (2, 'Bruno', 20, NULL)");
        // Row 3 exists but has no name, which separates "row found, column null" from "no row". It
        // shares group 20 with row 2, so a condition on GRUPO alone does not identify a person.
        exec("INSERT INTO NORVA.T_PESSOA VALUES (3, NULL, 20, NULL)");
    }
    std::int64_t count(const std::string& sql) { return scalar(sql).toInt64(); }
};

TEST_F(Consultas, BuscaValorFindsByKeySentAsText)
{
    EXPECT_EQ(BuscaValor("NORVA.T_PESSOA", "NOME", "CODIGO", "", 2).toString(), "Bruno");
    // The column is REAL, so the text made from 2.0 has to compare equal to the stored 2, just
    // like the integer and string keys around it.
    EXPECT_EQ(BuscaValor("NORVA.T_PESSOA", "NOME", "CODIGO", "", 2.0).toString(), "Bruno");
    EXPECT_EQ(BuscaValor("NORVA.T_PESSOA", "NOME", "CODIGO", "", "1").toString(), "Ana");
    // The table argument may carry an alias and the result column may be an expression: person 1
    // is in group 10, and 10 * 2 gives 20.
    EXPECT_EQ(BuscaValor("NORVA.T_PESSOA P", "nvl(P.GRUPO, 0) * 2", "P.CODIGO", "", 1).toDouble(), 20.0);
}

TEST_F(Consultas, BuscaValorWithoutARowOrWithANullColumnIsNull)
{
    // A missing key, a null column and a null key all end in the same null result without an
    // exception, so a caller cannot tell these cases apart from the value alone.
    EXPECT_TRUE(BuscaValor("NORVA.T_PESSOA", "NOME", "CODIGO", "", 99).isNull());
    EXPECT_TRUE(BuscaValor("NORVA.T_PESSOA", "NOME", "CODIGO", "", 3).isNull());
    EXPECT_TRUE(BuscaValor("NORVA.T_PESSOA", "NOME", "CODIGO", "", QVariant()).isNull());
}

TEST_F(Consultas, BuscaValorAddsTheExtraConditionWithItsParameters)
{
    EXPECT_EQ(BuscaValor("NORVA.T_PESSOA", "NOME", "CODIGO", "GRUPO = 20", 2).toString(), "Bruno");
    // Person 1 does satisfy GRUPO = 10, yet the result is null: the extra condition narrows the
    // key match and does not replace it.
    EXPECT_TRUE(BuscaValor("NORVA.T_PESSOA", "NOME", "CODIGO", "GRUPO = 10", 2).isNull());
    // The parameter is passed under its bare name, while the condition spells it with a colon.
    EXPECT_EQ(BuscaValor("NORVA.T_PESSOA", "NOME", "CODIGO", "GRUPO = :grupo", 2, {{"grupo", 20}}).toString(), "Bruno");
    EXPECT_TRUE(BuscaValor("NORVA.T_PESSOA", "NOME", "CODIGO", "GRUPO = :grupo", 2, {{"grupo", 10}}).isNull());
    // A parameter the condition does not name is a caller's mistake.
    EXPECT_THROW(BuscaValor("NORVA.T_PESSOA", "NOME", "CODIGO", "", 2, {{"grupo", 10}}), DataError);
}

TEST_F(Consultas, LookupsRefuseInjectedTextBeforeReachingTheDatabase)
{
    EXPECT_THROW(BuscaValor("NORVA.T_PESSOA; DELETE NORVA.T_PESSOA", "NOME", "CODIGO", "", 1), DataError);
    // Opening and closing parentheses are equal in number here, so counting them is not enough.
    // The first one closes a group the fragment never opened, which would let the OR escape from a
    // surrounding pair of parentheses and match every row.
    EXPECT_THROW(BuscaValor("NORVA.T_PESSOA", "NOME", "CODIGO", "1 = 1) OR (1 = 1", 1), DataError);
    EXPECT_THROW(BuscaRegistro("NORVA.T_PESSOA", "(SELECT USER FROM DUAL)", "CODIGO", "", 1), DataError);
    EXPECT_THROW(RetornaConfiguracao("ativa_log_auditoria FROM NORVA.T_PESSOA --"), DataError);
    // All three people still being there shows that the DELETE placed in the table argument never
    // ran.
    EXPECT_EQ(count("SELECT COUNT(*) FROM NORVA.T_PESSOA"), 3);
}

TEST_F(Consultas, ConditionsMayCallOnlyRoutinesThatRead)
{
    // Company 1 is set first so that the check after the refused calls can tell "still 1" from a
    // SET_EMPRESA(7) that was executed.
    exec("BEGIN NORVA.PKG_NORVA.SET_EMPRESA(1); END;");
    int writes = 0;
    // The replacement counts its calls. Expecting DataError alone would not show whether the
    // routine had already run before the refusal.
    replaceRoutine("NORVA_MAT.PKG_X.AVANCA", [&writes](platform::data::RoutineCall& c) {
        ++writes;
        c.result = platform::data::Value(1.0);
    });
    EXPECT_THROW(BuscaValor("NORVA.T_PESSOA", "NOME", "CODIGO", "NORVA.PKG_NORVA.SET_EMPRESA(7) IS NULL", 2), DataError);
    EXPECT_THROW(BuscaValor("NORVA.T_PESSOA", "NOME", "CODIGO", "NORVA_MAT.PKG_X.AVANCA = 1", 2), DataError);
    // Leaving out the schema must not get a routine past the check, and neither must leaving out
    // the parentheses, as in the line above.
    EXPECT_THROW(BuscaValor("NORVA.T_PESSOA", "NOME", "CODIGO", "PKG_X.AVANCA = 1", 2), DataError);
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(RetornaEmpresa(), QVariant(1));
    // A function declared as reading runs, with or without parentheses.
    EXPECT_EQ(BuscaValor("NORVA.T_PESSOA", "NOME", "CODIGO", "NORVA.PKG_NORVA.GET_EMPRESA = 1", 2).toString(), "Bruno");
}

TEST_F(Consultas, DatabaseErrorsOfLookupsReachTheCaller)
{
    // These names are well formed, so the fragment check has nothing to refuse and the error comes
    // from the server, for a missing table and then for missing columns.
    EXPECT_THROW(BuscaValor("NORVA.NAO_EXISTE", "NOME", "CODIGO", "", 1), DatabaseError);
    EXPECT_THROW(BuscaRegistro("NORVA.T_PESSOA", "NAO_EXISTE", "CODIGO", "", 1), DatabaseError);
    EXPECT_THROW(RetornaConfiguracao("NAO_EXISTE"), DatabaseError);
}

TEST_F(Consultas, BuscaRegistroGivesOneParameterPerColumn)
{
    // No matching row gives a null pointer, not an empty list, so callers have to test the result
    // before indexing it.
    EXPECT_EQ(BuscaRegistro("NORVA.T_PESSOA", "*", "CODIGO", "", 99), nullptr);

    // Person 3 has neither name nor birth date. The row still carries three parameters in the
    // order of the column list, and the null ones read as empty text.
    auto row = BuscaRegistro("NORVA.T_PESSOA", "CODIGO, NOME, NASCIMENTO", "CODIGO", "GRUPO = 20", 3);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->Count(), 3);
    EXPECT_EQ((*row)[0].Name(), "CODIGO");
    EXPECT_EQ((*row)[1].Name(), "NOME");
    EXPECT_EQ((*row)[0].Type, platform::data::ParamType::InputOutput);
    EXPECT_EQ((*row)[0].DataType, FieldType::Float);
    // The value is a float, but its text is "3" without a decimal part.
    EXPECT_EQ((*row)[0].AsString(), "3");
    EXPECT_EQ((*row)[1].AsString(), "");
    EXPECT_EQ((*row)[2].AsString(), "");

    row = BuscaRegistro("NORVA.T_PESSOA", "NASCIMENTO", "CODIGO", "", 1);
    ASSERT_NE(row, nullptr);
    // The text form is day/month/year, so 02/03/1990 is 2 March, as the QDate check below
    // confirms.
    EXPECT_EQ((*row)[0].AsString(), "02/03/1990");
    EXPECT_EQ((*row)[0].AsDateTime().date(), QDate(1990, 3, 2));
}

TEST_F(Consultas, AbreConsultaHandsAnOpenQueryToTheCaller)
{
    std::unique_ptr<Query> q;
    // The unique_ptr owns the query and the returned reference names the same object, so the
    // reference is valid only as long as q keeps it.
    Query& opened = AbreConsulta(q, "SELECT NOME FROM NORVA.T_PESSOA\nWHERE CODIGO = 1");
    ASSERT_EQ(q.get(), &opened);
    EXPECT_TRUE(q->Active());
    EXPECT_EQ(q->FieldByName("NOME").AsString(), "Ana");

    std::unique_ptr<Query> bad;
    EXPECT_THROW(AbreConsulta(bad, "SELECT X FROM NORVA.NAO_EXISTE"), DatabaseError);
    // When opening fails, the caller's pointer stays null and no half-opened query is handed over.
    EXPECT_EQ(bad, nullptr);
}

TEST_F(Consultas, RetornaConfiguracaoReadsTheOneRow)
{
    // There is no WHERE because the table holds a single configuration row. The fixture must have
    // created it already, or the update would change nothing.
    exec("UPDATE NORVA.CONFIG_NORVA SET PLANO_CONTAS_UNIFICADO = 1, CALCULO_MORA = 'METODO_C'");
    // The column name works in lower case as well as in upper case.
    EXPECT_EQ(RetornaConfiguracao("plano_contas_unificado").toInt(), 1);
    EXPECT_EQ(RetornaConfiguracao("CALCULO_MORA").toString(), "METODO_C");
    EXPECT_TRUE(RetornaConfiguracao("CALCULO_MULTA").isNull());
    exec("DELETE NORVA.CONFIG_NORVA");
    // With the row gone the answer is null, the same as for a null column, and not an error.
    EXPECT_TRUE(RetornaConfiguracao("plano_contas_unificado").isNull());
}

TEST_F(Consultas, RetornaEmpresaIsTheSessionsCompany)
{
    EXPECT_TRUE(RetornaEmpresa().isNull());   // no company set yet
    exec("BEGIN NORVA.PKG_NORVA.SET_EMPRESA(7); END;");
    // The first call returned null and this one returns 7, so the answer follows the session and
    // is not remembered from an earlier call.
    EXPECT_EQ(RetornaEmpresa(), QVariant(7));
}

TEST_F(Consultas, ProximoValorSequenciaTrimsTheNameAndReportsAMissingSequence)
{
    exec("CREATE SEQUENCE NORVA.SQ_TESTE START WITH 5");
    // Each call consumes a value: 5 with the padded name, then 6 with the plain one, which also
    // shows that both reach the same sequence.
    EXPECT_EQ(ProximoValorSequencia("  NORVA.SQ_TESTE "), 5.0);
    EXPECT_EQ(ProximoValorSequencia("NORVA.SQ_TESTE"), 6.0);
    // The second name is an existing sequence followed by extra SQL. It is reported with the same
    // message as a sequence that does not exist.
    for (const char* name : {" NORVA.SQ_NAO_EXISTE ", "NORVA.SQ_TESTE.NEXTVAL FROM DUAL --"}) {
        try {
            ProximoValorSequencia(name);
            // Reached only if nothing was thrown. The try block is used because the message has to
            // be compared, which EXPECT_THROW cannot do.
            ADD_FAILURE() << name;
        } catch (const DataError& e) {
            EXPECT_EQ(e.message(), "Sequence " + QString(name).trimmed() + " não existe!");
        }
    }
}

TEST_F(Consultas, ClausulaInPutsEachValueInTheColumnOfItsType)
{
    // The four numeric types under key 1 add up to 42 + 2.5 + 3 + 4 = 51.5, the sum checked below.
    // Key 2 receives a date and a text, key 9 a single number.
    InsereClausulaIn(1, 42);
    InsereClausulaIn(1, 2.5);
    InsereClausulaIn(1, QVariant::fromValue<short>(3));
    InsereClausulaIn(1, QVariant::fromValue<uchar>(4));
    InsereClausulaIn(2, QDateTime(QDate(2026, 2, 1), QTime(10, 30)));
    InsereClausulaIn(2, "abc");
    InsereClausulaIn(9, 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM NORVA.CLAUSULA_IN WHERE CHAVE = 1 AND NUMERO IS NOT NULL "
                    "AND DATA IS NULL AND CARACTER IS NULL"), 4);
    EXPECT_EQ(scalar("SELECT SUM(NUMERO) FROM NORVA.CLAUSULA_IN WHERE CHAVE = 1").toDouble(), 51.5);
    EXPECT_EQ(scalar("SELECT TO_CHAR(DATA, 'DD/MM/YYYY HH24:MI') FROM NORVA.CLAUSULA_IN WHERE CHAVE = 2 AND DATA IS NOT NULL")
                  .toString(), "01/02/2026 10:30");
    EXPECT_EQ(scalar("SELECT CARACTER FROM NORVA.CLAUSULA_IN WHERE CHAVE = 2 AND CARACTER IS NOT NULL").toString(), "abc");

    // The list works as the IN condition of a caller's own SQL.
    EXPECT_EQ(count("SELECT COUNT(*) FROM NORVA.T_PESSOA WHERE CODIGO IN "
                    "(SELECT numero FROM norva.clausula_in WHERE chave = 9)"), 1);

    LimpaClausulaIn(1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM NORVA.CLAUSULA_IN WHERE CHAVE = 1"), 0);
    // Seven rows were inserted and clearing key 1 removes its four. The two under key 2 and the
    // one under key 9 remain, so lists of other keys are untouched.
    EXPECT_EQ(count("SELECT COUNT(*) FROM NORVA.CLAUSULA_IN"), 3);
}

TEST_F(Consultas, InsereClausulaInRefusesOtherTypes)
{
    // The type decides, not the value: 5 would fit a number column, yet as qint64, unsigned int or
    // ushort it is refused, while int, double, short and uchar are accepted in the test above.
    for (const QVariant& v : {QVariant(), QVariant(true), QVariant(qint64(5)), QVariant(5u), QVariant::fromValue<ushort>(5),
                              QVariant(QStringList{"a"})}) {
        try {
            InsereClausulaIn(1, v);
            ADD_FAILURE() << v.typeName();
        } catch (const DataError& e) {
            EXPECT_EQ(e.message(), "Tipo de dado inválido!");
        }
    }
    // A refused value leaves no partial row behind.
    EXPECT_EQ(count("SELECT COUNT(*) FROM NORVA.CLAUSULA_IN"), 0);
}

TEST_F(Consultas, RegistroAlteradoSeesRealChangesOnly)
{
    // A null pointer, a query not yet opened and a freshly opened one all count as unchanged, so
    // callers need no check of their own first.
    EXPECT_FALSE(RegistroAlterado(nullptr));
    Query q;
    q.SQL.Add("SELECT CODIGO, NOME, GRUPO FROM NORVA.T_PESSOA ORDER BY CODIGO");
    q.RequestLive = true;
    EXPECT_FALSE(RegistroAlterado(&q));
    q.Open();
    EXPECT_FALSE(RegistroAlterado(&q));

    q.Edit();
    q.FieldByName("NOME").SetAsString("Outra");
    EXPECT_TRUE(RegistroAlterado(&q));
    // Writing the original name back makes the record unchanged again: current values are compared
    // with the old ones, and having been in edit mode is not enough.
    q.FieldByName("NOME").SetAsString("Ana");
    EXPECT_FALSE(RegistroAlterado(&q));
    q.Cancel();

    q.Insert();
    // A new record counts as unchanged until some field receives a value.
    EXPECT_FALSE(RegistroAlterado(&q));
    q.FieldByName("GRUPO").SetAsFloat(5);
    EXPECT_TRUE(RegistroAlterado(&q));
    q.Cancel();

    Query empty;
    // No code is negative, so this query is open but has no current record.
    empty.SQL.Add("SELECT CODIGO FROM NORVA.T_PESSOA WHERE CODIGO < 0");
    empty.Open();
    EXPECT_FALSE(RegistroAlterado(&empty));
}

TEST_F(Consultas, RegistroAlteradoSeesAChangedBlobEvenAfterThePost)
{
    exec("CREATE TABLE NORVA.T_TEXTO (CODIGO REAL, TEXTO CLOB)");
    exec("INSERT INTO NORVA.T_TEXTO VALUES (1, 'antes')");
    Query q;
    q.SQL.Add("SELECT CODIGO, TEXTO FROM NORVA.T_TEXTO");
    // With cached updates, Post keeps the change in the query and does not send it to the table.
    // The record therefore still differs from what was fetched until CancelUpdates drops the
    // change.
    q.CachedUpdates = true;
    q.Open();
    // The test is only meaningful if the CLOB column arrives as a memo field, so it stops here
    // otherwise.
    ASSERT_EQ(q.FieldByName("TEXTO").DataType(), FieldType::Memo);
    q.Edit();
    q.FieldByName("TEXTO").SetAsString("depois");
    q.Post();
    EXPECT_TRUE(RegistroAlterado(&q));
    q.CancelUpdates();
    EXPECT_FALSE(RegistroAlterado(&q));
}

TEST_F(Consultas, FechaConsultasClosesTheFormsOpenQueries)
{
    platform::ui::application();
    platform::ui::Form form(nullptr, "F_Teste");
    // Own ties both queries to the form, and that is what puts them within reach of
    // FechaConsultas. The query named outside is just as open but has no form, so it must stay
    // open. Q_B is never opened, and closing has to tolerate that.
    Query& a = form.Own<Query>("Q_A");
    Query& b = form.Own<Query>("Q_B");
    Query outside;
    for (Query* q : {&a, &b, &outside}) q->SQL.Add("SELECT CODIGO FROM NORVA.T_PESSOA");
    a.Open();
    outside.Open();
    FechaConsultas(form);
    EXPECT_FALSE(a.Active());
    EXPECT_FALSE(b.Active());
    EXPECT_TRUE(outside.Active());
}

}  // namespace
