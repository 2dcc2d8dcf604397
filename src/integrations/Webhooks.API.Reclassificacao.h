#pragma once
// The stock reclassification of a load list posted to the webhook service: a header row and
// the item rows that change product, as one JSON document, through TConexao.

#include "platform/data/Query.h"

#include <QString>

namespace integrations {

class TReclassificacao {
public:
    TReclassificacao();

    platform::data::Query TReclassificacaoQ;       // header: codigo_empresa, data, documento
    platform::data::Query TItemReclassificacao;    // items: origin and destination product and warehouse

    // "OK" when nothing had to be sent or the service accepted the document; otherwise the
    // failure's text. ATipoReclassificacao "FAT": the orders of the load list
    // AId_Reclassificacao whose items carry boxes of another product.
    QString Post_Reclassificacao(const QString& AId_Reclassificacao, const QString& AOperacao,
                                 const QString& ATipoReclassificacao, const QString& AJsonRetorno);
};

}  // namespace integrations
