#pragma once
// The demo's tax authority on loopback for the walks that talk to it: it trusts company 1's
// seeded certificate, answers every state (normal and in contingency) for the status, the
// events, the situation query, the batch send and its receipt, and the NF-e component is
// pointed at it through the host program's nfeConfig.ini; `termina` stops it and takes those
// keys out again. Walks that follow one another share the running one, so that what one
// registered (a letter, a cancellation) is still known to the next.

#include "fakes/sefaz/FakeSefaz.h"

#include "platform/data/Driver.h"

#include <QString>

#include <memory>

namespace host::walk {

struct AutoridadeDemo {
    fakes::FakeSefaz sefaz;
    QString config;
    bool configExistia = false;

    // The authority some walk is using now, or a new one not yet started.
    static std::shared_ptr<AutoridadeDemo> partilhada();

    ~AutoridadeDemo();
    // Starts it and points the component at it; a running one is left as it is.
    bool inicia(platform::data::Connection& conn, const QString& demoDir);
    void termina();

private:
    bool iniciada_ = false;
};

}  // namespace host::walk
