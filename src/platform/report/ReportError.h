#pragma once
// Errors of the report layer: a report that cannot be built or a device that fails.

#include <QString>

#include <stdexcept>

namespace platform::report {

class ReportError : public std::runtime_error {
public:
    explicit ReportError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

}  // namespace platform::report
