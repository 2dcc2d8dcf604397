#pragma once
// Demo data of the trip tab and the carriers' e-mail: romaneio 509 of company 1 with twelve
// authorised NF-e (their nfeProc stored) shipped by a carrier that asks for the romaneio's
// e-mail; trip 9701 of that romaneio with four closed CT-e through its orders
// (two authorised with freight letters to a subcontracted carrier, one with a CIOT; one in
// typing with its carried documents, services and vehicle; one authorised whose subcontractor is
// the company's own fleet), its vehicles, driver, manager and three fuelling orders (one
// cancelled). The database user may choose whether a reprinted letter counts.

#include "erp/Erp.h"

namespace erp {

constexpr int kViagem = 9701;
constexpr int kViagemRomaneio = 509;   // number 509 too
constexpr int kViagemPrimeiraNota = 995921, kViagemNotas = 12;   // numbered 10921 to 10932
constexpr int kViagemTransportadora = 9731;
// The CT-e: with a CIOT, without one, in typing, to the own fleet; each with its letter (id + 10).
constexpr int kCTeCartaCiot = 9711, kCTeCarta = 9712, kCTeDigitacao = 9713, kCTeFrota = 9714;
constexpr int kCartaFreteCiot = 9721, kCartaFrete = 9722, kCartaFreteDigitacao = 9723, kCartaFreteFrota = 9724;

void seedViagem(Connection& conn);

}  // namespace erp
