// The document-server form's NF-e through the server: the consultation lines read into the
// reply record, the lot of TX2 texts posted and consulted once by its number, each note's
// situation written and the single re-send of a pending EPEC note. Every note is 'P' and
// committed before anything is posted, so a reply that never comes leaves it for the
// resolution, never for a second send.

#include "U_eDoc.h"

#include "edoc_control/RetornoManager.h"
#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Dialogs.h"

namespace edoc_manager {

using U_NORVA::TRetornoManager;
using namespace edoc_control;

namespace {

// The reply is a delimited line, and its reader is not told which field list was requested. Both
// lists therefore keep the same twelve positions, though some names differ (xmotivo and motivo,
// nnf and numero). The lot adds xmldestinatario as a thirteenth at the end, where it shifts
// nothing. Keep the two in step when changing either.
const char* const kCamposLote =
    "nprotenvio,chave,cstat,xmotivo,situacao,envemail,email,dtCancelamento,dtAutorizacao,nnf,serie,nprotcanc,"
    "xmldestinatario";
const char* const kCamposChave =
    "nprotenvio,chave,cstat,motivo,situacao,envemail,email,dtCancelamento,dtAutorizacao,numero,serie,nprotcanc";

// A failure raised again as a plain error with the prefix and the message behind it.
[[noreturn]] void comoErro(const QString& prefixo, const std::exception& e)
{
    throw data::DataError(prefixo + QString::fromUtf8(e.what()));
}

// What `f` raises comes out as a plain error with the same message (an abandoned action aside).
template <class F> void comoErroSimples(F&& f)
{
    try {
        f();
    } catch (const data::Abort&) {
        // Caught ahead of std::exception so that an abandoned action stays an Abort and is not
        // turned into an error with a message.
        throw;
    } catch (const std::exception& e) {
        throw data::DataError(QString::fromUtf8(e.what()));
    }
}

// Percent-encoded text is plain ASCII, so reading it as Latin-1 loses nothing.
QString codifica(const QString& v) { return QString::fromLatin1(platform::net::percentEncode(v)); }

}  // namespace

// Only the value is encoded; the name and the "=" go out as they are, so the name must be plain
// ASCII without reserved characters. The e-mail body in corpoEmail differs: there the equals signs
// are encoded too.
QByteArray TF_eDoc::campoFormulario(const char* nome, const QString& valor)
{
    return QByteArray(nome) + '=' + platform::net::percentEncode(valor);
}

// ---- the replies ----

TAbaRetorno TF_eDoc::abaRetorno() const
{
    // The tab on screen decides how a reply line is read, whichever method asked for it. A
    // consultation must therefore run while the tab of its own document type is showing.
    switch (tipoAba()) {
    case TipoAba::MDFe: return TAbaRetorno::MDFe;
    case TipoAba::CTe: return TAbaRetorno::CTe;
    case TipoAba::NFSe: return TAbaRetorno::NFSe;
    default: return TAbaRetorno::NFe;
    }
}

// Reads one reply line into r. The id is stored before the parsing, so the record names its
// document even if the line cannot be read.
void TF_eDoc::interpretarRetornoManager(const QString& linha, TRetornoManager& r, double id)
{
    r.id_documento = id;
    try {
        const TAbaRetorno aba = abaRetorno();
        lerLinhaRetornoManager(linha, delimitador(), aba, r);
        // Without a situation there is nothing to describe, and the description keeps the value it
        // had.
        if (r.situacao.isEmpty()) return;
        // For NFS-e the situation is used as its own description; the other types have theirs
        // looked up.
        r.descricaoSituacao = aba == TAbaRetorno::NFSe ? r.situacao : obterDescricaoSituacao(r.situacao);
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        comoErro(QStringLiteral("Atenção! O Zirired aDiz encontrou problemas com este documento! Verifique! \r"), e);
    }
}

// With consultar set, the server is asked again by key and linha is ignored; otherwise linha is
// parsed and no request is made. In both cases the contingency mode is applied last, on a record
// that is already filled.
void TF_eDoc::interpretarRetornoNFe(int id, const QString& chave, const QString& linha, const QString& modo, bool consultar,
                                    TRetornoManager& r)
{
    try {
        if (consultar) consultarDocumentoPorChave(chave, r, id);
        else interpretarRetornoManager(linha, r, id);
        r.id_documento = id;
        // After a consultation by key there is no lot line to examine, so an empty one is passed.
        aplicarModoContingencia(consultar ? QString() : linha, modo, abaRetorno(), r);
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        comoErro(QStringLiteral("Atenção! O Zirired aDiz encontrou problemas com esta NFe! Verifique! \r"), e);
    }
}

void TF_eDoc::consultarNFe(const QString& chave, TRetornoManager& r, double id)
{
    const QString resposta = IdHTTP1.get(QStringLiteral("/ManagerAPIWeb/nfe/consulta?limite=1&Campos=")
                                         + QString::fromLatin1(kCamposChave) + QStringLiteral("&Filtro=chave=")
                                         + codifica(chave));
    interpretarRetornoManager(resposta, r, id);
}

// The e-mail field is called emailtomador here, and the list ends at serie: eleven fields, without
// nprotcanc. This consultation therefore asks for no cancellation protocol.
void TF_eDoc::consultarCTe(const QString& chave, TRetornoManager& r, double id_cte)
{
    const QString resposta = IdHTTP1.get(
        QStringLiteral("/ManagerAPIWeb/cte/consulta?limite=1&Campos=nprotenvio,chave,cstat,motivo,situacao,envemail,"
                       "emailtomador,dtCancelamento,dtAutorizacao,numero,serie&Filtro=chave=")
        + codifica(chave));
    interpretarRetornoManager(resposta, r, id_cte);
}

// Sets the e-Doc parameters before asking and builds a fresh record for the answer. Two fields
// about the closing, dtencerramento and nprotenc, follow the common twelve, again at the end so
// that the earlier positions hold.
TRetornoManager TF_eDoc::consultarMDFe(const QString& chave, double id_mdfe)
{
    setarParametrosEDoc(QVariant());
    const QString resposta = IdHTTP1.get(
        QStringLiteral("/ManagerAPIWeb/mdfe/consulta?limite=1&Campos=nprotenvio,chave,cstat,motivo,situacao,envemail,"
                       "email,dtCancelamento,dtAutorizacao,nmdf,serie,nprotcanc,dtencerramento,nprotenc&Filtro=chave=")
        + codifica(chave));
    TRetornoManager r;
    interpretarRetornoManager(resposta, r, id_mdfe);
    return r;
}

// For an MDF-e the whole record is replaced. The other two fill the record they are given, so a
// field the reply does not set may keep its earlier value.
void TF_eDoc::consultarDocumentoPorChave(const QString& chave, TRetornoManager& r, double id)
{
    switch (abaRetorno()) {
    case TAbaRetorno::MDFe: r = consultarMDFe(chave, id); break;
    case TAbaRetorno::CTe: consultarCTe(chave, r, id); break;
    default: consultarNFe(chave, r, id); break;
    }
}

// ---- the NF-e lot ----

bool TF_eDoc::consultarNumeracaoAutomatica(const QString& tipo)
{
    // The type becomes part of the path in lower case: "NFe" asks /ManagerAPIWeb/nfe/modo. The
    // reply is searched as Name=value lines, and a missing entry means false.
    const QString r = IdHTTP1.get(QStringLiteral("/ManagerAPIWeb/") + tipo.toLower() + QStringLiteral("/modo?GetConfig=1"));
    IdHTTP1.validaException(r);
    for (const QString& l : linhasRetornoManager(r)) {
        const qsizetype igual = l.indexOf(QLatin1Char('='));
        // Skips lines without "=" (-1) and lines with nothing before it (0). "numeroautomatico =
        // 1" matches, since the name is trimmed and compared without regard to case; any value but
        // "1" gives false.
        if (igual > 0 && l.left(igual).trimmed().compare(QLatin1String("NumeroAutomatico"), Qt::CaseInsensitive) == 0)
            return l.mid(igual + 1).trimmed() == QLatin1String("1");
    }
    return false;
}

// Draws a new lot number, adds it to the lot as its NumLote line and returns it, because the
// caller needs the same number to consult the lot after posting.
double TF_eDoc::GerarNFeNumeroLote(QStringList& lote)
{
    const double numero = U_NORVA::ProximoValorSequencia(QStringLiteral("norva_nfe.sq_numero_lote"));
    // Format 'f' with no decimals writes every digit. The default format would turn 1234567 into
    // 1.23457e+06, and the lot could not be found by that.
    lote << QStringLiteral("NumLote=") + QString::number(numero, 'f', 0);
    return numero;
}

// An empty result means that no printer is named. The box only decides whether one is named at
// all; the name itself comes from the stored preference, not from the text of the box.
QString TF_eDoc::impressoraTx2()
{
    if (!Q_UsuarioPreferencias.Active() || Q_UsuarioPreferencias.IsEmpty()) return {};
    if (Q_UsuarioPreferencias.FieldByName(QStringLiteral("UTILIZA_IMPRESSAO_EDOC")).AsInteger() != 1) return {};
    // The first entry stands for the server's own default printer.
    if (ComboBoxImpressoras->ItemIndex() <= 0) return {};
    return Q_UsuarioPreferencias.FieldByName(QStringLiteral("IMPRESSORA")).AsString();
}

// Three cases by the preference: null or 0 names no printer, 1 follows the rule of impressoraTx2
// with its printer box, and any other value takes the stored printer whatever the box shows.
QString TF_eDoc::impressoraNFSe()
{
    if (!Q_UsuarioPreferencias.Active() || Q_UsuarioPreferencias.IsEmpty()) return {};
    const data::Field& usa = Q_UsuarioPreferencias.FieldByName(QStringLiteral("UTILIZA_IMPRESSAO_EDOC"));
    if (usa.IsNull() || usa.AsInteger() == 0) return {};
    if (usa.AsInteger() == 1) return impressoraTx2();
    return Q_UsuarioPreferencias.FieldByName(QStringLiteral("IMPRESSORA")).AsString();
}

// Sends the lot as a single form field, its lines joined by CR LF. The reply is validated before
// it is returned, so a rejected post raises and the caller never gets as far as consulting the
// lot.
QString TF_eDoc::postarLote(const QStringList& lote)
{
    const QString resposta =
        IdHTTP1.post(QStringLiteral("/ManagerAPIWeb/nfe/envia"), campoFormulario("arquivo", lote.join(QStringLiteral("\r\n"))));
    IdHTTP1.validaException(resposta);
    return resposta;
}

QString TF_eDoc::consultarLote(double lote)
{
    return IdHTTP1.get(QStringLiteral("/ManagerAPIWeb/nfe/consulta?Campos=") + QString::fromLatin1(kCamposLote)
                       + QStringLiteral("&Visao=TspdNFe&Filtro=lote=") + QString::number(lote, 'f', 0));
}

// Interprets the line, writes the situation and only then displays it, so a note whose situation
// could not be written is not shown as done.
TRetornoManager TF_eDoc::aplicarLinhaLote(int id, const QString& chave, const QString& linha, bool permiteReenvio)
{
    TRetornoManager r;
    interpretarRetornoNFe(id, chave, linha, obterFormaEmissao().descricao, false, r);
    aplicarSituacaoNFe(r, permiteReenvio);
    exibirRetornoDocumento(r, QStringLiteral("NFe"));
    return r;
}

// The lot number is kept from the first step because the result is fetched by it afterwards; the
// reply to the post itself is only validated. Errors leave as plain DataError with their message,
// while an Abort passes through unchanged.
void TF_eDoc::enviarNFeUnica(const QString& id, const QString& chave, TRetornoManager& retorno)
{
    comoErroSimples([&] {
        exibirLog(QStringLiteral("Envio NFe..."), ui::clBlack);
        QStringList lote;
        const double numeroLote = GerarNFeNumeroLote(lote);
        lote << QStringLiteral("Formato=tx2");
        setarNFeEmProcessamento(id.toDouble());
        edoc_control::TNFe nfe;
        nfe.id_nota = id.toInt();
        montarTx2NFe(nfe);
        lote << *nfe.NFe << QStringLiteral("ignorarmodo=true");
        exibirLog(QStringLiteral("Enviando NFe...aguardando retorno da SEFAZ"), ui::clBlack);
        postarLote(lote);
        exibirLog(QStringLiteral("Processando retorno..."), ui::clBlack);
        // Passing false ends the chain: aplicarSituacaoNFe may call this method for a pending EPEC
        // note, but the reply read here cannot trigger another re-send. value(0) gives an empty
        // line when the reply has none, instead of reading past the end.
        retorno = aplicarLinhaLote(id.toInt(), chave, linhasRetornoManager(consultarLote(numeroLote)).value(0), false);
    });
}

// Turns the one-letter situation into the matching writes. A letter not listed here, or an empty
// situation, changes nothing.
void TF_eDoc::aplicarSituacaoNFe(const TRetornoManager& r, bool permiteReenvio)
{
    const QString& s = r.situacao;
    const double id = r.id_documento;
    if (s == QLatin1String("A")) {
        setarSituacaoNFeAutorizada(r);
        gravarXmlNFe(r);
    } else if (s == QLatin1String("G")) {
        denegarNFe(id);
    } else if (s == QLatin1String("C")) {
        setarSituacaoNFeCancelada(id, r.chaveAcesso, r.protocoloCancelamento, r.dataCancelamento);
    } else if (s == QLatin1String("P")) {
        setarNFeEmProcessamento(id);
        validarRegraTransportadora(id);
        if (r.EPEC && permiteReenvio) {
            // The server's copy is discarded before the note is sent again; if that fails, the
            // exception prevents the second send. The new reply goes into its own record, so r
            // keeps the first answer, which aplicarLinhaLote then displays.
            descartarNFe(r.chaveAcesso, QString::number(id, 'f', 0));
            TRetornoManager reenvio;
            enviarNFeUnica(QString::number(id, 'f', 0), r.chaveAcesso, reenvio);
        }
    } else if (s == QLatin1String("D")) {
        // Discarding comes first because it raises on failure: the note is not opened for editing
        // while the server may still hold it.
        descartarNFe(r.chaveAcesso, QString::number(id, 'f', 0));
        setarNFeEmDigitacao(id);
        setarFormaEmissaoNota(int(id), 1, obterMotivoContingencia());
    }
}

void TF_eDoc::setarSituacaoNFeAutorizada(const TRetornoManager& r)
{
    setarNFeAutorizada(r.protocolo, r.dataAutorizacao, r.situacao, r.id_documento);
}

// Uses the XML that came with the lot reply when there is one and fetches it by key otherwise, as
// after a consultation by key, whose field list does not ask for the XML.
void TF_eDoc::gravarXmlNFe(const TRetornoManager& r)
{
    comPrefixo("Problemas ao setar o XML na NFe!", [&] {
        QString xml = r.xmlDestinatario;
        if (xml.isEmpty()) {
            comPrefixo(" Falha ao obter o XML da NFe!", [&] {
                xml = IdHTTP1.get(QStringLiteral("/ManagerAPIWeb/nfe/xml?ChaveNota=") + codifica(r.chaveAcesso));
            });
        }
        // An error text or an empty reply is no document: the stored XML stays.
        if (xml.trimmed().isEmpty() || IdHTTP1.validaExceptionSemRetornarExcecao(xml)) return;
        gravarArquivoNFe(r.id_documento, xml);
    });
}

// Discards by the access key alone. A refusal by the server is raised again with a prefix, and the
// callers rely on that to stop their next step.
void TF_eDoc::descartarNFe(const QString& chave, const QString&)
{
    try {
        const QString resposta = IdHTTP1.post(QStringLiteral("/ManagerAPIWeb/nfe/descarta"), campoFormulario("chaveNota", chave));
        IdHTTP1.validaException(resposta);
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        comoErro(QStringLiteral("Problemas ao descartar NFe do Manager e-Doc!"), e);
    }
}

}  // namespace edoc_manager
