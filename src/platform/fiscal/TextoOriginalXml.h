#pragma once
// An element of a parsed XML text as the text wrote it: the same bytes, so that a signature
// inside it (an authority that signs its protocols) still covers what it covered. Re-serialising
// the parsed tree, or copying its nodes into another document, may rename namespace prefixes
// and change what a signature covers.

#include <QByteArray>

struct _xmlDoc;
struct _xmlNode;

namespace platform::fiscal {

// The bytes of `elemento` in `texto`, from which `doc` was parsed. The namespaces the element
// uses but inherits from outside itself are declared on its start tag, so the result stands on
// its own; nothing inside it changes. Empty when the element is not found in the text.
QByteArray TextoOriginal(const QByteArray& texto, _xmlDoc* doc, _xmlNode* elemento);

}  // namespace platform::fiscal
