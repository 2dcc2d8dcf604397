#pragma once
// The one client of the document-manager server, for the manager form and for the forms and
// dialogs that reach the server on their own (correction letters, the event query): base
// address, login cookie, time-outs, the error replies and the files it points at. Every value
// put into a URL or a form body is percent-encoded; the login travels only in the cookie and
// is never written anywhere; a file is fetched only from the configured server.

#include "edoc_control/RetornoManager.h"
#include "platform/data/Errors.h"

#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>

namespace platform::net {
class HttpClient;
struct HttpResponse;
}  // namespace platform::net
namespace platform::data {
class DataSet;
}

namespace edoc_control {

using CamposManager = QList<QPair<QString, QString>>;

struct TLoginManager {
    QString host, porta, cnpj, grupo, usuario, senha, delimitador;
};

// The session of a company's server parameters, the one reading of them every client of the
// server uses: the columns <prefixo>_HOST, _PORTA, _GRUPO, _USUARIO, _SENHA and
// EDOC_DELIMITADOR of the current row, for `cnpj`. A missing or blank one (or no row) raises
// DataError with its "Atenção! ... não configurado!"; without `exigeDelimitador` a missing
// delimiter is the client's "|".
TLoginManager loginDosParametros(platform::data::DataSet& parametros, const QString& cnpj,
                                 const QString& prefixo = QStringLiteral("EDOC"), bool exigeDelimitador = true);

class TClienteManager {
public:
    TClienteManager();
    ~TClienteManager();

    // Checks and keeps the login: a value with a control character is refused (it would be a
    // header of its own). A host without a scheme is https (verified); plain http is refused
    // unless the host is this computer or the setting (NORVA_EDOC_PERMITE_HTTP, [Manager]
    // PermiteHttp of eDocManager.ini) allows it, and then Aviso() says so. Refused: DataError,
    // and the last good login stays.
    void configura(const TLoginManager& login);
    // configura(loginDosParametros(...)): the session from a company's server parameters.
    void configuraSessao(platform::data::DataSet& parametros, const QString& cnpj,
                         const QString& prefixo = QStringLiteral("EDOC"), bool exigeDelimitador = true);
    // The warning of a plain-http server the setting let through; empty otherwise.
    QString Aviso() const { return aviso_; }
    // Back to no server at all; `motivo` tells a later request why it cannot go.
    void esquece(const QString& motivo = {});
    QString ServerURL() const { return serverUrl_; }
    QString Delimitador() const { return delimitador_; }
    QString Cnpj() const { return cnpj_; }
    QString Grupo() const { return grupo_; }
    // The login cookie line; a secret, never shown or logged.
    QByteArray Cookie() const { return cookie_; }

    // A path with its query keys, every value percent-encoded.
    static QString caminho(const QString& base, const CamposManager& consulta);
    // ServerURL + path; the reply text. Transport failures and any status from 300 on (a
    // redirection is no reply) raise DataError with the status; nothing else is told.
    QString get(const QString& caminhoComConsulta);
    QString post(const QString& caminho, const QByteArray& corpo);
    platform::net::HttpResponse troca(const QByteArray& metodo, const QString& url, const QByteArray& corpo);

    // An error reply (the server's error line, read with the company's delimiter) raises
    // EManagerException.
    void validaException(const QString& resposta) const;
    bool validaExceptionSemRetornarExcecao(const QString& resposta) const;

    // The address a reply named, accepted only when it is the configured server's own
    // (scheme, host, port, no user info); otherwise an error naming what was refused.
    QString doServidor(const QString& endereco) const;
    // The file at that address. An address whose file name carries path characters (a folder
    // part, "..", a control character, also percent-encoded) is refused before any request.
    QByteArray baixa(const QString& endereco);
    // Downloads it into pasta/<chave>.pdf and returns that path; a reply that is not a PDF is
    // refused and nothing is written.
    QString baixaPdf(const QString& endereco, const QString& chave, const QString& pasta);
    // The same for an XML file, into pasta/<nome>.xml (`nome` digits only).
    QString baixaXml(const QString& endereco, const QString& nome, const QString& pasta);

    int TempoConexaoMs = 10000;
    int TempoRespostaMs = 30000;

private:
    std::unique_ptr<platform::net::HttpClient> http_;
    QString serverUrl_, delimitador_, cnpj_, grupo_, motivo_, aviso_;
    QByteArray cookie_;   // a secret
};

}  // namespace edoc_control
