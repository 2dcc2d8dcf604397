#pragma once
// The change history of one invoice: who changed which column of which table, from what to
// what. The caller gives the invoice with SetSequencialNota and shows the form modally.

#include "framework/C_Form.h"

#include "platform/data/DataSource.h"
#include "platform/data/Query.h"
#include "platform/ui/DBGrid.h"

namespace invoices {

class TF_HistoricoAlteracaoNFEntrada : public framework::TF_Single_Form {
    Q_OBJECT
public:
    explicit TF_HistoricoAlteracaoNFEntrada(QObject* owner = nullptr);

    void SetSequencialNota(double Valor) { FSequencialNota = Valor; }

    platform::data::Query& Q_Historico = Own<platform::data::Query>("Q_Historico");
    platform::data::DataSource& dsHistorico = Own<platform::data::DataSource>("dsHistorico", &Q_Historico);
    platform::ui::DBGrid* DBGrid1 = nullptr;

    void FormShow(QObject* Sender) override;
    void Q_HistoricoBeforeOpen(platform::data::DataSet& DataSet);
    void DBGrid1TitleClick(platform::ui::GridColumn& Column);

private:
    double FSequencialNota = 0;
};

}  // namespace invoices
