// Emission modes of the manager: the mode lists by document kind and state, the change of
// mode with the NF-e component's switch, the emission form written onto a note, the service
// status shown beside the selector, and the red panel that counts NF-e issued in EPEC
// contingency and not yet authorised.

#include "U_eDoc_Nativo.h"

#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/fiscal/ChaveAcesso.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Dialogs.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QRegularExpression>

namespace edoc_manager {
namespace {

// States served by each virtual contingency authoriser.
const char* const kUFsSvcAn = "AC, AL, AP, CE, DF, ES, MG, PA, PB, PI, RJ, RN, RO, RR, RS, SC, SE, SP, TO";
// No state stands in both lists, so the order in which callers test them does not matter.
const char* const kUFsSvcRs = "AM, BA, GO, MA, MS, MT, PE, PR";

// Looks the state up as a piece of text, ignoring case and outer spaces: " sp " becomes "SP" and
// is found in the SVC-AN list. The blank test is needed because an empty string is contained in
// any text and would match both lists.
bool naLista(const QString& uf, const char* lista)
{
    return !uf.trimmed().isEmpty() && QString::fromLatin1(lista).contains(uf.trimmed().toUpper());
}

// These texts hold accented letters and must be read with fromUtf8; fromLatin1 would garble them.
const char* const kEmOperacao = "Serviço em operação";
const char* const kSemStatus = "Não foi possível verificar o status do serviço";

// The text a label shows for one status query of the component in its current mode.
template <class Componente> QString statusDoServico(Componente& componente, QString* situacao)
{
    // An error in the query or in reading its reply becomes the label's text, so callers can go on
    // to the next service and restore the mode. The situacao argument is written only on success;
    // after an error the caller's string keeps its earlier value.
    try {
        const edoc_control::TRetornoManager r = edoc_control::LeRetornoStatusServico(componente.StatusDoServico());
        if (situacao) *situacao = r.situacao;
        // Only 107 counts as working; for other codes the label shows the reply's own description.
        return r.situacao == QLatin1String("107") ? QString::fromUtf8(kEmOperacao) : r.descricaoRetorno;
    } catch (const std::exception&) {
        return QString::fromUtf8(kSemStatus);
    }
}

}  // namespace

// Adds the contingency alert and status controls, starts the refresh timer, moves the
// certificate's expiry date into its strip and wires the mode selector.
void TF_eDoc_Nativo::criarControlesFormaEmissao()
{
    criarAlertaEPEC();

    criarControlesStatus();
    TimerAtualizaStatus->SetEnabled(true);
    // The selector's group has the printers under it: the expiry date goes into the strip.
    if (auto* e = qobject_cast<QFormLayout*>(GroupBoxEdoc->layout())) {
        // takeRow takes the row out of the form layout without deleting its widgets. The two
        // layout items now belong to this code, hence the deletes below; those free the items, not
        // the label and field moved into the strip.
        const QFormLayout::TakeRowResult data = e->takeRow(lblInfoDataCertificado);
        auto* faixa = qobject_cast<QHBoxLayout*>(pnlVerificaCertificado->layout());
        if (faixa && data.labelItem && data.fieldItem) {
            faixa->addWidget(data.labelItem->widget());
            faixa->addWidget(data.fieldItem->widget());
        }
        delete data.labelItem;
        delete data.fieldItem;
    }

    // A pick closes the list first, then changes the selection.
    comboModo->OnChange = [this](QObject* s) {
        comboModoCloseUp(s);
        comboModoChange(s);
    };
}

// Refreshes the contingency indicators and the FS-DA permission, which carregarModosCTe and
// comboModoChange consult later. The permission follows the company of the active dataset's
// current row, or company 0 when there is no active dataset.
void TF_eDoc_Nativo::indicadoresAoMostrar()
{
    HabilitarControleContingenciaEPEC(true);
    TrataIndicadoresContingencia(obterFormaEmissao());
    data::Query* ativo = obterDatasetAtivo();
    vPermiteContigenciaFSDA =
        permiteContingenciaFSDA(ativo ? ativo->FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat() : 0);
}

// ---- the selection ----

bool TF_eDoc_Nativo::permiteContingenciaFSDA(double codigo_empresa)
{
    data::Query q(QStringLiteral("Data_Base"));
    // A parameter left null counts as 1, so FS-DA is allowed unless the company's row holds
    // another value.
    q.SQL.Add(" SELECT nvl(permite_contigencia_FSDA,1) permite_contigencia_FSDA ");
    q.SQL.Add("   FROM norva_ven.parametros where codigo_empresa = :codigo_empresa ");
    q.ParamByName(QStringLiteral("codigo_empresa")).SetAsFloat(codigo_empresa);
    q.Open();
    return q.FieldByName(QStringLiteral("PERMITE_CONTIGENCIA_FSDA")).AsInteger() == 1;
}

// The state decides whether a virtual authoriser stands between Normal and EPEC. SP gets Normal,
// SVC-AN, EPEC; PR gets Normal, SVC-RS, EPEC; a blank state gets Normal and EPEC, and the label
// keeps its text.
void TF_eDoc_Nativo::carregarModosNFe()
{
    QStringList modos{QStringLiteral("Normal")};
    if (naLista(spdNFe_.UF, kUFsSvcAn)) {
        modos << QStringLiteral("SVC-AN");
        Label22->setText(QStringLiteral("Situação SVC-AN"));
    } else if (naLista(spdNFe_.UF, kUFsSvcRs)) {
        modos << QStringLiteral("SVC-RS");
        Label22->setText(QStringLiteral("Situação SVC-RS"));
    }
    modos << QStringLiteral("EPEC");
    comboModo->SetItems(modos);
}

void TF_eDoc_Nativo::carregarModoNormal() { comboModo->SetItems({QStringLiteral("Normal")}); }

// Builds the CT-e list from the component's state: SP gives Normal, FS-DA, SVC-SP, EPEC, NFF. The
// same two groups of states are held in kUFsSvcSpCTe and kUFsSvcRsCTe for the status query, so a
// change to one must be made in the other too.
void TF_eDoc_Nativo::carregarModosCTe()
{
    // FS-DA has to stay second: the marking at the end of this method addresses it by index 1.
    QStringList modos{QStringLiteral("Normal"), QStringLiteral("FS-DA")};
    const QString uf = spdCTe_.UF;
    if (!uf.trimmed().isEmpty() && QStringLiteral("AP, PE, RR, SP, PR, MG").contains(uf.trimmed().toUpper())) {
        modos << QStringLiteral("SVC-SP");
        Label22->setText(QStringLiteral("Situação SVC-SP"));
    }
    if (!uf.trimmed().isEmpty() &&
        QStringLiteral("AC, AL, AM, BA, CE, DF, ES, GO, MA, PA, PB, PI, RJ, RN, RO, SC, SE, TO, MT, MS, RS")
            .contains(uf.trimmed().toUpper())) {
        modos << QStringLiteral("SVC-RS");
        Label22->setText(QStringLiteral("Situação SVC-RS"));
    }
    modos << QStringLiteral("EPEC") << QStringLiteral("NFF");
    comboModo->SetItems(modos);
    // Done after SetItems, because the mark belongs to an item of the new list.
    if (!vPermiteContigenciaFSDA) marcarModoDesabilitado(*comboModo, 1, false);
}


// ---- the change of mode ----

void TF_eDoc_Nativo::comboModoChange(QObject*)
{
    // With FS-DA permitted there is no pick to undo, and the remembered index is not kept up to
    // date either.
    if (vPermiteContigenciaFSDA) return;
    const int i = comboModo->ItemIndex();
    // An item whose user data is 1 is a disabled mode. Picking it returns to the index remembered
    // in Tag: with Tag 0, choosing FS-DA at index 1 goes back to Normal. An accepted pick becomes
    // the new Tag. The bounds check covers a remembered -1 and an index beyond a list that has
    // since become shorter.
    if (i >= 0 && comboModo->itemData(i, Qt::UserRole).toInt() == 1) {
        const int volta = comboModo->property("Tag").toInt();
        if (volta >= 0 && volta < comboModo->count()) comboModo->SetItemIndex(volta);
    } else {
        comboModo->setProperty("Tag", i);
    }
}

// Maps the selector's text, in any case, to a component mode; alterarModoComponente gives the
// messages and handles errors. Going back to Normal also clears the contingency reason.
bool TF_eDoc_Nativo::alterarModoNFe(const QString& texto)
{
    const bool aceito = alterarModoComponente(texto, [&] {
        const QString modo = texto.toUpper();
        if (modo == QLatin1String("NORMAL")) {
            spdNFe_.SetModoOperacao(fiscal::TModoOperacao::moNormal);
            ComboBoxMotivoContingencia->SetItemIndex(-1);
        } else if (modo == QLatin1String("EPEC")) {
            spdNFe_.SetModoOperacao(fiscal::TModoOperacao::moEPEC);
        } else if (modo == QLatin1String("SVC-AN")) {
            spdNFe_.SetModoOperacao(fiscal::TModoOperacao::moSVCAN);
        } else if (modo == QLatin1String("SVC-RS")) {
            spdNFe_.SetModoOperacao(fiscal::TModoOperacao::moSVCRS);
        }
        // Answers from the component's actual mode rather than the text, so the reason box follows
        // what the component accepted.
        return spdNFe_.ModoOperacao() != fiscal::TModoOperacao::moNormal;
    });
    return aceito;
}

// Runs the switch supplied by the caller, which returns true for a contingency mode. The reason
// box and message follow from that; an error is shown and gives false, while an Abort passes on to
// the caller.
bool TF_eDoc_Nativo::alterarModoComponente(const QString& texto, const std::function<bool()>& aplica)
{
    try {
        const bool contingencia = aplica();
        GroupBoxMotivoContingencia->setVisible(contingencia);
        if (contingencia)
            ui::MessageDlg(QStringLiteral("Modo de Emissão alterado com sucesso para Contingência ") + texto +
                               QStringLiteral("\r\nInforme o Motivo da Contingência."),
                           ui::MsgDlgType::Information, ui::mbOK);
        else
            ui::MessageDlg(QStringLiteral("Modo de Emissão alterado com sucesso para Normal"), ui::MsgDlgType::Information,
                           ui::mbOK);
        return true;
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        ui::MessageDlg(QStringLiteral("Problemas ao alterar Modo! Verifique a mensagem em vermelho no campo Progresso!\r\n") +
                           QString::fromUtf8(e.what()),
                       ui::MsgDlgType::Error, ui::mbOK);
        return false;
    }
}

// ---- the emission form of a note ----

void TF_eDoc_Nativo::formaEmissaoGravada(int id_nota, int forma_emissao) { reconstruirChaveNFe(id_nota, forma_emissao); }

// Brings the stored access key into line with the emission form just saved. A missing note yields
// an empty key, which fails the pattern below, so nothing is written.
void TF_eDoc_Nativo::reconstruirChaveNFe(int id_nota, int forma_emissao)
{
    data::Query q(QStringLiteral("Data_Base"));
    q.SQL.Add(" select chave_acesso from norva_nfe.nota_fiscal where id_nota_fiscal = :id_nota ");
    q.ParamByName(QStringLiteral("id_nota")).SetAsInteger(id_nota);
    q.Open();
    const QString chave = q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("CHAVE_ACESSO")).AsString().trimmed();
    // A key of another kind (or none yet) is not this note's to rebuild.
    static const QRegularExpression forma(QStringLiteral("^[0-9]{44}$"));
    // Position 34 holds the key's emission form. With "1" there and form 6 the key is rebuilt;
    // with "6" it already agrees and is left alone, so repeating the call changes nothing.
    if (!forma.match(chave).hasMatch() || chave.mid(34, 1) == QString::number(forma_emissao)) return;
    atualizarChaveNFe(id_nota, fiscal::ChaveEmOutraForma(chave, forma_emissao));
}

// Puts the selected mode's description on the note in memory, and passes its code and the reason
// on for the note's id.
void TF_eDoc_Nativo::aplicarFormaEmissaoNota(edoc_control::TNFe& nota)
{
    const TFormaEmissao f = obterFormaEmissao();
    nota.descricaoFormaEmissao = f.descricao;
    setarFormaEmissaoNota(nota.id_nota, f.codigo, obterMotivoContingencia());
}

// ---- the service status ----

void TF_eDoc_Nativo::consultaStatusServico(TipoAba familia)
{
    // An expired certificate keeps the button disabled: there is nothing it could ask.
    const QDateTime agora = U_NORVA::RetornaDataServidor();
    // The status is queried in each case, expired certificate or not; the date only decides
    // whether esperaStatus is called afterwards. Any family other than CT-e and MDF-e is treated
    // as NF-e, where EPEC passes false to esperaStatus and the progress text is cleared.
    switch (familia) {
    case TipoAba::CTe:
        consultarStatusCTe();
        if (agora <= spdCTe_.VencimentoCertificado()) esperaStatus(true);
        break;
    case TipoAba::MDFe:
        consultarStatusMDFe();
        if (agora <= spdMDFe_.VencimentoCertificado()) esperaStatus(true);
        break;
    default:
        consultarStatusNFe();
        if (agora <= spdNFe_.VencimentoCertificado()) {
            esperaStatus(spdNFe_.ModoOperacao() != fiscal::TModoOperacao::moEPEC);
            RichProgresso->Clear();
        }
    }
}

// Asks the state's own service first and a contingency service only if that one is not working.
// The queries go out in the component's current mode, so the mode is switched for each and put
// back at the end.
void TF_eDoc_Nativo::consultarStatusNFe()
{
    const fiscal::TModoOperacao lembrado = spdNFe_.ModoOperacao();
    spdNFe_.SetModoOperacao(fiscal::TModoOperacao::moNormal);
    QString situacao;
    lblSefaz->setText(statusDoServico(spdNFe_, &situacao));
    // situacao is still empty when the query failed, so a failure leads to the contingency service
    // just like a code other than 107.
    if (situacao != QLatin1String("107")) {
        if (naLista(spdNFe_.UF, kUFsSvcAn))
            spdNFe_.SetModoOperacao(fiscal::TModoOperacao::moSVCAN);
        else if (naLista(spdNFe_.UF, kUFsSvcRs))
            spdNFe_.SetModoOperacao(fiscal::TModoOperacao::moSVCRS);
        lblScan->setText(statusDoServico(spdNFe_, nullptr));
    } else {
        lblScan->setText(QStringLiteral("Status do serviço não consultado - SEFAZ em Operação"));
    }
    // Reached after a failed query too, since statusDoServico turns such errors into text. Without
    // it the next send would go out in the mode used for the query.
    spdNFe_.SetModoOperacao(lembrado);
}

// The CT-e states with a contingency service of their own.
const char* const kUFsSvcSpCTe = "AP, PE, RR, SP, PR, MG";
// Shares no state with the SVC-SP list above, so each state has at most one contingency service.
const char* const kUFsSvcRsCTe = "AC, AL, AM, BA, CE, DF, ES, GO, MA, PA, PB, PI, RJ, RN, RO, SC, SE, TO, MT, MS, RS";

// Unlike the NF-e's, this query asks the contingency service even when the state's own one is
// working.
void TF_eDoc_Nativo::consultarStatusCTe()
{
    const fiscal::TModoOperacao lembrado = spdCTe_.ModoOperacao();
    // Puts the remembered mode back when the method ends, which covers the early return for a
    // state without a contingency service as well as the normal end.
    struct Volta {
        fiscal::TspdCTe& c;
        fiscal::TModoOperacao m;
        ~Volta() { c.SetModoOperacao(m); }
    } volta{spdCTe_, lembrado};
    spdCTe_.SetModoOperacao(fiscal::TModoOperacao::moNormal);
    lblSefaz->setText(statusDoServico(spdCTe_, nullptr));
    if (naLista(spdCTe_.UF, kUFsSvcSpCTe)) spdCTe_.SetModoOperacao(fiscal::TModoOperacao::moSVCSP);
    else if (naLista(spdCTe_.UF, kUFsSvcRsCTe)) spdCTe_.SetModoOperacao(fiscal::TModoOperacao::moSVCRS);
    else {
        lblScan->setText(QStringLiteral("UF não possui servidor de SCAN"));
        return;
    }
    lblScan->setText(statusDoServico(spdCTe_, nullptr));
}

TFormaEmissao TF_eDoc_Nativo::formaEmissaoCTeSelecionada()
{
    TFormaEmissao modo;
    retornaFormaEmissaoCTe(modo);
    return modo;
}

// Follows the steps of alterarModoComponente in a copy of its own, so a change to the messages or
// the error handling there has to be repeated here. Returns false after an error and lets an Abort
// through.
bool TF_eDoc_Nativo::alterarModoCTe(const QString& texto)
{
    try {
        const QString modo = texto.toUpper();
        if (modo == QLatin1String("NORMAL")) {
            spdCTe_.SetModoOperacao(fiscal::TModoOperacao::moNormal);
            ComboBoxMotivoContingencia->SetItemIndex(-1);
        } else if (modo == QLatin1String("SVC-SP")) {
            spdCTe_.SetModoOperacao(fiscal::TModoOperacao::moSVCSP);
        } else if (modo == QLatin1String("SVC-RS")) {
            spdCTe_.SetModoOperacao(fiscal::TModoOperacao::moSVCRS);
        } else if (modo == QLatin1String("EPEC")) {
            spdCTe_.SetModoOperacao(fiscal::TModoOperacao::moEPEC);
        } else if (modo == QLatin1String("NFF")) {
            spdCTe_.SetModoOperacao(fiscal::TModoOperacao::moNFF);
        } else if (modo == QLatin1String("FS-DA")) {
            // Issued offline, sent later to the state's own authority: never to the
            // contingency service a previous mode named. Its send asks for the reason.
            spdCTe_.SetModoOperacao(fiscal::TModoOperacao::moFSDA);
        }
        // Read back from the component, so the reason box and the message reflect the mode in
        // force and not the text that was picked.
        const fiscal::TModoOperacao atual = spdCTe_.ModoOperacao();
        GroupBoxMotivoContingencia->setVisible(atual != fiscal::TModoOperacao::moNormal);
        if (atual != fiscal::TModoOperacao::moNormal)
            ui::MessageDlg(QStringLiteral("Modo de Emissão alterado com sucesso para Contingência ") + texto +
                               QStringLiteral("\rInforme o Motivo da Contingência."),
                           ui::MsgDlgType::Information, ui::mbOK);
        else
            ui::MessageDlg(QStringLiteral("Modo de Emissão alterado com sucesso para Normal"), ui::MsgDlgType::Information,
                           ui::mbOK);
        return true;
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        ui::MessageDlg(QStringLiteral("Problemas ao alterar Modo! Verifique a mensagem em vermelho no campo Progresso!\r") +
                           QString::fromUtf8(e.what()),
                       ui::MsgDlgType::Error, ui::mbOK);
        return false;
    }
}

void TF_eDoc_Nativo::consultarStatusNFCe()
{
    // Once, from the note's own component: the consumer note has no contingency service to ask.
    lblSefaz->setText(spdNFCe ? statusDoServico(*spdNFCe, nullptr) : QString::fromUtf8(kSemStatus));
}

// ---- the MDF-e's status and mode ----

void TF_eDoc_Nativo::consultarStatusMDFe()
{
    {
        // The MDF-e's contingency is issued offline: its status is that of the same services.
        const fiscal::TModoOperacao lembrado = spdMDFe_.ModoOperacao();
        // Restores the selected mode when the block ends; both queries below change it.
        struct Volta {
            fiscal::TspdMDFe& c;
            fiscal::TModoOperacao m;
            ~Volta() { c.SetModoOperacao(m); }
        } volta{spdMDFe_, lembrado};
        spdMDFe_.SetModoOperacao(fiscal::TModoOperacao::moNormal);
        lblSefaz->setText(statusDoServico(spdMDFe_, nullptr));
        spdMDFe_.SetModoOperacao(fiscal::TModoOperacao::moFSDA);
        lblScan->setText(statusDoServico(spdMDFe_, nullptr));
    }
}

// The text is compared as given, without the change to capitals made for the NF-e and CT-e, so
// callers must pass it in capitals. Another text leaves the component's mode as it was.
bool TF_eDoc_Nativo::alterarModoMDFe(const QString& modo)
{
    return alterarModoComponente(modo, [&] {
        if (modo == QLatin1String("NORMAL")) {
            spdMDFe_.SetModoOperacao(fiscal::TModoOperacao::moNormal);
            ComboBoxMotivoContingencia->SetItemIndex(-1);
        } else if (modo == QLatin1String("CONTINGENCIA")) {
            // The MDF-e's contingency is issued offline; the component has no mode of its own for it.
            spdMDFe_.SetModoOperacao(fiscal::TModoOperacao::moFSDA);
        }
        return spdMDFe_.ModoOperacao() != fiscal::TModoOperacao::moNormal;
    });
}

// ---- the certificate ----

QString TF_eDoc_Nativo::vencimentoCertificado(const QString& tipo)
{
    // Stays null for a tipo other than these three lower-case names, and the result is then an
    // empty string, the same as for a component without a certificate path.
    const fiscal::TspdComponente* c = nullptr;
    if (tipo == QLatin1String("nfe")) c = &spdNFe_;
    else if (tipo == QLatin1String("cte")) c = &spdCTe_;
    else if (tipo == QLatin1String("mdfe")) c = &spdMDFe_;
    // A component without a certificate has no date to give.
    if (!c || c->CaminhoCertificado.trimmed().isEmpty()) return {};
    const QDateTime vencimento = c->VencimentoCertificado();
    // Shown in the machine's local time: an expiry held as 15:00 UTC reads 12:00:00 on a machine
    // set to UTC-3. An invalid date gives an empty string.
    return vencimento.isValid() ? vencimento.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) : QString();
}

QString TF_eDoc_Nativo::falhaVencimentoCertificado() const
{
    return QStringLiteral("Não foi possível localizar o certificado digital. Favor verifique o parâmetro \"caminho do certificado\"!\r");
}

}  // namespace edoc_manager
