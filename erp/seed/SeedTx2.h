#pragma once
// Demo NF-e of company 1 whose document text exercises every group of the builder: a plain
// sale with an invoice of three instalments, a sale with ICMS ST paid by card through an
// intermediary, an export with indirect-export detail and drawback, a return to a supplier
// referring to the bought note, and a fuel sale with the fuel's origins.

#include "erp/Erp.h"

namespace erp {

// The notes' ids, in that order.
inline constexpr int kTx2Venda = 995001, kTx2VendaST = 995002, kTx2Exportacao = 995003, kTx2Devolucao = 995004,
                     kTx2Combustivel = 995005;

void seedTx2(Connection& conn);

// One more plain sale of company 1 in typing, numbered id - 985000: one item, cash, no invoice.
void seedTx2VendaSimples(Connection& conn, int id);

}  // namespace erp
