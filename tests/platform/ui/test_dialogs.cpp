#include "platform/ui/ScriptedDialogs.h"

#include "platform/ui/Application.h"

#include <gtest/gtest.h>

using namespace platform::ui;

namespace {

// The scope points at d, so d is declared first and outlives it.
class Scripted : public ::testing::Test {
protected:
    Scripted() : scope(d) {}
    ScriptedDialogs d;
    DialogsScope scope;
};

// The queued mrNo must skip the message and the OK-only box, which offer no choice, and reach the
// third dialog.
TEST_F(Scripted, NoticesNeedNoAnswerAndLeaveTheQueueForTheNextQuestion)
{
    d.Answer(mrNo);
    ShowMessage("Gravado");
    EXPECT_EQ(MessageDlg("Registro inválido", MsgDlgType::Error, mbOK), mrOk);
    EXPECT_EQ(MessageDlg("Deseja excluir registro?", MsgDlgType::Confirmation, mbYesNo), mrNo);
    EXPECT_EQ(d.Texts(), (QStringList{"Gravado", "Registro inválido", "Deseja excluir registro?"}));
    EXPECT_EQ(d.Shown()[1].caption, "Erro");
    EXPECT_EQ(d.Shown()[2].caption, "Confirmação");
    EXPECT_EQ(d.Unanswered(), 0);
    EXPECT_EQ(d.Pending(), 0u);
}

// Cancel is preferred where it is offered, otherwise No, so a forgotten answer cannot confirm a
// deletion.
TEST_F(Scripted, AnUnansweredQuestionGetsItsMostCautiousButtonAndIsCounted)
{
    EXPECT_EQ(MessageDlg("Dados alterados. Deseja gravar o registro?", MsgDlgType::Confirmation, mbYesNoCancel), mrCancel);
    EXPECT_EQ(MessageDlg("Continuar?", MsgDlgType::Confirmation, mbYesNo), mrNo);
    EXPECT_EQ(application().MessageBox("Confirma?", "Atenção", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(d.Unanswered(), 3);
    EXPECT_EQ(d.Shown()[2].caption, "Atenção");
}

TEST_F(Scripted, InputPromptsTakeTextOrCancel)
{
    d.AnswerText("123");
    d.AnswerCancel();
    QString v = "old";
    EXPECT_TRUE(InputQuery("Valor igual a", "Valor", v));
    EXPECT_EQ(v, "123");
    EXPECT_EQ(InputBox("Contendo", "Valor", "default"), "default");   // cancelled: the default
    EXPECT_EQ(InputBox("Iniciado por", "Valor", "x"), "x");           // nothing queued
    EXPECT_EQ(d.Unanswered(), 1);
    EXPECT_EQ(d.Shown()[0].caption, "Valor igual a");
}

// One queue serves different kinds of dialog, so the answers must be queued in the order the
// dialogs open: files, save name, folder, print.
TEST_F(Scripted, FileFolderPrintAndClipboard)
{
    d.AnswerFiles({"/tmp/a.xml", "/tmp/b.xml"});
    d.AnswerText("/tmp/out.xls");
    d.AnswerCancel();
    d.Answer(mrOk);
    d.PrintResult.PrinterName = "Epson";
    d.PrintResult.Copies = 2;

    FileDialogOptions o;
    o.MultiSelect = true;
    QStringList files;
    ASSERT_TRUE(dialogs().OpenFile(o, files));
    EXPECT_EQ(files, (QStringList{"/tmp/a.xml", "/tmp/b.xml"}));
    QString saved;
    ASSERT_TRUE(dialogs().SaveFile(o, saved));
    EXPECT_EQ(saved, "/tmp/out.xls");
    QString folder = "/home";
    EXPECT_FALSE(dialogs().SelectFolder("Pasta", folder));
    EXPECT_EQ(folder, "/home");
    PrintDialogOptions p;
    ASSERT_TRUE(dialogs().Print(p));
    EXPECT_EQ(p.PrinterName, "Epson");
    EXPECT_EQ(p.Copies, 2);

    dialogs().SetClipboardText("chave 3524");
    EXPECT_EQ(dialogs().ClipboardText(), "chave 3524");
}

// Scopes nest like a stack: leaving the inner one brings back outer, not the dialogs active before
// both.
TEST(Dialogs, ScopeRestoresThePreviousDialogs)
{
    Dialogs* before = &dialogs();
    {
        ScriptedDialogs outer;
        DialogsScope a(outer);
        {
            ScriptedDialogs inner;
            DialogsScope b(inner);
            EXPECT_EQ(&dialogs(), &inner);
        }
        EXPECT_EQ(&dialogs(), &outer);
    }
    EXPECT_EQ(&dialogs(), before);
}

// Labels and patterns alternate between bars. Qt wants the patterns in parentheses, separated by
// spaces, and the pairs joined by ";;".
TEST(Dialogs, FiltersOfTheFormLibraryBecomeQtFilters)
{
    EXPECT_EQ(qtFileFilter("Arquivos XML|*.xml|Todos|*.*"), "Arquivos XML (*.xml);;Todos (*.*)");
    EXPECT_EQ(qtFileFilter("Planilhas|*.xls;*.xlsx"), "Planilhas (*.xls *.xlsx)");
    EXPECT_EQ(qtFileFilter(""), "");
}

}  // namespace
