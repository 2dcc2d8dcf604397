#pragma once
// Where the module writes files. Its own work files (what it writes to read back, mail,
// export, show or print) go in a private folder of the process under the temporary folder:
// made 0700 on first use, removed with all it holds when the process ends. Nothing is left in
// the shared temporary folder itself. Files are written 0600, through a new file renamed over
// the name, so that a link planted at the name is replaced, never followed, and nothing is
// truncated through it.

#include <QByteArray>
#include <QString>

#include <optional>
#include <stdexcept>

namespace platform::files {

class EArquivo : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The private folder; EArquivo when it cannot be made.
QString PastaTrabalho();
// A folder inside it (`relativo` as "NFe/XmlDestinatario"), made 0700.
QString SubpastaTrabalho(const QString& relativo);
// The path of the work file `nome` (a bare name: no folder part) in the private folder.
QString ArquivoTrabalho(const QString& nome);

// A new file of the private folder made for one print (0600, empty, created by this call
// alone): `nome` ("Boletos.pdf") with a random part before its extension, so that no two
// calls, nor anyone guessing, get the same path. `nome` is a bare name.
QString NovoArquivoTrabalho(const QString& nome);

// The path of the user's own settings file `nome` (a bare name), kept between sessions in a
// folder of this user's configuration ("norva", made 0700), never in a folder other users
// share.
QString ArquivoPreferencias(const QString& nome);

// Makes a file another writer made (a PDF export) 0600.
void ProtegeArquivo(const QString& caminho);
// Writes `dados` as `caminho`, 0600, replacing what is there without following a link.
void GravaArquivo(const QString& caminho, const QByteArray& dados);

// The contents of a regular file of this user, read without following a link at its name;
// nullopt when there is none, when it is something else or larger than `maximo`.
std::optional<QByteArray> LeArquivo(const QString& caminho, qint64 maximo = 64 * 1024 * 1024);

}  // namespace platform::files
