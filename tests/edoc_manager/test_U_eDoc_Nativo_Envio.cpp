// "Envia" on NF-e against the fake tax authority: the batch built, converted, signed and
// sent, the receipt polled, and what each note holds afterwards (situation, protocol, receipt,
// XML) for an authorisation, a rejection among three, denials, a batch still in processing,
// a slow or unreachable authority; the EPEC re-send and its bound; no secret in the progress.

#include "EnvioNFeFixture.h"

#include "edoc_manager/U_eDoc_Nativo.h"
#include "erp/PkiTeste.h"
#include "fakes/smtp/FakeSmtp.h"
#include "platform/files/PastaTrabalho.h"
#include "framework/U_NORVA.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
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
            else form->enviarNFeSelecionadas(form->Q_NFeSelecionada);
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

// The e-mail after the authorisation: the company's server over STARTTLS, the note's
// XML and DANFE to each of its recipient's billing addresses.
class EnvioEmail : public Envio {
protected:
    EnvioEmail()
    {
        const erp::ParPem ca = erp::criaAutoridadeTeste("CA SMTP");
        const erp::ParPem cert = erp::emiteCertificadoTeste(ca, "smtp", erp::UsoCertificado::Servidor);
        smtp = std::make_unique<fakes::smtp::FakeSmtp>(QStringLiteral("faturamento@norva.example"), kSenhaSmtp,
                                                       cert.certificado, cert.chave);
        // One bundle trusts both the authority and the mail server.
        QFile sefazCa(sefaz.caBundle());
        EXPECT_TRUE(sefazCa.open(QIODevice::ReadOnly));
        QFile bundle(host.filePath("cas.pem"));
        EXPECT_TRUE(bundle.open(QIODevice::WriteOnly));
        bundle.write(sefazCa.readAll() + "\n" + ca.certificado);
        bundle.close();
        form->spdNFe().CaBundle = bundle.fileName();
        exec("UPDATE NORVA_NFE.PARAMETROS SET SERVIDOR_SMTP = '127.0.0.1', PORTA_SMTP = :1, EMAIL_REMETENTE = "
             "'faturamento@norva.example', USUARIO_AUT_SMTP = 'faturamento@norva.example', SENHA_EMAIL = :2 "
             "WHERE CODIGO_EMPRESA = 1",
             {data::Value(smtp->porta()), data::Value(kSenhaSmtp)});
    }
    void endereco(const char* email)
    {
        exec("INSERT INTO NORVA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) "
             "VALUES ((SELECT NVL(MAX(ID_ENTIDADE_EMAIL), 0) + 1 FROM NORVA_VEN.ENTIDADE_EMAIL), "
             "(SELECT ID_ENTIDADE_DEST FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 996001), :1, :2)",
             {data::Value(QString::fromLatin1(email).startsWith("outro") ? QStringLiteral("CO") : QStringLiteral("FA")),
              data::Value(QString::fromLatin1(email))});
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

}  // namespace
