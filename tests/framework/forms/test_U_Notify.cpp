// The notification composer's queueing: rows in norva.notificacao and its attachments,
// tags replaced ignoring case, attachments by entity, a notification whose attachment
// fails leaves nothing behind; the address test and the size texts; composing on the form:
// the recipient grid from the entities' addresses, the sender, the attachments, sending and
// the registration of new addresses.

#include "FormsTest.h"

#include "framework/C_PesquisaGlobal2.h"
#include "framework/U_Notify.h"

#include "platform/ui/Buttons.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DataControls.h"

#include <QFile>
#include <QTest>
#include <QTreeWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace framework;
namespace ui = platform::ui;
namespace data = platform::data;

namespace {

// Drives the notification composer against the test database and checks the rows it writes, the
// dialogs it raises and the state of its form. Tests on Notify build notifications by hand and
// pass them to validarListaDeEmail and notificar; those on Compose seed entities and addresses,
// let gerenciarNotificacoes fill the recipient grid and then work the form's buttons. Attachments
// have to be added to the form before notificacao is called, because that helper copies the form's
// list into the notification it builds. Dialog answers are likewise set before the click that
// needs them.
class Notify : public formstest::FormsFixture {
protected:
    Notify() : form(ui::CreateForm<TF_Notify>()) {}
    // The form came from CreateForm and is released through Free, not delete.
    ~Notify() override { form->Free(); }

    QString file(const QString& name, const QByteArray& content)
    {
        QFile f(dir.filePath(name));
        // EXPECT is used because a GoogleTest ASSERT cannot stand in a function that returns a
        // value.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        // The file is closed when f goes out of scope on return, so the content is on disk before
        // a caller uses the path.
        return f.fileName();
    }
    std::shared_ptr<TNotificacoes> notificacao(double entidade, const QString& para, const QString& empresa)
    {
        auto n = std::make_shared<TNotificacoes>();
        n->chave = entidade;
        n->tabela = "NORVA_FIN.TITULO_RECEBER";
        n->remetente = "cobranca@norva.com.br";
        n->destinatario = para;
        // The tag is in capitals here and in small letters in the message, while it is registered
        // once in capitals; both must be replaced.
        n->assunto = "Boletos <EMPRESA>";
        n->mensagem = "Prezado cliente da <empresa>, seguem: <lista_anexo>.";
        n->nome = "Cliente";
        n->codigoEmpresa = 1;
        n->idProcesso = 1;
        n->Entidade->idEntidade = entidade;
        n->Entidade->adicionarTag("<EMPRESA>", empresa);
        // The tag is registered without a value. The queued message shows the names of the
        // attachments that go to that entity in its place.
        n->Entidade->adicionarTag("<LISTA_ANEXO>", QVariant());
        // Every attachment is copied, even those meant for another entity; the choice by entity is
        // made later, when the notification is queued.
        for (const auto& a : form->listaAnexos) n->ListaAnexos.push_back(a);
        return n;
    }
    double count(const std::string& sql) { return scalar(sql).toDouble(); }

    QTemporaryDir dir;
    TF_Notify* form;
};

TEST_F(Notify, TwoRecipientsWithTagsAndAnAttachmentAreQueuedAsRows)
{
    TAnexo boleto;
    boleto.nomeArquivo = "boleto.pdf";
    boleto.caminhoArquivo = file("boleto.pdf", "%PDF-1.4 boleto");
    // The second argument is the entity the file belongs to, and 0 attaches it for every
    // recipient.
    ASSERT_TRUE(form->adicionarAnexo(boleto, 0));
    EXPECT_FALSE(form->adicionarAnexo(boleto, 0)) << "a file of the same name is attached once";
    TAnexo so10;
    so10.nomeArquivo = "extrato10.pdf";
    so10.caminhoArquivo = file("extrato10.pdf", "%PDF-1.4 extrato");
    ASSERT_TRUE(form->adicionarAnexo(so10, 10));

    // Two addresses in one destinatario remain one notification, so this list of two gives two
    // rows although it names three addresses.
    const TListaNotificacoes lista{notificacao(10, "financeiro@cliente.com.br", "NORVA MATRIZ"),
                                   notificacao(20, "a@cliente2.com.br; b@cliente2.com.br", "NORVA FILIAL")};
    ASSERT_TRUE(form->validarListaDeEmail(lista));
    EXPECT_TRUE(form->notificar(lista));
    EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join('\n').toStdString();

    EXPECT_EQ(count("SELECT COUNT(*) FROM NORVA.NOTIFICACAO"), 2);
    EXPECT_EQ(scalar("SELECT ASSUNTO FROM NORVA.NOTIFICACAO WHERE CHAVE = '10'").toString(), "Boletos NORVA MATRIZ");
    // Entity 10 gets the common file and its own, joined by "; ", while entity 20's message
    // further down names only boleto.pdf.
    EXPECT_EQ(scalar("SELECT MENSAGEM FROM NORVA.NOTIFICACAO WHERE CHAVE = '10'").toString(),
              "Prezado cliente da NORVA MATRIZ, seguem: boleto.pdf; extrato10.pdf.");
    EXPECT_EQ(scalar("SELECT MENSAGEM FROM NORVA.NOTIFICACAO WHERE CHAVE = '20'").toString(),
              "Prezado cliente da NORVA FILIAL, seguem: boleto.pdf.");
    EXPECT_EQ(scalar("SELECT DESTINATARIO FROM NORVA.NOTIFICACAO WHERE CHAVE = '20'").toString(),
              "a@cliente2.com.br; b@cliente2.com.br");
    EXPECT_EQ(count("SELECT COUNT(*) FROM NORVA.NOTIFICACAO WHERE ENVIADO = 0 AND TIPO = 'E' AND ID_PROCESSO_NOTIFICACAO = 1"), 2);
    // The attachment for every recipient twice, the one for entity 10 once.
    EXPECT_EQ(count("SELECT COUNT(*) FROM NORVA.NOTIFICACAO_ANEXO"), 3);
    // The total of 3 alone could hide a file queued for the wrong entity, so entity 20 is checked
    // for extrato10.pdf by name.
    EXPECT_EQ(count("SELECT COUNT(*) FROM NORVA.NOTIFICACAO_ANEXO A JOIN NORVA.NOTIFICACAO N "
                    "ON N.ID_NOTIFICACAO = A.ID_NOTIFICACAO WHERE N.CHAVE = '20' AND A.NOME_ARQUIVO = 'extrato10.pdf'"),
              0);
    const data::Value blob = scalar("SELECT ANEXO FROM NORVA.NOTIFICACAO_ANEXO WHERE NOME_ARQUIVO = 'extrato10.pdf'");
    // std::get throws on the wrong alternative, so the test stops here if the column did not come
    // back as a blob.
    ASSERT_TRUE(blob.isBlob());
    EXPECT_EQ(std::get<data::Blob>(blob.storage()).bytes, QByteArray("%PDF-1.4 extrato"));
}

TEST_F(Notify, AFailingAttachmentLeavesNoNotificationRow)
{
    TAnexo sumido;
    sumido.nomeArquivo = "sumido.pdf";
    sumido.caminhoArquivo = dir.filePath("sumido.pdf");   // never written
    // Adding succeeds although the file does not exist; the missing file comes to light only when
    // notificar runs.
    ASSERT_TRUE(form->adicionarAnexo(sumido, 10));
    const TListaNotificacoes lista{notificacao(10, "financeiro@cliente.com.br", "NORVA"),
                                   notificacao(20, "compras@cliente2.com.br", "NORVA")};
    // The result is false as soon as one notification fails, even though the one for entity 20 is
    // queued.
    EXPECT_FALSE(form->notificar(lista));
    ASSERT_FALSE(dialogs.Texts().isEmpty());
    // Only the fixed beginning is compared, as the text of the underlying error follows it.
    EXPECT_TRUE(dialogs.Texts().front().startsWith("Erro ao gerar Anexo Notificação. Erro: "));
    EXPECT_EQ(count("SELECT COUNT(*) FROM NORVA.NOTIFICACAO WHERE CHAVE = '10'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM NORVA.NOTIFICACAO_ANEXO"), 0);
    // The other notification, whose attachments did not fail, is queued.
    EXPECT_EQ(count("SELECT COUNT(*) FROM NORVA.NOTIFICACAO WHERE CHAVE = '20'"), 1);
}

// Called inside a caller's transaction (the boleto e-mails), the queueing takes part in it: a
// failing notification undoes only itself, and the caller's work and transaction stay.
TEST_F(Notify, InsideACallersTransactionAFailureUndoesOnlyItsOwnNotification)
{
    TAnexo sumido;
    sumido.nomeArquivo = "sumido.pdf";
    sumido.caminhoArquivo = dir.filePath("sumido.pdf");   // never written
    ASSERT_TRUE(form->adicionarAnexo(sumido, 10));
    const TListaNotificacoes lista{notificacao(10, "financeiro@cliente.com.br", "NORVA"),
                                   notificacao(20, "compras@cliente2.com.br", "NORVA")};
    db.StartTransaction();
    // This row stands for the caller's own work. It must outlive the failure of entity 10, so
    // undoing that notification cannot mean rolling back the whole transaction.
    db.Execute("INSERT INTO NORVA.AUTO_TEXTO (ID_AUTO_TEXTO, ID_PROCESSO_NOTIFICACAO, ASSUNTO) VALUES (990001, 1, 'do chamador')");
    EXPECT_FALSE(form->notificar(lista));
    // notificar must neither commit nor roll back what the caller began. The counts are taken
    // after the Commit below, so they show what really survived.
    ASSERT_TRUE(db.InTransaction());
    db.Commit();
    EXPECT_EQ(count("SELECT COUNT(*) FROM NORVA.AUTO_TEXTO WHERE ID_AUTO_TEXTO = 990001"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM NORVA.NOTIFICACAO WHERE CHAVE = '10'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM NORVA.NOTIFICACAO WHERE CHAVE = '20'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM NORVA.NOTIFICACAO_ANEXO"), 0);
}

TEST_F(Notify, ValidationNamesTheEntityAndRefusesBadAddresses)
{
    auto n = notificacao(10, "a@b.c.d", "NORVA");   // 7 characters
    EXPECT_FALSE(form->validarListaDeEmail({n}));
    ASSERT_FALSE(dialogs.Texts().isEmpty());
    EXPECT_EQ(dialogs.Texts().back(), "Email Inválido para a Entidade: 10 - Cliente!");
    // A sender of blanks counts as missing. The bad recipient is still in place, yet the last
    // message shown is the one about the sender.
    n->remetente = "  ";
    EXPECT_FALSE(form->validarListaDeEmail({n}));
    EXPECT_EQ(dialogs.Texts().back(), "É Necessário Informar o Remetente para a Entidade: 10 - Cliente!");
    EXPECT_EQ(count("SELECT COUNT(*) FROM NORVA.NOTIFICACAO"), 0);

    struct Caso {
        const char* email;
        bool valido;
    };
    for (const Caso c : {Caso{"ab@cd.com", true}, Caso{"a@b.c.d", false}, Caso{"fulano+x@norva.com", false},
                         Caso{"fulano@.norva.com", false}, Caso{"fulano.@norva.com", false},
                         Caso{".fulano@norva.com", false}, Caso{"fulano@norva.com.", false},
                         Caso{"ful@no@norva.com", false}, Caso{"joão@norva.com", false}, Caso{"fulanonorva.com", false}})
        EXPECT_EQ(TF_Notify::EmailValido(c.email), c.valido) << c.email;
}

TEST_F(Notify, SizesAndTagsAsTheListShowsThem)
{
    // The unit changes just above the limit: 1024 is still given in bytes and 1025 in Kb. At most
    // the needed decimals appear, with a comma: 1025 / 1024 shows as 1, 1536 / 1024 as 1,5, and
    // 3145729 / 1048576 as 3.
    EXPECT_EQ(TF_Notify::TamanhoFormatado(1024), "1024 bytes");
    EXPECT_EQ(TF_Notify::TamanhoFormatado(1025), "1 Kb");
    EXPECT_EQ(TF_Notify::TamanhoFormatado(1536), "1,5 Kb");
    EXPECT_EQ(TF_Notify::TamanhoFormatado(3 * 1048576 + 1), "3 Mb");
    // A missing file gives -1, which keeps it apart from an empty one.
    EXPECT_EQ(form->TamanhoArquivoBytes(dir.filePath("nada")), -1);
    EXPECT_EQ(form->getTamanhoArquivoFormatado(file("dez.txt", "0123456789")), "10 bytes");

    TEntidade e;
    e.adicionarTag("<A>", "1");
    e.adicionarTag("<B>", "<A>");
    // Taking the tags in the order added, <A> turns the text into "1 <b> 1" and <B> then into "1
    // <A> 1". The <A> that came in with a value is not replaced again; the reverse order would
    // give "1 1 1".
    EXPECT_EQ(TF_Notify::SubstituiVariavelMensagem(e.ListaTags, "<a> <b> <A>"), "1 <A> 1");
}

// ---- composing on the form ----

class Compose : public Notify {
protected:
    void SetUp() override
    {
        // Id and code differ for every entity, 10 against 100 for instance, so a grid that mixed
        // them up would fail the tests.
        auto entidade = [&](double id, double codigo, const char* nome) {
            exec("INSERT INTO NORVA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME) VALUES (:1, :2, :3)",
                 {data::Value(id), data::Value(codigo), data::Value(QString(nome))});
        };
        auto email = [&](double id, const char* tipo, const char* endereco) {
            exec("INSERT INTO NORVA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) "
                 "VALUES (NORVA_VEN.SQ_ENTIDADE_EMAIL.NEXTVAL, :1, :2, :3)",
                 {data::Value(id), data::Value(QString(tipo)), data::Value(QString(endereco))});
        };
        entidade(10, 100, "CLIENTE DEZ");
        entidade(20, 200, "CLIENTE VINTE");
        entidade(30, 300, "CLIENTE TRINTA");
        entidade(99, 990, "FUNCIONARIO");
        // Entity 10 has two FI addresses and one PE, entity 20 a single FI and entity 30 none,
        // which covers joining, filtering by type and an empty cell.
        email(10, "FI", "fin1@cliente10.com.br");
        email(10, "PE", "pessoal@cliente10.com.br");
        email(10, "FI", "fin2@cliente10.com.br");
        email(20, "FI", "financeiro@cliente20.com.br");
        email(99, "PE", "eu@norva.com.br");
        exec("INSERT INTO NORVA.PROCESSO_NOTIFICACAO (ID_PROCESSO_NOTIFICACAO, DESCRICAO, REMETENTE_DEFAULT) "
             "VALUES (1, 'Cobrança', 'cobranca@norva.com.br')");
        // Ties the user name NORVA$ADMIN to entity 99, which has an address of its own and is not
        // among the recipients.
        exec("INSERT INTO NORVA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, USERNAME, ID_ENTIDADE) "
             "VALUES (1, 'EU', 'NORVA$ADMIN', 99)");
        for (double id : {10.0, 20.0, 30.0}) {
            auto e = std::make_shared<TEntidade>();
            e->idEntidade = id;
            e->adicionarTag("<EMPRESA>", "NORVA MATRIZ");
            entidades.emplace_back(QString::number(id), e);
        }
        // Comes after all the inserts, because the grid and the senders are loaded from those
        // tables. The last argument shows the attachment panel.
        form->gerenciarNotificacoes(1, "NORVA_FIN.TITULO_RECEBER", entidades, 1, true);
    }
    bool linha(double entidade)
    {
        // Locate also moves the cursor, and callers depend on it: whatever reads a field or
        // toggles the selection next acts on the row found here.
        return form->qryDestinatario.Locate("ID_ENTIDADE", {data::Value(entidade)});
    }
    QString emailDe(double entidade)
    {
        EXPECT_TRUE(linha(entidade));
        return form->qryDestinatario.FieldByName("EMAIL").AsString();
    }
    // Returns void so that ASSERT_TRUE can be used; a failure leaves only this function, and the
    // calling test goes on.
    void compoe()
    {
        form->edtAssunto->SetText("Boletos <EMPRESA>");
        form->meMensagens->SetText("Seguem os boletos da <EMPRESA>.");
        // Entity 30 has no billing address: it stays out.
        ASSERT_TRUE(linha(30));
        // Toggles the current row only. Rows start out selected, so one call takes entity 30 out.
        form->alternaSelecao();
        // A new address typed for entity 20, next to its registered one.
        ASSERT_TRUE(linha(20));
        form->qryDestinatario.Edit();
        // The row stays in edit without a Post, so sending has to pick up a change that is still
        // pending.
        form->qryDestinatario.FieldByName("EMAIL").SetAsString("financeiro@cliente20.com.br; Novo@Cliente20.com.br");
    }
    TListaEntidades entidades;
};

TEST_F(Compose, TheGridHoldsTheProcesssAddressesAndTheSenderIsTheProcesssDefault)
{
    EXPECT_EQ(form->qryDestinatario.RecordCount(), 3);
    // Only the FI addresses appear, joined by a semicolon without a space; the personal one is
    // left out.
    EXPECT_EQ(emailDe(10), "fin1@cliente10.com.br;fin2@cliente10.com.br");
    EXPECT_EQ(emailDe(20), "financeiro@cliente20.com.br");
    // An entity without a fitting address still gets its row, with an empty address the user can
    // fill in.
    EXPECT_EQ(emailDe(30), "");
    ASSERT_TRUE(linha(10));
    EXPECT_EQ(form->qryDestinatario.FieldByName("CODIGO_CLIENTE").AsFloat(), 100);
    EXPECT_EQ(form->qryDestinatario.FieldByName("RAZAO_SOCIAL").AsString(), "CLIENTE DEZ");
    EXPECT_EQ(form->qryDestinatario.FieldByName("SELECIONADO").AsInteger(), 1);
    EXPECT_EQ(form->qryRemetente.RecordCount(), 2);
    EXPECT_EQ(form->cmbRemetente->KeyValue().toString(), "cobranca@norva.com.br");
    // The form is not shown in this test, so plain isVisible would be false in any case;
    // isVisibleTo asks whether the panel would appear along with the form.
    EXPECT_TRUE(form->pnlAnexo->isVisibleTo(form));

    // The selection buttons.
    auto selecionados = [&] {
        int n = 0;
        // SELECIONADO holds 0 or 1, so the sum is the number of selected rows. The loop leaves the
        // cursor at the end, which is why a row is located again before it is toggled.
        for (form->qryDestinatario.First(); !form->qryDestinatario.Eof(); form->qryDestinatario.Next())
            n += form->qryDestinatario.FieldByName("SELECIONADO").AsInteger();
        return n;
    };
    form->b_DesmarcarTodos->Click();
    EXPECT_EQ(selecionados(), 0);
    ASSERT_TRUE(linha(20));
    form->alternaSelecao();
    // With only entity 20 selected, inverting leaves 10 and 30, hence 2.
    form->b_InverterSelecao->Click();
    EXPECT_EQ(selecionados(), 2);
    EXPECT_FALSE(linha(20) && form->qryDestinatario.FieldByName("SELECIONADO").AsInteger() == 1);
    form->b_SelecionarTodos->Click();
    EXPECT_EQ(selecionados(), 3);

    // Without the attachment panel the message takes its room.
    form->gerenciarNotificacoes(7, "T", {}, 1, false);
    EXPECT_FALSE(form->pnlAnexo->isVisibleTo(form));
    EXPECT_EQ(form->meMensagens->height(), 378);
    EXPECT_EQ(form->qryDestinatario.RecordCount(), 0);
}

TEST_F(Compose, TheSearchesAddAnotherAddressAndTheProcesssStandardText)
{
    exec("INSERT INTO NORVA.AUTO_TEXTO (ID_AUTO_TEXTO, ID_PROCESSO_NOTIFICACAO, ASSUNTO, MENSAGEM) "
         "VALUES (1, 1, 'Boletos <EMPRESA>', 'Seguem os boletos.')");
    // This text belongs to process 2 and must not be offered, since the form was opened for
    // process 1.
    exec("INSERT INTO NORVA.AUTO_TEXTO (ID_AUTO_TEXTO, ID_PROCESSO_NOTIFICACAO, ASSUNTO, MENSAGEM) "
         "VALUES (2, 2, 'Pedido', 'Segue o pedido.')");
    // The search form is reached through a global pointer, so it has to exist before a search
    // button is clicked. It is freed and set to null at the end so that no dangling pointer is
    // left to later tests.
    F_PesquisaGlobal2 = ui::CreateForm<TF_PesquisaGlobal2>();
    QStringList listados;
    // Picks the first row the search lists, noting what it listed.
    auto escolhePrimeira = [&](const char* coluna) {
        // The handler is set before the click, as the click does not return until the modal form
        // closes. It runs after escolhePrimeira has returned, so coluna is captured by value.
        dialogs.OnModal("F_PesquisaGlobal2", [&, coluna](ui::Form& f) {
            ASSERT_TRUE(QTest::qWaitForWindowActive(&f, 5000));
            auto& d = static_cast<TF_PesquisaGlobal2&>(f);
            listados.clear();
            for (d.Query.First(); !d.Query.Eof(); d.Query.Next())
                listados << d.Query.FieldByName(coluna).AsString();
            // Listing the rows ran the cursor past the end, so it goes back to the first row
            // before OK takes the current one.
            d.Query.First();
            d.B_OK->Click();
        });
    };

    // The billing addresses are on the row already: the search offers the others.
    ASSERT_TRUE(linha(10));
    escolhePrimeira("Tipo de Email");
    form->btnEmailDestinatario->Click();
    EXPECT_EQ(listados, QStringList{"Pessoal"});
    // The chosen address is appended to those on the row and does not replace them.
    EXPECT_EQ(emailDe(10), "fin1@cliente10.com.br;fin2@cliente10.com.br;pessoal@cliente10.com.br");

    form->meMensagens->SetText("Prezado cliente,");
    escolhePrimeira("Assunto");
    form->btnLocalizarAssunto->Click();
    EXPECT_EQ(listados, QStringList{"Boletos <EMPRESA>"});
    EXPECT_EQ(form->edtAssunto->Text(), "Boletos <EMPRESA>");
    // The standard text goes below what was already typed, while the subject field was empty and
    // simply takes the new subject.
    EXPECT_EQ(form->meMensagens->Lines(), QStringList({"Prezado cliente,", "Seguem os boletos."}));

    F_PesquisaGlobal2->Free();
    F_PesquisaGlobal2 = nullptr;
}

TEST_F(Compose, TwoRecipientsAndAnAttachmentAreQueuedAndTheNewAddressIsRegistered)
{
    compoe();
    dialogs.AnswerFiles({file("boleto.pdf", "%PDF-1.4 boleto")});
    form->btnAnexarArquivo->Click();
    ASSERT_EQ(form->lvAnexos->topLevelItemCount(), 1);
    EXPECT_EQ(form->lvAnexos->topLevelItem(0)->text(0), "boleto.pdf");
    // The size is read from the file itself: "%PDF-1.4 boleto" is 15 characters, one byte each.
    EXPECT_EQ(form->lvAnexos->topLevelItem(0)->text(1), "15 bytes");
    // Choosing the same file again must raise the warning and leave the list at one entry.
    dialogs.AnswerFiles({dir.filePath("boleto.pdf")});
    form->btnAnexarArquivo->Click();
    ASSERT_FALSE(dialogs.Texts().isEmpty());
    EXPECT_EQ(dialogs.Texts().back().toStdString(), "ATENÇÃO: O Arquivo \" boleto.pdf\" já foi anexado. Por favor verifique.");
    EXPECT_EQ(form->lvAnexos->topLevelItemCount(), 1);
    // Drops the warning so that the first text recorded from here on is the question asked before
    // sending.
    dialogs.Clear();

    dialogs.Answer(ui::mrYes);
    form->btnEnviarClick(nullptr);
    ASSERT_FALSE(dialogs.Texts().isEmpty());
    EXPECT_EQ(dialogs.Texts().front(), "Deseja Enviar as Notificações?");
    EXPECT_EQ(dialogs.Texts().back(), "Notificações Geradas com Sucesso!") << dialogs.Texts().join('\n').toStdString();

    // Three rows are in the grid but entity 30 was deselected, which leaves two notifications,
    // each with its own copy of the attachment.
    EXPECT_EQ(count("SELECT COUNT(*) FROM NORVA.NOTIFICACAO"), 2);
    EXPECT_EQ(scalar("SELECT DESTINATARIO FROM NORVA.NOTIFICACAO WHERE CHAVE = '10'").toString(),
              "fin1@cliente10.com.br;fin2@cliente10.com.br");
    EXPECT_EQ(scalar("SELECT ASSUNTO FROM NORVA.NOTIFICACAO WHERE CHAVE = '20'").toString(), "Boletos NORVA MATRIZ");
    EXPECT_EQ(count("SELECT COUNT(*) FROM NORVA.NOTIFICACAO WHERE REMETENTE = 'cobranca@norva.com.br' "
                    "AND TABELA = 'NORVA_FIN.TITULO_RECEBER' AND CODIGO_EMPRESA = 1 AND ID_PROCESSO_NOTIFICACAO = 1"),
              2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM NORVA.NOTIFICACAO_ANEXO WHERE NOME_ARQUIVO = 'boleto.pdf'"), 2);

    // The typed address is registered once, in lower case, with the process's type; the
    // known ones are not registered again.
    EXPECT_EQ(count("SELECT COUNT(*) FROM NORVA_VEN.ENTIDADE_EMAIL WHERE ID_ENTIDADE = 20 "
                    "AND EMAIL = 'novo@cliente20.com.br' AND TIPO_MAIL = 'FI'"),
              1);
    // Five addresses were seeded and one was typed, so six means that no known address was stored
    // twice.
    EXPECT_EQ(count("SELECT COUNT(*) FROM NORVA_VEN.ENTIDADE_EMAIL"), 6);
    // The list is empty after a successful send, so a second one would not queue the same
    // notifications again.
    EXPECT_TRUE(form->listaNotificacoes.empty());
}

TEST_F(Compose, NoSuccessUnlessEveryRowWasQueued)
{
    compoe();
    // The attachment is gone by the time the notifications are queued.
    dialogs.AnswerFiles({file("boleto.pdf", "%PDF-1.4 boleto")});
    form->btnAnexarArquivo->Click();
    // The form keeps the path and reads the content only when queueing, so removing the file now
    // makes that step fail.
    ASSERT_TRUE(QFile::remove(dir.filePath("boleto.pdf")));
    dialogs.Answer(ui::mrYes);
    form->btnEnviarClick(nullptr);
    ASSERT_FALSE(dialogs.Texts().isEmpty());
    EXPECT_FALSE(dialogs.Texts().contains("Notificações Geradas com Sucesso!")) << dialogs.Texts().join('\n').toStdString();
    EXPECT_TRUE(dialogs.Texts().back().startsWith("Erro ao gerar Anexo Notificação. Erro: "));
    // The file was attached for both recipients, so both notifications fail and neither leaves a
    // row.
    EXPECT_EQ(count("SELECT COUNT(*) FROM NORVA.NOTIFICACAO"), 0);

    // A failed validation queues nothing either, and nothing with no recipient selected.
    dialogs.Clear();
    // A message of blanks counts as missing, and the error names entity 10, the first selected
    // recipient.
    form->meMensagens->SetText("  ");
    dialogs.Answer(ui::mrYes);
    form->btnEnviarClick(nullptr);
    ASSERT_FALSE(dialogs.Texts().isEmpty());
    EXPECT_EQ(dialogs.Texts().back(), "É Necessário Informar uma Mensagem para a Entidade: 10 - CLIENTE DEZ!");
    dialogs.Clear();
    form->b_DesmarcarTodos->Click();
    // The confirmation is answered with yes here too, so it is the empty selection that stops the
    // sending and not a refusal.
    dialogs.Answer(ui::mrYes);
    form->btnEnviarClick(nullptr);
    ASSERT_FALSE(dialogs.Texts().isEmpty());
    EXPECT_EQ(dialogs.Texts().back().toStdString(),
              "ATENÇÃO! Não existe(m) destinatário(s) selecionado(s). Por favor verifique.");
    EXPECT_EQ(count("SELECT COUNT(*) FROM NORVA.NOTIFICACAO"), 0);
    // The address typed for entity 20 is registered even though no notification was queued: five
    // seeded plus that one.
    EXPECT_EQ(count("SELECT COUNT(*) FROM NORVA_VEN.ENTIDADE_EMAIL"), 5 + 1);
}

}  // namespace
