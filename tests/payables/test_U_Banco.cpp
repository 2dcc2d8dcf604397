// The bank register: a bank created, changed and refused, the key lock of a homologated bank,
// the bar-code types with their default rule, their positions and the copy to another bank,
// the cheque positions, the statement mappings, the financial products, and the modality
// form that opens the register and cuts a code by a changed configuration.
#include "ModalidadeFixture.h"

#include "payables/U_Banco.h"
#include "payables/U_Banco_Detalhe.h"
#include "payables/U_Banco_Detalhe_Extrato_Bancario.h"
#include "payables/U_Config_Boleto.h"
#include "payables/U_Copia_Config_Boleto.h"
#include "payables/U_Detalhe_Banco_Cheque.h"
#include "payables/U_TipoCodBar.h"

#include "framework/C_PesquisaGlobal5.h"
#include "platform/ui/GridGroups.h"

#include <QTest>

#include <set>

// Texts in the failures as they read.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace titulotest;
using payables::TF_Banco;
using payables::TF_Banco_Detalhe;

namespace {

// Decodes the literal as UTF-8, so that accented names and messages compare with what the forms
// and the database return.
QString L(const char* s) { return QString::fromUtf8(s); }

// The register's list shown as the modality form shows it, and its detail on a bank.
class Banco : public TituloFixture {
protected:
    // Creates the list without an owner and shows it before the test body runs. The detail buttons
    // act on its current row, so it has to be open first.
    Banco()
    {
        lista = ui::CreateForm<TF_Banco>(nullptr);
        lista->Show();
    }
    // The form has no owner, so the fixture releases it here.
    ~Banco() override
    {
        if (lista) lista->Free();
    }

    // The list and the bank's detail work on this one dataset. A test can therefore read or set a
    // field through b() while the detail is open, and B_Grava in the detail saves that same row.
    data::Query& q() { return lista->Q_Banco; }
    // Reads the field of the current row, so what it returns changes with every Locate and with
    // the row that B_Novo starts.
    data::Field& b(const char* n) { return q().FieldByName(n); }

    // fn runs in the detail of the bank; what it left unsaved is dropped afterwards.
    void noDetalhe(double codigo, const std::function<void(TF_Banco_Detalhe&)>& fn)
    {
        // B_Altera opens the bank under the cursor, so the list must stand on it first. An unknown
        // code fails here and returns from this helper only: the detail never opens, and the
        // calling test goes on with its next statement.
        ASSERT_TRUE(q().Locate("CODIGO_BANCO", {data::Value(codigo)})) << codigo;
        abre(lista->B_Altera, fn);
    }
    void noNovo(const std::function<void(TF_Banco_Detalhe&)>& fn) { abre(lista->B_Novo, fn); }

    // fn runs in the type form on the type at Id of the bank's detail (0: a new type).
    void noTipo(TF_Banco_Detalhe& d, double Id, const std::function<void(payables::TF_TipoCodBar&)>& fn)
    {
        // The handler is registered before either button is clicked, because the form runs inside
        // the click. That is also why capturing fn by reference holds: it is still alive when the
        // handler calls it.
        dialogs.OnModal("F_TipoCodBar", [&](ui::Form& f) {
            auto& t = static_cast<payables::TF_TipoCodBar&>(f);
            fn(t);
            // A row left in insert or edit, for example after a refused save, is dropped before
            // the form is cancelled. After a successful save the table is back in browse and this
            // step is skipped.
            if (t.MainTable->State() != data::DataSetState::Browse) t.MainTable->Cancel();
            t.Cancela();
        });
        // Zero stands for a new type, so nothing is located. Any other Id must be among the bank's
        // types, because the change button works on the current one.
        if (Id == 0) {
            d.bt_AdicionaTpCodBar->Click();
        } else {
            ASSERT_TRUE(d.Q_TipoCodBar.Locate("ID_TIPO_CODBAR", {data::Value(Id)}));
            d.bt_ModificaTpCodBar->Click();
        }
    }

    // Turns NULL into 0, so an expected 0 does not tell an empty column from a stored zero. Where
    // that difference matters the tests call scalar and compare the value itself.
    double number(const std::string& sql, const std::vector<data::Value>& args = {})
    {
        const data::Value v = scalar(sql, args);
        return v.isNull() ? 0.0 : v.toDouble();
    }
    QString text(const std::string& sql, const std::vector<data::Value>& args = {}) { return scalar(sql, args).toString(); }

    // Created in the constructor and freed in the destructor; the detail and type forms are
    // reached through its buttons.
    TF_Banco* lista = nullptr;

private:
    void abre(ui::SpeedButton* botao, const std::function<void(TF_Banco_Detalhe&)>& fn)
    {
        // The clean-up stands after fn in the handler, so it also runs when an ASSERT inside fn
        // returns early. Without it, an edit made through the shared dataset would still be
        // pending when the same test opens its next bank.
        dialogs.OnModal("F_Banco_Detalhe", [&](ui::Form& f) {
            fn(static_cast<TF_Banco_Detalhe&>(f));
            // First the row being edited is cancelled, then the changes already posted to the
            // cache. What B_Grava has written to the database is not touched by either.
            if (q().State() != data::DataSetState::Browse) q().Cancel();
            q().CancelUpdates();
        });
        botao->Click();
    }
};

}  // namespace

// Follows one bank from its defaults, through the lookup on its code, to the stored row. It then
// reopens the bank four times to try the lower limit of the first remittance number. The later
// cases depend on bank 77 saved by the first part.
TEST_F(Banco, ANewBankStartsWithItsDefaultsAndIsSaved)
{
    noNovo([&](TF_Banco_Detalhe& d) {
        // B_Novo has already started the row, so the defaults below are read before anything is
        // typed.
        EXPECT_EQ(q().State(), data::DataSetState::Insert);
        EXPECT_EQ(b("LEIAUTE_PAGFOR").AsString(), "CNAB 240");
        EXPECT_EQ(b("NUMERO_INICIAL_REMESSA_PAGFOR").AsFloat(), 1);
        EXPECT_EQ(b("ANO_QUANTIDADE_CASAS").AsFloat(), 4);
        // The trailing space belongs to the default. The query after the save appends a bar to the
        // column, so that a lost space would show.
        EXPECT_EQ(b("DESCRICAO_VENCIMENTO").AsString(), "BOM PARA ");
        EXPECT_EQ(b("TIPO_NUMERACAO_BOLETO").AsString(), "B");
        EXPECT_EQ(b("NUMERO_DOCUMENTO_BOLETO").AsString(), "T");
        for (const char* c : {"BANCO_CORRESPONDENTE", "LINHA_VALOR", "COLUNA_VENCIMENTO", "COLUNA_ANO_CHEQUE3", "QUANTIDADE_CHEQUES", "LARGURA"}) {
            // The null check is made as well as the comparison, because these columns must really
            // hold a zero and not just read as one.
            EXPECT_FALSE(b(c).IsNull()) << c;
            EXPECT_EQ(b(c).AsFloat(), 0) << c;
        }
        // While the bank is new its key is free.
        EXPECT_FALSE(d.DBEdit1->isReadOnly());
        EXPECT_TRUE(d.DBCheckBox1->isEnabled());
        // Leaving the code brings the name and page stored for it, or none.
        b("CODIGO_BANCO").SetAsFloat(341);
        d.DBEdit1Exit(d.DBEdit1);
        EXPECT_EQ(b("NOME").AsString(), L("ITAÚ UNIBANCO S.A."));
        // 77 is tried after 341 on purpose: the row already carries the name found for 341, so an
        // empty name proves that the handler clears it when the code has none stored.
        b("CODIGO_BANCO").SetAsFloat(77);
        d.DBEdit1Exit(d.DBEdit1);
        EXPECT_TRUE(b("NOME").IsNull());
        b("NOME").SetAsString("BANCO SETENTA E SETE");
        // Replaces the default 1 by 0 just before the save. The 1 read from the table below must
        // therefore come from the save's own correction.
        b("NUMERO_INICIAL_REMESSA_PAGFOR").SetAsFloat(0);
        d.B_Grava->Click();
    });
    EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join("|").toStdString();
    EXPECT_EQ(text("SELECT NOME FROM NORVA_FIN.BANCO WHERE CODIGO_BANCO = 77"), "BANCO SETENTA E SETE");
    EXPECT_EQ(text("SELECT LEIAUTE_PAGFOR FROM NORVA_FIN.BANCO WHERE CODIGO_BANCO = 77"), "CNAB 240");
    EXPECT_EQ(text("SELECT DESCRICAO_VENCIMENTO || '|' FROM NORVA_FIN.BANCO WHERE CODIGO_BANCO = 77"), "BOM PARA |");
    EXPECT_EQ(number("SELECT ANO_QUANTIDADE_CASAS FROM NORVA_FIN.BANCO WHERE CODIGO_BANCO = 77"), 4);
    EXPECT_EQ(number("SELECT NUMERO_INICIAL_REMESSA_PAGFOR FROM NORVA_FIN.BANCO WHERE CODIGO_BANCO = 77"), 1);

    // The first remittance number is at least 1, whatever is typed.
    struct Caso {
        data::Value digitado;
        double gravado;
    };
    // The first two cases start from the 1 stored above. The 7 is kept as typed, and it stands
    // before the 0 so that the last case must bring a stored 7 back to 1.
    const Caso casos[] = {{data::Value(-5.0), 1}, {data::Value(), 1}, {data::Value(7.0), 7}, {data::Value(0.0), 1}};
    for (const Caso& c : casos) {
        noDetalhe(77, [&](TF_Banco_Detalhe& d) {
            b("NUMERO_INICIAL_REMESSA_PAGFOR").setValue(c.digitado);
            // Set beside the number in each round and read once after the loop, so an ordinary
            // field must be saved along with the corrected one.
            b("HOME_PAGE").SetAsString("www.77.com.br");
            d.B_Grava->Click();
        });
        EXPECT_EQ(number("SELECT NUMERO_INICIAL_REMESSA_PAGFOR FROM NORVA_FIN.BANCO WHERE CODIGO_BANCO = 77"), c.gravado)
            << c.digitado.toString().toStdString();
    }
    EXPECT_EQ(text("SELECT HOME_PAGE FROM NORVA_FIN.BANCO WHERE CODIGO_BANCO = 77"), "www.77.com.br");
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

namespace {

// The item of a lookup combo whose text starts with `inicio`, picked as a user would.
bool escolhe(ui::DBLookupComboBox* c, const QString& inicio)
{
    // The first match wins. An empty start matches any text, so "" picks item 0, which the cases
    // rely on being the blank row. The result is false when no item matches, and nothing is picked
    // then.
    for (int i = 0; i < c->count(); ++i)
        if (c->itemText(i).startsWith(inicio)) {
            // Emits the signal that Qt sends when a user chooses an item. Changing the index from
            // code would not send it, and the handlers tied to a user's choice would not run.
            c->activated(i);
            return true;
        }
    return false;
}

bool mostra(ui::DBLookupComboBox* c, const char* inicio)
{
    // Trimmed, so that a blank row made of spaces counts as empty.
    const QString t = c->currentText().trimmed();
    // The empty case needs its own test: startsWith with an empty text is true for whatever the
    // combo shows.
    return *inicio ? t.startsWith(L(inicio)) : t.isEmpty();
}

}  // namespace

// Runs each case through the whole circle: pick, save, compare the columns, read the dataset again
// and compare the controls. The cases follow each other on the same bank, so each one also has to
// replace what the one before it stored.
TEST_F(Banco, TheAccountsCashFlowAndNumberingControlsAreSavedAndReadBack)
{
    // Each case is picked on the screen, saved, and must show again when the bank is reopened.
    struct Caso {
        const char* garantida;     // start of the combo's text; "" the blank row
        const char* cobranca;
        bool incide;
        int numeracao;             // item: 0 "B", 1 "C"
        int documento;             // item: 0 "T", 1 "N", 2 "P"
        data::Value seqGarantida, seqCobranca;
        const char* tipo;
        const char* numero;
    };
    // Between them the cases fill and empty both accounts. The guarantee account goes 101, none,
    // 103 and the collection account 102, 105, none, so a NULL must overwrite a stored account as
    // well as the reverse. The check box goes on, off and on again.
    const Caso casos[] = {
        {"237 / 3381 / 0012345", "104 / 1234 / 0000789", true, 1, 2, data::Value(101.0), data::Value(102.0), "C", "P"},
        {"", "399 / 0123 / 34567", false, 0, 1, data::Value(), data::Value(105.0), "B", "N"},
        {"399 / 0123 / 0456789", "", true, 0, 0, data::Value(103.0), data::Value(), "B", "T"},
    };
    for (const Caso& c : casos) {
        noDetalhe(237, [&](TF_Banco_Detalhe& d) {
            // Returns before the save when an account is not offered, so the bank is not stored
            // with half of the case.
            if (!escolhe(d.cmbContaGarantida, L(c.garantida)) || !escolhe(d.cmbContaCobranca, L(c.cobranca))) {
                ADD_FAILURE() << "no account " << c.garantida << " / " << c.cobranca;
                return;
            }
            // A click toggles the box, so it is clicked only when it differs from the case. An
            // unconditional click would depend on what the previous case left.
            if (d.chkIncideFluxo->isChecked() != c.incide) d.chkIncideFluxo->click();
            // The button is chosen by its item index, and the letter it stores is checked after
            // the save. In the first case item 1 gives "C" here and item 2 gives "P" below.
            d.rgTipoNumeracaoBoleto->Button(c.numeracao)->click();
            d.rgNumeroDocumentoBoleto->Button(c.documento)->click();
            d.B_Grava->Click();
        });
        EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join("|").toStdString();
        const std::vector<data::Value> bancos = {data::Value(237.0)};
        // Compared as a Value, not through number(), so that no account must be stored as NULL and
        // not as 0.
        EXPECT_EQ(scalar("SELECT SEQUENCIAL_CONTA_GARANTIDA FROM NORVA_FIN.BANCO WHERE CODIGO_BANCO = :1", bancos), c.seqGarantida)
            << c.garantida;
        EXPECT_EQ(scalar("SELECT SEQUENCIAL_CONTA_COBRANCA FROM NORVA_FIN.BANCO WHERE CODIGO_BANCO = :1", bancos), c.seqCobranca)
            << c.cobranca;
        EXPECT_EQ(number("SELECT INCIDE_FLUXO FROM NORVA_FIN.BANCO WHERE CODIGO_BANCO = 237"), c.incide ? 1 : 0);
        EXPECT_EQ(text("SELECT TIPO_NUMERACAO_BOLETO FROM NORVA_FIN.BANCO WHERE CODIGO_BANCO = 237"), L(c.tipo));
        EXPECT_EQ(text("SELECT NUMERO_DOCUMENTO_BOLETO FROM NORVA_FIN.BANCO WHERE CODIGO_BANCO = 237"), L(c.numero));
        // Reopened from the database, the controls show what was saved.
        lista->Q_Banco.Close();
        lista->Q_Banco.Open();
        noDetalhe(237, [&](TF_Banco_Detalhe& d) {
            // The blank row stands for no account.
            EXPECT_TRUE(mostra(d.cmbContaGarantida, c.garantida)) << c.garantida << ": " << d.cmbContaGarantida->currentText().toStdString();
            EXPECT_TRUE(mostra(d.cmbContaCobranca, c.cobranca)) << c.cobranca << ": " << d.cmbContaCobranca->currentText().toStdString();
            EXPECT_EQ(d.chkIncideFluxo->isChecked(), c.incide);
            EXPECT_EQ(d.rgTipoNumeracaoBoleto->ItemIndex(), c.numeracao);
            EXPECT_EQ(d.rgNumeroDocumentoBoleto->ItemIndex(), c.documento);
        });
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// Tries a new row against each rule in turn, then an existing bank taking another's code. A
// refusal has three signs: the Abort thrown by the save, the message, and a table left as it was.
TEST_F(Banco, ABankWithoutKeyNameOrWithAnotherBanksCodeIsRefused)
{
    // Taken before the attempts, so the check does not depend on how many banks the test data
    // holds.
    const double antes = number("SELECT COUNT(*) FROM NORVA_FIN.BANCO");
    struct Caso {
        data::Value codigo;
        const char* nome;
        const char* mensagem;
    };
    // Each case breaks a single rule: the first has a name but no code, the second a free code but
    // no name, the third both, with a code already in use. The message expected is therefore clear
    // in each.
    const Caso casos[] = {{data::Value(), "SEM CODIGO", "Informe o código do banco!"},
                          {data::Value(88.0), "", "Informe o nome do banco!"},
                          {data::Value(237.0), "OUTRO BRADESCO", "Já existe um banco cadastrado com o código 237!"}};
    for (const Caso& c : casos) {
        // Emptied for each case, so that the first text found afterwards belongs to this one.
        dialogs.Clear();
        noNovo([&](TF_Banco_Detalhe& d) {
            b("CODIGO_BANCO").setValue(c.codigo);
            b("NOME").SetAsString(c.nome);
            EXPECT_THROW(d.B_Grava->Click(), data::Abort) << c.mensagem;
            // The row stays in the form to be corrected.
            EXPECT_EQ(q().State(), data::DataSetState::Insert) << c.mensagem;
        });
        ASSERT_FALSE(dialogs.Texts().isEmpty()) << c.mensagem;
        EXPECT_EQ(dialogs.Texts().front(), L(c.mensagem));
    }
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_FIN.BANCO"), antes);
    // Changing a bank's code to another bank's is refused too.
    dialogs.Clear();
    // Bank 1 is in edit here, not in insert, so the duplicate check must cover changes too. The
    // refused edit is dropped when the detail closes, and the name read below shows that the
    // stored row kept its key.
    noDetalhe(1, [&](TF_Banco_Detalhe& d) {
        b("CODIGO_BANCO").SetAsFloat(237);
        EXPECT_THROW(d.B_Grava->Click(), data::Abort);
    });
    EXPECT_EQ(dialogs.Texts(), QStringList{L("Já existe um banco cadastrado com o código 237!")});
    EXPECT_EQ(text("SELECT NOME FROM NORVA_FIN.BANCO WHERE CODIGO_BANCO = 1"), "BANCO DO BRASIL S.A.");
}

TEST_F(Banco, AHomologatedBankKeepsItsCodeAndName)
{
    // Bank 1 without homologation; then an account homologated through a correspondent
    // account of bank 1's agency.
    auto travado = [&](double codigo) {
        // Opens the detail afresh on each call and returns whether the code is read-only. The name
        // and the check box are compared with that result, so the three controls must lock and
        // unlock together.
        bool r = false;
        noDetalhe(codigo, [&](TF_Banco_Detalhe& d) {
            r = d.DBEdit1->isReadOnly();
            EXPECT_EQ(d.DBEdit2->isReadOnly(), r) << codigo;
            EXPECT_EQ(d.DBCheckBox1->isEnabled(), !r) << codigo;
        });
        return r;
    };
    EXPECT_TRUE(travado(237));   // its account 101 is homologated
    EXPECT_TRUE(travado(399));
    EXPECT_FALSE(travado(1));
    EXPECT_FALSE(travado(341));
    // The account gets its new sequential first, then account 103 points to it as its
    // correspondent. Only these two updates separate the false result for bank 1 above from the
    // true one below, and the test does not reopen the list between them.
    exec("UPDATE NORVA_FIN.CONTA_CORRENTE SET SEQUENCIAL_CONTA_CORRENTE = 901 WHERE ID_CONTA_CORRENTE = 1");
    exec("UPDATE NORVA_FIN.CONTA_CORRENTE SET SEQ_CONTA_CORRESPONDENTE = 901 WHERE SEQUENCIAL_CONTA_CORRENTE = 103");
    EXPECT_TRUE(travado(1));
    // The same rule asked of the function directly, once for a bank that qualifies only through
    // the correspondent account and once for a bank without homologation.
    EXPECT_TRUE(payables::BancoPossuiHomologacaoBoleto(1));
    EXPECT_FALSE(payables::BancoPossuiHomologacaoBoleto(341));
}

// Checks two separate limits: the key handler, which filters characters one at a time, and the
// maximum length, which applies to the text as a whole.
TEST_F(Banco, TheIspbTakesUpToEightDigits)
{
    noDetalhe(1, [&](TF_Banco_Detalhe& d) {
        struct Caso {
            QChar tecla;
            bool aceita;
        };
        // Backspace is among the accepted keys, since refusing it would keep the user from erasing
        // a digit.
        const Caso casos[] = {{'a', false}, {'Z', false}, {'-', false}, {'5', true}, {'0', true}, {'\b', true}};
        for (const Caso& c : casos) {
            // The handler takes the key by reference and refuses it by setting it to null. It
            // works on a copy, so that the case's own key can still be named in a failure.
            QChar k = c.tecla;
            d.edtCodigoISPB->OnKeyPress(d.edtCodigoISPB, k);
            EXPECT_EQ(!k.isNull(), c.aceita) << QString(c.tecla).toStdString();
        }
        // Lifts the limit to the largest length a Qt line edit has by default. The 8 read
        // afterwards must then come from the edit's reaction to the new text and not from an
        // earlier setting.
        d.edtCodigoISPB->setMaxLength(32767);
        d.edtCodigoISPB->SetText("123456789012");
        EXPECT_EQ(d.edtCodigoISPB->maxLength(), 8);
    });
}

// Adds a type to a bank that already has its default, then changes that default. Both happen in
// one opening of the detail, so its list of types has to stay usable between the two forms.
TEST_F(Banco, ABankHasOneDefaultBarCodeType)
{
    noDetalhe(237, [&](TF_Banco_Detalhe& d) {
        EXPECT_EQ(d.Q_TipoCodBar.RecordCount(), 1);
        // A second default of Bradesco is refused; an ordinary type is stored.
        noTipo(d, 0, [&](payables::TF_TipoCodBar& t) {
            data::Query& tipo = *t.MainTable;
            EXPECT_EQ(tipo.FieldByName("CODIGO_BANCO").AsFloat(), 237);
            // Drawn for the new row when the form opens. New ids start at 100, apart from the low
            // ids of the test data such as 1 and 3.
            EXPECT_GE(tipo.FieldByName("ID_TIPO_CODBAR").AsFloat(), 100);
            tipo.FieldByName("DESCRICAO").SetAsString("Bradesco - Carteira 06");
            tipo.FieldByName("CODIGO_BARRA_PADRAO").SetAsString("1");
            // The refusal leaves the form and its row in place: the same row is corrected to "0"
            // and saved just below, without typing the description again.
            EXPECT_THROW(t.B_Grava->Click(), data::Abort);
            tipo.FieldByName("CODIGO_BARRA_PADRAO").SetAsString("0");
            t.B_Grava->Click();
        });
        // The bank's only default stays the default when it is changed.
        noTipo(d, 1, [&](payables::TF_TipoCodBar& t) {
            // Type 1 is itself the default, so the check made on saving must leave out the type
            // being saved. If it counted itself, no default type could be changed.
            EXPECT_TRUE(t.Chk_Padrao->isChecked());
            t.MainTable->FieldByName("DESCRICAO").SetAsString("Bradesco - Carteira 09");
            t.B_Grava->Click();
        });
    });
    // Exactly one message for three saves: the refused default is the only one that speaks.
    EXPECT_EQ(dialogs.Texts(), QStringList{L("Operação não permitida! Já existe um Tipo de Codigo de Barras Padrão para este Banco.")});
    EXPECT_EQ(number("SELECT CODIGO_BARRA_PADRAO FROM NORVA_FIN.TIPO_CODBAR WHERE DESCRICAO = 'Bradesco - Carteira 06'"), 0);
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_FIN.TIPO_CODBAR WHERE CODIGO_BANCO = 237"), 2);
    EXPECT_EQ(text("SELECT DESCRICAO FROM NORVA_FIN.TIPO_CODBAR WHERE ID_TIPO_CODBAR = 1"), "Bradesco - Carteira 09");
    EXPECT_EQ(number("SELECT CODIGO_BARRA_PADRAO FROM NORVA_FIN.TIPO_CODBAR WHERE ID_TIPO_CODBAR = 1"), 1);
    // The only default of the bank is the type passed as the exception, so there is no other.
    EXPECT_EQ(payables::ExisteOutroTipoCodBarPadrao(237, 1), false);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// Answers the same deletion in three ways: No, then Yes and No, then Yes and Yes. The rounds share
// the test data, so each one relies on the rows the one before left, and the last part relies on
// the type being gone.
TEST_F(Banco, DeletingATypeWithPositionsNeedsConsent)
{
    auto exclui = [&] {
        noDetalhe(341, [&](TF_Banco_Detalhe& d) {
            // The delete button works on the current type, so type 3 is located each time the
            // detail is opened.
            ASSERT_TRUE(d.Q_TipoCodBar.Locate("ID_TIPO_CODBAR", {data::Value(3.0)}));
            d.bt_ExcluirTpCodBar->Click();
        });
    };
    ASSERT_EQ(number("SELECT COUNT(*) FROM NORVA_FIN.CONFIG_BOLETO WHERE ID_TIPO_CODBAR = 3"), 2);
    // Answers are queued before the click and used in the order of the questions. No to the first
    // question ends the deletion, so the second is not asked.
    dialogs.Answer(ui::mrNo);
    exclui();
    EXPECT_EQ(dialogs.Texts(), QStringList{L("Existem registros de campos para esse tipo de CodBar.\nDeseja excluir eles para poder continuar?")});
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_FIN.CONFIG_BOLETO WHERE ID_TIPO_CODBAR = 3"), 2);
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_FIN.TIPO_CODBAR WHERE ID_TIPO_CODBAR = 3"), 1);
    // Yes to the positions, No to the type's own deletion: both stay.
    dialogs.Clear();
    // The first Yes is for the positions and the No for the type itself. The two positions counted
    // below must survive that Yes, so nothing may be deleted for good until the second consent is
    // given.
    dialogs.Answer(ui::mrYes);
    dialogs.Answer(ui::mrNo);
    exclui();
    EXPECT_EQ(dialogs.Texts(), QStringList({L("Existem registros de campos para esse tipo de CodBar.\nDeseja excluir eles para poder continuar?"),
                                            L("Deseja excluir registro?")}));
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_FIN.CONFIG_BOLETO WHERE ID_TIPO_CODBAR = 3"), 2);
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_FIN.TIPO_CODBAR WHERE ID_TIPO_CODBAR = 3"), 1);
    dialogs.Clear();
    dialogs.Answer(ui::mrYes);
    dialogs.Answer(ui::mrYes);
    exclui();
    EXPECT_EQ(dialogs.Texts().size(), 2);
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_FIN.CONFIG_BOLETO WHERE ID_TIPO_CODBAR = 3"), 0);
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_FIN.TIPO_CODBAR WHERE ID_TIPO_CODBAR = 3"), 0);
    // A bank with no type has nothing to delete or copy.
    dialogs.Clear();
    // Type 3 was the bank's last, so both buttons find an empty list. Each shows its message and
    // neither opens a form or asks a question.
    noDetalhe(341, [&](TF_Banco_Detalhe& d) {
        d.bt_ExcluirTpCodBar->Click();
        d.b_copiaTpCodBar->Click();
    });
    EXPECT_EQ(dialogs.Texts(), QStringList({L("Não foi encontrado nenhum \"Tipo de CodBar\" para ser excluído!"),
                                            L("Não foi encontrado nenhum \"Tipo de CodBar\" para ser copiado!")}));
}

// Adds a position to type 1 through the position form, with two wrong column names first, and
// follows its effect on the grouped list. The type starts with 16 positions, seven for the bar
// code and nine for the typed line.
TEST_F(Banco, APositionNamesAColumnOfThePaymentInstruction)
{
    noDetalhe(237, [&](TF_Banco_Detalhe& d) {
        noTipo(d, 1, [&](payables::TF_TipoCodBar& t) {
            EXPECT_EQ(t.Q_Config_Boleto.RecordCount(), 16);
            // The positions grouped by kind: the bar code's seven, then the typed line's.
            const auto inicios = [&t] {
                // Collects the rows at which a group begins. With seven positions in the first
                // group the result is 0 and 7; after one more is added there, the second group
                // moves down to row 8.
                std::vector<int> r;
                for (int i = 0; i < t.Q_Config_Boleto.RecordCount(); ++i)
                    if (t.GruposCfgBoleto->StartsGroup(i)) r.push_back(i);
                return r;
            };
            EXPECT_EQ(inicios(), (std::vector<int>{0, 7}));
            EXPECT_TRUE(t.GruposCfgBoleto->GroupText(7).startsWith(QStringLiteral("Tipo: "))) << t.GruposCfgBoleto->GroupText(7).toStdString();
            EXPECT_NE(t.GruposCfgBoleto->GroupText(0), t.GruposCfgBoleto->GroupText(7));
            dialogs.OnModal("F_Config_Boleto", [&](ui::Form& f) {
                auto& c = static_cast<payables::TF_Config_Boleto&>(f);
                data::Query& p = *c.MainTable;
                // After the seven bar-code positions of the type.
                EXPECT_EQ(p.FieldByName("ORDEM").AsFloat(), 8);
                EXPECT_EQ(p.FieldByName("TIPO").AsFloat(), 0);
                EXPECT_EQ(p.FieldByName("ID_TIPO_CODBAR").AsFloat(), 1);
                // The second name is a real column in lower case, so the comparison must respect
                // case. The form stays open after each refusal and the same row is tried again.
                for (const char* errado : {"CAMPO_QUE_NAO_EXISTE", "nosso_numero"}) {
                    p.FieldByName("NOME_CAMPO").SetAsString(errado);
                    EXPECT_THROW(c.B_Grava->Click(), data::Abort) << errado;
                }
                p.FieldByName("NOME_CAMPO").SetAsString("NOSSO_NUMERO");
                // The name was set from code, so the exit handler is called by hand. It fills the
                // description from the column's name.
                c.DBEdit2Exit(c.DBEdit2);
                EXPECT_EQ(p.FieldByName("DESCRICAO").AsString(), "NOSSO_NUMERO");
                p.FieldByName("POSICAO").SetAsFloat(37);
                p.FieldByName("TAMANHO").SetAsFloat(8);
                c.B_Grava->Click();
            });
            // The whole exchange with the position form, its two refusals and the save, runs
            // inside this click.
            t.bt_Adiciona->Click();
            // The list is read again and shows the new position in the bar code's group.
            EXPECT_EQ(t.Q_Config_Boleto.RecordCount(), 17);
            EXPECT_EQ(inicios(), (std::vector<int>{0, 8}));
        });
    });
    EXPECT_EQ(dialogs.Texts(), QStringList({L("Nome de Campo Inválido!"), L("Nome de Campo Inválido!")}));
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_FIN.CONFIG_BOLETO WHERE ID_TIPO_CODBAR = 1 AND ORDEM = 8 AND TIPO = 0 "
                     "AND NOME_CAMPO = 'NOSSO_NUMERO' AND POSICAO = 37 AND TAMANHO = 8"),
              1);
    EXPECT_TRUE(payables::CampoModalidadeValido("VALOR_DOCUMENTO"));
    EXPECT_FALSE(payables::CampoModalidadeValido("VALOR_TITULO"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// Copies type 1 of bank 237 twice, first to a bank that does not exist and then to 341. The copy
// is compared with its origin position by position as text.
TEST_F(Banco, ATypeCopiedToAnotherBankReadsBackTheSame)
{
    // Joins what the copy must keep into one text per position. The type's id and the bank's code
    // are left out because they have to differ. The fixed order lets the two lists be compared
    // directly.
    const char* const posicoes = "SELECT ORDEM || ';' || DESCRICAO || ';' || NOME_CAMPO || ';' || POSICAO || ';' || TAMANHO || ';' || TIPO "
                                 "FROM NORVA_FIN.CONFIG_BOLETO WHERE ID_TIPO_CODBAR = :1 ORDER BY TIPO, ORDEM, NOME_CAMPO";
    // Reads with a query of its own, so it does not move the cursor of any dataset a form has
    // open.
    auto le = [&](double tipo) {
        QStringList out;
        data::Query r;
        r.SQL.SetText(QString::fromLatin1(posicoes));
        r.ParamByName("1").SetAsFloat(tipo);
        r.Open();
        for (r.First(); !r.Eof(); r.Next()) out << r.Fields(0).AsString();
        return out;
    };
    auto copia = [&](const QString& destino) {
        noDetalhe(237, [&](TF_Banco_Detalhe& d) {
            dialogs.OnModal("F_Copia_Config_Boleto", [&](ui::Form& f) {
                auto& c = static_cast<payables::TF_Copia_Config_Boleto&>(f);
                EXPECT_EQ(c.L_BancoOrigem->Caption(), "237 - BANCO BRADESCO S.A.");
                EXPECT_EQ(c.L_TipoCodBarOrigem->Caption(), L("1 - Bradesco - Cobrança"));
                // Typing is replaced by setting the text, so the exit handler that looks the bank
                // up must be called before OK is clicked.
                c.edtBanco->SetText(destino);
                c.edtBancoExit(c.edtBanco);
                c.B_OK->Click();
            });
            d.b_copiaTpCodBar->Click();
        });
    };
    copia("999");
    // The refusal gives one message although both the exit handler and OK have run. The count of
    // types below must still be the three of the test data.
    EXPECT_EQ(dialogs.Texts(), QStringList{L("Banco Destino informado (999) não encontrado !\nInforme um Banco válido!")});
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_FIN.TIPO_CODBAR"), 3);

    dialogs.Clear();
    copia("341");
    EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join("|").toStdString();
    // Bank 341 had only type 3, so its other type is the copy. The query relies on a single copy
    // having been made.
    const double novo = number("SELECT ID_TIPO_CODBAR FROM NORVA_FIN.TIPO_CODBAR WHERE CODIGO_BANCO = 341 AND ID_TIPO_CODBAR <> 3");
    ASSERT_GE(novo, 100);
    EXPECT_EQ(text("SELECT DESCRICAO FROM NORVA_FIN.TIPO_CODBAR WHERE ID_TIPO_CODBAR = :1", {data::Value(novo)}), L("Bradesco - Cobrança"));
    // Not the destination's default.
    EXPECT_TRUE(scalar("SELECT CODIGO_BARRA_PADRAO FROM NORVA_FIN.TIPO_CODBAR WHERE ID_TIPO_CODBAR = :1", {data::Value(novo)}).isNull());
    // The origin's 16 positions are checked first: two empty lists would also compare as equal.
    const QStringList origem = le(1);
    EXPECT_EQ(origem.size(), 16);
    EXPECT_EQ(le(novo), origem);
    // The positions carry the bank's code too, so the copy has to write the destination's there
    // and not only in the type.
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_FIN.CONFIG_BOLETO WHERE ID_TIPO_CODBAR = :1 AND CODIGO_BANCO = 341", {data::Value(novo)}), 16);
    // The origin is left as it was.
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_FIN.CONFIG_BOLETO WHERE ID_TIPO_CODBAR = 1"), 16);
    // The copy must have closed its transaction by the time the forms are gone.
    EXPECT_FALSE(db.InTransaction());
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// Opens the seven cheque dialogs one after another on bank 1 and saves once at the end. Each pair
// is checked twice, in the row as the dialog closes and in the table after the save.
TEST_F(Banco, EachChequeItemKeepsTheLineAndColumnTyped)
{
    struct Caso {
        const char* dialogo;
        // A pointer to the button member, so that the table can name a button before any detail
        // form exists. It is joined to the open form where it is clicked.
        ui::SpeedButton* TF_Banco_Detalhe::*botao;
        const char* linha;
        const char* coluna;
    };
    const Caso casos[] = {
        {"F_Detalhe_Banco_Cheque_Valores", &TF_Banco_Detalhe::b_valor, "LINHA_VALOR", "COLUNA_VALOR"},
        {"F_Detalhe_Banco_Cheque_Extenso", &TF_Banco_Detalhe::b_extenso1, "LINHA_EXTENSO1", "COLUNA_EXTENSO1"},
        {"F_Detalhe_Banco_Cheque_Extenso2", &TF_Banco_Detalhe::b_extenso2, "LINHA_EXTENSO2", "COLUNA_EXTENSO2"},
        {"F_Detalhe_Banco_Cheque_Nominal", &TF_Banco_Detalhe::b_nominal, "LINHA_NOMINAL", "COLUNA_NOMINAL"},
        {"F_Detalhe_Banco_Cheque_Data", &TF_Banco_Detalhe::b_cidade, "LINHA_DATA", "COLUNA_DATA"},
        {"F_Detalhe_Banco_Cheque_Ano", &TF_Banco_Detalhe::b_ano, "LINHA_ANO", "COLUNA_ANO"},
        {"F_Detalhe_Banco_Cheque_Vencimento", &TF_Banco_Detalhe::btVencimento, "LINHA_VENCIMENTO", "COLUNA_VENCIMENTO"},
    };
    QStringList anos;
    noDetalhe(1, [&](TF_Banco_Detalhe& d) {
        int n = 0;
        for (const Caso& c : casos) {
            ++n;
            dialogs.OnModal(c.dialogo, [&](ui::Form& f) {
                auto& x = static_cast<payables::TF_Detalhe_Banco_Cheque&>(f);
                // Typed as a user types, the column last: leaving with "Sair" keeps it.
                for (auto [edit, valor] : {std::pair{x.VelmarDBSpinEdit1, 10 + n}, std::pair{x.VelmarDBSpinEdit2, 40 + n}}) {
                    x.SetActiveControl(edit);
                    // Selects the old value so that the keys replace it. Otherwise the digits
                    // would be inserted into the number already there.
                    edit->selectAll();
                    QTest::keyClicks(edit, QString::number(valor));
                }
                // The cast gives null for the other dialogs, so this step runs only in the year
                // dialog. The items are collected here and compared after the form has closed.
                if (auto* ano = qobject_cast<payables::TF_Detalhe_Banco_Cheque_Ano*>(&x)) {
                    for (int i = 0; i < ano->DBLookupComboBox1->count(); ++i) anos << ano->DBLookupComboBox1->itemText(i);
                    ano->DBLookupComboBox1->SetKeyValue(data::Value(2.0));
                }
                if (auto* venc = qobject_cast<payables::TF_Detalhe_Banco_Cheque_Vencimento*>(&x))
                {
                    // Typed with its trailing space, which has to reach the table unchanged.
                    x.SetActiveControl(venc->DBEdit1);
                    venc->DBEdit1->selectAll();
                    QTest::keyClicks(venc->DBEdit1, "PARA DIA ");
                }
                // In the due date dialog the focus has moved to the text, so it is put back on the
                // column. The form is then left while the column is still the active edit.
                x.SetActiveControl(x.VelmarDBSpinEdit2);
                x.B_Sair->Click();
            });
            (d.*(c.botao))->Click();
            EXPECT_EQ(b(c.linha).AsFloat(), 10 + n) << c.dialogo;
            EXPECT_EQ(b(c.coluna).AsFloat(), 40 + n) << c.dialogo;
        }
        d.B_Grava->Click();
    });
    EXPECT_EQ(anos, QStringList({"4 - AAAA", "2 - AA"}));
    // Counts again from the start in the same order as the typing loop. The expected numbers
    // depend on both loops walking the same table.
    int n = 0;
    for (const Caso& c : casos) {
        ++n;
        const std::string sql = std::string("SELECT ") + c.linha + " * 100 + " + c.coluna + " FROM NORVA_FIN.BANCO WHERE CODIGO_BANCO = 1";
        EXPECT_EQ(number(sql), (10 + n) * 100 + 40 + n) << c.dialogo;
    }
    EXPECT_EQ(number("SELECT ANO_QUANTIDADE_CASAS FROM NORVA_FIN.BANCO WHERE CODIGO_BANCO = 1"), 2);
    EXPECT_EQ(text("SELECT DESCRICAO_VENCIMENTO FROM NORVA_FIN.BANCO WHERE CODIGO_BANCO = 1"), "PARA DIA ");
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// Reads the mappings the bank has, then adds one through its form: a save without a text, three
// refused histories, two accepted ones and the final save. The row is checked in the detail's list
// and in the table.
TEST_F(Banco, AStatementTextMapsToACreditAndADebitHistory)
{
    noDetalhe(237, [&](TF_Banco_Detalhe& d) {
        // The bank's mappings with the histories' descriptions beside them.
        QStringList linhas;
        // Puts the text and both descriptions on one line per mapping. A side without a history
        // leaves its part empty, as in the first two rows expected below.
        for (d.Q_HistConcBanco.First(); !d.Q_HistConcBanco.Eof(); d.Q_HistConcBanco.Next())
            linhas << d.Q_HistConcBanco.FieldByName("HISTORICO_CORRESPONDENTE").AsString() + "|"
                          + d.Q_HistConcBanco.FieldByName("DESC_HIST_CRE").AsString() + "|"
                          + d.Q_HistConcBanco.FieldByName("DESC_HIST_DEB").AsString();
        EXPECT_EQ(linhas, QStringList({L("DEP DINHEIRO|DEPÓSITO EM CONTA|"), L("TARIFA BANCARIA||TARIFA BANCÁRIA"),
                                       L("LIQUIDACAO COBRANCA|COBRANÇA RECEBIDA|PAGAMENTO A FORNECEDOR")}));

        dialogs.OnModal("F_Banco_Detalhe_Extrato_Bancario", [&](ui::Form& f) {
            auto& e = static_cast<payables::TF_Banco_Detalhe_Extrato_Bancario&>(f);
            data::Query& h = *e.MainTable;
            EXPECT_EQ(h.FieldByName("CODIGO_BANCO").AsFloat(), 237);
            EXPECT_EQ(h.FieldByName("ATUALIZA_EXTRATO").AsFloat(), 1);
            EXPECT_EQ(h.FieldByName("FORMA_BUSCA_HIST_BANCARIO").AsFloat(), 0);
            // Nothing has been typed yet, so the save is refused for the missing text. Its message
            // is the first of the test and is checked after the forms close.
            EXPECT_THROW(e.B_Grava->Click(), data::Abort);
            h.FieldByName("HISTORICO_CORRESPONDENTE").SetAsString("PIX RECEBIDO");
            struct Caso {
                ui::DBEdit* edit;
                double codigo;
                const char* mensagem;
            };
            // Code 20 is a debit history offered as credit, 10 a credit history offered as debit,
            // and 99 does not exist. Wrong kind and unknown code have different messages.
            const Caso recusados[] = {{e.DBEdit2, 20, "Histórico Bancário não é do tipo 'Crédito'."},
                                      {e.DBEdit2, 99, "Histórico Bancário Inexistente."},
                                      {e.DBEdit3, 10, "Histórico Bancário não é do tipo 'Débito'."}};
            for (const Caso& c : recusados) {
                data::Field& campo = h.FieldByName(c.edit == e.DBEdit2 ? "CODIGO_HISTORICO_BANCARIO" : "CODIGO_HISTORICO_BANCARIO_DEB");
                campo.SetAsFloat(c.codigo);
                EXPECT_THROW(c.edit->OnExit(c.edit), data::Abort) << c.mensagem;
                // The messages pile up during the form, so the latest one belongs to this case.
                EXPECT_EQ(dialogs.Texts().back().toStdString(), c.mensagem);
                // The focus stays on the refused edit until it is emptied or corrected.
                EXPECT_EQ(e.ActiveControl(), c.edit) << c.mensagem;
                // Emptied so that the refused code does not stay in the row for the next case or
                // for the save at the end.
                campo.Clear();
            }
            h.FieldByName("CODIGO_HISTORICO_BANCARIO").SetAsFloat(11);
            e.DBEdit2Exit(e.DBEdit2);
            EXPECT_EQ(h.FieldByName("DESC_HIST_CRE").AsString(), L("COBRANÇA RECEBIDA"));
            h.FieldByName("CODIGO_HISTORICO_BANCARIO_DEB").SetAsFloat(21);
            e.DBEdit3Exit(e.DBEdit3);
            EXPECT_EQ(h.FieldByName("DESC_HIST_DEB").AsString(), "PAGAMENTO A FORNECEDOR");
            // Emptying the debit history clears its description and is accepted.
            h.FieldByName("CODIGO_HISTORICO_BANCARIO_DEB").Clear();
            // Emptying is checked after a valid history, so that there is a description to clear.
            // The row is then saved with a credit history only.
            e.DBEdit3Exit(e.DBEdit3);
            EXPECT_TRUE(h.FieldByName("DESC_HIST_DEB").IsNull());
            h.FieldByName("FORMA_BUSCA_HIST_BANCARIO").SetAsFloat(1);
            e.B_Grava->Click();
        });
        d.b_adicionaClick(d.b_adiciona);
        // The three mappings read at the start plus the new one, without reopening the detail.
        EXPECT_EQ(d.Q_HistConcBanco.RecordCount(), 4);
    });
    EXPECT_EQ(dialogs.Texts().front(), L("Campo descrição precisa ser preenchido."));
    // Joins the columns into one text and writes a dash for a NULL debit history. The expected
    // value thus shows that the column is empty and not zero.
    EXPECT_EQ(text("SELECT CODIGO_BANCO || ';' || CODIGO_HISTORICO_BANCARIO || ';' || NVL(TO_CHAR(CODIGO_HISTORICO_BANCARIO_DEB), '-') "
                   "|| ';' || ATUALIZA_EXTRATO || ';' || FORMA_BUSCA_HIST_BANCARIO FROM NORVA_FIN.HISTORICO_CONCILIACAO_EXTRATO "
                   "WHERE HISTORICO_CORRESPONDENTE = 'PIX RECEBIDO'"),
              "237;11;-;1;1");
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// Links a product through the search, cancels a second search, then removes another link. The
// counts go from two to three, stay at three, and end at two.
TEST_F(Banco, TheProductSearchOffersOnlyProductsNotLinked)
{
    // Declared outside the detail because it is filled in the search form and compared after both
    // forms have closed.
    std::set<double> oferecidos;
    noDetalhe(237, [&](TF_Banco_Detalhe& d) {
        dialogs.OnModal("F_PesquisaGlobal5", [&](ui::Form&) {
            auto& p = *framework::F_PesquisaGlobal5;
            for (p.Query.First(); !p.Query.Eof(); p.Query.Next()) oferecidos.insert(p.Query.Fields(0).AsFloat());
            // OK takes the current row, so the cursor, left at the end by the loop, must be moved
            // to the product wanted.
            ASSERT_TRUE(p.Query.Locate(L("Código"), {data::Value(4.0)}));
            p.B_OK->Click();
        });
        d.SpeedButton2->Click();
        EXPECT_EQ(d.Q_ProdutoFinanceiro.RecordCount(), 3);
        // The new row shows its product's description.
        ASSERT_TRUE(d.Q_ProdutoFinanceiro.Locate("ID_PRODUTO_FINANCEIRO", {data::Value(4.0)}));
        EXPECT_EQ(d.Q_ProdutoFinanceiro.FieldByName("DESCRICAO").AsString(),
                  text("SELECT DESCRICAO FROM NORVA_FIN.PRODUTO_FINANCEIRO WHERE ID_PRODUTO_FINANCEIRO = 4"));
        EXPECT_FALSE(d.Q_ProdutoFinanceiro.FieldByName("DESCRICAO").AsString().isEmpty());
        // Written and committed at once, before the bank is saved.
        EXPECT_FALSE(db.InTransaction());
        EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_FIN.BANCO_PRODUTO_FINANCEIRO WHERE CODIGO_BANCO = 237 AND ID_PRODUTO_FINANCEIRO = 4"), 1);
        // A cancelled search adds nothing.
        dialogs.OnModal("F_PesquisaGlobal5", [&](ui::Form& f) { f.SetModalResult(ui::mrCancel); });
        d.SpeedButton2->Click();
        EXPECT_EQ(d.Q_ProdutoFinanceiro.RecordCount(), 3);
        ASSERT_TRUE(d.Q_ProdutoFinanceiro.Locate("ID_PRODUTO_FINANCEIRO", {data::Value(1.0)}));
        // The deletion asks for consent once, and the answer must be queued before the button is
        // clicked.
        dialogs.Answer(ui::mrYes);
        d.SpeedButton4->Click();
    });
    // Products already linked, such as 1, must be absent from the search, which leaves 2 and 4.
    EXPECT_EQ(oferecidos, (std::set<double>{2, 4}));
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_FIN.BANCO_PRODUTO_FINANCEIRO WHERE CODIGO_BANCO = 237"), 2);
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_FIN.BANCO_PRODUTO_FINANCEIRO WHERE CODIGO_BANCO = 237 AND ID_PRODUTO_FINANCEIRO = 1"), 0);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

namespace {

// A Bradesco boleto for 123.45, wallet 09, the bank's number 00000012345.
const char* const kBarras = "23791150000000123451234090000001234500123450";

// Adds nothing to Modalidade but a suite name of its own. The tests here open the register
// themselves instead of having Banco's list opened for them.
class BancoModalidade : public Modalidade {};

}  // namespace

// Changes one length in the register, closes it, and then cuts a code in the modality form. In
// kBarras the wallet 09 is followed by the bank's number 00000012345, so three characters from the
// wallet's start give 090.
TEST_F(BancoModalidade, TheCutFollowsAPositionChangedInTheRegister)
{
    // Through the register: the wallet of Bradesco's type takes three characters.
    {
        TF_Banco* lista = ui::CreateForm<TF_Banco>(nullptr);
        lista->Show();
        ASSERT_TRUE(lista->Q_Banco.Locate("CODIGO_BANCO", {data::Value(237.0)}));
        dialogs.OnModal("F_Banco_Detalhe", [&](ui::Form& f) {
            auto& d = static_cast<TF_Banco_Detalhe&>(f);
            // Each handler registers the one for the next form before clicking the button that
            // opens it. The four forms are thus nested, and the clicks return from the innermost
            // outwards.
            dialogs.OnModal("F_TipoCodBar", [&](ui::Form& g) {
                auto& t = static_cast<payables::TF_TipoCodBar&>(g);
                dialogs.OnModal("F_Config_Boleto", [&](ui::Form& h) {
                    auto& c = static_cast<payables::TF_Config_Boleto&>(h);
                    c.MainTable->FieldByName("TAMANHO").SetAsFloat(3);
                    c.B_Grava->Click();
                });
                // Located by name and kind together, so that the bar code's wallet is changed and
                // not a position of the typed line. The change button then opens the row found.
                ASSERT_TRUE(t.Q_Config_Boleto.Locate("NOME_CAMPO;TIPO", {data::Value("CARTEIRA"), data::Value(0.0)}));
                t.bt_Modifica->Click();
                t.B_Grava->Click();
            });
            ASSERT_TRUE(d.Q_TipoCodBar.Locate("ID_TIPO_CODBAR", {data::Value(1.0)}));
            d.bt_ModificaTpCodBar->Click();
            d.B_Grava->Click();
        });
        lista->B_Altera->Click();
        // The register is gone before the modality form opens, so the new length can only reach
        // the cut through the database.
        lista->Free();
    }
    EXPECT_EQ(number("SELECT TAMANHO FROM NORVA_FIN.CONFIG_BOLETO WHERE ID_TIPO_CODBAR = 1 AND NOME_CAMPO = 'CARTEIRA' AND TIPO = 0"), 3);

    naModalidade([&](TF_Titulo_Pagar_Detalhe& d, TF_Titulo_Pagar_Detalhe_Modalidade& m) {
        data::Query& q = d.Q_Titulo_Modalidade;
        // Bank, payment modality and layout are set before MostraTabBanco, which relies on them to
        // choose the tab. The tab is asked for only afterwards and must exist.
        q.FieldByName("CODIGO_BANCO_MODALIDADE").SetAsFloat(237);
        q.FieldByName("MODALIDADE_PAGAMENTO").SetAsString("31");
        m.leiaute_pagfor = "CNAB 240";
        m.MostraTabBanco();
        payables::TAbaCodBar* a = m.AbaCodBarModalidade();
        ASSERT_TRUE(a);
        // The field is set from code, so the exit handler is called by hand, before the layout is
        // picked and the code is cut.
        q.FieldByName("CODIGO_BANCO_FORNECEDOR").SetAsFloat(237);
        m.BancoFornecedorBoletoExit(*a);
        a->layout->SetItemIndex(0);
        a->edit->SetText(kBarras);
        // The handler takes the key by reference, so it needs a variable. Return is the key that
        // starts the cut.
        int k = Qt::Key_Return;
        m.CodBarBoletoKeyDown(*a, k);
        EXPECT_EQ(q.FieldByName("CARTEIRA").AsString(), "090");
        // The number has its own position and keeps its first zero, although the longer wallet now
        // also takes that character.
        EXPECT_EQ(q.FieldByName("NOSSO_NUMERO").AsString(), "00000012345");
        ASSERT_TRUE(m.Q_Grid.Active());
        // The grid must show the same cut as the field, found there by the position's description
        // and not by its column.
        ASSERT_TRUE(m.Q_Grid.Locate("DESCRICAO_CAMPO", {data::Value("Carteira")}));
        EXPECT_EQ(m.Q_Grid.FieldByName("VALOR_CAMPO").AsString(), "090");
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// Clicks seven buttons of the modality form by their object names, each of which has to open and
// release the register.
TEST_F(BancoModalidade, EveryCadastrarBancosButtonOpensTheRegister)
{
    int abertos = 0;
    // Registered once and used for each of the seven openings. The counter, compared at the end,
    // shows that no click passed without opening the form.
    dialogs.OnModal("F_Banco", [&](ui::Form& f) {
        ++abertos;
        // While the form is open the global pointer must be this very form; after the click it
        // must be null again. The next button then starts from a register that is not open.
        EXPECT_EQ(&f, payables::F_Banco);
        EXPECT_TRUE(static_cast<TF_Banco&>(f).Q_Banco.Active());
    });
    naModalidade([&](TF_Titulo_Pagar_Detalhe&, TF_Titulo_Pagar_Detalhe_Modalidade& m) {
        const char* const botoes[] = {"SpeedButton7", "SpeedButton5", "SpeedButton11", "SpeedButton31",
                                      "SpeedButton36", "SpeedButton35", "btnCadastraBancoSafra"};
        for (const char* nome : botoes) {
            auto* b = m.findChild<ui::SpeedButton*>(nome);
            ASSERT_TRUE(b) << nome;
            EXPECT_EQ(b->Hint(), "Cadastrar Bancos") << nome;
            b->Click();
            // Released once it closes.
            EXPECT_EQ(payables::F_Banco, nullptr) << nome;
        }
    });
    EXPECT_EQ(abertos, 7);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}
