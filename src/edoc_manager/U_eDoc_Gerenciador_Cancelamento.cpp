// The NF-e cancellation both managers share: the dialog's answers, the loop over the ticked
// notes (each through the form's own cancellation, or only booked for a company that prints
// its notes), the note read for its cancellation, the invoice packages' booking in the
// caller's transaction, the note authorised again when the cancellation failed, the error box
// of a failure, and the note marked cancelled with its protocol and XML in replication mode
// (switched off again in the block's exception part, which raises again).

#include "edoc_manager/U_eDoc_Gerenciador.h"

#include "framework/U_NORVA.h"

#include "platform/data/Database.h"
#include "platform/data/Errors.h"
#include "platform/ui/Dialogs.h"

namespace edoc_manager {

namespace {

// Books the cancellation of invoices and keeps each note's situation in step with the outcome. The
// dialog's answers are stored in members; the loop then sends each ticked note down the electronic
// or the printed path, and both reach the same booking routine, which reads those members.
// Q_cancelamento holds the note being handled and is reopened for the next one. The booking leaves
// the commit to its caller, whereas restoring or marking a note commits in its own block.
QString campo(data::DataSet& q, const char* nome) { return q.FieldByName(QString::fromLatin1(nome)).AsString(); }

// A missing setting counts as false. The printed-note path shows its error box only on false; the
// error is raised either way.
bool paisComAviso()
{
    const QVariant pais = U_NORVA::RetornaConfiguracao(QStringLiteral("CODIGO_PAIS_EMPRESA"));
    return !pais.isNull() && pais.toDouble() == 5860;
}

}  // namespace

// Called back by the dialog. The answers stay in members because the booking reads them again for
// each note, so one dialog serves the whole loop.
void TF_eDoc_Gerenciador::dadosCancelamento(const QString& justificativa, const QString& motivo, int reimprime,
                                       int id_recepcao_produto, int sequencial_pedido_destino, bool cancelamento_nota)
{
    justificativaCancelamento = justificativa;
    motivoCancelamento = motivo;
    reimprimeCancelamento = reimprime;
    recepcaoFisicaCancelamento = id_recepcao_produto;
    pedidoDestinoCancelamento = sequencial_pedido_destino;
    confirmouCancelamento = cancelamento_nota;
}

// Loads one note for the checks, the booking and the log. The outer joins keep a note that has no
// state or outgoing-note row; an unknown id leaves the query empty.
void TF_eDoc_Gerenciador::abrirCancelamento(double id_nota_fiscal)
{
    if (Q_cancelamento.SQL.Text().isEmpty()) {
        Q_cancelamento.DatabaseName = QStringLiteral("Data_Base");
        Q_cancelamento.SQL.Add("SELECT N.CHAVE_ACESSO, N.ID_NOTA_FISCAL, N.NUMERO_DOCUMENTO, N.SERIE, N.SITUACAO,");
        Q_cancelamento.SQL.Add("       N.JUSTIFICATIVA_CANCELAMENTO, N.DATA_EMISSAO,");
        // A note without a cancellation date gets the database's current time, so the booking has
        // a date to pass on.
        Q_cancelamento.SQL.Add("       NVL(N.DATA_CANCELAMENTO, SYSDATE) DATA_CANCELAMENTO_NFE, N.NUMERO_PROTOCOLO,");
        Q_cancelamento.SQL.Add("       ES.FUSO_HORARIO, N.ESPECIE, NS.ID_CUPOM");
        Q_cancelamento.SQL.Add("  FROM NORVA_NFE.NOTA_FISCAL N");
        Q_cancelamento.SQL.Add("  JOIN NORVA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = N.CODIGO_EMPRESA");
        Q_cancelamento.SQL.Add("  LEFT JOIN NORVA_MAT.ESTADO ES ON ES.UF = E.UF");
        Q_cancelamento.SQL.Add("  LEFT JOIN NORVA_MAT.NOTA_SAIDA NS ON NS.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL");
        Q_cancelamento.SQL.Add(" WHERE N.ID_NOTA_FISCAL = :id_nota_fiscal");
    }
    // Closed before binding, so that reopening runs the query for the new id and also picks up a
    // situation changed since the last read.
    Q_cancelamento.Close();
    Q_cancelamento.ParamByName(QStringLiteral("id_nota_fiscal")).SetAsFloat(id_nota_fiscal);
    Q_cancelamento.Open();
}

// The note must exist in situation A, must not be tied to an MDF-e, and the dialog must have been
// confirmed; the first two refusals show a warning, the last is silent. On true, Q_cancelamento
// stays open on the note, and the sending code takes the access key and the date from it.
bool TF_eDoc_Gerenciador::podeCancelarNFe(double id_nota_fiscal)
{
    abrirCancelamento(id_nota_fiscal);
    if (Q_cancelamento.IsEmpty() || Q_cancelamento.FieldByName(QStringLiteral("SITUACAO")).AsString() != QLatin1String("A")) {
        ui::MessageDlg(QStringLiteral("Atenção! Somente é permitido cancelar uma nota fiscal eletrônica na situação "
                                      "\"Autorizada\"!"),
                       ui::MsgDlgType::Warning, ui::mbOK);
        return false;
    }
    if (documentoEmMDFe(0, id_nota_fiscal)) {
        ui::MessageDlg(QStringLiteral("Atenção! A Nota Fiscal não poderá ser cancelada pois está ligada a um MDFe que está "
                                      "com a situação \"") +
                           Q_MDFeDocumentos.FieldByName(QStringLiteral("DESCRICAO_SITUACAO")).AsString() + QStringLiteral("\"!"),
                       ui::MsgDlgType::Warning, ui::mbOK);
        return false;
    }
    return confirmouCancelamento;
}

// The block commits on its own, so an open booking has to be rolled back before this call, or the
// commit would make it permanent. Only a note in P is put back; one already in C stays as it is.
void TF_eDoc_Gerenciador::restaurarAutorizada(double id)
{
    // The event did not cancel the note: it is authorised as before.
    data::Query q(QStringLiteral("Data_Base"));
    q.SQL.Add(" begin ");
    q.SQL.Add("   update norva_nfe.nota_fiscal set situacao = 'A' where id_nota_fiscal = :id_nota and situacao = 'P'; ");
    q.SQL.Add("   commit; ");
    q.SQL.Add(" end; ");
    q.ParamByName(QStringLiteral("id_nota")).SetAsFloat(id);
    q.ExecSQL();
}

// Runs the package's cancellation for one note without committing: the caller ends the
// transaction. Q_cancelamento must be open on the note, since the fallback justification comes
// from there. A database error is raised again as DataError with the translated text.
void TF_eDoc_Gerenciador::registrarCancelamentoNFe(int id_nota_fiscal, const QDateTime& data_cancelamento)
{
    // A blank or spaces-only answer gives way to the note's stored justification, or to a fixed
    // text if that is null. The member itself is changed, because the sending code reads it after
    // the booking.
    if (justificativaCancelamento.trimmed().isEmpty()) {
        const data::Field& f = Q_cancelamento.FieldByName(QStringLiteral("JUSTIFICATIVA_CANCELAMENTO"));
        justificativaCancelamento = f.IsNull() ? QStringLiteral("Erro na Digitação da Nota Fiscal") : f.AsString();
    }
    data::Query* selecao = &Q_NFeSelecionada;
    const bool porDocumento = dialogoCancelamento && dialogoCancelamento->vVariosDocumentosComLeitor;
    // Gives 0 when the selection is closed or past its end, which the tests below treat as no
    // answer. The row read is the current one, so the loop places the selection on the note first.
    const auto doDocumento = [&](const char* campo) {
        return selecao->Active() && !selecao->Eof() ? selecao->FieldByName(QString::fromLatin1(campo)).AsFloat() : 0.0;
    };
    const double recepcaoLinha = doDocumento("ID_RECEPCAO_PRODUTO");
    const double destinoLinha = doDocumento("SEQUENCIAL_PEDIDO_DESTINO");
    try {
        data::Query q(QStringLiteral("Data_Base"));
        for (const char* l : {"begin                                                   ",
                              "  NORVA.PKG_NORVA.SET_USUARIO(USER);                    ",
                              "  norva_nfe.pkg_nota_fiscal.cancelar_nfe(:id_nota_fiscal,",
                              ":reimprime_nota,                                        ",
                              ":justificativa,                                         ",
                              ":data_cancelamento,                                     ",
                              ":motivo_cancelamento,                                   ",
                              ":id_recepcao_fisica,                                    ",
                              ":sequencia_pedido_destino);                             ",
                              " end;                                                   "})
            q.SQL.Add(l);
        q.ParamByName(QStringLiteral("id_nota_fiscal")).SetAsInteger(id_nota_fiscal);
        q.ParamByName(QStringLiteral("reimprime_nota")).SetAsInteger(reimprimeCancelamento);
        q.ParamByName(QStringLiteral("justificativa")).SetAsString(justificativaCancelamento);
        q.ParamByName(QStringLiteral("data_cancelamento")).SetAsDateTime(data_cancelamento);
        q.ParamByName(QStringLiteral("motivo_cancelamento")).SetAsString(motivoCancelamento);
        data::Param& recepcao = q.ParamByName(QStringLiteral("id_recepcao_fisica"));
        // Null is sent when both the dialog and the row hold less than 1, as with 0 and 0. With
        // answers per document and 57 in the row, 57 is sent whatever the dialog holds.
        if (recepcaoFisicaCancelamento < 1 && recepcaoLinha < 1) recepcao.Clear();
        else recepcao.SetAsFloat(porDocumento ? recepcaoLinha : recepcaoFisicaCancelamento);
        data::Param& destino = q.ParamByName(QStringLiteral("sequencia_pedido_destino"));
        if (pedidoDestinoCancelamento < 1 && destinoLinha < 1) destino.Clear();
        else destino.SetAsFloat(porDocumento ? destinoLinha : pedidoDestinoCancelamento);
        q.ExecSQL();
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        throw data::DataError(U_NORVA::TraduzMensagemErro(QString::fromUtf8(e.what())));
    }
}

// Marks the note C with its protocol, date and XML. A caller that has already booked the note sets
// idCancelamentoRegistrado to its id beforehand; with 0 there, the booking is made here first. An
// empty XML does not stop the marking.
void TF_eDoc_Gerenciador::setarSituacaoNFeCancelada(const QString& protocoloCancelamento, const QString& dataCancelamento,
                                               const QString& xmlCancelamento, double id_nota_fiscal)
{
    // Read afresh: an earlier use may have left another note, or this one as it was.
    abrirCancelamento(id_nota_fiscal);
    // Booked once: the cancellation that sent the event has booked it already.
    if (idCancelamentoRegistrado != id_nota_fiscal)
        registrarCancelamentoNFe(int(id_nota_fiscal), Q_cancelamento.FieldByName(QStringLiteral("DATA_CANCELAMENTO_NFE")).AsDateTime());
    try {
        data::Query q(QStringLiteral("Data_Base"));
        // RAISE leaves before the commit that follows the inner block, so a failed update is not
        // committed here. The date has to arrive as text in the block's format, such as 05/03/2024
        // 14:30:00.
        for (const char* l : {"begin                                                                      ",
                              "  BEGIN                                                                    ",
                              "    norva.pkg_rpl.enable_replication_mode;                                 ",
                              "    UPDATE norva_nfe.nota_fiscal n                                         ",
                              "       SET n.xml_cancelamento = :xmlCancelamento                           ",
                              "          ,n.numero_protocolo_cancelamento = :numero_protocolo             ",
                              "          ,n.situacao = 'C'                                                ",
                              "          ,n.data_cancelamento = TO_DATE(:data_cancelamento,'dd/MM/YYYY HH24:MI:ss')",
                              "     WHERE n.id_nota_fiscal = :id_nota_fiscal;                             ",
                              "    norva.pkg_rpl.disable_replication_mode;                                ",
                              "  EXCEPTION WHEN OTHERS THEN                                               ",
                              "    norva.pkg_rpl.disable_replication_mode;                                ",
                              "    RAISE;                                                                 ",
                              "  END;                                                                     ",
                              "commit;                                                                    ",
                              "end;                                                                       "})
            q.SQL.Add(l);
        data::Param& x = q.ParamByName(QStringLiteral("xmlCancelamento"));
        x.SetAsString(xmlCancelamento);
        // Set after the value, so that the XML is bound as memo text and not as a plain string.
        x.DataType = data::FieldType::Memo;
        q.ParamByName(QStringLiteral("numero_protocolo")).SetAsString(protocoloCancelamento);
        q.ParamByName(QStringLiteral("data_cancelamento")).SetAsString(dataCancelamento);
        q.ParamByName(QStringLiteral("id_nota_fiscal")).SetAsFloat(id_nota_fiscal);
        q.ExecSQL();
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        throw data::DataError(QString::fromUtf8(e.what()));
    }
}


// Needs dialogoCancelamento set and confirmouCancelamento false on entry, so that closing the
// dialog without an answer stops at the test below. A note refused by a check is passed over, but
// an exception ends the loop: if the second of three notes fails, the first stays cancelled, the
// third is not tried, and the caller's handler restores the marks.
void TF_eDoc_Gerenciador::gerenciaCancelamento(data::Query& query)
{
    Q_ParametrosVendas.Close();
    Q_ParametrosVendas.ParamByName(QStringLiteral("CODIGO_EMPRESA"))
        .SetAsFloat(Q_Parametros.Active() ? Q_Parametros.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat() : vCodigoEmpresa);
    Q_ParametrosVendas.Open();
    dialogoCancelamento->MemoJustificativaCancelamento->clear();
    dialogoCancelamento->validaReimpressao(tipoNotaCancelamento);
    dialogoCancelamento->ShowModal();
    if (!confirmouCancelamento) return;
    // No parameter row counts as not using NF-e, which sends the notes down the printed path.
    const bool utilizaNfe = !Q_ParametrosVendas.IsEmpty() && Q_ParametrosVendas.FieldByName(QStringLiteral("UTILIZA_NFE")).AsInteger() != 0;
    // The ids are copied first because the Locate below moves the cursor of this same query, so
    // the loop cannot depend on its position.
    std::vector<double> ids;
    for (query.First(); !query.Eof(); query.Next()) ids.push_back(query.FieldByName(QStringLiteral("ID_NOTA_FISCAL")).AsFloat());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // The row of the note, for the per-document answers of the dialog.
        query.Locate(QStringLiteral("ID_NOTA_FISCAL"), {data::Value(ids[i])});
        if (!utilizaNfe) {
            cancelarNotaImpressa(ids[i]);
            continue;
        }
        cancelarNFe(ids[i]);
    }
    remarcarSelecionados(query);
}

// Books the cancellation with no request to the server. A failure is rolled back and raised again,
// which ends the caller's loop.
void TF_eDoc_Gerenciador::cancelarNotaImpressa(double id_nota_fiscal)
{
    abrirCancelamento(id_nota_fiscal);
    if (Q_cancelamento.IsEmpty() || campo(Q_cancelamento, "SITUACAO") != QLatin1String("A")) {
        ui::MessageDlg(QStringLiteral("Atenção! Somente é permitido cancelar uma nota fiscal eletrônica na situação "
                                      "\"Impressa\"!"),
                       ui::MsgDlgType::Warning, ui::mbOK);
        return;
    }
    if (!confirmouCancelamento) return;
    data::Database& db = *Q_cancelamento.database();
    try {
        // Joins a transaction that is already open; the commit below then ends that one too, with
        // whatever else it held.
        if (!db.InTransaction()) db.StartTransaction();
        registrarCancelamentoNFe(int(id_nota_fiscal), Q_cancelamento.FieldByName(QStringLiteral("DATA_CANCELAMENTO_NFE")).AsDateTime());
        db.Commit();
        exibirLog(QStringLiteral("Nota: ") + campo(Q_cancelamento, "NUMERO_DOCUMENTO") +
                      (reimprimeCancelamento == 1 ? QStringLiteral(" : formulário cancelado") : QStringLiteral(" : cancelada")),
                  ui::clGreen);
    } catch (const data::Abort&) {
        if (db.InTransaction()) db.Rollback();
        throw;
    } catch (const std::exception& e) {
        const QString texto = QString::fromUtf8(e.what());
        if (!paisComAviso())
            ui::MessageDlg(QStringLiteral("Ocorreu um erro durante o cancelamento da Nota.\rVerifique a mensagem destacada em "
                                          "vermelho no campo \"\"Progresso\"\" !"),
                           ui::MsgDlgType::Error, ui::mbOK);
        if (db.InTransaction()) db.Rollback();
        throw data::DataError(texto);
    }
}


// Does not return normally: it shows a box and then raises, which also ends the loop over the
// notes. The sending code rolls back before calling, so its transaction is not held open while the
// box waits for the user.
void TF_eDoc_Gerenciador::falhaCancelamentoNFe(const QString& texto)
{
    if (!Q_ParametrosVendas.Active()) {
        Q_ParametrosVendas.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(vCodigoEmpresa);
        Q_ParametrosVendas.Open();
    }
    const bool utilizaNfe = !Q_ParametrosVendas.IsEmpty() &&
                            Q_ParametrosVendas.FieldByName(QStringLiteral("UTILIZA_NFE")).AsInteger() != 0;
    // With NF-e in use the box points to the progress log, where the form's handler writes the
    // raised text; otherwise the box carries the error text itself.
    ui::MessageDlg(utilizaNfe ? QStringLiteral("Ocorreu um erro durante o cancelamento da NFe.\rVerifique a mensagem "
                                               "destacada em vermelho no campo \"Progresso\" !")
                              : QStringLiteral("Ocorreu um erro durante o cancelamento da NFe.\rSegue abaixo o erro "
                                               "retornado.\r") + texto,
                   ui::MsgDlgType::Error, ui::mbOK);
    throw data::DataError(texto);
}

}  // namespace edoc_manager
