// Emission modes of the manager: the mode lists by document kind and state, the change of
// mode with the NF-e component's switch, the emission form written onto a note, the service
// status shown beside the selector, and the red panel that counts NF-e issued in EPEC
// contingency and not yet authorised.

#include "edoc_manager/U_eDoc_Nativo.h"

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
// The two lists share no state and together hold all 27, so the order in which they are tested
// does not matter.
const char* const kUFsSvcRs = "AM, BA, GO, MA, MS, MT, PE, PR";

// A substring search, so uf must be a full two-letter code: " sp " is found as "SP". The blank
// test is needed because an empty text is contained in any list.
bool naLista(const QString& uf, const char* lista)
{
    return !uf.trimmed().isEmpty() && QString::fromLatin1(lista).contains(uf.trimmed().toUpper());
}

const char* const kEmOperacao = "Serviço em operação";
const char* const kSemStatus = "Não foi possível verificar o status do serviço";

// The text a label shows for one status query of the component in its current mode.
template <class Componente> QString statusDoServico(Componente& componente, QString* situacao)
{
    // A failed query becomes a text for the label instead of an exception, so callers can go on to
    // their next service. In that case situacao keeps the value it had, which consultarStatusNFe
    // relies on: still empty, it does not equal 107.
    try {
        const edoc_control::TRetornoManager r = edoc_control::LeRetornoStatusServico(componente.StatusDoServico());
        if (situacao) *situacao = r.situacao;
        // Code 107 gets the fixed text; other codes show the description that came with the reply.
        return r.situacao == QLatin1String("107") ? QString::fromUtf8(kEmOperacao) : r.descricaoRetorno;
    } catch (const std::exception&) {
        return QString::fromUtf8(kSemStatus);
    }
}

}  // namespace

// Rebuilds the rows of the selector's group with captions, then creates the alert panel and the
// two timers and connects the handlers. The labels, comboModo and the status button must already
// exist.
void TF_eDoc_Nativo::criarControlesFormaEmissao()
{
    // The captions beside the labels of the selector's group.
    auto* e = qobject_cast<QFormLayout*>(GroupBoxEdoc->layout());
    const auto legenda = [this](const char* nome, const char* texto) {
        auto* l = new ui::Label(GroupBoxEdoc, QString::fromLatin1(nome));
        l->setText(QString::fromUtf8(texto));
        return l;
    };
    LabelAmbiente = legenda("LabelAmbiente", "Ambiente");
    LabelModo = legenda("LabelModo", "Modo");
    LabelSefaz = legenda("LabelSefaz", "Situação SEFAZ");
    Label22 = legenda("Label22", "Situação SCAN");
    if (e) {
        for (ui::Label* v : {lblAmbiente, lblSefaz, lblScan}) {
            // takeRow removes the row from the layout without deleting the label, which is put
            // back below beside its caption.
            e->takeRow(v);
            v->setWordWrap(true);
        }
        // A status message may take two lines: its row keeps room for them.
        for (ui::Label* v : {lblSefaz, lblScan}) v->setMinimumHeight(2 * v->fontMetrics().lineSpacing() + 2);
        // The row of the selector and its button.
        QLayout* modo = nullptr;
        // The selector sits in a nested layout that spans a row, so the row is found by looking
        // for comboModo inside it. If none is found, that row is left where it is and the other
        // three are still inserted.
        for (int linha = 0; linha < e->rowCount() && !modo; ++linha) {
            QLayoutItem* item = e->itemAt(linha, QFormLayout::SpanningRole);
            if (item && item->layout() && item->layout()->indexOf(comboModo) >= 0) {
                modo = e->takeRow(linha).fieldItem->layout();
            }
        }
        e->insertRow(0, LabelAmbiente, lblAmbiente);
        if (modo) e->insertRow(1, LabelModo, modo);
        e->insertRow(2, LabelSefaz, lblSefaz);
        e->insertRow(3, Label22, lblScan);
    }
    ui::setHint(btnAtualizaStatus, QStringLiteral("Consulta e Atualiza Status Serviço"));

    // The alert panel over the pages.
    pnlAlerta = new ui::Panel(this, QStringLiteral("pnlAlerta"));
    ui::setAlign(pnlAlerta, ui::Align::Top, 28);
    pnlAlerta->setStyleSheet(QStringLiteral("#pnlAlerta { background-color: #ff0000; }"));
    {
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
    }
    // Hidden until TrataIndicadoresContingencia has counted at least one pending note.
    pnlAlerta->hide();

    TimerAtualizaStatus = new ui::Timer(this, QStringLiteral("TimerAtualizaStatus"));
    // 180000 ms is three minutes, the time a status query keeps its button disabled.
    TimerAtualizaStatus->SetInterval(180000);
    TimerAtualizaStatus->SetEnabled(true);
    TimerAtualizaStatus->SetOnTimer(ui::method(this, &TF_eDoc_Nativo::TimerAtualizaStatusTimer));
    TimerStandBy = new ui::Timer(this, QStringLiteral("TimerStandBy"));
    // Stays off until HabilitarControleContingenciaEPEC has read the parameters; the minute set
    // here is then replaced by the configured interval.
    TimerStandBy->SetEnabled(false);
    TimerStandBy->SetInterval(60000);
    TimerStandBy->SetOnTimer(ui::method(this, &TF_eDoc_Nativo::TimerStandByTimer));

    // A pick closes the list first, then changes the selection.
    comboModo->OnChange = [this](QObject* s) {
        // The order matters for a refused FS-DA: the first call puts the selection back to entry
        // 0, and the second then records 0 as the entry to return to.
        comboModoCloseUp(s);
        comboModoChange(s);
    };
    btnAtualizaStatus->OnClick = ui::method(this, &TF_eDoc_Nativo::btnAtualizaStatusClick);
    btnContingencia->OnClick = ui::method(this, &TF_eDoc_Nativo::btnContingenciaClick);
}

void TF_eDoc_Nativo::indicadoresAoMostrar()
{
    // With the control active but no interval configured this call throws Abort, and the steps
    // after it do not run.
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
    // A null parameter counts as 1, so FS-DA is allowed unless the company has set another value.
    q.SQL.Add(" SELECT nvl(permite_contigencia_FSDA,1) permite_contigencia_FSDA ");
    q.SQL.Add("   FROM norva_ven.parametros where codigo_empresa = :codigo_empresa ");
    q.ParamByName(QStringLiteral("codigo_empresa")).SetAsFloat(codigo_empresa);
    q.Open();
    return q.FieldByName(QStringLiteral("PERMITE_CONTIGENCIA_FSDA")).AsInteger() == 1;
}

// The contingency entry depends on the state in the NF-e component: SP gives Normal, SVC-AN, EPEC
// and PR gives Normal, SVC-RS, EPEC. With a blank state the list is Normal, EPEC and the caption
// keeps its earlier text.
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

// For SP the list becomes Normal, FS-DA, SVC-SP, EPEC, NFF; for RS the third entry is SVC-RS. The
// two state lists do not overlap, so at most one SVC entry is added.
void TF_eDoc_Nativo::carregarModosCTe()
{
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
    // Marks FS-DA by its position, so it has to stay the second entry. The mark comes after
    // SetItems because it is stored on the items.
    if (!vPermiteContigenciaFSDA) marcarModoDesabilitado(*comboModo, 1, false);
}

void TF_eDoc_Nativo::carregarModosMDFe() { comboModo->SetItems({QStringLiteral("Normal"), QStringLiteral("Contingência")}); }

void TF_eDoc_Nativo::marcarModoDesabilitado(ui::ComboBox& combo, int index, bool habilitado)
{
    // With habilitado true nothing happens: the method sets a mark but does not remove one.
    // Calling it twice for the same entry would add the suffix twice.
    if (habilitado || index < 0 || index >= combo.count()) return;
    // The value 1 in this role is what comboModoChange tests to recognise a disabled entry.
    combo.setItemData(index, 1, Qt::UserRole);
    combo.setItemText(index, combo.itemText(index) + QStringLiteral(" (Desabilitado)"));
    // Drawn grey, as the refused entry of an owner-drawn list.
    combo.setItemData(index, QColor(Qt::gray), Qt::ForegroundRole);
    // The control's Tag holds the entry to go back to; -1 says there is none, because the selected
    // entry is the disabled one.
    if (combo.ItemIndex() == index) combo.setProperty("Tag", -1);
}

// ---- the change of mode ----

void TF_eDoc_Nativo::comboModoChange(QObject*)
{
    if (vPermiteContigenciaFSDA) return;
    const int i = comboModo->ItemIndex();
    // A disabled entry sends the selection back to the one in Tag; an enabled entry is recorded
    // there instead.
    if (i >= 0 && comboModo->itemData(i, Qt::UserRole).toInt() == 1) {
        const int volta = comboModo->property("Tag").toInt();
        // The list may have been reloaded since Tag was written. A remembered index 3 is ignored
        // when the list now has a single entry, as is -1.
        if (volta >= 0 && volta < comboModo->count()) comboModo->SetItemIndex(volta);
    } else {
        comboModo->setProperty("Tag", i);
    }
}

void TF_eDoc_Nativo::comboModoCloseUp(QObject*)
{
    // startsWith is needed because a disabled entry reads "FS-DA (Desabilitado)". The refusal
    // returns before the question, so the component's mode is not changed.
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

// Sends the picked mode to the component of the active page. The trip page shares the CT-e's, and
// a page not tested here falls to the NF-e.
void TF_eDoc_Nativo::alterarModoFacade()
{
    ui::TabSheet* ativa = PageControl1->ActivePage();
    if (ativa == TabSheetCTe || ativa == TabSheetViagem) {
        TFormaEmissao modo;
        retornaFormaEmissaoCTe(modo);
        alterarModoCTe(modo.descricao);
        return;
    }
    if (ativa == TabSheetMDFe) {
        alterarModoOperacaoMDFe(formaEmissaoMDFe().descricao);
        return;
    }
    alterarModoOperacaoNFe(obterFormaEmissao().descricao);
    // The EPEC watch is set up again after a change on the NF-e side, with the parameters'
    // interval.
    HabilitarControleContingenciaEPEC(true);
}

// The text is compared in upper case, so "Normal" and "NORMAL" are the same. A text that matches
// no branch leaves the component's mode as it was, and the answer given to alterarModoComponente
// is read back from the component.
void TF_eDoc_Nativo::alterarModoOperacaoNFe(const QString& texto)
{
    alterarModoComponente(texto, [&] {
        const QString modo = texto.toUpper();
        if (modo == QLatin1String("NORMAL")) {
            spdNFe_.SetModoOperacao(fiscal::TModoOperacao::moNormal);
            // The motive belongs to a contingency, so returning to normal clears the choice.
            ComboBoxMotivoContingencia->SetItemIndex(-1);
        } else if (modo == QLatin1String("EPEC")) {
            spdNFe_.SetModoOperacao(fiscal::TModoOperacao::moEPEC);
        } else if (modo == QLatin1String("SVC-AN")) {
            spdNFe_.SetModoOperacao(fiscal::TModoOperacao::moSVCAN);
        } else if (modo == QLatin1String("SVC-RS")) {
            spdNFe_.SetModoOperacao(fiscal::TModoOperacao::moSVCRS);
        }
        return spdNFe_.ModoOperacao() != fiscal::TModoOperacao::moNormal;
    });
}

// Shared by the NF-e and the MDF-e: aplica switches the component and returns whether it is now in
// contingency, which decides the motive group and the message. If aplica throws, the group stays
// as it was and the user gets the error in a dialog; Abort goes on to the caller.
void TF_eDoc_Nativo::alterarModoComponente(const QString& texto, const std::function<bool()>& aplica)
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
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        ui::MessageDlg(QStringLiteral("Problemas ao alterar Modo! Verifique a mensagem em vermelho no campo Progresso!\r\n") +
                           QString::fromUtf8(e.what()),
                       ui::MsgDlgType::Error, ui::mbOK);
    }
}

// ---- the emission form of a note ----

void TF_eDoc_Nativo::formaEmissaoGravada(int id_nota, int forma_emissao) { reconstruirChaveNFe(id_nota, forma_emissao); }

// Keeps the access key in step with the note's emission form. A missing note gives an empty key,
// which fails the format test and ends the method.
void TF_eDoc_Nativo::reconstruirChaveNFe(int id_nota, int forma_emissao)
{
    data::Query q(QStringLiteral("Data_Base"));
    q.SQL.Add(" select chave_acesso from norva_nfe.nota_fiscal where id_nota_fiscal = :id_nota ");
    q.ParamByName(QStringLiteral("id_nota")).SetAsInteger(id_nota);
    q.Open();
    const QString chave = q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("CHAVE_ACESSO")).AsString().trimmed();
    // A key of another kind (or none yet) is not this note's to rebuild.
    static const QRegularExpression forma(QStringLiteral("^[0-9]{44}$"));
    // Index 34 is the key's 35th digit, which holds the emission form. A key with 1 there and a
    // requested form of 4 is rebuilt; one that already has 4 is left alone, so repeating the call
    // changes nothing.
    if (!forma.match(chave).hasMatch() || chave.mid(34, 1) == QString::number(forma_emissao)) return;
    // Swapping the one digit would not do: the 44th is a check digit computed over the other 43.
    atualizarChaveNFe(id_nota, fiscal::ChaveEmOutraForma(chave, forma_emissao));
}

void TF_eDoc_Nativo::aplicarFormaEmissaoNota(edoc_control::TNFe& nota)
{
    // The selector is read once, so the description in the note and the code passed on belong to
    // the same choice.
    const TFormaEmissao f = obterFormaEmissao();
    nota.descricaoFormaEmissao = f.descricao;
    setarFormaEmissaoNota(nota.id_nota, f.codigo, obterMotivoContingencia());
}

// ---- the service status ----

void TF_eDoc_Nativo::btnAtualizaStatusClick(QObject*) { atualizarStatusFacade(); }

void TF_eDoc_Nativo::atualizarStatusFacade()
{
    // For this country code no service is asked and the labels keep their texts.
    if (U_NORVA::RetornaConfiguracao(QStringLiteral("CODIGO_PAIS_EMPRESA")).toInt() == 5860) return;
    try {
        // The active page picks the service; a page without a branch of its own is treated as the
        // NF-e.
        ui::TabSheet* ativa = PageControl1->ActivePage();
        if (ativa == TabSheetMDFe)
            atualizarStatusMDFe();
        else if (ativa == TabSheetCTe || ativa == TabSheetViagem)
            atualizarStatusCTe();
        else if (ativa == TabSheetNFSe)
            atualizarStatusNFSe();
        else
            atualizarStatusNFe();
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        exibirLog(QString::fromUtf8(e.what()), ui::clRed);
    }
}

void TF_eDoc_Nativo::atualizarStatusNFe()
{
    // The disabled button is also the guard against asking again too soon: until
    // TimerAtualizaStatusTimer enables it, calls made from elsewhere return here as well.
    if (!btnAtualizaStatus->isEnabled()) return;
    const TFormaEmissao f = obterFormaEmissao();
    // With emission forms 4 and 5 nothing is asked. The test comes before the button is disabled,
    // so it stays usable after a change of mode.
    if (f.codigo == 5 || f.codigo == 4) return;
    btnAtualizaStatus->setEnabled(false);
    exibirLog(QStringLiteral("Consultando Status do Serviço..."), ui::clBlack);
    consultarStatusNFe();
    // An expired certificate keeps the button disabled: there is nothing it could ask.
    if (U_NORVA::RetornaDataServidor() <= spdNFe_.VencimentoCertificado()) {
        // In EPEC mode the timer is not started, so the button is not enabled again by it.
        TimerAtualizaStatus->SetEnabled(spdNFe_.ModoOperacao() != fiscal::TModoOperacao::moEPEC);
        RichProgresso->Clear();
    }
}

// The status query asks in the component's current mode, so the mode is switched for the questions
// and put back at the end. The contingency service is asked when the normal one does not answer
// 107: for SP a 107 fills the second label with the fixed text, while another code leads to a
// query in SVC-AN.
void TF_eDoc_Nativo::consultarStatusNFe()
{
    const fiscal::TModoOperacao lembrado = spdNFe_.ModoOperacao();
    spdNFe_.SetModoOperacao(fiscal::TModoOperacao::moNormal);
    QString situacao;
    lblSefaz->setText(statusDoServico(spdNFe_, &situacao));
    if (situacao != QLatin1String("107")) {
        if (naLista(spdNFe_.UF, kUFsSvcAn))
            spdNFe_.SetModoOperacao(fiscal::TModoOperacao::moSVCAN);
        else if (naLista(spdNFe_.UF, kUFsSvcRs))
            spdNFe_.SetModoOperacao(fiscal::TModoOperacao::moSVCRS);
        lblScan->setText(statusDoServico(spdNFe_, nullptr));
    } else {
        lblScan->setText(QStringLiteral("Status do serviço não consultado - SEFAZ em Operação"));
    }
    // Must be reached on both branches, or later sends would go out in the mode of the last
    // question.
    spdNFe_.SetModoOperacao(lembrado);
}

// The CT-e states with a contingency service of their own.
const char* const kUFsSvcSpCTe = "AP, PE, RR, SP, PR, MG";
// These two lists repeat the states written in carregarModosCTe. A change in one place has to be
// made in the other, or the selector would offer one service and the status show another.
const char* const kUFsSvcRsCTe = "AC, AL, AM, BA, CE, DF, ES, GO, MA, PA, PB, PI, RJ, RN, RO, SC, SE, TO, MT, MS, RS";

// Unlike the NF-e, the contingency service is asked even when the normal one is operating.
void TF_eDoc_Nativo::consultarStatusCTe()
{
    const fiscal::TModoOperacao lembrado = spdCTe_.ModoOperacao();
    struct Volta {
        fiscal::TspdCTe& c;
        fiscal::TModoOperacao m;
        // The destructor restores the mode on every way out, including the early return for a
        // state in neither list.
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

void TF_eDoc_Nativo::atualizarStatusCTe()
{
    if (!btnAtualizaStatus->isEnabled()) return;
    // Disabled before the query starts, so that a second click cannot start another one; the timer
    // enables it again.
    btnAtualizaStatus->setEnabled(false);
    exibirLog(QStringLiteral("Consultando Status do Serviço..."), ui::clBlack);
    consultarStatusCTe();
    // An expired certificate keeps the button disabled: there is nothing it could ask.
    if (U_NORVA::RetornaDataServidor() <= spdCTe_.VencimentoCertificado()) TimerAtualizaStatus->SetEnabled(true);
}

void TF_eDoc_Nativo::alterarModoCTe(const QString& texto)
{
    try {
        // Upper case makes the comparison independent of how the entry is written in the list.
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
        }
        // The mode is read back from the component, and the motive group stays hidden for normal
        // and FS-DA.
        const fiscal::TModoOperacao atual = spdCTe_.ModoOperacao();
        GroupBoxMotivoContingencia->setVisible(atual != fiscal::TModoOperacao::moNormal &&
                                               atual != fiscal::TModoOperacao::moFSDA);
        if (atual != fiscal::TModoOperacao::moNormal)
            ui::MessageDlg(QStringLiteral("Modo de Emissão alterado com sucesso para Contingência ") + texto +
                               QStringLiteral("\rInforme o Motivo da Contingência."),
                           ui::MsgDlgType::Information, ui::mbOK);
        else
            ui::MessageDlg(QStringLiteral("Modo de Emissão alterado com sucesso para Normal"), ui::MsgDlgType::Information,
                           ui::mbOK);
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        ui::MessageDlg(QStringLiteral("Problemas ao alterar Modo! Verifique a mensagem em vermelho no campo Progresso!\r") +
                           QString::fromUtf8(e.what()),
                       ui::MsgDlgType::Error, ui::mbOK);
    }
}

void TF_eDoc_Nativo::consultarStatusNFCe()
{
    // The NF-e component asks its own services only; the NFC-e services are not reached yet.
    lblSefaz->setText(QStringLiteral("Status do serviço da NFC-e não disponível neste módulo."));
}

// Works as a one-shot: it enables the button and stops itself, and the next status query starts it
// again.
void TF_eDoc_Nativo::TimerAtualizaStatusTimer(QObject*)
{
    btnAtualizaStatus->setEnabled(true);
    TimerAtualizaStatus->SetEnabled(false);
}

// ---- the EPEC watch ----

void TF_eDoc_Nativo::HabilitarControleContingenciaEPEC(bool Habilitar)
{
    // The parameters are opened on first use and then stay open, so the company and interval come
    // from that reading.
    if (!Q_Parametros.Active()) abrirParametros();
    if (Q_Parametros.FieldByName(QStringLiteral("ATIVA_CONTROLE_EPEC")).AsInteger() == 1) {
        const int intervalo = Q_Parametros.FieldByName(QStringLiteral("CONTROLE_EPEC_INTERVALO")).AsInteger();
        // Zero cannot be used as a waiting time, so the watch is stopped, the user is told and
        // Abort ends the calling flow too.
        if (intervalo == 0) {
            TimerStandBy->SetEnabled(false);
            ui::MessageDlg(QStringLiteral("Intervalo para o Controle de Contingência EPEC não configurado nos Parametros "
                                          "da NFe. Por favor Verique!"),
                           ui::MsgDlgType::Warning, ui::mbOK);
            throw data::Abort();
        }
        // The parameter is in minutes and the timer in milliseconds: 5 gives 300000.
        TimerStandBy->SetInterval(intervalo * 60000);
    } else {
        // With the control switched off in the parameters, a request to enable the watch has no
        // effect.
        Habilitar = false;
    }
    TimerStandBy->SetEnabled(Habilitar);
}

void TF_eDoc_Nativo::TimerStandByTimer(QObject*) { TrataIndicadoresContingencia(obterFormaEmissao()); }

// Called when the form is shown and at each tick of TimerStandBy. It counts while the selector is
// on code 1, when the pending notes can be sent normally; otherwise it returns before the query
// and leaves the panel unchanged.
void TF_eDoc_Nativo::TrataIndicadoresContingencia(const TFormaEmissao& Forma_Emissao)
{
    if (!Q_Parametros.Active()) abrirParametros();
    if (Forma_Emissao.codigo != 1 || Q_Parametros.FieldByName(QStringLiteral("ATIVA_CONTROLE_EPEC")).AsInteger() != 1)
        return;
    try {
        data::Query q(QStringLiteral("Data_Base"));
        q.SQL.Add("select count(1) qtd                                ");
        q.SQL.Add("  from norva_nfe.nota_fiscal nf                    ");
        // Positions 21 and 22 of the access key hold the document model, and 55 is the NF-e, so
        // notes of other models are not counted.
        q.SQL.Add(" where substr(nf.chave_acesso,21,2) = '55'         ");
        q.SQL.Add("   and nf.chave_acesso is not null                 ");
        q.SQL.Add("   and nf.situacao      = 'P'                      ");
        q.SQL.Add("   and nf.forma_emissao = '4'                      ");
        q.SQL.Add("   and nf.codigo_empresa = :codigo_empresa         ");
        q.ParamByName(QStringLiteral("codigo_empresa"))
            .SetAsFloat(Q_Parametros.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat());
        q.Open();
        const int qtd = q.FieldByName(QStringLiteral("QTD")).AsInteger();
        lblTextoDocumentosPendentes->setText(
            QStringLiteral("Documentos em Contingência não Autorizados: %1 (Transmitir)").arg(qtd));
        // The panel goes away by itself once the count returns to zero.
        pnlAlerta->setVisible(qtd > 0);
        pnlAlerta->setEnabled(qtd > 0);
    } catch (...) {
        // After a failed count the panel would show an old number, so it is hidden before the
        // exception goes on.
        pnlAlerta->hide();
        throw;
    }
}

// ---- the document-manager server's texts ----

namespace {

// The text after the marker and `pula` characters more; the text as it is without the marker.
QString depois(const QString& t, const char* marcador, int pula = 0)
{
    // With pula 4, "SCAN=107|Ok" gives "Ok": the marker goes first, then the three digits and
    // their separator.
    const int i = int(t.indexOf(QLatin1String(marcador)));
    return i < 0 ? t : t.mid(i + int(qstrlen(marcador)) + pula);
}

// The part before the marker (all of it without the marker), "|" and ";" as blanks, trimmed.
QString antes(const QString& t, const QString& marcador)
{
    // The separators become blanks after the cut, so one left at the end is removed by the trim:
    // "Normal|SCAN=" with the marker "SCAN=" gives "Normal".
    const int i = int(t.indexOf(marcador));
    QString r = i < 0 ? t : t.left(i);
    r.replace(QLatin1Char('|'), QLatin1Char(' ')).replace(QLatin1Char(';'), QLatin1Char(' '));
    return r.trimmed();
}

}  // namespace

// Cuts the reply from left to right, so the fields must come in the order AMBIENTE, MODOATUAL,
// SCAN, NORMAL. From "AMBIENTE=X|MODOATUAL=EPEC|SCAN=107|A|NORMAL=107|B" the labels get X, A and
// B, and EPEC is returned. A missing marker leaves the text uncut for the next step.
QString TF_eDoc_Nativo::validarStatus(const QString& retorno)
{
    QString t = QString(retorno).replace(QStringLiteral("\r\n"), QStringLiteral(" ")).trimmed();
    t = depois(t, "AMBIENTE=");
    lblAmbiente->setText(antes(t, QStringLiteral("MODOATUAL")));
    t = depois(t, "MODOATUAL=");
    const QString modo = antes(t, QStringLiteral("SCAN="));
    t = depois(t, "SCAN=", 4);
    lblScan->setText(antes(t, QStringLiteral("NORMAL=")));
    t = depois(t, "NORMAL=", 4);
    lblSefaz->setText(antes(t, QStringLiteral("[Estatística]")));
    // The positions are those of the CT-e list for a state with an SVC entry: Normal 0, FS-DA 1,
    // SVC 2, EPEC 3.
    const int entrada = modo == QLatin1String("Normal")                                     ? 0
                        : modo == QLatin1String("FSDA") || modo == QLatin1String("FS")      ? 1
                        : modo == QLatin1String("SVCAN") || modo == QLatin1String("SVCRS") ? 2
                        : modo == QLatin1String("EPEC")                                     ? 3
                                                                                            : -1;
    // An unknown mode leaves the selection alone, and the motive group then follows the entry that
    // was already selected.
    if (entrada >= 0) comboModo->SetItemIndex(entrada);
    GroupBoxMotivoContingencia->setVisible(comboModo->ItemIndex() > 0);
    return modo;
}

void TF_eDoc_Nativo::validarModo(const QString& retorno)
{
    const QString d = delimitador();
    // Only the text after the first delimiter is logged. With no delimiter set, or none in the
    // reply, the whole text is shown.
    const int i = d.isEmpty() ? -1 : int(retorno.indexOf(d));
    exibirLog((i < 0 ? retorno : retorno.mid(i + d.size())).trimmed(), ui::clBlack);
}

// ---- the MDF-e's status and mode ----

void TF_eDoc_Nativo::atualizarStatusMDFe()
{
    if (!btnAtualizaStatus->isEnabled()) return;
    btnAtualizaStatus->setEnabled(false);
    exibirLog(QStringLiteral("Consultando Status do Serviço..."), ui::clBlack);
    {
        // The MDF-e's contingency is issued offline: its status is that of the same services.
        const fiscal::TModoOperacao lembrado = spdMDFe_.ModoOperacao();
        // Restores the mode when this inner block ends, before the certificate is looked at, and
        // also if an exception leaves the block.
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
    // An expired certificate keeps the button disabled: there is nothing it could ask.
    if (U_NORVA::RetornaDataServidor() <= spdMDFe_.VencimentoCertificado()) TimerAtualizaStatus->SetEnabled(true);
}

// The text is compared as it comes, without the upper-casing done for the NF-e, so callers must
// pass exactly NORMAL or CONTINGENCIA. Another text changes nothing, and the message then follows
// the mode the component already had.
void TF_eDoc_Nativo::alterarModoOperacaoMDFe(const QString& modo)
{
    alterarModoComponente(modo, [&] {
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

}  // namespace edoc_manager
