#pragma once
// Demo data of the sanitary-inspection certificate and the transit guide: what the products
// say on them (edible or not, the certificate's description, the volume species), company 5's
// defaults for the print, and the shipped items of its invoice 501 for a customer.

#include "erp/Erp.h"

namespace erp {

// NORVA_MAT.NOTA_SAIDA of note 501 (the NF-e kNotaFormularioGrafico).
constexpr int kCertificadoNotaSaida = 700000 + 995961;
// Its shipped items: this plus the item's number, in the kept band of SeedKeys.h.
constexpr int kCertificadoItens = 996100;

void seedCertificado(Connection& conn);

}  // namespace erp
