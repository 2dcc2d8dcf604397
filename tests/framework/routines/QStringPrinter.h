#pragma once
// Failures show QStrings as text rather than as arrays of code units.

#include <QString>

#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
