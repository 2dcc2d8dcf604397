/*
 * Two tables for the whole process, one of interfaces and one of remotable types, are filled by
 * registration and searched by name. One mutex guards both. Registering a name again replaces its
 * entry, and Find returns a copy that stays valid after the lock is released.
 */
#include "platform/soap/InvokeRegistry.h"

#include <QHash>

#include <mutex>

namespace platform::soap {
namespace {

std::mutex m;
// Created on first use, so a registration made during static initialization finds the table ready.
QHash<QString, InterfaceInfo>& interfaces()
{
    static QHash<QString, InterfaceInfo> h;
    return h;
}
QHash<QString, RemotableType>& tipos()
{
    static QHash<QString, RemotableType> h;
    return h;
}

}  // namespace

QString InterfaceInfo::acao(const QString& operacao) const
{
    // replace changes the string in place, so it works on a copy and the stored pattern stays
    // intact.
    return QString(soapAction).replace(QStringLiteral("%operationName%"), operacao);
}

void InvRegistry::RegisterInterface(const InterfaceInfo& info)
{
    std::lock_guard l(m);
    interfaces().insert(info.nome, info);
}

std::optional<InterfaceInfo> InvRegistry::Find(const QString& nome)
{
    std::lock_guard l(m);
    const auto it = interfaces().constFind(nome);
    if (it == interfaces().constEnd()) return std::nullopt;
    return *it;
}

void RemClassRegistry::RegisterXSClass(const RemotableType& tipo)
{
    std::lock_guard l(m);
    tipos().insert(tipo.classe, tipo);
}

std::optional<RemotableType> RemClassRegistry::Find(const QString& classe)
{
    std::lock_guard l(m);
    const auto it = tipos().constFind(classe);
    if (it == tipos().constEnd()) return std::nullopt;
    return *it;
}

}  // namespace platform::soap
