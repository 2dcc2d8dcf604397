/*
 * Checks how the boleto form stores a generated boleto, opens it again, merges several files and
 * queues the e-mail. The tests build one-word PDFs with pdf(), store them through grava() and
 * later recognise a file by its bytes or by the word on its page. Outcomes are read from the
 * database, from the list of opened files in abertos and from the dialog texts. Notifications are
 * compared with a count taken before the call, so rows that already exist do not disturb the
 * result. One test puts its own manager into a global pointer, which must be cleared before that
 * object goes away.
 */
#include "BoletoFixture.h"

#include "platform/data/Database.h"
#include "platform/report/Report.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

using namespace boletotest;

namespace {

class Registros : public BoletoFixture {
protected:
    // A one-page PDF carrying its word, in the test's temporary folder.
    QString pdf(const QString& palavra)
    {
        // The word serves as page text and as file name: pdf("ALFA") gives ALFA.pdf showing ALFA.
        // Using the same word twice in one test would write to the same path.
        platform::report::Report r;
        r.Detail().Height = 20;
        r.Detail().AddLabel(QRectF(0, 0, 100, 10), palavra);
        const QString caminho = temp.filePath(palavra + QStringLiteral(".pdf"));
        EXPECT_TRUE(r.ExportPdf(caminho));
        return caminho;
    }
    static QByteArray bytes(const QString& caminho)
    {
        QFile f(caminho);
        // A file that cannot be opened gives an empty array and no failure here, so comparing two
        // unreadable files would pass.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    bool grava(printing::TF_eDocImpressaoBoleto& f, const QString& arquivo, int titulo = erp::kBoletoTitulo237)
    {
        // Only the file and the title vary between calls. The second instruction line is 80
        // characters long on purpose, to show how a text longer than its column is stored.
        return f.GravaBoletoGerado(arquivo, QStringLiteral("A"), titulo, 120, QStringLiteral("justificativa"),
                                   QStringLiteral("23790.00000 00000.000000 00000.000000 1 00000000000000"),
                                   {QStringLiteral("linha 1"), QString(80, QLatin1Char('x'))}, QStringLiteral("LOCAL"),
                                   {QStringLiteral("m1"), QStringLiteral("m2")});
    }
    double notificacoes() { return numero("SELECT COUNT(*) FROM NORVA.NOTIFICACAO"); }
};

TEST_F(Registros, TwoStoredBoletosTheNewerIsReused)
{
    printing::TF_eDocImpressaoBoleto& f = criar();
    EXPECT_FALSE(f.ExisteBoletoGerado(erp::kBoletoTitulo237));
    EXPECT_FALSE(f.ImprimeBoletoGerado(erp::kBoletoTitulo237, true));   // nothing stored: no message, False
    EXPECT_TRUE(dialogs.Texts().isEmpty());
    const QString primeiro = pdf(QStringLiteral("PRIMEIRO")), segundo = pdf(QStringLiteral("SEGUNDO"));
    ASSERT_TRUE(grava(f, primeiro));
    ASSERT_TRUE(grava(f, segundo));
    EXPECT_TRUE(f.ExisteBoletoGerado(erp::kBoletoTitulo237));
    EXPECT_FALSE(f.ExisteBoletoGerado(erp::kBoletoTitulo104));
    // Storing a second boleto adds a row and does not replace the first one.
    EXPECT_EQ(boletos(erp::kBoletoTitulo237), 2);
    // The highest id selects the newer row. Its file name is kept without the folder, the 80
    // characters are cut to 70, and each message line ends in CR LF, the last one included.
    EXPECT_EQ(texto("SELECT NOME_ARQUIVO || '|' || ORIGEM || '|' || LINHA_INSTRUCAO_2 || '|' || MENSAGEM_COMPLETA FROM "
                    "NORVA_FIN.TITULO_RECEBER_BOLETO WHERE ID_TITULO_RECEBER_BOLETO = (SELECT MAX(ID_TITULO_RECEBER_BOLETO) "
                    "FROM NORVA_FIN.TITULO_RECEBER_BOLETO)"),
              QStringLiteral("SEGUNDO.pdf|A|") + QString(70, QLatin1Char('x')) + QStringLiteral("|m1\r\nm2\r\n"));
    EXPECT_EQ(texto("SELECT LINHA_DIGITAVEL_BOLETO FROM NORVA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = :1",
                    {data::Value(erp::kBoletoTitulo237)}),
              QStringLiteral("23790.00000 00000.000000 00000.000000 1 00000000000000"));
    // Both stored in the same second: the newer row is the one opened.
    const QByteArray esperado = bytes(segundo);
    // With both source files deleted, the boleto opened below can only come from the stored
    // contents. The expected bytes therefore have to be read before this point.
    QFile::remove(primeiro);
    QFile::remove(segundo);
    EXPECT_TRUE(f.ImprimeBoletoGerado(erp::kBoletoTitulo237, true));
    ASSERT_EQ(abertos.arquivos.size(), 1);
    EXPECT_EQ(bytes(abertos.arquivos.front()), esperado);
}

TEST_F(Registros, SerasaItemGetsTheBoletoInsteadOfTheTitle)
{
    exec("INSERT INTO NORVA_FIN.SERASA_PEFIN_ITEM (ID_SERASA_PEFIN_ITEM) VALUES (77)");
    printing::TF_eDocImpressaoBoleto& f = criar();
    // This id alone redirects the storing: the grava() call below is the same as in the test
    // above, yet the boleto goes to the item's row.
    f.ID_SERASA_PEFIN_ITEM = 77;
    const QString arquivo = pdf(QStringLiteral("SERASA"));
    ASSERT_TRUE(grava(f, arquivo));
    // The title number was passed to grava(), but no row is added for it and the lookup by title
    // still finds nothing.
    EXPECT_EQ(boletos(erp::kBoletoTitulo237), 0);
    EXPECT_FALSE(f.ExisteBoletoGerado(erp::kBoletoTitulo237));
    EXPECT_EQ(texto("SELECT NOME_ARQUIVO || '|' || LINHA_INSTRUCAO_1 || '|' || LOCAL_PAGAMENTO FROM NORVA_FIN.SERASA_PEFIN_ITEM "
                    "WHERE ID_SERASA_PEFIN_ITEM = 77"),
              QStringLiteral("SERASA.pdf|linha 1|LOCAL"));
    EXPECT_EQ(scalar("SELECT BOLETO_IMPRESSO FROM NORVA_FIN.SERASA_PEFIN_ITEM WHERE ID_SERASA_PEFIN_ITEM = 77").toBytes(),
              bytes(arquivo));
    // The title's own payment line stays NULL as well, whereas a plain store fills it.
    EXPECT_TRUE(scalar("SELECT LINHA_DIGITAVEL_BOLETO FROM NORVA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = :1",
                       {data::Value(erp::kBoletoTitulo237)})
                    .isNull());
    // A missing file is the run's error.
    EXPECT_THROW(grava(f, temp.filePath(QStringLiteral("nao-existe.pdf"))), platform::data::DataError);
}

TEST_F(Registros, MergeKeepsTheListsOrderAndTheUsersPreference)
{
    const QString a = pdf(QStringLiteral("ALFA")), b = pdf(QStringLiteral("BETA")), c = pdf(QStringLiteral("GAMA"));
    printing::TF_eDocImpressaoBoleto& f = criar();
    // The user previews ("V"): the merged file is opened although Imprimir is 1.
    exec("UPDATE NORVA_RH.FUNCIONARIO SET MODO_EMISSAO_DOCUMENTO_EDOC = 'V' WHERE TRIM(USERNAME) = TRIM(USER)");
    // The update above changes nothing when the database user has no employee row. This check
    // keeps the test from running without the preference it is about.
    ASSERT_GT(numero("SELECT COUNT(*) FROM NORVA_RH.FUNCIONARIO WHERE TRIM(USERNAME) = TRIM(USER)"), 0);
    // The files were made in the order ALFA, BETA, GAMA and are passed as GAMA, ALFA, BETA, so
    // neither sorting by name nor by creation would give the expected pages.
    ASSERT_TRUE(f.ImprimeBoletosGerados({c, a, b}));
    ASSERT_EQ(abertos.arquivos.size(), 1);
    const QString merged = abertos.arquivos.front();
    EXPECT_TRUE(QFileInfo(merged).fileName().startsWith(QStringLiteral("Boletos-"))) << merged.toStdString();
    QStringList paginas;
    // Reading page by page ties each word to its position. The trim removes the line ends and the
    // form feed that pdftotext writes after a page.
    for (int p = 1; p <= 3; ++p)
        paginas << executa(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(p), QStringLiteral("-l"),
                                                         QString::number(p), merged, QStringLiteral("-")})
                       .trimmed();
    EXPECT_EQ(paginas, (QStringList{QStringLiteral("GAMA"), QStringLiteral("ALFA"), QStringLiteral("BETA")}));
    // A second run gets a file of its own; the first one is not touched.
    abertos.arquivos.clear();
    ASSERT_TRUE(f.ImprimeBoletosGerados({b}));
    ASSERT_EQ(abertos.arquivos.size(), 1);
    EXPECT_NE(abertos.arquivos.front(), merged);
    EXPECT_TRUE(executa(QStringLiteral("pdfinfo"), {abertos.arquivos.front()})
                    .contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\b"))));
    // The first file still has its three pages after the one-page merge, so the second run did not
    // write over it.
    EXPECT_TRUE(executa(QStringLiteral("pdfinfo"), {merged}).contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\b"))));
    // Nothing to merge: the information box, True.
    abertos.arquivos.clear();
    // An empty list counts as done and not as failed: the answer is True, with only a message.
    EXPECT_TRUE(f.ImprimeBoletosGerados({}));
    EXPECT_EQ(dialogs.Texts(), QStringList{QStringLiteral("Nenhum Boleto a Ser Impresso!")});
    EXPECT_TRUE(abertos.arquivos.isEmpty());
}

// A merge that fails is told, not only answered with False.
TEST_F(Registros, AMergeThatFailsIsToldAndAnsweredFalse)
{
    printing::TF_eDocImpressaoBoleto& f = criar();
    EXPECT_FALSE(f.ImprimeBoletosGerados({temp.filePath(QStringLiteral("nao-existe.pdf"))}));
    // Exactly one message is expected; the size is asserted because front() on an empty list is
    // undefined.
    ASSERT_EQ(dialogs.Texts().size(), 1) << dialogs.Texts().join('|').toStdString();
    EXPECT_TRUE(dialogs.Texts().front().startsWith(QStringLiteral("Os boletos não puderam ser impressos: Erro ao juntar")))
        << dialogs.Texts().front().toStdString();
    EXPECT_TRUE(abertos.arquivos.isEmpty());
    // The screens that report by exception get it raised.
    f.ImpressaoBoletoPelaTelaTituloReceber = true;
    // The same missing file that gave a message and False above now raises, because the flag was
    // switched on in between.
    EXPECT_THROW(f.ImprimeBoletosGerados({temp.filePath(QStringLiteral("nao-existe.pdf"))}), platform::data::DataError);
}

// The open manager's progress box, as the form sees it.
class GerenciadorDeTeste : public printing::IGerenciadorBoleto {
public:
    // The manager presents itself as open with neither page selected; the form's messages then
    // arrive in linhas through exibirLog.
    bool Showing() const override { return true; }
    bool PaginaNFeSelecionada() const override { return false; }
    bool PaginaNFSeSelecionada() const override { return false; }
    void exibirLog(const QString& texto, platform::ui::Color) override { linhas << texto; }
    QStringList linhas;
};

// Every title of the payer without a financial address is told and not sent, not only the
// first one.
TEST_F(Registros, EachTitleWithoutAnAddressGetsItsOwnOutcome)
{
    GerenciadorDeTeste gerenciador;
    // The global pointer does not own the object; it refers to a local of this test.
    printing::GerenciadorNativo = &gerenciador;
    // Declared after gerenciador, so it is destroyed first and the pointer is cleared while the
    // manager still exists, also when the test ends early.
    struct Restaura {
        ~Restaura() { printing::GerenciadorNativo = nullptr; }
    } restaura;
    printing::TF_eDocImpressaoBoleto& f = criar();
    const QString arquivo = pdf(QStringLiteral("BOLETO"));
    const double antes = notificacoes();
    // Sending is switched on so that the missing address is the only reason left for not queuing
    // the e-mail.
    exec("UPDATE NORVA_FIN.PARAMETROS SET ENVIAR_EMAIL_BOLETO = 1 WHERE CODIGO_EMPRESA = 1");
    exec("DELETE FROM NORVA_VEN.ENTIDADE_EMAIL WHERE TIPO_MAIL = 'FI'");
    // The same title is sent three times and the number of matching lines has to be 1, 2 and 3. A
    // warning given only once would stay at 1 and fail in the second round.
    for (int vez = 1; vez <= 3; ++vez) {
        EXPECT_FALSE(f.GerarNotificacaoEnvioBoleto(erp::kBoletoTitulo237, arquivo, true)) << vez;
        EXPECT_EQ(gerenciador.linhas.filter(QStringLiteral("email do destinatário")).size(), vez)
            << gerenciador.linhas.join('|').toStdString();
    }
    EXPECT_EQ(notificacoes(), antes);
}

TEST_F(Registros, EmailQueuedWithItsPdfOnlyWhenTheCompanySendsThem)
{
    printing::TF_eDocImpressaoBoleto& f = criar();
    const QString arquivo = pdf(QStringLiteral("BOLETO"));
    const double antes = notificacoes();
    exec("UPDATE NORVA_FIN.PARAMETROS SET ENVIAR_EMAIL_BOLETO = 0 WHERE CODIGO_EMPRESA = 1");
    // Not sending because the company has it switched off still answers True; False is kept for a
    // real obstacle such as a missing address.
    EXPECT_TRUE(f.GerarNotificacaoEnvioBoleto(erp::kBoletoTitulo237, arquivo, true));
    EXPECT_EQ(notificacoes(), antes);
    // Switched off is not a missing configuration: nothing is said either.
    EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join('|').toStdString();
    exec("UPDATE NORVA_FIN.PARAMETROS SET ENVIAR_EMAIL_BOLETO = 1 WHERE CODIGO_EMPRESA = 1");
    EXPECT_TRUE(f.GerarNotificacaoEnvioBoleto(erp::kBoletoTitulo237, arquivo, false));   // Enviar False
    EXPECT_EQ(notificacoes(), antes);
    EXPECT_TRUE(f.GerarNotificacaoEnvioBoleto(erp::kBoletoTitulo237, arquivo, true));
    // This has to stop the test on failure, since the MAX query below would otherwise pick up an
    // older notification.
    ASSERT_EQ(notificacoes(), antes + 1);
    const QString id = texto("SELECT MAX(ID_NOTIFICACAO) FROM NORVA.NOTIFICACAO");
    // The notification refers to its title by table name and key, and the recipient is the payer's
    // financial address.
    EXPECT_EQ(texto("SELECT TABELA || '|' || CHAVE || '|' || DESTINATARIO FROM NORVA.NOTIFICACAO WHERE ID_NOTIFICACAO = :1",
                    {data::Value(id.toDouble())}),
              QStringLiteral("NORVA_FIN.TITULO_RECEBER|%1|financeiro@mercadoboavista.com.br").arg(erp::kBoletoTitulo237));
    EXPECT_EQ(texto("SELECT NOME_ARQUIVO FROM NORVA.NOTIFICACAO_ANEXO WHERE ID_NOTIFICACAO = :1", {data::Value(id.toDouble())}),
              QStringLiteral("BOLETO.pdf"));
    EXPECT_EQ(scalar("SELECT ANEXO FROM NORVA.NOTIFICACAO_ANEXO WHERE ID_NOTIFICACAO = :1", {data::Value(id.toDouble())}).toBytes(),
              bytes(arquivo));
}

TEST_F(Registros, EmailTakesPartInTheCallersTransaction)
{
    printing::TF_eDocImpressaoBoleto& f = criar();
    const QString arquivo = pdf(QStringLiteral("BOLETO"));
    const double antes = notificacoes();
    db.StartTransaction();
    EXPECT_TRUE(f.GerarNotificacaoEnvioBoleto(erp::kBoletoTitulo237, arquivo, true));
    // The transaction is still open after the call, so the method has neither committed nor rolled
    // back what belongs to its caller.
    EXPECT_TRUE(db.InTransaction());
    db.Rollback();
    // The rollback takes the queued e-mail with it; the second round shows the counterpart, where
    // the commit keeps exactly one.
    EXPECT_EQ(notificacoes(), antes);
    db.StartTransaction();
    EXPECT_TRUE(f.GerarNotificacaoEnvioBoleto(erp::kBoletoTitulo237, arquivo, true));
    db.Commit();
    EXPECT_EQ(notificacoes(), antes + 1);
}

}  // namespace
