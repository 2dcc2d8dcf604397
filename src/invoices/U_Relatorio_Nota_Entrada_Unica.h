#pragma once
// The one-invoice report: the current invoice's number, series, companies, party, category,
// access key, dates and totals, and its materials with the goods value and average unit cost
// each has on the invoice.

#include "framework/U_Relatorio_Default.h"

#include "platform/data/Query.h"

namespace invoices {

class TF_Relatorio_Nota_Entrada_Unica : public framework::TF_Relatorio_Default {
public:
    // Nota: the invoice's row (the list's current one).
    explicit TF_Relatorio_Nota_Entrada_Unica(platform::data::DataSet& Nota);

    platform::data::Query Query1;         // one record: one body
    platform::data::Query Q_Item_Entrada;
    platform::report::Band& QRBand1;      // the body
    platform::report::Label& NotaEntradaID;
    platform::report::Label& EmpresaOrigemID;
    platform::report::Label& EmpresaDestinoID;
    platform::report::Label& DataEntrada;
    platform::report::Label& DataEmissao;
    platform::report::Label& TotalItens;
    platform::report::Label& TotalGeral;
    platform::report::Label& Serie;
    platform::report::Label& RotuloParte;    // "Fornecedor:" or, for a customer's return, "Cliente:"
    platform::report::Label& Parte;
    platform::report::Label& Categoria;
    platform::report::Label& ChaveAcesso;
    platform::report::SubReport& Materiais;

    void SetEmpresaDestino(const QString& Valor);
    QString EmpresaDestino() const { return FEmpresaDestinoID; }
    void F_Relatorio_Nota_Entrada_UnicaBeforePrint();
    void QRBand2BeforePrint(platform::report::Band& Sender, bool& PrintBand);

private:
    platform::data::DataSet& nota_;
    QString FEmpresaDestinoID;
};

// The items' statement of the report.
QString SqlItensNotaEntradaUnica();

}  // namespace invoices
