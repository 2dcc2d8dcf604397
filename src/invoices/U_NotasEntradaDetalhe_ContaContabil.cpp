// The budget's ledger account under the unified chart of accounts fixes or frees the
// invoice header's cost object.

#include "invoices/U_NotasEntradaDetalhe.h"

namespace invoices {

namespace data = platform::data;

// Looks up the ledger account of a budget for the invoice's company and sets the header's cost
// object by it: filled and locked, left for the user to choose, or cleared and locked. The header
// goes into edit before its fields change.
void TF_NotasEntradaDetalhe::verifica_conta_contabil(double codigo_empenho)
{
    data::Query& n = Nota();
    Q_ContaContabil.Close();
    Q_ContaContabil.ParamByName(QStringLiteral("CODIGO_EMPENHO")).SetAsFloat(codigo_empenho);
    Q_ContaContabil.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(n.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat());
    Q_ContaContabil.Open();
    EditaNota();
    // No account reads as zeros.
    auto valor = [this](const char* c) {
        return Q_ContaContabil.IsEmpty() ? 0.0 : Q_ContaContabil.FieldByName(QString::fromLatin1(c)).AsFloat();
    };
    const double centro = valor("possui_centro_custo");
    const double objetos = valor("possui_objeto_custo");
    // Exactly one linked object leaves nothing to choose. With none or with 3, the next branch
    // lets the user pick.
    if (centro == 1 && objetos == 1) {
        n.FieldByName(QStringLiteral("CODIGO_OBJETO_CUSTO")).SetAsFloat(valor("codigo_objeto_custo"));
        n.FieldByName(QStringLiteral("DESCRICAO_OBJETO_CUSTO")).SetAsString(Q_ContaContabil.FieldByName(QStringLiteral("descricao")).AsString());
        SpeedButton7->setEnabled(false);
        DBEdit47->SetReadOnly(true);
    } else if (centro != 0) {
        SpeedButton7->setEnabled(true);
        DBEdit47->SetReadOnly(false);
    } else {
        // A missing account also ends here, since both values read as 0, and any cost object
        // chosen earlier is removed.
        n.FieldByName(QStringLiteral("CODIGO_OBJETO_CUSTO")).Clear();
        n.FieldByName(QStringLiteral("DESCRICAO_OBJETO_CUSTO")).Clear();
        SpeedButton7->setEnabled(false);
        DBEdit47->SetReadOnly(true);
    }
}

}  // namespace invoices
