#pragma once
// Word-processor documents filled without an office program: a DOCX (Office Open XML) or an
// ODT (OpenDocument text) is a zip package of XML parts, and a placeholder "<<NAME>>" is
// found in the text of a paragraph whatever formatting runs split it. The replacement takes
// the formatting of the run where the placeholder starts; the rest of the paragraph keeps
// its own. Placeholders whose name has no value stay as they are.

#include <QByteArray>
#include <QString>

#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

namespace platform::office {

// A package that is no zip, has no document body, carries malformed XML or carries macros;
// the text says which, in the user's words.
class EDocumentoOffice : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class Formato { Docx, Odt };

// The format of a package; EDocumentoOffice when it is neither, or carries macros.
Formato formatoDoPacote(const QByteArray& pacote);

// The package with every placeholder "<<" + name + ">>" of its body, headers and footers
// replaced by valores[name]; the names are compared as they are written.
QByteArray preenche(const QByteArray& pacote, const std::map<QString, QString>& valores);

// The text of the body's paragraphs, one a line: what a reader of the document sees.
QString texto(const QByteArray& pacote);

// The body's XML as the package holds it.
QByteArray corpoXml(const QByteArray& pacote);

// A zip package of these entries in this order; an entry named "mimetype" is stored
// uncompressed, as OpenDocument asks of its first entry.
QByteArray montaPacote(const std::vector<std::pair<QString, QByteArray>>& entradas);

}  // namespace platform::office
