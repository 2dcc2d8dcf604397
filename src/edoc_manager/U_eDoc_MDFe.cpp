// The document-server form's MD-Fe: its entry and the closing ("encerra") through the server.
// The server is told to close the manifest where its issuer is; the manifest is marked closed
// only when the server's consultation afterwards reports it so.

#include "edoc_manager/U_eDoc.h"

#include "platform/data/Database.h"
#include "platform/data/Errors.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Dialogs.h"


namespace edoc_manager {

using U_NORVA::TRetornoManager;

namespace {

QString campo(data::DataSet& q, const char* nome) { return q.FieldByName(QString::fromLatin1(nome)).AsString(); }

// The IBGE codes are numbers in the table and digits at the server.
QString inteiro(data::DataSet& q, const char* nome)
{
    // A null code becomes empty text, not "0". Going through qint64 gives plain digits: a code
    // held as 3550308.0 is sent as "3550308", without decimal point or exponent, and a fraction
    // would be cut off.
    data::Field& f = q.FieldByName(QString::fromLatin1(nome));
    return f.IsNull() ? QString() : QString::number(qint64(f.AsFloat()));
}

}  // namespace

void TF_eDoc::gerenciarMDFe()
{
    // The entry comes first because the issuer session is taken from the EMITENTE_CNPJ of the
    // Q_MDFe row it opens; when it reports false, the form is not shown.
    if (!abrirEntradaMDFe()) return;
    iniciarSessaoEmitente(Q_MDFe, "EMITENTE_CNPJ");
    VerificaVencimentoCertificado(QStringLiteral("mdfe"));
    carregarModosMDFe();
    ShowModal();
}

void TF_eDoc::encerrarFacade()
{
    if (tipoAba() != TipoAba::MDFe) return;
    if (ui::MessageDlg(QStringLiteral("Deseja realmente Encerrar esta(s) MDFe(s)?"), ui::MsgDlgType::Confirmation,
                       ui::mbYesNo) != ui::mrYes)
        return;
    RichProgresso->Clear();
    habilitarBotoes(false, false);
    // Declared after the question, so answering no leaves the buttons alone. From here the
    // destructor switches them on again on a normal end as well as when the Abort below is passed
    // on.
    struct Religa {
        TF_eDoc& f;
        ~Religa() { f.habilitarBotoes(true, false); }
    } religa{*this};
    data::Query& selecao = *selecionarMDFe();
    try {
        gerenciaEncerramentoMDFe(selecao);
    } catch (const data::Abort&) {
        reselecionarDocumentos(selecao, QStringLiteral("ID_MDFE"), true);
        throw;
    } catch (const std::exception& e) {
        // The ticks are put back before the error is written in red. Unlike an Abort, the error
        // ends here and the caller sees a normal return.
        reselecionarDocumentos(selecao, QStringLiteral("ID_MDFE"), true);
        exibirLog(QString(), ui::clRed);
        exibirLog(QString::fromUtf8(e.what()), ui::clRed);
    }
}

void TF_eDoc::gerenciaEncerramentoMDFe(data::Query& selecao)
{
    atualizarStatusMDFe();
    std::vector<double> ids;
    for (selecao.First(); !selecao.Eof(); selecao.Next()) ids.push_back(selecao.FieldByName(QStringLiteral("ID_MDFE")).AsFloat());
    // A manifest that is not authorised only warns and returns, but a failed closing throws out of
    // this loop. With ids 10, 11 and 12, an unauthorised 11 still lets 12 be closed; a failure on
    // 11 means 12 is not tried.
    for (double id : ids) encerrarMDFe(id);
    reselecionarDocumentos(selecao, QStringLiteral("ID_MDFE"), true);
}

void TF_eDoc::encerrarMDFe(double id_mdfe)
{
    // The text is set up on the first call and kept; later calls change just the parameter, which
    // is why the query is closed and reopened below.
    if (Q_EncerramentoMDFe.SQL.Text().isEmpty()) {
        Q_EncerramentoMDFe.DatabaseName = QStringLiteral("Data_Base");
        Q_EncerramentoMDFe.SQL.Add("SELECT M.ID_MDFE, M.DATA_ENCERRAMENTO, M.SITUACAO_MDFE, M.CHAVE_ACESSO, M.EMITENTE_CNPJ CNPJ,");
        // The blank between date and time becomes a "T" and the session's offset is appended:
        // 14:20:00 in a session at -03:00 ends in "T14:20:00-03:00".
        Q_EncerramentoMDFe.SQL.Add("       REPLACE(TO_CHAR(SYSDATE, 'YYYY-MM-DD HH24:MI:SS'), ' ', 'T')||SESSIONTIMEZONE DATA_HORA_EVENTO,");
        // A closing date already stored on the manifest wins; without one the database's current
        // day is sent.
        Q_EncerramentoMDFe.SQL.Add("       TO_CHAR(NVL(M.DATA_ENCERRAMENTO, SYSDATE), 'YYYY-MM-DD') DATA_ENCERRAMENTO_MDFE,");
        Q_EncerramentoMDFe.SQL.Add("       M.NUMERO_PROTOCOLO, M.EMITENTE_UF_CODIGO_IBGE, M.EMITENTE_MUNICIPIO_CODIGO");
        Q_EncerramentoMDFe.SQL.Add("  FROM NORVA_FIS.MDFE M");
        Q_EncerramentoMDFe.SQL.Add(" WHERE M.ID_MDFE = :ID_MDFE");
    }
    Q_EncerramentoMDFe.Close();
    Q_EncerramentoMDFe.ParamByName(QStringLiteral("ID_MDFE")).SetAsFloat(id_mdfe);
    Q_EncerramentoMDFe.Open();
    // Nothing is sent for a manifest that is not authorised; the next one follows.
    if (Q_EncerramentoMDFe.IsEmpty() || campo(Q_EncerramentoMDFe, "SITUACAO_MDFE") != QLatin1String("A")) {
        ui::MessageDlg(QStringLiteral("Atenção! Somente é permitido encerrar uma MDFe na situação \"Autorizada\"!"),
                       ui::MsgDlgType::Warning, ui::mbOK);
        return;
    }
    const QString chave = campo(Q_EncerramentoMDFe, "CHAVE_ACESSO");
    exibirLog(QStringLiteral("Configurando Encerramento..."), ui::clBlack);
    data::Database& db = *Q_EncerramentoMDFe.database();
    // A transaction that is already open is joined, and the commit below ends it too.
    if (!db.InTransaction()) db.StartTransaction();
    try {
        // Each value encoded once, so that a "+" of the time zone reaches the server as sent.
        const QByteArray corpo = campoFormulario("ChaveNota", chave) + '&' +
                                 campoFormulario("DHEvento", campo(Q_EncerramentoMDFe, "DATA_HORA_EVENTO")) + '&' +
                                 campoFormulario("NumProtocolo", campo(Q_EncerramentoMDFe, "NUMERO_PROTOCOLO")) + '&' +
                                 campoFormulario("SequenciaEvento", QStringLiteral("1")) + '&' +
                                 campoFormulario("DataEncerramento", campo(Q_EncerramentoMDFe, "DATA_ENCERRAMENTO_MDFE")) + '&' +
                                 campoFormulario("CodUfEncerramento", inteiro(Q_EncerramentoMDFe, "EMITENTE_UF_CODIGO_IBGE")) + '&' +
                                 campoFormulario("CodMunicipioEncerramento", inteiro(Q_EncerramentoMDFe, "EMITENTE_MUNICIPIO_CODIGO"));
        exibirLog(QStringLiteral("Carregando dados Encerramento..."), ui::clBlack);
        exibirLog(QStringLiteral("Recebendo Retorno..."), ui::clBlack);
        // Once this request is out, a rollback undoes database work only, not what the server has
        // received.
        const QString resposta = IdHTTP1.post(QStringLiteral("/ManagerAPIWeb/mdfe/encerra"), corpo);
        IdHTTP1.validaException(resposta);
        exibirLog(resposta, ui::clRed);
        exibirLog(QStringLiteral("Processando retorno..."), ui::clBlack);
        if (db.InTransaction()) db.Commit();
        TRetornoManager r = consultarMDFe(chave, id_mdfe);
        if (r.situacao == QLatin1String("E")) setarSituacaoMDFeEncerrado(r);
        exibirResultadoDFe(QStringLiteral("MDFe"), r, QStringLiteral("CONTINGENCIA"));
    } catch (const data::Abort&) {
        if (db.InTransaction()) db.Rollback();
        throw;
    } catch (const std::exception& e) {
        ui::MessageDlg(QStringLiteral("Ocorreu um erro durante o Encerramento da MDFe.\rVerifique a mensagem destacada em "
                                      "vermelho no campo \"Progresso\" !"),
                       ui::MsgDlgType::Error, ui::mbOK);
        // The test is needed because the commit may already have ended the transaction when the
        // consultation fails.
        if (db.InTransaction()) db.Rollback();
        // Thrown on so that encerrarFacade restores the ticks and writes the red text the message
        // box points to.
        throw data::DataError(QString::fromUtf8(e.what()));
    }
}

}  // namespace edoc_manager
