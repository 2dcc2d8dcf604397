#pragma once
// The cheque-position dialogs of the bank register: where on the bank's cheque form each
// printed item goes (line and column), edited straight on the bank list's row, which the
// bank detail saves. One class per printed item, all alike but for their fields; the due
// date also takes its text and the year its number of digits.

#include "framework/C_Form.h"

#include "platform/data/DataSource.h"
#include "platform/data/Query.h"
#include "platform/ui/DataControls.h"

namespace payables {

class TF_Detalhe_Banco_Cheque : public framework::TF_Single_Form {
    Q_OBJECT
public:
    // The dialog edits the columns Linha and Coluna of the bank row behind Banco.
    TF_Detalhe_Banco_Cheque(QObject* owner, const QString& name, const QString& caption, platform::data::DataSource* Banco,
                            const char* Linha, const char* Coluna);

    platform::ui::DBEdit* VelmarDBSpinEdit1 = nullptr;   // line
    platform::ui::DBEdit* VelmarDBSpinEdit2 = nullptr;   // column

    void FormShow(QObject* Sender) override;
    void B_SairClick(QObject* Sender) override;

protected:
    platform::data::DataSource* banco_;
    bool focaLinha_ = true;
};

class TF_Detalhe_Banco_Cheque_Valores : public TF_Detalhe_Banco_Cheque {
    Q_OBJECT
public:
    TF_Detalhe_Banco_Cheque_Valores(QObject* owner, platform::data::DataSource* Banco);
};
class TF_Detalhe_Banco_Cheque_Extenso : public TF_Detalhe_Banco_Cheque {
    Q_OBJECT
public:
    TF_Detalhe_Banco_Cheque_Extenso(QObject* owner, platform::data::DataSource* Banco);
};
class TF_Detalhe_Banco_Cheque_Extenso2 : public TF_Detalhe_Banco_Cheque {
    Q_OBJECT
public:
    TF_Detalhe_Banco_Cheque_Extenso2(QObject* owner, platform::data::DataSource* Banco);
};
class TF_Detalhe_Banco_Cheque_Nominal : public TF_Detalhe_Banco_Cheque {
    Q_OBJECT
public:
    TF_Detalhe_Banco_Cheque_Nominal(QObject* owner, platform::data::DataSource* Banco);
};
class TF_Detalhe_Banco_Cheque_Data : public TF_Detalhe_Banco_Cheque {
    Q_OBJECT
public:
    TF_Detalhe_Banco_Cheque_Data(QObject* owner, platform::data::DataSource* Banco);
};
class TF_Detalhe_Banco_Cheque_Vencimento : public TF_Detalhe_Banco_Cheque {
    Q_OBJECT
public:
    TF_Detalhe_Banco_Cheque_Vencimento(QObject* owner, platform::data::DataSource* Banco);
    platform::ui::DBEdit* DBEdit1 = nullptr;   // DESCRICAO_VENCIMENTO
};
class TF_Detalhe_Banco_Cheque_Ano : public TF_Detalhe_Banco_Cheque {
    Q_OBJECT
public:
    TF_Detalhe_Banco_Cheque_Ano(QObject* owner, platform::data::DataSource* Banco);
    void FormShow(QObject* Sender) override;
    platform::data::Query& Q_Caracteres = Own<platform::data::Query>("Q_Caracteres");
    platform::data::DataSource& DS_Caracteres = Own<platform::data::DataSource>("DS_Caracteres", &Q_Caracteres);
    platform::ui::DBLookupComboBox* DBLookupComboBox1 = nullptr;   // ANO_QUANTIDADE_CASAS
};

}  // namespace payables
