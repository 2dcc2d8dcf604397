/*
 * Drives the data-bound controls against an in-memory dataset, from the opening of the dataset to
 * the text or value that ends up in the field. A control is tied to a DataSource and a field name,
 * then the test scrolls, types, clicks or cancels and checks both sides: what the control shows
 * and what the field or row holds. Writing goes through the dataset's states: a keystroke enters
 * Edit, leaving the control or posting writes the text, and Cancel brings the old value back.
 * Controls are bound before the dataset opens, and the form has to be shown and active before
 * focus and key checks mean anything.
 */
#include "MemoryDataSet.h"
#include "UiTest.h"

#include "platform/data/DataSource.h"
#include "platform/data/DocumentText.h"
#include "platform/data/Errors.h"
#include "platform/data/Field.h"
#include "platform/ui/Application.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/Form.h"
#include "platform/ui/ScriptedDialogs.h"

#include <QApplication>
#include <QRadioButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace platform::ui;
using platform::data::DataSetState;
using platform::data::DataSource;
using platform::data::Value;

namespace {

// The order of the members matters. The scope refers to the dialogs, so it is declared after them
// and destroyed before them, and q and ds are references to objects the form owns, so they are
// valid just as long as the form is.
class DataControls : public ::testing::Test {
protected:
    DataControls()
        : scope(dialogs),
          form(nullptr, "F_Dados"),
          q(form.Own<uitest::MemoryDataSet>("Q_Produto", uitest::productColumns(), uitest::productRows())),
          ds(form.Own<DataSource>("DS_Produto", &q)),
          box(new QVBoxLayout(&form))
    {
        // The handler captures this and collects messages, so a test can tell an error that was
        // reported here from one thrown to the caller.
        application().OnException = [this](const std::exception& e) { errors << e.what(); };
        other = add<Edit>("EdtOutro");
    }
    // The handler is removed before the members go. The errors list is declared last and so
    // destroyed first, and an error raised while the form is torn down would otherwise be appended
    // to a dead list.
    ~DataControls() override { application().OnException = nullptr; }

    // Creates a control as a child of the form and puts it in the layout. The binding is compiled
    // in just for types derived from DataControl, so the same helper also builds a plain Edit,
    // which leaves the field argument unused.
    template <class T>
    T* add(const QString& name, const QString& field = {})
    {
        auto* w = new T(&form, name);
        if constexpr (std::is_base_of_v<DataControl, T>) {
            w->SetDataSource(&ds);
            w->SetDataField(field);
        }
        box->addWidget(w);
        return w;
    }
    // Call this after the controls are bound. A failed ASSERT in a helper returns from the helper
    // alone, so the dataset then stays closed while the test body goes on.
    void open()
    {
        ASSERT_TRUE(uitest::showActive(form));
        q.Open();
    }
    // The field is looked up again at each call, so no test has to hold a reference across a Close
    // and a new Open.
    platform::data::Field& field(const char* name) { return q.FieldByName(name); }

    ScriptedDialogs dialogs;
    DialogsScope scope;
    Form form;
    uitest::MemoryDataSet& q;
    DataSource& ds;
    QVBoxLayout* box;
    Edit* other;
    QStringList errors;
};

// The edit is refreshed by four different causes here: opening or closing, moving to another row,
// a change made to the field by code, and a cancel. Nothing touches the control directly.
TEST_F(DataControls, EditFollowsScrollsFieldChangesAndCancel)
{
    auto* e = add<DBEdit>("DBEdit1", "NOME");
    EXPECT_EQ(e->text(), "");           // closed dataset: nothing to show
    open();
    EXPECT_EQ(e->text(), "Alcatra");
    q.Next();
    EXPECT_EQ(e->text(), "Bisteca");
    q.Edit();
    // The change is still in the record being edited when the edit shows it. No Post is needed for
    // the display to follow, and the Cancel below can therefore take it back.
    field("NOME").SetAsString("Bisteca suína");
    EXPECT_EQ(e->text(), "Bisteca suína");
    q.Cancel();
    EXPECT_EQ(e->text(), "Bisteca");
    q.Close();
    EXPECT_EQ(e->text(), "");
}

TEST_F(DataControls, TypingEntersEditAndTheTextIsWrittenWhenTheFocusLeaves)
{
    auto* e = add<DBEdit>("DBEdit1", "NOME");
    open();
    form.SetActiveControl(e);
    // The caret goes to the end without selecting, so the keys are appended to "Alcatra" and do
    // not replace it.
    e->end(false);
    QTest::keyClicks(e, " fina");
    EXPECT_EQ(q.State(), DataSetState::Edit);
    EXPECT_EQ(field("NOME").AsString(), "Alcatra");   // not yet written
    form.SetActiveControl(other);
    EXPECT_EQ(field("NOME").AsString(), "Alcatra fina");
    EXPECT_EQ(e->text(), "Alcatra fina");
}

// Real Tab keys are used here, where other tests call SetActiveControl. The error then arises
// inside Qt's event handling, with no caller to catch it, and must arrive at the application's
// handler while the focus returns to the refused edit.
TEST_F(DataControls, TabbingAwayAsAUserWritesTheTextOrKeepsTheFocusOnARefusal)
{
    auto* nome = add<DBEdit>("DBEdit1", "NOME");
    auto* valor = add<DBEdit>("DBEdit2", "VALOR");
    open();
    nome->setFocus();
    nome->selectAll();
    QTest::keyClicks(nome, "Cupim");
    QTest::keyClick(nome, Qt::Key_Tab);   // Qt moves the focus; the form notices
    EXPECT_EQ(QApplication::focusWidget(), valor);
    EXPECT_EQ(field("NOME").AsString(), "Cupim");

    valor->selectAll();
    // "dez" cannot be converted to a number, so the Tab below must leave VALOR at 10.5 and the
    // focus where it was.
    QTest::keyClicks(valor, "dez");
    QTest::keyClick(valor, Qt::Key_Tab);
    EXPECT_EQ(errors.size(), 1);          // the conversion error reached the handler
    EXPECT_EQ(QApplication::focusWidget(), valor);
    EXPECT_EQ(field("VALOR").AsFloat(), 10.5);
}

// Post has to collect the pending text from the focused control before it stores the row. Without
// that step the row would be saved with the old name.
TEST_F(DataControls, APostWritesTheTextStillBeingTyped)
{
    auto* e = add<DBEdit>("DBEdit1", "NOME");
    // A second control on the same field shows that the written value is passed on to the others.
    auto* memo = add<DBMemo>("DBMemo1", "NOME");
    open();
    form.SetActiveControl(e);
    e->selectAll();
    QTest::keyClicks(e, "Picanha");
    q.Post();   // the focus never left the edit
    EXPECT_EQ(q.State(), DataSetState::Browse);
    EXPECT_EQ(field("NOME").AsString(), "Picanha");
    // Reads the stored row 0 and not the current record, which proves that the text got through to
    // the data behind the dataset.
    EXPECT_EQ(q.RowValue(0, 1).toString(), "Picanha");
    EXPECT_EQ(memo->toPlainText(), "Picanha");   // the other control follows

    form.SetActiveControl(memo);
    memo->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo, "!");
    EXPECT_EQ(q.State(), DataSetState::Edit);
    q.Post();
    EXPECT_EQ(field("NOME").AsString(), "Picanha!");
}

// Three separate locks are covered: AutoEdit switched off at the source, a read-only dataset, and
// the control's own read-only flag.
TEST_F(DataControls, WithoutAutoEditOrOnAReadOnlyDataSetTypingChangesNothing)
{
    auto* e = add<DBEdit>("DBEdit1", "NOME");
    open();
    ds.AutoEdit = false;
    form.SetActiveControl(e);
    QTest::keyClicks(e, "x");
    EXPECT_EQ(q.State(), DataSetState::Browse);
    EXPECT_EQ(e->text(), "Alcatra");

    q.Close();
    // The flag is changed while the dataset is closed, and the control picks up the new state when
    // it opens again.
    q.ReadOnly = true;
    q.Open();
    EXPECT_TRUE(e->isReadOnly());
    q.Close();
    q.ReadOnly = false;
    q.Open();
    EXPECT_FALSE(e->isReadOnly());
    // The dataset is writable at this point, so the control's own flag must be enough to make it
    // read-only.
    e->SetReadOnly(true);
    EXPECT_TRUE(e->isReadOnly());
}

// The first key asks the dataset to enter Edit, BeforeEdit throws Abort, and the dataset stays in
// Browse. Abort means give up without a message, so neither the error handler nor a dialog may see
// it, and the typed "x" must disappear.
TEST_F(DataControls, AnAbortedEditRevertsTheTypingSilently)
{
    auto* e = add<DBEdit>("DBEdit1", "NOME");
    open();
    q.BeforeEdit = [](platform::data::DataSet&) { throw platform::data::Abort(); };
    form.SetActiveControl(e);
    QTest::keyClicks(e, "x");
    EXPECT_EQ(q.State(), DataSetState::Browse);
    EXPECT_EQ(e->text(), "Alcatra");
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_TRUE(dialogs.Shown().empty());
}

// When code moves the focus, the conversion error passes through SetActiveControl to the caller.
// The wrong text stays in the edit so the user can correct it, and the field keeps its 10.5.
TEST_F(DataControls, ARefusedTextKeepsTheFocusInTheEdit)
{
    auto* e = add<DBEdit>("DBEdit1", "VALOR");
    open();
    form.SetActiveControl(e);
    e->selectAll();
    QTest::keyClicks(e, "abc");
    EXPECT_THROW(form.SetActiveControl(other), platform::data::DataError);
    EXPECT_EQ(form.ActiveControl(), e);
    EXPECT_EQ(e->text(), "abc");
    EXPECT_EQ(field("VALOR").AsFloat(), 10.5);
}

TEST_F(DataControls, DisplayFormatWhenShownEditTextWhileFocused)
{
    auto* e = add<DBEdit>("DBEdit1", "VALOR");
    // The setup is registered before the dataset opens, so the format is in place when the edit
    // first shows the value.
    q.SetFieldSetup("VALOR", [](platform::data::Field& f) { f.DisplayFormat = "R$ ,0.00"; });
    open();
    const QString shown = field("VALOR").DisplayText(), typed = field("VALOR").Text();
    // Guards the test itself: if both texts were the same, the checks below would pass even if the
    // edit did not switch between them.
    ASSERT_NE(shown, typed);
    EXPECT_EQ(e->text(), shown);
    form.SetActiveControl(e);
    EXPECT_EQ(e->text(), typed);
    form.SetActiveControl(other);
    EXPECT_EQ(e->text(), shown);
}

// The mask is applied on the way to the screen and removed on the way back. The stored
// 12345678000190 appears as 12.345.678/0001-90, and typing fourteen digits stores those digits
// without dots, slash or dash.
TEST_F(DataControls, TheFieldsEditMaskShowsLiteralsAndStoresWithout)
{
    auto* e = add<DBEdit>("DBEdit1", "NOME");
    q.SetFieldSetup("NOME", [](platform::data::Field& f) { f.EditMask = "99.999.999/9999-99;0;_"; });
    open();
    q.Edit();
    field("NOME").SetAsString("12345678000190");
    EXPECT_EQ(e->text(), "12.345.678/0001-90");
    form.SetActiveControl(e);
    e->selectAll();
    // The keys hold no punctuation. The mask supplies it, so the typed digits land in the
    // positions between the literals.
    QTest::keyClicks(e, "98765432000110");
    form.SetActiveControl(other);
    EXPECT_EQ(field("NOME").AsString(), "98765432000110");
}

// A masked edit over no value shows nothing, whether the column is null, empty or blank.
TEST_F(DataControls, AMaskedEditOverABlankValueShowsNoLiterals)
{
    auto* e = add<DBEdit>("DBEdit1", "NOME");
    q.SetFieldSetup("NOME", [](platform::data::Field& f) { f.EditMask = "99.999.999/9999-99;0;_"; });
    open();
    // An empty text, one space and a run of spaces must look the same, as a column padded with
    // blanks is no more a value than an empty one.
    for (const char* blank : {"", " ", "              "}) {
        q.Edit();
        field("NOME").SetAsString(QString::fromLatin1(blank));
        q.Post();
        // Trimming accepts leftover blanks, but a dot, slash or dash from the mask would still
        // fail the check.
        EXPECT_EQ(e->text().trimmed(), QString()) << '"' << blank << '"';
    }
    q.Edit();
    // Clear makes the field null, which is a different state from the empty string stored in the
    // loop.
    field("NOME").Clear();
    q.Post();
    EXPECT_EQ(e->text().trimmed(), QString());
}

// A document is shown punctuated by its length and typed as its digits: a CPF typed over a
// CNPJ is not cut to the CNPJ's positions, and what is stored stays digits.
TEST_F(DataControls, ADocumentIsShownPunctuatedByItsLengthAndTypedAsDigits)
{
    auto* e = add<DBEdit>("DBEdit1", "NOME");
    q.SetFieldSetup("NOME", platform::data::showAsCnpjCpf);
    open();
    struct Caso {
        const char* guardado;
        const char* mostrado;
    };
    // Fourteen digits get the CNPJ form and eleven the CPF form. Three digits fit neither and stay
    // as they are, a text that is already punctuated is not punctuated twice, and eleven letters
    // show that length alone does not decide.
    const Caso casos[] = {
        {"12345678000190", "12.345.678/0001-90"}, {"52998224725", "529.982.247-25"},
        {"123", "123"}, {"12.345.678/0001-90", "12.345.678/0001-90"}, {"ABCDEFGHIJK", "ABCDEFGHIJK"},
    };
    for (const Caso& c : casos) {
        q.Edit();
        field("NOME").SetAsString(c.guardado);
        q.Post();
        EXPECT_EQ(e->text(), c.mostrado) << c.guardado;
    }
    form.SetActiveControl(e);
    e->selectAll();
    // Eleven digits are typed where the previous text was "ABCDEFGHIJK". The field receives the
    // bare digits, and the punctuation comes back when the focus leaves.
    QTest::keyClicks(e, "52998224725");
    form.SetActiveControl(other);
    EXPECT_EQ(field("NOME").AsString(), "52998224725");
    EXPECT_EQ(e->text(), "529.982.247-25");
    // The 44 digits are cut into groups of 2, 4, 14, 2, 3, 9, 9 and 1, with the group of fourteen
    // punctuated as a CNPJ. The ten digits in the next check are too few for that and come back
    // unchanged.
    EXPECT_EQ(platform::data::accessKeyText("35240312345678000195550010000001231000001234"),
              "35-2403-12.345.678/0001-95-55-001-000000123-100000123-4");
    EXPECT_EQ(platform::data::accessKeyText("3524031234"), "3524031234");
}

// Field to box: a value in the checked list ticks it, while "N" and null do not. Box to field: a
// click enters Edit and writes at once, without waiting for the focus to leave.
TEST_F(DataControls, CheckBoxMapsItsValuesBothWays)
{
    auto* c = add<DBCheckBox>("CkAtivo", "ATIVO");
    // The semicolon separates alternatives. Either "S" or "s" reads as checked, and the first one,
    // "S", is what a click writes.
    c->ValueChecked = "S;s";
    c->ValueUnchecked = "N";
    int clicks = 0;
    c->OnClick = [&](QObject*) { ++clicks; };
    open();
    EXPECT_TRUE(c->isChecked());
    q.Next();
    EXPECT_FALSE(c->isChecked());
    EXPECT_GE(clicks, 2);   // the state followed the rows, and the handler with it
    // The click is aimed near the left edge at half height, where the box is drawn, because the
    // middle of a wide control may be empty space.
    QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(5, c->height() / 2));
    EXPECT_EQ(q.State(), DataSetState::Edit);
    EXPECT_EQ(field("ATIVO").AsString(), "S");
    q.Edit();
    field("ATIVO").SetAsString("s");   // an alternative checked value
    EXPECT_TRUE(c->isChecked());
    field("ATIVO").Clear();
    EXPECT_FALSE(c->isChecked());
}

// Items and Values run in parallel by index: choosing item 1, "Suínos", writes "2", which the
// numeric field reads as 2.0. Going back, the field's 1.0 selects item 0.
TEST_F(DataControls, RadioGroupWritesTheChosenItemsValue)
{
    auto* r = add<DBRadioGroup>("RgGrupo", "GRUPO");
    r->SetItems({"Bovinos", "Suínos"});
    r->Values = {"1", "2"};
    open();
    EXPECT_EQ(r->ItemIndex(), 0);
    q.Last();
    EXPECT_EQ(r->ItemIndex(), 1);
    q.First();
    // The click writes to the field immediately, so Cancel has an edit to undo and must move the
    // mark back too.
    r->Button(1)->click();
    EXPECT_EQ(field("GRUPO").AsFloat(), 2.0);
    EXPECT_EQ(r->Value(), "2");
    q.Cancel();
    EXPECT_EQ(r->ItemIndex(), 0);
    // Read-only, a click neither edits nor changes the field, and the group stays enabled.
    r->SetReadOnly(true);
    r->Button(1)->click();
    EXPECT_EQ(q.State(), DataSetState::Browse);
    EXPECT_EQ(r->ItemIndex(), 0);
    EXPECT_EQ(field("GRUPO").AsFloat(), 1.0);
    EXPECT_TRUE(r->isEnabled());
}

TEST_F(DataControls, ComboBoxShowsAndWritesItsText)
{
    auto* c = add<DBComboBox>("CbAtivo", "ATIVO");
    c->SetItems({"S", "N"});
    open();
    EXPECT_EQ(c->currentText(), "S");
    q.Next();
    EXPECT_EQ(c->currentIndex(), 1);
    // Emitting the signal does not change the combo's current index, which is still 1, so the
    // control must take the value from the index it is handed: item 0, "S".
    emit c->activated(0);   // what a pick in the list does
    EXPECT_EQ(field("ATIVO").AsString(), "S");
}

// Two datasets are involved: the product row holds the key, and the groups dataset translates it
// to a text. Key 1 shows "Bovinos", and picking item 1 writes key 2 to the product.
TEST_F(DataControls, LookupComboShowsTheListFieldWritesTheKeyAndMovesTheList)
{
    uitest::MemoryDataSet groups({uitest::column("GRUPO", platform::data::FieldType::Float),
                                  uitest::column("DESCRICAO", platform::data::FieldType::String, 30)},
                                 {{1.0, "Bovinos"}, {2.0, "Suínos"}});
    DataSource groupSource(&groups);
    auto* c = add<DBLookupComboBox>("Combo_Grupo", "GRUPO");
    c->SetListSource(&groupSource);
    c->SetKeyField("GRUPO");
    c->SetListField("DESCRICAO");
    groups.Open();
    open();
    EXPECT_EQ(c->currentText(), "Bovinos");
    emit c->activated(1);
    EXPECT_EQ(field("GRUPO").AsFloat(), 2.0);
    EXPECT_EQ(groups.CurrentRow(), 1);   // picking a key makes its row current
    q.Cancel();
    EXPECT_EQ(c->currentText(), "Bovinos");

    // Without a data field the key is set by code and moves the list.
    DBLookupComboBox free(&form, "Combo_Empresa");
    free.SetListSource(&groupSource);
    free.SetKeyField("GRUPO");
    free.SetListField("DESCRICAO");
    free.SetKeyValue(Value(1.0));
    EXPECT_EQ(free.currentText(), "Bovinos");
    EXPECT_EQ(groups.CurrentRow(), 0);
    // Both combos let go of the source before it is destroyed. This matters most for c, which
    // belongs to the form and outlives the local groupSource.
    c->SetListSource(nullptr);
    free.SetListSource(nullptr);
}

TEST_F(DataControls, LabelShowsTheDisplayText)
{
    auto* t = add<DBText>("LblValor", "VALOR");
    q.SetFieldSetup("VALOR", [](platform::data::Field& f) { f.DisplayFormat = "0.00"; });
    open();
    EXPECT_EQ(t->text(), field("VALOR").DisplayText());
    q.Last();
    EXPECT_EQ(t->text(), "");   // a null value shows nothing
}

}  // namespace

namespace {

// A row with a date and a number for the grid library's editors.
class EditorControls : public ::testing::Test {
protected:
    // The first row has both values and the second has two nulls, so a test reaches the empty case
    // with one Next. Editors are bound and the form shown before the dataset opens.
    EditorControls()
        : form(nullptr, "F_Editores"),
          q(form.Own<uitest::MemoryDataSet>(
              "Q_Titulo",
              std::vector<platform::data::ColumnInfo>{uitest::column("VENCIMENTO", platform::data::FieldType::DateTime),
                                                      uitest::column("VALOR", platform::data::FieldType::Float)},
              std::vector<std::vector<Value>>{{Value(QDateTime(QDate(2026, 3, 5), QTime(10, 30))), Value(10.5)},
                                              {Value(), Value()}})),
          ds(form.Own<DataSource>("DS_Titulo", &q)),
          box(new QVBoxLayout(&form))
    {
        date = new DBDateEdit(&form, "cxDBDateEdit1");
        calc = new DBCalcEdit(&form, "cxDBCalcEdit1");
        other = new Edit(&form, "EdtOutro");
        date->SetDataSource(&ds);
        date->SetDataField("VENCIMENTO");
        calc->SetDataSource(&ds);
        calc->SetDataField("VALOR");
        for (QWidget* w : {static_cast<QWidget*>(date), static_cast<QWidget*>(calc), static_cast<QWidget*>(other)})
            box->addWidget(w);
        // EXPECT is used because a fatal ASSERT contains a return statement that a constructor
        // does not accept.
        EXPECT_TRUE(uitest::showActive(form));
        q.Open();
    }
    // Types a text into an editor and leaves it, as a user does.
    void type(QLineEdit* e, const QString& text)
    {
        // Leaving the editor at the end is what writes the text, so a caller can check the field
        // right after this helper. The old content is deleted first, so the keys start from an
        // empty editor.
        form.SetActiveControl(e);
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, text);
        form.SetActiveControl(other);
    }

    Form form;
    uitest::MemoryDataSet& q;
    DataSource& ds;
    QVBoxLayout* box;
    DBDateEdit* date;
    DBCalcEdit* calc;
    Edit* other;
};

// The editor handles just the date part. Typing 28022027 over 05/03/2026 10:30 gives 28/02/2027
// with 10:30 kept, while on the null row there is no time to keep and the result is midnight.
TEST_F(EditorControls, DateEditorShowsAndWritesTheDateKeepingItsTime)
{
    EXPECT_EQ(date->text(), "05/03/2026");
    type(date, "28022027");
    EXPECT_EQ(q.FieldByName("VENCIMENTO").AsDateTime(), QDateTime(QDate(2027, 2, 28), QTime(10, 30)));
    q.Next();
    EXPECT_EQ(date->Date(), QDate());
    type(date, "01012026");
    EXPECT_EQ(q.FieldByName("VENCIMENTO").AsDateTime(), QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    // Cleared text clears the field.
    form.SetActiveControl(date);
    date->selectAll();
    QTest::keyClick(date, Qt::Key_Delete);
    form.SetActiveControl(other);
    EXPECT_TRUE(q.FieldByName("VENCIMENTO").IsNull());
}

TEST_F(EditorControls, DateEditorRefusesATextThatIsNoDate)
{
    form.SetActiveControl(date);
    date->selectAll();
    QTest::keyClick(date, Qt::Key_Delete);
    QTest::keyClicks(date, "31022026");
    // 31 February has the right number of digits but is no date. Committing directly lets the
    // exception come straight to the test, and the field must still hold its old date and time.
    EXPECT_THROW(date->commitEdit(), platform::data::ConversionError);
    EXPECT_EQ(q.FieldByName("VENCIMENTO").AsDateTime(), QDateTime(QDate(2026, 3, 5), QTime(10, 30)));
}

TEST_F(EditorControls, CalculatorEditorWritesTheResultOfWhatIsTyped)
{
    type(calc, "12,5");
    EXPECT_DOUBLE_EQ(q.FieldByName("VALOR").AsFloat(), 12.5);
    type(calc, "10+2*3");
    EXPECT_DOUBLE_EQ(q.FieldByName("VALOR").AsFloat(), 16.0);
    form.SetActiveControl(calc);
    // The expression is not remembered: 10+2*3 was stored as 16, and editing starts again from
    // that number.
    EXPECT_EQ(calc->text(), "16");   // edited as the plain number
    form.SetActiveControl(other);

    // The sums cover comma and point as decimal sign, surrounding blanks, a minus before a number
    // or a parenthesis, and grouping from the left: 1-2-3 is (1-2)-3 = -4, not 1-(2-3) = 2.
    const struct {
        const char* text;
        double value;
    } sums[] = {{"(1,5 + 2,5) / 2", 2.0}, {"-3 * -(2)", 6.0}, {" 7 ", 7.0}, {"0.25*4", 1.0}, {"1-2-3", -4.0}};
    for (const auto& s : sums) EXPECT_DOUBLE_EQ(DBCalcEdit::Evaluate(s.text), s.value) << s.text;
    // Malformed input must end in a ConversionError and not in a partial result: "1+" may not give
    // 1, and "4/0" may not give infinity. The long run of open parentheses covers deep nesting.
    for (const char* bad : {"", "1+", "2*(3", "1,2,3", "abc", "4/0", "1)", "((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((1"})
        EXPECT_THROW(DBCalcEdit::Evaluate(bad), platform::data::ConversionError) << bad;
}

}  // namespace
