#pragma once
// The cargo-insurance endorsement (averbação) of CT-e at the insurer's SOAP service
// (ATMWebSvrPortType, operation averbaCTe20): what a CT-e's insurance row says about it
// (CarregaDadosAverbacao), the call with the authorised CT-e's XML or its cancellation's
// (AverbaCTe), and the insurer's reply read (LeRetornoAverbacao). The manager writes the outcome.
//
// The service's address and the transport are settings of the module (environment first,
// else the [Averbacao] section of the settings file named by NORVA_SETTINGS_FILE, else
// norva.ini beside the program): NORVA_AVERBACAO_URL / Url, NORVA_AVERBACAO_CA_BUNDLE /
// CaBundle (the authorities the service's certificate is checked against; the system's when
// empty), NORVA_AVERBACAO_TEMPO_LIMITE_CONEXAO / TempoLimiteConexao and
// NORVA_AVERBACAO_TEMPO_LIMITE / TempoLimite (ms), NORVA_AVERBACAO_PERMITE_HTTP / PermiteHttp
// (1: a plain-http address of another host is let through, with a warning; without it such an
// address is refused, an address without a scheme being https). The login (user, password, ATM code) is
// the insurer's, from its row; it goes into the request only, never into a message.

#include "platform/soap/SOAPHTTPClient.h"

#include <QString>

#include <functional>
#include <memory>

namespace edoc_control {

// What is sent for one CT-e. retorno: 1 the insurer uses the service, 0 it does not, -1 the
// CT-e has no insurance row of its issuer to endorse.
struct TEnvioAverbacao {
    bool utilizaWebService = false;
    QString usuario, senha, codAtm, xmlCte, xmlCteCancel;
    int retorno = -1;
};

enum class TTipoRetorno { trAverbado, trErroAverbacao, trTeste, trNaoUtilizaWebService, trNaoPossuiSeguradora };

// The insurer's reply.
struct TXMLAverbacao {
    QString XML;
    QString NumDoc, SerieDoc, FilialDoc, CNPJEmissor, DataAverbacao, HoraAverbacao, ProtocoloAverbacao, CodigoErro,
        ValorEnviado, ValorEsperado, Limite, DescCompletaErro;
    TTipoRetorno tipoRetorno = TTipoRetorno::trErroAverbacao;
};

// The binding of the insurer's service.
class ATMWebSvrPortType {
public:
    explicit ATMWebSvrPortType(platform::soap::THTTPRIO& rio);
    // The reply's XML text.
    QString averbaCTe20(const QString& usuario, const QString& senha, const QString& codatm, const QString& xmlCTe);

private:
    platform::soap::THTTPRIO& rio_;
};

const platform::soap::InterfaceInfo& InterfaceATMWebSvr();

// A client on the module's settings; a DataError when the address is not set or is plain http
// refused. A plain-http address the setting lets through is told to `aoAvisar`.
std::unique_ptr<platform::soap::THTTPRIO> ClienteAverbacao(const std::function<void(const QString&)>& aoAvisar = {});

// The CT-e's first insurance row of its issuer (responsibility 4) not cancelled at the insurer,
// for a normal CT-e (tipo_cte 0).
TEnvioAverbacao CarregaDadosAverbacao(double id_cte);
// tipo 0 endorses the authorised CT-e, 1 cancels its endorsement. A service fault, a
// transport failure or an unreadable reply raise; an insurer not using the service, or a
// CT-e without an insurance row, only set tipoRetorno.
TXMLAverbacao AverbaCTe(unsigned char tipo, double idCTe, const std::function<void(const QString&)>& aoAvisar = {});
// The kind by the reply's upper-case text (AVERBADO, else TESTE, else a refusal); the root's
// child of that name read, in any case; a refusal "001" (already endorsed) counts as endorsed.
// A text that is no XML raises a DataError.
TXMLAverbacao LeRetornoAverbacao(const QString& xml);

}  // namespace edoc_control
