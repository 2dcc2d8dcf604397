#pragma once
// NORVA_NFE.PKG_NOTA_FISCAL's regeneration of a note as the tests see it: the calls, in order.

#include "erp/Erp.h"

#include <string>
#include <vector>

namespace erp {

// "gerar_nfe <sequencial> <origem>" and "gerar_item_nfe <item> <origem>", one per call that
// succeeded since the packages were registered.
std::vector<std::string> chamadasGeracaoNFe(Connection& conn);

}  // namespace erp
