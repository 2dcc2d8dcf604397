// "Resolve" of one CT-e or MDF-e over the form's transport, both families one way: asked
// again, resolved where it still waits, and its answer applied. A resolve whose outcome is
// unknown writes nothing: the document may be authorised already, and the next Resolve asks
// again. Only a definite refusal gives it up and types it again.

#include "U_eDoc_Gerenciador.h"

#include "platform/data/Errors.h"

namespace edoc_manager {

namespace {

// The consultation left the document waiting, or named no situation.
bool dfePendente(const QString& situacao)
{
    static const QStringList pendentes = {QStringLiteral("P"), QString(), QStringLiteral("REGISTRADA"),
                                          QStringLiteral("ENVIADA"), QStringLiteral("REJEITADA")};
    return pendentes.contains(situacao);
}

}  // namespace

U_NORVA::TRetornoManager TF_eDoc_Gerenciador::resolverDocumentoDFe(TAbaRetorno familia, int id, const QString& chave)
{
    const bool cte = familia == TAbaRetorno::CTe;
    const QString especie = cte ? QStringLiteral("CTe") : QStringLiteral("MDFe");
    const auto digitacao = [&] { cte ? setarSituacaoCTeDigitacao(id) : setarSituacaoMDFeDigitacao(id); };
    U_NORVA::TRetornoManager r;
    try {
        exibirLog(QStringLiteral("Consultando ") + especie + QStringLiteral(" ..."), ui::clBlack);
        r = transporte().consultar(familia, chave, id);
        r.id_documento = id;
        if (dfePendente(r.situacao)) {
            exibirLog(QStringLiteral("Setando parâmetros ..."), ui::clBlack);
            exibirLog(QStringLiteral("Resolvendo ") + especie + QStringLiteral("..."), ui::clBlack);
            const TResolucaoDocumento resolucao = transporte().resolver(familia, chave, id, r);
            // The manifest's resolve reply is kept in the log, whatever it says.
            if (!cte && !resolucao.resposta.isEmpty())
                Registra_Log_Retorno(objectName(), QStringLiteral("insert"),
                                     QStringLiteral("Resolve MDFE - ") + (r.numero_documento.isEmpty() ? chave : r.numero_documento) +
                                         QStringLiteral(" - ") + resolucao.resposta.left(1800).trimmed());
            switch (resolucao.estado) {
            case TResolucaoDocumento::Estado::Indefinida:
                exibirLog(resolucao.motivo, ui::clRed);
                exibirLog(especie + QLatin1Char(' ') + (r.numero_documento.isEmpty() ? chave : r.numero_documento)
                              + QStringLiteral(" continua em processamento: utilize o Resolve novamente."),
                          ui::clRed);
                return r;
            case TResolucaoDocumento::Estado::Recusada:
                // Where it was never known there is nothing to give up.
                if (!resolucao.motivo.contains(QLatin1String("HandleNotFoundException"))) transporte().descartar(familia, chave);
                digitacao();
                throw data::DataError(resolucao.motivo);
            case TResolucaoDocumento::Estado::Resolvida:
                r = resolucao.retorno;
                r.id_documento = id;
                break;
            }
        } else if (r.descricaoRetorno.isEmpty()) {
            r.descricaoRetorno = especie + QStringLiteral(" Resolvido, faça as correções e transmita novamente");
        }
        exibirLog(QStringLiteral("Processando retorno..."), ui::clBlack);
        const QString& s = r.situacao;
        if (s == QLatin1String("A") || s == QLatin1String("G")) {
            // Without a document of the carrier's the stored XML stays.
            const QString xml = transporte().xmlAutorizado(familia, r);
            if (!xml.trimmed().isEmpty()) cte ? gravarXmlCTe({xml}, id) : gravarXmlMDFe({xml}, id);
        }
        if (s == QLatin1String("C")) {
            const QString xml = transporte().xmlCancelamento(familia, r);
            if (cte) setarSituacaoCTeCancelado(r.chaveAcesso, QStringLiteral("R"), r.dataCancelamento, xml, id);
            else setarSituacaoMDFeCancelado(r.chaveAcesso, xml, r.dataCancelamento, id);
        } else if (s == QLatin1String("D")) {
            // The authority's own rejection: given up where it waits, then typed again.
            transporte().descartar(familia, r.chaveAcesso.isEmpty() ? chave : r.chaveAcesso);
            digitacao();
        } else if (cte) {
            aplicarSituacaoCTe(r, false);
        } else {
            aplicarSituacaoMDFe(r, false);
        }
        exibirResultadoDFe(especie, r, cte ? QStringLiteral("FS-DA") : QStringLiteral("CONTINGENCIA"));
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        exibirLog(QString::fromUtf8(e.what()), ui::clRed);
    }
    return r;
}

}  // namespace edoc_manager
