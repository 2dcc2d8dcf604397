// The in-process manager's frame: its entries, selection, billing-date control, progress box,
// settings files and lifetime.

#include "invoices/FormFixture.h"

#include "U_eDoc_Nativo.h"
#include "framework/U_NORVA.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>

using namespace invoicetest;
using namespace edoc_manager;

namespace {

// Fixture that gives the form a temporary host folder, scripted answers for its dialogs, and a
// list of the exception messages that reach the application handler. The destructor body runs
// before the members go, so the form is deleted while the folder, the dialogs and their scope
// still exist.
class ManagerForm : public SeededFixture {
protected:
    ManagerForm()
    {
        // Has to be in place before create(), because building the form reads nfeConfig.ini from
        // this folder and completes it. The member host is already constructed when the
        // constructor body runs.
        edoc_control::DefinePastaProgramaHospedeiro(host.path());
        // The handler captures this and writes to errors, so the destructor takes it off again;
        // left installed, it would refer to a fixture that no longer exists.
        ui::application().OnException = [this](const std::exception& e) { errors << QString::fromUtf8(e.what()); };
    }
    ~ManagerForm() override
    {
        // The form goes first, with the host folder and the exception handler still set. For a
        // test that made no form this deletes a null pointer, which does nothing.
        delete form;
        edoc_control::DefinePastaProgramaHospedeiro({});
        ui::application().OnException = nullptr;
    }

    // Stores the new form without freeing an earlier one. A test that wants a second form must
    // delete the first before calling this again, or the first one leaks.
    TF_eDoc_Nativo* create()
    {
        form = ui::CreateForm<TF_eDoc_Nativo>(nullptr);
        return form;
    }
    // An NF-e by its situation and issuer.
    int nfe(const char* situacao, int emitente = 0, int empresa = 1)
    {
        // MIN makes the choice repeatable when several notes match. With no match it yields a null
        // instead of an id, which is why several tests assert that the result is above 0 before
        // they go on. The defaults ask for EMITENTE 0 in company 1.
        return int(number("SELECT MIN(ID_NOTA_FISCAL) FROM NORVA_NFE.NOTA_FISCAL WHERE SITUACAO = :1 AND EMITENTE = :2 "
                          "AND CODIGO_EMPRESA = :3",
                          {data::Value(situacao), data::Value(emitente), data::Value(empresa)}));
    }
    std::vector<double> clausulaIn(int chave)
    {
        // Reads the selection table directly, not through the form, so a test sees what was really
        // written under a key. The ordering lets the result be compared with a fixed vector
        // whatever order the rows were inserted in.
        data::Query q("Data_Base");
        q.SQL.Add("SELECT NUMERO FROM NORVA.CLAUSULA_IN WHERE CHAVE = :c ORDER BY NUMERO");
        q.ParamByName("c").SetAsInteger(chave);
        q.Open();
        std::vector<double> r;
        for (; !q.Eof(); q.Next()) r.push_back(q.FieldByName("NUMERO").AsFloat());
        return r;
    }
    static QStringList visibleTabs(TF_eDoc_Nativo& f)
    {
        // Gives the object names in page order, so comparisons with a list check the order of the
        // tabs as well as which of them are shown.
        QStringList r;
        for (int i = 0; i < f.PageControl1->PageCount(); ++i)
            if (f.PageControl1->Pages(i)->TabVisible()) r << f.PageControl1->Pages(i)->objectName();
        return r;
    }

    QTemporaryDir host;
    QStringList errors;
    ui::ScriptedDialogs dialogs;
    ui::DialogsScope scope{dialogs};
    // Owned by the fixture. After a manual delete it must be set to null or replaced by create()
    // before the test ends, or the destructor would delete it a second time.
    TF_eDoc_Nativo* form = nullptr;
};

}  // namespace

// The NF-e page's protocol lines: the protocol and its time, the time alone of a note that has
// no protocol (one printed on a form), and nothing, never a lone " - ", for a note with neither.
TEST_F(ManagerForm, AProtocolLineShowsWhatTheNoteHasAndNeverALoneDash)
{
    const int id = nfe("C");
    ASSERT_GT(id, 0);
    const QDateTime quando(QDate(2026, 12, 18), QTime(18, 14, 5));
    // Each case writes the same pair of values to the authorisation and the cancellation columns,
    // so one expected text serves both protocol lines.
    struct Caso {
        const char* nome;
        const char* protocolo;   // null: none
        bool comHora;
        const char* mostrado;
    };
    const Caso casos[] = {
        {"protocol and time", "135240000777001", true, "135240000777001 - 18/12/2026 18:14:05"},
        {"time without protocol", nullptr, true, "18/12/2026 18:14:05"},
        {"neither", nullptr, false, ""},
    };
    create();
    form->fncSetIdentificador(IdentificadorNotaEntrada);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // A default data::Value stands for a database null here, so the update also clears what
        // the previous case had stored.
        const data::Value protocolo = c.protocolo ? data::Value(QString::fromLatin1(c.protocolo)) : data::Value();
        const data::Value hora = c.comHora ? data::Value(quando) : data::Value();
        // The statement names :1 and :2 twice but gets three values: a repeated placeholder takes
        // the same value each time.
        exec("UPDATE NORVA_NFE.NOTA_FISCAL SET NUMERO_PROTOCOLO = :1, DATA_AUTORIZACAO = :2,"
             " NUMERO_PROTOCOLO_CANCELAMENTO = :1, DATA_CANCELAMENTO = :2 WHERE ID_NOTA_FISCAL = :3",
             {protocolo, hora, data::Value(id)});
        // Declared outside the handler because the handler runs inside gerenciarNFe, while the
        // window is shown; the two texts are taken there and compared after the call has returned.
        QString autorizacao, cancelamento;
        dialogs.OnModal("F_eDoc_Nativo", [&](ui::Form&) {
            autorizacao = form->Q_NFe.FieldByName("PROTOCOLO").AsString();
            cancelamento = form->Q_NFe.FieldByName("PROTOCOLO_CANCELAMENTO").AsString();
        });
        // The same form is opened again for each case, so this also checks that every opening
        // reads the note afresh from the table.
        form->gerenciarNFe(id);
        EXPECT_EQ(autorizacao, QString::fromLatin1(c.mostrado));
        EXPECT_EQ(cancelamento, QString::fromLatin1(c.mostrado));
    }
    // An exception caught by the application handler would not fail the test by itself; it only
    // leaves a message in errors, so the list has to be checked.
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// Follows one cancelled note through the whole entry: the state of the window is checked in the
// modal handler, and the returned record after the window has closed.
TEST_F(ManagerForm, TheNfeEntryShowsTheOwnNoteOnItsPageAndReturnsItsSituation)
{
    const int id = nfe("C");
    ASSERT_GT(id, 0);
    create();
    form->fncSetIdentificador(IdentificadorNotaEntrada);
    // Guards the expectations in the handler: if the window never opened, they would all be
    // skipped and the test would pass without having checked anything.
    bool shown = false;
    dialogs.OnModal("F_eDoc_Nativo", [&](ui::Form& f) {
        shown = true;
        EXPECT_EQ(&f, form);
        EXPECT_EQ(F_eDoc_Nativo, form);
        EXPECT_EQ(visibleTabs(*form), QStringList{"TabSheetNFe"});
        EXPECT_EQ(form->PageControl1->ActivePage(), form->TabSheetNFe);
        // isVisibleTo(form) tells whether the widget would show if the form did, so the answer
        // does not depend on the form really being on the screen. The same test is used for the
        // other widgets below.
        EXPECT_FALSE(form->Panel4->isVisibleTo(form));
        EXPECT_TRUE(form->Panel1->isVisibleTo(form));
        EXPECT_FALSE(form->Pnl_Impressao->isVisibleTo(form));
        EXPECT_TRUE(form->GroupCancelamento->isVisibleTo(form));   // a cancelled note
        EXPECT_EQ(form->height(), 605);
        EXPECT_EQ(form->lblAmbiente->text(), "Homologação");
        EXPECT_EQ(form->Q_NFe.FieldByName("TIPO").AsString(), "Entrada");
        EXPECT_TRUE(form->Q_NFe.FieldByName("PROTOCOLO_CANCELAMENTO").AsString().contains(" - "));
        // Closing hides the window and clears the progress box.
        form->exibirLog("linha", ui::clGreen);
        EXPECT_EQ(form->RichProgresso->Lines(), QStringList{"linha"});
    });
    const edoc_control::TNFe r = form->gerenciarNFe(id);
    EXPECT_TRUE(shown);
    // A cleared box may report either no lines or one empty line; both count as cleared. What
    // matters is that "linha", added in the handler, is gone.
    EXPECT_TRUE(form->RichProgresso->Lines().isEmpty() || form->RichProgresso->Lines() == QStringList{""});
    EXPECT_EQ(r.id_nota, id);
    EXPECT_EQ(r.situacao, "C");
    EXPECT_EQ(r.descricao_situacao, "CANCELADA");
    // This entry fills in the id, the situation and its description. The document itself, the
    // access key and the description of the emission form are expected to stay empty.
    EXPECT_FALSE(r.NFe.has_value());
    EXPECT_TRUE(r.chave_acesso.isEmpty());
    EXPECT_TRUE(r.descricaoFormaEmissao.isEmpty());
    EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join('\n').toStdString();
}

// The note's panel: its value in money format, its access key and its issuer's CNPJ or CPF
// punctuated as the invoice list shows them.
TEST_F(ManagerForm, TheNotesPanelShowsItsValueKeyAndIssuerInTheirFormats)
{
    const int id = nfe("A");
    ASSERT_GT(id, 0);
    exec("UPDATE NORVA_NFE.NOTA_FISCAL SET VALOR_TOTAL = 1234.5, CHAVE_ACESSO = '35240312345678000195550010000001231000001234' "
         "WHERE ID_NOTA_FISCAL = :1", {id});
    struct Caso {
        const char* cgc;
        const char* mostrado;
    };
    // Fourteen digits are punctuated as a CNPJ and eleven as a CPF, though both come from the same
    // column: 11222333000181 becomes 11.222.333/0001-81 and 52998224725 becomes 529.982.247-25.
    const Caso casos[] = {{"11222333000181", "11.222.333/0001-81"}, {"52998224725", "529.982.247-25"}};
    for (const Caso& c : casos) {
        exec("UPDATE NORVA_FIS.EMPRESA SET CGC = :1 WHERE CODIGO_EMPRESA = 1", {data::Value(c.cgc)});
        // Each issuer is shown by a newly built form. On the first pass form is still null and the
        // delete does nothing.
        delete form;
        create();
        form->fncSetIdentificador(IdentificadorNotaEntrada);
        bool shown = false;
        dialogs.OnModal("F_eDoc_Nativo", [&](ui::Form& f) {
            shown = true;
            const auto texto = [&](const char* campo) {
                auto* t = f.findChild<QLabel*>(QStringLiteral("DBText_") + QString::fromLatin1(campo));
                return t ? t->text() : QStringLiteral("<none>");
            };
            EXPECT_EQ(texto("VALOR_TOTAL"), "1.234,50");
            // The 44 digits are split into groups of 2, 4, 14, 2, 3, 9, 9 and 1. The group of 14,
            // 12345678000195, also gets the punctuation of a CNPJ inside the key.
            EXPECT_EQ(texto("CHAVE_ACESSO"), "35-2403-12.345.678/0001-95-55-001-000000123-100000123-4");
            EXPECT_EQ(texto("CNPJ_EMIT"), c.mostrado);
        });
        form->gerenciarNFe(id);
        EXPECT_TRUE(shown) << c.cgc << dialogs.Texts().join('\n').toStdString();
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(ManagerForm, ANoteOfAnotherIssuerIsNotShown)
{
    const int id = nfe("A", 1);
    ASSERT_GT(id, 0);
    create();
    form->fncSetIdentificador(IdentificadorNotaEntrada);
    const edoc_control::TNFe r = form->gerenciarNFe(id);
    // Two boxes in this order: first that the search found nothing, then that there is no own
    // document to manage. The second is the one that does not appear when the read-only viewer can
    // open instead.
    EXPECT_EQ(dialogs.Texts(), (QStringList{"Não foi encontrado nenhum documento eletrônico a ser gerenciado",
                                            "Nenhum documento eletrônico (Próprio) a ser gerenciado"}));
    // The id asked for comes back even though nothing was opened; a caller recognises this outcome
    // by the empty situation, not by the id.
    EXPECT_EQ(r.id_nota, id);
    EXPECT_TRUE(r.situacao.isEmpty());
    for (const auto& s : dialogs.Shown()) EXPECT_NE(s.kind, ui::ScriptedDialogs::Kind::Modal);
}

TEST_F(ManagerForm, AnImportedNoteOpensTheReadOnlyViewer)
{
    const int id = nfe("A", 1);
    // This flag on the entry note is what separates this test from the previous one. Both take the
    // same kind of note, situation A with EMITENTE 1, but here a window opens after the first box.
    exec("UPDATE NORVA_MAT.NOTA_ENTRADA SET IMPORTADA = 1 WHERE ID_NOTA_FISCAL = :1", {id});
    create();
    form->fncSetIdentificador(IdentificadorNotaEntrada);
    bool shown = false;
    dialogs.OnModal("F_eDoc_Nativo", [&](ui::Form&) {
        shown = true;
        EXPECT_EQ(visibleTabs(*form), QStringList{"TabSheetDFe"});
        EXPECT_EQ(form->TabSheetDFe->Caption(), " NFe ");
        EXPECT_EQ(form->LblDanfeDacte->text(), "DANFE");
        // The list type is written out because the pointers are of different widget classes, and
        // the compiler could not deduce one element type from them.
        for (QWidget* w : std::initializer_list<QWidget*>{form->GroupBoxEdoc, form->btnEnvia, form->btnCancela,
                                                          form->btnReenvia, form->btnInutiliza, form->Label15})
            EXPECT_FALSE(w->isVisibleTo(form)) << w->objectName().toStdString();
        for (QWidget* w : {form->btnPreview, form->btnImprime, form->btnExporta})
            EXPECT_TRUE(w->isVisibleTo(form)) << w->objectName().toStdString();
        EXPECT_EQ(form->height(), 531);
        // The active dataset follows the page on show: here it is the query of the viewer and not
        // Q_NFe, so code that works on the active dataset reads the imported note.
        EXPECT_EQ(form->obterDatasetAtivo(), &form->Q_NotasDestinadas);
    });
    form->gerenciarNFe(id);
    EXPECT_TRUE(shown);
    EXPECT_EQ(dialogs.Texts(), QStringList{"Não foi encontrado nenhum documento eletrônico a ser gerenciado"});
}

TEST_F(ManagerForm, ACompanyWithoutElectronicNotesGetsThePrintingBar)
{
    exec("UPDATE NORVA_VEN.PARAMETROS SET UTILIZA_NFE = 0 WHERE CODIGO_EMPRESA = 1");
    create();
    dialogs.OnModal("F_eDoc_Nativo", [&](ui::Form&) {
        EXPECT_TRUE(form->Pnl_Impressao->isVisibleTo(form));
        EXPECT_FALSE(form->Panel1->isVisibleTo(form));
        // The expected height is 607 less that of the hidden Panel1, taken from the panel itself,
        // so the check still holds if the panel is resized.
        EXPECT_EQ(form->height(), 607 - form->Panel1->height());
        EXPECT_FALSE(form->BtnCancelaFormulario->isEnabled());
    });
    form->gerenciarNFe(nfe("A"));
}

TEST_F(ManagerForm, TheSelectionIsWrittenUnderKeyOne)
{
    const int id = nfe("A");
    // Leftovers of an earlier selection under both keys. Selecting has to replace the 999 under
    // key 1 with the note's id and also empty key 10, which the NFS-e selection fills with
    // receivables.
    exec("INSERT INTO NORVA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (1, 999), (10, 5)");
    create();
    dialogs.OnModal("F_eDoc_Nativo", [&](ui::Form&) {
        data::Query* q = form->selecionarNFe();
        // Inside a lambda, ASSERT leaves just the lambda. That is enough to keep the following
        // lines from using a wrong query, but the test itself goes on after gerenciarNFe returns.
        ASSERT_EQ(q, &form->Q_NFeSelecionada);
        EXPECT_EQ(clausulaIn(1), std::vector<double>{double(id)});
        EXPECT_TRUE(clausulaIn(10).empty());
        ASSERT_EQ(q->RecordCount(), 1);
        EXPECT_EQ(q->FieldByName("ID_NOTA_FISCAL").AsInteger(), id);
    });
    form->gerenciarNFe(id);
}

TEST_F(ManagerForm, TheRomaneioEntryListsItsNotesTicksAtMostFiftyAndForgetsTheRomaneios)
{
    // 51 notes in romaneio 1.
    const double had = number("SELECT COUNT(*) FROM NORVA_NFE.NOTA_FISCAL WHERE SEQUENCIAL_ROMANEIO = 1");
    // Starting at the number already there brings the romaneio to exactly 51, one more than the
    // limit of 50. If 2 were seeded, i would run from 2 to 50 and add 49. The ids from 900000
    // upwards keep the new notes apart.
    for (int i = int(had); i < 51; ++i)
        exec("INSERT INTO NORVA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SITUACAO, FORMA_EMISSAO, "
             "EMITENTE, SEQUENCIAL_ROMANEIO) VALUES (:1, 1, :2, 'D', 1, 0, 1)",
             {data::Value(900000 + i), data::Value(70000 + i)});
    ASSERT_EQ(number("SELECT COUNT(*) FROM NORVA_NFE.NOTA_FISCAL WHERE SEQUENCIAL_ROMANEIO = 1"), 51);
    // Key 14 is how a caller hands the romaneios to gerenciarRomaneio. The row must exist before
    // the call, and the entry removes it by the time it returns, as checked at the end.
    U_NORVA::InsereClausulaIn(14, 1.0);
    create();
    // Adds up the SEL column over the whole list. It moves the query and leaves it past the last
    // row, so the code below goes to First or Last before reading a row.
    const auto ticked = [this] {
        int n = 0;
        for (form->Q_Romaneio.First(); !form->Q_Romaneio.Eof(); form->Q_Romaneio.Next())
            n += form->Q_Romaneio.FieldByName("SEL").AsInteger();
        return n;
    };
    dialogs.OnModal("F_eDoc_Nativo", [&](ui::Form&) {
        // The romaneio's trip has CT-e and the romaneio a manifest, so their tabs come too.
        EXPECT_EQ(visibleTabs(*form), (QStringList{"TabSheetRomaneio", "TabSheetViagem", "TabSheetMDFe"}));
        EXPECT_EQ(form->PageControl1->ActivePage(), form->TabSheetRomaneio);
        EXPECT_TRUE(form->Panel4->isVisibleTo(form));
        EXPECT_TRUE(form->btnExportaRomaneioExcel->isVisibleTo(form));
        EXPECT_EQ(form->height(), 600);
        // The answer is given before the click because the question is raised and answered inside
        // it. Yes ticks the first 50 of the 51 rows, so the first row has SEL 1 and the last has
        // 0.
        dialogs.Answer(ui::IDYES);
        form->b_SelecionarTodos->Click();
        EXPECT_EQ(ticked(), 50);
        form->Q_Romaneio.First();
        EXPECT_EQ(form->Q_Romaneio.FieldByName("SEL").AsInteger(), 1);
        form->Q_Romaneio.Last();
        EXPECT_EQ(form->Q_Romaneio.FieldByName("SEL").AsInteger(), 0);
        // No means the limit is declined, and all 51 rows are ticked.
        dialogs.Answer(ui::IDNO);
        form->b_SelecionarTodos->Click();
        EXPECT_EQ(ticked(), 51);
        // Inverting 51 ticked rows leaves none ticked. It asks no question, which the count of two
        // at the end of the test confirms.
        form->b_InverterSelecao->Click();
        EXPECT_EQ(ticked(), 0);
        form->Q_Romaneio.First();
        // Ticks one row by hand, as a user would in the grid. Edit and Post complete the change
        // before selecionarNFe gathers the ticked rows.
        form->Q_Romaneio.Edit();
        form->Q_Romaneio.FieldByName("SEL").SetAsInteger(1);
        form->Q_Romaneio.Post();
        const double first = form->Q_Romaneio.FieldByName("ID_NOTA_FISCAL").AsFloat();
        form->selecionarNFe();
        EXPECT_EQ(clausulaIn(1), std::vector<double>{first});
        EXPECT_EQ(form->Q_NFeSelecionada.RecordCount(), 1);

        // The romaneio's grid to a spreadsheet.
        const QString xlsx = QDir(host.path()).filePath("romaneio.xlsx");
        // Queues the file name for the save dialog that the export button opens. The path lies in
        // the host folder, so the file disappears with the fixture.
        dialogs.AnswerText(xlsx);
        form->btnExportaRomaneioExcel->Click();
        EXPECT_GT(QFileInfo(xlsx).size(), 0);
    });
    form->gerenciarRomaneio();
    EXPECT_TRUE(clausulaIn(14).empty());
    const QStringList boxes = dialogs.Texts();
    // One question for each of the two clicks on b_SelecionarTodos, whatever the answer was.
    EXPECT_EQ(boxes.count("Deseja selecionar apenas as 50 primeiras NFe´s ?"), 2);
}

TEST_F(ManagerForm, TheBillingDateControlChecksEveryNormalNoteOfTheRomaneio)
{
    const int id = nfe("D");
    // Puts the note alone on the date that the cases are measured against: it leaves on
    // 10/03/2026, in romaneio 7 and with emission form 1.
    exec("UPDATE NORVA_NFE.NOTA_FISCAL SET SEQUENCIAL_ROMANEIO = 7, FORMA_EMISSAO = 1, "
         "DATA_SAIDA_ENTRADA = TO_DATE('10/03/2026', 'dd/mm/yyyy') WHERE ID_NOTA_FISCAL = :1",
         {id});
    const char* naoAberta = "Operação não permitida! A Data de Faturamento escolhida não foi aberta! ";
    // The billing date, the situation of its control row, and the refusal expected. No row and P
    // both count as not opened, and F as closed. With A the dates are compared: 10/03 equals the
    // note's date and passes, 11/03 is refused as a different date, and 09/03 gets its own message
    // because the note's date is later.
    const struct {
        const char* data;
        const char* situacao;   // null: no control row
        QString says;           // empty: passes the control
    } cases[] = {
        {"10/03/2026", nullptr, naoAberta},
        {"10/03/2026", "P", naoAberta},
        {"10/03/2026", "F", "Operação não permitida! A Data de Faturamento escolhida está Fechada! "},
        {"10/03/2026", "A", ""},
        {"11/03/2026", "A",
         "Operação não permitida! A nota selecionada não pertence a mesma data de faturamento escolhida na tela "
         "principal! (Data Saída Nota: 10/03/2026 Data de Faturamento: 11/03/2026)"},
        {"09/03/2026", "A", "A Data Movimento 10/03/2026 maior que a Data do Faturamento 09/03/2026"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.data) + " " + (c.situacao ? c.situacao : "-"));
        exec("DELETE FROM NORVA_FIS.CONTROLE_DATA_FATURAMENTO");
        if (c.situacao)
            exec("INSERT INTO NORVA_FIS.CONTROLE_DATA_FATURAMENTO (CODIGO_EMPRESA, DATA_FATURAMENTO, SITUACAO) "
                 "VALUES (1, TO_DATE(:1, 'dd/mm/yyyy'), :2)",
                 {data::Value(c.data), data::Value(c.situacao)});
        // Handed over again for every case, because gerenciarRomaneio empties key 14 before it
        // returns.
        U_NORVA::InsereClausulaIn(14, 7.0);
        create();
        // Gives the form the billing date chosen by the caller. It must come before the window
        // opens, since the buttons pressed there check the romaneio's notes against this date.
        form->parametroControleDataFaturamento(1, c.data, 1);
        // Drops any boxes raised so far, so that the texts compared after the window closes are
        // those of the three buttons.
        dialogs.Clear();
        dialogs.OnModal("F_eDoc_Nativo", [&](ui::Form&) {
            for (ui::Button* b : {form->btnEnvia, form->btnResolve, form->btnCancela}) {
                form->RichProgresso->Clear();
                if (c.says.isEmpty()) {
                    // Past the control, the action checks its selection: nothing is ticked.
                    dialogs.Clear();
                    // With nothing ticked the action may end by throwing data::Abort after its
                    // message. The test accepts that and judges the outcome by the box alone.
                    try {
                        b->Click();
                    } catch (const data::Abort&) {
                    }
                    EXPECT_EQ(dialogs.Texts(), QStringList{"Atenção! Selecione uma nota para prosseguir! "});
                } else {
                    // A refusal stops the action with data::Abort, and the empty progress box
                    // shows that no step of it had started to report.
                    EXPECT_THROW(b->Click(), data::Abort);
                    EXPECT_TRUE(form->RichProgresso->Lines().join("").isEmpty());
                }
            }
        });
        form->gerenciarRomaneio();
        if (!c.says.isEmpty()) {
            // The same refusal from each of the three buttons, so sending, resolving and
            // cancelling all go through the control.
            EXPECT_EQ(dialogs.Texts(), (QStringList{c.says, c.says, c.says}));
        }
        delete form;
        form = nullptr;
    }
}

TEST_F(ManagerForm, TheProgressBoxColoursLinesAndCountry5860AlsoRaisesABox)
{
    create();
    form->exibirLog("passo", ui::clBlack);
    // An empty text still adds a line of its own, which keeps the blank line between the other
    // two.
    form->exibirLog("", ui::clBlack);
    form->exibirLog("falhou", ui::clRed);
    EXPECT_EQ(form->RichProgresso->Lines(), (QStringList{"passo", "", "falhou"}));
    EXPECT_TRUE(dialogs.Texts().isEmpty());
    const QString html = form->RichProgresso->toHtml();
    // The colour cannot be seen in the plain lines, so it is looked for in the HTML of the box,
    // where pure red is written as #ff0000.
    EXPECT_TRUE(html.contains("#ff0000")) << html.toStdString();

    // The form already exists, so the changed country must be picked up when a line is logged and
    // not just at creation. The empty black line raises no box; the red one does, with its text
    // placed after a carriage return.
    exec("UPDATE NORVA.CONFIG_NORVA SET CODIGO_PAIS_EMPRESA = 5860");
    form->exibirLog("", ui::clBlack);
    form->exibirLog("erro", ui::clRed);
    EXPECT_EQ(dialogs.Texts(), QStringList{"Ocorreu um erro ao tentar executar o processo solicitado. Segue abaixo o erro "
                                           "retornado.\rerro"});
}

TEST_F(ManagerForm, CreationCompletesTheNfeConfigurationAndReadsThePrinter)
{
    const QString ini = QDir(host.path()).filePath("nfeConfig.ini");
    create();
    // With no settings file yet, the form takes 5000 and 2 and also writes them to the file, as
    // the block below checks.
    EXPECT_EQ(form->FIntervaloConsultaSefaz, 5000);
    EXPECT_EQ(form->FNumeroTentativas, 2);
    {
        const QSettings s(ini, QSettings::IniFormat);
        EXPECT_EQ(s.value("NFe/IntervaloConsulta").toString(), "5000");
        EXPECT_EQ(s.value("NFe/NumeroTentativas").toString(), "2");
    }
    delete form;
    form = nullptr;
    {
        // The block matters: QSettings writes its pending changes when it is destroyed, so the new
        // values are in the file before the next form is created.
        QSettings s(ini, QSettings::IniFormat);
        s.setValue("NFe/IntervaloConsulta", "750");
        // An empty value is treated like a missing one. The next form replaces it with 2, while
        // the 750 set beside it is kept both in the field and in the file.
        s.setValue("NFe/NumeroTentativas", "");
    }
    create();
    EXPECT_EQ(form->FIntervaloConsultaSefaz, 750);
    EXPECT_EQ(form->FNumeroTentativas, 2);
    EXPECT_EQ(QSettings(ini, QSettings::IniFormat).value("NFe/IntervaloConsulta").toString(), "750");
    EXPECT_EQ(QSettings(ini, QSettings::IniFormat).value("NFe/NumeroTentativas").toString(), "2");
    delete form;
    form = nullptr;

    QSettings(ini, QSettings::IniFormat).setValue("NFe/NumeroTentativas", "duas");
    create();
    // A text that is no integer does not stop the test: the message arrives through the
    // application handler. Since errors holds this one entry, the two earlier creations raised
    // nothing.
    EXPECT_EQ(errors, QStringList{"'duas' não é um valor inteiro válido"});
}

TEST_F(ManagerForm, ThePurchaseOrderEntryShowsItsNotesOrSaysThereAreNone)
{
    const int a = nfe("A"), d = nfe("D");
    // Both notes go to order 77, and none is given to 78, which the second half of the test uses
    // as the order without documents.
    exec("UPDATE NORVA_NFE.NOTA_FISCAL SET ID_ORDEM_COMPRA_GADO = 77 WHERE ID_NOTA_FISCAL IN (:1, :2)", {a, d});
    create();
    bool shown = false;
    dialogs.OnModal("F_eDoc_Nativo", [&](ui::Form&) {
        shown = true;
        EXPECT_EQ(visibleTabs(*form), QStringList{"TabSheetOrdemCompra"});
        EXPECT_TRUE(form->Panel4->isVisibleTo(form));
        EXPECT_FALSE(form->btnComprovante->isVisibleTo(form));
        EXPECT_FALSE(form->DBTVOrdemCompra->ColumnByField("ID_NOTA_FISCAL")->Visible);
        EXPECT_EQ(form->Q_OrdemCompra.RecordCount(), 2);
        EXPECT_EQ(form->obterDatasetAtivo(), &form->Q_OrdemCompra);
        EXPECT_EQ(form->Q_OrdemCompra.FieldByName("VALOR_TOTAL").DisplayFormat, "#,0.00");
        form->b_SelecionarTodos->Click();
        form->selecionarNFe();
        // clausulaIn sorts by number, and nothing here fixes which of the two notes has the lower
        // id, so the expected pair is sorted too.
        EXPECT_EQ(clausulaIn(1), (std::vector<double>{double(std::min(a, d)), double(std::max(a, d))}));
    });
    form->gerenciarOrdemCompra(77);
    EXPECT_TRUE(shown);
    // The list is left in edit state after the window has closed, so code that reuses this query
    // finds it with a row still being edited.
    EXPECT_EQ(form->Q_OrdemCompra.State(), data::DataSetState::Edit);
    EXPECT_TRUE(dialogs.Texts().isEmpty());

    // The modal handler is still registered, so the flag is reset to prove that it does not run
    // for an order without notes. Here the caller gets a box and no window.
    shown = false;
    form->gerenciarOrdemCompra(78);
    EXPECT_FALSE(shown);
    EXPECT_EQ(dialogs.Texts(), QStringList{"Nenhum documento eletrônico (Próprio) a ser gerenciado"});
}

TEST_F(ManagerForm, ACattlePurchaseNoteKnowsWhetherItsOrderHasCollectionGuides)
{
    const int id = nfe("A");
    // Builds the path from the note to its order: the note has entry sequence 4711 and order 31,
    // and settlement 9 is tied to both of them. The parameter row then makes the guides obligatory
    // for company 1.
    exec("UPDATE NORVA_NFE.NOTA_FISCAL SET ORIGEM = 'FE', SEQUENCIAL_NOTA = 4711, ID_ORDEM_COMPRA_GADO = 31 "
         "WHERE ID_NOTA_FISCAL = :1",
         {id});
    exec("INSERT INTO NORVA_PEC.ACERTO (ID_ACERTO, ID_ORDEM_COMPRA_GADO) VALUES (9, 31)");
    exec("INSERT INTO NORVA_PEC.ACERTO_NOTA_FISCAL (ID_ACERTO, SEQUENCIAL_NOTA_ENTRADA) VALUES (9, 4711)");
    exec("INSERT INTO NORVA_PEC.PARAMETRO_ORDEM_COMPRA_GADO (CODIGO_EMPRESA, INFORMAR_GUIA_RECOLHIMENTO) VALUES (1, 1)");
    create();
    // Collects the flag at each opening, because it is cleared when the entry returns and can be
    // read just while the window is shown.
    std::vector<bool> seen;
    dialogs.OnModal("F_eDoc_Nativo", [&](ui::Form&) { seen.push_back(form->V_ExistGuiaRecolhimento); });
    form->gerenciarNFe(id);   // required, but no guide yet
    exec("INSERT INTO NORVA_PEC.ORDEM_COMPRA_GUIA_REC_ICMS (ID_ORDEM_COMPRA_GADO, NUMERO_GUIA) VALUES (31, 'G-1')");
    form->gerenciarNFe(id);
    form->gerenciarOrdemCompra(31);
    exec("UPDATE NORVA_PEC.PARAMETRO_ORDEM_COMPRA_GADO SET INFORMAR_GUIA_RECOLHIMENTO = 0");
    form->gerenciarNFe(id);
    // Four openings: no guide yet gives false; with guide G-1 it is true, both through the note
    // and through the order; with the requirement switched off it is false again although the
    // guide still exists.
    EXPECT_EQ(seen, (std::vector<bool>{false, true, true, false}));
    EXPECT_FALSE(form->V_ExistGuiaRecolhimento);   // cleared when the entry returns
}

TEST_F(ManagerForm, TheParametersGiveTheLogoAndTheDanfeTemplate)
{
    exec("UPDATE NORVA_NFE.PARAMETROS SET ARQUIVO_LOGO = '/logos/um.bmp' WHERE CODIGO_EMPRESA = 1");
    create();
    // Set before the entry, because the default template path is built from this folder: /modelos
    // followed by /Danfe/retrato.rtm.
    form->spdNFe().DiretorioTemplates = "/modelos";
    dialogs.OnModal("F_eDoc_Nativo", [&](ui::Form&) {
        EXPECT_EQ(form->Caminho_Logo, "/logos/um.bmp");
        EXPECT_EQ(form->Caminho_RTM, "/modelos/Danfe/retrato.rtm");
        EXPECT_EQ(form->Q_Parametros.FieldByName("QTD_DIAS_NOTIFICACAO").AsInteger(), 50);
        EXPECT_EQ(form->Q_Parametros.FieldByName("IDENTIFICACAO_AMBIENTE_NFE").AsInteger(), 2);
        exec("UPDATE NORVA_NFE.PARAMETROS SET ARQUIVO_RTM = '/outro/paisagem.rtm' WHERE CODIGO_EMPRESA = 1");
        // The changed row has no effect on the open window until the parameters are opened again.
        // A template file named there then takes the place of the default path.
        form->abrirParametros();
        EXPECT_EQ(form->Caminho_RTM, "/outro/paisagem.rtm");
    });
    form->gerenciarNFe(nfe("A"));
}

TEST_F(ManagerForm, ThePrinterChosenIsKeptInTheUsersOwnSettingsFolder)
{
    QTemporaryDir config;
    // The variable belongs to the whole process, so its value is kept and put back at the end;
    // otherwise later tests would look for their settings in a folder that has been deleted.
    const QByteArray before = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    create();
    form->cmbImpressoras->SetItems({"Laser", "Matricial", ""});
    form->cmbImpressoras->SetItemIndex(1);
    // Calls the handler directly in place of closing the drop-down list. This step, and not the
    // change of the item index, stores the printer.
    form->cmbImpressorasCloseUp(form->cmbImpressoras);
    EXPECT_EQ(form->FNomeImpressora, "Matricial");
    const QString arquivo = QDir(config.path()).filePath("norva/eDOC.ini");
    EXPECT_EQ(QSettings(arquivo, QSettings::IniFormat).value("NFe/Printer").toString(), "Matricial");
    // The folder is the user's alone.
    EXPECT_EQ(QFileInfo(QFileInfo(arquivo).path()).permissions() &
                  (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    // The next form finds it again.
    delete form;
    // Replaces the deleted form at once, so the fixture has a valid pointer to delete. The new
    // form gets the printer from the file, since nothing of the first one is left.
    create();
    EXPECT_EQ(form->FNomeImpressora, "Matricial");
    // qgetenv returns an empty array for an unset variable as well as for an empty one; both cases
    // end with the variable unset.
    if (before.isEmpty()) qunsetenv("XDG_CONFIG_HOME");
    else qputenv("XDG_CONFIG_HOME", before);
}

namespace {

// Counts the manager windows among the application's top-level widgets. qobject_cast gives null
// for widgets of other types, so each comparison adds 1 or 0. It finds forms that were not freed
// even when nothing points to them any more.
int liveManagers()
{
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) n += qobject_cast<TF_eDoc_Nativo*>(w) != nullptr;
    return n;
}

// The list form's fixture with a host folder added, so that a manager opened from the list has
// somewhere to keep its settings. The folder is named before a test runs and taken back before it
// is deleted.
class ListAndManager : public ListForm {
protected:
    ListAndManager() { edoc_control::DefinePastaProgramaHospedeiro(host.path()); }
    ~ListAndManager() override { edoc_control::DefinePastaProgramaHospedeiro({}); }
    QTemporaryDir host;
};

}  // namespace

TEST_F(ListAndManager, EveryPressOfTheButtonMakesOneManagerThatIsFreedOnceItClosed)
{
    InstalaGerenciadorNativo();
    // Removes the installed factories on every way out of the test, including the early return of
    // a failed ASSERT, so the following tests do not inherit them.
    struct Restore {
        ~Restore() { edoc_control::InstalaFabricasEdoc({}); }
    } restore;
    std::vector<int> live;
    dialogs.OnModal("F_eDoc_Nativo", [&](ui::Form& f) {
        live.push_back(liveManagers());
        EXPECT_EQ(F_eDoc_Nativo, &f);
    });
    open();
    form->VelmarDateTimeEdit1->SetDate(QDate::currentDate().addDays(-60));
    runFor(0);
    // Looks for a row with EMITENTE 0, company 1 and a linked note, the kind of note that the
    // manager opens on its own page.
    ASSERT_TRUE(moveTo([](data::Query& q) {
        return q.FieldByName("EMITENTE").AsInteger() == 0 && !q.FieldByName("ID_NOTA_FISCAL").IsNull() &&
               q.FieldByName("CODIGO_EMPRESA").AsInteger() == 1;
    }));
    const double key = list().FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsFloat();
    for (int press = 0; press < 2; ++press) {
        // The row is sought again by its key before each press, so the second press works on the
        // same note even if the first has moved the list.
        ASSERT_TRUE(moveToKey(key));
        ui::run([this] { form->BtneDoc->Click(); });
        // Checked after each press: no manager is left among the widgets, and the global pointer
        // is null again instead of pointing to the freed form.
        EXPECT_EQ(liveManagers(), 0) << press;
        EXPECT_EQ(F_eDoc_Nativo, nullptr);
    }
    // One manager alive at each press. A second value of 2 would mean that the first manager had
    // survived into the second press.
    EXPECT_EQ(live, (std::vector<int>{1, 1}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// ---- the CT-e, trip, MDF-e and NFS-e tabs ----

namespace {

// Reads one column in the query's own order, so it also checks the sorting. It moves the query and
// leaves it past the last row; callers must position it again before reading a field.
std::vector<double> ids(data::Query& q, const char* campo)
{
    std::vector<double> r;
    for (q.First(); !q.Eof(); q.Next()) r.push_back(q.FieldByName(campo).AsFloat());
    return r;
}

}  // namespace

TEST_F(ManagerForm, TheRomaneioEntryLinksTheTripOfItsCteAndTheSelectionTakesTheTickedTripCte)
{
    // On the trip besides the seeded two: one of another issuer and one still open.
    exec("INSERT INTO NORVA_FIS.CTE (ID_CTE, CODIGO_EMPRESA, ID_CTE_VIAGEM, ESPECIE, SERIE, NUMERO_DOCUMENTO, SITUACAO, "
         "FORMA_EMISSAO, FECHADO, DOCUMENTO_MANUAL, CPF_CNPJ_EMITENTE) VALUES (20, 1, 1, 'CTE', '1', 120, 'D', 1, 1, 0, "
         "'00.000.000/0001-00')");
    // The issuer is copied from the trip itself, so this CT-e differs from the listed ones in
    // being open and is left out for that reason, not for its issuer.
    exec("INSERT INTO NORVA_FIS.CTE (ID_CTE, CODIGO_EMPRESA, ID_CTE_VIAGEM, ESPECIE, SERIE, NUMERO_DOCUMENTO, SITUACAO, "
         "FORMA_EMISSAO, FECHADO, DOCUMENTO_MANUAL, CPF_CNPJ_EMITENTE) SELECT 21, 1, 1, 'CTE', '1', 121, 'D', 1, 0, 0, CPF_CNPJ "
         "FROM NORVA_FIS.CTE_VIAGEM WHERE ID_CTE_VIAGEM = 1");
    U_NORVA::InsereClausulaIn(14, 1.0);
    create();
    bool shown = false;
    dialogs.OnModal("F_eDoc_Nativo", [&](ui::Form&) {
        shown = true;
        EXPECT_TRUE(form->TabSheetViagem->TabVisible());
        EXPECT_EQ(form->v_id_viagem_romaneio, 1);
        EXPECT_EQ(form->v_sequencial_romaneio_viagem, 1);
        // CT-e 1 is on the trip through its order and directly: listed once.
        EXPECT_EQ(ids(form->Q_Viagem, "ID_CTE"), (std::vector<double>{1, 2}));
        form->Q_Viagem.First();
        EXPECT_EQ(form->Q_Viagem.FieldByName("SEL").AsInteger(), 1);   // typed
        form->Q_Viagem.Next();
        EXPECT_EQ(form->Q_Viagem.FieldByName("SEL").AsInteger(), 0);   // authorised
        EXPECT_EQ(form->Q_Viagem.FieldByName("VALOR_PRESTACAO_SERVICO_TOTAL").DisplayText(), "1.200,00");

        // Changing the page is what adapts the shared buttons and the label, so the checks below
        // come after it.
        form->PageControl1->SetActivePage(form->TabSheetViagem);
        EXPECT_EQ(form->LblDanfeDacte->text(), "DACTE");
        EXPECT_FALSE(form->btnEncerra->isVisibleTo(form));
        EXPECT_FALSE(form->btnComprovante->isVisibleTo(form));
        EXPECT_FALSE(form->btnTermoCompromisso->isVisibleTo(form));
        EXPECT_TRUE(form->btnDocumentos->isVisibleTo(form));
        EXPECT_TRUE(form->btnInutiliza->isVisibleTo(form));

        form->Q_Viagem.Last();
        // The last row is CT-e 2, which came unticked. With CT-e 1 ticked from the start, the
        // selection now has to hold both.
        form->Q_Viagem.Edit();
        form->Q_Viagem.FieldByName("SEL").SetAsInteger(1);
        form->Q_Viagem.Post();
        U_NORVA::InsereClausulaIn(1, 99.0);   // an earlier selection is forgotten
        data::Query* sel = form->selecionarCTe();
        ASSERT_EQ(sel, &form->Q_CTeSelecionado);
        EXPECT_EQ(clausulaIn(1), (std::vector<double>{1, 2}));
        EXPECT_EQ(ids(*sel, "ID_CTE"), (std::vector<double>{1, 2}));
        EXPECT_EQ(form->Q_Viagem.FieldByName("ID_CTE").AsFloat(), 2);   // the list keeps its row
    });
    form->gerenciarRomaneio();
    EXPECT_TRUE(shown);
}

TEST_F(ManagerForm, TheCteTabListsTheClosedCteHandedOverAndTheSelectionWritesTheTickedOnes)
{
    // Key 15 carries the CT-e handed to this tab. They are inserted out of order so that the
    // sorted result has to come from the query.
    for (double id : {5.0, 4.0, 3.0, 1.0}) U_NORVA::InsereClausulaIn(15, id);
    create();
    // No entry method is called in this test, so the tab is shown and its query opened by hand.
    form->TabSheetCTe->SetTabVisible(true);
    form->Q_Cte.Open();
    // The open CT-e 5 is left out; ordered by number.
    EXPECT_EQ(ids(form->Q_Cte, "ID_CTE"), (std::vector<double>{1, 3, 4}));
    struct Caso {
        double id;
        int sel;
    };
    // The last Locate leaves the query on CT-e 4, and the type and cargo value checked after the
    // loop are read from that row.
    for (const Caso& c : {Caso{1, 1}, Caso{3, 1}, Caso{4, 0}}) {   // typed, processing, manual
        ASSERT_TRUE(form->Q_Cte.Locate("ID_CTE", {data::Value(c.id)}));
        EXPECT_EQ(form->Q_Cte.FieldByName("SEL").AsInteger(), c.sel) << c.id;
    }
    EXPECT_EQ(form->Q_Cte.FieldByName("TIPO").AsString(), "Normal");
    EXPECT_EQ(form->Q_Cte.FieldByName("VALOR_TOTAL_CARGA").DisplayText(), "1.980,00");

    // Nothing has been touched yet, so this selection consists of the ticks the rows came with: 1
    // and 3, without 4.
    data::Query* sel = form->selecionarCTe();
    EXPECT_EQ(clausulaIn(1), (std::vector<double>{1, 3}));
    EXPECT_EQ(ids(*sel, "ID_CTE"), (std::vector<double>{1, 3}));
    ASSERT_TRUE(form->Q_Cte.Locate("ID_CTE", {data::Value(1.0)}));
    form->Q_Cte.Edit();
    form->Q_Cte.FieldByName("SEL").SetAsInteger(0);
    form->Q_Cte.Post();
    form->selecionarCTe();
    EXPECT_EQ(clausulaIn(1), (std::vector<double>{3}));
    // The selection bar on the CT-e tab: inverting, none, all.
    form->PageControl1->SetActivePage(form->TabSheetCTe);
    // The buttons act on the list of the active page. With 3 alone ticked, inverting gives 1 and
    // 4; clearing then leaves an empty selection, and ticking all gives 1, 3 and 4.
    form->b_InverterSelecao->Click();
    form->selecionarCTe();
    EXPECT_EQ(clausulaIn(1), (std::vector<double>{1, 4}));
    form->b_DesmarcarTodos->Click();
    EXPECT_TRUE(form->selecionarCTe()->IsEmpty());
    form->b_SelecionarTodos->Click();
    form->selecionarCTe();
    EXPECT_EQ(clausulaIn(1), (std::vector<double>{1, 3, 4}));
    EXPECT_TRUE(dialogs.Texts().isEmpty());   // the 50-row question is the romaneio's only
}

TEST_F(ManagerForm, TheMdfeTabReopensItsManifestsAndShowsTheClosingButton)
{
    // Key 16 carries the manifests handed to the MDF-e tab.
    U_NORVA::InsereClausulaIn(16, 1.0);
    create();
    form->TabSheetNFe->SetTabVisible(true);
    form->TabSheetMDFe->SetTabVisible(true);
    // Starts on another page so that going to the MDF-e tab is a real change of page. That change
    // opens Q_MDFe, which is still closed here.
    form->PageControl1->SetActivePage(form->TabSheetNFe);
    EXPECT_FALSE(form->Q_MDFe.Active());
    form->PageControl1->SetActivePage(form->TabSheetMDFe);
    ASSERT_TRUE(form->Q_MDFe.Active());
    EXPECT_EQ(ids(form->Q_MDFe, "ID_MDFE"), std::vector<double>{1});
    EXPECT_EQ(form->Q_MDFe.FieldByName("TOTAL_QUANTIDADE_DOC").AsInteger(), 5);
    EXPECT_EQ(form->Q_MDFe.FieldByName("TOTAL_VALOR_MERCADORIA_TRANSP").DisplayText(), "41.010,00");
    EXPECT_EQ(form->LblDanfeDacte->text(), "DAMDFE");
    EXPECT_TRUE(form->btnEncerra->isVisibleTo(form));
    EXPECT_TRUE(form->btnExporta->isVisibleTo(form));
    // The casts give all four pointers the same type, without which the element type of the list
    // could not be deduced.
    for (QWidget* w : {static_cast<QWidget*>(form->btnPreview), static_cast<QWidget*>(form->btnInutiliza),
                       static_cast<QWidget*>(form->BtnCertificados), static_cast<QWidget*>(form->btnDocumentos)})
        EXPECT_FALSE(w->isVisibleTo(form)) << w->objectName().toStdString();
    // The company's parameters of the manifests are open.
    EXPECT_EQ(form->Q_Parametros.FieldByName("CODIGO_EMPRESA").AsInteger(), 1);
}

TEST_F(ManagerForm, TheNfseSelectionWritesTheTickedNotesAndTheirReceivables)
{
    const int a = nfe("D"), b = nfe("A");
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    // Gives each note a receivable numbered 5000 above its own id, so the rows expected under key
    // 10 can be worked out from the notes under key 1.
    exec("UPDATE NORVA_NFE.NOTA_FISCAL SET SEQUENCIAL_TITULO_RECEBER = ID_NOTA_FISCAL + 5000 WHERE ID_NOTA_FISCAL IN (:1, :2)",
         {a, b});
    U_NORVA::InsereClausulaIn(30, double(a));
    U_NORVA::InsereClausulaIn(30, double(b));
    create();
    form->TabSheetNFSe->SetTabVisible(true);
    form->PageControl1->SetActivePage(form->TabSheetNFSe);
    // Despite its name, the parameter takes the key of the handed-over list and not the id of a
    // note: 30 is the key under which the two notes were inserted above.
    form->Q_NFSe.ParamByName("id_nota_fiscal").SetAsInteger(30);
    form->Q_NFSe.Open();
    ASSERT_EQ(form->Q_NFSe.RecordCount(), 2);
    ASSERT_TRUE(form->Q_NFSe.Locate("ID_NOTA_FISCAL", {data::Value(double(b))}));
    EXPECT_EQ(form->Q_NFSe.FieldByName("SEL").AsInteger(), 0);   // authorised
    // Only the note in typing comes ticked; the authorised one is left out, wherever the list stands.
    data::Query* sel = form->selecionarNFe();
    EXPECT_EQ(clausulaIn(1), std::vector<double>{double(a)});
    EXPECT_EQ(clausulaIn(10), std::vector<double>{double(a) + 5000});
    EXPECT_EQ(ids(*sel, "ID_NOTA_FISCAL"), std::vector<double>{double(a)});
    // Ticked as well, both go with their receivables.
    ASSERT_TRUE(form->Q_NFSe.Locate("ID_NOTA_FISCAL", {data::Value(double(b))}));
    form->Q_NFSe.Edit();
    form->Q_NFSe.FieldByName("SEL").SetAsInteger(1);
    form->Q_NFSe.Post();
    sel = form->selecionarNFe();
    // Two rows and not three: the selection replaces what the previous one had written under key
    // 1, and the same holds for the receivables under key 10.
    EXPECT_EQ(clausulaIn(1).size(), 2u);
    EXPECT_EQ(clausulaIn(10).size(), 2u);
    EXPECT_EQ(sel->RecordCount(), 2);
}

TEST_F(ManagerForm, ShowingLoadsTheUsersPreferencesAndAPostIsWritten)
{
    // Preferences are kept by entity and not by login name, so the expected entity is looked up
    // from the employee row of the user the tests run as.
    const double entidade = number("SELECT ID_ENTIDADE FROM NORVA_RH.FUNCIONARIO WHERE USERNAME = 'NORVA$ADMIN'");
    ASSERT_GT(entidade, 0);
    const int id = nfe("A");
    create();
    // Tells the two openings apart in the one handler: the first finds no preferences and inserts
    // them, the second must find that row and edit it.
    int shows = 0;
    dialogs.OnModal("F_eDoc_Nativo", [&](ui::Form&) {
        ++shows;
        data::Query& p = form->Q_UsuarioPreferencias;
        if (shows == 1) {
            // No row yet: a new one of this user, numbered by the sequence.
            EXPECT_EQ(p.State(), data::DataSetState::Insert);
            EXPECT_EQ(p.FieldByName("ID_ENTIDADE").AsFloat(), entidade);
            EXPECT_GT(p.FieldByName("ID_USUARIO_PREFERENCIAS").AsFloat(), 0);
            p.FieldByName("IMPRESSORA").SetAsString("Laser do faturamento");
            p.FieldByName("UTILIZA_IMPRESSAO_EDOC").SetAsInteger(1);
            p.Post();
        } else {
            EXPECT_EQ(p.State(), data::DataSetState::Edit);
            EXPECT_EQ(p.FieldByName("IMPRESSORA").AsString(), "Laser do faturamento");
            p.FieldByName("IMPRESSORA").SetAsString("Térmica");
            p.Post();
        }
    });
    form->gerenciarNFe(id);
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA.USUARIO_PREFERENCIAS WHERE ID_ENTIDADE = :1 AND IMPRESSORA = "
                     "'Laser do faturamento' AND UTILIZA_IMPRESSAO_EDOC = 1",
                     {data::Value(entidade)}),
              1);
    form->gerenciarNFe(id);
    EXPECT_EQ(shows, 2);
    // Still one row after the second opening, so its Post changed the row that the first had
    // inserted instead of adding another for the same user.
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA.USUARIO_PREFERENCIAS"), 1);
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA.USUARIO_PREFERENCIAS WHERE IMPRESSORA = 'Térmica'"), 1);
}

TEST_F(ManagerForm, APurchaseOrderWhoseSlaughterTallyIsClosedIsMarkedWhileItIsShown)
{
    const int id = nfe("A");
    // Links the note to order 31, whose settlement 9 holds batch 50. Order 32 gets settlement 10
    // and batch 51, slaughtered on the same day, so the last case can tell batches apart by their
    // order and not by their date.
    exec("UPDATE NORVA_NFE.NOTA_FISCAL SET ID_ORDEM_COMPRA_GADO = 31 WHERE ID_NOTA_FISCAL = :1", {id});
    exec("INSERT INTO NORVA_PEC.ACERTO (ID_ACERTO, ID_ORDEM_COMPRA_GADO) VALUES (9, 31)");
    exec("INSERT INTO NORVA_PEC.ACERTO (ID_ACERTO, ID_ORDEM_COMPRA_GADO) VALUES (10, 32)");
    exec("INSERT INTO NORVA_PEC.LOTE_ABATE (ID_LOTE_ABATE, DATA_ABATE) VALUES (50, TO_DATE('10/03/2026', 'dd/mm/yyyy'))");
    exec("INSERT INTO NORVA_PEC.LOTE_ABATE (ID_LOTE_ABATE, DATA_ABATE) VALUES (51, TO_DATE('10/03/2026', 'dd/mm/yyyy'))");
    exec("INSERT INTO NORVA_PEC.ACERTO_LOTE (ID_ACERTO, ID_LOTE_ABATE) VALUES (9, 50)");
    exec("INSERT INTO NORVA_PEC.ACERTO_LOTE (ID_ACERTO, ID_LOTE_ABATE) VALUES (10, 51)");   // another order's batch
    struct Caso {
        const char* quando;
        const char* data;
        const char* fechamento;   // null: not closed
        const char* situacao;
        int lote;
        bool bloqueia;
    };
    // The first case meets every condition. Each of the others changes one value from it (closing
    // date, situation, day or batch), and that alone must be enough to leave the order unmarked.
    const Caso casos[] = {
        {"closed tally of the day", "10/03/2026", "11/03/2026", "F", 50, true},
        {"tally not closed", "10/03/2026", nullptr, "F", 50, false},
        {"tally reopened", "10/03/2026", "11/03/2026", "A", 50, false},
        {"tally of another day", "09/03/2026", "11/03/2026", "F", 50, false},
        {"another order's batch", "10/03/2026", "11/03/2026", "F", 51, false},
    };
    create();
    bool visto = false;
    // The flag is copied while the window is shown, since it is cleared by the time the entry
    // returns.
    dialogs.OnModal("F_eDoc_Nativo", [&](ui::Form&) { visto = form->V_ValidaSigSifApuracaoFechamentoAbate; });
    for (const Caso& c : casos) {
        // The tables are emptied for every case, the batch links before the tally they refer to,
        // so that just the row inserted next can decide the result.
        exec("DELETE FROM NORVA_PCP.SIGSIF_APURACAO_ABATE_LOTE");
        exec("DELETE FROM NORVA_PCP.SIGSIF_APURACAO_ABATE");
        exec("INSERT INTO NORVA_PCP.SIGSIF_APURACAO_ABATE (ID_SIGSIF_APURACAO_ABATE, DATA_ABATE, FECHAMENTO_DATA, SITUACAO) "
             "VALUES (1, TO_DATE(:1, 'dd/mm/yyyy'), TO_DATE(:2, 'dd/mm/yyyy'), :3)",
             {data::Value(c.data), c.fechamento ? data::Value(c.fechamento) : data::Value(), data::Value(c.situacao)});
        exec("INSERT INTO NORVA_PCP.SIGSIF_APURACAO_ABATE_LOTE (ID_SIGSIF_APURACAO_ABATE, ID_LOTE_ABATE) VALUES (1, :1)",
             {data::Value(c.lote)});
        // Preset to the opposite of what is expected: if the window did not open and the handler
        // never ran, the comparison below would fail instead of passing on the value of an earlier
        // case.
        visto = !c.bloqueia;
        form->gerenciarOrdemCompra(31);
        EXPECT_EQ(visto, c.bloqueia) << c.quando;
        EXPECT_FALSE(form->V_ValidaSigSifApuracaoFechamentoAbate) << c.quando;   // cleared on return
    }
}
