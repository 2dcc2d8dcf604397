#pragma once
// The bank register's list: the banks of NORVA_FIN.BANCO with their cheque layout,
// electronic-payment set-up and boleto settings, edited in the detail TF_Banco_Detalhe on
// this list's own cached row. The modality form opens it so that a missing bank can be
// added on the spot.

#include "framework/C_EntryGrid2.h"

#include "platform/data/DataSource.h"
#include "platform/data/Query.h"
#include "platform/data/UpdateSql.h"
#include "platform/ui/DBGrid.h"

#include <QStringList>

namespace payables {

class TF_Banco_Detalhe;

// The columns of NORVA_FIN.BANCO the register writes; the others are only shown.
const QStringList& ColunasGravadasBanco();

class TF_Banco : public framework::TF_EntryGrid2 {
    Q_OBJECT
public:
    explicit TF_Banco(QObject* owner = nullptr);

    platform::data::Query& Q_Banco = Own<platform::data::Query>("Q_Banco");
    platform::data::DataSource& DS_Banco = Own<platform::data::DataSource>("DS_Banco", &Q_Banco);
    platform::data::UpdateSql& UpdateSQL1 = Own<platform::data::UpdateSql>("UpdateSQL1");
    platform::ui::DBGrid* DBGrid1 = nullptr;
    TF_Banco_Detalhe* F_Banco_Detalhe = nullptr;

    void FormCreate(QObject* Sender);
    void FormDestroy(QObject* Sender);
    void B_NovoClick(QObject* Sender);
    void B_AlteraClick(QObject* Sender);
    void B_ExcluiClick(QObject* Sender);
    void B_PrintClick(QObject* Sender);
    void Q_BancoAfterInsert(platform::data::DataSet& DataSet);
    void Q_BancoBeforePost(platform::data::DataSet& DataSet);
};

extern TF_Banco* F_Banco;

}  // namespace payables
