// The situation of an NF-e and the columns that go with it. Each update is an anonymous block
// that commits by itself, so other users see the letter at once; the updates that must also
// reach the replicated copy of the database switch the replication mode on around them and
// off again in their exception part, so that an error never leaves the session in that mode.

#include "U_eDoc_Nativo.h"

#include "platform/data/Errors.h"

namespace edoc_manager {

void TF_eDoc_Nativo::gravarXmlNFe(int id, const QStringList& xml)
{
    const QString texto = xml.join(QStringLiteral("\r\n"));
    if (texto.isEmpty()) return;
    comPrefixo("Problemas ao setar o XML na NFe!", [&] { gravarArquivoNFe(id, texto); });
}

void TF_eDoc_Nativo::aplicarSituacaoNFe(const edoc_control::TRetornoManager& retorno, bool reenviarEpec)
{
    const QString& s = retorno.situacao;
    const double id = retorno.id_documento;
    if (s == QLatin1String("A")) {
        setarNFeAutorizada(retorno.protocolo, retorno.dataAutorizacao, QStringLiteral("A"), id);
    } else if (s == QLatin1String("G")) {
        denegarNFe(id);
    } else if (s == QLatin1String("C")) {
        setarSituacaoNFeCancelada(retorno.protocoloCancelamento, retorno.dataCancelamento, retorno.xmlDestinatario, id);
    } else if (s == QLatin1String("P")) {
        setarNFeEmProcessamento(id);
        validarRegraTransportadora(id);
        if (retorno.EPEC && reenviarEpec) {
            edoc_control::TRetornoManager reenvio;
            enviarNFeUnica(QString::number(id, 'f', 0), reenvio);
        }
    } else if (s == QLatin1String("D")) {
        setarNFeEmDigitacao(id);
        setarFormaEmissaoNota(int(id), 1, obterMotivoContingencia());
    }
}

}  // namespace edoc_manager
