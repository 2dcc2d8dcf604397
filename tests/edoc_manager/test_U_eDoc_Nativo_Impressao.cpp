// "Imprime" and "Preview" of the manager on an authorised NF-e: the DANFE from the stored XML,
// merged and opened; print failures reach the user.

#include "invoices/FormFixture.h"
#include "platform/fiscal/danfe/NFeProcExemplo.h"

#include "edoc_manager/U_eDoc_Nativo.h"
#include "framework/U_NORVA.h"
#include "platform/fiscal/Danfe.h"

#include <QDesktopServices>
#include <QFile>
#include <QProcess>
#include <QUrl>

#include <functional>

using namespace invoicetest;
using namespace edoc_manager;

namespace {

// Catches the files the manager asks the desktop to open.
class Abertos : public QObject {
    Q_OBJECT
public:
    QStringList arquivos;
public slots:
    void abrir(const QUrl& url) { arquivos << url.toLocalFile(); }
};

class Impressao : public SeededFixture {
protected:
    Impressao()
    {
        ui::application().OnException = [this](const std::exception& e) { errors << QString::fromUtf8(e.what()); };
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &abertos, "abrir");
    }
    ~Impressao() override
    {
        delete form;
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        ui::application().OnException = nullptr;
    }

    // An authorised NF-e of company 1 carrying the sample nfeProc, and a note in typing.
    int autorizada()
    {
        const int id = int(number("SELECT MIN(ID_NOTA_FISCAL) FROM NORVA_NFE.NOTA_FISCAL WHERE SITUACAO = 'A' "
                                  "AND EMITENTE = 0 AND CODIGO_EMPRESA = 1"));
        exec("UPDATE NORVA_NFE.NOTA_FISCAL SET ARQUIVO_NFE = :1, CHAVE_ACESSO = :2 WHERE ID_NOTA_FISCAL = :3",
             {data::Value(danfe_test::nfeProc()), data::Value(danfe_test::kChave), data::Value(id)});
        return id;
    }

    // Opens the manager on the note and runs `acao` while it is shown.
    void gerenciar(int id, const std::function<void()>& acao)
    {
        form = ui::CreateForm<TF_eDoc_Nativo>(nullptr);
        bool shown = false;
        dialogs.OnModal("F_eDoc_Nativo", [&](ui::Form&) {
            shown = true;
            acao();
        });
        form->gerenciarNFe(id);
        ASSERT_TRUE(shown);
    }

    Abertos abertos;
    QStringList errors;
    ui::ScriptedDialogs dialogs;
    ui::DialogsScope scope{dialogs};
    TF_eDoc_Nativo* form = nullptr;
};

TEST_F(Impressao, PreviewOpensTheMergedDanfeOfTheAuthorisedNote)
{
    const int id = autorizada();
    ASSERT_GT(id, 0);
    gerenciar(id, [&] {
        form->btnPreview->click();
        EXPECT_TRUE(form->btnPreview->isEnabled());
        const QStringList linhas = form->RichProgresso->Lines();
        EXPECT_TRUE(linhas.contains("Buscando documentos eletrônicos...")) << linhas.join('\n').toStdString();
        EXPECT_TRUE(linhas.contains("Donwload realizado com sucesso, abrindo arquivo ..."));
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    ASSERT_EQ(abertos.arquivos.size(), 1);
    const QString pdf = abertos.arquivos.front();
    EXPECT_TRUE(QFileInfo(pdf).fileName().startsWith("Danfe"));
    QProcess p;
    p.start("pdftotext", {"-enc", "UTF-8", pdf, "-"});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString texto = QString::fromUtf8(p.readAllStandardOutput()).simplified();
    EXPECT_TRUE(texto.contains(platform::fiscal::FormatarChaveAcesso(danfe_test::kChave)));
    EXPECT_TRUE(texto.contains(danfe_test::kProtocolo));
    EXPECT_TRUE(texto.contains(danfe_test::kDestinatario));
}

TEST_F(Impressao, APrinterThatDoesNotExistReachesTheUserAndTheButtonsComeBack)
{
    const int id = autorizada();
    gerenciar(id, [&] {
        form->FNomeImpressora = "Impressora-Sumida";
        form->btnImprime->click();
        EXPECT_TRUE(form->btnImprime->isEnabled());
    });
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_TRUE(errors.front().contains("Impressora-Sumida")) << errors.front().toStdString();
    EXPECT_FALSE(dialogs.Texts().contains("Documentos impressos na impressora padrão!"));
}

TEST_F(Impressao, ANoteWithoutItsXmlIsAnErrorNotASilentEnd)
{
    const int id = autorizada();
    exec("UPDATE NORVA_NFE.NOTA_FISCAL SET ARQUIVO_NFE = NULL WHERE ID_NOTA_FISCAL = :1", {data::Value(id)});
    gerenciar(id, [&] { form->btnPreview->click(); });
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_TRUE(errors.front().contains("XML")) << errors.front().toStdString();
    EXPECT_TRUE(abertos.arquivos.isEmpty());
}

}  // namespace

#include "test_U_eDoc_Nativo_Impressao.moc"
