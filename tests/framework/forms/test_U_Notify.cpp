// The notification composer's queueing: rows in norva.notificacao and its attachments,
// tags replaced ignoring case, attachments by entity, a notification whose attachment
// fails leaves nothing behind; the address test and the size texts.

#include "FormsTest.h"

#include "framework/U_Notify.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace framework;
namespace ui = platform::ui;
namespace data = platform::data;

namespace {

class Notify : public formstest::FormsFixture {
protected:
    Notify() : form(ui::CreateForm<TF_Notify>()) {}
    ~Notify() override { form->Free(); }

    QString file(const QString& name, const QByteArray& content)
    {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return f.fileName();
    }
    std::shared_ptr<TNotificacoes> notificacao(double entidade, const QString& para, const QString& empresa)
    {
        auto n = std::make_shared<TNotificacoes>();
        n->chave = entidade;
        n->tabela = "NORVA_FIN.TITULO_RECEBER";
        n->remetente = "cobranca@norva.com.br";
        n->destinatario = para;
        n->assunto = "Boletos <EMPRESA>";
        n->mensagem = "Prezado cliente da <empresa>, seguem: <lista_anexo>.";
        n->nome = "Cliente";
        n->codigoEmpresa = 1;
        n->idProcesso = 1;
        n->Entidade->idEntidade = entidade;
        n->Entidade->adicionarTag("<EMPRESA>", empresa);
        n->Entidade->adicionarTag("<LISTA_ANEXO>", QVariant());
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
    ASSERT_TRUE(form->adicionarAnexo(boleto, 0));
    EXPECT_FALSE(form->adicionarAnexo(boleto, 0)) << "a file of the same name is attached once";
    TAnexo so10;
    so10.nomeArquivo = "extrato10.pdf";
    so10.caminhoArquivo = file("extrato10.pdf", "%PDF-1.4 extrato");
    ASSERT_TRUE(form->adicionarAnexo(so10, 10));

    const TListaNotificacoes lista{notificacao(10, "financeiro@cliente.com.br", "NORVA MATRIZ"),
                                   notificacao(20, "a@cliente2.com.br; b@cliente2.com.br", "NORVA FILIAL")};
    ASSERT_TRUE(form->validarListaDeEmail(lista));
    EXPECT_TRUE(form->notificar(lista));
    EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join('\n').toStdString();

    EXPECT_EQ(count("SELECT COUNT(*) FROM NORVA.NOTIFICACAO"), 2);
    EXPECT_EQ(scalar("SELECT ASSUNTO FROM NORVA.NOTIFICACAO WHERE CHAVE = '10'").toString(), "Boletos NORVA MATRIZ");
    EXPECT_EQ(scalar("SELECT MENSAGEM FROM NORVA.NOTIFICACAO WHERE CHAVE = '10'").toString(),
              "Prezado cliente da NORVA MATRIZ, seguem: boleto.pdf; extrato10.pdf.");
    EXPECT_EQ(scalar("SELECT MENSAGEM FROM NORVA.NOTIFICACAO WHERE CHAVE = '20'").toString(),
              "Prezado cliente da NORVA FILIAL, seguem: boleto.pdf.");
    EXPECT_EQ(scalar("SELECT DESTINATARIO FROM NORVA.NOTIFICACAO WHERE CHAVE = '20'").toString(),
              "a@cliente2.com.br; b@cliente2.com.br");
    EXPECT_EQ(count("SELECT COUNT(*) FROM NORVA.NOTIFICACAO WHERE ENVIADO = 0 AND TIPO = 'E' AND ID_PROCESSO_NOTIFICACAO = 1"), 2);
    // The attachment for every recipient twice, the one for entity 10 once.
    EXPECT_EQ(count("SELECT COUNT(*) FROM NORVA.NOTIFICACAO_ANEXO"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM NORVA.NOTIFICACAO_ANEXO A JOIN NORVA.NOTIFICACAO N "
                    "ON N.ID_NOTIFICACAO = A.ID_NOTIFICACAO WHERE N.CHAVE = '20' AND A.NOME_ARQUIVO = 'extrato10.pdf'"),
              0);
    const data::Value blob = scalar("SELECT ANEXO FROM NORVA.NOTIFICACAO_ANEXO WHERE NOME_ARQUIVO = 'extrato10.pdf'");
    ASSERT_TRUE(blob.isBlob());
    EXPECT_EQ(std::get<data::Blob>(blob.storage()).bytes, QByteArray("%PDF-1.4 extrato"));
}

TEST_F(Notify, AFailingAttachmentLeavesNoNotificationRow)
{
    TAnexo sumido;
    sumido.nomeArquivo = "sumido.pdf";
    sumido.caminhoArquivo = dir.filePath("sumido.pdf");   // never written
    ASSERT_TRUE(form->adicionarAnexo(sumido, 10));
    const TListaNotificacoes lista{notificacao(10, "financeiro@cliente.com.br", "NORVA"),
                                   notificacao(20, "compras@cliente2.com.br", "NORVA")};
    EXPECT_FALSE(form->notificar(lista));
    ASSERT_FALSE(dialogs.Texts().isEmpty());
    EXPECT_TRUE(dialogs.Texts().front().startsWith("Erro ao gerar Anexo Notificação. Erro: "));
    EXPECT_EQ(count("SELECT COUNT(*) FROM NORVA.NOTIFICACAO WHERE CHAVE = '10'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM NORVA.NOTIFICACAO_ANEXO"), 0);
    // The other notification, whose attachments did not fail, is queued.
    EXPECT_EQ(count("SELECT COUNT(*) FROM NORVA.NOTIFICACAO WHERE CHAVE = '20'"), 1);
}

TEST_F(Notify, ValidationNamesTheEntityAndRefusesBadAddresses)
{
    auto n = notificacao(10, "a@b.c.d", "NORVA");   // 7 characters
    EXPECT_FALSE(form->validarListaDeEmail({n}));
    ASSERT_FALSE(dialogs.Texts().isEmpty());
    EXPECT_EQ(dialogs.Texts().back(), "Email Inválido para a Entidade: 10 - Cliente!");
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
    EXPECT_EQ(TF_Notify::TamanhoFormatado(1024), "1024 bytes");
    EXPECT_EQ(TF_Notify::TamanhoFormatado(1025), "1 Kb");
    EXPECT_EQ(TF_Notify::TamanhoFormatado(1536), "1,5 Kb");
    EXPECT_EQ(TF_Notify::TamanhoFormatado(3 * 1048576 + 1), "3 Mb");
    EXPECT_EQ(form->TamanhoArquivoBytes(dir.filePath("nada")), -1);
    EXPECT_EQ(form->getTamanhoArquivoFormatado(file("dez.txt", "0123456789")), "10 bytes");

    TEntidade e;
    e.adicionarTag("<A>", "1");
    e.adicionarTag("<B>", "<A>");
    EXPECT_EQ(TF_Notify::SubstituiVariavelMensagem(e.ListaTags, "<a> <b> <A>"), "1 <A> 1");
}

}  // namespace
