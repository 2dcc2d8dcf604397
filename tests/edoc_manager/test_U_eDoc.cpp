// The document-server manager: the factory's choice of form, the login of every entry
// against the fake document-manager server, its failures, the tab change logging in again,
// and the operations both forms share through the core.

#include "invoices/FormFixture.h"

#include "edoc_manager/U_eDoc.h"
#include "edoc_manager/U_eDoc_Nativo.h"
#include "fakes/manager/FakeManagerServer.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QUuid>

using namespace invoicetest;
using namespace edoc_manager;
using fakes::manager::FakeManagerServer;

namespace {

int vivos()
{
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) n += qobject_cast<TF_eDoc_Gerenciador*>(w) != nullptr;
    return n;
}

// The colour of the first progress line holding `texto`; invalid when there is none.
QColor corDaLinha(ui::ProgressLog& log, const QString& texto)
{
    for (QTextBlock b = log.document()->begin(); b.isValid(); b = b.next())
        if (b.text().contains(texto)) return b.begin().fragment().charFormat().foreground().color();
    return {};
}

class ServidorForm : public SeededFixture {
protected:
    ServidorForm()
        : SeededFixture(20),
          senha(QStringLiteral("S3nh@-") + QUuid::createUuid().toString(QUuid::Id128).left(12)),
          servidor({cnpjEmpresa(), QStringLiteral("GRUPO 1"), QStringLiteral("norva"), senha})
    {
        edoc_control::DefinePastaProgramaHospedeiro(host.path());
        ui::application().OnException = [this](const std::exception& e) { errors << QString::fromUtf8(e.what()); };
        configura(servidor.porta(), senha);
        InstalaGerenciadorNativo();
        InstalaGerenciadorServidor();
    }
    ~ServidorForm() override
    {
        edoc_control::InstalaFabricasEdoc({});
        edoc_control::DefinePastaProgramaHospedeiro({});
        ui::application().OnException = nullptr;
    }
    void configura(int porta, const QString& s)
    {
        exec("UPDATE NORVA_NFE.PARAMETROS SET MENSAGEIRO = 'M', EDOC_HOST = '127.0.0.1', EDOC_PORTA = :1, "
             "EDOC_GRUPO = 'GRUPO 1', EDOC_USUARIO = 'norva', EDOC_SENHA = :2, EDOC_DELIMITADOR = '|' "
             "WHERE CODIGO_EMPRESA = 1",
             {data::Value(porta), data::Value(s)});
    }
    QString cnpjEmpresa()
    {
        QString c = scalar("SELECT CGC FROM NORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1").toString();
        return c.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    }
    int nfe(const char* situacao)
    {
        return int(number("SELECT MIN(ID_NOTA_FISCAL) FROM NORVA_NFE.NOTA_FISCAL WHERE SITUACAO = :1 AND EMITENTE = 0 "
                          "AND CODIGO_EMPRESA = 1",
                          {data::Value(situacao)}));
    }
    QByteArray cookie(const QString& usuario = QStringLiteral("norva"))
    {
        return fakes::manager::cookieLogin({cnpjEmpresa(), "GRUPO 1", usuario, senha});
    }
    // What the user may see: the progress box, the boxes shown and the errors.
    QString tudoQueAparece(TF_eDoc& f) const
    {
        return f.RichProgresso->Lines().join('\n') + '\n' + f.MemoMensagemFalhaComunicacao->Text() + '\n' +
               dialogs.Texts().join('\n') + '\n' + errors.join('\n');
    }

    QTemporaryDir host;
    QStringList errors;
    ui::ScriptedDialogs dialogs;
    ui::DialogsScope scope{dialogs};
    QString senha;
    FakeManagerServer servidor;
};

}  // namespace

TEST_F(ServidorForm, TheFactoryGivesTheServerFormOnlyForAnM)
{
    const struct {
        const char* mensageiro;
        bool servidor;
    } casos[] = {{"M", true}, {"m", false}, {"N", false}, {"", false}};
    for (const auto& c : casos) {
        exec("UPDATE NORVA_NFE.PARAMETROS SET MENSAGEIRO = :1 WHERE CODIGO_EMPRESA = 1",
             {*c.mensageiro ? data::Value(QString::fromLatin1(c.mensageiro)) : data::Value()});
        {
            std::shared_ptr<edoc_control::IImplementsEdoc> g = edoc_control::CriarGerenciadorEdoc(0, 1);
            ASSERT_TRUE(g) << c.mensageiro;
            EXPECT_EQ(dynamic_cast<TF_eDoc*>(g.get()) != nullptr, c.servidor) << c.mensageiro;
            EXPECT_EQ(dynamic_cast<TF_eDoc_Nativo*>(g.get()) != nullptr, !c.servidor) << c.mensageiro;
            EXPECT_EQ(vivos(), 1);
        }
        // Releasing the manager frees its form.
        EXPECT_EQ(vivos(), 0) << c.mensageiro;
    }
    // The server form asks nothing of the server before an entry.
    EXPECT_TRUE(servidor.requisicoes().empty());
}

TEST_F(ServidorForm, TheEntryLogsInBeforeTheFormShowsAndTheModeIsReadWithTheLogin)
{
    const int id = nfe("A");
    ASSERT_GT(id, 0);
    std::shared_ptr<edoc_control::IImplementsEdoc> g = edoc_control::CriarGerenciadorEdoc(0, 1);
    auto* form = dynamic_cast<TF_eDoc*>(g.get());
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->ServerURL().isEmpty());
    bool mostrado = false;
    servidor.modoOperacao(QStringLiteral("FSDA"));
    dialogs.OnModal("F_eDoc", [&](ui::Form&) {
        mostrado = true;
        EXPECT_EQ(form->ServerURL(), servidor.url());
        EXPECT_EQ(form->delimitador(), "|");
        EXPECT_EQ(form->IdHTTP1.Cookie(), cookie());
        EXPECT_FALSE(form->FSemControle);
        EXPECT_FALSE(form->pnlStatusComunicacaoManager->isVisibleTo(form));
        EXPECT_EQ(form->comboModo->ItemIndex(), 1);   // the server's FSDA
        EXPECT_TRUE(form->GroupBoxMotivoContingencia->isVisibleTo(form));
    });
    g->gerenciarNFe(id);
    EXPECT_TRUE(mostrado);
    const auto r = servidor.requisicoes();
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(r.front().alvo, "/ManagerAPIWeb/nfe/modo?getconfig");
    for (const auto& q : r) {
        EXPECT_TRUE(q.caminho.startsWith("/ManagerAPIWeb/")) << q.alvo.toStdString();
        EXPECT_EQ(q.cookie, cookie()) << q.alvo.toStdString();
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_FALSE(tudoQueAparece(*form).contains(senha));
}

TEST_F(ServidorForm, AServerThatRefusesOrIsDownIsOneRedLineAndNoFormIsLeftOpen)
{
    const int id = nfe("D");
    ASSERT_GT(id, 0);
    int portaFechada = 0;
    {
        FakeManagerServer desligado({cnpjEmpresa(), "GRUPO 1", "norva", senha});
        portaFechada = desligado.porta();
    }
    const struct {
        const char* caso;
        int porta;
        QString senha;
        const char* motivo;
    } casos[] = {{"wrong password", servidor.porta(), QStringLiteral("errada-") + senha, "EspdManLoginException"},
                 {"server down", portaFechada, senha, ""}};
    for (const auto& c : casos) {
        configura(c.porta, c.senha);
        dialogs.Clear();
        {
            std::shared_ptr<edoc_control::IImplementsEdoc> g = edoc_control::CriarGerenciadorEdoc(0, 1);
            auto* form = dynamic_cast<TF_eDoc*>(g.get());
            ASSERT_NE(form, nullptr);
            bool mostrado = false;
            dialogs.OnModal("F_eDoc", [&](ui::Form&) {
                mostrado = true;
                EXPECT_TRUE(form->FSemControle) << c.caso;
                EXPECT_TRUE(form->pnlStatusComunicacaoManager->isVisibleTo(form)) << c.caso;
                const QString falha = form->MemoMensagemFalhaComunicacao->Text();
                EXPECT_TRUE(falha.contains("Falha de comunicação com o Zirired aDiz")) << c.caso;
                EXPECT_TRUE(falha.contains(QString::fromLatin1(c.motivo))) << c.caso;
                EXPECT_EQ(corDaLinha(*form->RichProgresso, "Falha de comunicação"), ui::toQColor(ui::clRed)) << c.caso;
                // Without control the action buttons are off, and the send is refused with its
                // warning all the same: nothing goes out.
                EXPECT_FALSE(form->btnEnvia->isEnabled()) << c.caso;
                const size_t antes = servidor.requisicoes().size();
                ui::run([&] { form->btnEnviaClick(form->btnEnvia); });
                EXPECT_TRUE(dialogs.Texts().join('\n').contains("Processo sem Controle")) << c.caso;
                EXPECT_EQ(servidor.requisicoes().size(), antes) << c.caso;
                EXPECT_FALSE(tudoQueAparece(*form).contains(senha)) << c.caso;
            });
            g->gerenciarNFe(id);
            EXPECT_TRUE(mostrado) << c.caso;
        }
        EXPECT_EQ(vivos(), 0) << c.caso;
    }
}

TEST_F(ServidorForm, AMissingSettingIsShownOnceAndTheFormStillOpens)
{
    const int id = nfe("D");
    exec("UPDATE NORVA_NFE.PARAMETROS SET EDOC_GRUPO = NULL WHERE CODIGO_EMPRESA = 1");
    std::shared_ptr<edoc_control::IImplementsEdoc> g = edoc_control::CriarGerenciadorEdoc(0, 1);
    auto* form = dynamic_cast<TF_eDoc*>(g.get());
    ASSERT_NE(form, nullptr);
    bool mostrado = false;
    dialogs.OnModal("F_eDoc", [&](ui::Form&) { mostrado = true; });
    g->gerenciarNFe(id);
    EXPECT_TRUE(mostrado);
    const QStringList caixas = dialogs.Texts().filter("Ocorreu um erro ao configurar os Parâmetros do eDoc.");
    ASSERT_EQ(caixas.size(), 1) << dialogs.Texts().join('\n').toStdString();
    EXPECT_TRUE(caixas.front().contains("Atenção! Grupo não configurado!"));
    EXPECT_TRUE(form->ServerURL().isEmpty());
    // The server was never reached: the mode read failed on its own.
    EXPECT_TRUE(servidor.requisicoes().empty());
    EXPECT_TRUE(form->FSemControle);
}

TEST_F(ServidorForm, TheRomaneioTabLogsInAgainWithTheSettingsOfThatMoment)
{
    const int id = nfe("A");
    std::shared_ptr<edoc_control::IImplementsEdoc> g = edoc_control::CriarGerenciadorEdoc(0, 1);
    auto* form = dynamic_cast<TF_eDoc*>(g.get());
    ASSERT_NE(form, nullptr);
    dialogs.OnModal("F_eDoc", [&](ui::Form&) {
        ASSERT_EQ(form->IdHTTP1.Cookie(), cookie());
        exec("UPDATE NORVA_NFE.PARAMETROS SET EDOC_USUARIO = 'outro' WHERE CODIGO_EMPRESA = 1");
        form->TabSheetRomaneio->SetTabVisible(true);
        form->PageControl1->SetActivePage(form->TabSheetRomaneio);
        form->PageControl1Change(form->PageControl1);
        EXPECT_EQ(form->IdHTTP1.Cookie(), cookie(QStringLiteral("outro")));
        // Another page keeps the session.
        exec("UPDATE NORVA_NFE.PARAMETROS SET EDOC_USUARIO = 'terceiro' WHERE CODIGO_EMPRESA = 1");
        form->PageControl1->SetActivePage(form->TabSheetNFe);
        form->PageControl1Change(form->PageControl1);
        EXPECT_EQ(form->IdHTTP1.Cookie(), cookie(QStringLiteral("outro")));
    });
    g->gerenciarNFe(id);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(ServidorForm, BothFormsSelectThroughTheCoreAndTheServerFormReadsFewerColumns)
{
    const int id = nfe("A");
    const auto selecionadas = [&](const char* mensageiro) {
        exec("UPDATE NORVA_NFE.PARAMETROS SET MENSAGEIRO = :1 WHERE CODIGO_EMPRESA = 1", {data::Value(mensageiro)});
        std::shared_ptr<edoc_control::IImplementsEdoc> g = edoc_control::CriarGerenciadorEdoc(0, 1);
        QStringList r;
        dialogs.OnModal(dynamic_cast<TF_eDoc*>(g.get()) ? "F_eDoc" : "F_eDoc_Nativo", [&](ui::Form& f) {
            auto& core = dynamic_cast<TF_eDoc_Gerenciador&>(f);
            data::Query* q = g->selecionarNFe();
            EXPECT_EQ(q, &core.Q_NFeSelecionada);
            for (q->First(); !q->Eof(); q->Next()) r << q->FieldByName("ID_NOTA_FISCAL").AsString();
            r << (q->FindField("ARQUIVO_NFE") ? "ARQUIVO_NFE" : "-");
            r << (core.Q_NFe.FindField("IS_NFCE") ? "IS_NFCE" : "-");
            auto* rotulo = dynamic_cast<platform::report::Label*>(core.ValePallet->Detail().FindElement("ppLabel608"));
            r << (rotulo ? rotulo->Text : QString());
        });
        g->gerenciarNFe(id);
        return r;
    };
    const QString nota = QString::number(id);
    EXPECT_EQ(selecionadas("N"), (QStringList{nota, "ARQUIVO_NFE", "IS_NFCE", "TERMO DE RESPONSABILIDADE"}));
    EXPECT_EQ(selecionadas("M"), (QStringList{nota, "-", "-", "TERMO DE RESPOMSABILIDADE"}));
}

TEST_F(ServidorForm, ClosingTheFormKeepsTheChosenServerPrinter)
{
    const int id = nfe("A");
    exec("UPDATE NORVA_NFE.PARAMETROS SET IMPRESSORAS_EDOC = 'Balcao; ;Expedicao' WHERE CODIGO_EMPRESA = 1");
    exec("DELETE FROM NORVA.USUARIO_PREFERENCIAS");
    std::shared_ptr<edoc_control::IImplementsEdoc> g = edoc_control::CriarGerenciadorEdoc(0, 1);
    auto* form = dynamic_cast<TF_eDoc*>(g.get());
    ASSERT_NE(form, nullptr);
    dialogs.OnModal("F_eDoc", [&](ui::Form&) {
        EXPECT_FALSE(form->CheckUtilizaImpressaoEdoc->Checked());
        EXPECT_FALSE(form->ComboBoxImpressoras->isVisibleTo(form));
        form->CheckUtilizaImpressaoEdoc->SetChecked(true);
        EXPECT_EQ(form->ComboBoxImpressoras->Items(), (QStringList{"Balcao", "Expedicao"}));
        form->ComboBoxImpressoras->SetItemIndex(1);
        form->ComboBoxImpressorasCloseUp(form->ComboBoxImpressoras);
        form->Close();
    });
    g->gerenciarNFe(id);
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA.USUARIO_PREFERENCIAS WHERE UTILIZA_IMPRESSAO_EDOC = 1 "
                     "AND IMPRESSORA = 'Expedicao'"),
              1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}
