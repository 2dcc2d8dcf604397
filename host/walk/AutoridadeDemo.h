#pragma once
// The demo's tax authority on loopback for a walk: the fake started trusting company 1's
// certificate, an address table of the walk's own, and the NF-e component's configuration
// beside the host program pointed at both; what the walk changed there is undone at the end.

#include "fakes/sefaz/FakeSefaz.h"

#include "platform/data/Driver.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <utility>
#include <vector>

namespace host::walk {

class AutoridadeDemo {
public:
    fakes::FakeSefaz sefaz;

    // `tabela` gives the address table's lines once the fake listens; it is written as
    // demoDir/`arquivo`. `chaves` are further keys of the configuration's NFe section. False
    // when something could not be done.
    bool inicia(platform::data::Connection& conn, const QString& demoDir, const QString& arquivo,
                const std::function<QByteArray(const fakes::FakeSefaz&)>& tabela,
                const std::vector<std::pair<QString, QVariant>>& chaves = {});
    void termina();

private:
    QString config_;
    bool configExistia_ = false;
    QStringList escritas_;
};

}  // namespace host::walk
