// The document-server form's side of the status group: the service status, the emission
// modes and the certificate's expiry, all asked of the server. The core holds the button off
// and reads the answers; this form sends the "status" and "modo" requests.

#include "U_eDoc.h"

#include "platform/data/Errors.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Dialogs.h"

namespace edoc_manager {

namespace {

// Values go into a query string, where a space, an accent or an "&" inside one would otherwise
// break or split the parameters.
QString codificado(const QString& v) { return QString::fromLatin1(platform::net::percentEncode(v)); }

// The mode change request of a family: its progress lines, the request and the server's
// answer, checked and logged; a refusal raises.
void pedirModo(TF_eDoc& f, const QString& familia, const QString& modo)
{
    f.RichProgresso->Clear();
    f.exibirLog(QStringLiteral("Solicitando alteração de modo ..."), ui::clBlack);
    const QString r = f.IdHTTP1.get(QStringLiteral("/ManagerAPIWeb/") + familia + QStringLiteral("/modo?Modo=") + codificado(modo));
    f.exibirLog(QStringLiteral("recuperando retorno ..."), ui::clBlack);
    // Both checks run before the function returns, so a caller goes on to its success message only
    // when neither raised. An error text raises here, before validarModo tries to read a mode out
    // of it.
    f.IdHTTP1.validaException(r);
    f.validarModo(r);
}

// Tells the user and does not rethrow, which lets the three alterarModo methods end with false
// instead of an exception.
void falhaModo(const std::exception& e)
{
    ui::MessageDlg(QStringLiteral("Problemas ao alterar Modo! Verifique a mensagem em vermelho no campo Progresso!\r") +
                       QString::fromUtf8(e.what()),
                   ui::MsgDlgType::Error, ui::mbOK);
}

}  // namespace

void TF_eDoc::consultaStatusServico(TipoAba familia)
{
    try {
        const QString nome = familia == TipoAba::CTe ? QStringLiteral("cte") : familia == TipoAba::MDFe ? QStringLiteral("mdfe")
                                                                                                       : QStringLiteral("nfe");
        const QString r = IdHTTP1.get(QStringLiteral("/ManagerAPIWeb/") + nome + QStringLiteral("/status"));
        // An expired certificate ends the consultation here: the button is not held off, the modes
        // are not reloaded and the progress lines stay.
        if (verificarCertificadoVencido(r)) return;
        // Hiding the failure panel turned the buttons on: this one stays off for its wait.
        btnAtualizaStatus->setEnabled(false);
        if (familia == TipoAba::NFe) {
            // Refilling the list puts the combo back on index 0, Normal, so a mode chosen before
            // this call is lost.
            carregarModosNFe();
            // In EPEC the button stays off until an action turns the buttons on again.
            const bool epec = validarStatus(r) == QLatin1String("EPEC");
            // An EPEC answer skips the error check, so it cannot raise here, and esperaStatus then
            // receives false. Any other answer is checked first and passes true.
            if (!epec) IdHTTP1.validaException(r);
            esperaStatus(!epec);
        } else {
            IdHTTP1.validaException(r);
            if (familia == TipoAba::CTe) validarStatusCTe(r);
            else validarStatusMDFe(r);
            esperaStatus(true);
        }
        // Reached only when the whole consultation succeeded; after an exception the lines logged
        // so far remain for the user to read.
        RichProgresso->Clear();
    } catch (const data::Abort&) {
        // Abort leaves with its own type. The handler below would replace the type with DataError
        // and keep just the message.
        throw;
    } catch (const std::exception& e) {
        throw data::DataError(QString::fromUtf8(e.what()));
    }
}

void TF_eDoc::carregarModosNFe()
{
    // The third entry comes from the parameters and is blank when that query is closed or has no
    // SVC column. alterarModoNFe compares these texts exactly, hyphens and capitals included, so a
    // changed label must be changed there too.
    comboModo->SetItems({QStringLiteral("Normal"), QStringLiteral("FS-DA"), campoParametro("SVC"), QStringLiteral("EPEC")});
    comboModo->SetItemIndex(0);
    // FS-DA is disabled in place rather than removed, so the entries after it keep their indexes.
    if (!vPermiteContigenciaFSDA) marcarModoDesabilitado(*comboModo, 1, false);
}

void TF_eDoc::carregarModosCTe()
{
    // The order is a contract with formaEmissaoCTe, which reads only the index: 1 gives code 5, 2
    // gives 7, 3 gives 8. alterarModoCTe also relies on FS-DA being index 1.
    comboModo->SetItems({QStringLiteral("Normal"), QStringLiteral("FS-DA"), QStringLiteral("SVC-RS"), QStringLiteral("SVC-SP")});
    comboModo->SetItemIndex(0);
    if (!vPermiteContigenciaFSDA) marcarModoDesabilitado(*comboModo, 1, false);
}

TFormaEmissao TF_eDoc::formaEmissaoCTe() const
{
    TFormaEmissao f;
    switch (comboModo->ItemIndex()) {
    case 1: f.codigo = 5; f.descricao = QStringLiteral("FS-DA"); break;
    case 2: f.codigo = 7; f.descricao = QStringLiteral("SVC-RS"); break;
    case 3: f.codigo = 8; f.descricao = QStringLiteral("SVC-SP"); break;
    // No selection (index -1) also lands here and counts as Normal, code 1.
    default: f.codigo = 1; f.descricao = QStringLiteral("Normal");
    }
    return f;
}

// ---- the change of mode ----

bool TF_eDoc::alterarModoNFe(const QString& texto)
{
    try {
        // The server's mode names carry no hyphen, so "SVC-AN" is sent as "SVCAN"; Normal and EPEC
        // match no case and go as they are.
        pedirModo(*this, QStringLiteral("nfe"),
                  texto == QLatin1String("FS-DA")    ? QStringLiteral("FSDA")
                  : texto == QLatin1String("SVC-AN") ? QStringLiteral("SVCAN")
                  : texto == QLatin1String("SVC-RS") ? QStringLiteral("SVCRS")
                                                     : texto);
        if (texto.toUpper() == QLatin1String("NORMAL")) {
            GroupBoxMotivoContingencia->hide();
            ui::MessageDlg(QStringLiteral("Modo de Emissão alterado com sucesso para ") + texto, ui::MsgDlgType::Information,
                           ui::mbOK);
        } else {
            GroupBoxMotivoContingencia->show();
            ui::MessageDlg(QStringLiteral("Modo de Emissão alterado com sucesso para Contingência ") + texto +
                               QStringLiteral("\rInforme o Motivo da Contingência."),
                           ui::MsgDlgType::Information, ui::mbOK);
        }
        return true;
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        falhaModo(e);
        statusAposFalhaModo(&TF_eDoc_Gerenciador::atualizarStatusNFe);
        return false;
    }
}

// Takes a pointer to the base form's status method, so NF-e and MDF-e share this handling. It runs
// inside the callers' catch blocks: an ordinary error is logged in red instead of raised, so they
// still reach their return of false. Abort still passes through.
void TF_eDoc::statusAposFalhaModo(void (TF_eDoc_Gerenciador::*status)())
{
    try {
        (this->*status)();
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& s) {
        exibirLog(QString::fromUtf8(s.what()), ui::clRed);
    }
}

bool TF_eDoc::alterarModoCTe(const QString& texto)
{
    try {
        // Works on a copy because remove edits in place and texto is shown in the messages below.
        // "SVC-RS" becomes "SVCRS" and "FS-DA" becomes "FSDA".
        pedirModo(*this, QStringLiteral("cte"), QString(texto).remove(QLatin1Char('-')).trimmed());
        // FS-DA goes without the status call. The test reads the combo and not texto, so the combo
        // must already stand on the new mode.
        if (comboModo->ItemIndex() != 1) atualizarStatusCTe();
        // The send asks a reason of every contingency mode, so the box to give it shows for each.
        if (texto.toUpper() != QLatin1String("NORMAL")) {
            GroupBoxMotivoContingencia->show();
            ui::MessageDlg(QStringLiteral("Modo de Emissão alterado com sucesso para Contingência ") + texto +
                               QStringLiteral("\rInforme o Motivo da Contingência."),
                           ui::MsgDlgType::Information, ui::mbOK);
        } else {
            GroupBoxMotivoContingencia->hide();
            ui::MessageDlg(QStringLiteral("Modo de Emissão alterado com sucesso para ") + texto, ui::MsgDlgType::Information,
                           ui::mbOK);
        }
        return true;
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        falhaModo(e);
        return false;
    }
}

bool TF_eDoc::alterarModoMDFe(const QString& texto)
{
    try {
        pedirModo(*this, QStringLiteral("mdfe"), texto);
        if (texto.toUpper() != QLatin1String("NORMAL")) {
            GroupBoxMotivoContingencia->show();
            ui::MessageDlg(QStringLiteral("Modo de Emissão alterado com sucesso para Contingência \rInforme o Motivo da Contingência."),
                           ui::MsgDlgType::Information, ui::mbOK);
        } else {
            GroupBoxMotivoContingencia->hide();
            ui::MessageDlg(QStringLiteral("Modo de Emissão alterado com sucesso para Normal"), ui::MsgDlgType::Information, ui::mbOK);
        }
        return true;
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        falhaModo(e);
        statusAposFalhaModo(&TF_eDoc_Gerenciador::atualizarStatusMDFe);
        return false;
    }
}

// ---- the certificate ----

QString TF_eDoc::vencimentoCertificado(const QString& tipo)
{
    // The request name is a key without a value, so every parameter after it starts with "&". Only
    // nfse adds the city, ahead of the group and the CNPJ.
    QString caminho = QStringLiteral("/ManagerAPIWeb/") + tipo + QStringLiteral("/modo?GETVENCIMENTOCERTIFICADO");
    if (tipo == QLatin1String("nfse")) caminho += QStringLiteral("&nomecidade=") + codificado(campoParametro("CIDADE"));
    caminho += QStringLiteral("&Grupo=") + codificado(campoParametro("EDOC_GRUPO")) + QStringLiteral("&CNPJ=") +
               codificado(campoParametro("CNPJ"));
    const QString r = IdHTTP1.get(caminho).trimmed();
    IdHTTP1.validaException(r);
    return r;
}

QString TF_eDoc::falhaVencimentoCertificado() const
{
    return QStringLiteral("Não foi possível localizar o certificado digital. Favor verifique o cadastro no Zirired aDiz!\r");
}

// A closed query or an absent column gives an empty string, the same result as an empty field, so
// callers cannot tell these cases apart.
QString TF_eDoc::campoParametro(const char* nome)
{
    data::Field* f = Q_Parametros.Active() ? Q_Parametros.FindField(QString::fromLatin1(nome)) : nullptr;
    return f ? f->AsString() : QString();
}

// The word and a code must both appear, since "108" alone could be part of any longer number. "108
// - Serviço Paralisado" logs the momentary stop in red and returns true; with both codes present,
// 108 wins. Without a match nothing is logged.
bool TF_eDoc::verificaSefazParalisada(const QString& texto)
{
    const bool paralisado = texto.toUpper().contains(QLatin1String("PARALISADO"));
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
