#pragma once
// The subjects the host's walk goes through, in the order main runs them.

#include "walk/Walk.h"

namespace host::walk {

// Before the module is loaded: the payable titles' list and detail, on the host's own forms.
bool payablesWalk(Context& c);
// Before the module is loaded too: the shipped-box transfer, with the master database.
bool boxesWalk(Context& c, platform::data::Connection& master);
// Before the module is loaded too: the e-document manager's romaneio entry and its send check.
bool romaneioWalk(Context& c);
// Before the module is loaded too: a romaneio note sent and its boletos generated, merged and read back.
bool boletoWalk(Context& c);

// With the invoice list shown by the module.
void invoiceWalk(Context& c);     // the detail: look, note something, save; an item's ICMS value
void reportWalk(Context& c);      // the one-invoice report printed into a PDF
void edocWalk(Context& c);        // the e-document manager on an invoice's NF-e
void itemTaxWalk(Context& c);     // an item's tax situation and liberation box
void itemTax2Walk(Context& c);    // the DIFAL and monophasic tabs of seeded items
void detailTabsWalk(Context& c);  // a descriptive item's save regenerating the taxes; the freight links
void returnsWalk(Context& c);     // a customer return: a returned item's quantity and its taxes
void sefazWalk(Context& c);       // the manager's service status from the demo's tax authority
void sendWalk(Context& c);        // "Envia" on an NF-e in typing, authorised by the demo's tax authority
void printWalk(Context& c);       // the DANFE of the authorised NF-e previewed; its first page as a PNG
void cceWalk(Context& c);         // the authorised NF-e's correction letters
void cancelWalk(Context& c);      // the authorised NF-e cancelled through the demo's tax authority
void eventsWalk(Context& c);      // the authorised NF-e's event query
void cattleWalk(Context& c);      // a cattle purchase's species and an item's batches
void costsWalk(Context& c);       // a due date added, the "Financeiro" tab filled from a table
void closeListWalk(Context& c);   // the list closed: the last step

// The files the module asked the desktop to open during the walk (none is opened).
QStringList& openedFiles();

}  // namespace host::walk
