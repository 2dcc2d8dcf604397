// The trip tab: the CT-e of the trips the caller handed over (or of the romaneio's trip), the
// undoing of a CT-e's invoicing and the observations of CT-e in typing. The freight letters,
// fuelling orders and the carriers' e-mail have units of their own.

#include "U_eDoc_Nativo.h"


#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/ui/Dialogs.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace edoc_manager {

namespace {

// Shows the warning and then leaves by Abort, so code after a call can rely on the refused
// condition not holding. The user has already read the text, and the exception carries none.
[[noreturn]] void recusa(const QString& texto)
{
    ui::MessageDlg(texto, ui::MsgDlgType::Warning, ui::mbOK);
    throw data::Abort();
}

}  // namespace

// Builds the tab's button bar. btnAverbarSeguroManual is optional and joins the bar only if it
// exists by now, so it has to be created before this call.
void TF_eDoc_Nativo::criarAbaViagem()
{
    btnObservacoesViagem = new ui::Button(TabSheetViagem, QStringLiteral("btnObservacoesViagem"), QStringLiteral("Observações"));
    btnDesfazerFaturamentoCTe =
        new ui::Button(TabSheetViagem, QStringLiteral("btnDesfazerFaturamentoCTe"), QStringLiteral("Desfazer Manifestação"));
    auto* barra = new QHBoxLayout();
    barra->addWidget(btnObservacoesViagem);
    barra->addWidget(btnDesfazerFaturamentoCTe);
    if (btnAverbarSeguroManual) barra->addWidget(btnAverbarSeguroManual);
    barra->addStretch();
    // The cast is unchecked: the tab sheet must already have a QVBoxLayout.
    static_cast<QVBoxLayout*>(TabSheetViagem->layout())->addLayout(barra);
    btnObservacoesViagem->OnClick = ui::method(this, &TF_eDoc_Nativo::btnObservacoesViagemClick);
    btnDesfazerFaturamentoCTe->OnClick = ui::method(this, &TF_eDoc_Nativo::btnDesfazerFaturamentoCTeClick);
    Q_Romaneio.AfterScroll = [this](data::DataSet& ds) { Q_RomaneioAfterScroll(ds); };
}

void TF_eDoc_Nativo::gerenciarViagem()
{
    // When the entry cannot be opened, the form is not shown at all.
    if (!abrirEntradaViagem()) return;
    const double empresa = Q_Viagem.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat();
    VerificaVencimentoCertificado(QStringLiteral("cte"));
    vPermiteContigenciaFSDA = permiteContingenciaFSDA(empresa);
    carregarModosCTe();
    consultarStatusCTe();
    comboModo->SetItemIndex(0);
    // The visibility follows the component's own mode of operation and not the combo, which was
    // just set to its first entry.
    GroupBoxMotivoContingencia->setVisible(spdCTe().ModoOperacao() != fiscal::TModoOperacao::moNormal);
    ambiente(spdCTe());
    // Here the trip is given and the romaneio is 0; Q_RomaneioAfterScroll passes them the other
    // way round.
    verificarMDFeViagem(0, Q_Viagem.FieldByName(QStringLiteral("ID_CTE_VIAGEM")).AsFloat());
    ShowModal();
}

void TF_eDoc_Nativo::Q_RomaneioAfterScroll(data::DataSet& ds)
{
    // The event can arrive while the list is closed or empty, when there is no row to read.
    if (!ds.Active() || ds.IsEmpty()) return;
    const double romaneio = ds.FieldByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).AsFloat();
    if (romaneio == v_sequencial_romaneio_selecionado) return;
    // Stored before the two calls below, so that a further scroll event on the same romaneio
    // during them returns at once.
    v_sequencial_romaneio_selecionado = romaneio;
    vincularViagemRomaneio(romaneio);
    verificarMDFeViagem(romaneio, 0);
}

// ---- undoing a CT-e's invoicing ----

void TF_eDoc_Nativo::btnDesfazerFaturamentoCTeClick(QObject*)
{
    // The permission and the state of the selection are checked before the question is asked, so
    // the user confirms only what may go ahead.
    U_NORVA::VerificaPermissaoFaturarCTe();
    verificaSelecaoFaturamento(*selecionarCTe());
    if (ui::MessageDlg(QStringLiteral("Deseja desfazer o faturamento do(s) CTe(s) selecionado(s)?"),
                       ui::MsgDlgType::Confirmation, ui::mbYesNo) != ui::mrYes)
        return;
    habilitarBotoes(false, false);
    // The trip tab's own list: the romaneio's notes, when the manager shows them too, carry no CT-e.
    data::Query& lista = Q_Viagem;
    try {
        // The pairs are copied before the first change, so the calls below do not depend on the
        // list's cursor.
        std::vector<std::pair<double, double>> ctes;
        for (lista.First(); !lista.Eof(); lista.Next())
            if (lista.FieldByName(QStringLiteral("SEL")).AsInteger() == 1)
                ctes.emplace_back(lista.FieldByName(QStringLiteral("ID_CTE_VIAGEM")).AsFloat(),
                                  lista.FieldByName(QStringLiteral("ID_CTE")).AsFloat());
        // Each call commits by itself: if the third of five fails, the first two stay undone and
        // the last two are not tried.
        for (const auto& [viagem, cte] : ctes) desfazerFaturamentoCTe(viagem, cte);
    } catch (...) {
        // The buttons and the selection are restored before the error goes on to the caller.
        habilitarBotoes(true, false);
        reselecionarCTe(Q_CTeSelecionado);
        throw;
    }
    ui::MessageDlg(QStringLiteral("Processamento Concluído!"), ui::MsgDlgType::Information, ui::mbOK);
    // Closing and opening runs the query again, so the rows show the new state.
    lista.Close();
    lista.Open();
    habilitarBotoes(true, false);
}

void TF_eDoc_Nativo::desfazerFaturamentoCTe(double id_cte_viagem, double id_cte)
{
    data::Query q(QStringLiteral("Data_Base"));
    // Rows in Q_VerificaFat_NFe_CTe mean that the CT-e belongs to a romaneio: the romaneio
    // procedure is then called with trip 0. Otherwise the trip's own id is passed.
    const bool romaneio = Q_VerificaFat_NFe_CTe.Active() && !Q_VerificaFat_NFe_CTe.IsEmpty();
    q.SQL.Add(QStringLiteral("BEGIN"));
    q.SQL.Add(romaneio ? QStringLiteral("  NORVA_FIS.PKG_CTE.DESFATURAR_CTE_ROMANEIO(:viagem, :id_cte);")
                       : QStringLiteral("  NORVA_FIS.PKG_CTE.DESFATURAR_CTE(:viagem, :id_cte);"));
    // The commit is part of the block, so an error in the procedure skips it.
    q.SQL.Add(QStringLiteral("  COMMIT;"));
    q.SQL.Add(QStringLiteral("END;"));
    q.ParamByName(QStringLiteral("viagem")).SetAsFloat(romaneio ? 0 : id_cte_viagem);
    q.ParamByName(QStringLiteral("id_cte")).SetAsFloat(id_cte);
    q.ExecSQL();
}

// ---- observations ----

void TF_eDoc_Nativo::verificaSelecaoObservacaoCTe(data::DataSet& query)
{
    if (query.IsEmpty()) recusa(QStringLiteral("Selecione um conhecimento para prosseguir!"));
    // One CT-e in another situation refuses the whole selection. The loop leaves the cursor at the
    // end.
    for (query.First(); !query.Eof(); query.Next())
        if (query.FieldByName(QStringLiteral("SITUACAO")).AsString().trimmed() != QLatin1String("D"))
            recusa(QStringLiteral("Somente é permitido alterar observações de conhecimento de transporte em digitaçao!"));
}

void TF_eDoc_Nativo::btnObservacoesViagemClick(QObject*)
{
    data::Query& ctes = *selecionarCTe();
    verificaSelecaoObservacaoCTe(ctes);
    // Needed because the check above has run through all the rows. Only the first selected CT-e is
    // opened, whatever the number selected.
    ctes.First();
    const data::Value id = ctes.FieldByName(QStringLiteral("ID_CTE")).value();
    const QString situacao = ctes.FieldByName(QStringLiteral("SITUACAO")).AsString().trimmed();
    abrirObservacoes(QStringLiteral("SELECT 'ct' TIPO, OBSERVACOES_GERAIS OBSERVACOES FROM NORVA_FIS.CTE WHERE ID_CTE = :ID_CTE"),
                     QStringLiteral("ID_CTE"), id);
    mostrarObservacoes(situacao);
}

}  // namespace edoc_manager
