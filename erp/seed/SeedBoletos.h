#pragma once
// Demo data of the boletos: the collection portfolios and species (two by boleto, one by
// trade bill), banks with different boleto layouts (237, 104, 399 unregistered and registered, 021) with their accounts,
// agencies and certification, the receivable titles of the romaneio notes, and a second
// romaneio (503) whose note in typing charges one title of each bank. The payer's financial
// address and the company's boleto e-mail template go with them.

#include "erp/Erp.h"

#include <QDate>

namespace erp {

// The note of romaneio 503, in typing, and its two titles (bank 237, then bank 104). Its id is
// below the send walk's note, which the later walks take as the newest authorised NF-e.
constexpr int kBoletoNota = 995901;
constexpr int kBoletoTitulo237 = 900101;
constexpr int kBoletoTitulo104 = 900102;
constexpr int kBoletoCliente = 995001;
// A title of no note by HSBC's unregistered collection (bank 399) and one by Banestes (21).
constexpr int kBoletoTitulo399 = 900111;
constexpr int kBoletoTitulo021 = 900112;
// A title of no note by HSBC's registered collection (CSB), on an account of its own.
constexpr int kBoletoTitulo399Registrado = 900113;

void seedBoletos(Connection& conn, const QDate& today);

}  // namespace erp
