#pragma once
// The client side of the maker's fiscal-document query service, declared only: the interface
// IJVX and its message types are registered with the SOAP registries when the module loads;
// nothing in the module obtains the interface or calls it.

#include <QString>
#include <QVariant>

#include <vector>

namespace integrations::ws_mde {

struct NFeStruct {
    QString chave, situacao, serie, dtautorizacao, dtemissao, dtcancelamento, docdestinatario, nomedestinatario, cnpj;
    int nnf = 0, codnf = 0;
    QString xmldestinatario;
    int eventos = 0;
    QString email;
};
using NFeStructArray = std::vector<NFeStruct>;

// The data-provider calls of the multi-tier dataset protocol, as the service exposes them.
class IAppServerSOAP {
public:
    virtual ~IAppServerSOAP() = default;
    virtual QVariant AS_ApplyUpdates(const QString& ProviderName, const QVariant& Delta, int MaxErrors, QVariant& OwnerData,
                                     int& ErrorCount) = 0;
    virtual QVariant AS_GetRecords(const QString& ProviderName, int Count, int Options, const QString& CommandText,
                                   QVariant& Params, QVariant& OwnerData, int& RecsOut) = 0;
    virtual QVariant AS_DataRequest(const QString& ProviderName, const QVariant& Data) = 0;
    virtual QVariant AS_GetProviderNames() = 0;
    virtual QVariant AS_GetParams(const QString& ProviderName, QVariant& OwnerData) = 0;
    virtual QVariant AS_RowRequest(const QString& ProviderName, const QVariant& Row, int RequestType, QVariant& OwnerData) = 0;
    virtual void AS_Execute(const QString& ProviderName, const QString& CommandText, QVariant& Params, QVariant& OwnerData) = 0;
};

class IJVX : public IAppServerSOAP {
public:
    virtual quint8 XmlArmazenado(const QString& grupo, const QString& chave) = 0;
    virtual NFeStructArray ConsultaNotasDestinadas(const QString& grupo, const QString& cnpj, const QString& datainicial,
                                                   const QString& datafinal, int limit, const QString& customwhere) = 0;
};

// The data-provider operations, in slot order (shared with the postal-code service).
extern const char* const kOperacoesAppServer[7];

// Registers IJVX, NFeStruct and NFeStructArray (done at load; idempotent).
void RegistraWS_MDE();

}  // namespace integrations::ws_mde
