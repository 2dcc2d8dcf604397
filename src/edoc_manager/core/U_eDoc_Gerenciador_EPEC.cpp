// The EPEC watch both managers share: the red panel over the pages counting the company's
// NF-e left in EPEC contingency, its timer and the dialog its button opens.

#include "U_eDoc_Gerenciador.h"

#include "edoc_control/U_eDocContingenciaEPEC.h"

#include "platform/data/Errors.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Dialogs.h"

#include <QHBoxLayout>

namespace edoc_manager {

// Builds the alert panel hidden and its timer stopped, then drives both from the parameter query.
// HabilitarControleContingenciaEPEC sets the interval and starts the timer; each tick hands the
// current emission form to TrataIndicadoresContingencia, which counts the pending notes and shows
// or hides the panel. The button opens a modal dialog and repeats the same count once it closes.
// criarAlertaEPEC has to run before the timer, panel or label is used, since no method checks
// those pointers for null. Q_Parametros is shared and is opened by the first method that finds it
// closed.
void TF_eDoc_Gerenciador::criarAlertaEPEC()
{
    pnlAlerta = new ui::Panel(this, QStringLiteral("pnlAlerta"));
    ui::setAlign(pnlAlerta, ui::Align::Top, 28);
    pnlAlerta->setStyleSheet(QStringLiteral("#pnlAlerta { background-color: #ff0000; }"));
    auto* l = new QHBoxLayout(pnlAlerta);
    l->setContentsMargins(4, 2, 4, 2);
    lblTextoDocumentosPendentes = new ui::Label(pnlAlerta, QStringLiteral("lblTextoDocumentosPendentes"));
    lblTextoDocumentosPendentes->setAlignment(Qt::AlignCenter);
    lblTextoDocumentosPendentes->setStyleSheet(QStringLiteral("color: #ffffff; font-weight: bold;"));
    lblTextoDocumentosPendentes->setCursor(Qt::PointingHandCursor);
    btnContingencia = new ui::SpeedButton(pnlAlerta, QStringLiteral("btnContingencia"), QStringLiteral("EPEC"),
                                          QStringLiteral("Visualizar e Transmitir Documentos EPEC não Autorizados"));
    l->addWidget(lblTextoDocumentosPendentes, 1);
    l->addWidget(btnContingencia);
    pnlAlerta->hide();
    btnContingencia->OnClick = ui::method(this, &TF_eDoc_Gerenciador::btnContingenciaClick);

    TimerStandBy = new ui::Timer(this, QStringLiteral("TimerStandBy"));
    TimerStandBy->SetEnabled(false);
    TimerStandBy->SetInterval(60000);
    TimerStandBy->SetOnTimer(ui::method(this, &TF_eDoc_Gerenciador::TimerStandByTimer));
}

bool TF_eDoc_Gerenciador::abaNFeAtiva() const
{
    // A null page control gives the same answer as no active page: false, so the panel is hidden.
    const ui::TabSheet* aba = PageControl1 ? PageControl1->ActivePage() : nullptr;
    return aba && (aba == TabSheetNFe || aba == TabSheetRomaneio || aba == TabSheetOrdemCompra);
}

// Habilitar is only a request: unless ATIVA_CONTROLE_EPEC is 1 it is overridden and the timer ends
// up stopped.
void TF_eDoc_Gerenciador::HabilitarControleContingenciaEPEC(bool Habilitar)
{
    if (!Q_Parametros.Active()) abrirParametros();
    if (Q_Parametros.FieldByName(QStringLiteral("ATIVA_CONTROLE_EPEC")).AsInteger() == 1) {
        const int intervalo = Q_Parametros.FieldByName(QStringLiteral("CONTROLE_EPEC_INTERVALO")).AsInteger();
        if (intervalo == 0) {
            // Stopped before the box opens, so a timer left running from an earlier call does not
            // go on ticking without a configured interval.
            TimerStandBy->SetEnabled(false);
            ui::MessageDlg(QStringLiteral("Intervalo para o Controle de Contingência EPEC não configurado nos Parametros "
                                          "da NFe. Por favor Verique!"),
                           ui::MsgDlgType::Warning, ui::mbOK);
            throw data::Abort();
        }
        // The parameter is in minutes and the timer in milliseconds: 5 becomes 300000.
        TimerStandBy->SetInterval(intervalo * 60000);
    } else {
        Habilitar = false;
    }
    TimerStandBy->SetEnabled(Habilitar);
}

void TF_eDoc_Gerenciador::TimerStandByTimer(QObject*) { TrataIndicadoresContingencia(obterFormaEmissao()); }

void TF_eDoc_Gerenciador::TrataIndicadoresContingencia(const TFormaEmissao& Forma_Emissao)
{
    // The EPEC notes are NF-e: the other documents' tabs never show the panel.
    if (!abaNFeAtiva()) {
        pnlAlerta->hide();
        return;
    }
    if (!Q_Parametros.Active()) abrirParametros();
    if (Forma_Emissao.codigo != 1 || Q_Parametros.FieldByName(QStringLiteral("ATIVA_CONTROLE_EPEC")).AsInteger() != 1)
        return;
    try {
        // What the dialog lists as not authorised for this company: its NF-e in EPEC, in
        // processing or refused.
        data::Query q(QStringLiteral("Data_Base"));
        q.SQL.Add("select count(1) qtd                                ");
        q.SQL.Add("  from norva_nfe.nota_fiscal nf                    ");
        // Characters 21 and 22 of an access key hold the document model, and 55 is the NF-e.
        q.SQL.Add(" where substr(nf.chave_acesso,21,2) = '55'         ");
        q.SQL.Add("   and nf.chave_acesso is not null                 ");
        q.SQL.Add("   and nf.situacao in ('P', 'R')                   ");
        q.SQL.Add("   and nf.forma_emissao = '4'                      ");
        q.SQL.Add("   and nf.codigo_empresa = :codigo_empresa         ");
        q.ParamByName(QStringLiteral("codigo_empresa"))
            .SetAsFloat(Q_Parametros.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat());
        q.Open();
        const int qtd = q.FieldByName(QStringLiteral("QTD")).AsInteger();
        lblTextoDocumentosPendentes->setText(
            QStringLiteral("Documentos em Contingência não Autorizados: %1 (Transmitir)").arg(qtd));
        // The count alone decides: 3 pending notes show the panel, 0 hides it.
        pnlAlerta->setVisible(qtd > 0);
        pnlAlerta->setEnabled(qtd > 0);
    } catch (...) {
        // Without a fresh count an old number must not stay on screen, so the panel goes before
        // the error travels on to the caller.
        pnlAlerta->hide();
        throw;
    }
}

void TF_eDoc_Gerenciador::btnContingenciaClick(QObject*)
{
    // Tested on the description, ignoring case, and before the dialog is built, so a refusal has
    // nothing to undo.
    if (obterFormaEmissao().descricao.toUpper() != QLatin1String("NORMAL")) {
        ui::MessageDlg(QStringLiteral("A forma de emissão deve estar no Modo Normal para realizar as transmissões. Por Favor "
                                      "Verifique"),
                       ui::MsgDlgType::Warning, ui::mbOK);
        throw data::Abort();
    }
    edoc_control::TGerenciadorEPEC g;
    if (!Q_Parametros.Active()) abrirParametros();
    g.codigoEmpresa = Q_Parametros.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat();
    // The dialog's manager borrows this form's query and progress box, and its callback captures
    // this. They stay valid because the dialog is modal and destroyed before this method returns.
    g.Q_NFeSelecionada = &Q_NFeSelecionada;
    g.RichProgresso = RichProgresso;
    g.resolverNFeFacade = [this](data::Query& notas) { completarNotasEPEC(notas); };
    // g is moved into the form here, so it must be completely filled before this line and not used
    // after it.
    std::unique_ptr<edoc_control::TF_eDocContingenciaEPEC> dialogo(
        ui::CreateForm<edoc_control::TF_eDocContingenciaEPEC>(this, std::move(g)));
    dialogo->ShowModal();
    // The alert panel counts what is left.
    TrataIndicadoresContingencia(obterFormaEmissao());
}

}  // namespace edoc_manager
