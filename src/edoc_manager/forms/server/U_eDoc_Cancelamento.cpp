// The document-server form's NF-e cancellation: the core's selection check, dialog and loop,
// and per note the invoice packages' booking in one transaction with the server's cancel
// request. Whether the note is cancelled is what the server reports when it is consulted
// afterwards: only then is the booking committed and the note marked C with the server's
// cancellation XML. A refusal rolls the booking back and the note is authorised again; once
// the server cancelled it, a failure of the recording leaves it in processing for the resolve.

#include "U_eDoc.h"

#include "framework/U_NORVA.h"

#include "platform/data/Database.h"
#include "platform/data/Errors.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Dialogs.h"

#include <QRegularExpression>

namespace edoc_manager {

using U_NORVA::TRetornoManager;

namespace {

// The column has to exist: the field is used without a test.
QString campo(data::DataSet& q, const char* nome) { return q.FieldByName(QString::fromLatin1(nome)).AsString(); }

// The action buttons are on again when the action ends, however it ends.
struct BotoesReligadosCancelamento {
    // Declared first in each method that uses it, and therefore destroyed last, after the dialog
    // is gone. It acts on a plain return, a refused question and an exception alike.
    TF_eDoc& f;
    ~BotoesReligadosCancelamento() { f.habilitarBotoes(true, false); }
};

// The dialog lives for one run.
struct DialogoLiberado {
    TF_eDoc& f;
    edoc_control::TF_eDocCancelamento* d;
    ~DialogoLiberado()
    {
        // The form's pointer is cleared before the dialog is freed, so it never refers to a
        // released object; d keeps the address needed for the release.
        f.dialogoCancelamento = nullptr;
        d->Free();
    }
};

}  // namespace

// The dialog reaches the form's queries and tabs through callbacks that capture this, so the form
// must outlive it. The caller owns the result and hands it to DialogoLiberado.
edoc_control::TF_eDocCancelamento* TF_eDoc::criarDialogoCancelamento(bool notas)
{
    edoc_control::TManagerCancelamento m;
    // A CT-e or an MD-Fe carries no order whose boxes the dialog could move.
    if (notas) m.selecao = [this] { return &Q_NFeSelecionada; };
    m.parametrosVendas = [this] { return &Q_ParametrosVendas; };
    // Offered only while the tab is both visible and the active one; being visible is not enough.
    m.romaneioOferecido = [this] { return TabSheetRomaneio->TabVisible() && PageControl1->ActivePage() == TabSheetRomaneio; };
    // The way back from the dialog: its answers return to the form through this call.
    m.dadosCancelamento = [this](const QString& j, const QString& mo, int r, int rec, int ped, bool c) {
        dadosCancelamento(j, mo, r, rec, ped, c);
    };
    return ui::CreateForm<edoc_control::TF_eDocCancelamento>(this, std::move(m));
}

void TF_eDoc::cancelarImpressao(int pImprime)
{
    const BotoesReligadosCancelamento religa{*this};
    data::Query& selecionadas = *selecionarNFe();
    try {
        // Checked before the question, so the user is not asked about a selection that cannot be
        // cancelled.
        verificaSelecaoCancelamento(selecionadas);
        if (ui::MessageDlg(QStringLiteral("Deseja realmente Cancelar esta(s) Nota(s)?"), ui::MsgDlgType::Confirmation,
                           ui::mbYesNo) != ui::mrYes)
            return;
        auto* dialogo = criarDialogoCancelamento(true);
        bool confirmou = false;
        {
            const DialogoLiberado libera{*this, dialogo};
            dialogoCancelamento = dialogo;
            dialogo->imprime = pImprime;
            // The justification and the confirmation are form fields shared with the dialog.
            // Without this reset a run closed without confirming would carry the answers of the
            // one before.
            justificativaCancelamento.clear();
            confirmouCancelamento = false;
            habilitarBotoes(false, false);
            gerenciaCancelamento(selecionadas);
            // Copied while the dialog still exists, for use after the block has released it.
            confirmou = confirmouCancelamento;
        }
        if (confirmou && TabSheetNFe->TabVisible()) {
            GroupCancelamento->show();
            GroupCancelamento->setFixedHeight(50);
        }
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        // The error ends here: the selection is marked again, the text goes to the log and the
        // caller sees a normal return.
        remarcarSelecionados(selecionadas);
        exibirLog(QString(), ui::clRed);
        exibirLog(QString::fromUtf8(e.what()), ui::clRed);
    }
}

void TF_eDoc::cancelarFacade()
{
    const BotoesReligadosCancelamento religa{*this};
    // Read once and kept, so that the check, the question, the loop and the recovery all treat the
    // run as the same kind of document.
    const TipoAba aba = tipoAba();
    // Every tab other than MD-Fe and CT-e counts as notes and works on the NF-e selection.
    const bool notas = aba != TipoAba::MDFe && aba != TipoAba::CTe;
    data::Query& selecionadas = aba == TipoAba::MDFe ? *selecionarMDFe() : aba == TipoAba::CTe ? *selecionarCTe() : *selecionarNFe();
    try {
        if (aba == TipoAba::MDFe) verificaSelecaoCancelamentoMDFe(selecionadas);
        else if (aba == TipoAba::CTe) verificaSelecaoCancelamentoCTe(selecionadas);
        else verificaSelecaoCancelamento(selecionadas);
        const QString pergunta = aba == TipoAba::MDFe ? QStringLiteral("Deseja realmente Cancelar esta(s) MDFe(s)?")
                                 : aba == TipoAba::CTe ? QStringLiteral("Deseja realmente Cancelar esta(s) CTe(s)?")
                                                       : QStringLiteral("Deseja realmente Cancelar esta(s) NFe(s)?");
        if (ui::MessageDlg(pergunta, ui::MsgDlgType::Confirmation, ui::mbYesNo) != ui::mrYes) return;
        if (!notas) {
            // The dialog reads these parameters through its callback, so they are loaded for the
            // right company before it is created. The query is closed first because a new
            // parameter value takes effect when it is opened again. Without an active dataset the
            // company is vCodigoEmpresa.
            Q_ParametrosVendas.Close();
            Q_ParametrosVendas.ParamByName(QStringLiteral("CODIGO_EMPRESA"))
                .SetAsFloat(obterDatasetAtivo() ? obterDatasetAtivo()->FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat()
                                                : vCodigoEmpresa);
            Q_ParametrosVendas.Open();
        }
        auto* dialogo = criarDialogoCancelamento(notas);
        bool confirmou = false;
        {
            const DialogoLiberado libera{*this, dialogo};
            dialogoCancelamento = dialogo;
            RichProgresso->Clear();
            justificativaCancelamento.clear();
            confirmouCancelamento = false;
            habilitarBotoes(false, false);
            if (aba == TipoAba::MDFe) {
                gerenciaCancelamentoMDFe(selecionadas);
            } else if (aba == TipoAba::CTe) {
                gerenciaCancelamentoCTe(selecionadas);
            } else {
                gerenciaCancelamento(selecionadas);
                // Runs only for notes, once, after the loop over the whole selection has ended.
                if (utilizaSistemaMonitoramento) cancelarMonitoramentoRavex();
            }
            // Releasing the dialog reads as not confirmed.
            confirmou = confirmouCancelamento;
        }
        // The endorsement follows the CT-e run however the dialog ended.
        if (aba == TipoAba::CTe) gerenciarAverbacaoCTe(selecionadas, true);
        if (notas && confirmou && TabSheetNFe->TabVisible()) GroupCancelamento->show();
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        // Recovery differs by kind: MD-Fe are reselected with the rollback flag on, CT-e get their
        // endorsement first and are then reselected without it, and notes have their marks
        // restored.
        if (aba == TipoAba::MDFe) reselecionarDocumentos(selecionadas, QStringLiteral("ID_MDFE"), true);
        else if (aba == TipoAba::CTe) {
            gerenciarAverbacaoCTe(selecionadas, true);
            reselecionarCTe(selecionadas);
        }
        else remarcarSelecionados(selecionadas);
        exibirLog(QStringLiteral(" "), ui::clRed);
        exibirLog(QString::fromUtf8(e.what()), ui::clRed);
    }
}

// Fetches the XML and passes everything to the overload that records it. The order changes on the
// way: the id comes first here and last there. An XML that could not be obtained goes on as empty
// text.
void TF_eDoc::setarSituacaoNFeCancelada(double id_nota_fiscal, const QString& chave_acesso,
                                        const QString& numero_protocolo_cancelamento, const QString& data_cancelamento)
{
    QString xml;
    retornaXmlCancelamentoNFe(chave_acesso, xml);
    setarSituacaoNFeCancelada(numero_protocolo_cancelamento, data_cancelamento, xml, id_nota_fiscal);
}

void TF_eDoc::retornaXmlCancelamentoNFe(const QString& chave_acesso, QString& xml)
{
    // The key is encoded because it ends the query string, and limite=1 asks for a single record.
    // The closing tag differs per document type and has to match the field requested.
    xml = xmlCancelamento(
        QStringLiteral("/ManagerAPIWeb/nfe/consulta?limite=1&Campos=xmlcancdestinatario&Visao=TspdNFe&Filtro=chave=")
            + QString::fromLatin1(platform::net::percentEncode(chave_acesso)),
        QStringLiteral("</procCancNFe>"));
}

// Answers with empty text for any failure but Abort, so that a missing XML does not by itself stop
// the caller from recording a cancellation.
QString TF_eDoc::xmlCancelamento(const QString& caminho, const QString& fim)
{
    try {
        const QString resposta = IdHTTP1.get(caminho);
        IdHTTP1.validaException(resposta);
        // The reply opens with nine characters of its own; a text without the closing tag is
        // no cancellation XML and nothing is kept.
        const QString texto = resposta.mid(9);
        const qsizetype i = texto.indexOf(fim);
        // The cut includes the tag and drops what follows: </procCancNFe> has 14 characters, so
        // found at position 100 it keeps the first 114. A reply of nine characters or fewer leaves
        // an empty text, the search gives -1 and the result is empty.
        return i >= 0 ? texto.left(i + fim.size()) : QString();
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception&) {
        return {};
    }
}

// ---- CT-e and MD-Fe ----

namespace {

// Protocol, code and the rest as the message; without a delimiter the whole reply is the message.
struct RespostaEvento {
    QString protocolo, codigo, mensagem;
};

RespostaEvento leRespostaEvento(const QString& retorno, const QString& d)
{
    // With the code left empty the reply cannot pass for an accepted event, and its full text
    // becomes the error shown.
    if (!retorno.contains(d)) return {QString(), QString(), retorno.trimmed()};
    // The last section runs to the end and keeps delimiters inside the message: with a comma as
    // delimiter, 77,135,Evento, ok gives protocol 77, code 135 and message "Evento, ok".
    return {retorno.section(d, 0, 0), retorno.section(d, 1, 1).trimmed(), retorno.section(d, 2).trimmed()};
}

}  // namespace

// Needs dialogoCancelamento set by the caller. One dialog serves the whole selection, so all its
// CT-e share one justification; closing it unconfirmed leaves before anything is changed.
void TF_eDoc::gerenciaCancelamentoCTe(data::Query& query)
{
    dialogoCancelamento->MemoJustificativaCancelamento->clear();
    dialogoCancelamento->validaReimpressao(tipoNotaCancelamento);
    dialogoCancelamento->ShowModal();
    if (!confirmouCancelamento) return;
    atualizarStatusCTe();
    // The ids are collected before the first cancellation, so the loop does not rely on the query
    // keeping its position meanwhile.
    std::vector<double> ids;
    for (query.First(); !query.Eof(); query.Next()) ids.push_back(query.FieldByName(QStringLiteral("ID_CTE")).AsFloat());
    for (double id : ids) cancelarCTe(int(id));
    reselecionarDocumentos(query, QStringLiteral("ID_CTE"), false);
}

// The same course as for CT-e, but the final reselection asks for a rollback. MD-Fe already
// cancelled are not lost by it, because cancelarMDFe commits each one.
void TF_eDoc::gerenciaCancelamentoMDFe(data::Query& selecao)
{
    dialogoCancelamento->MemoJustificativaCancelamento->clear();
    dialogoCancelamento->validaReimpressao(tipoNotaCancelamento);
    dialogoCancelamento->ShowModal();
    if (!confirmouCancelamento) return;
    atualizarStatusMDFe();
    std::vector<double> ids;
    for (selecao.First(); !selecao.Eof(); selecao.Next()) ids.push_back(selecao.FieldByName(QStringLiteral("ID_MDFE")).AsFloat());
    // A refused MD-Fe throws, which ends the loop and leaves the following ones unrequested; one
    // that is not authorised only shows a warning and the loop goes on.
    for (double id : ids) cancelarMDFe(id);
    reselecionarDocumentos(selecao, QStringLiteral("ID_MDFE"), true);
}

// The cancellation date comes from a new consultation and the XML from a second request; tipo is
// passed through unchanged. setarSituacaoCTe calls this with R when it finds the CT-e already
// cancelled at the server.
void TF_eDoc::setarSituacaoCTeCancelado(double id_cte, const QString& chave_acesso, const QString& tipo)
{
    TRetornoManager r;
    consultarCTe(chave_acesso, r, id_cte);
    QString xml;
    retornaXmlCancelamentoCTe(chave_acesso, xml);
    setarSituacaoCTeCancelado(chave_acesso, tipo, r.dataCancelamento, xml, int(id_cte));
}

// The CT-e's cancellation is looked for as an event, hence the different field and closing tag
// from those of the NF-e.
void TF_eDoc::retornaXmlCancelamentoCTe(const QString& chave_acesso, QString& xml)
{
    xml = xmlCancelamento(
        QStringLiteral("/ManagerAPIWeb/cte/consulta?limite=1&Campos=xmlctecancelamento&Visao=TspdCTe&Filtro=chave=")
            + QString::fromLatin1(platform::net::percentEncode(chave_acesso)),
        QStringLiteral("</procEventoCTe>"));
}

// The MD-Fe counterpart of the CT-e method above, without a type; the protocol of the consultation
// is not passed on.
void TF_eDoc::setarSituacaoMDFeCancelado(double id_mdfe, const QString& chave_acesso)
{
    const TRetornoManager r = consultarMDFe(chave_acesso, id_mdfe);
    QString xml;
    retornaXmlCancelamentoMDFe(chave_acesso, xml);
    setarSituacaoMDFeCancelado(chave_acesso, xml, r.dataCancelamento, int(id_mdfe));
}

void TF_eDoc::retornaXmlCancelamentoMDFe(const QString& chave_acesso, QString& xml)
{
    xml = xmlCancelamento(
        QStringLiteral("/ManagerAPIWeb/mdfe/consulta?limite=1&Campos=xmlcancdestinatario&Visao=TspdMDFe&Filtro=chave=")
            + QString::fromLatin1(platform::net::percentEncode(chave_acesso)),
        QStringLiteral("</procCancMDFe>"));
}

void TF_eDoc::cancelarMDFe(double id_mdfe)
{
    // The text is built on the first call only; later calls reuse it and change just the
    // parameter.
    if (Q_CancelamentoMDFe.SQL.Text().isEmpty()) {
        Q_CancelamentoMDFe.DatabaseName = QStringLiteral("Data_Base");
        Q_CancelamentoMDFe.SQL.Add("SELECT M.ID_MDFE, M.JUSTIFICATIVA_CANCELAMENTO, M.DATA_CANCELAMENTO, M.SITUACAO_MDFE,");
        Q_CancelamentoMDFe.SQL.Add("       M.CHAVE_ACESSO, M.EMITENTE_CNPJ CNPJ, NVL(M.DATA_CANCELAMENTO, SYSDATE) DATA_CANCELAMENTO_MDFE,");
        // Builds the event's time from the database clock: the space between date and time becomes
        // a T and the session's time zone is appended, for example -03:00.
        Q_CancelamentoMDFe.SQL.Add("       REPLACE(TO_CHAR(SYSDATE, 'YYYY-MM-DD HH24:MI:SS'), ' ', 'T')||SESSIONTIMEZONE DATA_HORA_EVENTO");
        Q_CancelamentoMDFe.SQL.Add("  FROM NORVA_FIS.MDFE M");
        Q_CancelamentoMDFe.SQL.Add(" WHERE M.ID_MDFE = :ID_MDFE");
    }
    Q_CancelamentoMDFe.Close();
    Q_CancelamentoMDFe.ParamByName(QStringLiteral("ID_MDFE")).SetAsFloat(id_mdfe);
    Q_CancelamentoMDFe.Open();
    // The situation is read from the table at this moment, not taken from the selection, which may
    // be older.
    if (Q_CancelamentoMDFe.IsEmpty() || campo(Q_CancelamentoMDFe, "SITUACAO_MDFE") != QLatin1String("A")) {
        ui::MessageDlg(QStringLiteral("Atenção! Somente é permitido cancelar uma MDFe na situação \"Autorizada\"!"),
                       ui::MsgDlgType::Warning, ui::mbOK);
        return;
    }
    setarSituacaoMDFeProcessamento(int(id_mdfe));
    mensagemCancelamentoMDFe.clear();
    if (!confirmouCancelamento) return;
    exibirLog(QStringLiteral("Configurando Cancelamento..."), ui::clBlack);
    data::Database& db = *Q_CancelamentoMDFe.database();
    // A transaction already open is joined instead of starting a second one.
    if (!db.InTransaction()) db.StartTransaction();
    // Tells a request without an answer from one that was answered. If the post throws, this stays
    // false and the MD-Fe is left in processing, since the server may have cancelled it.
    bool respondeu = false;
    try {
        const QByteArray corpo = campoFormulario("ChaveNota", campo(Q_CancelamentoMDFe, "CHAVE_ACESSO")) + '&' +
                                 campoFormulario("Justificativa", justificativaCancelamento) + '&' +
                                 campoFormulario("DHEvento", campo(Q_CancelamentoMDFe, "DATA_HORA_EVENTO"));
        exibirLog(QStringLiteral("Carregando dados Cancelamento..."), ui::clBlack);
        exibirLog(QStringLiteral("Recebendo Retorno..."), ui::clBlack);
        const QString resposta = IdHTTP1.post(QStringLiteral("/ManagerAPIWeb/mdfe/cancela"), corpo);
        respondeu = true;
        IdHTTP1.validaException(resposta);
        // Throws unless the event was accepted, and otherwise writes the cancellation inside the
        // transaction that the next line commits.
        validaRetornoCancelamentoMDFe(resposta, id_mdfe);
        db.Commit();
    } catch (const data::Abort&) {
        if (db.InTransaction()) db.Rollback();
        if (respondeu) documentoAutorizadoDeNovo("norva_fis.mdfe", "situacao_mdfe", "id_mdfe", id_mdfe);
        throw;
    } catch (const std::exception& e) {
        if (db.InTransaction()) db.Rollback();
        // Comes after the rollback, which would otherwise undo this write as well.
        if (respondeu) documentoAutorizadoDeNovo("norva_fis.mdfe", "situacao_mdfe", "id_mdfe", id_mdfe);
        throw data::DataError(QString::fromUtf8(e.what()));
    }
}

// Splits the reply, accepts only code 135 and writes the cancellation. It does not commit: that is
// left to cancelarMDFe, whose handler rolls back if this throws.
QString TF_eDoc::validaRetornoCancelamentoMDFe(const QString& retorno, double id_mdfe)
{
    const RespostaEvento r = leRespostaEvento(retorno, delimitador());
    // Kept before the code is tested, so the server's message is available after a refusal too.
    mensagemCancelamentoMDFe = r.mensagem;
    // The comparison is on text, and leRespostaEvento has already trimmed the code.
    if (r.codigo != QLatin1String("135")) throw data::DataError(r.mensagem);
    data::Query q(QStringLiteral("Data_Base"));
    q.SQL.Add("UPDATE NORVA_FIS.MDFE");
    q.SQL.Add("   SET NUMERO_PROTOCOLO_CANCELAMENTO = :protocolo,");
    q.SQL.Add("       JUSTIFICATIVA_CANCELAMENTO = :justificativa,");
    // USER is the database session's user, not a name taken from the form.
    q.SQL.Add("       USUARIO_CANCELAMENTO = TRIM(USER),");
    q.SQL.Add("       SITUACAO_MDFE = 'C'");
    q.SQL.Add(" WHERE ID_MDFE = :id_mdfe");
    q.ParamByName(QStringLiteral("protocolo")).SetAsString(r.protocolo);
    q.ParamByName(QStringLiteral("justificativa")).SetAsString(justificativaCancelamento);
    q.ParamByName(QStringLiteral("id_mdfe")).SetAsFloat(id_mdfe);
    q.ExecSQL();
    exibirLog(QString(), ui::clGreen);
    exibirLog(r.mensagem, ui::clGreen);
    return r.codigo;
}

}  // namespace edoc_manager
