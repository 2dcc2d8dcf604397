// The manager's emission modes: the lists by kind and state, the change of mode, the emission
// form of a note, the service status against the fake tax authority, the timers and the EPEC
// alert panel.

#include "invoices/FormFixture.h"

#include "AutoridadeTeste.h"

#include "U_eDoc_Nativo.h"
#include "erp/CertificadoTeste.h"
#include "fakes/sefaz/FakeSefaz.h"

#include "platform/data/Errors.h"
#include "platform/fiscal/ChaveAcesso.h"
#include "platform/fiscal/LeiauteNFe.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

using namespace invoicetest;
using namespace edoc_manager;
using fakes::FakeSefaz;
using fiscal::TModoOperacao;

namespace {

// Each test drives a real form over the seeded database. The temporary folder stands for the host
// program's folder, scripted dialogs answer the boxes, and exceptions that reach the application
// are collected in errors, so a test can assert that none did.
class Modos : public SeededFixture {
protected:
    Modos() : SeededFixture(30)
    {
        // The folder is set before the form is created, so the form never sees another one. The
        // tests write the certificate, the server tables and nfceConfig.ini into it.
        edoc_control::DefinePastaProgramaHospedeiro(host.path());
        ui::application().OnException = [this](const std::exception& e) { errors << QString::fromUtf8(e.what()); };
        form = ui::CreateForm<TF_eDoc_Nativo>(nullptr);
    }
    ~Modos() override
    {
        // The form has no parent, so it is deleted here, while the folder and the handler it may
        // use are still in place. The handler captures this object and must not outlive it.
        delete form;
        edoc_control::DefinePastaProgramaHospedeiro({});
        ui::application().OnException = nullptr;
    }
    // The user picks an entry of the selector.
    void escolhe(int i)
    {
        // Changing the index from code does not make a Qt combo box send activated, which it keeps
        // for a user's choice. The signal is therefore emitted by hand, after the index is set.
        form->comboModo->SetItemIndex(i);
        emit form->comboModo->activated(i);
    }
    void parametros(int empresa = 1)
    {
        // The query is closed and opened again so that values a test has just updated in the table
        // are the ones the form reads.
        form->Q_Parametros.Close();
        form->Q_Parametros.ParamByName("codigo_empresa").SetAsInteger(empresa);
        form->Q_Parametros.Open();
    }
    // The NF-e component of the form talks to the fake authority, SP normal and SVC-AN.
    void conectaSefaz()
    {
        erp::CertificadoTeste c;
        c.caminho = host.filePath("empresa1.pfx");
        c.senha = QStringLiteral("senha-da-empresa");
        c.cnpj = QStringLiteral("11222333000181");
        // A failed ASSERT leaves only this helper, not the test that called it. The checks stand
        // in the order of the setup: the certificate exists, the authority accepts it, the server
        // runs.
        ASSERT_TRUE(erp::criaCertificadoTeste(c));
        ASSERT_TRUE(sefaz.confiaPkcs12(c.caminho, c.senha));
        ASSERT_TRUE(sefaz.start());
        const QString tabela = host.filePath("servidores.txt");
        QFile f(tabela);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The port is asked for after start(), so the server table can only be written from here
        // on.
        const QString base = QStringLiteral("https://127.0.0.1:%1").arg(sefaz.porta());
        // The same service is listed under SP and under SVC-AN with different paths. The path in
        // the request log then tells which of the two was asked.
        f.write(("uf SP SP\nws SP 2 NfeStatusServico " + base + "/ws/NFeStatusServico4.asmx\n" +
                 "ws SVC-AN 2 NfeStatusServico " + base + "/svc-an/NFeStatusServico4.asmx\n")
                    .toUtf8());
        // Closing writes the buffered text to disk before the component is pointed at the file.
        f.close();
        // A reference to the form's own component: what is set here is what the form uses for its
        // queries.
        fiscal::TspdNFe& nfe = form->spdNFe();
        nfe.UF = QStringLiteral("SP");
        nfe.CaminhoCertificado = c.caminho;
        nfe.SenhaCertificado = c.senha;
        nfe.CaBundle = sefaz.caBundle();
        nfe.ArquivoServidores = tabela;
        // A wide limit, so that a slow machine does not turn a good answer into a timeout. The
        // timeout case lowers it on purpose.
        nfe.TempoLimiteMs = 60000;
    }
    // Counts only situation 'P', so it gives the seeded starting point. The alert panel also
    // counts refused notes, so its number can be higher.
    int epec() { return int(number("SELECT COUNT(*) FROM NORVA_NFE.NOTA_FISCAL WHERE FORMA_EMISSAO = 4 AND SITUACAO = 'P' "
                                   "AND CODIGO_EMPRESA = 1")); }

    QTemporaryDir host;
    QStringList errors;
    ui::ScriptedDialogs dialogs;
    // The scope holds a reference to dialogs, so it is declared after it and is destroyed before
    // it.
    ui::DialogsScope scope{dialogs};
    TF_eDoc_Nativo* form = nullptr;
    FakeSefaz sefaz;
};

TEST_F(Modos, TheModeListsFollowTheKindAndTheState)
{
    enum Tipo { NFe, NFCe, CTe, MDFe };
    struct Case {
        Tipo tipo;
        const char* uf;
        QStringList modos;
        const char* label22;
    };
    // SP and RS get SVC-AN, BA and PR get SVC-RS. With no state the NF-e list has no such entry at
    // all, and the CT-e list names its own authorisers.
    const Case cases[] = {
        {NFe, "SP", {"Normal", "SVC-AN", "EPEC"}, "Situação SVC-AN"},
        {NFe, "RS", {"Normal", "SVC-AN", "EPEC"}, "Situação SVC-AN"},
        {NFe, "BA", {"Normal", "SVC-RS", "EPEC"}, "Situação SVC-RS"},
        {NFe, "PR", {"Normal", "SVC-RS", "EPEC"}, "Situação SVC-RS"},
        {NFe, "", {"Normal", "EPEC"}, "Situação SCAN"},
        {NFCe, "SP", {"Normal"}, "Situação SCAN"},
        {CTe, "SP", {"Normal", "FS-DA", "SVC-SP", "EPEC", "NFF"}, "Situação SVC-SP"},
        {CTe, "BA", {"Normal", "FS-DA", "SVC-RS", "EPEC", "NFF"}, "Situação SVC-RS"},
        {MDFe, "SP", {"Normal", "Contingência"}, "Situação SCAN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.tipo) + c.uf);
        // Put back before each case, because some lists leave the label alone. The rows that
        // expect SCAN check exactly that: the text set here is still there afterwards.
        form->Label22->setText("Situação SCAN");
        form->spdNFe().UF = c.uf;
        form->spdCTe().UF = c.uf;
        switch (c.tipo) {
        case NFe: form->carregarModosNFe(); break;
        case NFCe: form->carregarModoNormal(); break;
        case CTe: form->carregarModosCTe(); break;
        case MDFe: form->carregarModosMDFe(); break;
        }
        EXPECT_EQ(form->comboModo->Items(), c.modos);
        EXPECT_EQ(form->Label22->text(), c.label22);
    }

    // The emission form of each NF-e entry.
    form->comboModo->SetItems({"Normal", "FS-DA", "SVC-AN", "SVC-RS", "EPEC", "SCAN"});
    // Pairs of selector index and emission form: no selection gives 1, Normal 1, FS-DA 5, SVC-AN
    // 6, SVC-RS 7, EPEC 4 and SCAN 1. The entry's text decides, not its position: other tests find
    // SVC-AN at index 1 and still get 6.
    const std::pair<int, int> formas[] = {{-1, 1}, {0, 1}, {1, 5}, {2, 6}, {3, 7}, {4, 4}, {5, 1}};
    for (const auto& [i, codigo] : formas) {
        form->comboModo->SetItemIndex(i);
        const TFormaEmissao f = form->obterFormaEmissao();
        EXPECT_EQ(f.codigo, codigo) << i;
        // Whatever falls back to form 1 is described as Normal, even when the selector shows SCAN
        // or nothing.
        EXPECT_EQ(f.descricao, codigo == 1 ? QString("Normal") : form->comboModo->Text()) << i;
    }
}

TEST_F(Modos, AConfirmedChangeSwitchesTheComponentAndARefusedOneDoesNot)
{
    form->spdNFe().UF = "SP";
    form->carregarModosNFe();
    form->comboModo->SetItemIndex(0);
    form->carregarMotivosContingencia("Serviço paralisado");

    // Answers are queued before the action that opens the box, since the box opens inside the call
    // to escolhe().
    dialogs.Answer(ui::mrNo);
    escolhe(1);
    EXPECT_EQ(dialogs.Texts(), QStringList{"Deseja realmente mudar o Modo de Transmissão?"});
    EXPECT_EQ(form->spdNFe().ModoOperacao(), TModoOperacao::moNormal);
    EXPECT_EQ(form->comboModo->Text(), "SVC-AN");   // the user's pick stays

    dialogs.Clear();
    // Two boxes follow a confirmed change, the question and then the result, so two answers are
    // queued in that order.
    dialogs.Answer(ui::mrYes);
    dialogs.Answer(ui::mrOk);
    // The same entry is picked again. The index does not change, but the signal is sent all the
    // same, and the question is asked again because the component is still in normal mode.
    escolhe(1);
    EXPECT_EQ(dialogs.Texts(), (QStringList{"Deseja realmente mudar o Modo de Transmissão?",
                                            "Modo de Emissão alterado com sucesso para Contingência SVC-AN\r\n"
                                            "Informe o Motivo da Contingência."}));
    EXPECT_EQ(form->spdNFe().ModoOperacao(), TModoOperacao::moSVCAN);
    EXPECT_EQ(form->obterFormaEmissao().codigo, 6);
    EXPECT_TRUE(form->GroupBoxMotivoContingencia->isVisibleTo(form));

    // A reason is chosen so that going back to normal has something to clear; the index of -1
    // checked below shows that it did.
    form->ComboBoxMotivoContingencia->SetItemIndex(0);
    dialogs.Clear();
    dialogs.Answer(ui::mrYes);
    dialogs.Answer(ui::mrOk);
    escolhe(0);
    EXPECT_EQ(dialogs.Texts().value(1), "Modo de Emissão alterado com sucesso para Normal");
    EXPECT_EQ(form->spdNFe().ModoOperacao(), TModoOperacao::moNormal);
    EXPECT_FALSE(form->GroupBoxMotivoContingencia->isVisibleTo(form));
    EXPECT_EQ(form->ComboBoxMotivoContingencia->ItemIndex(), -1);
    // Empty errors show that no slot threw on the way; such an exception would reach the
    // application's handler and not the test.
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(Modos, ARefusedFsdaEntryGoesBackToNormalWithoutAsking)
{
    // Company 1 gets an explicit 0 and company 2 no value. Only the 0 refuses FS-DA; NULL counts
    // as permitted.
    exec("UPDATE NORVA_VEN.PARAMETROS SET PERMITE_CONTIGENCIA_FSDA = 0 WHERE CODIGO_EMPRESA = 1");
    exec("UPDATE NORVA_VEN.PARAMETROS SET PERMITE_CONTIGENCIA_FSDA = NULL WHERE CODIGO_EMPRESA = 2");
    EXPECT_FALSE(TF_eDoc_Nativo::permiteContingenciaFSDA(1));
    EXPECT_TRUE(TF_eDoc_Nativo::permiteContingenciaFSDA(2));

    // The flag is set before the list is loaded, because the list puts it into the entry's text as
    // "(Desabilitado)".
    form->vPermiteContigenciaFSDA = false;
    form->spdCTe().UF = "SP";
    form->carregarModosCTe();
    form->comboModo->SetItemIndex(0);
    EXPECT_EQ(form->comboModo->itemText(1), "FS-DA (Desabilitado)");
    escolhe(1);
    // A single box, the notice. The confirmation question of a normal change never comes up, and
    // both the selector and the component stay on normal.
    EXPECT_EQ(dialogs.Texts(), QStringList{"O Modo \"FS-DA\" está desabilitado nos Parâmetros Comerciais."});
    EXPECT_EQ(form->comboModo->ItemIndex(), 0);
    EXPECT_EQ(form->spdCTe().ModoOperacao(), TModoOperacao::moNormal);
}

TEST_F(Modos, TheReasonsAreTheTrimmedPiecesOfTheParameter)
{
    // Splitting at the semicolons gives five pieces. One is empty and one is a single space, so
    // after trimming three reasons are left, in their order in the parameter.
    form->carregarMotivosContingencia(" Serviço paralisado ;; ;Falha de rede;Sem energia");
    EXPECT_EQ(form->ComboBoxMotivoContingencia->Items(), (QStringList{"Serviço paralisado", "Falha de rede", "Sem energia"}));
    // Loading the list selects nothing, so the reason stays empty until the user picks one.
    EXPECT_EQ(form->ComboBoxMotivoContingencia->ItemIndex(), -1);
    EXPECT_TRUE(form->obterMotivoContingencia().isEmpty());
}

TEST_F(Modos, TheEmissionFormOfTheSelectionIsWrittenOntoTheNote)
{
    // The note must start in form 1 and have a full key of 44 digits, because the checks below
    // compare the key by position.
    const int id = int(number("SELECT MIN(ID_NOTA_FISCAL) FROM NORVA_NFE.NOTA_FISCAL WHERE FORMA_EMISSAO = 1 "
                              "AND LENGTH(CHAVE_ACESSO) = 44"));
    ASSERT_GT(id, 0);
    // Reads the key from the table on every call, so the comparisons see what was stored and not a
    // copy held by the form.
    const auto chave = [&] {
        return scalar("SELECT CHAVE_ACESSO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {data::Value(id)}).toString();
    };
    const QString normal = chave();
    // Position 34 counted from zero is the 35th digit of the access key, the emission form.
    ASSERT_EQ(normal.mid(34, 1), "1");
    form->comboModo->SetItems({"Normal", "SVC-AN", "EPEC"});
    form->comboModo->SetItemIndex(2);
    form->carregarMotivosContingencia("Serviço paralisado;Falha de rede");
    form->ComboBoxMotivoContingencia->SetItemIndex(1);
    // The note carries nothing but its id. The call fills in the description and writes the form,
    // the reason and the new key to the database.
    edoc_control::TNFe nota;
    nota.id_nota = id;
    form->aplicarFormaEmissaoNota(nota);
    EXPECT_EQ(nota.descricaoFormaEmissao, "EPEC");
    EXPECT_EQ(number("SELECT FORMA_EMISSAO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {data::Value(id)}), 4);
    EXPECT_EQ(scalar("SELECT JUSTIFICATIVA_CONTINGENCIA FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1",
                     {data::Value(id)}).toString(), "Falha de rede");
    // The key follows the form: the same note, a new numeric code and its check digit.
    const QString epec = chave();
    // The first 34 digits identify the note and stay. The digit of the form goes from 1 to 4, the
    // eight digits after it are drawn anew, and the last one is computed again over the first 43.
    EXPECT_EQ(epec.left(34), normal.left(34));
    EXPECT_EQ(epec.mid(34, 1), "4");
    EXPECT_NE(epec.mid(35, 8), normal.mid(35, 8));
    // The numeric code is checked against the note's number, the nine digits from position 25; an
    // empty answer means no problem was found.
    EXPECT_TRUE(fiscal::ProblemaCodigoNumerico(epec.mid(35, 8), epec.mid(25, 9)).isEmpty());
    EXPECT_EQ(epec.right(1), QString::number(fiscal::DigitoChaveAcesso(epec.left(43))));
    // The same form again keeps the key; back to normal builds another.
    form->setarFormaEmissaoNota(id, 4, "Falha de rede");
    EXPECT_EQ(chave(), epec);
    form->setarFormaEmissaoNota(id, 1, "");
    EXPECT_EQ(chave().mid(34, 1), "1");
    EXPECT_NE(chave(), epec);

    // From here on the stored routine fails on every call, so this part has to come last in the
    // test.
    replaceRoutine("NORVA_NFE.PKG_NOTA_FISCAL.SETARFORMAEMISSAO",
                   [](data::RoutineCall&) { data::DatabaseError::raise(20001, "Nota já transmitida."); });
    try {
        form->setarFormaEmissaoNota(id, 1, "");
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        // The form puts its own sentence before the database's message. EXPECT_THROW would not see
        // the text, hence the try block.
        EXPECT_STREQ(e.what(), "Problemas ao setar a forma de Emissão para Contingência! ORA-20001: Nota já transmitida.");
    }
}

TEST_F(Modos, TheEpecWatchTakesItsIntervalFromTheParameters)
{
    struct Case {
        data::Value ativa, intervalo;
        bool habilitar;
        bool ligado;
        int intervaloMs;      // 0: not looked at
        bool aviso;
    };
    // The interval is in minutes: 15 gives 15 * 60000 = 900000 ms. It is set even when the watch
    // is being switched off, as the second row shows. With the control at 0 or NULL the timer just
    // stops, while an active control without an interval is warned about.
    const Case cases[] = {
        {1, 15, true, true, 900000, false},
        {1, 15, false, false, 900000, false},
        {0, 15, true, false, 0, false},
        {data::Value(), 15, true, false, 0, false},
        {1, 0, true, false, 0, true},
        {1, data::Value(), true, false, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ativa.toString().toStdString() + "/" + c.intervalo.toString().toStdString());
        exec("UPDATE NORVA_NFE.PARAMETROS SET ATIVA_CONTROLE_EPEC = :1, CONTROLE_EPEC_INTERVALO = :2 WHERE CODIGO_EMPRESA = 1",
             {c.ativa, c.intervalo});
        // The form takes both values from its open parameter query, so the query is reopened after
        // the update.
        parametros();
        dialogs.Clear();
        // The timer starts switched on, so a case that expects it off proves that the call stopped
        // it, including the cases that end in Abort.
        form->TimerStandBy->SetEnabled(true);
        if (c.aviso) {
            EXPECT_THROW(form->HabilitarControleContingenciaEPEC(c.habilitar), data::Abort);
            EXPECT_EQ(dialogs.Texts(), QStringList{"Intervalo para o Controle de Contingência EPEC não configurado nos "
                                                   "Parametros da NFe. Por favor Verique!"});
        } else {
            form->HabilitarControleContingenciaEPEC(c.habilitar);
            EXPECT_TRUE(dialogs.Texts().isEmpty());
        }
        EXPECT_EQ(form->TimerStandBy->Enabled(), c.ligado);
        if (c.intervaloMs) EXPECT_EQ(form->TimerStandBy->Interval(), c.intervaloMs);
    }
}

TEST_F(Modos, TheAlertPanelCountsTheCompanysEpecNotesWaitingForAuthorisation)
{
    ASSERT_EQ(epec(), 2);   // the demo's
    form->PageControl1->SetActivePage(form->TabSheetNFe);
    // Neither a note of another company, nor an NFC-e, nor an authorised one counts; a refused
    // one does, as the dialog lists it to be sent again.
    const double epecId = number("SELECT MIN(ID_NOTA_FISCAL) FROM NORVA_NFE.NOTA_FISCAL WHERE FORMA_EMISSAO = 4 AND SITUACAO = 'P'");
    // The four copies differ from the seeded note in one respect each, and the steps of 10 keep
    // their ids apart. This one belongs to company 2.
    exec("INSERT INTO NORVA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, CHAVE_ACESSO, SITUACAO, FORMA_EMISSAO) "
         "SELECT ID_NOTA_FISCAL + 10, 2, CHAVE_ACESSO, 'P', 4 FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1",
         {data::Value(epecId)});
    // Digits 21 and 22 of the key are the document model. Replacing them with 65 makes the copy an
    // NFC-e while the key keeps its 44 digits.
    exec("INSERT INTO NORVA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, CHAVE_ACESSO, SITUACAO, FORMA_EMISSAO) "
         "SELECT ID_NOTA_FISCAL + 20, 1, SUBSTR(CHAVE_ACESSO, 1, 20) || '65' || SUBSTR(CHAVE_ACESSO, 23), 'P', 4 "
         "FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1",
         {data::Value(epecId)});
    exec("INSERT INTO NORVA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, CHAVE_ACESSO, SITUACAO, FORMA_EMISSAO) "
         "SELECT ID_NOTA_FISCAL + 30, 1, CHAVE_ACESSO, 'A', 4 FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1",
         {data::Value(epecId)});
    // The refused copy is the only one of the four that counts: the two seeded notes plus this one
    // give the 3 expected below.
    exec("INSERT INTO NORVA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, CHAVE_ACESSO, SITUACAO, FORMA_EMISSAO) "
         "SELECT ID_NOTA_FISCAL + 40, 1, CHAVE_ACESSO, 'R', 4 FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1",
         {data::Value(epecId)});
    parametros();
    form->comboModo->SetItems({"Normal", "SVC-AN", "EPEC"});
    // Normal is selected before the refresh, since the watch refreshes nothing in the EPEC mode,
    // as shown further down.
    form->comboModo->SetItemIndex(0);
    form->TrataIndicadoresContingencia(form->obterFormaEmissao());
    EXPECT_EQ(form->lblTextoDocumentosPendentes->text(), "Documentos em Contingência não Autorizados: 3 (Transmitir)");
    EXPECT_TRUE(form->pnlAlerta->isVisibleTo(form));
    EXPECT_TRUE(form->pnlAlerta->isEnabled());

    // The panel is the NF-e tabs': on another document's tab it goes, and comes back with the NF-e.
    for (ui::TabSheet* aba : {form->TabSheetMDFe, form->TabSheetCTe, form->TabSheetViagem, form->TabSheetNFSe}) {
        // Every pass starts from the NF-e tab with the panel showing, so that hiding it is seen
        // for each of the other tabs.
        form->PageControl1->SetActivePage(form->TabSheetNFe);
        form->TrataIndicadoresContingencia(form->obterFormaEmissao());
        ASSERT_TRUE(form->pnlAlerta->isVisibleTo(form));
        form->PageControl1->SetActivePage(aba);   // the tab change hides it
        EXPECT_FALSE(form->pnlAlerta->isVisibleTo(form)) << aba->objectName().toStdString();
        // A refresh while another tab is open must not bring the panel back, even though notes are
        // still waiting.
        form->TrataIndicadoresContingencia(form->obterFormaEmissao());
        EXPECT_FALSE(form->pnlAlerta->isVisibleTo(form)) << aba->objectName().toStdString();
    }
    form->PageControl1->SetActivePage(form->TabSheetNFe);
    exec("DELETE FROM NORVA_NFE.NOTA_FISCAL WHERE SITUACAO = 'R' AND FORMA_EMISSAO = 4");
    form->TrataIndicadoresContingencia(form->obterFormaEmissao());
    EXPECT_EQ(form->lblTextoDocumentosPendentes->text(), "Documentos em Contingência não Autorizados: 2 (Transmitir)");
    EXPECT_TRUE(form->pnlAlerta->isVisibleTo(form));

    // The watch's tick refreshes it; in another mode nothing is refreshed.
    exec("UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = :1", {data::Value(epecId)});
    // One note has just been authorised, so the true count is 1. The text still says 2 after this
    // tick because EPEC is selected.
    form->comboModo->SetItemIndex(2);
    form->TimerStandBy->Tick();
    EXPECT_EQ(form->lblTextoDocumentosPendentes->text(), "Documentos em Contingência não Autorizados: 2 (Transmitir)");
    form->comboModo->SetItemIndex(0);
    form->TimerStandBy->Tick();
    EXPECT_EQ(form->lblTextoDocumentosPendentes->text(), "Documentos em Contingência não Autorizados: 1 (Transmitir)");
    exec("UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE FORMA_EMISSAO = 4");
    // With no note waiting the panel goes away instead of showing a zero.
    form->TimerStandBy->Tick();
    EXPECT_FALSE(form->pnlAlerta->isVisibleTo(form));

    // A failing count hides the panel and goes on to the caller.
    exec("UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = 'P' WHERE ID_NOTA_FISCAL = :1", {data::Value(epecId)});
    // The panel is brought back first; otherwise the failure below would find it hidden already.
    form->TimerStandBy->Tick();
    ASSERT_TRUE(form->pnlAlerta->isVisibleTo(form));
    // Dropping the table makes the count itself fail. Nothing after this can use the notes, so it
    // stands at the end.
    exec("DROP TABLE NORVA_NFE.NOTA_FISCAL");
    EXPECT_THROW(form->TrataIndicadoresContingencia(form->obterFormaEmissao()), std::exception);
    EXPECT_FALSE(form->pnlAlerta->isVisibleTo(form));
}

TEST_F(Modos, TheStatusLabelsShowWhatTheAuthorityAnswered)
{
    conectaSefaz();
    // EPEC is set beforehand to show that asking for the status leaves the component's mode as it
    // was, whether the answer is good, bad or missing.
    form->spdNFe().SetModoOperacao(TModoOperacao::moEPEC);
    form->consultarStatusNFe();
    EXPECT_EQ(form->lblSefaz->text(), "Serviço em operação");
    EXPECT_EQ(form->lblScan->text(), "Status do serviço não consultado - SEFAZ em Operação");
    ASSERT_EQ(sefaz.requisicoes().size(), 1u);   // no second query
    EXPECT_EQ(sefaz.requisicoes()[0].caminho, "/ws/NFeStatusServico4.asmx");
    EXPECT_EQ(form->spdNFe().ModoOperacao(), TModoOperacao::moEPEC);

    sefaz.limpaRequisicoes();
    // When the normal service is down the contingency one is asked as well, which makes two
    // requests. With the service running there was only one.
    sefaz.setStatus(FakeSefaz::Status::Paralisado);
    form->consultarStatusNFe();
    EXPECT_EQ(form->lblSefaz->text(), "Servico Paralisado Momentaneamente (curto prazo)");
    // The fake authority has one status for all its paths, so both labels show the same text; the
    // log below tells the two queries apart.
    EXPECT_EQ(form->lblScan->text(), "Servico Paralisado Momentaneamente (curto prazo)");
    const auto log = sefaz.requisicoes();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].caminho, "/ws/NFeStatusServico4.asmx");
    EXPECT_EQ(log[1].caminho, "/svc-an/NFeStatusServico4.asmx");   // the contingency authoriser
    EXPECT_EQ(form->spdNFe().ModoOperacao(), TModoOperacao::moEPEC);

    sefaz.setStatus(FakeSefaz::Status::EmOperacao);
    // The answer takes 5000 ms and the component waits 200 ms, so each query times out and both
    // labels say that the status could not be verified.
    sefaz.setAtrasoMs(5000);
    form->spdNFe().TempoLimiteMs = 200;
    form->consultarStatusNFe();
    EXPECT_EQ(form->lblSefaz->text(), "Não foi possível verificar o status do serviço");
    EXPECT_EQ(form->lblScan->text(), "Não foi possível verificar o status do serviço");
    EXPECT_EQ(form->spdNFe().ModoOperacao(), TModoOperacao::moEPEC);
}

TEST_F(Modos, TheStatusButtonComesBackWithTheTimer)
{
    conectaSefaz();
    form->comboModo->SetItems({"Normal", "SVC-AN", "EPEC"});
    form->comboModo->SetItemIndex(2);
    // The timer is off at the start, so finding it enabled later can only come from the click.
    form->TimerAtualizaStatus->SetEnabled(false);
    form->btnAtualizaStatus->click();
    EXPECT_TRUE(sefaz.requisicoes().empty());   // not in EPEC
    // In EPEC the click does nothing at all: no request is sent and the button is not blocked
    // either.
    EXPECT_TRUE(form->btnAtualizaStatus->isEnabled());

    form->comboModo->SetItemIndex(0);
    // A line from before is left in the progress box to show that the click clears it.
    form->exibirLog("anterior", ui::clBlack);
    form->btnAtualizaStatus->click();
    EXPECT_EQ(sefaz.requisicoes().size(), 1u);
    EXPECT_EQ(form->lblSefaz->text(), "Serviço em operação");
    EXPECT_FALSE(form->btnAtualizaStatus->isEnabled());
    EXPECT_TRUE(form->TimerAtualizaStatus->Enabled());
    // The button stays blocked for three minutes, 3 * 60000 ms, which keeps the user from asking
    // the authority again and again.
    EXPECT_EQ(form->TimerAtualizaStatus->Interval(), 180000);
    // A cleared box may report no lines or one blank line; both are accepted.
    EXPECT_TRUE(form->RichProgresso->Lines().isEmpty() || form->RichProgresso->Lines() == QStringList{""});
    form->btnAtualizaStatus->click();   // disabled: nothing
    EXPECT_EQ(sefaz.requisicoes().size(), 1u);
    // The tick is fired by hand instead of waiting. It gives the button back and stops the timer,
    // so each click is good for one tick.
    form->TimerAtualizaStatus->Tick();
    EXPECT_TRUE(form->btnAtualizaStatus->isEnabled());
    EXPECT_FALSE(form->TimerAtualizaStatus->Enabled());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    // Without its certificate the component cannot ask: the error goes to the progress box and
    // the button stays disabled.
    form->spdNFe().CaminhoCertificado = host.filePath("nenhum.pfx");
    form->btnAtualizaStatus->click();
    // The failure still starts the block: the button was enabled before this click and is disabled
    // after it.
    EXPECT_EQ(form->lblSefaz->text(), "Não foi possível verificar o status do serviço");
    EXPECT_FALSE(form->btnAtualizaStatus->isEnabled());
    EXPECT_TRUE(form->RichProgresso->Lines().join('\n').contains("Certificado digital não encontrado"))
        << form->RichProgresso->Lines().join('\n').toStdString();
}

TEST_F(Modos, TheNfeEntryShowsTheStatusAndTheAlertPanel)
{
    // The authority has to be ready before the entry opens, because opening it already asks for
    // the status.
    conectaSefaz();
    const int id = int(number("SELECT MIN(ID_NOTA_FISCAL) FROM NORVA_NFE.NOTA_FISCAL WHERE EMITENTE = 0 AND "
                              "CODIGO_EMPRESA = 1 AND SITUACAO = 'A'"));
    ASSERT_GT(id, 0);
    bool shown = false;
    // These checks run while the form is shown as a dialog, at the moment the user would see it.
    // The flag proves that they ran at all.
    dialogs.OnModal("F_eDoc_Nativo", [&](ui::Form&) {
        shown = true;
        EXPECT_EQ(form->comboModo->Items(), (QStringList{"Normal", "SVC-AN", "EPEC"}));
        EXPECT_EQ(form->lblSefaz->text(), "Serviço em operação");
        EXPECT_TRUE(form->pnlAlerta->isVisibleTo(form));
        EXPECT_EQ(form->lblTextoDocumentosPendentes->text(), "Documentos em Contingência não Autorizados: 2 (Transmitir)");
        EXPECT_TRUE(form->TimerStandBy->Enabled());
        EXPECT_EQ(form->TimerStandBy->Interval(), 5 * 60000);
        EXPECT_FALSE(form->ComboBoxMotivoContingencia->Items().isEmpty());
    });
    form->gerenciarNFe(id);
    EXPECT_TRUE(shown);
    // The service answered that it is running, so the contingency authoriser was not asked and the
    // log holds one request.
    EXPECT_EQ(sefaz.requisicoes().size(), 1u);
    EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join('\n').toStdString();
}

// A consumer note opened in the manager: its component, set up from the company's parameters and
// nfceConfig.ini, asks the consumer notes' status service of the state once, and the label says
// what the authority answered.
TEST_F(Modos, TheNfceEntryShowsTheConsumerNotesServiceStatus)
{
    ASSERT_TRUE(certificadoNaAutoridade(*conn, host.filePath("empresa1.pfx"), QStringLiteral("senha-nfce-1"), sefaz));
    // The parameters are loaded after the certificate is set up. The state read from them names
    // the entries of the server table, so the test does not rely on a fixed one.
    edoc_control::CarregarParametrosEdoc(1);
    const QString uf = edoc_control::ParametrosEdoc().UF;
    ASSERT_FALSE(uf.isEmpty());
    const QString base = QStringLiteral("https://127.0.0.1:%1").arg(sefaz.porta());
    QFile f(host.filePath("servidores_nfce.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The same service is listed twice for the state, once plain and once under the NFCe name,
    // with different paths. A query sent to the wrong one would show in the log.
    f.write(("uf " + uf + " " + uf + "\nws " + uf + " 2 NfeStatusServico " + base + "/nfe/NFeStatusServico4.asmx\nws " + uf +
             " 2 NFCe/NfeStatusServico " + base + "/nfce/NFeStatusServico4.asmx\n")
                .toUtf8());
    f.close();
    {
        // The block ends the life of the settings object, which writes the file out on
        // destruction, before the form reads it.
        QSettings ini(host.filePath("nfceConfig.ini"), QSettings::IniFormat);
        ini.setValue("NFCe/Ambiente", 2);
        ini.setValue("NFCe/CaBundle", sefaz.caBundle());
        ini.setValue("NFCe/ArquivoServidores", host.filePath("servidores_nfce.txt"));
        ini.setValue("NFCe/TempoLimite", 60000);
    }
    const int id = int(number("SELECT MIN(ID_NOTA_FISCAL) FROM NORVA_NFE.NOTA_FISCAL WHERE EMITENTE = 0 AND "
                              "CODIGO_EMPRESA = 1 AND SITUACAO = 'A'"));
    ASSERT_GT(id, 0);
    // Model 65 is what makes the manager treat the note as a consumer note; everything else about
    // it stays as seeded.
    exec("UPDATE NORVA_NFE.NOTA_FISCAL SET MODELO = '65' WHERE ID_NOTA_FISCAL = :1", {data::Value(id)});
    const struct {
        FakeSefaz::Status status;
        const char* rotulo;
    } casos[] = {
        {FakeSefaz::Status::EmOperacao, "Serviço em operação"},
        {FakeSefaz::Status::Paralisado, "Servico Paralisado Momentaneamente (curto prazo)"},
        {FakeSefaz::Status::Falha, "Não foi possível verificar o status do serviço"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.rotulo);
        sefaz.setStatus(c.status);
        // The log is emptied for every case, so that the single request expected below belongs to
        // this opening of the form.
        sefaz.limpaRequisicoes();
        bool shown = false;
        // The handler is registered again in each pass because it captures this pass's shown and c
        // by reference.
        dialogs.OnModal("F_eDoc_Nativo", [&](ui::Form&) {
            shown = true;
            EXPECT_EQ(form->comboModo->Items(), QStringList{"Normal"});
            EXPECT_EQ(form->lblSefaz->text(), QString::fromUtf8(c.rotulo));
            EXPECT_FALSE(form->GroupBoxMotivoContingencia->isVisibleTo(form));
        });
        form->gerenciarNFe(id);
        EXPECT_TRUE(shown);
        // One query, to the consumer notes' service; no contingency service is asked.
        const auto log = sefaz.requisicoes();
        // Even when the service is down or fails there is no second query, unlike the NF-e, which
        // turns to its contingency service.
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].caminho, "/nfce/NFeStatusServico4.asmx");
        EXPECT_TRUE(log[0].corpo.contains("<tpAmb>2</tpAmb>")) << log[0].corpo.toStdString();
    }
}

}  // namespace

namespace {

TEST_F(Modos, TheServersStatusTextFillsTheLabelsAndTheSelector)
{
    form->comboModo->SetItems({"Normal", "FS-DA", "SCAN", "EPEC"});
    form->comboModo->SetItemIndex(0);
    // The values are separated by line breaks, bars and semicolons in a mixed way. The number
    // before the bar is left out of the label, and the semicolon inside "Serviço;em operação"
    // comes out as a space.
    const QString texto = "[Status]\r\nAMBIENTE=Homologação|MODOATUAL=SVCAN;SCAN=107|Serviço;em operação\r\n"
                          "NORMAL=108|Paralisado momentaneamente;[Estatística]\r\nTempoMedio=1";
    EXPECT_EQ(form->validarStatus(texto), "SVCAN");
    EXPECT_EQ(form->lblAmbiente->text(), "Homologação");
    EXPECT_EQ(form->lblScan->text(), "Serviço em operação");
    EXPECT_EQ(form->lblSefaz->text(), "Paralisado momentaneamente");
    // SVCAN selects the SCAN entry at index 2, although the two words differ, and the reason box
    // appears since this is not the normal mode.
    EXPECT_EQ(form->comboModo->ItemIndex(), 2);
    EXPECT_TRUE(form->GroupBoxMotivoContingencia->isVisibleTo(form));

    // The order of the rows matters: OUTRO matches no entry and expects 3 only because EPEC, just
    // before it, left the selector there.
    const std::pair<const char*, int> modos[] = {{"Normal", 0}, {"FSDA", 1}, {"FS", 1}, {"SVCRS", 2}, {"EPEC", 3}, {"OUTRO", 3}};
    for (const auto& [palavra, entrada] : modos) {
        // Here the fields are separated by spaces alone, and the words are still found.
        form->validarStatus(QString("AMBIENTE=Produção MODOATUAL=%1 SCAN=107|x NORMAL=107|y [Estatística]").arg(palavra));
        EXPECT_EQ(form->comboModo->ItemIndex(), entrada) << palavra;   // another word leaves the selection
        EXPECT_EQ(form->GroupBoxMotivoContingencia->isVisibleTo(form), entrada > 0) << palavra;
    }

    // The last value configured is the bar that separates the fields of the server's answer;
    // validarModo() depends on it.
    form->IdHTTP1.configura({{}, {}, {}, {}, {}, {}, QStringLiteral("|")});
    // Only the first bar splits the answer. What follows it is trimmed and shown whole, including
    // the second bar.
    form->validarModo("OK| Modo alterado para contingência | com sucesso ");
    EXPECT_EQ(form->RichProgresso->Lines().join(""), "Modo alterado para contingência | com sucesso");
}

}  // namespace

// The NF-e entry warns by the days left on the NF-e component's certificate; one that cannot
// be read is an error box and the entry goes on.
TEST_F(Modos, TheNFeEntryWarnsAboutTheComponentsCertificateByTheDaysLeft)
{
    // Expiry dates are counted from the current day, so the cases keep their meaning whenever the
    // test runs.
    const QDate hoje = QDate::currentDate();
    const struct {
        const char* caso;
        QDateTime vencimento;   // invalid: no certificate file at the path
        const char* aviso;
        bool vermelho;
        bool caixa;
    } casos[] = {
        {"30 days ahead", QDateTime(hoje.addDays(30), QTime(12, 0)), "Faltam 30 Dia(s) para vencer o Certificado Digital!", true, false},
        {"50 days ahead", QDateTime(hoje.addDays(50), QTime(12, 0)), "", false, false},
        {"today", QDateTime(hoje, QTime(23, 59, 30)), "O Certificado Digital Vence Hoje!", true, false},
        {"yesterday", QDateTime(hoje.addDays(-1), QTime(12, 0)), "O Certificado Digital expirou!", true, false},
        {"no file", QDateTime(), "", false, true},
    };
    const int id = int(number("SELECT MIN(ID_NOTA_FISCAL) FROM NORVA_NFE.NOTA_FISCAL WHERE SITUACAO = 'A' AND EMITENTE = 0 "
                              "AND CODIGO_EMPRESA = 1"));
    ASSERT_GT(id, 0);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        erp::CertificadoTeste cert;
        cert.caminho = host.filePath(QStringLiteral("vencimento.pfx"));
        cert.senha = QStringLiteral("senha-da-empresa");
        cert.cnpj = QStringLiteral("11222333000181");
        // The file of the case before is removed, so that the "no file" case really finds nothing
        // at the path.
        QFile::remove(cert.caminho);
        if (c.vencimento.isValid()) {
            // Validity starts 400 days before it ends, so in every case it began in the past and
            // only the end date makes a difference.
            cert.validoDesde = c.vencimento.addDays(-400).toUTC();
            // Certificates store their times in UTC. The label is compared with the local time
            // further down, so the form has to convert it back.
            cert.vencimento = c.vencimento.toUTC();
            ASSERT_TRUE(erp::criaCertificadoTeste(cert));
        }
        // A new form for each case, so that no label or style is carried over from the last one.
        // The fixture's destructor deletes the final one.
        delete form;
        form = ui::CreateForm<TF_eDoc_Nativo>(nullptr);
        form->spdNFe().CaminhoCertificado = cert.caminho;
        form->spdNFe().SenhaCertificado = cert.senha;
        dialogs.Clear();
        QString aviso, data, estilo;
        dialogs.OnModal("F_eDoc_Nativo", [&](ui::Form&) {
            // The texts are copied while the dialog is open and checked after it has closed.
            aviso = form->lblInfoCertificado->text();
            data = form->lblInfoDataCertificado->text();
            estilo = form->lblInfoDataCertificado->styleSheet();
        });
        form->gerenciarNFe(id);
        EXPECT_EQ(aviso, QString::fromUtf8(c.aviso));
        if (c.vencimento.isValid()) EXPECT_EQ(data, c.vencimento.toString("dd/MM/yyyy HH:mm:ss"));
        // The colour is looked for in the style of the date label, not of the warning label. The
        // 50-day case and the missing file must both leave it without red.
        EXPECT_EQ(estilo.contains("red"), c.vermelho);
        // Only the box about the certificate is counted, since the entry may open others. Reaching
        // this line in the "no file" case also shows that the entry went on after the box.
        const QStringList caixa = dialogs.Texts().filter(
            "Não foi possível localizar o certificado digital. Favor verifique o parâmetro \"caminho do certificado\"!\r");
        EXPECT_EQ(caixa.size(), c.caixa ? 1 : 0) << dialogs.Texts().join('\n').toStdString();
    }
    // No certificate configured, or a kind without a component: no date to show.
    for (const char* tipo : {"nfe", "nfse"}) {
        form->spdNFe().CaminhoCertificado.clear();
        // The label is emptied before each call, so the text checked next was written by that
        // call.
        form->lblInfoCertificado->clear();
        dialogs.Clear();
        form->VerificaVencimentoCertificado(QString::fromLatin1(tipo));
        EXPECT_EQ(form->lblInfoCertificado->text(), "Data de Validade do Certificado não encontrada!") << tipo;
        EXPECT_TRUE(dialogs.Texts().isEmpty()) << tipo;
    }
}
