// NF-e issued in EPEC contingency: the send in EPEC mode (each note's EPEC event to the
// national environment, the signed note kept for later), the dialog of the notes not yet
// authorised, and their transmission in normal mode once the service is back.

#include "U_eDoc_Nativo.h"

#include "edoc_control/U_eDocContingenciaEPEC.h"

#include "platform/data/Errors.h"
#include "platform/ui/Dialogs.h"

#include <QRegularExpression>

namespace edoc_manager {

namespace {

using edoc_control::TRetornoManager;

// The access key of a signed note (its infNFe Id).
QString chaveDoXml(const QString& xml)
{
    // The quotes and the "NFe" prefix tie the match to the Id attribute. Without a match
    // captured(1) is an empty string, which callers read as "not a signed note".
    static const QRegularExpression id(QStringLiteral("Id=\"NFe([0-9]{44})\""));
    return id.match(xml).captured(1);
}

// True for the situations after which a note is not transmitted again. P, D and an empty value all
// count as still open.
bool situacaoFinal(const QString& situacao)
{
    return situacao == QLatin1String("A") || situacao == QLatin1String("G") || situacao == QLatin1String("C");
}

}  // namespace

void TF_eDoc_Nativo::completarNotasEPEC(data::Query& notas)
{
    RichProgresso->Clear();
    // The transmission starts at the query's current row and does not rewind, so the caller
    // decides where it begins.
    enviar_nfeEpec_completo(notas);
}

bool TF_eDoc_Nativo::enviarLoteEpecNFe(data::Query& query, TRetornoManager& retorno)
{
    // Both the component's mode and the form's emission code must say EPEC. False leaves the batch
    // to the caller's other way of sending; true means it was handled here, even if notes were
    // refused.
    if (spdNFe().ModoOperacao() != fiscal::TModoOperacao::moEPEC || obterFormaEmissao().codigo != 4) return false;
    enviarEpecNFe(query, retorno);
    return true;
}

// Takes each note through reservation, building, signing and the EPEC event. A refusal or ordinary
// error affects that note only, and retorno ends up with the last note registered, or unchanged if
// there was none.
void TF_eDoc_Nativo::enviarEpecNFe(data::Query& query, TRetornoManager& retorno)
{
    exibirLog(QStringLiteral("Montando envio em contingência EPEC..."), ui::clBlack);
    for (query.First(); !query.Eof(); query.Next()) {
        edoc_control::TNFe nota;
        nota.id_nota = query.FieldByName(QStringLiteral("ID_NOTA_FISCAL")).AsInteger();
        const QString numero = query.FieldByName(QStringLiteral("NUMERO_DOCUMENTO")).AsString();
        // Remembers that the note was in form 1 before the contingency, because
        // aplicarFormaEmissaoNota changes it and devolver has to put it back.
        const bool formaNormal = query.FieldByName(QStringLiteral("FORMA_EMISSAO")).AsInteger() == 1;
        bool emProcessamento = false;
        // Nothing registered for the note: it is typed again in its normal form.
        const auto devolver = [&] {
            // Until the reservation succeeds the note is not ours: putting it back in typing could
            // disturb the user who is sending it.
            if (!emProcessamento) return;
            setarNFeEmDigitacao(nota.id_nota);
            if (formaNormal) setarFormaEmissaoNota(nota.id_nota, 1, obterMotivoContingencia());
        };
        try {
            if (!reservarNFeEnvio(nota.id_nota)) {
                exibirLog(QStringLiteral("NFe %1 não enviada: já está sendo enviada por outro usuário.")
                              .arg(numero.isEmpty() ? QString::number(nota.id_nota) : numero),
                          ui::clRed);
                continue;
            }
            emProcessamento = true;
            // The emission form and the numbering are settled before montarTx2NFe, since what it
            // builds is then signed and the key is taken from the signed text.
            if (formaNormal) aplicarFormaEmissaoNota(nota);
            validarRegraTransportadora(nota.id_nota);
            atualizarNumeracaoNFe(query);
            montarTx2NFe(nota);
            const QString assinado =
                spdNFe().AssinarNota(spdNFe().ConverterLoteParaXml(nota.NFe ? nota.NFe->join(QLatin1Char('\n')) : QString()));
            const QString chave = chaveDoXml(assinado);
            exibirLog(QStringLiteral("NFe ") + numero + QStringLiteral(": enviando o EPEC ao Ambiente Nacional..."),
                      ui::clBlack);
            // Opens Q_cancelamento for this note; the time zone read next comes from that row, so
            // the order matters.
            abrirCancelamento(nota.id_nota);
            const QString fuso =
                edoc_control::fusoHorario(Q_cancelamento.FieldByName(QStringLiteral("FUSO_HORARIO")).AsString());
            const fiscal::TspdNFe::TResultadoEvento epec = spdNFe().EnviarEPEC(
                assinado, edoc_control::FormataDataHoraEvento(U_NORVA::RetornaDataServidor(), QString()), fuso);
            if (!epec.registrado()) {
                devolver();
                exibirLog(QStringLiteral("NFe ") + numero + QStringLiteral(": EPEC recusado pela SEFAZ: ") + epec.cStat +
                              QStringLiteral(" - ") + epec.xMotivo,
                          ui::clRed);
                continue;
            }
            // The note as signed now is the one the EPEC covers: the later transmission sends it.
            gravarXmlNFe(nota.id_nota, {assinado});
            // The event's answer is dressed as a note protocol, with the key, code 124 and the
            // event's protocol number, so that it passes through the same interpretation as an
            // ordinary reply.
            TRetornoManager protocolo;
            protocolo.chaveAcesso = chave;
            protocolo.situacao = QStringLiteral("124");
            protocolo.descricaoSituacao = QStringLiteral("124 - EPEC ENVIADO: ") + epec.xMotivo;
            protocolo.protocolo = epec.nProt;
            TRetornoManager r;
            interpretarRetornoNFe(nota.id_nota, protocolo, r, QStringLiteral("EPEC"));
            aplicarSituacaoNFe(r, false);
            exibirRetornoDocumento(r, QStringLiteral("NFe"));
            exibirLog(QStringLiteral("NFe ") + numero + QStringLiteral(": protocolo do EPEC ") + epec.nProt, ui::clBlack);
            retorno = r;
        } catch (const data::Abort&) {
            // The note is released before Abort goes on, because the loop ends here and nothing
            // else would take it out of processing.
            devolver();
            throw;
        } catch (const std::exception& e) {
            devolver();
            exibirLog(QStringLiteral(" "), ui::clRed);
            exibirLog(QStringLiteral("NFe ") + numero + QStringLiteral(" não enviada em EPEC: ") + QString::fromUtf8(e.what()),
                      ui::clRed);
        }
    }
}

void TF_eDoc_Nativo::enviar_nfeEpec_completo(data::Query& Q_Notas)
{
    exibirLog(QStringLiteral("Transmitindo NFe emitidas em contingência EPEC..."), ui::clBlack);
    int enviadas = 0;
    // SEL is optional: if the query has it, only rows with 1 are sent, and if not, all rows are
    // considered.
    data::Field* sel = Q_Notas.FindField(QStringLiteral("SEL"));
    for (; !Q_Notas.Eof(); Q_Notas.Next()) {
        if (sel && sel->AsInteger() != 1) continue;
        const int id = Q_Notas.FieldByName(QStringLiteral("ID_NOTA_FISCAL")).AsInteger();
        const QString numero = Q_Notas.FieldByName(QStringLiteral("NUMERO_DOCUMENTO")).AsString();
        const QString situacao = Q_Notas.FieldByName(QStringLiteral("SITUACAO")).AsString();
        if (Q_Notas.FieldByName(QStringLiteral("FORMA_EMISSAO")).AsInteger() != 4 || situacaoFinal(situacao)) continue;
        try {
            // The note its EPEC covers, as signed then; a note the database regenerated is
            // built and signed again in its EPEC form.
            QString assinado = Q_Notas.FieldByName(QStringLiteral("ARQUIVO_NFE")).AsString();
            // The stored text is reused only if it contains "<enviNFe" and a readable key.
            // Otherwise the note is built and signed again, and saved before it is sent so that
            // the database holds what was transmitted.
            if (!assinado.contains(QLatin1String("<enviNFe")) || chaveDoXml(assinado).isEmpty()) {
                edoc_control::TNFe nota;
                nota.id_nota = id;
                montarTx2NFe(nota);
                assinado = spdNFe().AssinarNota(
                    spdNFe().ConverterLoteParaXml(nota.NFe ? nota.NFe->join(QLatin1Char('\n')) : QString()));
                gravarXmlNFe(id, {assinado});
            }
            const QString chave = chaveDoXml(assinado);
            // Position 34 counted from zero is the 35th digit, the emission type in an NF-e key. A
            // key with 1 there was issued in normal mode and is refused before anything is sent.
            if (chave.mid(34, 1) != QLatin1String("4"))
                throw data::DataError(QStringLiteral("a chave %1 não é de uma NF-e emitida em EPEC.").arg(chave));
            setarNFeEmProcessamento(id);
            // Counted before the reply arrives, so the closing "Nenhuma NFe" line means no note
            // got as far as transmission, not that none was authorised.
            ++enviadas;
            exibirLog(QStringLiteral("NFe ") + numero + QStringLiteral(": enviando em modo Normal...aguardando retorno da SEFAZ"),
                      ui::clBlack);
            const QString resposta = spdNFe().EnviarNF(QStringLiteral("1"), assinado);
            validaException(resposta);
            const TRetornoManager envio = edoc_control::LeRetornoEnvio(resposta);
            // A 104 already carries the protocol in this same reply. A 103 with a receipt has to
            // be polled, and anything else raises as a batch not received.
            const bool sincrono = envio.situacao == QLatin1String("104");
            if (!sincrono && (envio.situacao != QLatin1String("103") || envio.recibo.trimmed().isEmpty()))
                throw data::DataError(QStringLiteral("Lote não recebido pela SEFAZ: ") + envio.situacao +
                                      QStringLiteral(" - ") + envio.descricaoSituacao);
            edoc_control::TRetornoRecibo recibo;
            if (sincrono) {
                recibo = edoc_control::LeRetornoRecibo(resposta, 1);
            } else {
                // The receipt is stored before the wait, so if polling fails or runs out the note
                // can still be found by its receipt, as resolverLoteNFe does.
                gravarReciboNFe(id, envio.recibo);
                pausaEnvioNFe(FPausaInicialEnvioMs);
                recibo = edoc_control::LeRetornoRecibo(spdNFe().ConsultarRecibo(envio.recibo), 1);
                // The first query is outside the loop, so with FNumeroTentativas at 3 the receipt
                // is asked at most four times. The loop ends early on 104.
                for (int i = 0; recibo.cStat != QLatin1String("104") && i < FNumeroTentativas; ++i) {
                    pausaEnvioNFe(FIntervaloConsultaSefaz);
                    recibo = edoc_control::LeRetornoRecibo(spdNFe().ConsultarRecibo(envio.recibo), 1);
                }
            }
            // Still unanswered after the last attempt: the note is left in processing, as set
            // before the transmission, and the loop moves to the next one.
            if (recibo.cStat != QLatin1String("104")) {
                exibirLog(QStringLiteral("NFe ") + numero + QStringLiteral(": ") + recibo.xMotivo, ui::clRed);
                continue;
            }
            for (const TRetornoManager& p : recibo.protNFe) {
                // Only the protocol naming the key just sent may change this note.
                if (p.chaveAcesso != chave) continue;
                TRetornoManager r;
                interpretarRetornoNFe(id, p, r, QStringLiteral("Normal"));
                // Refused, the note still stands in contingency: it waits in processing for
                // another transmission (a typed note would be issued anew).
                if (!situacaoFinal(r.situacao)) r.situacao = QStringLiteral("P");
                const QStringList xml = xmlDestinatario(spdNFe(), chave);
                // The stored text is replaced only by a final result. Until then ARQUIVO_NFE must
                // keep the signed note, which the next transmission reads back.
                if (!xml.isEmpty() && situacaoFinal(r.situacao)) gravarXmlNFe(id, xml);
                aplicarSituacaoNFe(r, false);
                exibirRetornoDocumento(r, QStringLiteral("NFe"));
                if (!situacaoFinal(r.situacao))
                    exibirLog(QStringLiteral("NFe ") + numero + QStringLiteral(": ") + r.codigoRetorno +
                                  QStringLiteral(" - ") + r.descricaoRetorno,
                              ui::clRed);
            }
        } catch (const data::Abort&) {
            throw;
        } catch (const std::exception& e) {
            // Not answered: the note keeps the situation it had.
            if (situacao == QLatin1String("D")) setarNFeEmDigitacao(id);
            exibirLog(QStringLiteral(" "), ui::clRed);
            exibirLog(QStringLiteral("NFe ") + numero + QStringLiteral(": ") + QString::fromUtf8(e.what()), ui::clRed);
        }
    }
    if (enviadas == 0) exibirLog(QStringLiteral("Nenhuma NFe em contingência EPEC selecionada."), ui::clBlack);
}

}  // namespace edoc_manager
