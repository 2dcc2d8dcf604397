// The boletos after a send and the "Documentos" button: what the manager hands to the boleto
// form, and what comes back in its progress box.

#include "EnvioNFeFixture.h"

#include "erp/seed/SeedBoletos.h"
#include "framework/Rotinas.h"
#include "framework/U_Preview.h"
#include "platform/report/ReportViewer.h"
#include "support/ArquivosAbertos.h"

#include <QRegularExpression>

namespace {

class Boletos : public edoctest::EnvioNFeFixture {
protected:
    Boletos()
    {
        // One temporary folder for the whole program: the module's private work folder is
        // made inside it once and must outlive each test.
        static QTemporaryDir pasta;
        tmpdirAntes = qgetenv("TMPDIR");
        qputenv("TMPDIR", pasta.path().toLocal8Bit());
    }
    ~Boletos() override
    {
        if (tmpdirAntes.isEmpty()) qunsetenv("TMPDIR");
        else qputenv("TMPDIR", tmpdirAntes);
    }
    int boletos(int titulo)
    {
        return int(number("SELECT COUNT(*) FROM NORVA_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER = :1",
                          {platform::data::Value(titulo)}));
    }
    int chave(int c) { return int(number("SELECT COUNT(*) FROM NORVA.CLAUSULA_IN WHERE CHAVE = :1", {platform::data::Value(c)})); }

    QByteArray tmpdirAntes;
    ArquivosAbertos abertos;
};

TEST_F(Boletos, AfterTheSendTheAuthorisedNotesBoletosAreGeneratedStoredAndMerged)
{
    manager({erp::kBoletoNota}, [&] {
        form->btnEnvia->Click();
        progresso = form->RichProgresso->Lines();
    });
    ASSERT_EQ(estado(erp::kBoletoNota).situacao, QStringLiteral("A")) << progresso.join('\n').toStdString();
    const QString texto = progresso.join('\n');
    EXPECT_TRUE(texto.contains(QStringLiteral("Iniciando geração e envio dos Boletos..."))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("Geração dos Boletos Concluída..."))) << texto.toStdString();
    EXPECT_EQ(boletos(erp::kBoletoTitulo237), 1);
    EXPECT_EQ(boletos(erp::kBoletoTitulo104), 1);
    const QString linha = scalar("SELECT LINHA_DIGITAVEL_BOLETO FROM NORVA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = :1",
                                 {platform::data::Value(erp::kBoletoTitulo104)})
                              .toString();
    EXPECT_TRUE(Rotinas::ValidaLinhaDigitavel(QString(linha).remove(QRegularExpression(QStringLiteral("[^0-9]")))));
    ASSERT_EQ(abertos.arquivos.size(), 1);
    EXPECT_TRUE(abertos.arquivos.front().endsWith(QStringLiteral("Merge.pdf")));
    // The hand-over's lists are emptied afterwards.
    EXPECT_EQ(chave(7) + chave(9), 0);
}

TEST_F(Boletos, DocumentosPreviewsTheStoredBoletosOfAnAuthorisedNote)
{
    exec("UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = :1", {platform::data::Value(erp::kBoletoNota)});
    manager({erp::kBoletoNota}, [&] { form->btnDocumentos->Click(); });
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(boletos(erp::kBoletoTitulo237), 1);
    EXPECT_EQ(boletos(erp::kBoletoTitulo104), 1);
    ASSERT_EQ(abertos.arquivos.size(), 1);
    // Pressed again: the stored boletos are merged again, nothing new is stored.
    abertos.arquivos.clear();
    manager({erp::kBoletoNota}, [&] { form->btnDocumentos->Click(); });
    EXPECT_EQ(boletos(erp::kBoletoTitulo237), 1);
    EXPECT_EQ(abertos.arquivos.size(), 1);
    EXPECT_EQ(chave(7) + chave(8) + chave(9), 0);
}

TEST_F(Boletos, DocumentosPreviewsTheTradeBillsOfANoteChargedByDuplicata)
{
    exec("UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = :1", {platform::data::Value(erp::kBoletoNota)});
    // The note and its order charged by trade bill, the standard layout configured.
    exec("UPDATE NORVA_MAT.NOTA_SAIDA SET ID_ESPECIE_COBRANCA = 3 WHERE ID_NOTA_FISCAL = :1", {platform::data::Value(erp::kBoletoNota)});
    exec("UPDATE NORVA_VEN.PEDIDO SET ID_ESPECIE_COBRANCA = 3 WHERE SEQUENCIAL_PEDIDO IN (SELECT SEQUENCIAL_PEDIDO FROM "
         "NORVA_MAT.NOTA_SAIDA WHERE ID_NOTA_FISCAL = :1)",
         {platform::data::Value(erp::kBoletoNota)});
    exec("UPDATE NORVA.CONFIG_NORVA SET IMPRIME_DUPLICATA = 'padrao '");
    int paginas = -1;
    dialogs.OnModal("F_Preview", [&](platform::ui::Form& f) {
        if (auto* p = dynamic_cast<framework::TF_Preview*>(&f)) paginas = p->ppViewer1->pageCount();
    });
    manager({erp::kBoletoNota}, [&] { form->btnDocumentos->Click(); });
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    // A page per title of the note; no boleto for a note charged by trade bill.
    EXPECT_EQ(paginas, 2) << dialogs.Texts().join('|').toStdString();
    EXPECT_EQ(boletos(erp::kBoletoTitulo237), 0);
    EXPECT_TRUE(abertos.arquivos.isEmpty());
    EXPECT_EQ(chave(7) + chave(8) + chave(9), 0);
}

TEST_F(Boletos, DocumentosRefusesSettledTitlesAndUncertifiedAccounts)
{
    exec("UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = :1", {platform::data::Value(erp::kBoletoNota)});
    exec("UPDATE NORVA_FIN.TITULO_RECEBER SET DATA_BAIXA = SYSDATE WHERE SEQUENCIAL_TITULO_RECEBER IN (:1, :2)",
         {platform::data::Value(erp::kBoletoTitulo237), platform::data::Value(erp::kBoletoTitulo104)});
    manager({erp::kBoletoNota}, [&] { form->btnDocumentos->Click(); });
    EXPECT_TRUE(dialogs.Texts().contains(QStringLiteral("Os Títulos a Receber estão baixados! Para reimprimir os boletos precisa ser "
                                                        "feito direto no programa de Títulos a Receber.")))
        << dialogs.Texts().join('|').toStdString();
    exec("UPDATE NORVA_FIN.TITULO_RECEBER SET DATA_BAIXA = NULL");
    exec("DELETE FROM NORVA_FIN.HOMOLOGACAO_BOLETO WHERE SEQUENCIAL_CONTA_CORRENTE = 102");
    dialogs.Clear();
    manager({erp::kBoletoNota}, [&] { form->btnDocumentos->Click(); });
    EXPECT_TRUE(dialogs.Texts().join('|').contains(QStringLiteral("Não está homologada a impressão de boleto para a conta 0000789-0")))
        << dialogs.Texts().join('|').toStdString();
    EXPECT_EQ(boletos(erp::kBoletoTitulo237), 0);
    EXPECT_TRUE(abertos.arquivos.isEmpty());
}

}  // namespace
