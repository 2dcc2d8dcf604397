#pragma once
// The module's secret settings as the tests run it (the demo host makes its own): the text
// scrambler's key and the boleto homologation secret, unless the environment already names
// them. The seed seals its homologated boleto keys with them.

#include <QtGlobal>

namespace testsupport {

inline void segredosDeTeste()
{
    if (!qEnvironmentVariableIsSet("NORVA_SCRAMBLE_KEY")) qputenv("NORVA_SCRAMBLE_KEY", "chave-de-teste");
    if (!qEnvironmentVariableIsSet("NORVA_SEGREDO_HOMOLOGACAO")) qputenv("NORVA_SEGREDO_HOMOLOGACAO", "segredo-de-teste");
}

}  // namespace testsupport
