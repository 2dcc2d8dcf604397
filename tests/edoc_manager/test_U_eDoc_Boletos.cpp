// The document-server manager's boletos and "Documentos", on the core the in-process form
// shares: the boleto step after a send through the fake server (after the authority's
// answer, a failing boleto one red line that leaves the note authorised), the boleto re-send
// of "Reenvia Email", and what "Documentos" shows after the boletos: the return vouchers, the
// pending delivery receipts and the pallet voucher.

#include "ServidorFormFixture.h"
#include "PastaBoletos.h"
#include "support/ArquivosAbertos.h"

#include "erp/seed/SeedBoletos.h"
#include "framework/U_Preview.h"
#include "platform/report/ReportViewer.h"

#include <QFileInfo>
#include <QBuffer>
#include <QImage>

using namespace servidortest;

namespace {

class BoletosServidor : public ServidorForm {
protected:
    BoletosServidor()
    {
        servidor.documento(chave(erp::kBoletoNota),
                           linhaServidor(erp::kBoletoNota, "100", "Autorizado o uso da NF-e", "AUTORIZADA"));
        // Each preview window's texts, in the order they were shown.
        dialogs.OnModal("F_Preview", [this](ui::Form& f) {
            QStringList t;
            if (const auto* doc = dynamic_cast<framework::TF_Preview&>(f).ppViewer1->document())
                for (const auto& p : doc->pages) t << p.texts();
            previews << t.join('|');
        });
    }
    int boletos(int titulo)
    {
        return int(number("SELECT COUNT(*) FROM NORVA_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER = :1",
                          {data::Value(titulo)}));
    }
    int chaveIn(int c) { return int(number("SELECT COUNT(*) FROM NORVA.CLAUSULA_IN WHERE CHAVE = :1", {data::Value(c)})); }
    static int linha(const QStringList& linhas, const QString& texto)
    {
        for (int i = 0; i < linhas.size(); ++i)
            if (linhas[i].contains(texto)) return i;
        return -1;
    }
    // The previews whose texts hold `texto`.
    int mostrados(const QString& texto) const
    {
        return int(std::count_if(previews.begin(), previews.end(), [&](const QString& p) { return p.contains(texto); }));
    }

    edoctest::PastaBoletos pasta;
    ArquivosAbertos abertos;
    QStringList previews;
};

}  // namespace

TEST_F(BoletosServidor, AfterTheServerSendTheAuthorisedNotesBoletosFollowTheAnswer)
{
    QStringList linhas;
    noServidor({erp::kBoletoNota}, [&](TF_eDoc& f) {
        ui::run([&] { f.enviarNFeFacade(f.Q_NFeSelecionada); });
        linhas = f.RichProgresso->Lines();
        EXPECT_EQ(corDaLinha(*f.RichProgresso, "Geração dos Boletos Concluída..."), ui::toQColor(ui::clGreen));
    });
    ASSERT_EQ(coluna(erp::kBoletoNota, "SITUACAO"), "A") << linhas.join('\n').toStdString();
    // The authority's answer, the empty line, then the boletos.
    const int autorizada = linha(linhas, "Autorizado o uso da NF-e");
    const int inicio = linha(linhas, "Iniciando geração e envio dos Boletos...");
    const int fim = linha(linhas, "Geração dos Boletos Concluída...");
    ASSERT_GE(autorizada, 0) << linhas.join('\n').toStdString();
    EXPECT_LT(autorizada, inicio) << linhas.join('\n').toStdString();
    EXPECT_LT(inicio, fim);
    EXPECT_TRUE(linhas.mid(autorizada, inicio - autorizada).contains(" "));
    EXPECT_EQ(boletos(erp::kBoletoTitulo237), 1);
    EXPECT_EQ(boletos(erp::kBoletoTitulo104), 1);
    ASSERT_EQ(abertos.arquivos.size(), 1);
    EXPECT_TRUE(QFileInfo(abertos.arquivos.front()).fileName().startsWith("Boletos-")) << abertos.arquivos.front().toStdString();
    EXPECT_EQ(chaveIn(7) + chaveIn(9), 0);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(BoletosServidor, AFailingBoletoIsARedLineAndTheNoteStaysAuthorised)
{
    // The first title is not approved: the run refuses it with its box and goes no further.
    exec("UPDATE NORVA_FIN.TITULO_RECEBER SET SITUACAO_APROVACAO = 'P' WHERE SEQUENCIAL_TITULO_RECEBER = :1",
         {data::Value(erp::kBoletoTitulo237)});
    QStringList linhas;
    noServidor({erp::kBoletoNota}, [&](TF_eDoc& f) {
        ui::run([&] { f.enviarNFeFacade(f.Q_NFeSelecionada); });
        linhas = f.RichProgresso->Lines();
        EXPECT_EQ(corDaLinha(*f.RichProgresso, "Operation aborted"), ui::toQColor(ui::clRed)) << linhas.join('\n').toStdString();
        EXPECT_EQ(corDaLinha(*f.RichProgresso, "Autorizado o uso da NF-e"), ui::toQColor(ui::clGreen));
    });
    EXPECT_EQ(coluna(erp::kBoletoNota, "SITUACAO"), "A");
    EXPECT_LT(linha(linhas, "Iniciando geração e envio dos Boletos..."), linha(linhas, "Operation aborted"));
    EXPECT_EQ(linha(linhas, "Geração dos Boletos Concluída..."), -1);
    EXPECT_TRUE(dialogs.Texts().join('\n').contains("Não é permitido gerar Boleto de Títulos a Receber originados de Notas de "
                                                    "Saída não autorizada!"))
        << dialogs.Texts().join('\n').toStdString();
    EXPECT_EQ(boletos(erp::kBoletoTitulo237) + boletos(erp::kBoletoTitulo104), 0);
    EXPECT_TRUE(abertos.arquivos.isEmpty());
    EXPECT_EQ(chaveIn(7) + chaveIn(9), 0);
}

TEST_F(BoletosServidor, NothingIsHandedToTheBoletoFormForANoteTheAuthorityRefused)
{
    servidor.documento(chave(erp::kBoletoNota),
                       linhaServidor(erp::kBoletoNota, "209", "Rejeicao: IE do emitente invalida", "REJEITADA"));
    QStringList linhas;
    noServidor({erp::kBoletoNota}, [&](TF_eDoc& f) {
        ui::run([&] { f.enviarNFeFacade(f.Q_NFeSelecionada); });
        linhas = f.RichProgresso->Lines();
    });
    EXPECT_EQ(coluna(erp::kBoletoNota, "SITUACAO"), "D");
    EXPECT_EQ(linha(linhas, "Iniciando geração e envio dos Boletos..."), -1) << linhas.join('\n').toStdString();
    EXPECT_EQ(boletos(erp::kBoletoTitulo237) + boletos(erp::kBoletoTitulo104), 0);
}

TEST_F(BoletosServidor, TheEmailResendSendsTheStoredBoletosAgainWithoutNewOnes)
{
    exec("UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = :1", {data::Value(erp::kBoletoNota)});
    exec("UPDATE NORVA_FIN.PARAMETROS SET ENVIAR_EMAIL_BOLETO = 1 WHERE CODIGO_EMPRESA = 1");
    // The first press generates the boletos, the second finds them stored.
    for (int vez = 0; vez < 2; ++vez) {
        SCOPED_TRACE(vez);
        QStringList linhas;
        noServidor({erp::kBoletoNota}, [&](TF_eDoc& f) {
            dialogs.Answer(ui::mrYes);
            dialogs.Answer(ui::mrYes);
            f.btnReenvia->Click();
            linhas = f.RichProgresso->Lines();
        });
        EXPECT_GE(linha(linhas, "Iniciando geração e envio dos Boletos..."), 0) << linhas.join('\n').toStdString();
        EXPECT_GE(linha(linhas, "Geração dos Boletos Concluída..."), 0) << linhas.join('\n').toStdString();
        EXPECT_EQ(boletos(erp::kBoletoTitulo237), 1);
        EXPECT_EQ(boletos(erp::kBoletoTitulo104), 1);
    }
    EXPECT_EQ(chaveIn(7) + chaveIn(9), 0);
}

// "Documentos" on the server form: the boletos previewed as on the in-process form, then the
// return voucher still to be used, the customer's receipts pending longer than the company's
// days, and the pallet voucher of the note, in that order.
TEST_F(BoletosServidor, DocumentosShowsTheBoletosThenTheVouchersTheStubsAndThePalletVoucher)
{
    exec("UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = :1", {data::Value(erp::kBoletoNota)});
    // The note's return: one credit voucher unused (shown), one used and one refunded (not shown).
    exec("INSERT INTO NORVA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, NOTA_ENTRADA, SERIE, SITUACAO, ORIGEM, "
         "ID_NOTA_FISCAL) VALUES (995950, 1, 4711, '1', 'F', 'D', :1)",
         {data::Value(erp::kBoletoNota)});
    const struct {
        int id;
        const char* opcao;
        int usado;
        double valor;
    } vouchers[] = {{995951, "C", 0, 321.45}, {995952, "C", 1, 654.32}, {995953, "R", 0, 987.65}};
    for (const auto& v : vouchers)
        exec("INSERT INTO NORVA_VEN.BOLETIM_OCORRENCIA_DEV (ID_BOLETIM_OCORRENCIA_DEV, SEQUENCIAL_NOTA_ENTRADA, OPCAO_DEVOLUCAO, "
             "VOUCHER_UTILIZADO, VALOR_VOUCHER) VALUES (:1, 995950, :2, :3, :4)",
             {data::Value(v.id), data::Value(v.opcao), data::Value(v.usado), data::Value(v.valor)});
    // The customer's earlier notes: 40 days without the receipt (listed), 40 days with it back
    // and 10 days without it (not listed) against 30 days allowed.
    exec("UPDATE NORVA_VEN.PARAMETROS SET CANHOTO_PENDENTE_DIAS = 30 WHERE CODIGO_EMPRESA = 1");
    const struct {
        int id;
        int nota;
        int dias;
        bool retornou;
    } anteriores[] = {{8899001, 88801, 40, false}, {8899002, 88802, 40, true}, {8899003, 88803, 10, false}};
    for (const auto& a : anteriores) {
        exec("INSERT INTO NORVA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SERIE, SITUACAO, EMITENTE, "
             "NOME_DEST, DATA_EMISSAO) VALUES (:1, 1, :2, '1', 'A', 0, 'CLIENTE DOS CANHOTOS', TRUNC(SYSDATE) - :3)",
             {data::Value(a.id), data::Value(a.nota), data::Value(a.dias)});
        exec("INSERT INTO NORVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE, DATA_EMISSAO, "
             "CODIGO_CLIENTE, ID_NOTA_FISCAL, DATA_RETORNO_CANHOTO) VALUES (:1, 1, :2, '1', TRUNC(SYSDATE) - :3, :4, :1, "
             "CASE WHEN :5 = 1 THEN TRUNC(SYSDATE) ELSE NULL END)",
             {data::Value(a.id), data::Value(a.nota), data::Value(a.dias), data::Value(erp::kBoletoCliente),
              data::Value(a.retornou ? 1 : 0)});
    }
    // The note's order left pallets with the customer.
    exec("INSERT INTO NORVA_VEN.TRANSPORTADORA (SEQUENCIAL_TRANSPORTADORA, RAZAO_SOCIAL) VALUES (99603, 'TRANSPORTES SERRA LTDA')");
    exec("UPDATE NORVA_VEN.ROMANEIO SET SEQUENCIAL_TRANSPORTADORA = 99603 WHERE SEQUENCIAL_ROMANEIO = 3");
    exec("UPDATE NORVA_VEN.PEDIDO SET SEQUENCIAL_ROMANEIO = 3, SITUACAO = 'A', DATA_EMBARQUE = TRUNC(SYSDATE) "
         "WHERE SEQUENCIAL_PEDIDO = 9601");
    exec("INSERT INTO NORVA_VEN.CONTROLE_PALLET (ID_CONTROLE_PALLET, SEQUENCIAL_PEDIDO, QUANTIDADE_PALLET) VALUES (3, 9601, 7)");

    // The session company's logo, for the voucher's header.
    erp::setSessionValue(*conn, "EMPRESA", data::Value(1.0));
    QImage logo(8, 6, QImage::Format_RGB32);
    logo.fill(Qt::red);
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    logo.save(&buffer, "BMP");
    exec("UPDATE NORVA_FIS.EMPRESA SET LOGOTIPO = :1 WHERE CODIGO_EMPRESA = 1", {data::Value(data::Blob{bmp})});

    noServidor({erp::kBoletoNota}, [&](TF_eDoc& f) {
        ASSERT_TRUE(f.btnDocumentos->OnClick);
        f.btnDocumentos->Click();
        EXPECT_TRUE(f.btnDocumentos->isEnabled());
        ASSERT_TRUE(f.ppVoucher);
        const auto* imagem = f.ppVoucher->Find<platform::report::Picture>("ppImage7");
        ASSERT_NE(imagem, nullptr);
        EXPECT_EQ(imagem->Image.size(), QSize(8, 6));
        EXPECT_EQ(imagem->Image.pixelColor(0, 0), QColor(Qt::red));
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    // The boletos generated, stored and merged.
    EXPECT_EQ(boletos(erp::kBoletoTitulo237), 1);
    EXPECT_EQ(boletos(erp::kBoletoTitulo104), 1);
    EXPECT_EQ(abertos.arquivos.size(), 1);
    ASSERT_EQ(previews.size(), 3) << previews.join("\n---\n").toStdString();
    EXPECT_TRUE(previews[0].contains("VOUCHER DE DEVOLUÇÃO")) << previews[0].toStdString();
    EXPECT_TRUE(previews[0].contains("321,45")) << previews[0].toStdString();
    EXPECT_FALSE(previews[0].contains("654,32"));
    EXPECT_FALSE(previews[0].contains("987,65"));
    EXPECT_TRUE(previews[1].contains("CANHOTOS PENDENTES")) << previews[1].toStdString();
    EXPECT_TRUE(previews[1].contains("88801")) << previews[1].toStdString();
    EXPECT_FALSE(previews[1].contains("88802"));
    EXPECT_FALSE(previews[1].contains("88803"));
    EXPECT_TRUE(previews[2].contains("TRANSPORTES SERRA LTDA")) << previews[2].toStdString();
    EXPECT_EQ(chaveIn(7) + chaveIn(8) + chaveIn(9), 0);

    // Nothing pending, no voucher, no pallets: only the boletos.
    exec("UPDATE NORVA_VEN.BOLETIM_OCORRENCIA_DEV SET VOUCHER_UTILIZADO = 1");
    exec("UPDATE NORVA_MAT.NOTA_SAIDA SET DATA_RETORNO_CANHOTO = TRUNC(SYSDATE)");
    exec("DELETE FROM NORVA_VEN.CONTROLE_PALLET");
    previews.clear();
    abertos.arquivos.clear();
    noServidor({erp::kBoletoNota}, [&](TF_eDoc& f) { f.btnDocumentos->Click(); });
    EXPECT_TRUE(previews.isEmpty()) << previews.join("\n---\n").toStdString();
    EXPECT_EQ(abertos.arquivos.size(), 1);
}

// A company of country 5860 works from the printing bar: "Documentos" holds its controls off
// while it runs and gives them back.
TEST_F(BoletosServidor, InCountry5860DocumentosHoldsThePrintingBarInsteadOfTheButtons)
{
    exec("UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = :1", {data::Value(erp::kBoletoNota)});
    exec("UPDATE NORVA.CONFIG_NORVA SET CODIGO_PAIS_EMPRESA = 5860");
    const struct {
        const char* caso;
        int pais;
        bool barraDurante, botoesDurante;
    } casos[] = {{"5860", 5860, false, true}, {"other", 1058, true, false}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        exec("UPDATE NORVA.CONFIG_NORVA SET CODIGO_PAIS_EMPRESA = :1", {data::Value(c.pais)});
        bool barra = !c.barraDurante, botoes = !c.botoesDurante;
        noServidor({erp::kBoletoNota}, [&](TF_eDoc& f) {
            // The boleto form's merged file is opened while the action runs.
            abertos.aoAbrir = [&] {
                barra = f.btnComprovantePy->isEnabled();
                botoes = f.btnImprime->isEnabled();
            };
            f.btnDocumentos->Click();
            EXPECT_TRUE(f.btnComprovantePy->isEnabled());
            EXPECT_TRUE(f.btnImprime->isEnabled());
        });
        EXPECT_EQ(barra, c.barraDurante);
        EXPECT_EQ(botoes, c.botoesDurante);
    }
}
