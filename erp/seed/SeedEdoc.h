#pragma once
// Demo data of the e-document manager: companies 1 and 2 issue electronic notes through the
// components inside the process, company 1 with a test certificate; the own notes carry
// their origin and cancellation protocol, one has a boleto, and a romaneio holds some notes.

#include "erp/Erp.h"
#include "erp/seed/Seed.h"

namespace erp {

void seedEdoc(Connection& conn, const SeedOptions& options);

}  // namespace erp
