#pragma once

// A note's situation in words, as every list, query and print of notes shows it.

#include <QString>

namespace edoc_control {

// The SQL expression giving the situation in words of the note under the alias `n` of
// NORVA_NFE.NOTA_FISCAL (its SITUACAO, CODIGO_EMPRESA and NUMERO_PROTOCOLO). A note "A" of a
// company that issues no NF-e, without an authority's protocol, was printed on the company's
// pre-printed form: no authority authorised it, so it reads "IMPRESSA", never "AUTORIZADA".
QString sqlSituacaoNota(const QString& n, int tamanho = 100);

}  // namespace edoc_control
