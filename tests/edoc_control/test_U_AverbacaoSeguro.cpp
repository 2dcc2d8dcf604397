// The insurer's endorsement reply as the endorsement reads it: the kind by the upper-case
// text, the fields of the kind's element, error 001 counted as endorsed with the protocol
// under its detail, a text that is no XML refused; and the request's text parameters in the
// service's ISO-8859-1.

#include "edoc_control/U_AverbacaoSeguro.h"

#include "platform/data/Errors.h"

#include <gtest/gtest.h>

using edoc_control::LeRetornoAverbacao;
using edoc_control::TTipoRetorno;

namespace {

// Each row of the table goes through the same reader and the same checks, so another form of reply
// needs one more row. The document's number, series, branch and issuer are alike in the four rows,
// which is why the loop compares them with literals.
TEST(LeRetornoAverbacao, TheKindAndTheFieldsOfEachReply)
{
    // The identification shared by the three upper-case replies. The first row writes its own copy
    // in lower case, because there the case of the tags is the point.
    const QString documento = QStringLiteral("<NUMDOC>601</NUMDOC><SERIEDOC>1</SERIEDOC><FILIALDOC>0001</FILIALDOC>"
                                             "<CNPJEMISSOR>12345678000195</CNPJEMISSOR>");
    // An empty text in a row means the field must come back empty. For instance, the refused reply
    // may leave no protocol, date or time behind.
    const struct {
        const char* caso;
        QString xml;
        TTipoRetorno tipo;
        const char *protocolo, *data, *hora, *codigo, *descricao;
    } casos[] = {
        {"endorsed, its tags in lower case",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><retorno><averbado><numdoc>601</numdoc><seriedoc>1</seriedoc>"
         "<filialdoc>0001</filialdoc><cnpjemissor>12345678000195</cnpjemissor><protocolo><data>17/12/2026</data>"
         "<hora>03:10:00</hora><protocolonumero>0612345678000195001000000601</protocolonumero></protocolo></averbado></retorno>",
         TTipoRetorno::trAverbado, "0612345678000195001000000601", "17/12/2026", "03:10:00", "", ""},
        {"test mode",
         "<RETORNO><TESTE>" + documento + "<PROTOCOLO><DATA>17/12/2026</DATA><HORA>03:11:00</HORA>"
         "<PROTOCOLONUMERO>T-1</PROTOCOLONUMERO></PROTOCOLO></TESTE></RETORNO>",
         TTipoRetorno::trTeste, "T-1", "17/12/2026", "03:11:00", "", ""},
        {"refused",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><RETORNO><ERRO>" + documento +
             "<ERRODETALHE><CODIGO>950</CODIGO><VALORENVIADO>85000</VALORENVIADO><VALORESPERADO>50000</VALORESPERADO>"
             "<LIMITE>50000</LIMITE><DESCCOMPLETA>Valor acima do limite da apólice</DESCCOMPLETA></ERRODETALHE></ERRO></RETORNO>",
         TTipoRetorno::trErroAverbacao, "", "", "", "950", "Valor acima do limite da apólice"},
        {"already endorsed (001): endorsed, the protocol under the detail",
         "<RETORNO><ERRO>" + documento +
             "<ERRODETALHE><CODIGO>001</CODIGO><DESCCOMPLETA>Documento já averbado</DESCCOMPLETA><PROTOCOLO>"
             "<DATA>16/12/2026</DATA><HORA>22:00:05</HORA><PROTOCOLONUMERO>P-001</PROTOCOLONUMERO></PROTOCOLO>"
             "</ERRODETALHE></ERRO></RETORNO>",
         TTipoRetorno::trAverbado, "P-001", "16/12/2026", "22:00:05", "001", "Documento já averbado"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        const edoc_control::TXMLAverbacao r = LeRetornoAverbacao(c.xml);
        EXPECT_EQ(r.tipoRetorno, c.tipo);
        // The reply is kept exactly as received. The first row has lower-case tags, so any change
        // of case made to match the names must not reach the stored text.
        EXPECT_EQ(r.XML, c.xml);
        EXPECT_EQ(r.NumDoc, "601");
        EXPECT_EQ(r.SerieDoc, "1");
        EXPECT_EQ(r.FilialDoc, "0001");
        EXPECT_EQ(r.CNPJEmissor, "12345678000195");
        EXPECT_EQ(r.ProtocoloAverbacao, QString::fromUtf8(c.protocolo));
        EXPECT_EQ(r.DataAverbacao, QString::fromUtf8(c.data));
        EXPECT_EQ(r.HoraAverbacao, QString::fromUtf8(c.hora));
        EXPECT_EQ(r.CodigoErro, QString::fromUtf8(c.codigo));
        // The description keeps its own case and accents, unlike the tags, whose case does not
        // matter.
        EXPECT_EQ(r.DescCompletaErro, QString::fromUtf8(c.descricao));
    }
    // Index 2 is the refused row, so a row inserted before it shifts this check to another reply.
    // The amounts come from its detail: 85000 sent where 50000 was expected.
    const edoc_control::TXMLAverbacao recusa = LeRetornoAverbacao(casos[2].xml);
    EXPECT_EQ(recusa.ValorEnviado, "85000");
    EXPECT_EQ(recusa.ValorEsperado, "50000");
    EXPECT_EQ(recusa.Limite, "50000");
}

TEST(LeRetornoAverbacao, ATextThatIsNoXmlOrDeclaresADocumentTypeIsRefused)
{
    // The first text has no markup and the second leaves its elements open. The third is well
    // formed and never uses its entity, so the declaration alone must cause the refusal.
    for (const QString& xml : {QStringLiteral("Servico indisponivel"), QStringLiteral("<RETORNO><AVERBADO>"),
                               QStringLiteral("<!DOCTYPE r [<!ENTITY e \"x\">]><RETORNO><AVERBADO/></RETORNO>")}) {
        SCOPED_TRACE(xml.toStdString());
        EXPECT_THROW(LeRetornoAverbacao(xml), platform::data::DataError);
    }
}

TEST(ATMWebSvrPortType, TextParametersGoInIsoLatin1WithCharacterReferencesBeyondIt)
{
    const platform::soap::InterfaceInfo& i = edoc_control::InterfaceATMWebSvr();
    // Worked through: ã fits ISO-8859-1 and becomes the byte E3, while the dash (8211) and the
    // snowman (9731) do not fit and become numeric references. The carriage return is written as
    // &#13; because an XML parser would otherwise fold it into the line feed. The markup of the
    // value is escaped, so it travels as text.
    EXPECT_EQ(platform::soap::THTTPRIO::ParametroTexto(i, QStringLiteral("xmlCTe"), QStringLiteral("<a>São & – ☃\r\n</a>")),
              QByteArray("<xmlCTe xsi:type=\"xsd:string\">&lt;a&gt;S\xe3o &amp; &#8211; &#9731;&#13;\n&lt;/a&gt;</xmlCTe>"));
    // The SOAP action is the service's namespace, a hash sign and the method's name.
    EXPECT_EQ(i.acao(QStringLiteral("averbaCTe20")), "urn:ATMWebSvr#averbaCTe20");
}

}  // namespace
