#pragma once
// Demo data of the expedition files and the delivery receipts: the field catalogue, one
// active expedition layout of each kind with the same fields (and three that are refused),
// the expedition e-mail of company 1, and romaneio 504 with a note in typing whose customer
// asks for the semicolon layout, and an authorised note of 27 items with its receivable
// titles and the slaughter behind its order.

#include "erp/Erp.h"

#include <QDate>

namespace erp {

// The note in typing of romaneio 504, its customer (entity 995004) and the customer's layout.
// Ids below the send walk's note, which the later walks take as the newest authorised NF-e.
constexpr int kExpedicaoNota = 995951;
constexpr int kExpedicaoEntidade = 995004;
constexpr int kExpedicaoCliente = 995204;
constexpr int kExpedicaoRomaneio = 4;
// The layouts by kind: the letter, its layout id.
constexpr int kLayoutVirgula = 1, kLayoutPontoVirgula = 2, kLayoutFixo = 3, kLayoutBarra = 4, kLayoutJson = 5,
              kLayoutCsv = 6;
// Refused: inactive, not an expedition layout, a kind letter no writer knows, a field the data lacks.
constexpr int kLayoutInativo = 7, kLayoutRecepcao = 8, kLayoutDesconhecido = 9, kLayoutCampoAusente = 10;
// The authorised note of 27 items of the same romaneio, for the delivery receipt.
constexpr int kComprovanteNota = 995952;

void seedExpedicao(Connection& conn, const QDate& today);

}  // namespace erp
