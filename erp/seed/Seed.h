#pragma once
// Demo data for the ERP database: companies, parties, categories, materials, users and
// incoming invoices of every situation the invoice list tells apart, each with its items.
// The same options always give the same rows.

#include "erp/Erp.h"

#include <QDate>

namespace erp {

struct SeedOptions {
    int invoices = 300;
    unsigned seed = 1;
    QDate today;   // invalid: the current date
    // Where the e-document test certificate of company 1 is written (made with a fresh
    // random password at seed time); empty: no certificate.
    QString certificateFolder;
};

// Fills a database whose schema was just created. Runs in one transaction.
void seedDemo(Connection& conn, const SeedOptions& options);

}  // namespace erp
