// The fiscal components' set-up: their configuration file and the company's certificate.

#include "platform/files/PastaTrabalho.h"
#include "platform/fiscal/ComponenteFiscal.h"

#include "erp/CertificadoTeste.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace platform::fiscal;

namespace {

// Checks how the components take their settings from an INI file and open the company's
// certificate, and what they say when either fails. The fixture writes configuration files and
// PKCS#12 files into a temporary folder and turns an expected EFiscal into its message, so the
// tests compare texts. Failure cases run as tables with a new component for each row, so no state
// passes from one to the next. The last test needs no files and only checks the names of the
// operation modes.
class Fiscal : public ::testing::Test {
protected:
    // Opening with WriteOnly empties an existing file, so a name can be used again, as bad.ini is.
    // The file closes on return, which puts the text on disk before the caller reads it.
    QString write(const QString& name, const QByteArray& text)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }
    QString certificate(const QString& name, const QDateTime& from, const QDateTime& until, bool semChave = false)
    {
        erp::CertificadoTeste c;
        c.semChave = semChave;
        c.caminho = dir.filePath(name);
        c.senha = kSenha;
        c.cnpj = QStringLiteral("11222333000181");
        c.validoDesde = from;
        c.vencimento = until;
        EXPECT_TRUE(erp::criaCertificadoTeste(c));
        return c.caminho;
    }
    // Catches EFiscal only; another exception leaves the helper and fails the test. When nothing
    // is thrown the marker text comes back, so the caller's comparison fails and shows why.
    static QString messageOf(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const EFiscal& e) {
            return e.message();
        }
        return QStringLiteral("<no error>");
    }

    // An unusual word, so that finding it in an error message can only mean the password leaked.
    const QString kSenha = QStringLiteral("s3gr3d0-da-empresa");
    QTemporaryDir dir;
};

TEST_F(Fiscal, LoadConfigReadsTheSectionOfItsKindOnly)
{
    // The two sections differ in both settings, so a value read from the wrong one shows up.
    const QString ini = write("nfeConfig.ini", "[NFe]\nAmbiente=1\nModoOperacao=SCAN\nDiretorioTemplates=/t\n"
                                               "IntervaloConsulta=5000\n[CTe]\nAmbiente=2\nModoOperacao=EPEC\n");
    TspdNFe nfe;
    nfe.LoadConfig(ini);
    EXPECT_EQ(nfe.Ambiente(), TAmbiente::akProducao);
    EXPECT_EQ(nfe.ModoOperacao(), TModoOperacao::moSCAN);
    EXPECT_EQ(nfe.DiretorioTemplates, "/t");

    TspdCTe cte;
    cte.LoadConfig(ini);
    EXPECT_EQ(cte.Ambiente(), TAmbiente::akHomologacao);
    EXPECT_EQ(cte.ModoOperacao(), TModoOperacao::moEPEC);

    // No section of its kind: every setting stays.
    TspdMDFe mdfe;
    // A mode that neither section holds: had LoadConfig applied a section or gone back to
    // moNormal, the check below would see it.
    mdfe.SetModoOperacao(TModoOperacao::moSVCRS);
    mdfe.LoadConfig(ini);
    EXPECT_EQ(mdfe.ModoOperacao(), TModoOperacao::moSVCRS);
    EXPECT_EQ(mdfe.Ambiente(), TAmbiente::akHomologacao);
}

TEST_F(Fiscal, ABadConfigurationIsAnErrorAndChangesNothing)
{
    // Each text has one good setting and one bad. The first must not leave SCAN behind although
    // its mode is valid, nor the second Ambiente 1, so nothing may be applied before both values
    // are accepted.
    const struct {
        QByteArray text;
        const char* says;
    } cases[] = {{"[NFe]\nAmbiente=3\nModoOperacao=SCAN\n", "Ambiente inválido"},
                 {"[NFe]\nAmbiente=1\nModoOperacao=Turbo\n", "Modo de operação desconhecido: Turbo"}};
    for (const auto& c : cases) {
        TspdNFe nfe;
        const QString msg = messageOf([&] { nfe.LoadConfig(write("bad.ini", c.text)); });
        EXPECT_TRUE(msg.contains(QString::fromUtf8(c.says))) << msg.toStdString();
        EXPECT_EQ(nfe.Ambiente(), TAmbiente::akHomologacao);
        EXPECT_EQ(nfe.ModoOperacao(), TModoOperacao::moNormal);
    }
    // A missing file is an error, while a missing section is not.
    TspdNFe nfe;
    EXPECT_TRUE(messageOf([&] { nfe.LoadConfig(dir.filePath("none.ini")); }).startsWith("Arquivo de configuração não encontrado"));
}

TEST_F(Fiscal, TheCertificateGivesItsRealExpiry)
{
    const QDateTime until = QDateTime::currentDateTimeUtc().addDays(200).addMSecs(0);
    TspdNFe nfe;
    nfe.CaminhoCertificado = certificate("valido.pfx", QDateTime::currentDateTimeUtc().addDays(-10), until);
    nfe.SenhaCertificado = kSenha;
    // Compared in whole seconds, because a certificate's dates hold no milliseconds.
    EXPECT_EQ(nfe.VencimentoCertificado().toSecsSinceEpoch(), until.toSecsSinceEpoch());
    const TCertificado c = nfe.CarregarCertificado();
    EXPECT_TRUE(c.Titular.contains("11222333000181")) << c.Titular.toStdString();
}

TEST_F(Fiscal, CertificateFailuresAreClearAndNeverShowThePassword)
{
    const QString good = certificate("bom.pfx", QDateTime::currentDateTimeUtc().addDays(-10),
                                     QDateTime::currentDateTimeUtc().addDays(10));
    // A fixed expiry lets the message be compared with a written date. Noon UTC is 09:00 in
    // Brasília, so the day is the 31st in both.
    const QString expired = certificate("vencido.pfx", QDateTime::currentDateTimeUtc().addDays(-400),
                                        QDateTime(QDate(2025, 3, 31), QTime(12, 0), Qt::UTC));
    const QString garbage = write("lixo.pfx", "not a certificate at all");
    // Its dates are valid and its password is right, so the missing private key is the only
    // possible cause.
    const QString keyless = certificate("sem-chave.pfx", QDateTime::currentDateTimeUtc().addDays(-10),
                                        QDateTime::currentDateTimeUtc().addDays(10), true);
    const struct {
        QString path, password;
        const char* says;
    } cases[] = {
        {good, QStringLiteral("senha-errada"), "Senha do certificado digital incorreta."},
        {dir.filePath("ausente.pfx"), kSenha, "Certificado digital não encontrado"},
        {garbage, kSenha, "não é um certificado digital PKCS#12 válido"},
        {QString(), kSenha, "Certificado digital não informado."},
        {expired, kSenha, "Certificado digital vencido em 31/03/2025."},
        {keyless, kSenha, "O certificado digital não contém a chave privada"},
    };
    for (const auto& c : cases) {
        TspdNFCe nfce;
        nfce.CaminhoCertificado = c.path;
        nfce.SenhaCertificado = c.password;
        const QString msg = messageOf([&] { nfce.CarregarCertificado(); });
        EXPECT_TRUE(msg.contains(QString::fromUtf8(c.says))) << msg.toStdString();
        // In the first row this is the wrong password that was tried, which must stay out of the
        // message as much as the right one.
        EXPECT_FALSE(msg.contains(c.password)) << msg.toStdString();
        EXPECT_FALSE(msg.contains(kSenha)) << msg.toStdString();
    }
    // The recipient folder, unless set, is the module's private one.
    EXPECT_TRUE(TspdNFe().DiretorioXmlDestinatario().startsWith(platform::files::PastaTrabalho()));
    // An expired certificate still tells when it expired.
    TspdNFe nfe;
    // The file CarregarCertificado refused above: reading the expiry must not go through that
    // refusal.
    nfe.CaminhoCertificado = expired;
    nfe.SenhaCertificado = kSenha;
    EXPECT_EQ(nfe.VencimentoCertificado().date(), QDate(2025, 3, 31));
}

TEST(FiscalModes, EveryModeHasItsWord)
{
    // Each mode goes to its word and back, so two modes sharing a word would fail for one of them.
    // The list is written by hand: a new mode has to be added here.
    for (auto m : {TModoOperacao::moNormal, TModoOperacao::moFSDA, TModoOperacao::moSCAN, TModoOperacao::moEPEC,
                   TModoOperacao::moSVCAN, TModoOperacao::moSVCRS})
        EXPECT_EQ(ModoOperacaoDoNome(NomeModoOperacao(m)), m);
}

}  // namespace
