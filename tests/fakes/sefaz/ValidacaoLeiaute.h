#pragma once
// Checks a message against the published XSD files of the NF-e layout under tests/data/xsd/nfe.

#include <QByteArray>
#include <QStringList>

// The schema errors of the document, empty when it is valid.
QStringList errosDoLeiaute(const QByteArray& xml, const char* xsd);
