#pragma once
// How the screens reach a company's e-document manager, its correction-letter list and the
// NF-e event query without knowing which of the two modes the company works in: through the
// document server ("M") or through the fiscal components inside the process (anything else).
//
// The manager forms and the correction-letter and event forms belong to their own
// subsystems. Until those are part of the module, the factories below tell the user that
// the function is not available yet and end the action silently; a subsystem (or a test)
// installs its own factories with InstalaFabricasEdoc.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace edoc_control {

// What gerenciarNFe tells of the note once the manager has closed.
struct TNFe {
    std::int32_t id_nota = 0;
    std::optional<QStringList> NFe;   // the note's document text; gerenciarNFe leaves it absent
    QString chave_acesso;
    QString descricaoFormaEmissao;
    QString situacao;
    QString descricao_situacao;
};

// The e-document manager. The form behind it belongs to the application: dropping the
// pointer frees nothing, and a caller keeps it only while the form exists.
class IImplementsEdoc {
public:
    virtual ~IImplementsEdoc() = default;
    // Shows the manager modally on one NF-e and returns once the user has closed it.
    virtual TNFe gerenciarNFe(std::int32_t id_nota_fiscal) = 0;
    // The caller's identifier; the manager adapts its functions to it.
    virtual void fncSetIdentificador(const QString& pIdentificador) = 0;
};

// A correction-letter list form of either mode; its creator frees it.
class IImplementsCCe {
public:
    virtual ~IImplementsCCe() = default;
    // Shows the note's correction letters modally and sets qtdeCCe to how many the note
    // then has. A note that is not authorised is refused with a warning, and the call ends
    // the caller's action silently (data::Abort) without touching qtdeCCe.
    virtual void gerenciarCCE(std::int32_t id_nota_fiscal, std::int16_t& qtdeCCe) = 0;
};

// The NF-e event query form; its creator frees it.
class IConsultaEventosNFe {
public:
    virtual ~IConsultaEventosNFe() = default;
    // Shows the document's stored events modally.
    virtual void ConsultaEventosNFe(double id_nota_fiscal) = 0;
};

// The MENSAGEIRO of the company's e-document parameters; empty when the company has none.
void RetornaMensageiro(int CodigoEmpresa, QString& Mensageiro);

// The manager of the company's mode. The first argument is reserved and not read.
IImplementsEdoc& CriarGerenciadorEdoc(std::uint8_t Reservado, double CodigoEmpresa);
// The correction-letter list of a mode as RetornaMensageiro gives it.
std::unique_ptr<IImplementsCCe> CriarCartaCorrecao(const QString& Mensageiro);
std::unique_ptr<IConsultaEventosNFe> CriarConsultaEventosNFe();

// Who creates the forms. An empty member leaves that function unavailable.
struct TFabricasEdoc {
    std::function<IImplementsEdoc&(double CodigoEmpresa)> Gerenciador;
    std::function<std::unique_ptr<IImplementsCCe>(const QString& Mensageiro)> CartaCorrecao;
    std::function<std::unique_ptr<IConsultaEventosNFe>()> EventosNFe;
};
// Installs the factories and returns those in use before.
TFabricasEdoc InstalaFabricasEdoc(TFabricasEdoc Fabricas);

// Installs factories for a scope.
class FabricasEdocScope {
public:
    explicit FabricasEdocScope(TFabricasEdoc f) : previous_(InstalaFabricasEdoc(std::move(f))) {}
    ~FabricasEdocScope() { InstalaFabricasEdoc(std::move(previous_)); }
    FabricasEdocScope(const FabricasEdocScope&) = delete;
    FabricasEdocScope& operator=(const FabricasEdocScope&) = delete;

private:
    TFabricasEdoc previous_;
};

// What the user reads when a function is not available yet.
extern const char* const MsgGerenciadorIndisponivel;
extern const char* const MsgCartaCorrecaoIndisponivel;
extern const char* const MsgEventosIndisponivel;

}  // namespace edoc_control
