// The item form's batches: each row written as it is posted, a row that would take the
// batches past the item's quantity refused before it is written, a validity date that is not
// in the future refused, a purchase-order batch tied to the item and released again, a delete
// that reaches the database at once, and the checks of the form's closing.

#include "DetailFixture.h"

#include "erp/seed/SeedGado.h"
#include "framework/C_PesquisaGlobal.h"
#include "invoices/U_NotasEntradaDetalhe.h"
#include "invoices/U_NotasEntradaDetalheItem.h"

#include "platform/data/Errors.h"
#include "platform/ui/Application.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ScriptedDialogs.h"

#include <QAbstractItemModel>

#include <functional>

namespace {

namespace data = platform::data;
namespace ui = platform::ui;
using invoices::TF_NotasEntradaDetalhe;
using invoices::TF_NotasEntradaDetalheItem;
using invoicetest::kToday;

// Drives the item form on the one seeded item that is meant for batches. Tests prepare rows by
// SQL, act through inItem(), and then read the tables again, so they check what was stored and not
// just what the form shows.
class Batches : public invoicetest::DetailFixture {
public:
    using DetailFixture::exec;
    Batches()
    {
        item = erp::itemLoteDemo(*conn);
        // EXPECT and not ASSERT, because a fatal assertion returns from its function and cannot be
        // used in a constructor.
        EXPECT_GT(item, 0);
        // The list is positioned by invoice, so the item's invoice is looked up first.
        const double nota = number("SELECT SEQUENCIAL_NOTA_ENTRADA FROM NORVA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = :1", {item});
        EXPECT_TRUE(moveTo([nota](data::Query& n) { return n.FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsFloat() == nota; }));
        detail->DBEdit_ChaveAcessoNFe->setEnabled(false);
        // The limit for the sum of the batches; tests express their quantities relative to it and
        // so do not depend on the seeded number.
        quantidade = number("SELECT QUANTIDADE_UND FROM NORVA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = :1", {item});
        produto = number("SELECT SEQUENCIAL_PRODUTO FROM NORVA_VEN.PRODUTO WHERE CODIGO_MATERIAL = 204");
        // Batch that belongs to a purchase-order item. number() turns null into 0, so a test that
        // needs this batch first checks that the value is above 0.
        pedido = number("SELECT ID_LOTE_VALIDADE FROM NORVA_MAT.LOTE_VALIDADE WHERE ID_ITEM_COMPRA = 1");
    }

    // Dereferences the global form pointer, so call it from within the item form's modal handler.
    TF_NotasEntradaDetalheItem& form() { return *invoices::F_NotasEntradaDetalheItem; }

    // The item form open on the batch item, on its batch tab; `act` runs in it.
    void inItem(const std::function<void(TF_NotasEntradaDetalheItem&)>& act)
    {
        // Two handlers are nested: AlteraRegistro shows the detail, whose handler clicks the
        // modify button, which shows the item form, whose handler runs act. A fatal assertion
        // inside a handler leaves just that handler, so the flag is checked at the end to catch an
        // item form that never appeared.
        bool shown = false;
        dialogs.OnModal("F_NotasEntradaDetalhe", [&](ui::Form&) {
            detail->DBEdit_ChaveAcessoNFe->setEnabled(false);
            ASSERT_TRUE(detail->Q_Item_Entrada.Locate("SEQUENCIAL_ITEM_ENTRADA", {item}));
            dialogs.OnModal("F_NotasEntradaDetalheItem", [&](ui::Form&) {
                shown = true;
                TF_NotasEntradaDetalheItem& f = form();
                EXPECT_TRUE(f.TabLoteValidade->TabVisible());
                f.PageControl1->SetActivePage(f.TabLoteValidade);
                // The change handler is called explicitly after the page is set, so the tab's
                // entry logic runs before act.
                f.PageControl1Change(f.PageControl1);
                act(f);
                // The open edit is dropped first, then the cached changes, so the item itself is
                // left as it was. Batches that were already written stay in the database, which
                // the tests rely on.
                detail->Q_Item_Entrada.Cancel();
                detail->Q_Item_Entrada.CancelUpdates();
            });
            // An Abort that leaves the click is accepted, since the item form is closed here
            // without saving.
            try {
                detail->b_modifica_item->Click();
            } catch (const data::Abort&) {
            }
            detail->Cancela();
        });
        detail->AlteraRegistro(nota());
        ASSERT_TRUE(shown);
    }
    bool post(data::Query& q)
    {
        // Only Abort counts as a refusal; another exception passes through and fails the test. A
        // refused row stays unposted, so the caller has to cancel it.
        try {
            q.Post();
            return true;
        } catch (const data::Abort&) {
            return false;
        }
    }
    // The batch in edit state with these values.
    void edita(data::Query& lote, double qtde, const QDate& validade, const char* numero = "LF-1")
    {
        // Fills quantity, date and factory number together, so that a refusal can be put down to
        // the one value the test made wrong. Nothing is posted here.
        lote.Edit();
        lote.FieldByName("QUANTIDADE").SetAsFloat(qtde);
        lote.FieldByName("DATA_VALIDADE").SetAsDate(validade);
        lote.FieldByName("NUMERO_LOTE_FABRICA").SetAsString(numero);
    }
    // The item is bound as the sole parameter, so the statement must use :1 and nothing else.
    double stored(const char* sql) { return number(sql, {item}); }
    // A sum over no rows is null and becomes 0, so this cannot tell a missing batch from one
    // without quantity; rows() can.
    double total() { return stored("SELECT NVL(SUM(QUANTIDADE), 0) FROM NORVA_MAT.LOTE_VALIDADE WHERE SEQUENCIAL_ITEM_ENTRADA = :1"); }
    double rows() { return stored("SELECT COUNT(*) FROM NORVA_MAT.LOTE_VALIDADE WHERE SEQUENCIAL_ITEM_ENTRADA = :1"); }

    double item = 0, quantidade = 0, produto = 0, pedido = 0;
};

TEST_F(Batches, EnteringTheTabOfAnItemWithoutBatchesGeneratesOneAndShowsTheFamilysColumns)
{
    // With no batch beforehand, the single row found later must come from entering the tab.
    ASSERT_EQ(rows(), 0);
    inItem([&](TF_NotasEntradaDetalheItem& f) {
        EXPECT_EQ(f.Q_LoteValidade.RecordCount(), 1);
        EXPECT_EQ(f.LoteValidadeCompra, 1);
        EXPECT_TRUE(f.DBGrid2->Columns()[7].Visible);
        EXPECT_TRUE(f.DBGrid2->Columns()[8].Visible);
        EXPECT_TRUE(f.b_ModificaLote->isEnabled());
        // Only the validity date is written for an invoice of origin "R"; the others write all.
        EXPECT_TRUE(f.Upd_LoteValidade.ModifySQL.Text().contains("QUANTIDADE = :QUANTIDADE"));
    });
    // The generated row survives although inItem() cancelled the item's edit, so it was written on
    // its own and not together with the item.
    EXPECT_EQ(rows(), 1);
    EXPECT_FALSE(db.InTransaction());
}

TEST_F(Batches, ABatchSumIsCheckedAgainstTheItemsQuantity)
{
    // With an item quantity of 100, a batch of 100 posts and the form may close; 99 posts but
    // closing is refused, as 99 is not 100; 101 is refused at the post, the stored sum stays 0,
    // and closing is refused as well.
    struct Case {
        const char* what;
        double delta;      // against the item's quantity
        bool written;
        bool closes;
    };
    const Case cases[] = {
        {"equal", 0, true, true},
        {"below", -1, true, false},
        {"above", 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.Clear();
        // Removes the previous case's batch, so the tab generates a new one and the sums do not
        // add up across cases.
        exec("DELETE FROM NORVA_MAT.LOTE_VALIDADE WHERE SEQUENCIAL_ITEM_ENTRADA = :1", {item});
        bool posted = false, closes = false;
        inItem([&](TF_NotasEntradaDetalheItem& f) {
            ASSERT_FALSE(f.Q_LoteValidade.IsEmpty());
            edita(f.Q_LoteValidade, quantidade + c.delta, QDate::currentDate().addDays(400));
            posted = post(f.Q_LoteValidade);
            // Takes the refused values out of the row, so that VerificaLotes judges the batch as
            // it stood before the edit.
            if (!posted) f.Q_LoteValidade.Cancel();
            closes = f.VerificaLotes();
        });
        EXPECT_EQ(posted, c.written);
        EXPECT_DOUBLE_EQ(total(), c.written ? quantidade + c.delta : 0);
        EXPECT_EQ(closes, c.closes);
        const QStringList texts = dialogs.Texts();
        // In the "above" case both messages appear: the post's comes first and the closing's last,
        // hence front here and back below.
        if (!c.written) {
            ASSERT_FALSE(texts.isEmpty());
            EXPECT_EQ(texts.front(), "Quantidade do Lote não pode ser maior que a Quantidade da Nota !");
        }
        if (!c.closes) {
            ASSERT_FALSE(texts.isEmpty());
            EXPECT_EQ(texts.back(), "Quantidade da Nota divergente da Quantidade do Lote!");
        } else {
            EXPECT_TRUE(texts.isEmpty()) << texts.join("\n").toStdString();
        }
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

TEST_F(Batches, AValidityDateMustLieInTheFuture)
{
    const QDate hoje = QDate::currentDate();
    // Yesterday and today are both refused, which fixes the boundary: the first valid date is
    // tomorrow.
    for (const QDate& validade : {hoje.addDays(-1), hoje}) {
        SCOPED_TRACE(validade.toString().toStdString());
        dialogs.Clear();
        bool posted = true;
        inItem([&](TF_NotasEntradaDetalheItem& f) {
            // The quantity equals the item's, so the date is the only ground for a refusal.
            edita(f.Q_LoteValidade, quantidade, validade);
            posted = post(f.Q_LoteValidade);
            f.Q_LoteValidade.Cancel();
        });
        EXPECT_FALSE(posted);
        ASSERT_FALSE(dialogs.Texts().isEmpty());
        EXPECT_EQ(dialogs.Texts().front(), "Data de Validade tem que ser maior que a Data Atual !");
        // The row generated on entering the tab is still there, but without a quantity, so the sum
        // is 0.
        EXPECT_DOUBLE_EQ(total(), 0);
    }
}

TEST_F(Batches, APurchaseOrderBatchIsTiedToTheItemAndReleasedAgain)
{
    ASSERT_GT(pedido, 0);
    // The item's own batch already makes its quantity, so that the item saves.
    exec("INSERT INTO NORVA_MAT.LOTE_VALIDADE (ID_LOTE_VALIDADE, SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_PRODUTO, QUANTIDADE, "
         "DATA_VALIDADE, NUMERO_LOTE_FABRICA) VALUES (NORVA_MAT.SQ_LOTE_VALIDADE.NEXTVAL, :1, :2, :3, :4, 'LF-PROPRIO')",
         {item, produto, quantidade, QDate::currentDate().addDays(300)});
    std::vector<QString> searched;
    // Plays the clerk in the search window: it selects the purchase batch and closes with OK. The
    // statement's text is kept for the check after the form has closed.
    dialogs.OnModal("F_PesquisaGlobal", [&](ui::Form& f) {
        auto& busca = static_cast<framework::TF_PesquisaGlobal&>(f);
        searched.push_back(busca.Query.SQL.Text());
        ASSERT_TRUE(busca.Query.Locate("Nº Lote", {pedido}));
        f.SetModalResult(ui::mrOk);
    });
    inItem([&](TF_NotasEntradaDetalheItem& f) {
        detail->Q_Item_Entrada.Edit();
        // Through the grid's menu, as a clerk does (Ins and Ctrl+Del).
        ASSERT_TRUE(f.PopupMenu3->IsShortCut(ui::shortCut("Ins")));
        // The flag must be down again once the insertion has finished.
        EXPECT_FALSE(f.ClickAdiciona);
        EXPECT_TRUE(f.Q_LoteValidade.Locate("ID_LOTE_VALIDADE", {pedido}));
        // The link is already in the database while the item is still being edited.
        EXPECT_EQ(number("SELECT SEQUENCIAL_ITEM_ENTRADA FROM NORVA_MAT.LOTE_VALIDADE WHERE ID_LOTE_VALIDADE = :1", {pedido}), item);
        // Released, not deleted.
        dialogs.Answer(ui::mrYes);
        ASSERT_TRUE(f.PopupMenu3->IsShortCut(ui::shortCut("Ctrl+Del")));
        EXPECT_FALSE(f.Q_LoteValidade.Locate("ID_LOTE_VALIDADE", {pedido}));
    });
    // Exactly one search: adding opened it, and releasing the batch did not open another.
    ASSERT_EQ(searched.size(), 1u) << dialogs.Texts().join("\n").toStdString();
    EXPECT_TRUE(searched.front().contains("clausula_in")) << searched.front().toStdString();
    // scalar() is used because number() would report a null link as 0. Together with the count
    // below it shows that the link was cleared and the row kept.
    EXPECT_TRUE(scalar("SELECT SEQUENCIAL_ITEM_ENTRADA FROM NORVA_MAT.LOTE_VALIDADE WHERE ID_LOTE_VALIDADE = :1", {pedido}).isNull());
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_MAT.LOTE_VALIDADE WHERE ID_LOTE_VALIDADE = :1", {pedido}), 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

TEST_F(Batches, ADeletedBatchIsGoneWithoutAnyOtherChange)
{
    exec("INSERT INTO NORVA_MAT.LOTE_VALIDADE (ID_LOTE_VALIDADE, SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_PRODUTO, QUANTIDADE, "
         "DATA_VALIDADE, NUMERO_LOTE_FABRICA) VALUES (NORVA_MAT.SQ_LOTE_VALIDADE.NEXTVAL, :1, :2, 1, :3, 'LF-APAGAR')",
         {item, produto, QDate::currentDate().addDays(300)});
    ASSERT_EQ(rows(), 1);
    inItem([&](TF_NotasEntradaDetalheItem& f) {
        ASSERT_EQ(f.Q_LoteValidade.RecordCount(), 1);
        // The answer is queued before the click, since the question is asked and answered during
        // it.
        dialogs.Answer(ui::mrYes);
        f.PopupMenu3->FindItem("Exclui2")->Click();
        // No cached change is left, so the delete has already been applied; the cancelling at the
        // end of inItem() cannot bring the row back.
        EXPECT_FALSE(f.Q_LoteValidade.UpdatesPending());
    });
    EXPECT_EQ(rows(), 0);
    EXPECT_FALSE(db.InTransaction());
}

TEST_F(Batches, ClosingRemovesTheItemsEmptyBatches)
{
    exec("INSERT INTO NORVA_MAT.LOTE_VALIDADE (ID_LOTE_VALIDADE, SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_PRODUTO, QUANTIDADE, "
         "DATA_VALIDADE, NUMERO_LOTE_FABRICA) VALUES (NORVA_MAT.SQ_LOTE_VALIDADE.NEXTVAL, :1, :2, :3, :4, 'LF-CHEIO')",
         {item, produto, quantidade, QDate::currentDate().addDays(300)});
    // A batch with quantity 0 next to one that already covers the whole item.
    exec("INSERT INTO NORVA_MAT.LOTE_VALIDADE (ID_LOTE_VALIDADE, SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_PRODUTO, QUANTIDADE) "
         "VALUES (NORVA_MAT.SQ_LOTE_VALIDADE.NEXTVAL, :1, :2, 0)", {item, produto});
    bool closes = false;
    inItem([&](TF_NotasEntradaDetalheItem& f) { closes = f.VerificaLotes(); });
    EXPECT_TRUE(closes);
    // The sum is the same with or without the empty batch, so it is the row count that proves the
    // removal.
    EXPECT_EQ(rows(), 1);
    EXPECT_DOUBLE_EQ(total(), quantidade);
}

TEST_F(Batches, AnInvoiceCancelledOrATransferShowsNoBatchTab)
{
    for (const char* caso : {"C", "transfer"}) {
        SCOPED_TRACE(caso);
        bool shown = false;
        dialogs.OnModal("F_NotasEntradaDetalhe", [&](ui::Form&) {
            detail->DBEdit_ChaveAcessoNFe->setEnabled(false);
            // The change is made on the open invoice record, before the item form is opened,
            // because the form decides about its tab from that state.
            if (QString(caso) == "C") nota().FieldByName("SITUACAO").SetAsString("C");
            else nota().FieldByName("TRANSFERENCIA").SetAsFloat(1);
            ASSERT_TRUE(detail->Q_Item_Entrada.Locate("SEQUENCIAL_ITEM_ENTRADA", {item}));
            dialogs.OnModal("F_NotasEntradaDetalheItem", [&](ui::Form&) {
                shown = true;
                EXPECT_FALSE(form().TabLoteValidade->TabVisible());
                // The item has no batches here, yet the closing check passes: without the tab the
                // sum is not held against the item's quantity.
                EXPECT_TRUE(form().VerificaLotes());
            });
            try {
                detail->b_modifica_item->Click();
            } catch (const data::Abort&) {
            }
            detail->Cancela();
        });
        detail->AlteraRegistro(nota());
        EXPECT_TRUE(shown);
    }
}

}  // namespace

namespace {

TEST_F(Batches, LeavingTheValidityColumnOfACompleteRowPostsIt)
{
    const QString validade = QDate::currentDate().addDays(365).toString("dd/MM/yyyy");
    inItem([&](TF_NotasEntradaDetalheItem& f) {
        // Columns are addressed by position: 4 takes the quantity, 5 the validity date and 6 the
        // factory's batch number.
        QAbstractItemModel* m = f.DBGrid2->model();
        ASSERT_TRUE(m);
        ASSERT_GT(m->rowCount(), 0);
        f.DBGrid2->setCurrentIndex(m->index(0, 6));
        EXPECT_TRUE(m->setData(m->index(0, 6), "LF-GRADE"));
        // Typed as a user would, with a decimal comma and three places: 12.5 becomes "12,500".
        EXPECT_TRUE(m->setData(m->index(0, 4), QString::number(quantidade, 'f', 3).replace('.', ',')));
        EXPECT_TRUE(m->setData(m->index(0, 5), validade));
        f.DBGrid2->setCurrentIndex(m->index(0, 5));
        // Sitting on the date column does not post yet; the move to another column two lines below
        // does, and the state goes from Edit to Browse.
        EXPECT_EQ(f.Q_LoteValidade.State(), data::DataSetState::Edit);
        f.DBGrid2->setCurrentIndex(m->index(0, 6));
        EXPECT_EQ(f.Q_LoteValidade.State(), data::DataSetState::Browse);
        EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join("\n").toStdString();
    });
    EXPECT_DOUBLE_EQ(total(), quantidade);
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_MAT.LOTE_VALIDADE WHERE NUMERO_LOTE_FABRICA = 'LF-GRADE'"), 1);
}

}  // namespace
