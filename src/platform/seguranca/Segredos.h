#pragma once
// Secrets the module reads from its settings, the reversible text scrambler they key, and
// the sealed form of a stored text: one place for the program and for whoever stores such
// texts beside it (the demo seed).

#include <QString>

#include <optional>

namespace platform::seguranca {

// A secret setting: the environment variable, else the key (as "Group/Name") of the
// module's settings file (NORVA_SETTINGS_FILE, else norva.ini beside the program), taken from
// the file only while no one else can read it (a DataError ending in `recusa` otherwise).
// Empty when neither holds it.
QString LeSegredo(const char* variavel, const QString& chaveArquivo, const QString& recusa);

// The reversible scrambler: Modo "E" scrambles, "D" unscrambles, anything else gives an empty
// text. It is NOT encryption. The working key is Chave followed by the scrambler's key
// (NORVA_SCRAMBLE_KEY or Security/ScrambleKey); without it a DataError says so.
// "E" takes characters of codes 1 to 254, the ones that come back unchanged; "D" raises a
// ConversionError on a text that is not pairs of hexadecimal digits.
QString Embaralha(const QString& Modo, const QString& Texto, const QString& Chave);

// A text stored so that no one who reads it can forge it: scrambled, then ":" and the
// HMAC-SHA256 of the plain text under the homologation secret (NORVA_SEGREDO_HOMOLOGACAO or
// Security/HomologationSecret), as 64 hexadecimal digits. Without the secret only the
// scrambled text, which AbreSelado never takes.
QString Sela(const QString& texto);
// The plain text of a sealed one; nullopt when its seal is missing or does not match, or no
// secret is set to check it with. Compared in constant time.
std::optional<QString> AbreSelado(const QString& guardado);

}  // namespace platform::seguranca
