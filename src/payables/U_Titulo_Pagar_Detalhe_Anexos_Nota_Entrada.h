#pragma once
// Read-only views of an invoice behind a title: every attachment of the invoice and of its
// titles, and every payable title of the invoice.

#include "framework/C_Form.h"
#include "framework/C_Form5.h"

#include "platform/data/DataSource.h"
#include "platform/data/Query.h"
#include "platform/ui/DBGrid.h"

namespace payables {

class TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada : public framework::TF_Single_Form {
    Q_OBJECT
public:
    explicit TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada(QObject* owner = nullptr);
    platform::data::Query& Q_NotaEntradaAnexos = Own<platform::data::Query>("Q_NotaEntradaAnexos");
    platform::data::DataSource& DS_NotaEntradaAnexos = Own<platform::data::DataSource>("DS_NotaEntradaAnexos", &Q_NotaEntradaAnexos);
    platform::ui::DBGrid* cxGridAnexosDBTV = nullptr;
    // Opens the current row's file: the invoice's own ("N") or a title's.
    void cxGridAnexosDBTVNOME_ARQUIVOPropertiesStartClick();
};

class TF_Titulo_Pagar_Vencimentos_Notas_Entrada : public framework::TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_Titulo_Pagar_Vencimentos_Notas_Entrada(QObject* owner = nullptr);
    int pb_Sequencial_Nota_Entrada = 0;
    platform::data::Query& Q_VencimentosNotaEntrada = Own<platform::data::Query>("Q_VencimentosNotaEntrada");
    platform::ui::DBGrid* DBGrid1 = nullptr;
    void FormShow(QObject* Sender) override;
};

}  // namespace payables
