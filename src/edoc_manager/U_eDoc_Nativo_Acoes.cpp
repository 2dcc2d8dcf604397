// The manager's toolbar actions on the ticked documents (the checks of the selection are the
// core's, U_eDoc_Gerenciador_Selecao.cpp): the action buttons switched off while an action works (and on
// again however it ends), and the dispatch of each action by the family of the visible tab.
// The NF-e send is U_eDoc_Nativo_Envio.cpp; the cancelling, e-mail and export engines are not
// part of this module yet: an action whose check passes says so in the progress box and
// changes nothing.

#include "edoc_manager/U_eDoc_Nativo.h"

#include "edoc_control/U_eDocObservacao.h"

#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/ui/Dialogs.h"

namespace edoc_manager {

namespace {

bool confirma(const QString& texto)
{
    // Anything other than Yes, closing the box included, counts as a refusal.
    return ui::MessageDlg(texto, ui::MsgDlgType::Confirmation, ui::mbYesNo) == ui::mrYes;
}

QString situacaoDe(data::DataSet& q) { return q.FieldByName(QStringLiteral("SITUACAO")).AsString().trimmed(); }

// Cancelling, voiding and undoing invoicing take documents out of force: they need the
// session's right to delete, checked where the action starts.
void exigeDireitoExcluir()
{
    U_NORVA::ExigeDireito(U_NORVA::LeDireitosSessao().NO_Delete, QStringLiteral("excluir"));
}

// The action buttons are on again when the action ends, however it ends.
class Botoes {
public:
    // Creating the guard does not touch the buttons; desliga() is a separate step so that checks
    // and questions can run while they are still on. It keeps a reference to the form, so it is
    // meant as a local of the form's own methods.
    explicit Botoes(TF_eDoc_Nativo& f) : f_(f) {}
    // Runs during unwinding too, so a rethrown Abort also leaves the buttons on. It switches them
    // on even when desliga() was not reached.
    ~Botoes() { f_.habilitarBotoes(true, false); }
    void desliga() { f_.habilitarBotoes(false, false); }

private:
    TF_eDoc_Nativo& f_;
};

}  // namespace

// ---- the buttons ----

void TF_eDoc_Nativo::btnEnviaClick(QObject*) { enviaOuResolve(QStringLiteral("E")); }

void TF_eDoc_Nativo::btnResolveClick(QObject*) { enviaOuResolve(QStringLiteral("R")); }

// "E" sends and any other value resolves. NFC-e is turned away before anything else is looked at;
// after that each family takes its own branch and returns, and a tab outside the four families is
// reported as unavailable.
void TF_eDoc_Nativo::enviaOuResolve(const QString& operacao)
{
    const bool envia = operacao == QLatin1String("E");
    const auto aviso = [](const QString& texto) { ui::MessageDlg(texto, ui::MsgDlgType::Warning, ui::mbOK); };
    if (FIs_NFCe) {
        aviso(envia ? QStringLiteral("Atenção! Operação não permitida. O envio de documento NFC-e deve ser feito pelo PDV!")
                    : QStringLiteral("Atenção! Operação não permitida. Resolver documento NFC-e deve ser feito pelo PDV!"));
        return;
    }
    // Called before the guard exists, so if the date is refused by an exception the buttons have
    // not been touched.
    validaDataFaturamento();
    Botoes botoes(*this);
    botoes.desliga();
    const QString acao = envia ? QStringLiteral("Envia") : QStringLiteral("Resolve");
    if (tipoAba() == TipoAba::MDFe) {
        if (envia) enviarMDFe(*selecionarMDFe());
        else resolverMDFe(*selecionarMDFe());
        return;
    }
    if (tipoAba() == TipoAba::CTe) {
        if (envia) gerenciarEnvioCTe(*selecionarCTe());
        else resolverCTeSelecionados(*selecionarCTe());
        return;
    }
    if (tipoAba() == TipoAba::NFSe) {
        data::Query& notas = *selecionarNFSe();
        if (envia) enviarNFSe(notas);
        else resolverNFSe(notas);
        return;
    }
    if (tipoAba() != TipoAba::NFe) {
        indisponivel(acao);
        return;
    }
    if (envia) {
        enviarNFeSelecionadas(*selecionarNFe());
        return;
    }
    data::Query& notas = *selecionarNFe();
    // The NF-e resolve is handed the query already standing on its first ticked note.
    notas.First();
    resolverNFeFacade(notas);
}

void TF_eDoc_Nativo::btnCancelaClick(QObject*)
{
    // A refusal raised here ends the click before the invoicing date or the selection is looked
    // at.
    exigeDireitoExcluir();
    validaDataFaturamento();
    cancelarFacade();
}

void TF_eDoc_Nativo::btnInutilizaClick(QObject*)
{
    exigeDireitoExcluir();
    RichProgresso->Clear();
    inutilizarFacade();
}

void TF_eDoc_Nativo::btnReenviaClick(QObject*)
{
    reenviarEmailFacade();
    // reenviarEmailFacade returns normally after a "no" and after an error it has logged, so on
    // this tab the carrier mail and the shipping files still follow. Only an exception it lets
    // through, such as an Abort, skips them. Its guard has already put the buttons back on by
    // then.
    if (PageControl1->ActivePage() == TabSheetRomaneio) {
        EnviarEmailTransportadora(*selecionarNFe());
        enviarArquivosExpedicao(*selecionarNFe());
    }
}

void TF_eDoc_Nativo::btnExportaClick(QObject*) { exportarXmlFacade(); }

void TF_eDoc_Nativo::BtnCertificadosClick(QObject*)
{
    verificaSelecaoAutorizada(*selecionarNFe());
    imprimirCertificados();
}

// ---- facades ----

void TF_eDoc_Nativo::exportarXmlFacade()
{
    Botoes botoes(*this);
    try {
        // An imported note of the invoice list is exported by the received-document routine.
        if (importada()) {
            // gerenciarDocumentoImportado takes no argument, so the wanted operation is left in
            // vTipo before the call.
            vTipo = QStringLiteral("Exportar");
            gerenciarDocumentoImportado();
            return;
        }
        if (tipoAba() == TipoAba::CTe) {
            indisponivel(QStringLiteral("Exporta XML"));
            return;
        }
        if (tipoAba() == TipoAba::MDFe) verificaSelecaoExportaXMLMDFe(*selecionarMDFe());
        else verificaSelecaoExportaXml(*selecionarNFe());
        // The selection is checked before the user is asked, so the question is not put for
        // documents the check has refused by throwing. A "no" returns with the buttons still on.
        if (!confirma(QStringLiteral("Deseja realmente Exportar o XML?"))) return;
        botoes.desliga();
        exportarXmlSelecionadas();
    } catch (const data::Abort&) {
        // Passed on unlogged: an Abort ends the action without being shown as an error in the
        // progress box.
        throw;
    } catch (const std::exception& e) {
        exibirLog(QStringLiteral(" "), ui::clRed);
        exibirLog(QString::fromUtf8(e.what()), ui::clRed);
    }
}

void TF_eDoc_Nativo::reenviarEmailFacade()
{
    Botoes botoes(*this);
    try {
        if (tipoAba() == TipoAba::MDFe) {
            verificaSelecaoReenviarEmailMDFe(*selecionarMDFe(), false);
            if (confirma(QStringLiteral("Deseja reenviar o email da MDFe?"))) {
                RichProgresso->Clear();
                botoes.desliga();
                gerenciaReenvioEmailsMDFe(*selecionarMDFe(), false);
            }
            return;
        }
        if (tipoAba() == TipoAba::NFSe) {
            // NFS-e goes straight to its own routine: no check, question or switching off of
            // buttons is done on this side.
            gerenciaReenvioemailsNFSe(*selecionarNFSe());
            return;
        }
        if (tipoAba() == TipoAba::CTe) {
            // The false marks a mailing the user asked for; enviarCTe passes true to the same two
            // routines for the mailing that follows a send.
            verificaSelecaoReenviarEmailCTe(*selecionarCTe(), false);
            if (confirma(QStringLiteral("Deseja reenviar o email da CTe?"))) {
                RichProgresso->Clear();
                botoes.desliga();
                gerenciaReenvioEmailsCte(*selecionarCTe(), false);
            }
            return;
        }
        if (tipoAba() != TipoAba::NFe) {
            indisponivel(QStringLiteral("Reenvia Email"));
            return;
        }
        verificaSelecaoReenviarEmail(*selecionarNFe(), false);
        if (confirma(QStringLiteral("Deseja reenviar o email da nota Fiscal eletrônica?"))) {
            RichProgresso->Clear();
            botoes.desliga();
            gerenciaReenvioemails(*selecionarNFe(), false);
        }
        // The boletos are asked about whatever the answer on the notes was.
        if (Q_Parametros.Active() && !Q_Parametros.IsEmpty() &&
            Q_Parametros.FieldByName(QStringLiteral("ENVIAR_EMAIL_BOLETO")).AsInteger() == 1 &&
            confirma(QStringLiteral("Deseja reenviar o email dos boletos das nota Fiscal eletrônica?"))) {
            // Reached when the parameter query is open, has a row and holds 1 in
            // ENVIAR_EMAIL_BOLETO. The tests stand in that order so that the field is read only
            // from an existing row, and the question comes last so that it is asked only where the
            // option is on.
            RichProgresso->Clear();
            botoes.desliga();
            indisponivel(QStringLiteral("Reenvio dos boletos"));
        }
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        exibirLog(QString::fromUtf8(e.what()), ui::clRed);
    }
}

void TF_eDoc_Nativo::cancelarFacade()
{
    Botoes botoes(*this);
    if (tipoAba() == TipoAba::MDFe) {
        // The guard stays here while cancelarMDFeFacade decides when to switch off, which is after
        // its check and confirmation. The lambda holds the guard by reference, so it must be
        // called before this method returns and not be kept.
        cancelarMDFeFacade([&botoes] { botoes.desliga(); });
        return;
    }
    if (tipoAba() == TipoAba::CTe) {
        cancelarCTeSelecionados();
        return;
    }
    try {
        verificaSelecaoCancelamento(*selecionarNFe());
        if (!confirma(QStringLiteral("Deseja realmente Cancelar esta(s) NFe(s)?"))) return;
        RichProgresso->Clear();
        // The reason and its confirmation are members that outlive one click. They are reset here
        // so that an earlier cancellation's answers do not carry over to the notes about to be
        // cancelled.
        justificativaCancelamento.clear();
        confirmouCancelamento = false;
        botoes.desliga();
        cancelarNFeSelecionadas();
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        // An error puts the ticks back so the user can try again on the same notes; a "no" above
        // returns without passing here.
        remarcarSelecionados(Q_NFeSelecionada);
        exibirLog(QString::fromUtf8(e.what()), ui::clRed);
    }
}

void TF_eDoc_Nativo::observacoes()
{
    verificaSelecaoObservacoes(*selecionarNFe());
    data::Query& notas = *selecionarNFe();
    // Several documents may be ticked, but the dialog opens on the first one only.
    notas.First();
    const data::Value id = notas.FieldByName(QStringLiteral("ID_NOTA_FISCAL")).value();
    Q_Observacoes.Close();
    // One id is looked up in four tables, and TIPO records which of them answered: 'ne' incoming
    // note, 'ns' outgoing note, 'ct' CT-e, 'mdf' MDF-e. The dialog receives that mark through
    // prc_set_tipoObservacao, so a new table needs a mark the dialog knows as well.
    Q_Observacoes.SQL.SetText(QStringLiteral(
        "SELECT 'ne' TIPO, OBSERVACOES_ADICIONAIS OBSERVACOES FROM NORVA_MAT.NOTA_ENTRADA WHERE ID_NOTA_FISCAL = :ID_NOTA_FISCAL "
        "UNION ALL SELECT 'ns' TIPO, OBSERVACOES_CORPO OBSERVACOES FROM NORVA_MAT.NOTA_SAIDA WHERE ID_NOTA_FISCAL = :ID_NOTA_FISCAL "
        "UNION ALL SELECT 'ct' TIPO, OBSERVACOES_GERAIS OBSERVACOES FROM NORVA_FIS.CTE WHERE ID_CTE = :ID_NOTA_FISCAL "
        "UNION ALL SELECT 'mdf' TIPO, INFORMACAO_COMPLEMENTAR OBSERVACOES FROM NORVA_FIS.MDFE WHERE ID_MDFE = :ID_NOTA_FISCAL"));
    Q_Observacoes.ParamByName(QStringLiteral("ID_NOTA_FISCAL")).setValue(id);
    // The memo edits the row in memory; the dialog writes the text itself.
    Q_Observacoes.CachedUpdates = true;
    Q_Observacoes.Open();
    mostrarObservacoes(situacaoDe(*selecionarNFe()));
}

void TF_eDoc_Nativo::mostrarObservacoes(const QString& situacaoPrimeira)
{
    // Q_Observacoes must already be open on its row, since TIPO is read from it below. The dialog
    // gets its whole context through the setters before ShowModal, and Libera frees it even if a
    // setter or the dialog throws.
    auto* dialogo = ui::CreateForm<edoc_control::TF_eDocObservacao>(this);
    struct Libera {
        edoc_control::TF_eDocObservacao* f;
        ~Libera() { f->Free(); }
    } libera{dialogo};
    dialogo->prc_set_situacaoDocumento(situacaoPrimeira);
    dialogo->prc_set_tipoObservacao(Q_Observacoes.FieldByName(QStringLiteral("TIPO")).AsString());
    dialogo->prc_set_database(Q_Observacoes.database());
    dialogo->prc_set_dsObservacoes(&DS_Observacoes);
    dialogo->prc_set_telaEdoc(this);
    dialogo->ShowModal();
    // The memo edited the row in place; what was saved is read again next time.
    Q_Observacoes.Close();
}

void TF_eDoc_Nativo::btnDesfazerClick(QObject*)
{
    exigeDireitoExcluir();
    verificaSelecaoFaturamento(*selecionarNFe());
    if (!confirma(QStringLiteral("Deseja desfazer o faturamento da(s) nota(s) selecionada(s)?"))) return;
    if (Q_Romaneio.Active() && !Q_Romaneio.IsEmpty()) {
        // The user is asked only when redeliveries exist and not all of them are ticked. With 3 on
        // the manifest and 2 ticked the question appears; with 3 and 3, or with 0, the undo goes
        // on at once.
        const int reentregas = Q_Romaneio.FieldByName(QStringLiteral("QTDE_REENTREGA")).AsInteger();
        if (reentregas > 0 && reentregas != V_QtdeReentradaSelecionado &&
            !confirma(QStringLiteral("Atenção! Este Romaneio possui pedidos de Reentrega que não foram selecionados. "
                                     "Deseja continuar?")))
            return;
    }
    Botoes botoes(*this);
    botoes.desliga();
    // The queries given this database below work in the same transaction that is committed or
    // rolled back per row.
    data::Database& db = *Q_Romaneio.database();
    // Each ticked row is its own transaction. If the second of three fails, the first stays
    // undone, the second is rolled back, the third is not tried and the closing message is not
    // shown.
    for (Q_Romaneio.First(); !Q_Romaneio.Eof(); Q_Romaneio.Next()) {
        if (Q_Romaneio.FieldByName(QStringLiteral("SEL")).AsInteger() != 1) continue;
        try {
            if (!db.InTransaction()) db.StartTransaction();
            // Called ahead of the database work: where it throws, the invoicing of this row is
            // still untouched.
            publicarReclassificacaoWebhook(Q_Romaneio.FieldByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).AsString(),
                                           QStringLiteral("D"));
            data::Query desfaz;
            desfaz.SetDatabase(&db);
            desfaz.SQL.Add(QStringLiteral("BEGIN "));
            desfaz.SQL.Add(QStringLiteral(" NORVA_VEN.PKG_NOTA_SAIDA.DESFAZER_FATURAMENTO(:seq_romaneio, :sequencial_pedido); "));
            desfaz.SQL.Add(QStringLiteral("END;"));
            desfaz.ParamByName(QStringLiteral("seq_romaneio")).SetAsFloat(Q_Romaneio.FieldByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).AsFloat());
            desfaz.ParamByName(QStringLiteral("sequencial_pedido")).setValue(Q_Romaneio.FieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).value());
            desfaz.ExecSQL();
            const data::Value notaSaida = Q_Romaneio.FieldByName(QStringLiteral("SEQUENCIAL_NOTA_SAIDA")).value();
            // Only rows that are not redeliveries give back their retained ICMS-ST; a redelivery
            // row goes straight to the commit.
            if (Q_Romaneio.FieldByName(QStringLiteral("REENTREGA")).AsString() == QStringLiteral("Não")) {
                data::Query controle;
                controle.SetDatabase(&db);
                controle.SQL.SetText(QStringLiteral("SELECT COUNT(*) FROM NORVA_VEN.CONTROLE_ICMSST_RETIDO WHERE SEQUENCIAL_NOTA_SAIDA = :1"));
                controle.ParamByName(QStringLiteral("1")).setValue(notaSaida);
                controle.Open();
                if (controle.Fields(0).AsFloat() > 0) {
                    // Must run before the DELETE. It finds the incoming items through this note's
                    // own control rows, and once they are gone it would find nothing to give back.
                    devolverControleIcmsSt(notaSaida.toString());
                    data::Query apaga;
                    apaga.SetDatabase(&db);
                    apaga.SQL.SetText(QStringLiteral(
                        "BEGIN DELETE FROM NORVA_VEN.CONTROLE_ICMSST_RETIDO WHERE SEQUENCIAL_NOTA_SAIDA = :P_NOTA_SAIDA; END;"));
                    apaga.ParamByName(QStringLiteral("P_NOTA_SAIDA")).setValue(notaSaida);
                    apaga.ExecSQL();
                }
            }
            db.Commit();
        } catch (...) {
            if (db.InTransaction()) db.Rollback();
            habilitarBotoes(true, true);
            // The ticks are restored before the original exception goes on, with its type
            // unchanged, to whoever called the handler.
            remarcarSelecionados(*selecionarNFe());
            throw;
        }
    }
    ui::MessageDlg(QStringLiteral("Processamento Concluído!"), ui::MsgDlgType::Information, ui::mbOK);
    remarcarSelecionados(*selecionarNFe());
}

// For each control row of the outgoing note, works out what its incoming item still has when this
// note's use is left out, and writes that balance to another note's control row for the same item.
// It deletes nothing; the caller removes this note's rows afterwards.
void TF_eDoc_Nativo::devolverControleIcmsSt(const QString& sequencialNotaSaida)
{
    data::Query linhas;
    linhas.SQL.SetText(QStringLiteral(
        "SELECT C.ID_CONTROLE_ICMSST_RETIDO, C.SEQUENCIAL_NOTA_ENTRADA, C.CODIGO_MATERIAL "
        "FROM NORVA_VEN.CONTROLE_ICMSST_RETIDO C JOIN NORVA_MAT.ITEM_ENTRADA I "
        "ON I.SEQUENCIAL_NOTA_ENTRADA = C.SEQUENCIAL_NOTA_ENTRADA AND I.CODIGO_MATERIAL = C.CODIGO_MATERIAL "
        "WHERE C.SEQUENCIAL_NOTA_SAIDA = :SEQUENCIAL_NOTA_SAIDA"));
    linhas.ParamByName(QStringLiteral("SEQUENCIAL_NOTA_SAIDA")).SetAsString(sequencialNotaSaida);
    linhas.Open();
    // Judged on the first row alone: without a positive incoming note number there, the whole
    // method ends and no balance is changed.
    if (linhas.Eof() || !(linhas.FieldByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).AsFloat() > 0)) return;
    for (; !linhas.Eof(); linhas.Next()) {
        // What the incoming item still holds once the other outgoing notes' use is taken out.
        data::Query resto;
        // SUM OVER () repeats the total on every row, so the balance and a row id come back
        // together. With 100 units received and other notes using 30 and 20, both rows show QTD
        // 50. Only the first is read, so the lowest id is the one that gets 50 available units.
        resto.SQL.SetText(QStringLiteral(
            "SELECT I.QUANTIDADE - SUM(C.UNIDADES_UTILIZADAS) OVER () QTD, C.ID_CONTROLE_ICMSST_RETIDO "
            "FROM NORVA_VEN.CONTROLE_ICMSST_RETIDO C JOIN NORVA_MAT.ITEM_ENTRADA I "
            "ON I.SEQUENCIAL_NOTA_ENTRADA = C.SEQUENCIAL_NOTA_ENTRADA AND I.CODIGO_MATERIAL = C.CODIGO_MATERIAL "
            "WHERE C.SEQUENCIAL_NOTA_ENTRADA = :NOTA_ENTRADA AND C.CODIGO_MATERIAL = :MATERIAL "
            "AND C.SEQUENCIAL_NOTA_SAIDA <> :SEQUENCIAL_NOTA_SAIDA ORDER BY C.ID_CONTROLE_ICMSST_RETIDO"));
        resto.ParamByName(QStringLiteral("NOTA_ENTRADA")).setValue(linhas.FieldByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).value());
        resto.ParamByName(QStringLiteral("MATERIAL")).setValue(linhas.FieldByName(QStringLiteral("CODIGO_MATERIAL")).value());
        resto.ParamByName(QStringLiteral("SEQUENCIAL_NOTA_SAIDA")).SetAsString(sequencialNotaSaida);
        resto.Open();
        // No row means no other outgoing note draws on this item, so there is nowhere to write a
        // balance. A balance of zero or less is not written either; in both cases the next item is
        // still handled.
        if (resto.Eof() || !(resto.FieldByName(QStringLiteral("QTD")).AsFloat() > 0)) continue;
        // Written in the undo's own transaction: committing here would keep half an undo when a
        // later step of the same note fails.
        data::Query grava;
        grava.SQL.SetText(QStringLiteral("BEGIN UPDATE NORVA_VEN.CONTROLE_ICMSST_RETIDO SET UNIDADES_DISPONIVEIS = :QTD "
                                         "WHERE ID_CONTROLE_ICMSST_RETIDO = :ID_CONTROLE_ICMSST_RETIDO; END;"));
        grava.ParamByName(QStringLiteral("QTD")).SetAsFloat(resto.FieldByName(QStringLiteral("QTD")).AsFloat());
        grava.ParamByName(QStringLiteral("ID_CONTROLE_ICMSST_RETIDO")).setValue(resto.FieldByName(QStringLiteral("ID_CONTROLE_ICMSST_RETIDO")).value());
        grava.ExecSQL();
    }
}

void TF_eDoc_Nativo::publicarReclassificacaoWebhook(const QString& id, const QString& operacao)
{
    // The reclassification service is called only where the installation configured it.
    if (!U_NORVA::IntegracaoConfigurada(QStringLiteral("QuilloraWebhooks"), QStringLiteral("Reclassificacao"))) return;
    // Where the service is configured, the undo stops with an error instead of going on silently
    // without telling it. btnDesfazerClick then rolls the row back. Where it is not configured,
    // the method has already returned and the undo proceeds.
    throw data::DataError(QStringLiteral("Erro ao comunicar com o WebHooks \r") +
                          QStringLiteral("a reclassificação do romaneio %1 (%2) não está disponível neste módulo.").arg(id, operacao));
}

// The MDF-e tab's "Cancela": the check, the confirmation, then the dialog and each MDF-e.
void TF_eDoc_Nativo::cancelarMDFeFacade(const std::function<void()>& desligaBotoes)
{
    try {
        verificaSelecaoCancelamentoMDFe(*selecionarMDFe());
        if (!confirma(QStringLiteral("Deseja realmente Cancelar esta(s) MDFe(s)?"))) return;
        RichProgresso->Clear();
        justificativaCancelamento.clear();
        confirmouCancelamento = false;
        // Called past the check and the confirmation, so a refused selection or a "no" leaves the
        // buttons on. The guard in cancelarFacade switches them back on once this method is left.
        desligaBotoes();
        cancelarMDFeSelecionados();
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        // The error stops here and cancelarFacade ends normally; this path does not touch the
        // ticks, unlike the NF-e one.
        exibirLog(QString::fromUtf8(e.what()), ui::clRed);
    }
}

}  // namespace edoc_manager
