// A title's row rules: the defaults of a new title, the checks before a save with their
// messages, and what a delete refuses.
#include "TituloFixture.h"

#include "support/ui_grab.h"

#include "platform/report/PageRenderer.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QtTest/QTest>

using namespace titulotest;

namespace {

// Drives the list form's title query directly, without the detail window: a test opens the list,
// puts the query into insert or edit, sets fields through f() and reads the outcome from posta().
// The two aliases and f() are public because the lambdas in the case tables receive a plain
// Regras&, and C++ does not let a derived test class reach protected members through a base
// reference.
class Regras : public TituloFixture {
public:
    using ErpFixture::exec;
    using TituloFixture::hoje;
    data::Field& f(const char* n) { return q().FieldByName(n); }

protected:
    // GoogleTest builds a new fixture object for each test, so the form exists before the body
    // runs; q() dereferences form and depends on that.
    Regras() { create(); }

    data::Query& q() { return form->Q_TituloPagar; }
    // A new loose title of company 1, filled as a user would, ready to post.
    void novoTitulo()
    {
        // The insert is made in the list's own dataset, so the list is opened first.
        openList(1);
        q().Insert();
        const double fornecedor = number("SELECT MIN(CODIGO_FORNECEDOR) FROM NORVA_MAT.FORNECEDOR");
        f("CODIGO_FORNECEDOR").SetAsFloat(fornecedor);
        // The name is needed besides the code: a title whose supplier name is blank is refused as
        // having no supplier, as the first case of EachCheckRefusesTheSaveWithItsMessage shows.
        f("RAZAO_SOCIAL_FORNECEDOR").SetAsString("FORNECEDOR");
        f("NUMERO_TITULO").SetAsString("NOVO-1");
        f("VALOR").SetAsFloat(500);
        f("DATA_VENCIMENTO_ORIGINAL").SetAsDate(hoje.addDays(20));
        f("DATA_VENCIMENTO").SetAsDate(hoje.addDays(20));
    }
    // Posts and answers the message; the text shown, or empty when the post went through.
    std::string posta()
    {
        // Remembers how many dialogs came before this post, so that a message from an earlier step
        // is not taken for its answer.
        const std::size_t antes = dialogs.Shown().size();
        // A refused post ends in Abort, which is expected and swallowed here; an exception of
        // another type still escapes and fails the test.
        try {
            q().Post();
        } catch (const data::Abort&) {
        }
        // Only a dialog added since the call counts, and if several were added the last one is
        // returned. Tests that must know more than the text look at the dataset state or the
        // stored row.
        if (dialogs.Shown().size() == antes) return {};
        return dialogs.Shown().back().text.toStdString();
    }
};

}  // namespace

TEST_F(Regras, ANewTitleStartsFromItsDefaults)
{
    // Read before the insert, so the expected key comes from the stored rows alone: with 1500 as
    // the highest key, the new title must get 1501.
    const double proxima = number("SELECT MAX(SEQUENCIAL_TITULO_PAGAR) FROM NORVA_FIN.TITULO_PAGAR") + 1;
    openList(1);
    q().Insert();
    EXPECT_EQ(f("SEQUENCIAL_TITULO_PAGAR").AsFloat(), proxima);
    EXPECT_EQ(f("CODIGO_EMPRESA").AsFloat(), 1);
    EXPECT_EQ(f("CODIGO_EMPRESA_LOCAL").AsFloat(), 1);
    EXPECT_EQ(f("RAZAO_SOCIAL_EMPRESA").AsString(), QString::fromUtf8("FRIGORÍFICO NORVA LTDA - MATRIZ"));
    EXPECT_EQ(f("ORIGEM").AsString(), "D");
    EXPECT_EQ(f("MODALIDADE_PAGAMENTO").AsString(), "00");
    EXPECT_EQ(f("USUARIO_CRIACAO").AsString(), "NORVA$ADMIN");
    EXPECT_EQ(f("TIPO_DESCONTO").AsString(), "P");
    EXPECT_EQ(f("DESC_TIPO_DESCONTO").AsString(), "%");
    for (const char* c : {"VALOR", "MULTA", "DESCONTO", "ABATIMENTO", "TAXA_BOLETO", "VALOR_FECHAMENTO_CAMBIO"}) {
        // The amounts must hold a real zero, so null is ruled out before the value is compared.
        EXPECT_FALSE(f(c).IsNull()) << c;
        EXPECT_EQ(f(c).AsFloat(), 0) << c;
    }
    EXPECT_EQ(f("CODIGO_INDICE").AsFloat(), 1);
    EXPECT_EQ(f("DESCRICAO_INDICE").AsString(), "REAL");
    EXPECT_EQ(f("DATA_EMISSAO").AsDate(), hoje);
    EXPECT_EQ(f("MULTA").DisplayFormat, f("VALOR").DisplayFormat);
}

TEST_F(Regras, ANewTitleTakesTheFirstSpeciesItsUserMayUse)
{
    // The administrator may use DUP; Carlos TIT and REC; Maria only REC; João none.
    struct Caso { const char* usuario; int uid; const char* codigo; double seq; };
    // Where a user has several species the first is expected: Carlos has TIT and REC and gets TIT,
    // number 2. A user with none gets an empty code and 0, without the insert failing.
    const Caso casos[] = {{"NORVA$ADMIN", 1, "DUP", 1}, {"CARLOS.LIMA", 2, "TIT", 2}, {"MARIA.SOUZA", 3, "REC", 4},
                          {"JOAO.PEREIRA", 4, "", 0}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.usuario);
        // The user changes before the list is opened, so both the list and the defaults of the
        // insert work under that user.
        asUser(c.usuario, c.uid);
        openList(1);
        q().Insert();
        EXPECT_EQ(f("CODIGO_ESPECIE").AsString(), QString(c.codigo));
        EXPECT_EQ(f("SEQUENCIAL_ESPECIE_TITULO").AsFloat(), c.seq);
        // Drops the unposted row, so the next user does not start with an insert still open.
        q().Cancel();
    }
}

TEST_F(Regras, ACompleteNewTitleIsStoredWithItsCharges)
{
    novoTitulo();
    const double chave = f("SEQUENCIAL_TITULO_PAGAR").AsFloat();
    // Emptied on purpose: the stored row must then carry the '.' that the save puts in its place.
    f("NUMERO_TITULO_BANCO").Clear();
    EXPECT_EQ(posta(), "");
    // Post only leaves the row in the query's cache. ApplyUpdates sends it to the database, where
    // the count below can see it, and CommitUpdates clears the pending changes.
    q().ApplyUpdates();
    q().CommitUpdates();
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1 AND NUMERO_TITULO_BANCO = '.'"
                     " AND MULTA = 0 AND SEQUENCIAL_ESPECIE_TITULO = 1",
                     {data::Value(chave)}),
              1);
}

TEST_F(Regras, EachCheckRefusesTheSaveWithItsMessage)
{
    const double inativo = number("SELECT CODIGO_FORNECEDOR FROM NORVA_MAT.FORNECEDOR WHERE SITUACAO = 'I'");
    // One way to spoil a valid title. prepara runs on the open insert and may change its fields or
    // the tables behind the rule; restaura undoes table changes. Cases that touch only fields keep
    // the empty default, because Cancel already drops those.
    struct Caso {
        const char* nome;
        std::function<void(Regras&)> prepara;
        QString mensagem;
        std::function<void(Regras&)> restaura = [](Regras&) {};
    };
    // Each case breaks one thing in a title that would otherwise post, so the message can be
    // traced to its rule. The last one is emitted 6 days back, one day outside the window; the
    // next test posts the same kind of title at 5 days.
    const std::vector<Caso> casos = {
        {"no supplier", [](Regras& r) { r.f("RAZAO_SOCIAL_FORNECEDOR").Clear(); }, payables::msg::FornecedorInexistente},
        {"enrolment of another company",
         [](Regras& r) {
             // Moves the courses to company 2 while the title stays with company 1, so enrolment 1
             // now belongs to another company.
             r.exec("UPDATE NORVA_ACAD.CURSO SET CODIGO_EMPRESA = 2");
             r.f("ORIGEM").SetAsString("C");
             r.f("DOCUMENTO").SetAsString("1");
         },
         QString::fromUtf8(payables::msg::MatriculaOutraEmpresa),
         [](Regras& r) { r.exec("UPDATE NORVA_ACAD.CURSO SET CODIGO_EMPRESA = 1"); }},
        {"inactive supplier", [inativo](Regras& r) { r.f("CODIGO_FORNECEDOR").SetAsFloat(inativo); },
         QString::fromUtf8(payables::msg::FornecedorInativo)},
        {"contract missing", [](Regras& r) { r.f("ORIGEM").SetAsString("T"); }, QString::fromUtf8(payables::msg::InformeContrato)},
        {"contract of a kind not for suppliers",
         [](Regras& r) {
             r.f("ORIGEM").SetAsString("T");
             r.f("ID_CONTRATO").SetAsFloat(2);
         },
         QString::fromUtf8(payables::msg::ContratoOutroFornecedor)},
        {"paying company not allowed", [](Regras& r) { r.f("CODIGO_EMPRESA_LOCAL").SetAsFloat(99); },
         QString::fromUtf8(payables::msg::LocalNaoPermitido)},
        {"company not allowed",
         [](Regras& r) {
             // The right to company 3 is removed before the title is moved there. The paying
             // company stays 1, so the rule on paying companies is not the one that answers.
             r.exec("DELETE FROM NORVA.USUARIO_EMPRESA WHERE USUARIO = 'NORVA$ADMIN' AND CODIGO_EMPRESA = 3");
             r.f("CODIGO_EMPRESA").SetAsFloat(3);
         },
         QString::fromUtf8(payables::msg::EmpresaNaoPermitida),
         [](Regras& r) { r.exec("INSERT INTO NORVA.USUARIO_EMPRESA (USUARIO, CODIGO_EMPRESA) VALUES ('NORVA$ADMIN', 3)"); }},
        {"discount without its deadline", [](Regras& r) { r.f("DESCONTO").SetAsFloat(10); },
         QString::fromUtf8(payables::msg::DescontoSemData)},
        {"species not allowed",
         [](Regras& r) { r.exec("DELETE FROM NORVA_FIN.ESPECIE_TITULO_USUARIO WHERE ID_ESPECIE_TITULO = 1"); },
         QString::fromUtf8(payables::msg::EspecieNaoPermitida),
         [](Regras& r) { r.exec("INSERT INTO NORVA_FIN.ESPECIE_TITULO_USUARIO (ID_ESPECIE_TITULO, USUARIO) VALUES (1, 'NORVA$ADMIN')"); }},
        {"loose title emitted before the window", [](Regras& r) { r.f("DATA_EMISSAO").SetAsDate(r.hoje.addDays(-6)); },
         QString::fromUtf8("Data de Emissão não permitida!\n Informe uma data entre ") + QDate::currentDate().addDays(-5).toString("dd/MM/yyyy")
             + " e " + QDate::currentDate().toString("dd/MM/yyyy")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        novoTitulo();
        c.prepara(*this);
        // Compares the whole text, so a refusal by a different check also fails the case.
        EXPECT_EQ(posta(), c.mensagem.toStdString());
        // A refused save must leave the row in insert, with the user's entries still open for
        // correction.
        EXPECT_EQ(q().State(), data::DataSetState::Insert);
        q().Cancel();
        // Each case starts from the same registries.
        c.restaura(*this);
    }
}

TEST_F(Regras, TheEmissionWindowHoldsOnlyForNewLooseTitles)
{
    novoTitulo();
    // Five days back is the oldest date a new loose title may have.
    f("DATA_EMISSAO").SetAsDate(hoje.addDays(-5));
    EXPECT_EQ(posta(), "");
    // The title was posted but not applied; this removes it from the cache before the next one is
    // begun.
    q().CancelUpdates();
    novoTitulo();
    // With origin P instead of the default D, even 40 days back is accepted.
    f("ORIGEM").SetAsString("P");
    f("DATA_EMISSAO").SetAsDate(hoje.addDays(-40));
    EXPECT_EQ(posta(), "");
}

TEST_F(Regras, TheDueHorizonCountsOnlyForTitlesWithCostRows)
{
    // Company 2 pays at most 180 days ahead.
    novoTitulo();
    f("CODIGO_EMPRESA").SetAsFloat(2);
    f("CODIGO_EMPRESA_LOCAL").SetAsFloat(2);
    // 200 days is beyond the limit of 180, yet it passes here because the detail's cost query
    // holds no rows.
    f("DATA_VENCIMENTO").SetAsDate(hoje.addDays(200));
    EXPECT_EQ(posta(), "");
    q().CancelUpdates();

    novoTitulo();
    f("CODIGO_EMPRESA").SetAsFloat(2);
    f("CODIGO_EMPRESA_LOCAL").SetAsFloat(2);
    f("DATA_VENCIMENTO").SetAsDate(hoje.addDays(200));
    // The only difference from the first half is this open query. Its rows belong to another
    // title, which is enough: the check looks at whether the detail's cost query has rows.
    data::Query& custo = form->F_Titulo_Pagar_Detalhe->Q_Custo_Titulo_Pagar;
    custo.ParamByName("SEQUENCIAL_TITULO_PAGAR").SetAsFloat(number("SELECT MIN(SEQUENCIAL_TITULO_PAGAR) FROM NORVA_FIN.CUSTO_TITULO_PAGAR"));
    custo.Open();
    // Without rows the second half would merely repeat the first.
    ASSERT_FALSE(custo.IsEmpty());
    EXPECT_EQ(posta(), "Data vencimento maior que 180 dias!");
}

TEST_F(Regras, ARebateTypedByHandGivesWayToTheRebateOccurrences)
{
    novoTitulo();
    // The new title has no occurrences, so the typed 77 must become 0 when it is posted.
    f("ABATIMENTO").SetAsFloat(77);
    EXPECT_EQ(posta(), "");
    EXPECT_EQ(f("ABATIMENTO").AsFloat(), 0);

    openList(1);
    // Added after the list was opened, so the rebate cannot come from the loaded row. The
    // complement is text with a decimal comma: '12,5' must be read as 12.5.
    exec("INSERT INTO NORVA_FIN.HISTORICO_OCORRENCIA (ID_HISTORICO_OCORRENCIA, SEQUENCIAL_TITULO_PAGAR, CODIGO_OCORRENCIA, "
         "COMPLEMENTO) VALUES (1, 1, 1, '12,5')");
    q().Edit();
    EXPECT_EQ(posta(), "");
    EXPECT_DOUBLE_EQ(f("ABATIMENTO").AsFloat(), 12.5);
}

TEST_F(Regras, TheFavouredPartyOfAnApprovedTitleNeedingApprovalStays)
{
    const double f1 = number("SELECT MIN(CODIGO_FORNECEDOR) FROM NORVA_MAT.FORNECEDOR");
    const double f2 = number("SELECT MIN(CODIGO_FORNECEDOR) FROM NORVA_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR > :1", {data::Value(f1)});
    // The approved BOL title of the first supplier.
    const double chave = number("SELECT SEQUENCIAL_TITULO_PAGAR FROM NORVA_FIN.TITULO_PAGAR WHERE NUMERO_TITULO = 'D-1011'");
    // Puts the title on the first supplier, so that choosing the second as favoured party is a
    // choice of someone else.
    exec("UPDATE NORVA_FIN.TITULO_PAGAR SET CODIGO_FORNECEDOR = :1 WHERE SEQUENCIAL_TITULO_PAGAR = :2", {data::Value(f1), data::Value(chave)});
    // The same change is tried with approval required, where it is refused, and without, where it
    // passes and also brings in the favoured party's account.
    for (int aprovacao : {1, 0}) {
        SCOPED_TRACE(aprovacao);
        exec("UPDATE NORVA.CONFIG_NORVA SET APROVACAO_PAGAMENTO = :1", {data::Value(aprovacao)});
        openList(chave);
        ASSERT_EQ(q().RecordCount(), 1);
        q().Edit();
        f("CODIGO_FAVORECIDO").SetAsFloat(f2);
        EXPECT_EQ(posta(), aprovacao == 1 ? std::string(payables::msg::FavorecidoAprovado) : std::string());
        if (aprovacao == 0) EXPECT_EQ(f("ID_CONTA_CORRENTE_ENTIDADE").AsFloat(), 1);
        q().CancelUpdates();
    }
    // Clearing the favoured party is never refused and drops its account.
    exec("UPDATE NORVA.CONFIG_NORVA SET APROVACAO_PAGAMENTO = 1");
    openList(chave);
    q().Edit();
    f("CODIGO_FAVORECIDO").Clear();
    // Set after the favoured party was cleared, so a null after the post shows that the post
    // itself drops the account.
    f("ID_CONTA_CORRENTE_ENTIDADE").SetAsFloat(1);
    EXPECT_EQ(posta(), "");
    EXPECT_TRUE(f("ID_CONTA_CORRENTE_ENTIDADE").IsNull());
}

TEST_F(Regras, ADeleteIsRefusedByOriginAndByApproval)
{
    // visivel goes into the form's v_origem, aprovacao into the approval setting, and an empty
    // mensagem means the delete must succeed. Two titles appear twice with one value changed:
    // T-1005 is refused under T and deleted under O, D-1012 is refused with approval on and
    // deleted with it off.
    struct Caso { const char* numero; const char* visivel; int aprovacao; QString mensagem; };
    const Caso casos[] = {
        {"T-1005", "T", 1, QString::fromUtf8(payables::msg::ExclusaoOrigem)},
        {"T-1005", "O", 1, QString()},
        {"D-1011", "T", 1, QString::fromUtf8(payables::msg::ExclusaoAprovado)},
        {"P-1004", "T", 1, QString::fromUtf8(payables::msg::ExclusaoVistado)},
        {"D-1012", "T", 1, QString::fromUtf8(payables::msg::ExclusaoReprovado)},
        {"D-1012", "T", 0, QString()},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.numero) + c.visivel + std::to_string(c.aprovacao));
        exec("UPDATE NORVA.CONFIG_NORVA SET APROVACAO_PAGAMENTO = :1", {data::Value(c.aprovacao)});
        form->v_origem = c.visivel;
        openList(number("SELECT SEQUENCIAL_TITULO_PAGAR FROM NORVA_FIN.TITULO_PAGAR WHERE NUMERO_TITULO = :1", {data::Value(c.numero)}));
        ASSERT_EQ(q().RecordCount(), 1);
        const std::size_t antes = dialogs.Shown().size();
        try {
            q().Delete();
        } catch (const data::Abort&) {
        }
        EXPECT_EQ((dialogs.Shown().size() == antes ? QString() : dialogs.Shown().back().text).toStdString(), c.mensagem.toStdString());
        // The list holds one row, so 0 means deleted and 1 means refused.
        EXPECT_EQ(q().RecordCount(), c.mensagem.isEmpty() ? 0 : 1);
        // The delete is only cached, so cancelling keeps it from reaching the database.
        q().CancelUpdates();
    }
}

TEST_F(Regras, AnEditStartsFromTheStoredApprovalAndDueDate)
{
    openList(1);
    // Changed behind the open list: the edit must fetch the stored approval and due date again
    // instead of trusting the row it already shows.
    exec("UPDATE NORVA_FIN.TITULO_PAGAR SET SITUACAO_APROVACAO = 'A', DATA_VENCIMENTO = :1 WHERE SEQUENCIAL_TITULO_PAGAR = 1",
         {data::Value(hoje.addDays(3))});
    q().Edit();
    EXPECT_EQ(f("SITUACAO_APROVACAO").AsString(), "A");
    EXPECT_EQ(f("SITUACAO").AsString(), "Aprovado");
    EXPECT_EQ(f("DATA_VENCIMENTO").AsDate(), hoje.addDays(3));
    EXPECT_EQ(f("VALOR_LIQUIDO").DisplayFormat, "##,###,##0.00");
}

TEST_F(Regras, TheListingShowsTheTitlesWithTheirTotals)
{
    form->CheckBox2->SetChecked(true);
    openList(0, 1);
    form->Combo_Empresa->SetKeyValue(data::Value(1.0));
    double total = 0;
    // The expected total is summed from the listed rows, so it follows the data instead of a fixed
    // figure.
    for (q().First(); !q().Eof(); q().Next()) total += f("VALOR").AsFloat();
    ASSERT_GT(total, 0);
    platform::report::Report& r = form->MontaRelatorio();
    const platform::report::Document doc = r.Generate();
    ASSERT_FALSE(doc.pages.empty());
    QStringList textos;
    // Texts are gathered from every page, since the total may stand on a later page than the
    // heading.
    for (const auto& p : doc.pages) textos += p.texts();
    EXPECT_TRUE(textos.contains(QString::fromUtf8("Listagem de Títulos a Pagar")));
    EXPECT_TRUE(textos.contains("[X] Abertos"));
    EXPECT_TRUE(textos.contains(QString::fromUtf8("(01) FRIGORÍFICO NORVA LTDA - MATRIZ")));
    EXPECT_TRUE(textos.contains("[X] Liquidados"));
    EXPECT_TRUE(textos.contains("[  ] PagFor"));
    EXPECT_TRUE(textos.contains("Total"));
    // The report prints amounts the Brazilian way: 1234.5 appears as 1.234,50.
    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    EXPECT_TRUE(textos.contains(br.toString(total, 'f', 2))) << br.toString(total, 'f', 2).toStdString();
    EXPECT_TRUE(textos.contains(QString::fromUtf8("Usuário: NORVA$ADMIN")));
    const QImage pagina = platform::report::renderPageImage(doc.pages.front(), doc.format, 80);
    // QImage::save does not create folders, so the path is made first. The picture is for looking
    // at; nothing is asserted about it.
    QDir().mkpath(QFileInfo(testsupport::grabPath("payables-listing")).absolutePath());
    pagina.save(testsupport::grabPath("payables-listing"));
}

TEST_F(Regras, ReleasingTheMouseOverTheGridPutsThePagForColumnBackTo40)
{
    openList(0);
    platform::ui::DBGrid& grid = *form->DBGrid1;
    grid.resize(1200, 400);
    // -1 stands for a column not found, which the two assertions below catch before the index is
    // used on the header.
    int pagfor = -1, valorPago = -1;
    for (int i = 0; i < grid.VisibleColumnCount(); ++i) {
        if (grid.VisibleColumn(i).FieldName == "RETORNO") pagfor = i;
        if (grid.VisibleColumn(i).FieldName == "VALOR_PAGO") valorPago = i;
    }
    ASSERT_EQ(pagfor, 10);
    ASSERT_GE(valorPago, 0);
    QHeaderView& titulos = *grid.horizontalHeader();
    // Over the titles, where a column is widened, and over the cells.
    for (QWidget* onde : {titulos.viewport(), grid.viewport()}) {
        // Both columns are widened again for each target, because the first release has already
        // put one of them back. VALOR_PAGO is the control: it must keep its 150 while the RETORNO
        // column returns to 40.
        titulos.resizeSection(pagfor, 130);
        titulos.resizeSection(valorPago, 150);
        QTest::mouseRelease(onde, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(titulos.sectionSize(pagfor), 40);
        EXPECT_EQ(titulos.sectionSize(valorPago), 150);
    }
}
