// The fifth-generation forms as a user meets them: each one shown offscreen on rows of a
// fresh ERP database, driven a little, and left as a picture under the build dir.
#include "framework/C_Consult_Form5.h"
#include "framework/C_DetailGrid5.h"
#include "framework/C_EntryGrid5.h"
#include "framework/C_FiltroGlobal2.h"
#include "framework/C_PesquisaGlobal5Report.h"
#include "framework/U_Notify.h"

#include "FormsTest.h"
#include "support/ui_grab.h"

#include "platform/data/DataSource.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Application.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/LayoutCheck.h"
#include "platform/ui/NumEdit.h"

#include <QFile>
#include <QTest>
#include <QTreeWidget>

using namespace platform;

namespace {

// A record form with an edit and a grid on one data source. The source gets no data set here: the
// test attaches the list's table before it opens the form.
class TF_Especie5 : public framework::TF_DetailGrid5 {
public:
    TF_Especie5() : TF_DetailGrid5(nullptr, "F_Especie5")
    {
        SetCaption("Detalhes dos Itens da Nota de Entrada");
        resize(520, 300);
        auto* painel = new ui::Panel(this, "Panel1");
        ui::setAlign(painel, ui::Align::Top, 60);
        DBEdit1 = new ui::DBEdit(painel, "DBEdit1");
        DBEdit1->setGeometry(10, 10, 200, 24);
        DBEdit1->SetDataSource(&DS);
        DBEdit1->SetDataField("RAZAO_SOCIAL");
        NumEdit1 = new ui::TNumEdit(painel, "NumEdit1");
        NumEdit1->setGeometry(220, 10, 120, 24);
        // A value with thousands and decimals, so the test can check both separators: it is
        // displayed as 1.500,25.
        NumEdit1->SetValue(1500.25);
        DBGrid1 = new ui::DBGrid(this, "DBGrid1");
        ui::setAlign(DBGrid1, ui::Align::Client);
        DBGrid1->SetDataSource(&DS);
        DBGrid1->AddColumn("RAZAO_SOCIAL", "Razão Social", 260);
        DBGrid1->OnTitleClick = [this](ui::GridColumn& c) { CliqueTitulo(c); };
        FirstTabField = DBEdit1;
    }
    // Built by a member initializer, which runs after the base constructor and before this
    // constructor's body. That is why the body can already hand &DS to the edit and the grid.
    data::DataSource& DS = Own<data::DataSource>("DS");
    ui::DBEdit* DBEdit1;
    ui::TNumEdit* NumEdit1;
    ui::DBGrid* DBGrid1;
};

class TF_Fornecedores5 : public framework::TF_EntryGrid5 {
public:
    TF_Fornecedores5() : TF_EntryGrid5(nullptr, "F_Fornecedores5")
    {
        SetCaption("Fornecedores");
        resize(640, 360);
        // The clause markers stand as separate entries between the SELECT and its ORDER BY, the
        // WHERE marker first, as the clauses follow each other in SQL. The title click and the
        // filter in the test both work on this query, so keep that order.
        MainTable.SQL.SetLines({"SELECT CODIGO_FORNECEDOR, RAZAO_SOCIAL, UF FROM NORVA_MAT.FORNECEDOR",
                                framework::kClausulaWhere, framework::kClausulaOrderBy, "ORDER BY \"CODIGO_FORNECEDOR\""});
        DBGrid1 = new ui::DBGrid(this, "DBGrid1");
        ui::setAlign(DBGrid1, ui::Align::Client);
        DBGrid1->SetDataSource(&DS_MainTable);
        DBGrid1->AddColumn("CODIGO_FORNECEDOR", "Código", 70);
        DBGrid1->AddColumn("RAZAO_SOCIAL", "Razão Social", 260);
        DBGrid1->AddColumn("UF", "UF", 40);
        DBGrid1->OnTitleClick = [this](ui::GridColumn& c) { CliqueTitulo(c); };
        Grid = DBGrid1;
    }
    ui::DBGrid* DBGrid1;
};

class Gallery5 : public formstest::FormsFixture {
protected:
    void SetUp() override
    {
        // Names run against the codes: code 1 is FORNECEDOR 4 and code 4 is FORNECEDOR 1. A sort
        // by name therefore reverses the order by code, and a sort that did nothing would show.
        for (int i = 1; i <= 4; ++i)
            exec("INSERT INTO NORVA_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, UF) VALUES (:1, :2, :3)",
                 {data::Value(double(i)), data::Value(QString("FORNECEDOR %1").arg(5 - i)), data::Value(QString("SP"))});
        // Collects exceptions that reach the application handler, where they would not fail a test
        // by themselves. Both tests check at the end that the list is empty.
        ui::application().OnException = [this](const std::exception& e) { errors << QString::fromUtf8(e.what()); };
    }
    // The handler captures this fixture, so it must be removed before the fixture is destroyed.
    void TearDown() override { ui::application().OnException = nullptr; }
    // Saves the form as a PNG and checks its layout in the state it has at the call. The checks
    // are non-fatal, so one bad picture doesn't stop the forms that follow.
    QImage grab(ui::Form& f, const QString& nome)
    {
        const QString png = testsupport::grabPath(nome);
        const QImage img = testsupport::grabToPng(f, png);
        EXPECT_TRUE(QFile::exists(png)) << nome.toStdString();
        EXPECT_EQ(img.size(), f.size());
        // What the picture shows fits: captions and values whole, nothing cut off or overlapping.
        EXPECT_EQ(ui::describe(ui::layoutFaults(f)).toStdString(), "") << nome.toStdString();
        return img;
    }
    QStringList errors;
};

}  // namespace

// The steps build on each other: the filter cuts the list to one supplier, and the record form
// then opens on that same row.
TEST_F(Gallery5, TheNewFormsShowAndWork)
{
    // The browse form over its own query, sorted by a title click, and its criteria filter.
    auto* lista = ui::CreateForm<TF_Fornecedores5>();
    lista->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(lista));
    EXPECT_EQ(lista->MainTable.RecordCount(), 4);
    lista->CliqueTitulo(*lista->DBGrid1->ColumnByField("RAZAO_SOCIAL"));
    // Moves to the first row explicitly, so the check doesn't depend on where the sort left the
    // cursor. In code order the first name would be FORNECEDOR 4.
    lista->MainTable.First();
    EXPECT_EQ(lista->MainTable.FieldByName("RAZAO_SOCIAL").AsString(), "FORNECEDOR 1");
    grab(*lista, "gen5-entrygrid");

    bool filtroVisto = false;
    // Registered before the click on B_Filtro, because the dialog runs inside that click. The cast
    // relies on the form name matching the class.
    dialogs.OnModal("F_FiltroGlobal2", [&](ui::Form& f) {
        auto& d = static_cast<framework::TF_FiltroGlobal2&>(f);
        d.B_InsereCriterio->Click();
        d.Q_Criterio.FieldByName("CAMPO").SetAsString("RAZAO_SOCIAL");
        d.Q_Criterio.FieldByName("OPERADOR").SetAsString("CONTENDO");
        // Of the names FORNECEDOR 1 to 4 just one contains a 3, hence the single record expected
        // after the filter.
        d.Q_Criterio.FieldByName("VALOR1").SetAsString("3");
        d.Q_Criterio.Post();
        d.resize(660, 320);
        d.Show();
        grab(d, "gen5-filtroglobal2");
        // Kept in an outer variable that starts false, so the check after the click also fails if
        // the dialog never appeared.
        filtroVisto = d.DBComboBox1->Items().contains("UF");
        d.B_OK->Click();
    });
    lista->B_Filtro->Click();
    EXPECT_TRUE(filtroVisto);
    EXPECT_EQ(lista->MainTable.RecordCount(), 1);

    // The record-edit form over the list's row, with a numeric edit.
    auto* detalhe = ui::CreateForm<TF_Especie5>();
    // Shares the list's data set instead of opening another, so the edit shows the row left by the
    // filter, FORNECEDOR 3.
    detalhe->DS.SetDataSet(&lista->MainTable);
    dialogs.OnModal("F_Especie5", [&](ui::Form& f) {
        auto& d = static_cast<TF_Especie5&>(f);
        d.Show();
        EXPECT_EQ(d.DBEdit1->text(), "FORNECEDOR 3");
        EXPECT_EQ(d.NumEdit1->DisplayText(), "1.500,25");
        grab(d, "gen5-detailgrid");
        d.B_Sair->Click();
    });
    detalhe->AlteraRegistro(lista->MainTable);

    // The consultation form and the multi-select search.
    auto* consulta = ui::CreateForm<framework::TF_Consult_Form5>(nullptr);
    consulta->resize(480, 200);
    consulta->Show();
    EXPECT_FALSE(consulta->b_grafico->isVisibleTo(consulta));
    EXPECT_TRUE(consulta->B_Localiza->isVisibleTo(consulta));
    grab(*consulta, "gen5-consultform");

    auto* pesquisa = ui::CreateForm<framework::TF_PesquisaGlobal5Report>(nullptr);
    // SEL is a constant 0, so the marks come from the select-all button and not from the data. The
    // query has its own FROM and no WHERE: the list's filter doesn't touch it, and four rows come
    // back.
    pesquisa->parametrosPesquisa.Sql = "SELECT 0 SEL, CODIGO_FORNECEDOR, RAZAO_SOCIAL FROM NORVA_MAT.FORNECEDOR";
    pesquisa->parametrosPesquisa.ResultField = 2;
    pesquisa->parametrosPesquisa.utilizaMultiplasSelecao = true;
    dialogs.OnModal("F_PesquisaGlobal5Report", [&](ui::Form& f) {
        auto& d = static_cast<framework::TF_PesquisaGlobal5Report&>(f);
        d.Show();
        d.btnSelecionarTodos->Click();
        grab(d, "gen5-pesquisaglobal5report");
        d.B_OK->Click();
    });
    std::unique_ptr<QStringList> escolhidos = pesquisa->Open();
    ASSERT_NE(escolhidos, nullptr);
    EXPECT_EQ(escolhidos->size(), 4);

    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    // Frees in reverse order of creation. The record form must go before the list, since its data
    // source still points at the list's MainTable.
    for (ui::Form* f : std::initializer_list<ui::Form*>{pesquisa, consulta, detalhe, lista})
        f->Free();
}

TEST_F(Gallery5, TheNotificationComposerShowsItsRecipientsAndAttachments)
{
    exec("INSERT INTO NORVA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME) VALUES (10, 100, 'CLIENTE DEZ LTDA')");
    // This second entity gets no e-mail row, unlike the first, so the composer is shown with both
    // kinds of recipient.
    exec("INSERT INTO NORVA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME) VALUES (20, 200, 'CLIENTE VINTE SA')");
    exec("INSERT INTO NORVA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) "
         "VALUES (1, 10, 'FI', 'financeiro@clientedez.com.br')");
    // The sender expected in cmbRemetente comes from REMETENTE_DEFAULT in this row.
    exec("INSERT INTO NORVA.PROCESSO_NOTIFICACAO (ID_PROCESSO_NOTIFICACAO, DESCRICAO, REMETENTE_DEFAULT) "
         "VALUES (1, 'Cobrança', 'cobranca@norva.com.br')");
    framework::TListaEntidades entidades;
    for (double id : {10.0, 20.0}) {
        auto e = std::make_shared<framework::TEntidade>();
        e->idEntidade = id;
        // The key is the ID as text, "10" or "20". QString::number gives a double six significant
        // digits by default, so an ID such as 1234567 would become "1.23457e+06"; keep test IDs
        // short.
        entidades.emplace_back(QString::number(id), e);
    }
    auto* f = ui::CreateForm<framework::TF_Notify>();
    f->gerenciarNotificacoes(1, "NORVA_FIN.TITULO_RECEBER", entidades, 1, true);
    framework::TAnexo anexo;
    anexo.nomeArquivo = "boleto-0001.pdf";
    anexo.tamanhoArquivo = "12,5 Kb";
    f->adicionarAnexo(anexo, 0);
    f->edtAssunto->SetText("Boletos");
    f->meMensagens->SetText("Prezado cliente,\nseguem os boletos.");
    f->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f));
    EXPECT_EQ(f->lvAnexos->topLevelItemCount(), 1);
    // Entity 10 has the code 100. Different numbers make it clear that the cell shows the code and
    // not the ID.
    EXPECT_EQ(f->grdDestinatario->CellText(0, 1), "100");
    EXPECT_EQ(f->cmbRemetente->Text(), "cobranca@norva.com.br");
    EXPECT_EQ(ui::describe(ui::layoutFaults(*f)).toStdString(), "");
    grab(*f, "gen5-notify");
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    f->Free();
}
