// The field layouts of a boleto's code on the modality form: the cut of the code into the
// row by the issuing bank's type, the field grid, the default type that comes with a bank,
// the supplier's bank on the credit sub-tabs, Citibank's branch, the reader's routing and the
// supplier's PIX key.
#include "ModalidadeFixture.h"

#include "framework/C_PesquisaGlobal.h"

using namespace titulotest;

namespace {

// Decodes the literal as UTF-8, so expected texts with accents compare by character and not by
// byte: "Dígito" is six characters though it takes seven bytes.
QString L(const char* s) { return QString::fromUtf8(s); }

// A Bradesco boleto for 123.45, wallet 09, the bank's number 00000012345, and its typed line.
const char* const kBarras = "23791150000000123451234090000001234500123450";
// The 44 digits of kBarras rearranged: 2379, the free field in runs of 5, 10 and 10, each run
// closed by its own check digit (5, 1 and 4), then the general digit 1, factor 1500 and amount
// 0000012345. The wallet 09 is therefore split as 0, check digit 5, 9, and the bank's number as
// 000000123, check digit 1, 45. Changing a digit here means recomputing its check digits and
// changing kBarras to match.
const char* const kLinha = "23791234059000000123145001234504115000000012345";

// What the cut wrote into the row.
struct Cortado {
    // The members stand in the order in which cortado() fills them. The first six are all strings,
    // so a swapped pair would still compile and only show up as a wrong comparison.
    QString banco, moeda, digito, fator, carteira, nosso;
    double valor;
};

// Adds to the Modalidade fixture what the boleto layout tests share: a row ready to receive a
// code, a way to type one, and two ways to read the result, from the row (cortado) and from the
// grid (grade).
class Leiaute : public Modalidade {
protected:
    // The row on Bradesco CNAB 240's boleto sub-tab, issued by bank 237 with its type.
    void naAbaBradesco(const std::function<void(TF_Titulo_Pagar_Detalhe&, TF_Titulo_Pagar_Detalhe_Modalidade&, payables::TAbaCodBar&)>& fn)
    {
        // The bank, the modality and the layout have to be set before MostraTabBanco, because
        // together they decide which sub-tab AbaCodBarModalidade then returns. The two assertions
        // pin that choice. A failed one leaves this lambda, so fn never runs on the wrong tab.
        naModalidade([&](TF_Titulo_Pagar_Detalhe& d, TF_Titulo_Pagar_Detalhe_Modalidade& m) {
            data::Query& q = d.Q_Titulo_Modalidade;
            q.FieldByName("CODIGO_BANCO_MODALIDADE").SetAsFloat(237);
            q.FieldByName("MODALIDADE_PAGAMENTO").SetAsString("31");
            m.leiaute_pagfor = "CNAB 240";
            m.MostraTabBanco();
            payables::TAbaCodBar* a = m.AbaCodBarModalidade();
            ASSERT_TRUE(a);
            ASSERT_EQ(a->edit, m.Bradesco.codigoBarras);
            // Setting the field alone is not enough: the exit handler is what brings the bank's
            // default type into the row (type 1 for bank 237), and the type supplies the positions
            // by which a code is cut.
            q.FieldByName("CODIGO_BANCO_FORNECEDOR").SetAsFloat(237);
            m.BancoFornecedorBoletoExit(*a);
            fn(d, m, *a);
        });
    }
    // Enters a code as a user would: the layout first (0 is the bar code, 1 the typed line), then
    // the text, then Return, which starts the checks and the cut. The layout has to come before
    // the key because the same digits are judged differently in each mode. A refused code leaves
    // here as data::Abort.
    static void enter(TF_Titulo_Pagar_Detalhe_Modalidade& m, payables::TAbaCodBar& a, const QString& texto, int leiaute)
    {
        a.layout->SetItemIndex(leiaute);
        a.edit->SetText(texto);
        int k = Qt::Key_Return;
        m.CodBarBoletoKeyDown(a, k);
    }
    static Cortado cortado(data::Query& q)
    {
        // Reads the row and not the grid, so a test can tell a wrong cut from a wrong display. The
        // amount is taken as a number, the rest as text, which keeps leading zeros such as those
        // of 00000012345.
        auto s = [&](const char* n) { return q.FieldByName(n).AsString(); };
        return {s("CODIGO_BANCO"), s("MOEDA"), s("DIGITO_CODIGO_BARRA"), s("FATOR_VENCIMENTO"), s("CARTEIRA"), s("NOSSO_NUMERO"),
                q.FieldByName("VALOR_DOCUMENTO").AsFloat()};
    }
    // Returns the grid as sorted "description=value" texts, so the tests depend on its content and
    // not on its order; a field listed twice would still show. A closed grid gives an empty list.
    // The walk leaves the cursor at the end, so locate a record again before editing one.
    QStringList grade(TF_Titulo_Pagar_Detalhe_Modalidade& m)
    {
        QStringList out;
        if (!m.Q_Grid.Active()) return out;
        for (m.Q_Grid.First(); !m.Q_Grid.Eof(); m.Q_Grid.Next())
            out << m.Q_Grid.FieldByName("DESCRICAO_CAMPO").AsString() + "=" + m.Q_Grid.FieldByName("VALOR_CAMPO").AsString();
        out.sort();
        return out;
    }
};

}  // namespace

// Takes one open form through accepted and refused codes in turn. The wallet is set to 77 before
// most entries, a value that is in neither code: 09 afterwards proves a cut took place, 77 proves
// the row was left alone.
TEST_F(Leiaute, TheCodeIsCutIntoTheRowByTheIssuingBanksPositions)
{
    naAbaBradesco([&](TF_Titulo_Pagar_Detalhe& d, TF_Titulo_Pagar_Detalhe_Modalidade& m, payables::TAbaCodBar& a) {
        data::Query& q = d.Q_Titulo_Modalidade;
        EXPECT_DOUBLE_EQ(q.FieldByName("ID_TIPO_CODBAR").AsFloat(), 1);
        // The bar code and its typed line name the same boleto: the same pieces, though the
        // wallet and the bank's number cross the line's check digits.
        struct Caso {
            const char* nome;
            const char* texto;
            int leiaute;
        };
        // Both layouts must give identical pieces. In the bar code the wallet is at positions 24
        // and 25 and the bank's number at 26 to 36, each in one run; in the typed line a check
        // digit interrupts both, so they have to be joined from two parts.
        const Caso casos[] = {{"bar code", kBarras, 0}, {"typed line", kLinha, 1}};
        for (const Caso& c : casos) {
            q.FieldByName("CARTEIRA").SetAsString("77");   // replaced, not appended to
            enter(m, a, c.texto, c.leiaute);
            const Cortado r = cortado(q);
            EXPECT_EQ(r.banco, "237") << c.nome;
            EXPECT_EQ(r.moeda, "9") << c.nome;
            EXPECT_EQ(r.digito, "1") << c.nome;
            EXPECT_EQ(r.fator, "1500") << c.nome;
            EXPECT_EQ(r.carteira, "09") << c.nome;
            EXPECT_EQ(r.nosso, "00000012345") << c.nome;
            EXPECT_DOUBLE_EQ(r.valor, 123.45) << c.nome;
        }
        // The grid shows each field once, with the row's values.
        EXPECT_EQ(grade(m), QStringList({"Banco=237", "Carteira=09", L("Dígito Código Barra=1"), "Fator Vencimento=1500", "Moeda=9",
                                         L("Nosso Número=00000012345"), "Valor Documento=123,45"}));
        EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join("|").toStdString();

        // A code its checks refuse is never cut: a digit of the amount or the due factor
        // mistyped in the line (only the general digit covers them), a bar code in typed-line
        // mode, a letter. The row keeps what it had.
        auto troca = [](QString t, int i) {
            t[i] = QLatin1Char(t.at(i) == '9' ? '0' : char(t.at(i).toLatin1() + 1));
            return t;
        };
        struct Recusa {
            const char* nome;
            QString texto;
            int leiaute;
            const char* mensagem;
        };
        // Each text breaks one rule and leaves the rest intact, so the message shows which check
        // fired. Index 35 turns factor 1500 into 1510, index 44 turns 123,45 into 126,45, and
        // index 17 of the bar code turns 123,45 into 123,55. The letter O replaces a zero of the
        // amount and gets the message about digits, not the one about check digits.
        const Recusa recusas[] = {
            {"amount 123,45 typed as 126,45", QString(kLinha).replace(44, 1, "6"), 1,
             "Atenção! Linha Digitável Incorreta!\nDac´s da Linha Digitável não conferem!"},
            {"due factor mistyped", troca(kLinha, 35), 1, "Atenção! Linha Digitável Incorreta!\nDac´s da Linha Digitável não conferem!"},
            {"general digit mistyped", troca(kLinha, 32), 1, "Atenção! Linha Digitável Incorreta!\nDac´s da Linha Digitável não conferem!"},
            {"a bar code in typed-line mode", kBarras, 1, "Atenção! Linha Digitável Incorreta!\nDac´s da Linha Digitável não conferem!"},
            {"a bar code's amount mistyped", troca(kBarras, 17), 0,
             "Atenção! Código de Barra Incorreto!\nDígito verificador do Código de Barras não confere!"},
            {"a letter", QString(kLinha).replace(40, 1, "O"), 1, "Atenção! O código deve conter somente números!"},
        };
        for (const Recusa& c : recusas) {
            // Wallet and amount both get values that no code here contains, so a partial cut
            // before the refusal would show as well.
            q.FieldByName("CARTEIRA").SetAsString("77");
            q.FieldByName("VALOR_DOCUMENTO").SetAsFloat(1);
            const qsizetype antes = dialogs.Texts().size();
            EXPECT_THROW(enter(m, a, c.texto, c.leiaute), data::Abort) << c.nome;
            // Exactly one new message per refusal: a second one would mean that the code was
            // checked again after the abort. The assertion also guards the call to back() below.
            ASSERT_EQ(dialogs.Texts().size(), antes + 1) << c.nome;
            EXPECT_EQ(dialogs.Texts().back(), L(c.mensagem)) << c.nome;
            EXPECT_EQ(q.FieldByName("CARTEIRA").AsString(), "77") << c.nome;
            EXPECT_DOUBLE_EQ(q.FieldByName("VALOR_DOCUMENTO").AsFloat(), 1) << c.nome;
        }
        // Pasted as printed, with its dots and blanks, the line is read as its digits and shown
        // as it is printed.
        const QString l = kLinha;
        // Builds 23791.23405 90000.001231 45001.234504 1 15000000012345, the printed grouping:
        // three fields with their check digits, the general digit, then factor and amount
        // together.
        const QString impressa = l.left(5) + "." + l.mid(5, 5) + " " + l.mid(10, 5) + "." + l.mid(15, 6) + " " + l.mid(21, 5) + "."
                                 + l.mid(26, 6) + " " + l.mid(32, 1) + " " + l.mid(33);
        q.FieldByName("CARTEIRA").SetAsString("77");
        const qsizetype antes = dialogs.Texts().size();
        enter(m, a, impressa, 1);
        EXPECT_EQ(dialogs.Texts().size(), antes);
        EXPECT_EQ(a.edit->Text(), impressa);
        EXPECT_EQ(q.FieldByName("CARTEIRA").AsString(), "09");
        EXPECT_DOUBLE_EQ(q.FieldByName("VALOR_DOCUMENTO").AsFloat(), 123.45);
        // "!" is never cut.
        q.FieldByName("CARTEIRA").SetAsString("77");
        // Unlike the refused codes above, this entry must pass without data::Abort and simply
        // leave the row as it is.
        enter(m, a, "!", 0);
        EXPECT_EQ(q.FieldByName("CARTEIRA").AsString(), "77");
        // Showing the form again (another row) starts without the grid of this one.
        enter(m, a, kBarras, 0);
        // Confirms that the grid is open first; otherwise the check after FormShow would pass
        // without proving that the form closes it.
        ASSERT_TRUE(m.Q_Grid.Active());
        m.FormShow(&m);
        EXPECT_FALSE(m.Q_Grid.Active());
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

TEST_F(Leiaute, PiecesOfOneColumnJoinAndTheGridTakesAnyText)
{
    // A type whose positions put two pieces into a number and a text column, a description
    // with a quote, and no typed-line positions.
    exec("INSERT INTO NORVA_FIN.TIPO_CODBAR (ID_TIPO_CODBAR, CODIGO_BANCO, DESCRICAO, CODIGO_BARRA_PADRAO) VALUES (9, 237, 'Teste', 0)");
    // The values follow the column list of the INSERT below: sequence, type, order, description,
    // field name, position counted from 1, and length. On kBarras, (1, 1) gives 2 and (2, 2) gives
    // 37; (26, 3) and (29, 2) give 000 and 00. The length 0 of PLACA makes an empty piece. The
    // doubled quote is SQL's escape for a single one.
    const char* const posicoes[] = {
        "(901, 9, 1, 'Banco', 'CODIGO_BANCO', 1, 1)", "(902, 9, 2, 'Banco', 'CODIGO_BANCO', 2, 2)",
        "(903, 9, 3, 'Valor', 'VALOR_DOCUMENTO', 10, 10)", "(904, 9, 4, 'Nosso Número d''água', 'NOSSO_NUMERO', 26, 3)",
        "(905, 9, 5, 'Nosso Número d''água', 'NOSSO_NUMERO', 29, 2)", "(906, 9, 6, 'Placa', 'PLACA', 1, 0)"};
    for (const char* p : posicoes)
        exec(std::string("INSERT INTO NORVA_FIN.CONFIG_BOLETO (SEQUENCIAL_CONFIG_BOLETO, ID_TIPO_CODBAR, ORDEM, DESCRICAO, NOME_CAMPO, "
                         "POSICAO, TAMANHO) VALUES ") + p);
    // Makes every position of type 9 a bar-code position, which leaves the typed-line layout with
    // none for the last part of the test.
    exec("UPDATE NORVA_FIN.CONFIG_BOLETO SET TIPO = 0 WHERE ID_TIPO_CODBAR = 9");
    naAbaBradesco([&](TF_Titulo_Pagar_Detalhe& d, TF_Titulo_Pagar_Detalhe_Modalidade& m, payables::TAbaCodBar& a) {
        data::Query& q = d.Q_Titulo_Modalidade;
        // Replaces the default type 1 that naAbaBradesco brought in. The type is read when a code
        // is cut, so setting the field before enter() is sufficient.
        q.FieldByName("ID_TIPO_CODBAR").SetAsFloat(9);
        enter(m, a, kBarras, 0);
        // "2" then "37": the number's first piece written as a number before the second.
        EXPECT_EQ(q.FieldByName("CODIGO_BANCO").AsString(), "237");
        // Five zeros show that the text pieces 000 and 00 were joined as text; handled as a number
        // they would have shrunk to 0.
        EXPECT_EQ(q.FieldByName("NOSSO_NUMERO").AsString(), "00000");
        EXPECT_DOUBLE_EQ(q.FieldByName("VALOR_DOCUMENTO").AsFloat(), 123.45);
        // The row and the grid differ on an empty piece: the column stays null, while the grid
        // shows a single blank.
        EXPECT_TRUE(q.FieldByName("PLACA").IsNull());
        // An empty text is a blank in the grid; the quote survives.
        EXPECT_EQ(grade(m), QStringList({"Banco=237", L("Nosso Número d'água=00000"), "Placa= ", "Valor=123,45"}));
        // No typed-line positions: the row stays, the grid closes.
        q.FieldByName("NOSSO_NUMERO").SetAsString("X");
        a.layout->SetItemIndex(1);
        // Calls the layout's click handler directly, so the closing of the grid is checked before
        // a code is entered in the new layout.
        m.TipoLayoutBoletoClick(a);
        EXPECT_FALSE(m.Q_Grid.Active());
        enter(m, a, kLinha, 1);
        EXPECT_EQ(q.FieldByName("NOSSO_NUMERO").AsString(), "X");
        EXPECT_FALSE(m.Q_Grid.Active());
        EXPECT_EQ(a.rotulo->Caption(), L("Linha Digitável"));
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// Follows two edited values from the grid to the row and on to the database: one passed on by
// leaving its edit, the other still unposted when the save button is pressed. The database is read
// after the form has finished, so these checks see what was stored and not the form's own copy.
TEST_F(Leiaute, AValueChangedInTheGridReachesTheRowAndIsSaved)
{
    const double valorTitulo = number("SELECT VALOR FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1", {data::Value(chave)});
    naAbaBradesco([&](TF_Titulo_Pagar_Detalhe& d, TF_Titulo_Pagar_Detalhe_Modalidade& m, payables::TAbaCodBar& a) {
        data::Query& q = d.Q_Titulo_Modalidade;
        enter(m, a, kBarras, 0);
        // Records are found by NOME_CAMPO, the name of the row's column, which is also how an
        // edited value finds its way back to the right field.
        ASSERT_TRUE(m.Q_Grid.Locate("NOME_CAMPO", {data::Value("NOSSO_NUMERO")}));
        // A value typed under the grid, its edit left: the row has it at once.
        EXPECT_EQ(a.campoBoleto->Field(), &m.Q_Grid.FieldByName("VALOR_CAMPO"));
        m.Q_Grid.Edit();
        m.Q_Grid.FieldByName("VALOR_CAMPO").SetAsString("99999999999");
        a.campoBoleto->OnExit(a.campoBoleto);
        EXPECT_EQ(q.FieldByName("NOSSO_NUMERO").AsString(), "99999999999");
        // A value changed in the grid's cache only reaches the row when it is posted.
        ASSERT_TRUE(m.Q_Grid.Locate("NOME_CAMPO", {data::Value("VALOR_DOCUMENTO")}));
        // Neither Post nor the edit's exit is called here on purpose: the click on B_Grava has to
        // carry the pending value into the row before saving.
        m.Q_Grid.Edit();
        // Typed as the grid shows it, with the decimal comma.
        m.Q_Grid.FieldByName("VALOR_CAMPO").SetAsString(QString::number(valorTitulo, 'f', 2).replace('.', ','));
        m.B_Grava->Click();
    });
    // Saved, with the notice that the code (123,45, factor 1500: 500 days after 22/02/2025) is not
    // the title (the bank's own, 237, is not the title's 1).
    const QDate vencimentoTitulo =
        scalar("SELECT DATA_VENCIMENTO FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1", {data::Value(chave)}).toDate().toQDateTime().date();
    const QString aviso = L("Atenção! O boleto não confere com o título:\nValor do boleto: 123,45; valor do título: %1.\n"
                            "Vencimento do boleto: 07/07/2026; vencimento do título: %2.")
                              .arg(QString::number(valorTitulo, 'f', 2).replace('.', ','), vencimentoTitulo.toString("dd/MM/yyyy"));
    EXPECT_EQ(dialogs.Texts().join("|").toStdString(), aviso.toStdString());
    // The tolerance of half a cent allows for the trip through text with two decimals.
    EXPECT_NEAR(number("SELECT VALOR_DOCUMENTO FROM NORVA_FIN.TITULO_PAGAR_MODALIDADE WHERE SEQUENCIAL_TITULO_PAGAR = :1", {data::Value(chave)}),
                valorTitulo, 0.005);
    EXPECT_EQ(scalar("SELECT NOSSO_NUMERO FROM NORVA_FIN.TITULO_PAGAR_MODALIDADE WHERE SEQUENCIAL_TITULO_PAGAR = :1", {data::Value(chave)})
                  .toString(),
              "99999999999");
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

TEST_F(Leiaute, AnIssuingBankBringsItsDefaultType)
{
    naAbaBradesco([&](TF_Titulo_Pagar_Detalhe& d, TF_Titulo_Pagar_Detalhe_Modalidade& m, payables::TAbaCodBar& a) {
        data::Query& q = d.Q_Titulo_Modalidade;
        // Sets the field and the edit to the same bank before leaving the edit, so the handler
        // finds them in agreement. A null bank becomes a cleared field with an empty edit.
        auto banco = [&](QVariant b) {
            q.FieldByName("CODIGO_BANCO_FORNECEDOR").SetAsVariant(b);
            a.bancoFornecedor->SetText(b.isNull() ? QString() : b.toString());
            m.BancoFornecedorBoletoExit(a);
        };
        struct Caso {
            const char* nome;
            // Only whether it is null is read. The bank that the row really had before is the one
            // left by the preceding case, so the cases depend on their order.
            QVariant bancoAntes;   // null: the row has no type before
            double banco;
            double tipo;           // the type afterwards
            const char* rotuloTipo;
            const char* rotuloBanco;
        };
        const Caso casos[] = {
            {"Bradesco's default", 237.0, 237, 1, "Bradesco - Cobrança", ""},
            {"a bank without a default keeps the type, which is not its own", 237.0, 341, 1, "", ""},
            {"Banco do Brasil's default", 341.0, 1, 2, "Banco do Brasil - Convênio 7", ""},
            {"a row without a type takes its bank's default, same bank or not", QVariant(), 1, 2, "Banco do Brasil - Convênio 7", ""},
        };
        for (const Caso& c : casos) {
            if (c.bancoAntes.isNull()) q.FieldByName("ID_TIPO_CODBAR").Clear();
            banco(c.banco);
            EXPECT_DOUBLE_EQ(q.FieldByName("ID_TIPO_CODBAR").AsFloat(), c.tipo) << c.nome;
            EXPECT_EQ(a.nomeTipoCodBar->Caption(), L(c.rotuloTipo)) << c.nome;
            EXPECT_EQ(m.NovoCodBanco, c.banco) << c.nome;
            EXPECT_EQ(a.nomeBanco->Caption(),
                      scalar("SELECT NOME FROM NORVA_FIN.BANCO WHERE CODIGO_BANCO = :1", {data::Value(c.banco)}).toString())
                << c.nome;
        }
        // The same bank again with a type: only the type's name and the grid are refreshed.
        q.FieldByName("ID_TIPO_CODBAR").SetAsFloat(3);
        banco(1.0);
        EXPECT_DOUBLE_EQ(q.FieldByName("ID_TIPO_CODBAR").AsFloat(), 3);
        EXPECT_EQ(a.nomeTipoCodBar->Caption(), QString());
        EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join("|").toStdString();
        // A bank not registered on the CNAB 240 tab is told; no bank at all stops at the type.
        banco(999.0);
        ASSERT_FALSE(dialogs.Texts().isEmpty());
        EXPECT_EQ(dialogs.Texts().first(), "Banco não encontrado. Verifique!");
        // Counted afresh after the unregistered bank, so that the missing bank has to add exactly
        // one message of its own, together with the abort.
        const qsizetype n = dialogs.Texts().size();
        EXPECT_THROW(banco(QVariant()), data::Abort);
        ASSERT_EQ(dialogs.Texts().size(), n + 1);
        EXPECT_EQ(dialogs.Texts().back(), "Informe o banco do fornecedor/pagamento para continuar!");
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

TEST_F(Leiaute, TheTypeSearchOffersTheIssuingBanksTypes)
{
    naAbaBradesco([&](TF_Titulo_Pagar_Detalhe& d, TF_Titulo_Pagar_Detalhe_Modalidade& m, payables::TAbaCodBar& a) {
        data::Query& q = d.Q_Titulo_Modalidade;
        // Gives bank 237 a second type, so the search has something to choose from besides the
        // default. Types of other banks, such as type 2 of bank 1, must not be offered.
        exec("INSERT INTO NORVA_FIN.TIPO_CODBAR (ID_TIPO_CODBAR, CODIGO_BANCO, DESCRICAO, CODIGO_BARRA_PADRAO) VALUES (8, 237, 'Bradesco - Outra', 0)");
        QStringList oferecidos;
        // The handler stands in for the user and has to be registered before the click that opens
        // the search. It collects every code offered, then picks type 8 and confirms. An assertion
        // that fails inside it leaves only the handler; the checks after the click still run.
        dialogs.OnModal("F_PesquisaGlobal", [&](ui::Form& f) {
            auto& g = static_cast<framework::TF_PesquisaGlobal&>(f);
            if (!g.Query.Active()) g.Query.Open();
            for (g.Query.First(); !g.Query.Eof(); g.Query.Next()) oferecidos << g.Query.FieldByName(L("Código")).AsString();
            ASSERT_TRUE(g.Query.Locate(L("Código"), {data::Value(8.0)}));
            g.B_OK->Click();
        });
        a.psqTipoCodBar->Click();
        oferecidos.sort();
        EXPECT_EQ(oferecidos, QStringList({"1", "8"}));
        EXPECT_DOUBLE_EQ(q.FieldByName("ID_TIPO_CODBAR").AsFloat(), 8);
        EXPECT_EQ(a.nomeTipoCodBar->Caption(), "Bradesco - Outra");
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// Runs on the plain Modalidade fixture, since the credit sub-tabs need no boleto row. The same
// form is switched from bank to bank with MostraTabBanco, and each part sets the fields it depends
// on.
TEST_F(Modalidade, TheCreditSubTabsStoreTheSuppliersBankName)
{
    naModalidade([&](TF_Titulo_Pagar_Detalhe& d, TF_Titulo_Pagar_Detalhe_Modalidade& m) {
        data::Query& q = d.Q_Titulo_Modalidade;
        struct Caso {
            const char* nome;
            double modalidade;
            // A pointer to member lets one loop serve the sub-tabs of four banks; (m.*c.aba) picks
            // the tab of the form that is open now.
            payables::TAbaBanco TF_Titulo_Pagar_Detalhe_Modalidade::* aba;
            QVariant banco;
            const char* compensacaoDepois;   // the clearing chamber was "018" before
            bool nomeVazio;
            const char* mensagem;
        };
        // The clearing chamber is emptied only when Banco do Brasil pays into itself; with 341 as
        // the destination 018 stays. An unregistered bank empties the stored name on both Itau and
        // Bradesco, but only Bradesco tells the user.
        const Caso casos[] = {
            {"Banco do Brasil, to its own bank", 1, &TF_Titulo_Pagar_Detalhe_Modalidade::BB, 1.0, "", false, nullptr},
            {"Banco do Brasil, to Itau", 1, &TF_Titulo_Pagar_Detalhe_Modalidade::BB, 341.0, "018", false, nullptr},
            {"Real, no bank", 356, &TF_Titulo_Pagar_Detalhe_Modalidade::Real, QVariant(), "018", true, nullptr},
            {"Itau, a bank not registered", 341, &TF_Titulo_Pagar_Detalhe_Modalidade::Itau, 999.0, "018", true, nullptr},
            {"Bradesco, a bank not registered", 237, &TF_Titulo_Pagar_Detalhe_Modalidade::Bradesco, 999.0, "018", true,
             "Banco não encontrado. Verifique!"},
        };
        for (const Caso& c : casos) {
            q.FieldByName("CODIGO_BANCO_MODALIDADE").SetAsFloat(c.modalidade);
            m.leiaute_pagfor = "CNAB 240";
            m.MostraTabBanco();
            q.FieldByName("CODIGO_COMPENSACAO").SetAsString("018");
            // A leftover name, so that the cases expecting an empty one prove that the handler
            // wrote it.
            q.FieldByName("BANCO_CREDITO").SetAsString("antigo");
            q.FieldByName("CODIGO_BANCO_FORNECEDOR").SetAsVariant(c.banco);
            const qsizetype n = dialogs.Texts().size();
            (m.*c.aba).bancoFornecedor->OnExit((m.*c.aba).bancoFornecedor);
            const QString nome = c.banco.isNull() ? QString()
                                                  : scalar("SELECT NOME FROM NORVA_FIN.BANCO WHERE CODIGO_BANCO = :1", {data::Value(c.banco.toDouble())}).toString();
            EXPECT_EQ(q.FieldByName("BANCO_CREDITO").AsString(), nome) << c.nome;
            // Guards the comparison above: if bank 1 or 341 were missing from the BANCO table, an
            // empty name would match an empty name and the case would prove nothing.
            EXPECT_EQ(nome.isEmpty(), c.nomeVazio) << c.nome;
            EXPECT_EQ(q.FieldByName("CODIGO_COMPENSACAO").AsString(), c.compensacaoDepois) << c.nome;
            EXPECT_EQ(dialogs.Texts().size(), n + (c.mensagem ? 1 : 0)) << c.nome;
            if (c.mensagem) EXPECT_EQ(dialogs.Texts().back(), L(c.mensagem)) << c.nome;
        }
        // Sicoob's credit search: the chosen bank and its name.
        q.FieldByName("CODIGO_BANCO_MODALIDADE").SetAsFloat(756);
        q.FieldByName("MODALIDADE_PAGAMENTO").SetAsString("01");
        m.MostraTabBanco();
        dialogs.OnModal("F_PesquisaGlobal", [&](ui::Form& f) {
            auto& g = static_cast<framework::TF_PesquisaGlobal&>(f);
            if (!g.Query.Active()) g.Query.Open();
            ASSERT_TRUE(g.Query.Locate(L("Código"), {data::Value(341.0)}));
            g.B_OK->Click();
        });
        m.findChild<ui::SpeedButton*>("SpeedButton29")->Click();
        EXPECT_DOUBLE_EQ(q.FieldByName("CODIGO_BANCO_FORNECEDOR").AsFloat(), 341);
        EXPECT_EQ(q.FieldByName("BANCO_CREDITO").AsString(), scalar("SELECT NOME FROM NORVA_FIN.BANCO WHERE CODIGO_BANCO = 341").toString());
        // Citibank's branch: its name from the form's own list.
        q.FieldByName("CODIGO_BANCO_MODALIDADE").SetAsFloat(745);
        q.FieldByName("MODALIDADE_PAGAMENTO").SetAsString("073");
        m.MostraTabBanco();
        // Two branches on the list, one of them with an accent, then an unknown code and an empty
        // one, which must both clear the caption left by the branch before.
        const std::pair<const char*, const char*> filiais[] = {{"010", "CURITUBA"}, {"016", "RIBEIRÃO PRETO"}, {"099", ""}, {"", ""}};
        for (const auto& [codigo, filial] : filiais) {
            q.FieldByName("CODIGO_FILIAL").SetAsString(codigo);
            m.dbeFilialCitiBankExit(m.dbeFilialCitiBank);
            EXPECT_EQ(m.lblFilialCitiBank->Caption(), L(filial)) << codigo;
        }
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// Checks only the routing: which edit receives a packet for a given bank and modality. The packet
// is far shorter than a real code, so the content of a code plays no part here.
TEST_F(Modalidade, TheReaderFeedsTheDatabaseListBanksPages)
{
    naModalidade([&](TF_Titulo_Pagar_Detalhe& d, TF_Titulo_Pagar_Detalhe_Modalidade& m) {
        data::Query& q = d.Q_Titulo_Modalidade;
        struct Caso {
            double banco;
            const char* codigo;
            const char* edit;   // nullptr: the code is refused with a message
        };
        const Caso casos[] = {
            {41, "11", "EdtCodBarraBanrisulCtaTriComCodigoBarra"}, {41, "30", "edtBanrisulCodBarraTT"},
            {637, "11", "EdtCodBarraSofisaCtaTriComCodigoBarra"},  {637, "31", "edtSofisaCodBarraTT"},
            {756, "11", "EdtCodBarraSicoobCtaTriComCodigoBarra"},  {756, "30", "EdtCodBarraSicoob"},
            {422, "CAB", nullptr},
        };
        for (const Caso& c : casos) {
            q.FieldByName("CODIGO_BANCO_MODALIDADE").SetAsFloat(c.banco);
            q.FieldByName("MODALIDADE_PAGAMENTO").SetAsString(c.codigo);
            m.MostraTabBanco();
            const qsizetype n = dialogs.Texts().size();
            // The blanks and the carriage return around the digits must be gone when the text
            // reaches the edit.
            m.ComDataPacketLeitorPacket(nullptr, QStringLiteral(" 8361000000123 \r"));
            if (!c.edit) {
                ASSERT_EQ(dialogs.Texts().size(), n + 1) << c.banco;
                EXPECT_EQ(dialogs.Texts().back(), L("Atenção!\nInforme o Banco da Modalidade para Ler o Codbar!"));
                continue;
            }
            // The edits are looked up by object name, so renaming one on the form breaks the
            // lookup and the assertion below names the edit concerned.
            auto* e = m.findChild<QLineEdit*>(QString::fromLatin1(c.edit));
            ASSERT_TRUE(e) << c.edit;
            EXPECT_EQ(e->text(), "8361000000123") << c.edit;
            EXPECT_EQ(dialogs.Texts().size(), n) << c.edit;
        }
        // Their boleto pages want the issuing bank before a code.
        q.FieldByName("CODIGO_BANCO_MODALIDADE").SetAsFloat(756);
        q.FieldByName("MODALIDADE_PAGAMENTO").SetAsString("30");
        m.MostraTabBanco();
        q.FieldByName("CODIGO_BANCO_FORNECEDOR").Clear();
        payables::TAbaCodBar* a = m.AbaCodBarModalidade();
        ASSERT_TRUE(a);
        // The code itself passes its checks, so the abort can only come from the missing issuing
        // bank.
        a->edit->SetText(QString::fromLatin1(kBarras));
        EXPECT_THROW(m.CodBarBoletoExit(*a), data::Abort);
        EXPECT_EQ(dialogs.Texts().back(), "Informe o banco do fornecedor/pagamento para continuar!");
    });
}

TEST_F(Modalidade, APixTransferTakesTheSuppliersKeyOnlyIntoAnEmptyKey)
{
    const double fornecedor = f("CODIGO_FORNECEDOR").AsFloat();
    // Done before the form opens, so the key is already on the supplier when the form first reads
    // it.
    exec("UPDATE NORVA_MAT.FORNECEDOR SET TIPO_CHAVE = '02', CHAVE_PIX = 'PIX@FORNECEDOR.COM' WHERE CODIGO_FORNECEDOR = :1",
         {data::Value(fornecedor)});
    naModalidade([&](TF_Titulo_Pagar_Detalhe& d, TF_Titulo_Pagar_Detalhe_Modalidade& m) {
        data::Query& q = d.Q_Titulo_Modalidade;
        struct Caso {
            double banco;
            const char* texto;
            const char* tipoAntes;
            const char* chaveAntes;
            const char* tipo;
            const char* chave;
        };
        // Each bank is tried with an empty key, which takes the supplier's type and key together,
        // and with a key already typed, which must survive along with its type. The texts differ
        // in case between the two banks and the lookup is case sensitive.
        const Caso casos[] = {
            {341, "PIX TRANSFERÊNCIA", nullptr, nullptr, "02", "PIX@FORNECEDOR.COM"},
            {341, "PIX TRANSFERÊNCIA", "03", "52998224725", "03", "52998224725"},
            {237, "Pix Transferência", nullptr, nullptr, "02", "PIX@FORNECEDOR.COM"},
            {237, "Pix Transferência", "04", "123E4567-E89B-12D3-A456-426614174000", "04", "123E4567-E89B-12D3-A456-426614174000"},
        };
        for (const Caso& c : casos) {
            q.FieldByName("CODIGO_BANCO_MODALIDADE").SetAsFloat(c.banco);
            m.leiaute_pagfor = "CNAB 240";
            m.MostraTabBanco();
            q.FieldByName("TIPO_CHAVE").SetAsString(c.tipoAntes ? c.tipoAntes : "");
            q.FieldByName("CHAVE_PIX").SetAsString(c.chaveAntes ? c.chaveAntes : "");
            const bool cnab = c.banco == 237;
            // FormaLancamentoChange works with the position in the bank's own list, so the index
            // is looked up by text and not fixed as a number. A text not found gives -1, which the
            // assertion stops before it is used.
            const int i = payables::TextosFormaLancamento(c.banco, cnab).indexOf(L(c.texto));
            ASSERT_GE(i, 0);
            m.FormaLancamentoChange(c.banco, i);
            EXPECT_EQ(q.FieldByName("TIPO_CHAVE").AsString(), c.tipo) << c.banco << c.texto;
            EXPECT_EQ(q.FieldByName("CHAVE_PIX").AsString(), c.chave) << c.banco << c.texto;
        }
        // On Itau the user choosing another type empties the key typed for the old one.
        q.FieldByName("CODIGO_BANCO_MODALIDADE").SetAsFloat(341);
        m.MostraTabBanco();
        q.FieldByName("TIPO_CHAVE").SetAsString("02");
        q.FieldByName("CHAVE_PIX").SetAsString("PIX@FORNECEDOR.COM");
        // Clicks the button and does not set the field, because only the user's own choice may
        // empty the key; in the cases above a stored type left its key in place. Button 2 stands
        // for type 03.
        m.cxTipoChave->Button(2)->click();
        EXPECT_EQ(q.FieldByName("TIPO_CHAVE").AsString(), "03");
        EXPECT_TRUE(q.FieldByName("CHAVE_PIX").AsString().isEmpty());
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

TEST_F(Modalidade, WithReturnsTheDetailOpensTheRowItself)
{
    // Has to be set before the form is opened, since it decides how the detail prepares its query.
    form->utiliza_devolucao = 1;
    const double antes = linhas();
    naModalidade([&](TF_Titulo_Pagar_Detalhe& d, TF_Titulo_Pagar_Detalhe_Modalidade& m) {
        data::Query& q = d.Q_Titulo_Modalidade;
        // The detail put its own query into insert: the new row's defaults are there.
        EXPECT_EQ(q.State(), data::DataSetState::Insert);
        EXPECT_EQ(m.MainTable, &q);
        EXPECT_EQ(q.FieldByName("MODALIDADE_PAGAMENTO").AsString(), "01");
        q.FieldByName("CODIGO_BANCO_MODALIDADE").SetAsFloat(341);
        q.FieldByName("MODALIDADE_PAGAMENTO").SetAsString("02");
        m.B_Grava->Click();
    });
    // Exactly one row more: the insert that the detail had already begun is the one saved, with no
    // second row beside it.
    EXPECT_EQ(linhas(), antes + 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}
