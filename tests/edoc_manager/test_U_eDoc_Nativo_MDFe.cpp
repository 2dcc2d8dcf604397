// The MDF-e tab against the fake tax authority, the manager and its MDF-e component set up as
// the program does (the company's parameters and mdfeConfig.ini): "Envia" of the seeded
// manifests authorised, rejected and resolved, "Encerra" accepted and refused, "Cancela"
// accepted and refused, the status, and what each leaves in the database; a manifest that is
// not authorised is neither closed nor cancelled, and nothing goes to the authority for it.

#include "invoices/FormFixture.h"

#include "AutoridadeTeste.h"

#include "edoc_control/U_eDocNFeCancelamento.h"
#include "edoc_manager/U_eDoc_Nativo.h"
#include "erp/packages/pkg_rpl.h"
#include "erp/seed/SeedMDFe.h"
#include "erp/seed/SeedTx2.h"
#include "fakes/sefaz/FakeSefaz.h"
#include "fakes/sefaz/FakeSefazMDFe.h"
#include "framework/U_NORVA.h"

#include <QFile>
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
        // Every state's manifests go to SVRS, here the fake.
        QFile tabela(host.filePath("servidores_mdfe.txt"));
        EXPECT_TRUE(tabela.open(QIODevice::WriteOnly));
        tabela.write("uf MS SVRS\n");
        for (const char* s : {"MDFeRecepcaoSinc", "MDFeRecepcaoEvento", "MDFeConsulta", "MDFeStatusServico"})
            tabela.write(("ws SVRS 2 " + QString::fromLatin1(s) + " " + sefaz.urlMDFe(QString::fromLatin1(s)) + "\n").toUtf8());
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
    EXPECT_EQ(cor("Encerramento recusado: 631  Rejeicao: Duplicidade de evento"), "#ff0000") << linhas();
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

TEST_F(ManagerMDFe, ARefusedCancellationLeavesTheManifestInProcessingForTheResolve)
{
    envia({kContratante});
    ASSERT_EQ(coluna(kContratante, "SITUACAO_MDFE"), "A") << linhas();
    sefaz.mdfe().setResultadoEvento("110111", 220, QStringLiteral("Rejeicao: Prazo de cancelamento superior ao previsto"));
    cancela({kContratante});
    EXPECT_EQ(coluna(kContratante, "SITUACAO_MDFE"), "P") << linhas();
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

}  // namespace
