#pragma once
// The expiry of company 1's demo certificate as the document server writes it: the server
// fakes of the walk answer the certificate the in-process manager reads, so that every tab
// shows the one date.

#include "erp/Erp.h"
#include "platform/data/Driver.h"
#include "platform/fiscal/Certificado.h"

#include <QString>

namespace host::walk {

inline QString vencimentoCertificadoDemo(platform::data::Connection& conn)
{
    const QString caminho =
        erp::scalar(conn, "SELECT CAMINHO_CERTIFICADO FROM NORVA_NFE.PARAMETROS WHERE CODIGO_EMPRESA = 1").toString();
    const QString senha = erp::scalar(conn, "SELECT SENHA_CERTIFICADO FROM NORVA_NFE.PARAMETROS WHERE CODIGO_EMPRESA = 1").toString();
    try {
        return platform::fiscal::LerCertificado(caminho, senha).Vencimento.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    } catch (const std::exception&) {
        return {};   // no certificate: the server has no date either
    }
}

}  // namespace host::walk
