// The document-server manager: the factory's choice of form, the login of every entry
// against the fake document-manager server, its failures, the tab change logging in again,
// and the operations both forms share through the core.

#include "ServidorFormFixture.h"

#include "edoc_control/U_eDocContingenciaEPEC.h"

#include "edoc_control/U_Inutilizacao_eDoc.h"
#include "U_eDoc.h"
#include "U_eDoc_Nativo.h"
#include "fakes/manager/FakeManagerServer.h"
#include "erp/packages/pkg_rpl.h"
#include "erp/seed/SeedManager.h"
#include "erp/seed/SeedTx2.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QUuid>

using namespace invoicetest;
using namespace edoc_manager;
using fakes::manager::FakeManagerServer;
using fakes::manager::Resposta;

using namespace servidortest;

// Each value is written to company 1's MENSAGEIRO before the factory is called, so the choice has
// to come from the database at creation time. The comparison is exact: "M" must give TF_eDoc,
// while "m" falls to the native form like "N". Both casts are checked on every row, so a manager
// that is neither form, or is the wrong one, fails with the value shown.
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
            // The inner block is needed for the count after it: g is the owner the test holds, and
            // leaving the block releases the manager before vivos() is read again. Declared one
            // level up, the form would still be alive at that check.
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

// The login belongs to the entry and not to the creation: ServerURL is still empty after the
// factory returns, and is filled by the time the form is on screen. The expectations in the modal
// handler describe the form at that moment, and those after gerenciarNFe go through what the
// server recorded.
TEST_F(ServidorForm, TheEntryLogsInBeforeTheFormShowsAndTheModeIsReadWithTheLogin)
{
    const int id = nfe("A");
    ASSERT_GT(id, 0);
    std::shared_ptr<edoc_control::IImplementsEdoc> g = edoc_control::CriarGerenciadorEdoc(0, 1);
    auto* form = dynamic_cast<TF_eDoc*>(g.get());
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->ServerURL().isEmpty());
    // Expectations inside a modal handler count for nothing if the handler never runs. The flag,
    // checked after gerenciarNFe returns, turns a form that did not open into a failure; other
    // tests in this document use the same guard.
    bool mostrado = false;
    // Set before the entry because the form asks for the mode while it is being shown. A mode
    // other than the normal one is used so that a combo left at its default cannot pass: FSDA must
    // select index 1 and bring up the contingency reason group.
    servidor.modoOperacao(QStringLiteral("FSDA"));
    dialogs.OnModal("F_eDoc", [&](ui::Form&) {
        mostrado = true;
        EXPECT_EQ(form->ServerURL(), servidor.url());
        EXPECT_EQ(form->delimitador(), "|");
        // The client's own cookie is compared with cookieEnviado(), while the cookie the server
        // recorded for each request is compared with cookie() further down. Checking both ends
        // shows that the session was stored and was also sent.
        EXPECT_EQ(form->IdHTTP1.Cookie(), cookieEnviado());
        EXPECT_FALSE(form->FSemControle);
        EXPECT_FALSE(form->pnlStatusComunicacaoManager->isVisibleTo(form));
        EXPECT_EQ(form->comboModo->ItemIndex(), 1);   // the server's FSDA
        EXPECT_TRUE(form->GroupBoxMotivoContingencia->isVisibleTo(form));
    });
    g->gerenciarNFe(id);
    EXPECT_TRUE(mostrado);
    const auto r = servidor.requisicoes();
    // The loop over the requests passes on an empty list, so the list has to be proved non-empty
    // first.
    ASSERT_FALSE(r.empty());
    // The certificate is asked at the entry, the mode when the form shows.
    EXPECT_EQ(std::count_if(r.begin(), r.end(), [](const auto& q) { return q.alvo == "/ManagerAPIWeb/nfe/modo?getconfig"; }), 1);
    for (const auto& q : r) {
        EXPECT_TRUE(q.caminho.startsWith("/ManagerAPIWeb/")) << q.alvo.toStdString();
        EXPECT_EQ(q.cookie, cookie()) << q.alvo.toStdString();
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_FALSE(tudoQueAparece(*form).contains(senha));
}

// Two ways of failing to log in must end alike: the form still opens, but without control, with
// the status panel visible and a red failure line. When the entry returns and the manager is
// released, vivos() must be back at zero, so the failure path leaves no form behind.
TEST_F(ServidorForm, AServerThatRefusesOrIsDownIsOneRedLineAndNoFormIsLeftOpen)
{
    const int id = nfe("D");
    ASSERT_GT(id, 0);
    // A second fake server is started just to be given a port, and is destroyed at the end of the
    // block. The number outlives it, which gives the "server down" case a port where that server
    // no longer listens. portaFechada is therefore declared outside the block.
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
        // The settings are rewritten before the factory and the entry, since the login takes port
        // and password from them. Clearing the dialogs drops the handler and texts of the former
        // case, so "Processo sem Controle" has to come from this one.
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
                // Counted just before the click, because the entry itself may already have sent a
                // login request. In the wrong-password case that attempt reached this same server,
                // so comparing with zero would blame the send for it.
                const size_t antes = servidor.requisicoes().size();
                // The handler is called directly because the button is disabled and would not pass
                // a click on. This exercises the guard inside btnEnviaClick itself, which protects
                // the send when it is reached by another path than the button.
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

// With the group missing there is nothing to log in with, yet the entry must not abort: the form
// opens without control. The texts are filtered by the general sentence and must number exactly
// one, so a second attempt to configure while the form is being shown would be caught as a
// repeated box.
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

// Plain http to a server that is not this computer carries the password in clear: refused
// unless the environment or the host program's eDocManager.ini allows it, and then the entry says
// so in red. The environment, when set, is the one that holds.
TEST_F(ServidorForm, PlainHttpToAnotherComputerIsRefusedUnlessTheSettingAllowsItAndThenSaysSo)
{
    const int id = nfe("D");
    // A null ambiente and "0" are different cases. Null leaves the variable unset, and then the
    // ini file decides; "0" is a set value and wins even over PermiteHttp=1, which the last row
    // checks. With neither source present the answer is a refusal, so permission has to be given
    // expressly.
    const struct {
        const char* caso;
        const char* ambiente;   // NORVA_EDOC_PERMITE_HTTP (null: unset)
        const char* ini;        // [Manager] PermiteHttp (null: no file)
        bool permitido;
    } casos[] = {
        {"no setting", nullptr, nullptr, false},
        {"the environment allows it", "1", nullptr, true},
        {"the ini file allows it", nullptr, "1", true},
        {"the ini file allows it in words", nullptr, "true", true},
        {"the ini file forbids it", nullptr, "0", false},
        {"the environment forbids what the ini file allows", "0", "1", false},
    };
    // The file goes into the fixture's host directory, which stands for the place of the host
    // program. Writing it elsewhere would leave the three cases that depend on the ini setting
    // without it.
    const QString ini = QDir(host.path()).filePath("eDocManager.ini");
    // This host must be one the check does not take for the local computer, otherwise the http
    // rule would not apply and the cases would all look permitted. The value is the same for the
    // whole loop; only the two sources of permission change.
    exec("UPDATE NORVA_NFE.PARAMETROS SET EDOC_HOST = 'http://0.0.0.0' WHERE CODIGO_EMPRESA = 1");
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // A file written by one case would otherwise still be there for the next. In the present
        // order the cases without a file come first, and the removal keeps them independent of
        // that order and of anything left in the directory.
        QFile::remove(ini);
        if (c.ini) {
            QFile f(ini);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray("[Manager]\nPermiteHttp=") + c.ini + "\n");
        }
        // The variable belongs to the process and survives from one case to the next, so each case
        // either sets it or removes it. After the second case has set "1", the third must unset
        // it, or the environment would grant what the ini file is supposed to grant.
        if (c.ambiente) qputenv("NORVA_EDOC_PERMITE_HTTP", c.ambiente);
        else qunsetenv("NORVA_EDOC_PERMITE_HTTP");
        dialogs.Clear();
        std::shared_ptr<edoc_control::IImplementsEdoc> g = edoc_control::CriarGerenciadorEdoc(0, 1);
        auto* form = dynamic_cast<TF_eDoc*>(g.get());
        ASSERT_NE(form, nullptr);
        // The state is copied out of the handler and judged after the entry returns. An ASSERT
        // inside the lambda would leave the lambda and not the test, and the checks on
        // avisos.size() and recusas.size() must stop the test before front() is called on an empty
        // list.
        QStringList linhas;
        QColor cor;
        QString url;
        dialogs.OnModal("F_eDoc", [&](ui::Form&) {
            linhas = form->RichProgresso->Lines();
            // "usa http" is common to the warning and to the refusal, so one lookup finds the
            // coloured line in both outcomes, and the single colour check after the branches
            // serves both.
            cor = corDaLinha(*form->RichProgresso, "usa http");
            url = form->ServerURL();
        });
        g->gerenciarNFe(id);
        // The two messages begin alike and differ in their endings, so the filters use the longer
        // texts. Each case must show exactly one of the messages and none of the other: a
        // permitted entry warns, a refused one tells the user to use https.
        const QStringList avisos = linhas.filter("usa http: a senha vai sem criptografia pela rede");
        const QStringList recusas = linhas.filter("usa http, que levaria a senha sem criptografia pela rede: use https.");
        if (c.permitido) {
            ASSERT_EQ(avisos.size(), 1) << linhas.join('\n').toStdString();
            EXPECT_TRUE(avisos.front().contains("\"http://0.0.0.0\"")) << avisos.front().toStdString();
            EXPECT_TRUE(recusas.isEmpty());
            EXPECT_TRUE(url.startsWith("http://0.0.0.0")) << url.toStdString();
        } else {
            EXPECT_TRUE(avisos.isEmpty()) << linhas.join('\n').toStdString();
            ASSERT_EQ(recusas.size(), 1) << linhas.join('\n').toStdString();
            EXPECT_TRUE(url.isEmpty()) << url.toStdString();
            // A refusal is told in two places, once as a line in the progress box and once as a
            // dialog. A permitted entry has only the line checked.
            EXPECT_EQ(dialogs.Texts().filter("use https.").size(), 1) << dialogs.Texts().join('\n').toStdString();
        }
        EXPECT_EQ(cor, ui::toQColor(ui::clRed));
        EXPECT_FALSE(linhas.join('\n').contains(senha));
    }
    // The last case leaves the variable at "0". Left in the process, it would decide for the tests
    // that run after this one, whatever their ini file says.
    qunsetenv("NORVA_EDOC_PERMITE_HTTP");
}

// The cookie tells which user the last login was made with, so changing EDOC_USUARIO in the
// database between steps shows whether a tab change logged in again. The romaneio tab must pick up
// the new user; the NF-e tab must leave the session as it is.
TEST_F(ServidorForm, TheRomaneioTabLogsInAgainWithTheSettingsOfThatMoment)
{
    const int id = nfe("A");
    std::shared_ptr<edoc_control::IImplementsEdoc> g = edoc_control::CriarGerenciadorEdoc(0, 1);
    auto* form = dynamic_cast<TF_eDoc*>(g.get());
    ASSERT_NE(form, nullptr);
    dialogs.OnModal("F_eDoc", [&](ui::Form&) {
        ASSERT_EQ(form->IdHTTP1.Cookie(), cookieEnviado());
        exec("UPDATE NORVA_NFE.PARAMETROS SET EDOC_USUARIO = 'outro' WHERE CODIGO_EMPRESA = 1");
        form->TabSheetRomaneio->SetTabVisible(true);
        form->PageControl1->SetActivePage(form->TabSheetRomaneio);
        // The handler is called after the page has been made active, because what it does depends
        // on the active page. Reversing the two calls would run it for the page being left.
        form->PageControl1Change(form->PageControl1);
        EXPECT_EQ(form->IdHTTP1.Cookie(), cookieEnviado(QStringLiteral("outro")));
        // Another page keeps the session.
        exec("UPDATE NORVA_NFE.PARAMETROS SET EDOC_USUARIO = 'terceiro' WHERE CODIGO_EMPRESA = 1");
        // By now the database names a third user. If this tab logged in again the cookie would
        // carry "terceiro"; finding "outro" therefore proves that no login took place, which an
        // unchanged setting could not show.
        form->PageControl1->SetActivePage(form->TabSheetNFe);
        form->PageControl1Change(form->PageControl1);
        EXPECT_EQ(form->IdHTTP1.Cookie(), cookieEnviado(QStringLiteral("outro")));
    });
    g->gerenciarNFe(id);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// The same entry is run through both forms and reduced to a list of strings, so that one
// comparison covers which notes were selected, which columns the queries have and which text the
// pallet label carries. A difference in any of them shows up at its place in the list.
TEST_F(ServidorForm, BothFormsSelectThroughTheCoreAndTheServerFormReadsFewerColumns)
{
    const int id = nfe("A");
    // Returns the selected note ids followed by three markers: "ARQUIVO_NFE" or "-", "IS_NFCE" or
    // "-", and the label's text. One selected note thus gives four strings. MENSAGEIRO has to be
    // updated before the factory call, since that call picks the form.
    const auto selecionadas = [&](const char* mensageiro) {
        exec("UPDATE NORVA_NFE.PARAMETROS SET MENSAGEIRO = :1 WHERE CODIGO_EMPRESA = 1", {data::Value(mensageiro)});
        std::shared_ptr<edoc_control::IImplementsEdoc> g = edoc_control::CriarGerenciadorEdoc(0, 1);
        QStringList r;
        // The handler must be registered under the name of the form that will open, and the form
        // is already decided when the factory returns. A handler under the wrong name would leave
        // r empty and the comparison would fail.
        dialogs.OnModal(dynamic_cast<TF_eDoc*>(g.get()) ? "F_eDoc" : "F_eDoc_Nativo", [&](ui::Form& f) {
            // A cast to a reference throws if the form does not derive from the shared core, so
            // nothing below needs a null check. The query from selecionarNFe must be the core's
            // own object and not a copy, which is why the addresses are compared.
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

// The choice travels from the check box and the combo to USUARIO_PREFERENCIAS. It is read back
// from the table only after the form has closed and the entry has returned, so the test covers the
// saving and not just the state of the controls.
TEST_F(ServidorForm, ClosingTheFormKeepsTheChosenServerPrinter)
{
    const int id = nfe("A");
    // The blank entry between the semicolons must be dropped from the combo. Of the three pieces
    // "Balcao", " " and "Expedicao" two remain, so index 1 is "Expedicao"; were the blank kept,
    // the same index would select it instead.
    exec("UPDATE NORVA_NFE.PARAMETROS SET IMPRESSORAS_EDOC = 'Balcao; ;Expedicao' WHERE CODIGO_EMPRESA = 1");
    // Without stored preferences the form starts with the box unchecked and the combo hidden. It
    // also makes the final count of 1 mean the row saved here.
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
        // Setting the index in code is not the same as a user picking from the list, so the
        // handler that follows such a pick is called by hand before the form is closed.
        form->ComboBoxImpressorasCloseUp(form->ComboBoxImpressoras);
        form->Close();
    });
    g->gerenciarNFe(id);
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA.USUARIO_PREFERENCIAS WHERE UTILIZA_IMPRESSAO_EDOC = 1 "
                     "AND IMPRESSORA = 'Expedicao'"),
              1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// Three notes in one lot get three different outcomes: authorised, rejected and not answered yet.
// One post and one consultation must be enough for all of them, and each row has to take the reply
// that belongs to its own key and not that of a neighbour.
TEST_F(ServidorForm, TheLotGoesAsOnePostAndOneConsultationAndEachNoteTakesItsReply)
{
    notasEnvio();
    const QString xml = QStringLiteral("<nfeProc versao=\"4.00\"><NFe/><protNFe/></nfeProc>");
    // The stored line carries the authorised XML itself, wrapped in CDATA. That is why no nfe/xml
    // request is expected later, and why ARQUIVO_NFE must equal the bare xml without the wrapper.
    servidor.documento(chave(996001), linhaServidor(996001, "100", "Autorizado o uso da NF-e", "AUTORIZADA",
                                                    QStringLiteral("<![CDATA[") + xml + QStringLiteral("]]>")));
    servidor.documento(chave(996002), linhaServidor(996002, "209", "Rejeicao: IE do emitente invalida", "REJEITADA"));
    // 996003 is not answered yet: the server lists it as received only.
    // Three notes as the romaneio and purchase-order tabs hand them to the send.
    noServidor({996001, 996002, 996003}, [&](TF_eDoc& f) {
        // The facade is called with the selected query, without going through the button. ui::run
        // wraps the call here as it does around the button handlers elsewhere.
        ui::run([&] { f.enviarNFeFacade(f.Q_NFeSelecionada); });
        const QStringList linhas = f.RichProgresso->Lines();
        EXPECT_TRUE(linhas.contains("NFe 11001 adicionado ao lote.")) << linhas.join('\n').toStdString();
        EXPECT_TRUE(linhas.contains("NFe: 11001 : Autorizado o uso da NF-e")) << linhas.join('\n').toStdString();
        EXPECT_EQ(corDaLinha(*f.RichProgresso, "NFe: 11001"), ui::toQColor(ui::clGreen));
        EXPECT_EQ(corDaLinha(*f.RichProgresso, "NFe: 11002 : Código 209"), ui::toQColor(ui::clRed));
    });
    EXPECT_EQ(pedidos("POST", "nfe/envia"), 1);
    ASSERT_EQ(servidor.lotesRecebidos().size(), 1);
    // The lot number is made by the client, so it is read from what the server received and then
    // used to check both the head of the posted file and the filter of the consultation. If the
    // two carried different numbers, the replies would be asked for a lot that was not sent.
    const QString numero = servidor.lotesRecebidos().front();
    EXPECT_EQ(servidor.lote(numero), (QStringList{chave(996001), chave(996002), chave(996003)}));
    QString arquivo, filtro;
    for (const auto& r : servidor.requisicoes()) {
        if (r.caminho.endsWith("/nfe/envia")) arquivo = r.campo("arquivo");
        if (r.caminho.endsWith("/nfe/consulta")) filtro = r.parametro("Filtro");
    }
    EXPECT_TRUE(arquivo.startsWith("NumLote=" + numero + "\r\nFormato=tx2\r\nINCLUIR\r\n")) << arquivo.left(80).toStdString();
    // An ordinary lot must not carry this flag. It belongs to the second, single send of a pending
    // EPEC note, which has its own test.
    EXPECT_FALSE(arquivo.contains("ignorarmodo"));
    EXPECT_EQ(filtro, "lote=" + numero);
    EXPECT_EQ(pedidos("GET", "nfe/consulta"), 1);
    // Authorised with its protocol, date and the reply's XML (no request for it).
    EXPECT_EQ(coluna(996001, "SITUACAO"), "A");
    EXPECT_EQ(coluna(996001, "NUMERO_PROTOCOLO"), "135240000996001");
    EXPECT_EQ(coluna(996001, "ARQUIVO_NFE"), xml);
    EXPECT_EQ(pedidos("GET", "nfe/xml"), 0);
    // Rejected: discarded on the server and back in typing.
    EXPECT_EQ(coluna(996002, "SITUACAO"), "D");
    EXPECT_EQ(pedidos("POST", "nfe/descarta"), 1);
    // No reply came for this note, so it stays in processing and keeps the text that was sent. It
    // must not fall back to typing: the server has the note, and sending it again from there could
    // duplicate it.
    EXPECT_EQ(coluna(996003, "SITUACAO"), "P");
    EXPECT_FALSE(coluna(996003, "ARQUIVO_TX2").isEmpty());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// After a post whose outcome could not be read the note is left at "P", with no protocol and no
// XML invented for it. The second half shows the way out: the resolve asks for the note by its key
// and records the answer, without posting the note again.
TEST_F(ServidorForm, ALostReplyLeavesTheNoteInProcessingAndTheResolveEndsItWithoutASecondSend)
{
    notasEnvio();
    noServidor({996001}, [&](TF_eDoc& f) {
        // The last field makes the server drop the connection instead of answering. The reply is
        // scripted for the consultation and not for the post, so the lot does reach the server and
        // just the news of its result is lost.
        servidor.proxima("GET", "/ManagerAPIWeb/nfe/consulta", Resposta{200, {}, "text/html", 0, true});
        ui::run([&] { f.btnEnviaClick(f.btnEnvia); });
        EXPECT_EQ(coluna(996001, "SITUACAO"), "P");
        EXPECT_EQ(corDaLinha(*f.RichProgresso, "Processando retorno..."), ui::toQColor(ui::clBlack));
        // The failure is told once, in red.
        const QStringList falhas = f.RichProgresso->Lines().filter("Falha na comunicação com o Manager e-Doc");
        EXPECT_EQ(falhas.size(), 1) << f.RichProgresso->Lines().join('\n').toStdString();
        EXPECT_EQ(corDaLinha(*f.RichProgresso, "Falha na comunicação com o Manager e-Doc"), ui::toQColor(ui::clRed));
        EXPECT_FALSE(f.RichProgresso->Lines().filter("NFe: 11001").size() > 0);
    });
    EXPECT_EQ(coluna(996001, "SITUACAO"), "P");
    EXPECT_TRUE(coluna(996001, "NUMERO_PROTOCOLO").isEmpty());
    EXPECT_TRUE(coluna(996001, "ARQUIVO_NFE").isEmpty());
    ASSERT_EQ(servidor.lotesRecebidos().size(), 1);

    // The server authorised it meanwhile: the resolve asks, writes and fetches the XML.
    servidor.documento(chave(996001), linhaServidor(996001, "100", "Autorizado o uso da NF-e", "AUTORIZADA",
                                                    "<![CDATA[<nfeProc><NFe/></nfeProc>]]>"));
    // The form is opened anew for the resolve. The list of received lots runs on across openings,
    // so it must still be 1, while pedidos() counts from this opening, so the first send is no
    // longer in it and the expected number of posts is 0.
    noServidor({996001}, [&](TF_eDoc& f) {
        ui::run([&] { f.btnResolveClick(f.btnResolve); });
        EXPECT_TRUE(f.RichProgresso->Lines().contains("NFe: 11001 : Autorizado o uso da NF-e"))
            << f.RichProgresso->Lines().join('\n').toStdString();
    });
    EXPECT_EQ(servidor.lotesRecebidos().size(), 1);
    EXPECT_EQ(pedidos("POST", "nfe/envia"), 0);
    EXPECT_EQ(pedidos("POST", "nfe/resolve"), 0);
    EXPECT_EQ(coluna(996001, "SITUACAO"), "A");
    EXPECT_EQ(coluna(996001, "NUMERO_PROTOCOLO"), "135240000996001");
    EXPECT_EQ(coluna(996001, "ARQUIVO_NFE"), "<nfeProc><NFe/></nfeProc>");
    // Here the XML is asked for separately, unlike in the lot, whose consultation already supplies
    // it. The stored text must still be the document alone, without the CDATA wrapper.
    EXPECT_EQ(pedidos("GET", "nfe/xml"), 1);
}

// The table separates answers that settle a note from answers that leave its state open. A reply
// in which the server states its refusal puts the note back at "D"; an HTTP error, a dropped
// connection or a paused service keeps it at "P", because giving it up could lead to a second send
// of a note already authorised.
TEST_F(ServidorForm, APendingNoteIsResolvedOnTheServerAndOnlyADefiniteRefusalPutsItBackInTyping)
{
    notasEnvio();
    // Server exceptions arrive with HTTP status 200 and are recognised by their text, so most rows
    // differ in the body alone. The status counts only in the row that answers 500.
    const auto texto = [](const char* t) { return Resposta{200, QByteArray(t)}; };
    // situacao is the note's state after the resolve and descartes the number of discard posts
    // expected. Among the rows ending at "D", just the plain refusal discards the note on the
    // server; an unknown note and an expired certificate return to typing without that request.
    const struct {
        const char* caso;
        const char* palavra;   // the situation the first consultation reports
        Resposta resolve;
        const char* situacao;
        int descartes;
        const char* vermelha;  // a red line holding this text
    } casos[] = {
        {"resolved", "RECEBIDA", texto("OK"), "A", 0, nullptr},
        // A consultation that reports no situation did not settle the note.
        {"no situation reported, resolved", "", texto("OK"), "A", 0, nullptr},
        {"unknown to the server", "RECEBIDA", texto("EXCEPTION|EspdManNFeHandleNotFoundException|Nota nao encontrada"), "D", 0,
         "Nota nao encontrada"},
        {"expired certificate", "RECEBIDA", texto("EXCEPTION|EspdManException|Certificado vencido em 01/03/2024"), "D", 0,
         "Certificado vencido em 01/03/2024"},
        {"refused", "RECEBIDA", texto("exception|EspdManException|Falha ao resolver"), "D", 1, "Falha ao resolver"},
        // The outcome is unknown: the note may be authorised already, so nothing is given up.
        {"the server fails", "RECEBIDA", Resposta{500, "Internal Server Error"}, "P", 0, "erro HTTP 500"},
        {"the connection drops", "RECEBIDA", Resposta{200, {}, "text/html", 0, true}, "P", 0, "continua em processamento"},
        {"a paused service", "RECEBIDA", texto("EXCEPTION|EspdManException|Servico Paralisado Momentaneamente"), "P", 0,
         "Servico Paralisado Momentaneamente"},
    };
    for (const auto& c : casos) {
        // The former case may have ended at "A" or "D", and the resolve is for notes in
        // processing, so the row is put back to "P" each time. The stored XML is cleared along
        // with it.
        exec("UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = 'P', FORMA_EMISSAO = 1, ARQUIVO_NFE = NULL WHERE ID_NOTA_FISCAL = 996001");
        servidor.limpaRoteiro();
        // This is the standing answer, given once the scripted ones are used up. In the "resolved"
        // row the first consultation says RECEBIDA, the resolve answers OK, and the next
        // consultation finds AUTORIZADA, which brings the note to "A". In the rows that stay at
        // "P" the server holds the same authorised document, yet the note must not move on a
        // resolve that failed.
        servidor.documento(chave(996001), linhaServidor(996001, "100", "Autorizado o uso da NF-e", "AUTORIZADA"));
        noServidor({996001}, [&](TF_eDoc& f) {
            // Still pending when first asked; authorised once resolved.
            servidor.proxima("GET", "/ManagerAPIWeb/nfe/consulta",
                             Resposta{200, linhaServidor(996001, "103", "Lote recebido", c.palavra).toUtf8()});
            servidor.proxima("POST", "/ManagerAPIWeb/nfe/resolve", c.resolve);
            ui::run([&] { f.btnResolveClick(f.btnResolve); });
            if (c.vermelha) {
                EXPECT_EQ(corDaLinha(*f.RichProgresso, QString::fromUtf8(c.vermelha)), ui::toQColor(ui::clRed))
                    << c.caso << "\n" << f.RichProgresso->Lines().join('\n').toStdString();
            }
        });
        EXPECT_EQ(coluna(996001, "SITUACAO"), c.situacao) << c.caso;
        EXPECT_EQ(pedidos("POST", "nfe/resolve"), 1) << c.caso;
        EXPECT_EQ(pedidos("POST", "nfe/descarta"), c.descartes) << c.caso;
        for (const auto& r : servidor.requisicoes())
            if (r.caminho.endsWith("/nfe/resolve")) EXPECT_EQ(r.campo("chaveNota"), chave(996001)) << c.caso;
    }
}

// Two refusals at different moments of the send. The first comes before anything is written, so
// the note must still be at "D" with nothing posted. The second comes as the reply to the post,
// when the note has already been moved to "P", and it must stay there.
TEST_F(ServidorForm, AServerExceptionOrItsOwnNumberingIsNeverWrittenAsSuccess)
{
    notasEnvio();
    // The server numbers NF-e itself: refused before any note changes.
    noServidor({996001}, [&](TF_eDoc& f) {
        // Scripted inside the callback because the form also reads the mode while it is being
        // shown. Queued earlier, this single reply would be used up by that read and the send
        // would get the normal answer.
        servidor.proxima("GET", "/ManagerAPIWeb/nfe/modo", Resposta{200, "Modo=Normal\r\nNumeroAutomatico=1"});
        ui::run([&] { f.btnEnviaClick(f.btnEnvia); });
        EXPECT_EQ(corDaLinha(*f.RichProgresso, "O ducumento NF-e está com numeração"), ui::toQColor(ui::clRed));
    });
    EXPECT_EQ(coluna(996001, "SITUACAO"), "D");
    EXPECT_EQ(pedidos("POST", "nfe/envia"), 0);
    // The lot refused with an exception in small letters: the notes stay in processing.
    servidor.documento(chave(996001), linhaServidor(996001, "100", "Autorizado o uso da NF-e", "AUTORIZADA"));
    noServidor({996001}, [&](TF_eDoc& f) {
        // The body starts with "exception" in small letters, so the recognition has to ignore
        // case; otherwise the text would pass for a successful post. The document on the server is
        // authorised, and with no consultation allowed after the refusal that state must not be
        // picked up.
        servidor.proxima("POST", "/ManagerAPIWeb/nfe/envia", Resposta{200, "exception|EspdManException|Certificado invalido"});
        ui::run([&] { f.btnEnviaClick(f.btnEnvia); });
        EXPECT_EQ(corDaLinha(*f.RichProgresso, "Certificado invalido"), ui::toQColor(ui::clRed));
    });
    EXPECT_EQ(coluna(996001, "SITUACAO"), "P");
    EXPECT_TRUE(coluna(996001, "NUMERO_PROTOCOLO").isEmpty());
    EXPECT_EQ(pedidos("GET", "nfe/consulta"), 0);
}

// The sequence is send, rejection, discard, and one more send with ignorarmodo=true. The server
// rejects the second one too, and there the sending must stop: two posts and one discard in total,
// with the note left at "P" in its EPEC form of emission.
TEST_F(ServidorForm, APendingEpecNoteIsDiscardedAndSentOnceMoreAlone)
{
    notasEnvio();
    // The character at index 34 of the key and FORMA_EMISSAO are both set to 4 so that key and row
    // agree. The document is then registered on the server under the changed key; under the
    // original one the consultation would not find it.
    QString epec = chave(996001);
    epec[34] = QLatin1Char('4');
    exec("UPDATE NORVA_NFE.NOTA_FISCAL SET CHAVE_ACESSO = :1, FORMA_EMISSAO = 4 WHERE ID_NOTA_FISCAL = 996001",
         {data::Value(epec)});
    // Rejected while in EPEC: pending, whatever the motive, every time it is asked.
    servidor.documento(epec, linhaServidor(996001, "468", "Rejeicao: EPEC ainda nao compartilhado", "REJEITADA"));
    noServidor({996001}, [&](TF_eDoc& f) {
        ui::run([&] { f.btnEnviaClick(f.btnEnvia); });
        EXPECT_TRUE(f.RichProgresso->Lines().contains("Envio NFe...")) << f.RichProgresso->Lines().join('\n').toStdString();
    });
    ASSERT_EQ(servidor.lotesRecebidos().size(), 2);
    EXPECT_EQ(pedidos("POST", "nfe/envia"), 2);
    EXPECT_EQ(pedidos("POST", "nfe/descarta"), 1);
    QStringList arquivos;
    for (const auto& r : servidor.requisicoes())
        if (r.caminho.endsWith("/nfe/envia")) arquivos << r.campo("arquivo");
    ASSERT_EQ(arquivos.size(), 2);
    EXPECT_FALSE(arquivos[0].contains("ignorarmodo=true"));
    // The flag has to come after the final SALVAR of the file, and only in the second post.
    // Checking the ending rather than mere presence also fixes that position.
    EXPECT_TRUE(arquivos[1].endsWith("SALVAR\r\nignorarmodo=true")) << arquivos[1].right(40).toStdString();
    EXPECT_EQ(coluna(996001, "SITUACAO"), "P");
    EXPECT_EQ(coluna(996001, "FORMA_EMISSAO"), "4");
}

// The EPEC watch of the server form: the notes left in EPEC counted on show, the timer at the
// company's interval, and the dialog's notes resolved on the server.
TEST_F(ServidorForm, TheEpecWatchCountsTheNotesLeftInEpecAndItsDialogResolvesThemOnTheServer)
{
    // The note is turned into one left in EPEC and still in processing, while the server already
    // has it authorised. The watch must count it on show, and resolving it from the dialog must
    // lower the count without sending the note again.
    notasEnvio();
    QString epec = chave(996001);
    epec[34] = QLatin1Char('4');
    exec("UPDATE NORVA_NFE.NOTA_FISCAL SET CHAVE_ACESSO = :1, FORMA_EMISSAO = 4, SITUACAO = 'P' "
         "WHERE ID_NOTA_FISCAL = 996001",
         {data::Value(epec)});
    // The interval is given in minutes and the timer runs in milliseconds: 5 becomes 5 * 60000 =
    // 300000, which is compared with the timer further down.
    exec("UPDATE NORVA_NFE.PARAMETROS SET ATIVA_CONTROLE_EPEC = 1, CONTROLE_EPEC_INTERVALO = 5 WHERE CODIGO_EMPRESA = 1");
    servidor.documento(epec, linhaServidor(996001, "100", "Autorizado o uso da NF-e", "AUTORIZADA"));
    // The count is taken independently of the form with the same conditions the panel is expected
    // to follow: characters 21 and 22 of the key equal to "55", in processing, form of emission 4,
    // company 1. If the rule of the watch changes, this query has to change with it.
    const auto pendentes = [this] {
        return int(number("SELECT COUNT(*) FROM NORVA_NFE.NOTA_FISCAL WHERE SUBSTR(CHAVE_ACESSO, 21, 2) = '55' "
                          "AND SITUACAO = 'P' AND FORMA_EMISSAO = '4' AND CODIGO_EMPRESA = 1"));
    };
    const auto texto = [](int n) {
        return QStringLiteral("Documentos em Contingência não Autorizados: %1 (Transmitir)").arg(n).toStdString();
    };
    // Other rows of the test database may meet the conditions too, so the tests compare with a
    // starting count and not with a fixed 1. The assertion makes sure that the prepared note is
    // among those counted.
    const int antes = pendentes();
    ASSERT_GE(antes, 1);
    bool listada = false;
    // The form is opened for another note than the one in EPEC. The count and the dialog therefore
    // have to come from the company's notes and not from the selection the form was opened with.
    noServidor({996002}, [&](TF_eDoc& f) {
        EXPECT_TRUE(f.pnlAlerta->isVisibleTo(&f));
        EXPECT_EQ(f.lblTextoDocumentosPendentes->text().toStdString(), texto(antes));
        EXPECT_TRUE(f.TimerStandBy->Enabled());
        EXPECT_EQ(f.TimerStandBy->Interval(), 5 * 60000);
        dialogs.OnModal("F_eDocContingenciaEPEC", [&](ui::Form& d) {
            auto* e = static_cast<edoc_control::TF_eDocContingenciaEPEC*>(&d);
            listada = e->Q_Nota.Locate("ID_NOTA_FISCAL", {data::Value(996001)});
            // If the note is not in the list the query stands on some other row, and marking that
            // one would resolve the wrong note. The handler leaves, and the check of listada after
            // the form has closed reports it.
            if (!listada) return;
            e->Q_Nota.Edit();
            e->Q_Nota.FieldByName("SEL").SetAsInteger(1);
            // The mark has to be posted before B_Grava is clicked, so that the row is out of edit
            // mode when the dialog goes through the marked notes.
            e->Q_Nota.Post();
            ui::run([&] { e->B_Grava->Click(); });
        });
        f.btnContingencia->Click();
        // Authorised on the server: one fewer to count.
        EXPECT_EQ(f.lblTextoDocumentosPendentes->text().toStdString(), texto(antes - 1));
        // The panel shows itself only while something is pending. With a starting count of 1 the
        // text goes to 0 and the panel must hide; with 3 it goes to 2 and the panel must stay.
        EXPECT_EQ(f.pnlAlerta->isVisibleTo(&f), antes > 1);
    });
    EXPECT_TRUE(listada);
    EXPECT_EQ(coluna(996001, "SITUACAO"), "A");
    EXPECT_GE(pedidos("GET", "nfe/consulta"), 1);
    EXPECT_EQ(pedidos("POST", "nfe/envia"), 0);
}

TEST_F(ServidorForm, TheRomaneioEntryLogsInOnceItsListIsOpenAndSendsItsNoteThroughTheServer)
{
    // Company 3's seeded romaneio, with a server of its own login.
    QString cnpj3 = scalar("SELECT CGC FROM NORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 3").toString();
    // The company table may hold the number with punctuation, while the server's login is built
    // from digits alone. Left in, the dots and slash would make the login differ from the one the
    // form sends.
    cnpj3.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    const fakes::manager::Login login3{cnpj3, QStringLiteral("DEMO"), QStringLiteral("norva"), senha};
    // A second server with its own login keeps the two companies apart. The fixture's server must
    // end with no request at all, which shows that the entry for company 3 used the settings of
    // company 3 throughout.
    FakeManagerServer servidor3(login3);
    exec("UPDATE NORVA_NFE.PARAMETROS SET EDOC_HOST = 'http://127.0.0.1', EDOC_PORTA = :1, EDOC_GRUPO = 'DEMO', "
         "EDOC_USUARIO = 'norva', EDOC_SENHA = :2, EDOC_DELIMITADOR = '|' WHERE CODIGO_EMPRESA = 3",
         {data::Value(servidor3.porta()), data::Value(senha)});
    exec("UPDATE NORVA_VEN.PARAMETROS SET UTILIZA_NFE = 1 WHERE CODIGO_EMPRESA = 3");
    servidor3.documento(chave(erp::kManagerNotaDigitacao),
                        linhaServidor(erp::kManagerNotaDigitacao, "100", "Autorizado o uso da NF-e", "AUTORIZADA"));
    // The entry takes its romaneio from the list kept under key 14, which is shared state outside
    // the form. It is emptied first so that a romaneio left by an earlier test is not opened along
    // with this one.
    U_NORVA::LimpaClausulaIn(14);
    U_NORVA::InsereClausulaIn(14, double(erp::kManagerRomaneio));
    // A manifest of a former entry, of a company without a server, still under its key: the
    // entry arranging its pages opens no MD-Fe list and logs in for no other company.
    const double manifesto = number("SELECT MIN(ID_MDFE) FROM NORVA_FIS.MDFE");
    ASSERT_GT(manifesto, 0);
    exec("UPDATE NORVA_FIS.MDFE SET CODIGO_EMPRESA = 2 WHERE ID_MDFE = :1", {data::Value(manifesto)});
    exec("UPDATE NORVA_NFE.PARAMETROS SET EDOC_HOST = NULL WHERE CODIGO_EMPRESA = 2");
    U_NORVA::LimpaClausulaIn(16);
    U_NORVA::InsereClausulaIn(16, manifesto);
    std::shared_ptr<edoc_control::IImplementsEdoc> g = edoc_control::CriarGerenciadorEdoc(0, 3);
    auto* form = dynamic_cast<TF_eDoc*>(g.get());
    ASSERT_NE(form, nullptr);
    bool mostrado = false;
    dialogs.OnModal("F_eDoc", [&](ui::Form&) {
        mostrado = true;
        // Showing the romaneio tab before its list was open asked nothing and showed no box.
        EXPECT_TRUE(dialogs.Texts().filter("Ocorreu um erro ao configurar").isEmpty()) << dialogs.Texts().join('\n').toStdString();
        EXPECT_EQ(form->IdHTTP1.Cookie(), fakes::manager::cookieEnviado(login3));
        EXPECT_FALSE(form->FSemControle);
        data::Query& q = form->Q_Romaneio;
        // SEL is written on every row and not just on the wanted one, since the list may open with
        // notes already marked. The comparison yields 1 for the note in typing and 0 for the
        // others, so the note in processing is left out of the send and must still be at "P" at
        // the end.
        for (q.First(); !q.Eof(); q.Next()) {
            q.Edit();
            q.FieldByName("SEL").SetAsInteger(q.FieldByName("ID_NOTA_FISCAL").AsInteger() == erp::kManagerNotaDigitacao);
            q.Post();
        }
        ui::run([&] { form->btnEnviaClick(form->btnEnvia); });
        EXPECT_TRUE(form->RichProgresso->Lines().contains("NFe: 10801 : Autorizado o uso da NF-e"))
            << form->RichProgresso->Lines().join('\n').toStdString();
    });
    g->gerenciarRomaneio();
    EXPECT_TRUE(mostrado);
    EXPECT_EQ(coluna(erp::kManagerNotaDigitacao, "SITUACAO"), "A");
    EXPECT_EQ(coluna(erp::kManagerNotaProcessamento, "SITUACAO"), "P");
    for (const auto& r : servidor3.requisicoes()) EXPECT_EQ(r.cookie, fakes::manager::cookieLogin(login3)) << r.alvo.toStdString();
    EXPECT_TRUE(servidor.requisicoes().empty());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// The document-server manager hands a cancelled note to Supplier Pay as the in-process one
// does: after the server cancelled it, before the server's answer is written.
TEST_F(ServidorForm, ACancelledNoteHasItsSupplierPayInvoicingCancelled)
{
    // The order carrying the transaction code is reached through links: the fiscal note points to
    // the exit note by SEQUENCIAL_NOTA_SAIDA, and the exit note points to the order by
    // SEQUENCIAL_PEDIDO. With any of these rows missing there would be no code to cancel with, and
    // the history would stay without its row.
    notasEnvio();
    exec("INSERT INTO NORVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, SUPPLIER_CODIGO_TRANSACAO) "
         "VALUES (70002, 70002, 1, 9301, 'SP-70002')");
    exec("INSERT INTO NORVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, ID_NOTA_FISCAL, SEQUENCIAL_PEDIDO) "
         "VALUES (996001, 1, 996001, 996001, 70002)");
    exec("UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = 'A', NUMERO_PROTOCOLO = '135240000996001', SEQUENCIAL_NOTA_SAIDA = 996001 "
         "WHERE ID_NOTA_FISCAL = 996001");
    servidor.documento(chave(996001), linhaServidor(996001, "100", "Autorizado o uso da NF-e", "AUTORIZADA"));
    QStringList linhas;
    noServidor({996001}, [&](TF_eDoc& f) {
        // The answer is queued and the dialog's handler registered before the button handler runs,
        // because the question and the dialog both appear inside that one call. Neither could be
        // supplied afterwards.
        dialogs.Answer(ui::mrYes);   // "Deseja realmente Cancelar esta(s) NFe(s)?"
        dialogs.OnModal("F_eDocCancelamento", [&](ui::Form& d) {
            auto& dialogo = static_cast<edoc_control::TF_eDocCancelamento&>(d);
            dialogo.MemoJustificativaCancelamento->setPlainText(QStringLiteral("Pedido refeito pelo cliente"));
            dialogo.B_Sair->Click();
        });
        ui::run([&] { f.btnCancelaClick(f.btnCancela); });
        linhas = f.RichProgresso->Lines();
    });
    EXPECT_EQ(coluna(996001, "SITUACAO"), "C") << linhas.join('\n').toStdString();
    // The order of events is read from the positions in the progress box: the request at i, its
    // result right after it at i + 1, and the server's answer somewhere later. The assertion on i
    // stops the test if the first line is absent, since the other positions are measured from it.
    const int i = int(linhas.indexOf("Supplier Pay - Solicitando Cancelamento ..."));
    ASSERT_GE(i, 0) << linhas.join('\n').toStdString();
    EXPECT_EQ(linhas.value(i + 1), "Supplier Pay - Cancelamento Ok");
    int resposta = -1;
    // The loop stops at the first matching line. Without a match resposta stays -1, which cannot
    // be greater than i + 1, so a missing answer fails the same check as one written too early.
    for (int j = 0; j < linhas.size() && resposta < 0; ++j)
        if (linhas[j].contains("Evento registrado e vinculado a NF-e")) resposta = j;
    EXPECT_GT(resposta, i + 1) << linhas.join('\n').toStdString();
    EXPECT_EQ(scalar("SELECT OPERACAO || ':' || SUPPLIER_CODIGO_TRANSACAO FROM NORVA_VEN.SUPPLIER_PAY_HISTORICO").toString(),
              "C:SP-70002");
    EXPECT_FALSE(coluna(996001, "SUPPLIER_PAY_DATA_CANCELADA").isEmpty());
}

// What the database keeps must follow from what is known about the server's note. A confirmed
// cancellation gives "C" and one booking; a refusal or a closed dialog leaves "A"; an unknown
// outcome, or a failure to record it, gives "P" without a booking, and the note waits for the
// resolve.
TEST_F(ServidorForm, ACancellationIsCommittedOnlyWhenTheServerReportsTheNoteCancelled)
{
    notasEnvio();
    // Holds characters that mean something in a form post, together with a non-ASCII letter and a
    // line break. A value sent without encoding would be cut at the "&" or split at the "=", and
    // the comparison with what the server received would fail.
    const QString justificativa = QStringLiteral("Pedido & preço=errado\nrefeito");
    const struct {
        const char* caso;
        // Runs inside the callback, once the form is open, and so after the requests made on
        // opening. A scripted consultation reply is thereby kept for the cancellation.
        std::function<void()> prepara;   // after the note is authorised on both sides
        const char* situacao;            // the note's afterwards
        int reservas;                    // the invoice packages' bookings kept
        bool caixaErro;                  // "Ocorreu um erro durante o cancelamento da NFe."
        const char* linha;               // a line of the progress box
        ui::Color cor;                   // its colour
        bool replicou;                   // the note was written in replication mode
        bool confirma = true;            // OK in the dialog (false: "&Sair")
    } casos[] = {
        {"cancelled", [] {}, "C", 1, false, "Evento registrado e vinculado a NF-e", ui::clGreen, true},
        // A refusal is red: the note is still authorised.
        {"refused: the server still has it authorised",
         [&] { servidor.proxima("POST", "/ManagerAPIWeb/nfe/cancela", Resposta{200, "|573|Rejeicao: Duplicidade de evento"}); },
         "A", 0, false, "Rejeicao: Duplicidade de evento", ui::clRed, false},
        {"an exception reply",
         [&] { servidor.proxima("POST", "/ManagerAPIWeb/nfe/cancela", Resposta{200, "Exception|EspdManException|Sem conexao com a SEFAZ"}); },
         "A", 0, true, "Sem conexao com a SEFAZ", ui::clRed, false},
        // The outcome is unknown: the note waits in processing for the resolve, nothing booked.
        {"the reply is lost",
         [&] { servidor.proxima("POST", "/ManagerAPIWeb/nfe/cancela", Resposta{200, {}, "text/html", 0, true}); }, "P", 0,
         true, TF_eDoc_Gerenciador::MsgCancelamentoPendente, ui::clRed, false},
        {"the consultation after it fails",
         [&] { servidor.proxima("GET", "/ManagerAPIWeb/nfe/consulta", Resposta{500, "Internal Server Error"}); }, "P", 0, true,
         TF_eDoc_Gerenciador::MsgCancelamentoPendente, ui::clRed, false},
        // Last: the column stays dropped. The booking goes with the mark that failed: the
        // resolve books the note once, when it marks it.
        {"the recording fails after the server cancelled",
         [&] { exec("ALTER TABLE NORVA_NFE.NOTA_FISCAL DROP COLUMN XML_CANCELAMENTO"); }, "P", 0, true, "xml_cancelamento",
         ui::clRed, true},
        {"the dialog left", [] {}, "A", 0, false, nullptr, ui::clBlack, false, false},
    };
    for (const auto& c : casos) {
        // Bookings and cancellation data left by an earlier case would falsify this one: the count
        // of reservas covers the whole table for this note, and the "cancelled" row comes first
        // and leaves one booking behind.
        exec("DELETE FROM NORVA_NFE.NOTA_FISCAL_CANCELAMENTO");
        exec("UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = 'A', NUMERO_PROTOCOLO = '135240000996001', "
             "NUMERO_PROTOCOLO_CANCELAMENTO = NULL, DATA_CANCELAMENTO = NULL WHERE ID_NOTA_FISCAL = 996001");
        servidor.limpaRoteiro();
        servidor.documento(chave(996001), linhaServidor(996001, "100", "Autorizado o uso da NF-e", "AUTORIZADA"));
        dialogs.Clear();
        // The log of replication calls grows through the whole loop. Its length is noted here and
        // only the tail is compared later: the first case adds "enable" and "disable", and the
        // next one, which writes nothing in that mode, must add none to them.
        const std::size_t replicacao = erp::chamadasReplicacao(*conn).size();
        noServidor({996001}, [&](TF_eDoc& f) {
            c.prepara();
            dialogs.Answer(ui::mrYes);   // "Deseja realmente Cancelar esta(s) NFe(s)?"
            dialogs.OnModal("F_eDocCancelamento", [&](ui::Form& d) {
                auto& dialogo = static_cast<edoc_control::TF_eDocCancelamento&>(d);
                dialogo.MemoJustificativaCancelamento->setPlainText(justificativa);
                // Mind the names: B_Sair is the button that confirms the dialog, while
                // btnSairClick is the way out without cancelling. Swapping them would turn the
                // "dialog left" case into a real cancellation.
                if (c.confirma) dialogo.B_Sair->Click();
                else dialogo.btnSairClick(nullptr);
            });
            ui::run([&] { f.btnCancelaClick(f.btnCancela); });
            if (c.linha) {
                EXPECT_FALSE(f.RichProgresso->Lines().filter(QString::fromUtf8(c.linha)).isEmpty())
                    << c.caso << "\n" << f.RichProgresso->Lines().join('\n').toStdString();
                EXPECT_EQ(corDaLinha(*f.RichProgresso, QString::fromUtf8(c.linha)), ui::toQColor(c.cor)) << c.caso;
            }
            // The button is off while the cancellation runs and must be usable again after each
            // outcome, failures included, or the user could not try again without reopening the
            // form.
            EXPECT_TRUE(f.btnCancela->isEnabled()) << c.caso;
        });
        EXPECT_EQ(coluna(996001, "SITUACAO"), c.situacao) << c.caso;
        EXPECT_EQ(int(number("SELECT COUNT(*) FROM NORVA_NFE.NOTA_FISCAL_CANCELAMENTO WHERE ID_NOTA_FISCAL = 996001")),
                  c.reservas) << c.caso;
        EXPECT_EQ(!dialogs.Texts().filter("Ocorreu um erro durante o cancelamento da NFe.").isEmpty(), c.caixaErro)
            << c.caso << dialogs.Texts().join('\n').toStdString();
        // Exactly one post per confirmed dialog, also when the reply was lost: the cancellation is
        // not repeated on its own. For the dialog that was left the count is zero, and the loop
        // over the requests below then has nothing to check.
        EXPECT_EQ(pedidos("POST", "nfe/cancela"), c.confirma ? 1 : 0) << c.caso;
        // The replication mode is switched off again on every path that switched it on.
        const std::vector<std::string> chamadas = erp::chamadasReplicacao(*conn);
        const std::vector<std::string> novas(chamadas.begin() + std::ptrdiff_t(replicacao), chamadas.end());
        const std::vector<std::string> esperadas =
            c.replicou ? std::vector<std::string>{"enable", "disable"} : std::vector<std::string>{};
        EXPECT_EQ(novas, esperadas) << c.caso;
        EXPECT_FALSE(erp::modoReplicacao(*conn)) << c.caso;
        // These columns are read just for the successful case. This also matters for the reading
        // itself, since one later case drops XML_CANCELAMENTO from the table and a query naming it
        // would fail from then on.
        if (std::string(c.situacao) == "C") {
            EXPECT_FALSE(coluna(996001, "NUMERO_PROTOCOLO_CANCELAMENTO").isEmpty());
            EXPECT_TRUE(coluna(996001, "XML_CANCELAMENTO").startsWith("<procCancNFe")) << coluna(996001, "XML_CANCELAMENTO").toStdString();
            EXPECT_TRUE(coluna(996001, "XML_CANCELAMENTO").endsWith("</procCancNFe>"));
            EXPECT_FALSE(coluna(996001, "DATA_CANCELAMENTO").isEmpty());
        }
        for (const auto& r : servidor.requisicoes()) {
            if (!r.caminho.endsWith("/nfe/cancela")) continue;
            EXPECT_EQ(r.campo("ChaveNota"), chave(996001)) << c.caso;
            // The justification reaches the server whole, its "&", "=" and line break included.
            EXPECT_EQ(r.campo("Justificativa"), justificativa) << c.caso;
            EXPECT_EQ(r.campo("CNPJ"), cnpjEmpresa()) << c.caso;
            EXPECT_EQ(r.campo("Grupo"), "GRUPO 1") << c.caso;
        }
    }
}

// A booking must be made neither too early nor twice. While the reply is lost the note waits at
// "P" with none; the resolve that finds it cancelled makes the booking, and a further resolve must
// leave the count at 1.
TEST_F(ServidorForm, ACancellationWhoseReplyWasLostIsBookedOnceByTheResolveThatFindsItCancelled)
{
    notasEnvio();
    exec("UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = 'A', NUMERO_PROTOCOLO = '135240000996001' WHERE ID_NOTA_FISCAL = 996001");
    servidor.documento(chave(996001), linhaServidor(996001, "100", "Autorizado o uso da NF-e", "AUTORIZADA"));
    noServidor({996001}, [&](TF_eDoc& f) {
        servidor.proxima("POST", "/ManagerAPIWeb/nfe/cancela", Resposta{200, {}, "text/html", 0, true});
        dialogs.Answer(ui::mrYes);   // "Deseja realmente Cancelar esta(s) NFe(s)?"
        dialogs.OnModal("F_eDocCancelamento", [&](ui::Form& d) {
            auto& dialogo = static_cast<edoc_control::TF_eDocCancelamento&>(d);
            dialogo.MemoJustificativaCancelamento->setPlainText(QStringLiteral("Pedido refeito pelo cliente"));
            dialogo.B_Sair->Click();
        });
        ui::run([&] { f.btnCancelaClick(f.btnCancela); });
    });
    ASSERT_EQ(coluna(996001, "SITUACAO"), "P");
    EXPECT_EQ(int(number("SELECT COUNT(*) FROM NORVA_NFE.NOTA_FISCAL_CANCELAMENTO WHERE ID_NOTA_FISCAL = 996001")), 0);

    // The server did cancel it.
    QStringList cancelada = linhaServidor(996001, "101", "Cancelamento de NF-e homologado", "CANCELADA").split('|');
    cancelada[7] = QStringLiteral("06/03/2024 09:10:11");
    cancelada[11] = QStringLiteral("135240000777001");
    servidor.documento(chave(996001), cancelada.join('|'));
    // The second round is the point of the loop. After the first the note is at "C", so resolving
    // again must find nothing to record; a booking made on each pass would bring the count to 2.
    for (int vez = 0; vez < 2; ++vez)
        noServidor({996001}, [&](TF_eDoc& f) { ui::run([&] { f.btnResolveClick(f.btnResolve); }); });
    EXPECT_EQ(coluna(996001, "SITUACAO"), "C");
    EXPECT_EQ(coluna(996001, "NUMERO_PROTOCOLO_CANCELAMENTO"), "135240000777001");
    EXPECT_EQ(int(number("SELECT COUNT(*) FROM NORVA_NFE.NOTA_FISCAL_CANCELAMENTO WHERE ID_NOTA_FISCAL = 996001")), 1);
}

// The state of the note and its XML are recorded independently. A failed fetch must not hold back
// the change to "A" or "C", and must not overwrite the stored document with an error text or with
// nothing. Only a real document replaces it, as the third row shows.
TEST_F(ServidorForm, AFailedOrEmptyXmlFetchNeverReplacesTheStoredXml)
{
    notasEnvio();
    const QString guardado = QStringLiteral("<nfeProc>guardado</nfeProc>");
    const QString cancelamentoGuardado = QStringLiteral("<procCancNFe>guardado</procCancNFe>");
    // The product name contains the word that marks a server exception. A search for it anywhere
    // in the text would throw a valid document away, so the recognition must not be triggered by
    // content inside the XML.
    const QString caixa = QStringLiteral("<nfeProc><NFe><xProd>CAIXA EXCEPTIONAL</xProd></NFe></nfeProc>");
    const struct {
        const char* caso;
        const char* palavra;   // the server's word for the note
        Resposta xml;          // its answer to the XML asked after the consultation
        const char* situacao;
        QString arquivo, cancelamento;   // ARQUIVO_NFE and XML_CANCELAMENTO afterwards
    } casos[] = {
        {"authorised, the XML answered with an exception", "AUTORIZADA", Resposta{200, "EXCEPTION|EspdManException|XML nao encontrado"},
         "A", guardado, cancelamentoGuardado},
        {"authorised, the XML answered empty", "AUTORIZADA", Resposta{200, ""}, "A", guardado, cancelamentoGuardado},
        {"authorised, a document that merely holds the word", "AUTORIZADA", Resposta{200, caixa.toUtf8()}, "A", caixa,
         cancelamentoGuardado},
        {"cancelled, the cancellation XML answered with an exception", "CANCELADA",
         Resposta{200, "EXCEPTION|EspdManException|XML nao encontrado"}, "C", guardado, cancelamentoGuardado},
        {"cancelled, the cancellation XML failing", "CANCELADA", Resposta{500, "Internal Server Error"}, "C", guardado,
         cancelamentoGuardado},
    };
    for (const auto& c : casos) {
        exec("DELETE FROM NORVA_NFE.NOTA_FISCAL_CANCELAMENTO");
        // Both XML columns are filled beforehand with recognisable texts. Starting from empty
        // columns, a fetch that wiped them could not be told from one that left them alone.
        exec("UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = 'P', ARQUIVO_NFE = :1, XML_CANCELAMENTO = :2 WHERE ID_NOTA_FISCAL = 996001",
             {data::Value(guardado), data::Value(cancelamentoGuardado)});
        // The first letter is enough to tell the two words of the table apart: CANCELADA or
        // AUTORIZADA. It selects the status code of the line, the replies to script and the number
        // of consultations expected.
        const bool cancelada = c.palavra[0] == 'C';
        const QString linha = linhaServidor(996001, cancelada ? "101" : "100", "Situacao da NF-e", c.palavra);
        servidor.limpaRoteiro();
        servidor.documento(chave(996001), linha);
        noServidor({996001}, [&](TF_eDoc& f) {
            if (cancelada) {
                // The consultation by key, then the cancellation XML by key.
                servidor.proxima("GET", "/ManagerAPIWeb/nfe/consulta", Resposta{200, linha.toUtf8()});
                // Scripted replies to the same address are taken in order. The first consultation
                // answers with the note's line and this one with the result for its cancellation
                // XML, which is why a cancelled note counts two consultations and an authorised
                // one a single consultation.
                servidor.proxima("GET", "/ManagerAPIWeb/nfe/consulta", c.xml);
            } else {
                servidor.proxima("GET", "/ManagerAPIWeb/nfe/xml", c.xml);
            }
            ui::run([&] { f.btnResolveClick(f.btnResolve); });
        });
        EXPECT_EQ(coluna(996001, "SITUACAO"), c.situacao) << c.caso;
        EXPECT_EQ(coluna(996001, "ARQUIVO_NFE"), c.arquivo) << c.caso;
        EXPECT_EQ(coluna(996001, "XML_CANCELAMENTO"), c.cancelamento) << c.caso;
        EXPECT_EQ(pedidos("GET", "nfe/consulta"), cancelada ? 2 : 1) << c.caso;
    }
}

// One button serves several pages, and the active page decides what it does: a warning for MD-Fe,
// and a dialog of type 1 for NFS-e or type 0 for NF-e. The typed range is followed as far as the
// post received by the server and the row recorded from its reply.
TEST_F(ServidorForm, VoidingOpensTheDialogOfThePageShownAndItsRangeReachesTheServer)
{
    notasEnvio();
    // The session's company, as the login leaves it: the dialog voids that company's numbers.
    erp::setSessionValue(*conn, "EMPRESA", data::Value(1.0));
    exec("UPDATE NORVA_VEN.PARAMETROS SET SERIE_NFSE = '9' WHERE CODIGO_EMPRESA = 1");
    // Starts at a value that neither page produces, so a dialog that did not open cannot pass for
    // the NF-e type, which is 0.
    double tipo = -1;
    int abertos = 0;
    QString serie;
    // One handler serves both openings. It captures serie by reference, so the value assigned just
    // before each click is the one typed, and abertos tells how many dialogs have opened so far,
    // including none for the MD-Fe page.
    dialogs.OnModal("F_Inutilizacao_eDoc", [&](ui::Form& fm) {
        ++abertos;
        tipo = edoc_control::TF_Inutilizacao_eDoc::tipoInutilizacao();
        auto& d = static_cast<edoc_control::TF_Inutilizacao_eDoc&>(fm);
        d.cmbOperacao->SetItemIndex(1);
        d.edtSerie->SetText(serie);
        d.edtFaixaInicial->SetText("3");
        d.edtFaixaFinal->SetText("4");
        d.edtMotivo->SetText("Numeracao pulada na emissao");
        // Queued before the click because the confirmation is asked while B_Grava is being
        // handled.
        dialogs.Answer(ui::mrYes);
        d.B_Grava->Click();
    });
    noServidor({996001}, [&](TF_eDoc& f) {
        // The tab has to be made visible before it is made active. The pages are hidden again
        // after use, so that the next step starts with the earlier one out of the way.
        auto mostra = [&](ui::TabSheet* t) {
            t->SetTabVisible(true);
            f.PageControl1->SetActivePage(t);
        };
        // The MD-Fe page: the warning alone.
        mostra(f.TabSheetMDFe);
        f.btnInutiliza->Click();
        EXPECT_EQ(abertos, 0);
        EXPECT_EQ(dialogs.Texts().back(), "Falta Desenvolver!");
        f.TabSheetMDFe->SetTabVisible(false);

        // The NFS-e page: the dialog for NFS-e numbers, its range posted to the server.
        servidor.proxima("POST", "/ManagerAPIWeb/nfse/inutiliza", Resposta{200, "135240000000777|102|Inutilizacao homologada"});
        serie = "9";
        mostra(f.TabSheetNFSe);
        f.btnInutiliza->Click();
        EXPECT_EQ(abertos, 1);
        EXPECT_EQ(tipo, 1);
        ASSERT_EQ(pedidos("POST", "nfse/inutiliza"), 1) << tudoQueAparece(f).toStdString();
        // The newest request is the voiding post, so its fields can be read straight from the end
        // of the list. The assertion before it guarantees that such a post exists.
        const auto r = servidor.requisicoes().back();
        EXPECT_EQ(r.cookie, cookie());
        EXPECT_EQ(r.campo("Serie"), "9");
        EXPECT_EQ(r.campo("NFIni"), "3");
        EXPECT_EQ(r.campo("NFFin"), "4");
        EXPECT_EQ(r.campo("CNPJ"), cnpjEmpresa());
        EXPECT_EQ(r.campo("Justificativa"), "Numeracao pulada na emissao");
        f.TabSheetNFSe->SetTabVisible(false);

        // The NF-e page: the dialog for NF-e numbers.
        servidor.limpaRequisicoes();
        serie = "1";
        mostra(f.TabSheetNFe);
        f.btnInutiliza->Click();
        EXPECT_EQ(abertos, 2);
        EXPECT_EQ(tipo, 0);
        EXPECT_EQ(pedidos("POST", "nfe/inutiliza"), 1);
        EXPECT_EQ(pedidos("POST", "nfse/inutiliza"), 0);
    });
    // The protocol was given in the scripted NFS-e reply, so finding it once in the table shows
    // that the server's answer was recorded and not just received.
    EXPECT_EQ(int(number("SELECT COUNT(*) FROM NORVA_MAT.INUTILIZACAO_NFE WHERE NUMERO_PROTOCOLO = '135240000000777'")), 1);
}

// This button uses the same cancellation and the same dialog as btnCancela, but the dialog must be
// opened with imprime at 1, earlier lines of the progress box must survive, and the cancellation
// group appears only when the dialog was confirmed.
TEST_F(ServidorForm, ThePrintingBarsCancellationKeepsTheProgressBoxAndShowsTheCancellationGroup)
{
    notasEnvio();
    const struct {
        const char* caso;
        bool confirma;          // OK in the dialog (false: "&Sair")
        const char* situacao;   // the note's afterwards
    } casos[] = {{"confirmed", true, "C"}, {"the dialog left", false, "A"}};
    for (const auto& c : casos) {
        exec("DELETE FROM NORVA_NFE.NOTA_FISCAL_CANCELAMENTO");
        exec("UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = 'A', NUMERO_PROTOCOLO = '135240000996001', "
             "NUMERO_PROTOCOLO_CANCELAMENTO = NULL, DATA_CANCELAMENTO = NULL WHERE ID_NOTA_FISCAL = 996001");
        servidor.limpaRoteiro();
        servidor.documento(chave(996001), linhaServidor(996001, "100", "Autorizado o uso da NF-e", "AUTORIZADA"));
        dialogs.Clear();
        noServidor({996001}, [&](TF_eDoc& f) {
            // A line is written beforehand so that clearing can be noticed. If the cancellation
            // emptied the progress box at its start, as a new operation might, this text would be
            // gone when the lines are checked.
            f.exibirLog(QStringLiteral("Linha anterior ao cancelamento"), ui::clBlack);
            dialogs.Answer(ui::mrYes);   // "Deseja realmente Cancelar esta(s) Nota(s)?"
            dialogs.OnModal("F_eDocCancelamento", [&](ui::Form& d) {
                auto& dialogo = static_cast<edoc_control::TF_eDocCancelamento&>(d);
                EXPECT_EQ(dialogo.imprime, 1) << c.caso;
                dialogo.MemoJustificativaCancelamento->setPlainText(QStringLiteral("Formulario impresso com erro"));
                // As in the other cancellation tests, B_Sair confirms and btnSairClick leaves.
                // Leaving must keep the note at "A", send nothing and keep the group hidden, while
                // the button for cancelling is enabled again either way.
                if (c.confirma) dialogo.B_Sair->Click();
                else dialogo.btnSairClick(nullptr);
            });
            ui::run([&] { f.BtnCancelaFormulario->Click(); });
            EXPECT_TRUE(dialogs.Texts().contains(QStringLiteral("Deseja realmente Cancelar esta(s) Nota(s)?"))) << c.caso;
            EXPECT_TRUE(f.RichProgresso->Lines().contains(QStringLiteral("Linha anterior ao cancelamento"))) << c.caso;
            EXPECT_EQ(f.GroupCancelamento->isVisibleTo(&f), c.confirma) << c.caso;
            if (c.confirma) EXPECT_EQ(f.GroupCancelamento->maximumHeight(), 50) << c.caso;
            EXPECT_TRUE(f.btnCancela->isEnabled()) << c.caso;
        });
        EXPECT_EQ(coluna(996001, "SITUACAO"), c.situacao) << c.caso;
        EXPECT_EQ(pedidos("POST", "nfe/cancela"), c.confirma ? 1 : 0) << c.caso;
    }
}

// The load tabs as they become active: the romaneio tab offers the NF-e modes and asks no
// service status; an empty MD-Fe list shows the MD-Fe buttons and asks nothing of the server.
TEST_F(ServidorForm, TheLoadTabsLogInAndOfferTheirModesOnlyWhenTheyHaveDocuments)
{
    const int id = nfe("A");
    std::shared_ptr<edoc_control::IImplementsEdoc> g = edoc_control::CriarGerenciadorEdoc(0, 1);
    auto* form = dynamic_cast<TF_eDoc*>(g.get());
    ASSERT_NE(form, nullptr);
    dialogs.OnModal("F_eDoc", [&](ui::Form&) {
        // Counts the requests whose path ends in "/status", adding each comparison as 0 or 1. The
        // romaneio tab may make other requests, such as its login, so an empty request list cannot
        // be demanded there.
        const auto status = [&] {
            int n = 0;
            for (const auto& r : servidor.requisicoes()) n += r.caminho.endsWith("/status");
            return n;
        };
        // "x" is a marker that no real list of modes contains. If the tab offers its modes the
        // marker is replaced, and finding "Normal" first proves that the list was filled by this
        // tab change and not left over from the opening.
        form->comboModo->SetItems({"x"});
        servidor.limpaRequisicoes();
        form->TabSheetRomaneio->SetTabVisible(true);
        form->PageControl1->SetActivePage(form->TabSheetRomaneio);
        form->PageControl1Change(form->PageControl1);
        EXPECT_EQ(form->comboModo->Items().value(0), "Normal");
        EXPECT_TRUE(form->comboModo->Items().contains("EPEC")) << form->comboModo->Items().join('|').toStdString();
        EXPECT_EQ(status(), 0);

        // Key 16 holds the manifests to list, and emptying it is what makes the MD-Fe query come
        // back empty. A manifest left there by another test would make the tab log in and ask the
        // server.
        U_NORVA::LimpaClausulaIn(16);
        form->comboModo->SetItems({"x"});
        servidor.limpaRequisicoes();
        form->TabSheetMDFe->SetTabVisible(true);
        form->PageControl1->SetActivePage(form->TabSheetMDFe);
        form->PageControl1Change(form->PageControl1);
        EXPECT_TRUE(form->Q_MDFe.IsEmpty());
        EXPECT_FALSE(form->btnEncerra->isHidden());
        EXPECT_TRUE(servidor.requisicoes().empty());
        // Here the marker must still be in place: with no document in the list no modes are
        // offered. Together with the empty request list this shows that the tab stopped before the
        // login.
        EXPECT_EQ(form->comboModo->Items(), QStringList{"x"});
    });
    g->gerenciarNFe(id);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}
