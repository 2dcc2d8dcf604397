#pragma once
// The boleto form on the seeded demo database, as a manager creates it (never shown), with
// scripted dialogs, the files it asks the desktop to open caught, and its temporary folder
// a folder of the test program's own (temp is the test's own scratch folder).

#include "erp/seed/Seed.h"
#include "support/SeedTemplate.h"
#include "erp/seed/SeedBoletos.h"
#include "support/ArquivosAbertos.h"
#include "support/ErpFixture.h"
#include "support/LeituraCodigos.h"

#include "framework/U_NORVA.h"
#include "printing/U_EdocImpressaoBoleto.h"

#include "platform/data/Errors.h"
#include "platform/files/PastaTrabalho.h"
#include "platform/ui/Application.h"
#include "platform/ui/ScriptedDialogs.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>


namespace boletotest {

namespace data = platform::data;
namespace ui = platform::ui;

// A tool's standard output; empty when it fails.
inline QString executa(const QString& programa, const QStringList& argumentos)
{
    QProcess p;
    p.start(programa, argumentos);
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The Interleaved 2 of 5 symbols zbar reads on the page of the PDF, rendered at 300 dpi.
inline QStringList codigosDaPagina(const QString& pdf, int pagina, const QString& pasta)
{
    const QString base = pasta + QStringLiteral("/pagina");
    const QString n = QString::number(pagina);
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-f"), n,
                                         QStringLiteral("-l"), n, QStringLiteral("-singlefile"), pdf, base});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
    return testsupport::decodificaCodigos(QImage(base + QStringLiteral(".png")), zbar::ZBAR_I25);
}

class BoletoFixture : public testsupport::ErpFixture {
protected:
    BoletoFixture()
    {
        tmpdirAntes = qgetenv("TMPDIR");
        qputenv("TMPDIR", pastaTemporaria().path().toLocal8Bit());
        erp::SeedOptions o;
        o.invoices = 20;
        testsupport::seedDemo(*conn, o);
        erp::setSessionValue(*conn, "EMPRESA", data::Value(1.0));
    }
    // One temporary folder for the whole process: the module's private work folder is made
    // inside it once and must outlive each test.
    static QTemporaryDir& pastaTemporaria()
    {
        static QTemporaryDir pasta;
        return pasta;
    }
    // Every print goes to the private work folder: the temporary folder holds nothing else.
    void TearDown() override
    {
        const QDir pasta(pastaTemporaria().path());
        for (const QString& deixado : pasta.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            EXPECT_EQ(pasta.filePath(deixado), platform::files::PastaTrabalho())
                << "deixado na pasta temporária: " << deixado.toStdString();
        testsupport::ErpFixture::TearDown();
    }
    ~BoletoFixture() override
    {
        if (form) form->Free();
        if (tmpdirAntes.isEmpty()) qunsetenv("TMPDIR");
        else qputenv("TMPDIR", tmpdirAntes);
    }

    printing::TF_eDocImpressaoBoleto& criar(int enviaApenasSeNaoExistir = 0)
    {
        form = ui::CreateForm<printing::TF_eDocImpressaoBoleto>(nullptr);
        printing::F_eDocImpressaoBoleto = form;
        form->Empresa = 1;
        form->setEnviaBoletoApenasSeNaoExistir(enviaApenasSeNaoExistir);
        return *form;
    }
    // The outgoing note of romaneio 503 under key 9, as the managers hand it over.
    void notaDoRomaneio()
    {
        U_NORVA::LimpaClausulaIn(9);
        U_NORVA::InsereClausulaIn(9, double(700000 + erp::kBoletoNota));
    }
    // A third title of that note, by Bradesco.
    void terceiroTitulo(int seq = 900103)
    {
        exec("INSERT INTO NORVA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, CODIGO_EMPRESA_LOCAL, "
             "NUMERO_TITULO, PARCELA, CODIGO_CLIENTE, DATA_EMISSAO, DATA_VENCIMENTO, VALOR, MULTA, MORA_DIARIA, CODIGO_BANCO, "
             "ID_ESPECIE_COBRANCA, SITUACAO_APROVACAO) VALUES (:1, 1, 1, '10901/3', 3, :2, TRUNC(SYSDATE), "
             "TRUNC(SYSDATE) + 90, 80, 2, 0.1, 237, 1, 'A')",
             {data::Value(seq), data::Value(erp::kBoletoCliente)});
        exec("INSERT INTO NORVA_FIN.RELACIONAMENTO_TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, SEQUENCIAL_NOTA_SAIDA) VALUES (:1, :2)",
             {data::Value(seq), data::Value(700000 + erp::kBoletoNota)});
    }
    double numero(const std::string& sql, const std::vector<data::Value>& args = {})
    {
        const data::Value v = scalar(sql, args);
        return v.isNull() ? 0 : v.toDouble();
    }
    QString texto(const std::string& sql, const std::vector<data::Value>& args = {}) { return scalar(sql, args).toString(); }
    int boletos(int titulo)
    {
        return int(numero("SELECT COUNT(*) FROM NORVA_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER = :1",
                          {data::Value(titulo)}));
    }

    QTemporaryDir temp;
    QByteArray tmpdirAntes;
    ArquivosAbertos abertos;
    ui::ScriptedDialogs dialogs;
    ui::DialogsScope scope{dialogs};
    printing::TF_eDocImpressaoBoleto* form = nullptr;
};

}  // namespace boletotest
