// The status group both managers share: the "Atualiza" button held off by its timer, the
// reading of the status text, the mode panel's pick with its confirmation, and the
// certificate's expiry warning. Where the two forms differ (the fiscal components or the
// document-manager server) the transport answers.

#include "U_eDoc_Gerenciador.h"

#include "edoc_control/U_ControleTipoDocumento.h"
#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/ui/Dialogs.h"

#include <QColor>
#include <QDir>
#include <QHBoxLayout>
#include <QSettings>

namespace edoc_manager {

namespace {

// The family of the page shown, which the status button and the mode combo serve.
TF_eDoc_Gerenciador::TipoAba familiaDaPagina(const TF_eDoc_Gerenciador& f)
{
    using TipoAba = TF_eDoc_Gerenciador::TipoAba;
    const ui::TabSheet* ativa = f.PageControl1->ActivePage();
    if (ativa == f.TabSheetMDFe) return TipoAba::MDFe;
    if (ativa == f.TabSheetCTe || ativa == f.TabSheetViagem) return TipoAba::CTe;
    if (ativa == f.TabSheetNFSe) return TipoAba::NFSe;
    // Tabs without a test of their own are served as NFe, which covers the Romaneio and
    // OrdemCompra pages that abaNFeAtiva also groups with it.
    return TipoAba::NFe;
}

}  // namespace

int TF_eDoc_Gerenciador::intervaloAtualizaStatus()
{
    // Read from the ini file in the host program's folder on each call, with no copy kept in
    // memory.
    const QSettings s(QDir(edoc_control::PastaProgramaHospedeiro()).filePath(QStringLiteral("eDocManager.ini")),
                      QSettings::IniFormat);
    bool ok = false;
    const int ms = s.value(QStringLiteral("Status/IntervaloAtualizacao")).toInt(&ok);
    // A missing key, a text that is not a number, zero or a negative value all give 180000 ms,
    // three minutes.
    return ok && ms > 0 ? ms : 180000;
}

// Adds behaviour to controls that must already exist: the status button, the mode combo, the
// certificate panel and the status group with its layout.
void TF_eDoc_Gerenciador::criarControlesStatus()
{
    TimerAtualizaStatus = new ui::Timer(this, QStringLiteral("TimerAtualizaStatus"));
    // Created stopped: the wait begins only when esperaStatus(true) is called.
    TimerAtualizaStatus->SetEnabled(false);
    TimerAtualizaStatus->SetInterval(intervaloAtualizaStatus());
    TimerAtualizaStatus->SetOnTimer(ui::method(this, &TF_eDoc_Gerenciador::TimerAtualizaStatusTimer));
    btnAtualizaStatus->setToolTip(QStringLiteral("Consulta e Atualiza Status Serviço"));
    btnAtualizaStatus->OnClick = ui::method(this, &TF_eDoc_Gerenciador::btnAtualizaStatusClick);
    comboModo->OnChange = ui::method(this, &TF_eDoc_Gerenciador::comboModoCloseUp);
    // The entry before the latest change, where a refused change puts the combo back.
    connect(comboModo, &QComboBox::currentIndexChanged, this, [this](int i) {
        // The order matters: the old current entry is saved before it is overwritten. Going from 0
        // to 2 leaves modoAnterior 0 and modoAtual 2. On the very first change there is no
        // modoAtual yet, so modoAnterior stays invalid, which alterarModoFacade allows for.
        comboModo->setProperty("modoAnterior", comboModo->property("modoAtual"));
        comboModo->setProperty("modoAtual", i);
    });

    lblInfoCertificado = new ui::Label(pnlVerificaCertificado, QStringLiteral("lblInfoCertificado"));
    lblInfoCertificado->SetAutoSize(false);
    lblInfoCertificado->setAlignment(Qt::AlignCenter);
    lblInfoCertificado->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    auto* l = new QHBoxLayout(pnlVerificaCertificado);
    l->setContentsMargins(4, 0, 4, 0);
    l->addWidget(lblInfoCertificado, 1);
    lblInfoDataCertificado = new ui::Label(GroupBoxEdoc, QStringLiteral("lblInfoDataCertificado"));
    LayoutEdoc->addRow(new ui::Label(GroupBoxEdoc, QStringLiteral("Label30"), QStringLiteral("Data Certificado")),
                       lblInfoDataCertificado);
}

// ---- the service status ----

void TF_eDoc_Gerenciador::btnAtualizaStatusClick(QObject*)
{
    // With this country code configured, the button does nothing for any document type.
    if (U_NORVA::RetornaConfiguracao(QStringLiteral("CODIGO_PAIS_EMPRESA")).toInt() == 5860) return;
    try {
        switch (familiaDaPagina(*this)) {
        case TipoAba::CTe: atualizarStatusCTe(); break;
        case TipoAba::MDFe: atualizarStatusMDFe(); break;
        case TipoAba::NFSe: atualizarStatusNFSe(); break;
        case TipoAba::NFe: atualizarStatusNFe(); break;
        }
    } catch (const data::Abort&) {
        // Abort means the user has already been told, so it passes through unchanged; other
        // standard exceptions end as a red line in the log.
        throw;
    } catch (const std::exception& e) {
        exibirLog(QString::fromUtf8(e.what()), ui::clRed);
    }
}

void TF_eDoc_Gerenciador::TimerAtualizaStatusTimer(QObject*)
{
    // Works as a single shot: the first tick gives the button back and stops the timer until the
    // next wait is started.
    btnAtualizaStatus->setEnabled(true);
    TimerAtualizaStatus->SetEnabled(false);
}

void TF_eDoc_Gerenciador::esperaStatus(bool inicia)
{
    // The interval is read again at each start, so an edited ini file takes effect without
    // restarting the program. Stopping does not touch the button.
    if (inicia) TimerAtualizaStatus->SetInterval(intervaloAtualizaStatus());
    TimerAtualizaStatus->SetEnabled(inicia);
}

void TF_eDoc_Gerenciador::atualizarStatusNFe()
{
    // Repeats the button's own test so that a direct call obeys it too.
    if (U_NORVA::RetornaConfiguracao(QStringLiteral("CODIGO_PAIS_EMPRESA")).toInt() == 5860) return;
    if (statusRetido()) return;
    const int codigo = obterFormaEmissao().codigo;
    // Emission forms 4 and 5 make no status query. Leaving before the next line keeps the button
    // enabled.
    if (codigo == 5 || codigo == 4) return;
    // Disabled before the query is sent, so a second click cannot start another one meanwhile.
    btnAtualizaStatus->setEnabled(false);
    exibirLog(QStringLiteral("Consultando Status do Serviço..."), ui::clBlack);
    consultaStatusServico(TipoAba::NFe);
}

void TF_eDoc_Gerenciador::atualizarStatusCTe()
{
    // Unlike the NF-e version, neither the country nor the emission form is tested here; only a
    // held status stops the query.
    if (statusRetido()) return;
    btnAtualizaStatus->setEnabled(false);
    exibirLog(QStringLiteral("Consultando Status do Serviço..."), ui::clBlack);
    consultaStatusServico(TipoAba::CTe);
}

void TF_eDoc_Gerenciador::atualizarStatusMDFe()
{
    if (statusRetido()) return;
    btnAtualizaStatus->setEnabled(false);
    exibirLog(QStringLiteral("Consultando Status do Serviço..."), ui::clBlack);
    consultaStatusServico(TipoAba::MDFe);
}

void TF_eDoc_Gerenciador::atualizarStatusNFSe()
{
    // Nothing is asked: only the button's own state holds the fixed display.
    if (!btnAtualizaStatus->isEnabled()) return;
    try {
        // Set before the certificate test, so the button is also disabled when the method leaves
        // early with the warning still on screen.
        btnAtualizaStatus->setEnabled(false);
        // An expired certificate keeps its warning in place of the status.
        if (pnlStatusComunicacaoManager->isVisibleTo(this) &&
            MemoMensagemFalhaComunicacao->Text().toUpper().contains(QLatin1String("CERTIFICADO VENCIDO EM")))
            return;
        lblAmbiente->setText(QStringLiteral("Produção"));
        comboModo->SetItemIndex(0);
        comboModo->setEnabled(false);
        GroupBoxMotivoContingencia->hide();
        lblSefaz->setText(QStringLiteral("-"));
        lblScan->setText(QStringLiteral("-"));
        // A wait still running from another page would enable the button again on its tick, so it
        // is stopped here.
        TimerAtualizaStatus->SetEnabled(false);
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        // Other failures are rethrown as DataError with the same text, which
        // btnAtualizaStatusClick then writes to the log.
        throw data::DataError(QString::fromUtf8(e.what()));
    }
}

// Shows the server's answer in the status labels, moves the combo to the reported mode and returns
// that mode's text as received.
QString TF_eDoc_Gerenciador::validarStatus(const QString& retorno)
{
    const edoc_control::TStatusManager st = edoc_control::lerStatusManager(retorno);
    lblAmbiente->setText(st.ambiente);
    lblScan->setText(st.situacaoScan);
    lblSefaz->setText(st.situacaoSefaz);
    const QString& modo = st.modo;
    // Several server names share one entry of the combo: FSDA and FS both select 1, SVCAN and
    // SVCRS both select 2. An unknown name gives -1 and leaves the selection alone.
    const int entrada = modo == QLatin1String("Normal")                                     ? 0
                        : modo == QLatin1String("FSDA") || modo == QLatin1String("FS")      ? 1
                        : modo == QLatin1String("SVCAN") || modo == QLatin1String("SVCRS") ? 2
                        : modo == QLatin1String("EPEC")                                     ? 3
                                                                                            : -1;
    if (entrada >= 0) comboModo->SetItemIndex(entrada);
    // Read from the combo and not from entrada, so that after an unknown mode the reason box still
    // matches the entry shown.
    GroupBoxMotivoContingencia->setVisible(comboModo->ItemIndex() > 0);
    return modo;
}

void TF_eDoc_Gerenciador::validarStatusCTe(const QString& retorno)
{
    const edoc_control::TStatusManager st = edoc_control::lerStatusManager(retorno);
    lblAmbiente->setText(st.ambiente);
    lblScan->setText(st.situacaoScan);
    lblSefaz->setText(st.situacaoSefaz);
    // Compared as the server writes it: another spelling keeps the selection.
    const QStringList palavras{QStringLiteral("Normal"), QStringLiteral("FSDA"), QStringLiteral("SVCRS"), QStringLiteral("SVCSP")};
    // The position in the list is the combo's index, so both must keep the same order: SVCRS
    // selects 2 and SVCSP selects 3.
    if (const int i = int(palavras.indexOf(st.modo)); i >= 0) comboModo->SetItemIndex(i);
    // Every contingency mode needs its reason to send, the SVC ones too.
    GroupBoxMotivoContingencia->setVisible(comboModo->ItemIndex() > 0);
}

void TF_eDoc_Gerenciador::validarStatusMDFe(const QString& retorno)
{
    const edoc_control::TStatusManager st = edoc_control::lerStatusManager(retorno);
    lblAmbiente->setText(st.ambiente);
    lblSefaz->setText(st.situacaoSefaz);
    // Only an exact "Normal" selects entry 0; any other text, an empty one included, is shown as
    // contingency.
    comboModo->SetItemIndex(st.modo == QLatin1String("Normal") ? 0 : 1);
    GroupBoxMotivoContingencia->setVisible(comboModo->ItemIndex() == 1);
}

// ---- the mode panel ----

void TF_eDoc_Gerenciador::carregarModosMDFe()
{
    // formaEmissaoMDFe and validarStatusMDFe rely on these positions: 0 is normal and 1 is
    // contingency.
    comboModo->SetItems({QStringLiteral("Normal"), QStringLiteral("Contingência")});
    comboModo->SetItemIndex(0);
}

TFormaEmissao TF_eDoc_Gerenciador::formaEmissaoMDFe()
{
    TFormaEmissao f;
    // Any index other than 1 gives the normal form, including -1 when nothing is selected.
    if (comboModo->ItemIndex() == 1) {
        f.codigo = 2;
        f.descricao = QStringLiteral("CONTINGENCIA");
    } else {
        f.codigo = 1;
        f.descricao = QStringLiteral("NORMAL");
    }
    f.MotivoContingencia = obterMotivoContingencia();
    return f;
}

void TF_eDoc_Gerenciador::marcarModoDesabilitado(ui::ComboBox& combo, int index, bool habilitado)
{
    // An enabled mode or an index outside the list changes nothing. The suffix below is added to
    // the current text, so call this once per entry after each filling of the combo.
    if (habilitado || index < 0 || index >= combo.count()) return;
    combo.setItemData(index, 1, Qt::UserRole);
    combo.setItemText(index, combo.itemText(index) + QStringLiteral(" (Desabilitado)"));
    // Drawn grey, as the refused entry of an owner-drawn list.
    combo.setItemData(index, QColor(Qt::gray), Qt::ForegroundRole);
    // When the disabled entry is the one selected, the combo itself is marked with Tag -1.
    if (combo.ItemIndex() == index) combo.setProperty("Tag", -1);
}

void TF_eDoc_Gerenciador::comboModoCloseUp(QObject*)
{
    // Only the start of the text is compared, so the entry is still recognised after
    // marcarModoDesabilitado has added its suffix.
    if (!vPermiteContigenciaFSDA && comboModo->Text().startsWith(QLatin1String("FS-DA"))) {
        comboModo->SetItemIndex(0);
        ui::MessageDlg(QStringLiteral("O Modo \"FS-DA\" está desabilitado nos Parâmetros Comerciais."),
                       ui::MsgDlgType::Warning, ui::mbOK);
        return;
    }
    if (ui::MessageDlg(QStringLiteral("Deseja realmente mudar o Modo de Transmissão?"), ui::MsgDlgType::Confirmation,
                       ui::mbYesNo) != ui::mrYes)
        return;
    alterarModoFacade();
}

void TF_eDoc_Gerenciador::alterarModoFacade()
{
    // The entry the panel stood on before the pick: a refused change goes back to it.
    const int volta = comboModo->property("modoAnterior").isValid() ? comboModo->property("modoAnterior").toInt() : 0;
    bool aceito = false;
    switch (familiaDaPagina(*this)) {
    case TipoAba::CTe: aceito = alterarModoCTe(formaEmissaoCTeSelecionada().descricao); break;
    case TipoAba::MDFe: aceito = alterarModoMDFe(formaEmissaoMDFe().descricao); break;
    // The NFe and NFSe pages arrive here. After the change is tried, the EPEC watch is set again
    // from the parameters, whether or not the change was accepted.
    default:
        aceito = alterarModoNFe(obterFormaEmissao().descricao);
        HabilitarControleContingenciaEPEC(true);
        break;
    }
    // The range is checked because the combo's list differs by document: an entry 3 remembered
    // from a longer list does not exist among the two MDF-e modes.
    if (!aceito && volta >= 0 && volta < comboModo->count()) comboModo->SetItemIndex(volta);
    // Putting the combo back fires the index signal, which records the refused entry as the
    // previous one. After a refused change from 0 to 2, modoAnterior is briefly 2, and this line
    // makes it 0 again.
    comboModo->setProperty("modoAnterior", comboModo->ItemIndex());
}

void TF_eDoc_Gerenciador::validarModo(const QString& retorno)
{
    const QString d = IdHTTP1.Delimitador();
    const int i = d.isEmpty() ? -1 : int(retorno.indexOf(d));
    // Logs what follows the first delimiter. With a delimiter of "|", "1|OK" is logged as "OK";
    // with no delimiter set or found, the whole answer is logged.
    exibirLog((i < 0 ? retorno : retorno.mid(i + d.size())).trimmed(), ui::clBlack);
}

// ---- the certificate ----

void TF_eDoc_Gerenciador::VerificaVencimentoCertificado(const QString& tipo)
{
    try {
        // Cleared first, so a warning from an earlier check does not outlive a renewed
        // certificate.
        lblInfoCertificado->clear();
        lblInfoDataCertificado->setStyleSheet(QString());
        if (!Q_Parametros.Active()) abrirParametros();
        const int aviso = Q_Parametros.FieldByName(QStringLiteral("QTD_DIAS_NOTIFICACAO")).AsInteger();
        const QString vencimento = vencimentoCertificado(tipo);
        if (vencimento.isEmpty()) {
            lblInfoCertificado->setText(QStringLiteral("Data de Validade do Certificado não encontrada!"));
            return;
        }
        lblInfoDataCertificado->setText(vencimento);
        data::Query q(QStringLiteral("Data_Base"));
        // Both dates lose their time of day, so whole calendar days are counted: a certificate
        // that expires at 23:59 today gives 0. Today is the database server's date, not this
        // computer's.
        q.SQL.Add(" select (trunc (to_date (:data,'DD/MM/YYYY HH24:MI:SS')) - trunc(sysdate)) Dias ");
        q.SQL.Add("   from dual ");
        q.ParamByName(QStringLiteral("data")).SetAsString(vencimento);
        q.Open();
        const data::Field& f = q.FieldByName(QStringLiteral("DIAS"));
        // A text that is no date is a failure, not an expiry today.
        if (!q.IsEmpty() && f.IsNull()) throw data::DataError(QStringLiteral("Data de validade inválida: ") + vencimento);
        const int dias = q.IsEmpty() ? 0 : int(f.AsFloat());
        QString texto;
        // The limit itself is excluded: with a notice of 30 days, 29 remaining days warn and 30 do
        // not. A notice of 0 leaves only the warnings for today and for an expired certificate.
        if (dias > 0 && dias < aviso)
            texto = QStringLiteral("Faltam ") + QString::number(dias) + QStringLiteral(" Dia(s) para vencer o Certificado Digital!");
        else if (dias == 0)
            texto = QStringLiteral("O Certificado Digital Vence Hoje!");
        else if (dias < 0)
            texto = QStringLiteral("O Certificado Digital expirou!");
        if (!texto.isEmpty()) {
            lblInfoCertificado->setText(texto);
            lblInfoDataCertificado->setStyleSheet(QStringLiteral("color: red;"));
        }
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        // The failure ends in this box and is not passed on, so the caller continues even when the
        // expiry could not be checked.
        ui::MessageDlg(falhaVencimentoCertificado() + QString::fromUtf8(e.what()), ui::MsgDlgType::Error, ui::mbOK);
    }
}

}  // namespace edoc_manager
