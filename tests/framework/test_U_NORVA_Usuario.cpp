// Who and where the user is, the audit log and the wording of database errors.

#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "support/ErpFixture.h"

#include <QSysInfo>

using namespace U_NORVA;
using platform::data::DatabaseError;
using platform::data::RoutineCall;
using platform::data::Value;

namespace {

// Covers who the user is, the name of the station and of the base, the audit log, and the wording
// of database errors. Identity comes from the connection, which the constructor sets to JOAO with
// number 42 and single tests change again. The audit tests combine that user with a configuration
// row and a library-wide switch, then count the rows written. For error texts the database
// package's routine is replaced, so each kind of answer it can give is tried.
class Usuario : public testsupport::ErpFixture {
protected:
    Usuario() { conn->setUserName("JOAO", 42); }
    // The switch is a global of the library and outlives the test, so it is turned off here;
    // otherwise later tests would run with auditing enabled.
    ~Usuario() override { HabilitaLogAuditoria = false; }
    std::int64_t auditRows() { return scalar("SELECT COUNT(*) FROM NORVA.LOG_NORVA").toInt64(); }
};

TEST_F(Usuario, TheDatabaseUserAndItsNumber)
{
    EXPECT_EQ(RetornaUsuario(), "JOAO");
    EXPECT_EQ(RetornaCodigoUsuario(), 42);
}

TEST_F(Usuario, RetornaNomeBaseIsTheSmallestParameterNameInUpperCase)
{
    // Without any parameter row the name is empty and no error is raised.
    EXPECT_EQ(RetornaNomeBase(), "");
    exec("INSERT INTO NORVA.PARAMETERS (NAME) VALUES ('producao')");
    // The smaller name is inserted second, so returning simply the first row would give PRODUCAO
    // and fail.
    exec("INSERT INTO NORVA.PARAMETERS (NAME) VALUES ('filial')");
    EXPECT_EQ(RetornaNomeBase(), "FILIAL");
}

TEST(RetornaNomeEstacao, UsesAUsableRemoteClientNameElseTheComputersName)
{
    const QString computer = QSysInfo::machineHostName().left(15).toUpper();
    const QByteArray saved = qgetenv("ClientName");
    // qgetenv returns an empty value both for an unset and for an empty variable, so this flag is
    // needed to restore the environment exactly at the end.
    const bool wasSet = qEnvironmentVariableIsSet("ClientName");
    struct Case {
        const char* value;   // null: the variable is not set
        QString expected;
    };
    // A name is used after trimming and upper-casing, as with "  pc-12 ". The three-letter "abc",
    // a name with a question mark and one with a letter outside ASCII fall back to the computer's
    // name. The last literal is split in two because a hexadecimal escape takes in all hex digits
    // that follow, and 001 would become part of it.
    for (const Case& c : {Case{"estacao", "ESTACAO"}, Case{"  pc-12 ", "PC-12"}, Case{"Console", computer},
                          Case{"MS Sans Serif", computer}, Case{"abc", computer}, Case{"pc?001", computer},
                          Case{"pc\xC3\xBF" "001", computer}, Case{"   ", computer}, Case{nullptr, computer}}) {
        if (c.value)
            qputenv("ClientName", c.value);
        else
            qunsetenv("ClientName");
        EXPECT_EQ(RetornaNomeEstacao(), c.expected) << (c.value ? c.value : "(unset)");
    }
    if (wasSet)
        qputenv("ClientName", saved);
    else
        qunsetenv("ClientName");
}

TEST_F(Usuario, GravaLogAuditoriaWritesOnlyWhenAuditingIsOn)
{
    struct Case {
        const char* what;
        Value config;
        const char* user;
        bool enabled;
        int rows;
    };
    // Auditing is on when the configuration holds 0; 1, 2 and null all mean off. Each of the first
    // five cases breaks exactly one condition, and the last meets them all. It has to stay last,
    // because the checks after the loop read the row it writes.
    for (const Case& c : {Case{"configuration 1", 1, "JOAO", true, 0}, Case{"configuration null", Value(), "JOAO", true, 0},
                          Case{"configuration 2", 2, "JOAO", true, 0}, Case{"schema owner", 0, "NORVA", true, 0},
                          Case{"no browse form yet", 0, "JOAO", false, 0}, Case{"on", 0, "JOAO", true, 1}}) {
        // Emptied in every round so that the count belongs to the current case alone.
        exec("DELETE NORVA.LOG_NORVA");
        exec("UPDATE NORVA.CONFIG_NORVA SET ATIVA_LOG_AUDITORIA = :1", {c.config});
        conn->setUserName(c.user, 7);
        HabilitaLogAuditoria = c.enabled;
        GravaLogAuditoria("Numero Antigo: 1", "update", "F_NotasEntradaDetalhe");
        EXPECT_EQ(auditRows(), c.rows) << c.what;
    }
    // The call passes text, action and form in that order. Joining the columns shows that each
    // argument reached its own column.
    EXPECT_EQ(scalar("SELECT USUARIO || '|' || FORM || '|' || ACTION || '|' || OBSERVACAO FROM NORVA.LOG_NORVA").toString(),
              "JOAO|F_NotasEntradaDetalhe|update|Numero Antigo: 1");
    // Subtracting dates gives days, so 1/24/60 is one minute of tolerance.
    EXPECT_LT(std::abs(scalar("SELECT DATA - SYSDATE FROM NORVA.LOG_NORVA").toDouble()), 1.0 / 24 / 60);
}

TEST_F(Usuario, GravaLogAuditoriaLeavesTheCallersTransactionOpen)
{
    exec("UPDATE NORVA.CONFIG_NORVA SET ATIVA_LOG_AUDITORIA = 0");
    HabilitaLogAuditoria = true;
    db.StartTransaction();
    // This pending row is the probe: if writing the audit committed anything, the row would
    // survive the rollback below.
    db.Execute("INSERT INTO NORVA.PARAMETERS (NAME) VALUES ('pendente')");
    GravaLogAuditoria("log", "update", "F_X");
    ASSERT_TRUE(db.InTransaction());
    EXPECT_EQ(auditRows(), 1);
    db.Rollback();
    // The caller's work was never committed by the audit, and its row went with it.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM NORVA.PARAMETERS").toInt64(), 0);
    EXPECT_EQ(auditRows(), 0);
}

TEST_F(Usuario, AFailingAuditWriteIsSwallowed)
{
    exec("UPDATE NORVA.CONFIG_NORVA SET ATIVA_LOG_AUDITORIA = 0");
    HabilitaLogAuditoria = true;
    // Only the log table is dropped, so the configuration can still be read and it is the insert
    // that fails.
    exec("DROP TABLE NORVA.LOG_NORVA");
    EXPECT_NO_THROW(GravaLogAuditoria("log", "update", "F_X"));
    // A failure to read the configuration still reaches the caller.
    exec("DROP TABLE NORVA.CONFIG_NORVA");
    EXPECT_THROW(GravaLogAuditoria("log", "update", "F_X"), DatabaseError);
}

TEST_F(Usuario, TraduzMensagemErroGivesThePackagesWordingOrTheTextItself)
{
    // The wording keeps neither the ORA code nor the second line with the position in the code.
    EXPECT_EQ(TraduzMensagemErro("ORA-20001: Nota já cadastrada!\nORA-06512: at line 1"), "Nota já cadastrada!");
    EXPECT_EQ(TraduzMensagemErro("Falha qualquer"), "Falha qualquer");
    // An answer made only of blanks counts as no answer, and the original text is returned.
    replaceRoutine("NORVA.PKG_ERRO.MENSAGEM_PKG", [](RoutineCall& c) { c.result = Value("   "); });
    EXPECT_EQ(TraduzMensagemErro("ORA-20001: x"), "ORA-20001: x");
    replaceRoutine("NORVA.PKG_ERRO.MENSAGEM_PKG", [](RoutineCall& c) { c.result = Value(" texto "); });
    // An answer with content is passed on as it is, with its outer blanks.
    EXPECT_EQ(TraduzMensagemErro("ORA-20001: x"), " texto ");
    // An error raised by the package itself is not hidden behind the original text but reaches the
    // caller, unlike a failed audit insert.
    replaceRoutine("NORVA.PKG_ERRO.MENSAGEM_PKG",
                   [](RoutineCall&) { platform::data::DatabaseError::raise(6550, "pacote inválido"); });
    EXPECT_THROW(TraduzMensagemErro("x"), DatabaseError);
}

}  // namespace
