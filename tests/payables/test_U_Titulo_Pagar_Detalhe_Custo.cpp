// A title's cost distribution: the cost-allocation dialog and its checks, the tab's sums in
// cents, the total checked on closing, and the regeneration of an invoice title's rows shown
// at once but written only with the title, all or nothing.
#include "TituloFixture.h"

#include "support/ui_grab.h"

#include "payables/U_Titulo_Pagar_Detalhe_Custo.h"

#include "platform/data/Field.h"

using namespace titulotest;

namespace {

// Drives the payables detail form and its cost dialog against the database, following a title's
// rows from entry to storage. A test puts the title and its rows in place by SQL, opens it with
// abre, works the buttons and checks, then compares what the tab shows, what the tables hold and
// which texts came up. The dialog is modal, so its handler and the answers to its prompts are set
// before the click that opens it. Helpers reading through SQL tell the stored state; q() and c()
// tell the form's own, which may differ until the title is saved.
class Custo : public TituloFixture {
protected:
    Custo()
    {
        // Comes first, since the two lines below read form and the dialog's global pointer.
        create();
        d = form->F_Titulo_Pagar_Detalhe;
        dlg = payables::F_Titulo_Pagar_Detalhe_Custo;
    }
    // The title's query belongs to the list form, not to the detail. abre hands it to the detail
    // as MainTable, so a value set through f() is a change to the very title the detail works on.
    data::Query& q() { return form->Q_TituloPagar; }
    // The cost rows as the tab shows them. After a regeneration they differ from the table's rows,
    // which somaGuardada and linhasGuardadas read.
    data::Query& c() { return d->Q_Custo_Titulo_Pagar; }
    data::Field& f(const char* n) { return q().FieldByName(n); }
    // Turns the readable title number into the key that the other helpers and the SQL take.
    double chaveDe(const char* numero)
    {
        return number("SELECT SEQUENCIAL_TITULO_PAGAR FROM NORVA_FIN.TITULO_PAGAR WHERE NUMERO_TITULO = :1", {data::Value(numero)});
    }
    // Reads the table past c(), so it leaves out regenerated rows that are still pending. NVL
    // turns the null SUM of a title without rows into 0.
    double somaGuardada(double chave)
    {
        return number("SELECT NVL(SUM(VALOR), 0) FROM NORVA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1", {data::Value(chave)});
    }
    // Tells a title without rows from one whose rows add up to zero, which somaGuardada can't: the
    // deletion test stores a row of 0.
    double linhasGuardadas(double chave)
    {
        return number("SELECT COUNT(*) FROM NORVA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1", {data::Value(chave)});
    }
    // Writes a row straight into the table, past the dialog and its checks, so a test can set up a
    // total that is a cent off. The default pair, budget 3101 and cost object 1, is one the dialog
    // accepts. Tests call it before abre, because abre is what reads the rows into c().
    void poeCusto(double chave, double valor, double empenho = 3101, double objeto = 1)
    {
        exec("INSERT INTO NORVA_FIN.CUSTO_TITULO_PAGAR (ID_CUSTO_TITULO_PAGAR, SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPENHO, "
             "CODIGO_OBJETO_CUSTO, VALOR) VALUES (NORVA_FIN.SQ_CUSTO_TITULO_PAGAR.NEXTVAL, :1, :2, :3, :4)",
             {data::Value(chave), data::Value(empenho), data::Value(objeto), data::Value(valor)});
    }
    // The title in the detail as a change opens it, without showing it.
    void abre(double chave)
    {
        openList(chave);
        // An ASSERT_ macro returns from the function it stands in, which is why abre must stay
        // void.
        ASSERT_FALSE(q().IsEmpty());
        d->MainTable = &q();
        d->AtivaOuDesativa = true;
        q().Edit();
        // Tests call abre once per case, with c() still open on the rows of the case before.
        // Closing it, setting the key and opening it again makes it read what the test has just
        // written by SQL.
        c().Close();
        c().ParamByName("SEQUENCIAL_TITULO_PAGAR").SetAsFloat(chave);
        c().Open();
        // Comes after the rows are opened. The tests then read VALOR_DISTRIBUIDO and A_DISTRIBUIR,
        // and the tab's footer, from the totals refreshed here.
        d->ReabreTotalCusto();
    }
    // One row through the dialog: what it proposed, then the row typed and saved.
    double linhaPeloDialogo(double valor, double empenho, double objeto, const char* tela = nullptr, QString* rodape = nullptr)
    {
        // Returned unchanged if the dialog doesn't open, so a test that compares the proposed
        // value fails instead of passing on a leftover.
        double proposto = -1;
        // The handler takes its variables by reference and runs within the click on b_adiciona
        // below, while they are still alive. It stands in for the user: it fills in the row and
        // presses save.
        dialogs.OnModal("F_Titulo_Pagar_Detalhe_Custo", [&](ui::Form& form) {
            auto& x = static_cast<payables::TF_Titulo_Pagar_Detalhe_Custo&>(form);
            data::Query& linha = *x.MainTable;
            // Read before the value is typed over. For the second row of a 310.00 title with
            // 186.00 stored, this is 124.00.
            proposto = linha.FieldByName("VALOR").AsFloat();
            // Also taken before typing, so the footer shows the distribution without the row being
            // entered: distributed first, then what is left.
            if (rodape) *rodape = x.DBText13->text() + " / " + x.DBText12->text();
            linha.FieldByName("VALOR").SetAsFloat(valor);
            linha.FieldByName("CODIGO_EMPENHO").SetAsFloat(empenho);
            // Setting a field from code doesn't move the focus, so the exit handlers are called by
            // hand. The budget goes first because the cost object is checked against it: object 5
            // is refused under budget 3101.
            x.DBEdit3Exit(x.DBEdit3);
            linha.FieldByName("CODIGO_OBJETO_CUSTO").SetAsFloat(objeto);
            x.DBEdit2Exit(x.DBEdit2);
            if (tela) testsupport::grabToPng(x, testsupport::grabPath(tela));
            x.B_Grava->Click();
        });
        // Returns once the dialog has closed, so proposto and rodape are filled in by the next
        // line.
        d->b_adiciona->Click();
        return proposto;
    }
    // The texts shown since the last call.
    QStringList novasMensagens()
    {
        // Texts() gives the whole list, and vistas_ tells how much of it was handed out before.
        // With 3 texts seen and 5 in the list, mid(3) gives the last two and vistas_ becomes 5.
        // Calling it and dropping the result clears earlier messages away before a step whose
        // texts are compared.
        const QStringList t = dialogs.Texts();
        const QStringList novas = t.mid(vistas_);
        vistas_ = int(t.size());
        return novas;
    }

    payables::TF_Titulo_Pagar_Detalhe* d = nullptr;
    payables::TF_Titulo_Pagar_Detalhe_Custo* dlg = nullptr;
    // Moved on by novasMensagens alone. GoogleTest builds a new fixture for each test, so it
    // starts at 0 there.
    int vistas_ = 0;
};

}  // namespace

// Follows one title through the whole path: 310.00 is proposed, 186.00 typed, 124.00 proposed and
// typed, 0.00 left. After each row the dialog's footer, the tab's footer and in the end the table
// must agree.
TEST_F(Custo, TheDialogSpreadsATitleOverTwoCostObjectsAndTheTabAddsThemUp)
{
    // D-1012: a boleto of 310.00, which must be distributed in full.
    const double chave = chaveDe("D-1012");
    abre(chave);
    // With no row stored the totals query has no record at all, which is why the distributed half
    // of the first footer is blank and not 0,00.
    EXPECT_TRUE(d->Q_Total_Custo.IsEmpty());
    // The footers, the tab's ("Distribuído" / "A Distribuir") and the dialog's, after each row.
    auto rodape = [&] { return (d->DBTextDistribuido->text() + " / " + d->DBText12->text()).toStdString(); };
    QString noDialogo;
    EXPECT_DOUBLE_EQ(linhaPeloDialogo(186, 3101, 1, "payables-cost-dialog", &noDialogo), 310.00);
    // The left half is empty for want of a total; the right half still gives the whole title as
    // left to distribute.
    EXPECT_EQ(noDialogo.toStdString(), " / 310,00");
    EXPECT_EQ(rodape(), "186,00 / 124,00");
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    // The second row proposes what is left.
    EXPECT_DOUBLE_EQ(linhaPeloDialogo(124, 3102, 2, nullptr, &noDialogo), 124.00);
    // The dialog's footer counts the stored first row but not the one being typed, so it stands at
    // 124,00 left, while the tab's reaches 0,00 after the save.
    EXPECT_EQ(noDialogo.toStdString(), "186,00 / 124,00");
    EXPECT_EQ(rodape(), "310,00 / 0,00");
    ASSERT_EQ(linhasGuardadas(chave), 2);
    EXPECT_DOUBLE_EQ(somaGuardada(chave), 310.00);
    EXPECT_DOUBLE_EQ(d->Q_Total_Custo.FieldByName("VALOR_DISTRIBUIDO").AsFloat(), 310.00);
    EXPECT_DOUBLE_EQ(d->Q_Total_Custo.FieldByName("A_DISTRIBUIR").AsFloat(), 0);
    QStringList descricoes;
    for (c().First(); !c().Eof(); c().Next())
        descricoes << c().FieldByName("DESCRICAO_OBJETO_CUSTO").AsString() + " / " + c().FieldByName("DESCRICAO_EMPENHO").AsString();
    // Sorted so that the comparison doesn't depend on the order in which the query returns the
    // rows.
    descricoes.sort();
    EXPECT_EQ(descricoes.join(" | ").toStdString(),
              "(1) ABATE / (3101) MANUTENÇÃO INDUSTRIAL | (2) DESOSSA / (3102) MATERIAL DE CONSUMO");
    // Complete: closing passes the total check.
    EXPECT_NO_THROW(d->Verifica_Rateio());
    testsupport::grabToPng(*d, testsupport::grabPath("payables-cost-tab"));
}

TEST_F(Custo, ThreeEqualSharesAddUpToTheTitleToTheCent)
{
    // One real in three shares: 1 - 0.66 is 0.33999999999999997 as a binary fraction.
    const double chave = chaveDe("D-1012");
    // Changed before abre, which reads the title's value; a later update wouldn't reach the open
    // record.
    exec("UPDATE NORVA_FIN.TITULO_PAGAR SET VALOR = 1 WHERE SEQUENCIAL_TITULO_PAGAR = :1", {data::Value(chave)});
    abre(chave);
    EXPECT_DOUBLE_EQ(linhaPeloDialogo(0.33, 3101, 1), 1.00);
    // EXPECT_EQ wants the very same double. EXPECT_DOUBLE_EQ allows 4 units in the last place and
    // would take 0.33999999999999997 for 0.34, so it couldn't tell a remainder worked out in cents
    // from a plain subtraction.
    EXPECT_EQ(linhaPeloDialogo(0.33, 3101, 2), 0.67);
    // The last share takes what is left, to the cent.
    const double terceira = linhaPeloDialogo(0.34, 3101, 3);
    EXPECT_EQ(terceira, 0.34);
    EXPECT_EQ(linhasGuardadas(chave), 3);
    // Exactly zero, with no tolerance: a leftover fraction such as 1e-17 would fail here.
    EXPECT_EQ(d->Q_Total_Custo.FieldByName("A_DISTRIBUIR").AsFloat(), 0);
    EXPECT_NO_THROW(d->Verifica_Rateio());
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// Runs Verifica_Rateio over pairs of title value and rows around the one-cent boundary, on both
// sides of it, and over the two conditions that switch the check off: a value of zero and a
// species that need not be distributed.
TEST_F(Custo, TheTotalCheckComparesCents)
{
    const double chave = chaveDe("D-1012");
    struct Caso {
        const char* nome;
        double valor;
        std::vector<double> linhas;
        // Becomes the species' OBRIGATORIO_RATEIO_CUSTO_PAGAR. With false, a title of 100.00 with
        // 1.00 distributed passes.
        bool obrigatorio;
        QString mensagem;   // empty: passes
    };
    const QString quebra("\n");
    // The sums are built to catch a comparison of doubles or of part of the rows. 0.10 + 0.20 is
    // 0.30000000000000004 as a double and must still equal 0.30, and 1000.00 + 234.56 matches its
    // title until the third row of 0.01 is counted.
    const std::vector<Caso> casos = {
        {"99.99 of 100.00", 100.00, {99.99}, true,
         QString::fromUtf8("O total do rateio custo ( 99,99 ) não confere com o ") + quebra + QString::fromUtf8("valor do título ( 100,00 ) !")},
        {"one cent short with thousands", 1234.56, {1000.00, 234.55}, true,
         QString::fromUtf8("O total do rateio custo ( 1.234,55 ) não confere com o ") + quebra +
             QString::fromUtf8("valor do título ( 1.234,56 ) !")},
        // Over the value is refused as under it is.
        {"one cent over", 100.00, {100.01}, true,
         QString::fromUtf8("O total do rateio custo ( 100,01 ) não confere com o ") + quebra + QString::fromUtf8("valor do título ( 100,00 ) !")},
        {"the third row takes it over", 1234.56, {1000.00, 234.56, 0.01}, true,
         QString::fromUtf8("O total do rateio custo ( 1.234,57 ) não confere com o ") + quebra +
             QString::fromUtf8("valor do título ( 1.234,56 ) !")},
        {"nothing distributed", 50.00, {}, true,
         QString::fromUtf8("O total do rateio custo ( 0,00 ) não confere com o ") + quebra + QString::fromUtf8("valor do título ( 50,00 ) !")},
        {"0.10 + 0.20 is 0.30 in cents", 0.30, {0.10, 0.20}, true, {}},
        {"three equal shares", 100.00, {33.33, 33.33, 33.34}, true, {}},
        {"a title worth nothing is not checked", 0, {5}, true, {}},
        {"a species that need not be distributed", 100.00, {1}, false, {}},
    };
    for (const Caso& caso : casos) {
        exec("DELETE FROM NORVA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1", {data::Value(chave)});
        exec("UPDATE NORVA_FIN.TITULO_PAGAR SET VALOR = :1 WHERE SEQUENCIAL_TITULO_PAGAR = :2", {data::Value(caso.valor), data::Value(chave)});
        // Set in every round, to 1 as well as to 0, so a case doesn't depend on the flag left by
        // the one before it. The title under test is of the species BOL.
        exec("UPDATE NORVA_FIN.ESPECIE_TITULO SET OBRIGATORIO_RATEIO_CUSTO_PAGAR = :1 WHERE CODIGO_ESPECIE = 'BOL'",
             {data::Value(caso.obrigatorio ? 1.0 : 0.0)});
        for (double v : caso.linhas) poeCusto(chave, v);
        abre(chave);
        // Drops the texts of the round before, so the comparisons below see what this check shows
        // and nothing older.
        novasMensagens();
        if (caso.mensagem.isEmpty()) {
            EXPECT_NO_THROW(d->Verifica_Rateio()) << caso.nome;
            EXPECT_TRUE(novasMensagens().isEmpty()) << caso.nome;
        } else {
            // A refusal has two parts, the text shown to the user and the Abort that stops the
            // caller. Both are checked, since either could go missing without the other.
            EXPECT_THROW(d->Verifica_Rateio(), data::Abort) << caso.nome;
            EXPECT_EQ(novasMensagens().join(" | ").toStdString(), caso.mensagem.toStdString()) << caso.nome;
        }
        // abre left the title in edit; this gives the edit up before the next round opens the
        // title again.
        q().Cancel();
    }
}

TEST_F(Custo, ClosingWithADistributionThatDoesNotAddUpKeepsTheDetailOpen)
{
    const double chave = chaveDe("D-1012");
    poeCusto(chave, 309.99);
    abre(chave);
    q().Cancel();   // nothing typed: no save prompt, only the total check
    // FormClose takes the action by reference and changes it to None to refuse. It starts as Hide
    // so that the refusal can be told from a call that left it alone.
    ui::CloseAction fecha = ui::CloseAction::Hide;
    d->FormClose(d, fecha);
    EXPECT_EQ(fecha, ui::CloseAction::None);
    EXPECT_TRUE(dialogs.Texts().contains(QString::fromUtf8("O total do rateio custo ( 309,99 ) não confere com o \nvalor do título ( 310,00 ) !")));
    // Once it adds up the detail closes.
    exec("UPDATE NORVA_FIN.CUSTO_TITULO_PAGAR SET VALOR = 310 WHERE SEQUENCIAL_TITULO_PAGAR = :1", {data::Value(chave)});
    // Put back to Hide, because the refused call left None in it. The title isn't opened again
    // after the update, so passing also shows that the check fetches the stored sum anew on
    // closing.
    fecha = ui::CloseAction::Hide;
    d->FormClose(d, fecha);
    EXPECT_EQ(fecha, ui::CloseAction::Hide);
}

// Takes refusals at each point where a row can be stopped: the exit of a field, the save button
// and the posting of the row itself. In each case the row must stay in the dialog, its text must
// be shown and nothing may be stored.
TEST_F(Custo, TheDialogAndTheRowChecksRefuseWithTheirMessages)
{
    const double chave = chaveDe("D-1012");
    // Gives budget 3104 a minimum term of 90 days, longer than the title's own term, for the last
    // case and for the released due date after the loop.
    exec("INSERT INTO NORVA_FIN.PARAMETROS_EMPENHO (CODIGO_EMPRESA, CODIGO_EMPENHO, DIAS_MINIMO_VENCIMENTO) VALUES (1, 3104, 90)");
    abre(chave);
    struct Caso {
        const char* nome;
        // One step of user input on the open dialog and its row; it may end in Abort, which the
        // loop catches.
        std::function<void(payables::TF_Titulo_Pagar_Detalhe_Custo&, data::Query&)> faz;
        QString mensagem;
    };
    auto L = [](const char* s) { return QString::fromUtf8(s); };
    // Sets the field without running its exit handler, so a case chooses for itself which check it
    // reaches.
    auto poe = [](data::Query& l, const char* campo, double v) { l.FieldByName(campo).SetAsFloat(v); };
    const std::vector<Caso> casos = {
        {"no budget", [](auto& x, auto&) { x.B_Grava->Click(); }, L("Cadastre um empenho válido!")},
        {"a budget that is not financial",
         [&](auto& x, auto& l) {
             poe(l, "CODIGO_EMPENHO", 3107);
             x.DBEdit3Exit(x.DBEdit3);
         },
         L("Este empenho pode não estar cadastrado ou então não permitido para o usuário, pode não estar ativo ou não ser um empenho "
           "financeiro! Verifique no cadastro de empenho!")},
        {"a cost object the budget does not take",
         [&](auto& x, auto& l) {
             poe(l, "CODIGO_EMPENHO", 3101);
             poe(l, "CODIGO_OBJETO_CUSTO", 5);
             x.DBEdit2Exit(x.DBEdit2);
         },
         L("Este objeto de custo pode não estar cadastrado ou então não permitido para o usuário, pode não estar ativo ou não pertencer a "
           "este empenho! Verifique no cadastro de empenho!")},
        {"the same row posted past the exits",
         [&](auto&, auto& l) {
             // The pair that DBEdit2Exit refused in the case above. Posted directly it meets the
             // row's own check, which has a text of its own, so leaving out the exits doesn't let
             // the pair through.
             poe(l, "CODIGO_EMPENHO", 3101);
             poe(l, "CODIGO_OBJETO_CUSTO", 5);
             l.Post();
         },
         L("Objeto Custo Inexistente ou não permitido para o usuário!")},
        {"a revenue budget",
         [&](auto& x, auto& l) {
             poe(l, "CODIGO_EMPENHO", 3150);
             poe(l, "CODIGO_OBJETO_CUSTO", 1);
             x.B_Grava->Click();
         },
         L("O empenho deve pertencer a um grupo de empenho do tipo 'Despesas' ou 'Não Operacionais' !")},
        {"a budget asking 90 days between emission and due date",
         [&](auto& x, auto& l) {
             poe(l, "CODIGO_EMPENHO", 3104);
             poe(l, "CODIGO_OBJETO_CUSTO", 1);
             x.B_Grava->Click();
         },
         L("O prazo de vencimento deve ser maior que 90 dias!")},
    };
    for (const Caso& caso : casos) {
        novasMensagens();
        dialogs.OnModal("F_Titulo_Pagar_Detalhe_Custo", [&](ui::Form& form) {
            auto& x = static_cast<payables::TF_Titulo_Pagar_Detalhe_Custo&>(form);
            // Abort is how a refusal ends the action. Caught here, it lets the handler go on to
            // look at the row's state and return, after which the dialog closes.
            try {
                caso.faz(x, *x.MainTable);
            } catch (const data::Abort&) {
            }
            // A refused row stays in the dialog, in insert.
            EXPECT_EQ(x.MainTable->State(), data::DataSetState::Insert) << caso.nome;
        });
        // Closed with the row refused: its changes are given up.
        dialogs.Answer(ui::mrNo);
        d->b_adiciona->Click();
        // The refusal comes first and then the prompt about changed data as the dialog closes,
        // which the mrNo set before the click answers. The whole list is compared, so an extra
        // text fails the case too.
        EXPECT_EQ(novasMensagens().join(" | ").toStdString(),
                  (caso.mensagem + " | Dados alterados. Deseja gravar o registro?").toStdString())
            << caso.nome;
        EXPECT_EQ(linhasGuardadas(chave), 0) << caso.nome;
    }
    // A due date released for the user passes the minimum term.
    exec("INSERT INTO NORVA_FIN.LIBERACAO_VENCIMENTO_PAGAR (CODIGO_EMPRESA, CODIGO_FORNECEDOR, NUMERO_TITULO, USUARIO_LIBERADO, "
         "DATA_VENCIMENTO) SELECT CODIGO_EMPRESA, CODIGO_FORNECEDOR, NUMERO_TITULO, USER, DATA_VENCIMENTO FROM NORVA_FIN.TITULO_PAGAR "
         "WHERE SEQUENCIAL_TITULO_PAGAR = :1",
         {data::Value(chave)});
    // The budget that was refused in the last case, now for the whole 310.00. What differs is the
    // release row for this user, title and due date.
    linhaPeloDialogo(310, 3104, 1);
    EXPECT_EQ(linhasGuardadas(chave), 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

TEST_F(Custo, TheRowActionsNeedTheUsersPermission)
{
    abre(chaveDe("D-1012"));
    // Switched after abre, so the title opens under the usual user and just the two buttons run as
    // this one.
    asUser("CARLOS.LIMA", 2);
    // No handler for the dialog is set: the right is checked before the row is opened, and the
    // Abort leaves nothing to fill in.
    EXPECT_THROW(d->b_adiciona->Click(), data::Abort);
    EXPECT_THROW(d->b_exclui->Click(), data::Abort);
    EXPECT_EQ(dialogs.Texts().join(" | ").toStdString(),
              "Usuário não possui permissão para adicionar a Distribuição Financeira ! | "
              "Usuário não possui permissão para excluir a Distribuição Financeira !");
}

TEST_F(Custo, TheUnifiedChartLetsTheAccountDecideTheCostObject)
{
    // Set before the detail and the dialog are used, since it changes the dialog's label and who
    // decides the cost object.
    exec("UPDATE NORVA.CONFIG_NORVA SET PLANO_CONTAS_UNIFICADO = 1");
    abre(chaveDe("D-1012"));
    struct Caso {
        double conta;
        // The cost object expected after the account is checked; an invalid QVariant means the
        // field must be null.
        QVariant objeto;
        bool travado;
    };
    // 3101 has no cost centre, 3102 takes two cost objects, 3103 exactly one.
    const std::vector<Caso> casos = {{3101, QVariant(), true}, {3102, QVariant(4.0), false}, {3103, QVariant(3.0), true}};
    for (const Caso& caso : casos) {
        dialogs.OnModal("F_Titulo_Pagar_Detalhe_Custo", [&](ui::Form& form) {
            auto& x = static_cast<payables::TF_Titulo_Pagar_Detalhe_Custo&>(form);
            EXPECT_EQ(x.Label3->Caption(), QString::fromUtf8("Conta Contábil"));
            data::Query& l = *x.MainTable;
            // Object 4 goes in before the account, so each outcome shows: 3101 clears it to null,
            // 3102 leaves the 4 standing, 3103 puts its own 3 in its place.
            l.FieldByName("CODIGO_OBJETO_CUSTO").SetAsFloat(4);
            l.FieldByName("CODIGO_EMPENHO").SetAsFloat(caso.conta);
            x.verifica_conta_contabil(caso.conta);
            const data::Field& objeto = l.FieldByName("CODIGO_OBJETO_CUSTO");
            EXPECT_EQ(objeto.IsNull() ? QVariant() : QVariant(objeto.AsFloat()), caso.objeto) << caso.conta;
            // Field and search button must be locked together; otherwise the object could still be
            // changed through the one left open.
            EXPECT_EQ(x.DBEdit2->ReadOnly(), caso.travado) << caso.conta;
            EXPECT_EQ(x.b_objeto->isEnabled(), !caso.travado) << caso.conta;
        });
        d->b_adiciona->Click();
    }
}

TEST_F(Custo, ARegeneratedDistributionShowsAtOnceAndIsStoredOnlyWithTheTitle)
{
    // Ten years back puts the title's emission after the cost system's date, so the invoice's
    // distribution applies. The exact boundary is tested with CustoDaNota.
    exec("UPDATE NORVA.CONFIG_NORVA SET DATA_SISTEMA_CUSTO_NE = :1", {data::Value(hoje.addYears(-10))});
    // An open invoice title whose invoice has a distribution of its own.
    const double chave = number("SELECT MIN(T.SEQUENCIAL_TITULO_PAGAR) FROM NORVA_FIN.TITULO_PAGAR T WHERE T.DATA_BAIXA IS NULL "
                                "AND EXISTS (SELECT 1 FROM NORVA_MAT.NOTA_ENTRADA_CUSTO N WHERE N.SEQUENCIAL_NOTA_ENTRADA = T.SEQUENCIAL_NOTA_ENTRADA)");
    ASSERT_GT(chave, 0);
    // Value and sum are kept as they were before the change. Both are compared again after the
    // regeneration and after the failed save.
    const double valorAntes = number("SELECT VALOR FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1", {data::Value(chave)});
    const double somaAntes = somaGuardada(chave);
    abre(chave);
    f("VALOR").SetAsFloat(2000.00);
    // The value's exit (or the tab) regenerates: the tab shows the rows at once.
    d->GeraCustoTituloPagar();
    EXPECT_TRUE(d->CustoRegeneradoPendente());
    EXPECT_FALSE(d->lblCustoRegenerado->isHidden());
    // Added up from the tab's rows, to be set against somaGuardada below: the same title shows
    // 2000.00 while the table still holds the old sum.
    double mostrada = 0;
    for (c().First(); !c().Eof(); c().Next()) mostrada += c().FieldByName("VALOR").AsFloat();
    // The sum of several doubles may be off in the last digits; 1e-9 allows for that and is still
    // far below a cent.
    EXPECT_NEAR(mostrada, 2000.00, 1e-9);
    EXPECT_NEAR(d->Q_Total_Custo.FieldByName("VALOR_DISTRIBUIDO").AsFloat(), 2000.00, 1e-9);
    // ... and nothing of it is stored yet.
    EXPECT_DOUBLE_EQ(number("SELECT VALOR FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1", {data::Value(chave)}), valorAntes);
    EXPECT_DOUBLE_EQ(somaGuardada(chave), somaAntes);

    // The save fails while writing the cost rows: neither the title nor a cost row changes.
    const platform::data::Routine gera = *conn->routines().find("NORVA_MAT.PKG_NOTA_ENTRADA_CUSTO.GERA_CUSTO_TITULO_PAGAR");
    // The replacement deletes the stored rows before it raises the error. A failure before any
    // write would leave the table as it was even without a rollback; this one proves that the save
    // undoes work already done. Argument 1 is the title's key.
    replaceRoutine("NORVA_MAT.PKG_NOTA_ENTRADA_CUSTO.GERA_CUSTO_TITULO_PAGAR", [](data::RoutineCall& call) {
        erp::exec(call.connection, "DELETE FROM NORVA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1", {call.arg(1)});
        data::DatabaseError::raise(20999, "falha na distribuição");
    });
    EXPECT_THROW(d->Grava(), data::DatabaseError);
    EXPECT_DOUBLE_EQ(number("SELECT VALOR FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1", {data::Value(chave)}), valorAntes);
    EXPECT_DOUBLE_EQ(somaGuardada(chave), somaAntes);
    // The typed value outlives the failed save, so the user can save again without typing it anew,
    // as happens next.
    EXPECT_DOUBLE_EQ(f("VALOR").AsFloat(), 2000.00);

    // Saved again: the title and its regenerated rows together.
    replaceRoutine("NORVA_MAT.PKG_NOTA_ENTRADA_CUSTO.GERA_CUSTO_TITULO_PAGAR", gera);
    // Saved again from the state the failure left, with no new edit or regeneration: the pending
    // mark must have survived the first attempt.
    d->Grava();
    EXPECT_DOUBLE_EQ(number("SELECT VALOR FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1", {data::Value(chave)}), 2000.00);
    EXPECT_NEAR(somaGuardada(chave), 2000.00, 1e-9);
    EXPECT_FALSE(d->CustoRegeneradoPendente());
}

TEST_F(Custo, RegeneratedRowsGivenUpOnClosingLeaveTheStoredOnes)
{
    exec("UPDATE NORVA.CONFIG_NORVA SET DATA_SISTEMA_CUSTO_NE = :1", {data::Value(hoje.addYears(-10))});
    const double chave = number("SELECT MIN(T.SEQUENCIAL_TITULO_PAGAR) FROM NORVA_FIN.TITULO_PAGAR T WHERE T.DATA_BAIXA IS NULL "
                                "AND EXISTS (SELECT 1 FROM NORVA_MAT.NOTA_ENTRADA_CUSTO N WHERE N.SEQUENCIAL_NOTA_ENTRADA = T.SEQUENCIAL_NOTA_ENTRADA)");
    // No cost row stored: the tab regenerates them from the invoice.
    exec("DELETE FROM NORVA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1", {data::Value(chave)});
    abre(chave);
    // Gives up the edit that abre began. Nothing is typed in the title, so the save prompt on
    // closing can come from the pending rows alone.
    q().Cancel();
    d->PageControl1->SetActivePage(d->TabSheet2);
    // Called by hand after the page is set, since this handler is what regenerates the rows when
    // the tab is entered.
    d->PageControl1Change(d->PageControl1);
    ASSERT_TRUE(d->CustoRegeneradoPendente());
    EXPECT_FALSE(c().IsEmpty());
    // Set before FormClose, which asks about the changed data and waits for the answer.
    dialogs.Answer(ui::mrNo);
    ui::CloseAction fecha = ui::CloseAction::Hide;
    d->FormClose(d, fecha);
    EXPECT_EQ(fecha, ui::CloseAction::Hide);
    EXPECT_TRUE(dialogs.Texts().contains("Dados alterados. Deseja gravar o registro?"));
    EXPECT_FALSE(d->CustoRegeneradoPendente());
    // The tab is back to what is stored, which is nothing, and not just cleared of the pending
    // mark.
    EXPECT_TRUE(c().IsEmpty());
    EXPECT_EQ(linhasGuardadas(chave), 0);
}

TEST_F(Custo, ARateTableOfThreeThirdsSpreadsTheTitleToTheCent)
{
    // Table 1 gives 33.33, 33.33 and 33.34 percent of what is left of the title.
    exec("UPDATE NORVA.CONFIG_NORVA SET PLANO_CONTAS_UNIFICADO = 1");
    const double chave = chaveDe("D-1012");
    abre(chave);
    // The number of the rate table to import.
    d->Edit2->SetText("1");
    // The first click is declined, to show that no row is written before the user has agreed.
    dialogs.Answer(ui::mrNo);
    d->SpeedButton5->Click();
    EXPECT_EQ(linhasGuardadas(chave), 0);
    dialogs.Answer(ui::mrYes);
    d->SpeedButton5->Click();
    EXPECT_TRUE(dialogs.Texts().contains(QString::fromUtf8("Deseja incluir a Distribuição Financeira com base na Tabela ?")));
    QStringList valores;
    // Two fixed decimals give texts of equal width, so sorting them as text also sorts them by
    // amount.
    for (c().First(); !c().Eof(); c().Next()) valores << data::formatFloat("0.00", c().FieldByName("VALOR").AsFloat());
    valores.sort();
    // 310.00 in cents: 10332 + 10332 + 10335 is one short; the largest share takes it.
    EXPECT_EQ(valores.join(" ").toStdString(), "103,32 103,32 103,36");
    EXPECT_DOUBLE_EQ(d->Q_Total_Custo.FieldByName("A_DISTRIBUIR").AsFloat(), 0);
    EXPECT_NO_THROW(d->Verifica_Rateio());
    // Nothing is left for a second import.
    dialogs.Answer(ui::mrYes);
    // Agreed to once more with 0 left to distribute: the count must stay at 3, so neither rows of
    // zero nor a second set are added.
    d->SpeedButton5->Click();
    EXPECT_EQ(linhasGuardadas(chave), 3);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// The minimum term of a budget counts the days from the title's emission to its due date (not
// the original due date): 89 days are refused, 90 and 91 pass.
TEST_F(Custo, TheMinimumTermCountsFromEmissionToTheDueDate)
{
    const double chave = chaveDe("D-1012");
    exec("INSERT INTO NORVA_FIN.PARAMETROS_EMPENHO (CODIGO_EMPRESA, CODIGO_EMPENHO, DIAS_MINIMO_VENCIMENTO) VALUES (1, 3104, 90)");
    const struct {
        const char* nome;
        int dias;
        bool recusa;
    } casos[] = {{"89 days", 89, true}, {"90 days", 90, false}, {"91 days", 91, false}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // The cases that pass store a row, which would upset the next case's count and the amount
        // left to distribute.
        exec("DELETE FROM NORVA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1", {data::Value(chave)});
        abre(chave);
        f("DATA_EMISSAO").SetAsDate(hoje);
        f("DATA_VENCIMENTO").SetAsDate(hoje.addDays(caso.dias));
        // The original due date is put on the wrong side on purpose: 200 days where 89 must be
        // refused, 10 where 90 or 91 must pass. A check that used it by mistake would fail in all
        // three cases.
        f("DATA_VENCIMENTO_ORIGINAL").SetAsDate(hoje.addDays(caso.recusa ? 200 : 10));
        novasMensagens();
        dialogs.OnModal("F_Titulo_Pagar_Detalhe_Custo", [&](ui::Form& form) {
            auto& x = static_cast<payables::TF_Titulo_Pagar_Detalhe_Custo&>(form);
            x.MainTable->FieldByName("CODIGO_EMPENHO").SetAsFloat(3104);
            x.MainTable->FieldByName("CODIGO_OBJETO_CUSTO").SetAsFloat(1);
            try {
                x.B_Grava->Click();
            } catch (const data::Abort&) {
            }
        });
        // Given for a refusal alone: a saved row leaves no changed data to ask about, and an
        // answer set for nothing would be left over for a later prompt.
        if (caso.recusa) dialogs.Answer(ui::mrNo);
        d->b_adiciona->Click();
        const QStringList mensagens = novasMensagens();
        EXPECT_EQ(mensagens.contains(QString::fromUtf8("O prazo de vencimento deve ser maior que 90 dias!")), caso.recusa)
            << mensagens.join(" | ").toStdString();
        // Confirms in the table what the message says: a refused row isn't stored, an accepted one
        // is, once.
        EXPECT_EQ(linhasGuardadas(chave), caso.recusa ? 0 : 1);
        q().Cancel();
    }
}

namespace {

// An invoice title, its own invoice entered (or the title emitted) `dias` days after the
// cost system's date: from that date on the invoice's distribution rules the title's.
struct DataCusto {
    // Becomes the last part of the test's name, so it must be unique among the cases and keep to
    // letters, digits and underscores, as GoogleTest requires.
    const char* nome;
    int dias;           // the date of the invoice's entry or the title's emission less the cost system's
    bool daNota;        // the invoice's distribution applies
};

// Custo brings the form and its helpers, WithParamInterface brings GetParam(). Kept apart from
// Custo so that its plain tests aren't run once per date.
class CustoDaNota : public Custo, public ::testing::WithParamInterface<DataCusto> {
protected:
    // Picks an open title that came from an invoice with a distribution of its own. MIN makes the
    // choice the same on each run over the same data. The tests assert that the key is above 0
    // before they use it.
    double tituloDeNota()
    {
        return number("SELECT MIN(T.SEQUENCIAL_TITULO_PAGAR) FROM NORVA_FIN.TITULO_PAGAR T "
                      "JOIN NORVA_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA = T.SEQUENCIAL_NOTA_ENTRADA "
                      "WHERE T.DATA_BAIXA IS NULL AND T.ORIGEM = 'M' AND N.ORIGEM = 'M' AND N.DATA_ENTRADA IS NOT NULL "
                      "AND T.DATA_VENCIMENTO > T.DATA_EMISSAO + 5 AND N.DATA_ENTRADA > T.DATA_EMISSAO - 5 "
                      "AND EXISTS (SELECT 1 FROM NORVA_MAT.NOTA_ENTRADA_CUSTO C WHERE C.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA)");
    }
    // Sets the cost system's date from the title or invoice instead of moving their dates. With
    // dias = 1 it falls the day before the chosen date, with -1 the day after, where the invoice's
    // distribution no longer applies.
    void dataDoSistema(const char* coluna, double chave)
    {
        // coluna is an SQL expression and can't be bound, so it is joined into the text. The
        // spaces around the minus matter: with dias = -1 the text reads "- -1", whereas "--1"
        // would start an SQL comment and cut off the rest.
        const std::string sql = std::string("UPDATE NORVA.CONFIG_NORVA SET DATA_SISTEMA_CUSTO_NE = (SELECT ") + coluna + " - " +
                                std::to_string(GetParam().dias) +
                                " FROM NORVA_FIN.TITULO_PAGAR T JOIN NORVA_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA = "
                                "T.SEQUENCIAL_NOTA_ENTRADA WHERE T.SEQUENCIAL_TITULO_PAGAR = :1)";
        exec(sql, {data::Value(chave)});
    }
};

// One day on each side of the boundary and the boundary itself, which counts as inside: a title or
// invoice dated the very day of the cost system follows the invoice.
const DataCusto kDatasCusto[] = {
    {"TheDayAfter", 1, true},
    {"TheSameDay", 0, true},
    {"TheDayBefore", -1, false},
};

}  // namespace

// A changed value regenerates the rows from the invoice's distribution only for a title emitted
// on or after the cost system's date.
TEST_P(CustoDaNota, AChangedValueRegeneratesTheRowsByTheTitlesEmission)
{
    const double chave = tituloDeNota();
    ASSERT_GT(chave, 0);
    // The emission date decides here, while the test for rows added by hand sets the date from the
    // invoice's entry. The two rules look at different dates.
    dataDoSistema("TRUNC(T.DATA_EMISSAO)", chave);
    abre(chave);
    // A real change of value is needed: the regeneration leaves the rows alone while the value
    // equals the stored one in cents.
    f("VALOR").SetAsFloat(f("VALOR").AsFloat() + 100);
    d->GeraCustoTituloPagar();
    EXPECT_EQ(d->CustoRegeneradoPendente(), GetParam().daNota);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// A row added by hand to a title of an invoice entered on or after the cost system's date is
// refused: its distribution is the invoice's.
TEST_P(CustoDaNota, ANewRowIsRefusedByTheInvoicesEntry)
{
    const double chave = tituloDeNota();
    ASSERT_GT(chave, 0);
    dataDoSistema("TRUNC(N.DATA_ENTRADA)", chave);
    // The title comes from existing data and may have rows already, so the count is compared with
    // this one and not with 0.
    const double antes = linhasGuardadas(chave);
    abre(chave);
    novasMensagens();
    dialogs.OnModal("F_Titulo_Pagar_Detalhe_Custo", [&](ui::Form& form) {
        auto& x = static_cast<payables::TF_Titulo_Pagar_Detalhe_Custo&>(form);
        x.MainTable->FieldByName("VALOR").SetAsFloat(1);
        x.MainTable->FieldByName("CODIGO_EMPENHO").SetAsFloat(3101);
        x.MainTable->FieldByName("CODIGO_OBJETO_CUSTO").SetAsFloat(1);
        try {
            x.B_Grava->Click();
        } catch (const data::Abort&) {
        }
    });
    // Only the refused row leaves changed data behind for the dialog to ask about as it closes.
    if (GetParam().daNota) dialogs.Answer(ui::mrNo);
    d->b_adiciona->Click();
    const QStringList mensagens = novasMensagens();
    // Matched by the start of the text, since the list may hold the save prompt as well and the
    // full message goes on after this.
    const bool recusou = !mensagens.filter(QString::fromUtf8("Operação não permitida ! Para ajustar a Distribuição Financeira")).isEmpty();
    EXPECT_EQ(recusou, GetParam().daNota) << mensagens.join(" | ").toStdString();
    EXPECT_EQ(linhasGuardadas(chave), antes + (GetParam().daNota ? 0 : 1)) << mensagens.join(" | ").toStdString();
}

// Runs both TEST_P tests for each of the three dates, six tests in all, named after nome.
INSTANTIATE_TEST_SUITE_P(CostSystemDate, CustoDaNota, ::testing::ValuesIn(kDatasCusto),
                         [](const ::testing::TestParamInfo<DataCusto>& i) { return std::string(i.param.nome); });

// The value compared with the stored one in cents: 0.10 + 0.20 is the stored 0.30, and the
// rows stay; one cent more regenerates them.
TEST_F(Custo, AValueEqualToTheStoredOneInCentsKeepsTheRows)
{
    exec("UPDATE NORVA.CONFIG_NORVA SET DATA_SISTEMA_CUSTO_NE = :1", {data::Value(hoje.addYears(-10))});
    const double chave = number("SELECT MIN(T.SEQUENCIAL_TITULO_PAGAR) FROM NORVA_FIN.TITULO_PAGAR T WHERE T.DATA_BAIXA IS NULL "
                                "AND EXISTS (SELECT 1 FROM NORVA_MAT.NOTA_ENTRADA_CUSTO N WHERE N.SEQUENCIAL_NOTA_ENTRADA = T.SEQUENCIAL_NOTA_ENTRADA)");
    ASSERT_GT(chave, 0);
    exec("UPDATE NORVA_FIN.TITULO_PAGAR SET VALOR = 0.3 WHERE SEQUENCIAL_TITULO_PAGAR = :1", {data::Value(chave)});
    exec("DELETE FROM NORVA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1", {data::Value(chave)});
    // One row equal to the stored value, so value and rows agree at the start and the first call
    // has no other reason to regenerate.
    poeCusto(chave, 0.3);
    abre(chave);
    // As a double this is 0.30000000000000004, which a plain comparison with the stored 0.3 would
    // take for a change, replacing the user's rows for nothing.
    f("VALOR").SetAsFloat(0.1 + 0.2);
    d->GeraCustoTituloPagar();
    EXPECT_FALSE(d->CustoRegeneradoPendente());
    f("VALOR").SetAsFloat(0.31);
    d->GeraCustoTituloPagar();
    EXPECT_TRUE(d->CustoRegeneradoPendente());
}

// The company's minimum term from emission to due date holds at its boundary (a title exactly
// at the minimum is taken, one a day short refused); a budget with a minimum of its own, 0
// included, takes the company's place.
TEST_F(Custo, TheCompanysMinimumTermHoldsAtItsBoundaryAndABudgetsOwnReplacesIt)
{
    const double chave = chaveDe("D-1012");
    // The minimum is set for the title's local company, so its code is read from the title and not
    // assumed.
    const double local = number("SELECT CODIGO_EMPRESA_LOCAL FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1", {data::Value(chave)});
    // The update below changes nothing where no row exists, and the company's minimum would then
    // stay unset. An empty row is added first when there is none.
    if (number("SELECT COUNT(*) FROM NORVA_FIN.PARAMETROS WHERE CODIGO_EMPRESA = :1", {data::Value(local)}) == 0)
        exec("INSERT INTO NORVA_FIN.PARAMETROS (CODIGO_EMPRESA) VALUES (:1)", {data::Value(local)});
    exec("UPDATE NORVA_FIN.PARAMETROS SET DIAS_MINIMO_VENCIMENTO = 30 WHERE CODIGO_EMPRESA = :1", {data::Value(local)});
    const struct {
        const char* nome;
        int dias;
        const char* empenho;   // the budget's own minimum, "" for none
        bool recusa;
        // The number the refusal must name, which shows whose minimum was applied: 30 is the
        // company's, 29 the budget's. In cases that pass, the text with this number must be
        // absent.
        const char* minimo;
    } casos[] = {{"30 days at a minimum of 30", 30, "", false, "30"},
                 {"29 days at a minimum of 30", 29, "", true, "30"},
                 {"10 days with a budget asking none", 10, "0", false, "0"},
                 {"29 days with a budget asking 29", 29, "29", false, "29"},
                 {"28 days with a budget asking 29", 28, "29", true, "29"}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        exec("DELETE FROM NORVA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1", {data::Value(chave)});
        // Removes the budget's minimum of the case before, so the company's holds again unless the
        // case sets one.
        exec("DELETE FROM NORVA_FIN.PARAMETROS_EMPENHO WHERE CODIGO_EMPENHO = 3104");
        // Looks at the first character, not at the number, so "0" still inserts a row. That
        // minimum of 0 is what lets 10 days pass where the company's 30 would refuse them; having
        // no row isn't the same as asking for none.
        if (*caso.empenho)
            exec("INSERT INTO NORVA_FIN.PARAMETROS_EMPENHO (CODIGO_EMPRESA, CODIGO_EMPENHO, DIAS_MINIMO_VENCIMENTO) VALUES (1, 3104, :1)",
                 {data::Value(QString(caso.empenho).toDouble())});
        abre(chave);
        f("DATA_EMISSAO").SetAsDate(hoje);
        f("DATA_VENCIMENTO").SetAsDate(hoje.addDays(caso.dias));
        novasMensagens();
        dialogs.OnModal("F_Titulo_Pagar_Detalhe_Custo", [&](ui::Form& form) {
            auto& x = static_cast<payables::TF_Titulo_Pagar_Detalhe_Custo&>(form);
            x.MainTable->FieldByName("CODIGO_EMPENHO").SetAsFloat(3104);
            x.MainTable->FieldByName("CODIGO_OBJETO_CUSTO").SetAsFloat(1);
            try {
                x.B_Grava->Click();
            } catch (const data::Abort&) {
            }
        });
        if (caso.recusa) dialogs.Answer(ui::mrNo);
        d->b_adiciona->Click();
        const QStringList mensagens = novasMensagens();
        EXPECT_EQ(mensagens.contains(QString::fromUtf8("O prazo de vencimento deve ser maior que %1 dias!").arg(caso.minimo)), caso.recusa)
            << mensagens.join(" | ").toStdString();
        EXPECT_EQ(linhasGuardadas(chave), caso.recusa ? 0 : 1);
        q().Cancel();
    }
}

// Regenerated rows are what the save will store: the total check adds up the rows the tab
// shows, every one of them, not the stored rows they replace (which add up to the old value).
TEST_F(Custo, TheTotalCheckAddsUpEveryRegeneratedRowTheTabShows)
{
    exec("UPDATE NORVA.CONFIG_NORVA SET DATA_SISTEMA_CUSTO_NE = :1", {data::Value(hoje.addYears(-10))});
    // Made mandatory for all species, since the title is picked by its invoice and its species
    // isn't known here. Otherwise the check might be skipped and the cases would prove nothing.
    exec("UPDATE NORVA_FIN.ESPECIE_TITULO SET OBRIGATORIO_RATEIO_CUSTO_PAGAR = 1");
    const double chave = number("SELECT MIN(T.SEQUENCIAL_TITULO_PAGAR) FROM NORVA_FIN.TITULO_PAGAR T WHERE T.DATA_BAIXA IS NULL "
                                "AND EXISTS (SELECT 1 FROM NORVA_MAT.NOTA_ENTRADA_CUSTO N WHERE N.SEQUENCIAL_NOTA_ENTRADA = T.SEQUENCIAL_NOTA_ENTRADA)");
    ASSERT_GT(chave, 0);
    const double guardado = number("SELECT VALOR FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1", {data::Value(chave)});
    exec("DELETE FROM NORVA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1", {data::Value(chave)});
    // The stored row matches the old value, not the 2000.00 typed later. A check that added up the
    // table would name this sum in its message and would refuse the case that must pass.
    poeCusto(chave, guardado);
    const struct {
        const char* nome;
        std::vector<double> linhas;
        const char* soma;   // nullptr: passes
    } casos[] = {
        {"2000.00 in two rows", {1500.00, 500.00}, nullptr},
        {"one cent short", {1500.00, 499.99}, "1.999,99"},
        {"a third row one cent over", {1500.00, 500.00, 0.01}, "2.000,01"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Stands in for the regeneration with rows chosen by the case. The rows are copied into
        // the lambda because the routine stays in place after this round, when caso no longer
        // refers to them.
        replaceRoutine("NORVA_MAT.PKG_NOTA_ENTRADA_CUSTO.GERA_CUSTO_TITULO_PAGAR", [linhas = caso.linhas](data::RoutineCall& call) {
            // Clears the title's rows before the inserts; otherwise the old row would be added to
            // the new ones and the sum would be wrong.
            erp::exec(call.connection, "DELETE FROM NORVA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1", {call.arg(1)});
            for (double v : linhas)
                erp::exec(call.connection,
                          "INSERT INTO NORVA_FIN.CUSTO_TITULO_PAGAR (ID_CUSTO_TITULO_PAGAR, SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPENHO, "
                          "CODIGO_OBJETO_CUSTO, VALOR) VALUES (NORVA_FIN.SQ_CUSTO_TITULO_PAGAR.NEXTVAL, :1, 3101, 1, :2)",
                          {call.arg(1), data::Value(v)});
        });
        abre(chave);
        f("VALOR").SetAsFloat(2000.00);
        d->GeraCustoTituloPagar();
        ASSERT_TRUE(d->CustoRegeneradoPendente());
        // Makes sure that the rows reached the tab before the sum is judged. In the last case the
        // first two rows already make 2000.00, so the cent of the third shows only if it is loaded
        // and added.
        ASSERT_EQ(c().RecordCount(), int(caso.linhas.size()));
        novasMensagens();
        if (!caso.soma) {
            EXPECT_NO_THROW(d->Verifica_Rateio());
            EXPECT_TRUE(novasMensagens().isEmpty());
        } else {
            EXPECT_THROW(d->Verifica_Rateio(), data::Abort);
            EXPECT_EQ(novasMensagens().join(" | ").toStdString(),
                      (QString::fromUtf8("O total do rateio custo ( %1 ) não confere com o \nvalor do título ( 2.000,00 ) !").arg(caso.soma))
                          .toStdString());
        }
        // Nothing of it was stored.
        EXPECT_DOUBLE_EQ(somaGuardada(chave), guardado);
        q().Cancel();
    }
}

// With payments approved, an approved ("A") or endorsed ("V") title takes a change of its
// distribution only from a user with the right to change it; forecast titles ("P") and titles
// in any other situation need only the right to distribute.
TEST_F(Custo, ApprovedAndEndorsedTitlesNeedTheRightToChangeTheirDistribution)
{
    const double chave = chaveDe("D-1012");
    // With no rows left, a click that gets past the right has nothing to change or delete, so the
    // loop needs no dialog handler and no answers.
    exec("DELETE FROM NORVA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1", {data::Value(chave)});
    const struct {
        // Goes to APROVACAO_PAGAMENTO. With 0, "A" and "V" titles aren't held back even without
        // the user's right.
        int aprovacao;
        const char* situacao;
        const char* origem;
        bool direito;   // the user's ALTERAR_DISTRIBUICAO
        bool recusa;
    } casos[] = {
        {1, "A", "M", false, true}, {1, "V", "M", false, true}, {1, "A", "M", true, false}, {1, "V", "M", true, false},
        {1, "N", "M", false, false}, {1, "R", "M", false, false}, {1, "A", "P", false, false}, {1, "V", "P", false, false},
        {0, "A", "M", false, false}, {0, "V", "M", false, false},
    };
    for (const auto& caso : casos) {
        const std::string nome = std::string(caso.situacao) + " origin " + caso.origem + " approval " + std::to_string(caso.aprovacao) +
                                 (caso.direito ? " with the right" : " without the right");
        SCOPED_TRACE(nome);
        exec("UPDATE NORVA.CONFIG_NORVA SET APROVACAO_PAGAMENTO = :1", {data::Value(caso.aprovacao)});
        exec("UPDATE NORVA_RH.FUNCIONARIO SET ALTERAR_DISTRIBUICAO = :1 WHERE USERNAME = 'JOAO.PEREIRA'",
             {data::Value(caso.direito ? 1.0 : 0.0)});
        exec("UPDATE NORVA_FIN.TITULO_PAGAR SET SITUACAO_APROVACAO = :1, ORIGEM = :2 WHERE SEQUENCIAL_TITULO_PAGAR = :3",
             {data::Value(caso.situacao), data::Value(caso.origem), data::Value(chave)});
        // Back to the administrator before the title is opened, as the round before ended with the
        // restricted user. Just the two buttons are meant to run under that user.
        asUser("NORVA$ADMIN", 1);
        abre(chave);
        // Joao may distribute (PERMITE_EXCLUIR_DISTRIB_FIN 1); ALTERAR_DISTRIBUICAO is the case's.
        asUser("JOAO.PEREIRA", 4);
        // Changing and deleting have the same rule but their own verb in the message, so both are
        // tried in each situation.
        for (const auto& [botao, verbo] : {std::pair{d->b_modifica, "alterar"}, std::pair{d->b_exclui, "excluir"}}) {
            novasMensagens();
            if (caso.recusa) {
                EXPECT_THROW(botao->Click(), data::Abort) << verbo;
                EXPECT_EQ(novasMensagens().join(" | ").toStdString(),
                          std::string("Usuário não possui permissão para ") + verbo +
                              " a Distribuição Financeira de Títulos Aprovados ou Vistados !");
            } else {
                // No row to change or delete: past the right, nothing happens.
                EXPECT_NO_THROW(botao->Click()) << verbo;
                EXPECT_TRUE(novasMensagens().isEmpty()) << verbo;
            }
        }
        q().Cancel();
    }
}

// A title of an invoice entered on the cost system's date keeps the invoice's distribution:
// neither the budget nor the cost object of its row may change; its value and observation may.
TEST_F(Custo, ALockedInvoiceTitleKeepsItsRowsBudgetAndCostObject)
{
    const double chave = number("SELECT MIN(T.SEQUENCIAL_TITULO_PAGAR) FROM NORVA_FIN.TITULO_PAGAR T "
                                "JOIN NORVA_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA = T.SEQUENCIAL_NOTA_ENTRADA "
                                "WHERE T.DATA_BAIXA IS NULL AND T.ORIGEM = 'M' AND N.ORIGEM = 'M' AND N.DATA_ENTRADA IS NOT NULL "
                                "AND T.DATA_VENCIMENTO > T.DATA_EMISSAO + 5");
    ASSERT_GT(chave, 0);
    // The day of entry itself, the earliest date on which the invoice's distribution binds the
    // title.
    exec("UPDATE NORVA.CONFIG_NORVA SET DATA_SISTEMA_CUSTO_NE = (SELECT TRUNC(N.DATA_ENTRADA) FROM NORVA_FIN.TITULO_PAGAR T "
         "JOIN NORVA_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA = T.SEQUENCIAL_NOTA_ENTRADA WHERE T.SEQUENCIAL_TITULO_PAGAR = :1)",
         {data::Value(chave)});
    const double valor = number("SELECT VALOR FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1", {data::Value(chave)});
    exec("DELETE FROM NORVA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1", {data::Value(chave)});
    // The row to be changed, with a budget and cost object known to the cases. It is the title's
    // one row, so it is the current one when b_modifica is clicked.
    poeCusto(chave, valor, 3101, 1);
    const QString trava = QString::fromUtf8(
        "Operação não permitida ! Para ajustar a Distribuição Financeira de Títulos originados de Notas de Entrada, é necessário ajustar "
        "a Distribuição Financeira da Nota!");
    const struct {
        const char* nome;
        double empenho, objeto, valor;
        bool recusa;
    } casos[] = {
        {"another cost object", 3101, 2, valor, true},
        {"another budget", 3102, 1, valor, true},
        {"both", 3102, 2, valor, true},
        {"only the value", 3101, 1, valor - 1, false},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        abre(chave);
        novasMensagens();
        dialogs.OnModal("F_Titulo_Pagar_Detalhe_Custo", [&](ui::Form& form) {
            auto& x = static_cast<payables::TF_Titulo_Pagar_Detalhe_Custo&>(form);
            data::Query& l = *x.MainTable;
            // All four fields are written in every case, also with the value they had. Writing
            // 3101 and 1 again must not count as a change, or the case that alters just the amount
            // would be refused.
            l.FieldByName("CODIGO_EMPENHO").SetAsFloat(caso.empenho);
            l.FieldByName("CODIGO_OBJETO_CUSTO").SetAsFloat(caso.objeto);
            l.FieldByName("VALOR").SetAsFloat(caso.valor);
            l.FieldByName("OBSERVACAO").SetAsString("ajuste");
            try {
                x.B_Grava->Click();
            } catch (const data::Abort&) {
            }
        });
        if (caso.recusa) dialogs.Answer(ui::mrNo);
        d->b_modifica->Click();
        const QStringList mensagens = novasMensagens();
        EXPECT_EQ(mensagens.contains(trava), caso.recusa) << mensagens.join(" | ").toStdString();
        EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
        // The stored row: as it was, or with the new value only.
        EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1 AND CODIGO_EMPENHO = 3101 "
                         "AND CODIGO_OBJETO_CUSTO = 1",
                         {data::Value(chave)}),
                  1);
        // The refused cases run first and must leave the full value. The last one lowers it by
        // 1.00, which also shows that a row which no longer covers the title can be saved from the
        // dialog.
        EXPECT_DOUBLE_EQ(somaGuardada(chave), caso.recusa ? valor : valor - 1);
        q().Cancel();
    }
    // Nor may the row be deleted.
    abre(chave);
    novasMensagens();
    // A yes to the deletion, so it is the lock that keeps the row and not a declined prompt.
    dialogs.Answer(ui::mrYes);
    EXPECT_THROW(d->b_exclui->Click(), data::Abort);
    EXPECT_TRUE(novasMensagens().contains(trava));
    EXPECT_EQ(linhasGuardadas(chave), 1);
}

// Deleting a row warns of what is left to distribute: the title's value when no row is left,
// nothing once the rest still covers the title.
TEST_F(Custo, DeletingARowWarnsOfWhatIsLeftToDistribute)
{
    const double chave = chaveDe("D-1012");   // 310.00
    exec("DELETE FROM NORVA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1", {data::Value(chave)});
    // 309.50 + 0.50 + 0 covers the 310.00 exactly, which is the starting point for the three
    // deletions.
    poeCusto(chave, 309.50, 3101, 1);
    poeCusto(chave, 0.50, 3101, 2);
    poeCusto(chave, 0, 3101, 3);
    // The order matters, as the deletions add up on the same open title. Without object 3 the rest
    // is still 310.00 and no warning comes; without object 2 it is 309.50, so 0,5 is missing;
    // without object 1 no row is left and the whole 310 is.
    const struct {
        double objeto;   // the row deleted
        const char* aviso;   // nullptr: none
    } casos[] = {
        {3, nullptr},
        {2, "Atenção! Faltam 0,5 a serem distribuídos na apuração dos custos!!!"},
        {1, "Atenção! Faltam 310 a serem distribuídos na apuração dos custos!!!"},
    };
    // Opened once, outside the loop, so each deletion works on the rows the one before has left.
    abre(chave);
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.objeto);
        // b_exclui acts on the current row, so the cursor is put on the case's row first. ASSERT
        // stops the test if it isn't there, before another row is deleted in its place.
        ASSERT_TRUE(c().Locate("CODIGO_OBJETO_CUSTO", {data::Value(caso.objeto)}));
        novasMensagens();
        dialogs.Answer(ui::mrYes);
        d->b_exclui->Click();
        // The question comes first, then the warning if one is due. The full list is compared, so
        // a warning in the case without one fails it.
        QStringList esperadas{"Deseja excluir registro?"};
        if (caso.aviso) esperadas << QString::fromUtf8(caso.aviso);
        EXPECT_EQ(novasMensagens().join(" | ").toStdString(), esperadas.join(" | ").toStdString());
    }
    EXPECT_EQ(linhasGuardadas(chave), 0);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}
