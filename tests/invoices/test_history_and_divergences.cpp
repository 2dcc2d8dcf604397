// The change history of an invoice, the list of its divergences and the justification
// with which they are written off.

#include "ListFixture.h"

#include "invoices/U_Consulta_Divergencia_Baixar.h"
#include "invoices/U_Consulta_Divergencia_Detalhe.h"
#include "invoices/U_HistoricoAlteracaoNFEntrada.h"

#include "platform/ui/Application.h"
#include "platform/ui/Color.h"
#include "platform/ui/ScriptedDialogs.h"

#include <QHeaderView>
#include <QPlainTextEdit>
#include <QTest>

using namespace invoicetest;
namespace ui = platform::ui;

namespace {

// Drives the change-history form, the divergence list and the justification dialog through their
// own controls, against rows the tests insert themselves. A test creates a form, sets its key or
// parameter and gives it to showModal with a callback that acts while the form is up. The callback
// copies what it sees into the test's locals, because showModal frees the form before the closing
// checks run. Exceptions that reach the application's handler are collected in errors, and the
// message boxes shown are read back from dialogs.
class HistoryAndDivergences : public testsupport::ErpFixture {
protected:
    HistoryAndDivergences()
    {
        // The handler captures this, so the destructor has to clear it; otherwise the application
        // would go on calling into a fixture that no longer exists.
        ui::application().OnException = [this](const std::exception& e) { errors << QString::fromUtf8(e.what()); };
    }
    ~HistoryAndDivergences() override { ui::application().OnException = nullptr; }

    // Inserts one history row for the invoice note. The table name and the old value are fixed,
    // since the tests look only at user, field, date and new value. The day is a plain number, so
    // a caller orders its rows simply by choosing larger or smaller values.
    void history(double note, int id, const char* user, const char* field, double day, const QString& after)
    {
        exec("INSERT INTO NORVA_MAT.HISTORICO_ALTERACAO_NF_ENTRADA (ID_HISTORICO_ALTERACAO, SEQUENCIAL_NOTA_ENTRADA, "
             "DATA, USUARIO, NOME_TABELA, NOME_CAMPO, VALOR_ANTERIOR, VALOR_NOVO) VALUES (:1, :2, :3, :4, 'NOTA_ENTRADA', :5, 'x', :6)",
             {id, note, data::DateTime{day}, user, field, after});
    }

    ui::ScriptedDialogs dialogs;
    // Declared after dialogs, so it is destroyed before the object it refers to.
    ui::DialogsScope scope{dialogs};
    QStringList errors;
};

// Shows a form modally through the scripted dialogs, acting on it meanwhile; frees it.
template <class F>
int showModal(F* form, std::function<void(F&)> act)
{
    // Works only while the dialogs in force are the scripted ones, which the fixture's scope
    // member provides.
    auto* d = dynamic_cast<ui::ScriptedDialogs*>(&ui::dialogs());
    // The callback is registered under the form's name and must be in place before ShowModal. It
    // holds act by reference, which is enough because ShowModal returns before act goes out of
    // scope.
    d->OnModal(form->Name(), [&](ui::Form& f) { act(static_cast<F&>(f)); });
    const int result = form->ShowModal();
    // The modal result is taken before this; afterwards the caller's pointer is dangling and must
    // not be used again.
    form->Free();
    return result;
}

}  // namespace

TEST_F(HistoryAndDivergences, TheHistoryShowsTheInvoicesChangesInOrderAndSortsByATitle)
{
    // Longer than the 255 characters expected below, so that the cut can be seen.
    const QString longValue(300, QChar('9'));
    // Inserted first but dated a day later than the next row, so insertion order and date order
    // differ.
    history(7, 1, "MARIA.SOUZA", "VALOR_TOTAL", 45002.5, longValue);
    history(7, 2, "CARLOS.LIMA", "SERIE", 45001.5, "2");
    history(8, 3, "NORVA$ADMIN", "SERIE", 45000.0, "3");   // another invoice

    std::vector<QString> users, afterSort;
    int valueLength = 0;
    auto* form = ui::CreateForm<invoices::TF_HistoricoAlteracaoNFEntrada>(nullptr);
    form->SetSequencialNota(7);
    showModal<invoices::TF_HistoricoAlteracaoNFEntrada>(form, [&](auto& h) {
        users = column<QString>(h.Q_Historico, "USUARIO");
        // By date the last row is the one of MARIA.SOUZA, which holds the long value.
        h.Q_Historico.Last();
        valueLength = h.Q_Historico.FieldByName("VALOR_NOVO").AsString().size();
        QHeaderView* header = h.DBGrid1->horizontalHeader();
        // Mouse events of a header go to its viewport. The point lies five pixels inside the left
        // edge of section 3, and sectionViewportPosition allows for horizontal scrolling.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(3) + 5, 5));
        afterSort = column<QString>(h.Q_Historico, "NOME_CAMPO");
    });
    EXPECT_EQ(users, (std::vector<QString>{"CARLOS.LIMA", "MARIA.SOUZA"}));   // by date
    EXPECT_EQ(valueLength, 255);
    EXPECT_EQ(afterSort, (std::vector<QString>{"SERIE", "VALOR_TOTAL"}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(HistoryAndDivergences, AnInvoiceWithoutHistoryShowsAnEmptyGrid)
{
    history(8, 3, "NORVA$ADMIN", "SERIE", 45000.0, "3");
    // The starting values are ones the checks reject, so the test also fails if the callback never
    // runs.
    int rows = -1;
    bool active = false;
    auto* form = ui::CreateForm<invoices::TF_HistoricoAlteracaoNFEntrada>(nullptr);
    form->SetSequencialNota(7);
    showModal<invoices::TF_HistoricoAlteracaoNFEntrada>(form, [&](auto& h) {
        active = h.Q_Historico.Active();
        rows = h.DBGrid1->model()->rowCount();
    });
    EXPECT_TRUE(active);
    EXPECT_EQ(rows, 0);
}

TEST_F(HistoryAndDivergences, DivergencesAreRedUnlessTheyAreObservationsAndTheCurrentRowIsHighlighted)
{
    const std::tuple<int, const char*, const char*> rows[] = {
        {1, "P", "Preço unitário da nota diverge do preço da ordem de compra"},
        {2, "O", "Nota lançada sem ordem de compra vinculada"},
        {3, "Q", "Quantidade recebida diverge da quantidade da ordem de compra"}};
    for (const auto& [id, tipo, texto] : rows)
        exec("INSERT INTO NORVA_MAT.NOTA_ENTRADA_DIVERGENCIA (ID_NOTA_ENTRADA_DIVERGENCIA, SEQUENCIAL_NOTA_ENTRADA, TIPO, "
             "DESCRICAO, VALOR_A, VALOR_B) VALUES (:1, 7, :2, :3, '12,50', '11,90')",
             {id, tipo, texto});

    std::vector<std::pair<QString, ui::Color>> colors;
    ui::Color current{}, currentBack{};
    bool gridFocused = false;
    QString popupText;
    int popupWidth = 0;
    auto* form = ui::CreateForm<invoices::TF_Consulta_Divergencia_Detalhe>(nullptr);
    // The test binds the invoice and opens this query itself before showing the form, unlike the
    // history form, which only receives its key.
    form->Q_Compra.ParamByName("SEQUENCIAL_NOTA_ENTRADA").SetAsFloat(7);
    form->Q_Compra.Open();
    showModal<invoices::TF_Consulta_Divergencia_Detalhe>(form, [&](auto& d) {
        gridFocused = d.ActiveControl() == &d.grdDivergencias->Table();
        data::Query& q = d.Q_Compra;
        // The loop below runs up to FetchedCount, so all rows have to be fetched first.
        q.FetchAll();
        for (int row = 0; row < q.FetchedCount(); ++row) {
            // A cell description is filled by hand and passed to the grid's drawing handler, which
            // writes the colours into it. The rule is checked without painting or reading pixels.
            ui::CellPaint cell;
            cell.DataSet = &q;
            cell.Row = row;
            cell.CurrentRow = row == q.CurrentRow();
            d.grdDivergencias->OnCustomDrawCell(cell);
            // The highlighted row is kept apart because its colours replace those of its type.
            // Here it is the P row, so colors receives only O and Q.
            if (cell.CurrentRow) {
                current = cell.FontColor;
                currentBack = cell.Background;
            } else {
                colors.emplace_back(q.RowValue(row, q.FieldByName("TIPO").Index()).toString(), cell.FontColor);
            }
        }
        // The occurrence opens in full in a read-only pop-up.
        d.grdDivergencias->Table().SetSelectedIndex(1);
        d.MostraOcorrencia();
        // Inside a lambda a failed ASSERT leaves only the lambda; the checks after showModal still
        // run, on the starting values.
        ASSERT_NE(d.PopupOcorrencia(), nullptr);
        auto* memo = d.PopupOcorrencia()->template findChild<QPlainTextEdit*>();
        popupText = memo->toPlainText();
        popupWidth = d.PopupOcorrencia()->width();
        EXPECT_TRUE(memo->isReadOnly());
    });
    EXPECT_TRUE(gridFocused);
    EXPECT_EQ(current, ui::clWhite);
    EXPECT_EQ(currentBack, ui::Color{0x6A240A});
    EXPECT_EQ(colors, (std::vector<std::pair<QString, ui::Color>>{{"O", ui::clBlack}, {"Q", ui::clRed}}));
    EXPECT_EQ(popupText, "Preço unitário da nota diverge do preço da ordem de compra");
    EXPECT_EQ(popupWidth, 643);
}

TEST_F(HistoryAndDivergences, TheJustificationRefusesOnlyAnEmptyText)
{
    // One text typed into the memo, the modal result it must lead to and the messages it must
    // raise.
    struct Case {
        const char* typed;
        int result;
        QStringList messages;
    };
    const Case cases[] = {
        {"", ui::mrCancel, {"Justificativa inválida !"}},   // stays open; closed by the window afterwards
        {"   ", ui::mrOk, {}},
        {"Preco acordado com o comprador", ui::mrOk, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Drops the messages of the case before, so that Texts() holds just those of this one.
        dialogs.Clear();
        bool stayedOpen = false;
        QString read;
        auto* form = ui::CreateForm<invoices::TF_Consulta_Divergencia_Baixar>(nullptr);
        const int result = showModal<invoices::TF_Consulta_Divergencia_Baixar>(form, [&](auto& j) {
            QTest::keyClicks(j.Memo1, c.typed);
            ui::run([&] { j.B_OK->Click(); });
            // A refusal leaves the modal result at mrNone. The empty text takes this path, and the
            // cursor must then be back in the memo.
            stayedOpen = j.ModalResult() == ui::mrNone;
            if (stayedOpen) {
                EXPECT_EQ(j.ActiveControl(), j.Memo1);
            }
            read = j.Memo1->Text();
        });
        EXPECT_EQ(result, c.result);
        // Three blanks count as a text: the case expects mrOk and no message, so the check does
        // not trim.
        EXPECT_EQ(stayedOpen, c.result != ui::mrOk);
        EXPECT_EQ(read, c.typed);
        EXPECT_EQ(dialogs.Texts(), c.messages);
    }
}

TEST_F(HistoryAndDivergences, TheJustificationTakesAtMost250CharactersAndCancelsWithEsc)
{
    QString kept;
    auto* form = ui::CreateForm<invoices::TF_Consulta_Divergencia_Baixar>(nullptr);
    const int result = showModal<invoices::TF_Consulta_Divergencia_Baixar>(form, [&](auto& j) {
        j.activateWindow();
        // The window has to be active before the memo is given the focus and receives Esc.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&j));
        j.SetActiveControl(j.Memo1);
        // 260 characters are typed and 250 fit: the 240 a's and the first 10 b's. The change of
        // letter shows that the end is cut and not the beginning.
        QTest::keyClicks(j.Memo1, QString(240, QChar('a')) + QString(20, QChar('b')));
        // Read before Esc, which closes the form.
        kept = j.Memo1->Text();
        QTest::keyClick(j.Memo1, Qt::Key_Escape);
    });
    EXPECT_EQ(kept, QString(240, QChar('a')) + QString(10, QChar('b')));
    EXPECT_EQ(result, ui::mrCancel);

    // showModal has freed the first form, so the button needs a new one.
    form = ui::CreateForm<invoices::TF_Consulta_Divergencia_Baixar>(nullptr);
    EXPECT_EQ(showModal<invoices::TF_Consulta_Divergencia_Baixar>(form, [](auto& j) {
                  // Some text is typed first, to show that the cancel button returns mrCancel even
                  // when the justification is filled in.
                  QTest::keyClicks(j.Memo1, "texto");
                  j.B_Cancela->Click();
              }),
              ui::mrCancel);
}
