/*
 * Cuts one reply of the SAT server into text fields by the configured delimiter and places them by
 * position, which depends on the operation. Fields missing from a short reply come out empty
 * instead of raising, because QStringList::value gives a default for an index out of range.
 */
#include "U_SAT_Retorno.h"

#include "platform/data/Errors.h"

#include <QStringList>

namespace edoc_manager {

namespace data = platform::data;

TRetornoSAT LerRetornoSAT(const QString& retorno, const QString& delimitador, TOperacaoSAT operacao)
{
    if (delimitador.isEmpty() || !retorno.contains(delimitador))
        throw data::DataError(QStringLiteral("O Delimitador de arquivo, para documentos do tipo CFE, configurado no sitema está "
                                             "diferente do Delimitador configurado no NeverStop, por favor verifique."));
    const QStringList f = retorno.split(delimitador);
    TRetornoSAT r;
    if (operacao == TOperacaoSAT::Consulta) {
        r.chave = f.value(0);
        r.stat = f.value(2);
        // yyyy-mm-dd as dd/mm/yyyy.
        const QString data = f.value(4).remove(QLatin1Char('-'));
        // With the dashes gone, 2024-03-15 is 20240315, cut into 15, 03 and 2024.
        r.dataEmissao = data.mid(6, 2) + QLatin1Char('/') + data.mid(4, 2) + QLatin1Char('/') + data.left(4);
        r.horaEmissao = f.value(5);
        r.numeroCupom = f.value(6);
        r.descricao = f.value(9);
        return r;
    }
    const int status = operacao == TOperacaoSAT::Envio ? 2 : 1;
    r.protocolo = f.value(0);
    if (operacao == TOperacaoSAT::Envio) r.chave = f.value(1);
    r.stat = f.value(status);
    // The description may itself contain the delimiter, so everything after the status is joined
    // back: from field 3 for a send, from field 2 for a cancellation.
    r.descricao = f.mid(status + 1).join(delimitador);
    return r;
}

}  // namespace edoc_manager
