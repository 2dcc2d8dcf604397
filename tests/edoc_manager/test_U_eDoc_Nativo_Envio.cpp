// "Envia" on NF-e against the fake tax authority: the batch built, converted, signed and
// sent, the receipt polled, and what each note holds afterwards (situation, protocol, receipt,
// XML) for an authorisation, a rejection among three, denials, a batch still in processing,
// a slow or unreachable authority; the EPEC re-send and its bound; no secret in the progress.

#include "EnvioNFeFixture.h"

#include "U_eDoc_Nativo.h"
#include "AutoridadeTeste.h"
#include "erp/PkiTeste.h"
#include "fakes/sefaz/FakeSefazEventos.h"
#include "fakes/smtp/FakeSmtp.h"
#include "platform/files/PastaTrabalho.h"
#include "platform/fiscal/ChaveAcesso.h"
#include "framework/U_NORVA.h"
#include "framework/U_Preview.h"
#include "platform/report/PageModel.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QThread>
#include <QTemporaryDir>

#include <functional>

using namespace invoicetest;
using namespace edoc_manager;
using edoctest::EnvioNFeFixture;

namespace {

class Envio : public EnvioNFeFixture {
protected:
    // Sends the notes as "Envia" does: one through the button, several as the ticked batch.
    void envia(const std::vector<int>& ids)
    {
        manager(ids, [&] {
            if (ids.size() == 1) form->btnEnvia->Click();
            else form->enviarNFeFacade(form->Q_NFeSelecionada);
            progresso = form->RichProgresso->Lines();
            progressoHtml = form->RichProgresso->toHtml();
        });
    }
    void semSegredos()
    {
        EXPECT_FALSE(progresso.join('\n').contains(kSenha));
        EXPECT_FALSE(errors.join('\n').contains(kSenha));
        EXPECT_FALSE(progresso.join('\n').contains("PRIVATE KEY"));
    }

    // The colour the progress box gives the line holding `texto`.
    QString cor(const QString& texto)
    {
        const QString& html = progressoHtml;
        const qsizetype at = html.indexOf(texto.toHtmlEscaped());
        if (at < 0) return {};
        const qsizetype c = html.lastIndexOf(QLatin1String("color:"), at);
        return c < 0 ? QString() : html.mid(c + 6, 9).trimmed().left(7);
    }

    QString progressoHtml;
};

TEST_F(Envio, ANoteSentIsAuthorisedWithItsProtocolReceiptAndXml)
{
    envia({996001});
    EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join('\n').toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    const Estado e = estado(996001);
    ASSERT_EQ(e.situacao, "A") << progresso.join('\n').toStdString() << "\n" << sefaz.ultimaRecusa().toStdString();
    EXPECT_EQ(e.protocolo.size(), 15);
    EXPECT_TRUE(e.recibo.isEmpty());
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
    // One note is answered at once: no receipt to query.
    EXPECT_EQ(pedidos("NFeAutorizacao4"), 1);
    EXPECT_EQ(pedidos("NFeRetAutorizacao4"), 0);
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
    } casos[] = {{110, "G", true}, {539, "D", false},
                 // Authorised out of time and the other denials are final as well.
                 {150, "A", true}, {301, "G", true}, {302, "G", true}, {303, "G", true}};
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
        // A single note is answered at once, without a receipt.
        EXPECT_TRUE(e.recibo.isEmpty());
    }
}

TEST_F(Envio, ABatchInProcessingIsPolledUntilProcessed)
{
    // 105 twice, then 104: the first query and both configured polls.
    sefaz.setConsultasEmProcessamento(2);
    envia({996001, 996002});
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

TEST_F(Envio, AFailingReceiptQueryLeavesTheNotesInProcessingWithTheirReceipt)
{
    // Every receipt answer is no SOAP reply: the queries fail however fast the machine is.
    sefaz.setAlteracaoResposta("NFeRetAutorizacao4", [](const QByteArray&) { return QByteArray("<html>erro</html>"); });
    envia({996001, 996002});
    const Estado e = estado(996001);
    EXPECT_EQ(e.situacao, "P");
    EXPECT_EQ(e.recibo.size(), 15);
    EXPECT_TRUE(e.xml.isEmpty());
    EXPECT_EQ(pedidos("NFeRetAutorizacao4"), 3);
    // The failed queries are told in red, with what to do.
    EXPECT_TRUE(progresso.join('\n').contains("Consulta do recibo " + e.recibo)) << progresso.join('\n').toStdString();
    EXPECT_EQ(cor("Consulta do recibo " + e.recibo), "#ff0000");
    semSegredos();
}

TEST_F(Envio, ASendWithoutAReceiptPutsTheNotesBackInTyping)
{
    const struct {
        const char* nome;
        std::function<void()> prepara;
    } casos[] = {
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

TEST_F(Envio, AReplyLostAfterTheAuthorityReadTheBatchLeavesTheNotesInProcessingUntilResolve)
{
    const struct {
        const char* caso;
        std::function<void()> perde;
    } casos[] = {
        {"the send's answer is lost (time-out)", [&] { sefaz.setRespostaPerdida("NFeAutorizacao4", 60000); }},
    };
    int base = 996200;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        const std::vector<int> ids = {base + 1, base + 2};
        for (int id : ids) erp::seedTx2VendaSimples(*conn, id);
        base += 10;
        sefaz.limpaRequisicoes();
        c.perde();
        // The batch has the exchange's whole minute to go out; the reply, once it did, two seconds.
        form->spdNFe().TempoLimiteMs = 60000;
        form->spdNFe().TempoLimiteRespostaMs = 2000;
        progresso.clear();
        const int antes = sefaz.lotesRecebidos();
        envia(ids);
        // However long the authority took to read it, the batch is its own by now or soon.
        for (int i = 0; i < 6000 && sefaz.lotesRecebidos() == antes; ++i) QThread::msleep(5);
        ASSERT_EQ(sefaz.lotesRecebidos(), antes + 1);
        for (int id : ids) {
            const Estado e = estado(id);
            EXPECT_EQ(e.situacao, "P") << progresso.join('\n').toStdString();
            EXPECT_TRUE(e.recibo.isEmpty());
            EXPECT_TRUE(e.xml.isEmpty());
        }
        EXPECT_TRUE(progresso.join('\n').contains("utilize o botão \"Resolve\"")) << progresso.join('\n').toStdString();
        EXPECT_EQ(cor(progresso.last()), "#ff0000");
        // The authority had the batch: Resolve asks each note by its key and never sends again.
        sefaz.setRespostaPerdida("NFeAutorizacao4", 0);
        sefaz.setAtrasoMs(0);
        form->spdNFe().TempoLimiteRespostaMs = 0;
        progresso.clear();
        manager(ids, [&] {
            form->Q_NFeSelecionada.First();
            form->resolverNFeFacade(form->Q_NFeSelecionada);
            progresso = form->RichProgresso->Lines();
        });
        for (int id : ids) {
            const Estado e = estado(id);
            EXPECT_EQ(e.situacao, "A") << id << progresso.join('\n').toStdString();
            EXPECT_EQ(e.protocolo.size(), 15);
            EXPECT_TRUE(e.xml.contains("<nfeProc")) << e.xml.left(300).toStdString();
            EXPECT_TRUE(e.xml.contains("<nProt>" + e.protocolo + "</nProt>"));
            EXPECT_TRUE(e.xml.contains("<Signature"));
        }
        EXPECT_EQ(pedidos("NFeAutorizacao4"), 1);
        EXPECT_EQ(pedidos("NFeConsultaProtocolo4"), 0) << "the situation service logs apart";
        EXPECT_EQ(int(sefaz.eventos().requisicoes().size()) >= 2, true);
    }
}

TEST_F(Envio, ASecondSendOfAnAuthorisedNoteIsAnsweredByItsQueryNotAsARejection)
{
    envia({996001});
    const Estado primeiro = estado(996001);
    ASSERT_EQ(primeiro.situacao, "A");
    // The note is typed again as if its answer had been lost, its XML files gone.
    exec("UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = 'D', ARQUIVO_NFE = NULL, NUMERO_PROTOCOLO = NULL "
         "WHERE ID_NOTA_FISCAL = 996001");
    QDir(form->spdNFe().DiretorioXmlDestinatario()).removeRecursively();
    sefaz.eventos().limpa();
    // limpa() forgets the store of the situation query too: the authorisation puts it back.
    const QString chave = scalar("SELECT CHAVE_ACESSO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 996001").toString();
    fakes::FakeSefazEventos::Nota n;
    n.nProt = primeiro.protocolo;
    sefaz.eventos().setNota(chave.trimmed(), n);
    progresso.clear();
    envia({996001});
    const Estado e = estado(996001);
    EXPECT_EQ(e.situacao, "A") << progresso.join('\n').toStdString();
    EXPECT_EQ(e.protocolo, primeiro.protocolo);
    EXPECT_TRUE(e.xml.contains("<nfeProc")) << e.xml.left(200).toStdString();
    EXPECT_TRUE(e.xml.contains("<nProt>" + primeiro.protocolo + "</nProt>"));
    EXPECT_EQ(sefaz.eventos().requisicoes().size(), 1u);
    EXPECT_TRUE(progresso.contains("Consultando NFe ...")) << progresso.join('\n').toStdString();
}

TEST_F(Envio, AProtocolWithoutItsNumberOrDateIsRefusedAndTheNoteStaysInProcessing)
{
    const struct {
        const char* caso;
        const char* tag;
        const char* texto;
    } casos[] = {{"no nProt", "nProt", "não traz o número (nProt)"},
                 {"no dhRecbto", "dhRecbto", "não traz a data de recebimento (dhRecbto)"}};
    int id = 996300;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        ++id;
        erp::seedTx2VendaSimples(*conn, id);
        const QByteArray tag = c.tag;
        sefaz.setAlteracaoResposta("NFeAutorizacao4", [tag](const QByteArray& b) {
            QByteArray r = b;
            const int p = int(r.indexOf("<protNFe"));
            const int a = int(r.indexOf("<" + tag + ">", p)), z = int(r.indexOf("</" + tag + ">", a));
            if (p >= 0 && a >= 0 && z > a) r.remove(a, z + tag.size() + 3 - a);
            return r;
        });
        progresso.clear();
        envia({id});
        const Estado e = estado(id);
        EXPECT_EQ(e.situacao, "P") << progresso.join('\n').toStdString();
        EXPECT_TRUE(e.protocolo.isEmpty());
        EXPECT_TRUE(e.xml.isEmpty());
        EXPECT_TRUE(progresso.join('\n').contains(QString::fromUtf8(c.texto))) << progresso.join('\n').toStdString();
    }
    sefaz.setAlteracaoResposta("NFeAutorizacao4", {});
}

TEST_F(Envio, ANoteTheLayoutWouldRefuseIsTypedAgainBeforeTheSendAndTheRestGoesOn)
{
    const auto item = [this](const QString& descricao) {
        return [this, descricao](int id) {
            exec("UPDATE NORVA_NFE.ITEM_NOTA SET DESCRICAO = :1 WHERE ID_NOTA_FISCAL = :2", {data::Value(descricao), data::Value(id)});
        };
    };
    // The stored key with another numeric code (and its right check digit).
    const auto codigo = [this](const char* cNF) {
        return [this, cNF](int id) {
            const QString chave = scalar("SELECT CHAVE_ACESSO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {data::Value(id)}).toString();
            platform::fiscal::TPartesChave p = platform::fiscal::PartesDaChave(chave);
            p.cNF = QString::fromLatin1(cNF);
            exec("UPDATE NORVA_NFE.NOTA_FISCAL SET CHAVE_ACESSO = :1 WHERE ID_NOTA_FISCAL = :2",
                 {data::Value(platform::fiscal::MontarChaveAcesso(p)), data::Value(id)});
        };
    };
    const struct {
        const char* caso;
        std::function<void(int)> estraga;
        const char* texto;
    } casos[] = {
        {"a product text over 120 characters", item(QString(121, QLatin1Char('X'))), "xProd_I04 com 121 caracteres"},
        {"a character outside the layout's range", item(QStringLiteral("PARAFUSO \u2014 10MM")), "caractere fora do leiaute"},
        // The key must be the note's own.
        {"a key of another series",
         [this](int id) { exec("UPDATE NORVA_NFE.NOTA_FISCAL SET SERIE = '2' WHERE ID_NOTA_FISCAL = :1", {data::Value(id)}); },
         "não confere com os campos do documento: série (chave 001, documento 002)"},
        {"a key of another month",
         [this](int id) {
             exec("UPDATE NORVA_NFE.NOTA_FISCAL SET DATA_EMISSAO = TO_DATE('10/11/2026 10:00:00', 'dd/mm/yyyy hh24:mi:ss') "
                  "WHERE ID_NOTA_FISCAL = :1", {data::Value(id)});
         },
         "ano e mês de emissão (chave 2612, documento 2611)"},
        {"a trivial numeric code", codigo("12345678"), "cNF 12345678 é uma sequência trivial"},
    };
    int base = 996400;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        const int boa = ++base, ruim = ++base;
        erp::seedTx2VendaSimples(*conn, boa);
        erp::seedTx2VendaSimples(*conn, ruim);
        c.estraga(ruim);
        sefaz.limpaRequisicoes();
        progresso.clear();
        envia({boa, ruim});
        EXPECT_EQ(estado(boa).situacao, "A") << progresso.join('\n').toStdString();
        const Estado e = estado(ruim);
        EXPECT_EQ(e.situacao, "D");
        EXPECT_TRUE(e.recibo.isEmpty());
        const QString linha = "NFe " + QString::number(ruim - 985000) + " não enviada: ";
        QString achada;
        for (const QString& l : progresso)
            if (l.startsWith(linha)) achada = l;
        EXPECT_TRUE(achada.contains(QString::fromUtf8(c.texto))) << progresso.join('\n').toStdString();
        EXPECT_EQ(cor(linha), "#ff0000");
        // The batch that went held only the good note, and the authority took it.
        EXPECT_EQ(pedidos("NFeAutorizacao4"), 1);
        EXPECT_TRUE(sefaz.ultimaRecusa().isEmpty()) << sefaz.ultimaRecusa().toStdString();
    }
}

TEST_F(Envio, OneNoteIsAnsweredAtOnceSeveralThroughTheReceipt)
{
    envia({996001});
    EXPECT_EQ(estado(996001).situacao, "A");
    EXPECT_EQ(pedidos("NFeRetAutorizacao4"), 0);
    // The batch sent (the last request at the authorisation service).
    const auto lote = [&] {
        QByteArray corpo;
        for (const auto& r : sefaz.requisicoes())
            if (r.caminho.contains("NFeAutorizacao4")) corpo = r.corpo;
        return corpo;
    };
    EXPECT_TRUE(lote().contains("<indSinc>1</indSinc>"));
    sefaz.limpaRequisicoes();
    envia({996002, 996003});
    EXPECT_EQ(estado(996002).situacao, "A");
    EXPECT_EQ(estado(996003).situacao, "A");
    EXPECT_EQ(pedidos("NFeRetAutorizacao4"), 1);
    EXPECT_TRUE(lote().contains("<indSinc>0</indSinc>"));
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
    // The first send and two re-sends, then the bound; each note alone is answered at once.
    EXPECT_EQ(pedidos("NFeAutorizacao4"), 3);
    EXPECT_EQ(pedidos("NFeRetAutorizacao4"), 0);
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
        p.dataAutorizacao = "01/12/2026 10:00:00";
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

// The e-mail after the authorisation: the company's server over STARTTLS, the note's
// XML and DANFE to each of its recipient's billing addresses.
class EnvioEmail : public Envio {
protected:
    EnvioEmail()
    {
        // One bundle trusts both the authority and the mail server.
        smtp = servidorSmtpDaEmpresa(*conn, sefaz, host.filePath("cas.pem"), QStringLiteral("faturamento@norva.example"),
                                     kSenhaSmtp);
        form->spdNFe().CaBundle = host.filePath("cas.pem");
    }
    void endereco(const char* email)
    {
        exec("INSERT INTO NORVA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) "
             "VALUES ((SELECT NVL(MAX(ID_ENTIDADE_EMAIL), 0) + 1 FROM NORVA_VEN.ENTIDADE_EMAIL), "
             "(SELECT ID_ENTIDADE_DEST FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 996001), :1, :2)",
             {data::Value(QString::fromLatin1(email).startsWith("outro") ? QStringLiteral("CO") : QStringLiteral("FA")),
              data::Value(QString::fromLatin1(email))});
    }
    const QString kSenhaSmtp = QStringLiteral("smtp-senha-7731");
    std::unique_ptr<fakes::smtp::FakeSmtp> smtp;
};

TEST_F(EnvioEmail, AnAuthorisedNoteIsMailedWithItsXmlAndDanfe)
{
    endereco("compras@cliente.example");
    endereco("outro@cliente.example");  // not a billing address
    envia({996001});
    const Estado e = estado(996001);
    ASSERT_EQ(e.situacao, "A") << progresso.join('\n').toStdString();
    const auto m = smtp->mensagens();
    ASSERT_EQ(m.size(), 1u) << progresso.join('\n').toStdString();
    EXPECT_TRUE(m[0].tls);
    EXPECT_EQ(m[0].usuario, "faturamento@norva.example");
    EXPECT_EQ(m[0].de, "faturamento@norva.example");
    EXPECT_EQ(m[0].para, QStringList({"compras@cliente.example"}));
    const QString chave =
        scalar("SELECT CHAVE_ACESSO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 996001").toString().trimmed();
    EXPECT_EQ(m[0].anexos(), QStringList({chave + ".pdf", chave + ".xml"}));
    EXPECT_TRUE(m[0].anexo(chave + ".pdf").startsWith("%PDF"));
    const QByteArray xml = m[0].anexo(chave + ".xml");
    EXPECT_TRUE(xml.contains("<nfeProc")) << xml.left(200).toStdString();
    EXPECT_TRUE(xml.contains(("<nProt>" + e.protocolo + "</nProt>").toUtf8()));
    EXPECT_TRUE(m[0].dados.contains("NOTA FISCAL ELETR") || m[0].dados.contains("=?"));
    // After a send the mail adds no lines of its own.
    EXPECT_FALSE(progresso.join('\n').contains("Enviando email..."));
    semSegredos();
    EXPECT_FALSE((progresso + errors).join('\n').contains(kSenhaSmtp));
}

// The mail's work files are the module's own: in its private folder (0600), never at a
// shared name of the temporary folder. An address list with a quoted name holding a comma
// reaches its address; a bad address is named in red while the good one gets the mail.
TEST_F(EnvioEmail, TheWorkFilesArePrivateAndABadAddressIsNamedWhileTheGoodOneGetsTheMail)
{
    endereco("\"Compras, Cliente\" <compras@cliente.example>; x@y.example> NOTIFY=SUCCESS");
    const QDateTime inicio = QDateTime::currentDateTime().addSecs(-1);
    // The demo company's trip and traceability switches off: the NF-e tab then names none.
    exec("UPDATE NORVA_VEN.PARAMETROS SET UTILIZA_MONITORAMENTO_VIAGEM = 0, INTEGRA_SAFE_TRACE = 0 WHERE CODIGO_EMPRESA = 1");
    envia({996001});
    ASSERT_EQ(estado(996001).situacao, "A") << progresso.join('\n').toStdString();
    const auto m = smtp->mensagens();
    ASSERT_EQ(m.size(), 1u) << progresso.join('\n').toStdString();
    EXPECT_EQ(m[0].para, QStringList({"compras@cliente.example"}));
    const QString ruim = "\"x@y.example> NOTIFY=SUCCESS\"";
    QString linha;
    for (const QString& l : progresso)
        if (l.contains(ruim)) linha = l;
    EXPECT_FALSE(linha.isEmpty()) << progresso.join('\n').toStdString();
    EXPECT_EQ(cor(ruim), "#ff0000");

    const QString chave =
        scalar("SELECT CHAVE_ACESSO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 996001").toString().trimmed();
    for (const char* ext : {".xml", ".pdf"}) {
        const QFileInfo compartilhado(QDir(QDir::tempPath()).filePath(chave + ext));
        EXPECT_TRUE(!compartilhado.exists() || compartilhado.lastModified() < inicio) << ext;
        const QString trabalho = platform::files::ArquivoTrabalho(chave + ext);
        ASSERT_TRUE(QFileInfo::exists(trabalho)) << ext;
        EXPECT_EQ(QFileInfo(trabalho).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0) << ext;
    }
}

TEST_F(EnvioEmail, ANoteWithoutAddressOrAFailingServerGetsARedLineAndStaysAuthorised)
{
    // No billing address of the recipient.
    envia({996001});
    ASSERT_EQ(estado(996001).situacao, "A");
    const QString semEndereco = "Não  existe email cadastrado para destinatário: " +
                                scalar("SELECT NOME_DEST FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 996001").toString() +
                                ", nota :11001";
    EXPECT_TRUE(progresso.contains(semEndereco)) << progresso.join('\n').toStdString();
    EXPECT_EQ(cor(", nota :11001"), "#ff0000");
    EXPECT_TRUE(smtp->mensagens().empty());

    // The server refuses the login: a red line naming the server, never the password.
    exec("UPDATE NORVA_NFE.NOTA_FISCAL SET ID_ENTIDADE_DEST = (SELECT ID_ENTIDADE_DEST FROM NORVA_NFE.NOTA_FISCAL "
         "WHERE ID_NOTA_FISCAL = 996001) WHERE ID_NOTA_FISCAL = 996002");
    endereco("compras@cliente.example");
    exec("UPDATE NORVA_NFE.PARAMETROS SET SENHA_EMAIL = 'errada-998877' WHERE CODIGO_EMPRESA = 1");
    progresso.clear();
    envia({996002});
    ASSERT_EQ(estado(996002).situacao, "A") << progresso.join('\n').toStdString();
    EXPECT_TRUE(smtp->mensagens().empty());
    EXPECT_EQ(smtp->loginsRecusados(), 1);
    QString falha;
    for (const QString& l : progresso)
        if (l.contains("127.0.0.1")) falha = l;
    ASSERT_FALSE(falha.isEmpty()) << progresso.join('\n').toStdString();
    EXPECT_EQ(cor(falha.right(12)), "#ff0000");
    EXPECT_FALSE((progresso + errors).join('\n').contains("errada-998877"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// "Reenvia Email" of an authorised note mails it again through the same engine, this time
// with its progress lines; a note in typing is refused before anything is sent.
TEST_F(EnvioEmail, ReenviaEmailMailsTheAuthorisedNoteAgainWithItsProgress)
{
    endereco("compras@cliente.example");
    // The demo company's trip and traceability switches off: the NF-e tab then names none.
    exec("UPDATE NORVA_VEN.PARAMETROS SET UTILIZA_MONITORAMENTO_VIAGEM = 0, INTEGRA_SAFE_TRACE = 0 WHERE CODIGO_EMPRESA = 1");
    envia({996001});
    ASSERT_EQ(estado(996001).situacao, "A") << progresso.join('\n').toStdString();
    ASSERT_EQ(smtp->mensagens().size(), 1u);
    dialogs.Answer(platform::ui::mrYes);
    manager({996001}, [&] {
        form->btnReenvia->Click();
        progresso = form->RichProgresso->Lines();
    });
    EXPECT_TRUE(dialogs.Texts().contains("Deseja reenviar o email da nota Fiscal eletrônica?"))
        << dialogs.Texts().join('\n').toStdString();
    const auto m = smtp->mensagens();
    ASSERT_EQ(m.size(), 2u) << progresso.join('\n').toStdString();
    EXPECT_EQ(m[1].para, QStringList({"compras@cliente.example"}));
    const QString chave =
        scalar("SELECT CHAVE_ACESSO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 996001").toString().trimmed();
    EXPECT_EQ(m[1].anexos(), QStringList({chave + ".pdf", chave + ".xml"}));
    for (const char* linha : {"Configurando envio de email...", "Enviando email...", "Recuperando retorno..."})
        EXPECT_TRUE(progresso.contains(QString::fromUtf8(linha))) << linha << "\n" << progresso.join('\n').toStdString();
    EXPECT_FALSE(progresso.join('\n').contains("não disponível")) << progresso.join('\n').toStdString();
    EXPECT_FALSE((progresso + errors).join('\n').contains(kSenhaSmtp));

    // A note still in typing: the warning, and no mail.
    manager({996002}, [&] { form->btnReenvia->Click(); });
    EXPECT_EQ(smtp->mensagens().size(), 2u);
    bool recusa = false;
    for (const QString& t : dialogs.Texts())
        if (t.contains("não é permitido envio de email")) recusa = true;
    EXPECT_TRUE(recusa) << dialogs.Texts().join('\n').toStdString();
}

// No step of a send says it was not done: the romaneio tab's outside services and carrier
// e-mail, and the trip services by the company's switches, are all made.
TEST_F(Envio, NoStepOfASendSaysItWasNotDone)
{
    const auto linha = [](const char* etapa) {
        return QString::fromUtf8(etapa) + QStringLiteral(": etapa ainda não disponível neste módulo, não executada.");
    };
    const char* const romaneio[] = {"Supplier Pay e pagamento em cartão antes do envio",
                                    "Supplier Pay e captura do pagamento em cartão após o envio",
                                    "E-mail da transportadora"};
    const char* const ravex = "Monitoramento de viagem (Ravex)";
    const char* const safeTrace = "Rastreabilidade (SafeTrace)";

    // The demo company's trip and traceability switches off: the NF-e tab then names none.
    exec("UPDATE NORVA_VEN.PARAMETROS SET UTILIZA_MONITORAMENTO_VIAGEM = 0, INTEGRA_SAFE_TRACE = 0 WHERE CODIGO_EMPRESA = 1");
    envia({996001});
    ASSERT_EQ(estado(996001).situacao, "A") << progresso.join('\n').toStdString();
    for (const char* e : {romaneio[0], romaneio[1], romaneio[2], ravex, safeTrace})
        EXPECT_FALSE(progresso.contains(linha(e))) << e;

    const struct {
        int nota;
        const char* layout;
        std::vector<const char*> esperadas;
    } casos[] = {
        // Every outside service of the romaneio tab is handed over now: none says it was not done.
        {996002, "R", {}},
        {996003, "T", {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.layout);
        if (exec("UPDATE NORVA_VEN.PARAMETROS SET UTILIZA_MONITORAMENTO_VIAGEM = 1, LAYOUT_INTEGRACAO = :1, "
                 "INTEGRA_SAFE_TRACE = 1 WHERE CODIGO_EMPRESA = 1",
                 {data::Value(QString::fromLatin1(c.layout))}) == 0)
            FAIL() << "no sales parameters";
        exec("UPDATE NORVA_NFE.NOTA_FISCAL SET SEQUENCIAL_ROMANEIO = 99601 WHERE ID_NOTA_FISCAL = :1", {data::Value(c.nota)});
        U_NORVA::InsereClausulaIn(14, 99601);
        bool shown = false;
        dialogs.OnModal("F_eDoc_Nativo", [&](platform::ui::Form&) {
            shown = true;
            data::Query& q = form->Q_Romaneio;
            for (q.First(); !q.Eof(); q.Next()) {
                q.Edit();
                q.FieldByName("SEL").SetAsInteger(q.FieldByName("ID_NOTA_FISCAL").AsInteger() == c.nota ? 1 : 0);
                q.Post();
            }
            form->btnEnvia->Click();
            progresso = form->RichProgresso->Lines();
        });
        form->gerenciarRomaneio();
        ASSERT_TRUE(shown);
        ASSERT_EQ(estado(c.nota).situacao, "A") << progresso.join('\n').toStdString();
        QStringList vistas;
        for (const QString& l : progresso)
            if (l.endsWith(QStringLiteral(": etapa ainda não disponível neste módulo, não executada."))) vistas << l;
        QStringList esperadas;
        for (const char* e : c.esperadas) esperadas << linha(e);
        EXPECT_EQ(vistas, esperadas) << progresso.join('\n').toStdString();
    }
}

// A note whose order left pallets with the customer: after the send its voucher is previewed,
// four copies of it; without pallets, a carrier or with its outgoing note cancelled there is
// no voucher.
class EnvioPallet : public Envio {
protected:
    EnvioPallet()
    {
        exec("INSERT INTO NORVA_VEN.TRANSPORTADORA (SEQUENCIAL_TRANSPORTADORA, RAZAO_SOCIAL) VALUES (99602, "
             "'TRANSPORTES PLANALTO LTDA')");
        exec("INSERT INTO NORVA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, NUMERO_ROMANEIO, CODIGO_EMPRESA, SEQUENCIAL_TRANSPORTADORA) "
             "VALUES (99602, 602, 1, 99602)");
        exec("INSERT INTO NORVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, SITUACAO, "
             "SEQUENCIAL_ROMANEIO, DATA_EMBARQUE) VALUES (99602, 602, 1, 9101, 'A', 99602, TO_DATE('14/12/2026', 'DD/MM/YYYY'))");
        exec("INSERT INTO NORVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, ID_NOTA_FISCAL, "
             "SEQUENCIAL_PEDIDO, SITUACAO) VALUES (99602, 1, 11001, 996001, 99602, 'I')");
        exec("INSERT INTO NORVA_VEN.CONTROLE_PALLET (ID_CONTROLE_PALLET, SEQUENCIAL_PEDIDO, QUANTIDADE_PALLET) "
             "VALUES (1, 99602, 12)");
    }
    // The voucher's rows for the note, as the form's query gives them.
    QStringList vias(int nota)
    {
        data::Query& q = form->Q_ValePallet;
        q.Close();
        q.ParamByName("p_id_nota_fiscal").SetAsInteger(nota);
        q.Open();
        QStringList r;
        for (q.First(); !q.Eof(); q.Next()) r << q.FieldByName("VIA").AsString();
        q.Close();
        return r;
    }
};

TEST_F(EnvioPallet, TheSentNotesVoucherIsPreviewedInFourCopies)
{
    int mostrado = 0;
    QStringList textos;
    dialogs.OnModal("F_Preview", [&](platform::ui::Form& f) {
        ++mostrado;
        const auto* doc = static_cast<framework::TF_Preview&>(f).ppViewer1->document();
        ASSERT_NE(doc, nullptr);
        for (const auto& pagina : doc->pages) textos << pagina.texts();
    });
    // The demo company's trip and traceability switches off: the NF-e tab then names none.
    exec("UPDATE NORVA_VEN.PARAMETROS SET UTILIZA_MONITORAMENTO_VIAGEM = 0, INTEGRA_SAFE_TRACE = 0 WHERE CODIGO_EMPRESA = 1");
    envia({996001});
    ASSERT_EQ(estado(996001).situacao, "A") << progresso.join('\n').toStdString();
    ASSERT_EQ(mostrado, 1) << progresso.join('\n').toStdString();
    const QString empresa = scalar("SELECT RAZAO_SOCIAL FROM NORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1").toString();
    const QString tudo = textos.join('\n');
    EXPECT_EQ(textos.count("Vale Palete PBR"), 4);
    QStringList copias;
    for (const QString& t : textos)
        if (t.contains("º Via: ")) copias << t;
    EXPECT_EQ(copias, QStringList({"1º Via: Cliente", "2º Via: Cliente", "1º Via: Transportadora", "2º Via: Transportadora"}));
    EXPECT_EQ(textos.count("Quantidade Pallet: 12"), 4) << tudo.toStdString();
    EXPECT_TRUE(textos.contains("TRANSPORTES PLANALTO LTDA"));
    EXPECT_TRUE(textos.contains("14/12/2026"));
    EXPECT_TRUE(textos.contains("1 - " + empresa));
    EXPECT_TRUE(tudo.simplified().contains("Declaro que recebi do fornecedor " + empresa.section(' ', 0, 0) +
                                           " a quantidade de paletes"))
        << tudo.toStdString();
    EXPECT_TRUE(tudo.simplified().contains("35 dias após o embarque."));
}

TEST_F(EnvioPallet, OnlyANoteShippedWithPalletsByACarrierAndNotCancelledHasAVoucher)
{
    const QStringList quatro{"1º Via: Cliente", "2º Via: Cliente", "1º Via: Transportadora", "2º Via: Transportadora"};
    EXPECT_EQ(vias(996001), quatro);
    const struct {
        const char *muda, *desfaz;
    } casos[] = {
        {"UPDATE NORVA_MAT.NOTA_SAIDA SET SITUACAO = 'C' WHERE SEQUENCIAL_NOTA_SAIDA = 99602",
         "UPDATE NORVA_MAT.NOTA_SAIDA SET SITUACAO = 'I' WHERE SEQUENCIAL_NOTA_SAIDA = 99602"},
        {"UPDATE NORVA_VEN.ROMANEIO SET SEQUENCIAL_TRANSPORTADORA = NULL WHERE SEQUENCIAL_ROMANEIO = 99602",
         "UPDATE NORVA_VEN.ROMANEIO SET SEQUENCIAL_TRANSPORTADORA = 99602 WHERE SEQUENCIAL_ROMANEIO = 99602"},
        {"UPDATE NORVA_VEN.CONTROLE_PALLET SET SEQUENCIAL_PEDIDO = 0", "UPDATE NORVA_VEN.CONTROLE_PALLET SET SEQUENCIAL_PEDIDO = 99602"},
        {"UPDATE NORVA_VEN.PEDIDO SET CODIGO_EMPRESA = 77 WHERE SEQUENCIAL_PEDIDO = 99602",
         "UPDATE NORVA_VEN.PEDIDO SET CODIGO_EMPRESA = 1 WHERE SEQUENCIAL_PEDIDO = 99602"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.muda);
        exec(c.muda);
        EXPECT_TRUE(vias(996001).isEmpty());
        exec(c.desfaz);
        EXPECT_EQ(vias(996001), quatro);
    }
    // A send without a voucher shows no preview.
    int mostrado = 0;
    dialogs.OnModal("F_Preview", [&](platform::ui::Form&) { ++mostrado; });
    envia({996002});
    ASSERT_EQ(estado(996002).situacao, "A") << progresso.join('\n').toStdString();
    EXPECT_EQ(mostrado, 0);
}

}  // namespace
