#include "edoc_control/U_ControleTipoDocumento.h"

#include "platform/data/Errors.h"
#include "platform/data/Query.h"
#include "platform/ui/Dialogs.h"

namespace edoc_control {

namespace data = platform::data;
namespace ui = platform::ui;

const char* const MsgGerenciadorIndisponivel =
    "O gerenciador de documentos eletrônicos ainda não está disponível neste módulo.";
const char* const MsgCartaCorrecaoIndisponivel =
    "As cartas de correção eletrônicas ainda não estão disponíveis neste módulo.";
const char* const MsgEventosIndisponivel = "A consulta de eventos da NF-e ainda não está disponível neste módulo.";

namespace {

TFabricasEdoc& fabricas()
{
    static TFabricasEdoc f;
    return f;
}

[[noreturn]] void indisponivel(const char* texto)
{
    ui::MessageDlg(QString::fromUtf8(texto), ui::MsgDlgType::Information, ui::mbOK);
    throw data::Abort();
}

}  // namespace

void RetornaMensageiro(int CodigoEmpresa, QString& Mensageiro)
{
    data::Query q("data_base");
    q.SQL.Add("SELECT P.MENSAGEIRO");
    q.SQL.Add("  FROM NORVA_NFE.PARAMETROS P");
    q.SQL.Add("  JOIN NORVA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = P.CODIGO_EMPRESA");
    q.SQL.Add("  LEFT JOIN NORVA_MAT.ESTADO ES ON ES.UF = E.UF");
    q.SQL.Add(" WHERE P.CODIGO_EMPRESA = :P_CODIGO_EMPRESA");
    q.ParamByName("P_CODIGO_EMPRESA").SetAsInteger(CodigoEmpresa);
    q.Open();
    Mensageiro = q.IsEmpty() ? QString() : q.FieldByName("MENSAGEIRO").AsString();
    q.Close();
}

IImplementsEdoc& CriarGerenciadorEdoc(std::uint8_t, double CodigoEmpresa)
{
    if (!fabricas().Gerenciador) indisponivel(MsgGerenciadorIndisponivel);
    return fabricas().Gerenciador(CodigoEmpresa);
}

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

TFabricasEdoc InstalaFabricasEdoc(TFabricasEdoc Fabricas)
{
    TFabricasEdoc previous = std::move(fabricas());
    fabricas() = std::move(Fabricas);
    return previous;
}

}  // namespace edoc_control
