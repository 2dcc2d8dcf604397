#pragma once
// The client side of ApisulLog's SMP service (trip-monitoring requests): the message classes
// of its published contract that the module sends and reads, and the interface ISMP over the
// platform's SOAP client. Only the fields the module sets are written.

#include "platform/soap/SOAPHTTPClient.h"

#include <QString>

#include <vector>

namespace integrations::apisul {

// Namespaces of the service's contract.
extern const char* const kNamespaceServico;
extern const char* const kNamespaceTipos;

struct Rastreador {
    double IdFabricante = 0;
    QString EmitenteCNPJ, Numero;
    double IdTipoComunicacao = 0;
};
struct Veiculo {
    QString EmitenteCNPJ;
    int IdTipoClassificacao = 1;
    QString TipoVeiculo;
    int IdPerfil = 1, IdTipoFaturamento = 2;
    QString Placa;
    bool Autonomo = true;
    std::vector<Rastreador> Rastreadores;
};
struct Motorista {
    QString Nome;
    int IdTipoMotorista = 1;
    QString NumeroDocumento;
    int IdTipoDocumento = 1;
};
struct Carga {
    QString Projeto, TipoCarga, ValorCarga;   // ValorCarga: a decimal as its text
};
struct Ponto {
    QString Identificador, Apelido, Endereco, Cidade, Estado, Pais, CEP;
    int TempoPermanencia = 1, IdTipoPontoSMP = 1;
    std::vector<Carga> Cargas;
};
struct SMPModeloIntegracao2 {
    QString DataInicioViagem;   // xs:dateTime text
    QString IdTipoOperacao, CNPJEmbarcador, CNPJTransportadora, Observacao;
    std::vector<Veiculo> Veiculos;
    std::vector<Motorista> Motoristas;
    std::vector<Ponto> Pontos;
};

struct Mensagem {
    int Codigo = 0;
    QString Texto;   // the contract's "Mensagem"
};
struct RetornoInsereSMP2 {
    std::vector<Mensagem> MensagensErro, MensagensAviso, MensagensSucesso;
    bool TransacaoOk = false;
    QString AnoSMP, IdSMP, NumeroSMP;
};
struct BuscaSMPModeloIntegracao2 {
    QString AnoSMP, NumeroSMP;
};
struct RetornoBuscaSMP2 {
    std::vector<Mensagem> MensagensErro;
    bool TransacaoOk = false;
    QString Status;   // of the SMP found
};
using CancelaSMPModeloIntegracao2 = BuscaSMPModeloIntegracao2;
struct RetornoCancelaSMP2 {
    std::vector<Mensagem> MensagensErro;
    bool TransacaoOk = false;
    bool SMPCancelada = false;
};

// The interface; its calls raise ESoapFault or NetError.
class ISMP {
public:
    explicit ISMP(platform::soap::THTTPRIO& rio);
    RetornoInsereSMP2 InsereSMP(int token, const SMPModeloIntegracao2& smp);
    RetornoBuscaSMP2 BuscaSMP(int token, const BuscaSMPModeloIntegracao2& busca);
    RetornoCancelaSMP2 CancelaSMP(int token, const CancelaSMPModeloIntegracao2& cancela);

    // The replies' readers, from the operation's response element.
    static RetornoInsereSMP2 LeInsereSMP(const platform::soap::XmlElemento& resposta);
    static RetornoBuscaSMP2 LeBuscaSMP(const platform::soap::XmlElemento& resposta);
    static RetornoCancelaSMP2 LeCancelaSMP(const platform::soap::XmlElemento& resposta);

    // The parameters of InsereSMP as they go inside the operation's element.
    static QByteArray ParametrosInsereSMP(int token, const SMPModeloIntegracao2& smp);

private:
    platform::soap::THTTPRIO& rio_;
};

// The interface's registration (namespace, action, operations); ensures it is registered.
const platform::soap::InterfaceInfo& InterfaceISMP();

}  // namespace integrations::apisul
