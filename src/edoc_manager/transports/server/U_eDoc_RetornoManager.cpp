/*
 * Turns the text of a consultation reply into TRetornoManager records by string work alone.
 * linhasRetornoManager cuts the reply into lines, and a line then goes to lerLinhaRetornoManager
 * or, for NFS-e, to lerLinhaRetornoNFSe, which take the fields by position and reduce the
 * situation word to a letter. Both readers look at the word first and then at the message, which
 * can override the letter. aplicarModoContingencia has to come after the reader, since it tests
 * the EPEC flag and the return code set there and may replace the situation.
 */
#include "U_eDoc_RetornoManager.h"

#include <QRegularExpression>

namespace edoc_manager {

using U_NORVA::TRetornoManager;

namespace {

// The fields of the line, the last one running to its end. An empty delimiter cuts nothing.
QStringList campos(const QString& linha, const QString& d)
{
    // Qt's split with an empty separator would cut between all the characters, so the whole line
    // is handed back as field 1.
    if (d.isEmpty()) return {linha};
    return linha.split(d);
}

// Positions count from 1 and p must not be lower; one past the last field gives an empty string,
// which is what lets a short line through.
QString posicao(const QStringList& c, int p) { return p <= c.size() ? c.at(p - 1) : QString(); }

}  // namespace

QString extrairXmlProcessado(const QString& campo, bool cte)
{
    const QString fecha = cte ? QStringLiteral("</cteProc>") : QStringLiteral("</nfeProc>");
    const QString resto = campo.mid(9);
    const qsizetype p = resto.indexOf(fecha);
    // Without the closing tag there is no whole document to store; the caller asks the server.
    if (p < 0) return {};
    // The tag's own length is added to keep it: found at 500, the ten characters of </nfeProc> put
    // the cut at 510.
    return resto.left(p + fecha.size());
}

void lerLinhaRetornoManager(const QString& linha, const QString& delimitador, TAbaRetorno aba, TRetornoManager& r)
{
    const bool marcaEpec = linha.contains(QLatin1String(" EPEC "));
    const QStringList c = campos(linha, delimitador);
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
    // Offsets into the 44-digit key count from 0, so this is its 35th digit and the model below
    // its 21st and 22nd; an empty key gives empty strings and EPEC false.
    r.formaEmissao = r.chaveAcesso.mid(34, 1);
    r.modeloDocumento = r.chaveAcesso.mid(20, 2);
    r.EPEC = r.modeloDocumento == QLatin1String("55") && (marcaEpec || r.formaEmissao == QLatin1String("4"));

    if (aba == TAbaRetorno::MDFe) {
        r.dataEncerramento = posicao(c, 13);
        r.protocoloEncerramento = posicao(c, 14);
    } else if (c.size() > 12) {
        // The document may contain the delimiter itself, so all from the thirteenth field on is
        // joined back before the XML is taken out.
        const QString resto = c.mid(12).join(delimitador);
        if (!resto.trimmed().isEmpty()) r.xmlDestinatario = extrairXmlProcessado(resto, aba == TAbaRetorno::CTe);
    }

    const QString w = r.situacao.toUpper();
    const QString m = r.descricaoRetorno.toUpper();
    // Splits the rejections: one whose message says AUTORIZADO, or an EPEC one, becomes P below
    // instead of D.
    const bool autorizado = m.contains(QLatin1String("AUTORIZADO"));
    if (w == QLatin1String("ENCERRADA")) r.situacao = QStringLiteral("E");
    else if (w == QLatin1String("AUTORIZADA")) r.situacao = QStringLiteral("A");
    else if (w == QLatin1String("CANCELADA")) r.situacao = QStringLiteral("C");
    else if (w == QLatin1String("DENEGADA")) r.situacao = QStringLiteral("G");
    else if ((w == QLatin1String("REJEITADA") || w == QLatin1String("INUTILIZADA")) && !autorizado && !r.EPEC)
        r.situacao = QStringLiteral("D");
    else if (w == QLatin1String("REJEITADA") || (w == QLatin1String("RECEBIDA") && (autorizado || r.EPEC)))
        r.situacao = QStringLiteral("P");

    // These messages override the letter chosen above, whatever it was: a REJEITADA with
    // DUPLICIDADE in its message goes from D to P.
    static const char* const sempre[] = {"INDEVIDO", "EXISTE CT-E JA AUTORIZADO", "LOTE EM PROCESSAMENTO", "DUPLICIDADE"};
    bool pendente = false;
    for (const char* t : sempre) pendente = pendente || m.contains(QLatin1String(t));
    if (!pendente && aba == TAbaRetorno::MDFe) pendente = m.contains(QLatin1String("POSTERIOR A DATA/HORA"));
    if (pendente) r.situacao = QStringLiteral("P");
}

void lerLinhaRetornoNFSe(const QString& linha, const QString& delimitador, TRetornoManager& r)
{
    // This layout has no return code, so the fields from the third on stand one place earlier than
    // in the other reader, and codigoRetorno keeps its old value.
    const QStringList c = campos(linha, delimitador);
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
    for (const char* t : {"INDEVIDO", "LOTE EM PROCESSAMENTO", "DUPLICIDADE"})
        if (m.contains(QLatin1String(t))) r.situacao = QStringLiteral("P");
    // Registered or pending at the city: not issued, the RPS goes back to typing.
    const QString depois = r.situacao.toUpper();
    // Tested after the message check: a PENDENTE with DUPLICIDADE in its message is already P here
    // and stays so.
    if (depois == QLatin1String("REGISTRADA") || depois == QLatin1String("PENDENTE")) r.situacao = QStringLiteral("D");
}

void aplicarModoContingencia(const QString& linha, const QString& modo, TRetornoManager& r)
{
    const QString l = linha.toUpper();
    auto tem = [&](const char* t) { return l.contains(QLatin1String(t)); };
    bool marca = false;
    if (modo == QLatin1String("FS-DA")) marca = tem("REGISTRADA") && tem("999");
    else if (modo == QLatin1String("CONTINGENCIA")) marca = tem("REGISTRADA");
    else if (modo == QLatin1String("DPEC")) marca = tem("DPEC") && tem("124") && tem("RECEBIDO");
    else if (modo == QLatin1String("EPEC")) marca = tem("EPEC") && tem("124") && (tem("RECEBIDO") || tem("ENVIAD"));

    if (r.EPEC && r.codigoRetorno == QLatin1String("468"))
        r.descricaoRetorno += QStringLiteral("\rPor Favor Aguarde o Compartilhamento do Evento EPEC pela Sefaz Nacional e "
                                             "Realize a Trasmissão da NFe Novamente.");
    if (!marca) return;
    const bool fsda = modo == QLatin1String("FS-DA") || modo == QLatin1String("CONTINGENCIA");
    r.codigoRetorno = fsda ? QStringLiteral("999") : QStringLiteral("124");
    r.situacao = QStringLiteral("P");
    r.descricaoSituacao = QStringLiteral("Processamento");
    r.descricaoRetorno = modo == QLatin1String("CONTINGENCIA") ? QStringLiteral("MDFe emitido em Contingência")
                                                                : QStringLiteral("NFe emitida em Contingência ") + modo;
    r.descricaoFormaEmissao = modo;
}

QStringList linhasRetornoManager(const QString& resposta)
{
    // The two-character line end comes first in the pattern so that it counts as one break, not
    // two.
    static const QRegularExpression quebra(QStringLiteral("\r\n|\n|\r"));
    QStringList out;
    for (const QString& l : resposta.split(quebra))
        if (!l.trimmed().isEmpty()) out << l;
    return out;
}

}  // namespace edoc_manager
