#pragma once
// The types of the document-manager server client both manager forms share (the requests
// themselves are members of TF_eDoc_Gerenciador, in U_eDoc_Gerenciador_Manager.cpp).

#include "edoc_control/ClienteManager.h"

#include <QString>
#include <QStringList>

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

// One coupon of a point-of-sale send: its id, the batch text, its key and what became of it.
struct TNFCe {
    double id_NFCe = 0;
    QStringList NFCe;
    QString chave_acesso, situacao, descricao_situacao;
    TTipoEnvioNFCe TipoEnvio = TTipoEnvioNFCe::teNFCE;
};

// The server answers documents inside CDATA; the document is what lies between.
QString limparCDataXml(QString xml);

using edoc_control::EManagerException;

// The database name of the point-of-sale connection the caller of the coupon operations
// supplies.
extern const char* const BancoPontoDeVenda;

}  // namespace edoc_manager
