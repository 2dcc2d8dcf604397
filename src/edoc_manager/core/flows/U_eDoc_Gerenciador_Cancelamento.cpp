// The NF-e cancellation both managers share: the dialog's answers, the loop over the ticked
// notes (each through the form's own cancellation, or only booked for a company that prints
// its notes), the note read for its cancellation, the invoice packages' booking in the
// caller's transaction, the note authorised again when the cancellation failed, the error box
// of a failure, and the note marked cancelled with its protocol and XML in replication mode
// (switched off again in the block's exception part, which raises again).

#include "U_eDoc_Gerenciador.h"

#include <QRegularExpression>

#include "framework/U_NORVA.h"

#include "platform/data/Database.h"
#include "platform/data/Errors.h"
#include "platform/ui/Dialogs.h"

namespace edoc_manager {

namespace {

// Text of a column in the row the dataset stands on. cancelarNFe and cancelarCTe declare lambdas
// of the same name that hide this one and read from their own cancellation query, so check the
// scope before moving a call.
QString campo(data::DataSet& q, const char* nome) { return q.FieldByName(QString::fromLatin1(nome)).AsString(); }

void aviso(const QString& texto) { ui::MessageDlg(texto, ui::MsgDlgType::Warning, ui::mbOK); }

// The setting is compared as a number, so it matches whether it is kept as text or as a number. A
// null setting gives false, and cancelarNotaImpressa then shows its error box; only 5860 keeps the
// box away.
bool paisComAviso()
{
    const QVariant pais = U_NORVA::RetornaConfiguracao(QStringLiteral("CODIGO_PAIS_EMPRESA"));
    return !pais.isNull() && pais.toDouble() == 5860;
}

}  // namespace

// The answers are kept in members because one set of them serves the whole loop in
// gerenciaCancelamento. confirmouCancelamento is the gate: podeCancelarNFe returns it as its last
// word and cancelarNotaImpressa tests it before booking.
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

// Leaves Q_cancelamento open on the given note, and the methods that follow read their values from
// that row. The SQL is built on the first call only; later calls just close, bind the new id and
// reopen, so each call reads the note afresh.
void TF_eDoc_Gerenciador::abrirCancelamento(double id_nota_fiscal)
{
    if (Q_cancelamento.SQL.Text().isEmpty()) {
        Q_cancelamento.DatabaseName = QStringLiteral("Data_Base");
        Q_cancelamento.SQL.Add("SELECT N.CHAVE_ACESSO, N.ID_NOTA_FISCAL, N.NUMERO_DOCUMENTO, N.SERIE, N.SITUACAO,");
        Q_cancelamento.SQL.Add("       N.JUSTIFICATIVA_CANCELAMENTO, N.DATA_EMISSAO,");
        // A note that has no cancellation date yet gets the database's current time, and this is
        // the date the booking receives. A date already stored is kept, so booking such a note
        // again does not move it.
        Q_cancelamento.SQL.Add("       NVL(N.DATA_CANCELAMENTO, SYSDATE) DATA_CANCELAMENTO_NFE, N.NUMERO_PROTOCOLO,");
        Q_cancelamento.SQL.Add("       ES.FUSO_HORARIO, N.ESPECIE, NS.ID_CUPOM");
        Q_cancelamento.SQL.Add("  FROM NORVA_NFE.NOTA_FISCAL N");
        Q_cancelamento.SQL.Add("  JOIN NORVA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = N.CODIGO_EMPRESA");
        // Left joins, so a company without a matching state or a note without a NOTA_SAIDA row is
        // still found. With inner joins the result would be empty and podeCancelarNFe would refuse
        // the note as not authorised.
        Q_cancelamento.SQL.Add("  LEFT JOIN NORVA_MAT.ESTADO ES ON ES.UF = E.UF");
        Q_cancelamento.SQL.Add("  LEFT JOIN NORVA_MAT.NOTA_SAIDA NS ON NS.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL");
        Q_cancelamento.SQL.Add(" WHERE N.ID_NOTA_FISCAL = :id_nota_fiscal");
    }
    Q_cancelamento.Close();
    Q_cancelamento.ParamByName(QStringLiteral("id_nota_fiscal")).SetAsFloat(id_nota_fiscal);
    Q_cancelamento.Open();
}

// Besides answering, this opens Q_cancelamento on the note, and cancelarNFe reads the key,
// protocol and dates from it right afterwards. A note in the wrong status or tied to a manifest is
// refused with a warning; an unconfirmed dialog gives false without any message.
bool TF_eDoc_Gerenciador::podeCancelarNFe(double id_nota_fiscal)
{
    abrirCancelamento(id_nota_fiscal);
    // Emptiness is tested before the field is read, and a note that is not found gets the same
    // message as one in another status.
    if (Q_cancelamento.IsEmpty() || Q_cancelamento.FieldByName(QStringLiteral("SITUACAO")).AsString() != QLatin1String("A")) {
        ui::MessageDlg(QStringLiteral("Atenção! Somente é permitido cancelar uma nota fiscal eletrônica na situação "
                                      "\"Autorizada\"!"),
                       ui::MsgDlgType::Warning, ui::mbOK);
        return false;
    }
    // The arguments are the CT-e id and the note id, with 0 for the one that does not apply;
    // podeCancelarCTe passes them the other way round. The message takes the manifest's status
    // from Q_MDFeDocumentos, so nothing may reposition that query between the test and the text.
    if (documentoEmMDFe(0, id_nota_fiscal)) {
        ui::MessageDlg(QStringLiteral("Atenção! A Nota Fiscal não poderá ser cancelada pois está ligada a um MDFe que está "
                                      "com a situação \"") +
                           Q_MDFeDocumentos.FieldByName(QStringLiteral("DESCRICAO_SITUACAO")).AsString() + QStringLiteral("\"!"),
                       ui::MsgDlgType::Warning, ui::mbOK);
        return false;
    }
    return confirmouCancelamento;
}

// The order matters: the pending booking is rolled back first, because restaurarAutorizada ends in
// a commit and could otherwise make that booking permanent. The status goes back to authorised
// only when both flags are false, that is, when the note is known not to be cancelled.
void TF_eDoc_Gerenciador::desfazCancelamentoNFe(data::Database& db, double id_nota_fiscal, bool cancelada, bool desconhecido)
{
    idCancelamentoRegistrado = 0;
    if (db.InTransaction()) db.Rollback();
    if (!cancelada && !desconhecido) restaurarAutorizada(id_nota_fiscal);
}

// The cancellation is booked before the event is sent and waits in the open transaction: a refusal
// rolls it back, an acceptance commits it together with the mark. The flags cancelada and
// desconhecido steer every failure: with both false the note returns to 'A', with either one true
// its status is left alone.
void TF_eDoc_Gerenciador::cancelarNFe(double id_nota_fiscal)
{
    // An NFS-e is the document server's, whichever form is open.
    if (abaNFSeAtiva()) {
        cancelarNFSe(id_nota_fiscal);
        return;
    }
    if (!podeCancelarNFe(id_nota_fiscal)) return;
    const bool cupom = cancelaCupomNFCe();
    const auto campo = [&](const char* nome) { return Q_cancelamento.FieldByName(QString::fromLatin1(nome)).AsString(); };
    TPedidoCancelamentoNFe pedido;
    pedido.id = int(id_nota_fiscal);
    pedido.chave = campo("CHAVE_ACESSO");
    pedido.protocolo = campo("NUMERO_PROTOCOLO");
    pedido.fuso = edoc_control::fusoHorario(campo("FUSO_HORARIO"));
    pedido.cupom = cupom;
    const QString numero = campo("NUMERO_DOCUMENTO");
    // Others see the note in processing while the authority answers (a consumer note stays
    // as it is: its coupon's booking waits in the transaction).
    if (!cupom) setarNFeEmProcessamento(id_nota_fiscal);
    data::Database& db = *Q_cancelamento.database();
    bool cancelada = false;
    // Sent and not answered, or answered and not confirmed: the note may be cancelled already.
    bool desconhecido = false;
    try {
        exibirLog(QStringLiteral("Configurando Cancelamento..."), ui::clBlack);
        // A transaction already open is joined, not nested. The step into processing was taken
        // before this point, so the way back to authorised is a statement of its own in
        // restaurarAutorizada and does not rely on the rollback.
        if (!db.InTransaction()) db.StartTransaction();
        exibirLog(QStringLiteral("Carregando dados Cancelamento..."), ui::clBlack);
        exibirLog(QStringLiteral("Recebendo Retorno..."), ui::clBlack);
        const QDateTime agora = U_NORVA::RetornaDataServidor();
        pedido.dataEvento = edoc_control::FormataDataHoraEvento(agora, QString());
        // Booking comes before sending so that a booking the database rejects stops everything
        // early. desconhecido is still false here, so the handler rolls back and the note returns
        // to authorised without the authority having been asked.
        if (cupom) {
            registrarCancelamentoCupom(agora.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")), justificativaCancelamento,
                                       U_NORVA::RetornaUsuario(), Q_cancelamento.FieldByName(QStringLiteral("ID_CUPOM")).AsFloat());
        } else {
            registrarCancelamentoNFe(int(id_nota_fiscal), Q_cancelamento.FieldByName(QStringLiteral("DATA_CANCELAMENTO_NFE")).AsDateTime());
        }
        // The booking may replace a blank justification: the authority gets the one booked.
        pedido.justificativa = justificativaCancelamento;
        // Set before the call and not after it: if the request itself throws, the handler finds
        // true here and leaves the note in processing. Setting it afterwards would return a
        // possibly cancelled note to authorised.
        desconhecido = true;
        const TCancelamentoDocumento c = transporte().cancelarNFe(pedido);
        // Falhou gives false and Indefinida gives true, and both throw below to share the
        // rollback, the red log line and the error box. After Falhou the note goes back to 'A';
        // after Indefinida it keeps its status and the log adds the pending message.
        desconhecido = c.estado == TCancelamentoDocumento::Estado::Indefinida;
        switch (c.estado) {
        case TCancelamentoDocumento::Estado::Falhou:
        case TCancelamentoDocumento::Estado::Indefinida: throw data::DataError(c.mensagem);
        case TCancelamentoDocumento::Estado::Cancelada:
            // The booking lands with the mark, in its commit: booked and left in processing,
            // the note would be booked again by the resolve. Until then a failure leaves it
            // in processing for the resolve, never authorised.
            desconhecido = !cupom;
            // A consumer note's booking in the invoice packages is made when it is marked.
            idCancelamentoRegistrado = cupom ? 0 : id_nota_fiscal;
            // The block run by this call ends with its own commit, which takes the waiting booking
            // with it. The Commit after it therefore runs only if the connection still reports an
            // open transaction.
            setarSituacaoNFeCancelada(c.protocolo, c.data, c.xml, id_nota_fiscal);
            if (db.InTransaction()) db.Commit();
            idCancelamentoRegistrado = 0;
            desconhecido = false;
            cancelada = true;
            // Comes after cancelada is set. If this step throws, the error is logged and shown,
            // but the note is not put back to authorised, since its cancellation is already
            // committed.
            cancelarFaturamentoSupplierPay(id_nota_fiscal);
            exibirLog(QStringLiteral(" "), ui::clGreen);
            exibirLog(QStringLiteral("NFe: ") + numero + QStringLiteral(" : ") + c.mensagem, ui::clGreen);
            break;
        case TCancelamentoDocumento::Estado::Recusada:
            // A refusal is red: the note is still authorised.
            db.Rollback();
            exibirLog(QStringLiteral(" "), ui::clRed);
            exibirLog(QStringLiteral("NFe: ") + numero + QStringLiteral(" : Código ") + c.codigo + QStringLiteral("  ") + c.mensagem,
                      ui::clRed);
            break;
        }
    } catch (const data::Abort&) {
        // An Abort is undone like any other failure but travels on without a log line or an error
        // box.
        desfazCancelamentoNFe(db, id_nota_fiscal, cancelada, desconhecido);
        throw;
    } catch (const std::exception& e) {
        desfazCancelamentoNFe(db, id_nota_fiscal, cancelada, desconhecido);
        const QString texto = QString::fromUtf8(e.what());
        exibirLog(texto, ui::clRed);
        if (desconhecido) exibirLog(QString::fromUtf8(MsgCancelamentoPendente), ui::clRed);
        falhaCancelamentoNFe(texto);
    }
    // Not reached after an exception, since falhaCancelamentoNFe always throws. For an accepted
    // cancellation cancelada is true and nothing happens, so this serves the refused note.
    if (!cancelada && !desconhecido) restaurarAutorizada(id_nota_fiscal);
}

void TF_eDoc_Gerenciador::restaurarAutorizada(double id)
{
    // The event did not cancel the note: it is authorised as before.
    data::Query q(QStringLiteral("Data_Base"));
    q.SQL.Add(" begin ");
    // The test on 'P' makes the call harmless for a note that is not in processing. A consumer
    // note, for instance, was never moved from 'A', so no row matches, and a note meanwhile marked
    // 'C' is not brought back.
    q.SQL.Add("   update norva_nfe.nota_fiscal set situacao = 'A' where id_nota_fiscal = :id_nota and situacao = 'P'; ");
    // Commits on its own, so a booking that must not survive has to be rolled back before this
    // method is called.
    q.SQL.Add("   commit; ");
    q.SQL.Add(" end; ");
    q.ParamByName(QStringLiteral("id_nota")).SetAsFloat(id);
    q.ExecSQL();
}

// Needs Q_cancelamento open on the same note, because the stored justification is read from it.
// Nothing is committed here: the caller decides whether the booking stays, which lets cancelarNFe
// take it back after a refusal.
void TF_eDoc_Gerenciador::registrarCancelamentoNFe(int id_nota_fiscal, const QDateTime& data_cancelamento)
{
    if (justificativaCancelamento.trimmed().isEmpty()) {
        // A blank answer, spaces included, falls back to the justification stored with the note,
        // and to the fixed text when that is null. The choice is written back to the member
        // because cancelarNFe sends the authority the same text that was booked.
        const data::Field& f = Q_cancelamento.FieldByName(QStringLiteral("JUSTIFICATIVA_CANCELAMENTO"));
        justificativaCancelamento = f.IsNull() ? QStringLiteral("Erro na Digitação da Nota Fiscal") : f.AsString();
    }
    data::Query* selecao = &Q_NFeSelecionada;
    // In this mode the receipt and destination order come from the note's own row and not from the
    // dialog's single answer. The pointer is tested first, so without a dialog the stored answers
    // are used.
    const bool porDocumento = dialogoCancelamento && dialogoCancelamento->vVariosDocumentosComLeitor;
    // A closed selection or one standing at its end gives 0, which the tests below treat as no
    // value, so the caller need not have a selection open.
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
        // Null is sent only when both the dialog's value and the row's value are below 1.
        // Otherwise the mode picks the source: a row value of 12 is sent as 12 when the answers
        // are per document, and a dialog value of 7 is sent as 7 when they are not. The
        // destination order follows the same rule.
        if (recepcaoFisicaCancelamento < 1 && recepcaoLinha < 1) recepcao.Clear();
        else recepcao.SetAsFloat(porDocumento ? recepcaoLinha : recepcaoFisicaCancelamento);
        data::Param& destino = q.ParamByName(QStringLiteral("sequencia_pedido_destino"));
        if (pedidoDestinoCancelamento < 1 && destinoLinha < 1) destino.Clear();
        else destino.SetAsFloat(porDocumento ? destinoLinha : pedidoDestinoCancelamento);
        q.ExecSQL();
    } catch (const data::Abort&) {
        // Passed on unchanged, so that the caller's own Abort branch still recognises it; other
        // errors become a DataError carrying the translated database message.
        throw;
    } catch (const std::exception& e) {
        throw data::DataError(U_NORVA::TraduzMensagemErro(QString::fromUtf8(e.what())));
    }
}

// Marks the note 'C' and commits. idCancelamentoRegistrado tells whether the booking is already
// waiting in the caller's transaction: when it equals this note's id the booking is skipped,
// otherwise it is made here first. dataCancelamento must be text in the form day/month/year
// hour:minute:second, as TO_DATE reads it.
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
        // The inner block carries the replication switch, while the commit stands outside it. An
        // update that fails is raised again past the commit, so neither the mark nor a booking
        // still waiting in the session is made permanent by this block.
        for (const char* l : {"begin                                                                      ",
                              "  BEGIN                                                                    ",
                              "    norva.pkg_rpl.enable_replication_mode;                                 ",
                              "    UPDATE norva_nfe.nota_fiscal n                                         ",
                              // Without a text of its own the stored cancellation XML stays.
                              "       SET n.xml_cancelamento = NVL(:xmlCancelamento, n.xml_cancelamento)  ",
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
        // A text of only blanks counts as no XML and goes as null, which is what lets the NVL in
        // the update keep the stored one.
        if (xmlCancelamento.trimmed().isEmpty()) x.Clear();
        else x.SetAsString(xmlCancelamento);
        // Set after both branches, so the null and the text are bound as the same long text type;
        // a cancellation XML can outgrow an ordinary string parameter.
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


// Expects the dialog to exist already, as it is used without a test. The company's parameters are
// opened before the dialog is shown and decide afterwards which of the two cancellations each note
// goes through.
void TF_eDoc_Gerenciador::gerenciaCancelamento(data::Query& query)
{
    Q_ParametrosVendas.Close();
    // The company comes from the open parameter query when there is one, otherwise from
    // vCodigoEmpresa.
    Q_ParametrosVendas.ParamByName(QStringLiteral("CODIGO_EMPRESA"))
        .SetAsFloat(Q_Parametros.Active() ? Q_Parametros.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat() : vCodigoEmpresa);
    Q_ParametrosVendas.Open();
    dialogoCancelamento->MemoJustificativaCancelamento->clear();
    dialogoCancelamento->validaReimpressao(tipoNotaCancelamento);
    dialogoCancelamento->ShowModal();
    if (!confirmouCancelamento) return;
    // A company with no parameter row counts as one that does not use NF-e, so its notes are only
    // booked and nothing is sent.
    const bool utilizaNfe = !Q_ParametrosVendas.IsEmpty() && Q_ParametrosVendas.FieldByName(QStringLiteral("UTILIZA_NFE")).AsInteger() != 0;
    std::vector<double> ids;
    // The ids are copied out first, so the loop does not hang on the cursor, which is moved by
    // Locate on every pass.
    for (query.First(); !query.Eof(); query.Next()) ids.push_back(query.FieldByName(QStringLiteral("ID_NOTA_FISCAL")).AsFloat());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // The row of the note, for the per-document answers of the dialog.
        query.Locate(QStringLiteral("ID_NOTA_FISCAL"), {data::Value(ids[i])});
        if (!utilizaNfe) {
            cancelarNotaImpressa(ids[i]);
            continue;
        }
        // A note that is refused or fails its checks returns normally and the loop goes on. An
        // error is thrown out of the loop: with three notes ticked and an error on the second, the
        // first stays cancelled, the third is not tried and remarcarSelecionados is not reached.
        cancelarNFe(ids[i]);
    }
    remarcarSelecionados(query);
}

// No event is sent, so the booking is the whole cancellation: it is committed at once, and an
// error rolls it back and is thrown on to the caller.
void TF_eDoc_Gerenciador::cancelarNotaImpressa(double id_nota_fiscal)
{
    abrirCancelamento(id_nota_fiscal);
    // The status tested is the same 'A' that podeCancelarNFe calls authorised; only the wording of
    // the message differs for a printed note.
    if (Q_cancelamento.IsEmpty() || campo(Q_cancelamento, "SITUACAO") != QLatin1String("A")) {
        ui::MessageDlg(QStringLiteral("Atenção! Somente é permitido cancelar uma nota fiscal eletrônica na situação "
                                      "\"Impressa\"!"),
                       ui::MsgDlgType::Warning, ui::mbOK);
        return;
    }
    if (!confirmouCancelamento) return;
    data::Database& db = *Q_cancelamento.database();
    try {
        if (!db.InTransaction()) db.StartTransaction();
        registrarCancelamentoNFe(int(id_nota_fiscal), Q_cancelamento.FieldByName(QStringLiteral("DATA_CANCELAMENTO_NFE")).AsDateTime());
        // Committed before the log line is written, so the progress list does not announce a
        // cancellation that the database then rejects.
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


// Never returns normally: after the box it throws the text as a DataError, and cancelarNFe relies
// on that to skip its last line.
void TF_eDoc_Gerenciador::falhaCancelamentoNFe(const QString& texto)
{
    // gerenciaCancelamento has already opened this query. It is opened here for a cancellation
    // that arrives some other way, and an open one keeps its company.
    if (!Q_ParametrosVendas.Active()) {
        Q_ParametrosVendas.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(vCodigoEmpresa);
        Q_ParametrosVendas.Open();
    }
    const bool utilizaNfe = !Q_ParametrosVendas.IsEmpty() &&
                            Q_ParametrosVendas.FieldByName(QStringLiteral("UTILIZA_NFE")).AsInteger() != 0;
    // A company using NF-e is pointed to the progress list, where cancelarNFe has just written the
    // error in red. For the others the error text is put into the box itself.
    ui::MessageDlg(utilizaNfe ? QStringLiteral("Ocorreu um erro durante o cancelamento da NFe.\rVerifique a mensagem "
                                               "destacada em vermelho no campo \"Progresso\" !")
                              : QStringLiteral("Ocorreu um erro durante o cancelamento da NFe.\rSegue abaixo o erro "
                                               "retornado.\r") + texto,
                   ui::MsgDlgType::Error, ui::mbOK);
    throw data::DataError(texto);
}


// ---- the database side of a CT-e and an MDF-e cancellation ----

void TF_eDoc_Gerenciador::verificaSelecaoCancelamentoCTe(data::DataSet& query)
{
    // The whole selection is read before anything is refused, so one message can name every CT-e
    // at fault: with 12 in 'A', 15 in 'C' and 18 in 'P' it lists "15,18". The dataset is left at
    // its end.
    int linhas = 0;
    bool scan = false;
    QStringList recusadas;
    for (query.First(); !query.Eof(); query.Next()) {
        ++linhas;
        if (query.FieldByName(QStringLiteral("SITUACAO")).AsString().trimmed() != QLatin1String("A"))
            recusadas << query.FieldByName(QStringLiteral("NUMERO_DOCUMENTO")).AsString();
        if (query.FieldByName(QStringLiteral("FORMA_EMISSAO")).AsInteger() == 3) scan = true;
    }
    // Ends in an Abort each time, so the checks below need no return and their order decides which
    // message is shown: status first, then the empty selection, then the emission mode.
    const auto recusa = [](const QString& texto) {
        aviso(texto);
        throw data::Abort();
    };
    if (!recusadas.isEmpty())
        recusa(QStringLiteral("Não é permitido o cancelamento da(s) CTe(s) ") + recusadas.join(QLatin1Char(',')) +
               QStringLiteral(" pois somente é permitido o cancelamento de CTe Autorizadas! "));
    if (linhas == 0) recusa(QStringLiteral("Atenção! Selecione uma CTe para prosseguir! "));
    // The current emission form is asked for only when a selected CT-e was issued with form 3.
    // Such a CT-e may go on only while the manager itself is in form 3.
    if (scan && obterFormaEmissao().codigo != 3)
        recusa(QStringLiteral("Atenção! Para prosseguir altere o modo de emissão para SCAN, pois existe CTe selecionada "
                              "transmitida em Contigência SCAN "));
}

// Opens Q_CancelamentoCTe on the CT-e, and cancelarCTe reads its request from that row. Unlike
// podeCancelarNFe it does not look at confirmouCancelamento, so the confirmation has to be settled
// before cancelarCTe is called.
bool TF_eDoc_Gerenciador::podeCancelarCTe(int id_cte)
{
    abrirCancelamentoCTe(id_cte);
    if (Q_CancelamentoCTe.IsEmpty()
        || Q_CancelamentoCTe.FieldByName(QStringLiteral("SITUACAO")).AsString() != QLatin1String("A")) {
        aviso(QStringLiteral("Atenção! Somente é permitido cancelar uma CTe na situação \"Autorizada\"!"));
        return false;
    }
    if (documentoEmMDFe(id_cte, 0)) {
        aviso(QStringLiteral("Atenção! O CTe não poderá ser cancelado pois está ligado a um MDFe que está com a situação \"") +
              Q_MDFeDocumentos.FieldByName(QStringLiteral("DESCRICAO_SITUACAO")).AsString() + QStringLiteral("\"!"));
        return false;
    }
    if (existeTituloReceberBaixado(id_cte)) {
        aviso(QStringLiteral("Atenção! O CTe não poderá ser cancelado pois existe titulo receber baixado. Por favor cancele a "
                             "baixa do Titulo se quiser continuar o Cancelamento!\""));
        return false;
    }
    return true;
}

// Works like abrirCancelamento: the SQL is built once, then each call rebinds and reopens.
void TF_eDoc_Gerenciador::abrirCancelamentoCTe(int id_cte)
{
    if (Q_CancelamentoCTe.SQL.Text().isEmpty()) {
        Q_CancelamentoCTe.DatabaseName = QStringLiteral("Data_Base");
        Q_CancelamentoCTe.SQL.Add("SELECT C.ID_CTE, C.JUSTIFICATIVA_CANCELAMENTO, C.DATA_CANCELAMENTO, C.SITUACAO, C.CHAVE_ACESSO,");
        // cancelarCTe reads the columns by the aliases CNPJ, FUSO, PROTOCOLO and
        // DATA_CANCELAMENTO_CTE, so a change of name here must be made there too.
        // DATA_CANCELAMENTO stays the raw value and may be null; the aliased date falls back to
        // the database's current time.
        Q_CancelamentoCTe.SQL.Add("       C.NUMERO_DOCUMENTO, E.CGC CNPJ, NVL(C.DATA_CANCELAMENTO, SYSDATE) DATA_CANCELAMENTO_CTE,");
        Q_CancelamentoCTe.SQL.Add("       ES.FUSO_HORARIO FUSO, C.NUMERO_PROTOCOLO PROTOCOLO");
        Q_CancelamentoCTe.SQL.Add("  FROM NORVA_FIS.CTE C");
        Q_CancelamentoCTe.SQL.Add("  JOIN NORVA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = C.CODIGO_EMPRESA");
        Q_CancelamentoCTe.SQL.Add("  LEFT JOIN NORVA_MAT.ESTADO ES ON ES.UF = E.UF");
        Q_CancelamentoCTe.SQL.Add(" WHERE C.ID_CTE = :id_cte");
    }
    Q_CancelamentoCTe.Close();
    Q_CancelamentoCTe.ParamByName(QStringLiteral("id_cte")).SetAsInteger(id_cte);
    Q_CancelamentoCTe.Open();
}

bool TF_eDoc_Gerenciador::documentoEmitidoForaSistema(int id_cte)
{
    data::Query q(QStringLiteral("Data_Base"));
    q.SQL.Add("SELECT NVL(C.DOCUMENTO_EMITIDO_FORA_SISTEMA, 0) FORA FROM NORVA_FIS.CTE C WHERE C.ID_CTE = :id_cte");
    q.ParamByName(QStringLiteral("id_cte")).SetAsInteger(id_cte);
    q.Open();
    // A null flag and a CT-e that is not found both give false, which sends the cancellation
    // through the authority.
    return !q.IsEmpty() && q.FieldByName(QStringLiteral("FORA")).AsInteger() != 0;
}

// Needs Q_CancelamentoCTe open on this CT-e for the stored justification. The text chosen stays in
// the member, from which cancelarCTe takes it for the request and for the final update. The commit
// is left to cancelarCTe.
void TF_eDoc_Gerenciador::registrarCancelamentoCTe(int id_cte, const QDateTime& data_cancelamento)
{
    if (justificativaCancelamento.trimmed().isEmpty()) {
        const data::Field& f = Q_CancelamentoCTe.FieldByName(QStringLiteral("JUSTIFICATIVA_CANCELAMENTO"));
        justificativaCancelamento = f.IsNull() ? QStringLiteral("Erro na Digitação da Nota Fiscal") : f.AsString();
    }
    try {
        data::Query q(QStringLiteral("Data_Base"));
        q.SQL.Add("begin");
        q.SQL.Add("  NORVA.PKG_NORVA.SET_USUARIO(USER);");
        q.SQL.Add("  norva_fis.pkg_cte.cancelar_cte(:id_cte, :data_cancelamento, 'C');");
        q.SQL.Add("end;");
        q.ParamByName(QStringLiteral("id_cte")).SetAsInteger(id_cte);
        q.ParamByName(QStringLiteral("data_cancelamento"))
            .SetAsString(data_cancelamento.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")));
        q.ExecSQL();
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        throw data::DataError(QString::fromUtf8(e.what()));
    }
}

// The three names are pasted into the statement and only the id is bound, so pass fixed
// identifiers and never text that comes from data. For a CT-e it becomes: update norva_fis.cte set
// situacao = 'A' where id_cte = :id and situacao = 'P'. It commits, so callers roll back their own
// transaction first.
void TF_eDoc_Gerenciador::documentoAutorizadoDeNovo(const char* tabela, const char* coluna, const char* chave, double id)
{
    // Errors other than an Abort are dropped, because this runs while another failure is being
    // handled and that one should reach the user. The document then simply stays in processing.
    try {
        data::Query q(QStringLiteral("Data_Base"));
        q.SQL.Add(QStringLiteral("begin update %1 set %2 = 'A' where %3 = :id and %2 = 'P'; commit; end;")
                      .arg(QLatin1String(tabela), QLatin1String(coluna), QLatin1String(chave)));
        q.ParamByName(QStringLiteral("id")).SetAsFloat(id);
        q.ExecSQL();
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception&) {
    }
}

// Same shape as cancelarNFe: booking first, then the event, then the commit, with desconhecido and
// cancelado deciding whether a failure puts the CT-e back to 'A'. The difference is that a refusal
// is an exception here, raised by validaRetornoCancelamentoCTe.
void TF_eDoc_Gerenciador::cancelarCTe(int id_cte)
{
    if (!podeCancelarCTe(id_cte)) return;
    const auto campo = [this](const char* nome) -> data::Field& { return Q_CancelamentoCTe.FieldByName(QString::fromLatin1(nome)); };
    TPedidoCancelamentoCTe pedido;
    pedido.id = id_cte;
    pedido.chave = campo("CHAVE_ACESSO").AsString();
    pedido.protocolo = campo("PROTOCOLO").AsString();
    pedido.fuso = campo("FUSO").AsString();
    // Leaves only the digits, so 12.345.678/0001-90 is sent as 12345678000190.
    pedido.cnpj = campo("CNPJ").AsString().remove(QRegularExpression(QStringLiteral("\\D")));
    // Taken once, and used both for the booking and as the cancellation date when the authority's
    // answer brings none.
    const QDateTime dataCancelamento = campo("DATA_CANCELAMENTO_CTE").AsDateTime();
    // Others see the CT-e in processing while the authority answers.
    setarSituacaoCTeProcessamento(id_cte);
    exibirLog(QStringLiteral("Configurando Cancelamento..."), ui::clBlack);
    data::Database& db = *Q_CancelamentoCTe.database();
    if (!db.InTransaction()) db.StartTransaction();
    try {
        registrarCancelamentoCTe(id_cte, dataCancelamento);
    } catch (...) {
        // The booking failed before anything was asked.
        if (db.InTransaction()) db.Rollback();
        documentoAutorizadoDeNovo("norva_fis.cte", "situacao", "id_cte", id_cte);
        throw;
    }
    // Issued outside the system: the booking is the cancellation, the authority is not asked.
    if (documentoEmitidoForaSistema(id_cte)) {
        db.Commit();
        return;
    }
    // Sent and not answered: the CT-e may be cancelled already.
    bool desconhecido = false, cancelado = false;
    try {
        exibirLog(QStringLiteral("Carregando dados Cancelamento..."), ui::clBlack);
        exibirLog(QStringLiteral("Recebendo Retorno..."), ui::clBlack);
        pedido.dataEvento = edoc_control::FormataDataHoraEvento(U_NORVA::RetornaDataServidor(), edoc_control::fusoHorario(pedido.fuso));
        pedido.justificativa = justificativaCancelamento;
        // True while the request is under way, so an exception from the call itself leaves the
        // CT-e in processing.
        desconhecido = true;
        const TCancelamentoDocumento c = transporte().cancelarCTe(pedido);
        desconhecido = c.estado == TCancelamentoDocumento::Estado::Indefinida;
        // Only a failed or undefined answer stops here. A refusal passes on with desconhecido
        // false, and the code check below raises it, so the CT-e goes back to authorised.
        if (c.estado == TCancelamentoDocumento::Estado::Falhou || desconhecido) throw data::DataError(c.mensagem);
        const QString data = c.data.isEmpty() ? dataCancelamento.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) : c.data;
        // Any code but the registration's is raised with the authority's words.
        QString resultado;
        validaRetornoCancelamentoCTe(c.protocolo, c.codigo, resultado, data, id_cte, justificativaCancelamento, c.mensagem);
        db.Commit();
        cancelado = true;
        // Runs after the commit and with cancelado already true: if this step fails, the user sees
        // the error, but the CT-e is not returned to authorised.
        setarSituacaoCTeCancelado(pedido.chave, QStringLiteral("N"), data, c.xml, id_cte);
    } catch (const data::Abort&) {
        if (db.InTransaction()) db.Rollback();
        if (!desconhecido && !cancelado) documentoAutorizadoDeNovo("norva_fis.cte", "situacao", "id_cte", id_cte);
        throw;
    } catch (const std::exception& e) {
        if (db.InTransaction()) db.Rollback();
        // Refused: as it was. Without an answer, or cancelled there but not recorded here, it
        // waits in processing for the resolve.
        if (!desconhecido && !cancelado) documentoAutorizadoDeNovo("norva_fis.cte", "situacao", "id_cte", id_cte);
        ui::MessageDlg(QStringLiteral("Ocorreu um erro durante o cancelamento da CTe.\rVerifique a mensagem destacada em "
                                      "vermelho no campo \"Progresso\" !"),
                       ui::MsgDlgType::Error, ui::mbOK);
        throw data::DataError(QString::fromUtf8(e.what()));
    }
}

// Accepts only the codes 101 and 135. Any other throws the authority's message before the update
// is built, so a refusal leaves the row untouched. The update is not committed here, as
// cancelarCTe does that, and pDataCancelamento must match the format given to TO_DATE.
void TF_eDoc_Gerenciador::validaRetornoCancelamentoCTe(const QString& p_numero_protocolo, const QString& p_codigo_retorno_sefaz,
                                                  QString& resultado, const QString& pDataCancelamento, int id_cte,
                                                  const QString& p_justificativa_cancelamento,
                                                  const QString& p_mensagem_cancelamento)
{
    // Assigned before the test, so the caller's variable holds the code even when this method
    // throws.
    resultado = p_codigo_retorno_sefaz;
    if (p_codigo_retorno_sefaz != QLatin1String("101") && p_codigo_retorno_sefaz != QLatin1String("135"))
        throw data::DataError(p_mensagem_cancelamento);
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

void TF_eDoc_Gerenciador::verificaSelecaoCancelamentoMDFe(data::DataSet& selecao)
{
    // gerenciaCancelamento hands this value to the dialog's validaReimpressao, so it is set before
    // the dialog opens.
    tipoNotaCancelamento = QStringLiteral("0");
    QStringList recusados;
    for (selecao.First(); !selecao.Eof(); selecao.Next()) {
        const QString s = campo(selecao, "SITUACAO_MDFE");
        // A manifest passes with status 'A' or 'E', whereas a CT-e passes only with 'A'. The
        // numbers of the others are gathered, so a single message names them all.
        if (s != QLatin1String("A") && s != QLatin1String("E")) recusados << campo(selecao, "NUMERO_MDFE");
    }
    if (!recusados.isEmpty()) {
        aviso(QStringLiteral("Não é permitido o cancelamento da(s) MDFe(s) ") + recusados.join(QLatin1Char(',')) +
              QStringLiteral(" pois somente é permitido o cancelamento de MDFe Autorizadas! "));
        throw data::Abort();
    }
    // An empty selection runs through the loop without a refusal, so it needs this test of its
    // own.
    if (selecao.IsEmpty()) {
        aviso(QStringLiteral("Atenção! Selecione uma MDFe para prosseguir! "));
        throw data::Abort();
    }
}

// True as soon as one title linked to the CT-e has an amount received above zero; linked titles
// with nothing received do not block the cancellation. COUNT returns a row even when nothing
// matches, so the field can be read without testing for an empty result.
bool TF_eDoc_Gerenciador::existeTituloReceberBaixado(int id_cte)
{
    data::Query q(QStringLiteral("Data_Base"));
    q.SQL.Add("SELECT COUNT(*) QTD FROM NORVA_FIS.CTE_TITULO_RECEBER CT");
    q.SQL.Add(" WHERE CT.ID_CTE = :id_cte");
    q.SQL.Add("   AND NORVA_FIN.PKG_TITULO_RECEBER.VALOR_RECEBIDO_TODOS(CT.SEQUENCIAL_TITULO_RECEBER) > 0");
    q.ParamByName(QStringLiteral("id_cte")).SetAsInteger(id_cte);
    q.Open();
    return q.FieldByName(QStringLiteral("QTD")).AsInteger() > 0;
}

}  // namespace edoc_manager
