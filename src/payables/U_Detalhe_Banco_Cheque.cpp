#include "payables/U_Detalhe_Banco_Cheque.h"

#include "payables/U_Titulo_Pagar_Controles.h"

#include "platform/ui/Application.h"

namespace payables {

namespace data = platform::data;
namespace ui = platform::ui;
using namespace controles;

TF_Detalhe_Banco_Cheque::TF_Detalhe_Banco_Cheque(QObject* owner, const QString& name, const QString& caption, data::DataSource* Banco,
                                                 const char* Linha, const char* Coluna)
    : TF_Single_Form(owner, name), banco_(Banco)
{
    SetCaption(caption);
    SetClientSize(300, 150);
    rotulo(this, "Label1", "Linha", 16, 64, 60);
    VelmarDBSpinEdit1 = campoEdit(this, "VelmarDBSpinEdit1", Banco, Linha, 90, 60, 70);
    rotulo(this, "Label2", "Coluna", 16, 92, 60);
    VelmarDBSpinEdit2 = campoEdit(this, "VelmarDBSpinEdit2", Banco, Coluna, 90, 88, 70);
}

void TF_Detalhe_Banco_Cheque::FormShow(QObject* Sender)
{
    TF_Single_Form::FormShow(Sender);
    if (focaLinha_ && ui::canFocus(VelmarDBSpinEdit1)) SetActiveControl(VelmarDBSpinEdit1);
}

void TF_Detalhe_Banco_Cheque::B_SairClick(QObject* Sender)
{
    // The number still being typed goes into its field before the dialog closes.
    SetActiveControl(nullptr);
    TF_Single_Form::B_SairClick(Sender);
}

TF_Detalhe_Banco_Cheque_Valores::TF_Detalhe_Banco_Cheque_Valores(QObject* owner, data::DataSource* Banco)
    : TF_Detalhe_Banco_Cheque(owner, QStringLiteral("F_Detalhe_Banco_Cheque_Valores"), QStringLiteral("Detalhes do Valor..."), Banco,
                              "LINHA_VALOR", "COLUNA_VALOR")
{
}

TF_Detalhe_Banco_Cheque_Extenso::TF_Detalhe_Banco_Cheque_Extenso(QObject* owner, data::DataSource* Banco)
    : TF_Detalhe_Banco_Cheque(owner, QStringLiteral("F_Detalhe_Banco_Cheque_Extenso"), QStringLiteral("Detalhes do Extenso 1..."), Banco,
                              "LINHA_EXTENSO1", "COLUNA_EXTENSO1")
{
}

TF_Detalhe_Banco_Cheque_Extenso2::TF_Detalhe_Banco_Cheque_Extenso2(QObject* owner, data::DataSource* Banco)
    : TF_Detalhe_Banco_Cheque(owner, QStringLiteral("F_Detalhe_Banco_Cheque_Extenso2"), QStringLiteral("Detalhes do Extenso 2..."), Banco,
                              "LINHA_EXTENSO2", "COLUNA_EXTENSO2")
{
}

TF_Detalhe_Banco_Cheque_Nominal::TF_Detalhe_Banco_Cheque_Nominal(QObject* owner, data::DataSource* Banco)
    : TF_Detalhe_Banco_Cheque(owner, QStringLiteral("F_Detalhe_Banco_Cheque_Nominal"), QStringLiteral("Detalhes do Nominal..."), Banco,
                              "LINHA_NOMINAL", "COLUNA_NOMINAL")
{
}

TF_Detalhe_Banco_Cheque_Data::TF_Detalhe_Banco_Cheque_Data(QObject* owner, data::DataSource* Banco)
    : TF_Detalhe_Banco_Cheque(owner, QStringLiteral("F_Detalhe_Banco_Cheque_Data"), QStringLiteral("Detalhes da Cidade e Data..."), Banco,
                              "LINHA_DATA", "COLUNA_DATA")
{
}

TF_Detalhe_Banco_Cheque_Vencimento::TF_Detalhe_Banco_Cheque_Vencimento(QObject* owner, data::DataSource* Banco)
    : TF_Detalhe_Banco_Cheque(owner, QStringLiteral("F_Detalhe_Banco_Cheque_Vencimento"), QStringLiteral("Detalhes Vencimento"), Banco,
                              "LINHA_VENCIMENTO", "COLUNA_VENCIMENTO")
{
    // The due-date dialog leaves the focus where the form puts it.
    focaLinha_ = false;
    SetClientSize(360, 180);
    rotulo(this, "Label3", "Descrição", 16, 120, 70);
    DBEdit1 = campoEdit(this, "DBEdit1", Banco, "DESCRICAO_VENCIMENTO", 90, 116, 250);
    DBEdit1->setMaxLength(30);
}

TF_Detalhe_Banco_Cheque_Ano::TF_Detalhe_Banco_Cheque_Ano(QObject* owner, data::DataSource* Banco)
    : TF_Detalhe_Banco_Cheque(owner, QStringLiteral("F_Detalhe_Banco_Cheque_Ano"), QStringLiteral("Detalhes do Ano..."), Banco, "LINHA_ANO",
                              "COLUNA_ANO")
{
    SetClientSize(340, 180);
    Q_Caracteres.SQL.SetText(QStringLiteral("SELECT 4 CODIGO, '4 - AAAA' DESCRICAO FROM DUAL UNION ALL SELECT 2, '2 - AA' FROM DUAL"));
    rotulo(this, "Label3", "Qtd. Caracteres", 16, 120, 100);
    DBLookupComboBox1 = new ui::DBLookupComboBox(this, QStringLiteral("DBLookupComboBox1"));
    DBLookupComboBox1->SetListSource(&DS_Caracteres);
    DBLookupComboBox1->SetKeyField(QStringLiteral("CODIGO"));
    DBLookupComboBox1->SetListField(QStringLiteral("DESCRICAO"));
    DBLookupComboBox1->SetDataSource(Banco);
    DBLookupComboBox1->SetDataField(QStringLiteral("ANO_QUANTIDADE_CASAS"));
    ui::setBounds(DBLookupComboBox1, 124, 116, 110, 22);
}

void TF_Detalhe_Banco_Cheque_Ano::FormShow(QObject* Sender)
{
    Q_Caracteres.Close();
    Q_Caracteres.Open();
    TF_Detalhe_Banco_Cheque::FormShow(Sender);
}

}  // namespace payables
