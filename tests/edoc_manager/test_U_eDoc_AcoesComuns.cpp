// The load tabs and the side actions both managers share, on the document-server form as the
// factory makes it for a company with MENSAGEIRO "M": the buttons and print label of each load
// tab, each button of the romaneio tab doing its action (its dialog, its question, its database
// change), and the CT-e side's "Documentos" opening the companion documents of the ticked
// CT-e.

#include "ServidorManagerFixture.h"

#include "erp/seed/SeedMDFe.h"
#include "erp/seed/SeedViagem.h"
#include "framework/U_NORVA.h"
#include "printing/U_eDocImpressaoDocumentos.h"

#include "platform/data/Errors.h"

#include <QGridLayout>

#include <functional>

using namespace edoctest;
using namespace edoc_manager;

namespace {

// Drives the document manager form through its buttons and tabs, then judges the result from
// recorded dialogs, progress lines, collected errors and database rows. A test first stores the
// keys that choose the documents, then opens the form through one of its entries, and a callback
// ticks rows and clicks while the form exists. What must outlive the form is copied out in that
// callback. The two larger tests are tables whose rows name widgets by member pointer, so a new
// case is usually a new row.
constexpr int kRomaneio = 9;

// Helpers for the romaneio cases. notas() must run before romaneio(), because the latter ticks
// notes 900001 and 900002 by id.
class AcoesComuns : public ServidorManager {
protected:
    // Two notes of romaneio 9 in situation `situacao`, their sales orders invoiced.
    void notas(const char* situacao)
    {
        // With i = 1 this gives note 900001, document 9001, order 70001 and invoiced order 80001.
        // The id also serves as SEQUENCIAL_NOTA_SAIDA, so one number finds both rows.
        for (int i = 1; i <= 2; ++i) {
            exec("INSERT INTO NORVA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SERIE, ESPECIE, "
                 "SITUACAO, FORMA_EMISSAO, EMITENTE, ORIGEM, TIPO_DOCUMENTO, SEQUENCIAL_ROMANEIO, SEQUENCIAL_NOTA_SAIDA, "
                 "DATA_CRIACAO) VALUES (:1, 1, :2, '1', 'NFE', :3, 1, 0, 'A', 1, :4, :1, SYSDATE)",
                 {data::Value(900000 + i), data::Value(9000 + i), data::Value(situacao), data::Value(kRomaneio)});
            // SEQUENCIAL_PEDIDO_FATURADO starts non-null here, otherwise the "Desfazer" check for
            // NULL would hold without the action doing anything.
            exec("INSERT INTO NORVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, ID_NOTA_FISCAL, "
                 "SEQUENCIAL_PEDIDO, SEQUENCIAL_PEDIDO_FATURADO) VALUES (:1, 1, :2, :1, :3, :4)",
                 {data::Value(900000 + i), data::Value(9000 + i), data::Value(70000 + i), data::Value(80000 + i)});
        }
    }
    // The romaneio entry of the server form with every note ticked; `acao` runs while it shows.
    void romaneio(const std::function<void(TF_eDoc&)>& acao)
    {
        // The key has to be stored before the form opens, since the entry called below receives no
        // romaneio number.
        U_NORVA::InsereClausulaIn(14, double(kRomaneio));
        naTela([](edoc_control::IImplementsEdoc& g) { g.gerenciarRomaneio(); },
               [&](TF_eDoc& f) {
                   // Ticking comes first, then the return to the first row, then the clearing of
                   // the dialog record. This way the later checks see dialogs of the action and
                   // not those of opening or ticking.
                   marca(f.Q_Romaneio, "ID_NOTA_FISCAL", {900001, 900002});
                   f.Q_Romaneio.First();
                   dialogs.Clear();
                   acao(f);
               });
    }
    // Compares the exact form name and the Modal kind, so a message box with the same text does
    // not count.
    bool modalMostrado(const QString& nome) const
    {
        for (const auto& r : dialogs.Shown())
            if (r.kind == ui::ScriptedDialogs::Kind::Modal && r.text == nome) return true;
        return false;
    }
    // Swallows data::Abort alone, so the caller can still read the progress lines after a declined
    // question. Another exception passes through and fails the test.
    static void clica(ui::Button* b)
    {
        try {
            b->Click();
        } catch (const data::Abort&) {
            // a refused selection or a declined question ends the action silently
        }
    }
};

}  // namespace

TEST_F(AcoesComuns, EachSharedButtonOfTheServerFormDoesItsAction)
{
    // Member pointers let the table be built before a form exists; the button is resolved on the
    // live form with f.*c.botao.
    struct Caso {
        const char* nome;
        const char* situacao;
        ui::Button* TF_eDoc_Gerenciador::*botao;
        std::vector<int> respostas;   // the questions' answers, in order
        const char* modal;            // the form the action shows, or null
        const char* mensagem;         // a message it shows, or null
        std::function<void()> depois;
        // The default lets rows leave this field out; just "Termo de Compromisso" sets it.
        const char* antes = nullptr;  // a statement run before the form opens
    };
    const Caso casos[] = {
        {"Certificados", "A", &TF_eDoc_Gerenciador::BtnCertificados, {}, "F_Rel_Nota_Avulsa_Certificado_Inspecao", nullptr, {}},
        {"Observações do romaneio", "D", &TF_eDoc_Gerenciador::btnObservacoesRomaneio, {}, "F_eDocObservacao", nullptr, {}},
        {"Observações da compra de gado", "D", &TF_eDoc_Gerenciador::btnObservacoesCompraGado, {}, "F_eDocObservacao",
         nullptr, {}},
        {"Desfazer", "A", &TF_eDoc_Gerenciador::btnDesfazer, {ui::mrYes, ui::mrOk}, nullptr, "Processamento Concluído!",
         [this] {
             // Expects 2 rather than "no row still invoiced", so the action must keep both
             // NOTA_SAIDA rows and clear their invoiced order. Deleted rows would give 0 and fail.
             EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_MAT.NOTA_SAIDA WHERE SEQUENCIAL_NOTA_SAIDA IN (900001, 900002) "
                                "AND SEQUENCIAL_PEDIDO_FATURADO IS NULL"),
                       2);
         }},
        {"Comprovantes", "A", &TF_eDoc_Gerenciador::btnComprovante, {}, "F_eDoc_Impressao_Comprovantes", nullptr, {}},
        {"Comprovante da barra de impressão", "A", &TF_eDoc_Gerenciador::btnComprovantePy, {},
         "F_eDoc_Impressao_Comprovantes", nullptr, {}},
        {"Termo de Compromisso", "A", &TF_eDoc_Gerenciador::btnTermoCompromisso, {}, nullptr,
         "É necessário parametrizar o documento referente ao Termo de Compromisso nos Parâmetros Comerciais aba "
         "Faturamento. Verifique!",
         {}, "UPDATE NORVA_VEN.PARAMETROS SET ID_DOCUMENTO_TERMO_COMPROMISSO = NULL WHERE CODIGO_EMPRESA = 1"},
        {"Imprime no formulário", "D", &TF_eDoc_Gerenciador::btnImprimeNota, {}, "F_eDocValidaNumeroNota", nullptr, {}},
        {"Monitoramento", "A", &TF_eDoc_Gerenciador::BtnMonitoramento, {ui::mrNo}, nullptr,
         "Confirma o envio do XML Viagem para Monitoramento?", {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The same ids are inserted again for each case, and an action may have changed them, so
        // both tables are emptied of them first. The rows that refer to the notes go before the
        // notes.
        exec("DELETE FROM NORVA_MAT.NOTA_SAIDA WHERE SEQUENCIAL_NOTA_SAIDA IN (900001, 900002)");
        exec("DELETE FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL IN (900001, 900002)");
        notas(c.situacao);
        // The loop does not undo this statement, so it stays in force for the rows that follow.
        if (c.antes) exec(c.antes);
        QStringList progresso;
        romaneio([&](TF_eDoc& f) {
            // Answers are queued here, after romaneio() has cleared the dialogs and before the
            // click that asks the questions.
            for (int r : c.respostas) dialogs.Answer(r);
            clica(f.*c.botao);
            progresso = f.RichProgresso->Lines();
        });
        if (c.modal) EXPECT_TRUE(modalMostrado(QString::fromUtf8(c.modal)));
        if (c.mensagem) EXPECT_TRUE(dialogs.Texts().contains(QString::fromUtf8(c.mensagem))) << dialogs.Texts().join('|').toStdString();
        if (c.depois) c.depois();
        // Applies to all cases: a button that merely reports itself as not yet available fails,
        // even if the other expectations hold.
        EXPECT_FALSE(progresso.join('\n').contains("ainda não disponível")) << progresso.join('\n').toStdString();
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        // Emptied so that an error of one case is not reported again under the name of the next.
        errors.clear();
    }
}

TEST_F(AcoesComuns, TheCTeTabsDocumentsShowTheCompanionsOfTheTickedCTe)
{
    // Two CT-e are listed but one is ticked. If the whole list were handed on, the count under key
    // 16 would be 2 instead of 1.
    U_NORVA::InsereClausulaIn(15, double(erp::kCTeCarta));
    U_NORVA::InsereClausulaIn(15, double(erp::kCTeCartaCiot));
    // Counts the handler's runs; without it, the expectations inside the handler would pass
    // unnoticed if the form never opened.
    int mostrado = 0;
    dialogs.OnModal("F_eDocImpressaoDocumentos", [&](ui::Form& f) {
        ++mostrado;
        // The companion form lists what the manager wrote under key 16: the ticked CT-e only.
        EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA.CLAUSULA_IN WHERE CHAVE = 16"), 1);
        EXPECT_EQ(number("SELECT NUMERO FROM NORVA.CLAUSULA_IN WHERE CHAVE = 16"), erp::kCTeCarta);
        // Closes the companion form with a cancel, so control returns to the click.
        f.SetModalResult(ui::mrCancel);
    });
    QStringList progresso;
    naTela([](edoc_control::IImplementsEdoc& g) { g.gerenciarCTe(); },
           [&](TF_eDoc& f) {
               marca(f.Q_Cte, "ID_CTE", {erp::kCTeCarta});
               // A failed ASSERT leaves just this lambda. The click is then skipped and the check
               // on mostrado fails as well.
               ASSERT_EQ(f.PageControl1->ActivePage(), f.TabSheetCTe);
               clica(f.btnDocumentos);
               progresso = f.RichProgresso->Lines();
           });
    EXPECT_EQ(mostrado, 1);
    EXPECT_FALSE(progresso.join('\n').contains("ainda não disponível")) << progresso.join('\n').toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

namespace {

// The column of the operations grid a widget of the bar stands in.
int colunaNaGrade(TF_eDoc& f, QWidget* w)
{
    // Searches the grids below Panel1 and takes the first that holds the widget directly. The row
    // and both spans are read but ignored; -1 means no grid holds it.
    for (auto* g : f.Panel1->findChildren<QGridLayout*>()) {
        const int i = g->indexOf(w);
        if (i < 0) continue;
        int linha = 0, col = 0, n = 0;
        g->getItemPosition(i, &linha, &col, &n, &n);
        return col;
    }
    return -1;
}

}  // namespace

TEST_F(AcoesComuns, EachLoadTabShowsItsButtonsAndPutsThePrintLabelOverImprime)
{
    using B = ui::Button* TF_eDoc_Gerenciador::*;
    struct Caso {
        const char* nome;
        ui::TabSheet* TF_eDoc_Gerenciador::*aba;
        // A button named in neither list is not checked for that tab, as with btnInserirCondutor
        // outside the MDFe row.
        std::vector<B> visiveis, ocultos;
        const char* rotulo;
    };
    // Row order matters: btnDocumentos is hidden on MDFe and expected on Viagem, btnComprovante
    // hidden on Viagem and expected on Romaneio. Reordering could let a button left visible by the
    // previous tab pass.
    const Caso casos[] = {
        {"MDFe", &TF_eDoc_Gerenciador::TabSheetMDFe,
         {&TF_eDoc_Gerenciador::btnEncerra, &TF_eDoc_Gerenciador::btnExporta},
         {&TF_eDoc_Gerenciador::btnInserirCondutor, &TF_eDoc_Gerenciador::btnComprovante, &TF_eDoc_Gerenciador::btnDocumentos,
          &TF_eDoc_Gerenciador::btnTermoCompromisso, &TF_eDoc_Gerenciador::btnPreview, &TF_eDoc_Gerenciador::btnInutiliza,
          &TF_eDoc_Gerenciador::BtnCertificados},
         "DAMDFE"},
        {"Viagem", &TF_eDoc_Gerenciador::TabSheetViagem,
         {&TF_eDoc_Gerenciador::btnDocumentos, &TF_eDoc_Gerenciador::btnPreview, &TF_eDoc_Gerenciador::btnExporta,
          &TF_eDoc_Gerenciador::btnInutiliza},
         {&TF_eDoc_Gerenciador::btnComprovante, &TF_eDoc_Gerenciador::btnTermoCompromisso, &TF_eDoc_Gerenciador::btnEncerra,
          &TF_eDoc_Gerenciador::BtnCertificados},
         "DACTE"},
        {"Romaneio", &TF_eDoc_Gerenciador::TabSheetRomaneio,
         {&TF_eDoc_Gerenciador::btnComprovante, &TF_eDoc_Gerenciador::btnDocumentos, &TF_eDoc_Gerenciador::btnTermoCompromisso,
          &TF_eDoc_Gerenciador::btnPreview, &TF_eDoc_Gerenciador::btnExporta, &TF_eDoc_Gerenciador::btnInutiliza},
         {&TF_eDoc_Gerenciador::btnEncerra, &TF_eDoc_Gerenciador::BtnCertificados},
         "DAMDFE"},
    };
    U_NORVA::InsereClausulaIn(14, double(erp::kViagemRomaneio));
    U_NORVA::InsereClausulaIn(16, double(erp::kMDFeRodoviario));
    naTela([](edoc_control::IImplementsEdoc& g) { g.gerenciarRomaneio(); },
           [&](TF_eDoc& f) {
               // The form is opened by its romaneio entry, so the other tabs the test visits are
               // made visible by hand before being activated.
               f.TabSheetNFe->SetTabVisible(true);
               f.TabSheetViagem->SetTabVisible(true);
               f.TabSheetMDFe->SetTabVisible(true);
               // From a tab that is none of the three, so that each change is a change; each tab
               // after one that hides what it shows.
               f.PageControl1->SetActivePage(f.TabSheetNFe);
               for (const Caso& c : casos) {
                   SCOPED_TRACE(c.nome);
                   f.PageControl1->SetActivePage(f.*c.aba);
                   // Stops if the switch did not take place, because the checks below would then
                   // read the previous tab's buttons.
                   ASSERT_EQ(f.PageControl1->ActivePage(), f.*c.aba);
                   // isVisibleTo asks whether the button would show when the form does, so a
                   // hidden parent between them counts but the form's own state does not.
                   for (B b : c.visiveis) EXPECT_TRUE((f.*b)->isVisibleTo(&f)) << (f.*b)->objectName().toStdString();
                   for (B b : c.ocultos) EXPECT_FALSE((f.*b)->isVisibleTo(&f)) << (f.*b)->objectName().toStdString();
                   EXPECT_EQ(f.LblDanfeDacte->text(), QString::fromLatin1(c.rotulo));
                   // Compares columns rather than fixed numbers, so the grid may be rearranged as
                   // long as the label stays in the column of btnImprime and btnPreview in
                   // another.
                   EXPECT_EQ(colunaNaGrade(f, f.LblDanfeDacte), colunaNaGrade(f, f.btnImprime));
                   EXPECT_NE(colunaNaGrade(f, f.btnPreview), colunaNaGrade(f, f.btnImprime));
               }
           });
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}
