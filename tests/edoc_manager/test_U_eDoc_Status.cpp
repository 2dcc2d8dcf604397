// The document-server form's service status, emission modes and certificate expiry against
// the fake document server: the replies applied to the panel, the status button held off by
// its timer, and each expiry case of the company's certificate.

#include "ServidorManagerFixture.h"

#include <QDate>
#include <QSettings>

using namespace edoctest;
using namespace edoc_manager;

namespace {

// Ties the server fixture to the status panel. A test queues a reply built by status(), calls one
// of the form's refresh methods inside naTela(), then reads the widgets and counts what reached
// the fake server with pedidos(). The form's button and timer form a gate that those refreshes
// share, so a test asking more than once has to open it again between queries.
class StatusServidor : public ServidorManager {
protected:
    // The server form of an authorised note, shown; `acao` runs while it is.
    void naTela(const std::function<void(TF_eDoc&)>& acao)
    {
        // The lowest id makes the choice repeatable; the query needs at least one authorised note
        // of company 1 in the test database.
        const int id = int(number("SELECT MIN(ID_NOTA_FISCAL) FROM NORVA_NFE.NOTA_FISCAL WHERE SITUACAO = 'A' AND EMITENTE = 0 "
                                  "AND CODIGO_EMPRESA = 1"));
        // The base is named explicitly because this method hides the base's one of the same name.
        // The first callback opens the form, the second is the test's own work on it.
        ServidorManager::naTela([&](edoc_control::IImplementsEdoc& g) { g.gerenciarNFe(id); }, acao);
    }
    // Narrows the count to int so it compares with plain literals without a signed/unsigned
    // mismatch; the qualified call keeps it from calling itself.
    int pedidos(const QByteArray& caminho) { return int(ServidorManager::pedidos(caminho).size()); }
    // Builds the body of a status reply around one mode word. The panel's fields sit on one line,
    // split by bars, and the text of a code is the field after it: from "SCAN=108|Servico SVC
    // paralisado" the panel shows the words without 108. The statistics section that follows must
    // not disturb the panel.
    static QString status(const QString& modo)
    {
        return QStringLiteral("[Status]\r\nAMBIENTE=1 - Producao|MODOATUAL=") + modo
               + QStringLiteral("|SCAN=108|Servico SVC paralisado|NORMAL=107|Servico em operacao|\r\n[Estatística]\r\nEnviadas=3");
    }
};

}  // namespace

// Matching is exact on the mode word: "FSDA" selects index 1, while "fsda" matches nothing and
// leaves the combo alone. "EPEC" is not among the CT-e modes either, so it behaves the same way.
TEST_F(StatusServidor, TheCTeStatusReplyFillsThePanelAndItsModeWordSelectsTheMode)
{
    const struct {
        const char* modo;
        int indice;   // -1: the selection stays
    } casos[] = {
        {"SVCSP", 3}, {"Normal", 0}, {"FSDA", 1}, {"SVCRS", 2}, {"fsda", -1}, {"EPEC", -1},
    };
    naTela([&](TF_eDoc& f) {
        f.carregarModosCTe();
        for (const auto& c : casos) {
            // Starts from index 2 so that a selection left alone can be told from one reset to
            // Normal.
            f.comboModo->SetItemIndex(2);
            f.lblScan->clear();
            f.TimerAtualizaStatus->Tick();   // the wait of the last query is over
            // Queues the answer for the next GET on this path, so it has to come before the
            // refresh that consumes it.
            servidor.proxima("GET", "/ManagerAPIWeb/cte/status", Resposta{200, status(QString::fromLatin1(c.modo)).toUtf8()});
            f.atualizarStatusCTe();
            EXPECT_EQ(f.lblAmbiente->text(), "1 - Producao") << c.modo;
            EXPECT_EQ(f.lblScan->text(), "Servico SVC paralisado") << c.modo;
            EXPECT_EQ(f.lblSefaz->text(), "Servico em operacao") << c.modo;
            // For a word without a mode the preset index is expected: -1 becomes 2, and the reason
            // box is then visible because 2 is a contingency entry.
            const int esperado = c.indice < 0 ? 2 : c.indice;
            EXPECT_EQ(f.comboModo->ItemIndex(), esperado) << c.modo;
            EXPECT_EQ(f.GroupBoxMotivoContingencia->isVisibleTo(&f), esperado > 0) << c.modo;
            EXPECT_FALSE(f.btnAtualizaStatus->isEnabled()) << c.modo;
            EXPECT_TRUE(f.TimerAtualizaStatus->Enabled()) << c.modo;
        }
    });
    // Six cases, six requests: a refresh swallowed by the timer, or one sent twice, would show
    // here.
    EXPECT_EQ(pedidos("cte/status"), int(std::size(casos)));
}

TEST_F(StatusServidor, EachValueOfThePanelStandsBesideItsCaption)
{
    naTela([&](TF_eDoc& f) {
        servidor.proxima("GET", "/ManagerAPIWeb/cte/status", Resposta{200, status(QStringLiteral("Normal")).toUtf8()});
        f.atualizarStatusCTe();
        const struct {
            QWidget* valor;
            ui::Label* legenda;
            const char* texto;
        } linhas[] = {{f.lblAmbiente, f.LabelAmbiente, "Ambiente"}, {f.comboModo, f.LabelModo, "Modo"},
                      {f.lblSefaz, f.LabelSefaz, "Situação SEFAZ"}, {f.lblScan, f.Label22, "Situação SCAN"}};
        for (const auto& l : linhas) {
            SCOPED_TRACE(l.texto);
            // The assertion leaves the lambda at a missing caption, before the pointer is used
            // below.
            ASSERT_NE(l.legenda, nullptr);
            EXPECT_EQ(l.legenda->text(), QString::fromUtf8(l.texto));
            EXPECT_TRUE(l.legenda->isVisible());
            EXPECT_EQ(l.legenda->parentWidget(), f.GroupBoxEdoc);
            // On the value's row, to its left.
            const QRect legenda = l.legenda->geometry();
            // The value may sit inside a nested widget, so its corner is translated into the group
            // box. The caption needs no translation, since the check above makes the box its
            // direct parent.
            const QRect valor = QRect(l.valor->mapTo(f.GroupBoxEdoc, QPoint(0, 0)), l.valor->size());
            EXPECT_LT(legenda.right(), valor.left());
            // Two vertical spans overlap when each starts no lower than the other ends. A caption
            // from 10 to 24 beside a value from 8 to 28 passes, as 10 <= 28 and 8 <= 24.
            EXPECT_TRUE(legenda.top() <= valor.bottom() && valor.top() <= legenda.bottom());
        }
        EXPECT_EQ(f.lblAmbiente->text(), "1 - Producao");
        EXPECT_EQ(f.lblSefaz->text(), "Servico em operacao");
    });
}

// For MD-Fe the exact word "Normal" gives index 0 and the other words tried give 1, even "NORMAL"
// in capitals. The reply carries a SCAN text as well, which this panel must not take over.
TEST_F(StatusServidor, TheMDFeStatusReplyLeavesTheContingencyServiceAlone)
{
    const struct {
        const char* modo;
        int indice;
    } casos[] = {{"Normal", 0}, {"NORMAL", 1}, {"CONTINGENCIA", 1}};
    naTela([&](TF_eDoc& f) {
        f.carregarModosMDFe();
        for (const auto& c : casos) {
            f.lblScan->setText(QStringLiteral("antes"));
            // Selects the opposite entry first, so the expected index can only come from the
            // refresh.
            f.comboModo->SetItemIndex(c.indice == 0 ? 1 : 0);
            // Ends the wait started by the previous pass; without it the second case would send no
            // request.
            f.TimerAtualizaStatus->Tick();
            servidor.proxima("GET", "/ManagerAPIWeb/mdfe/status", Resposta{200, status(QString::fromLatin1(c.modo)).toUtf8()});
            f.atualizarStatusMDFe();
            EXPECT_EQ(f.comboModo->ItemIndex(), c.indice) << c.modo;
            EXPECT_EQ(f.GroupBoxMotivoContingencia->isVisibleTo(&f), c.indice == 1) << c.modo;
            EXPECT_EQ(f.lblSefaz->text(), "Servico em operacao") << c.modo;
            EXPECT_EQ(f.lblScan->text(), "antes") << c.modo;
        }
    });
}

TEST_F(StatusServidor, ARefreshWhileTheTimerHoldsTheButtonAsksNothingUntilItsWaitIsOver)
{
    // The wait comes from the settings beside the host program.
    QSettings(QDir(host.path()).filePath(QStringLiteral("eDocManager.ini")), QSettings::IniFormat)
        .setValue(QStringLiteral("Status/IntervaloAtualizacao"), 200);
    // The settings object above was a temporary, so its destructor has already written the file
    // when the form opens.
    naTela([&](TF_eDoc& f) {
        f.carregarModosCTe();
        // Drops whatever opening the form asked for, so the counts below belong to the refreshes.
        servidor.limpaRequisicoes();
        f.atualizarStatusCTe();
        ASSERT_EQ(pedidos("cte/status"), 1);
        EXPECT_EQ(f.TimerAtualizaStatus->Interval(), 200);
        // Held off: neither the button's handler nor an action's refresh reaches the server.
        f.btnAtualizaStatusClick(f.btnAtualizaStatus);
        f.atualizarStatusCTe();
        // The MD-Fe refresh is held by the CT-e query's wait because both look at the same button
        // and timer.
        f.atualizarStatusMDFe();
        EXPECT_EQ(pedidos("cte/status") + pedidos("mdfe/status"), 1);
        // Keeps the event loop running so the real 200 ms timer can fire; the 30 seconds are a
        // ceiling for slow machines, not a delay.
        QTRY_VERIFY_WITH_TIMEOUT(f.btnAtualizaStatus->isEnabled(), 30000);
        EXPECT_FALSE(f.TimerAtualizaStatus->Enabled());
        f.atualizarStatusCTe();
        EXPECT_EQ(pedidos("cte/status"), 2);
    });
}

// Server errors arrive with HTTP status 200 and the word EXCEPTION in the body, so the text
// decides. An expired certificate is handled in the form by its failure panel; another message is
// thrown as a DataError. In both cases the values already on the panel stay.
TEST_F(StatusServidor, AnExpiredCertificateInTheStatusShowsTheFailurePanelAndAnErrorReachesTheCaller)
{
    naTela([&](TF_eDoc& f) {
        f.carregarModosCTe();
        f.lblSefaz->setText(QStringLiteral("antes"));
        servidor.proxima("GET", "/ManagerAPIWeb/cte/status",
                         Resposta{200, "EXCEPTION|EspdManException|Certificado vencido em 01/01/2024 00:00:00"});
        f.atualizarStatusCTe();
        EXPECT_TRUE(f.pnlStatusComunicacaoManager->isVisibleTo(&f));
        EXPECT_TRUE(f.MemoMensagemFalhaComunicacao->Text().contains("Certificado vencido em 01/01/2024"));
        EXPECT_EQ(f.lblSefaz->text(), "antes");
        // Puts the failure panel away again before the second reply is tried.
        f.exibirFalhaComunicacao(false, QString());
        // Any other exception: raised with its message, the panel as it was.
        f.btnAtualizaStatus->setEnabled(true);
        // The button was enabled by hand just above because a held button would make the refresh
        // return without asking, and nothing would be thrown.
        servidor.proxima("GET", "/ManagerAPIWeb/cte/status", Resposta{200, "EXCEPTION|EspdManException|Servidor ocupado"});
        EXPECT_THROW(f.atualizarStatusCTe(), data::DataError);
        EXPECT_EQ(f.lblSefaz->text(), "antes");
    });
}

// The days are counted between dates, without the time: 00:00:01 yesterday is expired and 23:59:59
// today still expires today. The warning begins below 50 days, so 49 warns and 50 leaves the label
// empty. A missing date gets its own text, while an unreadable one brings up the error box.
TEST_F(StatusServidor, TheCertificateExpiryWarnsByTheDaysLeft)
{
    const QDate hoje = QDate::currentDate();
    const struct {
        const char* caso;
        QString resposta;
        const char* aviso;   // lblInfoCertificado
        bool vermelho;
        // Defaults to false so that the one case expecting the box is the only one to spell it
        // out.
        bool caixa = false;  // the error box
    } casos[] = {
        {"30 days ahead", hoje.addDays(30).toString("dd/MM/yyyy") + " 10:00:00", "Faltam 30 Dia(s) para vencer o Certificado Digital!", true},
        {"49 days ahead", hoje.addDays(49).toString("dd/MM/yyyy"), "Faltam 49 Dia(s) para vencer o Certificado Digital!", true},
        {"50 days ahead", hoje.addDays(50).toString("dd/MM/yyyy") + " 10:00:00", "", false},
        {"today", hoje.toString("dd/MM/yyyy") + " 23:59:59", "O Certificado Digital Vence Hoje!", true},
        {"yesterday", hoje.addDays(-1).toString("dd/MM/yyyy") + " 00:00:01", "O Certificado Digital expirou!", true},
        {"no date", QString(), "Data de Validade do Certificado não encontrada!", false},
        {"not a date", QStringLiteral("amanha"), "", false, true},
    };
    for (const auto& c : casos) {
        // Set before the form opens, because the expiry is asked for on entry and the labels are
        // already filled when the callback runs.
        servidor.vencimentoCertificado(c.resposta);
        dialogs.Clear();
        naTela([&](TF_eDoc& f) {
            EXPECT_EQ(f.lblInfoCertificado->text(), QString::fromUtf8(c.aviso)) << c.caso;
            // Leaves out the two replies without a usable date, for which the date label has no
            // expected text here.
            if (!c.caixa && !c.resposta.isEmpty()) {
                EXPECT_EQ(f.lblInfoDataCertificado->text(), c.resposta) << c.caso;
            }
            EXPECT_EQ(f.lblInfoDataCertificado->styleSheet().contains("red"), c.vermelho) << c.caso;
        });
        // Checks both directions: the box must appear for the unreadable date and must be absent
        // in the other cases. Clearing the dialogs on each pass keeps an earlier box from
        // counting.
        EXPECT_EQ(!dialogs.Texts().filter("Não foi possível localizar o certificado digital").isEmpty(), c.caixa)
            << c.caso << dialogs.Texts().join('\n').toStdString();
    }
    // The entry asked for the company's own certificate by its group and CNPJ.
    bool pediu = false;
    for (const auto& r : servidor.requisicoes())
        if (r.alvo.startsWith("/ManagerAPIWeb/nfe/modo?GETVENCIMENTOCERTIFICADO")) {
            pediu = true;
            EXPECT_EQ(r.parametro("Grupo"), "GRUPO 1");
            EXPECT_EQ(r.parametro("CNPJ"), cnpj());
        }
    // Without this, the loop would pass even if no request had matched.
    EXPECT_TRUE(pediu);
}

TEST_F(StatusServidor, TheNFSeCertificateNamesTheCityAndAWrongIssuerIsShownAsAFailure)
{
    naTela([&](TF_eDoc& f) {
        servidor.limpaRequisicoes();
        f.VerificaVencimentoCertificado(QStringLiteral("nfse"));
        ASSERT_EQ(pedidos("nfse/modo"), 1);
        // Taken as a copy, so it stays valid when later requests are added to the server's list.
        const auto r = servidor.requisicoes().back();
        EXPECT_EQ(r.parametro("nomecidade"), f.Q_Parametros.FieldByName("CIDADE").AsString());
        // Two empty texts would satisfy the comparison above, so the city must also be present.
        EXPECT_FALSE(r.parametro("nomecidade").isEmpty());
        EXPECT_EQ(f.lblInfoDataCertificado->text(), "31/12/2099 23:59:59");
        // Another company's CNPJ: the server refuses, the box says so and the entry goes on.
        f.Q_Parametros.Edit();
        // Changes the CNPJ in the dataset the form reads its company from, so the next certificate
        // query goes out with a number the fake server does not know.
        f.Q_Parametros.FieldByName("CNPJ").SetAsString("00000000000000");
        f.Q_Parametros.Post();
        dialogs.Clear();
        f.VerificaVencimentoCertificado(QStringLiteral("cte"));
        EXPECT_FALSE(dialogs.Texts().filter("Certificado nao cadastrado").isEmpty()) << dialogs.Texts().join('\n').toStdString();
    });
}

// Both signs are needed. "135108000" contains 108 but the text lacks the word, and 999 has the
// word without a matching code; neither counts as paused. The word is matched in any case, and the
// code chooses which of the two lines is written.
TEST_F(StatusServidor, APausedAuthorityIsOnlyAReplyWithItsCodeAndTheWord)
{
    const struct {
        const char* texto;
        bool paralisado;
        const char* linha;
    } casos[] = {
        {"108|Servico Paralisado Momentaneamente", true, "SEFAZ: Serviço paralizado Momentaneamente"},
        {"109|servico paralisado sem previsao", true, "SEFAZ: Serviço paralizado sem Previsão"},
        {"protocolo 135108000|Autorizado", false, nullptr},
        {"999|Servico paralisado", false, nullptr},
    };
    naTela([&](TF_eDoc& f) {
        for (const auto& c : casos) {
            f.RichProgresso->Clear();
            EXPECT_EQ(f.verificaSefazParalisada(QString::fromUtf8(c.texto)), c.paralisado) << c.texto;
            if (c.linha) {
                EXPECT_EQ(f.RichProgresso->Lines(), QStringList{QString::fromUtf8(c.linha)}) << c.texto;
            } else {
                // Joining first treats a memo with no lines and one holding an empty line alike.
                EXPECT_TRUE(f.RichProgresso->Lines().join("").isEmpty()) << c.texto;
            }
        }
    });
}

// The caller passes the name as shown in the combo, "SVC-SP", and the server receives "SVCSP".
// Success is judged by the mode the fake server holds afterwards, so a message alone would not
// satisfy the test.
TEST_F(StatusServidor, AModeChangeReachesTheServerWithoutDashesAndARefusalIsShown)
{
    naTela([&](TF_eDoc& f) {
        f.carregarModosCTe();
        f.comboModo->SetItemIndex(3);
        servidor.limpaRequisicoes();
        f.alterarModoCTe(QStringLiteral("SVC-SP"));
        EXPECT_EQ(servidor.modoFamilia("cte"), "SVCSP");
        // Not FS-DA: the status is asked again and shows the server's new mode.
        EXPECT_EQ(pedidos("cte/status"), 1);
        EXPECT_EQ(f.comboModo->ItemIndex(), 3);
        // A contingency mode: its reason is asked for, as the send refuses one without it.
        EXPECT_FALSE(dialogs.Texts()
                         .filter("Modo de Emissão alterado com sucesso para Contingência SVC-SP\rInforme o Motivo da Contingência.")
                         .isEmpty())
            << dialogs.Texts().join('|').toStdString();
        EXPECT_TRUE(f.GroupBoxMotivoContingencia->isVisibleTo(&f));
        dialogs.Clear();
        f.carregarModosMDFe();
        f.alterarModoMDFe(QStringLiteral("CONTINGENCIA"));
        EXPECT_EQ(servidor.modoFamilia("mdfe"), "CONTINGENCIA");
        EXPECT_TRUE(f.GroupBoxMotivoContingencia->isVisibleTo(&f));
        dialogs.Clear();
        // EPEC is not a mode the fake server accepts for MD-Fe; its refusal must leave the earlier
        // CONTINGENCIA in force.
        f.alterarModoMDFe(QStringLiteral("EPEC"));
        EXPECT_EQ(servidor.modoFamilia("mdfe"), "CONTINGENCIA");
        EXPECT_FALSE(dialogs.Texts().filter("Problemas ao alterar Modo!").isEmpty()) << dialogs.Texts().join('\n').toStdString();
        // The server's own words have to reach the user along with the form's general message.
        EXPECT_FALSE(dialogs.Texts().filter("Modo de operacao invalido").isEmpty());
    });
}

// Index 2 is the company's own SVC, whatever its name, so "SVCAN" and "SVCRS" both land there, and
// "FS" counts as "FSDA". An unknown word such as "OFFLINE" keeps the selection. EPEC differs in
// the gate: the button is disabled but the timer is not started.
TEST_F(StatusServidor, TheNFeStatusReplyFillsThePanelFromTheServersModeList)
{
    const struct {
        const char* modo;
        int indice;          // -1: the selection stays
        bool espera;         // the button's wait started
    } casos[] = {
        {"Normal", 0, true}, {"FSDA", 1, true}, {"FS", 1, true}, {"SVCAN", 2, true},
        {"SVCRS", 2, true},  {"EPEC", 3, false}, {"OFFLINE", -1, true},
    };
    naTela([&](TF_eDoc& f) {
        for (const auto& c : casos) {
            // Normal must be selected before the refresh, since with FS-DA or EPEC selected it
            // asks nothing and the queued reply would stay unused.
            f.comboModo->SetItemIndex(0);
            f.lblScan->clear();
            f.btnAtualizaStatus->setEnabled(true);
            // The gate is opened by hand here because the EPEC case leaves the button disabled
            // with no timer running to release it.
            f.TimerAtualizaStatus->SetEnabled(false);
            servidor.proxima("GET", "/ManagerAPIWeb/nfe/status", Resposta{200, status(QString::fromLatin1(c.modo)).toUtf8()});
            f.atualizarStatusNFe();
            // The list is the server's: the company's SVC beside FS-DA and EPEC.
            EXPECT_EQ(f.comboModo->Items(), (QStringList{"Normal", "FS-DA", f.Q_Parametros.FieldByName("SVC").AsString(), "EPEC"}))
                << c.modo;
            EXPECT_EQ(f.lblAmbiente->text(), "1 - Producao") << c.modo;
            EXPECT_EQ(f.lblScan->text(), "Servico SVC paralisado") << c.modo;
            EXPECT_EQ(f.lblSefaz->text(), "Servico em operacao") << c.modo;
            // The preset is 0, so a word that selects nothing is expected to leave 0.
            EXPECT_EQ(f.comboModo->ItemIndex(), c.indice < 0 ? 0 : c.indice) << c.modo;
            EXPECT_EQ(f.GroupBoxMotivoContingencia->isVisibleTo(&f), c.indice > 0) << c.modo;
            EXPECT_FALSE(f.btnAtualizaStatus->isEnabled()) << c.modo;
            EXPECT_EQ(f.TimerAtualizaStatus->Enabled(), c.espera) << c.modo;
        }
        EXPECT_EQ(pedidos("nfe/status"), int(std::size(casos)));
        // FS-DA or EPEC selected: nothing is asked.
        for (int i : {1, 3}) {
            f.comboModo->SetItemIndex(i);
            f.btnAtualizaStatus->setEnabled(true);
            f.atualizarStatusNFe();
            // A button still enabled shows that the refresh returned before closing the gate.
            EXPECT_TRUE(f.btnAtualizaStatus->isEnabled()) << i;
        }
        EXPECT_EQ(pedidos("nfe/status"), int(std::size(casos)));
    });
}

// This refresh fills the panel with fixed values. The widgets are first put in the opposite state
// (index 2, reason box shown, timer and button on), so each expectation below needs a real change.
TEST_F(StatusServidor, TheNFSeStatusIsProductionInTheNormalModeWithoutAsking)
{
    naTela([&](TF_eDoc& f) {
        servidor.limpaRequisicoes();
        f.comboModo->SetItemIndex(2);
        f.GroupBoxMotivoContingencia->show();
        f.TimerAtualizaStatus->SetEnabled(true);
        f.btnAtualizaStatus->setEnabled(true);
        f.atualizarStatusNFSe();
        EXPECT_EQ(f.lblAmbiente->text(), "Produção");
        EXPECT_EQ(f.lblSefaz->text(), "-");
        EXPECT_EQ(f.lblScan->text(), "-");
        EXPECT_EQ(f.comboModo->ItemIndex(), 0);
        EXPECT_FALSE(f.comboModo->isEnabled());
        EXPECT_FALSE(f.GroupBoxMotivoContingencia->isVisibleTo(&f));
        EXPECT_FALSE(f.btnAtualizaStatus->isEnabled());
        EXPECT_FALSE(f.TimerAtualizaStatus->Enabled());
        // Looks at requests of any kind, not just the status path.
        EXPECT_TRUE(servidor.requisicoes().empty());
    });
}

TEST_F(StatusServidor, APickInTheModeComboAsksTheServerAndARefusalPutsTheComboBack)
{
    naTela([&](TF_eDoc& f) {
        // Setting the index from code does not emit activated(), which Qt reserves for a user's
        // choice; the helper emits it so that the form's handler runs.
        const auto escolhe = [&](int i) {
            f.comboModo->SetItemIndex(i);
            emit f.comboModo->activated(i);
        };
        f.comboModo->SetItemIndex(0);
        // Confirmed: the server gets the mode without its dash and the panel follows.
        servidor.limpaRequisicoes();
        dialogs.Clear();
        // Answers are queued in the order the boxes open: Yes for the question, then OK for the
        // notice of success.
        dialogs.Answer(ui::mrYes);
        dialogs.Answer(ui::mrOk);
        escolhe(1);
        ASSERT_EQ(pedidos("nfe/modo"), 1);
        // As the last request recorded, it also shows that no status query followed the change to
        // FS-DA.
        EXPECT_EQ(servidor.requisicoes().back().alvo, "/ManagerAPIWeb/nfe/modo?Modo=FSDA");
        EXPECT_EQ(servidor.modoFamilia("nfe"), "FSDA");
        EXPECT_EQ(dialogs.Texts(), (QStringList{"Deseja realmente mudar o Modo de Transmissão?",
                                                "Modo de Emissão alterado com sucesso para Contingência FS-DA\r"
                                                "Informe o Motivo da Contingência."}));
        EXPECT_EQ(f.comboModo->ItemIndex(), 1);
        EXPECT_TRUE(f.GroupBoxMotivoContingencia->isVisibleTo(&f));
        EXPECT_TRUE(f.RichProgresso->Lines().join('\n').contains("Modo de operacao alterado para FSDA"));

        // Not confirmed: nothing is asked and the pick stays.
        servidor.limpaRequisicoes();
        dialogs.Clear();
        dialogs.Answer(ui::mrNo);
        escolhe(3);
        EXPECT_EQ(pedidos("nfe/modo"), 0);
        EXPECT_EQ(f.comboModo->ItemIndex(), 3);

        // Refused by the server: its message in the box, the combo back on FS-DA, the server's
        // mode as it was. The status button is held by its wait, so the status asked after the
        // refusal does not set the combo itself.
        f.btnAtualizaStatus->setEnabled(false);
        f.TimerAtualizaStatus->SetEnabled(true);
        // The refused confirmation left the combo on 3, so FS-DA is selected again to give the
        // next pick a known starting point.
        f.comboModo->SetItemIndex(1);
        servidor.limpaRequisicoes();
        dialogs.Clear();
        dialogs.Answer(ui::mrYes);
        dialogs.Answer(ui::mrOk);
        // Makes the server refuse one mode change; the mode it holds stays FSDA, as checked at the
        // end.
        servidor.proxima("GET", "/ManagerAPIWeb/nfe/modo", Resposta{200, "EXCEPTION|EspdManConfigException|SVC indisponivel"});
        escolhe(2);
        ASSERT_EQ(pedidos("nfe/modo"), 1);
        // Compares the beginning only, because the rest of the SVC name depends on the company's
        // parameters.
        EXPECT_TRUE(servidor.requisicoes().front().alvo.startsWith("/ManagerAPIWeb/nfe/modo?Modo=SVC"));
        EXPECT_FALSE(dialogs.Texts().filter("Problemas ao alterar Modo!").isEmpty()) << dialogs.Texts().join('\n').toStdString();
        EXPECT_FALSE(dialogs.Texts().filter("SVC indisponivel").isEmpty());
        EXPECT_EQ(f.comboModo->ItemIndex(), 1);
        EXPECT_EQ(pedidos("nfe/status"), 0);
        EXPECT_EQ(servidor.modoFamilia("nfe"), "FSDA");
    });
}

TEST_F(StatusServidor, ACompanyWithoutFsdaHasThePickRefusedWithoutAsking)
{
    // Changed before the form opens, so the flag checked first inside the callback already
    // reflects it.
    exec("UPDATE NORVA_VEN.PARAMETROS SET PERMITE_CONTIGENCIA_FSDA = 0 WHERE CODIGO_EMPRESA = 1");
    naTela([&](TF_eDoc& f) {
        EXPECT_FALSE(f.vPermiteContigenciaFSDA);
        // Rebuilds the list with the flag off: FS-DA keeps its place at index 1 and gets a suffix,
        // so the positions of the other modes do not shift.
        f.carregarModosNFe();
        EXPECT_EQ(f.comboModo->itemText(1), "FS-DA (Desabilitado)");
        servidor.limpaRequisicoes();
        dialogs.Clear();
        f.comboModo->SetItemIndex(1);
        emit f.comboModo->activated(1);
        EXPECT_EQ(dialogs.Texts(), QStringList{"O Modo \"FS-DA\" está desabilitado nos Parâmetros Comerciais."});
        // The pick is undone to Normal on the client, with one message and no question to confirm.
        EXPECT_EQ(f.comboModo->ItemIndex(), 0);
        EXPECT_EQ(pedidos("nfe/modo"), 0);
    });
}
