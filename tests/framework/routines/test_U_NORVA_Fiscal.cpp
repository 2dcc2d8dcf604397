// Fiscal checks and lookups of the global library, against the in-memory ERP database,
// and the text scrambler with its key from the settings.

#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/ui/Application.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/ErpFixture.h"

#include "QStringPrinter.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <optional>

using namespace U_NORVA;
using platform::data::Abort;
using platform::data::ConversionError;
using platform::data::DataError;
using platform::data::Value;
using platform::ui::ScriptedDialogs;

namespace {

const QString kCrLf = "\r\n";
// A report of divergences is this heading, one line for each field that differs, indented by three
// spaces, and then kClosing. Every line but the closing one ends in CR LF. The length and check
// digit messages come back alone, without heading or closing.
const QString kHeading = "Divergencia entre Chave de Acesso e Informação Digitada na Nota: \r\n";
const QString kClosing = "Por Favor Corrija a Informação e Tente Novamente!";

// SP, August 2024, CNPJ 12345678000195, model 55, series 1, number 1234.
const QString kChave = "35240812345678000195550010000012341876543214";
// The same with series 890, issued by the tax authority.
const QString kChaveAvulsa = "35240812345678000195558900000012341876543213";
// PR, December 2023, a CPF issuer (12345678909), series 2, number 77.
const QString kChaveCpf = "41231200012345678909550020000000771876543211";
// Agrees with the "2408" (year and month) in kChave and kChaveAvulsa. The key holds no day, so the
// 15th and the time play no part in the comparison.
const QDateTime kEmissao(QDate(2024, 8, 15), QTime(10, 30));

// The 44 digits of kChave split into state 35, year and month 2408, issuer 12345678000195, model
// 55, series 001, number 000001234, one digit 1, code 87654321 and check digit 4. The check digit
// is modulo 11: weights 2 to 9 repeat from the right over the first 43 digits, the sum is 766, the
// remainder is 7, and 11 - 7 = 4. A fixture key changed anywhere needs its last digit worked out
// again, or the case stops at the check digit message.
TEST(ValidaChaveAcesso, Cases)
{
    // One call with the data typed on the invoice. An empty expected text means that the key is
    // accepted; the function reports divergences by returning text, not by throwing.
    struct Case {
        const char* name;
        QString chave;
        int uf;
        QString cnpj;
        QDateTime emissao;
        int modelo, serie, numero;
        QString alternativo;
        QString expected;
    };
    // Differs from kChave in both month (07 against 08) and year (23 against 24), so one value
    // triggers both messages or, in the case without a CNPJ, shows that neither is raised.
    const QDateTime outroMesAno(QDate(2023, 7, 1), QTime(0, 0));
    // The cases also fix the order of the checks: length, check digit, then the fields. With an
    // empty CNPJ the typed fields are not compared: the published key belongs to state 52 and
    // model 55, yet passes with zeros typed for both. The alternative issuer counts when the typed
    // one differs, and it then has to match the key itself. A CPF of 11 digits is padded with
    // zeros on the left to the 14 of the key.
    const Case cases[] = {
        {"43 digits", kChave.left(43), 35, "12345678000195", kEmissao, 55, 1, 1234, "",
         "Chave de Acesso deve possuir 44 dígitos\r\n"},
        {"45 digits", kChave + "1", 35, "12345678000195", kEmissao, 55, 1, 1234, "",
         "Chave de Acesso deve possuir 44 dígitos\r\n"},
        {"wrong check digit", kChave.left(43) + "5", 35, "12345678000195", kEmissao, 55, 1, 1234, "",
         "Chave de Acesso Inválida!\r\n"},
        {"check digit not a digit", kChave.left(43) + "X", 35, "12345678000195", kEmissao, 55, 1, 1234, "",
         "Chave de Acesso Inválida!\r\n"},
        {"published key, no CNPJ", "52060433009911002506550120000007800267301615", 0, "", kEmissao, 0, 0, 0, "", ""},
        {"no CNPJ: the month is not checked", kChave, 35, "", outroMesAno, 55, 1, 1234, "", ""},
        {"everything agrees", kChave, 35, "12345678000195", kEmissao, 55, 1, 1234, "", ""},
        {"CNPJ padded to 14", kChaveCpf, 41, "12345678909", QDateTime(QDate(2023, 12, 1), QTime()), 55, 2, 77, "", ""},
        {"model and number", kChave, 35, "12345678000195", kEmissao, 65, 1, 1235, "",
         kHeading + "   Modelo inválido\r\n   Número inválido\r\n" + kClosing},
        {"every divergence, in order", kChave, 41, "99999999000191", outroMesAno, 57, 2, 1, "",
         kHeading
             + "   Estado inválido\r\n   Mês Inválido\r\n   Ano Inválido\r\n   CNPJ/CPF inválido\r\n"
               "   Modelo inválido\r\n   Série inválida\r\n   Número inválido\r\n"
             + kClosing},
        {"other issuer, no alternative", kChave, 35, "99999999000191", kEmissao, 55, 1, 1234, "",
         kHeading + "   CNPJ/CPF inválido\r\n" + kClosing},
        {"other issuer, alternative is the key's", kChave, 35, "99999999000191", kEmissao, 55, 1, 1234,
         "12345678000195", ""},
        {"other issuer, alternative differs too", kChave, 35, "99999999000191", kEmissao, 55, 1, 1234,
         "11111111000191", kHeading + "   CNPJ/CPF inválido\r\n" + kClosing},
        {"issuer typed, alternative differs", kChave, 35, "12345678000195", kEmissao, 55, 1, 1234,
         "11111111000191", ""},
        {"series 890 is exempt", kChaveAvulsa, 35, "99999999000191", kEmissao, 55, 890, 1234, "", ""},
        {"series 890 still checks the rest", kChaveAvulsa, 35, "99999999000191", kEmissao, 55, 1, 1234, "",
         kHeading + "   Série inválida\r\n" + kClosing},
        {"only the month", kChave, 35, "12345678000195", QDateTime(QDate(2024, 9, 1), QTime()), 55, 1, 1234, "",
         kHeading + "   Mês Inválido\r\n" + kClosing},
        {"only the year", kChave, 35, "12345678000195", QDateTime(QDate(2025, 8, 1), QTime()), 55, 1, 1234, "",
         kHeading + "   Ano Inválido\r\n" + kClosing},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ValidaChaveAcesso(c.chave, c.uf, c.cnpj, c.emissao, c.modelo, c.serie, c.numero, c.alternativo),
                  c.expected)
            << c.name;
}

TEST(ValidaChaveAcesso, ANonDigitWhereANumberIsReadFails)
{
    QString chave = kChave;
    // Index 29 lies in the number field, which takes indexes 25 to 33, and held a 0. A letter
    // there must raise ConversionError, while a letter as check digit, in the table above, gives
    // the ordinary "Inválida" text. The call also leaves out the last argument, so it relies on
    // the default for the alternative issuer.
    chave[29] = 'A';
    EXPECT_THROW(ValidaChaveAcesso(chave, 35, "12345678000195", kEmissao, 55, 1, 1234), ConversionError);
}

// Adds scripted dialogs to the database fixture, so that a message shown by the library is
// recorded for the test to inspect instead of waiting for a user.
class Fiscal : public testsupport::ErpFixture {
protected:
    ScriptedDialogs dialogs;
    // Declared after dialogs because it is built from it: members are constructed in the order of
    // declaration and destroyed in reverse, so the scope ends before the object it refers to.
    platform::ui::DialogsScope scope{dialogs};
};

// What counts is whether a row exists for the pair of account and kind of charge, not the value of
// its HOMOLOGADO flag. The warning appears when the row is missing and the caller asked for it.
TEST_F(Fiscal, VerificaHomologacaoBoleto)
{
    exec("INSERT INTO NORVA_FIN.HOMOLOGACAO_BOLETO (ID_ESPECIE_COBRANCA, SEQUENCIAL_CONTA_CORRENTE, VERSAO_PATCH, "
         "HOMOLOGADO, CHAVE_BOLETO) VALUES (7, 100, '1.0', 0, 'k')");
    // Leaves HOMOLOGADO out, so the column is null for kind 8.
    exec("INSERT INTO NORVA_FIN.HOMOLOGACAO_BOLETO (ID_ESPECIE_COBRANCA, SEQUENCIAL_CONTA_CORRENTE) VALUES (8, 100)");
    struct Case {
        double conta, especie;
        bool avisa, expected;
    };
    // The two pairs without a row pass avisa as false, which is why no dialog may have been
    // recorded once the loop ends. The two pairs with a row pass true and must stay silent as
    // well.
    const Case cases[] = {
        {100, 7, true, true},    // a row whose flag is 0 still counts
        {100, 8, true, true},    // a null flag too
        {100, 9, false, false},
        {101, 7, false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VerificaHomologacaoBoleto("1234-5", c.avisa, c.conta, c.especie), c.expected) << c.conta << "/" << c.especie;
    EXPECT_TRUE(dialogs.Shown().empty());

    // The pair is missing and the warning is wanted: the function still returns false and shows
    // exactly one box. The kind of charge 42 is printed with five digits, as 00042.
    EXPECT_FALSE(VerificaHomologacaoBoleto("1234-5", true, 100, 42));
    ASSERT_EQ(dialogs.Shown().size(), 1u);
    const auto& box = dialogs.Shown().front();
    EXPECT_EQ(box.kind, ScriptedDialogs::Kind::Box);
    EXPECT_EQ(box.caption, ".:: Advertência ::.");
    // The low four bits of the flags hold the button set; the mask drops the icon and other bits,
    // which this check leaves open.
    EXPECT_EQ(box.buttons & 0xF, platform::ui::MB_OK);
    EXPECT_EQ(box.text, QString("ATENÇÃO: Não está homologada a impressão de boleto para a conta 1234-5, espécie de cobrança "
                                 "00042  e não será possível a emissão do boleto, por favor, contacte o administrador do sistema!"));
}

// A row with the flag set is necessary but not enough. The code must also have three characters
// and a fitting ending: 020, 61 and 0AB all have a flagged row and still give false, while 161
// fails because no row exists for it.
TEST_F(Fiscal, TributacaoMonofasica)
{
    exec("INSERT INTO NORVA_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, DESCRICAO, TRIBUTACAO_MONOFASICA) "
         "VALUES ('061', 'mono', 1)");
    exec("INSERT INTO NORVA_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, DESCRICAO, TRIBUTACAO_MONOFASICA) "
         "VALUES ('015', 'mono', 1)");
    exec("INSERT INTO NORVA_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, DESCRICAO, TRIBUTACAO_MONOFASICA) "
         "VALUES ('002', 'mono', 1)");
    exec("INSERT INTO NORVA_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, DESCRICAO, TRIBUTACAO_MONOFASICA) "
         "VALUES ('053', 'null flag', NULL)");
    exec("INSERT INTO NORVA_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, DESCRICAO, TRIBUTACAO_MONOFASICA) "
         "VALUES ('020', 'mono, other ending', 1)");
    exec("INSERT INTO NORVA_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, DESCRICAO, TRIBUTACAO_MONOFASICA) "
         "VALUES ('61', 'two characters', 1)");
    exec("INSERT INTO NORVA_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, DESCRICAO, TRIBUTACAO_MONOFASICA) "
         "VALUES ('0AB', 'not a number', 1)");
    const std::pair<const char*, bool> cases[] = {
        {"061", true}, {"015", true}, {"002", true}, {"161", false}, {"053", false},
        {"020", false}, {"61", false}, {"0AB", false}, {"", false},
    };
    for (const auto& [cst, expected] : cases) EXPECT_EQ(TributacaoMonofasica(cst), expected) << cst;
}

// Two materials with one product each. Material 500 and its product share the unit L, so the chain
// from material to product to ANP code to rate is complete; for material 501 (M3 against L) it
// breaks at the product, although a rate exists for its ANP code.
class Produtos : public Fiscal {
protected:
    Produtos()
    {
        exec("INSERT INTO NORVA_MAT.MATERIAL (CODIGO_MATERIAL, NOME_MATERIAL, CODIGO_UNIDADE_MEDIDA) VALUES (500, 'Diesel', 'L')");
        exec("INSERT INTO NORVA_MAT.MATERIAL (CODIGO_MATERIAL, NOME_MATERIAL, CODIGO_UNIDADE_MEDIDA) VALUES (501, 'Gasolina', 'M3')");
        exec("INSERT INTO NORVA_FIS.CLASSIFICACAO_FISCAL (ID_CLASSIFICACAO_FISCAL, CODIGO_NCM, DESCRICAO, UNIDADE_TRIBUTAVEL) "
             "VALUES (1, '27101921', 'Diesel', 'LT')");
        exec("INSERT INTO NORVA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO_FATURAMENTO, "
             "CODIGO_UNIDADE_MEDIDA, ID_CLASSIFICACAO_FISCAL, CODIGO_MATERIAL, CODIGO_PRODUTO_ANP, INDICE_MISTURA) "
             "VALUES (10, 1, 'Diesel S10', 'L', 1, 500, 820101034, 0.14)");
        // Its unit differs from the material's: not the material's product.
        exec("INSERT INTO NORVA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO_FATURAMENTO, "
             "CODIGO_UNIDADE_MEDIDA, ID_CLASSIFICACAO_FISCAL, CODIGO_MATERIAL, CODIGO_PRODUTO_ANP, INDICE_MISTURA) "
             "VALUES (11, 2, 'Gasolina', 'L', NULL, 501, 320102001, 0.27)");
        // These inserts name no columns, so the values depend on the table's column order: ANP
        // code, rate, start, end. The three rows for 820101034 cover time without gap or overlap:
        // 0.94 up to the end of 2023, 1.12 during 2024 and 1.25 from 2025 on. A null start or end
        // leaves that side open.
        exec("INSERT INTO NORVA_FIS.COMBUSTIVEIS_TRIB_MONOFASIC VALUES (820101034, 1.12, "
             "TO_DATE('01/01/2024','DD/MM/YYYY'), TO_DATE('31/12/2024','DD/MM/YYYY'))");
        exec("INSERT INTO NORVA_FIS.COMBUSTIVEIS_TRIB_MONOFASIC VALUES (820101034, 1.25, "
             "TO_DATE('01/01/2025','DD/MM/YYYY'), NULL)");
        exec("INSERT INTO NORVA_FIS.COMBUSTIVEIS_TRIB_MONOFASIC VALUES (820101034, 0.94, "
             "NULL, TO_DATE('31/12/2023','DD/MM/YYYY'))");
        // Open on both sides, so the zeros expected for material 501 cannot be put down to a date
        // outside the validity.
        exec("INSERT INTO NORVA_FIS.COMBUSTIVEIS_TRIB_MONOFASIC VALUES (320102001, 1.47, NULL, NULL)");
    }
};

TEST_F(Produtos, RetornaUnidadeTributavel)
{
    // The unit comes from the fiscal classification (LT), not from the product or the material,
    // which both have L.
    EXPECT_EQ(RetornaUnidadeTributavel(10), "LT");
    EXPECT_EQ(RetornaUnidadeTributavel(11), "");   // no classification
    EXPECT_EQ(RetornaUnidadeTributavel(99), "");   // no product
}

TEST_F(Produtos, RetornaAdRemCombustivelByValidityOnTheEntryDay)
{
    struct Case {
        double material;
        QDateTime entrada;
        double adRem, indice;
    };
    // The end date is stored as midnight, so 31/12/2024 at 23:59 lies after it when the time is
    // compared too. The case expects 1.12, which means that the validity is judged by whole days.
    const Case cases[] = {
        {500, QDateTime(QDate(2024, 6, 1), QTime(9, 0)), 1.12, 0.14},
        {500, QDateTime(QDate(2024, 12, 31), QTime(23, 59)), 1.12, 0.14},   // the last day, late
        {500, QDateTime(QDate(2024, 1, 1), QTime(0, 0)), 1.12, 0.14},
        {500, QDateTime(QDate(2026, 3, 1), QTime(8, 0)), 1.25, 0.14},       // open end
        {500, QDateTime(QDate(2020, 3, 1), QTime(8, 0)), 0.94, 0.14},       // open start
        {501, QDateTime(QDate(2024, 6, 1), QTime(9, 0)), 0, 0},             // unit differs
        {999, QDateTime(QDate(2024, 6, 1), QTime(9, 0)), 0, 0},
    };
    for (const auto& c : cases) {
        // Start values that no case expects: the zeros for 501 and 999 prove that the function
        // writes both outputs even when it finds nothing.
        double adRem = -1, indice = -1;
        RetornaAdRemCombustivel(adRem, indice, c.material, c.entrada);
        EXPECT_DOUBLE_EQ(adRem, c.adRem) << c.material << " " << c.entrada.toString().toStdString();
        EXPECT_DOUBLE_EQ(indice, c.indice) << c.material << " " << c.entrada.toString().toStdString();
    }
}

TEST_F(Produtos, ProdutoTributacaoMonofasicaAsksThePackage)
{
    exec("INSERT INTO NORVA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO_FATURAMENTO) VALUES (12, 3, 'Oleo')");
    // Uses the package routine as the fixture supplies it: product 10 has an ANP code and gives 1,
    // product 12 was inserted without one and gives 0.
    EXPECT_EQ(ProdutoTributacaoMonofasica("E", 10), 1);
    EXPECT_EQ(ProdutoTributacaoMonofasica("E", 12), 0);

    std::vector<Value> args;
    // Replaces the routine to see what reaches it. The answer 2 is neither of the earlier results,
    // so it shows that the number is passed on and not reduced to 0 or 1.
    replaceRoutine("NORVA_VEN.PKG_PRODUTO_ORIGEM_COMBUSTIVEL.PRODUTO_TRIBUTACAO_MONOFASICA",
                   [&](platform::data::RoutineCall& c) {
                       args = c.args;
                       c.result = Value(2.0);
                   });
    EXPECT_EQ(ProdutoTributacaoMonofasica("S", 12), 2);
    ASSERT_EQ(args.size(), 2u);
    // The package takes the product first and the letter second, the reverse of the C++ function's
    // parameters.
    EXPECT_DOUBLE_EQ(args[0].toDouble(), 12);
    EXPECT_EQ(args[1].toString(), "S");
}

TEST_F(Fiscal, RetornaRegiaoCliente)
{
    exec("INSERT INTO NORVA_MAT.ESTADO (UF, NOME, CODIGO_REGIAO_UF) VALUES ('PR', 'Paraná', 'S')");
    exec("INSERT INTO NORVA_MAT.ESTADO (UF, NOME, CODIGO_REGIAO_UF) VALUES ('SP', 'São Paulo', NULL)");
    exec("INSERT INTO NORVA_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, UF) VALUES (1, 'A', 'PR')");
    exec("INSERT INTO NORVA_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, UF) VALUES (2, 'B', 'SP')");
    exec("INSERT INTO NORVA_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, UF) VALUES (3, 'C', 'MT')");
    exec("INSERT INTO NORVA_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, UF) VALUES (4, 'D', NULL)");
    exec("INSERT INTO NORVA_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, UF) VALUES (5, 'E', '  ')");
    // Every gap on the way gives an empty text: 2 has a state without a region, 3 a state that is
    // not in the table, 4 a null state, 5 a blank one, and 99 is no client at all.
    const std::pair<double, const char*> cases[] = {{1, "S"}, {2, ""}, {3, ""}, {4, ""}, {5, ""}, {99, ""}};
    for (const auto& [cliente, expected] : cases) EXPECT_EQ(RetornaRegiaoCliente(cliente), expected) << cliente;

    // Without a state the states are not read at all.
    exec("DROP TABLE NORVA_MAT.ESTADO");
    EXPECT_EQ(RetornaRegiaoCliente(4), "");
    EXPECT_EQ(RetornaRegiaoCliente(99), "");
    EXPECT_THROW(RetornaRegiaoCliente(1), DataError);
}

TEST_F(Fiscal, RegistryLookups)
{
    exec("INSERT INTO NORVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, ID_PAIS, RAMO_ATIVIDADE) VALUES (1, 'X', 1, 'FRIG')");
    exec("INSERT INTO NORVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, ID_PAIS, RAMO_ATIVIDADE) VALUES (2, 'Y', 1, NULL)");
    EXPECT_EQ(RetornaRamoAtividade(1), "FRIG");
    EXPECT_EQ(RetornaRamoAtividade(2), "");
    EXPECT_EQ(RetornaRamoAtividade(3), "");

    exec("INSERT INTO NORVA_VEN.ENTIDADE (ID_ENTIDADE, NOME, ATIVA) VALUES (1, 'A', 1)");
    exec("INSERT INTO NORVA_VEN.ENTIDADE (ID_ENTIDADE, NOME, ATIVA) VALUES (2, 'B', 0)");
    exec("INSERT INTO NORVA_VEN.ENTIDADE (ID_ENTIDADE, NOME, ATIVA) VALUES (3, 'C', NULL)");
    // Null in ATIVA and a missing entity both count as inactive, so a caller cannot tell them from
    // an explicit 0.
    const std::pair<double, int> cases[] = {{1, 1}, {2, 0}, {3, 0}, {4, 0}};
    for (const auto& [id, expected] : cases) EXPECT_EQ(EntidadeAtiva(id), expected) << id;
}

TEST_F(Fiscal, VerificaLiberacaoVencimentoPassesThePackagesAnswerOn)
{
    std::vector<Value> args;
    int answer = 1;
    // The lambda captures answer by reference, so setting it to 0 further down changes the result
    // of the second call without replacing the routine again.
    replaceRoutine("NORVA_FIN.PKG_TITULO_PAGAR.LIBERACAOVENCIMENTOPAGAR", [&](platform::data::RoutineCall& c) {
        args = c.args;
        c.result = Value(double(answer));
    });
    const QDateTime vencimento(QDate(2024, 10, 5), QTime(14, 30));
    EXPECT_EQ(VerificaLiberacaoVencimento("NF-123/1", "MARIA", 3, 450, vencimento), 1);
    ASSERT_EQ(args.size(), 5u);
    // The package expects the two numbers first, then the document, the user and the date, while
    // the C++ function takes the two texts first. Swapped arguments of the same type would go
    // unnoticed without these distinct values.
    EXPECT_DOUBLE_EQ(args[0].toDouble(), 3);
    EXPECT_DOUBLE_EQ(args[1].toDouble(), 450);
    EXPECT_EQ(args[2].toString(), "NF-123/1");
    EXPECT_EQ(args[3].toString(), "MARIA");
    EXPECT_DOUBLE_EQ(args[4].toDouble(), Value(vencimento).toDouble());   // with its time
    answer = 0;
    EXPECT_EQ(VerificaLiberacaoVencimento("NF-123/1", "MARIA", 3, 450, vencimento), 0);
}

TEST_F(Fiscal, IntegracaoConfigurada)
{
    exec("INSERT INTO NORVA_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL) VALUES (1, 'Integracao Logistica XPTO', 'https://xpto.example/api')");
    exec("INSERT INTO NORVA_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL) VALUES (2, 'Frete Sem Url', NULL)");
    exec("INSERT INTO NORVA_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, NOME_RECURSO) VALUES (1, 1, 'Pedidos')");
    exec("INSERT INTO NORVA_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, NOME_RECURSO) VALUES (2, 2, 'Pedidos')");
    struct Case {
        const char* api;
        const char* recurso;
        bool expected;
    };
    // The API name is matched on a part of it and without regard to case: "logistica" is found
    // inside "Integracao Logistica XPTO". The resource also ignores case and must belong to that
    // API, and the API needs a URL. A quote in the name is treated as text, so that case gives
    // false and not an SQL error.
    const Case cases[] = {
        {"logistica", "PEDIDOS", true}, {"XPTO", "pedidos", true}, {"outra", "Pedidos", false},
        {"logistica", "Notas", false},  {"frete", "Pedidos", false},  // no URL
        {"Logistica'--", "Pedidos", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IntegracaoConfigurada(c.api, c.recurso), c.expected) << c.api << "/" << c.recurso;
}

TEST_F(Fiscal, VerificaPermissaoFaturarCTe)
{
    const QString warning = "O seu Usuário não tem Permissão para Manifestar um CTe (Cadastro de Funcionário aba "
                            "\"Permissões\" sub-aba \"CTe\". Por Favor Verifique!";
    exec("INSERT INTO NORVA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, USERNAME, CTE_PERMITIR_FATURAR) VALUES (1, 'A', 'ANA', 0)");
    exec("INSERT INTO NORVA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, USERNAME, CTE_PERMITIR_FATURAR) VALUES (2, 'B', 'BIA', NULL)");
    exec("INSERT INTO NORVA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, USERNAME, CTE_PERMITIR_FATURAR) VALUES (3, 'C', 'CAIO', 1)");
    struct Case {
        const char* user;
        bool allowed;
    };
    // A null flag allows, an explicit 0 refuses, and a user without an employee row (DUDA) is
    // refused too. Null and a missing row therefore have opposite results.
    const Case cases[] = {{"ANA", false}, {"BIA", true}, {"CAIO", true}, {"DUDA", false}};
    for (const auto& c : cases) {
        // The recorder is shared by all the users in the loop; without clearing it, BIA's check
        // for no dialogs would still find ANA's warning.
        dialogs.Clear();
        conn->setUserName(c.user, 5);
        if (c.allowed) {
            EXPECT_NO_THROW(VerificaPermissaoFaturarCTe()) << c.user;
            EXPECT_TRUE(dialogs.Shown().empty()) << c.user;
        } else {
            // A refusal shows the warning first and then throws Abort, which stops the caller's
            // operation; an allowed user passes without either.
            EXPECT_THROW(VerificaPermissaoFaturarCTe(), Abort) << c.user;
            ASSERT_EQ(dialogs.Shown().size(), 1u) << c.user;
            EXPECT_EQ(dialogs.Shown().front().text, warning);
            EXPECT_EQ(dialogs.Shown().front().type, platform::ui::MsgDlgType::Warning);
        }
    }
}

// ---- the scrambler ----

class EnvScope {
public:
    EnvScope(const char* name, std::optional<QByteArray> value) : name_(name)
    {
        // Stays without a value when the variable was not set, so that the destructor removes it
        // again instead of leaving it set but empty, which is a different state.
        if (qEnvironmentVariableIsSet(name)) saved_ = qgetenv(name);
        if (value) qputenv(name, *value);
        else qunsetenv(name);
    }
    ~EnvScope()
    {
        if (saved_) qputenv(name_, *saved_);
        else qunsetenv(name_);
    }

private:
    // Keeps the pointer, not a copy, so the name must outlive the scope; the tests pass string
    // literals.
    const char* name_;
    std::optional<QByteArray> saved_;
};

// A key of the shape the module uses, for the tests only.
const QByteArray kTestKey = "Q7X2M9KD4PZR8B3WN6TJ5YV1HC0LFGSqxa#$%&*+-=?@wz";

TEST(CriptografaTexto, UnscramblesKnownTexts)
{
    EnvScope key("NORVA_SCRAMBLE_KEY", QByteArray("K"));
    struct Case {
        const char* chave;
        const char* scrambled;
        QString plain;
    };
    // The values fit this rule: each byte is XORed with the next key character and the previous
    // scrambled byte is subtracted, modulo 255. For "101A" under K (4B), 1A xor 4B = 51, and 51 -
    // 10 = 41, the letter A. The caller's key goes before the one from the settings, so "ab" gives
    // abK, repeated over the eight letters of "Senha123". Accented letters count as one byte each,
    // by their Latin-1 code.
    const Case cases[] = {
        {"", "101A", "A"},
        {"ab", "FF32F52FF63A203304", "Senha123"},   // key longer than one pass, first byte 255
        {"", "00ACDB00", QString::fromUtf8("ção")},
        {"", "00", ""},                              // what "E" gives for an empty text
        {"ab", "ff32f52ff63a203304", "Senha123"},   // lower-case digits read alike
    };
    for (const auto& c : cases) EXPECT_EQ(CriptografaTexto("D", c.scrambled, c.chave), c.plain) << c.scrambled;
}

TEST(CriptografaTexto, RoundTripOfEveryCodeFromOneTo254)
{
    EnvScope key("NORVA_SCRAMBLE_KEY", kTestKey);
    QString all;
    // 0 and 255 are left out because they are the same number modulo 255 and could not be told
    // apart after unscrambling; the test of refused input covers both.
    for (int code = 1; code <= 254; ++code) all += QChar(code);
    // The runs of 200 and 100 equal characters are longer than the key, so it has to repeat, and
    // they use the highest and the lowest code allowed.
    const QString texts[] = {all, "", "a", "senha do banco", QString(200, QChar(254)), QString(100, QChar(1))};
    for (const QString& text : texts) {
        for (const char* chave : {"", "extra"}) {
            const QString scrambled = CriptografaTexto("E", text, chave);
            // Two hex digits for the first byte and two for each character: the empty text gives 2
            // digits, and the text with all 254 codes gives 510.
            EXPECT_EQ(scrambled.size(), 2 + 2 * text.size());
            EXPECT_TRUE(QRegularExpression("^[0-9A-F]*$").match(scrambled).hasMatch()) << scrambled.toStdString();
            EXPECT_EQ(CriptografaTexto("D", scrambled, chave), text) << text.left(20).toStdString();
        }
    }
    // The key is part of it: another one does not give the text back.
    const QString scrambled = CriptografaTexto("E", "segredo", "");
    EXPECT_NE(CriptografaTexto("D", scrambled, "x"), "segredo");
}

TEST(CriptografaTexto, TheFirstByteIsRandom)
{
    EnvScope key("NORVA_SCRAMBLE_KEY", kTestKey);
    // Text and key are the same in every round, so differing results can only come from the first
    // byte. The check asks for at least two distinct results in twenty, as single repeats are to
    // be expected from a random byte.
    QSet<QString> results;
    for (int i = 0; i < 20; ++i) {
        const QString s = CriptografaTexto("E", "mesmo texto", "");
        EXPECT_EQ(CriptografaTexto("D", s, ""), "mesmo texto");
        results.insert(s);
    }
    EXPECT_GT(results.size(), 1);
}

TEST(CriptografaTexto, RefusesWhatItCannotTurnBack)
{
    EnvScope key("NORVA_SCRAMBLE_KEY", kTestKey);
    struct Case {
        const char* modo;
        QString texto;
    };
    // For "E", a character outside 1 to 254 is refused, such as the euro sign (20AC in hex). For
    // "D", the text needs at least the first byte, an even number of digits and nothing but hex
    // digits. The cases with a space and a plus sign have an even length, so they catch a number
    // parser that tolerates such characters.
    const Case cases[] = {
        {"E", QString(QChar(0))},       {"E", QString(QChar(255))}, {"E", QString::fromUtf8("€")},
        {"D", ""},                      {"D", "1"},                 {"D", "ZZ01"},
        {"D", "01ZZ"},                  {"D", "01A"},               {"D", "0 1A"},
        {"D", "+1A2"},                  {"D", "01ABC"},
    };
    for (const auto& c : cases)
        EXPECT_THROW(CriptografaTexto(c.modo, c.texto, ""), ConversionError) << c.modo << " " << c.texto.toStdString();
}

TEST(CriptografaTexto, OtherModesGiveEmptyTextEvenWithoutAKey)
{
    // Neither source can supply a key here, so an empty result without an exception shows that the
    // mode is decided before the key is looked up. Modes are case-sensitive: "e" and "d" do
    // nothing.
    EnvScope key("NORVA_SCRAMBLE_KEY", std::nullopt);
    EnvScope file("NORVA_SETTINGS_FILE", QByteArray("/nonexistent/norva.ini"));
    for (const char* modo : {"e", "d", "", "X", "ED"}) EXPECT_EQ(CriptografaTexto(modo, "abc", ""), "") << modo;
}

TEST(CriptografaTexto, TheKeyComesFromTheSettings)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString ini = dir.filePath("norva.ini");
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Security]\nScrambleKey=Z\n");
    }
    EnvScope key("NORVA_SCRAMBLE_KEY", std::nullopt);
    EnvScope file("NORVA_SETTINGS_FILE", ini.toLocal8Bit());

    // "101A" is "A" under the key K; under the file's key Z it reads as "0".
    QFile::setPermissions(ini, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Under Z (5A), 1A xor 5A = 40, and 40 - 10 = 30, the character 0. The two keys give different
    // texts for one input, so the result tells which source was used.
    EXPECT_EQ(CriptografaTexto("D", "101A", ""), "0");
    {
        // Ends with its block and removes the variable again; were it still set, the permission
        // check below would get its key from the environment and never reach the file.
        EnvScope env("NORVA_SCRAMBLE_KEY", QByteArray("K"));   // the environment comes first
        EXPECT_EQ(CriptografaTexto("D", "101A", ""), "A");
    }

    // A file others can read gives no key, and the error does not show it.
    QFile::setPermissions(ini, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    // A try block instead of EXPECT_THROW, since the message has to be checked as well as the
    // type.
    try {
        CriptografaTexto("D", "101A", "");
        ADD_FAILURE() << "a key was read from a file others can read";
    } catch (const DataError& e) {
        EXPECT_TRUE(e.message().contains("pode ser lido por outros usuários")) << e.what();
    }
}

TEST(CriptografaTexto, WithoutAKeyNothingIsScrambled)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EnvScope key("NORVA_SCRAMBLE_KEY", std::nullopt);
    // The name lies inside a new, empty directory, so the file is certain to be missing.
    EnvScope file("NORVA_SETTINGS_FILE", dir.filePath("missing.ini").toLocal8Bit());
    for (const char* modo : {"E", "D"}) {
        try {
            CriptografaTexto(modo, "101A", "");
            ADD_FAILURE() << modo << " ran without a key";
        } catch (const DataError& e) {
            EXPECT_TRUE(e.message().contains("não está configurada")) << e.what();
        }
    }
    // Nor with a key that is not printable ASCII.
    EnvScope bad("NORVA_SCRAMBLE_KEY", QByteArray("chave\tcom tab"));
    EXPECT_THROW(CriptografaTexto("E", "abc", ""), DataError);
}

}  // namespace
