// The MDF-e tab against the fake tax authority, the manager and its MDF-e component set up as
// the program does (the company's parameters and mdfeConfig.ini): "Envia" of the seeded
// manifests authorised, rejected and resolved, in contingency too, "Encerra" accepted and
// refused, "Cancela" accepted and refused, "Inserir Condutor", the e-mail, the XML export, the
// observations, the status, and what each leaves in the database; a manifest that is not
// authorised is neither closed nor cancelled nor given a driver, and nothing goes to the
// authority for it.

#include "invoices/FormFixture.h"

#include "AutoridadeTeste.h"

#include "edoc_control/U_eDocNFeCancelamento.h"
#include "edoc_control/U_eDocObservacao.h"
#include "erp/PkiTeste.h"
#include "fakes/smtp/FakeSmtp.h"
#include "framework/C_PesquisaGlobal5.h"
#include "U_eDoc_Nativo.h"
#include "erp/packages/pkg_rpl.h"
#include "erp/seed/SeedCTe.h"
#include "erp/seed/SeedMDFe.h"
#include "erp/seed/SeedTx2.h"
#include "fakes/sefaz/FakeSefaz.h"
#include "fakes/sefaz/FakeSefazMDFe.h"
#include "framework/U_NORVA.h"

#include <map>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include <functional>
#include <set>

using namespace invoicetest;
using namespace edoc_manager;

namespace {

constexpr int kRodo = erp::kMDFeRodoviario, kContratante = erp::kMDFeContratante;
const char* const kJustificativa = "Manifesto emitido com o veiculo errado.";

class ManagerMDFe : public SeededFixture {
protected:
    ManagerMDFe() : SeededFixture(30)
    {
        edoc_control::DefinePastaProgramaHospedeiro(host.path());
        ui::application().OnException = [this](const std::exception& e) { errors << QString::fromUtf8(e.what()); };
        EXPECT_TRUE(certificadoNaAutoridade(*conn, host.filePath("empresa1-mdfe.pfx"), QStringLiteral("senha-mdfe-empresa-1"),
                                            sefaz));
        // The program's own table (every state's manifests go to SVRS), its hosts the fake authority's.
        QFile tabela(host.filePath("servidores_mdfe.txt"));
        EXPECT_TRUE(tabela.open(QIODevice::WriteOnly));
        tabela.write(tabelaDoProgramaNaAutoridade(platform::fiscal::kServidoresMDFe,
                                                  QStringLiteral("https://127.0.0.1:%1").arg(sefaz.porta())));
        tabela.close();
        QSettings ini(host.filePath("mdfeConfig.ini"), QSettings::IniFormat);
        ini.setValue("MDFe/Ambiente", 2);
        ini.setValue("MDFe/CaBundle", sefaz.caBundle());
        ini.setValue("MDFe/ArquivoServidores", host.filePath("servidores_mdfe.txt"));
        ini.setValue("MDFe/DiretorioXml", host.filePath("xml"));
        ini.sync();
        novoGerenciador();
    }
    ~ManagerMDFe() override
    {
        delete form;
        edoc_control::DefinePastaProgramaHospedeiro({});
        ui::application().OnException = nullptr;
    }
    void novoGerenciador()
    {
        delete form;
        form = ui::CreateForm<TF_eDoc_Nativo>(nullptr);
        edoc_control::CarregarParametrosEdoc(1);
        edoc_control::ConfigurarComponenteMDFe(form->spdMDFe());
    }

    // The manager on the MDF-e tab over both seeded manifests; while it is shown only
    // `ticados` are ticked and `acao` runs.
    void manager(const std::vector<int>& ticados, const std::function<void()>& acao)
    {
        exec("DELETE FROM NORVA.CLAUSULA_IN WHERE CHAVE = 16");
        for (int id : {kRodo, kContratante})
            exec("INSERT INTO NORVA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (16, :1)", {data::Value(id)});
        bool mostrado = false;
        dialogs.OnModal("F_eDoc_Nativo", [&](ui::Form&) {
            mostrado = true;
            marcaSomente(form->Q_MDFe, "ID_MDFE", std::set<int>(ticados.begin(), ticados.end()));
            form->RichProgresso->Clear();
            acao();
            progresso = form->RichProgresso->Lines();
            html = form->RichProgresso->toHtml();
        });
        form->gerenciarMDFe();
        ASSERT_TRUE(mostrado);
    }
    void envia(const std::vector<int>& ids) { manager(ids, [&] { form->btnEnvia->Click(); }); }
    void encerra(const std::vector<int>& ids)
    {
        dialogs.Answer(ui::mrYes);   // "Deseja realmente Encerrar esta(s) MDFe(s)?"
        manager(ids, [&] { form->btnEncerra->Click(); });
    }
    void cancela(const std::vector<int>& ids)
    {
        dialogs.Answer(ui::mrYes);   // "Deseja realmente Cancelar esta(s) MDFe(s)?"
        dialogs.OnModal("F_eDocNFeCancelamento", [&](ui::Form& f) {
            auto& d = static_cast<edoc_control::TF_eDocNFeCancelamento&>(f);
            d.MemoJustificativaCancelamento->setPlainText(QString::fromLatin1(kJustificativa));
            d.B_Sair->Click();
        });
        manager(ids, [&] {
            try {
                form->btnCancela->Click();
            } catch (const data::Abort&) {
            }
        });
    }

    QString coluna(int id, const char* nome)
    {
        return scalar("SELECT " + std::string(nome) + " FROM NORVA_FIS.MDFE WHERE ID_MDFE = :1", {data::Value(id)}).toString();
    }
    QString chave(int id) { return coluna(id, "CHAVE_ACESSO"); }
    int pedidos(const char* servico) { return pedidosSefaz(sefaz, servico); }
    QString cor(const QString& texto) { return corDaLinha(html, texto); }
    // The progress box and the errors, for a failure's message.
    std::string linhas() const { return progresso.join('\n').toStdString() + "\n" + errors.join('\n').toStdString(); }

    // What the manager wrote, as lines and as HTML, and what reached the application's handler.
    QStringList progresso, errors;
    QString html;
    QTemporaryDir host;
    fakes::FakeSefaz sefaz;
    ui::ScriptedDialogs dialogs;
    ui::DialogsScope scope{dialogs};
    TF_eDoc_Nativo* form = nullptr;
};

TEST_F(ManagerMDFe, TwoManifestsGoOneByOneInOneBatchAndAreAuthorisedWithTheirProc)
{
    envia({kRodo, kContratante});
    EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join('\n').toStdString();
    for (int id : {kRodo, kContratante}) {
        SCOPED_TRACE(id);
        ASSERT_EQ(coluna(id, "SITUACAO_MDFE"), "A") << linhas() << sefaz.mdfe().contagem().ultimaRecusa.toStdString();
        const auto m = sefaz.mdfe().manifesto(chave(id));
        ASSERT_TRUE(m);
        EXPECT_EQ(coluna(id, "NUMERO_PROTOCOLO"), m->nProt);
        EXPECT_FALSE(coluna(id, "DATA_AUTORIZACAO").isEmpty());
        EXPECT_FALSE(coluna(id, "USUARIO_TRANSMISSAO").isEmpty());
        EXPECT_EQ(coluna(id, "FORMA_EMISSAO"), "1");
        const QString xml = coluna(id, "ARQUIVO_MDFE");
        EXPECT_TRUE(xml.contains("<mdfeProc") && xml.contains("versao=\"3.00\"") && xml.contains("<Signature"))
            << xml.left(300).toStdString();
        EXPECT_TRUE(xml.contains("<nProt>" + m->nProt + "</nProt>"));
        EXPECT_TRUE(coluna(id, "ARQUIVO_TX2").startsWith("incluirenviMDFe"));
    }
    // One batch number for both, two receptions.
    const QString lote1 = coluna(kRodo, "ARQUIVO_TX2").section('\n', 1, 1).trimmed();
    EXPECT_TRUE(lote1.startsWith("idLote="));
    EXPECT_EQ(coluna(kContratante, "ARQUIVO_TX2").section('\n', 1, 1).trimmed(), lote1);
    EXPECT_EQ(pedidos("MDFeRecepcaoSinc"), 2);
    EXPECT_EQ(sefaz.mdfe().contagem().recebidos, 2);
    const QString linha = "MDFe: 401 : Resultado: 100  Autorizado o uso do MDF-e";
    EXPECT_TRUE(progresso.contains(linha)) << linhas();
    EXPECT_EQ(cor(linha), "#008000");
    EXPECT_TRUE(progresso.contains("Montando lote de envio MDFe...")) << linhas();
}

TEST_F(ManagerMDFe, AManifestCarryingACancelledCTeIsRefusedWithItsKeyAndTheOtherGoes)
{
    // The road manifest carries the road CT-e, cancelled since.
    const QString cte = erp::chaveCTeDemo(*conn, erp::kCTeRodoviario - 4000);
    exec("UPDATE NORVA_FIS.CTE SET SITUACAO = 'C' WHERE ID_CTE = :1", {data::Value(erp::kCTeRodoviario)});
    envia({kRodo, kContratante});
    EXPECT_EQ(coluna(kRodo, "SITUACAO_MDFE"), "D") << linhas();
    EXPECT_TRUE(coluna(kRodo, "ARQUIVO_TX2").isEmpty());
    EXPECT_FALSE(sefaz.mdfe().manifesto(chave(kRodo)));
    const QString recusa = "Atenção! O MDF-e transporta documento cancelado; retire do manifesto: CT-e " + cte + ".";
    EXPECT_TRUE(progresso.contains(recusa)) << linhas();
    EXPECT_EQ(cor(recusa), "#ff0000");
    // The other one is sent as ever.
    EXPECT_EQ(coluna(kContratante, "SITUACAO_MDFE"), "A") << linhas();
    EXPECT_EQ(sefaz.mdfe().contagem().recebidos, 1);
}

TEST_F(ManagerMDFe, ARejectedManifestStaysInProcessingUntilTheResolveTypesItAgain)
{
    sefaz.mdfe().setResultado(401, 611, QStringLiteral("Rejeicao: Existe MDF-e nao encerrado para esta placa"));
    envia({kRodo});
    ASSERT_EQ(coluna(kRodo, "SITUACAO_MDFE"), "P") << linhas();
    EXPECT_TRUE(coluna(kRodo, "ARQUIVO_MDFE").isEmpty());
    const QString linha = "MDFe: 401 : Resultado: 611  Rejeicao: Existe MDF-e nao encerrado para esta placa";
    EXPECT_TRUE(progresso.contains(linha)) << linhas();
    EXPECT_EQ(cor(linha), "#ff0000");
    // Sending it again is refused: only a typed manifest goes.
    envia({kRodo});
    EXPECT_TRUE(dialogs.Texts().join('|').contains("Somente é permitido enviar MDFe em Digitação")) << linhas();
    EXPECT_EQ(pedidos("MDFeRecepcaoSinc"), 1);
    exec("UPDATE NORVA_FIS.MDFE SET FORMA_EMISSAO = 2 WHERE ID_MDFE = :1", {data::Value(kRodo)});
    manager({kRodo}, [&] { form->btnResolve->Click(); });
    EXPECT_EQ(coluna(kRodo, "SITUACAO_MDFE"), "D") << linhas();
    EXPECT_EQ(coluna(kRodo, "FORMA_EMISSAO"), "1");
    EXPECT_EQ(pedidos("MDFeConsulta"), 1);
    EXPECT_EQ(pedidos("MDFeRecepcaoSinc"), 1);
}

TEST_F(ManagerMDFe, ADeniedManifestIsDeniedInReplicationMode)
{
    sefaz.mdfe().setResultado(402, 110);
    envia({kContratante});
    EXPECT_EQ(coluna(kContratante, "SITUACAO_MDFE"), "G") << linhas();
    EXPECT_FALSE(erp::modoReplicacao(*conn));
    EXPECT_EQ(cor("MDFe: 402 : Resultado: 110  Uso Denegado"), "#ff0000");
}

TEST_F(ManagerMDFe, TheClosingIsAppliedOnceTheQueryConfirmsIt)
{
    envia({kRodo});
    ASSERT_EQ(coluna(kRodo, "SITUACAO_MDFE"), "A") << linhas();
    encerra({kRodo});
    EXPECT_EQ(coluna(kRodo, "SITUACAO_MDFE"), "E") << linhas();
    const auto m = sefaz.mdfe().manifesto(chave(kRodo));
    ASSERT_TRUE(m);
    // Closed where the issuer is, on the server's date.
    EXPECT_EQ(m->cMunEnc, QString::number(qRound(scalar("SELECT EMITENTE_MUNICIPIO_CODIGO FROM NORVA_FIS.MDFE WHERE ID_MDFE = :1",
                                                        {data::Value(kRodo)}).toDouble())));
    EXPECT_EQ(m->cUFEnc, "50");
    EXPECT_EQ(m->dtEnc, U_NORVA::RetornaDataServidor().toString("yyyy-MM-dd"));
    EXPECT_EQ(coluna(kRodo, "NUMERO_PROTOCOLO_ENCERRAMENTO").size(), 15);
    EXPECT_FALSE(coluna(kRodo, "DATA_ENCERRAMENTO").isEmpty());
    EXPECT_FALSE(coluna(kRodo, "USUARIO_ENCERRAMENTO").isEmpty());
    const QString linha = "MDFe: 000000401 : Resultado: 132  Encerramento de MDF-e homologado";
    EXPECT_TRUE(progresso.contains(linha)) << linhas();
    EXPECT_EQ(cor(linha), "#008000");
    // The NF-e it carries cannot be cancelled while the manifest is closed.
    EXPECT_TRUE(form->documentoEmMDFe(0, erp::kTx2Venda));
    EXPECT_EQ(form->Q_MDFeDocumentos.FieldByName("DESCRICAO_SITUACAO").AsString(), "ENCERRADA");
    // The tab's list names the closed manifest's situation too.
    form->Q_MDFe.Close();
    form->Q_MDFe.Open();
    QString situacao = QStringLiteral("<ausente>");
    for (form->Q_MDFe.First(); !form->Q_MDFe.Eof(); form->Q_MDFe.Next())
        if (form->Q_MDFe.FieldByName("ID_MDFE").AsInteger() == kRodo) situacao = form->Q_MDFe.FieldByName("DESCRICAO_SITUACAO").AsString();
    EXPECT_EQ(situacao, "ENCERRADA");
    EXPECT_TRUE(errors.isEmpty()) << linhas();
}

TEST_F(ManagerMDFe, ARefusedClosingLeavesTheManifestAuthorisedAndSaysWhy)
{
    envia({kRodo});
    ASSERT_EQ(coluna(kRodo, "SITUACAO_MDFE"), "A") << linhas();
    sefaz.mdfe().setResultadoEvento("110112", 631, QStringLiteral("Rejeicao: Duplicidade de evento"));
    encerra({kRodo});
    EXPECT_EQ(coluna(kRodo, "SITUACAO_MDFE"), "A") << linhas();
    EXPECT_TRUE(coluna(kRodo, "DATA_ENCERRAMENTO").isEmpty());
    EXPECT_EQ(cor("Evento: 631  Rejeicao: Duplicidade de evento"), "#ff0000") << linhas();
    EXPECT_TRUE(progresso.contains("MDFe: 000000401 : Resultado: 100  Autorizado o uso do MDF-e")) << linhas();
}

TEST_F(ManagerMDFe, AManifestNotAuthorisedIsNeitherClosedNorCancelledAndNothingIsSent)
{
    for (const char* s : {"D", "P", "C", "E"}) {
        SCOPED_TRACE(s);
        exec("UPDATE NORVA_FIS.MDFE SET SITUACAO_MDFE = :1, NUMERO_PROTOCOLO = '950000000000001' WHERE ID_MDFE = :2",
             {data::Value(QString::fromLatin1(s)), data::Value(kRodo)});
        sefaz.limpaRequisicoes();
        dialogs.Clear();
        encerra({kRodo});
        EXPECT_EQ(dialogs.Texts().join('|'),
                  QStringLiteral("Deseja realmente Encerrar esta(s) MDFe(s)?|Atenção! Somente é permitido encerrar uma MDFe "
                                 "na situação \"Autorizada\"!"));
        EXPECT_EQ(coluna(kRodo, "SITUACAO_MDFE"), s);
        EXPECT_TRUE(coluna(kRodo, "DATA_ENCERRAMENTO").isEmpty());
        EXPECT_EQ(pedidos("MDFeRecepcaoEvento") + pedidos("MDFeConsulta"), 0);
    }
    // Cancelling one in typing is refused by the selection check, before the dialog.
    exec("UPDATE NORVA_FIS.MDFE SET SITUACAO_MDFE = 'D' WHERE ID_MDFE = :1", {data::Value(kRodo)});
    dialogs.Clear();
    cancela({kRodo});
    EXPECT_TRUE(dialogs.Texts().join('|').startsWith(
        "Não é permitido o cancelamento da(s) MDFe(s) 401 pois somente é permitido o cancelamento de MDFe Autorizadas!"))
        << dialogs.Texts().join('|').toStdString();
    EXPECT_EQ(coluna(kRodo, "SITUACAO_MDFE"), "D");
    EXPECT_EQ(pedidos("MDFeRecepcaoEvento"), 0);
    EXPECT_EQ(sefaz.mdfe().contagem().eventos, 0);
}

TEST_F(ManagerMDFe, AnAcceptedCancellationIsBookedWithItsProtocol)
{
    envia({kContratante});
    ASSERT_EQ(coluna(kContratante, "SITUACAO_MDFE"), "A") << linhas();
    cancela({kContratante});
    EXPECT_EQ(coluna(kContratante, "SITUACAO_MDFE"), "C") << linhas() << dialogs.Texts().join('|').toStdString();
    EXPECT_EQ(coluna(kContratante, "NUMERO_PROTOCOLO_CANCELAMENTO").size(), 15);
    EXPECT_EQ(coluna(kContratante, "JUSTIFICATIVA_CANCELAMENTO"), kJustificativa);
    EXPECT_FALSE(coluna(kContratante, "DATA_CANCELAMENTO").isEmpty());
    EXPECT_FALSE(coluna(kContratante, "USUARIO_CANCELAMENTO").isEmpty());
    const auto m = sefaz.mdfe().manifesto(chave(kContratante));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->situacao, QLatin1Char('C'));
    EXPECT_EQ(cor("Evento registrado e vinculado a MDF-e"), "#008000") << linhas();
    // A cancelled manifest no longer holds its notes.
    EXPECT_FALSE(form->documentoEmMDFe(0, erp::kTx2Combustivel));
}

TEST_F(ManagerMDFe, ARefusedCancellationLeavesTheManifestAuthorisedWithTheRefusalInRed)
{
    envia({kContratante});
    ASSERT_EQ(coluna(kContratante, "SITUACAO_MDFE"), "A") << linhas();
    sefaz.mdfe().setResultadoEvento("110111", 220, QStringLiteral("Rejeicao: Prazo de cancelamento superior ao previsto"));
    cancela({kContratante});
    EXPECT_EQ(coluna(kContratante, "SITUACAO_MDFE"), "A") << linhas();
    EXPECT_EQ(sefaz.mdfe().manifesto(chave(kContratante))->situacao, QLatin1Char('A'));
    EXPECT_TRUE(coluna(kContratante, "NUMERO_PROTOCOLO_CANCELAMENTO").isEmpty());
    EXPECT_TRUE(coluna(kContratante, "DATA_CANCELAMENTO").isEmpty());
    EXPECT_EQ(cor("Rejeicao: Prazo de cancelamento superior ao previsto"), "#ff0000") << linhas();
    // The resolve finds it still authorised.
    manager({kContratante}, [&] { form->btnResolve->Click(); });
    EXPECT_EQ(coluna(kContratante, "SITUACAO_MDFE"), "A") << linhas();
}

TEST_F(ManagerMDFe, TheStatusFillsBothLabelsAndKeepsTheMode)
{
    manager({}, [&] {
        EXPECT_EQ(form->lblSefaz->text(), "Serviço em operação");
        EXPECT_EQ(form->lblScan->text(), "Serviço em operação");
        EXPECT_EQ(form->spdMDFe().ModoOperacao(), platform::fiscal::TModoOperacao::moNormal);
    });
    EXPECT_EQ(pedidos("MDFeStatusServico"), 2);
}

// ---- contingency ----

// In contingency the key carries emission form 2 with its own check digit (the rest of it
// kept) and the QR code the key signed; the manifest sent in Normal beside it keeps form 1.
TEST_F(ManagerMDFe, InContingencyTheKeyCarriesTheFormAndTheQrCodeTheSignedKey)
{
    const QString normal = chave(kRodo);
    ASSERT_EQ(normal.mid(34, 1), "1");
    manager({kRodo}, [&] {
        form->comboModo->SetItemIndex(1);
        form->ComboBoxMotivoContingencia->SetItemIndex(0);
        form->btnEnvia->Click();
    });
    ASSERT_EQ(coluna(kRodo, "SITUACAO_MDFE"), "A") << linhas() << sefaz.mdfe().contagem().ultimaRecusa.toStdString();
    const QString k = chave(kRodo);
    EXPECT_EQ(k.mid(34, 1), "2");
    EXPECT_EQ(k.left(34), normal.left(34));
    EXPECT_EQ(k.mid(35, 8), normal.mid(35, 8));
    EXPECT_EQ(coluna(kRodo, "CHAVE_ACESSO_DIGITO"), k.right(1));
    EXPECT_EQ(coluna(kRodo, "FORMA_EMISSAO"), "2");
    EXPECT_FALSE(coluna(kRodo, "CONTINGENCIA_JUSTIFICATIVA").isEmpty());
    const auto m = sefaz.mdfe().manifesto(k);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->tpEmis, "2");
    EXPECT_TRUE(coluna(kRodo, "ARQUIVO_MDFE").contains("&sign=")) << coluna(kRodo, "ARQUIVO_MDFE").right(600).toStdString();

    envia({kContratante});
    ASSERT_EQ(coluna(kContratante, "SITUACAO_MDFE"), "A") << linhas();
    EXPECT_EQ(chave(kContratante).mid(34, 1), "1");
    EXPECT_EQ(sefaz.mdfe().manifesto(chave(kContratante))->tpEmis, "1");
    EXPECT_FALSE(coluna(kContratante, "ARQUIVO_MDFE").contains("&sign="));
}

// The authority holds the QR code to the emission form: the signed key exactly in contingency,
// and a signature that is the key's.
TEST_F(ManagerMDFe, TheAuthorityRefusesAQrCodeThatDoesNotFollowTheEmissionForm)
{
    struct Caso {
        int forma;
        std::function<QString(const QString&)> altera;
        int cStat;
    };
    const auto semSign = [](const QString& x) { return QString(x).replace(QRegularExpression("&sign=[^\\]]*"), QString()); };
    const auto outraSign = [](const QString& x) {
        return QString(x).replace(QRegularExpression("&sign=([A-Za-z0-9+/]{8})"), "&sign=AAAAAAAA");
    };
    const auto comSign = [](const QString& x) { return QString(x).replace("&tpAmb=2", "&tpAmb=2&sign=QUJD"); };
    const Caso casos[] = {{2, semSign, 464}, {2, outraSign, 464}, {1, comSign, 464}, {2, {}, 100}};
    int nMDF = 0;
    // Inside the manager, as its send builds them.
    manager({}, [&] {
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.cStat * 10 + c.forma);
        // A fresh number each time: the authority refuses a number it authorised before.
        exec("UPDATE NORVA_FIS.MDFE SET NUMERO_MDFE = :1, CHAVE_ACESSO = :2, FORMA_EMISSAO = 1 WHERE ID_MDFE = :3",
             {data::Value(901 + nMDF), data::Value(erp::chaveMDFeDemo(*conn, 901 + nMDF)), data::Value(kRodo)});
        ++nMDF;
        TMDFe mdfe;
        mdfe.id_mdfe = kRodo;
        form->comboModo->SetItemIndex(c.forma - 1);
        form->gravarFormaEmissaoMDFe(mdfe);
        form->montarTx2MDFe(mdfe, 1);
        auto& componente = form->spdMDFe();
        QString xml = componente.AssinarMDFe(componente.ConverterTx2ParaXml("Formato=tx2\n" + mdfe.MDFe->join('\n')));
        ASSERT_EQ(xml.contains("&sign="), c.forma == 2);
        if (c.altera) xml = c.altera(xml);
        const QString resposta = componente.EnviarMDFeSincrono(xml);
        EXPECT_TRUE(resposta.contains("<cStat>" + QString::number(c.cStat) + "</cStat>"))
            << resposta.toStdString() << sefaz.mdfe().contagem().ultimaRecusa.toStdString();
    }
    });
    EXPECT_EQ(pedidos("MDFeRecepcaoSinc"), int(std::size(casos)));
}

// ---- the lists as the manager opens them ----

TEST_F(ManagerMDFe, EachListShowsItsDocumentsDateAndStateWithoutScrollingAndAYesNoAsABox)
{
    // The manager opens 960 px wide: a column that ends past its grid's room is cut at the edge.
    const int room = form->width() - 2 * 2 - 20;   // the tab's margins, a scroll bar's width
    const std::pair<const char*, ui::GridTableView*> grades[] = {
        {"CT-e", form->cxGridDBTCTeAvulso}, {"trip", form->cxGridDBTViagem}, {"MDF-e", form->cxGridDBTVMDFe}};
    for (const auto& [nome, grade] : grades) {
        SCOPED_TRACE(nome);
        ASSERT_NE(grade, nullptr);
        int fim = 0;
        std::map<QString, int> termina;
        for (const ui::GridColumn& c : grade->Columns()) {
            if (!c.Visible) continue;
            fim += c.Width;
            termina[c.Title] = fim;
        }
        for (const char* titulo : {"Emissão", "Situação"}) {
            ASSERT_TRUE(termina.count(QString::fromUtf8(titulo))) << titulo;
            EXPECT_LE(termina[QString::fromUtf8(titulo)], room) << titulo;
        }
    }
    // The romaneio's redelivery is a yes/no: a box, ticked on "Sim", that the list does not change.
    const ui::GridColumn* reentrega = form->DBTVRomaneio->ColumnByField(QStringLiteral("REENTREGA"));
    ASSERT_NE(reentrega, nullptr);
    EXPECT_EQ(reentrega->CheckedValue, QStringLiteral("Sim"));
    EXPECT_TRUE(reentrega->ReadOnly);
}

// ---- driver inclusion ----

class CondutorMDFe : public ManagerMDFe {
protected:
    // The search answers with the employee whose name holds `nome` (one hit confirms it).
    void escolhe(const char* nome)
    {
        dialogs.OnModal("F_PesquisaGlobal5", [this, nome](ui::Form& f) {
            auto& p = static_cast<framework::TF_PesquisaGlobal5&>(f);
            p.ComboBox1->SetText("Nome");
            p.ComboBox2->SetText("Contendo");
            p.Word_Search->SetText(QString::fromLatin1(nome));
            try {
                p.B_Localiza->Click();
            } catch (const data::Abort&) {
            }
            achados = p.Query.RecordCount();
            cpfMostrado = p.Query.FieldByName("CPF").DisplayText();
        });
    }
    void inclui(const std::vector<int>& ids) { manager(ids, [&] { form->btnInserirCondutor->Click(); }); }
    int condutores(int id, const char* cpf)
    {
        return scalar("SELECT COUNT(*) FROM NORVA_FIS.MDFE_MOTORISTA WHERE ID_MDFE = :1 AND CPF = :2",
                      {data::Value(id), data::Value(QString::fromLatin1(cpf))})
            .toInt64();
    }
    int achados = -1;
    QString cpfMostrado;
};

TEST_F(CondutorMDFe, EachDriverIsIncludedByItsOwnEventAndRecordedWithItsEntity)
{
    envia({kRodo});
    ASSERT_EQ(coluna(kRodo, "SITUACAO_MDFE"), "A") << linhas();
    // The button is not offered on the tab; its action still works on the selection.
    EXPECT_FALSE(form->btnInserirCondutor->isVisibleTo(form));
    escolhe("MARCOS");
    inclui({kRodo});
    EXPECT_EQ(achados, 1);
    // The search shows the CPF as a person reads it; the event and the record carry its digits.
    EXPECT_EQ(cpfMostrado, "529.982.247-25");
    EXPECT_EQ(condutores(kRodo, "52998224725"), 1) << linhas() << sefaz.mdfe().contagem().ultimaRecusa.toStdString();
    EXPECT_EQ(scalar("SELECT ID_ENTIDADE FROM NORVA_FIS.MDFE_MOTORISTA WHERE ID_MDFE = :1 AND CPF = '52998224725'",
                     {data::Value(kRodo)}).toInt64(),
              erp::kCondutorMDFe);
    EXPECT_EQ(cor("Evento registrado e vinculado a MDF-e"), "#008000") << linhas();
    // A second driver is the next event of its type: the authority refuses a sequence twice.
    escolhe("ANTONIO");
    inclui({kRodo});
    EXPECT_EQ(condutores(kRodo, "39053344705"), 1) << linhas() << sefaz.mdfe().contagem().ultimaRecusa.toStdString();
    const auto m = sefaz.mdfe().manifesto(chave(kRodo));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->condutores, (std::vector<std::pair<QString, QString>>{{"MARCOS PEREIRA MOTORISTA", "52998224725"},
                                                                     {"ANTONIO ALVES MOTORISTA", "39053344705"}}));
    EXPECT_EQ(m->situacao, QLatin1Char('A'));
    EXPECT_EQ(coluna(kRodo, "SITUACAO_MDFE"), "A");
    EXPECT_TRUE(errors.isEmpty()) << linhas();
}

TEST_F(CondutorMDFe, ARefusedInclusionRecordsNothingAndSaysWhy)
{
    envia({kRodo});
    ASSERT_EQ(coluna(kRodo, "SITUACAO_MDFE"), "A") << linhas();
    sefaz.mdfe().setResultadoEvento("110114", 458, QStringLiteral("Rejeicao: Condutor ja informado"));
    escolhe("MARCOS");
    inclui({kRodo});
    EXPECT_EQ(condutores(kRodo, "52998224725"), 0);
    EXPECT_EQ(cor("Inclusão do condutor recusada: 458  Rejeicao: Condutor ja informado"), "#ff0000") << linhas();
    EXPECT_EQ(pedidos("MDFeRecepcaoEvento"), 1);
}

// Only an authorised manifest takes a driver, and only an employee of the drivers' function is
// offered: nothing reaches the authority otherwise.
TEST_F(CondutorMDFe, NothingIsSentForAManifestNotAuthorisedNorWithoutAChoice)
{
    for (const char* s : {"D", "P", "C", "E"}) {
        SCOPED_TRACE(s);
        exec("UPDATE NORVA_FIS.MDFE SET SITUACAO_MDFE = :1, NUMERO_PROTOCOLO = '950000000000001' WHERE ID_MDFE = :2",
             {data::Value(QString::fromLatin1(s)), data::Value(kRodo)});
        dialogs.Clear();
        escolhe("MARCOS");
        inclui({kRodo});
        EXPECT_EQ(dialogs.Texts().join('|'),
                  "Atenção! Somente é permitido inserir um novo condutor para uma MDFe na situação \"Autorizada\"!");
    }
    // The clerk is no driver: the search finds nothing and nothing is chosen.
    exec("UPDATE NORVA_FIS.MDFE SET SITUACAO_MDFE = 'A' WHERE ID_MDFE = :1", {data::Value(kRodo)});
    escolhe("ESCRITURARIA");
    inclui({kRodo});
    EXPECT_EQ(achados, 0);
    EXPECT_EQ(pedidos("MDFeRecepcaoEvento") + pedidos("MDFeConsulta"), 0);
    EXPECT_EQ(condutores(kRodo, "11144477735"), 0);
}

// The component refuses a driver the layout cannot carry before anything is sent.
TEST_F(CondutorMDFe, TheComponentRefusesABadDriverBeforeSending)
{
    const QString k = chave(kRodo), protocolo = QStringLiteral("950000000000001"), quando = QStringLiteral("2026-12-10T10:00:00");
    const struct {
        QString chave, protocolo, nome, cpf, porque;
    } casos[] = {{k, protocolo, "MARCOS PEREIRA", "52998224726", "CPF do condutor"},
                 {k, protocolo, "MARCOS PEREIRA", "5299822472", "CPF do condutor"},
                 {k, protocolo, "MARCOS PEREIRA", "11111111111", "CPF do condutor"},
                 {k, protocolo, " M ", "52998224725", "nome do condutor"},
                 {k, protocolo, QString(61, QLatin1Char('A')), "52998224725", "nome do condutor"},
                 {k, "95000000000001", "MARCOS PEREIRA", "52998224725", "Protocolo"},
                 {k.left(43), protocolo, "MARCOS PEREIRA", "52998224725", "Chave"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome.toStdString() + " " + c.cpf.toStdString());
        try {
            form->spdMDFe().IncluirCondutorMDFe(c.chave, c.protocolo, "-04:00", 1, quando, c.nome, c.cpf);
            ADD_FAILURE() << "accepted";
        } catch (const platform::fiscal::EFiscal& e) {
            EXPECT_TRUE(e.message().contains(c.porque)) << e.message().toStdString();
        }
    }
    EXPECT_EQ(pedidos("MDFeRecepcaoEvento"), 0);
}

// ---- e-mail ----

class EmailMDFe : public ManagerMDFe {
protected:
    EmailMDFe()
    {
        // The component's bundle trusts both the authority and the mail server.
        smtp = servidorSmtpDaEmpresa(*conn, sefaz, host.filePath("cas.pem"), QStringLiteral("faturamento@norva.example"),
                                     kSenhaSmtp);
        QSettings ini(host.filePath("mdfeConfig.ini"), QSettings::IniFormat);
        ini.setValue("MDFe/CaBundle", host.filePath("cas.pem"));
        ini.sync();
        novoGerenciador();
    }
    // A billing ("FA") or other address of the entity the statement names.
    void endereco(const std::string& entidade, const char* tipo, const char* email)
    {
        exec("INSERT INTO NORVA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) "
             "VALUES ((SELECT NVL(MAX(ID_ENTIDADE_EMAIL), 0) + 1 FROM NORVA_VEN.ENTIDADE_EMAIL), (" + entidade + "), :1, :2)",
             {data::Value(QString::fromLatin1(tipo)), data::Value(QString::fromLatin1(email))});
    }
    QStringList destinatarios() const
    {
        QStringList r;
        for (const auto& m : smtp->mensagens()) r << m.para;
        r.sort();
        return r;
    }
    const QString kSenhaSmtp = QStringLiteral("smtp-senha-5801");
    std::unique_ptr<fakes::smtp::FakeSmtp> smtp;
};

// After the authorisation each billing address of the recipients of the NF-e and the CT-e the
// manifest carries, of its other documents and of its issuer gets the XML and the DAMDFE once.
TEST_F(EmailMDFe, AnAuthorisedManifestIsMailedToTheRecipientsOfWhatItCarries)
{
    const std::string nota = "SELECT ID_ENTIDADE_DEST FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = " +
                             std::to_string(erp::kTx2Venda);
    endereco(nota, "FA", "compras@cliente.example");
    endereco(nota, "CO", "outro@cliente.example");   // not a billing address
    // The CT-e's recipient and the issuer: entities of their own.
    exec("UPDATE NORVA_FIS.CTE SET DESTINATARIO_ID_ENTIDADE = 5897 WHERE ID_CTE = :1", {data::Value(erp::kCTeRodoviario)});
    endereco("SELECT 5897 FROM DUAL", "FA", "recebimento@destino.example");
    exec("UPDATE NORVA_FIS.MDFE SET EMITENTE_ID_ENTIDADE = 5899 WHERE ID_MDFE = :1", {data::Value(kRodo)});
    endereco("SELECT 5899 FROM DUAL", "FA", "frota@norva.example");
    // An address of another manifest's note is not this one's.
    endereco("SELECT ID_ENTIDADE_DEST FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = " + std::to_string(erp::kTx2Combustivel),
             "FA", "combustivel@cliente.example");
    envia({kRodo});
    ASSERT_EQ(coluna(kRodo, "SITUACAO_MDFE"), "A") << linhas();
    EXPECT_EQ(destinatarios(), (QStringList{"compras@cliente.example", "frota@norva.example", "recebimento@destino.example"}))
        << linhas();
    const auto m = smtp->mensagens();
    ASSERT_FALSE(m.empty());
    const QString k = chave(kRodo);
    EXPECT_TRUE(m[0].tls);
    EXPECT_EQ(m[0].usuario, "faturamento@norva.example");
    EXPECT_EQ(m[0].anexos(), (QStringList{k + ".xml", k + ".pdf"}));
    EXPECT_TRUE(m[0].anexo(k + ".pdf").startsWith("%PDF"));
    EXPECT_EQ(QString::fromUtf8(m[0].anexo(k + ".xml")), coluna(kRodo, "ARQUIVO_MDFE"));
    // After a send the mail adds no lines of its own.
    EXPECT_FALSE(progresso.join('\n').contains("Enviando email...")) << linhas();
    EXPECT_FALSE((progresso + errors).join('\n').contains(kSenhaSmtp));
}

TEST_F(EmailMDFe, TheResendIsOnlyForAuthorisedManifestsAndNamesEachAddress)
{
    endereco("SELECT ID_ENTIDADE_DEST FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = " + std::to_string(erp::kTx2Venda),
             "FA", "compras@cliente.example");
    dialogs.Clear();
    manager({kRodo, kContratante}, [&] { form->btnReenvia->Click(); });
    EXPECT_EQ(dialogs.Texts().join('|'),
              "Para a(s) mdfe(s) 401,402 selecionada(s) não é permitido envio de email! Somente é permitido enviar e-mail "
              "de MDFes Autorizadas! ");
    EXPECT_TRUE(smtp->mensagens().empty());
    envia({kRodo});
    ASSERT_EQ(coluna(kRodo, "SITUACAO_MDFE"), "A") << linhas();
    ASSERT_EQ(smtp->mensagens().size(), 1u);
    dialogs.Clear();
    dialogs.Answer(ui::mrYes);   // "Deseja reenviar o email da MDFe?"
    manager({kRodo}, [&] { form->btnReenvia->Click(); });
    EXPECT_EQ(dialogs.Texts().join('|'), "Deseja reenviar o email da MDFe?");
    EXPECT_EQ(smtp->mensagens().size(), 2u);
    EXPECT_EQ(cor("! MDFe: 401 ! Destinatário :compras@cliente.example"), "#008000") << linhas();
    // A server that refuses the login leaves a red line naming the manifest.
    exec("UPDATE NORVA_NFE.PARAMETROS SET SENHA_EMAIL = 'errada' WHERE CODIGO_EMPRESA = 1");
    dialogs.Answer(ui::mrYes);
    manager({kRodo}, [&] { form->btnReenvia->Click(); });
    EXPECT_EQ(smtp->mensagens().size(), 2u);
    bool vermelha = false;
    for (const QString& l : progresso)
        if (l.startsWith("MDFe: 401 : ")) vermelha = cor(l) == "#ff0000";
    EXPECT_TRUE(vermelha) << linhas();
}

// A line that carries neither a CT-e nor a note names its addressee itself: that addressee is
// mailed too; the addressee named on a line of a note is the note's own recipient's business.
TEST_F(EmailMDFe, TheAddresseeOfALineWithNeitherCTeNorNoteIsMailedToo)
{
    envia({kRodo});
    ASSERT_EQ(coluna(kRodo, "SITUACAO_MDFE"), "A") << linhas();
    const auto antes = smtp->mensagens().size();
    exec("INSERT INTO NORVA_FIS.MDFE_DOCUMENTO (ID_MDFE_DOCUMENTO, ID_MDFE, MODELO_TIPO, ID_ENTIDADE_DESTINATARIO) "
         "VALUES (58019, :1, 3, 5896)",
         {data::Value(kRodo)});
    endereco("SELECT 5896 FROM DUAL", "FA", "papel@destino.example");
    exec("UPDATE NORVA_FIS.MDFE_DOCUMENTO SET ID_ENTIDADE_DESTINATARIO = 5895 WHERE ID_MDFE_DOCUMENTO = 58012");
    endereco("SELECT 5895 FROM DUAL", "FA", "linha-da-nota@destino.example");
    dialogs.Answer(ui::mrYes);   // "Deseja reenviar o email da MDFe?"
    manager({kRodo}, [&] { form->btnReenvia->Click(); });
    QStringList para;
    const auto m = smtp->mensagens();
    for (std::size_t i = antes; i < m.size(); ++i) para << m[i].para;
    EXPECT_TRUE(para.contains("papel@destino.example")) << para.join(',').toStdString() << linhas();
    EXPECT_FALSE(para.contains("linha-da-nota@destino.example")) << para.join(',').toStdString();
}

// ---- XML export and observations ----

TEST_F(ManagerMDFe, TheXmlOfAuthorisedOrCancelledManifestsIsExportedToTheChosenFolder)
{
    QTemporaryDir pasta;
    dialogs.Clear();
    manager({kRodo}, [&] { form->btnExporta->Click(); });
    EXPECT_EQ(dialogs.Texts().join('|'),
              "O(s) MDFe(s) 401 selecionado(s) não podem ser exportados! Somente é permitido exportar XML de MDFes "
              "Autorizados ou Cancelados! ");
    EXPECT_TRUE(QDir(pasta.path()).entryList(QDir::Files).isEmpty());
    envia({kRodo, kContratante});
    ASSERT_EQ(coluna(kRodo, "SITUACAO_MDFE"), "A") << linhas();
    cancela({kContratante});
    ASSERT_EQ(coluna(kContratante, "SITUACAO_MDFE"), "C") << linhas();
    dialogs.Clear();
    dialogs.Answer(ui::mrYes);   // "Deseja realmente Exportar o XML?"
    dialogs.AnswerText(pasta.path());
    manager({kRodo, kContratante}, [&] { form->btnExporta->Click(); });
    for (int id : {kRodo, kContratante}) {
        QFile f(QDir(pasta.path()).filePath(chave(id) + ".xml"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << linhas();
        EXPECT_EQ(QString::fromUtf8(f.readAll()), coluna(id, "ARQUIVO_MDFE"));
    }
    EXPECT_EQ(cor("Xml gerado com Sucesso no caminho: " + pasta.path()), "#008000") << linhas();
}

TEST_F(ManagerMDFe, TheObservationsOfAManifestInTypingAreItsComplementaryInformation)
{
    dialogs.OnModal("F_eDocObservacao", [&](ui::Form& f) {
        auto& d = static_cast<edoc_control::TF_eDocObservacao&>(f);
        EXPECT_EQ(d.DBMemo1->toPlainText(), "CARGA REFRIGERADA\nMANTER A -18 GRAUS");
        d.DBMemo1->setPlainText("CARGA REFRIGERADA A -18 GRAUS\nNAO EMPILHAR");
        d.B_Grava->Click();
    });
    manager({kRodo}, [&] { form->btnObservacaoMDFe->Click(); });
    EXPECT_EQ(coluna(kRodo, "INFORMACAO_COMPLEMENTAR"), "CARGA REFRIGERADA A -18 GRAUS\nNAO EMPILHAR") << linhas();
    EXPECT_EQ(coluna(kContratante, "INFORMACAO_COMPLEMENTAR"), "");
    // Only manifests in typing; none selected is refused too.
    for (const auto& [ticados, texto] :
         {std::pair{std::vector<int>{kRodo, kContratante}, "Somente é permitido alterar observações de MDFe em digitaçao!"},
          std::pair{std::vector<int>{}, "Selecione um mdfe para prosseguir!"}}) {
        exec("UPDATE NORVA_FIS.MDFE SET SITUACAO_MDFE = 'A' WHERE ID_MDFE = :1", {data::Value(kContratante)});
        dialogs.Clear();
        manager(ticados, [&] { form->btnObservacaoMDFe->Click(); });
        EXPECT_EQ(dialogs.Texts().join('|'), QString::fromUtf8(texto));
    }
}

}  // namespace
