// Tax payments on the modality form (the GPS codes, the INSS payment code, FGTS), HSBC's and
// Bradesco Pagfor's own lists, and the small handlers of their pages.
#include "ModalidadeFixture.h"

#include "framework/C_PesquisaGlobal.h"

#include <map>

using namespace titulotest;

namespace {

// Drives the payment-modality form of a payable title and checks what each bank's page does with
// the row behind it. Apart from the plain list test, each test works inside a naModalidade
// callback that hands over the detail form d and the modality form m, and d.Q_Titulo_Modalidade is
// the row they share. A test writes bank and modality into that row first, then calls
// MostraTabBanco or a handler, then reads back fields, sheet visibility and dialog texts. Search
// windows are answered by a callback registered with dialogs.OnModal before the click that opens
// them. Row values persist from block to block within one callback, so moving a block can change
// what later ones see.
QString L(const char* s) { return QString::fromUtf8(s); }

}  // namespace

// Comparing whole maps catches a missing code, an extra one, one filed under another document type
// and a duplicate, because the vectors keep repeated entries.
TEST(CodigosGPS, TheSeventySixCodesByTheDocumentThatIdentifiesTheContributor)
{
    // Each list must stay in ascending order, since the codes read from the program are sorted
    // before the comparison.
    const std::map<QString, std::vector<int>> porTipo = {
        {"1", {1201, 3204, 4006, 6440}},
        {"2", {6009, 6106, 6203, 6300, 8001, 8109, 8133, 8141, 8150, 8168, 8176, 8206, 8257}},
        {"3", {2003, 2011, 2020, 2100, 2119, 2305, 2402, 2437, 2445, 2500, 2607, 2615, 2631, 2640, 2909, 2917, 3000, 4103, 4316, 5037, 5045,
               5053, 5061, 5088, 5096, 5100, 5118, 5126, 5134, 6408}},
        {"6", {2208, 2216, 2321, 2429, 2658, 2682, 2704, 2712, 2801, 2810, 3107, 6432}},
        {"7", {1007, 1104, 1120, 1147, 1406, 1457, 1503, 1554, 1600, 1651, 1708, 6467}},
        {"8", {6459, 9008, 9016}},
        {"9", {4200, 4308}},
    };
    std::map<QString, std::vector<int>> lidos;
    for (const payables::TCodigoGPS& c : payables::CodigosGPS()) {
        lidos[QString::fromLatin1(c.tipoDocumento)].push_back(c.codigo);
        EXPECT_FALSE(QString::fromUtf8(c.descricao).trimmed().isEmpty()) << c.codigo;
    }
    // Sorting inside each type makes the comparison independent of the order in which CodigosGPS()
    // returns its entries.
    for (auto& [tipo, codigos] : lidos) std::sort(codigos.begin(), codigos.end());
    EXPECT_EQ(lidos, porTipo);
    // The lists above add up to the same figure: 4 + 13 + 30 + 12 + 12 + 3 + 2 = 76. The search
    // test below expects that many rows too.
    EXPECT_EQ(payables::CodigosGPS().size(), 76u);
}

TEST_F(Modalidade, TheGpsSearchesOfferTheFixedListWhateverTheDatabaseHolds)
{
    naModalidade([&](TF_Titulo_Pagar_Detalhe& d, TF_Titulo_Pagar_Detalhe_Modalidade& m) {
        data::Query& q = d.Q_Titulo_Modalidade;
        // Bank and modality have to be in the row before MostraTabBanco runs, because the page
        // arrangement is derived from them.
        q.FieldByName("CODIGO_BANCO_MODALIDADE").SetAsFloat(409);
        q.FieldByName("MODALIDADE_PAGAMENTO").SetAsString("07");
        m.MostraTabBanco();
        // isVisibleTo asks whether the button would show if the given ancestor were shown, so the
        // check does not depend on the window being on screen.
        EXPECT_TRUE(m.psqCodPagGPSUnb->isVisibleTo(m.Unb.tributo));
        QStringList codigos, tipos;
        // One callback answers both searches below. It empties the two lists before filling them,
        // so that a second run does not append to the first.
        dialogs.OnModal("F_PesquisaGlobal", [&](ui::Form& f) {
            auto& g = static_cast<framework::TF_PesquisaGlobal&>(f);
            if (!g.Query.Active()) g.Query.Open();
            codigos.clear();
            tipos.clear();
            for (g.Query.First(); !g.Query.Eof(); g.Query.Next()) {
                codigos << g.Query.FieldByName(L("Código")).AsString();
                tipos << g.Query.FieldByName("Tipo documento").AsString();
            }
            // The loop above has run the cursor to the end, so the wanted row must be located
            // again before OK. 2631 belongs to type "3", which lets the same row serve both
            // searches.
            ASSERT_TRUE(g.Query.Locate(L("Código"), {data::Value(2631.0)}));
            g.B_OK->Click();
        });
        m.psqCodPagGPSUnb->Click();
        EXPECT_EQ(codigos.size(), 76);
        // A sorted copy equal to the original proves that the rows already arrive in ascending
        // order of document type, without spelling out all 76 of them.
        QStringList ordenados = tipos;
        std::stable_sort(ordenados.begin(), ordenados.end());
        EXPECT_EQ(tipos, ordenados);
        EXPECT_EQ(q.FieldByName("CODIGO_RECEITA_TRIBUTO").AsString(), "2631");
        // The document-type search returns the third column.
        m.psqTipoDocUnb->Click();
        // The expected "3" is the document type of 2631, the row the callback picks again.
        EXPECT_EQ(q.FieldByName("TIPO_DOCUMENTO").AsString(), "3");
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

TEST_F(Modalidade, ThePaymentCodeIsLookedUpInTheInssParameters)
{
    naModalidade([&](TF_Titulo_Pagar_Detalhe& d, TF_Titulo_Pagar_Detalhe_Modalidade& m) {
        data::Query& q = d.Q_Titulo_Modalidade;
        // The case table below runs once for each of these six entries; each bundles a code edit,
        // its search button and a flag for HSBC's different behaviour.
        ASSERT_EQ(m.CodigosPagamento.size(), 6u);
        // One typed code and the row expected after the exit handler. Key and description are
        // compared as text, so a null key reads as "".
        struct Caso {
            QVariant codigo;
            const char* id;          // expected ID_PARAMETRO_PAGAMENTO_INSS afterwards ("" null)
            const char* descricao;
            bool mensagem;
        };
        // Traced for 9999: the row starts with key 7 and "antiga". An entry without the hsbc flag
        // ends with both empty and one more message; an entry with it ends with key 7, an empty
        // description and no message.
        const Caso casos[] = {
            {2208.0, "2", "Empresas em Geral CEI", false},
            {9999.0, "", "", true},
            {0.0, "7", "antiga", false},   // no lookup: what was there stays
            {QVariant(), "7", "antiga", false},
        };
        for (payables::TF_Titulo_Pagar_Detalhe_Modalidade::TCodigoPagamento& membro : m.CodigosPagamento) {
            for (const Caso& c : casos) {
                // The starting values are put back before every case. Key 7 and "antiga" differ
                // from what a successful lookup writes, so a handler that did nothing cannot pass
                // for 2208.
                q.FieldByName("ID_PARAMETRO_PAGAMENTO_INSS").SetAsFloat(7);
                q.FieldByName("DESCRICAO_PARAMETRO_PAG_INSS").SetAsString("antiga");
                q.FieldByName("CODIGO_PARAMETRO_PAG_INSS").SetAsVariant(c.codigo);
                // Messages pile up over the whole loop, so the cases check how far the count
                // grows, not its total.
                const qsizetype n = dialogs.Texts().size();
                m.CodigoPagamentoExit(membro);
                // Names the edit and the code in a failure, as up to 24 combinations (6 entries by
                // 4 cases) pass through the same checks.
                const QString nome = membro.edit->objectName() + " " + c.codigo.toString();
                if (membro.hsbc && c.mensagem) {
                    // HSBC says nothing: the description goes, the key stays.
                    EXPECT_EQ(dialogs.Texts().size(), n) << nome.toStdString();
                    EXPECT_TRUE(q.FieldByName("DESCRICAO_PARAMETRO_PAG_INSS").AsString().isEmpty()) << nome.toStdString();
                    EXPECT_EQ(q.FieldByName("ID_PARAMETRO_PAGAMENTO_INSS").AsString(), "7") << nome.toStdString();
                    continue;
                }
                EXPECT_EQ(q.FieldByName("ID_PARAMETRO_PAGAMENTO_INSS").AsString(), c.id) << nome.toStdString();
                EXPECT_EQ(q.FieldByName("DESCRICAO_PARAMETRO_PAG_INSS").AsString(), c.descricao) << nome.toStdString();
                EXPECT_EQ(dialogs.Texts().size(), n + (c.mensagem ? 1 : 0)) << nome.toStdString();
                if (c.mensagem) EXPECT_EQ(dialogs.Texts().back(), L("Atenção! \nCódigo de Pagamento não localizado!"));
            }
        }
        // The search stores the code and looks it up.
        q.FieldByName("CODIGO_PARAMETRO_PAG_INSS").Clear();
        dialogs.OnModal("F_PesquisaGlobal", [&](ui::Form& f) {
            auto& g = static_cast<framework::TF_PesquisaGlobal&>(f);
            if (!g.Query.Active()) g.Query.Open();
            // 2100 stands for key 1 in the INSS parameters, a different key from the 2 that 2208
            // gives in the table above.
            ASSERT_TRUE(g.Query.Locate(L("Código"), {data::Value(2100.0)}));
            g.B_OK->Click();
        });
        m.CodigosPagamento.front().psq->Click();
        // The last case of the loop left key 7 in the row, so reading 1 here shows that the search
        // stored its code and that the lookup ran after it.
        EXPECT_EQ(q.FieldByName("ID_PARAMETRO_PAGAMENTO_INSS").AsString(), "1");
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

TEST_F(Modalidade, AnFgtsBoxOnANewRowMakesTheTaxpayerACompany)
{
    naModalidade([&](TF_Titulo_Pagar_Detalhe& d, TF_Titulo_Pagar_Detalhe_Modalidade& m) {
        data::Query& q = d.Q_Titulo_Modalidade;
        q.FieldByName("CODIGO_BANCO_MODALIDADE").SetAsFloat(1);
        q.FieldByName("MODALIDADE_PAGAMENTO").SetAsString("11");
        // The row starts with the other taxpayer type, so the "2" expected later can only come
        // from the click.
        q.FieldByName("TIPO_CONTRIBUINTE").SetAsString("1");
        m.MostraTabBanco();
        // The tab has to be hidden at first, otherwise finding it visible after the click would
        // prove nothing.
        EXPECT_FALSE(m.BB.tributo->TabVisible());
        m.BB.pagamentoFgts->click();
        EXPECT_EQ(q.FieldByName("PAGAMENTO_FGTS").AsString(), "1");
        EXPECT_EQ(q.FieldByName("TIPO_CONTRIBUINTE").AsString(), "2");
        // The arrangement followed: the tax sub-tab's tab and the FGTS panel show.
        EXPECT_TRUE(m.BB.tributo->TabVisible());
        // isHidden reports the panel's own hidden state and ignores its ancestors, so this holds
        // even if the page around it is not displayed.
        EXPECT_FALSE(m.BB.paineisTributo["FGTS"]->isHidden());
        EXPECT_EQ(m.ChecksFgts.size(), 5u);
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

TEST_F(Modalidade, HsbcsListChoosesItsSheetAndWhatGoesWithIt)
{
    naModalidade([&](TF_Titulo_Pagar_Detalhe& d, TF_Titulo_Pagar_Detalhe_Modalidade& m) {
        data::Query& q = d.Q_Titulo_Modalidade;
        q.FieldByName("CODIGO_BANCO_MODALIDADE").SetAsFloat(399);
        m.MostraTabBanco();
        // What one list item must do to the row and the page. credito picks the sheet, TabSheet1
        // when true and TabSheet2 when false, and contaTravada is compared for credit items only.
        struct Caso {
            const char* texto;
            const char* codigo;
            bool credito;
            const char* tipoConta;   // nullptr: left as it was ("9")
            const char* finalidade;  // nullptr: left ("77")
            QVariant bancoAntes;
            double bancoDepois;      // 0: null
            bool contaTravada;
        };
        // The supplier bank shows three outcomes. An empty one becomes 399 for "01", an existing
        // 237 survives "02", and a 399 is removed by "31", which pays titles held at other banks.
        const Caso casos[] = {
            {"Crédito Conta Corrente", "01", true, "1", nullptr, QVariant(), 399, false},
            {"Crédito Administrativo", "02", true, nullptr, nullptr, 237.0, 237, true},
            {"DOC - Documento de Crédito", "03", true, nullptr, nullptr, QVariant(), 0, false},
            {"Crédito em Conta Poupança", "05", true, "2", nullptr, QVariant(), 399, false},
            {"Arrecadação de Tributos Federais", "34", true, nullptr, "95", QVariant(), 399, true},
            {"Liquidação de Títulos em Carteira de Cobrança no HSBC", "30", false, "1", "1", QVariant(), 399, false},
            {"Liquidação de Títulos em Carteira em outros Bancos", "31", false, "1", "1", 399.0, 0, false},
        };
        const QStringList textos = payables::TextosFormaLancamentoPropria(399);
        // Guards the fixed positions used further down: with nine texts, index 8 is the last one,
        // the blank item.
        ASSERT_EQ(textos.size(), 9);
        for (const Caso& c : casos) {
            // "9" and "77" are markers that no case expects to be written, so a field left alone
            // can be told from one that was set.
            q.FieldByName("TIPO_CONTA").SetAsString("9");
            q.FieldByName("FINALIDADE_DOC").SetAsString("77");
            q.FieldByName("CODIGO_BANCO_FORNECEDOR").SetAsVariant(c.bancoAntes);
            // The position is looked up by text, so the cases do not depend on the order of the
            // list.
            m.DBComboBox2->SetItemIndex(textos.indexOf(L(c.texto)));
            m.DBComboBox2Change(m.DBComboBox2);
            EXPECT_EQ(q.FieldByName("MODALIDADE_PAGAMENTO").AsString(), c.codigo) << c.texto;
            ui::TabSheet* folha = c.credito ? m.TabSheet1 : m.TabSheet2;
            EXPECT_EQ(m.PageControl3->ActivePage(), folha) << c.texto;
            // The sheet that was not chosen must lose its tab, so a switch between credit and
            // title items has to hide one as well as show the other.
            EXPECT_FALSE((c.credito ? m.TabSheet2 : m.TabSheet1)->TabVisible()) << c.texto;
            EXPECT_EQ(q.FieldByName("TIPO_CONTA").AsString(), c.tipoConta ? c.tipoConta : "9") << c.texto;
            EXPECT_EQ(q.FieldByName("FINALIDADE_DOC").AsString(), c.finalidade ? c.finalidade : "77") << c.texto;
            EXPECT_DOUBLE_EQ(q.FieldByName("CODIGO_BANCO_FORNECEDOR").AsFloat(), c.bancoDepois) << c.texto;
            // DBEdit8 is searched for under TabSheet1, the credit sheet, so the lock is compared
            // only when that sheet is the chosen one.
            if (c.credito) EXPECT_EQ(m.TabSheet1->findChild<ui::DBEdit*>("DBEdit8")->ReadOnly(), c.contaTravada) << c.texto;
        }
        // HSBC's own bank brings its name.
        q.FieldByName("CODIGO_BANCO_FORNECEDOR").Clear();
        m.DBComboBox2->SetItemIndex(0);
        m.DBComboBox2Change(m.DBComboBox2);
        EXPECT_EQ(q.FieldByName("BANCO_CREDITO").AsString(),
                  scalar("SELECT NOME FROM NORVA_FIN.BANCO WHERE CODIGO_BANCO = 399").toString());
        // The blank item changes nothing; keys change nothing.
        m.DBComboBox2->SetItemIndex(8);
        m.DBComboBox2Change(m.DBComboBox2);
        EXPECT_EQ(q.FieldByName("MODALIDADE_PAGAMENTO").AsString(), "01");
        // The key goes in as a variable because the handler must set it to 0, which marks the key
        // as consumed and keeps Down from moving the list.
        int k = Qt::Key_Down;
        m.DBComboBox2->OnKeyDown(m.DBComboBox2, k, {});
        EXPECT_EQ(k, 0);
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

TEST_F(Modalidade, BradescoPagforsListAndItsDocAndDdaPages)
{
    naModalidade([&](TF_Titulo_Pagar_Detalhe& d, TF_Titulo_Pagar_Detalhe_Modalidade& m) {
        data::Query& q = d.Q_Titulo_Modalidade;
        q.FieldByName("CODIGO_BANCO_MODALIDADE").SetAsFloat(237);
        // The layout is set by hand because this test goes straight to MostraTabBanco. In the last
        // test of the form, leaving the bank edit is what fills it.
        m.leiaute_pagfor = "CNAB 400";
        m.MostraTabBanco();
        ASSERT_TRUE(m.TabBradesco->TabVisible());
        const QStringList textos = payables::TextosFormaLancamentoPropria(237);
        // pagina is a pointer to member, so the table can name a sheet without a form at hand;
        // m.*c.pagina turns it into the sheet of this form.
        struct Caso {
            int item;
            const char* codigo;
            ui::TabSheet* TF_Titulo_Pagar_Detalhe_Modalidade::* pagina;
            const char* caption;
            bool valorTravado;
        };
        // Several codes share a sheet: 01 and 05 use TabSheet_cc, while 03, 07 and 08 use
        // TabSheet_doc. The caption must therefore be rewritten at every choice, or it would still
        // name the previous item.
        const Caso casos[] = {
            {0, "01", &TF_Titulo_Pagar_Detalhe_Modalidade::TabSheet_cc, "Crédito em Conta Corrente", false},
            {1, "02", &TF_Titulo_Pagar_Detalhe_Modalidade::TabSheet_ChequeOp, "Cheque OP", true},
            {2, "03", &TF_Titulo_Pagar_Detalhe_Modalidade::TabSheet_doc, "DOC - Documento de Ordem de Crédito", false},
            {3, "05", &TF_Titulo_Pagar_Detalhe_Modalidade::TabSheet_cc, "Crédito em Conta Corrente Real Time", false},
            {4, "07", &TF_Titulo_Pagar_Detalhe_Modalidade::TabSheet_doc, "TED CIP", true},
            {5, "08", &TF_Titulo_Pagar_Detalhe_Modalidade::TabSheet_doc, "TED STR", false},
            {6, "31", &TF_Titulo_Pagar_Detalhe_Modalidade::TabSheet_terceiro, "Título de Terceiro", true},
            {7, "30", &TF_Titulo_Pagar_Detalhe_Modalidade::TabDDA, "Rastreamento de Titulos (DDA)", false},
        };
        // Item numbers are positions in the program's own list, so a text added or removed there
        // must be matched in this table.
        ASSERT_EQ(textos.size(), int(std::size(casos)));
        for (const Caso& c : casos) {
            m.DBComboBox1->SetItemIndex(c.item);
            m.DBComboBox1Change(m.DBComboBox1);
            EXPECT_EQ(q.FieldByName("MODALIDADE_PAGAMENTO").AsString(), c.codigo);
            ui::TabSheet* p = m.*c.pagina;
            EXPECT_EQ(m.PageControl2->ActivePage(), p) << c.codigo;
            EXPECT_EQ(p->Caption(), L(c.caption)) << c.codigo;
            // Walks all pages and accepts a visible tab only on the chosen one, so a sheet left
            // open by the previous item fails here.
            for (int i = 0; i < m.PageControl2->PageCount(); ++i)
                EXPECT_EQ(m.PageControl2->Pages(i)->TabVisible(), m.PageControl2->Pages(i) == p) << c.codigo;
            EXPECT_EQ(m.DBEditValor->ReadOnly(), c.valorTravado) << c.codigo;
        }
        // New-row defaults of credit and TED CIP.
        EXPECT_EQ(q.FieldByName("TIPO_DOCUMENTO").AsString(), "05");
        EXPECT_EQ(q.FieldByName("CAMPO_LIVRE").AsString(), "C");

        // DOC/TED page: "D" shows the title's purposes; the free field and account type defaults.
        m.VelmarRadioGroup2->Button(1)->click();
        EXPECT_TRUE(m.VelmarRadioGroup4->isVisibleTo(m.TabSheet_doc));
        EXPECT_FALSE(m.VelmarRadioGroup3->isVisibleTo(m.TabSheet_doc));
        m.VelmarRadioGroup2->Button(0)->click();
        EXPECT_FALSE(m.VelmarRadioGroup4->isVisibleTo(m.TabSheet_doc));
        // Of the values tried, "D" and "C" are kept, while an empty or unknown one falls back to
        // "C".
        const std::pair<const char*, const char*> livres[] = {{"D", "D"}, {"", "C"}, {"X", "C"}, {"C", "C"}};
        for (const auto& [antes, depois] : livres) {
            q.FieldByName("CAMPO_LIVRE").SetAsString(antes);
            m.VelmarDBDateTimeEdit4Exit(m.VelmarDBDateTimeEdit4);
            EXPECT_EQ(q.FieldByName("CAMPO_LIVRE").AsString(), depois) << antes;
        }
        // A single digit is replaced, not padded: "2" becomes "01", not "02". The two-digit values
        // "02" and "11" stay as they are.
        const std::pair<const char*, const char*> contas[] = {{"2", "01"}, {"", "01"}, {"1", "01"}, {"02", "02"}, {"11", "11"}};
        for (const auto& [antes, depois] : contas) {
            q.FieldByName("TIPO_CONTA").SetAsString(antes);
            m.VelmarRadioGroup3Exit(m.VelmarRadioGroup3);
            EXPECT_EQ(q.FieldByName("TIPO_CONTA").AsString(), depois) << antes;
        }
        q.FieldByName("FINALIDADE_DOC").Clear();
        m.VelmarRadioGroup2Exit(m.VelmarRadioGroup2);
        EXPECT_EQ(q.FieldByName("FINALIDADE_DOC").AsString(), "1");

        // DDA: the boleto's particulars only for another bank than Bradesco.
        m.DBComboBox1->SetItemIndex(7);
        m.DBComboBox1Change(m.DBComboBox1);
        // An empty bank does not count as another bank: the panel stays hidden for null just as
        // for 237, and 341 brings it out.
        const std::pair<QVariant, bool> bancos[] = {{237.0, false}, {341.0, true}, {QVariant(), false}};
        for (const auto& [banco, mostra] : bancos) {
            q.FieldByName("CODIGO_BANCO_FORNECEDOR").SetAsVariant(banco);
            m.DBEdit115Exit(m.DBEdit115);
            EXPECT_EQ(m.Panel14->isVisibleTo(m.TabDDA), mostra) << banco.toString().toStdString();
        }
        // The loop left "05" here, so the field is emptied to let the DDA page apply its own
        // default, "01".
        q.FieldByName("TIPO_DOCUMENTO").Clear();
        m.cxDBRadioGroup10Exit(m.cxDBRadioGroup10);
        EXPECT_EQ(q.FieldByName("TIPO_DOCUMENTO").AsString(), "01");

        // A favoured name makes the person natural, also over "J".
        q.FieldByName("TIPO_PESSOA_FAVORECIDO").SetAsString("J");
        q.FieldByName("RAZAO_SOCIAL_FAVORECIDO").SetAsString("FULANO");
        m.FavorecidoExit(nullptr);
        EXPECT_EQ(q.FieldByName("TIPO_PESSOA_FAVORECIDO").AsString(), "F");
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

TEST_F(Modalidade, TheClearButtonsEmptyTheCodesAndTheRowsFields)
{
    naModalidade([&](TF_Titulo_Pagar_Detalhe& d, TF_Titulo_Pagar_Detalhe_Modalidade& m) {
        data::Query& q = d.Q_Titulo_Modalidade;
        q.FieldByName("CODIGO_BANCO_MODALIDADE").SetAsFloat(756);
        q.FieldByName("MODALIDADE_PAGAMENTO").SetAsString("11");
        m.MostraTabBanco();
        auto* sicoob = m.findChild<ui::DBEdit*>("EdtCodBarraSicoobCtaTriComCodigoBarra");
        // The edit is found by its object name. Stopping here if it is absent keeps the later
        // text() call from using a null pointer.
        ASSERT_TRUE(sicoob);
        q.FieldByName("CODIGO_BARRA_BOLETO").SetAsString("81610000001234501232027011500000000000001234");
        m.findChild<ui::SpeedButton*>("SpeedButton30")->Click();
        // The field and the edit are checked separately, since the button has to empty the row as
        // well as what is displayed.
        EXPECT_TRUE(q.FieldByName("CODIGO_BARRA_BOLETO").IsNull());
        EXPECT_TRUE(sicoob->text().isEmpty());
        q.FieldByName("LINHA_DIGITAVEL_BOLETO").SetAsString("816100000013");
        m.findChild<ui::SpeedButton*>("SpeedButton32")->Click();
        EXPECT_TRUE(q.FieldByName("LINHA_DIGITAVEL_BOLETO").IsNull());
        // A boleto edit's button empties the edit.
        m.BB.codigoBarras->SetText("123");
        m.findChild<ui::SpeedButton*>("btnApagaCodBarBB")->Click();
        EXPECT_TRUE(m.BB.codigoBarras->Text().isEmpty());
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

TEST_F(Modalidade, ABankNotSetUpForElectronicPaymentIsRefused)
{
    // Only bank 341 loses its electronic-payment mark, and this happens before the form opens.
    // Bank 1 must still be accepted in the first half of the test.
    exec("UPDATE NORVA_FIN.BANCO SET REMESSA_PAGAMENTO_ELETRONICO = NULL WHERE CODIGO_BANCO = 341");
    naModalidade([&](TF_Titulo_Pagar_Detalhe& d, TF_Titulo_Pagar_Detalhe_Modalidade& m) {
        data::Query& q = d.Q_Titulo_Modalidade;
        q.FieldByName("CODIGO_BANCO_MODALIDADE").SetAsFloat(1);
        // Leaving the bank edit does the full set-up: it shows the bank's tab, picks the layout
        // and, the row having no supplier bank yet, fills one in.
        m.DBEdit2Exit(m.DBEdit2);
        EXPECT_TRUE(m.BB.aba->TabVisible());
        EXPECT_EQ(m.leiaute_pagfor, "CNAB 240");
        EXPECT_FALSE(q.FieldByName("CODIGO_BANCO_FORNECEDOR").IsNull());
        // A new row keeps the supplier bank it has; its name is read again all the same.
        q.FieldByName("CODIGO_BANCO_FORNECEDOR").SetAsFloat(356);
        q.FieldByName("BANCO_CREDITO").SetAsString("antigo");
        m.DBEdit2Exit(m.DBEdit2);
        EXPECT_DOUBLE_EQ(q.FieldByName("CODIGO_BANCO_FORNECEDOR").AsFloat(), 356);
        EXPECT_EQ(q.FieldByName("BANCO_CREDITO").AsString(), "BANCO REAL S.A.");
        q.FieldByName("CODIGO_BANCO_MODALIDADE").SetAsFloat(341);
        // The refusal shows its message and then leaves by data::Abort. EXPECT_THROW catches it,
        // so the checks after it still run.
        EXPECT_THROW(m.DBEdit2Exit(m.DBEdit2), data::Abort);
        EXPECT_EQ(dialogs.Texts().back(), L("Banco não Localizado! Por favor, verifique!"));
        // The tab of bank 1, visible a few lines above, must be gone as well: after a refusal no
        // bank page stays open.
        for (int i = 0; i < m.PageControl1->PageCount(); ++i) EXPECT_FALSE(m.PageControl1->Pages(i)->TabVisible());
    });
}
