#pragma once
// The client side of the maker's postal-code service, declared only: the interface IJVXCep
// and its message types are registered with the SOAP registries when the module loads;
// nothing in the module obtains the interface or calls it.

#include "integrations/WS_MDE.h"

namespace integrations::ws_cep {

struct CepStruct {
    QString cod_munic, cep, endereco, uf, nome_munic, bairro;
};
using CepStructArray = std::vector<CepStruct>;

class IJVXCep : public ws_mde::IAppServerSOAP {
public:
    virtual CepStructArray ConsultaCep(const QString& pHashAut, const QString& cep, const QString& pInfo) = 0;
    virtual CepStructArray ConsultaEndereco(const QString& pHashAut, const QString& endereco, const QString& bairro,
                                            const QString& nome_munic, const QString& uf, int limit, const QString& pInfo) = 0;
};

// Registers IJVXCep, CepStruct and CepStructArray (done at load; idempotent).
void RegistraWS_CEP();

}  // namespace integrations::ws_cep
