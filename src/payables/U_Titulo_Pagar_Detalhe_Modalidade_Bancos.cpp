// The supplier's bank on the account-credit sub-tabs of the modality form: its name stored
// with the row, its search, and Citibank's branch with its own list.
#include "payables/U_Titulo_Pagar_Detalhe_Modalidade.h"
#include "payables/U_Titulo_Pagar_Detalhe_Modalidade_Controles.h"

#include "payables/U_Titulo_Pagar_Detalhe.h"

#include "framework/C_PesquisaGlobal.h"
#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/data/Query.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"

namespace payables {

namespace data = platform::data;
namespace ui = platform::ui;

namespace {

QString L(const char* s) { return QString::fromUtf8(s); }

bool emEdicao(const data::DataSet* ds)
{
    return ds && (ds->State() == data::DataSetState::Edit || ds->State() == data::DataSetState::Insert);
}

using modalidade::pesquisa;

QVariant nomeBanco(const QVariant& banco)
{
    return U_NORVA::BuscaValor(QStringLiteral("NORVA_FIN.BANCO"), QStringLiteral("NOME"), QStringLiteral("CODIGO_BANCO"), QString(), banco);
}

}  // namespace

void TF_Titulo_Pagar_Detalhe_Modalidade::criaBancos()
{
    for (TAbaBanco* b : AbasBanco) {
        const QString nome = b == &Bradesco ? QStringLiteral("psqBancoBradesco") : "psqBanco" + b->sufixo + "1";
        b->psqBancoCredito = b->credito->findChild<ui::SpeedButton*>(nome);
        if (!b->psqBancoCredito) {
            b->psqBancoCredito = new ui::SpeedButton(b->credito, nome, QStringLiteral("..."));
            ui::setBounds(b->psqBancoCredito, 212, 8, 24, 22);
        }
        b->psqBancoCredito->OnClick = [this, b](QObject*) { PsqBancoCreditoClick(*b); };
        b->bancoFornecedor->OnExit = [this, b](QObject*) { BancoFornecedorCreditoExit(*b); };
        b->bancoFornecedor->OnKeyDown = [this, b](QObject*, int& k, Qt::KeyboardModifiers) {
            // Real's search follows its button, which the payment form may disable.
            if (k == Qt::Key_F3 && (b != &Real || b->psqBancoCredito->isEnabled())) PsqBancoCreditoClick(*b);
        };
    }

    dbeFilialCitiBank = pnlFilialCCCtb->findChild<ui::DBEdit*>(QStringLiteral("dbeFilialCitiBank"));
    psqFilialCitiBank = new ui::SpeedButton(pnlFilialCCCtb, QStringLiteral("psqFilialCitiBank"), QStringLiteral("..."));
    ui::setBounds(psqFilialCitiBank, 164, 3, 24, 22);
    lblFilialCitiBank = new ui::Label(pnlFilialCCCtb, QStringLiteral("lblFilialCitiBank"), QString());
    ui::setBounds(lblFilialCitiBank, 196, 6, 160, 16);
    psqFilialCitiBank->OnClick = ui::method(this, &TF_Titulo_Pagar_Detalhe_Modalidade::psqFilialCitiBankClick);
    dbeFilialCitiBank->OnExit = ui::method(this, &TF_Titulo_Pagar_Detalhe_Modalidade::dbeFilialCitiBankExit);
    dbeFilialCitiBank->OnKeyDown = [this](QObject*, int& k, Qt::KeyboardModifiers) {
        if (k == Qt::Key_F3) psqFilialCitiBankClick(psqFilialCitiBank);
    };
}

void TF_Titulo_Pagar_Detalhe_Modalidade::BancoFornecedorCreditoExit(TAbaBanco& Aba)
{
    if (!emEdicao(MainTable)) return;
    data::Field& banco = campo("CODIGO_BANCO_FORNECEDOR");
    if (banco.IsNull()) {
        // Banco do Brasil leaves an emptied bank's name; the others clear it.
        if (&Aba != &BB) campo("BANCO_CREDITO").Clear();
        return;
    }
    const QString nome = nomeBanco(banco.AsVariant()).toString();
    campo("BANCO_CREDITO").SetAsString(nome);
    if (&Aba == &BB && banco.AsFloat() == 1) campo("CODIGO_COMPENSACAO").Clear();
    if (&Aba == &Bradesco && nome.isEmpty()) {
        ui::MessageDlg(L("Banco não encontrado. Verifique!"), ui::MsgDlgType::Error, ui::mbOK);
        if (ui::canFocus(Aba.bancoFornecedor)) SetActiveControl(Aba.bancoFornecedor);
    }
}

void TF_Titulo_Pagar_Detalhe_Modalidade::PsqBancoCreditoClick(TAbaBanco& Aba)
{
    if (ui::canFocus(Aba.bancoFornecedor)) SetActiveControl(Aba.bancoFornecedor);
    const QVariant v = pesquisa(L("SELECT /*PRG #6018 */ NOME \"Nome\", CODIGO_BANCO \"Código\" FROM NORVA_FIN.BANCO "
                                  "WHERE UPPER(NOME) LIKE UPPER(:wordsearch)"),
                                2, true);
    if (v.isNull() || !MainTable || !MainTable->Active()) return;
    if (!emEdicao(MainTable)) MainTable->Edit();
    campo("CODIGO_BANCO_FORNECEDOR").SetAsVariant(v);
    BancoFornecedorCreditoExit(Aba);
}

void TF_Titulo_Pagar_Detalhe_Modalidade::psqFilialCitiBankClick(QObject*)
{
    if (ui::canFocus(dbeFilialCitiBank)) SetActiveControl(dbeFilialCitiBank);
    const QVariant v = pesquisa(SQL_FilialCitiBank, 1, false);
    if (v.isNull() || !MainTable || !MainTable->Active()) return;
    if (!emEdicao(MainTable)) MainTable->Edit();
    campo("CODIGO_FILIAL").SetAsString(v.toString());
}

void TF_Titulo_Pagar_Detalhe_Modalidade::dbeFilialCitiBankExit(QObject*)
{
    if (!MainTable || !MainTable->Active() || campo("CODIGO_FILIAL").AsString().isEmpty()) {
        lblFilialCitiBank->SetCaption(QString());
        return;
    }
    data::Query q;
    q.SQL.SetText(QStringLiteral("SELECT \"Filial\" FROM (") + SQL_FilialCitiBank + QStringLiteral(") WHERE \"Código\" = :codigo"));
    q.ParamByName(QStringLiteral("codigo")).SetAsString(campo("CODIGO_FILIAL").AsString());
    q.Open();
    lblFilialCitiBank->SetCaption(q.IsEmpty() ? QString() : q.Fields(0).AsString());
}

}  // namespace payables
