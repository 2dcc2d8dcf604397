#pragma once
// Document models of the demo: company 1's freight contract as a DOCX (its CT-e companion
// "CO"), the paying party's contract as an ODT (companion "DE" of CT-e 9712's addressee), and
// the commitment term of romaneios as a report model, company 1's term. The database user
// belongs to the document group that owns their folder. The builders make the minimal DOCX
// and ODT packages the seed stores, from paragraphs given as their XML.

#include "erp/Erp.h"

#include <QByteArray>
#include <QStringList>

namespace erp {

constexpr int kModeloContratoDocx = 9801, kModeloContratoOdt = 9802, kModeloTermo = 9803;
constexpr int kChaveTermoRomaneios = 31;
constexpr int kEntidadeTomadorContrato = 997008;

// Paragraphs as "<w:p>...</w:p>" elements.
QByteArray docxDeParagrafos(const QStringList& paragrafos);
// Paragraphs as "<text:p>...</text:p>" elements.
QByteArray odtDeParagrafos(const QStringList& paragrafos);

void seedModelos(Connection& conn);

}  // namespace erp
