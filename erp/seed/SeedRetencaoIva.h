#pragma once
// Demo data of the VAT withholding of the Paraguayan company (4): its withholding parameters
// (30 % of the 5 % and of the 10 % VAT) with the receipt's layout, one receipt in guaraníes to
// DISTRIBUIDORA GUARANÍ S.A. and the two payable titles it covers.

#include "erp/Erp.h"

namespace erp {

constexpr int kLayoutComprovanteRetencao = 3;
constexpr int kComprovanteRetencao = 998101, kRelacionamentoRetencaoIva = 998101;

// After the titles and the forms' layouts.
void seedRetencaoIva(Connection& conn);

}  // namespace erp
