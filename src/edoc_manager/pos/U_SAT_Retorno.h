#pragma once
// The replies of a station's SAT server, read by the field delimiter of the company's
// settings. Kept apart from the client so that nothing but text goes in.

#include <QString>

namespace edoc_manager {

enum class TOperacaoSAT { Envio, Consulta, Cancelamento };

// What a reply says. A send: protocol, key, status, then the description; a cancellation:
// protocol, status, description; a consultation: key, status, emission date (as
// dd/mm/yyyy) and time, the coupon's number and the description.
struct TRetornoSAT {
    QString chave, protocolo, stat, descricao, dataEmissao, horaEmissao, numeroCupom;
};

// A reply without the delimiter (or with none configured) raises DataError.
TRetornoSAT LerRetornoSAT(const QString& retorno, const QString& delimitador, TOperacaoSAT operacao);

}  // namespace edoc_manager
