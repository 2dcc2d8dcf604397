/*
 * Picks, from the company's MENSAGEIRO, which installed factory builds the e-document manager, and
 * prepares the fiscal components from a configuration file plus values read from the database. The
 * factories, the last loaded parameters and the folder override live in function-local statics
 * shared by the whole process. The Configurar functions take whatever was loaded last, so
 * CarregarParametrosEdoc has to run for the right company just before them, as the Criar functions
 * that configure components do. Where a factory is empty, the user gets a message and data::Abort
 * ends the action.
 */
#include "edoc_control/U_ControleTipoDocumento.h"

#include "platform/data/Errors.h"
#include "platform/data/Query.h"
#include "platform/ui/Dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace edoc_control {

namespace data = platform::data;
namespace ui = platform::ui;

const char* const MsgGerenciadorIndisponivel =
    "O gerenciador de documentos eletrônicos ainda não está disponível neste módulo.";
const char* const MsgGerenciadorServidorIndisponivel =
    "O gerenciador de documentos eletrônicos pelo servidor de documentos (Manager) ainda não está disponível "
    "neste módulo.";
const char* const MsgCartaCorrecaoIndisponivel =
    "As cartas de correção eletrônicas ainda não estão disponíveis neste módulo.";
const char* const MsgEventosIndisponivel = "A consulta de eventos da NF-e ainda não está disponível neste módulo.";

namespace {

// Built on first use, so installing factories during another unit's static initialisation still
// finds a constructed object.
TFabricasEdoc& fabricas()
{
    static TFabricasEdoc f;
    return f;
}

// The values of the last load; read only inside the call that loaded them.
TParametrosEdoc& parametros()
{
    static TParametrosEdoc p;
    return p;
}

QString& pastaDefinida()
{
    static QString p;
    return p;
}

// Does not return, so callers invoke the factory on the next line without an else; calling an
// empty std::function would throw std::bad_function_call instead.
[[noreturn]] void indisponivel(const char* texto)
{
    ui::MessageDlg(QString::fromUtf8(texto), ui::MsgDlgType::Information, ui::mbOK);
    throw data::Abort();
}

// The company's e-document parameters; the first row counts.
void abreParametros(data::Query& q, double CodigoEmpresa)
{
    // The aliases are the names CarregarParametrosEdoc asks for and must change together with it.
    // EMPRESA is an inner join: parameters without a company row count as no parameters.
    q.SQL.Add("SELECT P.MENSAGEIRO, E.CGC CNPJ, E.UF, P.CAMINHO_CERTIFICADO CaminhoCertificado,");
    q.SQL.Add("       P.SENHA_CERTIFICADO SenhaCertificado, P.ARQUIVO_LOGO");
    q.SQL.Add("  FROM NORVA_NFE.PARAMETROS P");
    q.SQL.Add("  JOIN NORVA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = P.CODIGO_EMPRESA");
    q.SQL.Add("  LEFT JOIN NORVA_MAT.ESTADO ES ON ES.UF = E.UF");
    q.SQL.Add(" WHERE P.CODIGO_EMPRESA = :P_CODIGO_EMPRESA");
    q.ParamByName("P_CODIGO_EMPRESA").SetAsFloat(CodigoEmpresa);
    q.Open();
}

QString texto(data::Query& q, const char* campo)
{
    return q.IsEmpty() ? QString() : q.FieldByName(QString::fromLatin1(campo)).AsString();
}

// The set-up every kind shares; the kinds differ in the file and the print settings.
void configurar(fiscal::TspdComponente& c, const char* arquivo, fiscal::TPrintSettings& impressao)
{
    const QString caminho = QDir(PastaProgramaHospedeiro()).filePath(QString::fromLatin1(arquivo));
    // Leaves before the first assignment, so a missing file changes neither the component nor its
    // print settings.
    if (!QFileInfo::exists(caminho)) return;
    c.AtualizarArquivoServidores = false;
    c.LoadConfig(caminho);
    const TParametrosEdoc& p = parametros();
    // Assigned after LoadConfig, so for these four the company's values replace anything the file
    // set, even when they are empty. Only the logo is skipped when empty.
    c.CNPJ = p.CNPJ;
    c.UF = p.UF;
    c.CaminhoCertificado = p.CaminhoCertificado;
    c.SenhaCertificado = p.SenhaCertificado;
    if (!p.ArquivoLogo.isEmpty()) impressao.LogotipoEmitente = p.ArquivoLogo;
}

}  // namespace

// The shared record is touched only after the query has opened: if Open throws, the previous
// company's values remain. Otherwise each field is overwritten, with empty text when there is no
// row.
void CarregarParametrosEdoc(double CodigoEmpresa)
{
    data::Query q("data_base");
    abreParametros(q, CodigoEmpresa);
    TParametrosEdoc& p = parametros();
    p.Mensageiro = texto(q, "MENSAGEIRO");
    p.CNPJ = texto(q, "CNPJ");
    p.UF = texto(q, "UF");
    p.CaminhoCertificado = texto(q, "CaminhoCertificado");
    p.SenhaCertificado = texto(q, "SenhaCertificado");
    p.ArquivoLogo = texto(q, "ARQUIVO_LOGO");
    q.Close();
}

// The reference is to the shared record, so the next load changes what its holder sees; copy it to
// keep it.
const TParametrosEdoc& ParametrosEdoc() { return parametros(); }

// Reads through its own query and leaves the shared record alone, so it can be called between a
// load and a configuration.
void RetornaMensageiro(int CodigoEmpresa, QString& Mensageiro)
{
    data::Query q("data_base");
    abreParametros(q, CodigoEmpresa);
    Mensageiro = texto(q, "MENSAGEIRO");
    q.Close();
}

std::shared_ptr<IImplementsEdoc> CriarGerenciadorEdoc(std::uint8_t, double CodigoEmpresa)
{
    // Loads first, because both the choice of mode and the three Configurar calls below read these
    // values.
    CarregarParametrosEdoc(CodigoEmpresa);
    // Exactly "M": "m", " M" or nothing mean the components inside the process.
    if (parametros().Mensageiro == QLatin1String("M")) {
        if (!fabricas().GerenciadorServidor) indisponivel(MsgGerenciadorServidorIndisponivel);
        return fabricas().GerenciadorServidor();
    }
    if (!fabricas().GerenciadorNativo) indisponivel(MsgGerenciadorIndisponivel);
    std::shared_ptr<IGerenciadorNativo> gerenciador = fabricas().GerenciadorNativo();
    ConfigurarComponenteNFe(gerenciador->spdNFe());
    ConfigurarComponenteCTe(gerenciador->spdCTe());
    ConfigurarComponenteMDFe(gerenciador->spdMDFe());
    return gerenciador;
}

void ConfigurarComponenteNFe(fiscal::TspdNFe& c) { configurar(c, "nfeConfig.ini", c.DanfeSettings); }
void ConfigurarComponenteCTe(fiscal::TspdCTe& c) { configurar(c, "cteConfig.ini", c.DacteSettings); }
void ConfigurarComponenteMDFe(fiscal::TspdMDFe& c) { configurar(c, "mdfeConfig.ini", c.DAMDFESettings); }
void ConfigurarComponenteNFCe(fiscal::TspdNFCe& c) { configurar(c, "nfceConfig.ini", c.DanfceSettings); }

std::unique_ptr<fiscal::TspdNFe> CriarComponenteNFe(int CodigoEmpresa)
{
    auto c = std::make_unique<fiscal::TspdNFe>();
    CarregarParametrosEdoc(CodigoEmpresa);
    ConfigurarComponenteNFe(*c);
    return c;
}

std::unique_ptr<fiscal::TspdNFCe> CriarComponenteNFCe(int CodigoEmpresa)
{
    auto c = std::make_unique<fiscal::TspdNFCe>();
    CarregarParametrosEdoc(CodigoEmpresa);
    ConfigurarComponenteNFCe(*c);
    return c;
}

QString PastaProgramaHospedeiro()
{
    return pastaDefinida().isEmpty() ? QCoreApplication::applicationDirPath() : pastaDefinida();
}

void DefinePastaProgramaHospedeiro(const QString& Pasta) { pastaDefinida() = Pasta; }

std::unique_ptr<IImplementsCCe> CriarCartaCorrecao(const QString& Mensageiro)
{
    if (!fabricas().CartaCorrecao) indisponivel(MsgCartaCorrecaoIndisponivel);
    return fabricas().CartaCorrecao(Mensageiro);
}

std::unique_ptr<IConsultaEventosNFe> CriarConsultaEventosNFe()
{
    if (!fabricas().EventosNFe) indisponivel(MsgEventosIndisponivel);
    return fabricas().EventosNFe();
}

// Handing back the old set is what lets FabricasEdocScope restore it when the scope ends.
TFabricasEdoc InstalaFabricasEdoc(TFabricasEdoc Fabricas)
{
    TFabricasEdoc previous = std::move(fabricas());
    fabricas() = std::move(Fabricas);
    return previous;
}

}  // namespace edoc_control
