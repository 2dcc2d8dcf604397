#include "payables/U_Config_Boleto.h"

#include "payables/U_TipoCodBar.h"
#include "payables/U_Titulo_Pagar_Controles.h"

#include "framework/C_PesquisaGlobal.h"

#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"

namespace payables {

namespace data = platform::data;
namespace ui = platform::ui;
using namespace controles;

TF_Config_Boleto* F_Config_Boleto = nullptr;

TF_Config_Boleto::TF_Config_Boleto(QObject* owner) : TF_DetailGrid2(owner, QStringLiteral("F_Config_Boleto"))
{
    SetCaption(QString::fromUtf8("Detalhes Pagamento Eletrônico"));
    SetClientSize(470, 250);
    auto* tipo = qobject_cast<TF_TipoCodBar*>(owner);
    data::DataSource* ds = tipo ? &tipo->DS_Config_Boleto : nullptr;
    QWidget* p = this;
    rotulo(p, "Label1", "Ordem", 12, 64, 80);
    DBEdit1 = campoEdit(p, "DBEdit1", ds, "ORDEM", 100, 60, 60);
    rotulo(p, "Label2", "Campo", 12, 92, 80);
    DBEdit2 = campoEdit(p, "DBEdit2", ds, "NOME_CAMPO", 100, 88, 250);
    DBEdit2->setMaxLength(30);
    B_Campo = busca(p, "B_Campo", 354, 88);
    B_Campo->SetHint(QString::fromUtf8("Pesquisa Proprietário"));
    rotulo(p, "Label3", "Descrição", 12, 120, 80);
    DBEdit3 = campoEdit(p, "DBEdit3", ds, "DESCRICAO", 100, 116, 350);
    DBEdit3->setMaxLength(60);
    rotulo(p, "Label4", "Posição", 12, 148, 80);
    DBEdit4 = campoEdit(p, "DBEdit4", ds, "POSICAO", 100, 144, 60);
    rotulo(p, "Label5", "Tamanho", 180, 148, 70);
    DBEdit5 = campoEdit(p, "DBEdit5", ds, "TAMANHO", 256, 144, 60);
    DBRadioGroup1 = new ui::DBRadioGroup(p, QStringLiteral("DBRadioGroup1"), QStringLiteral(" Tipo "));
    DBRadioGroup1->SetItems({QString::fromUtf8("Código Barra"), QString::fromUtf8("Linha Digitável")});
    DBRadioGroup1->Values = {QStringLiteral("0"), QStringLiteral("1")};
    DBRadioGroup1->SetColumns(2);
    DBRadioGroup1->SetDataSource(ds);
    DBRadioGroup1->SetDataField(QStringLiteral("TIPO"));
    ui::setBounds(DBRadioGroup1, 12, 176, 440, 56);

    DBEdit2->OnExit = ui::method(this, &TF_Config_Boleto::DBEdit2Exit);
    DBEdit2->OnKeyDown = [this](QObject* s, int& k, Qt::KeyboardModifiers) { DBEdit2KeyDown(s, k); };
    B_Campo->OnClick = ui::method(this, &TF_Config_Boleto::B_CampoClick);
    OnShow = ui::method(this, &TF_Config_Boleto::FormShow);
}

void TF_Config_Boleto::FormShow(QObject* Sender)
{
    FirstTabField = DBEdit2;
    TF_DetailGridBase::FormShow(Sender);
}

void TF_Config_Boleto::DBEdit2Exit(QObject*)
{
    if (!MainTable || !MainTable->Active()) return;
    data::Field& campo = MainTable->FieldByName("NOME_CAMPO");
    if (campo.AsString().isEmpty()) return;
    if (!CampoModalidadeValido(campo.AsString())) {
        ui::MessageDlg(QStringLiteral("Nome de Campo Inválido!"), ui::MsgDlgType::Error, ui::mbOK);
        return;
    }
    data::Field& descricao = MainTable->FieldByName("DESCRICAO");
    if (MainTable->State() == data::DataSetState::Insert && descricao.AsString().isEmpty()) descricao.SetAsString(campo.AsString());
}

void TF_Config_Boleto::DBEdit2KeyDown(QObject*, int& Key)
{
    if (Key != Qt::Key_F3) return;
    Key = 0;
    B_Campo->Click();
}

void TF_Config_Boleto::B_CampoClick(QObject*)
{
    if (ui::canFocus(DBEdit2)) SetActiveControl(DBEdit2);
    if (!framework::F_PesquisaGlobal) framework::F_PesquisaGlobal = ui::CreateForm<framework::TF_PesquisaGlobal>(&ui::application());
    framework::TF_PesquisaGlobal& p = *framework::F_PesquisaGlobal;
    p.Query.SQL.Clear();
    p.Query.SQL.SetText(QStringLiteral("SELECT /*PRG# 3496*/ COLUMN_NAME \"Nome do Campo\" FROM ALL_TAB_COLUMNS "
                                       "WHERE OWNER = 'NORVA_FIN' AND TABLE_NAME = 'TITULO_PAGAR_MODALIDADE' ORDER BY COLUMN_NAME"));
    p.ResultField = 1;
    p.WordSearch = false;
    const QVariant r = p.Open();
    if (r.isNull() || !r.isValid() || !MainTable) return;
    if (MainTable->State() == data::DataSetState::Browse) MainTable->Edit();
    MainTable->FieldByName("NOME_CAMPO").SetAsVariant(r);
}

}  // namespace payables
