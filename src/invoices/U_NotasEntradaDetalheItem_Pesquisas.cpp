// The item form's look-ups: the material, the warehouse and the units.

#include "invoices/U_NotasEntradaDetalheItem.h"

#include "platform/data/Errors.h"

namespace invoices {

namespace data = platform::data;
namespace ui = platform::ui;

void TF_NotasEntradaDetalheItem::DBLookupComboBox2Exit(QObject*)
{
    data::Query q;
    q.SQL.SetText(QStringLiteral("SELECT /*PRG# 6775*/ NORVA_MAT.PKG_CONTA_CORRENTE_ESTOQUE.QUANTIDADE_CONVERTIDA(:MATERIAL,"
                                 ":QUANTIDADE,:UNIDADE) QTDE FROM DUAL "));
    q.ParamByName(QStringLiteral("MATERIAL")).SetAsFloat(num("CODIGO_MATERIAL"));
    q.ParamByName(QStringLiteral("QUANTIDADE")).SetAsFloat(num("QUANTIDADE_UND"));
    q.ParamByName(QStringLiteral("UNIDADE")).SetAsString(str("UNIDADE_ENTRADA"));
    q.Open();
    EditaItem();
    Item().FieldByName(QStringLiteral("QUANTIDADE"))
        .SetAsFloat(!q.IsEmpty() ? q.FieldByName(QStringLiteral("QTDE")).AsFloat() : num("QUANTIDADE_CONVERSAO"));
    Valor_Total_Item(this);
}

}  // namespace invoices
