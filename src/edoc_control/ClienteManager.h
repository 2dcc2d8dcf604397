#pragma once
// The document-manager server as the correction-letter forms and the event query speak to
// it: base address, login cookie, time-outs, the "EXCEPTION" replies and the PDFs it points
// at. Every value put into a URL or a form body is percent-encoded; the login travels only
// in the cookie and is never written anywhere; a PDF is fetched only from the configured
// server and saved under a name made here.

#include "platform/data/Errors.h"

#include <QList>
#include <QPair>
#include <QString>

#include <memory>

namespace platform::net {
class HttpClient;
}

namespace edoc_control {

using CamposManager = QList<QPair<QString, QString>>;

struct TLoginManager {
    QString host, porta, cnpj, grupo, usuario, senha, delimitador;
};

class TClienteManager {
public:
    TClienteManager();
    ~TClienteManager();

    // Checks and keeps the login: a value with a control character is refused (it would be a
    // header of its own); a host written with its scheme keeps it (https is verified).
    void configura(const TLoginManager& login);
    QString ServerURL() const { return serverUrl_; }
    QString Delimitador() const { return delimitador_; }

    // A path with its query keys, every value percent-encoded.
    static QString caminho(const QString& base, const CamposManager& consulta);
    // The reply text; transport failures and HTTP error statuses raise DataError.
    QString get(const QString& caminhoComConsulta);
    QString post(const QString& caminho, const QByteArray& corpo);
    // A reply with "EXCEPTION" raises its message (the text after the first two fields).
    void validaException(const QString& resposta) const;
    // Downloads the file the server named into pasta/<chave>.pdf and returns that path. The
    // address must be the configured server's (scheme, host, port, no user info) and the key
    // digits only.
    QString baixaPdf(const QString& endereco, const QString& chave, const QString& pasta);

    int TempoConexaoMs = 10000;
    int TempoRespostaMs = 30000;

private:
    QByteArray troca(const QByteArray& metodo, const QString& url, const QByteArray& corpo);

    std::unique_ptr<platform::net::HttpClient> http_;
    QString serverUrl_, delimitador_;
    QByteArray cookie_;   // a secret
};

}  // namespace edoc_control
