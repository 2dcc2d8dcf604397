#pragma once
// Demo CT-e of company 1 in typing, layout 4.00, whose document text exercises the builder's
// groups: a road CT-e carrying two NF-e with components, cargo, a vehicle and a driver; an air
// CT-e carrying other documents and a dangerous good; a water CT-e with previous documents of
// two issuers, a barge and a sealed container; a CT-e OS (model 67) of simple taxation; a
// complement of the road CT-e; and a rail, a pipeline and a multimodal CT-e with their groups. The road CT-e's cargo
// is insured by its issuer at insurer kSeguradoraDemo, which endorses at its web service.

#include "erp/Erp.h"

#include <QString>

namespace erp {

// The CT-e ids, in that order, then a rail, a pipeline and a multimodal CT-e; each is numbered
// id - 4000.
inline constexpr int kCTeRodoviario = 4601, kCTeAereo = 4602, kCTeAquaviario = 4603, kCTeOS = 4604,
                     kCTeComplemento = 4605, kCTeFerroviario = 4606, kCTeDutoviario = 4607, kCTeMultimodal = 4608;

// The insurer of the road CT-e and its login at the endorsement service (demo values).
inline constexpr int kSeguradoraDemo = 4701, kSeguroCTeRodoviario = 4601;
inline constexpr const char *kAverbacaoCodigoAtm = "41250", *kAverbacaoUsuario = "norva.fretes",
                            *kAverbacaoSenha = "demo-averba-2026";

void seedCTe(Connection& conn);

// The numeric code (cCT) of the demo CT-e numbered `numero`: never the number itself.
QString codigoCTeDemo(int numero);

// The access key of the demo CT-e `numero` of company 1 (series 1, emission type 1, cCT the
// number), of model 57 or 67, issued in December 2026.
QString chaveCTeDemo(Connection& conn, int numero, const char* modelo = "57");

}  // namespace erp
