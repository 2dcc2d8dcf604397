// The session hand-over table and the server clock.

#include "framework/U_NORVA.h"

#include "support/ErpFixture.h"

#include <QTemporaryDir>

using namespace U_NORVA;

namespace {

// Checks how LeParametrosSessao turns marked rows of norva_session into name=value lines and
// deletes the rows it used, and that RetornaDataServidor follows the server's time. Tests on this
// fixture publish rows, call the reader and count what is left. The last test instead opens two
// connections on one file and switches a single Database between them, to show that the rows are
// private to a session.
class Sessao : public testsupport::ErpFixture {
protected:
    void publish(const char* name, const char* value, double order)
    {
        // The third value goes to n_value, which decides the order of the output lines.
        exec("INSERT INTO norva.norva_session (name, c_value, n_value) VALUES (:1, :2, :3)",
             {name, value, order});
    }
    std::int64_t rows() { return scalar("SELECT COUNT(*) FROM norva.norva_session").toInt64(); }
};

TEST_F(Sessao, ReadsTheHostsParametersInOrderAndDeletesThem)
{
    publish("*BDE*A", "va", 2);
    publish("*BDE*B", "vb", 1);
    // The marker is removed wherever it occurs in the name, so this row comes out as XY.
    publish("*BDE*X*BDE*Y", "xy", 3);
    publish("*BDE*VAZIO", "", 4);
    publish("OUTRO", "fica", 0);
    // The marker is matched with its case: this row is neither read nor deleted. Of six rows four
    // are consumed and two stay.
    publish("*bde*MINUSCULO", "fica", 5);

    EXPECT_EQ(LeParametrosSessao(), "B=vb\r\nA=va\r\nXY=xy\r\nVAZIO=\r\n");
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM norva.norva_session WHERE c_value = 'fica'").toInt64(), 2);
}

TEST_F(Sessao, WithoutHandOverRowsTheTextIsEmpty)
{
    publish("OUTRO", "fica", 0);
    EXPECT_EQ(LeParametrosSessao(), "");
    EXPECT_EQ(rows(), 1);
}

TEST_F(Sessao, TheDeletionBelongsToTheCallersTransaction)
{
    publish("*BDE*A", "va", 1);
    db.StartTransaction();
    EXPECT_EQ(LeParametrosSessao(), "A=va\r\n");
    EXPECT_TRUE(db.InTransaction());
    // The reader deletes without committing, so rolling back brings the row back for another
    // attempt.
    db.Rollback();
    EXPECT_EQ(rows(), 1);
}

TEST_F(Sessao, RetornaDataServidorIsTheServersClock)
{
    // The server's time has whole seconds. Read at 10:00:00.700 it may answer 10:00:00, which lies
    // before the local time, hence the second of slack.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const QDateTime server = RetornaDataServidor();
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    // The embedded server runs on this computer's clock, to the second.
    EXPECT_LE(before, server);
    EXPECT_GE(after, server);
}

}  // namespace

namespace {

TEST(SessaoPrivada, AnotherSessionNeitherReadsNorDeletesTheHostsRows)
{
    // Declared first and so destroyed last, after both connections to the file inside it are gone.
    QTemporaryDir dir;
    const std::string path = dir.filePath("erp.db").toStdString();
    auto hostSession = erp::openDatabase(path);
    auto otherSession = erp::openDatabase(path);
    erp::exec(*hostSession, "INSERT INTO norva.norva_session (name, c_value, n_value) VALUES ('*BDE*LANGUAGE', '3', 1)");

    platform::data::Database db("Data_Base");
    db.AdoptHandle(otherSession.get());
    // The other session asks first on purpose: had it deleted the row, the host's read below would
    // come back empty.
    EXPECT_EQ(LeParametrosSessao(), "");
    db.AdoptHandle(hostSession.get());
    EXPECT_EQ(LeParametrosSessao(), "LANGUAGE=3\r\n");
}

}  // namespace
