// "Cancela" on the CT-e tab: the checks of the ticked CT-e, the cancellation dialog's
// justification, and each authorised CT-e booked in the CT-e package and cancelled through the
// CT-e component's event 110111. The booking and the authority's answer are committed
// together: a refusal or a failure rolls the booking back and leaves the CT-e in processing,
// from where Resolve reads its real situation.

#include "edoc_manager/U_eDoc_Nativo.h"

#include "framework/U_NORVA.h"

#include "platform/data/Database.h"
#include "platform/data/Errors.h"
#include "platform/files/PastaTrabalho.h"
#include "platform/ui/Dialogs.h"

#include <QDir>

#include <functional>
#include <memory>

namespace edoc_manager {

namespace {

// Shows a text with an OK button and returns normally, so the caller has to stop the flow itself:
// the selection check throws Abort after it, the checks in cancelarCTe return.
void aviso(const QString& texto) { ui::MessageDlg(texto, ui::MsgDlgType::Warning, ui::mbOK); }

}  // namespace

// Walks the whole selection before judging it, so that one message can name all the CT-e that
// stand in the way. With rows 101 (A), 102 (P) and 103 (C) the refusal lists "102,103". A refusal
// ends in Abort; a normal return means at least one row, with all rows in situation A. The query
// is left at its end, so gerenciaCancelamentoCTe starts again with First.
void TF_eDoc_Nativo::verificaSelecaoCancelamentoCTe(data::DataSet& query)
{
    int linhas = 0;
    bool scan = false;
    QStringList recusadas;
    for (query.First(); !query.Eof(); query.Next()) {
        ++linhas;
        if (query.FieldByName(QStringLiteral("SITUACAO")).AsString().trimmed() != QLatin1String("A"))
            recusadas << query.FieldByName(QStringLiteral("NUMERO_DOCUMENTO")).AsString();
        if (query.FieldByName(QStringLiteral("FORMA_EMISSAO")).AsInteger() == 3) scan = true;
    }
    const auto recusa = [](const QString& texto) {
        aviso(texto);
        throw data::Abort();
    };
    // An empty selection has no refused rows either, so it passes this test and gets its own
    // message from the next one.
    if (!recusadas.isEmpty())
        recusa(QStringLiteral("Não é permitido o cancelamento da(s) CTe(s) ") + recusadas.join(QLatin1Char(',')) +
               QStringLiteral(" pois somente é permitido o cancelamento de CTe Autorizadas! "));
    if (linhas == 0) recusa(QStringLiteral("Atenção! Selecione uma CTe para prosseguir! "));
    // One row of emission form 3 is enough to demand that the selector stands on code 3 as well.
    if (scan && obterFormaEmissao().codigo != 3)
        recusa(QStringLiteral("Atenção! Para prosseguir altere o modo de emissão para SCAN, pois existe CTe selecionada "
                              "transmitida em Contigência SCAN "));
}

// No CT-e is touched before the checks and the question have passed. Abort goes on to the caller
// without a message, while another standard exception becomes a red progress line here and ends
// the method before the insurer step.
void TF_eDoc_Nativo::cancelarCTeSelecionados()
{
    data::Query& selecionados = *selecionarCTe();
    verificaSelecaoCancelamentoCTe(selecionados);
    if (ui::MessageDlg(QStringLiteral("Deseja realmente Cancelar esta(s) CTe(s)?"), ui::MsgDlgType::Confirmation,
                       ui::mbYesNo) != ui::mrYes)
        return;
    try {
        // The company comes from the active tab's dataset, with vCodigoEmpresa standing in when no
        // dataset is active. The parameters are opened before the dialog is created because the
        // dialog receives the query.
        data::Query* ativo = obterDatasetAtivo();
        Q_ParametrosVendas.Close();
        Q_ParametrosVendas.ParamByName(QStringLiteral("CODIGO_EMPRESA"))
            .SetAsFloat(ativo ? ativo->FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat() : vCodigoEmpresa);
        Q_ParametrosVendas.Open();
        // A CT-e carries no boxes read by the reader: the dialog asks for the justification only.
        auto* dialogo = ui::CreateForm<edoc_control::TF_eDocNFeCancelamento>(
            this, nullptr, &Q_ParametrosVendas, false, [this](edoc_control::TF_eDocNFeCancelamento& d) { InformacoesDoCancelamento(d); });
        dialogoCancelamento = dialogo;
        // The deleter runs on leaving the try block by any path, before a handler starts, so
        // dialogoCancelamento is already null there. The member is cleared before Free so that it
        // does not point at a freed form.
        const std::unique_ptr<edoc_control::TF_eDocNFeCancelamento, std::function<void(edoc_control::TF_eDocNFeCancelamento*)>>
            libera(dialogo, [this](edoc_control::TF_eDocNFeCancelamento* d) {
                dialogoCancelamento = nullptr;
                d->Free();
            });
        RichProgresso->Clear();
        // Both members outlive the dialog. Without the reset, the confirmation or justification of
        // an earlier run could pass for the answer to this one.
        justificativaCancelamento.clear();
        confirmouCancelamento = false;
        habilitarBotoes(false, false);
        gerenciaCancelamentoCTe(selecionados);
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        reselecionarCTe(*selecionarCTe());
        exibirLog(QString::fromUtf8(e.what()), ui::clRed);
        return;
    }
    // The endorsements of the cancelled CT-e are cancelled at the insurer.
    averbarSeguroCTe(selecionados);
}

// Needs dialogoCancelamento set by cancelarCTeSelecionados. ShowModal's result is not used: the
// answer is read from confirmouCancelamento, and without it no CT-e is changed.
void TF_eDoc_Nativo::gerenciaCancelamentoCTe(data::Query& query)
{
    dialogoCancelamento->MemoJustificativaCancelamento->clear();
    dialogoCancelamento->validaReimpressao(tipoNotaCancelamento);
    dialogoCancelamento->ShowModal();
    if (!confirmouCancelamento) return;
    // The ids are copied first, so the loop below does not depend on the cursor of the selection
    // while the CT-e change situation.
    std::vector<int> ids;
    for (query.First(); !query.Eof(); query.Next()) ids.push_back(query.FieldByName(QStringLiteral("ID_CTE")).AsInteger());
    // A CT-e stopped by a check returns normally and the next one follows; an exception ends the
    // loop. With ids 10, 11 and 12 and a refusal of 11, 10 stays cancelled, 11 stays in processing
    // and 12 is not reached.
    for (int id : ids) cancelarCTe(id);
    reselecionarCTe(query);
}

void TF_eDoc_Nativo::abrirCancelamentoCTe(int id_cte)
{
    // The statement is built on the first call and kept; later calls change the parameter and
    // reopen. The query stays open afterwards, because cancelarCTe and registrarCancelamentoCTe
    // read its current row.
    if (Q_CancelamentoCTe.SQL.Text().isEmpty()) {
        Q_CancelamentoCTe.DatabaseName = QStringLiteral("Data_Base");
        Q_CancelamentoCTe.SQL.Add("SELECT C.ID_CTE, C.JUSTIFICATIVA_CANCELAMENTO, C.DATA_CANCELAMENTO, C.SITUACAO, C.CHAVE_ACESSO,");
        // A CT-e with no cancellation date yet gets the database's current time, so the booking
        // has a date to pass on.
        Q_CancelamentoCTe.SQL.Add("       C.NUMERO_DOCUMENTO, E.CGC CNPJ, NVL(C.DATA_CANCELAMENTO, SYSDATE) DATA_CANCELAMENTO_CTE,");
        Q_CancelamentoCTe.SQL.Add("       ES.FUSO_HORARIO FUSO, C.NUMERO_PROTOCOLO PROTOCOLO");
        Q_CancelamentoCTe.SQL.Add("  FROM NORVA_FIS.CTE C");
        Q_CancelamentoCTe.SQL.Add("  JOIN NORVA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = C.CODIGO_EMPRESA");
        // The outer join keeps the CT-e when its state has no row in ESTADO; FUSO is then null,
        // whereas an inner join would make the CT-e look missing.
        Q_CancelamentoCTe.SQL.Add("  LEFT JOIN NORVA_MAT.ESTADO ES ON ES.UF = E.UF");
        Q_CancelamentoCTe.SQL.Add(" WHERE C.ID_CTE = :id_cte");
    }
    Q_CancelamentoCTe.Close();
    Q_CancelamentoCTe.ParamByName(QStringLiteral("id_cte")).SetAsInteger(id_cte);
    Q_CancelamentoCTe.Open();
}

bool TF_eDoc_Nativo::documentoEmitidoForaSistema(int id_cte)
{
    data::Query q(QStringLiteral("Data_Base"));
    q.SQL.Add("SELECT NVL(C.DOCUMENTO_EMITIDO_FORA_SISTEMA, 0) FORA FROM NORVA_FIS.CTE C WHERE C.ID_CTE = :id_cte");
    q.ParamByName(QStringLiteral("id_cte")).SetAsInteger(id_cte);
    q.Open();
    // A CT-e that is not found, or whose flag is null, counts as issued by the system and so goes
    // to the authority.
    return !q.IsEmpty() && q.FieldByName(QStringLiteral("FORA")).AsInteger() != 0;
}

// Cancels one CT-e in its own transaction. The preliminary checks warn and return before anything
// is written; later failures roll back what is still open and throw, which stops the batch.
void TF_eDoc_Nativo::cancelarCTe(int id_cte)
{
    abrirCancelamentoCTe(id_cte);
    const auto campo = [this](const char* nome) -> data::Field& {
        return Q_CancelamentoCTe.FieldByName(QString::fromLatin1(nome));
    };
    // The situation is read again here because it may have changed since the selection was
    // checked, for instance while the dialog was open.
    if (Q_CancelamentoCTe.IsEmpty() || campo("SITUACAO").AsString() != QLatin1String("A")) {
        aviso(QStringLiteral("Atenção! Somente é permitido cancelar uma CTe na situação \"Autorizada\"!"));
        return;
    }
    if (documentoEmMDFe(id_cte, 0)) {
        aviso(QStringLiteral("Atenção! O CTe não poderá ser cancelado pois está ligado a um MDFe que está com a situação \"") +
              Q_MDFeDocumentos.FieldByName(QStringLiteral("DESCRICAO_SITUACAO")).AsString() + QStringLiteral("\"!"));
        return;
    }
    {
        data::Query q(QStringLiteral("Data_Base"));
        // COUNT gives a row even when no title is linked, so QTD can be read without an emptiness
        // test. One title with a received amount above zero blocks the cancellation.
        q.SQL.Add("SELECT COUNT(*) QTD FROM NORVA_FIS.CTE_TITULO_RECEBER CT");
        q.SQL.Add(" WHERE CT.ID_CTE = :id_cte");
        q.SQL.Add("   AND NORVA_FIN.PKG_TITULO_RECEBER.VALOR_RECEBIDO_TODOS(CT.SEQUENCIAL_TITULO_RECEBER) > 0");
        q.ParamByName(QStringLiteral("id_cte")).SetAsInteger(id_cte);
        q.Open();
        if (q.FieldByName(QStringLiteral("QTD")).AsInteger() > 0) {
            aviso(QStringLiteral("Atenção! O CTe não poderá ser cancelado pois existe titulo receber baixado. Por favor cancele "
                                 "a baixa do Titulo se quiser continuar o Cancelamento!\""));
            return;
        }
    }
    // This comes before the transaction is started: moved inside it, a rollback would also undo
    // the processing mark.
    setarSituacaoCTeProcessamento(id_cte);
    const QString chave = campo("CHAVE_ACESSO").AsString();
    const QString protocolo = campo("PROTOCOLO").AsString();
    const QString fuso = edoc_control::fusoHorario(campo("FUSO").AsString());
    data::Database& db = *Q_CancelamentoCTe.database();
    exibirLog(QStringLiteral("Configurando Cancelamento..."), ui::clBlack);
    try {
        // A transaction already open is joined instead of nested, and the commit or rollback below
        // then ends that one.
        if (!db.InTransaction()) db.StartTransaction();
        registrarCancelamentoCTe(id_cte, campo("DATA_CANCELAMENTO_CTE").AsDateTime());
        // Issued outside the system: the authority is not asked, the booking is the cancellation.
        if (documentoEmitidoForaSistema(id_cte)) {
            db.Commit();
            return;
        }
        exibirLog(QStringLiteral("Carregando dados Cancelamento..."), ui::clBlack);
        exibirLog(QStringLiteral("Recebendo Retorno..."), ui::clBlack);
        const QString dataEvento = edoc_control::FormataDataHoraEvento(U_NORVA::RetornaDataServidor(), fuso);
        // registrarCancelamentoCTe has to run first: it fills a blank justificativaCancelamento,
        // and the event must carry the same text that is later stored.
        const QString resposta =
            spdCTe().CancelarCTEvento(chave, protocolo, QStringLiteral("1"), dataEvento, justificativaCancelamento);
        edoc_control::TRetornoManager r = edoc_control::LeRetornoCancelamento(resposta);
        // The CT-e's reply is one infEvento: its code and motive come in the situation fields.
        if (r.codigoRetorno.isEmpty()) r.codigoRetorno = r.situacao;
        if (r.descricaoRetorno.isEmpty()) r.descricaoRetorno = r.descricaoSituacao;
        QString resultado;
        // A refusal leaves this call as an exception, so the commit below is reached with an
        // accepted code and the protocol already written.
        validaRetornoCancelamentoCTe(r.protocoloCancelamento, r.codigoRetorno, resultado, r.dataCancelamento, id_cte,
                                     justificativaCancelamento, r.descricaoRetorno);
        // From here the cancellation stands. A failure in reading the file or in the last call
        // still reaches the handlers, but no longer undoes it.
        db.Commit();
        // The signed event with its registration, as the component filed it; else the reply.
        QString xml = r.XML ? r.XML->join(QStringLiteral("\r\n")) : QString();
        if (const auto proc = platform::files::LeArquivo(
                QDir(spdCTe().DiretorioXmlTomadorServico()).filePath(chave + QStringLiteral("-caneve.xml"))))
            xml = QString::fromUtf8(*proc);
        setarSituacaoCTeCancelado(chave, QStringLiteral("N"), r.dataCancelamento, xml, id_cte);
    } catch (const data::Abort&) {
        if (db.InTransaction()) db.Rollback();
        throw;
    } catch (const std::exception& e) {
        // The exception may have come after the commit, when there is nothing left to roll back.
        if (db.InTransaction()) db.Rollback();
        ui::MessageDlg(QStringLiteral("Ocorreu um erro durante o cancelamento da CTe.\rVerifique a mensagem destacada em "
                                      "vermelho no campo \"Progresso\" !"),
                       ui::MsgDlgType::Error, ui::mbOK);
        // The dialog points to the progress field; the text itself gets there through this
        // exception, which cancelarCTeSelecionados logs in red.
        throw data::DataError(QString::fromUtf8(e.what()));
    }
}

void TF_eDoc_Nativo::registrarCancelamentoCTe(int id_cte, const QDateTime& data_cancelamento)
{
    // A blank justification is replaced by the one stored with the CT-e, or by a fixed text when
    // that is null. The result goes into the member, since the event and the final UPDATE read it
    // from there.
    if (justificativaCancelamento.trimmed().isEmpty()) {
        const data::Field& f = Q_CancelamentoCTe.FieldByName(QStringLiteral("JUSTIFICATIVA_CANCELAMENTO"));
        justificativaCancelamento = f.IsNull() ? QStringLiteral("Erro na Digitação da Nota Fiscal") : f.AsString();
    }
    try {
        // The block does not commit. It uses the same database name as Q_CancelamentoCTe, so the
        // booking belongs to the transaction cancelarCTe opened.
        data::Query q(QStringLiteral("Data_Base"));
        q.SQL.Add("begin");
        q.SQL.Add("  NORVA.PKG_NORVA.SET_USUARIO(USER);");
        q.SQL.Add("  norva_fis.pkg_cte.cancelar_cte(:id_cte, :data_cancelamento, 'C');");
        q.SQL.Add("end;");
        q.ParamByName(QStringLiteral("id_cte")).SetAsInteger(id_cte);
        // The date travels as text with a 24-hour clock: 5 March at 14:07:09 ends in "14:07:09",
        // not "02:07:09".
        q.ParamByName(QStringLiteral("data_cancelamento"))
            .SetAsString(data_cancelamento.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")));
        q.ExecSQL();
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        throw data::DataError(QString::fromUtf8(e.what()));
    }
}

void TF_eDoc_Nativo::validaRetornoCancelamentoCTe(const QString& p_numero_protocolo, const QString& p_codigo_retorno_sefaz,
                                                  QString& resultado, const QString& pDataCancelamento, int id_cte,
                                                  const QString& p_justificativa_cancelamento,
                                                  const QString& p_mensagem_cancelamento)
{
    resultado = p_codigo_retorno_sefaz;
    // Codes 101 and 135 are accepted; another code, or an empty one, throws the authority's
    // message before the UPDATE, and that message becomes the red line the user reads.
    if (p_codigo_retorno_sefaz != QLatin1String("101") && p_codigo_retorno_sefaz != QLatin1String("135"))
        throw data::DataError(p_mensagem_cancelamento);
    // Replaces the booked date with the one from the reply, which must be text in the mask below;
    // an empty text is NULL in Oracle. The caller commits.
    data::Query q(QStringLiteral("Data_Base"));
    q.SQL.Add("UPDATE NORVA_FIS.CTE");
    q.SQL.Add("   SET NUMERO_PROTOCOLO_CANCELAMENTO = :numero_protocolo,");
    q.SQL.Add("       JUSTIFICATIVA_CANCELAMENTO = :justificativa,");
    q.SQL.Add("       USUARIO_CANCELAMENTO = TRIM(USER),");
    q.SQL.Add("       DATA_CANCELAMENTO = TO_DATE(:data_cancelamento, 'dd/MM/YYYY HH24:MI:ss'),");
    q.SQL.Add("       SITUACAO = 'C'");
    q.SQL.Add(" WHERE ID_CTE = :id_cte");
    q.ParamByName(QStringLiteral("numero_protocolo")).SetAsString(p_numero_protocolo);
    q.ParamByName(QStringLiteral("justificativa")).SetAsString(p_justificativa_cancelamento);
    q.ParamByName(QStringLiteral("data_cancelamento")).SetAsString(pDataCancelamento);
    q.ParamByName(QStringLiteral("id_cte")).SetAsInteger(id_cte);
    q.ExecSQL();
    exibirLog(QString(), ui::clGreen);
    exibirLog(p_mensagem_cancelamento, ui::clGreen);
}

}  // namespace edoc_manager
