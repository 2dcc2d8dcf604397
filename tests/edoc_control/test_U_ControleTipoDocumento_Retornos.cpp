// The readers of the tax authority's replies, on replies in the national layouts and on
// malformed and hostile input, and the small routines around them.

#include "edoc_control/U_ControleTipoDocumento.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <cstdlib>
#include <ctime>
#include <optional>

namespace {
// The replies below are written in the state's time (-03:00); the clock of these tests runs
// in that zone too, as the users' machines do, so that the texts read as written.
const bool kRelogioDoEstado = [] {
    // In a POSIX zone text the number counts hours west of UTC, so 3 here means -03:00, and the
    // angle brackets hold the zone's displayed name. This runs while the file's globals are
    // initialised, before any test body starts.
    setenv("TZ", "<-03>3", 1);
    tzset();
    return true;
}();
}  // namespace

using namespace edoc_control;
namespace data = platform::data;

namespace {

// Goes into the root's start tag through the %1 of the templates, so that the elements below
// inherit the layout's namespace.
const char* const NS = "xmlns=\"http://www.portalfiscal.inf.br/nfe\"";
// The three keys differ, so a value taken from the wrong protocol or event shows up in the
// comparison.
const QString CHAVE = QStringLiteral("35240312345678000195550010000001231000001234");
const QString CHAVE2 = QStringLiteral("35240312345678000195550010000001241000001240");
const QString CHAVE3 = QStringLiteral("35240312345678000195550010000001251000001256");

// Adds no line break after the declaration, so the declaration and the root's start tag count as
// one line wherever a test counts the lines of a reply.
QString xml(const QString& corpo) { return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + corpo; }

// Builds the event group for the three document kinds; chaveTag picks the name of the key's
// element, such as chNFe or chCTe. The motive is fixed and speaks of NF-e, so the CT-e and MDF-e
// tests expect that same wording.
QString infEvento(const QString& chaveTag, const QString& chave, const QString& cStat, const QString& tipo,
                  const QString& xEvento, const QString& nProt, const QString& data)
{
    // The protocol fills %1 twice, in the Id and in nProt. All values go in through one call of
    // arg, which replaces the markers in a single pass, so a percent sign inside a value is not
    // taken for a marker.
    return QStringLiteral("<infEvento Id=\"ID%1\"><tpAmb>2</tpAmb><verAplic>SP_EVENTOS_PL_100</verAplic>"
                          "<cOrgao>35</cOrgao><cStat>%2</cStat><xMotivo>Evento registrado e vinculado a NF-e</xMotivo>"
                          "<%3>%4</%3><tpEvento>%5</tpEvento><xEvento>%6</xEvento><nSeqEvento>1</nSeqEvento>"
                          "<dhRegEvento>%7</dhRegEvento><nProt>%1</nProt></infEvento>")
        .arg(nProt, cStat, chaveTag, chave, tipo, xEvento, data);
}

// Builds one protocol group. The receipt time is fixed, which is why the tests that read it expect
// 05/03/2024 14:07:09. An empty nProt gives an empty element, as the rejected note of the batch
// test needs.
QString protNFe(const QString& chave, const QString& cStat, const QString& motivo, const QString& nProt)
{
    // The markers follow the order of the elements, not of the parameters: %2 is the protocol, the
    // function's last parameter. Keep the list in arg in step with them.
    return QStringLiteral("<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP_NFE_PL009_V4</verAplic>"
                          "<chNFe>%1</chNFe><dhRecbto>2024-03-05T14:07:09-03:00</dhRecbto><nProt>%2</nProt>"
                          "<digVal>q1w2e3=</digVal><cStat>%3</cStat><xMotivo>%4</xMotivo></infProt></protNFe>")
        .arg(chave, nProt, cStat, motivo);
}

// ---- the records ----

TEST(RegistrosRetorno, StartEmptyAndShareTheirReplyLinesWhenCopied)
{
    // A fresh record has zero and false in its plain members and no list of lines. A null list
    // therefore tells a record that was never filled from one read from a reply.
    U_NORVA::TRetornoManager r;
    EXPECT_EQ(r.id_documento, 0);
    EXPECT_FALSE(r.EPEC);
    EXPECT_FALSE(r.XML);
    EXPECT_TRUE(r.protocolo.isEmpty());
    U_NORVA::TRetornoRecibo rec;
    EXPECT_TRUE(rec.protNFe.empty());
    U_NORVA::TRetEventos ev;
    EXPECT_TRUE(ev.Eventos.empty());
    EXPECT_FALSE(ev.Xml);

    // This reply has no line break, so its list holds exactly one line, which the last check of
    // the test relies on.
    TRetornoManager lido = LeRetornoStatusServico(xml(QStringLiteral("<retConsStatServ><cStat>107</cStat></retConsStatServ>")));
    // Copying a record copies the pointer to the lines, not the lines. A change made to the list
    // through one copy is seen through the other, while the texts stay separate.
    TRetornoManager copia = lido;
    copia.situacao = QStringLiteral("999");
    EXPECT_EQ(lido.situacao, "107");  // texts are values
    ASSERT_TRUE(lido.XML);
    EXPECT_EQ(copia.XML.get(), lido.XML.get());  // the lines are one list
    // Overwriting the original drops its share of the list; the copy must still be able to read it
    // afterwards.
    lido = TRetornoManager();
    ASSERT_TRUE(copia.XML);  // and live while a copy holds them
    EXPECT_EQ(copia.XML->size(), 1);
}

// ---- one reader at a time ----

TEST(LeRetorno, ServiceStatus)
{
    // The line breaks are placed so that the count can be checked: the declaration with the root's
    // start tag, seven fields and the end tag make nine lines. The break after the end tag must
    // not add a tenth.
    const QString r = xml(QStringLiteral("<retConsStatServ %1 versao=\"4.00\">\n<tpAmb>2</tpAmb>\n"
                                         "<verAplic>SP_NFE_PL009_V4</verAplic>\n<cStat>107</cStat>\n"
                                         "<xMotivo>Serviço em Operação</xMotivo>\n<cUF>35</cUF>\n"
                                         "<dhRecbto>2024-03-05T14:07:09-03:00</dhRecbto>\n<tMed>1</tMed>\n"
                                         "</retConsStatServ>\n")
                              .arg(NS));
    const TRetornoManager s = LeRetornoStatusServico(r);
    EXPECT_EQ(s.situacao, "107");
    // This reader puts the motive in descricaoRetorno and leaves descricaoSituacao empty, the
    // reverse of the sending reader. The reply's dhRecbto is not taken as an authorisation date
    // either.
    EXPECT_EQ(s.descricaoRetorno, "Serviço em Operação");
    EXPECT_TRUE(s.descricaoSituacao.isEmpty());
    EXPECT_TRUE(s.dataAutorizacao.isEmpty());
    ASSERT_TRUE(s.XML);
    ASSERT_EQ(s.XML->size(), 9);  // the whole reply, one line each, no empty last line
    EXPECT_EQ(s.XML->at(3), "<cStat>107</cStat>");
}

TEST(LeRetorno, BatchSentWithItsReceiptAndCteProtocol)
{
    // NF-e: a batch received, the receipt number in infRec; the first status counts.
    TRetornoManager n = LeRetornoEnvio(xml(QStringLiteral(
        "<retEnviNFe %1 versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>SP_NFE_PL009_V4</verAplic><cStat>103</cStat>"
        "<xMotivo>Lote recebido com sucesso</xMotivo><cStat>999</cStat><xMotivo>outro</xMotivo><cUF>35</cUF>"
        "<dhRecbto>2024-03-05T14:07:09-03:00</dhRecbto><infRec><nRec>351000123456789</nRec><nRec>2</nRec>"
        "<tMed>1</tMed></infRec>%2</retEnviNFe>")
                                               .arg(NS, protNFe(CHAVE, "100", "Autorizado o uso da NF-e", "135240000000001"))));
    // The second cStat (999) and the second nRec (2) are there to show that this reader keeps the
    // first occurrence. The service status reader does the opposite and keeps the last.
    EXPECT_EQ(n.situacao, "103");
    EXPECT_EQ(n.descricaoSituacao, "Lote recebido com sucesso");
    EXPECT_EQ(n.recibo, "351000123456789");
    EXPECT_TRUE(n.chaveAcesso.isEmpty()) << "protNFe belongs to the receipt reply";
    EXPECT_TRUE(n.protocolo.isEmpty());

    // CT-e and MDF-e: authorised in the same reply.
    for (const auto& [raiz, prot, tag] : {std::tuple{"retCTe", "protCTe", "chCTe"}, std::tuple{"retMDFe", "protMDFe", "chMDFe"}}) {
        SCOPED_TRACE(raiz);
        // One template serves both kinds, as only the names of the root, the protocol and the key
        // differ. The CT-e namespace stays even under the MDF-e root, and the reader accepts it
        // there.
        const TRetornoManager c = LeRetornoEnvio(xml(QStringLiteral(
            "<%1 xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"4.00\"><tpAmb>2</tpAmb><cUF>35</cUF>"
            "<verAplic>SP-CTe-2024</verAplic><cStat>100</cStat><xMotivo>Autorizado o uso do CT-e</xMotivo>"
            "<%2 versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP-CTe</verAplic><%3>%4</%3>"
            "<dhRecbto>2024-03-05T09:01:02-03:00</dhRecbto><nProt>135240000000777</nProt><digVal>x</digVal>"
            "<cStat>100</cStat><xMotivo>Autorizado</xMotivo></infProt></%2></%1>")
                                                         .arg(raiz, prot, tag, CHAVE)));
        EXPECT_EQ(c.situacao, "100");
        // The root says "Autorizado o uso do CT-e" and the protocol just "Autorizado", so this
        // shows that the root's motive is kept although the protocol is read for the key, number
        // and date.
        EXPECT_EQ(c.descricaoSituacao, "Autorizado o uso do CT-e");
        EXPECT_EQ(c.chaveAcesso, CHAVE);
        EXPECT_EQ(c.protocolo, "135240000000777");
        EXPECT_EQ(c.dataAutorizacao, "05/03/2024 09:01:02");
    }

    // A reply without status or motive leaves them empty.
    const TRetornoManager v = LeRetornoEnvio(xml(QStringLiteral("<retEnviNFe><tpAmb>2</tpAmb></retEnviNFe>")));
    EXPECT_TRUE(v.situacao.isEmpty());
    EXPECT_TRUE(v.descricaoSituacao.isEmpty());
    // The lines are stored even when no field was found, so the caller still has the reply to show
    // or keep.
    ASSERT_TRUE(v.XML);
}

TEST(LeRetorno, CorrectionLetterEventOfNfeAndCte)
{
    // NF-e: the web service's result holding the batch of events.
    const TRetornoManager n = LeRetornoEventoCCe(xml(QStringLiteral(
        "<nfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeRecepcaoEvento4\"><retEnvEvento %1 "
        "versao=\"1.00\"><idLote>1</idLote><tpAmb>2</tpAmb><verAplic>SP</verAplic><cOrgao>35</cOrgao>"
        "<cStat>128</cStat><xMotivo>Lote de Evento Processado</xMotivo><retEvento versao=\"1.00\">%2</retEvento>"
        "</retEnvEvento></nfeResultMsg>")
                                                         .arg(NS, infEvento("chNFe", CHAVE, "135", "110110", "Carta de Correção",
                                                                            "135240000000900", "2024-03-06T10:11:12-03:00"))));
    // The batch has status 128 and the event inside it 135. The event's status must win, since 128
    // passed to RetornaSituacaoCCe would give P instead of A.
    EXPECT_EQ(n.situacao, "135");
    EXPECT_EQ(n.protocolo, "135240000000900");
    EXPECT_EQ(n.dataAutorizacao, "06/03/2024 10:11:12");
    // For an NF-e the motive lands in descricaoRetorno; for a CT-e, further down, it lands in
    // descricaoSituacao. Code that shows the motive of a correction letter has to know which kind
    // it asked for.
    EXPECT_EQ(n.descricaoRetorno, "Evento registrado e vinculado a NF-e");
    EXPECT_TRUE(n.descricaoSituacao.isEmpty());
    EXPECT_TRUE(n.chaveAcesso.isEmpty()) << "the NF-e path does not read the key";
    // The letter must come from the correction letter's own function: RetornaSituacaoCStat turns
    // the same 135 into C, cancelled.
    EXPECT_EQ(RetornaSituacaoCCe(n.situacao.toInt()), "A");

    // CT-e: the event reply itself is the root.
    const TRetornoManager c = LeRetornoEventoCCe(xml(
        QStringLiteral("<retEventoCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"4.00\">%1</retEventoCTe>")
            .arg(infEvento("chCTe", CHAVE, "136", "110110", "Carta de Correção", "135240000000901",
                           "2024-03-06T10:11:13-03:00"))));
    EXPECT_EQ(c.chaveAcesso, CHAVE);
    EXPECT_EQ(c.protocolo, "135240000000901");
    EXPECT_EQ(c.situacao, "136");
    EXPECT_EQ(c.descricaoSituacao, "Evento registrado e vinculado a NF-e");
    EXPECT_TRUE(c.descricaoRetorno.isEmpty());
    EXPECT_EQ(c.dataAutorizacao, "06/03/2024 10:11:13");
    // Status 136 is not counted as approved here; it gives P, like the other codes that are not
    // 135.
    EXPECT_EQ(RetornaSituacaoCCe(c.situacao.toInt()), "P");
}

TEST(LeRetorno, ConsultationAuthorisedDeniedAndCancelled)
{
    // Authorised.
    const TRetornoManager a = LeRetornoConsulta(xml(QStringLiteral(
        "<retConsSitNFe %1 versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>SP</verAplic><cStat>100</cStat>"
        "<xMotivo>Autorizado o uso da NF-e</xMotivo><cUF>35</cUF><dhRecbto>2024-03-07T08:00:00-03:00</dhRecbto>"
        "<chNFe>%2</chNFe>%3</retConsSitNFe>")
                                                    .arg(NS, CHAVE, protNFe(CHAVE, "100", "Autorizado o uso da NF-e", "135240000000001"))));
    EXPECT_EQ(a.situacao, "100");
    EXPECT_EQ(RetornaSituacaoCStat(a.situacao.toInt()), "A");
    EXPECT_EQ(a.descricaoSituacao, "Autorizado o uso da NF-e");
    EXPECT_EQ(a.chaveAcesso, CHAVE);
    EXPECT_EQ(a.protocolo, "135240000000001");
    // The root's time is 07/03/2024 08:00:00, the moment of the consultation. The authorisation
    // date must come from the protocol, which has 05/03/2024 14:07:09.
    EXPECT_EQ(a.dataAutorizacao, "05/03/2024 14:07:09");
    EXPECT_TRUE(a.protocoloCancelamento.isEmpty());

    // Denied.
    const TRetornoManager g = LeRetornoConsulta(xml(QStringLiteral(
        "<retConsSitNFe %1 versao=\"4.00\"><cStat>110</cStat><xMotivo>Uso Denegado</xMotivo>%2</retConsSitNFe>")
                                                    .arg(NS, protNFe(CHAVE, "302", "Uso Denegado: Irregularidade fiscal do destinatário", "135240000000002"))));
    // The root has 110 and the protocol 302, and both give G, so this check holds whichever of the
    // two the reader keeps.
    EXPECT_EQ(RetornaSituacaoCStat(g.situacao.toInt()), "G");
    EXPECT_EQ(g.protocolo, "135240000000002");

    // Cancelled through the event: key, protocol and date of the cancellation; a correction
    // letter of the same note is skipped.
    const TRetornoManager c = LeRetornoConsulta(xml(QStringLiteral(
        "<retConsSitNFe %1 versao=\"4.00\"><cStat>101</cStat><xMotivo>Cancelamento de NF-e homologado</xMotivo>%2"
        "<procEventoNFe versao=\"1.00\"><evento versao=\"1.00\"><infEvento Id=\"x\"><tpEvento>110111</tpEvento>"
        "</infEvento></evento><retEvento versao=\"1.00\">%3</retEvento></procEventoNFe>"
        "<procEventoNFe versao=\"1.00\"><retEvento versao=\"1.00\">%4</retEvento></procEventoNFe></retConsSitNFe>")
                                                    .arg(NS, protNFe(CHAVE, "100", "Autorizado", "135240000000001"),
                                                         infEvento("chNFe", CHAVE, "135", "110111", "Cancelamento", "135240000000555",
                                                                   "2024-03-08T16:17:18-03:00"),
                                                         infEvento("chNFe", CHAVE2, "135", "110110", "Carta de Correção",
                                                                   "135240000000666", "2024-03-09T16:17:18-03:00"))));
    // The root has 101, the protocol 100 and the cancellation event 135. The first and the last
    // give C and the protocol's gives A, so the status of the original authorisation must not be
    // the one that remains.
    EXPECT_EQ(RetornaSituacaoCStat(c.situacao.toInt()), "C");
    EXPECT_EQ(c.protocolo, "135240000000001");
    // The correction letter stands after the cancellation and carries another key, protocol and
    // date. If it were read too, it would overwrite these fields with CHAVE2, 135240000000666 and
    // 09/03/2024.
    EXPECT_EQ(c.protocoloCancelamento, "135240000000555");
    EXPECT_EQ(c.dataCancelamento, "08/03/2024 16:17:18");
    EXPECT_EQ(c.chaveAcesso, CHAVE);

    // Only a correction letter: the cancellation fields stay empty.
    const TRetornoManager cce = LeRetornoConsulta(xml(
        QStringLiteral("<retConsSitNFe %1><cStat>100</cStat><procEventoNFe><retEvento>%2</retEvento></procEventoNFe>"
                       "</retConsSitNFe>")
            .arg(NS, infEvento("chNFe", CHAVE, "135", "110110", "Carta de Correção", "135240000000666",
                               "2024-03-09T16:17:18-03:00"))));
    EXPECT_TRUE(cce.protocoloCancelamento.isEmpty());
    EXPECT_TRUE(cce.dataCancelamento.isEmpty());
    // This reply has no protNFe, so the key could only have come from the event. Its being empty
    // shows that a correction letter is skipped whole, not just its protocol.
    EXPECT_TRUE(cce.chaveAcesso.isEmpty());

    // The older cancellation reply.
    const TRetornoManager velho = LeRetornoConsulta(xml(QStringLiteral(
        "<retConsSitNFe %1><cStat>101</cStat><retCancNFe versao=\"2.00\"><infCanc><cStat>101</cStat><chNFe>%2</chNFe>"
        "<dhRecbto>2012-01-02T03:04:05</dhRecbto><nProt>135120000000001</nProt></infCanc></retCancNFe></retConsSitNFe>")
                                                        .arg(NS, CHAVE)));
    EXPECT_EQ(velho.protocoloCancelamento, "135120000000001");
    // The older layout writes the time without a zone, and the text is then rearranged as it
    // stands.
    EXPECT_EQ(velho.dataCancelamento, "02/01/2012 03:04:05");
    EXPECT_EQ(velho.chaveAcesso, CHAVE);
    // The number of a cancellation never stands in for that of the authorisation: without a
    // protocol group, protocolo stays empty.
    EXPECT_TRUE(velho.protocolo.isEmpty());
}

TEST(LeRetorno, ConsultationOfCteAndMdfeEvents)
{
    const TRetornoManager cte = LeRetornoConsulta(xml(QStringLiteral(
        "<retConsSitCTe xmlns=\"http://www.portalfiscal.inf.br/cte\"><cStat>101</cStat><xMotivo>Cancelamento de CT-e "
        "homologado</xMotivo><protCTe><infProt><chCTe>%1</chCTe><nProt>1</nProt><dhRecbto>2024-01-01T01:01:01</dhRecbto>"
        "</infProt></protCTe><procEventoCTe><eventoCTe/><retEventoCTe>%2</retEventoCTe></procEventoCTe></retConsSitCTe>")
                                                      .arg(CHAVE, infEvento("chCTe", CHAVE, "135", "110111", "Cancelamento",
                                                                            "9", "2024-01-02T02:02:02-03:00"))));
    // The empty eventoCTe stands before retEventoCTe on purpose: the reader has to pass over the
    // request to reach the answer to it.
    EXPECT_EQ(cte.protocolo, "1");
    EXPECT_EQ(cte.dataAutorizacao, "01/01/2024 01:01:01");
    EXPECT_EQ(cte.protocoloCancelamento, "9");
    EXPECT_EQ(cte.dataCancelamento, "02/01/2024 02:02:02");

    // An MDF-e closed: the closing fields, not the cancellation ones.
    const TRetornoManager mdfe = LeRetornoConsulta(xml(QStringLiteral(
        "<retConsSitMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\"><cStat>132</cStat><xMotivo>Encerramento de "
        "MDF-e homologado</xMotivo><protMDFe><infProt><chMDFe>%1</chMDFe><nProt>5</nProt></infProt></protMDFe>"
        "<procEventoMDFe><eventoMDFe/><retEventoMDFe>%2</retEventoMDFe></procEventoMDFe></retConsSitMDFe>")
                                                       .arg(CHAVE, infEvento("chMDFe", CHAVE, "135", "110112", "Encerramento",
                                                                             "77", "2024-02-03T04:05:06-03:00"))));
    // The root's 132 gives E, while the event's own 135 would give C. An event found in the
    // history therefore must not replace the status of the document.
    EXPECT_EQ(RetornaSituacaoCStat(mdfe.situacao.toInt()), "E");
    EXPECT_EQ(mdfe.protocolo, "5");
    EXPECT_EQ(mdfe.protocoloEncerramento, "77");
    EXPECT_EQ(mdfe.dataEncerramento, "03/02/2024 04:05:06");
    // Type 110112 fills the closing fields alone. If it also filled the cancellation ones, a
    // closed manifest would look cancelled.
    EXPECT_TRUE(mdfe.protocoloCancelamento.isEmpty());
    EXPECT_TRUE(mdfe.dataCancelamento.isEmpty());

    // A CT-e closing type is not a closing: only MDF-e has one.
    const TRetornoManager cteFecha = LeRetornoConsulta(xml(
        QStringLiteral("<r><procEventoCTe><retEventoCTe>%1</retEventoCTe></procEventoCTe></r>")
            .arg(infEvento("chCTe", CHAVE, "135", "110112", "x", "78", "2024-02-03T04:05:06"))));
    // The type is 110112 again, now under procEventoCTe. The element around the event decides
    // together with the type, so neither group of fields is filled.
    EXPECT_TRUE(cteFecha.protocoloEncerramento.isEmpty());
    EXPECT_TRUE(cteFecha.protocoloCancelamento.isEmpty());

    // A batch of events answered inside the consultation: read whatever the type.
    const TRetornoManager env = LeRetornoConsulta(xml(
        QStringLiteral("<r><cStat>100</cStat><retEnvEvento><cStat>128</cStat><retEvento>%1</retEvento></retEnvEvento></r>")
            .arg(infEvento("chNFe", CHAVE3, "573", "110110", "x", "88", "2024-02-03T04:05:06"))));
    // Three statuses compete here: 100 on the root, 128 on the batch and 573 on the event. The
    // event's wins, unlike that of an event inside procEventoMDFe above, which leaves the root's
    // status alone.
    EXPECT_EQ(env.situacao, "573");
    EXPECT_EQ(env.descricaoSituacao, "Evento registrado e vinculado a NF-e");
    EXPECT_EQ(env.chaveAcesso, CHAVE3);
    // The type is that of a correction letter and the status a rejection, yet the protocol goes to
    // the cancellation field. A filled protocoloCancelamento therefore does not prove a
    // cancellation; the status has to be checked too.
    EXPECT_EQ(env.protocoloCancelamento, "88");
    EXPECT_EQ(env.dataCancelamento, "03/02/2024 04:05:06");
}

TEST(LeRetorno, ReceiptOfABatchOfThree)
{
    // The three notes of one batch end differently: authorised, denied and rejected. The batch's
    // own 104 only says that it was processed, so each note must be judged by its own protocol.
    const QString tres = xml(QStringLiteral(
        "<retConsReciNFe %1 versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>SP</verAplic><nRec>351000123456789</nRec>"
        "<cStat>104</cStat><xMotivo>Lote processado</xMotivo><cUF>35</cUF>"
        "<dhRecbto>2024-03-05T14:07:09-03:00</dhRecbto>%2%3%4</retConsReciNFe>")
                                 .arg(NS, protNFe(CHAVE, "100", "Autorizado o uso da NF-e", "1"),
                                      protNFe(CHAVE2, "302", "Uso Denegado", "2"),
                                      protNFe(CHAVE3, "539", "Rejeição: Duplicidade de NF-e", "")));
    // The second argument is the number of notes in the batch and sets the least number of entries
    // that come back.
    const TRetornoRecibo r = LeRetornoRecibo(tres, 3);
    EXPECT_EQ(r.nRec, "351000123456789");
    EXPECT_EQ(r.cStat, "104");
    EXPECT_EQ(r.xMotivo, "Lote processado");
    EXPECT_EQ(r.dhRecbto, "05/03/2024 14:07:09");
    // The reply does carry cUF 35, but this reader does not fill the field; do not count on it.
    EXPECT_TRUE(r.cUF.isEmpty());
    ASSERT_EQ(r.protNFe.size(), 3u);
    const struct {
        QString chave, cStat, letra, prot, motivo;
    } esperado[] = {{CHAVE, "100", "A", "1", "Autorizado o uso da NF-e"},
                    {CHAVE2, "302", "G", "2", "Uso Denegado"},
                    {CHAVE3, "539", "D", "", "Rejeição: Duplicidade de NF-e"}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r.protNFe[i].chaveAcesso, esperado[i].chave);
        EXPECT_EQ(r.protNFe[i].situacao, esperado[i].cStat);
        // Traced through: 100 gives A, 302 gives G and 539 gives D, although the batch as a whole
        // has 104, which would give P.
        EXPECT_EQ(RetornaSituacaoCStat(r.protNFe[i].situacao.toInt()), esperado[i].letra);
        EXPECT_EQ(r.protNFe[i].protocolo, esperado[i].prot);
        EXPECT_EQ(r.protNFe[i].descricaoSituacao, esperado[i].motivo);
        EXPECT_EQ(r.protNFe[i].dataAutorizacao, "05/03/2024 14:07:09");
        ASSERT_TRUE(r.protNFe[i].XML);
        // Each entry carries the text of the whole reply, not just its own protocol. Joining the
        // lines with a line feed gives back the text that was read.
        EXPECT_EQ(r.protNFe[i].XML->join('\n'), tres);
    }
    EXPECT_NE(r.protNFe[0].XML.get(), r.protNFe[1].XML.get()) << "each entry its own list";

    // Two protocols for a batch of three: the third entry stays empty.
    const TRetornoRecibo dois = LeRetornoRecibo(
        xml(QStringLiteral("<retConsReciNFe %1><cStat>104</cStat>%2%3</retConsReciNFe>")
                .arg(NS, protNFe(CHAVE, "100", "a", "1"), protNFe(CHAVE2, "100", "b", "2"))),
        3);
    // The size comes from the count passed in, 3, and not from the two protocols found. The caller
    // can index by its own notes without running past the end.
    ASSERT_EQ(dois.protNFe.size(), 3u);
    EXPECT_EQ(dois.protNFe[0].chaveAcesso, CHAVE);
    EXPECT_EQ(dois.protNFe[1].chaveAcesso, CHAVE2);
    EXPECT_TRUE(dois.protNFe[2].chaveAcesso.isEmpty());
    // A null list of lines marks a note that the reply said nothing about, as opposed to one that
    // was rejected, whose entry has both lines and status.
    EXPECT_FALSE(dois.protNFe[2].XML);

    // More protocols than notes: none is lost.
    const TRetornoRecibo mais = LeRetornoRecibo(tres, 1);
    // The count of 1 is a minimum, not a limit: the list grows to the three protocols of the
    // reply.
    ASSERT_EQ(mais.protNFe.size(), 3u);
    EXPECT_EQ(mais.protNFe[2].chaveAcesso, CHAVE3);
}

TEST(LeRetorno, CancellationInItsThreeShapes)
{
    // The same event is put into the first two shapes, so the differences between the two results
    // come from the elements around it alone.
    const QString ev = infEvento("chNFe", CHAVE, "135", "110111", "Cancelamento", "135240000000555",
                                 "2024-03-08T16:17:18-03:00");
    // The batch of events inside the web service's result.
    const TRetornoManager lote = LeRetornoCancelamento(xml(
        QStringLiteral("<nfeResultMsg><retEnvEvento %1><cStat>128</cStat><xMotivo>Lote de Evento Processado</xMotivo>"
                       "<retEvento>%2</retEvento></retEnvEvento></nfeResultMsg>")
            .arg(NS, ev)));
    EXPECT_EQ(lote.chaveAcesso, CHAVE);
    // Wrapped in the service's result, the event's 135 goes to codigoRetorno and situacao stays
    // empty. With the batch itself as the root, the next case, it is the other way round. A caller
    // that looks at one field alone misses the other shape.
    EXPECT_EQ(lote.codigoRetorno, "135");
    EXPECT_TRUE(lote.situacao.isEmpty());
    EXPECT_EQ(lote.protocoloCancelamento, "135240000000555");
    EXPECT_EQ(lote.dataCancelamento, "08/03/2024 16:17:18");
    // The text joins the event's motive and the event's name with a full stop and a space.
    EXPECT_EQ(lote.descricaoRetorno, "Evento registrado e vinculado a NF-e. Cancelamento");

    // The NF-e batch itself as the root.
    const TRetornoManager nfe = LeRetornoCancelamento(xml(
        QStringLiteral("<retEnvEvento %1><cStat>128</cStat><retEvento>%2</retEvento></retEnvEvento>").arg(NS, ev)));
    // The event's 135 is kept rather than the batch's 128, and it gives C. With 128 the note would
    // not be seen as cancelled.
    EXPECT_EQ(nfe.situacao, "135");
    EXPECT_EQ(RetornaSituacaoCStat(nfe.situacao.toInt()), "C");
    EXPECT_EQ(nfe.protocoloCancelamento, "135240000000555");
    EXPECT_EQ(nfe.descricaoSituacao, "Evento registrado e vinculado a NF-e");
    EXPECT_EQ(nfe.descricaoRetorno, "Evento registrado e vinculado a NF-e. Cancelamento");
    EXPECT_TRUE(nfe.codigoRetorno.isEmpty());

    // CT-e and MDF-e: the event reply with its infEvento.
    for (const char* tag : {"chCTe", "chMDFe"}) {
        SCOPED_TRACE(tag);
        // The root's name is retEventoCTe for both tags, so what the second round tests is the key
        // under chMDFe, not another root.
        const TRetornoManager c = LeRetornoCancelamento(xml(
            QStringLiteral("<retEventoCTe versao=\"4.00\">%1</retEventoCTe>")
                .arg(infEvento(tag, CHAVE2, "135", "110111", "Cancelamento", "42", "2024-03-08T16:17:19-03:00"))));
        EXPECT_EQ(c.chaveAcesso, CHAVE2);
        EXPECT_EQ(c.protocoloCancelamento, "42");
        EXPECT_EQ(c.situacao, "135");
        EXPECT_EQ(c.dataCancelamento, "08/03/2024 16:17:19");
        EXPECT_EQ(c.descricaoSituacao, "Evento registrado e vinculado a NF-e");
        // This shape fills descricaoSituacao alone; the joined text with the event's name belongs
        // to the two batch shapes.
        EXPECT_TRUE(c.descricaoRetorno.isEmpty());
    }

    // Rejected.
    const TRetornoManager rej = LeRetornoCancelamento(xml(QStringLiteral(
        "<retEnvEvento><retEvento><infEvento><cStat>573</cStat><xMotivo>Rejeição: Duplicidade de evento</xMotivo>"
        "<chNFe>%1</chNFe></infEvento></retEvento></retEnvEvento>")
                                                          .arg(CHAVE)));
    // Status 573 is none of the codes that have a letter of their own, so it gives D. The reply
    // has no nProt, and the protocol must stay empty rather than hold something else.
    EXPECT_EQ(RetornaSituacaoCStat(rej.situacao.toInt()), "D");
    EXPECT_TRUE(rej.protocoloCancelamento.isEmpty());
    EXPECT_EQ(rej.descricaoSituacao, "Rejeição: Duplicidade de evento");
}

TEST(LeRetorno, NumberRangeVoiding)
{
    const TRetornoManager r = LeRetornoInutilizacao(xml(QStringLiteral(
        "<retInutNFe %1 versao=\"4.00\"><infInut><tpAmb>2</tpAmb><verAplic>SP</verAplic><cStat>102</cStat>"
        "<xMotivo>Inutilização de número homologado</xMotivo><cUF>35</cUF><ano>24</ano><CNPJ>12345678000195</CNPJ>"
        "<mod>55</mod><serie>1</serie><nNFIni>10</nNFIni><nNFFin>12</nNFFin>"
        "<dhRecbto>2024-03-05T14:07:09-03:00</dhRecbto><nProt>135240000000321</nProt></infInut></retInutNFe>")
                                                        .arg(NS)));
    // The status of a voided range goes to codigoRetorno and situacao stays empty, so a caller
    // that passes situacao to RetornaSituacaoCStat would get the letter for 0, which is D.
    EXPECT_EQ(r.codigoRetorno, "102");
    EXPECT_EQ(r.descricaoRetorno, "Inutilização de número homologado");
    EXPECT_EQ(r.dataAutorizacao, "05/03/2024 14:07:09");
    EXPECT_EQ(r.protocolo, "135240000000321");
    EXPECT_TRUE(r.situacao.isEmpty());
}

TEST(LeRetorno, EventListOfAConsultation)
{
    // The events stand in three different places: under procEventoNFe, under procEventoCTe and
    // directly under the root. All three are collected, in the order of the reply.
    const TRetEventos e = LeRetornoEventos(xml(QStringLiteral(
        "<retConsSitNFe %1><cStat>101</cStat><procEventoNFe><evento/><retEvento>%2</retEvento></procEventoNFe>"
        "<procEventoCTe><retEventoCTe>%3</retEventoCTe></procEventoCTe><retEvento>%4</retEvento></retConsSitNFe>")
                                                   .arg(NS,
                                                        infEvento("chNFe", CHAVE, "135", "110111", "Cancelamento", "11",
                                                                  "2024-03-08T16:17:18-03:00"),
                                                        infEvento("chCTe", CHAVE, "135", "110110", "CCe", "12",
                                                                  "2024-03-09T01:02:03-03:00"),
                                                        infEvento("chNFe", CHAVE, "135", "210200", "Ciência", "13",
                                                                  "2024-03-10T01:02:03-03:00"))));
    ASSERT_EQ(e.Eventos.size(), 3u);
    // Here the reply's own name and the one derived from the code are the same; the next two
    // events tell them apart.
    EXPECT_EQ(e.Eventos[0].evento, "Cancelamento");
    EXPECT_EQ(e.Eventos[0].codigoEvento, "110111");
    EXPECT_EQ(e.Eventos[0].protocolo, "11");
    EXPECT_EQ(e.Eventos[0].data, "08/03/2024 16:17:18");
    EXPECT_EQ(e.Eventos[0].situacao, "135");
    EXPECT_EQ(e.Eventos[0].retorno, "Evento registrado e vinculado a NF-e");
    // The reply calls this event "CCe", yet the full name comes back: it is derived from the code
    // 110110, not read from xEvento.
    EXPECT_EQ(e.Eventos[1].evento, "Carta de Correção");
    EXPECT_EQ(e.Eventos[1].protocolo, "12");
    // For the same reason "Ciência" is lost: 210200 has no name in RetornaNomeEvento, so the name
    // is empty and codigoEvento is what identifies the event.
    EXPECT_TRUE(e.Eventos[2].evento.isEmpty());
    EXPECT_EQ(e.Eventos[2].codigoEvento, "210200");
    ASSERT_TRUE(e.Xml);

    // Status 656 anywhere among the root's children: nothing returned.
    try {
        // The 656 stands after a complete event, so the reader has already passed valid data when
        // it meets the status. It must still raise the error instead of returning a partial list.
        LeRetornoEventos(xml(QStringLiteral("<retConsSitNFe><procEventoNFe><retEvento>%1</retEvento></procEventoNFe>"
                                            "<cStat>656</cStat></retConsSitNFe>")
                                 .arg(infEvento("chNFe", CHAVE, "135", "110111", "x", "1", "2024-01-01T00:00:00"))));
        ADD_FAILURE() << "656 must raise";
    } catch (const data::DataError& err) {
        // The message is compared whole, code and text.
        EXPECT_EQ(err.message(), "656 - Consumo Indevido");
    }
    // An event type that is not a number is a conversion error.
    EXPECT_THROW(LeRetornoEventos(xml(QStringLiteral("<r><retEvento><infEvento><tpEvento>abc</tpEvento></infEvento>"
                                                     "</retEvento></r>"))),
                 data::ConversionError);
}

// ---- the reading rules every reader shares ----

TEST(LeRetorno, EmptyRepliesAndExactNames)
{
    // No document element: the empty record, no lines.
    for (const QString& vazio : {QString(), QStringLiteral("  \r\n ")}) {
        // A null text and one of blanks alone are treated alike: no error is raised, and the
        // missing list of lines is the only sign that nothing was answered. A text that is not
        // blank and not XML is an error instead.
        EXPECT_FALSE(LeRetornoStatusServico(vazio).XML);
        EXPECT_FALSE(LeRetornoEventos(vazio).Xml);
        // Even with nothing to read, the receipt keeps its promise of one entry for each note
        // asked about.
        EXPECT_TRUE(LeRetornoRecibo(vazio, 2).protNFe.size() == 2);
    }
    // A root without children: only the lines.
    const TRetornoManager so = LeRetornoConsulta(QStringLiteral("<retConsSitNFe/>"));
    ASSERT_TRUE(so.XML);
    // The difference from an empty text is here: a root was found, so the lines are kept although
    // no field could be filled.
    EXPECT_EQ(*so.XML, QStringList{"<retConsSitNFe/>"});
    EXPECT_TRUE(so.situacao.isEmpty());

    // A prefixed name and another case do not match; the last occurrence wins; an empty
    // element is the empty text.
    const TRetornoManager n = LeRetornoStatusServico(QStringLiteral(
        "<nfe:retConsStatServ xmlns:nfe=\"http://www.portalfiscal.inf.br/nfe\"><cStat>107</cStat><cStat>105</cStat>"
        "<nfe:cStat>108</nfe:cStat><CSTAT>109</CSTAT><xMotivo>a</xMotivo><xMotivo/></nfe:retConsStatServ>"));
    // Of 107, 105, 108 and 109 only the first two have the exact name cStat, and the later of them
    // wins, giving 105. The prefix counts even though it is bound to the layout's namespace.
    EXPECT_EQ(n.situacao, "105");
    // The later, empty xMotivo replaces the earlier "a": an empty element is a value and not a
    // missing one.
    EXPECT_TRUE(n.descricaoRetorno.isEmpty());

    // A pretty-printed reply: the information group is the first element, not the blank text.
    const TRetornoManager p = LeRetornoInutilizacao(QStringLiteral(
        "<retInutNFe>\n  <infInut>\n    <cStat>102</cStat>\n  </infInut>\n</retInutNFe>"));
    // Between the root and infInut stands a text of line break and blanks. A reader that took the
    // first child node instead of the first element would find no status.
    EXPECT_EQ(p.codigoRetorno, "102");
    const TRetornoRecibo pr = LeRetornoRecibo(QStringLiteral("<r>\n <protNFe>\n  <infProt>\n   <chNFe>1</chNFe>\n"
                                                             "  </infProt>\n </protNFe>\n</r>"),
                                              1);
    // The same holds at two levels here, as blanks precede both infProt and chNFe.
    EXPECT_EQ(pr.protNFe[0].chaveAcesso, "1");

    // Character references and the declared encoding: the text is already decoded.
    const TRetornoManager enc = LeRetornoStatusServico(QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r><xMotivo>Servi&#231;o &amp; Opera\u00e7\u00e3o</xMotivo></r>"));
    // The declaration names ISO-8859-1, but a QString already holds decoded characters. Decoding
    // once more by the declaration would spoil the accents. &#231; is ç, so the reference and the
    // directly written letter must come out alike.
    EXPECT_EQ(enc.descricaoRetorno, QStringLiteral("Serviço & Operação"));
}

TEST(LeRetorno, MalformedAndHostileRepliesAreClearErrors)
{
    // The third column is a piece of the expected message, so a row passes only if refused for the
    // right reason. In the nested entities each level repeats the one before ten times, which
    // would make lol9 a thousand million copies of "lol". The deep row is balanced, so its depth
    // alone is at fault. In the large row the text by itself has the maximum size and the tags
    // push it over.
    const struct {
        const char* caso;
        QString texto;
        const char* trecho;
    } casos[] = {
        {"not XML", QStringLiteral("Servidor indisponível"), "Resposta XML inválida"},
        {"truncated", QStringLiteral("<retConsStatServ><cStat>107</cStat><xMot"), "Resposta XML inválida"},
        {"unclosed", QStringLiteral("<retConsStatServ><cStat>107</cStat>"), "Resposta XML inválida"},
        {"mismatched", QStringLiteral("<a><b></a></b>"), "Resposta XML inválida"},
        {"two roots", QStringLiteral("<a/><b/>"), "Resposta XML inválida"},
        {"billion laughs",
         QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">"
                        "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
                        "<!ENTITY lol2 \"&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;\">"
                        "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">"
                        "<!ENTITY lol4 \"&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;\">"
                        "<!ENTITY lol5 \"&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;\">"
                        "<!ENTITY lol6 \"&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;\">"
                        "<!ENTITY lol7 \"&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;\">"
                        "<!ENTITY lol8 \"&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;\">"
                        "<!ENTITY lol9 \"&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;\">]>"
                        "<retConsStatServ><cStat>&lol9;</cStat></retConsStatServ>"),
         "DTD"},
        {"external entity",
         QStringLiteral("<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r><xMotivo>&x;</xMotivo></r>"), "DTD"},
        {"external DTD", QStringLiteral("<!DOCTYPE r SYSTEM \"http://127.0.0.1:9/r.dtd\"><r><cStat>1</cStat></r>"), "DTD"},
        {"undeclared entity", QStringLiteral("<r><xMotivo>&x;</xMotivo></r>"), "Resposta XML inválida"},
        {"too deep", QString(QStringLiteral("<a>").repeated(100000)) + QStringLiteral("</a>").repeated(100000),
         "Resposta XML inválida"},
        {"too large", QStringLiteral("<r><xMotivo>") + QString(TamanhoMaximoRetornoXml, QLatin1Char('x'))
                          + QStringLiteral("</xMotivo></r>"),
         "tamanho máximo"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        QElapsedTimer t;
        t.start();
        // The readers differ in their result and parameters, so small wrappers give them one
        // signature. Running four of them on each row shows that the checks on the text are not
        // tied to a single reader.
        for (const auto& ler : std::initializer_list<std::function<void(const QString&)>>{
                 [](const QString& s) { LeRetornoStatusServico(s); }, [](const QString& s) { LeRetornoConsulta(s); },
                 [](const QString& s) { LeRetornoRecibo(s, 3); }, [](const QString& s) { LeRetornoEventos(s); }}) {
            try {
                // A reader that returns normally reaches the failure on the next line. An
                // exception of a type other than ERetornoXml is not caught below and fails the
                // test as well, so the type is part of what is checked.
                ler(c.texto);
                ADD_FAILURE() << "no error";
            } catch (const ERetornoXml& e) {
                EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.trecho))) << e.message().toStdString();
            }
        }
    }
}

TEST(LeRetorno, AReplyOfAnotherNamespaceIsRefusedAndItsNamesAreNotTheLayouts)
{
    // The first marker is the root's namespace and the second the protocols. The protocols declare
    // no namespace of their own and take the root's, so changing it changes the whole reply.
    const QString recibo = QStringLiteral("<retConsReciNFe xmlns=\"%1\" versao=\"4.00\"><nRec>351000123456789</nRec>"
                                          "<cStat>104</cStat>%2</retConsReciNFe>");
    // The same protocol goes into the accepted and the refused reply, which leaves the namespace
    // as the only difference between them.
    const QString prot = protNFe(CHAVE, "100", "Autorizado o uso da NF-e", "1");
    // The layout's namespace reads as before.
    EXPECT_EQ(LeRetornoRecibo(recibo.arg("http://www.portalfiscal.inf.br/nfe", prot), 1).cStat, "104");
    // Another namespace on the root: refused, nothing read.
    try {
        LeRetornoRecibo(recibo.arg("urn:outro:servico", prot), 1);
        ADD_FAILURE() << "accepted";
    } catch (const ERetornoXml& e) {
        // The message has to name the namespace that was found, so that whoever reads the error
        // can tell which service answered.
        EXPECT_TRUE(e.message().contains("fora do leiaute nacional")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("urn:outro:servico"));
    }
    // Another namespace inside the layout's reply: those elements are not the layout's.
    const TRetornoRecibo r = LeRetornoRecibo(
        QStringLiteral("<retConsReciNFe %1><cStat xmlns=\"urn:x\">104</cStat><protNFe xmlns=\"urn:x\"><infProt>"
                       "<chNFe>%2</chNFe><cStat>100</cStat></infProt></protNFe></retConsReciNFe>")
            .arg(NS, CHAVE),
        1);
    // The root is the layout's, so the reply is accepted, but cStat has the right name in another
    // namespace and is passed over without an error.
    EXPECT_TRUE(r.cStat.isEmpty());
    // Entry 0 exists because one note was asked about, not because a protocol was recognised, so
    // indexing it is valid and its key is empty.
    EXPECT_TRUE(r.protNFe[0].chaveAcesso.isEmpty());
}

TEST(LeRetorno, ALargeTextWithinTheLimitIsRead)
{
    // 5,242,880 characters in a single element, below TamanhoMaximoRetornoXml. A reader that cut
    // long texts or refused them too early would fail here. Comparing the sizes is enough, as the
    // text is one repeated letter.
    const QString grande(5 * 1024 * 1024, QLatin1Char('y'));
    const TRetornoManager r = LeRetornoStatusServico(QStringLiteral("<r><xMotivo>%1</xMotivo></r>").arg(grande));
    EXPECT_EQ(r.descricaoRetorno.size(), grande.size());
}

// ---- the small routines ----

TEST(RotinasRetorno, SituationLetters)
{
    // D is what remains for a code without a letter of its own, including 0. Since toInt gives 0
    // for an empty text, a reply without a status also comes out as D. The denials end at 303: 304
    // is already D.
    const struct {
        int codigo;
        const char* letra;
    } casos[] = {{1, "A"},   {100, "A"}, {138, "A"}, {3, "C"},   {101, "C"}, {135, "C"}, {151, "C"},
                 {103, "P"}, {104, "P"}, {105, "P"}, {204, "P"}, {501, "P"}, {110, "G"}, {132, "E"},
                 {656, "X"}, {2, "D"},   {0, "D"},   {539, "D"}, {-1, "D"},
                 // Authorised out of time, and the denials of issuer, recipient and a recipient
                 // not enabled: final, never typed again.
                 {150, "A"}, {301, "G"}, {302, "G"}, {303, "G"}, {304, "D"}};
    for (const auto& c : casos) EXPECT_EQ(RetornaSituacaoCStat(c.codigo), c.letra) << c.codigo;
    // The two functions disagree by design on 135: C in the table above, A for a correction
    // letter. An unknown code or 0 gives P here and not D.
    for (int codigo : {135}) EXPECT_EQ(RetornaSituacaoCCe(codigo), "A");
    for (int codigo : {128, 136, 100, 0, 573}) EXPECT_EQ(RetornaSituacaoCCe(codigo), "P") << codigo;
}

// The process runs in a zone far from any in the replies, so that a time moved into the
// machine's zone shows.
class ZonaDaMaquina : public ::testing::Test {
protected:
    // The old value is copied into a string before setenv runs, because the pointer from getenv
    // need not stay valid after the change. tzset then makes the C library take up the new zone.
    void SetUp() override
    {
        if (const char* tz = std::getenv("TZ")) antes = tz;
        ::setenv("TZ", "Asia/Tokyo", 1);
        ::tzset();
    }
    // Gives back the -03:00 zone set when the program started, so that tests run later do not
    // depend on whether this one ran first. TZ is removed again if it was not set before, since an
    // empty TZ is not the same as none.
    void TearDown() override
    {
        if (antes) ::setenv("TZ", antes->c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }
    // Has no value when TZ was not set at all.
    std::optional<std::string> antes;
};

TEST_F(ZonaDaMaquina, AReplysTimeReadsInTheZoneItCarries)
{
    // Guards the test itself: if the machine's zone were still -03:00, the first row would pass
    // even with a reader that moved times into the local zone.
    ASSERT_NE(QDateTime::currentDateTime().offsetFromUtc(), -3 * 3600);
    // Date and time are rearranged as written and the zone is dropped, so two rows with different
    // zones may show the same moment differently. Seconds are not added when missing. An empty
    // text gives "// " and not an empty one, so a caller must test the source text, not the
    // result.
    const struct {
        const char* de;
        const char* para;
    } casos[] = {{"2026-12-16T18:14:05-03:00", "16/12/2026 18:14:05"},
                 {"2026-12-16T17:14:05-04:00", "16/12/2026 17:14:05"},
                 {"2026-12-16T23:30:00-05:00", "16/12/2026 23:30:00"},
                 {"2026-12-16T21:14:05Z", "16/12/2026 21:14:05"},
                 {"2026-12-16 18:14:05-03:00", "16/12/2026 18:14:05"},
                 // Without a zone the text is taken as it stands.
                 {"2024-03-05T14:07:09", "05/03/2024 14:07:09"},
                 {"2024-03-05T14:07", "05/03/2024 14:07"},
                 {"", "// "}};
    for (const auto& c : casos) EXPECT_EQ(ConverteDataHoraXML(QString::fromUtf8(c.de)), c.para) << c.de;

    // An event of the clock's instant carries the state's zone and reads back in it.
    const QDateTime quando(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::UTC);
    const struct {
        const char* fuso;
        const char* escrito;
        const char* lido;
    } eventos[] = {{"-03:00", "2024-03-05T11:07:09-03:00", "05/03/2024 11:07:09"},
                   {"-04:00", "2024-03-05T10:07:09-04:00", "05/03/2024 10:07:09"},
                   {"+00:00", "2024-03-05T14:07:09+00:00", "05/03/2024 14:07:09"}};
    for (const auto& e : eventos) {
        // The writer moves the moment into the zone asked for and appends that zone; the machine's
        // Tokyo time must not appear.
        const QString escrito = FormataDataHoraEvento(quando, QString::fromUtf8(e.fuso));
        EXPECT_EQ(escrito, e.escrito);
        // The round trip: the reader shows the hour that was written, so 11:07:09-03:00 reads as
        // 11:07:09 even on a machine nine hours ahead of UTC.
        EXPECT_EQ(ConverteDataHoraXML(escrito), e.lido) << e.escrito;
    }
    // With no zone given, the time is written as it stands and without a suffix.
    EXPECT_EQ(FormataDataHoraEvento(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)), ""), "2024-03-05T14:07:09");
}

TEST(RotinasRetorno, TagExtractorAndEventNames)
{
    const QString r = QStringLiteral("<retEnvEvento><cStat>128</cStat><retEvento><infEvento><cStat>135</cStat>"
                                     "<nProt>135240000000555</nProt></infEvento></retEvento></retEnvEvento>");
    // The search works on plain text and knows nothing of nesting, so for this reply it gives the
    // batch's 128 and not the event's 135. Use a reader when the event's status is wanted.
    EXPECT_EQ(ExtraiValorTag(r, "<cStat", "</cStat"), "128");  // the outer, first one
    EXPECT_EQ(ExtraiValorTag(r, "<nProt", "</nProt"), "135240000000555");
    EXPECT_EQ(ExtraiValorTag(r, "<chNFe", "</chNFe"), "");
    // Without the closing tag the result is empty, not the rest of the text, so a reply cut short
    // cannot yield half a number.
    EXPECT_EQ(ExtraiValorTag("<nProt>123", "<nProt", "</nProt"), "");
    // The closing tag is looked for after the opening one; the stray one at the start must not end
    // the search or give a negative length.
    EXPECT_EQ(ExtraiValorTag("</nProt><nProt>7</nProt>", "<nProt", "</nProt"), "7");
    // The opening tag is given without its ">", and here the text ends before one comes, so there
    // is no place where a value could start.
    EXPECT_EQ(ExtraiValorTag("<nProt", "<nProt", "</nProt"), "");
    // An empty opening tag would be found at once at the start of any text, so it must give an
    // empty result rather than everything up to the closing tag.
    EXPECT_EQ(ExtraiValorTag(r, "", "</nProt"), "");

    EXPECT_EQ(RetornaNomeEvento("110110"), QStringLiteral("Carta de Correção"));
    EXPECT_EQ(RetornaNomeEvento("110111"), "Cancelamento");
    EXPECT_EQ(RetornaNomeEvento("110112"), "Encerramento");
    // A number without a name gives an empty text and no error, so event types not listed here
    // pass through the event list.
    EXPECT_EQ(RetornaNomeEvento("210200"), "");
    // A code that is not a number raises an error instead, and so does an empty one.
    // LeRetornoEventos lets the same ConversionError reach its caller.
    EXPECT_THROW(RetornaNomeEvento("11011x"), data::ConversionError);
    EXPECT_THROW(RetornaNomeEvento(""), data::ConversionError);
}

}  // namespace
