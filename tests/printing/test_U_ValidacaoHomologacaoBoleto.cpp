#include "BoletoFixture.h"

#include "printing/U_MensagemNossoNumero.h"
#include "printing/U_ValidacaoHomologacaoBoleto.h"

#include "platform/ui/Controls.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

using namespace boletotest;

namespace {

class Homologacao : public BoletoFixture {
protected:
    Homologacao()
    {
        chaveAntes = qgetenv("NORVA_SCRAMBLE_KEY");
        segredoAntes = qgetenv("NORVA_SEGREDO_HOMOLOGACAO");
        qputenv("NORVA_SCRAMBLE_KEY", "chave-de-teste");
        qputenv("NORVA_SEGREDO_HOMOLOGACAO", "segredo-de-teste");
    }
    ~Homologacao() override
    {
        if (chaveAntes.isEmpty()) qunsetenv("NORVA_SCRAMBLE_KEY");
        else qputenv("NORVA_SCRAMBLE_KEY", chaveAntes);
        if (segredoAntes.isEmpty()) qunsetenv("NORVA_SEGREDO_HOMOLOGACAO");
        else qputenv("NORVA_SEGREDO_HOMOLOGACAO", segredoAntes);
    }
    // One run over the Bradesco title given directly, by a screen that reports by exception.
    void gera(bool regerar)
    {
        U_NORVA::LimpaClausulaIn(10);
        U_NORVA::InsereClausulaIn(10, double(erp::kBoletoTitulo237));
        if (form) form->Free();
        criar().ImpressaoBoletoPelaTelaTituloReceber = true;
        form->GerarBoleto(QStringLiteral("M"), QStringLiteral("I"), 0, QDate::currentDate(), QString(), regerar, false, false);
    }
    QStringList chaveGuardada()
    {
        const QString s = texto("SELECT CHAVE_BOLETO FROM NORVA_FIN.HOMOLOGACAO_BOLETO WHERE ID_HOMOLOGACAO_BOLETO = 1");
        return U_NORVA::SeparaTexto(U_NORVA::CriptografaTexto(QStringLiteral("D"), s.section(QLatin1Char(':'), 0, 0), QString()),
                                    QStringLiteral("|"));
    }
    QByteArray chaveAntes, segredoAntes;
};

TEST_F(Homologacao, InHomologationEveryBoletoStoresItsKeyAndTheHomologatedPairRecordsWhatChanged)
{
    exec("UPDATE NORVA_FIN.HOMOLOGACAO_BOLETO SET HOMOLOGADO = NULL WHERE ID_HOMOLOGACAO_BOLETO = 1");
    gera(false);
    EXPECT_EQ(boletos(erp::kBoletoTitulo237), 1);
    EXPECT_TRUE(dialogs.Texts().contains(QStringLiteral("ATENÇÃO! Conta Corrente em Homologação!")));
    // Stored scrambled: the plain key is not in the table.
    const QString guardada = texto("SELECT CHAVE_BOLETO FROM NORVA_FIN.HOMOLOGACAO_BOLETO WHERE ID_HOMOLOGACAO_BOLETO = 1");
    EXPECT_FALSE(guardada.contains(QLatin1Char('|')));
    const QStringList partes = chaveGuardada();
    ASSERT_EQ(partes.size(), 58);
    EXPECT_EQ(partes.at(18), QStringLiteral("N"));             // Aceite
    EXPECT_EQ(partes.at(24), QStringLiteral("101"));           // the title's account
    EXPECT_EQ(partes.at(53), QStringLiteral("1000"));          // start of the range
    EXPECT_EQ(numero("SELECT HOMOLOGADO FROM NORVA_FIN.HOMOLOGACAO_BOLETO WHERE ID_HOMOLOGACAO_BOLETO = 1"), 0);
    EXPECT_EQ(numero("SELECT VERSAO_CHAVE_BOLETO FROM NORVA_FIN.HOMOLOGACAO_BOLETO WHERE ID_HOMOLOGACAO_BOLETO = 1"), 1);
    EXPECT_FALSE(texto("SELECT USUARIO_CHAVE_BOLETO FROM NORVA_FIN.HOMOLOGACAO_BOLETO WHERE ID_HOMOLOGACAO_BOLETO = 1").isEmpty());
    EXPECT_EQ(numero("SELECT COUNT(*) FROM NORVA_FIN.HISTORICO_HOMOLOGACAO WHERE TIPO = 'B' AND SEQUENCIAL_CONTA_CORRENTE = 101 "
                     "AND ID_ESPECIE_COBRANCA = 1 AND SEQUENCIAL_TITULO_RECEBER = :1",
                     {data::Value(erp::kBoletoTitulo237)}),
              1);
    EXPECT_TRUE(printing::HomologacaoAtual.Id_homologacao_boleto == 0);

    // Still in homologation ("0" kept as it is): the key is stored again, with a second history row.
    dialogs.Clear();
    gera(true);
    EXPECT_EQ(numero("SELECT COUNT(*) FROM NORVA_FIN.HISTORICO_HOMOLOGACAO"), 2);
    EXPECT_TRUE(dialogs.Texts().contains(QStringLiteral("ATENÇÃO! Conta Corrente em Homologação!")));
    EXPECT_EQ(boletos(erp::kBoletoTitulo237), 2);

    // The bank homologates the pair; an unchanged configuration gives no divergence.
    exec("UPDATE NORVA_FIN.HOMOLOGACAO_BOLETO SET HOMOLOGADO = 1 WHERE ID_HOMOLOGACAO_BOLETO = 1");
    dialogs.Clear();
    gera(true);
    EXPECT_EQ(numero("SELECT COUNT(*) FROM NORVA_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO"), 0);
    EXPECT_EQ(boletos(erp::kBoletoTitulo237), 3);
    EXPECT_EQ(numero("SELECT COUNT(*) FROM NORVA_FIN.HISTORICO_HOMOLOGACAO"), 2);

    // The acceptance flag and the range's end change: each is recorded, and the title gets no boleto.
    exec("UPDATE NORVA_FIN.CONTA_CORRENTE SET ACEITE_COBRANCA = 'S', NOSSO_NUMERO_FIM = 888888 WHERE SEQUENCIAL_CONTA_CORRENTE = 101");
    dialogs.Clear();
    try {
        gera(true);
        ADD_FAILURE() << "a changed homologated configuration must stop the title";
    } catch (const data::DataError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("Chave inválida!"))) << e.what();
    }
    EXPECT_EQ(boletos(erp::kBoletoTitulo237), 3);
    data::Query d;
    d.SQL.Add(QStringLiteral("SELECT CAMPO_ALTERADO, VALOR_ANTIGO, VALOR_NOVO, SEQUENCIAL_TITULO_RECEBER, SEQUENCIAL_CONTA_CORRENTE, "
                             "ID_ESPECIE_COBRANCA FROM NORVA_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO ORDER BY CAMPO_ALTERADO"));
    d.Open();
    QStringList linhas;
    for (; !d.Eof(); d.Next())
        linhas << d.Fields(0).AsString() + "=" + d.Fields(1).AsString() + ">" + d.Fields(2).AsString() + "@" +
                      d.Fields(3).AsString() + "/" + d.Fields(4).AsString() + "/" + d.Fields(5).AsString();
    EXPECT_EQ(linhas, (QStringList{QStringLiteral("Aceite=N>S@900101/101/1"), QStringLiteral("Fim Faixa=999999>888888@900101/101/1")}));
    EXPECT_TRUE(printing::ExisteDivergenciaHomologacao());
}

TEST_F(Homologacao, KeysOfDifferentLengthsRecordOnlyTheQuantity)
{
    const QStringList campos = printing::CamposChaveHomologacao();
    ASSERT_EQ(campos.size(), 58);
    EXPECT_EQ(campos.count(QStringLiteral("Conta Correspondente")), 2);

    printing::HomologacaoAtual = printing::LeHomologacaoBoleto(1, 101);
    ASSERT_EQ(printing::HomologacaoAtual.Id_homologacao_boleto, 1);
    printing::HomologacaoAtual.Versao_chave_boleto = QStringLiteral("1");
    printing::HomologacaoAtual.Sequencial_titulo_receber = erp::kBoletoTitulo237;
    QStringList atual;
    for (int i = 0; i < 58; ++i) atual << QString::number(i);

    // A homologated pair without a stored key.
    printing::HomologacaoAtual.Chave_boleto.clear();
    printing::ApagaDivergenciasHomologacao();
    printing::ConfereChaveHomologacao(atual.join('|'));
    EXPECT_EQ(texto("SELECT CAMPO_ALTERADO || ':' || VALOR_ANTIGO || ':' || VALOR_NOVO FROM NORVA_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO"),
              QStringLiteral("ALTERAÇÃO NA QUANTIDADE DE REGISTRO QUE COMPÕEM A CHAVE:-1:57"));
    EXPECT_TRUE(dialogs.Texts().contains(QStringLiteral("Houve Alteração na quantidade de registro que compõem a chave de homologação!")));

    // An observation that gained a "|": one more part, and only the quantity is recorded.
    printing::ApagaDivergenciasHomologacao();
    printing::HomologacaoAtual.Chave_boleto = printing::EmbaralhaChaveHomologacao(atual.join('|'));
    QStringList comBarra = atual;
    comBarra[42] = QStringLiteral("Obs | com barra");
    printing::ConfereChaveHomologacao(comBarra.join('|'));
    EXPECT_EQ(numero("SELECT COUNT(*) FROM NORVA_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO"), 1);
    EXPECT_EQ(texto("SELECT VALOR_ANTIGO || '>' || VALOR_NOVO FROM NORVA_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO"), QStringLiteral("57>58"));

    // Same length: the two "Conta Correspondente" parts are told apart by position.
    printing::ApagaDivergenciasHomologacao();
    QStringList mudada = atual;
    mudada[44] = QStringLiteral("x");
    mudada[50] = QStringLiteral("y");
    printing::ConfereChaveHomologacao(mudada.join('|'));
    EXPECT_EQ(numero("SELECT COUNT(*) FROM NORVA_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO WHERE CAMPO_ALTERADO = 'Conta Correspondente'"), 2);
    EXPECT_EQ(texto("SELECT MIN(VALOR_ANTIGO) || MAX(VALOR_NOVO) FROM NORVA_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO"), QStringLiteral("44y"));
    printing::LimpaHomologacaoAtual();
}

// A stored key is taken only with its seal under the homologation secret (HMAC-SHA256 of the
// plain key, RFC 2104): one scrambled by hand, as anyone who can read the scrambler could,
// one sealed under another secret, or any key while no secret is set, is no homologated
// configuration, and the title gets no boleto.
TEST_F(Homologacao, AStoredKeyWithoutItsSealIsNeverTakenAsHomologated)
{
    exec("UPDATE NORVA_FIN.HOMOLOGACAO_BOLETO SET HOMOLOGADO = NULL WHERE ID_HOMOLOGACAO_BOLETO = 1");
    gera(false);
    ASSERT_EQ(chaveGuardada().size(), 58);
    const QString plana = chaveGuardada().join('|');
    const QString guardada = texto("SELECT CHAVE_BOLETO FROM NORVA_FIN.HOMOLOGACAO_BOLETO WHERE ID_HOMOLOGACAO_BOLETO = 1");
    // The seal is the published HMAC-SHA256 of the plain key under the secret.
    EXPECT_EQ(guardada.section(QLatin1Char(':'), 1),
              QString::fromLatin1(QMessageAuthenticationCode::hash(plana.toUtf8(), "segredo-de-teste", QCryptographicHash::Sha256).toHex()));
    exec("UPDATE NORVA_FIN.HOMOLOGACAO_BOLETO SET HOMOLOGADO = 1 WHERE ID_HOMOLOGACAO_BOLETO = 1");
    gera(true);
    ASSERT_EQ(boletos(erp::kBoletoTitulo237), 2);
    EXPECT_FALSE(printing::ExisteDivergenciaHomologacao());

    const QString semSelo = U_NORVA::CriptografaTexto(QStringLiteral("E"), plana, QString());
    const QString outroSegredo =
        semSelo + ':' + QString::fromLatin1(QMessageAuthenticationCode::hash(plana.toUtf8(), "outro", QCryptographicHash::Sha256).toHex());
    const struct {
        const char* caso;
        QString chave;
        bool comSegredo;
    } casos[] = {{"sem selo", semSelo, true}, {"outro segredo", outroSegredo, true}, {"sem segredo", guardada, false}};
    for (const auto& c : casos) {
        exec("UPDATE NORVA_FIN.HOMOLOGACAO_BOLETO SET CHAVE_BOLETO = :1 WHERE ID_HOMOLOGACAO_BOLETO = 1", {data::Value(c.chave)});
        if (!c.comSegredo) qunsetenv("NORVA_SEGREDO_HOMOLOGACAO");
        EXPECT_THROW(gera(true), data::DataError) << c.caso;
        qputenv("NORVA_SEGREDO_HOMOLOGACAO", "segredo-de-teste");
        EXPECT_EQ(boletos(erp::kBoletoTitulo237), 2) << c.caso;
        EXPECT_EQ(texto("SELECT CAMPO_ALTERADO FROM NORVA_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO WHERE USUARIO = USER"),
                  QStringLiteral("CHAVE DE HOMOLOGAÇÃO SEM SELO VÁLIDO"))
            << c.caso;
    }
}

// The divergence table is shared: a check counts, clears and shows only its own user's rows.
TEST_F(Homologacao, EachUserSeesAndClearsOnlyHisOwnDivergences)
{
    exec("INSERT INTO NORVA_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO (SEQUENCIAL_CONTA_CORRENTE, ID_ESPECIE_COBRANCA, "
         "SEQUENCIAL_TITULO_RECEBER, CAMPO_ALTERADO, VALOR_ANTIGO, VALOR_NOVO, USUARIO) VALUES (101, 1, :1, 'Aceite', 'N', 'S', "
         "'OUTRO_USUARIO')",
         {data::Value(erp::kBoletoTitulo237)});
    EXPECT_FALSE(printing::ExisteDivergenciaHomologacao());
    // This user's homologated, unchanged pair goes on; the other user's row stays.
    exec("UPDATE NORVA_FIN.HOMOLOGACAO_BOLETO SET HOMOLOGADO = NULL WHERE ID_HOMOLOGACAO_BOLETO = 1");
    gera(false);
    exec("UPDATE NORVA_FIN.HOMOLOGACAO_BOLETO SET HOMOLOGADO = 1 WHERE ID_HOMOLOGACAO_BOLETO = 1");
    EXPECT_NO_THROW(gera(true));
    EXPECT_EQ(boletos(erp::kBoletoTitulo237), 2);
    EXPECT_EQ(numero("SELECT COUNT(*) FROM NORVA_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO WHERE USUARIO = 'OUTRO_USUARIO'"), 1);
    printing::RegistraDivergenciaHomologacao(QStringLiteral("Carteira"), QStringLiteral("09"), QStringLiteral("06"));
    EXPECT_TRUE(printing::ExisteDivergenciaHomologacao());
    printing::ApagaDivergenciasHomologacao();
    EXPECT_FALSE(printing::ExisteDivergenciaHomologacao());
    EXPECT_EQ(numero("SELECT COUNT(*) FROM NORVA_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO"), 1);
}

// ---- the number-range check ----

class Faixa : public BoletoFixture {
protected:
    Faixa()
    {
        dialogs.OnModal(QStringLiteral("F_MensagemNossoNumero"), [this](ui::Form& f) {
            auto& m = static_cast<printing::TF_MensagemNossoNumero&>(f);
            mensagens << m.lblMensagem->Caption();
            contas << m.SeqNumeroConta.toString();
            f.SetModalResult(ui::mrOk);
        });
    }
    void conta(const char* tipo, double contador, const data::Value& fim, double flag, const data::Value& resta)
    {
        exec("UPDATE NORVA_FIN.BANCO SET TIPO_NUMERACAO_BOLETO = :1, NUMERO_BOLETO = :2 WHERE CODIGO_BANCO = 237",
             {tipo ? data::Value(tipo) : data::Value(), data::Value(tipo && QByteArray(tipo) == "C" ? 5.0 : contador)});
        exec("UPDATE NORVA_FIN.CONTA_CORRENTE SET NUMERO_BOLETO = :1, NOSSO_NUMERO_FIM = :2, FLAG_MENSAGEM = :3, "
             "QUANTIDADE_RESTA_MSG = :4 WHERE SEQUENCIAL_CONTA_CORRENTE = 101",
             {data::Value(tipo && QByteArray(tipo) == "B" ? 5.0 : contador), fim, data::Value(flag), resta});
    }
    QStringList mensagens, contas;
};

QString mensagem(const QString& primeira, const QString& atual, const QString& limite)
{
    return primeira + "\rNosso-Número: \r Atual  -> " + atual + "\r Limite -> " + limite +
           "\r\rEntre em contato com o Banco BANCO BRADESCO S.A., para obter uma nova faixa.";
}

TEST_F(Faixa, RunOutAndAboutToRunOutMessages)
{
    const data::Value nulo;
    struct Caso {
        const char* tipo;
        double contador;
        data::Value fim;
        double flag;
        data::Value resta;
        bool resultado;
        QString texto;   // empty: no message
    };
    const QString nomeConta = QStringLiteral("da conta corrente 0012345-6()");
    const Caso casos[] = {
        {nullptr, 999, data::Value(1000.0), 0, nulo, false, mensagem("A faixa de nosso-número acabou!", "1000", "1000")},
        // The counter holds the number just drawn: at the end it is still the range's last.
        {"B", 1000, data::Value(1000.0), 0, nulo, false, mensagem("A faixa de nosso-número acabou!", "1001", "1000")},
        {"B", 1001, data::Value(1000.0), 0, nulo, true, mensagem("A faixa de nosso-número acabou!", "1002", "1000")},
        {"C", 999, data::Value(1000.0), 0, nulo, false,
         mensagem("A faixa de nosso-número " + nomeConta + " acabou!", "1000", "1000")},
        {"B", 998, data::Value(1000.0), 0, nulo, false, {}},
        {"B", 900, data::Value(1000.0), 1, data::Value(100.0), false,
         mensagem("A faixa de nosso-número atual está acabando!!", "901", "1000")},
        {"C", 900, data::Value(1000.0), 1, data::Value(100.0), false,
         mensagem("A faixa de nosso-número atual " + nomeConta + " está acabando!!", "901", "1000")},
        {"B", 899, data::Value(1000.0), 1, data::Value(100.0), false, {}},
        {"B", 998, data::Value(1000.0), 1, nulo, false, {}},
        {"B", 999999, nulo, 1, data::Value(100.0), false, {}},
        // Another numbering type reads a counter of 0 and names the account.
        {"X", 999, data::Value(1.0), 0, nulo, false, mensagem("A faixa de nosso-número " + nomeConta + " acabou!", "1", "1")},
    };
    for (const Caso& c : casos) {
        conta(c.tipo, c.contador, c.fim, c.flag, c.resta);
        mensagens.clear();
        contas.clear();
        EXPECT_EQ(printing::VerificaFaixaNossoNumero(237, 101), c.resultado) << c.contador;
        if (c.texto.isEmpty()) {
            EXPECT_TRUE(mensagens.isEmpty()) << c.contador << " " << mensagens.join("").toStdString();
        } else {
            EXPECT_EQ(mensagens, QStringList{c.texto}) << c.contador;
            EXPECT_EQ(contas, QStringList{QStringLiteral("101")});
        }
    }
    // No such bank and account: nothing shown, False. A failing statement is an error the
    // caller sees, not a range that looks fine.
    mensagens.clear();
    EXPECT_FALSE(printing::VerificaFaixaNossoNumero(237, 102));
    exec("DROP TABLE NORVA_FIN.AGENCIA");
    EXPECT_THROW(printing::VerificaFaixaNossoNumero(237, 101), std::exception);
    EXPECT_TRUE(mensagens.isEmpty());
}

// The range ends at 1001: the first title takes 1000 and the second 1001, the range's last,
// each with the warning; the third would take 1002, past the end, and gets no boleto, nor
// does a later title of that account, while the CAIXA title between them goes on.
TEST_F(Faixa, ARunPastTheRangesEndStopsForThatAccountAndGoesOn)
{
    terceiroTitulo();
    terceiroTitulo(900104);
    terceiroTitulo(900105);
    exec("UPDATE NORVA_FIN.CONTA_CORRENTE SET NOSSO_NUMERO_FIM = 1001 WHERE SEQUENCIAL_CONTA_CORRENTE = 101");
    exec("UPDATE NORVA_FIN.BANCO SET TIPO_NUMERACAO_BOLETO = 'C' WHERE CODIGO_BANCO = 237");
    // The range's end is part of the homologated configuration: this account is kept out of
    // the homologation check, which would otherwise stop it first.
    exec("DELETE FROM NORVA_FIN.HOMOLOGACAO_BOLETO WHERE SEQUENCIAL_CONTA_CORRENTE = 101");
    U_NORVA::LimpaClausulaIn(10);
    for (double t : {double(erp::kBoletoTitulo237), 900103.0, double(erp::kBoletoTitulo104), 900104.0, 900105.0})
        U_NORVA::InsereClausulaIn(10, t);
    EXPECT_FALSE(criar().GerarBoleto(QStringLiteral("M"), QStringLiteral("I"), 0, QDate::currentDate(), QString(), false, false, false));
    ASSERT_EQ(mensagens.size(), 3);
    EXPECT_TRUE(mensagens.at(0).contains(QStringLiteral(" Atual  -> 1001\r")));
    EXPECT_TRUE(mensagens.at(1).contains(QStringLiteral(" Atual  -> 1002\r")));
    EXPECT_TRUE(mensagens.at(2).contains(QStringLiteral(" Atual  -> 1003\r")));
    EXPECT_EQ(boletos(erp::kBoletoTitulo237), 1);
    EXPECT_EQ(boletos(900103), 1);
    EXPECT_EQ(boletos(erp::kBoletoTitulo104), 1);
    EXPECT_EQ(boletos(900104), 0);
    EXPECT_EQ(boletos(900105), 0);
    // No number was drawn for the account's title after the stop.
    EXPECT_TRUE(texto("SELECT NUMERO_TITULO_BANCO FROM NORVA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = 900105").isEmpty());
    EXPECT_TRUE(dialogs.Texts().join('|').contains(QStringLiteral("a faixa de nosso-número da conta corrente acabou")))
        << dialogs.Texts().join('|').toStdString();
}

}  // namespace
