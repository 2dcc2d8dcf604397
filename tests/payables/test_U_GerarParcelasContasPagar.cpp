// Instalments of a title: copied rows with their own numbers, due dates and values, cost
// rows that add up to each instalment in cents, and the last instalment of an invoice
// title taking what is left of the invoice.
#include "TituloFixture.h"

#include "payables/U_GerarParcelasContasPagar.h"

#include <cmath>
#include <functional>

using namespace titulotest;

namespace {

// Money is compared as whole cents, so a double that lands just off its decimal value still
// matches: 1000.10 becomes 100010.
std::int64_t cents(double v) { return std::llround(v * 100.0); }

// Each test stores a source title with fonte(), runs the instalment screen over it with gera() and
// reads back what was made with parcelas(). The three are tied together by the observation
// 'copiada', which marks the source and is expected on the copies, and by the list, which has to
// stand on the source when gera() starts.
class Parcelas : public TituloFixture {
protected:
    // create() comes first because the detail form is then reached through form.
    Parcelas()
    {
        create();
        d = form->F_Titulo_Pagar_Detalhe;
    }

    // A stored title copied from D-1001 with its own number, value, invoice and cost rows.
    double fonte(const QString& numero, double valor, std::vector<double> custos, const data::Value& nota = {}, const char* origem = "D")
    {
        // A key 1000 above the highest stored one keeps the source clear of the titles already
        // there.
        const double chave = number("SELECT MAX(SEQUENCIAL_TITULO_PAGAR) + 1000 FROM NORVA_FIN.TITULO_PAGAR");
        // Selecting from D-1001 fills the columns a test does not care about; if that title were
        // missing, nothing would be inserted and the record count below would fail. Both due dates
        // start at 10 January 2025. The 7.5 fine and 'copiada' are the values parcelas() looks for
        // on each instalment, to show that columns are copied.
        exec("INSERT INTO NORVA_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, CODIGO_EMPRESA_LOCAL, CODIGO_FORNECEDOR, "
             "SEQUENCIAL_ESPECIE_TITULO, NUMERO_TITULO, VALOR, ORIGEM, DATA_EMISSAO, DATA_VENCIMENTO_ORIGINAL, DATA_VENCIMENTO, "
             "SEQUENCIAL_NOTA_ENTRADA, MULTA, OBSERVACAO, CODIGO_INDICE) "
             "SELECT :1, CODIGO_EMPRESA, CODIGO_EMPRESA_LOCAL, CODIGO_FORNECEDOR, SEQUENCIAL_ESPECIE_TITULO, :2, :3, 'D', DATA_EMISSAO, "
             ":4, :4, :5, 7.5, 'copiada', CODIGO_INDICE FROM NORVA_FIN.TITULO_PAGAR WHERE NUMERO_TITULO = 'D-1001'",
             {chave, numero, valor, QDate(2025, 1, 10), nota});
        // The insert writes 'D' for every source, so another origin, such as the 'M' of the
        // invoice test, is set here, before the list is opened.
        exec("UPDATE NORVA_FIN.TITULO_PAGAR SET ORIGEM = :1 WHERE SEQUENCIAL_TITULO_PAGAR = :2", {data::Value(origem), chave});
        // NVL covers a table without cost rows. The key then rises by one for each cost row in the
        // loop.
        double id = number("SELECT NVL(MAX(ID_CUSTO_TITULO_PAGAR), 0) + 500 FROM NORVA_FIN.CUSTO_TITULO_PAGAR");
        for (double c : custos)
            exec("INSERT INTO NORVA_FIN.CUSTO_TITULO_PAGAR (ID_CUSTO_TITULO_PAGAR, SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPENHO, VALOR) "
                 "VALUES (:1, :2, 10, :3)",
                 {id++, chave, c});
        openList(chave);
        EXPECT_EQ(form->Q_TituloPagar.RecordCount(), 1);
        return chave;
    }

    // The instalment button with the dialog answered: N, a due-date mode and the confirmation.
    void gera(const QString& n, int modo = 2, int confirma = ui::mrYes,
              const std::function<void(payables::TF_GerarParcelasContasPagar&)>& prepara = {})
    {
        // Two handlers are nested: AlteraRegistro shows the detail, whose handler clicks
        // b_parcela, and that click opens this dialog. Both are therefore registered before
        // AlteraRegistro is called.
        dialogs.OnModal("F_GerarParcelasContasPagar", [this, n, modo, confirma, prepara](ui::Form& f) {
            auto& g = static_cast<payables::TF_GerarParcelasContasPagar&>(f);
            g.Edit1->SetText(n);
            // The tests show the modes: 0 keeps the source's due date, 1 goes by months and 2 by
            // thirty days.
            g.VelmarRadioGroup1->SetItemIndex(modo);
            // Runs after the count and mode are set and before OK, so a test can add to or
            // override them.
            if (prepara) prepara(g);
            // A confirma of 0 queues no answer, for runs that should be refused before the
            // confirmation is asked.
            if (confirma) dialogs.Answer(confirma);
            try {
                // A refusal can leave the click as data::Abort. It is caught here so that the
                // dialog still gets its modal result and the test can go on to check the messages.
                g.B_OK->Click();
            } catch (const data::Abort&) {
            }
            f.SetModalResult(ui::mrOk);
        });
        // Inside the detail shown for a change, as the list's change action opens it.
        dialogs.OnModal("F_Titulo_Pagar_Detalhe", [this](ui::Form&) {
            try {
                d->b_parcela->Click();
            } catch (const data::Abort&) {
            }
            // Read while the detail is still open, straight after the click, to catch which title
            // the list was left on.
            mostrado = form->Q_TituloPagar.FieldByName("NUMERO_TITULO").AsString();
            gerou = d->gerou_parcela;
            d->Close();
        });
        d->AtivaOuDesativa = true;
        // The detail works on the list's current record, so openList() must have loaded the wanted
        // title before gera() is called.
        d->AlteraRegistro(form->Q_TituloPagar);
    }
    // Both fields hold the outcome of the latest gera() only; the next run overwrites them.
    QString mostrado;
    int gerou = 0;

    struct Linha {
        QString numero;
        double valor;
        QDate vencimento;
        QString origem;
        // Already in cents, unlike valor, which stays as read and goes through cents() in the
        // tests.
        std::int64_t custo;
    };
    // Finds instalments by the copied observation, leaving out the source by its key. It does not
    // tell sources apart, so a test that runs several cases deletes the earlier rows first. The
    // order by key is what lets tests treat p[0] as the first instalment.
    std::vector<Linha> parcelas(double fonte)
    {
        data::Query q;
        q.SQL.SetText("SELECT T.NUMERO_TITULO, T.VALOR, T.DATA_VENCIMENTO, T.ORIGEM, "
                      "(SELECT SUM(C.VALOR) FROM NORVA_FIN.CUSTO_TITULO_PAGAR C WHERE C.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR) CUSTO, "
                      "T.MULTA, T.OBSERVACAO FROM NORVA_FIN.TITULO_PAGAR T WHERE T.SEQUENCIAL_TITULO_PAGAR <> :SEQ AND T.OBSERVACAO = 'copiada' "
                      "ORDER BY T.SEQUENCIAL_TITULO_PAGAR");
        q.ParamByName("SEQ").SetAsFloat(fonte);
        std::vector<Linha> out;
        for (q.Open(); !q.Eof(); q.Next()) {
            // Checked here so that every test reading instalments also verifies the copied
            // columns.
            EXPECT_DOUBLE_EQ(q.Fields(5).AsFloat(), 7.5) << "copied columns";
            EXPECT_EQ(q.Fields(6).AsString(), "copiada");
            out.push_back({q.Fields(0).AsString(), q.Fields(1).AsFloat(), q.Fields(2).AsDate(), q.Fields(3).AsString(),
                           cents(q.Fields(4).AsFloat())});
        }
        return out;
    }

    payables::TF_Titulo_Pagar_Detalhe* d = nullptr;
};

}  // namespace

TEST(NumeroParcela, PartsOfATitleNumber)
{
    // Only the instalment part moves: "12345/01/03" has part 01, so the next is 2, written after a
    // dash with the "/03" kept. A bare "777" is itself counted up. An empty part, as in "A-", goes
    // on at 2, while a part that is no number, as in "X-B", starts at 1.
    struct {
        const char* numero;
        const char* primeira;
        const char* segunda;
    } casos[] = {{"12345-1", "12345-2", "12345-3"}, {"12345/01/03", "12345-2/03", "12345-3/03"}, {"777", "778", "779"},
                 {"A-", "A-2", "A-3"}, {"X-B", "X-1", "X-2"}};
    for (const auto& c : casos) {
        const payables::TNumeroParcela n = payables::DecompoeNumeroTitulo(c.numero);
        bool ok = false;
        int s = n.parcela.toInt(&ok);
        s = ok ? s : 0;
        EXPECT_EQ(payables::NumeroDaParcela(n, s + 1), c.primeira) << c.numero;
        EXPECT_EQ(payables::NumeroDaParcela(n, s + 2), c.segunda) << c.numero;
    }
}

// An uneven value: the cost copy adds up to each instalment in cents, and the last
// instalment of an invoice title takes what the invoice has left.
TEST_F(Parcelas, TheLastInstalmentTakesWhatTheInvoiceHasLeft)
{
    const double nota = number("SELECT MIN(SEQUENCIAL_NOTA_ENTRADA) FROM NORVA_MAT.NOTA_ENTRADA");
    // The two cost rows add up to 1000.10, so the full first instalment can carry them as they
    // are, while the smaller last one needs them reduced and still exact to the cent.
    const double chave = fonte("777/01/03", 1000.10, {333.37, 666.73}, nota, "M");
    // What the invoice's other titles leave: one more 1000.10 and 499.85.
    const double outros = number("SELECT SUM(VALOR) FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {nota});
    // outros was read after fonte() and so already includes the source. The total is added up in
    // whole cents, leaving exactly 1499.95 for two instalments: 1000.10 for the first and 499.85
    // for the last.
    exec("UPDATE NORVA_MAT.NOTA_ENTRADA SET VALOR_TOTAL = :1 WHERE SEQUENCIAL_NOTA_ENTRADA = :2",
         {double(cents(outros) + 100010 + 49985) / 100.0, nota});
    gera("2");
    const auto p = parcelas(chave);
    ASSERT_EQ(p.size(), 2u) << dialogs.Texts().join(" | ").toStdString();
    EXPECT_EQ(p[0].numero, "777-2/03");
    EXPECT_EQ(p[1].numero, "777-3/03");
    EXPECT_EQ(cents(p[0].valor), 100010);
    EXPECT_EQ(cents(p[1].valor), 49985);
    EXPECT_EQ(p[0].custo, 100010);
    EXPECT_EQ(p[1].custo, 49985);
    // Thirty days apart from the original due date.
    EXPECT_EQ(p[0].vencimento, QDate(2025, 2, 9));
    // Counted from 10 January: 30 days give 9 February and 60 days give 11 March.
    EXPECT_EQ(p[1].vencimento, QDate(2025, 3, 11));
    EXPECT_EQ(p[0].origem, "M");
    EXPECT_TRUE(dialogs.Texts().contains("Parcelas geradas com sucesso !\n777-2/03, 777-3/03"));
    // The source is unchanged; the list shows the last instalment.
    EXPECT_EQ(cents(number("SELECT VALOR FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1", {chave})), 100010);
    EXPECT_EQ(mostrado, "777-3/03");
    EXPECT_EQ(gerou, 1);
}

TEST_F(Parcelas, OneInstalmentMakesOneMoreTitleAndASecondRunStopsAtAnExistingNumber)
{
    const double chave = fonte("12345-1", 250.33, {100, 150.33});
    gera("1", 0);
    auto p = parcelas(chave);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].numero, "12345-2");
    EXPECT_EQ(cents(p[0].valor), 25033);
    EXPECT_EQ(p[0].custo, 25033);
    EXPECT_EQ(p[0].vencimento, QDate(2025, 1, 10));   // a fixed date
    // A successful run leaves the list on the new instalment. Without reopening the source, the
    // second run would start from 12345-2 and not meet the existing number.
    openList(chave);
    gera("1", 0);
    EXPECT_EQ(parcelas(chave).size(), 1u);
    EXPECT_EQ(dialogs.Texts().filter(QString::fromUtf8("Operação não permitida! Já existe um título")).size(), 1);
    // The list falls back on the source: no key of a title never made.
    EXPECT_EQ(mostrado, "12345-1");
}

TEST_F(Parcelas, MonthlyInstalmentsFollowTheDatabasesMonthArithmetic)
{
    const double chave = fonte("M-1", 10, {10});
    exec("UPDATE NORVA_FIN.TITULO_PAGAR SET DATA_VENCIMENTO_ORIGINAL = :1 WHERE SEQUENCIAL_TITULO_PAGAR = :2", {QDate(2025, 1, 31), chave});
    // fonte() opened the list with the 10 January date, so it is reopened to load the 31st.
    openList(chave);
    gera("2", 1);
    const auto p = parcelas(chave);
    ASSERT_EQ(p.size(), 2u);
    // This agrees with Oracle's ADD_MONTHS, where the last day of a month stays a last day: 31
    // January gives 28 February and then 31 March.
    EXPECT_EQ(p[0].vencimento, QDate(2025, 2, 28));
    EXPECT_EQ(p[1].vencimento, QDate(2025, 3, 31));
}

TEST_F(Parcelas, ZeroOrNoCountIsRefusedAndNoIsNothing)
{
    const double chave = fonte("Z-1", 10, {10});
    for (const char* n : {"0", "", "-2"}) {
        // The dialog texts pile up over the whole test, so each run is judged only by those added
        // after this mark.
        const qsizetype antes = dialogs.Texts().size();
        gera(n, 2, 0);
        const QStringList novos = dialogs.Texts().mid(antes);
        EXPECT_TRUE(novos.contains("Digite a quantidade de parcelas !")) << n;
        EXPECT_FALSE(novos.contains(QString::fromUtf8("Confirma a criação das parcelas?"))) << n;
    }
    gera("2", 2, ui::mrNo);
    EXPECT_TRUE(dialogs.Texts().contains(QString::fromUtf8("Confirma a criação das parcelas?")));
    EXPECT_TRUE(dialogs.Texts().filter("Parcelas geradas com sucesso !").isEmpty());
    EXPECT_TRUE(parcelas(chave).empty());
}

// What an invoice's instalments add up to: the invoice's value, never more. Values worked by
// hand: an invoice of 3000,00 whose only title is 1000,00 has 2000,00 left.
TEST_F(Parcelas, AnInvoicesInstalmentsNeverAddUpToMoreThanTheInvoice)
{
    const double nota = number("SELECT MIN(SEQUENCIAL_NOTA_ENTRADA) FROM NORVA_MAT.NOTA_ENTRADA");
    // Detaches the titles already on the invoice, so that soma() counts only the source and its
    // instalments.
    exec("UPDATE NORVA_FIN.TITULO_PAGAR SET SEQUENCIAL_NOTA_ENTRADA = NULL WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {nota});
    auto soma = [&] { return cents(number("SELECT SUM(VALOR) FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {nota})); };
    struct Caso {
        const char* nome;
        double total, titulo;
        const char* n;
        std::vector<std::int64_t> valores;   // empty: refused, nothing made
    };
    // With 3000 and a source of 1000, 2000 is left: two instalments use it up, a third would find
    // nothing, and a single one, being also the last, takes all 2000. With 1000 and 333.33, the
    // first takes 333.33 and the last 1000 - 666.66 = 333.34.
    const Caso casos[] = {
        {"two more of 1000 fill 3000", 3000, 1000, "2", {100000, 100000}},
        {"three more of 1000 would make 4000", 3000, 1000, "3", {}},
        {"one more takes all that is left", 3000, 1000, "1", {200000}},
        {"the rounding cent on the last", 1000, 333.33, "2", {33333, 33334}},
        {"nothing left", 1000, 1000, "1", {}},
    };
    int k = 0;
    for (const Caso& c : casos) {
        // The previous source goes too, since it carries the same observation; otherwise its value
        // would still count against the invoice.
        exec("DELETE FROM NORVA_FIN.TITULO_PAGAR WHERE OBSERVACAO = 'copiada'");
        exec("UPDATE NORVA_MAT.NOTA_ENTRADA SET VALOR_TOTAL = :1 WHERE SEQUENCIAL_NOTA_ENTRADA = :2", {c.total, nota});
        const double chave = fonte(QString("N%1-1").arg(++k), c.titulo, {c.titulo}, nota);
        const qsizetype antes = dialogs.Texts().size();
        gera(c.n);
        const auto p = parcelas(chave);
        std::vector<std::int64_t> valores;
        for (const auto& l : p) {
            valores.push_back(cents(l.valor));
            EXPECT_EQ(l.custo, cents(l.valor)) << c.nome;
        }
        EXPECT_EQ(valores, c.valores) << c.nome << ": " << dialogs.Texts().mid(antes).join(" | ").toStdString();
        if (c.valores.empty()) {
            EXPECT_TRUE(dialogs.Texts().mid(antes).join("|").contains("Nenhuma parcela foi gerada")) << c.nome;
            // A refused run must leave the invoice's sum within its total; a successful one,
            // below, must reach it to the cent.
            EXPECT_LE(soma(), cents(c.total)) << c.nome;
        } else {
            EXPECT_EQ(soma(), cents(c.total)) << c.nome;
        }
    }
}

// A forecast stands outside the invoice: each instalment keeps the title's value.
TEST_F(Parcelas, ForecastInstalmentsKeepTheTitlesValue)
{
    const double nota = number("SELECT MIN(SEQUENCIAL_NOTA_ENTRADA) FROM NORVA_MAT.NOTA_ENTRADA");
    exec("UPDATE NORVA_FIN.TITULO_PAGAR SET SEQUENCIAL_NOTA_ENTRADA = NULL WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {nota});
    exec("UPDATE NORVA_MAT.NOTA_ENTRADA SET VALOR_TOTAL = 3000 WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {nota});
    const double chave = fonte("F-1", 1000, {1000}, nota);
    // The same figures, three more of 1000 on an invoice of 3000, are refused for an ordinary
    // title in the test above. As a forecast all three are made, with origin 'P'.
    gera("3", 2, ui::mrYes, [](payables::TF_GerarParcelasContasPagar& g) {
        g.cxRadioGroup1->SetItemIndex(1);
        // The handler is called directly after the index is set, so its work is done before OK is
        // clicked.
        g.cxRadioGroup1Click(g.cxRadioGroup1);
    });
    const auto p = parcelas(chave);
    ASSERT_EQ(p.size(), 3u) << dialogs.Texts().join(" | ").toStdString();
    for (const auto& l : p) {
        EXPECT_EQ(cents(l.valor), 100000);
        EXPECT_EQ(l.origem, "P");
    }
}

TEST_F(Parcelas, MonthlyInstalmentsFallOnTheChosenDay)
{
    const double chave = fonte("DIA-1", 10, {10});
    exec("UPDATE NORVA_FIN.TITULO_PAGAR SET DATA_VENCIMENTO_ORIGINAL = :1 WHERE SEQUENCIAL_TITULO_PAGAR = :2", {QDate(2025, 1, 31), chave});
    // An empty day leaves the day to the original due date, the 31st, so it gives the same dates
    // as typing 31.
    struct Caso {
        const char* dia;
        QDate primeira, segunda;
    };
    // 2025 is no leap year: a 31st falls on the last day of February.
    const Caso casos[] = {{"10", QDate(2025, 2, 10), QDate(2025, 3, 10)}, {"31", QDate(2025, 2, 28), QDate(2025, 3, 31)},
                          {"", QDate(2025, 2, 28), QDate(2025, 3, 31)}};
    int k = 0;
    for (const Caso& c : casos) {
        exec("DELETE FROM NORVA_FIN.TITULO_PAGAR WHERE OBSERVACAO = 'copiada' AND SEQUENCIAL_TITULO_PAGAR <> :1", {chave});
        // A fresh number for each case keeps the new instalments from repeating earlier ones. The
        // list is reopened afterwards, as it still holds the old number and the previous run's
        // position.
        exec("UPDATE NORVA_FIN.TITULO_PAGAR SET NUMERO_TITULO = :1 WHERE SEQUENCIAL_TITULO_PAGAR = :2", {QString("DIA%1-1").arg(++k), chave});
        openList(chave);
        gera("2", 1, ui::mrYes, [&c](payables::TF_GerarParcelasContasPagar& g) { g.edtDiaFixo->SetText(c.dia); });
        const auto p = parcelas(chave);
        ASSERT_EQ(p.size(), 2u) << c.dia << dialogs.Texts().join(" | ").toStdString();
        EXPECT_EQ(p[0].vencimento, c.primeira) << c.dia;
        EXPECT_EQ(p[1].vencimento, c.segunda) << c.dia;
    }
    // A day that no month has is refused before anything is made.
    exec("DELETE FROM NORVA_FIN.TITULO_PAGAR WHERE OBSERVACAO = 'copiada' AND SEQUENCIAL_TITULO_PAGAR <> :1", {chave});
    openList(chave);
    gera("2", 1, 0, [](payables::TF_GerarParcelasContasPagar& g) { g.edtDiaFixo->SetText("32"); });
    EXPECT_TRUE(parcelas(chave).empty());
    EXPECT_EQ(dialogs.Texts().back(), QString::fromUtf8("Informe um dia do mês entre 1 e 31!"));
}

// The second instalment's cost rows cannot be written (their key is taken): neither
// instalment stays, and the screen says none was made.
TEST_F(Parcelas, AFailureHalfWayLeavesNoInstalmentBehind)
{
    const double chave = fonte("U-1", 300, {100, 200});
    // Reading NEXTVAL uses up this key, so the run's first cost row gets proximo + 1. U-2 takes +
    // 1 and + 2 for its two cost rows, and U-3 fails on + 3, which is taken below.
    const double proximo = number("SELECT NORVA_FIN.SQ_CUSTO_TITULO_PAGAR.NEXTVAL FROM DUAL");
    // The blocking cost row hangs on D-1001, a title outside the run, so it is not mistaken for
    // something left behind.
    const double outro = number("SELECT SEQUENCIAL_TITULO_PAGAR FROM NORVA_FIN.TITULO_PAGAR WHERE NUMERO_TITULO = 'D-1001'");
    // Instalment 1 takes the next two cost keys, instalment 2 the two after them.
    exec("INSERT INTO NORVA_FIN.CUSTO_TITULO_PAGAR (ID_CUSTO_TITULO_PAGAR, SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPENHO, VALOR) VALUES (:1, :2, 10, 1)",
         {proximo + 3, outro});
    // Counted after the setup, so any difference afterwards comes from the run itself.
    const double titulos = number("SELECT COUNT(*) FROM NORVA_FIN.TITULO_PAGAR");
    gera("2");
    EXPECT_TRUE(parcelas(chave).empty());
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_FIN.TITULO_PAGAR"), titulos);
    // Cost rows without a title would show that only the titles had been undone.
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR NOT IN "
                     "(SELECT SEQUENCIAL_TITULO_PAGAR FROM NORVA_FIN.TITULO_PAGAR)"),
              0);
    ASSERT_FALSE(dialogs.Texts().isEmpty());
    EXPECT_TRUE(dialogs.Texts().back().startsWith(QString::fromUtf8("Nenhuma parcela foi gerada: a parcela U-3 não pôde ser gravada.")))
        << dialogs.Texts().back().toStdString();
    EXPECT_FALSE(dialogs.Texts().contains("Parcelas geradas com sucesso !"));
    EXPECT_EQ(mostrado, "U-1");
}
