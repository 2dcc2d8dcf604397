/*
 * Reads the server's delimited text replies into records and errors. erroManager judges a reply by
 * its first non-blank line, and validaExceptionManager throws on its answer. The line readers pick
 * fields by position and then reduce the situation word and the motive to a one-letter code.
 * aplicarModoContingencia corrects a record that is already filled, so it has to run after the
 * line has been read. The functions keep no state between calls, and the delimiter comes from the
 * caller each time.
 */
#include "edoc_control/RetornoManager.h"

#include <QRegularExpression>

namespace edoc_control {

using U_NORVA::TRetornoManager;

namespace {

// Positions count from 1. One past the end gives an empty string, so a short line leaves its later
// fields empty instead of failing.
QString posicao(const QStringList& c, int p) { return p <= c.size() ? c.at(p - 1) : QString(); }

QString semQuebraFinal(QString s)
{
    while (s.endsWith(QLatin1Char('\n')) || s.endsWith(QLatin1Char('\r'))) s.chop(1);
    return s;
}

// The reply from `n` fields on: everything after the n-th delimiter; empty when it has fewer.
QString depoisDosCampos(const QString& texto, const QString& d, int n)
{
    // An empty delimiter would be found at every position without moving forward, so it is turned
    // away first.
    if (d.isEmpty()) return {};
    qsizetype p = 0;
    // With "A|B|C|D" and n = 2, p moves from 0 to 2 to 4 and the result is "C|D", its own
    // delimiters kept.
    for (int i = 0; i < n; ++i) {
        const qsizetype q = texto.indexOf(d, p);
        if (q < 0) return {};
        p = q + d.size();
    }
    return texto.mid(p);
}

QString primeiraLinha(const QString& resposta)
{
    const QStringList l = linhasRetornoManager(resposta);
    return l.isEmpty() ? QString() : l.first();
}

// The server's exception names: one word, "Espd..." or holding "Exception".
bool nomeDeExcecao(const QString& campo)
{
    // Demanding a single word keeps a sentence that merely mentions an exception from being taken
    // for an exception's name.
    static const QRegularExpression palavra(QStringLiteral("^[A-Za-z_][A-Za-z0-9_.]*$"));
    const QString n = campo.trimmed();
    return palavra.match(n).hasMatch()
           && (n.contains(QLatin1String("exception"), Qt::CaseInsensitive) || n.startsWith(QLatin1String("EspdMan")));
}

}  // namespace

QStringList camposManager(const QString& linha, const QString& d)
{
    // Splitting on an empty string would cut the line into single characters. In a normal split
    // empty fields are kept, so "A||C" still has C in position 3.
    if (d.isEmpty()) return {linha};
    return linha.split(d);
}

QStringList linhasRetornoManager(const QString& resposta)
{
    // Blank lines are dropped, but the others are kept untrimmed, because spaces at the ends
    // belong to the first and last fields.
    static const QRegularExpression quebra(QStringLiteral("\r\n|\n|\r"));
    QStringList out;
    for (const QString& l : resposta.split(quebra))
        if (!l.trimmed().isEmpty()) out << l;
    return out;
}

bool nenhumRegistroManager(const QString& resposta)
{
    // The reply's own form, never a document line that happens to hold the words.
    return primeiraLinha(resposta).trimmed().startsWith(QLatin1String("Nenhum registro encontrado"), Qt::CaseInsensitive);
}

// ---- the error line ----

std::optional<TErroManager> erroManager(const QString& resposta, const QString& d)
{
    const QString linha = primeiraLinha(resposta).trimmed();
    const QString palavra = QStringLiteral("EXCEPTION");
    // The word must stand alone: "EXCEPTION|..." counts, a longer word such as "EXCEPTIONAL" does
    // not.
    const bool comPalavra = linha.startsWith(palavra, Qt::CaseInsensitive)
                            && (linha.size() == palavra.size() || !linha.at(palavra.size()).isLetterOrNumber());
    const QStringList c = camposManager(linha, d);
    // The second way to spot an error is an exception name in the second field, whatever the first
    // field holds. It needs a delimiter to tell the fields apart.
    const bool comNome = !d.isEmpty() && c.size() >= 2 && nomeDeExcecao(c.at(1));
    if (!comPalavra && !comNome) return std::nullopt;

    // The text from the error line on: what came before it was blank.
    const QString texto = resposta.mid(resposta.indexOf(linha));
    TErroManager e;
    // With no delimiter to split on, the whole text is the message and the name stays empty.
    if (d.isEmpty() || !texto.contains(d)) {
        e.mensagem = texto.trimmed();
        return e;
    }
    // Only the first two delimiters are used up, so the message may hold more of them and span
    // several lines: "EXCEPTION|EspdManX|a|b" gives the name "EspdManX" and the message "a|b".
    const QString resto = depoisDosCampos(texto, d, 1);
    const qsizetype n = resto.indexOf(d);
    // One delimiter alone means a name without a message; callers that show the message must
    // expect it empty.
    if (n < 0) {
        e.nome = semQuebraFinal(resto).trimmed();
        return e;
    }
    e.nome = resto.left(n).trimmed();
    e.mensagem = semQuebraFinal(resto.mid(n + d.size()));
    return e;
}

void validaExceptionManager(const QString& resposta, const QString& d)
{
    // A reply that is not an error returns quietly, whatever else it holds.
    if (const auto e = erroManager(resposta, d)) throw EManagerException(e->nome, e->mensagem);
}

// ---- voiding ----

TRetornoInutilizacao lerRetornoInutilizacao(const QString& resposta, const QString& d)
{
    TRetornoInutilizacao r;
    // The whole trimmed reply is read as one record, not just its first line: protocol, code, then
    // the motive with everything that follows. "135|102|Homologada" gives protocol 135, code 102
    // and the motive "Homologada".
    const QString linha = semQuebraFinal(resposta.trimmed());
    const QStringList c = camposManager(linha, d);
    r.protocolo = posicao(c, 1).trimmed();
    r.codigo = posicao(c, 2).trimmed();
    r.motivo = semQuebraFinal(depoisDosCampos(linha, d, 2)).trimmed();
    const auto erro = erroManager(resposta, d);
    // All three must hold: no error line, code exactly 102, and no "REJEICAO" anywhere in the
    // reply. A short or empty reply has no code and so is not granted.
    r.concedida = !erro && r.codigo == QLatin1String("102") && !linha.toUpper().contains(QLatin1String("REJEICAO"));
    // The message is the error's text, else the motive, else the whole reply, so an error that
    // carries only a name still has something to show.
    r.mensagem = erro ? erro->mensagem.trimmed() : r.motivo;
    if (r.mensagem.isEmpty()) r.mensagem = linha;
    return r;
}

void validaInutilizacao(const QString& resposta, const QString& d)
{
    const TRetornoInutilizacao r = lerRetornoInutilizacao(resposta, d);
    if (!r.concedida) throw platform::data::DataError(r.mensagem);
}

// ---- consultation lines ----

QString extrairXmlProcessado(const QString& campo, bool cte)
{
    const QString raiz = cte ? QStringLiteral("cteProc") : QStringLiteral("nfeProc");
    QString resto = campo.trimmed();
    // Only the opening mark, nine characters long, is removed here; a closing "]]>" falls away
    // below with the rest of the text after the end tag.
    if (resto.startsWith(QLatin1String("<![CDATA["), Qt::CaseInsensitive)) resto.remove(0, 9);
    qsizetype inicio = resto.indexOf(QLatin1Char('<') + raiz);
    const qsizetype declaracao = resto.indexOf(QLatin1String("<?xml"));
    // The document starts at the XML declaration when that comes before the root, so the
    // declaration is kept; otherwise it starts at the root itself.
    if (declaracao >= 0 && (inicio < 0 || declaracao < inicio)) inicio = declaracao;
    if (inicio < 0) return {};
    resto = resto.mid(inicio);
    const QString fecha = QStringLiteral("</") + raiz + QLatin1Char('>');
    const qsizetype p = resto.indexOf(fecha);
    // Cuts right after the closing tag, which drops trailing fields or marks that were joined to
    // the XML.
    if (p >= 0) return resto.left(p + fecha.size());
    // An empty document closes its own tag.
    static const QRegularExpression vazioNFe(QStringLiteral("^(<\\?xml[^>]*\\?>\\s*)?<nfeProc\\b[^>]*/>"));
    static const QRegularExpression vazioCTe(QStringLiteral("^(<\\?xml[^>]*\\?>\\s*)?<cteProc\\b[^>]*/>"));
    const QRegularExpressionMatch m = (cte ? vazioCTe : vazioNFe).match(resto);
    // Without its end there is no whole document to store; the caller asks the server.
    return m.hasMatch() ? m.captured(0) : QString();
}

void lerLinhaRetornoManager(const QString& linha, const QString& delimitador, TAbaRetorno aba, TRetornoManager& r)
{
    // Looked for in the raw line before the split, so the mark counts in whichever field it
    // stands; the spaces around it are part of the test.
    const bool marcaEpec = linha.contains(QLatin1String(" EPEC "));
    const QStringList c = camposManager(linha, delimitador);
    r.protocolo = posicao(c, 1);
    r.chaveAcesso = posicao(c, 2);
    r.codigoRetorno = posicao(c, 3);
    r.descricaoRetorno = posicao(c, 4);
    r.situacao = posicao(c, 5);
    r.eMailEnviado = posicao(c, 6);
    r.destinatariosEmail = posicao(c, 7);
    r.dataCancelamento = posicao(c, 8);
    r.dataAutorizacao = posicao(c, 9);
    r.numero_documento = posicao(c, 10);
    r.serie_documento = posicao(c, 11);
    r.protocoloCancelamento = posicao(c, 12);

    r.digitoChaveAcesso = r.chaveAcesso.right(1);
    // Offsets count from 0: the emission form is the key's 35th character and the model its 21st
    // and 22nd. A key too short for them gives empty strings, so EPEC is then false. Model "55"
    // with form "4" is EPEC even without the mark in the line.
    r.formaEmissao = r.chaveAcesso.mid(34, 1);
    r.modeloDocumento = r.chaveAcesso.mid(20, 2);
    r.EPEC = r.modeloDocumento == QLatin1String("55") && (marcaEpec || r.formaEmissao == QLatin1String("4"));

    // Positions 13 and 14 depend on the tab: for MDFe they are the closing date and protocol,
    // while in the other tabs the XML starts at 13.
    if (aba == TAbaRetorno::MDFe) {
        r.dataEncerramento = posicao(c, 13);
        r.protocoloEncerramento = posicao(c, 14);
    } else if (c.size() > 12) {
        // The XML may itself contain the delimiter and have been split by it, so the pieces from
        // position 13 on are joined back with it.
        const QString resto = c.mid(12).join(delimitador);
        if (!resto.trimmed().isEmpty()) r.xmlDestinatario = extrairXmlProcessado(resto, aba == TAbaRetorno::CTe);
    }

    const QString w = r.situacao.trimmed().toUpper();
    const QString m = r.descricaoRetorno.toUpper();
    const bool autorizado = m.contains(QLatin1String("AUTORIZADO"));
    // The order matters: a plain rejection becomes D, but one whose motive contains "AUTORIZADO",
    // or that belongs to an EPEC note, falls through to P. A word that no branch matches stays as
    // the server sent it, and aplicarModoContingencia relies on that for "REGISTRADA".
    if (w == QLatin1String("ENCERRADA")) r.situacao = QStringLiteral("E");
    else if (w == QLatin1String("AUTORIZADA")) r.situacao = QStringLiteral("A");
    else if (w == QLatin1String("CANCELADA")) r.situacao = QStringLiteral("C");
    else if (w == QLatin1String("DENEGADA")) r.situacao = QStringLiteral("G");
    else if ((w == QLatin1String("REJEITADA") || w == QLatin1String("INUTILIZADA")) && !autorizado && !r.EPEC)
        r.situacao = QStringLiteral("D");
    else if (w == QLatin1String("REJEITADA") || (w == QLatin1String("RECEBIDA") && (autorizado || r.EPEC)))
        r.situacao = QStringLiteral("P");

    // A motive that tells the outcome is not known yet leaves the document in processing.
    static const char* const pendentes[] = {"INDEVIDO",
                                            "EXISTE CT-E JA AUTORIZADO",
                                            "EXISTE NFE JA AUTORIZADO",
                                            "LOTE EM PROCESSAMENTO",
                                            "DUPLICIDADE",
                                            "INVALIDCONTENTTYPE",
                                            "OPERATION TIMED OUT",
                                            "NAO CONSTA NA BASE DE DADOS DA SEFAZ",
                                            "NÃO CONSTA NA BASE DE DADOS DA SEFAZ",
                                            "ENVIADA",
                                            "ENVIADO"};
    bool pendente = false;
    // The motive was put in upper case, so the entries must be too. A match here wins over the
    // code chosen above: "CANCELADA" with a motive containing "DUPLICIDADE" ends as P, not C.
    for (const char* t : pendentes) pendente = pendente || m.contains(QString::fromUtf8(t));
    if (!pendente && aba == TAbaRetorno::MDFe) pendente = m.contains(QLatin1String("POSTERIOR A DATA/HORA"));
    // "NULL" is weaker evidence than the list: it leaves A, C and G alone, but turns D or E into
    // P.
    if (!pendente && m.contains(QLatin1String("NULL")))
        pendente = !r.situacao.startsWith(QLatin1Char('A')) && !r.situacao.startsWith(QLatin1Char('C'))
                   && !r.situacao.startsWith(QLatin1Char('G'));
    if (pendente) r.situacao = QStringLiteral("P");
}

void lerLinhaRetornoNFSe(const QString& linha, const QString& delimitador, TRetornoManager& r)
{
    const QStringList c = camposManager(linha, delimitador);
    // This layout has no return code, so from the description on each field sits one position
    // earlier than in lerLinhaRetornoManager; codigoRetorno is left as the caller had it.
    r.protocolo = posicao(c, 1);
    r.chaveAcesso = posicao(c, 2).trimmed();
    r.descricaoRetorno = posicao(c, 3);
    r.situacao = posicao(c, 4).trimmed();
    r.eMailEnviado = posicao(c, 5);
    r.destinatariosEmail = posicao(c, 6);
    r.dataCancelamento = posicao(c, 7);
    r.dataAutorizacao = posicao(c, 8);
    r.numero_documento = posicao(c, 9);
    r.serie_documento = posicao(c, 10);
    r.protocoloCancelamento = posicao(c, 11).trimmed();

    const QString w = r.situacao.toUpper();
    if (w == QLatin1String("AUTORIZADA")) r.situacao = QStringLiteral("A");
    else if (w == QLatin1String("CANCELADA")) r.situacao = QStringLiteral("C");
    else if (w == QLatin1String("DENEGADA")) r.situacao = QStringLiteral("G");
    else if (w == QLatin1String("REJEITADA") || w == QLatin1String("INUTILIZADA")) r.situacao = QStringLiteral("D");
    const QString m = r.descricaoRetorno.toUpper();
    // Runs after the mapping so that a pending motive replaces even an A or a C.
    for (const char* t : {"INDEVIDO", "LOTE EM PROCESSAMENTO", "DUPLICIDADE"})
        if (m.contains(QLatin1String(t))) r.situacao = QStringLiteral("P");
    // Registered or pending at the city: not issued, the RPS goes back to typing.
    const QString depois = r.situacao.toUpper();
    // Neither word is mapped above, so both arrive here intact, unless a pending motive has
    // already set P, which then stands.
    if (depois == QLatin1String("REGISTRADA") || depois == QLatin1String("PENDENTE")) r.situacao = QStringLiteral("D");
}

void aplicarModoContingencia(const QString& linha, const QString& modo, TAbaRetorno aba, TRetornoManager& r)
{
    // The marks are searched in the whole line in upper case, while the mode names are compared
    // exactly as given; a mode not named below sets no mark.
    const QString l = linha.toUpper();
    auto tem = [&](const char* t) { return l.contains(QLatin1String(t)); };
    const bool nfce = aba == TAbaRetorno::NFCe;
    bool marca = false;
    if (modo == QLatin1String("FS-DA")) marca = tem("REGISTRADA") && tem("999");
    else if (modo == QLatin1String("CONTINGENCIA") || modo == QLatin1String("OFFLINE")) marca = tem("REGISTRADA");
    else if (modo == QLatin1String("DPEC")) marca = tem("DPEC") && tem("124") && tem("RECEBIDO");
    else if (modo == QLatin1String("EPEC")) marca = tem("EPEC") && tem("124") && (tem("RECEBIDO") || tem("ENVIAD"));
    // A coupon printed on security paper or kept offline is issued in that mode whatever came back.
    else if (nfce && (modo == QLatin1String("FSDA") || modo == QLatin1String("Contingencia Offline"))) marca = true;

    // Comes before the exit below, so the notice to wait also reaches a record without a mark.
    // When there is a mark, the description is replaced further down and the notice goes with it.
    if (r.EPEC && r.codigoRetorno == QLatin1String("468"))
        r.descricaoRetorno += QStringLiteral("\rPor Favor Aguarde o Compartilhamento do Evento EPEC pela Sefaz Nacional e "
                                             "Realize a Trasmissão da NFe Novamente.");
    if (!marca) return;
    // The modes not named here, such as "OFFLINE" and "FSDA", keep the code that the reply
    // brought.
    if (modo == QLatin1String("FS-DA") || modo == QLatin1String("CONTINGENCIA")) r.codigoRetorno = QStringLiteral("999");
    else if (modo == QLatin1String("DPEC") || modo == QLatin1String("EPEC")) r.codigoRetorno = QStringLiteral("124");
    // "OFFLINE" sends the document back to typing; the other modes put it in processing, except a
    // record of the NFCe tab still reading "REGISTRADA", which keeps its situation.
    if (modo == QLatin1String("OFFLINE")) {
        r.situacao = QStringLiteral("R");
        r.descricaoSituacao = QStringLiteral("Em Digitação");
    } else if (!nfce || r.situacao != QLatin1String("REGISTRADA")) {
        r.situacao = QStringLiteral("P");
        r.descricaoSituacao = QStringLiteral("Processamento");
    }
    // An NF-e sent from the point of sale is named by its key's model.
    const bool cupom = nfce && r.modeloDocumento != QLatin1String("55");
    // "CONTINGENCIA" is tested first and gives the MDFe text in any tab. Otherwise the NFCe tab
    // with mode "FSDA" gives "NFCe emitida em Contingência FSDA", unless the key's model is 55.
    r.descricaoRetorno = modo == QLatin1String("CONTINGENCIA") ? QStringLiteral("MDFe emitido em Contingência")
                         : cupom                               ? QStringLiteral("NFCe emitida em Contingência ") + modo
                                                               : QStringLiteral("NFe emitida em Contingência ") + modo;
    r.descricaoFormaEmissao = modo;
}

// ---- the status text ----

namespace {

// The value after the marker, up to the first of the ends; empty without the marker.
QString valorStatus(const QString& t, const QString& marcador, const QStringList& fins)
{
    const qsizetype p = t.indexOf(marcador);
    if (p < 0) return {};
    QString v = t.mid(p + marcador.size());
    qsizetype fim = v.size();
    // The nearest end wins, whatever its place in the list; ends that do not occur are ignored,
    // and with none found the value runs to the end of the text.
    for (const QString& f : fins) {
        const qsizetype q = v.indexOf(f);
        if (q >= 0 && q < fim) fim = q;
    }
    return v.left(fim);
}

QString limpo(QString v)
{
    v.replace(QLatin1Char('|'), QLatin1Char(' ')).replace(QLatin1Char(';'), QLatin1Char(' '));
    return v.trimmed();
}

// A situation is "<code><separator><text>": the text, whatever the code's width.
QString semCodigo(const QString& v)
{
    // Only digits followed by a separator count as a code: "107|Em operação;" becomes "Em
    // operação", while a text with no such start is just cleaned.
    static const QRegularExpression codigo(QStringLiteral("^\\s*\\d+\\s*[|;]"));
    return limpo(QString(v).remove(codigo));
}

}  // namespace

TStatusManager lerStatusManager(const QString& texto)
{
    QString t = texto;
    // Line breaks become spaces, so a value broken over two lines is read whole and a break never
    // ends one.
    t.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString estatistica = QStringLiteral("[Estatística]");
    TStatusManager s;
    s.ambiente = limpo(valorStatus(t, QStringLiteral("AMBIENTE="), {QStringLiteral("MODOATUAL")}));
    s.modo = limpo(valorStatus(t, QStringLiteral("MODOATUAL="),
                               {QStringLiteral("SCAN="), QStringLiteral("NORMAL="), QStringLiteral("|"), QStringLiteral(";"),
                                QStringLiteral("[")}));
    s.situacaoScan = semCodigo(valorStatus(t, QStringLiteral("SCAN="), {QStringLiteral("NORMAL="), estatistica}));
    // The authority's own service is the "NORMAL=" after the contingency service's.
    const qsizetype scan = t.indexOf(QLatin1String("SCAN="));
    // From "SCAN=1|Ativo NORMAL=107|Em operação[Estatística]" the contingency service reads
    // "Ativo" and this one "Em operação". Without a "SCAN=" the search covers the whole text.
    s.situacaoSefaz = semCodigo(valorStatus(scan < 0 ? t : t.mid(scan), QStringLiteral("NORMAL="), {estatistica}));
    return s;
}

}  // namespace edoc_control
