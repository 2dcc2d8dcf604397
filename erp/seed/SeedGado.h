#pragma once
// Demo data of the cattle-species items, the item batches and the divergences: a cattle
// purchase with two species, a batch-controlled material with a batch waiting on a purchase
// order the invoice delivers, and a closed invoice with divergences.

#include "erp/Erp.h"

#include <QDate>

namespace erp {

// Runs after seedDemo's invoices on the same connection.
void seedGado(Connection& conn, const QDate& today);

// The demo's cattle purchase with two species, its batch-controlled item and the invoice with
// divergences (0 when the seed found none).
double notaGadoDemo(Connection& conn);
double itemLoteDemo(Connection& conn);
double notaDivergenciaDemo(Connection& conn);

}  // namespace erp
