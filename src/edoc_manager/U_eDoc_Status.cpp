// The document-server form's service status, emission modes and certificate expiry, all
// asked of the server. A status query holds the "Atualiza" button off until its wait is over
// (or an action turns the buttons on again); while it is off every status query, also those
// the actions run first, returns at once.

#include "edoc_manager/U_eDoc.h"

#include "edoc_control/U_ControleTipoDocumento.h"
#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Dialogs.h"

#include <QDir>
#include <QHBoxLayout>
#include <QSettings>

namespace edoc_manager {

namespace {

// The text from the marker on, the marker and `pula` characters after it dropped; empty when
// the marker is not there.
QString aPartirDe(const QString& s, const QString& marcador, int pula = 0)
{
    // With "AMBIENTE=X;MODOATUAL=Normal" and the marker "AMBIENTE=" the result is
    // "X;MODOATUAL=Normal". If the text ends before the dropped characters do, mid gives an empty
    // string.
    const qsizetype p = s.indexOf(marcador);
    return p < 0 ? QString() : s.mid(p + marcador.size() + pula);
}

// The text before the marker (all of it without one), its separators as blanks, trimmed.
QString ate(const QString& s, const QString& marcador)
{
    const qsizetype p = s.indexOf(marcador);
    QString v = p < 0 ? s : s.left(p);
    // Replaced before the trim, so a separator at the end goes too: "X;MODOATUAL=Normal" cut at
    // "MODOATUAL" leaves "X;" and gives "X".
    v.replace(QLatin1Char('|'), QLatin1Char(' ')).replace(QLatin1Char(';'), QLatin1Char(' '));
    return v.trimmed();
}

// The mode word of a CT-e or MD-Fe status: its first letters by what the first ten say.
QString palavraModo(const QString& retorno, bool cte)
{
    // The search is made in upper case but the word is cut from the original text, so the spelling
    // of the server is kept for the callers' comparison.
    const QString s = aPartirDe(retorno, QStringLiteral("MODOATUAL="));
    const QString dez = s.left(10).toUpper();
    // Stays 0 for a CT-e mode that is not known, which gives an empty word.
    int n = 0;
    if (dez.contains(QLatin1String("NORMAL"))) n = 6;
    else if (!cte) n = 12;
    else if (dez.contains(QLatin1String("FSDA"))) n = 4;
    else if (dez.contains(QLatin1String("SVCRS")) || dez.contains(QLatin1String("SVCSP"))) n = 5;
    return s.left(n).trimmed();
}

}  // namespace

// The wait in milliseconds from eDocManager.ini. A missing, non-numeric, zero or negative value
// gives 180000, which is 3 minutes.
int TF_eDoc::intervaloAtualizaStatus()
{
    const QSettings s(QDir(edoc_control::PastaProgramaHospedeiro()).filePath(QStringLiteral("eDocManager.ini")),
                      QSettings::IniFormat);
    bool ok = false;
    const int ms = s.value(QStringLiteral("Status/IntervaloAtualizacao")).toInt(&ok);
    return ok && ms > 0 ? ms : 180000;
}

// Has to run before the first status query, because atualizarStatus uses the timer without a test
// for null.
void TF_eDoc::criarControlesStatus()
{
    TimerAtualizaStatus = new ui::Timer(this, QStringLiteral("TimerAtualizaStatus"));
    // Off at the start, since a running timer means that a wait is on and would hold back the
    // first query.
    TimerAtualizaStatus->SetEnabled(false);
    TimerAtualizaStatus->SetInterval(intervaloAtualizaStatus());
    TimerAtualizaStatus->SetOnTimer(ui::method(this, &TF_eDoc::TimerAtualizaStatusTimer));
    btnAtualizaStatus->setToolTip(QStringLiteral("Consulta e Atualiza Status Serviço"));
    btnAtualizaStatus->OnClick = ui::method(this, &TF_eDoc::btnAtualizaStatusClick);

    lblInfoCertificado = new ui::Label(pnlVerificaCertificado, QStringLiteral("lblInfoCertificado"));
    lblInfoCertificado->SetAutoSize(false);
    lblInfoCertificado->setAlignment(Qt::AlignCenter);
    lblInfoCertificado->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    auto* l = new QHBoxLayout(pnlVerificaCertificado);
    l->setContentsMargins(4, 0, 4, 0);
    l->addWidget(lblInfoCertificado, 1);
    // Shows the date itself, while lblInfoCertificado carries the warning;
    // VerificaVencimentoCertificado fills both.
    lblInfoDataCertificado = new ui::Label(GroupBoxEdoc, QStringLiteral("lblInfoDataCertificado"));
    LayoutEdoc->addRow(new ui::Label(GroupBoxEdoc, QStringLiteral("Label30"), QStringLiteral("Data Certificado")),
                       lblInfoDataCertificado);
}

// The button's way into the query of the current tab. Failures of the query end here as a red line
// in the progress log, without a dialog.
void TF_eDoc::btnAtualizaStatusClick(QObject*)
{
    // With this country code the button asks nothing and shows nothing.
    if (U_NORVA::RetornaConfiguracao(QStringLiteral("CODIGO_PAIS_EMPRESA")).toInt() == 5860) return;
    try {
        switch (tipoAba()) {
        case TipoAba::CTe: atualizarStatusCTe(); break;
        case TipoAba::MDFe: atualizarStatusMDFe(); break;
        default: indisponivel(QStringLiteral("Status do serviço da NF-e e da NFS-e pelo Manager e-Doc"));
        }
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        exibirLog(QString::fromUtf8(e.what()), ui::clRed);
    }
}

// Fires once per query: it gives the button back and turns itself off, which also reopens the gate
// that atualizarStatus tests.
void TF_eDoc::TimerAtualizaStatusTimer(QObject*)
{
    btnAtualizaStatus->setEnabled(true);
    TimerAtualizaStatus->SetEnabled(false);
}

void TF_eDoc::atualizarStatusCTe() { atualizarStatus(QStringLiteral("cte"), &TF_eDoc::validarStatusCTe); }

void TF_eDoc::atualizarStatusMDFe() { atualizarStatus(QStringLiteral("mdfe"), &TF_eDoc::validarStatusMDFe); }

// The common path of both kinds: familia picks the server path and leitor puts the reply on the
// form. Failures are raised as DataError, and each caller decides how to show them.
void TF_eDoc::atualizarStatus(const QString& familia, void (TF_eDoc::*leitor)(const QString&))
{
    // Held while the wait after the last query runs; an action that switched the buttons off
    // still asks.
    if (TimerAtualizaStatus->Enabled()) return;
    try {
        btnAtualizaStatus->setEnabled(false);
        exibirLog(QStringLiteral("Consultando Status do Serviço..."), ui::clBlack);
        const QString r = IdHTTP1.get(QStringLiteral("/ManagerAPIWeb/") + familia + QStringLiteral("/status"));
        // Looked at before the general error test, so that an expired certificate is handled on
        // its own. The labels and the mode then keep what they showed.
        if (verificarCertificadoVencido(r)) return;
        // Hiding the failure panel turned the buttons on: this one stays off for its wait.
        btnAtualizaStatus->setEnabled(false);
        // An error reply throws here, before the reader could take its text for a status.
        IdHTTP1.validaException(r);
        (this->*leitor)(r);
        RichProgresso->Clear();
        // The INI is read again for every wait, so a changed value holds from the next query on.
        TimerAtualizaStatus->SetInterval(intervaloAtualizaStatus());
        // Started only after a reply was read, so a failed query does not close the gate for the
        // next one.
        TimerAtualizaStatus->SetEnabled(true);
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        throw data::DataError(QString::fromUtf8(e.what()));
    }
}

// Takes the reply apart by its markers. A marker that is missing leaves its label empty.
void TF_eDoc::validarStatusCTe(const QString& retorno)
{
    lblAmbiente->setText(ate(aPartirDe(retorno, QStringLiteral("AMBIENTE=")), QStringLiteral("MODOATUAL")));
    lblScan->setText(ate(aPartirDe(retorno, QStringLiteral("SCAN="), 4), QStringLiteral("NORMAL=")));
    // The search minds upper and lower case, so "MODOATUAL=Normal" is not taken for the marker
    // "NORMAL=". The four characters after the marker are dropped.
    lblSefaz->setText(ate(aPartirDe(retorno, QStringLiteral("NORMAL="), 4), QStringLiteral("[Estatística]")));
    const QString modo = palavraModo(retorno, true);
    // Compared as the server writes it: another spelling keeps the selection.
    const QStringList palavras{QStringLiteral("Normal"), QStringLiteral("FSDA"), QStringLiteral("SVCRS"), QStringLiteral("SVCSP")};
    // The position in palavras is the position in the combo, so both lists need the same order:
    // "SVCRS" is at 2 and selects "SVC-RS".
    if (const int i = int(palavras.indexOf(modo)); i >= 0) comboModo->SetItemIndex(i);
    // Tested on the combo and not on the reply, so the panel also fits a selection that was kept.
    GroupBoxMotivoContingencia->setVisible(comboModo->ItemIndex() == 1);
}

// Here an unknown or missing mode word is not skipped: whatever is not exactly "Normal" selects
// the contingency.
void TF_eDoc::validarStatusMDFe(const QString& retorno)
{
    lblAmbiente->setText(ate(aPartirDe(retorno, QStringLiteral("AMBIENTE=")), QStringLiteral("MODOATUAL")));
    lblSefaz->setText(ate(aPartirDe(retorno, QStringLiteral("NORMAL="), 4), QStringLiteral("[Estatística]")));
    comboModo->SetItemIndex(palavraModo(retorno, false) == QLatin1String("Normal") ? 0 : 1);
    GroupBoxMotivoContingencia->setVisible(comboModo->ItemIndex() == 1);
}

// The order is relied on elsewhere: formaEmissaoCTe, validarStatusCTe and alterarModoCTe work with
// these positions, and 1 must stay FS-DA.
void TF_eDoc::carregarModosCTe()
{
    comboModo->SetItems({QStringLiteral("Normal"), QStringLiteral("FS-DA"), QStringLiteral("SVC-RS"), QStringLiteral("SVC-SP")});
    comboModo->SetItemIndex(0);
}

// Position 1 is the contingency for formaEmissaoMDFe and validarStatusMDFe.
void TF_eDoc::carregarModosMDFe()
{
    comboModo->SetItems({QStringLiteral("Normal"), QStringLiteral("Contingência")});
    comboModo->SetItemIndex(0);
}

// Turns the position in the combo into the emission form. With nothing selected the position is
// -1, which falls to the default, Normal with code 1.
TFormaEmissao TF_eDoc::formaEmissaoCTe() const
{
    TFormaEmissao f;
    switch (comboModo->ItemIndex()) {
    case 1: f.codigo = 5; f.descricao = QStringLiteral("FS-DA"); break;
    case 2: f.codigo = 7; f.descricao = QStringLiteral("SVC-RS"); break;
    case 3: f.codigo = 8; f.descricao = QStringLiteral("SVC-SP"); break;
    default: f.codigo = 1; f.descricao = QStringLiteral("Normal");
    }
    return f;
}

// Only position 1 is the contingency; no selection counts as normal.
TFormaEmissao TF_eDoc::formaEmissaoMDFe() const
{
    TFormaEmissao f;
    if (comboModo->ItemIndex() == 1) {
        f.codigo = 2;
        f.descricao = QStringLiteral("CONTINGENCIA");
    } else {
        f.codigo = 1;
        f.descricao = QStringLiteral("NORMAL");
    }
    return f;
}

// Logs what follows the first delimiter, later delimiters included. A reply without one logs an
// empty text.
void TF_eDoc::validarModo(const QString& retorno)
{
    exibirLog(retorno.section(delimitador(), 1).trimmed(), ui::clBlack);
}

// Asks the server for the mode, then fits the form to it and reports. Apart from Abort, failures
// end in the dialog below and do not reach the caller.
void TF_eDoc::alterarModoCTe(const QString& texto)
{
    try {
        RichProgresso->Clear();
        exibirLog(QStringLiteral("Solicitando alteração de modo ..."), ui::clBlack);
        // The server takes the mode without the hyphen: "SVC-RS" is sent as "SVCRS", the spelling
        // validarStatusCTe expects back.
        const QString r = IdHTTP1.get(QStringLiteral("/ManagerAPIWeb/cte/modo?Modo=")
                                      + QString::fromLatin1(platform::net::percentEncode(QString(texto).remove(QLatin1Char('-')).trimmed())));
        exibirLog(QStringLiteral("recuperando retorno ..."), ui::clBlack);
        // Must come before the success messages, because an error reply throws here and leads to
        // the handler.
        IdHTTP1.validaException(r);
        validarModo(r);
        if (comboModo->ItemIndex() != 1) atualizarStatusCTe();
        // Only FS-DA asks the user for a reason; the other modes hide the panel.
        if (texto.toUpper() == QLatin1String("FS-DA")) {
            GroupBoxMotivoContingencia->show();
            ui::MessageDlg(QStringLiteral("Modo de Emissão alterado com sucesso para Contingência ") + texto +
                               QStringLiteral("\rInforme o Motivo da Contingência."),
                           ui::MsgDlgType::Information, ui::mbOK);
        } else {
            GroupBoxMotivoContingencia->hide();
            ui::MessageDlg(QStringLiteral("Modo de Emissão alterado com sucesso para ") + texto, ui::MsgDlgType::Information,
                           ui::mbOK);
        }
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        ui::MessageDlg(QStringLiteral("Problemas ao alterar Modo! Verifique a mensagem em vermelho no campo Progresso!\r") +
                           QString::fromUtf8(e.what()),
                       ui::MsgDlgType::Error, ui::mbOK);
    }
}

// Like the CT-e change, but the text is sent as it stands and the status is asked only after a
// failure.
void TF_eDoc::alterarModoMDFe(const QString& texto)
{
    try {
        RichProgresso->Clear();
        exibirLog(QStringLiteral("Solicitando alteração de modo ..."), ui::clBlack);
        const QString r =
            IdHTTP1.get(QStringLiteral("/ManagerAPIWeb/mdfe/modo?Modo=") + QString::fromLatin1(platform::net::percentEncode(texto)));
        exibirLog(QStringLiteral("recuperando retorno ..."), ui::clBlack);
        IdHTTP1.validaException(r);
        validarModo(r);
        // Each text but "Normal", in upper or lower case, counts as contingency.
        if (texto.toUpper() != QLatin1String("NORMAL")) {
            GroupBoxMotivoContingencia->show();
            ui::MessageDlg(QStringLiteral("Modo de Emissão alterado com sucesso para Contingência \rInforme o Motivo da Contingência."),
                           ui::MsgDlgType::Information, ui::mbOK);
        } else {
            GroupBoxMotivoContingencia->hide();
            ui::MessageDlg(QStringLiteral("Modo de Emissão alterado com sucesso para Normal"), ui::MsgDlgType::Information, ui::mbOK);
        }
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        ui::MessageDlg(QStringLiteral("Problemas ao alterar Modo! Verifique a mensagem em vermelho no campo Progresso!\r") +
                           QString::fromUtf8(e.what()),
                       ui::MsgDlgType::Error, ui::mbOK);
        // After a failed change the combo may show a mode the server did not take; the status
        // query sets it to the mode in force, unless a wait holds the query back.
        try {
            atualizarStatusMDFe();
        } catch (const data::Abort&) {
            throw;
        } catch (const std::exception& s) {
            // The user already had a dialog for the first failure, so this second one goes only to
            // the log.
            exibirLog(QString::fromUtf8(s.what()), ui::clRed);
        }
    }
}

// Asks the server for the expiry date of the certificate, lets the database count the days left
// and warns when they are few. tipo is the document family in the server path.
void TF_eDoc::VerificaVencimentoCertificado(const QString& tipo)
{
    try {
        // The warning and the red of an earlier check are removed first, since a date that is far
        // enough away writes neither.
        lblInfoCertificado->clear();
        lblInfoDataCertificado->setStyleSheet(QString());
        if (!Q_Parametros.Active()) abrirParametros();
        const auto campo = [this](const char* c) { return Q_Parametros.FieldByName(QString::fromLatin1(c)).AsString(); };
        const int aviso = Q_Parametros.FieldByName(QStringLiteral("QTD_DIAS_NOTIFICACAO")).AsInteger();
        // Encoded, so that a blank or an "&" in a value cannot break the query string.
        const auto valor = [](const QString& v) { return QString::fromLatin1(platform::net::percentEncode(v)); };
        QString caminho = QStringLiteral("/ManagerAPIWeb/") + tipo + QStringLiteral("/modo?GETVENCIMENTOCERTIFICADO");
        // Only the "nfse" request also names the city.
        if (tipo == QLatin1String("nfse")) caminho += QStringLiteral("&nomecidade=") + valor(campo("CIDADE"));
        caminho += QStringLiteral("&Grupo=") + valor(campo("EDOC_GRUPO")) + QStringLiteral("&CNPJ=") + valor(campo("CNPJ"));
        const QString r = IdHTTP1.get(caminho).trimmed();
        IdHTTP1.validaException(r);
        if (r.isEmpty()) {
            lblInfoCertificado->setText(QStringLiteral("Data de Validade do Certificado não encontrada!"));
            return;
        }
        lblInfoDataCertificado->setText(r);
        data::Query q(QStringLiteral("Data_Base"));
        // Both sides are cut to whole days, so the time does not count: a certificate that ends
        // early tomorrow gives 1, even late in the evening.
        q.SQL.Add(" select (trunc (to_date (:data,'DD/MM/YYYY HH24:MI:SS')) - trunc(sysdate)) Dias ");
        q.SQL.Add("   from dual ");
        q.ParamByName(QStringLiteral("data")).SetAsString(r);
        q.Open();
        const data::Field& f = q.FieldByName(QStringLiteral("DIAS"));
        // A reply that is no date is a failure, not an expiry today.
        if (f.IsNull()) throw data::DataError(QStringLiteral("Data de validade inválida: ") + r);
        const int dias = q.IsEmpty() ? 0 : int(f.AsFloat());
        QString aviso_;
        // The limit itself is outside: with a notice of 30 days, 29 warns and 30 does not. With a
        // notice of 0 or 1 the first warning comes on the day itself.
        if (dias > 0 && dias < aviso)
            aviso_ = QStringLiteral("Faltam ") + QString::number(dias) + QStringLiteral(" Dia(s) para vencer o Certificado Digital!");
        else if (dias == 0)
            aviso_ = QStringLiteral("O Certificado Digital Vence Hoje!");
        else if (dias < 0)
            aviso_ = QStringLiteral("O Certificado Digital expirou!");
        // An empty text means that there is enough time left, and the date stays in its normal
        // colour.
        if (!aviso_.isEmpty()) {
            lblInfoCertificado->setText(aviso_);
            lblInfoDataCertificado->setStyleSheet(QStringLiteral("color: red;"));
        }
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        ui::MessageDlg(QStringLiteral("Não foi possível localizar o certificado digital. Favor verifique o cadastro no Zirired aDiz!\r") +
                           QString::fromUtf8(e.what()),
                       ui::MsgDlgType::Error, ui::mbOK);
    }
}

// True when the text says that the service is stopped; the reason is then already in the log. The
// word and one of the two codes must both be there, so a "108" inside some other number is not
// enough by itself.
bool TF_eDoc::verificaSefazParalisada(const QString& texto)
{
    // Only the word is compared in upper case; the codes are digits and are searched in the text
    // as it came.
    const bool paralisado = texto.toUpper().contains(QLatin1String("PARALISADO"));
    // Tested first, so a text with both codes is reported as the momentary stop.
    if (paralisado && texto.contains(QLatin1String("108"))) {
        exibirLog(QStringLiteral("SEFAZ: Serviço paralizado Momentaneamente"), ui::clRed);
        return true;
    }
    if (paralisado && texto.contains(QLatin1String("109"))) {
        exibirLog(QStringLiteral("SEFAZ: Serviço paralizado sem Previsão"), ui::clRed);
        return true;
    }
    return false;
}

}  // namespace edoc_manager
