/*
 * Runs the laser print action and the duplicata report of the boleto form and checks what reaches
 * the previews, the message boxes and the database. The Laser tests prepare the titles first, then
 * create the form and click B_ImpressaoLaserClick inside previews(), which turns each modal
 * preview into a PDF file. Bar codes are read back from those files, so the check covers the
 * printed page and not only the form's fields. The preview hook is shared by the whole process and
 * has to be put back after use. The Duplicata test needs no hook: it fills selection list 8, reads
 * the query row by row and exports the report straight to a file.
 */
#include "BoletoFixture.h"

#include "printing/U_MensagemNossoNumero.h"
#include "platform/ui/Controls.h"

#include "platform/report/PreviewHooks.h"
#include "platform/report/PreviewWindow.h"
#include "platform/report/ReportViewer.h"

#include <QRegularExpression>

using namespace boletotest;

namespace {

class Laser : public BoletoFixture {
protected:
    // An action that throws leaves previews() before its own reset, and the hook would then keep
    // references to locals that are gone. This second reset keeps such a hook from reaching the
    // next test.
    ~Laser() override { platform::report::PreviewHooks::restoreDefaults(); }
    // Each preview the action shows, written to a PDF of its own.
    QStringList previews(const std::function<void()>& acao)
    {
        QStringList pdfs;
        // The hook replaces the modal loop, so no window waits for a user. It holds pdfs by
        // reference and is valid only while previews() runs.
        platform::report::PreviewHooks::showModal = [&](QDialog& d) {
            if (auto* janela = dynamic_cast<platform::report::PreviewWindow*>(&d)) {
                // The number is the count of files saved so far: preview0.pdf, then preview1.pdf.
                // A save that fails adds nothing, so callers see it as a list that is too short.
                const QString pdf = temp.filePath(QStringLiteral("preview%1.pdf").arg(pdfs.size()));
                if (janela->saveAsPdf(pdf)) pdfs << pdf;
            }
            // Accepted is returned for every dialog, also for one that is no PreviewWindow and
            // therefore leaves no PDF.
            return int(QDialog::Accepted);
        };
        acao();
        platform::report::PreviewHooks::restoreDefaults();
        return pdfs;
    }
    QString numeroBanco(int titulo)
    {
        return texto("SELECT NUMERO_TITULO_BANCO FROM NORVA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = :1",
                     {data::Value(titulo)});
    }
};

TEST_F(Laser, PreviewsEachTitleWithItsBarCodeAndStoresNothing)
{
    notaDoRomaneio();
    printing::TF_eDocImpressaoBoleto& f = criar();
    f.Imprimir = 0;
    QStringList codigos;
    const QStringList pdfs = previews([&] { f.B_ImpressaoLaserClick(nullptr); });
    // A title that is refused is explained in a message box, so the dialog texts are printed when
    // a preview is missing.
    ASSERT_EQ(pdfs.size(), 2) << dialogs.Texts().join('|').toStdString();
    // Each title got its nosso número; nothing stored, no e-mail, no merge.
    EXPECT_EQ(numeroBanco(erp::kBoletoTitulo237), QStringLiteral("1000"));
    EXPECT_FALSE(numeroBanco(erp::kBoletoTitulo104).isEmpty());
    // Counts cannot be negative, so a sum of 0 proves that neither title has a stored boleto.
    EXPECT_EQ(boletos(erp::kBoletoTitulo237) + boletos(erp::kBoletoTitulo104), 0);
    EXPECT_EQ(numero("SELECT COUNT(*) FROM NORVA.NOTIFICACAO"), 0);
    EXPECT_TRUE(abertos.arquivos.isEmpty());
    // The two previews in invoice order, each carrying the bar code the title computes.
    QStringList lidos;
    // The codes of both first pages go into one flat list. The size of 2 and the prefixes 237 and
    // 104 together show one code per page, in the right order.
    for (const QString& pdf : pdfs) lidos << codigosDaPagina(pdf, 1, temp.path());
    ASSERT_EQ(lidos.size(), 2);
    EXPECT_TRUE(lidos.at(0).startsWith(QStringLiteral("237"))) << lidos.at(0).toStdString();
    EXPECT_TRUE(lidos.at(1).startsWith(QStringLiteral("104"))) << lidos.at(1).toStdString();
    // After the run the form still holds the last title it worked on, which is why the second code
    // is compared and not the first.
    EXPECT_EQ(f.gbBoleto.CodigoBarra().Codigo, lidos.at(1));
}

// The range check runs once per title, as in the generation run: Bradesco's exhausted range is
// told for its title, CAIXA's is not, and both still print.
// The Bradesco title draws 1000 on a range ending at 999: it is told, gets no boleto, and the
// CAIXA title after it prints.
TEST_F(Laser, ATitlePastItsRangeIsToldAndNotPrintedAndThePrintGoesOn)
{
    notaDoRomaneio();
    // The first number drawn is 1000, so an end of 999 puts the very first draw past the range.
    exec("UPDATE NORVA_FIN.CONTA_CORRENTE SET NOSSO_NUMERO_FIM = 999 WHERE SEQUENCIAL_CONTA_CORRENTE = 101");
    QStringList mensagens;
    // This warning is a form of its own and not a message box. The handler copies its caption and
    // closes it with mrOk, which lets the run go on to the next title.
    dialogs.OnModal(QStringLiteral("F_MensagemNossoNumero"), [&](ui::Form& m) {
        mensagens << static_cast<printing::TF_MensagemNossoNumero&>(m).lblMensagem->Caption();
        m.SetModalResult(ui::mrOk);
    });
    printing::TF_eDocImpressaoBoleto& f = criar();
    f.Imprimir = 0;
    const QStringList pdfs = previews([&] { f.B_ImpressaoLaserClick(nullptr); });
    EXPECT_EQ(pdfs.size(), 1);
    EXPECT_TRUE(dialogs.Texts().contains(QStringLiteral(
        "O boleto do título 10901 não foi gerado: a faixa de nosso-número da conta corrente acabou.")))
        << dialogs.Texts().join('|').toStdString();
    ASSERT_EQ(mensagens.size(), 1) << mensagens.join('|').toStdString();
    EXPECT_TRUE(mensagens.at(0).startsWith(QStringLiteral("A faixa de nosso-número acabou!"))) << mensagens.at(0).toStdString();
    // Drawing 1000 has already moved the counter on, so the warning shows 1001 as the current
    // number against the limit of 999.
    EXPECT_TRUE(mensagens.at(0).contains(QStringLiteral(" Atual  -> 1001\r Limite -> 999"))) << mensagens.at(0).toStdString();
}

// A title of an account flagged for the COM engine is refused before a number is drawn for
// it, and the action goes on with the next title.
TEST_F(Laser, CobreBemXAccountIsRefusedAndTheNextTitleGoesOn)
{
    notaDoRomaneio();
    // Only the account that bank 237 points to is flagged; the title of bank 104 has to stay
    // printable for the second half of the check.
    exec("UPDATE NORVA_FIN.CONTA_CORRENTE SET UTILIZA_COBREBEMX = 1 WHERE SEQUENCIAL_CONTA_CORRENTE = "
         "(SELECT SEQUENCIAL_CONTA_CORRENTE FROM NORVA_FIN.BANCO WHERE CODIGO_BANCO = 237)");
    printing::TF_eDocImpressaoBoleto& f = criar();
    f.Imprimir = 0;
    const QStringList pdfs = previews([&] { f.B_ImpressaoLaserClick(nullptr); });
    EXPECT_EQ(pdfs.size(), 1);
    EXPECT_EQ(dialogs.Texts(),
              QStringList{QStringLiteral("A impressão de boletos pelo componente CobreBemX não está disponível neste módulo.")});
    // An empty number shows that the refusal comes before the draw, so no number of the range is
    // used up.
    EXPECT_TRUE(numeroBanco(erp::kBoletoTitulo237).isEmpty());
    EXPECT_FALSE(numeroBanco(erp::kBoletoTitulo104).isEmpty());
}

TEST_F(Laser, FirstTitleWithoutBankOrNothingSelectedIsRefused)
{
    // With list 9 empty there is nothing to print, and the action ends in a message followed by
    // Abort.
    U_NORVA::LimpaClausulaIn(9);
    EXPECT_THROW(criar().B_ImpressaoLaserClick(nullptr), platform::data::Abort);
    EXPECT_EQ(dialogs.Texts(), QStringList{QStringLiteral("Não há boletos a serem impressos!")});
    // The second part needs a fresh form. The first is freed here and the pointer cleared, so that
    // it does not dangle until criar() sets it again.
    form->Free();
    form = nullptr;
    dialogs.Clear();
    notaDoRomaneio();
    exec("UPDATE NORVA_FIN.TITULO_RECEBER SET CODIGO_BANCO = NULL WHERE SEQUENCIAL_TITULO_RECEBER = :1",
         {data::Value(erp::kBoletoTitulo237)});
    printing::TF_eDocImpressaoBoleto& f = criar();
    // With this flag set the refusal arrives as a DataError carrying the text, which the catch
    // below reads.
    f.ImpressaoBoletoPelaTelaTituloReceber = true;
    try {
        f.B_ImpressaoLaserClick(nullptr);
        FAIL() << "the title without bank should be refused";
    } catch (const platform::data::DataError& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("O título referente a nota 10901 não esta relacionado a nenhum banco!"));
    }
    // A first title without a bank stops the whole run, unlike the range and CobreBemX refusals,
    // so the second title draws no number.
    EXPECT_TRUE(numeroBanco(erp::kBoletoTitulo104).isEmpty());
}

class Duplicata : public BoletoFixture {};

TEST_F(Duplicata, OnePageATitleTwoIdenticalCopiesOrderLinkedTitleShowsTheNoteTotal)
{
    // A third title of the note's order only, not of the note.
    exec("INSERT INTO NORVA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, CODIGO_EMPRESA_LOCAL, NUMERO_TITULO, "
         "PARCELA, CODIGO_CLIENTE, DATA_EMISSAO, DATA_VENCIMENTO, VALOR, CODIGO_BANCO, ID_ESPECIE_COBRANCA, SITUACAO_APROVACAO) "
         "VALUES (900104, 1, 1, 'P9601/1', 1, :1, TRUNC(SYSDATE), TRUNC(SYSDATE) + 90, 55, 237, 3, 'A')",
         {data::Value(erp::kBoletoCliente)});
    // The row names only the order, so this title can reach the duplicata through the order and
    // not through the note.
    exec("INSERT INTO NORVA_FIN.RELACIONAMENTO_TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, SEQUENCIAL_PEDIDO) VALUES (900104, 9601)");
    // The total of 1001.5 differs from the title's own value of 55, so the third row reveals which
    // of the two amounts is shown.
    exec("UPDATE NORVA_MAT.NOTA_SAIDA SET VALOR_TOTAL = 1001.5 WHERE SEQUENCIAL_NOTA_SAIDA = :1",
         {data::Value(700000 + erp::kBoletoNota)});
    exec("UPDATE NORVA_FIN.CLIENTE SET INSCRICAO_ESTADUAL = '9012345678' WHERE CODIGO_CLIENTE = :1", {data::Value(erp::kBoletoCliente)});
    U_NORVA::LimpaClausulaIn(8);
    U_NORVA::InsereClausulaIn(8, double(700000 + erp::kBoletoNota));
    printing::TF_eDocImpressaoBoleto& f = criar();
    data::Query& q = f.Q_Duplicata;
    q.Open();
    QStringList linhas;
    // Each row becomes one text of number, value and amount in words, so a single comparison
    // checks the row count, the order and the contents.
    for (q.First(); !q.Eof(); q.Next())
        linhas << q.FieldByName(QStringLiteral("NUMERO_DUPLICATA")).AsString() + QLatin1Char('|') +
                      q.FieldByName(QStringLiteral("VALOR_DUPLICATA")).AsString() + QLatin1Char('|') +
                      q.FieldByName(QStringLiteral("VALOR_EXTENSO")).AsString();
    EXPECT_EQ(linhas, (QStringList{QStringLiteral("10901/1|120|**cento e vinte reais**"),
                                   QStringLiteral("10901/2|120|**cento e vinte reais**"),
                                   QStringLiteral("P9601/1|1001,5|**mil e um reais e cinquenta centavos**")}));
    // The loop left the query past its last row; it has to go back before fields are read.
    q.First();
    EXPECT_TRUE(q.FieldByName(QStringLiteral("MENSAGEM")).AsString().startsWith(
        QStringLiteral("Reconheço (cemos) a exatidão desta DUPLICATA DE VENDA MERCANTIL, na importância acima que pagarei à ")));
    EXPECT_TRUE(q.FieldByName(QStringLiteral("CNPJ_INSC_EMPRESA")).AsString().startsWith(QStringLiteral("Insc. CNPJ: ")));

    const QString pdf = temp.filePath(QStringLiteral("duplicata.pdf"));
    ASSERT_TRUE(f.ppRpDuplicata.ExportPdf(pdf));
    EXPECT_TRUE(executa(QStringLiteral("pdfinfo"), {pdf}).contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\b"))));
    const QString cnpj = q.FieldByName(QStringLiteral("CNPJ")).AsString();
    // An empty text would be found everywhere on a page, so the formatted number is required
    // before its occurrences are counted.
    ASSERT_TRUE(cnpj.contains(QLatin1Char('/'))) << cnpj.toStdString();
    // The same number after -f and -l limits pdftotext to one page. A count of 2 stands for one
    // occurrence in each of the two copies.
    for (int p = 1; p <= 3; ++p) {
        const QString t = executa(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(p), QStringLiteral("-l"),
                                                               QString::number(p), QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                                                               pdf, QStringLiteral("-")});
        EXPECT_EQ(t.count(QStringLiteral("1ª Via")), 1) << p;
        EXPECT_EQ(t.count(QStringLiteral("2ª Via")), 1) << p;
        EXPECT_EQ(t.count(QStringLiteral("Para uso da Instituição Financeira")), 2) << p;
        EXPECT_EQ(t.count(cnpj), 2) << p;
        EXPECT_EQ(t.count(QStringLiteral("9012345678")), 2) << p;
        // Pages 1 and 2 carry 120,00 once per copy, which makes 2. Page 3 carries the note total
        // twice per copy, which makes 4.
        EXPECT_EQ(t.count(p == 3 ? QStringLiteral("1.001,50") : QStringLiteral("120,00")), p == 3 ? 4 : 2) << p << t.toStdString();
    }
}

}  // namespace
