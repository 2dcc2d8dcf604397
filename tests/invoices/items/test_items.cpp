// The invoice detail's items: the item form opened on the detail's item, a changed item
// written at once and the invoice's taxes regenerated, a failing regeneration, the checks
// before an item is posted and the multi-row delete.

#include "DetailFixture.h"

#include "invoices/U_NotasEntrada.h"
#include "invoices/U_NotasEntradaDetalhe.h"
#include "invoices/U_NotasEntradaDetalheItem.h"

#include "platform/data/Database.h"
#include "platform/data/Errors.h"
#include "platform/ui/Application.h"
#include "platform/ui/ScriptedDialogs.h"

#include <QItemSelectionModel>

#include <functional>

namespace {

namespace data = platform::data;
namespace ui = platform::ui;
using invoices::TF_NotasEntradaDetalhe;
using invoices::TF_NotasEntradaDetalheItem;
using invoicetest::kToday;

class Items : public invoicetest::DetailFixture {
public:
    using DetailFixture::exec;   // for the case tables
    Items()
    {
        // A manual-entry invoice of a supplier that has items.
        EXPECT_TRUE(moveTo([this](data::Query& n) {
            return n.FieldByName("ORIGEM").AsString() == "M" && n.FieldByName("DESC_ORIGEM").IsNull()
                   && !n.FieldByName("CGC_FORNECEDOR").IsNull()
                   && number("SELECT COUNT(*) FROM NORVA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                             {n.FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsFloat()}) > 0;
        }));
        key = nota().FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsFloat();
        detail->DBEdit_ChaveAcessoNFe->setEnabled(false);
    }

    TF_NotasEntradaDetalheItem& itemForm() { return *invoices::F_NotasEntradaDetalheItem; }

    // Two items the post checks accept: entry CFOP, ICMS situation without substitution or
    // reduction, an NCM of the "99" family.
    void arrangeItems()
    {
        const double cfop = number("SELECT MIN(N.CODIGO_NATUREZA_OPERACAO) FROM NORVA_MAT.NATUREZA_OPERACAO N "
                                   "JOIN NORVA_FIS.BASE_CREDITO_CFOP B ON B.CODIGO_NATUREZA_OPERACAO = N.CODIGO_NATUREZA_OPERACAO "
                                   "JOIN NORVA_FIS.TIPO_CREDITO_CFOP T ON T.CODIGO_NATUREZA_OPERACAO = N.CODIGO_NATUREZA_OPERACAO "
                                   "WHERE N.OPERACAO = 'E'");
        const double base = number("SELECT MIN(CODIGO_BASE_CREDITO) FROM NORVA_FIS.BASE_CREDITO_CFOP WHERE CODIGO_NATUREZA_OPERACAO = :1", {cfop});
        const double tipo = number("SELECT MIN(CODIGO_TIPO_CREDITO) FROM NORVA_FIS.TIPO_CREDITO_CFOP WHERE CODIGO_NATUREZA_OPERACAO = :1", {cfop});
        cst = scalar("SELECT MIN(CODIGO_SITUACAO_TRIBUTARIA) FROM NORVA_FIS.SITUACAO_TRIBUTARIA "
                                   "WHERE NVL(SUBSTITUICAO_TRIBUTARIA, 0) = 0 AND NVL(CODIGO_TIPO_REDUCAO, 0) = 0 "
                                   "AND NVL(DIFERIMENTO, 0) = 0 AND CODIGO_TIPO_TRIBUTACAO <> 1").toString();
        // A substitution situation outside the taxed kind, whose rate the ICMS check asks for.
        cstSt = "T60";
        if (number("SELECT COUNT(*) FROM NORVA_FIS.SITUACAO_TRIBUTARIA WHERE CODIGO_SITUACAO_TRIBUTARIA = 'T60'") == 0)
            exec("INSERT INTO NORVA_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, DESCRICAO, CODIGO_TIPO_TRIBUTACAO,"
                 " SUBSTITUICAO_TRIBUTARIA, CODIGO_TIPO_REDUCAO, DIFERIMENTO) VALUES ('T60', 'ST DE TESTE', 3, 1, 0, 0)");
        const QString ipi = scalar("SELECT MIN(CODIGO_SITUACAO_IPI) FROM NORVA_FIS.SITUACAO_TRIBUTARIA_IPI "
                                   "WHERE OPERACAO = 'E' AND CODIGO_TIPO_TRIBUTACAO <> 1").toString();
        const QString pis = scalar("SELECT MIN(CODIGO_SITUACAO_PIS_COFINS) FROM NORVA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS "
                                   "WHERE CODIGO_TIPO_TRIBUTACAO = 3 AND PERMITE_PESSOA_FISICA = 1").toString();
        exec("UPDATE NORVA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS SET OPERACAO = 'E' WHERE CODIGO_SITUACAO_PIS_COFINS = :1", {pis});
        ASSERT_GT(cfop, 0);
        ASSERT_FALSE(cst.isEmpty());
        exec("DELETE FROM NORVA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {key});
        exec("DELETE FROM NORVA_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {key});
        for (double seq : {900001.0, 900002.0})
            exec("INSERT INTO NORVA_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_NATUREZA_OPERACAO,"
                 " CODIGO_SITUACAO_TRIBUTARIA, SITUACAO_TRIBUTARIA_IPI, SITUACAO_TRIBUTARIA_PIS, NCM, QUANTIDADE_UND,"
                 " QUANTIDADE_CONVERSAO, VALOR_MERCADORIA, VALOR_TOTAL, BASE_CALCULO_ICMS, ICMS, VALOR_ICMS_NFE,"
                 " CODIGO_BASE_CREDITO, CODIGO_TIPO_CREDITO, VALOR_UNITARIO_ITEM, VALOR_UNITARIO, QUANTIDADE, VALOR_IPI,"
                 " VALOR_ICMS_ST, UTILIZACAO, ALIQUOTA_PERCENTUAL_PIS, ALIQUOTA_PERCENTUAL_COFINS, VALOR_PIS_NFE,"
                 " VALOR_COFINS_NFE)"
                 " VALUES (:1, :2, :3, :4, :5, :6, '99000000', 1, 1, 100, 100, 100, 12, 12, :7, :8, 100, 100, 1, 0, 0, 'C',"
                 " 0, 0, 0, 0)",
                 {seq, key, cfop, cst, ipi.isEmpty() ? data::Value() : data::Value(ipi),
                  pis.isEmpty() ? data::Value() : data::Value(pis), base, tipo});
    }
    double item(double seq, const char* column)
    {
        return number("SELECT " + std::string(column) + " FROM NORVA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = :1", {seq});
    }
    double itemTax(double seq, int tipo)
    {
        return number("SELECT VALOR_IMPOSTO FROM NORVA_MAT.TRIBUTACAO_ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = :1 "
                      "AND CODIGO_TIPO_IMPOSTO = :2", {seq, double(tipo)});
    }
    double taxRows()
    {
        return number("SELECT COUNT(*) FROM NORVA_MAT.TRIBUTACAO_ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {key});
    }
    double icmsSummary()
    {
        return number("SELECT SUM(IMPOSTO_CREDITADO) FROM NORVA_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1 "
                      "AND CODIGO_TIPO_IMPOSTO = 1", {key});
    }

    void open(const std::function<void(TF_NotasEntradaDetalhe&)>& act)
    {
        bool shown = false;
        dialogs.OnModal("F_NotasEntradaDetalhe", [&](ui::Form&) {
            shown = true;
            detail->DBEdit_ChaveAcessoNFe->setEnabled(false);
            act(*detail);
        });
        detail->AlteraRegistro(nota());
        ASSERT_TRUE(shown);
    }
    // Changes the current item in the item form, as its save button does.
    void changeItem(TF_NotasEntradaDetalhe& d, const std::function<void(data::Query&)>& change)
    {
        bool shown = false;
        dialogs.OnModal("F_NotasEntradaDetalheItem", [&](ui::Form&) {
            shown = true;
            change(d.Q_Item_Entrada);
            try {
                itemForm().B_Grava->Click();
            } catch (const data::Abort&) {
            } catch (const std::exception& e) {
                errors << QString::fromUtf8(e.what());
            }
        });
        try {
            d.b_modifica_item->Click();
        } catch (const data::Abort&) {
        } catch (const std::exception& e) {
            errors << QString::fromUtf8(e.what());
        }
        ASSERT_TRUE(shown);
    }
    bool post(data::Query& q)
    {
        try {
            q.Post();
            return true;
        } catch (const data::Abort&) {
            return false;
        }
    }

    double key = 0;
    QString cst, cstSt;
};

TEST_F(Items, TheItemFormShowsTheDetailsItem)
{
    open([&](TF_NotasEntradaDetalhe& d) {
        ASSERT_TRUE(d.Q_Item_Entrada.Active());
        ASSERT_FALSE(d.Q_Item_Entrada.IsEmpty());
        d.Q_Item_Entrada.Last();
        const double seq = d.Q_Item_Entrada.FieldByName("SEQUENCIAL_ITEM_ENTRADA").AsFloat();
        bool shown = false;
        dialogs.OnModal("F_NotasEntradaDetalheItem", [&](ui::Form&) {
            shown = true;
            EXPECT_EQ(itemForm().DBEdit1->Text().toDouble(), item(seq, "CODIGO_MATERIAL"));
            EXPECT_DOUBLE_EQ(itemForm().DBEdit11->Text().toDouble(), item(seq, "CODIGO_ALMOXARIFADO"));
            EXPECT_EQ(itemForm().Edit1->Text(),
                      scalar("SELECT CODIGO_MATERIAL_FORNECEDOR FROM NORVA_MAT.V_ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = :1", {seq}).toString());
            EXPECT_TRUE(itemForm().DBEdit1->ReadOnly());
            EXPECT_FALSE(itemForm().b_fornecedor->isEnabled());
        });
        d.b_modifica_item->Click();
        EXPECT_TRUE(shown);
        d.Cancela();
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

TEST_F(Items, AChangedItemIsWrittenAtOnceAndTheTaxesRegeneratedAndCommitted)
{
    arrangeItems();
    open([&](TF_NotasEntradaDetalhe& d) {
        ASSERT_TRUE(d.Q_Item_Entrada.Locate("SEQUENCIAL_ITEM_ENTRADA", {900002.0}));
        changeItem(d, [](data::Query& q) {
            q.Edit();
            q.FieldByName("VALOR_ICMS_NFE").SetAsFloat(30);
            q.FieldByName("VALOR_ICMS_ST").SetAsFloat(0);
        });
        EXPECT_FALSE(d.Q_Item_Entrada.UpdatesPending());
        EXPECT_FALSE(d.v_AlterouQuery);
        EXPECT_FALSE(d.v_ConfirmaAlteracao);
        d.Cancela();
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join("\n").toStdString();
    EXPECT_FALSE(db.InTransaction());
    EXPECT_DOUBLE_EQ(item(900002, "VALOR_ICMS_NFE"), 30);
    EXPECT_DOUBLE_EQ(item(900001, "VALOR_ICMS_NFE"), 12);
    // Each item's ICMS row and the invoice's summary follow the stored items.
    EXPECT_DOUBLE_EQ(itemTax(900002, 1), 30);
    EXPECT_DOUBLE_EQ(itemTax(900001, 1), 12);
    EXPECT_DOUBLE_EQ(icmsSummary(), 42);
}

TEST_F(Items, AConfirmedItemWithoutChangesRegeneratesNothing)
{
    arrangeItems();
    // Opening re-evaluates the tax situations, which zero the ICMS, deferral and IPI rate that
    // untaxed situations exclude:
    // an item already in line with its situation opens unchanged.
    exec("UPDATE NORVA_MAT.ITEM_ENTRADA SET ICMS = 0, VALOR_ICMS_NFE = 0, ICMS_DIFERIDO = 0, IPI = 0, VALOR_IPI_NFE = 0 WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {key});
    open([&](TF_NotasEntradaDetalhe& d) {
        changeItem(d, [](data::Query& q) { q.Edit(); });
        d.Cancela();
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    EXPECT_EQ(taxRows(), 0);
}

TEST_F(Items, AFailingRegenerationLeavesTheTaxRowsAsTheyWere)
{
    arrangeItems();
    exec("BEGIN NORVA_MAT.PKG_TRIBUTACAO_ENTRADA.GERA_TRIBUTACAO_ITEM(:1); END;", {key});
    ASSERT_EQ(taxRows(), 2);
    // The other item lost its ICMS situation: the package refuses the invoice.
    exec("UPDATE NORVA_MAT.ITEM_ENTRADA SET CODIGO_SITUACAO_TRIBUTARIA = NULL WHERE SEQUENCIAL_ITEM_ENTRADA = 900001");
    open([&](TF_NotasEntradaDetalhe& d) {
        ASSERT_TRUE(d.Q_Item_Entrada.Locate("SEQUENCIAL_ITEM_ENTRADA", {900002.0}));
        changeItem(d, [](data::Query& q) {
            q.Edit();
            q.FieldByName("VALOR_ICMS_NFE").SetAsFloat(30);
        });
        d.Cancela();
    });
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.front().contains("sem situação tributária de ICMS")) << errors.front().toStdString();
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(taxRows(), 2);
    EXPECT_DOUBLE_EQ(itemTax(900002, 1), 12);
    EXPECT_DOUBLE_EQ(icmsSummary(), 24);
}

}  // namespace

namespace {

// ---- the multi-row delete ---------------------------------------------------------------------

TEST_F(Items, DeletingSelectedRowsWritesAllOfThemOrNone)
{
    struct Case {
        const char* name;
        bool failOnSecond;
    };
    for (const Case& c : {Case{"failing write", true}, Case{"success", false}}) {
        SCOPED_TRACE(c.name);
        arrangeItems();
        errors.clear();
        // The second row's write fails through a function of its own.
        replaceRoutine("NORVA_MAT.TESTE_PODE_EXCLUIR", [fail = c.failOnSecond](data::RoutineCall& call) {
            if (fail && call.arg(0).toDouble() == 900002) data::DatabaseError::raise(20003, "não pode");
            call.result = data::Value(1.0);
        });
        open([&](TF_NotasEntradaDetalhe& d) {
            d.Upd_Item_Entrada.DeleteSQL.SetText(
                "DELETE FROM NORVA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = :OLD_SEQUENCIAL_ITEM_ENTRADA "
                "AND NORVA_MAT.TESTE_PODE_EXCLUIR(:OLD_SEQUENCIAL_ITEM_ENTRADA) = 1");
            d.B_SelecionarTodosClick(nullptr);
            ASSERT_EQ(d.DBGrid3->SelectedRows().size(), 2u);
            dialogs.Answer(ui::mrYes);
            try {
                d.b_exclui_itemClick(nullptr);
            } catch (const std::exception& e) {
                errors << QString::fromUtf8(e.what());
            }
            EXPECT_FALSE(d.Q_Item_Entrada.UpdatesPending());
            EXPECT_EQ(d.Q_Item_Entrada.RecordCount(), c.failOnSecond ? 2 : 0);
            d.Cancela();
        });
        EXPECT_TRUE(dialogs.Texts().contains("Deseja excluir todos os registros selecionados?"));
        EXPECT_EQ(errors.size(), c.failOnSecond ? 1 : 0);
        EXPECT_FALSE(db.InTransaction());
        EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {key}),
                  c.failOnSecond ? 2 : 0);
        dialogs.Clear();
    }
}

TEST_F(Items, OneSelectedRowUsesTheSingleRecordDelete)
{
    arrangeItems();
    open([&](TF_NotasEntradaDetalhe& d) {
        dialogs.Answer(ui::mrNo);
        d.b_exclui_itemClick(nullptr);
        d.Cancela();
    });
    ASSERT_FALSE(dialogs.Texts().isEmpty());
    EXPECT_EQ(dialogs.Texts().front(), "Deseja excluir registro?");
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {key}), 2);
}

// ---- checks before an item is posted ----------------------------------------------------------

struct PostCase {
    const char* name;
    std::function<void(Items&, data::Query&)> arrange;
    QString message;   // empty: the post goes through
};

TEST_F(Items, EachPostCheckRefusesWithItsMessage)
{
    const QString formato = "Quando ICMS ST Sem Aproveitamento de Crédito e for informado o valor de ICMS ST, é Obrigatório Informar o Formato!";
    const std::vector<PostCase> cases = {
        {"deferred ICMS of 100", [](Items&, data::Query& q) { q.FieldByName("ICMS_DIFERIDO").SetAsFloat(100); }, {}},
        {"deferred ICMS over 100", [](Items&, data::Query& q) { q.FieldByName("ICMS_DIFERIDO").SetAsFloat(100.01); },
         "Atenção! Porcentagem de ICMS Diferido não pode ser maior 100%. Por favor verifique!"},
        {"negative deferred ICMS", [](Items&, data::Query& q) { q.FieldByName("ICMS_DIFERIDO").SetAsFloat(-1); },
         "Atenção! Porcentagem de ICMS Diferido não pode ser Menor que 0(zero)%. Por favor verifique!"},
        {"substitution complete",
         [](Items& t, data::Query& q) {
             q.FieldByName("CODIGO_SITUACAO_TRIBUTARIA").SetAsString(t.cstSt);
             q.FieldByName("BASE_CALCULO_ICMS_ST").SetAsFloat(100);
             q.FieldByName("ALIQUOTA_ICMS_ST").SetAsFloat(18);
             q.FieldByName("VALOR_ICMS_ST").SetAsFloat(6);
         },
         {}},
        {"substitution without rate",
         [](Items& t, data::Query& q) {
             q.FieldByName("CODIGO_SITUACAO_TRIBUTARIA").SetAsString(t.cstSt);
             q.FieldByName("BASE_CALCULO_ICMS_ST").SetAsFloat(100);
             q.FieldByName("ALIQUOTA_ICMS_ST").SetAsFloat(0);
             q.FieldByName("VALOR_ICMS_ST").SetAsFloat(6);
         },
         "Informe Aliquota ICMS ST "},
        {"ST value without format", [](Items&, data::Query& q) { q.FieldByName("VALOR_ICMS_ST").SetAsFloat(6); }, formato},
        {"remittance note required", [](Items& t, data::Query&) { t.detail->vRealizaApontamentoRetornoNotaRemessa = 1; },
         "Operação não permitida! A Categoria Nota Entrada está configurada para Realizar apontamento de Retorno por Nota de Remessa, portanto, torna-se obrigatório o preenchimento da Nota Remessa!"},
        {"unknown NCM", [](Items&, data::Query& q) { q.FieldByName("NCM_ITEM").SetAsString("12345678"); },
         "NCM desconhecido! Favor informar um NCM que já esteja no cadastro de Classificação Fiscal!"},
    };
    arrangeItems();
    ASSERT_FALSE(cstSt.isEmpty());
    open([&](TF_NotasEntradaDetalhe& d) {
        for (const PostCase& c : cases) {
            SCOPED_TRACE(c.name);
            dialogs.Clear();
            d.vRealizaApontamentoRetornoNotaRemessa = 0;
            data::Query& q = d.Q_Item_Entrada;
            ASSERT_TRUE(q.Locate("SEQUENCIAL_ITEM_ENTRADA", {900001.0}));
            q.Edit();
            // Each case from the arranged item.
            q.FieldByName("CODIGO_SITUACAO_TRIBUTARIA").SetAsString(cst);
            q.FieldByName("NCM_ITEM").SetAsString("99000000");
            for (const char* f : {"ICMS_DIFERIDO", "BASE_CALCULO_ICMS_ST", "ALIQUOTA_ICMS_ST", "VALOR_ICMS_ST"})
                q.FieldByName(f).SetAsFloat(0);
            c.arrange(*this, q);
            const bool posted = post(q);
            EXPECT_EQ(posted, c.message.isEmpty());
            if (c.message.isEmpty()) {
                EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join("\n").toStdString();
            } else {
                EXPECT_EQ(dialogs.Texts(), QStringList{c.message});
            }
            if (c.message == formato) {
                EXPECT_EQ(itemForm().PageControl2->ActivePage(), itemForm().TabSheet4);
            }
            if (!posted) q.Cancel();
            EXPECT_FALSE(q.UpdatesPending());
        }
        d.Cancela();
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

TEST_F(Items, ARemittanceNoteIsClearedWhenTheCategoryDoesNotAskForIt)
{
    arrangeItems();
    const double saida = number("SELECT MIN(SEQUENCIAL_NOTA_SAIDA) FROM NORVA_MAT.NOTA_SAIDA");
    exec("UPDATE NORVA_MAT.ITEM_ENTRADA SET SEQUENCIAL_NOTA_SAIDA = :1 WHERE SEQUENCIAL_ITEM_ENTRADA = 900001", {saida});
    open([&](TF_NotasEntradaDetalhe& d) {
        d.vRealizaApontamentoRetornoNotaRemessa = 0;
        ASSERT_TRUE(d.Q_Item_Entrada.Locate("SEQUENCIAL_ITEM_ENTRADA", {900001.0}));
        d.Q_Item_Entrada.Edit();
        EXPECT_TRUE(post(d.Q_Item_Entrada));
        d.Cancela();
    });
    EXPECT_TRUE(scalar("SELECT SEQUENCIAL_NOTA_SAIDA FROM NORVA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = 900001").isNull());
}

}  // namespace

namespace {

TEST_F(Items, AnItemAddedByHandIsWrittenWithItsInvoiceAndDefaults)
{
    arrangeItems();
    const double before = number("SELECT COUNT(*) FROM NORVA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {key});
    open([&](TF_NotasEntradaDetalhe& d) {
        data::Query& q = d.Q_Item_Entrada;
        ASSERT_TRUE(q.Locate("SEQUENCIAL_ITEM_ENTRADA", {900001.0}));
        const char* copied[] = {"CODIGO_NATUREZA_OPERACAO", "CODIGO_SITUACAO_TRIBUTARIA", "SITUACAO_TRIBUTARIA_IPI",
                                "SITUACAO_TRIBUTARIA_PIS", "CODIGO_BASE_CREDITO", "CODIGO_TIPO_CREDITO", "NCM_ITEM"};
        std::vector<data::Value> values;
        for (const char* f : copied) values.push_back(q.FieldByName(f).value());
        q.Append();
        for (std::size_t i = 0; i < values.size(); ++i) q.FieldByName(copied[i]).setValue(values[i]);
        q.FieldByName("VALOR_TOTAL").SetAsFloat(55);
        EXPECT_TRUE(post(q));
        EXPECT_FALSE(q.UpdatesPending());
        d.Cancela();
    });
    EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join("\n").toStdString();
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {key}), before + 1);
    const double added = number("SELECT MAX(SEQUENCIAL_ITEM_ENTRADA) FROM NORVA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1 "
                                "AND VALOR_TOTAL = 55", {key});
    ASSERT_GT(added, 0);
    EXPECT_DOUBLE_EQ(item(added, "MOTREDADREM"), 9);
    EXPECT_TRUE(scalar("SELECT VALOR_ICMS_ST FROM NORVA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = :1", {added}).toDouble() == 0);
    EXPECT_FALSE(scalar("SELECT VALOR_ICMS_ST FROM NORVA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = :1", {added}).isNull());
}

}  // namespace

namespace {

TEST_F(Items, ASizeGridRowStartsEmptyForTheCurrentItem)
{
    open([&](TF_NotasEntradaDetalhe& d) {
        d.Q_Item_Entrada.Last();
        const double seq = d.Q_Item_Entrada.FieldByName("SEQUENCIAL_ITEM_ENTRADA").AsFloat();
        data::Query grade;
        grade.SQL.Add("SELECT * FROM NORVA_MAT.ITEM_ENTRADA_GRADE WHERE SEQUENCIAL_ITEM_ENTRADA = :seq");
        grade.ParamByName("seq").SetAsFloat(seq);
        grade.RequestLive = true;
        grade.AfterInsert = [&d](data::DataSet& ds) { d.Q_Item_Entrada_GradeAfterInsert(ds); };
        grade.Open();
        double ids[2] = {0, 0};
        for (double& id : ids) {
            grade.Append();
            id = grade.FieldByName("ID_ITEM_ENTRADA_GRADE").AsFloat();
            grade.Post();
        }
        EXPECT_GT(ids[0], 0);
        EXPECT_NE(ids[0], ids[1]);
        EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_MAT.ITEM_ENTRADA_GRADE WHERE SEQUENCIAL_ITEM_ENTRADA = :1 AND TIPO = 2 "
                         "AND T1 + T2 + T3 + T4 + T5 + T6 + T7 + T8 + T9 + T10 + QUANTIDADE + QUANTIDADE_TOTAL "
                         "+ QUANTIDADE_TOTAL_GERAL = 0", {seq}),
                  2);
        d.Cancela();
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

}  // namespace

namespace {

// The add action as a user runs it: the invoice is saved, the item form opens on a new row,
// its save computes the total and writes the row.
TEST_F(Items, AnItemAddedThroughTheItemFormIsWrittenWithItsTotal)
{
    arrangeItems();
    const char* copied[] = {"CODIGO_MATERIAL", "CODIGO_ALMOXARIFADO", "CODIGO_NATUREZA_OPERACAO",
                            "CODIGO_SITUACAO_TRIBUTARIA", "SITUACAO_TRIBUTARIA_IPI", "SITUACAO_TRIBUTARIA_PIS",
                            "CODIGO_BASE_CREDITO", "CODIGO_TIPO_CREDITO", "NCM_ITEM"};
    std::vector<data::Value> values;
    double added = 0;
    open([&](TF_NotasEntradaDetalhe& d) {
        data::Query& q = d.Q_Item_Entrada;
        ASSERT_TRUE(q.Locate("SEQUENCIAL_ITEM_ENTRADA", {900001.0}));
        for (const char* f : copied) values.push_back(q.FieldByName(f).value());
        bool shown = false;
        dialogs.OnModal("F_NotasEntradaDetalheItem", [&](ui::Form&) {
            shown = true;
            EXPECT_EQ(q.State(), data::DataSetState::Insert);
            for (std::size_t i = 0; i < values.size(); ++i) q.FieldByName(copied[i]).setValue(values[i]);
            q.FieldByName("QUANTIDADE_CONVERSAO").SetAsFloat(2);
            q.FieldByName("QUANTIDADE_UND").SetAsFloat(2);
            q.FieldByName("VALOR_UNITARIO_ITEM").SetAsFloat(20);
            q.FieldByName("VALOR_MERCADORIA").SetAsFloat(40);
            q.FieldByName("VALOR_IPI").SetAsFloat(2.5);
            added = q.FieldByName("SEQUENCIAL_ITEM_ENTRADA").AsFloat();
            itemForm().B_Grava->Click();
        });
        d.b_add_itemClick(nullptr);
        EXPECT_TRUE(shown);
        EXPECT_FALSE(q.UpdatesPending());
        d.Cancela();
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join("\n").toStdString();
    ASSERT_GT(added, 0);
    EXPECT_DOUBLE_EQ(item(added, "SEQUENCIAL_NOTA_ENTRADA"), key);
    EXPECT_DOUBLE_EQ(item(added, "VALOR_TOTAL"), 42.5);   // goods + IPI + ICMS ST
    EXPECT_DOUBLE_EQ(item(added, "QUANTIDADE"), 2);
    EXPECT_DOUBLE_EQ(item(added, "CODIGO_MATERIAL"), values[0].toDouble());
    EXPECT_FALSE(db.InTransaction());
}

}  // namespace

namespace {

// The item form's own tax edits feed the post checks: a taxed IPI needs its rate and value.
TEST_F(Items, ATaxedIpiIsCheckedAgainstTheItemFormsRateAndValue)
{
    arrangeItems();
    ASSERT_EQ(number("SELECT CODIGO_TIPO_TRIBUTACAO FROM NORVA_FIS.SITUACAO_TRIBUTARIA_IPI WHERE CODIGO_SITUACAO_IPI = '00'"), 1);
    open([&](TF_NotasEntradaDetalhe& d) {
        ASSERT_TRUE(d.Q_Item_Entrada.Locate("SEQUENCIAL_ITEM_ENTRADA", {900001.0}));
        auto ipi = [](double rate, double value) {
            return [rate, value](data::Query& q) {
                q.Edit();
                q.FieldByName("SITUACAO_TRIBUTARIA_IPI").SetAsString("00");
                q.FieldByName("IPI").SetAsFloat(rate);
                q.FieldByName("BASE_CALCULO_IPI").SetAsFloat(100);
                q.FieldByName("VALOR_IPI_NFE").SetAsFloat(value);
            };
        };
        changeItem(d, ipi(0, 0));
        // The refusal, then the close prompt of the form left with the change.
        EXPECT_EQ(dialogs.Texts().value(0), "A alíquota de IPI deve ser maior que zero. Por favor verifique!");
        EXPECT_TRUE(scalar("SELECT SITUACAO_TRIBUTARIA_IPI FROM NORVA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = 900001")
                        .toString() != "00");
        dialogs.Clear();
        changeItem(d, ipi(10, 10));
        EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join("\n").toStdString();
        d.Cancela();
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    EXPECT_DOUBLE_EQ(item(900001, "IPI"), 10);
    EXPECT_DOUBLE_EQ(itemTax(900001, 2), 10);
}

}  // namespace

namespace {

// What the item form's opening makes of the configuration, the country, the invoice's origin
// and the item's direct-application mark.
struct Opening {
    const char* name;
    std::function<void(Items&, TF_NotasEntradaDetalhe&)> arrange;
    std::function<void(TF_NotasEntradaDetalheItem&)> check;
};

TEST_F(Items, TheItemFormOpensByConfigurationCountryOriginAndDirectUse)
{
    arrangeItems();
    const double categoria = nota().FieldByName("SEQUENCIAL_CATEGORIA_ENTRADA").AsFloat();
    const std::vector<Opening> cases = {
        {"defaults",
         [](Items&, TF_NotasEntradaDetalhe&) {},
         [](TF_NotasEntradaDetalheItem& f) {
             EXPECT_TRUE(f.DBEdit1->isEnabled());
             EXPECT_TRUE(f.DBEdit1->ReadOnly());   // a changed item keeps its material
             EXPECT_EQ(f.FirstTabField, f.DBEdit13);
             EXPECT_TRUE(f.TabSheet3->TabVisible());
             EXPECT_FALSE(f.TabIVA->TabVisible());
             EXPECT_EQ(f.GroupBox2->height(), 166);
             EXPECT_TRUE(f.Panel1->isEnabled());
             EXPECT_TRUE(f.DBEdit13->ReadOnly());   // quantities are shown, not changed, here
             // the ICMS value is typed only while its liberation box is ticked
             EXPECT_EQ(f.DBEdit5->ReadOnly(), !f.chkLiberadoICMS->Checked());
         }},
        {"material locked by the size-grid purchase",
         [](Items& t, TF_NotasEntradaDetalhe&) { t.exec("UPDATE NORVA.CONFIG_NORVA SET COMPRA_GRADE = 1"); },
         [](TF_NotasEntradaDetalheItem& f) {
             EXPECT_FALSE(f.DBEdit1->isEnabled());
             EXPECT_FALSE(f.b_fornecedor->isEnabled());
             EXPECT_EQ(f.FirstTabField, f.DBEdit11);
         }},
        {"country 5860",
         [](Items& t, TF_NotasEntradaDetalhe&) {
             t.exec("UPDATE NORVA.CONFIG_NORVA SET CODIGO_PAIS_EMPRESA = 5860");
             t.list->Q_ConfigNorva.Close();
             t.list->Q_ConfigNorva.Open();
         },
         [](TF_NotasEntradaDetalheItem& f) {
             EXPECT_TRUE(f.TabIVA->TabVisible());
             for (auto* tab : {f.TabSheet3, f.TabSheet4, f.TabSheet5, f.TabSheet6, f.TabSheet7}) EXPECT_FALSE(tab->TabVisible());
             EXPECT_EQ(f.PageControl2->ActivePage(), f.TabIVA);
             EXPECT_FALSE(f.DBEdit6->isVisibleTo(&f));
             EXPECT_FALSE(f.cbIcms->isVisibleTo(&f));
             EXPECT_EQ(f.GroupBox2->height(), 45);
         }},
        {"return invoice",
         [](Items&, TF_NotasEntradaDetalhe& d) { d.MainTable->FieldByName("ORIGEM").SetAsString("R"); },
         [](TF_NotasEntradaDetalheItem& f) {
             EXPECT_FALSE(f.Panel1->isEnabled());
             EXPECT_FALSE(f.TabSheet1->isEnabled());
             EXPECT_FALSE(f.TabSheet2->isEnabled());
         }},
    };
    for (const Opening& c : cases) {
        SCOPED_TRACE(c.name);
        exec("UPDATE NORVA.CONFIG_NORVA SET COMPRA_GRADE = 0, CODIGO_PAIS_EMPRESA = 1058");
        list->Q_ConfigNorva.Close();
        list->Q_ConfigNorva.Open();
        open([&](TF_NotasEntradaDetalhe& d) {
            c.arrange(*this, d);
            bool shown = false;
            dialogs.OnModal("F_NotasEntradaDetalheItem", [&](ui::Form&) {
                shown = true;
                c.check(itemForm());
            });
            d.b_modifica_item->Click();
            EXPECT_TRUE(shown);
            d.Cancela();
        });
    }

    // Direct use shows the distribution tab; the next item without it hides the tab again,
    // even though the category asks for the tab.
    exec("UPDATE NORVA_MAT.CATEGORIA_NOTA_ENTRADA SET OBJETO_CUSTO_ITEM_NOTA_ENTRADA = 2 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :1",
         {categoria});
    exec("UPDATE NORVA_MAT.ITEM_ENTRADA SET APLICACAO_DIRETA = CASE SEQUENCIAL_ITEM_ENTRADA WHEN 900001 THEN 1 ELSE 0 END "
         "WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {key});
    open([&](TF_NotasEntradaDetalhe& d) {
        for (double seq : {900001.0, 900002.0}) {
            SCOPED_TRACE(seq);
            ASSERT_TRUE(d.Q_Item_Entrada.Locate("SEQUENCIAL_ITEM_ENTRADA", {seq}));
            dialogs.OnModal("F_NotasEntradaDetalheItem", [&](ui::Form&) {
                EXPECT_EQ(itemForm().CheckBox1->Checked(), seq == 900001.0);
                EXPECT_EQ(itemForm().TabSheet2->TabVisible(), seq == 900001.0);
            });
            d.b_modifica_item->Click();
        }
        d.Cancela();
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

}  // namespace
