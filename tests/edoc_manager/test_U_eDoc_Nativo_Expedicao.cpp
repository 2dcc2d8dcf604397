// The expedition files after a romaneio's send: each kind of layout written for the seeded
// note (its bytes against a fixture), the checks that skip a note, and the notification
// queued with the file attached for each of the customer's invoice addresses.

#include "EnvioNFeFixture.h"

#include "U_eDoc_Gerenciador_Expedicao.h"
#include "erp/seed/SeedExpedicao.h"
#include "platform/files/PastaTrabalho.h"

#include <QDir>
#include <QFile>

namespace {

using platform::data::Value;

// A file that cannot be opened comes back as an empty array, just like an empty file. A caller
// that must tell a missing fixture from a wrong attachment has to check for emptiness first, as
// the layout test does.
QByteArray fixture(const QString& nome)
{
    QFile f(QDir(QStringLiteral(NORVA_TEST_DATA)).filePath(QStringLiteral("expedicao/") + nome));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every test works on the one seeded note. The constructor leaves it authorised, layout() chooses
// what the customer asks for, envia() runs the step, and notificacoes() and anexos() read the
// queue back from the database.
class Expedicao : public edoctest::EnvioNFeFixture {
protected:
    Expedicao()
    {
        // The query is only prepared here and stays closed; envia() opens it, so each run sees the
        // note's row as the test has just left it.
        notas.DatabaseName = QStringLiteral("Data_Base");
        notas.SQL.SetText(QStringLiteral("SELECT ID_NOTA_FISCAL, NUMERO_DOCUMENTO, CODIGO_EMPRESA, NOME_DEST, ID_ENTIDADE_DEST "
                                         "FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID"));
        notas.ParamByName(QStringLiteral("ID")).SetAsFloat(erp::kExpedicaoNota);
        // As a send leaves it.
        exec("UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = :1", {Value(erp::kExpedicaoNota)});
    }
    void layout(int id)
    {
        exec("UPDATE NORVA_FIN.CLIENTE SET ID_LAYOUT_ARQUIVO_EXP_REC = :1 WHERE CODIGO_CLIENTE = :2",
             {Value(id), Value(erp::kExpedicaoCliente)});
    }
    // Runs the step on the seeded note; the progress lines it wrote.
    QString envia()
    {
        // The box is emptied first so that the returned text belongs to this run alone. Tests that
        // expect no line at all depend on it.
        form->RichProgresso->Clear();
        notas.Close();
        notas.Open();
        form->enviarArquivosExpedicao(notas);
        return form->RichProgresso->Lines().join('\n');
    }
    // Counts the whole table for process 7, not just the seeded note, so a notification queued for
    // any other note would show up as well.
    int notificacoes() { return int(number("SELECT COUNT(*) FROM NORVA.NOTIFICACAO WHERE ID_PROCESSO_NOTIFICACAO = 7")); }
    // The attachments queued, by recipient.
    std::vector<std::pair<QString, QByteArray>> anexos()
    {
        std::vector<std::pair<QString, QByteArray>> r;
        // The inner join gives one row per attachment: a notification queued without its file
        // would be missing from the result. The order by notification id is what lets the tests
        // name a[0] and a[1].
        auto st = conn->prepare("SELECT N.DESTINATARIO, A.ANEXO, A.NOME_ARQUIVO FROM NORVA.NOTIFICACAO N "
                                "JOIN NORVA.NOTIFICACAO_ANEXO A ON A.ID_NOTIFICACAO = N.ID_NOTIFICACAO "
                                "WHERE N.ID_PROCESSO_NOTIFICACAO = 7 ORDER BY N.ID_NOTIFICACAO");
        st->execute();
        while (st->fetch()) {
            r.emplace_back(st->value(0).toString(), st->value(1).toBytes());
            // The file names go to the member instead of the result, in the same order as the
            // pairs. They are appended, so a test that calls this more than once clears nomes in
            // between.
            nomes << st->value(2).toString();
        }
        return r;
    }
    platform::data::Query notas;
    QStringList nomes;
};

TEST_F(Expedicao, EachKindOfLayoutWritesTheFixturesBytesToEveryInvoiceAddress)
{
    const struct {
        int layout;
        const char* fixture;
        const char* arquivo;
    } casos[] = {
        {erp::kLayoutVirgula, "virgula.txt", "EXPEDICAO_NF10951.txt"},
        {erp::kLayoutPontoVirgula, "ponto-virgula.txt", "EXPEDICAO_NF10951.txt"},
        {erp::kLayoutFixo, "fixo.txt", "EXPEDICAO_NF10951.txt"},
        {erp::kLayoutBarra, "barra.txt", "EXPEDICAO_NF10951.txt"},
        {erp::kLayoutJson, "expedicao.json", "EXPEDICAO_NF10951.json"},
        {erp::kLayoutCsv, "expedicao.csv", "EXPEDICAO_NF10951.csv"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.fixture);
        // Attachments refer to their notification, so they go first. With both tables empty, the
        // size check below counts this case's rows only.
        exec("DELETE FROM NORVA.NOTIFICACAO_ANEXO");
        exec("DELETE FROM NORVA.NOTIFICACAO");
        nomes.clear();
        layout(c.layout);
        const QString progresso = envia();
        const auto a = anexos();
        // A fatal check, because the lines after it index a[0] and a[1].
        ASSERT_EQ(a.size(), 2u) << progresso.toStdString();
        EXPECT_EQ(a[0].first, QStringLiteral("faturamento@embalagenssul.com.br"));
        EXPECT_EQ(a[1].first, QStringLiteral("logistica@embalagenssul.com.br"));
        const QByteArray esperado = fixture(QString::fromLatin1(c.fixture));
        // Without this a missing fixture would be compared as an empty array, and the failure
        // would point at the writer instead of the test data.
        ASSERT_FALSE(esperado.isEmpty());
        EXPECT_EQ(a[0].second, esperado) << a[0].second.toStdString();
        EXPECT_EQ(a[1].second, esperado);
        EXPECT_EQ(nomes.value(0), QString::fromLatin1(c.arquivo));
        EXPECT_TRUE(progresso.contains(QStringLiteral("Envio de email com o Layout da Expedição finalizado."))) << progresso.toStdString();
        // The file lives only until it is queued.
        EXPECT_FALSE(QFile::exists(platform::files::ArquivoTrabalho(QString::fromLatin1(c.arquivo))));
    }
    // The notification: the expedition process's sender, the order in subject and message, the note as its key.
    EXPECT_EQ(scalar("SELECT MAX(ASSUNTO) FROM NORVA.NOTIFICACAO").toString(), QStringLiteral("Arquivo de expedição do pedido 9651"));
    // Only the two rows of the last case are left by now, since each pass empties the table. MAX
    // folds them into the single value that scalar() reads.
    EXPECT_EQ(scalar("SELECT MAX(MENSAGEM) FROM NORVA.NOTIFICACAO").toString(),
              QStringLiteral("Segue o arquivo de expedição do pedido 9651."));
    EXPECT_EQ(scalar("SELECT MAX(REMETENTE) || '/' || MAX(TABELA) || '/' || MAX(CHAVE) FROM NORVA.NOTIFICACAO").toString(),
              QStringLiteral("expedicao@norva.com.br/NORVA_NFE.NOTA_FISCAL/995951"));
}

// The steps share one note and one customer and build on each other. Each part changes a single
// condition and the next puts it back, so that only the condition under test can stop the file.
TEST_F(Expedicao, RefusedLayoutsAndCustomersQueueNothingAndSayWhy)
{
    // The %1 takes the layout id and the text goes on with the customer's code. Each row below
    // adds only its own ending.
    const QString inicio = QStringLiteral("Arquivo Expedição não enviado porque o Layout %1 parametrizado nas Preferências do Cliente 995004");
    const struct {
        int layout;
        QString linha;
    } casos[] = {
        {erp::kLayoutInativo, inicio.arg(erp::kLayoutInativo) + QStringLiteral(" não está Ativo.")},
        {erp::kLayoutRecepcao, inicio.arg(erp::kLayoutRecepcao) + QStringLiteral(" não é do tipo Expedição.")},
        {erp::kLayoutCampoAusente,
         QStringLiteral("Este cliente está configurado para enviar arquivo da Expedição por e-mail e o Layout configurado possui "
                        "o campo 1 - Lote com problema de formato. Por favor, verifique o Cadastro de Layout de Arquivo "
                        "Expedição/Recepção! ")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.layout);
        layout(c.layout);
        const QString progresso = envia();
        EXPECT_TRUE(progresso.contains(c.linha)) << progresso.toStdString();
        // The closing line of a successful run contains this word, so its absence shows that a
        // refused layout is not also reported as sent.
        EXPECT_FALSE(progresso.contains(QStringLiteral("finalizado"))) << progresso.toStdString();
        EXPECT_EQ(notificacoes(), 0);
    }
    // A kind no writer knows: no file, nothing queued, and no line claims it was sent.
    layout(erp::kLayoutDesconhecido);
    QString progresso = envia();
    EXPECT_EQ(notificacoes(), 0);
    EXPECT_FALSE(progresso.contains(QStringLiteral("finalizado"))) << progresso.toStdString();
    // A customer without an invoice address.
    layout(erp::kLayoutCsv);
    // With a valid layout set, moving the entity's addresses away from type 'FA' leaves the
    // missing address as the only reason to refuse.
    exec("UPDATE NORVA_VEN.ENTIDADE_EMAIL SET TIPO_MAIL = 'FI' WHERE ID_ENTIDADE = :1", {Value(erp::kExpedicaoEntidade)});
    progresso = envia();
    EXPECT_TRUE(progresso.contains(QStringLiteral("Este cliente não possui email parametrizado no cadastro de entidade, para o "
                                                  "recebimento do documento 10951!")))
        << progresso.toStdString();
    EXPECT_EQ(notificacoes(), 0);
    // A note the send left unauthorised was not shipped: nothing, not even a line.
    exec("UPDATE NORVA_VEN.ENTIDADE_EMAIL SET TIPO_MAIL = 'FA'");
    // The addresses are of type 'FA' again and the layout is valid, so the note's state alone
    // decides here.
    exec("UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = 'D' WHERE ID_NOTA_FISCAL = :1", {Value(erp::kExpedicaoNota)});
    EXPECT_TRUE(envia().isEmpty());
    EXPECT_EQ(notificacoes(), 0);
    // The note is authorised again; otherwise the next check would pass because of the state and
    // prove nothing about the customer's flag.
    exec("UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = :1", {Value(erp::kExpedicaoNota)});
    // A customer that does not ask for the file gets nothing, not even a line.
    exec("UPDATE NORVA_VEN.ENTIDADE_EMAIL SET TIPO_MAIL = 'FA'");
    exec("UPDATE NORVA_FIN.CLIENTE SET ENVIAR_ARQUIVO_EXPEDICAO_EMAIL = 0 WHERE CODIGO_CLIENTE = :1", {Value(erp::kExpedicaoCliente)});
    EXPECT_TRUE(envia().isEmpty());
    EXPECT_EQ(notificacoes(), 0);
}

TEST_F(Expedicao, WithoutTheCompanysStandardTextNothingIsQueued)
{
    layout(erp::kLayoutPontoVirgula);
    // The layout is one that is written when all is in order, so the missing text is what stops
    // the run. The layout test covers the same layout with the text in place.
    exec("UPDATE NORVA_VEN.PARAMETROS SET ID_AUTO_TEXTO_EXPED_FAT_EMAIL = NULL WHERE CODIGO_EMPRESA = 1");
    const QString progresso = envia();
    EXPECT_TRUE(progresso.contains(QStringLiteral("Não foi possível enviar o arquivo da Expedição por E-mail, porque o Auto Texto "
                                                  "não foi configurado!")))
        << progresso.toStdString();
    EXPECT_EQ(notificacoes(), 0);
}

TEST_F(Expedicao, TheDatabaseFormattersFollowTheirMasks)
{
    using namespace edoc_manager::expedicao;
    // A 0 in the mask keeps its digit and a 9 drops a leading zero: 10951 fills nine places as
    // 000010951, while 12 under 9999 stays 12. The mask's own comma or point separates the
    // decimals, so 20 gives 20,000 and 1234.5 gives 1234.50.
    EXPECT_EQ(formatarNumeroCampo(QStringLiteral("000000000"), Value(10951.0)), QStringLiteral("000010951"));
    EXPECT_EQ(formatarNumeroCampo(QStringLiteral("99990,000"), Value(20.0)), QStringLiteral("20,000"));
    EXPECT_EQ(formatarNumeroCampo(QStringLiteral("9999990.00"), Value(1234.5)), QStringLiteral("1234.50"));
    EXPECT_EQ(formatarNumeroCampo(QStringLiteral("9999"), Value(12.0)), QStringLiteral("12"));
    // The mask's length is the width of the result. AB under ten X gets eight spaces, ABCDEF under
    // three is cut to ABC, and an empty text still fills its two places, which keeps fixed columns
    // aligned.
    EXPECT_EQ(completarTextoCampo(QStringLiteral("XXXXXXXXXX"), QStringLiteral("AB")), QStringLiteral("AB        "));
    EXPECT_EQ(completarTextoCampo(QStringLiteral("XXX"), QStringLiteral("ABCDEF")), QStringLiteral("ABC"));
    EXPECT_EQ(completarTextoCampo(QStringLiteral("XX"), QString()), QStringLiteral("  "));
    EXPECT_EQ(formatarDataHoraCampo(QStringLiteral("10/12/2026 14:35:00"), QStringLiteral("HH24MI")), QStringLiteral("1435"));
}

// After "Envia" on the romaneio tab the sent note's customer gets its file.
TEST_F(Expedicao, ARomaneioSendQueuesTheExpeditionFile)
{
    // The fixture leaves the note authorised; it has to be unsent again for the button to have
    // something to send.
    exec("UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = 'D' WHERE ID_NOTA_FISCAL = :1", {Value(erp::kExpedicaoNota)});
    bool shown = false;
    dialogs.OnModal("F_eDoc_Nativo", [&](platform::ui::Form&) {
        shown = true;
        platform::data::Query& q = form->Q_Romaneio;
        for (q.First(); !q.Eof(); q.Next())
            if (q.FieldByName("ID_NOTA_FISCAL").AsInteger() == erp::kExpedicaoNota) {
                // The mark is posted before the click below, so that the selection is in the
                // dataset when the send starts.
                q.Edit();
                q.FieldByName("SEL").SetAsInteger(1);
                q.Post();
            }
        form->btnEnvia->Click();
        progresso = form->RichProgresso->Lines();
    });
    // gerenciarRomaneio() takes no argument: the romaneio reaches it through list 14, which is
    // emptied first so that no id from earlier use is included.
    U_NORVA::LimpaClausulaIn(14);
    U_NORVA::InsereClausulaIn(14, erp::kExpedicaoRomaneio);
    form->gerenciarRomaneio();
    ASSERT_TRUE(shown);
    ASSERT_EQ(estado(erp::kExpedicaoNota).situacao, QStringLiteral("A")) << progresso.join('\n').toStdString();
    const auto a = anexos();
    ASSERT_EQ(a.size(), 2u) << progresso.join('\n').toStdString();
    // layout() is not called in this test, so the bytes follow the layout the seed gave the
    // customer, the semicolon one.
    EXPECT_EQ(a[0].second, fixture(QStringLiteral("ponto-virgula.txt")));
}

}  // namespace
