#pragma once
// Demo data of the auxiliary documents: every authorised own NF-e of company 1 gets the
// nfeProc the authority would have returned, built from its rows (key, number, issuer,
// recipient, items, totals, protocol), so that its DANFE can be printed and previewed.

#include "erp/Erp.h"

#include <QString>

namespace erp {

void seedImpressao(Connection& conn);

// The nfeProc of one note of the database, as seedImpressao stores it.
QString nfeProcDemo(Connection& conn, double idNotaFiscal);

}  // namespace erp
