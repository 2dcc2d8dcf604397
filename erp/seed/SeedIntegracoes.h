#pragma once
// Demo data of the outside-service integrations: the integration console's card checkout
// API with its resources, a card charge species, and load list 9301 with order 9301 of a
// customer taking part in the traceability service, invoiced and with two boxes. The
// services' addresses are placeholders the demo replaces with its fakes' ones.

#include "erp/Erp.h"

namespace erp {

void seedIntegracoes(Connection& conn);

// The NF-e in typing of order 9301 (load list 9301), bought on a Supplier Pay pre-authorisation
// and paid through the card checkout: the note a romaneio send hands to the outside services.
constexpr int kVendaCartaoNota = 995941;
void seedVendaCartao(Connection& conn);

}  // namespace erp
