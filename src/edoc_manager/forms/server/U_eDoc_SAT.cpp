// A point of sale's coupon as a CF-e through its station's SAT, on the document-server
// manager: the operations both managers share (U_eDoc_Cupom.cpp), under the connection type
// and origin the caller set.

#include "U_eDoc.h"
#include "U_eDoc_Cupom.h"

namespace edoc_manager {

using U_NORVA::TRetornoManager;

void TF_eDoc::setarConexaoCupom(TTipoConexao tipoConexao, TOrigemEnvio_Log origem)
{
    FtipoConexao = tipoConexao;
    fOrigemEnvioNota = origem;
}

TRetornoManager TF_eDoc::EnviarCFeSAT(double id_Cupom, ui::ProgressLog* mmFita, const TFormaEmissao& FormaEmissaoSelecionada,
                                      TTipoEnvioNFCe)
{
    return TCupomPDV(FtipoConexao, fOrigemEnvioNota).EnviarCFeSAT(mmFita, FormaEmissaoSelecionada, id_Cupom);
}

bool TF_eDoc::ReenviarCFe(double idCupom, ui::ProgressLog* mmFita, const TFormaEmissao& FormaEmissaoSelecionada,
                          const QString&, TTipoEnvioNFCe)
{
    return TCupomPDV(FtipoConexao, fOrigemEnvioNota).ReenviarCFe(mmFita, FormaEmissaoSelecionada, idCupom);
}

void TF_eDoc::CancelarCFe(double id_Cupom, const QString& chave_Acesso, const QString& Justificativa, ui::ProgressLog* mmFita,
                          const QString& UserName, TTipoEnvioNFCe)
{
    TCupomPDV(FtipoConexao, fOrigemEnvioNota).CancelarCFe(chave_Acesso, Justificativa, UserName, mmFita, id_Cupom);
}

void TF_eDoc::registrarCancelamentoCupom(const QString& dataCancelamento, const QString& motivo, const QString& usuario,
                                         double id_cupom)
{
    TCupomPDV::registrarCancelamentoCupom(dataCancelamento, motivo, usuario, id_cupom, QString::fromLatin1(BancoPontoDeVenda));
}

}  // namespace edoc_manager
