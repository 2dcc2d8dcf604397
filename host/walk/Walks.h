#pragma once
// The subjects the host's walk goes through, in the order main runs them.

#include "walk/Walk.h"

namespace payables {
class TF_Titulo_Pagar;
}

namespace host::walk {

// Before the module is loaded: the payable titles' list and detail, on the host's own forms.
bool payablesWalk(Context& c);
// Before the module is loaded too: a title's value spread over two cost objects through the dialog.
bool payablesCostWalk(Context& c);
// Before the module is loaded too: a title's instalments, an occurrence, an attachment, a receipt and the payment history.
bool payablesTabsWalk(Context& c);
// Inside the payables walk: the title's payment modality, PIX with each kind of key, one saved.
void modalityWalk(Context& c, payables::TF_Titulo_Pagar* list, double& key);
// Inside the modality walk: the bank register opened from the modality form, a cheque's
// positions, a bar-code type with its positions and its copy to another bank.
void bankRegisterWalk(Context& c, std::function<QWidget*()> modality);
// Before the module is loaded too: the shipped-box transfer, with the master database.
bool boxesWalk(Context& c, platform::data::Connection& master);
// Before the module is loaded too: the e-document manager's romaneio entry and its send check.
bool romaneioWalk(Context& c);
// Before the module is loaded too: that romaneio's invoicing undone, its reclassification posted to the webhook first.
bool reclassificacaoWalk(Context& c);
// Before the module is loaded too: a card payment link and a traceability send on the demo's
// fakes, and the integration console's call log.
bool integrationsWalk(Context& c);
// Before the module is loaded too: a romaneio note sent and its boletos generated, merged and read back.
bool boletoWalk(Context& c);
// Before the module is loaded too: HSBC's registered (CSB) title's boleto generated, its page read back.
bool hsbcBoletoWalk(Context& c);
// Before the module is loaded too: that note's boletos registered at the demo's registration service and stored.
bool boletoRegistroWalk(Context& c);
// Before the module is loaded too: a point of sale's NFC-e sent through the stand-in document server and cancelled.
bool pdvWalk(Context& c);
// Before the module is loaded too: that point of sale's coupon 302 issued as a CF-e through its station's SAT and cancelled.
bool satWalk(Context& c);
// Before the module is loaded too: company 3's romaneio through the document-manager server (a fake).
bool managerWalk(Context& c);
// Before the module is loaded too: company 1's NFS-e sent, resolved and cancelled through the document-manager server (a fake).
bool managerNfseWalk(Context& c);
// Before the module is loaded too: company 1's road MD-Fe through the document-manager server
// (a fake): the status panel with the certificate's expiry date and no EPEC panel, then the manifest closed.
bool managerMdfeWalk(Context& c);
// Before the module is loaded too: company 1's road CT-e and road MD-Fe sent through the document-manager server (a fake),
// then trip 9701 opened on its tab there with the certificate's expiry date.
bool managerEnvioWalk(Context& c);
// Before the module is loaded too: the road CT-e sent from the CT-e tab, authorised, endorsed at the
// demo insurer, its DACTE previewed; cancelled with its endorsement.
bool cteWalk(Context& c);
// Before the module is loaded too: a CT-e number range voided through the demo document server.
bool cteVoidingWalk(Context& c);
// Before the module is loaded too: an MDF-e sent and closed, another sent and cancelled, a DAMDFE previewed.
bool mdfeWalk(Context& c);
// Before the module is loaded too: a romaneio's note sent with its customer's expedition file queued; a delivery receipt printed.
bool expeditionWalk(Context& c);
// Before the module is loaded too: a romaneio's card sale sent, handed to Supplier Pay, the card checkout and SafeTrace.
bool servicosExternosWalk(Context& c);
// Before the module is loaded too: an NF-e issued in EPEC and transmitted later from the EPEC dialog.
bool epecWalk(Context& c);
// Before the module is loaded too: trip 9701's freight letter printed and reprinted; romaneio 509's carrier e-mail queued.
bool viagemWalk(Context& c);
// Before the module is loaded too: CT-e 712's contract filled from a seeded DOCX and a seeded ODT; romaneio 509's commitment term printed.
bool modelosWalk(Context& c);
// Before the module is loaded too: a load sent to trip monitoring at PathFind and at ApisulLog, on the demo's fakes.
bool monitoramentoWalk(Context& c);
// Before the module is loaded too: company 5's note printed on its pre-printed form; a printed note cancelled.
bool formularioWalk(Context& c);
// Before the module is loaded too: an invoice layout opened in its designer and previewed; a transit guide to the text printer's file.
bool layoutWalk(Context& c);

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
void voidingWalk(Context& c);     // an NF-e number range voided through the demo's tax authority
void cattleWalk(Context& c);      // a cattle purchase's species and an item's batches
void costsWalk(Context& c);       // a due date added, the "Financeiro" tab filled from a table
void itemCostWalk(Context& c);    // an item's first cost row added from its distribution grid
void closeListWalk(Context& c);   // the list closed: the last step

// What each subject above does, in the order main runs them; `norva_host --help` lists them.
inline constexpr const char* kSubjects[] = {
    "payable titles: a title's due date changed in its detail and saved; its payment modality with the bank register opened for a cheque's positions and a bar-code type's copy, PIX with each kind of key, one saved",
    "a payable title's value spread over two cost objects through the cost-allocation dialog, saved and reopened",
    "a payable title's three instalments generated; an occurrence and an attachment added; a receipt printed to a PDF; the payment history",
    "shipped boxes: a box moved from sales order 9101 to 9102 and back, on the master database too",
    "romaneio 501 in the e-document manager: two notes ticked, \"Envia\" refuses the authorised one",
    "romaneio 501's note in typing ticked and its invoicing undone (\"Desfazer Faturamento\"), the reclassification of its order's box posted to the demo's webhook first",
    "a card payment link for order 9301 and a traceability send on the demo's fakes; the integration call log",
    "romaneio 503's NF-e ticked on the romaneio tab, sent and authorised; its boletos generated, stored, mailed and merged; the merged PDF read back",
    "HSBC's registered (CSB) title's boleto generated and stored; its page read back",
    "\"Documentos\" on that note with its accounts on the registration service: registered at the demo's service, the PDFs stored",
    "a point of sale's coupon 301 sent as an NFC-e through the demo's document server, left in processing, re-sent (resolved there and authorised) and cancelled (the tape)",
    "the point of sale's coupon 302 issued as a CF-e through its station's SAT (a stand-in server) and cancelled (the tape)",
    "\"Envia\" on the road CT-e 601 in typing, authorised by the demo tax authority and its cargo insurance endorsed at the demo insurer; its DACTE previewed (first page as a PNG); cancelled with its endorsement",
    "CT-e numbers 7001 to 7003 of series 1 voided through the demo document server, the range in the voiding dialog's history",
    "MDF-e 401 sent, authorised, given a driver and closed; MDF-e 402 sent, authorised and cancelled; 401's DAMDFE previewed (first page as a PNG)",
    "romaneio 504's NF-e sent from the romaneio tab: its customer's expedition file queued by e-mail; a 27-item delivery receipt printed to a PDF",
    "romaneio 9301's card sale sent from the romaneio tab: Supplier Pay revalidated, invoiced and asked for boletos, the card payment captured, the load sent to SafeTrace (the progress box)",
    "NF-e 10990 issued in EPEC (its event at the demo's national environment), then ticked in the EPEC dialog and authorised in normal mode",
    "trip 9701 on the trip tab: CT-e 712's freight letter printed to a PDF and reprinted as a \"Sem Valor\" draft; romaneio 509's twelve notes e-mailed to their carrier in two messages",
    "CT-e 712's companions: its contract filled from a seeded DOCX and the paying party's from a seeded ODT, read back; romaneio 509's commitment term printed to a PDF",
    "load 9302 sent to trip monitoring at the demo PathFind service, load 9303 at the demo ApisulLog service, load 9304 at the demo Trafegus service and load 9305 at the demo Ravex REST and SOAP services; a route planned at the demo Ravex for the orders waiting for a load, read back as a new load and sent as a trip; the monitoring form and the route planner",
    "company 5 (no NF-e): note 501 printed on its category's pre-printed form to a PDF and marked printed; printed note 500 cancelled whole (\"Integral\")",
    "invoice print layouts: the pre-printed form's layout opened in the designer, a band added and taken out, previewed over the latest note printed with it; the Paraguayan company's VAT-withholding receipt previewed through its layout; note 501's sanitary certificate filled in and written to the text printer's file, then its transit guide",
    "romaneio 601 of company 3 through the demo's document server: a note sent and authorised, a note in processing resolved, its DANFE previewed from the server (first page as a PNG), its XML exported and its e-mail sent by the server, the printer preference changed and found again on reopening, the sent note cancelled, NF-e numbers 20101 to 20103 voided from \"Inutiliza\"",
    "MD-Fe 5801 of company 1 through the demo's document server: the MD-Fe status refreshed with the certificate's expiry date and no EPEC panel, then the MD-Fe closed",
    "NFS-e of company 1 through the demo's document server: RPS 501 sent (the key dialog left) and authorised, its boleto generated, stored and merged (first page as a PNG), RPS 502 resolved by its integration id, 501 cancelled",
    "company 1's road CT-e 601 sent through the demo's document server as a lot, authorised and endorsed at the demo insurer; its road MD-Fe 401 sent and authorised; trip 9701 opened on its tab there, with the certificate's expiry date and the CT-e service status",
    "invoice detail: \"Conferida em <date and time>\" noted and saved; an item's ICMS value typed and saved",
    "the one-invoice report printed to a PDF and its text checked",
    "the e-document manager on an invoice's NF-e: a progress line, a refused send",
    "an item's ICMS situation changed, its ICMS value freed, typed and checked after reopening",
    "an interstate item's DIFAL computed; a fuel item's monophasic tab",
    "a descriptive item changed (taxes regenerated); a freight invoice's links",
    "a returned item's quantity changed: taxes and totals recomputed",
    "the demo tax authority's service status",
    "\"Envia\" on an NF-e in typing (number 11001), authorised by the demo tax authority",
    "its DANFE previewed (first page as a PNG); the certificate form",
    "a correction letter sent, mailed to the demo mail server and previewed",
    "the NF-e cancelled with a 15-character justification",
    "its events listed (the letter and the cancellation)",
    "NF-e numbers 90001 to 90003 of series 1 voided through the demo's tax authority, the range in the dialog's history",
    "a cattle purchase's species row saved; a batch added to a batch-controlled item",
    "a due date added to an invoice; its cost distribution filled from an apportionment table",
    "an item's first cost row added from its distribution grid (Ins) and the item saved",
    "the invoice list closed",
};

// The files the module asked the desktop to open during the walk (none is opened).
QStringList& openedFiles();

}  // namespace host::walk
