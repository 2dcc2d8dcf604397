#pragma once
// Service invoices (NFS-e) of company 1 for the document-manager server: a note of species "NFS"
// with its outgoing note, one service item and, when asked, receivables; its taker is the
// demo's market, with a billing address.

#include "erp/Erp.h"

namespace erp {

// The note `id` numbered `numero` (series "A1") in `situacao`, with `parcelas` receivables.
void seedNFSe(Connection& conn, int id, int numero, const char* situacao, int parcelas = 1);

}  // namespace erp
