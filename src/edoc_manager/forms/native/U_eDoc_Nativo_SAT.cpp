// A point of sale's coupon as a CF-e through its station's SAT, for a point-of-sale caller:
// the operations both managers share (U_eDoc_Cupom.cpp), under this form's connection type
// and origin.

#include "U_eDoc_Cupom.h"
#include "U_eDoc_Nativo.h"

namespace edoc_manager {

using U_NORVA::TRetornoManager;

TRetornoManager TF_eDoc_Nativo::EnviarCFeSAT(ui::ProgressLog* mmFita, const TFormaEmissao& FormaEmissaoSelecionada,
                                             TTipoEnvioNFCe, double id_Cupom)
{
    return TCupomPDV(FtipoConexao, fOrigemEnvioNota).EnviarCFeSAT(mmFita, FormaEmissaoSelecionada, id_Cupom);
}

bool TF_eDoc_Nativo::ReenviarCFe(ui::ProgressLog* mmFita, const TFormaEmissao& FormaEmissaoSelecionada, TTipoEnvioNFCe,
                                 const QString&, double idCupom)
{
    return TCupomPDV(FtipoConexao, fOrigemEnvioNota).ReenviarCFe(mmFita, FormaEmissaoSelecionada, idCupom);
}

void TF_eDoc_Nativo::CancelarCFe(const QString& chave_Acesso, const QString& Justificativa, TTipoEnvioNFCe,
                                 const QString& UserName, ui::ProgressLog* mmFita, double id_Cupom)
{
    TCupomPDV(FtipoConexao, fOrigemEnvioNota).CancelarCFe(chave_Acesso, Justificativa, UserName, mmFita, id_Cupom);
}

}  // namespace edoc_manager
