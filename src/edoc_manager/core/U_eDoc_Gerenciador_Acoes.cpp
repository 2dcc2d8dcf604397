// The side actions both managers run the same way: the observations dialog of the romaneio
// and cattle-order tabs, undoing a romaneio's invoicing (with the retained ICMS-ST given back
// and the reclassification webhook), the commitment term of the ticked romaneios, and the
// wiring of these and the other shared buttons (certificates, receipts, monitoring,
// documents, printing on pre-printed forms).

#include "U_eDoc_Gerenciador.h"

#include "edoc_control/U_eDocObservacao.h"
#include "framework/U_NORVA.h"
#include "integrations/IntegracaoConsole.h"
#include "integrations/Webhooks.API.Reclassificacao.h"
#include "printing/U_ImprimeDocumento.h"

#include "platform/data/Database.h"
#include "platform/data/Errors.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"

#include <QSet>

namespace edoc_manager {

namespace {

// Only an explicit Yes returns true. Answering No or leaving the dialog any other way counts as
// refusal, so callers can simply return on false.
bool pergunta(const QString& texto)
{
    return ui::MessageDlg(texto, ui::MsgDlgType::Confirmation, ui::mbYesNo) == ui::mrYes;
}

}  // namespace

// Both document buttons share one handler, and the two observation buttons, one per tab, end in
// the same observacoes(), which finds its dataset through selecionarNFe(). The lambdas are there
// because observacoes() takes no sender argument.
void TF_eDoc_Gerenciador::ligarAcoesComuns()
{
    BtnCertificados->OnClick = ui::method(this, &TF_eDoc_Gerenciador::BtnCertificadosClick);
    BtnMonitoramento->OnClick = ui::method(this, &TF_eDoc_Gerenciador::BtnMonitoramentoClick);
    btnObservacoesRomaneio->OnClick = [this](QObject*) { observacoes(); };
    btnObservacoesCompraGado->OnClick = [this](QObject*) { observacoes(); };
    btnDesfazer->OnClick = ui::method(this, &TF_eDoc_Gerenciador::btnDesfazerClick);
    btnTermoCompromisso->OnClick = ui::method(this, &TF_eDoc_Gerenciador::btnTermoCompromissoClick);
    btnDocumentos->OnClick = ui::method(this, &TF_eDoc_Gerenciador::btnDocumentosClick);
    btnDocumentosPy->OnClick = ui::method(this, &TF_eDoc_Gerenciador::btnDocumentosClick);
    criarComprovantes();
    ligarImpressaoNota();
    criarCartaFrete();
    criarAbastecimentoViagem();
}

// Works on a single note even when several are ticked: the cursor goes to the first row of the
// current dataset, and both the id and the SITUACAO passed to the dialog come from that row. The
// selection check's result is not used here, so it can stop the action only by throwing.
void TF_eDoc_Gerenciador::observacoes()
{
    verificaSelecaoObservacoes(*selecionarNFe());
    data::Query& notas = *selecionarNFe();
    notas.First();
    const data::Value id = notas.FieldByName(QStringLiteral("ID_NOTA_FISCAL")).value();
    // The same id is looked up in four tables, and the literal in TIPO records which one matched.
    // mostrarObservacoes() reads that tag to tell the dialog what kind of document it is editing,
    // so a new branch needs its own TIPO value.
    abrirObservacoes(QStringLiteral(
        "SELECT 'ne' TIPO, OBSERVACOES_ADICIONAIS OBSERVACOES FROM NORVA_MAT.NOTA_ENTRADA WHERE ID_NOTA_FISCAL = :ID_NOTA_FISCAL "
        "UNION ALL SELECT 'ns' TIPO, OBSERVACOES_CORPO OBSERVACOES FROM NORVA_MAT.NOTA_SAIDA WHERE ID_NOTA_FISCAL = :ID_NOTA_FISCAL "
        "UNION ALL SELECT 'ct' TIPO, OBSERVACOES_GERAIS OBSERVACOES FROM NORVA_FIS.CTE WHERE ID_CTE = :ID_NOTA_FISCAL "
        "UNION ALL SELECT 'mdf' TIPO, INFORMACAO_COMPLEMENTAR OBSERVACOES FROM NORVA_FIS.MDFE WHERE ID_MDFE = :ID_NOTA_FISCAL"),
                     QStringLiteral("ID_NOTA_FISCAL"), id);
    mostrarObservacoes(selecionarNFe()->FieldByName(QStringLiteral("SITUACAO")).AsString().trimmed());
}

// The SQL and its key parameter come from the caller, so another screen can supply its own lookup.
// Whatever the statement, it must return a TIPO column, because mostrarObservacoes() reads it.
void TF_eDoc_Gerenciador::abrirObservacoes(const QString& sql, const QString& parametro, const data::Value& id)
{
    // Q_Observacoes is a member reused from call to call, so it is closed before its SQL is
    // replaced. This also clears a result left open when an exception skipped the Close in
    // mostrarObservacoes().
    Q_Observacoes.Close();
    Q_Observacoes.SQL.SetText(sql);
    Q_Observacoes.ParamByName(parametro).setValue(id);
    Q_Observacoes.CachedUpdates = true;
    Q_Observacoes.Open();
}

// Needs Q_Observacoes already opened by abrirObservacoes(). The dialog works on that live query
// through DS_Observacoes, so the query has to stay open until ShowModal returns.
void TF_eDoc_Gerenciador::mostrarObservacoes(const QString& situacaoPrimeira)
{
    auto* dialogo = ui::CreateForm<edoc_control::TF_eDocObservacao>(this);
    // Frees the form on every way out, including an exception from one of the setters or from
    // ShowModal.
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

// Checks and questions come first and change nothing. After them, each ticked row is handled in
// turn: webhook, undo procedure, retained ICMS-ST, commit. Since every row commits on its own, a
// failure on the third ticked row leaves the first two undone and the rest untouched.
void TF_eDoc_Gerenciador::btnDesfazerClick(QObject*)
{
    // Undoing invoicing takes notes out of force: the session's right to delete.
    U_NORVA::ExigeDireito(U_NORVA::LeDireitosSessao().NO_Delete, QStringLiteral("excluir"));
    verificaSelecaoFaturamento(*selecionarNFe());
    if (!pergunta(QStringLiteral("Deseja desfazer o faturamento da(s) nota(s) selecionada(s)?"))) return;
    if (Q_Romaneio.Active() && !Q_Romaneio.IsEmpty()) {
        // Asks again only when the romaneio has redeliveries and the number selected differs. With
        // 3 redeliveries and 2 selected the question appears; with 3 of 3, or with none on the
        // romaneio, it does not.
        const int reentregas = Q_Romaneio.FieldByName(QStringLiteral("QTDE_REENTREGA")).AsInteger();
        if (reentregas > 0 && reentregas != V_QtdeReentradaSelecionado &&
            !pergunta(QStringLiteral("Atenção! Este Romaneio possui pedidos de Reentrega que não foram selecionados. "
                                     "Deseja continuar?")))
            return;
    }
    habilitarBotoes(false, false);
    // Declared after the last early return, so it exists only once the buttons have been disabled,
    // and re-enables them on both the normal and the failing exit.
    struct Religa {
        TF_eDoc_Gerenciador& f;
        ~Religa() { f.habilitarBotoes(true, false); }
    } religa{*this};
    // The undo, the count and the delete are all bound to this one connection, so a single Commit
    // or Rollback covers them.
    data::Database& db = *Q_Romaneio.database();
    // Rows are per order, so one romaneio can appear several times. If romaneio 500 has orders 10
    // and 11 ticked, the undo procedure runs twice but the webhook step runs once.
    QSet<QString> publicados;
    for (Q_Romaneio.First(); !Q_Romaneio.Eof(); Q_Romaneio.Next()) {
        if (Q_Romaneio.FieldByName(QStringLiteral("SEL")).AsInteger() != 1) continue;
        try {
            // The service hears of each romaneio once, before its undo: a refusal leaves the romaneio
            // invoiced, and the call's log rows stay whatever the undo does afterwards.
            const QString romaneio = Q_Romaneio.FieldByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).AsString();
            if (!publicados.contains(romaneio)) {
                publicarReclassificacaoWebhook(romaneio, QStringLiteral("D"));
                publicados.insert(romaneio);
            }
            // Started after the webhook step, so this code does not hold a new transaction open
            // while waiting for the service to answer.
            if (!db.InTransaction()) db.StartTransaction();
            data::Query desfaz;
            desfaz.SetDatabase(&db);
            desfaz.SQL.Add(QStringLiteral("BEGIN "));
            desfaz.SQL.Add(QStringLiteral(" NORVA_VEN.PKG_NOTA_SAIDA.DESFAZER_FATURAMENTO(:seq_romaneio, :sequencial_pedido); "));
            desfaz.SQL.Add(QStringLiteral("END;"));
            desfaz.ParamByName(QStringLiteral("seq_romaneio")).SetAsFloat(Q_Romaneio.FieldByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).AsFloat());
            desfaz.ParamByName(QStringLiteral("sequencial_pedido")).setValue(Q_Romaneio.FieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).value());
            desfaz.ExecSQL();
            // Read from the grid's row rather than queried again, so the number is still at hand
            // after the procedure has run.
            const data::Value notaSaida = Q_Romaneio.FieldByName(QStringLiteral("SEQUENCIAL_NOTA_SAIDA")).value();
            // The text must be exactly "Não". Any other value, an empty one included, skips the
            // ICMS-ST part.
            if (Q_Romaneio.FieldByName(QStringLiteral("REENTREGA")).AsString() == QStringLiteral("Não")) {
                data::Query controle;
                controle.SetDatabase(&db);
                controle.SQL.SetText(QStringLiteral("SELECT COUNT(*) FROM NORVA_VEN.CONTROLE_ICMSST_RETIDO WHERE SEQUENCIAL_NOTA_SAIDA = :1"));
                controle.ParamByName(QStringLiteral("1")).setValue(notaSaida);
                controle.Open();
                if (controle.Fields(0).AsFloat() > 0) {
                    // Must run before the delete below: it finds the incoming notes through this
                    // outgoing note's own control rows, and with those gone it would have nothing
                    // to go by.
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
            // A webhook refusal can land here before any transaction was started, hence the test
            // before rolling back.
            if (db.InTransaction()) db.Rollback();
            habilitarBotoes(true, true);
            // The ticks are put back before the error travels on, so the user still sees what was
            // selected.
            remarcarSelecionados(*selecionarNFe());
            throw;
        }
    }
    ui::MessageDlg(QStringLiteral("Processamento Concluído!"), ui::MsgDlgType::Information, ui::mbOK);
    remarcarSelecionados(*selecionarNFe());
}

// For each incoming item the undone note drew on, recomputes the balance left by the other
// outgoing notes and stores it on one of their control rows.
void TF_eDoc_Gerenciador::devolverControleIcmsSt(const QString& sequencialNotaSaida)
{
    data::Query linhas;
    linhas.SQL.SetText(QStringLiteral(
        "SELECT C.ID_CONTROLE_ICMSST_RETIDO, C.SEQUENCIAL_NOTA_ENTRADA, C.CODIGO_MATERIAL "
        "FROM NORVA_VEN.CONTROLE_ICMSST_RETIDO C JOIN NORVA_MAT.ITEM_ENTRADA I "
        "ON I.SEQUENCIAL_NOTA_ENTRADA = C.SEQUENCIAL_NOTA_ENTRADA AND I.CODIGO_MATERIAL = C.CODIGO_MATERIAL "
        "WHERE C.SEQUENCIAL_NOTA_SAIDA = :SEQUENCIAL_NOTA_SAIDA"));
    linhas.ParamByName(QStringLiteral("SEQUENCIAL_NOTA_SAIDA")).SetAsString(sequencialNotaSaida);
    linhas.Open();
    if (linhas.Eof() || !(linhas.FieldByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).AsFloat() > 0)) return;
    for (; !linhas.Eof(); linhas.Next()) {
        // What the incoming item still holds once the other outgoing notes' use is taken out.
        data::Query resto;
        // The windowed SUM gives every row the same total. If the item came in with 100 units, the
        // undone note used 20 and two others used 30 and 10, QTD is 100 - 40 = 60 on both
        // remaining rows; the 20 are left out by the <> condition.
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
        // With no other outgoing note on the item there is no row to hold a balance, and a balance
        // of zero or less is not written.
        if (resto.Eof() || !(resto.FieldByName(QStringLiteral("QTD")).AsFloat() > 0)) continue;
        // Written in the undo's own transaction: committing here would keep half an undo when a
        // later step of the same note fails.
        data::Query grava;
        // Only the first row of resto is used, the one with the lowest ID_CONTROLE_ICMSST_RETIDO;
        // the others keep their value.
        grava.SQL.SetText(QStringLiteral("BEGIN UPDATE NORVA_VEN.CONTROLE_ICMSST_RETIDO SET UNIDADES_DISPONIVEIS = :QTD "
                                         "WHERE ID_CONTROLE_ICMSST_RETIDO = :ID_CONTROLE_ICMSST_RETIDO; END;"));
        grava.ParamByName(QStringLiteral("QTD")).SetAsFloat(resto.FieldByName(QStringLiteral("QTD")).AsFloat());
        grava.ParamByName(QStringLiteral("ID_CONTROLE_ICMSST_RETIDO")).setValue(resto.FieldByName(QStringLiteral("ID_CONTROLE_ICMSST_RETIDO")).value());
        grava.ExecSQL();
    }
}

bool TF_eDoc_Gerenciador::romaneioPossuiLotes(const QString& id)
{
    // A box shipped for one of the romaneio's orders whose product is stock (it has a fiscal item type).
    data::Query q;
    q.SQL.Add("SELECT COUNT(*) FROM NORVA_VEN.PEDIDO P");
    q.SQL.Add("  JOIN NORVA_VEN.ITEM_PEDIDO IP ON IP.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO");
    q.SQL.Add("  JOIN NORVA_VEN.ITEM_PEDIDO_LOTE L ON L.SEQUENCIAL_ITEM_PEDIDO = IP.SEQUENCIAL_ITEM_PEDIDO");
    q.SQL.Add("  JOIN NORVA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO");
    q.SQL.Add(" WHERE P.SEQUENCIAL_ROMANEIO = :ROMANEIO AND PR.TIPO_ITEM_FISCAL IS NOT NULL");
    bool numero = false;
    const double romaneio = id.trimmed().toDouble(&numero);
    // An empty or non-numeric id answers false without touching the database, which makes
    // publicarReclassificacaoWebhook() return without calling the service.
    if (!numero) return false;
    q.ParamByName(QStringLiteral("ROMANEIO")).SetAsFloat(romaneio);
    q.Open();
    return q.Fields(0).AsFloat() > 0;
}

// Returns quietly when there is nothing to report or the feature is off, and throws when the
// service does not accept. The undo relies on that throw to stop before changing the romaneio.
void TF_eDoc_Gerenciador::publicarReclassificacaoWebhook(const QString& id, const QString& operacao)
{
    // The reclassification service is called only where the installation configured it.
    if (!romaneioPossuiLotes(id)) return;
    if (!integrations::RecursoHabilitado(QStringLiteral("QuilloraWebhooks"), QStringLiteral("Reclassificacao"))) return;
    QString resultado;
    try {
        integrations::TReclassificacao reclassificacao;
        resultado = reclassificacao.Post_Reclassificacao(id, operacao, QStringLiteral("FAT"), QStringLiteral("N"));
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        resultado = QString::fromUtf8(e.what());
    }
    // A refusal and a caught exception meet here: anything but exactly "OK", even an empty answer,
    // becomes a DataError carrying the text received.
    if (resultado != QLatin1String("OK")) throw data::DataError(QStringLiteral("Erro ao comunicar com o WebHooks \r") + resultado);
}

QString TF_eDoc_Gerenciador::romaneiosTermoCompromisso()
{
    // Key 1 is emptied before the selection step and is the key the query filters on; ids left
    // from an earlier run would otherwise add romaneios nobody ticked.
    U_NORVA::LimpaClausulaIn(1);
    selecionarNotasRomaneio();
    data::Query q(QStringLiteral("Data_Base"));
    // Several notes can share a romaneio, so DISTINCT keeps one line for each: two notes of 500
    // and one of 501 give "500\r\n501". Notes without a romaneio are dropped, and if none remain
    // the result is an empty string.
    q.SQL.Add("SELECT DISTINCT S.SEQUENCIAL_ROMANEIO FROM NORVA_MAT.NOTA_SAIDA S");
    q.SQL.Add(" WHERE S.ID_NOTA_FISCAL IN (SELECT CI.NUMERO FROM NORVA.CLAUSULA_IN CI WHERE CI.CHAVE = 1)");
    q.SQL.Add("   AND S.SEQUENCIAL_ROMANEIO IS NOT NULL");
    q.SQL.Add(" ORDER BY S.SEQUENCIAL_ROMANEIO");
    q.Open();
    QStringList romaneios;
    for (q.First(); !q.Eof(); q.Next()) romaneios << q.FieldByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).AsString();
    return romaneios.join(QStringLiteral("\r\n"));
}

// Prints nothing unless the sales parameters name a document for the term and at least one
// selected note belongs to a romaneio.
void TF_eDoc_Gerenciador::btnTermoCompromissoClick(QObject*)
{
    if (!Q_ParametrosVendas.Active()) {
        data::Query* ativo = obterDatasetAtivo();
        // The parameters are looked up by the company of the active dataset, or by company 0 when
        // there is no active dataset.
        Q_ParametrosVendas.ParamByName(QStringLiteral("CODIGO_EMPRESA"))
            .SetAsFloat(ativo ? ativo->FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat() : 0);
        Q_ParametrosVendas.Open();
    }
    // IsEmpty is tested first so that the field is read only when there is a row.
    if (Q_ParametrosVendas.IsEmpty() || Q_ParametrosVendas.FieldByName(QStringLiteral("ID_DOCUMENTO_TERMO_COMPROMISSO")).IsNull()) {
        ui::MessageDlg(QStringLiteral("É necessário parametrizar o documento referente ao Termo de Compromisso nos Parâmetros "
                                      "Comerciais aba Faturamento. Verifique!"),
                       ui::MsgDlgType::Warning, ui::mbOK);
        return;
    }
    const QString romaneios = romaneiosTermoCompromisso();
    if (romaneios.isEmpty()) return;
    auto* f = ui::CreateForm<printing::TF_ImprimeDocumento>(&ui::application());
    struct Libera {
        printing::TF_ImprimeDocumento* f;
        ~Libera() { f->Free(); }
    } libera{f};
    // All romaneios travel in one parameter, as the line-separated text built above, so the
    // document is requested once and not once per romaneio.
    f->ImprimeDocumentoSemTela(Q_ParametrosVendas.FieldByName(QStringLiteral("ID_DOCUMENTO_TERMO_COMPROMISSO")).AsFloat(),
                               {{QStringLiteral("SEQUENCIAL_ROMANEIO"), romaneios}}, f->B_Visualiza);
}

}  // namespace edoc_manager
