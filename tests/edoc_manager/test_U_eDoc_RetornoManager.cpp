// The document-manager server's consultation lines as the manager reads them: positions,
// delimiters, the words mapped to letters, the access key's values and the contingency marks.

#include "U_eDoc_RetornoManager.h"

#include <gtest/gtest.h>

using namespace edoc_manager;
using U_NORVA::TRetornoManager;

namespace {

// The cases read these 44-digit keys by position, counting from 1: digits 21-22 are the model,
// digit 35 the form of emission, digit 44 the check digit. Here that gives 55, 1 and 4. The three
// keys differ inside yet share the final 4, so the expected values hold for a reader that takes
// the digits as they stand, without recomputing the check digit.
const QString K55 = QStringLiteral("35240112345678000190550010000110011000110014");   // model 55, normal form
const QString K55E = QStringLiteral("35240112345678000190550010000110014000110014");  // model 55, 35th digit 4
const QString K65E = QStringLiteral("35240112345678000190650010000110014000110014");  // model 65, 35th digit 4

// Joins twelve fields, so the text has eleven delimiters and its empty last field leaves it ending
// in one. A test that appends "|x" therefore puts x at index 12, the thirteenth position, where
// the tests expect the document or, on the MD-Fe tab, the closing date. Adding or dropping a field
// here shifts what those tests append.
QString linha(const QString& chave, const QString& cstat, const QString& motivo, const QString& palavra,
              const QString& d = QStringLiteral("|"))
{
    return QStringList{QStringLiteral("135240000001"), chave, cstat, motivo, palavra, QStringLiteral("S"),
                       QStringLiteral("a@b.com"), QString(), QStringLiteral("01/02/2024 10:11:12"), QStringLiteral("11001"),
                       QStringLiteral("1"), QString()}
        .join(d);
}

// Gives each reading a freshly built result, so no value from an earlier line can pass for one
// that was read now.
TRetornoManager le(const QString& l, TAbaRetorno aba = TAbaRetorno::NFe, const QString& d = QStringLiteral("|"))
{
    TRetornoManager r;
    lerLinhaRetornoManager(l, d, aba, r);
    return r;
}

}  // namespace

// The word picks the letter, but the reason text, the key and the tab can overrule it. "REJEITADA"
// normally gives D; it becomes P when the reason says the note is already authorised, when the
// reason speaks of improper use, or when the key is model 55 with 4 as its 35th digit. A word with
// no letter of its own, such as "REGISTRADA", comes back unchanged.
TEST(RetornoManager, EachServerWordGivesItsLetter)
{
    const struct {
        const char* caso;
        QString chave, motivo, palavra;
        TAbaRetorno aba;
        const char* letra;
        // True in the one case that joins K55E with a rejection; K65E has the same 35th digit, but
        // its model 65 keeps the mark off and the letter at D.
        bool epec;
    } casos[] = {
        {"authorised", K55, "Autorizado o uso da NF-e", "AUTORIZADA", TAbaRetorno::NFe, "A", false},
        {"any case", K55, "Autorizado o uso da NF-e", "autorizada", TAbaRetorno::NFe, "A", false},
        {"duplicity beats authorised", K55, "Rejeicao: Duplicidade de NF-e", "AUTORIZADA", TAbaRetorno::NFe, "P", false},
        {"cancelled", K55, "Cancelamento homologado", "Cancelada", TAbaRetorno::NFe, "C", false},
        {"denied", K55, "Uso Denegado", "DENEGADA", TAbaRetorno::NFe, "G", false},
        {"closed", K55, "Encerramento homologado", "ENCERRADA", TAbaRetorno::MDFe, "E", false},
        {"rejected", K55, "Rejeicao: CNPJ invalido", "REJEITADA", TAbaRetorno::NFe, "D", false},
        {"rejected but authorised", K55, "NF-e ja AUTORIZADO", "REJEITADA", TAbaRetorno::NFe, "P", false},
        {"voided", K55, "Inutilizada", "INUTILIZADA", TAbaRetorno::NFe, "D", false},
        {"voided but authorised keeps the word", K55, "ja autorizado", "INUTILIZADA", TAbaRetorno::NFe, "INUTILIZADA", false},
        {"rejected EPEC by the key", K55E, "Rejeicao qualquer", "REJEITADA", TAbaRetorno::NFe, "P", true},
        {"model 65 is never EPEC", K65E, "Rejeicao qualquer", "REJEITADA", TAbaRetorno::NFe, "D", false},
        {"received and authorised", K55, "Autorizado", "RECEBIDA", TAbaRetorno::NFe, "P", false},
        {"received", K55, "Lote recebido", "RECEBIDA", TAbaRetorno::NFe, "RECEBIDA", false},
        {"registered", K55, "Registrada", "REGISTRADA", TAbaRetorno::NFe, "REGISTRADA", false},
        {"lot in processing", K55, "Lote em processamento", "ENVIADA", TAbaRetorno::NFe, "P", false},
        {"improper use", K55, "Consumo INDEVIDO", "REJEITADA", TAbaRetorno::NFe, "P", false},
        {"CT-e already authorised", K55, "Existe CT-e ja autorizado", "REJEITADA", TAbaRetorno::CTe, "P", false},
        {"later date on the MD-Fe tab", K55, "Data posterior a data/hora", "REJEITADA", TAbaRetorno::MDFe, "P", false},
        {"later date elsewhere", K55, "Data posterior a data/hora", "REJEITADA", TAbaRetorno::NFe, "D", false},
        {"no word", K55, "", "", TAbaRetorno::NFe, "", false},
    };
    for (const auto& c : casos) {
        // The return code is 100 in every case, rejections included, so the expected letters
        // cannot come from the code.
        const TRetornoManager r = le(linha(c.chave, "100", c.motivo, c.palavra), c.aba);
        EXPECT_EQ(r.situacao, QString::fromLatin1(c.letra)) << c.caso;
        EXPECT_EQ(r.EPEC, c.epec) << c.caso;
        EXPECT_EQ(r.chaveAcesso, c.chave) << c.caso;
    }
}

TEST(RetornoManager, FieldsComeByPositionAndTheKeyTellsItsValues)
{
    // The appended document lands at index 12 and holds a bar of its own in "1|2". A plain split
    // would cut it there, so what follows the twelfth delimiter has to stay together.
    const TRetornoManager r = le(linha(K55E, "100", "Autorizado", "AUTORIZADA") + "|<![CDATA[<nfeProc a=\"1|2\"></nfeProc>]]>");
    EXPECT_EQ(r.protocolo, "135240000001");
    EXPECT_EQ(r.codigoRetorno, "100");
    EXPECT_EQ(r.descricaoRetorno, "Autorizado");
    EXPECT_EQ(r.eMailEnviado, "S");
    EXPECT_EQ(r.destinatariosEmail, "a@b.com");
    // The empty field between the e-mail addresses and the authorisation date; if empty fields
    // were dropped in the split, the date, number and series after it would each move one place.
    EXPECT_EQ(r.dataCancelamento, "");
    EXPECT_EQ(r.dataAutorizacao, "01/02/2024 10:11:12");
    EXPECT_EQ(r.numero_documento, "11001");
    EXPECT_EQ(r.serie_documento, "1");
    // Both this and the form of emission are 4 in K55E, but they come from different places: the
    // 44th digit and the 35th.
    EXPECT_EQ(r.digitoChaveAcesso, "4");
    EXPECT_EQ(r.formaEmissao, "4");
    EXPECT_EQ(r.modeloDocumento, "55");
    // The last field keeps the delimiters it holds; the CDATA opening is cut off.
    EXPECT_EQ(r.xmlDestinatario, "<nfeProc a=\"1|2\"></nfeProc>");
    // A CT-e's document ends at its own tag; a document without its closing tag is not kept.
    EXPECT_EQ(le(linha(K55, "100", "ok", "AUTORIZADA") + "|123456789<cteProc>x</cteProc>zz", TAbaRetorno::CTe).xmlDestinatario,
              "<cteProc>x</cteProc>");
    // The nine digits in front are as long as the CDATA opening they replace, as in the CT-e case
    // above, where the text after the closing tag is dropped too.
    EXPECT_EQ(le(linha(K55, "100", "ok", "AUTORIZADA") + "|123456789<nfeProc>sem fim").xmlDestinatario, "");
    // The MD-Fe line carries the closing where the others carry the document.
    const TRetornoManager m = le(linha(K55, "132", "ok", "ENCERRADA") + "|02/02/2024 08:00:00|135999", TAbaRetorno::MDFe);
    // Indexes 12 and 13 of the line; the tab passed to the reader, not the content, decides that
    // they are a closing date and protocol.
    EXPECT_EQ(m.dataEncerramento, "02/02/2024 08:00:00");
    EXPECT_EQ(m.protocoloEncerramento, "135999");
    EXPECT_EQ(m.xmlDestinatario, "");
}

TEST(RetornoManager, ShortEmptyAndOtherDelimitedLines)
{
    // Three fields out of twelve: the positions past the end must read as empty text instead of
    // being indexed.
    const TRetornoManager curta = le(QStringLiteral("135|") + K55 + QStringLiteral("|539"));
    EXPECT_EQ(curta.protocolo, "135");
    EXPECT_EQ(curta.chaveAcesso, K55);
    EXPECT_EQ(curta.codigoRetorno, "539");
    EXPECT_EQ(curta.descricaoRetorno, "");
    EXPECT_EQ(curta.situacao, "");
    EXPECT_EQ(curta.protocoloCancelamento, "");

    const TRetornoManager vazia = le(QString());
    EXPECT_EQ(vazia.protocolo, "");
    EXPECT_EQ(vazia.chaveAcesso, "");
    EXPECT_EQ(vazia.situacao, "");
    EXPECT_FALSE(vazia.EPEC);

    // With ";" the bars are text of a field.
    const TRetornoManager outro =
        le(linha(K55, "100", "Autorizado | ok", "AUTORIZADA", QStringLiteral(";")), TAbaRetorno::NFe, QStringLiteral(";"));
    EXPECT_EQ(outro.descricaoRetorno, "Autorizado | ok");
    EXPECT_EQ(outro.situacao, "A");
    // A line split by the wrong delimiter is one field: nothing is taken for a situation.
    const TRetornoManager errado = le(linha(K55, "100", "ok", "AUTORIZADA", QStringLiteral(";")));
    // Nothing exists at the key's position, index 1, because the whole text stayed in index 0.
    EXPECT_EQ(errado.chaveAcesso, "");
    EXPECT_EQ(errado.situacao, "");
    // The reply's lines, without the blank ones.
    EXPECT_EQ(linhasRetornoManager(QStringLiteral("a|b\r\n\r\nc|d\n")), (QStringList{"a|b", "c|d"}));
    // Splitting an empty text in Qt yields one empty part by default, so this holds because blank
    // lines are dropped.
    EXPECT_TRUE(linhasRetornoManager(QString()).isEmpty());
}

// The contingency step runs second, on the same raw line and on the result already read from it,
// and overwrites situation, code and descriptions when the line carries a mark for the mode.
TEST(RetornoManager, ContingencyModesMarkTheNoteInProcessing)
{
    {
        TRetornoManager r = le(linha(K55E, "124", "EPEC ENVIADO", "REGISTRADA"));
        aplicarModoContingencia(linha(K55E, "124", "EPEC ENVIADO", "REGISTRADA"), QStringLiteral("EPEC"), r);
        EXPECT_EQ(r.situacao, "P");
        EXPECT_EQ(r.codigoRetorno, "124");
        EXPECT_EQ(r.descricaoSituacao, "Processamento");
        EXPECT_EQ(r.descricaoRetorno, "NFe emitida em Contingência EPEC");
        EXPECT_EQ(r.descricaoFormaEmissao, "EPEC");
    }
    {
        // With this key the rejection already reads as P, so what the contingency step adds in the
        // Normal mode is the closing request to transmit again.
        const QString l = linha(K55E, "468", "Rejeicao: EPEC pendente", "REJEITADA");
        TRetornoManager r = le(l);
        aplicarModoContingencia(l, QStringLiteral("Normal"), r);
        EXPECT_TRUE(r.descricaoRetorno.endsWith("Realize a Trasmissão da NFe Novamente.")) << r.descricaoRetorno.toStdString();
        EXPECT_EQ(r.situacao, "P");
    }
    // The line is built with code 100 in these cases, so a code of 999 or 124 in the result can
    // only have been set by the contingency step. "CONTINGENCIA" gets 999 even though its reason
    // text does not contain that number.
    const struct {
        const char* modo;
        const char* motivo;
        const char* palavra;
        const char* codigo;
    } marcados[] = {{"FS-DA", "999 registrada", "REGISTRADA", "999"},
                    {"CONTINGENCIA", "registrada", "REGISTRADA", "999"},
                    {"DPEC", "DPEC 124 Recebido", "RECEBIDA", "124"}};
    for (const auto& c : marcados) {
        const QString l = linha(K55, "100", c.motivo, c.palavra);
        TRetornoManager r = le(l);
        aplicarModoContingencia(l, QString::fromLatin1(c.modo), r);
        EXPECT_EQ(r.situacao, "P") << c.modo;
        EXPECT_EQ(r.codigoRetorno, c.codigo) << c.modo;
    }
    // No mark: the reply stands.
    const QString l = linha(K55, "100", "Autorizado", "AUTORIZADA");
    // FS-DA as a mode changes nothing by itself: without a mark in the line, A and 100 survive the
    // second step.
    TRetornoManager r = le(l);
    aplicarModoContingencia(l, QStringLiteral("FS-DA"), r);
    EXPECT_EQ(r.situacao, "A");
    EXPECT_EQ(r.codigoRetorno, "100");
}
