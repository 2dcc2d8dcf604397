// The list's SQL sections and search, against the seeded titles read plainly from the table.
#include "TituloFixture.h"

#include <algorithm>
#include <functional>

using namespace titulotest;

namespace {

struct Titulo {
    double chave, empresa, local, especie, valor;
    QString numero, criador, codigoEspecie;
    QDate vencimento, baixa;
    QString favorecido;
};

class Secoes : public TituloFixture {
protected:
    // Reads every title whoever the current user is, with none of the list's filters.
    std::vector<Titulo> todos()
    {
        std::vector<Titulo> out;
        data::Query q;
        // The columns are read by position and fill Titulo in the order of its members, so the two
        // lists must change together. The supplier's name comes from a subquery, which keeps
        // titles that have no matching supplier; an inner join would drop them.
        q.SQL.SetText("SELECT T.SEQUENCIAL_TITULO_PAGAR, T.CODIGO_EMPRESA, T.CODIGO_EMPRESA_LOCAL, T.SEQUENCIAL_ESPECIE_TITULO, "
                      "T.VALOR, T.NUMERO_TITULO, T.USUARIO_CRIACAO, E.CODIGO_ESPECIE, T.DATA_VENCIMENTO, T.DATA_BAIXA, "
                      "(SELECT FO.RAZAO_SOCIAL FROM NORVA_MAT.FORNECEDOR FO WHERE FO.CODIGO_FORNECEDOR = T.CODIGO_FORNECEDOR) "
                      "FROM NORVA_FIN.TITULO_PAGAR T JOIN NORVA_FIN.ESPECIE_TITULO E "
                      "ON E.SEQUENCIAL_ESPECIE_TITULO = T.SEQUENCIAL_ESPECIE_TITULO");
        q.Open();
        for (; !q.Eof(); q.Next())
            out.push_back({q.Fields(0).AsFloat(), q.Fields(1).AsFloat(), q.Fields(2).AsFloat(), q.Fields(3).AsFloat(),
                           q.Fields(4).AsFloat(), q.Fields(5).AsString(), q.Fields(6).AsString(), q.Fields(7).AsString(),
                           q.Fields(8).AsDate(), q.Fields(9).AsDate(), q.Fields(10).AsString()});
        return out;
    }
    // What a user may see at all: his companies and species, and his own titles unless his
    // employee row lets him see every title.
    bool visivel(const Titulo& t, const std::set<double>& empresas, const std::set<double>& especies, const QString& usuario,
                 bool restrito)
    {
        // Both the title's company and its local company must be among the user's. For a
        // restricted user it must also be a title he created himself.
        return empresas.count(t.empresa) && empresas.count(t.local) && especies.count(t.especie)
               && (!restrito || t.criador == usuario);
    }
};

// One way of opening the list and the titles it must show. Zero for chave or empresa means no
// restriction; aberto, liquidado and vencido are the S or N of the status boxes; campo and caixa
// are positions in the form's field box and letter-case group. The predicate espera receives a
// title and today's date and need not consider rights or company.
struct Caso {
    const char* nome;
    const char* usuario;
    int uid;
    double chave, empresa;
    const char *aberto, *liquidado, *vencido;
    int campo;            // -1: no search
    const char* operador;
    const char* texto;
    int caixa;
    std::function<bool(const Titulo&, const QDate&)> espera;
};

}  // namespace

// Runs all cases on one form, so each must set whatever the case before it may have left behind.
TEST_F(Secoes, EachCombinationListsExactlyTheTitlesItMeans)
{
    // The species are written out here, while the companies are read from the database for each
    // user.
    const std::set<double> especiesAdmin = {1, 2, 3, 4}, especiesCarlos = {2, 4};
    const auto aberto = [](const Titulo& t, const QDate&) { return !t.baixa.isValid(); };
    // The status boxes widen one another. Open alone means not yet due; with overdue it means
    // every open title; liquidated with overdue means everything due before today, paid or not.
    // All three checked or none checked both list everything.
    const std::vector<Caso> casos = {
        {"all titles", "NORVA$ADMIN", 1, 0, 0, "S", "S", "S", -1, "", "", 0, [](const Titulo&, const QDate&) { return true; }},
        {"none checked is all", "NORVA$ADMIN", 1, 0, 0, "N", "N", "N", -1, "", "", 0, [](const Titulo&, const QDate&) { return true; }},
        {"open due later", "NORVA$ADMIN", 1, 0, 0, "S", "N", "N", -1, "", "", 0,
         [](const Titulo& t, const QDate& h) { return !t.baixa.isValid() && t.vencimento >= h; }},
        {"due later or liquidated", "NORVA$ADMIN", 1, 0, 0, "S", "S", "N", -1, "", "", 0,
         [](const Titulo& t, const QDate& h) { return t.vencimento >= h || t.baixa.isValid(); }},
        {"all open", "NORVA$ADMIN", 1, 0, 0, "S", "N", "S", -1, "", "", 0, aberto},
        {"liquidated", "NORVA$ADMIN", 1, 0, 0, "N", "S", "N", -1, "", "", 0,
         [](const Titulo& t, const QDate&) { return t.baixa.isValid(); }},
        {"due before today", "NORVA$ADMIN", 1, 0, 0, "N", "S", "S", -1, "", "", 0,
         [](const Titulo& t, const QDate& h) { return t.vencimento < h; }},
        {"open and overdue", "NORVA$ADMIN", 1, 0, 0, "N", "N", "S", -1, "", "", 0,
         [](const Titulo& t, const QDate& h) { return !t.baixa.isValid() && t.vencimento < h; }},
        {"one key ignores the status", "NORVA$ADMIN", 1, 3, 0, "N", "S", "N", -1, "", "", 0,
         [](const Titulo& t, const QDate&) { return t.chave == 3; }},
        {"one company", "NORVA$ADMIN", 1, 0, 2, "S", "S", "S", -1, "", "", 0,
         [](const Titulo& t, const QDate&) { return t.empresa == 2; }},
        {"number starting with", "NORVA$ADMIN", 1, 0, 0, "S", "S", "S", 0, "Iniciado", "d-10", 0,
         [](const Titulo& t, const QDate&) { return t.numero.startsWith("D-10"); }},
        {"number in lower case finds nothing", "NORVA$ADMIN", 1, 0, 0, "S", "S", "S", 0, "Iniciado", "D-10", 1,
         [](const Titulo&, const QDate&) { return false; }},
        {"number containing", "NORVA$ADMIN", 1, 0, 0, "S", "S", "S", 0, "Contendo", "/1", 2,
         [](const Titulo& t, const QDate&) { return t.numero.contains("/1"); }},
        {"number ending with", "NORVA$ADMIN", 1, 0, 0, "S", "S", "S", 0, "Finalizado", "05", 0,
         [](const Titulo& t, const QDate&) { return t.numero.endsWith("05"); }},
        {"species equal", "NORVA$ADMIN", 1, 0, 0, "S", "S", "S", 2, "=", "bol", 0,
         [](const Titulo& t, const QDate&) { return t.codigoEspecie == "BOL"; }},
        {"value at least", "NORVA$ADMIN", 1, 0, 0, "S", "S", "S", 9, ">=", "2000", 0,
         [](const Titulo& t, const QDate&) { return t.valor >= 2000; }},
        {"key below", "NORVA$ADMIN", 1, 0, 0, "S", "S", "S", 1, "<", "5", 0,
         [](const Titulo& t, const QDate&) { return t.chave < 5; }},
        {"restricted user sees his own titles of his species", "CARLOS.LIMA", 2, 0, 0, "S", "S", "S", -1, "", "", 0,
         [](const Titulo&, const QDate&) { return true; }},
    };
    const std::vector<Titulo> titulos = todos();
    // Guards against an empty seed, with which expected and listed keys would agree trivially.
    ASSERT_GT(titulos.size(), 20u);
    create();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Must come before openList, which takes the USUARIO parameter from the connection's user
        // name.
        asUser(c.usuario, c.uid);
        const bool carlos = QString(c.usuario) == "CARLOS.LIMA";
        std::set<double> empresas;
        data::Query e;
        e.SQL.SetText("SELECT CODIGO_EMPRESA FROM NORVA.USUARIO_EMPRESA WHERE USUARIO = :U");
        e.ParamByName("U").SetAsString(c.usuario);
        for (e.Open(); !e.Eof(); e.Next()) empresas.insert(e.Fields(0).AsFloat());

        // An empty text switches the search off. The field and operator boxes may still hold the
        // previous case's choice, so the text alone has to do it.
        form->Word_Search->SetText(c.campo < 0 ? QString() : QString(c.texto));
        if (c.campo >= 0) {
            form->ComboBox1->SetItemIndex(c.campo);
            // The change handler is called explicitly and the operator is set after it, so the
            // case's own operator is the one that stays.
            form->ComboBox1Change(form->ComboBox1);
            form->ComboBox2->SetText(c.operador);
            form->GroupCaixa->SetItemIndex(c.caixa);
        }
        // Starts again from the form's unchanged SQL, so nothing done to the text for the previous
        // case carries over.
        form->Q_TituloPagar.SQL.SetText(form->sql_titulo_pagar);
        openList(c.chave, c.empresa, c.aberto, c.liquidado, c.vencido);

        // A title is expected when it passes the rights, the company filter and the case's
        // predicate together. The company filter looks at empresa only, not at the local company.
        std::set<double> esperados;
        for (const Titulo& t : titulos)
            if (visivel(t, empresas, carlos ? especiesCarlos : especiesAdmin, c.usuario, carlos)
                && (c.empresa == 0 || t.empresa == c.empresa) && c.espera(t, hoje))
                esperados.insert(t.chave);
        // Both sides are sets, so the order of the rows is not checked and a title listed twice
        // would not show.
        EXPECT_EQ(keys(), esperados);
        // Makes sure title 3 exists and is visible; otherwise two empty sets would pass.
        if (std::string(c.nome) == "one key ignores the status") EXPECT_EQ(esperados.size(), 1u);
    }
}

// The chosen operator compares the searched field only: the favoured party's and the species'
// lines look them up in subqueries whose joins keep their "=".
TEST_F(Secoes, TheOperatorComparesTheSearchedFieldAndNotTheSubqueryJoins)
{
    const std::vector<Titulo> titulos = todos();
    ASSERT_GT(titulos.size(), 20u);
    // Takes the supplier of the title with the lowest key, so the choice does not depend on the
    // order in which the rows were read. It refers into titulos, which must stay unchanged.
    const Titulo& primeiro = *std::min_element(titulos.begin(), titulos.end(),
                                               [](const Titulo& a, const Titulo& b) { return a.chave < b.chave; });
    ASSERT_FALSE(primeiro.favorecido.isEmpty());
    // Handles the three operators tried below; anything that is neither "<>" nor "<" is treated as
    // ">=". For example TIT against BOL is true for "<>" and ">=" and false for "<".
    const auto compara = [](const QString& a, const char* op, const QString& b) {
        const int c = QString::compare(a, b, Qt::CaseSensitive);
        const std::string o = op;
        return o == "<>" ? c != 0 : o == "<" ? c < 0 : c >= 0;
    };
    // A field's position in the search box, the text to search for and how to read the same value
    // from a plainly read title.
    struct Busca {
        int campo;
        QString valor;
        std::function<QString(const Titulo&)> de;
    };
    const Busca buscas[] = {
        {4, primeiro.favorecido, [](const Titulo& t) { return t.favorecido; }},
        {2, QStringLiteral("BOL"), [](const Titulo& t) { return t.codigoEspecie; }},
    };
    const std::set<double> especies = {1, 2, 3, 4};
    create();
    asUser("NORVA$ADMIN", 1);
    std::set<double> empresas;
    data::Query e;
    e.SQL.SetText("SELECT CODIGO_EMPRESA FROM NORVA.USUARIO_EMPRESA WHERE USUARIO = 'NORVA$ADMIN'");
    for (e.Open(); !e.Eof(); e.Next()) empresas.insert(e.Fields(0).AsFloat());
    for (const Busca& b : buscas)
        for (const char* op : {"<>", "<", ">="}) {
            SCOPED_TRACE(std::to_string(b.campo) + " " + op);
            form->Word_Search->SetText(b.valor);
            form->ComboBox1->SetItemIndex(b.campo);
            form->ComboBox1Change(form->ComboBox1);
            form->ComboBox2->SetText(op);
            // Position 2 leaves the text as typed, which matters for names with small letters: the
            // comparison above is case-sensitive.
            form->GroupCaixa->SetItemIndex(2);
            form->Q_TituloPagar.SQL.SetText(form->sql_titulo_pagar);
            openList(0, 0, "S", "S", "S");
            std::set<double> esperados;
            for (const Titulo& t : titulos)
                if (visivel(t, empresas, especies, "NORVA$ADMIN", false) && compara(b.de(t), op, b.valor))
                    esperados.insert(t.chave);
            // If the operator also replaced the "=" inside the subqueries, they would look up
            // other suppliers or species and the keys would differ.
            EXPECT_EQ(keys(), esperados);
        }
}

TEST_F(Secoes, PagForAndTheSalesOrderSearch)
{
    // Title 2 waits for the bank's return of an electronic payment; title 3 got it back.
    exec("INSERT INTO NORVA_FIN.ITEM_PAGAMENTO_ELETRONICO (ID_ITEM_PAGAMENTO_ELETRONICO, SEQUENCIAL_TITULO_PAGAR, RETORNO) "
         "VALUES (1, 2, NULL)");
    // The second row has a return code and the first has none, so only title 2 is still waiting.
    exec("INSERT INTO NORVA_FIN.ITEM_PAGAMENTO_ELETRONICO (ID_ITEM_PAGAMENTO_ELETRONICO, SEQUENCIAL_TITULO_PAGAR, RETORNO) "
         "VALUES (2, 3, 'BD')");
    // Title 2 has to be unpaid for the expectation below to hold.
    ASSERT_TRUE(scalar("SELECT DATA_BAIXA FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 2").isNull());
    create();
    form->Word_Search->SetText(QString());
    // The last argument sets RETORNO_PAGFOR to 1; every status box is checked, so only this
    // parameter narrows the list.
    openList(0, 0, "S", "S", "S", 1);
    EXPECT_EQ(keys(), std::set<double>({2}));
    EXPECT_EQ(form->Q_TituloPagar.FieldByName("RETORNO").AsInteger(), 1);

    // The sales order of the first invoice reaches its title through the export invoice.
    const double titulo = number("SELECT MIN(T.SEQUENCIAL_TITULO_PAGAR) FROM NORVA_FIN.TITULO_PAGAR T "
                                 "JOIN NORVA_MAT.NOTA_ENTRADA_INVOICE NI ON NI.SEQUENCIAL_NOTA_ENTRADA = T.SEQUENCIAL_NOTA_ENTRADA");
    // number gives 0 when the query yields null, so this shows that such a title exists.
    ASSERT_GT(titulo, 0);
    form->ComboBox1->SetItemIndex(11);
    form->ComboBox1Change(form->ComboBox1);
    form->ComboBox2->SetText("=");
    form->Word_Search->SetText("1");
    // The query has already been opened for the electronic payments, so it gets its original text
    // back before the search.
    form->Q_TituloPagar.SQL.SetText(form->sql_titulo_pagar);
    openList(0);
    EXPECT_EQ(keys(), std::set<double>({titulo}));
    EXPECT_EQ(form->Q_TituloPagar.FieldByName("NUMERO_REFERENCIA_FRIGORIFICO").AsString(), "FN-0001");
}

TEST_F(Secoes, TheSectionsOfTheStatusBoxes)
{
    // Checks the section names per combination. Open alone and overdue alone share CRITERIO-A and
    // differ in the second section; all boxes or none give no section, which matches the two cases
    // above that list everything.
    EXPECT_EQ(payables::SecoesStatus("S", "N", "N"), QStringList({"CRITERIO-A", "CRITERIO-B"}));
    EXPECT_EQ(payables::SecoesStatus("N", "N", "S"), QStringList({"CRITERIO-A", "CRITERIO-C"}));
    EXPECT_TRUE(payables::SecoesStatus("S", "S", "S").isEmpty());
    EXPECT_TRUE(payables::SecoesStatus("N", "N", "N").isEmpty());
    // The text is trimmed, put in capitals (0), small letters (1) or left alone (2), and then
    // given its wildcards: on both sides for Contendo, after it for Iniciado, before it for
    // Finalizado and none for "=".
    EXPECT_EQ(payables::ValorPesquisa(" ab ", 0, "Contendo"), "%AB%");
    EXPECT_EQ(payables::ValorPesquisa(" Ab ", 1, "Iniciado"), "ab%");
    EXPECT_EQ(payables::ValorPesquisa(" Ab ", 2, "Finalizado"), "%Ab");
    EXPECT_EQ(payables::ValorPesquisa(" Ab ", 2, "="), "Ab");
}

TEST_F(Secoes, DerivedColumnsOfAnOverdueAndAForeignTitle)
{
    create();
    // Key 0 and the default arguments list every company and status, so each Locate below can find
    // its title.
    openList(0);
    data::Query& q = form->Q_TituloPagar;
    // A loose title overdue by 20 days, no charges: open and updated value are its value.
    ASSERT_TRUE(q.Locate("NUMERO_TITULO", {data::Value("D-1000")}));
    EXPECT_DOUBLE_EQ(q.FieldByName("VALOR_ABERTO").AsFloat(), 1850.0);
    EXPECT_DOUBLE_EQ(q.FieldByName("VALOR_ATUALIZADO").AsFloat(), 1850.0);
    EXPECT_EQ(q.FieldByName("SITUACAO").AsString(), "Pendente");
    EXPECT_EQ(q.FieldByName("DESC_TIPO_DESCONTO").AsString(), "%");
    EXPECT_EQ(q.FieldByName("CODIGO_ESPECIE").AsString(), "TIT");
    // The display text uses a point for thousands and a comma for decimals, while AsFloat above
    // gives the bare number.
    EXPECT_EQ(q.FieldByName("VALOR").DisplayText(), "1.850,00");
    // The long observation comes whole.
    EXPECT_GT(q.FieldByName("OBSERVACAO").AsString().size(), 255);
    // A liquidated invoice title: nothing open, paid through one bank.
    ASSERT_TRUE(q.Locate("ORIGEM;VALOR_ABERTO", {data::Value("M"), data::Value(0.0)}));
    EXPECT_FALSE(q.FieldByName("DATA_BAIXA").IsNull());
    EXPECT_EQ(q.FieldByName("Codigo_Banco_Pagamento").AsString(), "1");
    EXPECT_TRUE(q.FieldByName("Documento_Pagamento").AsString().startsWith("(TED) TED"));
    // A visaed title counts its visa.
    ASSERT_TRUE(q.Locate("SITUACAO_APROVACAO", {data::Value("V")}));
    // The field is a number: one visa on the title gives 1.
    EXPECT_EQ(q.FieldByName("EXISTE_VISTO").AsInteger(), 1);
    EXPECT_EQ(q.FieldByName("SITUACAO").AsString(), "Vistado");
    // A title in dollars at today's rate of 5.40.
    ASSERT_TRUE(q.Locate("NUMERO_TITULO", {data::Value("IMP-2000")}));
    EXPECT_NEAR(q.FieldByName("VALOR_CAMBIO").AsFloat(), 5.4, 1e-9);
    // At 5.40 a dollar, 5400 in local currency is 1000 dollars, the value expected two lines down.
    // The comparisons allow a small difference because the amounts are products of floating-point
    // numbers.
    EXPECT_NEAR(q.FieldByName("VALOR_TITULO").AsFloat(), 5400.0, 1e-6);
    EXPECT_NEAR(q.FieldByName("VALOR_ATUALIZADO").AsFloat(), 5400.0, 1e-6);
    EXPECT_NEAR(q.FieldByName("VALOR_ATUALIZADO_DOLAR").AsFloat(), 1000.0, 1e-6);
    // The quotation text carries today's date and three decimals, while the rate's own column
    // displays four.
    EXPECT_EQ(q.FieldByName("COTACAO_DIA").AsString(), hoje.toString("dd/MM/yyyy") + " - 5,400");
    EXPECT_EQ(q.FieldByName("VALOR_CAMBIO").DisplayText(), "5,4000");
}

TEST_F(Secoes, EnterInTheGridWalksItsColumns)
{
    create();
    // The form is shown before the grid is made its active control, which the next check confirms.
    form->Show();
    form->SetActiveControl(form->DBGrid1);
    ASSERT_EQ(form->ActiveControl(), form->DBGrid1);
    const int colunas = int(form->DBGrid1->Columns().size());
    // Starts on the last column but one, so that the first Enter reaches the last column and the
    // second wraps round to column 0.
    form->DBGrid1->SetSelectedIndex(colunas - 2);
    QChar enter('\r');
    form->FormKeyPress(form, enter);
    // The handler takes the character by reference and clears it to mark the key as used, so it
    // has to be set again before the second call.
    EXPECT_TRUE(enter.isNull());
    EXPECT_EQ(form->DBGrid1->SelectedIndex(), colunas - 1);
    enter = QChar('\r');
    form->FormKeyPress(form, enter);
    EXPECT_EQ(form->DBGrid1->SelectedIndex(), 0);
}
