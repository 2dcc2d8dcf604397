// The boletos after a send and the "Documentos" button: what the manager hands to the boleto
// form, and what comes back in its progress box.

#include "EnvioNFeFixture.h"
#include "PastaBoletos.h"

#include "erp/seed/SeedBoletos.h"
#include "framework/Rotinas.h"
#include "framework/U_NORVA.h"
#include "framework/U_Preview.h"
#include "platform/report/ReportViewer.h"
#include "support/ArquivosAbertos.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>
#include <QSettings>
#include <QFileInfo>

namespace {

class Boletos : public edoctest::EnvioNFeFixture {
protected:
    int boletos(int titulo)
    {
        return int(number("SELECT COUNT(*) FROM NORVA_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER = :1",
                          {platform::data::Value(titulo)}));
    }
    int chave(int c) { return int(number("SELECT COUNT(*) FROM NORVA.CLAUSULA_IN WHERE CHAVE = :1", {platform::data::Value(c)})); }

    edoctest::PastaBoletos pasta;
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
    EXPECT_TRUE(QFileInfo(abertos.arquivos.front()).fileName().startsWith(QStringLiteral("Boletos-")))
        << abertos.arquivos.front().toStdString();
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

// A note charged by trade bill, by the configured layout: the standard one previewed, a
// client's own accepted one reported as not printed, none at all skipped, each going on to the
// note's pallet voucher; a layout not accepted stops the action.
TEST_F(Boletos, DocumentosPrintsTheTradeBillsByTheConfiguredLayout)
{
    exec("UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = :1", {platform::data::Value(erp::kBoletoNota)});
    // The note and its order charged by trade bill.
    exec("UPDATE NORVA_MAT.NOTA_SAIDA SET ID_ESPECIE_COBRANCA = 3 WHERE ID_NOTA_FISCAL = :1", {platform::data::Value(erp::kBoletoNota)});
    exec("UPDATE NORVA_VEN.PEDIDO SET ID_ESPECIE_COBRANCA = 3 WHERE SEQUENCIAL_PEDIDO IN (SELECT SEQUENCIAL_PEDIDO FROM "
         "NORVA_MAT.NOTA_SAIDA WHERE ID_NOTA_FISCAL = :1)",
         {platform::data::Value(erp::kBoletoNota)});
    // The note's order left pallets with the customer: its voucher is the action's last preview.
    exec("INSERT INTO NORVA_VEN.TRANSPORTADORA (SEQUENCIAL_TRANSPORTADORA, RAZAO_SOCIAL) VALUES (99603, 'TRANSPORTES SERRA LTDA')");
    exec("UPDATE NORVA_VEN.ROMANEIO SET SEQUENCIAL_TRANSPORTADORA = 99603 WHERE SEQUENCIAL_ROMANEIO = 3");
    exec("UPDATE NORVA_VEN.PEDIDO SET SEQUENCIAL_ROMANEIO = 3, SITUACAO = 'A', DATA_EMBARQUE = TRUNC(SYSDATE) "
         "WHERE SEQUENCIAL_PEDIDO = 9601");
    exec("INSERT INTO NORVA_VEN.CONTROLE_PALLET (ID_CONTROLE_PALLET, SEQUENCIAL_PEDIDO, QUANTIDADE_PALLET) VALUES (3, 9601, 7)");
    struct Previa {
        int paginas;
        QString texto;
    };
    std::vector<Previa> previas;
    dialogs.OnModal("F_Preview", [&](platform::ui::Form& f) {
        auto* p = dynamic_cast<framework::TF_Preview*>(&f);
        if (!p) return;
        QStringList t;
        if (const auto* doc = p->ppViewer1->document())
            for (const auto& pg : doc->pages) t << pg.texts();
        previas.push_back({p->ppViewer1->pageCount(), t.join('|')});
    });
    const QString naoImpressa = QStringLiteral("Não foi possível executar a impressão da(s) duplicata(s)!");
    const QString naoHomologado = QStringLiteral("Layout de Duplicata (CLIENTE_Y) não homologado para o eDoc! Verifique os "
                                                 "parametros de configuração do sistema.");
    const struct {
        const char* caso;
        const char* layout;
        const char* aceitos;      // eDocManager.ini [Documentos] LayoutsDuplicata
        int paginasDuplicata;     // 0: no trade-bill preview
        const QString* aviso;     // the box shown, if any
        bool segue;               // the action goes on to the pallet voucher
    } casos[] = {
        {"standard", "padrao ", "", 2, nullptr, true},
        {"none configured", "", "CLIENTE_X", 0, nullptr, true},
        {"a client's accepted layout", "cliente_x", "CLIENTE_X, OUTRO", 0, &naoImpressa, true},
        {"a layout not accepted", "cliente_y", "CLIENTE_X", 0, &naoHomologado, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        exec("UPDATE NORVA.CONFIG_NORVA SET IMPRIME_DUPLICATA = :1", {platform::data::Value(QString::fromUtf8(c.layout))});
        {
            QSettings ini(host.filePath("eDocManager.ini"), QSettings::IniFormat);
            ini.setValue("Documentos/LayoutsDuplicata", QString::fromUtf8(c.aceitos));
        }
        previas.clear();
        manager({erp::kBoletoNota}, [&] {
            dialogs.Clear();
            form->btnDocumentos->Click();
            EXPECT_EQ(dialogs.Texts(), c.aviso ? QStringList{*c.aviso} : QStringList{});
            EXPECT_TRUE(form->btnDocumentos->isEnabled());
        });
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        const std::size_t esperadas = (c.paginasDuplicata ? 1u : 0u) + (c.segue ? 1u : 0u);
        ASSERT_EQ(previas.size(), esperadas);
        // A page per title of the note.
        if (c.paginasDuplicata) EXPECT_EQ(previas.front().paginas, c.paginasDuplicata);
        if (c.segue) EXPECT_TRUE(previas.back().texto.contains("TRANSPORTES SERRA LTDA")) << previas.back().texto.toStdString();
        // No boleto for a note charged by trade bill.
        EXPECT_EQ(boletos(erp::kBoletoTitulo237), 0);
        EXPECT_TRUE(abertos.arquivos.isEmpty());
        EXPECT_EQ(chave(7) + chave(8) + chave(9), 0);
    }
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

// The homologation check on the manager's own way in: the CAIXA account's boleto is made
// while its stored key is the sealed one of its configuration, and held back (the Bradesco
// one still made) when the key carries no seal, a seal made with another secret, or no longer
// matches the account's configuration.
TEST_F(Boletos, DocumentosHoldsBackAnAccountWhoseHomologatedKeyIsForgedOrOutdated)
{
    using platform::data::Value;
    exec("UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = :1", {Value(erp::kBoletoNota)});
    const QString selada = scalar("SELECT CHAVE_BOLETO FROM NORVA_FIN.HOMOLOGACAO_BOLETO WHERE ID_HOMOLOGACAO_BOLETO = 2").toString();
    ASSERT_TRUE(selada.contains(QLatin1Char(':'))) << selada.toStdString();
    const QString embaralhada = selada.section(QLatin1Char(':'), 0, 0);
    const QString configuracao = U_NORVA::CriptografaTexto(QStringLiteral("D"), embaralhada, QString());
    // What one who reads the table could write: the scrambled key alone, or sealed with a
    // secret of his own.
    const QString outroSegredo =
        embaralhada + QLatin1Char(':') +
        QString::fromLatin1(QMessageAuthenticationCode::hash(configuracao.toUtf8(), "outro-segredo", QCryptographicHash::Sha256).toHex());
    const QString semSelo = QStringLiteral("CHAVE DE HOMOLOGAÇÃO SEM SELO VÁLIDO::");
    const QString recusa = QStringLiteral("Chave inválida! Não é possível gerar o boleto porque a parametrização homologada foi alterada!");
    const struct {
        const char* caso;
        QString chave;
        const char* aceite;       // the account's ACEITE_COBRANCA; homologated with "N"
        bool gerado;
        QString divergencia;      // what the check left for this user
    } casos[] = {
        {"as homologated", selada, "N", true, QString()},
        {"no seal", embaralhada, "N", false, semSelo},
        {"another secret's seal", outroSegredo, "N", false, semSelo},
        {"configuration changed", selada, "S", false, QStringLiteral("Aceite:N:S")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        exec("DELETE FROM NORVA_FIN.TITULO_RECEBER_BOLETO");
        exec("UPDATE NORVA_FIN.HOMOLOGACAO_BOLETO SET CHAVE_BOLETO = :1 WHERE ID_HOMOLOGACAO_BOLETO = 2", {Value(c.chave)});
        exec("UPDATE NORVA_FIN.CONTA_CORRENTE SET ACEITE_COBRANCA = :1 WHERE SEQUENCIAL_CONTA_CORRENTE = 102",
             {Value(QString::fromLatin1(c.aceite))});
        manager({erp::kBoletoNota}, [&] {
            form->btnDocumentos->Click();
            progresso = form->RichProgresso->Lines();
        });
        const QString texto = progresso.join('\n');
        EXPECT_EQ(boletos(erp::kBoletoTitulo237), 1) << texto.toStdString();
        EXPECT_EQ(boletos(erp::kBoletoTitulo104), c.gerado ? 1 : 0) << texto.toStdString();
        EXPECT_EQ(texto.contains(recusa), !c.gerado) << texto.toStdString();
        EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO WHERE USUARIO = USER"),
                  c.divergencia.isEmpty() ? 0 : 1);
        EXPECT_EQ(scalar("SELECT CAMPO_ALTERADO || ':' || VALOR_ANTIGO || ':' || VALOR_NOVO "
                         "FROM NORVA_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO WHERE USUARIO = USER")
                      .toString(),
                  c.divergencia);
    }
}

// "Reenvia Email" on the NF-e tab, the notes' own e-mail declined and the boletos' accepted:
// the first press generates and e-mails them, the second e-mails the stored ones again.
TEST_F(Boletos, TheEmailResendEmailsTheBoletosAgainWithoutNewOnes)
{
    exec("UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = :1", {platform::data::Value(erp::kBoletoNota)});
    const auto avisos = [this] {
        return int(number("SELECT COUNT(*) FROM NORVA.NOTIFICACAO WHERE TABELA = 'NORVA_FIN.TITULO_RECEBER' AND CHAVE IN "
                          "(:1, :2)",
                          {platform::data::Value(QString::number(erp::kBoletoTitulo237)),
                           platform::data::Value(QString::number(erp::kBoletoTitulo104))}));
    };
    for (int vez = 1; vez <= 2; ++vez) {
        SCOPED_TRACE(vez);
        const QString numero = scalar("SELECT NUMERO_TITULO_BANCO FROM NORVA_FIN.TITULO_RECEBER WHERE "
                                      "SEQUENCIAL_TITULO_RECEBER = :1",
                                      {platform::data::Value(erp::kBoletoTitulo237)})
                                   .toString();
        manager({erp::kBoletoNota}, [&] {
            dialogs.Clear();
            dialogs.Answer(platform::ui::mrNo);    // "Deseja reenviar o email da nota Fiscal eletrônica?"
            dialogs.Answer(platform::ui::mrYes);   // "Deseja reenviar o email dos boletos das nota Fiscal eletrônica?"
            form->btnReenvia->Click();
            progresso = form->RichProgresso->Lines();
            EXPECT_TRUE(form->btnReenvia->isEnabled());
        });
        const QString texto = progresso.join('\n');
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        EXPECT_TRUE(texto.contains(QStringLiteral("Iniciando geração e envio dos Boletos..."))) << texto.toStdString();
        EXPECT_TRUE(texto.contains(QStringLiteral("Geração dos Boletos Concluída..."))) << texto.toStdString();
        EXPECT_FALSE(texto.contains(QStringLiteral("não disponível"))) << texto.toStdString();
        EXPECT_EQ(boletos(erp::kBoletoTitulo237), 1);
        EXPECT_EQ(boletos(erp::kBoletoTitulo104), 1);
        // Each press e-mails both titles' boletos; the second draws no new number.
        EXPECT_EQ(avisos(), 2 * vez);
        if (vez == 2)
            EXPECT_EQ(scalar("SELECT NUMERO_TITULO_BANCO FROM NORVA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = :1",
                             {platform::data::Value(erp::kBoletoTitulo237)})
                          .toString(),
                      numero);
    }
    EXPECT_EQ(chave(7) + chave(9), 0);
}

}  // namespace
