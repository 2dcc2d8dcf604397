#pragma once
// Demo data of the document-server manager: romaneio 601 of company 3 (whose documents go
// through the document-manager server) with one NF-e in typing and one left in processing.

#include "erp/Erp.h"

namespace erp {

constexpr int kManagerRomaneio = 601;
constexpr int kManagerNotaDigitacao = 995801;
constexpr int kManagerNotaProcessamento = 995802;

void seedManager(Connection& conn);

}  // namespace erp
