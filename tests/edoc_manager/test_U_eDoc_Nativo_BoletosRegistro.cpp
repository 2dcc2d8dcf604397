// The boletos of accounts that register them with the outside registration service: the
// manager hands the titles to the registration client after a send, and "Documentos" does too.

#include "EnvioNFeFixture.h"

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
        static QTemporaryDir pasta;
        tmpdirAntes = qgetenv("TMPDIR");
        qputenv("TMPDIR", pasta.path().toLocal8Bit());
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
        if (tmpdirAntes.isEmpty()) qunsetenv("TMPDIR");
        else qputenv("TMPDIR", tmpdirAntes);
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
    QByteArray tmpdirAntes;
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

}  // namespace
