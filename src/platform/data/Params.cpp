/*
 * Keeps a statement's parameters in one vector searched without regard to case, so :Id finds ID,
 * and hands out pointers and references into it that hold only until the next Add, Clear or Reset.
 */
#include "Params.h"

#include "Errors.h"

namespace platform::data {

Param* Params::FindParam(const QString& name) {
    for (auto& p : items_)
        if (p.Name().compare(name, Qt::CaseInsensitive) == 0) return &p;
    return nullptr;
}

const Param* Params::FindParam(const QString& name) const {
    return const_cast<Params*>(this)->FindParam(name);
}

Param& Params::ParamByName(const QString& name) {
    if (Param* p = FindParam(name)) return *p;
    throw DataError(QString("Parameter '%1' not found").arg(name));
}

Param& Params::Add(const QString& name) {
    items_.emplace_back(name);
    return items_.back();
}

void Params::Reset(const QStringList& names) {
    std::vector<Param> next;
    next.reserve(names.size());
    for (const QString& n : names) {
        if (const Param* old = FindParam(n)) {
            // Copying the whole entry keeps its types and bound state too.
            Param p = *old;
            next.push_back(p);
        } else {
            next.emplace_back(n);
        }
    }
    items_ = std::move(next);
}

}  // namespace platform::data
