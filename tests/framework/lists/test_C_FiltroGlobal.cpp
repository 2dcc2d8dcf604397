// The free-text filter dialog: the SQL it returns, the criteria it refuses, and the values
// its operator buttons compose.

#include "ListsFixture.h"

#include "framework/C_FiltroGlobal.h"

#include "platform/data/Errors.h"

using namespace framework;
namespace ui = platform::ui;
namespace data = platform::data;

namespace {

// The tests compare only this beginning, because the text after it depends on the cause.
const QString kPrefixo = "Erro no filtro!\nVerifique se o CRITÉRIO DE SELEÇÃO não possui erros.\n";

// Holds an open list and a dialog set to the same SELECT. Filtro wraps that text, so a test that
// changes the list's SQL has to change SQL_MAINTABLE along with it.
class FilterDialog : public liststest::ListsFixture {
protected:
    void SetUp() override
    {
        ListsFixture::SetUp();
        list.SQL.SetText(kFornecedores);
        list.Open();
        dlg = ui::CreateForm<TF_FiltroGlobal>();
        dlg->SQL_MAINTABLE = kFornecedores;
    }
    void TearDown() override { dlg->Free(); }

    // Runs the SQL in a query of its own, leaving the list untouched; an error of the database
    // comes out to the caller.
    int rowsOf(const QString& sql)
    {
        data::Query q;
        q.SQL.SetText(sql);
        q.Open();
        return q.RecordCount();
    }
    int suppliers() { return int(scalar("SELECT COUNT(*) FROM NORVA_MAT.FORNECEDOR").toInt64()); }

    data::Query list;
    TF_FiltroGlobal* dlg = nullptr;
};

TEST_F(FilterDialog, BuildsTheWrappedSelect)
{
    const QString base = QString("SELECT * FROM ( ") + kFornecedores + ") X";
    // Typed text and extra condition each get their own parentheses and are joined by AND; an
    // extra of blanks counts as none. In the last case the field with a direction is quoted,
    // \"RAZAO_SOCIAL\" desc, while the plain UF is not.
    const struct {
        const char* memo;
        const char* extra;
        QStringList order;
        QString expected;
        int rows;
    } cases[] = {
        {"", "", {}, base, 5},
        {"UF = 'SP'", " ", {}, base + " where (UF = 'SP')", 2},
        {"UF = 'SP'", "CODIGO_FORNECEDOR > 1", {}, base + " where (UF = 'SP') AND (CODIGO_FORNECEDOR > 1)", 1},
        {"", "UF = 'MG'", {}, base + " where (UF = 'MG')", 1},
        {"EXTRACT(YEAR FROM SYSDATE) >= 2000 AND UF = 'SP'", "", {},
         base + " where (EXTRACT(YEAR FROM SYSDATE) >= 2000 AND UF = 'SP')", 2},
        {"", "", {"UF", "RAZAO_SOCIAL desc"},
         base + "/* Clausula ORDER BY */ order by UF,\"RAZAO_SOCIAL\" desc", 5},
    };
    for (const auto& c : cases) {
        dlg->MemoWhere->SetText(c.memo);
        dlg->CONDICAO_EXTRA = c.extra;
        dlg->ListFieldOrderSelect->clear();
        dlg->ListFieldOrderSelect->addItems(c.order);
        // With true the SQL comes back without a modal dialog; the test that passes false has to
        // supply a handler for one.
        EXPECT_EQ(dlg->Filtro(list, true), c.expected) << c.memo << " / " << c.extra;
        EXPECT_EQ(rowsOf(dlg->ResultCommand), c.rows) << c.memo;
    }
    EXPECT_EQ(dlg->ListFieldOrder->count(), 1);   // the two chosen fields are not offered again
    EXPECT_TRUE(dialogs.Texts().isEmpty());
}

TEST_F(FilterDialog, RefusesAnythingButOneCondition)
{
    // The criterion ends up inside parentheses, so each of these would be more than a condition
    // there or would break out. The second, for instance, closes the parenthesis, adds a UNION and
    // comments out the rest.
    const char* criteria[] = {
        "1=1; DELETE FROM NORVA_MAT.FORNECEDOR",
        "1=1) UNION SELECT 9, 'X', 'Y' FROM DUAL --",
        "UF = 'SP' UNION SELECT 9, 'X', 'Y' FROM DUAL",
        "UF = 'SP' OR CODIGO_FORNECEDOR IN (SELECT CODIGO_FORNECEDOR FROM NORVA_MAT.FORNECEDOR)",
        "UF = 'SP' /* the rest is gone */",
        "UF = 'SP' -- the rest is gone",
        "UF = 'SP",
        "(UF = 'SP'",
        "BEGIN DELETE FROM NORVA_MAT.FORNECEDOR; END",
        "NORVA.PKG_NORVA.SET_EMPRESA(7) IS NULL",
        "UF IN NORVA_MAT.FORNECEDOR",
        "UF IN (VALUES ('SP'))",
    };
    for (const char* c : criteria) {
        // Messages and result are emptied on each turn, so the single message and the empty
        // command below belong to this criterion and not to the one before.
        dialogs.Clear();
        dlg->MemoWhere->SetText(c);
        dlg->ResultCommand.clear();
        EXPECT_THROW(dlg->Filtro(list, true), data::Abort) << c;
        // An assertion that stops the test, because the next line reads element 0.
        ASSERT_EQ(dialogs.Texts().size(), 1) << c;
        EXPECT_TRUE(dialogs.Texts()[0].startsWith(kPrefixo)) << c;
        EXPECT_TRUE(dlg->ResultCommand.isEmpty()) << c;
    }
    dialogs.Clear();
    dlg->MemoWhere->SetText("UF = 'SP'");
    // The typed text is valid this time, so the refusal must come from the extra condition, which
    // is held to the same rule.
    dlg->CONDICAO_EXTRA = "1=1; DROP TABLE NORVA_MAT.FORNECEDOR";
    EXPECT_THROW(dlg->Filtro(list, true), data::Abort);
    EXPECT_EQ(dialogs.Texts().size(), 1);
    // Still five suppliers: none of the DELETE texts above was run.
    EXPECT_EQ(suppliers(), 5);
}

TEST_F(FilterDialog, ACriterionThatDoesNotRunKeepsTheDialogOpen)
{
    // Runs inside the Filtro call below, while the dialog is modal.
    dialogs.OnModal("F_FiltroGlobal", [&](ui::Form&) {
        dlg->MemoWhere->SetText("UF = = 'SP'");
        EXPECT_THROW(dlg->B_OK->Click(), data::Abort);
        // The failed OK leaves the modal result unset, so the dialog is still open and has to be
        // cancelled.
        EXPECT_EQ(dlg->ModalResult(), ui::mrNone);
        dlg->B_Cancela->Click();
    });
    // After the cancel the caller gets the list's text back unwrapped.
    EXPECT_EQ(dlg->Filtro(list, false), QString(kFornecedores));
    ASSERT_EQ(dialogs.Texts().size(), 1);
    EXPECT_TRUE(dialogs.Texts()[0].startsWith(kPrefixo));
    EXPECT_GT(dialogs.Texts()[0].size(), kPrefixo.size());   // the database's own text follows
}

TEST_F(FilterDialog, OperatorButtonsQuoteWhatIsTyped)
{
    list.Close();
    // The date column is the same in all five rows, so a match on it returns the whole list.
    list.SQL.SetText("SELECT CODIGO_FORNECEDOR, RAZAO_SOCIAL, TO_DATE('31/12/2024', 'DD/MM/YYYY') DT "
                     "FROM NORVA_MAT.FORNECEDOR");
    list.Open();
    dlg->SQL_MAINTABLE = list.SQL.Text();
    // Called once before the loop, because the loop picks its field from ListFieldWhere ahead of
    // its own Filtro call.
    dlg->Filtro(list, true);

    // The quoting follows the type of the field: apostrophes are doubled, numbers stay bare,
    // blanks around the text go, and a date typed with slashes becomes a TO_DATE. A row count of
    // -1 means the database must refuse the statement.
    const struct {
        const char* field;
        QStringList answers;
        ui::SpeedButton* button;
        QString appended;
        int rows;
    } cases[] = {
        {"RAZAO_SOCIAL", {"D'AVILA & FILHOS"}, dlg->SpeedButton3, " \"RAZAO_SOCIAL\" = 'D''AVILA & FILHOS'", 1},
        {"CODIGO_FORNECEDOR", {"3"}, dlg->SpeedButton15, " \"CODIGO_FORNECEDOR\" >= 3", 3},
        // Quoted, the text stays one value, which a number column refuses as Oracle does.
        {"CODIGO_FORNECEDOR", {"3 OR 1=1"}, dlg->SpeedButton3, " \"CODIGO_FORNECEDOR\" = '3 OR 1=1'", -1},
        {"RAZAO_SOCIAL", {"  ALFA "}, dlg->SpeedButton11, " \"RAZAO_SOCIAL\" like '%ALFA%'", 2},
        {"RAZAO_SOCIAL", {"D'A"}, dlg->SpeedButton7, " \"RAZAO_SOCIAL\" like 'D''A%'", 1},
        {"DT", {"31/12/2024"}, dlg->SpeedButton3, " \"DT\" = TO_DATE('31/12/2024', 'DD-MM-YYYY')", 5},
        {"CODIGO_FORNECEDOR", {"2", "4"}, dlg->SpeedButton12, " \"CODIGO_FORNECEDOR\" BETWEEN 2 AND 4", 3},
    };
    for (const auto& c : cases) {
        dlg->MemoWhere->SetText("");
        dlg->ListFieldWhere->setCurrentItem(dlg->ListFieldWhere->findItems(c.field, Qt::MatchExactly).value(0));
        // Answers are queued before the click, since the button asks for them while it runs; the
        // BETWEEN button takes two, lower bound first.
        for (const QString& a : c.answers)
            dialogs.AnswerText(a);
        c.button->Click();
        EXPECT_EQ(dlg->MemoWhere->Text(), c.appended) << c.field;
        dlg->Filtro(list, true);
        if (c.rows < 0) {
            try {
                rowsOf(dlg->ResultCommand);
                ADD_FAILURE() << "ran: " << c.appended.toStdString();
            } catch (const data::DatabaseError& e) {
                // 1722 is Oracle's error for an invalid number. It proves that 3 OR 1=1 was
                // compared as one text and not read as a second condition.
                EXPECT_EQ(e.code(), 1722) << e.what();
            }
        } else {
            EXPECT_EQ(rowsOf(dlg->ResultCommand), c.rows) << c.appended.toStdString();
        }
    }
    EXPECT_TRUE(dialogs.Texts().isEmpty());

    // An unreadable date leaves the criterion as it was.
    dlg->MemoWhere->SetText("");
    dlg->ListFieldWhere->setCurrentItem(dlg->ListFieldWhere->findItems("DT", Qt::MatchExactly).value(0));
    // There is no month 13.
    dialogs.AnswerText("31/13/2024");
    EXPECT_THROW(dlg->SpeedButton3->Click(), data::Abort);
    EXPECT_EQ(dlg->MemoWhere->Text(), "");
    EXPECT_EQ(dialogs.Texts(), QStringList({"Data Inválida!\nEstilo válido : DD/MM/AAAA"}));

    // Without a field nothing is composed.
    dialogs.Clear();
    dlg->ListFieldWhere->clearSelection();
    dialogs.AnswerText("X");
    dlg->SpeedButton3->Click();
    EXPECT_EQ(dialogs.Texts(), QStringList({"Selecione um campo disponível!"}));
    // Without a field this button throws, where SpeedButton3 shows a message; neither touches the
    // criterion.
    EXPECT_THROW(dlg->SpeedButton7->Click(), std::runtime_error);
    EXPECT_EQ(dlg->MemoWhere->Text(), "");
}

}  // namespace
