#pragma once
// The layout check lives with the fake authority, which checks what it receives with it.
#include "fakes/sefaz/ValidacaoLeiaute.h"
