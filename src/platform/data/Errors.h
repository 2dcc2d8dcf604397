#pragma once
// The exceptions of the data layer.

#include <QString>

#include <stdexcept>
#include <string>

namespace platform::data {

// The silent exception: raised by a handler to abandon an action without a message.
class Abort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

// Any error of the data layer, with the text a user or the error form sees.
class DataError : public std::runtime_error {
public:
    explicit DataError(const QString& message) : std::runtime_error(message.toStdString()) {}
    explicit DataError(const std::string& message) : std::runtime_error(message) {}
    QString message() const { return QString::fromStdString(what()); }
};

// An error raised by the database: the driver's message, or an "ORA-nnnnn: text"
// raised by a server routine. `code` is the ORA number when there is one, else 0.
class DatabaseError : public DataError {
public:
    DatabaseError(const QString& message, int code = 0) : DataError(message), code_(code) {}
    int code() const { return code_; }
    // Raises "ORA-<code>: <text>", as RAISE_APPLICATION_ERROR does.
    [[noreturn]] static void raise(int code, const QString& text);

private:
    int code_;
};

// A value that cannot be converted to the type asked for.
class ConversionError : public DataError {
public:
    using DataError::DataError;
};

}  // namespace platform::data
