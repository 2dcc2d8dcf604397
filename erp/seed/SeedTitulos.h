#pragma once
// Demo data of accounts payable: species and the users allowed each, currency rates, the
// finance parameters of each company, banks, contracts, and payable titles of every origin
// and situation (open and due later, overdue, liquidated; pending, visaed, approved and
// rejected), the invoice titles with their cost rows.

#include "erp/Erp.h"

#include <QDate>

namespace erp {

// Runs after the invoices are seeded, on the same connection; dates count back from today.
void seedTitulos(Connection& conn, const QDate& today);

}  // namespace erp
