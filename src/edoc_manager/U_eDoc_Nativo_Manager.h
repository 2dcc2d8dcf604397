#pragma once
// The types of the document-manager server client of the manager form (the requests
// themselves are members of TF_eDoc_Nativo, in U_eDoc_Nativo_Manager.cpp).

#include "platform/data/Errors.h"

#include <QString>

namespace edoc_manager {

// Where the server parameters were read: the main database or the point-of-sale connection.
enum class TTipoConexao { tcBDE, tcDBE };
// Who drives the coupon operations.
enum class TOrigemEnvio_Log { oePDV, oeGerenciadoreDOC, oeThreadEnvio };
// The document kind of a request: "nfce" paths for teNFCE, "nfe" paths for the others.
enum class TTipoEnvioNFCe { teNFCE, TeNFE, TeCFE };

// What a status reply tells.
struct TStatusNFCe {
    QString Ambiente;
    QString SitScan;
    QString SitSefaz;
    int Modo = 0;
};

// An error reply of the server: "<field><d><name><d><message>"; its text is the name, a
// blank and the message.
class EManagerException : public platform::data::DataError {
public:
    EManagerException(const QString& nome, const QString& mensagem)
        : DataError(nome + QLatin1Char(' ') + mensagem), nome_(nome)
    {
    }
    QString nome() const { return nome_; }

private:
    QString nome_;
};

// The database name of the point-of-sale connection the caller of the coupon operations
// supplies.
extern const char* const BancoPontoDeVenda;

}  // namespace edoc_manager
