// The document-server form's CT-e: the CT-e and trip entries (the tab logged in for the issuer
// of the first CT-e, the certificate checked, the server's CT-e modes offered), the send as one
// lot or one by one (in the grid's order) as the company's CT-e layout asks, the resolution
// of CT-e left in processing, the discard at the server and the endorsement that follows every
// action. Each CT-e is 'P' and committed before anything is posted, so an answer that never
// comes leaves it for the resolution, never for a second send.

#include "U_eDoc.h"

#include "edoc_control/RetornoManager.h"
#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Dialogs.h"

#include <QRegularExpression>

namespace edoc_manager {

using U_NORVA::TRetornoManager;
using namespace edoc_control;

namespace {

// The order matters: aplicarConsultas takes the key from the second position of each reply line,
// which is where chave stands here. A field put before it would shift the key, and no line would
// find its CT-e.
const char* const kCamposLoteCTe =
    "nprotenvio,chave,cstat,xmotivo,situacao,envemail,emailtomador,dtCancelamento,dtAutorizacao,nct,serie,nprotcanc,"
    "xmlcteautorizado";

// For values placed in a query string; reserved characters would otherwise end or split the
// parameter.
QString codifica(const QString& v) { return QString::fromLatin1(platform::net::percentEncode(v)); }

// A column the query does not have reads as empty text, the same as a null pointer never being
// followed; callers cannot tell a missing column from a blank one.
QString campo(data::DataSet& q, const char* nome)
{
    data::Field* f = q.FindField(QString::fromLatin1(nome));
    return f ? f->AsString() : QString();
}

// The id and key of each row of the selection from its current row on.
std::vector<std::pair<int, QString>> documentos(data::Query& q, const char* id)
{
    // The rows are copied out before any is worked on, which frees the caller's loop from the
    // query's cursor. The query is left at its end.
    std::vector<std::pair<int, QString>> r;
    for (; !q.Eof(); q.Next())
        r.emplace_back(q.FieldByName(QString::fromLatin1(id)).AsInteger(), campo(q, "CHAVE_ACESSO"));
    return r;
}

}  // namespace

// The issuer comes from the list's current row. An empty list, a missing column and a value
// without digits all end as a null QVariant, not as empty text.
void TF_eDoc::iniciarSessaoEmitente(data::Query& lista, const char* coluna)
{
    // The server knows the issuer by the digits of its CNPJ.
    data::Field* f = lista.IsEmpty() ? nullptr : lista.FindField(QString::fromLatin1(coluna));
    QString emitente = f ? f->AsString() : QString();
    // Whatever is not a digit goes: 12.345.678/0001-90 becomes 12345678000190.
    emitente.remove(QRegularExpression(QStringLiteral("\\D")));
    setarParametrosEDoc(emitente.isEmpty() ? QVariant() : QVariant(emitente));
}

// Q_Cte has to be open before the session starts, because the issuer is read from it. When the
// entry is refused, no session is started and the form is not shown.
void TF_eDoc::gerenciarCTe()
{
    if (!abrirEntradaCTe()) return;
    iniciarSessaoEmitente(Q_Cte, "CNPJ");
    VerificaVencimentoCertificado(QStringLiteral("cte"));
    carregarModosCTe();
    ShowModal();
}

// The same steps as gerenciarCTe with the issuer taken from Q_Viagem, plus the trip's MD-Fe check,
// which runs before the form opens because ShowModal holds the method until it closes.
void TF_eDoc::gerenciarViagem()
{
    if (!abrirEntradaViagem()) return;
    iniciarSessaoEmitente(Q_Viagem, "CNPJ");
    VerificaVencimentoCertificado(QStringLiteral("cte"));
    carregarModosCTe();
    verificarMDFeViagem(0, Q_Viagem.FieldByName(QStringLiteral("ID_CTE_VIAGEM")).AsFloat());
    ShowModal();
}

// The false is the flag that comReselecao calls desfazTransacao: this reselection does not ask for
// a rollback.
void TF_eDoc::reselecionarCTe(data::DataSet& query) { reselecionarDocumentos(query, QStringLiteral("ID_CTE"), false); }

void TF_eDoc::exibirResultadoCTe(const TRetornoManager& r) { exibirResultadoDFe(QStringLiteral("CTe"), r, QStringLiteral("FS-DA")); }

// ---- the send ----

void TF_eDoc::enviarCTeFacade(data::Query& consulta)
{
    if (!verificaSelecaoCTe(QStringLiteral("E"), formaEmissaoCTe())) return;
    // An error that stops the whole send is logged by comReselecao and the method still ends
    // normally; only Abort reaches the caller.
    comReselecao(consulta, QStringLiteral("ID_CTE"), false, [&] {
        if (consulta.Active() && !consulta.IsEmpty()) atualizarStatusCTe();
        RichProgresso->Clear();
        TRetornoManager retorno;
        enviarLoteCTe(consulta, retorno);
        exibirLog(QString(), ui::clBlack);
        // Reached when enviarLoteCTe returns normally. A failure confined to recording one CT-e is
        // logged inside it and does not prevent this step.
        gerenciarAverbacaoCTe(consulta, true);
    });
}

// Matches each reply line to its row by key and applies it on its own, so one bad line does not
// cost the others their result. The caller supplies how a result is recorded (aplica) and how the
// mode is restored (regravaModo); retorno ends as the last result applied without error, or
// untouched if there was none.
void TF_eDoc::aplicarConsultas(data::Query& selecao, const char* campoId, const QStringList& linhas, const QString& modo,
                               const std::function<void(const TRetornoManager&)>& aplica,
                               const std::function<void(int)>& regravaModo, TRetornoManager& retorno)
{
    // The emission form may have given a document another key: the selection is read again.
    selecao.Close();
    selecao.Open();
    for (const QString& linha : linhas) {
        // Sections count from 0: in a line K0;K1;K2, were the delimiter a semicolon, this takes
        // K1. A line with too few sections gives an empty key.
        const QString chave = linha.section(delimitador(), 1, 1);
        // Lines without a key, or with a key outside the selection, are passed over. The empty
        // test comes first so that a blank key cannot match a row whose own key is blank.
        if (chave.isEmpty() || !selecao.Locate(QStringLiteral("CHAVE_ACESSO"), {data::Value(chave)})) continue;
        const int id = selecao.FieldByName(QString::fromLatin1(campoId)).AsInteger();
        try {
            TRetornoManager r;
            // Despite its name this reads the CT-e lines too: it fills r from the line, the id and
            // the key.
            interpretarRetornoNFe(id, chave, linha, modo, false, r);
            aplica(r);
            // Assigned after aplica, so a result that could not be recorded is never the one
            // handed back.
            retorno = r;
        } catch (const data::Abort&) {
            // Abort ends the whole loop, and the lines not yet reached are not applied.
            throw;
        } catch (const std::exception& e) {
            try {
                regravaModo(id);
            } catch (const std::exception&) {
                // The line's own failure is the one the user needs to read.
            }
            exibirLog(QString::fromUtf8(e.what()), ui::clRed);
        }
    }
}

// Runs an action and restores the selection only when it fails; after a success the selection is
// as the action left it. Abort is passed on after the restoring, while other errors are logged and
// absorbed, which means code placed after a call to this runs in that case as well.
void TF_eDoc::comReselecao(data::DataSet& selecao, const QString& campoId, bool desfazTransacao, const std::function<void()>& acao)
{
    try {
        acao();
    } catch (const data::Abort&) {
        reselecionarDocumentos(selecao, campoId, desfazTransacao);
        throw;
    } catch (const std::exception& e) {
        reselecionarDocumentos(selecao, campoId, desfazTransacao);
        exibirLog(QString::fromUtf8(e.what()), ui::clRed);
    }
}

// Takes the next lot number on every call, even for layout 4.00, where tx2 is returned as it came.
// Q_Parametros must already be open, since the layout version is read from it.
double TF_eDoc::montarCabecalhoLoteCTe(QStringList& tx2)
{
    const double numero = U_NORVA::ProximoValorSequencia(QStringLiteral("norva_fis.sq_cte_numero_lote"));
    const QString versao = campo(Q_Parametros, "VERSAO_CTE_MODAL");
    if (versao.trimmed() == QLatin1String("4.00")) return numero;
    // The number is a double, and the 'f', 0 format writes it whole: 1234567 stays 1234567, where
    // Qt's default format would give 1.23457e+06 and the lot could not be found again.
    tx2 << QStringLiteral("incluirenviCTe") << QStringLiteral("idLote=") + QString::number(numero, 'f', 0)
        << QStringLiteral("versao=") + versao << QStringLiteral("salvarenviCTe");
    return numero;
}

void TF_eDoc::completarTx2CTe(TCTe& cte) { montarEmailDestinatarioCTe(cte); }

// Adds one emaildestinatario line to the CT-e's text. Addresses are joined with commas in the
// query's order; with none found the line is still added, with nothing after the equals sign.
void TF_eDoc::montarEmailDestinatarioCTe(TCTe& cte)
{
    // The billing addresses of the party that pays the freight.
    data::Query q(QStringLiteral("Data_Base"));
    q.SQL.Add("SELECT DISTINCT X.ENTIDADE, X.ID_ENTIDADE, X.NOME, X.EMAIL");
    // TOMADOR_PAPEL is decoded twice, here into the label for the log and in the join below into
    // the entity's column. The two lists must stay in step: role 1 is Expedidor here and
    // EXPEDIDOR_ID_ENTIDADE there. A role outside 0 to 4 joins no entity and gives no row.
    q.SQL.Add("  FROM (SELECT CASE C.TOMADOR_PAPEL WHEN 0 THEN 'Remetente' WHEN 1 THEN 'Expedidor'");
    q.SQL.Add("                 WHEN 2 THEN 'Recebedor' WHEN 3 THEN 'Destinatario' WHEN 4 THEN 'Tomador' END ENTIDADE,");
    q.SQL.Add("               E.ID_ENTIDADE, E.NOME, M.EMAIL");
    q.SQL.Add("          FROM NORVA_FIS.CTE C");
    q.SQL.Add("          JOIN NORVA_VEN.ENTIDADE E");
    q.SQL.Add("            ON E.ID_ENTIDADE = CASE C.TOMADOR_PAPEL WHEN 0 THEN C.REMETENTE_ID_ENTIDADE");
    q.SQL.Add("                                                    WHEN 1 THEN C.EXPEDIDOR_ID_ENTIDADE");
    q.SQL.Add("                                                    WHEN 2 THEN C.RECEBEDOR_ID_ENTIDADE");
    q.SQL.Add("                                                    WHEN 3 THEN C.DESTINATARIO_ID_ENTIDADE");
    q.SQL.Add("                                                    WHEN 4 THEN C.TOMADOR_ID_ENTIDADE END");
    q.SQL.Add("          JOIN NORVA_VEN.ENTIDADE_EMAIL M ON M.ID_ENTIDADE = E.ID_ENTIDADE AND M.TIPO_MAIL = 'FA'");
    q.SQL.Add("         WHERE C.ID_CTE = :ID_CTE) X");
    q.SQL.Add(" ORDER BY X.EMAIL");
    q.ParamByName(QStringLiteral("ID_CTE")).SetAsInteger(cte.id_cte);
    q.Open();
    QStringList enderecos;
    for (q.First(); !q.Eof(); q.Next()) {
        const QString email = campo(q, "EMAIL").trimmed();
        // A row with a blank address does not stop the send: it is reported in the log with the
        // entity's id and name, and the remaining rows are still read.
        if (!email.isEmpty()) {
            enderecos << email;
            continue;
        }
        exibirLog(QStringLiteral("Email não enviado ao ") + campo(q, "ENTIDADE"), ui::clRed);
        exibirLog(QStringLiteral("Informe o email do tipo Faturamento no cadastro de Entidade - Aba \"Email\""), ui::clRed);
        exibirLog(campo(q, "ENTIDADE") + QStringLiteral(": ") + campo(q, "ID_ENTIDADE") + QStringLiteral(" - ") + campo(q, "NOME"),
                  ui::clRed);
    }
    // The text may not exist yet, and the append below dereferences it.
    if (!cte.CTe) cte.CTe = QStringList();
    *cte.CTe << QStringLiteral("emaildestinatario=") + enderecos.join(QLatin1Char(','));
}

// The whole text travels as one form field, its lines joined with CRLF. The reply is checked for
// an error text even though the request itself went through. Both callers ignore the returned text
// and learn the outcome from a consultation.
QString TF_eDoc::postarCTe(const QStringList& tx2)
{
    const QString resposta =
        IdHTTP1.post(QStringLiteral("/ManagerAPIWeb/cte/envia"), campoFormulario("arquivo", tx2.join(QStringLiteral("\r\n"))));
    IdHTTP1.validaException(resposta);
    return resposta;
}

// The layout version picks the path: anything but 4.00 goes as one lot with a single consultation
// by lot number, and 4.00 goes one CT-e at a time, each consulted by its key. Errors that are not
// tied to recording one CT-e end the send and reach the caller as DataError with the same text.
void TF_eDoc::enviarLoteCTe(data::Query& consulta, TRetornoManager& retorno)
{
    try {
        // Tested before any CT-e is touched, so a refusal leaves every row as it was.
        if (consultarNumeracaoAutomatica(QStringLiteral("CTE")))
            throw data::DataError(QStringLiteral("Atenção! Operação não permitida!\r    O ducumento CT-e está com numeração\r"
                                                 "      automática ativa no ManagerEdoc."));
        if (!Q_Parametros.Active()) Q_Parametros.Open();
        // The mode and its contingency reason are fixed once here, and every CT-e of this send is
        // given the same ones.
        TFormaEmissao modo = formaEmissaoCTe();
        modo.MotivoContingencia = obterMotivoContingencia();
        // The mode is written again on a CT-e whose reply could not be applied; its own
        // failure is not the one the user needs to read.
        const auto regravaModo = [&](int id) {
            try {
                gravarFormaEmissaoCTe(id, modo);
            } catch (const std::exception&) {
            }
        };
        if (campo(Q_Parametros, "VERSAO_CTE_MODAL").trimmed() != QLatin1String("4.00")) {
            exibirLog(QStringLiteral("Montando lote de envio CTe..."), ui::clBlack);
            QStringList lote;
            // Kept beyond the header because the consultation below finds the lot's results by
            // this number.
            const double numeroLote = montarCabecalhoLoteCTe(lote);
            lote << QStringLiteral("Formato=tx2");
            int adicionados = 0;
            for (consulta.First(); !consulta.Eof(); consulta.Next()) {
                TCTe cte;
                cte.id_cte = consulta.FieldByName(QStringLiteral("ID_CTE")).AsInteger();
                const QString numero = campo(consulta, "NUMERO_DOCUMENTO");
                // Validation precedes both writes: a CT-e that fails it stays out of the lot with
                // its mode and situation unchanged.
                if (!validarTagsCTe(cte.id_cte, numero)) continue;
                gravarFormaEmissaoCTe(cte.id_cte, modo);
                setarSituacaoCTeProcessamento(cte.id_cte);
                // An exception here ends the whole lot before the post, since nothing in this loop
                // catches it.
                montarTx2CTe(cte);
                lote << *cte.CTe;
                ++adicionados;
                exibirLog(QStringLiteral("CTe ") + numero + QStringLiteral(" adicionado ao lote."), ui::clBlack);
            }
            if (adicionados > 0) exibirLog(QStringLiteral("Enviando Lote...aguardando retorno da SEFAZ"), ui::clBlack);
            postarCTe(lote);
            // Lot 57 is asked for as Filtro=lote=57; the answer brings one line per CT-e with the
            // fields of kCamposLoteCTe.
            const QString resposta = IdHTTP1.get(QStringLiteral("/ManagerAPIWeb/cte/consulta?Campos=") +
                                                 QString::fromLatin1(kCamposLoteCTe) +
                                                 QStringLiteral("&Visao=TspdCTe&Filtro=lote=") +
                                                 QString::number(numeroLote, 'f', 0));
            aplicarConsultas(consulta, "ID_CTE", linhasRetornoManager(resposta), modo.descricao,
                             [&](const TRetornoManager& r) {
                                 // Recorded first and shown second: a result whose recording
                                 // failed is not displayed as if it had been stored.
                                 setarSituacaoCTe(r, false);
                                 exibirResultadoCTe(r);
                             },
                             regravaModo, retorno);
            return;
        }
        // One by one, in the order the grid shows them (as the user sorted it); a row not
        // ticked is not in the selection.
        for (double numeroGrade : numerosNaGradeCTe()) {
            if (!consulta.Locate(QStringLiteral("NUMERO_DOCUMENTO"), {data::Value(numeroGrade)})) continue;
            const QString numero = campo(consulta, "NUMERO_DOCUMENTO");
            // A fresh text for each CT-e, because each one is posted alone.
            QStringList tx2{QStringLiteral("Formato=tx2")};
            TCTe cte;
            cte.id_cte = consulta.FieldByName(QStringLiteral("ID_CTE")).AsInteger();
            cte.chave_acesso = campo(consulta, "CHAVE_ACESSO");
            if (validarTagsCTe(cte.id_cte, cte.chave_acesso)) {
                gravarFormaEmissaoCTe(cte.id_cte, modo);
                setarSituacaoCTeProcessamento(cte.id_cte);
                montarTx2CTe(cte);
                tx2 << *cte.CTe;
                exibirLog(QStringLiteral("CTe ") + numero + QStringLiteral(" enviado a SEFAZ."), ui::clBlack);
            }
            exibirLog(QStringLiteral("CTe ") + numero + QStringLiteral(" aguardando retorno da SEFAZ"), ui::clBlack);
            postarCTe(tx2);
            TRetornoManager r;
            consultarCTe(cte.chave_acesso, r, cte.id_cte);
            // Only an authorised CT-e is recorded here. With any other situation the loop moves
            // on, and a CT-e put in processing stays there for the resolution.
            if (r.situacao != QLatin1String("A")) continue;
            try {
                setarSituacaoCTe(r, false);
                exibirResultadoCTe(r);
                exibirLog(QString(), ui::clBlack);
                retorno = r;
            } catch (const data::Abort&) {
                throw;
            } catch (const std::exception& e) {
                // The failure belongs to this CT-e alone: its mode is written again, the error is
                // logged and the next one is sent.
                regravaModo(cte.id_cte);
                exibirLog(QString::fromUtf8(e.what()), ui::clRed);
            }
        }
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        throw data::DataError(QString::fromUtf8(e.what()));
    }
}

// ---- the situation, the XML and the discard ----

void TF_eDoc::setarSituacaoCTe(const TRetornoManager& r, bool descartar)
{
    // The XML is stored before the situation is looked at, whatever that situation is, including a
    // rejection that returns early below.
    gravarXmlCTe(r);
    const int id = int(r.id_documento);
    if (r.situacao == QLatin1String("C")) {
        // This overload consults the server again for the cancellation date and XML, which r is
        // not used for here.
        setarSituacaoCTeCancelado(r.id_documento, r.chaveAcesso, QStringLiteral("R"));
    } else if (r.situacao == QLatin1String("D")) {
        // A rejection read after a send leaves the CT-e in processing until it is resolved.
        if (!descartar) return;
        // The server's copy goes first. If the discard throws, the CT-e does not return to typing
        // while the server may still hold it.
        descartarCTe(r.chaveAcesso, id);
        setarSituacaoCTeDigitacao(id);
    } else {
        aplicarSituacaoCTe(r, false);
    }
}

void TF_eDoc::gravarXmlCTe(const TRetornoManager& r)
{
    QString xml = r.xmlDestinatario;
    // The XML that came with the reply is preferred; the extra request is made only when it is
    // missing.
    if (xml.isEmpty()) {
        try {
            xml = IdHTTP1.get(QStringLiteral("/ManagerAPIWeb/cte/xml?ChaveNota=") + codifica(r.chaveAcesso));
        } catch (const data::Abort&) {
            throw;
        } catch (const std::exception&) {
            // Without the server's XML the column keeps what it had.
            xml.clear();
        }
    }
    // An error text or an empty reply is no document: the stored XML stays.
    if (xml.trimmed().isEmpty() || IdHTTP1.validaExceptionSemRetornarExcecao(xml)) return;
    // The class name is needed to reach the base's version, which takes a list and an id;
    // unqualified, the name would find the one being defined here.
    TF_eDoc_Gerenciador::gravarXmlCTe(QStringList{xml}, int(r.id_documento));
}

void TF_eDoc::descartarCTe(const QString& chave_acesso, double)
{
    // Declared outside the try because the handler searches it: the server's wording may be in the
    // reply or in the exception's text.
    QString resposta;
    try {
        resposta = IdHTTP1.post(QStringLiteral("/ManagerAPIWeb/cte/descarta"), campoFormulario("chaveNota", chave_acesso));
        IdHTTP1.validaException(resposta);
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        const QString erro = QString::fromUtf8(e.what());
        // The server no longer holds the CT-e: there is nothing left to discard.
        if (resposta.contains(QStringLiteral("não foi encontrad")) || erro.contains(QStringLiteral("não foi encontrad"))) return;
        throw data::DataError(QStringLiteral("Problemas ao descartar CTe do Manager e-Doc!") + erro);
    }
}

// ---- the resolution ----

void TF_eDoc::resolverCTeFacade(data::Query& consulta)
{
    RichProgresso->Clear();
    const TFormaEmissao modo = formaEmissaoCTe();
    // Code 1 is the Normal mode. Other modes are turned away before the selection is even checked.
    if (modo.codigo != 1) {
        ui::MessageDlg(QStringLiteral("Atenção! Somente é possível utilizar o Resolve no modo Normal!"), ui::MsgDlgType::Warning,
                       ui::mbOK);
        return;
    }
    if (!verificaSelecaoCTe(QStringLiteral("R"), modo)) return;
    comReselecao(consulta, QStringLiteral("ID_CTE"), false, [&] {
        if (consulta.Active() && !consulta.IsEmpty()) atualizarStatusCTe();
        // An exception that leaves resolverDocumentoDFe ends the loop, and the CT-e after it are
        // neither resolved nor passed to the endorsement in this run.
        for (const auto& [id, chave] : documentos(consulta, "ID_CTE")) {
            resolverDocumentoDFe(TAbaRetorno::CTe, id, chave);
            exibirLog(QString(), ui::clBlack);
        }
        gerenciarAverbacaoCTe(consulta, true);
    });
}

// ---- the endorsement ----

void TF_eDoc::gerenciarAverbacaoCTe(data::Query& consulta, bool atualizaStatus)
{
    // The facades call this from inside their own comReselecao. An endorsement error is therefore
    // logged here and does not make the outer action count as failed.
    comReselecao(consulta, QStringLiteral("ID_CTE"), false, [&] {
        if (atualizaStatus && consulta.Active() && !consulta.IsEmpty()) atualizarStatusCTe();
        averbarSeguroCTe(consulta);
    });
}

}  // namespace edoc_manager
