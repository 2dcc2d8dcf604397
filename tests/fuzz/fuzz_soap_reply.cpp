// A tax authority's reply as the SOAP transport reads it, and the reply element it gives
// through every reply reader. Input: a byte choosing the HTTP status (200, 500, 503), then
// the body. A refusal is an answer; a crash, a sanitizer report or an exception of another
// kind is a finding.

#include "edoc_control/U_ControleTipoDocumento.h"
#include "platform/fiscal/TransporteSoap.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return 0;
    const long status = data[0] % 3 == 0 ? 200 : data[0] % 3 == 1 ? 500 : 503;
    const QByteArray corpo(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    QString retorno;
    try {
        retorno = platform::fiscal::TTransporteSoap::LerResposta(QStringLiteral("sefaz.teste"), status, corpo);
    } catch (const platform::fiscal::EFiscal&) {
        return 0;
    }
    using namespace edoc_control;
    const auto le = [&](auto leitor) {
        try {
            leitor();
        } catch (const platform::data::DataError&) {
            // ERetornoXml and "656 - Consumo Indevido" are answers too.
        }
    };
    le([&] { (void)LeRetornoStatusServico(retorno); });
    le([&] { (void)LeRetornoEnvio(retorno); });
    le([&] { (void)LeRetornoEventoCCe(retorno); });
    le([&] { (void)LeRetornoConsulta(retorno); });
    le([&] { (void)LeRetornoRecibo(retorno, 3); });
    le([&] { (void)LeRetornoCancelamento(retorno); });
    le([&] { (void)LeRetornoInutilizacao(retorno); });
    le([&] { (void)LeRetornoEventos(retorno); });
    return 0;
}
