// "Comprovantes": the delivery receipt's pages of 13 items, its totals and receipt text on the
// last page, the slaughter pages after them, the signature footer, the selection check, the
// stub list, and the choice dialog that says what to print.

#include "EnvioNFeFixture.h"

#include "erp/seed/SeedExpedicao.h"
#include "framework/U_Preview.h"
#include "platform/data/Field.h"
#include "platform/report/ReportViewer.h"
#include "printing/U_eDoc_Impressao_Comprovantes.h"

#include <QRegularExpression>

namespace {

using platform::data::Value;

// Each test drives the real forms through imprime, whose modal handlers tick the rows, answer the
// choice dialog and copy the preview's texts into previews. That vector is indexed by preview,
// then page, then text. It grows with each run, so a test that prints more than once has to clear
// it in between.
class Comprovantes : public edoctest::EnvioNFeFixture {
protected:
    // Opens the romaneio tab of romaneio 504, ticks the notes and presses "Comprovantes";
    // the dialog answers with `escolha` (null: cancelled).
    void imprime(const std::vector<int>& ids, std::function<void(printing::TF_eDoc_Impressao_Comprovantes&)> escolha)
    {
        // The handlers are registered before the form opens, because the dialogs appear nested
        // inside one another while gerenciarRomaneio is still running. With a null escolha the
        // handler returns without pressing a button, which is how a test closes the dialog with no
        // choice made.
        dialogs.OnModal("F_eDoc_Impressao_Comprovantes", [escolha](platform::ui::Form& f) {
            auto& d = dynamic_cast<printing::TF_eDoc_Impressao_Comprovantes&>(f);
            if (escolha) escolha(d);
        });
        // The texts are copied out as plain strings while the preview is open. A preview without a
        // document adds no entry, so previews.size() counts only the ones that had something to
        // show.
        dialogs.OnModal("F_Preview", [this](platform::ui::Form& f) {
            if (auto* p = dynamic_cast<framework::TF_Preview*>(&f))
                if (const auto* doc = p->ppViewer1->document()) {
                    std::vector<QStringList> paginas;
                    for (const auto& pg : doc->pages) paginas.push_back(pg.texts());
                    previews.push_back(paginas);
                }
        });
        bool shown = false;
        dialogs.OnModal("F_eDoc_Nativo", [&](platform::ui::Form&) {
            shown = true;
            platform::data::Query& q = form->Q_Romaneio;
            // Rows whose note is not in ids keep the SEL they came with, and an id that is missing
            // from the romaneio is passed over without a failure.
            for (q.First(); !q.Eof(); q.Next())
                if (std::find(ids.begin(), ids.end(), q.FieldByName("ID_NOTA_FISCAL").AsInteger()) != ids.end()) {
                    q.Edit();
                    q.FieldByName("SEL").SetAsInteger(1);
                    q.Post();
                }
            // The click has to happen inside this handler, while the modal form is open; the
            // choice dialog and the preview then run before it returns.
            form->btnComprovante->Click();
        });
        // Key 14 is emptied first so that a number left by an earlier imprime in the same test
        // cannot stand beside this romaneio.
        U_NORVA::LimpaClausulaIn(14);
        U_NORVA::InsereClausulaIn(14, erp::kExpedicaoRomaneio);
        form->gerenciarRomaneio();
        // Catches a manager that never opened. A fatal assertion in a helper leaves only the
        // helper, so the tests still check previews.size() themselves before reading front().
        ASSERT_TRUE(shown);
    }
    // Sets both boxes explicitly because the dialog opens with both ticked; leaving one alone
    // would print that document too.
    static void visualiza(printing::TF_eDoc_Impressao_Comprovantes& d, bool entrega, bool canhotos)
    {
        d.cbxComprovanteEntrega->SetChecked(entrega);
        d.cbxRelacaoCanhotos->SetChecked(canhotos);
        d.B_Visualiza->Click();
    }
    // Counts item lines by product code. The pattern is anchored at both ends, so a longer text
    // that merely contains a code does not count, while a code printed twice counts twice.
    static int itens(const QStringList& textos)
    {
        static const QRegularExpression codigo(QStringLiteral("^CARNE-\\d\\d$"));
        int n = 0;
        for (const QString& t : textos) n += codigo.match(t).hasMatch() ? 1 : 0;
        return n;
    }
    // Matches a whole text, not a part of one: "27" is not found in "CARNE-27". For texts whose
    // ending varies, comeca compares only the beginning.
    static bool tem(const QStringList& textos, const QString& t) { return textos.contains(t); }
    static bool comeca(const QStringList& textos, const QString& t)
    {
        for (const QString& x : textos)
            if (x.startsWith(t)) return true;
        return false;
    }
    // The due dates of the note's two titles, in days from today.
    void vencimentos(int primeiro, int segundo)
    {
        // TRUNC drops the time of day, so 0 means due today and a negative number means already
        // overdue.
        for (const auto& [titulo, dias] : {std::pair{"10952/1", primeiro}, std::pair{"10952/2", segundo}})
            exec("UPDATE NORVA_FIN.TITULO_RECEBER SET DATA_VENCIMENTO = TRUNC(SYSDATE) + :1 WHERE NUMERO_TITULO = :2",
                 {Value(dias), Value(titulo)});
    }
    std::vector<std::vector<QStringList>> previews;
};

TEST_F(Comprovantes, ANoteOf27ItemsPrintsThreePagesOf13And1WithTheTotalsOnTheLast)
{
    vencimentos(30, 60);
    imprime({erp::kComprovanteNota}, [](auto& d) { visualiza(d, true, false); });
    ASSERT_EQ(previews.size(), 1u) << dialogs.Texts().join('|').toStdString() << errors.join('|').toStdString();
    const auto& p = previews.front();
    // Three receipt pages and the slaughter page after them.
    ASSERT_EQ(p.size(), 4u);
    // 27 items at 13 a page: 13 + 13 = 26, which leaves one for the third page.
    const int esperados[] = {13, 13, 1};
    const double total = number("SELECT VALOR_TOTAL FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {Value(erp::kComprovanteNota)});
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(itens(p[i]), esperados[i]) << p[i].join('|').toStdString();
        EXPECT_TRUE(tem(p[i], QStringLiteral("Página %1 de 3").arg(i + 1))) << p[i].join('|').toStdString();
        const bool ultima = i == 2;
        EXPECT_TRUE(tem(p[i], QStringLiteral("Emitente: FRIGORÍFICO NORVA LTDA - MATRIZ  CNPJ: 11.222.333/0001-81")))
            << p[i].join('|').toStdString();
        EXPECT_TRUE(tem(p[i], QStringLiteral("Cliente: INDUSTRIA DE EMBALAGENS SUL LTDA  CNPJ/CPF: 33.444.555/0001-63")));
        // Comparing with ultima checks both directions at once: the total must be on page 3 and
        // must be absent from pages 1 and 2, where the dotted text stands instead.
        EXPECT_EQ(tem(p[i], platform::data::formatFloat(QStringLiteral("#,0.00"), total)), ultima);
        EXPECT_EQ(tem(p[i], QStringLiteral("...............")), !ultima);
        EXPECT_EQ(tem(p[i], QStringLiteral("27")), ultima);
        // The titles once, after the last item; the signature footer on each receipt page. Both
        // titles fall due later: the products are received, no amount is.
        EXPECT_EQ(tem(p[i], QStringLiteral("10952/1")) && tem(p[i], QStringLiteral("10952/2")), ultima);
        EXPECT_TRUE(tem(p[i], QStringLiteral("Recebi(emos) os produtos constantes deste comprovante."))) << p[i].join('|').toStdString();
        EXPECT_FALSE(comeca(p[i], QStringLiteral("Recebemos de")));
    }
    // The first code of each page shows that no item is lost or repeated at a break: page 2 starts
    // at 13 + 1 = 14 and page 3 at 26 + 1 = 27.
    EXPECT_TRUE(tem(p[0], QStringLiteral("CARNE-01")) && tem(p[1], QStringLiteral("CARNE-14")) && tem(p[2], QStringLiteral("CARNE-27")));
    // Item 2 is sold by the box: 2 volumes x 12,00; its ICMS-ST of 3,45 is in the note's total, shown apart.
    EXPECT_TRUE(tem(p[0], QStringLiteral("24,00"))) << p[0].join('|').toStdString();
    // 27,45 would be 24,00 + 3,45, that is, the tax added into the item's own amount.
    EXPECT_FALSE(tem(p[0], QStringLiteral("27,45")));
    EXPECT_TRUE(tem(p[2], QStringLiteral("ICMS ST incluído: 3,45"))) << p[2].join('|').toStdString();
    EXPECT_TRUE(tem(p[3], QStringLiteral("MEIA CARCACA BOVINA")) && tem(p[3], QStringLiteral("4.623,92")))
        << p[3].join('|').toStdString();
    EXPECT_FALSE(comeca(p[3], QStringLiteral("Recebi(emos)")));
    // The order of the printed note is the one the slaughter rows were read for.
    EXPECT_EQ(number("SELECT COUNT(DISTINCT NUMERO) FROM NORVA.CLAUSULA_IN WHERE CHAVE = 13"), 1.0);
}

// The amount is acknowledged as received only when no title of the note falls due after the
// delivery day; the customer's CNPJ masked.
TEST_F(Comprovantes, AnAmountIsAcknowledgedOnlyWhenNothingOfItFallsDueLater)
{
    const double total = number("SELECT VALOR_TOTAL FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {Value(erp::kComprovanteNota)});
    const QString recibo = QStringLiteral("Recebemos de INDUSTRIA DE EMBALAGENS SUL LTDA (33.444.555/0001-63) a importância de R$ ") +
                           platform::data::formatFloat(QStringLiteral("#,0.00"), total);
    // The first title stays ten days overdue, so the second alone decides. The boundary lies
    // between 0 and 1: a title due today still counts as received, one due tomorrow does not.
    const struct {
        int dias;   // the second title's due date, from today
        bool importancia;
    } casos[] = {{-10, true}, {0, true}, {1, false}, {30, false}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.dias);
        vencimentos(-10, c.dias);
        // Without this the second case would find two previews and fail the size check.
        previews.clear();
        imprime({erp::kComprovanteNota}, [](auto& d) { visualiza(d, true, false); });
        ASSERT_EQ(previews.size(), 1u);
        const auto& p = previews.front();
        ASSERT_GE(p.size(), 3u);
        EXPECT_EQ(tem(p[2], recibo), c.importancia) << p[2].join('|').toStdString();
        const QString rodape = c.importancia ? QStringLiteral("Recebi(emos) os produtos e a importância constantes deste comprovante.")
                                             : QStringLiteral("Recebi(emos) os produtos constantes deste comprovante.");
        // The footer's wording changes on all three receipt pages, whereas the receipt text is
        // looked for only on the third.
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(tem(p[i], rodape)) << i;
    }
}

TEST_F(Comprovantes, WithoutSlaughterRowsTheLastFooterFollowsThePaymentReceiptSetting)
{
    // With no slaughter rows the third receipt page ends the document, giving 3 pages instead of
    // 4. Only that page's footer depends on the setting; the first page keeps its footer with
    // either value.
    exec("DELETE FROM NORVA_PEC.RASTREABILIDADE_PEDIDO");
    for (int recibo : {1, 0}) {
        SCOPED_TRACE(recibo);
        exec("UPDATE NORVA_VEN.PARAMETROS SET IMPRIME_RECIBO_PGTO_ENTREGA = :1 WHERE CODIGO_EMPRESA = 1", {Value(recibo)});
        previews.clear();
        imprime({erp::kComprovanteNota}, [](auto& d) { visualiza(d, true, false); });
        ASSERT_EQ(previews.size(), 1u);
        const auto& p = previews.front();
        ASSERT_EQ(p.size(), 3u);
        EXPECT_TRUE(comeca(p[0], QStringLiteral("Recebi(emos)")));
        EXPECT_EQ(comeca(p[2], QStringLiteral("Recebi(emos)")), recibo == 1);
    }
}

// Runs the same selection twice. First, one note that may not be printed blocks the other as well,
// before the choice dialog opens; then the category set on that note lets both through. The flag
// dialogo needs no reset, since the first half has proved it still false.
TEST_F(Comprovantes, ANoteInTypingRefusesTheWholeSelectionUnlessItsCategoryIssuesDocumentsWithoutFiscalValue)
{
    bool dialogo = false;
    imprime({erp::kComprovanteNota, erp::kExpedicaoNota}, [&](auto& d) {
        dialogo = true;
        visualiza(d, true, false);
    });
    EXPECT_FALSE(dialogo);
    EXPECT_TRUE(previews.empty());
    EXPECT_TRUE(dialogs.Texts().join('|').contains(
        QStringLiteral("Os Documentos 10951 não serão impressos pois não se encontram Autorizados, Cancelados ou Denegados!")))
        << dialogs.Texts().join('|').toStdString();

    exec("INSERT INTO NORVA_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, GERA_DOC_SEM_VALIDADE_FISCAL) "
         "VALUES (995801, 'ROMANEIO SEM VALOR FISCAL', 1)");
    exec("UPDATE NORVA_MAT.NOTA_SAIDA SET SEQUENCIAL_CATEGORIA_PEDIDO = 995801 WHERE ID_NOTA_FISCAL = :1", {Value(erp::kExpedicaoNota)});
    dialogs.Clear();
    imprime({erp::kComprovanteNota, erp::kExpedicaoNota}, [&](auto& d) {
        dialogo = true;
        visualiza(d, true, false);
    });
    EXPECT_TRUE(dialogo);
    ASSERT_EQ(previews.size(), 1u);
    // The 27-item note's three pages, the one-item note's one, the slaughter page.
    EXPECT_EQ(previews.front().size(), 5u);
}

TEST_F(Comprovantes, TheStubListListsTheSelectedNotes)
{
    // Moves the second note to a status that the selection check accepts; otherwise the dialog
    // would not open.
    exec("UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = :1", {Value(erp::kExpedicaoNota)});
    imprime({erp::kComprovanteNota, erp::kExpedicaoNota}, [](auto& d) { visualiza(d, false, true); });
    ASSERT_EQ(previews.size(), 1u);
    const QStringList& p = previews.front().front();
    EXPECT_TRUE(tem(p, QStringLiteral("RELAÇÃO DE CANHOTOS")));
    EXPECT_TRUE(tem(p, QStringLiteral("10951")) && tem(p, QStringLiteral("10952")));
    EXPECT_TRUE(tem(p, QStringLiteral("240,00"))) << p.join('|').toStdString();
    // Both selected notes are left under key 13, where the single-note run leaves one.
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA.CLAUSULA_IN WHERE CHAVE = 13"), 2.0);
}

TEST_F(Comprovantes, TheChoiceDialogAsksForAChoiceAndSaysPreviewOrPrint)
{
    auto* d = platform::ui::CreateForm<printing::TF_eDoc_Impressao_Comprovantes>(nullptr);
    EXPECT_EQ(d->Caption(), QStringLiteral("Impressão Comprovantes"));
    EXPECT_TRUE(d->cbxComprovanteEntrega->Checked() && d->cbxRelacaoCanhotos->Checked());
    EXPECT_EQ(d->B_Imprime->Caption(), QStringLiteral("Im&prime"));
    // The starting values of resultado and visualizaAoAbrir are the opposite of what is expected
    // later, so the checks also fail if the handler never runs.
    int resultado = -1;
    bool visualizaAoAbrir = true;
    dialogs.OnModal("F_eDoc_Impressao_Comprovantes", [&](platform::ui::Form&) {
        visualizaAoAbrir = d->vVisualiza;
        d->cbxComprovanteEntrega->SetChecked(false);
        d->cbxRelacaoCanhotos->SetChecked(false);
        // With neither box ticked the button only shows a message: ModalResult stays 0 and the
        // dialog remains open. Ticking one box is then enough for B_Imprime to close it with mrOk.
        d->B_Visualiza->Click();
        resultado = d->ModalResult();
        d->cbxRelacaoCanhotos->SetChecked(true);
        d->B_Imprime->Click();
    });
    // Set to true beforehand to show that opening the dialog puts it back to false; a choice from
    // an earlier use does not carry over.
    d->vVisualiza = true;
    EXPECT_EQ(d->ShowModal(), platform::ui::mrOk);
    EXPECT_FALSE(visualizaAoAbrir);
    EXPECT_EQ(resultado, 0);
    EXPECT_TRUE(dialogs.Texts().contains(QStringLiteral("Não foi selecionado uma opção para impressão!")));
    EXPECT_FALSE(d->vVisualiza);
    dialogs.OnModal("F_eDoc_Impressao_Comprovantes", [&](platform::ui::Form&) { d->B_Sair->Click(); });
    EXPECT_EQ(d->ShowModal(), platform::ui::mrCancel);
    // The form was created with nullptr and survives both ShowModal calls, so the test releases it
    // itself.
    d->Free();
}

TEST_F(Comprovantes, ClosingTheChoiceDialogPrintsNothing)
{
    imprime({erp::kComprovanteNota}, nullptr);
    EXPECT_TRUE(previews.empty());
    // Closing the dialog is an ordinary way out: it must not reach the error form either.
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

}  // namespace
