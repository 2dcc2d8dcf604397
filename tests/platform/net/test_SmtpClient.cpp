// Mail addresses read as mail addresses, and the message's headers, against the fake mail
// server on loopback.

#include "platform/net/SmtpClient.h"

#include "fakes/smtp/FakeSmtp.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace platform::net;

// Checks how address text is split and parsed, and what enviaEmail sends and reports, by talking
// to a fake server on loopback. The tests that send each start a FakeSmtp, point a
// ConfiguracaoSmtp at its port with TLS and authentication off, and compare what the server
// recorded with the error that came back. Both sides matter, because a send can deliver mail and
// still throw. The address table and the date test need no server; the date test changes the TZ of
// the whole process and sets the former state again after its loop.
TEST(SmtpAddresses, ListsSplitOutsideQuotesAndBracketsAndEachAddressIsParsed)
{
    // Three entries come out: the comma inside the quoted name does not split, blanks round a
    // piece are trimmed, and the empty piece after the last semicolon is dropped.
    EXPECT_EQ(separaEnderecos(QStringLiteral("\"Silva, Maria\" <maria@cliente.example>; j@y.example,  <k@z.example> ;")),
              QStringList({"\"Silva, Maria\" <maria@cliente.example>", "j@y.example", "<k@z.example>"}));
    // Null and "" in nome mean different things: null is a refused text, "" an accepted address
    // without a display name.
    const struct {
        const char* texto;
        const char* nome;       // nullptr: refused
        const char* endereco;
    } casos[] = {
        {"maria@cliente.example", "", "maria@cliente.example"},
        {"\"Silva, Maria\" <maria@cliente.example>", "Silva, Maria", "maria@cliente.example"},
        {"\"Diz \\\"Oi\\\"\" <o@x.example>", "Diz \"Oi\"", "o@x.example"},
        {"João Silva <joao.silva+nf@x.example>", "João Silva", "joao.silva+nf@x.example"},
        {"<k@z.example>", "", "k@z.example"},
        {"a@b.example> NOTIFY=SUCCESS,FAILURE", nullptr, nullptr},
        {"<a@b.example> NOTIFY=SUCCESS", nullptr, nullptr},
        {"a@b.example\r\nBcc: x@y.example", nullptr, nullptr},
        {"a b@c.example", nullptr, nullptr},
        {"a@b.example>", nullptr, nullptr},
        {"Nome <a@b.example", nullptr, nullptr},
        {"\"aberto <a@b.example>", nullptr, nullptr},
        {"semarroba.example", nullptr, nullptr},
        {"a..b@c.example", nullptr, nullptr},
        {"a@-c.example", nullptr, nullptr},
        {"a@c..example", nullptr, nullptr},
        {"ação@c.example", nullptr, nullptr},
        {"Nome, Outro <a@b.example>", nullptr, nullptr},
    };
    for (const auto& c : casos) {
        const auto e = analisaEndereco(QString::fromUtf8(c.texto));
        if (!c.nome) {
            EXPECT_FALSE(e.has_value()) << c.texto;
            continue;
        }
        // Fatal, because the lines below dereference the optional, which is undefined when it is
        // empty.
        ASSERT_TRUE(e.has_value()) << c.texto;
        EXPECT_EQ(e->nome, QString::fromUtf8(c.nome)) << c.texto;
        EXPECT_EQ(e->endereco, QString::fromUtf8(c.endereco)) << c.texto;
    }
}

// Two entries are bad, one among the recipients and one in cco. enviaEmail mails the good ones
// first and then throws, so the exception and the server's record are both checked.
TEST(SmtpAddresses, ABadRecipientIsLeftOutAndNamedWhileTheOthersGetTheMail)
{
    fakes::smtp::FakeSmtp servidor{QString(), QString()};
    ConfiguracaoSmtp c;
    c.servidor = QStringLiteral("127.0.0.1");
    c.porta = servidor.porta();
    c.tls = TlsSmtp::Nenhuma;
    c.autenticacao = false;
    MensagemEmail m;
    m.remetente = QStringLiteral("Faturamento <faturamento@norva.example>");
    m.destinatarios = separaEnderecos(
        QStringLiteral("\"Silva, Maria\" <maria@cliente.example>; x@y.example> NOTIFY=SUCCESS; compras@cliente.example"));
    // A line break inside an address must never reach the protocol or the headers. The check below
    // looks only for "copia@", leaving open how the error shows the break.
    m.cco = {QStringLiteral("copia@\r\nnorva.example")};
    m.assunto = QStringLiteral("Nota");
    m.texto = QStringLiteral("Segue");
    try {
        enviaEmail(c, m);
        // FAIL returns from the test, so without an exception the server checks below do not run.
        FAIL() << "the bad addresses went unreported";
    } catch (const SmtpError& e) {
        const std::string w = e.what();
        EXPECT_NE(w.find("\"x@y.example> NOTIFY=SUCCESS\""), std::string::npos) << w;
        EXPECT_NE(w.find("copia@"), std::string::npos) << w;
        EXPECT_NE(w.find("enviado aos demais"), std::string::npos) << w;
    }
    const auto recebidas = servidor.mensagens();
    ASSERT_EQ(recebidas.size(), 1u);
    // The server got bare addresses here, while the From and To headers below keep the display
    // names.
    EXPECT_EQ(recebidas[0].de, "faturamento@norva.example");
    EXPECT_EQ(recebidas[0].para, QStringList({"maria@cliente.example", "compras@cliente.example"}));
    EXPECT_TRUE(recebidas[0].dados.contains("\r\nTo: \"Silva, Maria\" <maria@cliente.example>, compras@cliente.example\r\n"))
        << recebidas[0].dados.left(400).toStdString();
    EXPECT_TRUE(recebidas[0].dados.contains("\r\nFrom: Faturamento <faturamento@norva.example>\r\n"));

    // No good recipient at all: nothing is sent.
    m.destinatarios = {QStringLiteral("x@y.example>")};
    // With cco emptied, the bad recipient is the only one left. The count of 1 below is still the
    // message of the first send.
    m.cco.clear();
    EXPECT_THROW(enviaEmail(c, m), SmtpError);
    EXPECT_EQ(servidor.mensagens().size(), 1u);
}

TEST(SmtpMessage, TheDateHeaderCarriesANumericZone)
{
    // The value is copied because setenv may invalidate the pointer getenv returned; antes is
    // later used only to tell whether TZ was set.
    const char* antes = std::getenv("TZ");
    const std::string guardado = antes ? antes : "";
    // POSIX zones count hours west of UTC, so the sign is the reverse of the header's: "<-03>3"
    // gives -0300 and "<+0530>-5:30" gives +0530.
    for (const auto& [tz, zona] : {std::pair{"<-03>3", "-0300"}, std::pair{"UTC0", "+0000"}, std::pair{"<+0530>-5:30", "+0530"}}) {
        setenv("TZ", tz, 1);
        tzset();
        MensagemEmail m;
        m.remetente = QStringLiteral("a@b.example");
        m.destinatarios = {QStringLiteral("c@d.example")};
        const QByteArray texto = montaMensagem(m);
        // Only the form is matched, as the time is not fixed. Header lines end in CRLF and $ stops
        // before the LF, so the CR has to be in the pattern.
        static const QRegularExpression data(
            QStringLiteral("^Date: [A-Z][a-z]{2}, \\d{2} [A-Z][a-z]{2} \\d{4} \\d{2}:\\d{2}:\\d{2} ([+-]\\d{4})\r$"),
            QRegularExpression::MultilineOption);
        const auto achado = data.match(QString::fromLatin1(texto));
        ASSERT_TRUE(achado.hasMatch()) << texto.left(120).toStdString();
        EXPECT_EQ(achado.captured(1), QString::fromLatin1(zona)) << tz;
    }
    // A TZ that was absent is removed, not set to an empty text, which the C library treats
    // differently from no variable.
    if (antes) setenv("TZ", guardado.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

// The time limit holds at every step; a try that fails before the message is handed over is
// tried again, one that fails after it (no answer to the end of DATA) may have delivered it
// and is reported as unknown, never sent again.
TEST(SmtpDelivery, ATryIsRepeatedOnlyWhileTheMessageWasNotHandedOver)
{
    using fakes::smtp::FalhaSmtp;
    enum Resultado { Entregue, Incerto, Falhou };
    // tentativas is the limit given to enviaEmail and conexoes what the server counted. The first
    // two rows allow 3 tries but expect 1 connection, because the message had already been handed
    // over.
    const struct {
        FalhaSmtp falha;
        int tentativas;
        Resultado resultado;
        int conexoes;
        const char* texto;   // in the error raised
    } casos[] = {
        {FalhaSmtp::SilencioAposDados, 3, Incerto, 1, "sem confirmação de recebimento"},
        {FalhaSmtp::RecusaAposDados, 3, Falhou, 1, "recusou o e-mail (resposta 554)"},
        {FalhaSmtp::SilencioNaSaudacao, 2, Entregue, 2, ""},
        {FalhaSmtp::SilencioNaSaudacao, 1, Falhou, 1, "tempo limite esgotado"},
    };
    // A new server for each row starts the connection and message counts at zero.
    for (const auto& caso : casos) {
        fakes::smtp::FakeSmtp servidor{QString(), QString()};
        servidor.falha(caso.falha);
        ConfiguracaoSmtp c;
        c.servidor = QStringLiteral("127.0.0.1");
        c.porta = servidor.porta();
        c.tls = TlsSmtp::Nenhuma;
        c.autenticacao = false;
        c.tempoLimiteMs = 1500;   // small, yet above what a loaded machine stalls a live try
        MensagemEmail m;
        m.remetente = QStringLiteral("faturamento@norva.example");
        m.destinatarios = {QStringLiteral("compras@cliente.example")};
        m.assunto = QStringLiteral("Carta de correção");
        m.texto = QStringLiteral("Segue");
        std::string erro;
        bool incerto = false;
        // Which handler runs is part of the result: only the first sets incerto, and a delivery
        // without error leaves erro empty.
        try {
            enviaEmail(c, m, caso.tentativas);
        } catch (const SmtpResultadoIncerto& e) {
            incerto = true;
            erro = e.what();
        } catch (const SmtpError& e) {
            erro = e.what();
        }
        // The row number comes from the element's address, so caso must stay a reference; a copy
        // would lie outside the array.
        const int linha = int(&caso - casos);
        // In the third row the first connection times out waiting for the greeting and the second
        // delivers: 2 connections, 1 message.
        EXPECT_EQ(servidor.conexoes(), caso.conexoes) << linha;
        switch (caso.resultado) {
        case Entregue:
            EXPECT_EQ(erro, "") << linha;
            EXPECT_EQ(servidor.mensagens().size(), 1u) << linha;
            break;
        case Incerto:
            EXPECT_TRUE(incerto) << linha << ": " << erro;
            EXPECT_NE(erro.find("não foi reenviado"), std::string::npos) << erro;
            // The server did record the message although the client got no answer; another try
            // would have delivered it twice.
            EXPECT_EQ(servidor.mensagens().size(), 1u) << linha;
            break;
        case Falhou:
            EXPECT_FALSE(incerto) << linha << ": " << erro;
            EXPECT_FALSE(erro.empty()) << linha;
            break;
        }
        if (*caso.texto) EXPECT_NE(erro.find(caso.texto), std::string::npos) << linha << ": " << erro;
        // Portuguese first; the library's detail, if any, only after it.
        if (!erro.empty())
            EXPECT_TRUE(erro.starts_with("Falha no envio de e-mail") || erro.starts_with("E-mail entregue")) << erro;
    }
}
