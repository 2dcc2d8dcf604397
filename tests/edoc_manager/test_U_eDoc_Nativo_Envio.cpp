// "Envia" on NF-e against the fake tax authority: the batch built, converted, signed and
// sent, the receipt polled, and what each note holds afterwards (situation, protocol, receipt,
// XML) for an authorisation, a rejection among three, denials, a batch still in processing,
// a slow or unreachable authority; the EPEC re-send and its bound; no secret in the progress.

#include "invoices/FormFixture.h"

#include "edoc_manager/U_eDoc_Nativo.h"
#include "erp/CertificadoTeste.h"
#include "erp/seed/SeedTx2.h"
#include "fakes/sefaz/FakeSefaz.h"
#include "framework/U_NORVA.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <functional>

using namespace invoicetest;
using namespace edoc_manager;
using fakes::FakeSefaz;

namespace {

const QString kSenha = QStringLiteral("senha-da-empresa-1");

class Envio : public SeededFixture {
protected:
    Envio() : SeededFixture(30)
    {
        edoc_control::DefinePastaProgramaHospedeiro(host.path());
        ui::application().OnException = [this](const std::exception& e) { errors << QString::fromUtf8(e.what()); };
        for (int id : {996001, 996002, 996003}) erp::seedTx2VendaSimples(*conn, id);
        erp::CertificadoTeste c;
        c.caminho = host.filePath("empresa1.pfx");
        c.senha = kSenha;
        c.cnpj = QStringLiteral("11222333000181");
        EXPECT_TRUE(erp::criaCertificadoTeste(c));
        EXPECT_TRUE(sefaz.confiaPkcs12(c.caminho, c.senha));
        EXPECT_TRUE(sefaz.start());
        QFile f(host.filePath("servidores.txt"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("uf MS MS\nws MS 2 NfeStatusServico " + sefaz.urlStatus() + "\nws MS 2 NfeAutorizacao " +
                 sefaz.urlAutorizacao() + "\nws MS 2 NfeRetAutorizacao " + sefaz.urlRetAutorizacao() + "\n")
                    .toUtf8());
        f.close();
        // Short pauses: the first wait and the polls are the form's settings.
        QSettings ini(host.filePath("nfeConfig.ini"), QSettings::IniFormat);
        ini.setValue("NFe/IntervaloConsulta", 20);
        ini.setValue("NFe/NumeroTentativas", 2);
        ini.setValue("NFe/PausaEnvio", 0);
        ini.sync();
        form = ui::CreateForm<TF_eDoc_Nativo>(nullptr);
        fiscal::TspdNFe& nfe = form->spdNFe();
        nfe.UF = QStringLiteral("MS");
        nfe.CaminhoCertificado = c.caminho;
        nfe.SenhaCertificado = c.senha;
        nfe.CaBundle = sefaz.caBundle();
        nfe.ArquivoServidores = host.filePath("servidores.txt");
        nfe.DiretorioXml = host.filePath("xml");
        nfe.TempoLimiteMs = 3000;
    }
    ~Envio() override
    {
        delete form;
        edoc_control::DefinePastaProgramaHospedeiro({});
        ui::application().OnException = nullptr;
    }

    // Opens the manager on the first note and, while it is shown, ticks `ids` and runs `acao`.
    void manager(const std::vector<int>& ids, const std::function<void()>& acao)
    {
        bool shown = false;
        dialogs.OnModal("F_eDoc_Nativo", [&](ui::Form&) {
            shown = true;
            if (ids.size() > 1) {
                U_NORVA::LimpaClausulaIn(1);
                for (int id : ids) U_NORVA::InsereClausulaIn(1, double(id));
                form->Q_NFeSelecionada.Close();
                form->Q_NFeSelecionada.Open();
            }
            acao();
        });
        form->gerenciarNFe(ids.front());
        ASSERT_TRUE(shown);
    }
    // Sends the notes as "Envia" does: one through the button, several as the ticked batch.
    void envia(const std::vector<int>& ids)
    {
        manager(ids, [&] {
            if (ids.size() == 1) form->btnEnvia->Click();
            else form->enviarNFeSelecionadas(form->Q_NFeSelecionada);
            progresso = form->RichProgresso->Lines();
        });
    }

    struct Estado {
        QString situacao, protocolo, recibo, xml;
        int forma = 0;
    };
    Estado estado(int id)
    {
        Estado e;
        e.situacao = scalar("SELECT SITUACAO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {data::Value(id)}).toString();
        e.protocolo = scalar("SELECT NUMERO_PROTOCOLO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {data::Value(id)})
                          .toString();
        e.recibo =
            scalar("SELECT NUMERO_RECIBO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {data::Value(id)}).toString();
        e.xml = scalar("SELECT ARQUIVO_NFE FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {data::Value(id)}).toString();
        e.forma = int(number("SELECT FORMA_EMISSAO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {data::Value(id)}));
        return e;
    }
    int pedidos(const char* servico)
    {
        int n = 0;
        for (const auto& r : sefaz.requisicoes()) n += r.caminho.contains(QLatin1String(servico)) ? 1 : 0;
        return n;
    }
    void semSegredos()
    {
        EXPECT_FALSE(progresso.join('\n').contains(kSenha));
        EXPECT_FALSE(errors.join('\n').contains(kSenha));
        EXPECT_FALSE(progresso.join('\n').contains("PRIVATE KEY"));
    }

    QTemporaryDir host;
    FakeSefaz sefaz;
    QStringList errors, progresso;
    ui::ScriptedDialogs dialogs;
    ui::DialogsScope scope{dialogs};
    TF_eDoc_Nativo* form = nullptr;
};

TEST_F(Envio, ANoteSentIsAuthorisedWithItsProtocolReceiptAndXml)
{
    envia({996001});
    EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join('\n').toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    const Estado e = estado(996001);
    ASSERT_EQ(e.situacao, "A") << progresso.join('\n').toStdString() << "\n" << sefaz.ultimaRecusa().toStdString();
    EXPECT_EQ(e.protocolo.size(), 15);
    EXPECT_EQ(e.recibo.size(), 15);
    EXPECT_TRUE(e.xml.contains("<nfeProc")) << e.xml.toStdString();
    EXPECT_TRUE(e.xml.contains("<nProt>" + e.protocolo + "</nProt>"));
    EXPECT_TRUE(e.xml.contains("<Signature"));
    EXPECT_FALSE(scalar("SELECT DATA_AUTORIZACAO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 996001").isNull());
    EXPECT_TRUE(scalar("SELECT ARQUIVO_TX2 FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 996001").toString()
                    .startsWith("INCLUIR"));
    // The progress box, step by step, ending in the authorisation; an empty line closes it.
    ASSERT_GE(progresso.size(), 6);
    EXPECT_EQ(progresso.mid(0, 5).join('|'), QStringList({"Montando lote de envio NFe...", "NFe 11001 adicionado ao lote.",
                                                          "Enviando Lote...aguardando retorno da SEFAZ",
                                                          "Processando retorno...",
                                                          "NFe: 000011001 : Autorizado o uso da NF-e"})
                                                  .join('|'));
    EXPECT_EQ(pedidos("NFeAutorizacao4"), 1);
    EXPECT_EQ(pedidos("NFeRetAutorizacao4"), 1);
    EXPECT_TRUE(sefaz.ultimaRecusa().isEmpty());
    semSegredos();
}

TEST_F(Envio, OneOfThreeRejectedGoesBackToTypingTheOthersAreAuthorised)
{
    sefaz.setResultadoNota(11002, 539);
    envia({996001, 996002, 996003});
    for (int id : {996001, 996003}) {
        const Estado e = estado(id);
        EXPECT_EQ(e.situacao, "A") << id;
        EXPECT_FALSE(e.protocolo.isEmpty());
        EXPECT_TRUE(e.xml.contains("<nfeProc"));
    }
    const Estado r = estado(996002);
    EXPECT_EQ(r.situacao, "D");
    EXPECT_TRUE(r.protocolo.isEmpty());
    EXPECT_TRUE(r.xml.isEmpty());
    EXPECT_EQ(r.forma, 1);
    // One batch, one receipt for all three.
    EXPECT_EQ(pedidos("NFeAutorizacao4"), 1);
    EXPECT_EQ(estado(996001).recibo, r.recibo);
    EXPECT_TRUE(progresso.contains("NFe: 000011002 : Código 539  Rejeicao: Duplicidade de NF-e, com diferenca na Chave de "
                                   "Acesso"))
        << progresso.join('\n').toStdString();
    semSegredos();
}

TEST_F(Envio, EachProtocolGivesItsSituation)
{
    const struct {
        int cStat;
        const char* situacao;
        bool xml;
    } casos[] = {{110, "G", true}, {204, "P", false}, {539, "D", false}};
    int id = 996100;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.cStat);
        ++id;
        erp::seedTx2VendaSimples(*conn, id);
        sefaz.setResultadoNota(id - 985000, c.cStat);
        progresso.clear();
        envia({id});
        const Estado e = estado(id);
        EXPECT_EQ(e.situacao, c.situacao) << progresso.join('\n').toStdString();
        EXPECT_EQ(e.xml.contains("<nfeProc"), c.xml);
        EXPECT_EQ(e.recibo.size(), 15);
    }
}

TEST_F(Envio, ABatchInProcessingIsPolledUntilProcessed)
{
    // 105 twice, then 104: the first query and both configured polls.
    sefaz.setConsultasEmProcessamento(2);
    envia({996001});
    EXPECT_EQ(estado(996001).situacao, "A");
    EXPECT_EQ(pedidos("NFeRetAutorizacao4"), 3);
}

TEST_F(Envio, AReceiptNeverProcessedWithinThePollsLeavesTheNotesInProcessingWithTheirReceipt)
{
    sefaz.setConsultasEmProcessamento(-1);
    envia({996001, 996002});
    EXPECT_EQ(pedidos("NFeRetAutorizacao4"), 3);
    for (int id : {996001, 996002}) {
        const Estado e = estado(id);
        EXPECT_EQ(e.situacao, "P");
        EXPECT_EQ(e.recibo.size(), 15);
        EXPECT_TRUE(e.protocolo.isEmpty());
        EXPECT_TRUE(e.xml.isEmpty());
    }
    // The last reason, in black, and nothing applied.
    EXPECT_TRUE(progresso.contains("Lote em processamento")) << progresso.join('\n').toStdString();
}

TEST_F(Envio, ASlowReceiptLeavesTheNotesInProcessingWithTheirReceipt)
{
    sefaz.setAtrasoRetAutorizacaoMs(2000);
    form->spdNFe().TempoLimiteMs = 300;
    envia({996001});
    const Estado e = estado(996001);
    EXPECT_EQ(e.situacao, "P");
    EXPECT_EQ(e.recibo.size(), 15);
    EXPECT_TRUE(e.xml.isEmpty());
    semSegredos();
}

TEST_F(Envio, ASendWithoutAReceiptPutsTheNotesBackInTyping)
{
    const struct {
        const char* nome;
        std::function<void()> prepara;
    } casos[] = {
        {"the exchange times out", [&] {
             sefaz.setAtrasoMs(2000);
             form->spdNFe().TempoLimiteMs = 300;
         }},
        {"the authority is unreachable", [&] { sefaz.stop(); }},
        {"the certificate's password is wrong", [&] { form->spdNFe().SenhaCertificado = "errada"; }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        c.prepara();
        progresso.clear();
        envia({996001, 996002});
        for (int id : {996001, 996002}) {
            const Estado e = estado(id);
            EXPECT_EQ(e.situacao, "D") << progresso.join('\n').toStdString();
            EXPECT_TRUE(e.recibo.isEmpty());
        }
        // The failure in red after an empty line; the password named nowhere.
        ASSERT_GE(progresso.size(), 2);
        EXPECT_FALSE(progresso.last().isEmpty());
        EXPECT_FALSE(progresso.join('\n').contains(kSenha));
        EXPECT_FALSE(progresso.join('\n').contains("errada"));
    }
}

TEST_F(Envio, ANoteAcceptedInEpecIsSentAgainOnItsOwnUpToTheBound)
{
    sefaz.setResultadoNota(11001, 124, "EPEC 124 - Evento registrado: EPEC RECEBIDO ");
    manager({996001}, [&] {
        if (form->comboModo->findText("EPEC") < 0) form->comboModo->addItem("EPEC");
        form->comboModo->setCurrentText("EPEC");
        edoc_control::TRetornoManager r;
        form->enviarNFeUnica("996001", r);
        progresso = form->RichProgresso->Lines();
        EXPECT_EQ(r.situacao, "P");
        EXPECT_EQ(r.codigoRetorno, "124");
        EXPECT_EQ(r.descricaoRetorno, "NFe emitida em Contingência EPEC");
    });
    // The first send and two re-sends, then the bound.
    EXPECT_EQ(pedidos("NFeAutorizacao4"), 3);
    EXPECT_EQ(pedidos("NFeRetAutorizacao4"), 3);
    EXPECT_EQ(estado(996001).situacao, "P");
    EXPECT_EQ(progresso.count("Envio NFe..."), 3);
    EXPECT_TRUE(progresso.join('\n').contains("limite de 3 reenvios")) << progresso.join('\n').toStdString();
    // The text sent the component carried the re-send line.
    EXPECT_TRUE(scalar("SELECT ARQUIVO_TX2 FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 996001").toString()
                    .startsWith("INCLUIR"));
}

TEST_F(Envio, AProtocolIsInterpretedWithTheContingencyRules)
{
    const struct {
        const char* modo;
        const char* cStat;
        const char* motivo;
        const char* situacao;
        const char* codigo;
        const char* descricao;
    } casos[] = {
        {"EPEC", "124", "EPEC 124 evento ENVIADO", "P", "124", "NFe emitida em Contingência EPEC"},
        {"DPEC", "124", "DPEC 124 RECEBIDO", "P", "124", "NFe emitida em Contingência DPEC"},
        {"FS-DA", "999", "NOTA REGISTRADA 999", "P", "999", "NFe emitida em Contingência FS-DA"},
        {"CONTINGENCIA", "100", "REGISTRADA", "P", "999", "MDFe emitido em Contingência"},
        {"Normal", "100", "Autorizado o uso da NF-e", "A", "100", "Autorizado o uso da NF-e"},
        {"EPEC", "100", "Autorizado o uso da NF-e", "A", "100", "Autorizado o uso da NF-e"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.modo);
        edoc_control::TRetornoManager p, r;
        p.chaveAcesso = "50261211222333000181550010000110011000110010";
        p.situacao = c.cStat;
        p.descricaoSituacao = c.motivo;
        p.protocolo = "150260000011001";
        form->interpretarRetornoNFe(996001, p, r, c.modo);
        EXPECT_EQ(r.situacao, c.situacao);
        EXPECT_EQ(r.codigoRetorno, c.codigo);
        EXPECT_EQ(r.descricaoRetorno, c.descricao);
        EXPECT_EQ(r.numero_documento, "000011001");
        EXPECT_EQ(r.serie_documento, "001");
        EXPECT_EQ(r.modeloDocumento, "55");
        EXPECT_EQ(r.id_documento, 996001);
    }
    // A 468 of a note issued in EPEC (emission form 4 in its key) gets the advice.
    edoc_control::TRetornoManager p, r;
    p.chaveAcesso = "50261211222333000181550010000110014000110010";
    p.situacao = "468";
    p.descricaoSituacao = "Rejeicao: NF-e com Data-Hora de emissao atrasada";
    form->interpretarRetornoNFe(996001, p, r, "Normal");
    EXPECT_TRUE(r.EPEC);
    EXPECT_TRUE(r.descricaoRetorno.endsWith("Realize a Trasmissão da NFe Novamente."));
}

}  // namespace
