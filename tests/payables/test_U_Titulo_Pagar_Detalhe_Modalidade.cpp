// The payment-modality form of a title: PIX keys, the rules of a row before it is posted, and
// the arrangement of each bank's tab for its payment forms.
#include "ModalidadeFixture.h"

#include "support/ui_grab.h"

#include "payables/U_Titulo_Pagar_Detalhe_Modalidade.h"

#include "platform/ui/LayoutCheck.h"

#include "framework/U_NORVA.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLineEdit>

#include <cstring>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

using namespace titulotest;
using payables::TF_Titulo_Pagar_Detalhe;
using payables::TF_Titulo_Pagar_Detalhe_Modalidade;
using payables::VerificaChavePix;

namespace {

// The source is UTF-8 and the expected texts carry accents, so a literal has to be decoded as
// UTF-8 before it is compared with what the form shows. A null pointer gives an empty string here,
// but the tables pass a null expected key just for refused cases, which do not read it.
QString L(const char* s) { return QString::fromUtf8(s); }

// Zero-based positions of the key types, the same order as the buttons of the form's key-type
// group. The row stores the position plus one in two digits: button 2, the CPF/CNPJ type, writes
// "03" to TIPO_CHAVE. Passing the stored code to VerificaChavePix instead of the position would
// check the key as the next type.
constexpr int kTelefone = 0, kEmail = 1, kCpfCnpj = 2, kAleatoria = 3, kDadosBancarios = 4;

}  // namespace

// Runs VerificaChavePix over a table of keys and compares both the verdict and the cleaned key it
// returns, then checks the refusal texts and the two helpers that govern the edit: the room
// LimiteChavePix gives and the single keys AceitaTeclaChavePix lets through. Pasted punctuation is
// accepted as long as it can be stripped, while the stored form has one spelling for each key.
TEST(ChavePix, EachTypeAsTheCentralBankWritesIt)
{
    // One key with its outcome. guardada is the normalised key, so it differs from chave where
    // blanks, masks or upper case are removed; for a refused key it stays nullptr, as there is
    // nothing to store.
    struct Caso {
        const char* nome;
        int tipo;
        const char* chave;
        bool valida;
        const char* guardada;   // as stored, when valid
    };
    // The CPF 529.982.247-25 is sound by modulo 11: the weighted sum of its first nine digits is
    // 295, remainder 9, giving 2, and the next sum is 347, remainder 6, giving 5. Ending it in 26
    // breaks just the second digit. A phone is +55, an area code and nine digits, so 11987654321
    // becomes +5511987654321. The cases with a second line or a character before or after prove
    // that the whole text is matched and not a part of it.
    const Caso casos[] = {
        {"phone with country", kTelefone, "+5511987654321", true, "+5511987654321"},
        {"phone typed with brackets, blanks and dash", kTelefone, " +55 (11) 98765-4321 ", true, "+5511987654321"},
        {"phone without country takes Brazil's", kTelefone, "11987654321", true, "+5511987654321"},
        {"phone abroad is no key", kTelefone, "+14155552671", false, nullptr},
        {"phone with area code 99", kTelefone, "+5599987654321", true, "+5599987654321"},
        {"phone with area code 23, not in use", kTelefone, "+5523987654321", false, nullptr},
        {"phone with area code 29, not in use", kTelefone, "+5529987654321", false, nullptr},
        {"phone with area code 52, not in use", kTelefone, "+5552987654321", false, nullptr},
        {"phone with area code 78, not in use", kTelefone, "+5578987654321", false, nullptr},
        {"Brazilian mobile with ten digits", kTelefone, "+551198765432", false, nullptr},
        {"Brazilian landline is no key", kTelefone, "+551133334444", false, nullptr},
        {"phone area code with 0", kTelefone, "+5501987654321", false, nullptr},
        {"phone too long", kTelefone, "+55119876543210", false, nullptr},
        {"phone with letters", kTelefone, "+5511ABC654321", false, nullptr},
        {"e-mail in upper case", kEmail, "Fulano.Silva@Empresa.com.br", true, "fulano.silva@empresa.com.br"},
        {"e-mail with blanks around", kEmail, "  pix@norva.com  ", true, "pix@norva.com"},
        {"e-mail with a second line", kEmail, "pix@norva.com\nx@y.com", false, nullptr},
        {"e-mail without @", kEmail, "fulano.empresa.com", false, nullptr},
        {"e-mail with a blank inside", kEmail, "fulano silva@empresa.com", false, nullptr},
        {"e-mail without domain", kEmail, "fulano@", false, nullptr},
        {"e-mail of 78 characters", kEmail, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa@empresa.c", false, nullptr},
        {"CPF digits only", kCpfCnpj, "52998224725", true, "52998224725"},
        {"CPF with its mask", kCpfCnpj, "529.982.247-25", true, "52998224725"},
        {"CNPJ with its mask", kCpfCnpj, "11.222.333/0001-81", true, "11222333000181"},
        {"CPF with a wrong check digit", kCpfCnpj, "52998224726", false, nullptr},
        {"CNPJ with a wrong check digit", kCpfCnpj, "11222333000182", false, nullptr},
        {"12 digits", kCpfCnpj, "529982247251", false, nullptr},
        {"CPF with a letter", kCpfCnpj, "5299822472A", false, nullptr},
        {"random key", kAleatoria, "123e4567-e89b-12d3-a456-426614174000", true, "123e4567-e89b-12d3-a456-426614174000"},
        {"random key in upper case", kAleatoria, "123E4567-E89B-12D3-A456-426614174000", true,
         "123e4567-e89b-12d3-a456-426614174000"},
        {"random key with blanks around", kAleatoria, " 123e4567-e89b-12d3-a456-426614174000 ", true,
         "123e4567-e89b-12d3-a456-426614174000"},
        {"random key with a character after", kAleatoria, "123e4567-e89b-12d3-a456-426614174000a", false, nullptr},
        {"random key with a character before", kAleatoria, "a123e4567-e89b-12d3-a456-426614174000", false, nullptr},
        {"random key with a second line", kAleatoria, "123e4567-e89b-12d3-a456-426614174000\n123e4567-e89b-12d3-a456-426614174000",
         false, nullptr},
        {"random key without dashes", kAleatoria, "123e4567e89b12d3a456426614174000", false, nullptr},
        {"random key not hexadecimal", kAleatoria, "123e4567-e89b-12d3-a456-42661417400g", false, nullptr},
        {"bank data are only upper-cased", kDadosBancarios, "ag 1234 cc 56789", true, "AG 1234 CC 56789"},
        {"an empty key passes every type", kCpfCnpj, "   ", true, ""},
    };
    // Each case is independent, as the check takes the type and the text and touches no form or
    // database. The case name is attached to every expectation, since a failing line number alone
    // would not tell which key of the table went wrong.
    for (const Caso& c : casos) {
        // An empty key counts as valid and comes back empty: three blanks typed as a CPF give
        // Valida with Chave "". Whether a key must be present is therefore decided elsewhere, by
        // the rules that run when the row is posted.
        const payables::TChavePix r = VerificaChavePix(c.tipo, L(c.chave));
        EXPECT_EQ(r.Valida, c.valida) << c.nome;
        // The stored key is compared just for accepted cases, because guardada is nullptr
        // otherwise. For a refused one it is enough here that some message came back, since the
        // form has to have something to tell the user; the exact words are pinned below.
        if (c.valida) EXPECT_EQ(r.Chave, L(c.guardada)) << c.nome;
        else EXPECT_FALSE(r.Mensagem.isEmpty()) << c.nome;
    }
    // The refusals say what is wrong in the words of the form.
    EXPECT_EQ(VerificaChavePix(kEmail, "x").Mensagem, L("O padrão do Tipo Chave E-mail está incorreto\nFavor verificar."));
    // Three digits can be neither kind of document, so the message speaks of the length. An
    // 11-digit key with a wrong check digit gets another text when the row is posted, "CPF da
    // Chave PIX inválido!", so the length has to be judged before the digits.
    EXPECT_EQ(VerificaChavePix(kCpfCnpj, "123").Mensagem, L("Tipo Chave CPF/CNPJ precisa conter 11 ou 14 caracteres!\nFavor verificar."));
    // Room for a pasted CNPJ or phone with its punctuation, cleaned when the key is left.
    EXPECT_GE(payables::LimiteChavePix(kCpfCnpj), int(strlen("11.222.333/0001-81")));
    // The limit must hold the punctuated text and not just the cleaned key: the phone written this
    // way takes 19 characters against 14 once stored. A limit set to the stored length would cut a
    // pasted number before the exit handler could clean it.
    EXPECT_GE(payables::LimiteChavePix(kTelefone), int(strlen("+55 (11) 98765-4321")));
    // The limit of an e-mail is exact, not a lower bound: the table above refuses an address named
    // as having 78 characters, one more than fits here.
    EXPECT_EQ(payables::LimiteChavePix(kEmail), 77);
    // A type outside the list, such as -1, still gets a usable limit instead of zero, so the edit
    // keeps some room while no key type is selected.
    EXPECT_EQ(payables::LimiteChavePix(-1), 40);
    // Filtering single keys is stricter than checking the whole text. A dot is refused when typed
    // into a CPF, although a pasted CPF with dots is accepted and cleaned afterwards.
    EXPECT_TRUE(payables::AceitaTeclaChavePix(kTelefone, '7'));
    EXPECT_FALSE(payables::AceitaTeclaChavePix(kTelefone, 'a'));
    EXPECT_FALSE(payables::AceitaTeclaChavePix(kCpfCnpj, '.'));
    // Character 8 is the backspace. It has to pass the digit filter, or the user could type a
    // document but not correct it.
    EXPECT_TRUE(payables::AceitaTeclaChavePix(kCpfCnpj, QChar(8)));
    EXPECT_TRUE(payables::AceitaTeclaChavePix(kEmail, '@'));
}

// Checks the CRC routine by itself first and then VerificaBRCode, which compares the last four
// hexadecimal digits of a code with the CRC of what stands before them. With the routine pinned to
// a known value, a failure in the table points to how the code is cut up and not to the
// arithmetic.
TEST(ChavePix, ABRCodeIsTakenOnlyWhenItsCrcAgrees)
{
    // The central bank's example of a static BR code (CRC 1D3D) and the CRC's own check value.
    const QString exemplo = "00020126580014br.gov.bcb.pix0136123e4567-e12b-12d1-a456-4266554400005204000053039865802BR5913Fulano de "
                            "Tal6008BRASILIA62070503***63041D3D";
    // 0x29B1 is the well-known check value of CRC-16 with polynomial 0x1021 and start value 0xFFFF
    // over the text 123456789. The same polynomial started from zero gives another result, so this
    // line pins the start value as well.
    EXPECT_EQ(payables::Crc16BRCode("123456789"), 0x29B1);
    // valido means that VerificaBRCode returns an empty text: the function answers with the
    // refusal message and not with a flag, so an empty answer is the acceptance.
    struct Caso {
        const char* nome;
        QString codigo;
        bool valido;
    };
    // The changed character stands at index 40, inside the key that begins at index 32, and one
    // character replaces another, so the length fields of the code still agree and the CRC has to
    // catch it. Cutting the last 8 characters removes the entire CRC field: its tag 63, its length
    // 04 and the four digits. Upper-casing alters the bytes the CRC covers, while lower case in
    // the four CRC digits themselves is tolerated.
    const Caso casos[] = {
        {"the example", exemplo, true},
        {"its CRC in lower case", exemplo.left(exemplo.size() - 4) + "1d3d", true},
        {"empty", QString(), true},
        {"upper-cased", exemplo.toUpper(), false},
        {"a key digit changed", QString(exemplo).replace(40, 1, "5"), false},
        {"a wrong CRC", exemplo.left(exemplo.size() - 1) + "E", false},
        {"without its CRC", exemplo.left(exemplo.size() - 8), false},
        {"CRC not hexadecimal", exemplo.left(exemplo.size() - 4) + "1D3G", false},
        {"not a BR code", "pix@norva.com", false},
    };
    // An empty code is accepted like a sound one. The demand that a QR code be present belongs to
    // the rules of the payment form, which refuse a row of modality 47 without it.
    for (const Caso& c : casos) EXPECT_EQ(payables::VerificaBRCode(c.codigo).isEmpty(), c.valido) << c.nome;
}

namespace {

// The rows of the record-rule table: what is typed into a new row, and the refusal expected
// ("" when the row is posted).
struct Regra {
    const char* nome;
    // Runs between Insert and Post, on a row that already holds the defaults of a new one: code
    // 01, account type 1 and the open value of the title. A rule therefore sets just the fields
    // that matter to it and relies on the rest.
    std::function<void(data::Query&)> preenche;
    const char* recusa;
};

}  // namespace

// Inserting a row gives it defaults worked out from the title and from the rows already there. The
// test reads them straight after Insert, before anything is typed or posted, so they must come
// from the insertion itself.
TEST_F(Modalidade, ANewRowStartsWithWhatTheOtherRowsDoNotCover)
{
    // The earlier row of 40 goes into the table before the title is opened, so that it is among
    // the rows loaded with the detail. It names no bank and no payment form, which shows that its
    // value counts whatever else it holds.
    exec("INSERT INTO NORVA_FIN.TITULO_PAGAR_MODALIDADE (ID_TITULO_PAGAR_MODALIDADE, SEQUENCIAL_TITULO_PAGAR, VALOR) VALUES (900, :1, 40)",
         {data::Value(chave)});
    // The work is done inside the callback because the detail form and its datasets are reached
    // through the reference it hands over. What must hold in the database afterwards is checked
    // outside, once the call has returned.
    noDetalhe([&](TF_Titulo_Pagar_Detalhe& d) {
        data::Query& m = d.Q_Titulo_Modalidade;
        const double atualizado = f("VALOR_ATUALIZADO").AsFloat();
        m.Insert();
        EXPECT_EQ(m.FieldByName("MODALIDADE_PAGAMENTO").AsString(), "01");
        EXPECT_EQ(m.FieldByName("DESCRICAO_MODALIDADE").AsString(), L("Crédito Conta Corrente"));
        // The default is the updated value of the title less what the other rows pay. For a title
        // worth 100 with a row of 40, the new one would start with 60. The comparison leaves a
        // small tolerance because it subtracts doubles.
        EXPECT_NEAR(m.FieldByName("VALOR").AsFloat(), atualizado - 40, 1e-6);
        EXPECT_DOUBLE_EQ(m.FieldByName("CODIGO_INDICE").AsFloat(), 1);
        EXPECT_EQ(m.FieldByName("TIPO_CONTA").AsString(), "1");
        // The row has its key as soon as it is inserted, not when it is saved, so code that runs
        // before the save can already refer to it.
        EXPECT_GT(m.FieldByName("ID_TITULO_PAGAR_MODALIDADE").AsFloat(), 0);
        EXPECT_DOUBLE_EQ(m.FieldByName("SEQUENCIAL_TITULO_PAGAR").AsFloat(), chave);
    });
    // Reports what was gathered in the fixture's list of errors while the form ran. An error met
    // inside an event handler need not reach the test as an exception, so an empty list is
    // demanded apart from the expectations above.
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// Runs each rule of the table on a fresh row of the same dataset: insert, fill, post, then compare
// the message shown and the state the dataset is left in. The rows are thrown away one by one,
// because a new row takes its value from what the others leave open, and a leftover would change
// the next case.
TEST_F(Modalidade, TheRulesOfARowBeforeItIsPosted)
{
    auto campo = [](data::Query& m, const char* n) -> data::Field& { return m.FieldByName(n); };
    // Builds a filler for a complete PIX row of bank 237, so that the key is the one thing that
    // varies between cases. The inner lambda captures by copy because it is stored in the table
    // and runs long after this call has ended; captured by reference, the two text pointers would
    // refer to parameters that no longer exist.
    auto pixBradesco = [&](const char* tipo, const char* chaveTexto) {
        return [=](data::Query& m) {
            campo(m, "CODIGO_BANCO_MODALIDADE").SetAsFloat(237);
            campo(m, "MODALIDADE_PAGAMENTO").SetAsString("45");
            campo(m, "TIPO_CHAVE").SetAsString(tipo);
            campo(m, "CHAVE_PIX").SetAsString(chaveTexto);
            campo(m, "FINALIDADE_DOC").SetAsString("01");
        };
    };
    // Each entry breaks a single rule while the fields that other rules need are filled, because
    // the checks stop at the first refusal. The first entry shows the base line: a new row with
    // nothing added is turned away for want of a bank, which is why the entries after it set one.
    const Regra regras[] = {
        {"a row without bank", [](data::Query&) {}, "É necessário informar o Banco! "},
        {"a Bradesco PIX e-mail key is stored in upper case", pixBradesco("02", "pix@norva.com"), ""},
        {"a Bradesco PIX e-mail key without @", pixBradesco("02", "pix.norva.com"), "O padrão do Tipo Chave E-mail está incorreto\nFavor verificar."},
        {"a Bradesco PIX CPF key of 12 digits", pixBradesco("03", "529982247251"),
         "Tipo Chave CPF/CNPJ precisa conter 11 ou 14 caracteres!\nFavor verificar."},
        {"a Bradesco PIX CPF key with a wrong digit", pixBradesco("03", "52998224726"), "CPF da Chave PIX inválido!\nFavor verificar."},
        {"a Bradesco PIX phone key that is a landline", pixBradesco("01", "+551133334444"),
         "O padrão do Tipo Chave Telefone está incorreto\nFavor verificar."},
        {"a Bradesco PIX random key that is no key", pixBradesco("04", "abc"), "O padrão do Tipo Chave Aleatória está incorreto\nFavor verificar."},
        {"a key type without key", pixBradesco("02", ""), "O tipo de chave está marcado, necessário informar a chave pix."},
        {"a Bradesco PIX row without service type",
         [=](data::Query& m) {
             // The key is a sound random one and the account type comes from the defaults, so the
             // cleared service type is the single field left open. The message still names the
             // four mandatory fields together; it does not say which one is empty.
             pixBradesco("04", "123e4567-e89b-12d3-a456-426614174000")(m);
             campo(m, "FINALIDADE_DOC").Clear();
         },
         "Os Campos: Tipo de Chave, Chave Pix, Tipo de Conta e Tipo de serviço são obrigatórios para a modalidade 45.\nFavor Verificar!"},
        {"an Itau PIX QR code row without QR code",
         [=](data::Query& m) {
             // The service type is filled, which leaves the QR code as the empty field. Modality
             // 47 asks for another set of fields than 45, and its message names that set.
             campo(m, "CODIGO_BANCO_MODALIDADE").SetAsFloat(341);
             campo(m, "MODALIDADE_PAGAMENTO").SetAsString("47");
             campo(m, "FINALIDADE_DOC").SetAsString("20");
         },
         "Os Campos: Pix QR-CODE e Tipo de serviço são obrigatórios para a modalidade 47.\nFavor Verificar!"},
        {"a favoured person with a wrong CPF",
         [=](data::Query& m) {
             // Naming a favoured person makes the document check apply. The digits 529.982.247-35
             // differ from the sound 529.982.247-25 in the first check digit, so the refusal comes
             // from the arithmetic and not from the length or the mask.
             campo(m, "CODIGO_BANCO_MODALIDADE").SetAsFloat(1);
             campo(m, "RAZAO_SOCIAL_FAVORECIDO").SetAsString("FULANO");
             campo(m, "TIPO_PESSOA_FAVORECIDO").SetAsString("F");
             campo(m, "CNPJ_CPF_FAVORECIDO").SetAsString("529.982.247-35");
         },
         "CPF do Favorecido inválido !"},
        {"a favoured person with a right CPF in its mask",
         [=](data::Query& m) {
             // The same document with its right digits passes while still punctuated, so the rule
             // has to strip the mask before it computes the check digits.
             campo(m, "CODIGO_BANCO_MODALIDADE").SetAsFloat(1);
             campo(m, "RAZAO_SOCIAL_FAVORECIDO").SetAsString("FULANO");
             campo(m, "TIPO_PESSOA_FAVORECIDO").SetAsString("F");
             campo(m, "CNPJ_CPF_FAVORECIDO").SetAsString("529.982.247-25");
         },
         ""},
        {"a favoured company with a wrong CNPJ",
         [=](data::Query& m) {
             // Person type J selects the CNPJ arithmetic and its own message. 11222333000182 is
             // the sound 11222333000181 with the last digit raised by one.
             campo(m, "CODIGO_BANCO_MODALIDADE").SetAsFloat(756);
             campo(m, "RAZAO_SOCIAL_FAVORECIDO").SetAsString("EMPRESA");
             campo(m, "TIPO_PESSOA_FAVORECIDO").SetAsString("J");
             campo(m, "CNPJ_CPF_FAVORECIDO").SetAsString("11222333000182");
         },
         "CNPJ do Favorecido inválido !"},
        {"a Banco do Brasil tax row is never checked",
         [=](data::Query& m) {
             // A document of three digits gets through on code 16 of bank 1. The exemption goes by
             // the payment form and not by how wrong the document is.
             campo(m, "CODIGO_BANCO_MODALIDADE").SetAsFloat(1);
             campo(m, "MODALIDADE_PAGAMENTO").SetAsString("16");
             campo(m, "RAZAO_SOCIAL_FAVORECIDO").SetAsString("FULANO");
             campo(m, "TIPO_PESSOA_FAVORECIDO").SetAsString("F");
             campo(m, "CNPJ_CPF_FAVORECIDO").SetAsString("123");
         },
         ""},
        {"more than the title's net value",
         [=](data::Query& m) {
             // VALOR already holds all that is open, so adding one cent is the smallest excess
             // possible. A rule that rounded too coarsely, or compared with a wide tolerance,
             // would let this row through.
             campo(m, "CODIGO_BANCO_MODALIDADE").SetAsFloat(1);
             campo(m, "VALOR").SetAsFloat(campo(m, "VALOR").AsFloat() + 0.01);
         },
         "O valor a pagar não pode ser maior que o valor do título!"},
        {"a boleto for another value than the title's",
         [=](data::Query& m) {
             // VALOR_DOCUMENTO is the amount read from the boleto. Filling it is what starts the
             // comparison with the title; the other entries leave it empty and are not measured
             // against it.
             campo(m, "CODIGO_BANCO_MODALIDADE").SetAsFloat(1);
             campo(m, "VALOR_DOCUMENTO").SetAsFloat(1.23);
         },
         "Atenção! O valor aberto do título é diferente do valor contido na linha digitável do Boleto. Verifique!"},
        {"a Santander boleto skips the boleto value check",
         [=](data::Query& m) {
             // The same differing amount as in the entry before, with just the supplier's bank
             // added. Bank 33 on the supplier's side is what lifts the check, while the paying
             // bank is still 1.
             campo(m, "CODIGO_BANCO_MODALIDADE").SetAsFloat(1);
             campo(m, "CODIGO_BANCO_FORNECEDOR").SetAsFloat(33);
             campo(m, "VALOR_DOCUMENTO").SetAsFloat(1.23);
         },
         ""},
        {"HSBC code 03 inside HSBC",
         [=](data::Query& m) {
             // Codes 03 and 01 of bank 399 mirror each other: 03 demands another bank on the
             // supplier's side and 01 demands the same one. The next entry leaves the code alone
             // because a new row already carries 01.
             campo(m, "CODIGO_BANCO_MODALIDADE").SetAsFloat(399);
             campo(m, "MODALIDADE_PAGAMENTO").SetAsString("03");
             campo(m, "FINALIDADE_DOC").SetAsString("22");
             campo(m, "CODIGO_BANCO_FORNECEDOR").SetAsFloat(399);
         },
         "Atenção! Esta modalidade de pagamento só é permitida entre contas de bancos diferentes"},
        {"HSBC code 01 to another bank",
         [=](data::Query& m) {
             campo(m, "CODIGO_BANCO_MODALIDADE").SetAsFloat(399);
             campo(m, "FINALIDADE_DOC").SetAsString("22");
             campo(m, "CODIGO_BANCO_FORNECEDOR").SetAsFloat(237);
         },
         "Atenção! Esta modalidade de pagamento só é permitida entre contas do mesmo banco"},
        {"Unibanco code 02 to another bank",
         [=](data::Query& m) {
             // Code 02 of bank 409 demands that the supplier's account be in the same bank, so any
             // other supplier bank, here 237, is refused with a text that names the bank expected.
             campo(m, "CODIGO_BANCO_MODALIDADE").SetAsFloat(409);
             campo(m, "MODALIDADE_PAGAMENTO").SetAsString("02");
             campo(m, "CODIGO_BANCO_FORNECEDOR").SetAsFloat(237);
         },
         "Atenção! Esta modalidade de pagamento só é permitida entre contas do banco 409-Unibanco!."},
        {"a Bradesco third-party boleto with a dotted account",
         [=](data::Query& m) {
             // The paying bank is 1 here, while the supplier's bank is 237. The punctuation rule
             // therefore looks at the bank that receives, and its message quotes the account as
             // typed.
             campo(m, "CODIGO_BANCO_MODALIDADE").SetAsFloat(1);
             campo(m, "MODALIDADE_PAGAMENTO").SetAsString("31");
             campo(m, "CODIGO_BANCO_FORNECEDOR").SetAsFloat(237);
             campo(m, "CONTA_CORRENTE_FORNECEDOR").SetAsString("12.345");
         },
         "Atenção! A Conta Corrente informada(12.345) possui caracteres especiais. Verifique o cadastro de Entidades!"},
        {"a Sicoob bar-code payment without bar code",
         [=](data::Query& m) {
             // No other field is needed to reach this rule: code 11 of bank 756 with an empty bar
             // code is refused by itself.
             campo(m, "CODIGO_BANCO_MODALIDADE").SetAsFloat(756);
             campo(m, "MODALIDADE_PAGAMENTO").SetAsString("11");
         },
         "Atenção! É obrigatório o preenchimento do código de barras. Por favor verique."},
    };
    noDetalhe([&](TF_Titulo_Pagar_Detalhe& d) {
        data::Query& m = d.Q_Titulo_Modalidade;
        for (const Regra& r : regras) {
            // The message boxes of the whole test gather in one list, so its length before the
            // case marks where this case's own boxes begin.
            const int antes = dialogs.Texts().size();
            m.Insert();
            r.preenche(m);
            const QString esperado = L(r.recusa);
            if (esperado.isEmpty()) {
                // A row expected to pass must post without an exception and without any message.
                // The boxes shown since the mark are added to the failure text, because an abort
                // by itself carries no reason.
                EXPECT_NO_THROW(m.Post()) << r.nome << ": " << dialogs.Texts().mid(antes).join("|").toStdString();
                EXPECT_EQ(dialogs.Texts().size(), antes) << r.nome;
            } else {
                // A refusal shows its message and then aborts the post. The dataset has to stay in
                // Insert, so that the user still has what was typed and can correct it.
                EXPECT_THROW(m.Post(), data::Abort) << r.nome;
                EXPECT_EQ(m.State(), data::DataSetState::Insert) << r.nome;
                // Reads the first box of this case. value() gives an empty string when the list is
                // shorter than expected, so a rule that stays silent fails the comparison instead
                // of ending the run with an index error.
                EXPECT_EQ(dialogs.Texts().value(antes), esperado) << r.nome;
            }
            // A refused row is still being inserted and must be cancelled before another can
            // start, while an accepted one is already back in Browse. CancelUpdates then drops the
            // posted row that waits in the cache; if it stayed, the next new row would find the
            // title's value used up.
            if (m.State() != data::DataSetState::Browse) m.Cancel();
            m.CancelUpdates();
        }
        // Stored as the central bank writes it, the account type in two digits.
        m.Insert();
        // Posts the accepted PIX row once more, this time keeping it long enough to read what the
        // post made of its fields.
        pixBradesco("02", "pix@norva.com")(m);
        m.Post();
        EXPECT_EQ(campo(m, "CHAVE_PIX").AsString(), "pix@norva.com");
        // The row was inserted with account type "1" and the post pads it to "01". Queries that
        // look for a stored PIX row must therefore search for the two-digit form.
        EXPECT_EQ(campo(m, "TIPO_CONTA").AsString(), "01");
        EXPECT_DOUBLE_EQ(campo(m, "CODIGO_BANCO").AsFloat(), 0) << "the Bradesco bank of a boleto only for CNAB 240 rows";
    });
    // The posts above stayed in the dataset's cache. linhas() is checked after the detail has
    // closed, so it also shows that leaving the title does not write them.
    EXPECT_EQ(linhas(), 0) << "a post alone writes nothing";
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// Every bank of the form, each with the codes on both sides of its rules: whether a wrong
// favoured CPF refuses the row, whether a bar code survives the post, whether the INSS
// reference does (Santander keeps bar codes only on 11, 30 and 31; Sicoob the reference on 16).
TEST_F(Modalidade, EachBankChecksItsRowsByItsOwnRules)
{
    // One payment form of one bank with the three outcomes to expect. finalidade matters to bank
    // 399, whose code 03 stands twice in the table: with 01 the document is checked, with 22 it is
    // not. The other cases leave it empty.
    struct Caso {
        double banco;
        const char* codigo;
        const char* finalidade;
        bool documentoConferido;
        bool guardaCodigoBarras;
        bool guardaReferencia;
    };
    // Read a line as bank, code, service type, then document checked, bar code kept, reference
    // kept. For {33, "01"} that means no check of the document, a bar code emptied by the post and
    // a reference left alone. For {756, "01"} the document is checked and the bar code stays, but
    // the reference is emptied.
    const Caso casos[] = {
        {1, "01", "", true, true, true},     {1, "11", "", false, true, true},    {1, "18", "", false, true, true},
        {1, "19", "", true, true, true},     {1, "21", "", false, true, true},    {1, "25", "", true, true, true},
        {33, "01", "", false, false, true},  {33, "11", "", false, true, true},   {33, "30", "", false, true, true},
        {33, "31", "", false, true, true},   {33, "16", "", false, false, true},  {41, "01", "", false, true, true},
        {237, "01", "", true, true, true},   {237, "16", "", true, true, true},   {275, "15", "", true, true, true},
        {275, "16", "", false, true, true},  {275, "20", "", true, true, true},  {275, "27", "", false, true, true},
        {275, "28", "", true, true, true},   {341, "01", "", true, true, true},   {341, "19", "", false, true, true},
        {341, "20", "", true, true, true},   {341, "22", "", false, true, true},  {341, "23", "", true, true, true},
        {341, "25", "", false, true, true},  {341, "26", "", true, true, true},   {341, "28", "", false, true, true},
        {356, "01", "", false, true, true},  {399, "03", "01", true, true, true}, {399, "03", "22", false, true, true},
        {409, "01", "", true, true, true},   {409, "05", "", false, true, true},  {409, "07", "", false, true, true},
        {409, "08", "", true, true, true},   {422, "01", "", false, true, true},  {637, "01", "", false, true, true},
        {745, "071", "", false, true, true}, {756, "01", "", true, true, false},  {756, "16", "", true, true, true},
        {756, "17", "", true, true, false},
    };
    const QString recusa = L("CPF do Favorecido inválido !");
    noDetalhe([&](TF_Titulo_Pagar_Detalhe& d) {
        data::Query& m = d.Q_Titulo_Modalidade;
        for (const Caso& c : casos) {
            // Each case runs with a wrong CPF and with a right one. The right one must post for
            // every code, which shows that a refusal in the other run comes from the document and
            // not from some other field of the row.
            for (const bool cpfValido : {false, true}) {
                const std::string nome = std::to_string(int(c.banco)) + " " + c.codigo + " " + c.finalidade + (cpfValido ? " right" : " wrong");
                const int antes = dialogs.Texts().size();
                m.Insert();
                m.FieldByName("CODIGO_BANCO_MODALIDADE").SetAsFloat(c.banco);
                m.FieldByName("MODALIDADE_PAGAMENTO").SetAsString(c.codigo);
                m.FieldByName("FINALIDADE_DOC").SetAsString(c.finalidade);
                // Another bank than the paying one passes HSBC's and Unibanco's own-bank forms.
                m.FieldByName("CODIGO_BANCO_FORNECEDOR").SetAsFloat(104);
                m.FieldByName("RAZAO_SOCIAL_FAVORECIDO").SetAsString("FULANO");
                m.FieldByName("TIPO_PESSOA_FAVORECIDO").SetAsString("F");
                // The two documents differ in one digit, the first check digit: 2 in the sound CPF
                // and 3 in the other. Length and characters are the same, so just the arithmetic
                // can tell them apart.
                m.FieldByName("CNPJ_CPF_FAVORECIDO").SetAsString(cpfValido ? "52998224725" : "52998224735");
                // These values are there to be kept or emptied by the post and need not be sound
                // codes. That 12345 passes shows that posting a row does not validate the bar
                // code; that is done when the edit is left.
                m.FieldByName("CODIGO_BARRA_BOLETO").SetAsString("12345");
                m.FieldByName("DATA_VENCIMENTO_BOLETO").SetAsDateTime(QDateTime(QDate(2026, 12, 1), QTime()));
                m.FieldByName("DATA_PAGAMENTO_BOLETO").SetAsDateTime(QDateTime(QDate(2026, 12, 1), QTime()));
                m.FieldByName("NUMERO_REFERENCIA_TRIBUTO").SetAsString("777");
                // A refusal is expected just where the code checks documents and the CPF is wrong.
                // In the other combinations the row must post, and then the two fields can be
                // examined, because the rules that empty them act during the post.
                if (c.documentoConferido && !cpfValido) {
                    EXPECT_THROW(m.Post(), data::Abort) << nome;
                    EXPECT_EQ(dialogs.Texts().value(antes), recusa) << nome;
                } else {
                    EXPECT_NO_THROW(m.Post()) << nome << ": " << dialogs.Texts().mid(antes).join("|").toStdString();
                    EXPECT_EQ(dialogs.Texts().size(), antes) << nome;
                    // Emptiness is compared with the negated flag, so the check works both ways: a
                    // field that ought to survive must still be filled, and one that ought to go
                    // must be empty.
                    EXPECT_EQ(m.FieldByName("CODIGO_BARRA_BOLETO").AsString().isEmpty(), !c.guardaCodigoBarras) << nome;
                    EXPECT_EQ(m.FieldByName("NUMERO_REFERENCIA_TRIBUTO").AsString().isEmpty(), !c.guardaReferencia) << nome;
                }
                if (m.State() != data::DataSetState::Browse) m.Cancel();
                // Takes the posted row out of the cache. Each new row claims the open value of the
                // title, so without this the second row would have nothing left to pay.
                m.CancelUpdates();
            }
        }
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// Shows that one setting of the configuration table decides whether documents are checked at all.
// With it off, the row of bank 1 that the rules would turn away for its three-digit document posts
// normally.
TEST_F(Modalidade, WithoutTheConfigurationNoDocumentIsChecked)
{
    // The setting is changed before the title is opened, so the form meets it however early it
    // reads the configuration.
    exec("UPDATE NORVA.CONFIG_NORVA SET VALIDAR_CNPJ_CPF = 0");
    noDetalhe([&](TF_Titulo_Pagar_Detalhe& d) {
        data::Query& m = d.Q_Titulo_Modalidade;
        m.Insert();
        m.FieldByName("CODIGO_BANCO_MODALIDADE").SetAsFloat(1);
        m.FieldByName("RAZAO_SOCIAL_FAVORECIDO").SetAsString("FULANO");
        m.FieldByName("CNPJ_CPF_FAVORECIDO").SetAsString("123");
        EXPECT_NO_THROW(m.Post());
    });
}

// Raising the value of a stored row must be weighed against what the title still has open plus
// what this row already pays. Counting the new value in full on top of the stored one would refuse
// nearly every edit of a row that covers most of the title.
TEST_F(Modalidade, EditingARowCountsOnlyTheDifference)
{
    // Asks the database for the updated value as of today, so the row can be made exactly 10 short
    // of it whatever the title of the fixture is worth.
    const double atualizado = number("SELECT NORVA_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO(:1, TRUNC(SYSDATE)) FROM DUAL", {data::Value(chave)});
    exec("INSERT INTO NORVA_FIN.TITULO_PAGAR_MODALIDADE (ID_TITULO_PAGAR_MODALIDADE, SEQUENCIAL_TITULO_PAGAR, CODIGO_BANCO_MODALIDADE, "
         "MODALIDADE_PAGAMENTO, VALOR) VALUES (900, :1, 1, '01', :2)",
         {data::Value(chave), data::Value(atualizado - 10)});
    noDetalhe([&](TF_Titulo_Pagar_Detalhe& d) {
        data::Query& m = d.Q_Titulo_Modalidade;
        ASSERT_FALSE(m.IsEmpty());
        m.Edit();
        // The stored row pays all but 10, and raising it to the full value uses up those 10
        // exactly. Reaching the limit is allowed; going beyond it is not.
        m.FieldByName("VALOR").SetAsFloat(atualizado);
        EXPECT_NO_THROW(m.Post()) << dialogs.Texts().join("|").toStdString();
        m.Edit();
        // The row now holds the full value, since the previous post was accepted, so nothing is
        // open and one more unit exceeds the title. The second edit is measured against the posted
        // value and not against the one first read from the table.
        m.FieldByName("VALOR").SetAsFloat(atualizado + 1);
        EXPECT_THROW(m.Post(), data::Abort);
    });
}

// Follows a PIX row through the screen: bank, payment form, key type, a pasted key, a refused
// save, a corrected key and a good save. The state is checked after the refusal as well as after
// the success, since the user has to be able to go on in the same form. At the end the stored row
// and the titles list are read back.
TEST_F(Modalidade, APixRowSavedThroughTheFormWithItsKeyChecked)
{
    naModalidade([&](TF_Titulo_Pagar_Detalhe& d, TF_Titulo_Pagar_Detalhe_Modalidade& m) {
        data::Query& q = d.Q_Titulo_Modalidade;
        EXPECT_EQ(q.State(), data::DataSetState::Insert);
        q.FieldByName("CODIGO_BANCO_MODALIDADE").SetAsFloat(237);
        // Setting a field from code does not move the focus, so the exit handlers that normally
        // follow typing are called by hand. The bank comes first because the payment form is then
        // interpreted for that bank.
        m.DBEdit2Exit(m.DBEdit2);
        q.FieldByName("MODALIDADE_PAGAMENTO").SetAsString("45");
        m.dbeFormaLancamentoExit(m.dbeFormaLancamento);
        EXPECT_TRUE(m.TabPix->TabVisible());
        // For code 45 the key is open and the QR code is closed; for 47 it is the other way round.
        EXPECT_TRUE(m.DBM_chave_pix->isEnabled());
        EXPECT_FALSE(m.DBM_pix_qrcode->isEnabled());
        // The third button stores "03". The position in the group starts at 0 and the code of the
        // row at 1.
        m.cxDBRG_tipo_chave_pix->Button(2)->click();
        EXPECT_EQ(q.FieldByName("TIPO_CHAVE").AsString(), "03");
        // A CNPJ pasted with its punctuation fits whole and is cleaned when the key is left.
        m.DBM_chave_pix->setFocus();
        // insertPlainText goes through the widget as a paste does, whereas SetText would set the
        // contents directly. The full 18 characters must be there afterwards, and the exit handler
        // then leaves the 14 digits.
        m.DBM_chave_pix->insertPlainText("11.222.333/0001-81");
        EXPECT_EQ(m.DBM_chave_pix->Text(), "11.222.333/0001-81");
        m.DBM_chave_pixExit(m.DBM_chave_pix);
        EXPECT_EQ(m.DBM_chave_pix->Text(), "11222333000181");
        m.DBM_chave_pix->SetText(QString());
        // A wrong key refused at the save: nothing stored, the form stays.
        m.DBM_chave_pix->SetText("52998224726");
        // Hands the text of the edit to the field. The save works on the row, so without this step
        // it would check the value that was there before.
        m.DBM_chave_pix->commitEdit();
        // Clicked as the user does: a refusal ends the click, not the test.
        m.B_Grava->click();
        // The refusal is looked for in the last box shown. No row has been written and the dataset
        // is still inserting, which is what lets the steps below correct the key and save again.
        EXPECT_EQ(dialogs.Texts().back(), L("CPF da Chave PIX inválido!\nFavor verificar."));
        EXPECT_EQ(linhas(), 0);
        EXPECT_EQ(q.State(), data::DataSetState::Insert);
        // The corrected key is given with its mask. It is stored as 52998224725, so the cleaning
        // has to happen on the way to the save and not just when the edit is left.
        m.DBM_chave_pix->SetText("529.982.247-25");
        m.DBM_chave_pix->commitEdit();
        q.FieldByName("TIPO_CONTA").SetAsString("1");
        m.B_Grava->click();
    });
    // Looks for the row by all the values it should carry, so a single wrong field brings the
    // count to 0. The account type was set as "1" and is searched as "01"; the bank of the key is
    // 237, that of the payment form.
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_FIN.TITULO_PAGAR_MODALIDADE WHERE SEQUENCIAL_TITULO_PAGAR = :1 AND TIPO_CHAVE = '03' "
                     "AND CHAVE_PIX = '52998224725' AND TIPO_CONTA = '01' AND MODALIDADE_PAGAMENTO = '45' AND CODIGO_BANCO = 237",
                     {data::Value(chave)}),
              1)
        << dialogs.Texts().join("|").toStdString();
    // The typed code saved under its own name, which the titles list shows.
    EXPECT_EQ(scalar("SELECT MAX(DESCRICAO_MODALIDADE) FROM NORVA_FIN.TITULO_PAGAR_MODALIDADE WHERE SEQUENCIAL_TITULO_PAGAR = :1",
                     {data::Value(chave)})
                  .toString(),
              L("Pix Transferência"));
    // The titles are read again from the database, so the description checked next comes from the
    // saved row and not from what the form still held.
    openList(chave);
    EXPECT_EQ(f("DESCRICAO_MODALIDADE_PAGAMENTO").AsString(), L("Pix Transferência"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// A BR code must come through the form without any change, because its CRC covers each character
// as it was written, blanks and lower case included. The same check is made on leaving the edit
// and when the row is posted, so a code that reaches the field by another way is caught too.
TEST_F(Modalidade, APastedBRCodeIsKeptAsItIsAndCheckedByItsCrc)
{
    const QString exemplo = "00020126580014br.gov.bcb.pix0136123e4567-e12b-12d1-a456-4266554400005204000053039865802BR5913Fulano de "
                            "Tal6008BRASILIA62070503***63041D3D";
    naModalidade([&](TF_Titulo_Pagar_Detalhe& d, TF_Titulo_Pagar_Detalhe_Modalidade& m) {
        data::Query& q = d.Q_Titulo_Modalidade;
        q.FieldByName("CODIGO_BANCO_MODALIDADE").SetAsFloat(237);
        m.DBEdit2Exit(m.DBEdit2);
        q.FieldByName("MODALIDADE_PAGAMENTO").SetAsString("47");
        m.dbeFormaLancamentoExit(m.dbeFormaLancamento);
        ASSERT_TRUE(m.DBM_pix_qrcode->isEnabled());
        m.DBM_pix_qrcode->SetText(exemplo);
        m.DBM_pix_qrcode->commitEdit();
        // The exit handler is called directly, so an abort would reach the test as an exception.
        // The text and the field are compared with the original afterwards, to show that nothing
        // was trimmed or turned to upper case.
        EXPECT_NO_THROW(m.DBM_pix_qrcode_Exit(m.DBM_pix_qrcode));
        EXPECT_EQ(m.DBM_pix_qrcode->Text(), exemplo);
        EXPECT_EQ(q.FieldByName("PIX_QRCODE").AsString(), exemplo);
        // A code whose CRC does not agree is refused on leaving it and at the save.
        const QString errado = QString(exemplo).replace(40, 1, "5");
        // One character inside the key is replaced, so the code keeps its length and its layout
        // and no longer matches its CRC.
        m.DBM_pix_qrcode->SetText(errado);
        m.DBM_pix_qrcode->commitEdit();
        EXPECT_THROW(m.DBM_pix_qrcode_Exit(m.DBM_pix_qrcode), data::Abort);
        EXPECT_EQ(dialogs.Texts().back(), L("O PIX QR-CODE informado é inválido: o CRC16 não confere!\nFavor verificar."));
        // The refused text stays in the edit, so the user can see and correct it.
        EXPECT_EQ(m.DBM_pix_qrcode->Text(), errado);
        // The account type and the service type are filled so that the mandatory fields of
        // modality 47 cannot be what refuses the post. The message that follows then has to be
        // that of the CRC.
        q.FieldByName("TIPO_CONTA").SetAsString("1");
        q.FieldByName("FINALIDADE_DOC").SetAsString("01");
        EXPECT_THROW(q.Post(), data::Abort);
        EXPECT_EQ(dialogs.Texts().back(), L("O PIX QR-CODE informado é inválido: o CRC16 não confere!\nFavor verificar."));
        // Putting the sound code back into the field is enough for the same row to post; the
        // earlier refusals leave nothing behind that blocks it.
        q.FieldByName("PIX_QRCODE").SetAsString(exemplo);
        EXPECT_NO_THROW(q.Post()) << dialogs.Texts().join("|").toStdString();
        EXPECT_EQ(q.FieldByName("PIX_QRCODE").AsString(), exemplo);
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// Types a phone key one character at a time through the key handler. The handler may add the
// country code in front or cancel the key, and the test inserts what is left of it as the widget
// would do.
TEST_F(Modalidade, ATelephoneKeyTakesDigitsAndTheCountryCode)
{
    naModalidade([&](TF_Titulo_Pagar_Detalhe& d, TF_Titulo_Pagar_Detalhe_Modalidade& m) {
        d.Q_Titulo_Modalidade.FieldByName("CODIGO_BANCO_MODALIDADE").SetAsFloat(341);
        d.Q_Titulo_Modalidade.FieldByName("MODALIDADE_PAGAMENTO").SetAsString("45");
        // Arranges the tab of the bank after both fields are set, since the PIX sheet belongs to
        // the combination of bank 341 and code 45.
        m.MostraTabBanco();
        m.cxTipoChave->Button(0)->click();
        m.memoChave->setFocus();
        // The handler takes the character by reference and cancels a key by making it null. The
        // test therefore has to keep it in a variable and set it again before each call.
        QChar k('1');
        m.ChaveKeyPress(m.cxTipoChave, m.memoChave, k);
        m.memoChave->insertPlainText(QString(k));
        EXPECT_EQ(m.memoChave->Text(), "1");
        k = '1';
        // The first digit stands alone; with the second one the handler puts +55 in front of what
        // is there. "1" and another "1" so become "+5511", the country code followed by the area
        // code.
        m.ChaveKeyPress(m.cxTipoChave, m.memoChave, k);
        m.memoChave->insertPlainText(QString(k));
        EXPECT_EQ(m.memoChave->Text(), "+5511");
        k = 'x';
        m.ChaveKeyPress(m.cxTipoChave, m.memoChave, k);
        EXPECT_TRUE(k.isNull());
        // Another type empties the key.
        m.memoChave->commitEdit();
        // The key is committed just before, so the field really holds a value when the type
        // changes. A key of one type makes no sense under another, and the limit moves to that of
        // the new type: 77 for an e-mail.
        m.cxTipoChave->Button(1)->click();
        EXPECT_TRUE(d.Q_Titulo_Modalidade.FieldByName("CHAVE_PIX").IsNull());
        EXPECT_EQ(m.memoChave->MaxLength, 77);
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

namespace {

// One arrangement: a bank (its layout), a payment form, the sheet expected in front.
struct Arranjo {
    // The layout matters to bank 237 alone in the table below: "CNAB 240" brings one tab to the
    // front, and the other values bring its other tab. The names are object names, which the test
    // looks up in the form.
    double banco;
    const char* leiaute;
    const char* codigo;
    const char* aba;      // the bank's tab
    const char* folha;    // the sheet shown inside it ("" none)
};

}  // namespace

// Goes through the payment forms of the banks in one open form. For each it checks that a single
// bank tab is showing, that the expected sheet is visible inside it, and that no control or text
// breaks the layout check; then it saves a picture. As the form is not reopened, a sheet left over
// from the bank before would be noticed.
TEST_F(Modalidade, EachModalityIsArrangedAndEverythingFits)
{
    // The last two banks name no inner sheet: their tabs are checked as a whole here, and their
    // pages have a test of their own further down.
    const Arranjo arranjos[] = {
        {1, "", "01", "TabBrasil", "TabCreditoCCBB"},           {1, "", "11", "TabBrasil", "TabDupBancariaBB"},
        {1, "", "16", "TabBrasil", "TabTributoBB"},             {1, "", "22", "TabBrasil", "TabTributoBB"},
        {33, "", "01", "TabSantander", "TabCreditoCCSantander"}, {33, "", "11", "TabSantander", "TabContasTributosComCodigoBarrasSantander"},
        {33, "", "18", "TabSantander", "TabTributoSantander"},  {33, "", "25", "TabSantander", "TabIpvaSantander"},
        {341, "", "01", "TabItau", "TabCreditoCCItau"},         {341, "", "30", "TabItau", "TabDupBancariaItau"},
        {341, "", "22", "TabItau", "TabTributoItau"},           {341, "", "45", "TabItau", "tbPIX"},
        {356, "", "19", "TabReal", "TabTributoReal"},           {356, "", "26", "TabReal", "TabIpvaReal"},
        {409, "", "07", "TabUnibanco", "TabTributoUnb"},        {409, "", "04", "TabUnibanco", "TabCreditoCCUnb"},
        {237, "CNAB 240", "01", "TabBradescoCNAB240", "TabCreditoCCBradesco"},
        {237, "CNAB 240", "16", "TabBradescoCNAB240", "TabTributoBradesco"},
        {237, "CNAB 240", "45", "TabBradescoCNAB240", "TabPix"},
        {237, "CNAB 240", "47", "TabBradescoCNAB240", "TabPix"},
        {237, "CNAB 400", "30", "TabBradesco", "TabDDA"},       {237, "", "07", "TabBradesco", "TabSheet_doc"},
        {745, "", "073", "TabCitibank", "TabCreditoCCCtb"},     {745, "", "081", "TabCitibank", "TabDupBancariaCtb"},
        {41, "", "45", "tabBanrisul", ""},                      {637, "", "45", "tabSofisa", ""},
    };
    naModalidade([&](TF_Titulo_Pagar_Detalhe& d, TF_Titulo_Pagar_Detalhe_Modalidade& m) {
        data::Query& q = d.Q_Titulo_Modalidade;
        for (const Arranjo& a : arranjos) {
            const std::string nome = std::to_string(int(a.banco)) + "/" + a.codigo;
            q.FieldByName("CODIGO_BANCO_MODALIDADE").SetAsFloat(a.banco);
            q.FieldByName("MODALIDADE_PAGAMENTO").SetAsString(a.codigo);
            // The layout is set by hand before the tabs are arranged, because MostraTabBanco reads
            // it to choose between the two tabs of bank 237.
            m.leiaute_pagfor = a.leiaute;
            m.MostraTabBanco();
            // The one tab of the bank shows, the others' tabs are hidden.
            auto* aba = m.findChild<ui::TabSheet*>(a.aba);
            // Finds the tab by its object name. A failing ASSERT leaves this callback and skips
            // the banks that remain, but the line after the callback still runs.
            ASSERT_NE(aba, nullptr) << nome;
            EXPECT_EQ(m.PageControl1->ActivePage(), aba) << nome;
            // Compares the visibility of each page with whether it is the expected one. That
            // covers both sides at once: the right tab is shown and no other bank's tab is.
            for (int i = 0; i < m.PageControl1->PageCount(); ++i)
                EXPECT_EQ(m.PageControl1->Pages(i)->TabVisible(), m.PageControl1->Pages(i) == aba) << nome;
            if (*a.folha) {
                auto* folha = m.findChild<ui::TabSheet*>(a.folha);
                ASSERT_NE(folha, nullptr) << nome;
                EXPECT_TRUE(folha->TabVisible()) << nome;
                // Shown alone, except Itau's PIX, which joins the sheets already shown.
                ui::PageControl* pc = folha->GetPageControl();
                for (int i = 0; i < pc->PageCount() && a.banco != 341; ++i)
                    EXPECT_EQ(pc->Pages(i)->TabVisible(), pc->Pages(i) == folha) << nome << " " << pc->Pages(i)->objectName().toStdString();
                // Brings the sheet to the front, so that the layout check and the picture deal
                // with its controls and not with those of a hidden page.
                folha->GetPageControl()->SetActivePage(folha);
            }
            // Each fault becomes a failure of its own, carrying the bank, the code, the control,
            // its text and the kind of fault. One run so lists all that does not fit, instead of
            // stopping at the first.
            for (const ui::LayoutFault& fault : ui::layoutFaults(m))
                ADD_FAILURE() << nome << ": " << fault.control.toStdString() << " '" << fault.text.toStdString() << "' "
                              << fault.fault.toStdString();
            // The bank and the code go into the file name, so the picture of one arrangement is
            // not overwritten by that of another code of the same bank.
            testsupport::grabToPng(m, testsupport::grabPath(QString::fromStdString("payables-modality-" + std::to_string(int(a.banco)) + "-" + a.codigo)));
        }
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// Steps through arrangements in one open form and reads what each did to captions, enabled
// controls and fields. The order carries meaning: several steps check what remains from the step
// before, such as the page that was active or the favoured party that a tax code removed.
TEST_F(Modalidade, TheArrangementSetsWhatItsTablesSay)
{
    naModalidade([&](TF_Titulo_Pagar_Detalhe& d, TF_Titulo_Pagar_Detalhe_Modalidade& m) {
        data::Query& q = d.Q_Titulo_Modalidade;
        // Sets the two fields that select an arrangement and applies it. The layout text and the
        // other fields are left to the caller, so a step can prepare them before it calls this.
        auto arruma = [&](double banco, const char* codigo) {
            q.FieldByName("CODIGO_BANCO_MODALIDADE").SetAsFloat(banco);
            q.FieldByName("MODALIDADE_PAGAMENTO").SetAsString(codigo);
            m.MostraTabBanco();
        };
        // Banco do Brasil: a tax row hides the favoured party and shows its tax fields.
        arruma(1, "18");
        EXPECT_TRUE(m.BB.favorecido->isHidden());
        EXPECT_TRUE(m.BB.dadosFavorecido->isHidden());
        EXPECT_FALSE(m.BB.paineisTributo["Receita"]->isHidden());
        EXPECT_TRUE(m.BB.paineisTributo["IE"]->isHidden());
        // The caption tells the user the format of the tax year: six digits, month and year, for
        // this code.
        EXPECT_EQ(m.BB.lblExercicio->Caption(), L("Exercício (MMAAAA)"));
        // A new row of a bank that hides its favoured party ends without one.
        EXPECT_TRUE(q.FieldByName("RAZAO_SOCIAL_FAVORECIDO").IsNull());
        // Boleto without FGTS: miscellaneous payment, tax tab hidden.
        q.FieldByName("PAGAMENTO_FGTS").SetAsFloat(0);
        // Code 11 covers both plain bills and FGTS. With PAGAMENTO_FGTS at 0 the service type
        // becomes 98 and the tax sheet goes away, while the FGTS switch itself stays in view, so
        // the user can still turn it on.
        arruma(1, "11");
        EXPECT_EQ(q.FieldByName("FINALIDADE_DOC").AsString(), "98");
        EXPECT_FALSE(m.BB.tributo->TabVisible());
        EXPECT_FALSE(m.BB.pagamentoFgts->isHidden());
        // The favoured party of a credit row is the supplier; the payer is the company.
        arruma(1, "01");
        // The credit row follows the tax row, which had emptied the favoured party. Arranging the
        // credit fills it again from the supplier of the title, and the same name is used as that
        // of the drawer.
        EXPECT_EQ(q.FieldByName("RAZAO_SOCIAL_FAVORECIDO").AsString(), f("RAZAO_SOCIAL_FORNECEDOR").AsString());
        EXPECT_EQ(q.FieldByName("CNPJ_CPF_FAVORECIDO").AsString(), f("CGC_FORNECEDOR").AsString());
        EXPECT_FALSE(q.FieldByName("RAZAO_SOCIAL_PAGADOR").AsString().isEmpty());
        EXPECT_EQ(q.FieldByName("RAZAO_SOCIAL_SACADOR").AsString(), q.FieldByName("RAZAO_SOCIAL_FAVORECIDO").AsString());
        EXPECT_FALSE(m.BB.agencia->isEnabled() == false);
        // Code 10 closes the branch and the supplier's bank, which code 01 had left open a moment
        // before.
        arruma(1, "10");
        EXPECT_FALSE(m.BB.agencia->isEnabled());
        EXPECT_FALSE(m.BB.bancoFornecedor->isEnabled());
        // Santander: its text in the tax sub-tab's caption.
        q.FieldByName("DESCRICAO_MODALIDADE").SetAsString("GARE");
        arruma(33, "16");
        // The caption joins a fixed text with the description of the row, so the description has
        // to be set before the tab is arranged. Code 16 opens the reference and 17 closes it
        // again.
        EXPECT_EQ(m.Santander.tributo->Caption(), L("Tributos e Impostos SEM código de barras - GARE"));
        EXPECT_TRUE(m.Santander.dbeReferencia->isEnabled());
        arruma(33, "17");
        EXPECT_FALSE(m.Santander.dbeReferencia->isEnabled());
        // Itau PIX keeps the credit sub-tab and the active page; key or QR code.
        arruma(341, "01");
        // The page in front is remembered before the PIX code is applied and compared afterwards.
        // The PIX sheet joins the control without taking the front, and the credit sheet stays
        // visible.
        ui::TabSheet* ativa = m.Itau.paginas->ActivePage();
        arruma(341, "47");
        EXPECT_TRUE(m.tbPIX->TabVisible());
        EXPECT_TRUE(m.Itau.credito->TabVisible());
        EXPECT_EQ(m.Itau.paginas->ActivePage(), ativa);
        // Code 47 is the QR form, so the key is closed and the code is open. The service type 20
        // is written by the arrangement; the test does not set it.
        EXPECT_FALSE(m.memoChave->isEnabled());
        EXPECT_TRUE(m.memoQRCode->isEnabled());
        EXPECT_EQ(q.FieldByName("FINALIDADE_DOC").AsString(), "20");
        // Itau service types by code.
        arruma(341, "16");
        // The buttons of the service type are opened according to the code: for 16 the fourth is
        // available and the first is not.
        EXPECT_TRUE(m.Itau.tipoServico->Button(3)->isEnabled());
        EXPECT_FALSE(m.Itau.tipoServico->Button(0)->isEnabled());
        // A code the table does not list leaves the sub-tabs as they were.
        ativa = m.Itau.paginas->ActivePage();
        // Code 99 stands for a code the arrangement does not know. The page that was in front must
        // stay there, so an unknown code does not empty the tab.
        arruma(341, "99");
        EXPECT_EQ(m.Itau.paginas->ActivePage(), ativa);
        // Bradesco Pagfor DDA: currency and free field only for another bank's boleto.
        m.leiaute_pagfor = "CNAB 400";
        // The panel depends on the bank that issued the boleto: with supplier bank 341 it is
        // shown, with 237, the paying bank itself, it is hidden. The arrangement has to run again
        // after the field changes, as is done here.
        q.FieldByName("CODIGO_BANCO_FORNECEDOR").SetAsFloat(341);
        arruma(237, "30");
        EXPECT_FALSE(m.Panel14->isHidden());
        q.FieldByName("CODIGO_BANCO_FORNECEDOR").SetAsFloat(237);
        arruma(237, "30");
        EXPECT_TRUE(m.Panel14->isHidden());
        // Citibank: the branch only for 073.
        m.leiaute_pagfor.clear();
        // The layout text is cleared first, so that nothing set for the bank before has a part in
        // this one. The branch panel then appears for 073 and goes for 071.
        arruma(745, "073");
        EXPECT_FALSE(m.pnlFilialCCCtb->isHidden());
        arruma(745, "071");
        EXPECT_TRUE(m.pnlFilialCCCtb->isHidden());
        // A bank without a tab shows none.
        arruma(104, "01");
        // Bank 104 has no tab of its own. All pages must then be hidden, or the last bank's fields
        // would stay open for a row they do not belong to.
        for (int i = 0; i < m.PageControl1->PageCount(); ++i) EXPECT_FALSE(m.PageControl1->Pages(i)->TabVisible());
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// Opens the form with English as the session's language and reads three captions: that of the
// form, of a label and of a sheet.
TEST_F(Modalidade, TheFormSpeaksTheSessionsLanguage)
{
    // The language is set before the form is opened, as its captions are expected in that language
    // from the start.
    ui::application().Languages().SetActiveLanguage(ui::LangEnglish);
    naModalidade([&](TF_Titulo_Pagar_Detalhe&, TF_Titulo_Pagar_Detalhe_Modalidade& m) {
        EXPECT_EQ(m.Caption(), "Payment Method");
        EXPECT_EQ(m.findChild<ui::Label*>("Label1")->Caption(), "Bank");
        EXPECT_EQ(m.BB.credito->Caption(), "Account Credit");
    });
    // The language belongs to the application object and not to the form, so it is put back here.
    // Tests that run later compare Portuguese captions and would fail otherwise.
    ui::application().Languages().SetActiveLanguage(ui::LangPortuguese);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// Saves the same row again and again, adding one thing each time, to show the order in which the
// checks are made: the payment form must suit the PIX channel, then a key type must be chosen,
// then the key must be there.
TEST_F(Modalidade, ABanrisulPixRowNeedsItsKeyTypeAndKey)
{
    naModalidade([&](TF_Titulo_Pagar_Detalhe& d, TF_Titulo_Pagar_Detalhe_Modalidade& m) {
        data::Query& q = d.Q_Titulo_Modalidade;
        q.FieldByName("CODIGO_BANCO_MODALIDADE").SetAsFloat(41);
        m.MostraTabBanco();
        // Chooses PIX as the clearing channel while the payment form is still the default of a new
        // row. That contradiction is what the first refusal reports.
        m.rgpBanrisulCamaraCompensacao->Button(2)->click();
        // Grava is called directly and not through its button, so the abort reaches the test as an
        // exception.
        EXPECT_THROW(m.Grava(), data::Abort);
        EXPECT_EQ(dialogs.Texts().back(), L("Atenção: Somente é permitido PIX para Forma de Lançamento = \"Transferências via PIX\""));
        q.FieldByName("MODALIDADE_PAGAMENTO").SetAsString("45");
        EXPECT_THROW(m.Grava(), data::Abort);
        EXPECT_TRUE(dialogs.Texts().back().contains("\"Tipo PIX\""));
        // An e-mail key identifies the receiver by itself, so the account becomes read-only as
        // soon as the type is chosen. The key is still empty and the next save asks for it.
        m.ckb_Banrisul_tipo_chave_pix->Button(1)->click();
        EXPECT_TRUE(m.edtBanrisulConta->ReadOnly());
        EXPECT_THROW(m.Grava(), data::Abort);
        EXPECT_TRUE(dialogs.Texts().back().contains("\"CHAVE PIX\""));
        // Bank data need no key and free the account.
        m.ckb_Banrisul_tipo_chave_pix->Button(4)->click();
        EXPECT_FALSE(m.edtBanrisulConta->ReadOnly());
        // None of the refused saves may have left a row in the table.
        EXPECT_EQ(linhas(), 0);
    });
}

// ---- boleto and utility codes typed into the form ----

namespace {

// A Banco do Brasil boleto due on 15/01/2027 for 1234.56, and its typed line.
const char* const kBarrasBB = "00192169200001234560000001234567890123456717";
// The line holds the same boleto as the bar code above, in another order: three fields with a
// check digit each, the general digit 2, then 1692 0000123456. The factor 1692 is 692 days after
// the day numbered 1000, 22/02/2025, which is 15/01/2027; the ten digits of the amount are cents,
// 1234.56.
const char* const kLinhaBB = "00190000090123456789701234567178216920000123456";
// Bradesco boletos due on either side of the factor's restart.
const char* const kLinhaAntes = "23793381286000782713695000063305899990000015000";   // 21/02/2025
// The four digits before the amount are 9999 in the line above and 1000 here, one day apart: the
// count of days restarts at 1000 after 9999. Both carry the amount 0000015000, which is 150.00.
const char* const kLinhaDepois = "23793381286000782713695000063305310000000015000";  // 22/02/2025
// A utility code (modulo 10) due on 15/01/2027 for 123.45, and its blocks.
const char* const kConvenio = "81610000001234501232027011500000000000001234";
// Each block is 11 digits of the bar code followed by its own check digit: 81610000001 and 6,
// 23450123202 and 4, 70115000000 and 1, 00000001234 and 4. In the code itself the fourth digit is
// the general check digit, the next eleven are the amount in cents, 00000012345, and 20270115 is
// the due date.
const char* const kConvenioLinha = "816100000016234501232024701150000001000000012344";

// Bank and layout together pick the tab. A reference is returned so that the test works on the
// form's own entry, with its edit and its choice of layout, and not on a copy. Asking for a tab
// that does not exist throws, as there is nothing sensible to return.
payables::TAbaCodBar& abaCodBar(TF_Titulo_Pagar_Detalhe_Modalidade& m, double banco, bool cnab240 = false)
{
    for (payables::TAbaCodBar& a : m.AbasCodBar)
        if (a.banco == banco && a.cnab240 == cnab240) return a;
    throw std::logic_error("no such boleto tab");
}

}  // namespace

// Feeds boleto codes to the exit handler of the edit, as bar code or as typed line, and checks
// what the row holds afterwards. A sound code gives the due date and the amount; a refused one
// shows a single message and leaves both empty. The reading date is supplied by the test, because
// the same factor can stand for days in different cycles.
TEST_F(Modalidade, ABoletoCodeIsCheckedAndGivesItsDueDateAndAmount)
{
    struct Caso {
        // hoje is the day on which the code is read, which the due date depends on. vencimento
        // left null and valor 0 mean that the handler filled in nothing, either because the code
        // was refused or because that payment form does not read it.
        const char* nome;
        double banco;
        const char* codigoPagamento;
        int layout;            // 0 bar code, 1 typed line
        QString texto;
        QDate hoje;
        const char* recusa;    // "" when taken
        QDate vencimento;      // what the row holds afterwards
        double valor;
        const char* mostrado = nullptr;   // what the edit shows afterwards; nullptr: the text as typed
    };
    // Replaces the digit at a position by the next one, with 9 going round to 0, so the result
    // differs in exactly one digit and stays numeric. A check digit altered this way can no longer
    // agree.
    auto troca = [](QString s, int i) {
        s[i] = QLatin1Char(s.at(i) == '9' ? '0' : char(s.at(i).toLatin1() + 1));
        return s;
    };
    // The usual reading date, a month before the due date of the first boleto. The cases around
    // the restart of the factor bring their own dates.
    const QDate hoje(2026, 12, 16);
    // Position 42 of the line lies in the amount, which no field digit covers, so 1234.56 turned
    // into 1334.56 has to be caught by the general digit. Position 20 is the check digit of the
    // second field, and position 4 of the bar code is the general digit. The factor 1000 is read
    // as 22/02/2025 three weeks before that day and almost eight years after it, so a date long
    // past is not pushed into the next cycle.
    const Caso casos[] = {
        // A sound typed line shows grouped as it is printed.
        {"typed line", 1, "31", 1, kLinhaBB, hoje, "", QDate(2027, 1, 15), 1234.56, "00190.00009 01234.567897 01234.567178 2 16920000123456"},
        {"bar code", 1, "30", 0, kBarrasBB, hoje, "", QDate(2027, 1, 15), 1234.56},
        {"typed line as printed", 1, "31", 1, "00190.00009 01234.567897 01234.567178 2 16920000123456", hoje, "", QDate(2027, 1, 15),
         1234.56, "00190.00009 01234.567897 01234.567178 2 16920000123456"},
        {"typed line with the amount mistyped", 1, "31", 1, troca(kLinhaBB, 42), hoje,
         "Atenção! Linha Digitável Incorreta!\nDac´s da Linha Digitável não conferem!", QDate(), 0},
        {"due before the restart, read after it", 341, "31", 1, kLinhaAntes, QDate(2025, 3, 1), "", QDate(2025, 2, 21), 150,
         "23793.38128 60007.827136 95000.063305 8 99990000015000"},
        {"due after the restart, read before it", 341, "31", 1, kLinhaDepois, QDate(2025, 2, 1), "", QDate(2025, 2, 22), 150,
         "23793.38128 60007.827136 95000.063305 3 10000000015000"},
        {"due after the restart, read long after", 341, "31", 1, kLinhaDepois, QDate(2033, 1, 1), "", QDate(2025, 2, 22), 150,
         "23793.38128 60007.827136 95000.063305 3 10000000015000"},
        {"wrong general digit", 1, "31", 0, troca(kBarrasBB, 4), hoje,
         "Atenção! Código de Barra Incorreto!\nDígito verificador do Código de Barras não confere!", QDate(), 0},
        {"45 digits", 1, "31", 0, QString(kBarrasBB) + "1", hoje, "Atenção! Quantidade de dígitos do Código de Barra Incorreta!", QDate(), 0},
        {"wrong field digit of the line", 1, "31", 1, troca(kLinhaBB, 20), hoje,
         "Atenção! Linha Digitável Incorreta!\nDac´s da Linha Digitável não conferem!", QDate(), 0},
        {"a bar code typed as a line", 1, "31", 1, kBarrasBB, hoje,
         "Atenção! Linha Digitável Incorreta!\nDac´s da Linha Digitável não conferem!", QDate(), 0},
        {"a payment form whose codes are not checked", 1, "01", 0, troca(kBarrasBB, 4), hoje, "", QDate(), 0},
        {"Citibank checks its own form", 745, "081", 0, troca(kBarrasBB, 4), hoje,
         "Atenção! Código de Barra Incorreto!\nDígito verificador do Código de Barras não confere!", QDate(), 0},
    };
    naModalidade([&](TF_Titulo_Pagar_Detalhe& d, TF_Titulo_Pagar_Detalhe_Modalidade& m) {
        data::Query& q = d.Q_Titulo_Modalidade;
        for (const Caso& c : casos) {
            q.FieldByName("CODIGO_BANCO_MODALIDADE").SetAsFloat(c.banco);
            q.FieldByName("MODALIDADE_PAGAMENTO").SetAsString(c.codigoPagamento);
            // Both results are emptied before each case. Otherwise a case that fills nothing would
            // still show the date and the amount of the one before.
            q.FieldByName("DATA_VENCIMENTO_BOLETO").Clear();
            q.FieldByName("VALOR_DOCUMENTO").Clear();
            m.leiaute_pagfor.clear();
            m.MostraTabBanco();
            // Puts the reading day of the case in place of the current date. Without it the
            // expected due dates would depend on the day the test is run.
            m.DataReferencia = [&c] { return c.hoje; };
            payables::TAbaCodBar& a = abaCodBar(m, c.banco);
            a.layout->SetItemIndex(c.layout);
            // Changing the layout also changes the label beside the edit, so the user sees which
            // of the two forms is expected.
            EXPECT_EQ(a.rotulo->Caption(), c.layout ? L("Linha Digitável") : L("Código de Barra")) << c.nome;
            a.edit->SetText(c.texto);
            const qsizetype antes = dialogs.Texts().size();
            if (*c.recusa) {
                EXPECT_THROW(m.CodBarBoletoExit(a), data::Abort) << c.nome;
                // Exactly one box: the handler must stop at the first thing it finds wrong and not
                // report the same code twice. The ASSERT also protects the reading of the last
                // message.
                ASSERT_EQ(dialogs.Texts().size(), antes + 1) << c.nome;
                EXPECT_EQ(dialogs.Texts().back(), L(c.recusa)) << c.nome;
            } else {
                EXPECT_NO_THROW(m.CodBarBoletoExit(a)) << c.nome;
                EXPECT_EQ(dialogs.Texts().size(), antes) << c.nome;
            }
            // An empty field gives a null date, which equals the QDate() of the refused cases. One
            // comparison so serves both outcomes.
            EXPECT_EQ(q.FieldByName("DATA_VENCIMENTO_BOLETO").AsDateTime().date(), c.vencimento) << c.nome;
            EXPECT_DOUBLE_EQ(q.FieldByName("VALOR_DOCUMENTO").AsFloat(), c.valor) << c.nome;
            // A sound typed line is regrouped with dots and blanks, whether it was entered with
            // them or without. In the other cases the text must stand as it was typed, the refused
            // ones included, so that it can be corrected.
            EXPECT_EQ(a.edit->Text(), c.mostrado ? L(c.mostrado) : c.texto) << c.nome;
        }
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// On the tab of bank 33 a typed line is converted when the edit is left: the row receives the 44
// digits of the bar code, whichever of the two forms was entered.
TEST_F(Modalidade, SantanderStoresATypedLineAsItsBarCode)
{
    naModalidade([&](TF_Titulo_Pagar_Detalhe& d, TF_Titulo_Pagar_Detalhe_Modalidade& m) {
        data::Query& q = d.Q_Titulo_Modalidade;
        q.FieldByName("CODIGO_BANCO_MODALIDADE").SetAsFloat(33);
        q.FieldByName("MODALIDADE_PAGAMENTO").SetAsString("30");
        m.MostraTabBanco();
        payables::TAbaCodBar& a = abaCodBar(m, 33);
        // Position 1 is the typed line and 0 the bar code. The choice decides how the text is
        // checked, so it has to be made before the edit is filled and left.
        a.layout->SetItemIndex(1);
        a.edit->SetText(kLinhaBB);
        m.CodBarBoletoExit(a);
        EXPECT_EQ(q.FieldByName("CODIGO_BARRA_BOLETO").AsString(), kBarrasBB);
        a.layout->SetItemIndex(0);
        a.edit->SetText(kBarrasBB);
        // The field is emptied before the second entry. Since both ways give the same digits, a
        // value left from the first would hide a bar code that was not written.
        q.FieldByName("CODIGO_BARRA_BOLETO").Clear();
        m.CodBarBoletoExit(a);
        EXPECT_EQ(q.FieldByName("CODIGO_BARRA_BOLETO").AsString(), kBarrasBB);
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// Works through the two ways of entering a utility code on the sheets of two banks. Given as a bar
// code, it fills the four blocks, the value and the due date; given block by block, it puts the
// bar code together. Each way locks the fields that the other one writes, and a wrong digit must
// leave the row as it was.
TEST_F(Modalidade, AUtilityCodeFillsItsBlocksValueAndDueDate)
{
    naModalidade([&](TF_Titulo_Pagar_Detalhe& d, TF_Titulo_Pagar_Detalhe_Modalidade& m) {
        data::Query& q = d.Q_Titulo_Modalidade;
        // The title's dataset has to be open for changes already, or the issue date could not be
        // set on the next line. Stopping here gives a clearer failure than the error of that
        // assignment.
        ASSERT_NE(form->Q_TituloPagar.State(), data::DataSetState::Browse);
        form->Q_TituloPagar.FieldByName("DATA_EMISSAO").SetAsDateTime(QDateTime(QDate(2026, 12, 1), QTime()));
        for (double banco : {237.0, 33.0}) {
            const std::string nome = std::to_string(int(banco));
            q.FieldByName("CODIGO_BANCO_MODALIDADE").SetAsFloat(banco);
            q.FieldByName("MODALIDADE_PAGAMENTO").SetAsString("11");
            // Bank 237 reaches its sheet for utility codes through the CNAB 240 layout; for bank
            // 33 the layout text is left empty.
            m.leiaute_pagfor = banco == 237 ? "CNAB 240" : "";
            m.MostraTabBanco();
            // Empties what the handler is going to write. The second bank works on the same row
            // and would otherwise find the results of the first.
            for (const char* c : {"VALOR", "VALOR_DOCUMENTO", "DATA_VENCIMENTO_BOLETO", "LINHA_DIGITAVEL_BOLETO"}) q.FieldByName(c).Clear();
            // Returns the sheet that belongs to the bank and the payment form of the row, or null
            // when there is none, so it has to be called after both are set and the tab is
            // arranged.
            payables::TAbaContas* a = m.AbaContasModalidade();
            ASSERT_NE(a, nullptr) << nome;
            EXPECT_TRUE(a->aba->TabVisible()) << nome;
            // Shown for a bar code: the code is typed, the blocks are written from it.
            EXPECT_FALSE(a->codigo->ReadOnly()) << nome;
            EXPECT_TRUE(a->blocos[0]->ReadOnly()) << nome;
            EXPECT_TRUE(a->valor->ReadOnly()) << nome;

            // A wrong check digit changes nothing.
            q.FieldByName("CODIGO_BARRA_BOLETO").SetAsString(QString(kConvenio).replace(3, 1, "9"));
            // The fourth digit, the general check digit, was changed from 1 to 9. The refusal must
            // come before anything is written, so that the row does not end up with blocks and a
            // value from a code that was turned away.
            EXPECT_THROW(m.CodBarContasExit(*a), data::Abort) << nome;
            EXPECT_EQ(dialogs.Texts().back(), L("Atenção! Dígito Verificador não confere!")) << nome;
            EXPECT_TRUE(q.FieldByName("LINHA_DIGITAVEL_BOLETO").IsNull()) << nome;
            EXPECT_TRUE(q.FieldByName("VALOR").IsNull()) << nome;

            q.FieldByName("CODIGO_BARRA_BOLETO").SetAsString(kConvenio);
            m.CodBarContasExit(*a);
            EXPECT_EQ(q.FieldByName("LINHA_DIGITAVEL_BOLETO").AsString(), kConvenioLinha) << nome;
            // Blocks are 12 characters each in the complete line, so the third one begins at 24.
            // It is stored in a field of its own besides being part of the whole line.
            EXPECT_EQ(q.FieldByName("LINHA_DIGITAVEL_BLOCO3").AsString(), QString(kConvenioLinha).mid(24, 12)) << nome;
            EXPECT_DOUBLE_EQ(q.FieldByName("VALOR").AsFloat(), 123.45) << nome;
            // The value of the document is written just for bank 33, while the value to pay is
            // written for both. An empty field reads as 0.
            EXPECT_DOUBLE_EQ(q.FieldByName("VALOR_DOCUMENTO").AsFloat(), banco == 33 ? 123.45 : 0) << nome;
            EXPECT_EQ(q.FieldByName("DATA_VENCIMENTO_BOLETO").AsDateTime().date(), QDate(2027, 1, 15)) << nome;
            // The due date came from the code, so it is locked: changing it by hand would make the
            // row disagree with its own bar code.
            EXPECT_TRUE(a->vencimento->ReadOnly()) << nome;

            // Typed as its line, block by block: the code is put together when the last one completes it.
            a->layout->SetItemIndex(1);
            // Choosing the typed line swaps the locks: the blocks open and the bar code closes, as
            // it is now the result.
            EXPECT_TRUE(a->codigo->ReadOnly()) << nome;
            EXPECT_FALSE(a->blocos[2]->ReadOnly()) << nome;
            q.FieldByName("CODIGO_BARRA_BOLETO").Clear();
            for (int i = 0; i < 4; ++i) q.FieldByName(QStringLiteral("LINHA_DIGITAVEL_BLOCO%1").arg(i + 1)).Clear();
            q.FieldByName("LINHA_DIGITAVEL_BLOCO2").SetAsString(QString(kConvenioLinha).mid(12, 12));
            // Block 2 is sound in itself and is refused for the order alone, since block 1 is
            // still empty.
            EXPECT_THROW(m.BlocoContasExit(*a, a->blocos[1]), data::Abort) << nome;
            EXPECT_EQ(dialogs.Texts().back(),
                      L("Atenção! O Bloco 1 deve ser preenchido antes de preencher os demais blocos. Por favor verifique."))
                << nome;
            for (int i = 0; i < 4; ++i) {
                q.FieldByName(QStringLiteral("LINHA_DIGITAVEL_BLOCO%1").arg(i + 1)).SetAsString(QString(kConvenioLinha).mid(12 * i, 12));
                // Leaving a block checks its own digit at once. The bar code stays empty for the
                // first three and appears with the fourth, when the 44 digits are complete.
                m.BlocoContasExit(*a, a->blocos[i]);
                EXPECT_EQ(q.FieldByName("CODIGO_BARRA_BOLETO").IsNull(), i < 3) << nome << " block " << i + 1;
            }
            EXPECT_EQ(q.FieldByName("CODIGO_BARRA_BOLETO").AsString(), kConvenio) << nome;
            // The last block keeps its 11 digits and gets 9 instead of 4 as its check digit, so
            // the refusal is that of one block and not of the whole code.
            q.FieldByName("LINHA_DIGITAVEL_BLOCO4").SetAsString(QString(kConvenioLinha).mid(36, 11) + "9");
            EXPECT_THROW(m.BlocoContasExit(*a, a->blocos[3]), data::Abort) << nome;
            EXPECT_EQ(dialogs.Texts().back(), L("Atenção! Dígito Verificardo não confere!")) << nome;
            // Back to the bar code, so that the refused block is not checked again when the focus leaves it.
            a->layout->SetItemIndex(0);
        }
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// ---- the serial bar-code reader ----

namespace {

// A reader on a pseudo-terminal: the station's parameter row names its slave side.
struct Leitor {
    // Both descriptors start at -1, so they hold no usable number until openpty fills them in.
    int master = -1, slave = -1;
    QString caminho;
    // Opens the pair and puts it into a state fit for plain bytes before the form connects to it.
    // caminho is the name of the slave side, which the parameter row gives as the reader's port. A
    // failure throws, since a test with no terminal could not say anything about the reader.
    Leitor()
    {
        char nome[256] = {};
        if (openpty(&master, &slave, nome, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
        termios t{};
        tcgetattr(slave, &t);
        // Raw mode turns off line buffering, echo and the translation of carriage returns. With
        // the usual settings the half code sent without a line end would be held back by the
        // terminal, and the form would not get the bytes as they were sent.
        cfmakeraw(&t);
        tcsetattr(slave, TCSANOW, &t);
        caminho = QString::fromLatin1(nome);
    }
    // Closes both ends. The object keeps the slave open for its whole life, so the terminal does
    // not hang up when the form closes its own handle on it.
    ~Leitor()
    {
        ::close(slave);
        ::close(master);
    }
    void envia(const char* bytes) const
    {
        // Writes to the master side, which the form receives on the slave as if the device had
        // sent it. A short write counts as an error, because the test waits afterwards for the
        // exact number of bytes.
        if (::write(master, bytes, strlen(bytes)) != ssize_t(strlen(bytes))) throw std::runtime_error("write");
    }
};

}  // namespace

// The reader's indicator of each sheet that takes codes: its label and the sheet it stands on.
const std::pair<const char*, const char*> kIndicadoresLeitor[] = {
    {"lblCodBarBrd", "TabSheet_terceiro"},
    {"lblCodBarHSBC", "TabSheet2"},
    {"lblCodBarBrasil", "TabDupBancariaBB"},
    {"lblCodBarraReal", "TabDupBancariaReal"},
    {"lblCodBarraUnb", "TabDupBancariaUnb"},
    {"lblCodBarraCtb", "TabDupBancariaCtb"},
    {"lblCodBarraItau", "TabDupBancariaItau"},
    {"lblCodBarraSantander", "TabDupBancariaSantander"},
    {"Label235", "TabDupBancariaBradesco"},
    {"Label263", "TabContasTributosComCodigoBarras"},
    {"Label269", "TabContasTributosComCodigoBarrasSantander"},
    {"lblSofisaLeitorCodBarraDesativado", "tabSofisaTT"},
    {"lblBanrisulLeitorCodBarraDesativado", "tabBanrisulTT"},
    {"lblSafraLeitorCodBarraDesativado", "tabSafraTitulo"},
    {"LblCodBarSicoob", "TbSDupBancariaSicoob"},
    {"LblCodBarCtoSicoob", "TbSContasTributosComCodigoBarrasSicoob"},
};

// Connects the form to a pseudo-terminal and sends codes as a reader would. Checked are the line
// settings taken from the station's parameters, the indicators on the sheets, and the path of each
// code: bytes are gathered until a line end, trimmed, and put into the edit that the row's bank
// and payment form call for.
TEST_F(Modalidade, TheReaderPutsEachCodeIntoTheEditOfTheModalityBank)
{
    // Declared first, so the terminal exists before its name goes into the parameters and outlives
    // the form that connects to it.
    Leitor leitor;
    // The row is found by company and station, so both are taken from the same functions the
    // application uses, the station in upper case. It has to be there before the form opens,
    // because the port is already connected when the callback starts.
    exec("INSERT INTO NORVA_PCP.PARAMETRO_BALANCA (CODIGO_EMPRESA, ESTACAO, PORTA_LEITOR, BITS_SEGUNDOS_LEITOR, BITS_DADOS_LEITOR, "
         "BITS_PARADA_LEITOR, PARIDADE_LEITOR, CONTROLE_FLUXO_LEITOR) VALUES (:1, :2, :3, 38400, 8, 1, 'Nenhum', 'Nenhum')",
         {data::Value(U_NORVA::RetornaEmpresa().toDouble()), data::Value(U_NORVA::RetornaNomeEstacao().toUpper()),
          data::Value(leitor.caminho)});
    naModalidade([&](TF_Titulo_Pagar_Detalhe& d, TF_Titulo_Pagar_Detalhe_Modalidade& m) {
        data::Query& q = d.Q_Titulo_Modalidade;
        // The checks that follow all need an open port, so the test goes no further without one.
        // The boxes shown are added to the failure, since a port that fails to open is reported in
        // a message.
        ASSERT_TRUE(m.ComPortLeitor->Connected()) << dialogs.Texts().join("|").toStdString();
        EXPECT_EQ(m.ComPortLeitor->BaudRate, 38400);
        EXPECT_EQ(m.ComPortLeitor->DataBits, 8);
        EXPECT_EQ(m.ComPortLeitor->StopBits, platform::serial::TStopBits::One);
        EXPECT_EQ(m.ComPortLeitor->Parity, platform::serial::TParity::None);
        EXPECT_EQ(m.ComPortLeitor->FlowControl, platform::serial::TFlowControl::None);
        // Each indicator is a lamp paired with a label, and both must show the connection: the
        // lamp lit and the label saying that the reader is active.
        for (const auto& [led, rotulo] : m.LedsLeitor) {
            EXPECT_TRUE(led->State()) << led->objectName().toStdString();
            EXPECT_EQ(rotulo->Caption(), "Leitor CodBar ativado") << rotulo->objectName().toStdString();
        }
        // Every sheet that takes codes shows the reader's state, the database-list banks' too.
        for (const auto& [nome, folha] : kIndicadoresLeitor) {
            auto* rotulo = m.findChild<ui::Label*>(nome);
            auto* aba = m.findChild<QWidget*>(folha);
            ASSERT_TRUE(rotulo && aba) << nome;
            // Finding a label is not enough, as one placed on the wrong sheet would not be seen.
            // The sheet has to be an ancestor of it.
            EXPECT_TRUE(aba->isAncestorOf(rotulo)) << nome;
            EXPECT_EQ(rotulo->Caption(), "Leitor CodBar ativado") << nome;
        }
        // Sends bytes and then runs the event loop until the port has counted that many more,
        // because the reading is driven by events in this same thread. mensagens is the total
        // number of boxes expected so far, not the number added by this call.
        auto le = [&](const char* bytes, qsizetype mensagens) {
            const qint64 antes = m.ComPortLeitor->BytesRead();
            leitor.envia(bytes);
            // A limit for the wait, so that lost bytes end in a failure and not in a test that
            // hangs. The loop normally ends as soon as the bytes have been counted.
            QDeadlineTimer limite(30000);
            while (m.ComPortLeitor->BytesRead() < antes + qint64(strlen(bytes)) && !limite.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            EXPECT_EQ(dialogs.Texts().size(), mensagens) << dialogs.Texts().join("|").toStdString();
        };
        const qsizetype n = dialogs.Texts().size();
        // No modality bank yet: the code is dropped with a message.
        le("  00190000090123456789701234567178216920000123456 \r\n", n + 1);
        // A code that arrives before the bank is known has no edit to go to. It is dropped, and
        // the user is told to fill in the bank first.
        EXPECT_EQ(dialogs.Texts().back(), L("Atenção!\nInforme o Banco da Modalidade para Ler o Codbar!"));
        q.FieldByName("CODIGO_BANCO_MODALIDADE").SetAsFloat(1);
        q.FieldByName("MODALIDADE_PAGAMENTO").SetAsString("31");
        m.MostraTabBanco();
        // Split across reads; blanks around the code dropped.
        le("  0019000009012345678970123", n + 1);
        // Half a code without a line end must stay in the buffer. The edit is still empty and
        // receives the code in one piece once the rest and the line end have come.
        EXPECT_EQ(m.BB.codigoBarras->Text(), QString());
        le("4567178216920000123456 \r\n", n + 1);
        EXPECT_EQ(m.BB.codigoBarras->Text(), "00190000090123456789701234567178216920000123456");
        // Bradesco CNAB 240 bills and taxes: the utility code's field.
        q.FieldByName("CODIGO_BANCO_MODALIDADE").SetAsFloat(237);
        q.FieldByName("MODALIDADE_PAGAMENTO").SetAsString("11");
        // With this layout and code 11 the code belongs to the utility sheet, so it arrives in the
        // field of the row and not in the edit of a boleto.
        m.leiaute_pagfor = "CNAB 240";
        m.MostraTabBanco();
        le("81610000001234501232027011500000000000001234\r\n", n + 1);
        EXPECT_EQ(q.FieldByName("CODIGO_BARRA_BOLETO").AsString(), "81610000001234501232027011500000000000001234");
        // Two codes in one read: the second replaces the first.
        q.FieldByName("MODALIDADE_PAGAMENTO").SetAsString("31");
        le("111\r\n222\r\n", n + 1);
        // Both lines come in a single write. Each is treated as a complete code and replaces the
        // text, so the edit holds 222 and not the two joined.
        EXPECT_EQ(m.Bradesco.codigoBarras->Text(), "222");
        // Closing the port has to switch the indicators back at once, on every sheet listed,
        // without the form being opened again.
        m.ComPortLeitor->Close();
        for (const auto& [led, rotulo] : m.LedsLeitor) EXPECT_EQ(rotulo->Caption(), "Leitor CodBar desativado");
        for (const auto& [nome, folha] : kIndicadoresLeitor)
            EXPECT_EQ(m.findChild<ui::Label*>(nome)->Caption(), "Leitor CodBar desativado") << nome;
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// Covers the two ways of having no reader: a station with no parameter row, which stays silent,
// and a port that cannot be opened, which is reported. In both the form has to remain usable, as
// codes can also be typed.
TEST_F(Modalidade, WithoutAReaderTheFormShowsAsUsual)
{
    // No parameter row: no message, the labels keep their captions.
    naModalidade([&](TF_Titulo_Pagar_Detalhe&, TF_Titulo_Pagar_Detalhe_Modalidade& m) {
        EXPECT_FALSE(m.ComPortLeitor->Connected());
        EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join("|").toStdString();
        // With nothing configured the labels keep the captions they were designed with, and these
        // differ: one of them already says that the reader is off, the others carry the plain
        // name.
        EXPECT_EQ(m.findChild<ui::Label*>("lblCodBarBrasil")->Caption(), "Leitor CodBar");
        EXPECT_EQ(m.findChild<ui::Label*>("lblCodBarBrd")->Caption(), "Leitor CodBar desativado");
        for (const char* nome : {"lblSofisaLeitorCodBarraDesativado", "lblBanrisulLeitorCodBarraDesativado",
                                 "lblSafraLeitorCodBarraDesativado", "LblCodBarSicoob", "LblCodBarCtoSicoob"}) {
            auto* rotulo = m.findChild<ui::Label*>(nome);
            ASSERT_TRUE(rotulo) << nome;
            EXPECT_EQ(rotulo->Caption(), "Leitor CodBar") << nome;
        }
    });
    // A port that cannot be opened: the message, and the form goes on. The line settings are
    // taken from the row all the same; 115200 is not one of them, "Espaço" gives space parity.
    exec("INSERT INTO NORVA_PCP.PARAMETRO_BALANCA (CODIGO_EMPRESA, ESTACAO, PORTA_LEITOR, BITS_SEGUNDOS_LEITOR, BITS_DADOS_LEITOR, "
         "BITS_PARADA_LEITOR, PARIDADE_LEITOR, CONTROLE_FLUXO_LEITOR) VALUES (:1, :2, '/dev/nao-existe-leitor', 115200, 7, 0, "
         "'Espaço', 'Software')",
         {data::Value(U_NORVA::RetornaEmpresa().toDouble()), data::Value(U_NORVA::RetornaNomeEstacao().toUpper())});
    // The form is opened a second time after the parameter row is added, since the settings are
    // taken up when it opens.
    naModalidade([&](TF_Titulo_Pagar_Detalhe& d, TF_Titulo_Pagar_Detalhe_Modalidade& m) {
        EXPECT_FALSE(m.ComPortLeitor->Connected());
        ASSERT_FALSE(dialogs.Texts().isEmpty());
        EXPECT_EQ(dialogs.Texts().back(), L("Problemas ao abrir conexão com o leitor de CodBar!\nVerifique as suas configurações no "
                                            "cadastro de parâmetros ou no botão \"Leitor\" desta Tela!"));
        // The new row is still being inserted after the message, so the failed connection has not
        // disturbed the opening of the form.
        EXPECT_EQ(d.Q_Titulo_Modalidade.State(), data::DataSetState::Insert);
        // A speed that is not in the accepted list falls back to 9600. The other settings of the
        // row are still applied, which shows that one unusable value does not discard the rest.
        EXPECT_EQ(m.ComPortLeitor->BaudRate, 9600);
        EXPECT_EQ(m.ComPortLeitor->DataBits, 7);
        // The row holds 0 for the stop bits and the port gets two, while 1 gave one stop bit in
        // the test with a working reader. The column is therefore a code and not the number of
        // bits.
        EXPECT_EQ(m.ComPortLeitor->StopBits, platform::serial::TStopBits::Two);
        EXPECT_EQ(m.ComPortLeitor->Parity, platform::serial::TParity::Space);
        EXPECT_EQ(m.ComPortLeitor->FlowControl, platform::serial::TFlowControl::Software);
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// ---- the banks whose payment forms come from the database ----

namespace {

// A code of a database-list bank: the page it shows, whether the favoured party shows and the
// compensation group is enabled, and the compensation a new row ends with ("-" none).
struct FormaLista {
    // Expected screen and defaults for one code. favorecido tells whether the panel of the
    // favoured party shows, and grupo whether the choice of clearing channel is open. grupo is
    // compared just where the account page is the one shown.
    double banco;
    const char* codigo;
    const char* pagina;
    bool favorecido;
    bool grupo;
    const char* compensacao;
};

}  // namespace

// Goes through codes of the four banks of this kind on one open row and compares the page shown,
// what is open on it, and the defaults written to the row. As the row is reused, the favoured
// party is restored before each code; the clearing code must be set or emptied by the arrangement
// itself.
TEST_F(Modalidade, EachCodeOfADatabaseListBankShowsItsPageAndDefaults)
{
    // A clearing code such as 700 or 018 comes together with a closed group in most of these
    // lines, as the payment form leaves no choice; "-" means that the field must be null. The tax
    // codes 17, 22 and 18 hide the favoured party and so also empty its fields.
    const FormaLista formas[] = {
        {41, "01", "tabBanrisulContaCorrente", true, true, "-"},
        {41, "03", "tabBanrisulContaCorrente", true, false, "700"},
        {41, "10", "tabBanrisulContaCorrente", true, false, "018"},
        {41, "41", "tabBanrisulContaCorrente", true, false, "018"},
        // The screen step locks 45's group; a new row's defaults free it again.
        {41, "45", "tabBanrisulContaCorrente", true, true, "009"},
        {41, "30", "tabBanrisulTT", true, true, "-"},
        {41, "11", "tabBanrisulContasTributosComCodigoBarras", true, true, "-"},
        {41, "17", "tabBanrisulTributo", false, true, "-"},
        {637, "01", "tabSofisaContaCorrente", true, true, "-"},
        {637, "44", "tabSofisaContaCorrente", true, false, "018"},
        {637, "31", "tabSofisaTT", true, true, "-"},
        {637, "22", "tabSofisaTributo", false, true, "-"},
        {637, "47", "tabSofisaPIX", true, true, "-"},
        {756, "03", "TbSCreditoCCSicoob", true, false, "700"},
        {756, "05", "TbSCreditoCCSicoob", true, true, "-"},
        {756, "30", "TbSDupBancariaSicoob", true, true, "-"},
        {756, "18", "TbSTributoSicoob", false, true, "-"},
        {422, "DOC", "tabSafraContaCorrente", true, false, "01"},
        {422, "CC", "tabSafraContaCorrente", true, false, "03"},
        {422, "COB", "tabSafraTitulo", true, true, "-"},
    };
    naModalidade([&](TF_Titulo_Pagar_Detalhe& d, TF_Titulo_Pagar_Detalhe_Modalidade& m) {
        data::Query& q = d.Q_Titulo_Modalidade;
        for (const FormaLista& x : formas) {
            const std::string nome = std::to_string(int(x.banco)) + "/" + x.codigo;
            // Each code on a row whose favoured party is the supplier.
            for (const auto& [campo, fornecedor] : {std::pair{"RAZAO_SOCIAL_FAVORECIDO", "RAZAO_SOCIAL_FORNECEDOR"},
                                                    std::pair{"TIPO_PESSOA_FAVORECIDO", "TIPO_PESSOA_FORNECEDOR"},
                                                    std::pair{"CNPJ_CPF_FAVORECIDO", "CGC_FORNECEDOR"}})
                q.FieldByName(campo).SetAsString(form->Q_TituloPagar.FieldByName(fornecedor).AsString());
            q.FieldByName("CODIGO_BANCO_MODALIDADE").SetAsFloat(x.banco);
            q.FieldByName("MODALIDADE_PAGAMENTO").SetAsString(x.codigo);
            m.MostraTabBanco();
            // Returns the tab of the bank in the row, or null for a bank that is not of this kind.
            // The page inside it is then compared by pointer with the one found by name.
            payables::TAbaLista* b = m.AbaListaModalidade();
            ASSERT_NE(b, nullptr) << nome;
            EXPECT_EQ(m.PageControl1->ActivePage(), b->aba) << nome;
            auto* pagina = m.findChild<ui::TabSheet*>(x.pagina);
            ASSERT_NE(pagina, nullptr) << nome;
            EXPECT_FALSE(b->paginas->isHidden()) << nome;
            EXPECT_EQ(b->paginas->ActivePage(), pagina) << nome;
            for (int i = 0; i < b->paginas->PageCount(); ++i)
                EXPECT_EQ(b->paginas->Pages(i)->TabVisible(), b->paginas->Pages(i) == pagina) << nome;
            EXPECT_EQ(!b->favorecido->isHidden(), x.favorecido) << nome;
            // The group for the clearing channel stands on the account page, so its state says
            // nothing while a boleto or tax page is in front.
            if (pagina == b->conta) EXPECT_EQ(b->compensacao->isEnabled(), x.grupo) << nome;
            // The reference is taken after the arrangement, as that is what writes the default. A
            // null field is turned into "-", which keeps it apart from an empty text.
            const data::Field& comp = q.FieldByName("CODIGO_COMPENSACAO");
            EXPECT_EQ(comp.IsNull() ? std::string("-") : comp.AsString().toStdString(), x.compensacao) << nome;
            // A new row of these banks starts as a natural person, the supplier its favoured
            // party; a page that hides the favoured party leaves the row without one.
            const QString fornecedor = form->Q_TituloPagar.FieldByName("RAZAO_SOCIAL_FORNECEDOR").AsString();
            // The name must not be empty, or a favoured party that was emptied by mistake would
            // still equal that of the supplier.
            ASSERT_FALSE(fornecedor.isEmpty());
            if (x.favorecido) {
                EXPECT_EQ(q.FieldByName("TIPO_PESSOA_FAVORECIDO").AsString(), "F") << nome;
                EXPECT_EQ(q.FieldByName("RAZAO_SOCIAL_FAVORECIDO").AsString(), fornecedor) << nome;
            } else {
                // Name, person type and document go together. Each had been filled at the start of
                // this pass, so an empty one shows that the arrangement removed it.
                for (const char* n : {"RAZAO_SOCIAL_FAVORECIDO", "TIPO_PESSOA_FAVORECIDO", "CNPJ_CPF_FAVORECIDO"})
                    EXPECT_TRUE(q.FieldByName(n).AsString().isEmpty()) << nome << " " << n;
            }
            for (const ui::LayoutFault& fault : ui::layoutFaults(m))
                ADD_FAILURE() << nome << ": " << fault.control.toStdString() << " '" << fault.text.toStdString() << "' "
                              << fault.fault.toStdString();
        }
        // The tax page's exercise follows the code; the reference number shows for 16 only.
        q.FieldByName("CODIGO_BANCO_MODALIDADE").SetAsFloat(41);
        q.FieldByName("MODALIDADE_PAGAMENTO").SetAsString("16");
        m.MostraTabBanco();
        // Code 16 takes a full date of eight digits and 17 a month and year of six. Caption and
        // maximum length have to change together, or the edit would cut off what its caption asks
        // for.
        EXPECT_EQ(m.Banrisul.lblExercicio->Caption(), L("Exercício (DDMMAAAA)"));
        EXPECT_EQ(m.Banrisul.exercicio->maxLength(), 8);
        EXPECT_FALSE(m.Banrisul.referencia.front()->isHidden());
        q.FieldByName("MODALIDADE_PAGAMENTO").SetAsString("17");
        // The reference is filled while code 17 is already set, so its removal can be seen. A
        // number in a field that the page hides would otherwise be saved unseen with the row.
        q.FieldByName("NUMERO_REFERENCIA_TRIBUTO").SetAsString("123");
        m.MostraTabBanco();
        EXPECT_EQ(m.Banrisul.lblExercicio->Caption(), L("Exercício (MMAAAA)"));
        EXPECT_EQ(m.Banrisul.exercicio->maxLength(), 6);
        EXPECT_TRUE(m.Banrisul.referencia.front()->isHidden());
        EXPECT_TRUE(q.FieldByName("NUMERO_REFERENCIA_TRIBUTO").IsNull());
        EXPECT_EQ(q.FieldByName("FINALIDADE_DOC").AsString(), "3");
        // Sofisa: the PIX key for 45, the QR code for 47.
        q.FieldByName("CODIGO_BANCO_MODALIDADE").SetAsFloat(637);
        q.FieldByName("MODALIDADE_PAGAMENTO").SetAsString("45");
        m.MostraTabBanco();
        // The key and the QR code exclude each other: 45 opens the first and 47 the second, both
        // on the same row and without reopening the form.
        EXPECT_TRUE(m.edt_Sofisa_chave_pix->isEnabled());
        EXPECT_FALSE(m.edt_sofisa_pix_qrcode->isEnabled());
        q.FieldByName("MODALIDADE_PAGAMENTO").SetAsString("47");
        m.MostraTabBanco();
        EXPECT_FALSE(m.edt_Sofisa_chave_pix->isEnabled());
        EXPECT_TRUE(m.edt_sofisa_pix_qrcode->isEnabled());
        EXPECT_EQ(q.FieldByName("FINALIDADE_DOC").AsString(), "01");
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// The payment forms of these banks come from a query that is opened for the bank of the row. The
// test reads the codes offered, picks one through the combo box as a user would, and then changes
// the bank to see the list replaced.
TEST_F(Modalidade, ADatabaseListBankOffersItsOwnPaymentForms)
{
    naModalidade([&](TF_Titulo_Pagar_Detalhe& d, TF_Titulo_Pagar_Detalhe_Modalidade& m) {
        data::Query& q = d.Q_Titulo_Modalidade;
        q.FieldByName("CODIGO_BANCO_MODALIDADE").SetAsFloat(422);
        m.MostraTabBanco();
        // Safra's letter codes, none of another bank's.
        QStringList codigos;
        // Walks the query from first to last and gathers the codes. They are sorted before the
        // comparison, so the order in which the list is shown plays no part.
        for (m.Q_ModalidadePagFor.First(); !m.Q_ModalidadePagFor.Eof(); m.Q_ModalidadePagFor.Next())
            codigos << m.Q_ModalidadePagFor.FieldByName("MODALIDADE_PAGAMENTO").AsString();
        codigos.sort();
        EXPECT_EQ(codigos, QStringList({"CAB", "CC", "CHQ", "COB", "DOC", "TED"}));
        // Picking a form writes its code and text and arranges the tab for it.
        const int cheque = m.Safra.formas->findText("Cheque Administrativo");
        // The position is looked up by its text, as it depends on the order of the query. A
        // negative one would select nothing, so the test stops here in that case.
        ASSERT_GE(cheque, 0);
        m.Safra.formas->setCurrentIndex(cheque);
        // setCurrentIndex does not raise activated, which Qt sends for a choice made by the user.
        // It is raised by hand, because the code and the text are expected to be written in answer
        // to it.
        emit m.Safra.formas->activated(cheque);
        EXPECT_EQ(q.FieldByName("MODALIDADE_PAGAMENTO").AsString(), "CHQ");
        EXPECT_EQ(q.FieldByName("DESCRICAO_MODALIDADE").AsString(), "Cheque Administrativo");
        // The sheet takes the name of the chosen form, and the panel of clearing channels goes, as
        // a cheque is not sent through one.
        EXPECT_EQ(m.Safra.conta->Caption(), "Cheque Administrativo");
        EXPECT_TRUE(m.Safra.pnlCompensacao->isHidden());
        EXPECT_EQ(q.FieldByName("TIPO_DOCUMENTO").AsString(), "OUT");
        EXPECT_EQ(q.FieldByName("INDICATIVO_FORMA_PAGAMENTO").AsString(), "01");
        // Another bank's tab reopens the list with its own forms.
        q.FieldByName("CODIGO_BANCO_MODALIDADE").SetAsFloat(756);
        m.MostraTabBanco();
        // A code of the new bank can be found and one of the previous bank cannot, so the query
        // was opened again and not merely added to.
        EXPECT_TRUE(m.Q_ModalidadePagFor.Locate("MODALIDADE_PAGAMENTO", {data::Value("41")}));
        EXPECT_FALSE(m.Q_ModalidadePagFor.Locate("MODALIDADE_PAGAMENTO", {data::Value("CHQ")}));
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// Changes the code on an open row of bank 41 and watches which fields survive. What is emptied
// depends on the code before as well as on the new one, so the sequence is part of the test.
TEST_F(Modalidade, MovingFromATitleToAnAccountCodeForgetsTheBarCodeType)
{
    naModalidade([&](TF_Titulo_Pagar_Detalhe& d, TF_Titulo_Pagar_Detalhe_Modalidade& m) {
        data::Query& q = d.Q_Titulo_Modalidade;
        // Calls ConfiguraTelaModalidade without MostraTabBanco, as when the code changes while the
        // bank stays. The form remembers the last code it arranged in V_ModalidadePagamento and
        // compares the next one with it.
        auto arruma = [&](const char* codigo) {
            q.FieldByName("MODALIDADE_PAGAMENTO").SetAsString(codigo);
            m.ConfiguraTelaModalidade();
        };
        q.FieldByName("CODIGO_BANCO_MODALIDADE").SetAsFloat(41);
        m.MostraTabBanco();
        arruma("30");
        EXPECT_EQ(m.V_ModalidadePagamento, "30");
        // Gives the row a bar-code type and the form its name, as if a boleto had been read. Going
        // from 30 to the account code 01 must remove both, because an account credit has no
        // boleto.
        q.FieldByName("ID_TIPO_CODBAR").SetAsFloat(5);
        m.Banrisul.nomeTipoCodBar->SetCaption("BRADESCO");
        arruma("01");
        EXPECT_TRUE(q.FieldByName("ID_TIPO_CODBAR").IsNull());
        EXPECT_TRUE(m.Banrisul.nomeTipoCodBar->Caption().isEmpty());
        // Between account codes the type stays.
        q.FieldByName("ID_TIPO_CODBAR").SetAsFloat(5);
        // From 01 to 03 and back the type is left alone. It is the step from a title to an account
        // that empties it, not every change of code.
        arruma("03");
        arruma("01");
        EXPECT_DOUBLE_EQ(q.FieldByName("ID_TIPO_CODBAR").AsFloat(), 5);
        // Banrisul 05 is shown as an account but keeps only the common start.
        q.FieldByName("FINALIDADE_TED").Clear();
        arruma("05");
        // Code 05 gets the clearing code 700, but the purpose of a TED, emptied just before, is
        // not filled in. It so shares the first part of the account defaults and not what comes
        // after.
        EXPECT_EQ(q.FieldByName("CODIGO_COMPENSACAO").AsString(), "700");
        EXPECT_TRUE(q.FieldByName("FINALIDADE_TED").IsNull());
        // A PIX transfer by key: the account goes.
        q.FieldByName("CONTA_CORRENTE_FORNECEDOR").SetAsFloat(12345);
        arruma("45");
        // A PIX payment by key needs no account, so the number typed earlier must not remain in
        // the row.
        EXPECT_TRUE(q.FieldByName("CONTA_CORRENTE_FORNECEDOR").IsNull());
        EXPECT_EQ(q.FieldByName("CODIGO_COMPENSACAO").AsString(), "009");
        EXPECT_TRUE(m.pnlBanrisulPix->isEnabled());
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// Opening a stored row of bank 637 for editing replaces the clearing code by the one its payment
// form calls for, and closes the choice. The row is stored with 018 on purpose, so the change to
// 700 can be seen.
TEST_F(Modalidade, AnExistingSofisaRowTakesItsCompensationWhenEdited)
{
    exec("INSERT INTO NORVA_FIN.TITULO_PAGAR_MODALIDADE (ID_TITULO_PAGAR_MODALIDADE, SEQUENCIAL_TITULO_PAGAR, VALOR, "
         "CODIGO_BANCO_MODALIDADE, MODALIDADE_PAGAMENTO, CODIGO_COMPENSACAO) VALUES (901, :1, 10, 637, '03', '018')",
         {data::Value(chave)});
    noDetalhe([&](TF_Titulo_Pagar_Detalhe& d) {
        // Brings the page with the payment rows to the front before a row is looked for, as a user
        // does before editing one.
        d.PageControl1->SetActivePage(d.TabSheet4);
        // Registers what is to be done once the form is open. It has to come before the button is
        // clicked, since the click opens the form and does not return until it closes.
        dialogs.OnModal("F_Titulo_Pagar_Detalhe_Modalidade", [&](ui::Form& fm) {
            auto& m = static_cast<TF_Titulo_Pagar_Detalhe_Modalidade&>(fm);
            data::Query& q = d.Q_Titulo_Modalidade;
            EXPECT_EQ(q.State(), data::DataSetState::Edit);
            EXPECT_EQ(m.PageControl1->ActivePage(), m.tabSofisa);
            EXPECT_EQ(q.FieldByName("CODIGO_COMPENSACAO").AsString(), "700");
            EXPECT_FALSE(m.Sofisa.compensacao->isEnabled());
            q.FieldByName("MODALIDADE_PAGAMENTO").SetAsString("01");
            m.ConfiguraTelaModalidade();
            // Code 01 has no fixed clearing code, so the one taken from 03 is removed again and
            // not left behind.
            EXPECT_TRUE(q.FieldByName("CODIGO_COMPENSACAO").IsNull());
            // The edit is cancelled before the form is closed, so none of the changes made for the
            // test reach the table.
            q.Cancel();
            m.Cancela();
        });
        ASSERT_TRUE(d.Q_Titulo_Modalidade.Locate("ID_TITULO_PAGAR_MODALIDADE", {data::Value(901.0)}));
        d.SpeedButton2Click(d.SpeedButton2);
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// The supplier's register takes the row's bank data only with the right to change records,
// after a confirmation that shows what it holds and what it will hold, with an audit row.
TEST_F(Modalidade, UpdatingTheSupplierTakesTheRightAndShowsOldAndNewValues)
{
    // Kept outside the callback, because the register is read again after the form has closed.
    const double fornecedor = f("CODIGO_FORNECEDOR").AsFloat();
    exec("UPDATE NORVA_MAT.FORNECEDOR SET CODIGO_BANCO = 1, CODIGO_AGENCIA = '1111', DIGITO_AGENCIA = '1', CONTA_CORRENTE = '2222', "
         "DIGITO_CONTA_CORRENTE = '2' WHERE CODIGO_FORNECEDOR = :1",
         {data::Value(fornecedor)});
    // Packs bank, branch and account into one number, so that a single comparison shows whether
    // any of them changed: 1, 1111 and 2222 give 111112222. It works because branch and account
    // have four digits here and do not run into each other.
    auto conta = [&] {
        return number("SELECT CODIGO_BANCO * 100000000 + CODIGO_AGENCIA * 10000 + CONTA_CORRENTE FROM NORVA_MAT.FORNECEDOR "
                      "WHERE CODIGO_FORNECEDOR = :1",
                      {data::Value(fornecedor)});
    };
    auto auditorias = [&] { return number("SELECT COUNT(*) FROM NORVA.LOG_NORVA WHERE ACTION = 'ATUALIZA_FORNECEDOR'"); };
    naModalidade([&](TF_Titulo_Pagar_Detalhe& d, TF_Titulo_Pagar_Detalhe_Modalidade& m) {
        data::Query& q = d.Q_Titulo_Modalidade;
        q.FieldByName("CODIGO_BANCO_MODALIDADE").SetAsFloat(1);
        q.FieldByName("MODALIDADE_PAGAMENTO").SetAsString("01");
        q.FieldByName("CODIGO_BANCO_FORNECEDOR").SetAsFloat(341);
        q.FieldByName("CODIGO_AGENCIA_FORNECEDOR").SetAsFloat(3333);
        q.FieldByName("DIGITO_AGENCIA_FORNECEDOR").SetAsString("3");
        q.FieldByName("CONTA_CORRENTE_FORNECEDOR").SetAsFloat(4444);
        q.FieldByName("DIGITO_CONTA_FORNECEDOR").SetAsString("4");
        // Without the right the action is off, and refused however it is reached.
        erp::setSessionValue(*conn, "NO_UPDATE", data::Value(1.0));
        // The session value is read when the form is shown, so FormShow is run again after each
        // change of the right. Otherwise the button would keep the state it had at the first
        // opening.
        m.FormShow(&m);
        EXPECT_FALSE(m.B_AtualizaCadForn->isEnabled());
        // The handler is called although its button is disabled. The right has to be checked
        // inside the handler too, since the button is not the single way to reach it.
        EXPECT_THROW(m.B_AtualizaCadFornClick(m.B_AtualizaCadForn), data::Abort);
        EXPECT_EQ(dialogs.Texts().back(), L("Usuário não possui permissão para alterar registros!"));
        EXPECT_EQ(conta(), 100000000 + 11110000 + 2222);
        erp::setSessionValue(*conn, "NO_UPDATE", data::Value());
        m.FormShow(&m);
        EXPECT_TRUE(m.B_AtualizaCadForn->isEnabled());
        // No changes nothing; the question shows the register's values and the row's.
        dialogs.Answer(ui::mrNo);
        // The answer is queued before the click, as the question waits for it inside the handler.
        m.B_AtualizaCadFornClick(m.B_AtualizaCadForn);
        const QString pergunta = dialogs.Texts().back();
        // The question pairs the value in the register with that of the row for each field, so the
        // user can see what would be lost. Its texts are compared in parts, which leaves the
        // wording around them free.
        for (const char* parte : {"Banco: 1 → 341", "Agência: 1111 → 3333", "Conta corrente: 2222 → 4444", "Dígito conta: 2 → 4"})
            EXPECT_TRUE(pergunta.contains(L(parte))) << parte << " in " << pergunta.toStdString();
        EXPECT_EQ(conta(), 100000000 + 11110000 + 2222);
        EXPECT_EQ(auditorias(), 0);
        dialogs.Answer(ui::mrYes);
        m.B_AtualizaCadFornClick(m.B_AtualizaCadForn);
        EXPECT_EQ(dialogs.Texts().back(), "Dados atualizados!");
    });
    // 341, 3333 and 4444 packed in the same way. It is read after the form has closed, to show
    // that the change lasted.
    EXPECT_EQ(conta(), 34100000000.0 + 33330000 + 4444);
    // One record for the one confirmed update; the attempt without the right and the one answered
    // with No left none.
    EXPECT_EQ(auditorias(), 1);
    // The audit text uses a plain arrow of two characters where the question shows a real one, so
    // the two texts have to be searched for separately.
    EXPECT_NE(scalar("SELECT OBSERVACAO FROM NORVA.LOG_NORVA WHERE ACTION = 'ATUALIZA_FORNECEDOR'").toString().indexOf("Banco: 1 -> 341"), -1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// Opening a stored row shows it as it is: a Banrisul PIX by bank data keeps its bank and
// account, a QR-code row keeps its key.
TEST_F(Modalidade, ShowingAStoredRowNeverChangesIt)
{
    // A payment by bank data is the delicate case for bank 41: its code 45 with a key removes the
    // account, so opening a row of key type 05 must not be treated like picking 45 anew.
    exec("INSERT INTO NORVA_FIN.TITULO_PAGAR_MODALIDADE (ID_TITULO_PAGAR_MODALIDADE, SEQUENCIAL_TITULO_PAGAR, VALOR, CODIGO_BANCO_MODALIDADE, "
         "MODALIDADE_PAGAMENTO, TIPO_CHAVE, CODIGO_BANCO_FORNECEDOR, CODIGO_AGENCIA_FORNECEDOR, CONTA_CORRENTE_FORNECEDOR, "
         "DIGITO_CONTA_FORNECEDOR) VALUES (902, :1, 10, 41, '45', '05', 341, '1234', '56789', '0')",
         {data::Value(chave)});
    // A QR row that also carries a key. Code 47 closes the key edit on the screen, which must not
    // go as far as emptying the field of a stored row.
    exec("INSERT INTO NORVA_FIN.TITULO_PAGAR_MODALIDADE (ID_TITULO_PAGAR_MODALIDADE, SEQUENCIAL_TITULO_PAGAR, VALOR, CODIGO_BANCO_MODALIDADE, "
         "MODALIDADE_PAGAMENTO, TIPO_CHAVE, CHAVE_PIX, PIX_QRCODE) VALUES (903, :1, 10, 237, '47', '02', 'pix@norva.com', 'X')",
         {data::Value(chave)});
    // The fields that arranging a PIX row may write to. Their order matters below, where the value
    // at one position is checked by itself.
    const char* const campos[] = {"CODIGO_BANCO_FORNECEDOR", "CODIGO_AGENCIA_FORNECEDOR", "CONTA_CORRENTE_FORNECEDOR",
                                  "DIGITO_CONTA_FORNECEDOR", "TIPO_CHAVE", "CHAVE_PIX", "PIX_QRCODE"};
    for (const double id : {902.0, 903.0}) {
        QStringList antes, mostrado;
        noDetalhe([&](TF_Titulo_Pagar_Detalhe& d) {
            d.PageControl1->SetActivePage(d.TabSheet4);
            ASSERT_TRUE(d.Q_Titulo_Modalidade.Locate("ID_TITULO_PAGAR_MODALIDADE", {data::Value(id)}));
            for (const char* c : campos) antes << d.Q_Titulo_Modalidade.FieldByName(c).AsString();
            dialogs.OnModal("F_Titulo_Pagar_Detalhe_Modalidade", [&](ui::Form& fm) {
                auto& m = static_cast<TF_Titulo_Pagar_Detalhe_Modalidade&>(fm);
                // Read while the form is open, after it has arranged itself for the row. That is
                // the moment at which an unwanted change would show, before the edit is cancelled.
                for (const char* c : campos) mostrado << d.Q_Titulo_Modalidade.FieldByName(c).AsString();
                d.Q_Titulo_Modalidade.Cancel();
                m.Cancela();
            });
            d.SpeedButton2Click(d.SpeedButton2);
        });
        // Checks one known value of each row: position 0 is the supplier's bank and position 5 the
        // key. Without it, two lists full of empty texts would be equal and prove nothing.
        EXPECT_EQ(antes.at(id == 902.0 ? 0 : 5), id == 902.0 ? "341" : "pix@norva.com") << id;
        // Also fails if the form did not open, as the second list would then be empty and the
        // first has seven entries.
        EXPECT_EQ(mostrado, antes) << id;
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// The favoured party's CNPJ or CPF of a stored row is shown punctuated, as on the title.
TEST_F(Modalidade, AStoredRowShowsTheFavouredPartysDocumentPunctuated)
{
    // 14 digits are shown with the CNPJ mask and 11 with that of a CPF. Any other length has no
    // mask to take, so 123 is shown as stored.
    const std::pair<const char*, const char*> casos[] = {{"11222333000181", "11.222.333/0001-81"}, {"52998224725", "529.982.247-25"},
                                                         {"123", "123"}};
    int id = 920;
    for (const auto& [guardado, mostrado] : casos) {
        exec("INSERT INTO NORVA_FIN.TITULO_PAGAR_MODALIDADE (ID_TITULO_PAGAR_MODALIDADE, SEQUENCIAL_TITULO_PAGAR, VALOR, "
             "CODIGO_BANCO_MODALIDADE, MODALIDADE_PAGAMENTO, CNPJ_CPF_FAVORECIDO) VALUES (:1, :2, 10, 341, '01', :3)",
             {data::Value(id), data::Value(chave), data::Value(guardado)});
        // Set by the handler when the form really opens. The expectation inside would otherwise
        // not be reached, and the test would pass without having looked.
        bool mostrada = false;
        noDetalhe([&](TF_Titulo_Pagar_Detalhe& d) {
            d.PageControl1->SetActivePage(d.TabSheet4);
            dialogs.OnModal("F_Titulo_Pagar_Detalhe_Modalidade", [&](ui::Form& fm) {
                auto& m = static_cast<TF_Titulo_Pagar_Detalhe_Modalidade&>(fm);
                mostrada = true;
                // The edits of this kind are named by a common stem and the suffix of the bank's
                // tab, so the suffix is taken from the tab itself.
                auto* e = m.findChild<QLineEdit*>(QStringLiteral("dbeCNPJCPF") + m.Itau.sufixo);
                ASSERT_NE(e, nullptr);
                EXPECT_EQ(e->text(), QString::fromLatin1(mostrado));
                d.Q_Titulo_Modalidade.Cancel();
                m.Cancela();
            });
            ASSERT_TRUE(d.Q_Titulo_Modalidade.Locate("ID_TITULO_PAGAR_MODALIDADE", {data::Value(double(id))}));
            d.SpeedButton2Click(d.SpeedButton2);
        });
        EXPECT_TRUE(mostrada) << guardado;
        // Removes the row before the next case, so that its 10 do not add to the rows the title
        // already has. The key is raised too, so no number is used twice.
        exec("DELETE FROM NORVA_FIN.TITULO_PAGAR_MODALIDADE WHERE ID_TITULO_PAGAR_MODALIDADE = :1", {data::Value(id)});
        ++id;
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// Stores a row of bank 399 for each code, opens it for editing and checks the sheet, its caption
// and which account fields are locked. Working with stored rows means that the screen is arranged
// by the opening alone, with no code typed.
TEST_F(Modalidade, HsbcShowsTheSheetOfItsCodeWithItsAccountFieldsLocked)
{
    struct Caso {
        const char* codigo;
        const char* folha;
        const char* caption;
        // Both locks are compared with the read-only state of an edit, the branch first and the
        // account second. For the title sheet they are left out of the comparison.
        bool agencia, conta, inss;   // locked, locked, INSS code shown
    };
    const Caso casos[] = {
        {"01", "TabSheet1", "Crédito em Conta Corrente", false, false, false},
        {"02", "TabSheet1", "Crédito Administrativo", false, true, false},
        {"05", "TabSheet1", "Crédito em Conta Poupança", true, false, false},
        {"34", "TabSheet1", "Arrecadação de Tributos Federeais", true, true, true},
        {"31", "TabSheet2", "Liquidação de Títulos em Carteira em outros Bancos", false, false, false},
    };
    for (const Caso& c : casos) {
        // The rows of the title are removed first, because each case stores its own under the same
        // key, 902.
        exec("DELETE FROM NORVA_FIN.TITULO_PAGAR_MODALIDADE WHERE SEQUENCIAL_TITULO_PAGAR = :1", {data::Value(chave)});
        exec("INSERT INTO NORVA_FIN.TITULO_PAGAR_MODALIDADE (ID_TITULO_PAGAR_MODALIDADE, SEQUENCIAL_TITULO_PAGAR, VALOR, "
             "CODIGO_BANCO_MODALIDADE, MODALIDADE_PAGAMENTO, CODIGO_BANCO_FORNECEDOR) VALUES (902, :1, 10, 399, :2, 341)",
             {data::Value(chave), data::Value(c.codigo)});
        noDetalhe([&](TF_Titulo_Pagar_Detalhe& d) {
            d.PageControl1->SetActivePage(d.TabSheet4);
            dialogs.OnModal("F_Titulo_Pagar_Detalhe_Modalidade", [&](ui::Form& fm) {
                auto& m = static_cast<TF_Titulo_Pagar_Detalhe_Modalidade&>(fm);
                auto* folha = m.findChild<ui::TabSheet*>(c.folha);
                EXPECT_EQ(m.PageControl1->ActivePage(), m.TabHSBC) << c.codigo;
                EXPECT_EQ(m.PageControl3->ActivePage(), folha) << c.codigo;
                EXPECT_EQ(folha->Caption(), L(c.caption)) << c.codigo;
                // The two visibilities must differ, so exactly one of the sheets is shown,
                // whichever it is.
                EXPECT_NE(m.TabSheet1->TabVisible(), m.TabSheet2->TabVisible()) << c.codigo;
                // The title sheet leaves the credit sheet's locks as the last credit code set them.
                if (folha == m.TabSheet1) {
                    EXPECT_EQ(m.findChild<ui::DBEdit*>("DBEdit7")->ReadOnly(), c.agencia) << c.codigo;
                    EXPECT_EQ(m.findChild<ui::DBEdit*>("DBEdit8")->ReadOnly(), c.conta) << c.codigo;
                }
                EXPECT_EQ(!m.findChild<QWidget*>("pnlCodigoPagamentoINSSHSBC")->isHidden(), c.inss) << c.codigo;
                // The row was stored with the bank's number alone. On the title sheet its name has
                // to be filled in as well, looked up from 341.
                if (folha == m.TabSheet2)
                    EXPECT_EQ(d.Q_Titulo_Modalidade.FieldByName("BANCO_CREDITO").AsString(), L("ITAÚ UNIBANCO S.A.")) << c.codigo;
                for (const ui::LayoutFault& fault : ui::layoutFaults(m))
                    ADD_FAILURE() << c.codigo << ": " << fault.control.toStdString() << " " << fault.fault.toStdString();
                d.Q_Titulo_Modalidade.Cancel();
                m.Cancela();
            });
            ASSERT_TRUE(d.Q_Titulo_Modalidade.Locate("ID_TITULO_PAGAR_MODALIDADE", {data::Value(902.0)}));
            d.SpeedButton2Click(d.SpeedButton2);
        });
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// Looking at the payment rows updates VALOR_CARTEIRA, the part of the title that no row pays. The
// test opens the title three times: without rows, with one of 40, and after the title has been
// settled, when the stored figure must be left alone.
TEST_F(Modalidade, OpeningTheRowsKeepsWhatTheyDoNotPayAsTheTitlesCarteira)
{
    auto carteira = [&] {
        return number("SELECT VALOR_CARTEIRA FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1", {data::Value(chave)});
    };
    // Starts from null, so a figure found afterwards must have been written by the opening. The
    // list is read again, because it still holds the row from before the change.
    exec("UPDATE NORVA_FIN.TITULO_PAGAR SET VALOR_CARTEIRA = NULL WHERE SEQUENCIAL_TITULO_PAGAR = :1", {data::Value(chave)});
    openList(chave);
    double liquido = 0;
    noDetalhe([&](TF_Titulo_Pagar_Detalhe& d) {
        // The net value less what was already settled outside the payment rows. It is computed
        // with the form's own methods, so the expected figure follows the title of the fixture.
        liquido = d.CalculaValorLiquidoTitulo() - d.TotalBaixadoSemModalidade();
        d.PageControl1->SetActivePage(d.TabSheet4);
        // The figure is put into the open title and not written straight to the table. It reaches
        // the database when the title is saved, which has happened by the time the callback's
        // caller returns.
        EXPECT_NE(d.MainTable->State(), data::DataSetState::Browse);
    });
    // The next step takes 40 away from this value, so a smaller title would make the expected
    // remainder meaningless.
    ASSERT_GT(liquido, 40);
    // No row: the whole net value, saved with the title.
    EXPECT_NEAR(carteira(), liquido, 0.005);
    // A row of 40: what is left.
    exec("INSERT INTO NORVA_FIN.TITULO_PAGAR_MODALIDADE (ID_TITULO_PAGAR_MODALIDADE, SEQUENCIAL_TITULO_PAGAR, VALOR) VALUES (903, :1, 40)",
         {data::Value(chave)});
    // Changing to the page is all that is needed; no row is opened or edited.
    noDetalhe([&](TF_Titulo_Pagar_Detalhe& d) { d.PageControl1->SetActivePage(d.TabSheet4); });
    EXPECT_NEAR(carteira(), liquido - 40, 0.005);
    // A settled title is left as it is.
    exec("UPDATE NORVA_FIN.TITULO_PAGAR SET DATA_BAIXA = :1, VALOR_CARTEIRA = 7 WHERE SEQUENCIAL_TITULO_PAGAR = :2",
         {data::Value(hoje), data::Value(chave)});
    openList(chave);
    noDetalhe([&](TF_Titulo_Pagar_Detalhe& d) { d.PageControl1->SetActivePage(d.TabSheet4); });
    // 7 is a figure the calculation would not give for this title, as the row of 40 leaves another
    // remainder. Finding it unchanged shows that a settled title was not computed again.
    EXPECT_NEAR(carteira(), 7, 0.005);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// ---- the payment forms built into the form ----

TEST(FormaLancamento, EachBuiltInListHasItsBanksCodes)
{
    // itens is the length of the whole list, so an entry added or lost is noticed even if the one
    // looked up is still right.
    struct Caso {
        double banco;
        bool cnab240;
        int itens;
        const char* texto;
        const char* codigo;
    };
    // Some texts of bank 237 end in a tab or in a blank and a tab. They are compared as they
    // stand, because rows are saved with that same text.
    const Caso casos[] = {
        {1, false, 16, "OP à disposição", "10"},
        {356, false, 19, "Tributo - DPVAT SP", "27"},
        {409, false, 9, "Tributo - DARF Simples", "05"},
        {745, false, 5, "TED (novo)", "083"},
        {341, false, 23, "PIX QR-CODE", "47"},
        {33, false, 18, "Ordem de Crédito por Teleprocessamento - OCT", "35"},
        {237, true, 33, "Tributo - IPVA\t", "25"},
        {237, true, 33, "Liquidação de Títulos do Próprio Banco", "30"},
        {237, true, 33, "Cadastro de favorecidos \t", "99"},
    };
    for (const Caso& c : casos) {
        const QStringList textos = payables::TextosFormaLancamento(c.banco, c.cnab240);
        EXPECT_EQ(textos.size(), c.itens) << c.banco;
        const int i = textos.indexOf(L(c.texto));
        // A text that is not found gives -1, which must not be used as a position in the call that
        // follows.
        ASSERT_GE(i, 0) << c.texto;
        EXPECT_EQ(payables::CodigoFormaLancamento(c.banco, c.cnab240, i), c.codigo) << c.texto;
    }
    // A bank without a built-in list, and Bradesco's Pagfor layout, have none here.
    EXPECT_TRUE(payables::TextosFormaLancamento(104, false).isEmpty());
    // Without the CNAB 240 flag bank 237 has no built-in list, which is why the flag is passed
    // along with the bank throughout.
    EXPECT_TRUE(payables::TextosFormaLancamento(237, false).isEmpty());
    // The list of bank 1 has 16 entries, so 16 is the first position past its end. It gives an
    // empty code and does not read beyond the list.
    EXPECT_TRUE(payables::CodigoFormaLancamento(1, false, 16).isEmpty());
}

// Picks payment forms by their text on one open row and checks what each choice writes: the code,
// the supplier's bank, the service type, the clearing code, and the sheet brought to the front.
// Several choices depend on values left in the row, so these are set just before.
TEST_F(Modalidade, PickingAPaymentFormWritesItsCodeAndWhatGoesWithIt)
{
    naModalidade([&](TF_Titulo_Pagar_Detalhe& d, TF_Titulo_Pagar_Detalhe_Modalidade& m) {
        data::Query& q = d.Q_Titulo_Modalidade;
        // Sets the bank, arranges its tab and then calls the handler with the position of the
        // text. The plain list is searched first and the CNAB 240 one second, since bank 237 has
        // entries just in the latter. The ASSERT leaves this helper alone; the caller goes on with
        // its next step.
        auto escolhe = [&](double banco, const char* texto) {
            q.FieldByName("CODIGO_BANCO_MODALIDADE").SetAsFloat(banco);
            m.leiaute_pagfor = "CNAB 240";
            m.MostraTabBanco();
            const int i = payables::TextosFormaLancamento(banco, false).indexOf(L(texto));
            const int j = i >= 0 ? i : payables::TextosFormaLancamento(banco, true).indexOf(L(texto));
            ASSERT_GE(j, 0) << texto;
            m.FormaLancamentoChange(banco, j);
        };
        auto s = [&](const char* n) { return q.FieldByName(n).AsString(); };
        escolhe(1, "Crédito em Conta Corrente");
        EXPECT_EQ(s("MODALIDADE_PAGAMENTO"), "01");
        // A credit in an account of bank 1 implies that the receiver's bank is 1, so it is filled
        // in. The payment order chosen next pays no account and empties both bank and account.
        EXPECT_DOUBLE_EQ(q.FieldByName("CODIGO_BANCO_FORNECEDOR").AsFloat(), 1);
        EXPECT_EQ(m.BB.paginas->ActivePage(), m.BB.credito);
        escolhe(1, "OP à disposição");
        EXPECT_EQ(s("MODALIDADE_PAGAMENTO"), "10");
        EXPECT_TRUE(q.FieldByName("CODIGO_BANCO_FORNECEDOR").IsNull());
        EXPECT_TRUE(q.FieldByName("CONTA_CORRENTE_FORNECEDOR").IsNull());
        // Real's DARF Simples on a new row; its bar-code payment is a tax only with FGTS.
        escolhe(356, "Tributo - DARF Simples");
        // The receipt code and the service type are filled in with the choice, and the tax sheet
        // comes to the front, so the user finds the usual values already there.
        EXPECT_EQ(s("CODIGO_RECEITA_TRIBUTO"), "6106");
        EXPECT_EQ(s("FINALIDADE_DOC"), "22");
        EXPECT_EQ(m.Real.paginas->ActivePage(), m.Real.tributo);
        // The same payment form is chosen twice with the FGTS switch changed in between. At 0 the
        // service type is 98, at 1 it is 22, the same as that of a tax.
        q.FieldByName("PAGAMENTO_FGTS").SetAsFloat(0);
        escolhe(356, "Pagamento de Contas e Tributos com Código de Barras");
        EXPECT_EQ(s("FINALIDADE_DOC"), "98");
        q.FieldByName("PAGAMENTO_FGTS").SetAsFloat(1);
        escolhe(356, "Pagamento de Contas e Tributos com Código de Barras");
        EXPECT_EQ(s("FINALIDADE_DOC"), "22");
        // Unibanco's own account: the bank is Unibanco.
        escolhe(409, "Crédito em Conta Corrente do Unibanco");
        // This form names the bank in its own text, so the supplier's bank is set to 409 whatever
        // was there before.
        EXPECT_DOUBLE_EQ(q.FieldByName("CODIGO_BANCO_FORNECEDOR").AsFloat(), 409);
        EXPECT_EQ(s("CODIGO_COMPENSACAO"), "5");
        // Bradesco CNAB 240 keeps the list's text as it stands, with its tab.
        escolhe(237, "Tributo - IPVA\t");
        EXPECT_EQ(s("MODALIDADE_PAGAMENTO"), "25");
        // The trailing tab is stored too. Trimming it here would make the saved text differ from
        // the entry of the list.
        EXPECT_EQ(s("DESCRICAO_MODALIDADE"), L("Tributo - IPVA\t"));
        EXPECT_EQ(m.Bradesco.paginas->ActivePage(), m.Bradesco.ipva);
        // Itau PIX: no account.
        escolhe(341, "PIX TRANSFERÊNCIA");
        EXPECT_TRUE(q.FieldByName("CODIGO_AGENCIA_FORNECEDOR").IsNull());
        EXPECT_EQ(s("FINALIDADE_DOC"), "20");
        // Santander credit: a supplier of another bank is told and moved to Santander.
        const int caixas = dialogs.Texts().size();
        // With the supplier already at bank 33 the choice must stay silent. With 237 it shows one
        // message and changes the bank, which shows that the box belongs to the change and not to
        // the payment form.
        q.FieldByName("CODIGO_BANCO_FORNECEDOR").SetAsFloat(33);
        escolhe(33, "Crédito em Conta Corrente");
        EXPECT_EQ(dialogs.Texts().size(), caixas);
        q.FieldByName("CODIGO_BANCO_FORNECEDOR").SetAsFloat(237);
        escolhe(33, "Crédito em Conta Corrente");
        ASSERT_EQ(dialogs.Texts().size(), caixas + 1);
        EXPECT_TRUE(dialogs.Texts().back().contains("Banco Santander"));
        EXPECT_DOUBLE_EQ(q.FieldByName("CODIGO_BANCO_FORNECEDOR").AsFloat(), 33);
        EXPECT_EQ(s("CODIGO_COMPENSACAO"), "000");
        // A list of another bank than the row's changes nothing.
        m.FormaLancamentoChange(1, 0);
        EXPECT_DOUBLE_EQ(q.FieldByName("CODIGO_BANCO_FORNECEDOR").AsFloat(), 33);
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// A code typed into the header is labelled with its own payment form, as the bank's list
// names it (not with the "Crédito Conta Corrente" a new row starts with); a code the bank
// does not offer is labelled with none.
TEST_F(Modalidade, ATypedCodeIsLabelledWithItsOwnPaymentForm)
{
    // descricao is the text expected on the row and on the screen; it is empty where the bank does
    // not offer the code. Code 47 shows that this depends on the bank: 237 has a text for it and
    // 41 has none.
    const struct {
        double banco;
        const char* leiaute;
        const char* codigo;
        const char* descricao;
    } casos[] = {
        {341, "CNAB 240", "31", "PAGAMENTO DE TÍTULOS EM COBRANÇA EM OUTROS BANCOS"},
        {341, "CNAB 240", "45", "PIX TRANSFERÊNCIA"},
        {237, "CNAB 240", "47", "Pix QR-CODE"},
        {237, "", "31", "Título de Terceiro (Boleto Bancário)"},
        {399, "", "31", "Liquidação de Títulos em Carteira em outros Bancos"},
        {1, "CNAB 240", "11", "Pagamento de Contas e Tributos com Código de Barras"},
        {41, "CNAB 240", "45", "Transferências via PIX"},
        {422, "CNAB 240", "CHQ", "Cheque Administrativo"},
        {341, "CNAB 240", "99", ""},
        {41, "CNAB 240", "47", ""},
    };
    naModalidade([&](TF_Titulo_Pagar_Detalhe& d, TF_Titulo_Pagar_Detalhe_Modalidade& m) {
        data::Query& q = d.Q_Titulo_Modalidade;
        for (const auto& caso : casos) {
            // Names the bank and code in each failure reported from this pass, including those
            // raised inside calls.
            SCOPED_TRACE(std::to_string(int(caso.banco)) + " " + caso.codigo);
            q.FieldByName("CODIGO_BANCO_MODALIDADE").SetAsFloat(caso.banco);
            m.DBEdit2Exit(m.DBEdit2);
            m.leiaute_pagfor = caso.leiaute;
            m.MostraTabBanco();
            // Whatever the last case left, the row starts as a new one does.
            q.FieldByName("MODALIDADE_PAGAMENTO").SetAsString("01");
            q.FieldByName("DESCRICAO_MODALIDADE").SetAsString(L("Crédito Conta Corrente"));
            q.FieldByName("MODALIDADE_PAGAMENTO").SetAsString(caso.codigo);
            // Leaving the edit is what looks up the text. Setting the field alone is not enough,
            // as the description was deliberately put back to that of code 01 just before.
            m.dbeFormaLancamentoExit(m.dbeFormaLancamento);
            EXPECT_EQ(q.FieldByName("MODALIDADE_PAGAMENTO").AsString().toStdString(), caso.codigo);
            EXPECT_EQ(q.FieldByName("DESCRICAO_MODALIDADE").AsString().toStdString(), caso.descricao);
            // The label beside the code must agree with the field, so the user sees what is going
            // to be saved.
            EXPECT_EQ(m.DBTextFormaLancamento->text().toStdString(), caso.descricao);
        }
    });
}

// Santander: every payment form but the credit in a Santander account pays the supplier's own
// bank, looked up as leaving the modality bank looks it up; the credit keeps Santander.
TEST_F(Modalidade, SantandersFormsTakeTheSuppliersOwnBank)
{
    // The bank of the supplier is changed in the register before the form opens. The title is not
    // touched, so a 341 found in the row later has to come from the register.
    exec("UPDATE NORVA_MAT.FORNECEDOR SET CODIGO_BANCO = 341 WHERE CODIGO_FORNECEDOR = "
         "(SELECT CODIGO_FORNECEDOR FROM NORVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1)",
         {data::Value(chave)});
    // The bank's name is taken from the table and not written out here. It must not be empty, or a
    // name that was not filled in would still compare equal.
    const QString itau = scalar("SELECT NOME FROM NORVA_FIN.BANCO WHERE CODIGO_BANCO = 341").toString();
    ASSERT_FALSE(itau.isEmpty());
    naModalidade([&](TF_Titulo_Pagar_Detalhe& d, TF_Titulo_Pagar_Detalhe_Modalidade& m) {
        data::Query& q = d.Q_Titulo_Modalidade;
        q.FieldByName("CODIGO_BANCO_MODALIDADE").SetAsFloat(33);
        m.MostraTabBanco();
        const struct {
            const char* texto;
            double banco;
        } casos[] = {
            {"Liquidação de Títulos outros Bancos", 341},
            {"Transferências para outros bancos (DOC, TED CIP e TED STR)", 341},
            {"Crédito em Conta Poupança", 341},
            {"Crédito em Conta Corrente", 33},
        };
        for (const auto& caso : casos) {
            SCOPED_TRACE(caso.texto);
            // Each case starts from bank 1, which is neither of the two results. A payment form
            // that left the bank alone would be noticed in all four cases.
            q.FieldByName("CODIGO_BANCO_FORNECEDOR").SetAsFloat(1);
            q.FieldByName("BANCO_CREDITO").SetAsString("BANCO DO BRASIL S.A.");
            const int i = payables::TextosFormaLancamento(33, false).indexOf(L(caso.texto));
            ASSERT_GE(i, 0);
            m.FormaLancamentoChange(33, i);
            EXPECT_DOUBLE_EQ(q.FieldByName("CODIGO_BANCO_FORNECEDOR").AsFloat(), caso.banco);
            // The name is compared just where the bank is looked up from the register. Number and
            // name have to change together, or the row would show 341 beside the name of bank 1.
            if (caso.banco == 341) {
                EXPECT_EQ(q.FieldByName("BANCO_CREDITO").AsString(), itau);
            }
        }
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// A boleto whose bank, amount or due date contradicts the title is said so when the row is saved,
// before any refusal of the save; one that agrees, or a title without a bank, says nothing of it.
TEST_F(Modalidade, ABoletoThatContradictsTheTitleIsSaidSo)
{
    // kLinhaBB: Banco do Brasil (001), 1.234,56, due on 15/01/2027.
    const QDate vencimento(2027, 1, 15);
    // The first line of the warning. It is used both to recognise the warning among the other
    // boxes and to build the full text expected.
    const QString aviso = L("Atenção! O boleto não confere com o título:");
    // Each case changes the title and keeps the boleto the same. diferencas lists the lines
    // expected under the heading, in the fixed order bank, amount, due date; an empty list means
    // no warning at all.
    const struct {
        const char* nome;
        double banco;   // the title's; 0 for none
        double valor;
        QDate vencimento;
        QStringList diferencas;
    } casos[] = {
        {"agrees", 1, 1234.56, vencimento, {}},
        {"a title without a bank", 0, 1234.56, vencimento, {}},
        {"another bank", 237, 1234.56, vencimento, {L("Banco do boleto: 001; banco do título: 237.")}},
        {"a cent more", 1, 1234.57, vencimento, {L("Valor do boleto: 1.234,56; valor do título: 1.234,57.")}},
        {"a day later", 1, 1234.56, vencimento.addDays(1), {L("Vencimento do boleto: 15/01/2027; vencimento do título: 16/01/2027.")}},
        {"all three", 341, 1000, QDate(2027, 1, 10),
         {L("Banco do boleto: 001; banco do título: 341."), L("Valor do boleto: 1.234,56; valor do título: 1.000,00."),
          L("Vencimento do boleto: 15/01/2027; vencimento do título: 10/01/2027.")}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // The row an earlier case saved would leave no room for another.
        exec("DELETE FROM NORVA_FIN.TITULO_PAGAR_MODALIDADE WHERE SEQUENCIAL_TITULO_PAGAR = :1", {data::Value(chave)});
        // A bank of 0 stands for none and is stored as null. With no bank on the title there is
        // nothing to compare, so that case stays silent although the boleto names 001.
        exec("UPDATE NORVA_FIN.TITULO_PAGAR SET CODIGO_BANCO = :1, VALOR = :2, DATA_VENCIMENTO = :3 WHERE SEQUENCIAL_TITULO_PAGAR = :4",
             {caso.banco ? data::Value(caso.banco) : data::Value(), data::Value(caso.valor), data::Value(caso.vencimento),
              data::Value(chave)});
        // Reads the title again, as the form compares the boleto with the loaded row and would
        // otherwise still see the values of the case before.
        openList(chave);
        const qsizetype antes = dialogs.Texts().size();
        naModalidade([&](TF_Titulo_Pagar_Detalhe& d, TF_Titulo_Pagar_Detalhe_Modalidade& m) {
            data::Query& q = d.Q_Titulo_Modalidade;
            q.FieldByName("CODIGO_BANCO_MODALIDADE").SetAsFloat(1);
            q.FieldByName("MODALIDADE_PAGAMENTO").SetAsString("31");
            m.MostraTabBanco();
            // Fixes the reading date, so the factor 1692 of the boleto gives 15/01/2027 on
            // whatever day the test runs.
            m.DataReferencia = [] { return QDate(2026, 12, 16); };
            payables::TAbaCodBar& a = abaCodBar(m, 1);
            a.layout->SetItemIndex(1);
            a.edit->SetText(kLinhaBB);
            // Reading the code succeeds even when the title disagrees, and the amount goes into
            // the row. A contradiction is a warning for the save, not a reason to turn the code
            // away.
            EXPECT_NO_THROW(m.CodBarBoletoExit(a));
            EXPECT_DOUBLE_EQ(q.FieldByName("VALOR_DOCUMENTO").AsFloat(), 1234.56);
            // Nothing said while the code is read: a box there would take the focus it moves.
            EXPECT_EQ(dialogs.Texts().size(), antes);
            // Clicked through the button, so an abort of the save stays inside the event and does
            // not end the test.
            m.B_Grava->click();
        });
        QStringList novas = dialogs.Texts().mid(antes);
        // What the save refuses afterwards is the other rules' (held by their own tests).
        if (!novas.isEmpty() && !caso.diferencas.isEmpty()) EXPECT_TRUE(novas.first().startsWith(aviso)) << novas.first().toStdString();
        // Keeps the boxes of this warning alone, so refusals by other rules do not count. More
        // than one warning would make the joined text differ, so it has to be shown once.
        novas = novas.filter(aviso);
        // The differences are joined under one heading, so three of them make a single box of four
        // lines and not three boxes.
        const QStringList esperadas = caso.diferencas.isEmpty() ? QStringList() : QStringList{aviso + "\n" + caso.diferencas.join("\n")};
        EXPECT_EQ(novas.join(" | ").toStdString(), esperadas.join(" | ").toStdString());
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}


// A cheque pays no account: the page its code shows is the cheque's, with none of a credit's
// clearing channels (DOC, TED, PIX); a credit chosen afterwards has them again.
TEST_F(Modalidade, AChequeModalityOffersNoClearingChannel)
{
    // Both texts are entries of the same bank's list. The credit is chosen after the cheque on the
    // same row, so the test also sees whether what the cheque hid comes back.
    const struct {
        double banco;
        const char* cheque;    // the bank's cheque form, as its list names it
        const char* credito;
    } casos[] = {
        {1, "Crédito Administrativo", "Crédito em Conta Corrente"},
        {356, "Cheque Pagamento / Administrativo", "Crédito em Conta Corrente"},
        {341, "CHEQUE PAGAMENTO/ADMINISTRATIVO", "CRÉDITO EM CONTA CORRENTE NO ITAÚ"},
        {237, "Cheque Pagamento / Administrativo\t", "Crédito em Conta Corrente\t"},
        {409, "Ordem Pagamento/Cheque Administrativo", "Crédito em Conta Corrente do Unibanco"},
        {745, "Cheque administrativo", "DOC COMPE"},
    };
    naModalidade([&](TF_Titulo_Pagar_Detalhe& d, TF_Titulo_Pagar_Detalhe_Modalidade& m) {
        data::Query& q = d.Q_Titulo_Modalidade;
        for (const auto& caso : casos) {
            SCOPED_TRACE(caso.cheque);
            q.FieldByName("CODIGO_BANCO_MODALIDADE").SetAsFloat(caso.banco);
            m.leiaute_pagfor = "CNAB 240";
            m.MostraTabBanco();
            // The tab is looked up once per bank. The same entry is used for both choices, so the
            // changes seen are those of one sheet.
            payables::TAbaBanco* b = m.AbaBancoModalidade();
            ASSERT_NE(b, nullptr);
            // Bank 237 keeps its list under the CNAB 240 flag and the other banks keep theirs
            // without it.
            const QStringList textos = payables::TextosFormaLancamento(caso.banco, caso.banco == 237);
            ASSERT_GE(textos.indexOf(L(caso.cheque)), 0);
            m.FormaLancamentoChange(caso.banco, int(textos.indexOf(L(caso.cheque))));
            // Cheque and credit share one sheet, so the page in front is the same for both; it is
            // the caption and the clearing panel that tell them apart.
            EXPECT_EQ(b->paginas->ActivePage(), b->credito);
            // The caption is the text of the list without its trailing blanks or tab, whereas the
            // description stored in the row keeps them.
            EXPECT_EQ(b->credito->Caption(), L(caso.cheque).trimmed());
            EXPECT_TRUE(b->camaraCompensacao->isHidden());
            m.FormaLancamentoChange(caso.banco, int(textos.indexOf(L(caso.credito))));
            EXPECT_EQ(b->paginas->ActivePage(), b->credito);
            // After a credit the sheet goes back to a general caption and not to the text of the
            // chosen form, and the clearing channels are there again.
            EXPECT_EQ(b->credito->Caption(), L("Crédito em Conta"));
            EXPECT_FALSE(b->camaraCompensacao->isHidden());
        }
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}
