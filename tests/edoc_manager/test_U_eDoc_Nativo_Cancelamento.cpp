// Cancelling, resolving and exporting sent NF-e from the manager: the cancellation dialog's
// justification and reasons, the cancellation event against the fake authority and the
// note's situation after it, the resolve of notes left in processing, and the export's file
// names.

#include "EnvioNFeFixture.h"
#include "invoices/FormFixture.h"

#include "edoc_control/U_eDocNFeCancelamento.h"
#include "U_eDoc_Nativo.h"
#include "erp/CertificadoTeste.h"
#include "erp/Erp.h"
#include "fakes/manager/FakeManagerServer.h"
#include "fakes/sefaz/FakeSefaz.h"
#include "fakes/sefaz/ValidacaoLeiaute.h"
#include "fakes/sefaz/FakeSefazEventos.h"
#include "framework/U_NORVA.h"
#include "support/SessionRights.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>

#include <functional>

using namespace invoicetest;
using namespace edoc_manager;
using edoc_control::TF_eDocNFeCancelamento;
using fakes::FakeSefaz;
using fakes::FakeSefazEventos;

namespace {

constexpr int kRomaneio = 9;
// One number serves as the note's ID_NOTA_FISCAL, SEQUENCIAL_NOTA_SAIDA and SEQUENCIAL_NOTA, which
// is why the inserts bind :1 more than once. Many checks below spell 900001 inside their SQL text,
// so changing it here means changing those strings too. The note's printed number is a different
// one, 9001, and that is what the progress lines show.
constexpr double kNota = 900001;
// The access key ties the row in the database to what the fake authority holds:
// `registrados(kChave)` and `setNota(kChave, ...)` look the note up by it, and the export names
// its file after it. The same value must therefore reach the seeded row and each of those calls.
const QString kChave = QStringLiteral("35240311222333000181550010000090011000090011");
const QString kProtocolo = QStringLiteral("135240000009001");
// One character above the shortest accepted length, so tests that are not about the justification
// don't fail on it.
const QString kJustificativa = QStringLiteral("Cliente desistiu");   // 16 characters
const QString kMsgJustificativa = QStringLiteral("A justificativa deve conter mais de 15 caracteres!");

// Seeds one authorised note and gives the tests the steps to act on it: `romaneio` shows the
// manager and runs the test's action while it is open, `conectaSefaz` points the open form at the
// fake authority, and `dialogo` shows the cancellation dialog on the selection. The form exists
// only once `romaneio` has created it, so the other two belong inside its action.
class Cancelamento : public SeededFixture {
protected:
    Cancelamento()
    {
        // Errors raised in the modal callback end in the application's handler and not in the
        // test, so they are collected here as text. `romaneio` then requires the list to be empty;
        // without this hook a scenario cut short by an exception could pass with its remaining
        // checks skipped.
        ui::application().OnException = [this](const std::exception& e) { errors << QString::fromUtf8(e.what()); };
        // Note 9001 of romaneio 9: authorised, its order 70001 shipped with the reader.
        exec("INSERT INTO NORVA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SERIE, ESPECIE, SITUACAO, "
             "FORMA_EMISSAO, EMITENTE, ORIGEM, TIPO_DOCUMENTO, SEQUENCIAL_ROMANEIO, SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_NOTA, "
             "CHAVE_ACESSO, NUMERO_PROTOCOLO, ARQUIVO_NFE, DATA_CRIACAO) VALUES (:1, 1, 9001, '1', 'NFE', 'A', 1, 0, 'A', 1, "
             ":2, :1, :1, :3, :4, '<nfeProc>9001</nfeProc>', SYSDATE)",
             {data::Value(kNota), data::Value(kRomaneio), data::Value(kChave), data::Value(kProtocolo)});
        // The outgoing note links the NF-e to order 70001. No order row is inserted here: tests
        // that need the order's own data, such as its approval or its Supplier Pay transaction,
        // insert order 70001 themselves.
        exec("INSERT INTO NORVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, ID_NOTA_FISCAL, "
             "SEQUENCIAL_PEDIDO) VALUES (:1, 1, 9001, :1, 70001)",
             {data::Value(kNota)});
    }
    ~Cancelamento() override
    {
        // The form goes first, while the scripted dialogs, the fake authority and the temporary
        // folder it was given still exist, since members are destroyed after this body. The
        // handler is cleared because its lambda captures this fixture. Deleting a null `form` does
        // nothing, so tests that never opened one, or reset it, need no special case.
        delete form;
        ui::application().OnException = nullptr;
    }

    // The order of the note holds one box shipped with the reader.
    void comLeitor()
    {
        // Boarding mode 'L' on the item is what counts as shipped with the reader, and it makes
        // the dialog show its panel of reasons. The box inserted next completes the picture but
        // does not decide the flag.
        exec("INSERT INTO NORVA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, MODO_EMBARQUE) "
             "VALUES (7000101, 70001, 1, 'L')");
        exec("INSERT INTO NORVA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, NUMERO_CAIXA, "
             "SEQUENCIAL_PRODUTO) VALUES (7000101, 7000101, 'CX-1', 1)");
    }
    void exigeRecepcao()
    {
        // `exec` gives back the number of rows touched. Zero means company 1 has no parameter row
        // yet, so one is inserted; an update alone would leave the requirement unset without any
        // sign of it.
        if (exec("UPDATE NORVA_VEN.PARAMETROS SET EXIGE_RECEPCAO_CANCELAMENTO = 1 WHERE CODIGO_EMPRESA = 1") == 0)
            exec("INSERT INTO NORVA_VEN.PARAMETROS (CODIGO_EMPRESA, EXIGE_RECEPCAO_CANCELAMENTO) VALUES (1, 1)");
    }

    // The romaneio entry on romaneio 9 with its notes ticked; `acao` runs while it is shown.
    void romaneio(const std::function<void()>& acao)
    {
        // The romaneio number is stored before the form is created and managed, so that the
        // selection is in place when `gerenciarRomaneio` opens.
        U_NORVA::InsereClausulaIn(14, double(kRomaneio));
        form = ui::CreateForm<TF_eDoc_Nativo>(nullptr);
        bool shown = false;
        // The callback is registered before `gerenciarRomaneio`, which shows the form and runs it
        // while the form is up. `shown` proves that it ran: if the form never appeared, every
        // check inside `acao` would be skipped and the test would still look green.
        dialogs.OnModal("F_eDoc_Nativo", [&](ui::Form&) {
            shown = true;
            data::Query& q = form->Q_Romaneio;
            for (q.First(); !q.Eof(); q.Next()) {
                q.Edit();
                q.FieldByName("SEL").SetAsInteger(1);
                q.Post();
            }
            // The loop leaves the cursor past the last row, so it goes back to the first before
            // the action reads or acts on the current note.
            q.First();
            acao();
        });
        form->gerenciarRomaneio();
        ASSERT_TRUE(shown);
        // What the action raised reached only the application's handler, past the checks.
        EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
    }

    // The form's NF-e component talks to the fake authority.
    void conectaSefaz()
    {
        // Order matters in this helper. The certificate file has to exist before the fake can
        // trust it, and the server has to be started before its addresses are written to the
        // table. The form must already be open, because its component is configured at the end. An
        // ASSERT that fails here leaves this helper alone, not the calling test.
        erp::CertificadoTeste c;
        c.caminho = pasta.filePath("empresa1.pfx");
        c.senha = QStringLiteral("senha-da-empresa");
        c.cnpj = QStringLiteral("11222333000181");
        ASSERT_TRUE(erp::criaCertificadoTeste(c));
        ASSERT_TRUE(sefaz.confiaPkcs12(c.caminho, c.senha));
        ASSERT_TRUE(sefaz.start());
        const QString tabela = pasta.filePath("servidores.txt");
        QFile f(tabela);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The component finds its services through this text file: one line for the state, then
        // one line per service with its address. Just the event and the note's query are listed,
        // the two services these tests call. The file is closed before the component is given its
        // path, so the whole content is on disk when it is read.
        f.write(("uf SP SP\nws SP 2 RecepcaoEvento " + sefaz.urlEvento() + "\nws SP 2 NfeConsultaProtocolo " +
                 sefaz.urlConsulta() + "\n").toUtf8());
        f.close();
        fiscal::TspdNFe& nfe = form->spdNFe();
        nfe.UF = QStringLiteral("SP");
        nfe.CNPJ = c.cnpj;
        nfe.CaminhoCertificado = c.caminho;
        nfe.SenhaCertificado = c.senha;
        // The fake presents its own certificate chain, so the component gets the matching CA
        // bundle; with the system's roots the TLS handshake would be refused.
        nfe.CaBundle = sefaz.caBundle();
        nfe.ArquivoServidores = tabela;
        nfe.DiretorioXml = pasta.filePath("xml");
        // A long limit keeps a slow machine from turning an ordinary scenario into a timeout. The
        // timeout test lowers it to 300 for its own case.
        nfe.TempoLimiteMs = 60000;
    }

    // Shows the cancellation dialog on the manager's selection; `preenche` types into it and
    // presses what it presses.
    TF_eDocNFeCancelamento* dialogo(const std::function<void(TF_eDocNFeCancelamento&)>& preenche, bool romaneioMostrado = true)
    {
        // The dialog works on the manager's own selection and sales parameters, and hands its
        // answers back through `InformacoesDoCancelamento`, which is how `confirmouCancelamento`
        // and the other fields of the form get filled. With `romaneioMostrado` false the hand-over
        // carries reason D and zeros for reception and order.
        data::Query& selecao = *form->selecionarNFe();
        auto* d = ui::CreateForm<TF_eDocNFeCancelamento>(form, &selecao, &form->Q_ParametrosVendas, romaneioMostrado,
                                                         [this](TF_eDocNFeCancelamento& x) { form->InformacoesDoCancelamento(x); });
        // The callback refers to the local `d` and to `preenche`, so it is valid only until this
        // function returns. Each call registers its own before `ShowModal`. The dialog comes back
        // still alive so that the test can read its fields, and the caller must `Free` it.
        dialogs.OnModal("F_eDocNFeCancelamento", [&](ui::Form&) { preenche(*d); });
        d->ShowModal();
        return d;
    }
    // `B_Sair` is the button that confirms: it validates the dialog and hands the answers over.
    // Backing out goes through `Sair1` instead.
    static void ok(TF_eDocNFeCancelamento& d) { d.B_Sair->Click(); }
    // Setting a field's text from code does not emit `editingFinished` in Qt, so the checks made
    // on leaving a field would not run. This helper emits the signal and calls the field's own
    // `OnExit`. A refused value may raise `Abort` after its warning; it is swallowed so the
    // scenario can go on and press the confirm button.
    static void sai(QWidget* w)
    {
        try {
            emit static_cast<platform::ui::Edit*>(w)->editingFinished();
            if (auto* e = dynamic_cast<platform::ui::Edit*>(w); e && e->OnExit) e->OnExit(e);
        } catch (const data::Abort&) {
        }
    }

    // A NULL column reads as an empty string, and the `isEmpty()` checks on dates and protocols
    // rely on that.
    QString texto(const std::string& sql) { return scalar(sql).toString(); }
    // Gives one entry per text block of the progress box. `progresso().contains(x)` therefore asks
    // for a whole line equal to x, while tests that look for part of a line join the list first
    // and search the result.
    QStringList progresso() const
    {
        QStringList r;
        for (QTextBlock b = form->RichProgresso->document()->begin(); b.isValid(); b = b.next()) r << b.text();
        return r;
    }

    QTemporaryDir pasta;
    QStringList errors;
    ui::ScriptedDialogs dialogs;
    // Holds a reference to `dialogs`, so it must be declared after it: members are destroyed in
    // reverse order, and the scope has to end before the script it serves.
    ui::DialogsScope scope{dialogs};
    // Owned by the fixture through a plain pointer. Code that opens a second form must delete the
    // first and reset this to null, otherwise the first is lost; leaving a deleted address here
    // would make the destructor delete it twice.
    TF_eDoc_Nativo* form = nullptr;
    FakeSefaz sefaz;
};

}  // namespace

// A note needs the reader's reasons when its order has an item shipped with the reader
// (boarding mode 'L'), not because the order holds boxes: the seeded order 9101 has boxes
// and no such item.
TEST_F(Cancelamento, TheReaderFlagIsAnItemShippedWithTheReaderNotTheBoxes)
{
    exec("UPDATE NORVA_MAT.NOTA_SAIDA SET SEQUENCIAL_PEDIDO = 9101 WHERE SEQUENCIAL_NOTA_SAIDA = :1", {data::Value(kNota)});
    // Guards the premise: order 9101 must really have boxes. If the seed lost them, the cases
    // expecting 0 would pass for the wrong reason.
    ASSERT_GT(number("SELECT COUNT(*) FROM NORVA_VEN.ITEM_PEDIDO_LOTE L JOIN NORVA_VEN.ITEM_PEDIDO I "
                     "ON I.SEQUENCIAL_ITEM_PEDIDO = L.SEQUENCIAL_ITEM_PEDIDO WHERE I.SEQUENCIAL_PEDIDO = 9101"),
              0);
    // The statements build on each other and are not undone between cases. The third marks item
    // 91012 with 'L' and gives 1; the fourth then deletes the boxes while that 'L' is still there,
    // and so expects 1 again. Reordering them changes the expected values.
    const struct {
        const char* atualizacao;
        int leitor;
    } casos[] = {
        {"UPDATE NORVA_VEN.ITEM_PEDIDO SET MODO_EMBARQUE = NULL WHERE SEQUENCIAL_PEDIDO = 9101", 0},
        {"UPDATE NORVA_VEN.ITEM_PEDIDO SET MODO_EMBARQUE = 'C' WHERE SEQUENCIAL_PEDIDO = 9101", 0},
        {"UPDATE NORVA_VEN.ITEM_PEDIDO SET MODO_EMBARQUE = 'L' WHERE SEQUENCIAL_ITEM_PEDIDO = 91012", 1},
        // Reader items without a box yet still count.
        {"DELETE FROM NORVA_VEN.ITEM_PEDIDO_LOTE WHERE SEQUENCIAL_ITEM_PEDIDO IN (91011, 91012)", 1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.atualizacao);
        exec(c.atualizacao);
        // Starts at a value no case expects, so an action that stopped before reading the field
        // shows up as a mismatch and not as a valid 0.
        int leitor = -1;
        romaneio([&] {
            data::Query& s = *form->selecionarNFe();
            ASSERT_FALSE(s.IsEmpty());
            leitor = s.FieldByName("QTD_ITENS_LEITOR").AsInteger();
        });
        EXPECT_EQ(leitor, c.leitor);
        // Each case opens its own form, so the previous one is released here; `romaneio`
        // overwrites the pointer without deleting what it held.
        delete form;
        form = nullptr;
    }
}

TEST_F(Cancelamento, TheJustificationCountsEveryCharacterAsTyped)
{
    // The shortest accepted text has 15 characters, counting leading and trailing blanks and line
    // breaks as typed. "Nota com erro!" has 14 and is refused; the same 13 letters and blanks
    // without the exclamation mark, with one blank on each side, make 15 and pass. Trimming the
    // text, or counting a line break as two characters, would move some case across the limit.
    const struct {
        QString texto;
        bool aceita;
    } casos[] = {
        {QString(), false},
        {QStringLiteral("Nota com erro!"), false},            // 14
        {QStringLiteral(" Nota com erro "), true},            // 15 with its blanks
        {QStringLiteral("Nota\ncom erro\n"), false},          // 14 with line breaks
        {QStringLiteral("Nota\n\ncom erro\n"), true},         // 15 with line breaks
        {QStringLiteral("Nota com erro!\n\n"), true},         // 16
    };
    romaneio([&] {
        for (const auto& c : casos) {
            SCOPED_TRACE(c.texto.toStdString());
            dialogs.Clear();
            // Reset before each case so that a confirmation left by the previous one cannot be
            // read as this one's.
            form->confirmouCancelamento = false;
            TF_eDocNFeCancelamento* d = dialogo([&](TF_eDocNFeCancelamento& x) {
                x.MemoJustificativaCancelamento->setPlainText(c.texto);
                ok(x);
            }, false);
            EXPECT_EQ(form->confirmouCancelamento, c.aceita);
            EXPECT_EQ(dialogs.Texts().contains(kMsgJustificativa), !c.aceita) << dialogs.Texts().join("|").toStdString();
            // The manager must get the text exactly as typed, with outer blanks and line breaks,
            // and not a tidied copy.
            if (c.aceita) EXPECT_EQ(form->justificativaCancelamento, c.texto);
            // Without a romaneio the hand-over carries reason D and no reception or order.
            EXPECT_EQ(d->vMotivoCancelamento, "D");
            EXPECT_EQ(d->vRecepcaoFisica, 0);
            EXPECT_EQ(d->vPedidoDestino, 0);
            d->Free();
            // Once the dialog is gone the manager's copy reads as not confirmed.
            EXPECT_FALSE(form->confirmouCancelamento);
        }
    });
}

TEST_F(Cancelamento, EscBacksOutWithoutConfirming)
{
    romaneio([&] {
        TF_eDocNFeCancelamento* d = dialogo([&](TF_eDocNFeCancelamento& x) {
            // The justification is valid, so the missing confirmation can come only from backing
            // out and not from a refused text. No warning may appear either: leaving does not
            // validate.
            x.MemoJustificativaCancelamento->setPlainText(kJustificativa);
            x.Sair1->Click();   // the Esc shortcut
        });
        EXPECT_FALSE(d->vConfirma);
        EXPECT_FALSE(d->vCancelar);
        EXPECT_FALSE(form->confirmouCancelamento);
        EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join("|").toStdString();
        d->Free();
    });
}

// Runs the dialog with its reasons panel through each reason, with and without the data that
// reason demands. The dialog's own warnings decide the outcome, and no connection to the authority
// is made, since the test ends at the hand-over to the manager.
TEST_F(Cancelamento, EachReasonAsksForWhatItRequires)
{
    comLeitor();
    exigeRecepcao();
    // Reception 501 has a closing date and 502, inserted below, has none. That date is the
    // difference the cases measure: 501 is accepted for giving up the sale and 502 is refused as
    // still open.
    exec("INSERT INTO NORVA_VEN.RECEPCAO_PRODUTO (ID_RECEPCAO_PRODUTO, CODIGO_EMPRESA, TIPO_RECEPCAO, DATA_RECEPCAO, "
         "DATA_ENCERRAMENTO, SEQUENCIAL_NOTA_SAIDA) VALUES (501, 1, 'N', SYSDATE, SYSDATE, :1)", {data::Value(kNota)});
    exec("INSERT INTO NORVA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO) VALUES (1, 501)");
    // An open reception of the same note.
    exec("INSERT INTO NORVA_VEN.RECEPCAO_PRODUTO (ID_RECEPCAO_PRODUTO, CODIGO_EMPRESA, TIPO_RECEPCAO, DATA_RECEPCAO, "
         "SEQUENCIAL_NOTA_SAIDA) VALUES (502, 1, 'N', SYSDATE, :1)", {data::Value(kNota)});
    exec("INSERT INTO NORVA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO) VALUES (2, 502)");
    // The note's own order is approved, in romaneio 9.
    exec("INSERT INTO NORVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, SITUACAO, SEQUENCIAL_ROMANEIO) "
         "VALUES (70001, 70001, 1, 'A', 9)");
    // The seed may already hold romaneio 9, so it is inserted only when absent; a second row with
    // the same key could fail the setup.
    if (number("SELECT COUNT(*) FROM NORVA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 9") == 0)
        exec("INSERT INTO NORVA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, NUMERO_ROMANEIO, CODIGO_EMPRESA) VALUES (9, 9, 1)");
    // The expected texts are compared in full, so accents, the trailing blank in `mesmo` and the
    // carriage return in `restaram` are part of what is tested.
    const QString semMotivo = "ATENÇÃO! Informe o Motivo do Cancelamento. Por favor verifique!";
    const QString semRecepcao = "ATENÇÃO! Para o motivo \"Desistência da Venda\" é obrigatório informar uma Recepção Física "
                                "encerrada e a mesma se encontra sem preenchimento! Por favor, verifique!";
    const QString aberta = "Não é possível cancelar a Nota porque a Recepção Física informada não foi Encerrado! Por "
                           "favor, verifique!";
    const QString semPedido = "ATENÇÃO! Para o motivo \"Novo Faturamento\" é obrigatório informar uma Pedido de Destino e o "
                              "mesmo se encontra sem preenchimento! Por favor, verifique!";
    const QString invalido = "Não é possível cancelar a Nota porque o Pedido informado não é valido, não possui Romaneio ou "
                             "não está na situação de Aprovado! Por favor, verifique!";
    const QString mesmo = "O Pedido de Destino informado não pode ser o mesmo que o Pedido Origem! ";
    const QString restaram = "ATENÇÃO!\rNão é possível prosseguir com o Cancelamento porque restaram itens da expedição pra "
                             "serem transferidos para o Pedido de Destino! Por favor, clique novamente em \"Transferência "
                             "Expedição.";
    // `avisos` is compared as a list, in order and with repeats. An open reception is thus
    // expected to warn twice, and an order that is not acceptable gives its own warning followed
    // by the one about items still to be transferred. Empty strings for reception or order mean
    // the field is not touched.
    const struct {
        const char* nome;
        int motivo;            // -1 none, 0 Desistência, 1 Novo Faturamento
        const char* recepcao;
        const char* pedido;
        QStringList avisos;
        bool confirma;
    } casos[] = {
        {"no reason", -1, "", "", {semMotivo}, false},
        {"gave up, no reception", 0, "", "", {semRecepcao}, false},
        {"gave up, open reception", 0, "502", "", {aberta, aberta}, false},
        {"gave up, closed reception", 0, "501", "", {}, true},
        {"new invoice, no order", 1, "", "", {semPedido}, false},
        {"new invoice, order not in a romaneio", 1, "", "123456", {invalido, restaram}, false},
        {"new invoice, the note's own order", 1, "", "70001", {mesmo, restaram}, false},
    };
    romaneio([&] {
        for (const auto& c : casos) {
            SCOPED_TRACE(c.nome);
            dialogs.Clear();
            TF_eDocNFeCancelamento* d = dialogo([&](TF_eDocNFeCancelamento& x) {
                // The panel is visible because the order has an item shipped with the reader and
                // the dialog was opened with the romaneio shown. If it were hidden, the reasons
                // chosen below would say nothing about what a user can do.
                EXPECT_FALSE(x.pnlMotivoCancelamento->isHidden());
                x.MemoJustificativaCancelamento->setPlainText(kJustificativa);
                x.rgMotivoCancelamento->SetItemIndex(c.motivo);
                // Tests the first character, so an empty string skips both the typing and the
                // leaving of the field. The order field below is handled the same way.
                if (*c.recepcao) {
                    x.edtRecepcaoFisica->setText(QString::fromLatin1(c.recepcao));
                    sai(x.edtRecepcaoFisica);
                }
                if (*c.pedido) {
                    x.edtPedidoDestino->setText(QString::fromLatin1(c.pedido));
                    sai(x.edtPedidoDestino);
                }
                ok(x);
            });
            EXPECT_EQ(dialogs.Texts(), c.avisos) << dialogs.Texts().join("|").toStdString();
            EXPECT_EQ(d->vConfirma, c.confirma);
            // Reception 501 is the one confirming case, which is why its number can be written out
            // here. The manager must hold both the reason and the reception after the dialog
            // closes.
            if (c.confirma) {
                EXPECT_EQ(form->motivoCancelamento, "D");
                EXPECT_EQ(form->recepcaoFisicaCancelamento, 501);
            }
            d->Free();
        }
    });
}

// The fields the dialog would fill are set directly on the form, so this covers `cancelarNFe`
// alone. The protocol in the row is compared with the one the fake authority issued, which shows
// that the answer was stored and not some value made up locally.
TEST_F(Cancelamento, ARegisteredEventMarksTheNoteCancelledWithItsProtocolAndBooksItOnce)
{
    romaneio([&] {
        conectaSefaz();
        form->justificativaCancelamento = kJustificativa;
        form->confirmouCancelamento = true;
        form->motivoCancelamento = "D";
        form->cancelarNFe(kNota);
        const auto registrados = sefaz.eventos().registrados(kChave);
        ASSERT_EQ(registrados.size(), 1u);
        EXPECT_EQ(texto("SELECT SITUACAO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 900001"), "C");
        EXPECT_EQ(texto("SELECT NUMERO_PROTOCOLO_CANCELAMENTO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 900001"),
                  registrados[0].nProt);
        EXPECT_FALSE(texto("SELECT DATA_CANCELAMENTO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 900001").isEmpty());
        EXPECT_TRUE(texto("SELECT XML_CANCELAMENTO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 900001")
                        .contains("<procEventoNFe"));
        EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_NFE.NOTA_FISCAL_CANCELAMENTO WHERE ID_NOTA_FISCAL = 900001"), 1);
        // No WHERE is needed: the count before it checks the booking of this note, and no other
        // note is booked in this scenario.
        EXPECT_EQ(texto("SELECT JUSTIFICATIVA FROM NORVA_NFE.NOTA_FISCAL_CANCELAMENTO"), kJustificativa);
        EXPECT_TRUE(progresso().contains("NFe: 9001 : Cancelamento de NF-e homologado")) << progresso().join("|").toStdString();
    });
}

// The authority registered the event, then writing it here failed: the note is cancelled
// there, so it waits in processing for the resolve, never authorised again.
TEST_F(Cancelamento, ARecordingThatFailsAfterTheAuthorityCancelledLeavesTheNoteInProcessing)
{
    romaneio([&] {
        conectaSefaz();
        form->justificativaCancelamento = kJustificativa;
        form->confirmouCancelamento = true;
        // Dropping the column makes the local write of the cancellation fail while the event
        // itself goes through. The order is what matters: the authority has one registered event,
        // yet the row must end as P and not as A, because an authorised note could be used or
        // cancelled again here.
        exec("ALTER TABLE NORVA_NFE.NOTA_FISCAL DROP COLUMN XML_CANCELAMENTO");
        EXPECT_THROW(form->cancelarNFe(kNota), std::exception);
        EXPECT_EQ(sefaz.eventos().registrados(kChave).size(), 1u);
        EXPECT_EQ(texto("SELECT SITUACAO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 900001"), "P");
        EXPECT_TRUE(progresso().contains(QString::fromUtf8(TF_eDoc_Gerenciador::MsgCancelamentoPendente)))
            << progresso().join("|").toStdString();
    });
}

// Order 70001 of note 9001 was bought on a Supplier Pay pre-authorisation: once the
// authority cancelled the note, its invoicing is cancelled at the service, after the event
// and before the authority's answer is written. A note the service was not told of is left
// alone, and a refused event hands nothing over.
TEST_F(Cancelamento, ACancelledNoteHasItsSupplierPayInvoicingCancelled)
{
    // The order carries a Supplier Pay transaction code and its customer is switched to credit
    // analysis form 2 below. Together they make the cancellation go through the service; the other
    // tests of this fixture leave these out and so see no Supplier Pay lines.
    exec("INSERT INTO NORVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, SUPPLIER_CODIGO_TRANSACAO) "
         "VALUES (70001, 70001, 1, 9301, 'SP-70001')");
    exec("UPDATE NORVA_FIN.CLIENTE SET FORMA_ANALISE_CREDITO = 2 WHERE CODIGO_CLIENTE = 9301");
    const QString pedindo = QStringLiteral("Supplier Pay - Solicitando Cancelamento ...");
    romaneio([&] {
        conectaSefaz();
        form->justificativaCancelamento = kJustificativa;
        form->confirmouCancelamento = true;
        // Queues one refusal for the next event. The first `cancelarNFe` uses it up and is
        // refused; the second finds the queue empty and is registered. This way the same note
        // shows both that a refusal hands nothing to the service and that a success does.
        sefaz.eventos().enfileira(FakeSefazEventos::Resultado::ForaDoPrazo);
        form->cancelarNFe(kNota);
        ASSERT_EQ(texto("SELECT SITUACAO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 900001"), "A");
        EXPECT_FALSE(progresso().contains(pedindo)) << progresso().join("|").toStdString();
        EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_VEN.SUPPLIER_PAY_HISTORICO"), 0);

        form->cancelarNFe(kNota);
        ASSERT_EQ(texto("SELECT SITUACAO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 900001"), "C");
        const QStringList linhas = progresso();
        // Finds the request line and compares the four lines from there as one block. This proves
        // the order, not just the presence: the service is asked, it confirms, a blank line
        // follows, and only then is the authority's approval reported. `mid` returns fewer lines
        // when the text ends early, which also fails the comparison.
        const int i = int(linhas.indexOf(pedindo));
        ASSERT_GE(i, 0) << linhas.join("|").toStdString();
        EXPECT_EQ(linhas.mid(i, 4), (QStringList{pedindo, "Supplier Pay - Cancelamento Ok", " ",
                                                 "NFe: 9001 : Cancelamento de NF-e homologado"}))
            << linhas.join("|").toStdString();
        // Joins the operation and the transaction code so that one comparison checks both: the
        // history must hold a cancellation, C, of the very transaction on the order.
        EXPECT_EQ(texto("SELECT OPERACAO || ':' || SUPPLIER_CODIGO_TRANSACAO FROM NORVA_VEN.SUPPLIER_PAY_HISTORICO"), "C:SP-70001");
        EXPECT_FALSE(texto("SELECT SUPPLIER_PAY_DATA_CANCELADA FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 900001").isEmpty());
    });
}

// The service out of reach when the authority has cancelled the note: the failure is red and
// in the error box, the cancellation stands (the note stays cancelled, as the authority has
// it), and its resolve cancels the invoicing once the service answers.
TEST_F(Cancelamento, ASupplierPayFailureAfterTheCancellationIsCompletedByTheResolve)
{
    // With SUPPLIER_SITUACAO at 'X' the service call fails as unavailable. Setting it to NULL
    // further down lets the same call succeed, which is how the test moves from outage to recovery
    // without changing anything else.
    exec("INSERT INTO NORVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, SUPPLIER_CODIGO_TRANSACAO, "
         "SUPPLIER_SITUACAO) VALUES (70001, 70001, 1, 9301, 'SP-70001', 'X')");
    exec("UPDATE NORVA_FIN.CLIENTE SET FORMA_ANALISE_CREDITO = 2 WHERE CODIGO_CLIENTE = 9301");
    const QString indisponivel = QStringLiteral("Supplier Pay indisponível no momento, tente novamente mais tarde");
    romaneio([&] {
        conectaSefaz();
        form->justificativaCancelamento = kJustificativa;
        form->confirmouCancelamento = true;
        // The call raises although the cancellation holds. Callers must not read the exception as
        // "not cancelled": the row is C with its protocol, and what remains open is the invoicing,
        // with no history row yet.
        EXPECT_THROW(form->cancelarNFe(kNota), std::exception);
        EXPECT_EQ(sefaz.eventos().registrados(kChave).size(), 1u);
        EXPECT_EQ(texto("SELECT SITUACAO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 900001"), "C");
        EXPECT_FALSE(texto("SELECT NUMERO_PROTOCOLO_CANCELAMENTO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 900001").isEmpty());
        EXPECT_TRUE(progresso().contains(indisponivel)) << progresso().join("|").toStdString();
        EXPECT_TRUE(form->RichProgresso->toHtml().contains("color:#ff0000")) << form->RichProgresso->toHtml().toStdString();
        EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_VEN.SUPPLIER_PAY_HISTORICO"), 0);

        exec("UPDATE NORVA_VEN.PEDIDO SET SUPPLIER_SITUACAO = NULL WHERE SEQUENCIAL_PEDIDO = 70001");
        data::Query& q = *form->selecionarNFe();
        q.First();
        // The note is already C when it is resolved. The resolve must leave that situation as it
        // is and complete the pending Supplier Pay step, once, which the count of the confirmation
        // line and the history row show.
        form->resolverNFeFacade(q);
        EXPECT_EQ(texto("SELECT SITUACAO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 900001"), "C");
        EXPECT_EQ(progresso().count("Supplier Pay - Cancelamento Ok"), 1) << progresso().join("|").toStdString();
        EXPECT_EQ(texto("SELECT OPERACAO FROM NORVA_VEN.SUPPLIER_PAY_HISTORICO"), "C");
    });
}

// Two failures with different meanings. A refusal is a definite answer, so the note can go back to
// A. A timeout leaves the outcome unknown, so the note must wait in P until a resolve asks the
// authority. Neither may write a cancellation booking.
TEST_F(Cancelamento, ARefusedEventLeavesTheNoteAuthorisedAnUnansweredOneInProcessingAndNothingBooked)
{
    romaneio([&] {
        conectaSefaz();
        form->justificativaCancelamento = kJustificativa;
        form->confirmouCancelamento = true;
        // Refused: past the deadline.
        sefaz.eventos().enfileira(FakeSefazEventos::Resultado::ForaDoPrazo);
        form->cancelarNFe(kNota);
        EXPECT_EQ(texto("SELECT SITUACAO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 900001"), "A");
        EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_NFE.NOTA_FISCAL_CANCELAMENTO"), 0);
        // Searched inside the joined text because the progress line carries the note number before
        // the code and more of the reason after it. The two blanks after 501 are part of the
        // message.
        EXPECT_TRUE(progresso().join("|").contains("Código 501  Rejeicao: Prazo de cancelamento")) << progresso().join("|").toStdString();

        // Timed out: an error box, the error raised; the authority may have registered the
        // event, so the note waits in processing for the resolve and nothing is booked.
        dialogs.Clear();
        // The fake waits 3000 ms and the component gives up after 300, a tenfold margin, so the
        // timeout does not depend on the speed of the machine.
        sefaz.eventos().setAtrasoMs(3000);
        form->spdNFe().TempoLimiteMs = 300;
        EXPECT_THROW(form->cancelarNFe(kNota), data::DataError);
        EXPECT_EQ(texto("SELECT SITUACAO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 900001"), "P");
        EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_NFE.NOTA_FISCAL_CANCELAMENTO"), 0);
        EXPECT_TRUE(progresso().contains(QString::fromUtf8(TF_eDoc_Gerenciador::MsgCancelamentoPendente)))
            << progresso().join("|").toStdString();
        ASSERT_FALSE(dialogs.Texts().isEmpty());
        EXPECT_TRUE(dialogs.Texts().last().startsWith("Ocorreu um erro durante o cancelamento da NFe.")) << dialogs.Texts().join("|").toStdString();
        EXPECT_TRUE(sefaz.eventos().registrados(kChave).empty());

        // The resolve finds it authorised still.
        sefaz.eventos().setAtrasoMs(0);
        // A default `Nota` with just a protocol makes the authority answer that the note is
        // authorised. The resolve then moves the row from P back to A without booking anything.
        FakeSefazEventos::Nota autorizada;
        autorizada.nProt = kProtocolo;
        sefaz.eventos().setNota(kChave, autorizada);
        data::Query& q = *form->selecionarNFe();
        q.First();
        form->resolverNotasNFe(q);
        EXPECT_EQ(texto("SELECT SITUACAO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 900001"), "A");
        EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_NFE.NOTA_FISCAL_CANCELAMENTO"), 0);
    });
}

TEST_F(Cancelamento, OnlyAnAuthorisedNoteIsCancelled)
{
    const QString aviso = QStringLiteral("Atenção! Somente é permitido cancelar uma nota fiscal eletrônica na situação "
                                         "\"Autorizada\"!");
    romaneio([&] {
        conectaSefaz();
        form->justificativaCancelamento = kJustificativa;
        form->confirmouCancelamento = true;
        // Each situation other than A must be refused locally: one warning, the row as it was, no
        // booking and no event registered at the authority. The dialog list is compared whole, so
        // a second message would fail the case too.
        for (const char* situacao : {"D", "P", "C", "G"}) {
            SCOPED_TRACE(situacao);
            exec("UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = :1 WHERE ID_NOTA_FISCAL = 900001", {data::Value(situacao)});
            dialogs.Clear();
            form->cancelarNFe(kNota);
            EXPECT_EQ(dialogs.Texts(), QStringList{aviso});
            EXPECT_EQ(texto("SELECT SITUACAO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 900001"), situacao);
            EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_NFE.NOTA_FISCAL_CANCELAMENTO"), 0);
            EXPECT_TRUE(sefaz.eventos().registrados(kChave).empty());
        }
    });
}

// A note is held by a manifest that is authorised, closed or in processing, and not by one that is
// cancelled or in typing. One holding manifest is enough: in the last case a cancelled manifest
// comes first and the authorised one beside it still blocks the note.
TEST_F(Cancelamento, ANoteCarriedByAnOpenManifestIsNotCancelled)
{
    const auto aviso = [](const char* descricao) {
        return QStringLiteral("Atenção! A Nota Fiscal não poderá ser cancelada pois está ligada a um MDFe que está com a "
                              "situação \"%1\"!").arg(QString::fromUtf8(descricao));
    };
    const struct {
        const char* nome;
        std::vector<std::pair<int, const char*>> manifestos;   // id, situation
        const char* recusa;                                     // the quoted description, or none
    } casos[] = {
        {"no manifest", {}, nullptr},
        {"an authorised manifest", {{1, "A"}}, "AUTORIZADA"},
        {"a closed manifest", {{1, "E"}}, "ENCERRADA"},
        {"a manifest in processing", {{1, "P"}}, "EM PROCESSAMENTO"},
        {"a cancelled manifest", {{1, "C"}}, nullptr},
        {"a manifest in typing", {{1, "D"}}, nullptr},
        {"a cancelled one and an authorised one", {{1, "C"}, {2, "A"}}, "AUTORIZADA"},
    };
    // Counts the cases that ran to their end. An exception in the action goes to the application's
    // handler and would cut the loop short, so the total is compared with the size of the table
    // after the form has closed.
    int vistos = 0;
    romaneio([&] {
        conectaSefaz();
        form->justificativaCancelamento = kJustificativa;
        // Runs on across the cases, so each document row gets its own id, including the CT-e row
        // added in every case.
        int documento = 0;
        for (const auto& c : casos) {
            SCOPED_TRACE(c.nome);
            // Documents are deleted before their manifests, since they refer to them.
            exec("DELETE FROM NORVA_FIS.MDFE_DOCUMENTO");
            exec("DELETE FROM NORVA_FIS.MDFE");
            // A CT-e of the same number in an open manifest does not count for the note.
            exec("INSERT INTO NORVA_FIS.MDFE (ID_MDFE, CODIGO_EMPRESA, SITUACAO_MDFE) VALUES (9, 1, 'A')");
            // The CT-e id is given the same number as the note. A lookup that matched the document
            // number without looking at the kind of document would find this authorised manifest
            // and refuse the cases that should go through.
            exec("INSERT INTO NORVA_FIS.MDFE_DOCUMENTO (ID_MDFE_DOCUMENTO, ID_MDFE, ID_CTE) VALUES (:1, 9, :2)",
                 {data::Value(++documento), data::Value(kNota)});
            for (const auto& [id, situacao] : c.manifestos) {
                exec("INSERT INTO NORVA_FIS.MDFE (ID_MDFE, CODIGO_EMPRESA, SITUACAO_MDFE) VALUES (:1, 1, :2)",
                     {data::Value(id), data::Value(QString::fromLatin1(situacao))});
                exec("INSERT INTO NORVA_FIS.MDFE_DOCUMENTO (ID_MDFE_DOCUMENTO, ID_MDFE, ID_NOTA_FISCAL) VALUES (:1, :2, :3)",
                     {data::Value(++documento), data::Value(id), data::Value(kNota)});
            }
            // An earlier case may have left the note cancelled, in which case it would be refused
            // for its situation and not for a manifest. The booking is cleared for the same
            // reason.
            exec("UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = 900001");
            exec("DELETE FROM NORVA_NFE.NOTA_FISCAL_CANCELAMENTO");
            dialogs.Clear();
            form->confirmouCancelamento = true;
            // Compares the number of requests before and after, so earlier cases do not count. For
            // the cases that pass, the test asks whether something was sent and not how the note
            // ended, because the authority keeps what the first case already registered for this
            // key.
            const std::size_t antes = sefaz.eventos().requisicoes().size();
            form->cancelarNFe(kNota);
            const bool enviou = sefaz.eventos().requisicoes().size() > antes;
            if (c.recusa) {
                EXPECT_EQ(dialogs.Texts(), QStringList{aviso(c.recusa)});
                EXPECT_FALSE(enviou);
                EXPECT_EQ(texto("SELECT SITUACAO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 900001"), "A");
                EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_NFE.NOTA_FISCAL_CANCELAMENTO"), 0);
            } else {
                EXPECT_FALSE(dialogs.Texts().join('|').contains("MDFe")) << dialogs.Texts().join('|').toStdString();
                EXPECT_TRUE(enviou);
            }
            ++vistos;
        }
    });
    // A failure inside the handler would only reach the application's handler.
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
    EXPECT_EQ(vistos, int(std::size(casos)));
}

namespace {

// Consumer note 9003 (model 65) of coupon 77, authorised; the coupon has one receipt passed on.
const QString kChaveNFCe = QStringLiteral("35240311222333000181650010000090031000090034");

// Adds a consumer note and its coupon beside the NF-e of the base fixture. Both notes are in the
// database at once, so a test can also check that cancelling 900003 leaves 900001 alone.
class CancelamentoNFCe : public Cancelamento {
protected:
    CancelamentoNFCe()
    {
        exec("INSERT INTO NORVA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SERIE, ESPECIE, SITUACAO, "
             "FORMA_EMISSAO, EMITENTE, ORIGEM, TIPO_DOCUMENTO, CHAVE_ACESSO, NUMERO_PROTOCOLO, DATA_CRIACAO) VALUES "
             "(900003, 1, 9003, '1', 'NFCE', 'A', 1, 0, 'A', 1, :1, '135240000009003', SYSDATE)",
             {data::Value(kChaveNFCe)});
        // ID_CUPOM on the outgoing note is the link from the fiscal note to coupon 77; the
        // cancellation has to follow it to book the coupon.
        exec("INSERT INTO NORVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, ID_NOTA_FISCAL, ID_CUPOM) "
             "VALUES (900003, 1, 9003, 900003, 77)");
        exec("INSERT INTO NORVA_PDV.CUPOM (ID_CUPOM, CODIGO_EMPRESA, NUMERO_CUPOM, CHAVE_ACESSO, SITUACAO) "
             "VALUES (77, 1, 9003, :1, 'A')", {data::Value(kChaveNFCe)});
        // The coupon paid partly on store credit (05) and partly in cash (01); coupon 78 is another's.
        exec("INSERT INTO NORVA_PDV.FORMA_PAGAMENTO (ID_FORMA_PAGAMENTO, CODIGO_FORMA_PGTO_SEFAZ, ATIVO) VALUES (1, '05', 1)");
        exec("INSERT INTO NORVA_PDV.FORMA_PAGAMENTO (ID_FORMA_PAGAMENTO, CODIGO_FORMA_PGTO_SEFAZ, ATIVO) VALUES (2, '01', 1)");
        // All receipts start marked as passed on. Receipt 1 is of coupon 77 on store credit,
        // receipt 2 is on store credit but of coupon 78, and receipt 3 is of coupon 77 but in
        // cash. Only receipt 1 meets both conditions, so a missing filter on either the coupon or
        // the payment form shows up in one of the other two.
        exec("INSERT INTO NORVA_PDV.CUPOM_RECEBIMENTO (ID_CUPOM_RECEBIMENTO, ID_CUPOM, RECEBIMENTO_ENVIADO, "
             "ID_FORMA_PAGAMENTO) VALUES (1, 77, 1, 1)");
        exec("INSERT INTO NORVA_PDV.CUPOM_RECEBIMENTO (ID_CUPOM_RECEBIMENTO, ID_CUPOM, RECEBIMENTO_ENVIADO, "
             "ID_FORMA_PAGAMENTO) VALUES (2, 78, 1, 1)");
        exec("INSERT INTO NORVA_PDV.CUPOM_RECEBIMENTO (ID_CUPOM_RECEBIMENTO, ID_CUPOM, RECEBIMENTO_ENVIADO, "
             "ID_FORMA_PAGAMENTO) VALUES (3, 77, 1, 2)");
    }
    // The form manages a consumer note: its NFC-e component reaches the fake authority only
    // through the consumer-note services of its table.
    void conectaNFCe()
    {
        // Must come first: it starts the fake authority, whose addresses go into the table below,
        // and fills the NF-e component, from which the certificate, the CNPJ and the CA bundle are
        // copied.
        conectaSefaz();
        const QString tabela = pasta.filePath("servidores_nfce.txt");
        QFile f(tabela);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The service names carry the NFCe/ prefix and the plain names are absent, so a call that
        // asked for an NF-e service through this table would find no address.
        f.write(("uf SP SP\nws SP 2 NFCe/RecepcaoEvento " + sefaz.urlEvento() + "\nws SP 2 NFCe/NfeConsultaProtocolo " +
                 sefaz.urlConsulta() + "\n").toUtf8());
        f.close();
        const fiscal::TspdNFe& nfe = form->spdNFe();
        auto c = std::make_unique<fiscal::TspdNFCe>();
        c->UF = nfe.UF;
        c->CNPJ = nfe.CNPJ;
        c->CaminhoCertificado = nfe.CaminhoCertificado;
        c->SenhaCertificado = nfe.SenhaCertificado;
        c->CaBundle = nfe.CaBundle;
        c->ArquivoServidores = tabela;
        c->DiretorioXml = pasta.filePath("xml-nfce");
        c->TempoLimiteMs = 60000;
        // The form takes ownership of the component and `c` is empty from here on, so every
        // setting has to be made before the move.
        form->spdNFCe = std::move(c);
        // Switches the manager to consumer notes; `cancelarNFe` then has the NFC-e component to
        // work with. The lines below fill what the dialog would have handed over, so tests can
        // call it directly.
        form->FIs_NFCe = true;
        form->justificativaCancelamento = kJustificativa;
        form->confirmouCancelamento = true;
    }
    // A column name cannot be a bind parameter, so it is joined into the SQL text. Callers pass
    // literals from this file.
    QString cupom(const char* coluna)
    {
        return scalar("SELECT " + std::string(coluna) + " FROM NORVA_PDV.CUPOM WHERE ID_CUPOM = 77").toString();
    }
};

}  // namespace

TEST_F(CancelamentoNFCe, ARegisteredEventCancelsTheNoteAndBooksItsCoupon)
{
    QStringList linhas;
    romaneio([&] {
        conectaNFCe();
        form->cancelarNFe(900003);
        // Copied while the form is shown, so the checks can run after `romaneio` returns. An
        // ASSERT inside the action would leave only the lambda, whereas outside it ends the test.
        linhas = progresso();
    });
    // Whatever the handler raised would only reach the application's handler.
    ASSERT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
    ASSERT_FALSE(linhas.isEmpty());
    const auto registrados = sefaz.eventos().registrados(kChaveNFCe);
    ASSERT_EQ(registrados.size(), 1u) << linhas.join('|').toStdString();
    // 110111 is the event type of a cancellation in the NF-e standard, which NFC-e shares.
    EXPECT_EQ(registrados[0].tpEvento, "110111");
    EXPECT_EQ(texto("SELECT SITUACAO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 900003"), "C");
    EXPECT_EQ(texto("SELECT NUMERO_PROTOCOLO_CANCELAMENTO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 900003"),
              registrados[0].nProt);
    EXPECT_TRUE(texto("SELECT XML_CANCELAMENTO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 900003")
                    .contains("<procEventoNFe"));
    // The file lies in the NFC-e component's own folder, xml-nfce, and not in the xml folder of
    // the NF-e component. That shows which of the two sent the event.
    EXPECT_TRUE(QFile::exists(pasta.filePath("xml-nfce/" + kChaveNFCe + "-caneve.xml")));
    // The note is booked once, when it is marked.
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_NFE.NOTA_FISCAL_CANCELAMENTO WHERE ID_NOTA_FISCAL = 900003"), 1);
    EXPECT_EQ(cupom("SITUACAO"), "C");
    EXPECT_EQ(cupom("CANCELAMENTO_MOTIVO"), kJustificativa);
    // The coupon records the database session's user, so the expected value is asked of the
    // database and not written out.
    EXPECT_EQ(cupom("CANCELAMENTO_USER"), texto("SELECT USER FROM DUAL"));
    EXPECT_FALSE(cupom("CANCELAMENTO_DATA").isEmpty());
    EXPECT_EQ(cupom("SITUACAO_WS_OFFLINE"), "P");
    // The store-credit receipt goes back to 0, to be passed on again, while the other two keep
    // their 1.
    EXPECT_EQ(number("SELECT RECEBIMENTO_ENVIADO FROM NORVA_PDV.CUPOM_RECEBIMENTO WHERE ID_CUPOM_RECEBIMENTO = 1"), 0);
    EXPECT_EQ(number("SELECT RECEBIMENTO_ENVIADO FROM NORVA_PDV.CUPOM_RECEBIMENTO WHERE ID_CUPOM_RECEBIMENTO = 2"), 1);
    EXPECT_EQ(number("SELECT RECEBIMENTO_ENVIADO FROM NORVA_PDV.CUPOM_RECEBIMENTO WHERE ID_CUPOM_RECEBIMENTO = 3"), 1);
    // The NF-e's own note is untouched.
    EXPECT_EQ(texto("SELECT SITUACAO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 900001"), "A");
    // No action stands in for the cancellation (the Supplier Pay step says it was not done).
    EXPECT_FALSE(linhas.join('|').contains("ação ainda não disponível")) << linhas.join('|').toStdString();
}

// The coupon must follow the note: with the event refused, its situation, its cancellation fields,
// its offline mark and its receipt all keep their values from the setup. A coupon written before
// the authority's answer would fail here.
TEST_F(CancelamentoNFCe, ARefusedEventLeavesTheNoteAndItsCouponAsTheyWere)
{
    QStringList linhas;
    romaneio([&] {
        conectaNFCe();
        sefaz.eventos().enfileira(FakeSefazEventos::Resultado::ForaDoPrazo);
        form->cancelarNFe(900003);
        linhas = progresso();
    });
    ASSERT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
    ASSERT_EQ(sefaz.eventos().requisicoes().size(), 2u);   // the event and the note's query
    EXPECT_EQ(texto("SELECT SITUACAO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 900003"), "A");
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_NFE.NOTA_FISCAL_CANCELAMENTO"), 0);
    EXPECT_EQ(cupom("SITUACAO"), "A");
    EXPECT_TRUE(cupom("CANCELAMENTO_DATA").isEmpty());
    EXPECT_TRUE(cupom("CANCELAMENTO_MOTIVO").isEmpty());
    EXPECT_TRUE(cupom("SITUACAO_WS_OFFLINE").isEmpty());
    EXPECT_EQ(number("SELECT RECEBIMENTO_ENVIADO FROM NORVA_PDV.CUPOM_RECEBIMENTO WHERE ID_CUPOM_RECEBIMENTO = 1"), 1);
    EXPECT_TRUE(linhas.join('|').contains("Código 501  Rejeicao: Prazo de cancelamento")) << linhas.join('|').toStdString();
}

TEST_F(CancelamentoNFCe, OnlyTheReceiptsPaidOnStoreCreditArePassedOnAgain)
{
    // Each case: the code and state of the first receipt's own payment form, whether another
    // active store-credit form exists, and the first receipt's mark afterwards. The cash
    // receipt (3) and the other coupon's receipt (2) keep theirs in every case.
    const struct {
        const char* codigo;
        int ativo;
        bool outraCredito;
        int enviado;
    } casos[] = {{"05", 1, false, 0}, {"05", 0, false, 0}, {"03", 1, true, 1}, {"01", 1, true, 1}};
    // What counts is the code of the receipt's own payment form. "05" returns the receipt to 0
    // even when that form is inactive, whereas "03" and "01" leave it at 1 even though another
    // active "05" form exists. Choosing the form by its state, or taking any store-credit form
    // found, would break one of these cases.
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.codigo) + "/" + std::to_string(c.ativo) + (c.outraCredito ? "+05" : ""));
        // Removed at the start of every case, so the optional insert does not meet a row left by
        // the case before and cases without it really have none.
        exec("DELETE FROM NORVA_PDV.FORMA_PAGAMENTO WHERE ID_FORMA_PAGAMENTO = 9");
        if (c.outraCredito)
            exec("INSERT INTO NORVA_PDV.FORMA_PAGAMENTO (ID_FORMA_PAGAMENTO, CODIGO_FORMA_PGTO_SEFAZ, ATIVO) "
                 "VALUES (9, '05', 1)");
        exec("UPDATE NORVA_PDV.FORMA_PAGAMENTO SET CODIGO_FORMA_PGTO_SEFAZ = :1, ATIVO = :2 WHERE ID_FORMA_PAGAMENTO = 1",
             {data::Value(QString::fromLatin1(c.codigo)), data::Value(c.ativo)});
        // The previous case may have set the first receipt to 0; all of them start again at 1 so
        // that the change measured belongs to this case.
        exec("UPDATE NORVA_PDV.CUPOM_RECEBIMENTO SET RECEBIMENTO_ENVIADO = 1");
        // The form is created once and reused, without being shown: `registrarCancelamentoCupom`
        // is called directly, with no authority involved. The fixture's destructor releases it.
        form = form ? form : ui::CreateForm<TF_eDoc_Nativo>(nullptr);
        // The date travels as text and is read back below in the same day-first format. Day 16
        // cannot be a month, so swapping the two fails instead of storing another date.
        form->registrarCancelamentoCupom("16/12/2026 10:20:30", kJustificativa, "VENDEDOR", 77);
        EXPECT_EQ(number("SELECT RECEBIMENTO_ENVIADO FROM NORVA_PDV.CUPOM_RECEBIMENTO WHERE ID_CUPOM_RECEBIMENTO = 1"),
                  c.enviado);
        EXPECT_EQ(number("SELECT RECEBIMENTO_ENVIADO FROM NORVA_PDV.CUPOM_RECEBIMENTO WHERE ID_CUPOM_RECEBIMENTO = 2"), 1);
        EXPECT_EQ(number("SELECT RECEBIMENTO_ENVIADO FROM NORVA_PDV.CUPOM_RECEBIMENTO WHERE ID_CUPOM_RECEBIMENTO = 3"), 1);
        EXPECT_EQ(cupom("SITUACAO"), "C");
        EXPECT_EQ(cupom("CANCELAMENTO_USER"), "VENDEDOR");
        EXPECT_EQ(texto("SELECT TO_CHAR(CANCELAMENTO_DATA, 'DD/MM/YYYY HH24:MI:SS') FROM NORVA_PDV.CUPOM WHERE ID_CUPOM = 77"),
                  "16/12/2026 10:20:30");
    }
}

// Goes the whole way through the button: the question, the cancellation dialog, the hand-over to
// the manager, the event and the row. The other tests set the dialog's results by hand, so this is
// the one that joins the parts for an NF-e.
TEST_F(Cancelamento, TheCancelButtonAsksTheDialogAndCancelsTheTickedNote)
{
    romaneio([&] {
        conectaSefaz();
        // Both the answer and the dialog callback are set before the click, because the click
        // shows the two boxes itself and returns only when they are done.
        dialogs.Answer(ui::mrYes);   // "Deseja realmente Cancelar esta(s) NFe(s)?"
        dialogs.OnModal("F_eDocNFeCancelamento", [&](ui::Form& f) {
            auto& d = static_cast<TF_eDocNFeCancelamento&>(f);
            d.MemoJustificativaCancelamento->setPlainText("Erro no pedido.");   // 15
            d.B_Sair->Click();
        });
        // The button's handler may end in an `Abort`, which is not a failure here. What is judged
        // is the row, the event registered and the button being enabled again afterwards.
        try {
            form->btnCancela->Click();
        } catch (const data::Abort&) {
        }
        EXPECT_EQ(texto("SELECT SITUACAO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 900001"), "C")
            << dialogs.Texts().join("|").toStdString() << errors.join("|").toStdString();
        EXPECT_EQ(sefaz.eventos().registrados(kChave).size(), 1u);
        EXPECT_TRUE(form->btnCancela->isEnabled());
    });
}

TEST_F(Cancelamento, CancellingNeedsTheRightToDelete)
{
    // The rights are changed before the form is created, so the manager opens with them already in
    // force.
    testsupport::setSessionRights(*conn, 0, 0, 1);
    romaneio([&] {
        conectaSefaz();
        // How the refusal is raised is not tested. The result is: the note is still A and the
        // authority received no request at all, not even a query.
        try {
            form->btnCancela->Click();
        } catch (const std::exception&) {
        }
        EXPECT_EQ(texto("SELECT SITUACAO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 900001"), "A");
        EXPECT_TRUE(sefaz.eventos().requisicoes().empty());
    });
}

TEST_F(Cancelamento, ResolveAppliesWhatTheAuthorityAnswersNow)
{
    // The protocol is cleared along with the situation, so finding it in the row later proves that
    // the resolve wrote it from the authority's answer.
    exec("UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = 'P', NUMERO_PROTOCOLO = NULL WHERE ID_NOTA_FISCAL = 900001");
    romaneio([&] {
        conectaSefaz();
        // The selection is asked for again at each step, because the row changes between them and
        // the resolve has to start from its present situation.
        const auto resolve = [&] {
            data::Query& q = *form->selecionarNFe();
            q.First();
            form->resolverNotasNFe(q);
        };
        FakeSefazEventos::Nota n;
        // 105 means the authority has not decided yet. The resolve must leave the note in P,
        // neither authorised nor sent back to typing.
        n.cStat = "105";
        n.xMotivo = "Lote em processamento";
        sefaz.eventos().setNota(kChave, n);
        resolve();
        EXPECT_EQ(texto("SELECT SITUACAO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 900001"), "P");

        n.cStat = "100";
        n.xMotivo = "Autorizado o uso da NF-e";
        n.nProt = kProtocolo;
        sefaz.eventos().setNota(kChave, n);
        resolve();
        EXPECT_EQ(texto("SELECT SITUACAO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 900001"), "A");
        EXPECT_EQ(texto("SELECT NUMERO_PROTOCOLO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 900001"), kProtocolo);

        // A rejection sends the note back to typing.
        exec("UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = 'P' WHERE ID_NOTA_FISCAL = 900001");
        // Starts from a fresh `Nota`, so the protocol of the authorised answer does not remain in
        // the rejection.
        n = FakeSefazEventos::Nota{};
        n.cStat = "225";
        n.xMotivo = "Rejeicao: Falha no Schema XML da NF-e";
        sefaz.eventos().setNota(kChave, n);
        resolve();
        EXPECT_EQ(texto("SELECT SITUACAO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 900001"), "D");

        // Cancelled at the authority (elsewhere) while in processing here: C, with the
        // cancellation's procEventoNFe as the authority keeps it.
        n = FakeSefazEventos::Nota{};
        n.nProt = kProtocolo;
        sefaz.eventos().setNota(kChave, n);
        // Registers the event through the component directly, going round the manager, so the
        // authority knows of the cancellation and the row here does not.
        form->spdNFe().CancelarNFeEvento(kChave, kProtocolo, "1", "-03:00", 1, "2026-12-10T10:00:00",
                                         QStringLiteral("Cancelada em outro terminal"));
        // The component has just saved the event's XML on disk. Removing the file, and clearing
        // the column below, leaves the authority as the one source from which the resolve can
        // recover it.
        QFile::remove(QDir(form->spdNFe().DiretorioXml).filePath(kChave + "-caneve.xml"));
        exec("UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = 'P', XML_CANCELAMENTO = NULL WHERE ID_NOTA_FISCAL = 900001");
        resolve();
        EXPECT_EQ(texto("SELECT SITUACAO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 900001"), "C");
        const QString xml = texto("SELECT XML_CANCELAMENTO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 900001");
        const auto registrados = sefaz.eventos().registrados(kChave);
        ASSERT_EQ(registrados.size(), 1u);
        EXPECT_TRUE(xml.startsWith("<?xml")) << xml.left(200).toStdString();
        EXPECT_TRUE(xml.contains("<procEventoNFe")) << xml.left(200).toStdString();
        EXPECT_TRUE(xml.contains("<nProt>" + registrados[0].nProt + "</nProt>"));
        EXPECT_TRUE(xml.contains("<tpEvento>110111</tpEvento>"));
        EXPECT_EQ(texto("SELECT NUMERO_PROTOCOLO_CANCELAMENTO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 900001"),
                  registrados[0].nProt);
        // Checks the stored XML against the cancellation schema; an empty list means that no
        // layout error was found.
        EXPECT_EQ(errosDoLeiaute(xml.toUtf8(), "procEventoCancNFe_v1.00.xsd"), QStringList());

        // The authority cannot be reached: nothing is known of the note, which waits in
        // processing for the next Resolve, the reason in red.
        exec("UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = 'P' WHERE ID_NOTA_FISCAL = 900001");
        sefaz.stop();
        // Cleared so that the first two lines are those of this resolve: the announcement, then
        // the reason. Earlier steps of the test have already written to the box.
        form->RichProgresso->Clear();
        resolve();
        EXPECT_EQ(texto("SELECT SITUACAO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 900001"), "P");
        const QStringList linhas = form->RichProgresso->Lines();
        ASSERT_GE(linhas.size(), 2) << linhas.join('\n').toStdString();
        EXPECT_EQ(linhas.value(0), "Consultando NFe ...");
        // `Lines()` gives bare text without colours, so the block holding the second line is
        // searched in the document and the colour of its first fragment is read there.
        QTextBlock motivo = form->RichProgresso->document()->begin();
        while (motivo.isValid() && motivo.text() != linhas.value(1)) motivo = motivo.next();
        ASSERT_TRUE(motivo.isValid());
        EXPECT_EQ(motivo.begin().fragment().charFormat().foreground().color(), ui::toQColor(ui::clRed))
            << linhas.join('\n').toStdString();
    });
}

TEST_F(Cancelamento, TheExportNamesEachFileByItsAccessKeyInsideTheFolder)
{
    // A second note in the same romaneio, this one cancelled. `romaneio` ticks both, so the export
    // has to write two files, whatever the situation of the note.
    exec("INSERT INTO NORVA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SERIE, ESPECIE, SITUACAO, "
         "FORMA_EMISSAO, EMITENTE, ORIGEM, TIPO_DOCUMENTO, SEQUENCIAL_ROMANEIO, CHAVE_ACESSO, ARQUIVO_NFE, DATA_CRIACAO) "
         "VALUES (900002, 1, 9002, '1', 'NFE', 'C', 1, 0, 'A', 1, 9, '35240311222333000181550010000090021000090022', "
         "'<nfeProc>9002</nfeProc>', SYSDATE)");
    const QString destino = pasta.filePath("exportados");
    QDir().mkpath(destino);
    romaneio([&] {
        dialogs.Clear();
        // The export asks for confirmation and then for a folder. Both replies are queued before
        // the click, which consumes them.
        dialogs.Answer(ui::mrYes);
        dialogs.AnswerText(destino);
        form->btnExporta->Click();
        QStringList arquivos = QDir(destino).entryList(QDir::Files);
        arquivos.sort();
        EXPECT_EQ(arquivos, (QStringList{kChave + ".xml", "35240311222333000181550010000090021000090022.xml"}));
        QFile f(QDir(destino).filePath(kChave + ".xml"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "<nfeProc>9001</nfeProc>");
        EXPECT_TRUE(progresso().contains("Xml gerado com Sucesso no caminho: " + destino));

        // A key that would leave the folder is refused, and nothing is written beside it.
        exec("UPDATE NORVA_NFE.NOTA_FISCAL SET CHAVE_ACESSO = '../fora' WHERE ID_NOTA_FISCAL = 900002");
        // The folder is emptied so that files of the first export are not mistaken for results of
        // this one.
        QDir(destino).removeRecursively();
        QDir().mkpath(destino);
        dialogs.Clear();
        dialogs.Answer(ui::mrYes);
        dialogs.AnswerText(destino);
        form->btnExporta->Click();
        // With the key '../fora', the name ../fora.xml taken inside pasta/exportados leads to
        // pasta/fora.xml. That is the file looked for, so a key joined to the path unchecked would
        // be noticed.
        EXPECT_FALSE(QFile::exists(pasta.filePath("fora.xml")));
        ASSERT_FALSE(dialogs.Texts().isEmpty());
        EXPECT_TRUE(dialogs.Texts().join("|").contains("Problemas ao exportar XML!")) << dialogs.Texts().join("|").toStdString();
    });
}

TEST_F(Cancelamento, ResolvingANoteTheAuthorityCancelledMarksItCancelledAndBooksIt)
{
    romaneio([&] {
        conectaSefaz();
        // The event was registered but its reply never came back: the note is authorised here.
        form->justificativaCancelamento = kJustificativa;
        form->confirmouCancelamento = true;
        // A real cancellation first puts the event at the authority. The row is then set back to P
        // without its protocol and the booking is deleted, which leaves the two sides disagreeing
        // as after a lost reply.
        form->cancelarNFe(kNota);
        exec("UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = 'P', NUMERO_PROTOCOLO_CANCELAMENTO = NULL WHERE ID_NOTA_FISCAL = 900001");
        exec("DELETE FROM NORVA_NFE.NOTA_FISCAL_CANCELAMENTO");
        // Emptied so that the justification booked by the resolve cannot come from the dialog's
        // copy kept on the form.
        form->justificativaCancelamento.clear();
        data::Query& q = *form->selecionarNFe();
        q.First();
        form->resolverNotasNFe(q);
        EXPECT_EQ(texto("SELECT SITUACAO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 900001"), "C");
        EXPECT_EQ(texto("SELECT NUMERO_PROTOCOLO_CANCELAMENTO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 900001"),
                  sefaz.eventos().registrados(kChave).at(0).nProt);
        EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_NFE.NOTA_FISCAL_CANCELAMENTO"), 1);
        // The note's stored justification is booked when the dialog gave none.
        EXPECT_EQ(texto("SELECT JUSTIFICATIVA FROM NORVA_NFE.NOTA_FISCAL_CANCELAMENTO"), kJustificativa);
    });
}

// Covers the other cancellation dialog, which knows its manager only through the functions in
// `TManagerCancelamento`. `dadosCancelamento` is the way back: on confirming and on leaving it
// passes the answers to the form, where the checks read them. With no romaneio offered, the reason
// handed over is D.
TEST_F(Cancelamento, TheServerManagersDialogHandsItsAnswersToDadosCancelamento)
{
    romaneio([&] {
        data::Query& selecao = *form->selecionarNFe();
        edoc_control::TManagerCancelamento m;
        m.selecao = [&] { return &selecao; };
        m.parametrosVendas = [&] { return &form->Q_ParametrosVendas; };
        m.romaneioOferecido = [] { return false; };
        m.dadosCancelamento = [&](const QString& j, const QString& mo, int r, int rec, int ped, bool c) {
            form->dadosCancelamento(j, mo, r, rec, ped, c);
        };
        // Shows the dialog once with a reprint requested and a valid justification, then either
        // confirms or leaves. The two exits thus differ in the button alone. The callback refers
        // to locals of this lambda and is registered again for each showing.
        const auto mostra = [&](bool confirma) {
            auto* d = ui::CreateForm<edoc_control::TF_eDocCancelamento>(form, m);
            d->imprime = 1;
            dialogs.OnModal("F_eDocCancelamento", [&](ui::Form&) {
                d->MemoJustificativaCancelamento->setPlainText(kJustificativa);
                if (confirma) d->B_Sair->Click();
                else d->SpeedButton3->Click();
            });
            d->ShowModal();
            d->Free();
        };
        // With the parameters closed there is no company setting to consult, and the requested
        // reprint goes through as 1. Once the query is open on a row with UTILIZA_NFE at 1, the
        // same request comes back as 0.
        form->Q_ParametrosVendas.Close();
        mostra(true);
        EXPECT_TRUE(form->confirmouCancelamento);
        EXPECT_EQ(form->justificativaCancelamento, kJustificativa);
        EXPECT_EQ(form->motivoCancelamento, "D");
        EXPECT_EQ(form->reimprimeCancelamento, 1);
        // A company that uses NF-e reprints nothing, whatever the caller asked.
        exec("UPDATE NORVA_VEN.PARAMETROS SET UTILIZA_NFE = 1 WHERE CODIGO_EMPRESA = 1");
        form->Q_ParametrosVendas.ParamByName("CODIGO_EMPRESA").SetAsInteger(1);
        form->Q_ParametrosVendas.Open();
        // Makes sure company 1 has a parameter row; otherwise the update above touched nothing and
        // the 0 expected below would not come from the setting.
        ASSERT_FALSE(form->Q_ParametrosVendas.IsEmpty());
        mostra(true);
        EXPECT_TRUE(form->confirmouCancelamento);
        EXPECT_EQ(form->reimprimeCancelamento, 0);
        // Leaving hands the same over, not confirmed and without reprinting.
        mostra(false);
        EXPECT_FALSE(form->confirmouCancelamento);
        EXPECT_EQ(form->reimprimeCancelamento, 0);
    });
}

namespace {

// Notes sent as one batch and left in processing: the authority kept answering 105 to the
// receipt queries of the send.
class ResolveLote : public edoctest::EnvioNFeFixture {
protected:
    // Sends `enviadas` as one batch left in processing, then resolves `resolvidas` (ticked)
    // through the button with the authority now answering `emProcessamento` 105s first.
    void enviaEResolve(const std::vector<int>& enviadas, const std::vector<int>& resolvidas, int emProcessamento)
    {
        // -1 makes the authority answer 105 without end, so the send gives up with the notes still
        // in P. The ASSERT that follows makes sure of that start; a note already decided would
        // leave the resolve nothing to do.
        sefaz.setConsultasEmProcessamento(-1);
        manager(enviadas, [&] { form->enviarNFeFacade(form->Q_NFeSelecionada); });
        for (int id : enviadas) ASSERT_EQ(situacao(id), "P") << id;
        sefaz.setConsultasEmProcessamento(emProcessamento);
        // Drops the requests made by the send, so that the counts in the tests cover the resolve
        // alone.
        sefaz.limpaRequisicoes();
        manager(resolvidas, [&] {
            form->RichProgresso->Clear();
            form->btnResolve->Click();
            progresso = form->RichProgresso->Lines();
        });
    }
    QString situacao(int id) { return estado(id).situacao; }
    QString xml(int id) { return estado(id).xml; }
    QString chave(int id)
    {
        return scalar("SELECT CHAVE_ACESSO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {data::Value(id)}).toString();
    }
    // Counts the queries made for a note by its own key. Queries by receipt are counted apart, as
    // `pedidos("NFeRetAutorizacao4")`, and the tests tell the two ways of resolving apart by these
    // numbers.
    int consultasNota() const { return int(sefaz.eventos().requisicoes().size()); }
    // Compares whole texts, so the question has to appear exactly as written in `kPergunta`.
    int perguntas() const { return int(dialogs.Texts().count(kPergunta)); }
    // The authority's answer to the note's own query: authorised.
    void autorizadaNaConsulta(int id)
    {
        FakeSefazEventos::Nota n;
        // Appends the six-digit id to a nine-digit prefix, giving a protocol of 15 digits that
        // differs from note to note: 996004 gives 150240000996004.
        n.nProt = QStringLiteral("150240000%1").arg(id);
        sefaz.eventos().setNota(chave(id), n);
    }

    const QString kPergunta = QStringLiteral("Deseja resolver todos os documentos em \"Processamento\" deste mesmo Lote/Recibo?");
};

}  // namespace

TEST_F(ResolveLote, YesResolvesEveryNoteOfTheReceiptByItsProtocol)
{
    // Only the first note is ticked: the receipt brings the others along.
    sefaz.setResultadoNota(11002, 539);
    dialogs.Answer(ui::mrYes);
    // 11002 is the number of note 996002, which the authority will reject with 539 while the other
    // two are authorised. One answer to the receipt must thus be split by note: two become A and
    // one goes back to D.
    enviaEResolve({996001, 996002, 996003}, {996001}, 0);
    EXPECT_EQ(perguntas(), 1) << dialogs.Texts().join('|').toStdString();
    EXPECT_EQ(situacao(996001), "A");
    EXPECT_EQ(situacao(996003), "A");
    EXPECT_EQ(situacao(996002), "D");
    // The authorised notes get their nfeProc from the recipient folder; the rejected none.
    EXPECT_TRUE(xml(996001).contains("<nfeProc")) << xml(996001).toStdString();
    EXPECT_TRUE(xml(996003).contains("<protNFe"));
    EXPECT_TRUE(xml(996002).isEmpty());
    // One receipt query and no query by key: the batch's answer already carries each protocol, and
    // asking note by note would be wasted.
    EXPECT_EQ(pedidos("NFeRetAutorizacao4"), 1);
    EXPECT_EQ(consultasNota(), 0);
    EXPECT_TRUE(progresso.contains("NFe: 11002 : Código 539  Rejeicao: Duplicidade de NF-e, com diferenca na Chave de "
                                   "Acesso"))
        << progresso.join('\n').toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// The send and the resolve are written out here and not taken from `enviaEResolve`, because the
// second note has to change between them. The receipt still brings a protocol for it, but the row
// is in D, so neither its situation nor its XML may be touched.
TEST_F(ResolveLote, AProtocolOfANoteNoLongerInProcessingIsLeftAlone)
{
    dialogs.Answer(ui::mrYes);
    sefaz.setConsultasEmProcessamento(-1);
    manager({996001, 996002}, [&] { form->enviarNFeFacade(form->Q_NFeSelecionada); });
    // The second note was typed again meanwhile.
    exec("UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = 'D' WHERE ID_NOTA_FISCAL = 996002");
    sefaz.setConsultasEmProcessamento(0);
    manager({996001}, [&] { form->btnResolve->Click(); });
    EXPECT_EQ(perguntas(), 1);
    EXPECT_EQ(situacao(996001), "A");
    EXPECT_EQ(situacao(996002), "D");
    EXPECT_TRUE(xml(996002).isEmpty());
}

TEST_F(ResolveLote, WithoutTheWholeBatchEachTickedNoteIsAskedOnItsOwn)
{
    // With one note the receipt is not used at all. With two, the receipt is asked first and the
    // question comes only when it has an answer: the third case makes one receipt query, gets 105
    // and shows no question. In every case each ticked note is then asked by its own key.
    const struct {
        const char* nome;
        std::vector<int> enviadas;
        int emProcessamento;   // 105s the receipt still answers
        int resposta;          // to the question, when it is asked
        int perguntas;
    } casos[] = {
        {"the receipt holds one note", {996004}, 0, ui::mrYes, 0},
        {"the user answers No", {996005, 996006}, 0, ui::mrNo, 1},
        {"the batch is still in processing", {996007, 996008}, -1, ui::mrYes, 0},
    };
    // Each case gets notes of its own, because a case leaves its notes authorised and they could
    // not be sent again.
    for (int id = 996004; id <= 996008; ++id) erp::seedTx2VendaSimples(*conn, id);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        dialogs.Clear();
        dialogs.Answer(c.resposta);
        sefaz.setConsultasEmProcessamento(-1);
        manager(c.enviadas, [&] { form->enviarNFeFacade(form->Q_NFeSelecionada); });
        for (int id : c.enviadas) autorizadaNaConsulta(id);
        sefaz.setConsultasEmProcessamento(c.emProcessamento);
        sefaz.limpaRequisicoes();
        // Taken as a starting count and subtracted later, so that queries of earlier cases do not
        // add to this one.
        const int consultasAntes = consultasNota();
        // Clears what the send showed or left unanswered, then queues the reply again, so that the
        // question counted below belongs to the resolve.
        dialogs.Clear();
        dialogs.Answer(c.resposta);
        // Both notes ticked: the resolve of the selection.
        manager(c.enviadas, [&] {
            form->Q_NFeSelecionada.First();
            form->resolverNFeFacade(form->Q_NFeSelecionada);
            progresso = form->RichProgresso->Lines();
        });
        EXPECT_EQ(perguntas(), c.perguntas) << dialogs.Texts().join('|').toStdString();
        // One receipt query for a batch of two or more, none for a single note. It is made even
        // when the user then answers No, since the receipt is read before the question is put.
        EXPECT_EQ(pedidos("NFeRetAutorizacao4"), c.enviadas.size() > 1 ? 1 : 0);
        EXPECT_EQ(consultasNota() - consultasAntes, int(c.enviadas.size()));
        for (int id : c.enviadas) EXPECT_EQ(situacao(id), "A") << id << progresso.join('\n').toStdString();
    }
}

namespace {

// The NFS-e tab on note 9001, issued on 10/12/2026, with the company's document server.
class ExportacaoNFSe : public Cancelamento {
protected:
    // The document server is started with the company's CNPJ, read from the database. `cnpj()` can
    // be called this early because it uses only the base fixture, which is complete by then. The
    // group, user and password must equal those stored in the parameters below, and the port is
    // the one the server really got.
    ExportacaoNFSe() : servidor({cnpj(), QStringLiteral("GRUPO 1"), QStringLiteral("norva"), QStringLiteral("segredo-1")})
    {
        exec("UPDATE NORVA_NFE.PARAMETROS SET EDOC_HOST = 'http://127.0.0.1', EDOC_PORTA = :1, EDOC_GRUPO = 'GRUPO 1', "
             "EDOC_USUARIO = 'norva', EDOC_SENHA = 'segredo-1', EDOC_DELIMITADOR = '|' WHERE CODIGO_EMPRESA = 1",
             {data::Value(servidor.porta())});
        exec("UPDATE NORVA_NFE.NOTA_FISCAL SET DATA_EMISSAO = TO_DATE('10/12/2026', 'DD/MM/YYYY') "
             "WHERE ID_NOTA_FISCAL = 900001");
        destino = pasta.filePath("nfse");
        QDir().mkpath(destino);
    }
    QString cnpj()
    {
        QString c = scalar("SELECT CGC FROM NORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1").toString();
        // The company table may keep the number with punctuation; the server's field is compared
        // with digits alone.
        return c.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    }
    // "Exporta" on the NFS-e tab, the folder chosen; the progress and the request sent.
    void exporta()
    {
        // Always creates a new form, so a test that exports more than once must delete the
        // previous one first.
        form = ui::CreateForm<TF_eDoc_Nativo>(nullptr);
        bool shown = false;
        dialogs.OnModal("F_eDoc_Nativo", [&](ui::Form&) {
            shown = true;
            form->cidadeNFSeMunicipal = QStringLiteral("CAMPO GRANDE");
            // 77 names the stored list and is not a note id. The query receives the same 77 as its
            // parameter and finds note 900001 through the list, so the two numbers have to agree.
            U_NORVA::InsereClausulaIn(77, kNota);
            form->Q_NFSe.Close();
            form->Q_NFSe.ParamByName("id_nota_fiscal").SetAsInteger(77);
            form->Q_NFSe.Open();
            // The tab acts on its ticked rows.
            form->Q_NFSe.Edit();
            form->Q_NFSe.FieldByName("SEL").SetAsInteger(1);
            form->Q_NFSe.Post();
            form->TabSheetNFSe->SetTabVisible(true);
            // The export button is shared by the manager's tabs and acts on the active page.
            // Without this step it would not export the NFS-e.
            form->PageControl1->SetActivePage(form->TabSheetNFSe);
            dialogs.Answer(ui::mrYes);
            dialogs.AnswerText(destino);
            // Caught here because the click runs inside the modal callback; the text joins
            // `errors`, where the tests look for it.
            try {
                form->btnExporta->click();
            } catch (const std::exception& e) {
                errors << QString::fromUtf8(e.what());
            }
        });
        form->gerenciarNFe(int(kNota));
        ASSERT_TRUE(shown);
    }
    std::vector<fakes::manager::Requisicao> pedidos() const
    {
        std::vector<fakes::manager::Requisicao> r;
        // The server also logs the download of the XML file, so the list is narrowed to the export
        // calls, which a test expects to be exactly one.
        for (const auto& q : servidor.requisicoes())
            if (q.caminho == "/ManagerAPIWeb/nfse/exportaxml") r.push_back(q);
        return r;
    }

    fakes::manager::FakeManagerServer servidor;
    QString destino;
};

}  // namespace

TEST_F(ExportacaoNFSe, TheServersXmlIsSavedByTheNoteNumberAskedWithTheStoredRange)
{
    // The company's setting is trimmed, so "  37 " is sent as 37, and a missing one is sent as 1.
    // The same value goes out as both ends of the number range, while both dates are the note's
    // issue date.
    const struct {
        const char* numero;     // the company's setting
        const char* enviado;
    } casos[] = {{nullptr, "1"}, {"  37 ", "37"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.enviado);
        exec("UPDATE NORVA_NFE.PARAMETROS SET NFSE_NUMERO_EXPORTACAO = :1 WHERE CODIGO_EMPRESA = 1",
             {c.numero ? data::Value(QString::fromLatin1(c.numero)) : data::Value()});
        QDir(destino).removeRecursively();
        QDir().mkpath(destino);
        servidor.limpaRequisicoes();
        servidor.arquivo("nfse-9001.xml", QStringLiteral("<Nfse><Cidade>São Paulo</Cidade></Nfse>").toUtf8());
        // The server's reply is not the XML but an address. The manager then has to fetch the file
        // from there, which is why the file is registered with the server first.
        servidor.proxima("POST", "/ManagerAPIWeb/nfse/exportaxml", {200, servidor.urlArquivo("nfse-9001.xml").toUtf8()});
        delete form;
        form = nullptr;
        dialogs.Clear();
        exporta();
        EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
        const auto r = pedidos();
        ASSERT_EQ(r.size(), 1u);
        const struct {
            const char* campo;
            QString valor;
        } campos[] = {{"DtInicial", "10/12/2026"}, {"DtFinal", "10/12/2026"},
                      {"NInicial", QString::fromLatin1(c.enviado)}, {"NFinal", QString::fromLatin1(c.enviado)},
                      {"Tipo", "EMISSAO"}, {"NomeCidade", "CAMPO GRANDE"}, {"URL", "1"}, {"CNPJ", cnpj()}};
        for (const auto& f : campos) EXPECT_EQ(r[0].campo(f.campo), f.valor) << f.campo << " " << r[0].corpo.toStdString();
        // The file is the note's number; its text in the 8-bit code page.
        QFile f(QDir(destino).filePath("9001.xml"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << QDir(destino).entryList().join('|').toStdString();
        EXPECT_EQ(f.readAll(), QByteArray("<Nfse><Cidade>S\xe3o Paulo</Cidade></Nfse>"));
    }
}

TEST_F(ExportacaoNFSe, AServerExceptionIsReportedAndNothingIsWritten)
{
    // The failure arrives with status 200 and is recognised by its body, whose parts are divided
    // by the same '|' that the parameters set as the delimiter. The third part is the text that
    // must reach the user.
    servidor.proxima("POST", "/ManagerAPIWeb/nfse/exportaxml", {200, "EXCEPTION|EManager|Nota nao encontrada no periodo"});
    exporta();
    ASSERT_EQ(pedidos().size(), 1u);
    ASSERT_FALSE(dialogs.Texts().isEmpty());
    // Filtered to the export's own message, because the confirmation question also appears among
    // the texts. Exactly one is expected, so the failure may not be reported twice.
    const QStringList textos = dialogs.Texts().filter("Problemas ao exportar XML!");
    ASSERT_EQ(textos.size(), 1) << dialogs.Texts().join('|').toStdString();
    EXPECT_TRUE(textos[0].startsWith("Problemas ao exportar XML!\r"));
    EXPECT_TRUE(textos[0].contains("Nota nao encontrada no periodo")) << textos[0].toStdString();
    EXPECT_TRUE(QDir(destino).entryList(QDir::Files).isEmpty());
    // Nothing but the export was asked of the server.
    for (const auto& q : servidor.requisicoes()) EXPECT_FALSE(q.caminho.contains("arquivos"));
}
