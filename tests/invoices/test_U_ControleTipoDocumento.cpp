// The company's e-document mode, the manager factory and the set-up of the fiscal components.

#include "FormFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace invoicetest;
using namespace edoc_control;

namespace {

// Makes a temporary directory the host program's folder, so the only configuration files found are
// those a test writes. The factory from native() hands out a Manager that logs to calls, and made
// lets a test inspect the components configured inside it.
class ControleTipoDocumento : public SeededFixture {
protected:
    // The temporary directory is a member and exists before this body runs, so its path is valid
    // here. The destructor clears the setting before the directory is removed.
    ControleTipoDocumento() : SeededFixture(20) { DefinePastaProgramaHospedeiro(host.path()); }
    ~ControleTipoDocumento() override { DefinePastaProgramaHospedeiro({}); }

    // The file object closes at the end of this function, so the text is on disk before a factory
    // reads it.
    void writeIni(const QString& name, const QByteArray& text)
    {
        QFile f(QDir(host.path()).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // The lambda captures the fixture, so the factories must not outlive it.
    TFabricasEdoc native()
    {
        TFabricasEdoc f;
        f.GerenciadorNativo = [this]() -> std::shared_ptr<IGerenciadorNativo> {
            auto m = std::make_shared<Manager>(calls);
            // A plain pointer that owns nothing: it is valid only while the caller keeps the
            // returned manager alive.
            made = m.get();
            // What the form holds before the factory configures it.
            m->spdCTe().DacteSettings.LogotipoEmitente = "design.bmp";
            return m;
        };
        return f;
    }
    void setMode(int empresa, const data::Value& mode)
    {
        exec("UPDATE NORVA_NFE.PARAMETROS SET MENSAGEIRO = :1 WHERE CODIGO_EMPRESA = :2", {mode, empresa});
    }

    QTemporaryDir host;
    EdocCalls calls;
    Manager* made = nullptr;
    platform::ui::ScriptedDialogs dialogs;
    platform::ui::DialogsScope scope{dialogs};
};

}  // namespace

TEST_F(ControleTipoDocumento, RetornaMensageiroReadsTheCompanysMode)
{
    const std::pair<int, QString> cases[] = {{1, "N"}, {3, "M"}, {4, ""}, {0, ""}};
    for (const auto& [empresa, modo] : cases) {
        // The starting "?" shows that the function assigns its result even for company 0 and for a
        // company without a mode, where it must come back empty.
        QString m = "?";
        RetornaMensageiro(empresa, m);
        EXPECT_EQ(m, modo) << empresa;
    }
}

TEST_F(ControleTipoDocumento, OnlyAnExactMCallsForTheDocumentServer)
{
    FabricasEdocScope f(native());
    const struct {
        int empresa;
        data::Value mode;
        // Lower case and a leading space do not count as "M", and a null mode means no server
        // either. In all those cases the native manager is made.
        bool server;
    } cases[] = {{1, "M", true}, {1, "m", false}, {1, " M", false}, {1, data::Value(), false}, {0, "ignored", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode.toString().toStdString() + " / " + std::to_string(c.empresa));
        // Company 0 has no parameter row to write the mode to, so its case runs with nothing set.
        if (c.empresa) setMode(c.empresa, c.mode);
        dialogs.Clear();
        // Emptied for each case, because the checks below count the managers made by this one
        // call.
        calls = EdocCalls{};
        if (c.server) {
            EXPECT_THROW(CriarGerenciadorEdoc(0, c.empresa), data::Abort);
            EXPECT_EQ(dialogs.Texts(), QStringList{QString::fromUtf8(MsgGerenciadorServidorIndisponivel)});
            // The native factory must not have been asked as a substitute when the server is
            // called for.
            EXPECT_TRUE(calls.managerCnpjs.isEmpty());
        } else {
            const auto m = CriarGerenciadorEdoc(0, c.empresa);
            EXPECT_EQ(m.get(), made);
            EXPECT_EQ(calls.managerCnpjs.size(), 1);
            EXPECT_TRUE(dialogs.Texts().isEmpty());
        }
    }
}

TEST_F(ControleTipoDocumento, WithoutTheFormsTheUserIsToldAndTheActionEnds)
{
    // Installs a set of factories that are all empty, so each of the three creators has to show
    // its message and then abort.
    FabricasEdocScope nenhuma{TFabricasEdoc{}};
    EXPECT_THROW(CriarGerenciadorEdoc(0, 1), data::Abort);
    EXPECT_THROW(CriarCartaCorrecao("M"), data::Abort);
    EXPECT_THROW(CriarConsultaEventosNFe(), data::Abort);
    // The dialogs are not cleared between the calls, so the texts appear in the order in which the
    // creators were called.
    EXPECT_EQ(dialogs.Texts(), (QStringList{MsgGerenciadorIndisponivel, MsgCartaCorrecaoIndisponivel,
                                            MsgEventosIndisponivel}));
}

TEST_F(ControleTipoDocumento, TheComponentsTakeTheirFileAndTheCompanysValues)
{
    exec("UPDATE NORVA_NFE.PARAMETROS SET CAMINHO_CERTIFICADO = '/cert/matriz.pfx', SENHA_CERTIFICADO = 'segredo',"
         " ARQUIVO_LOGO = '/logo/matriz.bmp' WHERE CODIGO_EMPRESA = 1");
    // A component is configured only if its own file exists. NF-e and MDF-e get one here and the
    // CT-e gets none, which gives both outcomes within one manager.
    writeIni("nfeConfig.ini", "[NFe]\nAmbiente=1\n");
    writeIni("mdfeConfig.ini", "[MDFe]\nModoOperacao=EPEC\n");
    FabricasEdocScope f(native());
    const auto m = CriarGerenciadorEdoc(0, 1);
    ASSERT_EQ(m.get(), made);

    const fiscal::TspdNFe& nfe = made->spdNFe();
    EXPECT_EQ(nfe.CNPJ, scalar("SELECT CGC FROM NORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1").toString());
    EXPECT_EQ(nfe.UF, scalar("SELECT UF FROM NORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1").toString());
    // Without this the comparison above would also hold if both sides were empty.
    EXPECT_FALSE(nfe.CNPJ.isEmpty());
    EXPECT_EQ(nfe.CaminhoCertificado, "/cert/matriz.pfx");
    EXPECT_EQ(nfe.SenhaCertificado, "segredo");
    EXPECT_EQ(nfe.DanfeSettings.LogotipoEmitente, "/logo/matriz.bmp");
    // Configuring turns this off; the untouched CT-e component below still has it on.
    EXPECT_FALSE(nfe.AtualizarArquivoServidores);
    EXPECT_EQ(nfe.Ambiente(), fiscal::TAmbiente::akProducao);
    EXPECT_EQ(made->spdMDFe().ModoOperacao(), fiscal::TModoOperacao::moEPEC);
    EXPECT_EQ(made->spdMDFe().CNPJ, nfe.CNPJ);

    // No "cteConfig.ini": the CT-e component keeps what it had.
    const fiscal::TspdCTe& cte = made->spdCTe();
    EXPECT_TRUE(cte.CNPJ.isEmpty());
    EXPECT_TRUE(cte.SenhaCertificado.isEmpty());
    EXPECT_TRUE(cte.AtualizarArquivoServidores);
    EXPECT_EQ(cte.DacteSettings.LogotipoEmitente, "design.bmp");
}

TEST_F(ControleTipoDocumento, ACompanyWithoutValuesLeavesThemEmptyAndTheLogoAsItWas)
{
    writeIni("nfeConfig.ini", "[NFe]\n");
    writeIni("nfceConfig.ini", "[NFCe]\n");
    FabricasEdocScope f(native());
    const auto m = CriarGerenciadorEdoc(0, 0);   // "<Todas>": no parameter row
    EXPECT_TRUE(made->spdNFe().CNPJ.isEmpty());
    EXPECT_TRUE(made->spdNFe().UF.isEmpty());
    EXPECT_TRUE(made->spdNFe().CaminhoCertificado.isEmpty());

    // Loads the values that ConfigurarComponenteNFCe applies afterwards, so this call has to come
    // first.
    CarregarParametrosEdoc(2);   // a company without a logo
    fiscal::TspdNFCe nfce;
    // Set before configuring, to show that an empty company logo does not overwrite it.
    nfce.DanfceSettings.LogotipoEmitente = "antes.bmp";
    ConfigurarComponenteNFCe(nfce);
    EXPECT_EQ(nfce.DanfceSettings.LogotipoEmitente, "antes.bmp");
    EXPECT_FALSE(nfce.CNPJ.isEmpty());

    const auto nova = CriarComponenteNFCe(1);
    // The creator loads the parameters of the company it is given; those of company 2, loaded
    // above, must not linger.
    EXPECT_EQ(nova->CNPJ, scalar("SELECT CGC FROM NORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1").toString());
    // No "nfeConfig.ini" any more: a new NF-e component keeps its defaults.
    QFile::remove(QDir(host.path()).filePath("nfeConfig.ini"));
    const auto nfe = CriarComponenteNFe(1);
    EXPECT_TRUE(nfe->CNPJ.isEmpty());
    EXPECT_TRUE(nfe->AtualizarArquivoServidores);
}

TEST_F(ControleTipoDocumento, ABadConfigurationReachesTheCallerAndFreesTheManager)
{
    writeIni("nfeConfig.ini", "[NFe]\nAmbiente=9\n");
    FabricasEdocScope f(native());
    // The value 9 is not accepted for Ambiente, and the error must arrive as it is, not turned
    // into a message and an abort.
    EXPECT_THROW(CriarGerenciadorEdoc(0, 1), fiscal::EFiscal);
    EXPECT_EQ(calls.managerCnpjs.size(), 1);
    // One manager was made and one freed, so nothing is left behind when configuring fails
    // half-way.
    EXPECT_EQ(calls.managersFreed, 1);
}
