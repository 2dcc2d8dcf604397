// The document-manager server's replies as the one reader reads them: the error line, the
// voiding reply, the consultation lines (positions, delimiters, the words mapped to letters, the
// access key's values), the contingency marks and the status text.

#include "edoc_control/RetornoManager.h"

#include <gtest/gtest.h>

using namespace edoc_control;
using U_NORVA::TRetornoManager;

namespace {

// The three keys have 44 digits and differ in just two places: digits 21 and 22 hold the model,
// digit 35 the form of emission. The last digit stays 4 when digit 35 changes, so no test here
// depends on a recomputed check digit.
const QString K55 = QStringLiteral("35240112345678000190550010000110011000110014");   // model 55, normal form
const QString K55E = QStringLiteral("35240112345678000190550010000110014000110014");  // model 55, 35th digit 4
// Differs from K55E in the model alone, so a different EPEC answer for the two keys can come from
// nothing but digits 21 and 22.
const QString K65E = QStringLiteral("35240112345678000190650010000110014000110014");  // model 65, 35th digit 4

// Builds a consultation line of twelve fields joined by d. What the cases vary are parameters; the
// rest is fixed, so the positional checks can compare against known values.
QString linha(const QString& chave, const QString& cstat, const QString& motivo, const QString& palavra,
              const QString& d = QStringLiteral("|"))
{
    // The order of this list is the contract under test: counting from 0, the key is at 1, the
    // code at 2, the motive at 3 and the word at 4. The empty entry at 7 is the cancellation date,
    // and the empty last entry makes the line end in a delimiter. Text appended as "|..."
    // therefore becomes field 12, where the document or the MD-Fe closing is expected.
    return QStringList{QStringLiteral("135240000001"), chave, cstat, motivo, palavra, QStringLiteral("S"),
                       QStringLiteral("a@b.com"), QString(), QStringLiteral("01/02/2024 10:11:12"), QStringLiteral("11001"),
                       QStringLiteral("1"), QString()}
        .join(d);
}

// Starts from a fresh record on each call, so no field can carry over from an earlier line. The
// defaults are the NF-e tab and the bar, and a test names only what it changes.
TRetornoManager le(const QString& l, TAbaRetorno aba = TAbaRetorno::NFe, const QString& d = QStringLiteral("|"))
{
    TRetornoManager r;
    // The reader fills the record through its last argument rather than returning one; the
    // contingency step later changes that same record.
    lerLinhaRetornoManager(l, d, aba, r);
    return r;
}

}  // namespace

TEST(RetornoManager, EachServerWordGivesItsLetter)
{
    // REJEITADA normally gives D, but a motive showing that the outcome is still open turns it
    // into P: "Rejeicao: CNPJ invalido" gives D, "Operation timed out" gives P. The tab can matter
    // too, as the later-date motive gives P for an MD-Fe and D for an NF-e.
    const struct {
        const char* caso;
        QString chave, motivo, palavra;
        TAbaRetorno aba;
        // Not always one letter: a word with no letter of its own comes back whole, as RECEBIDA
        // does with "Lote recebido", and a line without a word gives an empty situation.
        const char* letra;
        // Expected true just for the model 55 key whose digit 35 is 4, combined with a rejection;
        // the same rejection under the model 65 key gives D and false.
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
        // The outcome not known yet, on any tab.
        {"NF-e already authorised", K55, "Rejeicao: Existe NFe ja autorizado", "REJEITADA", TAbaRetorno::NFCe, "P", false},
        {"timed out", K55, "Operation timed out", "REJEITADA", TAbaRetorno::NFe, "P", false},
        {"not at the authority", K55, "Não consta na base de dados da SEFAZ", "REJEITADA", TAbaRetorno::NFCe, "P", false},
        {"sent", K55, "Lote enviado", "RECEBIDA", TAbaRetorno::NFCe, "P", false},
        {"a null motive while rejected", K55, "NULL", "REJEITADA", TAbaRetorno::NFCe, "P", false},
        {"a null motive keeps an authorised", K55, "NULL", "AUTORIZADA", TAbaRetorno::NFCe, "A", false},
        {"a null motive keeps a cancelled", K55, "NULL", "CANCELADA", TAbaRetorno::NFe, "C", false},
    };
    for (const auto& c : casos) {
        // The code is 100 in every case, rejections included, so the expected letter has to come
        // from the word, the motive, the key and the tab.
        const TRetornoManager r = le(linha(c.chave, "100", c.motivo, c.palavra), c.aba);
        EXPECT_EQ(r.situacao, QString::fromLatin1(c.letra)) << c.caso;
        EXPECT_EQ(r.EPEC, c.epec) << c.caso;
        EXPECT_EQ(r.chaveAcesso, c.chave) << c.caso;
    }
}

TEST(RetornoManager, FieldsComeByPositionAndTheKeyTellsItsValues)
{
    // The document's attribute holds a bar, so a plain split would cut it in two at "1|2". The
    // reader has to treat everything from field 12 on as one value.
    const TRetornoManager r = le(linha(K55E, "100", "Autorizado", "AUTORIZADA") + "|<![CDATA[<nfeProc a=\"1|2\"></nfeProc>]]>");
    EXPECT_EQ(r.protocolo, "135240000001");
    EXPECT_EQ(r.codigoRetorno, "100");
    EXPECT_EQ(r.descricaoRetorno, "Autorizado");
    EXPECT_EQ(r.eMailEnviado, "S");
    EXPECT_EQ(r.destinatariosEmail, "a@b.com");
    // An empty field still takes up its position. If blanks were skipped when splitting, the
    // authorisation date checked next would land here.
    EXPECT_EQ(r.dataCancelamento, "");
    EXPECT_EQ(r.dataAutorizacao, "01/02/2024 10:11:12");
    EXPECT_EQ(r.numero_documento, "11001");
    EXPECT_EQ(r.serie_documento, "1");
    // This is the key's last digit, while the form of emission below is its 35th. Both happen to
    // be 4 in this key.
    EXPECT_EQ(r.digitoChaveAcesso, "4");
    EXPECT_EQ(r.formaEmissao, "4");
    EXPECT_EQ(r.modeloDocumento, "55");
    // The last field keeps the delimiters it holds; the CDATA opening is cut off.
    EXPECT_EQ(r.xmlDestinatario, "<nfeProc a=\"1|2\"></nfeProc>");
    // A CT-e's document ends at its own tag; a document without its closing tag is not kept.
    EXPECT_EQ(le(linha(K55, "100", "ok", "AUTORIZADA") + "|123456789<cteProc>x</cteProc>zz", TAbaRetorno::CTe).xmlDestinatario,
              "<cteProc>x</cteProc>");
    // Nine characters stand before the tag, as many as in the CDATA opening. With no closing
    // nfeProc the result is empty, not a truncated document that could be stored as if whole.
    EXPECT_EQ(le(linha(K55, "100", "ok", "AUTORIZADA") + "|123456789<nfeProc>sem fim").xmlDestinatario, "");
    // Without the wrapper the document is taken as it comes, its declaration kept; an empty
    // document closes its own tag.
    EXPECT_EQ(le(linha(K55, "100", "ok", "AUTORIZADA") + "|<?xml version=\"1.0\"?><nfeProc>y</nfeProc>\r\n").xmlDestinatario,
              "<?xml version=\"1.0\"?><nfeProc>y</nfeProc>");
    EXPECT_EQ(le(linha(K55, "100", "ok", "AUTORIZADA") + "|<nfeProc/>").xmlDestinatario, "<nfeProc/>");
    // A well-formed NFe is still refused when no nfeProc surrounds it: the process element is what
    // the reader looks for, not just any closed tag.
    EXPECT_EQ(le(linha(K55, "100", "ok", "AUTORIZADA") + "|<NFe>sem processo</NFe>").xmlDestinatario, "");
    // The MD-Fe line carries the closing where the others carry the document.
    const TRetornoManager m = le(linha(K55, "132", "ok", "ENCERRADA") + "|02/02/2024 08:00:00|135999", TAbaRetorno::MDFe);
    // On the MD-Fe tab fields 12 and 13 are the closing date and its protocol. The same position
    // would be read as a document on another tab, so the caller must pass the right tab.
    EXPECT_EQ(m.dataEncerramento, "02/02/2024 08:00:00");
    EXPECT_EQ(m.protocoloEncerramento, "135999");
    // The date in field 12 must not leak into the document field.
    EXPECT_EQ(m.xmlDestinatario, "");
}

TEST(RetornoManager, ShortEmptyAndOtherDelimitedLines)
{
    // Three fields, so the line stops at the code. Fields past the end are expected empty, which
    // means the reader has to check the count before it takes a position.
    const TRetornoManager curta = le(QStringLiteral("135|") + K55 + QStringLiteral("|539"));
    EXPECT_EQ(curta.protocolo, "135");
    EXPECT_EQ(curta.chaveAcesso, K55);
    EXPECT_EQ(curta.codigoRetorno, "539");
    EXPECT_EQ(curta.descricaoRetorno, "");
    EXPECT_EQ(curta.situacao, "");
    EXPECT_EQ(curta.protocoloCancelamento, "");

    // A null QString compares equal to an empty literal, so these checks accept either form; what
    // they demand is a usable blank record with no failure on the way.
    const TRetornoManager vazia = le(QString());
    EXPECT_EQ(vazia.protocolo, "");
    EXPECT_EQ(vazia.chaveAcesso, "");
    EXPECT_EQ(vazia.situacao, "");
    EXPECT_FALSE(vazia.EPEC);

    // With ";" the bars are text of a field.
    const TRetornoManager outro =
        le(linha(K55, "100", "Autorizado | ok", "AUTORIZADA", QStringLiteral(";")), TAbaRetorno::NFe, QStringLiteral(";"));
    // The bar inside the motive survives because the split uses the delimiter passed in, not a
    // fixed one.
    EXPECT_EQ(outro.descricaoRetorno, "Autorizado | ok");
    EXPECT_EQ(outro.situacao, "A");
    // A line split by the wrong delimiter is one field: nothing is taken for a situation.
    const TRetornoManager errado = le(linha(K55, "100", "ok", "AUTORIZADA", QStringLiteral(";")));
    // Split by the bar, the whole line is field 0, so the key at position 1 and the word at
    // position 4 do not exist and stay empty.
    EXPECT_EQ(errado.chaveAcesso, "");
    EXPECT_EQ(errado.situacao, "");
    // The reply's lines, without the blank ones.
    EXPECT_EQ(linhasRetornoManager(QStringLiteral("a|b\r\n\r\nc|d\n")), (QStringList{"a|b", "c|d"}));
    // A null reply gives an empty list, not a list with one blank line, so a loop over the lines
    // does nothing.
    EXPECT_TRUE(linhasRetornoManager(QString()).isEmpty());
}

TEST(RetornoManager, ContingencyModesMarkTheNoteInProcessing)
{
    {
        // Two steps in a fixed order: the line is read first, then the mode step corrects the
        // record. The second step gets the raw line as well as the record, and it overwrites the
        // situation and the motive that the first one set.
        TRetornoManager r = le(linha(K55E, "124", "EPEC ENVIADO", "REGISTRADA"));
        aplicarModoContingencia(linha(K55E, "124", "EPEC ENVIADO", "REGISTRADA"), QStringLiteral("EPEC"), TAbaRetorno::NFe, r);
        EXPECT_EQ(r.situacao, "P");
        // The code 124 is the line's own and survives the mode step, while the motive beside it is
        // replaced by a fixed text.
        EXPECT_EQ(r.codigoRetorno, "124");
        EXPECT_EQ(r.descricaoSituacao, "Processamento");
        EXPECT_EQ(r.descricaoRetorno, "NFe emitida em Contingência EPEC");
        EXPECT_EQ(r.descricaoFormaEmissao, "EPEC");
    }
    {
        // The company's mode is Normal here, so the change is triggered by the reply about a
        // pending EPEC. K55E with REJEITADA already reads as P before the mode step; the new
        // ending of the motive is what shows that the step acted.
        const QString l = linha(K55E, "468", "Rejeicao: EPEC pendente", "REJEITADA");
        TRetornoManager r = le(l);
        aplicarModoContingencia(l, QStringLiteral("Normal"), TAbaRetorno::NFe, r);
        EXPECT_TRUE(r.descricaoRetorno.endsWith("Realize a Trasmissão da NFe Novamente.")) << r.descricaoRetorno.toStdString();
        EXPECT_EQ(r.situacao, "P");
    }
    // The lines built from these rows carry code 100 and the key with 1 at digit 35, so the new
    // code comes from the mode step and not from the key. CONTINGENCIA gives 999 even though its
    // motive has no number in it; DPEC gives 124.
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
        aplicarModoContingencia(l, QString::fromLatin1(c.modo), TAbaRetorno::NFe, r);
        EXPECT_EQ(r.situacao, "P") << c.modo;
        EXPECT_EQ(r.codigoRetorno, c.codigo) << c.modo;
    }
    // No mark: the reply stands.
    const QString l = linha(K55, "100", "Autorizado", "AUTORIZADA");
    // FS-DA alone is not enough to mark the note: with AUTORIZADA and no registration in the line,
    // A and 100 must pass through untouched.
    TRetornoManager r = le(l);
    aplicarModoContingencia(l, QStringLiteral("FS-DA"), TAbaRetorno::NFe, r);
    EXPECT_EQ(r.situacao, "A");
    EXPECT_EQ(r.codigoRetorno, "100");
}

TEST(RetornoManager, ACouponsContingencyFollowsItsOwnModes)
{
    // FSDA and FS-DA are different modes here. FSDA gives P and keeps code 100 even for a rejected
    // coupon, while FS-DA on a registered one keeps the word and sets 999. On the NF-e tab the
    // same FS-DA registration gives P instead.
    const struct {
        const char* caso;
        const char* modo;
        const char* palavra;
        const char* letra;
        const char* codigo;
        const char* motivo;
    } casos[] = {
        // On security paper or offline the coupon is issued in that mode whatever came back.
        {"security paper", "FSDA", "REJEITADA", "P", "100", "NFCe emitida em Contingência FSDA"},
        {"offline contingency", "Contingencia Offline", "AUTORIZADA", "P", "100",
         "NFCe emitida em Contingência Contingencia Offline"},
        // Registered offline: back to typing for a later send.
        {"offline registered", "OFFLINE", "REGISTRADA", "R", "100", "NFCe emitida em Contingência OFFLINE"},
        // A word the batch reads is kept.
        {"registered on paper", "FS-DA", "REGISTRADA", "REGISTRADA", "999", "NFCe emitida em Contingência FS-DA"},
        {"normal", "Normal", "AUTORIZADA", "A", "100", "Autorizado 999"},
    };
    for (const auto& c : casos) {
        // Every row has 999 in its motive. The Normal row still expects code 100 and the motive
        // unchanged, so the number by itself must not trigger a mark.
        const QString l = linha(K65E, "100", QStringLiteral("Autorizado 999"), QString::fromLatin1(c.palavra));
        TRetornoManager r = le(l, TAbaRetorno::NFCe);
        aplicarModoContingencia(l, QString::fromLatin1(c.modo), TAbaRetorno::NFCe, r);
        EXPECT_EQ(r.situacao, QString::fromUtf8(c.letra)) << c.caso;
        EXPECT_EQ(r.codigoRetorno, QString::fromLatin1(c.codigo)) << c.caso;
        // The expected motives contain accents, so they are decoded as UTF-8; reading them as
        // Latin-1 would turn each accented letter into two characters and the comparison would
        // fail.
        EXPECT_EQ(r.descricaoRetorno, QString::fromUtf8(c.motivo)) << c.caso;
    }
    // An NF-e of the point of sale is named by its model.
    {
        // The tab is still NFC-e, so the contingency rule applies, but the text says NFe because
        // digits 21 and 22 of the key are 55. The tab picks the rule and the key picks the name.
        const QString l = linha(K55, "100", "Autorizado", "AUTORIZADA");
        TRetornoManager r = le(l, TAbaRetorno::NFCe);
        aplicarModoContingencia(l, QStringLiteral("FSDA"), TAbaRetorno::NFCe, r);
        EXPECT_EQ(r.descricaoRetorno, QStringLiteral("NFe emitida em Contingência FSDA"));
    }
    // The NF-e tab has no always-contingency mode.
    const QString l = linha(K55, "100", "Autorizado", "AUTORIZADA");
    // The same line and mode as in the block above, with only the tab changed: there the motive is
    // rewritten, here the authorisation stays A.
    TRetornoManager r = le(l);
    aplicarModoContingencia(l, QStringLiteral("FSDA"), TAbaRetorno::NFe, r);
    EXPECT_EQ(r.situacao, "A");
}

TEST(RetornoManager, AnErrorIsTheServersErrorLineNeverTheLettersOfADocument)
{
    // The product name holds the letters of EXCEPTION inside a longer word, so a plain search of
    // the reply would report an authorised document as a failure.
    const QString xmlComPalavra = QStringLiteral(
        "<?xml version=\"1.0\"?><nfeProc><NFe><infNFe><det nItem=\"1\"><prod><xProd>CAIXA EXCEPTIONAL</xProd>"
        "</prod></det></infNFe></NFe></nfeProc>");
    // Two routes lead to an error: a first field that is the word EXCEPTION, whatever name
    // follows, or a second field that looks like an exception name, as in
    // "500|EspdManNFCeStandByException|Em espera". Blanks in the second field rule out the latter,
    // so "Mensagem com Exception" is ordinary text.
    const struct {
        const char* caso;
        QString resposta;
        const char* d;
        bool erro;
        // Empty when the line has the word but no delimited name: "EXCEPTION: Access violation"
        // then goes whole into the message.
        const char* nome;
        const char* mensagem;
    } casos[] = {
        {"the server's error line", "EXCEPTION|EspdManNFeHandleNotFoundException|Documento nao encontrado\r\n", "|", true,
         "EspdManNFeHandleNotFoundException", "Documento nao encontrado"},
        {"any case, another delimiter", "exception#$EspdManException#$Lote sem documentos", "#$", true, "EspdManException",
         "Lote sem documentos"},
        {"the message keeps its delimiters", "EXCEPTION;EspdManTx2Exception;campo;valor", ";", true, "EspdManTx2Exception",
         "campo;valor"},
        {"a name without the word", "EXCEPTION|EspdManNFSeJaExiste|RPS ja enviado", "|", true, "EspdManNFSeJaExiste",
         "RPS ja enviado"},
        {"another first field", "500|EspdManNFCeStandByException|Em espera", "|", true, "EspdManNFCeStandByException",
         "Em espera"},
        {"after a blank line", "\r\nEXCEPTION|EspdManLoginException|Senha invalida", "|", true, "EspdManLoginException",
         "Senha invalida"},
        {"the word alone", "EXCEPTION: Access violation", "|", true, "", "EXCEPTION: Access violation"},
        {"name only", "EXCEPTION|EspdManException", "|", true, "EspdManException", ""},
        {"an authorised XML holding the letters", xmlComPalavra, "|", false, "", ""},
        {"a consultation line holding the letters",
         linha(K55, "100", "Autorizado", "AUTORIZADA") + "|<![CDATA[" + xmlComPalavra + "]]>", "|", false, "", ""},
        {"a word that only begins with it", "EXCEPTIONAL|x|y", "|", false, "", ""},
        {"a motive that names it", "135|102|Exception no servidor", "|", false, "", ""},
        {"a second field with blanks", "x|Mensagem com Exception|y", "|", false, "", ""},
        {"another company's delimiter", "x|EspdManException|y", ";", false, "", ""},
        {"an empty reply", "", "|", false, "", ""},
    };
    for (const auto& c : casos) {
        const auto e = erroManager(c.resposta, QString::fromLatin1(c.d));
        // This has to be an ASSERT: it leaves the test on a mismatch, so the code below never
        // dereferences an empty optional.
        ASSERT_EQ(e.has_value(), c.erro) << c.caso;
        EXPECT_EQ(ehErroManager(c.resposta, QString::fromLatin1(c.d)), c.erro) << c.caso;
        if (!e) {
            // The throwing form must agree with the parser: where no error is found, the reply
            // passes through without an exception.
            EXPECT_NO_THROW(validaExceptionManager(c.resposta, QString::fromLatin1(c.d))) << c.caso;
            continue;
        }
        EXPECT_EQ(e->nome, QString::fromLatin1(c.nome)) << c.caso;
        EXPECT_EQ(e->mensagem, QString::fromLatin1(c.mensagem)) << c.caso;
        try {
            validaExceptionManager(c.resposta, QString::fromLatin1(c.d));
            // Reached only if nothing was thrown; without it, a validator that silently accepts an
            // error line would pass the test.
            ADD_FAILURE() << c.caso;
        } catch (const EManagerException& x) {
            EXPECT_EQ(x.nome(), QString::fromLatin1(c.nome)) << c.caso;
            // Name and message are joined by one blank even when either is empty, so
            // "EXCEPTION|EspdManException" gives a text that ends in a blank.
            EXPECT_EQ(x.message(), QString::fromLatin1(c.nome) + ' ' + QString::fromLatin1(c.mensagem)) << c.caso;
        }
    }
}

TEST(RetornoManager, NothingFoundIsTheServersOwnAnswerNeverTheWordsOfADocument)
{
    // The phrase has to be the reply itself, apart from case and surrounding line breaks. Inside a
    // field of a consultation line it is somebody's text, and treating it as "nothing found" would
    // discard a real result.
    const std::pair<const char*, bool> casos[] = {
        {"Nenhum registro encontrado", true},
        {"\r\nnenhum registro encontrado\r\n", true},
        {"1|35240312345678000195550010000001231000001234|100|Nenhum erro encontrado|AUTORIZADA", false},
        {"1|123|AUTORIZADA|Servico: NENHUM REGISTRO ENCONTRADO NA PREFEITURA", false},
        {"", false},
    };
    for (const auto& [resposta, nenhum] : casos) EXPECT_EQ(nenhumRegistroManager(QString::fromUtf8(resposta)), nenhum) << resposta;
}

TEST(RetornoManager, AVoidingIsGrantedOnlyByCode102)
{
    // A grant needs 102 in the second field and a motive that is not a rejection: "1|102|rejeicao:
    // serie invalida" is refused, and so is "1|563|Rejeicao 102", where the number is just part of
    // the motive.
    const struct {
        const char* caso;
        const char* resposta;
        const char* d;
        bool concedida;
        // Filled even on a refusal, with whatever the first field holds: EXCEPTION for a server
        // error, or the entire reply when the delimiter does not match.
        const char* protocolo;
        // Checked against motivo when granted and against mensagem when refused. A reply too short
        // to have a motive gives its whole text, so the user never gets a blank refusal.
        const char* mensagem;
    } casos[] = {
        {"granted", "135240000000123|102|Inutilizacao de numero homologado\r\n", "|", true, "135240000000123",
         "Inutilizacao de numero homologado"},
        {"granted, the company's delimiter", "135240000000123;102;Inutilizacao de numero homologado", ";", true,
         "135240000000123", "Inutilizacao de numero homologado"},
        {"the bars are not the company's delimiter", "135240000000123|102|Inutilizacao homologada", ";", false,
         "135240000000123|102|Inutilizacao homologada", "135240000000123|102|Inutilizacao homologada"},
        {"refused by the authority", "|241|Rejeicao: Um numero da faixa ja foi utilizado", "|", false, "",
         "Rejeicao: Um numero da faixa ja foi utilizado"},
        {"102 with a rejection", "1|102|rejeicao: serie invalida", "|", false, "1", "rejeicao: serie invalida"},
        {"102 as a motive only", "1|563|Rejeicao 102", "|", false, "1", "Rejeicao 102"},
        {"the server's error", "EXCEPTION|EspdManInutilizacaoException|Faixa invalida", "|", false, "EXCEPTION",
         "Faixa invalida"},
        {"a code alone", "102", "|", false, "102", "102"},
    };
    for (const auto& c : casos) {
        const TRetornoInutilizacao r = lerRetornoInutilizacao(QString::fromLatin1(c.resposta), QString::fromLatin1(c.d));
        EXPECT_EQ(r.concedida, c.concedida) << c.caso;
        EXPECT_EQ(r.protocolo, QString::fromLatin1(c.protocolo)) << c.caso;
        if (c.concedida) {
            EXPECT_EQ(r.motivo, QString::fromLatin1(c.mensagem)) << c.caso;
            EXPECT_NO_THROW(validaInutilizacao(QString::fromLatin1(c.resposta), QString::fromLatin1(c.d))) << c.caso;
            continue;
        }
        EXPECT_EQ(r.mensagem, QString::fromLatin1(c.mensagem)) << c.caso;
        try {
            // A refusal reaches the caller as a DataError carrying the message alone. For the
            // server's error line that is "Faixa invalida", without the exception name that
            // validaExceptionManager puts in front.
            validaInutilizacao(QString::fromLatin1(c.resposta), QString::fromLatin1(c.d));
            ADD_FAILURE() << c.caso;
        } catch (const platform::data::DataError& e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(c.mensagem)) << c.caso;
        }
    }
}

TEST(RetornoManager, TheStatusTextGivesEachSituationWithoutItsCode)
{
    // The code before a situation is recognised as a number of any width, not cut at a fixed
    // length: "SCAN=1|Fora" gives "Fora" and "NORMAL=10999|Ok" gives "Ok". "SCAN=Sem servico" has
    // no code and must keep its first word.
    const struct {
        const char* caso;
        const char* texto;
        const char* ambiente;
        const char* modo;
        // Taken from the SCAN entry and empty when the text has none, as in the MD-Fe row; the
        // NORMAL situation must not slide into its place.
        const char* scan;
        const char* sefaz;
    } casos[] = {
        {"NF-e", "[Status]\r\nAMBIENTE=2 - Homologacao|MODOATUAL=SVCAN|SCAN=107|Servico SVC em operacao|NORMAL=108|"
                 "Servico Paralisado Momentaneamente|\r\n[Estatística]\r\nEnviadas=0",
         "2 - Homologacao", "SVCAN", "Servico SVC em operacao", "Servico Paralisado Momentaneamente"},
        {"NFC-e, lines", "AMBIENTE=1 - Producao\r\nMODOATUAL=Normal\r\nSCAN=107;Em operacao\r\nNORMAL=107;Em operacao\r\n"
                         "[Estatística]",
         "1 - Producao", "Normal", "Em operacao", "Em operacao"},
        {"MD-Fe without a SCAN", "AMBIENTE=2|MODOATUAL=CONTINGENCIA|NORMAL=107|Servico em operacao|[Estatística]", "2",
         "CONTINGENCIA", "", "Servico em operacao"},
        {"a code of another width", "AMBIENTE=2|MODOATUAL=EPEC|SCAN=1|Fora|NORMAL=10999|Ok|", "2", "EPEC", "Fora", "Ok"},
        {"a situation without a code", "AMBIENTE=2|MODOATUAL=Normal|SCAN=Sem servico|NORMAL=Em operacao|", "2", "Normal",
         "Sem servico", "Em operacao"},
        {"not a status", "EXCEPTION|EspdManConfigException|x", "", "", "", ""},
    };
    for (const auto& c : casos) {
        // No delimiter is passed, unlike in the other readers, so the function itself has to cope
        // with bars, semicolons and line breaks between the entries. A text with none of the
        // expected entries, such as an error line, gives four empty fields.
        const TStatusManager s = lerStatusManager(QString::fromUtf8(c.texto));
        EXPECT_EQ(s.ambiente, QString::fromLatin1(c.ambiente)) << c.caso;
        EXPECT_EQ(s.modo, QString::fromLatin1(c.modo)) << c.caso;
        EXPECT_EQ(s.situacaoScan, QString::fromLatin1(c.scan)) << c.caso;
        EXPECT_EQ(s.situacaoSefaz, QString::fromLatin1(c.sefaz)) << c.caso;
    }
}
