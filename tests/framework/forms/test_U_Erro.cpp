// The error form: the database's wording of an error, the clipboard text, the accounting
// posting's inconsistencies, and what never reaches it.

#include "FormsTest.h"
#include "support/ui_grab.h"

#include "framework/U_Erro.h"
#include "framework/U_ProcessarContabilizacaoInconsistencia.h"

#include "platform/data/Errors.h"
#include "platform/ui/Application.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace framework;
namespace ui = platform::ui;
namespace data = platform::data;

namespace {

// What the error window showed each time it came up.
struct Seen {
    // One entry for each showing, so the length of the list also tells how often the window came
    // up.
    QStringList memo;
    QStringList clipboard;
};

// Plays the user of the error window: notes the message, copies it when asked to, and closes with
// SpeedButton1. The handler keeps references to d and seen, so both must outlive the dialogs it
// answers.
void watchErrorForm(ui::ScriptedDialogs& d, Seen& seen, bool copy = false)
{
    d.OnModal("F_Erro", [&seen, &d, copy](ui::Form& f) {
        // The cast holds because the handler is registered under the name of this form alone.
        auto& erro = static_cast<TF_Erro&>(f);
        seen.memo << erro.Memo1->Text();
        if (copy) {
            erro.Copiarinformaestcnicas1->Click();
            seen.clipboard << d.Clipboard;
        }
        erro.SpeedButton1->Click();
    });
}

class Erro : public formstest::FormsFixture {
protected:
    // The watcher is installed in the constructor's body, when seen already exists; dialogs
    // belongs to the base and is older than both.
    Erro() : form(ui::CreateForm<TF_Erro>()) { watchErrorForm(dialogs, seen); }
    std::unique_ptr<TF_Erro> form;
    Seen seen;
};

TEST_F(Erro, ShowsTheDatabasesWordingAndKeepsTheTechnicalText)
{
    // The shown message loses the code in front and the whole ORA-06512 line, while
    // sMensagemTecnica keeps both lines untouched.
    const QString technical = "ORA-20001: Nota fiscal já escriturada no período.\nORA-06512: at \"NORVA_MAT.ATUALIZA_NOTA_ENTRADA\", line 12";
    form->Translate(nullptr, data::DatabaseError(technical, 20001));
    EXPECT_EQ(seen.memo, QStringList{"Nota fiscal já escriturada no período."});
    EXPECT_EQ(form->sMensagemTecnica, technical);
    ASSERT_EQ(dialogs.Shown().size(), 1u);
    EXPECT_EQ(dialogs.Shown()[0].result, ui::mrOk);

    // Whatever the package answers is shown as it is.
    replaceRoutine("NORVA.PKG_ERRO.MENSAGEM_ERRO", [](data::RoutineCall& c) { c.result = data::Value("  Outra redação  "); });
    // An error without a database code is worded by the package too, and the blanks around the
    // answer must survive.
    form->Translate(nullptr, std::runtime_error("falha"));
    EXPECT_EQ(seen.memo.last(), "  Outra redação  ");
}

TEST_F(Erro, CopiesBothTextsWithTheirHeadLines)
{
    // The fixture's watcher does not copy, so one that does is installed for this test.
    watchErrorForm(dialogs, seen, true);
    form->Translate(nullptr, data::DatabaseError("ORA-20005: Fornecedor bloqueado.", 20005));
    ASSERT_EQ(seen.clipboard.size(), 1);
    EXPECT_EQ(seen.clipboard[0], "****** Mensagem Exibida ******\n"
                                 "Fornecedor bloqueado.\n"
                                 "\n"
                                 "****** Mensagem Técnica ******\n"
                                 "ORA-20005: Fornecedor bloqueado.");
}

TEST_F(Erro, EnterInTheMessageClosesTheWindow)
{
    // Closes by the key alone and never touches SpeedButton1, so the result checked below can only
    // come from Enter.
    dialogs.OnModal("F_Erro", [&](ui::Form& f) {
        // The picture is taken first, while the window is still open.
        testsupport::grabToPng(f, testsupport::grabPath("F_Erro"));
        form->SetActiveControl(form->Memo1);
        QTest::keyClick(form->Memo1, Qt::Key_Return);
    });
    form->Translate(nullptr, std::runtime_error("Falha ao gravar o título."));
    ASSERT_EQ(dialogs.Shown().size(), 1u);
    EXPECT_EQ(dialogs.Shown()[0].result, ui::mrOk);   // by Fechar1, not by closing
}

// Works without the fixture, so no database is adopted and the package cannot be asked for a
// wording. The technical text then has to serve as the message.
TEST(ErroSemBanco, ShowsTheTechnicalTextWhenTheWordingCannotBeAsked)
{
    ui::ScriptedDialogs dialogs;
    ui::DialogsScope scope(dialogs);
    Seen seen;
    watchErrorForm(dialogs, seen);
    std::unique_ptr<TF_Erro> form(ui::CreateForm<TF_Erro>());
    form->Translate(nullptr, std::runtime_error("ORA-03113: end-of-file on communication channel"));
    EXPECT_EQ(seen.memo, QStringList{"ORA-03113: end-of-file on communication channel"});
}

// Abort is the silent exception: it ends the handler without any window, while a DataError goes on
// to the form.
TEST_F(Erro, OnlyNonSilentErrorsOfHandlersReachIt)
{
    ui::application().OnException = [this](const std::exception& e) { form->Translate(nullptr, e); };
    ui::run([] { throw data::Abort(); });
    EXPECT_TRUE(dialogs.Shown().empty());
    ui::run([] { throw data::DataError(QString("Campo obrigatório.")); });
    // The handler holds the fixture's this pointer, so it is removed before the fixture is
    // destroyed.
    ui::application().OnException = nullptr;
    EXPECT_EQ(seen.memo, QStringList{"Campo obrigatório."});
}

// ---- the accounting posting ----

class Contabilizacao : public Erro {
protected:
    // Makes company 3 the session's company, the same one that failedPosting() records under. The
    // clearing routine is copied before it is replaced, because afterwards its name leads to the
    // counting one; that one calls the copy, so the rows really go while the calls are counted.
    Contabilizacao()
    {
        exec("INSERT INTO NORVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, ID_PAIS) VALUES (3, 'Laticínios Serra Ltda', 1)");
        erp::setSessionValue(*conn, "EMPRESA", data::Value(3.0));
        const char* name = "NORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA";
        const data::Routine zera = *conn->routines().find(name);
        replaceRoutine(name, [this, zera](data::RoutineCall& c) {
            ++cleared;
            zera(c);
        });
    }
    // The posting records what it could not post, then fails; its transaction is undone.
    void failedPosting(const QStringList& documents)
    {
        db.StartTransaction();
        for (const QString& doc : documents)
            db.Execute("BEGIN NORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.REGISTRA_INCONSISTENCIA(3, SYSDATE, :1, 'NFE', :2, :3); END;",
                       {data::Value("CHAVE-" + doc), data::Value(doc), data::Value("Conta contábil não encontrada para " + doc)});
        // Undone as a failed posting is, so the form has to list findings that outlive the
        // transaction in which they were recorded.
        db.Rollback();
    }
    // Counts the whole table whatever the company, so 0 means that nothing at all was left behind.
    double rowsLeft() { return scalar("SELECT COUNT(*) FROM NORVA_FIS.INCONSISTENCIA_CONTABILIZACAO").toDouble(); }
    // This error takes Translate() to the list of inconsistencies instead of the error window.
    const data::DatabaseError ctbOnline{"ORA-20900: CTB_ONLINE: lançamento contábil inconsistente", 20900};

    int cleared = 0;
};

TEST_F(Contabilizacao, WithNothingRecordedShowsNothingAndStillClears)
{
    // An empty list is not worth a window, but the clearing routine runs once all the same.
    form->Translate(nullptr, ctbOnline);
    EXPECT_TRUE(dialogs.Shown().empty());
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(rowsLeft(), 0);
}

TEST_F(Contabilizacao, ListsWhatThePostingRecordedThenClearsIt)
{
    failedPosting({"1002", "1001"});
    int listed = 0;
    QString footer;
    // The count and the footer are taken while the list is open, since the rows are gone by the
    // time Translate() returns.
    dialogs.OnModal("F_ProcessarContabilizacaoInconsistencia", [&](ui::Form& f) {
        auto& list = static_cast<TF_ProcessarContabilizacaoInconsistencia&>(f);
        listed = list.Q_Inconsistencia.RecordCount();
        testsupport::grabToPng(f, testsupport::grabPath("F_ProcessarContabilizacaoInconsistencia"));
        footer = list.cxGrid1->FooterText(0);
        list.B_Sair->Click();
    });
    form->Translate(nullptr, ctbOnline);
    EXPECT_EQ(listed, 2);
    EXPECT_EQ(footer, "Total: 2");
    EXPECT_TRUE(seen.memo.isEmpty());   // the error window itself stays away
    EXPECT_EQ(rowsLeft(), 0);

    // The findings are gone from the session too: the next failure lists nothing old.
    listed = 0;
    // With nothing recorded the window stays away and listed keeps its 0. The clearing runs again,
    // so cleared reaches 2, one for each failure.
    form->Translate(nullptr, ctbOnline);
    EXPECT_EQ(listed, 0);
    EXPECT_EQ(cleared, 2);
}

TEST_F(Contabilizacao, TheReportCarriesTheCompanyAndTheDay)
{
    failedPosting({"1001"});
    // Translate() is not used here, so the test itself has the recorded findings written before
    // the query is opened.
    exec("BEGIN NORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA; END;");
    std::unique_ptr<TF_ProcessarContabilizacaoInconsistencia> list(
        ui::CreateForm<TF_ProcessarContabilizacaoInconsistencia>());
    list->Q_Inconsistencia.Open();
    // The findings carry SYSDATE, so the period begins and ends today.
    const QString today = QDate::currentDate().toString("dd/MM/yyyy");
    EXPECT_EQ(list->sEmpresaContabil, "LATICÍNIOS SERRA LTDA");
    EXPECT_EQ(list->sPeriodoContabil, today + " a " + today);

    const platform::report::Document doc = list->Relatorio.Generate();
    ASSERT_EQ(doc.pageCount(), 1);
    QStringList texts = doc.pages[0].texts();
    texts.replaceInStrings("\n", " ");   // the memo wraps
    for (const QString& t : {QString("Relação Inconsistências Contabilização"), QString("LATICÍNIOS SERRA LTDA"),
                             today + " a " + today, QString("1001"), QString("CHAVE-1001"),
                             QString("Conta contábil não encontrada para 1001")})
        EXPECT_TRUE(texts.contains(t)) << t.toStdString();
}

}  // namespace
