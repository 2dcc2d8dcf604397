#pragma once
// The session's denial flags as the emulated NORVA.PKG_NORVA answers them: 1 denies.

#include "platform/data/Driver.h"
#include "platform/data/Value.h"

namespace testsupport {

inline void setSessionRights(platform::data::Connection& conn, int noInsert, int noUpdate, int noDelete)
{
    auto flag = [](int v) { return [v](platform::data::RoutineCall& c) { c.result = platform::data::Value(v); }; };
    conn.routines().add("NORVA.PKG_NORVA.GET_NO_INSERT", flag(noInsert));
    conn.routines().add("NORVA.PKG_NORVA.GET_NO_UPDATE", flag(noUpdate));
    conn.routines().add("NORVA.PKG_NORVA.GET_NO_DELETE", flag(noDelete));
}

}  // namespace testsupport
