#pragma once
// Checks a message against the published XSD files of the layouts under tests/data/xsd: the
// NF-e's by their own name ("enviNFe_v4.00.xsd"), the CT-e's and MD-Fe's under their folder
// ("cte/cte_v4.00.xsd", "mdfe/mdfe_v3.00.xsd").

#include <QByteArray>
#include <QStringList>

// The schema errors of the document, empty when it is valid.
QStringList errosDoLeiaute(const QByteArray& xml, const char* xsd);

// A CT-e, CT-e OS or MD-Fe (alone or inside its proc) against its schema, and its modal
// group (the element under infModal, which the main schema takes as any) against the modal
// schema of its name. The errors name the schema they come from.
QStringList errosDoDocumentoDFe(const QByteArray& xml);

// A CT-e or MD-Fe event against the event's schema and its detail against the schema of its
// kind (evCancCTe, evEncMDFe...).
QStringList errosDoEventoDFe(const QByteArray& xml);
