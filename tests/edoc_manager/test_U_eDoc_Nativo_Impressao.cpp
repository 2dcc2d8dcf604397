// "Imprime" and "Preview" of the manager: the DANFE of an authorised note from its stored XML,
// merged and opened; the conference report of a note in typing; print failures reach the
// user; the printer chosen on the form is the one printed on.

#include "invoices/FormFixture.h"

#include "U_eDoc_Nativo.h"
#include "erp/seed/SeedBoletos.h"
#include "erp/seed/SeedImpressao.h"
#include "framework/U_NORVA.h"
#include "framework/U_Preview.h"
#include "fakes/manager/FakeManagerServer.h"
#include "platform/fiscal/ComponenteFiscal.h"
#include "platform/fiscal/Danfe.h"
#include "printing/U_Rel_Nota_Avulsa_Certificado_Sanitario.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QUuid>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QUrl>

#include <functional>

using namespace invoicetest;
using namespace edoc_manager;

namespace {

// Catches the files the manager asks the desktop to open.
class Abertos : public QObject {
    Q_OBJECT
public:
    // Local paths in the order the desktop was asked to open them. The list grows over a whole
    // test, so a test that previews in a loop and counts the files clears it at the start of each
    // pass.
    QStringList arquivos;
public slots:
    // Called by name through the URL handler that Impressao registers, so it has to stay a slot
    // with this signature. toLocalFile turns the file URL back into a path that QFileInfo and
    // pdftotext accept.
    void abrir(const QUrl& url) { arquivos << url.toLocalFile(); }
};

QString textoPdf(const QString& pdf)
{
    // Needs pdftotext on the PATH. A program that cannot start, or that is still running after 30
    // seconds, gives an empty string, so the caller's text checks fail instead of hanging. -layout
    // keeps the page's columns by padding with spaces, which is why most callers run simplified()
    // on the result.
    QProcess p;
    p.start("pdftotext", {"-layout", "-enc", "UTF-8", pdf, "-"});
    if (!p.waitForFinished(30000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

class Impressao : public SeededFixture {
protected:
    // The previous TMPDIR is already held by the member initialisers when this body replaces it.
    // Exceptions that reach the application handler are gathered in errors, so a test can assert
    // both that a failure was shown and that none was.
    Impressao()
    {
        // The manager keeps the printer preference in the temporary folder: a folder of the
        // test's own, so that the printers tried here stay here.
        qputenv("TMPDIR", temp.path().toLocal8Bit());
        ui::application().OnException = [this](const std::exception& e) { errors << QString::fromUtf8(e.what()); };
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &abertos, "abrir");
    }
    // The form goes first, while the URL handler, the exception handler and the scripted dialogs
    // it may use are still alive. The process-wide hooks are then taken down before the members
    // they point to are destroyed; left in place, they would refer to a dead fixture in the next
    // test.
    ~Impressao() override
    {
        delete form;
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        ui::application().OnException = nullptr;
        // A variable that was unset and one that was set but empty are restored differently, so
        // later tests find the environment exactly as it was.
        if (!tmpdirDefinido)
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", tmpdirAntes);
    }

    // The newest authorised own NF-e of company 1, with the nfeProc the demo seed stored.
    int autorizada()
    {
        // The highest id stands for the newest note. The query looks at the current state of the
        // rows, so a test that changes SITUACAO or ARQUIVO_NFE has to take the id before the
        // update; asked afterwards, it could name another note.
        return int(number("SELECT MAX(ID_NOTA_FISCAL) FROM NORVA_NFE.NOTA_FISCAL WHERE SITUACAO = 'A' "
                          "AND EMITENTE = 0 AND CODIGO_EMPRESA = 1 AND ARQUIVO_NFE IS NOT NULL"));
    }
    int emDigitacao()
    {
        // The EXISTS clause passes over notes without items. The conference report test compares
        // item descriptions with the printed text, and a note with no rows would leave it nothing
        // to compare.
        return int(number("SELECT MIN(N.ID_NOTA_FISCAL) FROM NORVA_NFE.NOTA_FISCAL N WHERE N.SITUACAO = 'D' "
                          "AND N.EMITENTE = 0 AND N.CODIGO_EMPRESA = 1 AND N.FORMA_EMISSAO = 1 "
                          "AND EXISTS (SELECT 1 FROM NORVA_NFE.ITEM_NOTA I WHERE I.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL)"));
    }

    // The NFS-e tab over the notes of key 77 of the clause table, made the visible one.
    void mostraAbaNFSe()
    {
        // The query is closed before its parameter is set and reopened afterwards, so it reads the
        // clause rows present now. A test therefore inserts its key 77 rows before calling this.
        form->Q_NFSe.Close();
        form->Q_NFSe.ParamByName("id_nota_fiscal").SetAsInteger(77);
        form->Q_NFSe.Open();
        // The tab acts on its ticked rows.
        for (form->Q_NFSe.First(); !form->Q_NFSe.Eof(); form->Q_NFSe.Next()) {
            // Each tick needs its own Edit and Post, because the selection is a field of the row
            // and not a state of the grid.
            form->Q_NFSe.Edit();
            form->Q_NFSe.FieldByName("SEL").SetAsInteger(1);
            form->Q_NFSe.Post();
        }
        // The buttons act on the active page, so the tab has to be current before any click. After
        // this call tipoAba() answers NFSe, which one of the tests asserts before going on.
        form->TabSheetNFSe->SetTabVisible(true);
        form->PageControl1->SetActivePage(form->TabSheetNFSe);
    }

    // Opens the manager on the note and runs `acao` while it is shown.
    void gerenciar(int id, const std::function<void()>& acao)
    {
        // The new form replaces the pointer without freeing the old one; the fixture's destructor
        // deletes whichever form is held last.
        form = ui::CreateForm<TF_eDoc_Nativo>(nullptr);
        // Guards against an empty pass: the expectations of a test mostly live inside acao, and if
        // the manager never opened they would not run and nothing would fail.
        bool shown = false;
        // Registered before gerenciarNFe because the form is shown modally inside that call. The
        // captures by reference hold for the same reason: the handler runs before this function
        // returns.
        dialogs.OnModal("F_eDoc_Nativo", [&](ui::Form&) {
            shown = true;
            acao();
        });
        form->gerenciarNFe(id);
        // A fatal assertion in a helper leaves the helper, not the test. The test is marked as
        // failed, but the lines after gerenciar still run.
        ASSERT_TRUE(shown);
    }

    // Both values are read while the members are initialised, before the constructor body
    // overwrites TMPDIR. Moving them into the body after qputenv would save the temporary folder
    // as the original.
    const bool tmpdirDefinido = qEnvironmentVariableIsSet("TMPDIR");
    const QByteArray tmpdirAntes = qgetenv("TMPDIR");
    QTemporaryDir temp;
    // The receiver of the desktop's file URLs. It is a member so that it outlives the handler
    // registration, which the destructor removes first.
    Abertos abertos;
    QStringList errors;
    // Declared before scope, so it is built earlier and destroyed later than the scope that holds
    // a reference to it.
    ui::ScriptedDialogs dialogs;
    ui::DialogsScope scope{dialogs};
    // Owned by the fixture. It may be null, since deleting a null pointer does nothing, but after
    // a delete it must be reset or replaced before the destructor runs.
    TF_eDoc_Nativo* form = nullptr;
};

TEST_F(Impressao, TheSeededNoteCarriesTheNfeProcOfItsRows)
{
    const int id = autorizada();
    ASSERT_GT(id, 0);
    const QString xml = scalar("SELECT ARQUIVO_NFE FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {data::Value(id)}).toString();
    const QString chave = scalar("SELECT CHAVE_ACESSO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {data::Value(id)}).toString();
    // The stored text is compared with one generated afresh from the note's rows, so a change to
    // the seed that updates the rows but not the XML, or the reverse, is caught here. The checks
    // below then pin single elements, which makes a failure easier to place.
    EXPECT_EQ(xml, erp::nfeProcDemo(*conn, id));
    // The key appears twice in an nfeProc: prefixed with "NFe" as the Id of the signed block, and
    // bare in the authority's protocol. Both have to be the key on the row.
    EXPECT_TRUE(xml.contains("Id=\"NFe" + chave + "\""));
    EXPECT_TRUE(xml.contains("<chNFe>" + chave + "</chNFe>"));
    // Status 100 is the authority's code for an authorised NF-e.
    EXPECT_TRUE(xml.contains("<cStat>100</cStat>"));
    EXPECT_TRUE(xml.contains("<nProt>" +
                             scalar("SELECT NUMERO_PROTOCOLO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {data::Value(id)})
                                 .toString() +
                             "</nProt>"));
    // One det element for each item row. Counting the opening text with its attribute avoids
    // matching other tags that begin with "det".
    EXPECT_EQ(int(xml.count("<det nItem=")),
              int(number("SELECT COUNT(*) FROM NORVA_NFE.ITEM_NOTA WHERE ID_NOTA_FISCAL = :1", {data::Value(id)})));
}

TEST_F(Impressao, PreviewOpensTheMergedDanfeOfTheAuthorisedNote)
{
    const int id = autorizada();
    ASSERT_GT(id, 0);
    // The click happens while the manager is modal; the results are checked after it closes, when
    // the errors and the opened files are complete.
    gerenciar(id, [&] {
        form->btnPreview->click();
        // The button has to be enabled again once the click returns.
        EXPECT_TRUE(form->btnPreview->isEnabled());
        const QStringList linhas = form->RichProgresso->Lines();
        // QStringList::contains compares whole lines, so the texts must equal the progress lines
        // character for character, dots and spaces included.
        EXPECT_TRUE(linhas.contains("Buscando documentos eletrônicos...")) << linhas.join('\n').toStdString();
        EXPECT_TRUE(linhas.contains("Donwload realizado com sucesso, abrindo arquivo ..."));
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    // Exactly one file: the merged result is opened, not the separate documents as well. The
    // assertion is fatal because front() below needs an element.
    ASSERT_EQ(abertos.arquivos.size(), 1);
    const QString pdf = abertos.arquivos.front();
    EXPECT_TRUE(QFileInfo(pdf).fileName().startsWith("Danfe"));
    // Runs of spaces and line breaks fold into single spaces, so a value is still found when the
    // page layout pads or wraps it.
    const QString texto = textoPdf(pdf).simplified();
    const QString chave = scalar("SELECT CHAVE_ACESSO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {data::Value(id)}).toString();
    // The key is searched for in the form that FormatarChaveAcesso gives it, as the DANFE prints
    // it, rather than as the bare digits of the column.
    EXPECT_TRUE(texto.contains(platform::fiscal::FormatarChaveAcesso(chave))) << texto.left(600).toStdString();
    EXPECT_TRUE(texto.contains(scalar("SELECT NUMERO_PROTOCOLO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1",
                                      {data::Value(id)}).toString()));
    EXPECT_TRUE(texto.contains("DANFE")) << texto.left(400).toStdString();
    EXPECT_TRUE(texto.contains(scalar("SELECT NOME_DEST FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1",
                                      {data::Value(id)}).toString()));
    // No conference report for an authorised note.
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA.CLAUSULA_IN WHERE CHAVE = 5"), 0);
}

TEST_F(Impressao, ANoteInTypingIsPreviewedAsTheConferenceReport)
{
    const int id = emDigitacao();
    ASSERT_GT(id, 0);
    const double entidade = number("SELECT ID_ENTIDADE_DEST FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {data::Value(id)});
    ASSERT_GT(entidade, 0);
    // Gives the registry a known CPF, so the second case can tell that the value came from there:
    // 12345678909 has to be printed as 123.456.789-09.
    exec("UPDATE NORVA_VEN.ENTIDADE SET CGC_CPF = '12345678909' WHERE ID_ENTIDADE = :1", {data::Value(entidade)});
    // The recipient's document as the note keeps it, or, before the note holds one, as its
    // registry has it; the issuer's from the company. Each punctuated.
    const struct {
        const char* caso;
        // Null means the note holds no document of its own; the column is then written as NULL.
        const char* doNota;
        const char* mostrado;
    } casos[] = {{"the note's CNPJ", "61585865000151", "61.585.865/0001-51"}, {"the registry's CPF", nullptr, "123.456.789-09"}};
    QString emitente = scalar("SELECT CGC FROM NORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1").toString();
    ASSERT_EQ(emitente.size(), 14);
    // Builds the punctuated CNPJ from 14 bare digits by position. With the digits of the first
    // case, 61585865000151 splits into 61, 585, 865, 0001 and 51 and becomes 61.585.865/0001-51.
    // The size check above is needed because a value already punctuated would be cut in the wrong
    // places.
    emitente = emitente.left(2) + "." + emitente.mid(2, 3) + "." + emitente.mid(5, 3) + "/" + emitente.mid(8, 4) + "-" + emitente.right(2);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // Written in both passes: the second has to erase the CNPJ that the first left on the
        // note, or the fallback to the registry would never be reached.
        exec("UPDATE NORVA_NFE.NOTA_FISCAL SET CNPJ_CPF_DEST = :1 WHERE ID_NOTA_FISCAL = :2",
             {c.doNota ? data::Value(QString::fromLatin1(c.doNota)) : data::Value(), data::Value(id)});
        QString texto;
        int previews = 0;
        gerenciar(id, [&] {
            // Registered from inside the manager's own modal action, because the preview opens on
            // top of the manager during the click.
            dialogs.OnModal("F_Preview", [&](ui::Form&) {
                ++previews;
                QTemporaryDir d;
                const QString pdf = d.filePath("conferencia.pdf");
                // Exporting while the preview is open captures the report with the data of this
                // pass. The text is extracted before the handler returns, since the temporary
                // folder and its PDF go with it. A failed export leaves this handler only, and the
                // empty text then fails the checks below.
                ASSERT_TRUE(form->Relatorio->ExportPdf(pdf));
                texto = textoPdf(pdf);
            });
            form->btnPreview->click();
            EXPECT_TRUE(form->btnPreview->isEnabled());
        });
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        // A conference report is shown in the preview form and never handed to the desktop.
        EXPECT_TRUE(abertos.arquivos.isEmpty());
        ASSERT_EQ(previews, 1);
        const QString t = texto.simplified();
        EXPECT_TRUE(t.contains(QString::fromLatin1(c.mostrado))) << t.toStdString();
        EXPECT_TRUE(t.contains(emitente)) << t.toStdString();
        EXPECT_TRUE(t.contains("Documento para Conferência")) << t.toStdString();
        EXPECT_TRUE(t.contains("SEM VALOR FISCAL"));
        EXPECT_TRUE(t.contains(scalar("SELECT NOME_DEST FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {data::Value(id)}).toString()));
        // The number passes through qint64 because QString::number on a double keeps six
        // significant digits: 1234567 would become 1.23457e+06 and not be found.
        const QString numero = QString::number(qint64(number("SELECT NUMERO_DOCUMENTO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1",
                                                             {data::Value(id)})));
        EXPECT_TRUE(t.contains(numero));
        auto st = conn->prepare("SELECT DESCRICAO FROM NORVA_NFE.ITEM_NOTA WHERE ID_NOTA_FISCAL = :1");
        st->bind(0, data::Value(id));
        st->execute();
        // Counts the rows compared, so that a query without results cannot pass as a match.
        int itens = 0;
        while (st->fetch()) {
            ++itens;
            // The description is folded in the same way as the page text; a double space in the
            // column would otherwise never match.
            EXPECT_TRUE(t.contains(st->value(0).toString().simplified())) << st->value(0).toString().toStdString();
    }
    EXPECT_GT(itens, 0);
    // Checked in both passes, so a second preview of the same note may not leave a second row
    // under key 5.
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA.CLAUSULA_IN WHERE CHAVE = 5 AND NUMERO = :1", {data::Value(id)}), 1);
    }
}

// A cancelled note: with the company's cancelled stripe its preview is the conference report
// titled "Cancelado"; without it the preview is refused.
TEST_F(Impressao, ACancelledNoteIsPreviewedOnlyWithTheCancelledStripe)
{
    const int id = int(number("SELECT MIN(ID_NOTA_FISCAL) FROM NORVA_NFE.NOTA_FISCAL WHERE SITUACAO = 'C' AND EMITENTE = 0 "
                              "AND CODIGO_EMPRESA = 1 AND FORMA_EMISSAO = 1"));
    ASSERT_GT(id, 0);
    const QString recusa = QStringLiteral("ATENÇÃO! Somente é permitido visualizar uma nota que não esteja cancelada!");
    // Runs without the stripe first and then with it, on the same note, so the company parameter
    // is the one thing that differs between a refusal and a report.
    for (int tarja : {0, 1}) {
        SCOPED_TRACE(tarja);
        exec("UPDATE NORVA_NFE.PARAMETROS SET NFE_TARJA_CANCELADA = :1 WHERE CODIGO_EMPRESA = 1", {data::Value(tarja)});
        // Forgets the texts of the earlier pass. Without it the refusal shown for stripe 0 would
        // still be in the list when stripe 1 checks that it is absent.
        dialogs.Clear();
        QStringList titulos;
        int previews = 0;
        // gerenciar overwrites the pointer, so the form of the previous pass is freed here. On the
        // first pass the pointer is null and this does nothing.
        delete form;
        gerenciar(id, [&] {
            dialogs.OnModal("F_Preview", [&](ui::Form&) {
                ++previews;
                // The titles are read while the preview is open, when the form has set them for
                // this note. They stay empty if no preview appears.
                titulos = {form->ppLabel75->Text, form->ppLabel76->Text, form->ppLabel77->Text};
            });
            form->btnPreview->click();
        });
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        EXPECT_TRUE(abertos.arquivos.isEmpty());
        if (tarja == 1) {
            EXPECT_EQ(previews, 1);
            // The middle title is a single blank, not an empty string, and the comparison tells
            // the two apart.
            EXPECT_EQ(titulos, (QStringList{"Documento", " ", "Cancelado"}));
            EXPECT_FALSE(dialogs.Texts().contains(recusa));
        } else {
            EXPECT_EQ(previews, 0);
            EXPECT_TRUE(dialogs.Texts().contains(recusa)) << dialogs.Texts().join('\n').toStdString();
        }
    }
}

QString dados(const char* arquivo)
{
    // Reads the sample XML from the source tree, relative to the folder the build passes in
    // QT_TESTCASE_SOURCEDIR, so the working directory does not matter. A file that cannot be
    // opened gives an empty string, which the caller rejects before it writes to the database.
    QFile f(QStringLiteral(QT_TESTCASE_SOURCEDIR "/../platform/fiscal/danfe/dados/") + QLatin1String(arquivo));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The authorised CT-e of a trip and the romaneio's MDF-e on their tabs: their DACTE and DAMDFE
// from the stored XML, merged and opened; a CT-e in typing goes to the conference set.
TEST_F(Impressao, TheCteAndMdfeTabsPreviewTheirAuxiliaryDocuments)
{
    const QString cte = dados("cteProc.xml"), mdfe = dados("mdfeProc.xml");
    ASSERT_FALSE(cte.isEmpty());
    ASSERT_FALSE(mdfe.isEmpty());
    // These keys are written on the rows and later searched for in the text of the PDFs, which
    // ties each opened file to its document.
    const QString chaveCte = QStringLiteral("35261211222333000181570010000045671123456782");
    const QString chaveMdfe = QStringLiteral("35261211222333000181580010000000891876543211");
    // Turns CT-e 2 into an authorised one with a stored XML. CT-e 3 keeps its seeded state, so the
    // CT-e tab holds one document for each of the two paths.
    exec("UPDATE NORVA_FIS.CTE SET SITUACAO = 'A', ARQUIVO_CTE = :1, CHAVE_ACESSO = :2 WHERE ID_CTE = 2",
         {data::Value(cte), data::Value(chaveCte)});
    exec("UPDATE NORVA_FIS.MDFE SET SITUACAO_MDFE = 'A', ARQUIVO_MDFE = :1, CHAVE_ACESSO = :2 WHERE ID_MDFE = 1",
         {data::Value(mdfe), data::Value(chaveMdfe)});
    // Key 15 lists the CT-e and key 16 the MDF-e that the manager's tabs show.
    exec("INSERT INTO NORVA.CLAUSULA_IN (CHAVE, NUMERO) SELECT 15, ID_CTE FROM NORVA_FIS.CTE WHERE ID_CTE IN (2, 3)");
    exec("INSERT INTO NORVA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (16, 1)");
    const struct {
        const char* aba;
        // The start of the merged file's name, which differs by document type: "Dactes" for CT-e
        // and "Damdfe" for MDF-e.
        const char* prefixo;
        QString chave;
    } casos[] = {{"TabSheetCTe", "Dactes", chaveCte}, {"TabSheetMDFe", "Damdfe", chaveMdfe}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.aba);
        // Both the file list and the form start afresh for each tab; otherwise the check for
        // exactly one opened file would count the DACTE again on the MDF-e pass.
        abertos.arquivos.clear();
        delete form;
        QStringList linhas;
        gerenciar(autorizada(), [&] {
            const bool cteAba = QLatin1String(c.aba) == QLatin1String("TabSheetCTe");
            data::Query& q = cteAba ? form->Q_Cte : form->Q_MDFe;
            // Reopened so that the tab reads the rows listed under its key, although the manager
            // itself was opened on an NF-e.
            q.Close();
            q.Open();
            ui::TabSheet* aba = cteAba ? form->TabSheetCTe : form->TabSheetMDFe;
            aba->SetTabVisible(true);
            form->PageControl1->SetActivePage(aba);
            // Comes after SetActivePage, so that the selection falls on the tab being tested. On
            // the CT-e tab it ticks both the authorised document and the one still in processing.
            form->b_SelecionarTodos->click();
            form->btnPreview->click();
            EXPECT_TRUE(form->btnPreview->isEnabled());
            linhas = form->RichProgresso->Lines();
            // Checked before printing, because the print below is meant to add an error;
            // afterwards the two sources could not be told apart.
            EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
            // Printing goes to the printer chosen on the form; its failure reaches the user.
            form->FNomeImpressora = "Impressora-Sumida";
            form->btnImprime->click();
            EXPECT_TRUE(form->btnImprime->isEnabled());
        });
        // One error in all: the preview gave none and the failed print gave one. The assertion is
        // fatal since front() follows.
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors.front().contains("Impressora-Sumida")) << errors.front().toStdString();
        // Emptied for the next tab, whose preview is expected to run without errors.
        errors.clear();
        // Still one file after both clicks: the failed print opened nothing, and the CT-e sent to
        // the conference report adds no file of its own.
        ASSERT_EQ(abertos.arquivos.size(), 1);
        EXPECT_TRUE(QFileInfo(abertos.arquivos.front()).fileName().startsWith(c.prefixo));
        EXPECT_TRUE(textoPdf(abertos.arquivos.front()).simplified().contains(platform::fiscal::FormatarChaveAcesso(c.chave)));
        if (QLatin1String(c.aba) == QLatin1String("TabSheetCTe")) {
            // CT-e 103 is in processing: it goes to the conference report instead.
            EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA.CLAUSULA_IN WHERE CHAVE = 5 AND NUMERO = 3"), 1);
            EXPECT_FALSE(linhas.join('\n').contains("ainda não disponível")) << linhas.join('\n').toStdString();
        }
    }
}

// CT-e not authorised: the conference report, one page per CT-e; manual CT-e in a report of
// their own.
TEST_F(Impressao, CteNotAuthorisedArePreviewedAsTheDacteConferenceReports)
{
    // Ids 1, 3 and 4 are the documents numbered 101, 103 and 104. The first two are expected in
    // the normal report and 104 in the manual one.
    exec("INSERT INTO NORVA.CLAUSULA_IN (CHAVE, NUMERO) SELECT 15, ID_CTE FROM NORVA_FIS.CTE WHERE ID_CTE IN (1, 3, 4)");
    // A sender found on no other document here proves that the second page was filled from its own
    // row and does not repeat the first.
    exec("UPDATE NORVA_FIS.CTE SET REMETENTE_RAZAO_SOCIAL = 'REMETENTE DO 103' WHERE ID_CTE = 3");
    QStringList textos;
    std::vector<bool> botoesLigados;
    gerenciar(autorizada(), [&] {
        dialogs.OnModal("F_Preview", [&](ui::Form&) {
            // Collected for each preview and compared after the form closes: the buttons have to
            // be disabled while either report is on screen.
            botoesLigados.push_back(form->btnPreview->isEnabled());
            // Tells which of the two reports is open: ppRCT is set when the manual one is shown,
            // and otherwise the form's DacteConferencia is the one to export.
            platform::report::Report& r = form->ppRCT ? *form->ppRCT : *form->DacteConferencia;
            // The page counter starts from zero for the export, so the numbers checked below do
            // not depend on pages already counted for the screen.
            form->paginaDacteConferencia = 0;
            QTemporaryDir d;
            ASSERT_TRUE(r.ExportPdf(d.filePath("dacte.pdf")));
            textos << textoPdf(d.filePath("dacte.pdf")).simplified();
        });
        form->Q_Cte.Close();
        form->Q_Cte.Open();
        form->TabSheetCTe->SetTabVisible(true);
        form->PageControl1->SetActivePage(form->TabSheetCTe);
        form->b_SelecionarTodos->click();
        form->btnPreview->click();
        EXPECT_TRUE(form->btnPreview->isEnabled());
        EXPECT_FALSE(form->RichProgresso->Lines().join('\n').contains("ainda não disponível"));
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_TRUE(abertos.arquivos.isEmpty());
    // Split by list: ids 1 and 3 are under key 5 for the normal report, and id 4 is under key 25
    // for the manual one.
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA.CLAUSULA_IN WHERE CHAVE = 5"), 2);
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA.CLAUSULA_IN WHERE CHAVE = 25 AND NUMERO = 4"), 1);
    // Order matters below: the normal report is previewed first and the manual one second. Fatal,
    // because both positions are read.
    ASSERT_EQ(textos.size(), 2);
    EXPECT_EQ(botoesLigados, (std::vector<bool>{false, false}));
    const QString& normais = textos[0];
    EXPECT_TRUE(normais.contains("Documento para Conferência")) << normais.toStdString();
    EXPECT_TRUE(normais.contains("SEM VALOR FISCAL"));
    for (const char* t : {"101", "103", "REMETENTE DO 103", "TRANSPORTES SUL", "430,25", "8.605,00", "850,50"})
        EXPECT_TRUE(normais.contains(t)) << t << "\n" << normais.toStdString();
    // Each CT-e's page is counted: "1/1" on the first, "1/2" on the second.
    for (const char* pagina : {"\\b1/1\\b", "\\b1/2\\b"})
        EXPECT_TRUE(normais.contains(QRegularExpression(pagina))) << pagina;
    // Neither report may carry a document of the other; the matching check on the manual text
    // looks for 103.
    EXPECT_FALSE(normais.contains("104"));
    const QString& manuais = textos[1];
    EXPECT_TRUE(manuais.contains("Documento para Conferência")) << manuais.toStdString();
    EXPECT_TRUE(manuais.contains("104"));
    EXPECT_TRUE(manuais.contains("99,00"));
    EXPECT_FALSE(manuais.contains("103"));
}

TEST_F(Impressao, APrinterThatDoesNotExistReachesTheUserAndTheButtonsComeBack)
{
    const int id = autorizada();
    gerenciar(id, [&] {
        // The printer chosen on the form is the user's preference and the one printed on.
        form->cmbImpressoras->SetItems({"Impressora-Sumida"});
        form->cmbImpressoras->SetItemIndex(0);
        // The test calls the change handler itself after setting the index. It is the step
        // expected to copy the chosen name into FNomeImpressora, the field that printing uses.
        if (form->cmbImpressoras->OnChange) form->cmbImpressoras->OnChange(form->cmbImpressoras);
        EXPECT_EQ(form->FNomeImpressora, "Impressora-Sumida");
        form->btnImprime->click();
        // A print that fails must not leave the buttons disabled, or the user could not try
        // another printer without reopening the form.
        EXPECT_TRUE(form->btnImprime->isEnabled());
    });
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_TRUE(errors.front().contains("Impressora-Sumida")) << errors.front().toStdString();
    // The success message must not follow the error.
    EXPECT_FALSE(dialogs.Texts().contains("Documentos impressos na impressora padrão!"));
}

TEST_F(Impressao, ANoteWithoutItsXmlIsAnErrorNotASilentEnd)
{
    const int id = autorizada();
    // The note stays authorised and loses its XML. No file is put in the component's recipient
    // folder either, so there is nothing to build a DANFE from.
    exec("UPDATE NORVA_NFE.NOTA_FISCAL SET ARQUIVO_NFE = NULL WHERE ID_NOTA_FISCAL = :1", {data::Value(id)});
    gerenciar(id, [&] { form->btnPreview->click(); });
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_TRUE(errors.front().contains("XML")) << errors.front().toStdString();
    // The failure comes before anything is merged, so the desktop is not asked to open a file.
    EXPECT_TRUE(abertos.arquivos.isEmpty());
}

// Two ticked notes of a romaneio: the authorised one fails (its XML is gone), the one in typing
// still reaches the conference report, and the failure is shown.
TEST_F(Impressao, AFailedDanfeDoesNotHideTheConferenceReportOfTheOthers)
{
    const int a = autorizada(), d = emDigitacao();
    ASSERT_GT(a, 0);
    ASSERT_GT(d, 0);
    constexpr double kRomaneio = 987001;
    // Both ids were taken before this update. From here on autorizada() would skip this note,
    // since it asks for rows with an XML.
    exec("UPDATE NORVA_NFE.NOTA_FISCAL SET ARQUIVO_NFE = NULL WHERE ID_NOTA_FISCAL = :1", {data::Value(a)});
    exec("UPDATE NORVA_NFE.NOTA_FISCAL SET SEQUENCIAL_ROMANEIO = :1 WHERE ID_NOTA_FISCAL IN (:2, :3)",
         {data::Value(kRomaneio), data::Value(a), data::Value(d)});
    // The manager finds its romaneio through key 14 of the clause table, so the row has to exist
    // before gerenciarRomaneio runs.
    U_NORVA::InsereClausulaIn(14, kRomaneio);
    // Built by hand because gerenciar() enters through gerenciarNFe, while this test needs the
    // romaneio entry. Both modal handlers are in place before that call.
    form = ui::CreateForm<TF_eDoc_Nativo>(nullptr);
    int previews = 0, marcadas = 0;
    dialogs.OnModal("F_Preview", [&](ui::Form&) { ++previews; });
    dialogs.OnModal("F_eDoc_Nativo", [&](ui::Form&) {
        data::Query& q = form->Q_Romaneio;
        // The count rises once per ticked row, together with the move to the next one. The check
        // for two after the form closes shows that both notes were in the list and selected.
        for (q.First(); !q.Eof(); q.Next(), ++marcadas) {
            q.Edit();
            q.FieldByName("SEL").SetAsInteger(1);
            q.Post();
        }
        // The loop leaves the query past its last row; it goes back to a real row before the
        // click.
        q.First();
        form->btnPreview->click();
        EXPECT_TRUE(form->btnPreview->isEnabled());
    });
    form->gerenciarRomaneio();
    ASSERT_EQ(marcadas, 2);
    ASSERT_FALSE(errors.isEmpty());
    // The failure concerns the missing XML, and the single preview below shows that the other note
    // still went through.
    EXPECT_TRUE(errors.front().contains("XML")) << errors.front().toStdString();
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA.CLAUSULA_IN WHERE CHAVE = 5 AND NUMERO = :1", {data::Value(d)}), 1);
}

// "Certificados": one certificate form per selected note, printed as raw text on the chosen queue.
class Certificados : public Impressao {
protected:
    Certificados()
    {
        // Takes the raw job as lp would, keeping its bytes and arguments.
        programa = dir.filePath("lp-falso");
        // Writes a small shell script in place of the print program: it saves its arguments to
        // "argumentos" and its standard input to "trabalho". The two-argument form of arg() fills
        // both places in one go, so a percent sign in the first path is not taken for a
        // placeholder.
        QFile f(programa);
        f.open(QIODevice::WriteOnly);
        f.write(QStringLiteral("#!/bin/sh\necho \"$@\" > '%1'\ncat > '%2'\n")
                    .arg(dir.filePath("argumentos"), dir.filePath("trabalho"))
                    .toUtf8());
        // Closing flushes the script, which has to be complete on disk before a form runs it.
        f.close();
        // Adds the owner's execute right to those the file has; without it the script could not be
        // started.
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }
    QByteArray ler(const char* nome)
    {
        // A missing file reads as empty, the same as an empty one, so a job that was never sent
        // fails the content checks.
        QFile f(dir.filePath(QString::fromLatin1(nome)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The NF-e's sales invoice, issued to a customer under the NF-e's number, with two shipped items.
    void vendida(int id)
    {
        // The NF-e points to its sales invoice through this number. A note without one ends the
        // helper with a failure, before the updates below can touch any row.
        const data::Value seq =
            scalar("SELECT SEQUENCIAL_NOTA_SAIDA FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {data::Value(id)});
        ASSERT_FALSE(seq.isNull());
        // The number is copied from the NF-e by the subquery, so the invoice and the note agree
        // and the certificate can be checked against the note's number.
        exec("UPDATE NORVA_MAT.NOTA_SAIDA SET SITUACAO = 'I', CODIGO_CLIENTE = :1, NOTA_SAIDA = (SELECT NUMERO_DOCUMENTO "
             "FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :2) WHERE SEQUENCIAL_NOTA_SAIDA = :3",
             {data::Value(erp::kBoletoCliente), data::Value(id), seq});
        // The item keys are fixed numbers, so the helper is meant to run once per test database.
        exec("INSERT INTO NORVA_MAT.ITEM_NOTA_SERVICO (SEQUENCIAL_ITEM_NOTA_SERVICO, SEQUENCIAL_NOTA_SAIDA, DESCRICAO, UNIDADE, "
             "QUANTIDADE, PESO) VALUES (996951, :1, 'CORTE BOVINO TRASEIRO', 'KG', 20, 20)", {seq});
        exec("INSERT INTO NORVA_MAT.ITEM_NOTA_SERVICO (SEQUENCIAL_ITEM_NOTA_SERVICO, SEQUENCIAL_NOTA_SAIDA, DESCRICAO, UNIDADE, "
             "QUANTIDADE, PESO) VALUES (996952, :1, 'CORTE BOVINO DIANTEIRO', 'KG', 12, 12)", {seq});
    }
    // The script and the two files it writes live here and are removed with the fixture.
    QTemporaryDir dir;
    QString programa;
};

TEST_F(Certificados, TheAuthorisedNotePrintsItsCertificateOrGuideOnTheChosenQueue)
{
    const int id = autorizada();
    ASSERT_GT(id, 0);
    // The certificates button requires origin A as well as an authorised note;
    // TheButtonShowsOnlyForAnAuthorisedNoteOfOriginA covers the combinations.
    exec("UPDATE NORVA_NFE.NOTA_FISCAL SET ORIGEM = 'A' WHERE ID_NOTA_FISCAL = :1", {data::Value(id)});
    const QString numero = scalar("SELECT NUMERO_DOCUMENTO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1",
                                  {data::Value(id)}).toString();
    vendida(id);
    const struct {
        // The position to choose in the form's document type group; nome is the text the progress
        // line uses for that document.
        int documento;
        const char* nome;
    } casos[] = {{printing::TF_Rel_Nota_Avulsa_Certificado_Inspecao::Certificado, "Certificado sanitário"},
                 {printing::TF_Rel_Nota_Avulsa_Certificado_Inspecao::Guia, "Guia de trânsito"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Removes the job of the previous document. Otherwise the guide could pass its text checks
        // with the certificate's leftover bytes.
        QFile::remove(dir.filePath("trabalho"));
        int formularios = 0;
        QString titulo;
        dialogs.OnModal("F_Rel_Nota_Avulsa_Certificado_Inspecao", [&](ui::Form& f) {
            ++formularios;
            titulo = f.Caption();
            // The cast on a reference throws if another kind of form opened under this name, so a
            // wrong form cannot be printed from unnoticed.
            auto& cert = dynamic_cast<printing::TF_Rel_Nota_Avulsa_Certificado_Inspecao&>(f);
            // The program and the queue are set before the click, so the job goes to the script
            // and not to a real printer.
            cert.ProgramaImpressao = programa;
            cert.Impressora = "Matricial-1";
            cert.rgTipoDocumento->SetItemIndex(c.documento);
            cert.B_Imprime->click();
        });
        gerenciar(id, [&] {
            // isVisibleTo asks whether the button would be visible once the form is, so the answer
            // does not depend on the form itself being on screen.
            EXPECT_TRUE(form->BtnCertificados->isVisibleTo(form));
            // Emptied first, so that the last line read below was written by this click.
            form->RichProgresso->Clear();
            form->BtnCertificados->click();
            const QStringList linhas = form->RichProgresso->Lines();
            ASSERT_FALSE(linhas.isEmpty());
            // The literal is decoded as UTF-8 because of its accents. For the first case the whole
            // line is "Certificado sanitário da nota", the note's number and "impresso."
            EXPECT_EQ(linhas.last(), QString::fromUtf8(c.nome) + " da nota " + numero + " impresso.") << linhas.join('\n').toStdString();
        });
        delete form;
        // Reset after the delete: the fixture's destructor deletes form again, and a dangling
        // pointer would be freed twice.
        form = nullptr;
        EXPECT_EQ(formularios, 1);
        EXPECT_EQ(titulo, "Parâmetros de Impressão do Certificado / Guia");
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        // echo joins the arguments with spaces, so the option and the queue name appear side by
        // side only if they were passed one after the other.
        EXPECT_TRUE(QString::fromUtf8(ler("argumentos")).contains("-d Matricial-1"));
        // The job is raw bytes for the printer, not UTF-8. The texts searched for are plain ASCII,
        // so reading it as Latin-1 finds them whatever control bytes surround them.
        const QString trabalho = QString::fromLatin1(ler("trabalho"));
        // Every shipped item of the note, its customer and its number are on the document.
        for (const char* texto : {"CORTE BOVINO TRASEIRO", "CORTE BOVINO DIANTEIRO", "MERCADO BOA VISTA LTDA"})
            EXPECT_TRUE(trabalho.contains(texto)) << texto << "\n" << trabalho.left(800).toStdString();
        EXPECT_TRUE(trabalho.contains(numero));
    }
}

TEST_F(Certificados, APrinterThatFailsIsShownAndLoggedInRed)
{
    const int id = autorizada();
    exec("UPDATE NORVA_NFE.NOTA_FISCAL SET ORIGEM = 'A' WHERE ID_NOTA_FISCAL = :1", {data::Value(id)});
    vendida(id);
    int formularios = 0;
    dialogs.OnModal("F_Rel_Nota_Avulsa_Certificado_Inspecao", [&](ui::Form& f) {
        ++formularios;
        auto& cert = dynamic_cast<printing::TF_Rel_Nota_Avulsa_Certificado_Inspecao&>(f);
        // A name never created in the folder, so the program cannot be started. The same name is
        // looked for in the error at the end.
        cert.ProgramaImpressao = dir.filePath("sem-programa");
        cert.Impressora = "Matricial-1";
        cert.rgTipoDocumento->SetItemIndex(printing::TF_Rel_Nota_Avulsa_Certificado_Inspecao::Certificado);
        cert.B_Imprime->click();
        // After the failure the certificate form has no result and would stay open for another
        // try, so the test closes it with a cancel on the next line.
        EXPECT_EQ(f.ModalResult(), ui::mrNone);
        f.SetModalResult(ui::mrCancel);
    });
    gerenciar(id, [&] {
        form->BtnCertificados->click();
        const QStringList linhas = form->RichProgresso->Lines();
        ASSERT_FALSE(linhas.isEmpty());
        // The manager writes its own line about the failure, besides the exception that reaches
        // the user.
        EXPECT_TRUE(linhas.last().contains("não impresso")) << linhas.join('\n').toStdString();
    });
    EXPECT_EQ(formularios, 1);
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_TRUE(errors.front().contains("sem-programa")) << errors.front().toStdString();
}

TEST_F(Certificados, TheButtonShowsOnlyForAnAuthorisedNoteOfOriginA)
{
    // Taken once before the loop. The cases change SITUACAO of this very note, and a query in a
    // later pass could return a different one.
    const int id = autorizada();
    const struct {
        const char *origem, *situacao;
        // Visible for A/A alone: another origin hides the button even on an authorised note, and a
        // cancelled note or one in typing hides it even with origin A.
        bool visivel;
    } casos[] = {{"A", "A", true}, {"FE", "A", false}, {"A", "C", false}, {"A", "D", false}};
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.origem) + "/" + c.situacao);
        exec("UPDATE NORVA_NFE.NOTA_FISCAL SET ORIGEM = :1, SITUACAO = :2 WHERE ID_NOTA_FISCAL = :3",
             {data::Value(QString(c.origem)), data::Value(QString(c.situacao)), data::Value(id)});
        gerenciar(id, [&] { EXPECT_EQ(form->BtnCertificados->isVisibleTo(form), c.visivel); });
        delete form;
        form = nullptr;
    }
}

// The received note of the invoice list: its DANFE comes from the document-manager server.
class ImpressaoRecebida : public Impressao {
protected:
    ImpressaoRecebida()
        : senha(QStringLiteral("S3nh@-") + QUuid::createUuid().toString(QUuid::Id128).left(12)),
          servidor({cnpj(), QStringLiteral("GRUPO 1"), QStringLiteral("norva"), senha})
    {
        // The port comes from the running server, so this update has to follow its construction.
        // The other login values repeat those passed to the server.
        exec("UPDATE NORVA_NFE.PARAMETROS SET EDOC_HOST = 'http://127.0.0.1', EDOC_PORTA = :1, EDOC_GRUPO = 'GRUPO 1', "
             "EDOC_USUARIO = 'norva', EDOC_SENHA = :2, EDOC_DELIMITADOR = '|' WHERE CODIGO_EMPRESA = 1",
             {data::Value(servidor.porta()), data::Value(senha)});
        // A note issued by someone else (EMITENTE = 1) that company 1 holds as an entry invoice
        // with an access key.
        id = int(number("SELECT MIN(N.ID_NOTA_FISCAL) FROM NORVA_NFE.NOTA_FISCAL N JOIN NORVA_MAT.NOTA_ENTRADA NE "
                        "ON NE.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL WHERE N.EMITENTE = 1 AND NE.CODIGO_EMPRESA = 1 "
                        "AND NE.ESPECIE = 'NFE' AND NE.CHAVE_ACESSO_NFE IS NOT NULL"));
        exec("UPDATE NORVA_MAT.NOTA_ENTRADA SET IMPORTADA = 1 WHERE ID_NOTA_FISCAL = :1", {data::Value(id)});
        chave = scalar("SELECT CHAVE_ACESSO_NFE FROM NORVA_MAT.NOTA_ENTRADA WHERE ID_NOTA_FISCAL = :1", {data::Value(id)}).toString();
    }
    QString cnpj()
    {
        QString c = scalar("SELECT CGC FROM NORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1").toString();
        // Strips punctuation, so the digits match whether the column is stored formatted or bare:
        // 61.585.865/0001-51 would give 61585865000151.
        return c.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    }
    void recebida(const std::function<void()>& acao)
    {
        // The counterpart of gerenciar for a received note. The identifier has to be set before
        // gerenciarNFe, since it tells the form that the note comes from the entry invoices.
        form = ui::CreateForm<TF_eDoc_Nativo>(nullptr);
        form->fncSetIdentificador(IdentificadorNotaEntrada);
        bool shown = false;
        dialogs.OnModal("F_eDoc_Nativo", [&](ui::Form&) {
            shown = true;
            acao();
            // Copied inside the modal handler, after the action and before the form closes.
            linhas = form->RichProgresso->Lines().join('\n');
        });
        form->gerenciarNFe(id);
        ASSERT_TRUE(shown);
    }
    // The progress box as the action left it (closing the form clears it).
    QString progresso() const { return linhas; }
    QString linhas;

    // Declared before servidor because members are built in declaration order and the server's
    // constructor takes this value.
    QString senha;
    fakes::manager::FakeManagerServer servidor;
    int id = 0;
    QString chave;
};

TEST_F(ImpressaoRecebida, PreviewDownloadsTheServersPdfAndOpensIt)
{
    ASSERT_GT(id, 0);
    // The server files are named by the full 44-digit key, so a shorter one would make the request
    // checks meaningless.
    ASSERT_EQ(chave.size(), 44);
    // A real PDF, so that the merge reads it: a seeded note's DANFE.
    QTemporaryDir d;
    const QString danfe = d.filePath("d.pdf");
    const QString xml = scalar("SELECT ARQUIVO_NFE FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1",
                               {data::Value(autorizada())}).toString();
    // The PDF is made from another, authorised note. That is enough here, as the test checks the
    // file name and the request but not the printed content.
    platform::fiscal::TspdNFe().ExportarDanfe("1", xml, 0, danfe, 1, {});
    QFile f(danfe);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Offers the PDF under the received note's key, the name the request is expected to lead to.
    servidor.arquivo(chave + ".pdf", f.readAll());
    recebida([&] { form->btnPreview->click(); });
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_TRUE(progresso().contains("Donwload realizado com sucesso, abrindo arquivo ...")) << progresso().toStdString();
    ASSERT_EQ(abertos.arquivos.size(), 1);
    EXPECT_TRUE(QFileInfo(abertos.arquivos.front()).fileName().startsWith("Danfe"));
    // The whole request list is searched, because the client may make other calls, such as its
    // login, around the one that matters.
    bool pedido = false;
    for (const auto& r : servidor.requisicoes())
        if (r.caminho == "/ManagerAPIWeb/nfe/imprime" && r.parametro("ChaveNota") == chave && r.parametro("url") == "1" &&
            r.parametro("ModoImpressao") == "PDF")
            pedido = true;
    EXPECT_TRUE(pedido);
}

// The entry loads the company's server login itself; a company whose parameters lack the
// server opens all the same, and its server paths say why they cannot run.
TEST_F(ImpressaoRecebida, TheEntryLoadsTheServerAndACompanyWithoutOneIsToldWhy)
{
    recebida([&] { form->btnImprime->click(); });
    ASSERT_FALSE(servidor.requisicoes().empty());
    // The cookie carries the login, so comparing it with one built from the company's values shows
    // that the entry read host, group, user and password by itself.
    EXPECT_EQ(servidor.requisicoes().back().cookie, fakes::manager::cookieLogin({cnpj(), "GRUPO 1", "norva", senha}));

    // Forgets the first part's requests; the final check that nothing was sent is about the
    // company without a host.
    servidor.limpaRequisicoes();
    exec("UPDATE NORVA_NFE.PARAMETROS SET EDOC_HOST = NULL WHERE CODIGO_EMPRESA = 1");
    delete form;
    recebida([&] { form->btnImprime->click(); });
    // Looked for inside the joined lines, so other progress text may surround it, but the two
    // sentences have to follow each other as written.
    EXPECT_TRUE(progresso().contains(
        "Atenção! O servidor do Manager e-Doc não foi configurado para esta empresa. Atenção! Host não configurado!"))
        << progresso().toStdString();
    EXPECT_TRUE(servidor.requisicoes().empty());
}

TEST_F(ImpressaoRecebida, AnExceptionReplyIsShownInRedAndNothingElse)
{
    // The reply has status 200, so the failure can be recognised only by the EXCEPTION text in the
    // body. It is queued for this path and meets the print request below.
    servidor.proxima("GET", "/ManagerAPIWeb/nfe/imprime", {200, "EXCEPTION: impressora indisponivel no servidor"});
    recebida([&] { form->btnImprime->click(); });
    EXPECT_TRUE(progresso().contains("EXCEPTION: impressora indisponivel no servidor")) << progresso().toStdString();
    EXPECT_FALSE(dialogs.Texts().contains("Documento impresso na impressora padrão!"));
    EXPECT_TRUE(abertos.arquivos.isEmpty());
}

TEST_F(ImpressaoRecebida, PrintingAsksTheServersPrinter)
{
    recebida([&] { form->btnImprime->click(); });
    EXPECT_TRUE(dialogs.Texts().contains("Documento impresso na impressora padrão!")) << dialogs.Texts().join('\n').toStdString();
    // Printing differs from the preview by its parameters: the mode is "Impressora" and the Url
    // value is 0, where the preview asks for "PDF" with 1.
    bool pedido = false;
    for (const auto& r : servidor.requisicoes())
        if (r.caminho == "/ManagerAPIWeb/nfe/imprime" && r.parametro("ChaveNota") == chave &&
            r.parametro("ModoImpressao") == "Impressora" && r.parametro("Url") == "0")
            pedido = true;
    EXPECT_TRUE(pedido);
}

// An authorised NFS-e: its PDF comes from the server, without progress lines: on the NFS-e
// tab by its RPS, elsewhere by its key as a DANFE.
TEST_F(ImpressaoRecebida, TheNfsePreviewFetchesThePrintableNoteFromTheServer)
{
    const int nota = autorizada();
    const QString chaveNota =
        scalar("SELECT CHAVE_ACESSO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {data::Value(nota)}).toString();
    const QString numero = QString::number(
        qint64(number("SELECT NUMERO_DOCUMENTO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {data::Value(nota)})));
    QTemporaryDir d;
    const QString danfe = d.filePath("d.pdf");
    platform::fiscal::TspdNFe().ExportarDanfe(
        "1", scalar("SELECT ARQUIVO_NFE FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {data::Value(nota)}).toString(), 0,
        danfe, 1, {});
    QFile f(danfe);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The same PDF serves both cases, since both ask for the note by its key.
    servidor.arquivo(chaveNota + ".pdf", f.readAll());
    // The NFS-e tab lists notes by key 77. The row is inserted once and serves both passes.
    exec("INSERT INTO NORVA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (77, :1)", {data::Value(nota)});
    const struct {
        bool abaNFSe;
        const char* caminho;
        // Recognises the expected request. On the NFS-e path the RPS number goes along with the
        // key; on the NF-e path the print mode takes its place. The predicates refer to local
        // variables and must not outlive the test.
        std::function<bool(const fakes::manager::Requisicao&)> pedido;
    } casos[] = {
        {true, "/ManagerAPIWeb/nfse/imprime",
         [&](const fakes::manager::Requisicao& r) {
             return r.parametro("NumRPS") == numero && r.parametro("ChaveNota") == chaveNota && r.parametro("url") == "1";
         }},
        {false, "/ManagerAPIWeb/nfe/imprime",
         [&](const fakes::manager::Requisicao& r) {
             return r.parametro("ChaveNota") == chaveNota && r.parametro("url") == "1" && r.parametro("ModoImpressao") == "PDF";
         }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caminho);
        servidor.limpaRequisicoes();
        abertos.arquivos.clear();
        delete form;
        gerenciar(nota, [&] {
            // Runs in both cases, so that the note is ticked and loaded before the second case
            // moves to the NF-e tab.
            mostraAbaNFSe();
            ASSERT_EQ(form->tipoAba(), TF_eDoc_Nativo::TipoAba::NFSe);
            // Emptied after the manager has opened, so that the checks for absent progress lines
            // see this preview's output alone.
            form->RichProgresso->Clear();
            if (c.abaNFSe) {
                form->btnPreview->click();
            } else {
                // The NF-e tab's selection is the same note.
                form->PageControl1->SetActivePage(form->TabSheetNFe);
                // Called directly, because from the NF-e tab the button would take the NF-e's own
                // preview path.
                form->previewNFSe();
            }
            EXPECT_TRUE(form->btnPreview->isEnabled());
            // Filled here by hand, since gerenciar, unlike recebida, does not keep the progress
            // lines.
            linhas = form->RichProgresso->Lines().join('\n');
        });
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        EXPECT_FALSE(linhas.contains("Realizando download")) << linhas.toStdString();
        EXPECT_FALSE(linhas.contains("Buscando documentos")) << linhas.toStdString();
        ASSERT_EQ(abertos.arquivos.size(), 1);
        EXPECT_TRUE(QFileInfo(abertos.arquivos.front()).fileName().startsWith("Danfe"));
        EXPECT_TRUE(textoPdf(abertos.arquivos.front()).simplified().contains(platform::fiscal::FormatarChaveAcesso(chaveNota)));
        // Counted rather than flagged: the PDF must be fetched once and not requested again for
        // the same note.
        int pedidos = 0;
        for (const auto& r : servidor.requisicoes())
            if (r.caminho == c.caminho && c.pedido(r)) ++pedidos;
        EXPECT_EQ(pedidos, 1);
        // The downloaded file is named by the note's number.
        EXPECT_TRUE(QFileInfo::exists(QDir(TF_eDoc_Nativo::GetNomeDiretorioTemp()).filePath(numero + ".pdf")));
    }
}

// The server refusing the NFS-e's PDF: its reply reaches the user, nothing is opened and the
// buttons come back.
TEST_F(ImpressaoRecebida, AnExceptionReplyToTheNfsePdfIsAnError)
{
    const int nota = autorizada();
    servidor.proxima("GET", "/ManagerAPIWeb/nfse/imprime", {200, "EXCEPTION: RPS nao encontrado na prefeitura"});
    exec("INSERT INTO NORVA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (77, :1)", {data::Value(nota)});
    gerenciar(nota, [&] {
        mostraAbaNFSe();
        form->btnPreview->click();
        EXPECT_TRUE(form->btnPreview->isEnabled());
    });
    // Here the refusal arrives as an exception, unlike the NF-e path, where the reply is written
    // to the progress box.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.front().contains("EXCEPTION: RPS nao encontrado na prefeitura")) << errors.front().toStdString();
    EXPECT_TRUE(abertos.arquivos.isEmpty());
}

// The NFS-e conference report of a note that cannot be printed: a cancelled note is refused
// unless the company prints the cancelled stripe, and the report's titles stay as they are.
TEST_F(Impressao, TheNfseConferenceReportShowsNotesNotPrintable)
{
    const int digitacao = emDigitacao();
    const int cancelada = int(number("SELECT MIN(ID_NOTA_FISCAL) FROM NORVA_NFE.NOTA_FISCAL WHERE SITUACAO = 'C' "
                                     "AND EMITENTE = 0 AND CODIGO_EMPRESA = 1 AND FORMA_EMISSAO = 1"));
    ASSERT_GT(digitacao, 0);
    ASSERT_GT(cancelada, 0);
    const QString recusa = QStringLiteral("ATENÇÃO! Somente é permitido visualizar uma nota que não esteja cancelada!");
    const struct {
        // The middle case is refused; the other two show that a note in typing needs no stripe and
        // that a cancelled one is shown with it.
        int nota, tarja;
        bool mostrado;
    } casos[] = {{digitacao, 0, true}, {cancelada, 0, false}, {cancelada, 1, true}};
    for (const auto& c : casos) {
        SCOPED_TRACE(std::to_string(c.nota) + "/" + std::to_string(c.tarja));
        exec("UPDATE NORVA_NFE.PARAMETROS SET NFE_TARJA_CANCELADA = :1 WHERE CODIGO_EMPRESA = 1", {data::Value(c.tarja)});
        // Leaves the tab with this case's note alone; the cancelled note would otherwise join the
        // one in typing from the first pass.
        exec("DELETE FROM NORVA.CLAUSULA_IN WHERE CHAVE = 77");
        exec("INSERT INTO NORVA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (77, :1)", {data::Value(c.nota)});
        dialogs.Clear();
        QStringList textos;
        int previews = 0;
        // Starts as true so that the later check for false can pass only if the preview handler
        // really ran.
        bool botoesDuranteAVisualizacao = true;
        delete form;
        gerenciar(c.nota, [&] {
            dialogs.OnModal("F_Preview", [&](ui::Form& f) {
                ++previews;
                botoesDuranteAVisualizacao = form->btnPreview->isEnabled();
                // Takes the laid-out pages straight from the viewer. Each text is a separate list
                // entry, so the checks below compare whole labels and not fragments of a page.
                const platform::report::Document* doc = dynamic_cast<framework::TF_Preview&>(f).ppViewer1->document();
                ASSERT_NE(doc, nullptr);
                for (const auto& pagina : doc->pages) textos << pagina.texts();
            });
            mostraAbaNFSe();
            form->btnPreview->click();
            EXPECT_TRUE(form->btnPreview->isEnabled());
        });
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        EXPECT_TRUE(abertos.arquivos.isEmpty());
        // The note is listed under key 5 in the refused case as well: the refusal comes after the
        // row is written, so the row alone does not mean a report was shown.
        EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA.CLAUSULA_IN WHERE CHAVE = 5 AND NUMERO = :1", {data::Value(c.nota)}), 1);
        EXPECT_EQ(dialogs.Texts().contains(recusa), !c.mostrado) << dialogs.Texts().join('\n').toStdString();
        if (!c.mostrado) {
            EXPECT_EQ(previews, 0);
            continue;
        }
        ASSERT_EQ(previews, 1);
        EXPECT_FALSE(botoesDuranteAVisualizacao);
        // The service report, not the DANFE one, with its fixed titles.
        EXPECT_TRUE(textos.contains("TOMADOR DE SERVIÇOS")) << textos.join('|').toStdString();
        EXPECT_TRUE(textos.contains("PRESTADOR DE SERVIÇOS"));
        EXPECT_FALSE(textos.contains("DESTINATÁRIO / REMETENTE"));
        for (const char* t : {"Documento", "para", "Conferência", "SEM VALOR FISCAL"})
            EXPECT_TRUE(textos.contains(t)) << t;
        // The titles stay the same for the cancelled note with the stripe, where the NF-e report
        // changes its third title to "Cancelado".
        EXPECT_FALSE(textos.contains("Cancelado"));
        EXPECT_TRUE(textos.contains(QString::number(qint64(number(
            "SELECT NUMERO_DOCUMENTO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {data::Value(c.nota)})))));
        // Joined so that a description is found even when its printed text holds more than the
        // description itself.
        const QString itens = textos.join('\n');
        data::Query q;
        q.SQL.Add("SELECT DESCRICAO FROM NORVA_NFE.ITEM_NOTA WHERE ID_NOTA_FISCAL = :id");
        q.ParamByName("id").SetAsInteger(c.nota);
        q.Open();
        for (; !q.Eof(); q.Next()) EXPECT_TRUE(itens.contains(q.FieldByName("DESCRICAO").AsString().trimmed()));
    }
}

// A note whose XML was never stored: the file the component left in its recipient folder is
// read as UTF-8, makes the DANFE and is stored on the note.
TEST_F(Impressao, ANoteWithoutItsXmlTakesTheRecipientFolderFileAndKeepsIt)
{
    const int id = autorizada();
    ASSERT_GT(id, 0);
    const QString chave = scalar("SELECT CHAVE_ACESSO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {data::Value(id)}).toString();
    const QString nome = scalar("SELECT NOME_DEST FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {data::Value(id)}).toString();
    QString xml = scalar("SELECT ARQUIVO_NFE FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {data::Value(id)}).toString();
    // Makes sure the replacement below has something to replace. The name is escaped as in XML, so
    // "A & B" is searched for as "A &amp; B"; a silent miss would leave the file equal to the
    // seeded XML.
    ASSERT_TRUE(xml.contains("<xNome>" + nome.toHtmlEscaped() + "</xNome>"));
    // The recipient's name only this file carries, with letters outside Latin-1's ASCII half.
    const QString daPasta = QStringLiteral("DESTINATÁRIO DA PASTA AÇÃO");
    xml.replace("<xNome>" + nome.toHtmlEscaped() + "</xNome>", "<xNome>" + daPasta + "</xNome>");
    // The XML was read above, before the column is emptied, so the copy for the folder is still at
    // hand.
    exec("UPDATE NORVA_NFE.NOTA_FISCAL SET ARQUIVO_NFE = NULL WHERE ID_NOTA_FISCAL = :1", {data::Value(id)});
    QTemporaryDir pasta;
    gerenciar(id, [&] {
        // Set before the recipient folder is asked for, so that the component looks under the
        // temporary folder and not in its usual place.
        form->spdNFe().DiretorioXml = pasta.path();
        // The component's file is found by name: the access key followed by "-nfe.xml".
        QFile f(QDir(form->spdNFe().DiretorioXmlDestinatario()).filePath(chave + "-nfe.xml"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(xml.toUtf8());
        // Closed before the click, so that the preview reads the complete file.
        f.close();
        form->btnPreview->click();
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    ASSERT_EQ(abertos.arquivos.size(), 1);
    // The name exists in the folder's file and nowhere in the seeded XML, so it shows where the
    // DANFE came from. Its accents also show that the bytes were decoded as UTF-8.
    EXPECT_TRUE(textoPdf(abertos.arquivos.front()).contains(daPasta));
    const QString guardado =
        scalar("SELECT ARQUIVO_NFE FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {data::Value(id)}).toString();
    // Line breaks may change when the XML is stored and are left out of the comparison. The copies
    // are needed because remove() alters the string it is called on.
    EXPECT_EQ(QString(guardado).remove('\r').remove('\n'), QString(xml).remove('\r').remove('\n'));
}

// "Exporta XML" of a received NF-e: the XML the authority made available, saved where the
// user chooses under the stored file name; nothing there yet, or a name that would leave the
// chosen folder, is a red line and no file.
TEST_F(ImpressaoRecebida, ExportSavesTheReceivedXmlWhereTheUserChooses)
{
    ASSERT_EQ(chave.size(), 44);
    // Holds accented letters, so the byte comparison at the end would notice a change of encoding
    // on the way through the blob.
    const QByteArray conteudo = QStringLiteral("<nfeProc versao=\"4.00\"><NFe>ação</NFe></nfeProc>").toUtf8();
    const struct {
        // linha says whether the table has a row for the key, and xml whether that row holds
        // content. Missing either one gives the same message, as the second and third cases show.
        bool linha;
        const char* nomeZip;
        bool xml;
        const char* mensagem;
        bool salvo;
    } casos[] = {
        {true, "35261200000000000000550010000001231000001234-procNFe", true, "Documento eletrônico salvo na pasta selecionada...", true},
        {false, "", true, "Documento eletrônico ainda não disponibilizado pela Sefaz...", false},
        {true, "sem-xml", false, "Documento eletrônico ainda não disponibilizado pela Sefaz...", false},
        {true, "../fora-da-pasta", true, "Nome de arquivo inválido para o documento eletrônico: ../fora-da-pasta", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nomeZip);
        // Leaves each case with its own row or none, since the cases share one key.
        exec("DELETE FROM NORVA_FIS.MDE_XMLNFE");
        if (c.linha)
            exec("INSERT INTO NORVA_FIS.MDE_XMLNFE (CHAVE, ARQUIVO_ZIP_NOME, ARQUIVO_XML) VALUES (:1, :2, :3)",
                 {data::Value(chave), data::Value(QString::fromLatin1(c.nomeZip)), c.xml ? data::Value(data::Blob{conteudo}) : data::Value()});
        QTemporaryDir pasta;
        const QString destino = pasta.filePath("escolhido.xml");
        dialogs.Clear();
        // The answer for the save dialog, prepared in each case. In the refused ones no dialog may
        // appear to use it.
        dialogs.AnswerText(destino);
        QColor cor;
        delete form;
        recebida([&] {
            form->btnExporta->click();
            // Reads the colour from the first piece of the last line in the progress box, while
            // the form is still open. A saved file gives green, any refusal red.
            const QTextCharFormat f = form->RichProgresso->document()->lastBlock().begin().fragment().charFormat();
            cor = f.foreground().color();
        });
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        // Equality, not containment: the box holds this one message and nothing before it.
        EXPECT_EQ(progresso(), QString::fromUtf8(c.mensagem));
        EXPECT_EQ(cor, ui::toQColor(c.salvo ? ui::clGreen : ui::clRed));
        // The dialogs shown are filtered by kind, so other messages do not disturb the count of
        // save dialogs.
        std::vector<const ui::ScriptedDialogs::Record*> salvar;
        for (const auto& r : dialogs.Shown())
            if (r.kind == ui::ScriptedDialogs::Kind::SaveFile) salvar.push_back(&r);
        QFile f(destino);
        if (!c.salvo) {
            EXPECT_TRUE(salvar.empty());
            EXPECT_FALSE(f.exists());
            // The folder itself has to stay empty, which also catches a file saved under a name
            // other than the chosen one.
            EXPECT_EQ(QDir(pasta.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 0);
            continue;
        }
        ASSERT_EQ(salvar.size(), 1u);
        // The name offered to the user is the stored one plus ".xml", while the file is written to
        // the path the user answers with.
        EXPECT_EQ(salvar.front()->text, QString::fromLatin1(c.nomeZip) + ".xml");
        EXPECT_EQ(form->SalvarXMLDFe.Filter, "Xml Files (.xml)|.xml");
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Byte for byte, so the export may neither re-encode the XML nor touch its line ends.
        EXPECT_EQ(f.readAll(), conteudo);
    }
}

}  // namespace

#include "test_U_eDoc_Nativo_Impressao.moc"
