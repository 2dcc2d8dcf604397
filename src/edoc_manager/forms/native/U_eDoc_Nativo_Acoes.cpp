// The manager's toolbar actions on the ticked documents (the checks of the selection are the
// core's, U_eDoc_Gerenciador_Selecao.cpp): the action buttons switched off while an action works (and on
// again however it ends), and the dispatch of each action by the family of the visible tab.
// The NF-e send is U_eDoc_Nativo_Envio.cpp; the cancelling, e-mail and export engines are not
// part of this module yet: an action whose check passes says so in the progress box and
// changes nothing.

#include "U_eDoc_Nativo.h"

#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/ui/Dialogs.h"

namespace edoc_manager {

namespace {

bool confirma(const QString& texto)
{
    return ui::MessageDlg(texto, ui::MsgDlgType::Confirmation, ui::mbYesNo) == ui::mrYes;
}

// Cancelling, voiding and undoing invoicing take documents out of force: they need the
// session's right to delete, checked where the action starts.
void exigeDireitoExcluir()
{
    U_NORVA::ExigeDireito(U_NORVA::LeDireitosSessao().NO_Delete, QStringLiteral("excluir"));
}

// The action buttons are on again when the action ends, however it ends.
class Botoes {
public:
    explicit Botoes(TF_eDoc_Nativo& f) : f_(f) {}
    ~Botoes() { f_.habilitarBotoes(true, false); }
    void desliga() { f_.habilitarBotoes(false, false); }

private:
    TF_eDoc_Nativo& f_;
};

}  // namespace

// ---- the buttons ----

void TF_eDoc_Nativo::btnEnviaClick(QObject*) { enviaOuResolve(QStringLiteral("E")); }

void TF_eDoc_Nativo::btnResolveClick(QObject*) { enviaOuResolve(QStringLiteral("R")); }

void TF_eDoc_Nativo::enviaOuResolve(const QString& operacao)
{
    const bool envia = operacao == QLatin1String("E");
    const auto aviso = [](const QString& texto) { ui::MessageDlg(texto, ui::MsgDlgType::Warning, ui::mbOK); };
    if (FIs_NFCe) {
        aviso(envia ? QStringLiteral("Atenção! Operação não permitida. O envio de documento NFC-e deve ser feito pelo PDV!")
                    : QStringLiteral("Atenção! Operação não permitida. Resolver documento NFC-e deve ser feito pelo PDV!"));
        return;
    }
    validaDataFaturamento();
    Botoes botoes(*this);
    botoes.desliga();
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
    if (envia) {
        enviarNFeFacade(*selecionarNFe());
        return;
    }
    data::Query& notas = *selecionarNFe();
    notas.First();
    resolverNFeFacade(notas);
}

void TF_eDoc_Nativo::btnCancelaClick(QObject*)
{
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
    if (PageControl1->ActivePage() == TabSheetRomaneio) {
        EnviarEmailTransportadora(*selecionarNFe());
        enviarArquivosExpedicao(*selecionarNFe());
    }
}

void TF_eDoc_Nativo::btnExportaClick(QObject*) { exportarXmlFacade(); }

// ---- facades ----

void TF_eDoc_Nativo::exportarXmlFacade()
{
    Botoes botoes(*this);
    try {
        // An imported note of the invoice list is exported by the received-document routine.
        if (importada()) {
            vTipo = QStringLiteral("Exportar");
            gerenciarDocumentoImportado();
            return;
        }
        if (tipoAba() == TipoAba::CTe) verificaSelecaoExportaXMLCTe(*selecionarCTe());
        else if (tipoAba() == TipoAba::MDFe) verificaSelecaoExportaXMLMDFe(*selecionarMDFe());
        else verificaSelecaoExportaXml(*selecionarNFe());
        if (!confirma(QStringLiteral("Deseja realmente Exportar o XML?"))) return;
        botoes.desliga();
        exportarXmlSelecionadas();
    } catch (const data::Abort&) {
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
            gerenciaReenvioemailsNFSe(*selecionarNFSe());
            return;
        }
        if (tipoAba() == TipoAba::CTe) {
            verificaSelecaoReenviarEmailCTe(*selecionarCTe(), false);
            if (confirma(QStringLiteral("Deseja reenviar o email da CTe?"))) {
                RichProgresso->Clear();
                botoes.desliga();
                gerenciaReenvioEmailsCte(*selecionarCTe(), false);
            }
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
            RichProgresso->Clear();
            botoes.desliga();
            enviarBoletos(*selecionarNFe(), printing::TOperacaoBoleto::opReenviar);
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
        justificativaCancelamento.clear();
        confirmouCancelamento = false;
        botoes.desliga();
        cancelarNFeSelecionadas();
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        remarcarSelecionados(Q_NFeSelecionada);
        exibirLog(QString::fromUtf8(e.what()), ui::clRed);
    }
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
        desligaBotoes();
        cancelarMDFeSelecionados();
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        exibirLog(QString::fromUtf8(e.what()), ui::clRed);
    }
}

}  // namespace edoc_manager
