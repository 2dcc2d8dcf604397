#pragma once
// The demo's tax authority on loopback for the walks that talk to it: it trusts company 1's
// seeded certificate, answers every state (normal and in contingency) for the status, the
// events, the situation query, the batch send and its receipt, and the NF-e component is
// pointed at it through the host program's nfeConfig.ini; `termina` stops it and takes those
// keys out again.

#include "fakes/sefaz/FakeSefaz.h"

#include "platform/data/Driver.h"

#include <QString>

namespace host::walk {

struct AutoridadeDemo {
    fakes::FakeSefaz sefaz;
    QString config;
    bool configExistia = false;

    bool inicia(platform::data::Connection& conn, const QString& demoDir);
    void termina();
};

}  // namespace host::walk
