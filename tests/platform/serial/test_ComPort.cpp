// The serial port layer on a pseudo-terminal pair: the test writes on the master side what a
// reader would send, the port reads the slave side.
#include "platform/serial/ComPort.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QStringList>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

using namespace platform::serial;

namespace {

// Fixture that joins a port and a packet to a fresh terminal pair for each test. SetUp leaves the
// port closed, so a test can still change Port or StartString before its own Open(). Bytes written
// with envia() reach the packet only while leAte() runs the event loop; finished packets collect
// in pacotes.
class PseudoTerminal : public ::testing::Test {
protected:
    void SetUp() override
    {
        char nome[256] = {};
        ASSERT_EQ(openpty(&master, &slave, nome, nullptr, nullptr), 0);
        caminho = QString::fromLatin1(nome);
        // Raw: what is written arrives byte for byte, CR LF untouched.
        termios t{};
        ASSERT_EQ(tcgetattr(slave, &t), 0);
        cfmakeraw(&t);
        ASSERT_EQ(tcsetattr(slave, TCSANOW, &t), 0);
        porta.Port = caminho;
        porta.FlowControl = TFlowControl::None;
        pacote.StopString = QStringLiteral("\r\n");
        pacote.OnPacket = [this](QObject*, const QString& p) { pacotes << p; };
    }
    void TearDown() override
    {
        // The port is closed while both descriptors are still open, so it never sees the other
        // side hang up.
        porta.Close();
        ::close(slave);
        ::close(master);
    }

    void envia(const char* bytes)
    {
        // strlen ends at the first NUL, so a zero byte cannot be sent this way. A failed ASSERT
        // leaves only this helper; the calling test goes on.
        const ssize_t n = ::write(master, bytes, strlen(bytes));
        ASSERT_EQ(n, ssize_t(strlen(bytes)));
    }
    // Runs the event loop until the port has read that many bytes in all; the limit only
    // keeps a broken port from hanging the test.
    bool leAte(qint64 bytes)
    {
        QDeadlineTimer limite(30000);
        while (porta.BytesRead() < bytes && !limite.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // BytesRead() is a running total, so callers pass the sum of all bytes sent so far.
        // Equality also fails the test when more bytes arrive than were sent.
        return porta.BytesRead() == bytes;
    }

    // Stay -1 if openpty fails. TearDown runs even then, and close(-1) merely returns an error.
    int master = -1, slave = -1;
    QString caminho;
    TComPort porta;
    // Must stand after porta: members are built in this order and destroyed in reverse, so the
    // packet is gone before the port it points to.
    TComDataPacket pacote{&porta};
    QStringList pacotes;
};

}  // namespace

TEST_F(PseudoTerminal, APacketSplitAcrossReadsArrivesWhole)
{
    TComLed led(&porta);
    QList<bool> estados;
    led.OnChange = [&](QObject*, bool on) { estados << on; };
    porta.Open();
    EXPECT_TRUE(porta.Connected());
    EXPECT_TRUE(led.State());
    envia("2379338128600");
    ASSERT_TRUE(leAte(13));
    EXPECT_TRUE(pacotes.isEmpty());
    EXPECT_EQ(pacote.Pending(), "2379338128600");
    envia("0782\r");
    // 13 bytes from before, plus four digits and the CR, make 18; the LF then brings 19.
    ASSERT_TRUE(leAte(18));
    EXPECT_TRUE(pacotes.isEmpty());   // CR alone ends nothing
    envia("\n");
    ASSERT_TRUE(leAte(19));
    EXPECT_EQ(pacotes, QStringList{"23793381286000782"});
    EXPECT_EQ(pacote.Pending(), QString());
    porta.Close();
    EXPECT_FALSE(led.State());
    // Exactly one change on opening and one on closing; the LED was created before Open(), so it
    // misses neither.
    EXPECT_EQ(estados, (QList<bool>{true, false}));
}

TEST_F(PseudoTerminal, TwoPacketsInOneReadArriveInTheirOrder)
{
    porta.Open();
    // 5 + 2 + 3 + 2 + 2 = 14 bytes. The blanks around 111 belong to the packet, and 33 has no end
    // yet, so it stays pending.
    envia(" 111 \r\n222\r\n33");
    ASSERT_TRUE(leAte(14));
    EXPECT_EQ(pacotes, (QStringList{" 111 ", "222"}));
    EXPECT_EQ(pacote.Pending(), "33");
}

TEST_F(PseudoTerminal, APacketWithoutItsEndWaitsForIt)
{
    porta.Open();
    envia("8161000000123450123");
    ASSERT_TRUE(leAte(19));
    EXPECT_TRUE(pacotes.isEmpty());
    envia("\r\n");
    ASSERT_TRUE(leAte(21));
    EXPECT_EQ(pacotes, QStringList{"8161000000123450123"});
}

TEST_F(PseudoTerminal, AStartStringSkipsWhatComesBeforeIt)
{
    pacote.StartString = QStringLiteral("\x02");
    porta.Open();
    // The literal is split because \x takes every hex digit that follows and would swallow the
    // 123. In all 5 + 1 + 3 + 2 = 11 bytes.
    envia("noise\x02" "123\r\n");
    ASSERT_TRUE(leAte(11));
    EXPECT_EQ(pacotes, QStringList{"123"});
}

TEST_F(PseudoTerminal, APortThatCannotBeOpenedSaysWhichAndWhy)
{
    porta.Port = QStringLiteral("/dev/nao-existe-leitor");
    TComLed led(&porta);
    try {
        porta.Open();
        FAIL() << "opened";
    } catch (const ComPortError& e) {
        const QString m = QString::fromUtf8(e.what());
        EXPECT_TRUE(m.startsWith("Porta /dev/nao-existe-leitor não pôde ser aberta: ")) << m.toStdString();
        // Longer than the fixed prefix means that a reason follows it, whatever the system's
        // wording.
        EXPECT_GT(m.size(), QString("Porta /dev/nao-existe-leitor não pôde ser aberta: ").size()) << m.toStdString();
    }
    EXPECT_FALSE(porta.Connected());
    EXPECT_FALSE(led.State());
}

TEST(ComPort, PortNamesAsTheStationsWriteThem)
{
    EXPECT_EQ(TComPort::DeviceName("COM1"), "/dev/ttyS0");
    EXPECT_EQ(TComPort::DeviceName("com12"), "/dev/ttyS11");
    EXPECT_EQ(TComPort::DeviceName(" /dev/ttyUSB0 "), "/dev/ttyUSB0");
    EXPECT_EQ(TComPort::DeviceName("ttyACM0"), "ttyACM0");
    // COM numbers map to ttyS one lower, COM12 to ttyS11. COM0 has no such counterpart and comes
    // back unchanged.
    EXPECT_EQ(TComPort::DeviceName("COM0"), "COM0");
}
