// The boletos of accounts that register them with the outside registration service: the
// manager hands the titles to the registration client after a send, and "Documentos" does too.

#include "EnvioNFeFixture.h"
#include "PastaBoletos.h"

#include "fakes/plugboleto/FakePlugBoleto.h"

#include "erp/seed/SeedBoletos.h"
#include "support/ArquivosAbertos.h"

#include <QFileInfo>

namespace {

using platform::data::Value;

constexpr const char* kCnpjSh = "11222333000181";
constexpr const char* kTokenSh = "0123456789abcdef0123456789abcdef";
const char* const kAjustes[] = {"NORVA_PLUGBOLETO_API_HOMOLOGACAO", "NORVA_PLUGBOLETO_IMPRESSAO_HOMOLOGACAO",
                                "NORVA_PLUGBOLETO_CNPJ_SH", "NORVA_PLUGBOLETO_TOKEN_SH", "NORVA_PLUGBOLETO_PAUSA_INCLUSAO",
                                "NORVA_PLUGBOLETO_PAUSA_IMPRESSAO"};

class BoletosRegistro : public edoctest::EnvioNFeFixture {
protected:
    BoletosRegistro()
    {
        qputenv("NORVA_PLUGBOLETO_API_HOMOLOGACAO", servico.url().toUtf8());
        qputenv("NORVA_PLUGBOLETO_IMPRESSAO_HOMOLOGACAO", servico.url().toUtf8());
        qputenv("NORVA_PLUGBOLETO_CNPJ_SH", kCnpjSh);
        qputenv("NORVA_PLUGBOLETO_TOKEN_SH", kTokenSh);
        qputenv("NORVA_PLUGBOLETO_PAUSA_INCLUSAO", "1");
        qputenv("NORVA_PLUGBOLETO_PAUSA_IMPRESSAO", "1");
        // Both accounts of the note's titles register their boletos at the service, still in homologation.
        exec("UPDATE NORVA_FIN.CONTA_CORRENTE SET ID_CONTA_PLUGBOLETO = SEQUENCIAL_CONTA_CORRENTE "
             "WHERE SEQUENCIAL_CONTA_CORRENTE IN (101, 102)");
        exec("UPDATE NORVA_FIN.HOMOLOGACAO_BOLETO SET HOMOLOGADO = 0");
    }
    ~BoletosRegistro() override
    {
        for (const char* a : kAjustes) qunsetenv(a);
    }
    QString id(int titulo)
    {
        return scalar("SELECT ID_INTEGRACAO_PLUGBOLETO FROM NORVA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = :1",
                      {Value(titulo)})
            .toString();
    }
    QByteArray pdf(int titulo)
    {
        return scalar("SELECT BOLETO_IMPRESSO FROM NORVA_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER = :1",
                      {Value(titulo)})
            .toBytes();
    }

    fakes::plugboleto::FakePlugBoleto servico{kCnpjSh, kTokenSh};
    edoctest::PastaBoletos pasta;
    ArquivosAbertos abertos;
};

TEST_F(BoletosRegistro, AfterTheSendAFailedInclusionStoresNothingAndTheNextTitleIsRegisteredAndStored)
{
    // The manager numbers the titles first: Bradesco's gets 1000, the first of its range.
    servico.desfecho(QStringLiteral("1000"), fakes::plugboleto::Desfecho::Recusa);
    manager({erp::kBoletoNota}, [&] {
        form->btnEnvia->Click();
        progresso = form->RichProgresso->Lines();
    });
    ASSERT_EQ(estado(erp::kBoletoNota).situacao, QStringLiteral("A")) << progresso.join('\n').toStdString();
    const QString texto = progresso.join('\n');
    EXPECT_TRUE(texto.contains(QStringLiteral("Incluindo Boletos no PlugBoleto. Por Favor, Aguarde..."))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("Ocorreu um erro:"))) << texto.toStdString();
    EXPECT_FALSE(texto.contains(QStringLiteral("Boleto com título nosso número 1000 foi incluído.")));
    EXPECT_TRUE(id(erp::kBoletoTitulo237).isEmpty());
    EXPECT_TRUE(pdf(erp::kBoletoTitulo237).isEmpty());
    const QString id104 = id(erp::kBoletoTitulo104);
    ASSERT_FALSE(id104.isEmpty()) << texto.toStdString();
    EXPECT_EQ(pdf(erp::kBoletoTitulo104), fakes::plugboleto::FakePlugBoleto::pdf(id104));
    // The stored PDF of the first printed title is opened.
    ASSERT_EQ(abertos.arquivos.size(), 1);
    EXPECT_TRUE(QFileInfo(abertos.arquivos.front()).fileName().startsWith(QStringLiteral("pb_")));
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA.CLAUSULA_IN WHERE CHAVE IN (7, 9, 12)"), 0);

    // "Documentos" once the refusal is mended: only the title without an id is sent again.
    servico.desfecho(QStringLiteral("1000"), fakes::plugboleto::Desfecho::Aceita);
    abertos.arquivos.clear();
    manager({erp::kBoletoNota}, [&] { form->btnDocumentos->Click(); });
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    const QString id237 = id(erp::kBoletoTitulo237);
    ASSERT_FALSE(id237.isEmpty());
    EXPECT_EQ(pdf(erp::kBoletoTitulo237), fakes::plugboleto::FakePlugBoleto::pdf(id237));
    EXPECT_EQ(id(erp::kBoletoTitulo104), id104);
    EXPECT_EQ(servico.registrados().size(), 2);
}

// A company of country 5860 works from the printing bar: "Documentos" on an account of the
// service holds that bar's controls off while the titles are registered, printed and opened,
// under the hourglass, and the service's own lines raise none of the country's boxes.
TEST_F(BoletosRegistro, InCountry5860DocumentosHoldsThePrintingBarAndTheServicesLinesRaiseNoBox)
{
    exec("UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = :1", {Value(erp::kBoletoNota)});
    const struct {
        const char* caso;
        int pais;
        bool barraDurante, botoesDurante;
        int caixas;   // boxes of the country: the manager's own non-empty lines
    } casos[] = {{"5860", 5860, false, true, 1}, {"other", 1058, true, false, 0}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        exec("UPDATE NORVA.CONFIG_NORVA SET CODIGO_PAIS_EMPRESA = :1", {Value(c.pais)});
        // New numbers: the service refuses again a boleto it holds.
        exec("UPDATE NORVA_FIN.TITULO_RECEBER SET ID_INTEGRACAO_PLUGBOLETO = NULL, NUMERO_TITULO_BANCO = NULL");
        exec("DELETE FROM NORVA_FIN.TITULO_RECEBER_BOLETO");
        bool barra = !c.barraDurante, botoes = !c.botoesDurante;
        platform::ui::Cursor cursor = platform::ui::Cursor::Default;
        QStringList linhas;
        abertos.arquivos.clear();
        manager({erp::kBoletoNota}, [&] {
            dialogs.Clear();
            // The first title's stored PDF is opened while the action runs.
            abertos.aoAbrir = [&] {
                barra = form->btnDocumentosPy->isEnabled() || form->btnComprovantePy->isEnabled();
                botoes = form->btnImprime->isEnabled();
                cursor = platform::ui::currentCursor();
            };
            form->btnDocumentos->Click();
            abertos.aoAbrir = nullptr;
            linhas = form->RichProgresso->Lines();
            EXPECT_TRUE(form->btnDocumentosPy->isEnabled());
            EXPECT_TRUE(form->btnImprime->isEnabled());
        });
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        ASSERT_EQ(abertos.arquivos.size(), 1) << linhas.join('\n').toStdString();
        EXPECT_EQ(barra, c.barraDurante);
        EXPECT_EQ(botoes, c.botoesDurante);
        // The hourglass while the service works, the normal cursor again afterwards.
        EXPECT_EQ(cursor, platform::ui::Cursor::HourGlass);
        EXPECT_EQ(platform::ui::currentCursor(), platform::ui::Cursor::Default);
        // The service's lines are in the progress box; only the manager's own line raised a box.
        EXPECT_FALSE(linhas.filter(QStringLiteral("foi incluído.")).isEmpty()) << linhas.join('\n').toStdString();
        const QStringList caixas = dialogs.Texts().filter(QStringLiteral("Segue abaixo o erro retornado."));
        EXPECT_EQ(caixas.size(), c.caixas) << dialogs.Texts().join('|').toStdString();
        if (c.caixas) EXPECT_TRUE(caixas.front().endsWith(QStringLiteral("Incluindo Boletos no PlugBoleto. Por Favor, Aguarde...")));
    }
}

}  // namespace
