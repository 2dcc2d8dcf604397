// The manager's toolbar actions on the ticked notes of a romaneio: the checks of each action
// against the notes' situations and count, the buttons switched on again after a failure, and
// the session's right to delete for cancelling, voiding and undoing invoicing.

#include "invoices/FormFixture.h"

#include "U_eDoc_Nativo.h"
#include "erp/Erp.h"
#include "fakes/webhook/FakeWebhook.h"
#include "framework/U_NORVA.h"

#include <QSet>
#include <QTextBlock>
#include <QTextDocument>

#include <functional>
#include <optional>

using namespace invoicetest;
using namespace edoc_manager;

namespace {

// notas() writes this number into its notes and romaneio() opens the form on it. The
// reclassification test spells 9 out in its SQL and in the posted text it expects, so a new value
// has to be carried there too.
constexpr int kRomaneio = 9;
const char* const kNaoDisponivel = ": ação ainda não disponível neste módulo.";
// The space at the end belongs to the message: the cases compare the dialog texts exactly.
const QString kSelecione = "Atenção! Selecione uma nota para prosseguir! ";

// The cases fill this by position, so the order of the fields matters: {"A", 1, false, true} is an
// authorised re-delivery whose order was not invoiced, and {"A", 1, true} an authorised note whose
// order was.
struct Nota {
    const char* situacao;
    // Goes into FORMA_EMISSAO. The cases use 1 for the normal form, 3 for a SCAN note and 4 for an
    // EPEC one.
    int forma = 1;
    bool faturada = false;   // its sales order was invoiced
    bool reentrega = false;  // a re-delivery's note
};

// A test lays down its notes with notas(), then passes its steps to romaneio(), which runs them
// while the manager is shown modally. ScriptedDialogs stands in for the user: it supplies the
// queued answers and keeps the texts shown. What reaches the application's exception handler
// gathers in `errors`.
class Actions : public SeededFixture {
protected:
    // The handler captures this fixture, so the destructor has to take it off again before the
    // next test builds its own.
    Actions() { ui::application().OnException = [this](const std::exception& e) { errors << QString::fromUtf8(e.what()); }; }
    ~Actions() override
    {
        // The form goes in the destructor's body, while `scope`, `dialogs` and `errors` still
        // exist; members are destroyed only after the body has run.
        delete form;
        ui::application().OnException = nullptr;
    }

    // The notes of romaneio 9, numbered 9001, 9002, ... in the order given.
    void notas(const std::vector<Nota>& ns)
    {
        // Raised before use, so the first note has i = 1: id 900001, number 9001, order 70001 and,
        // when invoiced, invoiced order 80001. Tests name these numbers directly.
        int i = 0;
        for (const Nota& n : ns) {
            ++i;
            // :1 is bound once and used twice, so the fiscal note and its outgoing note share the
            // same key. That is why tests can use 900001 in either table.
            exec("INSERT INTO NORVA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SERIE, ESPECIE, "
                 "SITUACAO, FORMA_EMISSAO, EMITENTE, ORIGEM, TIPO_DOCUMENTO, SEQUENCIAL_ROMANEIO, SEQUENCIAL_NOTA_SAIDA, "
                 "DATA_CRIACAO) VALUES (:1, 1, :2, '1', 'NFE', :3, :4, 0, 'A', 1, :5, :1, SYSDATE)",
                 {data::Value(900000 + i), data::Value(9000 + i), data::Value(n.situacao), data::Value(n.forma),
                  data::Value(kRomaneio)});
            // A note that was not invoiced gets a null SEQUENCIAL_PEDIDO_FATURADO. The undo tests
            // look for that same null afterwards to tell that the invoicing was undone.
            exec("INSERT INTO NORVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, ID_NOTA_FISCAL, "
                 "SEQUENCIAL_PEDIDO, SEQUENCIAL_PEDIDO_FATURADO, REENTREGA) VALUES (:1, 1, :2, :1, :3, :4, :5)",
                 {data::Value(900000 + i), data::Value(9000 + i), data::Value(70000 + i),
                  n.faturada ? data::Value(80000 + i) : data::Value(), data::Value(n.reentrega ? 1 : 0)});
        }
    }

    // Opens the romaneio entry on romaneio 9, ticks its notes (or none) and runs `acao` while
    // the manager is shown.
    void romaneio(bool marca, const std::function<void()>& acao)
    {
        // gerenciarRomaneio() takes no argument, so the romaneio has to be in the session's list
        // before it is called.
        U_NORVA::InsereClausulaIn(14, double(kRomaneio));
        form = ui::CreateForm<TF_eDoc_Nativo>(nullptr);
        // Without this flag a manager that did not open would skip `acao` with all its checks, and
        // the test would pass having tested nothing.
        bool shown = false;
        dialogs.OnModal("F_eDoc_Nativo", [&](ui::Form&) {
            shown = true;
            data::Query& q = form->Q_Romaneio;
            // SEL is written on every row both ways, so the ticks depend on `marca` alone and not
            // on how the query first sets them.
            for (q.First(); !q.Eof(); q.Next()) {
                q.Edit();
                q.FieldByName("SEL").SetAsInteger(marca ? 1 : 0);
                q.Post();
            }
            // The loop leaves the query past its last row; the action starts from the first one,
            // as it would for a user.
            q.First();
            acao();
        });
        form->gerenciarRomaneio();
        ASSERT_TRUE(shown);
    }

    // For clicks that may end in a refusal. Only data::Abort is swallowed; other exceptions pass
    // on to the test. Tests that expect an exception, or must notice an Abort, call Click() on the
    // button themselves.
    static void click(ui::Button* b)
    {
        try {
            b->Click();
        } catch (const data::Abort&) {
            // a refused selection abandons the action silently
        }
    }

    QStringList errors;
    // Declared before `scope`, which refers to it: members are built in this order and destroyed
    // in reverse, so the scope ends before the dialogs it points to.
    ui::ScriptedDialogs dialogs;
    ui::DialogsScope scope{dialogs};
    TF_eDoc_Nativo* form = nullptr;
};

// Repeats one note n times, to reach the sending limit from both sides with 50 and 51.
std::vector<Nota> vezes(int n, Nota nota) { return std::vector<Nota>(std::size_t(n), nota); }

}  // namespace

// One table drives the whole check: each row is a set of notes, an emission mode and the user's
// answers, with the exact dialog texts and first progress line expected. Rows share the database
// and the fixture, so each pass clears the notes of the one before and ends by deleting its form.
TEST_F(Actions, EachActionChecksTheTickedNotesAgainstTheirSituationsAndCount)
{
    using B = ui::Button* TF_eDoc_Nativo::*;
    // Pointers to members rather than buttons: a new form is created for each row, so no button
    // exists yet when the table is built.
    const B envia = &TF_eDoc_Nativo::btnEnvia, resolve = &TF_eDoc_Nativo::btnResolve,
            cancela = &TF_eDoc_Nativo::btnCancela, exporta = &TF_eDoc_Nativo::btnExporta,
            reenvia = &TF_eDoc_Nativo::btnReenvia, observa = &TF_eDoc_Nativo::btnObservacoesRomaneio,
            certificados = &TF_eDoc_Nativo::BtnCertificados, desfaz = &TF_eDoc_Nativo::btnDesfazer;
    const QString soDigitacao = "Atenção! Somente é permitido enviar NFe em Digitação!\nUtilize o botão resolver caso "
                                "tenha NFe em Processamento.";
    const QString soProcessamento = "Atenção! Somente é permitido resolver NFe em Processamento!\nUtilize o botão "
                                    "enviar caso tenha NFe em Digitação.";
    const QString desfazer = "Deseja desfazer o faturamento da(s) nota(s) selecionada(s)?";
    const struct {
        const char* nome;
        B botao;
        // The texts name notes by their place in this list. For {{"A"}, {"D"}, {"G"}} the second
        // and third are refused, hence "9002,9003" in the cancelling message.
        std::vector<Nota> notas;
        bool marca = true;
        // The text to choose in comboModo before the click. It is separate from a note's own
        // `forma`: the SCAN rows set the two apart and then equal.
        const char* modo = "Normal";
        // Used up in order, one for each dialog that takes an answer. In "export: confirmed" mrYes
        // accepts the question and mrCancel leaves the folder choice, which adds no text to
        // `avisos`.
        std::vector<int> respostas;
        // Messages and questions together, in the order shown. An empty list means the action must
        // stay silent.
        QStringList avisos;
        QString progresso;   // the action's first progress line; empty: none
        bool guia = false;   // the purchase order's collection guides block cancelling
    } casos[] = {
        {"send: nothing ticked", envia, {{"D"}}, false, "Normal", {}, {kSelecione}, ""},
        {"send: one note not in typing", envia, {{"D"}, {"A"}}, true, "Normal", {}, {soDigitacao}, ""},
        // The check passes and the batch starts (these notes have no text to send).
        {"send: 50 notes in typing", envia, vezes(50, {"D"}), true, "Normal", {}, {}, "Montando lote de envio NFe..."},
        {"send: 51 notes", envia, vezes(51, {"D"}), true, "Normal", {},
         {"Atenção! Envio não permitido, selecione no máximo 50 NFe´s"}, ""},
        {"send: contingency without a reason", envia, {{"D"}}, true, "FS-DA", {},
         {"Atenção! Informe o motivo da Contingência para prosseguir! "}, ""},
        {"resolve: one note not in processing", resolve, {{"P"}, {"D"}}, true, "Normal", {}, {soProcessamento}, ""},
        {"resolve: notes in processing", resolve, {{"P"}, {"P"}}, true, "Normal", {}, {}, "Resolvendo NFe..."},
        {"resolve: only in the normal mode", resolve, {{"P"}}, true, "EPEC", {},
         {"Atenção! Somente é possível utilizar o Resolve no modo Normal!"}, ""},
        {"cancel: one note not authorised", cancela, {{"A"}, {"D"}, {"G"}}, true, "Normal", {},
         {"Não é permitido o cancelamento da(s) nota(s) 9002,9003 pois somente é permitido o cancelamento de notas "
          "fiscais Autorizadas! "},
         ""},
        {"cancel: a SCAN note outside SCAN", cancela, {{"A"}, {"A", 3}}, true, "Normal", {},
         {"Atenção! Para prosseguir altere o modo de emissão para SCAN, pois existe NFe selecionada transmitida em "
          "Contigência SCAN "},
         ""},
        {"cancel: a SCAN note in SCAN, declined", cancela, {{"A", 3}}, true, "SCAN", {ui::mrNo},
         {"Deseja realmente Cancelar esta(s) NFe(s)?"}, ""},
        // The cancellation dialog is left without confirming.
        {"cancel: authorised, confirmed", cancela, {{"A"}, {"A"}}, true, "Normal", {ui::mrYes},
         {"Deseja realmente Cancelar esta(s) NFe(s)?"}, ""},
        {"cancel: collection guides", cancela, {{"A"}}, true, "Normal", {},
         {"Atenção! Operação não permitida, Nota(s) de Entrada de Acerto selecionada(s) possui(em) Guia(s) de "
          "Recolhimento de ICMS vinculada(s). Deverá excluir todas as Guia Recolhimento ICMS Antes de prosseguir com o "
          "cancelamento."},
         "", true},
        {"export: notes neither authorised nor cancelled", exporta, {{"A"}, {"D"}, {"C"}, {"G"}}, true, "Normal", {},
         {"A(s) nota(s) 9002,9004 selecionada(s) não podem ser exportadas! Somente é permitido exportar XML de notas "
          "fiscais Autorizadas ou Canceladas! "},
         ""},
        {"export: nothing ticked", exporta, {{"A"}}, false, "Normal", {}, {kSelecione}, ""},
        // No folder chosen.
        {"export: confirmed", exporta, {{"A"}, {"C"}}, true, "Normal", {ui::mrYes, ui::mrCancel},
         {"Deseja realmente Exportar o XML?"}, ""},
        {"e-mail: a note in processing", reenvia, {{"C"}, {"P"}}, true, "Normal", {},
         {"Para a(s) nota(s) 9002 selecionada(s) não é permitido envio de email! Somente é permitido enviar e-mail de "
          "notas fiscais Autorizadas ou Canceladas! "},
         ""},
        {"observations: authorised only", observa, {{"A"}, {"A"}}, true, "Normal", {},
         {"Somente é permitido alterar observações de notas fiscais em digitaçao!"}, ""},
        {"observations: a cancelled note among authorised", observa, {{"A"}, {"C"}}, true, "Normal", {}, {}, ""},
        {"observations: nothing ticked", observa, {{"D"}}, false, "Normal", {}, {"Selecione uma nota para prosseguir!"},
         ""},
        {"certificates: open in the normal form, cancelled", certificados, {{"A"}, {"P", 1}, {"C"}}, true, "Normal", {},
         {"Não é permitido a impressão dos Documentos da(s) nota(s) 9002,9003 pois somente é permitido a impressão de "
          "Documentos de notas fiscais Autorizadas ou Emitidas em Contingência! "},
         ""},
        {"certificates: in processing in EPEC", certificados, {{"A"}, {"P", 4}}, true, "Normal", {}, {}, ""},
        {"undo invoicing: an authorised note of no invoiced order", desfaz, {{"D"}, {"A"}}, true, "Normal", {},
         {"Somente é permitido Desfazer o faturamento de notas fiscais em digitaçao!"}, ""},
        {"undo invoicing: nothing ticked", desfaz, {{"D"}}, false, "Normal", {}, {"Selecione uma nota para prosseguir!"},
         ""},
        {"undo invoicing: typing, declined", desfaz, {{"D"}}, true, "Normal", {ui::mrNo}, {desfazer}, ""},
        // A re-delivery's authorised note does not bar undoing the others.
        {"undo invoicing: a re-delivery among typing", desfaz, {{"D"}, {"A", 1, false, true}}, true, "Normal", {ui::mrNo},
         {desfazer}, ""},
        {"undo invoicing: an invoiced order", desfaz, {{"A", 1, true}}, true, "Normal", {ui::mrYes, ui::mrOk},
         {desfazer, "Processamento Concluído!"}, ""},
    };
    // These three dialogs open once an action's checks have passed. Closing them as cancelled
    // keeps a row to the checks, with nothing changed or printed behind them.
    dialogs.ModalResultFor("F_eDocObservacao", ui::mrCancel);
    dialogs.ModalResultFor("F_Rel_Nota_Avulsa_Certificado_Inspecao", ui::mrCancel);
    dialogs.ModalResultFor("F_eDocNFeCancelamento", ui::mrCancel);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // notas() starts again at 900001 for each row, so notes left from the row before would
        // clash with the new ones or be counted with them.
        exec("DELETE FROM NORVA_NFE.NOTA_FISCAL WHERE SEQUENCIAL_ROMANEIO = :1", {data::Value(kRomaneio)});
        // The bound 900000 lies just below the first key notas() gives out, so the seeded outgoing
        // notes with lower keys stay.
        exec("DELETE FROM NORVA_MAT.NOTA_SAIDA WHERE SEQUENCIAL_NOTA_SAIDA > 900000");
        notas(c.notas);
        romaneio(c.marca, [&] {
            // The NF-e list of the company's state may not hold the mode (FS-DA, SCAN): put it there.
            if (form->comboModo->findText(c.modo) < 0) form->comboModo->addItem(c.modo);
            form->comboModo->setCurrentText(c.modo);
            // Set straight on the form, which spares the row a purchase order with real collection
            // guides.
            form->V_ExistGuiaRecolhimento = c.guia;
            // Cleared after the manager opened, so that what is read below comes from the click
            // alone.
            form->RichProgresso->Clear();
            // Drops what opening the manager may have shown; the row's answers are queued after
            // it, just before the click that uses them.
            dialogs.Clear();
            for (int r : c.respostas) dialogs.Answer(r);
            click(form->*c.botao);
            EXPECT_EQ(dialogs.Texts(), c.avisos);
            // An answer left over means that a question the row counts on was not asked, even if
            // the texts happen to agree.
            EXPECT_EQ(dialogs.Unanswered(), 0);
            const QStringList linhas = form->RichProgresso->Lines();
            // A refused action must not have begun: apart from blanks, no progress may have been
            // written.
            if (c.progresso.isEmpty())
                EXPECT_TRUE(linhas.join("").trimmed().isEmpty()) << linhas.join("|").toStdString();
            else if (c.progresso.endsWith("...")) {
                // The steps not built yet say so before the action's own first line.
                QStringList proprias;
                for (const QString& l : linhas)
                    if (!l.endsWith(QStringLiteral("etapa ainda não disponível neste módulo, não executada."))) proprias << l;
                // value(0) gives an empty string for an empty list, so an action that wrote
                // nothing fails the comparison instead of reading out of range.
                EXPECT_EQ(proprias.value(0), c.progresso);
            } else
                EXPECT_EQ(linhas.value(0), c.progresso);
            // Holds for refused, declined and completed actions alike.
            EXPECT_TRUE(form->btnEnvia->isEnabled());
        });
        // Deleted here because the next row creates its own form; the null keeps the fixture's
        // destructor from deleting the last one a second time.
        delete form;
        form = nullptr;
    }
    // Checked once after all rows: `errors` is not cleared between them, so a failure in any row
    // shows up here.
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// 51 notes is the count that the table above sees refused for sending. Resolving the same number
// must start without a message.
TEST_F(Actions, TheFiftyNoteLimitCountsOnlyForSending)
{
    notas(vezes(51, {"P"}));
    romaneio(true, [&] {
        dialogs.Clear();
        click(form->btnResolve);
        EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join("|").toStdString();
        // Notes without a key go back to typing, one by one.
        EXPECT_EQ(form->RichProgresso->Lines().value(0), QString("Resolvendo NFe..."));
    });
}

// Two counts are kept apart: how many re-deliveries the romaneio has, and how many of them are
// ticked. Undoing the invoicing compares them to decide whether to ask its second question.
TEST_F(Actions, TheSelectionCountsTheTickedReDeliveries)
{
    notas({{"D"}, {"D"}, {"D"}});
    // Notes 900001 and 900002 become re-deliveries; 900003 stays an ordinary note.
    exec("UPDATE NORVA_MAT.NOTA_SAIDA SET REENTREGA = 1 WHERE SEQUENCIAL_NOTA_SAIDA IN (900001, 900002)");
    romaneio(true, [&] {
        data::Query& q = form->Q_Romaneio;
        // romaneio() ticked all three, so this re-delivery is unticked by hand. ASSERT because
        // editing without having found the row would change another note.
        ASSERT_TRUE(q.Locate("ID_NOTA_FISCAL", {data::Value(900002)}));
        q.Edit();
        q.FieldByName("SEL").SetAsInteger(0);
        q.Post();
        q.First();
        // Counts the re-deliveries of the romaneio whether ticked or not, so it stays 2 after one
        // was unticked.
        EXPECT_EQ(q.FieldByName("QTDE_REENTREGA").AsInteger(), 2);
        // Rebuilds the selection from the ticks: 900001 and 900003 remain, two notes of which one
        // is a re-delivery.
        form->selecionarNFe();
        EXPECT_EQ(form->V_QtdeReentradaSelecionado, 1);
        EXPECT_EQ(form->Q_NFeSelecionada.RecordCount(), 2);
        // Two re-deliveries, one of them ticked: undoing the invoicing asks whether to go on.
        dialogs.Clear();
        // Yes to undoing, then no to going on without the unticked re-delivery. The second answer
        // stops the action before it writes any progress.
        dialogs.Answer(ui::mrYes);
        dialogs.Answer(ui::mrNo);
        form->RichProgresso->Clear();
        click(form->btnDesfazer);
        EXPECT_EQ(dialogs.Texts(),
                  (QStringList{"Deseja desfazer o faturamento da(s) nota(s) selecionada(s)?",
                               "Atenção! Este Romaneio possui pedidos de Reentrega que não foram selecionados. Deseja "
                               "continuar?"}));
        EXPECT_TRUE(form->RichProgresso->Lines().join("").isEmpty());
    });
}

// Actions switch the buttons off while they work. An exception on the way must switch them on
// again, or the user could do nothing more until the form is reopened.
TEST_F(Actions, AFailureInTheMiddleOfAnActionLeavesTheButtonsOn)
{
    notas({{"D"}, {"A"}});
    romaneio(true, [&] {
        // Collected by a lambda so that the same list is checked after each of the two failures.
        const auto todos = [&] {
            return std::vector<QWidget*>{
                form->btnEnvia, form->btnResolve, form->btnCancela, form->btnImprime, form->btnPreview,
                form->btnReenvia, form->btnExporta, form->btnInutiliza, form->btnEncerra, form->btnAtualizaStatus,
                form->btnObservacoesRomaneio, form->btnDocumentos, form->btnTermoCompromisso,
                form->btnObservacoesCompraGado, form->btnComprovante};
        };
        // Shows first that the buttons can really be switched off, otherwise the checks below
        // would prove nothing. With (false, true) btnEnvia goes off while btnComprovante stays on.
        form->habilitarBotoes(false, true);
        EXPECT_FALSE(form->btnEnvia->isEnabled());
        EXPECT_TRUE(form->btnComprovante->isEnabled());
        form->habilitarBotoes(true, false);

        // The selection cannot be written: the action fails after it switched the buttons off
        // (the session's own list goes first, then the table under it).
        exec("DROP TABLE NORVA.CLAUSULA_IN");
        exec("DROP TABLE NORVA.CLAUSULA_IN");
        // The second button is pressed in the state the first failure left, so it also shows that
        // an action can be started again after one.
        for (ui::Button* b : {form->btnEnvia, form->btnResolve}) {
            SCOPED_TRACE(b->objectName().toStdString());
            // Click() is called directly since the database error has to come out of the action;
            // the buttons are looked at only after it has.
            EXPECT_ANY_THROW(b->Click());
            for (QWidget* w : todos()) EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
        }
    });
}

// Unlike sending and resolving in the test above, cancelling catches the failure itself: nothing
// leaves Click(), no dialog appears and the error is read from the progress text.
TEST_F(Actions, ACancellationThatFailsWritesTheErrorInRedAndKeepsTheButtons)
{
    notas({{"A"}});
    romaneio(true, [&] {
        // The cancellation looks up return occurrences in this table, so dropping it makes the
        // action fail before its confirming question.
        exec("DROP TABLE NORVA_VEN.BOLETIM_OCORRENCIA_DEV_ITEM");
        form->RichProgresso->Clear();
        dialogs.Clear();
        EXPECT_NO_THROW(form->btnCancela->Click());
        const QStringList linhas = form->RichProgresso->Lines();
        ASSERT_FALSE(linhas.isEmpty());
        // Looks only for the table's name, in either case, since the rest of the text is the
        // database's own wording.
        EXPECT_TRUE(linhas.join(" ").contains("BOLETIM_OCORRENCIA_DEV_ITEM", Qt::CaseInsensitive))
            << linhas.join("|").toStdString();
        EXPECT_TRUE(dialogs.Texts().isEmpty());
        EXPECT_TRUE(form->btnCancela->isEnabled());
    });
}

// Cancelling first drops the notes whose order has a return occurrence, telling the user of each,
// and only then checks the situations of those that remain.
TEST_F(Actions, ANoteWithAReturnOccurrenceIsLeftOutOfTheCancellation)
{
    // The note left out is not even authorised: it is not counted against the selection.
    notas({{"D"}, {"A"}});
    // 70001 is the order notas() gave to the first note, so the occurrence falls on 900001 and
    // leaves 900002 free.
    exec("INSERT INTO NORVA_VEN.BOLETIM_OCORRENCIA_DEV_ITEM (ID_BOLETIM_OCORRENCIA_DEV_ITEM, ID_BOLETIM_OCORRENCIA_DEV, "
         "SEQUENCIAL_PEDIDO) VALUES (1, 1, 70001)");
    romaneio(true, [&] {
        dialogs.Clear();
        dialogs.Answer(ui::mrNo);
        click(form->btnCancela);
        // Had the situations been checked first, note 9001 in typing would have brought the
        // "somente ... Autorizadas" refusal instead of the question.
        EXPECT_EQ(dialogs.Texts(), (QStringList{"Nota fiscal [00009001] \ncontem Ocorrencia de Devolução não podendo ser "
                                                "cancelada!",
                                                "Deseja realmente Cancelar esta(s) NFe(s)?"}));
        // front() on an empty list is undefined, so the test stops here if nothing was shown.
        ASSERT_FALSE(dialogs.Shown().empty());
        EXPECT_EQ(dialogs.Shown().front().type, ui::MsgDlgType::Information);
    });
}

// The right is read from the session at each click: the same form refuses while NO_DELETE is 1 and
// lets the voiding through once it is 0, without being opened again.
TEST_F(Actions, CancellingVoidingAndUndoingInvoicingNeedTheRightToDelete)
{
    notas({{"A"}, {"D"}});
    romaneio(true, [&] {
        erp::setSessionValue(*conn, "NO_DELETE", data::Value(1));
        // An authorised note and one in typing are both ticked, which cancelling and undoing would
        // refuse in their own words. Seeing only the permission message shows that the right is
        // checked first.
        for (ui::Button* b : {form->btnCancela, form->btnInutiliza, form->btnDesfazer}) {
            SCOPED_TRACE(b->objectName().toStdString());
            dialogs.Clear();
            form->RichProgresso->Clear();
            // Called without click(), which would swallow the very Abort expected here.
            EXPECT_THROW(b->Click(), data::Abort);
            // Refused before any check of the selection or any progress.
            EXPECT_EQ(dialogs.Texts(), QStringList{"Usuário não possui permissão para excluir registros!"});
            EXPECT_TRUE(form->RichProgresso->Lines().join("").isEmpty());
        }
        erp::setSessionValue(*conn, "NO_DELETE", data::Value(0));
        dialogs.Clear();
        bool voiding = false;
        dialogs.OnModal("F_Inutilizacao_eDoc", [&](ui::Form&) { voiding = true; });
        // Also without click(): a refusal at this point would throw and fail the test.
        form->btnInutiliza->Click();
        // With the right the voiding dialog opens.
        EXPECT_TRUE(voiding);
        EXPECT_TRUE(form->RichProgresso->Lines().join("").isEmpty());
    });
}

// The addresses build up in steps: none of the invoice type, then the carrier's alone, then the
// carrier's with two of the recipient's. The texts are rebuilt after each step. The functions are
// static and read the database, so no form is created.
TEST_F(Actions, TheDocumentTextsGetTheRecipientsAndTheCarriersInvoiceAddresses)
{
    notas({{"D"}});
    // 9801 is the recipient and 9802 the entity behind the carrier. The carrier's own key, 9803,
    // differs from both, so an address looked up by the wrong key would not be found.
    exec("INSERT INTO NORVA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME) VALUES (9801, 9801, 'CLIENTE'), "
         "(9802, 9802, 'TRANSPORTADORA')");
    exec("INSERT INTO NORVA_VEN.TRANSPORTADORA (SEQUENCIAL_TRANSPORTADORA, RAZAO_SOCIAL, ID_ENTIDADE) "
         "VALUES (9803, 'TRANSPORTES', 9802)");
    // Ties the note to both. The carrier's address is reached in two steps: from the note to
    // carrier 9803, and from there to entity 9802.
    exec("UPDATE NORVA_NFE.NOTA_FISCAL SET ID_ENTIDADE_DEST = 9801, SEQUENCIAL_TRANSPORTADORA = 9803 "
         "WHERE ID_NOTA_FISCAL = 900001");
    // Only type "FA" counts as an invoice address; the "CO" one added first must be passed over.
    const auto email = [&](int id, int entidade, const char* tipo, const char* endereco) {
        exec("INSERT INTO NORVA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) VALUES (:1, :2, :3, :4)",
             {data::Value(id), data::Value(entidade), data::Value(tipo), data::Value(endereco)});
    };
    const QString assuntoNFe = "Assunto=NOTA FISCAL ELETRÔNICA : 9001";
    const QString textoNFe = "Texto=Segue em anexo o XML e o PDF da Nota Fiscal Eletrônica ";
    const QString assuntoNFSe = "Assunto=NOTA FISCAL DE SERVICO ELETRONICA : 9001";
    const QString textoNFSe = "Texto=Segue em anexo o XML e o PDF da Nota Fiscal de Serviço Eletrônica ";
    // The list starts with a line of its own to show that the functions add to the text and leave
    // what is already there.
    const auto linhas = [](bool servico) {
        QStringList tx2{"INCLUIR"};
        if (servico)
            TF_eDoc_Nativo::adicionarEmailTx2NFSe(900001, tx2);
        else
            TF_eDoc_Nativo::adicionarEmailTx2NFe(900001, tx2);
        return tx2;
    };

    // No invoice address at all: nothing is added.
    email(1, 9801, "CO", "compras@cliente.com");
    EXPECT_EQ(linhas(false), QStringList{"INCLUIR"});
    EXPECT_EQ(linhas(true), QStringList{"INCLUIR"});

    // Only the carrier's: it becomes the recipient.
    email(2, 9802, "FA", "fatura@transportes.com");
    // With the carrier as recipient there is no EmailCCo line, so it does not get the same message
    // twice.
    EXPECT_EQ(linhas(false), (QStringList{"INCLUIR", "EmailDestinatario=fatura@transportes.com", assuntoNFe, textoNFe,
                                          "AnexaPDF=1"}));

    // Both: the carrier in blind copy; the service text separates addresses by ";".
    email(3, 9801, "FA", "nf@cliente.com");
    email(4, 9801, "FA", "fiscal@cliente.com");
    QString destinatarios, numero, transportadora;
    TF_eDoc_Nativo::buscarEmailsDestinatario(900001, destinatarios, numero, transportadora);
    const QStringList partes = destinatarios.split(',');
    // Compared as a set, since the order in which the recipient's two addresses come back is not
    // part of the rule.
    EXPECT_EQ(QSet<QString>(partes.begin(), partes.end()),
              (QSet<QString>{"nf@cliente.com", "fiscal@cliente.com"}));
    EXPECT_EQ(numero, "9001");
    EXPECT_EQ(transportadora, "fatura@transportes.com");
    const QStringList nfe = linhas(false);
    // Six lines: INCLUIR, recipient, blind copy, subject, text and AnexaPDF. ASSERT because the
    // lines are read by index below.
    ASSERT_EQ(nfe.size(), 6);
    EXPECT_EQ(nfe[1], "EmailDestinatario=" + destinatarios);
    EXPECT_EQ(nfe.mid(2), (QStringList{"EmailCCo=fatura@transportes.com", assuntoNFe, textoNFe, "AnexaPDF=1"}));
    const QStringList nfse = linhas(true);
    // One line fewer than for the NF-e: the service text has no AnexaPDF.
    ASSERT_EQ(nfse.size(), 5);
    // Replaced on a copy, because QString::replace changes the string it is called on.
    EXPECT_EQ(nfse[1], "EmailDestinatario=" + QString(destinatarios).replace(',', ';'));
    EXPECT_EQ(nfse.mid(2), (QStringList{"EmailCCo=fatura@transportes.com", assuntoNFSe, textoNFSe}));
}

// Both lookups are static and go by the note's id.
TEST_F(Actions, TheModelAndTypeOfANote)
{
    notas({{"D"}});
    // A note without a model counts as 55, and so does an id that no note has, as the next line
    // shows.
    EXPECT_EQ(TF_eDoc_Nativo::obterModeloNota(900001), "55");
    EXPECT_EQ(TF_eDoc_Nativo::obterModeloNota(123456789), "55");
    // Added only if the seeded table lacks it; a second row with code 65 would make the subselect
    // below return two ids.
    if (number("SELECT COUNT(*) FROM NORVA_FIS.MODELO_DOCUMENTO_EFD WHERE CODIGO = '65'") == 0)
        exec("INSERT INTO NORVA_FIS.MODELO_DOCUMENTO_EFD (ID_MODELO_DOCUMENTO_EFD, CODIGO, DESCRICAO, ELETRONICO) "
             "VALUES (9901, '65', 'NFC-E', 1)");
    // The model is found by its code, because its id is 9901 only when this test added it. The
    // type goes to 0, since notas() wrote 1 and a change has to be seen.
    exec("UPDATE NORVA_NFE.NOTA_FISCAL SET TIPO_DOCUMENTO = 0, ID_MODELO_DOCUMENTO_EFD = (SELECT ID_MODELO_DOCUMENTO_EFD "
         "FROM NORVA_FIS.MODELO_DOCUMENTO_EFD WHERE CODIGO = '65') WHERE ID_NOTA_FISCAL = 900001");
    EXPECT_EQ(TF_eDoc_Nativo::obterModeloNota(900001), "65");
    EXPECT_EQ(TF_eDoc_Nativo::obterTipoDocumento(900001), 0);
    exec("UPDATE NORVA_NFE.NOTA_FISCAL SET TIPO_DOCUMENTO = 1 WHERE ID_NOTA_FISCAL = 900001");
    EXPECT_EQ(TF_eDoc_Nativo::obterTipoDocumento(900001), 1);
}

// The form is created but not shown, as the line goes straight into RichProgresso. The situation
// decides the colour, and for "P" the emission form does so too.
TEST_F(Actions, AReplyLineTakesTheColourOfTheDocumentsSituation)
{
    form = ui::CreateForm<TF_eDoc_Nativo>(nullptr);
    // An accepted document's line leaves the return code out; the other carries it, trimmed from "
    // 539 " to "539" and followed by two spaces.
    const QString ok = "NFe: 9001 : Autorizado o uso", falha = "NFe: 9001 : Código 539  Autorizado o uso";
    // "P" is green in the contingency forms and red in Normal. "G" stays red even with EPEC, so
    // the form matters to "P" and not to it. An empty or unknown situation is black but still
    // shows the code.
    const struct {
        const char* situacao;
        const char* forma;
        QString linha;
        ui::Color cor;
    } casos[] = {
        {"A", "", ok, ui::clGreen},         {"C", "", ok, ui::clGreen},         {"P", "EPEC", ok, ui::clGreen},
        {"P", "FS-DA", ok, ui::clGreen},    {"P", "SCAN", ok, ui::clGreen},     {"P", "DPEC", ok, ui::clGreen},
        {"P", "Normal", falha, ui::clRed}, {"D", "", falha, ui::clRed},        {"G", "EPEC", falha, ui::clRed},
        {"", "", falha, ui::clBlack},       {"X", "EPEC", falha, ui::clBlack},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.situacao) + "/" + c.forma);
        form->RichProgresso->Clear();
        U_NORVA::TRetornoManager r;
        r.situacao = c.situacao;
        r.descricaoFormaEmissao = c.forma;
        r.numero_documento = "9001";
        r.codigoRetorno = " 539 ";
        r.descricaoRetorno = "Autorizado o uso";
        form->exibirRetornoDocumento(r, "NFe");
        ASSERT_EQ(form->RichProgresso->Lines(), QStringList{c.linha});
        // The colour is not in the text, so it is read from the character format of the first
        // piece of the first line.
        const QTextCharFormat f = form->RichProgresso->document()->firstBlock().begin().fragment().charFormat();
        EXPECT_EQ(f.foreground().color(), ui::toQColor(c.cor));
        // Colour and weight go together: green and red lines are bold, black ones are not.
        EXPECT_EQ(f.fontWeight() >= QFont::Bold, c.cor != ui::clBlack);
    }
}

// Two modal dialogs are nested: the handler for the observations is registered first and runs when
// the button is clicked inside the manager.
TEST_F(Actions, TheObservationsDialogWritesTheTextIntoEveryTickedNote)
{
    notas({{"D"}, {"D"}});
    // Only the first note gets an old text, so finding it in the memo shows which note the dialog
    // reads from.
    exec("UPDATE NORVA_MAT.NOTA_SAIDA SET OBSERVACOES_CORPO = 'Texto antigo' WHERE SEQUENCIAL_NOTA_SAIDA = 900001");
    bool mostrado = false;
    dialogs.OnModal("F_eDocObservacao", [&](ui::Form& f) {
        mostrado = true;
        auto* memo = f.findChild<ui::DBMemo*>("DBMemo1");
        ASSERT_NE(memo, nullptr);
        EXPECT_EQ(memo->toPlainText(), "Texto antigo");   // the first ticked note's text
        EXPECT_FALSE(memo->isReadOnly());
        memo->setPlainText("Entregar na doca 3");
        dialogs.Answer(ui::mrYes);   // two notes: applied to both
        // Saves through the dialog's own button, so the question about several notes and the
        // writing are those of the real dialog.
        f.findChild<ui::SpeedButton*>("B_Grava")->Click();
    });
    romaneio(true, [&] { click(form->btnObservacoesRomaneio); });
    EXPECT_TRUE(mostrado);
    // The one text is the question about applying to both notes; an error message would make it
    // two.
    EXPECT_EQ(dialogs.Texts().size(), 1) << dialogs.Texts().join("|").toStdString();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM NORVA_MAT.NOTA_SAIDA WHERE OBSERVACOES_CORPO = 'Entregar na doca 3'").toDouble(), 2);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// Follows the undo into the control of retained ICMS-ST: the undone note's row goes, and what the
// incoming item has left is worked out again for the other note.
TEST_F(Actions, UndoingTheInvoicingOfTheTickedNotesGivesTheRetainedIcmsStBackNoteByNote)
{
    notas({{"A", 1, true}, {"A", 1, true}});
    // Incoming note 1's first item (material M): 10 units; note 900001 used 4, another outgoing
    // note 900009 used 3 of them.
    const data::Value entrada = scalar("SELECT MIN(SEQUENCIAL_NOTA_ENTRADA) FROM NORVA_MAT.ITEM_ENTRADA");
    const data::Value material =
        scalar("SELECT MIN(CODIGO_MATERIAL) FROM NORVA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {entrada});
    exec("UPDATE NORVA_MAT.ITEM_ENTRADA SET QUANTIDADE = 10 WHERE SEQUENCIAL_NOTA_ENTRADA = :1 AND CODIGO_MATERIAL = :2",
         {entrada, material});
    // No column list, so the values follow the table's column order. The last one, the units
    // available, starts at 0: the 7 found below can only come from a new calculation.
    exec("INSERT INTO NORVA_VEN.CONTROLE_ICMSST_RETIDO VALUES (1, 900001, :1, :2, 4, 0)", {entrada, material});
    exec("INSERT INTO NORVA_VEN.CONTROLE_ICMSST_RETIDO VALUES (2, 900009, :1, :2, 3, 0)", {entrada, material});
    romaneio(true, [&] {
        dialogs.Clear();
        dialogs.Answer(ui::mrYes);
        // Answers the closing message.
        dialogs.Answer(ui::mrOk);
        click(form->btnDesfazer);
        EXPECT_EQ(dialogs.Texts().value(1), "Processamento Concluído!");
        EXPECT_TRUE(form->btnEnvia->isEnabled());
    });
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM NORVA_MAT.NOTA_SAIDA WHERE SEQUENCIAL_NOTA_SAIDA IN (900001, 900002) "
                     "AND SEQUENCIAL_PEDIDO_FATURADO IS NULL").toDouble(), 2);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM NORVA_VEN.CONTROLE_ICMSST_RETIDO WHERE SEQUENCIAL_NOTA_SAIDA = 900001").toDouble(), 0);
    // The other note's row now shows what the item holds without note 900001's use: 10 - 3.
    EXPECT_EQ(scalar("SELECT UNIDADES_DISPONIVEIS FROM NORVA_VEN.CONTROLE_ICMSST_RETIDO WHERE ID_CONTROLE_ICMSST_RETIDO = 2").toDouble(), 7);
    // The undo must leave no transaction open on the connection.
    EXPECT_FALSE(db.InTransaction());
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// Romaneio 9's orders shipped boxes of another stock product; the reclassification service is
// configured. Before the invoicing is undone the service is told of the romaneio once ("delete"),
// and its refusal leaves the romaneio invoiced and says why.
TEST_F(Actions, UndoingTheInvoicingPostsTheReclassificationAndARefusalKeepsTheRomaneioInvoiced)
{
    using fakes::rest::Resposta;
    // One way the service can behave, with what must follow: how many calls it gets, whether the
    // invoicing is undone and the error shown.
    struct Caso {
        const char* nome;
        bool caixas;                    // the orders shipped stock boxes
        // Kept apart from "no boxes": an empty value still lets the service be called and answer
        // in its own way.
        std::optional<Resposta> resposta;   // the service's reply (its own acceptance when none)
        int postagens;
        bool desfeito;
        // Compared only as a beginning. For a server error the text after the fixed part is left
        // open.
        const char* erro;               // the error the user sees, or null
    };
    // The refusal comes with HTTP status 200, so it is the "status" in the body that has to stop
    // the undo. A server error stops it as well.
    const Caso casos[] = {
        {"aceita", true, std::nullopt, 1, true, nullptr},
        {"recusa", true, Resposta::json(200, R"({"status": "ERRO", "mensagem": "Estoque do dia fechado"})"), 1, false,
         "Erro ao comunicar com o WebHooks \rEstoque do dia fechado"},
        {"servico fora", true, Resposta::erroServidor(), 1, false, "Erro ao comunicar com o WebHooks \r"},
        {"sem caixas", false, std::nullopt, 0, true, nullptr},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        exec("DELETE FROM NORVA_MAT.NOTA_SAIDA WHERE SEQUENCIAL_NOTA_SAIDA IN (900001, 900002)");
        exec("DELETE FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL IN (900001, 900002)");
        // Boxes come before the items they belong to, and log and resource before the interface,
        // so no row loses its parent while it still exists.
        for (const char* t : {"NORVA_VEN.ITEM_PEDIDO_LOTE", "NORVA_VEN.ITEM_PEDIDO", "NORVA_MAT.INTEGRACAO_LOG",
                              "NORVA_MAT.INTEGRACAO_RECURSO", "NORVA_MAT.INTEGRACAO_API"})
            exec(std::string("DELETE FROM ") + t);
        exec("DELETE FROM NORVA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO IN (70001, 70002)");
        exec("DELETE FROM NORVA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 9");
        exec("INSERT INTO NORVA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, NUMERO_ROMANEIO, CODIGO_EMPRESA) VALUES (9, 9, 1)");
        exec("DELETE FROM NORVA_VEN.PRODUTO WHERE SEQUENCIAL_PRODUTO IN (97010, 97020)");
        notas({{"A", 1, true}, {"A", 1, true}});
        // A new service for each case, so its list of requests starts empty. Its user and password
        // are those stored in the configuration below.
        fakes::webhook::FakeWebhook servico("erp", "senha-webhook");
        if (c.resposta) servico.servidor().sempre(*c.resposta);
        exec("INSERT INTO NORVA_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL, USUARIO, SENHA) "
             "VALUES (1, 'QuilloraWebhooks', :1, 'erp', 'senha-webhook')",
             {data::Value(servico.url())});
        // STORED_PROCEDURE holds the path of the resource; the request is expected at that path
        // with a slash in front.
        exec("INSERT INTO NORVA_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, NOME_RECURSO, STORED_PROCEDURE) "
             "VALUES (1, 1, 'Reclassificacao', 'webhooks/reclassificacao')");
        // Order 70001 asked for product 97010 and shipped a box of product 97020.
        exec("INSERT INTO NORVA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO_FATURAMENTO, TIPO_ITEM_FISCAL) "
             "VALUES (97010, 9710, 'Picanha', '04'), (97020, 9720, 'Picanha B', '04')");
        for (int p : {70001, 70002})
            exec("INSERT INTO NORVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, SEQUENCIAL_ROMANEIO, DATA_EMISSAO) "
                 "VALUES (:1, :1, 1, 9, SYSDATE)",
                 {data::Value(p)});
        exec("INSERT INTO NORVA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO) VALUES (1, 70001, 97010)");
        // Without a box nothing was shipped in place of the product asked for, so there is nothing
        // to reclassify and the service must not be called.
        if (c.caixas)
            exec("INSERT INTO NORVA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, NUMERO_CAIXA, "
                 "SEQUENCIAL_PRODUTO, PESO, CODIGO_ALMOXARIFADO) VALUES (1, 1, 'CX1', 97020, 20.5, 3)");
        errors.clear();
        romaneio(true, [&] {
            dialogs.Clear();
            dialogs.Answer(ui::mrYes);
            dialogs.Answer(ui::mrOk);
            // Caught here so that the buttons can still be checked inside the manager; the error
            // joins those of the application's handler and must be the only one.
            try {
                form->btnDesfazer->Click();
            } catch (const std::exception& e) {
                errors << QString::fromUtf8(e.what());
            }
            EXPECT_TRUE(form->btnEnvia->isEnabled());
        });
        const auto r = servico.requisicoes();
        // Must hold before r[0] is read. Two notes are undone but one call is expected, because it
        // is made for the romaneio and not for each note.
        ASSERT_EQ(int(r.size()), c.postagens);
        if (c.postagens) {
            EXPECT_EQ(r[0].caminho, "/webhooks/reclassificacao");
            // The comma after the 9 is part of what is looked for, otherwise 90 would match too.
            EXPECT_TRUE(r[0].corpo.contains(R"("operacao":"delete","id_integracao":9,)")) << r[0].corpo.toStdString();
            // 9720 is the code of the product shipped, not its key 97020 and not the 9710 that was
            // asked for.
            EXPECT_TRUE(r[0].corpo.contains(R"("codigo_produto_origem":9720)")) << r[0].corpo.toStdString();
            // The call's log stays, whatever became of the undo.
            EXPECT_GE(scalar("SELECT COUNT(*) FROM NORVA_MAT.INTEGRACAO_LOG").toDouble(), 1);
        }
        // All or nothing: the service is asked before any note is undone, so a refusal leaves both
        // as they were.
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM NORVA_MAT.NOTA_SAIDA WHERE SEQUENCIAL_NOTA_SAIDA IN (900001, 900002) "
                         "AND SEQUENCIAL_PEDIDO_FATURADO IS NULL").toDouble(),
                  c.desfeito ? 2 : 0);
        if (c.erro) {
            ASSERT_EQ(errors.size(), 1);
            EXPECT_TRUE(errors[0].startsWith(QString::fromUtf8(c.erro))) << errors[0].toStdString();
        } else {
            EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
            EXPECT_EQ(dialogs.Texts().value(1), "Processamento Concluído!");
        }
        EXPECT_FALSE(db.InTransaction());
    }
}

// The undo commits note by note: when the second fails, the first stays undone and only the
// failing one is rolled back.
TEST_F(Actions, AFailedUndoKeepsTheNotesAlreadyDoneAndLeavesTheFailingOneAsItWas)
{
    notas({{"A", 1, true}, {"A", 1, true}});
    // Stands in for the database routine. It refuses order 70002, the second note's, and for
    // another order clears the invoiced order as a successful undo would.
    replaceRoutine("NORVA_VEN.PKG_NOTA_SAIDA.DESFAZER_FATURAMENTO", [this](data::RoutineCall& c) {
        if (c.arg(1).toDouble() == 70002) data::DatabaseError::raise(20001, "Pedido bloqueado.");
        // Runs on the caller's connection, so the change belongs to the caller's transaction and
        // is kept or rolled back with it.
        erp::exec(c.connection, "UPDATE NORVA_MAT.NOTA_SAIDA SET SEQUENCIAL_PEDIDO_FATURADO = NULL WHERE SEQUENCIAL_PEDIDO = :1",
                  {c.arg(1)});
    });
    bool falhou = false;
    romaneio(true, [&] {
        dialogs.Clear();
        dialogs.Answer(ui::mrYes);
        try {
            form->btnDesfazer->Click();
        } catch (const std::exception& e) {
            // Checks the message as well, so that an exception from some other cause does not pass
            // for the blocked order.
            falhou = QString::fromUtf8(e.what()).contains("Pedido bloqueado.");
        }
        EXPECT_TRUE(form->btnEnvia->isEnabled());
    });
    EXPECT_TRUE(falhou);
    // Null means undone for the first note; the second, on the next line, must still have its
    // invoiced order.
    EXPECT_TRUE(scalar("SELECT SEQUENCIAL_PEDIDO_FATURADO FROM NORVA_MAT.NOTA_SAIDA WHERE SEQUENCIAL_NOTA_SAIDA = 900001").isNull());
    EXPECT_FALSE(scalar("SELECT SEQUENCIAL_PEDIDO_FATURADO FROM NORVA_MAT.NOTA_SAIDA WHERE SEQUENCIAL_NOTA_SAIDA = 900002").isNull());
    EXPECT_FALSE(db.InTransaction());
}
