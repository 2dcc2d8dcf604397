// The manager form's client of the document-manager server: the parameters and login, the
// requests of every document kind, the reading of its text replies and of its status reply.
//
// Every value put into a URL or a form body is percent-encoded; the login travels only in
// the cookie and is never written anywhere; an https address is spoken with the server's
// certificate verified; each request has its time-outs, and a failure reaches the progress
// box in red before it is raised.

#include "U_eDoc_Gerenciador.h"

#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/net/HttpClient.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QRegularExpression>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QUrl>
#include <QVBoxLayout>

namespace edoc_manager {

namespace net = platform::net;
using U_NORVA::TRetornoManager;

// Names the database behind the tcDBE connection. The parameter query and the situation lookup
// both use it, so the two must stay on the same database.
const char* const BancoPontoDeVenda = "PDV";

namespace {

// Sent as the Campos value by consultarDocumentoManager. The reply line goes whole to
// edoc_control::lerLinhaRetornoManager, so a column added, removed or moved here has to be checked
// against that reader.
const char* const kCamposConsulta =
    "nprotenvio,chave,cstat,xmotivo,situacao,envemail,email,dtCancelamento,dtAutorizacao,nnf,serie,nprotcanc,"
    "xmldestinatario";

using Campos = QList<QPair<QString, QString>>;

// Gives the path segment that picks the document kind in the request address. Every value other
// than teNFCE counts as NFe, here and in visao, so the two agree for any one request.
QString tipo(TTipoEnvioNFCe t) { return t == TTipoEnvioNFCe::teNFCE ? QStringLiteral("nfce") : QStringLiteral("nfe"); }
QString visao(TTipoEnvioNFCe t)
{
    return t == TTipoEnvioNFCe::teNFCE ? QStringLiteral("TspdNFCe") : QStringLiteral("TspdNFe");
}

QString caminho(const QString& base, const Campos& consulta) { return edoc_control::TClienteManager::caminho(base, consulta); }

// The first field of the text up to the delimiter, removed with it; the rest of the text when
// no delimiter follows.
QString proximoCampo(QString& resto, const QString& d)
{
    // An empty delimiter counts as not found, because indexOf would match it at position 0 and
    // every call would return an empty field without consuming anything. With "|" as delimiter,
    // "A1|101|ok" returns "A1" and leaves "101|ok".
    const qsizetype p = d.isEmpty() ? -1 : resto.indexOf(d);
    if (p < 0) {
        const QString v = resto;
        // Emptying the rest makes further calls return empty fields instead of repeating the last
        // one.
        resto.clear();
        return v;
    }
    const QString v = resto.left(p);
    // The delimiter may be longer than one character, so its whole length is dropped along with
    // the field.
    resto.remove(0, p + d.size());
    return v;
}

// Drops the line breaks that close a reply, so they don't end up in the last field read from it.
// Breaks inside the text stay.
QString semQuebraFinal(QString s)
{
    while (s.endsWith(QLatin1Char('\n')) || s.endsWith(QLatin1Char('\r'))) s.chop(1);
    return s;
}

// Turns the mode word of the status reply into the number kept in Modo. An unknown word leaves
// Modo as TStatusNFCe initialised it, and the words for 4 and 5 are accepted only when nfe is
// true: "SVCAN" gives 4 for an NFe and changes nothing for an NFCe.
void modo(TStatusNFCe& st, const QString& palavra, bool nfe)
{
    auto eh = [&](const char* p) { return palavra.compare(QLatin1String(p), Qt::CaseInsensitive) == 0; };
    if (eh("Normal")) st.Modo = 0;
    else if (eh("FSDA") || eh("FS")) st.Modo = 1;
    else if (eh("DPEC")) st.Modo = 2;
    else if (eh("SCAN")) st.Modo = 3;
    else if (nfe && (eh("SVCAN") || eh("EPEC"))) st.Modo = 4;
    else if (nfe && eh("SVCRS")) st.Modo = 5;
}


}  // namespace

// Takes the CDATA wrapping off a reply, so that "<![CDATA[<nfe/>]]>" becomes "<nfe/>". Text
// without any of the markers comes back unchanged.
QString limparCDataXml(QString xml)
{
    // The search text has ten characters but only nine are cut, since the tenth is the "<" that
    // opens the XML itself. The upper-case copy serves only the test, so the XML keeps its own
    // case.
    if (xml.toUpper().contains(QLatin1String("<![CDATA[<"))) xml.remove(0, 9);
    // The longer ending has to go before the plain "]]>". In the other order its last three
    // characters would be cut first, this search would no longer match, and the "linedelimiter"
    // text would stay in the XML.
    const QLatin1String fim("\\\\linedelimiter]]>");
    const qsizetype l = xml.indexOf(fim);
    if (l >= 0) xml.remove(l, fim.size());
    const qsizetype f = xml.indexOf(QLatin1String("]]>"));
    if (f >= 0) xml.remove(f, 3);
    return xml;
}

// ---- parameters, login, transport ----

void TF_eDoc_Gerenciador::criarPainelComunicacao()
{
    criarPainelFalhaComunicacao();

    // The statement is built once here, and setarParametrosEDocNFCe only binds values and reopens
    // it. Each Add appends a line, so this text must not be added to the same query a second time.
    Q_Parametros_NFCe_DBE.DatabaseName = QString::fromLatin1(BancoPontoDeVenda);
    Q_Parametros_NFCe_DBE.SQL.Add("SELECT P.EDOC_HOST, P.EDOC_PORTA, P.EDOC_GRUPO, P.EDOC_USUARIO, P.EDOC_SENHA,");
    Q_Parametros_NFCe_DBE.SQL.Add("       P.EDOC_DELIMITADOR, NORVA_PDV.SO_NUMERO(E.CGC) CNPJ, P.VERSAO_XML_NFCE, P.VERSAO_XML,");
    Q_Parametros_NFCe_DBE.SQL.Add("       P.IMPRESSORAS_EDOC, PD.NFCE_IMPRESSORA, PD.FORMA_IMPRESSAO, PD.SERIE_NOTA,");
    Q_Parametros_NFCe_DBE.SQL.Add("       V.SERIE_NFE, PD.CONTINGENCIA_FORMA, P.EDOC_MOTIVOS_CONTINGENCIA,");
    // A null or zero emission type is read as 9, so whoever reads this column never has to handle
    // a missing value.
    Q_Parametros_NFCe_DBE.SQL.Add("       CASE WHEN NVL(PD.TIPO_EMISSAO_CONTINGENCIA, 0) = 0 THEN 9");
    Q_Parametros_NFCe_DBE.SQL.Add("            ELSE PD.TIPO_EMISSAO_CONTINGENCIA END TIPO_EMISSAO_CONTINGENCIA,");
    Q_Parametros_NFCe_DBE.SQL.Add("       NVL(PD.CONTINGENCIA_MOTIVO, 'Contingência OFFLINE configurada automaticamente pelo "
                                  "sistema') CONTINGENCIA_MOTIVO");
    Q_Parametros_NFCe_DBE.SQL.Add("  FROM NORVA_PDV.PARAMETROS P");
    Q_Parametros_NFCe_DBE.SQL.Add("  JOIN NORVA_PDV.EMPRESA E ON E.CODIGO_EMPRESA = P.CODIGO_EMPRESA");
    Q_Parametros_NFCe_DBE.SQL.Add("  JOIN NORVA_PDV.PDV PD ON PD.CODIGO_EMPRESA = P.CODIGO_EMPRESA");
    // The outer join keeps a company that has no PARAMETROS_VENDA row, with a null SERIE_NFE. A
    // missing EMPRESA or PDV row, by contrast, leaves the result empty.
    Q_Parametros_NFCe_DBE.SQL.Add("  LEFT JOIN NORVA_PDV.PARAMETROS_VENDA V ON V.CODIGO_EMPRESA = P.CODIGO_EMPRESA");
    Q_Parametros_NFCe_DBE.SQL.Add(" WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA");
    // A sequence of 0 switches this filter off and accepts any PDV of the company. The parameter
    // name appears twice but is bound once.
    Q_Parametros_NFCe_DBE.SQL.Add("   AND (:sequencial_pdv = 0 OR PD.SEQUENCIAL_PDV = :sequencial_pdv)");
}

// Loads one company's settings and hands them to the HTTP session. tcDBE reads the query built in
// criarPainelComunicacao, narrowed by Sequencial_PDV; any other connection reads Q_Parametros by
// company alone and ignores the sequence.
void TF_eDoc_Gerenciador::setarParametrosEDocNFCe(int empresa, TTipoConexao tipoConexao, double Sequencial_PDV,
                                             TOrigemEnvio_Log Origem_Envio_log)
{
    // Kept in the object because lerRetornoConsultaManager later picks its database by it. It is
    // set before the query runs, so it changes even when no row is found or Open raises.
    FtipoConexao = tipoConexao;
    const bool pdv = tipoConexao == TTipoConexao::tcDBE;
    data::Query& q = pdv ? Q_Parametros_NFCe_DBE : Q_Parametros;
    // The query object is reused between calls, so it is closed before new values are bound and it
    // is opened again.
    q.Close();
    if (pdv) {
        q.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsInteger(empresa);
        q.ParamByName(QStringLiteral("sequencial_pdv")).SetAsFloat(Sequencial_PDV);
    } else {
        q.ParamByName(QStringLiteral("codigo_empresa")).SetAsInteger(empresa);
    }
    q.Open();
    // With no row, the session, the origin and the print settings all keep what they had. A caller
    // that must not inherit them clears the session first, as carregarParametrosManager does.
    if (q.IsEmpty()) return;
    auto campo = [&](const char* nome) { return q.FieldByName(QString::fromLatin1(nome)).AsString(); };
    IdHTTP1.configuraSessao(q, campo("CNPJ"));
    if (!IdHTTP1.Aviso().isEmpty()) exibirLog(IdHTTP1.Aviso(), ui::clRed);
    fOrigemEnvioNota = Origem_Envio_log;
    // Only the PDV query selects the two print columns. Blanking them on the other path stops an
    // earlier PDV's values from lingering, and a blank form makes ImprimirNFe_NFCeManagerEdoc send
    // nothing for an NFCe.
    formaImpressaoNFCe = pdv ? campo("FORMA_IMPRESSAO") : QString();
    impressoraNFCe = pdv ? campo("NFCE_IMPRESSORA") : QString();
}

void TF_eDoc_Gerenciador::carregarParametrosManager()
{
    // Nothing of the last company's login may reach this one's requests.
    IdHTTP1.esquece();
    data::Query* ativo = obterDatasetAtivo();
    // Without an active dataset there is no company to load, and the session stays forgotten.
    if (!ativo) return;
    // Companies that work only in the process may have no server at all: that must not stop
    // the entry.
    try {
        // The 0 passed as PDV sequence has no effect on this path, since only tcDBE binds it.
        setarParametrosEDocNFCe(ativo->FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsInteger(), TTipoConexao::tcBDE, 0,
                                TOrigemEnvio_Log::oeGerenciadoreDOC);
    } catch (const std::exception& e) {
        // The failure may come after the session was partly configured, so it is forgotten again,
        // this time with the error text handed over. The exception goes no further.
        IdHTTP1.esquece(QString::fromUtf8(e.what()));
    }
}

// The document requests below go through this method or postManager, except the PDF download,
// which calls the session directly. The path must arrive with its query already encoded, which is
// what caminho is used for.
QString TF_eDoc_Gerenciador::getManager(const QString& caminho) { return IdHTTP1.get(caminho); }

QString TF_eDoc_Gerenciador::postManager(const QString& caminho, const QByteArray& corpo) { return IdHTTP1.post(caminho, corpo); }

// ---- replies ----

bool TF_eDoc_Gerenciador::validaExceptionSemRetornarExcecao(const QString& retorno)
{
    return IdHTTP1.validaExceptionSemRetornarExcecao(retorno);
}

void TF_eDoc_Gerenciador::validaException(const QString& retorno) { IdHTTP1.validaException(retorno); }

// Fills r from one reply line and then adds what the server doesn't supply: the caller's own
// document id and the situation's description, looked up in the database.
void TF_eDoc_Gerenciador::lerRetornoConsultaManager(const QString& linha, TRetornoManager& r, double id,
                                                    TTipoEnvioNFCe TipoEnvio)
{
    edoc_control::lerLinhaRetornoManager(linha, delimitador(),
                                         TipoEnvio == TTipoEnvioNFCe::teNFCE ? edoc_control::TAbaRetorno::NFCe
                                                                             : edoc_control::TAbaRetorno::NFe,
                                         r);
    r.id_documento = id;

    // r may be reused from an earlier query, so the old description is cleared before the early
    // return for an empty situation.
    r.descricaoSituacao.clear();
    if (r.situacao.isEmpty()) return;
    try {
        // The lookup follows the connection chosen by the last setarParametrosEDocNFCe call.
        data::Query q(FtipoConexao == TTipoConexao::tcDBE ? QString::fromLatin1(BancoPontoDeVenda)
                                                           : QStringLiteral("Data_Base"));
        q.SQL.Add("SELECT SUBSTR(NORVA_PDV.DESCRICAO_SITUACAO(:situacao), 1, 100) DESCRICAO FROM DUAL");
        q.ParamByName(QStringLiteral("situacao")).SetAsString(r.situacao);
        q.Open();
        r.descricaoSituacao = q.IsEmpty() ? QString() : q.Fields(0).AsString().left(100);
    } catch (const std::exception& e) {
        // A failed lookup costs only the description. The user gets a warning, and the fields
        // already read from the reply remain valid for the caller.
        ui::MessageDlg(QStringLiteral("Ocorreu o seguinte erro ao buscar a situação da NFCe:") + QString::fromUtf8(e.what()),
                       ui::MsgDlgType::Warning, ui::mbOK);
        r.descricaoSituacao.clear();
    }
}

// ---- document requests ----

void TF_eDoc_Gerenciador::consultarDocumentoManager(const QString& chave, TTipoEnvioNFCe TipoEnvio, TRetornoManager& r,
                                               double idCupom)
{
    // One row is enough because the filter is the document's own key.
    const QString resposta = getManager(caminho(QStringLiteral("/ManagerAPIWeb/%1/consulta").arg(tipo(TipoEnvio)),
                                                {{QStringLiteral("limite"), QStringLiteral("1")},
                                                 {QStringLiteral("Campos"), QString::fromLatin1(kCamposConsulta)},
                                                 {QStringLiteral("Visao"), visao(TipoEnvio)},
                                                 {QStringLiteral("Filtro"), QStringLiteral("chave=") + chave}}));
    lerRetornoConsultaManager(semQuebraFinal(resposta), r, idCupom, TipoEnvio);
    // For authorised documents the server's text is replaced with a fixed one: 150 on an NFCe adds
    // that it came after the deadline, while an NFe gets the same text for 100 and 150. Any other
    // code keeps the description that was read.
    if (r.descricaoRetorno == QLatin1String("100") || r.codigoRetorno == QLatin1String("100")
        || r.codigoRetorno == QLatin1String("150")) {
        if (TipoEnvio != TTipoEnvioNFCe::teNFCE) r.descricaoRetorno = QStringLiteral("Autorizado o uso da NFe");
        else if (r.codigoRetorno == QLatin1String("150"))
            r.descricaoRetorno = QStringLiteral("Autorizado o uso da NFCe, Autorização Fora Do Prazo");
        else r.descricaoRetorno = QStringLiteral("Autorizado o uso da NFCe");
    }
}

// Hands the raw reply back without validating it, so the caller has to examine it.
void TF_eDoc_Gerenciador::resolverDocumentoManager(const QString& chave, TTipoEnvioNFCe TipoEnvio, QString& resposta)
{
    resposta = postManager(QStringLiteral("/ManagerAPIWeb/%1/resolve").arg(tipo(TipoEnvio)),
                           net::formBody({{QStringLiteral("chaveNota"), chave}}));
}

void TF_eDoc_Gerenciador::descartarDocumentoManager(const QString& chave, TTipoEnvioNFCe TipoEnvio, QString& resposta)
{
    try {
        // The reply is stored before it is validated, so the caller still has the text when the
        // validation raises.
        resposta = postManager(QStringLiteral("/ManagerAPIWeb/%1/descarta").arg(tipo(TipoEnvio)),
                               net::formBody({{QStringLiteral("chaveNota"), chave}}));
        validaException(resposta);
    } catch (const std::exception& e) {
        // Transport failures and refusals found in the reply both leave as DataError with the same
        // prefix, so the caller handles a single type.
        throw data::DataError(QStringLiteral("Problemas ao descartar no Manager e-Doc! ") + QString::fromUtf8(e.what()));
    }
}

void TF_eDoc_Gerenciador::cancelarDocumentoManager(const QString& chave, const QString& Justificativa, TRetornoManager& r,
                                              TTipoEnvioNFCe TipoEnvio, double)
{
    const QString resposta = postManager(QStringLiteral("/ManagerAPIWeb/%1/cancela").arg(tipo(TipoEnvio)),
                                         net::formBody({{QStringLiteral("ChaveNota"), chave},
                                                        {QStringLiteral("Justificativa"), Justificativa},
                                                        {QStringLiteral("CNPJ"), IdHTTP1.Cnpj()},
                                                        {QStringLiteral("Grupo"), IdHTTP1.Grupo()}}));
    // Validation comes before the split, otherwise an error text would be cut up and stored as
    // protocol and code.
    validaException(resposta);
    // The fields come in the order protocol, code, description. With "|" as delimiter,
    // "A1|101|done" gives "A1", "101" and "done". The description takes all that remains, further
    // delimiters included, and a reply without a delimiter lands whole in the protocol.
    QString resto = semQuebraFinal(resposta);
    r.protocoloCancelamento = proximoCampo(resto, delimitador());
    r.codigoRetorno = proximoCampo(resto, delimitador());
    r.descricaoRetorno = resto;
}

void TF_eDoc_Gerenciador::inutilizarDocumentoManager(const QString& Serie, const QString& NotaIni, QString& resposta,
                                                TTipoEnvioNFCe TipoEnvio, const QString& motivo, const QString& NotaFin,
                                                TRetornoManager* retorno, bool MostrarExcecao)
{
    // The year goes as two digits with a leading zero: 2005 gives 5 and then "05". It comes from
    // RetornaDataServidor, not from the local clock.
    const QString ano = QString::number(U_NORVA::RetornaDataServidor().date().year() % 100).rightJustified(2, QLatin1Char('0'));
    resposta = postManager(QStringLiteral("/ManagerAPIWeb/%1/inutiliza").arg(tipo(TipoEnvio)),
                           net::formBody({{QStringLiteral("Ano"), ano},
                                          {QStringLiteral("Serie"), Serie},
                                          {QStringLiteral("NFIni"), NotaIni},
                                          {QStringLiteral("NFFin"), NotaFin},
                                          {QStringLiteral("CNPJ"), IdHTTP1.Cnpj()},
                                          {QStringLiteral("Justificativa"), motivo}}));
    const edoc_control::TRetornoInutilizacao lido = edoc_control::lerRetornoInutilizacao(resposta, delimitador());
    // A fresh record is filled and then copied, so the caller's record keeps nothing from earlier
    // use.
    TRetornoManager r;
    r.protocolo = lido.protocolo;
    r.codigoRetorno = lido.codigo;
    r.descricaoRetorno = lido.motivo;
    r.retorno_completo = resposta;
    if (retorno) *retorno = r;
    // The raise comes last, so resposta and retorno are filled even when the request was refused.
    // With MostrarExcecao false a refusal shows only in those two, though a failure in postManager
    // still raises.
    if (MostrarExcecao && !lido.concedida) throw data::DataError(lido.mensagem);
}

void TF_eDoc_Gerenciador::enviarEmailDocumentoManager(const QString& Emails, const QString& chave, QString& resposta,
                                                 TTipoEnvioNFCe TipoEnvio)
{
    // The server takes these fields as one encoded text of name=value lines.
    const QString linhas = QStringLiteral("EmailDestinatario=") + Emails + QStringLiteral("\r\nChaveNota=") + chave
                           + QStringLiteral("\r\n");
    // The whole text is encoded, with its "=" signs and line breaks, so it travels as one value.
    // Using formBody here would send two separate fields instead.
    resposta = postManager(QStringLiteral("/ManagerAPIWeb/%1/email").arg(tipo(TipoEnvio)), net::percentEncode(linhas));
}

void TF_eDoc_Gerenciador::buscarXmlDocumentoManager(const QString& chave, TTipoEnvioNFCe TipoEnvio, QString& xml)
{
    // xml serves as both reply buffer and result. If validaException raises, it still holds the
    // raw reply, not a document.
    xml = getManager(caminho(QStringLiteral("/ManagerAPIWeb/%1/consulta").arg(tipo(TipoEnvio)),
                             {{QStringLiteral("Campos"), QStringLiteral("xmldestinatario")},
                              {QStringLiteral("Visao"), visao(TipoEnvio)},
                              {QStringLiteral("Filtro"), QStringLiteral("chave=") + chave + QStringLiteral(" and situacao=AUTORIZADA")},
                              {QStringLiteral("Limite"), QStringLiteral("100")},
                              {QStringLiteral("Inicio"), QStringLiteral("0")},
                              {QStringLiteral("Ordem"), QStringLiteral("handle desc")}}));
    validaException(xml);
    xml = limparCDataXml(xml);
}

// Chooses where a document is printed. An NFe is always fetched as a PDF and opened; an NFCe
// follows formaImpressaoNFCe. The result is the server's reply for the "E" and "P" reprints and
// empty in the other cases.
QString TF_eDoc_Gerenciador::ImprimirNFe_NFCeManagerEdoc(const QString&, const QString& chave_acesso, TTipoEnvioNFCe TipoEnvio,
                                                    const QString& TipoImpressao)
{
    if (chave_acesso.isEmpty()) return {};
    const bool reimpressao = TipoImpressao == QLatin1String("R");
    // The PDF the reply names comes only from the configured server, into a file named here.
    auto salva = [&](const QString& endereco) { return IdHTTP1.baixaPdf(endereco, chave_acesso, GetNomeDiretorioTemp()); };
    try {
        if (TipoEnvio != TTipoEnvioNFCe::teNFCE) {
            // With url set to 1 the reply is used as the address of the PDF, which salva downloads
            // to the temporary directory before it is opened.
            const QString endereco = getManager(caminho(QStringLiteral("/ManagerAPIWeb/nfe/imprime"),
                                                        {{QStringLiteral("chavenota"), chave_acesso},
                                                         {QStringLiteral("url"), QStringLiteral("1")},
                                                         {QStringLiteral("ModoImpressao"), QStringLiteral("PDF")}}));
            U_NORVA::AbreArquivo(salva(endereco));
            return {};
        }
        const QString forma = formaImpressaoNFCe;
        // For "E" the server does the printing, and only for a reprint. A first copy falls through
        // to the empty return without any request.
        if (forma == QLatin1String("E") && reimpressao) {
            Campos c{{QStringLiteral("ChaveNota"), chave_acesso},
                     {QStringLiteral("Url"), QStringLiteral("0")},
                     {QStringLiteral("ModoImpressao"), QStringLiteral("impressora")}};
            // The printer field is left out when none is configured, instead of being sent empty.
            if (!impressoraNFCe.isEmpty()) c.append({QStringLiteral("Impressora"), impressoraNFCe});
            c.append({QStringLiteral("quantidade"), QStringLiteral("1")});
            c.append({QStringLiteral("TextoLivre"), QStringLiteral("SEGUNDA VIA")});
            return getManager(caminho(QStringLiteral("/ManagerAPIWeb/nfce/imprime"), c));
        }
        // "L" prints on this machine, for first copies and reprints alike. Only a reprint carries
        // the "SEGUNDA VIA" text.
        if (forma == QLatin1String("L")) {
            Campos c{{QStringLiteral("chavenota"), chave_acesso}, {QStringLiteral("url"), QStringLiteral("1")}};
            if (reimpressao) c.append({QStringLiteral("TextoLivre"), QStringLiteral("SEGUNDA VIA")});
            const QString endereco = getManager(caminho(QStringLiteral("/ManagerAPIWeb/nfce/imprime"), c));
            U_NORVA::ImprimeArquivo(salva(endereco));
            return {};
        }
        // The view can be fixed to NFCe here because every NFe has already returned above.
        if (forma == QLatin1String("P") && reimpressao)
            return postManager(QStringLiteral("/ManagerAPIWeb/printmanager"),
                               net::formBody({{QStringLiteral("chave"), chave_acesso},
                                              {QStringLiteral("Visao"), QStringLiteral("TspdNFCe")},
                                              {QStringLiteral("sincronizadopm"), QStringLiteral("0")},
                                              {QStringLiteral("cnpj"), IdHTTP1.Cnpj()},
                                              {QStringLiteral("grupo"), IdHTTP1.Grupo()}}));
        // Reached without contacting the server: a first copy under "E" or "P", or a blank or
        // unlisted form.
        return {};
    } catch (const std::exception& e) {
        // Whatever failed, whether request, download or opening the file, reaches the caller as
        // DataError with its text unchanged.
        throw data::DataError(QString::fromUtf8(e.what()));
    }
}

// ---- the status reply ----

namespace {

// Shared by both status methods below, which differ only in the nfe flag. The flag affects nothing
// but the mode words that modo accepts.
TStatusNFCe leStatus(const QString& retorno, bool nfe)
{
    const edoc_control::TStatusManager s = edoc_control::lerStatusManager(retorno);
    TStatusNFCe st;
    st.Ambiente = s.ambiente;
    st.SitScan = s.situacaoScan;
    st.SitSefaz = s.situacaoSefaz;
    modo(st, s.modo, nfe);
    return st;
}

}  // namespace

TStatusNFCe TF_eDoc_Gerenciador::ValidarStatusNFCe(const QString& retorno) { return leStatus(retorno, false); }

TStatusNFCe TF_eDoc_Gerenciador::ValidarStatusNFeParametros(const QString& retorno) { return leStatus(retorno, true); }

}  // namespace edoc_manager
