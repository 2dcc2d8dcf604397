// The title detail's further tabs: occurrences, attachments (stored, opened from the private
// work folder), the payment history with its currency summary, and every tab laid out.
#include "TituloFixture.h"

#include "support/ui_grab.h"

#include "payables/U_Titulo_Pagar_Detalhe_Anexos.h"
#include "payables/U_Titulo_Pagar_Detalhe_Ocorrencia.h"

#include "platform/files/PastaTrabalho.h"
#include "platform/ui/LayoutCheck.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <cmath>
#include <functional>

using namespace titulotest;

namespace {

// Records what would be opened with the desktop.
class Abertos : public QObject {
    Q_OBJECT
public:
    QStringList arquivos;
public slots:
    // Qt calls this slot by its name, the string given to setUrlHandler, so renaming it or
    // changing its QUrl parameter breaks the link without a compile error. toLocalFile drops the
    // scheme, which leaves a path that can be compared with one on disk.
    void abre(const QUrl& u) { arquivos << u.toLocalFile(); }
};

class Abas : public TituloFixture {
protected:
    Abas()
    {
        // Comes first because the detail pointer and the title's key are read from what it sets
        // up.
        create();
        d = form->F_Titulo_Pagar_Detalhe;
        // The key is a double because number() returns one; it is bound as it is in the queries
        // below.
        chave = number("SELECT SEQUENCIAL_TITULO_PAGAR FROM NORVA_FIN.TITULO_PAGAR WHERE NUMERO_TITULO = 'D-1001'");
        // From here on a file: URL opened through QDesktopServices lands in abertos and starts no
        // real viewer. Members are built before the constructor body runs, so abertos already
        // exists although it is declared last.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &abertos, "abre");
    }
    // The handler is registered for the whole process. The destructor body runs before the members
    // are destroyed, so Qt is not left with a pointer to a dead abertos.
    ~Abas() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    // The detail shown on D-1001 in edit, as the list's change action does, running `acao` inside.
    void mostra(const std::function<void()>& acao)
    {
        // The list is opened on the title first, since the detail takes its record from the list's
        // query, Q_TituloPagar.
        openList(chave);
        // Registered before AlteraRegistro because that call shows the form modally: the checks
        // run inside it and it returns once the form is closed. An ASSERT that fails in acao
        // leaves just that lambda, so Close still runs, and so does the test's code after mostra.
        dialogs.OnModal("F_Titulo_Pagar_Detalhe", [&](ui::Form&) {
            acao();
            d->Close();
        });
        d->AtivaOuDesativa = true;
        d->AlteraRegistro(form->Q_TituloPagar);
    }
    // Counts in the table and not in the form's dataset, so it tells what was really stored, also
    // after the detail has closed.
    double ocorrencias() { return number("SELECT COUNT(*) FROM NORVA_FIN.HISTORICO_OCORRENCIA WHERE SEQUENCIAL_TITULO_PAGAR = :1", {chave}); }

    // The occurrence dialog answered: a type code, a complement, an observation, then saved.
    void respondeOcorrencia(const QString& tipo, const QString& complemento)
    {
        // This only queues the answer, so it must be called before the click that opens the
        // dialog. The texts are captured by value because the handler runs after this function has
        // returned.
        dialogs.OnModal("F_Titulo_Pagar_Detalhe_Ocorrencia", [tipo, complemento](ui::Form& f) {
            auto& o = static_cast<payables::TF_Titulo_Pagar_Detalhe_Ocorrencia&>(f);
            o.MainTable->FieldByName("ID_OCORRENCIA_PAGAR").SetAsString(tipo);
            // Setting the field from code moves no focus, so the exit handler that follows a typed
            // code is called by hand.
            o.DBEdit1Exit(o.DBEdit1);
            // A null string leaves the complement untouched, while an empty one is written as an
            // empty text. QString() and "" are therefore two different answers.
            if (!complemento.isNull()) o.VelmarMaskEdit1->SetText(complemento);
            o.MainTable->FieldByName("OBSERVACAO").SetAsString("contato feito");
            try {
                // A refused save comes out as Abort. The edit is then cancelled and the dialog
                // closed here, otherwise it would stay open and block the test; after a good save
                // the dialog is left to close by itself.
                o.B_Grava->Click();
            } catch (const data::Abort&) {
                o.Cancela();
                o.Close();
            }
        });
    }

    // Belongs to the main form; the fixture just borrows the pointer.
    payables::TF_Titulo_Pagar_Detalhe* d = nullptr;
    double chave = 0;
    Abertos abertos;
};

}  // namespace

TEST_F(Abas, AnOccurrenceIsStoredWithItsUserDateAndComplement)
{
    mostra([&] {
        // Type 2 needs no complement, so the null string leaves that field as the dialog set it.
        respondeOcorrencia("2", QString());
        d->b_add_ocorrencia->Click();
        // On a wrong count the dialog texts are printed, which shows the message that stopped the
        // save. The assert also protects the field reads below, which need a current row.
        ASSERT_EQ(d->Q_HistoricoOcorrencia.RecordCount(), 1) << dialogs.Texts().join(" | ").toStdString();
        // A type without complement stores ".".
        EXPECT_EQ(d->Q_HistoricoOcorrencia.FieldByName("COMPLEMENTO").AsString(), ".");
        // The test gave just the code 2; the description is looked up by the query.
        EXPECT_EQ(d->Q_HistoricoOcorrencia.FieldByName("DESCRICAO_OCORRENCIA").AsString(), "CONTATO COM FORNECEDOR");
        EXPECT_EQ(d->Q_HistoricoOcorrencia.FieldByName("USUARIO").AsString(), QString::fromStdString(conn->userName()));
        EXPECT_EQ(d->Q_HistoricoOcorrencia.FieldByName("DATA").AsDate(), QDate::currentDate());
        EXPECT_FALSE(d->Q_HistoricoOcorrencia.FieldByName("DATA_CRIACAO").IsNull());
        // A type with a complement and none given is refused.
        respondeOcorrencia("1", "");
        d->b_add_ocorrencia->Click();
        EXPECT_TRUE(dialogs.Texts().contains("Por Favor informe o Complemento!"));
        // The refused occurrence must not linger in the grid; the count after mostra makes the
        // same check on the table.
        EXPECT_EQ(d->Q_HistoricoOcorrencia.RecordCount(), 1);
    });
    EXPECT_EQ(ocorrencias(), 1);
}

TEST_F(Abas, TitleUpdatingOccurrencesAreDeletedNewestFirstAndOnlyByAllowedUsers)
{
    // Both rows share the same DATA, so their creation time is what sets them apart: 9001 is made
    // 60 seconds ago and 9002 50 seconds ago. Starting in the past keeps both before the present
    // moment.
    const QDateTime t0 = QDateTime::currentDateTime().addSecs(-60);
    for (int i = 0; i < 2; ++i)
        exec("INSERT INTO NORVA_FIN.HISTORICO_OCORRENCIA (ID_HISTORICO_OCORRENCIA, SEQUENCIAL_TITULO_PAGAR, CODIGO_OCORRENCIA, "
             "COMPLEMENTO, DATA, USUARIO, DATA_CRIACAO) VALUES (:1, :2, 1, '10', :3, 'X', :4)",
             {double(9001 + i), chave, QDate::currentDate(), t0.addSecs(i * 10)});
    // Without an employee allowed to delete: refused.
    mostra([&] {
        // No Yes is queued for this click, as the refusal for lack of permission is what should be
        // shown.
        d->Q_HistoricoOcorrencia.First();
        d->b_del_ocorrencia->Click();
    });
    EXPECT_EQ(dialogs.Texts().back(), QString::fromUtf8("Usuário não possui permissão para excluir a Ocorrência !"));
    EXPECT_EQ(ocorrencias(), 2);
    // Zero updated rows means the connected user has no employee record yet, so one with the
    // permission is inserted instead.
    if (exec("UPDATE NORVA_RH.FUNCIONARIO SET PERMITE_EXCLUIR_OCORRENCIA = 1 WHERE USERNAME = :1", {QString::fromStdString(conn->userName())}) == 0)
        exec("INSERT INTO NORVA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, USERNAME, PERMITE_EXCLUIR_OCORRENCIA) VALUES (990, 'X', :1, 1)",
             {QString::fromStdString(conn->userName())});
    // The older one first: refused; then the newest goes.
    mostra([&] {
        // The first row is the older one, 9001, as the occurrences are listed oldest first.
        d->Q_HistoricoOcorrencia.First();
        dialogs.Answer(ui::mrYes);
        // The refusal may come as Abort. It is swallowed here so that mostra can still close the
        // form, and the message and the row count are checked afterwards.
        try {
            d->b_del_ocorrencia->Click();
        } catch (const data::Abort&) {
        }
    });
    EXPECT_TRUE(dialogs.Texts().back().startsWith(QString::fromUtf8("Exclusão Não Permitida!"))) << dialogs.Texts().back().toStdString();
    EXPECT_EQ(ocorrencias(), 2);
    mostra([&] {
        // The last row is 9002, the newest, so the same click and the same Yes now go through.
        d->Q_HistoricoOcorrencia.Last();
        dialogs.Answer(ui::mrYes);
        d->b_del_ocorrencia->Click();
    });
    EXPECT_EQ(ocorrencias(), 1);
    // Checks which row is left as well as how many: deleting 9001 by mistake would also give a
    // count of one.
    EXPECT_EQ(number("SELECT ID_HISTORICO_OCORRENCIA FROM NORVA_FIN.HISTORICO_OCORRENCIA WHERE SEQUENCIAL_TITULO_PAGAR = :1", {chave}), 9001);
}

TEST_F(Abas, AnAttachmentIsStoredAndOpenedFromThePrivateFolder)
{
    QTemporaryDir dir;
    const QString origem = dir.filePath("nota fiscal.pdf");
    // The length is given because the text holds a zero byte that would otherwise end it: 17 bytes
    // before it, the zero, and 7 after make 25. A copy that treats the content as text would lose
    // the tail and fail the comparisons below.
    const QByteArray bytes("%PDF-1.4 conteudo\0binario", 25);
    {
        // The inner block closes the file, and so flushes it, before the dialog reads it.
        QFile f(origem);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Queues the answer to one opening of the attachment dialog, so it goes before each click on
    // add or change. An empty arquivo skips the file button and fills in just the description.
    auto responde = [&](const QString& arquivo, const QString& descricao) {
        dialogs.OnModal("F_Titulo_Pagar_Detalhe_Anexos", [this, arquivo, descricao](ui::Form& f) {
            auto& a = static_cast<payables::TF_Titulo_Pagar_Detalhe_Anexos&>(f);
            if (!arquivo.isEmpty()) {
                // The file choice is queued before the button is clicked, because the click is
                // what asks for it.
                dialogs.AnswerFiles({arquivo});
                a.B_Anexo->Click();
            }
            a.MainTable->FieldByName("DESCRICAO").SetAsString(descricao);
            try {
                a.B_Grava->Click();
            } catch (const data::Abort&) {
                a.Cancela();
                a.Close();
            }
        });
    };
    mostra([&] {
        // No file: refused even with a description.
        responde(QString(), "sem arquivo");
        d->B_AdicionaAnexos->Click();
        EXPECT_TRUE(dialogs.Texts().contains(QString::fromUtf8("OPERAÇÃO NÃO PERMITIDA! É Obrigatório anexar um arquivo. Por favor verifique.")));
        EXPECT_TRUE(d->Q_TituloPagarAnexos.IsEmpty());
        responde(origem, "Nota do fornecedor");
        d->B_AdicionaAnexos->Click();
        ASSERT_EQ(d->Q_TituloPagarAnexos.RecordCount(), 1);
        EXPECT_EQ(d->Q_TituloPagarAnexos.FieldByName("NOME_ARQUIVO").AsString(), "nota fiscal.pdf");
        EXPECT_TRUE(d->B_ModificaAnexos->isEnabled());
        // Changing only the description keeps the bytes.
        responde(QString(), "Nota do fornecedor (2a via)");
        d->B_ModificaAnexos->Click();
        // Calls the handler of the file name column directly, which stands for a click on that
        // cell; the file it opens is checked after the form closes.
        d->cxGridAnexosDBTVNOME_ARQUIVOPropertiesStartClick();
    });
    // Read after the change that gave no file: the bytes must be those of the first save while the
    // description is the new one.
    EXPECT_EQ(scalar("SELECT ARQUIVO FROM NORVA_FIN.TITULO_PAGAR_ANEXOS WHERE SEQUENCIAL_TITULO_PAGAR = :1", {chave}).toBytes(), bytes);
    EXPECT_EQ(scalar("SELECT DESCRICAO FROM NORVA_FIN.TITULO_PAGAR_ANEXOS WHERE SEQUENCIAL_TITULO_PAGAR = :1", {chave}).toString(),
              "Nota do fornecedor (2a via)");
    // One click, one file. The assert also guards the first() below, which needs a non-empty list.
    ASSERT_EQ(abertos.arquivos.size(), 1);
    const QString aberto = abertos.arquivos.first();
    EXPECT_TRUE(aberto.startsWith(platform::files::PastaTrabalho())) << aberto.toStdString();
    EXPECT_EQ(QFileInfo(aberto).fileName(), "nota fiscal.pdf");
    QFile f(aberto);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Closes the circle: from the source file to the table, and from there to the copy in the work
    // folder, zero byte included.
    EXPECT_EQ(f.readAll(), bytes);
}

TEST_F(Abas, AStoredNameWithPathCharactersNeverWritesOutsideTheWorkFolder)
{
    const QString pasta = platform::files::SubpastaTrabalho("Anexos");
    // Both kinds of slash cut the name down to its last part, while a line break or a colon is
    // just dropped: "a\nb.txt" becomes "ab.txt" and "C:relatorio.pdf" becomes "Crelatorio.pdf".
    // The expected name also serves as the stored content.
    const struct {
        const char* nome;
        const char* esperado;
    } casos[] = {{"../../../etc/passwd.txt", "passwd.txt"}, {"..\\..\\boot.ini.txt", "boot.ini.txt"},
                 {"a\nb.txt", "ab.txt"},        {"C:relatorio.pdf", "Crelatorio.pdf"}, {"ok.txt", "ok.txt"}};
    double id = 7000;
    for (const auto& c : casos) {
        exec("INSERT INTO NORVA_FIN.TITULO_PAGAR_ANEXOS (ID_TITULO_PAGAR_ANEXOS, SEQUENCIAL_TITULO_PAGAR, DESCRICAO, NOME_ARQUIVO, ARQUIVO) "
             "VALUES (:1, :2, 'x', :3, :4)",
             {id, chave, QString::fromUtf8(c.nome), data::Blob{QByteArray(c.esperado)}});
        // AbreAnexo needs just the table, its key column and the key, so no form is shown here.
        // The key is raised after its use, so the call reads the row just inserted and the next
        // case gets a fresh one.
        const QString caminho = payables::AbreAnexo("NORVA_FIN.TITULO_PAGAR_ANEXOS", "ID_TITULO_PAGAR_ANEXOS", id++);
        // In a folder of its own under the attachments' folder, never above it.
        EXPECT_EQ(QFileInfo(QFileInfo(caminho).absolutePath()).absolutePath(), QFileInfo(pasta).absoluteFilePath()) << c.nome;
        EXPECT_EQ(QFileInfo(caminho).fileName(), c.esperado) << c.nome;
    }
    EXPECT_EQ(abertos.arquivos.size(), int(std::size(casos)));
    // Names with nothing usable left fall back to a fixed one, so the file still gets a name.
    for (const char* nome : {"..", "/", " "}) EXPECT_EQ(payables::NomeArquivoSeguro(QString::fromUtf8(nome)), "anexo") << nome;
}

// Only a document type the desktop shows is opened, never a program, whatever its name says;
// two attachments of one name open as two files.
TEST_F(Abas, AnAttachmentOpensOnlyAsADocumentAndEachAsItsOwnFile)
{
    // Both name and content must pass. The last extension counts, so "nota.pdf.desktop" is
    // refused, and case does not, so "foto.JPG" opens. The last two cases have accepted names but
    // start like a program or a script. "\x7f" is split from "ELF" because the E would otherwise
    // be read as part of the hex number.
    const struct {
        const char* nome;
        QByteArray dados;
        bool abre;
    } casos[] = {{"nota.pdf", "%PDF-1.4", true},          {"foto.JPG", "\xff\xd8\xff", true},
                 {"planilha.xlsx", "PK\x03\x04", true},  {"leia.txt", "texto", true},
                 {"setup.exe", "MZ\x90", false},          {"instala.sh", "echo", false},
                 {"sem_extensao", "x", false},            {"nota.pdf.desktop", "[Desktop Entry]", false},
                 {"nota.pdf", QByteArray("\x7f" "ELF\x02"), false}, {"leia.txt", "#!/bin/sh\nrm -rf ~", false}};
    double id = 7100;
    for (const auto& c : casos) {
        exec("INSERT INTO NORVA_FIN.TITULO_PAGAR_ANEXOS (ID_TITULO_PAGAR_ANEXOS, SEQUENCIAL_TITULO_PAGAR, DESCRICAO, NOME_ARQUIVO, ARQUIVO) "
             "VALUES (:1, :2, 'x', :3, :4)",
             {id, chave, QString::fromUtf8(c.nome), data::Blob{c.dados}});
        // Taken before the call, so each case checks its own effect: one more opened file when
        // accepted, none when refused.
        const int antes = abertos.arquivos.size();
        const QString caminho = payables::AbreAnexo("NORVA_FIN.TITULO_PAGAR_ANEXOS", "ID_TITULO_PAGAR_ANEXOS", id++);
        // An empty path is how AbreAnexo reports a refusal.
        EXPECT_EQ(!caminho.isEmpty(), c.abre) << c.nome;
        EXPECT_EQ(abertos.arquivos.size(), antes + (c.abre ? 1 : 0)) << c.nome;
        if (!c.abre) EXPECT_TRUE(dialogs.Texts().back().contains("não é um documento que possa ser aberto")) << c.nome;
    }
    // Two attachments named alike: two files, each with its own bytes.
    for (const char* conteudo : {"primeira", "segunda"})
        exec("INSERT INTO NORVA_FIN.TITULO_PAGAR_ANEXOS (ID_TITULO_PAGAR_ANEXOS, SEQUENCIAL_TITULO_PAGAR, DESCRICAO, NOME_ARQUIVO, ARQUIVO) "
             "VALUES (:1, :2, 'x', 'igual.txt', :3)",
             {id++, chave, data::Blob{QByteArray(conteudo)}});
    // The ten cases used 7100 to 7109 and the two rows here 7110 and 7111, which leaves id at
    // 7112: id - 2 is "primeira" and id - 1 is "segunda".
    const QString a = payables::AbreAnexo("NORVA_FIN.TITULO_PAGAR_ANEXOS", "ID_TITULO_PAGAR_ANEXOS", id - 2);
    const QString b = payables::AbreAnexo("NORVA_FIN.TITULO_PAGAR_ANEXOS", "ID_TITULO_PAGAR_ANEXOS", id - 1);
    // Both files are opened before either is read, so the second must not have replaced the first;
    // with equal paths the reads below would prove nothing.
    ASSERT_NE(a, b);
    QFile fa(a), fb(b);
    ASSERT_TRUE(fa.open(QIODevice::ReadOnly));
    ASSERT_TRUE(fb.open(QIODevice::ReadOnly));
    EXPECT_EQ(fa.readAll(), "primeira");
    EXPECT_EQ(fb.readAll(), "segunda");
}

// The history: payments (a reversal in red subtracts), invoice payments and one still
// waiting; the summary's sums by currency and the open amount.
TEST_F(Abas, TheHistorySumsByCurrencyAndTheSummaryShowsOnlyTheLinesThatApply)
{
    const QDate h = QDate::currentDate();
    // Days count from today. 9201 is a plain payment, 9202 has estorno 1 and so subtracts, and
    // 9203 is dated three days ahead.
    const struct { double id; int dias; double bruto, acrescimo, desconto, liquido, estorno, indice; } pagamentos[] = {
        {9201, -5, 100.10, 1.00, 0.50, 100.60, 0, 1}, {9202, -4, 30.05, 0, 0, 30.05, 1, 1}, {9203, 3, 999, 0, 0, 999, 0, 1}};
    for (const auto& p : pagamentos)
        exec("INSERT INTO NORVA_FIN.PAGAMENTO_TITULO (ID_PAGAMENTO_TITULO, SEQUENCIAL_TITULO_PAGAR, DATA_PAGAMENTO, VALOR_BRUTO, "
             "ACRESCIMO1, DESCONTO1, VALOR_LIQUIDO, ESTORNO, CODIGO_INDICE, DATA_CRIACAO) VALUES (:1, :2, :3, :4, :5, :6, :7, :8, :9, :3)",
             {p.id, chave, h.addDays(p.dias), p.bruto, p.acrescimo, p.desconto, p.liquido, p.estorno, p.indice});
    // Origin 'LTR' is what makes this row show as "Receber" further down.
    exec("INSERT INTO NORVA_FIN.PAGAMENTO_FATURA (ID_PAGAMENTO_FATURA, SEQUENCIAL_TITULO_PAGAR, DATA, VALOR_BRUTO, VALOR_LIQUIDO, "
         "ORIGEM_LANCAMENTO, DATA_CRIACAO) VALUES (1, :1, :2, 20, 20, 'LTR', :2)",
         {chave, h.addDays(-2)});
    // Status 'P' makes this the row that is still waiting for approval.
    exec("INSERT INTO NORVA_GER.PAGAMENTO_FATURA_WF (ID_PAGAMENTO_FATURA_WF, SEQUENCIAL_TITULO_PAGAR, SITUACAO, DATA, VALOR_BRUTO, "
         "VALOR_LIQUIDO, DATA_CRIACAO) VALUES (1, :1, 'P', :2, 7, 7, :2)",
         {chave, h.addDays(-1)});
    mostra([&] {
        data::Query& b = d->Q_Baixa;
        // Five rows were inserted and four are listed: 9203, dated ahead, is left out. By date
        // they run 9201, 9202, the invoice payment and the waiting one, which is the order of the
        // two lists below.
        ASSERT_EQ(b.RecordCount(), 4);
        QStringList situacoes, origens;
        for (b.First(); !b.Eof(); b.Next()) {
            situacoes << b.FieldByName("SITUACAO").AsString();
            origens << b.FieldByName("DESCRICAO_ORIGEM_LANCAMENTO").AsString();
        }
        EXPECT_EQ(situacoes, QStringList({"Aprovado", "Aprovado", "Aprovado", QString::fromUtf8("Aguardando Aprovação")}));
        EXPECT_EQ(origens, QStringList({"Pagar", "Pagar", "Receber", "Pagar"}));
        b.First();
        // Amounts are compared as whole cents, because sums of doubles such as 100.60 - 30.05 need
        // not be exact.
        EXPECT_EQ(std::llround(b.FieldByName("ACRESCIMOS").AsFloat() * 100), 100);
        EXPECT_EQ(std::llround(b.FieldByName("DESCONTOS").AsFloat() * 100), 50);
        // Paid: 100.60 - 30.05 + 20 (the pending one does not count).
        EXPECT_EQ(std::llround(b.FieldByName("VALOR_LIQUIDADO").AsFloat() * 100), 10060 - 3005 + 2000);
        // The summary, unlike the history, also takes in the 999.00 dated ahead: 90.55 + 999.00 =
        // 1089.55, or 108955 cents.
        EXPECT_EQ(std::llround(d->Q_Resumo.FieldByName("VALOR_LIQUIDADO_N").AsFloat() * 100), 10060 - 3005 + 2000 + 99900);
        EXPECT_TRUE(d->b_imprimir->isEnabled());
        // Only in the national currency: no foreign line, "Em Aberto" right below.
        EXPECT_EQ(d->LinhasResumo(), QStringList({"Original", "Atualizado", "Liquidado", "Em Aberto"}));
        EXPECT_EQ(d->lbMoedaNacional->Caption(), "Moeda Nacional (R$) ");
        // Switching tabs runs the page change again, which must not append the currency sign to
        // the caption a second time.
        d->PageControl1->SetActivePage(d->TabSheet3);
        EXPECT_EQ(d->lbMoedaNacional->Caption(), "Moeda Nacional (R$) ");   // never twice
        // The reversal is drawn in red.
        ui::CellPaint c;
        c.DataSet = &b;
        // The draw handler looks at the dataset's current record, so the cursor is put on the
        // second row, reversal 9202. Record numbers start at 1 and grid rows at 0, hence Row 1.
        b.SetRecNo(2);
        c.Row = 1;
        d->DBGridBaixa->OnDrawColumnCell(c);
        EXPECT_EQ(c.FontColor, ui::clRed);
    });
}

TEST_F(Abas, PaymentsInTwoOtherCurrenciesShowBothForeignLines)
{
    // Currency 2 and the one with the highest code stand for the two foreign currencies; were they
    // the same, there would be just one foreign line to show, so the test stops.
    const double m1 = 2, m2 = number("SELECT MAX(CODIGO_INDICE) FROM NORVA_FIN.INDICE");
    ASSERT_NE(m2, m1);
    // The title itself is moved to m2. That decides the order of the foreign lines: the title's
    // currency comes first, then the other one.
    exec("UPDATE NORVA_FIN.TITULO_PAGAR SET CODIGO_INDICE = :1 WHERE SEQUENCIAL_TITULO_PAGAR = :2", {m2, chave});
    const struct { double id, mov, indice, valor; } pagamentos[] = {{9301, 1, m2, 10}, {9302, 2, m1, 5}};
    for (const auto& p : pagamentos)
        exec("INSERT INTO NORVA_FIN.PAGAMENTO_TITULO (ID_PAGAMENTO_TITULO, SEQUENCIAL_TITULO_PAGAR, ID_MOVIMENTO_BANCARIO, DATA_PAGAMENTO, "
             "VALOR_BRUTO, VALOR_LIQUIDO, CODIGO_INDICE) VALUES (:1, :2, :3, :4, :5, :5, :6)",
             {p.id, chave, p.mov, QDate::currentDate().addDays(-1), p.valor, p.indice});
    // The signs are read from the table, so the expected captions follow the test data.
    const QString c1 = scalar("SELECT CIFRA FROM NORVA_FIN.INDICE WHERE CODIGO_INDICE = :1", {m1}).toString();
    const QString c2 = scalar("SELECT CIFRA FROM NORVA_FIN.INDICE WHERE CODIGO_INDICE = :1", {m2}).toString();
    mostra([&] {
        EXPECT_EQ(d->LinhasResumo(), QStringList({"Original", "Atualizado", "Liquidado", "Liquidado (" + c2 + ") ", "Liquidado (" + c1 + ") ",
                                                  "Em Aberto"}));
        // isVisibleTo asks whether the panel would show if Panel3 did, so the answer does not
        // depend on which tab is in front.
        EXPECT_TRUE(d->pMoedaEstrangeira->isVisibleTo(d->Panel3));
        EXPECT_TRUE(d->lbMoedaEstrangeira->Caption().endsWith("(" + c2 + ") ")) << d->lbMoedaEstrangeira->Caption().toStdString();
        // The first foreign sum is the 10.00 paid in the title's own currency; the 5.00 in the
        // other is not mixed in.
        EXPECT_EQ(std::llround(d->Q_Resumo.FieldByName("VALOR_LIQUIDADO1_E").AsFloat() * 100), 1000);
    });
}

TEST_F(Abas, PrintingWithoutHistoryIsRefused)
{
    mostra([&] {
        EXPECT_FALSE(d->b_imprimir->isEnabled());
        // A disabled button cannot be clicked, so the handler is called directly: it has to refuse
        // by itself, as other code could reach it too.
        EXPECT_THROW(d->b_imprimirClick(d->b_imprimir), data::Abort);
        EXPECT_EQ(dialogs.Texts().back(), QString::fromUtf8("Não há Dados para Imprimir! "));
    });
}

// The invoice tab: the title's own invoice (without due dates), the invoices whose due dates
// point to it, and, once the title pays a livestock settlement, only the settlement's invoices.
TEST_F(Abas, TheInvoiceTabListsEachSourceWithItsPaidAndAdvanceValues)
{
    // Three different invoices in rising key order: n1 is the title's own, n2 is reached through a
    // due date, and n3 comes in later with the settlement.
    const double n1 = number("SELECT MIN(SEQUENCIAL_NOTA_ENTRADA) FROM NORVA_MAT.NOTA_ENTRADA");
    const double n2 = number("SELECT MIN(SEQUENCIAL_NOTA_ENTRADA) FROM NORVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA > :1", {n1});
    const double n3 = number("SELECT MIN(SEQUENCIAL_NOTA_ENTRADA) FROM NORVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA > :1", {n2});
    const double adiantamento = number("SELECT MAX(SEQUENCIAL_TITULO_PAGAR) FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR <> :1", {chave});
    // Existing due dates would add to the paid and advance values or, on n1, take away the case of
    // an invoice without any.
    exec("DELETE FROM NORVA_MAT.VENCIMENTOS_NOTA WHERE SEQUENCIAL_NOTA_ENTRADA IN (:1, :2, :3)", {n1, n2, n3});
    exec("DELETE FROM NORVA_MAT.ORDEM_COMPRA_ENTREGUE WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {n1});
    exec("UPDATE NORVA_FIN.TITULO_PAGAR SET SEQUENCIAL_NOTA_ENTRADA = :1, ORIGEM = 'M' WHERE SEQUENCIAL_TITULO_PAGAR = :2", {n1, chave});
    // Origin 'A' turns the other title into an advance, so what it pays on n2 counts as such.
    exec("UPDATE NORVA_FIN.TITULO_PAGAR SET ORIGEM = 'A' WHERE SEQUENCIAL_TITULO_PAGAR = :1", {adiantamento});
    // Inserted with 2026 first, while the text expected below starts with 7/2025: the orders are
    // sorted and not kept as inserted.
    for (const auto& [ano, numero] : {std::pair{2026.0, 31.0}, {2025.0, 7.0}})
        exec("INSERT INTO NORVA_MAT.ORDEM_COMPRA_ENTREGUE (SEQUENCIAL_NOTA_ENTRADA, ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA) VALUES (:1, :2, :3)",
             {n1, ano, numero});
    // n2 gets two due dates: 40.10 paid by this title and 15.05 by the advance. They must end up
    // in separate columns of one line, not in two lines.
    exec("INSERT INTO NORVA_MAT.VENCIMENTOS_NOTA (SEQUENCIAL_NOTA_ENTRADA, SEQUENCIAL_TITULO_PAGAR, VALOR_PAGO) VALUES (:1, :2, 40.10)", {n2, chave});
    exec("INSERT INTO NORVA_MAT.VENCIMENTOS_NOTA (SEQUENCIAL_NOTA_ENTRADA, SEQUENCIAL_TITULO_PAGAR, VALOR_PAGO) VALUES (:1, :2, 15.05)",
         {n2, adiantamento});
    // The invoice's total in cents, read from the table, so the test does not depend on the
    // amounts in the data.
    const auto total = [&](double n) { return std::llround(number("SELECT VALOR_TOTAL FROM NORVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {n}) * 100); };
    struct Linha { double nota; long long pago, adiantamento; QString ordem; };
    // Copies the grid's rows so that they can be checked by position. It moves the query's cursor
    // and leaves it at the end.
    const auto linhas = [&] {
        std::vector<Linha> l;
        data::Query& q = d->Q_NotaEntrada;
        for (q.First(); !q.Eof(); q.Next())
            l.push_back({q.FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsFloat(), std::llround(q.FieldByName("VALOR_PAGO").AsFloat() * 100),
                         std::llround(q.FieldByName("ADIANTAMENTO").AsFloat() * 100), q.FieldByName("ORDEM_COMPRA").AsString()});
        return l;
    };
    mostra([&] {
        const auto l = linhas();
        ASSERT_EQ(l.size(), 2u);
        EXPECT_EQ(l[0].nota, n1);
        // Without due dates there is no paid value to take, so the invoice's whole total stands in
        // for it.
        EXPECT_EQ(l[0].pago, total(n1));
        EXPECT_EQ(l[0].adiantamento, 0);
        EXPECT_EQ(l[0].ordem, "7/2025, 31/2026");
        EXPECT_EQ(l[1].nota, n2);
        EXPECT_EQ(l[1].pago, 4010);          // the due date's paid value
        EXPECT_EQ(l[1].adiantamento, 1505);  // the invoice's due dates paid by advances
        EXPECT_TRUE(d->B_AnexosNotaEntrada->isEnabled());
        EXPECT_EQ(d->TabSheet6->Caption(), "Nota Entrada");
        // The totals panel belongs to advances, and this title has origin 'M'.
        EXPECT_FALSE(d->p_Total->isVisibleTo(d->TabSheet6));
    });
    exec("INSERT INTO NORVA_PEC.ACERTO (ID_ACERTO, ID_ORDEM_COMPRA_GADO, DATA_ACERTO, VALOR_ADIANTAMENTO) VALUES (77, 555, :1, 250.75)",
         {QDate(2026, 11, 3)});
    exec("INSERT INTO NORVA_PEC.ACERTO_NOTA_FISCAL (ID_ACERTO, SEQUENCIAL_NOTA_ENTRADA) VALUES (77, :1)", {n3});
    // This row ties the title to settlement 77 and so switches the source of the tab. The links to
    // n1 and n2 are still in place, yet neither is listed any more.
    exec("INSERT INTO NORVA_PEC.ACERTO_FORMA_PAGAMENTO (ID_ACERTO_FORMA_PAGAMENTO, ID_ACERTO, SEQUENCIAL_TITULO_PAGAR) VALUES (1, 77, :1)", {chave});
    // The detail is opened again so that its queries see the new rows.
    mostra([&] {
        const auto l = linhas();
        ASSERT_EQ(l.size(), 1u);
        EXPECT_EQ(l[0].nota, n3);
        EXPECT_EQ(l[0].pago, total(n3));
        // For a settlement the advance is the settlement's own 250.75, and the order text joins
        // its cattle order, 555, with its date as day/month/year.
        EXPECT_EQ(l[0].adiantamento, 25075);
        EXPECT_EQ(l[0].ordem, "555 - 03/11/2026");
    });
}

// An advance's balance: what offsets it and what refunds it, each source on its own and the
// conditions that keep it out (refused, without cost rows, a trip advance).
TEST_F(Abas, AnAdvancesBalanceCountsItsOffsetsAndRefunds)
{
    const long long valor = 100000;   // 1.000,00
    const double nota = number("SELECT MIN(SEQUENCIAL_NOTA_ENTRADA) FROM NORVA_MAT.NOTA_ENTRADA");
    const double pago = number("SELECT MAX(SEQUENCIAL_TITULO_PAGAR) FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR <> :1", {chave});
    const double empresa = number("SELECT CODIGO_EMPRESA FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1", {chave});
    // Puts the title back to an approved-neutral advance of 1000.00 with one cost row and nothing
    // offset. It runs before each case, because the cases write to the same tables and would
    // otherwise add up.
    const auto prepara = [&] {
        exec("UPDATE NORVA_FIN.TITULO_PAGAR SET ORIGEM = 'A', VALOR = 1000, SITUACAO_APROVACAO = NULL, SEQUENCIAL_NOTA_ENTRADA = NULL, "
             "ID_ADIANTAMENTO_FORNECEDOR = NULL WHERE SEQUENCIAL_TITULO_PAGAR = :1", {chave});
        for (const char* t : {"NORVA_MAT.VENCIMENTOS_NOTA", "NORVA_FIN.CUSTO_TITULO_PAGAR", "NORVA_FIN.HISTORICO_OCORRENCIA", "NORVA_VEN.ADIANTAMENTO_VIAGEM"})
            exec(std::string("DELETE FROM ") + t + " WHERE SEQUENCIAL_TITULO_PAGAR = :1", {chave});
        // Kept out of the loop above because here the advance is found through another column;
        // SEQUENCIAL_TITULO_PAGAR is the title it pays.
        exec("DELETE FROM NORVA_FIN.PAGAMENTO_TIT_COM_ADIANTAMENTO WHERE SEQUENCIAL_TITULO_ADIANTAMENTO = :1", {chave});
        // Due dates of the invoice that belong to other titles go too, or the case of an invoice
        // without due dates would not hold.
        exec("DELETE FROM NORVA_MAT.VENCIMENTOS_NOTA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {nota});
        exec("INSERT INTO NORVA_FIN.CUSTO_TITULO_PAGAR (ID_CUSTO_TITULO_PAGAR, SEQUENCIAL_TITULO_PAGAR, VALOR) VALUES (98001, :1, 1000)", {chave});
        // The company may have no parameter row, and the update that follows would then change
        // nothing; it is added only when absent, so repeated calls leave one.
        exec("INSERT INTO NORVA_FIN.PARAMETROS (CODIGO_EMPRESA) SELECT :1 FROM DUAL "
             "WHERE NOT EXISTS (SELECT 1 FROM NORVA_FIN.PARAMETROS WHERE CODIGO_EMPRESA = :1)", {empresa});
        exec("UPDATE NORVA_FIN.PARAMETROS SET OCORRENCIA_ADIANTAMENTO = NULL WHERE CODIGO_EMPRESA = :1", {empresa});
    };
    const auto dueDate = [&] {
        exec("INSERT INTO NORVA_MAT.VENCIMENTOS_NOTA (SEQUENCIAL_NOTA_ENTRADA, SEQUENCIAL_TITULO_PAGAR, VALOR_PAGO) VALUES (:1, :2, 300.30)", {nota, chave});
    };
    const auto offsetPayment = [&] {
        exec("INSERT INTO NORVA_FIN.PAGAMENTO_TIT_COM_ADIANTAMENTO (ID_PAGAMENTO_TIT_COM_ADIANTAMENTO, SEQUENCIAL_TITULO_PAGAR, "
             "SEQUENCIAL_TITULO_ADIANTAMENTO, VALOR_PAGO) VALUES (1, :1, :2, 20.02)", {pago, chave});
    };
    // Caps the case of the single invoice: the offset is the smaller of the invoice's total and
    // the advance's 1000.00.
    const long long notaTotal = std::llround(number("SELECT VALOR_TOTAL FROM NORVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {nota}) * 100);
    // Each case adds its rows through dados after prepara has run, and states the expected sums in
    // cents. The lambdas work on the test's variables by reference, so they must run within this
    // test.
    const struct Caso {
        const char* nome;
        std::function<void()> dados;
        long long compensado, ressarcido;
    } casos[] = {
        {"nothing offset", [] {}, 0, 0},
        {"an invoice due date paid with it", dueDate, 30030, 0},
        {"the offset occurrence covers what the due dates leave",
         [&] {
             // The due date takes 300.30 and the occurrence the remaining 699.70. Together they
             // make 1000.00, so the balance is zero and the due date is not counted twice.
             dueDate();
             exec("UPDATE NORVA_FIN.PARAMETROS SET OCORRENCIA_ADIANTAMENTO = 61 WHERE CODIGO_EMPRESA = :1", {empresa});
             exec("INSERT INTO NORVA_FIN.HISTORICO_OCORRENCIA (ID_HISTORICO_OCORRENCIA, SEQUENCIAL_TITULO_PAGAR, CODIGO_OCORRENCIA) VALUES (98001, :1, 61)",
                  {chave});
         },
         30030 + (valor - 30030), 0},
        {"an occurrence of another type counts nothing",
         [&] {
             // The occurrence is again type 61 but the company's parameter names 62, so what
             // counts is the match between the two and not the mere presence of an occurrence.
             exec("UPDATE NORVA_FIN.PARAMETROS SET OCORRENCIA_ADIANTAMENTO = 62 WHERE CODIGO_EMPRESA = :1", {empresa});
             exec("INSERT INTO NORVA_FIN.HISTORICO_OCORRENCIA (ID_HISTORICO_OCORRENCIA, SEQUENCIAL_TITULO_PAGAR, CODIGO_OCORRENCIA) VALUES (98001, :1, 61)",
                  {chave});
         },
         0, 0},
        {"its one invoice without due dates, up to the invoice's total",
         [&] { exec("UPDATE NORVA_FIN.TITULO_PAGAR SET SEQUENCIAL_NOTA_ENTRADA = :1 WHERE SEQUENCIAL_TITULO_PAGAR = :2", {nota, chave}); },
         std::min(notaTotal, valor), 0},
        {"a title paid with it", offsetPayment, 2002, 0},
        {"refused: only the titles paid with it",
         [&] {
             // Both sources are present on purpose: 300.30 from the due date must drop out and
             // 20.02 from the title paid must remain. The two cases that follow work the same way.
             dueDate();
             offsetPayment();
             exec("UPDATE NORVA_FIN.TITULO_PAGAR SET SITUACAO_APROVACAO = 'R' WHERE SEQUENCIAL_TITULO_PAGAR = :1", {chave});
         },
         2002, 0},
        {"without cost rows: only the titles paid with it",
         [&] {
             dueDate();
             offsetPayment();
             exec("DELETE FROM NORVA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1", {chave});
         },
         2002, 0},
        {"a trip advance: only the titles paid with it",
         [&] {
             dueDate();
             offsetPayment();
             exec("INSERT INTO NORVA_VEN.ADIANTAMENTO_VIAGEM (ID_ADIANTAMENTO_VIAGEM, SEQUENCIAL_TITULO_PAGAR) VALUES (1, :1)", {chave});
         },
         2002, 0},
    };
    for (const Caso& c : casos) {
        // Puts the case's name into the failure messages, as all cases share the checks below.
        SCOPED_TRACE(c.nome);
        prepara();
        c.dados();
        mostra([&] {
            data::Query& t = d->Q_Total;
            ASSERT_EQ(t.RecordCount(), 1);
            EXPECT_EQ(std::llround(t.FieldByName("VALOR_ADIANTAMENTO").AsFloat() * 100), valor);
            EXPECT_EQ(std::llround(t.FieldByName("T_COMPENSADO").AsFloat() * 100), c.compensado);
            EXPECT_EQ(std::llround(t.FieldByName("T_RESARCIDO").AsFloat() * 100), c.ressarcido);
            // The balance must agree with its parts: with just the due date it is 1000.00 - 300.30
            // = 699.70.
            EXPECT_EQ(std::llround(t.FieldByName("SALDO").AsFloat() * 100), valor - c.compensado - c.ressarcido);
        });
    }

    // Refunds: a receivable raised against the advance record counts once it is settled.
    prepara();
    exec("INSERT INTO NORVA_FIN.ADIANTAMENTO_FORNECEDOR (ID_ADIANTAMENTO_FORNECEDOR, VALOR_ADIANTAMENTO) VALUES (5, 1000)");
    exec("UPDATE NORVA_FIN.TITULO_PAGAR SET ID_ADIANTAMENTO_FORNECEDOR = 5 WHERE SEQUENCIAL_TITULO_PAGAR = :1", {chave});
    const double receber = number("SELECT MIN(SEQUENCIAL_TITULO_RECEBER) FROM NORVA_FIN.TITULO_RECEBER");
    // The settlement date is what makes the receivable count; the table row that follows ties it
    // to advance record 5.
    exec("UPDATE NORVA_FIN.TITULO_RECEBER SET VALOR = 250.25, DATA_BAIXA = :1 WHERE SEQUENCIAL_TITULO_RECEBER = :2", {QDate::currentDate(), receber});
    exec("INSERT INTO NORVA_FIN.ADIANTAMENTO_RESARCIMENTO (ID_ADIANTAMENTO_RESARCIMENTO, ID_ADIANTAMENTO_FORNECEDOR, SEQUENCIAL_TITULO_RECEBER) "
         "VALUES (1, 5, :1)", {receber});
    mostra([&] {
        data::Query& t = d->Q_Total;
        ASSERT_EQ(t.RecordCount(), 1);
        EXPECT_EQ(std::llround(t.FieldByName("T_COMPENSADO").AsFloat() * 100), 0);
        EXPECT_EQ(std::llround(t.FieldByName("T_RESARCIDO").AsFloat() * 100), 25025);
        // 1000.00 less the 250.25 refunded leaves 749.75.
        EXPECT_EQ(std::llround(t.FieldByName("SALDO").AsFloat() * 100), valor - 25025);
        // The advance's tab: its balance and offsets under a short invoice group, laid out.
        EXPECT_EQ(d->TabSheet6->Caption(), QString::fromUtf8("Compensação"));
        // The tab is brought to the front and pending events are handled first, since isVisible
        // and the positions below depend on the page really being shown and laid out.
        d->PageControl1->SetActivePage(d->TabSheet6);
        ui::application().ProcessMessages();
        EXPECT_TRUE(d->p_Total->isVisible());
        EXPECT_TRUE(d->gbTipoBaixa->isVisible());
        EXPECT_EQ(d->gbNotaEntrada->height(), 132);
        // From top to bottom: invoices, balance, then offsets.
        EXPECT_LT(d->gbNotaEntrada->y(), d->p_Total->y());
        EXPECT_LT(d->p_Total->y(), d->gbTipoBaixa->y());
        const auto problemas = platform::ui::layoutFaults(*d);
        EXPECT_TRUE(problemas.empty()) << platform::ui::describe(problemas).toStdString();
        testsupport::grabToPng(*d, testsupport::grabPath("titulo-aba-compensacao"));
    });
}

// Every tab of the detail reached, each passing the layout check.
TEST_F(Abas, EveryTabFitsItsCaptionsAndValues)
{
    // Gives the history tab a row, so that the layout check sees values there and not just an
    // empty grid.
    exec("INSERT INTO NORVA_FIN.PAGAMENTO_TITULO (ID_PAGAMENTO_TITULO, SEQUENCIAL_TITULO_PAGAR, DATA_PAGAMENTO, VALOR_BRUTO, VALOR_LIQUIDO) "
         "VALUES (9401, :1, :2, 12.34, 12.34)",
         {chave, QDate::currentDate()});
    mostra([&] {
        int vistas = 0;
        for (int i = 0; i < d->PageControl1->PageCount(); ++i) {
            d->PageControl1->SetActivePageIndex(i);
            // Lets the newly shown page finish its layout; measured before that, sizes could still
            // be old.
            ui::application().ProcessMessages();
            const auto problemas = platform::ui::layoutFaults(*d);
            EXPECT_TRUE(problemas.empty()) << d->PageControl1->Pages(i)->objectName().toStdString() << ": "
                                           << platform::ui::describe(problemas).toStdString();
            testsupport::grabToPng(*d, testsupport::grabPath("titulo-aba-" + d->PageControl1->Pages(i)->objectName()));
            ++vistas;
        }
        // Ties the test to the number of tabs: one that is added or lost fails here, and the
        // figure has to be changed along with the form.
        EXPECT_EQ(vistas, 13);
    });
}

#include "test_U_Titulo_Pagar_Detalhe_Abas.moc"
